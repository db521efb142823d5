#pragma once
// TCustomOraQuery and TOraQuery: the Oracle dataset (OraDataSet.h) with the
// statements that write its rows back, lock them and read them again, kept
// as five lists beside the SQL text:
//   SQLInsert, SQLUpdate, SQLDelete   posted, edited and deleted rows
//   SQLLock                           the lock of the current row
//   SQLRefresh                        the current row read again
// An UpdateObject, when set, supplies these statements instead. Macros may
// appear in any of the six texts; they are expanded in each statement.
//
// Refresh. A SQLRefresh that begins with WHERE is a condition: it is added to
// the query's own SQL text (AddWhere, OraSQLText.h), so the row is read again
// with the query's select list. Any other text is used as it stands.
//
// Locks (LockMode). lmLockImmediate locks the row as it goes into edit mode:
// a SQLLock that begins with FOR is a clause of the refresh statement (so
// "FOR UPDATE NOWAIT" locks with the refresh query and reads the row again);
// any other text is a statement of its own, after which the refresh statement
// reads the row; an empty SQLLock locks with the refresh statement and FOR
// UPDATE NOWAIT. The edit starts from the row as the lock found it, so a
// change another session committed since the row was read is shown, never
// overwritten. The lock runs after a savepoint named by the lock name;
// cancelling the edit rolls back to it, which gives the lock back, unless
// other work of the session since would go with it (the lock then stays
// until the transaction ends). lmLockDelayed locks just before an update is
// written, and refuses the write when the row is no longer as it was read
// ("Record was changed by another user"). With either mode a delete locks
// first, and is refused in the same way. A row another session holds
// (NOWAIT) raises the server's error and the edit does not start. A lock mode
// with neither a lock nor a refresh statement refuses edit and delete ("No
// SQL statement to lock the record"). In cached-update mode nothing is
// locked. lmNone locks nothing: the last writer wins.
//
// Changes without a statement. Insert, edit and delete are abandoned silently
// (EAbort) when the statement for them is empty, unless LocalUpdate is on,
// cached updates have an OnUpdateRecord handler, or an UpdateObject is set;
// in cached-update mode a row inserted there may still be edited or deleted
// while SQLInsert is set (the row has not reached the database yet).

#include "dataaccess/oracle/OraDataSet.h"

#include <string>

// The compatibility form of RefreshOptions' roAfterInsert and roAfterUpdate.
enum TRefreshMode { rmNone, rmAfterInsert, rmAfterUpdate, rmAlways };

// The compatibility form of the dataset's options, as a set of flags.
enum TOraDataSetOption1 : unsigned {
  doRequiredFields = 1u << 0,
  doStrictUpdate = 1u << 1,
  doDefaultValue = 1u << 2, // stands for no option: kept by no setter, reported by no getter
  doLongStrings = 1u << 3,
  doNumberRange = 1u << 4,
  doKeepPrepared = 1u << 5,
  doAutoClose = 1u << 6,
  doQueryRecCount = 1u << 7,
};
using TOraDataSetOptions1 = unsigned; // a set of TOraDataSetOption1

class TCustomOraQuery : public TOraDataSet {
public:
  explicit TCustomOraQuery(TComponent* AOwner);
  // Gives back the lock of a row being edited and closes with this class's
  // overrides, which the base destructors no longer reach.
  ~TCustomOraQuery() override;

  // A change of any list rescans the macros of all six texts.
  TStrings& SQLInsert() { return FSQLInsert; }
  void SetSQLInsert(const TStrings& Value) { FSQLInsert.Assign(&Value); }
  TStrings& SQLDelete() { return FSQLDelete; }
  void SetSQLDelete(const TStrings& Value) { FSQLDelete.Assign(&Value); }
  TStrings& SQLUpdate() { return FSQLUpdate; }
  void SetSQLUpdate(const TStrings& Value) { FSQLUpdate.Assign(&Value); }
  TStrings& SQLLock() { return FSQLLock; }
  void SetSQLLock(const TStrings& Value) { FSQLLock.Assign(&Value); }
  TStrings& SQLRefresh() { return FSQLRefresh; }
  void SetSQLRefresh(const TStrings& Value) { FSQLRefresh.Assign(&Value); }

  // Runs the SQL text; a statement that returns rows opens the query.
  void ExecSQL() { Execute(); }

  // RefreshOptions' roAfterInsert and roAfterUpdate; roBeforeEdit stays.
  TRefreshMode RefreshMode() const;
  void SetRefreshMode(TRefreshMode Value);
  // OptionsDS().ReturnParams().
  bool ReturnParams() const;
  void SetReturnParams(bool Value);
  // OptionsDS() as flags. These hide the dataset's options object of the same
  // name; OptionsDS() reaches it.
  TOraDataSetOptions1 Options() const;
  void SetOptions(TOraDataSetOptions1 Value);

  // --- Overrides of TCustomDADataSet and TOraDataSet ---

  std::string GetInsertSQL() override;
  std::string GetDeleteSQL() override;
  std::string GetUpdateSQL() override;
  std::string GetRefreshSQL() override;
  void LockRecord() override;
  void ScanMacros() override;
  std::string GetLockSQL() override;
  // A SQLLock that begins with FOR (blanks before it aside) reads the row.
  bool LockSQLReadsRow() override;

  // --- Virtual operation added ---

  // True skips the checks before insert, edit and delete; false here.
  virtual bool SkipModifyChecks() { return false; }

protected:
  // False when ReadOnly; otherwise true when the base allows changes or any
  // of SQLInsert, SQLUpdate and SQLDelete is set.
  bool GetCanModify() override;
  // An edit under lmLockImmediate outside cached updates gives its lock back.
  void InternalCancel() override;
  // The user's event, then the check of the statement for the change.
  void DoBeforeInsert() override;
  void DoBeforeEdit() override;
  void DoBeforeDelete() override;
  // To another TCustomOraQuery: the five statement texts, then the dataset copy.
  void AssignTo(TPersistent* Dest) const override;

private:
  // The text with the query's macros expanded, when it has any.
  std::string Expanded(std::string Text);
  // The silent abort of an insert (Inserting), edit or delete whose statement
  // is empty and that nothing else can write.
  void CheckChangeStatement(const TStrings& Statement, bool Inserting);
  // Under a lock mode outside cached updates: the error of a lock statement
  // that cannot be made.
  void CheckLockStatement();

  TStringList FSQLInsert;
  TStringList FSQLDelete;
  TStringList FSQLUpdate;
  TStringList FSQLLock;
  TStringList FSQLRefresh;
};

// The query the application's forms use. It adds nothing to TCustomOraQuery.
class TOraQuery : public TCustomOraQuery {
public:
  using TCustomOraQuery::TCustomOraQuery;
};
