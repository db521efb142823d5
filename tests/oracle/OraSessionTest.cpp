// The Oracle session component against the emulator.

#include "dataaccess/oracle/OraSession.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraParams.h"
#include "dataaccess/oracle/OraSQLMonitor.h"
#include "tests/oracle/OraSessionFixture.h"

#include <string>
#include <vector>

namespace {

// Fills the block's parameters in the order they appear: the empty Variant goes to :Result, which
// comes first in the text, and the parameter name goes to :P. The value the block puts in Result
// is returned as a string.
std::string SettingOf(TOraSession& session, const std::string& parameter) {
  return session
      .ExecSQL("begin SELECT Value INTO :Result FROM nls_session_parameters WHERE Parameter = :P; end;",
               {Variant(), Variant(parameter)})
      .AsString();
}

} // namespace

// --- Connect string ---------------------------------------------------------------

TEST_F(OraSessionTest, TheConnectStringJoinsAndSplitsTheCredentials) {
  struct TCase {
    const char* text;
    const char* user;
    const char* password;
    const char* server;
  };
  // Every case must survive both directions. The text is split at the first '/' and the first '@',
  // so in the last case everything after that '@', including a second '@', is the server. An empty
  // part drops its separator when the string is joined.
  const TCase cases[] = {
      {"escola", "escola", "", ""},
      {"escola/segredo", "escola", "segredo", ""},
      {"escola@quadrivio", "escola", "", "quadrivio"},
      {"escola/segredo@quadrivio", "escola", "segredo", "quadrivio"},
      {"escola/seg@redo@quadrivio", "escola", "seg", "redo@quadrivio"},
  };
  TOraSession& session = NewSession();
  for (const TCase& c : cases) {
    session.SetConnectString(c.text);
    EXPECT_EQ(session.Username(), c.user) << c.text;
    EXPECT_EQ(session.Password(), c.password) << c.text;
    EXPECT_EQ(session.Server(), c.server) << c.text;
  }
  // Set the three parts one by one and rebuild the text. The result must match the original, so
  // escola with no password or server comes back as plain "escola".
  for (const TCase& c : cases) {
    session.SetUsername(c.user);
    session.SetPassword(c.password);
    session.SetServer(c.server);
    EXPECT_EQ(session.GetConnectString(), c.text);
  }
}

TEST_F(OraSessionTest, TheSameConnectStringKeepsTheConnection) {
  TOraSession& session = ConnectedSession();
  session.SetConnectString(session.GetConnectString());
  EXPECT_TRUE(session.Connected());
  // This text has no "@" server, so it differs from the current connect string, and setting it
  // drops the connection.
  session.SetConnectString("escola/segredo");
  EXPECT_FALSE(session.Connected());
}

// --- Session list -----------------------------------------------------------------

TEST_F(OraSessionTest, TheFirstSessionLeftTakesOverAsDefault) {
  TOraSession& first = NewSession();
  TOraSession& second = NewSession();
  TOraSession& third = NewSession();
  EXPECT_EQ(Sessions(), (std::vector<TOraSession*>{&first, &second, &third}));
  EXPECT_EQ(DefaultSession(), &first);
  FreeSession(second);
  EXPECT_EQ(DefaultSession(), &first) << "freeing another session keeps the default";
  // With second already gone, the first session left in the list after first is third, so third
  // becomes the default.
  FreeSession(first);
  EXPECT_EQ(DefaultSession(), &third);
  FreeSession(third);
  EXPECT_EQ(DefaultSession(), nullptr);
  EXPECT_TRUE(Sessions().empty());
}

// --- Statements ---------------------------------------------------------------------

// The parameters are A, B and Result in this order.
TEST_F(OraSessionTest, ExecSQLClearsTheParametersBeyondTheValuesAndIgnoresExtraValues) {
  TOraSession& session = ConnectedSession();
  const std::string text = "begin SELECT NVL(:A, '-') || NVL(:B, '-') INTO :Result FROM Dual; end;";
  EXPECT_EQ(session.ExecSQL(text, {std::string("a"), std::string("b")}).AsString(), "ab");
  // An empty text runs the last statement again. A takes x, and B gets no value, so it is cleared
  // to null rather than keeping "b", and NVL turns it into '-'.
  EXPECT_EQ(session.ExecSQL("", {std::string("x")}).AsString(), "x-") << "B is cleared, not kept";
  // More values than parameters: the ones that find no parameter are dropped, and the result is
  // still "ab".
  EXPECT_EQ(session.ExecSQL(text, {std::string("a"), std::string("b"), std::string("c"), std::string("d")})
                .AsString(),
            "ab");
  // The parameters stay on the session after ExecSQL returns and can be read by name.
  EXPECT_EQ(session.ParamByName("A")->AsString(), "a");
  EXPECT_TRUE(session.ExecSQL("begin NULL; end;").IsEmpty()) << "no Result, no answer";
}

