// What Oracle refuses and SQLite would run, or would refuse in its own words
// (SqlTranslate.h): the server refuses it with Oracle's error instead.

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/OracleFunctions.h"
#include "oci-emulator/sql/SqlTokens.h"
#include "oci-emulator/sql/TextCase.h"

#include <algorithm>

namespace {

// The SELECT at `select` has a FROM of its own, at its depth, before its
// query ends.
bool HasFrom(const TTokens& tokens, std::size_t select) {
  int depth = 0;
  for (std::size_t i = select + 1; i < tokens.size(); ++i) {
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")") && --depth < 0) return false;
    if (depth != 0) continue;
    if (IsWord(tokens[i], "FROM")) return true;
    if (IsSetOperator(tokens[i])) return false;
  }
  return false;
}

// The arguments between the parenthesis at open and its match.
std::size_t ArgumentCount(const TTokens& tokens, std::size_t open) {
  const std::size_t close = MatchForward(tokens, open);
  if (NextSig(tokens, open) == close) return 0;
  std::size_t count = 1;
  int depth = 0;
  for (std::size_t i = open + 1; i < close; ++i) {
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")")) --depth;
    if (depth == 0 && IsSymbol(tokens[i], ",")) ++count;
  }
  return count;
}

// The items of a select list, an ORDER BY or a GROUP BY: the significant
// tokens after `keyword`, split at the commas of its depth, up to the end of
// its query: a ")" that closes it, or at its depth a word that begins
// another clause.
std::vector<std::vector<std::size_t>> ClauseItems(const TTokens& tokens, std::size_t keyword) {
  static const std::set<std::string> ends = {"FROM",  "WHERE",  "GROUP",     "HAVING", "ORDER", "UNION",
                                             "MINUS", "EXCEPT", "INTERSECT", "FOR",    "START", "CONNECT"};
  std::vector<std::vector<std::size_t>> items(1);
  int depth = 0;
  for (std::size_t k = NextSig(tokens, keyword); k != NoToken; k = NextSig(tokens, k)) {
    if (IsSymbol(tokens[k], "(")) ++depth;
    if (IsSymbol(tokens[k], ")") && --depth < 0) break;
    if (depth == 0 && tokens[k].Kind == TSqlTokenKind::Word && ends.count(NameOf(tokens[k])) == 1) break;
    if (depth == 0 && IsSymbol(tokens[k], ",")) {
      items.emplace_back();
      continue;
    }
    items.back().push_back(k);
  }
  return items;
}

// The select list of the SELECT at `select`, without DISTINCT, UNIQUE or
// ALL before it.
std::vector<std::vector<std::size_t>> SelectItems(const TTokens& tokens, std::size_t select) {
  std::size_t start = select;
  const std::size_t first = NextSig(tokens, select);
  if (first != NoToken &&
      (IsWord(tokens[first], "DISTINCT") || IsWord(tokens[first], "UNIQUE") || IsWord(tokens[first], "ALL")))
    start = first;
  return ClauseItems(tokens, start);
}

// A "*" or "t.*" among the items, whose columns the catalogue counts.
bool HasStar(const TTokens& tokens, const std::vector<std::vector<std::size_t>>& items) {
  for (const std::vector<std::size_t>& item : items)
    if (!item.empty() && IsSymbol(tokens[item.back()], "*")) return true;
  return false;
}

// An unsigned integer literal; its value, capped above a list's size.
bool IsPosition(const TToken& token, long& value) {
  if (token.Kind != TSqlTokenKind::Number || token.Text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = token.Text.size() > 9 ? 1000000000 : std::stol(token.Text);
  return true;
}

// An item that SQLite would read as a position and Oracle as an expression
// or a position, which is not certain: a signed or parenthesised integer.
bool IsDisguisedPosition(const TTokens& tokens, const std::vector<std::size_t>& item) {
  long value = 0;
  if (item.size() == 2)
    return (IsSymbol(tokens[item[0]], "-") || IsSymbol(tokens[item[0]], "+")) &&
           IsPosition(tokens[item[1]], value);
  return item.size() == 3 && IsSymbol(tokens[item[0]], "(") && IsPosition(tokens[item[1]], value) &&
         IsSymbol(tokens[item[2]], ")");
}

bool IsAggregate(const std::string& name) {
  static const std::set<std::string> aggregates = {"COUNT", "SUM", "AVG", "MIN", "MAX"};
  return aggregates.count(name) == 1;
}

// The query block of the SELECT at `select` has a GROUP BY of its own.
bool HasGroupBy(const TTokens& tokens, std::size_t select) {
  int depth = 0;
  for (std::size_t i = select + 1; i < tokens.size(); ++i) {
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")") && --depth < 0) return false;
    if (depth != 0) continue;
    if (IsWord(tokens[i], "GROUP")) return true;
    if (IsSetOperator(tokens[i])) return false;
  }
  return false;
}

