// The calendar grids on the screen: where the cells lie, what the mouse and the keys
// select, and how the cells look on grabbed pictures.

#include "framework/base/FormatSettings.h"
#include "framework/gui/Graphics.h"
#include "ui/PickDate.h"

#include "tests/support/PictureCheck.h"
#include "tests/support/PinnedClock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Eight colours, no two alike, so an exact pixel colour shows which one painted it. Shadow is set
// as the Dark role and Highlight as the Light role. Weekend is set on no role, yet the weekend
// test finds it without setting a weekend colour, so it is the calendar's own default.
const QColor Ink(0, 0, 0);
const QColor Paper(255, 255, 255);
const QColor Face(192, 192, 192);
const QColor Selection(0, 0, 255);
const QColor SelectedInk(255, 255, 0);
const QColor Weekend(255, 0, 0);
const QColor Shadow(0, 128, 0);
const QColor Highlight(255, 0, 255);

// Pure colours and a font without smoothing, so that every pixel of a text has exactly
// its ink; the clock pinned on Monday 15 June 2026.
class CalendarGridTest : public ::testing::Test {
protected:
  // The palette and font go on Window, and every calendar NewCalendar makes is a child of Window,
  // so the calendars inherit them through Qt's normal inheritance from the parent.
  void SetUp() override {
    QPalette palette;
    palette.setColor(QPalette::Window, Face);
    palette.setColor(QPalette::Button, Face);
    palette.setColor(QPalette::Base, Paper);
    palette.setColor(QPalette::WindowText, Ink);
    palette.setColor(QPalette::Highlight, Selection);
    palette.setColor(QPalette::HighlightedText, SelectedInk);
    palette.setColor(QPalette::Dark, Shadow);
    palette.setColor(QPalette::Light, Highlight);
    Window->setPalette(palette);
    QFont font("DejaVu Sans", 9);
    font.setStyleStrategy(QFont::NoAntialias);
    Window->setFont(font);
    // The window is large enough to hold a 218x113 calendar placed at (10, 10).
    Window->resize(300, 200);
  }
  // Window owns the calendar as its Qt parent, so the calendar is deleted with Window. 218x113 is
  // exactly the bordered grid: 1 + 7*30 + 6 + 1 = 218 across, and 1 + 7*15 + 6 + 1 = 113 down.
  template <class Calendar> Calendar& NewCalendar() {
    auto* calendar = new Calendar(Window.get());
    calendar->setGeometry(10, 10, 218, 113);
    return *calendar;
  }

  // Clicks the centre of the cell, so the press never lands on a line or on the border, where
  // MouseToCell finds no cell.
  static void Click(TMvCalendar& Calendar, int Col, int Row, Qt::KeyboardModifiers Modifiers = {}) {
    QTest::mouseClick(&Calendar, Qt::LeftButton, Modifiers, Calendar.CellRect(Col, Row).center());
  }

  // The cell of a day of the calendar's month.
  static QPoint CellOf(const TMvCalendar& Calendar, int Day) {
    // Starts at row 1 because row 0 holds the day names. The result is {-1, -1} when no cell shows
    // that day.
    for (int row = 1; row < 7; ++row)
      for (int col = 0; col < 7; ++col)
        if (Calendar.DayOfCell(col, row) == Day) return {col, row};
    return {-1, -1};
  }

  // Both loops include Rect's right and bottom edges, because QRect's right() and bottom() are its
  // last pixels. Colours must match exactly, which works only because the font draws without
  // smoothing.
  static int PixelsOf(const QImage& Picture, const QRect& Rect, const QColor& Color) {
    int count = 0;
    for (int y = Rect.top(); y <= Rect.bottom(); ++y)
      for (int x = Rect.left(); x <= Rect.right(); ++x)
        count += Picture.pixelColor(x, y) == Color;
    return count;
  }

  // Compares dates as text, so a failed check prints a readable date.
  static std::string Ymd(TDateTime Value) { return FormatDateTime("yyyy-mm-dd", Value); }

  // Noon of the pinned day keeps the time of day clear of either midnight. Members are destroyed
  // in reverse order, so Window and its calendars go before the clock is released.
  TPinnedClock Clock{EncodeDate(2026, 6, 15) + 0.5};
  std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
};

} // namespace

