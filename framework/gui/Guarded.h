#pragma once
// Handlers called from Qt events must not throw through the event loop: their
// exceptions go to the application's exception handler instead.

#include "framework/base/Application.h"

template <class Action> void Guarded(Action&& action) {
  try {
    action();
  } catch (...) {
    HandleException();
  }
}
