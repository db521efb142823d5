/*
 * Tests a registry emulation that keeps keys and values in a REGEDIT4 text file. ParseRegistryText
 * and FormatRegistryText convert between that text and a TRegistryTree, where key and value names
 * match without regard to case. TRegistry works on a file through an open key, which relative
 * names resolve against, and a root key chosen by SetRootKey. Fixture tests get a fresh temporary
 * folder each, with the file path inside folders not yet made. That lets reads be checked to
 * create nothing and writes to make the folders.
 */
#include "framework/win/Registry.h"
#include "framework/win/RegistryFile.h"
#include "framework/win/System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exactly as written, so tests can look for exact "\n" line endings in
// the file.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces any earlier content byte for byte; the folder must already exist, since the stream does
// not create it.
void WriteFile(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

std::string StringOf(const TRegistryData* data) {
  return data ? std::get<std::string>(*data) : "<none>";
}

class RegistryFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters with a unique suffix and creates the folder in place;
    // the ASSERT ends SetUp if that fails.
    char pattern[] = "/tmp/qv-registry-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    FFolder = pattern;
    // A folder that does not exist yet: the first write must make it.
    FFile = FFolder / "config" / "quadrivio" / "registry.reg";
  }
  // Removes the folder with everything written below it, including the made subfolders and any
  // lock file.
  void TearDown() override { fs::remove_all(FFolder); }

  fs::path FFolder;
  fs::path FFile;
};

} // namespace

TEST(RegistryText, ReadsEveryItemOfTheFormat) {
  // The text exercises the tolerated variations together: a UTF-8 byte order mark before REGEDIT4,
  // mixed CRLF and LF endings, a comment line, trailing spaces after a value, the @ default value
  // and a lowercase root key.
  const std::string text = "\xEF\xBB\xBFREGEDIT4\r\n"
                           "\r\n"
                           "; written by hand\r\n"
                           "[HKEY_CURRENT_USER\\SOFTWARE\\Vantrel\\KLEM\\Connect]\r\n"
                           "\"Server1\"=\"orcl\"\r\n"
                           "\"Path\"=\"C:\\\\ora\\\\bin \\\"quoted\\\"\"  \r\n"
                           "@=\"default\"\r\n"
                           "\"Left\"=dword:0000000a\r\n"
                           "\"Top\"=dword:FFFFFFFF\r\n"
                           "\"Nome\"=\"Conexão\"\r\n"
                           "[hkey_local_machine\\SOFTWARE\\ORACLE]\n"
                           "\"OCIDLL\"=\"\"\n";
  const TRegistryTree tree = ParseRegistryText(text, "test.reg");
  const std::string connect = "HKEY_CURRENT_USER\\SOFTWARE\\Vantrel\\KLEM\\Connect";
  EXPECT_EQ(StringOf(tree.FindValue(connect, "Server1")), "orcl");
  // "path" finds "Path" because value names ignore case; the escaped backslashes and quotes in the
  // file come back as single characters.
  EXPECT_EQ(StringOf(tree.FindValue(connect, "path")), "C:\\ora\\bin \"quoted\"");
  // The empty name reads the value written as @.
  EXPECT_EQ(StringOf(tree.FindValue(connect, "")), "default");
  // dword digits are hexadecimal: 0000000a gives 10, and FFFFFFFF gives the largest 32-bit value.
  EXPECT_EQ(std::get<std::uint32_t>(*tree.FindValue(connect, "Left")), 10u);
  EXPECT_EQ(std::get<std::uint32_t>(*tree.FindValue(connect, "Top")), 0xFFFFFFFFu);
  EXPECT_EQ(StringOf(tree.FindValue(connect, "Nome")), "Conexão");
  EXPECT_EQ(StringOf(tree.FindValue("HKEY_LOCAL_MACHINE\\software\\oracle", "OCIDLL")), "");
  // Importing a key brings the keys above it into being.
  EXPECT_TRUE(tree.KeyExists("HKEY_CURRENT_USER\\SOFTWARE\\Vantrel"));
  EXPECT_FALSE(tree.KeyExists("HKEY_CURRENT_USER\\SOFTWARE\\Other"));
}

