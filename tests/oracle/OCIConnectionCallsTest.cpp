// The client calls of an OCI 8 logon, recorded by the fake client: where the
// character set id is applied, and what a failed logon undoes, in which order.

#include "dataaccess/oracle/OraClasses.h"
#include "tests/oracle/OracleClientFixture.h"

#include <string>

namespace {

class OCIConnectionCallsTest : public OracleClientTest {
protected:
  void SetUp() override {
    OracleClientTest::SetUp();
    OCIDLL = FAKE_OCI_817;
    InitOCI();
    FConnection.SetUsername("ESCOLA");
    FConnection.SetPassword("segredo");
    FConnection.SetServer("QUADRIVIO");
  }

  void TearDown() override {
    FConnection.Disconnect();
    OracleClientTest::TearDown();
  }

  // The calls of a logon since the fake's last reset; an EOraError it raises
  // becomes "ORA-<n>" in front of them.
  std::string LogonCalls() {
    std::string outcome;
    try {
      FConnection.Connect("");
    } catch (const EOraError& e) {
      outcome = "ORA-" + std::to_string(e.ErrorCode()) + "\n";
    }
    return outcome + FakeCalls();
  }

  TOCIConnection FConnection;
};

const std::string HandleAllocs = "OCIHandleAlloc 3 env\nOCIHandleAlloc 8 env\nOCIHandleAlloc 9 env\n";
const std::string Logon = "OCIServerAttach err\nOCIAttrSet 3 6\nOCIAttrSet 9 22\nOCIAttrSet 9 23\n"
                          "OCISessionBegin err 1\nOCIAttrSet 3 7\nOCIServerVersion err\n";

// A client that offers the OCI 7 calls leaves the character set to them.
TEST_F(OCIConnectionCallsTest, CharsetIdIsAppliedAtLogonWhenTheOCI7CallsAreNotOffered) {
  struct TCase {
    const char* Name;
    std::uint8_t Styles;
    std::uint16_t CharsetId;
    std::string Applied;
  };
  const std::uint8_t oci8 = CallStyleBit(OCI80) | CallStyleBit(OCI81);
  for (const TCase& c : {
           TCase{"OCI 8 only", oci8, 871, "OCIAttrSet 3 31 871\n"},
           TCase{"OCI 8 only, no id", oci8, 0, ""},
           TCase{"OCI 7 offered too", static_cast<std::uint8_t>(oci8 | CallStyleBit(OCI73)), 871, ""},
       }) {
    SCOPED_TRACE(c.Name);
    FakeReset();
    PossibleOCICallStyles = c.Styles;
    FConnection.SetProp(prCharsetId, c.CharsetId);
    EXPECT_EQ(LogonCalls(), HandleAllocs + Logon + c.Applied);
    EXPECT_TRUE(FConnection.GetConnected());
    FConnection.Disconnect();
  }
}

TEST_F(OCIConnectionCallsTest, FailedLogonDetachesTheServerBeforeFreeingItsHandles) {
  struct TCase {
    const char* Failing;
    std::string CallsUntilFailure;
    bool Detaches;
  };
  const std::string frees = "OCIHandleFree 9\nOCIHandleFree 8\nOCIHandleFree 3\n";
  for (const TCase& c : {
           TCase{"OCIServerAttach", "OCIServerAttach err\n", false},
           TCase{"OCISessionBegin", Logon.substr(0, Logon.find("OCIAttrSet 3 7")), true},
           TCase{"OCIServerVersion", Logon, true},
       }) {
    SCOPED_TRACE(c.Failing);
    FakeReset();
    FakeControl<FakeClientSetError_t>("FakeClientSetError")(OCI_SUCCESS, 1, 1017, "ORA-01017: logon denied");
    FakeControl<FakeClientFail_t>("FakeClientFail")(c.Failing, OCI_ERROR);
    EXPECT_EQ(LogonCalls(), "ORA-1017\n" + HandleAllocs + c.CallsUntilFailure + "OCIErrorGet err 1 512 2\n" +
                                (c.Detaches ? "OCIServerDetach err\n" : "") + frees);
    EXPECT_FALSE(FConnection.GetConnected());
  }
}

} // namespace
