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
//
// Statements. TCustomDASQL runs one statement that returns no rows through a
// driver command; TCustomDADataSet is the dataset over a driver record set.
// Both keep the SQL text, its parameters and its macros; a dataset keeps them
// in an internal TCustomDASQL and shares them with it. Before a statement goes
// to the driver the macros are expanded and the parameters are taken from the
// text (ParamCheck), keeping the values of parameters whose names stay.
//
// Update statements. When a row of a TCustomDADataSet is posted or deleted, the
// statement of its kind (from the UpdateObject) runs through an internal
// dataset, the UpdateQuery: each parameter takes the value of the field of its
// name, or the value before the change when the name begins with "OLD_". A
// statement that changes rows never commits by itself: with auto-commit in
// force it is committed only after the number of rows it touched passed the
// StrictUpdate check, and rolled back when it did not.

#include "dataaccess/core/CRParser.h"
#include "dataaccess/core/MemDS.h"
#include "framework/base/Collection.h"
#include "framework/base/Component.h"
#include "framework/base/Dialogs.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Lists.h"
#include "framework/base/StringList.h"
#include "framework/base/Variant.h"
#include "framework/data/Connection.h"
#include "framework/data/DataSource.h"
#include "framework/data/Params.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class TCRCommand;
class TCRConnection;
class TCRRecordSet;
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
class TCustomDADataSet;
class TCustomDASQL;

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
  // once connected, remembers the user name and the server; a registry that
  // cannot be written goes to HandleException and the connect stands. True
  // when the form was confirmed and the connection is connected; otherwise the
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

  // Passed to the driver at once, also inside a transaction: switched on there,
  // it lets the next statement commit, and with it all the transaction has done
  // so far. Commit and Rollback hand the driver this value again.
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

  // A new dataset / SQL component of this connection's classes, with this
  // connection as its Connection.
  virtual std::unique_ptr<TCustomDADataSet> CreateDataSet();
  virtual std::unique_ptr<TCustomDASQL> CreateSQL();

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
  // commit would fail on the dead session and stop the disconnect. A commit
  // that fails forgets the transaction too, and its error passes on.
  void EndTransactionForDisconnect();

private:
  friend class TCustomConnectDialog; // fills the credentials without a disconnect

  TCRConnection& Driver();
  void ForgetTransaction();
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

// --- SQL statement component ------------------------------------------------------

// Sender is the component that executed; Result is false when the driver
// reports the execute as failed.
using TAfterExecuteEvent = std::function<void(TPersistent* Sender, bool Result)>;

// Runs one statement that returns no rows (DML, DDL, PL/SQL blocks) through a
// driver command of its connection. The command is made when the component
// gets a connection; one that belongs to a dataset gets the dataset's command
// instead and does not own it.
//
// Changing the SQL text (SQL's OnChange): SQLChanged, ScanMacros, AssignSQL.
// A statement that is not prepared is prepared by Execute and unprepared again
// when the driver reports its completion.
class TCustomDASQL : public TComponent, public TDAStatementClient, public TMacrosOwner {
public:
  // A component owned by a TCustomDADataSet makes no command of its own.
  explicit TCustomDASQL(TComponent* AOwner);
  ~TCustomDASQL() override;

  // --- TDAStatementClient ---
  bool Debug() const override { return FDebug; }
  void SetDebug(bool Value) { FDebug = Value; }
  TCustomDAConnection* Connection() const override { return FConnection; }
  void SetConnection(TCustomDAConnection* Value) override;
  void RebindDriver() override;

  // --- TMacrosOwner ---
  // Sends the final text to the command and rebuilds Params from it (with
  // ParamCheck), keeping the values of parameters whose names stay.
  void AssignSQL() override;

