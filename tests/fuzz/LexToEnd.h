#pragma once
// The walk both lexer fuzz targets make: every lexeme to the end of a text,
// going on after an unknown character. It aborts (a finding) when a lexeme
// consumes no text, a position leaves the text, or a code is neither one of
// the lexer's own nor an entry of its table. Text must be Length bytes and a zero, exactly, so that
// address sanitizer catches a read past its end.

#include "dataaccess/core/CRParser.h"

#include "framework/base/Exceptions.h"

#include <cstdlib>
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
