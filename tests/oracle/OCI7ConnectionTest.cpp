// The driver connection in OCI 7 style (login and host data areas), and an
// Oracle 7 server reached through OCI 8, whose commands then use OCI 7 calls.

#include "tests/oracle/OCISessionFixture.h"

#include <pwd.h>
#include <unistd.h>

namespace {

// Every test here switches its connection to the OCI 7 call style before any logon, so the session
// goes through the login and host data areas.
class OCI7ConnectionTest : public OCISessionTest {
protected:
  // The style is set while the connection is still unconnected, before any Connect call; the same
  // reference is handed back for the test to connect.
  TOCIConnection& NewOCI7Connection(const std::string& user, const std::string& password) {
    TOCIConnection& connection = NewConnection(user, password);
    connection.SetOCICallStyle(OCI73);
    return connection;
  }
};

TEST_F(OCI7ConnectionTest, LogsOnWithTheDataAreas) {
  TOCIConnection& connection = NewOCI7Connection("escola", "segredo");
  connection.Connect("");
  EXPECT_TRUE(connection.GetConnected());
  EXPECT_NE(connection.GetLDA(), nullptr);
  // A session in OCI 7 style reports 2000 as its largest string size.
  EXPECT_EQ(connection.MaxStringSize(), 2000);
  // Only that these calls raise nothing over the data areas is checked.
  connection.Commit();
  connection.Rollback();
  connection.BreakExec();

  connection.Disconnect();
  EXPECT_FALSE(connection.GetConnected());
  // Disconnect leaves no data area behind: the pointer is back to null.
  EXPECT_EQ(connection.GetLDA(), nullptr);
}

TEST_F(OCI7ConnectionTest, FailedLogonFreesTheAreas) {
  TOCIConnection& connection = NewOCI7Connection("escola", "errada");
  try {
    connection.Connect("");
    FAIL() << "logon succeeded";
  } catch (const EOraError& e) {
    // 1017 is Oracle's code for a refused username or password.
    EXPECT_EQ(e.ErrorCode(), 1017);
    EXPECT_EQ(e.Message(), "ORA-01017: invalid username/password; logon denied");
  }
  EXPECT_FALSE(connection.GetConnected());
  EXPECT_EQ(connection.GetLDA(), nullptr);

  // The same connection logs on once the password is right, so the refused logon left no area in
  // the way.
  connection.SetPassword("segredo");
  connection.Connect("");
  EXPECT_TRUE(connection.GetConnected());
}

TEST_F(OCI7ConnectionTest, VersionTwoCodeOfAUniqueConstraintIsLookedUpAsOne) {
  TOCIConnection& connection = NewOCI7Connection("escola", "segredo");
  connection.Connect("");
  try {
    // -9 is passed as a raw return code; the error raised and LastError both carry the looked-up
    // code 1, not -9.
    connection.Check(-9);
    FAIL() << "no error";
  } catch (const EOraError& e) {
    EXPECT_EQ(e.ErrorCode(), 1);
    EXPECT_EQ(e.Message(), "ORA-00001: unique constraint violated");
  }
  EXPECT_EQ(connection.LastError(), 1);
}

TEST_F(OCI7ConnectionTest, EmptyUsernameLogsOnWithExternalCredentials) {
  // Registers the process's own system user name with the emulator's database; the exit status 0
  // means the command succeeded.
  ASSERT_EQ(Admin("adduser " + FDatabase + " " + ::getpwuid(::getuid())->pw_name + " whatever"), 0);
  TOCIConnection& connection = NewOCI7Connection("", "");
  connection.Connect("");
  EXPECT_TRUE(connection.GetConnected());
}

// The variable makes the emulator's banner name an Oracle 7 server; it is set after the base setup
// and removed before the base teardown.
class Oracle7ServerTest : public OCISessionTest {
protected:
  void SetUp() override {
    OCISessionTest::SetUp();
    ::setenv("OCIEMU_BANNER", "Oracle7", 1);
  }
  void TearDown() override {
    ::unsetenv("OCIEMU_BANNER");
    OCISessionTest::TearDown();
  }
};

TEST_F(Oracle7ServerTest, CommandsUseOCI7OverTheServiceContext) {
  TOCIConnection& connection = Connected();
  // The session itself is OCI 8 while its commands are given the OCI 7 style.
  EXPECT_EQ(connection.OCICallStyle(), OCI80);
  EXPECT_EQ(connection.OCICallStyleCommand(), OCI73);
  EXPECT_EQ(connection.MaxStringSize(), 2000);
  // Asking twice must give the same area, so the area belongs to the session rather than to each
  // call.
  Lda_Def* area = connection.GetLDA();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(connection.GetLDA(), area) << "made once per session";
  connection.Disconnect();
  EXPECT_FALSE(connection.GetConnected());
}

} // namespace
