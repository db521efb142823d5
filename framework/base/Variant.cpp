#include "framework/base/Variant.h"

#include "framework/base/FormatSettings.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <ostream>

// --- Array box -----------------------------------------------------------------------

struct detail::VarArrayBox::Data {
  // Low is the index of Items[0]. The high bound is derived from the item count, so an empty array
  // has high bound Low - 1.
  int Low = 0;
  std::vector<Variant> Items;
};

detail::VarArrayBox::VarArrayBox(int lowBound, std::vector<Variant> items)
    : FData(std::make_unique<Data>(Data{lowBound, std::move(items)})) {}
// Copying deep-copies the items, so two Variants never share one array.
detail::VarArrayBox::VarArrayBox(const VarArrayBox& other) : FData(std::make_unique<Data>(*other.FData)) {}
detail::VarArrayBox::VarArrayBox(VarArrayBox&&) noexcept = default;
detail::VarArrayBox& detail::VarArrayBox::operator=(const VarArrayBox& other) {
  if (this != &other) FData = std::make_unique<Data>(*other.FData);
  return *this;
}
detail::VarArrayBox& detail::VarArrayBox::operator=(VarArrayBox&&) noexcept = default;
detail::VarArrayBox::~VarArrayBox() = default;

int detail::VarArrayBox::LowBound() const {
  return FData->Low;
}
int detail::VarArrayBox::HighBound() const {
  return FData->Low + static_cast<int>(FData->Items.size()) - 1;
}
std::vector<Variant>& detail::VarArrayBox::Items() {
  return FData->Items;
}
const std::vector<Variant>& detail::VarArrayBox::Items() const {
  return FData->Items;
}
void detail::VarArrayBox::SetHighBound(int highBound) {
  // The arithmetic is done in long long so a highBound near INT_MAX cannot overflow int. Growing
  // appends default-constructed Variants, and shrinking drops the items at the end.
  FData->Items.resize(static_cast<std::size_t>(static_cast<long long>(highBound) - FData->Low + 1));
}

// --- Access to the storage -------------------------------------------------------------

class VariantAccess {
public:
  using Storage = Variant::Storage;
  static const Storage& Get(const Variant& v) { return v.FValue; }
  static Storage& Get(Variant& v) { return v.FValue; }
  // Builds a Variant directly from raw storage; Null() and the array creators use it.
  static Variant Make(Storage value) {
    Variant v;
    v.FValue = std::move(value);
    return v;
  }
  static const detail::VarArrayBox& Box(const Variant& v);
  static detail::VarArrayBox& Box(Variant& v);
};

