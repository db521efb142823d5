// The dataset's fields: making them from the definitions, binding them to columns
// and the calculated area, finding them by name, and computing calculated and lookup
// fields.

#include "framework/data/DataSet.h"

#include "framework/base/SysUtils.h"

namespace {

// Builds a factory that creates a T owned by the given component; an empty function stands for no
// class.
template <class T> TFieldClass ClassOf() {
  return [](TComponent* AOwner) -> TField* { return new T(AOwner); };
}

// Types whose definition size CreateFieldsFrom copies into the field; for other types the field
// keeps its own size.
bool IsSizedType(TFieldType Type) {
  return Type == ftString || Type == ftFixedChar || Type == ftGuid || Type == ftBytes || Type == ftVarBytes;
}

// Depth-first search by full name that descends into object fields' children; the first match in
// field order wins.
TField* FindInTree(const TFields& Fields, const std::string& Name) {
  for (TField* field : Fields) {
    if (SameText(field->FullName(), Name)) return field;
    if (auto* object = dynamic_cast<TObjectField*>(field))
      if (TField* child = FindInTree(object->Fields(), Name)) return child;
  }
  return nullptr;
}

// Depth-first search by FieldNo with the same order as FindInTree.
TField* FindByNumber(const TFields& Fields, int FieldNo) {
  for (TField* field : Fields) {
    if (field->FieldNo() == FieldNo) return field;
    if (auto* object = dynamic_cast<TObjectField*>(field))
      if (TField* child = FindByNumber(object->Fields(), FieldNo)) return child;
  }
  return nullptr;
}

// The type names of the framework's messages, by field type.
const char* FieldTypeName(TFieldType Type) {
  static const char* const Names[ftFieldTypeCount] = {
      "Unknown", "String",    "Smallint", "Integer", "Word",      "Boolean", "Float",     "Currency", "Date",
      "Time",    "DateTime",  "Bytes",    "VarBytes", "Blob",     "Memo",    "Cursor",    "FixedChar", "Largeint",
      "ADT",     "Array",     "Reference", "DataSet", "OraBlob",  "OraClob", "Guid"};
  // Values outside the table map to "Unknown" instead of reading past it.
  return Type >= 0 && Type < ftFieldTypeCount ? Names[Type] : "Unknown";
}

bool IsTextType(TFieldType Type) {
  return Type == ftString || Type == ftFixedChar || Type == ftGuid;
}

bool IsBlobType(TFieldType Type) {
  return Type == ftBlob || Type == ftMemo || Type == ftOraBlob || Type == ftOraClob;
}

// A field exchanges its column's value through a buffer of its own type's size, so
// a field of another type would read and write past the value it was given.
void CheckFieldType(const TField& Field, const TFieldDef& Def, TDataSet* DataSet) {
  const TFieldType Type = Field.DataType(), Column = Def.DataType();
  // Accepted pairs are equal types, any two text types, and a blob field over any blob column: a
  // string field on an ftGuid column passes, while an ftInteger field on an ftSmallint column
  // raises.
  if (Type == Column || (IsTextType(Type) && IsTextType(Column)) ||
      (dynamic_cast<const TBlobField*>(&Field) && IsBlobType(Column)))
    return;
  DatabaseError(Format("Type mismatch for field '%s', expecting: %s actual: %s", Field.DisplayName().c_str(),
                       FieldTypeName(Type), FieldTypeName(Column)),
                DataSet);
}

// Pre-order walk: each parent is visited before its children.
template <class Action> void ForEachField(const TFields& Fields, Action action) {
  for (TField* field : Fields) {
    action(field);
    if (auto* object = dynamic_cast<TObjectField*>(field)) ForEachField(object->Fields(), action);
  }
}

} // namespace

