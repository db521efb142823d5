/*
 * Implements the field list and the fields through which a dataset's active record is read and
 * written: a base TField and typed descendants for text, integers, floats, booleans, dates, blobs
 * and objects. A getter first tries the value in place, taking its bytes straight from the record
 * the dataset exposes at the field's offset, with a null flag byte beside it, and otherwise asks
 * GetData, which goes to the dataset's GetFieldData. Every setter packs the value into a buffer of
 * the field's width and hands it to SetData, so the dataset's SetFieldData performs each write.
 * Blob fields go through streams the dataset creates.
 */
#include "framework/data/Fields.h"

#include "framework/base/Lists.h"
#include "framework/base/NumberText.h"
#include "framework/base/SysUtils.h"
#include "framework/data/DataSet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// A placed value's bytes: the usual number sizes copied without a call.
void CopyPlacedValue(void* Dest, const std::uint8_t* Source, std::uint32_t Size) {
  // Size is the place's size, so Dest must hold that many bytes; sizes other than 2, 4 and 8 are
  // copied at their exact length.
  switch (Size) {
  case 2:
    std::memcpy(Dest, Source, 2);
    break;
  case 4:
    std::memcpy(Dest, Source, 4);
    break;
  case 8:
    std::memcpy(Dest, Source, 8);
    break;
  default:
    std::memcpy(Dest, Source, Size);
  }
}

// The field's value in its dataset's active record: Placed is false when the
// field reads through GetFieldData instead (and without a dataset, GetData says
// it has none); Bytes is null when the field is null.
struct TPlacedValue {
  bool Placed = false;
  const std::uint8_t* Bytes = nullptr;
};

TPlacedValue PlacedValue(const TField& Field) {
  const TField::TValuePlace& Place = Field.ValuePlace();
  const TDataSet* DataSet = Field.DataSet();
  // Only a field with a nonzero place size and a dataset looks in the record; a null RecordInPlace
  // also counts as not placed, so callers fall back to GetData.
  const std::uint8_t* Record = Place.Size != 0 && DataSet ? DataSet->RecordInPlace() : nullptr;
  if (!Record) return {};
  // A byte of 1 at NullAt marks the value null and any other byte means the value starts at
  // Offset; with 1 there, Bytes is null even though the record exists.
  return {true, Record[Place.NullAt] == 1 ? nullptr : Record + Place.Offset};
}

// Reads a value of DataSize bytes; false when the field is null. A value of
// its own size in the record the field reads it from is taken from there.
template <class T> bool ReadValue(const TField& Field, T& Value) {
  const TField::TValuePlace& Place = Field.ValuePlace();
  // Only a place of exactly the requested width is read directly, so a 4-byte place read as int16
  // goes through GetData. Date places are skipped because GetData hands dates out converted to
  // milliseconds, which a raw copy would not do.
  if (Place.Size == sizeof(T) && !Place.HoldsDateTime)
    if (const TPlacedValue Placed = PlacedValue(Field); Placed.Placed) {
      if (!Placed.Bytes) return false;
      std::memcpy(&Value, Placed.Bytes, sizeof(T));
      return true;
    }
  // Zeroed first, so any bytes GetData leaves unwritten read as 0.
  std::uint8_t buffer[sizeof(T)] = {};
  if (!Field.GetData(buffer)) return false;
  std::memcpy(&Value, buffer, sizeof(T));
  return true;
}

// Writes never touch the placed record directly; the dataset's SetFieldData receives each one.
template <class T> void WriteValue(TField& Field, T Value) {
  std::uint8_t buffer[sizeof(T)];
  std::memcpy(buffer, &Value, sizeof(T));
  Field.SetData(buffer);
}

// A zeroed buffer for one value of a sized field, on the stack unless the value
// is long: every read and write of a text passes through one.
class TValueBuffer {
public:
  // A negative size counts as 0. Sizes over 256 get a heap array that make_unique
  // value-initialises to zeros; sizes up to 64 clear the first 64 bytes anyway, and sizes from 65
  // to 256 clear exactly that many.
  explicit TValueBuffer(int Size) {
    const auto size = static_cast<std::size_t>(std::max(Size, 0));
    if (size > sizeof FLocal) {
      FHeap = std::make_unique<char[]>(size); // zeroed
      FData = FHeap.get();
      return;
    }
    // A short value is cleared with a few fixed stores, no string instruction.
    if (size <= ShortValue)
      std::memset(FLocal, 0, ShortValue);
    else
      std::memset(FLocal, 0, size);
  }
  TValueBuffer(const TValueBuffer&) = delete;
  TValueBuffer& operator=(const TValueBuffer&) = delete;
  char* Data() { return FData; }

private:
  static constexpr std::size_t ShortValue = 64;
  char FLocal[256];
  char* FData = FLocal;
  std::unique_ptr<char[]> FHeap;
};

} // namespace

