/*
 * Implements the in-memory data layer shared by the dataset classes: field descriptors, the record
 * layout, reading and writing field values, blob handling and cursor defaults. InitFields gives
 * each field an offset, and a record is those data bytes followed by one null-flag byte per field.
 * Attribute fields of object columns take no bytes; they are reached through the object pointer
 * stored in their root field. Open runs Prepare, InitFields, ParseFilter and InternalOpen in that
 * order, and Close undoes them. Many virtual methods here are empty or fixed defaults, such as
 * record number -1 and no pending updates.
 */
#include "dataaccess/core/MemData.h"

#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"
#include "framework/base/NumberText.h"
#include "framework/base/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

namespace {

// Record values are packed without alignment gaps; memcpy is the only safe
// way in and out.
template <class T> T ReadValue(const void* Address) {
  T Value;
  std::memcpy(&Value, Address, sizeof Value);
  return Value;
}

template <class T> void WriteValue(void* Address, T Value) {
  std::memcpy(Address, &Value, sizeof Value);
}

// Offset is the one InitFields assigned, so this is only meaningful after fields are laid out.
char* FieldAddress(void* RecBuf, const TFieldDesc& Field) {
  return static_cast<char*>(RecBuf) + Field.Offset;
}

[[noreturn]] void CannotConvert() {
  throw EConvertError("Cannot convert type");
}

// Bytes of Text that fit in Capacity bytes with the terminating zero, never
// ending inside a UTF-8 character.
std::size_t FittingLength(std::string_view Text, std::size_t Capacity) {
  // For Capacity 5 and "abcdef" at most four bytes are kept, which leaves the fifth for the zero.
  // Capacity 0 keeps nothing.
  return Capacity == 0 ? 0 : Utf8PrefixLength(Text, Capacity - 1);
}

// Room for any value GetField hands out for the field; attribute fields take no
// room in the record, so their length decides.
std::size_t ValueBufferSize(const TFieldDesc& Field) {
  // For a string with Size 10 and Length 10 this is 11; for an attribute string with Size 0 and
  // Length 20 it is 21; for a 4-byte integer it is 8, which leaves room for a date or a double.
  return std::max<std::size_t>({Field.Size, std::size_t{Field.Length} + 1, sizeof(double)});
}

} // namespace

// Rounds by printing the value in fixed notation with Scale decimals in the invariant format and
// parsing it back, so 1.23456 at Scale 2 becomes 1.23. A scale below 1, infinities and NaN pass
// through unchanged.
double RoundToScale(double Value, int Scale) {
  if (Scale < 1 || !std::isfinite(Value)) return Value;
  const FormatSettings& Settings = InvariantFormatSettings();
  return StrToFloat(FloatToStrF(Value, ffFixed, 18, Scale, Settings), Settings);
}

// --- TFieldDesc ----------------------------------------------------------------

TFieldDesc::~TFieldDesc() {
  if (FObjectType) FObjectType->Release();
}

// AddRef comes before Release so that setting the type the field already holds never drops its
// count to zero in between.
void TFieldDesc::SetObjectType(TObjectType* Value) {
  if (Value) Value->AddRef();
  if (FObjectType) FObjectType->Release();
  FObjectType = Value;
}

// --- TFieldDescs ---------------------------------------------------------------

TFieldDesc* TFieldDescs::Add(std::unique_ptr<TFieldDesc> Field) {
  FItems.push_back(std::move(Field));
  return FItems.back().get();
}

void TFieldDescs::Clear() {
  FItems.clear();
}

// A name containing "." or "[" is a path such as "ADDR.STREET" and is matched against ActualName;
// any other name is matched against Name. The comparison ignores case, and the first match in
// field order wins when names repeat.
TFieldDesc* TFieldDescs::FindField(std::string_view Name) const {
  bool ByActualName = Name.find_first_of(".[") != std::string_view::npos;
  std::string UpperName = AnsiUpperCase(Name);
  for (const auto& Field : FItems)
    if (AnsiUpperCase(ByActualName ? Field->ActualName : Field->Name) == UpperName) return Field.get();
  return nullptr;
}

TFieldDesc* TFieldDescs::FieldByName(std::string_view Name) const {
  TFieldDesc* Field = FindField(Name);
  // Same search as FindField, but a missing name raises an exception instead of returning null.
  if (!Field) throw Exception(Format("Filed %s not found", std::string(Name).c_str()));
  return Field;
}

// --- TData: life cycle ---------------------------------------------------------

TData::TData() : FFields(std::make_unique<TFieldDescs>()) {}

TData::~TData() {
  // Close skips InternalClose when the data is not active, so destroying data that was never
  // opened only frees state.
  Close();
}

