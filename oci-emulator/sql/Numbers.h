#pragma once
// Numbers as the server keeps and writes them.
//
// Oracle keeps 38 decimal digits; the emulator keeps what SQLite does: an
// integer exactly while it fits 64 bits (18 digits always), any other value as
// a double rounded to 15 significant digits, so that decimal sums come out as
// they do on the server (0.1 + 0.2 is .3) instead of showing binary noise.

#include <string>
#include <string_view>

constexpr int KeptDigits = 15;

// value rounded to the 15 significant digits the emulator keeps.
double KeptNumber(double value);

// value rounded half away from zero, or truncated, to `places` decimal places
// (a negative number of places rounds left of the point: -2 to hundreds).
// Decimal rounding of the kept digits: 2.675 rounds to 2.68, as the server's
// decimal numbers do, not to the 2.67 a binary double would give.
double RoundDecimal(double value, int places, bool truncate = false);

// Digits left of the point in |value| (0 for |value| < 1).
int IntegerDigits(double value);

// A number as the server's default conversion writes it: no exponent from
// 1E-38 up to below 1E+38 (digits past 40 characters rounded away, as in
// .333...), no leading zero before the point (".5", "-.25"), no trailing
// zeros; outside that range 40 characters of mantissa and exponent
// ("1.0000000000000000000000000000000000E+40").
std::string NumberText(double value);

// Text to number as an implicit conversion: blanks around it are allowed;
// anything else not a number throws ORA-01722.
double NumberFromText(std::string_view text);

// A text that is an integer of at most 18 digits (blanks and a sign allowed),
// read exactly; false for anything else.
bool IntegerFromText(std::string_view text, long long& value);
