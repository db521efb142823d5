#pragma once
// The database-neutral components of the data-access library: the library's
// database error, the process-wide wait cursor, the connection component with
// its login dialog, and the macros of SQL text.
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

#include "dataaccess/core/CRParser.h"
#include "framework/base/Collection.h"
#include "framework/base/Component.h"
#include "framework/base/Dialogs.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Lists.h"
#include "framework/data/Connection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TCRConnection;
class TDASQLMonitorClass;
class TStream;
class TStrings;
struct TComponentClass;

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
class TCustomConnectDialog;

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

// The languages of the login form's texts; lsCustom: texts set by hand.
enum TLabelSet {
  lsCustom,
  lsEnglish,
  lsFrench,
  lsGerman,
  lsItalian,
  lsPolish,
  lsPortuguese,
  lsRussian,
  lsSpanish
};

// The login form as the dialog runs it. A registered form class whose
// instances implement this can be a dialog's form; the dialog itself knows no
// windows.
class TConnectDialogForm {
public:
  virtual ~TConnectDialogForm() = default;

  // The dialog whose connection, texts and retries the form works with; set
  // before the form is shown.
  virtual void SetConnectDialog(TCustomConnectDialog* Value) = 0;
  // Logs the dialog's connection on through its PerformConnect; mrOk when the
  // user confirmed.
  virtual TModalResult ShowModal() = 0;
};

// The login dialog a connection shows when it connects with its login prompt:
// the form's texts, the connect attempts the form allows, and the last user
// name and servers remembered in the registry (HKEY_CURRENT_USER):
//   GetKeyPath + "Connect\" + application title   "Username", GetServerStoreName
//   GetKeyPath + "Connect"                        the server history:
//                                                 GetServerStoreName + "1", "2", ...
// One dialog may serve several connections; each one that names it as its
// ConnectDialog is listed here and forgets the dialog when it goes away.
class TCustomConnectDialog : public TComponent {
public:
  // Retries 3, StoreLogInfo on, the English texts.
  explicit TCustomConnectDialog(TComponent* AOwner);
  ~TCustomConnectDialog() override;

  // The connection being logged on; set by the connection before Execute.
  TCustomDAConnection* Connection() const { return FConnection; }
  void SetConnection(TCustomDAConnection* Value) { FConnection = Value; }

  // Fills the connection's credentials from the registry, shows the form and,
  // once connected, remembers the user name and the server. True when the
  // form was confirmed and the connection is connected; otherwise the
  // connection gets back the credentials it had before.
  bool Execute();

  std::uint16_t Retries() const { return FRetries; }
  void SetRetries(std::uint16_t Value) { FRetries = Value; }
  // The name of a registered form class used instead of DefDialogClass.
  const std::string& DialogClass() const { return FDialogClass; }
  void SetDialogClass(const std::string& Value) { FDialogClass = Value; }
  // On: a stored user name equal to the connection's keeps its password.
  bool SavePassword() const { return FSavePassword; }
  void SetSavePassword(bool Value) { FSavePassword = Value; }
  // Off: the registry is neither read nor written.
  bool StoreLogInfo() const { return FStoreLogInfo; }
  void SetStoreLogInfo(bool Value) { FStoreLogInfo = Value; }

  // Any set but lsCustom loads that language's six texts.
  TLabelSet LabelSet() const { return FLabelSet; }
  void SetLabelSet(TLabelSet Value);

  // Setting a text by hand switches LabelSet to lsCustom, except while the
  // dialog is being loaded, where the loaded LabelSet stays.
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  const std::string& UsernameLabel() const { return FUsernameLabel; }
  void SetUsernameLabel(const std::string& Value);
  const std::string& PasswordLabel() const { return FPasswordLabel; }
  void SetPasswordLabel(const std::string& Value);
  const std::string& ServerLabel() const { return FServerLabel; }
  void SetServerLabel(const std::string& Value);
  const std::string& ConnectButton() const { return FConnectButton; }
  void SetConnectButton(const std::string& Value);
  const std::string& CancelButton() const { return FCancelButton; }
  void SetCancelButton(const std::string& Value);

  // --- Virtual operations added, in slot order ---

  // The form class used when DialogClass is empty; the base has none, so only
  // a dialog that supplies a form can run Execute.
  virtual const TComponentClass* DefDialogClass() const { return nullptr; }
  // Where the settings live in the registry, ending in "\"; empty in the base.
  virtual std::string GetKeyPath() const { return ""; }
  // The registry value that holds the server.
  virtual std::string GetServerStoreName() const { return "Server"; }
  // The servers the form offers; none in the base.
  virtual void GetServerList(TStrings& List) {}

private:
  friend class TCustomDAConnection; // keeps FConnections

