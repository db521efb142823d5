// The SQL dataset: its record set and internal SQL component, opening,
// refreshing and executing with tracing and wait cursors, the master link,
// the property setters and the provider support.

#include "dataaccess/core/CRAccess.h"
#include "dataaccess/core/DASQLMonitor.h"
#include "dataaccess/core/DBAccess.h"
#include "dataaccess/core/FailedExecute.h"
#include "framework/base/Screen.h"
#include "framework/data/DataSet.h"

#include <cstring>
#include <typeinfo>

namespace {

// typeid of a reference to a polymorphic object gives its most-derived class, so two record sets
// compare by their real driver class.
template <class T> bool SameClass(const T& A, const T& B) {
  return typeid(A) == typeid(B);
}

// "?" placeholders become ":1", ":2", ... in order. The text is walked with
// the dialect's lexer, so a "?" inside a string literal or a comment stays.
std::string NumberPlaceholders(const std::string& SQL, TParserClass ParserClass) {
  const std::unique_ptr<TParser> Parser = ParserClass(SQL.c_str());
  // Blanks and comments are kept as lexems, so a "?" inside a comment is never reported as a lexem
  // of its own.
  Parser->OmitBlank = false;
  Parser->OmitComment = false;
  Parser->Uppered = false;
  Parser->QuotedString = true;
  // The text is SQL whatever the dialect: "--" starts a comment.
  Parser->LineComment = "--";
  std::string Result;
  std::string Lexem;
  int Copied = 0;
  int Ordinal = 0;
  while (Parser->GetNext(Lexem) != lcEnd) {
    if (Lexem != "?") continue;
    // PrevPos is where the "?" lexem starts and CurrPos where it ends. The text between
    // placeholders is copied verbatim: "a = ? AND b = '?'" becomes "a = :1 AND b = '?'".
    Result.append(SQL, Copied, Parser->PrevPos() - Copied);
    Result += ":" + std::to_string(++Ordinal);
    Copied = Parser->CurrPos();
  }
  // Copies everything after the last placeholder, or the whole text when there is none.
  return Result.append(SQL, Copied);
}

} // namespace

// --- Options -----------------------------------------------------------------------

TDADataSetOptions::TDADataSetOptions(TCustomDADataSet* Owner) : FOwner(Owner) {
  // Pushes the options' initial values into the owner, so its constraints and range checks agree
  // with them from the start.
  SetRequiredFields(FRequiredFields);
  SetNumberRange(FNumberRange);
  SetTrimFixedChar(FTrimFixedChar);
}

void TDADataSetOptions::SetRequiredFields(bool Value) {
  FRequiredFields = Value;
  if (FOwner) FOwner->SetLocalConstraints(Value);
}

void TDADataSetOptions::SetNumberRange(bool Value) {
  FNumberRange = Value;
  if (FOwner) FOwner->SetNumberRange(Value);
}

void TDADataSetOptions::SetTrimFixedChar(bool Value) {
  FTrimFixedChar = Value;
  // With no record set yet, SetIRecordSet copies this value later.
  if (FOwner && FOwner->Data()) FOwner->Data()->TrimFixedChar = Value;
}

void TDADataSetOptions::AssignTo(TPersistent* Dest) const {
  auto* Target = dynamic_cast<TDADataSetOptions*>(Dest);
  if (!Target) {
    TPersistent::AssignTo(Dest);
    return;
  }
  Target->SetRequiredFields(FRequiredFields);
  Target->SetStrictUpdate(FStrictUpdate);
  Target->SetNumberRange(FNumberRange);
  Target->SetQueryRecCount(FQueryRecCount);
  Target->SetReturnParams(FReturnParams);
}

// --- Master link -------------------------------------------------------------------

TDataSet* TDADetailDataLink::GetDetailDataSet() {
  return FDataSet;
}

void TDADetailDataLink::ActiveChanged() {
  // Parameters are refreshed only when the detail is open, is not being destroyed, and the link is
  // active.
  if (FDataSet->Active() && !(FDataSet->ComponentState() & csDestroying) && Active())
    FDataSet->RefreshParams();
}

void TDADetailDataLink::RecordChanged(TField* Field) {
  // Only a change of the whole record (a null Field) re-reads parameters; edits to single master
  // fields do not.
  if (!Field && FDataSet->Active()) FDataSet->RefreshParams();
}