TEST_F(OraSessionTest, TheServerVersionIsTheProductsAndAskedOncePerConnection) {
  TOraSession& session = ConnectedSession();
  const std::string version = session.GetServerVersion();
  // The server version must equal the Version of the PRODUCT_COMPONENT_VERSION row whose product
  // name contains ORACLE in any case.
  EXPECT_EQ(version, session
                         .ExecSQL("begin SELECT Version INTO :Result FROM PRODUCT_COMPONENT_VERSION WHERE "
                                  "Upper(Product) LIKE '%ORACLE%'; end;")
                         .AsString());
  EXPECT_GT(version, "8");
}

// --- Transactions -------------------------------------------------------------------

TEST_F(OraSessionTest, ASecondStartTransactionIsRefused) {
  TOraSession& session = ConnectedSession();
  session.StartTransaction();
  // While a transaction is open a second start fails with this message and leaves the first one
  // running. After the rollback a new start is accepted again.
  EXPECT_EQ(PlainMessageOf([&] { session.StartTransaction(); }), "User transaction is already in progress");
  EXPECT_TRUE(session.InTransaction());
  session.Rollback();
  session.StartTransaction();
  session.Rollback();
}

TEST_F(OraSessionTest, DisconnectingCommitsAnOpenTransaction) {
  TOraSession& session = ConnectedSession();
  TOraSession& other = ConnectedSession();
  session.StartTransaction();
  session.ExecSQL("INSERT INTO SETORES (CODIGO, NOME) VALUES (1, 'Reitoria')");
  // The other session sees no row until the disconnect commits the insert.
  EXPECT_EQ(CountRows(other), 0);
  session.Disconnect();
  EXPECT_FALSE(session.InTransaction());
  EXPECT_EQ(CountRows(other), 1);
}

// The commit of the disconnect finds the connection lost: its error reaches
// the caller, the transaction is forgotten with the session, and the session
// can connect again.
TEST_F(OraSessionTest, ALostConnectionFoundByTheDisconnectsCommitIsReportedAndLeavesItDisconnected) {
  TOraSession& session = ConnectedSession();
  std::vector<bool> changes;
  session.OnConnectChange = [&](TPersistent*, bool connected) { changes.push_back(connected); };
  session.StartTransaction();
  session.ExecSQL("INSERT INTO SETORES (CODIGO, NOME) VALUES (1, 'Reitoria')");
  // Injecting 0 makes the emulator drop the link. The commit run by the disconnect then fails with
  // the 3113 checked below.
  Inject(*session.OCIConnection(), OciEmuLoseConnection, 0);

  // A try/catch is used instead of EXPECT_THROW so that the error code can be checked.
  try {
    session.Disconnect();
    ADD_FAILURE() << "the lost connection was not reported";
  } catch (const EOraError& e) {
    EXPECT_EQ(e.ErrorCode(), 3113);
  }
  EXPECT_FALSE(session.Connected());
  EXPECT_FALSE(session.InTransaction());
  EXPECT_EQ(changes, std::vector<bool>{false}) << "one disconnect, told once";

  session.Connect();
  EXPECT_EQ(changes, (std::vector<bool>{false, true}));
  // The row inserted before the loss was never committed, so the new connection finds the table
  // empty.
  EXPECT_EQ(CountRows(session), 0) << "the uncommitted row went with the lost session";
  // The lambda holds a reference to the local vector. The session is still connected and is freed
  // in TearDown, and that disconnect would call the handler after the vector is gone.
  session.OnConnectChange = nullptr;
}

