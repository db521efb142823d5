#include "dataaccess/core/CRParser.h"

#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <iterator>
#include <locale>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Lexeme {
  int Code;
  std::string Text;
  bool operator==(const Lexeme& Other) const { return Code == Other.Code && Text == Other.Text; }
};

std::ostream& operator<<(std::ostream& Out, const Lexeme& L) {
  return Out << L.Code << " «" << L.Text << "»";
}

// Every lexeme up to the end of the text, the end itself left out.
std::vector<Lexeme> LexAll(TParser& Parser) {
  std::vector<Lexeme> Result;
  std::string Text;
  for (int Code = Parser.GetNext(Text); Code != lcEnd; Code = Parser.GetNext(Text))
    Result.push_back({Code, Text});
  return Result;
}

struct Options {
  bool OmitBlank = true;
  bool OmitComment = false;
  bool QuotedString = false;
  bool Uppered = true;
};

void Apply(TParser& Parser, const Options& O) {
  Parser.OmitBlank = O.OmitBlank;
  Parser.OmitComment = O.OmitComment;
  Parser.QuotedString = O.QuotedString;
  Parser.Uppered = O.Uppered;
}

struct LexCase {
  const char* Text;
  Options Settings;
  std::vector<Lexeme> Expected;
};

void ExpectLexemes(TParser& Parser, const LexCase& Case) {
  Apply(Parser, Case.Settings);
  EXPECT_EQ(LexAll(Parser), Case.Expected) << "text: «" << Case.Text << "»";
}

constexpr Options Defaults{};
constexpr Options KeepBlanks{false, false, false, true};
constexpr Options SkipComments{true, true, false, true};
constexpr Options Quoted{true, false, true, true};

// The comparison table of filter expressions, in upper case so that words match.
class FilterParser : public TParser {
public:
  explicit FilterParser(const char* Text) : TParser(Text) {
    static const char* const Table[] = {"=", ">", "<", ">=", "<=", "<>", "(", ")", "AND", "OR", "NOT"};
    SetLexems(Table, static_cast<int>(std::size(Table)));
  }
};
constexpr int fpEqual = 1, fpGreater = 2, fpGreaterEqual = 4, fpNotEqual = 6, fpAnd = 9;

// The quoting of Oracle SQL: single quotes for strings, double quotes for names.
class QuotingParser : public TParser {
public:
  explicit QuotingParser(const char* Text) : TParser(Text) { LineComment = "--"; }

protected:
  bool IsStringQuote(char Ch) const override { return Ch == '\''; }
  bool IsIdentQuote(char Ch) const override { return Ch == '"'; }
};

// Base table codes used below.
constexpr int cMinus = 13, cDot = 14, cEqual = 19, cComma = 12;

TEST(Parser, SplitsTextIntoLexemes) {
  const LexCase Cases[] = {
      {"", Defaults, {}},
      {"select  a", Defaults, {{lcIdent, "select"}, {lcIdent, "a"}}},
      {"select  a", KeepBlanks, {{lcIdent, "select"}, {lcBlank, "  "}, {lcIdent, "a"}}},
      {"\t\r\n x ", KeepBlanks, {{lcBlank, "\t\r\n "}, {lcIdent, "x"}, {lcBlank, " "}}},
      {"_a1 b_2 ação", Defaults, {{lcIdent, "_a1"}, {lcIdent, "b_2"}, {lcIdent, "ação"}}},
      // The base table's words are stored in lower case and never match.
      {"and OR", Defaults, {{lcIdent, "and"}, {lcIdent, "OR"}}},
      // "-" is a symbol here; "--" starts no comment in the base lexer.
      {"a--b", Defaults, {{lcIdent, "a"}, {cMinus, "-"}, {cMinus, "-"}, {lcIdent, "b"}}},
      // The base table has no two-character symbols.
      {"a<=b", Defaults, {{lcIdent, "a"}, {18, "<"}, {cEqual, "="}, {lcIdent, "b"}}},
      {"{~", Defaults, {{lcSymbol, "{"}, {lcSymbol, "~"}}},
  };
  for (const LexCase& Case : Cases) {
    TParser Parser(Case.Text);
    ExpectLexemes(Parser, Case);
  }
}

