// The shadowed label on grabbed pictures: where the shadow lands, how a disabled
// label looks, how it sizes itself, and when it tells that the mouse has left.

#include "ui/MvLabel.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QColor TextInk(0, 0, 0);
const QColor ShadowInk(255, 0, 0); // clBtnHighlight, and the shadow colour given
const QColor DisabledInk(0, 0, 255);
constexpr TColor RedShadow = 0x0000FF;

// A window in pure colours and a font drawn without smoothing, so that every
// pixel of the text and of its shadow has exactly its ink.
class LabelTest : public ::testing::Test {
protected:
  void SetUp() override {
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, TextInk);
    palette.setColor(QPalette::Light, ShadowInk);
    palette.setColor(QPalette::Disabled, QPalette::Text, DisabledInk);
    Window->setPalette(palette);
    QFont font("DejaVu Sans", 14);
    font.setStyleStrategy(QFont::NoAntialias);
    Window->setFont(font);
    Window->resize(400, 200);
  }

  // Where the shadow should show: the text's pixels moved by Offset, less those
  // the text itself covers. Gives the pixels that differ from that; a picture
  // without text fails.
  static ::testing::AssertionResult ShadowIsTheTextMoved(TMvCustomLabel& Label, const QColor& Text,
                                                         const QColor& Shadow, QPoint Offset) {
    const QImage picture = Label.grab().toImage();
    auto inkAt = [&](int x, int y, const QColor& Ink) {
      return picture.rect().contains(x, y) && picture.pixelColor(x, y) == Ink;
    };
    int textPixels = 0;
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const bool text = inkAt(x, y, Text);
        textPixels += text;
        wrong += inkAt(x, y, Shadow) != (!text && inkAt(x - Offset.x(), y - Offset.y(), Text));
      }
    if (textPixels == 0) return ::testing::AssertionFailure() << "no text drawn";
    if (wrong > 0) return ::testing::AssertionFailure() << wrong << " pixels differ";
    return ::testing::AssertionSuccess();
  }

  // A fixed-size label with its text in the middle, so that no shadow is cut off.
  TMvLabel& CentredLabel(const std::string& Caption) {
    auto* label = new TMvLabel(Window.get(), Caption);
    label->SetAutoSize(false);
    label->setGeometry(10, 10, 200, 60);
    label->SetAlignment(taCenter);
    label->SetLayout(tlCenter);
    return *label;
  }

  void ShowActive() {
    Window->show();
    Window->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
  }

  std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
};

} // namespace

TEST_F(LabelTest, TheShadowLiesTowardsItsPosition) {
  struct Case {
    TShadowPosition Position;
    QPoint Offset;
  } cases[] = {
      {spLeftTop, {-2, -2}}, {spLeftBottom, {-2, 2}}, {spRightBottom, {2, 2}}, {spRightTop, {2, -2}}};
  TMvLabel& label = CentredLabel("Ajuda");
  label.SetShadowSize(2);
  label.SetShadowColor(RedShadow);
  for (const Case& c : cases) {
    label.SetShadowPos(c.Position);
    EXPECT_TRUE(ShadowIsTheTextMoved(label, TextInk, ShadowInk, c.Offset)) << c.Position;
  }
}

// Grey text over a highlight one pixel to the lower right, whatever the shadow
// was when enabled.
TEST_F(LabelTest, ADisabledLabelLooksEngraved) {
  TMvLabel& label = CentredLabel("Ajuda");
  label.SetShadowSize(0);
  label.SetShadowColor(RedShadow);
  label.setEnabled(false);
  EXPECT_TRUE(ShadowIsTheTextMoved(label, DisabledInk, ShadowInk, {1, 1}));
  EXPECT_FALSE(ShadowIsTheTextMoved(label, TextInk, ShadowInk, {1, 1})) << "no text in the enabled colour";
}

TEST_F(LabelTest, AnEmptyCaptionKeepsOneLine) {
  TMvLabel line(Window.get(), "Ajuda");
  ASSERT_GE(line.height(), QFontMetrics(line.font()).height());
  for (const char* caption : {"", "&"}) {
    TMvLabel label(Window.get(), "Ajuda");
    label.SetCaption(caption);
    EXPECT_EQ(label.height(), line.height()) << '"' << caption << '"';
  }
}

TEST_F(LabelTest, ARightJustifiedLabelKeepsItsRightEdge) {
  TMvLabel label(Window.get(), "Sim");
  label.SetAlignment(taRightJustify);
  label.move(300, 20);
  const int right = label.geometry().right();
  const int width = label.width();
  label.SetCaption("Sim, e muito mais");
  EXPECT_GT(label.width(), width);
  EXPECT_EQ(label.geometry().right(), right);
  label.SetCaption("Sim");
  EXPECT_EQ(label.width(), width);
  EXPECT_EQ(label.geometry().right(), right);
}