// Seven equal columns and rows, one-pixel lines between them, inside a one-pixel
// border; the borderless calendar has no lines between its columns.
TEST_F(CalendarGridTest, CellsShareTheClientAreaEqually) {
  auto& calendar = NewCalendar<TMvCalendar>();
  // Cell (0, 0) starts just inside the one-pixel border.
  EXPECT_EQ(calendar.CellRect(0, 0), QRect(1, 1, 30, 15));
  // 1 + 30 + 1 = 32: the first column, then one line.
  EXPECT_EQ(calendar.CellRect(1, 0), QRect(32, 1, 30, 15));
  // Columns repeat every 31 pixels (30 + a line) and rows every 16 (15 + a line).
  EXPECT_EQ(calendar.CellRect(6, 6), QRect(1 + 6 * 31, 1 + 6 * 16, 30, 15));
  auto& local = NewCalendar<TLocCalendar>();
  // With no lines, the columns are 31 wide and touch each other.
  EXPECT_EQ(local.CellRect(1, 0), QRect(31, 0, 31, 15));
  EXPECT_EQ(local.CellRect(0, 1), QRect(0, 16, 31, 15)) << "a line under the day names only";
  // 16 + 15 = 31: rows below row 1 have no line between them.
  EXPECT_EQ(local.CellRect(0, 2), QRect(0, 31, 31, 15));
  int col = -1;
  int row = -1;
  // x 40 falls in column 1 (32..61), and y 20 falls in row 1 (17..31).
  EXPECT_TRUE(calendar.MouseToCell({40, 20}, col, row));
  EXPECT_EQ(QPoint(col, row), QPoint(1, 1));
  // x 31 is the line between column 0 (1..30) and column 1.
  EXPECT_FALSE(calendar.MouseToCell({31, 20}, col, row)) << "on a line";
  EXPECT_FALSE(calendar.MouseToCell({0, 0}, col, row)) << "on the border";
}

TEST_F(CalendarGridTest, AClickSelectsADayButNeverABlankCell) {
  auto& calendar = NewCalendar<TMvCalendar>();
  // With Monday first, March 2024 leaves cells (0..3, 1) blank, before Friday the 1st.
  calendar.SetCalendarDate(EncodeDate(2024, 3, 5)); // Friday the 1st: four blank cells before it
  int changes = 0;
  calendar.OnChange = [&](TPersistent*) { ++changes; };
  // Cell (0, 1) is blank, so the date stays on the 5th.
  Click(calendar, 0, 1);
  EXPECT_EQ(Ymd(calendar.CalendarDate()), "2024-03-05");
  Click(calendar, 3, 0);
  EXPECT_EQ(Ymd(calendar.CalendarDate()), "2024-03-05") << "the day names";
  // Neither the blank cell nor the day names fired OnChange.
  EXPECT_EQ(changes, 0);
  // The cell is found through DayOfCell, so the test assumes no layout for the 20th.
  const QPoint twentieth = CellOf(calendar, 20);
  Click(calendar, twentieth.x(), twentieth.y());
  EXPECT_EQ(Ymd(calendar.CalendarDate()), "2024-03-20");
  EXPECT_EQ(QPoint(calendar.SelectedCol(), calendar.SelectedRow()), twentieth);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(calendar.UseCurrentDate());
}

// A read-only calendar shows its date; the user can select no cell, neither with the
// mouse nor with the grid's keys.
TEST_F(CalendarGridTest, AReadOnlyCalendarLetsTheUserSelectNothing) {
  auto& calendar = NewCalendar<TMvCalendar>();
  calendar.SetCalendarDate(EncodeDate(2024, 3, 13));
  // Each key below would move the date away from the 13th on a calendar that is not read-only; see
  // the next test's cases.
  calendar.SetReadOnly(true);
  const QPoint twentieth = CellOf(calendar, 20);
  Click(calendar, twentieth.x(), twentieth.y());
  for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp})
    QTest::keyClick(&calendar, key);
  QTest::keyClick(&calendar, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(Ymd(calendar.CalendarDate()), "2024-03-13");
  // Setting the date from code still works on a read-only calendar, and the selection moves to the
  // cell found earlier.
  calendar.SetCalendarDate(EncodeDate(2024, 3, 20));
  EXPECT_EQ(QPoint(calendar.SelectedCol(), calendar.SelectedRow()), twentieth)
      << "the calendar still moves its own selection";
}

