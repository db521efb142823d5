#pragma once
// Today pinned for the lifetime of the object, in the Brazilian format settings, for
// tests whose dates depend on the current day or year: two-digit years, calendars
// opening on today, a date edit's 'T'. Both are put back when it goes.

#include "framework/base/DateTime.h"
#include "framework/base/FormatSettings.h"

class TPinnedClock {
public:
  explicit TPinnedClock(TDateTime Now) {
    ResetFormatSettings();
    SetClockSource([Now] { return Now; });
  }
  ~TPinnedClock() {
    SetClockSource(nullptr);
    ResetFormatSettings();
  }
  TPinnedClock(const TPinnedClock&) = delete;
  TPinnedClock& operator=(const TPinnedClock&) = delete;
};
