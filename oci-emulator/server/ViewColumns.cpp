/*
 * Keeps a side table, created on first write, that records an Oracle type for each view column
 * whose SQLite declared type cannot be read as one. Reading the table back into a map by column
 * name is also done here. KeepViewColumnTypes clears the view's earlier rows through
 * ForgetViewColumnTypes first, so a repeated call replaces rather than adds. Reading works even
 * before the table exists.
 */
#include "oci-emulator/server/ViewColumns.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/SqliteStatement.h"
#include "oci-emulator/sql/TextCase.h"

namespace {

// This is for statements that return no rows: anything other than SQLITE_DONE throws, a returned
// row included.
void Step(sqlite3* db, sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) throw SqliteError(db, rc, 0);
}

std::string Text(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  // A NULL column reads as an empty text.
  return text == nullptr ? std::string() : text;
}

} // namespace

void ForgetViewColumnTypes(sqlite3* db, const std::string& view) {
  const char* const create = "CREATE TABLE IF NOT EXISTS OCIEMU_VIEW_COLUMNS (VIEW_NAME TEXT NOT NULL, "
                             "COLUMN_NAME TEXT NOT NULL, DECLARED TEXT NOT NULL, PRIMARY KEY (VIEW_NAME, "
                             "COLUMN_NAME))";
  // The table is created here so that the DELETE below, and later reads, find it on a database
  // that never kept a view.
  Step(db, PrepareChecked(db, create).get());
  const TSqliteStatement remove = PrepareChecked(db, "DELETE FROM OCIEMU_VIEW_COLUMNS WHERE VIEW_NAME = ?");
  sqlite3_bind_text(remove.get(), 1, view.c_str(), -1, SQLITE_TRANSIENT);
  Step(db, remove.get());
}

void KeepViewColumnTypes(sqlite3* db, const std::string& view,
                         const std::map<std::string, TColumnType>& types) {
  ForgetViewColumnTypes(db, view);
  const TSqliteStatement columns = PrepareChecked(db, "SELECT NAME, TYPE FROM PRAGMA_TABLE_INFO(?)");
  sqlite3_bind_text(columns.get(), 1, view.c_str(), -1, SQLITE_TRANSIENT);
  const TSqliteStatement insert = PrepareChecked(db, "INSERT INTO OCIEMU_VIEW_COLUMNS VALUES (?, ?, ?)");
  while (sqlite3_step(columns.get()) == SQLITE_ROW) {
    TColumnType declared;
    // A column that SQLite already declares with a readable type needs no record.
    if (ColumnTypeFromDeclared(Text(columns.get(), 1), declared)) continue;
    // The name is upper-cased, so the keys of types must be upper-case names to match.
    const std::string column = UpperText(Text(columns.get(), 0));
    const auto known = types.find(column);
    const std::string declaration = known == types.end() ? std::string() : DeclaredType(known->second);
    if (declaration.empty()) continue;
    // One insert statement is reset and rebound for each column.
    sqlite3_reset(insert.get());
    sqlite3_bind_text(insert.get(), 1, view.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.get(), 2, column.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.get(), 3, declaration.c_str(), -1, SQLITE_TRANSIENT);
    Step(db, insert.get());
  }
}

std::map<std::string, TColumnType> ViewColumnTypes(sqlite3* db, const std::string& view) {
  std::map<std::string, TColumnType> types;
  int rc = SQLITE_OK;
  // A database without views kept has no catalogue yet.
  const TSqliteStatement stmt = PrepareStatement(
      db, "SELECT COLUMN_NAME, DECLARED FROM OCIEMU_VIEW_COLUMNS WHERE VIEW_NAME = ? COLLATE NOCASE", rc);
  // Preparing fails when the table does not exist yet; that case is treated as no kept types.
  if (rc != SQLITE_OK) return types;
  sqlite3_bind_text(stmt.get(), 1, view.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
    TColumnType type;
    // A stored declaration that does not read as a type is dropped rather than reported.
    if (ColumnTypeFromDeclared(Text(stmt.get(), 1), type)) types[Text(stmt.get(), 0)] = type;
  }
  return types;
}
