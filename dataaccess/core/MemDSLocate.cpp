// Searching by key values: Locate moves to the first matching record, Lookup
// reads values from it without moving. Both walk the record store from its
// beginning with the keys converted once into the form the records hold, and
// compare them with the values where the record holds them.

#include "dataaccess/core/MemDS.h"

#include "framework/base/DateTime.h"
#include "framework/base/NumberText.h"
#include "framework/base/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

enum class TKeyKind { Null, Text, Integer, Float, Date };

// One key, with its field and room for that field's value in each record.
struct TKey {
  TFieldDesc* Field = nullptr;
  TKeyKind Kind = TKeyKind::Null;
  std::string Text; // upper-cased when the search ignores case
  std::int64_t Integer = 0;
  double Float = 0;
  std::vector<char> Date;  // in the record store's own date form
  std::vector<char> Value; // the field's value in the record being compared
};

template <class T> T ReadValue(const char* Address) {
  T Value;
  std::memcpy(&Value, Address, sizeof Value);
  return Value;
}

bool IsIntegerType(std::uint16_t DataType) {
  return DataType == dtSmallint || DataType == dtInteger || DataType == dtWord || DataType == dtLargeint;
}

bool IsFloatType(std::uint16_t DataType) {
  return DataType == dtFloat || DataType == dtExtended;
}

bool HasText(std::uint16_t DataType) {
  return DataType == dtString || DataType == dtDate || IsIntegerType(DataType) || IsFloatType(DataType);
}

[[noreturn]] void CannotSearch(const TFieldDesc& Field, const Variant& Value) {
  throw EConvertError(Format("Field '%s' cannot be searched by a value of type %s", Field.Name.c_str(),
                             VarTypeAsText(VarType(Value)).c_str()));
}

// Splits the names as the framework splits field lists.
std::vector<TFieldDesc*> KeyFieldDescs(const TData& Data, const std::string& KeyFields) {
  std::vector<TFieldDesc*> Fields;
  std::size_t Start = 0;
  while (Start <= KeyFields.size()) {
    std::size_t End = std::min(KeyFields.find(';', Start), KeyFields.size());
    std::string Name = Trim(std::string_view(KeyFields).substr(Start, End - Start));
    if (!Name.empty()) Fields.push_back(Data.FieldByName(Name));
    Start = End + 1;
  }
  return Fields;
}

TKey PrepareKey(TData& Data, TFieldDesc* Field, const Variant& Value, TLocateOptions Options) {
  TKey Key;
  Key.Field = Field;
  // Room for any value of the field, a date in a driver's own form included.
  Key.Value.assign(std::max<std::size_t>({Field->Size, std::size_t{Field->Length} + 1, sizeof(double)}), 0);
  const std::uint16_t DataType = Field->DataType;
  if (VarIsClear(Value)) return Key;
  if (VarIsStr(Value)) {
    if (!HasText(DataType)) CannotSearch(*Field, Value);
    Key.Kind = TKeyKind::Text;
    Key.Text = Options & loCaseInsensitive ? AnsiUpperCase(Value.AsString()) : Value.AsString();
  } else if (IsIntegerType(DataType)) {
    Key.Kind = TKeyKind::Integer;
    Key.Integer = Value.AsInt64();
  } else if (IsFloatType(DataType)) {
    Key.Kind = TKeyKind::Float;
    Key.Float = Value.AsDouble();
  } else if (DataType == dtDate) {
    Key.Kind = TKeyKind::Date;
    const double Date = Value.AsDateTime();
    Key.Date.assign(Key.Value.size(), 0);
    Data.PutDateToBuf(Key.Date.data(), &Date, 1);
  } else {
    CannotSearch(*Field, Value);
  }
  return Key;
}

