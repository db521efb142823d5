#pragma once
// The lexer of Oracle SQL and PL/SQL: the base lexer (CRParser.h) with Oracle's
// comments ("--" to the end of the line, "/*" to "*/"), single quotes around
// strings, double quotes around names (kept with their quotes), "#" and "$"
// inside identifiers, and a table of the symbols and keywords that the Oracle
// components look for. Keywords are found in any letter case.
//
// The table's codes are fixed: callers compare GetNext's result with them, so
// the table keeps its empty entries (which never match) in their places.

#include "dataaccess/core/CRParser.h"

// Codes of TOraParser's table.
constexpr int lxAsterisk = 1;
constexpr int lxEqual = 2;
constexpr int lxColon = 3;
constexpr int lxComma = 4;
constexpr int lxPoint = 5;
// " :=" begins with a blank, which is no symbol character, so it never matches:
// an assignment reads as lxColon then lxEqual.
constexpr int lxAssign = 6;
constexpr int lxSlash = 7;
constexpr int lxSELECT = 20;
constexpr int lxFROM = 21;
constexpr int lxWHERE = 22;
constexpr int lxORDER = 23;
constexpr int lxBY = 24;
constexpr int lxGROUP = 25;
constexpr int lxPROCEDURE = 26;
constexpr int lxFUNCTION = 27;
constexpr int lxPACKAGE = 28;
constexpr int lxTRIGGER = 29;
constexpr int lxUNION = 31;
constexpr int lxFOR = 32;
constexpr int lxBEGIN = 33;
constexpr int lxEND = 34;
constexpr int lxDECLARE = 35;
constexpr int lxIS = 36;
constexpr int lxAS = 37;
constexpr int lxAND = 38;
constexpr int lxOR = 39;
constexpr int lxCREATE = 40;
constexpr int lxREPLACE = 41;
constexpr int lxBODY = 42;
constexpr int lxINTO = 43;
constexpr int lxUPDATE = 44;
constexpr int lxDELETE = 45;
constexpr int lxINSERT = 46;
constexpr int lxRETURNING = 47;
constexpr int OraLexemCount = 47;

class TOraParser : public TParser {
public:
  explicit TOraParser(const char* Text);

protected:
  bool IsAlpha(char Ch) const override;
  bool IsStringQuote(char Ch) const override;
  bool IsIdentQuote(char Ch) const override;
};
