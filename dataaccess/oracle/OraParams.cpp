/*
 * Implements the Oracle parameter and its collection. Each TOraParam keeps one reference to a
 * value object that NewValueObject picks by data type. For the blob kinds, Value, SetValue,
 * IsNull, Clear and AsString go to that object's content; other types use the framework's stored
 * variant. Sharing goes through AddRef and Release, and FBorrowedValue marks an object taken from
 * a field so that FreeHandles leaves it alone. ReadBinaryData parses every entry, then resolves
 * every name, and only then applies them, so bad data or an unknown name changes no parameter.
 */
#include "dataaccess/oracle/OraParams.h"

#include "dataaccess/core/BinaryDataReader.h"
#include "dataaccess/core/MemDS.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraObjects.h"
#include "framework/base/SysUtils.h"
#include "framework/data/DataSet.h"
#include "framework/data/Fields.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

bool IsStringKind(TFieldType DataType) {
  return DataType == ftString || DataType == ftFixedChar;
}

bool CanBeTable(TFieldType DataType) {
  return IsStringKind(DataType) || DataType == ftInteger || DataType == ftFloat || DataType == ftDateTime;
}

bool IsObjectValueKind(TFieldType DataType) {
  return DataType >= ftADT && DataType <= ftDataSet;
}

// The returned object is owned by the parameter, which lets it go with Release; types without one,
// such as ftString or ftInteger, get null.
TSharedObject* NewValueObject(TFieldType DataType) {
  switch (DataType) {
  case ftBlob:
  case ftMemo:
    return new TBlob;
  case ftCursor:
    return new TOraCursor;
  case ftADT:
    return new TOraObject;
  case ftArray:
    return new TOraArray;
  case ftReference:
    return new TOraRef;
  case ftDataSet:
    return new TOraNestTable;
  case ftOraBlob:
  case ftOraClob:
    return new TOraLob(nullptr);
  case ftBFile:
    return new TOraFile(nullptr);
  default:
    return nullptr;
  }
}

// Element 1 of an array value, which a scalar parameter keeps of it; Empty
// for an array without one.
Variant ElementOne(const Variant& Array) {
  // For example, bounds 1..3 give element 1, while bounds 2..5 or 0..0 give Unassigned.
  if (Array.LowBound() > 1 || Array.HighBound() < 1) return Unassigned();
  return Array[1];
}

} // namespace

bool IsBlobKind(TFieldType DataType) {
  return DataType == ftBlob || DataType == ftMemo || DataType == ftOraBlob || DataType == ftOraClob ||
         DataType == ftBFile;
}

bool IsObjectKind(TFieldType DataType) {
  return IsBlobKind(DataType) || DataType == ftCursor || IsObjectValueKind(DataType);
}

// --- TOraParam --------------------------------------------------------------------

TOraParam::~TOraParam() {
  ReleaseValueObject();
}

void TOraParam::ReleaseValueObject() {
  // The field is cleared before Release runs, so it never holds a released object, and the
  // borrowed mark goes with it.
  if (TSharedObject* Held = std::exchange(FValueObject, nullptr)) Held->Release();
  FBorrowedValue = false;
}

void TOraParam::SetDataType(TFieldType Value) {
  // Setting the same type again returns here and keeps the value object with its content; without
  // this check a shared or filled object would be dropped.
  if (Value == DataType()) return;
  // Also an object given to a parameter of another kind (SetValueObject on
  // one without a type) goes with the type.
  ReleaseValueObject();
  TParam::SetDataType(Value);
  // For a type without a value object FValueObject stays null, which the blob routes and the As
  // accessors read as no object.
  FValueObject = NewValueObject(Value);
}

Variant TOraParam::Value() const {
  if (!IsBlobKind(DataType())) return TParam::Value();
  auto* Blob = dynamic_cast<TBlob*>(FValueObject);
  // Without a TBlob in the slot the value is an empty string rather than a clear variant.
  return Blob ? Blob->AsString() : std::string();
}

void TOraParam::SetValue(const Variant& Value) {
  if (!IsBlobKind(DataType())) {
    TParam::SetValue(Value);
    return;
  }
  if (auto* Blob = dynamic_cast<TBlob*>(FValueObject)) Blob->SetAsString(VarToStr(Value));
  // Bound is set here because the framework setter is skipped for the blob kinds, even when no
  // TBlob took the text.
  SetBound(true);
}

bool TOraParam::IsNull() const {
  if (IsBlobKind(DataType())) {
    auto* Blob = dynamic_cast<TBlob*>(FValueObject);
    // A missing object and a blob of size 0 both count as null.
    return !Blob || Blob->GetSize() == 0;
  }
  if (!IsStringKind(DataType())) return TParam::IsNull();
  const Variant Framework = TParam::Value();
  // Empty text counts as null, as Oracle treats '' as NULL; an array value (a table or a Length
  // above 1) is never null here, even when its elements are empty.
  return !Framework.IsArray() && VarToStr(Framework).empty();
}

