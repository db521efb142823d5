/*
 * Pins the behaviour of the date-time library. TDateTime is a double whose whole part counts days
 * from 30 December 1899 and whose fraction is the time of day; time stamps count days from year
 * one plus milliseconds in the day; text conversion is driven by FormatSettings. The fixture
 * resets the global format settings around each test so one that changes them does not leak into
 * the next. The default settings read and write day/month/year with Portuguese names; UsSettings
 * and InvariantFormatSettings give other orders. MessageOf returns the caught message, or the text
 * "no exception" when nothing was thrown.
 */
#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"

#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

class DateTimeTest : public ::testing::Test {
protected:
  // Reset on both sides, so a test starts from the defaults even if an earlier one left settings
  // changed.
  void SetUp() override { ResetFormatSettings(); }
  void TearDown() override { ResetFormatSettings(); }
};

// Month/day/year with a 12-hour clock; everything else comes from the invariant settings.
FormatSettings UsSettings() {
  FormatSettings s = InvariantFormatSettings();
  s.DateSeparator = '/';
  s.ShortDateFormat = "m/d/yyyy";
  s.LongTimeFormat = "h:nn:ss AM/PM";
  s.ShortTimeFormat = "h:nn AM/PM";
  return s;
}

struct Ymd {
  int Year, Month, Day;
};

Ymd Decoded(TDateTime value) {
  Ymd d{};
  DecodeDate(value, d.Year, d.Month, d.Day);
  return d;
}

} // namespace

// --- Calendar ----------------------------------------------------------------------

TEST_F(DateTimeTest, DayZeroIs30December1899) {
  // For example 1900-03-01 is 61: days 0 and 1 end 1899, then 31 days of January and 28 of
  // February, since 1900 is not a leap year. Days before day zero are negative, down to year 1.
  struct Case {
    int y, m, d;
    double days;
  } cases[] = {
      {1899, 12, 30, 0},    {1899, 12, 31, 1},    {1900, 1, 1, 2},         {1900, 3, 1, 61},
      {2000, 1, 1, 36526},  {2024, 2, 29, 45351}, {2024, 3, 5, 45356},     {1899, 12, 29, -1},
      {1800, 1, 1, -36522}, {1, 1, 1, -693593},   {9999, 12, 31, 2958465},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
    Ymd back = Decoded(c.days);
    EXPECT_EQ(back.Year, c.y);
    EXPECT_EQ(back.Month, c.m);
    EXPECT_EQ(back.Day, c.d);
  }
  // MaxDateTime carries a time of day, so only its date part is compared.
  EXPECT_EQ(MinDateTime, EncodeDate(1, 1, 1));
  EXPECT_EQ(DateOf(MaxDateTime), EncodeDate(9999, 12, 31));
}

// Century years are leap only when divisible by 400, so 1900 is not and 2000 is. DaysInAMonth
// gives 0 for month 13 instead of throwing.
TEST_F(DateTimeTest, LeapYearsFollowTheGregorianRule) {
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_TRUE(IsLeapYear(4));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(1900, 2), 28);
  EXPECT_EQ(DaysInAMonth(2000, 2), 29);
  EXPECT_EQ(DaysInAMonth(2023, 4), 30);
  EXPECT_EQ(DaysInAMonth(2023, 12), 31);
  EXPECT_EQ(DaysInAMonth(2023, 13), 0);
  TDateTime date;
  EXPECT_TRUE(TryEncodeDate(2024, 2, 29, date));
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, date));
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, date));
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, date));
}

// On failure TryEncodeDate leaves the output untouched, which the preset 123 shows. The message
// pads month and day to two digits.
TEST_F(DateTimeTest, ImpossibleDatesAreRefused) {
  const int bad[][3] = {{2023, 2, 29}, {0, 1, 1},    {10000, 1, 1}, {2024, 13, 1},
                        {2024, 0, 1},  {2024, 1, 0}, {2024, 4, 31}, {-5, 1, 1}};
  for (const auto& b : bad) {
    TDateTime date = 123;
    EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], date));
    EXPECT_EQ(date, 123);
    EXPECT_THROW(EncodeDate(b[0], b[1], b[2]), EConvertError);
  }
  EXPECT_EQ(MessageOf<EConvertError>([] { EncodeDate(2023, 2, 29); }),
            "Invalid argument to date encode (2023-02-29)");
}

