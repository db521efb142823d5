/*
 * Tests the shared window stack that PushWindow and RemoveWindow maintain, and the order in which
 * windows hear that they leave or reach the top. TLoggingWindow appends "name+" on activation and
 * "name-" on deactivation to a shared log. Its OnActivated hook lets a test act from inside an
 * activation. Each test removes every window it pushed.
 */
#include "framework/base/WindowStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TLoggingWindow : public TStackedWindow {
public:
  // FLog is a reference, so the log must outlive the window.
  TLoggingWindow(std::string name, std::vector<std::string>& log) : FName(std::move(name)), FLog(log) {}
  void WindowActivated() override {
    FLog.push_back(FName + "+");
    if (OnActivated) OnActivated();
  }
  void WindowDeactivated() override { FLog.push_back(FName + "-"); }
  std::function<void()> OnActivated;

private:
  std::string FName;
  std::vector<std::string>& FLog;
};

using TLog = std::vector<std::string>;

} // namespace

TEST(WindowStack, TheWindowLeavingTheTopHearsFirstThenTheNewTop) {
  TLog log;
  TLoggingWindow main("main", log), modal("modal", log), other("other", log);
  PushWindow(&main);
  PushWindow(&modal);
  RemoveWindow(&modal);
  // Pushing modal deactivates main before activating modal; removing modal reverses this.
  EXPECT_EQ(log, (TLog{"main+", "main-", "modal+", "modal-", "main+"}));

  log.clear();
  PushWindow(&other);
  PushWindow(&main);    // already on the stack: moves to the top
  RemoveWindow(&other); // not on top: nobody is told
  RemoveWindow(&other); // absent: nothing happens
  PushWindow(&main);    // already on top: nothing happens
  EXPECT_EQ(log, (TLog{"main-", "other+", "other-", "main+"}));
  RemoveWindow(&main);
  EXPECT_EQ(TopWindow(), nullptr);
}

TEST(WindowStack, AnActivationMayOpenAnotherWindow) {
  TLog log;
  TLoggingWindow main("main", log), box("box", log);
  bool boxShown = false;
  // boxShown stops main's second activation, which follows the box's removal, from opening the box
  // again.
  main.OnActivated = [&] {
    if (boxShown) return;
    boxShown = true; // an error box shown from the activation handler
    PushWindow(&box);
    RemoveWindow(&box);
  };
  PushWindow(&main);
  EXPECT_EQ(log, (TLog{"main+", "main-", "box+", "box-", "main+"}));
  EXPECT_EQ(TopWindow(), &main);
  RemoveWindow(&main);
}
