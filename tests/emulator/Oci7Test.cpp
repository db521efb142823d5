// The OCI 7 calls of a logon data area, and breaking into a running statement
// in both call styles.

#include "EmuFixture.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

namespace {

OraText* Chars(const std::string& text) {
  return reinterpret_cast<OraText*>(const_cast<char*>(text.c_str()));
}

// Breaks until the statement running in `call` gives up, so that a break
// that arrives before the statement starts does not leave it running.
template <class Break> sword RunAndBreak(std::function<sword()> call, Break breakCall) {
  std::future<sword> running = std::async(std::launch::async, std::move(call));
  while (running.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    breakCall();
  return running.get();
}

} // namespace

class Oci7Test : public EmuTest {
protected:
  sword Log(const std::string& user, const std::string& password, const std::string& connect = "TESTDB") {
    return olog(&FLda, FHda, Chars(user), -1, Chars(password), -1, Chars(connect), -1, OCI_LM_DEF);
  }

  std::string ErrorMessage(sword code) {
    OraText buffer[512];
    oerhms(&FLda, static_cast<sb2>(code), buffer, sizeof buffer);
    return reinterpret_cast<char*>(buffer);
  }

  Lda_Def FLda{};
  ub1 FHda[HDA_SIZE]{};
};

TEST_F(Oci7Test, LogonReportsInTheArea) {
  struct TCase {
    std::string User, Password, Connect;
    int Error;
  };
  const TCase cases[] = {
      {"scott", "tiger", "TESTDB", 0},
      {"scott/tiger", "", "TESTDB", 0}, // the whole logon in the user argument
      {"scott/tiger@TESTDB", "", "", 0},
      {"scott", "lion", "TESTDB", 1017},
      {"scott", "tiger", "NOSUCH", 12154},
  };
  for (const TCase& c : cases) {
    Lda_Def lda{};
    const sword status = olog(&lda, FHda, Chars(c.User), -1, Chars(c.Password), -1, Chars(c.Connect), -1, 0);
    EXPECT_EQ(status, -c.Error) << c.User;
    EXPECT_EQ(lda.ReturnCode, c.Error) << c.User;
    EXPECT_EQ(lda.V2ReturnCode, -c.Error) << c.User;
    if (c.Error == 0) {
      EXPECT_EQ(ologof(&lda), 0) << c.User;
    }
  }
  // Lengths instead of terminators.
  EXPECT_EQ(olog(&FLda, FHda, Chars("scottXX"), 5, Chars("tigerXX"), 5, Chars("TESTDBXX"), 6, 0), 0);
  EXPECT_EQ(ologof(&FLda), 0);
  // A logged-off area works no more.
  EXPECT_EQ(ocom(&FLda), -1012);
  EXPECT_EQ(ologof(&FLda), -1012);
}

TEST_F(Oci7Test, ErrorTextsByCode) {
  EXPECT_EQ(ErrorMessage(-1017), "ORA-01017: invalid username/password; logon denied");
  EXPECT_EQ(ErrorMessage(1017), "ORA-01017: invalid username/password; logon denied");
  EXPECT_EQ(ErrorMessage(4), "ORA-01403: no data found");
  // A value cut to its define's buffer is only a warning of ofen's, whose text a client looks up.
  EXPECT_EQ(ErrorMessage(1406), "ORA-01406: fetched column value was truncated");
  EXPECT_EQ(ErrorMessage(0), "ORA-00000: normal, successful completion");
  EXPECT_EQ(ErrorMessage(-9999), "ORA-09999: Message 9999 not found;  product=RDBMS; facility=ORA");
  OraText small[10];
  EXPECT_EQ(oerhms(&FLda, -942, small, sizeof small), 9);
  EXPECT_STREQ(reinterpret_cast<char*>(small), "ORA-00942");
}

TEST_F(Oci7Test, CommitAndRollbackEndTheSessionsWork) {
  TLogon other = LogonOk();
  Run(other, "CREATE TABLE T (N NUMBER)");
  ASSERT_EQ(Log("scott", "tiger"), 0);
  // The OCI 7 session's work is done through a service context it shares.
  Lda_Def borrowed{};
  TLogon logon = LogonOk();
  ASSERT_EQ(OCISvcCtxToLda(logon.Service, FError, &borrowed), OCI_SUCCESS) << ErrorText();

  Run(logon, "INSERT INTO T VALUES (1)");
  EXPECT_EQ(orol(&borrowed), 0);
  EXPECT_EQ(Value(logon, "SELECT COUNT(*) FROM T"), "0");
  Run(logon, "INSERT INTO T VALUES (2)");
  EXPECT_EQ(Value(other, "SELECT COUNT(*) FROM T"), "0");
  EXPECT_EQ(ocom(&borrowed), 0);
  EXPECT_EQ(Value(other, "SELECT COUNT(*) FROM T"), "1");

  // The borrowed session is ended by its owner, not through the area.
  EXPECT_EQ(ologof(&borrowed), -1012);
  EXPECT_EQ(ocom(&FLda), 0);
  EXPECT_EQ(ologof(&FLda), 0);
}

TEST_F(Oci7Test, ExternalLogonWithoutAUserName) {
  EXPECT_EQ(Log("", ""), -1017);
  const passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr);
  AddAccount(FDatabase, entry->pw_name, "x");
  EXPECT_EQ(Log("", ""), 0);
  EXPECT_EQ(ologof(&FLda), 0);
}

