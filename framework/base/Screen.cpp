/*
 * Keeps the process's cursor number and the cursor pictures. Screen() returns the screen installed
 * by SetScreen, or a function-local default when none is installed. TScreen::SetCursor stores the
 * number and calls ShowCursor only when it changes. Pictures sit in a mutex-guarded map kept apart
 * from any screen, so SetCursorPicture and CursorPicture work whichever screen is installed.
 */
#include "framework/base/Screen.h"

#include "framework/base/Exceptions.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

// Not owned; nullptr selects DefaultScreen().
TScreen* InstalledScreen = nullptr;

TScreen& DefaultScreen() {
  static TScreen screen;
  return screen;
}

} // namespace

void TScreen::SetCursor(int Value) {
  // Returning early on an unchanged number keeps ShowCursor overrides from being called for
  // repeated sets.
  if (Value == FCursor) return;
  FCursor = Value;
  ShowCursor(Value);
}

namespace {

std::uint32_t PixelOf(char Mark) {
  switch (Mark) {
  case 'X':
    return 0xFF000000u;
  case 'o':
    return 0xFFFFFFFFu;
  default:
    return 0x00000000u;
  }
}

} // namespace

TCursorPicture CursorPictureOfRows(std::span<const char* const> Rows, int HotX, int HotY) {
  TCursorPicture Picture;
  // Width comes from the first row and every row is checked against it, so rows of different
  // lengths throw. No rows gives a 0 x 0 picture with no pixels.
  Picture.Width = Rows.empty() ? 0 : static_cast<int>(std::strlen(Rows.front()));
  Picture.Height = static_cast<int>(Rows.size());
  Picture.HotX = HotX;
  Picture.HotY = HotY;
  for (const char* Row : Rows) {
    if (std::strlen(Row) != static_cast<std::size_t>(Picture.Width))
      throw Exception("Cursor picture rows differ in length");
    for (int x = 0; x < Picture.Width; ++x)
      Picture.Pixels.push_back(PixelOf(Row[x]));
  }
  return Picture;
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
  // Erasing a number that has no picture does nothing.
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
  // The picture is copied out while the lock is held, so the caller keeps no reference into the
  // map.
  return it->second;
}
