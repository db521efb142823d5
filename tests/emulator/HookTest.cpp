// The test hook: a connection lost on its next call, an execute that
// succeeds with information, a call that fails after rows arrived, and a
// fetch cut short after its first row.

#include "EmuFixture.h"

#include <cstdint>

// Arms a lost connection on the service context after a query has already executed. The first call
// that reaches the server then reports ORA-03113, and every call after it reports ORA-03114.
TEST_F(EmuTest, ALostConnectionFailsEveryLaterCall) {
  TLogon logon = LogonOk();
  // A second session on the same database file; the hook on logon leaves it working, so it can
  // count the rows of T afterwards.
  TLogon other = LogonOk();
  Run(logon, "CREATE TABLE T (N NUMBER)");
  Run(logon, "INSERT INTO T VALUES (1)");
  OCIStmt* query = Prepare("SELECT N FROM T");
  // The query runs before the hook is armed, so the fetch below tries a cursor that was opened
  // while still connected.
  ASSERT_EQ(Execute(logon, query), OCI_SUCCESS);

  // An error number of 0 is accepted for this kind and gives the default ORA-03113. Preparing the
  // insert must still succeed, so Prepare does not trip the hook.
  ASSERT_EQ(ociemu_inject(logon.Service, OciEmuLoseConnection, 0), OCI_SUCCESS);
  OCIStmt* insert = Prepare("INSERT INTO T VALUES (2)");
  EXPECT_EQ(Execute(logon, insert), OCI_ERROR);
  // Only this first failing call names ORA-03113; the checks below show later calls name
  // ORA-03114.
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
  // The banner's contents are never read, because the call must fail before filling it.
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

// The hook is armed through the server handle here rather than the service context, and 28
// replaces the error number of the first failure only.
TEST_F(EmuTest, TheLostConnectionErrorCanBeChosen) {
  TLogon logon = LogonOk();
  ASSERT_EQ(ociemu_inject(logon.Server, OciEmuLoseConnection, 28), OCI_SUCCESS);
  EXPECT_EQ(OCITransCommit(logon.Service, FError, 0), OCI_ERROR);
  EXPECT_EQ(ErrorText(), "ORA-00028: your session has been killed");
  EXPECT_EQ(OCITransCommit(logon.Service, FError, 0), OCI_ERROR);
  // The second commit falls back to the ordinary not-connected number, so the chosen number
  // applies once.
  EXPECT_EQ(ErrorCode(), 3114);
}

// Error number 24344 becomes the warning record that the next execute returns alongside
// OCI_SUCCESS_WITH_INFO.
TEST_F(EmuTest, AnExecuteCanSucceedWithInformation) {
  TLogon logon = LogonOk();
  Run(logon, "CREATE TABLE T (N NUMBER)");
  ASSERT_EQ(ociemu_inject(logon.Service, OciEmuSuccessWithInfo, 24344), OCI_SUCCESS);
  OCIStmt* insert = Prepare("INSERT INTO T VALUES (1)");
  EXPECT_EQ(Execute(logon, insert), OCI_SUCCESS_WITH_INFO);
  EXPECT_EQ(ErrorText(), "ORA-24344: success with compilation error");
  // A row count of 1 shows the insert really ran despite the warning status.
  EXPECT_EQ(Attribute<ub4>(insert, OCI_ATTR_ROW_COUNT), 1u);
  // Once only.
  EXPECT_EQ(Execute(logon, insert), OCI_SUCCESS);
  // Two rows: the execute that carried the warning plus the plain second execute of the same
  // statement.
  EXPECT_EQ(Value(logon, "SELECT COUNT(*) FROM T"), "2");
}

// Error 1013 is armed for the first call that follows a fetch which delivered rows.
TEST_F(EmuTest, TheCallAfterAFetchWithRowsCanFailAndTheConnectionStays) {
  TLogon logon = LogonOk();
  Run(logon, "CREATE TABLE DOCS (ID NUMBER(5), BODY CLOB)");
  Run(logon, "CREATE TABLE NADA (ID NUMBER(5))");
  Run(logon, "INSERT INTO DOCS VALUES (1, 'um')");
  Run(logon, "INSERT INTO DOCS VALUES (2, 'dois')");
  ASSERT_EQ(ociemu_inject(logon.Service, OciEmuFailAfterFetch, 1013), OCI_SUCCESS);

  // Neither an execute nor a fetch that brings no row sets it off.
  OCIStmt* empty = Prepare("SELECT ID FROM NADA");
  ASSERT_EQ(Execute(logon, empty), OCI_SUCCESS) << ErrorText();
  std::int32_t id = 0;
  sb2 indicator = 0;
  OCIDefine* define = nullptr;
  OCIDefineByPos(empty, &define, FError, 1, &id, sizeof id, SQLT_INT, &indicator, nullptr, nullptr, 0);
  // Asking for five rows from an empty table returns OCI_NO_DATA, and the commit after it
  // succeeds, so the hook is still waiting.
  EXPECT_EQ(OCIStmtFetch(empty, FError, 5, OCI_FETCH_NEXT, 0), OCI_NO_DATA);
  EXPECT_EQ(OCITransCommit(logon.Service, FError, 0), OCI_SUCCESS) << ErrorText();

  OCIStmt* query = Prepare("SELECT ID, BODY FROM DOCS ORDER BY ID");
  ASSERT_EQ(Execute(logon, query), OCI_SUCCESS) << ErrorText();
  void* locators[2] = {};
  for (void*& locator : locators)
    ASSERT_EQ(OCIDescriptorAlloc(FEnv, &locator, OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
  std::int32_t ids[2] = {};
  // Both defines use the element size as the stride, so one two-row fetch fills ids[0..1] and
  // locators[0..1]; no indicators are passed.
  OCIDefineByPos(query, &define, FError, 1, ids, sizeof ids[0], SQLT_INT, nullptr, nullptr, nullptr, 0);
  OCIDefineByPos(query, &define, FError, 2, locators, sizeof locators[0], SQLT_CLOB, nullptr, nullptr,
                 nullptr, 0);
  // The block arrives whole; the LOB read after it is the call that fails.
  ASSERT_EQ(OCIStmtFetch(query, FError, 2, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(ids[1], 2);
  auto* second = static_cast<OCILobLocator*>(locators[1]);
  ub4 length = 0;
  // This is the first call after the fetch that delivered rows, so it takes the injected 1013.
  EXPECT_EQ(OCILobGetLength(logon.Service, FError, second, &length), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1013);

  // Once only, and the connection and the fetched locators still work.
  EXPECT_EQ(LobText(logon, second), "dois");
  // The cursor had only two rows, so this fetch reports OCI_NO_DATA rather than a second injected
  // failure.
  EXPECT_EQ(OCIStmtFetch(query, FError, 2, OCI_FETCH_NEXT, 0), OCI_NO_DATA);
  EXPECT_EQ(Value(logon, "SELECT COUNT(*) FROM DOCS"), "2");
  for (void* locator : locators)
    OCIDescriptorFree(locator, OCI_DTYPE_LOB);
}

// Error 1476 is armed for a fetch that asks for several rows and finds some; the fetch stops after
// its first row and returns OCI_ERROR.
TEST_F(EmuTest, AFetchCutShortCountsItsFirstRowAndTheCursorGoesOn) {
  TLogon logon = LogonOk();
  Run(logon, "CREATE TABLE T (N NUMBER(5))");
  for (int n = 1; n <= 6; ++n)
    Run(logon, "INSERT INTO T VALUES (" + std::to_string(n) + ")");
  ASSERT_EQ(ociemu_inject(logon.Service, OciEmuFailInFetch, 1476), OCI_SUCCESS);
  std::int32_t values[3] = {};
  OCIDefine* define = nullptr;

  // Neither a fetch that finds no row nor a fetch of one row is cut.
  OCIStmt* empty = Prepare("SELECT N FROM T WHERE N > 6");
  ASSERT_EQ(Execute(logon, empty), OCI_SUCCESS) << ErrorText();
  OCIDefineByPos(empty, &define, FError, 1, values, sizeof values[0], SQLT_INT, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(OCIStmtFetch(empty, FError, 3, OCI_FETCH_NEXT, 0), OCI_NO_DATA);
  OCIStmt* query = Prepare("SELECT N FROM T ORDER BY N");
  ASSERT_EQ(Execute(logon, query), OCI_SUCCESS) << ErrorText();
  OCIDefineByPos(query, &define, FError, 1, values, sizeof values[0], SQLT_INT, nullptr, nullptr, nullptr, 0);
  // A one-row fetch is not cut: it delivers 1 and leaves the hook armed.
  ASSERT_EQ(OCIStmtFetch(query, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(values[0], 1);

  // Asking for three rows gets only row 2 before the failure, so values[0] is 2 and the row count
  // is 1 + 1 = 2.
  EXPECT_EQ(OCIStmtFetch(query, FError, 3, OCI_FETCH_NEXT, 0), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1476);
  EXPECT_EQ(values[0], 2);
  EXPECT_EQ(Attribute<ub4>(query, OCI_ATTR_ROW_COUNT), 2u);

  // Once only; no row is lost or handed out twice.
  ASSERT_EQ(OCIStmtFetch(query, FError, 3, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(values[0], 3);
  EXPECT_EQ(values[2], 5);
  EXPECT_EQ(Attribute<ub4>(query, OCI_ATTR_ROW_COUNT), 5u);
  // Only row 6 remains, so this fetch of three delivers one row and reports OCI_NO_DATA with a
  // count of 6.
  EXPECT_EQ(OCIStmtFetch(query, FError, 3, OCI_FETCH_NEXT, 0), OCI_NO_DATA);
  EXPECT_EQ(values[0], 6);
  EXPECT_EQ(Attribute<ub4>(query, OCI_ATTR_ROW_COUNT), 6u);
}

TEST_F(EmuTest, TheHookRefusesWhatItDoesNotKnow) {
  TLogon logon = LogonOk();
  // A session handle gives OCI_INVALID_HANDLE, and the unknown kind 99 gives OCI_ERROR.
  EXPECT_EQ(ociemu_inject(logon.Session, OciEmuLoseConnection, 0), OCI_INVALID_HANDLE);
  EXPECT_EQ(ociemu_inject(logon.Service, 99, 0), OCI_ERROR);
  // A failure after a fetch needs its number.
  EXPECT_EQ(ociemu_inject(logon.Service, OciEmuFailAfterFetch, 0), OCI_ERROR);
  EXPECT_EQ(ociemu_inject(logon.Service, OciEmuFailInFetch, 0), OCI_ERROR);
}
