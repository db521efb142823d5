/*
 * Checks that PictureCheck passes a window with drawn controls at the size asked, fails the same
 * window when another size is asked, and fails a blank widget.
 */
#include "framework/gui/StdControls.h"
#include "tests/support/PictureCheck.h"

#include <gtest/gtest.h>

TEST(PictureCheck, PassesADrawnWindowAndFailsABlankOneOrAWrongSize) {
  QWidget window;
  window.resize(160, 60);
  auto* label = new TLabel(&window, "Talmora");
  label->move(10, 10);
  auto* button = new TButton(&window, "OK");
  button->setGeometry(80, 20, 60, 26);
  EXPECT_TRUE(PictureCheck(window, QSize(160, 60), "picture-check-window"));
  EXPECT_FALSE(PictureCheck(window, QSize(200, 60), "picture-check-window"));

  QWidget blank;
  blank.resize(50, 20);
  EXPECT_FALSE(PictureCheck(blank, QSize(50, 20), "picture-check-blank"));
}
