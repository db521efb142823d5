#pragma once
// A prepared SQLite statement that finalizes itself, so that the server's own
// queries do not leak when something between prepare and the end throws.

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
