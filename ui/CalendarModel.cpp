/*
 * Holds one date and lays out its month on a 7 x 7 grid. Each change to the date, the first
 * weekday or the weekends ends in RefreshGrid, which recomputes MonthOffset and the selected cell
 * and then calls GridChanged. Date changes made through SetCalendarDate and SetDatePart also call
 * Change after the grid is rebuilt. The day, month and year moves are built on SetDatePart or
 * SetCalendarDate, so they share those checks and notifications.
 */
#include "ui/CalendarModel.h"

#include "framework/base/FormatSettings.h"
#include "ui/DateUtil.h"

#include <algorithm>
#include <string>

namespace {

constexpr int DaysPerWeek = 7;

struct TYmd {
  int Year = 0, Month = 0, Day = 0;
};

TYmd Decoded(TDateTime Value) {
  TYmd date;
  DecodeDate(Value, date.Year, date.Month, date.Day);
  return date;
}

// The weekday of a column, 0 = Sunday.
int WeekdayOfColumn(TDayOfWeekName StartOfWeek, int Col) {
  return (StartOfWeek + Col) % DaysPerWeek;
}

} // namespace

// Starts on today. GridChanged is virtual, but a call made during construction reaches only this
// class's own empty version.
TCalendarModel::TCalendarModel() : FCalendarDate(Date()) {
  RebuildCalendar();
}

void TCalendarModel::SetCalendarDate(TDateTime Value) {
  if (Value == FCalendarDate) return;
  // Decoding comes before the assignment, so when it raises, both FCalendarDate and the grid stay
  // as they were.
  Decoded(Value); // raises for a value the grid could not show
  FCalendarDate = Value;
  RebuildCalendar();
  Change();
}

int TCalendarModel::DatePart(int Index) const {
  const TYmd date = Decoded(FCalendarDate);
  switch (Index) {
  case dpYear:
    return date.Year;
  case dpMonth:
    return date.Month;
  case dpDay:
    return date.Day;
  default:
    return -1;
  }
}

void TCalendarModel::SetDatePart(int Index, int Value) {
  if (Value < 1) return;
  TYmd date = Decoded(FCalendarDate);
  switch (Index) {
  case dpYear:
    if (Value == date.Year) return;
    date.Year = Value;
    break;
  case dpMonth:
    if (Value > 12 || Value == date.Month) return;
    date.Month = Value;
    // Clamps the day. From 31 January 2023, SetMonth(2) gives 28 February, because MonthDays(2023,
    // 2) is 28.
    date.Day = std::min(date.Day, MonthDays(date.Year, date.Month));
    break;
  case dpDay:
    // The month is unchanged here, so DaysThisMonth is the length of the month that the new day
    // lands in.
    if (Value > DaysThisMonth() || Value == date.Day) return;
    date.Day = Value;
    break;
  default:
    return;
  }
  // EncodeDate runs before any field is written. A year change that raises, such as 29 February
  // into a non-leap year, leaves the model untouched.
  FCalendarDate = EncodeDate(date.Year, date.Month, date.Day);
  FUseCurrentDate = false;
  // Only a day change stays within the same month, so only that change asks for an immediate
  // repaint.
  RefreshGrid(Index == dpDay);
  Change();
}

int TCalendarModel::DaysThisMonth() const {
  return MonthDays(Year(), Month());
}

void TCalendarModel::StepDay(int Delta) {
  // Inside the month, SetDay is used, which turns UseCurrentDate off. Crossing the month goes
  // through SetCalendarDate. From 31 March, +1 gives 32, which is past 31, so the date becomes 1
  // April.
  const int day = Day() + Delta;
  if (day >= 1 && day <= DaysThisMonth()) {
    SetDay(day);
    return;
  }
  if (IsValidDate(FCalendarDate + Delta)) SetCalendarDate(FCalendarDate + Delta);
}

