// The Oracle dataset: its record set, command and options, row counts, the
// kept ROWID, FilterSQL, streaming, and the row locks of its descendants.

#include "dataaccess/oracle/OraDataSet.h"

#include "dataaccess/core/CRAccess.h"
#include "dataaccess/core/DASQLMonitor.h"
#include "dataaccess/oracle/OraClassesCommand.h"
#include "dataaccess/oracle/OraClassesRecordSet.h"
#include "dataaccess/oracle/OraError.h"
#include "dataaccess/oracle/OraNestedTable.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraParams.h"
#include "dataaccess/oracle/OraSQL.h"
#include "dataaccess/oracle/OraSQLText.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/base/Screen.h"
#include "framework/base/SysUtils.h"
#include "framework/data/DataSet.h"

#include <atomic>
#include <utility>
#include <vector>

namespace {

// The errors that mean the session is gone: killed (ORA-00028), logged off
// (ORA-01012), or its connection to the server lost (ORA-03113).
bool IsLostSession(int ErrorCode) {
  return ErrorCode == 28 || ErrorCode == 1012 || ErrorCode == 3113;
}

// ORA-01086: the savepoint was never set in this transaction, or the
// transaction that held it has ended.
constexpr int SavepointGone = 1086;

// A lock name holds at most 30 characters, the longest name a savepoint may have.
constexpr std::size_t LockNameTail = 25;

// The numbers that tell lock names apart, one for each dataset made.
std::atomic<unsigned> LastSerial{0};

std::string Tail(const std::string& Text, std::size_t Size) {
  return Text.size() > Size ? Text.substr(Text.size() - Size) : Text;
}

template <class T> TFieldClass FieldClassOf() {
  return [](TComponent* AOwner) -> TField* { return new T(AOwner); };
}

} // namespace

// --- Options -----------------------------------------------------------------------

TOraDataSetOptions::TOraDataSetOptions(TOraDataSet* Owner) : TDADataSetOptions(Owner), FOwner(Owner) {}

void TOraDataSetOptions::SetLongStrings(bool Value) {
  FLongStrings = Value;
  if (FOwner && FOwner->OCIRecordSet()) FOwner->OCIRecordSet()->SetProp(prLongStrings, Value);
}

void TOraDataSetOptions::SetKeepPrepared(bool Value) {
  FKeepPrepared = Value;
  if (FOwner && FOwner->OCIRecordSet()) FOwner->OCIRecordSet()->SetProp(prKeepPrepared, Value);
}

void TOraDataSetOptions::SetAutoClose(bool Value) {
  FAutoClose = Value;
  if (FOwner && FOwner->OCIRecordSet()) FOwner->OCIRecordSet()->SetProp(prAutoClose, Value);
}

void TOraDataSetOptions::SetFieldsAsString(bool Value) {
  FFieldsAsString = Value;
  if (FOwner && FOwner->OCICommand()) FOwner->OCICommand()->SetProp(prFieldsAsString, Value);
}

void TOraDataSetOptions::SetDeferredLobRead(bool Value) {
  FDeferredLobRead = Value;
  if (FOwner && FOwner->OCIRecordSet()) FOwner->OCIRecordSet()->SetProp(prDeferredLobRead, Value);
}

void TOraDataSetOptions::AssignTo(TPersistent* Dest) const {
  TDADataSetOptions::AssignTo(Dest);
  auto* Target = dynamic_cast<TOraDataSetOptions*>(Dest);
  if (!Target) return;
  Target->SetLongStrings(FLongStrings);
  Target->SetKeepPrepared(FKeepPrepared);
  Target->SetAutoClose(FAutoClose);
  Target->SetFieldsOrigin(FFieldsOrigin);
  Target->SetDefaultValues(FDefaultValues);
  Target->SetFieldsAsString(FFieldsAsString);
}

// --- Creation ----------------------------------------------------------------------

