// Reads arbitrary bytes as a tnsnames.ora text. The buffer is exactly as long
// as the text and its zero, so address sanitizer catches any read past the
// end. The lexer's error on a byte it does not know is an expected outcome;
// anything else thrown is a finding, and so is a listed name that is empty or
// holds a character other than those of words, numbers, "-" and ".".

#include "dataaccess/oracle/OraConnectDialog.h"
#include "framework/base/Exceptions.h"
#include "tests/fuzz/LexToEnd.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool IsNameCharacter(char Ch) {
  const auto Byte = static_cast<unsigned char>(Ch);
  return Byte >= 128 || std::isalnum(Byte) || Ch == '_' || Ch == '-' || Ch == '.';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const TLexText Input(Data, Size);
  std::vector<std::string> Names;
  try {
    Names = TnsAliasNames(Input.Text());
  } catch (const Exception&) {
    return 0;
  }
  for (const std::string& Name : Names)
    if (Name.empty() || !std::all_of(Name.begin(), Name.end(), IsNameCharacter)) std::abort();
  return 0;
}
