// CURSOR(subquery) items of a query's select list (SqlTranslate.h). Oracle
// opens a nested cursor over the subquery for every row; here the item's
// column holds the item's number, and the fetch runs its subquery
// into the statement handle the client defined for the column (CursorColumns.h
// of the OCI side). Only a subquery that stands on its own can be run so: one
// that refers to the outer query is refused rather than answered for another
// row, or for none.

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/SqliteStatement.h"
#include "oci-emulator/sql/SqlTokens.h"

namespace {

// The query's own SELECT (not a WITH clause's), when the statement is a
// query; else NoToken.
std::size_t QuerySelect(const TTokens& tokens) {
  const std::size_t first = FirstSig(tokens);
  if (first == NoToken || !(IsWord(tokens[first], "SELECT") || IsWord(tokens[first], "WITH"))) return NoToken;
  int depth = 0;
  for (std::size_t i = first; i < tokens.size(); ++i) {
    if (IsSymbol(tokens[i], "(")) ++depth;
    if (IsSymbol(tokens[i], ")")) --depth;
    if (depth == 0 && IsWord(tokens[i], "SELECT")) return i;
  }
  return NoToken;
}

int DepthAt(const TTokens& tokens, std::size_t at) {
  int depth = 0;
  for (std::size_t i = 0; i < at; ++i)
    depth += IsSymbol(tokens[i], "(") ? 1 : IsSymbol(tokens[i], ")") ? -1 : 0;
  return depth;
}

bool EndsItem(const TTokens& tokens, std::size_t i) {
  return i != NoToken && (IsSymbol(tokens[i], ",") || IsWord(tokens[i], "FROM"));
}

// The alias after the item that ends at close, or NoToken; throws ORA-22902
// when the CURSOR expression is not the whole item.
std::size_t ItemAlias(const TTokens& tokens, std::size_t close) {
  std::size_t next = NextSig(tokens, close);
  if (EndsItem(tokens, next)) return NoToken;
  if (next != NoToken && IsWord(tokens[next], "AS")) next = NextSig(tokens, next);
  if (next != NoToken && IsName(tokens[next]) && EndsItem(tokens, NextSig(tokens, next))) return next;
  throw EOciError(OraCursorNotAllowed);
}

// Prepares the translation of a query on db, or throws its error.
void PrepareTranslated(const std::string& sql, sqlite3* db, const TSessionState& session) {
  const TTranslation translation = TranslateSql(sql, db, session, {}, TCursorItems::Taken);
  PrepareChecked(db, RewritePlaceholders(translation.Sql).Sql);
}

bool IsCursorItem(const TTokens& tokens, std::size_t i) {
  const std::size_t open = NextSig(tokens, i);
  return IsWord(tokens[i], "CURSOR") && open != NoToken && IsSymbol(tokens[open], "(");
}

// A subquery that does not prepare alone but does where a correlated
// subquery may stand, as EXISTS in the outer query's place of it, names the
// outer query. Every CURSOR becomes EXISTS there, so that the outer query's
// other items are not tried again.
void CheckStandsAlone(const TTokens& tokens, const std::string& subquery, sqlite3* db,
                      const TSessionState& session) {
  try {
    PrepareTranslated(subquery, db, session);
  } catch (const EOciError&) {
    TTokens probe = tokens;
    for (std::size_t i = 0; i < probe.size(); ++i)
      if (IsCursorItem(probe, i)) probe[i].Text = "EXISTS";
    bool correlated = true;
    try {
      PrepareTranslated(Join(probe), db, session);
    } catch (const EOciError&) {
      correlated = false;
    }
    if (correlated) throw UnimplementedForm("a CURSOR expression whose query refers to the outer query");
    throw;
  }
}

} // namespace

TTokens TakeCursorItems(const TTokens& tokens, sqlite3* db, const TSessionState& session,
                        TCursorItems cursors, TTranslation& translation) {
  const std::size_t select = QuerySelect(tokens);
  TEdits edits;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!IsCursorItem(tokens, i)) continue;
    const std::size_t open = NextSig(tokens, i);
    const std::size_t close = MatchForward(tokens, open);
    const std::size_t first = NextSig(tokens, open);
    if (!IsSymbol(tokens[close], ")") || first == close) throw EOciError(OraMissingExpression);

    const std::size_t previous = PrevSig(tokens, i);
    const bool inSelectList =
        select != NoToken && i > select && DepthAt(tokens, i) == 0 &&
        (previous == select || IsSymbol(tokens[previous], ",") || IsWord(tokens[previous], "DISTINCT") ||
         IsWord(tokens[previous], "UNIQUE") || IsWord(tokens[previous], "ALL"));
    if (cursors != TCursorItems::Taken || !inSelectList) throw EOciError(OraCursorNotAllowed);
    const std::size_t alias = ItemAlias(tokens, close);
    if (IsSymbol(tokens[first], "("))
      throw UnimplementedForm("a CURSOR expression over a parenthesised query");
    if (!IsWord(tokens[first], "SELECT") && !IsWord(tokens[first], "WITH"))
      throw EOciError(OraMissingExpression);

    // A constant column cannot be grouped, made distinct or set against
    // another query's as a cursor would be.
    const TBlock block = BlockAt(tokens, select);
    const std::size_t afterSelect = NextSig(tokens, select);
    if (block.Compound || block.Grouped || IsWord(tokens[afterSelect], "DISTINCT") ||
        IsWord(tokens[afterSelect], "UNIQUE"))
      throw UnimplementedForm("a CURSOR expression in a grouped, DISTINCT or compound query");
    for (std::size_t k = open; k < close; ++k)
      if (tokens[k].Kind == TSqlTokenKind::Placeholder)
        throw UnimplementedForm("a CURSOR expression with bind variables");

    const std::string subquery =
        Join(TTokens(tokens.begin() + static_cast<long>(first), tokens.begin() + static_cast<long>(close)));
    CheckStandsAlone(tokens, subquery, db, session);

    const std::string name = alias != NoToken ? NameOf(tokens[alias]) : ExpressionName(tokens, i, close);
    for (std::size_t k = i; k <= close; ++k)
      edits.Dropped.insert(k);
    edits.After[close] = std::to_string(translation.CursorItems.size());
    if (alias == NoToken) edits.After[close] += " AS " + QuotedIdentifier(name);
    translation.CursorItems.push_back({name, subquery});
    translation.ExpressionTypes[name] = {OraTypeCursor, 0};
    i = close;
  }
  return edits.Apply(tokens);
}
