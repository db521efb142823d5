#pragma once
// Thread synchronisation in the platform's shapes: a re-entrant lock (what the
// libraries call a critical section or a mutex) and an event object that
// threads wait on, with a timeout.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// A lock its holder may take again; each Enter needs its Leave. Leave by a
// thread that does not hold it is an assertion failure (module "Sync"), not the
// undefined behaviour of the standard mutexes. lock/unlock let
// std::lock_guard hold it across exceptions.
class TCriticalSection {
public:
  void Enter();
  void Leave();
  void lock() { Enter(); }
  void unlock() { Leave(); }

private:
  std::recursive_mutex FMutex;
  std::atomic<std::thread::id> FOwner{};
  unsigned FDepth = 0; // guarded by FMutex
};

// The libraries' mutexes are only ever waited on without a time limit and may
// be retaken by their holder: a critical section does both.
using TMutex = TCriticalSection;

// Timeout value meaning "wait as long as it takes".
constexpr std::uint32_t INFINITE = 0xFFFFFFFF;

enum class TWaitResult { wrSignaled, wrTimeout };

// An event object. A manual-reset event stays signalled until ResetEvent and
// releases every waiter; an auto-reset event releases one waiter and resets
// itself as it does.
class TEvent {
public:
  TEvent(bool manualReset, bool initialState);

  void SetEvent();
  void ResetEvent();
  // Releases the threads waiting at this moment and leaves the event reset
  // (manual reset: all of them; auto reset: one). Nobody waiting: just resets.
  void PulseEvent();
  TWaitResult WaitFor(std::uint32_t timeoutMs = INFINITE);

  // A pulse reaches only the threads already waiting. A thread that looks at
  // shared state and then waits for the pulse that follows a change of it
  // reads PulseCount before it looks, and waits with WaitForPulse: a pulse that
  // came in between releases it at once. Manual reset only.
  std::uint64_t PulseCount();
  // As WaitFor; also returns, signalled, once the count has moved past since.
  TWaitResult WaitForPulse(std::uint64_t since, std::uint32_t timeoutMs = INFINITE);

private:
  // Waits, holding FLock through guard, for the signal or a pulse after pulses.
  TWaitResult Wait(std::unique_lock<std::mutex>& guard, std::uint64_t pulses, std::uint32_t timeoutMs);

  const bool FManualReset;
  std::mutex FLock;
  std::condition_variable FChanged;
  // All three guarded by FLock.
  bool FSignaled;
  unsigned FWaiters = 0;
  std::uint64_t FPulses = 0; // count of manual-reset pulses; a waiter that sees it move was released
};
