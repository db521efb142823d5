#pragma once
// Numbers to text and back.
//
// Text follows a FormatSettings value (FormatSettings.h): the decimal separator when
// writing and reading floats, the thousand separator for ffNumber. Each conversion
// has a form taking explicit settings and one using the current process-wide
// settings. SQL and filter text must pass InvariantFormatSettings() so that "." is the
// decimal separator whatever the workstation uses.
//
// Reading: blanks (spaces and tabs) around the number are ignored; anything else
// that does not belong to the number makes the text invalid. Integers are decimal,
// with an optional sign. Floats have an optional sign, digits with at most one
// decimal separator, and an optional exponent (E or e, optional sign, digits); no
// thousand separators. Text that does not convert raises EConvertError:
//   "'abc' is not a valid integer value"
//   "'x' is not a valid floating point value"
//
// Writing floats: the value is first taken to 18 significant decimal digits, and
// those digits are then rounded half away from zero to the precision or number of
// decimals asked for. So 0.125 with two decimals gives "0.13", while 1.005 (stored
// in binary as 1.00499999999999989...) gives "1.00".

#include <cmath>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

struct FormatSettings;

// --- Integers --------------------------------------------------------------------

std::string IntToStr(std::int64_t value);

int StrToInt(std::string_view text);
std::int64_t StrToInt64(std::string_view text);
int StrToIntDef(std::string_view text, int defaultValue);
std::int64_t StrToInt64Def(std::string_view text, std::int64_t defaultValue);
bool TryStrToInt(std::string_view text, int& value);
bool TryStrToInt64(std::string_view text, std::int64_t& value);

// --- Floats ----------------------------------------------------------------------

enum TFloatFormat {
  // Shortest of fixed and scientific notation with at most Precision significant
  // digits, trailing zeros removed. Scientific when the value has more than
  // Precision digits before the decimal point or is below 0.0001: "1E20", "1.5E-5".
  // Digits is the least number of exponent digits (0-4).
  ffGeneral,
  // Scientific with exactly Precision significant digits; the exponent always has a
  // sign and at least Digits digits (0-4): "1.235E+03".
  ffExponent,
  // Fixed notation with exactly Digits decimals (0-18); scientific as in ffGeneral
  // when the value has more than Precision digits before the decimal point.
  ffFixed,
  // As ffFixed, with thousand separators in the integer part: "1.234.567,50".
  ffNumber,
};

// Precision is clamped to 1-18. NaN gives "NAN", infinities "INF" and "-INF".
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const FormatSettings& settings);

// ffGeneral with 15 significant digits: "0,1", "1234,5", "1E20".
std::string FloatToStr(double value);
std::string FloatToStr(double value, const FormatSettings& settings);

double StrToFloat(std::string_view text);
double StrToFloat(std::string_view text, const FormatSettings& settings);
double StrToFloatDef(std::string_view text, double defaultValue);
double StrToFloatDef(std::string_view text, double defaultValue, const FormatSettings& settings);
bool TryStrToFloat(std::string_view text, double& value);
bool TryStrToFloat(std::string_view text, double& value, const FormatSettings& settings);

// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2,
// 3.5 -> 4, -2.5 -> -2). The framework's float-to-integer rule. A zero keeps the
// value's sign (-0.3 -> -0); NaN and the infinities stay as they are.
//
// Dates go through it on every read and write of a record, so it makes no library
// call and no conversion to an integer: added to 2^52, a smaller value keeps no
// fraction, and the addition rounds it half to even as the processor's default
// rounding does. From 2^52 on every double is whole.
inline double RoundHalfEven(double value) {
  constexpr double FirstWithoutFraction = 4503599627370496.0; // 2^52
  if (!(std::fabs(value) < FirstWithoutFraction)) return value;
  const double shift = std::copysign(FirstWithoutFraction, value);
  return std::copysign((value + shift) - shift, value);
}

// --- Currency --------------------------------------------------------------------

// A fixed-point amount with four decimals, held as a 64-bit integer scaled by 10,000.
class Currency {
public:
  static constexpr std::int64_t Scale = 10000;

  constexpr Currency() = default;
  static constexpr Currency FromScaled(std::int64_t scaled) { return Currency(scaled); }
  // Rounds half to even at the fourth decimal; EConvertError when out of range or NaN.
  static Currency FromDouble(double value);
  // EConvertError when out of range.
  static Currency FromInt64(std::int64_t value);

  constexpr std::int64_t Scaled() const { return FScaled; }
  double ToDouble() const { return static_cast<double>(FScaled) / Scale; }

  friend constexpr bool operator==(Currency, Currency) = default;
  friend constexpr std::strong_ordering operator<=>(Currency, Currency) = default;

private:
  constexpr explicit Currency(std::int64_t scaled) : FScaled(scaled) {}
  std::int64_t FScaled = 0;
};

// Up to four decimals, trailing zeros removed: "12,5", "-0,0001", "7".
std::string CurrToStr(Currency value);
std::string CurrToStr(Currency value, const FormatSettings& settings);

// Read as a float (same rules and error text), then rounded to four decimals.
Currency StrToCurr(std::string_view text);
Currency StrToCurr(std::string_view text, const FormatSettings& settings);
bool TryStrToCurr(std::string_view text, Currency& value);
bool TryStrToCurr(std::string_view text, Currency& value, const FormatSettings& settings);
