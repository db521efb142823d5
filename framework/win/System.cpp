/*
 * Answers process facts from POSIX calls and std::thread: the environment, the host name, thread
 * ids, and a millisecond tick count that SetTickSource can redirect to a hand-driven clock.
 */
#include "framework/win/System.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

// Set during static initialisation, so it records whichever thread runs that.
const std::thread::id StartupThread = std::this_thread::get_id();

std::mutex TickSourceLock;
std::shared_ptr<const TTickSource> CustomTickSource; // guarded by TickSourceLock

std::uint64_t SteadyMilliseconds() {
  auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

} // namespace

std::string GetEnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
  return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

std::string GetComputerName() {
  char name[HOST_NAME_MAX + 1] = {};
  // Passing one byte less than the buffer keeps its last zero byte, so the result is terminated
  // even if the name is cut short.
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::uint64_t GetTickCount64() {
  std::shared_ptr<const TTickSource> source;
  {
    std::lock_guard<std::mutex> guard(TickSourceLock);
    // The pointer is copied under the lock and called outside it, so a replacement meanwhile does
    // not destroy the running source, and a slow source does not block SetTickSource.
    source = CustomTickSource;
  }
  return source ? (*source)() : SteadyMilliseconds();
}

std::uint32_t GetTickCount() {
  // Keeps the low 32 bits: 2^32 + 5 ms gives 5.
  return static_cast<std::uint32_t>(GetTickCount64());
}

void SetTickSource(TTickSource source) {
  std::lock_guard<std::mutex> guard(TickSourceLock);
  // An empty std::function clears the custom source and restores the steady clock.
  CustomTickSource = source ? std::make_shared<const TTickSource>(std::move(source)) : nullptr;
}

std::thread::id GetCurrentThreadId() {
  return std::this_thread::get_id();
}

std::thread::id MainThreadId() {
  return StartupThread;
}

bool IsMainThread() {
  return std::this_thread::get_id() == StartupThread;
}
