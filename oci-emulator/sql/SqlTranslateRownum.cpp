// ROWNUM (SqlTranslate.h). Oracle numbers the rows of a query block as they
// pass its WHERE clause, before any grouping or ordering; a condition on
// ROWNUM in that clause therefore keeps the first rows found:
//
//   ROWNUM in the select list     (ROW_NUMBER() OVER ()): rows numbered in
//                                 the order they are found
//   WHERE ... AND ROWNUM < n      the condition made 1 = 1, and the block
//                                 limited to the rows ROWNUM lets pass:
//     a plain block               ... LIMIT k
//     a member of UNION ...       SELECT * FROM (member LIMIT k OFFSET 0)
//     grouped, ordered, DISTINCT  FROM (SELECT * FROM source alias WHERE ...
//     (one source in FROM)        LIMIT k OFFSET 0) alias
//
// k follows from the comparison, with a number or a placeholder: ROWNUM
// <= n lets floor(n) rows pass, < n ceil(n) - 1, = 1 one, > n none unless
// n < 1 ... ROWNUM in the select list of a grouped query is ORA-00979, as
// in Oracle; any other use is ORA-03001 (unimplemented feature): under OR,
// compared with an expression, or limiting a join that is grouped or
// ordered.

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/SqlTokens.h"

#include <map>

