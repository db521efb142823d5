/*
 * Keeps one process-wide registry of row locks and savepoints, guarded by a single mutex, with
 * sessions identified by their TDatabase address. A lock is keyed by database file, upper-cased
 * table and rowid, and stamped with a number from a counter that savepoints also draw from, so
 * rolling back to a savepoint drops just the locks taken after it. LockRows retries every 10 ms
 * until all its rows are free or the deadline passes; ReleaseRowLocks clears everything of a
 * session.
 */
#include "oci-emulator/server/RowLocks.h"

#include "oci-emulator/server/Database.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/TextCase.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

namespace {

using TRowKey = std::tuple<std::string, std::string, sqlite3_int64>; // file, table, rowid

struct TLock {
  // Compared by address only: a later session at the same address would be taken for the owner if
  // a closed session's locks were left behind.
  const TDatabase* Owner;
  unsigned long long Sequence; // order of taking, for savepoints
};

struct TRegistry {
  std::mutex Lock;
  std::map<TRowKey, TLock> Rows;
  // Each session's savepoints in the order marked, so the vector runs oldest first.
  std::map<const TDatabase*, std::vector<std::pair<std::string, unsigned long long>>> Savepoints;
  unsigned long long NextSequence = 1;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

// A session without a file name keys its locks under the empty file name.
std::string FileOf(const TDatabase& session) {
  const char* file = session.FileName();
  return file != nullptr ? file : "";
}

// True when every row is free or already this session's; then they are its.
bool TryLock(TRegistry& registry, const TDatabase& session, const std::string& file, const std::string& table,
             const std::vector<sqlite3_int64>& rowids) {
  // All rows are checked before any is taken, so on a conflict nothing is held; try_emplace keeps
  // the first sequence of a row locked again, so a later savepoint does not release it.
  for (sqlite3_int64 rowid : rowids) {
    const auto it = registry.Rows.find({file, table, rowid});
    if (it != registry.Rows.end() && it->second.Owner != &session) return false;
  }
  for (sqlite3_int64 rowid : rowids)
    registry.Rows.try_emplace({file, table, rowid}, TLock{&session, registry.NextSequence++});
  return true;
}

} // namespace

void LockRows(const TDatabase& session, const std::string& table, const std::vector<sqlite3_int64>& rowids,
              bool noWait) {
  TRegistry& registry = Registry();
  const std::string file = FileOf(session);
  // Upper-casing makes "emp" and "EMP" one table; HoldsRowLock keys the same way.
  const std::string name = UpperText(table);
  // The deadline is set once, bounding the whole wait rather than each try.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WriteLockWaitMs);
  while (true) {
    {
      // The mutex is held only for the check, not while sleeping, so holders can release
      // meanwhile.
      std::lock_guard guard(registry.Lock);
      if (TryLock(registry, session, file, name, rowids)) return;
    }
    if (noWait) throw EOciError(OraResourceBusy);
    session.CheckBreak();
    if (std::chrono::steady_clock::now() >= deadline) throw EOciError(OraLockWaitExpired);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void MarkSavepoint(const TDatabase& session, const std::string& name) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.Lock);
  // operator[] creates the session's list on its first savepoint.
  registry.Savepoints[&session].emplace_back(name, registry.NextSequence++);
}

bool RollbackToSavepoint(const TDatabase& session, const std::string& name) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.Lock);
  auto& savepoints = registry.Savepoints[&session];
  auto it = savepoints.end();
  // Searching from the newest finds the latest of a repeated name: with A, B, A the second A is
  // chosen.
  while (it != savepoints.begin() && (it - 1)->first != name)
    --it;
  if (it == savepoints.begin()) return false;
  const unsigned long long mark = (it - 1)->second;
  // The found savepoint stays, later ones go; with mark 5, locks numbered 6 and up are freed and 5
  // or below kept.
  savepoints.erase(it, savepoints.end());
  for (auto row = registry.Rows.begin(); row != registry.Rows.end();)
    row = row->second.Owner == &session && row->second.Sequence > mark ? registry.Rows.erase(row)
                                                                       : std::next(row);
  return true;
}

void ReleaseRowLocks(const TDatabase& session) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.Lock);
  registry.Savepoints.erase(&session);
  for (auto row = registry.Rows.begin(); row != registry.Rows.end();)
    row = row->second.Owner == &session ? registry.Rows.erase(row) : std::next(row);
}

std::vector<std::string> SavepointsOf(const TDatabase& session) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.Lock);
  std::vector<std::string> names;
  const auto it = registry.Savepoints.find(&session);
  if (it == registry.Savepoints.end()) return names;
  for (const auto& [name, sequence] : it->second)
    names.push_back(name);
  return names;
}

// A linear scan of every lock in the process.
bool HoldsRowLocks(const TDatabase& session) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.Lock);
  for (const auto& [row, lock] : registry.Rows)
    if (lock.Owner == &session) return true;
  return false;
}

bool HoldsRowLock(const TDatabase& session, const std::string& table, sqlite3_int64 rowid) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.Lock);
  const auto it = registry.Rows.find({FileOf(session), UpperText(table), rowid});
  return it != registry.Rows.end() && it->second.Owner == &session;
}
