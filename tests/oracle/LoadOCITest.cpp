// Loading the client and binding its entry points by group; unloading.

#include "tests/oracle/OracleClientFixture.h"

#include <filesystem>
#include <string>

namespace {

using LoadOCITest = OracleClientTest;

// An entry counts as a stub when it is the NotLinkedEntry placeholder of its own type.
template <typename F> bool IsStub(F* entry) {
  return entry == NotLinkedEntry<F>;
}

// Before loading, every entry is a placeholder that throws "OCI function is not linked" when
// called, while the precompiler entries sqllda and sqlld2 are null.
TEST_F(LoadOCITest, BeforeLoadingEveryEntryIsAStubButThePrecompilerOnes) {
  EXPECT_FALSE(IsOCILoaded());
  EXPECT_TRUE(IsStub(OCIEntryPoints.obindps));
  EXPECT_TRUE(IsStub(OCIEntryPoints.OCIHandleAlloc));
  EXPECT_TRUE(IsStub(OCIEntryPoints.OCIDirPathStreamReset));
  EXPECT_EQ(OCIEntryPoints.sqllda, nullptr);
  EXPECT_EQ(OCIEntryPoints.sqlld2, nullptr);
  EXPECT_EQ(PlainMessageOf([] { OCIEntryPoints.opinit(0); }), "OCI function is not linked");
}

TEST_F(LoadOCITest, GroupsAreBoundByTheCallStylesTheClientOffers) {
  struct TCase {
    const char* Library;
    bool ObjectsEnabled;
    bool Oci7;
    bool Oci8;
    bool Objects;
    bool Oci81;
  };
  // 7.3 binds only OCI 7; 8.0.5 adds OCI 8 and objects; 8.1.7 adds 8.1; with OCIObjectsEnabled off
  // the object group stays stubbed; 19.3 binds no OCI 7.
  for (const TCase& c :
       {TCase{FAKE_OCI_734, true, true, false, false, false},
        TCase{FAKE_OCI_805, true, true, true, true, false}, TCase{FAKE_OCI_817, true, true, true, true, true},
        TCase{FAKE_OCI_817, false, true, true, false, true},
        TCase{FAKE_OCI_ANSWERING, true, false, true, true, true}}) {
    SCOPED_TRACE(std::string(c.Library) + (c.ObjectsEnabled ? "" : " without objects"));
    UnloadClient();
    OCIObjectsEnabled = c.ObjectsEnabled;
    OCIDLL = c.Library;
    LoadOCI();
    EXPECT_NE(IsStub(OCIEntryPoints.opinit), c.Oci7);
    EXPECT_NE(IsStub(OCIEntryPoints.OCIHandleAlloc), c.Oci8);
    EXPECT_NE(IsStub(OCIEntryPoints.OCIRefIsNull), c.Objects);
    EXPECT_NE(IsStub(OCIEntryPoints.OCIEnvCreate), c.Oci81);
    // Exports the client lacks are stubs whatever their group; the
    // precompiler entries stay null while their group is not bound.
    EXPECT_TRUE(IsStub(OCIEntryPoints.oparse));
    // sqllda stays null unless the OCI 7 group is bound, and then it becomes the stub.
    EXPECT_EQ(OCIEntryPoints.sqllda, c.Oci7 ? NotLinkedEntry<sqllda_t> : nullptr);
    EXPECT_TRUE(IsStub(OCIEntryPoints.OCIStmtExecute));
  }
}

TEST_F(LoadOCITest, OciEightOneEntryOfAnEightZeroClientIsNotLinked) {
  OCIDLL = FAKE_OCI_805;
  LoadOCI();
  OCIEnv* env = nullptr;
  // An entry of a group that is not bound throws when called, instead of jumping to an empty
  // address.
  EXPECT_EQ(PlainMessageOf([&] {
              OCIEntryPoints.OCIEnvCreate(&env, OCI_OBJECT, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
            }),
            "OCI function is not linked");
  EXPECT_EQ(PlainMessageOf([] { OCIEntryPoints.OCIStmtFetch(nullptr, nullptr, 1, OCI_FETCH_NEXT, 0); }),
            "OCI function is not linked");
}

TEST_F(LoadOCITest, OciSevenCallsOfALaterClientAreNotLinked) {
  OCIDLL = FAKE_OCI_ANSWERING;
  // An application's choice of OCI73 is kept even though the 19.3 client binds no OCI 7 group, so
  // opinit throws.
  OCICallStyle = OCI73;
  LoadOCI();
  EXPECT_EQ(OCICallStyle, OCI73) << "the application's choice";
  EXPECT_EQ(PlainMessageOf([] { OCIEntryPoints.opinit(0); }), "OCI function is not linked");
}

TEST_F(LoadOCITest, LibrariesTheClientNeedsAreFoundInItsOwnFolder) {
  // The client and the two libraries it depends on share one folder, and it loads without anything
  // else being added.
  const std::string folder =
      MakeHome("instantclient",
               {{FAKE_OCI_NEEDING, "libclntsh.so.19.1"},
                {FAKE_OCI_NEEDED, std::filesystem::path(FAKE_OCI_NEEDED).filename().c_str()},
                {FAKE_OCI_NEEDED_CORE, std::filesystem::path(FAKE_OCI_NEEDED_CORE).filename().c_str()}},
               "");
  OCIDLL = folder + "/libclntsh.so.19.1";
  LoadOCI();
  EXPECT_TRUE(IsOCILoaded());
  EXPECT_EQ(FakeCalls(), "") << "the client calls into what it needs";
}

TEST_F(LoadOCITest, LibraryTheLoaderRefusesIsNamedAndForgotten) {
  OCIDLL = FAKE_OCI_BROKEN;
  // The loader's refusal names the library and clears OCIDLL, so the next load detects again.
  EXPECT_EQ(PlainMessageOf([] { LoadOCI(); }), std::string("Cannot load OCI DLL: ") + FAKE_OCI_BROKEN);
  EXPECT_EQ(OCIDLL, "");
  EXPECT_FALSE(IsOCILoaded());
}

// Found through the loader's search path, its version read, and only then
// refused.
TEST_F(LoadOCITest, ChosenHomeComesFirstOnPathOnlyAmongSeveralHomes) {
  const std::string home0 = MakeHome("home0", {{FAKE_OCI_817, "oci.so"}});
  const std::string home1 = MakeHome("home1", {{FAKE_OCI_805, "oci.so"}});
  const std::string homes = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE]\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE\\ALL_HOMES\\ID0]\n\"PATH\"=\"" +
                            home0 + "\"\n";
  ::setenv("PATH", "/usr/bin", 1);
  WriteRegistry(homes);
  LoadOCI();
  // With only one home, PATH is left untouched.
  EXPECT_EQ(GetEnvironmentVariable("PATH"), "/usr/bin");

