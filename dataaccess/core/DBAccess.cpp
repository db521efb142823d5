#include "dataaccess/core/DBAccess.h"

#include "framework/base/Application.h"
#include "framework/base/Screen.h"
#include "framework/win/System.h"

#include <cstdint>
#include <utility>

EDAError::EDAError(int ErrorCode, std::string Message)
    : EDatabaseError(std::move(Message)), FErrorCode(ErrorCode) {}

// --- Wait cursor ------------------------------------------------------------------
// The state is touched only on the main thread: SetCursor returns at once on any
// other, and the timer calls back on the main thread.

namespace {

bool ChangeCursorOn = true;
int WaitCount = 0;         // open long-operation waits
TTimerId SQLWaitTimer = 0; // 0: no SQL wait showing
// Least time the SQL-wait cursor stays after the last request, and the period
// of the timer that checks it: short statements in a row then show one steady
// cursor instead of a flicker.
constexpr std::uint32_t SQLWaitInterval = 30;
std::uint32_t SQLWaitStart = 0; // tick count of the last SQL-wait request
char MacroCharacter = '&';

void EndSQLWait() {
  if (SQLWaitTimer == 0) return;
  // Unsigned subtraction: correct across the wrap of the 32-bit tick count.
  if (GetTickCount() - SQLWaitStart <= SQLWaitInterval) return;
  TimerService().KillTimer(SQLWaitTimer);
  SQLWaitTimer = 0;
  SQLWaitStart = 0;
  SetCursor(crDefault);
}

void StopWait() {
  if (WaitCount > 0) {
    // A stop during an SQL wait keeps its long wait: the end of the SQL wait
    // comes back here and takes it then.
    if (Screen().Cursor() != crSQLWait) --WaitCount;
    if (WaitCount > 0) {
      Screen().SetCursor(crLongWait);
      return;
    }
  }
  Screen().SetCursor(crDefault);
}

} // namespace

void SetCursor(int Kind) {
  if (!ChangeCursorOn || !IsMainThread()) return;
  switch (Kind) {
  case crLongWait:
    ++WaitCount;
    Screen().SetCursor(crLongWait);
    return;
  case crSQLWait:
    if (SQLWaitTimer == 0) SQLWaitTimer = TimerService().StartTimer(SQLWaitInterval, EndSQLWait);
    Screen().SetCursor(crSQLWait);
    SQLWaitStart = GetTickCount();
    return;
  case crDefault:
    StopWait();
    return;
  default:
    return;
  }
}

bool ChangeCursor() {
  return ChangeCursorOn;
}

void SetChangeCursor(bool Value) {
  ChangeCursorOn = Value;
}

char MacroChar() {
  return MacroCharacter;
}

void SetMacroChar(char Value) {
  MacroCharacter = Value;
}
