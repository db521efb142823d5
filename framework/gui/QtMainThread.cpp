/*
 * Runs tasks and timers on the thread of a context QObject, which lives on the thread that made
 * the service. Post queues each task to that object. Timers are registered with an id under a
 * lock, their QTimer is made on the context's thread, and killing a timer marks it so that a
 * pending start or tick does nothing.
 */
#include "framework/gui/QtMainThread.h"

#include <QThread>
#include <QTimer>

#include <atomic>
#include <utility>

namespace {

bool IsThreadOf(const QObject& context) {
  return QThread::currentThread() == context.thread();
}

} // namespace

TQtMainThreadBackend::TQtMainThreadBackend() : FContext(std::make_unique<QObject>()) {}

void TQtMainThreadBackend::Post(TMainThreadTask task) {
  // A queued call runs later from the event loop, even when it is posted from the context's own
  // thread.
  QMetaObject::invokeMethod(FContext.get(), std::move(task), Qt::QueuedConnection);
}

struct TQtTimerService::TTimer {
  std::function<void()> Callback;
  std::atomic<bool> Killed{false};
  QTimer* Timer = nullptr; // GUI thread only
};

TQtTimerService::TQtTimerService() : FContext(std::make_unique<QObject>()) {}

TQtTimerService::~TQtTimerService() = default;

void TQtTimerService::OnGuiThread(std::function<void()> action) {
  // On the context's thread the action runs at once, so StartTimer called there creates its QTimer
  // before it returns.
  if (IsThreadOf(*FContext))
    action();
  else
    QMetaObject::invokeMethod(FContext.get(), std::move(action), Qt::QueuedConnection);
}

TTimerId TQtTimerService::StartTimer(std::uint32_t intervalMs, std::function<void()> onTimer) {
  auto timer = std::make_shared<TTimer>();
  timer->Callback = std::move(onTimer);
  TTimerId id;
  {
    std::lock_guard<std::mutex> guard(FLock);
    // Ids wrap around but skip 0, so 0 never names a timer.
    if (++FLastId == 0) ++FLastId;
    id = FLastId;
    FTimers[id] = timer;
  }
  OnGuiThread([this, timer, intervalMs] {
    // KillTimer may have run before this queued start.
    if (timer->Killed) return;
    // Parented to the context, so the QTimer lives on the context's thread and goes with it.
    timer->Timer = new QTimer(FContext.get());
    // The callback runs through a shared pointer of its own, so a callback that
    // kills its timer finishes safely.
    QObject::connect(timer->Timer, &QTimer::timeout, [timer] {
      if (timer->Killed) return;
      try {
        timer->Callback();
      } catch (...) {
        HandleException();
      }
    });
    timer->Timer->start(static_cast<int>(intervalMs));
  });
  return id;
}

void TQtTimerService::KillTimer(TTimerId id) {
  std::shared_ptr<TTimer> timer;
  {
    std::lock_guard<std::mutex> guard(FLock);
    auto found = FTimers.find(id);
    if (found == FTimers.end()) return;
    // The entry leaves the map under the lock, so a second KillTimer with the same id returns at
    // once.
    timer = std::move(found->second);
    FTimers.erase(found);
  }
  timer->Killed = true;
  OnGuiThread([timer] {
    if (!timer->Timer) return;
    timer->Timer->stop();
    timer->Timer->deleteLater(); // it may be emitting the signal that called us
    timer->Timer = nullptr;
  });
}
