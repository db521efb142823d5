/*
 * Holds the process-wide hooks of the application layer. The title and the exception handler sit
 * behind one mutex; the timer service is an atomic pointer. HandleException copies the handler
 * under the lock and calls it outside, so a handler can call SetExceptionHandler or
 * SetApplicationTitle without blocking on StateLock.
 */
#include "framework/base/Application.h"

#include "framework/base/Exceptions.h"
#include "framework/win/MainThread.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex StateLock;
std::string Title;                  // guarded by StateLock
TExceptionHandler InstalledHandler; // guarded by StateLock

std::atomic<TTimerService*> InstalledTimers{nullptr};

// Rethrowing is how the exception's type is tested; the result is true for EAbort and classes
// derived from it.
bool IsSilentAbort(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    return true;
  } catch (...) {
    return false;
  }
}

} // namespace

std::string ApplicationTitle() {
  std::lock_guard<std::mutex> guard(StateLock);
  return Title;
}

void SetApplicationTitle(std::string title) {
  std::lock_guard<std::mutex> guard(StateLock);
  Title = std::move(title);
}

TExceptionHandler SetExceptionHandler(TExceptionHandler handler) {
  std::lock_guard<std::mutex> guard(StateLock);
  return std::exchange(InstalledHandler, std::move(handler));
}

void HandleException(std::exception_ptr error) {
  // A null pointer is ignored, as from the default argument outside a catch block.
  if (!error || IsSilentAbort(error)) return;
  TExceptionHandler handler;
  {
    std::lock_guard<std::mutex> guard(StateLock);
    handler = InstalledHandler;
  }
  if (handler)
    handler(error);
  else
    std::fprintf(stderr, "%s\n", ExceptionMessage(error).c_str());
}

std::string ExceptionMessage(std::exception_ptr error) {
  if (!error) return "";
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

TTimerService& TimerService() {
  TTimerService* service = InstalledTimers.load();
  // A null pointer falls back to DefaultTimerService, which is why SetTimerService(nullptr)
  // restores the default.
  return service ? *service : DefaultTimerService();
}

TTimerService* SetTimerService(TTimerService* service) {
  // The exchange returns the service installed before, or null when the default was in use.
  return InstalledTimers.exchange(service);
}