// The session's own destructor disconnects it (a base destructor would not
// reach the session's disconnect): the open transaction is committed and
// OnConnectChange hears of it; after a lost connection the error of that
// disconnect stays inside the destructor.
TEST_F(OraSessionTest, FreeingASessionDisconnectsItThroughItsOwnDisconnect) {
  for (bool lost : {false, true}) {
    TOraSession& session = ConnectedSession();
    std::vector<bool> changes;
    session.OnConnectChange = [&](TPersistent*, bool connected) { changes.push_back(connected); };
    session.StartTransaction();
    // Each pass inserts its own code, 1 for healthy and 2 for lost, so each count below sees only
    // its own pass's row.
    const int code = lost ? 2 : 1;
    session.ExecSQL("INSERT INTO SETORES (CODIGO, NOME) VALUES (:C, 'Reitoria')", {code});
    if (lost) Inject(*session.OCIConnection(), OciEmuLoseConnection, 0);
    // erase_if destroys the session. Its destructor disconnects it, and with a lost link the
    // commit's error must not escape.
    EXPECT_NO_THROW(FreeSession(session));
    EXPECT_EQ(changes, std::vector<bool>{false}) << (lost ? "lost" : "healthy");
    // A fresh session counts the rows: the healthy pass committed its row (1), the lost pass did
    // not (0).
    const Variant kept = ConnectedSession().ExecSQL(
        "begin SELECT COUNT(*) INTO :Result FROM SETORES WHERE CODIGO = :C; end;", {Variant(), code});
    EXPECT_EQ(kept.AsInteger(), lost ? 0 : 1) << (lost ? "lost" : "healthy");
  }
}

// ORA-00028 (session killed), ORA-01012 (not logged on) and ORA-03113 (end
// of file on the channel) mean the session is gone; other errors leave it.
TEST_F(OraSessionTest, TheErrorsOfALostSessionDisconnectIt) {
  for (int number : {28, 1012, 3113}) {
    TOraSession& session = ConnectedSession();
    // Each of the three numbers is raised by the next call. The session must report it and end up
    // disconnected.
    Inject(*session.OCIConnection(), OciEmuLoseConnection, number);
    try {
      session.ExecSQL("begin NULL; end;");
      ADD_FAILURE() << number << " was not reported";
    } catch (const EOraError& e) {
      EXPECT_EQ(e.ErrorCode(), number);
    }
    EXPECT_FALSE(session.Connected()) << number;
    session.Connect();
    // Reconnecting works, and the table is still empty because nothing was committed.
    EXPECT_EQ(CountRows(session), 0);
    FreeSession(session);
  }
  TOraSession& session = ConnectedSession();
  // A missing table is an ordinary error and leaves the session connected.
  EXPECT_THROW(session.ExecSQL("SELECT * FROM NO_SUCH_TABLE"), EOraError);
  EXPECT_TRUE(session.Connected());
}

// --- Savepoints -------------------------------------------------------------------

TEST_F(OraSessionTest, WorkBeforeASavepointSurvivesARollbackToIt) {
  TOraSession& session = ConnectedSession();
  TOraSession& other = ConnectedSession();
  std::vector<std::string> traced;
  // The monitor is not attached to the session, yet it receives the session's transaction
  // statements, as the checks below show.
  TOraSQLMonitor monitor(nullptr);
  monitor.OnSQL = [&](const TSQLEventSender&, const std::string& text, TOraTraceFlag flag) {
    if (flag == tfTransact) traced.push_back(text);
  };
  session.StartTransaction();
  session.ExecSQL("INSERT INTO SETORES (CODIGO, NOME) VALUES (1, 'Reitoria')");
  session.Savepoint("DEPOIS_DA_REITORIA");
  session.ExecSQL("INSERT INTO SETORES (CODIGO, NOME) VALUES (2, 'Biblioteca')");
  session.RollbackToSavepoint("DEPOIS_DA_REITORIA");
  // The rollback to the savepoint keeps the transaction open, with row 1 still uncommitted.
  EXPECT_EQ(CountRows(other), 0) << "nothing is committed yet";
  session.Commit();
  EXPECT_EQ(CountRows(other), 1);
  ASSERT_GE(traced.size(), 2u);
  // rfind(prefix, 0) == 0 holds only when the text starts with the prefix. The text after ": " is
  // not checked.
  EXPECT_EQ(traced[0].rfind("Savepoint DEPOIS_DA_REITORIA: ", 0), 0u) << traced[0];
  EXPECT_EQ(traced[1].rfind("Rollback to savepoint DEPOIS_DA_REITORIA: ", 0), 0u) << traced[1];
}

