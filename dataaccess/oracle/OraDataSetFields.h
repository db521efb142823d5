#pragma once
// The field types and field classes of Oracle column kinds, and the maps
// between the layer's internal data type codes (MemData.h, OraObjects.h) and
// field types, which the Oracle dataset uses for its columns and the Oracle
// parameters for their binds.
//
//   CLASS               BASE             FIELD TYPE    DISPLAY TEXT (null / with a value)
//   TCursorField        TField           ftCursor      the framework's
//   TBFileField         TBlobField       ftBFile       "(BFile)" / "(BFILE)"
//   TOraDataSetField    TDataSetField    ftDataSet     "(DataSet)" / "(DATASET)"
//   TOraReferenceField  TReferenceField  ftReference   "(Reference)" / "(REFERENCE)"
//   TLabelField         TField           ftLabel       the framework's; the value is always empty
//
// Every class but TLabelField is registered with the class registry when the
// layer starts (OraModule.h).

#include "framework/data/FieldTypes.h"
#include "framework/data/Fields.h"

#include <cstdint>
#include <string>

// The Oracle layer's field types beyond the framework's list.
constexpr TFieldType ftBFile = static_cast<TFieldType>(ftFieldTypeCount);
constexpr TFieldType ftLabel = static_cast<TFieldType>(ftFieldTypeCount + 1);

// The field type of an internal data type code of the Oracle layer: cursors,
// LOBs, BFILEs, labels and fixed chars besides the record store's own codes;
// ftUnknown for a code without one.
TFieldType OraDataTypeToFieldType(std::uint16_t DataType);
// The internal data type code a parameter of that field type binds as; 0 for
// a type without one.
std::uint16_t OraFieldTypeToDataType(TFieldType FieldType);

class TCursorField : public TField {
public:
  explicit TCursorField(TComponent* AOwner);
};

// The value is the file's content, read through its locator. The blob type
// is always ftBlob: a file is binary whatever the column says.
class TBFileField : public TBlobField {
public:
  explicit TBFileField(TComponent* AOwner);

  void SetBlobType(TBlobType Value) override;

protected:
  std::string GetText(bool DisplayText) const override;
};

class TOraDataSetField : public TDataSetField {
public:
  explicit TOraDataSetField(TComponent* AOwner);

protected:
  std::string GetText(bool DisplayText) const override;
};

class TOraReferenceField : public TReferenceField {
public:
  explicit TOraReferenceField(TComponent* AOwner);

protected:
  std::string GetText(bool DisplayText) const override;
};

class TLabelField : public TField {
public:
  explicit TLabelField(TComponent* AOwner);

  bool IsNull() const override { return true; }

protected:
  Variant GetAsVariant() const override;
  std::string GetAsString() const override { return ""; }
};

// Registers the field classes above but TLabelField.
void RegisterOraFieldClasses();
