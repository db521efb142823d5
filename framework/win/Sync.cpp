#include "framework/win/Sync.h"

#include "framework/base/Exceptions.h"

#include <chrono>

void TCriticalSection::Enter() {
  FMutex.lock();
  ++FDepth;
  FOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void TCriticalSection::Leave() {
  // Only the holder can find its own id here, so the check needs no lock.
  QV_ASSERT(FOwner.load(std::memory_order_relaxed) == std::this_thread::get_id(), "Sync");
  if (--FDepth == 0) FOwner.store(std::thread::id(), std::memory_order_relaxed);
  FMutex.unlock();
}

TEvent::TEvent(bool manualReset, bool initialState) : FManualReset(manualReset), FSignaled(initialState) {}

void TEvent::SetEvent() {
  std::lock_guard<std::mutex> guard(FLock);
  FSignaled = true;
  if (FManualReset)
    FChanged.notify_all();
  else
    FChanged.notify_one();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> guard(FLock);
  FSignaled = false;
}

void TEvent::PulseEvent() {
  std::lock_guard<std::mutex> guard(FLock);
  if (!FManualReset) {
    // The signal is consumed by the waiter it wakes, so it never outlives the pulse.
    FSignaled = FWaiters > 0;
    if (FSignaled) FChanged.notify_one();
    return;
  }
  FSignaled = false;
  ++FPulses;
  FChanged.notify_all();
}

TWaitResult TEvent::WaitFor(std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> guard(FLock);
  return Wait(guard, FPulses, timeoutMs);
}

std::uint64_t TEvent::PulseCount() {
  std::lock_guard<std::mutex> guard(FLock);
  return FPulses;
}

TWaitResult TEvent::WaitForPulse(std::uint64_t since, std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> guard(FLock);
  return Wait(guard, since, timeoutMs);
}

TWaitResult TEvent::Wait(std::unique_lock<std::mutex>& guard, std::uint64_t pulses, std::uint32_t timeoutMs) {
  auto released = [&] { return FSignaled || FPulses != pulses; };
  ++FWaiters;
  bool ok = true;
  if (timeoutMs == 0)
    // Only a look: a wait, however short, lets go of the lock, and a pulse
    // meanwhile would pass for the signalled state.
    ok = released();
  else if (timeoutMs == INFINITE)
    FChanged.wait(guard, released);
  else
    ok = FChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), released);
  --FWaiters;
  if (!ok) return TWaitResult::wrTimeout;
  if (FSignaled && !FManualReset) FSignaled = false;
  return TWaitResult::wrSignaled;
}
