#include "oci-emulator/server/ForeignKeySide.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/SqliteStatement.h"

#include <string>
#include <vector>

namespace {

// A row that breaks a foreign key, with its referencing columns' values as
// SQL literals; an empty text when the row is not there.
struct TBrokenRow {
  std::string Table;
  sqlite3_int64 Rowid = 0;
  std::string Columns; // the referencing columns as quote(a)||','||quote(b)
  // The referencing columns' values read while the update's changes are in place, compared after
  // the rollback with the row as it was before.
  std::string Values;
};

// Double-quotes a name for SQL, doubling each quote inside it: a"b becomes "a""b".
std::string QuotedName(const std::string& name) {
  std::string quoted = "\"";
  for (const char c : name)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// The referencing columns of foreign key fkid of the table, as one text.
std::string ReferencingColumns(sqlite3* db, const std::string& table, int fkid) {
  // Each row of foreign_key_list is one column of a key, column 0 the key's id and column 3 the
  // referencing column; a key on a and b gives quote("a")||','||quote("b"), one SQL expression.
  const TSqliteStatement list = PrepareChecked(db, "PRAGMA foreign_key_list(" + QuotedName(table) + ")");
  std::string columns;
  while (sqlite3_step(list.get()) == SQLITE_ROW) {
    if (sqlite3_column_int(list.get(), 0) != fkid) continue;
    const auto* from = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 3));
    columns += (columns.empty() ? "quote(" : "||','||quote(") + QuotedName(from ? from : "") + ")";
  }
  return columns;
}

std::string RowValues(sqlite3* db, const TBrokenRow& row) {
  if (row.Columns.empty()) return {};
  const TSqliteStatement read =
      PrepareChecked(db, "SELECT " + row.Columns + " FROM " + QuotedName(row.Table) + " WHERE rowid = ?1");
  sqlite3_bind_int64(read.get(), 1, row.Rowid);
  // A row that is not there reads as empty text; quote() renders NULL as the word NULL, so a
  // present row never reads as empty.
  if (sqlite3_step(read.get()) != SQLITE_ROW) return {};
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(read.get(), 0));
  return text ? text : "";
}

std::vector<TBrokenRow> BrokenRows(sqlite3* db) {
  std::vector<TBrokenRow> rows;
  const TSqliteStatement check = PrepareChecked(db, "PRAGMA foreign_key_check");
  while (sqlite3_step(check.get()) == SQLITE_ROW) {
    if (sqlite3_column_type(check.get(), 1) == SQLITE_NULL) continue; // a table without rowid
    TBrokenRow row;
    row.Table = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    row.Rowid = sqlite3_column_int64(check.get(), 1);
    row.Columns = ReferencingColumns(db, row.Table, sqlite3_column_int(check.get(), 3));
    rows.push_back(row);
  }
  // The values are read only once the whole check is listed, with the update's changes still in
  // place.
  for (TBrokenRow& row : rows)
    row.Values = RowValues(db, row);
  return rows;
}

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

int ForeignKeyErrorOfUpdate(sqlite3* db, sqlite3_stmt* update) {
  // The failed run left the statement part way; a reset keeps its bindings, so it runs again with
  // the same values.
  sqlite3_reset(update);
  if (!Exec(db, "SAVEPOINT ociemu_foreign_key_side")) return OraParentKeyNotFound;
  std::vector<TBrokenRow> broken;
  try {
    // Deferred, the update runs to its end instead of stopping at the first broken row, so
    // foreign_key_check sees every row it broke.
    Exec(db, "PRAGMA defer_foreign_keys = ON");
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(update)) == SQLITE_ROW) {
    }
    // Any other result of the step leaves broken empty, as does an error thrown while listing, and
    // both end as ORA-02291.
    if (rc == SQLITE_DONE) broken = BrokenRows(db);
  } catch (const EOciError&) {
    broken.clear();
  }
  sqlite3_reset(update);
  Exec(db, "PRAGMA defer_foreign_keys = OFF");
  // ROLLBACK TO undoes the update but leaves the savepoint open; RELEASE then removes it.
  Exec(db, "ROLLBACK TO ociemu_foreign_key_side");
  Exec(db, "RELEASE ociemu_foreign_key_side");
  if (broken.empty()) return OraParentKeyNotFound;
  for (const TBrokenRow& row : broken)
    if (row.Values.empty() || RowValues(db, row) != row.Values) return OraParentKeyNotFound;
  return OraChildRecordFound;
}
