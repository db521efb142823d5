#include "oci-emulator/server/Database.h"

#include "oci-emulator/server/Dictionary.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/ObjectRows.h"
#include "oci-emulator/sql/OracleFunctions.h"
#include "oci-emulator/server/RowLocks.h"
#include "oci-emulator/server/Rowids.h"
#include "oci-emulator/server/Sequences.h"
#include "oci-emulator/server/Storage.h"

#include <algorithm>
#include <chrono>
#include <string_view>

TDatabase::TDatabase(const std::string& path)
    : FPath(path), FSequences(std::make_unique<TSequenceStore>(path)) {
  FDb = OpenConnection();
  FConnections.push_back(FDb);
}

TDatabase::~TDatabase() {
  // Closing with a transaction open rolls it back.
  ReleaseRowLocks(*this);
  FKept.Drop(nullptr);
  for (sqlite3* db : FConnections)
    sqlite3_close_v2(db);
}

sqlite3* TDatabase::OpenConnection() {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(FPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    throw EOciError(OraNotAvailable);
  }
  sqlite3_busy_handler(db, WaitForLock, this);
  sqlite3_extended_result_codes(db, 1);
  // "text" is a name in Oracle, never a string.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  constexpr int BreakCheckInstructions = 1000;
  sqlite3_progress_handler(db, BreakCheckInstructions, BreakRequested, this);
  sqlite3_update_hook(db, RowWritten, this);
  try {
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=ON",
                               // Oracle's LIKE tells upper from lower case.
                               "PRAGMA case_sensitive_like=ON"})
      if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) throw EOciError(OraNotAvailable);
    RegisterOracleFunctions(db, FState);
    RegisterSequenceFunctions(db, *this);
    RegisterRowidFunctions(db);
    RegisterObjectFunctions(db, FState);
    InstallDictionary(db, FState);
  } catch (const EOciError&) {
    sqlite3_close_v2(db);
    throw EOciError(OraNotAvailable);
  }
  return db;
}

void TDatabase::TakeFreshConnection() {
  // The first connection no cursor holds takes over; of the others, those no
  // statement uses any more are closed.
  sqlite3* fresh = nullptr;
  for (auto it = FConnections.begin(); it != FConnections.end();) {
    sqlite3* db = *it;
    if (db != FDb && fresh == nullptr && ReadsLatestData(db)) {
      fresh = db;
    } else if (db != FDb) {
      FKept.Drop(db);
      if (sqlite3_next_stmt(db, nullptr) == nullptr) {
        sqlite3_close_v2(db);
        it = FConnections.erase(it);
        continue;
      }
    }
    ++it;
  }
  if (fresh == nullptr) {
    fresh = OpenConnection();
    FConnections.push_back(fresh);
  }
  FDb = fresh;
}

// SQLite compares savepoint names without regard to case and takes fewer
// characters in them than Oracle, so each name goes under its bytes in hex.
namespace {
std::string SqliteSavepoint(const std::string& name) {
  return "SP_" + HexText(name.data(), name.size());
}
} // namespace

void TDatabase::BeginWork(bool noWait) {
  if (InTransaction()) return;
  // IMMEDIATE takes the write lock now, waiting for it (WaitForLock); a
  // deferred transaction could fail later without waiting at all.
  FNoWait = noWait;
  try {
    Execute("BEGIN IMMEDIATE");
  } catch (const EOciError& e) {
    FNoWait = false;
    if (noWait && e.Number() == OraLockWaitExpired) throw EOciError(OraResourceBusy);
    throw;
  }
  FNoWait = false;
  FChangesAtBegin = sqlite3_total_changes64(FDb);
  const std::vector<std::string> waiting = std::move(FWaitingSavepoints);
  FWaitingSavepoints.clear();
  FSavepointsAtBegin = waiting.size();
  for (const std::string& name : waiting)
    Execute("SAVEPOINT " + SqliteSavepoint(name));
}

void TDatabase::Commit() {
  if (InTransaction()) Execute("COMMIT");
  FWaitingSavepoints.clear();
  FWrittenRows.clear();
  ReleaseRowLocks(*this);
}

void TDatabase::Rollback() {
  if (InTransaction()) Execute("ROLLBACK");
  FWaitingSavepoints.clear();
  FWrittenRows.clear();
  ReleaseRowLocks(*this);
}

