#include "dataaccess/oracle/OraSQLText.h"

#include "dataaccess/oracle/OraParser.h"
#include "framework/base/SysUtils.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The parenthesis depth of the lexemes read so far. A ")" that closes nothing
// is passed over, so unbalanced text never hides the statement's own clauses.
class TNesting {
public:
  void Track(int Code, const std::string& Lexem) {
    if (Code != lcSymbol) return;
    if (Lexem == "(")
      ++FDepth;
    else if (Lexem == ")" && FDepth > 0)
      --FDepth;
  }
  bool Outer() const { return FDepth == 0; }

private:
  int FDepth = 0;
};

// Where the blanks and comments at the end of what was read begin: a clause
// ends there, so that whatever trails it stays after it. -1 while the last
// lexeme was anything else.
class TTail {
public:
  void Note(int Code, int Start) {
    if (Code != lcBlank)
      FStart = -1;
    else if (FStart < 0)
      FStart = Start;
  }
  // Where the clause ends when the scan stopped at a lexeme beginning at
  // StopPos (the end of the text included).
  int End(int StopPos) const { return FStart >= 0 ? FStart : StopPos; }

private:
  int FStart = -1;
};

bool IsOneOf(int Code, std::initializer_list<int> Codes) {
  return std::find(Codes.begin(), Codes.end(), Code) != Codes.end();
}

std::string Commas(std::string List) {
  std::replace(List.begin(), List.end(), ';', ',');
  return List;
}

// A lexer that returns blanks (with the comments among them) as lexemes, so
// that positions mark where clauses and their trailing blanks begin.
struct TBlankParser : TOraParser {
  explicit TBlankParser(const std::string& SQL) : TOraParser(SQL.c_str()) {
    OmitBlank = false;
    OmitComment = true;
  }
};

// The position after the blank that follows the keyword just read, or, when
// no blank follows, the position right after the keyword.
int AfterBlank(TParser& Parser, bool& BlankRead) {
  std::string Lexem;
  BlankRead = Parser.GetNext(Lexem) == lcBlank;
  if (!BlankRead) Parser.Back();
  return Parser.CurrPos();
}

// Inserts List at Start, separated from a keyword that no blank follows.
void InsertList(std::string& Text, int Start, const std::string& List, bool BlankRead) {
  if (List.empty()) return;
  Text.insert(Start, BlankRead ? List : " " + List);
}

// SetOrderBy and SetGroupBy: Keyword opens the clause, Stops end the scan at
// depth 0, Words is the clause's beginning when it is added.
std::string SetByClause(const std::string& SQL, const std::string& Fields, int Keyword,
                        std::initializer_list<int> Stops, const char* Words) {
  TBlankParser Parser(SQL);
  if (Parser.ToLexem(lxSELECT) != lxSELECT) return SQL;
  TNesting Nesting;
  TTail Tail;
  int Start = -1;
  bool BlankRead = true;
  int PrevCode = lxSELECT;
  std::string Lexem;
  int Code;
  while ((Code = Parser.GetNext(Lexem)) != lcEnd) {
    if (Nesting.Outer() && IsOneOf(Code, Stops)) break;
    Tail.Note(Code, Parser.PrevPos());
    Nesting.Track(Code, Lexem);
    const bool Blank = PrevCode == lcBlank;
    PrevCode = Code;
    if (Code != Keyword || !Nesting.Outer()) continue;
    // Removing the clause takes the blank in front of the keyword with it.
    const int KeywordStart = Blank ? Parser.PrevPrevPos() : Parser.PrevPos();
    int Next = Parser.GetNext(Lexem);
    if (Next == lcBlank) Next = Parser.GetNext(Lexem);
    if (Next != lxBY) {
      Parser.Back();
      continue;
    }
    Tail.Note(Next, Parser.PrevPos());
    PrevCode = Next;
    Start = Fields.empty() ? KeywordStart : AfterBlank(Parser, BlankRead);
  }
  const int End = std::max(Tail.End(Code == lcEnd ? static_cast<int>(SQL.size()) : Parser.PrevPos()), Start);

  std::string Result = SQL;
  if (Start >= 0) {
    Result.erase(Start, End - Start);
    InsertList(Result, Start, Fields, BlankRead);
    return Result;
  }
  if (Fields.empty()) return Result;
  std::string Insert = Words + Fields;
  if (SQL.find('\r') < static_cast<std::size_t>(End)) Insert = "\r " + Insert;
  Result.insert(End, Insert);
  return Result;
}

bool IsLineComment(const std::string& Lexem) {
  return TrimLeft(Lexem).rfind("--", 0) == 0;
}

} // namespace