void TDADetailDataLink::CheckBrowseMode() {
  if (!FDataSet->Active()) return;
  // A new master row takes its details with it when it is posted.
  const bool DetailEditing = FDataSet->State() == dsEdit || FDataSet->State() == dsInsert;
  // The detail is neither posted nor cancelled while the master row is being inserted.
  if (DataSet()->State() == dsInsert && DetailEditing) return;
  FDataSet->CheckBrowseMode();
}

// --- Creation ----------------------------------------------------------------------

TCustomDADataSet::TCustomDADataSet(TComponent* AOwner) : TMemDataSet(AOwner) {
  // The command comes first, because SetIRecordSet attaches it to the new record set only when
  // FCommand exists.
  CreateCommand();
  // The base constructor could make only its own record store.
  CreateIRecordSet();
}

TCustomDADataSet::~TCustomDADataSet() {
  Destroying();
  Close();
  // The statement is released before the dataset leaves its connection.
  UnPrepare();
  if (TCustomDAConnection* Used = UsedConnection()) Used->UnRegisterClient(this);
  FUpdateQuery.reset();
  SetUpdateObject(nullptr);
  FDataLink.SetDataSource(nullptr);
  // The record set and its command call back into this dataset: they go first.
  SetIRecordSet(nullptr);
}

TDADataSetOptions& TCustomDADataSet::Options() const {
  // Created on first use even through a const reference.
  if (!FOptions) FOptions = const_cast<TCustomDADataSet*>(this)->CreateOptions();
  return *FOptions;
}

void TCustomDADataSet::CreateCommand() {
  SetCommand(std::make_unique<TCustomDASQL>(nullptr));
}

std::unique_ptr<TDADataSetOptions> TCustomDADataSet::CreateOptions() {
  return std::make_unique<TDADataSetOptions>(this);
}

void TCustomDADataSet::SetCommand(std::unique_ptr<TCustomDASQL> Value) {
  FCommand = std::move(Value);
  if (!FCommand) return;
  // Back pointer to the owning dataset.
  FCommand->FDataSet = this;
  AttachCommand();
}

void TCustomDADataSet::AttachCommand() {
  // The command may receive a null driver command; the auto-commit setting and the event are
  // installed only when there is one.
  FCommand->SetICommand(FICommand);
  if (!FICommand) return;
  FICommand->SetProp(prAutoCommit, FAutoCommit);
  FICommand->SetEventProp(prAfterExecute, [this](bool Result) { DoAfterExecute(Result); });
}

void TCustomDADataSet::CreateIRecordSet() {
  TCRConnection* Driver = DriverConnection();
  // With no connection or driver, the dataset has no record set.
  SetIRecordSet(Driver ? Driver->CreateRecordSet() : nullptr);
}

void TCustomDADataSet::SetIRecordSet(std::unique_ptr<TData> Value) {
  // The cast is taken before the move, because Value is empty afterwards.
  auto* RecordSet = dynamic_cast<TCRRecordSet*>(Value.get());
  TMemDataSet::SetIRecordSet(std::move(Value));
  // FIRecordSet is a non-owning alias of the record set that the base class now holds.
  FIRecordSet = RecordSet;
  FICommand = RecordSet ? RecordSet->GetCommand() : nullptr;
  // An update query of the old driver cannot serve the new one.
  FUpdateQuery.reset();
  if (RecordSet) {
    // The dataset's stored settings are applied to each new record set.
    RecordSet->TrimFixedChar = Options().TrimFixedChar();
    RecordSet->SetProp(prUniDirectional, FUniDirectional);
    RecordSet->SetProp(prFetchRows, static_cast<std::int32_t>(FFetchRows));
    RecordSet->SetProp(prFetchAll, FFetchAll);
    RecordSet->SetEventProp(prAfterExecFetch, [this](bool Result) { DoAfterExecFetch(Result); });
    RecordSet->SetEventProp(prAfterFetchAll, [this] { DoAfterFetchAll(); });
    RecordSet->SetEventProp(prOnFetch, [this](bool Before) { DoOnFetch(Before); });
  }
  if (FCommand) AttachCommand();
}

// --- Connection --------------------------------------------------------------------

TCRConnection* TCustomDADataSet::DriverConnection() const {
  TCustomDAConnection* Used = UsedConnection();
  return Used ? Used->IConnection() : nullptr;
}

bool TCustomDADataSet::IsTraced() const {
  // Internal datasets are never traced.
  return !FInternal && UsedConnection();
}

