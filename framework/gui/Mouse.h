#pragma once
// Mouse buttons as the program's mouse handlers see them: which button went
// down or up, the shift state (Keys.h) and the point in the control's own
// coordinates.

#include "framework/gui/Keys.h"

#include <QMouseEvent>

#include <functional>

class TPersistent;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TMouseEvent =
    std::function<void(TPersistent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

// Other buttons (back, forward) count as the middle one.
inline TMouseButton MouseButtonOf(const QMouseEvent& Event) {
  switch (Event.button()) {
  case Qt::LeftButton:
    return mbLeft;
  case Qt::RightButton:
    return mbRight;
  default:
    return mbMiddle;
  }
}
