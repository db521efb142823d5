#pragma once
// Answers to message boxes, given in advance and consumed in order, for code
// with or without windows. The service installs itself for its lifetime and
// complains about any box unexpected or left over.

#include "framework/base/Dialogs.h"

#include <gtest/gtest.h>

#include <deque>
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
