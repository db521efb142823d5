/*
 * Converts integers, floats and Currency amounts between text and values. Reading goes through
 * ParseInt64 and ParseFloat, which return false rather than throw. The Try forms pass that result
 * on, the StrTo forms turn it into EConvertError, and the Def forms turn it into the default.
 * Writing a float first turns it into a DecimalRec of rounded significant digits with
 * FloatToDecimal; ScientificText, GeneralText or FixedText then lays those digits out. Forms
 * without settings read *GetFormatSettings() on each call. Currency text reuses the float reader
 * and then scales by Currency::Scale with half-to-even rounding.
 */
#include "framework/base/NumberText.h"

#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// --- Reading ---------------------------------------------------------------------

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Only spaces and tabs are stripped, so a number followed by a newline is still rejected.
std::string_view StripBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

[[noreturn]] void InvalidInteger(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

[[noreturn]] void InvalidFloat(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

// Decimal digits with an optional sign; the magnitude may reach 2^63 so that the
// most negative value fits.
bool ParseInt64(std::string_view text, std::int64_t& value) {
  // Blanks are stripped before the sign is looked at, so " -5 " reads as -5 but "- 5" fails: the
  // blank after the sign is not a digit.
  std::string_view s = StripBlanks(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Empty text, blank text and a lone sign all fail here.
  if (s.empty()) return false;
  constexpr std::uint64_t limit = std::uint64_t{1} << 63;
  std::uint64_t magnitude = 0;
  for (char c : s) {
    if (!IsDigit(c)) return false;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    if (magnitude > limit) return false;
  }
  // 2^63 fits only when negated: "-9223372036854775808" is accepted and "9223372036854775808" is
  // rejected.
  if (!negative && magnitude == limit) return false;
  // The negation is done in unsigned arithmetic, so a magnitude of 2^63 becomes INT64_MIN without
  // negating a signed value. `value` is written only on success.
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

// Copies the number into plain "C" notation for from_chars, which reads the same text
// whatever the process locale. Returns false for anything but a well-formed number.
bool ParseFloat(std::string_view text, char decimalSeparator, double& value) {
  std::string_view s = StripBlanks(text);
  std::string plain;
  plain.reserve(s.size());
  std::size_t i = 0;
  // A '+' is dropped because from_chars does not accept a leading plus sign. A '-' is copied.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') plain += '-';
    ++i;
  }
  // Where the first significant digit stands, to tell underflow from overflow below.
  int digits = 0;
  int integerDigits = 0;        // significant digits before the separator
  int leadingFractionZeros = 0; // zeros after the separator before the first significant digit
  bool significant = false;
  bool separatorSeen = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (IsDigit(c)) {
      ++digits;
      // Trace "0,00012" with ',' as separator. The leading 0 is not significant, then three zeros
      // after the separator give leadingFractionZeros 3, and '1' sets significant, leaving
      // integerDigits 0. For "120.5", integerDigits is 3, because the 0 follows a significant
      // digit.
      if (!separatorSeen && (significant || c != '0')) {
        significant = true;
        ++integerDigits;
      } else if (separatorSeen && !significant) {
        if (c == '0')
          ++leadingFractionZeros;
        else
          significant = true;
      }
      plain += c;
    } else if (c == decimalSeparator && !separatorSeen) {
      separatorSeen = true;
      // The separator is written as '.' for from_chars. With ',' as separator, "1,5" reads as 1.5,
      // while a '.' in that text ends the mantissa and is then rejected.
      plain += '.';
    } else {
      break;
    }
  }
  // Text with no digits fails, such as "-" or "," alone. ",5" and "5," are both accepted.
  if (digits == 0) return false;
  long exponent = 0;
  // Anything left after the mantissa must be an exponent. A second separator or a thousand
  // separator fails here.
  if (i < s.size()) {
    if (s[i] != 'e' && s[i] != 'E') return false;
    plain += 'e';
    ++i;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      negativeExponent = s[i] == '-';
      plain += s[i++];
    }
    std::size_t exponentStart = i;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      plain += s[i];
      // The exponent's value is capped near 100000 so that `long` cannot overflow. Every digit is
      // still copied into `plain`; the value is used only for the magnitude estimate below.
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    // "1e", "1e+" and text after the exponent digits are rejected.
    if (i == exponentStart || i != s.size()) return false;
    if (negativeExponent) exponent = -exponent;
  }
  double result = 0;
  auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), result);
  if (end != plain.data() + plain.size()) return false;
  // from_chars reports result_out_of_range for both overflow and underflow. The position of the
  // first significant digit decides which it is. "0.001e-400" gives -2 + -400 = -402, which reads
  // as zero. "5e400" gives 1 + 400 = 401 > 0, which fails.
  if (error == std::errc::result_out_of_range) {
    // Too small to represent reads as zero; too large is not a number we can hold.
    if (!significant) return false;
    long magnitude = (integerDigits > 0 ? integerDigits : -leadingFractionZeros) + exponent;
    if (magnitude > 0) return false;
    // The sign is kept, so "-1e-400" gives -0.0.
    result = plain.front() == '-' ? -0.0 : 0.0;
  } else if (error != std::errc()) {
    return false;
  }
  if (!std::isfinite(result)) return false;
  value = result;
  return true;
}

