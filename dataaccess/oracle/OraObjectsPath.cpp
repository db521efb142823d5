/*
 * Splits an attribute path into steps: ParsePath walks the text, taking a bracketed index or a
 * name up to the next "." or "[", and ParseIndex checks each index, raising "Invalid attribute
 * name" on any fault.
 */
#include "dataaccess/oracle/OraObjectsPath.h"

#include "dataaccess/oracle/OraCall.h"
#include "framework/base/SysUtils.h"

#include <limits>

namespace {

[[noreturn]] void InvalidName() {
  RaiseError("Invalid attribute name");
}

// Only decimal digits after trimming; the running value is checked after each digit, so
// "2147483648" is refused before it can overflow.
std::int32_t ParseIndex(const std::string& Text) {
  const std::string digits = Trim(Text);
  if (digits.empty()) InvalidName();
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') InvalidName();
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) InvalidName();
  }
  return static_cast<std::int32_t>(value);
}

} // namespace

std::vector<TPathStep> ParsePath(const std::string& Path) {
  std::vector<TPathStep> steps;
  std::size_t pos = 0;
  for (;;) {
    // Spaces and control characters before a step are skipped; a path holding only these gives no
    // step and is refused below.
    while (pos < Path.size() && static_cast<unsigned char>(Path[pos]) < 33)
      ++pos;
    if (pos >= Path.size()) break;
    TPathStep& step = steps.emplace_back();
    if (Path[pos] == '[') {
      const std::size_t close = Path.find(']', pos);
      if (close == std::string::npos) InvalidName();
      step.IsIndex = true;
      step.Index = ParseIndex(Path.substr(pos + 1, close - pos - 1));
      pos = close + 1;
      // The "." after "]" is optional: "[0].NAME" and "[0]NAME" both give an index, then a name.
      if (pos < Path.size() && Path[pos] == '.') ++pos;
      continue;
    }
    const std::size_t end = Path.find_first_of(".[", pos);
    step.Name = UpperCase(Trim(Path.substr(pos, end == std::string::npos ? std::string::npos : end - pos)));
    if (step.Name.empty()) InvalidName();
    if (end == std::string::npos) break;
    // A "[" is left for the next pass, so "PHONES[2]" gives the name, then the index.
    pos = Path[end] == '.' ? end + 1 : end;
    // A name ending the path with "." names nothing.
    if (Path[end] == '.' && Trim(Path.substr(pos)).empty()) InvalidName();
  }
  if (steps.empty()) InvalidName();
  return steps;
}

std::string ElementPath(int Index) {
  return "[" + std::to_string(Index) + "]";
}
