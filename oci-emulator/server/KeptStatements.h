#pragma once
// Prepared statements a session's handles let go of, kept for the next
// compile of the same text on the same connection, as a client's statement
// cache keeps them: SQLite's prepare costs more than running a small
// statement again, and a program closes and opens its queries over and over.
//
// A kept statement is reset, holds no snapshot and no binding, and belongs to
// no handle: Take hands it to one handle only. It serves only while the
// connection's schema version is the one it was prepared under, so that a
// statement SQLite would now refuse to prepare fails where it always did.
// Kept statements of a connection are finalized before it closes (Drop).
//
// Thread-safe; no SQLite call is made under the lock, so that a caller holding
// a connection's mutex never waits on it in an order another thread reverses.

#include <sqlite3.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TKeptStatements {
public:
  TKeptStatements() = default;
  ~TKeptStatements() { Drop(nullptr); }
  TKeptStatements(const TKeptStatements&) = delete;
  TKeptStatements& operator=(const TKeptStatements&) = delete;

  // A kept statement of sql on db prepared under schemaVersion, taken out of
  // the cache; nullptr when there is none.
  sqlite3_stmt* Take(sqlite3* db, std::string_view sql, long long schemaVersion);
  // Keeps stmt (a statement Take may hand out: prepared whole from sql under
  // schemaVersion) after resetting it; the oldest goes when the cache is full.
  void Keep(sqlite3_stmt* stmt, std::string sql, long long schemaVersion);
  // Finalizes the statements kept for db, or every one for nullptr.
  void Drop(sqlite3* db);
  // SQLite's schema version as db sees it now, read by a statement kept for
  // the purpose.
  long long SchemaVersion(sqlite3* db);

private:
  struct TKept {
    sqlite3* Db;
    std::string Sql;
    long long SchemaVersion;
    sqlite3_stmt* Stmt;
  };
  sqlite3_stmt* Taken(sqlite3* db, std::string_view sql, long long schemaVersion, bool anyVersion);
  void Put(TKept kept);

  std::mutex FLock;
  std::vector<TKept> FKept; // oldest first
};