// --- Writing ---------------------------------------------------------------------

// A float as decimal digits: value = 0.Digits x 10^Exponent. Digits has no trailing
// zeros; empty Digits is zero (Exponent 0, never negative).
struct DecimalRec {
  bool Negative = false;
  int Exponent = 0;
  std::string Digits;
};

// The value is taken to 18 significant digits, which are then rounded half away from
// zero to at most `precision` significant digits and at most `decimals` digits after
// the decimal point.
DecimalRec FloatToDecimal(double value, int precision, int decimals) {
  DecimalRec rec;
  double magnitude = std::fabs(value);
  // Zero of either sign returns an empty record with Negative false, so -0.0 is written as "0".
  if (magnitude == 0) return rec;
  char buffer[40];
  // "%.17e" yields one digit, a point and 17 more digits, which makes 18 significant digits. For
  // 1234.5 it gives "1.23450000000000000e+03": Digits becomes "123450000000000000" and Exponent
  // becomes 3 + 1 = 4, that is 0.12345 x 10^4.
  std::snprintf(buffer, sizeof buffer, "%.17e", magnitude);
  std::string digits(1, buffer[0]);
  digits.append(buffer + 2, 17);
  rec.Negative = std::signbit(value);
  rec.Exponent = std::atoi(std::strchr(buffer, 'e') + 1) + 1;

  // keep counts the significant digits allowed, capped both by precision and by the digits that
  // fit within `decimals` places after the point. For 0.125 with precision 15 and 2 decimals,
  // Exponent is 0 and keep is 2. digits[2] is '5', so "12" becomes "13", giving 0.13.
  long keep = std::min<long>(precision, static_cast<long>(rec.Exponent) + decimals);
  // A negative keep means the value lies entirely below the last decimal kept, as with 0.0004 and
  // 2 decimals (Exponent -3, keep -1), so it is zero.
  if (keep < 0) return DecimalRec{};
  if (keep < static_cast<long>(digits.size())) {
    // Only the first dropped digit decides, and it is a digit of the magnitude, so halves round
    // away from zero.
    bool roundUp = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (roundUp) {
      auto i = static_cast<long>(digits.size()) - 1;
      // The carry turns trailing 9s into 0s. When every digit was 9, a '1' is prepended and
      // Exponent grows. Take 9.96 with precision 2: "99" becomes "100", Exponent 1 becomes 2, and
      // the result is 10. With keep 0, 0.006 and 2 decimals yields "1" with Exponent -1, which is
      // 0.01.
      while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
        digits[static_cast<std::size_t>(i--)] = '0';
      if (i >= 0) {
        ++digits[static_cast<std::size_t>(i)];
      } else {
        digits.insert(digits.begin(), '1');
        ++rec.Exponent;
      }
    }
  }
  while (!digits.empty() && digits.back() == '0')
    digits.pop_back();
  // Rounding can leave no digit, as with 0.004 and 2 decimals (keep 0, dropped digit '4'). The
  // result is then plain zero, losing the sign.
  if (digits.empty()) return DecimalRec{};
  rec.Digits = std::move(digits);
  return rec;
}

