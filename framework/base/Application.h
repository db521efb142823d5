#pragma once
// The application services that code without a user interface relies on: the
// application's title, the top-level exception handler and timers that call
// back on the main thread. Each is a replaceable hook with a plain default; the
// Qt layer installs the real ones when the program starts its event loop.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

std::string ApplicationTitle();
void SetApplicationTitle(std::string title);

// The last stop of an exception that nothing else handles (a failed task on the
// main thread, a timer callback, a worker's error).
using TExceptionHandler = std::function<void(std::exception_ptr error)>;

// Installs a handler and returns the previous one; an empty handler restores
// the default, which writes the message to standard error.
TExceptionHandler SetExceptionHandler(TExceptionHandler handler);

// Passes the exception to the installed handler, except the silent abort
// (EAbort), which ends an operation without a word and so reaches no handler.
// Call it inside a catch block to report the exception being handled. May be
// called from any thread.
void HandleException(std::exception_ptr error = std::current_exception());

// The text a handler shows for an exception: Exception::Message(), what() of
// other standard exceptions, a fixed text for anything else.
std::string ExceptionMessage(std::exception_ptr error);

// Periodic callbacks on the main thread. Ids are never 0, so 0 can mean "no
// timer". A callback may kill its own timer (or start others); a timer killed
// before it is due never calls back again. An exception thrown by a callback
// goes to HandleException and the timer keeps running.
using TTimerId = std::uint32_t;

class TTimerService {
public:
  virtual ~TTimerService() = default;
  virtual TTimerId StartTimer(std::uint32_t intervalMs, std::function<void()> onTimer) = 0;
  virtual void KillTimer(TTimerId id) = 0;
};

// The installed timer service; by default the one driven by the main-thread
// queue (see framework/win/MainThread.h).
TTimerService& TimerService();
// Installs a service (not owned; it must outlive its use) and returns the
// previous one; nullptr restores the default.
TTimerService* SetTimerService(TTimerService* service);