void TCalendarModel::StepMonth(int Delta) {
  const TYmd from = Decoded(FCalendarDate);
  // Starts from the month's last day going forward or its first day going back. A Delta of 1 or -1
  // then lands in the neighbouring month. From 31 January 2023 forward, 31 January + 1 is 1
  // February, and the day becomes min(31, 28) = 28.
  const TDateTime edge = EncodeDate(from.Year, from.Month, Delta > 0 ? MonthDays(from.Year, from.Month) : 1);
  if (!IsValidDate(edge + Delta)) return;
  const TYmd to = Decoded(edge + Delta);
  SetCalendarDate(EncodeDate(to.Year, to.Month, std::min(from.Day, MonthDays(to.Year, to.Month))));
}

void TCalendarModel::YearBack() {
  if (!IsValidDate(Year() - 1, 1, 1)) return;
  // SetYear would raise on 29 February into a non-leap year. Moving to the 28th first avoids that,
  // at the cost of a second Change.
  if (LeapYear(Year()) && Month() == 2 && Day() == 29) SetDay(28);
  SetYear(Year() - 1);
}

void TCalendarModel::YearForward() {
  if (!IsValidDate(Year() + 1, 1, 1)) return;
  if (LeapYear(Year()) && Month() == 2 && Day() == 29) SetDay(28);
  SetYear(Year() + 1);
}

void TCalendarModel::SetUseCurrentDate(bool Value) {
  if (Value == FUseCurrentDate) return;
  FUseCurrentDate = Value;
  if (!Value) return;
  // Goes back to today by assigning the field directly, so Change is not called from here.
  FCalendarDate = Date();
  RebuildCalendar();
}

void TCalendarModel::SetStartOfWeek(TDayOfWeekName Value) {
  if (Value == FStartOfWeek) return;
  FStartOfWeek = Value;
  RebuildCalendar();
}

void TCalendarModel::SetWeekends(TDaysOfWeek Value) {
  if (Value == FWeekends) return;
  FWeekends = Value;
  RebuildCalendar();
}

std::string TCalendarModel::CellText(int Col, int Row) const {
  if (Row == 0) return GetFormatSettings()->ShortDayNames[WeekdayOfColumn(FStartOfWeek, Col)];
  const int day = DayOfCell(Col, Row);
  return day == 0 ? std::string() : std::to_string(day);
}

bool TCalendarModel::IsWeekendCell(int Col, int Row) const {
  (void)Row;
  // Tests the same bit that DayBit sets for the column's weekday.
  return (FWeekends & (1u << WeekdayOfColumn(FStartOfWeek, Col))) != 0;
}

int TCalendarModel::DayOfCell(int Col, int Row) const {
  if (Row < 1) return 0;
  // With MonthOffset -1, cell (2, 3) is -1 + 2 + 14 = 15.
  const int day = FMonthOffset + Col + (Row - 1) * DaysPerWeek;
  return day >= 1 && day <= DaysThisMonth() ? day : 0;
}

bool TCalendarModel::CanSelectCell(int Col, int Row) const {
  // FUpdating lets RefreshGrid place the selection even while ReadOnly.
  return DayOfCell(Col, Row) != 0 && (FUpdating || !FReadOnly);
}

void TCalendarModel::RefreshGrid(bool DayOnly) {
  FUpdating = true;
  const TYmd date = Decoded(FCalendarDate);
  // The weekday counts 1 = Sunday and StartOfWeek 0 = Sunday; the offset of 2 that
  // this gives for a month starting on the last day of the week would put day 1 before
  // the first column, so the whole month moves a week on.
  const int firstWeekday = DayOfWeek(EncodeDate(date.Year, date.Month, 1));
  // For a month starting on a Wednesday (DayOfWeek 4) with StartOfWeek Mon (1), (4 - 1 + 7) % 7 =
  // 3, so the offset is -1. Day 1 then falls in column 2 of row 1.
  FMonthOffset = 2 - (firstWeekday - FStartOfWeek + DaysPerWeek) % DaysPerWeek;
  if (FMonthOffset == 2) FMonthOffset = -5;
  // With offset -1, day 15 gives 16: column 16 % 7 = 2, row 16 / 7 + 1 = 3.
  FSelectedCol = (date.Day - FMonthOffset) % DaysPerWeek;
  FSelectedRow = (date.Day - FMonthOffset) / DaysPerWeek + 1;
  GridChanged(DayOnly);
  FUpdating = false;
}
