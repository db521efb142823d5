/*
 * Converts DATE values between the 7-byte external form and the stored "YYYY-MM-DD HH:MM:SS" text,
 * and renders bytes as hex and cuts texts on UTF-8 character boundaries. Both date directions
 * validate every field through CheckDate before they produce their output, and CheckDate relies on
 * DaysInMonth and IsLeapYear for the day limit.
 */
#include "oci-emulator/server/Storage.h"

#include "oci-emulator/server/Errors.h"

#include <cctype>
#include <cstdio>

namespace {

// Gregorian rule: 1900 is not a leap year, but 2000 is.
bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Reads exactly `digits` decimal digits at text[pos].
bool ReadDigits(std::string_view text, std::size_t pos, std::size_t digits, int& value) {
  // The bounds test comes first, so a short text fails instead of reading past its end. Value is
  // left partial when a non-digit is met.
  if (pos + digits > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + digits; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

} // namespace

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be 1-12, because it indexes the table; CheckDate tests it before
  // calling. Only February depends on the year.
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

void CheckDate(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1 || year > 9999) throw EOciError(OraYearOutOfRange);
  if (month < 1 || month > 12) throw EOciError(OraInvalidMonth);
  if (day < 1 || day > 31) throw EOciError(OraInvalidDay);
  // This runs after the month check, because DaysInMonth indexes its table by month.
  if (day > DaysInMonth(year, month)) throw EOciError(OraDayNotInMonth);
  if (hour < 0 || hour > 23) throw EOciError(OraInvalidHour);
  if (minute < 0 || minute > 59) throw EOciError(OraInvalidMinute);
  if (second < 0 || second > 59) throw EOciError(OraInvalidSecond);
}

std::string DateTextFromOci(const unsigned char* date) {
  // Bytes below 100 give a negative part and are refused before the year is built. For example,
  // bytes 120 and 124 give 2024.
  const int century = date[0] - 100;
  const int yearOfCentury = date[1] - 100;
  if (century < 0 || yearOfCentury < 0) throw EOciError(OraYearOutOfRange);
  const int year = century * 100 + yearOfCentury;
  // Hour, minute and second are stored plus one, so a zero byte becomes -1 and fails CheckDate.
  CheckDate(year, date[2], date[3], date[4] - 1, date[5] - 1, date[6] - 1);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, date[2], date[3], date[4] - 1,
                date[5] - 1, date[6] - 1);
  return text;
}

void OciDateFromText(std::string_view text, unsigned char* date) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The date part must be exactly YYYY-MM-DD. The size test guards the separator reads at 4 and 7.
  const bool dateOk = ReadDigits(text, 0, 4, year) && text.size() >= 10 && text[4] == '-' &&
                      ReadDigits(text, 5, 2, month) && text[7] == '-' && ReadDigits(text, 8, 2, day);
  // Only a length of 10 (read as midnight) or 19 passes, so trailing blanks or a missing seconds
  // field are a format mismatch.
  const bool timeOk =
      text.size() == 10 ||
      (text.size() == 19 && text[10] == ' ' && ReadDigits(text, 11, 2, hour) && text[13] == ':' &&
       ReadDigits(text, 14, 2, minute) && text[16] == ':' && ReadDigits(text, 17, 2, second));
  if (!dateOk || !timeOk) throw EOciError(OraDateFormatMismatch);
  CheckDate(year, month, day, hour, minute, second);
  // This is the inverse of DateTextFromOci: the year 2024 gives bytes 120 and 124.
  date[0] = static_cast<unsigned char>(year / 100 + 100);
  date[1] = static_cast<unsigned char>(year % 100 + 100);
  date[2] = static_cast<unsigned char>(month);
  date[3] = static_cast<unsigned char>(day);
  date[4] = static_cast<unsigned char>(hour + 1);
  date[5] = static_cast<unsigned char>(minute + 1);
  date[6] = static_cast<unsigned char>(second + 1);
}

std::string HexText(const void* data, std::size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // The high nibble comes first: byte 0x3C gives "3C".
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

std::size_t Utf8Prefix(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  // text[maxBytes] is the first byte left out. If it continues a character, the prefix would end
  // inside that character.
  std::size_t end = maxBytes;
  // Back off continuation bytes (10xxxxxx) to the start of their character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  // Example: "aé" is 61 C3 A9. With maxBytes 2, the loop backs from A9 to C3 and returns 1, so the
  // whole é is dropped.
  return end;
}