void TOraParam::Clear() {
  if (!IsBlobKind(DataType())) {
    TParam::Clear();
    return;
  }
  if (auto* Blob = dynamic_cast<TBlob*>(FValueObject)) Blob->Clear();
}

std::string TOraParam::AsString() const {
  if (!IsBlobKind(DataType())) return TParam::AsString();
  return Value().AsString();
}

std::int32_t TOraParam::Size() const {
  // FSize stays stored for other types but reads 0: set 20 on ftString, change to ftInteger and it
  // reads 0, change back and it reads 20.
  return IsStringKind(DataType()) ? FSize : 0;
}

void TOraParam::SetTable(bool Value) {
  if (Value) {
    // Only turning the flag on is checked against the type.
    if (!CanBeTable(DataType())) throw Exception("This type cannot consist in table");
    FTable = true;
    return;
  }
  if (!FTable) return;
  FTable = false;
  const Variant Framework = TParam::Value();
  // Turning the flag off collapses an array to element 1, so an array 1..3 of 'a','b','c' leaves
  // 'a'; a scalar value stays as it is.
  if (Framework.IsArray()) TParam::SetValue(ElementOne(Framework));
}

int TOraParam::Length() const {
  const Variant Framework = TParam::Value();
  // This relies on bounds starting at 1, as SetLength makes them, so an array 1..5 reads 5.
  return Framework.IsArray() ? Framework.HighBound() : 1;
}

void TOraParam::SetLength(int Value) {
  Variant Framework = TParam::Value();
  // Zero and negative values act like 1.
  if (Value <= 1) {
    if (Framework.IsArray()) TParam::SetValue(ElementOne(Framework));
    return;
  }
  // DatabaseError raises, so an untyped parameter never gets an array, although the length-1
  // branch above still runs for it.
  if (DataType() == ftUnknown) DatabaseError(Format("Unknown type of parameter %s", Name().c_str()));
  // Redim keeps the elements, so 1..2 grown to 4 keeps two values and adds two empty ones; a
  // scalar value is replaced by a new empty array 1..Value.
  if (Framework.IsArray())
    VarArrayRedim(Framework, Value);
  else
    Framework = VarArrayCreate(1, Value);
  TParam::SetValue(Framework);
}

void TOraParam::SetSubDataType(TSubFieldType Value) {
  // stNone and any other value change nothing, and the getter never reports what was set.
  if (Value == stOraBlob) SetDataType(ftOraBlob);
  if (Value == stOraClob) SetDataType(ftOraClob);
}

TBlob* TOraParam::AsBlob() {
  if (DataType() == ftUnknown) SetDataType(ftBlob);
  // A fresh ftUnknown parameter becomes ftBlob and so gets a TBlob; a typed non-blob parameter
  // keeps its type and gets null.
  return IsBlobKind(DataType()) ? dynamic_cast<TBlob*>(FValueObject) : nullptr;
}

TOraFile* TOraParam::AsBFile() {
  if (DataType() == ftUnknown) SetDataType(ftBFile);
  return DataType() == ftBFile ? dynamic_cast<TOraFile*>(FValueObject) : nullptr;
}

TOraObject* TOraParam::AsObject() {
  if (DataType() == ftUnknown) SetDataType(ftADT);
  return IsObjectValueKind(DataType()) ? dynamic_cast<TOraObject*>(FValueObject) : nullptr;
}

TOraArray* TOraParam::AsArray() {
  if (DataType() == ftUnknown) SetDataType(ftArray);
  return DataType() == ftArray || DataType() == ftDataSet ? dynamic_cast<TOraArray*>(FValueObject) : nullptr;
}

TOraNestTable* TOraParam::AsTable() {
  if (DataType() == ftUnknown) SetDataType(ftDataSet);
  return DataType() == ftDataSet ? dynamic_cast<TOraNestTable*>(FValueObject) : nullptr;
}

void TOraParam::SetValueObject(TSharedObject* Obj) {
  // AddRef comes before ReleaseValueObject, so passing the object the parameter already holds does
  // not drop its last reference before it is stored again.
  if (Obj) Obj->AddRef();
  ReleaseValueObject();
  FValueObject = Obj;
  // A null Obj leaves no value object and no borrowed mark, yet the framework value still becomes
  // "Object".
  FBorrowedValue = Obj != nullptr;
  // The framework's setter, not this class's: for the blob kinds that one
  // would write the text into the shared object.
  TParam::SetValue(Variant("Object"));
}

