// Lexes arbitrary bytes with the base lexer and with a dialect that quotes
// names, has a two-character line comment and multi-character symbols, under
// every combination of the options that change how text is consumed. The
// buffer is exactly as long as the text and its zero, so address sanitizer
// catches any read past the end.

#include "dataaccess/core/CRParser.h"
#include "tests/fuzz/LexToEnd.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

class DialectParser : public TParser {
public:
  explicit DialectParser(const char* Text) : TParser(Text) {
    static const char* const Table[] = {"=", ">=", "<>", "||", ":=", "", "SELECT", "AND"};
    SetLexems(Table, static_cast<int>(std::size(Table)));
    LineComment = "--";
  }

protected:
  bool IsAlpha(char Ch) const override { return TParser::IsAlpha(Ch) || Ch == '#' || Ch == '$'; }
  bool IsStringQuote(char Ch) const override { return Ch == '\''; }
  bool IsIdentQuote(char Ch) const override { return Ch == '"'; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const TLexText Input(Data, Size);
  const char* Text = Input.Text();
  const int Length = Input.Length();

  for (int Options = 0; Options < 8; ++Options) {
    TParser Base(Text);
    DialectParser Dialect(Text);
    TParser* const Parsers[] = {&Base, &Dialect};
    for (TParser* Parser : Parsers) {
      Parser->OmitBlank = (Options & 1) != 0;
      Parser->OmitComment = (Options & 2) != 0;
      Parser->QuotedString = (Options & 4) != 0;
      LexToEnd(*Parser, Text, Length);
    }
  }
  return 0;
}
