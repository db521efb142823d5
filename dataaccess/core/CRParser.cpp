#include "dataaccess/core/CRParser.h"

#include "framework/base/Exceptions.h"
#include "framework/base/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The base table stores its words in lower case on purpose: words are
// upper-cased before the comparison, so "and", "or" and "not" stay identifiers
// here and only dialects that list them in upper case treat them as keywords.
const char* const BaseLexems[] = {
    "!", "\"", "#", "$", "%", "&", "'", "(",  ")", "*", "+", ",", "-",   ".",  "/",   ":",
    ";", "<",  "=", ">", "?", "@", "[", "\\", "]", "^", "_", "`", "and", "or", "not",
};

const char* const BoolLexems[] = {
    "=", ">", "<", ">=", "<=", "<>", "(", ")", "AND", "OR", "NOT", "TRUE", "FALSE", "NULL",
};

unsigned char AsByte(char Ch) {
  return static_cast<unsigned char>(Ch);
}

} // namespace

TParser::TParser(const char* Text) : FText(Text) {
  SetLexems(BaseLexems, static_cast<int>(std::size(BaseLexems)));
  Restart();
}

void TParser::SetText(const char* Text) {
  FText = Text;
  Restart();
}

void TParser::Restart() {
  FPos = FText;
  FPrevPos = FText;
  FPrevPrevPos = FText;
}

void TParser::SetLexems(const char* const* Lexems, int Count) {
  FLexems = Lexems;
  FLexemCount = Count;
  FLongestLexem = 0;
  for (int i = 0; i < Count; ++i)
    FLongestLexem = std::max(FLongestLexem, std::strlen(Lexems[i]));
}

bool TParser::IsBlank(char Ch) const {
  return Ch == '\t' || Ch == '\n' || Ch == '\r' || Ch == ' ';
}

bool TParser::IsSymbol(char Ch) const {
  unsigned char C = AsByte(Ch);
  return (C >= 33 && C <= 47) || (C >= 58 && C <= 64) || (C >= 91 && C <= 94) || C == 96 ||
         (C >= 123 && C <= 126);
}

// Bytes from 128 up are letters, so the bytes of a UTF-8 sequence continue a word.
bool TParser::IsAlpha(char Ch) const {
  unsigned char C = AsByte(Ch);
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C >= 128;
}

bool TParser::IsNumber(char Ch) const {
  return Ch >= '0' && Ch <= '9';
}

bool TParser::IsStringQuote(char Ch) const {
  return Ch == '"' || Ch == '\'';
}

bool TParser::IsIdentQuote(char Ch) const {
  return false;
}

int TParser::GetNext(std::string& Lexem) {
  FPrevPrevPos = FPrevPos;
  FPrevPos = FPos;
  Lexem.clear();
  int Result;
  if (SkipBlanksAndComments(Lexem, Result)) return Result;

  Lexem.clear();
  const char Ch = *FPos;
  if (IsSymbol(Ch)) {
    if (IsStringQuote(Ch)) return ReadString(Lexem);
    if (!IsIdentQuote(Ch)) return ReadSymbol(Lexem);
    Result = ReadQuotedIdent(Lexem);
  } else if (IsAlpha(Ch) || Ch == '_') {
    while (*FPos != 0 && (IsAlpha(*FPos) || IsNumber(*FPos) || *FPos == '_'))
      Lexem += *FPos++;
    Result = lcIdent;
  } else if (IsNumber(Ch)) {
    // The separator is always ".": SQL and filter text do not follow the
    // workstation's number format, where a decimal comma would split lists.
    while (*FPos != 0 && IsNumber(*FPos))
      Lexem += *FPos++;
    if (FPos[0] == '.' && FPos[1] != 0 && IsNumber(FPos[1])) {
      Lexem += *FPos++;
      while (*FPos != 0 && IsNumber(*FPos))
        Lexem += *FPos++;
    }
    return lcNumber;
  } else {
    throw Exception("Parser: The unknown symbol '" + std::string(1, Ch) + "'  $" + IntToHex(AsByte(Ch), 2));
  }

  const std::string Upper = AnsiUpperCase(Lexem);
  if (int Keyword = FindLexem(Upper); Keyword > 0) {
    if (Uppered) Lexem = Upper;
    return Keyword;
  }
  return Result;
}

