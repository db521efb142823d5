#pragma once
// String routines of the date utilities and the date editors, on byte strings:
// each byte counts as one character, so these are meant for the ASCII texts of
// dates, formats and edit masks.

#include <string>
#include <string_view>

// True when every byte of text is one of the bytes of members; an empty text
// is True whatever the set.
bool CharsInSet(std::string_view text, std::string_view members);

// Every occurrence of search replaced, scanning left to right; what was put
// in is not scanned again, so "aaaa" with "aa" → "a" gives "aa". The search
// is case-sensitive; an empty search string leaves the text unchanged.
std::string ReplaceStr(std::string_view text, std::string_view search, std::string_view replacement);

// count copies of c; empty for a count below 1.
std::string MakeStr(char c, int count);
