// Finding the client: homes in the registry, the library in a home, presets,
// the version gate and the failures that name what was tried.

#include "tests/oracle/OracleClientFixture.h"

#include <string>

namespace {

using DetectOCITest = OracleClientTest;

// With an empty registry and no preset OCIDLL there is no candidate path to name, so the failure
// message ends right after the colon, and OCIDLL is left empty.
TEST_F(DetectOCITest, WithoutOracleKeyOrPresetNothingWasTried) {
  WriteRegistry("");
  EXPECT_EQ(PlainMessageOf([] { DetectOCI(); }), "Cannot find OCI DLL: ");
  EXPECT_EQ(OCIDLL, "");
}

// The homes are keys ID0 and ID2 with no DEFAULT_HOME value, so the default is the last one found,
// index 2, and its 8.1.7 library is the one chosen.
TEST_F(DetectOCITest, WithoutDefaultHomeTheLastHomeFoundIsTheDefault) {
  const std::string home0 = MakeHome("home0", {{FAKE_OCI_805, "oci.so"}});
  const std::string home2 = MakeHome("home2", {{FAKE_OCI_817, "oci.so"}});
  WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE]\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE\\ALL_HOMES\\ID0]\n\"PATH\"=\"" +
                home0 +
                "\"\n\"NAME\"=\"OraHome805\"\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE\\ALL_HOMES\\ID2]\n\"PATH\"=\"" +
                home2 + "/\"\n\"NAME\"=\"OraHome81\"\n");
  DetectOCI();
  // OracleHomeCount counts the homes found (2), while the arrays are indexed by the number in the
  // key's name, so index 2 is used though only two homes exist.
  EXPECT_EQ(OracleHomeCount, 2);
  EXPECT_EQ(DefaultOracleHome, 2);
  EXPECT_EQ(OracleHomePaths[0], home0);
  // No ID1 key exists, so slot 1 is left empty rather than being filled by the next home found.
  EXPECT_EQ(OracleHomePaths[1], "");
  // The stored registry path keeps its trailing slash; only OracleHomePath, derived from it, drops
  // the slash.
  EXPECT_EQ(OracleHomePaths[2], home2 + "/");
  EXPECT_EQ(OracleHomeNames[2], "OraHome81");
  // One trailing "/" of the home's path goes.
  EXPECT_EQ(OracleHomePath, home2);
  // The library is looked for in the home's bin folder, and its version comes from the file, here
  // 8.1.7.0.0.
  EXPECT_EQ(OCIDLL, home2 + "/bin/oci.so");
  EXPECT_EQ(OCIVersionSt, "8.1.7.0.0");
}

// DEFAULT_HOME "orahome805" matches NAME "OraHome805" whatever the case, so home 0 is chosen over
// the later home 1, and its 8.0.5 client gives OCIVersion 2.
TEST_F(DetectOCITest, DefaultHomeIsChosenByNameWithoutRegardToCase) {
  const std::string home0 = MakeHome("home0", {{FAKE_OCI_805, "oci.so"}});
  const std::string home1 = MakeHome("home1", {{FAKE_OCI_817, "oci.so"}});
  WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE]\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE\\ALL_HOMES]\n\"DEFAULT_HOME\"=\"orahome805\"\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE\\ALL_HOMES\\ID0]\n\"PATH\"=\"" +
                home0 +
                "\"\n\"NAME\"=\"OraHome805\"\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE\\ALL_HOMES\\ID1]\n\"PATH\"=\"" +
                home1 + "\"\n\"NAME\"=\"OraHome81\"\n");
  DetectOCI();
  EXPECT_EQ(DefaultOracleHome, 0);
  EXPECT_EQ(OCIDLL, home0 + "/bin/oci.so");
  EXPECT_EQ(OCIVersion, 2);
}

