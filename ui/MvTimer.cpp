#include "ui/MvTimer.h"

#include "framework/win/MainThread.h"
#include "framework/win/System.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

std::atomic<int> LiveWorkerCount{0};

// One call handed to the main thread by Synchronize. Guarded by the timer's lock.
struct TSyncCall {
  bool Finished = false;  // Method has returned
  bool Cancelled = false; // the waiter left first; Method must not start
  std::exception_ptr Error;
};

// How far below normal each priority puts the worker, in nice steps. Linux
// keeps a nice value per thread; raising one above the process's own needs
// privileges a user does not have, so the higher priorities stay normal.
int NiceSteps(TThreadPriority Priority) {
  switch (Priority) {
  case tpIdle:
    return 19;
  case tpLowest:
    return 10;
  case tpLower:
    return 5;
  default:
    return 0;
  }
}

// On the worker, which starts with the nice value of the thread that made it.
// A failure is ignored: going back up after a lowering needs privileges too.
void ApplyPriority(TThreadPriority Priority, int NormalNice) {
  const int nice = std::min(19, NormalNice + NiceSteps(Priority));
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}

} // namespace

struct TMvTimer::TShared {
  std::mutex Lock;
  // Signalled when the settings change, when the timer stops, and when a
  // synchronised call has run.
  std::condition_variable Changed;
  // Everything below is guarded by Lock.
  bool Enabled = true;
  std::uint32_t Interval = 1000;
  bool SyncEvent = true;
  TThreadPriority Priority = tpNormal;
  TNotifyEvent OnTimer;
  bool Ticking = false;         // the worker sleeps and ticks; otherwise it waits for a change
  bool Terminated = false;      // the worker ends, and synchronised calls are cancelled
  std::uint64_t Generation = 0; // moves on with every change that restarts the worker's sleep
  std::exception_ptr LastException;
};

TMvTimer::TMvTimer(TComponent* AOwner) : TComponent(AOwner), FShared(std::make_shared<TShared>()) {}

TMvTimer::~TMvTimer() {
  Destroying();
  TNotifyEvent handler;
  {
    std::lock_guard<std::mutex> guard(FShared->Lock);
    FShared->Enabled = false;
    handler = std::exchange(FShared->OnTimer, nullptr);
    FShared->Ticking = false;
    FShared->Terminated = true;
  }
  FShared->Changed.notify_all();
  if (FWorker.joinable()) FWorker.join();
  KillServiceTimer();
}

bool TMvTimer::Enabled() const {
  std::lock_guard<std::mutex> guard(FShared->Lock);
  return FShared->Enabled;
}

void TMvTimer::SetEnabled(bool Value) {
  {
    std::lock_guard<std::mutex> guard(FShared->Lock);
    if (FShared->Enabled == Value) return;
    FShared->Enabled = Value;
  }
  UpdateTimer();
}

std::uint32_t TMvTimer::Interval() const {
  std::lock_guard<std::mutex> guard(FShared->Lock);
  return FShared->Interval;
}

void TMvTimer::SetInterval(std::uint32_t Value) {
  {
    std::lock_guard<std::mutex> guard(FShared->Lock);
    if (FShared->Interval == Value) return;
    FShared->Interval = Value;
  }
  UpdateTimer();
}

bool TMvTimer::SyncEvent() const {
  std::lock_guard<std::mutex> guard(FShared->Lock);
  return FShared->SyncEvent;
}

void TMvTimer::SetSyncEvent(bool Value) {
  std::lock_guard<std::mutex> guard(FShared->Lock);
  FShared->SyncEvent = Value;
}

void TMvTimer::SetThreaded(bool Value) {
  if (FThreaded == Value) return;
  FThreaded = Value;
  UpdateTimer();
}

TThreadPriority TMvTimer::ThreadPriority() const {
  std::lock_guard<std::mutex> guard(FShared->Lock);
  return FShared->Priority;
}

void TMvTimer::SetThreadPriority(TThreadPriority Value) {
  {
    std::lock_guard<std::mutex> guard(FShared->Lock);
    if (FShared->Priority == Value) return;
    FShared->Priority = Value;
  }
  if (FThreaded) UpdateTimer();
}

TNotifyEvent TMvTimer::OnTimer() const {
  std::lock_guard<std::mutex> guard(FShared->Lock);
  return FShared->OnTimer;
}

