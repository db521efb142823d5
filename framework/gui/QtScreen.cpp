/*
 * Maps cursor numbers to Qt cursors and shows them as the application's override cursor, keeping
 * at most one override of its own on Qt's stack.
 */
#include "framework/gui/QtScreen.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <cstdint>
#include <cstring>
#include <optional>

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

QCursor CursorOfNumber(int cursor) {
  // A cursor picture wins over the shape; its Pixels hold Width values per row, so row 2 of a
  // 32-wide picture starts at element 64.
  const std::optional<TCursorPicture> picture = CursorPicture(cursor);
  if (!picture) return QCursor(ShapeOf(cursor));
  QImage image(picture->Width, picture->Height, QImage::Format_ARGB32);
  for (int y = 0; y < picture->Height; ++y)
    std::memcpy(image.scanLine(y), picture->Pixels.data() + std::size_t(y) * std::size_t(picture->Width),
                std::size_t(picture->Width) * sizeof(std::uint32_t));
  return QCursor(QPixmap::fromImage(image), picture->HotX, picture->HotY);
}

TQtScreen::~TQtScreen() {
  if (FOverridden) QGuiApplication::restoreOverrideCursor();
}

void TQtScreen::ShowCursor(int Cursor) {
  if (Cursor == crDefault) {
    if (FOverridden) QGuiApplication::restoreOverrideCursor();
    FOverridden = false;
    return;
  }
  // Qt stacks override cursors, so the top one is changed rather than pushed again, and one
  // restore removes it.
  if (FOverridden)
    QGuiApplication::changeOverrideCursor(CursorOfNumber(Cursor));
  else
    QGuiApplication::setOverrideCursor(CursorOfNumber(Cursor));
  FOverridden = true;
}
