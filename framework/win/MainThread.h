#pragma once
// The main-thread dispatcher: any thread hands work to the main thread, which
// runs it in the order it was posted. The delivery is a replaceable backend;
// the Qt layer delivers through its event loop. The default backend only
// queues, and whoever owns the main thread (a test, a console tool) runs the
// queue with ProcessMainThreadQueue. The same call drives the default timer
// service, so tests step timers by moving the tick source (System.h) and
// processing the queue.

#include "framework/base/Application.h"

#include <cstddef>
#include <functional>

using TMainThreadTask = std::function<void()>;

class TMainThreadBackend {
public:
  virtual ~TMainThreadBackend() = default;
  // Called from any thread; runs the task later on the main thread, after the
  // tasks posted before it. The task never throws.
  virtual void Post(TMainThreadTask task) = 0;
};

// Thread-safe. An exception thrown by the task goes to HandleException on the
// main thread; the tasks after it still run.
void PostToMainThread(TMainThreadTask task);

// Installs a backend (not owned; it must outlive its use) and returns the
// previous one; nullptr restores the default queue.
TMainThreadBackend* SetMainThreadBackend(TMainThreadBackend* backend);

// Main thread only. Runs the tasks of the default queue that were posted before
// the call (tasks they post wait for the next call), then every timer of the
// default timer service that is due. Returns how many tasks and timer calls ran.
std::size_t ProcessMainThreadQueue();

// The default timer service. A timer is due once its interval has passed on the
// tick source since it started or last fired; a timer that fell behind fires
// once, not once per missed interval.
TTimerService& DefaultTimerService();