TEST(Parser, ReadsComments) {
  const LexCase Cases[] = {
      {"a//b", Defaults, {{lcIdent, "a"}, {lcComment, "//b"}}},
      {"/* x */ y", Defaults, {{lcComment, "/* x */"}, {lcIdent, "y"}}},
      {"/* x */ y", SkipComments, {{lcIdent, "y"}}},
      // Blanks skipped before a comment belong to it; a line comment stops at the line end.
      {"a // c\nb", Defaults, {{lcIdent, "a"}, {lcComment, " // c"}, {lcIdent, "b"}}},
      {"a // c\r\nb", SkipComments, {{lcIdent, "a"}, {lcIdent, "b"}}},
      // An unterminated comment runs to the end of the text.
      {"a /* x", Defaults, {{lcIdent, "a"}, {lcComment, " /* x"}}},
      {"a /* x", SkipComments, {{lcIdent, "a"}}},
      // The end marker cannot share the begin marker's star.
      {"/*/ b", Defaults, {{lcComment, "/*/ b"}}},
      {"/**/b", Defaults, {{lcComment, "/**/"}, {lcIdent, "b"}}},
  };
  for (const LexCase& Case : Cases) {
    TParser Parser(Case.Text);
    ExpectLexemes(Parser, Case);
  }
}

TEST(Parser, ReadsStrings) {
  const LexCase Cases[] = {
      // A doubled quote ends one string and begins the next.
      {"'it''s'", Defaults, {{lcString, "it"}, {lcString, "s"}}},
      {"'it''s'", Quoted, {{lcString, "'it'"}, {lcString, "'s'"}}},
      // Only the quote that opened a string closes it.
      {"'say \"hi\"' x", Defaults, {{lcString, "say \"hi\""}, {lcIdent, "x"}}},
      {"\"it's\"", Quoted, {{lcString, "\"it's\""}}},
      // An unterminated string runs to the end of the text.
      {"x = 'abc", Defaults, {{lcIdent, "x"}, {cEqual, "="}, {lcString, "abc"}}},
      {"'abc", Quoted, {{lcString, "'abc"}}},
      {"''", Defaults, {{lcString, ""}}},
  };
  for (const LexCase& Case : Cases) {
    TParser Parser(Case.Text);
    ExpectLexemes(Parser, Case);
  }
}

TEST(Parser, ReadsNumbersWithPointAsSeparator) {
  const LexCase Cases[] = {
      {"12.5", Defaults, {{lcNumber, "12.5"}}},
      {"12.", Defaults, {{lcNumber, "12"}, {cDot, "."}}},
      {"1.2.3", Defaults, {{lcNumber, "1.2"}, {cDot, "."}, {lcNumber, "3"}}},
      // No sign and no exponent belong to a number.
      {"-1e5", Defaults, {{cMinus, "-"}, {lcNumber, "1"}, {lcIdent, "e5"}}},
  };
  for (const LexCase& Case : Cases) {
    TParser Parser(Case.Text);
    ExpectLexemes(Parser, Case);
  }
}

TEST(Parser, NumbersIgnoreTheWorkstationDecimalComma) {
  struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  const std::locale Saved = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  TParser Parser("12.5 3,5");
  const std::vector<Lexeme> Lexemes = LexAll(Parser);
  std::locale::global(Saved);
  EXPECT_EQ(Lexemes,
            (std::vector<Lexeme>{{lcNumber, "12.5"}, {lcNumber, "3"}, {cComma, ","}, {lcNumber, "5"}}));
}

TEST(Parser, DialectTableMatchesKeywordsAndLongestSymbols) {
  const LexCase Cases[] = {
      {"x>=5", Defaults, {{lcIdent, "x"}, {fpGreaterEqual, ">="}, {lcNumber, "5"}}},
      {"=>", Defaults, {{fpEqual, "="}, {fpGreater, ">"}}},
      {"<>=", Defaults, {{fpNotEqual, "<>"}, {fpEqual, "="}}},
      // Symbols outside the table are single characters, even inside a run.
      {">!=", Defaults, {{fpGreater, ">"}, {lcSymbol, "!"}, {fpEqual, "="}}},
      {"a and b", Defaults, {{lcIdent, "a"}, {fpAnd, "AND"}, {lcIdent, "b"}}},
      {"a and b", Options{true, false, false, false}, {{lcIdent, "a"}, {fpAnd, "and"}, {lcIdent, "b"}}},
      // Identifiers that are not keywords keep their case.
      {"Andes", Defaults, {{lcIdent, "Andes"}}},
  };
  for (const LexCase& Case : Cases) {
    FilterParser Parser(Case.Text);
    ExpectLexemes(Parser, Case);
  }
}