// Each 800-day run covers just over two years; the final stride of 97 visits days spread over the
// whole range.
TEST_F(DateTimeTest, EveryDayRoundTripsThroughDecodeAndEncode) {
  // Whole ranges around the interesting places, then a stride over all supported days.
  auto check = [](double day) {
    Ymd d = Decoded(day);
    ASSERT_EQ(EncodeDate(d.Year, d.Month, d.Day), day) << day;
  };
  for (double day = -693593; day < -693593 + 800; ++day)
    check(day); // years 1-3
  for (double day = -800; day < 800; ++day)
    check(day); // around day 0
  for (double day = EncodeDate(1999, 1, 1); day < EncodeDate(2001, 12, 31); ++day)
    check(day);
  for (double day = 2958465 - 800; day <= 2958465; ++day)
    check(day); // years 9997-9999
  for (double day = -693593; day <= 2958465; day += 97)
    check(day);
}

// Days outside year 1 to 9999, NaN and huge values are refused; the Try form returns false
// instead.
TEST_F(DateTimeTest, DecodeOutsideTheSupportedRangeFails) {
  int y, m, d;
  EXPECT_THROW(DecodeDate(-693594.0, y, m, d), EConvertError);
  EXPECT_THROW(DecodeDate(2958466.0, y, m, d), EConvertError);
  EXPECT_THROW(DecodeDate(std::numeric_limits<double>::quiet_NaN(), y, m, d), EConvertError);
  EXPECT_THROW(DecodeDate(1e300, y, m, d), EConvertError);
  EXPECT_FALSE(TryDecodeDate(1e300, y, m, d));
  EXPECT_TRUE(TryDecodeDate(0, y, m, d));
}

// The time is the fraction of a day: 6 hours is a quarter, and 23:59:59.999 is 86399999 of
// 86400000 milliseconds.
TEST_F(DateTimeTest, TimeIsTheFractionOfTheDay) {
  EXPECT_EQ(EncodeTime(0, 0, 0, 0), 0);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_DOUBLE_EQ(EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);
  int h, n, s, ms;
  DecodeTime(EncodeTime(13, 45, 30, 123), h, n, s, ms);
  EXPECT_EQ(h, 13);
  EXPECT_EQ(n, 45);
  EXPECT_EQ(s, 30);
  EXPECT_EQ(ms, 123);
  TDateTime time;
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, time));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, time));
  EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, time));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, time));
  EXPECT_FALSE(TryEncodeTime(-1, 0, 0, 0, time));
  EXPECT_EQ(MessageOf<EConvertError>([] { EncodeTime(24, 0, 0, 0); }),
            "Invalid argument to time encode (24:00:00.000)");
}

// 0.99999999999 of a day is about 0.0000009 ms short of midnight, so rounding to the millisecond
// carries into 6 March at 00:00:00.000. An extra 0.4 ms rounds back down to 500.
TEST_F(DateTimeTest, DecodingRoundsToTheMillisecond) {
  int y, m, d, h, n, s, ms;
  DecodeDateTime(EncodeDate(2024, 3, 5) + 0.99999999999, y, m, d, h, n, s, ms);
  EXPECT_EQ(d, 6);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(ms, 0);
  DecodeTime(EncodeTime(10, 0, 0, 500) + 0.4 / MSecsPerDay, h, n, s, ms);
  EXPECT_EQ(ms, 500);
}

TEST_F(DateTimeTest, NegativeDateTimesCarryTheTimeAwayFromZero) {
  TDateTime value = ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0));
  EXPECT_EQ(value, -1.25);
  int y, m, d, h, n, s, ms;
  DecodeDateTime(value, y, m, d, h, n, s, ms);
  EXPECT_EQ(y, 1899);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(d, 29);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(EncodeDateTime(1800, 6, 15, 18, 30, 0, 0), EncodeDate(1800, 6, 15) - EncodeTime(18, 30, 0, 0));
  DecodeDateTime(EncodeDateTime(1800, 6, 15, 18, 30, 0, 0), y, m, d, h, n, s, ms);
  EXPECT_EQ(d, 15);
  EXPECT_EQ(h, 18);
  EXPECT_EQ(n, 30);
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
  EXPECT_EQ(DateOf(45356.75), 45356);
  EXPECT_EQ(TimeOf(45356.75), 0.75);
  EXPECT_EQ(ComposeDateTime(45356.3, 0.75), 45356.75);
  EXPECT_EQ(ComposeDateTime(-3, -0.5), -3.5);
}

