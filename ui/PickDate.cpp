/*
 * Draws and drives the month calendar grid on top of the calendar model. CellRect turns a column
 * and row into pixels, and painting, mouse hit-testing and the focus frame all go through it, so
 * the three always agree. Keys arrive in keyPressEvent and go to KeyDown and KeyPress, which step
 * days through the model and pass the rest to GridKeyDown. Every grid move and mouse selection
 * ends in MoveToCell, which refuses cells the model will not select and hands the chosen day to
 * SetDay. TLocCalendar reuses all of this without focus or colours of its own, and adds a sunken
 * frame around the cell of Date().
 */
#include "ui/PickDate.h"

#include "framework/gui/Graphics.h"
#include "framework/gui/Guarded.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace {

// Both the column count and the row count. Row 0 is the fixed row of day names and rows 1 to 6 are
// the weeks, which is why the selection moves keep Row at 1 or more.
constexpr int GridSize = 7;        // columns and rows
constexpr int GridLineWidth = 1;
constexpr TColor clSilver = 0xC0C0C0;

} // namespace

// The picture is loaded from the Qt resource path built from Name: "PREV1" gives
// ":/mvui/PREV1.bmp". The caller owns the returned bitmap.
std::unique_ptr<TBitmap> CalendarPicture(const std::string& Name) {
  auto picture = std::make_unique<TBitmap>();
  picture->LoadFromResource(":/mvui/" + Name + ".bmp");
  return picture;
}

// --- TMvCalendar --------------------------------------------------------------------

