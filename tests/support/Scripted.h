#pragma once
// Test doubles for what a user does: answers to message boxes and the actions
// taken inside modal windows, each given in advance and consumed in order.
// Both install themselves for their lifetime and complain about anything
// unexpected or left over.

#include "framework/base/Dialogs.h"
#include "framework/base/WindowStack.h"
#include "framework/gui/Forms.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

class TScriptedMessages : public TMessageService {
public:
  TScriptedMessages() : FPrevious(SetMessageService(this)) {}
  ~TScriptedMessages() override {
    SetMessageService(FPrevious);
    EXPECT_TRUE(FAnswers.empty()) << FAnswers.size() << " box(es) expected but never shown";
  }

  void Answer(TModalResult result) { FAnswers.push_back(result); }

  TModalResult Show(const TMessageBox& box) override {
    Shown.push_back(box);
    if (FAnswers.empty()) {
      ADD_FAILURE() << "unexpected box: " << box.Text;
      return DefaultButtonResult(box.Buttons);
    }
    TModalResult answer = FAnswers.front();
    FAnswers.pop_front();
    return answer;
  }

  std::vector<TMessageBox> Shown;

private:
  TMessageService* FPrevious;
  std::deque<TModalResult> FAnswers;
};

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
