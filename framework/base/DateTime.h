#pragma once
// The framework's date-time and its calendar and text conversions.
//
// TDateTime is a day count held in a double: the integral part counts whole days since
// 1899-12-30 (day 0), the fraction is the time of day (0.25 = 06:00). Dates before
// 1899-12-30 are negative, and their time is still the fraction, counted away from
// zero: -1.25 is 1899-12-29 06:00, not 1899-12-28 18:00. Arithmetic on the double
// therefore works for days and times on the same side of day 0; ComposeDateTime puts a
// date and a time together on either side.
//
// Supported dates: 0001-01-01 (-693593) to 9999-12-31 (2958465). Decoding a value
// outside that range, or one that is not finite, raises EConvertError.
//
// A time stamp counts whole days from 0001-01-01 (which is Date 1) and the
// milliseconds of the day. Its millisecond form, Date * 86,400,000 + Time held in a
// double, is the record store's native date form.
//
// Text follows a FormatSettings value (FormatSettings.h); each conversion has a form
// with explicit settings and one using the current process-wide settings. Text that is
// not a date or time raises EConvertError naming the text:
//   "'31/02/2024' is not a valid date"
//   "'25:00' is not a valid time"
//   "'x' is not a valid date and time"

#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

struct FormatSettings;

// A double with a type of its own, so that overloads (Variant's constructors above
// all) can tell a date from a plain number. It converts to and from double freely:
// `dt + 1` is a double one day later, and assigning it back gives a TDateTime.
// Comparisons are its own, against another TDateTime or any number, so that they
// never compete with those of classes it converts to (Variant).
struct TDateTime {
  double Value = 0;

  constexpr TDateTime() = default;
  constexpr TDateTime(double value) : Value(value) {}
  constexpr operator double() const { return Value; }

  constexpr TDateTime& operator+=(double days) {
    Value += days;
    return *this;
  }
  constexpr TDateTime& operator-=(double days) {
    Value -= days;
    return *this;
  }

  friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.Value == b.Value; }
  friend constexpr std::partial_ordering operator<=>(TDateTime a, TDateTime b) { return a.Value <=> b.Value; }
  template <class T>
  requires std::is_arithmetic_v<T>
  friend constexpr bool operator==(TDateTime a, T b) { return a.Value == static_cast<double>(b); }
  template <class T>
  requires std::is_arithmetic_v<T>
  friend constexpr std::partial_ordering operator<=>(TDateTime a, T b) {
    return a.Value <=> static_cast<double>(b);
  }
};

constexpr int HoursPerDay = 24;
constexpr int MinsPerHour = 60;
constexpr int SecsPerMin = 60;
constexpr int MSecsPerSec = 1000;
constexpr int MinsPerDay = HoursPerDay * MinsPerHour;
constexpr int SecsPerDay = MinsPerDay * SecsPerMin;
constexpr int MSecsPerDay = SecsPerDay * MSecsPerSec;

// Days from 0001-01-01 to 1899-12-30: the time stamp Date of day 0 of TDateTime.
constexpr int DateDelta = 693594;

constexpr TDateTime MinDateTime = -693593.0;        // 0001-01-01 00:00
constexpr TDateTime MaxDateTime = 2958465.99999999; // 9999-12-31 23:59:59.999

struct TTimeStamp {
  std::int32_t Time = 0; // milliseconds since midnight, 0 .. 86,399,999
  std::int32_t Date = 0; // days since 0001-01-01, plus one
};

// --- Calendar ----------------------------------------------------------------------

// Gregorian rule: divisible by 4, except centuries not divisible by 400.
bool IsLeapYear(int year);
// Length of a month (1-12) of a year; 0 for a month outside 1-12.
int DaysInAMonth(int year, int month);

// Years 1-9999, months 1-12, days within the month. EncodeDate raises EConvertError
// "Invalid argument to date encode (2023-02-29)" for anything else.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);

// Hours 0-23, minutes and seconds 0-59, milliseconds 0-999. EncodeTime raises
// EConvertError "Invalid argument to time encode (24:00:00.000)" for anything else.
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec, TDateTime& value);

// Decoding rounds to the nearest millisecond first, so 23:59:59.9996 decodes as
// midnight of the next day.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
bool TryDecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);

// The date `date` (its integral part) at the time of day `time` (its fraction).
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
// The whole day: the integral part, truncated towards zero.
TDateTime DateOf(TDateTime value);
// The time of day: the fraction, always positive.
TDateTime TimeOf(TDateTime value);

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// The same day `months` months later (earlier when negative), moved back to the
// month's last day when the month is shorter; the time of day is kept.
TDateTime IncMonth(TDateTime value, int months = 1);

