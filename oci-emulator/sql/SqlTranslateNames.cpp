// The select list named and typed as Oracle names and types it (SqlTranslate.h).

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/Rowids.h"
#include "oci-emulator/sql/NlsDates.h"
#include "oci-emulator/sql/SqlTokens.h"
#include "oci-emulator/sql/TextCase.h"

#include <algorithm>

namespace {

// Whether an expression is a DATE, known from its operands: the statement's
// DATE columns, the placeholders bound as DATEs, SYSDATE and the functions
// that give or keep a DATE.
enum class TDateness { Date, NotDate, Unknown };

class TDateTyper {
public:
  TDateTyper(const TTokens& tokens, const std::vector<std::size_t>& sig,
             const std::set<std::string>& dateColumns, const std::set<std::string>& dateBinds)
      : FTokens(tokens), FSig(sig), FDateColumns(dateColumns), FDateBinds(dateBinds) {}

  // sig[from, to) as a sum of terms: a DATE when its DATE terms come to one
  // (d + n, d - n), not one when they come to none (n + m, d1 - d2).
  TDateness Sum(std::size_t from, std::size_t to) const {
    int dates = 0, depth = 0, sign = 1;
    std::size_t start = from;
    for (std::size_t k = from; k <= to; ++k) {
      const bool split = k == to || (depth == 0 && k > start && IsAdditive(k) && EndsOperand(k - 1));
      if (k < to && IsSymbol(Token(k), "(")) ++depth;
      if (k < to && IsSymbol(Token(k), ")")) --depth;
      if (!split) continue;
      const TDateness term = Term(start, k);
      if (term == TDateness::Unknown) return term;
      if (term == TDateness::Date) dates += sign;
      if (k == to) break;
      sign = IsSymbol(Token(k), "-") ? -1 : 1;
      start = k + 1;
    }
    if (dates == 1) return TDateness::Date;
    return dates == 0 ? TDateness::NotDate : TDateness::Unknown;
  }

  // Whether sig[from, to) holds an operator of arithmetic at its own level.
  bool HasArithmetic(std::size_t from, std::size_t to) const {
    int depth = 0;
    for (std::size_t k = from; k < to; ++k) {
      if (IsSymbol(Token(k), "(")) ++depth;
      if (IsSymbol(Token(k), ")")) --depth;
      const bool op = IsAdditive(k) || IsSymbol(Token(k), "*") || IsSymbol(Token(k), "/");
      if (depth == 0 && op && k > from && EndsOperand(k - 1)) return true;
    }
    return false;
  }

private:
  const TToken& Token(std::size_t k) const { return FTokens[FSig[k]]; }
  bool IsAdditive(std::size_t k) const { return IsSymbol(Token(k), "+") || IsSymbol(Token(k), "-"); }
  bool EndsOperand(std::size_t k) const {
    const TToken& token = Token(k);
    return IsName(token) || token.Kind == TSqlTokenKind::Number || token.Kind == TSqlTokenKind::String ||
           token.Kind == TSqlTokenKind::Placeholder || IsSymbol(token, ")") || IsWord(token, "NULL") ||
           IsWord(token, "END");
  }

  TDateness Term(std::size_t from, std::size_t to) const {
    int sign = 1;
    while (from < to && IsAdditive(from)) {
      sign = IsSymbol(Token(from), "-") ? -sign : sign;
      ++from;
    }
    if (from >= to) return TDateness::Unknown;
    if (HasArithmetic(from, to)) return TDateness::NotDate; // a product: DATE * n is refused anyway
    const TDateness operand = Operand(from, to);
    return operand == TDateness::Date && sign < 0 ? TDateness::Unknown : operand;
  }

