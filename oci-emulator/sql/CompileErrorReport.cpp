#include "oci-emulator/sql/CompileErrorReport.h"

namespace {

// RPad(text, width): blanks added, or the text cut, to width characters.
std::string RPad(std::string text, std::size_t width) {
  // Counts characters, not bytes, as RPad does in a multibyte database.
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (characters == width) {
      text.resize(i);
      return text;
    }
    ++characters;
  }
  text.append(width - characters, ' ');
  return text;
}

std::string LTrim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

} // namespace

// Line feeds are single bytes that never occur inside a UTF-8 character, so
// splitting the bytes splits the characters as InStr does.
std::string CompileErrorReport(const std::vector<TReportedError>& errors) {
  std::string report;
  for (const TReportedError& error : errors) {
    report += RPad(error.Line + "/" + error.Position, 8);
    if (!error.Text) continue;
    const std::string& text = *error.Text;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      const std::size_t length = (end == std::string::npos ? text.size() : end) - start;
      if (end == std::string::npos || length > 0) {
        if (start > 0) report.append(10, ' ');
        report += LTrim(text.substr(start, length)) + '\r';
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return report;
}
