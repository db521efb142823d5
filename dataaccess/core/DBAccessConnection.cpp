/*
 * Wraps a driver connection (TCRConnection) that is created on first use through IConnection, and
 * keeps the user name, password and server in its own fields until DoConnect hands them to the
 * driver. SetConnected decides whether a connect goes through a login dialog or straight to the
 * base connect, and it tells clients before any disconnect. Statement clients that are not
 * datasets are kept in FSQLs, next to the base class's dataset list. Both lists are walked when
 * the driver is replaced and when the connection is destroyed. Transactions switch the driver's
 * auto-commit off, and commit or rollback restores the component's own setting.
 */
#include "dataaccess/core/CRAccess.h"
#include "dataaccess/core/DASQLMonitor.h"
#include "dataaccess/core/DBAccess.h"
#include "framework/base/Screen.h"
#include "framework/data/DataSet.h"

#include <utility>

namespace {

constexpr const char* Module = "DBAccess";

// How often a disconnect tells its clients again after one of them lost the
// connection on the way. A client that keeps failing would otherwise hold the
// disconnect in a loop for ever.
constexpr int MaxNotifyRepeats = 3;

// Null for any component that is not a statement client; callers use this to skip SetConnection
// and RebindDriver for such components.
TDAStatementClient* StatementClient(TComponent* Component) {
  return dynamic_cast<TDAStatementClient*>(Component);
}

} // namespace

// --- Connection -------------------------------------------------------------------

TCustomDAConnection::TCustomDAConnection(TComponent* AOwner) : TCustomConnection(AOwner) {
  // Prompting is on by default, so a plain connect goes through ConnectThroughDialog until
  // LoginPrompt is cleared.
  SetLoginPrompt(true);
}

TCustomDAConnection::~TCustomDAConnection() {
  Destroying();
  try {
    Disconnect();
  } catch (...) {
    // A destructor cannot fail; the session goes with the driver connection.
  }
  // Removes this connection from the dialog's FConnections, so the dialog's destructor never
  // reaches a destroyed connection.
  SetConnectDialog(nullptr);
  // Each client leaves the lists when it drops its connection; one that does
  // not is unregistered here, so that the loops end.
  while (FSQLs.Count() > 0) {
    TComponent* SQL = FSQLs.First();
    if (TDAStatementClient* Client = StatementClient(SQL)) Client->SetConnection(nullptr);
    // Unregistering even after SetConnection(nullptr) guarantees that the list shrinks on each
    // pass.
    UnRegisterClient(SQL);
  }
  while (DataSetCount() > 0) {
    TDataSet* DataSet = DataSets(0);
    if (TDAStatementClient* Client = StatementClient(DataSet)) Client->SetConnection(nullptr);
    UnRegisterClient(DataSet);
  }
  FIConnection.reset();
}

void TCustomDAConnection::SetConnected(bool Value) {
  // Clients are told before the csReading check, so a disconnect read from the stream notifies
  // them too.
  if (!Value) NotifyDisconnecting();
  if (ComponentState() & csReading) {
    SetStreamedConnected(Value);
    return;
  }
  // The prompt applies only to a connection that is not up yet; connecting while already connected
  // falls through to the base class.
  if (Value && !GetConnected() && NeedPrompt()) {
    ConnectThroughDialog();
    return;
  }
  if (Value && !NeedPrompt()) {
    PerformConnect();
    return;
  }
  TCustomConnection::SetConnected(Value);
}

void TCustomDAConnection::PerformConnect() {
  TCustomConnection::SetConnected(true);
}

void TCustomDAConnection::NotifyDisconnecting() {
  // Only fatal EDAError failures are retried. With MaxNotifyRepeats at 3, SendConnectEvent runs at
  // most four times (Repeats 0 to 3) before the last error propagates. A non-fatal error
  // propagates at once.
  for (int Repeats = 0;; ++Repeats) {
    try {
      SendConnectEvent(false);
      return;
    } catch (EDAError& E) {
      if (!IsFatalError(E) || Repeats == MaxNotifyRepeats) throw;
    }
  }
}

void TCustomDAConnection::ConnectThroughDialog() {
  // A dialog made here from ConnectDialogClass is owned by OwnDialog and destroyed when the call
  // returns; FConnectDialog stays the caller's.
  std::unique_ptr<TCustomConnectDialog> OwnDialog;
  TCustomConnectDialog* Dialog = FConnectDialog;
  if (!Dialog) {
    OwnDialog = ConnectDialogClass();
    Dialog = OwnDialog.get();
  }
  if (Dialog) {
    Dialog->SetConnection(this);
    if (Dialog->Execute()) return;
  }
  // A connect from the stream must not leave its form half loaded without a
  // word; a connect the user asked for just stops.
  if (StreamedConnected()) throw EDatabaseError("Cannot connect to database");
  // A cancelled or failed dialog, or no dialog at all, ends the connect without a database error.
  Abort();
}

