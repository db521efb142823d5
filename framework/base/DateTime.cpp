/*
 * Converts between TDateTime values (whole days counted from day 0, 1899-12-30, with the time of
 * day as the fraction), calendar fields, time stamps (a Date where 1 is 0001-01-01, plus
 * milliseconds within that day), millisecond counts and text. Decoding always goes through
 * DateTimeToTimeStamp, which rounds to the millisecond and rejects values outside the stamp range
 * with EConvertError. Now() reads a replaceable clock source, shared under a mutex, or else the
 * local system clock. FormatDateTime decodes the value once into a DateFormatter and then walks
 * the layout letter by letter. The StrTo functions walk the text with a DateScanner that takes the
 * field order from ShortDateFormat.
 */
#include "framework/base/DateTime.h"

#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"
#include "framework/base/NumberText.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <mutex>

namespace {

// Gregorian cycle lengths in days: 400 years hold 97 leap days, 100 years hold 24 and 4 years hold
// 1. DecodeStampDate peels the day count down through these blocks in that order.
constexpr int DaysPer400Years = 146097;
constexpr int DaysPer100Years = 36524;
constexpr int DaysPer4Years = 1461;
constexpr int DaysPerYear = 365;

// Time stamp Dates of 0001-01-01 and 9999-12-31.
constexpr std::int64_t FirstStampDate = 1;
constexpr std::int64_t LastStampDate = DateDelta + 2958465;

// The value is printed with the invariant settings, so the message does not depend on the user's
// separators.
[[noreturn]] void InvalidDateTimeValue(double value) {
  throw EConvertError(FloatToStr(value, InvariantFormatSettings()) + " is not a valid date-time value");
}

[[noreturn]] void InvalidTimeStamp(const TTimeStamp& stamp) {
  throw EConvertError("'" + std::to_string(stamp.Date) + "." + std::to_string(stamp.Time) +
                      "' is not a valid timestamp");
}

// A stamp is accepted when Date is at least 1 and Time is a millisecond count within one day, from
// 0 to MSecsPerDay - 1.
void ValidateTimeStamp(const TTimeStamp& stamp) {
  if (stamp.Date < FirstStampDate || stamp.Time < 0 || stamp.Time >= MSecsPerDay) InvalidTimeStamp(stamp);
}

// Pads with zeros on the left up to width; a longer number is kept whole, so Pad(12345, 4) gives
// "12345".
std::string Pad(int value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

// A time stamp Date (1 = 0001-01-01) as year, month and day.
void DecodeStampDate(std::int64_t stampDate, int& year, int& month, int& day) {
  // The days are counted from zero, so the divisions below count whole 400-, 100-, 4- and 1-year
  // blocks that have already passed.
  std::int64_t days = stampDate - 1;
  std::int64_t y = 1 + days / DaysPer400Years * 400;
  days %= DaysPer400Years;
  std::int64_t centuries = days / DaysPer100Years;
  days %= DaysPer100Years;
  if (centuries == 4) { // the last day of a 400-year cycle
    // Example: days = 146096 gives 4 centuries with 0 days left. Stepping back to 3 centuries and
    // keeping 36524 days lets the steps below land on day 365 of year 400, which is 31 December of
    // a leap year.
    --centuries;
    days += DaysPer100Years;
  }
  y += centuries * 100;
  y += days / DaysPer4Years * 4;
  days %= DaysPer4Years;
  std::int64_t years = days / DaysPerYear;
  days %= DaysPerYear;
  if (years == 4) { // the last day of a leap cycle
    --years;
    days += DaysPerYear;
  }
  y += years;
  year = static_cast<int>(y);
  month = 1;
  // The days left are zero-based within the year. Example: 59 in a leap year takes away January's
  // 31 to leave 28; since 28 < 29 the month is February and the day is 29.
  while (days >= DaysInAMonth(year, month)) {
    days -= DaysInAMonth(year, month);
    ++month;
  }
  day = static_cast<int>(days) + 1;
}

// The milliseconds are the part of the system_clock time past the whole seconds that to_time_t
// gives, and anything outside 0..999 becomes 0. localtime_r, from POSIX, fills in the local
// broken-down time.
std::tm LocalNow(int& msec) {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto sinceEpoch = now.time_since_epoch();
  msec = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - std::chrono::seconds(seconds))
          .count());
  if (msec < 0 || msec > 999) msec = 0;
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

// The source is held through a shared_ptr, so Now can copy it while holding the lock and call it
// after the lock is released.
std::mutex ClockSourceLock;
std::shared_ptr<const TClockSource> CustomClockSource; // guarded by ClockSourceLock

// tm_sec can be 60 during a leap second; EncodeTime would reject that, so it is clamped to 59.
TDateTime SystemNow() {
  int msec = 0;
  std::tm local = LocalNow(msec);
  return ComposeDateTime(
      EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
      EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, msec));
}

} // namespace

