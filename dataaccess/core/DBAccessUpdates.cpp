// Update statements of the SQL dataset: posted, deleted and refreshed rows
// written to and read from the database through the UpdateQuery.

#include "dataaccess/core/CRAccess.h"
#include "dataaccess/core/DASQLMonitor.h"
#include "dataaccess/core/DBAccess.h"
#include "framework/base/SysUtils.h"
#include "framework/data/DataSet.h"

#include <iterator>
#include <utility>

namespace {

// The statement kinds without their "st" prefix, in the order of TStatementType.
constexpr const char* StatementTypeNames[] = {"Query", "Insert",  "Update", "Delete",
                                              "Lock",  "Refresh", "Check"};

std::string TraceCaption(TStatementTypes StatementTypes) {
  std::string Caption;
  for (int i = 0; i < static_cast<int>(std::size(StatementTypeNames)); ++i) {
    if (!StatementTypes.Contains(static_cast<TStatementType>(i))) continue;
    if (!Caption.empty()) Caption += ",";
    Caption += StatementTypeNames[i];
  }
  return Caption;
}

// Marks the start of an update statement that commits by itself; the layer's
// own name, which no application statement is expected to use.
constexpr const char* UpdateSavepoint = "DA_UPDATE_STATEMENT";

bool IsOldValueName(const std::string& Name) {
  return Name.size() >= 4 && SameText(Name.substr(0, 4), "OLD_");
}

// Fields whose values a parameter cannot carry back.
bool TakesReturnedValue(TFieldType Type) {
  switch (Type) {
  case ftBlob:
  case ftMemo:
  case ftCursor:
  case ftADT:
  case ftArray:
  case ftReference:
  case ftDataSet:
  case ftOraBlob:
  case ftOraClob:
    return false;
  default:
    return true;
  }
}

// Sets a flag for the life of the scope; nested scopes leave it set.
class TFlagScope {
public:
  explicit TFlagScope(bool& Flag) : FFlag(Flag), FSaved(Flag) { FFlag = true; }
  ~TFlagScope() { FFlag = FSaved; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& FFlag;
  bool FSaved;
};

} // namespace

// --- Statement texts ----------------------------------------------------------------

std::string TCustomDADataSet::GetInsertSQL() {
  return FUpdateObject ? FUpdateObject->GetSQL(ukInsert).Text() : "";
}

std::string TCustomDADataSet::GetDeleteSQL() {
  return FUpdateObject ? FUpdateObject->GetSQL(ukDelete).Text() : "";
}

std::string TCustomDADataSet::GetUpdateSQL() {
  return FUpdateObject ? FUpdateObject->GetSQL(ukModify).Text() : "";
}

std::string TCustomDADataSet::GetRefreshSQL() {
  return FUpdateObject ? FUpdateObject->RefreshSQL().Text() : "";
}

// --- Perform operations -------------------------------------------------------------
// The record store calls them outside LocalUpdate only. A change with no
// statement to write it must fail: reporting it done would lose it, and in
// cached mode the record would leave the cache unwritten.

bool TCustomDADataSet::PerformAppend() {
  if (!PerformSQL(GetInsertSQL(), {stInsert})) DatabaseError("No SQL statement to insert the record", this);
  UpdateInsertedKey();
  if (FRefreshOptions & roAfterInsert) RefreshAfterWrite();
  return true;
}

bool TCustomDADataSet::PerformUpdate() {
  if (!PerformSQL(GetUpdateSQL(), {stUpdate})) DatabaseError("No SQL statement to update the record", this);
  if (FRefreshOptions & roAfterUpdate) RefreshAfterWrite();
  return true;
}

// Reporting a written row's failed refresh as a failed post would have the
// row written again by a retry.
void TCustomDADataSet::RefreshAfterWrite() {
  try {
    RefreshRecord();
  } catch (...) {
    const TCustomDAConnection* Used = UsedConnection();
    if (!FInPerformPost || !(FWriteCommitted || (Used && Used->Connected()))) throw;
    try {
      throw;
    } catch (EAbort&) {
    } catch (Exception& E) {
      E.SetMessage("Record was posted, but refreshing it failed: " + E.Message());
    } catch (...) {
    }
    FPostedRefreshError = std::current_exception();
  }
}

bool TCustomDADataSet::PerformDelete() {
  if (!PerformSQL(GetDeleteSQL(), {stDelete})) DatabaseError("No SQL statement to delete the record", this);
  return true;
}

void TCustomDADataSet::InternalPost() {
  // The record store calls the perform operations back from inside.
  TFlagScope InPost(FInPerformPost);
  FPostedRefreshError = nullptr;
  // A lost connection closes the dataset as this call ends: the refresh's
  // error goes with the close, as the error of any call that met it.
  StoreCall([&] {
    TMemDataSet::InternalPost();
    if (FPostedRefreshError && ClosePending())
      std::rethrow_exception(std::exchange(FPostedRefreshError, nullptr));
  });
}

void TCustomDADataSet::DoAfterPost() {
  TMemDataSet::DoAfterPost();
  if (FPostedRefreshError) std::rethrow_exception(std::exchange(FPostedRefreshError, nullptr));
}

void TCustomDADataSet::RefreshRecord() {
  PerformSQL(GetRefreshSQL(), {stRefresh});
}

void TCustomDADataSet::AssignFieldValue(TParam* Param, TField* Field, bool Old) {
  Param->AssignFieldValue(Field, Old ? Field->OldValue() : Field->Value());
}

// --- PerformSQL ---------------------------------------------------------------------

TCustomDADataSet& TCustomDADataSet::UpdateQuery() {
  if (FUpdateQuery) return *FUpdateQuery;
  TCustomDAConnection* Used = UsedConnection();
  if (!Used) DatabaseError("Connection is not defined", this);
  FUpdateQuery = Used->CreateDataSet();
  FUpdateQuery->FInternal = true;
  // The driver never commits a change by itself: ExecuteUpdate commits once
  // the row count is known to be right.
  FUpdateQuery->SetAutoCommit(false);
  return *FUpdateQuery;
}

bool TCustomDADataSet::PerformSQL(const std::string& SQL, TStatementTypes StatementTypes) {
  if (Trim(SQL).empty()) return false;
  TCustomDADataSet& Query = UpdateQuery();
  Query.SQL().SetText(SQL);
  auto Trace = [&] {
    if (IsTraced())
      UsedConnection()->SQLMonitorClass().SQLExecute(this, Query.SQL().Text(), TraceCaption(StatementTypes),
                                                     &Query.Params());
  };
  try {
    BindUpdateParams(Query, StatementTypes);
  } catch (...) {
    Trace();
    throw;
  }
  Trace();
  Query.Prepare();
  if ((StatementTypes.Contains(stRefresh) || StatementTypes.Contains(stCheck)) && Query.IsQuery())
    ReadBackRow(Query, StatementTypes);
  else
    ExecuteUpdate(Query, StatementTypes);
  if (AfterUpdateExecute) AfterUpdateExecute(this, StatementTypes, Query.Params());
  return true;
}

void TCustomDADataSet::BindUpdateParams(TCustomDADataSet& Query, TStatementTypes StatementTypes) {
  // A new row has no values from before its change.
  const bool Inserting = State() == dsInsert || StatementTypes.Contains(stInsert);
  TParams& Params = Query.Params();
  for (int i = 0; i < Params.Count(); ++i) {
    TParam* Param = Params[i];
    std::string Name = Param->Name();
    const bool Old = IsOldValueName(Name);
    if (Old) Name.erase(0, 4);
    const TFieldDesc* Desc = Data() ? Data()->FindField(Name) : nullptr;
    if (TField* Field = FindField(Name)) {
      AssignFieldValue(Param, Field, Old && !Inserting);
    } else if (Desc && (Desc->DataType == dtObject || Desc->DataType == dtArray)) {
      // An object column shown without a field of its own still has a value.
      const std::unique_ptr<TObjectField> Temporary = TObjectField::CreateTemporary(
          this, Desc->DataType == dtObject ? ftADT : ftArray, Desc->Name, Desc->FieldNo);
      AssignFieldValue(Param, Temporary.get(), false);
    } else if (TParam* Own = StatementTypes.Contains(stRefresh) ? FindParam(Name) : nullptr) {
      const std::string ParamName = Param->Name();
      Param->Assign(Own);
      Param->SetName(ParamName);
    } else if (!BeforeUpdateExecute) {
      DatabaseError(Format("Not found field corresponding parameter %s", Param->Name().c_str()), this);
    }
    Param->SetParamType(ptInput);
  }
  if (!BeforeUpdateExecute) return;
  BeforeUpdateExecute(this, StatementTypes, Params);
  for (int i = 0; i < Params.Count(); ++i)
    if (Params[i]->DataType() == ftUnknown)
      DatabaseError(Format("Unknown type of parameter %s", Params[i]->Name().c_str()), this);
}

// A refresh or check statement that returns rows: the first row's columns
// that the dataset also has go into the row or are compared with it.
void TCustomDADataSet::ReadBackRow(TCustomDADataSet& Query, TStatementTypes StatementTypes) {
  std::vector<TReadBackValue> Values;
  try {
    Query.Open();
    FRowsProcessed = Query.RecordCount();
    // A lock that found no row, or several, locks something other than the row.
    if (StatementTypes.Contains(stLock) && Options().StrictUpdate() && FRowsProcessed != 1)
      DatabaseError(Format("Update Failed. Found %d records", FRowsProcessed), this);
    const bool Check = StatementTypes.Contains(stCheck);
    const bool Editing = State() == dsEdit || State() == dsInsert;
    const TFieldDescs& Columns = Query.Data()->Fields();
    for (int i = 0; !Query.IsEmpty() && i < Columns.Count(); ++i) {
      const TFieldDesc* Column = Columns[i];
      TField* Source = Query.FindField(Column->Name);
      TField* Field = FindField(Column->Name);
      if (Column->HasParent() || !Source || !Field || !Data()->FindField(Column->Name)) continue;
      if (Query.Data()->GetComplexFieldTypes().Contains(Column->DataType)) {
        // Blob contents travel as text, objects as the objects read; they are
        // refreshed, never compared.
        if (!StatementTypes.Contains(stRefresh)) continue;
        if (Source->IsBlob())
          Values.push_back({Field, Source->IsNull() ? Null() : Variant(Source->AsString())});
        else if (TSharedObject* Object = Query.GetFieldObject(Column->Name))
          Values.push_back({Field, Variant(), Object});
        continue;
      }
      const Variant Value = Source->Value();
      if (!Check) {
        Values.push_back({Field, Value});
        continue;
      }
      if (Value != (Editing ? Field->OldValue() : Field->Value()))
        DatabaseError("Record was changed by another user", this);
    }
    if (!Values.empty()) WriteBack(Values, StatementTypes.Contains(stRefresh));
  } catch (...) {
    Query.Close();
    throw;
  }
  Query.Close();
}

void TCustomDADataSet::ExecuteUpdate(TCustomDADataSet& Query, TStatementTypes StatementTypes) {
  // Outside an explicit transaction the change is this statement's alone: it
  // is kept only when it touched the one row it was meant for. Undoing it goes
  // back to a savepoint set just before it, not to the start of the
  // transaction, so that work the session left pending stays for its commit.
  TCustomDAConnection* Used = UsedConnection();
  TCRConnection* Driver = Used->IConnection();
  const bool Commits =
      StatementTypes.ChangesRows() && FAutoCommit && Used->AutoCommit() && !Used->InTransaction();
  if (StatementTypes.ChangesRows()) FWriteCommitted = false;
  if (Commits) Driver->Savepoint(UpdateSavepoint);
  Query.Execute();
  FRowsProcessed = Query.RowsProcessed();
  if (Options().StrictUpdate() && (FRowsProcessed == 0 || FRowsProcessed > 1)) {
    if (Commits) Driver->RollbackToSavepoint(UpdateSavepoint);
    DatabaseError(Format("Update Failed. Found %d records", FRowsProcessed), this);
  }
  if (Commits) {
    Driver->Commit();
    FWriteCommitted = true;
  }
  if (GetReturnParams() || StatementTypes.Contains(stRefresh)) ReadBackParams(Query, StatementTypes);
}

void TCustomDADataSet::ReadBackParams(TCustomDADataSet& Query, TStatementTypes StatementTypes) {
  std::vector<TReadBackValue> Values;
  const TParams& Params = Query.Params();
  for (int i = 0; i < Params.Count(); ++i) {
    const TParam* Param = Params[i];
    if (IsOldValueName(Param->Name())) continue;
    TField* Field = FindField(Param->Name());
    if (Field && Field->FieldKind() == fkData && CanRefreshField(Field) &&
        TakesReturnedValue(Field->DataType()))
      Values.push_back({Field, Param->Value()});
  }
  if (!Values.empty()) WriteBack(Values, StatementTypes.Contains(stRefresh));
}

void TCustomDADataSet::WriteBack(const std::vector<TReadBackValue>& Values, bool Refresh) {
  // While a record is edited the store holds its copy from before the edit,
  // which a cancel keeps and whose objects the edit's own must never replace:
  // values read then go into the record being edited.
  if (FInPerformPost || Applying() || State() == dsEdit || State() == dsInsert) {
    for (const TReadBackValue& Each : Values) {
      if (!Each.Object)
        WriteFieldValue(Each.Field, Each.Value);
      else if (TSharedObject* Own = GetFieldObject(Each.Field->FieldName()))
        CopyObjectValue(Own, Each.Object);
    }
    return;
  }
  UpdateCursorPos();
  // The refreshed row is what the database holds: a pending cached change of
  // it no longer applies. A row only inserted in the cache has nothing to go
  // back to. Reverting frees the changed row's blobs and objects, so the row
  // is read after it.
  if (Refresh && CachedUpdates() && Data()->GetUpdateStatus() != usInserted) Data()->RevertRecord();
  TRecBuf Record(*Data());
  Data()->GetRecord(Record.Get());
  for (const TReadBackValue& Each : Values) {
    const TFieldDesc* Desc = Data()->FieldByName(Each.Field->FieldName());
    if (Each.Object) {
      TSharedObject* Own = nullptr;
      bool IsBlank = true;
      Data()->GetField(Desc->FieldNo, Record.Get(), &Own, IsBlank);
      if (Own) CopyObjectValue(Own, Each.Object);
    } else if (!Data()->GetBlobFieldTypes().Contains(Desc->DataType)) {
      Data()->PutFieldAsVariant(Desc->FieldNo, Record.Get(), Each.Value);
    } else if (TBlob* Blob = Data()->GetBlob(Desc->FieldNo, Record.Get())) {
      if (VarIsClear(Each.Value))
        Blob->Clear();
      else
        Blob->SetAsString(Each.Value.AsString());
      Data()->SetNull(Desc->FieldNo, Record.Get(), VarIsClear(Each.Value));
    }
  }
  Data()->PutRecord(Record.Get());
  Resync(0);
}

void TCustomDADataSet::WriteFieldValue(TField* Field, const Variant& Value) {
  const bool WasReadOnly = Field->ReadOnly();
  Field->SetReadOnly(false);
  // An apply holds the row being written in its own buffer, which the
  // new-value state reaches.
  const bool Applied = Applying() && State() == dsBrowse;
  const TDataSetState Saved = Applied ? SetTempState(dsNewValue) : State();
  try {
    Field->SetValue(Value);
  } catch (...) {
    if (Applied) RestoreState(Saved);
    Field->SetReadOnly(WasReadOnly);
    throw;
  }
  if (Applied) RestoreState(Saved);
  Field->SetReadOnly(WasReadOnly);
}