// --- TFields ----------------------------------------------------------------------

TField* TFields::Fields(int Index) const {
  // An index outside 0..Count-1 raises through ListIndexError; callers that may miss use FindField
  // or IndexOf.
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FList[static_cast<std::size_t>(Index)];
}

// Linear search ignoring case, returning the first match in list order; null when none match,
// whereas FieldByName raises.
TField* TFields::FindField(const std::string& FieldName) const {
  for (TField* field : FList)
    if (SameText(field->FieldName(), FieldName)) return field;
  return nullptr;
}

TField* TFields::FieldByName(const std::string& FieldName) const {
  TField* field = FindField(FieldName);
  if (!field) DatabaseError(Format("Field '%s' not found", FieldName.c_str()));
  return field;
}

// Compares FieldNo exactly and returns the first field with that number, or null.
TField* TFields::FieldByNumber(int FieldNo) const {
  for (TField* field : FList)
    if (field->FieldNo() == FieldNo) return field;
  return nullptr;
}

int TFields::IndexOf(const TField* Field) const {
  auto it = std::find(FList.begin(), FList.end(), Field);
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TFields::Add(TField* Field) {
  FList.push_back(Field);
}

// Removes every occurrence of the pointer; a field not in the list leaves it unchanged.
void TFields::Remove(TField* Field) {
  FList.erase(std::remove(FList.begin(), FList.end(), Field), FList.end());
}

// --- TField -----------------------------------------------------------------------

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

TField::~TField() {
  Destroying();
  // After Destroying, the field unlinks itself from its parent object's child list and from its
  // dataset, so neither keeps a pointer to it.
  if (FParentField) FParentField->FFields.Remove(this);
  if (FDataSet) FDataSet->RemoveField(this);
}

void TField::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  // The old and the new dataset must both be closed, since CheckInactive raises otherwise. The
  // field leaves the old list and its pointer is cleared before AddField is called on the new
  // dataset.
  if (FDataSet) FDataSet->CheckInactive();
  if (Value) Value->CheckInactive();
  if (FDataSet) FDataSet->RemoveField(this);
  FDataSet = nullptr;
  if (Value) Value->AddField(this);
}

std::string TField::FullName() const {
  if (!FParentField) return FFieldName;
  // Array elements take brackets and other children a dot, built recursively: element 0 of array
  // Tags inside object Person reads Person.Tags[0].
  if (FParentField->DataType() == ftArray) return FParentField->FullName() + "[" + FFieldName + "]";
  return FParentField->FullName() + "." + FFieldName;
}

void TField::SetSize(int Value) {
  if (FDataSet) FDataSet->CheckInactive();
  CheckSize(Value);
  FSize = Value;
}

void TField::CheckSize(int Value) const {
  // The base type takes no size, so any value but 0 raises, naming the field's display name;
  // TStringField overrides this to allow any size from 0 up.
  if (Value != 0) DatabaseError(Format("Invalid field size %d for field '%s'", Value, DisplayName().c_str()));
}

void TField::SetFieldKind(TFieldKind Value) {
  if (FDataSet) FDataSet->CheckInactive();
  FFieldKind = Value;
}

void TField::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  // Only a real change reaches the dataset, as deLayoutChange, so bound controls rebuild their
  // columns just once.
  if (FDataSet) FDataSet->DataEvent(deLayoutChange, 0);
}

const std::string& TField::DisplayName() const {
  // Falls back to the field name while no label is set.
  return FDisplayLabel.empty() ? FFieldName : FDisplayLabel;
}

void TField::SetLookupDataSet(TDataSet* Value) {
  if (Value == FLookupDataSet) return;
  // The field keeps a free notification only on its current lookup dataset, so Notification can
  // clear the pointer if that dataset is destroyed first.
  if (FLookupDataSet) RemoveFreeNotification(FLookupDataSet);
  FLookupDataSet = Value;
  if (Value) FreeNotification(Value);
}

void TField::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == FLookupDataSet) FLookupDataSet = nullptr;
}

bool TField::IsNull() const {
  // GetData with a null buffer only reports whether a value exists and copies nothing.
  return !GetData(nullptr);
}

