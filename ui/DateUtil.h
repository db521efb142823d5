#pragma once
// Calendar arithmetic and date text for the date edits and the calendars.
//
// Dates are the framework's TDateTime (DateTime.h); EmptyDate, day 0, stands for "no
// date". The locale comes from the process-wide FormatSettings: the short date format
// fixes the order of day, month and year, the date separator separates them, the long
// month names are what a month written in letters is compared with.
//
// Two ways of reading a date text:
//  - ScanDateText reads it free-form: two or three numbers separated by the date
//    separator, blanks anywhere between them;
//  - ScanDateByMask reads it by position against a layout such as "DD/MM/YYYY", as a
//    masked edit leaves it (every character in its place, blanks where nothing was
//    typed), and falls back to the free-form reading when that gives no valid date.
//
// Two-digit years are placed in the hundred years that begin YearWindow years before
// the current year of the framework's clock (SetClockSource), which tests pin.

#include "framework/base/DateTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr TDateTime EmptyDate = 0.0;

// In 2026 two-digit years 66-99 are 1966-1999 and 00-65 are 2000-2065.
constexpr std::uint8_t YearWindow = 60;

enum TDateOrder : std::uint8_t { MonthDayYear, DayMonthYear, YearMonthDay };

// Whether the workstation's short date format writes four-digit years, as it stood
// when the program started.
extern const bool DefaultFourDigitYear;

bool LeapYear(int year);
// The length of a month (1-12) of a year; 0 for a month outside 1-12.
int MonthDays(int year, int month);
// Years 1-9999, months 1-12, days within the month.
bool IsValidDate(int year, int month, int day);
// False also for a value that does not decode to a date at all.
bool IsValidDate(TDateTime value);
// The current year is the framework's CurrentYear (DateTime.h).

// The first of the letters D, E, M and Y (either case) in the format decides: D
// day-month-year, M month-day-year, E or Y year-month-day. Without any of them,
// day-month-year.
TDateOrder DateOrderOf(std::string_view format);

// A year below 100 moves into the window; others are returned as they are.
int ExpandTwoDigitYear(int year);

// Reads text from index pos (0 is the first character) as a date in the order of
// format; pos is left after what was read. True when the whole text was read and gave
// a valid date. Without a year, the current year; a year of any length below 100 is
// expanded.
bool ScanDateText(std::string_view text, std::string_view format, std::size_t& pos, int& day, int& month,
                  int& year);

// The first month (1-12) whose long name is not empty and whose first `length`
// characters equal those of text, compared without case; 0 when none does.
int MonthByName(std::string_view text, int length);

// Reads text by position against layout: the characters under the layout's run of D,
// of M (or of MMM, a month name) and of Y are the day, the month and the year. A layout
// without a run for a part gives the day 1, the month 0 (no date) or the current year.
// A text longer than its layout is read free-form alone. A part whose characters are
// all blank or that is not a number, and a negative year, make the positional reading
// fail; the free-form reading then decides.
bool ScanDateByMask(std::string_view layout, std::string_view text, int& day, int& month, int& year);

// An empty text is EmptyDate; otherwise ScanDateByMask.
bool TryTextToDate(std::string_view layout, std::string_view text, TDateTime& date);
// Raises EConvertError "'<text>' is not a valid date".
TDateTime TextToDate(std::string_view layout, std::string_view text);
// The day of defaultDate (its time dropped) when the text is no date.
TDateTime TextToDateOrDefault(std::string_view layout, std::string_view text, TDateTime defaultDate);

// The layout of the workstation's date order: "DD/MM/YYYY", "MM/DD/YY", "YYYY/MM/DD"
// and so on; "/" stands for the date separator.
std::string DefaultDateFormat(bool fourDigitYear);
// The edit mask of DefaultDateFormat, in the masked edit's notation, ending with the
// blank character: "!99/99/9999;1; ".
std::string DefaultDateMask(char blank, bool fourDigitYear);
