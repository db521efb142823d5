/*
 * Tests the main-thread task queue and the timer service that fires through it. PostToMainThread
 * only queues a task, and ProcessMainThreadQueue runs the queued tasks on the main thread and
 * returns how many ran. Exceptions thrown by tasks go to the handler installed with
 * SetExceptionHandler, one at a time, so a failing task does not stop the others.
 * TCaughtExceptions and TManualClock install a handler and a tick source for one test and remove
 * them in their destructors. Each test declares them before the tasks or timers that depend on
 * them. Timers become due only when the manual clock is advanced, and they fire during
 * ProcessMainThreadQueue.
 */
#include "framework/win/MainThread.h"
#include "framework/base/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/win/System.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Collects what reaches the exception handler, and puts the default handler
// back afterwards.
class TCaughtExceptions {
public:
  // The handler captures this, so it appends to this object's Messages, in arrival order, until
  // the destructor resets the handler.
  TCaughtExceptions() {
    SetExceptionHandler([this](std::exception_ptr error) { Messages.push_back(ExceptionMessage(error)); });
  }
  ~TCaughtExceptions() { SetExceptionHandler(nullptr); }
  std::vector<std::string> Messages;
};

// A tick source the test moves by hand.
class TManualClock {
public:
  TManualClock() {
    // Timers read time only through this source, so time moves only when Advance is called. It
    // starts at 1000 ms, and Now is atomic because it is read from inside the installed source.
    SetTickSource([this] { return Now.load(); });
  }
  ~TManualClock() { SetTickSource(nullptr); }
  void Advance(std::uint64_t ms) { Now += ms; }
  std::atomic<std::uint64_t> Now{1000};
};

class MainThreadTest : public ::testing::Test {
protected:
  void SetUp() override { ProcessMainThreadQueue(); } // nothing left over from other tests
};

} // namespace

TEST_F(MainThreadTest, TasksFromManyThreadsRunOnTheMainThreadInPostingOrder) {
  constexpr int Threads = 4, TasksPerThread = 500;
  std::map<int, std::vector<int>> seen; // touched on the main thread only
  bool allOnMainThread = true;
  std::vector<std::thread> posters;
  for (int t = 0; t < Threads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < TasksPerThread; ++i)
        PostToMainThread([&, t, i] {
          // Folded with && so that a single task run off the main thread leaves the flag false for
          // the rest of the test.
          allOnMainThread = allOnMainThread && IsMainThread();
          seen[t].push_back(i);
        });
    });
  for (auto& poster : posters)
    poster.join();
  EXPECT_TRUE(seen.empty()) << "nothing runs before the queue is processed";

  // One call drains all 2000 tasks. Tasks from different poster threads may interleave, but each
  // thread's indexes must arrive as 0 to 499 in order.
  EXPECT_EQ(ProcessMainThreadQueue(), static_cast<std::size_t>(Threads * TasksPerThread));
  EXPECT_TRUE(allOnMainThread);
  for (int t = 0; t < Threads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(TasksPerThread));
    for (int i = 0; i < TasksPerThread; ++i)
      EXPECT_EQ(seen[t][i], i);
  }
  // A second call finds the queue empty and returns 0.
  EXPECT_EQ(ProcessMainThreadQueue(), 0u);
}

// A task posted while the queue is being processed waits for the next call. The first call
// therefore runs only 2 tasks, and a second call runs the third.
TEST_F(MainThreadTest, TasksPostedByATaskWaitForTheNextRound) {
  std::vector<std::string> order;
  PostToMainThread([&] {
    order.push_back("first");
    PostToMainThread([&] { order.push_back("posted by first"); });
  });
  PostToMainThread([&] { order.push_back("second"); });
  EXPECT_EQ(ProcessMainThreadQueue(), 2u);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(ProcessMainThreadQueue(), 1u);
  EXPECT_EQ(order.back(), "posted by first");
}

TEST_F(MainThreadTest, AFailingTaskIsReportedAndTheOthersStillRun) {
  TCaughtExceptions caught;
  std::vector<int> ran;
  PostToMainThread([&] { ran.push_back(1); });
  PostToMainThread([] { throw EDatabaseError("lost connection"); });
  PostToMainThread([] { throw std::runtime_error("plain"); });
  PostToMainThread([] { Abort(); }); // silent: reaches no handler
  PostToMainThread([&] { ran.push_back(4); });
  // Each task is guarded on its own, so tasks 1 and 4 both run. The two messages come from the
  // EDatabaseError and the std::runtime_error, while the exception from Abort is dropped without a
  // message.
  ProcessMainThreadQueue();
  EXPECT_EQ(ran, (std::vector<int>{1, 4}));
  EXPECT_EQ(caught.Messages, (std::vector<std::string>{"lost connection", "plain"}));
}