Variant TField::ValueInState(int TempState) const {
  TDataSet* dataSet = DataSetOrError();
  // The temporary state selects which buffer GetAsVariant reads, such as dsOldValue for OldValue.
  // The saved state is restored both on return and when the read throws, so the dataset never
  // stays in it.
  TDataSetState saved = dataSet->SetTempState(static_cast<TDataSetState>(TempState));
  try {
    Variant value = GetAsVariant();
    dataSet->RestoreState(saved);
    return value;
  } catch (...) {
    dataSet->RestoreState(saved);
    throw;
  }
}

Variant TField::OldValue() const {
  return ValueInState(dsOldValue);
}

Variant TField::NewValue() const {
  return ValueInState(dsNewValue);
}

void TField::SetAsVariant(const Variant& Value) {
  // A cleared variant empties the field; every other value goes to the type's own SetVariantValue.
  if (VarIsClear(Value))
    Clear();
  else
    SetVariantValue(Value);
}

std::string TField::GetTextOf(bool DisplayText) const {
  // An OnGetText handler replaces GetText entirely, starting from an empty string; DisplayText
  // chooses between the display form and the edit form.
  if (!OnGetText) return GetText(DisplayText);
  std::string text;
  OnGetText(const_cast<TField*>(this), text, DisplayText);
  return text;
}

std::string TField::GetText(bool) const {
  return GetAsString();
}

void TField::SetText(const std::string& Value) {
  if (OnSetText)
    OnSetText(this, Value);
  else
    SetAsString(Value);
}

void TField::Clear() {
  SetData(nullptr);
}

void TField::NoDataSetError() const {
  DatabaseError(Format("Field '%s' has no dataset", DisplayName().c_str()));
}

bool TField::GetData(void* Buffer) const {
  if (const TPlacedValue Placed = PlacedValue(*this); Placed.Placed) {
    if (!Placed.Bytes) return false;
    if (!Buffer) return true;
    // A date is stored in the record as a TDateTime double but handed out as milliseconds, the
    // form the date setters write and DateTimeValue reads back.
    if (FValuePlace.HoldsDateTime) {
      double Value;
      std::memcpy(&Value, Placed.Bytes, sizeof Value);
      const double MSecs = DateTimeToMSecs(Value);
      std::memcpy(Buffer, &MSecs, sizeof MSecs);
    } else {
      CopyPlacedValue(Buffer, Placed.Bytes, FValuePlace.Size);
    }
    return true;
  }
  // Not placed: the dataset's GetFieldData fills Buffer, and DataSetOrError raises when the field
  // has no dataset.
  return DataSetOrError()->GetFieldData(const_cast<TField*>(this), Buffer);
}

void TField::SetData(const void* Buffer) {
  DataSetOrError()->SetFieldData(this, Buffer);
}

void TField::Validate(const void*) {
  if (OnValidate) OnValidate(this);
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

void TField::FocusControl() {
  // Only an open dataset is asked; the field's own pointer travels as the event's Info so the
  // control bound to it can take the focus.
  if (FDataSet && FDataSet->Active())
    FDataSet->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(this));
}

void TField::AccessError(const char* TypeName) const {
  DatabaseError(Format("Cannot access field '%s' as type %s", DisplayName().c_str(), TypeName));
}

// Each As-conversion of the base class raises "Cannot access field as type"; a typed field
// overrides only the conversions it supports.
Variant TField::GetAsVariant() const {
  AccessError("Variant");
}
void TField::SetVariantValue(const Variant&) {
  AccessError("Variant");
}
std::string TField::GetAsString() const {
  AccessError("String");
}
void TField::SetAsStringValue(const std::string&) {
  AccessError("String");
}
std::int32_t TField::GetAsInteger() const {
  AccessError("Integer");
}
void TField::SetAsIntegerValue(std::int32_t) {
  AccessError("Integer");
}
std::int64_t TField::GetAsLargeInt() const {
  AccessError("Largeint");
}
void TField::SetAsLargeIntValue(std::int64_t) {
  AccessError("Largeint");
}
double TField::GetAsFloat() const {
  AccessError("Float");
}
void TField::SetAsFloatValue(double) {
  AccessError("Float");
}
bool TField::GetAsBoolean() const {
  AccessError("Boolean");
}
void TField::SetAsBooleanValue(bool) {
  AccessError("Boolean");
}
TDateTime TField::GetAsDateTime() const {
  AccessError("DateTime");
}
void TField::SetAsDateTimeValue(TDateTime) {
  AccessError("DateTime");
}

