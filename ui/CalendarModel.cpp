#include "ui/CalendarModel.h"

#include "framework/base/FormatSettings.h"
#include "ui/DateUtil.h"

#include <algorithm>
#include <string>

namespace {

constexpr int DaysPerWeek = 7;

// The weekday of a column, 0 = Sunday.
int WeekdayOfColumn(TDayOfWeekName StartOfWeek, int Col) {
  return (StartOfWeek + Col) % DaysPerWeek;
}

} // namespace

TCalendarModel::TCalendarModel() : FCalendarDate(Date()) {
  RebuildCalendar();
}

void TCalendarModel::SetCalendarDate(TDateTime Value) {
  if (Value == FCalendarDate) return;
  FCalendarDate = Value;
  RebuildCalendar();
  Change();
}

int TCalendarModel::DatePart(int Index) const {
  if (Index < dpYear || Index > dpDay) return -1;
  int year = 0;
  int month = 0;
  int day = 0;
  DecodeDate(FCalendarDate, year, month, day);
  switch (Index) {
  case dpYear:
    return year;
  case dpMonth:
    return month;
  default:
    return day;
  }
}

void TCalendarModel::SetDatePart(int Index, int Value) {
  if (Value < 1) return;
  int year = 0;
  int month = 0;
  int day = 0;
  DecodeDate(FCalendarDate, year, month, day);
  switch (Index) {
  case dpYear:
    if (Value == year) return;
    year = Value;
    break;
  case dpMonth:
    if (Value > 12 || Value == month) return;
    month = Value;
    if (day > MonthDays(year, month)) day = MonthDays(year, month);
    break;
  case dpDay:
    if (Value > DaysThisMonth() || Value == day) return;
    day = Value;
    break;
  default:
    return;
  }
  FCalendarDate = EncodeDate(year, month, day);
  FUseCurrentDate = false;
  RefreshGrid(Index == dpDay);
  Change();
}

int TCalendarModel::DaysThisMonth() const {
  return MonthDays(Year(), Month());
}

void TCalendarModel::StepMonth(int Delta) {
  int year = 0;
  int month = 0;
  int day = 0;
  DecodeDate(FCalendarDate, year, month, day);
  const int keptDay = day;
  const TDateTime edge = EncodeDate(year, month, Delta > 0 ? MonthDays(year, month) : 1);
  DecodeDate(edge + Delta, year, month, day);
  SetCalendarDate(EncodeDate(year, month, std::min(keptDay, MonthDays(year, month))));
}

void TCalendarModel::YearBack() {
  if (LeapYear(Year()) && Month() == 2 && Day() == 29) SetDay(28);
  SetYear(Year() - 1);
}

void TCalendarModel::YearForward() {
  if (LeapYear(Year()) && Month() == 2 && Day() == 29) SetDay(28);
  SetYear(Year() + 1);
}

void TCalendarModel::SetUseCurrentDate(bool Value) {
  if (Value == FUseCurrentDate) return;
  FUseCurrentDate = Value;
  if (!Value) return;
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
  return (FWeekends & (1u << WeekdayOfColumn(FStartOfWeek, Col))) != 0;
}

int TCalendarModel::DayOfCell(int Col, int Row) const {
  if (Row < 1) return 0;
  const int day = FMonthOffset + Col + (Row - 1) * DaysPerWeek;
  return day >= 1 && day <= DaysThisMonth() ? day : 0;
}

bool TCalendarModel::CanSelectCell(int Col, int Row) const {
  return DayOfCell(Col, Row) != 0 && (FUpdating || !FReadOnly);
}

void TCalendarModel::RefreshGrid(bool DayOnly) {
  FUpdating = true;
  int year = 0;
  int month = 0;
  int day = 0;
  DecodeDate(FCalendarDate, year, month, day);
  // The weekday counts 1 = Sunday and StartOfWeek 0 = Sunday; the offset of 2 that
  // this gives for a month starting on the last day of the week would put day 1 before
  // the first column, so the whole month moves a week on.
  const int firstWeekday = DayOfWeek(EncodeDate(year, month, 1));
  FMonthOffset = 2 - (firstWeekday - FStartOfWeek + DaysPerWeek) % DaysPerWeek;
  if (FMonthOffset == 2) FMonthOffset = -5;
  FSelectedCol = (day - FMonthOffset) % DaysPerWeek;
  FSelectedRow = (day - FMonthOffset) / DaysPerWeek + 1;
  GridChanged(DayOnly);
  FUpdating = false;
}