// Days run 1 for Sunday to 7 for Saturday; a negative value such as -1.25 still gives its date's
// weekday.
TEST_F(DateTimeTest, DayOfWeekStartsOnSunday) {
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1); // Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3); // Tuesday
  EXPECT_EQ(DayOfWeek(0), 7);                      // 1899-12-30 was a Saturday
  EXPECT_EQ(DayOfWeek(-1.25), 6);                  // Friday
  EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);    // Monday
  EXPECT_EQ(DayOfWeek(EncodeDate(9999, 12, 31)), 6);
}

// The day is clamped to the target month's length: 31 January plus one month is 29 February 2024.
// The time of day is kept, so 29 December 1899 06:00 becomes 29 January 1900 06:00, now a positive
// value. Leaving year 1 to 9999 throws.
TEST_F(DateTimeTest, IncMonthClampsTheDayAndKeepsTheTime) {
  auto at = [](int y, int m, int d) { return EncodeDate(y, m, d); };
  EXPECT_EQ(IncMonth(at(2024, 1, 31)), at(2024, 2, 29));
  EXPECT_EQ(IncMonth(at(2024, 1, 31), 13), at(2025, 2, 28));
  EXPECT_EQ(IncMonth(at(2024, 3, 31), -1), at(2024, 2, 29));
  EXPECT_EQ(IncMonth(at(2024, 1, 15), -13), at(2022, 12, 15));
  EXPECT_EQ(IncMonth(at(2024, 5, 10), 0), at(2024, 5, 10));
  EXPECT_EQ(IncMonth(at(2024, 1, 15) + 0.75, 1), at(2024, 2, 15) + 0.75);
  EXPECT_EQ(IncMonth(-1.25, 1), ComposeDateTime(at(1900, 1, 29), 0.25));
  EXPECT_THROW(IncMonth(at(1, 6, 1), -12), EConvertError);
  EXPECT_THROW(IncMonth(at(9999, 12, 1), 1), EConvertError);
}

TEST_F(DateTimeTest, ClockFunctionsAgree) {
  TDateTime now = Now();
  TDateTime today = Date();
  EXPECT_EQ(TimeOf(today), 0);
  EXPECT_GE(now - today, 0);
  EXPECT_LT(now - today, 1.0001); // a midnight between the two calls is the only slack
  TDateTime time = Time();
  EXPECT_GE(time, 0);
  EXPECT_LT(time, 1);
  EXPECT_GT(today, EncodeDate(2020, 1, 1));
}

// A pinned clock moves today, the time of day and the century window of two-digit
// years together; removing it gives the system's time back.
TEST_F(DateTimeTest, APinnedClockIsWhatTodayReads) {
  // With a pinned 2026 the window starts at 1976, so "50" reads as 2050; with 1990 it starts at
  // 1940 and "50" is 1950. Passing null restores the system clock for later tests.
  const TDateTime pinned = ComposeDateTime(EncodeDate(2026, 3, 5), EncodeTime(14, 30, 0, 0));
  SetClockSource([pinned] { return pinned; });
  EXPECT_EQ(Now(), pinned);
  EXPECT_EQ(Date(), EncodeDate(2026, 3, 5));
  EXPECT_EQ(Time(), EncodeTime(14, 30, 0, 0));
  EXPECT_EQ(StrToDate("05/03/50"), EncodeDate(2050, 3, 5));
  SetClockSource([] { return EncodeDate(1990, 1, 1); });
  EXPECT_EQ(StrToDate("05/03/50"), EncodeDate(1950, 3, 5));
  SetClockSource(nullptr);
  EXPECT_GT(Date(), EncodeDate(2020, 1, 1));
}

// --- Time stamps -------------------------------------------------------------------

