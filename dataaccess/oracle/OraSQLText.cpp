#include "dataaccess/oracle/OraSQLText.h"

#include "dataaccess/oracle/OraParser.h"
#include "framework/base/Exceptions.h"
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

// A lexeme of a statement read with its comments: where it begins (the blanks
// before it included) and ends, and whether it stands outside every
// parenthesis.
struct TLexeme {
  int Code;
  std::string Text;
  int Start;
  int End;
  bool Outer;
};

// The lexemes of Text. Paired tells whether every ")" closes a "(" and every
// "(" is closed.
std::vector<TLexeme> ReadLexemes(const std::string& Text, bool& Paired) {
  TOraParser Parser(Text.c_str());
  Parser.OmitComment = false;
  std::vector<TLexeme> Lexemes;
  int Depth = 0;
  Paired = true;
  std::string Lexem;
  int Code;
  while ((Code = Parser.GetNext(Lexem)) != lcEnd) {
    if (Code == lcSymbol && Lexem == "(")
      ++Depth;
    else if (Code == lcSymbol && Lexem == ")" && Depth > 0)
      --Depth;
    else if (Code == lcSymbol && Lexem == ")")
      Paired = false;
    // A ")" stands at the depth it returns to.
    const bool Outer = Depth == 0 || (Depth == 1 && Code == lcSymbol && Lexem == "(");
    Lexemes.push_back({Code, Lexem, Parser.PrevPos(), Parser.CurrPos(), Outer});
  }
  Paired = Paired && Depth == 0;
  return Lexemes;
}

bool IsWord(const TLexeme& Lexeme, const char* Word) {
  return Lexeme.Code == lcIdent && SameText(Lexeme.Text, Word);
}

bool IsSetOperator(const TLexeme& Lexeme) {
  return Lexeme.Code == lxUNION || IsWord(Lexeme, "INTERSECT") || IsWord(Lexeme, "MINUS");
}

// The clauses of a query block that follow its WHERE clause: the condition
// goes in before the first of them. START WITH and CONNECT BY are among
// them, since a WHERE clause of a hierarchical query stands before both.
bool FollowsWhere(const TLexeme& Lexeme) {
  return IsOneOf(Lexeme.Code, {lxORDER, lxGROUP, lxUNION, lxFOR}) || IsWord(Lexeme, "HAVING") ||
         IsWord(Lexeme, "START") || IsWord(Lexeme, "CONNECT");
}

bool IsLineComment(const TLexeme& Lexeme) {
  return Lexeme.Code == lcComment && IsLineComment(Lexeme.Text);
}

bool EndsInLineComment(const std::vector<TLexeme>& Lexemes) {
  return !Lexemes.empty() && IsLineComment(Lexemes.back());
}

bool IsBlankChar(char Ch) {
  return Ch == ' ' || Ch == '\t' || Ch == '\r' || Ch == '\n';
}

// The text that follows an insert keeps a blank between them.
std::string Separated(std::string Rest) {
  if (!Rest.empty() && !IsBlankChar(Rest[0])) Rest.insert(0, " ");
  return Rest;
}

// The condition as it goes into the statement: a line comment at its end
// would run over whatever follows it on the line.
std::string Closed(const std::string& Condition, bool LineComment) {
  return LineComment ? Condition + "\r" : Condition;
}

constexpr std::size_t None = static_cast<std::size_t>(-1);

// A query made of several query blocks (UNION, INTERSECT, MINUS), or one in
// parentheses, has no WHERE clause of its own: the condition restricts the
// rows of the whole as a sub-select. The closing ORDER BY of the whole (and
// what follows it) stays outside: it names the columns of the result, which
// the sub-select keeps, and an order inside a sub-select is not kept.
std::string WrapQuery(const std::string& SQL, const std::vector<TLexeme>& Lexemes, std::size_t MainSelect,
                      const std::string& Condition) {
  std::size_t LastSetOperator = None;
  for (std::size_t i = 0; i < Lexemes.size(); ++i)
    if (Lexemes[i].Outer && IsSetOperator(Lexemes[i])) LastSetOperator = i;
  // What stands before the first block (a WITH clause, the INSERT of an
  // INSERT ... SELECT) stays in front, unless that block is in parentheses.
  int Begin = 0;
  std::string Prefix;
  const bool FirstBlockIsMain =
      MainSelect != None && std::none_of(Lexemes.begin(), Lexemes.begin() + MainSelect,
                                         [](const TLexeme& L) { return L.Outer && IsSetOperator(L); });
  if (FirstBlockIsMain) {
    Begin = Lexemes[MainSelect].End - static_cast<int>(Lexemes[MainSelect].Text.size());
    if (!Trim(std::string_view(SQL).substr(0, Begin)).empty()) Prefix = SQL.substr(0, Begin);
  }
  std::size_t Tail = LastSetOperator == None ? 0 : LastSetOperator + 1;
  while (Tail < Lexemes.size() && !(Lexemes[Tail].Outer && IsOneOf(Lexemes[Tail].Code, {lxORDER, lxFOR})))
    ++Tail;
  const int End = Tail < Lexemes.size() ? Lexemes[Tail].Start : static_cast<int>(SQL.size());
  // The parenthesis goes on a line of its own: the query may end in a line comment.
  return Prefix + "SELECT * FROM (\r" + Trim(std::string_view(SQL).substr(Begin, End - Begin)) +
         "\r) WHERE " + Condition + (Tail < Lexemes.size() ? Separated(SQL.substr(End)) : "");
}

