#pragma once
// The database-neutral components of the data-access library: the library's
// database error, the process-wide wait cursor and the connection component
// with its login dialog.
//
// Wait cursor. Components call SetCursor while the database works:
//   crLongWait  starts a long-operation wait; waits nest
//   crSQLWait   shows the SQL-wait cursor until 30 ms pass without another
//               SQL-wait request; a timer of the main thread's timer service
//               then stops it (back to crLongWait while a long wait is open)
//   crDefault   stops a long-operation wait
// Only the main thread changes the cursor; calls from other threads, and all
// calls while ChangeCursor is off, do nothing.
//
// Connection. TCustomDAConnection owns a driver connection (CRAccess.h), hands
// it the credentials when it connects and keeps the transaction state:
//   StartTransaction  driver StartTransaction, InTransaction, driver auto-commit off
//   Commit, Rollback  driver Commit or Rollback, InTransaction cleared, driver
//                     auto-commit back to the component's AutoCommit
//   disconnect        commits an open transaction first, unless the disconnect
//                     comes from a lost connection (the transaction is gone)
// The driver reports every error to DoError first: it traces the error, and an
// error that means the connection is lost (IsFatalError) disconnects the
// component before OnError runs.
// A connection traces connect, disconnect, commit, rollback and errors through
// the monitor class it names (SQLMonitorClass, DASQLMonitor.h).

#include "framework/base/Component.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Lists.h"
#include "framework/data/Connection.h"

#include <functional>
#include <memory>
#include <string>

class TCRConnection;
class TDASQLMonitorClass;

// A database error raised by the library or passed up from a driver, with the
// driver's error code (the Oracle error number for the Oracle driver).
class EDAError : public EDatabaseError {
public:
  EDAError(int ErrorCode, std::string Message);

  int ErrorCode() const noexcept { return FErrorCode; }

private:
  int FErrorCode;
};

// --- Wait cursor ------------------------------------------------------------------

// Kind is crLongWait, crSQLWait or crDefault (Screen.h); other kinds do nothing.
void SetCursor(int Kind);
// When off, SetCursor does nothing. On at start.
bool ChangeCursor();
void SetChangeCursor(bool Value);

// The character that introduces a macro reference in SQL text; '&' at start.
char MacroChar();
void SetMacroChar(char Value);

// --- Connection -------------------------------------------------------------------

class TCustomDAConnection;

// A component that runs statements through a connection (the SQL dataset and
// the SQL statement component), as its connection and the SQL monitor see it.
class TDAStatementClient {
public:
  virtual ~TDAStatementClient() = default;

  // The statements are shown in the debug window before they run.
  virtual bool Debug() const = 0;
  virtual TCustomDAConnection* Connection() const = 0;
  // A new connection (or none) unregisters the component from the old one.
  virtual void SetConnection(TCustomDAConnection* Value) = 0;
  // Called when the connection's driver connection was replaced: the component
  // re-creates its driver object when it is not of the new driver's class and
  // hands it the new driver connection.
  virtual void RebindDriver() = 0;
};

// The login dialog a connection shows when it connects with its login prompt.
// One dialog may serve several connections; each one that names it as its
// ConnectDialog is listed here and forgets the dialog when it goes away.
class TCustomConnectDialog : public TComponent {
public:
  explicit TCustomConnectDialog(TComponent* AOwner) : TComponent(AOwner) {}
  ~TCustomConnectDialog() override;

  // The connection being logged on; set by the connection before Execute.
  TCustomDAConnection* Connection() const { return FConnection; }
  void SetConnection(TCustomDAConnection* Value) { FConnection = Value; }

  // Logs Connection on through its PerformConnect; true when it is connected
  // afterwards, false when the user gave up.
  virtual bool Execute() = 0;

private:
  friend class TCustomDAConnection; // keeps FConnections

  TCustomDAConnection* FConnection = nullptr;
  TList<TCustomDAConnection*> FConnections; // not owned
};

// Sender is the connection; clearing Fail turns the error into the silent abort.
using TDAConnectionErrorEvent = std::function<void(TPersistent* Sender, EDAError& E, bool& Fail)>;

// The driver connection is made on first use by CreateIConnection, which the
// base constructor cannot reach. The base makes none: a connection of a real
// database overrides CreateIConnection.
class TCustomDAConnection : public TCustomConnection {
public:
  // LoginPrompt is on.
  explicit TCustomDAConnection(TComponent* AOwner);
  // Disconnects, leaves its dialog and detaches every statement component and
  // dataset that uses it.
  ~TCustomDAConnection() override;