void TData::InternalPrepare() {
  // With FieldsAtOpen false, Prepare lays out the fields itself, and Open does not repeat it.
  FieldsAtOpen = false;
}

void TData::InternalUnPrepare() {}

void TData::InternalOpen() {}

void TData::InternalClose() {}

void TData::InitData() {
  // Both flags start true: with no records the cursor is at the beginning and at the end at once.
  FBOF = true;
  FEOF = true;
  FRecordCount = 0;
  FRecNoOffset = 0;
}

void TData::FreeData() {
  InitData();
}

void TData::InternalInitFields() {}

std::uint32_t TData::GetIndicatorSize() {
  // One indicator byte per field, stored after the FDataSize data bytes.
  return static_cast<std::uint32_t>(GetFieldCount());
}

bool TData::GetEOF() {
  return FEOF;
}

bool TData::GetBOF() {
  return FBOF;
}

std::int32_t TData::GetRecordCount() {
  // -1 means the count is unknown at this level.
  return -1;
}

std::int32_t TData::GetRecordNo() {
  return -1;
}

void TData::SetRecordNo(std::int32_t /*Value*/) {}

bool TData::DoOnAppend(void* /*RecBuf*/) {
  if (OnAppend) OnAppend();
  return true;
}

void TData::DoOnDelete() {
  if (OnDelete) OnDelete();
}

void TData::DoOnUpdate(void* /*RecBuf*/) {
  if (OnUpdate) OnUpdate();
}

bool TData::GetUpdatesPending() {
  return false;
}

void TData::SetUpdateRecordTypes(TUpdateRecordTypes Value) {
  FUpdateRecordTypes = Value;
}

void TData::Open() {
  if (FActive) return;
  InitData();
  // Remembers whether this call did the preparing, so that Close unprepares only what Open
  // prepared.
  FPreparedByOpen = !FPrepared;
  if (FPreparedByOpen) Prepare();
  if (FieldsAtOpen) InitFields();
  ParseFilter(FFilterText);
  FixFieldKinds();
  // FActive is set only after InternalOpen succeeds; on failure the fixed field kinds are dropped
  // so that a retry starts fresh.
  try {
    InternalOpen();
  } catch (...) {
    FFieldKindsFixed = false;
    throw;
  }
  FActive = true;
}

void TData::Close() {
  // The cleanup below runs even when the data was never active, so Close can always be called
  // again.
  if (FActive) InternalClose();
  FFieldKindsFixed = false;
  FreeData();
  FActive = false;
  FreeFilter();
  if (!FPreparedByOpen) return;
  FPreparedByOpen = false;
  // With KeepPrepared set, the preparation done by Open survives Close for the next Open.
  if (!KeepPrepared) UnPrepare();
}

void TData::Prepare() {
  if (FPrepared) return;
  InternalPrepare();
  // FPrepared is set before InitFields runs, so an exception there still leaves the data marked as
  // prepared.
  FPrepared = true;
  if (!FieldsAtOpen) InitFields();
}

void TData::UnPrepare() {
  if (!FPrepared) return;
  FPrepared = false;
  // Fields that were not built automatically belong to the caller and are kept.
  if (AutoInitFields) FFields->Clear();
  InternalUnPrepare();
}

void TData::Reopen() {
  Close();
  Open();
}

void TData::InitFields() {
  // Layout is recomputed, so field kinds must be fixed again at the next Open.
  FFieldKindsFixed = false;
  if (AutoInitFields) {
    FFields->Clear();
    InternalInitFields();
  }
  // Summed in 64 bits: a row wider than the 32-bit layout can address must
  // fail here rather than wrap into overlapping fields.
  constexpr std::uint64_t MaxSize = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t Size = 0;
  for (int i = 0; i < GetFieldCount(); ++i) {
    TFieldDesc* Field = FFields->Items(i);
    if (Size > MaxSize) break;
    // Offsets are cumulative: sizes 4, 8 and 10 give offsets 0, 4 and 12, FDataSize 22, and with
    // three indicator bytes FRecordSize 25. Attribute fields have Size 0 and take no bytes.
    Field->Offset = static_cast<std::uint32_t>(Size);
    Size += Field->Size;
  }
  std::uint64_t RecordSize = Size + GetIndicatorSize();
  if (RecordSize > MaxSize)
    throw Exception(Format("Record of %llu bytes is too large", static_cast<unsigned long long>(RecordSize)));
  FDataSize = static_cast<std::uint32_t>(Size);
  FRecordSize = static_cast<std::uint32_t>(RecordSize);
}

// --- TData: null indicators and values -----------------------------------------

