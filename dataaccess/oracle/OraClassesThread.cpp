#include "dataaccess/oracle/OraClasses.h"

#include "framework/base/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/win/MainThread.h"

#include <exception>
#include <utility>

namespace {

// How long StopThread waits before it breaks again: a worker that had not yet
// reached its client call when the first break came meets the next one.
constexpr std::uint32_t BreakRetryMs = 100;

// The calling worker's FDeliver; null on a thread RunThread did not start.
thread_local const std::atomic<bool>* WorkerDeliver = nullptr;

// Runs on the main thread. Error is null for a worker that succeeded.
void DeliverCompletion(const std::atomic<bool>& Deliver, const TThreadCallback& Callback,
                       std::exception_ptr Error) {
  if (!Deliver) return;
  try {
    if (Callback) Callback(Error == nullptr);
    if (Error) std::rethrow_exception(Error);
  } catch (...) {
    HandleException(std::current_exception());
  }
}

} // namespace

TOCIThread::~TOCIThread() {
  *FDeliver = false;
  Join();
}

void TOCIThread::Join() {
  if (FThread.joinable()) FThread.join();
}

std::unique_ptr<TOCIThread> TOCIConnection::RunThread(TThreadMethod Method, TThreadCallback Callback) {
  std::unique_ptr<TOCIThread> Thread(new TOCIThread);
  TEvent& Ended = Thread->FEnded;
  auto Deliver = Thread->FDeliver;
  Thread->FThread =
      std::thread([Method = std::move(Method), Callback = std::move(Callback), Deliver, &Ended] {
        WorkerDeliver = Deliver.get();
        std::exception_ptr Error;
        try {
          Method();
        } catch (...) {
          Error = std::current_exception();
        }
        PostToMainThread([Deliver, Callback, Error] { DeliverCompletion(*Deliver, Callback, Error); });
        Ended.SetEvent();
      });
  return Thread;
}

bool WorkerStopRequested() {
  return WorkerDeliver != nullptr && !*WorkerDeliver;
}

bool TOCIConnection::StopThread(TOCIThread& Thread) {
  if (!Thread.FThread.joinable()) return false;
  *Thread.FDeliver = false;
  do {
    // The break is only a way to make the worker end sooner; waiting for it is
    // what counts. A client without the entry raises "not linked".
    try {
      BreakUnchecked();
    } catch (const Exception&) {
    }
  } while (Thread.FEnded.WaitFor(BreakRetryMs) == TWaitResult::wrTimeout);
  Thread.Join();
  return true;
}