TOraDataSet::TOraDataSet(TComponent* AOwner) : TCustomDADataSet(AOwner), FSerial(++LastSerial) {
  // The base constructor could make only its own statement and no record set.
  CreateCommand();
  CreateIRecordSet();
}

TOraDataSet::~TOraDataSet() {
  Destroying();
  try {
    Close();
  } catch (...) {
    // A destructor has no caller to hand the error to; the rows go either way.
  }
}

void TOraDataSet::CreateCommand() {
  SetCommand(std::make_unique<TOraSQL>(this));
}

std::unique_ptr<TDADataSetOptions> TOraDataSet::CreateOptions() {
  return std::make_unique<TOraDataSetOptions>(this);
}

void TOraDataSet::CreateIRecordSet() {
  if (FOCIRecordSet) return;
  auto RecordSet = std::make_unique<TOCIRecordSet>();
  TCustomDAConnection* Used = UsedConnection();
  if (TCRConnection* Driver = Used ? Used->IConnection() : nullptr) RecordSet->SetConnection(Driver);
  SetIRecordSet(std::move(RecordSet));
}

void TOraDataSet::SetIRecordSet(std::unique_ptr<TData> Value) {
  auto* RecordSet = dynamic_cast<TOCIRecordSet*>(Value.get());
  TCustomDADataSet::SetIRecordSet(std::move(Value));
  FOCIRecordSet = RecordSet;
  FOCICommand = RecordSet ? RecordSet->OCICommand() : nullptr;
  if (!RecordSet) return;
  // A record set made anew (another session's driver) takes every option
  // set so far, not only the ones set after it came.
  const TOraDataSetOptions& Options = OptionsDS();
  RecordSet->SetProp(prLongStrings, Options.LongStrings());
  RecordSet->SetProp(prKeepPrepared, Options.KeepPrepared());
  RecordSet->SetProp(prAutoClose, Options.AutoClose());
  RecordSet->SetProp(prDeferredLobRead, Options.DeferredLobRead());
  FOCICommand->SetProp(prFieldsAsString, Options.FieldsAsString());
  RecordSet->SetEventProp(prOnFetch, [this](bool Before) { DoOnFetch(Before); });
}

// --- Properties --------------------------------------------------------------------

TOraSession* TOraDataSet::Session() const {
  return dynamic_cast<TOraSession*>(Connection());
}

void TOraDataSet::SetSession(TOraSession* Value) {
  SetConnection(Value);
}

TCustomDAConnection* TOraDataSet::UsedConnection() const {
  if (Connection()) return Connection();
  return DefaultSession();
}

TOraSession& TOraDataSet::UsedSession() const {
  auto* Used = dynamic_cast<TOraSession*>(UsedConnection());
  if (!Used) DatabaseError("Connection is not defined", const_cast<TOraDataSet*>(this));
  return *Used;
}

TOraSQL& TOraDataSet::OraSQL() const {
  return static_cast<TOraSQL&>(*Command());
}

TOraParams& TOraDataSet::Params() const {
  return OraSQL().Params();
}

TOraParam* TOraDataSet::ParamByName(const std::string& Name) const {
  return OraSQL().ParamByName(Name);
}

TOraParam* TOraDataSet::FindParam(const std::string& Name) const {
  return OraSQL().FindParam(Name);
}

TOraDataSetOptions& TOraDataSet::OptionsDS() const {
  return static_cast<TOraDataSetOptions&>(Options());
}

void TOraDataSet::SetOptionsDS(const TOraDataSetOptions& Value) {
  OptionsDS().Assign(&Value);
}

void TOraDataSet::SetNonBlocking(bool Value) {
  TCustomDADataSet::SetNonBlocking(Value);
  OraSQL().SetNonBlocking(Value);
}

void TOraDataSet::SetFilterSQL(const std::string& Value) {
  const bool WasActive = Active();
  Close();
  UnPrepare();
  FFilterSQL = Trim(Value);
  AssignSQL();
  if (WasActive) Open();
}