TEST_F(DateTimeTest, TimeStampCountsDaysFromYearOne) {
  // DateDelta is the time-stamp day number of day zero. Year 1 day 1 is stamp day 1, so converting
  // it gives one whole day of milliseconds. 14:07:09.045 is 50829045 ms; for -1.25 the stamp day
  // is one before DateDelta and the time is 6 hours, counted forward.
  TTimeStamp stamp = DateTimeToTimeStamp(0);
  EXPECT_EQ(stamp.Date, DateDelta);
  EXPECT_EQ(stamp.Time, 0);
  stamp = DateTimeToTimeStamp(EncodeDate(1, 1, 1));
  EXPECT_EQ(stamp.Date, 1);
  EXPECT_EQ(TimeStampToMSecs(stamp), 86400000.0);
  stamp = DateTimeToTimeStamp(EncodeDateTime(2024, 3, 5, 14, 7, 9, 45));
  EXPECT_EQ(stamp.Date, DateDelta + 45356);
  EXPECT_EQ(stamp.Time, ((14 * 60 + 7) * 60 + 9) * 1000 + 45);
  stamp = DateTimeToTimeStamp(-1.25);
  EXPECT_EQ(stamp.Date, DateDelta - 1);
  EXPECT_EQ(stamp.Time, 6 * 3600 * 1000);
  EXPECT_EQ(TimeStampToDateTime(stamp), -1.25);
}

// Every value converts to a whole number of milliseconds and comes back to the same date-time.
TEST_F(DateTimeTest, MillisecondsRoundTrip) {
  const double values[] = {0,
                           0.5,
                           -1.25,
                           EncodeDateTime(2024, 3, 5, 14, 7, 9, 45),
                           EncodeDateTime(1, 1, 1, 0, 0, 0, 0),
                           EncodeDateTime(1, 1, 1, 23, 59, 59, 999),
                           EncodeDateTime(9999, 12, 31, 23, 59, 59, 999),
                           EncodeDateTime(1800, 2, 28, 12, 0, 0, 1)};
  for (double v : values) {
    double ms = DateTimeToMSecs(v);
    EXPECT_EQ(ms, std::round(ms)) << v;
    EXPECT_DOUBLE_EQ(MSecsToDateTime(ms), v) << v;
    TTimeStamp stamp = MSecsToTimeStamp(ms);
    EXPECT_EQ(TimeStampToMSecs(stamp), ms);
    EXPECT_DOUBLE_EQ(TimeStampToDateTime(stamp), v);
  }
  EXPECT_EQ(DateTimeToMSecs(EncodeDate(1, 1, 1)), 86400000.0);
  EXPECT_EQ(DateTimeToMSecs(0), 693594.0 * 86400000.0);
}

// The millisecond forms take a short way for the usual dates; the time stamps are
// the long way, and both must give the same numbers and refuse the same values.
TEST_F(DateTimeTest, MillisecondFormsMatchTheTimeStampsOverEdgeValues) {
  // Where the time-stamp path throws, the millisecond path must throw the same message; otherwise
  // both must give the same number. The list covers both signs of zero, half milliseconds, both
  // ends of the range and just past them, NaN and infinities.
  const double msPerDay = MSecsPerDay;
  const double dayZero = DateDelta * msPerDay;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double dates[] = {0.0,
                          -0.0,
                          0.25,
                          -0.25,
                          -0.9999999999,
                          -1.0,
                          -1.25,
                          1.5 / msPerDay, // half a millisecond after day 0: to even, 0
                          2.5 / msPerDay, // to even, 2
                          45000 + 0.5 / msPerDay,
                          45000.75,
                          MinDateTime,
                          MinDateTime - 0.5,
                          MinDateTime - 1,
                          MaxDateTime,
                          MaxDateTime + 0.000000005, // rounds into the day after the last
                          MaxDateTime + 1,
                          3e6,
                          nan,
                          inf,
                          -inf};
  for (double date : dates) {
    const std::string expected =
        MessageOf<EConvertError>([&] { TimeStampToMSecs(DateTimeToTimeStamp(date)); });
    if (expected != "no exception") {
      EXPECT_EQ(MessageOf<EConvertError>([&] { DateTimeToMSecs(date); }), expected) << date;
      continue;
    }
    EXPECT_EQ(DateTimeToMSecs(date), TimeStampToMSecs(DateTimeToTimeStamp(date))) << date;
  }

  const double msecs[] = {dayZero,
                          dayZero - 0.5, // to even: day 0 itself
                          dayZero - 1,
                          dayZero + 0.5,
                          dayZero + 1.5,
                          dayZero + 12.25,
                          dayZero - msPerDay * 1.25,
                          dayZero + msPerDay * 45000.75,
                          msPerDay,
                          msPerDay - 0.5,
                          msPerDay - 1,
                          1000,
                          -5,
                          2147483647.0 * msPerDay - 1,
                          2147483647.0 * msPerDay,
                          nan,
                          inf,
                          -inf};
  for (double ms : msecs) {
    const std::string expected = MessageOf<EConvertError>([&] { TimeStampToDateTime(MSecsToTimeStamp(ms)); });
    if (expected != "no exception") {
      EXPECT_EQ(MessageOf<EConvertError>([&] { MSecsToDateTime(ms); }), expected) << ms;
      continue;
    }
    const double date = MSecsToDateTime(ms);
    EXPECT_EQ(date, TimeStampToDateTime(MSecsToTimeStamp(ms))) << ms;
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign is compared separately.
    EXPECT_EQ(std::signbit(date), std::signbit(TimeStampToDateTime(MSecsToTimeStamp(ms)).Value)) << ms;
  }
}

