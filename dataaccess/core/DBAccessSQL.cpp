// The SQL statement component: its text, parameters and macros on their way to
// the driver command, and the execute with its completion.

#include "dataaccess/core/CRAccess.h"
#include "dataaccess/core/DASQLMonitor.h"
#include "dataaccess/core/DBAccess.h"
#include "dataaccess/core/FailedExecute.h"
#include "framework/base/DateTime.h"
#include "framework/base/InUpdate.h"
#include "framework/base/Screen.h"
#include "framework/data/DataSet.h"

#include <typeinfo>
#include <utility>

namespace {

// Compares dynamic types, so two commands of the same driver class match even when seen through
// base references.
template <class T> bool SameClass(const T& A, const T& B) {
  return typeid(A) == typeid(B);
}

// When the driver's prScanParams property is true, it finds parameters in the text itself. The
// component then neither parses the SQL nor writes its parameter list into the command.
bool ScansParams(TCRCommand& Command) {
  TPropValue Scan;
  Command.GetProp(prScanParams, Scan);
  return Scan.AsBoolean();
}

} // namespace

// Every text change unprepares, rescans macros and then pushes the final text to the command, in
// that order, so AssignSQL expands the macros that the scan just found.
TCustomDASQL::TCustomDASQL(TComponent* AOwner) : TComponent(AOwner), FMacros(this) {
  FSQL.OnChange = [this](TPersistent*) {
    SQLChanged();
    ScanMacros();
    AssignSQL();
  };
  // A dataset attaches its own command to its internal SQL component.
  if (!dynamic_cast<TCustomDADataSet*>(AOwner)) CreateICommand();
}

// The connection is told to forget this client, and the change handler is dropped, before the own
// command is unprepared and freed.
TCustomDASQL::~TCustomDASQL() {
  Destroying();
  if (FConnection) FConnection->UnRegisterClient(this);
  FSQL.OnChange = nullptr;
  FreeOwnCommand();
}

// The list is created on first access, even from const methods.
TParams& TCustomDASQL::Params() const {
  if (!FParams) FParams = const_cast<TCustomDASQL*>(this)->CreateParamsObject();
  return *FParams;
}

// --- Connection and command -------------------------------------------------------

TCRConnection* TCustomDASQL::DriverConnection() const {
  // When a dataset is set, the dataset's connection decides the driver. The result is null while
  // no connection is in use.
  TCustomDAConnection* Used = FDataSet ? FDataSet->UsedConnection() : UsedConnection();
  return Used ? Used->IConnection() : nullptr;
}

void TCustomDASQL::SetConnection(TCustomDAConnection* Value) {
  if (Value == FConnection) return;
  if (FConnection) {
    // A statement prepared on the old connection must not run on the new one.
    SQLChanged();
    FConnection->UnRegisterClient(this);
  }
  FConnection = Value;
  if (FConnection) {
    RegisterWith(FConnection);
    return;
  }
  // With no connection left, the command keeps no driver connection either.
  if (FICommand) FICommand->SetConnection(nullptr);
}

void TCustomDASQL::RegisterWith(TCustomDAConnection* Value) {
  // The callback fires on both connect and disconnect; only a disconnect drops the prepared state.
  Value->RegisterClient(this, [this](TPersistent*, bool Connecting) {
    if (!Connecting) SQLChanged();
  });
  RebindDriver();
}

void TCustomDASQL::RebindDriver() {
  TCRConnection* Driver = DriverConnection();
  // A dataset's SQL component leaves its command to the dataset.
  if (!Driver || FDataSet) return;
  // A command of the driver's class shows what class this one must be.
  const std::unique_ptr<TCRCommand> Probe = Driver->CreateCommand();
  // For the same driver class, the command is kept and only rebound; otherwise it is dropped and a
  // new one is made. The probe is destroyed on return.
  if (FICommand && SameClass(*Probe, *FICommand)) {
    FICommand->SetConnection(Driver);
    return;
  }
  SetICommand(nullptr);
  CreateICommand();
}

void TCustomDASQL::CreateICommand() {
  TCRConnection* Driver = DriverConnection();
  if (!Driver) {
    SetICommand(nullptr);
    return;
  }
  SetOwnICommand(Driver->CreateCommand());
}

void TCustomDASQL::SetOwnICommand(std::unique_ptr<TCRCommand> Value) {
  // Clearing first unprepares and frees any previous own command, because its pointer differs from
  // null. The later SetICommand sees the own pointer and keeps it.
  SetICommand(nullptr);
  FOwnCommand = std::move(Value);
  SetICommand(FOwnCommand.get());
}

void TCustomDASQL::FreeOwnCommand() {
  if (!FOwnCommand) return;
  // A driver command's own destructor cannot reach its UnPrepare.
  if (FOwnCommand->GetPrepared()) FOwnCommand->UnPrepare();
  FOwnCommand.reset();
}