void TCustomDADataSet::SetConnection(TCustomDAConnection* Value) {
  if (Value == FConnection) return;
  if (FConnection) {
    // The old connection's statement is closed and unprepared before the dataset leaves it.
    SQLChanged();
    FConnection->UnRegisterClient(this);
  }
  FConnection = Value;
  if (FConnection)
    RegisterWith(FConnection);
  else if (FIRecordSet)
    FIRecordSet->SetConnection(nullptr);
  DataEvent(dePropertyChange, 0);
}

void TCustomDADataSet::RegisterWith(TCustomDAConnection* Value) {
  Value->RegisterClient(this, [this](TPersistent*, bool Connecting) {
    // When the connection disconnects, the dataset closes and unprepares.
    if (!Connecting) SQLChanged();
  });
  RebindDriver();
}

void TCustomDADataSet::RebindDriver() {
  TCRConnection* Driver = DriverConnection();
  if (!Driver) return;
  // A record set of the driver's class shows what class this one must be.
  const std::unique_ptr<TCRRecordSet> Probe = Driver->CreateRecordSet();
  if (!FIRecordSet || !SameClass(*Probe, *FIRecordSet)) {
    Close();
    UnPrepare();
    SetIRecordSet(nullptr);
    CreateIRecordSet();
  }
  // An unchanged record set is bound again to the current driver.
  if (FIRecordSet) FIRecordSet->SetConnection(Driver);
}

void TCustomDADataSet::CheckConnection() {
  TCustomDAConnection* Used = UsedConnection();
  if (!Used) DatabaseError("Connection is not defined", this);
  // Connects on demand.
  if (!Used->Connected()) Used->Connect();
  if (FConnection) return;
  // A connection the dataset did not name (a default one) learns of it here.
  for (int i = 0; i < Used->DataSetCount(); ++i)
    if (Used->DataSets(i) == this) return;
  // Registers only once: the loop returns if the connection already lists this dataset.
  RegisterWith(Used);
}

void TCustomDADataSet::SQLChanged() {
  Close();
  UnPrepare();
  // Field definitions are read again on the next open.
  FieldDefs().SetUpdated(false);
}

// --- Prepare, open, refresh and execute ---------------------------------------------

void TCustomDADataSet::Prepare() {
  if (Prepared()) return;
  CheckConnection();
  if (IsTraced()) UsedConnection()->SQLMonitorClass().SQLPrepare(this, FinalSQL(), FAutoPrepared, &Params());
  SetCursor(crSQLWait);
  // Parameter values must reach the driver before the statement is prepared.
  FCommand->WriteParamValues();
  try {
    // Any other EAbort, or one that leaves the statement unprepared, propagates.
    TMemDataSet::Prepare();
  } catch (const EAbort&) {
    // A statement that returns no rows has no fields: the driver ends their
    // description silently, and the statement stays prepared to be executed.
    if (!Prepared()) throw;
  }
}

void TCustomDADataSet::UnPrepare() {
  TMemDataSet::UnPrepare();
  FAutoPrepared = false;
}

void TCustomDADataSet::OpenCursor(bool InfoQuery) {
  CheckConnection();
  if (!Active()) {
    TDataSet* Master = DataSource() ? DataSource()->DataSet() : nullptr;
    // Master values are copied into the parameters before the first open.
    if (Master && Master->Active()) SetMasterParams();
  }
  if (IsTraced()) UsedConnection()->SQLMonitorClass().SQLExecute(this, FinalSQL(), "", &Params());
  if (!FNonBlocking) {
    SetCursor(crSQLWait);
  } else if (!InfoQuery) {
    SetCursor(crLongWait);
    DisableControls();
  }
  FRecCount = Options().QueryRecCount() ? GetRecCount() : 0;
  // An auto-prepared statement had its values written by Prepare already.
  if (!FAutoPrepared) FCommand->WriteParamValues();
  TMemDataSet::OpenCursor(InfoQuery);
  // -1 means no affected-row count applies to an open query.
  FRowsProcessed = -1;
}

void TCustomDADataSet::CloseCursor() {
  TMemDataSet::CloseCursor();
  // A statement prepared by Execute lives only as long as its cursor.
  if (FAutoPrepared) UnPrepare();
}

void TCustomDADataSet::InternalRefresh() {
  if (IsTraced()) UsedConnection()->SQLMonitorClass().SQLExecute(this, FinalSQL(), "Refresh", &Params());
  SetCursor(crSQLWait);
  FRecCount = Options().QueryRecCount() ? GetRecCount() : 0;
  FCommand->WriteParamValues();
  TMemDataSet::InternalRefresh();
  FRowsProcessed = -1;
}