std::string ExponentText(int exponent, bool alwaysSign, int minDigits) {
  // The magnitude is padded to minDigits, and '+' is written only when alwaysSign is set. (3,
  // true, 2) gives "E+03" and (-5, false, 0) gives "E-5".
  std::string text = std::to_string(exponent < 0 ? -exponent : exponent);
  if (static_cast<int>(text.size()) < minDigits)
    text.insert(0, static_cast<std::size_t>(minDigits) - text.size(), '0');
  if (exponent < 0) return "E-" + text;
  return alwaysSign ? "E+" + text : "E" + text;
}

// d.ddd followed by the exponent; mantissa padded with zeros to `mantissaDigits`.
std::string ScientificText(const DecimalRec& rec, std::size_t mantissaDigits, bool alwaysSign, int expDigits,
                           char separator) {
  // Padding to mantissaDigits gives ffExponent exactly `precision` digits. Digits "1235" with
  // Exponent 4, 4 mantissa digits, a sign and 2 exponent digits gives "1.235E+03". The exponent is
  // Exponent - 1 because the record is in 0.ddd form while the text is in d.ddd form.
  std::string digits = rec.Digits.empty() ? "0" : rec.Digits;
  if (digits.size() < mantissaDigits) digits.append(mantissaDigits - digits.size(), '0');
  std::string text(1, digits[0]);
  if (digits.size() > 1) {
    text += separator;
    text.append(digits, 1);
  }
  int exponent = rec.Digits.empty() ? 0 : rec.Exponent - 1;
  return text + ExponentText(exponent, alwaysSign, expDigits);
}

std::string GeneralText(const DecimalRec& rec, int precision, int expDigits, char separator) {
  if (rec.Digits.empty()) return "0";
  // Scientific is used when there are more integer digits than precision, or when the value is
  // below 0.0001. 0.0001 has Exponent -3 and stays fixed, while 0.00001 has Exponent -4 and
  // becomes "1E-5". mantissaDigits 0 means no zero padding.
  if (rec.Exponent > precision || rec.Exponent < -3)
    return ScientificText(rec, 0, false, expDigits, separator);
  // Digits "15" with Exponent -2 gives "0" + separator + "00" + "15", that is 0.0015.
  if (rec.Exponent <= 0)
    return std::string("0") + separator + std::string(static_cast<std::size_t>(-rec.Exponent), '0') +
           rec.Digits;
  // The first Exponent digits form the integer part, padded with zeros. Digits "12" with Exponent
  // 4 gives "1200", and "12345" with Exponent 4 gives "1234" + separator + "5".
  auto integerDigits = static_cast<std::size_t>(rec.Exponent);
  std::string text = rec.Digits.substr(0, integerDigits);
  if (text.size() < integerDigits) text.append(integerDigits - text.size(), '0');
  if (rec.Digits.size() > integerDigits) {
    text += separator;
    text.append(rec.Digits, integerDigits);
  }
  return text;
}

std::string GroupThousands(const std::string& integerPart, char thousandSeparator) {
  std::string text;
  std::size_t n = integerPart.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A separator goes before each digit that has a multiple of three digits after it, so
    // "1234567" becomes "1,234,567" with ','.
    if (i > 0 && (n - i) % 3 == 0) text += thousandSeparator;
    text += integerPart[i];
  }
  return text;
}