// Whole days skip the conversion: what comes back must be the round trip's value to
// the bit (the sign of zero included), and a refusal the round trip's refusal.
TEST_F(DateTimeTest, ADateThroughMillisecondsIsTheRoundTrip) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 2958466 and 3e9 lie past the last supported day, -3e9 before the first, and the tiny offsets
  // check that values near a whole day still follow the round trip.
  const double dates[] = {1.0, 45000.0, 2958465.0,    2958466.0,    0.0,         -0.0, -1.0, MinDateTime,
                          0.5, 1e-300,  45000 + 1e-9, 45000 - 1e-9, MaxDateTime, 3e9,  nan,  -3e9};
  for (double date : dates) {
    const auto roundTrip = [&] { return MSecsToDateTime(DateTimeToMSecs(date)).Value; };
    const std::string expected = MessageOf<EConvertError>(roundTrip);
    EXPECT_EQ(MessageOf<EConvertError>([&] { DateTimeThroughMSecs(date); }), expected) << date;
    if (expected != "no exception") continue;
    const double through = DateTimeThroughMSecs(date);
    EXPECT_EQ(through, roundTrip()) << date;
    EXPECT_EQ(std::signbit(through), std::signbit(roundTrip())) << date;
  }
}

// From a whole day, 0.5 ms rounds to 0, 1.5 and 2.5 both to 2, and 2.6 to 3.
TEST_F(DateTimeTest, MillisecondsRoundHalfToEven) {
  double base = DateTimeToMSecs(EncodeDate(2024, 1, 1));
  EXPECT_EQ(MSecsToTimeStamp(base + 0.5).Time, 0);
  EXPECT_EQ(MSecsToTimeStamp(base + 1.5).Time, 2);
  EXPECT_EQ(MSecsToTimeStamp(base + 2.5).Time, 2);
  EXPECT_EQ(MSecsToTimeStamp(base + 2.6).Time, 3);
}

// A stamp needs a day of at least 1 and a time from 0 up to one day of milliseconds. 1000 ms falls
// in day 0, since day 1 starts at 86400000, and -693594.5 lies before year 1 while -693593.5 is
// its first noon.
TEST_F(DateTimeTest, InvalidTimeStampsAreRefused) {
  EXPECT_EQ(MessageOf<EConvertError>([] {
              TimeStampToDateTime(TTimeStamp{0, 0});
            }),
            "'0.0' is not a valid timestamp");
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{-1, 5}), EConvertError);
  EXPECT_THROW(TimeStampToDateTime(TTimeStamp{MSecsPerDay, 5}), EConvertError);
  EXPECT_THROW(TimeStampToMSecs(TTimeStamp{0, 0}), EConvertError);
  EXPECT_THROW(MSecsToTimeStamp(-5), EConvertError);
  EXPECT_THROW(MSecsToTimeStamp(1000), EConvertError); // before 0001-01-01
  EXPECT_THROW(MSecsToTimeStamp(std::numeric_limits<double>::infinity()), EConvertError);
  EXPECT_THROW(DateTimeToTimeStamp(std::numeric_limits<double>::quiet_NaN()), EConvertError);
  EXPECT_THROW(DateTimeToTimeStamp(3e6), EConvertError);
  EXPECT_THROW(DateTimeToTimeStamp(-693594.5), EConvertError);
  EXPECT_NO_THROW(DateTimeToTimeStamp(-693593.5));
}

// --- Formatting --------------------------------------------------------------------