TEST(RegistryText, MalformedFilesNameTheLine) {
  struct Case {
    const char* text;
    int line;
    const char* what;
  };
  const Case cases[] = {
      {"", 1, "does not begin with REGEDIT4"},
      {"Windows Registry Editor Version 5.00\n", 1, "does not begin with REGEDIT4"},
      {"\nREGEDIT4\n", 1, "does not begin with REGEDIT4"},
      {"REGEDIT4\n\n\"A\"=\"x\"\n", 3, "value outside a key"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A\n", 2, "must end with ']'"},
      {"REGEDIT4\n[HKEY_USERS\\A]\n", 2, "unknown root key 'HKEY_USERS'"},
      {"REGEDIT4\n[-HKEY_CURRENT_USER\\A]\n", 2, "unknown root key"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\\\A]\n", 2, "empty key name"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A\\]\n", 2, "empty key name"},
      {"REGEDIT4\n[]\n", 2, "empty key name"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"B\"=hex:01,02\n", 3, "unsupported value type 'hex'"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"B\"=hex(2):41,00\n", 3, "unsupported value type 'hex(2)'"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"B\"=-\n", 3, "deleting values is not supported"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"B\"=dword:\n", 3, "1 to 8 hexadecimal digits"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"B\"=dword:123456789\n", 3, "1 to 8 hexadecimal digits"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"B\"=dword:0000000g\n", 3, "1 to 8 hexadecimal digits"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"B\"=\"open\n", 3, "missing closing quote"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"B=\"x\"\n", 3, "expected '='"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"B\"=\"x\"y\n", 3, "unexpected text after the value"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"B\"=\"a\\nb\"\n", 3, "may follow a backslash"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"B\"=\n", 3, "expected a value"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\nB=\"x\"\n", 3, "expected a key in brackets"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"B\" = \"x\"\n", 3, "expected '='"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseRegistryText(c.text, "/home/u/registry.reg");
      ADD_FAILURE() << "no error";
    } catch (const ERegistryException& e) {
      const std::string prefix = "Registry file /home/u/registry.reg, line " + std::to_string(c.line) + ": ";
      // rfind with start position 0 can only match at the beginning, so this checks that the
      // message starts with the file and line prefix.
      EXPECT_EQ(e.Message().rfind(prefix, 0), 0u) << e.Message();
      EXPECT_NE(e.Message().find(c.what), std::string::npos) << e.Message();
    }
  }
}

// The key name holds ']' and quotes, and the value name and data hold backslashes and quotes. An
// empty default value, a value set directly on a root and a key with no values complete the tree.
TEST(RegistryText, FormattedTextParsesBackToTheSameTree) {
  TRegistryTree tree;
  tree.CreateKey("HKEY_CURRENT_USER\\Software\\A]b \"c\"");
  tree.SetValue("HKEY_CURRENT_USER\\Software\\A]b \"c\"", "x\\\"y", std::string("\\\\\"ação\"\\"));
  tree.SetValue("HKEY_CURRENT_USER\\Software\\A]b \"c\"", "", std::string(""));
  tree.SetValue("HKEY_CURRENT_USER", "AtRoot", std::uint32_t{0x8000000A});
  tree.CreateKey("HKEY_LOCAL_MACHINE\\Empty");

  const std::string text = FormatRegistryText(tree);
  EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
  // A dword is written as eight lowercase hex digits, so 0x8000000A becomes 8000000a.
  EXPECT_NE(text.find("\"AtRoot\"=dword:8000000a\n"), std::string::npos) << text;
  const TRegistryTree back = ParseRegistryText(text, "x");
  // Formatting the parsed tree gives the same bytes, so format, parse, format is stable.
  EXPECT_EQ(FormatRegistryText(back), text);
  EXPECT_EQ(StringOf(back.FindValue("HKEY_CURRENT_USER\\SOFTWARE\\a]B \"C\"", "X\\\"Y")), "\\\\\"ação\"\\");
  EXPECT_TRUE(back.KeyExists("HKEY_LOCAL_MACHINE\\Empty"));
}

