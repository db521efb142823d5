// Environments, handles, attach, logon and the server's identity.

#include "EmuFixture.h"

#include "framework/win/FileVersion.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <set>

// Covers each way a handle is refused: a pointer that is no handle, the wrong parent type, a
// handle passed under another type, a freed handle, and a dead or mistyped error handle.
TEST_F(EmuTest, DeadOrMistypedHandlesAreRefused) {
  OCIStmt* stmt = nullptr;
  int notAHandle = 0;
  // &notAHandle points at a plain int, not at any handle.
  EXPECT_EQ(OCIHandleAlloc(&notAHandle, reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr),
            OCI_INVALID_HANDLE);
  // An error handle is live but is no environment, so it cannot parent a statement.
  EXPECT_EQ(OCIHandleAlloc(FError, reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr),
            OCI_INVALID_HANDLE);

  ASSERT_EQ(OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr), OCI_SUCCESS);
  ub2 type = 0;
  // A statement handle is no service context.
  EXPECT_EQ(OCIAttrGet(stmt, OCI_HTYPE_SVCCTX, &type, nullptr, OCI_ATTR_SERVER, FError), OCI_INVALID_HANDLE);
  EXPECT_EQ(OCIHandleFree(stmt, OCI_HTYPE_STMT), OCI_SUCCESS);
  // The emulator tracks live handles, so a second free of the same pointer is refused.
  EXPECT_EQ(OCIHandleFree(stmt, OCI_HTYPE_STMT), OCI_INVALID_HANDLE);
  EXPECT_EQ(OCIAttrGet(stmt, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, FError), OCI_INVALID_HANDLE);
  EXPECT_EQ(OCIStmtPrepare(stmt, FError, Text("SELECT 1"), 9, OCI_NTV_SYNTAX, 0), OCI_INVALID_HANDLE);

  // The error handle itself must be live too.
  EXPECT_EQ(OCIErrorGet(stmt, 1, nullptr, nullptr, nullptr, 0, OCI_HTYPE_ERROR), OCI_INVALID_HANDLE);
  OCIStmt* other = nullptr;
  OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&other), OCI_HTYPE_STMT, 0, nullptr);
  // A live statement handle passed as the error handle is refused; the error handle must be a live
  // one of its own type.
  EXPECT_EQ(OCIStmtPrepare(other, reinterpret_cast<OCIError*>(other), Text("SELECT 1"), 9, OCI_NTV_SYNTAX, 0),
            OCI_INVALID_HANDLE);
}

// With no error record, OCIErrorGet returns OCI_NO_DATA and leaves code untouched, as the -5
// sentinel shows.
TEST_F(EmuTest, ErrorGetAnswersNoDataWithoutARecord) {
  sb4 code = -5;
  OraText buffer[512];
  EXPECT_EQ(OCIErrorGet(FError, 1, nullptr, &code, buffer, sizeof buffer, OCI_HTYPE_ERROR), OCI_NO_DATA);
  EXPECT_EQ(code, -5);
}

// OCIInitialize followed by OCIEnvInit builds an environment. Freeing it frees its child handles
// too, so the error handle is then refused.
TEST_F(EmuTest, FreeingTheEnvironmentFreesItsHandles) {
  // The 8.0 way to an environment.
  OCIEnv* env = nullptr;
  OCIError* error = nullptr;
  ASSERT_EQ(OCIInitialize(OCI_THREADED | OCI_OBJECT, nullptr, nullptr, nullptr, nullptr), OCI_SUCCESS);
  ASSERT_EQ(OCIEnvInit(&env, OCI_ENV_NO_MUTEX, 0, nullptr), OCI_SUCCESS);
  ASSERT_EQ(OCIHandleAlloc(env, reinterpret_cast<void**>(&error), OCI_HTYPE_ERROR, 0, nullptr), OCI_SUCCESS);
  EXPECT_EQ(OCIHandleFree(env, OCI_HTYPE_ENV), OCI_SUCCESS);
  EXPECT_EQ(OCIHandleFree(error, OCI_HTYPE_ERROR), OCI_INVALID_HANDLE);
}