namespace {

using detail::VarArrayBox;
using detail::VarNullTag;

// Returns a null pointer when v holds another kind. Callers probe the kinds in a fixed order with
// it.
template <class T> const T* As(const Variant& v) {
  return std::get_if<T>(&VariantAccess::Get(v));
}

[[noreturn]] void CannotConvert(TVarType from, TVarType to) {
  throw EConvertError("Could not convert variant of type (" + VarTypeAsText(from) + ") into type (" +
                      VarTypeAsText(to) + ")");
}

[[noreturn]] void Overflow(TVarType from, TVarType to) {
  throw EConvertError("Overflow while converting variant of type (" + VarTypeAsText(from) + ") into type (" +
                      VarTypeAsText(to) + ")");
}

[[noreturn]] void NotAnArray() {
  throw EVariantError("Variant is not an array");
}

// Any integer kind or Boolean as a 64-bit integer.
bool IntegerValue(const Variant& v, std::int64_t& value) {
  return std::visit(
      [&value](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // bool is tested before is_integral because bool is itself integral and must map to
        // exactly 0 or 1. Floats, currency, dates, text, Null, Empty and arrays all give false.
        if constexpr (std::is_same_v<T, bool>) {
          value = x ? 1 : 0;
          return true;
        } else if constexpr (std::is_integral_v<T>) {
          value = static_cast<std::int64_t>(x);
          return true;
        } else {
          return false;
        }
      },
      VariantAccess::Get(v));
}

// Single, double or date as a double.
bool FloatValue(const Variant& v, double& value) {
  if (auto p = As<double>(v)) return value = *p, true;
  if (auto p = As<float>(v)) return value = *p, true;
  // A date counts as its day number as a double.
  if (auto p = As<TDateTime>(v)) return value = p->Value, true;
  return false;
}

// Currency to a whole number, halves to even.
std::int64_t RoundCurrency(Currency c) {
  std::int64_t scaled = c.Scaled();
  std::int64_t quotient = scaled / Currency::Scale;
  std::int64_t remainder = scaled % Currency::Scale;
  std::int64_t half = Currency::Scale / 2;
  std::int64_t absRemainder = remainder < 0 ? -remainder : remainder;
  // Integer division truncates toward zero, so the remainder carries the sign and the step goes
  // away from zero. For example, 2.5 stays 2, 3.5 becomes 4, -3.5 becomes -4 and -2.7 becomes -3.
  if (absRemainder > half || (absRemainder == half && quotient % 2 != 0)) quotient += remainder < 0 ? -1 : 1;
  return quotient;
}

// Folds only ASCII case; it is used for the Boolean words, so "TRUE" and "true" both match.
bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

// The integer conversions share one routine: the value as a 64-bit integer, checked
// against the target's range.
std::int64_t ToInteger(const Variant& v, TVarType target, std::int64_t min, std::int64_t max,
                       const FormatSettings& settings) {
  TVarType source = v.Type();
  auto check = [&](std::int64_t value) {
    if (value < min || value > max) Overflow(source, target);
    return value;
  };
  // Floats round half to even before the range test. For example, 2.5 becomes 2, and 32767.5
  // becomes 32768, which overflows Smallint. The negated test also sends NaN to Overflow, since
  // every comparison with NaN is false.
  auto checkFloat = [&](double value) {
    double rounded = RoundHalfEven(value);
    // max + 1.0 is exact for every target (2^63 for Int64), so the test cannot let
    // through a value that does not fit.
    if (!(rounded >= static_cast<double>(min) && rounded < static_cast<double>(max) + 1.0))
      Overflow(source, target);
    return static_cast<std::int64_t>(rounded);
  };

  // Empty converts to 0, while Null and arrays fail. After that, integer kinds and Boolean are
  // tried first, then floats and dates, then currency, then text.
  if (v.IsEmpty()) return 0;
  if (v.IsNull() || v.IsArray()) CannotConvert(source, target);
  std::int64_t integer = 0;
  if (IntegerValue(v, integer)) return check(integer);
  double number = 0;
  if (FloatValue(v, number)) return checkFloat(number);
  if (auto c = As<Currency>(v)) return check(RoundCurrency(*c));
  // Every other kind is handled above, so only text can reach this line. Text is tried as an
  // integer and then as a float, so '12.6' becomes 13.
  const std::string& text = *As<std::string>(v);
  if (TryStrToInt64(text, integer)) return check(integer);
  if (TryStrToFloat(text, number, settings)) return checkFloat(number);
  throw EConvertError("'" + text + "' is not a valid integer value");
}

// Follows the same order as ToInteger but with no range check, and text goes straight to
// StrToFloat.
double ToDouble(const Variant& v, TVarType target, const FormatSettings& settings) {
  if (v.IsEmpty()) return 0;
  if (v.IsNull() || v.IsArray()) CannotConvert(v.Type(), target);
  std::int64_t integer = 0;
  if (IntegerValue(v, integer)) return static_cast<double>(integer);
  double number = 0;
  if (FloatValue(v, number)) return number;
  if (auto c = As<Currency>(v)) return c->ToDouble();
  return StrToFloat(*As<std::string>(v), settings);
}

// The zero of the other operand's kind stands in for Empty in a comparison.
Variant ZeroLike(const Variant& other) {
  // Example: Empty compared with 'abc' becomes '' against 'abc' and is less; against True it
  // becomes False; any numeric kind, currency included, gets Integer 0.
  if (VarIsStr(other)) return Variant(std::string());
  if (As<bool>(other)) return Variant(false);
  if (As<TDateTime>(other)) return Variant(TDateTime(0.0));
  return Variant(std::int32_t{0});
}

// A number for comparing: integers and currency exactly, floats as doubles.
struct Number {
  enum Kind { Integer, Money, Float } Kind = Integer;
  std::int64_t Whole = 0; // Integer: the value; Money: the currency's scaled value
  double Real = 0;        // Float