TEST(RegistryText, DeleteKeyTakesTheKeysBelowAndNoNeighbours) {
  TRegistryTree tree;
  for (const char* key : {"HKEY_CURRENT_USER\\A\\B\\C", "HKEY_CURRENT_USER\\A\\B C",
                          "HKEY_CURRENT_USER\\A\\BC", "HKEY_CURRENT_USER\\A\\B\\D\\E"})
    tree.CreateKey(key);
  // Deletion goes by whole path segments: A\B and every key below it go, while "A\B C" and "A\BC",
  // which only share text with it, stay.
  EXPECT_TRUE(tree.DeleteKey("HKEY_CURRENT_USER\\a\\b"));
  EXPECT_FALSE(tree.KeyExists("HKEY_CURRENT_USER\\A\\B"));
  EXPECT_FALSE(tree.KeyExists("HKEY_CURRENT_USER\\A\\B\\C"));
  EXPECT_FALSE(tree.KeyExists("HKEY_CURRENT_USER\\A\\B\\D\\E"));
  EXPECT_TRUE(tree.KeyExists("HKEY_CURRENT_USER\\A\\B C"));
  EXPECT_TRUE(tree.KeyExists("HKEY_CURRENT_USER\\A\\BC"));
  EXPECT_FALSE(tree.DeleteKey("HKEY_CURRENT_USER\\A\\B"));
  // A root key itself cannot be deleted; the call returns false.
  EXPECT_FALSE(tree.DeleteKey("HKEY_CURRENT_USER"));
}

TEST_F(RegistryFileTest, MissingFileIsAnEmptyRegistry) {
  TRegistry reg(FFile.string());
  // A leading backslash starts from the root key, which is HKEY_CURRENT_USER unless changed, as
  // the written file below shows.
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE"));
  EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\Vantrel", false));
  EXPECT_FALSE(reg.ValueExists("Server"));
  EXPECT_EQ(reg.ReadString("Server"), "");
  // A missing string reads as empty, but a missing integer raises.
  EXPECT_THROW(reg.ReadInteger("Left"), ERegistryException);
  // The parent is the quadrivio folder inside folders that do not exist yet, so checking it shows
  // that no folder was made.
  EXPECT_FALSE(fs::exists(FFile.parent_path())) << "reading must not create anything";
}

TEST_F(RegistryFileTest, ValuesSurviveTheFile) {
  {
    TRegistry reg(FFile.string());
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Vantrel\\KLEM\\Connect\\Talmora - Quadrivio", true));
    reg.WriteString("Username", "joão \"o\" \\ admin");
    reg.WriteString("Empty", "");
    reg.WriteInteger("Left", 10);
    reg.WriteInteger("Offset", -2);
  }
  const std::string text = ReadFile(FFile);
  EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\SOFTWARE\\Vantrel\\KLEM\\Connect\\Talmora - Quadrivio]\n"),
            std::string::npos);
  // Quotes and backslashes are each written behind a backslash; the non-ASCII letters are written
  // unchanged.
  EXPECT_NE(text.find("\"Username\"=\"joão \\\"o\\\" \\\\ admin\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Left\"=dword:0000000a\n"), std::string::npos) << text;

  TRegistry reg(FFile.string());
  // A different case finds the same key and, below, the same values.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\VANTREL\\klem\\connect\\TALMORA - QUADRIVIO"));
  EXPECT_EQ(reg.ReadString("USERNAME"), "joão \"o\" \\ admin");
  EXPECT_TRUE(reg.ValueExists("empty"));
  EXPECT_EQ(reg.ReadString("Empty"), "");
  EXPECT_EQ(reg.ReadInteger("left"), 10);
  EXPECT_EQ(reg.ReadInteger("Offset"), -2);
  // Opening with create made every key above the opened one.
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\Vantrel\\KLEM")) << "keys above are created too";
}

