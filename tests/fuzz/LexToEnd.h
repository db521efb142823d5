#pragma once
// What both lexer fuzz targets share: the input as a zero-terminated text
// exactly as long as it needs to be, so that address sanitizer catches a read
// past its end, and the walk over every lexeme to its end, going on after an
// unknown character. The walk aborts (a finding) when a lexeme consumes no
// text, a position leaves the text, or a code is neither one of the lexer's
// own nor an entry of its table.

#include "dataaccess/core/CRParser.h"

#include "framework/base/Exceptions.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

inline void LexToEnd(TParser& Parser, const char* Text, int Length) {
  std::string Lexem;
  for (;;) {
    int Code;
    try {
      Code = Parser.GetNext(Lexem);
    } catch (const Exception&) {
      // The lexer stops on the unknown character; go on after it.
      const int At = Parser.CurrPos();
      if (At >= Length) std::abort();
      Text += At + 1;
      Length -= At + 1;
      Parser.SetText(Text);
      continue;
    }
    if (Parser.CurrPos() > Length) std::abort();
    if (Code == lcEnd) return;
    if (Code < lcComment || Code > Parser.LexemCount()) std::abort();
    if (Parser.CurrPos() <= Parser.PrevPos()) std::abort(); // every lexeme consumes text
  }
}

// The fuzzer's bytes as the lexers read them: up to the first zero byte, in a
// buffer exactly that long and its zero.
class TLexText {
public:
  TLexText(const std::uint8_t* Data, std::size_t Size) : FBuffer(new char[Size + 1]) {
    std::memcpy(FBuffer.get(), Data, Size);
    FBuffer[Size] = '\0';
    FLength = static_cast<int>(std::strlen(FBuffer.get()));
  }
  const char* Text() const { return FBuffer.get(); }
  int Length() const { return FLength; }

private:
  std::unique_ptr<char[]> FBuffer;
  int FLength;
};
