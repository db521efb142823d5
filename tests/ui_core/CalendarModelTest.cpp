// The month calendar without a window: where a month lies in the 7 x 7 grid, what each
// cell shows, and how the date moves by day, month and year.

#include "ui/CalendarModel.h"

#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"

#include "tests/support/PinnedClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A grid position as column and row, where row 0 is the weekday heading and rows 1 to 6 hold days;
// equality and the stream operator below let EXPECT_EQ compare cells and print them on failure.
struct Cell {
  int Col, Row;
  bool operator==(const Cell&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cell& c) {
  return out << "(" << c.Col << ", " << c.Row << ")";
}

// Counts what a grid widget would be told.
class TCountingCalendar : public TCalendarModel {
public:
  // Changes counts Change() calls, which the tests expect once for each move of the date;
  // Refreshes counts GridChanged() calls, one per rebuild of the grid.
  int Changes = 0;
  int Refreshes = 0;
  // Filled in during each refresh, so the read-only test can see what CanSelectCell answered while
  // the calendar itself was placing the selection.
  bool SelectableWhileUpdating = false; // the date's own cell, asked from inside a refresh

protected:
  void Change() override { ++Changes; }
  void GridChanged(bool) override {
    ++Refreshes;
    SelectableWhileUpdating = CanSelectCell(SelectedCol(), SelectedRow());
  }
};

// Today is Monday 15 June 2026.
class CalendarModelTest : public ::testing::Test {
protected:
  // Noon of the pinned day; TodayIsShownAtFirst expects the calendar's date to equal EncodeDate
  // alone, so the half day of time is not kept.
  TPinnedClock Clock{EncodeDate(2026, 6, 15) + 0.5};

  // Searches only rows 1 to 6, skipping the heading, and returns the first cell showing Day, or
  // {-1, -1} when no cell shows it.
  static Cell CellOfDay(const TCalendarModel& Calendar, int Day) {
    for (int row = 1; row < 7; ++row)
      for (int col = 0; col < 7; ++col)
        if (Calendar.DayOfCell(col, row) == Day) return {col, row};
    return {-1, -1};
  }

  // Compares dates as text so that a failure prints a readable date rather than a day count.
  static std::string Ymd(TDateTime Value) { return FormatDateTime("yyyy-mm-dd", Value); }
};

} // namespace

// A fresh calendar follows today, starts its weeks on Monday and has only Sunday as a weekend;
// DatePart answers -1 for the indexes 0 and 4.
TEST_F(CalendarModelTest, TodayIsShownAtFirst) {
  TCalendarModel calendar;
  EXPECT_EQ(calendar.CalendarDate(), EncodeDate(2026, 6, 15));
  EXPECT_TRUE(calendar.UseCurrentDate());
  EXPECT_EQ(calendar.StartOfWeek(), Mon);
  EXPECT_EQ(calendar.Weekends(), DayBit(Sun));
  EXPECT_EQ(calendar.DatePart(dpYear), 2026);
  EXPECT_EQ(calendar.DatePart(dpMonth), 6);
  EXPECT_EQ(calendar.DatePart(dpDay), 15);
  EXPECT_EQ(calendar.DatePart(0), -1);
  EXPECT_EQ(calendar.DatePart(4), -1);
  EXPECT_EQ(calendar.DaysThisMonth(), 30);
}