TEST_F(DetectOCITest, HomeNumberPicksItsKeyAndNamesAMissingOne) {
  const std::string home0 = MakeHome("home0", {{FAKE_OCI_805, "oci.so"}});
  const std::string home1 = MakeHome("home1", {{FAKE_OCI_817, "oci.so"}});
  WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE]\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE\\ALL_HOMES\\ID0]\n\"PATH\"=\"" +
                home0 +
                "\"\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE\\ALL_HOMES\\ID1]\n\"PATH\"=\"" +
                home1 + "\"\n");
  // HomeNumber is one more than the key's index: 1 selects ID0, whose 8.0.5 library is chosen over
  // ID1's.
  HomeNumber = 1;
  DetectOCI();
  EXPECT_EQ(OCIDLL, home0 + "/bin/oci.so");

  // Clearing OCIDLL makes the next DetectOCI search again instead of taking the library found
  // before as a preset.
  OCIDLL.clear();
  // HomeNumber 3 asks for key ID2, which is absent, so the message names "Home2" and OCIDLL stays
  // empty.
  HomeNumber = 3;
  EXPECT_EQ(PlainMessageOf([] { DetectOCI(); }), "Cannot find OCI DLL: in Home2");
  EXPECT_EQ(OCIDLL, "");
}

// The bin folder has no oci.so, so the numbered libraries compete: ora805 beats ora73, and
// oracore.so, which carries no number, is passed over.
TEST_F(DetectOCITest, HighestNumberedLibraryWinsWhenThereIsNoOciLibrary) {
  const std::string home = MakeHome(
      "home", {{FAKE_OCI_734, "ora73.so"}, {FAKE_OCI_805, "ora805.so"}, {FAKE_OCI_NONE, "oracore.so"}});
  UseOracleHome(home);
  DetectOCI();
  EXPECT_EQ(OCIDLL, home + "/bin/ora805.so");
  EXPECT_EQ(OCIVersionSt, "8.0.5.0.0");
}

// An oci.so in bin is chosen even when a numbered library is also present.
TEST_F(DetectOCITest, OciLibraryIsPreferredToNumberedOnes) {
  const std::string home = MakeHome("home", {{FAKE_OCI_805, "ora805.so"}, {FAKE_OCI_817, "oci.so"}});
  UseOracleHome(home);
  DetectOCI();
  EXPECT_EQ(OCIDLL, home + "/bin/oci.so");
}

TEST_F(DetectOCITest, OracleHomeLibFolderHoldsItsClient) {
  // The empty-named client sits in the home's lib folder, and libclntsh.so is a link to it.
  const std::string home = MakeHome("home", {{FAKE_OCI_NONE, "libclntsh.so.19.1"}}, "lib");
  std::filesystem::create_symlink("libclntsh.so.19.1", home + "/lib/libclntsh.so");
  UseOracleHome(home);
  DetectOCI();
  EXPECT_EQ(OCIDLL, home + "/lib/libclntsh.so");
  EXPECT_EQ(OracleHomePath, home);
  // The client has no version section, so its version is read from the name of the link's target,
  // 19.1, padded with zeros to five parts.
  EXPECT_EQ(OCIVersionSt, "19.1.0.0.0") << "the numbers of the file the link leads to";
}

// A preset OCIDLL that names ociw32.so in a BIN folder makes the folder above BIN the home and
// allows only the OCI 7.3 call style; OCIVersion stays 0 and lite mode stays off.
TEST_F(DetectOCITest, PresetOciw32InBinFolderIsOci7Only) {
  MakeHome("client", {{FAKE_OCI_NONE, "ociw32.so"}}, "BIN");
  WriteRegistry("");
  OCIDLL = (FFolder / "client" / "BIN" / "ociw32.so").string();
  DetectOCI();
  EXPECT_EQ(OracleHomePath, (FFolder / "client").string());
  EXPECT_EQ(PossibleOCICallStyles, CallStyleBit(OCI73));
  EXPECT_EQ(OCICallStyle, OCI73);
  EXPECT_EQ(OCIVersion, 0);
  EXPECT_FALSE(OCILite);
}

