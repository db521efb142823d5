#include "TestPopup.h"

#include "framework/gui/StdControls.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

// The popup is a hidden tool window over its owner's window; showing it leaves
// the owner's window active and the focus where it was.
TEST(PopupWindow, ShowingItTakesNeitherActivationNorFocus) {
  QWidget window;
  auto* edit = new TEdit(&window);
  TTestPopup popup(&window);
  EXPECT_TRUE(popup.isWindow());
  EXPECT_EQ(popup.parentWidget(), &window);
  EXPECT_FALSE(popup.isVisible());
  EXPECT_EQ(popup.PopupText(), "");

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  edit->setFocus();
  popup.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
  EXPECT_EQ(QApplication::activeWindow(), &window);
  EXPECT_TRUE(edit->hasFocus());
}

// A left-button release inside the client area asks to close accepting; one
// outside it (the press went down on the popup) rejecting; other buttons and
// a popup without a handler ask nothing.
TEST(PopupWindow, ALeftReleaseAsksToCloseAcceptingInsideAndRejectingOutside) {
  struct TCase {
    const char* name;
    Qt::MouseButton button;
    QPoint at;
    std::string expected;
  };
  const TCase cases[] = {
      {"inside", Qt::LeftButton, {60, 40}, "accept "},
      {"on the border", Qt::LeftButton, {0, 40}, "reject "},
      {"outside", Qt::LeftButton, {200, 40}, "reject "},
      {"right button", Qt::RightButton, {60, 40}, ""},
  };
  for (const TCase& c : cases) {
    TTestPopup popup(nullptr);
    std::string closes;
    popup.OnClose = [&](TPersistent* sender, bool accept) {
      EXPECT_EQ(sender, &popup);
      closes += accept ? "accept " : "reject ";
    };
    QTest::mouseRelease(&popup, c.button, {}, c.at);
    EXPECT_EQ(closes, c.expected) << c.name;
  }
  TTestPopup silent(nullptr);
  QTest::mouseRelease(&silent, Qt::LeftButton, {}, {60, 40});
}
