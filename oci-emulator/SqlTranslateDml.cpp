// DATE columns meeting text, and the keys of key triggers (SqlTranslate.h).

#include "oci-emulator/Sequences.h"
#include "oci-emulator/SqlTokens.h"
#include "oci-emulator/SqliteStatement.h"
#include "oci-emulator/TextCase.h"

#include <algorithm>

namespace {

// Table name (upper-cased) -> its columns in order, with whether each is a DATE.
using TColumns = std::vector<std::pair<std::string, bool>>;

std::map<std::string, TColumns> NamedTables(const TTokens& tokens, sqlite3* db) {
  std::map<std::string, TColumns> tables;
  for (const TToken& token : tokens) {
    if (!IsName(token)) continue;
    const std::string name = NameOf(token);
    if (tables.count(name) == 1) continue;
    int rc = SQLITE_OK;
    const TSqliteStatement owned = PrepareStatement(db, "SELECT NAME, TYPE FROM PRAGMA_TABLE_INFO(?)", rc);
    if (rc != SQLITE_OK) continue;
    sqlite3_stmt* stmt = owned.get();
    sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    TColumns columns;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* column = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      const auto* declared = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
      TColumnType type;
      // A column counts as a DATE only when its declared type converts to the DATE data type; a
      // column with no declared type (NULL TYPE) never counts.
      const bool date =
          declared != nullptr && ColumnTypeFromDeclared(declared, type) && type.DataType == OraTypeDate;
      columns.emplace_back(UpperText(column != nullptr ? column : ""), date);
    }
    if (!columns.empty()) tables[name] = std::move(columns);
  }
  return tables;
}

bool IsComparison(const TToken& token) {
  static const std::set<std::string> operators = {"=", "<", ">", "<=", ">=", "<>", "!="};
  return token.Kind == TSqlTokenKind::Symbol && operators.count(token.Text) == 1;
}

// Wraps the token in OCIEMU_DATE_IN( ... ) by adding text before and after it; += lets several
// edits land on the same token.
void WrapDate(TEdits& edits, std::size_t value) {
  edits.Before[value] += "OCIEMU_DATE_IN(";
  edits.After[value] += ")";
}