TEST_F(DateTimeTest, FormatDateTimeTokens) {
  // m right after an hour token is the minute. The am/pm marker keeps the case written in the
  // format, and ampm uses the settings' markers with a 12-hour clock. ddddd and dddddd are the
  // short and long date; c and the empty format give short date and long time. Quoted text is
  // copied, an unclosed quote runs to the end, and unknown letters are copied, but the c in "abc"
  // is a token.
  TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  struct Case {
    const char* format;
    const char* text;
  } cases[] = {
      {"dd/mm/yyyy", "05/03/2024"},
      {"d/m/yy", "5/3/24"},
      {"y", "24"},
      {"yyy", "2024"},
      {"ddd", "ter"},
      {"dddd", "terça-feira"},
      {"mmm", "mar"},
      {"mmmm", "março"},
      {"MMMM, YYYY", "março, 2024"},
      {"DD/MM/YYYY", "05/03/2024"},
      {"ddddd", "05/03/2024"},
      {"dddddd", "terça-feira, 5 de março de 2024"},
      {"hh:nn:ss.zzz", "14:07:09.045"},
      {"h:n:s.z", "14:7:9.45"},
      {"hh:mm", "14:07"}, // m right after an hour is the minute
      {"hh\"h\"mm", "14h07"},
      {"h:nn am/pm", "2:07 pm"},
      {"h:nn AM/PM", "2:07 PM"},
      {"h:nn Am/pM", "2:07 pM"},
      {"h a/p", "2 p"},
      {"hh ampm", "02 PM"},
      {"t", "14:07"},
      {"tt", "14:07:09"},
      {"c", "05/03/2024 14:07:09"},
      {"", "05/03/2024 14:07:09"},
      {"'Hoje é' dddd", "Hoje é terça-feira"},
      {"\"dd\" dd", "dd 05"},
      {"'unclosed", "unclosed"},
      {"dd.mm.yyyy", "05.03.2024"},
      {"x", "x"},
      {"abx", "abx"},
      {"abc", "ab05/03/2024 14:07:09"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatDateTime(c.format, v), c.text) << c.format;
}

// The / and : in a format are replaced by the settings' date and time separators, and names come
// from the same settings.
TEST_F(DateTimeTest, FormatDateTimeUsesTheSettingsSeparatorsAndNames) {
  TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  FormatSettings s = BrazilianFormatSettings();
  s.DateSeparator = '-';
  s.TimeSeparator = '.';
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", v, s), "05-03-2024 14.07");
  EXPECT_EQ(FormatDateTime("dddd, mmmm d", v, InvariantFormatSettings()), "Tuesday, March 5");
  EXPECT_EQ(DateToStr(v, InvariantFormatSettings()), "2024-03-05");
  EXPECT_EQ(DateToStr(v, UsSettings()), "3/5/2024");
  EXPECT_EQ(TimeToStr(v, UsSettings()), "2:07:09 PM");
  EXPECT_EQ(DateTimeToStr(v, UsSettings()), "3/5/2024 2:07:09 PM");
}

// Hour 0 shows as 12 am and hour 12 as 12 pm; a quoted marker is only text, so the hour stays on
// the 24-hour clock.
TEST_F(DateTimeTest, TwelveHourClockAroundMidnightAndNoon) {
  EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(0, 5, 0, 0)), "12:05 am");
  EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(12, 5, 0, 0)), "12:05 pm");
  EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(23, 5, 0, 0)), "11:05 pm");
  EXPECT_EQ(FormatDateTime("h:nn 'am/pm'", EncodeTime(23, 5, 0, 0)), "23:05 am/pm"); // quoted marker is text
}

// DateTimeToStr leaves out a time of exactly midnight and pads the year to four digits.
TEST_F(DateTimeTest, DateTextOmitsMidnight) {
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05/03/2024");
  EXPECT_EQ(DateToStr(EncodeDateTime(2024, 3, 5, 10, 0, 0, 0)), "05/03/2024");
  EXPECT_EQ(TimeToStr(EncodeDateTime(2024, 3, 5, 10, 0, 0, 0)), "10:00:00");
  EXPECT_EQ(DateTimeToStr(0), "30/12/1899");
  EXPECT_EQ(DateTimeToStr(-1.25), "29/12/1899 06:00:00");
  EXPECT_EQ(DateTimeToStr(EncodeDateTime(9999, 12, 31, 23, 59, 59, 0)), "31/12/9999 23:59:59");
  EXPECT_EQ(DateTimeToStr(EncodeDate(1, 1, 1)), "01/01/0001");
}