// --- Calendar ----------------------------------------------------------------------

bool IsLeapYear(int year) {
  // Gregorian rule: 1900 is not a leap year and 2000 is.
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month) {
  static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1..12 gives 0, so TryEncodeDate rejects every day in it.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : lengths[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
    return false;
  // The sum is the stamp Date: the day in the month, plus the earlier months, plus 365 days and
  // the leap days for each full year before. For 0001-01-01 it is 1. Subtracting DateDelta moves
  // the origin to day 0.
  std::int64_t days = day;
  for (int m = 1; m < month; ++m)
    days += DaysInAMonth(year, m);
  std::int64_t y = year - 1;
  days += y * 365 + y / 4 - y / 100 + y / 400 - DateDelta;
  date = static_cast<double>(days);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime date;
  if (!TryEncodeDate(year, month, day, date))
    throw EConvertError("Invalid argument to date encode (" + Pad(year, 4) + "-" + Pad(month, 2) + "-" +
                        Pad(day, 2) + ")");
  return date;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
  if (hour < 0 || hour >= HoursPerDay || min < 0 || min >= MinsPerHour || sec < 0 || sec >= SecsPerMin ||
      msec < 0 || msec >= MSecsPerSec)
    return false;
  // Example: 12:00:00.000 is 43,200,000 ms, and dividing by 86,400,000 gives 0.5.
  std::int64_t ms =
      ((static_cast<std::int64_t>(hour) * MinsPerHour + min) * SecsPerMin + sec) * MSecsPerSec + msec;
  time = static_cast<double>(ms) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime time;
  if (!TryEncodeTime(hour, min, sec, msec, time))
    throw EConvertError("Invalid argument to time encode (" + Pad(hour, 2) + ":" + Pad(min, 2) + ":" +
                        Pad(sec, 2) + "." + Pad(msec, 3) + ")");
  return time;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec, TDateTime& value) {
  TDateTime date;
  TDateTime time;
  if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, min, sec, msec, time)) return false;
  value = ComposeDateTime(date, time);
  return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  return ComposeDateTime(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

bool TryDecodeDate(TDateTime value, int& year, int& month, int& day) {
  // DecodeDate fails only through DateTimeToTimeStamp's EConvertError for values outside the stamp
  // range; that is the failure turned into false here.
  try {
    DecodeDate(value, year, month, day);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  DecodeStampDate(DateTimeToTimeStamp(value).Date, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
  // Going through the stamp rounds to the nearest millisecond, so a value a hair below a whole day
  // decodes as midnight of the next day. Time is never negative, so -1.25 decodes to 06:00.
  int ms = DateTimeToTimeStamp(value).Time;
  hour = ms / (MinsPerHour * SecsPerMin * MSecsPerSec);
  ms %= MinsPerHour * SecsPerMin * MSecsPerSec;
  min = ms / (SecsPerMin * MSecsPerSec);
  ms %= SecsPerMin * MSecsPerSec;
  sec = ms / MSecsPerSec;
  msec = ms % MSecsPerSec;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, min, sec, msec);
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  // Keeps the whole days of date and the unsigned fraction of time. The fraction moves away from
  // zero, so date -1 with time 0.25 gives -1.25, read as day -1 at 06:00.
  double day = std::trunc(date.Value);
  double fraction = std::fabs(time.Value - std::trunc(time.Value));
  return day >= 0 ? day + fraction : day - fraction;
}

TDateTime DateOf(TDateTime value) {
  return std::trunc(value.Value);
}

TDateTime TimeOf(TDateTime value) {
  // The unsigned fraction, so -1.25 gives 0.25, the same time of day that DecodeTime reports.
  return std::fabs(value.Value - std::trunc(value.Value));
}

int DayOfWeek(TDateTime value) {
  // Stamp Date 1 (0001-01-01) gives 1 % 7 + 1 = 2. The formatter treats 0 as Sunday, so the result
  // runs from 1 for Sunday to 7 for Saturday.
  return static_cast<int>(DateTimeToTimeStamp(value).Date % 7) + 1;
}

TDateTime IncMonth(TDateTime value, int months) {
  int year = 0;
  int month = 0;
  int day = 0;
  DecodeDate(value, year, month, day);
  // Months are counted from year 0 and split back with floor division, so a negative index still
  // gives a month in 1..12. Example: 31 January plus 1 month lands in February and the day is cut
  // to 28 or 29. A year outside 1..9999 makes EncodeDate throw. The time of day is kept.
  std::int64_t index = static_cast<std::int64_t>(year) * 12 + (month - 1) + months;
  auto newYear = static_cast<int>(index >= 0 ? index / 12 : (index - 11) / 12);
  int newMonth = static_cast<int>(index - static_cast<std::int64_t>(newYear) * 12) + 1;
  int length = DaysInAMonth(newYear, newMonth);
  if (day > length) day = length;
  return ComposeDateTime(EncodeDate(newYear, newMonth, day), TimeOf(value));
}

TDateTime Date() {
  return DateOf(Now());
}

TDateTime Time() {
  // Decoded and encoded again: the fraction of a date-time is not exactly the
  // time of day that EncodeTime gives.
  int hour = 0;
  int min = 0;
  int sec = 0;
  int msec = 0;
  DecodeTime(Now(), hour, min, sec, msec);
  return EncodeTime(hour, min, sec, msec);
}

TDateTime Now() {
  // The source is copied under the lock and called outside it. A source that calls Now or
  // SetClockSource therefore cannot deadlock, and a replacement made during the call keeps the old
  // source alive until the call returns.
  std::shared_ptr<const TClockSource> source;
  {
    std::lock_guard<std::mutex> guard(ClockSourceLock);
    source = CustomClockSource;
  }
  return source ? (*source)() : SystemNow();
}

int CurrentYear() {
  int year = 0;
  int month = 0;
  int day = 0;
  DecodeDate(Now(), year, month, day);
  return year;
}

void SetClockSource(TClockSource source) {
  std::lock_guard<std::mutex> guard(ClockSourceLock);
  // An empty source brings back the system clock.
  CustomClockSource = source ? std::make_shared<const TClockSource>(std::move(source)) : nullptr;
}

// --- Time stamps -------------------------------------------------------------------

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  double v = value.Value;
  // A cheap range test first so that the millisecond count cannot overflow.
  if (!std::isfinite(v) || v < MinDateTime - 1 || v > MaxDateTime + 1) InvalidDateTimeValue(v);
  // Example: -1.25 gives ms = -108,000,000. Days becomes -1 (towards zero), so the stamp Date is
  // DateDelta - 1 and Time is 21,600,000, which is 06:00.
  auto ms = static_cast<std::int64_t>(RoundHalfEven(v * MSecsPerDay));
  std::int64_t days = ms / MSecsPerDay; // towards zero: the fraction is the time on both sides of day 0
  std::int64_t stampDate = DateDelta + days;
  if (stampDate < FirstStampDate || stampDate > LastStampDate) InvalidDateTimeValue(v);
  TTimeStamp stamp;
  stamp.Date = static_cast<std::int32_t>(stampDate);
  // Time is taken from the absolute millisecond count, so it is never negative.
  stamp.Time = static_cast<std::int32_t>((ms < 0 ? -ms : ms) % MSecsPerDay);
  return stamp;
}

namespace {

// The time stamp milliseconds of day 0, 1899-12-30 00:00.
constexpr std::int64_t DayZeroMSecs = std::int64_t{DateDelta} * MSecsPerDay;
// Milliseconds from this on make a time stamp Date that does not fit.
constexpr double MSecsLimit = static_cast<double>(std::int64_t{0x7FFFFFFF} * MSecsPerDay);

// The conversions of a stamp known to be valid: the millisecond conversions make
// their stamps themselves and need not check them again.
TDateTime ValidStampToDateTime(const TTimeStamp& stamp) {
  // The inverse of DateTimeToTimeStamp: before day 0 the time is subtracted, because the fraction
  // of a negative value counts away from zero.
  std::int64_t ms = (static_cast<std::int64_t>(stamp.Date) - DateDelta) * MSecsPerDay;
  ms = ms >= 0 ? ms + stamp.Time : ms - stamp.Time;
  return static_cast<double>(ms) / MSecsPerDay;
}

double ValidStampToMSecs(const TTimeStamp& stamp) {
  // Milliseconds counted from stamp Date 0, so 0001-01-01 00:00 is MSecsPerDay. MSecsToTimeStamp
  // accepts the same range.
  return static_cast<double>(static_cast<std::int64_t>(stamp.Date) * MSecsPerDay + stamp.Time);
}

} // namespace

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
  ValidateTimeStamp(stamp);
  return ValidStampToDateTime(stamp);
}