void TOraParam::FreeHandles() {
  // A borrowed object belongs to a record, whose value it still carries.
  if (FBorrowedValue) return;
  if (IsObjectValueKind(DataType())) {
    if (auto* Object = dynamic_cast<TOraObject*>(FValueObject)) Object->FreeObject();
    return;
  }
  // Nothing is freed for the other kinds, including ftBlob, ftMemo, ftBFile and cursors.
  if (DataType() == ftOraBlob || DataType() == ftOraClob)
    if (auto* Lob = dynamic_cast<TOraLob*>(FValueObject)) Lob->FreeLob();
}

void TOraParam::Assign(const TPersistent* Source) {
  auto* Other = dynamic_cast<const TOraParam*>(Source);
  if (!Other) {
    TParam::Assign(Source);
    return;
  }
  // Assigning a parameter to itself returns with nothing changed.
  if (Other == this) return;
  // The type is set first; whatever object that leaves here is released below in favour of
  // Other's, which was AddRef'd before the release in case both share it.
  SetDataType(Other->DataType());
  // The value object is shared, so its content is not copied: for a LOB
  // that would read the value from the server only to write it back.
  if (Other->FValueObject) Other->FValueObject->AddRef();
  ReleaseValueObject();
  FValueObject = Other->FValueObject;
  FBorrowedValue = Other->FBorrowedValue;
  const Variant Framework = Other->TParam::Value();
  // For the blob kinds the content lives in the shared object, so only a clear framework variant
  // counts as null; for other kinds Other's IsNull decides, so an empty string copies as cleared.
  if (IsBlobKind(Other->DataType()) ? VarIsClear(Framework) : Other->IsNull())
    TParam::Clear();
  else
    TParam::SetValue(Framework);
  SetBound(Other->Bound());
  SetName(Other->Name());
  // A direction this parameter already has wins; only ptUnknown takes Other's.
  if (ParamType() == ptUnknown) SetParamType(Other->ParamType());
  FSize = Other->FSize;
  FTable = Other->FTable;
}

void TOraParam::AssignFieldValue(const TField* Field, const Variant& Value) {
  TFieldType Type = Field->DataType();
  // The fixed-char test comes first; a memo of 255 bytes stays ftMemo, while one of 256 becomes
  // ftString.
  if (const auto* Text = dynamic_cast<const TStringField*>(Field); Text && Text->FixedChar())
    Type = ftFixedChar;
  else if (Type == ftMemo && Field->Size() > 255)
    Type = ftString;
  SetDataType(Type);
  // This class's Clear and SetValue run, so for the blob kinds the value lands in the value
  // object.
  if (VarIsClear(Value))
    Clear();
  else
    SetValue(Value);
}

// --- TOraParams -------------------------------------------------------------------

TOraParams::TOraParams(TPersistent* AOwner) : TParams(AOwner, [] { return std::make_unique<TOraParam>(); }) {}

void TOraParams::FreeHandles() {
  for (int i = 0; i < Count(); ++i)
    Items(i)->FreeHandles();
}