TEST_F(CalendarGridTest, KeysStepDaysAndMoveTheSelection) {
  // Each case sets From, sends one key and expects To. With Monday first in March 2024, row 1
  // holds Fri 1 to Sun 3, row 2 Mon 4 to Sun 10, and row 3 Mon 11 to Sun 17. So Up from the 4th
  // meets a blank cell and stays, Home/End from the 13th give the 11th/17th, and PageUp from
  // Saturday the 16th gives Saturday the 2nd. A move that would leave the first or last calendar
  // day leaves the date as it is. Minus counts only with the keypad modifier. T and t jump to the
  // pinned today.
  struct Case {
    const char* Name;
    const char* From;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    const char* To;
  } cases[] = {
      {"left", "2024-03-13", Qt::Key_Left, Qt::NoModifier, "2024-03-12"},
      {"left on the 1st", "2024-03-01", Qt::Key_Left, Qt::NoModifier, "2024-02-29"},
      {"right", "2024-03-13", Qt::Key_Right, Qt::NoModifier, "2024-03-14"},
      {"right on the last day", "2024-12-31", Qt::Key_Right, Qt::NoModifier, "2025-01-01"},
      {"pad minus", "2024-03-01", Qt::Key_Minus, Qt::KeypadModifier, "2024-02-29"},
      {"pad plus", "2024-03-31", Qt::Key_Plus, Qt::KeypadModifier, "2024-04-01"},
      {"right on the calendar's last day", "9999-12-31", Qt::Key_Right, Qt::NoModifier, "9999-12-31"},
      {"pad plus on the calendar's last day", "9999-12-31", Qt::Key_Plus, Qt::KeypadModifier, "9999-12-31"},
      {"left on the calendar's first day", "0001-01-01", Qt::Key_Left, Qt::NoModifier, "0001-01-01"},
      {"pad minus on the calendar's first day", "0001-01-01", Qt::Key_Minus, Qt::KeypadModifier,
       "0001-01-01"},
      {"minus on the main keyboard", "2024-03-13", Qt::Key_Minus, Qt::NoModifier, "2024-03-13"},
      {"up", "2024-03-13", Qt::Key_Up, Qt::NoModifier, "2024-03-06"},
      {"up into a blank cell", "2024-03-04", Qt::Key_Up, Qt::NoModifier, "2024-03-04"},
      {"down", "2024-03-13", Qt::Key_Down, Qt::NoModifier, "2024-03-20"},
      {"down into a blank cell", "2024-03-27", Qt::Key_Down, Qt::NoModifier, "2024-03-27"},
      {"shift+left moves within the week", "2024-03-13", Qt::Key_Left, Qt::ShiftModifier, "2024-03-12"},
      {"shift+left stops at the row's start", "2024-03-11", Qt::Key_Left, Qt::ShiftModifier, "2024-03-11"},
      {"home", "2024-03-13", Qt::Key_Home, Qt::NoModifier, "2024-03-11"},
      {"end", "2024-03-13", Qt::Key_End, Qt::NoModifier, "2024-03-17"},
      {"page up to the first week", "2024-03-16", Qt::Key_PageUp, Qt::NoModifier, "2024-03-02"},
      {"page up into a blank cell", "2024-03-13", Qt::Key_PageUp, Qt::NoModifier, "2024-03-13"},
      {"page down to the sixth week", "2025-03-03", Qt::Key_PageDown, Qt::NoModifier, "2025-03-31"},
      {"page down into a blank cell", "2024-03-13", Qt::Key_PageDown, Qt::NoModifier, "2024-03-13"},
      {"ctrl+home", "2024-01-20", Qt::Key_Home, Qt::ControlModifier, "2024-01-01"},
      {"ctrl+home into a blank cell", "2024-03-13", Qt::Key_Home, Qt::ControlModifier, "2024-03-13"},
      {"ctrl+end into a blank cell", "2025-03-13", Qt::Key_End, Qt::ControlModifier, "2025-03-13"},
      {"T", "2024-03-13", Qt::Key_T, Qt::ShiftModifier, "2026-06-15"},
      {"t", "2024-03-13", Qt::Key_T, Qt::NoModifier, "2026-06-15"},
  };
  // One calendar serves every case, so each case sets its own starting date.
  auto& calendar = NewCalendar<TMvCalendar>();
  for (const Case& c : cases) {
    calendar.SetCalendarDate(StrToDate(c.From, InvariantFormatSettings()));
    QTest::keyClick(&calendar, c.Key, c.Modifiers);
    EXPECT_EQ(Ymd(calendar.CalendarDate()), c.To) << c.Name;
  }
}