void TDatabase::Savepoint(const std::string& name) {
  LockWrittenRows();
  if (InTransaction())
    Execute("SAVEPOINT " + SqliteSavepoint(name));
  else
    FWaitingSavepoints.push_back(name);
  MarkSavepoint(*this, name);
}

void TDatabase::RollbackTo(const std::string& name) {
  const auto waiting = std::find(FWaitingSavepoints.rbegin(), FWaitingSavepoints.rend(), name);
  const bool known = InTransaction() || waiting != FWaitingSavepoints.rend();
  LockWrittenRows();
  if (!known || !RollbackToSavepoint(*this, name))
    throw EOciError(OraUnknownSavepoint,
                    "savepoint '" + name + "' never established in this session or is invalid");
  if (!InTransaction()) {
    // Nothing was done since; the savepoints set after it go.
    FWaitingSavepoints.erase(waiting.base(), FWaitingSavepoints.end());
    return;
  }
  Execute("ROLLBACK TO " + SqliteSavepoint(name));
  EndIdleWork();
}

void TDatabase::EndIdleWork() {
  if (!InTransaction() || !FWrittenRows.empty() || HoldsRowLocks(*this)) return;
  std::vector<std::string> savepoints = SavepointsOf(*this);
  // Back at a savepoint set when the transaction began, or nothing changed at all.
  const bool unchanged =
      savepoints.size() <= FSavepointsAtBegin || sqlite3_total_changes64(FDb) == FChangesAtBegin;
  if (!unchanged) return;
  Execute("ROLLBACK");
  FWaitingSavepoints = std::move(savepoints);
}

bool TDatabase::HoldsRow(const std::string& table, sqlite3_int64 rowid) {
  LockWrittenRows();
  return HoldsRowLock(*this, table, rowid);
}

void TDatabase::RowWritten(void* database, int operation, const char*, const char* table, sqlite3_int64 rowid) {
  auto& self = *static_cast<TDatabase*>(database);
  // Statements outside a transaction (DDL) lock nothing, and the server's own
  // tables are no one's rows.
  if (operation == SQLITE_DELETE || !self.InTransaction() || std::string_view(table).starts_with("OCIEMU_"))
    return;
  if (self.FWrittenRows.empty() || self.FWrittenRows.back().first != table)
    self.FWrittenRows.emplace_back(table, std::vector<sqlite3_int64>{});
  self.FWrittenRows.back().second.push_back(rowid);
}

void TDatabase::LockWrittenRows() {
  std::vector<std::pair<std::string, std::vector<sqlite3_int64>>> written = std::move(FWrittenRows);
  FWrittenRows.clear();
  // No other session holds a row while this one has a transaction open
  // (SQLite's write lock), so nothing here waits.
  for (const auto& [table, rowids] : written)
    LockRows(*this, table, rowids, true);
}

void TDatabase::Execute(const std::string& sql, int sqlFunctionCode) {
  char* message = nullptr;
  sqlite3* db = Handle();
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  sqlite3_free(message);
  if (rc != SQLITE_OK) {
    CheckBreak();
    throw SqliteError(db, rc, sqlFunctionCode);
  }
}

int TDatabase::BreakRequested(void* database) {
  return static_cast<TDatabase*>(database)->FBreak.load(std::memory_order_relaxed) ? 1 : 0;
}

int TDatabase::WaitForLock(void* database, int attempts) {
  auto& self = *static_cast<TDatabase*>(database);
  const auto now = std::chrono::steady_clock::now();
  if (attempts == 0) self.FWaitStart = now;
  if (self.FNoWait || self.FBreak || now - self.FWaitStart >= std::chrono::milliseconds(WriteLockWaitMs))
    return 0;
  constexpr int PauseMs = 5;
  sqlite3_sleep(PauseMs);
  return 1;
}

void TDatabase::CheckBreak() const {
  if (FBreak) throw EOciError(OraUserCancel);
}

void TDatabase::Break() {
  std::lock_guard guard(FCallLock);
  if (FCallRunning) FBreak = true;
}

TRunningCall::TRunningCall(TDatabase& database) : FDatabase(database) {
  std::lock_guard guard(FDatabase.FCallLock);
  FDatabase.FCallRunning = true;
}

TRunningCall::~TRunningCall() {
  std::lock_guard guard(FDatabase.FCallLock);
  FDatabase.FCallRunning = false;
  FDatabase.FBreak = false;
}
