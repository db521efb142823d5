/*
 * Turns the text of an anonymous PL/SQL block into a TBlockPlan of SQL statements the server can
 * run. The text is tokenized once into significant words that keep their byte offsets.
 * TBlockReader walks those words and accepts either the client's compile-error block or a BEGIN
 * ... END; block of NULL, assignments, OPEN ... FOR and SELECT ... INTO. For each statement it
 * records the kind, line and column, host-variable targets and an SQL query cut from the original
 * text. Every refusal is an EOciError built by BlockCompileError with the offending word's line
 * and column.
 */
#include "oci-emulator/sql/PlSqlBlocks.h"

#include "oci-emulator/sql/SqlLexer.h"
#include "oci-emulator/sql/TextCase.h"

#include <algorithm>
#include <initializer_list>
#include <set>

namespace {

// Offset and Length locate the token in the original text, so queries are copied from the source
// as written, while Upper serves only for matching.
struct TWord {
  TSqlTokenKind Kind;
  std::string Upper; // upper-cased text
  std::size_t Offset, Length;
  std::size_t End() const { return Offset + Length; }
  // A string literal never matches a keyword or symbol, so a quoted 'END' stays data.
  bool Is(const char* text) const { return Kind != TSqlTokenKind::String && Upper == text; }
};

// Keeps every token except blanks and comments, in order.
std::vector<TWord> Significant(std::string_view sql) {
  std::vector<TWord> words;
  for (const TSqlToken& token : TokenizeSql(sql))
    if (token.Kind != TSqlTokenKind::Space && token.Kind != TSqlTokenKind::Comment)
      words.push_back(
          {token.Kind, UpperText(sql.substr(token.Offset, token.Length)), token.Offset, token.Length});
  return words;
}

// True only when the words begin with every expected word in turn; fewer words than expected is
// false.
bool Starts(const std::vector<TWord>& words, std::initializer_list<const char*> expected) {
  std::size_t i = 0;
  for (const char* word : expected) {
    if (i >= words.size() || !words[i].Is(word)) return false;
    ++i;
  }
  return true;
}

// Indexes past this are out of every host array's range; the exact value
// does not matter beyond that.
constexpr long long IndexLimit = 1'000'000'000'000LL;

// The block a client sends for the compilation errors of a stored unit
// (CompileErrorReport.h), and its cursor's query.
const char* const CompileErrorBlock =
    "declare CURSOR Cur IS SELECT Line,Position,Text FROM User_Errors WHERE Name = :Name and Type = :Type "
    "ORDER BY Sequence; Rec User_Errors%ROWTYPE; StartPos INTEGER; EndPos INTEGER; "
    "begin :Res := ''; for Rec in Cur loop :Res := :Res || RPad(Rec.Line || '/' || Rec.Position, 8); "
    "StartPos := 1; EndPos := 1; while EndPos > 0 and StartPos <= Length(Rec.Text) loop "
    "EndPos := InStr(Rec.Text, Chr(10), StartPos); if EndPos > 0 then if EndPos <> StartPos then "
    "if StartPos > 1 then :Res := :Res || RPad(' ', 10); end if; "
    ":Res := :Res || LTrim(SubStr(Rec.Text, StartPos, EndPos - StartPos)) || Chr(13); end if; "
    "else if StartPos > 1 then :Res := :Res || RPad(' ', 10); end if; "
    ":Res := :Res || LTrim(SubStr(Rec.Text, StartPos)) || Chr(13); end if; "
    "StartPos := EndPos + 1; end loop; end loop; end;";
// The cursor's SELECT, run in place of the whole compile-error block.
const char* const CompileErrorQuery =
    "SELECT Line,Position,Text FROM User_Errors WHERE Name = :Name and Type = :Type ORDER BY Sequence";

// Appended to every PLS-00103 raised by Unexpected, naming the statements the reader accepts.
const char* const StatementsRun =
    "this server runs NULL, :variable := expression, OPEN :cursor FOR SELECT ... "
    "and SELECT ... INTO :variables FROM ... in BEGIN ... END blocks";

// Holds the text as a string_view, so the text must outlive the reader; PlanBlock keeps the reader
// within one expression.
class TBlockReader {
public:
  explicit TBlockReader(std::string_view sql) : FSql(sql), FWords(Significant(sql)) {}