namespace {

// The old reader's buffer: the format holds no longer value.
constexpr std::size_t MaxDataValueLength = 2048;
// Far beyond any PL/SQL table a form keeps; a larger count is damage, and
// would cost an array of that many values.
constexpr std::int32_t MaxDataLength = 65535;

struct TParamEntry {
  std::string Name;
  TFieldType DataType = ftUnknown;
  std::int32_t Size = 0;
  Variant Value; // Empty: nothing to apply
  bool IsNull = false;
  bool Table = false;
  std::int32_t Length = 1;
  bool HasParamType = false;
  TParamType ParamType = ptUnknown;
};

// The bytes must match the type's size exactly: ftInteger needs 4 bytes, and 3 or 5 go to
// Reader.Invalid.
template <typename T> T FixedValue(const std::string& Bytes, TBinaryDataReader& Reader) {
  if (Bytes.size() != sizeof(T)) Reader.Invalid();
  T Value;
  std::memcpy(&Value, Bytes.data(), sizeof Value);
  return Value;
}

// The value in the framework's field form (Fields.h) of its type; the value
// objects' kinds take the bytes as their content.
Variant DecodeValue(TFieldType DataType, const std::string& Bytes, TBinaryDataReader& Reader) {
  // Zero bytes give Empty for every type, which ApplyEntry reads as nothing to apply.
  if (Bytes.empty()) return {};
  switch (DataType) {
  case ftString:
  case ftFixedChar:
    // Text stops at its first zero byte, so "AB", a zero and "xy" give "AB"; text without a zero
    // keeps all its bytes.
    return Bytes.substr(0, Bytes.find('\0'));
  case ftSmallint:
    return FixedValue<std::int16_t>(Bytes, Reader);
  case ftWord:
    return FixedValue<std::uint16_t>(Bytes, Reader);
  case ftBoolean:
    // Two bytes are read, and any non-zero value is true.
    return FixedValue<std::uint16_t>(Bytes, Reader) != 0;
  case ftInteger:
    return FixedValue<std::int32_t>(Bytes, Reader);
  case ftLargeint:
    return static_cast<long long>(FixedValue<std::int64_t>(Bytes, Reader));
  case ftFloat:
    return FixedValue<double>(Bytes, Reader);
  case ftDateTime:
    try {
      // The stored double is a count of milliseconds, turned here into a TDateTime day count.
      const TDateTime Value = MSecsToDateTime(FixedValue<double>(Bytes, Reader));
      // A day count past the calendar's years 1 to 9999 converts, but no
      // date can be shown or bound from it.
      DateTimeToTimeStamp(Value);
      return Value;
    } catch (const EConvertError&) {
      Reader.Invalid();
    }
  case ftOraBlob:
  case ftOraClob:
  case ftBFile:
    return Bytes;
  default:
    // Objects, REFs, collections and labels have no value in the data.
    return {};
  }
}

TParamEntry ReadEntry(TBinaryDataReader& Reader, std::uint8_t Version) {
  TParamEntry Entry;
  Entry.Name = Reader.Text(Reader.Byte());
  Entry.DataType = OraDataTypeToFieldType(Reader.Word());
  const TFieldType Type = Entry.DataType;
  // Unknown, blob, memo and cursor entries carry no size or value bytes, so the null byte follows
  // the type.
  if (Type != ftUnknown && Type != ftBlob && Type != ftMemo && Type != ftCursor) {
    if (IsStringKind(Type)) Entry.Size = static_cast<std::int32_t>(Reader.LongWord());
    const std::size_t Length = Reader.Word();
    // The length is checked before the read, so damaged data never reads more than 2048 bytes.
    if (Length > MaxDataValueLength) Reader.Invalid();
    Entry.Value = DecodeValue(Type, Reader.Text(Length), Reader);
  }
  Entry.IsNull = Reader.Byte() != 0;
  Entry.Table = Reader.Byte() != 0;
  Entry.Length = static_cast<std::int32_t>(Reader.LongWord());
  // A writer could not have stored what the parameter's setters refuse.
  if (Entry.Table && !CanBeTable(Type)) Reader.Invalid();
  // SetLength would refuse a Length above 1 on ftUnknown only while applying; checking here fails
  // the whole read first. A negative Length passes and acts like 1.
  if (Entry.Length > MaxDataLength || (Entry.Length > 1 && Type == ftUnknown)) Reader.Invalid();
  if (Version >= 2) {
    const std::uint8_t ParamType = Reader.Byte();
    // Version 1 entries carry no direction and leave the parameter's own.
    if (ParamType > ptResult) Reader.Invalid();
    Entry.HasParamType = true;
    Entry.ParamType = static_cast<TParamType>(ParamType);
  }
  return Entry;
}

void ApplyEntry(TOraParam& Param, const TParamEntry& Entry) {
  // The type is set first so that the value object exists before SetValue writes blob content into
  // it.
  Param.SetDataType(Entry.DataType);
  if (IsStringKind(Entry.DataType)) Param.SetSize(Entry.Size);
  if (!Entry.Value.IsEmpty()) Param.SetValue(Entry.Value);
  // Null is applied after the value, so a null entry that also carried bytes ends cleared.
  if (Entry.IsNull) Param.Clear();
  // SetTable runs before SetLength: turning Table off collapses the old array to element 1 before
  // SetLength builds the new one, while the reverse order would cut a fresh Length-3 array down to
  // one element.
  Param.SetTable(Entry.Table);
  Param.SetLength(Entry.Length);
  if (Entry.HasParamType) Param.SetParamType(Entry.ParamType);
}

} // namespace

void TOraParams::ReadBinaryData(TStream& Stream) {
  // Any failure of the reader raises "Invalid parameter data" for the owner component.
  TBinaryDataReader Reader(Stream, "Invalid parameter data", dynamic_cast<TComponent*>(Owner()));
  const std::uint8_t Version = Reader.Byte();
  const std::uint16_t Count = Reader.Word();
  std::vector<TParamEntry> Entries;
  // Up to 65535 entries are read in full before any name is looked up.
  for (int i = 0; i < Count; ++i)
    Entries.push_back(ReadEntry(Reader, Version));
  std::vector<TOraParam*> Targets;
  for (const TParamEntry& Entry : Entries)
    Targets.push_back(ParamByName(Entry.Name));
  for (std::size_t i = 0; i < Entries.size(); ++i)
    ApplyEntry(*Targets[i], Entries[i]);
}
