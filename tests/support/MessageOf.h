#pragma once
// Runs an action expected to fail and gives the message of the exception of
// type E it raises, or a text saying it raised none, so that a test compares
// messages in one EXPECT_EQ.

#include <string>

template <class E, class Action> std::string MessageOf(Action action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return "no exception";
}
