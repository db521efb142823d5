#pragma once
// TOraDataSet: the Oracle dataset. It is the SQL dataset (DBAccess.h) over a
// TOCIRecordSet, with a TOraSQL as its internal statement and Oracle
// parameters. On top of the SQL dataset it
//   - hands its Oracle options (OptionsDS) to the record set and its command;
//   - fires BeforeFetch and AfterFetch around every block the record set
//     fetches, with the SQL-wait cursor up while the block comes;
//   - counts rows (QueryRecCount) with a "Count(*)" form of its statement;
//   - fills field origins and default values from the data dictionary
//     (FieldsOrigin, DefaultValues);
//   - keeps the ROWID of the row its last update statement touched, writes it
//     into the ROWID field of an inserted row, and hides a ROWID column of the
//     fields it makes itself;
//   - adds FilterSQL to its statement as a WHERE condition;
//   - holds the row locks of its descendants (the query): a savepoint named by
//     the lock name before a lock statement runs, and a rollback to it when a
//     delete or a delayed update fails.
//
// The connection it runs on is its Session, else the process-wide default
// session (OraSession.h).
//
// Locks. With a LockMode other than lmNone a delete, and with lmLockDelayed an
// update, first takes the row's lock (LockCurrentRecord): the session sets the
// savepoint LockName, then the lock statement runs for the current row. The
// lock statement is GetLockSQL (empty here) or, when that is empty, the
// refresh statement followed by FOR UPDATE NOWAIT; with neither, the change is
// refused ("No SQL statement to lock the record"), since a lock mode that
// locks nothing would promise what it does not keep.
//
// The locked row is compared with the values the dataset read (the lock
// statement's own columns when it reads the row, else the refresh
// statement's): before a write a difference refuses it ("Record was changed by
// another user"); on edit (the query's lmLockImmediate) the row takes the
// values read instead. So a change another session committed after the row
// was read is never overwritten unseen.
//
// A write that fails rolls back to the lock savepoint, which releases the lock
// and undoes the write, and then the write's own error passes on, whatever the
// rollback did. A rollback that finds the savepoint gone (ORA-01086: a commit
// of another statement ended the transaction, and with it the lock) has
// nothing left to undo. After a lost connection nothing is rolled back: the
// session is gone with its locks, and a rollback would only connect it again.
//
// Giving a lock back (GiveLockBack, the query's cancel of an edit) rolls back
// to the savepoint only while the session has run nothing since the lock but
// this dataset's own statements: anything else (another dataset's posted row,
// its savepoint or its lock) would go with the rollback. The lock is then
// kept until the transaction ends. Each dataset's savepoint name is its own
// (LockName).

#include "dataaccess/core/DBAccess.h"
#include "dataaccess/oracle/OraDataSetFields.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TOCICommand;
class TOCIRecordSet;
class TOraDataSet;
class TOraObject;
class TOraParam;
class TOraParams;
class TOraSQL;
class TOraSession;

// When a row of a query is locked on the server: never, as it goes into edit
// mode, or just before its change is written.
enum TLockMode { lmNone, lmLockImmediate, lmLockDelayed };

class TOraDataSetOptions : public TDADataSetOptions {
public:
  explicit TOraDataSetOptions(TOraDataSet* Owner);

  // Each setter hands its value to the record set (or its command) at once.

  // Character columns longer than 255 bytes stay strings instead of memos.
  bool LongStrings() const { return FLongStrings; }
  void SetLongStrings(bool Value);
  // The statement stays prepared when the dataset closes.
  bool KeepPrepared() const { return FKeepPrepared; }
  void SetKeepPrepared(bool Value);
  // The statement is released once the last row has been fetched.
  bool AutoClose() const { return FAutoClose; }
  void SetAutoClose(bool Value);
  // Fields get their origin (table and column) from the statement's text.
  bool FieldsOrigin() const { return FFieldsOrigin; }
  void SetFieldsOrigin(bool Value) { FFieldsOrigin = Value; }
  // Fields get their default expression from the data dictionary.
  bool DefaultValues() const { return FDefaultValues; }
  void SetDefaultValues(bool Value) { FDefaultValues = Value; }
  // Every column is fetched as text.
  bool FieldsAsString() const { return FFieldsAsString; }
  void SetFieldsAsString(bool Value);
  // LOBs and files are read when first used, not as their rows arrive.
  bool DeferredLobRead() const { return FDeferredLobRead; }
  void SetDeferredLobRead(bool Value);

protected:
  // To other options: the base options, then LongStrings, KeepPrepared,
  // AutoClose, FieldsOrigin, DefaultValues and FieldsAsString.
  void AssignTo(TPersistent* Dest) const override;

private:
  TOraDataSet* FOwner;
  bool FLongStrings = true;
  bool FKeepPrepared = false;
  bool FAutoClose = false;
  bool FFieldsOrigin = false;
  bool FDefaultValues = false;
  bool FFieldsAsString = false;
  bool FDeferredLobRead = false;
};

