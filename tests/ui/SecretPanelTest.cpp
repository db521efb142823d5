/*
 * Checks the scrolling panel frame by frame on grabbed pictures. MakePanel builds each panel with
 * plain colours and an interval of 0, so only a hand-called Tick moves the scroll. TextArea and
 * CountPixels then read the text area back, and IsInk and IsHighlight tell the text from its
 * highlight copy. The last two tests use a real interval, so PumpUntil runs both Qt's events and
 * the main thread's queue until the panel reaches the awaited state. The fixture drains that queue
 * before and after each test, so that work queued in one test does not run during the next.
 */
#include "ui/MvSecretPanel.h"

#include "framework/win/MainThread.h"
#include "framework/win/System.h"

#include <QCoreApplication>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Each colour passes at most one of IsInk and IsHighlight: the face's 192 is too bright for ink,
// and its green of 192 keeps it from being highlight.
const QColor Face(192, 192, 192), Ink(0, 0, 0), Highlight(255, 0, 0);

// A panel of 200 x 120 whose timer never ticks, so that each frame comes from
// a Tick by hand; plain colours, so that pictures tell text from highlight.
std::unique_ptr<TSecretPanel> MakePanel(const std::vector<std::string>& Lines) {
  // With no parent the panel is a window of its own, owned only by the returned unique_ptr.
  auto panel = std::make_unique<TSecretPanel>(nullptr);
  panel->resize(200, 120);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Button, Face);
  palette.setColor(QPalette::WindowText, Ink);
  palette.setColor(QPalette::Light, Highlight);
  panel->setPalette(palette);
  // The asynchronous tests set the interval back to 1 after this call, to get a running timer.
  panel->SetInterval(0);
  // Each string is one line, blank ones included; leading blank lines decide FirstLine in the
  // tests below.
  for (const std::string& line : Lines)
    panel->Lines().Add(line);
  return panel;
}

// A Count of zero or less ticks nothing.
void TickTimes(TSecretPanel& Panel, int Count) {
  for (int i = 0; i < Count; ++i)
    Panel.Tick();
}

// The pixels of the text area as the panel shows them.
QImage TextArea(TSecretPanel& Panel) {
  // Cropping to TextRect leaves out the bevel and the glyph, so the counts see only the scrolled
  // text.
  return Panel.grab().toImage().copy(Panel.TextRect());
}

// Counts every pixel of Image for which Wanted holds; an image of only face colour gives 0.
int CountPixels(const QImage& Image, const std::function<bool(QColor)>& Wanted) {
  int count = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (Wanted(Image.pixelColor(x, y))) ++count;
  return count;
}

// Every channel must be below 64, so pure black Ink counts and the face does not.
bool IsInk(QColor Color) {
  return Color.red() < 64 && Color.green() < 64 && Color.blue() < 64;
}

// Highlight (255, 0, 0) passes; Ink fails on red and the face fails on green.
bool IsHighlight(QColor Color) {
  return Color.red() > 200 && Color.green() < 100 && Color.blue() < 100;
}

// Runs Qt's events and the main thread's queue until Done holds.
template <class Predicate> bool PumpUntil(Predicate Done, std::chrono::milliseconds Limit = 10s) {
  // A steady clock, so that a change of the wall clock cannot shorten or stretch the limit.
  const auto end = std::chrono::steady_clock::now() + Limit;
  // Done is checked before any waiting, so a state already reached returns true at once.
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents();
    // Work queued for the main thread, such as the end of an asynchronous pass, runs only here.
    ProcessMainThreadQueue();
    // The short sleep keeps the loop from spinning while the timer is due.
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class SecretPanelTest : public ::testing::Test {
protected:
  // Anything left in the main thread's queue runs here, before this test's counters and panels
  // exist.
  void SetUp() override { ProcessMainThreadQueue(); }
  void TearDown() override { ProcessMainThreadQueue(); }
};

} // namespace

