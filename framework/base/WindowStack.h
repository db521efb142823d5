#pragma once
// The program's windows in the order they lie on top of each other: the main
// window at the bottom, then each modal window and message box above the one
// that opened it. The window on top is the active one. Whenever the top changes
// the window that leaves the top is told first, then the new top, so a window
// hears "activated" each time it comes back on top (after a modal window or a
// message box over it closes), without relying on the window system's focus
// events, which also fire when the user switches to another program.
// Main thread only. A notification may itself open or close windows.

class TStackedWindow {
public:
  virtual ~TStackedWindow() = default;
  virtual void WindowActivated() {}
  virtual void WindowDeactivated() {}
};

// Puts the window on top (moving it there when it is already on the stack).
void PushWindow(TStackedWindow* window);
// Takes the window off the stack, wherever it lies; does nothing when absent.
void RemoveWindow(TStackedWindow* window);
// Null when the stack is empty.
TStackedWindow* TopWindow();

// A window without events of its own (a message box) on top for the scope's
// lifetime.
class TModalBoxScope {
public:
  TModalBoxScope() { PushWindow(&FBox); }
  ~TModalBoxScope() { RemoveWindow(&FBox); }
  TModalBoxScope(const TModalBoxScope&) = delete;
  TModalBoxScope& operator=(const TModalBoxScope&) = delete;

private:
  TStackedWindow FBox;
};