  // AsReal is used only when at least one side of a comparison is a Float.
  double AsReal() const {
    if (Kind == Integer) return static_cast<double>(Whole);
    if (Kind == Money) return static_cast<double>(Whole) / Currency::Scale;
    return Real;
  }
};

// Fails for text, Empty, Null and arrays, leaving n unchanged.
bool NumberOf(const Variant& v, Number& n) {
  std::int64_t integer = 0;
  double real = 0;
  if (IntegerValue(v, integer)) {
    n = Number{Number::Integer, integer, 0};
  } else if (FloatValue(v, real)) {
    n = Number{Number::Float, 0, real};
  } else if (auto c = As<Currency>(v)) {
    n = Number{Number::Money, c->Scaled(), 0};
  } else {
    return false;
  }
  return true;
}

template <class T> TVariantRelationship Relate(const T& a, const T& b) {
  if (a < b) return vrLessThan;
  if (b < a) return vrGreaterThan;
  return vrEqual;
}

TVariantRelationship CompareNumbers(const Number& a, const Number& b) {
  if (a.Kind == Number::Integer && b.Kind == Number::Integer) return Relate(a.Whole, b.Whole);
  // Integers and currency compare exactly in 128 bits, with an integer scaled up to currency
  // units. For example, Integer 3 against Currency 3 compares 3 * Scale with 3 * Scale and is
  // equal, with no rounding through double.
  if (a.Kind != Number::Float && b.Kind != Number::Float) {
    auto scaled = [](const Number& n) {
      __int128 value = n.Whole;
      return n.Kind == Number::Integer ? value * Currency::Scale : value;
    };
    return Relate(scaled(a), scaled(b));
  }
  double x = a.AsReal();
  double y = b.AsReal();
  // NaN on either side gives vrNotEqual, so it is neither less than, equal to nor greater than
  // anything.
  if (std::isnan(x) || std::isnan(y)) return vrNotEqual;
  return Relate(x, y);
}

TVariantRelationship Invert(TVariantRelationship r) {
  if (r == vrLessThan) return vrGreaterThan;
  if (r == vrGreaterThan) return vrLessThan;
  return r;
}

TVariantRelationship Compare(const Variant& a, const Variant& b, const FormatSettings& settings);

TVariantRelationship CompareArrays(const Variant& a, const Variant& b, const FormatSettings& settings) {
  // Two arrays are equal only when both have the same bounds and every element compares equal.
  // Otherwise they are simply not equal, since arrays have no order.
  if (!a.IsArray() || !b.IsArray()) return vrNotEqual;
  if (a.LowBound() != b.LowBound() || a.HighBound() != b.HighBound()) return vrNotEqual;
  for (int i = a.LowBound(); i <= a.HighBound(); ++i)
    if (Compare(a[i], b[i], settings) != vrEqual) return vrNotEqual;
  return vrEqual;
}

// Text against a number (any kind but date, which the caller handles).
TVariantRelationship CompareTextWithNumber(const std::string& text, const Variant& number,
                                           const FormatSettings& settings) {
  Number left;
  Number right;
  // The caller passes only numeric kinds or Booleans, so NumberOf fills right. For example, '10'
  // against Integer 9 parses to 10 and is greater. Text that is no number, such as 'abc', is
  // compared as text with the number's string, '9'.
  NumberOf(number, right);
  std::int64_t integer = 0;
  double real = 0;
  if (TryStrToInt64(text, integer)) {
    left = Number{Number::Integer, integer, 0};
    return CompareNumbers(left, right);
  }
  if (TryStrToFloat(text, real, settings)) {
    left = Number{Number::Float, 0, real};
    return CompareNumbers(left, right);
  }
  return Relate(text, number.AsString(settings));
}

TVariantRelationship Compare(const Variant& a, const Variant& b, const FormatSettings& settings) {
  // Null is equal only to Null and not equal to everything else, Empty included.
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? vrEqual : vrNotEqual;
  if (a.IsArray() || b.IsArray()) return CompareArrays(a, b, settings);
  if (a.IsEmpty() && b.IsEmpty()) return vrEqual;
  // Empty is replaced by a zero of the other side's kind and compared again, so Empty against
  // Integer 0 is equal.
  if (a.IsEmpty()) return Compare(ZeroLike(b), b, settings);
  if (b.IsEmpty()) return Compare(a, ZeroLike(a), settings);

  const std::string* textA = As<std::string>(a);
  const std::string* textB = As<std::string>(b);
  // Two texts compare bytewise and case-sensitively.
  if (textA && textB) return Relate(*textA, *textB);
  if (textA || textB) {
    const std::string& text = textA ? *textA : *textB;
    const Variant& other = textA ? b : a;
    TVariantRelationship r;
    // Text against a date is parsed as a date, and both are compared as day counts.
    if (auto date = As<TDateTime>(other))
      r = CompareNumbers(Number{Number::Float, 0, StrToDateTime(text, settings).Value},
                         Number{Number::Float, 0, date->Value});
    else
      r = CompareTextWithNumber(text, other, settings);
    // The relationship is worked out with the text on the left, so it is flipped when the text was
    // b.
    return textA ? r : Invert(r);
  }
  // Only numeric kinds, Booleans and dates remain here, so NumberOf succeeds on both sides.
  Number x;
  Number y;
  NumberOf(a, x);
  NumberOf(b, y);
  return CompareNumbers(x, y);
}

// Common to the ordering operators: Null never orders, arrays cannot be ordered.
bool Ordered(const Variant& a, const Variant& b, TVariantRelationship& r) {
  // With Null on either side every ordering operator returns false, so a < b and a >= b can both
  // be false; arrays throw instead.
  if (a.IsNull() || b.IsNull()) return false;
  if (a.IsArray() || b.IsArray()) throw EVariantError("Invalid variant operation: arrays have no order");
  r = Compare(a, b, *GetFormatSettings());
  return true;
}

} // namespace