double TimeStampToMSecs(const TTimeStamp& stamp) {
  ValidateTimeStamp(stamp);
  return ValidStampToMSecs(stamp);
}

TTimeStamp MSecsToTimeStamp(double msecs) {
  double rounded = RoundHalfEven(msecs);
  // Below MSecsPerDay the Date would be 0. From MSecsLimit on, the Date would not fit in 32 bits.
  if (!std::isfinite(rounded) || rounded < MSecsPerDay || rounded >= MSecsLimit)
    throw EConvertError("'" + FloatToStr(msecs, InvariantFormatSettings()) +
                        "' is not a valid timestamp in milliseconds");
  auto ms = static_cast<std::int64_t>(rounded);
  TTimeStamp stamp;
  stamp.Date = static_cast<std::int32_t>(ms / MSecsPerDay);
  stamp.Time = static_cast<std::int32_t>(ms % MSecsPerDay);
  return stamp;
}

// Every record read and write of a date comes through these two. From day 0 on,
// a time stamp's milliseconds are day 0's plus the value's own, so the usual
// values need no split into days and times; the others go through the stamp,
// which DateTimeToTimeStamp gives only within 0001-01-01 .. 9999-12-31 and
// MSecsToTimeStamp only from day 1 with a time within the day.
// Both work in doubles: the millisecond counts involved are whole numbers far
// below 2^53, so the sums are exact and equal to the sums of integers.
double DateTimeToMSecs(TDateTime value) {
  // For a non-negative value the stamp's milliseconds are (DateDelta + days) * MSecsPerDay + time,
  // which equals DayZeroMSecs plus the value in milliseconds. Negative values subtract their time,
  // so they go through the stamp.
  if (value.Value >= 0 && value.Value <= MaxDateTime.Value)
    return static_cast<double>(DayZeroMSecs) + RoundHalfEven(value.Value * MSecsPerDay);
  return ValidStampToMSecs(DateTimeToTimeStamp(value));
}

