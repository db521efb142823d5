#include "oci-emulator/Database.h"

#include "oci-emulator/Errors.h"

TDatabase::TDatabase(const std::string& path) {
  const int rc = sqlite3_open_v2(path.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(FDb);
    FDb = nullptr;
    throw EOciError(OraNotAvailable);
  }
  sqlite3_busy_timeout(FDb, WriteLockWaitMs);
  sqlite3_extended_result_codes(FDb, 1);
  try {
    Execute("PRAGMA journal_mode=WAL");
    Execute("PRAGMA foreign_keys=ON");
  } catch (const EOciError&) {
    sqlite3_close_v2(FDb);
    FDb = nullptr;
    throw EOciError(OraNotAvailable);
  }
}

TDatabase::~TDatabase() {
  // Closing with a transaction open rolls it back.
  sqlite3_close_v2(FDb);
}

void TDatabase::BeginWork() {
  if (InTransaction()) return;
  // IMMEDIATE takes the write lock now, waiting for it under the busy timeout;
  // a deferred transaction could fail later without waiting at all.
  Execute("BEGIN IMMEDIATE");
}

void TDatabase::Commit() {
  if (InTransaction()) Execute("COMMIT");
}

void TDatabase::Rollback() {
  if (InTransaction()) Execute("ROLLBACK");
}

void TDatabase::Execute(const std::string& sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &message);
  sqlite3_free(message);
  if (rc != SQLITE_OK) throw SqliteError(FDb, rc, 0);
}