// The leave of a drag that began on the label is told on the release, when the
// mouse is seen to be elsewhere.
TEST_F(LabelTest, LeavingWithTheButtonHeldIsToldOnRelease) {
  auto* label = new TMvLabel(Window.get(), "Arraste");
  label->move(20, 20);
  int entered = 0;
  int left = 0;
  label->OnMouseEnter = [&](TPersistent*) { ++entered; };
  label->OnMouseLeave = [&](TPersistent*) { ++left; };
  ShowActive();

  const QPointF inside = QPointF(label->rect().center());
  QCursor::setPos(label->mapToGlobal(label->rect().center()));
  QEnterEvent enter(inside, inside, label->mapToGlobal(inside));
  QApplication::sendEvent(label, &enter);
  EXPECT_EQ(entered, 1);
  EXPECT_TRUE(label->MouseInside());

  QMouseEvent press(QEvent::MouseButtonPress, inside, label->mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(label, &press);
  EXPECT_TRUE(label->LeftButtonDown());

  QCursor::setPos(Window->mapToGlobal(QPoint(350, 150)));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(label, &leave);
  EXPECT_EQ(left, 0) << "held down, the button keeps the mouse in";
  EXPECT_TRUE(label->MouseInside());

  const QPointF outside = label->mapFromGlobal(QPointF(QCursor::pos()));
  QMouseEvent release(QEvent::MouseButtonRelease, outside, QPointF(QCursor::pos()), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(label, &release);
  EXPECT_FALSE(label->LeftButtonDown());
  EXPECT_EQ(left, 1);
  EXPECT_FALSE(label->MouseInside());
  EXPECT_EQ(entered, 1);
}

// Alt and the letter after "&" focus the label's control, when the label and the
// control can act; the label marks that control's focus while it has it.
TEST_F(LabelTest, TheAcceleratorFocusesTheControl) {
  struct Case {
    const char* Name;
    bool LabelEnabled, ShowAccelChar, ControlEnabled, Focused;
  } cases[] = {
      {"enabled", true, true, true, true},
      {"label disabled", false, true, true, false},
      {"without accelerators", true, false, true, false},
      {"control disabled", true, true, false, false},
  };
  auto* other = new QLineEdit(Window.get());
  auto* edit = new QLineEdit(Window.get());
  edit->move(0, 40);
  auto* label = new TMvLabel(Window.get(), "&Nome");
  label->move(0, 80);
  label->SetFocusControl(edit);
  ShowActive();
  for (const Case& c : cases) {
    other->setFocus();
    label->setEnabled(c.LabelEnabled);
    label->SetShowAccelChar(c.ShowAccelChar);
    edit->setEnabled(c.ControlEnabled);
    ASSERT_FALSE(label->HasFocusMark()) << c.Name;
    QTest::keyClick(Window.get(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(edit->hasFocus(), c.Focused) << c.Name;
    EXPECT_EQ(label->HasFocusMark(), c.Focused) << c.Name;
  }
  other->setFocus();
  delete edit;
  EXPECT_EQ(label->FocusControl(), nullptr);
}

// The mark shows whenever the label's control has the focus: given by a click, by the
// program or by Tab, in a style that draws its own focus frames only after Tab too.
TEST_F(LabelTest, TheFocusMarkFollowsTheControlsFocusHoweverItCame) {
  auto* other = new QLineEdit(Window.get());
  auto* edit = new QLineEdit(Window.get());
  edit->move(0, 40);
  auto* label = new TMvLabel(Window.get(), "Nome");
  label->move(0, 80);
  label->SetFocusControl(edit);
  label->SetShowFocus(true);
  ShowActive();
  struct Way {
    const char* Name;
    std::function<void()> Focus;
  } ways[] = {
      {"a click", [&] { QTest::mouseClick(edit, Qt::LeftButton); }},
      {"the program", [&] { edit->setFocus(); }},
      {"Tab", [&] { QTest::keyClick(other, Qt::Key_Tab); }},
  };
  for (const char* styleName : {"Fusion", "Windows"}) {
    const std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
    ASSERT_NE(style, nullptr) << styleName;
    label->setStyle(style.get());
    for (const Way& way : ways) {
      other->setFocus();
      const QImage unmarked = label->grab().toImage();
      way.Focus();
      ASSERT_TRUE(edit->hasFocus()) << styleName << ", " << way.Name;
      EXPECT_TRUE(label->grab().toImage() != unmarked) << styleName << ", " << way.Name;
      other->setFocus();
      EXPECT_TRUE(label->grab().toImage() == unmarked) << styleName << ", " << way.Name << ": gone again";
    }
    label->setStyle(nullptr);
  }
  edit->setFocus();
  label->SetFocusControl(nullptr);
  EXPECT_FALSE(label->HasFocusMark());
  label->SetFocusControl(edit);
  EXPECT_TRUE(label->HasFocusMark()) << "a control that has the focus when it becomes the label's";
}