TEST_F(RegistryFileTest, KeyNamesResolveAgainstTheOpenKey) {
  TRegistry reg(FFile.string());
  EXPECT_EQ(reg.CurrentPath(), "");
  // The trailing backslash is dropped, and CurrentPath holds neither the root name nor a leading
  // backslash.
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Vantrel\\", true));
  EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\Vantrel");
  ASSERT_TRUE(reg.OpenKey("KLEM\\Connect", true));
  EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\Vantrel\\KLEM\\Connect");
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\Vantrel\\KLEM"));
  // "KLEM" is looked for below the open key, as Connect\KLEM, which does not exist.
  EXPECT_FALSE(reg.KeyExists("KLEM")) << "relative to the open key";

  // A failed open leaves the open key as it was.
  EXPECT_FALSE(reg.OpenKey("Missing", false));
  EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\Vantrel\\KLEM\\Connect");
  // A name with an empty segment or a line break is refused even with create, and returns false
  // instead of raising.
  EXPECT_FALSE(reg.OpenKey("A\\\\B", true));
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\\\Vantrel"));
  EXPECT_FALSE(reg.OpenKey("Line\nBreak", true));

  reg.CloseKey();
  EXPECT_EQ(reg.CurrentPath(), "");
  EXPECT_TRUE(reg.OpenKey("SOFTWARE", false)) << "relative to the root when no key is open";

  // Changing the root closes the open key.
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(reg.CurrentPath(), "");
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\Vantrel")) << "each root has its own keys";
}

TEST_F(RegistryFileTest, WrongKindsAndReadOnlyKeysRaise) {
  TRegistry reg(FFile.string());
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Vantrel\\DBAccess\\Debug", true));
  reg.WriteString("Left", "10");
  reg.WriteInteger("Top", 5);
  // A value is read only as the type it was written with; "10" is not converted to an integer, nor
  // 5 to a string.
  EXPECT_THROW(reg.ReadInteger("Left"), ERegistryException);
  EXPECT_THROW(reg.ReadString("Top"), ERegistryException);
  // Line breaks in data or in a value name raise, where OpenKey only returned false.
  EXPECT_THROW(reg.WriteString("Name", "two\nlines"), ERegistryException);
  EXPECT_THROW(reg.WriteString("two\rlines", "x"), ERegistryException);

  TRegistry reader(FFile.string());
  ASSERT_TRUE(reader.OpenKeyReadOnly("\\SOFTWARE\\Vantrel\\DBAccess\\Debug"));
  // A key opened read-only refuses writes and deletes but still reads.
  EXPECT_THROW(reader.WriteInteger("Width", 1), ERegistryException);
  EXPECT_THROW(reader.DeleteValue("Top"), ERegistryException);
  EXPECT_EQ(reader.ReadInteger("Top"), 5);

  // A key deleted behind an open registry object cannot take values any more.
  EXPECT_TRUE(reader.DeleteKey("\\SOFTWARE\\Vantrel\\DBAccess"));
  try {
    reg.WriteInteger("Width", 1);
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(),
              "Registry key 'HKEY_CURRENT_USER\\SOFTWARE\\Vantrel\\DBAccess\\Debug' does not exist");
  }
}

TEST_F(RegistryFileTest, DeletingValuesAndKeys) {
  TRegistry reg(FFile.string());
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Vantrel\\KLEM\\Connect", true));
  reg.WriteString("Server1", "a");
  reg.WriteString("Server2", "b");
  // Value names ignore case on delete too; the second delete finds nothing and returns false.
  EXPECT_TRUE(reg.DeleteValue("SERVER2"));
  EXPECT_FALSE(reg.DeleteValue("Server2"));
  EXPECT_FALSE(reg.ValueExists("Server2"));
  EXPECT_TRUE(reg.ValueExists("Server1"));
  // Deleting a parent of the open key by absolute path removes the whole subtree, while SOFTWARE
  // above it stays.
  EXPECT_TRUE(reg.DeleteKey("\\SOFTWARE\\Vantrel"));
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\Vantrel\\KLEM\\Connect"));
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE"));
  EXPECT_FALSE(reg.DeleteKey("\\SOFTWARE\\Vantrel"));
}