// The drop-down's calendar is told keys by its owner, never focused itself.
TEST_F(CalendarGridTest, TheLocalCalendarTakesKeysOnlyFromItsOwner) {
  auto& local = NewCalendar<TLocCalendar>();
  // With NoFocus, keys reach the drop-down's calendar only through the KeyDown/KeyPress calls its
  // owner makes.
  EXPECT_EQ(local.focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(local.UseCurrentDate());
  local.SetCalendarDate(EncodeDate(2024, 3, 13));
  int key = VK_RIGHT;
  // A key the calendar handles comes back as 0, telling the owner it was used.
  local.KeyDown(key, 0);
  EXPECT_EQ(key, 0);
  char32_t typed = U'x';
  local.KeyPress(typed);
  EXPECT_EQ(typed, U'x') << "not the calendar's key";
  key = VK_F1;
  // F1 is not one of the calendar's keys, so it comes back unchanged.
  local.KeyDown(key, 0);
  EXPECT_EQ(key, VK_F1);
  // Only the right arrow moved the date, from the 13th to the 14th.
  EXPECT_EQ(Ymd(local.CalendarDate()), "2024-03-14");
}

TEST_F(CalendarGridTest, MouseUpAndDoubleClickAreTold) {
  auto& calendar = NewCalendar<TMvCalendar>();
  std::vector<QPoint> ups;
  int doubleClicks = 0;
  // Only left-button releases are recorded, with their widget-local coordinates.
  calendar.OnMouseUp = [&](TPersistent*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button == mbLeft) ups.push_back({X, Y});
  };
  calendar.OnDblClick = [&](TPersistent*) { ++doubleClicks; };
  const QPoint centre = calendar.CellRect(2, 3).center();
  QTest::mouseClick(&calendar, Qt::LeftButton, {}, centre);
  QTest::mouseDClick(&calendar, Qt::LeftButton, {}, centre);
  // ASSERT stops the test before front() could be called on an empty vector.
  ASSERT_FALSE(ups.empty());
  EXPECT_EQ(ups.front(), centre);
  EXPECT_EQ(doubleClicks, 1);
}

// The selected day on the selection colour; weekend days in the weekend colour, the
// day names included, unless selected.
TEST_F(CalendarGridTest, SelectionAndWeekendsHaveTheirColours) {
  auto& calendar = NewCalendar<TMvCalendar>();
  // With Monday first, the 10th is in column 6 of row 2, the row of the 4th to the 10th.
  calendar.SetCalendarDate(EncodeDate(2024, 3, 10)); // a Sunday
  ASSERT_TRUE(PictureCheck(calendar, {218, 113}, "MvCalendar"));
  QImage picture = calendar.grab().toImage();
  const QRect sunday = calendar.CellRect(6, 2);
  const QRect saturday = calendar.CellRect(5, 2);
  const QRect otherSunday = calendar.CellRect(6, 3);
  EXPECT_EQ(QPoint(calendar.SelectedCol(), calendar.SelectedRow()), QPoint(6, 2));
  // More than half of the 30x15 cell, so more than 225 pixels, must be the selection colour.
  EXPECT_GT(PixelsOf(picture, sunday, Selection), sunday.width() * sunday.height() / 2);
  EXPECT_GT(PixelsOf(picture, sunday, SelectedInk), 0);
  EXPECT_EQ(PixelsOf(picture, sunday, Weekend), 0) << "selected: no weekend colour";
  // Cell (6, 3) is Sunday the 17th, which is not selected.
  EXPECT_GT(PixelsOf(picture, otherSunday, Weekend), 0);
  EXPECT_GT(PixelsOf(picture, calendar.CellRect(6, 0), Weekend), 0) << "the day name";
  // The Saturday has no weekend colour, so by default only Sunday is a weekend day here.
  EXPECT_EQ(PixelsOf(picture, saturday, Weekend), 0);
  EXPECT_GT(PixelsOf(picture, saturday, Ink), 0);

  // 0x00FF00 is pure green in either byte order, so the expected QColor(0, 255, 0) does not depend
  // on channel order.
  calendar.SetWeekendColor(0x00FF00);
  picture = calendar.grab().toImage();
  EXPECT_GT(PixelsOf(picture, otherSunday, QColor(0, 255, 0)), 0);
  EXPECT_EQ(PixelsOf(picture, otherSunday, Weekend), 0);
}