// Day 1 sits in row 1 under its weekday whatever the first column is, and the month
// runs on from there; the selection is on the date's day.
TEST_F(CalendarModelTest, MonthsStartingOnEveryWeekdayLieUnderTheirDays) {
  // Each weekday is checked under two first columns. For example, September 2024 starts on a
  // Sunday: with Monday first, Sunday is column 6, so day 1 is at (6, 1); day 30 is 29 cells on,
  // at index 6 + 29 = 35, which is row 1 + 35 / 7 = 6 and column 35 % 7 = 0.
  struct Case {
    int Year, Month; // starting on the weekday of the comment
    TDayOfWeekName Start;
    Cell First, Last;
  } cases[] = {
      {2024, 9, Mon, {6, 1}, {0, 6}},  // Sunday, 30 days
      {2024, 9, Sun, {0, 1}, {1, 5}},  //
      {2024, 1, Mon, {0, 1}, {2, 5}},  // Monday
      {2024, 1, Sun, {1, 1}, {3, 5}},  //
      {2024, 1, Wed, {5, 1}, {0, 6}},  //
      {2024, 10, Mon, {1, 1}, {3, 5}}, // Tuesday
      {2024, 10, Sun, {2, 1}, {4, 5}}, //
      {2024, 5, Mon, {2, 1}, {4, 5}},  // Wednesday
      {2024, 5, Sun, {3, 1}, {5, 5}},  //
      {2024, 8, Mon, {3, 1}, {5, 5}},  // Thursday
      {2024, 8, Sun, {4, 1}, {6, 5}},  //
      {2024, 3, Mon, {4, 1}, {6, 5}},  // Friday
      {2024, 3, Sun, {5, 1}, {0, 6}},  //
      {2025, 3, Mon, {5, 1}, {0, 6}},  // Saturday
      {2025, 3, Sun, {6, 1}, {1, 6}},  //
      {2026, 2, Sun, {0, 1}, {6, 4}},  // Sunday, 28 days: four full weeks
  };
  // A new calendar per case, so no start of week or date is carried over from the case before.
  for (const Case& c : cases) {
    TCountingCalendar calendar;
    calendar.SetStartOfWeek(c.Start);
    const int last = DaysInAMonth(c.Year, c.Month);
    // Choosing the last day puts the selection on the last cell, which is checked against c.Last
    // below.
    calendar.SetCalendarDate(EncodeDate(c.Year, c.Month, last));
    const std::string name = std::to_string(c.Year) + "-" + std::to_string(c.Month) + " from " +
                             std::to_string(c.Start);
    EXPECT_EQ(CellOfDay(calendar, 1), c.First) << name;
    EXPECT_EQ(CellOfDay(calendar, last), c.Last) << name;
    EXPECT_EQ(calendar.CellText(c.First.Col, c.First.Row), "1") << name;
    EXPECT_EQ(calendar.CellText(c.Last.Col, c.Last.Row), std::to_string(last)) << name;
    EXPECT_EQ((Cell{calendar.SelectedCol(), calendar.SelectedRow()}), c.Last) << name;
    // The cells before day 1 and after the last day are blank and cannot be selected.
    if (c.First.Col > 0) {
      EXPECT_EQ(calendar.CellText(c.First.Col - 1, 1), "") << name;
      EXPECT_FALSE(calendar.CanSelectCell(c.First.Col - 1, 1)) << name;
    }
    // The cell after the last day wraps to column 0 of the next row; for February 2026 from
    // Sunday, (6, 4) is followed by (0, 5). When the wrap would reach row 7, past the grid, the
    // check is skipped.
    const Cell after = c.Last.Col == 6 ? Cell{0, c.Last.Row + 1} : Cell{c.Last.Col + 1, c.Last.Row};
    if (after.Row < 7) {
      EXPECT_EQ(calendar.CellText(after.Col, after.Row), "") << name;
    }
  }
}

// The heading takes its names from the format settings' short day names, rotated so that column 0
// names the first day of the week; the default names are Portuguese, starting from Monday.
TEST_F(CalendarModelTest, TheHeadingNamesTheDaysFromTheFirstColumn) {
  TCalendarModel calendar;
  std::vector<std::string> heading;
  for (int col = 0; col < 7; ++col)
    heading.push_back(calendar.CellText(col, 0));
  EXPECT_EQ(heading, (std::vector<std::string>{"seg", "ter", "qua", "qui", "sex", "sáb", "dom"}));

  // The short day names are listed from Sunday, so with Saturday as the first day, column 0 reads
  // "Sat" and column 6 reads "Fri".
  FormatSettings english = BrazilianFormatSettings();
  english.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  SetFormatSettings(english);
  calendar.SetStartOfWeek(Sat);
  EXPECT_EQ(calendar.CellText(0, 0), "Sat");
  EXPECT_EQ(calendar.CellText(1, 0), "Sun");
  EXPECT_EQ(calendar.CellText(6, 0), "Fri");
  EXPECT_EQ(calendar.DayOfCell(0, 0), 0) << "the heading holds no day";
}

