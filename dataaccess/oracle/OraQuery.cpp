#include "dataaccess/oracle/OraQuery.h"

#include "dataaccess/oracle/OraSQLText.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/base/SysUtils.h"

namespace {

bool IsBlank(const TStrings& Statement) {
  return Trim(Statement.Text()).empty();
}

bool StartsWith(const std::string& Text, const char* Word) {
  return UpperCase(Text).starts_with(Word);
}

} // namespace

TCustomOraQuery::TCustomOraQuery(TComponent* AOwner) : TOraDataSet(AOwner) {
  // A macro may appear in an update statement only; it must exist all the same.
  for (TStringList* List : {&FSQLInsert, &FSQLDelete, &FSQLUpdate, &FSQLLock, &FSQLRefresh})
    List->OnChange = [this](TPersistent*) { ScanMacros(); };
}

TCustomOraQuery::~TCustomOraQuery() {
  Destroying();
  try {
    // The row lock of an edit would otherwise stay with the session until
    // its next commit, keeping every other session off the row.
    if (State() == dsEdit && LockMode() == lmLockImmediate && !CachedUpdates()) GiveLockBack();
    Close();
  } catch (...) {
    // A destructor has no caller to hand the error to; the rows go either way.
  }
}

// --- Statements ---------------------------------------------------------------------

std::string TCustomOraQuery::Expanded(std::string Text) {
  if (Macros().Count() > 0) Macros().Expand(Text);
  return Text;
}

std::string TCustomOraQuery::GetInsertSQL() {
  return UpdateObject() ? TOraDataSet::GetInsertSQL() : Expanded(FSQLInsert.Text());
}

std::string TCustomOraQuery::GetDeleteSQL() {
  return UpdateObject() ? TOraDataSet::GetDeleteSQL() : Expanded(FSQLDelete.Text());
}

std::string TCustomOraQuery::GetUpdateSQL() {
  return UpdateObject() ? TOraDataSet::GetUpdateSQL() : Expanded(FSQLUpdate.Text());
}

std::string TCustomOraQuery::GetRefreshSQL() {
  if (UpdateObject()) return TOraDataSet::GetRefreshSQL();
  std::string Refresh = Trim(FSQLRefresh.Text());
  if (StartsWith(Refresh, "WHERE"))
    Refresh = AddWhere(Expanded(SQL().Text()), Trim(std::string_view(Refresh).substr(5)));
  return Expanded(Refresh);
}

std::string TCustomOraQuery::GetLockSQL() {
  std::string Lock = Trim(FSQLLock.Text());
  // A clause such as FOR UPDATE NOWAIT locks with the refresh statement; a
  // clause without it makes no statement.
  if (StartsWith(Lock, "FOR")) {
    const std::string Refresh = GetRefreshSQL();
    if (Trim(Refresh).empty()) return "";
    Lock = Refresh + "\r" + Lock;
  }
  return Expanded(Lock);
}

void TCustomOraQuery::ScanMacros() {
  Macros().Scan(SQL().Text() + FSQLInsert.Text() + FSQLUpdate.Text() + FSQLDelete.Text() + FSQLLock.Text() +
                FSQLRefresh.Text());
}

// --- Locks --------------------------------------------------------------------------

void TCustomOraQuery::LockRecord() {
  if (CachedUpdates()) return;
  // The lock reads the row again: a refresh before the edit is part of it.
  // A change a nested dataset made to the record's objects is not in the
  // database yet: reading the row would take it back, so it is compared.
  const TStatementType Compare = NestedChangeEdit() ? stCheck : stRefresh;
  if (LockMode() == lmLockImmediate)
    LockCurrentRecord(Compare);
  else if (RefreshOptions() & roBeforeEdit)
    PerformSQL(GetRefreshSQL(), {Compare});
}

bool TCustomOraQuery::LockSQLReadsRow() {
  return StartsWith(Trim(FSQLLock.Text()), "FOR");
}

void TCustomOraQuery::InternalCancel() {
  const bool Inserting = State() == dsInsert;
  TOraDataSet::InternalCancel();
  if (!Inserting && LockMode() == lmLockImmediate && !CachedUpdates()) GiveLockBack();
}

// --- Checks before changes ----------------------------------------------------------

bool TCustomOraQuery::GetCanModify() {
  if (ReadOnly()) return false;
  return TOraDataSet::GetCanModify() || !IsBlank(FSQLInsert) || !IsBlank(FSQLUpdate) || !IsBlank(FSQLDelete);
}