bool TData::GetNull(int FieldNo, void* RecBuf) {
  // FieldNo is 1-based; a flag byte of 1 means null, any other value means not null.
  TFieldDesc* Field = FieldDesc(FieldNo);
  if (Field->HasParent()) {
    bool IsBlank = true;
    GetChildField(Field, RecBuf, nullptr, IsBlank);
    return IsBlank;
  }
  return static_cast<const char*>(RecBuf)[FDataSize + FieldNo - 1] == 1;
}

void TData::SetNull(int FieldNo, void* RecBuf, bool Value) {
  TFieldDesc* Field = FieldDesc(FieldNo);
  if (Field->HasParent()) {
    // For an attribute field only null is written, through its object; setting it to not null here
    // does nothing, since storing a value already does that.
    if (Value) PutChildField(Field, RecBuf, nullptr);
    return;
  }
  static_cast<char*>(RecBuf)[FDataSize + FieldNo - 1] = Value ? 1 : 0;
  // During an edit the blob is in cached mode (EditRecord) and keeps a copy for
  // Cancel; outside one there is nothing to go back to.
  if (Value && HasBlobFields() && GetBlobFieldTypes().Contains(Field->DataType))
    if (TBlob* Blob = ReadValue<TBlob*>(FieldAddress(RecBuf, *Field))) Blob->Clear();
}

void TData::GetFieldInGeneral(int FieldNo, void* RecBuf, void* Dest, bool& IsBlank) {
  TFieldDesc* Field = FieldDesc(FieldNo);
  const bool Child = Field->HasParent();
  // Own fields are tested in place; attribute fields ask their object.
  IsBlank = Child ? GetNull(FieldNo, RecBuf) : NullInPlace(FieldNo, RecBuf);
  if (!Dest) return;
  // Blob fields are copied even when blank, so the caller still receives the blob pointer stored
  // in the record.
  if (IsBlank && !GetComplexFieldTypes().Contains(Field->DataType)) return;

  if (Child)
    GetChildField(Field, RecBuf, Dest, IsBlank);
  else if (Field->DataType == dtDate)
    GetDateFromBuf(FieldAddress(RecBuf, *Field), Dest, 0);
  else
    CopyBytes(Dest, FieldAddress(RecBuf, *Field), Field->Size);

  // Only non-null fixed-width strings are trimmed, and only when TrimFixedChar is set.
  if (IsBlank || Field->DataType != dtString || !Field->Fixed || !TrimFixedChar) return;
  char* Text = static_cast<char*>(Dest);
  // The scan is bounded by Length, so "AB  " becomes "AB" and a text without a zero stops at the
  // field width.
  for (std::size_t i = strnlen(Text, Field->Length); i > 0 && Text[i - 1] == ' '; --i)
    Text[i - 1] = 0;
}

void TData::PutField(int FieldNo, void* RecBuf, const void* Source) {
  TFieldDesc* Field = FieldDesc(FieldNo);
  // A null Source stores null for every field type.
  if (!Source) {
    SetNull(FieldNo, RecBuf, true);
    return;
  }
  if (Field->HasParent()) {
    PutChildField(Field, RecBuf, Source);
    return;
  }
  char* Address = FieldAddress(RecBuf, *Field);
  switch (Field->DataType) {
  case dtString: {
    const char* Text = static_cast<const char*>(Source);
    // An empty string is null; the old bytes stay as they were.
    if (*Text == 0) {
      SetNull(FieldNo, RecBuf, true);
      return;
    }
    // Up to the terminator: callers may pass a text shorter than the field, or
    // longer, which is cut to the field with its zero kept.
    const std::size_t Length = FittingLength({Text, strnlen(Text, Field->Size)}, Field->Size);
    std::memcpy(Address, Text, Length);
    if (Length < Field->Size) Address[Length] = 0;
    break;
  }
  case dtFloat:
    // Floats are rounded to the field's scale before they are stored.
    WriteValue(Address, RoundToScale(ReadValue<double>(Source), Field->Scale));
    break;
  case dtDate:
    // Callers pass milliseconds; the record keeps a TDateTime.
    PutDateToBuf(Address, Source, 0);
    break;
  default:
    CopyBytes(Address, Source, Field->Size);
  }
  // Reached for every stored own-field type; the early returns above handle null and attribute
  // fields.
  SetNotNullInPlace(FieldNo, RecBuf);
}

