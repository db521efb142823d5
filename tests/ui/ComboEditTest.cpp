#include "TestPopup.h"

#include "framework/gui/Forms.h"
#include "framework/gui/StdControls.h"
#include "ui/ToolEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

// A combo edit with the test popup; it notes the popup's value changes and
// may refuse the value the popup gives.
class TTestComboEdit : public TCustomComboEdit {
public:
  explicit TTestComboEdit(QWidget* Parent) : TCustomComboEdit(Parent) {
    FPopup = new TTestPopup(this);
    FPopup->OnClose = [this](TPersistent*, bool accept) { ClosePopup(accept); };
  }
  TTestPopup& TestPopup() const { return static_cast<TTestPopup&>(*Popup()); }

  int PopupChanges = 0;
  bool RefuseValue = false;

protected:
  void PopupValueChanged() override { ++PopupChanges; }
  bool ConfirmPopupValue(Variant&) override { return !RefuseValue; }
};

// A shown form with the edit, another edit, and default and cancel buttons
// that note their clicks.
class ComboEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    Edit->setGeometry(20, 20, 100, 21);
    Other->setGeometry(20, 60, 100, 21);
    Ok->setGeometry(20, 100, 60, 25);
    Cancel->setGeometry(90, 100, 60, 25);
    Ok->SetDefault(true);
    Cancel->SetCancel(true);
    Ok->OnClick = [this](TPersistent*) { Clicks += "ok "; };
    Cancel->OnClick = [this](TPersistent*) { Clicks += "cancel "; };
    Edit->OnChange = [this](TPersistent*) { ++Changes; };
    Form.Widget()->resize(200, 150);
    Form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.Widget()));
    Edit->setFocus();
  }
  void TearDown() override { Form.Hide(); }

  TForm Form{nullptr};
  TTestComboEdit* Edit = new TTestComboEdit(Form.Widget());
  TEdit* Other = new TEdit(Form.Widget());
  TButton* Ok = new TButton(Form.Widget(), "OK");
  TButton* Cancel = new TButton(Form.Widget(), "Cancelar");
  std::string Clicks;
  int Changes = 0;
};

} // namespace

