// The test hook: a connection lost on its next call, and an execute that
// succeeds with information.

#include "EmuFixture.h"

TEST_F(EmuTest, ALostConnectionFailsEveryLaterCall) {
  TLogon logon = LogonOk();
  TLogon other = LogonOk();
  Run(logon, "CREATE TABLE T (N NUMBER)");
  Run(logon, "INSERT INTO T VALUES (1)");
  OCIStmt* query = Prepare("SELECT N FROM T");
  ASSERT_EQ(Execute(logon, query), OCI_SUCCESS);

  ASSERT_EQ(ociemu_inject(logon.Service, OciEmuLoseConnection, 0), OCI_SUCCESS);
  OCIStmt* insert = Prepare("INSERT INTO T VALUES (2)");
  EXPECT_EQ(Execute(logon, insert), OCI_ERROR);
  EXPECT_EQ(ErrorText(), "ORA-03113: end-of-file on communication channel");

  // Every call that reaches the server now finds no connection.
  const auto expectNotConnected = [&](sword status, const char* call) {
    EXPECT_EQ(status, OCI_ERROR) << call;
    EXPECT_EQ(ErrorText(), "ORA-03114: not connected to ORACLE") << call;
  };
  expectNotConnected(Execute(logon, insert), "execute");
  expectNotConnected(OCIStmtFetch(query, FError, 1, OCI_FETCH_NEXT, 0), "fetch");
  expectNotConnected(OCITransCommit(logon.Service, FError, 0), "commit");
  expectNotConnected(OCITransRollback(logon.Service, FError, 0), "rollback");
  OraText banner[64];
  expectNotConnected(OCIServerVersion(logon.Service, FError, banner, sizeof banner, OCI_HTYPE_SVCCTX),
                     "version");
  expectNotConnected(OCISessionEnd(logon.Service, FError, logon.Session, 0), "session end");
  expectNotConnected(OCIServerDetach(logon.Server, FError, 0), "detach");

  // The uncommitted insert went with the connection; the handles still free.
  EXPECT_EQ(Value(other, "SELECT COUNT(*) FROM T"), "0");
  EXPECT_EQ(OCIHandleFree(logon.Session, OCI_HTYPE_SESSION), OCI_SUCCESS);
  EXPECT_EQ(OCIHandleFree(logon.Server, OCI_HTYPE_SERVER), OCI_SUCCESS);
}

TEST_F(EmuTest, TheLostConnectionErrorCanBeChosen) {
  TLogon logon = LogonOk();
  ASSERT_EQ(ociemu_inject(logon.Server, OciEmuLoseConnection, 28), OCI_SUCCESS);
  EXPECT_EQ(OCITransCommit(logon.Service, FError, 0), OCI_ERROR);
  EXPECT_EQ(ErrorText(), "ORA-00028: your session has been killed");
  EXPECT_EQ(OCITransCommit(logon.Service, FError, 0), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 3114);
}

TEST_F(EmuTest, AnExecuteCanSucceedWithInformation) {
  TLogon logon = LogonOk();
  Run(logon, "CREATE TABLE T (N NUMBER)");
  ASSERT_EQ(ociemu_inject(logon.Service, OciEmuSuccessWithInfo, 24344), OCI_SUCCESS);
  OCIStmt* insert = Prepare("INSERT INTO T VALUES (1)");
  EXPECT_EQ(Execute(logon, insert), OCI_SUCCESS_WITH_INFO);
  EXPECT_EQ(ErrorText(), "ORA-24344: success with compilation error");
  EXPECT_EQ(Attribute<ub4>(insert, OCI_ATTR_ROW_COUNT), 1u);
  // Once only.
  EXPECT_EQ(Execute(logon, insert), OCI_SUCCESS);
  EXPECT_EQ(Value(logon, "SELECT COUNT(*) FROM T"), "2");
}

TEST_F(EmuTest, TheHookRefusesWhatItDoesNotKnow) {
  TLogon logon = LogonOk();
  EXPECT_EQ(ociemu_inject(logon.Session, OciEmuLoseConnection, 0), OCI_INVALID_HANDLE);
  EXPECT_EQ(ociemu_inject(logon.Service, 99, 0), OCI_ERROR);
}