// A connect string may be an alias in any case, a name with a domain suffix, an alias with blanks
// around it, a database file path, or a descriptor with the FILE protocol. An empty string, an
// unknown name or a missing file give 12154.
TEST_F(EmuTest, AttachResolvesAliasesDescriptorsAndFiles) {
  struct TCase {
    std::string Connect;
    int Error; // 0: attaches
  };
  const TCase cases[] = {
      {"TESTDB", 0},
      {"testdb.world", 0},
      {" TESTDB ", 0},
      {FDatabase, 0},
      {"(DESCRIPTION=(ADDRESS=(PROTOCOL=FILE)(PATH=" + FDatabase + ")))", 0},
      {"", 12154},
      {"NOSUCH", 12154},
      {FFolder + "/none.db", 12154},
      {"MISSING", 1034}, // the alias is known, its database is not up
      {"REMOTE", 12560}, // no network protocol here
  };
  for (const TCase& c : cases) {
    OCIServer* server = nullptr;
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&server), OCI_HTYPE_SERVER, 0, nullptr);
    const sword status =
        OCIServerAttach(server, FError, Text(c.Connect), static_cast<sb4>(c.Connect.size()), 0);
    // The code is read only on failure, because a successful attach leaves no record to compare.
    EXPECT_EQ(status, c.Error == 0 ? OCI_SUCCESS : OCI_ERROR) << c.Connect;
    EXPECT_EQ(c.Error == 0 ? 0 : ErrorCode(), c.Error) << c.Connect;
    // Freed each pass, so every case attaches from a fresh server handle.
    OCIHandleFree(server, OCI_HTYPE_SERVER);
  }
  TLogon logon;
  // Logon reports the same resolution failure, and ErrorText gives its full message.
  EXPECT_EQ(Logon(logon, ""), OCI_ERROR);
  EXPECT_EQ(ErrorText(), "ORA-12154: TNS:could not resolve service name");
}

// User names fold to upper case; passwords are compared exactly. A wrong password, an empty
// password or an unknown user give 1017, and an unknown credentials kind gives 24300.
TEST_F(EmuTest, LogonChecksTheAccount) {
  struct TCase {
    const char* User;
    const char* Password;
    ub4 Credentials;
    int Error;
  };
  const TCase cases[] = {
      {"scott", "tiger", OCI_CRED_RDBMS, 0},
      {"SCOTT", "tiger", OCI_CRED_RDBMS, 0},    // names fold to upper case
      {"Scott", "TIGER", OCI_CRED_RDBMS, 1017}, // passwords do not
      {"scott", "", OCI_CRED_RDBMS, 1017},
      {"nobody", "tiger", OCI_CRED_RDBMS, 1017},
      {"scott", "tiger", 7, 24300}, // no such kind of credentials
  };
  for (const TCase& c : cases) {
    TLogon logon;
    const sword status = Logon(logon, "TESTDB", c.User, c.Password, c.Credentials);
    EXPECT_EQ(status, c.Error == 0 ? OCI_SUCCESS : OCI_ERROR) << c.User << "/" << c.Password;
    EXPECT_EQ(c.Error == 0 ? 0 : ErrorCode(), c.Error) << c.User << "/" << c.Password;
  }
  TLogon logon;
  // A wrong password, checked against the exact message text.
  Logon(logon, "TESTDB", "scott", "lion");
  EXPECT_EQ(ErrorText(), "ORA-01017: invalid username/password; logon denied");
}

TEST_F(EmuTest, SessionEndAndDetachSucceedAfterLogon) {
  TLogon logon = LogonOk();
  // Ending the session and detaching both succeed, after which the logon's service context runs
  // nothing.
  EXPECT_EQ(OCISessionEnd(logon.Service, FError, logon.Session, 0), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(OCIServerDetach(logon.Server, FError, 0), OCI_SUCCESS) << ErrorText();
  // A session that has ended runs nothing.
  OCIStmt* stmt = Prepare("SELECT 1");
  EXPECT_EQ(Execute(logon, stmt), OCI_ERROR);
}

// With OCI_CRED_EXT, the logon takes the effective operating system user. It is refused until an
// account of that name exists, and the user name and password given are ignored.
TEST_F(EmuTest, ExternalCredentialsTakeTheOperatingSystemAccount) {
  const passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr);
  TLogon refused;
  EXPECT_EQ(Logon(refused, "TESTDB", "", "", OCI_CRED_EXT), OCI_ERROR);
  EXPECT_EQ(ErrorText(), "ORA-01017: invalid username/password; logon denied");

  // The password stored is never checked on an external logon.
  AddAccount(FDatabase, entry->pw_name, "whatever");
  TLogon logon;
  // A user name and password set on the session play no part.
  EXPECT_EQ(Logon(logon, "TESTDB", "scott", "wrong", OCI_CRED_EXT), OCI_SUCCESS) << ErrorText();
}