void TCustomDADataSet::Execute() {
  // An Execute while the command is still executing is ignored.
  if (FICommand && FICommand->GetCursorState() == csExecuting) return;
  CheckConnection();
  if (Active()) Close();
  if (!FNonBlocking) SetCursor(crSQLWait);
  // Remembers whether this call did the prepare, so that it alone undoes it.
  FAutoPrepared = !Prepared();
  if (FAutoPrepared) {
    // One SQL wait covers the prepare and the execute.
    const bool WasChangeCursor = ::ChangeCursor();
    SetChangeCursor(false);
    try {
      Prepare();
    } catch (...) {
      // The caller's cursor setting is restored on both the failing and the normal path.
      SetChangeCursor(WasChangeCursor);
      throw;
    }
    SetChangeCursor(WasChangeCursor);
  }
  if (IsQuery()) {
    // FAutoPrepared stays set, so CloseCursor unprepares when the query closes.
    Open();
    return;
  }
  try {
    if (IsTraced()) UsedConnection()->SQLMonitorClass().SQLExecute(this, FinalSQL(), "", &Params());
    if (FNonBlocking) SetCursor(crLongWait);
    if (!FAutoPrepared) FCommand->WriteParamValues();
    InternalExecute();
  } catch (...) {
    // (A query that fails to open has already unprepared as its cursor closed.)
    if (FAutoPrepared) UnPrepareAfterFailedExecute([this] { UnPrepare(); });
    throw;
  }
}

void TCustomDADataSet::InternalExecute() {
  FICommand->Execute(1);
}

bool TCustomDADataSet::IsQuery() {
  return FIRecordSet && FIRecordSet->RowsReturn();
}

void TCustomDADataSet::ScanMacros() {
  Macros().Scan(SQL().Text());
}

// --- Driver events -----------------------------------------------------------------

void TCustomDADataSet::DoAfterExecute(bool Result) {
  if (Result) {
    // Output parameters and the row count are read only on success.
    FCommand->ReadParamValues();
    FRowsProcessed = FCommand->RowsProcessed();
  }
  if (FNonBlocking) SetCursor(crDefault);
  // A query that Execute opened keeps its statement until it closes.
  if (FAutoPrepared && State() == dsInactive) UnPrepare();
  if (AfterExecute) AfterExecute(this, Result);
}

void TCustomDADataSet::DoAfterExecFetch(bool Result) {
  if (Result) FCommand->ReadParamValues();
  if (FNonBlocking) {
    // A failed non-blocking fetch closes the dataset; a successful one redisplays its rows.
    if (!Result)
      Close();
    else if (State() != dsInactive)
      Resync(0);
    // While FetchAll is still fetching, the cursor stays busy until DoAfterFetchAll.
    if (!(Result && FFetchAll)) SetCursor(crDefault);
    EnableControls();
  }
  if (AfterExecute) AfterExecute(this, Result);
}

void TCustomDADataSet::DoAfterFetchAll() {
  if (FNonBlocking) SetCursor(crDefault);
}

void TCustomDADataSet::DoOnFetch(bool Before) {
  if (!FNonBlocking && Before) SetCursor(crSQLWait);
}

// --- Records -----------------------------------------------------------------------

int TCustomDADataSet::GetRecordCount() {
  // Without an open cursor, a server count or a driver command, the base count applies.
  if (!Active() || !FICommand || !Options().QueryRecCount() || FRecCount == 0)
    return TMemDataSet::GetRecordCount();
  const std::uint8_t CursorState = FICommand->GetCursorState();
  // An inactive cursor, or one in a state from csFetched on, has nothing pending, so only the
  // fetched rows count.
  if (CursorState == csInactive || CursorState >= csFetched) return TMemDataSet::GetRecordCount();
  // The rows not fetched yet are the server's count less the rows fetched so far.
  return Data()->GetRecordCount() + FRecCount - FCommand->RowsProcessed();
}

bool TCustomDADataSet::GetCanModify() {
  if (FReadOnly) return false;
  // A dataset that is not read-only can be edited only through local updates, cached updates with
  // an OnUpdateRecord handler, or an update object.
  return LocalUpdate() || (CachedUpdates() && OnUpdateRecord) || FUpdateObject;
}