const VarArrayBox& VariantAccess::Box(const Variant& v) {
  auto box = std::get_if<VarArrayBox>(&v.FValue);
  if (!box) NotAnArray();
  return *box;
}

VarArrayBox& VariantAccess::Box(Variant& v) {
  auto box = std::get_if<VarArrayBox>(&v.FValue);
  if (!box) NotAnArray();
  return *box;
}

// --- Variant -------------------------------------------------------------------------

TVarType Variant::Type() const {
  // The table is indexed by FValue.index(), so its order must match the Storage alternatives; the
  // static_assert keeps the counts equal. The array box reports varArray | varVariant.
  static constexpr TVarType types[] = {
      varEmpty,   varNull, varSmallint, varInteger,  varSingle, varDouble, varCurrency,          varDate,
      varBoolean, varByte, varWord,     varLongWord, varInt64,  varString, varArray | varVariant};
  static_assert(std::size(types) == std::variant_size_v<Storage>);
  return types[FValue.index()];
}

std::string Variant::AsString(const FormatSettings& settings) const {
  return std::visit(
      [&](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        // Empty and Null both give an empty string. Singles print with 7 significant digits and
        // doubles through FloatToStr. Arrays fall through to CannotConvert.
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, VarNullTag>)
          return std::string();
        else if constexpr (std::is_same_v<T, bool>)
          return x ? "True" : "False";
        else if constexpr (std::is_integral_v<T>)
          return IntToStr(static_cast<std::int64_t>(x));
        else if constexpr (std::is_same_v<T, float>)
          return FloatToStrF(x, ffGeneral, 7, 0, settings);
        else if constexpr (std::is_same_v<T, double>)
          return FloatToStr(x, settings);
        else if constexpr (std::is_same_v<T, Currency>)
          return CurrToStr(x, settings);
        else if constexpr (std::is_same_v<T, TDateTime>)
          return DateTimeToStr(x, settings);
        else if constexpr (std::is_same_v<T, std::string>)
          return x;
        else
          CannotConvert(Type(), varString);
      },
      FValue);
}
std::string Variant::AsString() const {
  return AsString(*GetFormatSettings());
}

std::int16_t Variant::AsSmallint(const FormatSettings& settings) const {
  return static_cast<std::int16_t>(ToInteger(*this, varSmallint, INT16_MIN, INT16_MAX, settings));
}
std::int16_t Variant::AsSmallint() const {
  return AsSmallint(*GetFormatSettings());
}

std::int32_t Variant::AsInteger(const FormatSettings& settings) const {
  return static_cast<std::int32_t>(ToInteger(*this, varInteger, INT32_MIN, INT32_MAX, settings));
}
std::int32_t Variant::AsInteger() const {
  return AsInteger(*GetFormatSettings());
}

std::int64_t Variant::AsInt64(const FormatSettings& settings) const {
  return ToInteger(*this, varInt64, INT64_MIN, INT64_MAX, settings);
}
std::int64_t Variant::AsInt64() const {
  return AsInt64(*GetFormatSettings());
}

