// The speed button driven by mouse events, with its repeat timer stepped
// through the tick source: groups, presses released outside, auto-repeat, the
// looks of its states on grabbed pictures, the drop-down menu, modal results
// and the action it is bound to.

#include "ui/MvSpeedButton.h"

#include "framework/base/Exceptions.h"
#include "framework/gui/Actions.h"
#include "framework/gui/Forms.h"
#include "framework/gui/Menus.h"
#include "framework/win/MainThread.h"
#include "framework/win/System.h"
#include "tests/support/Scripted.h"
#include "tests/ui/ButtonPalette.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const QRgb Red = qRgb(255, 0, 0);
const QRgb Grey = qRgb(76, 76, 76); // red in grey

// A 16 x 16 red square on fuchsia.
TBitmap RedGlyph() {
  // The red square covers x and y 4 to 11, and fuchsia fills the rest of the 16 x 16 glyph.
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Fuchsia);
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x)
      image.setPixel(x, y, Red);
  return TBitmap(image);
}

class SpeedButtonTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The queue is drained before the tick source is replaced, so nothing left from earlier runs
    // on the fake clock.
    ProcessMainThreadQueue();
    // The repeat timer reads its time from Now, so it fires only when Advance moves Now on.
    SetTickSource([this] { return Now; });
    Window->setPalette(ButtonPalette());
    Window->setFont(ButtonFont());
    Window->setGeometry(200, 200, 300, 200);
  }

  void TearDown() override {
    // The window and its buttons are freed first and the queue drained while the fake clock still
    // stands; only then is the real clock back.
    Window.reset();
    ProcessMainThreadQueue();
    SetTickSource(nullptr);
  }

  // The window owns each button; every click appends the button to Clicks, in order.
  TMvSpeedButton& Button(int X = 10, int Y = 10, int Group = 0) {
    auto* button = new TMvSpeedButton(Window.get());
    button->setGeometry(X, Y, 40, 40);
    button->SetGroupIndex(Group);
    button->OnClick = [this, button](TPersistent*) { Clicks.push_back(button); };
    return *button;
  }

  void ShowActive() {
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  }

  // Moving Now alone fires nothing; the timer's due work runs when the queue is processed.
  void Advance(std::uint64_t Ms) {
    Now += Ms;
    ProcessMainThreadQueue();
  }

  int ClicksOf(const TMvSpeedButton& Button) const {
    // Counts how many entries of Clicks point to this button.
    return static_cast<int>(std::count(Clicks.begin(), Clicks.end(), &Button));
  }

  static void Press(TMvSpeedButton& Button, QPoint At = {20, 20}) {
    QTest::mousePress(&Button, Qt::LeftButton, Qt::NoModifier, At);
  }
  static void Release(TMvSpeedButton& Button, QPoint At = {20, 20}) {
    QTest::mouseRelease(&Button, Qt::LeftButton, Qt::NoModifier, At);
  }
  static void Move(TMvSpeedButton& Button, QPoint At) {
    // No button changes, but the left one is held, so this is a drag over the button.
    QMouseEvent move(QEvent::MouseMove, At, Button.mapToGlobal(At), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&Button, &move);
  }
  // What the window system sends: the second press comes as a double click.
  static void DoubleClick(TMvSpeedButton& Button) {
    const QPoint at(20, 20);
    Press(Button, at);
    Release(Button, at);
    // Takes the place of the second press, and a release follows it as from the window system.
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, Button.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&Button, &twice);
    Release(Button, at);
  }
  static void Enter(TMvSpeedButton& Button) {
    // A synthetic enter at (5, 5), with no real pointer move.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(Button.mapToGlobal(QPoint(5, 5))));
    QApplication::sendEvent(&Button, &enter);
  }

  // Starts at 1000, not at 0.
  std::uint64_t Now = 1000;
  std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
  std::vector<TMvSpeedButton*> Clicks;
};

} // namespace