  TBlockPlan Read() {
    TBlockPlan plan;
    // These twelve words choose the compile-error path, and from there the whole block must match
    // it.
    if (Starts(FWords, {"DECLARE", "CURSOR", "CUR", "IS", "SELECT", "LINE", ",", "POSITION", ",", "TEXT",
                        "FROM", "USER_ERRORS"})) {
      plan.Statements.push_back(CompileErrorReport());
      return plan;
    }
    if (FWords.empty() || !FWords[0].Is("BEGIN")) throw Unexpected(0);
    // The block ends with END and its ";".
    const std::size_t end = FWords.size();
    if (!FWords[end - 1].Is(";")) throw Unexpected(end);
    // "BEGIN END;" passes these checks with three words, but its empty body is then refused at the
    // END.
    if (end < 3 || !FWords[end - 2].Is("END")) throw Unexpected(end - 1);
    const std::size_t body = end - 2; // the END
    std::size_t from = 1;
    if (from == body) throw Unexpected(body);
    // Splits the body at each ";" into ranges [from, to) that leave out the ";". A string literal
    // holding ";" is a single word and does not split. "BEGIN :x := 1; END;" has eight words and
    // body 6, giving one statement of words 1 to 4.
    while (from < body) {
      std::size_t to = from;
      while (to < body && !FWords[to].Is(";"))
        ++to;
      // A last statement with no ";" is reported at END, and an empty statement (";;") at its ";".
      if (to == body) throw Unexpected(body);
      if (to == from) throw Unexpected(to);
      plan.Statements.push_back(Statement(from, to));
      from = to + 1;
    }
    return plan;
  }

private:
  struct TPlace {
    std::size_t Line, Column;
  };

  // Where word `at` stands (the end of the text past the last word), as
  // Oracle counts lines and columns from 1.
  TPlace Place(std::size_t at) const {
    const std::size_t offset = at < FWords.size() ? FWords[at].Offset : FSql.size();
    const std::string_view before = FSql.substr(0, offset);
    const std::size_t lineStart = before.rfind('\n');
    return {1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')),
            lineStart == std::string_view::npos ? offset + 1 : offset - lineStart};
  }

  EOciError Error(std::size_t at, const std::string& message) const {
    const TPlace place = Place(at);
    return BlockCompileError(place.Line, place.Column, message);
  }

  EOciError Unexpected(std::size_t at) const {
    // A position past the last word reports "end-of-file".
    const std::string symbol = at < FWords.size() ? FWords[at].Upper : "end-of-file";
    return Error(at, "PLS-00103: Encountered the symbol \"" + symbol + "\": " + StatementsRun);
  }

  // The client's compile-error block, word for word; any other block that
  // begins like it is refused where it departs from it.
  TBlockStatement CompileErrorReport() const {
    // Words are compared by kind and upper-cased text, so the client's spacing, comments and
    // letter case may vary.
    const std::vector<TWord> expected = Significant(CompileErrorBlock);
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (i >= FWords.size() || FWords[i].Kind != expected[i].Kind || FWords[i].Upper != expected[i].Upper)
        throw Unexpected(i);
    // Trailing words are refused at the first extra one.
    if (FWords.size() > expected.size()) throw Unexpected(expected.size());
    // Word 4 is the cursor's SELECT, so the statement is placed there. Its result goes to the
    // target named RES.
    TBlockStatement statement = At(4, TBlockStep::CompileErrorReport); // the cursor's SELECT
    statement.Query = CompileErrorQuery;
    statement.Targets.push_back({"RES"});
    return statement;
  }

  TBlockStatement At(std::size_t word, TBlockStep kind) const {
    TBlockStatement statement;
    statement.Kind = kind;
    const TPlace place = Place(word);
    statement.Line = place.Line;
    statement.Column = place.Column;
    return statement;
  }

  TBlockStatement Statement(std::size_t from, std::size_t to) const {
    const TWord& first = FWords[from];
    // NULL must stand alone in its statement.
    if (first.Is("NULL") && to == from + 1) return At(from, TBlockStep::Null);
    // Any statement that starts with a placeholder is read as an assignment.
    if (first.Kind == TSqlTokenKind::Placeholder) return Assignment(from, to);
    if (first.Is("OPEN")) return Open(from, to);
    if (first.Is("SELECT")) return SelectInto(from, to);
    throw Unexpected(from);
  }