void TCustomDAConnection::RegisterClient(TComponent* Client, TConnectChangeEvent Event) {
  TCustomConnection::RegisterClient(Client, std::move(Event));
  // Datasets are already tracked by the base class's dataset list, so only statement clients that
  // are not datasets go into FSQLs; the IndexOf test keeps an entry from being added twice.
  if (!StatementClient(Client) || dynamic_cast<TDataSet*>(Client)) return;
  if (FSQLs.IndexOf(Client) < 0) FSQLs.Add(Client);
}

void TCustomDAConnection::UnRegisterClient(TComponent* Client) {
  TCustomConnection::UnRegisterClient(Client);
  FSQLs.Remove(Client);
}

void TCustomDAConnection::StartTransaction() {
  // If the driver cannot start a transaction, FInTransaction stays false and auto-commit is left
  // unchanged.
  Driver().StartTransaction();
  FInTransaction = true;
  Driver().SetProp(prAutoCommit, false);
}

void TCustomDAConnection::Commit() {
  // If the driver commit throws, FInTransaction stays true; EndTransactionForDisconnect relies on
  // that to forget the transaction.
  SQLMonitorClass().DBCommit(this);
  Driver().Commit();
  FInTransaction = false;
  Driver().SetProp(prAutoCommit, FAutoCommit);
}

void TCustomDAConnection::Rollback() {
  SQLMonitorClass().DBRollback(this);
  Driver().Rollback();
  FInTransaction = false;
  Driver().SetProp(prAutoCommit, FAutoCommit);
}

void TCustomDAConnection::SetUsername(const std::string& Value) {
  // An equal value neither disconnects nor touches the driver; IConnection may create the driver
  // here.
  if (Value == FUsername) return;
  Disconnect();
  FUsername = Value;
  if (TCRConnection* Connection = IConnection()) Connection->SetUsername(Value);
}

void TCustomDAConnection::SetPassword(const std::string& Value) {
  if (Value == FPassword) return;
  Disconnect();
  FPassword = Value;
  if (TCRConnection* Connection = IConnection()) Connection->SetPassword(Value);
}

void TCustomDAConnection::SetServer(const std::string& Value) {
  if (Value == FServer) return;
  Disconnect();
  FServer = Value;
  if (TCRConnection* Connection = IConnection()) Connection->SetServer(Value);
}

void TCustomDAConnection::SetAutoCommit(bool Value) {
  FAutoCommit = Value;
  if (TCRConnection* Connection = IConnection()) Connection->SetProp(prAutoCommit, Value);
}

void TCustomDAConnection::SetConnectDialog(TCustomConnectDialog* Value) {
  // Keeps the dialog's FConnections list in step with this pointer in both directions.
  if (Value == FConnectDialog) return;
  if (FConnectDialog) FConnectDialog->FConnections.Remove(this);
  FConnectDialog = Value;
  if (FConnectDialog) FConnectDialog->FConnections.Add(this);
}

TCRConnection* TCustomDAConnection::IConnection() {
  // Can still return null when CreateIConnection installs no driver, as the base does.
  if (!FIConnection) CreateIConnection();
  return FIConnection.get();
}

const TDASQLMonitorClass& TCustomDAConnection::SQLMonitorClass() const {
  return TDASQLMonitor::MonitorClass();
}

void TCustomDAConnection::DoError(Exception& E, bool& Fail) {
  // The monitor sees every error, including errors that are not EDAError.
  SQLMonitorClass().DBError(E);
  auto* Error = dynamic_cast<EDAError*>(&E);
  if (!Error) return;
  // FInErrorDisconnect stops a nested DoError from a failing Disconnect from starting another
  // disconnect. It also makes EndTransactionForDisconnect drop the transaction instead of
  // committing it; the flag is cleared on both paths.
  if (IsFatalError(*Error) && !FInErrorDisconnect) {
    FInErrorDisconnect = true;
    try {
      Disconnect();
    } catch (...) {
      FInErrorDisconnect = false;
      throw;
    }
    FInErrorDisconnect = false;
  }
  if (OnError) OnError(this, *Error, Fail);
}

