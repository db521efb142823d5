#pragma once
// The month calendars of the date edits.
//
// TMvCalendar is a 7 x 7 grid of our own over the month model (CalendarModel.h): the
// day names in a fixed row on top, six week rows below, the date's day selected. The
// user selects a day with the mouse or the keys; a blank cell, and with ReadOnly any
// cell, cannot be selected. Left and Right (and minus and plus on the numeric pad) step
// a day, across the month's edges too; the other keys move the selection as in any
// grid; 'T' goes to today.
//
// TLocCalendar is the borderless calendar of the drop-down: it frames today's cell,
// takes its colour from its parent and never takes the keyboard focus; its owner hands
// it keys through KeyDown and KeyPress.
//
// Colours are TColor values (Colors.h): system colours follow the palette.

#include "framework/base/Component.h"
#include "framework/gui/Colors.h"
#include "framework/gui/Controls.h"
#include "framework/gui/Keys.h"
#include "framework/gui/Mouse.h"
#include "ui/CalendarModel.h"

#include <QWidget>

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
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

private:
  // The grid's own moves: to another cell, when it may be selected, selecting its day.
  void MoveToCell(int Col, int Row);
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