// The short date format refers to ddddd again; formatting must still end.
TEST_F(DateTimeTest, SelfReferringSettingsStayFinite) {
  FormatSettings s = BrazilianFormatSettings();
  s.ShortDateFormat = "ddddd!";
  EXPECT_NO_THROW(FormatDateTime("ddddd", 0, s));
}

// --- Reading -----------------------------------------------------------------------

TEST_F(DateTimeTest, StrToDateReadsDayMonthYearInBrazil) {
  // Blanks around the parts are allowed, and a missing year takes the current one.
  EXPECT_EQ(StrToDate("05/03/2024"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDate(" 5 / 3 / 2024 "), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDate("29/02/2024"), EncodeDate(2024, 2, 29));
  EXPECT_EQ(StrToDate("01/01/0001"), EncodeDate(1, 1, 1));
  EXPECT_EQ(StrToDate("31/12/9999"), EncodeDate(9999, 12, 31));
  EXPECT_EQ(StrToDate("30/12/1899"), 0);
  EXPECT_EQ(StrToDate("01/02/2003/"), EncodeDate(2003, 2, 1)); // a trailing separator is allowed
  EXPECT_EQ(StrToDate("5/3"), EncodeDate(CurrentYear(), 3, 5));
}

// The expected lambda mirrors the window: the hundred years starting 50 before the current year.
// With 2026 the window starts at 1976, so 75 reads as 2075 and 99 as 1999. A window of 0 keeps
// every two-digit year in the current century.
TEST_F(DateTimeTest, TwoDigitYearsFollowTheCenturyWindow) {
  int year = CurrentYear();
  int base = year - 50;
  // The hundred years starting at `base`.
  auto expected = [base](int yy) {
    int y = base / 100 * 100 + yy;
    return y < base ? y + 100 : y;
  };
  for (int yy : {0, 24, 49, 50, 74, 75, 99}) {
    std::string text = "05/03/" + std::to_string(yy);
    EXPECT_EQ(StrToDate(text), EncodeDate(expected(yy), 3, 5)) << text;
  }
  FormatSettings s = BrazilianFormatSettings();
  s.TwoDigitYearCenturyWindow = 0;
  EXPECT_EQ(StrToDate("05/03/99", s), EncodeDate(year / 100 * 100 + 99, 3, 5));
  EXPECT_EQ(StrToDate("05/03/0024"), EncodeDate(24, 3, 5)); // four digits are taken as written
}

// The order of the parts comes from the short date format, so the Brazilian default refuses ISO
// text. The override changes the global settings for the rest of this test.
TEST_F(DateTimeTest, StrToDateFollowsTheOrderOfOtherSettings) {
  EXPECT_EQ(StrToDate("03/05/2024", UsSettings()), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDate("2024-03-05", InvariantFormatSettings()), EncodeDate(2024, 3, 5));
  EXPECT_THROW(StrToDate("2024-03-05"), EConvertError);
  FormatSettingsOverride scope(UsSettings());
  EXPECT_EQ(StrToDate("12/31/1999"), EncodeDate(1999, 12, 31));
}

// A refusal leaves the output untouched. A trailing time is not accepted by the date reader.
TEST_F(DateTimeTest, StrToDateRefusesWhatIsNoDate) {
  const char* bad[] = {
      "",    "x",      "31/02/2024", "29/02/2023", "05/03/2024x", "05/03/20245", "05",
      "05/", "05/03/", "0/03/2024",  "05/13/2024", "05/03/10000", "05-03-2024",  "05/03/2024 10:00"};
  for (const char* text : bad) {
    TDateTime value = 7;
    EXPECT_FALSE(TryStrToDate(text, value)) << text;
    EXPECT_EQ(value, 7) << text;
  }
  EXPECT_EQ(MessageOf<EConvertError>([] { StrToDate("31/02/2024"); }), "'31/02/2024' is not a valid date");
}

// The Brazilian settings read the fraction of a second after a comma: ",5" is 500 ms and digits
// past the third are dropped. A marker may come before or after the time, and 12 AM is hour 0. The
// invariant settings use a point.
TEST_F(DateTimeTest, StrToTimeReadsHoursMinutesSecondsAndMarkers) {
  struct Case {
    const char* text;
    int h, n, s, ms;
  } cases[] = {
      {"14:07", 14, 7, 0, 0},         {"14:07:09", 14, 7, 9, 0},       {"14:07:09,5", 14, 7, 9, 500},
      {"14:07:09,045", 14, 7, 9, 45}, {"14:07:09,0456", 14, 7, 9, 45}, {"10", 10, 0, 0, 0},
      {" 8 : 05 ", 8, 5, 0, 0},       {"2:07 PM", 14, 7, 0, 0},        {"2:07 pm", 14, 7, 0, 0},
      {"12:00 AM", 0, 0, 0, 0},       {"12:30 pm", 12, 30, 0, 0},      {"PM 2:07", 14, 7, 0, 0},
      {"0:00", 0, 0, 0, 0},           {"23:59:59", 23, 59, 59, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StrToTime(c.text), EncodeTime(c.h, c.n, c.s, c.ms)) << c.text;
  EXPECT_EQ(StrToTime("14:07:09.045", InvariantFormatSettings()), EncodeTime(14, 7, 9, 45));
}

// With a marker the hour must be 1 to 12, so "13:00 PM" and "0:30 AM" are refused; a point is not
// the time separator here.
TEST_F(DateTimeTest, StrToTimeRefusesWhatIsNoTime) {
  const char* bad[] = {"",         "x",   "25:00",     "13:00 PM", "0:30 AM", "12:60",
                       "12:00:60", "12:", "12:00:00,", "12:00 XM", "12.00"};
  for (const char* text : bad) {
    TDateTime value = 7;
    EXPECT_FALSE(TryStrToTime(text, value)) << text;
    EXPECT_EQ(value, 7) << text;
  }
  EXPECT_EQ(MessageOf<EConvertError>([] { StrToTime("25:00"); }), "'25:00' is not a valid time");
}

// Either part may stand alone. A date before day zero plus a time gives the negative form, as
// 29/12/1899 06:00 gives -1.25.
TEST_F(DateTimeTest, StrToDateTimeReadsDateThenTime) {
  EXPECT_EQ(StrToDateTime("05/03/2024 14:07:09"), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
  EXPECT_EQ(StrToDateTime("05/03/2024"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDateTime("14:07"), EncodeTime(14, 7, 0, 0));
  EXPECT_EQ(StrToDateTime("29/12/1899 06:00"), -1.25);
  EXPECT_EQ(StrToDateTime("3/5/2024 2:07:09 PM", UsSettings()), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
  const char* bad[] = {"", "x", "05/03/2024 25:00", "05/03/2024 x", "31/02/2024 10:00"};
  for (const char* text : bad) {
    TDateTime value = 7;
    EXPECT_FALSE(TryStrToDateTime(text, value)) << text;
    EXPECT_EQ(value, 7) << text;
  }
  EXPECT_EQ(MessageOf<EConvertError>([] { StrToDateTime("x"); }), "'x' is not a valid date and time");
}

// Values stop at whole seconds because the long time formats show no milliseconds; each text must
// read back to the same value in the settings that wrote it.
TEST_F(DateTimeTest, TextRoundTripsWithEachSettings) {
  const double values[] = {
      EncodeDateTime(2024, 3, 5, 14, 7, 9, 0),     EncodeDate(2000, 2, 29),
      EncodeDateTime(1899, 12, 29, 6, 0, 0, 0),    EncodeDateTime(1, 1, 1, 0, 0, 1, 0),
      EncodeDateTime(9999, 12, 31, 23, 59, 59, 0), EncodeDateTime(1950, 7, 1, 12, 0, 0, 0)};
  const FormatSettings settings[] = {BrazilianFormatSettings(), InvariantFormatSettings(), UsSettings()};
  for (const FormatSettings& s : settings) {
    for (double v : values) {
      std::string text = DateTimeToStr(v, s);
      EXPECT_EQ(StrToDateTime(text, s), v) << text;
      EXPECT_EQ(StrToDate(DateToStr(v, s), s), DateOf(v)) << text;
    }
  }
  // The login's "short date, a blank and the time, converted back".
  TDateTime now = EncodeDateTime(2024, 3, 5, 9, 30, 15, 0);
  EXPECT_EQ(StrToDateTime(DateToStr(now) + " " + TimeToStr(now)), now);
}