// Weekend columns follow the first column, the heading included.
TEST_F(CalendarModelTest, WeekendCellsAreTheWeekendDaysColumns) {
  // Weekends is a mask of DayBit values. With Monday first, Saturday and Sunday are columns 5 and
  // 6, in the heading and in the day rows alike; with Sunday first, they move to columns 6 and 0.
  TCalendarModel calendar;
  calendar.SetWeekends(DayBit(Sat) | DayBit(Sun));
  for (int row : {0, 3}) {
    std::vector<bool> weekend;
    for (int col = 0; col < 7; ++col)
      weekend.push_back(calendar.IsWeekendCell(col, row));
    EXPECT_EQ(weekend, (std::vector<bool>{false, false, false, false, false, true, true})) << row;
  }
  calendar.SetStartOfWeek(Sun);
  EXPECT_TRUE(calendar.IsWeekendCell(0, 2));
  EXPECT_FALSE(calendar.IsWeekendCell(1, 2));
  EXPECT_TRUE(calendar.IsWeekendCell(6, 2));
}

// Every case starts from 2024-01-31. A value out of range, or equal to the current part, leaves
// the date alone and fires no Change; a real change fires one Change and clears UseCurrentDate.
// Going to month 2 clamps day 31 to 29, the last day of February in a leap year.
TEST_F(CalendarModelTest, DatePartsIgnoreValuesOutsideTheCalendar) {
  struct Case {
    const char* Name;
    int Index;
    int Value;
    const char* Date; // from 2024-01-31
    bool Changed;
  } cases[] = {
      {"year", dpYear, 2023, "2023-01-31", true},
      {"year 0", dpYear, 0, "2024-01-31", false},
      {"negative year", dpYear, -2024, "2024-01-31", false},
      {"the same year", dpYear, 2024, "2024-01-31", false},
      {"month", dpMonth, 3, "2024-03-31", true},
      {"a shorter month keeps its last day", dpMonth, 2, "2024-02-29", true},
      {"month 0", dpMonth, 0, "2024-01-31", false},
      {"month 13", dpMonth, 13, "2024-01-31", false},
      {"the same month", dpMonth, 1, "2024-01-31", false},
      {"day", dpDay, 5, "2024-01-05", true},
      {"day 0", dpDay, 0, "2024-01-31", false},
      {"day 32", dpDay, 32, "2024-01-31", false},
      {"the same day", dpDay, 31, "2024-01-31", false},
      {"no part", 4, 5, "2024-01-31", false},
  };
  for (const Case& c : cases) {
    TCountingCalendar calendar;
    calendar.SetCalendarDate(EncodeDate(2024, 1, 31));
    // Setting the starting date counted a change of its own; it is cleared so only SetDatePart is
    // measured.
    calendar.Changes = 0;
    calendar.SetDatePart(c.Index, c.Value);
    EXPECT_EQ(Ymd(calendar.CalendarDate()), c.Date) << c.Name;
    EXPECT_EQ(calendar.Changes, c.Changed ? 1 : 0) << c.Name;
    // UseCurrentDate is still expected to be true after SetCalendarDate, so only a change made
    // through SetDatePart clears it here.
    EXPECT_EQ(calendar.UseCurrentDate(), !c.Changed) << c.Name << ": a chosen date is not today's";
  }
  // SetDay ignores a day the month does not have, where a month change clamps the day instead.
  TCalendarModel february;
  february.SetCalendarDate(EncodeDate(2023, 2, 10));
  february.SetDay(29);
  EXPECT_EQ(Ymd(february.CalendarDate()), "2023-02-10") << "no 29th in February 2023";
}

// Kept as the calendar has always done it: the year of 29 February is written as it
// is, and the navigation steps to the 28th first.
TEST_F(CalendarModelTest, The29thOfFebruaryMovesToTheYearBeforeOrAfterOnlyByNavigation) {
  // SetYear does not clamp 29 February: a year without that day throws EConvertError and leaves
  // both the date and the change count as they were, while a leap year such as 2028 is taken.
  TCountingCalendar calendar;
  calendar.SetCalendarDate(EncodeDate(2024, 2, 29));
  calendar.Changes = 0;
  EXPECT_THROW(calendar.SetYear(2025), EConvertError);
  EXPECT_EQ(Ymd(calendar.CalendarDate()), "2024-02-29");
  EXPECT_EQ(calendar.Changes, 0);
  calendar.SetYear(2028);
  EXPECT_EQ(Ymd(calendar.CalendarDate()), "2028-02-29");

  // YearForward and YearBack, unlike SetYear, step 29 February to the 28th of the target year;
  // other days keep their day and month.
  struct Case {
    const char* From;
    bool Forward;
    const char* To;
  } cases[] = {
      {"2024-02-29", true, "2025-02-28"},  {"2024-02-29", false, "2023-02-28"},
      {"2023-02-28", true, "2024-02-28"},  {"2025-12-31", true, "2026-12-31"},
      {"2025-01-01", false, "2024-01-01"},
  };
  for (const Case& c : cases) {
    // The invariant settings read the ISO text whatever the current locale is.
    calendar.SetCalendarDate(StrToDate(c.From, InvariantFormatSettings()));
    c.Forward ? calendar.YearForward() : calendar.YearBack();
    EXPECT_EQ(Ymd(calendar.CalendarDate()), c.To) << c.From << (c.Forward ? " forward" : " back");
  }
}