  TDateness Operand(std::size_t from, std::size_t to) const {
    const TToken& first = Token(from);
    if (IsSymbol(first, "(") && MatchForward(FTokens, FSig[from]) == FSig[to - 1])
      return Sum(from + 1, to - 1);
    const bool call = to - from >= 3 && IsSymbol(Token(from + 1), "(") &&
                      MatchForward(FTokens, FSig[from + 1]) == FSig[to - 1];
    if (call) {
      static const std::set<std::string> dates = {"TO_DATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY", "SYSDATE"};
      static const std::set<std::string> keeping = {"TRUNC", "ROUND", "MAX", "MIN", "NVL"};
      const std::string function = UpperText(first.Text);
      if (dates.count(function) == 1) return TDateness::Date;
      const bool sum = function == "OCIEMU_ADD" || function == "OCIEMU_SUB";
      if (keeping.count(function) == 0 && !sum) return TDateness::Unknown;
      // Their first argument's type.
      int depth = 0;
      std::size_t end = from + 2;
      for (; end < to - 1; ++end) {
        if (IsSymbol(Token(end), "(")) ++depth;
        if (IsSymbol(Token(end), ")")) --depth;
        if (depth == 0 && IsSymbol(Token(end), ",")) break;
      }
      if (!sum) return Sum(from + 2, end);
      // a + b and a - b as the arithmetic pass writes them.
      const TDateness left = Sum(from + 2, end);
      const TDateness right = end + 1 < to - 1 ? Sum(end + 1, to - 1) : TDateness::Unknown;
      if (left == TDateness::Unknown || right == TDateness::Unknown) return TDateness::Unknown;
      const int count = (left == TDateness::Date ? 1 : 0) +
                        (right == TDateness::Date ? (function == "OCIEMU_SUB" ? -1 : 1) : 0);
      if (count == 1) return TDateness::Date;
      return count == 0 ? TDateness::NotDate : TDateness::Unknown;
    }
    const TToken& last = Token(to - 1);
    if (IsWord(last, "SYSDATE") || (IsName(last) && FDateColumns.count(NameOf(last)) == 1))
      return TDateness::Date;
    if (to - from == 1 && last.Kind == TSqlTokenKind::Placeholder &&
        FDateBinds.count(PlaceholderName(last.Text)) == 1)
      return TDateness::Date;
    const bool simple = to - from == 1 || (IsName(first) && IsSymbol(Token(from + 1), "."));
    return simple ? TDateness::NotDate : TDateness::Unknown;
  }

  const TTokens& FTokens;
  const std::vector<std::size_t>& FSig;
  const std::set<std::string>& FDateColumns;
  const std::set<std::string>& FDateBinds;
};

// The size of an operand of a concatenation, sig[first, last): a text
// literal's bytes, a text column's size, none for NULL; -1 when not known.
int OperandSize(const TTokens& tokens, const std::vector<std::size_t>& sig, std::size_t first,
                std::size_t last, const std::map<std::string, TColumnType>& columns) {
  const TToken& token = tokens[sig[last - 1]];
  const std::size_t count = last - first;
  if (count == 1 && token.Kind == TSqlTokenKind::String) return static_cast<int>(LiteralValue(token).size());
  if (count == 1 && IsWord(token, "NULL")) return 0;
  const bool qualified = count == 3 && IsName(tokens[sig[first]]) && IsSymbol(tokens[sig[first + 1]], ".");
  if (!(count == 1 || qualified) || !IsName(token)) return -1;
  const auto column = columns.find(NameOf(token));
  if (column == columns.end()) return -1;
  const int type = column->second.DataType;
  return type == OraTypeVarchar2 || type == OraTypeChar ? column->second.DataSize : -1;
}

// The size of a concatenation: its operands' sizes added up, as Oracle sizes
// it; the largest VARCHAR2 when an operand's size is not known, or past it.
int ConcatenationSize(const TTokens& tokens, const std::vector<std::size_t>& sig,
                      const std::map<std::string, TColumnType>& columns) {
  const int largest = DefaultTextColumn().DataSize;
  int size = 0;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t k = 0; k <= sig.size(); ++k) {
    if (k < sig.size() && IsSymbol(tokens[sig[k]], "(")) ++depth;
    if (k < sig.size() && IsSymbol(tokens[sig[k]], ")")) --depth;
    if (k < sig.size() && !(depth == 0 && IsSymbol(tokens[sig[k]], "||"))) continue;
    const int operand = k > start ? OperandSize(tokens, sig, start, k, columns) : -1;
    if (operand < 0) return largest;
    size += operand;
    start = k + 1;
  }
  return std::min(size, largest);
}

