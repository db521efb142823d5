/*
 * Defines the two cursor numbers and, during static initialisation, turns each picture of text
 * rows into a cursor picture and registers it under its number. CursorPictureOfRows reads the
 * characters of each row; the two numbers after each array place the hot spot.
 */
#include "ui/MVConst.h"

const int crHand = 14000;
const int crDragHand = 14001;

namespace {

// clang-format off
const char* const HandRows[] = {
    "......XX..........",
    ".....XooX.........",
    ".....XooX.........",
    ".....XooX.........",
    ".....XooX.........",
    ".....XooXXX.......",
    ".....XooXooXXX....",
    ".....XooXooXooXX..",
    ".XX..XooXooXooXoX.",
    "XooX.XooooooooXooX",
    "XoooXXoooooooooooX",
    ".XooXooooooooooooX",
    "..XoXooooooooooooX",
    "..XooooooooooooooX",
    "...XoooooooooooooX",
    "...XooooooooooooX.",
    "....XoooooooooooX.",
    "....XooooooooooX..",
    ".....XoooooooooX..",
    ".....XoooooooooX..",
    ".....XXXXXXXXXXX..",
};

const char* const DragHandRows[] = {
    "....XX.XX.XX....",
    "...XooXooXooXX..",
    "...XooXooXooXoX.",
    "..XXooooooooXoX.",
    ".XooXoooooooooX.",
    ".XoooooooooooooX",
    "..XooooooooooooX",
    "...XoooooooooooX",
    "...XooooooooooX.",
    "....XoooooooooX.",
    ".....XoooooooX..",
    ".....XoooooooX..",
    ".....XXXXXXXXX..",
};
// clang-format on

// Runs when the program starts, as long as the program names a number.
const bool Registered = [] {
  // Column 6 of the top row is where the fingertip's outline starts, matching the hot spot the
  // header gives.
  SetCursorPicture(crHand, CursorPictureOfRows(HandRows, 6, 0));
  // Column 8, row 6 lies inside the closed hand's palm area.
  SetCursorPicture(crDragHand, CursorPictureOfRows(DragHandRows, 8, 6));
  return true;
}();

} // namespace