std::string TOraDataSet::TableName() {
  std::vector<TTableInfo> Tables;
  if (GetTables(FinalSQL(), Tables) == 0) return "";
  return UpperCase(Tables[0].Name);
}

// --- Statement ---------------------------------------------------------------------

void TOraDataSet::SQLChanged() {
  Params().FreeHandles();
  TCustomDADataSet::SQLChanged();
}

std::string TOraDataSet::FinalSQL() {
  const std::string SQL = TCustomDADataSet::FinalSQL();
  return FFilterSQL.empty() ? SQL : AddWhere(SQL, FFilterSQL);
}

bool TOraDataSet::IsQuery() {
  if (!Prepared()) Prepare();
  return TCustomDADataSet::IsQuery();
}

int TOraDataSet::GetRecCount() {
  const std::string SQL = RecordCountSQL(FinalSQL());
  const std::unique_ptr<TCustomDADataSet> Counter = UsedConnection()->CreateDataSet();
  Counter->SQL().SetText(SQL);
  Counter->Params().AssignValues(Params());
  Counter->Prepare();
  if (!Counter->IsQuery()) return 0;
  if (IsTraced())
    UsedConnection()->SQLMonitorClass().SQLExecute(this, SQL, "Get RecCount", &Counter->Params());
  Counter->Open();
  return Counter->IsEmpty() ? 0 : Counter->Fields()[0]->AsInteger();
}

TFieldType TOraDataSet::GetFieldType(std::uint16_t DataType) {
  const TFieldType Type = OraDataTypeToFieldType(DataType);
  return Type != ftUnknown ? Type : TCustomDADataSet::GetFieldType(DataType);
}

TFieldClass TOraDataSet::GetFieldClass(TFieldType FieldType) {
  // The layer's own types lie past the framework's enumerators, out of a switch's reach.
  if (FieldType == ftBFile) return FieldClassOf<TBFileField>();
  if (FieldType == ftLabel) return FieldClassOf<TLabelField>();
  switch (FieldType) {
  case ftCursor:
    return FieldClassOf<TCursorField>();
  case ftDataSet:
    return FieldClassOf<TOraDataSetField>();
  case ftReference:
    return FieldClassOf<TOraReferenceField>();
  default:
    return TCustomDADataSet::GetFieldClass(FieldType);
  }
}

// --- Open, fetch, close ------------------------------------------------------------

void TOraDataSet::OpenCursor(bool InfoQuery) {
  TCustomDADataSet::OpenCursor(InfoQuery);
  if (OptionsDS().FieldsOrigin() || OptionsDS().DefaultValues()) ReadDictionary();
  if (!DefaultFields()) return;
  if (TField* RowId = FindField("ROWID")) RowId->SetVisible(false);
}

void TOraDataSet::DoOnFetch(bool Before) {
  if (NonBlocking()) return;
  if (Before) {
    SetCursor(crSQLWait);
    if (BeforeFetch) BeforeFetch(this);
  } else if (AfterFetch) {
    AfterFetch(this);
  }
}

void TOraDataSet::InternalClose() {
  ForEachActiveNested([](TDataSet& Nested) { Nested.Close(); });
  try {
    TCustomDADataSet::InternalClose();
  } catch (const EOraError& E) {
    if (!IsLostSession(E.ErrorCode())) throw;
  }
}

void TOraDataSet::DoAfterScroll() {
  TCustomDADataSet::DoAfterScroll();
  ForEachActiveNested([](TDataSet& Nested) { Nested.DataEvent(deParentScroll, 0); });
}

void TOraDataSet::ForEachActiveNested(const std::function<void(TDataSet& Nested)>& Action) {
  for (int i = 0; i < Fields().Count(); ++i) {
    auto* Field = dynamic_cast<TDataSetField*>(Fields()[i]);
    TDataSet* Nested = Field ? Field->AttachedDataSet() : nullptr;
    if (Nested && Nested->Active()) Action(*Nested);
  }
}

