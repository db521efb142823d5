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

TDatabase::TDatabase(const std::string& path) : FSequences(std::make_unique<TSequenceStore>(path)) {
  const int rc = sqlite3_open_v2(path.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(FDb);
    FDb = nullptr;
    throw EOciError(OraNotAvailable);
  }
  sqlite3_busy_handler(FDb, WaitForLock, this);
  sqlite3_extended_result_codes(FDb, 1);
  // "text" is a name in Oracle, never a string.
  sqlite3_db_config(FDb, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(FDb, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  constexpr int BreakCheckInstructions = 1000;
  sqlite3_progress_handler(FDb, BreakCheckInstructions, BreakRequested, this);
  try {
    Execute("PRAGMA journal_mode=WAL");
    Execute("PRAGMA foreign_keys=ON");
    // Oracle's LIKE tells upper from lower case.
    Execute("PRAGMA case_sensitive_like=ON");
    RegisterOracleFunctions(FDb, FState);
    RegisterSequenceFunctions(*this);
    RegisterRowidFunctions(FDb);
    RegisterObjectFunctions(*this);
    InstallDictionary(FDb, FState);
  } catch (const EOciError&) {
    sqlite3_close_v2(FDb);
    FDb = nullptr;
    throw EOciError(OraNotAvailable);
  }
}

TDatabase::~TDatabase() {
  // Closing with a transaction open rolls it back.
  ReleaseRowLocks(*this);
  sqlite3_close_v2(FDb);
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
  ReleaseRowLocks(*this);
}

void TDatabase::Rollback() {
  if (InTransaction()) Execute("ROLLBACK");
  FWaitingSavepoints.clear();
  ReleaseRowLocks(*this);
}

void TDatabase::Savepoint(const std::string& name) {
  if (InTransaction())
    Execute("SAVEPOINT " + SqliteSavepoint(name));
  else
    FWaitingSavepoints.push_back(name);
  MarkSavepoint(*this, name);
}

void TDatabase::RollbackTo(const std::string& name) {
  const auto waiting = std::find(FWaitingSavepoints.rbegin(), FWaitingSavepoints.rend(), name);
  const bool known = InTransaction() || waiting != FWaitingSavepoints.rend();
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
  if (!InTransaction() || HoldsRowLocks(*this)) return;
  std::vector<std::string> savepoints = SavepointsOf(*this);
  // Back at a savepoint set when the transaction began, or nothing changed at all.
  const bool unchanged =
      savepoints.size() <= FSavepointsAtBegin || sqlite3_total_changes64(FDb) == FChangesAtBegin;
  if (!unchanged) return;
  Execute("ROLLBACK");
  FWaitingSavepoints = std::move(savepoints);
}

void TDatabase::Execute(const std::string& sql, int sqlFunctionCode) {
  char* message = nullptr;
  const int rc = sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &message);
  sqlite3_free(message);
  if (rc != SQLITE_OK) {
    CheckBreak();
    throw SqliteError(FDb, rc, sqlFunctionCode);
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