TDateTime MSecsToDateTime(double msecs) {
  if (msecs >= static_cast<double>(DayZeroMSecs) && msecs < MSecsLimit)
    return (RoundHalfEven(msecs) - static_cast<double>(DayZeroMSecs)) / MSecsPerDay;
  return ValidStampToDateTime(MSecsToTimeStamp(msecs));
}

// --- Formatting --------------------------------------------------------------------

namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool StartsWithText(std::string_view s, std::size_t pos, std::string_view prefix) {
  // Matches ASCII letters without regard to case; pos must not exceed s.size(). An empty prefix
  // never matches.
  if (prefix.empty() || s.size() - pos < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Upper(s[pos + i]) != Upper(prefix[i])) return false;
  return true;
}

class DateFormatter {
public:
  DateFormatter(TDateTime value, const FormatSettings& settings) : FSettings(settings) {
    // Throws EConvertError for values outside 0001..9999, so FormatDateTime does too.
    TTimeStamp stamp = DateTimeToTimeStamp(value);
    DecodeStampDate(stamp.Date, FYear, FMonth, FDay);
    FDayOfWeek = static_cast<int>(stamp.Date % 7); // 0 = Sunday
    int ms = stamp.Time;
    // Fields come from the rounded stamp milliseconds, so the text shows the same time that
    // DecodeTime gives.
    FHour = ms / 3600000;
    FMin = ms / 60000 % 60;
    FSec = ms / 1000 % 60;
    FMSec = ms % 1000;
  }

