#pragma once
// Persistent fields as the program's windows declare them: AddField makes one
// (the dataset owns it), and AddSectorFields gives a dataset over
// TALM_SETORES the sector window's fields, IDENTSETOR and DESCRICAO
// searchable (Tag 2), every Origin the field name, as a registration window's
// activation leaves it.

#include "framework/data/DataSet.h"
#include "framework/data/Fields.h"

#include <string>

template <class F> F* AddField(TDataSet& DataSet, const std::string& Name, int Tag = 0, int Size = 0) {
  auto* field = new F(&DataSet);
  field->SetFieldName(Name);
  field->SetTag(Tag);
  if (Size) field->SetSize(Size);
  field->SetDataSet(&DataSet);
  return field;
}

inline void AddSectorFields(TDataSet& DataSet) {
  AddField<TFloatField>(DataSet, "CODSETOR");
  AddField<TStringField>(DataSet, "IDENTSETOR", 2, 10);
  AddField<TStringField>(DataSet, "DESCRICAO", 2, 70);
  AddField<TDateTimeField>(DataSet, "DATAINCLUSAO");
  AddField<TDateTimeField>(DataSet, "DATAEXCLUSAO");
  AddField<TFloatField>(DataSet, "CODSETORSUBOR");
  AddField<TStringField>(DataSet, "SITUACAO", 0, 7);
  AddField<TStringField>(DataSet, "NIVEL", 0, 15);
  AddField<TStringField>(DataSet, "SALA", 0, 16);
  AddField<TStringField>(DataSet, "RAMAL", 0, 16);
  AddField<TStringField>(DataSet, "PERTENCE", 0, 3);
  AddField<TStringField>(DataSet, "EMAIL", 0, 40);
  AddField<TStringField>(DataSet, "DENOMINACAO", 0, 70);
  AddField<TStringField>(DataSet, "CODFUNCAO", 0, 5);
  AddField<TFloatField>(DataSet, "CODUNIDADE");
  for (TField* field : DataSet.Fields())
    field->SetOrigin(field->FieldName());
}
