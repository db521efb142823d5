#pragma once
// The main-thread dispatcher and the timer service on the Qt event loop. Both
// must be created on the thread that runs the QApplication (the GUI thread)
// and destroyed there; tasks and timers still pending then are dropped.

#include "framework/base/Application.h"
#include "framework/win/MainThread.h"

#include <QObject>

#include <map>
#include <memory>
#include <mutex>

class QTimer;

// Tasks posted from any thread run on the GUI thread in the order they were
// posted (one event queue carries them all).
class TQtMainThreadBackend : public TMainThreadBackend {
public:
  TQtMainThreadBackend();
  void Post(TMainThreadTask task) override;

private:
  std::unique_ptr<QObject> FContext; // lives on the GUI thread; its events run the tasks
};

// Timers on QTimer. Start and kill may be called from any thread; the QTimer
// itself is made and deleted on the GUI thread. A timer killed (from any
// thread, or from its own callback) never calls back again.
class TQtTimerService : public TTimerService {
public:
  TQtTimerService();
  ~TQtTimerService() override;
  TTimerId StartTimer(std::uint32_t intervalMs, std::function<void()> onTimer) override;
  void KillTimer(TTimerId id) override;

private:
  struct TTimer;
  void OnGuiThread(std::function<void()> action);

  std::unique_ptr<QObject> FContext; // parent of the QTimers
  std::mutex FLock;
  TTimerId FLastId = 0;                                // guarded by FLock
  std::map<TTimerId, std::shared_ptr<TTimer>> FTimers; // guarded by FLock
};