TEST_F(SpeedButtonTest, AGroupKeepsOneButtonDown) {
  TMvSpeedButton& first = Button(10, 10, 1);
  TMvSpeedButton& second = Button(60, 10, 1);
  TMvSpeedButton& other = Button(110, 10, 2);
  QWidget elsewhere(Window.get());
  // Same group index under a different parent, to show that a group is bounded by its parent.
  auto* stranger = new TMvSpeedButton(&elsewhere);
  stranger->SetGroupIndex(1);
  // In group 2 alone, this button may stay down.
  other.SetDown(true);
  stranger->SetDown(true);
  ShowActive();

  QTest::mouseClick(&first, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  EXPECT_TRUE(first.Down());
  QTest::mouseClick(&second, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  EXPECT_TRUE(second.Down());
  EXPECT_FALSE(first.Down()) << "the other button of the group goes up";
  EXPECT_EQ(first.State(), bsUp);
  EXPECT_TRUE(other.Down()) << "another group";
  EXPECT_TRUE(stranger->Down()) << "another parent";

  // Without AllowAllUp, clicking the only button down leaves it down yet still fires OnClick.
  QTest::mouseClick(&second, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  EXPECT_TRUE(second.Down()) << "the last one down stays down";
  EXPECT_EQ(ClicksOf(second), 2) << "and still clicks";

  // Set on one button of a group, AllowAllUp is read back from another of the same group.
  first.SetAllowAllUp(true);
  EXPECT_TRUE(second.AllowAllUp()) << "the group shares it";
  QTest::mouseClick(&second, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  EXPECT_FALSE(second.Down());

  // Setting a second button down by the program lifts the first one too.
  first.SetDown(true);
  second.SetDown(true);
  EXPECT_FALSE(first.Down()) << "set by the program, too";
}

TEST_F(SpeedButtonTest, AButtonOutsideAGroupNeverStaysDown) {
  TMvSpeedButton& button = Button();
  ShowActive();
  button.SetDown(true);
  EXPECT_FALSE(button.Down());
  Press(button);
  EXPECT_EQ(button.State(), bsDown);
  Release(button);
  EXPECT_EQ(button.State(), bsUp);
  EXPECT_FALSE(button.Down());
  EXPECT_EQ(ClicksOf(button), 1);

  // Asking for 7 glyphs gives 5.
  button.SetNumGlyphs(7);
  EXPECT_EQ(button.NumGlyphs(), 5);
}

// Held down, the button looks pressed only while the pointer is over it, and
// a release elsewhere is no click.
TEST_F(SpeedButtonTest, AReleaseOutsideDoesNotClick) {
  // Group 0 and group 1 both lose the click on a release outside.
  for (int group : {0, 1}) {
    TMvSpeedButton& button = Button(10, 10, group);
    ShowActive();
    Press(button);
    Move(button, {60, 20});
    EXPECT_EQ(button.State(), bsUp) << group;
    Move(button, {20, 20});
    EXPECT_EQ(button.State(), bsDown) << group;
    Move(button, {20, 60});
    Release(button, {20, 60});
    EXPECT_EQ(button.State(), bsUp) << group;
    EXPECT_FALSE(button.Down()) << group;
    EXPECT_EQ(ClicksOf(button), 0) << group;
    // Freed so that the next round's button, made at the same place, is the only one under the
    // mouse.
    delete &button;
  }
}

TEST_F(SpeedButtonTest, HeldDownItRepeatsItsClick) {
  TMvSpeedButton& button = Button();
  button.SetAllowTimer(true);
  button.SetInitPause(300);
  button.SetRepeatInterval(50);
  ShowActive();
  Press(button);
  // At 299 of the 300 ms pause no click yet; the one more ms below fires the first repeat.
  Advance(299);
  EXPECT_EQ(ClicksOf(button), 0);
  Advance(1);
  EXPECT_EQ(ClicksOf(button), 1) << "after the pause";
  Advance(49);
  EXPECT_EQ(ClicksOf(button), 1);
  Advance(1);
  EXPECT_EQ(ClicksOf(button), 2) << "then every interval";
  Advance(50);
  EXPECT_EQ(ClicksOf(button), 3);

  // Off the button the timer still runs its interval, but the ticks give no click until the
  // pointer is back.
  Move(button, {60, 20});
  Advance(50);
  EXPECT_EQ(ClicksOf(button), 3) << "not while the pointer is off the button";
  Move(button, {20, 20});
  Advance(50);
  EXPECT_EQ(ClicksOf(button), 4);

  // The release is a normal click on top of the four repeats: 5 in all.
  Release(button);
  EXPECT_EQ(ClicksOf(button), 5) << "the release clicks once more";
  Advance(1000);
  EXPECT_EQ(ClicksOf(button), 5) << "and stops the repeating";
}

TEST_F(SpeedButtonTest, AClickThatRaisesStopsTheRepeating) {
  std::vector<std::string> reported;
  // The handler is restored before the expectations, so a failing check cannot leave it in place
  // for later tests.
  const TExceptionHandler previous =
      SetExceptionHandler([&](std::exception_ptr error) { reported.push_back(ExceptionMessage(error)); });
  TMvSpeedButton& button = Button();
  int calls = 0;
  button.OnClick = [&](TPersistent*) {
    ++calls;
    throw Exception("Falhou");
  };
  button.SetAllowTimer(true);
  ShowActive();
  Press(button);
  // No InitPause is set; after 700 ms in all, calls stays 1, as the raising click ended the
  // repeating.
  Advance(500);
  Advance(100);
  Advance(100);
  SetExceptionHandler(previous);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(reported, std::vector<std::string>{"Falhou"});
  // Released outside, so no further click calls the throwing handler.
  Release(button, {20, 60});
}

// Flat, the button has no frame and a grey glyph until the mouse enters it;
// without GrayedInactive the glyph keeps its colours.
TEST_F(SpeedButtonTest, AFlatButtonShowsItselfWhenTheMouseEnters) {
  TMvSpeedButton& button = Button();
  button.SetFlat(true);
  button.SetGlyph(RedGlyph());
  button.SetLayout(blGlyphLeft);
  button.SetMargin(4);
  int entered = 0;
  button.OnMouseEnter = [&](TPersistent*) { ++entered; };
  ShowActive();
  // The pointer is moved off the button so that the flat button starts without hover.
  QCursor::setPos(Window->mapToGlobal(QPoint(250, 150)));
  QApplication::processEvents();
  const QPoint glyph(12, 20); // in the red square: the frame's room starts at 2, the margin is 4

  QImage picture = button.grab().toImage();
  // The left edge still has the face colour, so no frame is drawn.
  EXPECT_EQ(picture.pixel(0, 20), Face) << "no frame";
  EXPECT_EQ(picture.pixel(glyph), Grey);
  button.SetGrayedInactive(false);
  EXPECT_EQ(button.grab().toImage().pixel(glyph), Red);
  button.SetGrayedInactive(true);

  Enter(button);
  EXPECT_TRUE(button.MouseInside());
  EXPECT_EQ(entered, 1);
  picture = button.grab().toImage();
  // After the enter the frame shows: Light on the left edge and Dark on the right.
  EXPECT_EQ(picture.pixel(0, 20), Light);
  EXPECT_EQ(picture.pixel(39, 20), Dark);
  EXPECT_EQ(picture.pixel(glyph), Red);
}

// Transparent, the button shows its parent's background where the face
// would be, and no checkered face when held down in a group.
TEST_F(SpeedButtonTest, ATransparentButtonShowsWhatLiesUnderIt) {
  const QRgb green = qRgb(0, 160, 0);
  QPalette palette = Window->palette();
  palette.setColor(QPalette::Window, QColor(green));
  Window->setPalette(palette);
  // Filled with green, the window shows a background the transparent button can let through.
  Window->setAutoFillBackground(true);
  TMvSpeedButton& button = Button(10, 10, 1);
  button.SetFlat(true);
  QCursor::setPos(Window->mapToGlobal(QPoint(250, 150)));
  ShowActive();
  // Before SetTransparent the centre has the face colour.
  EXPECT_EQ(button.grab().toImage().pixel(20, 20), Face);
  button.SetTransparent(true);
  EXPECT_EQ(button.grab().toImage().pixel(20, 20), green);
  button.SetDown(true);
  const QImage down = button.grab().toImage();
  EXPECT_EQ(down.pixel(0, 20), Frame) << "an exclusive button has its frame";
  // Two neighbouring pixels both green: a checkered face would make them differ.
  EXPECT_EQ(down.pixel(20, 20), green);
  EXPECT_EQ(down.pixel(21, 20), green);
}

// The frame and the face of each state, and the glyph's image in it.
TEST_F(SpeedButtonTest, EachStateHasItsLook) {
  TMvSpeedButton& button = Button(10, 10, 1);
  button.SetGlyph(RedGlyph());
  button.SetLayout(blGlyphLeft);
  button.SetMargin(4);
  ShowActive();
  // The cases run in order on the same button, each building on the one before: press, then
  // release leaving it down in group 1, then disable.
  struct Case {
    const char* Name;
    std::function<void()> Make;
    QRgb Left, Right;
    QPoint GlyphAt;
    QRgb GlyphInk;
    bool Checkered;
  } cases[] = {
      {"up", [] {}, Light, Frame, {12, 20}, Red, false},
      {"pressed", [&] { Press(button); }, Frame, Light, {13, 21}, Red, false},
      {"down", [&] { Release(button); }, Frame, Light, {13, 21}, Red, true},
      // Disabled looks up, down or not; the glyph, without black, is embossed from its
      // square.
      {"disabled", [&] { button.setEnabled(false); }, Light, Frame, {12, 20}, Dark, false},
  };
  for (const Case& c : cases) {
    c.Make();
    const QImage picture = button.grab().toImage();
    EXPECT_EQ(picture.pixel(0, 30), c.Left) << c.Name;
    EXPECT_EQ(picture.pixel(39, 30), c.Right) << c.Name;
    // Pressed or down, the glyph is drawn one pixel right and down, at (13, 21) instead of (12,
    // 20).
    EXPECT_EQ(picture.pixel(c.GlyphAt), c.GlyphInk) << c.Name;
    // A checkered face is told by two neighbouring pixels of different colour.
    const bool checkered = picture.pixel(30, 30) != picture.pixel(31, 30);
    EXPECT_EQ(checkered, c.Checkered) << c.Name;
  }
}

// A press shows the menu at the corner MenuPosition and the menu's alignment
// choose, and no click; the press that closes the menu does not open it again.
TEST_F(SpeedButtonTest, APressDropsDownTheMenu) {
  TMvSpeedButton& button = Button(100, 50);
  TPopupMenu menu;
  menu.addAction("Primeiro");
  menu.addAction("Segundo, mais largo");
  button.SetDropDownMenu(&menu);
  ShowActive();
  struct Case {
    TMvDropDownMenuPos Position;
    TPopupAlignment Alignment;
    QPoint Corner; // in the button's coordinates
    bool RightEdge;
  } cases[] = {
      {dmpBottom, paLeft, {-1, 40}, false},
      {dmpBottom, paRight, {41, 40}, true},
      {dmpRight, paLeft, {40, -1}, false},
      {dmpRight, paRight, {-1, -1}, true},
  };
  QRect shown;
  bool tracking = false;
  int shows = 0;
  QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&] {
    ++shows;
    // Deferred to the next event loop pass, so that geometry is read once the menu has been shown.
    QTimer::singleShot(0, &menu, [&] {
      shown = menu.geometry();
      tracking = button.MenuTracking();
      // The press that closes the menu, already on its way to the button.
      const QPoint inside(20, 20);
      // Posted, not sent, so this press reaches the button only after the menu has closed, as a
      // real one would.
      QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonPress, QPointF(inside),
                                                           QPointF(button.mapToGlobal(inside)),
                                                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
      menu.close();
    });
  });
  QCursor::setPos(button.mapToGlobal(QPoint(20, 20)));
  int presses = 0;
  for (const Case& c : cases) {
    button.SetMenuPosition(c.Position);
    menu.SetAlignment(c.Alignment);
    Press(button);
    ++presses;
    const QPoint corner = button.mapToGlobal(c.Corner);
    // For a right edge, x plus width, one past the menu's last column, is compared with the
    // corner.
    EXPECT_EQ(c.RightEdge ? shown.x() + shown.width() : shown.x(), corner.x()) << c.Position << c.Alignment;
    EXPECT_EQ(shown.y(), corner.y()) << c.Position << c.Alignment;
    EXPECT_TRUE(tracking);
    // Tracking lasts only while the menu is open, so it is off again once Press returns.
    EXPECT_FALSE(button.MenuTracking());
    EXPECT_EQ(button.State(), bsUp);
    QApplication::processEvents();
    // Processing the posted press must not open the menu again, so shows stays equal to presses.
    EXPECT_EQ(shows, presses) << "shown once per press";
    Release(button);
  }
  // No drop-down press counted as a click.
  EXPECT_TRUE(Clicks.empty());
}

TEST_F(SpeedButtonTest, AClickEndsAModalFormWithTheButtonsResult) {
  TScriptedModals modals;
  TForm form(nullptr);
  auto* button = new TMvSpeedButton(form.Widget());
  button->SetModalResult(mrOk);
  // The scripted step clicks the button while the form is shown modally, and that click ends the
  // form.
  modals.Expect([&](TForm&) { QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); });
  EXPECT_EQ(form.ShowModal(), mrOk);
}

// Caption, enabled state, hint and check mark follow the action; the
// action's image becomes the glyph; a click runs the action.
TEST_F(SpeedButtonTest, AButtonFollowsItsAction) {
  // The owner owns the image list, the action list and the action, and frees them when the test
  // ends.
  TComponent owner(nullptr);
  auto* images = new TImageList(&owner);
  QPixmap red(16, 16);
  red.fill(QColor(Red));
  images->Add(QIcon(red));
  auto* actions = new TActionList(&owner);
  actions->SetImages(images);
  auto* action = new TAction(&owner);
  action->SetActionList(actions);
  action->SetCaption("&Novo");
  action->SetHint("Novo registro");
  action->SetImageIndex(0);
  int executed = 0;
  action->OnExecute = [&](TPersistent*) { ++executed; };

  auto* button = new TMvSpeedButton(Window.get());
  button->setGeometry(10, 10, 40, 40);
  button->SetGroupIndex(3);
  // Group 3 with AllowAllUp, so the action's check state can put the button down and also lift it
  // again.
  button->SetAllowAllUp(true);
  button->SetAction(action);
  ShowActive();
  EXPECT_EQ(button->Caption(), "&Novo");
  EXPECT_EQ(button->toolTip(), "Novo registro");
  ASSERT_EQ(button->Glyph().Width(), 16);
  EXPECT_EQ(button->Glyph().Image().pixel(8, 8), Red);
  // The glyph from the image list gets fuchsia as its transparent colour.
  EXPECT_EQ(button->Glyph().TransparentColor(), Fuchsia);

  action->SetCaption("Novo");
  EXPECT_EQ(button->Caption(), "Novo");
  action->SetEnabled(false);
  EXPECT_FALSE(button->isEnabled());
  action->SetEnabled(true);
  EXPECT_TRUE(button->isEnabled());
  action->QtAction()->setCheckable(true);
  action->QtAction()->setChecked(true);
  EXPECT_TRUE(button->Down());
  action->QtAction()->setChecked(false);
  EXPECT_FALSE(button->Down());

  button->Click();
  EXPECT_EQ(executed, 1);
  // Deleting the action clears the button's Action, so the next Click runs nothing.
  delete action;
  EXPECT_EQ(button->Action(), nullptr);
  button->Click();
  EXPECT_EQ(executed, 1);
}

TEST_F(SpeedButtonTest, TheAcceleratorClicks) {
  TMvSpeedButton& button = Button();
  button.SetCaption("&Salvar");
  ShowActive();
  QTest::keyClick(Window.get(), Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(ClicksOf(button), 1);
  // Disabled, the button ignores its accelerator.
  button.setEnabled(false);
  QTest::keyClick(Window.get(), Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(ClicksOf(button), 1);
}

TEST_F(SpeedButtonTest, ADoubleClickCountsOnlyOnADownButton) {
  TMvSpeedButton& button = Button(10, 10, 1);
  int doubles = 0;
  button.OnDblClick = [&](TPersistent*) { ++doubles; };
  ShowActive();
  // In group 1 the first click puts the button down, so the double click that follows counts.
  DoubleClick(button);
  EXPECT_TRUE(button.Down());
  EXPECT_EQ(doubles, 1);
  // In group 0 the button never stays down, so the same double click no longer counts.
  button.SetGroupIndex(0);
  button.SetAllowAllUp(true);
  button.SetDown(false);
  DoubleClick(button);
  EXPECT_EQ(doubles, 1);
}
