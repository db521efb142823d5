#pragma once
// Variant: a value whose kind is known only at run time, as fields, parameters,
// filter constants and key lists carry them.
//
// Kinds (VarType codes as the platform numbers them):
//   varEmpty     no value assigned (Unassigned)
//   varNull      the database's NULL
//   varSmallint  16-bit signed      varInteger   32-bit signed     varInt64   64-bit signed
//   varByte      8-bit unsigned     varWord      16-bit unsigned   varLongWord 32-bit unsigned
//   varSingle    float              varDouble    double
//   varCurrency  Currency (64-bit, four decimals)
//   varDate      TDateTime
//   varBoolean   bool
//   varString    UTF-8 text
//   varArray | varVariant   a one-dimensional array of variants with any bounds
//
// Conversions (AsString, AsInteger, ... and the Var* functions):
//   - Null is "" as text; as a number, date or Boolean it raises EConvertError.
//   - Empty is "" as text, 0 as a number, 1899-12-30 (0) as a date, false as a Boolean.
//   - Floats (single, double, date) to an integer kind round half to even (2.5 -> 2,
//     3.5 -> 4); currency likewise. A value outside the target's range raises
//     EConvertError "Overflow while converting variant of type (Double) into type
//     (Smallint)".
//   - Text to a number or date follows the format settings (the current ones unless
//     given); text that is not a number raises EConvertError ("'abc' is not a valid
//     integer value"). Text to an integer kind also accepts a float, rounded as above.
//   - Boolean is 1 or 0 as a number, "True" or "False" as text; text reads as a Boolean
//     when it is "True" or "False" (any case) or a number (non-zero is true).
//   - Numbers as text: FloatToStr for double, 7 significant digits for single, CurrToStr
//     for currency, DateTimeToStr for a date.
//   - An array converts to nothing but itself: EConvertError.
//
// Comparisons (== != < > <= >=, VarCompareValue):
//   - Null equals Null and nothing else; every ordering (< > <= >=) with a Null operand
//     is false, so Null <= Null is false although Null == Null is true.
//   - Empty compares as the other operand's zero ("" against text, 0 against a number,
//     false against a Boolean); Empty equals Empty; Empty against Null is not equal.
//   - Two numbers (integer kinds, Boolean as 1/0, currency, floats, dates) compare by
//     value: exactly between integer kinds and currency, as doubles otherwise. A NaN
//     is unordered: not equal to anything, no ordering holds.
//   - Two texts compare byte by byte (case-sensitive; UTF-8 byte order).
//   - Text against a date: the text is read as a date and time (StrToDateTime); text
//     that is not one raises EConvertError.
//   - Text against any other number: when the text reads as a number they compare as
//     numbers, otherwise the number is written as text and the texts compare.
//   - Arrays are equal when their bounds and all elements are equal; an array is never
//     equal to a scalar; ordering an array raises EVariantError.
//
// Arrays: VarArrayCreate(low, high) makes Empty elements with any bounds (Oracle
// PL/SQL tables use 1..n); VarArrayOf(...) numbers its elements from lowBound, 0
// unless given, as the platform's does. Index outside the bounds: EVariantError.
// Copying a variant copies its array.

#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/base/NumberText.h"

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct FormatSettings;

using TVarType = std::uint16_t;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C; // element type of variant arrays
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varString = 0x0100;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;

// Misuse of a variant that is no conversion: an index outside an array's bounds, an
// array operation on a scalar, ordering arrays.
class EVariantError : public Exception {
public:
  using Exception::Exception;
};

class Variant;

namespace detail {

struct VarNullTag {
  friend bool operator==(VarNullTag, VarNullTag) = default;
};

// Owns an array's elements and copies them when the variant is copied.
class VarArrayBox {
public:
  VarArrayBox(int lowBound, std::vector<Variant> items);
  VarArrayBox(const VarArrayBox& other);
  VarArrayBox(VarArrayBox&&) noexcept;
  VarArrayBox& operator=(const VarArrayBox& other);
  VarArrayBox& operator=(VarArrayBox&&) noexcept;
  ~VarArrayBox();

  int LowBound() const;
  int HighBound() const;
  std::vector<Variant>& Items();
  const std::vector<Variant>& Items() const;
  void SetHighBound(int highBound);

private:
  struct Data;
  std::unique_ptr<Data> FData;
};

} // namespace detail

class Variant {
public:
  Variant() noexcept = default; // Empty
  Variant(bool value) : FValue(std::in_place_type<bool>, value) {}
  Variant(std::int16_t value) : FValue(std::in_place_type<std::int16_t>, value) {}
  Variant(std::int32_t value) : FValue(std::in_place_type<std::int32_t>, value) {}
  Variant(long value) : FValue(std::in_place_type<std::int64_t>, value) {}
  Variant(long long value) : FValue(std::in_place_type<std::int64_t>, value) {}
  Variant(std::uint8_t value) : FValue(std::in_place_type<std::uint8_t>, value) {}
  Variant(std::uint16_t value) : FValue(std::in_place_type<std::uint16_t>, value) {}
  Variant(std::uint32_t value) : FValue(std::in_place_type<std::uint32_t>, value) {}
  Variant(float value) : FValue(std::in_place_type<float>, value) {}
  Variant(double value) : FValue(std::in_place_type<double>, value) {}
  Variant(Currency value) : FValue(std::in_place_type<Currency>, value) {}
  Variant(TDateTime value) : FValue(std::in_place_type<TDateTime>, value) {}
  Variant(const char* value) : FValue(std::in_place_type<std::string>, value) {}
  Variant(std::string value) : FValue(std::in_place_type<std::string>, std::move(value)) {}
  Variant(std::string_view value) : FValue(std::in_place_type<std::string>, value) {}
  // A char would silently become an integer; write a string instead.
  Variant(char) = delete;

