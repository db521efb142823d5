#include "framework/base/Screen.h"

#include "framework/base/Exceptions.h"

#include <map>
#include <mutex>
#include <string>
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

namespace {

struct TCursorPictures {
  std::mutex Lock;
  std::map<int, TCursorPicture> ByNumber; // guarded by Lock
};

TCursorPictures& Pictures() {
  static TCursorPictures pictures;
  return pictures;
}

} // namespace

void SetCursorPicture(int Cursor, TCursorPicture Picture) {
  // A screen copies Width x Height pixels out of the picture.
  if (!Picture.Pixels.empty() && (Picture.Width <= 0 || Picture.Height <= 0 ||
                                  Picture.Pixels.size() != static_cast<std::size_t>(Picture.Width) *
                                                               static_cast<std::size_t>(Picture.Height)))
    throw Exception("Cursor picture of " + std::to_string(Picture.Width) + " x " +
                    std::to_string(Picture.Height) + " pixels has " + std::to_string(Picture.Pixels.size()));
  TCursorPictures& pictures = Pictures();
  const std::lock_guard<std::mutex> guard(pictures.Lock);
  if (Picture.Pixels.empty())
    pictures.ByNumber.erase(Cursor);
  else
    pictures.ByNumber[Cursor] = std::move(Picture);
}

std::optional<TCursorPicture> CursorPicture(int Cursor) {
  TCursorPictures& pictures = Pictures();
  const std::lock_guard<std::mutex> guard(pictures.Lock);
  const auto it = pictures.ByNumber.find(Cursor);
  if (it == pictures.ByNumber.end()) return std::nullopt;
  return it->second;
}