std::uint8_t Variant::AsByte(const FormatSettings& settings) const {
  return static_cast<std::uint8_t>(ToInteger(*this, varByte, 0, UINT8_MAX, settings));
}
std::uint8_t Variant::AsByte() const {
  return AsByte(*GetFormatSettings());
}

std::uint16_t Variant::AsWord(const FormatSettings& settings) const {
  return static_cast<std::uint16_t>(ToInteger(*this, varWord, 0, UINT16_MAX, settings));
}
std::uint16_t Variant::AsWord() const {
  return AsWord(*GetFormatSettings());
}

std::uint32_t Variant::AsLongWord(const FormatSettings& settings) const {
  return static_cast<std::uint32_t>(ToInteger(*this, varLongWord, 0, UINT32_MAX, settings));
}
std::uint32_t Variant::AsLongWord() const {
  return AsLongWord(*GetFormatSettings());
}

float Variant::AsSingle(const FormatSettings& settings) const {
  double value = ToDouble(*this, varSingle, settings);
  // Infinities and NaN pass through unchanged; only finite values beyond FLT_MAX overflow.
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) Overflow(Type(), varSingle);
  return static_cast<float>(value);
}
float Variant::AsSingle() const {
  return AsSingle(*GetFormatSettings());
}

double Variant::AsDouble(const FormatSettings& settings) const {
  return ToDouble(*this, varDouble, settings);
}
double Variant::AsDouble() const {
  return AsDouble(*GetFormatSettings());
}

Currency Variant::AsCurrency(const FormatSettings& settings) const {
  // A Currency value is returned as is before the Empty and Null checks.
  if (auto c = As<Currency>(*this)) return *c;
  if (IsEmpty()) return Currency();
  if (IsNull() || IsArray()) CannotConvert(Type(), varCurrency);
  std::int64_t integer = 0;
  if (IntegerValue(*this, integer)) {
    // The limit keeps integer * Scale within Int64, so whole numbers get their range check here.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / Currency::Scale;
    if (integer > limit || integer < -limit) Overflow(Type(), varCurrency);
    return Currency::FromInt64(integer);
  }
  double number = ToDouble(*this, varCurrency, settings);
  Currency result;
  // FromDouble's EConvertError is replaced by the Overflow message that names both types.
  try {
    result = Currency::FromDouble(number);
  } catch (const EConvertError&) {
    Overflow(Type(), varCurrency);
  }
  return result;
}
Currency Variant::AsCurrency() const {
  return AsCurrency(*GetFormatSettings());
}

TDateTime Variant::AsDateTime(const FormatSettings& settings) const {
  if (auto d = As<TDateTime>(*this)) return *d;
  if (auto text = As<std::string>(*this)) return StrToDateTime(*text, settings);
  if (As<bool>(*this)) CannotConvert(Type(), varDate);
  return ToDouble(*this, varDate, settings);
}
TDateTime Variant::AsDateTime() const {
  return AsDateTime(*GetFormatSettings());
}

bool Variant::AsBoolean(const FormatSettings& settings) const {
  if (auto b = As<bool>(*this)) return *b;
  if (auto text = As<std::string>(*this)) {
    // Text accepts 'True' or 'False' in any ASCII case; otherwise any number is accepted, with
    // nonzero meaning true. For example, '0.0' gives false and 'yes' throws.
    if (SameTextAscii(*text, "True")) return true;
    if (SameTextAscii(*text, "False")) return false;
    double number = 0;
    if (TryStrToFloat(*text, number, settings)) return number != 0;
    throw EConvertError("'" + *text + "' is not a valid Boolean value");
  }
  // Currency is tested through its scaled value, which is exact without going through double.
  if (auto c = As<Currency>(*this)) return c->Scaled() != 0;
  return ToDouble(*this, varBoolean, settings) != 0;
}
bool Variant::AsBoolean() const {
  return AsBoolean(*GetFormatSettings());
}

int Variant::LowBound() const {
  return VariantAccess::Box(*this).LowBound();
}
int Variant::HighBound() const {
  return VariantAccess::Box(*this).HighBound();
}

