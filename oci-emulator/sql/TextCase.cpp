#include "oci-emulator/sql/TextCase.h"

namespace {

// Latin-1 letters are two UTF-8 bytes, 0xC3 then 0x80-0xBF (U+00C0-U+00FF);
// upper and lower case differ by 0x20 in the second byte, except for the
// multiplication and division signs and the letters without a partner.
bool IsLatinUpper(unsigned char second) {
  return second >= 0x80 && second <= 0x9E && second != 0x97;
}

bool IsLatinLower(unsigned char second) {
  return second >= 0xA0 && second <= 0xBE && second != 0xB7;
}

template <class Change> std::string ChangeCase(std::string_view text, Change change) {
  std::string result(text);
  for (std::size_t i = 0; i < result.size(); ++i) {
    auto c = static_cast<unsigned char>(result[i]);
    if (c == 0xC3 && i + 1 < result.size()) {
      ++i;
      result[i] = static_cast<char>(change(static_cast<unsigned char>(result[i]), true));
      continue;
    }
    if (c < 0x80) result[i] = static_cast<char>(change(c, false));
  }
  return result;
}

} // namespace

std::string UpperText(std::string_view text) {
  return ChangeCase(text, [](unsigned char c, bool latin) -> unsigned char {
    if (latin) return IsLatinLower(c) ? c - 0x20 : c;
    return c >= 'a' && c <= 'z' ? c - 0x20 : c;
  });
}

std::string LowerText(std::string_view text) {
  return ChangeCase(text, [](unsigned char c, bool latin) -> unsigned char {
    if (latin) return IsLatinUpper(c) ? c + 0x20 : c;
    return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
  });
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

std::size_t CharacterOffset(std::string_view text, std::size_t index) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen == index) return i;
    ++seen;
  }
  return text.size();
}
