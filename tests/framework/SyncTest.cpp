#include "framework/win/Sync.h"
#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Repeats `step` until `done` holds, for at most five seconds. Used where a
// test must wait for another thread to reach a point it cannot observe.
template <typename Step, typename Done> bool RepeatUntil(Step step, Done done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

} // namespace

TEST(CriticalSection, HolderReentersAndOthersWait) {
  TCriticalSection section;
  long counter = 0; // guarded by section
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        std::lock_guard<TCriticalSection> outer(section);
        section.Enter(); // the holder takes it again without blocking
        ++counter;
        section.Leave();
      }
    });
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(counter, 80000);
}

TEST(CriticalSection, LeaveWithoutHoldingIsAnAssertionFailure) {
  TCriticalSection section;
  EXPECT_THROW(section.Leave(), EAssertionFailed);

  section.Enter();
  bool otherFailed = false;
  std::thread other([&] {
    try {
      section.Leave();
    } catch (const EAssertionFailed&) {
      otherFailed = true;
    }
  });
  other.join();
  EXPECT_TRUE(otherFailed);
  section.Leave();
  EXPECT_THROW(section.Leave(), EAssertionFailed) << "one Leave per Enter";
}

TEST(Event, WaitTimesOutUnlessSignalled) {
  for (bool manual : {true, false}) {
    TEvent reset(manual, false);
    EXPECT_EQ(reset.WaitFor(0), TWaitResult::wrTimeout);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reset.WaitFor(30), TWaitResult::wrTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

    TEvent signalled(manual, true);
    EXPECT_EQ(signalled.WaitFor(0), TWaitResult::wrSignaled);
    // A manual-reset event stays signalled; an auto-reset one was consumed.
    EXPECT_EQ(signalled.WaitFor(0), manual ? TWaitResult::wrSignaled : TWaitResult::wrTimeout);
    signalled.ResetEvent();
    EXPECT_EQ(signalled.WaitFor(0), TWaitResult::wrTimeout);
  }
}

TEST(Event, ManualResetReleasesEveryWaiter) {
  TEvent event(true, false);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (event.WaitFor(INFINITE) == TWaitResult::wrSignaled) ++released;
    });
  event.SetEvent();
  for (auto& waiter : waiters)
    waiter.join();
  EXPECT_EQ(released, 3);
  EXPECT_EQ(event.WaitFor(0), TWaitResult::wrSignaled);
}

TEST(Event, AutoResetReleasesOneWaiterPerSignal) {
  TEvent event(false, false);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i)
    waiters.emplace_back([&] {
      if (event.WaitFor(5000) == TWaitResult::wrSignaled) ++released;
    });
  event.SetEvent();
  ASSERT_TRUE(RepeatUntil([] {}, [&] { return released == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(released, 1) << "one signal, one waiter";
  event.SetEvent();
  for (auto& waiter : waiters)
    waiter.join();
  EXPECT_EQ(released, 2);
  EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);
}

TEST(Event, PulseReleasesWaitersAndLeavesTheEventReset) {
  for (bool manual : {true, false}) {
    TEvent event(manual, false);
    event.PulseEvent(); // nobody waits: the pulse is lost
    EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);

    std::atomic<bool> released{false};
    std::thread waiter([&] { released = event.WaitFor(5000) == TWaitResult::wrSignaled; });
    // The waiter may not be waiting yet, so pulse until it is released.
    EXPECT_TRUE(RepeatUntil([&] { event.PulseEvent(); }, [&] { return released.load(); }));
    waiter.join();
    EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);
  }
}

// A waiter that read the count before a pulse is released by it even when it
// begins to wait afterwards; one that read it after the pulse is not.
TEST(Event, APulseAfterTheCountWasReadReleasesALateWaiter) {
  TEvent event(true, false);
  const std::uint64_t before = event.PulseCount();
  event.PulseEvent();
  EXPECT_EQ(event.WaitForPulse(before, 0), TWaitResult::wrSignaled);
  EXPECT_EQ(event.WaitForPulse(event.PulseCount(), 0), TWaitResult::wrTimeout);
  event.SetEvent();
  EXPECT_EQ(event.WaitForPulse(event.PulseCount(), 0), TWaitResult::wrSignaled)
      << "the signal still releases";
}

// A zero timeout only looks at the state: pulses on another thread, which
// leave the event reset, never pass for a signal.
TEST(Event, AZeroTimeoutSeesNoPulse) {
  TEvent event(true, false);
  std::atomic<bool> stop{false};
  std::thread pulser([&] {
    while (!stop)
      event.PulseEvent();
  });
  int seen = 0;
  for (int i = 0; i < 20000; ++i)
    if (event.WaitFor(0) == TWaitResult::wrSignaled) ++seen;
  stop = true;
  pulser.join();
  EXPECT_EQ(seen, 0);
}

TEST(Event, SignalFromAnotherThreadWakesAnInfiniteWait) {
  TEvent event(true, false);
  std::thread signaller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    event.SetEvent();
  });
  EXPECT_EQ(event.WaitFor(INFINITE), TWaitResult::wrSignaled);
  signaller.join();
}