// --- TStringField -----------------------------------------------------------------

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftString);
  // The default size 20 is checked by TStringField's own CheckSize, since a virtual call from this
  // constructor's body resolves to this class.
  SetSize(20);
}

void TStringField::CheckSize(int Value) const {
  // Any size from 0 up is accepted; only a negative size raises.
  if (Value < 0) DatabaseError(Format("Invalid field size %d for field '%s'", Value, DisplayName().c_str()));
}

void TStringField::SetFixedChar(bool Value) {
  FFixedChar = Value;
  // The type follows the flag only while it is one of the two text types, so a string field given
  // another type keeps it.
  if (DataType() == ftString || DataType() == ftFixedChar) SetDataType(Value ? ftFixedChar : ftString);
}

namespace {

// A placed text: up to its zero or the field's size, as read through GetData.
std::string_view PlacedText(const TStringField& Field, const std::uint8_t* Bytes) {
  const char* Text = reinterpret_cast<const char*>(Bytes);
  // The text ends at its first zero byte or at the smaller of the field's size and the place's
  // size; with size 20 and a 21-byte place, at most 20 chars are read.
  return {Text, strnlen(Text, std::min(static_cast<std::size_t>(Field.Size()),
                                       std::size_t{Field.ValuePlace().Size}))};
}

} // namespace

bool TStringField::GetValue(std::string& Value) const {
  if (const TPlacedValue Placed = PlacedValue(*this); Placed.Placed) {
    if (!Placed.Bytes) return false;
    Value.assign(PlacedText(*this, Placed.Bytes));
    return true;
  }
  // Sized by DataSize so GetData's write fits, and zeroed so strnlen stops within Size.
  TValueBuffer buffer(DataSize());
  if (!GetData(buffer.Data())) return false;
  Value.assign(buffer.Data(), strnlen(buffer.Data(), static_cast<std::size_t>(Size())));
  return true;
}

Variant TStringField::GetAsVariant() const {
  std::string value;
  return GetValue(value) ? Variant(value) : Null();
}

void TStringField::SetVariantValue(const Variant& Value) {
  SetAsStringValue(VarToStr(Value));
}

std::string TStringField::GetAsString() const {
  // A placed text makes the string at once, with nothing to assign over.
  if (const TPlacedValue Placed = PlacedValue(*this); Placed.Placed)
    return Placed.Bytes ? std::string(PlacedText(*this, Placed.Bytes)) : std::string();
  std::string value;
  GetValue(value);
  return value;
}

void TStringField::SetAsStringValue(const std::string& Value) {
  // The copy is cut to the prefix length Utf8PrefixLength gives for Size bytes, and the rest of
  // the zeroed buffer ends the text.
  const std::size_t length = Utf8PrefixLength(Value, static_cast<std::size_t>(std::max(Size(), 0)));
  TValueBuffer buffer(DataSize());
  std::memcpy(buffer.Data(), Value.data(), length);
  SetData(buffer.Data());
}

std::int32_t TStringField::GetAsInteger() const {
  // A null field gives 0 without parsing; otherwise the text is converted through a Variant.
  return IsNull() ? 0 : Variant(GetAsString()).AsInteger();
}
void TStringField::SetAsIntegerValue(std::int32_t Value) {
  SetAsStringValue(IntToStr(Value));
}
std::int64_t TStringField::GetAsLargeInt() const {
  return IsNull() ? 0 : Variant(GetAsString()).AsInt64();
}
void TStringField::SetAsLargeIntValue(std::int64_t Value) {
  SetAsStringValue(IntToStr(Value));
}
double TStringField::GetAsFloat() const {
  return IsNull() ? 0 : Variant(GetAsString()).AsDouble();
}
void TStringField::SetAsFloatValue(double Value) {
  SetAsStringValue(FloatToStr(Value));
}
bool TStringField::GetAsBoolean() const {
  return !IsNull() && Variant(GetAsString()).AsBoolean();
}
void TStringField::SetAsBooleanValue(bool Value) {
  // Written as the words True and False, the same text TBooleanField gives.
  SetAsStringValue(Value ? "True" : "False");
}
TDateTime TStringField::GetAsDateTime() const {
  return IsNull() ? TDateTime() : StrToDateTime(GetAsString());
}
void TStringField::SetAsDateTimeValue(TDateTime Value) {
  SetAsStringValue(DateTimeToStr(Value));
}

// --- Integer fields ---------------------------------------------------------------

