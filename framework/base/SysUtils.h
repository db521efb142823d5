#pragma once
// Text helpers shared by every layer. Text is UTF-8; "Ansi" functions follow the
// workstation locale's letter rules (ASCII plus the Latin-1 letters), the plain
// ones touch only a to z.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Case-insensitive comparisons; the result is <0, 0 or >0.
int CompareText(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
inline bool SameText(std::string_view a, std::string_view b) {
  return CompareText(a, b) == 0;
}
inline bool AnsiSameText(std::string_view a, std::string_view b) {
  return AnsiCompareText(a, b) == 0;
}

// Trimming removes blanks and control characters (every byte up to ' ').
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Bytes of the longest start of s that takes at most maxBytes bytes and ends
// at a character boundary: a cut text is still UTF-8.
std::size_t Utf8PrefixLength(std::string_view s, std::size_t maxBytes);

// Upper-case hexadecimal, zero-padded to at least `digits` characters.
std::string IntToHex(std::uint64_t value, int digits);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
