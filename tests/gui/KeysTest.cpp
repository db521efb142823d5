#include "framework/gui/Keys.h"
#include "framework/base/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/gui/StdControls.h"

#include <QKeyEvent>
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

// A control's key-down handler runs before its key-press handler, whichever
// was set first; a key it consumes reaches neither the key-press handler nor
// the control; removing one handler leaves the other working.
TEST(Keys, AControlsKeyDownHandlerRunsFirstAndMayConsumeTheKey) {
  TEdit edit(nullptr);
  std::string order;
  SetOnKeyPress(edit, &edit,
                [&](TPersistent*, char32_t& key) { order += "p" + std::string(1, char(key)) + " "; });
  SetOnKeyDown(edit, &edit, [&](TPersistent* sender, int& key, TShiftState shift) {
    EXPECT_EQ(sender, &edit);
    order += "d" + std::to_string(key) + (shift & ssShift ? "S" : "") + " ";
    if (key == VK_RETURN) key = 0;
  });

  QTest::keyClick(&edit, Qt::Key_X, Qt::ShiftModifier);
  QTest::keyClick(&edit, Qt::Key_Return);
  QTest::keyClick(&edit, Qt::Key_F3);
  EXPECT_EQ(order, "d88S px d13 d114 ") << "Enter consumed on key-down; F3 types nothing";
  EXPECT_EQ(edit.text().toStdString(), "x");

  order.clear();
  SetOnKeyDown(edit, &edit, nullptr);
  QTest::keyClicks(&edit, "y");
  SetOnKeyPress(edit, &edit, nullptr);
  QTest::keyClicks(&edit, "z");
  EXPECT_EQ(order, "py ");
  EXPECT_EQ(edit.text().toStdString(), "xyz");
}

// A key and its shift keys in one word; Alt + Down is the combo edit's default.
TEST(Keys, AShortCutPutsTheShiftKeysAboveTheKeysCode) {
  struct TCase {
    int key;
    TShiftState shift;
    TShortCut expected;
  };
  const TCase cases[] = {
      {VK_DOWN, ssAlt, 0x8028},
      {'A', ssCtrl | ssShift, 0x6041},
      {VK_F1, 0, 0x0070},
      {0x1234, ssAlt, 0}, // no key of ours
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ShortCut(c.key, c.shift), c.expected) << c.key;
}

// Whatever text the platform puts into a Ctrl+letter key, the character typed
// is the letter's control character; with Alt too (AltGr on some keyboards)
// it is the text.
TEST(Keys, TheCharacterAKeyTypes) {
  struct TCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    char32_t typed;
  };
  const TCase cases[] = {
      {Qt::Key_V, Qt::ControlModifier, "v", U'\x16'},
      {Qt::Key_V, Qt::ControlModifier, "\x16", U'\x16'},
      {Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier, "X", U'\x18'},
      {Qt::Key_A, Qt::ControlModifier, "", U'\x01'},
      {Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, "e", U'e'},
      {Qt::Key_T, Qt::ShiftModifier, "T", U'T'},
      {Qt::Key_1, Qt::ControlModifier, "1", U'1'},
      {Qt::Key_Return, Qt::NoModifier, "", U'\r'},
      {Qt::Key_Left, Qt::NoModifier, "", 0},
  };
  for (const TCase& c : cases) {
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromLatin1(c.text));
    EXPECT_EQ(KeyCharOf(event), c.typed) << c.key << " " << c.modifiers.toInt() << " " << c.text;
  }
}