  TStrings& SQL() { return FSQL; }
  // Replaces the text in one change, and only when it differs (case-sensitively).
  void SetSQL(const TStrings& Value);
  // Made by CreateParamsObject on first use, so that a derived class's
  // collection is the one made.
  TParams& Params() const;
  // Takes the values of the namesakes in Value.
  void SetParams(const TParams& Value) { Params().AssignValues(Value); }
  TMacros& Macros() { return FMacros; }
  void SetMacros(const TMacros& Value) { FMacros.Assign(&Value); }
  // On: the parameters are taken from the SQL text. Off: Params stay as they
  // are and the text reaches the driver unchanged.
  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool Value);
  // Passed to the command; off by default.
  bool AutoCommit() const { return FAutoCommit; }
  void SetAutoCommit(bool Value);
  // From the start of an execute until the driver reports its completion.
  bool Executing() const { return FExecuting; }
  // Show wait cursors while executing.
  bool ChangeCursor() const { return FChangeCursor; }
  void SetChangeCursor(bool Value) { FChangeCursor = Value; }
  // Execute prepared the statement itself.
  bool AutoPrepared() const { return FAutoPrepared; }
  // Statements of the connection's own that are not traced.
  bool Internal() const { return FInternal; }
  void SetInternal(bool Value) { FInternal = Value; }
  // Set by a driver's SQL component whose executes run in the background.
  bool NonBlocking() const { return FNonBlocking; }

  // Does nothing while an execute is still running.
  void Execute(int Iters = 1);
  void Prepare();
  void UnPrepare();
  bool Prepared() const;
  // "Connection is not defined" without a connection; connects when needed.
  void CheckConnection();
  void WriteParamValues();
  void ReadParamValues();
  int ParamCount() const { return Params().Count(); }
  TParam* ParamByName(const std::string& Name) const { return Params().ParamByName(Name); }
  TParam* FindParam(const std::string& Name) const { return Params().FindParam(Name); }
  // Names separated by ";".
  Variant GetParamValues(const std::string& Names) const { return Params().GetParamValues(Names); }
  void SetParamValues(const std::string& Names, const Variant& Values) {
    Params().SetParamValues(Names, Values);
  }
  // The rows the last execute touched, as the driver reports them.
  int RowsProcessed() const;

  TCRCommand* ICommand() const { return FICommand; }
  // The text with the macros expanded.
  virtual std::string FinalSQL();

  TAfterExecuteEvent AfterExecute;

protected:
  // To another TCustomDASQL: Connection, ParamCheck, SQL, Macros, Params, Debug, AutoCommit.
  void AssignTo(TPersistent* Dest) const override;
  void SetNonBlocking(bool Value) { FNonBlocking = Value; }
  // The dataset this component is the internal SQL object of; null when none.
  TCustomDADataSet* DataSet() const { return FDataSet; }
  // Hands a command the component made to SetICommand; the component owns it.
  void SetOwnICommand(std::unique_ptr<TCRCommand> Value);
  // The parameter's value as it goes to the driver: a date loses its time of day.
  static Variant DriverValue(const TParam& Param);

  // --- Virtual operations added, in slot order ---

  // The used connection's driver command, handed to SetICommand.
  virtual void CreateICommand();
  // Gives the command the driver connection, the text, AutoCommit and the
  // completion handler, and its parameter descriptions unless it scans the
  // text itself. The component owns the command only when it made it.
  virtual void SetICommand(TCRCommand* Value);
  virtual std::unique_ptr<TParams> CreateParamsObject();
  virtual TCustomDAConnection* UsedConnection() const { return FConnection; }
  virtual void SQLChanged();
  virtual void InternalPrepare();
  virtual void InternalUnPrepare();
  virtual void InternalExecute(int Iters);
  virtual void ScanMacros();
  // Params from the command's descriptions.
  virtual void CreateParams();
  // The command's descriptions from Params.
  virtual void WriteParams();
  // A date parameter loses its time of day on the way.
  virtual void WriteParamValue(TParam* Param);
  virtual void ReadParamValue(TParam* Param);

private:
  friend class TCustomDADataSet; // attaches its command and shares the SQL

  void DoAfterExecute(bool Result);
  // Unprepares and frees the command this component made, if any.
  void FreeOwnCommand();
  void RegisterWith(TCustomDAConnection* Value);
  TCRConnection* DriverConnection() const;

  TCustomDAConnection* FConnection = nullptr; // not owned
  TStringList FSQL;
  mutable std::unique_ptr<TParams> FParams;
  bool FParamCheck = true;
  TMacros FMacros;
  bool FAutoCommit = false;
  bool FDebug = false;
  bool FExecuting = false;
  bool FChangeCursor = true;
  bool FAutoPrepared = false;
  TCRCommand* FICommand = nullptr;         // the command in use
  std::unique_ptr<TCRCommand> FOwnCommand; // the command, when this component made it
  TCustomDADataSet* FDataSet = nullptr;    // the dataset this is the internal SQL object of
  bool FNonBlocking = false;
  bool FInternal = false;
};