namespace {

// The path of an attribute field below the object of its root field:
// "ADDR.STREET", "PHONES[3]", "[1].X".
std::string AttributePath(const TFieldDesc& Field) {
  // Only fields below the root are included: the loop stops at the first ancestor without a
  // parent, which is the column holding the object.
  std::string Path = Field.Name;
  for (const TFieldDesc* Ancestor = Field.ParentField; Ancestor && Ancestor->HasParent();
       Ancestor = Ancestor->ParentField) {
    // Element names start with "[" and follow their array without a dot.
    Path = Ancestor->DataType == dtArray ? Ancestor->Name + Path : Ancestor->Name + "." + Path;
  }
  return Path;
}

const TFieldDesc& RootField(const TFieldDesc& Field) {
  const TFieldDesc* Root = &Field;
  // Attribute fields carry no bytes of their own; the value lives in the object whose pointer is
  // stored at the root field's offset.
  while (Root->HasParent())
    Root = Root->ParentField;
  return *Root;
}

TDBObject* RootObject(const TFieldDesc& Field, void* RecBuf) {
  return ReadValue<TDBObject*>(FieldAddress(RecBuf, RootField(Field)));
}

} // namespace

void TData::GetChildField(TFieldDesc* Field, void* RecBuf, void* Dest, bool& IsBlank) {
  TDBObject* Object = RootObject(*Field, RecBuf);
  // With no object in the record, every attribute reads as blank.
  if (!Object) {
    IsBlank = true;
    return;
  }
  Object->GetAttributeValue(AttributePath(*Field), Dest, IsBlank);
}

void TData::PutChildField(TFieldDesc* Field, void* RecBuf, const void* Source) {
  TDBObject* Object = RootObject(*Field, RecBuf);
  // Without an object the value is dropped silently; the root field's null flag stays as it was.
  if (!Object) return;
  Object->SetAttributeValue(AttributePath(*Field), Source);
  // The object now holds a value, and the column is no longer null: its
  // indicator is the record's, which the object cannot reach. The levels in
  // between are attributes, whose null state the object keeps itself.
  if (Source) SetNull(RootField(*Field).FieldNo, RecBuf, false);
}

void TData::InitObjectFields(TObjectType* ObjectType, TFieldDesc* Parent) {
  QV_ASSERT(ObjectType && Parent, "MemData");
  // Objects and tables get one field per attribute; other types are treated as arrays and get one
  // field per element.
  bool PerAttribute = ObjectType->DataType == dtObject || ObjectType->DataType == dtTable;
  // Arrays can be declared huge; a dataset shows the first hundred elements.
  std::uint32_t Elements = PerAttribute ? 1 : std::min<std::uint32_t>(ObjectType->Size, 100);
  for (int a = 0; a < ObjectType->AttributeCount(); ++a) {
    TAttribute* Attribute = ObjectType->Attributes(a);
    for (std::uint32_t i = 0; i < Elements; ++i) {
      auto Field = std::make_unique<TFieldDesc>();
      Field->ParentField = Parent;
      if (PerAttribute) {
        Field->Name = Attribute->Name;
        Field->ActualName = Parent->ActualName + "." + Field->Name;
      } else {
        Field->Name = "[" + std::to_string(i) + "]";
        Field->ActualName = Parent->ActualName + Field->Name;
      }
      Field->DataType = Attribute->DataType;
      // Size 0 keeps attribute fields out of the record layout that InitFields computes.
      Field->Size = 0;
      Field->Length = Attribute->Length;
      // Numbers follow the order of addition, and the recursion below runs depth-first, so a
      // field's attributes come right after it.
      Field->FieldNo = static_cast<std::uint16_t>(GetFieldCount() + 1);
      Field->SetObjectType(Attribute->ObjectType());
      TFieldDesc* Added = FFields->Add(std::move(Field));
      // References and nested tables are values of their own, not expanded.
      if ((Added->DataType == dtObject || Added->DataType == dtArray) && Added->ObjectType())
        InitObjectFields(Added->ObjectType(), Added);
    }
  }
}

// A plain loop: records have a few fields, and every record written asks.
bool TData::HasFields(TDataTypes TypeSet) const {
  for (const auto& Field : *FFields)
    if (TypeSet.Contains(Field->DataType)) return true;
  return false;
}