std::string FixedText(const DecimalRec& rec, int decimals, bool grouped, const FormatSettings& settings) {
  std::string integerPart;
  if (rec.Exponent <= 0 || rec.Digits.empty()) {
    integerPart = "0";
  } else {
    auto integerDigits = static_cast<std::size_t>(rec.Exponent);
    integerPart = rec.Digits.substr(0, integerDigits);
    if (integerPart.size() < integerDigits) integerPart.append(integerDigits - integerPart.size(), '0');
  }
  std::string text = grouped ? GroupThousands(integerPart, settings.ThousandSeparator) : integerPart;
  if (decimals > 0) {
    text += settings.DecimalSeparator;
    for (int i = 0; i < decimals; ++i) {
      // Decimal i is Digits[Exponent + i], or '0' when that index falls before or after Digits.
      // For Digits "15" with Exponent -1 (0.015) and 3 decimals, the indices are -1, 0 and 1,
      // giving "015".
      long index = static_cast<long>(rec.Exponent) + i;
      bool present = !rec.Digits.empty() && index >= 0 && index < static_cast<long>(rec.Digits.size());
      text += present ? rec.Digits[static_cast<std::size_t>(index)] : '0';
    }
  }
  return text;
}

} // namespace

// --- Integers --------------------------------------------------------------------

std::string IntToStr(std::int64_t value) {
  return std::to_string(value);
}

bool TryStrToInt64(std::string_view text, std::int64_t& value) {
  return ParseInt64(text, value);
}

bool TryStrToInt(std::string_view text, int& value) {
  std::int64_t wide = 0;
  if (!ParseInt64(text, wide)) return false;
  // Reading into 64 bits first makes "3000000000" fail rather than wrap. On any failure `value` is
  // left as it was.
  if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) return false;
  value = static_cast<int>(wide);
  return true;
}

int StrToInt(std::string_view text) {
  int value = 0;
  if (!TryStrToInt(text, value)) InvalidInteger(text);
  return value;
}

std::int64_t StrToInt64(std::string_view text) {
  std::int64_t value = 0;
  if (!TryStrToInt64(text, value)) InvalidInteger(text);
  return value;
}

int StrToIntDef(std::string_view text, int defaultValue) {
  int value = 0;
  return TryStrToInt(text, value) ? value : defaultValue;
}

std::int64_t StrToInt64Def(std::string_view text, std::int64_t defaultValue) {
  std::int64_t value = 0;
  return TryStrToInt64(text, value) ? value : defaultValue;
}

// --- Floats ----------------------------------------------------------------------

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const FormatSettings& settings) {
  // NaN and the infinities are handled before FloatToDecimal, which needs a finite value's "%e"
  // text.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // The limit is 18 because FloatToDecimal produces 18 significant digits.
  precision = std::clamp(precision, 1, 18);
  char separator = settings.DecimalSeparator;
  std::string text;
  bool negative = false;
  switch (format) {
  case ffExponent: {
    // A decimals limit of 9999 leaves precision as the only limit on digits.
    DecimalRec rec = FloatToDecimal(value, precision, 9999);
    negative = rec.Negative;
    text =
        ScientificText(rec, static_cast<std::size_t>(precision), true, std::clamp(digits, 0, 4), separator);
    break;
  }
  case ffFixed:
  case ffNumber: {
    int decimals = std::clamp(digits, 0, 18);
    DecimalRec rec = FloatToDecimal(value, precision, decimals);
    // With more integer digits than precision, fixed text would need digits that were not kept.
    // This happens only when keep equals precision, so the general record rounds the same way, and
    // GeneralText writes it in scientific form with unpadded exponent digits. With precision 15,
    // 1e20 gives "1E20".
    if (rec.Exponent > precision) {
      DecimalRec general = FloatToDecimal(value, precision, 9999);
      negative = general.Negative;
      text = GeneralText(general, precision, 0, separator);
    } else {
      negative = rec.Negative;
      text = FixedText(rec, decimals, format == ffNumber, settings);
    }
    break;
  }
  case ffGeneral:
  default: {
    DecimalRec rec = FloatToDecimal(value, precision, 9999);
    negative = rec.Negative;
    text = GeneralText(rec, precision, std::clamp(digits, 0, 4), separator);
    break;
  }
  }
  // The sign is added last. A value that rounds to zero returns a record with Negative false, so
  // -0.001 with ffFixed and 2 decimals gives "0.00".
  return negative ? "-" + text : text;
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  return FloatToStrF(value, format, precision, digits, *GetFormatSettings());
}

