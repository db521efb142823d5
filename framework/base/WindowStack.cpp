#include "framework/base/WindowStack.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<TStackedWindow*> Stack; // bottom first

// The stack is changed before anyone is told, so that a notification that
// opens or closes windows sees the stack as it now is.
void TopChanged(TStackedWindow* oldTop) {
  TStackedWindow* newTop = TopWindow();
  if (newTop == oldTop) return;
  if (oldTop) oldTop->WindowDeactivated();
  if (newTop) newTop->WindowActivated();
}

} // namespace

void PushWindow(TStackedWindow* window) {
  TStackedWindow* oldTop = TopWindow();
  Stack.erase(std::remove(Stack.begin(), Stack.end(), window), Stack.end());
  Stack.push_back(window);
  TopChanged(oldTop);
}

void RemoveWindow(TStackedWindow* window) {
  auto found = std::find(Stack.begin(), Stack.end(), window);
  if (found == Stack.end()) return;
  TStackedWindow* oldTop = TopWindow();
  Stack.erase(found);
  TopChanged(oldTop);
}

TStackedWindow* TopWindow() {
  return Stack.empty() ? nullptr : Stack.back();
}
