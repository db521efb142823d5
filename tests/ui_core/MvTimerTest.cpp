/*
 * Tests TMvTimer by driving its ticks from the test thread, which the tests expect to be the main
 * thread. PumpUntil and PumpFor process the main thread's queue in 1 ms steps. TTicks records on
 * which thread each tick ran, and TReported collects what reaches the application's exception
 * handler. Each test builds a timer through MakeTimer, then checks where ticks land and how many
 * arrive when the handler is cleared, replaced, throws or frees the timer. The fixture drains the
 * queue before and after every test and then expects TMvTimer::LiveWorkers to be 0.
 */
#include "ui/MvTimer.h"

#include "framework/base/Exceptions.h"
#include "framework/win/MainThread.h"
#include "framework/win/System.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Runs the main thread's queue (and the default timer service) until Done
// holds; false when Limit passes first.
template <class Predicate> bool PumpUntil(Predicate Done, std::chrono::milliseconds Limit = 5s) {
  // The deadline is fixed once; Done is tested before any pumping, so a predicate that already
  // holds returns true without touching the queue.
  const auto end = Clock::now() + Limit;
  while (!Done()) {
    if (Clock::now() > end) return false;
    ProcessMainThreadQueue();
    // The 1 ms sleep keeps the loop from spinning and gives worker threads time to post their
    // ticks.
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

void PumpFor(std::chrono::milliseconds Time) {
  // The predicate never holds, so this pumps for the whole of Time and discards the false result.
  PumpUntil([] { return false; }, Time);
}

// What reaches the application's exception handler, from any thread.
class TReported {
public:
  TReported() {
    // The handler may be called from a worker, hence the lock; it captures this, so the destructor
    // must reset the handler before the vector goes away.
    SetExceptionHandler([this](std::exception_ptr error) {
      std::lock_guard<std::mutex> guard(FLock);
      FMessages.push_back(ExceptionMessage(error));
    });
  }
  ~TReported() { SetExceptionHandler(nullptr); }
  // Returns a copy taken under the lock, so the caller can read it while a worker still reports.
  std::vector<std::string> Messages() {
    std::lock_guard<std::mutex> guard(FLock);
    return FMessages;
  }

private:
  std::mutex FLock;
  std::vector<std::string> FMessages;
};

// Counts ticks and on which thread they ran; safe from the worker.
struct TTicks {
  // Atomic because the handler may run on the worker while the test thread reads the counts.
  std::atomic<int> OnMain{0};
  std::atomic<int> OnWorker{0};
  int Total() const { return OnMain + OnWorker; }
  TNotifyEvent Handler() {
    return [this](TPersistent*) { ++(IsMainThread() ? OnMain : OnWorker); };
  }
};

// Threaded defaults to true; the unique_ptr lets a test destroy the timer at a chosen moment with
// reset().
std::unique_ptr<TMvTimer> MakeTimer(std::uint32_t Interval, bool SyncEvent, bool Threaded = true) {
  auto timer = std::make_unique<TMvTimer>(nullptr);
  timer->SetInterval(Interval);
  timer->SetSyncEvent(SyncEvent);
  timer->SetThreaded(Threaded);
  return timer;
}

class MvTimerTest : public ::testing::Test {
protected:
  void SetUp() override { ProcessMainThreadQueue(); }
  void TearDown() override {
    ProcessMainThreadQueue();
    // The queue is drained first, so a tick posted just before the test ended cannot keep a worker
    // alive past this check.
    EXPECT_EQ(TMvTimer::LiveWorkers(), 0) << "a timer left its worker running";
  }
};

} // namespace

TEST_F(MvTimerTest, NoTicksWithIntervalZeroOrWhileDisabled) {
  struct Case {
    const char* Name;
    bool Threaded;
    std::uint32_t Interval;
    bool Enabled;
  };
  // Interval 0 while enabled, and a 2 ms interval while disabled, are each tried on both timer
  // kinds; a 2 ms timer would tick about 30 times in 60 ms.
  for (const Case& c :
       {Case{"interval 0, threaded", true, 0, true}, Case{"interval 0, window timer", false, 0, true},
        Case{"disabled, threaded", true, 2, false}, Case{"disabled, window timer", false, 2, false}}) {
    SCOPED_TRACE(c.Name);
    TTicks ticks;
    auto timer = MakeTimer(c.Interval, true, c.Threaded);
    timer->SetEnabled(c.Enabled);
    timer->SetOnTimer(ticks.Handler());
    PumpFor(60ms);
    EXPECT_EQ(ticks.Total(), 0);
  }
}

TEST_F(MvTimerTest, TheHandlerRunsOnTheMainThreadWithSyncEventAndOnTheWorkerWithout) {
  for (bool syncEvent : {true, false}) {
    SCOPED_TRACE(syncEvent ? "SyncEvent" : "no SyncEvent");
    TTicks ticks;
    auto timer = MakeTimer(2, syncEvent);
    timer->SetOnTimer(ticks.Handler());
    ASSERT_TRUE(PumpUntil([&] { return ticks.Total() >= 3; }));
    // Destroying the timer before reading the counters keeps ticks from arriving during the
    // checks.
    timer.reset();
    EXPECT_EQ(ticks.OnMain > 0, syncEvent);
    EXPECT_EQ(ticks.OnWorker > 0, !syncEvent);
  }
}

TEST_F(MvTimerTest, SynchronisedTicksDoNotQueueUpWhileTheMainThreadIsBusy) {
  TTicks ticks;
  auto timer = MakeTimer(1, true);
  timer->SetOnTimer(ticks.Handler());
  // With a 1 ms interval this covers about 100 intervals; the single ProcessMainThreadQueue must
  // then deliver exactly 1 tick, so the worker must not post more than one while waiting.
  std::this_thread::sleep_for(100ms); // a hundred intervals without the main thread
  ProcessMainThreadQueue();
  EXPECT_EQ(ticks.Total(), 1);
  ASSERT_TRUE(PumpUntil([&] { return ticks.Total() >= 3; })) << "ticking goes on";
}

TEST_F(MvTimerTest, ClearingTheHandlerStopsTicksAndAssigningOneRestartsThem) {
  TTicks ticks;
  auto timer = MakeTimer(2, true);
  timer->SetOnTimer(ticks.Handler());
  ASSERT_TRUE(PumpUntil([&] { return ticks.Total() >= 2; }));
  timer->SetOnTimer(nullptr);
  // Snapshot taken after clearing; a tick already queued must not raise it.
  const int cleared = ticks.Total();
  PumpFor(60ms); // a tick already handed to the main thread finds no handler
  EXPECT_EQ(ticks.Total(), cleared);

  TTicks again;
  timer->SetOnTimer(again.Handler());
  EXPECT_TRUE(PumpUntil([&] { return again.Total() >= 2; }));
  // The old handler must stay untouched once the new one is assigned.
  EXPECT_EQ(ticks.Total(), cleared);
}

TEST_F(MvTimerTest, ReplacingTheHandlerKeepsTheCurrentSleep) {
  constexpr auto interval = 1000ms, replacedAfter = 300ms;
  TTicks first, second;
  auto timer = MakeTimer(interval.count(), true);
  const auto start = Clock::now();
  timer->SetOnTimer(first.Handler());
  PumpFor(replacedAfter);
  timer->SetOnTimer(second.Handler());
  // Worked bound: the second handler must first run before 1000 + 300 - 50 = 1250 ms, while a
  // restarted sleep could not end before 1300 ms.
  ASSERT_TRUE(PumpUntil([&] { return second.Total() > 0; }));
  // A restarted sleep would end at replacedAfter + interval at the earliest.
  EXPECT_LT(Clock::now() - start, interval + replacedAfter - 50ms);
  // The first handler is replaced at 300 ms, before the first tick at about 1000 ms, so it never
  // runs.
  EXPECT_EQ(first.Total(), 0);
}

TEST_F(MvTimerTest, SwitchingThreadedMovesTheTicksBetweenTheWorkerAndTheMainThread) {
  TTicks ticks;
  auto timer = MakeTimer(2, false);
  timer->SetOnTimer(ticks.Handler());
  // Each phase: settle after the switch, then count afresh.
  auto phase = [&](bool threaded) {
    timer->SetThreaded(threaded);
    PumpFor(30ms);
    // Zeroing after a 30 ms settle drops the ticks still in flight from before the switch.
    ticks.OnMain = 0;
    ticks.OnWorker = 0;
    PumpFor(60ms);
  };
  phase(false);
  EXPECT_GT(ticks.OnMain, 0);
  EXPECT_EQ(ticks.OnWorker, 0);
  phase(true);
  EXPECT_EQ(ticks.OnMain, 0) << "the main thread's timer is gone";
  EXPECT_GT(ticks.OnWorker, 0);
}

TEST_F(MvTimerTest, ATickExceptionIsKeptAndReportedAndTickingGoesOn) {
  struct Case {
    const char* Name;
    bool Threaded;
    bool SyncEvent;
  };
  // Covers a synchronised worker tick, a tick run on the worker itself and the main thread's
  // timer.
  for (const Case& c : {Case{"synchronised", true, true}, Case{"on the worker", true, false},
                        Case{"window timer", false, true}}) {
    SCOPED_TRACE(c.Name);
    TReported reported;
    std::atomic<int> calls{0};
    auto timer = MakeTimer(2, c.SyncEvent, c.Threaded);
    // Each exception carries its call number, so the report order can be checked.
    timer->SetOnTimer([&](TPersistent*) { throw Exception("tick " + std::to_string(++calls)); });
    ASSERT_TRUE(PumpUntil([&] { return calls >= 3; }));
    timer.reset();
    const std::vector<std::string> messages = reported.Messages();
    // Only the first two reports are checked: ticks that run after a throw prove that ticking goes
    // on.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], "tick 1");
    EXPECT_EQ(messages[1], "tick 2");
  }
}

TEST_F(MvTimerTest, LastExceptionHoldsTheLatestFailure) {
  TReported reported;
  std::atomic<int> calls{0};
  auto timer = MakeTimer(2, false);
  EXPECT_EQ(timer->LastException(), nullptr);
  timer->SetOnTimer([&](TPersistent*) {
    // Only the first call throws; after two clean ticks LastException must still hold "first", so
    // a clean tick does not clear it.
    if (++calls == 1) throw Exception("first");
  });
  ASSERT_TRUE(PumpUntil([&] { return calls >= 3; }));
  EXPECT_EQ(ExceptionMessage(timer->LastException()), "first");
}

TEST_F(MvTimerTest, DestroyingTheTimerWhileItsWorkerSleepsEndsTheWorkerAtOnce) {
  TTicks ticks;
  // A 60 s interval with a 5 s limit: destruction must wake the sleeping worker instead of waiting
  // out the sleep, and no tick may run.
  auto timer = MakeTimer(60000, false);
  timer->SetOnTimer(ticks.Handler());
  std::this_thread::sleep_for(20ms);
  const auto start = Clock::now();
  timer.reset();
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_EQ(TMvTimer::LiveWorkers(), 0);
  EXPECT_EQ(ticks.Total(), 0);
}

TEST_F(MvTimerTest, DestroyingTheTimerWhileATickRunsOnTheWorkerWaitsForTheTick) {
  std::atomic<bool> entered{false}, left{false};
  std::atomic<int> calls{0};
  auto timer = MakeTimer(1, false);
  timer->SetOnTimer([&](TPersistent*) {
    ++calls;
    entered = true;
    std::this_thread::sleep_for(50ms);
    left = true;
  });
  // Busy-waits without pumping; with SyncEvent off the handler runs on the worker, so no pumping
  // is needed.
  while (!entered)
    std::this_thread::sleep_for(1ms);
  // reset() happens while the handler sleeps 50 ms; left must already be true, so the destructor
  // waits for the running tick.
  timer.reset();
  EXPECT_TRUE(left) << "the tick outlived its timer";
  const int calledBefore = calls;
  // At a 1 ms interval, 20 ms would give many more calls if the worker had gone on.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(calls, calledBefore);
}

TEST_F(MvTimerTest, DestroyingTheTimerCancelsTheTickItsWorkerWaitsToSynchronise) {
  TTicks ticks;
  auto timer = MakeTimer(1, true);
  timer->SetOnTimer(ticks.Handler());
  std::this_thread::sleep_for(30ms); // the worker has posted its tick and waits for the main thread
  timer.reset();
  // Pumping after destruction runs anything the worker posted; the posted tick must find nothing
  // to call.
  ProcessMainThreadQueue();
  EXPECT_EQ(ticks.Total(), 0);
}

TEST_F(MvTimerTest, ASynchronisedHandlerMayFreeItsTimer) {
  auto timer = MakeTimer(2, true);
  int calls = 0;
  timer->SetOnTimer([&](TPersistent*) {
    ++calls;
    // The handler destroys its own timer during the tick; the pump stops once timer is null, and
    // exactly 1 call is expected.
    timer.reset();
  });
  ASSERT_TRUE(PumpUntil([&] { return timer == nullptr; }));
  EXPECT_EQ(calls, 1);
}

TEST_F(MvTimerTest, ASynchronisedHandlerMayChangeTheSettings) {
  auto timer = MakeTimer(2, true);
  int calls = 0;
  timer->SetOnTimer([&](TPersistent*) {
    ++calls;
    // Interval, priority and enabled state all change inside a synchronised tick; disabling must
    // stop further ticks over the next 30 ms.
    timer->SetInterval(1);
    timer->SetThreadPriority(tpLower);
    timer->SetEnabled(false);
  });
  ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
  PumpFor(30ms);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(timer->Enabled());
}

TEST_F(MvTimerTest, SynchronizeRunsOnTheMainThreadAndRethrowsOnItsCaller) {
  TMvTimer timer(nullptr);
  bool ranOnMain = false;
  // Called on the main thread, Synchronize runs the function before returning.
  timer.Synchronize([&] { ranOnMain = IsMainThread(); });
  EXPECT_TRUE(ranOnMain) << "on the main thread it runs at once";

  ranOnMain = false;
  std::atomic<bool> done{false};
  std::string caught;
  // From another thread, the call is expected to complete only once the main thread processes its
  // queue, so the test pumps until done and joins afterwards.
  std::thread caller([&] {
    try {
      timer.Synchronize([&] {
        ranOnMain = IsMainThread();
        throw Exception("refused");
      });
    } catch (const Exception& e) {
      // The exception thrown on the main thread must come back to this caller with its message
      // intact.
      caught = e.Message();
    }
    done = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
  caller.join();
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(caught, "refused");
}

TEST_F(MvTimerTest, PrioritiesBelowNormalLowerTheWorkerAndTheOthersLeaveItNormal) {
  // The test thread's own nice value is taken as what a normal-priority worker would have.
  const int normal = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  struct Case {
    TThreadPriority Priority;
    int Steps;
  };
  // Expected nice offsets: tpIdle 19 steps, tpLower 5, tpNormal and tpTimeCritical none; with a
  // normal nice of 0, tpIdle gives 19 and tpLower gives 5.
  for (const Case& c : {Case{tpIdle, 19}, Case{tpLower, 5}, Case{tpNormal, 0}, Case{tpTimeCritical, 0}}) {
    SCOPED_TRACE(c.Priority);
    // -100 lies outside the nice range -20..19, so it marks a tick that has not yet run.
    std::atomic<int> nice{-100};
    auto timer = MakeTimer(1, false);
    timer->SetThreadPriority(c.Priority);
    timer->SetOnTimer([&](TPersistent*) { nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); });
    ASSERT_TRUE(PumpUntil([&] { return nice != -100; }));
    // Capped at 19, the largest nice value: a normal nice of 16 with tpLower expects min(19, 21) =
    // 19.
    EXPECT_EQ(nice, std::min(19, normal + c.Steps));
  }
}
