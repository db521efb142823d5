/*
 * Tests the application-wide state: the title, the exception handler and the timer service.
 * HandleException writes an exception's message to stderr unless a handler is installed, and it
 * never reports EAbort. A handler or timer service put in place by a test is removed again before
 * the test ends, so later tests see the defaults.
 */
#include "framework/base/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/win/MainThread.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Captures stderr only around HandleException, so the text returned is just what it wrote.
std::string StandardErrorOf(std::exception_ptr error) {
  ::testing::internal::CaptureStderr();
  HandleException(error);
  return ::testing::internal::GetCapturedStderr();
}

// Wraps any value, an int included, as a thrown exception.
template <typename E> std::exception_ptr Thrown(E error) {
  return std::make_exception_ptr(error);
}

} // namespace

TEST(Application, TitleIsKept) {
  const std::string saved = ApplicationTitle();
  SetApplicationTitle("Talmora - Quadrivio");
  EXPECT_EQ(ApplicationTitle(), "Talmora - Quadrivio");
  // The title is restored for the tests that run after this one.
  SetApplicationTitle(saved);
}

TEST(Application, DefaultHandlerWritesTheMessageAndIgnoresTheSilentAbort) {
  EXPECT_EQ(StandardErrorOf(Thrown(EDatabaseError("Cannot connect to database"))),
            "Cannot connect to database\n");
  EXPECT_EQ(StandardErrorOf(Thrown(std::runtime_error("plain"))), "plain\n");
  EXPECT_EQ(StandardErrorOf(Thrown(42)), "Unknown exception\n");
  EXPECT_EQ(StandardErrorOf(Thrown(EAbort())), "");
  EXPECT_EQ(StandardErrorOf(nullptr), "");
}

TEST(Application, HandleExceptionReportsTheExceptionBeingHandled) {
  std::string seen;
  // The lambda writes into the local seen, so it must be uninstalled before the test returns.
  TExceptionHandler previous = SetExceptionHandler([&](std::exception_ptr e) { seen = ExceptionMessage(e); });
  EXPECT_FALSE(previous) << "the default handler is no installed handler";
  try {
    throw EConvertError("Cannot convert type");
  } catch (...) {
    // Called with no argument inside catch, it reports the exception currently being handled.
    HandleException();
  }
  EXPECT_EQ(seen, "Cannot convert type");
  seen.clear();
  HandleException(Thrown(EAbort()));
  EXPECT_EQ(seen, "") << "no handler ever sees the silent abort";

  EXPECT_TRUE(SetExceptionHandler(nullptr)) << "returns the handler it replaces";
  EXPECT_EQ(StandardErrorOf(Thrown(Exception("back to default"))), "back to default\n");
}

TEST(Application, TimerServiceIsReplaceable) {
  struct TFakeTimers : TTimerService {
    TTimerId StartTimer(std::uint32_t, std::function<void()>) override { return 7; }
    void KillTimer(TTimerId id) override { Killed = id; }
    TTimerId Killed = 0;
  } fake;
  EXPECT_EQ(&TimerService(), &DefaultTimerService());
  EXPECT_EQ(SetTimerService(&fake), nullptr);
  EXPECT_EQ(TimerService().StartTimer(30, [] {}), 7u);
  TimerService().KillTimer(7);
  EXPECT_EQ(fake.Killed, 7u);
  EXPECT_EQ(SetTimerService(nullptr), &fake);
  EXPECT_EQ(&TimerService(), &DefaultTimerService());
}