std::vector<TKey> PrepareKeys(TData& Data, const std::string& KeyFields, const Variant& KeyValues,
                              TLocateOptions Options) {
  std::vector<TFieldDesc*> Fields = KeyFieldDescs(Data, KeyFields);
  std::vector<TKey> Keys;
  Keys.reserve(Fields.size());
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    const Variant& Value =
        Fields.size() == 1 ? KeyValues : KeyValues[VarArrayLowBound(KeyValues) + static_cast<int>(i)];
    Keys.push_back(PrepareKey(Data, Fields[i], Value, Options));
  }
  return Keys;
}

// The date of Key's field in RecBuf in the record store's own form, into Key.Value.
void ReadStoredDate(TData& Data, TKey& Key, void* RecBuf) {
  std::fill(Key.Value.begin(), Key.Value.end(), 0);
  const TFieldDesc& Field = *Key.Field;
  if (!Field.HasParent()) {
    std::memcpy(Key.Value.data(), static_cast<const char*>(RecBuf) + Field.Offset, Field.Size);
    return;
  }
  // An attribute lives in its object and comes out only in the dataset's form.
  double MSecs = 0;
  bool IsBlank = false;
  Data.GetField(Field.FieldNo, RecBuf, &MSecs, IsBlank);
  Data.PutDateToBuf(Key.Value.data(), &MSecs, 0);
}

// A string field's value read in place, as GetField hands it out: up to its
// terminator, fixed-length text without trailing blanks when the store trims.
std::string_view StoredText(const TData& Data, const TFieldDesc& Field, const void* RecBuf) {
  const char* Text = static_cast<const char*>(RecBuf) + Field.Offset;
  const std::size_t Length = strnlen(Text, Field.Size);
  if (!Field.Fixed || !Data.TrimFixedChar) return {Text, Length};
  const std::size_t Filled = strnlen(Text, std::min<std::size_t>(Field.Length, Field.Size));
  std::size_t Trimmed = Filled;
  while (Trimmed > 0 && Text[Trimmed - 1] == ' ')
    --Trimmed;
  return {Text, Trimmed < Filled ? Trimmed : Length};
}

// The field's value as text, for a text key; the key decided the type was textual.
std::string FieldText(TData& Data, TKey& Key, void* RecBuf) {
  const std::uint16_t DataType = Key.Field->DataType;
  if (DataType == dtDate) {
    ReadStoredDate(Data, Key, RecBuf);
    double Date = 0;
    Data.GetDateFromBuf(Key.Value.data(), &Date, 1);
    return DateTimeToStr(TDateTime(Date));
  }
  bool IsBlank = false;
  Data.GetField(Key.Field->FieldNo, RecBuf, Key.Value.data(), IsBlank);
  if (IsIntegerType(DataType)) return IntToStr(SlotInteger(Key.Value.data(), DataType));
  if (IsFloatType(DataType)) return FloatToStr(ReadValue<double>(Key.Value.data()));
  return std::string(Key.Value.data(), strnlen(Key.Value.data(), Key.Value.size()));
}

bool TextMatches(std::string_view Text, const std::string& Key, TLocateOptions Options) {
  if (Options & loCaseInsensitive) return TextMatches(AnsiUpperCase(Text), Key, Options & ~loCaseInsensitive);
  if (Options & loPartialKey) return Text.substr(0, Key.size()) == Key;
  return Text == Key;
}

// The number of an integer or float field, read in place when the record holds it.
template <class T> T StoredNumber(TData& Data, TKey& Key, void* RecBuf) {
  const TFieldDesc& Field = *Key.Field;
  const char* Value = static_cast<const char*>(RecBuf) + Field.Offset;
  if (Field.HasParent()) {
    bool IsBlank = false;
    Data.GetField(Field.FieldNo, RecBuf, Key.Value.data(), IsBlank);
    Value = Key.Value.data();
  }
  if constexpr (std::is_same_v<T, double>)
    return ReadValue<double>(Value);
  else
    return SlotInteger(Value, Field.DataType);
}

