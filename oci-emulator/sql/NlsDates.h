#pragma once
// Dates as text under Oracle's date format models ("DD/MM/YYYY",
// "FMDay, DD \"de\" Month") in the languages the server knows, and the
// stored form of Storage.h.
//
// Elements: YYYY YY RRRR RR (two-digit years: 00-49 this century, 50-99 the
// last), MM MON MONTH, DD D DY DAY, HH HH12 (the 12-hour clock) HH24 MI SS,
// AM PM, FM (toggles fill mode: no padding of names, no leading zeros).
// Punctuation and blanks are copied; "text" in double quotes is copied as it
// stands. Names follow the case of the element as written: Month -> Janeiro,
// MONTH -> JANEIRO, month -> janeiro; outside fill mode they are padded with
// blanks to the longest name of the language. Anything else in a model is
// ORA-01821.
//
// Reading is as lenient as the server: any run of punctuation or blanks
// matches a separator of the model, a text may stop before the model does
// (missing fields: this year and month, day 1, midnight), and names read in
// either case, full or abbreviated.

#include "oci-emulator/server/SessionState.h"

#include <string>
#include <string_view>

struct TDateParts {
  int Year = 1, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
};

// The stored form "YYYY-MM-DD HH:MM:SS" (or "YYYY-MM-DD") of a valid date;
// false for any other text.
bool DatePartsFromStored(std::string_view text, TDateParts& parts);
std::string StoredDateText(const TDateParts& parts);

std::string FormatDate(const TDateParts& parts, std::string_view model, TDateLanguage language);
// Throws ORA-01861, ORA-01843, ORA-01830 and the range errors of CheckDate.
TDateParts ParseDate(std::string_view text, std::string_view model, TDateLanguage language);
// Throws ORA-01821 unless model is a date format model.
void CheckDateFormat(std::string_view model);

// The day of the week (Sunday 0 ... Saturday 6) a text names in the
// language, full or abbreviated, in any case; what follows an abbreviation
// is ignored. ORA-01846 for anything else.
int WeekDayNamed(std::string_view text, TDateLanguage language);

// The server's clock, local time.
TDateParts CurrentDate();