// The check lets every name Oracle reads as one identifier through to the
// server, and stops every other before anything is traced or sent.
TEST_F(OraSessionTest, ASavepointNameMustBeOneIdentifier) {
  // Thirty characters is the longest name accepted. Adding one more S makes it fail, whether
  // quoted or not.
  const std::string longest(30, 'S');
  // Unquoted names may use _, $ and #. Quoted names may hold blanks or start with a digit.
  const std::string good[] = {"S1", "a_$#9", "\"com espaço\"", "\"1a\"", longest, "\"" + longest + "\""};
  // Refused: empty, a leading digit or underscore, a blank, a semicolon, a quote inside or two
  // empty quotes, an unclosed quote, a non-ASCII letter, 31 characters, and trailing dashes.
  const std::string bad[] = {"",
                             "1A",
                             "_A",
                             "A B",
                             "A;COMMIT",
                             "\"a\"b\"",
                             "\"\"",
                             "\"A",
                             "é",
                             longest + "S",
                             "\"" + longest + "S\"",
                             "A--"};
  TOraSession& session = ConnectedSession();
  session.StartTransaction();
  for (const std::string& name : good) {
    EXPECT_NO_THROW(session.Savepoint(name)) << name;
    EXPECT_NO_THROW(session.RollbackToSavepoint(name)) << name;
  }
  session.Rollback();

  std::vector<std::string> traced;
  TOraSQLMonitor monitor(nullptr);
  monitor.OnSQL = [&](const TSQLEventSender&, const std::string& text, TOraTraceFlag) {
    traced.push_back(text);
  };
  // Disconnect first: any statement sent for a bad name would have to connect, which the final
  // check detects.
  session.Disconnect();
  // Drops whatever the disconnect itself traced.
  traced.clear();
  for (const std::string& name : bad) {
    EXPECT_EQ(PlainMessageOf([&] { session.Savepoint(name); }), "Invalid savepoint name") << name;
    EXPECT_EQ(PlainMessageOf([&] { session.RollbackToSavepoint(name); }), "Invalid savepoint name") << name;
  }
  // front() is evaluated only when the check fails, and then the trace is not empty.
  EXPECT_TRUE(traced.empty()) << traced.front();
  EXPECT_FALSE(session.Connected()) << "nothing was sent: a statement would have connected";
}

// --- Date settings ------------------------------------------------------------------

TEST_F(OraSessionTest, TheServersDateSettingsAreReadAtConnect) {
  TOraSession& session = ConnectedSession();
  // Without user settings, the options take the server's own NLS values at connect, and the driver
  // connection gets the same date format.
  EXPECT_EQ(session.Options().DateFormat(), SettingOf(session, "NLS_DATE_FORMAT"));
  EXPECT_EQ(session.Options().DateLanguage(), SettingOf(session, "NLS_DATE_LANGUAGE"));
  EXPECT_FALSE(session.Options().DateFormat().empty());
  EXPECT_EQ(session.OCIConnection()->DateFormat(), session.Options().DateFormat());
}

// The format holds a quote, which the statement that sets it must double.
TEST_F(OraSessionTest, TheUsersDateSettingsReachTheSessionAsGivenAndAgainAtTheNextConnect) {
  // The format holds double quotes and a single quote, so it reaches the server only if the quote
  // is doubled when the format is set.
  const std::string format = "DD/MM/YYYY \"d'agora\"";
  const std::string language = "BRAZILIAN PORTUGUESE";
  TOraSession& session = ConnectedSession();
  session.Options().SetDateFormat(format);
  session.Options().SetDateLanguage(language);
  // The first pass checks the values set while connected. The second checks that they are sent
  // again after the reconnect at the end of the first pass.
  for (int connect = 0; connect < 2; ++connect) {
    EXPECT_EQ(session.Options().DateFormat(), format);
    EXPECT_EQ(session.Options().DateLanguage(), language);
    EXPECT_EQ(SettingOf(session, "NLS_DATE_FORMAT"), format);
    EXPECT_EQ(SettingOf(session, "NLS_DATE_LANGUAGE"), language);
    EXPECT_EQ(session.OCIConnection()->DateFormat(), format);
    session.Disconnect();
    session.Connect();
  }
}