const Variant& Variant::operator[](int index) const {
  const VarArrayBox& box = VariantAccess::Box(*this);
  if (index < box.LowBound() || index > box.HighBound())
    throw EVariantError("Variant array index " + std::to_string(index) + " out of bounds " +
                        std::to_string(box.LowBound()) + ".." + std::to_string(box.HighBound()));
  // The index is shifted by the low bound: with bounds 1..3, index 1 is Items[0].
  return box.Items()[static_cast<std::size_t>(index - box.LowBound())];
}

Variant& Variant::operator[](int index) {
  // This reuses the bounds check of the const overload. The element belongs to this non-const
  // Variant, so casting the constness away yields a writable reference to it.
  const Variant& element = static_cast<const Variant&>(*this)[index];
  return const_cast<Variant&>(element);
}

// --- Free functions ------------------------------------------------------------------

Variant Null() {
  return VariantAccess::Make(VarNullTag{});
}
Variant Unassigned() {
  return Variant();
}

bool VarIsNumeric(const Variant& v) {
  switch (v.Type()) {
  case varSmallint:
  case varInteger:
  case varSingle:
  case varDouble:
  case varCurrency:
  case varByte:
  case varWord:
  case varLongWord:
  case varInt64:
    return true;
  default:
    return false;
  }
}

bool VarIsStr(const Variant& v) {
  return v.Type() == varString;
}

std::string VarTypeAsText(TVarType type) {
  // varArray is a flag bit over the base type, so array types get an "Array " prefix and are named
  // by the masked type.
  std::string prefix = (type & varArray) != 0 ? "Array " : "";
  switch (type & varTypeMask) {
  case varEmpty:
    return prefix + "Empty";
  case varNull:
    return prefix + "Null";
  case varSmallint:
    return prefix + "Smallint";
  case varInteger:
    return prefix + "Integer";
  case varSingle:
    return prefix + "Single";
  case varDouble:
    return prefix + "Double";
  case varCurrency:
    return prefix + "Currency";
  case varDate:
    return prefix + "Date";
  case varBoolean:
    return prefix + "Boolean";
  case varVariant:
    return prefix + "Variant";
  case varByte:
    return prefix + "Byte";
  case varWord:
    return prefix + "Word";
  case varLongWord:
    return prefix + "LongWord";
  case varInt64:
    return prefix + "Int64";
  case varString:
    return prefix + "String";
  default:
    return prefix + "Unknown";
  }
}

std::string VarToStr(const Variant& v, const FormatSettings& settings) {
  return v.AsString(settings);
}
std::string VarToStr(const Variant& v) {
  return v.AsString();
}

std::string VarToStrDef(const Variant& v, std::string_view defaultText) {
  // Only Null gets the default text; Empty still gives "" through AsString with the default
  // settings.
  return v.IsNull() ? std::string(defaultText) : v.AsString();
}

TDateTime VarToDateTime(const Variant& v, const FormatSettings& settings) {
  return v.AsDateTime(settings);
}
TDateTime VarToDateTime(const Variant& v) {
  return v.AsDateTime();
}
Variant VarFromDateTime(TDateTime value) {
  return Variant(value);
}

Variant VarAsType(const Variant& v, TVarType type, const FormatSettings& settings) {
  // The same type returns a copy. Arrays cannot be converted to any other type.
  if (type == v.Type()) return v;
  if (v.IsArray()) CannotConvert(v.Type(), type);
  switch (type) {
  case varEmpty:
    return Variant();
  case varNull:
    return Null();
  case varSmallint:
    return Variant(v.AsSmallint(settings));
  case varInteger:
    return Variant(v.AsInteger(settings));
  case varSingle:
    return Variant(v.AsSingle(settings));
  case varDouble:
    return Variant(v.AsDouble(settings));
  case varCurrency:
    return Variant(v.AsCurrency(settings));
  case varDate:
    return Variant(v.AsDateTime(settings));
  case varBoolean:
    return Variant(v.AsBoolean(settings));
  case varByte:
    return Variant(v.AsByte(settings));
  case varWord:
    return Variant(v.AsWord(settings));
  case varLongWord:
    return Variant(v.AsLongWord(settings));
  case varInt64:
    return Variant(v.AsInt64(settings));
  case varString:
    return Variant(v.AsString(settings));
  default:
    CannotConvert(v.Type(), type);
  }
}
Variant VarAsType(const Variant& v, TVarType type) {
  return VarAsType(v, type, *GetFormatSettings());
}

// --- Arrays --------------------------------------------------------------------------