// StepMonth clamps the day to the length of the target month and carries across year ends, for
// example 2024-12-15 + 1 gives 2025-01-15; each step fires exactly one Change.
TEST_F(CalendarModelTest, StepMonthKeepsTheDayWhereTheMonthHasIt) {
  struct Case {
    const char* From;
    int Delta;
    const char* To;
  } cases[] = {
      {"2024-01-31", +1, "2024-02-29"}, {"2023-01-31", +1, "2023-02-28"}, {"2024-04-30", +1, "2024-05-30"},
      {"2024-03-31", -1, "2024-02-29"}, {"2024-12-15", +1, "2025-01-15"}, {"2024-01-01", -1, "2023-12-01"},
      {"2024-05-31", -1, "2024-04-30"},
  };
  for (const Case& c : cases) {
    TCountingCalendar calendar;
    calendar.SetCalendarDate(StrToDate(c.From, InvariantFormatSettings()));
    calendar.Changes = 0;
    calendar.StepMonth(c.Delta);
    EXPECT_EQ(Ymd(calendar.CalendarDate()), c.To) << c.From << " by " << c.Delta;
    EXPECT_EQ(calendar.Changes, 1) << c.From << " by " << c.Delta;
  }
  // A clamped day is not given back: 31 March goes forward to 30 April, then back to 30 March, not
  // 31 March.
  TCalendarModel calendar;
  calendar.SetCalendarDate(EncodeDate(2024, 3, 31));
  calendar.MonthForward();
  EXPECT_EQ(Ymd(calendar.CalendarDate()), "2024-04-30");
  calendar.MonthBack();
  EXPECT_EQ(Ymd(calendar.CalendarDate()), "2024-03-30");
}

// 31/12/9999 is a common "no end date": no move leaves the calendar's range, and a
// date outside it is refused before it is shown.
TEST_F(CalendarModelTest, MovesStopAtTheEndsOfTheCalendar) {
  using TMove = void (TCalendarModel::*)();
  // Move points at one of the navigation methods, so all six can share one table of cases.
  struct Case {
    const char* Name;
    const char* From;
    TMove Move;
    const char* To;
  } cases[] = {
      {"a day on", "9999-12-31", &TCalendarModel::DayForward, "9999-12-31"},
      {"a month on", "9999-12-15", &TCalendarModel::MonthForward, "9999-12-15"},
      {"a year on", "9999-01-01", &TCalendarModel::YearForward, "9999-01-01"},
      {"a day back", "0001-01-01", &TCalendarModel::DayBack, "0001-01-01"},
      {"a month back", "0001-01-31", &TCalendarModel::MonthBack, "0001-01-31"},
      {"a year back", "0001-12-31", &TCalendarModel::YearBack, "0001-12-31"},
      {"a day on to the last day", "9999-12-30", &TCalendarModel::DayForward, "9999-12-31"},
      {"a month on to the last month", "9999-11-30", &TCalendarModel::MonthForward, "9999-12-30"},
      {"a year on to the last year", "9998-12-31", &TCalendarModel::YearForward, "9999-12-31"},
      {"a day back across a month", "0001-02-01", &TCalendarModel::DayBack, "0001-01-31"},
      {"a month back to the first month", "0001-02-28", &TCalendarModel::MonthBack, "0001-01-28"},
      {"a year back to the first year", "0002-01-01", &TCalendarModel::YearBack, "0001-01-01"},
  };
  for (const Case& c : cases) {
    TCountingCalendar calendar;
    calendar.SetCalendarDate(StrToDate(c.From, InvariantFormatSettings()));
    calendar.Changes = 0;
    (calendar.*c.Move)();
    EXPECT_EQ(Ymd(calendar.CalendarDate()), c.To) << c.Name;
    // A move that would leave the range keeps the date and fires no Change; one that stays inside,
    // such as 9999-11-30 a month on to 9999-12-30, fires exactly one.
    EXPECT_EQ(calendar.Changes, std::string(c.From) == c.To ? 0 : 1) << c.Name;
  }

  TCountingCalendar calendar;
  calendar.SetCalendarDate(EncodeDate(9999, 12, 31));
  calendar.Changes = 0;
  // One day past each end of the range: SetCalendarDate throws EConvertError, and the date, the
  // selected "31" cell and the change count all stay as they were.
  for (TDateTime outside : {TDateTime(MaxDateTime + 1), TDateTime(MinDateTime - 1)}) {
    EXPECT_THROW(calendar.SetCalendarDate(outside), EConvertError);
    EXPECT_EQ(Ymd(calendar.CalendarDate()), "9999-12-31");
    EXPECT_EQ(calendar.CellText(calendar.SelectedCol(), calendar.SelectedRow()), "31");
  }
  EXPECT_EQ(calendar.Changes, 0);
}

