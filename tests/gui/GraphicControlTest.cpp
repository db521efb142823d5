/*
 * Checks a graphic control that paints only part of its area. Anything Paint leaves untouched
 * shows the parent's background, and an exception thrown from Paint goes to the handler installed
 * with SetExceptionHandler rather than escaping grab.
 */
#include "framework/gui/GraphicControl.h"
#include "framework/base/Application.h"
#include "framework/base/Exceptions.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace {

// Paints a red square in its middle and leaves the rest, or throws.
class TSquare : public TGraphicControl {
public:
  using TGraphicControl::TGraphicControl;
  // When set, Paint raises before painting anything.
  bool Throw = false;

protected:
  void Paint(QPainter& Canvas) override {
    if (Throw) throw Exception("paint failed");
    // In control coordinates the square covers x and y 5 to 14.
    Canvas.fillRect(QRect(5, 5, 10, 10), Qt::red);
  }
};

} // namespace

TEST(GraphicControl, WhatItLeavesUnpaintedShowsItsParent) {
  QWidget parent;
  parent.resize(40, 40);
  parent.setAutoFillBackground(true);
  QPalette palette;
  palette.setColor(QPalette::Window, Qt::blue);
  parent.setPalette(palette);
  TSquare square(&parent);
  // The control sits at (10, 10), so the square covers parent pixels 15 to 24. Pixel (20, 20) lies
  // inside the square, and (11, 11) lies inside the control but outside the square, where the blue
  // parent shows.
  square.setGeometry(10, 10, 20, 20);

  const QImage picture = parent.grab().toImage();
  EXPECT_EQ(QColor(picture.pixel(20, 20)), QColor(Qt::red));
  EXPECT_EQ(QColor(picture.pixel(11, 11)), QColor(Qt::blue));
}

TEST(GraphicControl, AnExceptionInPaintGoesToTheHandler) {
  std::string handled;
  // The previous handler is kept so it can be restored after the grab.
  const auto previous = SetExceptionHandler([&](std::exception_ptr e) { handled = ExceptionMessage(e); });
  TSquare square(nullptr);
  square.resize(20, 20);
  square.Throw = true;
  // grab renders the control, which calls Paint and so raises the exception.
  EXPECT_NO_THROW(square.grab());
  SetExceptionHandler(previous);
  EXPECT_EQ(handled, "paint failed");
}
