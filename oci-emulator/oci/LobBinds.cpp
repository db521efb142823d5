/*
 * Binds a LOB locator's contents as a SQLite parameter value. After an INSERT or UPDATE iteration,
 * it points the bound locators at the row written. A savepoint opened before the iteration lets a
 * write that touches more than one row be rolled back alone.
 */
#include "oci-emulator/oci/LobBinds.h"

#include "oci-emulator/server/Database.h"

namespace {

constexpr const char* Savepoint = "OCIEMU_LOB_BIND";

} // namespace

// For an Empty locator, contents stays an empty string; SQLITE_TRANSIENT makes SQLite copy it
// before this local goes away.
void BindLocatorValue(sqlite3_stmt* stmt, int index, const void* slot, ub2 dty) {
  const TLobLocatorHandle& locator = LocatorAt(slot);
  const bool clob = dty == SQLT_CLOB;
  std::string contents;
  switch (locator.State) {
  case TLobLocatorHandle::TState::Uninitialised:
    throw EOciError(OraInvalidLobLocator);
  case TLobLocatorHandle::TState::Empty:
    break;
  case TLobLocatorHandle::TState::Cell:
    if (locator.Cell.Clob != clob)
      throw EOciError(OraInconsistentTypes, clob ? "inconsistent datatypes: expected CLOB got BLOB"
                                                 : "inconsistent datatypes: expected BLOB got CLOB");
    contents = LobContents(sqlite3_db_handle(stmt), locator.Cell);
    break;
  }
  // An empty LOB is a value, not NULL: the data pointer is never null here.
  if (clob)
    sqlite3_bind_text64(stmt, index, contents.data(), contents.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  else
    sqlite3_bind_blob64(stmt, index, contents.data(), contents.size(), SQLITE_TRANSIENT);
}

// Only binds of LOB columns that are not NULL in this iteration are recorded. A savepoint is
// opened only when at least one is, so an iteration with none needs no Written.
TLocatorWriteBack::TLocatorWriteBack(TDatabase& database, const std::map<std::string, TLobColumn>& columns,
                                     const std::map<std::string, std::unique_ptr<TBindHandle>>& binds,
                                     ub4 iteration)
    : FDatabase(database) {
  for (const auto& [name, column] : columns) {
    const TBindHandle& bind = *binds.at(name);
    if (bind.NullAt(iteration)) continue;
    FLocators.push_back({name, &LocatorAt(bind.ValueAt(iteration)), column, bind.Dty == SQLT_CLOB});
  }
  if (FLocators.empty()) return;
  FDatabase.Execute(std::string("SAVEPOINT ") + Savepoint);
  FPending = true;
}

// Reached with the savepoint still open when the iteration ended without Written, for example by
// an exception.
TLocatorWriteBack::~TLocatorWriteBack() {
  if (FPending) Undo();
}

void TLocatorWriteBack::Undo() {
  // Cleared first so the destructor never repeats the rollback; the results of both statements are
  // ignored.
  FPending = false;
  // After a failed step SQLite may have ended the transaction itself: there
  // is then nothing left to undo.
  for (const std::string sql : {"ROLLBACK TO ", "RELEASE "})
    sqlite3_exec(FDatabase.Handle(), (sql + Savepoint).c_str(), nullptr, nullptr, nullptr);
}

// With no locators, no savepoint was opened, so nothing is released.
void TLocatorWriteBack::Written(int changes, sqlite3_int64 rowid) {
  if (FLocators.empty()) return;
  if (changes > 1) {
    Undo();
    throw EOciError(OraUnimplementedFeature, "unimplemented feature: LOB locator :" + FLocators.front().Bind +
                                                 " bound into a statement that touches more than one row");
  }
  FPending = false;
  FDatabase.Execute(std::string("RELEASE ") + Savepoint);
  // No row written: the savepoint is released and the locators keep what they named.
  if (changes == 0) return;
  for (const TInLocator& in : FLocators) {
    in.Locator->State = TLobLocatorHandle::TState::Cell;
    // The whole column's value is named, so the path within it is empty.
    in.Locator->Cell = {in.Column.Table, in.Column.Column, rowid, in.Clob, {}};
  }
}