// A read-only calendar still moves its own selection to the date, but nothing else may
// select a cell.
TEST_F(CalendarModelTest, ReadOnlyLeavesTheSelectionToTheCalendar) {
  // Even while read-only, setting the date refreshes the grid, and during that refresh the date's
  // own cell is selectable; once Updating() is false again, that cell cannot be selected.
  TCountingCalendar calendar;
  calendar.SetReadOnly(true);
  calendar.SetCalendarDate(EncodeDate(2024, 3, 5));
  EXPECT_TRUE(calendar.SelectableWhileUpdating);
  EXPECT_FALSE(calendar.Updating());
  const Cell fifth = CellOfDay(calendar, 5);
  EXPECT_FALSE(calendar.CanSelectCell(fifth.Col, fifth.Row));
  calendar.SetReadOnly(false);
  EXPECT_TRUE(calendar.CanSelectCell(fifth.Col, fifth.Row));
  // The heading row is never selectable, even when the calendar is not read-only.
  EXPECT_FALSE(calendar.CanSelectCell(fifth.Col, 0)) << "the heading";
}

// The steps run in order on one calendar, each measured from zeroed counters. A new date refreshes
// the grid and fires a Change; a new first day or new weekends only refresh it; repeating a
// current value does neither.
TEST_F(CalendarModelTest, SettingsRebuildTheGridOnlyWhenTheyChange) {
  TCountingCalendar calendar;
  calendar.SetCalendarDate(EncodeDate(2024, 3, 5));
  struct Step {
    const char* Name;
    std::function<void()> Apply;
    int Refreshes, Changes;
  } steps[] = {
      {"the same date", [&] { calendar.SetCalendarDate(EncodeDate(2024, 3, 5)); }, 0, 0},
      {"another date", [&] { calendar.SetCalendarDate(EncodeDate(2024, 3, 6)); }, 1, 1},
      {"the same first day", [&] { calendar.SetStartOfWeek(Mon); }, 0, 0},
      {"another first day", [&] { calendar.SetStartOfWeek(Sun); }, 1, 0},
      {"the same weekends", [&] { calendar.SetWeekends(DayBit(Sun)); }, 0, 0},
      {"other weekends", [&] { calendar.SetWeekends(DayBit(Sat)); }, 1, 0},
      {"today again", [&] { calendar.SetUseCurrentDate(true); }, 1, 0},
  };
  // Cleared before the steps, so that the last step turns UseCurrentDate back on; that refreshes
  // the grid and moves the date to the pinned today, with no Change counted.
  calendar.SetUseCurrentDate(false);
  for (const Step& step : steps) {
    calendar.Refreshes = calendar.Changes = 0;
    step.Apply();
    EXPECT_EQ(calendar.Refreshes, step.Refreshes) << step.Name;
    EXPECT_EQ(calendar.Changes, step.Changes) << step.Name;
  }
  EXPECT_EQ(calendar.CalendarDate(), EncodeDate(2026, 6, 15));
}
