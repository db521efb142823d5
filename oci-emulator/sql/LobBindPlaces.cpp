/*
 * Finds, for each placeholder bound as a LOB locator, the table column it writes. LobBindColumns
 * tokenizes the statement once and asks WrittenTable for the target of the INSERT or UPDATE, whose
 * columns come from SQLite's catalogue. For each placeholder named in lobBinds, it then tries
 * InsertedColumn or UpdatedColumn to find the column the bind is the whole value of. That column
 * must be declared with the bind's LOB type. A bind with no such column is let through only when
 * it is tested for NULL; otherwise it raises an error chosen by whether it is compared.
 */
#include "oci-emulator/sql/LobBindPlaces.h"

#include "oci-emulator/server/ColumnTypes.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/SqliteStatement.h"
#include "oci-emulator/sql/SqlTokens.h"
#include "oci-emulator/sql/TextCase.h"

#include <vector>

namespace {

// A column as the catalogue lists it: its name and its declared type text, such as "CLOB" or
// "VARCHAR2(10)".
struct TTableColumn {
  std::string Name;
  std::string Declared;
};

// The table an INSERT or UPDATE writes, with its columns in order; no
// columns when the statement writes no table (a view, another statement).
struct TWrittenTable {
  std::string Name;
  std::vector<TTableColumn> Columns;
  // Index of the table-name token, used to look for an explicit column list after it; NoToken
  // unless the statement begins INSERT INTO or UPDATE.
  std::size_t NameToken = NoToken;
  bool Insert = false;
};

// Only INSERT INTO name or UPDATE name is recognised; anything else returns with no columns, so
// every LOB bind in it falls through to the NULL-test and comparison checks.
TWrittenTable WrittenTable(const TTokens& tokens, sqlite3* db) {
  TWrittenTable written;
  std::size_t i = FirstSig(tokens);
  if (i == NoToken) return written;
  written.Insert = IsWord(tokens[i], "INSERT");
  if (written.Insert) {
    i = NextSig(tokens, i);
    if (i == NoToken || !IsWord(tokens[i], "INTO")) return written;
  } else if (!IsWord(tokens[i], "UPDATE")) {
    return written;
  }
  written.NameToken = NextSig(tokens, i);
  if (written.NameToken == NoToken || !IsName(tokens[written.NameToken])) return written;
  int rc = SQLITE_OK;
  // One row per column of the named table, in column order (CID). The name match ignores case and
  // TYPE = 'table' excludes views, so a view or unknown name yields no rows.
  const TSqliteStatement stmt = PrepareStatement(db,
                                                 "SELECT M.NAME, P.NAME, P.TYPE FROM SQLITE_SCHEMA M, "
                                                 "PRAGMA_TABLE_INFO(M.NAME) P WHERE M.TYPE = 'table' AND "
                                                 "M.NAME = ? COLLATE NOCASE ORDER BY P.CID",
                                                 rc);
  if (!stmt) throw SqliteError(db, rc, 0);
  const std::string name = NameOf(tokens[written.NameToken]);
  sqlite3_bind_text(stmt.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
  const auto text = [&](int column) {
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), column));
    // A NULL text becomes "", so a column without a declared type still gets an entry.
    return std::string(value != nullptr ? value : "");
  };
  while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
    // Every row carries the same table name; assigning it leaves it spelt as the catalogue keeps
    // it, not as the statement wrote it.
    written.Name = text(0);
    written.Columns.push_back({text(1), text(2)});
  }
  return written;
}

// The "(" whose parentheses hold the token at i; NoToken at depth 0.
std::size_t EnclosingOpen(const TTokens& tokens, std::size_t i) {
  int depth = 0;
  // Walks backwards: each ")" passed adds a level to skip and its "(" removes it, so only a "("
  // met at depth 0 encloses i. In "VALUES (f(1), :b)", from :b the ")" of f(1) raises depth to 1,
  // its "(" brings it back to 0, and the next "(" is returned.
  while (i-- > 0) {
    if (IsSymbol(tokens[i], ")")) ++depth;
    if (IsSymbol(tokens[i], "(") && depth-- == 0) return i;
  }
  return NoToken;
}

