/*
 * Tests the Qt-backed services that TQtApplication puts in place: tasks posted to the main thread,
 * timers, reporting of unhandled errors, the application title, screen cursors with optional
 * pictures, and the return of the defaults when the object goes. The fixture keeps the services in
 * an optional built in place for each test, so a test can reset it or emplace it again to model
 * the object going away or arriving later. Posted tasks and timer ticks run only while Qt
 * processes events, so the tests pump the loop with ProcessEventsUntil and Wait.
 */
#include "framework/base/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Screen.h"
#include "framework/gui/QtApplication.h"
#include "framework/win/MainThread.h"
#include "framework/win/System.h"

#include "tests/support/Scripted.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Runs the event loop until the condition holds or two seconds pass.
bool ProcessEventsUntil(const std::function<bool()>& condition) {
  // The condition is tested once more at the end, so a true reached on the last pass still counts.
  QDeadlineTimer deadline(2000);
  while (!condition() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}

// Pumps events for the whole span, giving any stray timer tick the chance to run.
void Wait(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::optional<Qt::CursorShape> OverrideShape() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  if (!cursor) return std::nullopt;
  return cursor->shape();
}

class QtServicesTest : public ::testing::Test {
protected:
  // std::in_place builds the services before each test body runs.
  std::optional<TQtApplication> Services{std::in_place};
};

} // namespace

TEST_F(QtServicesTest, TasksPostedFromAWorkerRunOnTheGuiThreadInOrder) {
  constexpr int Tasks = 200;
  std::vector<int> ran;
  bool allOnGuiThread = true;
  std::thread worker([&] {
    for (int i = 0; i < Tasks; ++i)
      PostToMainThread([&, i] {
        allOnGuiThread = allOnGuiThread && IsMainThread();
        ran.push_back(i);
      });
  });
  // Joined before pumping, so all 200 tasks are queued before any runs and the index check shows
  // they run in posting order.
  worker.join();
  ASSERT_TRUE(ProcessEventsUntil([&] { return ran.size() == Tasks; }));
  EXPECT_TRUE(allOnGuiThread);
  for (int i = 0; i < Tasks; ++i)
    ASSERT_EQ(ran[i], i);
}

TEST_F(QtServicesTest, TimersTickOnTheGuiThreadUntilKilledEvenFromTheirOwnCallback) {
  int ticks = 0;
  bool allOnGuiThread = true;
  // Declared before StartTimer so the callback can read it; it is assigned before the first tick,
  // since ticks need the event loop.
  TTimerId id = 0;
  id = TimerService().StartTimer(5, [&] {
    allOnGuiThread = allOnGuiThread && IsMainThread();
    // The timer is killed from inside its own third tick.
    if (++ticks == 3) TimerService().KillTimer(id);
  });
  EXPECT_NE(id, 0u);
  ASSERT_TRUE(ProcessEventsUntil([&] { return ticks == 3; }));
  // Thirty more milliseconds, six periods of 5 ms, would show any tick after the kill.
  Wait(30);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(allOnGuiThread);
}

TEST_F(QtServicesTest, TimersStartedAndKilledFromAWorker) {
  std::atomic<int> ticks{0};
  std::atomic<TTimerId> ticking{0};
  std::thread worker([&] {
    // Killed at once from the worker; any tick of it adds 1000, so ticks staying below 1000 shows
    // it never fired, while the second timer is stopped from the GUI thread after two ticks.
    TTimerId never = TimerService().StartTimer(5, [&] { ticks += 1000; });
    TimerService().KillTimer(never);
    ticking = TimerService().StartTimer(5, [&] { ++ticks; });
  });
  worker.join();
  ASSERT_TRUE(ProcessEventsUntil([&] { return ticks >= 2; }));
  TimerService().KillTimer(ticking);
  EXPECT_LT(ticks, 1000) << "a timer killed before it was due called back";
}

TEST_F(QtServicesTest, ATimerThatThrowsReportsItAndKeepsTicking) {
  TScriptedMessages messages;
  // Two answers, one for each error box that the two throwing ticks should raise.
  messages.Answer(mrOk);
  messages.Answer(mrOk);
  int ticks = 0;
  TTimerId id = TimerService().StartTimer(5, [&] {
    ++ticks;
    // The throw happens on every tick, so reaching two ticks shows the timer survives a reported
    // error.
    throw EDatabaseError("ORA-03113: end-of-file on communication channel");
  });
  ASSERT_TRUE(ProcessEventsUntil([&] { return ticks == 2; }));
  TimerService().KillTimer(id);
  ASSERT_EQ(messages.Shown.size(), 2u);
  EXPECT_EQ(messages.Shown[0].Text, "ORA-03113: end-of-file on communication channel");
}

