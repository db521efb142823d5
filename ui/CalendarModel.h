#pragma once
// The month calendar behind the calendar grids: one date, shown as a 7 x 7 grid of
// cells (column, row), with the day names in row 0 and the weeks of the date's month in
// rows 1 to 6.
//
// MonthOffset places the month: the cell (Col, Row) of a week row holds day
// MonthOffset + Col + (Row - 1) * 7, and is blank when that is no day of the month. Day
// 1 is always in row 1, in its weekday's column, so a month of 31 days starting in the
// last column reaches row 6.
//
// The grid widgets (PickDate.h) derive from it and draw what it says; it knows nothing
// of painting, keys or the mouse. Day and month names come from the process-wide
// FormatSettings.

#include "framework/base/DateTime.h"

#include <cstdint>
#include <string>

enum TDayOfWeekName : std::uint8_t { Sun, Mon, Tue, Wed, Thu, Fri, Sat };

using TDaysOfWeek = unsigned; // a set of DayBit(TDayOfWeekName)

constexpr TDaysOfWeek DayBit(TDayOfWeekName Day) {
  return 1u << Day;
}

// DatePart and SetDatePart indexes.
enum TDatePartIndex { dpYear = 1, dpMonth = 2, dpDay = 3 };

class TCalendarModel {
public:
  TCalendarModel();
  virtual ~TCalendarModel() = default;
  TCalendarModel(const TCalendarModel&) = delete;
  TCalendarModel& operator=(const TCalendarModel&) = delete;

  // The date shown, today at first. A new date rebuilds the grid and is told through
  // Change; a value that is no date of years 1 to 9999 raises EConvertError and leaves
  // the date as it was.
  TDateTime CalendarDate() const { return FCalendarDate; }
  void SetCalendarDate(TDateTime Value);

  // 1 the year, 2 the month, 3 the day of CalendarDate (TDatePartIndex); -1 for any
  // other index.
  int DatePart(int Index) const;
  // Moves the date to another year, month or day. Values below 1, a month above 12
  // and a day beyond the month are ignored, and so is the part's own value. A new
  // month keeps the day where the month has it, else its last day. A new year does
  // not: 29 February into a year without it raises EConvertError and leaves the date
  // as it was (YearBack and YearForward step around it). The date chosen this way is
  // no longer today's: UseCurrentDate goes off.
  void SetDatePart(int Index, int Value);
  int Year() const { return DatePart(dpYear); }
  int Month() const { return DatePart(dpMonth); }
  int Day() const { return DatePart(dpDay); }
  void SetYear(int Value) { SetDatePart(dpYear, Value); }
  void SetMonth(int Value) { SetDatePart(dpMonth, Value); }
  void SetDay(int Value) { SetDatePart(dpDay, Value); }
  int DaysThisMonth() const;

  // The moves of the navigation stop at the ends of the calendar, 01/01/0001 and
  // 31/12/9999: a move past either end leaves the date as it is.
  //
  // The day before or after, in the month before or after from its first or last
  // day.
  void DayBack() { StepDay(-1); }
  void DayForward() { StepDay(+1); }
  // The same day one month earlier or later, or the month's last day when the month
  // has no such day.
  void StepMonth(int Delta);
  void MonthBack() { StepMonth(-1); }
  void MonthForward() { StepMonth(+1); }
  // A year earlier or later; 29 February becomes the 28th first.
  void YearBack();
  void YearForward();

  // On, the calendar shows today (and turning it on goes back to today).
  bool UseCurrentDate() const { return FUseCurrentDate; }
  void SetUseCurrentDate(bool Value);
  // The day of the first column.
  TDayOfWeekName StartOfWeek() const { return FStartOfWeek; }
  void SetStartOfWeek(TDayOfWeekName Value);
  // Days shown in the weekend colour, [Sun] at first.
  TDaysOfWeek Weekends() const { return FWeekends; }
  void SetWeekends(TDaysOfWeek Value);
  // Off, the user may select any day; on, only the calendar itself moves the
  // selection.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  // True while the calendar moves its own selection to the date's cell.
  bool Updating() const { return FUpdating; }

  int MonthOffset() const { return FMonthOffset; }
  // The cell of the date's day, where the grid's selection is.
  int SelectedCol() const { return FSelectedCol; }
  int SelectedRow() const { return FSelectedRow; }
  // Row 0: the short day name; week rows: the day, or "" for a cell outside the month.
  std::string CellText(int Col, int Row) const;
  // Whether the cell's column is a weekend day (the day names included).
  bool IsWeekendCell(int Col, int Row) const;
  // The day in a week row's cell; 0 for a blank cell and for row 0.
  int DayOfCell(int Col, int Row) const;
  // A cell can be selected when it shows a day, and only by the calendar itself
  // while ReadOnly.
  bool CanSelectCell(int Col, int Row) const;

  // Places the month in the grid and moves the selection to the date's day. DayOnly
  // says that only the day changed within the month.
  void RefreshGrid(bool DayOnly);
  void RebuildCalendar() { RefreshGrid(false); }

protected:
  // The grid must show the model again: repainted at once when DayOnly, else soon.
  virtual void GridChanged(bool DayOnly) { (void)DayOnly; }
  // The date changed.
  virtual void Change() {}

  // For controls that start on another date without telling anyone.
  void StoreCalendarDate(TDateTime Value) { FCalendarDate = Value; }

private:
  void StepDay(int Delta);

  TDateTime FCalendarDate;
  int FMonthOffset = 0;
  bool FReadOnly = false;
  TDayOfWeekName FStartOfWeek = Mon;
  bool FUpdating = false;
  bool FUseCurrentDate = true;
  TDaysOfWeek FWeekends = DayBit(Sun);
  int FSelectedCol = 0;
  int FSelectedRow = 1;
};