TEST_F(DetectOCITest, VersionDecidesCallStyles) {
  struct TCase {
    const char* Library;
    std::uint8_t Version;
    std::uint8_t Styles;
  };
  const std::uint8_t oci7 = CallStyleBit(OCI73), oci8 = CallStyleBit(OCI80), oci81 = CallStyleBit(OCI81);
  // Clients from 9 on are of the 8.1 class without the OCI 7 calls.
  for (const TCase& c : {TCase{FAKE_OCI_734, 1, oci7}, TCase{FAKE_OCI_805, 2, std::uint8_t(oci7 | oci8)},
                         TCase{FAKE_OCI_817, 3, std::uint8_t(oci7 | oci8 | oci81)},
                         TCase{FAKE_OCI_901, 3, std::uint8_t(oci8 | oci81)},
                         TCase{FAKE_OCI_ANSWERING, 3, std::uint8_t(oci8 | oci81)}}) {
    SCOPED_TRACE(c.Library);
    // Each case unloads first so that detection starts from scratch with OCIDLL preset to the
    // library's path.
    UnloadClient();
    OCIDLL = c.Library;
    DetectOCI();
    EXPECT_EQ(OCIVersion, c.Version);
    EXPECT_EQ(PossibleOCICallStyles, c.Styles);
    // The chosen style is OCI73 only for version 1; every later client starts with OCI80, even
    // when OCI81 is also possible.
    EXPECT_EQ(OCICallStyle, c.Version == 1 ? OCI73 : OCI80);
  }
}

TEST_F(DetectOCITest, LibraryWithoutVersionSectionIsAskedElseItsNameTells) {
  struct TCase {
    const char* Library;
    const char* FileName;
    std::string Version;
  };
  int clients = 0;
  // The answering client's own report (19.3) wins over its file name (12.1); a library without a
  // version section falls back to its name, cut to five parts ("11.2.0.4.0.1" gives 11.2.0.4.0); a
  // version section wins over the name.
  for (const TCase& c : {TCase{FAKE_OCI_ANSWERING, "libclntsh.so.12.1", "19.3.0.0.0"},
                         TCase{FAKE_OCI_NONE, "libclntsh.so.19.1", "19.1.0.0.0"},
                         TCase{FAKE_OCI_NONE, "libclntsh.so.11.2.0.4.0.1", "11.2.0.4.0"},
                         TCase{FAKE_OCI_817, "libclntsh.so.19.1", "8.1.7.0.0"}}) {
    SCOPED_TRACE(std::string(c.Library) + " as " + c.FileName);
    UnloadClient();
    // An empty subfolder puts the library directly in the client's folder, which then becomes the
    // home.
    const std::string folder = MakeHome("client" + std::to_string(++clients), {{c.Library, c.FileName}}, "");
    OCIDLL = folder + "/" + c.FileName;
    DetectOCI();
    EXPECT_EQ(OCIVersionSt, c.Version);
    EXPECT_EQ(OracleHomePath, folder) << "an Instant Client's folder is its home";
  }
  // Names whose number cannot be read, such as "19.x" and "19.", and a name with no number at all,
  // make detection fail, and the message names the library.
  for (const char* fileName : {"libclntsh.so.19.x", "libclntsh.so.19.", "libclntsh.so"}) {
    SCOPED_TRACE(fileName);
    const std::string library =
        MakeHome(std::string("bad-") + fileName, {{FAKE_OCI_NONE, fileName}}, "") + "/" + fileName;
    OCIDLL = library;
    EXPECT_EQ(PlainMessageOf([] { DetectOCI(); }), "Cannot find OCI DLL: " + library);
  }
}

TEST_F(DetectOCITest, VersionTextsCompareByTheirNumbers) {
  struct TCase {
    const char* A;
    const char* B;
    int Sign;
  };
  // Parts are compared as numbers, so 10 beats 4; missing parts count as zero ("8.1" equals
  // "8.1.0.0.0"); trailing text such as " Lite" is ignored; an empty text is below "9"; reading
  // stops at a part that does not start with a digit, so "x.1" equals "0".
  for (const TCase& c : {TCase{"19.1.0.0.0", "8.1.4.0.0", 1}, TCase{"8.1.10.0.0", "8.1.4.0.0", 1},
                         TCase{"8.0.4.0.0", "8.0.5.0.0", -1}, TCase{"8.1", "8.1.0.0.0", 0},
                         TCase{"8.1.7.0.0 Lite", "8", 1}, TCase{"", "9", -1}, TCase{"x.1", "0", 0}}) {
    SCOPED_TRACE(std::string(c.A) + " : " + c.B);
    const int result = CompareVersions(c.A, c.B);
    // Only the sign of CompareVersions is checked, so any positive or negative size is accepted.
    EXPECT_EQ((result > 0) - (result < 0), c.Sign);
  }
}