TEST_F(QtServicesTest, UnhandledErrorsShowAnErrorBoxAndTheSilentAbortShowsNothing) {
  TScriptedMessages messages;
  Services->SetTitle("Talmora - Quadrivio");
  // EAbort must raise no box at all.
  HandleException(std::make_exception_ptr(EAbort()));
  EXPECT_TRUE(messages.Shown.empty());

  messages.Answer(mrOk);
  HandleException(std::make_exception_ptr(EDatabaseError("Cannot connect to database")));
  ASSERT_EQ(messages.Shown.size(), 1u);
  EXPECT_EQ(messages.Shown[0].Kind, mtError);
  EXPECT_EQ(messages.Shown[0].Buttons, mbOK);
  EXPECT_EQ(messages.Shown[0].Caption, "Talmora - Quadrivio");
  EXPECT_EQ(messages.Shown[0].Text, "Cannot connect to database");

  messages.Answer(mrOk);
  // An error from a worker shows no box at once; its box appears only once the GUI thread
  // processes events.
  std::thread worker([] { HandleException(std::make_exception_ptr(Exception("from a worker"))); });
  worker.join();
  EXPECT_EQ(messages.Shown.size(), 1u) << "a box is shown on the GUI thread only";
  ASSERT_TRUE(ProcessEventsUntil([&] { return messages.Shown.size() == 2; }));
  EXPECT_EQ(messages.Shown[1].Text, "from a worker");
}

TEST_F(QtServicesTest, TheTitleIsAlsoTheQtApplicationName) {
  Services->SetTitle("Talmora - Quadrivio");
  EXPECT_EQ(ApplicationTitle(), "Talmora - Quadrivio");
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Talmora - Quadrivio"));
}

TEST_F(QtServicesTest, CursorNumbersShowAsOverrideCursors) {
  struct TCase {
    int number;
    std::optional<Qt::CursorShape> shape;
  };
  // crHourGlass and crLongWait both map to the wait shape, crSQLWait to the busy shape, and
  // crDefault to no override cursor; shapes repeat to show that each setting replaces the last.
  const TCase cases[] = {
      {crLongWait, Qt::WaitCursor}, {crSQLWait, Qt::BusyCursor}, {crHourGlass, Qt::WaitCursor},
      {crLongWait, Qt::WaitCursor}, {crDefault, std::nullopt},   {crSQLWait, Qt::BusyCursor},
  };
  for (const TCase& c : cases) {
    Screen().SetCursor(c.number);
    EXPECT_EQ(Screen().Cursor(), c.number);
    EXPECT_EQ(OverrideShape(), c.shape) << "cursor " << c.number;
  }
  // Destroying the services must drop the override and bring back the default screen, whose cursor
  // is crDefault.
  Services.reset();
  EXPECT_EQ(OverrideShape(), std::nullopt) << "the services leave no override behind";
  EXPECT_EQ(Screen().Cursor(), crDefault) << "the default screen is back";
}

// A picture given to a number before the Qt screen exists is what that screen
// shows for the number, pixel for pixel, with its hot spot; numbers without a
// picture keep their shapes.
TEST_F(QtServicesTest, ACursorNumberWithAPictureShowsThePicture) {
  // Reset first so the picture is set before a Qt screen exists and is then picked up when the
  // services are emplaced again.
  Services.reset();
  const TCursorPicture picture{
      3, 2, 2, 1, {0xFF000000u, 0xFFFFFFFFu, 0x00000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}};
  SetCursorPicture(crLongWait, picture);
  Services.emplace();

  Screen().SetCursor(crLongWait);
  const QCursor* cursor = QGuiApplication::overrideCursor();
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(cursor->shape(), Qt::BitmapCursor);
  EXPECT_EQ(cursor->hotSpot(), QPoint(2, 1));
  const QImage shown = cursor->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(shown.size(), QSize(3, 2));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(shown.pixel(x, y), picture.Pixels[std::size_t(y * 3 + x)]) << x << "," << y;

  Screen().SetCursor(crSQLWait);
  EXPECT_EQ(OverrideShape(), Qt::BusyCursor);
  // An empty picture removes the one given, leaving the number's ordinary shape.
  SetCursorPicture(crLongWait, {});
  Screen().SetCursor(crLongWait);
  EXPECT_EQ(OverrideShape(), Qt::WaitCursor) << "a removed picture leaves the shape";
  // Back to the default so no override cursor is left behind.
  Screen().SetCursor(crDefault);
}

TEST_F(QtServicesTest, APictureWhosePixelsDoNotFillItIsRefused) {
  // A 2 by 2 picture needs four pixels and gets one; a width of 0 needs none and gets one, so both
  // are refused and nothing is stored.
  EXPECT_THROW(SetCursorPicture(crLongWait, TCursorPicture{2, 2, 0, 0, {0xFF000000u}}), Exception);
  EXPECT_THROW(SetCursorPicture(crLongWait, TCursorPicture{0, 1, 0, 0, {0xFF000000u}}), Exception);
  EXPECT_FALSE(CursorPicture(crLongWait).has_value());
}

TEST_F(QtServicesTest, ServicesArePutBackWhenTheApplicationObjectGoes) {
  // While the services exist the timer service is the Qt one, and after reset it is the default
  // again.
  EXPECT_NE(&TimerService(), &DefaultTimerService());
  Services.reset();
  EXPECT_EQ(&TimerService(), &DefaultTimerService());
  bool ran = false;
  PostToMainThread([&] { ran = true; });
  // With no Qt services, the task waits in the default queue until ProcessMainThreadQueue runs it
  // directly.
  ProcessMainThreadQueue();
  EXPECT_TRUE(ran) << "tasks go to the default queue again";
}
