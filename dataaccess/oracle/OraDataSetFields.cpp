// Field types and field classes of Oracle column kinds.

#include "dataaccess/oracle/OraDataSetFields.h"

#include "dataaccess/core/MemDS.h"
#include "dataaccess/oracle/OraObjects.h"
#include "framework/base/ClassRegistry.h"
#include "framework/base/SysUtils.h"

namespace {

// The label of an object-kind value, upper-cased once there is a value.
std::string KindLabel(const std::string& Label, bool IsNull) {
  // Mixed case marks a null value: a BFILE field shows "(BFile)" while null and "(BFILE)" once it
  // holds one.
  return IsNull ? Label : UpperCase(Label);
}

} // namespace

// --- Field-type maps --------------------------------------------------------------

TFieldType OraDataTypeToFieldType(std::uint16_t DataType) {
  // Only the codes the Oracle layer adds are mapped here; every other code falls through to the
  // record store's own map.
  switch (DataType) {
  case dtCursor:
    return ftCursor;
  case dtOraBlob:
    return ftOraBlob;
  case dtOraClob:
    return ftOraClob;
  case dtBFile:
    return ftBFile;
  case dtLabel:
    return ftLabel;
  case dtFixedChar:
    return ftFixedChar;
  default:
    return DataTypeToFieldType(DataType);
  }
}

std::uint16_t OraFieldTypeToDataType(TFieldType FieldType) {
  // The label type lies past the framework's enumerators, out of a switch's reach.
  if (FieldType == ftLabel) return dtLabel;
  switch (FieldType) {
  case ftBFile:
    return dtBFile;
  case ftFixedChar:
    return dtFixedChar;
  case ftBoolean:
    return dtBoolean;
  case ftCursor:
    return dtCursor;
  case ftOraBlob:
    return dtOraBlob;
  case ftOraClob:
    return dtOraClob;
  default:
    // Types without an Oracle-specific code, ftDataSet and ftReference among them, get the
    // framework's code.
    return FieldTypeToDataType(FieldType);
  }
}

// --- Field classes ------------------------------------------------------------------

TCursorField::TCursorField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftCursor);
}

TBFileField::TBFileField(TComponent* AOwner) : TBlobField(AOwner, ftBFile) {
  // The base setter is called by name because this class's own override discards every value, so
  // this is the only place the blob type is set.
  TBlobField::SetBlobType(ftBlob);
}

void TBFileField::SetBlobType(TBlobType) {}

std::string TBFileField::GetText(bool DisplayText) const {
  // Non-display text is the value's own string; only the display text is replaced by the label.
  if (!DisplayText) return GetAsString();
  return KindLabel("(BFile)", IsNull());
}

TOraDataSetField::TOraDataSetField(TComponent* AOwner) : TDataSetField(AOwner) {}

std::string TOraDataSetField::GetText(bool DisplayText) const {
  // Non-display text comes from the base class unchanged.
  if (!DisplayText) return TDataSetField::GetText(DisplayText);
  return KindLabel("(DataSet)", IsNull());
}

TOraReferenceField::TOraReferenceField(TComponent* AOwner) : TReferenceField(AOwner) {}

std::string TOraReferenceField::GetText(bool DisplayText) const {
  if (!DisplayText) return TReferenceField::GetText(DisplayText);
  return KindLabel("(Reference)", IsNull());
}

TLabelField::TLabelField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftLabel);
}

Variant TLabelField::GetAsVariant() const {
  // Unassigned rather than a value, in step with IsNull always being true and the string always
  // empty.
  return Unassigned();
}

void RegisterOraFieldClasses() {
  RegisterClass<TCursorField>();
  RegisterClass<TBFileField>();
  RegisterClass<TOraDataSetField>();
  RegisterClass<TOraReferenceField>();
}