// An aggregate of aggregates (MAX(COUNT(*))) in the arguments of the one
// whose "(" is at open, outside a subquery of its own: Oracle's ORA-00978
// without GROUP BY. With GROUP BY Oracle aggregates the groups' values into
// one row, which SQLite has no way to say.
void CheckNestedAggregate(const TTokens& tokens, std::size_t open) {
  const std::size_t close = MatchForward(tokens, open);
  for (std::size_t k = NextSig(tokens, open); k != NoToken && k < close; k = NextSig(tokens, k)) {
    if (IsWord(tokens[k], "SELECT")) {
      const std::size_t end = MatchForward(tokens, PrevSig(tokens, k));
      if (end == NoToken || end >= close) return;
      k = end;
      continue;
    }
    const std::size_t next = NextSig(tokens, k);
    if (!IsName(tokens[k]) || next == NoToken || !IsSymbol(tokens[next], "(") ||
        !IsAggregate(NameOf(tokens[k])))
      continue;
    const std::size_t select = OwnerSelect(tokens, open);
    if (select == NoToken || !HasGroupBy(tokens, select)) throw EOciError(OraNestedGroupFunction);
    throw UnimplementedForm("group functions nested in one another");
  }
}

// A name followed by "(" at i that calls no Oracle function: ORA-00904. Not
// calls: the table of INSERT INTO t (...), a type after AS (CAST), the outer
// join mark col(+), the quantifiers ANY and SOME, and the object calls.
void CheckCall(const TTokens& tokens, std::size_t i, std::size_t open,
               const std::set<std::string>& objectCalls) {
  const std::size_t previous = PrevSig(tokens, i);
  if (previous != NoToken && (IsWord(tokens[previous], "INTO") || IsWord(tokens[previous], "AS"))) return;
  const std::size_t plus = NextSig(tokens, open);
  if (plus != NoToken && IsSymbol(tokens[plus], "+")) return;
  if (IsWord(tokens[i], "ANY") || IsWord(tokens[i], "SOME") || IsWord(tokens[i], "CAST")) return;
  const std::string name = NameOf(tokens[i]);
  if (objectCalls.count(name) == 1) return;
  if (!IsOracleFunction(name)) throw EOciError(OraInvalidIdentifier, "\"" + name + "\": invalid identifier");
  // DECODE's limit, expression, searches, results and default together.
  constexpr std::size_t MaxDecodeArguments = 255;
  if (name == "DECODE" && ArgumentCount(tokens, open) > MaxDecodeArguments)
    throw EOciError(OraTooManyArguments);
  // SQLite's MIN and MAX of several arguments are scalar functions; Oracle's
  // aggregates take one.
  if (!IsAggregate(name)) return;
  if (ArgumentCount(tokens, open) > 1) throw EOciError(OraArgumentCount);
  CheckNestedAggregate(tokens, open);
  // A group function in its query's WHERE clause, where rows are not yet
  // grouped.
  const std::size_t select = OwnerSelect(tokens, i);
  if (select == NoToken) return;
  const TBlock block = BlockAt(tokens, select);
  if (block.Where != NoToken && i > block.Where && i < block.WhereEnd)
    throw EOciError(OraGroupFunctionNotAllowed);
}

