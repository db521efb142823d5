#include "ui/DateUtil.h"

#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"
#include "framework/base/NumberText.h"
#include "framework/base/SysUtils.h"

#include <algorithm>

const bool DefaultFourDigitYear =
    UpperCase(GetFormatSettings()->ShortDateFormat).find("YYYY") != std::string::npos;

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
  return c == ' ';
}

// The first `count` characters of a UTF-8 text (all of it when shorter).
std::string_view Utf8Head(std::string_view text, int count) {
  std::size_t end = 0;
  for (int taken = 0; end < text.size() && taken < count; ++taken) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
      ++end;
  }
  return text.substr(0, end);
}

int Utf8Length(std::string_view text) {
  return static_cast<int>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The free-form reader's cursor over the text.
class DateTextScanner {
public:
  DateTextScanner(std::string_view text, std::size_t& pos) : FText(text), FPos(pos) {}

  bool AtEnd() const { return FPos >= FText.size(); }

  void SkipBlanks() {
    while (!AtEnd() && IsBlank(FText[FPos]))
      ++FPos;
  }

  // Digits are taken while the number is below 1000: four digits after any leading
  // zeros, so a number never overflows however long the run of digits.
  bool ScanNumber(int& number) {
    SkipBlanks();
    std::size_t start = FPos;
    int value = 0;
    while (!AtEnd() && IsDigit(FText[FPos]) && value < 1000) {
      value = value * 10 + (FText[FPos] - '0');
      ++FPos;
    }
    if (FPos == start) return false;
    number = value;
    return true;
  }

  bool ScanSeparator(char separator) {
    SkipBlanks();
    if (AtEnd() || FText[FPos] != separator) return false;
    ++FPos;
    return true;
  }

  void SkipToDigit() {
    while (!AtEnd() && !IsDigit(FText[FPos]))
      ++FPos;
  }

  // Words after a date on a Far-East locale (a day name, say) are passed over up to a
  // word that starts with a morning or afternoon marker, where a time would begin.
  void SkipWordsToMarker(const FormatSettings& settings) {
    for (;;) {
      SkipBlanks();
      if (AtEnd() || StartsWithMarker(settings.TimeAMString) || StartsWithMarker(settings.TimePMString))
        return;
      while (!AtEnd() && !IsBlank(FText[FPos]))
        ++FPos;
    }
  }

private:
  bool StartsWithMarker(std::string_view marker) const {
    return !marker.empty() && AnsiSameText(Utf8Head(FText.substr(FPos), Utf8Length(marker)), marker);
  }

  std::string_view FText;
  std::size_t& FPos;
};

// One part of a date read by position: the text under the layout's first run of at
// least minRun letters `letter`. A run of three or more letters holds a month name.
// `absent` is the value when the text cannot be laid over the layout or the layout has
// no such run; -1 means the part is there but blank or unreadable.
int MaskPart(std::string_view layout, std::string_view text, char letter, std::size_t minRun, int absent) {
  if (text.size() > layout.size()) return absent;
  std::string upper = UpperCase(layout.substr(0, text.size()));
  std::size_t start = 0;
  std::size_t end = 0;
  for (;;) {
    start = upper.find(letter, end);
    if (start == std::string::npos) return absent;
    end = upper.find_first_not_of(letter, start);
    if (end == std::string::npos) end = upper.size();
    if (end - start >= minRun) break;
  }
  // Nothing longer than this can be a day, a month or a year.
  constexpr std::size_t MaxPartLength = 20;
  std::string part;
  for (std::size_t i = start; i < end && part.size() < MaxPartLength; ++i)
    if (!IsBlank(text[i])) part += text[i];
  if (part.empty()) return -1;
  if (minRun < 3) return StrToIntDef(part, -1);
  int month = MonthByName(part, Utf8Length(part));
  return month == 0 ? -1 : month;
}

} // namespace

bool LeapYear(int year) {
  return IsLeapYear(year);
}

int MonthDays(int year, int month) {
  return DaysInAMonth(year, month);
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= MonthDays(year, month);
}

bool IsValidDate(TDateTime value) {
  int year = 0;
  int month = 0;
  int day = 0;
  return TryDecodeDate(value, year, month, day) && IsValidDate(year, month, day);
}

TDateOrder DateOrderOf(std::string_view format) {
  for (char c : format) {
    switch (c) {
    case 'D':
    case 'd':
      return DayMonthYear;
    case 'E':
    case 'e':
    case 'Y':
    case 'y':
      return YearMonthDay;
    case 'M':
    case 'm':
      return MonthDayYear;
    default:
      break;
    }
  }
  return DayMonthYear;
}