namespace {

void CheckBounds(long long lowBound, long long highBound) {
  // Allows highBound = lowBound - 1 for an empty array, and rejects counts above INT_MAX; the long
  // long operands keep the arithmetic from overflowing. For example, 0..-1 is empty and 5..3
  // throws.
  if (highBound < lowBound - 1 || highBound - lowBound + 1 > std::numeric_limits<int>::max())
    throw EVariantError("Invalid variant array bounds " + std::to_string(lowBound) + ".." +
                        std::to_string(highBound));
}

} // namespace

Variant VarArrayCreate(int lowBound, int highBound) {
  CheckBounds(lowBound, highBound);
  std::vector<Variant> items(static_cast<std::size_t>(static_cast<long long>(highBound) - lowBound + 1));
  return VariantAccess::Make(VarArrayBox(lowBound, std::move(items)));
}

Variant VarArrayOf(std::vector<Variant> values, int lowBound) {
  // An empty values list gives the high bound lowBound - 1, which CheckBounds accepts.
  CheckBounds(lowBound, static_cast<long long>(lowBound) + static_cast<long long>(values.size()) - 1);
  return VariantAccess::Make(VarArrayBox(lowBound, std::move(values)));
}

int VarArrayDimCount(const Variant& v) {
  // Arrays here are always one-dimensional, so the dimension queries accept only dimension 1.
  return v.IsArray() ? 1 : 0;
}

int VarArrayLowBound(const Variant& v, int dim) {
  if (dim != 1) throw EVariantError("Variant array has no dimension " + std::to_string(dim));
  return v.LowBound();
}

int VarArrayHighBound(const Variant& v, int dim) {
  if (dim != 1) throw EVariantError("Variant array has no dimension " + std::to_string(dim));
  return v.HighBound();
}

void VarArrayRedim(Variant& array, int highBound) {
  VarArrayBox& box = VariantAccess::Box(array);
  // The new high bound is checked against the array's own low bound before resizing.
  CheckBounds(box.LowBound(), highBound);
  box.SetHighBound(highBound);
}

// --- Comparison ----------------------------------------------------------------------

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b, const FormatSettings& settings) {
  return Compare(a, b, settings);
}

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  return Compare(a, b, *GetFormatSettings());
}

bool operator==(const Variant& a, const Variant& b) {
  return VarCompareValue(a, b) == vrEqual;
}
bool operator!=(const Variant& a, const Variant& b) {
  return !(a == b);
}

bool operator<(const Variant& a, const Variant& b) {
  TVariantRelationship r;
  return Ordered(a, b, r) && r == vrLessThan;
}

bool operator>(const Variant& a, const Variant& b) {
  TVariantRelationship r;
  return Ordered(a, b, r) && r == vrGreaterThan;
}

bool operator<=(const Variant& a, const Variant& b) {
  TVariantRelationship r;
  return Ordered(a, b, r) && (r == vrLessThan || r == vrEqual);
}

bool operator>=(const Variant& a, const Variant& b) {
  TVariantRelationship r;
  return Ordered(a, b, r) && (r == vrGreaterThan || r == vrEqual);
}

std::ostream& operator<<(std::ostream& out, const Variant& v) {
  // The invariant settings keep numbers and dates printed the same under any locale.
  const FormatSettings& invariant = InvariantFormatSettings();
  if (v.IsEmpty()) return out << "Empty";
  if (v.IsNull()) return out << "Null";
  if (v.IsArray()) {
    out << "Array [" << v.LowBound() << ".." << v.HighBound() << "] {";
    for (int i = v.LowBound(); i <= v.HighBound(); ++i)
      out << (i > v.LowBound() ? ", " : "") << v[i];
    return out << "}";
  }
  out << VarTypeAsText(v.Type()) << ' ';
  if (VarIsStr(v)) return out << '\'' << v.AsString() << '\'';
  if (v.Type() == varDate) {
    try {
      // If formatting throws EConvertError, the raw day count is printed instead.
      return out << FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", v.AsDateTime(), invariant);
    } catch (const EConvertError&) {
      return out << FloatToStr(v.AsDateTime(), invariant);
    }
  }
  // Seventeen significant digits are enough to tell any two doubles apart.
  if (v.Type() == varDouble) return out << FloatToStrF(v.AsDouble(), ffGeneral, 17, 0, invariant);
  return out << v.AsString(invariant);
}
