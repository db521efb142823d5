#include "framework/gui/MaskEdit.h"
#include "framework/base/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// An edit that counts what it is asked and refuses changes unless told.
class TProbeEdit : public TCustomMaskEdit {
public:
  TProbeEdit() : TCustomMaskEdit(nullptr) {}
  bool Allow = true;
  int Asked = 0;
  int SelectAlls = 0;

  void SelectAll() override {
    ++SelectAlls;
    TCustomMaskEdit::SelectAll();
  }

protected:
  bool EditCanModify() override {
    ++Asked;
    return Allow;
  }
};

// Opens the edit's context menu and triggers one of its entries.
void TriggerMenuEntry(TCustomMaskEdit& edit, const char* name) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), edit.mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(&edit, &event);
  auto* menu = edit.findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  auto* action = menu->findChild<QAction*>(name);
  ASSERT_NE(action, nullptr) << name;
  action->trigger();
  menu->close();
  delete menu;
}

} // namespace

// The framework's masks in Qt's notation: required and optional digits swap
// their letters, "!" is left out, "<>" is Qt's "!", the separators follow the
// locale, literals that Qt would read as mask characters are escaped, and the
// blank character comes after the last ";" ("_" without one).
TEST(MaskEdit, AMaskIsTranslatedToQtsNotation) {
  FormatSettings settings = BrazilianFormatSettings();
  settings.DateSeparator = '-';
  settings.TimeSeparator = '.';
  FormatSettingsOverride locale(settings);
  struct TCase {
    const char* mask;
    const char* qt;
  };
  const TCase cases[] = {
      {"!99/99/9999;1; ", "00-00-0000"}, // Qt leaves its own blank out
      {"000-0000;0;_", "999-9999;_"},
      {"99:99", "00.00;_"},
      {">LL<ll;1;*", ">AA<aa;*"},
      {"<>Aa#", "!Nn#;_"},
      {"Cc(0)", "Xx(9);_"},
      {"\\9\\LX_0", "\\9L\\X 9;_"},
      {"", ""},
  };
  for (const TCase& c : cases) {
    TCustomMaskEdit edit(nullptr);
    edit.SetEditMask(c.mask);
    EXPECT_EQ(edit.inputMask().toStdString(), c.qt) << c.mask;
    EXPECT_EQ(edit.EditMask(), c.mask);
  }
}

// Text is read by position: what was not typed is a blank in its place,
// whatever the blank character, so the date layout's parts stay where the
// mask puts them; the mask's own characters are left out when it says so.
TEST(MaskEdit, TextIsReadByPositionWithItsBlanks) {
  struct TCase {
    const char* mask;
    const char* typed;
    const char* editText;
    const char* text;
  };
  const TCase cases[] = {
      {"!99/99/9999;1; ", "0503", "05/03/    ", "05/03/    "},
      {"!99/99/9999;1;_", "0503", "05/03/____", "05/03/    "},
      {"!99/99/9999;0;_", "0503", "05/03/____", "0503    "},
      {"!99/99/9999;1; ", "05032024", "05/03/2024", "05/03/2024"},
      {"(999)_000-0000;1;*", "12345", "(123) 45*-****", "(123) 45 -    "},
      {">LLL;0;_", "ab", "AB_", "AB "},
      {"", "05/03", "05/03", "05/03"},
  };
  for (const TCase& c : cases) {
    TCustomMaskEdit edit(nullptr);
    edit.SetEditMask(c.mask);
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, c.typed);
    EXPECT_EQ(edit.EditText(), c.editText) << c.mask;
    EXPECT_EQ(edit.Text(), c.text) << c.mask;
  }
}

TEST(MaskEdit, ATextSetByTheProgramIsFormattedAndNotModified) {
  TCustomMaskEdit edit(nullptr);
  edit.SetEditMask("!99/99/9999;1; ");
  QTest::keyClicks(&edit, "1");
  EXPECT_TRUE(edit.Modified());
  int changes = 0;
  edit.OnChange = [&](TPersistent* sender) {
    EXPECT_EQ(sender, &edit);
    ++changes;
  };
  edit.SetText("05/03/2024");
  EXPECT_EQ(edit.Text(), "05/03/2024");
  EXPECT_FALSE(edit.Modified());
  edit.SetText("");
  EXPECT_EQ(edit.Text(), "  /  /    ");
  EXPECT_EQ(changes, 2);
}

