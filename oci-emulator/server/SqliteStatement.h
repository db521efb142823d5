#pragma once
// A prepared SQLite statement that finalizes itself, so that the server's own
// queries do not leak when something between prepare and the end throws.

#include "oci-emulator/server/Errors.h"

#include <sqlite3.h>

#include <memory>
#include <string>

using TSqliteStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// Prepares sql on db; rc is SQLite's result, and the statement is empty when
// it is not SQLITE_OK.
inline TSqliteStatement PrepareStatement(sqlite3* db, const std::string& sql, int& rc) {
  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
  TSqliteStatement owned(stmt, sqlite3_finalize);
  if (rc != SQLITE_OK) owned.reset();
  return owned;
}

// Prepares sql on db, or throws what the server says for SQLite's error.
inline TSqliteStatement PrepareChecked(sqlite3* db, const std::string& sql) {
  int rc = SQLITE_OK;
  TSqliteStatement stmt = PrepareStatement(db, sql, rc);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  return stmt;
}

// Whether the database has a table (or other schema object) of that name.
inline bool SchemaHas(sqlite3* db, const std::string& name) {
  int rc = SQLITE_OK;
  const TSqliteStatement stmt = PrepareStatement(db, "SELECT 1 FROM SQLITE_SCHEMA WHERE NAME = ?1", rc);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  sqlite3_bind_text(stmt.get(), 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  return sqlite3_step(stmt.get()) == SQLITE_ROW;
}
