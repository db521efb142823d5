// Oracle SQL as the Oracle lexer splits it: comments, quoting, "#" and "$" in
// names, parameter markers and the keywords of its table.

#include "dataaccess/oracle/OraParser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using TLexemes = std::vector<std::pair<int, std::string>>;

// Every lexeme up to the end, comments included and blanks skipped.
TLexemes Lex(const std::string& text) {
  TOraParser parser(text.c_str());
  TLexemes result;
  std::string lexem;
  for (int code = parser.GetNext(lexem); code != lcEnd; code = parser.GetNext(lexem))
    result.emplace_back(code, lexem);
  return result;
}

TEST(OraParserTest, SplitsOracleSql) {
  struct TCase {
    const char* Text;
    TLexemes Lexemes;
  };
  const TCase cases[] = {
      {"select * from dual", {{lxSELECT, "SELECT"}, {lxAsterisk, "*"}, {lxFROM, "FROM"}, {lcIdent, "dual"}}},
      {"v_total$1# + x#", {{lcIdent, "v_total$1#"}, {lcSymbol, "+"}, {lcIdent, "x#"}}},
      {"$x #y", {{lcSymbol, "$"}, {lcIdent, "x"}, {lcSymbol, "#"}, {lcIdent, "y"}}},
      // An assignment is a colon and an equals sign, never the table's " :=".
      {"x := :p", {{lcIdent, "x"}, {lxColon, ":"}, {lxEqual, "="}, {lxColon, ":"}, {lcIdent, "p"}}},
      {"where a = :1 or b = :FROM",
       {{lxWHERE, "WHERE"},
        {lcIdent, "a"},
        {lxEqual, "="},
        {lxColon, ":"},
        {lcNumber, "1"},
        {lxOR, "OR"},
        {lcIdent, "b"},
        {lxEqual, "="},
        {lxColon, ":"},
        {lxFROM, "FROM"}}},
      {"-- note\nbegin", {{lcComment, "-- note"}, {lxBEGIN, "BEGIN"}}},
      {"/* a -- b */ end;", {{lcComment, "/* a -- b */"}, {lxEND, "END"}, {lcSymbol, ";"}}},
      // "//" is no comment here: two divisions.
      {"a//b", {{lcIdent, "a"}, {lxSlash, "/"}, {lxSlash, "/"}, {lcIdent, "b"}}},
      {"'say \"\"hi\"\"'", {{lcString, "say \"\"hi\"\""}}},
      // A doubled single quote ends one string and begins the next.
      {"'it''s'", {{lcString, "it"}, {lcString, "s"}}},
      {"\"My \"\"Table\"", {{lcIdent, "\"My \""}, {lcIdent, "\"Table\""}}},
      {"select \"from\" from t",
       {{lxSELECT, "SELECT"}, {lcIdent, "\"from\""}, {lxFROM, "FROM"}, {lcIdent, "t"}}},
      {"create or replace package body",
       {{lxCREATE, "CREATE"},
        {lxOR, "OR"},
        {lxREPLACE, "REPLACE"},
        {lxPACKAGE, "PACKAGE"},
        {lxBODY, "BODY"}}},
      {"Insert Into t Returning x",
       {{lxINSERT, "INSERT"}, {lxINTO, "INTO"}, {lcIdent, "t"}, {lxRETURNING, "RETURNING"}, {lcIdent, "x"}}},
      {"group by a.b, c",
       {{lxGROUP, "GROUP"},
        {lxBY, "BY"},
        {lcIdent, "a"},
        {lxPoint, "."},
        {lcIdent, "b"},
        {lxComma, ","},
        {lcIdent, "c"}}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Lex(c.Text), c.Lexemes) << c.Text;
}

TEST(OraParserTest, KeywordsKeepTheirCaseWhenNotUppered) {
  TOraParser parser("Select");
  parser.Uppered = false;
  std::string lexem;
  EXPECT_EQ(parser.GetNext(lexem), lxSELECT);
  EXPECT_EQ(lexem, "Select");
}

TEST(OraParserTest, UnterminatedQuotesEndWithTheText) {
  EXPECT_EQ(Lex("'open"), (TLexemes{{lcString, "open"}}));
  EXPECT_EQ(Lex("\"open"), (TLexemes{{lcIdent, "\"open"}}));
  EXPECT_EQ(Lex("/* open"), (TLexemes{{lcComment, "/* open"}}));
}

} // namespace