namespace {

// SQLite never merges a subquery with an OFFSET into the query around it,
// which would take its LIMIT after the outer ORDER BY.
constexpr const char* KeptApart = " OFFSET 0";

EOciError Unimplemented() {
  return EOciError(OraUnimplementedFeature, "unimplemented feature: this use of ROWNUM");
}

// The rows a comparison of ROWNUM with a value that is not NULL lets pass,
// as an SQLite LIMIT expression (-1: all of them).
std::string LimitOfValue(std::string op, const std::string& value, bool rownumOnRight) {
  if (rownumOnRight) {
    static const std::map<std::string, std::string> flipped = {
        {"<", ">"}, {">", "<"}, {"<=", ">="}, {">=", "<="}, {"=", "="}, {"<>", "<>"}, {"!=", "!="}};
    op = flipped.at(op);
  }
  const std::string v = "(" + value + " + 0)";
  const std::string whole = "CAST(" + v + " AS INTEGER)";
  if (op == "<=") return "MAX(0, " + whole + ")";
  if (op == "<") return "MAX(0, " + whole + " - (" + whole + " = " + v + "))";
  if (op == "=") return "(CASE WHEN " + v + " = 1 THEN 1 ELSE 0 END)";
  if (op == ">") return "(CASE WHEN " + v + " < 1 THEN -1 ELSE 0 END)";
  if (op == ">=") return "(CASE WHEN " + v + " <= 1 THEN -1 ELSE 0 END)";
  return "(CASE WHEN " + v + " >= 1 AND " + v + " = " + whole + " THEN " + whole + " - 1 ELSE -1 END)";
}

// The same for any value: a comparison with NULL lets no row pass (a NULL
// LIMIT is an error to SQLite).
std::string RowLimit(const std::string& op, const std::string& value, bool rownumOnRight) {
  return "(CASE WHEN (" + value + ") IS NULL THEN 0 ELSE " + LimitOfValue(op, value, rownumOnRight) + " END)";
}

bool IsLimitValue(const TToken& token) {
  return token.Kind == TSqlTokenKind::Number || token.Kind == TSqlTokenKind::Placeholder;
}

// Rewrites the ROWNUM condition at `rownum` in the WHERE clause of block.
void LimitBlock(const TTokens& tokens, const TBlock& block, std::size_t rownum, TEdits& edits) {
  // The condition must be a term of the clause's top-level AND.
  int depth = 0;
  for (std::size_t i = block.Where + 1; i < block.WhereEnd; ++i) {
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")")) --depth;
    if ((depth == 0 && IsWord(tokens[i], "OR")) || (depth != 0 && i == rownum)) throw Unimplemented();
  }
  std::size_t first = rownum, last = rownum;
  std::string limit;
  const std::size_t after = NextSig(tokens, rownum);
  const std::size_t before = PrevSig(tokens, rownum);
  if (after != NoToken && IsComparison(tokens[after]) && NextSig(tokens, after) != NoToken &&
      IsLimitValue(tokens[NextSig(tokens, after)])) {
    last = NextSig(tokens, after);
    limit = RowLimit(tokens[after].Text, tokens[last].Text, false);
  } else if (before != NoToken && IsComparison(tokens[before]) && PrevSig(tokens, before) != NoToken &&
             IsLimitValue(tokens[PrevSig(tokens, before)])) {
    first = PrevSig(tokens, before);
    limit = RowLimit(tokens[before].Text, tokens[first].Text, true);
  } else {
    throw Unimplemented();
  }
  const std::size_t open = PrevSig(tokens, first), close = NextSig(tokens, last);
  const bool termStart = IsWord(tokens[open], "WHERE") || IsWord(tokens[open], "AND");
  const bool termEnd = close == NoToken || close >= block.WhereEnd || IsWord(tokens[close], "AND");
  if (!termStart || !termEnd) throw Unimplemented();
  for (std::size_t k = first; k <= last; ++k)
    edits.Dropped.insert(k);
  edits.After[last] += "1 = 1";

  const std::size_t lastOfWhere = PrevSig(tokens, block.WhereEnd);
  if (block.Plain && !block.Compound) {
    edits.After[lastOfWhere] += " LIMIT " + limit;
  } else if (block.Plain) {
    edits.Before[block.Select] += "SELECT * FROM (";
    edits.After[lastOfWhere] += " LIMIT " + limit + KeptApart + ")";
  } else if (!block.Join) {
    const std::size_t source = NextSig(tokens, block.From);
    std::size_t sourceEnd = IsSymbol(tokens[source], "(") ? MatchForward(tokens, source) : source;
    while (NextSig(tokens, sourceEnd) != NoToken && IsSymbol(tokens[NextSig(tokens, sourceEnd)], "."))
      sourceEnd = NextSig(tokens, NextSig(tokens, sourceEnd));
    std::size_t alias = NextSig(tokens, sourceEnd);
    if (IsWord(tokens[alias], "AS")) alias = NextSig(tokens, alias);
    // The outer block reads the limited rows by the name the source had.
    std::string name;
    if (alias < block.Where && IsName(tokens[alias]))
      name = " " + tokens[alias].Text;
    else if (!IsSymbol(tokens[source], "("))
      name = " " + tokens[sourceEnd].Text;
    edits.Before[source] += "(SELECT * FROM ";
    edits.After[lastOfWhere] += " LIMIT " + limit + KeptApart + ")" + name;
  } else {
    throw Unimplemented();
  }
}

} // namespace

TTokens RewriteRownum(const TTokens& tokens) {
  TEdits edits;
  std::set<std::size_t> limited; // blocks with a ROWNUM condition: one each

  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!IsWord(tokens[i], "ROWNUM")) continue;
    const std::size_t select = OwnerSelect(tokens, i);
    if (select == NoToken) throw Unimplemented();
    const TBlock block = BlockAt(tokens, select);
    if (block.From != NoToken && i < block.From) {
      // Oracle numbers rows, never groups: ROWNUM is not a group's value.
      if (block.Grouped) throw EOciError(OraNotGroupByExpression);
      edits.Dropped.insert(i);
      edits.After[i] += "(ROW_NUMBER() OVER ())";
    } else if (block.Where != NoToken && i > block.Where && i < block.WhereEnd &&
               limited.insert(select).second) {
      LimitBlock(tokens, block, i, edits);
    } else {
      throw Unimplemented();
    }
  }
  return edits.Apply(tokens);
}
