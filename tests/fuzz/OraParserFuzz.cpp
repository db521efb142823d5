// Lexes arbitrary bytes with the Oracle SQL lexer under every combination of
// the options that change how text is consumed. The buffer is exactly as long
// as the text and its zero, so address sanitizer catches any read past the
// end; every lexeme must consume text and stay inside it.

#include "dataaccess/oracle/OraParser.h"
#include "tests/fuzz/LexToEnd.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const TLexText Input(Data, Size);
  const char* Text = Input.Text();
  const int Length = Input.Length();

  for (int Options = 0; Options < 16; ++Options) {
    TOraParser Parser(Text);
    Parser.OmitBlank = (Options & 1) != 0;
    Parser.OmitComment = (Options & 2) != 0;
    Parser.QuotedString = (Options & 4) != 0;
    Parser.Uppered = (Options & 8) != 0;
    LexToEnd(Parser, Text, Length);
  }
  return 0;
}
