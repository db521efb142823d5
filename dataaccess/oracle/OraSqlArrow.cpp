#include "dataaccess/oracle/OraSqlArrow.h"

#include <cstddef>
#include <iterator>

namespace {

// "X" black, "o" white, "." transparent. The letters are outlined in white so
// that they read on dark windows as well as on light ones.
// clang-format off
const char* const SqlArrowRows[] = {
    "X...............................",
    "XX..............................",
    "XoX.............................",
    "XooX............................",
    "XoooX...........................",
    "XooooX..........................",
    "XoooooX.........................",
    "XooooooX........................",
    "XoooooooX.......................",
    "XooooooooX......................",
    "XoooooooooX.....................",
    "XooooooXXXXX....................",
    "XoooXooX........................",
    "XooX.XooX.......................",
    "XoX..XooX.......................",
    "XX....XooX......................",
    "X.....XooX......................",
    ".......XX.......................",
    "................................",
    "................................",
    "................................",
    ".............ooooo.oooooooo.....",
    "............ooXXXoooXXXooXo.....",
    "............oXoooXoXoooXoXo.....",
    "............oXoooooXo.oXoXo.....",
    "............ooXXXooXoooXoXo.....",
    "............oooooXoXoXoXoXo.....",
    "............oXoooXoXooXooXooooo.",
    "............ooXXXoooXXoXoXXXXXo.",
    ".............ooooo.oooooooooooo.",
    "................................",
    "................................",
};
// clang-format on

constexpr int Side = static_cast<int>(std::size(SqlArrowRows));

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

TCursorPicture SqlArrowCursor() {
  TCursorPicture Picture;
  Picture.Width = Side;
  Picture.Height = Side;
  Picture.Pixels.reserve(std::size_t(Side) * Side);
  for (const char* Row : SqlArrowRows)
    for (int x = 0; x < Side; ++x)
      Picture.Pixels.push_back(PixelOf(Row[x]));
  return Picture;
}

void InstallSqlArrowCursor() {
  SetCursorPicture(crLongWait, SqlArrowCursor());
}
