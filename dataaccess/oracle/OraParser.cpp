#include "dataaccess/oracle/OraParser.h"

namespace {

// clang-format off
const char* const OraLexems[OraLexemCount] = {
    "*", "=", ":", ",", ".", " :=", "/",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "SELECT", "FROM", "WHERE", "ORDER", "BY", "GROUP", "PROCEDURE", "FUNCTION", "PACKAGE", "TRIGGER", "",
    "UNION", "FOR", "BEGIN", "END", "DECLARE", "IS", "AS", "AND", "OR", "CREATE", "REPLACE", "BODY",
    "INTO", "UPDATE", "DELETE", "INSERT", "RETURNING",
};
// clang-format on

} // namespace

TOraParser::TOraParser(const char* Text) : TParser(Text) {
  SetLexems(OraLexems, OraLexemCount);
  CommentBegin = "/*";
  CommentEnd = "*/";
  LineComment = "--";
}

// "#" and "$" stay symbol characters, so they continue a name but never begin one.
bool TOraParser::IsAlpha(char Ch) const {
  return TParser::IsAlpha(Ch) || Ch == '#' || Ch == '$';
}

bool TOraParser::IsStringQuote(char Ch) const {
  return Ch == '\'';
}

bool TOraParser::IsIdentQuote(char Ch) const {
  return Ch == '"';
}
