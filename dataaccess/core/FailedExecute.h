#pragma once
// What a failed execute leaves of a preparation it made for itself.

// A preparation an execute made ends with it when the execute fails: the next
// execute would take it for one the user made and keep it for good. The
// execute's error is the one to report, so a failing unprepare stays quiet.
template <class F> void UnPrepareAfterFailedExecute(F UnPrepare) noexcept {
  try {
    UnPrepare();
  } catch (...) {
  }
}