TIntegerField::TIntegerField(TComponent* AOwner) : TIntegerField(AOwner, ftInteger, INT32_MIN, INT32_MAX) {}

// MinRange and MaxRange are the type's own bounds; smallint, word and largeint fields differ from
// this class only in type and bounds.
TIntegerField::TIntegerField(TComponent* AOwner, TFieldType Type, std::int64_t MinRange,
                             std::int64_t MaxRange)
    : TField(AOwner), FMinRange(MinRange), FMaxRange(MaxRange) {
  SetDataType(Type);
}

TSmallintField::TSmallintField(TComponent* AOwner)
    : TIntegerField(AOwner, ftSmallint, INT16_MIN, INT16_MAX) {}
TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner, ftWord, 0, UINT16_MAX) {}
TLargeintField::TLargeintField(TComponent* AOwner)
    : TIntegerField(AOwner, ftLargeint, INT64_MIN, INT64_MAX) {}

namespace {

// An integer field's value, read at its type's width. The getters take it
// here, with no call.
inline bool IntegerValue(const TIntegerField& Field, std::int64_t& Value) {
  // Reads at exactly the stored width, widening to int64: 2 signed bytes for smallint, 2 unsigned
  // for word, 8 for largeint and 4 for any other type.
  switch (Field.DataType()) {
  case ftSmallint: {
    std::int16_t v = 0;
    if (!ReadValue(Field, v)) return false;
    Value = v;
    return true;
  }
  case ftWord: {
    std::uint16_t v = 0;
    if (!ReadValue(Field, v)) return false;
    Value = v;
    return true;
  }
  case ftLargeint:
    return ReadValue(Field, Value);
  default: {
    std::int32_t v = 0;
    if (!ReadValue(Field, v)) return false;
    Value = v;
    return true;
  }
  }
}

} // namespace

bool TIntegerField::GetValue(std::int64_t& Value) const {
  return IntegerValue(*this, Value);
}

void TIntegerField::CheckRange(std::int64_t Value) const {
  std::int64_t low = FMinRange;
  std::int64_t high = FMaxRange;
  // The field's MinValue and MaxValue narrow the type's bounds only when either is nonzero. A
  // smallint with MinValue 0 and MaxValue 100 rejects 101 and -1, and the message names 0 to 100.
  if (FMinValue != 0 || FMaxValue != 0) {
    low = std::max(low, FMinValue);
    high = std::min(high, FMaxValue);
  }
  if (Value >= low && Value <= high) return;
  DatabaseError(Format("%s is not a valid value for field '%s'. The allowed range is %s to %s",
                       IntToStr(Value).c_str(), DisplayName().c_str(), IntToStr(low).c_str(),
                       IntToStr(high).c_str()));
}

Variant TIntegerField::GetAsVariant() const {
  std::int64_t value = 0;
  if (!GetValue(value)) return Null();
  // The Variant is made at the type's own width, so a smallint comes out as int16 and a word as
  // uint16.
  switch (DataType()) {
  case ftSmallint:
    return Variant(static_cast<std::int16_t>(value));
  case ftWord:
    return Variant(static_cast<std::uint16_t>(value));
  case ftLargeint:
    return Variant(static_cast<long long>(value));
  default:
    return Variant(static_cast<std::int32_t>(value));
  }
}

void TIntegerField::SetVariantValue(const Variant& Value) {
  SetAsLargeIntValue(Value.AsInt64());
}

std::string TIntegerField::GetAsString() const {
  std::int64_t value = 0;
  return GetValue(value) ? IntToStr(value) : std::string();
}

void TIntegerField::SetAsStringValue(const std::string& Value) {
  // Empty text clears the field; any other text is parsed as int64 and then goes through the range
  // check.
  if (Value.empty())
    Clear();
  else
    SetAsLargeIntValue(StrToInt64(Value));
}

std::int32_t TIntegerField::GetAsInteger() const {
  std::int64_t value = 0;
  // A null field reads as 0, since IntegerValue leaves value as initialised.
  IntegerValue(*this, value);
  if (value >= INT32_MIN && value <= INT32_MAX) return static_cast<std::int32_t>(value);
  // Out of range: the variant conversion raises its error.
  return Variant(static_cast<long long>(value)).AsInteger();
}

void TIntegerField::SetAsIntegerValue(std::int32_t Value) {
  SetAsLargeIntValue(Value);
}

std::int64_t TIntegerField::GetAsLargeInt() const {
  std::int64_t value = 0;
  IntegerValue(*this, value);
  return value;
}