  TBlockStatement Assignment(std::size_t from, std::size_t to) const {
    TBlockStatement statement = At(from, TBlockStep::Assign);
    TBlockVariable target;
    // The lexer gives ":" and "=" as two words, so their offsets are compared to refuse ": =".
    const std::size_t colon = Variable(from, to, target);
    // ":=" is one symbol: no blank between its characters.
    if (colon + 1 >= to || !FWords[colon].Is(":") || !FWords[colon + 1].Is("=") ||
        FWords[colon + 1].Offset != FWords[colon].End())
      throw Unexpected(colon);
    const std::size_t expression = colon + 2;
    if (expression == to) throw Unexpected(to);
    CheckExpression(expression, to);
    statement.Targets.push_back(target);
    // The assignment runs as a one-row query: ":r := 1 + 2" becomes "SELECT 1 + 2 FROM DUAL", and
    // the value goes to the target.
    statement.Query = "SELECT " + Text(expression, to, statement) + " FROM DUAL";
    return statement;
  }

  TBlockStatement Open(std::size_t from, std::size_t to) const {
    TBlockStatement statement = At(from, TBlockStep::Open);
    if (from + 1 >= to || FWords[from + 1].Kind != TSqlTokenKind::Placeholder) throw Unexpected(from + 1);
    TBlockVariable cursor;
    const std::size_t next = Variable(from + 1, to, cursor);
    if (cursor.Element)
      throw Error(from + 1, "PLS-00382: expression is of wrong type: a cursor is a host variable");
    if (next >= to || !FWords[next].Is("FOR")) throw Unexpected(next);
    if (next + 1 >= to || !FWords[next + 1].Is("SELECT")) throw Unexpected(next + 1);
    statement.Targets.push_back(cursor);
    // The cursor's query runs from SELECT to the end of the statement.
    statement.Query = Text(next + 1, to, statement);
    return statement;
  }

  TBlockStatement SelectInto(std::size_t from, std::size_t to) const {
    TBlockStatement statement = At(from, TBlockStep::SelectInto);
    std::size_t into = to;
    int depth = 0;
    // Takes the first INTO outside parentheses, so an INTO inside a subquery of the select list is
    // passed over.
    for (std::size_t i = from + 1; i < to && into == to; ++i) {
      if (FWords[i].Is("(")) ++depth;
      if (FWords[i].Is(")")) --depth;
      if (depth == 0 && FWords[i].Is("INTO")) into = i;
    }
    if (into == to) throw Error(from, "PLS-00428: an INTO clause is expected in this SELECT statement");
    std::size_t next = into + 1;
    // Reads comma-separated placeholders, plain or elements, and requires FROM right after the
    // last one.
    for (;;) {
      if (next >= to || FWords[next].Kind != TSqlTokenKind::Placeholder) throw Unexpected(next);
      TBlockVariable target;
      next = Variable(next, to, target);
      statement.Targets.push_back(target);
      if (next >= to || !FWords[next].Is(",")) break;
      ++next;
    }
    if (next >= to || !FWords[next].Is("FROM")) throw Unexpected(next);
    // Drops the INTO clause: "SELECT a, b INTO :x, :y FROM t" becomes "SELECT a, b FROM t", with
    // targets :x and :y in that order.
    statement.Query = Text(from, into, statement) + " " + Text(next, to, statement);
    return statement;
  }

  // Reads the variable whose placeholder is word i; the word after it.
  std::size_t Variable(std::size_t i, std::size_t to, TBlockVariable& variable) const {
    variable.Name = PlaceholderName(FSql.substr(FWords[i].Offset, FWords[i].Length));
    // Such a name would be taken for an element's stand-in (Text).
    if (variable.Name.find('(') != std::string::npos) throw Unexpected(i);
    // A placeholder not followed by "(" is a plain variable.
    if (i + 1 >= to || !FWords[i + 1].Is("(")) return i + 1;
    std::size_t at = i + 2;
    // An element's index is an optional sign, a digits-only number (no point or exponent), then
    // ")". ":t(-3)" gives Index -3 and returns the word after ")".
    const bool negative = at < to && FWords[at].Is("-");
    if (at < to && (FWords[at].Is("-") || FWords[at].Is("+"))) ++at;
    const bool integer = at < to && FWords[at].Kind == TSqlTokenKind::Number &&
                         FWords[at].Upper.find_first_not_of("0123456789") == std::string::npos;
    if (!integer || at + 1 >= to || !FWords[at + 1].Is(")"))
      throw Error(i, "PLS-00103: the index of a PL/SQL table's element must be an integer literal here");
    long long index = 0;
    for (const char digit : FWords[at].Upper)
      index = std::min(IndexLimit, index * 10 + (digit - '0'));
    variable.Element = true;
    variable.Index = negative ? -index : index;
    return at + 2;
  }