TEST_F(SecretPanelTest, APassScrollsEveryLineOutAtTheTopThenStopsOrStartsAgain) {
  for (bool cycled : {false, true}) {
    SCOPED_TRACE(cycled ? "cycled" : "one pass");
    auto panel = MakePanel({"", "Quadrivio", "Escola Talmora", "Informática"});
    int stops = 0;
    panel->OnStopPlay = [&](TPersistent*) { ++stops; };
    panel->SetCycled(cycled);
    panel->SetActive(true);
    EXPECT_EQ(panel->FirstLine(), 1);
    EXPECT_EQ(panel->ScrollLimit(), panel->TextRect().height() + 3 * panel->LineHeight());

    TickTimes(*panel, panel->TextRect().height());
    EXPECT_GT(CountPixels(TextArea(*panel), IsInk), 0) << "the lines are in view";
    // This brings ScrollPos exactly to ScrollLimit; reaching the limit does not yet end the pass.
    TickTimes(*panel, panel->ScrollLimit() - panel->ScrollPos());
    EXPECT_EQ(CountPixels(TextArea(*panel), IsInk), 0) << "the last line has left the top";
    EXPECT_TRUE(panel->Active());

    // The first tick past the limit ends the pass and sets the position back to 0, then either
    // stops once or goes on when cycled.
    panel->Tick();
    EXPECT_EQ(panel->Active(), cycled);
    EXPECT_EQ(panel->ScrollPos(), 0);
    EXPECT_EQ(stops, cycled ? 0 : 1);
  }
}

TEST_F(SecretPanelTest, WithBlankLinesOnlyAPassScrollsBlankSpace) {
  auto panel = MakePanel({"", "   ", "\t"});
  panel->SetActive(true);
  // Spaces and a tab count as blank, so with no text line FirstLine equals the line count, 3.
  EXPECT_EQ(panel->FirstLine(), 3);
  // No line height is added here, only the text area's height.
  EXPECT_EQ(panel->ScrollLimit(), panel->TextRect().height());
  TickTimes(*panel, panel->ScrollLimit() / 2);
  EXPECT_EQ(CountPixels(TextArea(*panel), IsInk), 0);
}

TEST_F(SecretPanelTest, TextStyleMakesLinesTallerAndLowersOrRaisesTheText) {
  // The panel is freed when the lambda returns; only its line height is kept as the baseline.
  const int plainHeight = [] {
    auto panel = MakePanel({"x"});
    panel->SetActive(true);
    return panel->LineHeight();
  }();
  struct Case {
    TPanelBevel Style;
    int ExtraHeight;
    bool HighlightCopy;
  };
  // Lowered and raised add one pixel and a highlight copy; bvSpace adds the pixel without the
  // copy.
  for (const Case& c :
       {Case{bvNone, 0, false}, Case{bvLowered, 1, true}, Case{bvRaised, 1, true}, Case{bvSpace, 1, false}}) {
    SCOPED_TRACE(c.Style);
    auto panel = MakePanel({"WWWW MMMM", "WWWW MMMM"});
    panel->SetTextStyle(c.Style);
    panel->SetActive(true);
    EXPECT_EQ(panel->LineHeight(), plainHeight + c.ExtraHeight);
    // Half the text area plus one line of ticks, so that text is in view when the picture is
    // taken.
    TickTimes(*panel, panel->TextRect().height() / 2 + panel->LineHeight());
    const QImage text = TextArea(*panel);
    EXPECT_GT(CountPixels(text, IsInk), 0);
    EXPECT_EQ(CountPixels(text, IsHighlight) > 0, c.HighlightCopy);
  }
}

TEST_F(SecretPanelTest, ChangingTheLinesWhilePlayingStartsThePassAgain) {
  auto panel = MakePanel({"one", "two"});
  panel->SetActive(true);
  // The limit is read before the change, for comparing with the one worked out again after it.
  const int limit = panel->ScrollLimit();
  TickTimes(*panel, 5);
  ASSERT_EQ(panel->ScrollPos(), 5);
  // A line added while active starts the pass again and lengthens the limit by one line, with two
  // lines becoming three.
  panel->Lines().Add("three");
  EXPECT_EQ(panel->ScrollPos(), 0);
  EXPECT_EQ(panel->ScrollLimit(), limit + panel->LineHeight());
}

