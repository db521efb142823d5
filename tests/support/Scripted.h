#pragma once
// Test doubles for what a user does: answers to message boxes and the actions
// taken inside modal windows, each given in advance and consumed in order.
// Both install themselves for their lifetime and complain about anything
// unexpected or left over.

#include "framework/base/WindowStack.h"
#include "framework/gui/Forms.h"
#include "tests/support/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>

class TScriptedModals : public TModalRunner {
public:
  using TScript = std::function<void(TForm&)>;

  TScriptedModals() : FPrevious(SetModalRunner(this)) {}
  ~TScriptedModals() override {
    SetModalRunner(FPrevious);
    EXPECT_TRUE(FScripts.empty()) << FScripts.size() << " modal session(s) expected but never run";
  }

  // What the user does in the next modal session (or the next round of one
  // whose form refused to close).
  void Expect(TScript script) { FScripts.push_back(std::move(script)); }

  void Run(TForm& Form) override {
    if (FScripts.empty()) throw std::logic_error("no script for the modal window " + Form.Name());
    TScript script = std::move(FScripts.front());
    FScripts.pop_front();
    script(Form);
  }

private:
  TModalRunner* FPrevious;
  std::deque<TScript> FScripts;
};