void TIntegerField::SetAsLargeIntValue(std::int64_t Value) {
  // The check runs before the narrowing cast, so a value outside the type's bounds raises instead
  // of wrapping: 70000 written to a smallint fails.
  CheckRange(Value);
  switch (DataType()) {
  case ftSmallint:
    WriteValue(*this, static_cast<std::int16_t>(Value));
    break;
  case ftWord:
    WriteValue(*this, static_cast<std::uint16_t>(Value));
    break;
  case ftLargeint:
    WriteValue(*this, Value);
    break;
  default:
    WriteValue(*this, static_cast<std::int32_t>(Value));
    break;
  }
}

double TIntegerField::GetAsFloat() const {
  return static_cast<double>(GetAsLargeInt());
}

void TIntegerField::SetAsFloatValue(double Value) {
  SetAsLargeIntValue(Variant(Value).AsInt64());
}

// --- TFloatField ------------------------------------------------------------------

TFloatField::TFloatField(TComponent* AOwner) : TFloatField(AOwner, ftFloat) {}

TFloatField::TFloatField(TComponent* AOwner, TFieldType Type) : TField(AOwner) {
  SetDataType(Type);
}

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner, ftCurrency) {}

void TFloatField::SetPrecision(int Value) {
  // Precision is kept between 2 and 15 digits: 1 becomes 2 and 20 becomes 15.
  FPrecision = std::clamp(Value, 2, 15);
}

bool TFloatField::GetValue(double& Value) const {
  return ReadValue(*this, Value);
}

Variant TFloatField::GetAsVariant() const {
  double value = 0;
  return GetValue(value) ? Variant(value) : Null();
}

void TFloatField::SetVariantValue(const Variant& Value) {
  SetAsFloatValue(Value.AsDouble());
}

std::string TFloatField::GetAsString() const {
  double value = 0;
  // Uses general format with FPrecision significant digits, so with 15 the value 1/3 reads
  // 0.333333333333333; a null field gives empty text.
  return GetValue(value) ? FloatToStrF(value, ffGeneral, FPrecision, 0) : std::string();
}

void TFloatField::SetAsStringValue(const std::string& Value) {
  if (Value.empty())
    Clear();
  else
    SetAsFloatValue(StrToFloat(Value));
}

std::int32_t TFloatField::GetAsInteger() const {
  return Variant(GetAsFloat()).AsInteger();
}
void TFloatField::SetAsIntegerValue(std::int32_t Value) {
  SetAsFloatValue(Value);
}
std::int64_t TFloatField::GetAsLargeInt() const {
  return Variant(GetAsFloat()).AsInt64();
}
void TFloatField::SetAsLargeIntValue(std::int64_t Value) {
  SetAsFloatValue(static_cast<double>(Value));
}

double TFloatField::GetAsFloat() const {
  double value = 0;
  ReadValue(*this, value);
  return value;
}

void TFloatField::SetAsFloatValue(double Value) {
  // Limits apply only when MinValue or MaxValue is nonzero, and then both apply as given, not
  // combined with any type range.
  if ((FMinValue != 0 || FMaxValue != 0) && (Value < FMinValue || Value > FMaxValue))
    DatabaseError(Format("%s is not a valid value for field '%s'. The allowed range is %s to %s",
                         FloatToStr(Value).c_str(), DisplayName().c_str(), FloatToStr(FMinValue).c_str(),
                         FloatToStr(FMaxValue).c_str()));
  WriteValue(*this, Value);
}

// --- TBooleanField ----------------------------------------------------------------

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftBoolean);
}

Variant TBooleanField::GetAsVariant() const {
  std::uint16_t value = 0;
  // Booleans are stored as 2 bytes, and any nonzero value reads as true.
  return ReadValue(*this, value) ? Variant(value != 0) : Null();
}

void TBooleanField::SetVariantValue(const Variant& Value) {
  SetAsBooleanValue(Value.AsBoolean());
}

std::string TBooleanField::GetAsString() const {
  std::uint16_t value = 0;
  if (!ReadValue(*this, value)) return std::string();
  return value != 0 ? "True" : "False";
}

void TBooleanField::SetAsStringValue(const std::string& Value) {
  if (Value.empty())
    Clear();
  else
    SetAsBooleanValue(Variant(Value).AsBoolean());
}

bool TBooleanField::GetAsBoolean() const {
  std::uint16_t value = 0;
  return ReadValue(*this, value) && value != 0;
}