  TVarType Type() const;
  bool IsEmpty() const { return FValue.index() == EmptyIndex; }
  bool IsNull() const { return FValue.index() == NullIndex; }
  bool IsArray() const { return FValue.index() == ArrayIndex; }
  void Clear() { FValue = std::monostate{}; }

  // Conversions; see the rules at the top of this file.
  std::string AsString() const;
  std::string AsString(const FormatSettings& settings) const;
  std::int16_t AsSmallint() const;
  std::int16_t AsSmallint(const FormatSettings& settings) const;
  std::int32_t AsInteger() const;
  std::int32_t AsInteger(const FormatSettings& settings) const;
  std::int64_t AsInt64() const;
  std::int64_t AsInt64(const FormatSettings& settings) const;
  std::uint8_t AsByte() const;
  std::uint8_t AsByte(const FormatSettings& settings) const;
  std::uint16_t AsWord() const;
  std::uint16_t AsWord(const FormatSettings& settings) const;
  std::uint32_t AsLongWord() const;
  std::uint32_t AsLongWord(const FormatSettings& settings) const;
  float AsSingle() const;
  float AsSingle(const FormatSettings& settings) const;
  double AsDouble() const;
  double AsDouble(const FormatSettings& settings) const;
  Currency AsCurrency() const;
  Currency AsCurrency(const FormatSettings& settings) const;
  TDateTime AsDateTime() const;
  TDateTime AsDateTime(const FormatSettings& settings) const;
  bool AsBoolean() const;
  bool AsBoolean(const FormatSettings& settings) const;

  // Array access; EVariantError when this is no array or the index is out of bounds.
  int LowBound() const;
  int HighBound() const;
  const Variant& operator[](int index) const;
  Variant& operator[](int index);

private:
  friend class VariantAccess; // the conversions and array functions of Variant.cpp

  using Storage = std::variant<std::monostate, detail::VarNullTag, std::int16_t, std::int32_t, float, double,
                               Currency, TDateTime, bool, std::uint8_t, std::uint16_t, std::uint32_t,
                               std::int64_t, std::string, detail::VarArrayBox>;
  static constexpr std::size_t EmptyIndex = 0;
  static constexpr std::size_t NullIndex = 1;
  static constexpr std::size_t ArrayIndex = 14;

  Storage FValue;
};

Variant Null();
Variant Unassigned();

inline TVarType VarType(const Variant& v) {
  return v.Type();
}
inline bool VarIsNull(const Variant& v) {
  return v.IsNull();
}
inline bool VarIsEmpty(const Variant& v) {
  return v.IsEmpty();
}
inline bool VarIsArray(const Variant& v) {
  return v.IsArray();
}
// Null or Empty.
inline bool VarIsClear(const Variant& v) {
  return v.IsNull() || v.IsEmpty();
}
// Integer kinds, floats and currency (not Boolean, not date).
bool VarIsNumeric(const Variant& v);
bool VarIsStr(const Variant& v);

// The name of a kind as error messages give it: "Integer", "String", "Array Variant".
std::string VarTypeAsText(TVarType type);

// Text of any scalar; Null and Empty give "".
std::string VarToStr(const Variant& v);
std::string VarToStr(const Variant& v, const FormatSettings& settings);
// `defaultText` for Null; the text otherwise.
std::string VarToStrDef(const Variant& v, std::string_view defaultText);
TDateTime VarToDateTime(const Variant& v);
TDateTime VarToDateTime(const Variant& v, const FormatSettings& settings);
Variant VarFromDateTime(TDateTime value);

// The value converted to another kind (a scalar kind, varNull or varEmpty) by the
// rules above: Null to varString gives "", Null to a number, date or Boolean raises
// EConvertError; anything to varNull gives Null and to varEmpty gives Empty. An array
// converts only to its own type.
Variant VarAsType(const Variant& v, TVarType type);
Variant VarAsType(const Variant& v, TVarType type, const FormatSettings& settings);

// --- Arrays ------------------------------------------------------------------------

// A one-dimensional array of Empty variants with the given bounds (high >= low - 1).
Variant VarArrayCreate(int lowBound, int highBound);
// An array of the given values, the first at lowBound.
Variant VarArrayOf(std::vector<Variant> values, int lowBound = 0);
inline Variant VarArrayOf(std::initializer_list<Variant> values, int lowBound = 0) {
  return VarArrayOf(std::vector<Variant>(values), lowBound);
}
// Number of dimensions: 1 for an array, 0 for a scalar.
int VarArrayDimCount(const Variant& v);
// `dim` must be 1.
int VarArrayLowBound(const Variant& v, int dim = 1);
int VarArrayHighBound(const Variant& v, int dim = 1);
// Changes the high bound, keeping the elements that remain and adding Empty ones.
void VarArrayRedim(Variant& array, int highBound);

// --- Comparison --------------------------------------------------------------------

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

// vrNotEqual when the operands are not ordered (Null against a value, a NaN, two
// unequal arrays).
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b, const FormatSettings& settings);

bool operator==(const Variant& a, const Variant& b);
bool operator!=(const Variant& a, const Variant& b);
bool operator<(const Variant& a, const Variant& b);
bool operator>(const Variant& a, const Variant& b);
bool operator<=(const Variant& a, const Variant& b);
bool operator>=(const Variant& a, const Variant& b);

// A readable form for logs and test failures: "Integer 5", "String 'abc'", "Null".
std::ostream& operator<<(std::ostream& out, const Variant& v);