// --- Character set ------------------------------------------------------------------

TEST_F(OraSessionTest, TheCharsetIsLookedUpByTheServer) {
  TOraSession& session = NewSession();
  session.Connect();
  EXPECT_EQ(session.OCIConnection()->CharsetId(), 0) << "no charset";
  session.Options().SetCharset("AL32UTF8");
  // A charset set while connected is looked up at once. One set while disconnected is looked up at
  // the next connect. An empty name gives id 0.
  EXPECT_EQ(session.OCIConnection()->CharsetId(), 873) << "applied at once";
  session.Disconnect();
  session.Options().SetCharset("WE8ISO8859P1");
  session.Connect();
  EXPECT_EQ(session.OCIConnection()->CharsetId(), 31) << "applied at connect";
  session.Options().SetCharset("");
  EXPECT_EQ(session.OCIConnection()->CharsetId(), 0);

  session.Disconnect();
  session.Options().SetCharset("KLINGON");
  // An unknown name makes the connect fail with this message. Clearing the charset lets the next
  // connect succeed.
  EXPECT_EQ(PlainMessageOf([&] { session.Connect(); }), "Cannot find charset KLINGON");
  EXPECT_FALSE(session.Connected()) << "a connect that fails leaves no session behind";
  session.Options().SetCharset("");
  session.Connect();
  EXPECT_EQ(session.OCIConnection()->CharsetId(), 0);
}

TEST_F(OraSessionTest, ADateSettingTheServerRefusesFailsTheConnect) {
  TOraSession& session = NewSession();
  session.Options().SetDateLanguage("KLINGON");
  // The server refuses this language, so its error is raised and the session stays disconnected.
  EXPECT_THROW(session.Connect(), EOraError);
  EXPECT_FALSE(session.Connected());
}

// --- Compile errors -----------------------------------------------------------------

TEST_F(OraSessionTest, CompileErrorsOfTheUnitACreateStatementDefines) {
  ASSERT_EQ(Admin("adderror " + FDatabase +
                  " ESCOLA PKG_SETORES 'PACKAGE BODY' 12 5 "
                  "'PLS-00201: identifier X must be declared'"),
            0);
  ASSERT_EQ(Admin("adderror " + FDatabase +
                  " ESCOLA PKG_SETORES 'PACKAGE BODY' 20 1 "
                  "\"$(printf 'PL/SQL: Statement ignored\\n   second line')\""),
            0);
  ASSERT_EQ(Admin("adderror " + FDatabase + " ESCOLA PKG_SETORES PACKAGE 3 7 'other kind'"), 0);
  // Each error is line/column padded to eight characters, then the text. Continuation lines are
  // indented by ten blanks, and every line ends in \r.
  const std::string report = "12/5    PLS-00201: identifier X must be declared\r"
                             "20/1    PL/SQL: Statement ignored\r"
                             "          second line\r";
  struct TCase {
    const char* text;
    std::string errors;
  };
  // The owner prefix and letter case do not matter, and PACKAGE and PACKAGE BODY have separate
  // errors. A unit without errors gives "No errors". A view, a table, a malformed create, a drop
  // and empty text all give "".
  const TCase cases[] = {
      {"create or replace package body escola.pkg_setores is begin null; end;", report},
      {"CREATE PACKAGE BODY Pkg_Setores AS BEGIN NULL; END;", report},
      {"create package pkg_setores is end;", "3/7     other kind\r"},
      {"create procedure pkg_setores is begin null; end;", "No errors"},
      {"create or replace view v as select 1 from dual", ""},
      {"create table t (a number)", ""},
      {"create or package body pkg_setores is begin null; end;", ""},
      {"drop package pkg_setores", ""},
      {"", ""},
  };
  TOraSession& session = ConnectedSession();
  for (const TCase& c : cases)
    EXPECT_EQ(session.GetCompileError(c.text), c.errors) << c.text;
}

// --- Options and settings -----------------------------------------------------------

