// What a session's calls leave behind: the logoff's commit in both call
// styles, a cursor fetched past its end or past a row that failed, a break
// with no call running, and values cut to their define.

#include "EmuFixture.h"

#include "oci-emulator/server/Database.h"

#include <chrono>
#include <future>
#include <string>

class SessionCallsTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "CREATE TABLE T (ID NUMBER, TEXTO LONG)");
    Run(FLogon, "INSERT INTO T (ID) VALUES (1)");
    Run(FLogon, "INSERT INTO T (ID) VALUES (2)");
    Run(FLogon, "COMMIT");
  }

  sword Fetch(OCIStmt* stmt, ub4 rows) { return OCIStmtFetch(stmt, FError, rows, OCI_FETCH_NEXT, 0); }

  // A query executed with one column defined into ids, room for two rows.
  OCIStmt* Open(const std::string& sql, int (&ids)[2]) {
    OCIStmt* stmt = Prepare(sql);
    EXPECT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    OCIDefine* define = nullptr;
    EXPECT_EQ(
        OCIDefineByPos(stmt, &define, FError, 1, ids, sizeof ids[0], SQLT_INT, nullptr, nullptr, nullptr, 0),
        OCI_SUCCESS);
    return stmt;
  }

  TLogon FLogon;
};

TEST_F(SessionCallsTest, LogoffCommitsAndALostConnectionDoesNot) {
  const std::string count = "SELECT COUNT(*) FROM T";
  TLogon other = LogonOk();
  Run(other, "DELETE FROM T WHERE ID = 1");
  ASSERT_EQ(OCISessionEnd(other.Service, FError, other.Session, 0), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Value(FLogon, count), "1");

  // An OCI 7 logon's logoff commits too.
  Lda_Def lda{};
  ub1 hda[HDA_SIZE]{};
  char user[] = "scott/tiger@TESTDB";
  ASSERT_EQ(olog(&lda, hda, reinterpret_cast<OraText*>(user), -1, nullptr, -1, nullptr, -1, OCI_LM_DEF), 0);
  TLogon oci7;
  oci7.Service = static_cast<OCISvcCtx*>(lda.ClientState);
  Run(oci7, "DELETE FROM T");
  EXPECT_EQ(ologof(&lda), 0);
  EXPECT_EQ(Value(FLogon, count), "0");

  // A connection lost before the logoff never reaches the server's commit.
  TLogon lost = LogonOk();
  Run(lost, "INSERT INTO T (ID) VALUES (3)");
  ASSERT_EQ(ociemu_inject(lost.Service, OciEmuLoseConnection, 0), OCI_SUCCESS);
  EXPECT_EQ(OCISessionEnd(lost.Service, FError, lost.Session, 0), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 3113);
  EXPECT_EQ(Value(FLogon, count), "0");
}

TEST_F(SessionCallsTest, FetchingPastTheEndIsOutOfSequenceUntilTheNextExecute) {
  int ids[2] = {};
  OCIStmt* stmt = Open("SELECT ID FROM T ORDER BY ID", ids);
  EXPECT_EQ(Fetch(stmt, 2), OCI_SUCCESS);
  EXPECT_EQ(ids[1], 2);
  // The end is reported once, then the cursor has nothing to fetch.
  EXPECT_EQ(Fetch(stmt, 1), OCI_NO_DATA);
  EXPECT_EQ(Fetch(stmt, 1), OCI_ERROR);
  EXPECT_EQ(ErrorText(), "ORA-01002: fetch out of sequence");
  EXPECT_EQ(Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT), 2u);

  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Fetch(stmt, 2), OCI_SUCCESS);
  EXPECT_EQ(Fetch(stmt, 2), OCI_NO_DATA);
  EXPECT_EQ(Fetch(stmt, 2), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1002);

  // Fetching no rows cancels the cursor.
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Fetch(stmt, 0), OCI_SUCCESS);
  EXPECT_EQ(Fetch(stmt, 1), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1002);

  // A query executed with its rows fetched at once ends the same way.
  Run(FLogon, "DELETE FROM T WHERE ID = 2");
  ASSERT_EQ(OCIStmtExecute(FLogon.Service, stmt, FError, 2, 0, nullptr, nullptr, OCI_DEFAULT), OCI_NO_DATA);
  EXPECT_EQ(Fetch(stmt, 1), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1002);
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
}