void TCustomDASQL::SetICommand(TCRCommand* Value) {
  // Setting an outside command unprepares and frees the own one, while passing the own command
  // keeps it.
  if (FOwnCommand.get() != Value) FreeOwnCommand();
  FICommand = Value;
  if (!Value) return;
  Value->SetConnection(DriverConnection());
  // A newly set command gets the current connection, final text, auto-commit and after-execute
  // handler. Parameters are written only when the driver does not scan them.
  Value->SetSQL(FDataSet ? FDataSet->FinalSQL() : FinalSQL());
  Value->SetProp(prAutoCommit, FAutoCommit);
  Value->SetEventProp(prAfterExecute, [this](bool Result) { DoAfterExecute(Result); });
  if (!ScansParams(*Value)) WriteParams();
}

void TCustomDASQL::CheckConnection() {
  TCustomDAConnection* Used = UsedConnection();
  if (!Used) DatabaseError("Connection is not defined", this);
  if (!Used->Connected()) Used->Connect();
  if (FConnection) return;
  // A connection the component did not name (a default one) learns of it here.
  for (int i = 0; i < Used->SQLCount(); ++i)
    if (Used->SQLs(i) == this) return;
  RegisterWith(Used);
}

// --- Text and parameters ------------------------------------------------------------

void TCustomDASQL::SetSQL(const TStrings& Value) {
  // Identical text raises no change event, so the statement stays prepared.
  if (Value.Text() == FSQL.Text()) return;
  InUpdate(FSQL, [&] { FSQL.Assign(&Value); });
}

std::string TCustomDASQL::FinalSQL() {
  std::string Text = FSQL.Text();
  // Macros expand only when some exist. For example, the macro char followed by Tab, with Tab's
  // value "Emp", becomes "Emp"; if Tab is inactive, it becomes nothing.
  if (FMacros.Count() > 0) FMacros.Expand(Text);
  return Text;
}

void TCustomDASQL::SQLChanged() {
  // A dataset's component hands the work to the dataset, which owns the command.
  if (FDataSet)
    FDataSet->SQLChanged();
  else
    UnPrepare();
}

void TCustomDASQL::ScanMacros() {
  if (FDataSet)
    FDataSet->ScanMacros();
  else
    FMacros.Scan(FSQL.Text());
}

void TCustomDASQL::AssignSQL() {
  std::string Text = FDataSet ? FDataSet->FinalSQL() : FinalSQL();
  TParams& Current = Params();
  // Scans is false without a command, so the text is then parsed locally.
  const bool Scans = FICommand && ScansParams(*FICommand);
  if (!FParamCheck) {
    // The text goes as it stands: PL/SQL and DDL keep their ":NEW" and ":OLD".
    if (!Scans) Text = Current.ParseSQL(Text, false);
    if (FICommand) FICommand->SetSQL(Text);
    return;
  }
  // Values are saved because reparsing or CreateParams rebuilds the list; the saved values are
  // copied back at the end.
  const std::unique_ptr<TParams> Saved = CreateParamsObject();
  Saved->Assign(&Current);
  if (Scans) {
    FICommand->SetSQL(Text);
    // The driver has parsed the text, so the list is rebuilt from the command's parameter
    // descriptions.
    CreateParams();
  } else {
    Text = Current.ParseSQL(Text, true);
    if (FICommand) {
      FICommand->SetSQL(Text);
      WriteParams();
    }
  }
  Current.AssignValues(*Saved);
}

// Turning the check on reparses at once, while turning it off keeps the current parameters until
// the next text change.
void TCustomDASQL::SetParamCheck(bool Value) {
  FParamCheck = Value;
  if (FICommand) FICommand->SetProp(prScanParams, Value);
  if (Value) AssignSQL();
}

void TCustomDASQL::SetAutoCommit(bool Value) {
  FAutoCommit = Value;
  if (FICommand) FICommand->SetProp(prAutoCommit, Value);
}

std::unique_ptr<TParams> TCustomDASQL::CreateParamsObject() {
  return std::make_unique<TParams>(this);
}

// This needs a command. Each driver descriptor becomes a parameter with the mapped field type,
// name and direction.
void TCustomDASQL::CreateParams() {
  TParams& Current = Params();
  Current.Clear();
  for (int i = 0; i < FICommand->ParamCount(); ++i) {
    TParamDesc* Desc = FICommand->Params(i);
    Current.CreateParam(DataTypeToFieldType(Desc->GetDataType()), Desc->GetName(), Desc->GetParamType());
  }
}

void TCustomDASQL::WriteParams() {
  // Descriptors are rebuilt from scratch in parameter order, and no values are written here.
  FICommand->ClearParams();
  const TParams& Current = Params();
  for (int i = 0; i < Current.Count(); ++i) {
    TParamDesc* Desc = FICommand->AddParam();
    Desc->SetName(Current[i]->Name());
    Desc->SetDataType(FieldTypeToDataType(Current[i]->DataType()));
    Desc->SetParamType(Current[i]->ParamType());
  }
}