TDataSet* TOraDataSet::CreateNestedDataSet() {
  return new TOraNestedTable(this);
}

// --- Streaming and copies ----------------------------------------------------------

void TOraDataSet::SetActive(bool Value) {
  if (ComponentState() & csLoading) {
    FStreamedActive = Value;
    return;
  }
  TCustomDADataSet::SetActive(Value);
}

void TOraDataSet::Loaded() {
  TCustomDADataSet::Loaded();
  if (!FStreamedActive) return;
  const auto* Used = dynamic_cast<const TOraSession*>(UsedConnection());
  if (Used && Used->Options().NeverConnect()) return;
  SetActive(true);
}

void TOraDataSet::AssignTo(TPersistent* Dest) const {
  TCustomDADataSet::AssignTo(Dest);
  auto* Target = dynamic_cast<TOraDataSet*>(Dest);
  if (!Target) return;
  Target->SetFilterSQL(FFilterSQL);
  Target->SetNonBlocking(NonBlocking());
  Target->SetLockMode(FLockMode);
}

// --- Posted rows -------------------------------------------------------------------

bool TOraDataSet::PerformSQL(const std::string& SQL, TStatementTypes StatementTypes) {
  // The dataset's own statements under its lock are its own work, which a
  // rollback to the lock savepoint may undo (a failed write among them).
  const bool OwnSinceLock = FHoldsLock && SessionChanges() == FLockChanges;
  struct TOwnChanges {
    TOraDataSet& DataSet;
    bool Own;
    ~TOwnChanges() {
      if (Own) DataSet.FLockChanges = DataSet.SessionChanges();
    }
  } OwnChanges{*this, OwnSinceLock};
  if (!TCustomDADataSet::PerformSQL(SQL, StatementTypes)) return false;
  // The update statements run on the update query's command, not on the
  // record set's: the ROWID of the row written is that command's.
  if (StatementTypes.ChangesRows())
    if (auto* Command = dynamic_cast<TOCICommand*>(UpdateQuery().ICommand())) FRowId = Command->GetRowId();
  // The row's objects now hold the values read, or, when a pending cached
  // change was dropped, the row holds other objects: the nested datasets
  // attach the row's objects again and read their rows again.
  if (StatementTypes.Contains(stRefresh))
    ForEachActiveNested([](TDataSet& Nested) {
      if (Nested.State() != dsBrowse) return;
      Nested.DataEvent(deParentScroll, 0);
      Nested.Refresh();
    });
  return true;
}

void TOraDataSet::CopyObjectValue(TSharedObject* Dest, TSharedObject* Source) {
  static_cast<TOraObject*>(Dest)->Assign(static_cast<TOraObject*>(Source));
}

void TOraDataSet::UpdateInsertedKey() {
  TField* RowId = FindField("ROWID");
  if (!RowId || FRowId.empty()) return;
  WriteFieldValue(RowId, Variant(FRowId));
}

void TOraDataSet::AssignFieldValue(TParam* Param, TField* Field, bool Old) {
  const TFieldDesc* Desc = Data() ? Data()->FindField(Field->FieldName()) : nullptr;
  if (!Desc || !IsObjectKind(Field->DataType())) {
    TCustomDADataSet::AssignFieldValue(Param, Field, Old);
    return;
  }
  // The statement reads and writes the very value object of the record: a
  // LOB written through the statement is the one the row holds.
  auto& OraParam = static_cast<TOraParam&>(*Param);
  OraParam.SetDataType(GetFieldType(Desc->DataType));
  OraParam.SetValueObject(GetFieldObject(Desc->Name));
}

// --- Locks -------------------------------------------------------------------------