TMvCalendar::TMvCalendar(QWidget* Parent) : QWidget(Parent) {
  // StrongFocus lets the calendar take the focus by Tab or by click. The opaque-paint promise
  // holds because paintEvent fills the whole rect first; TLocCalendar drops both settings.
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMvCalendar::SetWeekendColor(TColor Value) {
  if (Value == FWeekendColor) return;
  FWeekendColor = Value;
  update();
}

void TMvCalendar::SetColor(TColor Value) {
  FColor = Value;
  update();
}

void TMvCalendar::SetFixedColor(TColor Value) {
  FFixedColor = Value;
  update();
}

void TMvCalendar::SetGridLines(unsigned Value) {
  FGridLines = Value;
  update();
}

void TMvCalendar::SetBorderWidth(int Value) {
  FBorderWidth = Value;
  update();
}

QRect TMvCalendar::GridRect() const {
  return rect().adjusted(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
}

int TMvCalendar::VertLineWidth() const {
  // Any vertical line, fixed or not, reserves its width in every row, so all rows keep the same
  // column positions even when only one kind of row draws the lines.
  return FGridLines & (glVert | glFixedVert) ? GridLineWidth : 0;
}

int TMvCalendar::HorzLineWidth(int Row) const {
  // The line below row 0 follows glFixedHorz; the lines below the week rows follow glHorz.
  return FGridLines & (Row == 0 ? glFixedHorz : glHorz) ? GridLineWidth : 0;
}

// Seven equal columns and rows fill the grid; what the division leaves over stays
// empty at the right and the bottom.
QRect TMvCalendar::CellRect(int Col, int Row) const {
  const QRect grid = GridRect();
  // For example, a grid 200 wide with vertical lines gives (200 - 6) / 7 = 27 per column: 7
  // columns and 6 lines take 195 pixels, and 5 stay empty at the right. std::max keeps a widget
  // that is too small at width 0 rather than negative.
  const int colWidth = std::max(0, (grid.width() - (GridSize - 1) * VertLineWidth()) / GridSize);
  // The height always sets aside one line between every pair of rows, whichever horizontal lines
  // are switched on.
  const int rowHeight = std::max(0, (grid.height() - (GridSize - 1) * GridLineWidth) / GridSize);
  int top = grid.top();
  // Tops are summed row by row because the line below each row depends on whether that row is the
  // fixed one.
  for (int row = 0; row < Row; ++row)
    top += rowHeight + HorzLineWidth(row);
  // With 27-pixel columns and 1-pixel lines, column 2 starts at grid.left() + 56.
  return {grid.left() + Col * (colWidth + VertLineWidth()), top, colWidth, rowHeight};
}

bool TMvCalendar::MouseToCell(QPoint Point, int& Col, int& Row) const {
  // The search goes through all 49 cells. A point on a grid line or in the leftover margin matches
  // no cell, and Col and Row are then left untouched.
  for (int row = 0; row < GridSize; ++row)
    for (int col = 0; col < GridSize; ++col)
      if (CellRect(col, row).contains(Point)) {
        Col = col;
        Row = row;
        return true;
      }
  return false;
}

void TMvCalendar::MoveToCell(int Col, int Row) {
  // Neighbours off the grid, such as Left at column 0, and the day-name row are refused here, so
  // the selection simply stays where it is.
  if (Col < 0 || Col >= GridSize || Row < 1 || Row >= GridSize || !CanSelectCell(Col, Row)) return;
  SetDay(DayOfCell(Col, Row));
}

void TMvCalendar::KeyDown(int& Key, TShiftState Shift) {
  // Only plain Left, Right, minus and plus step days through the model, crossing weeks and months.
  // With any modifier these keys fall through to GridKeyDown, where Left and Right stay within the
  // row.
  if (Shift == 0) {
    switch (Key) {
    case VK_LEFT:
    case VK_SUBTRACT:
      DayBack();
      Key = 0;
      return;
    case VK_RIGHT:
    case VK_ADD:
      DayForward();
      Key = 0;
      return;
    default:
      break;
    }
  }
  GridKeyDown(Key, Shift);
}

// What any grid does with the keys the calendar leaves to it: the selection moves to a
// neighbouring cell, to the ends of the row, or to the first or last week.
void TMvCalendar::GridKeyDown(int& Key, TShiftState Shift) {
  const int col = SelectedCol();
  const int row = SelectedRow();
  const bool ctrl = Shift & ssCtrl;
  switch (Key) {
  case VK_LEFT:
    MoveToCell(col - 1, row);
    break;
  case VK_RIGHT:
    MoveToCell(col + 1, row);
    break;
  case VK_UP:
    MoveToCell(col, row - 1);
    break;
  case VK_DOWN:
    MoveToCell(col, row + 1);
    break;
  case VK_HOME:
    // Home goes to column 0 of the current row and Ctrl+Home to the first week row; End and
    // Ctrl+End do the same at column 6 and the last row.
    MoveToCell(0, ctrl ? 1 : row);
    break;
  case VK_END:
    MoveToCell(GridSize - 1, ctrl ? GridSize - 1 : row);
    break;
  // Page Up and Page Down stay in the current month, moving to the first or last week row of the
  // same column.
  case VK_PRIOR:
    MoveToCell(col, 1);
    break;
  case VK_NEXT:
    MoveToCell(col, GridSize - 1);
    break;
  default:
    // Keys not handled here return before Key is cleared, so the caller sees them as unused.
    return;
  }
  Key = 0;
}

void TMvCalendar::KeyPress(char32_t& Key) {
  // This reacts to the typed character, not the key, so either case of T goes to today, with its
  // time of day dropped.
  if (Key != U'T' && Key != U't') return;
  SetCalendarDate(DateOf(Now()));
  Key = 0;
}

void TMvCalendar::GridChanged(bool DayOnly) {
  // repaint() paints before it returns, so a day change shows at once; update() queues a paint
  // that Qt may merge with others.
  if (DayOnly)
    repaint();
  else
    update();
}

void TMvCalendar::Change() {
  if (OnChange) OnChange(this);
}

QColor TMvCalendar::CellColor(int Row) const {
  return ColorToRGB(Row == 0 ? FFixedColor : FColor, palette());
}

void TMvCalendar::DrawCell(QPainter& Painter, int Col, int Row, const QRect& Rect) {
  const bool selected = Row == SelectedRow() && Col == SelectedCol();
  const QColor background = selected ? ColorToRGB(clHighlight, palette()) : CellColor(Row);
  // When the colour gives no valid QColor, the cell is not filled, which is how TLocCalendar's
  // clNone cells let the parent show through.
  if (background.isValid()) Painter.fillRect(Rect, background);
  QColor ink = ColorToRGB(selected ? clHighlightText : clWindowText, palette());
  // The weekend colour applies only to unselected cells; the selected cell keeps the highlight
  // text colour.
  if (!selected && IsWeekendCell(Col, Row)) ink = ColorToRGB(FWeekendColor, palette());
  const QString text = QString::fromStdString(CellText(Col, Row));
  const QFontMetrics metrics(font());
  // The text is centred: 14-pixel text in a 27-pixel cell starts at Rect.left() + 6.
  const int x = Rect.left() + (Rect.width() - metrics.horizontalAdvance(text)) / 2;
  const int y = Rect.top() + (Rect.height() - metrics.height()) / 2;
  Painter.setPen(ink);
  // drawText takes the baseline, so the ascent is added to the top of the text box.
  Painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

void TMvCalendar::PaintGridLines(QPainter& Painter) {
  // Week lines are silver, but gray when the cells themselves are silver, so the lines stay
  // visible. Lines in the day-name row are black.
  const QColor body = ColorToRGB(FColor, palette()) == ColorToRGB(clSilver, palette())
                          ? QColor(Qt::gray)
                          : ColorToRGB(clSilver, palette());
  const QColor fixed = Qt::black;
  for (int row = 0; row < GridSize; ++row) {
    const QRect first = CellRect(0, row);
    const bool fixedRow = row == 0;
    if (FGridLines & (fixedRow ? glFixedVert : glVert))
      for (int col = 0; col < GridSize - 1; ++col) {
        const QRect cell = CellRect(col, row);
        // QRect::right() is left + width - 1, so right() + 1 is the first pixel of the line after
        // the cell. The height includes the line below the row, which fills the crossings.
        Painter.fillRect(cell.right() + 1, cell.top(), GridLineWidth, cell.height() + HorzLineWidth(row),
                         fixedRow ? fixed : body);
      }
    // No line is drawn below the last row.
    if (row < GridSize - 1 && HorzLineWidth(row) > 0) {
      const QRect last = CellRect(GridSize - 1, row);
      Painter.fillRect(first.left(), first.bottom() + 1, last.right() - first.left() + 1, GridLineWidth,
                       fixedRow ? fixed : body);
    }
  }
}

void TMvCalendar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The week colour fills the whole widget, margins included, before anything else, as the
  // opaque-paint attribute requires.
  const QColor background = CellColor(1);
  if (background.isValid()) painter.fillRect(rect(), background);
  if (FBorderWidth > 0) {
    painter.setPen(ColorToRGB(clWindowFrame, palette()));
    // drawRect with a one-pixel pen covers one pixel more than the QRect, so shrinking the rect
    // keeps the frame inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  PaintGridLines(painter);
  for (int row = 0; row < GridSize; ++row)
    for (int col = 0; col < GridSize; ++col)
      DrawCell(painter, col, row, CellRect(col, row));
  // The focus frame is drawn after the cells so that it lies on top of the selected one.
  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = CellRect(SelectedCol(), SelectedRow());
    option.backgroundColor = ColorToRGB(clHighlight, palette());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

void TMvCalendar::SelectCellAt(QPoint Point) {
  int col = 0;
  int row = 0;
  if (MouseToCell(Point, col, row)) Guarded([&] { MoveToCell(col, row); });
}

void TMvCalendar::mousePressEvent(QMouseEvent* Event) {
  Event->accept();
  if (Event->button() == Qt::LeftButton) SelectCellAt(Event->position().toPoint());
}

// The selection follows the mouse while the left button is held.
void TMvCalendar::mouseMoveEvent(QMouseEvent* Event) {
  Event->accept();
  // During a move, button() reports no button, so the held buttons are read from buttons().
  if (Event->buttons() & Qt::LeftButton) SelectCellAt(Event->position().toPoint());
}

// Taken here, so that a window around the calendar (a drop-down that closes on a
// release over itself) never sees a release meant for a cell. The left button comes
// up selecting the day under it, before anyone is told.
void TMvCalendar::mouseReleaseEvent(QMouseEvent* Event) {
  Event->accept();
  const QPoint at = Event->position().toPoint();
  if (Event->button() == Qt::LeftButton) SelectCellAt(at);
  if (!OnMouseUp) return;
  Guarded([&] { OnMouseUp(this, MouseButtonOf(*Event), ShiftStateOf(*Event), at.x(), at.y()); });
}

void TMvCalendar::mouseDoubleClickEvent(QMouseEvent* Event) {
  // The double click first acts as a press, so the selection is on the clicked day before
  // OnDblClick runs.
  mousePressEvent(Event);
  if (Event->button() != Qt::LeftButton || !OnDblClick) return;
  Guarded([this] { OnDblClick(this); });
}

void TMvCalendar::keyPressEvent(QKeyEvent* Event) {
  int key = VirtualKeyOf(*Event);
  char32_t typed = KeyCharOf(*Event);
  bool used = false;
  Guarded([&] {
    if (key != 0) {
      KeyDown(key, ShiftStateOf(*Event));
      // KeyDown sets key to 0 when it used it; only then is the character kept from KeyPress.
      used = key == 0;
    }
    if (!used && typed != 0) {
      KeyPress(typed);
      used = typed == 0;
    }
  });
  // Keys used by neither method go to the QWidget handler, which passes them on to the parent.
  if (!used) QWidget::keyPressEvent(Event);
}

// --- TLocCalendar -------------------------------------------------------------------

TLocCalendar::TLocCalendar(QWidget* Parent) : TMvCalendar(Parent) {
  // Without focus, the drop-down's owner keeps the keyboard and forwards keys. The opaque-paint
  // attribute is turned off because the cells are not filled.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  SetBorderWidth(0);
  // No colour of its own: the parent shows through the cells.
  SetColor(clNone);
  SetFixedColor(clNone);
  // The only grid line left is the one under the day names.
  SetGridLines(glFixedHorz);
  SetUseCurrentDate(false);
}

void TLocCalendar::DrawCell(QPainter& Painter, int Col, int Row, const QRect& Rect) {
  TMvCalendar::DrawCell(Painter, Col, Row, Rect);
  const int day = DayOfCell(Col, Row);
  // Day 0 marks a blank cell. Only the cell whose day, in the shown year and month, equals Date()
  // gets the frame.
  if (day == 0 || EncodeDate(Year(), Month(), day) != Date()) return;
  const QRect& frame = Rect;
  // Shadow on the top and left and highlight on the bottom and right give a sunken frame inside
  // the cell's own pixels.
  Painter.setPen(ColorToRGB(clBtnShadow, palette()));
  Painter.drawLine(frame.topLeft(), frame.topRight());
  Painter.drawLine(frame.topLeft(), frame.bottomLeft());
  Painter.setPen(ColorToRGB(clBtnHighlight, palette()));
  Painter.drawLine(frame.bottomLeft(), frame.bottomRight());
  Painter.drawLine(frame.topRight(), frame.bottomRight());
}
