/*
 * Tests the date helpers against a clock pinned to 15 June 2026, so two-digit and missing years
 * resolve the same way on every run. Cases cover calendar validity and leap years, the field order
 * taken from a format, the window for two-digit years, free-form scanning from a position, month
 * names, reading text by the positions of a layout, conversion that throws or falls back, and the
 * default layouts and masks. FormatSettingsOverride changes the locale only for its own scope, and
 * WithShortDateFormat varies just the short date format.
 */
#include "ui/DateUtil.h"

#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"

#include "tests/support/MessageOf.h"
#include "tests/support/PinnedClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Two-digit years and missing years depend on today: the clock is pinned in 2026,
// where 66-99 are 1966-1999 and 00-65 are 2000-2065.
class DateUtilTest : public ::testing::Test {
protected:
  TPinnedClock Clock{EncodeDate(2026, 6, 15) + 0.5};
};

// A copy of the Brazilian settings with only ShortDateFormat replaced, so that the effect of the
// format alone can be tested.
FormatSettings WithShortDateFormat(std::string format) {
  FormatSettings settings = BrazilianFormatSettings();
  settings.ShortDateFormat = std::move(format);
  return settings;
}

// Zero-initialised as {} gives 0-0-0, which the scan cases use to expect that nothing was read.
struct Ymd {
  int Year, Month, Day;
  bool operator==(const Ymd&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Ymd& d) {
  return out << d.Year << "-" << d.Month << "-" << d.Day;
}

} // namespace

