// The Oracle login dialog without its form: the servers it offers, read from
// the client's tnsnames.ora or from the history in the registry, and what it
// does while no form class is installed (this executable has no Qt).

#include "dataaccess/oracle/OraConnectDialog.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/base/ClassRegistry.h"
#include "framework/base/StringList.h"
#include "framework/win/Registry.h"
#include "tests/oracle/OracleClientFixture.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScriptedMessages.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The dialog reads and writes its server history as values under this key.
const std::string HistoryKey = std::string(ConnectKeyPath) + "Connect";

class OraConnectDialogTest : public OracleClientTest {
protected:
  // A home with a client that the loader finds through ORACLE_HOME.
  std::string ClientHome() {
    // The home holds the fake client library as oci.so, and setting ORACLE_HOME lets the loader
    // find it there.
    const std::string home = MakeHome("home", {{FAKE_OCI_817, "oci.so"}});
    UseOracleHome(home);
    return home;
  }

  // Writes <home>/<folder>/admin/tnsnames.ora.
  static void WriteAliases(const std::string& home, const std::string& folder, const std::string& text) {
    // create_directories does nothing for folders that already exist, so a case can rewrite the
    // file in the same home.
    const fs::path admin = fs::path(home) / folder / "admin";
    fs::create_directories(admin);
    // Binary mode keeps byte-order marks, control bytes and line ends exactly as given. The
    // temporary stream closes at the end of the statement, so the file is complete before the
    // dialog reads it.
    std::ofstream(admin / "tnsnames.ora", std::ios::binary) << text;
  }

  static void StoreHistory(const std::map<std::string, std::string>& values) {
    TRegistry registry;
    // OpenKey with true creates the key. A failed ASSERT returns only from this helper, not from
    // the test.
    ASSERT_TRUE(registry.OpenKey(HistoryKey, true));
    for (const auto& [name, value] : values)
      registry.WriteString(name, value);
  }

  // The dialog's string list is copied into a vector so whole lists can be compared with
  // EXPECT_EQ.
  std::vector<std::string> ServerList() {
    TStringList list;
    Dialog.GetServerList(list);
    std::vector<std::string> servers;
    for (int i = 0; i < list.Count(); ++i)
      servers.push_back(list.Strings(i));
    return servers;
  }

  // Any message box the dialog shows is recorded here and answered with a scripted result instead
  // of being displayed.
  TScriptedMessages Messages;
  TConnectDialog Dialog{nullptr};
};

using TNames = std::vector<std::string>;

// Files edited by hand or written by tools on other platforms have flaws:
// one in one place must not take away the aliases elsewhere in the file.
TEST_F(OraConnectDialogTest, AliasesAreTheNamesBeforeEachTopLevelEqualSign) {
  // Only names before a top-level equal sign count, whatever is nested in parentheses or after a
  // hash sign. A trailing WORLD domain is dropped whatever its case, comma-separated names before
  // one description are listed separately, and a name with no equal sign is dropped.
  const struct {
    const char* what;
    std::string text;
    TNames names;
  } cases[] = {
      {"two entries between comment lines, nested addresses",
       "# the first (with = and parentheses in its comment)\n"
       "ORCL =\n"
       "  (DESCRIPTION =\n"
       "    (ADDRESS_LIST =\n"
       "      (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521))\n"
       "      (ADDRESS = (PROTOCOL = TCP)(HOST = db2)(PORT = 1521)))\n"
       "    (CONNECT_DATA = (SID = ORCL)))\n"
       "# NOTANALIAS = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)))\n"
       "test=(DESCRIPTION=(ADDRESS=(PROTOCOL=FILE)(PATH=/tmp/t.db)))\n"
       "#\n",
       {"ORCL", "test"}},
      {"a WORLD domain is dropped in any case",
       "SALES.WORLD = (DESCRIPTION = (SID = S))\nhr.world=(x)\n",
       {"SALES", "hr"}},
      {"dashes, other domains and numbers are kept",
       "sales-db.example.com = (DESCRIPTION = (SID = S))\nORA-8.acme.WORLD = (x)\nprod2 = (x)\n",
       {"sales-db.example.com", "ORA-8.acme", "prod2"}},
      {"names that share a description",
       "QUADRIVIO, talmora-db =\n  (DESCRIPTION = (SID = Q))\n",
       {"QUADRIVIO", "talmora-db"}},
      {"a name without its description is not listed", "ORCL = (x)\nDANGLING\n", {"ORCL"}},
      {"only comments", "# ORCL = (x)\n\n   # TEST = (y)", {}},
      {"an empty file", "", {}},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBFORCL = (x)\nTEST = (y)\n", {"ORCL", "TEST"}},
      {"a byte-order mark before a comment", "\xEF\xBB\xBF# aliases\nORCL = (x)\n", {"ORCL"}},
      {"a stray parenthesis after a description",
       "ORCL = (x))\nTEST = (y)\nPROD = (z)\n",
       {"ORCL", "TEST", "PROD"}},
      {"a stray parenthesis before the first alias", ")\nORCL = (x)\n", {"ORCL"}},
      {"a form feed between entries", "ORCL = (x)\n\f\nTEST = (y)\n", {"ORCL", "TEST"}},
      {"control bytes inside a description and between entries",
       "ORCL = (DESCRIPTION = (HOST = db\x01\x1b))\n\x7f\x02TEST\v= (y)\n",
       {"ORCL", "TEST"}},
  };
  const std::string home = ClientHome();
  Dialog.SetReadAliases(true);
  // Every case rewrites the same file and reads it again, so each list comes from that case's text
  // alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAliases(home, "network", c.text);
    EXPECT_EQ(ServerList(), c.names);
  }
}

