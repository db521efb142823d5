#pragma once
// The SQL lexer. TParser splits SQL or filter text into blanks, comments,
// identifiers, numbers, strings and symbols, and recognises the entries of a
// lexeme table (symbols and keywords) by their 1-based position in it.
//
// The text is a zero-terminated buffer owned by the caller; the lexer walks it
// by pointer without copying it and never reads past the terminating zero.
// Positions are reported as byte offsets into that buffer, so that callers can
// cut and splice the text they passed in.
//
// Dialects (filter expressions, Oracle SQL) derive from TParser and set their
// own table, comment markers and character classes in their constructors.
// Words are upper-cased before they are compared with the table, so only
// upper-case table entries ever match a word.

#include <cstdint>
#include <memory>
#include <string>

// Codes GetNext returns besides 1..LexemCount, the entries of the table.
constexpr int lcEnd = 0;
constexpr int lcSymbol = -102; // a symbol that is not in the table
constexpr int lcIdent = -103;  // also quoted identifiers
constexpr int lcNumber = -105;
constexpr int lcString = -106;
constexpr int lcBlank = -107;   // only when OmitBlank is off
constexpr int lcComment = -108; // only when OmitComment is off

class TParser {
public:
  explicit TParser(const char* Text);
  virtual ~TParser() = default;

  TParser(const TParser&) = delete;
  TParser& operator=(const TParser&) = delete;

  void SetText(const char* Text);
  void Restart();

  // Reads the next lexeme into Lexem and returns its code. A character that
  // belongs to no class raises Exception and leaves the position on it.
  int GetNext(std::string& Lexem);
  // Steps back over the last lexeme read; only one step back is possible.
  void Back();
  // Reads on until Code or the end of the text; returns the last code read.
  int ToLexem(int Code);

  // Byte offsets from the start of the text: the next character to read, where
  // the last lexeme (with the blanks and comments skipped before it) began, and
  // where the one before it began.
  int CurrPos() const { return static_cast<int>(FPos - FText); }
  int PrevPos() const { return static_cast<int>(FPrevPos - FText); }
  int PrevPrevPos() const { return static_cast<int>(FPrevPrevPos - FText); }

  bool OmitBlank = true;     // blank runs are skipped instead of returned
  bool OmitComment = false;  // comments are skipped instead of returned
  bool Uppered = true;       // a recognised keyword is returned in upper case
  bool QuotedString = false; // string lexemes keep their quote characters
  std::string CommentBegin = "/*";
  std::string CommentEnd = "*/";
  std::string LineComment = "//";

  // The entries of the lexeme table: GetNext returns 1..LexemCount for them.
  int LexemCount() const { return FLexemCount; }

protected:
  // Replaces the lexeme table: Count zero-terminated entries, static data that
  // the lexer does not own; entry i (0-based) has code i + 1.
  void SetLexems(const char* const* Lexems, int Count);

  virtual bool IsBlank(char Ch) const;
  virtual bool IsSymbol(char Ch) const;
  virtual bool IsAlpha(char Ch) const;
  virtual bool IsNumber(char Ch) const;
  virtual bool IsStringQuote(char Ch) const;
  virtual bool IsIdentQuote(char Ch) const;

private:
  bool StartsWith(const std::string& Marker) const;
  bool SkipBlanksAndComments(std::string& Lexem, int& Code);
  int ReadString(std::string& Lexem);
  int ReadQuotedIdent(std::string& Lexem);
  int ReadSymbol(std::string& Lexem);
  int FindLexem(const std::string& Text) const;

  const char* FText;
  const char* FPos;
  const char* FPrevPos;
  const char* FPrevPrevPos;
  const char* const* FLexems = nullptr;
  int FLexemCount = 0;
  std::size_t FLongestLexem = 0; // no symbol run longer than this can match
};

// The lexer of filter expressions: the comparison operators, parentheses and
// the words of boolean logic, each with a code of its own. The words are listed
// in upper case, so they are recognised however they are written.
class TBoolParser : public TParser {
public:
  explicit TBoolParser(const char* Text);
};

// Codes of TBoolParser's table.
constexpr int blEqual = 1;
constexpr int blGreater = 2;
constexpr int blLess = 3;
constexpr int blGreaterEqual = 4;
constexpr int blLessEqual = 5;
constexpr int blNotEqual = 6;
constexpr int blOpen = 7;
constexpr int blClose = 8;
constexpr int blAnd = 9;
constexpr int blOr = 10;
constexpr int blNot = 11;
constexpr int blTrue = 12;
constexpr int blFalse = 13;
constexpr int blNull = 14;

// A lexer class chosen at run time: the scanners that let their owner pick the
// dialect create their lexer through it.
using TParserClass = std::unique_ptr<TParser> (*)(const char* Text);

template <class TLexer> std::unique_ptr<TParser> CreateParser(const char* Text) {
  return std::make_unique<TLexer>(Text);
}