// The type of an expression known from its outermost function or its
// arithmetic.
bool ExpressionType(const TTokens& tokens, const std::vector<std::size_t>& sig, const TSessionState& session,
                    const std::set<std::string>& dateColumns,
                    const std::map<std::string, TColumnType>& columns, TColumnType& type) {
  const TToken& first = tokens[sig.front()];
  // The select list is typed before any bind is known: a placeholder there
  // is no DATE to the describe.
  static const std::set<std::string> noBinds;
  const TDateTyper typer(tokens, sig, dateColumns, noBinds);
  const TDateness dateness = typer.Sum(0, sig.size());
  if (dateness == TDateness::Date) {
    type = {OraTypeDate, 7, 0, 0};
    return true;
  }
  if (dateness == TDateness::NotDate && typer.HasArithmetic(0, sig.size())) {
    type = DefaultNumberColumn();
    return true;
  }
  if (sig.size() == 1 && first.Kind == TSqlTokenKind::Number) {
    type = DefaultNumberColumn();
    return true;
  }
  if (sig.size() == 1 && IsWord(first, "SYSDATE")) {
    type = {OraTypeDate, 7, 0, 0};
    return true;
  }
  // A literal is a CHAR of its own length.
  if (sig.size() == 1 && first.Kind == TSqlTokenKind::String && first.Text != "''") {
    std::size_t bytes = 0;
    for (std::size_t i = 1; i + 1 < first.Text.size(); ++i, ++bytes)
      if (first.Text[i] == '\'') ++i;
    type = {OraTypeChar, static_cast<int>(bytes), 0, 0};
    return true;
  }
  const bool call = sig.size() >= 3 && first.Kind == TSqlTokenKind::Word && IsSymbol(tokens[sig[1]], "(") &&
                    MatchForward(tokens, sig[1]) == sig.back();
  // A cast's type is the one it names, whatever its operand's.
  if (call && IsWord(first, "CAST")) {
    TCast cast;
    if (!CastAt(tokens, sig.front(), cast)) return false;
    type = cast.Type;
    return true;
  }
  for (std::size_t i : sig)
    if (IsSymbol(tokens[i], "||")) {
      type = {OraTypeVarchar2, ConcatenationSize(tokens, sig, columns), 0, 0};
      return true;
    }
  if (!call) return false;
  const std::string function = UpperText(first.Text);
  // TRUNC and ROUND take numbers and dates alike: their type is their value's.
  static const std::set<std::string> numbers = {
      "COUNT", "SUM", "AVG", "TO_NUMBER", "LENGTH", "INSTR", "NLS_CHARSET_ID", "MONTHS_BETWEEN"};
  static const std::set<std::string> dates = {"TO_DATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY"};
  static const std::set<std::string> texts = {"UPPER", "LOWER", "SUBSTR", "LTRIM", "RTRIM",
                                              "TRIM",  "LPAD",  "RPAD",   "CHR"};
  if (numbers.count(function) == 1) {
    type = DefaultNumberColumn();
    return true;
  }
  if (dates.count(function) == 1) {
    type = {OraTypeDate, 7, 0, 0};
    return true;
  }
  if (texts.count(function) == 1) {
    type = DefaultTextColumn();
    return true;
  }
  if (function == "BFILENAME") {
    type = {OraTypeBfile, BfileDescribeSize, 0, 0};
    return true;
  }
  if (function != "TO_CHAR") return false;
  // TO_CHAR(x, 'model'): as wide as the model's longest output.
  type = {OraTypeVarchar2, 75, 0, 0};
  const std::size_t last = sig[sig.size() - 2];
  if (tokens[last].Kind == TSqlTokenKind::String && IsSymbol(tokens[sig[sig.size() - 3]], ",")) {
    const std::string model = tokens[last].Text.substr(1, tokens[last].Text.size() - 2);
    try {
      type.DataSize = static_cast<int>(
          CharacterCount(FormatDate(TDateParts{2000, 9, 27, 23, 59, 59}, model, session.DateLanguage)));
    } catch (const EOciError&) {
      type.DataSize = static_cast<int>(model.size()) + 1; // a number model, with its sign
    }
  }
  return true;
}

} // namespace