std::string FloatToStr(double value, const FormatSettings& settings) {
  return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

std::string FloatToStr(double value) {
  return FloatToStr(value, *GetFormatSettings());
}

bool TryStrToFloat(std::string_view text, double& value, const FormatSettings& settings) {
  return ParseFloat(text, settings.DecimalSeparator, value);
}

bool TryStrToFloat(std::string_view text, double& value) {
  return TryStrToFloat(text, value, *GetFormatSettings());
}

double StrToFloat(std::string_view text, const FormatSettings& settings) {
  double value = 0;
  if (!TryStrToFloat(text, value, settings)) InvalidFloat(text);
  return value;
}

double StrToFloat(std::string_view text) {
  return StrToFloat(text, *GetFormatSettings());
}

double StrToFloatDef(std::string_view text, double defaultValue, const FormatSettings& settings) {
  double value = 0;
  return TryStrToFloat(text, value, settings) ? value : defaultValue;
}

double StrToFloatDef(std::string_view text, double defaultValue) {
  return StrToFloatDef(text, defaultValue, *GetFormatSettings());
}

// --- Currency --------------------------------------------------------------------

namespace {

// 2^63 as a double: the first value that no longer fits an int64.
constexpr double Int64Limit = 9223372036854775808.0;

[[noreturn]] void CurrencyOverflow(double value) {
  // The message always uses the invariant settings, so the amount is written with '.' whatever the
  // process settings are.
  throw EConvertError(FloatToStr(value, InvariantFormatSettings()) + " is out of the currency range");
}

bool TryCurrencyFromDouble(double value, Currency& result) {
  if (!std::isfinite(value)) return false;
  // Halves of the fourth decimal go to even: a scaled value of 2.5 becomes 2 and 3.5 becomes 4.
  double scaled = RoundHalfEven(value * Currency::Scale);
  // -2^63 is accepted and 2^63 is not. Within this range the conversion to int64 below is defined.
  if (!(scaled >= -Int64Limit && scaled < Int64Limit)) return false;
  result = Currency::FromScaled(static_cast<std::int64_t>(scaled));
  return true;
}

} // namespace

Currency Currency::FromDouble(double value) {
  Currency result;
  if (!TryCurrencyFromDouble(value, result)) CurrencyOverflow(value);
  return result;
}

Currency Currency::FromInt64(std::int64_t value) {
  // limit is INT64_MAX / 10000 = 922337203685477, so value * Scale cannot overflow.
  constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / Scale;
  if (value > limit || value < -limit) CurrencyOverflow(static_cast<double>(value));
  return Currency(value * Scale);
}

std::string CurrToStr(Currency value, const FormatSettings& settings) {
  std::int64_t scaled = value.Scaled();
  // The magnitude is taken in unsigned arithmetic so that the most negative amount can be negated.
  std::uint64_t magnitude =
      scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string text = std::to_string(magnitude / Currency::Scale);
  std::string fraction = std::to_string(magnitude % Currency::Scale);
  // The remainder is below 10000 and so has at most four digits. Padding to four keeps the leading
  // zeros of the fraction: scaled -1 gives "0" and "0001", then "-0,0001".
  fraction.insert(0, 4 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0')
    fraction.pop_back();
  // No separator is written when the fraction is all zeros: scaled 70000 gives "7", and 125000
  // gives "12,5".
  if (!fraction.empty()) text += settings.DecimalSeparator + fraction;
  return scaled < 0 ? "-" + text : text;
}

std::string CurrToStr(Currency value) {
  return CurrToStr(value, *GetFormatSettings());
}

bool TryStrToCurr(std::string_view text, Currency& value, const FormatSettings& settings) {
  double number = 0;
  // Text that is not a float and a value out of currency range both return false.
  return TryStrToFloat(text, number, settings) && TryCurrencyFromDouble(number, value);
}

bool TryStrToCurr(std::string_view text, Currency& value) {
  return TryStrToCurr(text, value, *GetFormatSettings());
}

Currency StrToCurr(std::string_view text, const FormatSettings& settings) {
  // Bad text raises the float error message, while a number out of range raises the currency-range
  // message.
  return Currency::FromDouble(StrToFloat(text, settings));
}

Currency StrToCurr(std::string_view text) {
  return StrToCurr(text, *GetFormatSettings());
}