TEST_F(RegistryFileTest, MalformedFileRaisesAndIsNeverOverwritten) {
  fs::create_directories(FFile.parent_path());
  const std::string broken = "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"B\"=hex:00\n";
  WriteFile(FFile, broken);
  TRegistry reg(FFile.string());
  try {
    // Construction did not raise; the parse error surfaces at the first call that reads the file.
    reg.OpenKey("\\A", false);
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Registry file " + FFile.string() + ", line 4: unsupported value type 'hex'");
  }
  EXPECT_THROW(reg.WriteString("C", "x"), ERegistryException);
  // The failed write left the broken file byte for byte as it was.
  EXPECT_EQ(ReadFile(FFile), broken);
}

// Parent and child each write 40 values under one key through their own TRegistry; if either wrote
// the file from a copy read before the other's writes, some values would be missing afterwards.
TEST_F(RegistryFileTest, TwoProcessesWritingLoseNothing) {
  constexpr int ValuesPerWriter = 40;
  auto writeValues = [this](const std::string& prefix) {
    TRegistry reg(FFile.string());
    if (!reg.OpenKey("\\SOFTWARE\\Shared", true)) return false;
    for (int i = 0; i < ValuesPerWriter; ++i)
      reg.WriteInteger(prefix + std::to_string(i), i);
    return true;
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child catches everything and leaves through _exit, so it never returns into the test
  // framework or runs exit handlers; code 0 means all writes succeeded.
  if (child == 0) {
    bool ok = false;
    try {
      ok = writeValues("child");
    } catch (...) {
    }
    ::_exit(ok ? 0 : 1);
  }
  EXPECT_TRUE(writeValues("parent"));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must have exited normally with code 0.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  TRegistry reg(FFile.string());
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\Shared"));
  for (const char* prefix : {"child", "parent"})
    for (int i = 0; i < ValuesPerWriter; ++i)
      EXPECT_EQ(reg.ReadInteger(prefix + std::to_string(i)), i) << prefix << i;
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(FFile.parent_path()))
    EXPECT_TRUE(entry.path() == FFile || entry.path().string() == FFile.string() + ".lock") << entry.path();
}

// QUADRIVIO_REGISTRY wins when not empty; otherwise an absolute XDG_CONFIG_HOME gives its
// quadrivio/registry.reg; an empty or relative one falls back to HOME/.config.
TEST(RegistryFileName, FollowsTheEnvironment) {
  // Restores a variable, set or not, at the end of the test.
  struct TSavedVariable {
    explicit TSavedVariable(const char* name) : Name(name), Set(std::getenv(name) != nullptr) {
      // The text is copied because a later setenv may invalidate the pointer getenv returned.
      if (Set) Value = std::getenv(name);
    }
    ~TSavedVariable() { Set ? ::setenv(Name, Value.c_str(), 1) : ::unsetenv(Name); }
    const char* Name;
    bool Set;
    std::string Value;
  };
  // All three variables are restored when the test returns, whatever the cases set.
  TSavedVariable registry("QUADRIVIO_REGISTRY"), config("XDG_CONFIG_HOME"), home("HOME");
  struct Case {
    const char* registry;
    const char* config;
    const char* expected;
  };
  const Case cases[] = {
      {"/tmp/my.reg", "/xdg", "/tmp/my.reg"},
      {"", "/xdg", "/xdg/quadrivio/registry.reg"},
      {"", "", "/home/ana/.config/quadrivio/registry.reg"},
      {"", "relative", "/home/ana/.config/quadrivio/registry.reg"},
  };
  SetEnvironmentVariable("HOME", "/home/ana");
  for (const Case& c : cases) {
    SetEnvironmentVariable("QUADRIVIO_REGISTRY", c.registry);
    SetEnvironmentVariable("XDG_CONFIG_HOME", c.config);
    EXPECT_EQ(RegistryFileName(), c.expected);
  }
}
