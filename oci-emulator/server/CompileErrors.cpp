/*
 * Appends and lists the compile errors kept in the OCIEMU_ERRORS table. AddCompileError creates
 * the table when it is absent and then inserts one row numbered after the unit's earlier ones.
 * CompileErrorRows returns an owner's rows in order, or none when no error was ever added.
 */
#include "oci-emulator/server/CompileErrors.h"

#include "oci-emulator/server/SqliteStatement.h"

namespace {

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  // An explicit length keeps any zero bytes, and SQLITE_TRANSIENT makes SQLite take its own copy
  // before the step runs.
  sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Steps a statement that returns no rows; anything other than SQLITE_DONE throws.
void Done(sqlite3* db, sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) throw SqliteError(db, rc, 0);
}

// A NULL column gives the default TViewValue rather than "". The byte count keeps any zero bytes
// inside the text.
TViewValue TextOrNull(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  if (text == nullptr) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

} // namespace

void AddCompileError(sqlite3* db, const std::string& owner, const TCompileError& error) {
  const TSqliteStatement create =
      PrepareChecked(db, "CREATE TABLE IF NOT EXISTS OCIEMU_ERRORS (OWNER TEXT NOT NULL, NAME TEXT NOT NULL, "
                         "TYPE TEXT NOT NULL, SEQUENCE INTEGER NOT NULL, LINE INTEGER NOT NULL, "
                         "POSITION INTEGER NOT NULL, TEXT TEXT, PRIMARY KEY (OWNER, NAME, TYPE, SEQUENCE))");
  Done(db, create.get());
  const TSqliteStatement insert =
      PrepareChecked(db, "INSERT INTO OCIEMU_ERRORS (OWNER, NAME, TYPE, SEQUENCE, LINE, POSITION, TEXT) "
                         "SELECT ?1, ?2, ?3, COALESCE(MAX(SEQUENCE), 0) + 1, ?4, ?5, ?6 FROM OCIEMU_ERRORS "
                         "WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3");
  BindText(insert.get(), 1, owner);
  BindText(insert.get(), 2, error.Name);
  BindText(insert.get(), 3, error.Type);
  sqlite3_bind_int64(insert.get(), 4, error.Line);
  sqlite3_bind_int64(insert.get(), 5, error.Position);
  // An empty text is NULL, as any empty VARCHAR2.
  if (!error.Text.empty()) BindText(insert.get(), 6, error.Text);
  Done(db, insert.get());
}

TViewRows CompileErrorRows(sqlite3* db, const std::string& owner) {
  TViewRows rows;
  // Before the first added error the table does not exist, and querying it would fail.
  if (!SchemaHas(db, "OCIEMU_ERRORS")) return rows;
  const TSqliteStatement query = PrepareChecked(
      db, "SELECT NAME, TYPE, SEQUENCE, LINE, POSITION, TEXT FROM OCIEMU_ERRORS WHERE OWNER = ?1 "
          "ORDER BY NAME, TYPE, SEQUENCE");
  BindText(query.get(), 1, owner);
  int rc;
  while ((rc = sqlite3_step(query.get())) == SQLITE_ROW)
    rows.push_back({TextOrNull(query.get(), 0), TextOrNull(query.get(), 1),
                    sqlite3_column_int64(query.get(), 2), sqlite3_column_int64(query.get(), 3),
                    sqlite3_column_int64(query.get(), 4), TextOrNull(query.get(), 5)});
  if (rc != SQLITE_DONE) throw SqliteError(db, rc, 0);
  return rows;
}
