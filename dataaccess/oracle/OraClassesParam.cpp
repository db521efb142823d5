/*
 * Stores one Oracle command parameter's value either as raw items in a buffer sized by data type
 * and table length, or as a reference-counted value object. The typed setters go through
 * EnsureType and SetDataType, which free and reallocate the buffer, so storing an item of a
 * different type first loses every earlier item. SetValue for an array sizes the table and,
 * through SizeForArray, the type and string size before writing any element, so that no element
 * write reallocates. The command calls SyncIndicator before a bind to derive item 1's indicator
 * from the value object.
 */
#include "dataaccess/oracle/OraClassesParam.h"

#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraObjects.h"
#include "framework/base/Exceptions.h"
#include "framework/base/NumberText.h"
#include "framework/base/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* Module = "OraClasses";

bool IsStringType(std::uint16_t DataType) {
  return DataType == dtString || DataType == dtFixedChar;
}

// The types whose value is a value object rather than a buffer.
bool HoldsObject(std::uint16_t DataType) {
  // The ranges depend on the type codes being contiguous, 12 to 17 and 22 to 26 in the header's
  // table, so unknown (0) and label (31) hold no object.
  return (DataType >= dtBlob && DataType <= dtTable) || (DataType >= dtCursor && DataType <= dtCFile);
}

// Bytes of one item of DataType, StringSize being a string's item size; an
// unknown type is an internal assertion.
std::int32_t ItemSizeOf(std::uint16_t DataType, std::int32_t StringSize) {
  // A result of 0 marks a type without a value buffer: AllocBuffer then allocates nothing and Item
  // answers null.
  switch (DataType) {
  case dtString:
  case dtFixedChar:
    return StringSize;
  case dtInteger:
  case dtBoolean:
    return 4;
  case dtFloat:
    return sizeof(double);
  case dtDate:
    return OraDateSize;
  case dtUnknown:
  case dtBlob:
  case dtMemo:
  case dtObject:
  case dtReference:
  case dtArray:
  case dtTable:
  case dtCursor:
  case dtOraBlob:
  case dtOraClob:
  case dtBFile:
  case dtCFile:
  case dtLabel:
    return 0;
  default:
    AssertionFailed(Module, __LINE__);
  }
}

// Single, double and currency are not listed here, so DataTypeOf sends them to its float branch.
bool IsIntegerVariant(const Variant& Value) {
  switch (VarType(Value)) {
  case varSmallint:
  case varInteger:
  case varByte:
  case varWord:
  case varLongWord:
  case varInt64:
    return true;
  default:
    return false;
  }
}

// What a number parameter takes: the numeric kinds and dates.
bool IsNumberVariant(const Variant& Value) {
  return VarIsNumeric(Value) || VarType(Value) == varDate;
}

// The data type an untyped descriptor takes from a value.
std::uint16_t DataTypeOf(const Variant& Value) {
  // Text is tested first, so a numeric string makes the descriptor a string rather than a number.
  if (VarIsStr(Value)) return dtString;
  if (IsIntegerVariant(Value)) return dtInteger;
  switch (VarType(Value)) {
  case varSingle:
  case varDouble:
  case varCurrency:
    return dtFloat;
  case varDate:
    return dtDate;
  default:
    throw Exception("Unknown data type");
  }
}

[[noreturn]] void RaiseCannotConvert() {
  throw Exception("Cannot convert type");
}

} // namespace

TOraParamDesc::TOraParamDesc() = default;

// Releases the reference that SetObject added; the descriptor never deletes the object itself.
TOraParamDesc::~TOraParamDesc() {
  if (FObject != nullptr) FObject->Release();
}

// --- Buffers -------------------------------------------------------------------------

std::int32_t TOraParamDesc::ItemSize() const {
  return ItemSizeOf(FDataType, FSize);
}

std::int32_t TOraParamDesc::GetSize() const {
  return ItemSize();
}

void TOraParamDesc::AllocBuffer() {
  // Example: an integer parameter with table length 3 gets 12 bytes, and with table length 0 it
  // gets 4. For a size of 0 the buffer stays null after FreeBuffer.
  const std::int32_t size = ItemSize();
  if (size > 0) {
    // A table of no items still gets room for one, so that the address bound
    // is never a zero-length block.
    const auto items = static_cast<std::size_t>(std::max(FTableLength, 1));
    FValueBuffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size) * items);
  }
  // GetIndicatorPtr chooses between the two storages by whether FIndicators is set, so lengths 0
  // and 1 share the single word.
  if (FTableLength >= 2) {
    FIndicators = std::make_unique<sb2[]>(static_cast<std::size_t>(FTableLength));
    std::fill_n(FIndicators.get(), FTableLength, sb2(-1));
  } else {
    FIndicator = -1;
  }
}