class TDASQL : public TCustomDASQL {
public:
  using TCustomDASQL::TCustomDASQL;
};

// Holds the update statements of a dataset; a concrete holder supplies them.
class TDADataSetUpdateObject : public TComponent {
public:
  using TComponent::TComponent;

  TStrings& RefreshSQL() { return FRefreshSQL; }

  // --- Virtual operations added, in slot order ---

  virtual TCustomDADataSet* GetDataSet() const = 0;
  virtual void SetDataSet(TCustomDADataSet* Value) = 0;
  // The statement of that kind.
  virtual TStrings& GetSQL(TUpdateKind UpdateKind) = 0;

private:
  TStringList FRefreshSQL;
};

// --- SQL dataset ------------------------------------------------------------------

// The kinds of statement a dataset runs; PerformSQL gets a set of them.
enum TStatementType { stQuery, stInsert, stUpdate, stDelete, stLock, stRefresh, stCheck };

class TStatementTypes {
public:
  constexpr TStatementTypes() = default;
  constexpr TStatementTypes(std::initializer_list<TStatementType> Types) {
    for (TStatementType Type : Types)
      FBits |= 1u << Type;
  }
  constexpr bool Contains(TStatementType Type) const { return (FBits >> Type & 1u) != 0; }
  // Holds a statement that writes rows.
  constexpr bool ChangesRows() const {
    return Contains(stInsert) || Contains(stUpdate) || Contains(stDelete);
  }
  friend constexpr bool operator==(TStatementTypes, TStatementTypes) = default;

private:
  unsigned FBits = 0;
};

// When a row is read again with the refresh statement.
enum TRefreshOption : unsigned { roAfterInsert = 1, roAfterUpdate = 2, roBeforeEdit = 4 };
using TRefreshOptions = unsigned; // a set of TRefreshOption

// Sender is the dataset; Params are the update statement's.
using TUpdateExecuteEvent =
    std::function<void(TDataSet* Sender, TStatementTypes StatementTypes, TParams& Params)>;

// Settings of a TCustomDADataSet. RequiredFields, NumberRange and TrimFixedChar
// are handed on to the dataset and its record store at once.
class TDADataSetOptions : public TPersistent {
public:
  explicit TDADataSetOptions(TCustomDADataSet* Owner);

  // Field definitions are marked required from the columns.
  bool RequiredFields() const { return FRequiredFields; }
  void SetRequiredFields(bool Value);
  // An update statement must touch exactly one row.
  bool StrictUpdate() const { return FStrictUpdate; }
  void SetStrictUpdate(bool Value) { FStrictUpdate = Value; }
  // Numeric fields get value ranges from their precision.
  bool NumberRange() const { return FNumberRange; }
  void SetNumberRange(bool Value);
  // The dataset asks the server for the row count when it opens.
  bool QueryRecCount() const { return FQueryRecCount; }
  void SetQueryRecCount(bool Value) { FQueryRecCount = Value; }
  // Output parameters of update statements go back into the fields.
  bool ReturnParams() const { return FReturnParams; }
  void SetReturnParams(bool Value) { FReturnParams = Value; }
  // Fixed-length strings are read without trailing blanks.
  bool TrimFixedChar() const { return FTrimFixedChar; }
  void SetTrimFixedChar(bool Value);

protected:
  // To other options: all but TrimFixedChar.
  void AssignTo(TPersistent* Dest) const override;

private:
  bool FRequiredFields = true;
  bool FStrictUpdate = true;
  bool FNumberRange = false;
  bool FQueryRecCount = false;
  bool FReturnParams = false;
  bool FTrimFixedChar = true;
  TCustomDADataSet* FOwner;
};

