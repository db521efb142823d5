// The driver connection in OCI 8 style against the emulator: logon and its
// failures, transactions and savepoints seen from a second session, the error
// check with OnError and warnings, lost connections, and the shared cursor.

#include "tests/oracle/OCISessionFixture.h"

#include "framework/base/Exceptions.h"


#include <pwd.h>
#include <unistd.h>

namespace {

using OCIConnectionTest = OCISessionTest;

// A logon in OCI 8 style sets both the connection's call style and the style its commands use to
// OCI80. The maximum string size property, which reads 0 before the first connect, reads 4000 once
// connected.
TEST_F(OCIConnectionTest, LogsOnAndOff) {
  TOCIConnection& connection = Connected();
  EXPECT_TRUE(connection.GetConnected());
  EXPECT_EQ(connection.OCICallStyle(), OCI80);
  EXPECT_EQ(connection.OCICallStyleCommand(), OCI80);
  EXPECT_NE(connection.GetSvcCtx(), nullptr);
  TPropValue maxStringSize;
  ASSERT_TRUE(connection.GetProp(prMaxStringSize, maxStringSize));
  EXPECT_EQ(maxStringSize.AsWord(), 4000);

  // Disconnect drops the service context, so GetSvcCtx returns null again.
  connection.Disconnect();
  EXPECT_FALSE(connection.GetConnected());
  EXPECT_EQ(connection.GetSvcCtx(), nullptr);
}

// A refused logon leaves the object disconnected, with a null service context and 1017 kept in
// LastError. Once the password is corrected, the same object connects without being rebuilt.
TEST_F(OCIConnectionTest, FailedLogonFreesItsHandlesAndCanBeRetried) {
  TOCIConnection& connection = NewConnection("ESCOLA", "errada");
  try {
    connection.Connect("");
    FAIL() << "logon succeeded";
  } catch (const EOraError& e) {
    EXPECT_EQ(e.ErrorCode(), 1017);
    EXPECT_EQ(e.Message(), "ORA-01017: invalid username/password; logon denied");
  }
  EXPECT_FALSE(connection.GetConnected());
  EXPECT_EQ(connection.GetSvcCtx(), nullptr);
  EXPECT_EQ(connection.LastError(), 1017);

  connection.SetPassword("segredo");
  connection.Connect("");
  EXPECT_EQ(CountRows(connection), 0);
}

// An empty username asks for external credentials. The emulator refuses them until it holds an
// account named after the operating-system user running the test.
TEST_F(OCIConnectionTest, EmptyUsernameLogsOnWithExternalCredentials) {
  TOCIConnection& connection = NewConnection("", "");
  EXPECT_EQ(ErrorNumberOf([&] { connection.Connect(""); }), 1017) << "no account of the system user yet";

  // getpwuid on getuid gives the name of the process's real user, which becomes the account added
  // to this test's database.
  ASSERT_EQ(Admin("adduser " + FDatabase + " " + ::getpwuid(::getuid())->pw_name + " whatever"), 0);
  connection.Connect("");
  EXPECT_TRUE(connection.GetConnected());
}

// Two connections are two sessions, so the reader counts rows only as the writer has committed
// them. The rollback discards the second insert for both sessions, leaving one row.
TEST_F(OCIConnectionTest, CommitAndRollbackAreSeenFromAnotherSession) {
  TOCIConnection& writer = Connected();
  TOCIConnection& reader = Connected();

  Exec(writer, "INSERT INTO SETORES VALUES (1, 'Secretaria')");
  EXPECT_EQ(CountRows(reader), 0);
  writer.Commit();
  EXPECT_EQ(CountRows(reader), 1);

  Exec(writer, "INSERT INTO SETORES VALUES (2, 'Biblioteca')");
  writer.Rollback();
  EXPECT_EQ(CountRows(writer), 1);
  EXPECT_EQ(CountRows(reader), 1);
}

// StartTransaction commits whatever the session had pending, so the reader sees the row without an
// explicit Commit.
TEST_F(OCIConnectionTest, StartTransactionCommitsPendingWork) {
  TOCIConnection& writer = Connected();
  TOCIConnection& reader = Connected();
  Exec(writer, "INSERT INTO SETORES VALUES (1, 'Secretaria')");
  writer.StartTransaction();
  EXPECT_EQ(CountRows(reader), 1);
}

// The connection commits by itself after a statement; its savepoint statements
// must not, or the savepoint would end with the transaction it marks.
TEST_F(OCIConnectionTest, RollbackToASavepointKeepsTheWorkBeforeIt) {
  TOCIConnection& writer = Connected();
  TOCIConnection& reader = Connected();
  ASSERT_TRUE(writer.AutoCommit());
  Exec(writer, "INSERT INTO SETORES VALUES (1, 'Secretaria')");
  writer.Savepoint("ANTES");
  EXPECT_EQ(CountRows(reader), 0);
  Exec(writer, "INSERT INTO SETORES VALUES (2, 'Biblioteca')");
  // Only the insert after the savepoint is undone. The reader still sees nothing because nothing
  // has been committed yet.
  writer.RollbackToSavepoint("ANTES");
  EXPECT_EQ(CountRows(writer), 1);
  EXPECT_EQ(CountRows(reader), 0);

  writer.Commit();
  EXPECT_EQ(CountRows(reader), 1);
  // The commit ended the transaction that held the savepoint, so rolling back to it fails with
  // ORA-01086.
  EXPECT_EQ(ErrorNumberOf([&] { writer.RollbackToSavepoint("ANTES"); }), 1086) << "the commit ended it";
}

// With no handler, or with a handler that leaves fail set, the failing statement raises EOraError.
// A handler that clears fail turns the error into an EAbort instead. In every case LastError holds
// the server's number, and the handler sees that same number.
TEST_F(OCIConnectionTest, OnErrorDecidesBetweenTheErrorAndTheSilentAbort) {
  struct TCase {
    const char* Name;
    bool SetHandler;
    bool ClearFail;
    bool RaisesOraError;
  };
  const TCase cases[] = {
      {"no handler", false, false, true},
      {"handler keeps Fail", true, false, true},
      {"handler clears Fail", true, true, false},
  };
  TOCIConnection& connection = Connected();
  for (const TCase& c : cases) {
    int seen = 0;
    // The handler is cleared at the start of each case so that the previous case's handler cannot
    // intercept this one.
    connection.OnError = nullptr;
    if (c.SetHandler) {
      // The handler is called with fail already true, and may clear it to suppress the EOraError.
      ASSERT_TRUE(connection.SetEventProp(prOnError, [&](Exception& e, bool& fail) {
        seen = dynamic_cast<EOraError&>(e).ErrorCode();
        EXPECT_TRUE(fail);
        if (c.ClearFail) fail = false;
      }));
    }
    try {
      Exec(connection, "INSERT INTO NADA VALUES (1)");
      ADD_FAILURE() << c.Name << ": no exception";
    } catch (const EOraError& e) {
      EXPECT_TRUE(c.RaisesOraError) << c.Name;
      EXPECT_EQ(e.ErrorCode(), connection.LastError()) << c.Name;
    } catch (const EAbort&) {
      EXPECT_FALSE(c.RaisesOraError) << c.Name;
    }
    EXPECT_NE(connection.LastError(), 0) << c.Name;
    if (c.SetHandler) {
      EXPECT_EQ(seen, connection.LastError()) << c.Name;
    }
  }
}

// The emulator answers the insert with success-with-info carrying the given number. Only 24344,
// the compilation-error warning, is raised. Every case still inserts its row, so the count grows
// by one per case.
TEST_F(OCIConnectionTest, OnlyTheCompilationErrorWarningIsRaised) {
  struct TCase {
    int Warning;
    int Raised;
  };
  const TCase cases[] = {{24344, 24344}, {24347, 0}, {1, 0}};
  TOCIConnection& connection = Connected();
  int rows = 0;
  for (const TCase& c : cases) {
    Inject(connection, OciEmuSuccessWithInfo, c.Warning);
    EXPECT_EQ(ErrorNumberOf([&] { Exec(connection, "INSERT INTO SETORES VALUES (1, 'x')"); }), c.Raised)
        << c.Warning;
    EXPECT_EQ(CountRows(connection), ++rows) << "the statement did its work";
  }
}

TEST_F(OCIConnectionTest, LostConnectionDisconnectsAndConnectsAgain) {
  struct TCase {
    int Injected;      // 0: ORA-03113
    bool NoticedFirst; // by a commit before the disconnect, else by the logoff itself
    int Number;
  };
  // The cases cover the loss noticed first by a commit or only by the logoff, and three different
  // numbers for the loss itself.
  const TCase cases[] = {{0, true, 3113}, {0, false, 3113}, {28, false, 28}, {1012, true, 1012}};
  TOCIConnection& connection = Connected();
  for (const TCase& c : cases) {
    Exec(connection, "INSERT INTO SETORES VALUES (1, 'perdido')");
    Inject(connection, OciEmuLoseConnection, c.Injected);
    if (c.NoticedFirst) {
      // The commit reports the loss, yet the connection stays marked connected until Disconnect is
      // called.
      EXPECT_EQ(ErrorNumberOf([&] { connection.Commit(); }), c.Number);
      EXPECT_TRUE(connection.GetConnected()) << "until somebody disconnects";
    }
    // Later calls fail with ORA-03114, the logoff's included.
    EXPECT_EQ(ErrorNumberOf([&] { connection.Disconnect(); }), 0) << c.Number;
    EXPECT_FALSE(connection.GetConnected()) << c.Number;
    EXPECT_EQ(connection.GetSvcCtx(), nullptr) << c.Number;

    connection.Connect("");
    // The reconnect finds the uncommitted insert gone, so each case starts again from zero rows.
    EXPECT_EQ(CountRows(connection), 0) << "the lost work was rolled back";
  }
}

// The connection component disconnects from inside its OnError handler.
TEST_F(OCIConnectionTest, HandlerMayDisconnectALostConnection) {
  // The handler disconnects from inside the error path. The error still reaches the caller, and
  // afterwards the connection is down and can connect again.
  TOCIConnection& connection = Connected();
  connection.OnError = [&](Exception& e, bool&) {
    if (dynamic_cast<EOraError&>(e).ErrorCode() == 3113) connection.Disconnect();
  };
  Inject(connection, OciEmuLoseConnection, 0);
  EXPECT_EQ(ErrorNumberOf([&] { CountRows(connection); }), 3113);
  EXPECT_FALSE(connection.GetConnected());
  connection.Connect("");
  EXPECT_TRUE(connection.GetConnected());
}

// Unlike the lost-connection numbers above, a logoff failing with ORA-00600 is raised. The
// connection keeps its service context and stays connected.
TEST_F(OCIConnectionTest, HealthyConnectionWhoseLogoffFailsStaysConnected) {
  TOCIConnection& connection = Connected();
  Inject(connection, OciEmuLoseConnection, 600); // the logoff meets ORA-00600
  EXPECT_EQ(ErrorNumberOf([&] { connection.Disconnect(); }), 600);
  EXPECT_TRUE(connection.GetConnected());
  EXPECT_NE(connection.GetSvcCtx(), nullptr);
}

// Before any connect, AutoCommit and ThreadSafety are on and the maximum string size is 0.
TEST_F(OCIConnectionTest, ConnectionProperties) {
  TOCIConnection& connection = NewConnection();
  EXPECT_TRUE(connection.AutoCommit());
  EXPECT_TRUE(connection.ThreadSafety());
  TPropValue maxStringSize;
  connection.GetProp(prMaxStringSize, maxStringSize);
  EXPECT_EQ(maxStringSize.AsWord(), 0) << "before the first connect";

  ASSERT_TRUE(connection.SetProp(prAutoCommit, false));
  ASSERT_TRUE(connection.SetProp(prThreadSafety, false));
  ASSERT_TRUE(connection.SetProp(prCharsetId, std::uint16_t{31}));
  ASSERT_TRUE(connection.SetProp(prDateFormat, "DD/MM/YYYY"));
  EXPECT_FALSE(connection.AutoCommit());
  EXPECT_FALSE(connection.ThreadSafety());
  EXPECT_EQ(connection.CharsetId(), 31);
  EXPECT_EQ(connection.DateFormat(), "DD/MM/YYYY");
  // SetProp returns true for the properties the connection accepts; prFetchRows is not one of them
  // and fails an assertion.
  EXPECT_THROW(connection.SetProp(prFetchRows, std::int32_t{10}), EAssertionFailed);
}

// Setting the current style keeps the session. Switching to OCI73 disconnects, after which OCI 8
// handles such as the service context are refused.
TEST_F(OCIConnectionTest, ChangingTheCallStyleDisconnects) {
  TOCIConnection& connection = Connected();
  connection.SetOCICallStyle(OCI80);
  EXPECT_TRUE(connection.GetConnected());
  connection.SetOCICallStyle(OCI73);
  EXPECT_FALSE(connection.GetConnected());
  EXPECT_EQ(connection.OCICallStyle(), OCI73);
  EXPECT_EQ(PlainMessageOf([&] { connection.GetSvcCtx(); }), "Need Oracle 8 Call Interface");
}

// --- Cursor -----------------------------------------------------------------------------

// Whether the client still knows the statement handle.
bool StatementIsLive(OCIStmt* statement) {
  // A handle the client has freed makes OCIStmtPrepare return OCI_INVALID_HANDLE. Any other
  // result, an error included, counts as live.
  const char sql[] = "SELECT 1 FROM DUAL";
  return OCIEntryPoints.OCIStmtPrepare(statement, hOCIError(), reinterpret_cast<const OraText*>(sql),
                                       sizeof sql, OCI_NTV_SYNTAX, OCI_DEFAULT) != OCI_INVALID_HANDLE;
}

// The cursor starts with one holder and AddRef makes two. FreeCursor leaves the handle in place
// while the cursor is shared. Once Release brings it back to one holder, FreeCursor frees the
// handle, and the final Release destroys the cursor.
TEST_F(OCIConnectionTest, OnlyTheLastHolderFreesTheStatement) {
  Connected();
  TOraCursor* cursor = new TOraCursor;
  EXPECT_EQ(cursor->OCICallStyle(), OCI80);
  OCIStmt* statement = cursor->GetOCIStmt();
  ASSERT_NE(statement, nullptr);
  // GetOCIStmt allocates the handle on first use and returns the same one afterwards.
  EXPECT_EQ(cursor->GetOCIStmt(), statement) << "allocated once";

  cursor->AddRef(); // a second holder
  cursor->FreeCursor();
  EXPECT_EQ(*cursor->GetOCIStmtPtr(), statement);
  EXPECT_TRUE(StatementIsLive(statement));

  cursor->Release();
  cursor->FreeCursor();
  EXPECT_FALSE(StatementIsLive(statement));
  cursor->Release();
}

// Switching to OCI73 while the cursor is shared frees nothing. Once there is a sole holder,
// FreeCursor refuses under the 7.3 style, yet the last Release still frees the OCI 8 handle.
TEST_F(OCIConnectionTest, LastHolderFreesTheStatementWhateverTheStyleBecame) {
  Connected();
  TOraCursor* cursor = new TOraCursor;
  OCIStmt* statement = cursor->GetOCIStmt();
  cursor->AddRef();
  cursor->SetOCICallStyle(OCI73); // shared: nothing is freed
  EXPECT_TRUE(StatementIsLive(statement));

  cursor->Release();
  EXPECT_EQ(PlainMessageOf([&] { cursor->FreeCursor(); }), "Need Oracle 8 Call Interface");
  cursor->Release(); // destroys it without raising
  EXPECT_FALSE(StatementIsLive(statement));
}

// A new cursor follows the connection's OCI80 style, so it refuses the 7.3 CDA. After switching
// styles, the CDA is available and the statement handle is refused. Style 0 is refused too until
// AllocCursor resolves it to the process-wide style, which is OCI80 here.
TEST_F(OCIConnectionTest, CursorRefusesTheOtherCallStyle) {
  Connected();
  TOraCursor* cursor = new TOraCursor;
  EXPECT_EQ(PlainMessageOf([&] { cursor->GetCDA(); }), "Need Oracle 7.3 Call Interface");
  cursor->SetOCICallStyle(OCI73);
  EXPECT_NE(cursor->GetCDA(), nullptr);
  EXPECT_EQ(PlainMessageOf([&] { cursor->GetOCIStmt(); }), "Need Oracle 8 Call Interface");
  cursor->SetOCICallStyle(0);
  EXPECT_EQ(PlainMessageOf([&] { cursor->GetOCIStmt(); }), "Need Oracle 8 Call Interface");
  cursor->AllocCursor();
  EXPECT_EQ(cursor->OCICallStyle(), OCI80) << "style 0 takes the process-wide one";
  cursor->Release();
}

} // namespace