// Blanks and comments skipped before a lexeme stay in Lexem, so that with
// OmitBlank off the returned lexemes still add up to the whole text.
bool TParser::SkipBlanksAndComments(std::string& Lexem, int& Result) {
  for (;;) {
    while (*FPos != 0 && IsBlank(*FPos))
      Lexem += *FPos++;
    if (!OmitBlank && !Lexem.empty()) {
      Result = lcBlank;
      return true;
    }
    if (*FPos == 0) {
      Result = lcEnd;
      return true;
    }

    bool Comment = false;
    if (StartsWith(LineComment)) {
      Comment = true;
      while (*FPos != 0 && *FPos != '\n' && *FPos != '\r')
        Lexem += *FPos++;
    }
    if (StartsWith(CommentBegin)) {
      // The end marker is looked for only after the begin marker, so that
      // "/*/" opens a comment instead of being one.
      Comment = true;
      Lexem += CommentBegin;
      FPos += CommentBegin.size();
      while (*FPos != 0 && !StartsWith(CommentEnd))
        Lexem += *FPos++;
      if (*FPos != 0) {
        Lexem += CommentEnd;
        FPos += CommentEnd.size();
      }
    }
    if (!Comment) return false;
    if (!OmitComment) {
      Result = lcComment;
      return true;
    }
  }
}

// strncmp stops at the text's terminating zero, so a marker longer than what
// is left of the text never reads past it.
bool TParser::StartsWith(const std::string& Marker) const {
  return !Marker.empty() && std::strncmp(FPos, Marker.c_str(), Marker.size()) == 0;
}

// Only the quote that opened a string closes it, so either quote character can
// appear inside a string delimited by the other. A doubled quote is no escape:
// it ends one string and begins the next.
int TParser::ReadString(std::string& Lexem) {
  const char Quote = *FPos++;
  if (QuotedString) Lexem += Quote;
  while (*FPos != 0 && *FPos != Quote)
    Lexem += *FPos++;
  if (*FPos != 0) {
    ++FPos;
    if (QuotedString) Lexem += Quote;
  }
  return lcString;
}

int TParser::ReadQuotedIdent(std::string& Lexem) {
  Lexem += *FPos++;
  while (*FPos != 0 && !IsIdentQuote(*FPos))
    Lexem += *FPos++;
  if (*FPos != 0) Lexem += *FPos++;
  return lcIdent;
}

// Symbols are matched greedily: of the symbol characters that follow, the
// longest run that is a table entry wins; a symbol outside the table is one
// character long.
int TParser::ReadSymbol(std::string& Lexem) {
  std::string Run;
  const char* P = FPos;
  int Result = lcSymbol;
  std::size_t Length = 1;
  do {
    Run += *P++;
    if (int Found = FindLexem(Run); Found > 0) {
      Result = Found;
      Length = Run.size();
    }
  } while (Run.size() < FLongestLexem && *P != 0 && IsSymbol(*P));
  Lexem.assign(FPos, Length);
  FPos += Length;
  return Result;
}

int TParser::FindLexem(const std::string& Text) const {
  for (int i = 0; i < FLexemCount; ++i)
    if (Text == FLexems[i]) return i + 1;
  return 0;
}

void TParser::Back() {
  FPos = FPrevPos;
}

int TParser::ToLexem(int Code) {
  std::string Lexem;
  int Result;
  do {
    Result = GetNext(Lexem);
  } while (Result != Code && Result != lcEnd);
  return Result;
}

TBoolParser::TBoolParser(const char* Text) : TParser(Text) {
  SetLexems(BoolLexems, static_cast<int>(std::size(BoolLexems)));
}
