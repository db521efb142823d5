#pragma once
// Row locks of SELECT ... FOR UPDATE and of the rows a transaction wrote, and
// the savepoints that bound them.
//
// A lock names a row (database file, table, rowid) and the session
// (TDatabase) that holds it, and lives until that session commits, rolls
// back, rolls back to a savepoint set before the lock, or closes. Locks are
// shared by every session of the process; across processes only SQLite's
// database lock applies. A session that wants a row another session holds
// fails at once with ORA-00054 under NOWAIT, else waits up to
// WriteLockWaitMs (Database.h) and then fails with ORA-30006 (or ORA-01013
// when the wait is broken, TDatabase::Break). Locking also
// opens the session's transaction, which takes SQLite's write lock: while it
// is open, other sessions cannot lock rows either (NOWAIT: ORA-00054).
//
// The registry has its own lock; sessions call it from their own threads.

#include <sqlite3.h>

#include <string>
#include <vector>

class TDatabase;

void LockRows(const TDatabase& session, const std::string& table, const std::vector<sqlite3_int64>& rowids,
              bool noWait);

// Records a savepoint (SAVEPOINT name, the name as the server keeps it); a
// later one of the same name hides it.
void MarkSavepoint(const TDatabase& session, const std::string& name);
// Releases the locks taken after the savepoint, which stays set; false when
// the session has no savepoint of that name (ORA-01086 for the caller).
bool RollbackToSavepoint(const TDatabase& session, const std::string& name);
// Commit, rollback and close: every lock and savepoint of the session goes.
void ReleaseRowLocks(const TDatabase& session);
// The session's savepoints, oldest first.
std::vector<std::string> SavepointsOf(const TDatabase& session);
bool HoldsRowLocks(const TDatabase& session);
bool HoldsRowLock(const TDatabase& session, const std::string& table, sqlite3_int64 rowid);
