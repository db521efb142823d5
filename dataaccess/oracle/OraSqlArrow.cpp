/*
 * Builds the long-wait cursor from a text picture of 32 rows of 32 characters and installs it.
 * SqlArrowCursor hands the rows to CursorPictureOfRows with the hot spot at (0, 0).
 * InstallSqlArrowCursor makes that picture the one for crLongWait.
 */
#include "dataaccess/oracle/OraSqlArrow.h"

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

} // namespace

// Each call builds a new picture from the rows. The hot spot (0, 0) is row 0, column 0, the
// top-left pixel, where the first row's only black pixel sits.
TCursorPicture SqlArrowCursor() {
  return CursorPictureOfRows(SqlArrowRows, 0, 0);
}

// Builds the picture through SqlArrowCursor before passing it to SetCursorPicture.
void InstallSqlArrowCursor() {
  SetCursorPicture(crLongWait, SqlArrowCursor());
}
