// What Oracle's parser refuses and SQLite would run (SqlTranslate.h): the
// server refuses it with Oracle's error instead of answering.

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

EOciError Unimplemented(const std::string& form) {
  return EOciError(OraUnimplementedFeature, "unimplemented feature: the emulator does not run " + form);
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
    throw Unimplemented("group functions nested in one another");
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
  // SQLite's MIN and MAX of several arguments are scalar functions; Oracle's
  // aggregates take one.
  if (!IsAggregate(name)) return;
  if (ArgumentCount(tokens, open) > 1) throw EOciError(OraArgumentCount);
  CheckNestedAggregate(tokens, open);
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
    throw Unimplemented("comparisons with ANY, SOME or ALL");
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
  int depth = 0;
  for (std::size_t i = start; i < tokens.size(); ++i) {
    const TToken& token = tokens[i];
    depth += IsSymbol(token, "(") ? 1 : IsSymbol(token, ")") ? -1 : 0;
    if (IsUnclosedText(token)) throw EOciError(OraUnclosedText);
    CheckSymbol(tokens, i);
    CheckUnsupportedForm(tokens, i);
    if (IsWord(token, "LIMIT") || IsWord(token, "OFFSET")) throw EOciError(OraNotProperlyEnded);
    if (IsSqliteOperator(tokens, i)) throw EOciError(OraInvalidRelationalOperator);
    if (IsWord(token, "SELECT") && !HasFrom(tokens, i)) throw EOciError(OraFromNotFound);
    if (IsWord(token, "IS")) {
      std::size_t next = NextSig(tokens, i);
      if (next != NoToken && IsWord(tokens[next], "NOT")) next = NextSig(tokens, next);
      if (next == NoToken || !IsWord(tokens[next], "NULL")) throw EOciError(OraMissingNull);
    }
    const std::size_t next = NextSig(tokens, i);
    if (IsName(token) && next != NoToken && IsSymbol(tokens[next], "("))
      CheckCall(tokens, i, next, objectCalls);
  }
  // A parenthesis left open, as when a "--" comment runs over the one that
  // would close it.
  if (depth > 0) throw EOciError(OraMissingRightParenthesis);
}