// The master link of a detail dataset: the detail takes its parameters from
// the master's fields of the same names and runs again when they change.
class TDADetailDataLink : public TDetailDataLink {
public:
  explicit TDADetailDataLink(TCustomDADataSet* DataSet) : FDataSet(DataSet) {}

  TDataSet* GetDetailDataSet() override;

protected:
  void ActiveChanged() override;
  void RecordChanged(TField* Field) override;
  void CheckBrowseMode() override;

private:
  TCustomDADataSet* FDataSet;
};

// The SQL dataset: a dataset over a driver record set of its connection. It
// opens its statement with the parameter values, runs statements that return
// no rows through Execute, follows a master dataset through its parameters,
// and writes posted rows back through update statements (PerformSQL).
//
// Without a connection the dataset has no record set; it gets one when it
// gets a connection. A dataset may change only with an UpdateObject (or
// LocalUpdate, or cached updates with an OnUpdateRecord handler).
class TCustomDADataSet : public TMemDataSet, public TDAStatementClient {
public:
  explicit TCustomDADataSet(TComponent* AOwner);
  ~TCustomDADataSet() override;

  // --- TDAStatementClient ---
  bool Debug() const override { return FDebug; }
  void SetDebug(bool Value) { FDebug = Value; }
  TCustomDAConnection* Connection() const override { return FConnection; }
  // Closes the dataset when it leaves its old connection.
  void SetConnection(TCustomDAConnection* Value) override;
  void RebindDriver() override;

  // --- Statement ---
  TStrings& SQL() { return FCommand->SQL(); }
  void SetSQL(const TStrings& Value) { FCommand->SetSQL(Value); }
  TParams& Params() { return FCommand->Params(); }
  void SetParams(const TParams& Value) { FCommand->SetParams(Value); }
  TMacros& Macros() { return FCommand->Macros(); }
  void SetMacros(const TMacros& Value) { FCommand->SetMacros(Value); }
  bool ParamCheck() const { return FCommand->ParamCheck(); }
  void SetParamCheck(bool Value) { FCommand->SetParamCheck(Value); }
  int ParamCount() const { return FCommand->ParamCount(); }
  TParam* ParamByName(const std::string& Name) const { return FCommand->ParamByName(Name); }
  TParam* FindParam(const std::string& Name) const { return FCommand->FindParam(Name); }
  void AssignSQL() { FCommand->AssignSQL(); }
  TCustomDASQL* Command() const { return FCommand.get(); }

  // Rows per fetch: 1..10000, else "FetchRows must be 1..10000".
  int FetchRows() const { return FFetchRows; }
  void SetFetchRows(int Value);
  // On: every row is fetched at open; turns UniDirectional off.
  bool FetchAll() const { return FFetchAll; }
  void SetFetchAll(bool Value);
  // Only the current fetch block is kept; turns FetchAll off. Only while closed.
  bool UniDirectional() const { return FUniDirectional; }
  void SetUniDirectional(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  // Passed to the command; on by default.
  bool AutoCommit() const { return FAutoCommit; }
  void SetAutoCommit(bool Value);
  TRefreshOptions RefreshOptions() const { return FRefreshOptions; }
  void SetRefreshOptions(TRefreshOptions Value) { FRefreshOptions = Value; }
  // Made by CreateOptions on first use, so that a derived class's options are
  // the ones made.
  TDADataSetOptions& Options() const;
  void SetOptions(const TDADataSetOptions& Value) { Options().Assign(&Value); }
  // Not owned; the holder serves one dataset at a time.
  TDADataSetUpdateObject* UpdateObject() const { return FUpdateObject; }
  void SetUpdateObject(TDADataSetUpdateObject* Value);
  // The master's data source; "Circular datalinks are not allowed" for a link
  // back to this dataset.
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* Value);
  // Rows of the last execute or update statement; -1 after an open or refresh.
  int RowsProcessed() const { return FRowsProcessed; }
  bool AutoPrepared() const { return FAutoPrepared; }
  bool InPerformPost() const { return FInPerformPost; }
  bool NonBlocking() const { return FNonBlocking; }
  // An UpdateQuery: its statements are not traced.
  bool Internal() const { return FInternal; }

  TCRRecordSet* IRecordSet() const { return FIRecordSet; }
  TCRCommand* ICommand() const { return FICommand; }