  void SetText(std::string& Text, const std::string& Value);
  void LoadStoredLogInfo(const std::string& Key);
  void StoreLogInfoAfterConnect(const std::string& Key);
  TModalResult ShowForm();

  TCustomDAConnection* FConnection = nullptr;
  TList<TCustomDAConnection*> FConnections; // not owned
  std::uint16_t FRetries = 3;
  std::string FDialogClass;
  bool FSavePassword = false;
  bool FStoreLogInfo = true;
  TLabelSet FLabelSet = lsCustom;
  std::string FCaption;
  std::string FUsernameLabel;
  std::string FPasswordLabel;
  std::string FServerLabel;
  std::string FConnectButton;
  std::string FCancelButton;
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
  friend class TCustomConnectDialog; // fills the credentials without a disconnect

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

// --- Macros -----------------------------------------------------------------------

// A named piece of SQL text. The text refers to it as MacroChar followed by
// the name; before the statement goes to the driver each reference is replaced
// by the value, or vanishes while the macro is inactive.
class TMacro : public TCollectionItem {
public:
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  // A change makes the collection's owner send its SQL text again, unless the
  // collection is inside an update.
  const std::string& Value() const { return FValue; }
  void SetValue(const std::string& Value);
  bool Active() const { return FActive; }
  void SetActive(bool Value);

  // Name, or the class name while it has none.
  std::string DisplayName() const override;

protected:
  // To another TMacro: Name, Value and Active, through the setters.
  void AssignTo(TPersistent* Dest) const override;

private:
  std::string FName;
  std::string FValue;
  bool FActive = true;
};

// The component whose SQL text holds the macros (the SQL dataset and the SQL
// statement component): it sends its SQL text, with the macros expanded anew,
// to its driver command.
class TMacrosOwner {
public:
  virtual ~TMacrosOwner() = default;
  virtual void AssignSQL() = 0;
};

// The macros of one SQL text. The text is walked with a lexer of ParserClass,
// so MacroChar inside string literals and comments is no reference. Values are
// spliced in as they stand: a value is SQL text, never user input.
class TMacros : public TCollection {
public:
  // Owner may be null; errors are raised for it, and when it is a
  // TMacrosOwner every change outside an update makes it send its SQL again.
  explicit TMacros(TComponent* Owner = nullptr);

  TMacro* Items(int Index) const { return static_cast<TMacro*>(TCollection::Items(Index)); }
  TMacro* operator[](int Index) const { return Items(Index); }

  // Rebuilds the collection from the references in SQL, in order of first
  // appearance, one macro per name; a macro that stays keeps its value and
  // activity. A reference is MacroChar directly followed by a name (an
  // identifier or a keyword of the lexer).
  void Scan(const std::string& SQL);
  // Replaces each reference to a macro by its value, or by nothing while it is
  // inactive. A MacroChar that introduces no known name is dropped; what
  // follows it stays.
  void Expand(std::string& SQL) const;

  // Names compare without regard to case (Latin-1 letters included).
  TMacro* FindMacro(const std::string& Name) const;
  // Raises EDatabaseError "Macro <name> not found" when none.
  TMacro* MacroByName(const std::string& Name) const;
  // The same collection, or the same count with equal Name (case-sensitive),
  // Value and Active at each index.
  bool IsEqual(const TMacros& Other) const;

  // The lexer class of Scan and Expand; TParser at start.
  TParserClass ParserClass() const { return FParserClass; }
  void SetParserClass(TParserClass Value) { FParserClass = Value; }

  // Reads the binary macro values of old form data into the macros the
  // collection holds, in its order. Layout (lengths little-endian):
  //   1 byte   100 (newer layout), or the macro count (older layout)
  //   1 byte   newer layout only: the macro count
  //   then per macro of the collection:
  //     1 byte name length, the name; 2 bytes value length, the value;
  //     newer layout only: 1 byte Active (0 or 1)
  // A value longer than 1000 bytes keeps its first 1000. Nothing is applied
  // unless the whole data reads: data that ends early or holds another
  // Active byte raises EDatabaseError "Invalid macro data", a name that is not
  // in the collection "Macro <name> not found".
  void ReadBinaryData(TStream& Stream);

protected:
  // To another TMacros: it copies this collection.
  void AssignTo(TPersistent* Dest) const override;
  void Update(TCollectionItem* Item) override;

private:
  TComponent* OwnerComponent() const;

  TParserClass FParserClass;
};