  std::string Run(std::string_view format) {
    // An empty layout means "c". FOut is moved out, so each formatter serves one Run;
    // FormatDateTime builds a new one for each call.
    Append(format.empty() ? std::string_view("c") : format, 0);
    return std::move(FOut);
  }

private:
  // The layouts of the settings may refer to each other ("ddddd" inside
  // ShortDateFormat); two levels of nesting are enough for any sensible settings and
  // keep a circular one finite.
  static constexpr int MaxDepth = 2;

  void Append(std::string_view format, int depth) {
    // Run starts at depth 0, so layouts nested three deep are dropped silently.
    if (depth > MaxDepth) return;
    char lastToken = ' ';
    std::size_t i = 0;
    while (i < format.size()) {
      char c = format[i];
      if (!IsAsciiLetter(c)) {
        ++i;
        AppendSymbol(format, c, i);
        continue;
      }
      char token = Upper(c);
      // A run counts the same letter in either case, so "dDdd" is a run of 4 D's.
      std::size_t count = 1;
      while (i + count < format.size() && Upper(format[i + count]) == token)
        ++count;
      if (token == 'A') { // markers are matched on the text, not on a run of letters
        AppendMarker(format, i);
        lastToken = token;
        continue;
      }
      std::size_t next = i + count;
      // lastToken changes only on letters, so in "hh:mm" the M run follows H and means minutes,
      // while "mm" at the start means month.
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
      switch (token) {
      case 'Y':
        // "y" and "yy" give the last two digits; "yyy" and longer give four.
        FOut += count <= 2 ? Pad(FYear % 100, 2) : Pad(FYear, 4);
        break;
      case 'M':
        // "m" and "mm" give the number with 1 or 2 digits, "mmm" the short name and four or more
        // letters the long name.
        if (count <= 2)
          FOut += Pad(FMonth, static_cast<int>(count));
        else
          FOut += count == 3 ? FSettings.ShortMonthNames[FMonth - 1] : FSettings.LongMonthNames[FMonth - 1];
        break;
      case 'D':
        // "d"/"dd" give the day number, "ddd"/"dddd" the day names, "ddddd" the short date layout
        // and six or more the long date layout.
        if (count <= 2)
          FOut += Pad(FDay, static_cast<int>(count));
        else if (count == 3)
          FOut += FSettings.ShortDayNames[FDayOfWeek];
        else if (count == 4)
          FOut += FSettings.LongDayNames[FDayOfWeek];
        else if (count == 5)
          Append(FSettings.ShortDateFormat, depth + 1);
        else
          Append(FSettings.LongDateFormat, depth + 1);
        break;
      case 'H': {
        int hour = FHour;
        // On the 12-hour clock 0 becomes 12, 13..23 become 1..11, and 12 stays 12.
        if (TwelveHourClock(format, next)) hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
        FOut += Pad(hour, count >= 2 ? 2 : 1);
        break;
      }
      case 'N':
        FOut += Pad(FMin, count >= 2 ? 2 : 1);
        break;
      case 'S':
        FOut += Pad(FSec, count >= 2 ? 2 : 1);
        break;
      case 'Z':
        // "z" is not padded; "zz" and longer give three digits.
        FOut += Pad(FMSec, count >= 2 ? 3 : 1);
        break;
      case 'T':
        Append(count == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, depth + 1);
        break;
      case 'C':
        Append(FSettings.ShortDateFormat, depth + 1);
        // The time is added only when the hour, minute or second is non-zero; milliseconds alone
        // do not bring it in.
        if (FHour != 0 || FMin != 0 || FSec != 0) {
          FOut += ' ';
          Append(FSettings.LongTimeFormat, depth + 1);
        }
        break;
      default:
        // Letters with no meaning here, such as 'x', are copied as written, with the whole run.
        FOut.append(format.substr(i, count));
        break;
      }
      i = next;
    }
  }

