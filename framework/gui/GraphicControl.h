#pragma once
// A control without a window of its own: it draws on its parent's surface,
// so whatever it leaves unpainted shows the parent and the controls below it.
// Qt widgets are like that already unless they fill their background; what
// this class adds is the name that tells the see-through routines which
// siblings to paint again (a graphic control) and which to leave out (every
// other widget counts as a window), and a Paint that may throw.

#include "framework/gui/Controls.h"

#include <QWidget>

class QPainter;

class TGraphicControl : public QWidget, public TControl {
public:
  explicit TGraphicControl(QWidget* Parent);

protected:
  // Draws the control in its own coordinates, on the screen or into a copy of
  // its picture (QWidget::render). An exception goes to the application's
  // exception handler, and the rest of the paint is skipped.
  virtual void Paint(QPainter& Canvas) = 0;

  void paintEvent(QPaintEvent* Event) final;
};
