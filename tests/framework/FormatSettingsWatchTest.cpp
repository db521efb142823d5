// Watching the process-wide format settings: replacements are told later, on the
// main thread, to the watches that still exist then.

#include "framework/base/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"
#include "framework/win/MainThread.h"
#include "framework/win/System.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class FormatSettingsWatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetFormatSettings();
    ProcessMainThreadQueue(); // nothing left over from other tests
  }
  void TearDown() override {
    SetExceptionHandler(nullptr);
    ResetFormatSettings();
    ProcessMainThreadQueue();
  }
};

FormatSettings WithDateSeparator(char separator) {
  FormatSettings settings = BrazilianFormatSettings();
  settings.DateSeparator = separator;
  return settings;
}

} // namespace

// The watcher sees the new settings when it is told, and is told once per
// replacement, also when the replacement was made on another thread.
TEST_F(FormatSettingsWatchTest, EveryReplacementIsToldOnTheMainThread) {
  std::vector<char> seen;
  bool onMainThread = true;
  TFormatSettingsWatch watch([&] {
    onMainThread = onMainThread && IsMainThread();
    seen.push_back(GetFormatSettings()->DateSeparator);
  });
  SetFormatSettings(WithDateSeparator('-'));
  EXPECT_TRUE(seen.empty()) << "told later, not inside SetFormatSettings";
  ProcessMainThreadQueue();
  EXPECT_EQ(seen, std::vector<char>{'-'});

  std::thread([] { SetFormatSettings(WithDateSeparator('.')); }).join();
  EXPECT_EQ(seen.size(), 1u);
  ProcessMainThreadQueue();
  EXPECT_EQ(seen, (std::vector<char>{'-', '.'}));
  EXPECT_TRUE(onMainThread);

  ResetFormatSettings();
  ProcessMainThreadQueue();
  EXPECT_EQ(seen, (std::vector<char>{'-', '.', '/'}));
}

// An override's replacement and its restoring are both changes a date edit must
// follow.
TEST_F(FormatSettingsWatchTest, AnOverrideIsToldWhenMadeAndWhenGone) {
  std::vector<char> seen;
  TFormatSettingsWatch watch([&] { seen.push_back(GetFormatSettings()->DateSeparator); });
  {
    FormatSettingsOverride dashes(WithDateSeparator('-'));
    ProcessMainThreadQueue();
  }
  ProcessMainThreadQueue();
  EXPECT_EQ(seen, (std::vector<char>{'-', '/'}));
}

// A control destroyed while a notification is on its way must not be called.
TEST_F(FormatSettingsWatchTest, AWatchEndedBeforeDeliveryIsNotCalled) {
  int destroyedCalls = 0;
  int movedCalls = 0;
  int keptCalls = 0;
  auto destroyed = std::make_unique<TFormatSettingsWatch>([&] { ++destroyedCalls; });
  TFormatSettingsWatch movedFrom([&] { ++movedCalls; });
  TFormatSettingsWatch kept([&] { ++keptCalls; });
  SetFormatSettings(WithDateSeparator('-'));
  destroyed.reset();
  TFormatSettingsWatch movedTo = std::move(movedFrom);
  EXPECT_FALSE(movedFrom.Watching());
  EXPECT_TRUE(movedTo.Watching());
  ProcessMainThreadQueue();
  EXPECT_EQ(destroyedCalls, 0);
  EXPECT_EQ(movedCalls, 1) << "a moved watch goes on watching";
  EXPECT_EQ(keptCalls, 1);

  // One watcher ending another while both are being told.
  std::unique_ptr<TFormatSettingsWatch> second;
  int secondCalls = 0;
  TFormatSettingsWatch first([&] { second.reset(); });
  second = std::make_unique<TFormatSettingsWatch>([&] { ++secondCalls; });
  SetFormatSettings(WithDateSeparator('.'));
  ProcessMainThreadQueue();
  EXPECT_EQ(secondCalls, 0);
  EXPECT_EQ(movedCalls, 2);
}

TEST_F(FormatSettingsWatchTest, AWatcherThatThrowsIsReportedAndTheOthersAreStillTold) {
  std::vector<std::string> reported;
  SetExceptionHandler([&](std::exception_ptr error) { reported.push_back(ExceptionMessage(error)); });
  int told = 0;
  TFormatSettingsWatch failing([] { throw EConvertError("layout refused"); });
  TFormatSettingsWatch other([&] { ++told; });
  SetFormatSettings(WithDateSeparator('-'));
  ProcessMainThreadQueue();
  EXPECT_EQ(reported, std::vector<std::string>{"layout refused"});
  EXPECT_EQ(told, 1);
}

// Without watchers a replacement leaves nothing for the main thread to do.
TEST_F(FormatSettingsWatchTest, NoWatchersPostNothing) {
  SetFormatSettings(WithDateSeparator('-'));
  EXPECT_EQ(ProcessMainThreadQueue(), 0u);
}