// Values are compared where the record holds them; only attribute fields, dates
// as text and numbers as text are copied out first.
bool KeyMatches(TData& Data, TKey& Key, void* RecBuf, TLocateOptions Options) {
  const bool IsBlank = Data.GetNull(Key.Field->FieldNo, RecBuf);
  if (IsBlank || Key.Kind == TKeyKind::Null) return IsBlank && Key.Kind == TKeyKind::Null;

  switch (Key.Kind) {
  case TKeyKind::Text:
    if (Key.Field->DataType == dtString && !Key.Field->HasParent())
      return TextMatches(StoredText(Data, *Key.Field, RecBuf), Key.Text, Options);
    return TextMatches(FieldText(Data, Key, RecBuf), Key.Text, Options);
  case TKeyKind::Date:
    ReadStoredDate(Data, Key, RecBuf);
    return Key.Value == Key.Date;
  case TKeyKind::Integer:
    return StoredNumber<std::int64_t>(Data, Key, RecBuf) == Key.Integer;
  default:
    return StoredNumber<double>(Data, Key, RecBuf) == Key.Float;
  }
}

// A number key on a field of the record's own, against the value where the
// record holds it: the commonest search, and KeyMatches made for it alone.
bool NumberKeyMatches(TData& Data, const TKey& Key, void* RecBuf) {
  const TFieldDesc& Field = *Key.Field;
  if (Data.NullInPlace(Field.FieldNo, RecBuf)) return false;
  const char* Value = static_cast<const char*>(RecBuf) + Field.Offset;
  if (Key.Kind == TKeyKind::Integer) return SlotInteger(Value, Field.DataType) == Key.Integer;
  return ReadValue<double>(Value) == Key.Float;
}

bool IsNumberKeyInPlace(const TKey& Key) {
  return (Key.Kind == TKeyKind::Integer || Key.Kind == TKeyKind::Float) && !Key.Field->HasParent();
}

} // namespace

bool TMemDataSet::LocateRecord(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options,
                               bool KeepPosition) {
  CheckBrowseMode();
  return StoreCall([&] {
    UpdateCursorPos();
    std::vector<TKey> Keys = PrepareKeys(*FData, KeyFields, KeyValues, Options);

    TBookmark Kept{};
    FData->GetBookmark(Kept);
    void* RecBuf = TempBuffer();
    bool Found = false;
    try {
      if (Keys.size() == 1 && IsNumberKeyInPlace(Keys.front())) {
        Found = FData->LocateFirst(
            [&](void* Record) { return NumberKeyMatches(*FData, Keys.front(), Record); }, RecBuf);
      } else {
        // A plain loop: the library's all_of is unrolled for long ranges, and a
        // search asks this once per record, mostly with a single key.
        Found = FData->LocateFirst(
            [&](void* Record) {
              for (TKey& Key : Keys)
                if (!KeyMatches(*FData, Key, Record, Options)) return false;
              return true;
            },
            RecBuf);
      }
    } catch (...) {
      FData->SetToBookmark(Kept);
      throw;
    }
    if (!Found || KeepPosition)
      FData->SetToBookmark(Kept);
    else
      CursorPosChanged();
    return Found;
  });
}

bool TMemDataSet::Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  DoBeforeScroll();
  const bool Found = LocateRecord(KeyFields, KeyValues, Options & (loCaseInsensitive | loPartialKey), false);
  if (Found) {
    Resync(rmExact | rmCenter);
    DoAfterScroll();
  }
  return Found;
}

Variant TMemDataSet::Lookup(const std::string& KeyFields, const Variant& KeyValues,
                            const std::string& ResultFields) {
  if (!LocateRecord(KeyFields, KeyValues, 0, true)) return Null();
  // Calculated result fields are read from the record found, not from the active one.
  TDataSetState Saved = SetTempState(dsCalcFields);
  Variant Result;
  try {
    ClearCalcFields(TempBuffer());
    CalculateFields(TempBuffer());
    Result = FieldValues(ResultFields);
  } catch (...) {
    RestoreState(Saved);
    throw;
  }
  RestoreState(Saved);
  return Result;
}