std::string AddWhere(const std::string& SQL, const std::string& Condition) {
  if (Trim(Condition).empty()) return SQL;
  // Comments are lexemes here, so that the condition goes in after a comment
  // that stands before the keyword it precedes.
  TOraParser Parser(SQL.c_str());
  Parser.OmitComment = false;
  if (Parser.ToLexem(lxSELECT) != lxSELECT) return SQL;
  TNesting Nesting;
  bool HasWhere = false;
  bool AfterLineComment = false;
  std::string Lexem;
  int Code;
  while ((Code = Parser.GetNext(Lexem)) != lcEnd) {
    if (Nesting.Outer() && IsOneOf(Code, {lxORDER, lxGROUP, lxUNION, lxFOR})) break;
    Nesting.Track(Code, Lexem);
    if (Code == lxWHERE && Nesting.Outer()) HasWhere = true;
    AfterLineComment = Code == lcComment && IsLineComment(Lexem);
  }
  std::string Insert = HasWhere ? " and\r  " + Condition : "\rWHERE " + Condition;
  // A line comment runs to the line's end: the insert must begin a new line.
  if (AfterLineComment && Insert[0] != '\r') Insert.insert(0, "\r");
  if (Code == lcEnd) return Trim(SQL) + Insert;
  std::string Result = SQL;
  Result.insert(Parser.PrevPos(), Insert);
  return Result;
}

std::string SetOrderBy(const std::string& SQL, const std::string& Fields) {
  return SetByClause(SQL, Commas(Fields), lxORDER, {lxFOR}, " ORDER BY ");
}

std::string SetGroupBy(const std::string& SQL, const std::string& Fields) {
  return SetByClause(SQL, Commas(Fields), lxGROUP, {lxORDER, lxUNION, lxFOR}, " GROUP BY ");
}

std::string SetSelectList(const std::string& SQL, const std::string& List) {
  TBlankParser Parser(SQL);
  if (Parser.ToLexem(lxSELECT) != lxSELECT) return SQL;
  bool BlankRead;
  const int Start = AfterBlank(Parser, BlankRead);
  TNesting Nesting;
  TTail Tail;
  std::string Lexem;
  int Code;
  while ((Code = Parser.GetNext(Lexem)) != lcEnd) {
    if (Nesting.Outer() && (Code == lxFROM || Code == lxINTO)) break;
    Tail.Note(Code, Parser.PrevPos());
    Nesting.Track(Code, Lexem);
  }
  const int End = std::max(Tail.End(Code == lcEnd ? static_cast<int>(SQL.size()) : Parser.PrevPos()), Start);
  std::string Result = SQL;
  Result.erase(Start, End - Start);
  InsertList(Result, Start, Commas(List), BlankRead);
  return Result;
}

int GetTables(const std::string& SQL, std::vector<TTableInfo>& Tables) {
  Tables.clear();
  TOraParser Parser(SQL.c_str());
  Parser.OmitComment = true;
  if (Parser.ToLexem(lxSELECT) != lxSELECT) return 0;
  TNesting Nesting;
  std::string Lexem;
  int Code;
  while ((Code = Parser.GetNext(Lexem)) != lcEnd && !(Code == lxFROM && Nesting.Outer()))
    Nesting.Track(Code, Lexem);
  if (Code == lcEnd) return 0;

  while (static_cast<int>(Tables.size()) < MaxTables) {
    TTableInfo Table;
    if (Parser.GetNext(Lexem) != lcIdent) break;
    Table.Name = Lexem;
    if (Parser.GetNext(Lexem) == lxPoint) {
      if (Parser.GetNext(Lexem) != lcIdent) break;
      Table.Name += "." + Lexem;
    } else {
      Parser.Back();
    }
    Code = Parser.GetNext(Lexem);
    if (Code == lcIdent) {
      Table.Alias = Lexem;
      Code = Parser.GetNext(Lexem);
    }
    Tables.push_back(std::move(Table));
    if (Code != lxComma) break;
  }
  return static_cast<int>(Tables.size());
}

namespace {

// Whether the statement's own rows are not the rows of its FROM list: a
// DISTINCT, a GROUP BY, or a second query joined by UNION, INTERSECT or MINUS.
bool CombinesRows(const std::string& SQL) {
  TOraParser Parser(SQL.c_str());
  Parser.OmitComment = true;
  if (Parser.ToLexem(lxSELECT) != lxSELECT) return false;
  TNesting Nesting;
  std::string Lexem;
  int Code;
  while ((Code = Parser.GetNext(Lexem)) != lcEnd) {
    Nesting.Track(Code, Lexem);
    if (!Nesting.Outer()) continue;
    if (Code == lxGROUP || Code == lxUNION) return true;
    if (Code == lcIdent &&
        (SameText(Lexem, "DISTINCT") || SameText(Lexem, "INTERSECT") || SameText(Lexem, "MINUS")))
      return true;
  }
  return false;
}

} // namespace

std::string RecordCountSQL(const std::string& SQL) {
  const std::string Unordered = SetOrderBy(SQL, "");
  if (!CombinesRows(Unordered)) return SetSelectList(Unordered, "Count(*)");
  // The statement may end in a line comment: the parenthesis goes on a line of its own.
  return "SELECT Count(*) FROM (" + Unordered + "\r)";
}
