#pragma once
// The Oracle layer's long-wait cursor: an arrow with the letters SQL under
// it, shown while a long operation holds the program (crLongWait, Screen.h).

#include "framework/base/Screen.h"

// The picture: 32 x 32 pixels, the hot spot at the arrow's tip (0, 0).
TCursorPicture SqlArrowCursor();

// Makes it the picture of crLongWait for the whole process.
void InstallSqlArrowCursor();