Variant TData::GetFieldAsVariant(int FieldNo, void* RecBuf) {
  TFieldDesc* Field = FieldDesc(FieldNo);
  // Null comes from GetNull, so attribute fields report their object's blank state.
  if (GetNull(FieldNo, RecBuf)) return Null();
  switch (Field->DataType) {
  case dtString:
  case dtSmallint:
  case dtInteger:
  case dtFloat:
  case dtExtended:
  case dtDate:
  case dtWord:
  case dtBoolean:
  case dtLargeint:
    break;
  default:
    CannotConvert();
  }

  // Own dates are read in format 1, as the raw TDateTime, which skips a round trip through
  // milliseconds.
  if (Field->DataType == dtDate && !Field->HasParent()) {
    double Value = 0;
    GetDateFromBuf(FieldAddress(RecBuf, *Field), &Value, 1);
    return Variant(TDateTime(Value));
  }
  std::vector<char> Buffer(ValueBufferSize(*Field));
  bool IsBlank = false;
  // The buffer is sized by ValueBufferSize, so a string, a double or a date in milliseconds fits.
  GetField(FieldNo, RecBuf, Buffer.data(), IsBlank);
  const char* Value = Buffer.data();
  switch (Field->DataType) {
  case dtString:
    return Variant(std::string(Value, strnlen(Value, Buffer.size())));
  case dtSmallint:
    return Variant(ReadValue<std::int16_t>(Value));
  case dtInteger:
    return Variant(ReadValue<std::int32_t>(Value));
  case dtDate:
    // Reached only for attribute dates, which GetField hands out in milliseconds.
    return Variant(MSecsToDateTime(ReadValue<double>(Value)));
  case dtWord:
    return Variant(ReadValue<std::uint16_t>(Value));
  case dtBoolean:
    // Booleans are stored as a 16-bit value; any non-zero value reads as true.
    return Variant(ReadValue<std::uint16_t>(Value) != 0);
  case dtLargeint:
    return Variant(static_cast<long long>(ReadValue<std::int64_t>(Value)));
  default: // dtFloat, dtExtended
    return Variant(ReadValue<double>(Value));
  }
}

void TData::PutFieldAsVariant(int FieldNo, void* RecBuf, const Variant& Value) {
  TFieldDesc* Field = FieldDesc(FieldNo);
  // Only a clear variant writes null here.
  if (VarIsClear(Value)) {
    SetNull(FieldNo, RecBuf, true);
    return;
  }
  TVarType Type = VarType(Value);
  auto Accepts = [Type](std::initializer_list<TVarType> Types) {
    return std::find(Types.begin(), Types.end(), Type) != Types.end();
  };

  // The value in the record's form; attribute fields get it through their
  // object, which takes dates as GetField hands them out.
  std::vector<char> Buffer(ValueBufferSize(*Field));
  char* Bytes = Buffer.data();
  switch (Field->DataType) {
  case dtString: {
    if (VarIsArray(Value)) CannotConvert();
    std::string Text = VarToStr(Value);
    // Attribute strings are limited by their declared Length, own strings by their byte Size.
    std::size_t Capacity = Field->HasParent() ? std::size_t{Field->Length} + 1 : Field->Size;
    std::memcpy(Bytes, Text.data(), FittingLength(Text, Capacity));
    break;
  }
  case dtSmallint:
    if (!Accepts({varSmallint, varInteger, varByte})) CannotConvert();
    WriteValue(Bytes, Value.AsSmallint());
    break;
  case dtInteger:
    // Real numbers are accepted and converted by AsInteger; strings are parsed with StrToInt,
    // which raises on bad text.
    if (Accepts({varSmallint, varInteger, varSingle, varDouble, varCurrency, varByte}))
      WriteValue(Bytes, Value.AsInteger());
    else if (Type == varString)
      WriteValue<std::int32_t>(Bytes, StrToInt(Value.AsString()));
    else
      CannotConvert();
    break;
  case dtFloat:
  case dtExtended:
    // Integer sources are stored as they are; only real and string sources are rounded to the
    // field's scale.
    if (Accepts({varSmallint, varInteger, varByte}))
      WriteValue(Bytes, Value.AsDouble());
    else if (Accepts({varSingle, varDouble, varCurrency}))
      WriteValue(Bytes, RoundToScale(Value.AsDouble(), Field->Scale));
    else if (Type == varString)
      WriteValue(Bytes, RoundToScale(StrToFloat(Value.AsString()), Field->Scale));
    else
      CannotConvert();
    break;
  case dtDate: {
    double Date = VarToDateTime(Value);
    if (Field->HasParent()) {
      WriteValue(Bytes, DateTimeToMSecs(Date));
      break;
    }
    // Own dates are written directly in format 1 and skip the buffer.
    PutDateToBuf(FieldAddress(RecBuf, *Field), &Date, 1);
    SetNull(FieldNo, RecBuf, false);
    return;
  }
  case dtWord:
    if (!Accepts({varSmallint, varInteger, varByte})) CannotConvert();
    WriteValue(Bytes, Value.AsWord());
    break;
  case dtBoolean:
    if (Type != varBoolean) CannotConvert();
    WriteValue<std::uint16_t>(Bytes, Value.AsBoolean() ? 1 : 0);
    break;
  case dtLargeint:
    if (Type != varInt64) CannotConvert();
    WriteValue(Bytes, Value.AsInt64());
    break;
  case dtBlob:
  case dtMemo: {
    if (VarIsArray(Value)) CannotConvert();
    // Blob text goes into the blob object; the record keeps only its pointer.
    TBlob* Blob = GetBlob(FieldNo, RecBuf);
    QV_ASSERT(Blob, "MemData");
    Blob->SetAsString(VarToStr(Value));
    SetNull(FieldNo, RecBuf, false);
    return;
  }
  default:
    CannotConvert();
  }

  if (Field->HasParent()) {
    PutChildField(Field, RecBuf, Bytes);
    return;
  }
  // Copies exactly Size bytes, which the buffer always holds because ValueBufferSize is at least
  // Size.
  std::memcpy(FieldAddress(RecBuf, *Field), Bytes, Field->Size);
  SetNull(FieldNo, RecBuf, false);
}