// SQLite starts a statement over after a step fails: a row that fails ends
// the cursor, so that no row comes out twice.
TEST_F(SessionCallsTest, ARowThatFailsEndsTheCursorUntilTheNextExecute) {
  Run(FLogon, "INSERT INTO T (ID) VALUES (3)");
  int ids[2] = {};
  OCIStmt* stmt = Open("SELECT ID, 10 / (ID - 2) FROM T", ids);
  EXPECT_EQ(Fetch(stmt, 1), OCI_SUCCESS);
  EXPECT_EQ(Fetch(stmt, 1), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), OraDivisorIsZero);
  EXPECT_EQ(Fetch(stmt, 1), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), OraFetchOutOfSequence);
  EXPECT_EQ(Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT), 1u);
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Fetch(stmt, 1), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(ids[0], 1);
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
}

TEST_F(SessionCallsTest, ABreakWithNoCallRunningLeavesTheSessionWorking) {
  int ids[2] = {};
  OCIStmt* cursor = Open("SELECT ID FROM T ORDER BY ID", ids);
  ASSERT_EQ(Fetch(cursor, 1), OCI_SUCCESS);
  // The cursor stays open, idle, while breaks arrive as a connection's
  // stopping worker sends them.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(OCIBreak(FLogon.Service, FError), OCI_SUCCESS);
  EXPECT_EQ(Value(FLogon, "SELECT 42 FROM DUAL"), "42");
  Run(FLogon, "INSERT INTO T (ID) VALUES (3)");
  EXPECT_EQ(Fetch(cursor, 1), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(ids[0], 2);
  OCIHandleFree(cursor, OCI_HTYPE_STMT);
}

TEST_F(SessionCallsTest, ABreakEndsAWaitForAnotherSessionsLock) {
  TLogon other = LogonOk();
  Run(other, "INSERT INTO T (ID) VALUES (9)");
  OCIStmt* stmt = Prepare("INSERT INTO T (ID) VALUES (10)");
  const auto start = std::chrono::steady_clock::now();
  std::future<sword> waiting = std::async(std::launch::async, [&] {
    return OCIStmtExecute(FLogon.Service, stmt, FError, 1, 0, nullptr, nullptr, OCI_DEFAULT);
  });
  while (waiting.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    EXPECT_EQ(OCIBreak(FLogon.Service, nullptr), OCI_SUCCESS);
  EXPECT_EQ(waiting.get(), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1013);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(WriteLockWaitMs));
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
  // The break is spent: once the lock is free, the write goes through.
  Run(other, "COMMIT");
  Run(FLogon, "INSERT INTO T (ID) VALUES (10)");
}

TEST_F(SessionCallsTest, ACutValueReportsItsLengthOrMinusTwo) {
  Run(FLogon, "UPDATE T SET TEXTO = RPAD('x', 20, 'x') WHERE ID = 1");
  OCIStmt* update = Prepare("UPDATE T SET TEXTO = :TEXTO WHERE ID = 2");
  std::string longText(40000, 'y');
  OCIBind* bind = nullptr;
  ASSERT_EQ(OCIBindByName(update, &bind, FError, Text("TEXTO"), 5, longText.data(),
                          static_cast<sb4>(longText.size()), SQLT_CHR, nullptr, nullptr, nullptr, 0, nullptr,
                          0),
            OCI_SUCCESS);
  ASSERT_EQ(Execute(FLogon, update), OCI_SUCCESS) << ErrorText();
  OCIHandleFree(update, OCI_HTYPE_STMT);
  OCIStmt* stmt = Prepare("SELECT TEXTO FROM T ORDER BY ID");
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  char text[11];
  sb2 indicator = 0;
  ub2 length = 0, code = 0;
  OCIDefine* define = nullptr;
  ASSERT_EQ(
      OCIDefineByPos(stmt, &define, FError, 1, text, sizeof text, SQLT_STR, &indicator, &length, &code, 0),
      OCI_SUCCESS);
  struct TCase {
    sb2 Indicator;
    const char* Text;
  };
  // The original length fits the indicator, then it does not.
  for (const TCase& c : {TCase{20, "xxxxxxxxxx"}, TCase{-2, "yyyyyyyyyy"}}) {
    EXPECT_EQ(Fetch(stmt, 1), OCI_SUCCESS_WITH_INFO);
    EXPECT_EQ(ErrorText(), "ORA-24345: A Truncation or null fetch error occurred");
    EXPECT_EQ(indicator, c.Indicator);
    EXPECT_EQ(code, 1406);
    EXPECT_EQ(length, 10);
    EXPECT_STREQ(text, c.Text);
  }
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
}
