#pragma once
// TOraSession: the Oracle connection component. It is the database-neutral
// connection (DBAccess.h) over a TOCIConnection, with the Oracle monitor,
// savepoints, a small statement runner for its own service statements
// (ExecSQL, on an internal TOraSQL), the server version, the compile errors of
// stored code, the session's date format and language, and a client character
// set.
//
// Every session of the process is listed in Sessions, in creation order; the
// first one made is the DefaultSession, which datasets and statements without
// a session of their own use. When the default session goes, the first one
// left takes its place.
//
// Connect: the driver connects, the server's maximum string size is read and
// the character set applied; then the server's NLS_DATE_FORMAT and
// NLS_DATE_LANGUAGE are read, the date format and language set by the user are
// applied to the session (ALTER SESSION), and OnConnectChange(true) fires.
// When any of that fails the driver session is closed again and the error
// passes on: a connect succeeds whole or leaves the session disconnected.
// Disconnect: an open transaction is committed (after a lost connection it is
// only forgotten); when that commit fails the transaction is forgotten, the
// session still disconnects, and then the commit's error passes on.
// OnConnectChange(false) fires once the session is disconnected.

#include "dataaccess/core/DBAccess.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TOCIConnection;
class TOraParam;
class TOraSQL;
class TOraSession;

// The Oracle home a session loads the client from: the automatic choice, or
// the home stored under the registry key ID0 .. ID5.
enum TOracleHome { ohDefault, ohHome0, ohHome1, ohHome2, ohHome3, ohHome4, ohHome5 };

class TOraSessionOptions : public TPersistent {
public:
  explicit TOraSessionOptions(TOraSession* Session) : FSession(Session) {}

  // A Connected value of true read from a stream is dropped.
  bool NeverConnect() const { return FNeverConnect; }
  void SetNeverConnect(bool Value) { FNeverConnect = Value; }
  // The OCI 7 call style instead of the process's; a change disconnects.
  bool UseOCI7() const { return FUseOCI7; }
  void SetUseOCI7(bool Value);
  // The client character set by its Oracle name; empty: the client's own. A
  // name the server does not know raises "Cannot find charset <name>".
  const std::string& Charset() const { return FCharset; }
  void SetCharset(const std::string& Value);
  // The user's value, else the server's. Setting an empty value takes the
  // server's; a connected session applies the value at once.
  std::string DateFormat() const;
  void SetDateFormat(const std::string& Value);
  std::string DateLanguage() const;
  void SetDateLanguage(const std::string& Value);
  // There is no direct network client: turning it on raises "Net option is
  // not supported".
  bool Net() const { return false; }
  void SetNet(bool Value);

protected:
  // To other options: all but Net, through their setters.
  void AssignTo(TPersistent* Dest) const override;

private:
  friend class TOraSession; // the server's values

  // Name is the NLS parameter; Stored the user's value of it.
  void SetDateSetting(const char* Name, const std::string& Value, std::string& Stored,
                      const std::string& Server);
  const std::string& ServerDateFormat() const;
  const std::string& ServerDateLanguage() const;

  TOraSession* FSession;
  bool FNeverConnect = false;
  bool FUseOCI7 = false;
  std::string FCharset;
  std::string FDateFormat;
  std::string FDateLanguage;
  std::string FServerDateFormat;   // as read at connect; empty while disconnected
  std::string FServerDateLanguage; // as read at connect; empty while disconnected
};

class TOraSession : public TCustomDAConnection {
public:
  // Listed in Sessions; the default session when there is none. It takes
  // the first listed session's Home.
  explicit TOraSession(TComponent* AOwner);
  // Disconnects (an error of that disconnect is dropped) and leaves the list.
  ~TOraSession() override;