// The name of the column that the placeholder at `at` is the whole value of
// in INSERT ... VALUES (...); empty when it is not one.
std::string InsertedColumn(const TTokens& tokens, std::size_t at, const TWrittenTable& table) {
  const std::size_t open = EnclosingOpen(tokens, at);
  const std::size_t values = open == NoToken ? NoToken : PrevSig(tokens, open);
  // The parenthesis must follow VALUES and itself stand at top level, so a VALUES list inside
  // parentheses does not count.
  if (values == NoToken || !IsWord(tokens[values], "VALUES") || EnclosingOpen(tokens, open) != NoToken)
    return {};
  const std::size_t close = MatchForward(tokens, open);
  const std::size_t before = PrevSig(tokens, at);
  const std::size_t after = NextSig(tokens, at);
  // The placeholder must fill a whole slot, preceded by "(" or "," and followed by ")" or ",", so
  // ":b || 'x'" is not a column value.
  if ((before != open && !IsSymbol(tokens[before], ",")) || (after != close && !IsSymbol(tokens[after], ",")))
    return {};
  std::size_t index = 0;
  int depth = 0;
  // Counts depth-0 commas before the placeholder to get its slot: in "VALUES (1, f(2, 3), :b)" the
  // comma inside f is skipped and the index is 2.
  for (std::size_t k = open + 1; k < at; ++k) {
    if (IsSymbol(tokens[k], "(")) ++depth;
    if (IsSymbol(tokens[k], ")")) --depth;
    if (depth == 0 && IsSymbol(tokens[k], ",")) ++index;
  }

  std::vector<std::string> names;
  const std::size_t list = NextSig(tokens, table.NameToken);
  // A "(" right after the table name and before VALUES is the statement's own column list; without
  // one, slots map onto the table's columns in order.
  if (list != NoToken && list < values && IsSymbol(tokens[list], "(")) {
    for (std::size_t k = list + 1; k < MatchForward(tokens, list); ++k)
      if (IsName(tokens[k])) names.push_back(NameOf(tokens[k]));
  } else {
    for (const TTableColumn& column : table.Columns)
      names.push_back(UpperText(column.Name));
  }
  if (index >= names.size()) throw EOciError(OraTooManyValues);
  return names[index];
}

// The name of the column that the placeholder at `at` is the whole value of
// in UPDATE t SET column = value, ...; empty when it is not one.
std::string UpdatedColumn(const TTokens& tokens, std::size_t at) {
  const std::size_t equals = PrevSig(tokens, at);
  // Only "column = :b": the token before the placeholder must be an assignment's "=".
  if (equals == NoToken || !IsAssignment(tokens, equals)) return {};
  const std::size_t after = NextSig(tokens, at);
  // The value must end at ",", WHERE or the end of the statement, so ":b || x" does not count.
  if (after != NoToken && !IsSymbol(tokens[after], ",") && !IsWord(tokens[after], "WHERE")) return {};
  // Not a list of columns set from a query.
  const std::size_t column = PrevSig(tokens, equals);
  return IsName(tokens[column]) ? NameOf(tokens[column]) : std::string();
}

// `:b IS [NOT] NULL`, standing alone as a condition.
bool TestedForNull(const TTokens& tokens, std::size_t at) {
  const std::size_t before = PrevSig(tokens, at);
  const std::size_t after = NextSig(tokens, at);
  // Needs IS right after the placeholder and, before it, a word or "(" that starts a condition, as
  // in "AND :b IS NOT NULL".
  if (after == NoToken || !IsWord(tokens[after], "IS") || before == NoToken) return false;
  for (const char* word : {"WHERE", "AND", "OR", "NOT", "WHEN", "HAVING", "ON"})
    if (IsWord(tokens[before], word)) return true;
  return IsSymbol(tokens[before], "(");
}

bool IsComparingWord(const TToken& token) {
  return IsWord(token, "LIKE") || IsWord(token, "BETWEEN") || IsWord(token, "IN");
}

