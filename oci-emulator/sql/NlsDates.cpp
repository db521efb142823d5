/*
 * Converts dates between TDateParts and text, both the fixed stored form and Oracle-style format
 * models. ReadModel splits a model into element and literal tokens by trying Patterns at each
 * position. FormatDate walks that token list writing each element from the parts; ParseDate walks
 * it reading each element from the text into parts that start from defaults. Month and day names
 * come from one of two name tables chosen by the session language. ParseDate takes its default
 * year and month from the local clock through CurrentDate.
 */
#include "oci-emulator/sql/NlsDates.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/Storage.h"
#include "oci-emulator/sql/TextCase.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

struct TNames {
  const char* Months[12];
  const char* ShortMonths[12];
  const char* Days[7]; // Sunday first
  const char* ShortDays[7];
};

const TNames PortugueseNames = {
    {"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho", "Julho", "Agosto", "Setembro", "Outubro",
     "Novembro", "Dezembro"},
    {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun", "Jul", "Ago", "Set", "Out", "Nov", "Dez"},
    {"Domingo", "Segunda-Feira", "Terça-Feira", "Quarta-Feira", "Quinta-Feira", "Sexta-Feira", "Sábado"},
    {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sáb"},
};

const TNames AmericanNames = {
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
     "November", "December"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
};

// Any language other than American gets the Portuguese names.
const TNames& Names(TDateLanguage language) {
  return language == TDateLanguage::American ? AmericanNames : PortugueseNames;
}

enum class TElement {
  Literal,
  Year4,
  Year2,
  RoundYear4,
  RoundYear2,
  Month,
  MonthName,
  MonthShort,
  Day,
  WeekDay,
  DayName,
  DayShort,
  Hour12,
  Hour24,
  Minute,
  Second,
  Meridian,
  FillMode
};

struct TToken {
  TElement Element;
  std::string Text; // as written in the model (the literal's text for Literal)
};

struct TPattern {
  const char* Text;
  TElement Element;
};

// Longest first, so that MONTH is not read as MON + TH.
const TPattern Patterns[] = {
    {"MONTH", TElement::MonthName}, {"YYYY", TElement::Year4},  {"RRRR", TElement::RoundYear4},
    {"HH24", TElement::Hour24},     {"HH12", TElement::Hour12}, {"MON", TElement::MonthShort},
    {"DAY", TElement::DayName},     {"YY", TElement::Year2},    {"RR", TElement::RoundYear2},
    {"MM", TElement::Month},        {"DD", TElement::Day},      {"DY", TElement::DayShort},
    {"HH", TElement::Hour12},       {"MI", TElement::Minute},   {"SS", TElement::Second},
    {"AM", TElement::Meridian},     {"PM", TElement::Meridian}, {"FM", TElement::FillMode},
    {"D", TElement::WeekDay},
};

// Case-insensitive prefix test: each model character is upper-cased before being compared with the
// upper-case pattern, so "dd" and "Dd" both match DD; running past the end of the model is a
// mismatch.
bool MatchesAt(std::string_view model, std::size_t pos, const char* pattern) {
  for (std::size_t i = 0; pattern[i] != '\0'; ++i)
    if (pos + i >= model.size() || std::toupper(static_cast<unsigned char>(model[pos + i])) != pattern[i])
      return false;
  return true;
}

std::vector<TToken> ReadModel(std::string_view model) {
  std::vector<TToken> tokens;
  std::size_t pos = 0;
  while (pos < model.size()) {
    const char c = model[pos];
    if (c == '"') {
      // A double-quoted run becomes one literal without its quotes; a missing closing quote is
      // ORA-01821.
      const std::size_t close = model.find('"', pos + 1);
      if (close == std::string_view::npos) throw EOciError(OraDateFormatNotRecognized);
      tokens.push_back({TElement::Literal, std::string(model.substr(pos + 1, close - pos - 1))});
      pos = close + 1;
      continue;
    }
    // Any other non-alphanumeric character, blanks included, becomes a one-character literal.
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      tokens.push_back({TElement::Literal, std::string(1, c)});
      ++pos;
      continue;
    }
    bool found = false;
    // The first pattern that matches wins, so with the table's order "HH24" is taken before "HH",
    // and "DAY", "DD" and "DY" before "D".
    for (const TPattern& pattern : Patterns) {
      if (!MatchesAt(model, pos, pattern.Text)) continue;
      const std::size_t length = std::char_traits<char>::length(pattern.Text);
      // The element keeps its spelling as written so CasedName can follow its case.
      tokens.push_back({pattern.Element, std::string(model.substr(pos, length))});
      pos += length;
      found = true;
      break;
    }
    // An alphanumeric run that begins no pattern, such as "Q", is ORA-01821.
    if (!found) throw EOciError(OraDateFormatNotRecognized);
  }
  return tokens;
}

// Sunday 0 ... Saturday 6.
int DayOfWeek(const TDateParts& parts) {
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int year = parts.Month < 3 ? parts.Year - 1 : parts.Year;
  // January and February count in the previous year, so a leap day affects only dates after it.
  // For 2024-03-01: 2024 + 506 - 20 + 5 + offsets[2] (2) + 1 = 2518, and 2518 % 7 = 5, Friday.
  return (year + year / 4 - year / 100 + year / 400 + offsets[parts.Month - 1] + parts.Day) % 7;
}

// The name in the case the element was written in.
std::string CasedName(const std::string& name, const std::string& written) {
  // Only the first two letters written decide. Both upper gives all upper ("MONTH" -> "JANUARY"),
  // only the first gives the table's spelling ("Month" -> "January"), and otherwise the name is
  // all lower.
  const bool firstUpper = std::isupper(static_cast<unsigned char>(written[0]));
  const bool secondUpper = written.size() > 1 && std::isupper(static_cast<unsigned char>(written[1]));
  if (firstUpper && secondUpper) return UpperText(name);
  if (firstUpper) return name;
  return LowerText(name);
}

std::string PaddedName(const char* const* names, int count, int index, const TToken& token, bool fill) {
  std::string name = CasedName(names[index], token.Text);
  if (fill) return name;
  std::size_t widest = 0;
  for (int i = 0; i < count; ++i)
    widest = std::max(widest, CharacterCount(names[i]));
  // Padding is counted with CharacterCount up to the widest name of the same list: under American
  // MONTH, "May" gets six blanks to match "September".
  name.append(widest - CharacterCount(name), ' ');
  return name;
}

// Outside fill mode the value is zero-padded to digits (5 with 2 gives "05"); in fill mode it has
// no leading zeros.
std::string Number(int value, int digits, bool fill) {
  char text[16];
  if (fill)
    std::snprintf(text, sizeof text, "%d", value);
  else
    std::snprintf(text, sizeof text, "%0*d", digits, value);
  return text;
}

bool IsSeparator(char c) {
  // Bytes 0x80 and above are not separators, so the bytes of a non-ASCII letter stay part of a
  // word.
  return !std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80;
}

// Reads up to maxDigits digits; ORA-01858 when there is none.
int ReadNumber(std::string_view text, std::size_t& pos, int maxDigits) {
  int value = 0;
  int digits = 0;
  // The digit limit lets numbers without separators split correctly: "01022024" under DDMMYYYY
  // reads 01, 02 and 2024.
  while (digits < maxDigits && pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    value = value * 10 + (text[pos++] - '0');
    ++digits;
  }
  if (digits == 0) throw EOciError(OraNonNumericInDate);
  return value;
}

// The index of the name text starts with (full names before abbreviations),
// advancing pos past it; -1 when none.
int ReadName(std::string_view text, std::size_t& pos, const char* const* full, const char* const* shortNames,
             int count) {
  const std::string rest = UpperText(text.substr(pos));
  // Full names are tried before abbreviations, so "MARCH" is taken whole instead of stopping after
  // "MAR" and leaving "CH" for the next element.
  for (const char* const* list : {full, shortNames})
    for (int i = 0; i < count; ++i) {
      const std::string name = UpperText(list[i]);
      if (rest.compare(0, name.size(), name) == 0) {
        pos += name.size();
        return i;
      }
    }
  return -1;
}

} // namespace