// SQLite's operators between two values that Oracle does not know.
bool IsSqliteOperator(const TTokens& tokens, std::size_t i) {
  if (!(IsWord(tokens[i], "GLOB") || IsWord(tokens[i], "REGEXP") || IsWord(tokens[i], "MATCH"))) return false;
  const std::size_t next = NextSig(tokens, i);
  return next == NoToken || !IsSymbol(tokens[next], "(");
}

// A literal closes with a quote of its own: the quotes of a closed one, its
// doubled ones among them, come in pairs.
bool IsUnclosedText(const TToken& token) {
  return token.Kind == TSqlTokenKind::String &&
         std::count(token.Text.begin(), token.Text.end(), '\'') % 2 == 1;
}

void CheckSymbol(const TTokens& tokens, std::size_t i) {
  static const std::set<std::string> foreign = {"?", "[", "]", "`", "~", "&", "%", "{", "}", "|", ";"};
  if (tokens[i].Kind != TSqlTokenKind::Symbol) return;
  if (foreign.count(tokens[i].Text) == 1) throw EOciError(OraInvalidCharacter);
  const std::size_t next = NextSig(tokens, i);
  if (IsSymbol(tokens[i], "=") && next != NoToken && IsSymbol(tokens[next], "="))
    throw EOciError(OraMissingExpression);
}

// Comparisons with ANY, SOME or ALL of a list or subquery, which Oracle runs
// and SQLite has no way to say. Refused rather than guessed at, since their
// NULL and empty cases are easily answered wrong.
void CheckUnsupportedForm(const TTokens& tokens, std::size_t i) {
  const std::size_t next = NextSig(tokens, i);
  const std::size_t previous = PrevSig(tokens, i);
  const bool quantifier = IsWord(tokens[i], "ANY") || IsWord(tokens[i], "SOME") || IsWord(tokens[i], "ALL");
  if (quantifier && next != NoToken && IsSymbol(tokens[next], "(") && previous != NoToken &&
      IsComparison(tokens[previous]))
    throw UnimplementedForm("comparisons with ANY, SOME or ALL");
}

// The first member of the compound query whose member's SELECT is at
// `select` (the SELECT itself when it begins its query).
std::size_t FirstMember(const TTokens& tokens, std::size_t select) {
  while (true) {
    std::size_t before = PrevSig(tokens, select);
    if (before != NoToken && IsWord(tokens[before], "ALL")) before = PrevSig(tokens, before);
    if (before == NoToken || !IsSetOperator(tokens[before])) return select;
    const std::size_t previous = OwnerSelect(tokens, before);
    if (previous == NoToken) return select;
    select = previous;
  }
}

// Whether the ORDER at `order` sorts the rows of a window or a group
// (OVER (... ORDER BY), WITHIN GROUP (ORDER BY ...)), not a query's.
bool OrdersWithinCall(const TTokens& tokens, std::size_t order) {
  int depth = 0;
  for (std::size_t i = order; i-- > 0;) {
    if (IsSymbol(tokens[i], ")")) ++depth;
    if (!IsSymbol(tokens[i], "(") || depth-- > 0) continue;
    const std::size_t before = PrevSig(tokens, i);
    return before != NoToken && (IsWord(tokens[before], "OVER") || IsWord(tokens[before], "GROUP"));
  }
  return false;
}

