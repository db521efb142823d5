#pragma once
// Process and machine facts that the libraries ask the platform for: environment
// variables, the machine name, the millisecond tick count and thread identity.

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

// The variable's value; empty when it is not set.
std::string GetEnvironmentVariable(const std::string& name);
// Sets a variable of this process; false when the name is not acceptable
// (empty or containing "="). The environment is shared by all threads: change
// it from the main thread while no other thread reads it.
bool SetEnvironmentVariable(const std::string& name, const std::string& value);

// The machine's host name; empty when the system does not tell.
std::string GetComputerName();

// Milliseconds since an arbitrary start. GetTickCount keeps only the low 32
// bits and so wraps after about 49.7 days; compare tick counts by unsigned
// subtraction, never by order.
std::uint64_t GetTickCount64();
std::uint32_t GetTickCount();

// Replaces the clock behind the tick counts and the default main-thread timers,
// so that tests can move time by hand. An empty source restores the steady
// clock.
using TTickSource = std::function<std::uint64_t()>;
void SetTickSource(TTickSource source);

std::thread::id GetCurrentThreadId();
// The thread that ran the program's start-up (static initialisation), that is
// the one that runs main().
std::thread::id MainThreadId();
bool IsMainThread();