// The banner is cut to fit the buffer with its terminator: 8 bytes give the 7 characters
// "Oracle8". The full banner is reachable through a service context or a server handle.
TEST_F(EmuTest, ServerVersionIsAnOracle8iBanner) {
  TLogon logon = LogonOk();
  OraText shortBuffer[8];
  ASSERT_EQ(OCIServerVersion(logon.Service, FError, shortBuffer, sizeof shortBuffer, OCI_HTYPE_SVCCTX),
            OCI_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(shortBuffer), "Oracle8");
  OraText buffer[512];
  ASSERT_EQ(OCIServerVersion(logon.Server, FError, buffer, sizeof buffer, OCI_HTYPE_SERVER), OCI_SUCCESS);
  // rfind with position 0 is a starts-with test.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)).rfind("Oracle8i", 0), 0u) << buffer;
  EXPECT_NE(std::string(reinterpret_cast<char*>(buffer)).find("8.1.7.0.0"), std::string::npos);
}

// OCIEMU_BANNER picks the banner. "Oracle7" gives a 7.3.4 banner, while an empty setting and
// "Oracle8i" give the default. Any other value makes the logon fail with 1034.
TEST_F(EmuTest, TheBannerSettingClaimsAnOracle7Server) {
  struct TCase {
    const char* Setting;
    const char* Banner; // nullptr: the attach fails
  };
  const TCase cases[] = {
      {"Oracle7", "Oracle7 Server Release 7.3.4.0.0 - Production"},
      {"", "Oracle8i Enterprise Edition Release 8.1.7.0.0 - Production"},
      {"Oracle8i", "Oracle8i Enterprise Edition Release 8.1.7.0.0 - Production"},
      {"Oracle9", nullptr},
  };
  for (const TCase& c : cases) {
    // The variable is removed before the version is queried, yet the banner still follows it, so
    // the banner is fixed at logon. Removing it also keeps later cases and tests unaffected.
    setenv("OCIEMU_BANNER", c.Setting, 1);
    TLogon logon;
    const sword status = Logon(logon);
    unsetenv("OCIEMU_BANNER");
    if (c.Banner == nullptr) {
      EXPECT_EQ(status, OCI_ERROR) << c.Setting;
      EXPECT_EQ(ErrorCode(), 1034) << c.Setting;
      continue;
    }
    ASSERT_EQ(status, OCI_SUCCESS) << c.Setting << ": " << ErrorText();
    OraText buffer[512];
    ASSERT_EQ(OCIServerVersion(logon.Service, FError, buffer, sizeof buffer, OCI_HTYPE_SVCCTX), OCI_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), c.Banner) << c.Setting;
  }
}

TEST(OciLibrary, CarriesFileVersion817) {
  TFileVersionInfo info;
  ASSERT_TRUE(info.LoadFromFile(OCI_LIBRARY));
  // value_or("") turns a missing version value into an empty string, so the test fails with a
  // comparison instead of reading an empty optional.
  EXPECT_EQ(info.QueryValue("\\StringFileInfo\\040904B0\\FileVersion").value_or(""), "8.1.7.0.0");
}

// The OCI 7 calls the library exports besides the OCI ones.
const std::set<std::string> Oci7Exports = {
    "opinit", "olog",    "ologof", "ocom",   "orol",   "obreak",   "oerhms", "oopen", "oclose", "oparse",
    "obndrv", "obindps", "oexn",   "odescr", "odefin", "odefinps", "ofen",   "ocan",  "ogetpi", "osetpi"};