class TOraDataSet : public TCustomDADataSet {
public:
  explicit TOraDataSet(TComponent* AOwner);
  // Closes with this class's overrides (a lost session's errors swallowed),
  // which the base destructor no longer reaches.
  ~TOraDataSet() override;

  TOraSession* Session() const;
  void SetSession(TOraSession* Value);

  TOraParams& Params() const;
  // The parameter of that name; "Parameter '<name>' not found" when none.
  TOraParam* ParamByName(const std::string& Name) const;
  TOraParam* FindParam(const std::string& Name) const;

  // A condition added to the statement's WHERE clause (trimmed). A change
  // closes, unprepares and reopens the dataset when it was active.
  const std::string& FilterSQL() const { return FFilterSQL; }
  void SetFilterSQL(const std::string& Value);
  TLockMode LockMode() const { return FLockMode; }
  void SetLockMode(TLockMode Value) { FLockMode = Value; }
  TOraDataSetOptions& OptionsDS() const;
  void SetOptionsDS(const TOraDataSetOptions& Value);
  // The statement runs and fetches on workers of the connection; passed to
  // the command at once.
  void SetNonBlocking(bool Value);

  // The first table of the statement's FROM list, upper-cased; empty when
  // there is none.
  std::string TableName();
  // The ROWID of the row the dataset's last insert, update or delete
  // touched; empty before the first.
  const std::string& RowId() const { return FRowId; }

  TOCIRecordSet* OCIRecordSet() const { return FOCIRecordSet; }
  TOCICommand* OCICommand() const { return FOCICommand; }
  TOraSQL& OraSQL() const;

  // Around each block of rows the record set fetches; not fired while
  // NonBlocking is on.
  TDataSetNotifyEvent BeforeFetch;
  TDataSetNotifyEvent AfterFetch;

  // --- Overrides of TCustomDADataSet, in its slot order ---

  void CreateCommand() override;
  std::unique_ptr<TDADataSetOptions> CreateOptions() override;
  TCustomDAConnection* UsedConnection() const override;
  void SQLChanged() override;
  int GetRecCount() override;
  // After a refresh statement, the active nested datasets that are not being
  // edited follow the row's objects and read their rows again.
  bool PerformSQL(const std::string& SQL, TStatementTypes StatementTypes) override;
  // Copies the value into the row's object (TOraObject::Assign).
  void CopyObjectValue(TSharedObject* Dest, TSharedObject* Source) override;
  void AssignFieldValue(TParam* Param, TField* Field, bool Old) override;
  void UpdateInsertedKey() override;
  bool IsQuery() override;
  std::string FinalSQL() override;

  // While the dataset is being read only remembers the value.
  void SetActive(bool Value) override;

  // --- Virtual operations added, in slot order ---

  // The statement that locks the current row; none here.
  virtual std::string GetLockSQL() { return ""; }
  // Runs the lock statement for the current row and compares the row it
  // locked by Compare: stRefresh takes the values read, stCheck refuses a row
  // that changed.
  virtual void LockRecordSQL(TStatementType Compare);
  // Whether GetLockSQL reads the row it locks, with the columns of the
  // refresh statement; false here.
  virtual bool LockSQLReadsRow() { return false; }

protected:
  // Opens the dataset when Active was set while it was being read, unless
  // its session never connects from a stream.
  void Loaded() override;
  void CreateIRecordSet() override;
  void SetIRecordSet(std::unique_ptr<TData> Value) override;
  TFieldType GetFieldType(std::uint16_t DataType) override;
  // With a LockMode the row is locked first; a failed delete rolls back to
  // the lock savepoint.
  bool PerformDelete() override;
  // With lmLockDelayed the row is locked first; a failed update rolls back
  // to the lock savepoint.
  bool PerformUpdate() override;
  // The base open, then origins and defaults from the dictionary, and a
  // ROWID column of the dataset's own fields made invisible.
  void OpenCursor(bool InfoQuery) override;
  // The active nested datasets close first: they show objects of the rows.
  // A lost connection (ORA-00028, ORA-01012, ORA-03113) raised while the
  // base closes is swallowed: the rows are gone with the session anyway.
  void InternalClose() override;
  // Active nested datasets follow the new current row.
  void DoAfterScroll() override;
  TFieldClass GetFieldClass(TFieldType FieldType) override;
  // A TOraNestedTable.
  TDataSet* CreateNestedDataSet() override;
  // To another TOraDataSet: the base copy, then FilterSQL, NonBlocking and
  // LockMode.
  void AssignTo(TPersistent* Dest) const override;