void TCustomDADataSet::InternalEdit() {
  // The record is locked before the base class starts the edit.
  LockRecord();
  TMemDataSet::InternalEdit();
}

TFieldDesc* TCustomDADataSet::GetFieldDesc(const std::string& Name) const {
  return Data()->FieldByName(Name);
}

std::uint16_t TCustomDADataSet::GetFieldDataType(const std::string& Name) {
  return GetFieldDesc(Name)->DataType;
}

TSharedObject* TCustomDADataSet::GetFieldObject(const std::string& Name) {
  TFieldDesc* Desc = GetFieldDesc(Name);
  // Only field types from the complex list carry an object.
  if (!Data()->GetComplexFieldTypes().Contains(Desc->DataType)) DatabaseError("Field is not BLOB", this);
  TRecordBuffer RecBuf;
  if (!GetActiveRecBuf(RecBuf)) return nullptr;
  // Other complex types hold an object pointer at the field's offset; memcpy reads it whatever the
  // buffer's alignment.
  if (Data()->GetBlobFieldTypes().Contains(Desc->DataType)) return Data()->GetBlob(Desc->FieldNo, RecBuf);
  TDBObject* Object = nullptr;
  std::memcpy(&Object, RecBuf + Desc->Offset, sizeof Object);
  return Object;
}

// --- Master and detail -------------------------------------------------------------

bool TCustomDADataSet::SetMasterParams() {
  TDataSet* Master = DataSource()->DataSet();
  bool Changed = false;
  for (int i = 0; i < Params().Count(); ++i) {
    TParam* Param = Params()[i];
    const TField* Field = Master->FindField(Param->Name());
    if (!Field) continue;
    // A parameter changes only when it is unbound or differs from the master field; the return
    // value tells RefreshParams whether to re-query.
    if (!Param->Bound() || Param->Value() != Field->Value()) {
      Param->AssignField(Field);
      Changed = true;
    }
    // Parameters filled from the master are always inputs.
    Param->SetParamType(ptInput);
  }
  return Changed;
}

void TCustomDADataSet::RefreshParams() {
  DisableControls();
  try {
    TDataSet* Master = DataSource() ? DataSource()->DataSet() : nullptr;
    // Nothing happens while the master edits a key, or when no parameter value changed.
    if (Master && Master->Active() && Master->State() != dsSetKey && SetMasterParams()) {
      if (IsTraced()) UsedConnection()->SQLMonitorClass().SQLExecute(this, FinalSQL(), "Refresh", &Params());
      SetCursor(crSQLWait);
      FCommand->WriteParamValues();
      DoBeforeRefresh();
      CheckBrowseMode();
      StoreCall([this] {
        Data()->Reopen();
        Resync(0);
        DoAfterRefresh();
        FRowsProcessed = -1;
      });
    }
  } catch (...) {
    // Controls are enabled again on both the failing and the normal path, balancing
    // DisableControls.
    EnableControls();
    throw;
  }
  EnableControls();
}

// --- Property setters --------------------------------------------------------------

void TCustomDADataSet::SetFetchRows(int Value) {
  // Rejects any value outside 1..10000 before changing any state.
  if (Value < 1 || Value > 10000) DatabaseError("FetchRows must be 1..10000", this);
  FFetchRows = Value;
  if (FIRecordSet) FIRecordSet->SetProp(prFetchRows, static_cast<std::int32_t>(Value));
}

void TCustomDADataSet::SetFetchAll(bool Value) {
  FFetchAll = Value;
  if (FIRecordSet) FIRecordSet->SetProp(prFetchAll, Value);
  if (!Value) return;
  // Fetching all rows and unidirectional access exclude each other; turning FetchAll on clears
  // UniDirectional.
  if (FUniDirectional) {
    FUniDirectional = false;
    if (FIRecordSet) FIRecordSet->SetProp(prUniDirectional, false);
  }
  if (!Active()) return;
  // An open dataset fetches its remaining rows at once.
  StoreCall([&] { FIRecordSet->FetchAll(); });
}

void TCustomDADataSet::SetUniDirectional(bool Value) {
  if (Value == FUniDirectional) return;
  // The direction may change only while the dataset is closed.
  CheckInactive();
  FUniDirectional = Value;
  if (FIRecordSet) FIRecordSet->SetProp(prUniDirectional, Value);
  if (Value && FFetchAll) {
    FFetchAll = false;
    if (FIRecordSet) FIRecordSet->SetProp(prFetchAll, false);
  }
}