bool DatePartsFromStored(std::string_view text, TDateParts& parts) {
  // layout gives, at each position, either a digit ('d') or the exact separator that must stand
  // there.
  if (text.size() != 10 && text.size() != 19) return false;
  int values[6] = {0, 0, 0, 0, 0, 0};
  const char* const layout = "dddd-dd-dd dd:dd:dd";
  int field = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Each separator moves on to the next field, so "2024-03-01 13:05:00" fills year, month, day,
    // hour, minute and second in turn.
    if (layout[i] != 'd') {
      if (text[i] != layout[i]) return false;
      ++field;
      values[field] = 0;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    values[field] = values[field] * 10 + (text[i] - '0');
  }
  // Digits are never negative, so the time needs only upper bounds; the day is checked against its
  // month, so "2023-02-29" is rejected, as is year 0000.
  if (values[0] < 1 || values[1] < 1 || values[1] > 12 || values[2] < 1 ||
      values[2] > DaysInMonth(values[0], values[1]) || values[3] > 23 || values[4] > 59 || values[5] > 59)
    return false;
  parts = {values[0], values[1], values[2], values[3], values[4], values[5]};
  return true;
}

// Always writes the 19-character form, even for midnight.
std::string StoredDateText(const TDateParts& parts) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.Year, parts.Month, parts.Day,
                parts.Hour, parts.Minute, parts.Second);
  return text;
}

