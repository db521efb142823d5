#pragma once
// The screen on Qt: a cursor number shows as the application's override
// cursor, so it covers every window while the program is busy; the default
// cursor (0) is no override at all.
//
//   number              shows
//   crDefault      0    no override
//   crHourGlass  -11    Qt::WaitCursor
//   crSQLWait    -17    Qt::BusyCursor (an arrow with a busy sign: short
//                       statements, the user may still point)
//   crLongWait   -30    Qt::WaitCursor (a long operation holds the program)
//
// Any other number shows the arrow. A number with a cursor picture
// (Screen.h) shows that picture instead. GUI thread only.

#include "framework/base/Screen.h"

#include <QCursor>

// What a cursor number shows, for a control that shows one of its own
// (QWidget::setCursor) as well as for the screen.
QCursor CursorOfNumber(int Cursor);

class TQtScreen : public TScreen {
public:
  // Removes the override cursor it set.
  ~TQtScreen() override;

protected:
  void ShowCursor(int Cursor) override;

private:
  bool FOverridden = false; // an override cursor of ours is on Qt's stack
};