// INSERT INTO t [(columns)] VALUES (values): the values of DATE columns, and
// the keys the table's key triggers assign (Sequences.h).
void InsertValues(const TTokens& tokens, const std::map<std::string, TColumns>& tables, sqlite3* db,
                  TEdits& edits) {
  // Edits are made only for a statement beginning INSERT INTO followed by a table NamedTables
  // found; anything else returns untouched.
  std::size_t i = FirstSig(tokens);
  if (i == NoToken || !IsWord(tokens[i], "INSERT")) return;
  i = NextSig(tokens, i);
  if (i == NoToken || !IsWord(tokens[i], "INTO")) return;
  i = NextSig(tokens, i);
  if (i == NoToken) return;
  const auto table = tables.find(NameOf(tokens[i]));
  if (table == tables.end()) return;
  std::vector<std::string> names;
  std::size_t columnsClose = NoToken;
  i = NextSig(tokens, i);
  // With a column list, names holds the listed names and columnsClose marks its ")" so a key
  // column can be added there. Without a list, the table's own column order is used and
  // columnsClose stays NoToken.
  if (i != NoToken && IsSymbol(tokens[i], "(")) {
    columnsClose = MatchForward(tokens, i);
    for (std::size_t k = i + 1; k < columnsClose; ++k)
      if (IsName(tokens[k])) names.push_back(NameOf(tokens[k]));
    i = NextSig(tokens, columnsClose);
  } else {
    for (const auto& column : table->second)
      names.push_back(column.first);
  }
  if (i == NoToken || !IsWord(tokens[i], "VALUES")) return;
  const std::size_t open = NextSig(tokens, i);
  if (open == NoToken || !IsSymbol(tokens[open], "(")) return;
  const std::size_t close = MatchForward(tokens, open);
  // Splits the VALUES list into items at top-level commas. depth counts nested parentheses, so a
  // comma inside a call stays within its item. Example: VALUES (1, F(2, 3), 'x') gives three items
  // whose token indexes cover 1, then F ( 2 , 3 ), then 'x'.
  std::vector<std::vector<std::size_t>> values(1);
  int depth = 0;
  for (std::size_t k = open + 1; k < close; ++k) {
    if (depth == 0 && IsSymbol(tokens[k], ",")) {
      values.emplace_back();
      continue;
    }
    if (IsSymbol(tokens[k], "(")) ++depth;
    if (IsSymbol(tokens[k], ")")) --depth;
    if (!Skippable(tokens[k])) values.back().push_back(k);
  }
  // Items pair with names by position, and surplus names or values are ignored. A DATE column's
  // value is wrapped only when it is a single text token, so an expression is left as written.
  for (std::size_t column = 0; column < names.size() && column < values.size(); ++column) {
    const std::vector<std::size_t>& item = values[column];
    bool date = false;
    for (const auto& [name, isDate] : table->second)
      date = date || (isDate && name == names[column]);
    if (date && item.size() == 1 && IsTextValue(tokens[item[0]])) WrapDate(edits, item[0]);
  }
  // For each key trigger on the table: a column list lacking the key gets the quoted key column
  // and an OCIEMU_NEXTVAL call added to both lists. A key that has a value becomes COALESCE(value,
  // next) when WhenNull is set; otherwise its tokens are dropped and next takes their place.
  // Example: for a trigger on ID using sequence S, INSERT INTO T (NAME) VALUES ('a') gains the ID
  // column and OCIEMU_NEXTVAL('S') as the last value.
  for (const TKeyTrigger& trigger : KeyTriggers(db, table->first)) {
    const std::string next = "OCIEMU_NEXTVAL('" + trigger.Sequence + "')";
    const auto named = std::find(names.begin(), names.end(), trigger.Column);
    // The key's position among names, or names.size() when the key is not among them.
    const auto column = static_cast<std::size_t>(named - names.begin());
    if (named == names.end() && columnsClose != NoToken) {
      edits.Before[columnsClose] += ", " + QuotedIdentifier(trigger.Column);
      edits.Before[close] += ", " + next;
    } else if (column < values.size() && !values[column].empty()) {
      const std::vector<std::size_t>& item = values[column];
      if (trigger.WhenNull) {
        edits.Before[item.front()] += "COALESCE(";
        edits.After[item.back()] += ", " + next + ")";
      } else {
        for (std::size_t k = item.front(); k <= item.back(); ++k)
          edits.Dropped.insert(k);
        edits.After[item.back()] += next;
      }
    }
  }
}

} // namespace

// Collects the DATE columns of every table the statement names, matched by column name alone. A
// text literal compared with one of them, on either side of the operator, is wrapped in
// OCIEMU_DATE_IN. The INSERT edits go into the same TEdits, so one Apply produces the final
// tokens.
TTokens RewriteDates(const TTokens& tokens, sqlite3* db) {
  const std::map<std::string, TColumns> tables = NamedTables(tokens, db);
  std::set<std::string> dateColumns;
  for (const auto& [table, columns] : tables)
    for (const auto& [column, date] : columns)
      if (date) dateColumns.insert(column);
  TEdits edits;
  InsertValues(tokens, tables, db, edits);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // Only the significant tokens directly beside the operator are checked. D = 'text' and 'text'
    // = D both wrap the text, but in D + 1 = 'text' the left neighbour is 1, so nothing is
    // wrapped.
    if (!IsComparison(tokens[i])) continue;
    const std::size_t left = PrevSig(tokens, i);
    const std::size_t right = NextSig(tokens, i);
    if (left == NoToken || right == NoToken) continue;
    if (IsName(tokens[left]) && dateColumns.count(NameOf(tokens[left])) == 1 && IsTextValue(tokens[right]))
      WrapDate(edits, right);
    else if (IsName(tokens[right]) && dateColumns.count(NameOf(tokens[right])) == 1 &&
             IsTextValue(tokens[left]))
      WrapDate(edits, left);
  }
  return edits.Apply(tokens);
}