void TOraParamDesc::FreeBuffer() {
  // FIndicator is not touched here; the AllocBuffer that follows resets it to -1.
  FValueBuffer.reset();
  FIndicators.reset();
}

void TOraParamDesc::SetDataType(std::uint16_t Value) {
  if (Value == FDataType) return;
  // Asserts before anything changes, so an unknown type leaves the
  // descriptor as it was.
  ItemSizeOf(Value, FSize);
  FreeBuffer();
  FDataType = Value;
  // A change between two object types keeps the object, and the Get* casts then answer null if its
  // class does not match the new type.
  if (!HoldsObject(Value)) SetObject(nullptr);
  AllocBuffer();
}

void TOraParamDesc::SetSize(std::int32_t Value) {
  if (!IsStringType(FDataType)) return;
  // The size counts the terminating zero. Example: Value 10 gives 11 bytes, and 0 or a negative
  // value gives 2. Before the type is a string this call does nothing.
  const std::int32_t size = Value < 1 ? 2 : Value + 1;
  if (size == FSize) return;
  FreeBuffer();
  FSize = size;
  AllocBuffer();
}

void TOraParamDesc::SetTableLength(std::int32_t Value) {
  if (Value == FTableLength) return;
  FreeBuffer();
  FTableLength = Value;
  AllocBuffer();
}

std::uint8_t* TOraParamDesc::Item(int Index) const {
  if (!FValueBuffer) return nullptr;
  // Index is 1-based and is not range-checked here, so callers run CheckIndex first. Example: item
  // 3 of an integer buffer starts at byte 8.
  return FValueBuffer.get() + static_cast<std::size_t>(Index - 1) * static_cast<std::size_t>(ItemSize());
}

void TOraParamDesc::EnsureType(std::uint16_t DataType) {
  // Storing text into a fixed-char parameter keeps its type and therefore its buffer.
  if (DataType == dtString && IsStringType(FDataType)) return;
  SetDataType(DataType);
}

// --- Value objects -------------------------------------------------------------------

void TOraParamDesc::SetObject(TSharedObject* Value) {
  // Returns early on the same object so its count is not released and added back. FObject is
  // replaced before the old reference goes, so it never points to an object already released.
  if (Value == FObject) return;
  if (Value != nullptr) Value->AddRef();
  TSharedObject* old = FObject;
  FObject = Value;
  if (old != nullptr) old->Release();
}

TOraObject* TOraParamDesc::GetObject() const {
  return dynamic_cast<TOraObject*>(FObject);
}

TBlob* TOraParamDesc::GetBlob() const {
  return dynamic_cast<TBlob*>(FObject);
}

TOraCursor* TOraParamDesc::GetCursor() const {
  return dynamic_cast<TOraCursor*>(FObject);
}

TOraLob* TOraParamDesc::GetLob() const {
  return dynamic_cast<TOraLob*>(FObject);
}

TOraFile* TOraParamDesc::GetFile() const {
  return dynamic_cast<TOraFile*>(FObject);
}

// --- Items ---------------------------------------------------------------------------

void TOraParamDesc::CheckIndex(int Index) const {
  // With a table length of 0, every index fails, including 1.
  if (Index < 1 || Index > FTableLength) throw Exception("Index of array is not range");
}

bool TOraParamDesc::GetItemNull(int Index) {
  // This check comes before CheckIndex, so a cursor answers not null for any index.
  if (FDataType == dtCursor) return false;
  CheckIndex(Index);
  return GetIndicatorPtr()[Index - 1] < 0;
}

void TOraParamDesc::SetItemNull(int Index, bool Value) {
  CheckIndex(Index);
  if (!Value) {
    GetIndicatorPtr()[Index - 1] = 0;
    return;
  }
  GetIndicatorPtr()[Index - 1] = -1;
  // The object types have no buffer, so Item answers null and the memset is skipped. GetBlob also
  // finds a TOraLob, since it derives from TBlob.
  if (std::uint8_t* item = Item(Index)) std::memset(item, 0, static_cast<std::size_t>(ItemSize()));
  switch (FDataType) {
  case dtBlob:
  case dtMemo:
  case dtOraBlob:
  case dtOraClob:
    if (TBlob* blob = GetBlob()) blob->Clear();
    break;
  default:
    break;
  }
}