  void AppendSymbol(std::string_view format, char c, std::size_t& i) {
    // i already points past c. Quoted text is copied without its quotes, up to the matching quote,
    // or to the end when the quote is not closed.
    switch (c) {
    case '/':
      FOut += FSettings.DateSeparator;
      break;
    case ':':
      FOut += FSettings.TimeSeparator;
      break;
    case '\'':
    case '"': {
      std::size_t close = format.find(c, i);
      if (close == std::string_view::npos) close = format.size();
      FOut.append(format.substr(i, close - i));
      i = close < format.size() ? close + 1 : close;
      break;
    }
    default:
      FOut += c;
      break;
    }
  }

  // At an 'A' or 'a': "am/pm", "a/p" or "ampm", or else the letter itself.
  void AppendMarker(std::string_view format, std::size_t& i) {
    bool afternoon = FHour >= 12;
    if (StartsWithText(format, i, "am/pm")) {
      // The text comes from the layout itself, so its case is kept: "AM/PM" at 15:00 gives "PM".
      FOut.append(format.substr(afternoon ? i + 3 : i, 2));
      i += 5;
    } else if (StartsWithText(format, i, "a/p")) {
      // "a/p" gives the single letter before or after the slash.
      FOut += format[afternoon ? i + 2 : i];
      i += 3;
    } else if (StartsWithText(format, i, "ampm")) {
      FOut += afternoon ? FSettings.TimePMString : FSettings.TimeAMString;
      i += 4;
    } else {
      FOut += format[i];
      ++i;
    }
  }

  // An hour is on the 12-hour clock when a marker follows it before the next hour
  // (text inside quotes does not count).
  static bool TwelveHourClock(std::string_view format, std::size_t from) {
    // The first unquoted 'a' after the hour decides the result; when it does not start a marker,
    // the hour stays on the 24-hour clock.
    char quote = 0;
    for (std::size_t i = from; i < format.size(); ++i) {
      char c = format[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == 'h' || c == 'H') {
        return false;
      } else if (c == 'a' || c == 'A') {
        return StartsWithText(format, i, "am/pm") || StartsWithText(format, i, "a/p") ||
               StartsWithText(format, i, "ampm");
      }
    }
    return false;
  }

  const FormatSettings& FSettings;
  std::string FOut;
  int FYear = 0, FMonth = 0, FDay = 0, FDayOfWeek = 0;
  int FHour = 0, FMin = 0, FSec = 0, FMSec = 0;
};

} // namespace

std::string FormatDateTime(std::string_view format, TDateTime value, const FormatSettings& settings) {
  return DateFormatter(value, settings).Run(format);
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, *GetFormatSettings());
}

std::string DateToStr(TDateTime value, const FormatSettings& settings) {
  // "ddddd" expands to ShortDateFormat, "tt" to LongTimeFormat and "c" to both.
  return FormatDateTime("ddddd", value, settings);
}
std::string DateToStr(TDateTime value) {
  return DateToStr(value, *GetFormatSettings());
}

std::string TimeToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime("tt", value, settings);
}
std::string TimeToStr(TDateTime value) {
  return TimeToStr(value, *GetFormatSettings());
}

std::string DateTimeToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}
std::string DateTimeToStr(TDateTime value) {
  return DateTimeToStr(value, *GetFormatSettings());
}

// --- Reading -----------------------------------------------------------------------

namespace {

enum class DateOrder { MDY, DMY, YMD };

// The first of D, M, Y (or E, the era year) in the layout decides.
DateOrder DateOrderOf(std::string_view format) {
  // Example: "dd/mm/yyyy" gives DMY. A layout without D, M, Y or E falls back to MDY.
  for (char c : format) {
    switch (Upper(c)) {
    case 'D':
      return DateOrder::DMY;
    case 'M':
      return DateOrder::MDY;
    case 'Y':
    case 'E':
      return DateOrder::YMD;
    default:
      break;
    }
  }
  return DateOrder::MDY;
}

class DateScanner {
public:
  DateScanner(std::string_view text, const FormatSettings& settings) : FText(text), FSettings(settings) {}