// The text is centred in its cell.
TEST_F(CalendarGridTest, CellTextIsCentred) {
  auto& calendar = NewCalendar<TMvCalendar>();
  calendar.SetCalendarDate(EncodeDate(2024, 3, 10));
  const QImage picture = calendar.grab().toImage();
  // Column 2 of the row of the 11th to the 17th is the 13th.
  const QRect cell = calendar.CellRect(2, 3); // the 13th
  // ink grows to the bounding box of every black pixel in the cell. Uniting with the first 1x1
  // rectangle starts it from the empty QRect.
  QRect ink;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x)
      if (picture.pixelColor(x, y) == Ink) ink |= QRect(x, y, 1, 1);
  ASSERT_FALSE(ink.isEmpty());
  // The left and right margins may differ by 2 pixels. The vertical check allows 4.
  EXPECT_LE(std::abs((ink.left() - cell.left()) - (cell.right() - ink.right())), 2);
  EXPECT_LE(std::abs((ink.top() - cell.top()) - (cell.bottom() - ink.bottom())), 4);
}

// The drop-down's calendar frames today as sunk into the parent's colour, only in
// today's month.
TEST_F(CalendarGridTest, TheLocalCalendarFramesToday) {
  auto& local = NewCalendar<TLocCalendar>();
  // The 3rd of the pinned month, so today's 15th is on view but not selected.
  local.SetCalendarDate(EncodeDate(2026, 6, 3));
  ASSERT_TRUE(PictureCheck(local, {218, 113}, "LocCalendar"));
  QImage picture = local.grab().toImage();
  const QPoint cell = CellOf(local, 15);
  const QRect today = local.CellRect(cell.x(), cell.y());
  // The top and left edges are Shadow (the Dark role), and the bottom and right edges are
  // Highlight (the Light role). Each edge is sampled at its middle.
  EXPECT_EQ(picture.pixelColor(today.center().x(), today.top()), Shadow);
  EXPECT_EQ(picture.pixelColor(today.left(), today.center().y()), Shadow);
  EXPECT_EQ(picture.pixelColor(today.center().x(), today.bottom()), Highlight);
  EXPECT_EQ(picture.pixelColor(today.right(), today.center().y()), Highlight);
  const QRect other = local.CellRect(cell.x(), cell.y() + 1);
  // The cell below today, the 22nd, shows the Window colour that it inherits from the parent.
  EXPECT_EQ(picture.pixelColor(other.center().x(), other.top()), Face) << "the parent's colour";

  // In July the 15th is not today, so none of its pixels are Shadow.
  local.SetCalendarDate(EncodeDate(2026, 7, 15));
  picture = local.grab().toImage();
  const QPoint july = CellOf(local, 15);
  const QRect notToday = local.CellRect(july.x(), july.y());
  EXPECT_EQ(PixelsOf(picture, notToday, Shadow), 0);
}

TEST_F(CalendarGridTest, TheNavigationPicturesAreSmallAndMonochrome) {
  // Every navigation picture is 8x6, monochrome, and uses white as its transparent colour.
  for (const char* name : {"PREV1", "PREV2", "NEXT1", "NEXT2"}) {
    const std::unique_ptr<TBitmap> picture = CalendarPicture(name);
    EXPECT_EQ(QSize(picture->Width(), picture->Height()), QSize(8, 6)) << name;
    EXPECT_TRUE(picture->Monochrome()) << name;
    EXPECT_EQ(picture->TransparentColor(), qRgb(255, 255, 255)) << name << ": white is the background";
  }
  // Each arrow points the other way from its partner.
  const QImage prev = CalendarPicture("PREV2")->Image().convertToFormat(QImage::Format_RGB32);
  // Converting to RGB32 makes pixel() return values that compare directly with qRgb.
  const QImage next = CalendarPicture("NEXT2")->Image().convertToFormat(QImage::Format_RGB32);
  // PREV2 has black at x 7 and white at x 1 on the top row, and NEXT2 has black at x 1, so each
  // arrow is the mirror of its partner.
  EXPECT_EQ(prev.pixel(7, 0), qRgb(0, 0, 0));
  EXPECT_EQ(next.pixel(1, 0), qRgb(0, 0, 0));
  EXPECT_EQ(prev.pixel(1, 0), qRgb(255, 255, 255));
}