void TBooleanField::SetAsBooleanValue(bool Value) {
  WriteValue(*this, static_cast<std::uint16_t>(Value ? 1 : 0));
}

// --- Date and time fields ---------------------------------------------------------

TDateTimeField::TDateTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftDateTime) {}

TDateTimeField::TDateTimeField(TComponent* AOwner, TFieldType Type) : TField(AOwner) {
  SetDataType(Type);
}

TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner, ftDate) {}
TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftTime) {}

namespace {

// A date field's value, as GetValue gives it; GetAsDateTime takes it here, with no call.
inline bool DateTimeValue(const TDateTimeField& Field, TDateTime& Value) {
  // Only a date place is read here. Other places go to ReadValue, which reads the milliseconds
  // GetData hands out and converts them below.
  if (Field.ValuePlace().HoldsDateTime)
    if (const TPlacedValue Placed = PlacedValue(Field); Placed.Placed) {
      if (!Placed.Bytes) return false;
      double Stored;
      std::memcpy(&Stored, Placed.Bytes, sizeof Stored);
      // As GetData gives it and the conversion below takes it back.
      Value = DateTimeThroughMSecs(Stored);
      return true;
    }
  double msecs = 0;
  if (!ReadValue(Field, msecs)) return false;
  Value = MSecsToDateTime(msecs);
  return true;
}

} // namespace

bool TDateTimeField::GetValue(TDateTime& Value) const {
  return DateTimeValue(*this, Value);
}

Variant TDateTimeField::GetAsVariant() const {
  TDateTime value;
  return GetValue(value) ? VarFromDateTime(value) : Null();
}

void TDateTimeField::SetVariantValue(const Variant& Value) {
  SetAsDateTimeValue(Value.AsDateTime());
}

std::string TDateTimeField::GetAsString() const {
  TDateTime value;
  if (!GetValue(value)) return std::string();
  // Date and time fields show only their part of the value; any other type shows both.
  if (DataType() == ftDate) return DateToStr(value);
  if (DataType() == ftTime) return TimeToStr(value);
  return DateTimeToStr(value);
}

void TDateTimeField::SetAsStringValue(const std::string& Value) {
  if (Value.empty())
    Clear();
  else if (DataType() == ftDate)
    SetAsDateTimeValue(StrToDate(Value));
  else if (DataType() == ftTime)
    SetAsDateTimeValue(StrToTime(Value));
  else
    SetAsDateTimeValue(StrToDateTime(Value));
}

double TDateTimeField::GetAsFloat() const {
  return GetAsDateTime();
}

void TDateTimeField::SetAsFloatValue(double Value) {
  SetAsDateTimeValue(Value);
}

TDateTime TDateTimeField::GetAsDateTime() const {
  TDateTime value;
  DateTimeValue(*this, value);
  return value;
}

void TDateTimeField::SetAsDateTimeValue(TDateTime Value) {
  // A date field drops the time and a time field drops the date before the value is stored as
  // milliseconds.
  if (DataType() == ftDate) Value = DateOf(Value);
  if (DataType() == ftTime) Value = TimeOf(Value);
  WriteValue(*this, DateTimeToMSecs(Value));
}

// --- Blob fields ------------------------------------------------------------------

TBlobField::TBlobField(TComponent* AOwner) : TBlobField(AOwner, ftBlob) {}

TBlobField::TBlobField(TComponent* AOwner, TFieldType Type) : TField(AOwner), FBlobType(Type) {
  // FBlobType keeps the type the field was made with; SetIsBlob marks the field as a blob.
  SetDataType(Type);
  SetIsBlob();
}

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner, ftMemo) {}

bool TBlobField::IsNull() const {
  return !GetData(nullptr);
}

void TBlobField::Clear() {
  // Opening for writing empties the blob.
  DataSetOrError()->CreateBlobStream(this, bmWrite);
}

void TBlobField::SetModified(bool Value) {
  FModified = Value;
  // The dataset forgets the blobs' changes with the record's only when it knows of one.
  if (Value && DataSet()) DataSet()->FBlobsModified = true;
}

std::int64_t TBlobField::BlobSize() const {
  // The size comes from a read stream, so asking for it opens the blob; the stream is released
  // when the call returns.
  return DataSetOrError()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead)->Size();
}

Variant TBlobField::GetAsVariant() const {
  return IsNull() ? Null() : Variant(GetAsString());
}

void TBlobField::SetVariantValue(const Variant& Value) {
  SetAsStringValue(VarToStr(Value));
}

