#include "framework/gui/Keys.h"
#include "framework/base/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/gui/StdControls.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>

// A control's key-press handler: digits pass, "a" becomes "b", Enter is
// noted and consumed, "!" raises, anything else is dropped.
TEST(Keys, AControlsKeyPressHandlerPassesDropsReplacesOrReports) {
  TEdit edit(nullptr);
  std::string seen;
  int enters = 0;
  SetOnKeyPress(edit, &edit, [&](TPersistent* sender, char32_t& key) {
    EXPECT_EQ(sender, &edit);
    seen += static_cast<char>(key);
    if (key == U'\r') ++enters;
    if (key == U'!') throw Exception("no exclamations");
    if (key == U'a')
      key = U'b';
    else if (key < U'0' || key > U'9')
      key = 0;
  });
  std::string reported;
  TExceptionHandler previous =
      SetExceptionHandler([&](std::exception_ptr e) { reported = ExceptionMessage(e); });

  QTest::keyClicks(&edit, "1a2x!3");
  QTest::keyClick(&edit, Qt::Key_Return);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  SetExceptionHandler(previous);

  EXPECT_EQ(seen, "1a2x!3\r\b");
  EXPECT_EQ(edit.text().toStdString(), "1b23") << "Backspace, dropped by the handler, never reached the edit";
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(reported, "no exclamations");

  SetOnKeyPress(edit, &edit, nullptr);
  QTest::keyClicks(&edit, "x");
  EXPECT_EQ(edit.text().toStdString(), "1b23x") << "the handler removed";
}