void TMvTimer::SetOnTimer(TNotifyEvent Value) {
  TNotifyEvent old;
  {
    std::lock_guard<std::mutex> guard(FShared->Lock);
    old = std::exchange(FShared->OnTimer, std::move(Value));
    if (static_cast<bool>(old) == static_cast<bool>(FShared->OnTimer)) return;
  }
  UpdateTimer();
}

std::exception_ptr TMvTimer::LastException() const {
  std::lock_guard<std::mutex> guard(FShared->Lock);
  return FShared->LastException;
}

int TMvTimer::LiveWorkers() {
  return LiveWorkerCount.load();
}

void TMvTimer::Timer() {
  TNotifyEvent handler;
  {
    std::lock_guard<std::mutex> guard(FShared->Lock);
    if (!FShared->Enabled) return;
    // A copy, so that the handler may replace or clear OnTimer, or free the
    // timer, while it runs.
    handler = FShared->OnTimer;
  }
  if (handler) handler(this);
}

void TMvTimer::Synchronize(const std::function<void()>& Method) {
  if (IsMainThread()) {
    Method();
    return;
  }
  // Held by the posted call too: it may run after the timer is gone.
  const std::shared_ptr<TShared> shared = FShared;
  const auto call = std::make_shared<TSyncCall>();
  std::unique_lock<std::mutex> guard(shared->Lock);
  if (shared->Terminated) return;
  PostToMainThread([shared, call, Method] {
    {
      std::lock_guard<std::mutex> guard(shared->Lock);
      if (call->Cancelled) return;
    }
    std::exception_ptr error;
    try {
      Method();
    } catch (...) {
      error = std::current_exception();
    }
    // The exception changes hands under the lock, so that only one thread
    // ever holds it.
    std::exception_ptr orphaned;
    {
      std::lock_guard<std::mutex> guard(shared->Lock);
      call->Finished = true;
      if (call->Cancelled)
        orphaned = std::move(error);
      else
        call->Error = std::move(error);
    }
    shared->Changed.notify_all();
    // Nobody waits to rethrow it any more.
    if (orphaned) HandleException(orphaned);
  });
  shared->Changed.wait(guard, [&] { return call->Finished || shared->Terminated; });
  if (!call->Finished) {
    call->Cancelled = true;
    return;
  }
  if (call->Error) std::rethrow_exception(std::exchange(call->Error, nullptr));
}

void TMvTimer::UpdateTimer() {
  bool ticks;
  std::uint32_t interval;
  {
    std::lock_guard<std::mutex> guard(FShared->Lock);
    interval = FShared->Interval;
    ticks = interval != 0 && FShared->Enabled && FShared->OnTimer;
    FShared->Ticking = FThreaded && ticks;
    ++FShared->Generation;
  }
  FShared->Changed.notify_all();
  KillServiceTimer();
  if (!ticks) return;
  if (!FThreaded)
    FServiceTimer = TimerService().StartTimer(interval, [this] { RunTick(false); });
  else if (!FWorker.joinable())
    StartWorker();
}

void TMvTimer::StartWorker() {
  ++LiveWorkerCount;
  FWorker = std::thread([this] {
    Execute();
    --LiveWorkerCount;
  });
}

void TMvTimer::Execute() {
  const int normalNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  TThreadPriority applied = tpNormal;
  TShared& shared = *FShared;
  std::unique_lock<std::mutex> guard(shared.Lock);
  while (!shared.Terminated) {
    if (!shared.Ticking) {
      shared.Changed.wait(guard);
      continue;
    }
    if (shared.Priority != applied) {
      applied = shared.Priority;
      ApplyPriority(applied, normalNice);
    }
    const std::uint64_t generation = shared.Generation;
    const bool changed = shared.Changed.wait_for(guard, std::chrono::milliseconds(shared.Interval), [&] {
      return shared.Terminated || shared.Generation != generation;
    });
    if (changed) continue;
    const bool synchronized = shared.SyncEvent;
    guard.unlock();
    RunTick(synchronized);
    guard.lock();
  }
}

void TMvTimer::RunTick(bool Synchronized) {
  try {
    if (Synchronized)
      Synchronize([this] { Timer(); });
    else
      Timer();
  } catch (...) {
    {
      std::lock_guard<std::mutex> guard(FShared->Lock);
      FShared->LastException = std::current_exception();
    }
    HandleException();
  }
}

void TMvTimer::KillServiceTimer() {
  if (FServiceTimer == 0) return;
  TimerService().KillTimer(FServiceTimer);
  FServiceTimer = 0;
}