// Under the edit with the right edges lined up (epaRight) or the left ones
// (epaLeft); above when there is no room below; a side that would leave the
// screen is pushed back inside, and nothing goes left of 0.
TEST(ComboEdit, ThePopupOpensUnderTheEditInsideTheScreen) {
  struct TCase {
    const char* name;
    QRect edit;
    QSize popup;
    TPopupAlign align;
    QPoint expected;
  };
  const QSize screen(800, 600);
  const TCase cases[] = {
      {"below, right edges", {300, 100, 100, 21}, {120, 80}, epaRight, {280, 121}},
      {"below, left edges", {300, 100, 100, 21}, {120, 80}, epaLeft, {300, 121}},
      {"fits just below", {300, 499, 100, 21}, {120, 80}, epaRight, {280, 520}},
      {"above", {300, 500, 100, 21}, {120, 80}, epaRight, {280, 420}},
      {"right edges would pass the left side", {10, 100, 100, 21}, {120, 80}, epaRight, {10, 121}},
      {"left edges would pass the right side", {750, 100, 40, 21}, {120, 80}, epaLeft, {670, 121}},
      {"an edit partly off the right", {750, 100, 100, 21}, {120, 80}, epaRight, {680, 121}},
      {"an edit partly off the left", {-50, 100, 40, 21}, {120, 80}, epaLeft, {0, 121}},
      {"wider than the screen", {100, 100, 100, 21}, {900, 80}, epaRight, {0, 121}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PopupOrigin(c.edit, c.popup, screen, c.align), c.expected) << c.name;
}

// The popup gets the edit's text, or a null value for an empty one, and shows
// where PopupOrigin puts it; the edit stays read-only while it is open from
// the button, and is writable again when it closes.
TEST_F(ComboEditTest, OpeningWritesTheTextOrNullAndDisablesTheEdit) {
  Edit->OpenPopup(true);
  ASSERT_TRUE(Edit->PopupVisible());
  ASSERT_EQ(Edit->TestPopup().Written.size(), 1u);
  EXPECT_TRUE(Edit->TestPopup().Written[0].IsNull());
  EXPECT_TRUE(Edit->TestPopup().isVisible());
  const QRect area = Edit->screen()->geometry();
  const QRect edit(Edit->mapToGlobal(QPoint(0, 0)) - area.topLeft(), Edit->size());
  EXPECT_EQ(Edit->TestPopup().pos(),
            PopupOrigin(edit, Edit->TestPopup().size(), area.size(), epaRight) + area.topLeft());
  EXPECT_TRUE(Edit->isReadOnly());
  EXPECT_TRUE(Edit->hasFocus());
  Edit->ClosePopup(false);
  EXPECT_FALSE(Edit->PopupVisible());
  EXPECT_FALSE(Edit->TestPopup().isVisible());
  EXPECT_FALSE(Edit->isReadOnly());

  Edit->SetText("abc");
  Edit->OpenPopup(false);
  EXPECT_EQ(Edit->TestPopup().Written.back().AsString(), "abc");
  EXPECT_FALSE(Edit->isReadOnly());
}

// Accepting takes the popup's value as the text once, marks it modified and
// selects it; rejecting, or a value the edit refuses, leaves the text alone.
TEST_F(ComboEditTest, ClosingAcceptingTakesThePopupsValue) {
  struct TCase {
    const char* name;
    bool accept;
    bool refuse;
    const char* text;
    int changes;
  };
  const TCase cases[] = {
      {"accepted", true, false, "chosen", 1},
      {"rejected", false, false, "typed", 0},
      {"refused", true, true, "typed", 0},
  };
  for (const TCase& c : cases) {
    Edit->SetText("typed");
    Edit->SetModified(false);
    Changes = 0;
    Edit->RefuseValue = c.refuse;
    Edit->OpenPopup(true);
    Edit->TestPopup().Value = "chosen";
    Edit->ClosePopup(c.accept);
    EXPECT_EQ(Edit->Text(), c.text) << c.name;
    EXPECT_EQ(Edit->Modified(), c.changes == 1) << c.name;
    EXPECT_EQ(Changes, c.changes) << c.name;
    EXPECT_EQ(Edit->selectedText() == "chosen", c.changes == 1) << c.name;
  }
}

// The button opens the popup and, while it is open, closes it accepting; it
// runs OnButtonClick each time. Alt + Down clicks it, unless the button is
// gone; ReadOnly stops it unless AlwaysEnableButton, and a read-only edit
// never opens its popup.
TEST_F(ComboEditTest, TheButtonAndItsKeyOpenAndClose) {
  int buttonClicks = 0;
  Edit->OnButtonClick = [&](TPersistent* sender) {
    EXPECT_EQ(sender, Edit);
    ++buttonClicks;
  };
  Edit->ButtonClick();
  EXPECT_TRUE(Edit->PopupVisible());
  Edit->TestPopup().Value = "chosen";
  Edit->ButtonClick();
  EXPECT_FALSE(Edit->PopupVisible());
  EXPECT_EQ(Edit->Text(), "chosen");
  EXPECT_EQ(buttonClicks, 2);

  QTest::keyClick(Edit, Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(Edit->PopupVisible());
  QTest::keyClick(Edit, Qt::Key_Down, Qt::AltModifier);
  EXPECT_FALSE(Edit->PopupVisible());
  EXPECT_EQ(buttonClicks, 4);

  Edit->SetButtonWidth(0);
  EXPECT_TRUE(Edit->ButtonHolder()->isHidden());
  QTest::keyClick(Edit, Qt::Key_Down, Qt::AltModifier);
  EXPECT_FALSE(Edit->PopupVisible());
  EXPECT_EQ(buttonClicks, 4);
  Edit->SetButtonWidth(21);

  Edit->SetReadOnly(true);
  Edit->ButtonClick();
  QTest::keyClick(Edit, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(buttonClicks, 4);
  Edit->SetAlwaysEnableButton(true);
  Edit->ButtonClick();
  EXPECT_EQ(buttonClicks, 5);
  EXPECT_FALSE(Edit->PopupVisible());
}

// With the popup open, Enter closes it accepting and Esc rejecting, and the
// form's buttons hear nothing; without it, Enter clicks the default button
// and Esc the cancel button, and Enter goes no further.
TEST_F(ComboEditTest, EnterAndEscCloseThePopupOrReachTheFormsButtons) {
  int returns = 0;
  QObject::connect(Edit, &QLineEdit::returnPressed, [&] { ++returns; });
  struct TCase {
    const char* name;
    bool open;
    Qt::Key key;
    const char* text;
    const char* clicks;
  };
  const TCase cases[] = {
      {"Enter with the popup", true, Qt::Key_Return, "chosen", ""},
      {"Esc with the popup", true, Qt::Key_Escape, "typed", ""},
      {"Enter without it", false, Qt::Key_Return, "typed", "ok "},
      {"Esc without it", false, Qt::Key_Escape, "typed", "cancel "},
  };
  for (const TCase& c : cases) {
    Edit->SetText("typed");
    Clicks.clear();
    if (c.open) Edit->OpenPopup(true);
    Edit->TestPopup().Value = "chosen";
    QTest::keyClick(Edit, c.key);
    EXPECT_FALSE(Edit->PopupVisible()) << c.name;
    EXPECT_EQ(Edit->Text(), c.text) << c.name;
    EXPECT_EQ(Clicks, c.clicks) << c.name;
  }
  EXPECT_EQ(returns, 0);
}

// A press outside the edit and the popup closes the popup rejecting, and so
// does the edit losing the focus, which then stays where it went; a press on
// the popup or the button holder leaves it open, and one on the edit itself
// closes it rejecting.
TEST_F(ComboEditTest, APressOutsideOrTheFocusLeavingClosesThePopupRejecting) {
  struct TCase {
    const char* name;
    std::function<void()> act;
    bool stays;
    bool focused; // the edit has the focus afterwards
  };
  // A press alone, for the release that follows would close the popup too.
  auto press = [](QWidget* widget) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  };
  const TCase cases[] = {
      {"on another control", [&] { QTest::mouseClick(Other, Qt::LeftButton); }, false, false},
      {"on the popup", [&] { press(&Edit->TestPopup()); }, true, true},
      {"on the button", [&] { press(Edit->ButtonHolder()); }, true, true},
      {"on the edit", [&] { press(Edit); }, false, true},
      {"focus leaving", [&] { Other->setFocus(); }, false, false},
  };
  for (const TCase& c : cases) {
    Edit->setFocus();
    Edit->SetText("typed");
    Edit->OpenPopup(true);
    Edit->TestPopup().Value = "chosen";
    c.act();
    EXPECT_EQ(Edit->PopupVisible(), c.stays) << c.name;
    EXPECT_EQ(Edit->Text(), "typed") << c.name;
    EXPECT_EQ(Edit->hasFocus(), c.focused) << c.name;
    Edit->ClosePopup(false);
  }
}

// Typing while the popup is open tells the popup's change handler instead of
// OnChange.
TEST_F(ComboEditTest, ChangesWhileThePopupIsOpenGoToThePopup) {
  Edit->OpenPopup(false);
  QTest::keyClicks(Edit, "ab");
  EXPECT_EQ(Edit->PopupChanges, 2);
  EXPECT_EQ(Changes, 0);
  Edit->ClosePopup(false);
  QTest::keyClicks(Edit, "c");
  EXPECT_EQ(Edit->PopupChanges, 2);
  EXPECT_EQ(Changes, 1);
}

// Without DirectInput nothing is typed, pasted, cut or selected as a whole,
// by key or by the context menu; ReadOnly stops the same but the selection.
TEST_F(ComboEditTest, WithoutDirectInputOnlyThePopupChangesTheText) {
  auto tryEverything = [&] {
    Edit->SetText("abc");
    Edit->setSelection(0, 1);
    QGuiApplication::clipboard()->setText("zz");
    QTest::keyClicks(Edit, "x");
    QTest::keyClick(Edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(Edit, Qt::Key_X, Qt::ControlModifier);
    Edit->PasteFromClipboard();
    Edit->CutToClipboard();
    Edit->deselect();
    QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
    return Edit->text().toStdString() + (Edit->hasSelectedText() ? " selected" : "");
  };
  Edit->SetDirectInput(false);
  EXPECT_EQ(tryEverything(), "abc");
  Edit->SetDirectInput(true);
  Edit->SetReadOnly(true);
  EXPECT_EQ(tryEverything(), "abc selected");
  Edit->SetReadOnly(false);
  EXPECT_NE(tryEverything(), "abc");

  Edit->SetDirectInput(false);
  Edit->SetText("abc");
  Edit->setSelection(0, 1);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), Edit->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(Edit, &event);
  auto* menu = Edit->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  for (const char* name : {"edit-paste", "edit-cut", "select-all"})
    if (QAction* action = menu->findChild<QAction*>(name)) {
      action->setEnabled(true);
      action->trigger();
    }
  delete menu;
  EXPECT_EQ(Edit->text(), "abc");
  EXPECT_EQ(Edit->selectedText(), "a");
}

// The button holder fills the right end of the client area and the text stays
// off it; ButtonWidth changes it unless the width would fill the client area.
TEST_F(ComboEditTest, TheButtonSitsInsideTheRightEdge) {
  const int f = Edit->ButtonHolder()->y(); // the frame's width
  ASSERT_GT(f, 0);
  Edit->resize(100, 40);
  EXPECT_EQ(Edit->ButtonHolder()->geometry(), QRect(100 - 21 - f, f, 21, 40 - 2 * f));
  EXPECT_EQ(Edit->textMargins().right(), 23);
  Edit->SetButtonWidth(30);
  EXPECT_EQ(Edit->ButtonHolder()->geometry(), QRect(100 - 30 - f, f, 30, 40 - 2 * f));
  EXPECT_EQ(Edit->textMargins().right(), 32);
  Edit->SetButtonWidth(100 - 2 * f);
  EXPECT_EQ(Edit->ButtonWidth(), 30);
  EXPECT_FALSE(Edit->ButtonHolder()->isHidden());

  Edit->setFrame(false);
  Edit->resize(120, 40);
  EXPECT_EQ(Edit->ButtonHolder()->geometry(), QRect(90, 0, 30, 40));
}

// A height below the text's line height and its borders is raised to it; the
// smaller of the application's and the edit's fonts counts.
TEST_F(ComboEditTest, AHeightBelowMinimumHeightIsRaised) {
  const int line = QFontMetrics(QApplication::font()).height();
  EXPECT_EQ(Edit->MinimumHeight(), line + 5);
  Edit->resize(100, 5);
  EXPECT_EQ(Edit->height(), Edit->MinimumHeight());
  QFont big = Edit->font();
  big.setPointSize(big.pointSize() * 3);
  Edit->setFont(big);
  EXPECT_EQ(Edit->MinimumHeight(), line + 5);
  QFont small = Edit->font();
  small.setPointSize(4);
  Edit->setFont(small);
  EXPECT_EQ(Edit->MinimumHeight(), QFontMetrics(small).height() + 5);
}

TEST(ComboEdit, ThePopupKnowsItsEditor) {
  TTestComboEdit edit(nullptr);
  EXPECT_EQ(edit.Popup()->Editor(), &edit);
  TTestPopup alone(nullptr);
  EXPECT_EQ(alone.Editor(), nullptr);
}

// Painting a picture of the edit: the client area in the edit's colours, the
// text on the left, right or centre of the room left of the button, always on
// the left while the popup is open; nothing at all with StandardPaint.
TEST(ComboEdit, PaintComboTextLinesTheTextUpLeftOfTheButton) {
  TTestComboEdit edit(nullptr);
  edit.resize(160, 24);
  QPalette palette = edit.palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::Disabled, QPalette::Text, Qt::gray);
  edit.setPalette(palette);
  const QRect client(QPoint(0, 0), edit.ClientRect().size());
  const int room = client.width() - edit.ButtonWidth();

  // The leftmost and rightmost columns with ink, and the ink's colour.
  struct TInk {
    bool painted = false;
    int left = -1;
    int right = -1;
    QColor colour;
  };
  auto paint = [&](TAlignment alignment, bool standard) {
    QImage image(client.size(), QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    TInk ink;
    ink.painted = PaintComboText(edit, "0000", alignment, standard, painter);
    painter.end();
    for (int x = 0; x < image.width(); ++x)
      for (int y = 0; y < image.height(); ++y)
        if (const QColor c = image.pixelColor(x, y); c != Qt::white && c != Qt::red) {
          if (ink.left < 0) ink.left = x;
          ink.right = x;
          if (c.lightness() < ink.colour.lightness() || !ink.colour.isValid()) ink.colour = c;
        }
    EXPECT_EQ(image.pixelColor(0, 0) == Qt::white, ink.painted);
    return ink;
  };

  const TInk left = paint(taLeftJustify, false);
  EXPECT_TRUE(left.painted);
  EXPECT_LE(left.left, 4);
  EXPECT_EQ(left.colour, QColor(Qt::black));
  const TInk right = paint(taRightJustify, false);
  EXPECT_LT(right.right, room - 2);
  EXPECT_GT(right.right, room - 10);
  const TInk centre = paint(taCenter, false);
  EXPECT_NEAR((centre.left + centre.right) / 2, room / 2, 3);
  EXPECT_FALSE(paint(taLeftJustify, true).painted);

  edit.OpenPopup(false);
  EXPECT_EQ(paint(taRightJustify, false).left, left.left);
  edit.ClosePopup(false);
  edit.setEnabled(false);
  EXPECT_EQ(paint(taLeftJustify, false).colour, QColor(Qt::gray));
}

// Clicking the button opens the popup; clicking it while the popup is open
// closes it accepting, and that click does not open it again.
TEST_F(ComboEditTest, TheButtonsClickWhileOpenClosesWithoutReopening) {
  TEditButton* button = Edit->Button();
  ASSERT_EQ(button->parentWidget(), Edit->ButtonHolder());
  EXPECT_EQ(button->geometry(), Edit->ButtonHolder()->rect());
  Other->setFocus();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(Edit->PopupVisible());
  EXPECT_TRUE(Edit->hasFocus()) << "the press gives the edit the focus";
  Edit->TestPopup().Value = "chosen";
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(Edit->PopupVisible());
  EXPECT_FALSE(button->SkipNextClick());
  EXPECT_EQ(Edit->Text(), "chosen");
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(Edit->PopupVisible());
}

// Up, the button draws a face-coloured and a highlight-coloured line down its
// left side; pressed, it does not.
TEST_F(ComboEditTest, TheButtonDrawsItsSeamUnlessDown) {
  TEditButton* button = Edit->Button();
  QPalette palette = button->palette();
  palette.setColor(QPalette::Button, QColor(200, 200, 200));
  palette.setColor(QPalette::Light, QColor(255, 255, 255));
  palette.setColor(QPalette::Dark, QColor(100, 100, 100));
  palette.setColor(QPalette::Shadow, QColor(0, 0, 0));
  button->setPalette(palette);
  const int middle = button->height() / 2;
  QImage up = button->grab().toImage();
  EXPECT_EQ(up.pixelColor(0, middle), QColor(200, 200, 200));
  EXPECT_EQ(up.pixelColor(1, middle), QColor(255, 255, 255));
  QTest::mousePress(button, Qt::LeftButton);
  ASSERT_EQ(button->State(), bsDown);
  QImage down = button->grab().toImage();
  EXPECT_NE(down.pixelColor(0, middle), QColor(200, 200, 200));
  QTest::mouseRelease(button, Qt::LeftButton);
}

// Three 2 x 2 dots in a bitmap six pixels narrower than the button, spaced by
// up to three pixels and centred.
TEST(ComboEdit, TheEllipsisGlyphHasThreeDots) {
  struct TCase {
    int buttonWidth;
    const char* row; // rows 1 and 2; rows 0 and 3 are blank
  };
  const TCase cases[] = {
      {21, ".##...##...##.."}, {18, "##...##...##"}, {14, "##.##.##"}, {8, "##"}, {3, "#"},
  };
  for (const TCase& c : cases) {
    const QImage glyph = MakeEllipsisGlyph(c.buttonWidth);
    ASSERT_EQ(glyph.height(), 4);
    std::string rows[4];
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < glyph.width(); ++x)
        rows[y] += glyph.pixelColor(x, y) == Qt::black ? '#' : '.';
    EXPECT_EQ(rows[1], c.row) << c.buttonWidth;
    EXPECT_EQ(rows[2], c.row) << c.buttonWidth;
    EXPECT_EQ(rows[0].find('#'), std::string::npos) << c.buttonWidth;
    EXPECT_EQ(rows[3].find('#'), std::string::npos) << c.buttonWidth;
  }
}

// The glyph kinds: the descendant's glyph with its slices, the button widened
// to a slice and six pixels when narrower; the drop-down arrow on a button as
// wide as a scroll bar; the dots; a glyph set by the program makes the kind
// custom, the only one that takes a slice count.
TEST(ComboEdit, GlyphKindsGiveTheButtonItsGlyph) {
  class TDefaultGlyphEdit : public TTestComboEdit {
  public:
    explicit TDefaultGlyphEdit(int glyphWidth) : TTestComboEdit(nullptr) {
      QImage image(glyphWidth, 12, QImage::Format_RGB32);
      image.fill(Qt::blue);
      FGlyph = std::make_unique<TBitmap>(image);
      SetDefaultNumGlyphs(2);
    }

  protected:
    const TBitmap* DefaultGlyph() const override { return FGlyph.get(); }

  private:
    std::unique_ptr<TBitmap> FGlyph;
  };
  for (const auto& [glyphWidth, buttonWidth] : {std::pair{28, 21}, std::pair{40, 26}}) {
    TDefaultGlyphEdit edit(glyphWidth);
    edit.resize(150, 24);
    edit.SetGlyphKind(gkDefault);
    EXPECT_EQ(edit.Glyph().Width(), glyphWidth);
    EXPECT_EQ(edit.NumGlyphs(), 2);
    EXPECT_EQ(edit.ButtonWidth(), buttonWidth) << glyphWidth;
    edit.SetNumGlyphs(4);
    EXPECT_EQ(edit.NumGlyphs(), 2);
  }

  TTestComboEdit edit(nullptr);
  edit.resize(150, 24);
  EXPECT_EQ(edit.GlyphKind(), gkCustom);
  edit.SetGlyphKind(gkDropDown);
  const int scrollBar = edit.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &edit);
  EXPECT_EQ(edit.ButtonWidth(), scrollBar);
  EXPECT_FALSE(edit.Glyph().Empty());
  EXPECT_EQ(edit.NumGlyphs(), 1);

  edit.SetGlyphKind(gkEllipsis);
  EXPECT_EQ(edit.Glyph().Width(), scrollBar - 6);
  edit.SetButtonWidth(30);
  EXPECT_EQ(edit.Glyph().Width(), 24) << "the dots follow the button's width";
  edit.SetNumGlyphs(3);
  EXPECT_EQ(edit.NumGlyphs(), 1);

  QImage custom(32, 16, QImage::Format_RGB32);
  custom.fill(Qt::green);
  edit.SetGlyph(TBitmap(custom));
  EXPECT_EQ(edit.GlyphKind(), gkCustom);
  EXPECT_EQ(edit.Glyph().Width(), 32);
  edit.SetNumGlyphs(2);
  EXPECT_EQ(edit.NumGlyphs(), 2);
}

