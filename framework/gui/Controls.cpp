/*
 * Maps a Qt widget to the TControl it belongs to by walking up its parents, never past its window.
 */
#include "framework/gui/Controls.h"

#include <QWidget>

TControl* ControlOf(QWidget* Widget) {
  for (QWidget* w = Widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
    if (auto* control = dynamic_cast<TControl*>(w)) return control;
  return nullptr;
}

bool StopsEnterNavigation(QWidget* Widget) {
  const TControl* control = ControlOf(Widget);
  return control && control->StopsEnterNavigation();
}
