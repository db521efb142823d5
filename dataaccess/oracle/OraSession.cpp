// The Oracle session component and the process-wide list of sessions.

#include "dataaccess/oracle/OraSession.h"

#include "dataaccess/core/CRAccess.h"
#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraConnectDialog.h"
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraParams.h"
#include "dataaccess/oracle/OraParser.h"
#include "dataaccess/oracle/OraSQL.h"
#include "dataaccess/oracle/OraSQLMonitor.h"
#include "framework/base/SysUtils.h"
#include "framework/data/DataSet.h"
#include "framework/data/Fields.h"

#include <algorithm>
#include <exception>

namespace {

// Every session is appended here by its constructor and erased by its destructor; Sessions() hands
// out this vector itself, so a session made or destroyed while a caller walks it invalidates the
// caller's iterators.
std::vector<TOraSession*> SessionList;
// Set by the first constructor that finds it null, and handed to the list's first session when its
// own session is destroyed; ClearSessions resets it, after which the next session constructed
// becomes the default.
TOraSession* TheDefaultSession = nullptr;

// Oracle's limit for the name of a savepoint, as of any identifier.
constexpr std::size_t MaxSavepointName = 30;

// A savepoint statement is built from the name, so the name must be one
// Oracle reads as a single identifier and nothing more.
bool IsSavepointName(const std::string& Name) {
  // A quoted name is checked without its quotes: "\"My Point\"" leaves the 8-byte inner text My
  // Point, which passes, blanks included; "\"\"" leaves an empty inner text and fails.
  if (Name.size() >= 2 && Name.front() == '"' && Name.back() == '"') {
    const std::string Inner = Name.substr(1, Name.size() - 2);
    return !Inner.empty() && Inner.size() <= MaxSavepointName && Inner.find('"') == std::string::npos;
  }
  // An unquoted name holds 1 to 30 bytes and starts with an ASCII letter: "SP_1" passes, "1SP"
  // fails at its first byte and "SP-1" fails at the "-".
  if (Name.empty() || Name.size() > MaxSavepointName) return false;
  const auto IsAsciiLetter = [](char Ch) { return (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z'); };
  if (!IsAsciiLetter(Name.front())) return false;
  return std::all_of(Name.begin(), Name.end(), [&](char Ch) {
    return IsAsciiLetter(Ch) || (Ch >= '0' && Ch <= '9') || Ch == '_' || Ch == '$' || Ch == '#';
  });
}

// Savepoint and RollbackToSavepoint call this first, so a rejected name reaches neither the
// monitor nor the server.
void CheckSavepointName(const std::string& Name) {
  if (!IsSavepointName(Name)) throw EDatabaseError("Invalid savepoint name");
}

// Makes Value fit inside a single-quoted SQL literal by doubling each single quote: "it's" becomes
// "it''s", and text without quotes comes back as it was.
std::string QuotesDoubled(const std::string& Value) {
  std::string Result;
  for (char Ch : Value) {
    Result += Ch;
    if (Ch == '\'') Result += '\'';
  }
  return Result;
}

// Gives a flag of the internal statement a value while it lives, and then
// the value it had before, also when the statement raises.
class TStatementFlag {
public:
  using TGetter = bool (TCustomDASQL::*)() const;
  using TSetter = void (TCustomDASQL::*)(bool);

  // The old value is read through the getter before the setter runs, so the destructor can put it
  // back; the member pointers are of TCustomDASQL and are applied to the TOraSQL through its base.
  TStatementFlag(TOraSQL& SQL, TGetter Get, TSetter Set, bool Value)
      : FSQL(SQL), FSet(Set), FSaved((SQL.*Get)()) {
    (FSQL.*FSet)(Value);
  }
  // Runs on every exit from the guard's scope, exception unwinding included, so the flag cannot
  // stay changed after a failing statement.
  ~TStatementFlag() { (FSQL.*FSet)(FSaved); }
  // With copying deleted only one guard restores the flag; InternalRun can still return one
  // because the returned prvalue is built directly in the caller's variable (C++17).
  TStatementFlag(const TStatementFlag&) = delete;
  TStatementFlag& operator=(const TStatementFlag&) = delete;

private:
  TOraSQL& FSQL;
  TSetter FSet;
  bool FSaved;
};

// The session's service statements are not traced.
TStatementFlag InternalRun(TOraSQL& SQL) {
  // The guard must be kept in a named local for the statement's whole run; a discarded temporary
  // would restore the flag at the end of the full expression, before anything executes.
  return TStatementFlag(SQL, &TCustomDASQL::Internal, &TCustomDASQL::SetInternal, true);
}

// The compile errors of a unit, as the client has always asked for them; the
// server's answer is compared block for block, so it is sent line for line.
const char* const CompileErrorBlock[] = {
    "declare",
    "CURSOR Cur IS",
    "SELECT Line,Position,Text",
    "FROM User_Errors",
    "WHERE Name = :Name and Type = :Type",
    "ORDER BY Sequence;",
    "Rec User_Errors%ROWTYPE;",
    "StartPos INTEGER;",
    "EndPos INTEGER;",
    "begin",
    ":Res := '';",
    "for Rec in Cur loop",
    ":Res := :Res || RPad(Rec.Line || '/' || Rec.Position, 8);",
    "StartPos := 1;",
    "EndPos := 1;",
    "while EndPos > 0 and StartPos <= Length(Rec.Text) loop",
    "EndPos := InStr(Rec.Text, Chr(10), StartPos);",
    "if EndPos > 0 then",
    "if EndPos <> StartPos then",
    "if StartPos > 1 then",
    ":Res := :Res || RPad(' ', 10);",
    "end if;",
    ":Res := :Res || LTrim(SubStr(Rec.Text, StartPos, EndPos - StartPos)) || Chr(13);",
    "end if;",
    "else",
    "if StartPos > 1 then",
    ":Res := :Res || RPad(' ', 10);",
    "end if;",
    ":Res := :Res || LTrim(SubStr(Rec.Text, StartPos)) || Chr(13);",
    "end if;",
    "StartPos := EndPos + 1;",
    "end loop;",
    "end loop;",
    "end;",
};

std::string CompileErrorBlockText() {
  std::string Text;
  for (const char* Line : CompileErrorBlock) {
    // The lines are joined by '\r' with none before the first or after the last, so the text
    // begins "declare\rCURSOR Cur IS\r" and ends "end;".
    if (!Text.empty()) Text += '\r';
    Text += Line;
  }
  return Text;
}

// The kind and name of the unit a CREATE statement defines, as USER_ERRORS
// names them; false for any other text.
bool CreatedUnit(const std::string& Text, std::string& Kind, std::string& Name) {
  // Blanks and comments are skipped, so the lexemes are read in order; for "CREATE OR REPLACE
  // PACKAGE BODY scott.pkg IS" the steps give Kind "PACKAGE BODY" and Name "PKG".
  TOraParser Parser(Text.c_str());
  Parser.OmitBlank = true;
  Parser.OmitComment = true;
  std::string Lexem;
  if (Parser.GetNext(Lexem) != lxCREATE) return false;
  int Code = Parser.GetNext(Lexem);
  // OR must be followed by REPLACE; otherwise the next lexeme is already the unit kind.
  if (Code == lxOR) {
    if (Parser.GetNext(Lexem) != lxREPLACE) return false;
    Parser.GetNext(Lexem);
  }
  Kind = UpperCase(Lexem);
  if (Kind != "PROCEDURE" && Kind != "FUNCTION" && Kind != "TRIGGER" && Kind != "PACKAGE" && Kind != "TYPE")
    return false;
  // When the kind is not followed by BODY, Lexem already holds the unit name.
  Code = Parser.GetNext(Lexem);
  if (Code == lxBODY && Kind == "PACKAGE") {
    Kind += " BODY";
    Parser.GetNext(Lexem);
  }
  Name = Lexem;
  // After a point the lexeme that follows replaces the owner, so only the unit's own name is kept.
  if (Parser.GetNext(Lexem) == lxPoint) {
    Parser.GetNext(Lexem);
    Name = Lexem;
  }
  Name = UpperCase(Name);
  return true;
}

// The value of the NLS parameter in the open view of the session's
// parameters; Current when the view has no row of it.
std::string NlsParameter(TDataSet& Parameters, const std::string& Name, const std::string& Current) {
  // The filter stays set on Parameters after the call; the next call replaces it with its own
  // name.
  Parameters.SetFilter("Parameter = '" + Name + "'");
  Parameters.SetFiltered(true);
  if (Parameters.IsEmpty()) return Current;
  return Parameters.FieldByName("Value")->AsString();
}

} // namespace

// --- Session list -------------------------------------------------------------------

const std::vector<TOraSession*>& Sessions() {
  return SessionList;
}

TOraSession* DefaultSession() {
  return TheDefaultSession;
}

void ClearSessions() {
  // Only the pointers are dropped; a session destroyed later erases itself from the empty list
  // without effect.
  SessionList.clear();
  SessionList.shrink_to_fit();
  TheDefaultSession = nullptr;
}

// --- Options ------------------------------------------------------------------------

void TOraSessionOptions::SetUseOCI7(bool Value) {
  // Setting the same value does nothing; a change disconnects before the call style changes,
  // falling back to the process's OCICallStyle when turned off.
  if (Value == FUseOCI7) return;
  FSession->Disconnect();
  FUseOCI7 = Value;
  FSession->OCIConnection()->SetOCICallStyle(Value ? OCI73 : OCICallStyle);
}

void TOraSessionOptions::SetCharset(const std::string& Value) {
  FCharset = Value;
  // While disconnected the name is only stored; InternalConnect applies it at the next connect.
  if (FSession->Connected()) FSession->ApplyCharset();
}

std::string TOraSessionOptions::DateFormat() const {
  // An empty user value falls back to the server's, which may query the server the first time it
  // is needed.
  return FDateFormat.empty() ? ServerDateFormat() : FDateFormat;
}

std::string TOraSessionOptions::DateLanguage() const {
  return FDateLanguage.empty() ? ServerDateLanguage() : FDateLanguage;
}

void TOraSessionOptions::SetDateFormat(const std::string& Value) {
  SetDateSetting("NLS_DATE_FORMAT", Value, FDateFormat, ServerDateFormat());
  // FDateFormat now holds the effective format (the server's when Value was empty), and the driver
  // is given that.
  FSession->IConnection()->SetProp(prDateFormat, FDateFormat);
}

void TOraSessionOptions::SetDateLanguage(const std::string& Value) {
  SetDateSetting("NLS_DATE_LANGUAGE", Value, FDateLanguage, ServerDateLanguage());
}

void TOraSessionOptions::SetDateSetting(const char* Name, const std::string& Value, std::string& Stored,
                                        const std::string& Server) {
  // Example: Value "" with server format "DD-MON-RR" sends ALTER SESSION SET NLS_DATE_FORMAT =
  // 'DD-MON-RR' and stores "DD-MON-RR" as the user's value. The statement runs before Stored
  // changes, so a failing ALTER leaves the old value stored.
  const std::string Setting = Value.empty() ? Server : Value;
  if (FSession->Connected() && !Setting.empty() && !OCILite)
    FSession->ExecSQL(Format("ALTER SESSION SET %s = '%s'", Name, QuotesDoubled(Setting).c_str()));
  Stored = Setting;
}

const std::string& TOraSessionOptions::ServerDateFormat() const {
  // Read lazily; while disconnected the read returns at once, so the value stays empty and each
  // call tries again.
  if (FServerDateFormat.empty()) FSession->ReadServerDateSettings();
  return FServerDateFormat;
}

const std::string& TOraSessionOptions::ServerDateLanguage() const {
  if (FServerDateLanguage.empty()) FSession->ReadServerDateSettings();
  return FServerDateLanguage;
}

void TOraSessionOptions::SetNet(bool Value) {
  if (Value) throw EDatabaseError("Net option is not supported");
}

void TOraSessionOptions::AssignTo(TPersistent* Dest) const {
  auto* Target = dynamic_cast<TOraSessionOptions*>(Dest);
  if (!Target) {
    TPersistent::AssignTo(Dest);
    return;
  }
  // UseOCI7 can disconnect the target's session; the dates are taken through the getters, so the
  // target receives the source's effective value, which may be the server's.
  Target->SetNeverConnect(FNeverConnect);
  Target->SetUseOCI7(FUseOCI7);
  Target->SetCharset(FCharset);
  Target->SetDateFormat(DateFormat());
  Target->SetDateLanguage(DateLanguage());
}

// --- Session ------------------------------------------------------------------------

TOraSession::TOraSession(TComponent* AOwner)
    : TCustomDAConnection(AOwner), FOptions(std::make_unique<TOraSessionOptions>(this)) {
  // The home is copied from the first listed session, so every session carries the same one;
  // SetHome keeps them equal.
  if (!TheDefaultSession) TheDefaultSession = this;
  if (!SessionList.empty()) FHome = SessionList.front()->FHome;
  SessionList.push_back(this);
}

TOraSession::~TOraSession() {
  // Comes before Disconnect; DoDisconnect rethrows no error while the component state has
  // csDestroying.
  Destroying();
  try {
    Disconnect();
  } catch (...) {
    // A destructor cannot fail; the session goes with the driver connection.
  }
  // The internal statement is freed while the session still exists, before it leaves the list.
  FSQL.reset();
  SessionList.erase(std::remove(SessionList.begin(), SessionList.end(), this), SessionList.end());
  if (TheDefaultSession == this) TheDefaultSession = SessionList.empty() ? nullptr : SessionList.front();
}

void TOraSession::SetConnected(bool Value) {
  // A form that must never connect by itself at run time is loaded
  // disconnected, whatever it was saved as.
  const TComponentState State = ComponentState();
  // Only while reading from a stream, outside design time, with NeverConnect on; any other call
  // goes to the base.
  if ((State & csReading) && FOptions->NeverConnect() && !(State & csDesigning)) return;
  TCustomDAConnection::SetConnected(Value);
}

void TOraSession::StartTransaction() {
  if (InTransaction()) DatabaseError("User transaction is already in progress");
  TCustomDAConnection::StartTransaction();
}

std::string TOraSession::GetConnectString() const {
  std::string Result = Username();
  // "scott", "tiger", "orcl" give "scott/tiger@orcl"; without a password, "scott@orcl".
  if (!Password().empty()) Result += "/" + Password();
  if (!Server().empty()) Result += "@" + Server();
  return Result;
}

void TOraSession::SetConnectString(const std::string& Value) {
  // An unchanged string keeps the connection; any other disconnects and clears the password and
  // server, so omitted parts end up empty.
  if (Value == GetConnectString()) return;
  Disconnect();
  SetPassword("");
  SetServer("");
  const std::size_t Slash = Value.find('/');
  const std::size_t At = Value.find('@');
  if (At != std::string::npos) SetServer(Value.substr(At + 1));
  const std::string Account = Value.substr(0, At);
  // With no "@", At is npos: Account is the whole text and any slash counts. "a@b/c" has its slash
  // after the "@", so the user is "a" and the server "b/c".
  if (Slash != std::string::npos && Slash < At) {
    SetUsername(Account.substr(0, Slash));
    SetPassword(Account.substr(Slash + 1));
    return;
  }
  SetUsername(Account);
}

const TDASQLMonitorClass& TOraSession::SQLMonitorClass() const {
  return TOraSQLMonitor::MonitorClass();
}

std::unique_ptr<TCustomDADataSet> TOraSession::CreateDataSet() {
  // The dataset and statement have no owner; the caller's unique_ptr owns them.
  auto DataSet = std::make_unique<TOraDataSet>(nullptr);
  DataSet->SetSession(this);
  return DataSet;
}

std::unique_ptr<TCustomDASQL> TOraSession::CreateSQL() {
  auto SQL = std::make_unique<TOraSQL>(nullptr);
  SQL->SetSession(this);
  return SQL;
}

Variant TOraSession::ExecSQL(const std::string& Text, const std::vector<Variant>& Params) {
  TOraSQL& SQL = InternalSQL();
  // An empty Text reruns the statement already on the internal TOraSQL with new values.
  if (!Text.empty()) {
    SQL.SQL().Clear();
    SQL.SetSQLText(Text);
  }
  TOraParams& Current = SQL.Params();
  // Values bind by position; parameters past the list are cleared so no value from a previous run
  // is sent.
  for (int i = 0; i < Current.Count(); ++i) {
    if (static_cast<std::size_t>(i) < Params.size())
      Current[i]->SetValue(Params[static_cast<std::size_t>(i)]);
    else
      Current[i]->Clear();
  }
  TOraParam* Result = Current.FindParam("Result");
  // Typing an untyped Result as a string lets the call read its value back.
  if (Result && Result->DataType() == ftUnknown) Result->SetDataType(ftString);
  SQL.Execute();
  return Result ? Result->Value() : Variant();
}

void TOraSession::Savepoint(const std::string& Name) {
  CheckSavepointName(Name);
  // The monitor is told before the statement is sent.
  TOraSQLMonitor::MonitorClass().Savepoint(this, Name);
  ExecSQL("SAVEPOINT " + Name);
}

void TOraSession::RollbackToSavepoint(const std::string& Name) {
  CheckSavepointName(Name);
  TOraSQLMonitor::MonitorClass().RollbackToSavepoint(this, Name);
  ExecSQL("ROLLBACK TO SAVEPOINT " + Name);
}

TOraParam* TOraSession::ParamByName(const std::string& Name) {
  return InternalSQL().ParamByName(Name);
}

std::string TOraSession::GetServerVersion() {
  // With the lite client the version comes from the client, with no query to the server.
  if (OCILite) return OCIVersionSt + " Lite";
  // Cached until DoConnect or DoDisconnect clears it.
  if (FServerVersion.empty()) {
    const TStatementFlag Internal = InternalRun(InternalSQL());
    FServerVersion = ExecSQL("begin SELECT Version INTO :Result FROM SYS.PRODUCT_COMPONENT_VERSION WHERE "
                             "Upper(Product) LIKE '%ORACLE%'; end;")
                         .AsString();
  }
  return FServerVersion;
}

std::string TOraSession::GetCompileError(const std::string& Text) {
  std::string Kind, Name;
  if (!CreatedUnit(Text, Kind, Name)) return "";
  TOraSQL& SQL = InternalSQL();
  // Debug is off for this one run and restored afterwards, even if Execute raises.
  const TStatementFlag NoDebug(SQL, &TCustomDASQL::Debug, &TCustomDASQL::SetDebug, false);
  SQL.SQL().Clear();
  SQL.SetSQLText(CompileErrorBlockText());
  // Res is both read and written by the block, so it starts empty; each error gives its
  // line/position padded to 8, then its text lines, continuation lines indented 10, each ended by
  // Chr(13).
  SQL.ParamByName("Res")->SetAsString("");
  SQL.ParamByName("Name")->SetAsString(Name);
  SQL.ParamByName("Type")->SetAsString(Kind);
  SQL.Execute();
  const std::string Errors = SQL.ParamByName("Res")->AsString();
  return Errors.empty() ? "No errors" : Errors;
}

void TOraSession::SetHome(TOracleHome Value) {
  if (Value == FHome) return;
  Disconnect();
  // Every listed session disconnects, this one included, before the client can be unloaded.
  for (TOraSession* Session : SessionList)
    Session->Disconnect();
  // A form being loaded with a client already named keeps that client.
  if (!(ComponentState() & csLoading) || OCIDLL.empty()) UnloadOCI();
  // HomeNumber is process-wide and every session's FHome follows, so the sessions keep one home.
  FHome = Value;
  HomeNumber = static_cast<std::uint8_t>(Value);
  for (TOraSession* Session : SessionList)
    Session->FHome = Value;
}

void TOraSession::SetDebug(bool Value) {
  FDebug = Value;
  // InternalSQL copies FDebug when it first builds the statement, so a value set earlier is not
  // lost.
  if (FSQL) FSQL->SetDebug(Value);
}

void TOraSession::SetThreadSafety(bool Value) {
  FThreadSafety = Value;
  // FThreadSafety is kept so SetIConnection passes it on to any later driver connection.
  IConnection()->SetProp(prThreadSafety, Value);
}

TOCIConnection* TOraSession::OCIConnection() {
  // Relies on the driver connection being the TOCIConnection that CreateIConnection makes.
  return static_cast<TOCIConnection*>(IConnection());
}

void TOraSession::AssignTo(TPersistent* Dest) const {
  TCustomDAConnection::AssignTo(Dest);
  if (auto* Target = dynamic_cast<TOraSession*>(Dest)) Target->SetHome(FHome);
}

void TOraSession::DoConnect() {
  // The version is asked again on each new connection.
  FServerVersion.clear();
  try {
    TCustomDAConnection::DoConnect();
    ReadServerDateSettings();
    // Without a user format the driver gets the server's; with one, SetDateFormat also runs ALTER
    // SESSION.
    if (FOptions->FDateFormat.empty())
      IConnection()->SetProp(prDateFormat, FOptions->FServerDateFormat);
    else
      FOptions->SetDateFormat(FOptions->FDateFormat);
    if (!FOptions->FDateLanguage.empty()) FOptions->SetDateLanguage(FOptions->FDateLanguage);
  } catch (...) {
    // A session without its character set or date settings is not the one
    // asked for: the connect fails as a whole, without a driver session left
    // behind that no client has heard of.
    if (GetConnected()) {
      try {
        // The driver session is closed again so a failed connect leaves nothing open; the cached
        // server values are cleared and the connect's error rethrown.
        InternalDisconnect();
      } catch (...) {
        // The error of the connect is the one to report.
      }
    }
    FServerVersion.clear();
    FOptions->FServerDateFormat.clear();
    FOptions->FServerDateLanguage.clear();
    throw;
  }
  // Fires only after the whole connect, date settings included, has succeeded.
  if (OnConnectChange) OnConnectChange(this, true);
}

void TOraSession::DoDisconnect() {
  FServerVersion.clear();
  // The first error is kept, so a failed commit outranks a later failure of the driver disconnect.
  std::exception_ptr Error;
  try {
    EndTransactionForDisconnect();
  } catch (...) {
    Error = std::current_exception();
  }
  // A commit that found the connection lost has disconnected the session
  // already, through the error handler.
  const bool WasConnected = GetConnected();
  try {
    if (WasConnected) TCustomDAConnection::DoDisconnect();
  } catch (...) {
    if (!Error) Error = std::current_exception();
  }
  // Cleared on every path, so the next connect reads the server's values again.
  FOptions->FServerDateFormat.clear();
  FOptions->FServerDateLanguage.clear();
  // Fires only when this call took the session from connected to disconnected.
  if (WasConnected && !GetConnected() && OnConnectChange) OnConnectChange(this, false);
  // The error comes out only after the session is fully disconnected; during destruction it is
  // dropped.
  if (Error && !(ComponentState() & csDestroying)) std::rethrow_exception(Error);
}

void TOraSession::CreateIConnection() {
  // Goes through SetIConnection so the new driver connection gets the thread-safety setting too.
  SetIConnection(std::make_unique<TOCIConnection>());
}

void TOraSession::SetIConnection(std::unique_ptr<TCRConnection> Value) {
  TCustomDAConnection::SetIConnection(std::move(Value));
  if (TCRConnection* Connection = IConnection()) Connection->SetProp(prThreadSafety, FThreadSafety);
}

std::unique_ptr<TCustomConnectDialog> TOraSession::ConnectDialogClass() {
  return std::make_unique<TConnectDialog>(nullptr);
}

void TOraSession::InternalConnect() {
  TCustomDAConnection::InternalConnect();
  TPropValue Size;
  IConnection()->GetProp(prMaxStringSize, Size);
  // Read at each connect, since it can differ from server to server.
  FMaxStringSize = Size.AsWord();
  ApplyCharset();
}

bool TOraSession::IsFatalError(const EDAError& E) const {
  const int Code = E.ErrorCode();
  // Only these three codes count as fatal; every other code returns false.
  return Code == 28 || Code == 1012 || Code == 3113;
}

TOraSQL& TOraSession::InternalSQL() {
  // Made on first use and owned by the session; the destructor frees it.
  if (!FSQL) {
    FSQL = std::make_unique<TOraSQL>(nullptr);
    FSQL->SetSession(this);
    FSQL->SetDebug(FDebug);
  }
  return *FSQL;
}

void TOraSession::ReadServerDateSettings() {
  // Disconnected or on the lite client, the stored server values stay as they were.
  if (!Connected() || OCILite) return;
  const std::unique_ptr<TCustomDADataSet> Parameters = CreateDataSet();
  Parameters->SQL().SetText("SELECT * FROM nls_session_parameters");
  Parameters->Open();
  // The current value is the fallback, so a parameter with no row keeps what was read before.
  FOptions->FServerDateFormat = NlsParameter(*Parameters, "NLS_DATE_FORMAT", FOptions->FServerDateFormat);
  FOptions->FServerDateLanguage =
      NlsParameter(*Parameters, "NLS_DATE_LANGUAGE", FOptions->FServerDateLanguage);
}

void TOraSession::ApplyCharset() {
  // The id is reset to 0 (the client's own) first, so an empty or failing charset leaves no old id
  // behind.
  IConnection()->SetProp(prCharsetId, std::uint16_t(0));
  const std::string& Charset = FOptions->Charset();
  // Oracle 8 servers and later know the character set's number.
  if (Charset.empty() || CompareVersions(GetServerVersion(), "8") < 0) return;
  const TStatementFlag Internal = InternalRun(InternalSQL());
  // An unknown charset name gives no value and raises "Cannot find charset".
  const Variant Id = ExecSQL("begin SELECT NLS_CHARSET_ID(:Charset) INTO :Result FROM Dual; end;", {Charset});
  if (VarIsClear(Id) || Id.AsString().empty()) throw EDatabaseError("Cannot find charset " + Charset);
  IConnection()->SetProp(prCharsetId, static_cast<std::uint16_t>(Id.AsInteger()));
}
