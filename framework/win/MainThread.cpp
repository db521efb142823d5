/*
 * Keeps the default main-thread queue and the timer service as function-local statics, next to an
 * atomic pointer to an installed backend. PostToMainThread wraps each task so that an exception
 * reaches HandleException, then hands it to the installed backend, or to the default queue when
 * none is set. ProcessMainThreadQueue drains only the default queue, so tasks given to an
 * installed backend never run there, and then fires the due timers. Timer state lives in a map
 * under a mutex, and callbacks run outside that lock, so they may start or kill timers.
 */
#include "framework/win/MainThread.h"

#include "framework/win/System.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

class TQueueBackend : public TMainThreadBackend {
public:
  void Post(TMainThreadTask task) override {
    std::lock_guard<std::mutex> guard(FLock);
    FTasks.push_back(std::move(task));
  }

  std::deque<TMainThreadTask> TakeAll() {
    std::lock_guard<std::mutex> guard(FLock);
    // Swapping the deque out under the lock makes tasks posted while these run wait for the next
    // call instead of extending this one.
    return std::exchange(FTasks, {});
  }

private:
  std::mutex FLock;
  std::deque<TMainThreadTask> FTasks; // guarded by FLock
};

class TQueueTimerService : public TTimerService {
public:
  TTimerId StartTimer(std::uint32_t intervalMs, std::function<void()> onTimer) override {
    std::lock_guard<std::mutex> guard(FLock);
    // Skips 0 when the counter wraps, so no id handed out is 0.
    if (++FLastId == 0) ++FLastId;
    auto callback = std::make_shared<const std::function<void()>>(std::move(onTimer));
    // The first due time is start plus interval: interval 100 started at tick 1000 is due at 1100.
    FTimers[FLastId] = TTimer{intervalMs, GetTickCount64() + intervalMs, std::move(callback)};
    return FLastId;
  }

  void KillTimer(TTimerId id) override {
    std::lock_guard<std::mutex> guard(FLock);
    FTimers.erase(id);
  }

  std::size_t FireDue() {
    const std::uint64_t now = GetTickCount64();
    std::size_t fired = 0;
    // Ids are gathered first and each is looked up again under the lock, because an earlier
    // callback in this pass may have killed it.
    for (TTimerId id : DueIds(now)) {
      std::shared_ptr<const std::function<void()>> callback;
      {
        std::lock_guard<std::mutex> guard(FLock);
        auto timer = FTimers.find(id);
        if (timer == FTimers.end()) continue; // killed by an earlier callback
        // Rescheduling from now rather than from the old due time makes a late timer fire once:
        // interval 100, due 1100, processed at 1350 gives the next due time 1450.
        timer->second.Due = now + timer->second.Interval;
        callback = timer->second.Callback;
      }
      ++fired;
      try {
        (*callback)();
      } catch (...) {
        HandleException();
      }
    }
    return fired;
  }

private:
  struct TTimer {
    std::uint32_t Interval;
    std::uint64_t Due;
    // Shared so that a callback that kills its own timer keeps running.
    std::shared_ptr<const std::function<void()>> Callback;
  };

  // The timers due at `now`, earliest first.
  std::vector<TTimerId> DueIds(std::uint64_t now) {
    std::vector<std::pair<std::uint64_t, TTimerId>> due;
    {
      std::lock_guard<std::mutex> guard(FLock);
      for (const auto& [id, timer] : FTimers)
        if (timer.Due <= now) due.emplace_back(timer.Due, id);
    }
    std::sort(due.begin(), due.end());
    std::vector<TTimerId> ids;
    ids.reserve(due.size());
    for (const auto& entry : due)
      ids.push_back(entry.second);
    return ids;
  }

  std::mutex FLock;
  TTimerId FLastId = 0;               // guarded by FLock
  std::map<TTimerId, TTimer> FTimers; // guarded by FLock
};

TQueueBackend& DefaultBackend() {
  static TQueueBackend backend;
  return backend;
}

TQueueTimerService& QueueTimers() {
  static TQueueTimerService service;
  return service;
}

std::atomic<TMainThreadBackend*> InstalledBackend{nullptr};

} // namespace

void PostToMainThread(TMainThreadTask task) {
  TMainThreadBackend* backend = InstalledBackend.load();
  if (!backend) backend = &DefaultBackend();
  backend->Post([task = std::move(task)] {
    try {
      task();
    } catch (...) {
      HandleException();
    }
  });
}

TMainThreadBackend* SetMainThreadBackend(TMainThreadBackend* backend) {
  return InstalledBackend.exchange(backend);
}

std::size_t ProcessMainThreadQueue() {
  std::deque<TMainThreadTask> tasks = DefaultBackend().TakeAll();
  for (TMainThreadTask& task : tasks)
    task();
  // These tasks were wrapped by PostToMainThread, so task() above does not throw out of this loop.
  return tasks.size() + QueueTimers().FireDue();
}

TTimerService& DefaultTimerService() {
  return QueueTimers();
}
