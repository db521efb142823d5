#pragma once
// TMvTimer calls OnTimer every Interval milliseconds. Threaded (the default)
// it ticks on a worker thread of its own, so ticks keep coming while the main
// thread is busy: with SyncEvent the handler runs on the main thread while the
// worker waits for it, without SyncEvent on the worker itself (the handler must
// then be safe against the main thread). Not threaded, it ticks through the
// application's timer service on the main thread.
//
// The component is used from the main thread. Its settings live under one lock
// that the worker takes at the top of each turn; the worker sleeps in a wait
// that any change of the settings, or the destructor, ends, so it is never
// stopped at an arbitrary point (it may hold locks of its handler's). Ticks are
// spaced by Interval plus the handler's run time and never queue up. There are
// no ticks while Enabled is off, Interval is 0 or OnTimer is empty.
//
// An exception from a tick, on either thread, is kept as LastException and
// passed to HandleException; ticking goes on.

#include "framework/base/Application.h"
#include "framework/base/Component.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TMvTimer : public TComponent {
public:
  explicit TMvTimer(TComponent* AOwner);
  // Cancels a synchronised call the worker waits for (it returns without
  // running), then stops and joins the worker: no handler runs once it returns.
  ~TMvTimer() override;

  bool Enabled() const;
  void SetEnabled(bool Value);
  std::uint32_t Interval() const;
  void SetInterval(std::uint32_t Value);
  // Read at each tick.
  bool SyncEvent() const;
  void SetSyncEvent(bool Value);
  bool Threaded() const { return FThreaded; }
  void SetThreaded(bool Value);
  // The worker's priority as far as a user without privileges may set it: the
  // priorities below normal lower it, the ones above leave it normal.
  TThreadPriority ThreadPriority() const;
  void SetThreadPriority(TThreadPriority Value);
  TNotifyEvent OnTimer() const;
  // Replacing one handler by another keeps the current sleep.
  void SetOnTimer(TNotifyEvent Value);

  // The exception the last failed tick raised; null until one does.
  std::exception_ptr LastException() const;

  // Runs Method on the main thread: at once when called there; from any other
  // thread it posts Method to the main thread and waits until it has run,
  // rethrowing what it raised. A call the destructor cancels returns without
  // Method having run.
  void Synchronize(const std::function<void()>& Method);

  // How many timer workers are running in the process.
  static int LiveWorkers();

protected:
  // Calls OnTimer when Enabled and a handler is assigned.
  virtual void Timer();

private:
  struct TShared;

  // Stores the settings where the worker or the timer service reads them.
  void UpdateTimer();
  void StartWorker();
  void Execute();
  // One tick, on whichever thread runs it, with its exception kept and reported.
  void RunTick(bool Synchronized);
  void KillServiceTimer();

  // Shared with the calls posted to the main thread, which may outlive the timer.
  std::shared_ptr<TShared> FShared;
  std::thread FWorker; // started at the first threaded tick, joined by the destructor
  bool FThreaded = true;
  TTimerId FServiceTimer = 0; // not threaded: the timer service's timer, 0 when none
};
