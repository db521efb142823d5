#include "framework/base/Screen.h"

#include <utility>

namespace {

TScreen* InstalledScreen = nullptr;

TScreen& DefaultScreen() {
  static TScreen screen;
  return screen;
}

} // namespace

void TScreen::SetCursor(int Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  ShowCursor(Value);
}

TScreen& Screen() {
  return InstalledScreen ? *InstalledScreen : DefaultScreen();
}

TScreen* SetScreen(TScreen* screen) {
  return std::exchange(InstalledScreen, screen);
}
