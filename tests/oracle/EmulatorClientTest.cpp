// The loader against the emulator the build lays out as the default Oracle
// home: found through the registry, accepted by the version gate, initialised,
// and answering a logon and its errors through the bound entry points; and
// against the emulator laid out as Oracle's Instant Client.

#include "tests/oracle/OCISessionFixture.h"

#include <filesystem>

namespace {

class EmulatorClientTest : public OCISessionTest {
protected:
  // Attaches to the test database and begins a session; the handles stay in
  // the fixture for the checks.
  void Logon(const std::string& user, const std::string& password) {
    auto& oci = OCIEntryPoints;
    Check(oci.OCIHandleAlloc(hOCIEnv, reinterpret_cast<void**>(&FServer), OCI_HTYPE_SERVER, 0, nullptr));
    Check(oci.OCIHandleAlloc(hOCIEnv, reinterpret_cast<void**>(&FContext), OCI_HTYPE_SVCCTX, 0, nullptr));
    Check(oci.OCIHandleAlloc(hOCIEnv, reinterpret_cast<void**>(&FSession), OCI_HTYPE_SESSION, 0, nullptr));
    Check(oci.OCIServerAttach(FServer, hOCIError(), reinterpret_cast<const OraText*>(FDatabase.c_str()),
                              static_cast<sb4>(FDatabase.size()), OCI_DEFAULT));
    Check(oci.OCIAttrSet(FContext, OCI_HTYPE_SVCCTX, FServer, 0, OCI_ATTR_SERVER, hOCIError()));
    Check(oci.OCIAttrSet(FSession, OCI_HTYPE_SESSION, const_cast<char*>(user.c_str()),
                         static_cast<ub4>(user.size()), OCI_ATTR_USERNAME, hOCIError()));
    Check(oci.OCIAttrSet(FSession, OCI_HTYPE_SESSION, const_cast<char*>(password.c_str()),
                         static_cast<ub4>(password.size()), OCI_ATTR_PASSWORD, hOCIError()));
    Check(oci.OCISessionBegin(FContext, hOCIError(), FSession, OCI_CRED_RDBMS, OCI_DEFAULT));
    Check(oci.OCIAttrSet(FContext, OCI_HTYPE_SVCCTX, FSession, 0, OCI_ATTR_SESSION, hOCIError()));
  }

  void TearDown() override {
    auto& oci = OCIEntryPoints;
    if (FSession) oci.OCIHandleFree(FSession, OCI_HTYPE_SESSION);
    if (FContext) oci.OCIHandleFree(FContext, OCI_HTYPE_SVCCTX);
    if (FServer) {
      oci.OCIServerDetach(FServer, hOCIError(), OCI_DEFAULT);
      oci.OCIHandleFree(FServer, OCI_HTYPE_SERVER);
    }
    OCISessionTest::TearDown();
  }

  OCIServer* FServer = nullptr;
  OCISvcCtx* FContext = nullptr;
  OCISession* FSession = nullptr;
};

TEST_F(EmulatorClientTest, IsFoundAsAnOracle8iClientAndInitialised) {
  InitOCI();
  EXPECT_EQ(OCIDLL, std::string(EMULATOR_HOME) + "/bin/oci.so");
  EXPECT_EQ(OCIVersionSt, "8.1.7.0.0");
  EXPECT_EQ(OCIVersion, 3);
  EXPECT_EQ(OCICallStyle, 2);
  EXPECT_NE(hOCIEnv, nullptr);
  EXPECT_NE(hOCIError(), nullptr);
}

TEST_F(EmulatorClientTest, LogsOnAndReportsItsBanner) {
  InitOCI();
  Logon("ESCOLA", "segredo");
  char banner[8] = {};
  Check(OCIEntryPoints.OCIServerVersion(FContext, hOCIError(), reinterpret_cast<OraText*>(banner),
                                        sizeof banner, OCI_HTYPE_SVCCTX));
  EXPECT_STREQ(banner, "Oracle8");
  Check(OCIEntryPoints.OCISessionEnd(FContext, hOCIError(), FSession, OCI_DEFAULT));
}

TEST_F(EmulatorClientTest, WrongPasswordRaisesTheOracleError) {
  InitOCI();
  try {
    Logon("ESCOLA", "errada");
    FAIL() << "logon succeeded";
  } catch (const EOraError& e) {
    EXPECT_EQ(e.ErrorCode(), 1017);
    EXPECT_EQ(e.Message(), "ORA-01017: invalid username/password; logon denied");
  }
}

// Oracle's clients carry no version section: a copy of the emulator without
// one, in a folder of its own under the Instant Client's file name, named by
// the registry's OCIDLL, tells its release through OCIClientVersion.
TEST_F(EmulatorClientTest, AsAnInstantClientItIsAskedItsVersionAndConnects) {
  const std::string folder =
      MakeHome("instantclient_19_1", {{UNVERSIONED_EMULATOR, "libclntsh.so.19.1"}}, "");
  const std::string library = folder + "/libclntsh.so.19.1";
  ASSERT_EQ(GetFileVersion(library), "");
  WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE]\n\"OCIDLL\"=\"" + library + "\"\n");

  InitOCI();
  EXPECT_EQ(OCIDLL, library);
  EXPECT_EQ(OracleHomePath, folder);
  EXPECT_EQ(OCIVersionSt, "8.1.7.0.0");
  EXPECT_EQ(OCIVersion, 3);
  EXPECT_EQ(PossibleOCICallStyles, CallStyleBit(OCI73) | CallStyleBit(OCI80) | CallStyleBit(OCI81));
  EXPECT_EQ(OCICallStyle, OCI80);

  TOCIConnection& connection = Connected();
  Exec(connection, "INSERT INTO SETORES VALUES (7, 'Secretaria Acadêmica')");
  EXPECT_EQ(Answer(connection, "SELECT NOME FROM SETORES WHERE CODIGO = 7"), "Secretaria Acadêmica");
}

} // namespace