  // Opens a statement that returns rows; executes any other.
  void Execute();
  void Prepare() override;
  void UnPrepare() override;
  // Takes the master's field values into the parameters of the same names;
  // true when any parameter changed.
  bool SetMasterParams();
  // Runs the statement again when the master's values changed the parameters.
  void RefreshParams();
  TFieldDesc* GetFieldDesc(const std::string& Name) const;
  // The object of a complex field in the active record; "Field is not BLOB"
  // for another type.
  TSharedObject* GetFieldObject(const std::string& Name);

  // --- Provider support ---
  void PSEndTransaction(bool Commit);
  void PSExecute() { Execute(); }
  // Runs SQL, whose "?" placeholders (outside literals and comments) take the
  // values in order; the rows it touched.
  int PSExecuteStatement(const std::string& SQL, const TParams& Params);
  std::string PSGetKeyFields() const { return ""; }
  std::string PSGetTableName() const { return ""; }
  TParams& PSGetParams() { return Params(); }
  std::string PSGetQuoteChar() const { return "\""; }
  bool PSInTransaction() const;
  bool PSIsSQLBased() const { return true; }
  bool PSIsSQLSupported() const { return true; }
  void PSReset();
  void PSSetParams(const TParams& Value);
  void PSSetCommandText(const std::string& Text);
  void PSStartTransaction();
  bool PSUpdateRecord() const { return false; }

  TAfterExecuteEvent AfterExecute;
  TUpdateExecuteEvent BeforeUpdateExecute;
  TUpdateExecuteEvent AfterUpdateExecute;

  // --- Virtual operations added, in slot order ---

  // Makes the internal SQL component. A derived class whose component is of
  // its own class calls it again in its constructor, which the base
  // constructor's call cannot reach.
  virtual void CreateCommand();
  virtual std::unique_ptr<TDADataSetOptions> CreateOptions();
  virtual TCustomDAConnection* UsedConnection() const { return FConnection; }
  // "Connection is not defined" without a connection; connects when needed.
  virtual void CheckConnection();
  // Closes, unprepares and marks the field definitions outdated.
  virtual void SQLChanged();
  virtual void InternalExecute();
  // The server's row count for QueryRecCount; the base cannot ask: 0.
  virtual int GetRecCount() { return 0; }
  virtual void LockRecord() {}
  virtual std::string GetInsertSQL();
  virtual std::string GetDeleteSQL();
  virtual std::string GetUpdateSQL();
  virtual std::string GetRefreshSQL();
  // Reads the current row again with the refresh statement.
  virtual void RefreshRecord();
  // Runs an update statement for the current row; false when SQL is empty.
  virtual bool PerformSQL(const std::string& SQL, TStatementTypes StatementTypes);
  // Whether values returned by update statements may go into the field.
  virtual bool CanRefreshField(TField* Field) { return true; }
  // Gives the row's object value (an object, REF or collection) the value a
  // refresh statement read, in place, so that what shares it sees the new
  // value. The base knows no object values.
  virtual void CopyObjectValue(TSharedObject* Dest, TSharedObject* Source) {}
  virtual bool GetReturnParams() { return Options().ReturnParams(); }
  // The parameter takes the field's type and its value before the change
  // (Old) or its current value.
  virtual void AssignFieldValue(TParam* Param, TField* Field, bool Old);
  // Keeps the key of a row just inserted; the base keeps nothing.
  virtual void UpdateInsertedKey() {}
  virtual void ScanMacros();
  // Whether the statement returns rows, as the record set tells; a record set
  // that cannot tell answers false.
  virtual bool IsQuery();
  virtual std::string FinalSQL() { return FCommand->FinalSQL(); }
  // The data type code of the record set's column of that name.
  virtual std::uint16_t GetFieldDataType(const std::string& Name);

protected:
  // --- Overrides ---
  void AssignTo(TPersistent* Dest) const override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CloseCursor() override;
  bool GetCanModify() override;
  TDataSource* GetDataSource() override { return FDataLink.DataSource(); }
  int GetRecordCount() override;
  void InternalEdit() override;
  // A refresh after the row's write that failed (roAfterInsert,
  // roAfterUpdate) does not undo the post: the row is in the database. Its
  // error, saying so, reaches the caller once the post is complete (from
  // DoAfterPost, after the user's AfterPost); when the connection was lost
  // and the dataset closes, as the post ends.
  void InternalPost() override;
  void DoAfterPost() override;
  void InternalRefresh() override;
  void OpenCursor(bool InfoQuery) override;
  void CreateIRecordSet() override;
  void SetIRecordSet(std::unique_ptr<TData> Value) override;
  bool PerformAppend() override;
  bool PerformDelete() override;
  bool PerformUpdate() override;