std::unique_ptr<TCustomDADataSet> TCustomDAConnection::CreateDataSet() {
  // The caller owns the returned dataset; it has no component owner.
  auto DataSet = std::make_unique<TDADataSet>(nullptr);
  DataSet->SetConnection(this);
  return DataSet;
}

std::unique_ptr<TCustomDASQL> TCustomDAConnection::CreateSQL() {
  auto SQL = std::make_unique<TDASQL>(nullptr);
  SQL->SetConnection(this);
  return SQL;
}

void TCustomDAConnection::AssignTo(TPersistent* Dest) const {
  auto* Target = dynamic_cast<TCustomDAConnection*>(Dest);
  if (!Target) {
    TCustomConnection::AssignTo(Dest);
    return;
  }
  // Going through the setters disconnects the target whenever a value differs.
  Target->SetUsername(FUsername);
  Target->SetPassword(FPassword);
  Target->SetServer(FServer);
}

void TCustomDAConnection::DoConnect() {
  SQLMonitorClass().DBConnect(this);
  SetCursor(crSQLWait);
  TCRConnection& Connection = Driver();
  // The fields are pushed to the driver only here, which is why the dialog can write them directly
  // without disconnecting.
  Connection.SetUsername(FUsername);
  Connection.SetPassword(FPassword);
  Connection.SetServer(FServer);
  InternalConnect();
}

void TCustomDAConnection::DoDisconnect() {
  // The transaction is ended before the monitor hears of the disconnect and before the driver
  // disconnects.
  EndTransactionForDisconnect();
  SQLMonitorClass().DBDisconnect(this);
  InternalDisconnect();
}

bool TCustomDAConnection::GetConnected() const {
  // Does not create a driver; with none yet, the answer is false.
  return FIConnection && FIConnection->GetConnected();
}

void TCustomDAConnection::CreateIConnection() {
  // The base installs no driver, but SetIConnection still drops any existing one.
  SetIConnection(nullptr);
}

void TCustomDAConnection::SetIConnection(std::unique_ptr<TCRConnection> Value) {
  FIConnection = std::move(Value);
  if (!FIConnection) return;
  // A new driver receives the component's auto-commit and the error hook. Every client is then
  // rebound, so its record set matches the new driver's class.
  FIConnection->SetProp(prAutoCommit, FAutoCommit);
  FIConnection->SetEventProp(prOnError, [this](Exception& E, bool& Fail) { DoError(E, Fail); });
  for (int i = 0; i < FSQLs.Count(); ++i)
    if (TDAStatementClient* Client = StatementClient(FSQLs[i])) Client->RebindDriver();
  for (int i = 0; i < DataSetCount(); ++i)
    if (TDAStatementClient* Client = StatementClient(DataSets(i))) Client->RebindDriver();
}

// With no dialog class and no FConnectDialog, ConnectThroughDialog aborts the connect.
std::unique_ptr<TCustomConnectDialog> TCustomDAConnection::ConnectDialogClass() {
  return nullptr;
}

void TCustomDAConnection::InternalConnect() {
  Driver().Connect("");
}

void TCustomDAConnection::InternalDisconnect() {
  Driver().Disconnect();
}

bool TCustomDAConnection::NeedPrompt() const {
  // Without a design-time host the flag alone decides.
  return LoginPrompt();
}

// The base treats no error as fatal, so NotifyDisconnecting never retries and DoError never
// disconnects.
bool TCustomDAConnection::IsFatalError(const EDAError& /*E*/) const {
  return false;
}

void TCustomDAConnection::EndTransactionForDisconnect() {
  if (!FInTransaction) return;
  // A session being dropped because of an error is not committed.
  if (FInErrorDisconnect) {
    ForgetTransaction();
    return;
  }
  try {
    // An open transaction is committed on an ordinary disconnect.
    Commit();
  } catch (...) {
    // The disconnect that follows ends the transaction on the server anyway;
    // the component must not believe it still open in the next session.
    ForgetTransaction();
    throw;
  }
}

void TCustomDAConnection::ForgetTransaction() {
  FInTransaction = false;
  // The next session must start with the component's auto-commit, not with
  // the transaction's.
  Driver().SetProp(prAutoCommit, FAutoCommit);
}

TCRConnection& TCustomDAConnection::Driver() {
  TCRConnection* Connection = IConnection();
  // Every caller of Driver needs an existing driver; the assert states that precondition.
  QV_ASSERT(Connection != nullptr, Module);
  return *Connection;
}