  // "LOCK_" + Name, of which only the last 25 characters when it is longer.
  // A dataset without a name, or whose name gives the lock name of another
  // dataset of its session, adds "_" and a number of its own (the name then
  // shortened so that the whole keeps to 30 characters).
  std::string LockName() const;
  // The statement that locks the current row: GetLockSQL, else the refresh
  // statement with FOR UPDATE NOWAIT; "No SQL statement to lock the record"
  // when there is neither. ReadsRow: whether it reads the row's columns as
  // the refresh statement does.
  struct TLockStatement {
    std::string SQL;
    bool ReadsRow;
  };
  TLockStatement LockStatement();
  // Unless the dataset is at its end: the cursor on the active record, the
  // lock savepoint set, and the lock statement run for the current row with
  // Compare (LockRecordSQL).
  void LockCurrentRecord(TStatementType Compare);
  // Rolls back to the lock savepoint; a savepoint already gone (ORA-01086)
  // is no error, and a session no longer connected has nothing to roll back.
  void RollbackToLockSavepoint();
  // Gives back the lock the last LockCurrentRecord took, when no statement
  // but this dataset's own ran on the session since; otherwise the lock stays
  // until the transaction ends.
  void GiveLockBack();
  // The session the dataset runs on; "Connection is not defined" when it
  // runs on no Oracle session.
  TOraSession& UsedSession() const;

private:
  void DoOnFetch(bool Before);
  // Calls Action for the active dataset attached to each nested-table and REF field.
  void ForEachActiveNested(const std::function<void(TDataSet& Nested)>& Action);
  // Origins and default values of the fields (OraDataSetDictionary.cpp).
  void ReadDictionary();
  // Runs Write, after the row's lock when Locked; when the write fails
  // then, rolls back to the lock savepoint and passes Write's error on.
  bool WriteUnderLock(bool Locked, const std::function<bool()>& Write);

  // The session's count of changes (TOCIConnection::ChangeCount); 0 before
  // it has a driver connection.
  std::uint64_t SessionChanges() const;

  std::string FFilterSQL;
  TLockMode FLockMode = lmNone;
  const unsigned FSerial;         // tells apart the lock names of datasets named alike
  std::string FLockSavepoint;     // the savepoint of the lock held, as it was named then
  bool FHoldsLock = false;        // set by LockCurrentRecord, cleared by GiveLockBack
  std::uint64_t FLockChanges = 0; // SessionChanges after the lock and the dataset's own statements since
  bool FStreamedActive = false;
  TOCIRecordSet* FOCIRecordSet = nullptr; // the record set, typed
  TOCICommand* FOCICommand = nullptr;     // its command, typed
  std::string FRowId;                     // of the row the last update statement touched

  // --- Nested changes a cancel takes back (OraDataSetNested.cpp) ---
  //
  // A nested dataset changes the record's collection before this dataset
  // edits (OraNestedTable.h), so the copy the record store makes as the edit
  // begins already holds that change. The nested dataset hands over a copy of
  // the collection from before it; a cancel gives it back to the record.
public:
  // Puts the record into edit mode for a change a nested dataset has already
  // made to one of its objects: a lock or refresh on edit then compares the
  // row (stCheck) instead of reading it into the record, which would take the
  // change back.
  void EditForNestedChange();
  // Base (one reference, taken over) is the collection of Field as the record
  // held it before the nested change that has just put this dataset into edit
  // mode. Only the first since the record was last read or posted is kept; an
  // inserted record has nothing to go back to.
  void KeepNestedBase(TField* Field, TOraObject* Base);

protected:
  // A post that succeeds makes the record as posted the one to go back to.
  void InternalPost() override;
  // Gives the kept collections back to the record; the active nested datasets
  // drop their pending changes and follow the record, which after a cancel
  // holds the store's objects, not the ones the edit showed.
  void DoAfterCancel() override;
  void CloseCursor() override;
  // True while EditForNestedChange puts the record into edit mode.
  bool NestedChangeEdit() const { return FNestedChangeEdit; }

private:
  struct TReleaseObject {
    void operator()(TOraObject* Object) const;
  };
  using TNestedBase = std::pair<TField*, std::unique_ptr<TOraObject, TReleaseObject>>;

  std::vector<TNestedBase> FNestedBases;
  bool FNestedChangeEdit = false;
};
