#pragma once
// The screen's cursor, chosen by number as the platform's cursor list numbers
// its cursors. Code without a user interface (the data-access wait cursor) sets
// the number; the Qt layer installs a screen that also shows the cursor.
// A number may also have a picture of its own, which every screen that shows
// pictures uses for it. Screens: main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Cursor numbers in use. Negative numbers are the platform's own cursors;
// crLongWait is the long-operation wait cursor of the data-access layer.
constexpr int crDefault = 0;
constexpr int crHourGlass = -11;
constexpr int crSQLWait = -17;
constexpr int crLongWait = -30;

// A cursor drawn pixel by pixel: Width x Height pixels, row after row from the
// top, each 0xAARRGGBB (alpha not premultiplied; alpha 0 is transparent). The
// hot spot is the pixel that points.
struct TCursorPicture {
  int Width = 0;
  int Height = 0;
  int HotX = 0;
  int HotY = 0;
  std::vector<std::uint32_t> Pixels;
};

// A picture drawn as text, one string per row, all of the same length: "X"
// black, "o" white, anything else transparent.
TCursorPicture CursorPictureOfRows(std::span<const char* const> Rows, int HotX, int HotY);

class TScreen {
public:
  virtual ~TScreen() = default;

  int Cursor() const { return FCursor; }
  // Setting the number already shown does nothing.
  void SetCursor(int Value);

protected:
  // Called when the number changes; the base only keeps the number.
  virtual void ShowCursor(int Cursor) {}

private:
  int FCursor = crDefault;
};

// The installed screen; by default one that only records the number.
TScreen& Screen();
// Installs a screen (not owned; it must outlive its use) and returns the
// previous one; nullptr restores the default.
TScreen* SetScreen(TScreen* screen);

// The pictures of cursor numbers, kept for the whole process, so that a
// screen installed later shows them too. Setting one replaces the number's
// picture; a picture without pixels removes it. Any thread.
void SetCursorPicture(int Cursor, TCursorPicture Picture);
std::optional<TCursorPicture> CursorPicture(int Cursor);