std::string TBlobField::GetAsString() const {
  std::unique_ptr<TStream> stream = DataSetOrError()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  // The string is sized to the stream and then filled in one read, so a blob of N bytes gives
  // exactly N chars, zero bytes included.
  std::string value(static_cast<std::size_t>(stream->Size()), '\0');
  stream->ReadBuffer(value.data(), static_cast<std::int64_t>(value.size()));
  return value;
}

void TBlobField::SetAsStringValue(const std::string& Value) {
  std::unique_ptr<TStream> stream = DataSetOrError()->CreateBlobStream(this, bmWrite);
  // Opening for writing replaces the old contents, so the text becomes the whole blob.
  stream->WriteBuffer(Value.data(), static_cast<std::int64_t>(Value.size()));
}

std::string TBlobField::GetText(bool DisplayText) const {
  if (!DisplayText) return GetAsString();
  // Display text hides the content: lowercase marks a null blob and uppercase one with data, while
  // edit text is the raw content.
  return IsNull() ? "(blob)" : "(BLOB)";
}

std::string TMemoField::GetText(bool DisplayText) const {
  if (!DisplayText) return GetAsString();
  return IsNull() ? "(memo)" : "(MEMO)";
}

// --- Object fields ----------------------------------------------------------------

TObjectField::TObjectField(TComponent* AOwner, TFieldType Type) : TField(AOwner) {
  SetDataType(Type);
}

TObjectField::~TObjectField() {
  // Children may outlive their parent; clearing their back pointer keeps a child's destructor from
  // removing itself from a list that no longer exists.
  for (TField* child : FFields)
    child->FParentField = nullptr;
}

TADTField::TADTField(TComponent* AOwner) : TObjectField(AOwner, ftADT) {}
TArrayField::TArrayField(TComponent* AOwner) : TObjectField(AOwner, ftArray) {}

bool TObjectField::IsNull() const {
  return !GetData(nullptr);
}

Variant TObjectField::GetAsVariant() const {
  // A null object gives Null; otherwise its value is an array of its children's values in field
  // order.
  if (IsNull()) return Null();
  std::vector<Variant> values;
  for (TField* child : FFields)
    values.push_back(child->Value());
  return VarArrayOf(std::move(values));
}

void TObjectField::SetVariantValue(const Variant& Value) {
  // The array must hold exactly one element per child, whatever its low bound; element LowBound+i
  // goes to child i.
  if (!Value.IsArray() || Value.HighBound() - Value.LowBound() + 1 != FieldCount()) AccessError("Variant");
  for (int i = 0; i < FieldCount(); ++i)
    FFields[i]->SetValue(Value[Value.LowBound() + i]);
}

std::string TObjectField::GetAsString() const {
  switch (DataType()) {
  case ftArray:
    return "(Array)";
  case ftDataSet:
    return "(DataSet)";
  case ftReference:
    return "(Reference)";
  default:
    return "(ADT)";
  }
}

std::unique_ptr<TObjectField> TObjectField::CreateTemporary(TDataSet* DataSet, TFieldType Type,
                                                            const std::string& FieldName, int FieldNo) {
  std::unique_ptr<TObjectField> field;
  if (Type == ftArray)
    field = std::make_unique<TArrayField>(nullptr);
  else
    field = std::make_unique<TADTField>(nullptr);
  // The dataset is set directly rather than through SetDataSet, so the dataset's field list is
  // left alone and no closed check applies; the caller owns the returned field.
  field->FDataSet = DataSet;
  field->SetFieldName(FieldName);
  field->SetFieldNo(FieldNo);
  return field;
}

TDataSetField::TDataSetField(TComponent* AOwner) : TDataSetField(AOwner, ftDataSet) {}

TDataSetField::TDataSetField(TComponent* AOwner, TFieldType Type) : TObjectField(AOwner, Type) {}

TDataSetField::~TDataSetField() {
  // The nested dataset is unhooked only while it still points at this field.
  if (FNestedDataSet && FNestedDataSet->DataSetField() == this) FNestedDataSet->SetDataSetField(nullptr);
}

TDataSet* TDataSetField::NestedDataSet() {
  // The nested dataset is made on first request when the field has a dataset; the result is
  // whatever FNestedDataSet holds afterwards, and null without a dataset.
  if (!FNestedDataSet && DataSet())
    if (TDataSet* Made = DataSet()->CreateNestedDataSet()) Made->SetDataSetField(this);
  return FNestedDataSet;
}

TReferenceField::TReferenceField(TComponent* AOwner) : TDataSetField(AOwner, ftReference) {}