int ExpandTwoDigitYear(int year) {
  if (year >= 100) return year;
  int windowStart = CurrentYear() - YearWindow;
  year += windowStart / 100 * 100;
  if (windowStart > year) year += 100;
  return year;
}

bool ScanDateText(std::string_view text, std::string_view format, std::size_t& pos, int& day, int& month,
                  int& year) {
  day = month = year = 0;
  auto settings = GetFormatSettings();
  TDateOrder order = DateOrderOf(format);
  DateTextScanner scanner(text, pos);
  // An era name written before the date.
  if (!settings->ShortDateFormat.empty() && settings->ShortDateFormat[0] == 'g') scanner.SkipToDigit();
  int n1 = 0;
  int n2 = 0;
  int n3 = 0;
  if (!scanner.ScanNumber(n1) || !scanner.ScanSeparator(settings->DateSeparator) || !scanner.ScanNumber(n2))
    return false;
  if (scanner.ScanSeparator(settings->DateSeparator)) {
    if (!scanner.ScanNumber(n3)) return false;
    switch (order) {
    case MonthDayYear:
      month = n1, day = n2, year = n3;
      break;
    case DayMonthYear:
      day = n1, month = n2, year = n3;
      break;
    case YearMonthDay:
      year = n1, month = n2, day = n3;
      break;
    }
    year = ExpandTwoDigitYear(year);
  } else {
    year = CurrentYear();
    if (order == DayMonthYear)
      day = n1, month = n2;
    else
      month = n1, day = n2;
  }
  scanner.ScanSeparator(settings->DateSeparator);
  scanner.SkipBlanks();
  if (settings->FarEast && settings->ShortDateFormat.find("ddd") != std::string::npos) {
    if (!settings->ShortTimeFormat.empty() && IsDigit(settings->ShortTimeFormat[0]))
      scanner.SkipToDigit();
    else
      scanner.SkipWordsToMarker(*settings);
  }
  return IsValidDate(year, month, day) && scanner.AtEnd();
}

int MonthByName(std::string_view text, int length) {
  auto settings = GetFormatSettings();
  std::string_view head = Utf8Head(text, length);
  for (int month = 1; month <= 12; ++month) {
    const std::string& name = settings->LongMonthNames[month - 1];
    if (!name.empty() && AnsiSameText(Utf8Head(name, length), head)) return month;
  }
  return 0;
}

bool ScanDateByMask(std::string_view layout, std::string_view text, int& day, int& month, int& year) {
  month = MaskPart(layout, text, 'M', 3, 0);
  if (month == 0) month = MaskPart(layout, text, 'M', 1, 0);
  day = MaskPart(layout, text, 'D', 1, 1);
  year = MaskPart(layout, text, 'Y', 1, CurrentYear());
  // A blank or negative year fails like a blank day or month: expanded, it would pass
  // as a year of the window.
  if (year >= 0) year = ExpandTwoDigitYear(year);
  if (IsValidDate(year, month, day)) return true;
  std::size_t pos = 0;
  return ScanDateText(text, layout, pos, day, month, year);
}

bool TryTextToDate(std::string_view layout, std::string_view text, TDateTime& date) {
  if (text.empty()) {
    date = EmptyDate;
    return true;
  }
  int day = 0;
  int month = 0;
  int year = 0;
  return ScanDateByMask(layout, text, day, month, year) && TryEncodeDate(year, month, day, date);
}

TDateTime TextToDate(std::string_view layout, std::string_view text) {
  TDateTime date;
  if (!TryTextToDate(layout, text, date))
    throw EConvertError("'" + std::string(text) + "' is not a valid date");
  return date;
}

TDateTime TextToDateOrDefault(std::string_view layout, std::string_view text, TDateTime defaultDate) {
  TDateTime date;
  return TryTextToDate(layout, text, date) ? date : DateOf(defaultDate);
}

std::string DefaultDateFormat(bool fourDigitYear) {
  switch (DateOrderOf(GetFormatSettings()->ShortDateFormat)) {
  case MonthDayYear:
    return fourDigitYear ? "MM/DD/YYYY" : "MM/DD/YY";
  case YearMonthDay:
    return fourDigitYear ? "YYYY/MM/DD" : "YY/MM/DD";
  case DayMonthYear:
    break;
  }
  return fourDigitYear ? "DD/MM/YYYY" : "DD/MM/YY";
}

std::string DefaultDateMask(char blank, bool fourDigitYear) {
  std::string mask = "!99/99/99;1;";
  if (fourDigitYear)
    mask = DateOrderOf(GetFormatSettings()->ShortDateFormat) == YearMonthDay ? "!9999/99/99;1;"
                                                                             : "!99/99/9999;1;";
  return mask + blank;
}