void CheckDateFormat(std::string_view model) {
  // The token list is discarded; only the errors ReadModel throws matter.
  ReadModel(model);
}

std::string FormatDate(const TDateParts& parts, std::string_view model, TDateLanguage language) {
  const TNames& names = Names(language);
  std::string result;
  bool fill = false;
  for (const TToken& token : ReadModel(model)) {
    switch (token.Element) {
    case TElement::Literal:
      result += token.Text;
      break;
    case TElement::FillMode:
      // FM toggles, so a second FM turns padding and leading zeros back on for the elements after
      // it.
      fill = !fill;
      break;
    case TElement::Year4:
    // RR elements print like YYYY and YY; they differ only when read.
    case TElement::RoundYear4:
      result += Number(parts.Year, 4, fill);
      break;
    case TElement::Year2:
    case TElement::RoundYear2:
      result += Number(parts.Year % 100, 2, fill);
      break;
    case TElement::Month:
      result += Number(parts.Month, 2, fill);
      break;
    case TElement::MonthName:
      result += PaddedName(names.Months, 12, parts.Month - 1, token, fill);
      break;
    case TElement::MonthShort:
      result += CasedName(names.ShortMonths[parts.Month - 1], token.Text);
      break;
    case TElement::Day:
      result += Number(parts.Day, 2, fill);
      break;
    case TElement::WeekDay:
      // D counts Sunday as 1, one more than DayOfWeek.
      result += Number(DayOfWeek(parts) + 1, 1, fill);
      break;
    case TElement::DayName:
      result += PaddedName(names.Days, 7, DayOfWeek(parts), token, fill);
      break;
    case TElement::DayShort:
      result += CasedName(names.ShortDays[DayOfWeek(parts)], token.Text);
      break;
    case TElement::Hour12:
      // Hour 0 prints as 12 and hour 13 as 01.
      result += Number(parts.Hour % 12 == 0 ? 12 : parts.Hour % 12, 2, fill);
      break;
    case TElement::Hour24:
      result += Number(parts.Hour, 2, fill);
      break;
    case TElement::Minute:
      result += Number(parts.Minute, 2, fill);
      break;
    case TElement::Second:
      result += Number(parts.Second, 2, fill);
      break;
    case TElement::Meridian:
      // AM or PM follows the hour, not which of the two was written; only the case follows the
      // element, so "pm" gives "am" before noon.
      result += CasedName(parts.Hour < 12 ? "AM" : "PM", token.Text);
      break;
    }
  }
  return result;
}

