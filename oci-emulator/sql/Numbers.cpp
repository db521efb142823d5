/*
 * Holds doubles to a fixed count of significant decimal digits and converts them to and from text
 * in the server's number format. Every operation goes through TDecimal. Decimal splits a double
 * into significant digits and exponent using printf's %e output, Cut shortens or rounds the digit
 * string, and FromDecimal reads the result back with strtod. NumberText writes plain decimal
 * notation within the default width and switches to exponent form beyond it.
 */
#include "oci-emulator/sql/Numbers.h"

#include "oci-emulator/server/Errors.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// |value| = 0.Digits x 10^Exponent, Digits without trailing zeros ("" for 0).
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};

TDecimal Decimal(double value) {
  TDecimal decimal;
  // Zero, infinities and NaN all give the empty decimal, which stands for 0.
  if (value == 0 || !std::isfinite(value)) return decimal;
  decimal.Negative = value < 0;
  char text[64];
  // Printing with KeptDigits - 1 fraction digits rounds to KeptDigits significant digits: 1234.5
  // becomes "1.2345...e+03", giving digits "12345" and exponent 4.
  std::snprintf(text, sizeof text, "%.*e", KeptDigits - 1, std::fabs(value));
  // "d.dddddddddddddde+XX"
  decimal.Digits = text[0];
  const char* p = text + 1;
  if (*p == '.') ++p;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    decimal.Digits += *p;
  // p stops at 'e'; atoi reads the signed exponent after it, and one is added because the mantissa
  // moves from d.ddd to 0.dddd.
  decimal.Exponent = std::atoi(p + 1) + 1;
  while (!decimal.Digits.empty() && decimal.Digits.back() == '0')
    decimal.Digits.pop_back();
  return decimal;
}

double FromDecimal(const TDecimal& decimal) {
  if (decimal.Digits.empty()) return 0;
  // Digits "12345" with exponent 4 are read back from ".12345e4" as 1234.5.
  const std::string text =
      (decimal.Negative ? "-." : ".") + decimal.Digits + "e" + std::to_string(decimal.Exponent);
  return std::strtod(text.c_str(), nullptr);
}

// decimal cut to its first `keep` digits, rounded up when asked and due.
TDecimal Cut(TDecimal decimal, int keep, bool roundUp) {
  if (keep >= static_cast<int>(decimal.Digits.size())) return decimal;
  // A negative keep drops every digit, so the value rounds to 0: 0.004 to one place has keep -1.
  if (keep < 0) return {};
  // Only the first dropped digit decides. For 9.96 to one place, digits "996" with keep 2 round
  // up, "99" carries to "00", and a leading "1" raises the exponent, giving 10. With keep 0 only
  // such a carry survives: 0.06 becomes 0.1.
  const bool up = roundUp && decimal.Digits[static_cast<std::size_t>(keep)] >= '5';
  decimal.Digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    for (; i >= 0 && decimal.Digits[static_cast<std::size_t>(i)] == '9'; --i)
      decimal.Digits[static_cast<std::size_t>(i)] = '0';
    if (i >= 0) {
      ++decimal.Digits[static_cast<std::size_t>(i)];
    } else {
      decimal.Digits.insert(0, "1");
      ++decimal.Exponent;
    }
  }
  while (!decimal.Digits.empty() && decimal.Digits.back() == '0')
    decimal.Digits.pop_back();
  if (decimal.Digits.empty()) return {};
  return decimal;
}

constexpr std::size_t TextWidth = 40; // characters of the server's default conversion

std::string ExponentText(const TDecimal& decimal) {
  char exponent[16];
  // The printed exponent is one less than Exponent, for a d.ddd mantissa; zeros pad the mantissa
  // so mantissa and exponent together fill TextWidth.
  std::snprintf(exponent, sizeof exponent, "E%+03d", decimal.Exponent - 1);
  std::string mantissa = decimal.Digits.substr(0, 1) + "." + decimal.Digits.substr(1);
  const std::size_t width = TextWidth - std::string(exponent).size();
  if (mantissa.size() < width) mantissa.append(width - mantissa.size(), '0');
  return (decimal.Negative ? "-" : "") + mantissa + exponent;
}

} // namespace

double KeptNumber(double value) {
  if (value == 0 || !std::isfinite(value)) return value;
  return FromDecimal(Decimal(value));
}

double RoundDecimal(double value, int places, bool truncate) {
  const TDecimal decimal = Decimal(value);
  // places counts from the decimal point, so Exponent + places digits are kept: 1234.5 with places
  // 0 keeps 4 and gives 1235, or 1234 when truncating; negative places round left of the point.
  return FromDecimal(Cut(decimal, decimal.Exponent + places, !truncate));
}

int IntegerDigits(double value) {
  const TDecimal decimal = Decimal(value);
  // 1234.5 gives 4; any value below 1 in magnitude gives 0.
  return decimal.Exponent > 0 ? decimal.Exponent : 0;
}

std::string NumberText(double value) {
  TDecimal decimal = Decimal(value);
  if (decimal.Digits.empty()) return "0";
  if (decimal.Exponent > 38 || decimal.Exponent < -37) return ExponentText(decimal);
  const std::string sign = decimal.Negative ? "-" : "";
  if (decimal.Exponent <= 0) {
    // Fraction digits beyond the width are rounded away, as in 1/3.
    if (1 + static_cast<std::size_t>(-decimal.Exponent) + decimal.Digits.size() > TextWidth)
      decimal = Cut(decimal, static_cast<int>(TextWidth) - 1 + decimal.Exponent, true);
    // Rounding can carry into the units, as .99...9 becoming 1, so the value is formatted again as
    // a whole number.
    if (decimal.Exponent > 0) return NumberText(FromDecimal(decimal));
    // 0.00123 (digits "123", exponent -2) becomes ".00123", with no leading zero.
    return sign + "." + std::string(static_cast<std::size_t>(-decimal.Exponent), '0') + decimal.Digits;
  }
  const auto whole = static_cast<std::size_t>(decimal.Exponent);
  if (decimal.Digits.size() <= whole)
    return sign + decimal.Digits + std::string(whole - decimal.Digits.size(), '0');
  return sign + decimal.Digits.substr(0, whole) + "." + decimal.Digits.substr(whole);
}

double NumberFromText(std::string_view text) {
  std::string trimmed(text);
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
    trimmed.pop_back();
  std::size_t start = 0;
  while (start < trimmed.size() && std::isspace(static_cast<unsigned char>(trimmed[start])))
    ++start;
  const char* begin = trimmed.c_str() + start;
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  // strtod also reads hexadecimal, INF and NAN, which are no Oracle numbers.
  const bool plain = *begin != '\0' && end == trimmed.c_str() + trimmed.size() && std::isfinite(value) &&
                     trimmed.find_first_of("xXnN", start) == std::string::npos;
  // An empty or all-blank text also fails, since begin then points at the terminator.
  if (!plain) throw EOciError(OraInvalidNumber);
  return KeptNumber(value);
}

bool IntegerFromText(std::string_view text, long long& value) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  long long magnitude = 0;
  int digits = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
    // A 19th digit is refused, so the magnitude stays below 10^18 and cannot overflow.
    if (digits == 18) return false;
    magnitude = magnitude * 10 + (text[i] - '0');
  }
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  // A lone sign or any text after the digits other than blanks gives false; blanks on either side
  // are allowed.
  if (digits == 0 || i != text.size()) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}
