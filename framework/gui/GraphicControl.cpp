/*
 * Each paint event opens a painter on the widget and runs Paint through Guarded.
 */
#include "framework/gui/GraphicControl.h"

#include "framework/gui/Guarded.h"

#include <QPainter>

TGraphicControl::TGraphicControl(QWidget* Parent) : QWidget(Parent) {}

void TGraphicControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Guarded([&] { Paint(painter); });
}