// Gregorian leap years: 1900 is not one, 2000 is. Years 1 to 9999 are valid and 0, -1 and 10000
// are not; the TDateTime overload ignores the time of day and rejects huge values and NaN.
TEST_F(DateUtilTest, ValidDatesFollowTheCalendar) {
  EXPECT_FALSE(LeapYear(1900));
  EXPECT_TRUE(LeapYear(2000));
  EXPECT_TRUE(LeapYear(2024));
  EXPECT_FALSE(LeapYear(2023));
  struct Case {
    int Year, Month, Day;
    bool Valid;
  } cases[] = {
      {2024, 2, 29, true},  {2023, 2, 29, false}, {1900, 2, 29, false}, {2023, 4, 30, true},
      {2023, 4, 31, false}, {2023, 12, 31, true}, {2023, 13, 1, false}, {2023, 0, 1, false},
      {2023, 1, 0, false},  {0, 1, 1, false},     {1, 1, 1, true},      {9999, 12, 31, true},
      {10000, 1, 1, false}, {-1, 1, 1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidDate(c.Year, c.Month, c.Day), c.Valid) << Ymd{c.Year, c.Month, c.Day};
  EXPECT_TRUE(IsValidDate(EncodeDate(2024, 2, 29) + 0.75));
  EXPECT_FALSE(IsValidDate(TDateTime(1e12)));
  EXPECT_FALSE(IsValidDate(TDateTime(std::numeric_limits<double>::quiet_NaN())));
}

// The first d, m or y letter decides the order, whatever its case; "ee/mm/dd" gives YearMonthDay,
// so e counts as a year letter, and a format with no date letter gives DayMonthYear.
TEST_F(DateUtilTest, TheFirstDateLetterOfAFormatGivesItsOrder) {
  struct Case {
    const char* Format;
    TDateOrder Order;
  } cases[] = {
      {"dd/mm/yyyy", DayMonthYear}, {"M/d/yy", MonthDayYear},    {"yyyy-mm-dd", YearMonthDay},
      {"ee/mm/dd", YearMonthDay},   {"'x' MMM d", MonthDayYear}, {"", DayMonthYear},
      {"#/#/#", DayMonthYear},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DateOrderOf(c.Format), c.Order) << c.Format;
}

// A two-digit year takes the century that places it between 60 years before and 39 years after the
// current year: in 2026, 65 gives 2065 and 66 gives 1966; in 2080, 19 gives 2119 and 20 gives
// 2020. Values of 100 or more pass through unchanged.
TEST_F(DateUtilTest, TwoDigitYearsFallInTheSixtyYearWindow) {
  struct Case {
    int Year, Expanded;
  } cases[] = {{0, 2000},  {24, 2024}, {65, 2065}, {66, 1966},
               {70, 1970}, {99, 1999}, {100, 100}, {2024, 2024}};
  for (const Case& c : cases)
    EXPECT_EQ(ExpandTwoDigitYear(c.Year), c.Expanded) << c.Year;
  SetClockSource([] { return EncodeDate(2080, 1, 1); });
  EXPECT_EQ(ExpandTwoDigitYear(19), 2119);
  EXPECT_EQ(ExpandTwoDigitYear(20), 2020);
  EXPECT_EQ(CurrentYear(), 2080);
}

// Numbers separated by '/' are read in the format's order, with spaces around them allowed. A
// missing year is the current one (2026), but a separator after the month with nothing after it
// fails. The tests expect the fields to be written even when the scan fails, as with 31/02/2024.
TEST_F(DateUtilTest, FreeFormTextIsReadInTheFormatsOrder) {
  struct Case {
    const char* Text;
    const char* Format;
    bool Read;
    Ymd Date;
  } cases[] = {
      {"05/03/2024", "DD/MM/YYYY", true, {2024, 3, 5}},
      {"05/03/2024", "MM/DD/YYYY", true, {2024, 5, 3}},
      {"2024/03/05", "YYYY/MM/DD", true, {2024, 3, 5}},
      {" 5 / 3 / 24 ", "DD/MM/YY", true, {2024, 3, 5}},
      {"5/3/70", "DD/MM/YY", true, {1970, 3, 5}},
      {"5/3/0024", "DD/MM/YYYY", true, {2024, 3, 5}}, // the year's length does not matter
      {"5/3", "DD/MM/YYYY", true, {2026, 3, 5}},
      {"3/5", "MM/DD/YYYY", true, {2026, 3, 5}},
      {"5/3/", "DD/MM/YYYY", false, {0, 0, 0}}, // a separator promises a year
      {"5/3/2024/", "DD/MM/YYYY", true, {2024, 3, 5}},
      {"0005/0003/2024", "DD/MM/YYYY", true, {2024, 3, 5}},
      {"29/02/2024", "DD/MM/YYYY", true, {2024, 2, 29}},
      {"31/02/2024", "DD/MM/YYYY", false, {2024, 2, 31}},
      {"5/3/2024x", "DD/MM/YYYY", false, {2024, 3, 5}},
      {"5/3/20245", "DD/MM/YYYY", false, {2024, 3, 5}}, // a number stops at four digits
      {"5-3-2024", "DD/MM/YYYY", false, {0, 0, 0}},
      {"5", "DD/MM/YYYY", false, {0, 0, 0}},
      {"", "DD/MM/YYYY", false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    Ymd read{};
    // read starts zeroed, so any field the scan never reached shows up as 0.
    EXPECT_EQ(ScanDateText(c.Text, c.Format, pos, read.Day, read.Month, read.Year), c.Read) << c.Text;
    EXPECT_EQ(read, c.Date) << c.Text;
  }
}

// A date may stand in the middle of a longer text; the scan starts where it is told and
// leaves the position after what it read.
TEST_F(DateUtilTest, FreeFormScanStartsAtTheGivenPosition) {
  // Starting at 4 skips "Dia "; afterwards pos is 10, the full length of the text.
  std::size_t pos = 4;
  Ymd read{};
  EXPECT_TRUE(ScanDateText("Dia 5/3/24", "DD/MM/YY", pos, read.Day, read.Month, read.Year));
  EXPECT_EQ(read, (Ymd{2024, 3, 5}));
  EXPECT_EQ(pos, 10u);
}

// A leading era word is skipped only when the locale's short format contains "gg", and a trailing
// day name only when the format has "ddd" and FarEast is set.
TEST_F(DateUtilTest, EraAndDayNamesAreSkippedOnlyWhereTheLocaleWritesThem) {
  std::size_t pos = 0;
  Ymd read{};
  EXPECT_FALSE(ScanDateText("Era 5/3/2024", "DD/MM/YYYY", pos, read.Day, read.Month, read.Year));
  {
    FormatSettingsOverride era(WithShortDateFormat("gg dd/mm/yyyy"));
    pos = 0;
    EXPECT_TRUE(ScanDateText("Era 5/3/2024", "DD/MM/YYYY", pos, read.Day, read.Month, read.Year));
    EXPECT_EQ(read, (Ymd{2024, 3, 5}));
  }
  FormatSettings dayNames = WithShortDateFormat("dd/mm/yyyy ddd");
  pos = 0;
  {
    FormatSettingsOverride notFarEast(dayNames);
    EXPECT_FALSE(ScanDateText("5/3/2024 qui", "DD/MM/YYYY", pos, read.Day, read.Month, read.Year));
  }
  dayNames.FarEast = true;
  FormatSettingsOverride farEast(dayNames);
  struct Case {
    const char* Text;
    bool Read;
  } cases[] = {
      {"5/3/2024 qui", true},
      {"5/3/2024 quinta feira", true},
      {"5/3/2024 qui am 10:00", false}, // stops at the marker, so the time is left unread
  };
  for (const Case& c : cases) {
    pos = 0;
    EXPECT_EQ(ScanDateText(c.Text, "DD/MM/YYYY", pos, read.Day, read.Month, read.Year), c.Read) << c.Text;
  }
}

// Compares the first Length characters, ignoring case and including Ç, against the starts of the
// Portuguese month names; the first match wins, so "ju" gives June rather than July. Text shorter
// than Length matches nothing, and "dezembro!" with length 8 never reads the "!".
TEST_F(DateUtilTest, MonthsAreFoundByTheStartOfTheirNames) {
  struct Case {
    const char* Text;
    int Length, Month;
  } cases[] = {
      {"mar", 3, 3},        {"MAR", 3, 3}, {"MARÇO", 5, 3}, {"março", 5, 3}, {"ju", 2, 6},
      {"jul", 3, 7},        {"xyz", 3, 0}, {"mar", 5, 0}, // "mar" is not the start of five letters
      {"dezembro!", 8, 12},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MonthByName(c.Text, c.Length), c.Month) << c.Text << " " << c.Length;
}

// Fields are read at the positions of the layout's letters, in either case; a field may be padded
// with leading blanks, and MMM reads a month name. A layout with no day gives day 1, and one with
// no year gives the current year.
TEST_F(DateUtilTest, MaskedTextIsReadByPosition) {
  struct Case {
    const char* Layout;
    const char* Text;
    bool Read;
    Ymd Date;
  } cases[] = {
      {"DD/MM/YYYY", "05/03/2024", true, {2024, 3, 5}},
      {"DD/MM/YY", "05/03/24", true, {2024, 3, 5}},
      {"DD/MM/YY", "05/03/70", true, {1970, 3, 5}},
      {"MM/DD/YYYY", "03/05/2024", true, {2024, 3, 5}},
      {"YYYY/MM/DD", "2024/03/05", true, {2024, 3, 5}},
      {"dd/mm/yyyy", " 5/ 3/2024", true, {2024, 3, 5}},
      {"DD/MMM/YYYY", "05/mar/2024", true, {2024, 3, 5}},
      {"DD/MM/YYYY", "05/03/24", true, {2024, 3, 5}}, // the layout is cut to the text
      {"MM/YYYY", "03/2024", true, {2024, 3, 1}},     // no day in the layout: the first
      {"DD/MM", "05/03", true, {2026, 3, 5}},         // no year in the layout: this year
      // Longer than its layout: nothing is read by position, so the whole year counts.
      {"DD/MM/YY", "05/03/2024", true, {2024, 3, 5}},
      {"DD/MM/YYYY", "31/02/2024", false, {}},
      {"DD/MMM/YYYY", "05/xyz/2024", false, {}},
      {"DD/MM/YYYY", "  /03/2024", false, {}},
      {"DD/MM/YYYY", "05/  /2024", false, {}},
      {"DD/MM/YYYY", "  /  /    ", false, {}},
  };
  for (const Case& c : cases) {
    Ymd read{};
    EXPECT_EQ(ScanDateByMask(c.Layout, c.Text, read.Day, read.Month, read.Year), c.Read)
        << c.Layout << " " << c.Text;
    // The outputs are checked only on success; for failures the tests make no claim about them.
    if (c.Read) {
      EXPECT_EQ(read, c.Date) << c.Layout << " " << c.Text;
    }
  }
}

// A year that is all blanks, or negative, would pass through the two-digit window and
// come out as 1999 or 1995; it is no date, as a blank day or month is not.
TEST_F(DateUtilTest, ABlankOrNegativeYearIsNoDate) {
  // Both the masked scan and TryTextToDate refuse these texts, so the blank or negative year never
  // reaches the two-digit window.
  for (const char* text : {"05/03/    ", "05/03/  -5"}) {
    Ymd read{};
    EXPECT_FALSE(ScanDateByMask("DD/MM/YYYY", text, read.Day, read.Month, read.Year)) << text;
    TDateTime date;
    EXPECT_FALSE(TryTextToDate("DD/MM/YYYY", text, date)) << text;
  }
}

TEST_F(DateUtilTest, TextConvertsToADateOrFails) {
  // Starting from 1 shows that an empty text overwrites the date with EmptyDate rather than
  // leaving it as it was.
  TDateTime date = 1;
  EXPECT_TRUE(TryTextToDate("DD/MM/YYYY", "", date));
  EXPECT_EQ(date, EmptyDate);
  EXPECT_EQ(TextToDate("DD/MM/YYYY", ""), EmptyDate);
  EXPECT_EQ(TextToDate("DD/MM/YYYY", "05/03/2024"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(MessageOf<EConvertError>([] { TextToDate("DD/MM/YYYY", "31/02/2024"); }),
            "'31/02/2024' is not a valid date");
  EXPECT_EQ(MessageOf<EConvertError>([] { TextToDate("DD/MM/YYYY", "  /  /    "); }),
            "'  /  /    ' is not a valid date");
  // The fallback loses its time of day, and truncation goes toward zero: -3.5 becomes -3, not -4.
  const TDateTime fallback = EncodeDate(2020, 1, 2) + 0.75;
  EXPECT_EQ(TextToDateOrDefault("DD/MM/YYYY", "05/03/2024", fallback), EncodeDate(2024, 3, 5));
  EXPECT_EQ(TextToDateOrDefault("DD/MM/YYYY", "31/02/2024", fallback), EncodeDate(2020, 1, 2));
  EXPECT_EQ(TextToDateOrDefault("DD/MM/YYYY", "x", TDateTime(-3.5)), TDateTime(-3));
}

// The layout follows the locale's order but always uses '/' as its separator, even for
// "yyyy-mm-dd". The mask's character argument becomes its last field, and the two-digit mask is
// the same for every order.
TEST_F(DateUtilTest, DefaultLayoutsAndMasksFollowTheLocalesOrder) {
  struct Case {
    const char* ShortDateFormat;
    const char* FourDigitLayout;
    const char* FourDigitMask;
    const char* TwoDigitLayout;
  } cases[] = {
      {"dd/mm/yyyy", "DD/MM/YYYY", "!99/99/9999;1;_", "DD/MM/YY"},
      {"m/d/yy", "MM/DD/YYYY", "!99/99/9999;1;_", "MM/DD/YY"},
      {"yyyy-mm-dd", "YYYY/MM/DD", "!9999/99/99;1;_", "YY/MM/DD"},
  };
  for (const Case& c : cases) {
    FormatSettingsOverride locale(WithShortDateFormat(c.ShortDateFormat));
    EXPECT_EQ(DefaultDateFormat(true), c.FourDigitLayout);
    EXPECT_EQ(DefaultDateMask('_', true), c.FourDigitMask);
    EXPECT_EQ(DefaultDateFormat(false), c.TwoDigitLayout);
    EXPECT_EQ(DefaultDateMask(' ', false), "!99/99/99;1; ");
  }
  EXPECT_TRUE(DefaultFourDigitYear);
}