// Format 0 turns the stored TDateTime into milliseconds; any other format copies the eight bytes
// unchanged.
void TData::GetDateFromBuf(const void* Buf, void* Dest, int Format) {
  if (Format == 0)
    WriteValue(Dest, DateTimeToMSecs(ReadValue<double>(Buf)));
  else
    std::memcpy(Dest, Buf, sizeof(double));
}

// The reverse of GetDateFromBuf: format 0 takes milliseconds and stores a TDateTime.
void TData::PutDateToBuf(void* Buf, const void* Source, int Format) {
  if (Format == 0)
    WriteValue(Buf, static_cast<double>(MSecsToDateTime(ReadValue<double>(Source))));
  else
    std::memcpy(Buf, Source, sizeof(double));
}

TDataTypes TData::GetBlobFieldTypes() {
  return {dtBlob, dtMemo};
}

TDataTypes TData::GetComplexFieldTypes() {
  // At this level the only complex types are the blob types.
  return GetBlobFieldTypes();
}

// --- TData: records ------------------------------------------------------------

void TData::AllocRecBuf(void*& RecBuf) {
  // The buffer is zeroed and at least one byte long, so a record with no fields still gets its own
  // buffer.
  RecBuf = std::calloc(std::max<std::size_t>(FRecordSize, 1), 1);
  if (!RecBuf) throw std::bad_alloc();
}

void TData::FreeRecBuf(void* RecBuf) {
  std::free(RecBuf);
}

// Every insert makes two new records. With TData's null flags, a field of the
// record's own (not an attribute) that holds no blob needs no more than its
// flag, which SetNull would set; the others go through SetNull. While the data
// is open its fields' kinds are known, and most records have only such fields.
void TData::InitRecord(void* RecBuf) {
  // Zeroing leaves blob slots null, so the SetNull calls below find no blob to clear.
  if (HasComplexFields()) std::memset(RecBuf, 0, FRecordSize);
  // When the null state is not kept in TData's own flag bytes, every field goes through SetNull.
  if (!FOwnNullFlags) {
    for (int i = 1; i <= GetFieldCount(); ++i)
      SetNull(i, RecBuf, true);
    return;
  }
  const bool AnyBlob = HasBlobFields();
  char* const Flags = static_cast<char*>(RecBuf) + FDataSize;
  const int Count = GetFieldCount();
  // The fast path: only own non-blob fields, so every flag is set to null at once.
  if (FFieldKindsFixed && !AnyBlob && !FHasAttributeFields) {
    std::memset(Flags, 1, static_cast<std::size_t>(Count));
    return;
  }
  const TDataTypes BlobTypes = AnyBlob ? GetBlobFieldTypes() : TDataTypes{};
  for (int i = 0; i < Count; ++i) {
    const TFieldDesc& Field = *FFields->Items(i);
    if (Field.HasParent() || (AnyBlob && BlobTypes.Contains(Field.DataType)))
      SetNull(i + 1, RecBuf, true);
    else
      Flags[i] = 1;
  }
}

void TData::CreateComplexFields(void* RecBuf, bool WithBlob) {
  // With WithBlob false nothing is created.
  if (!WithBlob) return;
  TDataTypes BlobTypes = GetBlobFieldTypes();
  for (int i = 0; i < GetFieldCount(); ++i) {
    TFieldDesc* Field = FFields->Items(i);
    // Each own blob field receives a new TBlob whose pointer is written into the record; the
    // record then holds that blob.
    if (!Field->HasParent() && BlobTypes.Contains(Field->DataType))
      WriteValue(FieldAddress(RecBuf, *Field), new TBlob);
  }
}