TEST(Parser, DialectQuotingAndLineComment) {
  const LexCase Cases[] = {
      {"\"My Col\" -- note\nx", Defaults, {{lcIdent, "\"My Col\""}, {lcComment, " -- note"}, {lcIdent, "x"}}},
      {"'a\"b' \"c'd\"", Defaults, {{lcString, "a\"b"}, {lcIdent, "\"c'd\""}}},
      {"\"open", Defaults, {{lcIdent, "\"open"}}},
      {"a//b", Defaults, {{lcIdent, "a"}, {15, "/"}, {15, "/"}, {lcIdent, "b"}}},
  };
  for (const LexCase& Case : Cases) {
    QuotingParser Parser(Case.Text);
    ExpectLexemes(Parser, Case);
  }
}

TEST(Parser, ParserClassCreatesTheDialect) {
  const TParserClass Class = &CreateParser<FilterParser>;
  std::unique_ptr<TParser> Parser = Class(">=");
  std::string Lexem;
  EXPECT_EQ(Parser->GetNext(Lexem), fpGreaterEqual);
}

TEST(Parser, UnknownCharacterRaisesWithItsCode) {
  const struct {
    const char* Text;
    std::string Message;
  } Cases[] = {
      {"a\x07", "Parser: The unknown symbol '\x07'  $07"},
      {"a\x7F", "Parser: The unknown symbol '\x7F'  $7F"},
      {"a \x1B", "Parser: The unknown symbol '\x1B'  $1B"},
  };
  for (const auto& Case : Cases) {
    TParser Parser(Case.Text);
    std::string Lexem;
    Parser.GetNext(Lexem);
    try {
      Parser.GetNext(Lexem);
      ADD_FAILURE() << "no exception for " << Case.Message;
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), Case.Message);
      EXPECT_EQ(Parser.CurrPos(), static_cast<int>(std::string(Case.Text).size()) - 1);
    }
  }
}

TEST(Parser, PositionsAreOffsetsOfLexemeStarts) {
  TParser Parser("select  a, b");
  std::string Lexem;
  Parser.GetNext(Lexem);
  EXPECT_EQ(Parser.CurrPos(), 6);
  EXPECT_EQ(Parser.PrevPos(), 0);
  Parser.GetNext(Lexem);
  EXPECT_EQ(Lexem, "a");
  // The lexeme's start includes the blanks skipped before it.
  EXPECT_EQ(Parser.PrevPos(), 6);
  EXPECT_EQ(Parser.PrevPrevPos(), 0);
  EXPECT_EQ(Parser.CurrPos(), 9);
}

TEST(Parser, BackRereadsTheLastLexeme) {
  TParser Parser("a + b");
  std::string Lexem;
  Parser.GetNext(Lexem);
  ASSERT_EQ(Parser.GetNext(Lexem), 11);
  Parser.Back();
  EXPECT_EQ(Parser.GetNext(Lexem), 11);
  EXPECT_EQ(Lexem, "+");
  EXPECT_EQ(Parser.GetNext(Lexem), lcIdent);
  EXPECT_EQ(Lexem, "b");

  Parser.Restart();
  Parser.GetNext(Lexem);
  EXPECT_EQ(Lexem, "a");
  Parser.SetText("z");
  Parser.GetNext(Lexem);
  EXPECT_EQ(Lexem, "z");
}

TEST(Parser, ToLexemStopsAtTheCodeOrTheEnd) {
  TParser Parser("a, b, c");
  EXPECT_EQ(Parser.ToLexem(cComma), cComma);
  EXPECT_EQ(Parser.CurrPos(), 2);
  EXPECT_EQ(Parser.ToLexem(cEqual), lcEnd);
  EXPECT_EQ(Parser.CurrPos(), 7);
}

TEST(Parser, EndOfTextKeepsTrailingBlanks) {
  TParser Parser("a  ");
  std::string Lexem;
  Parser.GetNext(Lexem);
  EXPECT_EQ(Parser.GetNext(Lexem), lcEnd);
  EXPECT_EQ(Lexem, "  ");
}

} // namespace