void TCustomDASQL::WriteParamValue(TParam* Param) {
  // A parameter the command lacks is added by name. Its type, direction and value are then always
  // overwritten.
  TParamDesc* Desc = FICommand->FindParam(Param->Name());
  if (!Desc) {
    Desc = FICommand->AddParam();
    Desc->SetName(Param->Name());
  }
  Desc->SetDataType(FieldTypeToDataType(Param->DataType()));
  Desc->SetParamType(Param->ParamType());
  Desc->SetValue(DriverValue(*Param));
}

Variant TCustomDASQL::DriverValue(const TParam& Param) {
  Variant Value = Param.Value();
  // A date parameter loses its time part before reaching the driver, so a value at 14:30 on some
  // day goes as midnight of that day. Clear values pass unchanged.
  if (Param.DataType() == ftDate && !VarIsClear(Value)) Value = DateOf(Value.AsDateTime());
  return Value;
}

void TCustomDASQL::ReadParamValue(TParam* Param) {
  // Parameters without a matching descriptor keep their values.
  if (TParamDesc* Desc = FICommand->FindParam(Param->Name())) Param->SetValue(Desc->GetValue());
}

void TCustomDASQL::WriteParamValues() {
  if (!FICommand) return;
  const TParams& Current = Params();
  for (int i = 0; i < Current.Count(); ++i)
    WriteParamValue(Current[i]);
}

void TCustomDASQL::ReadParamValues() {
  if (!FICommand) return;
  const TParams& Current = Params();
  for (int i = 0; i < Current.Count(); ++i)
    ReadParamValue(Current[i]);
}

// --- Prepare and execute ------------------------------------------------------------

bool TCustomDASQL::Prepared() const {
  return FICommand && FICommand->GetPrepared();
}

void TCustomDASQL::Prepare() {
  // An already prepared statement sends no monitor event and is not prepared again.
  if (Prepared()) return;
  CheckConnection();
  // Internal statements are not reported to the SQL monitor.
  if (!FInternal) UsedConnection()->SQLMonitorClass().SQLPrepare(this, FinalSQL(), FAutoPrepared, &Params());
  InternalPrepare();
}

void TCustomDASQL::UnPrepare() {
  if (Prepared()) InternalUnPrepare();
  // The flag is reset so that a later Execute decides anew.
  FAutoPrepared = false;
}

void TCustomDASQL::InternalPrepare() {
  FICommand->Prepare();
}

void TCustomDASQL::InternalUnPrepare() {
  FICommand->UnPrepare();
}

void TCustomDASQL::InternalExecute(int Iters) {
  FICommand->Execute(Iters);
}

void TCustomDASQL::Execute(int Iters) {
  // A call made while an execute is running returns at once.
  if (FExecuting) return;
  // This records whether this call did the prepare, so that completion or failure undoes only
  // that.
  FAutoPrepared = !Prepared();
  Prepare();
  try {
    if (!FInternal) UsedConnection()->SQLMonitorClass().SQLExecute(this, FinalSQL(), "", &Params());
    if (FChangeCursor) SetCursor(FNonBlocking ? crLongWait : crSQLWait);
    // Values are written after the prepare, immediately before the driver executes.
    WriteParamValues();
    FExecuting = true;
    InternalExecute(Iters);
  } catch (...) {
    FExecuting = false;
    // On failure the flag is cleared, and an automatic prepare is undone before the exception is
    // rethrown.
    if (FAutoPrepared) UnPrepareAfterFailedExecute([this] { UnPrepare(); });
    throw;
  }
}

// This runs from the command's after-execute event set in SetICommand. Output values are read only
// on success, and state is cleared before the user handler runs.
void TCustomDASQL::DoAfterExecute(bool Result) {
  if (Result) ReadParamValues();
  if (FChangeCursor && FNonBlocking) SetCursor(crDefault);
  FExecuting = false;
  if (FAutoPrepared) UnPrepare();
  if (AfterExecute) AfterExecute(this, Result);
}

int TCustomDASQL::RowsProcessed() const {
  // Without a command the count is 0.
  if (!FICommand) return 0;
  TPropValue Rows;
  FICommand->GetProp(prRowsProcessed, Rows);
  return Rows.AsInteger();
}

void TCustomDASQL::AssignTo(TPersistent* Dest) const {
  auto* Target = dynamic_cast<TCustomDASQL*>(Dest);
  if (!Target) {
    TComponent::AssignTo(Dest);
    return;
  }
  // Connection and parameter check are set before the text, so the target parses its new SQL with
  // these settings. The parameters copied afterwards overwrite the parsed ones.
  Target->SetConnection(FConnection);
  Target->SetParamCheck(FParamCheck);
  Target->SetSQL(FSQL);
  Target->SetMacros(FMacros);
  Target->Params().Assign(&Params());
  Target->SetDebug(FDebug);
  Target->SetAutoCommit(FAutoCommit);
}