std::string TOraDataSet::LockName() const {
  const std::string Own = "LOCK_" + Tail(Name(), LockNameTail);
  // Savepoint names are not case-sensitive; a second savepoint of the same
  // name moves the first, and a rollback to it would undo the other lock.
  bool Shared = Name().empty();
  const TCustomDAConnection* Used = UsedConnection();
  for (int i = 0; !Shared && Used && i < Used->DataSetCount(); ++i) {
    const auto* Other = dynamic_cast<const TOraDataSet*>(Used->DataSets(i));
    Shared = Other && Other != this && !Other->Name().empty() &&
             SameText("LOCK_" + Tail(Other->Name(), LockNameTail), Own);
  }
  if (!Shared) return Own;
  const std::string Suffix = "_" + std::to_string(FSerial);
  return "LOCK_" + Tail(Name(), LockNameTail - Suffix.size()) + Suffix;
}

TOraDataSet::TLockStatement TOraDataSet::LockStatement() {
  std::string Lock = GetLockSQL();
  if (!Trim(Lock).empty()) return {std::move(Lock), LockSQLReadsRow()};
  const std::string Refresh = GetRefreshSQL();
  if (Trim(Refresh).empty()) DatabaseError("No SQL statement to lock the record", this);
  return {Refresh + "\rFOR UPDATE NOWAIT", true};
}

void TOraDataSet::LockRecordSQL(TStatementType Compare) {
  const TLockStatement Lock = LockStatement();
  PerformSQL(Lock.SQL, {stLock, Compare});
  if (Lock.ReadsRow) return;
  // A lock statement of its own may read some columns of the row or none:
  // the refresh statement reads the row, now that nobody else can change it.
  const std::string Refresh = GetRefreshSQL();
  if (!Trim(Refresh).empty()) PerformSQL(Refresh, {Compare});
}

void TOraDataSet::LockCurrentRecord(TStatementType Compare) {
  if (Eof()) return;
  UpdateCursorPos();
  FHoldsLock = false;
  FLockSavepoint = LockName();
  UsedSession().Savepoint(FLockSavepoint);
  try {
    LockRecordSQL(Compare);
  } catch (...) {
    // A row that changed, or that the refresh could not read, keeps no lock.
    try {
      RollbackToLockSavepoint();
    } catch (...) {
      // The lock's error says what went wrong; the rollback's would hide it.
    }
    throw;
  }
  FLockChanges = SessionChanges();
  FHoldsLock = true;
}

void TOraDataSet::RollbackToLockSavepoint() {
  TOraSession& Session = UsedSession();
  if (!Session.Connected()) return;
  try {
    Session.RollbackToSavepoint(FLockSavepoint.empty() ? LockName() : FLockSavepoint);
  } catch (const EDAError& E) {
    if (E.ErrorCode() != SavepointGone) throw;
  }
}

void TOraDataSet::GiveLockBack() {
  if (!FHoldsLock) return;
  FHoldsLock = false;
  if (SessionChanges() == FLockChanges) RollbackToLockSavepoint();
}

std::uint64_t TOraDataSet::SessionChanges() const {
  const TOCIConnection* Driver = UsedSession().OCIConnection();
  return Driver ? Driver->ChangeCount() : 0;
}

bool TOraDataSet::WriteUnderLock(bool Locked, const std::function<bool()>& Write) {
  if (!Locked) return Write();
  LockCurrentRecord(stCheck);
  try {
    return Write();
  } catch (...) {
    try {
      RollbackToLockSavepoint();
    } catch (...) {
      // The write's error says what went wrong; the rollback's would hide it.
    }
    throw;
  }
}

bool TOraDataSet::PerformDelete() {
  return WriteUnderLock(FLockMode != lmNone, [this] { return TCustomDADataSet::PerformDelete(); });
}

bool TOraDataSet::PerformUpdate() {
  return WriteUnderLock(FLockMode == lmLockDelayed, [this] { return TCustomDADataSet::PerformUpdate(); });
}