TEST_F(DetectOCITest, ApplicationsChoiceOfOci7Stays) {
  OCIDLL = FAKE_OCI_817;
  // An OCI73 style that the application sets before detection is kept even for an 8.1.7 client, so
  // CheckOCI80 then refuses.
  OCICallStyle = OCI73;
  DetectOCI();
  EXPECT_EQ(OCICallStyle, OCI73);
  EXPECT_EQ(PlainMessageOf([] { CheckOCI80(); }), "Need Oracle 8 Call Interface");
}

TEST_F(DetectOCITest, FailuresNameWhatWasTriedAndClearTheLibrary) {
  const std::string empty = MakeHome("empty", {});
  const std::string unversioned = MakeHome("unversioned", {{FAKE_OCI_NONE, "oci.so"}});
  const std::string ancient = MakeHome("ancient", {{FAKE_OCI_723, "oci.so"}});
  struct TCase {
    std::string Home;
    std::string Message;
  };
  // An empty bin reports the pattern it searched; an oci.so with neither a version section nor a
  // number in its name reports that file; a 7.2.3 client is refused by the version gate. Every
  // case clears OCIDLL.
  for (const TCase& c : {TCase{empty, "Cannot find OCI DLL: " + empty + "/bin/*.*"},
                         TCase{unversioned, "Cannot find OCI DLL: " + unversioned + "/bin/oci.so"},
                         TCase{ancient, "OCI version 7.2.3.0.0 is not supported"}}) {
    UseOracleHome(c.Home);
    EXPECT_EQ(PlainMessageOf([] { DetectOCI(); }), c.Message);
    EXPECT_EQ(OCIDLL, "");
  }
}

TEST_F(DetectOCITest, RegistryValueOfHundredBytesOrMoreIsAbsent) {
  const std::string named = MakeHome("named", {{FAKE_OCI_805, "oci.so"}});
  const std::string fallback = MakeHome("fallback", {{FAKE_OCI_817, "oci.so"}});
  const std::string library = named + "/bin/oci.so";
  // Trailing blanks make the value long and are trimmed once it is read.
  for (const auto& [size, expected] : {std::pair{99, library}, std::pair{100, fallback + "/bin/oci.so"}}) {
    SCOPED_TRACE(size);
    // The path must be shorter than 99 bytes, or the size of the padding below would underflow.
    ASSERT_LT(library.size(), 99u);
    const std::string value = library + std::string(size - library.size(), ' ');
    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE]\n\"OCIDLL\"=\"" + value + "\"\n\"ORACLE_HOME\"=\"" +
                  fallback + "\"\n");
    OCIDLL.clear();
    DetectOCI();
    EXPECT_EQ(OCIDLL, expected);
  }
}

TEST_F(DetectOCITest, LiteModeNeedsUpperCaseYes) {
  const std::string home = MakeHome("home", {{FAKE_OCI_817, "oci.so"}});
  // Lite mode is turned on only by a value that begins with upper-case "YES", so "YES please"
  // counts and "yes" does not.
  for (const auto& [value, lite] : {std::pair{"YES please", true}, std::pair{"yes", false}}) {
    SCOPED_TRACE(value);
    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE]\n\"ORACLE_HOME\"=\"" + home + "\"\n\"OLITE\"=\"" +
                  value + "\"\n");
    OCIDLL.clear();
    DetectOCI();
    EXPECT_EQ(OCILite, lite);
  }
}

TEST_F(DetectOCITest, LibraryWithoutFolderIsFoundThroughTheLoaderSearchPath) {
  const std::string name = std::filesystem::path(FAKE_OCI_817).filename().string();
  // The blank and tab around the registry's OCIDLL are trimmed away, leaving a bare file name.
  WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE]\n\"OCIDLL\"=\" " + name + "\t\"\n");
  // LoadOCI runs detection itself; a name without a folder is left to the loader's search path, so
  // OracleHomePath stays empty, yet the version is still read.
  LoadOCI();
  EXPECT_EQ(OCIDLL, name);
  EXPECT_EQ(OracleHomePath, "");
  EXPECT_EQ(OCIVersionSt, "8.1.7.0.0");
  EXPECT_TRUE(IsOCILoaded());
}

} // namespace
