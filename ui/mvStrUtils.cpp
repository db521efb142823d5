/*
 * Byte-string helpers for the date editors' texts.
 */
#include "ui/mvStrUtils.h"

bool CharsInSet(std::string_view text, std::string_view members) {
  return text.find_first_not_of(members) == std::string_view::npos;
}

std::string ReplaceStr(std::string_view text, std::string_view search, std::string_view replacement) {
  // An empty search would match at every position without advancing, so the text is returned as
  // is.
  if (search.empty()) return std::string(text);
  std::string result;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(search, from)) != std::string_view::npos; from = at + search.size()) {
    result.append(text, from, at - from);
    result.append(replacement);
  }
  result.append(text, from);
  return result;
}

// A negative count is caught before the size_t conversion would make it huge.
std::string MakeStr(char c, int count) {
  return count < 1 ? std::string() : std::string(static_cast<std::size_t>(count), c);
}