  bool AtEnd() const { return FPos >= FText.size(); }

  bool ScanDate(TDateTime& date) {
    int n1 = 0, n2 = 0, n3 = 0;
    int len1 = 0, len3 = 0;
    // A date needs at least two numbers joined by the date separator; blanks around them are
    // skipped.
    if (!ScanNumber(n1, len1) || !ScanChar(FSettings.DateSeparator)) return false;
    int len2 = 0;
    if (!ScanNumber(n2, len2)) return false;
    int year = 0, month = 0, day = 0;
    DateOrder order = DateOrderOf(FSettings.ShortDateFormat);
    if (ScanChar(FSettings.DateSeparator)) {
      if (!ScanNumber(n3, len3)) return false;
      int yearLength = 0;
      switch (order) {
      case DateOrder::MDY:
        month = n1, day = n2, year = n3, yearLength = len3;
        break;
      case DateOrder::DMY:
        day = n1, month = n2, year = n3, yearLength = len3;
        break;
      case DateOrder::YMD:
        year = n1, month = n2, day = n3, yearLength = len1;
        break;
      }
      // A year written with one or two digits is expanded; "0024" has four digits and stays year
      // 24.
      if (yearLength <= 2) year = ExpandYear(year);
    } else {
      // With only two numbers the current year is used, and a YMD layout reads them as month then
      // day.
      year = CurrentYear();
      if (order == DateOrder::DMY)
        day = n1, month = n2;
      else
        month = n1, day = n2;
    }
    // One trailing separator is allowed, as in "1/2/".
    ScanChar(FSettings.DateSeparator);
    ScanBlanks();
    return TryEncodeDate(year, month, day, date);
  }

  bool ScanTime(TDateTime& time) {
    // The marker may come before the time or after it.
    int baseHour = ScanMarker();
    if (baseHour >= 0) ScanBlanks();
    int hour = 0, min = 0, sec = 0, msec = 0;
    int length = 0;
    if (!ScanNumber(hour, length)) return false;
    if (ScanChar(FSettings.TimeSeparator)) {
      if (!ScanNumber(min, length)) return false;
      if (ScanChar(FSettings.TimeSeparator)) {
        if (!ScanNumber(sec, length)) return false;
        // A fraction of a second is read only after the seconds.
        if (ScanChar(FSettings.DecimalSeparator) && !ScanFraction(msec)) return false;
      }
    }
    if (baseHour < 0) baseHour = ScanMarker();
    if (baseHour >= 0) {
      // With a marker the hour must be 1..12. 12 becomes 0 and then the base is added: "12 AM" is
      // 0, "12 PM" is 12 and "1 PM" is 13.
      if (hour == 0 || hour > 12) return false;
      if (hour == 12) hour = 0;
      hour += baseHour;
    }
    ScanBlanks();
    return TryEncodeTime(hour, min, sec, msec, time);
  }

private:
  void ScanBlanks() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t'))
      ++FPos;
  }

  bool ScanChar(char c) {
    ScanBlanks();
    if (FPos >= FText.size() || FText[FPos] != c) return false;
    ++FPos;
    return true;
  }