  // What PL/SQL takes as an expression of a value bound to the client:
  // functions, host variables, literals and arithmetic. A bare name would
  // be read as a column of DUAL, a comparison as a value of SQL's: PL/SQL
  // refuses both, and so do we.
  void CheckExpression(std::size_t from, std::size_t to) const {
    static const std::set<std::string> sqlOnly = {"COUNT", "SUM", "AVG", "MIN", "MAX", "DECODE"};
    static const std::set<std::string> booleans = {"AND", "OR",     "NOT",    "IS",   "LIKE",
                                                   "IN",  "EXISTS", "ESCAPE", "TRUE", "FALSE"};
    static const std::set<std::string> comparisons = {"=", "<", ">", "!", "^"};
    int depth = 0;
    for (std::size_t i = from; i < to; ++i) {
      const TWord& word = FWords[i];
      // A word followed by "(" is a call. Only calls, NULL and SYSDATE may appear as bare words.
      const bool call = i + 1 < to && FWords[i + 1].Is("(");
      switch (word.Kind) {
      case TSqlTokenKind::Placeholder: {
        TBlockVariable variable;
        // Skips the placeholder together with any element index after it.
        i = Variable(i, to, variable) - 1;
        continue;
      }
      case TSqlTokenKind::QuotedName:
        throw Error(i, "PLS-00201: identifier '" + word.Upper + "' must be declared");
      case TSqlTokenKind::Word:
        if (word.Is("SELECT")) throw Error(i, "PLS-00405: subquery not allowed in this context");
        if (booleans.count(word.Upper) == 1 || word.Is("BETWEEN"))
          throw Error(
              i, "PLS-00382: expression is of wrong type: a BOOLEAN cannot be assigned to a host variable");
        if (call && sqlOnly.count(word.Upper) == 1)
          throw Error(i, "PLS-00204: function or pseudo-column '" + word.Upper +
                             "' may be used inside a SQL statement only");
        if (!call && !word.Is("NULL") && !word.Is("SYSDATE"))
          throw Error(i, "PLS-00201: identifier '" + word.Upper + "' must be declared");
        continue;
      case TSqlTokenKind::Symbol:
        if (comparisons.count(word.Upper) == 1)
          throw Error(
              i, "PLS-00382: expression is of wrong type: a BOOLEAN cannot be assigned to a host variable");
        if (word.Is("(")) ++depth;
        if (word.Is(")")) --depth;
        // A comma at the outermost level would make two values.
        if (word.Is(",") && depth == 0) throw Unexpected(i);
        // "*" is refused where an operand is expected: at the start, after "(" or after ",". As an
        // operator between operands it passes.
        if (word.Is("*") && (i == from || FWords[i - 1].Is("(") || FWords[i - 1].Is(",")))
          throw Unexpected(i);
        continue;
      // Numbers, string literals and any other kinds of word pass unchecked.
      default:
        continue;
      }
    }
  }

  // The text of words [from, to), each element :t(k) replaced by a
  // placeholder of its own, recorded in the statement's Elements.
  std::string Text(std::size_t from, std::size_t to, TBlockStatement& statement) const {
    std::string text;
    // copied is the byte offset up to which the source has been taken. Text between elements is
    // copied as written, with any blanks and comments in the range.
    std::size_t copied = FWords[from].Offset;
    for (std::size_t i = from; i < to; ++i) {
      if (FWords[i].Kind != TSqlTokenKind::Placeholder) continue;
      TBlockVariable variable;
      const std::size_t next = Variable(i, to, variable);
      if (!variable.Element) continue;
      // Element :t(3) becomes a quoted placeholder whose name holds "(3)", which is why Variable
      // refuses a "(" in a name. Elements maps that placeholder's name to the variable.
      const std::string placeholder = ":\"" + variable.Name + "(" + std::to_string(variable.Index) + ")\"";
      statement.Elements[PlaceholderName(placeholder)] = variable;
      text.append(FSql.substr(copied, FWords[i].Offset - copied));
      text += placeholder;
      // Copying resumes right after the element's ")".
      copied = FWords[next - 1].End();
      i = next - 1;
    }
    // The text ends at the last word's end, so the ";" and any blanks after the statement are left
    // out.
    text.append(FSql.substr(copied, FWords[to - 1].End() - copied));
    return text;
  }

  std::string_view FSql;
  std::vector<TWord> FWords;
};

} // namespace

EOciError BlockCompileError(std::size_t line, std::size_t column, const std::string& message) {
  // The message is prefixed with "line L, column C:" and a newline.
  return EOciError(OraPlSqlCompile,
                   "line " + std::to_string(line) + ", column " + std::to_string(column) + ":\n" + message);
}

TBlockPlan PlanBlock(std::string_view sql) {
  // A temporary reader that lasts for this one call.
  return TBlockReader(sql).Read();
}