TFieldClass TDataSet::GetFieldClass(TFieldType FieldType) {
  // Several types share a class: ftString, ftFixedChar and ftGuid all get TStringField, and the
  // Ora types reuse the blob and memo classes; CreateFieldsFrom keeps the exact type in FDataType.
  switch (FieldType) {
  case ftString:
  case ftFixedChar:
  case ftGuid:
    return ClassOf<TStringField>();
  case ftSmallint:
    return ClassOf<TSmallintField>();
  case ftInteger:
    return ClassOf<TIntegerField>();
  case ftWord:
    return ClassOf<TWordField>();
  case ftLargeint:
    return ClassOf<TLargeintField>();
  case ftBoolean:
    return ClassOf<TBooleanField>();
  case ftFloat:
    return ClassOf<TFloatField>();
  case ftCurrency:
    return ClassOf<TCurrencyField>();
  case ftDate:
    return ClassOf<TDateField>();
  case ftTime:
    return ClassOf<TTimeField>();
  case ftDateTime:
    return ClassOf<TDateTimeField>();
  case ftBlob:
  case ftOraBlob:
    return ClassOf<TBlobField>();
  case ftMemo:
  case ftOraClob:
    return ClassOf<TMemoField>();
  case ftADT:
    return ClassOf<TADTField>();
  case ftArray:
    return ClassOf<TArrayField>();
  case ftReference:
    return ClassOf<TReferenceField>();
  case ftDataSet:
    return ClassOf<TDataSetField>();
  default:
    // Types without a class here, such as ftUnknown, ftBytes, ftVarBytes and ftCursor, give an
    // empty factory, which CreateFieldsFrom reports as an unknown type.
    return {};
  }
}

void TDataSet::CreateFields() {
  CreateFieldsFrom(*FFieldDefs, nullptr);
}

void TDataSet::CreateFieldsFrom(TFieldDefs& Defs, TObjectField* Parent) {
  // Top-level fields join the dataset through AddField, child fields join their parent's list, and
  // an object field with child definitions recurses into them.
  for (int i = 0; i < Defs.Count(); ++i) {
    TFieldDef* def = Defs[i];
    TFieldClass fieldClass = GetFieldClass(def->DataType());
    if (!fieldClass) DatabaseError(Format("Field '%s' is of an unknown type", def->Name().c_str()), this);
    TField* field = fieldClass(this);
    field->SetFieldName(def->Name());
    field->FDataType = def->DataType();
    if (IsSizedType(def->DataType())) field->FSize = def->Size();
    field->FFieldNo = def->FieldNo();
    field->FRequired = def->Required();
    // faReadonly makes the field read-only; faHiddenCol makes it invisible.
    field->FReadOnly = (def->Attributes() & faReadonly) != 0;
    field->FVisible = (def->Attributes() & faHiddenCol) == 0;
    if (auto* text = dynamic_cast<TStringField*>(field))
      if (def->DataType() == ftFixedChar || (def->Attributes() & faFixed)) text->SetFixedChar(true);
    if (auto* number = dynamic_cast<TFloatField*>(field))
      if (def->Precision() > 0) number->SetPrecision(def->Precision());
    if (auto* blob = dynamic_cast<TBlobField*>(field)) blob->SetBlobType(def->DataType());
    if (Parent) {
      // Child fields stay out of the dataset's top-level list, so their dataset is set here
      // instead of through AddField.
      field->FDataSet = this;
      field->FParentField = Parent;
      Parent->FFields.Add(field);
    } else {
      AddField(field);
    }
    if (auto* object = dynamic_cast<TObjectField*>(field))
      if (def->HasChildDefs()) CreateFieldsFrom(def->ChildDefs(), object);
  }
}

void TDataSet::DestroyFields() {
  std::vector<TField*> fields;
  // Every field, top-level and nested, is collected in pre-order before the list is cleared, so
  // reverse order deletes children before their parents.
  ForEachField(FFields, [&](TField* field) { fields.push_back(field); });
  FFields.Clear();
  // Children first, so that no parent is gone while a child still points to it.
  for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
    (*it)->FDataSet = nullptr;
    delete *it;
  }
}

void TDataSet::AddField(TField* Field) {
  FFields.Add(Field);
  Field->FDataSet = this;
  // Adding a blob field that already holds changes marks the dataset's blobs as modified.
  if (Field->IsBlob() && static_cast<TBlobField*>(Field)->Modified()) FBlobsModified = true;
}

void TDataSet::RemoveField(TField* Field) {
  FFields.Remove(Field);
}

void TDataSet::BindFields(bool Binding) {
  // The calculated area is laid out again from zero on every bind or unbind.
  FCalcFieldsSize = 0;
  BindFieldList(FFields, Binding);
}