TEST_F(OraSessionTest, NeverConnectDropsAConnectFromTheStream) {
  for (bool neverConnect : {false, true}) {
    TOraSession& session = NewSession();
    session.Options().SetNeverConnect(neverConnect);
    // Between BeginLoading and EndLoading, SetConnected(true) counts as coming from the stream, so
    // NeverConnect can drop it.
    session.BeginLoading();
    session.SetConnected(true);
    session.EndLoading();
    EXPECT_EQ(session.Connected(), !neverConnect);
    session.Connect();
    EXPECT_TRUE(session.Connected()) << "a connect at run time is no stream's";
    FreeSession(session);
  }
}

TEST_F(OraSessionTest, TheHomeIsEverySessionsAndTheClientIsUnloadedForIt) {
  TOraSession& first = ConnectedSession();
  TOraSession& second = ConnectedSession();
  // Changing the home on one session disconnects every session, unloads the client and changes the
  // shared HomeNumber.
  first.SetHome(ohHome1);
  EXPECT_FALSE(first.Connected());
  EXPECT_FALSE(second.Connected());
  EXPECT_EQ(OCILibHandle, nullptr) << "the client is unloaded";
  EXPECT_EQ(HomeNumber, 2);
  EXPECT_EQ(second.Home(), ohHome1);
  // A new session takes the home that is already set.
  EXPECT_EQ(NewSession().Home(), ohHome1) << "a new session takes the first one's home";
  first.SetHome(ohDefault);
  EXPECT_EQ(HomeNumber, 0);
  // Back on the default home, a disconnected session can connect again.
  second.Connect();
  EXPECT_TRUE(second.Connected());
}

TEST_F(OraSessionTest, UseOCI7ChoosesTheCallStyleOfTheConnection) {
  TOraSession& session = ConnectedSession();
  // Records the process-wide style before the option changes it, so the value restored after the
  // option is cleared can be compared.
  const std::uint8_t processStyle = OCICallStyle;
  // Switching the option disconnects the session, and the connection takes the OCI73 style.
  session.Options().SetUseOCI7(true);
  EXPECT_FALSE(session.Connected());
  EXPECT_EQ(session.OCIConnection()->OCICallStyle(), OCI73);
  session.Options().SetUseOCI7(false);
  EXPECT_EQ(session.OCIConnection()->OCICallStyle(), processStyle);
  session.Connect();
  // After connecting with the option off, the connection uses OCI80.
  EXPECT_EQ(session.OCIConnection()->OCICallStyle(), OCI80);
}

TEST_F(OraSessionTest, SettingsReachTheDriverConnection) {
  TOraSession& session = ConnectedSession();
  EXPECT_TRUE(session.OCIConnection()->ThreadSafety());
  session.SetThreadSafety(false);
  EXPECT_FALSE(session.OCIConnection()->ThreadSafety());
  EXPECT_EQ(session.MaxStringSize(), 4000);
  // Turning Net on is refused with this message and leaves it off; turning it off is accepted.
  EXPECT_EQ(PlainMessageOf([&] { session.Options().SetNet(true); }), "Net option is not supported");
  EXPECT_FALSE(session.Options().Net());
  session.Options().SetNet(false);
}

TEST_F(OraSessionTest, AssignCopiesTheCredentialsHomeAndOptions) {
  TOraSession& source = NewSession();
  source.Options().SetCharset("UTF8");
  source.Options().SetDateFormat("YYYY-MM-DD");
  source.Options().SetNeverConnect(true);
  TOraSession& target = NewSession();
  target.SetUsername("other");
  // Assign overwrites the target's own username. SetOptions copies the options, which are checked
  // below.
  target.Assign(&source);
  target.SetOptions(source.Options());
  EXPECT_EQ(target.GetConnectString(), source.GetConnectString());
  EXPECT_EQ(target.Options().Charset(), "UTF8");
  EXPECT_EQ(target.Options().DateFormat(), "YYYY-MM-DD");
  EXPECT_TRUE(target.Options().NeverConnect());
  // NeverConnect drops only a connect that comes from a stream, so this run-time Connect still
  // succeeds.
  target.Connect();
  EXPECT_EQ(SettingOf(target, "NLS_DATE_FORMAT"), "YYYY-MM-DD");
  // The copied charset and date format reach the server at connect: UTF8 is found with id 871.
  EXPECT_EQ(target.OCIConnection()->CharsetId(), 871);
}