TEST_F(SecretPanelTest, StoppingShowsAgainExactlyTheChildrenThatWereVisible) {
  auto panel = MakePanel({"credits"});
  auto* shown = new QWidget(panel.get());
  auto* hidden = new QWidget(panel.get());
  auto* alsoShown = new QWidget(panel.get());
  // Hidden before the panel plays, so this child must not be shown again when it stops.
  hidden->hide();
  panel->show();

  panel->SetActive(true);
  for (QWidget* child : {shown, hidden, alsoShown})
    EXPECT_FALSE(child->isVisible());
  // Only the children that were visible are recorded, in the order they were made.
  EXPECT_EQ(panel->HiddenControls(), (std::vector<QWidget*>{shown, alsoShown}));

  panel->SetActive(false);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_FALSE(hidden->isVisible());
  EXPECT_TRUE(alsoShown->isVisible());
  EXPECT_TRUE(panel->HiddenControls().empty());
}

// 200 x 120, a lowered bevel of 1: the text area is (4, 4)-(196, 116) before
// the glyph of 20 x 10 takes its side.
TEST_F(SecretPanelTest, TheGlyphTakesItsSideOfTheTextArea) {
  struct Case {
    TGlyphLayout Layout;
    QPoint Origin;
    QRect Text;
  };
  // In the left case the glyph sits 3 px inside the text area's left edge of 4, at x 7, and is
  // centred in height: (120 - 10) / 2 = 55. The text begins 4 px past the glyph's right edge of
  // 27, at 31, and is 196 - 31 = 165 wide.
  for (const Case& c :
       {Case{glGlyphLeft, {7, 55}, {31, 4, 165, 112}}, Case{glGlyphRight, {173, 55}, {4, 4, 165, 112}},
        Case{glGlyphTop, {90, 7}, {4, 24, 192, 92}}, Case{glGlyphBottom, {90, 103}, {4, 4, 192, 92}}}) {
    SCOPED_TRACE(c.Layout);
    auto panel = MakePanel({"credits"});
    QImage glyph(20, 10, QImage::Format_RGB32);
    glyph.fill(Qt::blue);
    panel->SetGlyph(TBitmap(glyph));
    panel->SetGlyphLayout(c.Layout);
    panel->SetActive(true);
    EXPECT_EQ(panel->GlyphOrigin(), c.Origin);
    EXPECT_EQ(panel->TextRect(), c.Text);
  }
}

TEST_F(SecretPanelTest, AnAsyncPassEndsOnTheMainThread) {
  auto panel = MakePanel({"one", "two"});
  // A small panel keeps the pass short enough to end well within PumpUntil's limit.
  panel->resize(100, 40);
  bool stoppedOnMain = false;
  // Records which thread runs the stop handler, as it runs.
  panel->OnStopPlay = [&](TPersistent*) { stoppedOnMain = IsMainThread(); };
  // Unlike MakePanel's 0, an interval of 1 lets the timer tick without a Tick by hand.
  panel->SetInterval(1);
  panel->show();
  panel->SetActive(true);
  ASSERT_TRUE(PumpUntil([&] { return !panel->Active(); }));
  EXPECT_TRUE(stoppedOnMain);
}

TEST_F(SecretPanelTest, APanelFreedWhileItsWorkerDrawsLeavesNoWorkerAndNoRepaint) {
  auto panel = MakePanel({"Quadrivio", "Escola Talmora", "Informática"});
  // Cycled, the pass never stops on its own, so the worker is still drawing when the panel is
  // freed.
  panel->SetCycled(true);
  panel->SetInterval(1);
  panel->show();
  panel->SetActive(true);
  // The pass is waited for until it is halfway up the text area, so frames are known to have been
  // drawn.
  ASSERT_TRUE(PumpUntil([&] { return panel->ScrollPos() > panel->TextRect().height() / 2; }));
  EXPECT_GT(CountPixels(TextArea(*panel), IsInk), 0) << "the worker's frames reach the screen";
  std::this_thread::sleep_for(20ms); // repaints wait in the queue
  panel.reset();
  // Straight after the panel is freed, no worker is left running.
  EXPECT_EQ(TMvTimer::LiveWorkers(), 0);
  // The repaints queued before the reset run now, with the panel gone; the test expects that to
  // pass off without harm.
  QCoreApplication::processEvents();
  ProcessMainThreadQueue();
}