TEST_F(Oci7Test, ALostConnectionIsReportedAndStillLogsOff) {
  ASSERT_EQ(Log("scott", "tiger"), 0);
  ASSERT_EQ(ociemu_inject(FLda.ClientState, OciEmuLoseConnection, 0), OCI_SUCCESS);
  EXPECT_EQ(ocom(&FLda), -3113);
  EXPECT_EQ(ologof(&FLda), -3114);
  // The logon's handles went anyway.
  EXPECT_EQ(FLda.ClientState, nullptr);
}

TEST_F(EmuTest, BreakCancelsTheRunningStatement) {
  TLogon logon = LogonOk();
  OCIStmt* stmt = Prepare(OciEmuLongQuery);
  OCIError* breakError = nullptr;
  OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&breakError), OCI_HTYPE_ERROR, 0, nullptr);
  const sword status = RunAndBreak(
      [&] { return OCIStmtExecute(logon.Service, stmt, FError, 0, 0, nullptr, nullptr, OCI_DEFAULT); },
      [&] { EXPECT_EQ(OCIBreak(logon.Service, breakError), OCI_SUCCESS); });
  EXPECT_EQ(status, OCI_ERROR);
  EXPECT_EQ(ErrorText(), "ORA-01013: user requested cancel of current operation");

  // Nothing running: the break does nothing, and the next call runs.
  EXPECT_EQ(OCIBreak(logon.Service, FError), OCI_SUCCESS);
  EXPECT_EQ(Value(logon, "SELECT 42 FROM DUAL"), "42");
  EXPECT_EQ(OCIBreak(logon.Session, FError), OCI_INVALID_HANDLE);
}

TEST_F(Oci7Test, BreakCancelsTheStatementOfTheLogon) {
  TLogon logon = LogonOk();
  Lda_Def lda{};
  ASSERT_EQ(OCISvcCtxToLda(logon.Service, FError, &lda), OCI_SUCCESS);
  OCIStmt* stmt = Prepare(OciEmuLongQuery);
  const sword status = RunAndBreak(
      [&] { return OCIStmtExecute(logon.Service, stmt, FError, 0, 0, nullptr, nullptr, OCI_DEFAULT); },
      [&] { EXPECT_EQ(obreak(&lda), 0); });
  EXPECT_EQ(status, OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1013);
}