void TData::FreeComplexFields(void* RecBuf, bool WithBlob) {
  if (!WithBlob) return;
  TDataTypes BlobTypes = GetBlobFieldTypes();
  for (int i = 0; i < GetFieldCount(); ++i) {
    TFieldDesc* Field = FFields->Items(i);
    if (Field->HasParent() || !BlobTypes.Contains(Field->DataType)) continue;
    char* Address = FieldAddress(RecBuf, *Field);
    // The slot is cleared after Release, so a second call on the same record finds nothing to
    // release.
    if (TBlob* Blob = ReadValue<TBlob*>(Address)) Blob->Release();
    WriteValue<TBlob*>(Address, nullptr);
  }
}

// Both buffers point at the same blobs, so there is nothing to copy, and asking for a blob copy is
// asserted against.
void TData::CopyComplexFields(void* /*Source*/, void* /*Dest*/, bool WithBlob) {
  // Blobs are shared between a record and its edit buffer, never copied.
  QV_ASSERT(!WithBlob, "MemData");
}

void TData::EditRecord(void* RecBuf) {
  // Rollback is enabled first, so Cancel can restore each blob's contents from before the edit.
  ForEachBlob(RecBuf, [](int, TBlob* Blob) { Blob->EnableRollback(); });
  // The current record is read into a temporary buffer and written back with PutRecord; with
  // WithBlob false the complex-field calls in between do nothing here.
  TRecBuf Temp(*this);
  GetRecord(Temp.Get());
  CreateComplexFields(Temp.Get(), false);
  try {
    CopyComplexFields(RecBuf, Temp.Get(), false);
    PutRecord(Temp.Get());
  } catch (...) {
    FreeComplexFields(Temp.Get(), false);
    throw;
  }
}

void TData::PostRecord(void* RecBuf) {
  TRecBuf Temp(*this);
  // The temporary copy holds the record as it was before UpdateRecord stores the new one.
  GetRecord(Temp.Get());
  UpdateRecord(RecBuf);
  ForEachBlob(RecBuf, [this](int FieldNo, TBlob* Blob) {
    // The contents before the edit outlive the commit when the store keeps
    // the record as it was.
    TBlob* Rollback = Blob->Rollback();
    // The extra reference keeps the rollback alive across Commit; KeepBlobRollback takes that
    // reference, and the base version releases it at once.
    if (Rollback) Rollback->AddRef();
    Blob->Commit();
    if (Rollback) KeepBlobRollback(FieldNo, Rollback);
  });
  FreeComplexFields(Temp.Get(), false);
}

void TData::ForEachBlob(void* RecBuf, const std::function<void(int FieldNo, TBlob* Blob)>& Action) {
  // Without blob fields the loop is skipped entirely.
  if (!HasBlobFields()) return;
  const TDataTypes BlobTypes = GetBlobFieldTypes();
  for (int i = 1; i <= GetFieldCount(); ++i) {
    TFieldDesc* Field = FieldDesc(i);
    if (Field->HasParent() || !BlobTypes.Contains(Field->DataType)) continue;
    // Only own blob fields with a non-null pointer are visited; FieldNo passed to Action is
    // 1-based.
    if (TBlob* Blob = ReadValue<TBlob*>(FieldAddress(RecBuf, *Field))) Action(i, Blob);
  }
}

void TData::KeepBlobRollback(int /*FieldNo*/, TBlob* Rollback) {
  Rollback->Release();
}

void TData::CancelRecord(void* RecBuf) {
  FreeComplexFields(RecBuf, false);
  // Each blob goes back to the contents it held when EditRecord enabled rollback.
  ForEachBlob(RecBuf, [](int, TBlob* Blob) { Blob->Cancel(); });
}

// --- TData: navigation and bookmarks ------------------------------------------

void TData::SetToBegin() {
  FBOF = true;
  FEOF = false;
}

void TData::SetToEnd() {
  FEOF = true;
  FBOF = false;
}

void TData::GetBookmark(TBookmark& Bookmark) {
  // A bookmark is just the record number; -1 marks one that cannot be used.
  Bookmark.Order = GetRecordNo();
}

void TData::SetToBookmark(const TBookmark& Bookmark) {
  // A bookmark of -1 leaves the cursor where it is.
  if (Bookmark.Order != -1) SetRecordNo(Bookmark.Order);
}

bool TData::BookmarkValid(const TBookmark* Bookmark) {
  return Bookmark && Bookmark->Order != -1;
}

int TData::CompareBookmarks(const TBookmark* B1, const TBookmark* B2) {
  // A null bookmark sorts after a non-null one: only B1 null gives 1, only B2 null gives -1, both
  // null give 0.
  if (!B1 || !B2) return B1 ? -1 : B2 ? 1 : 0;
  if (B1->Order < B2->Order) return -1;
  return B1->Order > B2->Order ? 1 : 0;
}