// The drop-down arrow, grey in the style, stays on the button when the edit is
// disabled: embossed instead of drawn.
TEST(ComboEdit, ADisabledDropDownButtonKeepsItsArrow) {
  TTestComboEdit edit(nullptr);
  edit.resize(150, 24);
  edit.SetGlyphKind(gkDropDown);
  auto colours = [&] {
    const QImage picture = edit.Button()->grab().toImage();
    const QRect middle(picture.rect().center() - QPoint(3, 3), QSize(7, 7));
    std::set<QRgb> seen;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
      for (int x = middle.left(); x <= middle.right(); ++x)
        seen.insert(picture.pixel(x, y));
    return seen.size();
  };
  EXPECT_GT(colours(), 1u) << "enabled";
  edit.setEnabled(false);
  EXPECT_GT(colours(), 1u) << "disabled";
}

// A popup freed while open leaves the edit as if it had closed: Enter reaches
// the form again, and the edit is writable once it loses the focus.
TEST_F(ComboEditTest, APopupFreedWhileOpenLeavesTheEditWorking) {
  Edit->OpenPopup(true);
  delete Edit->Popup();
  EXPECT_FALSE(Edit->PopupVisible());
  QTest::keyClick(Edit, Qt::Key_Return);
  EXPECT_EQ(Clicks, "ok ");
  Other->setFocus();
  EXPECT_FALSE(Edit->isReadOnly());
}