  // Up to four digits are taken (a number stops growing once it reaches 1000).
  bool ScanNumber(int& number, int& length) {
    ScanBlanks();
    std::size_t start = FPos;
    int n = 0;
    // n reaches at most 1234 before it passes 1000, so "12345" leaves the "5" unread and the
    // caller's end test fails.
    while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9' && n < 1000) {
      n = n * 10 + (FText[FPos] - '0');
      ++FPos;
    }
    if (FPos == start) return false;
    number = n;
    length = static_cast<int>(FPos - start);
    return true;
  }

  // Digits after the decimal separator as a fraction of a second, to the millisecond.
  bool ScanFraction(int& msec) {
    std::size_t start = FPos;
    int value = 0;
    int digits = 0;
    while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') {
      // Digits past the third are consumed but dropped, so ".1239" gives 123 and ".5" gives 500.
      if (digits < 3) {
        value = value * 10 + (FText[FPos] - '0');
        ++digits;
      }
      ++FPos;
    }
    if (FPos == start) return false;
    while (digits < 3)
      value *= 10, ++digits;
    msec = value;
    return true;
  }

  bool ScanText(std::string_view symbol) {
    if (symbol.empty()) return false;
    // On a mismatch the position goes back to where it was, including the blanks that were
    // skipped.
    std::size_t saved = FPos;
    ScanBlanks();
    if (StartsWithText(FText, FPos, symbol)) {
      FPos += symbol.size();
      return true;
    }
    FPos = saved;
    return false;
  }

  // 0 for a morning marker, 12 for an afternoon marker, -1 for none.
  int ScanMarker() {
    // The settings strings are tried first, then plain "AM" and "PM" in any case; ScanText never
    // matches an empty settings string.
    if (ScanText(FSettings.TimeAMString) || ScanText("AM")) return 0;
    if (ScanText(FSettings.TimePMString) || ScanText("PM")) return 12;
    return -1;
  }

  int ExpandYear(int year) const {
    // Example: with a current year of 2030 and a window of 50, centuryBase is 1980, so 24 becomes
    // 1924 and, being below 1980, 2024, while 85 becomes 1985. With a window of 0 the current
    // century is used as it is.
    int window = FSettings.TwoDigitYearCenturyWindow;
    int centuryBase = CurrentYear() - window;
    year += centuryBase / 100 * 100;
    if (window > 0 && year < centuryBase) year += 100;
    return year;
  }

  std::string_view FText;
  const FormatSettings& FSettings;
  std::size_t FPos = 0;
};

[[noreturn]] void InvalidText(std::string_view text, const char* what) {
  throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
}

} // namespace

bool TryStrToDate(std::string_view text, TDateTime& value, const FormatSettings& settings) {
  DateScanner scanner(text, settings);
  TDateTime date;
  // The whole text must be used up; ScanDate has already skipped trailing blanks.
  if (!scanner.ScanDate(date) || !scanner.AtEnd()) return false;
  value = date;
  return true;
}

bool TryStrToDate(std::string_view text, TDateTime& value) {
  return TryStrToDate(text, value, *GetFormatSettings());
}

TDateTime StrToDate(std::string_view text, const FormatSettings& settings) {
  TDateTime value;
  if (!TryStrToDate(text, value, settings)) InvalidText(text, "date");
  return value;
}

TDateTime StrToDate(std::string_view text) {
  return StrToDate(text, *GetFormatSettings());
}

bool TryStrToTime(std::string_view text, TDateTime& value, const FormatSettings& settings) {
  DateScanner scanner(text, settings);
  TDateTime time;
  if (!scanner.ScanTime(time) || !scanner.AtEnd()) return false;
  value = time;
  return true;
}

bool TryStrToTime(std::string_view text, TDateTime& value) {
  return TryStrToTime(text, value, *GetFormatSettings());
}

TDateTime StrToTime(std::string_view text, const FormatSettings& settings) {
  TDateTime value;
  if (!TryStrToTime(text, value, settings)) InvalidText(text, "time");
  return value;
}

TDateTime StrToTime(std::string_view text) {
  return StrToTime(text, *GetFormatSettings());
}

bool TryStrToDateTime(std::string_view text, TDateTime& value, const FormatSettings& settings) {
  DateScanner scanner(text, settings);
  TDateTime date;
  // First a date alone, then a date followed by a time.
  if (scanner.ScanDate(date)) {
    if (scanner.AtEnd()) {
      value = date;
      return true;
    }
    TDateTime time;
    if (scanner.ScanTime(time) && scanner.AtEnd()) {
      value = ComposeDateTime(date, time);
      return true;
    }
  }
  // Starts again on the whole text with a new scanner, so text such as "14:30", which fails
  // ScanDate, is read as a time only.
  return TryStrToTime(text, value, settings);
}

bool TryStrToDateTime(std::string_view text, TDateTime& value) {
  return TryStrToDateTime(text, value, *GetFormatSettings());
}

TDateTime StrToDateTime(std::string_view text, const FormatSettings& settings) {
  TDateTime value;
  if (!TryStrToDateTime(text, value, settings)) InvalidText(text, "date and time");
  return value;
}

TDateTime StrToDateTime(std::string_view text) {
  return StrToDateTime(text, *GetFormatSettings());
}