void TCustomOraQuery::CheckChangeStatement(const TStrings& Statement, bool Inserting) {
  if (SkipModifyChecks() || !IsBlank(Statement) || LocalUpdate()) return;
  // A row inserted in the cache has not reached the database: its insert
  // statement writes it with the changes made since.
  if (!Inserting && CachedUpdates() && UpdateStatus() == usInserted && !IsBlank(FSQLInsert)) return;
  if ((CachedUpdates() && OnUpdateRecord) || UpdateObject()) return;
  Abort();
}

void TCustomOraQuery::DoBeforeInsert() {
  TOraDataSet::DoBeforeInsert();
  CheckChangeStatement(FSQLInsert, true);
}

// A lock mode that could lock nothing refuses the change before it begins.
void TCustomOraQuery::CheckLockStatement() {
  if (LockMode() != lmNone && !CachedUpdates()) LockStatement();
}

void TCustomOraQuery::DoBeforeEdit() {
  TOraDataSet::DoBeforeEdit();
  CheckChangeStatement(FSQLUpdate, false);
  CheckLockStatement();
}

void TCustomOraQuery::DoBeforeDelete() {
  TOraDataSet::DoBeforeDelete();
  CheckChangeStatement(FSQLDelete, false);
  CheckLockStatement();
}

// --- Compatibility properties -------------------------------------------------------

TRefreshMode TCustomOraQuery::RefreshMode() const {
  const bool AfterInsert = (RefreshOptions() & roAfterInsert) != 0;
  const bool AfterUpdate = (RefreshOptions() & roAfterUpdate) != 0;
  if (AfterInsert && AfterUpdate) return rmAlways;
  if (AfterInsert) return rmAfterInsert;
  return AfterUpdate ? rmAfterUpdate : rmNone;
}

void TCustomOraQuery::SetRefreshMode(TRefreshMode Value) {
  TRefreshOptions Options = RefreshOptions() & ~(roAfterInsert | roAfterUpdate);
  if (Value == rmAfterInsert || Value == rmAlways) Options |= roAfterInsert;
  if (Value == rmAfterUpdate || Value == rmAlways) Options |= roAfterUpdate;
  SetRefreshOptions(Options);
}

bool TCustomOraQuery::ReturnParams() const {
  return OptionsDS().ReturnParams();
}

void TCustomOraQuery::SetReturnParams(bool Value) {
  OptionsDS().SetReturnParams(Value);
}

TOraDataSetOptions1 TCustomOraQuery::Options() const {
  const TOraDataSetOptions& DS = OptionsDS();
  TOraDataSetOptions1 Result = 0;
  if (DS.RequiredFields()) Result |= doRequiredFields;
  if (DS.StrictUpdate()) Result |= doStrictUpdate;
  if (DS.LongStrings()) Result |= doLongStrings;
  if (DS.NumberRange()) Result |= doNumberRange;
  if (DS.KeepPrepared()) Result |= doKeepPrepared;
  if (DS.AutoClose()) Result |= doAutoClose;
  if (DS.QueryRecCount()) Result |= doQueryRecCount;
  return Result;
}

void TCustomOraQuery::SetOptions(TOraDataSetOptions1 Value) {
  TOraDataSetOptions& DS = OptionsDS();
  DS.SetRequiredFields((Value & doRequiredFields) != 0);
  DS.SetStrictUpdate((Value & doStrictUpdate) != 0);
  DS.SetLongStrings((Value & doLongStrings) != 0);
  DS.SetNumberRange((Value & doNumberRange) != 0);
  DS.SetKeepPrepared((Value & doKeepPrepared) != 0);
  DS.SetAutoClose((Value & doAutoClose) != 0);
  DS.SetQueryRecCount((Value & doQueryRecCount) != 0);
}

void TCustomOraQuery::AssignTo(TPersistent* Dest) const {
  if (auto* Query = dynamic_cast<TCustomOraQuery*>(Dest)) {
    Query->SetSQLInsert(FSQLInsert);
    Query->SetSQLDelete(FSQLDelete);
    Query->SetSQLUpdate(FSQLUpdate);
    Query->SetSQLLock(FSQLLock);
    Query->SetSQLRefresh(FSQLRefresh);
  }
  TOraDataSet::AssignTo(Dest);
}