std::string ExpressionName(const TTokens& tokens, std::size_t first, std::size_t last) {
  std::string name;
  for (std::size_t i = first; i <= last; ++i)
    if (!Skippable(tokens[i])) name += tokens[i].Text;
  return UpperText(name);
}

bool IsDateExpression(const TTokens& tokens, const std::vector<std::size_t>& sig,
                      const std::set<std::string>& dateColumns, const std::set<std::string>& dateBinds) {
  return TDateTyper(tokens, sig, dateColumns, dateBinds).Sum(0, sig.size()) == TDateness::Date;
}

namespace {

// An expression whose value may be an object, collection or REF that no
// describe types: the stored bytes would reach a text or number define as
// they are. Such a value is an object call, or an object column anywhere but
// before "." (an attribute) or IS (a test); an expression that is one call
// alone is typed by RewriteObjectCalls.
void RefuseUntypedObjectValue(const TTokens& tokens, const std::vector<std::size_t>& expression,
                              const TObjectNames& objects) {
  const bool oneCall = expression.size() >= 3 && IsSymbol(tokens[expression[1]], "(") &&
                       MatchForward(tokens, expression[1]) == expression.back();
  if (oneCall && objects.Calls.count(NameOf(tokens[expression.front()])) == 1) return;
  for (std::size_t k = 0; k < expression.size(); ++k) {
    const TToken& token = tokens[expression[k]];
    if (!IsName(token)) continue;
    const TToken* next = k + 1 < expression.size() ? &tokens[expression[k + 1]] : nullptr;
    const bool call = next != nullptr && IsSymbol(*next, "(");
    const bool tested = next != nullptr && (IsSymbol(*next, ".") || IsWord(*next, "IS"));
    const bool object =
        call ? objects.Calls.count(NameOf(token)) == 1 : !tested && objects.Columns.count(NameOf(token)) == 1;
    if (object)
      throw EOciError(OraUnimplementedFeature,
                      "unimplemented feature: the emulator does not type an expression of an object value");
  }
}

// Names and types the select-list item tokens[from, to). An inline view's
// item (inner) names no column the query reports; the query's own items are
// typed first.
void NameItem(const TTokens& tokens, std::size_t from, std::size_t to, const TSessionState& session,
              const std::set<std::string>& dateColumns, const std::map<std::string, TColumnType>& columns,
              const TObjectNames& objects, bool inner, TEdits& edits, TTranslation& translation) {
  std::vector<std::size_t> sig;
  for (std::size_t i = from; i < to; ++i)
    if (!Skippable(tokens[i])) sig.push_back(i);
  if (sig.empty() || IsSymbol(tokens[sig.back()], "*")) return;
  std::string name;
  std::size_t expressionEnd = sig.size();
  const std::size_t n = sig.size();
  if (n >= 2 && (tokens[sig[n - 1]].Kind == TSqlTokenKind::QuotedName || IsName(tokens[sig[n - 1]]))) {
    const TToken& before = tokens[sig[n - 2]];
    const bool afterExpression = IsName(before) || before.Kind == TSqlTokenKind::String ||
                                 before.Kind == TSqlTokenKind::Number || IsSymbol(before, ")") ||
                                 before.Kind == TSqlTokenKind::Placeholder || IsWord(before, "NULL");
    if (IsWord(before, "AS") || afterExpression) {
      name = NameOf(tokens[sig[n - 1]]);
      expressionEnd = IsWord(before, "AS") ? n - 2 : n - 1;
      for (std::size_t k = expressionEnd; k < n; ++k)
        edits.Dropped.insert(sig[k]);
    }
  }
  const std::vector<std::size_t> expression(sig.begin(), sig.begin() + static_cast<long>(expressionEnd));
  if (expression.empty()) return;
  bool plainColumn = true;
  for (std::size_t k = 0; k < expression.size(); ++k)
    plainColumn =
        plainColumn && (k % 2 == 0 ? IsName(tokens[expression[k]]) : IsSymbol(tokens[expression[k]], "."));
  plainColumn = plainColumn && expression.size() % 2 == 1 && !IsWord(tokens[expression.back()], "SYSDATE");
  if (name.empty()) {
    if (plainColumn) {
      name = NameOf(tokens[expression.back()]);
    } else {
      name = ExpressionName(tokens, expression.front(), expression.back());
    }
  }
  // A type known already stays: a CURSOR item's, or the query's own.
  TColumnType type;
  if (plainColumn && IsWord(tokens[expression.back()], "ROWID"))
    translation.ExpressionTypes.emplace(name, TColumnType{OraTypeRowid, RowidTextSize, 0, 0});
  else if (!plainColumn && ExpressionType(tokens, expression, session, dateColumns, columns, type))
    translation.ExpressionTypes.emplace(name, type);
  else if (!plainColumn)
    RefuseUntypedObjectValue(tokens, expression, objects);
  if (!inner) translation.SelectListNames.insert(name);
  edits.After[expression.back()] += " AS " + QuotedIdentifier(name);
}

void NameItems(const TTokens& tokens, std::size_t select, const TSessionState& session,
               const std::set<std::string>& dateColumns, const std::map<std::string, TColumnType>& columns,
               const TObjectNames& objects, bool inner, TEdits& edits, TTranslation& translation) {
  std::size_t start = NextSig(tokens, select);
  if (start != NoToken &&
      (IsWord(tokens[start], "DISTINCT") || IsWord(tokens[start], "UNIQUE") || IsWord(tokens[start], "ALL")))
    start = start + 1;
  std::size_t itemStart = start;
  int depth = 0;
  for (std::size_t i = start; i != NoToken && i <= tokens.size(); ++i) {
    const bool end =
        i == tokens.size() || (depth == 0 && (IsWord(tokens[i], "FROM") || IsWord(tokens[i], "INTO")));
    if (end || (depth == 0 && IsSymbol(tokens[i], ","))) {
      NameItem(tokens, itemStart, i, session, dateColumns, columns, objects, inner, edits, translation);
      itemStart = i + 1;
      if (end) break;
      continue;
    }
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")")) --depth;
  }
}