  void SetNonBlocking(bool Value) { FNonBlocking = Value; }
  // Makes Value the internal SQL component: it gets the record set's command
  // and its SQL, Params and Macros become the dataset's.
  void SetCommand(std::unique_ptr<TCustomDASQL> Value);
  // The statements of this dataset go to the SQL monitor (it is no UpdateQuery).
  bool IsTraced() const;
  // The internal dataset that runs the update statements, made on first use.
  TCustomDADataSet& UpdateQuery();
  // Writes a value the database gave back into a field of the row being
  // posted or applied, read-only or not.
  void WriteFieldValue(TField* Field, const Variant& Value);

private:
  friend class TCustomDASQL;
  friend class TDADetailDataLink;

  // A value read back from the database for a field of the current row: a
  // variant, or for an object, REF or collection the object it was read into.
  struct TReadBackValue {
    TField* Field;
    Variant Value;
    TSharedObject* Object = nullptr;
  };

  // The internal SQL component takes the record set's command, and the
  // command the dataset's AutoCommit and completion handler.
  void AttachCommand();
  void DoAfterExecute(bool Result);
  void DoAfterExecFetch(bool Result);
  void DoAfterFetchAll();
  void DoOnFetch(bool Before);
  void ConnectChange(bool Connecting);
  void RegisterWith(TCustomDAConnection* Value);
  TCRConnection* DriverConnection() const;
  // PerformSQL's parts (DBAccessUpdates.cpp).
  void BindUpdateParams(TCustomDADataSet& Query, TStatementTypes StatementTypes);
  void ReadBackRow(TCustomDADataSet& Query, TStatementTypes StatementTypes);
  void ExecuteUpdate(TCustomDADataSet& Query, TStatementTypes StatementTypes);
  void ReadBackParams(TCustomDADataSet& Query, TStatementTypes StatementTypes);
  // The refresh after a written row. Inside a post whose row stays written
  // (the session is still there, or the write committed by itself) its error
  // waits for the post to end, as FPostedRefreshError.
  void RefreshAfterWrite();
  // Into the fields while a post or an apply holds the row, or while it is
  // edited; otherwise into the stored record, whose pending cached change a
  // refresh drops first.
  void WriteBack(const std::vector<TReadBackValue>& Values, bool Refresh);

  TCustomDAConnection* FConnection = nullptr; // not owned
  int FFetchRows = 25;
  bool FFetchAll = false;
  TDADetailDataLink FDataLink{this};
  bool FDebug = false;
  bool FReadOnly = false;
  bool FUniDirectional = false;
  int FRowsProcessed = -1;
  bool FAutoCommit = true;
  TDADataSetUpdateObject* FUpdateObject = nullptr; // not owned
  TRefreshOptions FRefreshOptions = 0;
  mutable std::unique_ptr<TDADataSetOptions> FOptions;
  int FRecCount = 0;
  bool FAutoPrepared = false;
  bool FInPerformPost = false;
  bool FWriteCommitted = false;           // the last update statement committed by itself
  std::exception_ptr FPostedRefreshError; // see InternalPost
  TCRRecordSet* FIRecordSet = nullptr;    // the record store (TMemDataSet::Data)
  TCRCommand* FICommand = nullptr;        // the record set's command
  std::unique_ptr<TCustomDASQL> FCommand;
  bool FNonBlocking = false;
  std::unique_ptr<TCustomDADataSet> FUpdateQuery;
  bool FInternal = false;
};

class TDADataSet : public TCustomDADataSet {
public:
  using TCustomDADataSet::TCustomDADataSet;
};