TEST_F(MainThreadTest, AReplacedBackendDeliversTheTasks) {
  struct TRecordingBackend : TMainThreadBackend {
    void Post(TMainThreadTask task) override { Tasks.push_back(std::move(task)); }
    std::vector<TMainThreadTask> Tasks;
  } backend;
  TCaughtExceptions caught;
  // SetMainThreadBackend returns the backend it replaces, so the default can be put back before
  // the checks.
  TMainThreadBackend* previous = SetMainThreadBackend(&backend);
  int ran = 0;
  PostToMainThread([&] { ++ran; });
  PostToMainThread([] { throw Exception("from a task"); });
  SetMainThreadBackend(previous);

  EXPECT_EQ(ProcessMainThreadQueue(), 0u) << "the default queue saw nothing";
  ASSERT_EQ(backend.Tasks.size(), 2u);
  // The recorded tasks are already wrapped: calling one runs its body and sends any exception to
  // the handler instead of throwing.
  for (auto& task : backend.Tasks)
    EXPECT_NO_THROW(task()) << "tasks reach a backend already guarded";
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(caught.Messages, std::vector<std::string>{"from a task"});
}

TEST_F(MainThreadTest, TimersFireWhenDueAsTheQueueIsProcessed) {
  TManualClock clock;
  TTimerService& timers = DefaultTimerService();
  std::vector<std::string> fired;
  // StartTimer returns a nonzero id that differs for each timer, and its interval is measured in
  // the manual clock's milliseconds.
  const TTimerId fast = timers.StartTimer(30, [&] { fired.push_back("fast"); });
  const TTimerId slow = timers.StartTimer(50, [&] { fired.push_back("slow"); });
  EXPECT_NE(fast, 0u);
  EXPECT_NE(fast, slow);

  // At 29 ms neither timer is due. One more ms makes fast due, and the queue reports 1 for the one
  // timer that fired.
  clock.Advance(29);
  EXPECT_EQ(ProcessMainThreadQueue(), 0u);
  clock.Advance(1);
  EXPECT_EQ(ProcessMainThreadQueue(), 1u);
  EXPECT_EQ(fired, std::vector<std::string>{"fast"});
  clock.Advance(20); // 50 ms: slow is due for the first time
  ProcessMainThreadQueue();
  EXPECT_EQ(fired.back(), "slow");
  clock.Advance(10); // 60 ms: fast again, 30 ms after it last fired
  ProcessMainThreadQueue();
  EXPECT_EQ(fired.back(), "fast");

  // A timer that fell far behind fires once, not once per missed interval.
  fired.clear();
  clock.Advance(1000);
  EXPECT_EQ(ProcessMainThreadQueue(), 2u);
  EXPECT_EQ(fired.size(), 2u);

  // Once both timers are killed, nothing fires however far the clock moves.
  timers.KillTimer(slow);
  timers.KillTimer(fast);
  clock.Advance(1000);
  EXPECT_EQ(ProcessMainThreadQueue(), 0u);
  timers.KillTimer(fast); // killing twice does no harm
}

TEST_F(MainThreadTest, TimerCallbacksMayKillAndStartTimers) {
  TManualClock clock;
  TTimerService& timers = DefaultTimerService();
  int selfKilling = 0, victim = 0, started = 0;
  TTimerId victimId = 0, selfId = 0, startedId = 0;
  // Started first, so it fires first and kills the victim that is also due.
  selfId = timers.StartTimer(10, [&] {
    ++selfKilling;
    timers.KillTimer(selfId);
    timers.KillTimer(victimId);
    startedId = timers.StartTimer(10, [&] { ++started; });
  });
  victimId = timers.StartTimer(10, [&] { ++victim; });
  clock.Advance(10);
  // At 10 ms both timers are due, but the self-killing one runs first and kills the victim, so the
  // count is 1. The timer it starts is due 10 ms later.
  EXPECT_EQ(ProcessMainThreadQueue(), 1u);
  clock.Advance(10);
  ProcessMainThreadQueue();
  EXPECT_EQ(selfKilling, 1);
  EXPECT_EQ(victim, 0) << "killed before its turn came";
  EXPECT_EQ(started, 1);
  timers.KillTimer(startedId); // it refers to this test's variables
}

TEST_F(MainThreadTest, ATimerThatThrowsKeepsRunning) {
  TManualClock clock;
  TCaughtExceptions caught;
  int calls = 0;
  const TTimerId id = DefaultTimerService().StartTimer(5, [&] {
    ++calls;
    throw Exception("tick failed");
  });
  // Each round moves the clock by one interval, so the timer fires three times. Each throw is
  // reported without stopping the timer.
  for (int i = 0; i < 3; ++i) {
    clock.Advance(5);
    ProcessMainThreadQueue();
  }
  DefaultTimerService().KillTimer(id);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(caught.Messages.size(), 3u);
}