TDateParts ParseDate(std::string_view text, std::string_view model, TDateLanguage language) {
  const TNames& names = Names(language);
  const TDateParts now = CurrentDate();
  TDateParts parts{now.Year, now.Month, 1, 0, 0, 0};
  bool pm = false;
  bool twelveHour = false;
  std::size_t pos = 0;
  for (const TToken& token : ReadModel(model)) {
    if (token.Element == TElement::FillMode) continue;
    if (token.Element == TElement::Literal) {
      if (token.Text.empty()) continue;
      // A one-character separator in the model skips any run of separators in the text, even none,
      // so "01 - 02 - 2024" matches "DD/MM/YYYY"; longer literals must match exactly, ignoring
      // case.
      if (IsSeparator(token.Text[0]) && token.Text.size() == 1) {
        while (pos < text.size() && IsSeparator(text[pos]))
          ++pos;
        continue;
      }
      if (UpperText(text.substr(pos, token.Text.size())) != UpperText(token.Text))
        throw EOciError(OraDateFormatMismatch);
      pos += token.Text.size();
      continue;
    }
    while (pos < text.size() && text[pos] == ' ')
      ++pos;
    if (pos >= text.size()) break; // the rest keeps its defaults
    switch (token.Element) {
    case TElement::Year4:
    case TElement::RoundYear4:
      parts.Year = ReadNumber(text, pos, 4);
      break;
    case TElement::Year2:
      // YY keeps the clock's century: in the 2000s, "99" gives 2099.
      parts.Year = now.Year / 100 * 100 + ReadNumber(text, pos, 2);
      break;
    case TElement::RoundYear2: {
      const int year = ReadNumber(text, pos, 2);
      // "75" gives 1975 and "07" gives 2007, whatever the clock says.
      parts.Year = (year < 50 ? 2000 : 1900) + year;
      break;
    }
    case TElement::Month:
      parts.Month = ReadNumber(text, pos, 2);
      break;
    case TElement::MonthName:
    case TElement::MonthShort: {
      const int month = ReadName(text, pos, names.Months, names.ShortMonths, 12);
      if (month < 0) throw EOciError(OraInvalidMonth);
      parts.Month = month + 1;
      break;
    }
    case TElement::Day:
      parts.Day = ReadNumber(text, pos, 2);
      break;
    case TElement::WeekDay:
      // The weekday number and name are checked only for form; they do not change the date, so a
      // wrong weekday is accepted.
      ReadNumber(text, pos, 1);
      break;
    case TElement::DayName:
    case TElement::DayShort:
      if (ReadName(text, pos, names.Days, names.ShortDays, 7) < 0) throw EOciError(OraDateFormatMismatch);
      break;
    case TElement::Hour12:
      parts.Hour = ReadNumber(text, pos, 2);
      twelveHour = true;
      break;
    case TElement::Hour24:
      parts.Hour = ReadNumber(text, pos, 2);
      break;
    case TElement::Minute:
      parts.Minute = ReadNumber(text, pos, 2);
      break;
    case TElement::Second:
      parts.Second = ReadNumber(text, pos, 2);
      break;
    case TElement::Meridian: {
      const std::string word = UpperText(text.substr(pos, 2));
      if (word != "AM" && word != "PM") throw EOciError(OraDateFormatMismatch);
      pm = word == "PM";
      pos += 2;
      break;
    }
    default:
      break;
    }
  }
  while (pos < text.size() && text[pos] == ' ')
    ++pos;
  // Only blanks may follow the last element read; anything else is ORA-01830.
  if (pos < text.size()) throw EOciError(OraFormatEndsEarly);
  if (twelveHour) {
    if (parts.Hour < 1 || parts.Hour > 12) throw EOciError(OraHourOf12);
    // 12 AM gives 0, 12 PM stays 12 and 1 PM gives 13. The PM flag counts only when HH or HH12 was
    // read; with HH24 it is ignored.
    parts.Hour = parts.Hour % 12 + (pm ? 12 : 0);
  }
  CheckDate(parts.Year, parts.Month, parts.Day, parts.Hour, parts.Minute, parts.Second);
  return parts;
}

int WeekDayNamed(std::string_view text, TDateLanguage language) {
  const TNames& names = Names(language);
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ')
    ++start;
  std::size_t pos = start;
  // The advanced pos is discarded, so any text after the name is ignored.
  const int day = ReadName(text, pos, names.Days, names.ShortDays, 7);
  if (day < 0) throw EOciError(OraInvalidWeekDay);
  return day;
}

TDateParts CurrentDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's tm rather than a shared static one; tm_year counts from 1900
  // and tm_mon from 0, hence the offsets below.
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}
