/*
 * Implements the text helpers on UTF-8 byte strings without using the C locale. The plain case
 * functions touch only ASCII letters. The Ansi ones go through ChangeCase, which also maps the
 * two-byte Latin-1 letters. The comparisons upper-case both sides and then compare bytes.
 * Trimming, UTF-8 prefix cutting, hex output and printf-style formatting all work directly on
 * std::string.
 */
#include "framework/base/SysUtils.h"

#include <cstdarg>
#include <cstdio>

namespace {

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Latin-1 letters are U+00C0..U+00DE (upper) and U+00E0..U+00FE (lower), less the
// multiplication and division signs. In UTF-8 both ranges start with the byte
// 0xC3, so a case change only rewrites the second byte.
constexpr unsigned char Latin1Lead = 0xC3;

std::string ChangeCase(std::string_view s, bool upper) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    char& c = out[i];
    // ASCII bytes change case one at a time. Other bytes pass through unchanged unless they lead a
    // Latin-1 pair.
    if (static_cast<unsigned char>(c) < 0x80) {
      c = upper ? AsciiUpper(c) : AsciiLower(c);
      continue;
    }
    if (static_cast<unsigned char>(c) != Latin1Lead || i + 1 >= out.size()) continue;
    auto second = static_cast<unsigned char>(out[i + 1]);
    // Example: "é" is C3 A9; upper-casing subtracts 0x20 from A9, giving C3 89, which is "É". B7
    // and 97 are the division and multiplication signs, so they are left alone.
    if (upper && second >= 0xA0 && second <= 0xBE && second != 0xB7)
      out[i + 1] = static_cast<char>(second - 0x20);
    else if (!upper && second >= 0x80 && second <= 0x9E && second != 0x97)
      out[i + 1] = static_cast<char>(second + 0x20);
    // Skips the second byte of every 0xC3 pair, changed or not, so it is never read as a character
    // of its own.
    ++i;
  }
  return out;
}

int Compare(std::string_view a, std::string_view b) {
  int c = a.compare(b);
  // Collapses string_view::compare to exactly -1, 0 or 1.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool IsTrimmed(char c) {
  // Every byte up to and including the space counts as trimmable; bytes of 0x80 and above are
  // kept.
  return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = AsciiUpper(c);
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = AsciiLower(c);
  return out;
}

std::string AnsiUpperCase(std::string_view s) {
  return ChangeCase(s, true);
}
std::string AnsiLowerCase(std::string_view s) {
  return ChangeCase(s, false);
}

int CompareText(std::string_view a, std::string_view b) {
  return Compare(UpperCase(a), UpperCase(b));
}
int AnsiCompareText(std::string_view a, std::string_view b) {
  return Compare(AnsiUpperCase(a), AnsiUpperCase(b));
}

std::string TrimLeft(std::string_view s) {
  std::size_t first = 0;
  while (first < s.size() && IsTrimmed(s[first]))
    ++first;
  return std::string(s.substr(first));
}

std::string TrimRight(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && IsTrimmed(s[end - 1]))
    --end;
  return std::string(s.substr(0, end));
}

std::string Trim(std::string_view s) {
  return TrimRight(TrimLeft(s));
}

std::size_t Utf8PrefixLength(std::string_view s, std::size_t maxBytes) {
  // Example: "aé" (61 C3 A9) with maxBytes 2 has s[2] = A9, a continuation byte, so the length
  // drops to 1 and the cut keeps only "a". s[length] is always inside s, since length < size here.
  if (s.size() <= maxBytes) return s.size();
  std::size_t length = maxBytes;
  // Continuation bytes are 10xxxxxx; the cut goes back to the lead byte.
  while (length > 0 && (static_cast<unsigned char>(s[length]) & 0xC0) == 0x80)
    --length;
  return length;
}

std::string IntToHex(std::uint64_t value, int digits) {
  char buffer[32];
  // The asterisk takes the minimum width from digits; a value with more digits than that is
  // printed whole.
  std::snprintf(buffer, sizeof buffer, "%0*llX", digits, static_cast<unsigned long long>(value));
  return buffer;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first vsnprintf only measures, and it uses a copy because a va_list can be consumed only
  // once. A negative size from a format error gives an empty string.
  int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  // The +1 lets vsnprintf write its terminator over the string's own trailing null, so the string
  // keeps exactly size characters.
  if (size > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  return out;
}