// A single query block: the condition goes into its WHERE clause, before the
// first clause that follows that one, or at the end. An existing condition and
// the added one are each put in parentheses, so that an OR in either cannot
// take in the other.
std::string JoinToWhere(const std::string& SQL, const std::vector<TLexeme>& Lexemes, std::size_t MainSelect,
                        const std::string& Condition) {
  std::size_t Stop = MainSelect + 1;
  while (Stop < Lexemes.size() && !(Lexemes[Stop].Outer && FollowsWhere(Lexemes[Stop])))
    ++Stop;
  std::size_t Where = None;
  for (std::size_t i = MainSelect + 1; i < Stop && Where == None; ++i)
    if (Lexemes[i].Outer && Lexemes[i].Code == lxWHERE) Where = i;
  const bool AtEnd = Stop == Lexemes.size();
  // At the end the trailing blanks go, so the insert follows the last lexeme;
  // before a clause it goes in front of the blanks that precede the keyword
  // (and after a comment that stands before it).
  const int InsertAt = AtEnd ? Lexemes.back().End : Lexemes[Stop].Start;
  // A line comment runs to the line's end: the insert must begin a new line.
  const std::string NewLine = IsLineComment(Lexemes[Stop - 1]) ? "\r" : "";

  std::string Head = SQL.substr(0, InsertAt);
  std::string Insert;
  std::size_t Last = Stop - 1; // the existing condition's last lexeme that is no comment
  while (Where != None && Last > Where && Lexemes[Last].Code == lcComment)
    --Last;
  if (Where == None) {
    Insert = "\rWHERE " + Condition;
  } else if (Last == Where) {
    Insert = NewLine + " " + Condition;
  } else {
    std::size_t First = Lexemes[Where].End;
    while (IsBlankChar(SQL[First]))
      ++First;
    // Comments after the existing condition stay after its parenthesis.
    const std::size_t ConditionEnd = Lexemes[Last].End;
    Head = SQL.substr(0, First) + "(" + SQL.substr(First, ConditionEnd - First) + ")" +
           SQL.substr(ConditionEnd, InsertAt - ConditionEnd);
    Insert = NewLine + " and\r  (" + Condition + ")";
  }
  if (AtEnd) return TrimLeft(Head + Insert);
  return Head + Insert + Separated(SQL.substr(InsertAt));
}

} // namespace

std::string AddWhere(const std::string& SQL, const std::string& Condition) {
  if (Trim(Condition).empty()) return SQL;
  bool Paired;
  const std::vector<TLexeme> Lexemes = ReadLexemes(SQL, Paired);
  const auto IsSelect = [](const TLexeme& Lexeme) { return Lexeme.Code == lxSELECT; };
  if (std::none_of(Lexemes.begin(), Lexemes.end(), IsSelect)) return SQL;
  bool ConditionPaired;
  const std::vector<TLexeme> AddedLexemes = ReadLexemes(Condition, ConditionPaired);
  // A ")" of the condition that closed the parenthesis around it would let the
  // rest of it join the statement's own condition with OR.
  if (!ConditionPaired) throw Exception("The parentheses of the condition do not pair up: " + Condition);
  // The parentheses added here could pair with a statement's stray ones into
  // a statement that runs and means something else; without the condition it
  // would read rows the condition excludes.
  if (!Paired) throw Exception("The parentheses of the statement do not pair up: " + SQL);
  const std::string Added = Closed(Condition, EndsInLineComment(AddedLexemes));
  std::size_t MainSelect = None;
  for (std::size_t i = 0; i < Lexemes.size() && MainSelect == None; ++i)
    if (Lexemes[i].Outer && IsSelect(Lexemes[i])) MainSelect = i;
  const bool Compound = std::any_of(Lexemes.begin(), Lexemes.end(), [](const TLexeme& Lexeme) {
    return Lexeme.Outer && IsSetOperator(Lexeme);
  });
  if (MainSelect == None || Compound) return WrapQuery(SQL, Lexemes, MainSelect, Added);
  return JoinToWhere(SQL, Lexemes, MainSelect, Added);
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