TDateTime TOraParamDesc::GetItemAsDateTime(int Index) {
  CheckIndex(Index);
  if (FDataType != dtDate || GetItemNull(Index) || !FValueBuffer) return TDateTime(0);
  return OraDateToDateTime(Item(Index));
}

void TOraParamDesc::SetItemAsDateTime(int Index, TDateTime Value) {
  CheckIndex(Index);
  EnsureType(dtDate);
  // Item is taken after EnsureType, because EnsureType may have reallocated the buffer.
  DateTimeToOraDate(Item(Index), Value);
  GetIndicatorPtr()[Index - 1] = 0;
}

double TOraParamDesc::GetItemAsFloat(int Index) {
  CheckIndex(Index);
  if (FDataType != dtFloat || GetItemNull(Index) || !FValueBuffer) return 0;
  double value;
  std::memcpy(&value, Item(Index), sizeof value);
  return value;
}

void TOraParamDesc::SetItemAsFloat(int Index, double Value) {
  CheckIndex(Index);
  EnsureType(dtFloat);
  std::memcpy(Item(Index), &Value, sizeof Value);
  GetIndicatorPtr()[Index - 1] = 0;
}

std::int32_t TOraParamDesc::GetItemAsInteger(int Index) {
  CheckIndex(Index);
  if (FDataType != dtInteger || GetItemNull(Index) || !FValueBuffer) return 0;
  std::int32_t value;
  std::memcpy(&value, Item(Index), sizeof value);
  return value;
}

void TOraParamDesc::SetItemAsInteger(int Index, std::int32_t Value) {
  CheckIndex(Index);
  EnsureType(dtInteger);
  std::memcpy(Item(Index), &Value, sizeof Value);
  GetIndicatorPtr()[Index - 1] = 0;
}

std::string TOraParamDesc::GetItemAsString(int Index) {
  CheckIndex(Index);
  if (!IsStringType(FDataType) || GetItemNull(Index) || !FValueBuffer) return {};
  const auto* item = reinterpret_cast<const char*>(Item(Index));
  // strnlen bounds the read to the item, even for an item without a terminating zero.
  return std::string(item, strnlen(item, static_cast<std::size_t>(ItemSize())));
}

void TOraParamDesc::SetItemAsString(int Index, const std::string& Value) {
  CheckIndex(Index);
  EnsureType(dtString);
  // Example: "abc" on an unsized parameter calls SetSize(3), which gives an item size of 4.
  if (ItemSize() == 0) SetSize(static_cast<std::int32_t>(Value.size()));
  if (Value.empty()) {
    SetItemNull(Index, true);
    return;
  }
  const auto size = static_cast<std::size_t>(ItemSize());
  // Size - 1 leaves room for the terminating zero. Example: with an item size of 4, "abcdef"
  // stores "abc".
  const std::size_t length = Utf8PrefixLength(Value, size - 1);
  std::uint8_t* item = Item(Index);
  std::memcpy(item, Value.data(), length);
  // Zero-fills the rest of the item so it holds no bytes of an earlier, longer value.
  std::memset(item + length, 0, size - length);
  GetIndicatorPtr()[Index - 1] = 0;
}

Variant TOraParamDesc::GetItemAsVariant(int Index) {
  CheckIndex(Index);
  // Only dtString reads a null as empty text; a null fixed-char item answers Null.
  if (GetItemNull(Index)) return FDataType == dtString ? Variant(std::string()) : Null();
  switch (FDataType) {
  case dtUnknown:
    return Unassigned();
  case dtString:
  case dtFixedChar:
    return GetItemAsString(Index);
  case dtInteger:
    return GetItemAsInteger(Index);
  case dtFloat:
    return GetItemAsFloat(Index);
  case dtDate:
    return GetItemAsDateTime(Index);
  case dtBlob:
  case dtMemo:
    if (TBlob* blob = GetBlob()) return blob->AsString();
    return Null();
  default:
    return Null();
  }
}