  // False: the clients hear of the disconnect first (a lost connection during
  // that notification repeats it, up to 3 times). True: connects through the
  // login dialog while LoginPrompt is on; a dialog the user cancels raises
  // "Cannot connect to database" for a connect from the stream, else aborts
  // silently.
  void SetConnected(bool Value) override;
  void Connect() { SetConnected(true); }
  void Disconnect() { SetConnected(false); }
  // Connects without the login prompt; the login dialog connects through it.
  void PerformConnect();

  // A statement component (a TDAStatementClient that is not a dataset) is also
  // listed in SQLs.
  void RegisterClient(TComponent* Client, TConnectChangeEvent Event = nullptr) override;
  void UnRegisterClient(TComponent* Client) override;
  int SQLCount() const { return FSQLs.Count(); }
  TComponent* SQLs(int Index) const { return FSQLs.Items(Index); }

  // The base does not refuse a second StartTransaction.
  virtual void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return FInTransaction; }

  // A changed value (compared case-sensitively) disconnects first and goes to
  // the driver connection; an equal one keeps the connection.
  const std::string& Username() const { return FUsername; }
  void SetUsername(const std::string& Value);
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& Value);
  const std::string& Server() const { return FServer; }
  void SetServer(const std::string& Value);

  // Passed to the driver at once, also inside a transaction, where it takes
  // effect when the transaction ends.
  bool AutoCommit() const { return FAutoCommit; }
  void SetAutoCommit(bool Value);

  // Not owned.
  TCustomConnectDialog* ConnectDialog() const { return FConnectDialog; }
  void SetConnectDialog(TCustomConnectDialog* Value);

  // The base has no connect string: empty, and setting one does nothing.
  virtual std::string GetConnectString() const { return ""; }
  virtual void SetConnectString(const std::string& Value) {}

  // The driver connection, made on first use; null when the class makes none.
  TCRConnection* IConnection();
  // The monitor class whose trace routines the connection and its clients call.
  virtual const TDASQLMonitorClass& SQLMonitorClass() const;

  // The driver connection's error handler (prOnError).
  void DoError(Exception& E, bool& Fail);

  TDAConnectionErrorEvent OnError;

protected:
  // To another TCustomDAConnection: Username, Password and Server, through its setters.
  void AssignTo(TPersistent* Dest) const override;
  // Traces, shows the SQL-wait cursor, hands the credentials to the driver
  // connection and connects it.
  void DoConnect() override;
  // Ends an open transaction (EndTransactionForDisconnect), traces and
  // disconnects the driver connection.
  void DoDisconnect() override;
  bool GetConnected() const override;

  // --- Virtual operations added, in slot order ---

  // Makes the driver connection and hands it to SetIConnection; the base makes none.
  virtual void CreateIConnection();
  // Passes AutoCommit and the error handler to the new driver connection and
  // re-binds every statement component and dataset to it.
  virtual void SetIConnection(std::unique_ptr<TCRConnection> Value);
  // The login dialog used when ConnectDialog is not set; the base has none.
  virtual std::unique_ptr<TCustomConnectDialog> ConnectDialogClass();
  // The driver connection's Connect with an empty connect string.
  virtual void InternalConnect();
  virtual void InternalDisconnect();
  // Whether connecting goes through the login dialog: the LoginPrompt flag.
  virtual bool NeedPrompt() const;
  // Whether E means the connection is lost; the base knows no such error.
  virtual bool IsFatalError(const EDAError& E) const;

  // Commits an open transaction before a disconnect. After a lost connection
  // the transaction is gone with the session, so it is only forgotten: a
  // commit would fail on the dead session and stop the disconnect.
  void EndTransactionForDisconnect();

private:
  TCRConnection& Driver();
  void NotifyDisconnecting();
  void ConnectThroughDialog();

  TList<TComponent*> FSQLs; // not owned
  std::string FUsername;
  std::string FServer;
  bool FAutoCommit = true;
  bool FInTransaction = false;
  bool FInErrorDisconnect = false;                // DoError is disconnecting after a lost connection
  TCustomConnectDialog* FConnectDialog = nullptr; // not owned
  std::unique_ptr<TCRConnection> FIConnection;
  std::string FPassword;
};
