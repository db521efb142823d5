// The alias of the table an UPDATE or DELETE changes (SqlTranslate.h):
// SQLite takes it only after AS, Oracle only without, and SQLite takes a SET
// target only unqualified.

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/SqlTokens.h"

namespace {

// Drops the qualifier of the SET target column ending at `column`; the
// target may be qualified only by `qualifier`, the alias or else the table,
// as Oracle allows.
void DropQualifier(const TTokens& tokens, std::size_t column, const std::string& qualifier, TEdits& edits) {
  const std::size_t start = QualifiedStart(tokens, column);
  if (start == column) return;
  if (NextSig(tokens, NextSig(tokens, start)) != column || NameOf(tokens[start]) != qualifier)
    throw EOciError(OraInvalidIdentifier);
  for (std::size_t k = start; k < column; ++k)
    edits.Dropped.insert(k);
}

} // namespace

TTokens RewriteDmlAlias(const TTokens& tokens) {
  const std::size_t verb = FirstSig(tokens);
  if (verb == NoToken) return tokens;
  const bool update = IsWord(tokens[verb], "UPDATE");
  if (!update && !IsWord(tokens[verb], "DELETE")) return tokens;
  std::size_t table = NextSig(tokens, verb);
  if (!update && table != NoToken && IsWord(tokens[table], "FROM")) table = NextSig(tokens, table);
  if (table == NoToken || !IsName(tokens[table])) return tokens;
  table = QualifiedEnd(tokens, table);
  // Oracle writes a table's alias without AS, which SQLite would take.
  const std::size_t as = NextSig(tokens, table);
  if (as != NoToken && IsWord(tokens[as], "AS"))
    throw EOciError(update ? OraMissingSet : OraNotProperlyEnded);
  // An alias is a name between the table and SET (UPDATE) or WHERE, or the
  // end (DELETE).
  std::size_t alias = NextSig(tokens, table);
  const std::size_t after = alias == NoToken ? NoToken : NextSig(tokens, alias);
  const bool aliased =
      alias != NoToken && IsName(tokens[alias]) &&
      (update ? after != NoToken && IsWord(tokens[after], "SET")
              : after == NoToken || IsWord(tokens[after], "WHERE") || IsSymbol(tokens[after], ";"));
  if (!aliased) alias = NoToken;
  TEdits edits;
  if (alias != NoToken) edits.Before[alias] = "AS ";
  const std::string qualifier = NameOf(tokens[alias != NoToken ? alias : table]);
  for (std::size_t i = 0; update && i < tokens.size(); ++i) {
    if (!IsSymbol(tokens[i], "=") || !IsAssignment(tokens, i)) continue;
    const std::size_t target = PrevSig(tokens, i);
    if (!IsSymbol(tokens[target], ")")) {
      DropQualifier(tokens, target, qualifier, edits);
      continue;
    }
    // SET (a.x, a.y) = (SELECT ...)
    const std::size_t open = MatchBackward(tokens, target);
    for (std::size_t k = NextSig(tokens, open); k != NoToken && k < target; k = NextSig(tokens, k)) {
      const std::size_t next = NextSig(tokens, k);
      if (IsName(tokens[k]) && (next == target || IsSymbol(tokens[next], ",")))
        DropQualifier(tokens, k, qualifier, edits);
    }
  }
  return edits.Apply(tokens);
}
