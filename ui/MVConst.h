#pragma once
// The UI library's cursor numbers. Both have pictures of the library's own
// (Screen.h), given when the program starts if it uses either number by name:
// a control shows one with setCursor(CursorOfNumber(crHand)) (QtScreen.h).

#include "framework/base/Screen.h"

// Defined beside the pictures, so that naming a number links them in.
extern const int crHand;     // 14000, a pointing hand; hot spot at the fingertip
extern const int crDragHand; // 14001, a closed hand that drags; hot spot in the palm
