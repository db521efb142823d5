#pragma once
// What workers hand to the main thread, seen from a test: a backend that keeps
// the posted completions until the test runs them, and a log of completions
// and of the errors that reach the application's exception handler, each
// checked to run on the main thread.

#include "framework/base/Application.h"
#include "framework/win/MainThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Keeps what the workers post until the test runs it, so that the test knows
// how many completions are waiting and in which order they came.
class TRecordingBackend : public TMainThreadBackend {
public:
  TRecordingBackend() { FPrevious = SetMainThreadBackend(this); }
  ~TRecordingBackend() override { SetMainThreadBackend(FPrevious); }

  void Post(TMainThreadTask task) override {
    std::lock_guard<std::mutex> lock(FLock);
    FTasks.push_back(std::move(task));
  }
  // Waits until Count tasks have been posted in all.
  bool WaitForPosted(std::size_t count) {
    using namespace std::chrono_literals;
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline;) {
      {
        std::lock_guard<std::mutex> lock(FLock);
        if (FTasks.size() >= count) return true;
      }
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  void RunAll() {
    std::deque<TMainThreadTask> tasks;
    {
      std::lock_guard<std::mutex> lock(FLock);
      tasks.swap(FTasks);
    }
    for (auto& task : tasks)
      task();
  }

private:
  TMainThreadBackend* FPrevious;
  std::mutex FLock;
  std::deque<TMainThreadTask> FTasks;
};

// Entries in the order the main thread made them; errors the application's
// exception handler receives are logged as "error: <message>".
class TMainThreadLog {
public:
  TMainThreadLog() {
    FPreviousHandler = SetExceptionHandler([this](std::exception_ptr error) {
      EXPECT_EQ(std::this_thread::get_id(), FMainThread);
      Log("error: " + ExceptionMessage(error));
    });
  }
  ~TMainThreadLog() { SetExceptionHandler(FPreviousHandler); }
  TMainThreadLog(const TMainThreadLog&) = delete;
  TMainThreadLog& operator=(const TMainThreadLog&) = delete;

  void Log(const std::string& entry) {
    std::lock_guard<std::mutex> lock(FLock);
    FEntries.push_back(entry);
  }
  std::vector<std::string> Entries() {
    std::lock_guard<std::mutex> lock(FLock);
    return FEntries;
  }
  // A handler that logs "<name> succeeded" or "<name> failed".
  std::function<void(bool)> Completion(const std::string& name) {
    return [this, name](bool success) {
      EXPECT_EQ(std::this_thread::get_id(), FMainThread);
      Log(name + (success ? " succeeded" : " failed"));
    };
  }
  // Pumps the default queue until the log holds Count entries.
  bool PumpUntilLogged(std::size_t count) {
    using namespace std::chrono_literals;
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < deadline;) {
      ProcessMainThreadQueue();
      if (Entries().size() >= count) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

  const std::thread::id FMainThread = std::this_thread::get_id();

private:
  TExceptionHandler FPreviousHandler;
  std::mutex FLock;
  std::vector<std::string> FEntries;
};
