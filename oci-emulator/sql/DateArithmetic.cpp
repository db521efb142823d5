/*
 * Does Oracle date arithmetic by turning a TDateParts into days since 1970-01-01, and then into
 * seconds, computing there, and converting back through FromSeconds, which refuses years outside
 * 1-9999. For TRUNC and ROUND on dates, UnitOf maps the format model to a TUnit. UnitBounds then
 * gives the start of that unit and of the next one in seconds, and RoundsUp picks between the two.
 * Month arithmetic works on a month index instead and clamps the day to the end of the month.
 */
#include "oci-emulator/sql/DateArithmetic.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/Storage.h"
#include "oci-emulator/sql/TextCase.h"

#include <cmath>
#include <utility>

namespace {

constexpr long long SecondsPerDay = 86400;

// Days since 1970-01-01 of a civil date, and back.
long long DayNumber(int year, int month, int day) {
  // Years are counted from March so that the leap day ends the year. Tracing 1970-01-01: y is
  // 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080, and 4 * 146097 + 135080 -
  // 719468 gives 0.
  const long long y = year - (month <= 2 ? 1 : 0);
  // This rounds the division down for negative years; 146097 days make one 400-year era.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yearOfEra = y - era * 400;
  const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

TDateParts DateOfDay(long long days) {
  // This is the inverse of DayNumber: it moves the epoch to 0000-03-01 and undoes the same era,
  // year and month steps.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthIndex = (5 * dayOfYear + 2) / 153;
  TDateParts parts;
  parts.Day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  parts.Month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  parts.Year = static_cast<int>(yearOfEra + era * 400 + (parts.Month <= 2 ? 1 : 0));
  return parts;
}

long long DayNumber(const TDateParts& date) {
  return DayNumber(date.Year, date.Month, date.Day);
}

long long Seconds(const TDateParts& date) {
  // Example: 1970-01-02 01:00:00 is 86400 + 3600 = 90000.
  return DayNumber(date) * SecondsPerDay + date.Hour * 3600 + date.Minute * 60 + date.Second;
}

TDateParts FromSeconds(long long seconds) {
  // The division rounds down, so the remainder is never negative. For example, -1 second gives day
  // -1 and rest 86399, which is 1969-12-31 23:59:59.
  const long long days =
      seconds >= 0 ? seconds / SecondsPerDay : -((-seconds + SecondsPerDay - 1) / SecondsPerDay);
  const long long rest = seconds - days * SecondsPerDay;
  TDateParts parts = DateOfDay(days);
  // Only the year can leave the kept range, so arithmetic past 9999 or before year 1 is refused
  // here.
  if (parts.Year < 1 || parts.Year > 9999) throw EOciError(OraYearOutOfRange);
  parts.Hour = static_cast<int>(rest / 3600);
  parts.Minute = static_cast<int>(rest / 60 % 60);
  parts.Second = static_cast<int>(rest % 60);
  return parts;
}

// Sunday 0 ... Saturday 6; 1970-01-01 was a Thursday.
int WeekDay(long long dayNumber) {
  // Day 0 is a Thursday, hence the + 4. The second modulo brings negative day numbers into 0-6.
  return static_cast<int>(((dayNumber + 4) % 7 + 7) % 7);
}

// The Monday that starts ISO year `year` (the week holding 4 January).
long long IsoYearStart(int year) {
  const long long fourth = DayNumber(year, 1, 4);
  // (WeekDay + 6) % 7 is the number of days since Monday. When 4 January is a Sunday (0), it steps
  // back 6 days.
  return fourth - (WeekDay(fourth) + 6) % 7;
}

long long IsoYearStartOf(const TDateParts& date) {
  const long long day = DayNumber(date);
  // Late December may already belong to the next ISO year, and early January to the previous one,
  // so the next year's start is tried first.
  long long start = IsoYearStart(date.Year + 1);
  if (day >= start) return start;
  start = IsoYearStart(date.Year);
  return day >= start ? start : IsoYearStart(date.Year - 1);
}

enum class TUnit {
  Century,
  Year,
  IsoYear,
  Quarter,
  Month,
  YearWeek,
  IsoWeek,
  MonthWeek,
  Day,
  Week,
  Hour,
  Minute
};

TUnit UnitOf(std::string_view model) {
  static const struct {
    const char* Names[7];
    TUnit Unit;
  } units[] = {
      {{"CC", "SCC"}, TUnit::Century},
      {{"SYYYY", "YYYY", "YEAR", "SYEAR", "YYY", "YY", "Y"}, TUnit::Year},
      {{"IYYY", "IYY", "IY", "I"}, TUnit::IsoYear},
      {{"Q"}, TUnit::Quarter},
      {{"MONTH", "MON", "MM", "RM"}, TUnit::Month},
      {{"WW"}, TUnit::YearWeek},
      {{"IW"}, TUnit::IsoWeek},
      {{"W"}, TUnit::MonthWeek},
      {{"DDD", "DD", "J"}, TUnit::Day},
      {{"DAY", "DY", "D"}, TUnit::Week},
      {{"HH", "HH12", "HH24"}, TUnit::Hour},
      {{"MI"}, TUnit::Minute},
  };
  // Case does not matter: "mm" finds Month.
  const std::string name = UpperText(std::string(model));
  for (const auto& unit : units)
    for (const char* candidate : unit.Names)
      if (candidate != nullptr && name == candidate) return unit.Unit;
  throw EOciError(OraDateFormatNotRecognized);
}

// The start of the unit holding date and of the next one, in seconds (the
// next one may lie past the last date the server keeps).
std::pair<long long, long long> UnitBounds(const TDateParts& date, TUnit unit) {
  const long long day = DayNumber(date);
  const auto days = [](long long first, long long next) {
    return std::pair{first * SecondsPerDay, next * SecondsPerDay};
  };
  const auto weeks = [&](long long from) {
    // Whole 7-day steps are counted from `from`, so WW weeks start on the weekday of 1 January and
    // W weeks on the 1st of the month. For 10 January counted from 1 January, 9 / 7 * 7 = 7, so
    // the week runs from 8 to 15 January.
    const long long start = from + (day - from) / 7 * 7;
    return days(start, start + 7);
  };
  switch (unit) {
  case TUnit::Century: {
    // Centuries run from year 01 to year 00: 2024 gives 2001, and 2000 gives 1901.
    const int first = (date.Year - 1) / 100 * 100 + 1;
    return days(DayNumber(first, 1, 1), DayNumber(first + 100, 1, 1));
  }
  case TUnit::Year:
    return days(DayNumber(date.Year, 1, 1), DayNumber(date.Year + 1, 1, 1));
  case TUnit::IsoYear: {
    const long long start = IsoYearStartOf(date);
    // The ISO year is the year of the 4 January its first week holds.
    const int isoYear = DateOfDay(start + 3).Year;
    return days(start, IsoYearStart(isoYear + 1));
  }
  case TUnit::Quarter: {
    const int first = (date.Month - 1) / 3 * 3 + 1;
    return days(DayNumber(date.Year, first, 1),
                first == 10 ? DayNumber(date.Year + 1, 1, 1) : DayNumber(date.Year, first + 3, 1));
  }
  case TUnit::Month:
    return days(DayNumber(date.Year, date.Month, 1),
                date.Month == 12 ? DayNumber(date.Year + 1, 1, 1) : DayNumber(date.Year, date.Month + 1, 1));
  case TUnit::YearWeek:
    return weeks(DayNumber(date.Year, 1, 1));
  case TUnit::IsoWeek:
    return weeks(IsoYearStartOf(date));
  case TUnit::MonthWeek:
    return weeks(DayNumber(date.Year, date.Month, 1));
  case TUnit::Week:
    // DAY, DY and D go back to the Sunday on or before the date.
    return days(day - WeekDay(day), day - WeekDay(day) + 7);
  case TUnit::Day:
    return days(day, day + 1);
  case TUnit::Hour: {
    // Hour and minute bounds are built in seconds directly, keeping the day and dropping the
    // smaller fields.
    const long long start = day * SecondsPerDay + date.Hour * 3600;
    return {start, start + 3600};
  }
  case TUnit::Minute: {
    const long long start = day * SecondsPerDay + date.Hour * 3600 + date.Minute * 60;
    return {start, start + 60};
  }
  }
  return {Seconds(date), Seconds(date)};
}

// Where ROUND goes up to the next unit: the middle of the unit, except that
// years turn on 1 July, quarters on the 16th of their second month, months
// on the 16th and centuries at year 51.
bool RoundsUp(const TDateParts& date, TUnit unit, const std::pair<long long, long long>& bounds) {
  switch (unit) {
  case TUnit::Century:
    // Years 51 to 00 of a century round up: (2051 - 1) % 100 = 50.
    return (date.Year - 1) % 100 >= 50;
  case TUnit::Year:
  case TUnit::IsoYear:
    return date.Month >= 7;
  case TUnit::Quarter:
    // The third month of a quarter always rounds up, and the second month rounds up from its 16th.
    return (date.Month - 1) % 3 > 1 || ((date.Month - 1) % 3 == 1 && date.Day >= 16);
  case TUnit::Month:
    return date.Day >= 16;
  default:
    // A date at or past the midpoint rounds up. Doubling the seconds avoids halving an odd span: a
    // day rounds up from 12:00:00.
    return 2 * Seconds(date) >= bounds.first + bounds.second;
  }
}

} // namespace

TDateParts AddDays(const TDateParts& date, double days) {
  // Fractional days become whole seconds, rounded to the nearest.
  const double seconds = std::nearbyint(days * SecondsPerDay);
  // Beyond any date the server keeps: no arithmetic needed to refuse it.
  if (!(std::fabs(seconds) < 4e11)) throw EOciError(OraYearOutOfRange);
  return FromSeconds(Seconds(date) + static_cast<long long>(seconds));
}

double DaysBetween(const TDateParts& a, const TDateParts& b) {
  // The difference in seconds is divided by 86400, so the result is exact to the second.
  return static_cast<double>(Seconds(a) - Seconds(b)) / SecondsPerDay;
}

TDateParts AddMonths(const TDateParts& date, long long months) {
  // Counts this large can only leave the year range, so refusing them first keeps the index small.
  if (months > 120000 || months < -120000) throw EOciError(OraYearOutOfRange);
  // This is months since year 0: 2024-03 is 2024 * 12 + 2 = 24290, and index 12 is January of year
  // 1.
  const long long index = date.Year * 12LL + (date.Month - 1) + months;
  if (index < 12 || index >= 10000 * 12LL) throw EOciError(OraYearOutOfRange);
  TDateParts result = date;
  result.Year = static_cast<int>(index / 12);
  result.Month = static_cast<int>(index % 12 + 1);
  const int last = DaysInMonth(result.Year, result.Month);
  // A last day stays a last day, and a day the target month lacks is clamped. For example, 31
  // January + 1 gives the end of February, and 28 February 2023 + 1 gives 31 March. The time of
  // day is kept.
  if (date.Day == DaysInMonth(date.Year, date.Month) || date.Day > last) result.Day = last;
  return result;
}

double MonthsBetween(const TDateParts& a, const TDateParts& b) {
  const double months = (a.Year - b.Year) * 12.0 + (a.Month - b.Month);
  const bool lastDays = a.Day == DaysInMonth(a.Year, a.Month) && b.Day == DaysInMonth(b.Year, b.Month);
  // The same day of the month, or both last days, gives a whole number whatever the times are.
  if (a.Day == b.Day || lastDays) return months;
  const auto dayWithTime = [](const TDateParts& d) {
    return d.Day + (d.Hour * 3600 + d.Minute * 60 + d.Second) / static_cast<double>(SecondsPerDay);
  };
  // Otherwise the day difference, time included, counts over a 31-day month: 15 March against 1
  // February gives 1 + 14 / 31, about 1.4516.
  return months + (dayWithTime(a) - dayWithTime(b)) / 31;
}

TDateParts LastDay(const TDateParts& date) {
  TDateParts result = date;
  // The time of day is kept.
  result.Day = DaysInMonth(date.Year, date.Month);
  return result;
}

TDateParts NextDay(const TDateParts& date, int weekday) {
  const long long day = DayNumber(date);
  const int ahead = (weekday - WeekDay(day) + 7) % 7;
  // The result is strictly after the date, so the same weekday gives a week later. weekday is
  // compared in WeekDay's numbering, with Sunday as 0.
  return AddDays(date, ahead == 0 ? 7 : ahead);
}

TDateParts TruncDate(const TDateParts& date, std::string_view model) {
  // Returns the start of the unit, so the time fields become zero for the day and larger units.
  return FromSeconds(UnitBounds(date, UnitOf(model)).first);
}

TDateParts RoundDate(const TDateParts& date, std::string_view model) {
  const TUnit unit = UnitOf(model);
  const auto bounds = UnitBounds(date, unit);
  // The next unit's start may lie past year 9999, and FromSeconds then throws.
  return FromSeconds(RoundsUp(date, unit, bounds) ? bounds.second : bounds.first);
}
