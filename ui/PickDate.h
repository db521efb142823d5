#pragma once
// The month calendars of the date edits.
//
// TMvCalendar is a 7 x 7 grid of our own over the month model (CalendarModel.h): the
// day names in a fixed row on top, six week rows below, the date's day selected. The
// user selects a day with the mouse (the selection follows it while the left button is
// held, and the release selects the day under it) or the keys; a blank cell, and with
// ReadOnly any cell, cannot be selected. Left and Right (and minus and plus on the numeric pad) step
// a day, across the month's edges too, but never past the calendar's first or last
// day; the other keys move the selection as in any grid; 'T' goes to today.
//
// TLocCalendar is the borderless calendar of the drop-down: it frames today's cell,
// takes its colour from its parent and never takes the keyboard focus; its owner hands
// it keys through KeyDown and KeyPress.
//
// Colours are TColor values (Colors.h): system colours follow the palette.
//
// TPopupCalendar is the date edit's drop-down: a title with the month and year between
// four auto-repeating buttons (a year back, a month back, a month on, a year on) over a
// TLocCalendar. Its owner hands it keys: Page Up and Page Down step a month, with Ctrl a
// year; the rest go to the calendar. A release of the left button over a day closes it
// taking the date.
//
// TSelectDateDlg is the same calendar as a small dialog of its own, for ChooseDate:
// Enter takes the date, Esc leaves it; Page Up and Page Down step as above, and Tab and
// Shift+Tab step a month too (the dialog sees them before they can move the focus).
//
// Hints are written "short|long", as the framework's hints are; a button's tool tip is
// the short part.

#include "framework/base/Component.h"
#include "framework/base/StringList.h"
#include "framework/base/Variant.h"
#include "framework/gui/Colors.h"
#include "framework/gui/Controls.h"
#include "framework/gui/Forms.h"
#include "framework/gui/Keys.h"
#include "framework/gui/Mouse.h"
#include "framework/gui/StdControls.h"
#include "ui/CalendarModel.h"
#include "ui/MvSpeedButton.h"
#include "ui/ToolEdit.h"

#include <QSize>
#include <QWidget>

#include <array>
#include <memory>
#include <string>

class TBitmap;

// The navigation pictures of the calendars, by name: "PREV2" (a year back), "PREV1" (a
// month back), "NEXT1" (a month on), "NEXT2" (a year on); 8 x 6, black on white.
std::unique_ptr<TBitmap> CalendarPicture(const std::string& Name);

class TMvCalendar : public QWidget, public TControl, public TCalendarModel {
public:
  explicit TMvCalendar(QWidget* Parent);

  TColor WeekendColor() const { return FWeekendColor; }
  void SetWeekendColor(TColor Value);
  // The week cells' background, clWindow at first, and the day names' background,
  // clBtnFace at first.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor Value);

  // Which lines the grid draws, one pixel wide: between the columns and below the
  // rows, of the day names' row (fixed) and of the weeks.
  enum TGridLine : unsigned { glFixedVert = 1u << 0, glFixedHorz = 1u << 1, glVert = 1u << 2, glHorz = 1u << 3 };
  unsigned GridLines() const { return FGridLines; }
  void SetGridLines(unsigned Value);

  // Where a cell is drawn, in the control's coordinates; and the cell under a point
  // (false outside every cell).
  QRect CellRect(int Col, int Row) const;
  bool MouseToCell(QPoint Point, int& Col, int& Row) const;

  // The control's key handling, also for an owner passing its keys on: a key set to
  // 0 was used.
  virtual void KeyDown(int& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);

  TNotifyEvent OnChange;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseUp;

protected:
  // A frame of this width around the grid; 1 for the calendar, 0 for none.
  void SetBorderWidth(int Value);
  QRect GridRect() const;
  // Paints one cell, the selected one as selected.
  virtual void DrawCell(QPainter& Painter, int Col, int Row, const QRect& Rect);
  QColor CellColor(int Row) const;

  void GridChanged(bool DayOnly) override;
  void Change() override;

  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

private:
  // The grid's own moves: to another cell, when it may be selected, selecting its day.
  void MoveToCell(int Col, int Row);
  // The mouse's: to the cell under Point, if any.
  void SelectCellAt(QPoint Point);
  void GridKeyDown(int& Key, TShiftState Shift);
  void PaintGridLines(QPainter& Painter);
  int VertLineWidth() const;
  int HorzLineWidth(int Row) const;

