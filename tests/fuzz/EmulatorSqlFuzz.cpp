// Feeds arbitrary bytes to the emulator's SQL lexer and to what the server
// builds on it: the tokens must cover the text exactly, in order, and the
// classification, placeholder rewrite and script split must never read past
// the text or fail on it.

#include "oci-emulator/sql/SqlLexer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  const std::string_view Sql(Text);

  std::size_t At = 0;
  for (const TSqlToken& Token : TokenizeSql(Sql)) {
    if (Token.Offset != At || Token.Length == 0) std::abort();
    At += Token.Length;
  }
  if (At != Sql.size()) std::abort();

  ClassifySql(Sql);
  const TPlaceholderText Rewritten = RewritePlaceholders(Sql);
  for (const std::string& Name : Rewritten.Names)
    if (Name.empty()) std::abort();
  for (const std::string& Statement : SplitSqlScript(Sql))
    if (Statement.empty()) std::abort();
  return 0;
}