// Every change of the user's is put to EditCanModify first, by key and by the
// context menu; a refused one leaves the text as it was, while moving,
// selecting and copying are never asked about.
TEST(MaskEdit, EveryChangeOfTheUsersAsksEditCanModifyFirst) {
  struct TCase {
    const char* name;
    std::function<void(TProbeEdit&)> act;
  };
  const TCase cases[] = {
      {"typing", [](TProbeEdit& e) { QTest::keyClicks(&e, "x"); }},
      {"backspace", [](TProbeEdit& e) { QTest::keyClick(&e, Qt::Key_Backspace); }},
      {"delete", [](TProbeEdit& e) { QTest::keyClick(&e, Qt::Key_Delete); }},
      {"paste key", [](TProbeEdit& e) { QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier); }},
      {"shift insert", [](TProbeEdit& e) { QTest::keyClick(&e, Qt::Key_Insert, Qt::ShiftModifier); }},
      {"cut key", [](TProbeEdit& e) { QTest::keyClick(&e, Qt::Key_X, Qt::ControlModifier); }},
      {"paste menu", [](TProbeEdit& e) { TriggerMenuEntry(e, "edit-paste"); }},
      {"cut menu", [](TProbeEdit& e) { TriggerMenuEntry(e, "edit-cut"); }},
      {"delete menu", [](TProbeEdit& e) { TriggerMenuEntry(e, "edit-delete"); }},
  };
  for (const bool allow : {false, true}) {
    for (const TCase& c : cases) {
      QGuiApplication::clipboard()->setText("zz");
      TProbeEdit edit;
      edit.setText("abc");
      edit.setSelection(1, 1); // "b"
      edit.Allow = allow;
      c.act(edit);
      EXPECT_EQ(edit.Asked, 1) << c.name;
      EXPECT_EQ(edit.text() == "abc", !allow) << c.name << " allowed " << allow;
    }
  }

  TProbeEdit edit;
  edit.Allow = false;
  edit.setText("abc");
  QTest::keyClick(&edit, Qt::Key_Left);
  QTest::keyClick(&edit, Qt::Key_Home, Qt::ShiftModifier);
  QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(edit.Asked, 0);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "ab");
}

// Select-all goes through the virtual operation by key, by the context menu
// and on entering by Tab (AutoSelect), not on entering by a mouse press.
TEST(MaskEdit, SelectAllRunsThroughItsOperation) {
  QWidget window;
  auto* first = new TCustomMaskEdit(&window);
  auto* edit = new TProbeEdit;
  edit->setParent(&window);
  edit->setText("abc");
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  first->setFocus(Qt::OtherFocusReason);

  QTest::keyClick(first, Qt::Key_Tab);
  ASSERT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->SelectAlls, 1);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit->SelectAlls, 2);
  edit->deselect();
  TriggerMenuEntry(*edit, "select-all");
  EXPECT_EQ(edit->SelectAlls, 3);
  EXPECT_EQ(edit->selectedText(), "abc");

  first->setFocus(Qt::OtherFocusReason);
  edit->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(edit->SelectAlls, 3);
  edit->SetAutoSelect(false);
  first->setFocus(Qt::OtherFocusReason);
  edit->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(edit->SelectAlls, 3);
  EXPECT_FALSE(edit->hasSelectedText());
}

// KeyDown sees the key's code first and may consume it; KeyPress then sees the
// character and may drop or replace it; what they raise is reported and the
// key goes no further.
TEST(MaskEdit, KeyDownAndKeyPressSeeTheKeyBeforeTheEdit) {
  class TKeyEdit : public TCustomMaskEdit {
  public:
    TKeyEdit() : TCustomMaskEdit(nullptr) {}
    std::string Seen;

  protected:
    void KeyDown(int& Key, TShiftState) override {
      Seen += "d" + std::to_string(Key) + " ";
      if (Key == VK_F1 + 1) Key = 0;
    }
    void KeyPress(char32_t& Key) override {
      Seen += "p" + std::string(1, static_cast<char>(Key)) + " ";
      if (Key == U'a') Key = U'b';
      if (Key == U'-') Key = 0;
      if (Key == U'!') throw Exception("no exclamations");
    }
  };
  TKeyEdit edit;
  std::string reported;
  TExceptionHandler previous =
      SetExceptionHandler([&](std::exception_ptr e) { reported = ExceptionMessage(e); });
  QTest::keyClick(&edit, Qt::Key_F2);
  QTest::keyClicks(&edit, "xa-!");
  SetExceptionHandler(previous);
  EXPECT_EQ(edit.Seen, "d113 d88 px d65 pa p- p! ");
  EXPECT_EQ(edit.text().toStdString(), "xb");
  EXPECT_EQ(reported, "no exclamations");
}

// OnKeyDown and OnKeyPress come after the edit's own key handling, see the key
// as it left it, name the edit as the sender, and may consume or replace it.
TEST(MaskEdit, OnKeyDownAndOnKeyPressSeeTheKeyAfterTheEditsOwnHandling) {
  class TUpperEdit : public TCustomMaskEdit {
  public:
    TUpperEdit() : TCustomMaskEdit(nullptr) {}

  protected:
    void KeyPress(char32_t& Key) override {
      if (Key == U'q') Key = U'Q';
      TCustomMaskEdit::KeyPress(Key);
    }
  };
  TUpperEdit edit;
  std::string seen;
  edit.OnKeyDown = [&](TPersistent* sender, int& Key, TShiftState) {
    EXPECT_EQ(sender, &edit);
    seen += "d" + std::to_string(Key) + " ";
    if (Key == VK_F1 + 1) Key = 0;
  };
  edit.OnKeyPress = [&](TPersistent* sender, char32_t& Key) {
    EXPECT_EQ(sender, &edit);
    seen += "p" + std::string(1, static_cast<char>(Key)) + " ";
    if (Key == U'a') Key = U'b';
    if (Key == U'-') Key = 0;
  };
  QTest::keyClick(&edit, Qt::Key_F2);
  QTest::keyClicks(&edit, "qa-x");
  EXPECT_EQ(seen, "d113 d81 pQ d65 pa p- d88 px ");
  EXPECT_EQ(edit.text().toStdString(), "Qbx");
}