// Today at midnight, the current time of day, and both together (local time).
TDateTime Date();
TDateTime Time();
TDateTime Now();
// The year of Now().
int CurrentYear();

// Replaces the clock behind Date, Time, Now and the current year of two-digit
// year expansion, so that tests can pin today. An empty source restores the
// system's local time.
using TClockSource = std::function<TDateTime()>;
void SetClockSource(TClockSource source);

// --- Time stamps -------------------------------------------------------------------

TTimeStamp DateTimeToTimeStamp(TDateTime value);
// EConvertError "'0.-1' is not a valid timestamp" when Date < 1 or Time is outside a day.
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);
double TimeStampToMSecs(const TTimeStamp& stamp);
// Rounds to a whole millisecond first, halves to even. EConvertError when the result
// lies before 0001-01-01 or is not finite.
TTimeStamp MSecsToTimeStamp(double msecs);

// The record store's native millisecond form: DateTimeToTimeStamp then TimeStampToMSecs,
// and back through MSecsToTimeStamp and TimeStampToDateTime.
double DateTimeToMSecs(TDateTime value);
TDateTime MSecsToDateTime(double msecs);
// A date and time as it comes back from the millisecond form. A whole day after day 0
// comes back as it went (its milliseconds are exact) and needs no conversion: dates
// read from a record mostly are.
inline TDateTime DateTimeThroughMSecs(TDateTime value) {
  if (value.Value > 0 && value.Value <= MaxDateTime.Value &&
      static_cast<double>(static_cast<std::int32_t>(value.Value)) == value.Value)
    return value;
  return MSecsToDateTime(DateTimeToMSecs(value));
}

// --- Text --------------------------------------------------------------------------

// FormatDateTime tokens (letters in either case):
//   d dd          day, without / with leading zero
//   ddd dddd      short / long day name
//   ddddd dddddd  the whole date in ShortDateFormat / LongDateFormat
//   m mm          month, without / with leading zero (minutes right after h or hh)
//   mmm mmmm      short / long month name
//   yy yyyy       two-digit / four-digit year (y is yy, yyy is yyyy)
//   h hh          hour, without / with leading zero (12-hour when am/pm follows)
//   n nn          minute;   s ss  second;   z zzz  millisecond (zzz: three digits)
//   t tt          the time in ShortTimeFormat / LongTimeFormat
//   c             ShortDateFormat, then LongTimeFormat unless the time is midnight
//   am/pm a/p     "am"/"pm" or "a"/"p", in the letter case written in the format
//   ampm          TimeAMString / TimePMString
//   /  :          DateSeparator / TimeSeparator
//   '...' "..."   literal text
// Any other character is copied as it stands. An empty format means "c".
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string FormatDateTime(std::string_view format, TDateTime value, const FormatSettings& settings);

// ShortDateFormat; LongTimeFormat; ShortDateFormat plus LongTimeFormat unless midnight.
std::string DateToStr(TDateTime value);
std::string DateToStr(TDateTime value, const FormatSettings& settings);
std::string TimeToStr(TDateTime value);
std::string TimeToStr(TDateTime value, const FormatSettings& settings);
std::string DateTimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value, const FormatSettings& settings);

// Reading dates: two or three numbers separated by DateSeparator, in the order of
// ShortDateFormat (day-month-year for "dd/mm/yyyy"); blanks around them are allowed.
// Without a year, the current year. A year of one or two digits is placed by
// TwoDigitYearCenturyWindow. At most four digits per number.
//
// Reading times: hour, then optionally TimeSeparator and minutes, then optionally
// TimeSeparator and seconds, then optionally DecimalSeparator and a fraction of a
// second (".5" is 500 ms; digits beyond the third are ignored). An AM/PM marker
// (TimeAMString/TimePMString or the English "AM"/"PM", any case) before or after
// makes it a 12-hour time with hours 1-12.
//
// A date and time is a date, then blanks and a time; a text that is only a time is
// also accepted (the date is then 1899-12-30).
TDateTime StrToDate(std::string_view text);
TDateTime StrToDate(std::string_view text, const FormatSettings& settings);
bool TryStrToDate(std::string_view text, TDateTime& value);
bool TryStrToDate(std::string_view text, TDateTime& value, const FormatSettings& settings);
TDateTime StrToTime(std::string_view text);
TDateTime StrToTime(std::string_view text, const FormatSettings& settings);
bool TryStrToTime(std::string_view text, TDateTime& value);
bool TryStrToTime(std::string_view text, TDateTime& value, const FormatSettings& settings);
TDateTime StrToDateTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text, const FormatSettings& settings);
bool TryStrToDateTime(std::string_view text, TDateTime& value);
bool TryStrToDateTime(std::string_view text, TDateTime& value, const FormatSettings& settings);