void TCustomDADataSet::SetAutoCommit(bool Value) {
  FAutoCommit = Value;
  if (FICommand) FICommand->SetProp(prAutoCommit, Value);
}

void TCustomDADataSet::SetDataSource(TDataSource* Value) {
  // A data source that already leads back to this dataset is refused.
  if (Value && Value->IsLinkedTo(this)) DatabaseError("Circular datalinks are not allowed", this);
  FDataLink.SetDataSource(Value);
}

void TCustomDADataSet::SetUpdateObject(TDADataSetUpdateObject* Value) {
  if (Value == FUpdateObject) return;
  if (FUpdateObject) {
    FUpdateObject->RemoveFreeNotification(this);
    // The old holder is released only if it still points to this dataset.
    if (FUpdateObject->GetDataSet() == this) FUpdateObject->SetDataSet(nullptr);
  }
  // A holder serves one dataset: the one it served before lets it go.
  if (Value && Value->GetDataSet() && Value->GetDataSet() != this)
    Value->GetDataSet()->SetUpdateObject(nullptr);
  FUpdateObject = Value;
  if (!Value) return;
  // The free notification lets Notification clear FUpdateObject when the holder is destroyed.
  Value->FreeNotification(this);
  Value->SetDataSet(this);
}

void TCustomDADataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TMemDataSet::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FUpdateObject) FUpdateObject = nullptr;
}

void TCustomDADataSet::AssignTo(TPersistent* Dest) const {
  TMemDataSet::AssignTo(Dest);
  auto* Target = dynamic_cast<TCustomDADataSet*>(Dest);
  if (!Target) return;
  Target->SetConnection(FConnection);
  Target->SetParamCheck(FCommand->ParamCheck());
  Target->SetSQL(FCommand->SQL());
  Target->SetMacros(FCommand->Macros());
  Target->Params().Assign(&FCommand->Params());
  Target->SetDebug(FDebug);
  Target->SetFetchRows(FFetchRows);
  Target->SetUniDirectional(FUniDirectional);
  Target->SetAutoCommit(FAutoCommit);
  Target->SetRefreshOptions(FRefreshOptions);
}

// --- Provider support --------------------------------------------------------------

void TCustomDADataSet::PSEndTransaction(bool Commit) {
  TCustomDAConnection* Used = UsedConnection();
  // Provider transactions are used only when both the dataset and its connection auto-commit.
  if (!Used || !FAutoCommit || !Used->AutoCommit()) return;
  if (Commit)
    Used->Commit();
  else
    Used->Rollback();
}

void TCustomDADataSet::PSStartTransaction() {
  TCustomDAConnection* Used = UsedConnection();
  if (Used && FAutoCommit && Used->AutoCommit()) Used->StartTransaction();
}

bool TCustomDADataSet::PSInTransaction() const {
  // False without a connection.
  return UsedConnection() && UsedConnection()->InTransaction();
}

int TCustomDADataSet::PSExecuteStatement(const std::string& SQL, const TParams& Values) {
  TCustomDAConnection* Used = UsedConnection();
  if (!Used) DatabaseError("Connection is not defined", this);
  const std::unique_ptr<TCustomDASQL> Statement = Used->CreateSQL();
  Statement->SetDebug(FDebug);
  // Placeholders become ":1", ":2" and so on, and the parameters are named "1", "2" to match.
  // Values are assigned by position, up to the smaller of the two counts.
  Statement->SQL().SetText(NumberPlaceholders(SQL, Macros().ParserClass()));
  TParams& Params = Statement->Params();
  for (int i = 0; i < Params.Count() && i < Values.Count(); ++i) {
    Params[i]->Assign(Values[i]);
    Params[i]->SetName(std::to_string(i + 1));
  }
  Statement->Execute(1);
  // Returns the driver's count of affected rows.
  return Statement->RowsProcessed();
}

void TCustomDADataSet::PSReset() {
  // A closed dataset stays closed.
  if (!Active()) return;
  Close();
  Open();
}

void TCustomDADataSet::PSSetParams(const TParams& Value) {
  // An empty list keeps the current parameters; the dataset closes either way.
  if (Value.Count() > 0) Params().Assign(&Value);
  Close();
}

void TCustomDADataSet::PSSetCommandText(const std::string& Text) {
  // Empty text leaves the SQL unchanged.
  if (!Text.empty()) SQL().SetText(Text);
}
