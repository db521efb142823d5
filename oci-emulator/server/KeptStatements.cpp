#include "oci-emulator/server/KeptStatements.h"

#include "oci-emulator/server/Errors.h"

#include <algorithm>

namespace {

// Enough for the statements a program opens again and again; each holds its
// compiled program and little else.
constexpr std::size_t MaxKept = 64;

constexpr std::string_view SchemaVersionSql = "PRAGMA schema_version";

} // namespace

sqlite3_stmt* TKeptStatements::Taken(sqlite3* db, std::string_view sql, long long schemaVersion,
                                     bool anyVersion) {
  sqlite3_stmt* stale = nullptr;
  sqlite3_stmt* found = nullptr;
  {
    const std::lock_guard lock(FLock);
    // The newest first: a text opened again and again is near the end.
    for (auto it = FKept.rbegin(); it != FKept.rend(); ++it) {
      if (it->Db != db || it->Sql != sql) continue;
      // A match prepared under another schema version is removed and finalized instead of handed
      // out, so the caller prepares afresh.
      if (anyVersion || it->SchemaVersion == schemaVersion)
        found = it->Stmt;
      else
        stale = it->Stmt;
      // std::next(it).base() is the forward iterator of the element it points to.
      FKept.erase(std::next(it).base());
      break;
    }
  }
  // sqlite3_finalize of nullptr does nothing, so the no-match and fresh-match cases need no test.
  sqlite3_finalize(stale);
  return found;
}

sqlite3_stmt* TKeptStatements::Take(sqlite3* db, std::string_view sql, long long schemaVersion) {
  return Taken(db, sql, schemaVersion, false);
}

void TKeptStatements::Keep(sqlite3_stmt* stmt, std::string sql, long long schemaVersion) {
  // A reset statement with cleared bindings is what a later Take relies on.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  Put({sqlite3_db_handle(stmt), std::move(sql), schemaVersion, stmt});
}

void TKeptStatements::Put(TKept kept) {
  sqlite3_stmt* evicted = nullptr;
  {
    const std::lock_guard lock(FLock);
    // At MaxKept the front entry, the oldest kept, is evicted to make room.
    if (FKept.size() >= MaxKept) {
      evicted = FKept.front().Stmt;
      FKept.erase(FKept.begin());
    }
    FKept.push_back(std::move(kept));
  }
  sqlite3_finalize(evicted);
}

void TKeptStatements::Drop(sqlite3* db) {
  std::vector<TKept> dropped;
  {
    const std::lock_guard lock(FLock);
    // Entries of other connections stay in front in their order; with db nullptr the predicate is
    // false for all, so every entry is dropped.
    const auto end = std::stable_partition(
        FKept.begin(), FKept.end(), [db](const TKept& kept) { return db != nullptr && kept.Db != db; });
    dropped.assign(std::make_move_iterator(end), std::make_move_iterator(FKept.end()));
    FKept.erase(end, FKept.end());
  }
  for (const TKept& kept : dropped)
    sqlite3_finalize(kept.Stmt);
}

long long TKeptStatements::SchemaVersion(sqlite3* db) {
  sqlite3_stmt* stmt = Taken(db, SchemaVersionSql, 0, true);
  if (stmt == nullptr) {
    const int rc = sqlite3_prepare_v2(db, SchemaVersionSql.data(), static_cast<int>(SchemaVersionSql.size()),
                                      &stmt, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  }
  const int rc = sqlite3_step(stmt);
  const long long version = sqlite3_column_int64(stmt, 0);
  if (rc != SQLITE_ROW) {
    // The error is taken from db before the failed statement is finalized.
    const EOciError error = SqliteError(db, rc, 0);
    sqlite3_finalize(stmt);
    throw error;
  }
  sqlite3_reset(stmt);
  Put({db, std::string(SchemaVersionSql), 0, stmt});
  return version;
}