// An operand of =, <, LIKE, BETWEEN, IN ...
bool Compared(const TTokens& tokens, std::size_t at) {
  const std::size_t before = PrevSig(tokens, at);
  const std::size_t after = NextSig(tokens, at);
  // The placeholder sits on either side of a comparison operator, LIKE, BETWEEN or IN; a following
  // NOT covers ":b NOT LIKE ...".
  if (before != NoToken && (IsComparison(tokens[before]) || IsComparingWord(tokens[before]))) return true;
  if (after != NoToken &&
      (IsComparison(tokens[after]) || IsComparingWord(tokens[after]) || IsWord(tokens[after], "NOT")))
    return true;
  if (before == NoToken) return false;
  // x BETWEEN low AND :b
  const std::size_t low = PrevSig(tokens, before);
  const std::size_t between = low == NoToken ? NoToken : PrevSig(tokens, low);
  if (IsWord(tokens[before], "AND") && between != NoToken && IsWord(tokens[between], "BETWEEN")) return true;
  // x IN (..., :b, ...)
  const std::size_t open = EnclosingOpen(tokens, at);
  const std::size_t in = open == NoToken ? NoToken : PrevSig(tokens, open);
  // Each slot of "x IN (:a, :b)" counts, because the placeholder directly follows the list's "("
  // or a comma.
  return in != NoToken && IsWord(tokens[in], "IN") && (before == open || IsSymbol(tokens[before], ","));
}

// The declared type without its size, for the error text: "VARCHAR2(10)" gives "VARCHAR2".
std::string TypeWord(const std::string& declared) {
  const std::string upper = UpperText(declared);
  return upper.substr(0, upper.find('('));
}

} // namespace

std::map<std::string, TLobColumn> LobBindColumns(std::string_view sql, sqlite3* db,
                                                 const std::map<std::string, bool>& lobBinds) {
  const TTokens tokens = Tokens(sql);
  const TWrittenTable table = WrittenTable(tokens, db);
  std::map<std::string, TLobColumn> columns;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].Kind != TSqlTokenKind::Placeholder) continue;
    const std::string name = PlaceholderName(tokens[at].Text);
    const auto bind = lobBinds.find(name);
    if (bind == lobBinds.end()) continue;
    const char* kind = bind->second ? "CLOB" : "BLOB";
    std::string column;
    // With no table columns, no column is sought and the bind goes on to the checks below.
    if (!table.Columns.empty())
      column = table.Insert ? InsertedColumn(tokens, at, table) : UpdatedColumn(tokens, at);
    if (!column.empty()) {
      const TTableColumn* target = nullptr;
      for (const TTableColumn& candidate : table.Columns)
        if (UpperText(candidate.Name) == UpperText(column)) target = &candidate;
      // SQLite, which compiled the statement, found the column.
      if (target == nullptr) throw EOciError(OraInvalidIdentifier);
      TColumnType type;
      const bool typed = ColumnTypeFromDeclared(target->Declared, type);
      // An unrecognised declared type fails like a mismatch: a CLOB bind needs a column of
      // OraTypeClob, a BLOB bind one of OraTypeBlob.
      if (!typed || type.DataType != (bind->second ? OraTypeClob : OraTypeBlob))
        throw EOciError(OraInconsistentTypes,
                        "inconsistent datatypes: expected " + TypeWord(target->Declared) + " got " + kind);
      // The map is keyed by placeholder, so a placeholder that sets a second column fails to
      // insert and is rejected.
      if (!columns.emplace(name, TLobColumn{table.Name, target->Name}).second)
        throw EOciError(OraUnimplementedFeature,
                        "unimplemented feature: LOB locator :" + name + " bound into more than one column");
      continue;
    }
    // A bare NULL test needs no column and is left out of the result.
    if (TestedForNull(tokens, at)) continue;
    if (Compared(tokens, at))
      throw EOciError(OraInconsistentTypes, std::string("inconsistent datatypes: expected - got ") + kind);
    throw EOciError(OraUnimplementedFeature, "unimplemented feature: LOB locator :" + name +
                                                 " bound elsewhere than as a LOB column's value of an INSERT "
                                                 "or UPDATE");
  }
  return columns;
}