void TOraParamDesc::SetItemAsVariant(int Index, const Variant& Value) {
  CheckIndex(Index);
  if (VarIsClear(Value)) {
    SetItemNull(Index, true);
    return;
  }
  // An untyped descriptor is typed once, by the first value that is not Empty or Null.
  if (FDataType == dtUnknown) SetDataType(DataTypeOf(Value));
  switch (FDataType) {
  case dtDate:
    SetItemAsDateTime(Index, Value.AsDateTime());
    return;
  case dtString:
  case dtFixedChar:
    SetItemAsString(Index, Value.AsString());
    return;
  case dtFloat:
    // Text goes through StrToFloat, and a text that does not parse raises from there.
    if (VarIsStr(Value)) {
      SetItemAsFloat(Index, StrToFloat(Value.AsString()));
      return;
    }
    if (!IsNumberVariant(Value)) RaiseCannotConvert();
    SetItemAsFloat(Index, Value.AsDouble());
    return;
  case dtInteger:
    if (VarIsStr(Value)) {
      SetItemAsInteger(Index, StrToInt(Value.AsString()));
      return;
    }
    if (!IsNumberVariant(Value)) RaiseCannotConvert();
    SetItemAsInteger(Index, Value.AsInteger());
    return;
  default:
    RaiseCannotConvert();
  }
}

// --- Whole value ---------------------------------------------------------------------

Variant TOraParamDesc::GetValue() {
  // With a table length of 0, this raises from CheckIndex.
  if (FTableLength <= 1) return GetItemAsVariant(1);
  Variant result = VarArrayCreate(1, FTableLength);
  for (int i = 1; i <= FTableLength; ++i) result[i] = GetItemAsVariant(i);
  return result;
}

void TOraParamDesc::SetValue(const Variant& Value) {
  if (!VarIsArray(Value)) {
    SetItemAsVariant(1, Value);
    return;
  }
  const int low = VarArrayLowBound(Value);
  const int high = VarArrayHighBound(Value);
  // Example: an array 1..3 gives a table length of 3. Every resize happens here and in
  // SizeForArray, before any element is written.
  SetTableLength(high);
  SizeForArray(Value);
  for (int i = low; i <= high; ++i) SetItemAsVariant(i, Value[i]);
}

void TOraParamDesc::SizeForArray(const Variant& Value) {
  const int low = VarArrayLowBound(Value);
  const int high = VarArrayHighBound(Value);
  if (FDataType == dtUnknown) {
    for (int i = low; i <= high; ++i) {
      if (VarIsClear(Value[i])) continue;
      SetDataType(DataTypeOf(Value[i]));
      break;
    }
  }
  // A string that already has a size keeps it, even if it is shorter than the longest element;
  // SetItemAsString then cuts the longer elements.
  if (!IsStringType(FDataType) || ItemSize() != 0) return;
  std::size_t longest = 0;
  for (int i = low; i <= high; ++i) longest = std::max(longest, VarToStr(Value[i]).size());
  SetSize(static_cast<std::int32_t>(longest));
}

bool TOraParamDesc::GetNull() {
  return GetItemNull(1);
}

void TOraParamDesc::SetNull(bool Value) {
  SetItemNull(1, Value);
}

// --- Before a bind -------------------------------------------------------------------

void TOraParamDesc::SyncIndicator() {
  // Only item 1's indicator is touched; the other items of a table keep theirs.
  sb2& indicator = GetIndicatorPtr()[0];
  // For buffer types, only a missing buffer forces null; an indicator set by a setter stays.
  if (ItemSize() > 0) {
    if (!FValueBuffer) indicator = -1;
    return;
  }
  if (FObject == nullptr) {
    indicator = -1;
    return;
  }
  bool isNull = false;
  switch (FDataType) {
  case dtBlob:
  case dtMemo:
    if (TBlob* blob = GetBlob()) isNull = blob->GetSize() == 0;
    break;
  case dtObject:
  case dtArray:
  case dtTable:
    if (TOraObject* object = GetObject()) isNull = object->Instance() == nullptr;
    break;
  case dtReference:
    // A REF's value is the REF itself; the object it points to need not be
    // pinned to bind it.
    if (auto* ref = dynamic_cast<TOraRef*>(FObject)) isNull = ref->RefIsNull();
    break;
  case dtBFile:
  case dtCFile:
    if (TOraFile* file = GetFile()) isNull = file->FileDir().empty() && file->FileName().empty();
    break;
  // These types leave isNull false, so their indicator becomes 0.
  case dtCursor:
  case dtOraBlob:
  case dtOraClob:
    break;
  default:
    // Any other type, such as unknown or label, leaves the indicator as it was.
    return;
  }
  indicator = isNull ? -1 : 0;
}
