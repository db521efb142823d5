// Query blocks of a statement's tokens (SqlTokens.h).

#include "oci-emulator/sql/SqlTokens.h"

bool IsSetOperator(const TToken& token) {
  return IsWord(token, "UNION") || IsWord(token, "INTERSECT") || IsWord(token, "EXCEPT") ||
         IsWord(token, "MINUS");
}

// Scans from the SELECT to the end of its query block and records where its FROM and WHERE clauses
// start and end, with flags for a join, grouping and compounding. The block ends at a ")" that
// closes a parenthesis opened before the SELECT, at a set operator outside parentheses, or at the
// end of the tokens.
TBlock BlockAt(const TTokens& tokens, std::size_t select) {
  static const std::set<std::string> aggregates = {"COUNT", "SUM", "AVG", "MIN", "MAX"};
  TBlock block;
  block.Select = select;
  const std::size_t before = PrevSig(tokens, select);
  // A SELECT right after UNION, MINUS and the like, or after the ALL of UNION ALL, is a later
  // member of a compound query.
  block.Compound = before != NoToken && (IsSetOperator(tokens[before]) || IsWord(tokens[before], "ALL"));
  const std::size_t first = NextSig(tokens, select);
  if (first != NoToken && (IsWord(tokens[first], "DISTINCT") || IsWord(tokens[first], "UNIQUE")))
    block.Plain = false;
  int depth = 0;
  std::size_t i = select + 1;
  for (; i < tokens.size(); ++i) {
    const TToken& token = tokens[i];
    if (IsSymbol(token, "(")) ++depth;
    // Depth drops below zero only at the ")" that encloses the whole block, as with a subquery.
    if (IsSymbol(token, ")") && --depth < 0) break;
    // An aggregate in the select list groups the block's rows.
    const std::size_t next = NextSig(tokens, i);
    // This check runs before the depth test, so an aggregate inside parentheses in the select
    // list, as in NVL(COUNT(x), 0), also groups the block.
    if (block.From == NoToken && token.Kind == TSqlTokenKind::Word && aggregates.count(NameOf(token)) == 1 &&
        next != NoToken && IsSymbol(tokens[next], "("))
      block.Grouped = true;
    if (depth != 0) continue;
    if (IsSetOperator(token)) {
      block.Compound = true;
      break;
    }
    if (block.From == NoToken && IsWord(token, "FROM")) {
      block.From = i;
    } else if (block.From != NoToken && block.FromEnd == NoToken && IsSymbol(token, ",")) {
      block.Join = true;
    } else if (IsWord(token, "WHERE")) {
      block.Where = i;
      block.FromEnd = i;
    } else if (IsWord(token, "GROUP") || IsWord(token, "HAVING") || IsWord(token, "ORDER") ||
               IsWord(token, "CONNECT") || IsWord(token, "START") || IsWord(token, "FOR")) {
      // Each of these words ends whichever FROM or WHERE clause is still open.
      if (block.From != NoToken && block.FromEnd == NoToken) block.FromEnd = i;
      if (block.Where != NoToken && block.WhereEnd == NoToken) block.WhereEnd = i;
      // FOR, as in FOR UPDATE, ends the clauses but leaves the block plain.
      if (!IsWord(token, "FOR")) block.Plain = false;
      if (IsWord(token, "GROUP") || IsWord(token, "HAVING")) block.Grouped = true;
    } else if (IsWord(token, "JOIN")) {
      block.Join = true;
    }
  }
  block.Plain = block.Plain && !block.Grouped;
  // End is the index of the closing ")", the set operator, or tokens.size().
  block.End = i;
  // A clause still open at the end runs to End; WhereEnd is set even when there is no WHERE.
  if (block.From != NoToken && block.FromEnd == NoToken) block.FromEnd = i;
  if (block.WhereEnd == NoToken) block.WhereEnd = i;
  return block;
}

// The SELECT whose block holds the token at i (not a nested query's).
std::size_t OwnerSelect(const TTokens& tokens, std::size_t i) {
  int depth = 0; // of nested parentheses passed on the way back
  // Walks backward. A ")" skips the query it closes. A "(" with nothing left to skip is an
  // enclosing parenthesis, such as a call's, and the walk goes on past it. So for x in COUNT(x)
  // the outer SELECT is found, but for a column inside (SELECT c FROM u) the inner one is.
  while (i-- > 0) {
    if (IsSymbol(tokens[i], ")"))
      ++depth;
    else if (IsSymbol(tokens[i], "("))
      depth = depth > 0 ? depth - 1 : 0;
    else if (depth == 0 && IsWord(tokens[i], "SELECT"))
      return i;
  }
  return NoToken;
}