// ORDER BY items as Oracle reads them: an integer is a position in the
// select list (ORA-01785 past its ends); in a compound query every other
// item names a column of its first member (ORA-00904 for a name it does not
// hold, ORA-01785 for an expression).
void CheckOrderBy(const TTokens& tokens, std::size_t by) {
  const std::size_t select = OwnerSelect(tokens, by);
  if (select == NoToken || OrdersWithinCall(tokens, by)) return;
  const std::size_t first = FirstMember(tokens, select);
  const std::vector<std::vector<std::size_t>> list = SelectItems(tokens, first);
  const bool counted = !HasStar(tokens, list);
  for (std::vector<std::size_t> item : ClauseItems(tokens, by)) {
    const auto last = [&](const char* word) { return !item.empty() && IsWord(tokens[item.back()], word); };
    if ((last("FIRST") || last("LAST")) && item.size() > 1 && IsWord(tokens[item[item.size() - 2]], "NULLS"))
      item.resize(item.size() - 2);
    if (last("ASC") || last("DESC")) item.pop_back();
    long position = 0;
    if (item.size() == 1 && IsPosition(tokens[item[0]], position)) {
      if (position < 1 || (counted && position > static_cast<long>(list.size())))
        throw EOciError(OraOrderByPosition);
      continue;
    }
    if (IsDisguisedPosition(tokens, item))
      throw UnimplementedForm("ORDER BY a signed or parenthesised number");
    if (first == select || item.empty()) continue;
    if (item.size() == 1 && IsName(tokens[item[0]])) {
      const std::string name = NameOf(tokens[item[0]]);
      bool listed = !counted;
      for (const std::vector<std::size_t>& column : list)
        listed = listed ||
                 (!column.empty() && IsName(tokens[column.back()]) && NameOf(tokens[column.back()]) == name);
      if (!listed) throw EOciError(OraInvalidIdentifier, "\"" + name + "\": invalid identifier");
      continue;
    }
    // An expression; one that holds a keyword is left to the parser.
    bool expression = !(item.size() == 3 && IsName(tokens[item[0]]) && IsSymbol(tokens[item[1]], "."));
    for (const std::size_t k : item)
      expression = expression && !IsKeyword(tokens[k]) && !IsWord(tokens[k], "NULLS");
    if (expression) throw EOciError(OraOrderByPosition);
  }
}

// GROUP BY an integer groups by that constant in Oracle, by a position of
// the select list in SQLite.
void CheckGroupBy(const TTokens& tokens, std::size_t by) {
  for (const std::vector<std::size_t>& item : ClauseItems(tokens, by)) {
    long value = 0;
    if ((item.size() == 1 && IsPosition(tokens[item[0]], value)) || IsDisguisedPosition(tokens, item))
      throw UnimplementedForm("GROUP BY a number");
  }
}

// Oracle's limit on a select list and on the values of an IN list.
constexpr std::size_t MaxListItems = 1000;

// IN with a list of values; a list of rows, each in parentheses, has no
// limit.
void CheckInList(const TTokens& tokens, std::size_t in) {
  const std::size_t open = NextSig(tokens, in);
  const std::size_t first = open == NoToken ? NoToken : NextSig(tokens, open);
  if (first == NoToken || !IsSymbol(tokens[open], "(") || IsSymbol(tokens[first], "(") ||
      IsWord(tokens[first], "SELECT") || IsWord(tokens[first], "WITH"))
    return;
  if (ArgumentCount(tokens, open) > MaxListItems) throw EOciError(OraTooManyListItems);
}

// One value compared with a parenthesised list: with a subquery of more
// than one column (ORA-00913), or with values, which only ANY, SOME or ALL
// compare with (ORA-01797). A list on the left compares rows.
void CheckComparedList(const TTokens& tokens, std::size_t op) {
  const std::size_t open = NextSig(tokens, op);
  const std::size_t left = PrevSig(tokens, op);
  if (open == NoToken || left == NoToken || !IsSymbol(tokens[open], "(") || IsAssignment(tokens, op)) return;
  if (IsSymbol(tokens[left], ")") && ArgumentCount(tokens, MatchBackward(tokens, left)) > 1) return;
  const std::size_t first = NextSig(tokens, open);
  if (first != NoToken && IsWord(tokens[first], "SELECT")) {
    if (SelectItems(tokens, first).size() > 1) throw EOciError(OraTooManyValues);
    return;
  }
  if (ArgumentCount(tokens, open) > 1) throw EOciError(OraAnyOrAllMissing);
}