  TColor FWeekendColor = 0x0000FF; // red
  TColor FColor = clWindow;
  TColor FFixedColor = clBtnFace;
  unsigned FGridLines = glFixedVert | glFixedHorz | glVert | glHorz;
  int FBorderWidth = 1;
};

class TLocCalendar : public TMvCalendar {
public:
  explicit TLocCalendar(QWidget* Parent);

protected:
  void DrawCell(QPainter& Painter, int Col, int Row, const QRect& Rect) override;
};

// The date dialog's caption, unless another is given.
inline constexpr const char* SDateDlgTitle = "Select a Date";
// The navigation buttons' hints, in the buttons' order.
inline constexpr std::array<const char*, 4> SCalendarHints = {"Previous Year|", "Previous Month|",
                                                               "Next Month|", "Next Year|"};
// The drop-down's size.
inline constexpr QSize PopupCalendarExtent(187, 124);

// Gives Control the application's font: the one the window system shows messages in.
void SetDefaultFont(QWidget& Control);

// A speed button that clicks again and again while it is held down, in the old style.
class TMvTimerSpeedButton : public TMvSpeedButton {
public:
  explicit TMvTimerSpeedButton(QWidget* Parent);
};

// The calendars' navigation buttons, in this order.
enum TCalendarButtonIndex { cbPrevYear, cbPrevMonth, cbNextMonth, cbNextYear };
using TCalendarButtons = std::array<TMvTimerSpeedButton*, 4>;

// The month and year over a calendar; a double click on it goes to today.
class TCalendarTitle : public TLabel {
public:
  explicit TCalendarTitle(QWidget* Parent);
  TNotifyEvent OnDblClick;

protected:
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
};

class TPopupCalendar : public TPopupWindow {
public:
  explicit TPopupCalendar(QWidget* Owner);

  TLocCalendar& Calendar() const { return *FCalendar; }
  TCalendarTitle& Title() const { return *FTitle; }
  const TCalendarButtons& Buttons() const { return FButtons; }
  // Kept for whoever configures the drop-down; the calendar itself shows no years.
  bool FourDigitYear() const { return FFourDigitYear; }
  void SetFourDigitYear(bool Value) { FFourDigitYear = Value; }

  // The calendar's date.
  Variant ReadValue() override;
  // Shows the value's date; an empty or null value, a text of date separators and
  // blanks, and anything that is no date show today.
  void WriteValue(const Variant& Value) override;

  // The owner's keys while the drop-down is open; a key set to 0 was used.
  void KeyDown(int& Key, TShiftState Shift);
  void KeyPress(char32_t& Key);

private:
  void UpdateTitle();
  void DayPicked(TMouseButton Button, TShiftState Shift, int X, int Y);

  TLocCalendar* FCalendar;
  TCalendarTitle* FTitle;
  TCalendarButtons FButtons{};
  bool FFourDigitYear;
};

// The date edit's drop-down, a TPopupCalendar over Owner.
TPopupWindow* NewPopupCalendar(QWidget* Owner);
// Hands a TPopupCalendar the date edit's settings (any other popup is left alone): the
// first four strings of Hints that are not empty become the buttons' hints.
void ApplyCalendarSettings(TPopupWindow* Popup, TDayOfWeekName StartOfWeek, TDaysOfWeek Weekends,
                           bool FourDigitYear, const TStrings& Hints, TColor WeekendColor);

class TSelectDateDlg : public TForm {
public:
  explicit TSelectDateDlg(TComponent* AOwner);

  TMvCalendar* Calendar;
  TCalendarTitle* TitleLabel;
  const TCalendarButtons& Buttons() const { return FButtons; }

  TDateTime Date() const { return Calendar->CalendarDate(); }
  // The empty date shows today.
  void SetDate(TDateTime Value);

  void TopPanelDblClick();
  void PrevYearBtnClick();
  void NextYearBtnClick();
  void PrevMonthBtnClick();
  void NextMonthBtnClick();
  void CalendarChange();
  void CalendarDblClick();
  void FormKeyDown(int& Key, TShiftState Shift);

private:
  TCalendarButtons FButtons{};
};

// A date dialog owned by the application; a Title that is not empty is its caption.
TSelectDateDlg* NewDateDialog(const std::string& Title);
// Shows the dialog on Date; OK puts the chosen date into Date and answers true.
bool ChooseDate(TDateTime& Date, const std::string& Title, TDayOfWeekName StartOfWeek, TDaysOfWeek Weekends,
                TColor WeekendColor, const TStrings& Hints);