bool TData::LocateFirst(const std::function<bool(void* RecBuf)>& Matches, void* RecBuf) {
  SetToBegin();
  // Scans from the beginning; on a match the cursor stays on that record, otherwise the scan ends
  // at EOF and false is returned.
  for (GetNextRecord(RecBuf); !GetEOF(); GetNextRecord(RecBuf))
    if (Matches(RecBuf)) return true;
  return false;
}

// --- TData: cached updates -----------------------------------------------------

TUpdateStatus TData::GetUpdateStatus() {
  return usUnmodified;
}

void TData::GetCursorPlace(TCursorPlace& Place) {
  Place.AtBOF = GetBOF();
  // On empty data both flags are true, but only AtBOF is reported.
  Place.AtEOF = !Place.AtBOF && GetEOF();
  // At either edge RecordNo, UpdateStatus and Bookmark are left as the caller passed them.
  if (Place.AtBOF || Place.AtEOF) return;
  Place.RecordNo = GetRecordNo();
  Place.UpdateStatus = GetUpdateStatus();
  GetBookmark(Place.Bookmark);
}

TUpdateAction TData::GetUpdateResult() {
  return uaNone;
}

void TData::SetCacheRecBuf(void* /*NewBuf*/, void* /*OldBuf*/) {}

void TData::ApplyUpdates() {}

void TData::CommitUpdates() {}

void TData::CancelUpdates() {}

void TData::RestoreUpdates() {}

void TData::RevertRecord() {}

void TData::DoOnApplyRecord(TUpdateKind UpdateKind, TUpdateAction& Action) {
  if (OnApplyRecord) OnApplyRecord(UpdateKind, Action);
}

void TData::GetOldRecord(void* /*RecBuf*/) {}

void TData::FilterUpdated() {}

void TData::SetCachedUpdates(bool Value) {
  if (Value == FCachedUpdates) return;
  // Turning cached updates off discards pending updates before the flag changes.
  if (!Value) CancelUpdates();
  FCachedUpdates = Value;
  // Turning them on resets the visible kinds to unmodified, modified and inserted records.
  if (Value) FUpdateRecordTypes = rtUnmodified | rtModified | rtInserted;
}

void TData::SetFilterText(const std::string& Text) {
  // While closed the text is only stored; Open parses it.
  if (Text != FFilterText && FActive) ParseFilter(Text);
  FFilterText = Text;
}

// --- TData: blobs --------------------------------------------------------------

TBlob* TData::GetBlob(int FieldNo, void* RecBuf) {
  TFieldDesc* Field = FieldDesc(FieldNo);
  // Non-blob fields raise an exception; the record slot holds only a pointer, so GetField writes
  // that pointer into Blob, which may stay null.
  if (!GetBlobFieldTypes().Contains(Field->DataType)) throw Exception("Field is not BLOB");
  QV_ASSERT(Field->HasParent() || Field->Size == sizeof(TBlob*), "MemData");
  TBlob* Blob = nullptr;
  bool IsBlank = false;
  GetField(FieldNo, RecBuf, &Blob, IsBlank);
  return Blob;
}

std::uint32_t TData::ReadBlob(int FieldNo, void* RecBuf, std::uint32_t Position, std::uint32_t Count,
                              void* Dest) {
  TBlob* Blob = GetBlob(FieldNo, RecBuf);
  QV_ASSERT(Blob, "MemData");
  return Blob->Read(Position, Count, Dest);
}

void TData::WriteBlob(int FieldNo, void* RecBuf, std::uint32_t Position, std::uint32_t Count,
                      const void* Source) {
  TBlob* Blob = GetBlob(FieldNo, RecBuf);
  QV_ASSERT(Blob, "MemData");
  // Rollback is enabled before the write, so a later Cancel can undo it.
  Blob->EnableRollback();
  Blob->Write(Position, Count, Source);
  // Any write makes the field non-null, even a write of zero bytes.
  SetNull(FieldNo, RecBuf, false);
}

void TData::TruncateBlob(int FieldNo, void* RecBuf, std::uint32_t Size) {
  TBlob* Blob = GetBlob(FieldNo, RecBuf);
  QV_ASSERT(Blob, "MemData");
  Blob->EnableRollback();
  Blob->Truncate(Size);
  // Truncating to zero bytes makes the field null; other sizes leave its null flag unchanged.
  if (Size == 0) SetNull(FieldNo, RecBuf, true);
}

// Returns the blob's size directly; there is no separate length in the record.
std::uint32_t TData::GetBlobSize(int FieldNo, void* RecBuf) {
  TBlob* Blob = GetBlob(FieldNo, RecBuf);
  QV_ASSERT(Blob, "MemData");
  return Blob->GetSize();
}