// The SELECT of an inline view, a query in parentheses among the sources of
// a FROM clause, whose parenthesis is at open; else NoToken.
std::size_t InlineViewSelect(const TTokens& tokens, std::size_t open) {
  const std::size_t select = NextSig(tokens, open);
  const std::size_t previous = PrevSig(tokens, open);
  if (select == NoToken || previous == NoToken || !IsWord(tokens[select], "SELECT")) return NoToken;
  if (IsWord(tokens[previous], "FROM") || IsWord(tokens[previous], "JOIN")) return select;
  if (!IsSymbol(tokens[previous], ",")) return NoToken;
  const std::size_t owner = OwnerSelect(tokens, open);
  if (owner == NoToken) return NoToken;
  const TBlock block = BlockAt(tokens, owner);
  return block.From != NoToken && open > block.From && open < block.FromEnd ? select : NoToken;
}

} // namespace

TTokens NameSelectList(const TTokens& tokens, const TSessionState& session,
                       const std::set<std::string>& dateColumns,
                       const std::map<std::string, TColumnType>& columns, const TObjectNames& objects,
                       TTranslation& translation) {
  // The query's own SELECT, also when its first member of a set operation
  // stands in parentheses: its names are the query's.
  std::size_t select = FirstSig(tokens);
  while (select != NoToken && IsSymbol(tokens[select], "("))
    select = NextSig(tokens, select);
  if (select != NoToken && !IsWord(tokens[select], "SELECT")) select = NoToken;
  int depth = 0;
  for (std::size_t i = 0; i < tokens.size() && select == NoToken; ++i) {
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")")) --depth;
    if (depth == 0 && IsWord(tokens[i], "SELECT")) select = i;
  }
  if (select == NoToken) return tokens;
  TEdits edits;
  NameItems(tokens, select, session, dateColumns, columns, objects, false, edits, translation);
  // An outer query's column that an inline view's expression gives takes its
  // type by its name.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!IsSymbol(tokens[i], "(")) continue;
    const std::size_t inner = InlineViewSelect(tokens, i);
    if (inner != NoToken)
      NameItems(tokens, inner, session, dateColumns, columns, objects, true, edits, translation);
  }
  return edits.Apply(tokens);
}