  UnloadClient();
  WriteRegistry(homes + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE\\ALL_HOMES\\ID1]\n\"PATH\"=\"" + home1 +
                "\"\n");
  LoadOCI();
  // With two homes, the chosen one, ID1 (the last found and so the default), has its bin folder
  // put in front of PATH with a colon.
  EXPECT_EQ(GetEnvironmentVariable("PATH"), home1 + "/bin:/usr/bin");
}

TEST_F(LoadOCITest, UnloadReturnsToTheStartAndTheNextInitLoadsAgain) {
  const std::string home = MakeHome("home", {{FAKE_OCI_817, "oci.so"}});
  UseOracleHome(home);
  InitOCI();
  ASSERT_TRUE(OCIInited);

  // UnloadClient frees the environment, unbinds every entry and clears each detected value back to
  // its starting state.
  UnloadClient();
  EXPECT_FALSE(IsOCILoaded());
  EXPECT_FALSE(OCIInited);
  EXPECT_EQ(hOCIEnv, nullptr);
  EXPECT_EQ(hOCIError(), nullptr);
  EXPECT_EQ(OCIDLL, "");
  EXPECT_EQ(OCIVersionSt, "");
  EXPECT_EQ(OracleHomePath, "");
  EXPECT_EQ(OCIVersion, 0);
  EXPECT_EQ(OCICallStyle, 0);
  EXPECT_EQ(PossibleOCICallStyles, 0);
  EXPECT_TRUE(IsStub(OCIEntryPoints.OCIHandleAlloc));
  EXPECT_EQ(OCIEntryPoints.sqllda, nullptr);

  // The next InitOCI detects and loads the client again, finding the same library.
  InitOCI();
  EXPECT_TRUE(IsOCILoaded());
  EXPECT_TRUE(OCIInited);
  EXPECT_EQ(OCIDLL, home + "/bin/oci.so");
}

} // namespace