// UPDATE's SET clause as Oracle reads it: a list of columns is set from a
// subquery (ORA-01767), and no FROM follows (ORA-00933).
void CheckUpdate(const TTokens& tokens) {
  const std::size_t update = FirstSig(tokens);
  if (update == NoToken || !IsWord(tokens[update], "UPDATE")) return;
  int depth = 0;
  bool set = false;
  for (std::size_t i = update; i < tokens.size(); ++i) {
    depth += IsSymbol(tokens[i], "(") ? 1 : IsSymbol(tokens[i], ")") ? -1 : 0;
    if (depth != 0 || IsWord(tokens[i], "WHERE")) {
      if (depth == 0) return;
      continue;
    }
    set = set || IsWord(tokens[i], "SET");
    if (set && IsWord(tokens[i], "FROM")) throw EOciError(OraNotProperlyEnded);
    const std::size_t columns = PrevSig(tokens, i);
    if (!set || !IsSymbol(tokens[i], "=") || !IsSymbol(tokens[columns], ")")) continue;
    const std::size_t before = PrevSig(tokens, MatchBackward(tokens, columns));
    if (before == NoToken || !(IsWord(tokens[before], "SET") || IsSymbol(tokens[before], ","))) continue;
    const std::size_t open = NextSig(tokens, i);
    const std::size_t query = open == NoToken ? NoToken : NextSig(tokens, open);
    if (query == NoToken || !IsSymbol(tokens[open], "(") ||
        !(IsWord(tokens[query], "SELECT") || IsWord(tokens[query], "WITH")))
      throw EOciError(OraSetNeedsSubquery);
  }
}

} // namespace

void RefuseSqliteSyntax(const TTokens& tokens, const std::set<std::string>& objectCalls) {
  // Only the query or DML: in CREATE TABLE and CREATE VIEW, the query after
  // AS (column definitions name types, not functions).
  std::size_t start = FirstSig(tokens);
  if (start != NoToken && IsWord(tokens[start], "CREATE")) {
    int depth = 0;
    for (; start < tokens.size(); ++start) {
      if (IsSymbol(tokens[start], "(")) ++depth;
      if (IsSymbol(tokens[start], ")")) --depth;
      if (depth == 0 && IsWord(tokens[start], "SELECT")) break;
    }
  }
  if (start == NoToken) return;
  CheckUpdate(tokens);
  int depth = 0;
  for (std::size_t i = start; i < tokens.size(); ++i) {
    const TToken& token = tokens[i];
    const std::size_t next = NextSig(tokens, i);
    const std::size_t previous = PrevSig(tokens, i);
    depth += IsSymbol(token, "(") ? 1 : IsSymbol(token, ")") ? -1 : 0;
    if (IsUnclosedText(token)) throw EOciError(OraUnclosedText);
    CheckSymbol(tokens, i);
    CheckUnsupportedForm(tokens, i);
    if (IsWord(token, "LIMIT") || IsWord(token, "OFFSET")) throw EOciError(OraNotProperlyEnded);
    // SQLite's INDEXED BY and NOT INDEXED after a table.
    if (IsWord(token, "INDEXED") && ((next != NoToken && IsWord(tokens[next], "BY")) ||
                                     (previous != NoToken && IsWord(tokens[previous], "NOT"))))
      throw EOciError(OraNotProperlyEnded);
    if (IsWord(token, "SELECT") && SelectItems(tokens, i).size() > MaxListItems)
      throw EOciError(OraTooManyColumns);
    if (IsWord(token, "BY") && previous != NoToken && IsWord(tokens[previous], "ORDER"))
      CheckOrderBy(tokens, i);
    if (IsWord(token, "BY") && previous != NoToken && IsWord(tokens[previous], "GROUP"))
      CheckGroupBy(tokens, i);
    if (IsWord(token, "IN")) CheckInList(tokens, i);
    if (IsComparison(token)) CheckComparedList(tokens, i);
    if (IsSqliteOperator(tokens, i)) throw EOciError(OraInvalidRelationalOperator);
    if (IsWord(token, "SELECT") && !HasFrom(tokens, i)) throw EOciError(OraFromNotFound);
    if (IsWord(token, "IS")) {
      const std::size_t negated =
          next != NoToken && IsWord(tokens[next], "NOT") ? NextSig(tokens, next) : next;
      if (negated == NoToken || !IsWord(tokens[negated], "NULL")) throw EOciError(OraMissingNull);
    }
    if (IsName(token) && next != NoToken && IsSymbol(tokens[next], "("))
      CheckCall(tokens, i, next, objectCalls);
  }
  // A parenthesis left open, as when a "--" comment runs over the one that
  // would close it.
  if (depth > 0) throw EOciError(OraMissingRightParenthesis);
}