  // While being read from a stream with NeverConnect on, the value is dropped.
  void SetConnected(bool Value) override;
  // "User transaction is already in progress" while one is open.
  void StartTransaction() override;
  // Username ["/" Password] ["@" Server].
  std::string GetConnectString() const override;
  // A different string disconnects and splits at the first "/" and the
  // first "@"; the parts not given are empty.
  void SetConnectString(const std::string& Value) override;
  const TDASQLMonitorClass& SQLMonitorClass() const override;
  // A TOraDataSet / TOraSQL on this session.
  std::unique_ptr<TCustomDADataSet> CreateDataSet() override;
  std::unique_ptr<TCustomDASQL> CreateSQL() override;

  // Runs Text (the statement already there when empty) on the internal
  // statement: parameter i takes Params[i], those past the values are
  // cleared; a "Result" parameter of unknown type becomes a string, and its
  // value is the answer (Empty without one).
  Variant ExecSQL(const std::string& Text, const std::vector<Variant>& Params = {});
  // Name is an identifier (an ASCII letter, then letters, digits, "_", "$",
  // "#") or a double-quoted name without a double quote inside, at most 30
  // bytes; any other raises "Invalid savepoint name" before anything is
  // traced or sent.
  void Savepoint(const std::string& Name);
  void RollbackToSavepoint(const std::string& Name);
  // The internal statement's parameter.
  TOraParam* ParamByName(const std::string& Name);
  // Asked once per connection.
  std::string GetServerVersion();
  // The compile errors of the unit a CREATE [OR REPLACE] PROCEDURE, FUNCTION,
  // TRIGGER, PACKAGE [BODY] or TYPE statement defines: per error its line and
  // position, then its text; "No errors" when there are none, empty for
  // any other text.
  std::string GetCompileError(const std::string& Text);

  // A change disconnects every session, unloads the client and gives every
  // session the new home.
  TOracleHome Home() const { return FHome; }
  void SetHome(TOracleHome Value);
  bool Debug() const { return FDebug; }
  void SetDebug(bool Value);
  // Passed to the driver connection (its busy lock).
  bool ThreadSafety() const { return FThreadSafety; }
  void SetThreadSafety(bool Value);
  bool ConnectPrompt() const { return LoginPrompt(); }
  void SetConnectPrompt(bool Value) { SetLoginPrompt(Value); }
  TOraSessionOptions& Options() { return *FOptions; }
  const TOraSessionOptions& Options() const { return *FOptions; }
  void SetOptions(const TOraSessionOptions& Value) { FOptions->Assign(&Value); }
  // The longest string a bind takes (2000 or 4000), read at each connect.
  std::uint16_t MaxStringSize() const { return FMaxStringSize; }
  TOCIConnection* OCIConnection();

  // Fires after the session has connected (true) and once it has disconnected
  // (false).
  TConnectChangeEvent OnConnectChange;

protected:
  // To another session the base copy carries Home as well.
  void AssignTo(TPersistent* Dest) const override;
  void DoConnect() override;
  void DoDisconnect() override;
  void CreateIConnection() override;
  void SetIConnection(std::unique_ptr<TCRConnection> Value) override;
  // A TConnectDialog (OraConnectDialog.h).
  std::unique_ptr<TCustomConnectDialog> ConnectDialogClass() override;
  void InternalConnect() override;
  // ORA-00028, ORA-01012 and ORA-03113.
  bool IsFatalError(const EDAError& E) const override;

private:
  friend class TOraSessionOptions;

  TOraSQL& InternalSQL();
  void ReadServerDateSettings();
  void ApplyCharset();

  bool FDebug = false;
  std::string FServerVersion; // empty until asked on this connection
  std::unique_ptr<TOraSQL> FSQL;
  std::unique_ptr<TOraSessionOptions> FOptions;
  TOracleHome FHome = ohDefault;
  bool FThreadSafety = true;
  std::uint16_t FMaxStringSize = 0;
};

// Every living session, in creation order.
const std::vector<TOraSession*>& Sessions();
// Null when there is no session.
TOraSession* DefaultSession();
// For the layer's start-up and end (OraModule.h): the list and the default
// session become empty; the sessions themselves stay.
void ClearSessions();
