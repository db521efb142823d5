#pragma once
// One session's connection to the database file, and the session's
// transaction as Oracle runs it: the first DML opens a transaction, nothing is
// visible to other sessions before the commit, DDL commits what is pending
// before it runs, and closing the connection rolls back what is left.
//
// Each session reads and writes through SQLite connections of its own in WAL
// mode, so readers never wait and see only committed data. A connection in
// WAL mode reads one snapshot for as long as any of its statements is under
// way, where Oracle gives every statement the data committed before it began:
// so at the start of each client call the session's writing connection
// (Handle) is given up when a cursor left open outside a transaction holds it
// in an old snapshot, and another of the session's connections, or a new one,
// takes its place (ReadLatestData); the open cursor
// goes on reading its own consistent result where it is. Inside a
// transaction every statement runs on the writing connection and sees the
// transaction's changes. SQLite has one writer per database where
// Oracle locks rows: a session that wants to write while another session's
// transaction is open waits up to WriteLockWaitMs, then fails with
// ORA-30006, Oracle's error for a lock wait with a time limit that ran out
// (the layer above expects an Oracle error, and a session blocked for ever
// would hang the program). A break ends the wait with ORA-01013.
//
// Not shared between threads: the client serialises the calls on a session.
// The one exception is Break, which another thread may call while a call of
// the session runs.

#include "oci-emulator/server/KeptStatements.h"
#include "oci-emulator/server/SessionState.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

constexpr int WriteLockWaitMs = 3000;

class TSequenceStore;

class TDatabase {
public:
  // Throws ORA-01034 when the file cannot be opened as a database.
  explicit TDatabase(const std::string& path);
  ~TDatabase();
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  // The writing connection: the one that holds the session's transaction.
  sqlite3* Handle() const { return FDb; }
  // Before each of the client's calls on the session: with no transaction
  // open, a writing connection an open cursor keeps in an old snapshot is
  // left to that cursor, and one that reads the latest committed data takes
  // its place (never during a call, whose statements may hold their
  // connections).
  void ReadLatestData() {
    if (!ReadsLatestData(FDb)) TakeFreshConnection();
  }
  // Whether a statement that begins on db outside a transaction reads the
  // latest committed data: no statement of db is under way.
  static bool ReadsLatestData(sqlite3* db) {
    return sqlite3_get_autocommit(db) == 0 || sqlite3_txn_state(db, nullptr) == SQLITE_TXN_NONE;
  }
  // The database file's full name.
  const char* FileName() const { return sqlite3_db_filename(FDb, "main"); }
  TSessionState& State() { return FState; }
  // The prepared statements the session's handles let go of.
  TKeptStatements& KeptStatements() { return FKept; }
  // The data file's sequences, outside its transactions (Sequences.h).
  TSequenceStore& Sequences() { return *FSequences; }
  // Read from SQLite itself, which ends a transaction on some errors.
  bool InTransaction() const { return sqlite3_get_autocommit(FDb) == 0; }

  // Opens the transaction when none is open (before a DML statement). With
  // noWait, another session's open transaction is ORA-00054 at once.
  void BeginWork(bool noWait = false);
  // Both end the transaction and release its row locks (RowLocks.h).
  void Commit();
  void Rollback();
  // A savepoint set while no transaction is open waits for the transaction
  // (BeginWork sets it first): a session that only names a savepoint holds
  // nothing another session must wait for, as in Oracle. ROLLBACK TO
  // releases the row locks taken since; when the transaction is then left
  // with no change and no row lock, it ends and its savepoints wait for the
  // next one (EndIdleWork). An unknown name is ORA-01086. name is an
  // identifier the caller checked.
  void Savepoint(const std::string& name);
  void RollbackTo(const std::string& name);
  // Ends an open transaction that has changed no row and holds no row lock,
  // keeping its savepoints for the next one; SQLite's write lock, which
  // stands for the whole transaction, would otherwise keep every other
  // session from locking or writing.
  void EndIdleWork();

  // Whether the session's transaction holds the row: locked by SELECT ...
  // FOR UPDATE, or inserted or updated by its statements (which lock the
  // rows they write, as Oracle's do).
  bool HoldsRow(const std::string& table, sqlite3_int64 rowid);

  // Runs a statement, outside the statement engine (the administration
  // tool's scripts); its SQL function code picks the words of an error
  // (SqliteError).
  void Execute(const std::string& sql, int sqlFunctionCode = 0);

  // Interrupts the client's call running on the session (TRunningCall), from
  // any thread: its SQLite work then fails with ORA-01013. With no call
  // running it does nothing, now or later. (sqlite3_interrupt would not do:
  // it stays pending for as long as any cursor of the connection is open.)
  void Break();
  // ORA-01013 when a break reached the running call: a failure it caused (a
  // lock wait given up) is the cancel the client asked for.
  void CheckBreak() const;

private:
  friend class TRunningCall;
  // A connection to the file, set up for the session's statements; throws
  // ORA-01034 when the file cannot be opened as a database.
  sqlite3* OpenConnection();
  // Makes a connection no cursor holds the writing one (never inside a
  // transaction), and closes the others no statement uses any more.
  void TakeFreshConnection();
  static int BreakRequested(void* database);
  // SQLite's busy handler: waits for another session's write lock up to
  // WriteLockWaitMs, not at all under NOWAIT, and no longer once a break
  // came in.
  static int WaitForLock(void* database, int attempts);
  // SQLite's update hook: notes the rows the transaction inserts or updates.
  static void RowWritten(void* database, int operation, const char* schema, const char* table,
                         sqlite3_int64 rowid);
  // The rows noted since the last call become the session's row locks
  // (RowLocks.h), taken in the order of the savepoints set since.
  void LockWrittenRows();

  std::string FPath;
  sqlite3* FDb = nullptr;             // the writing connection, one of FConnections
  std::vector<sqlite3*> FConnections; // every connection of the session
  TKeptStatements FKept;              // on FConnections, finalized before they close
  TSessionState FState; // read by the connection's functions and views
  std::unique_ptr<TSequenceStore> FSequences;
  std::mutex FCallLock;                             // guards FCallRunning against Break
  bool FCallRunning = false;                        // a client's call runs on the session
  std::atomic<bool> FBreak{false};                  // read by the progress handler while a call runs
  bool FNoWait = false;                             // BeginWork(noWait) runs: the lock is not waited for
  std::vector<std::string> FWaitingSavepoints;      // set with no transaction open, oldest first
  std::vector<std::pair<std::string, std::vector<sqlite3_int64>>> FWrittenRows; // by table, not yet locked
  sqlite3_int64 FChangesAtBegin = 0;                // sqlite3_total_changes64 when the transaction began
  std::size_t FSavepointsAtBegin = 0;               // the waiting savepoints the transaction began with
  std::chrono::steady_clock::time_point FWaitStart; // of the lock wait under way
};

// Marks a client's call (execute, fetch) as running on the session for its
// scope, so that Break reaches it; a break that came in is gone with it.
class TRunningCall {
public:
  explicit TRunningCall(TDatabase& database);
  ~TRunningCall();
  TRunningCall(const TRunningCall&) = delete;
  TRunningCall& operator=(const TRunningCall&) = delete;

private:
  TDatabase& FDatabase;
};