// Opens the built library with dlopen and requires each named OCI entry point and each OCI 7
// export. It then calls a few of them through dlsym pointers. Last, it lists the defined dynamic
// symbols with nm and requires every one to be an entry point.
TEST(OciLibrary, ExportsTheEntryPointsAndNothingElse) {
  void* library = dlopen(OCI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* name : {"OCIEnvCreate",     "OCIInitialize",      "OCIEnvInit",
                           "OCIHandleAlloc",   "OCIHandleFree",      "OCIErrorGet",
                           "OCIServerAttach",  "OCIServerDetach",    "OCIAttrSet",
                           "OCIAttrGet",       "OCISessionBegin",    "OCISessionEnd",
                           "OCIServerVersion", "OCITransCommit",     "OCITransRollback",
                           "OCIStmtPrepare",   "OCIParamGet",        "OCIBindByName",
                           "OCIStmtExecute",   "OCIDefineByPos",     "OCIDefineArrayOfStruct",
                           "OCIStmtFetch",     "OCIDescriptorAlloc", "OCIDescriptorFree",
                           "OCIBreak",         "OCISvcCtxToLda",     "ociemu_inject"})
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  for (const std::string& name : Oci7Exports)
    EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;

  // The library finds its Oracle home from its own place: the build's home
  // knows the alias QUADRIVIO (whose database may not be created yet).
  auto envCreate = reinterpret_cast<OCIEnvCreate_t*>(dlsym(library, "OCIEnvCreate"));
  auto handleAlloc = reinterpret_cast<OCIHandleAlloc_t*>(dlsym(library, "OCIHandleAlloc"));
  auto handleFree = reinterpret_cast<OCIHandleFree_t*>(dlsym(library, "OCIHandleFree"));
  auto attach = reinterpret_cast<OCIServerAttach_t*>(dlsym(library, "OCIServerAttach"));
  auto errorGet = reinterpret_cast<OCIErrorGet_t*>(dlsym(library, "OCIErrorGet"));
  auto opinitCall = reinterpret_cast<opinit_t*>(dlsym(library, "opinit"));
  // opinit(0) must return 0.
  EXPECT_EQ(opinitCall(0), 0);
  OCIEnv* env = nullptr;
  OCIError* error = nullptr;
  OCIServer* server = nullptr;
  ASSERT_EQ(envCreate(&env, 11, nullptr, nullptr, nullptr, nullptr, 0, nullptr), OCI_SUCCESS);
  handleAlloc(env, reinterpret_cast<void**>(&error), OCI_HTYPE_ERROR, 0, nullptr);
  handleAlloc(env, reinterpret_cast<void**>(&server), OCI_HTYPE_SERVER, 0, nullptr);
  // Removes any configured location so the alias can be found only through the library's own home.
  unsetenv("TNS_ADMIN");
  // Either the attach succeeds or it fails with 1034. Any other code, such as an unresolved alias,
  // fails the test.
  if (attach(server, error, reinterpret_cast<const OraText*>("QUADRIVIO"), 9, 0) != OCI_SUCCESS) {
    sb4 code = 0;
    OraText text[512];
    errorGet(error, 1, nullptr, &code, text, sizeof text, OCI_HTYPE_ERROR);
    EXPECT_EQ(code, 1034) << text;
  }
  // Freeing the environment frees the error and server handles with it.
  handleFree(env, OCI_HTYPE_ENV);
  dlclose(library);

  // Everything the dynamic symbol table defines is an entry point.
  std::unique_ptr<FILE, int (*)(FILE*)> nm(popen("nm -D --defined-only " OCI_LIBRARY " 2>/dev/null", "r"),
                                           pclose);
  ASSERT_NE(nm, nullptr);
  char line[512];
  int symbols = 0;
  while (std::fgets(line, sizeof line, nm.get()) != nullptr) {
    // The name is the last space-separated field of an nm line such as "address T OCIEnvCreate";
    // the trailing newline is cut next.
    const std::string symbol = std::string(line).substr(std::string(line).rfind(' ') + 1);
    const std::string name = symbol.substr(0, symbol.find('\n'));
    // The prefix test runs on symbol, which may still end in a newline; a newline at the end does
    // not change a prefix.
    const bool entry = symbol.rfind("OCI", 0) == 0 || name == "ociemu_inject" || Oci7Exports.count(name) == 1;
    EXPECT_TRUE(entry) << symbol;
    ++symbols;
  }
  // nm's stderr goes to /dev/null, so a missing tool shows only as zero lines. The test is then
  // skipped rather than passed on nothing.
  if (symbols == 0) GTEST_SKIP() << "nm is not available";
}