void TDataSet::BindFieldList(const TFields& List, bool Binding) {
  for (TField* field : List) {
    field->FValuePlace = {};
    // Non-data fields get no column number and, when binding, consecutive slots of DataSize + 1 in
    // the calculated area: sizes 4 and 8 give offsets 0 and 5 and a total of 14.
    if (field->FieldKind() != fkData) {
      field->FFieldNo = -1;
      if (Binding) {
        field->FOffset = FCalcFieldsSize;
        FCalcFieldsSize += field->DataSize() + 1;
      }
    } else if (!field->FParentField && Binding) {
      const TFieldDef* def = FFieldDefs->Find(field->FieldName());
      CheckFieldType(*field, *def, this);
      field->FFieldNo = def->FieldNo();
    }
    if (auto* object = dynamic_cast<TObjectField*>(field)) BindFieldList(object->Fields(), Binding);
  }
}

TField* TDataSet::FindField(const std::string& FieldName) const {
  // The top-level list is tried first, then the full-name search through nested fields.
  if (TField* field = FFields.FindField(FieldName)) return field;
  return FindInTree(FFields, FieldName);
}

TField* TDataSet::FieldByName(const std::string& FieldName) const {
  TField* field = FindField(FieldName);
  if (!field) DatabaseError(Format("Field '%s' not found", FieldName.c_str()), this);
  return field;
}

bool TDataSet::GetFieldData(int FieldNo, void* Buffer) {
  TField* field = FindByNumber(FFields, FieldNo);
  // False when no field, nested or not, has this number.
  return field && GetFieldData(field, Buffer);
}

std::vector<TField*> TDataSet::GetFieldList(const std::string& FieldNames) const {
  std::vector<TField*> fields;
  std::size_t start = 0;
  // Splits on ';', trims each name and drops empty ones, so "A; ;B;" yields A and B; `<=` makes
  // the part after the last ';' count, and an unknown name raises through FieldByName.
  while (start <= FieldNames.size()) {
    std::size_t end = FieldNames.find(';', start);
    if (end == std::string::npos) end = FieldNames.size();
    std::string name = Trim(std::string_view(FieldNames).substr(start, end - start));
    if (!name.empty()) fields.push_back(FieldByName(name));
    start = end + 1;
  }
  return fields;
}

Variant TDataSet::FieldValues(const std::string& FieldNames) const {
  std::vector<TField*> fields = GetFieldList(FieldNames);
  // One name gives that field's value directly; any other count, zero included, gives a variant
  // array of the values in order.
  if (fields.size() == 1) return fields[0]->Value();
  std::vector<Variant> values;
  values.reserve(fields.size());
  for (TField* field : fields)
    values.push_back(field->Value());
  return VarArrayOf(std::move(values));
}

// --- Calculated and lookup fields --------------------------------------------------

void TDataSet::ComputeCalcFields(TRecordBuffer Buffer) {
  // Runs in dsCalcFields with FCalcBuffer on Buffer and its calculated area cleared; the previous
  // state comes back on success and on exception.
  TDataSetState saved = SetTempState(dsCalcFields);
  try {
    FCalcBuffer = Buffer;
    ClearCalcFields(Buffer);
    CalculateFields(Buffer);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
}

void TDataSet::CalculateFields(TRecordBuffer Buffer) {
  FCalcBuffer = Buffer;
  // Lookup fields are filled first, except in dsInternalCalc, so OnCalcFields can use their
  // values.
  if (FState != dsInternalCalc)
    ForEachField(FFields, [this](TField* field) {
      if (field->FieldKind() == fkLookup) CalcLookupValue(field);
    });
  DoOnCalcFields();
}

void TDataSet::CalcLookupValue(TField* Field) {
  TDataSet* lookupDataSet = Field->LookupDataSet();
  // Without an open lookup dataset the field keeps its value; otherwise the key fields' values,
  // one value or an array, are looked up and the result field's value is stored.
  if (!lookupDataSet || !lookupDataSet->Active()) return;
  Variant keys = FieldValues(Field->KeyFields());
  Field->SetValue(lookupDataSet->Lookup(Field->LookupKeyFields(), keys, Field->LookupResultField()));
}