// The older client's folder is used while it is the only one. Once the newer folder exists it
// takes over, even though the older file is still there.
TEST_F(OraConnectDialogTest, AliasFileOfTheNewerClientFirstThenOfTheOlder) {
  const std::string home = ClientHome();
  Dialog.SetReadAliases(true);
  WriteAliases(home, "net80", "OLDER = (x)\n");
  EXPECT_EQ(ServerList(), TNames{"OLDER"});
  WriteAliases(home, "network", "NEWER = (x)\n");
  EXPECT_EQ(ServerList(), TNames{"NEWER"});
  EXPECT_TRUE(Messages.Shown.empty());
}

// With neither file present, the error names the older client's path and is shown once, as an
// error box with only an OK button.
TEST_F(OraConnectDialogTest, NoAliasFileShowsAnErrorBoxAndTheListStaysEmpty) {
  const std::string home = ClientHome();
  Dialog.SetReadAliases(true);
  Messages.Answer(mrOk);
  EXPECT_EQ(ServerList(), TNames{});
  ASSERT_EQ(Messages.Shown.size(), 1u);
  const TMessageBox& box = Messages.Shown[0];
  EXPECT_EQ(box.Text, "Cannot find " + home + "/net80/admin/tnsnames.ora");
  EXPECT_EQ(box.Caption, "Error");
  EXPECT_EQ(box.Kind, mtError);
  EXPECT_EQ(box.Buttons, mbOK);
}

// The first part shows that a bare library name loads nothing and leaves no home, so no file is
// reported missing. After a home is found, emptying the registry changes nothing; only UnloadOCI
// clears it, and then the loader's error about the empty name escapes ServerList.
TEST_F(OraConnectDialogTest, TheClientIsLookedForOnceAndWithoutAHomeNoAliasesAreRead) {
  Dialog.SetReadAliases(true);
  // A library named without a folder is found, but gives no home.
  const std::string name = fs::path(FAKE_OCI_817).filename().string();
  WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE]\n\"OCIDLL\"=\"" + name + "\"\n");
  EXPECT_EQ(ServerList(), TNames{});
  EXPECT_EQ(OCIDLL, name) << "the client was looked for";
  EXPECT_TRUE(Messages.Shown.empty()) << "no file is missing where there is no home";
  EXPECT_FALSE(IsOCILoaded());

  UnloadOCI();
  const std::string home = ClientHome();
  WriteAliases(home, "network", "ORCL = (x)\n");
  EXPECT_EQ(ServerList(), TNames{"ORCL"});
  // Once found, the home stays: the registry is not read again.
  WriteRegistry("");
  EXPECT_EQ(ServerList(), TNames{"ORCL"});

  UnloadOCI();
  EXPECT_EQ(MessageOf<Exception>([&] { ServerList(); }), "Cannot find OCI DLL: ")
      << "without a client the loader's error stands";
}

// Without ReadAliases, the tnsnames.ora in the home is ignored. Server1 and Server2 are read in
// order; reading stops at the missing Server3, so Server4 is skipped, and NServer3 is not a
// history name at all.
TEST_F(OraConnectDialogTest, WithoutReadAliasesTheHistoryIsReadInOrderUpToAGap) {
  WriteAliases(ClientHome(), "network", "ORCL = (x)\n");
  EXPECT_EQ(ServerList(), TNames{}) << "no history yet";
  StoreHistory({{"Server1", "alpha"}, {"Server2", "beta"}, {"Server4", "delta"}, {"NServer3", "gamma"}});
  EXPECT_EQ(ServerList(), (TNames{"alpha", "beta"}));
  EXPECT_FALSE(IsOCILoaded());
  EXPECT_TRUE(OracleHomePath.empty()) << "the client is not looked for";
}

TEST_F(OraConnectDialogTest, AnUnreadableHistoryGivesNoServers) {
  // A history file that cannot be parsed leaves the list empty and throws nothing.
  std::ofstream(FFolder / "registry.reg") << "not a registry file\n";
  EXPECT_EQ(ServerList(), TNames{});
}

TEST_F(OraConnectDialogTest, RegistryPlacesAndTheFormClassNotYetInstalled) {
  EXPECT_EQ(Dialog.GetKeyPath(), "\\SOFTWARE\\Vantrel\\KLEM\\");
  EXPECT_EQ(Dialog.GetServerStoreName(), "Server");
  // No form class is installed in this executable, so asking the dialog for its class throws
  // EClassNotFound.
  EXPECT_EQ(MessageOf<EClassNotFound>([&] { Dialog.DefDialogClass(); }), "Class TConnectForm not found");

  // A session's login prompt comes to the same dialog, and so to the same
  // error, and leaves the session as it was.
  TOraSession session(nullptr);
  // With the prompt on, Connect goes through the same dialog. The error comes out of Connect, and
  // the session stays disconnected with its username unchanged.
  session.SetConnectPrompt(true);
  session.SetUsername("scott");
  EXPECT_EQ(MessageOf<EClassNotFound>([&] { session.Connect(); }), "Class TConnectForm not found");
  EXPECT_FALSE(session.Connected());
  EXPECT_EQ(session.Username(), "scott");
}

} // namespace
