#include "framework/gui/QtScreen.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

Qt::CursorShape ShapeOf(int cursor) {
  switch (cursor) {
  case crHourGlass:
  case crLongWait:
    return Qt::WaitCursor;
  case crSQLWait:
    return Qt::BusyCursor;
  default:
    return Qt::ArrowCursor;
  }
}

} // namespace

TQtScreen::~TQtScreen() {
  if (FOverridden) QGuiApplication::restoreOverrideCursor();
}

void TQtScreen::ShowCursor(int Cursor) {
  if (Cursor == crDefault) {
    if (FOverridden) QGuiApplication::restoreOverrideCursor();
    FOverridden = false;
    return;
  }
  if (FOverridden)
    QGuiApplication::changeOverrideCursor(QCursor(ShapeOf(Cursor)));
  else
    QGuiApplication::setOverrideCursor(QCursor(ShapeOf(Cursor)));
  FOverridden = true;
}
