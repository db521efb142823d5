// Directory objects and BFILEs: the statements that make them, file locators
// filled by defines and written by binds, and the files read through them,
// never outside their directory.

#include "EmuFixture.h"
#include "oci-emulator/server/Directories.h"

#include <sqlite3.h>
#include <unistd.h>

#include <optional>

namespace {

class BfileTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    // FFiles is a subfolder of FFolder, so FFolder/secret.txt and FFolder itself lie just outside
    // the directory object that the links below try to reach.
    FFiles = FFolder + "/files";
    // create_directories makes both files and files/sub in one call; sub/b.txt needs it before the
    // stream below writes into it.
    std::filesystem::create_directories(FFiles + "/sub");
    std::ofstream(FFiles + "/a.txt") << "first file";
    std::ofstream(FFiles + "/sub/b.txt") << "in a subfolder";
    std::ofstream(FFolder + "/secret.txt") << "outside";
    // The three links cover a file link that stays inside the directory, a file link that leads
    // out of it, and a folder link that points back up to FFolder.
    std::filesystem::create_symlink(FFiles + "/a.txt", FFiles + "/inside.lnk");
    std::filesystem::create_symlink(FFolder + "/secret.txt", FFiles + "/outside.lnk");
    std::filesystem::create_directory_symlink(FFolder, FFiles + "/up.lnk");
    // DOCS is unquoted, so its name is kept upper-cased, and its path is the absolute files
    // folder.
    Run(FLogon, "CREATE DIRECTORY DOCS AS '" + FFiles + "'");
    Run(FLogon, "CREATE TABLE FILES (ID NUMBER(5), F BFILE)");
  }

  // The path the database file keeps for a directory object.
  std::optional<std::string> PathOf(const std::string& name) {
    // The database file is opened read-only with SQLite directly, beside the emulator, so the test
    // sees the path exactly as it is stored.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(FDatabase.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::optional<std::string> path = DirectoryPath(db, name);
    // The handle is closed before returning; only the copied optional path leaves the method.
    sqlite3_close(db);
    return path;
  }

  OCILobLocator* NewLocator() {
    void* locator = nullptr;
    // OCI_DTYPE_FILE asks for a file locator, which the defines and binds here pair with
    // SQLT_BFILEE.
    EXPECT_EQ(OCIDescriptorAlloc(FEnv, &locator, OCI_DTYPE_FILE, 0, nullptr), OCI_SUCCESS);
    return static_cast<OCILobLocator*>(locator);
  }

  // Fetches the first row of a one-column query into the file locator.
  sword Select(const std::string& sql, OCILobLocator* locator, sb2* indicator = nullptr) {
    // The define type is always SQLT_BFILEE, so the locator receives a file value or the call
    // reports why it could not.
    return FetchLocator(FLogon, sql, locator, SQLT_BFILEE, indicator);
  }

  // A locator of BFILENAME('dir', 'name'), through a row of FILES.
  OCILobLocator* Named(const std::string& directory, const std::string& name) {
    // Emptying the table first leaves exactly one row, so the unfiltered SELECT below fetches the
    // new value and no older one.
    Run(FLogon, "DELETE FROM FILES");
    // Directory and name are spliced into the literal as they are; an empty name becomes
    // BFILENAME('DOCS', '').
    Run(FLogon, "INSERT INTO FILES VALUES (1, BFILENAME('" + directory + "', '" + name + "'))");
    OCILobLocator* locator = NewLocator();
    // EXPECT rather than ASSERT lets the caller go on with the locator even when the fetch failed.
    EXPECT_EQ(Select("SELECT F FROM FILES", locator), OCI_SUCCESS) << ErrorText();
    return locator;
  }

  // What OCILobFileExists says: "true", "false" or the error.
  std::string Exists(OCILobLocator* locator) {
    // The flag only counts when the call succeeds; on failure the error code is returned instead.
    boolean flag = 0;
    if (OCILobFileExists(FLogon.Service, FError, locator, &flag) != OCI_SUCCESS)
      return ErrorCode(ErrorText());
    return flag ? "true" : "false";
  }

  // The status of an OCI call as "ok" or its error number.
  std::string Status(sword status) { return status == OCI_SUCCESS ? "ok" : ErrorCode(ErrorText()); }

  // Keeps the first nine characters of the error text, so "ORA-22288: ..." gives "ORA-22288".
  // Declaring it hides the base class's ErrorCode() inside BfileTest, so every call here passes
  // the text.
  static std::string ErrorCode(const std::string& text) { return text.substr(0, 9); }

  std::pair<sword, std::string> Read(OCILobLocator* locator, ub4 offset, ub4 amount) {
    // amount is both the room in the buffer and, after the call, the byte count read back.
    std::string buffer(amount, '\0');
    // Offsets are 1-based: on the 10-byte "first file", offset 7 with amount 6 reads the 4 bytes
    // "file".
    const sword status = OCILobRead(FLogon.Service, FError, locator, &amount, offset, buffer.data(), amount,
                                    nullptr, nullptr, 0, 0);
    // A failed read leaves an empty string, so tests compare only the status and not stale buffer
    // bytes.
    buffer.resize(status == OCI_SUCCESS || status == OCI_NO_DATA ? amount : 0);
    return {status, buffer};
  }

  TLogon FLogon;
  std::string FFiles;
};

TEST_F(BfileTest, DirectoryStatementsKeepTheirNamesAndPaths) {
  // Thirty characters is the longest name accepted; the two cases after it add a 31st character,
  // unquoted and then quoted, and are refused.
  const std::string thirty(30, 'D');
  struct TCase {
    std::string Sql;
    std::string Answer; // "" or the error
  } cases[] = {
      {"CREATE DIRECTORY docs AS '/elsewhere'", "ORA-00955"},
      {"CREATE OR REPLACE DIRECTORY docs AS '/srv/o''brien'", ""},
      {"CREATE DIRECTORY \"Mixed Case\" AS '/mixed'", ""},
      {"CREATE DIRECTORY " + thirty + " AS '/thirty'", ""},
      {"CREATE DIRECTORY " + thirty + "X AS '/long'", "ORA-00972"},
      {"CREATE DIRECTORY \"" + thirty + "x\" AS '/long'", "ORA-00972"},
      {"CREATE DIRECTORY \"\" AS '/empty'", "ORA-01741"},
      {"CREATE DIRECTORY NOAS '/x'", "ORA-00905"},
      {"CREATE DIRECTORY NOPATH AS", "ORA-00922"},
      {"CREATE DIRECTORY TRAILING AS '/x' EXTRA", "ORA-00933"},
      {"DROP DIRECTORY NOSUCH", "ORA-04043"},
      {"DROP DIRECTORY " + thirty, ""},
  };
  // The cases run in order and build on each other: the first fails because SetUp already made
  // DOCS, OR REPLACE then moves it, and the last drops the thirty-character directory made
  // earlier.
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Answer) << c.Sql;

  // The doubled quote in the literal is stored as a single quote.
  EXPECT_EQ(PathOf("DOCS"), "/srv/o'brien");
  // Lookup is by the exact stored name, and the unquoted docs was stored as DOCS.
  EXPECT_EQ(PathOf("docs"), std::nullopt);
  EXPECT_EQ(PathOf("Mixed Case"), "/mixed");
  EXPECT_EQ(PathOf(thirty), std::nullopt);
  EXPECT_EQ(PathOf(thirty + "X"), std::nullopt);
}

TEST_F(BfileTest, ScriptsCreateDirectories) {
  const std::string path = FFolder + "/scripted.db";
  // The script's statements are separated by semicolons and newlines, and they include a BFILENAME
  // insert that needs the directory created just before it.
  CreateDatabase(path, "CREATE DIRECTORY LETTERS AS '/var/letters';\n"
                       "CREATE TABLE MAIL (F BFILE);\n"
                       "INSERT INTO MAIL VALUES (BFILENAME('LETTERS', 'one.txt'));\n");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(DirectoryPath(db, "LETTERS"), "/var/letters");
  sqlite3_close(db);
}

TEST_F(BfileTest, ColumnsAndExpressionsDescribeAsBfiles) {
  for (const char* sql : {"SELECT F FROM FILES", "SELECT BFILENAME('DOCS', 'a.txt') FROM DUAL"}) {
    OCIStmt* stmt = Prepare(sql);
    // OCI_DESCRIBE_ONLY yields the select list without running the query, so the empty table and
    // DUAL behave alike.
    ASSERT_EQ(Execute(FLogon, stmt, OCI_DESCRIBE_ONLY), OCI_SUCCESS) << sql << ": " << ErrorText();
    OCIParam* param = nullptr;
    ASSERT_EQ(OCIParamGet(stmt, OCI_HTYPE_STMT, FError, reinterpret_cast<void**>(&param), 1), OCI_SUCCESS);
    EXPECT_EQ(Attribute<ub2>(param, OCI_ATTR_DATA_TYPE, OCI_DTYPE_PARAM), SQLT_BFILEE) << sql;
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
  }
  // The catalog view reports the column's type name as BFILE.
  EXPECT_EQ(
      Value(FLogon, "SELECT DATA_TYPE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'FILES' AND COLUMN_NAME = 'F'"),
      "BFILE");
}

TEST_F(BfileTest, OnlyBfileValuesEnterAndLeaveBfileColumns) {
  Run(FLogon, "INSERT INTO FILES VALUES (1, BFILENAME('DOCS', 'a.txt'))");
  Run(FLogon, "INSERT INTO FILES VALUES (2, NULL)");
  EXPECT_EQ(Answer(FLogon, "INSERT INTO FILES VALUES (3, 'a.txt')"), "ORA-00932");
  EXPECT_EQ(Answer(FLogon, "UPDATE FILES SET F = EMPTY_BLOB() WHERE ID = 2"), "ORA-00932");
  // A BFILE is no text.
  EXPECT_EQ(Answer(FLogon, "SELECT F FROM FILES WHERE ID = 1"), "ORA-00932");
  // Nor does a file locator take another type's value.
  OCILobLocator* locator = NewLocator();
  // A number column fetched into a file locator is refused like text going into the file column.
  EXPECT_EQ(Status(Select("SELECT ID FROM FILES WHERE ID = 1", locator)), "ORA-00932");

  struct TCase {
    int Id;
    sb2 Indicator;
  } cases[] = {{1, 0}, {2, -1}};
  for (const TCase& c : cases) {
    // The indicator starts at 99, so the test sees that the fetch wrote it for both rows.
    sb2 indicator = 99;
    ASSERT_EQ(Select("SELECT F FROM FILES WHERE ID = " + std::to_string(c.Id), locator, &indicator),
              OCI_SUCCESS)
        << ErrorText();
    EXPECT_EQ(indicator, c.Indicator);
    boolean init = 0;
    ASSERT_EQ(OCILobLocatorIsInit(FEnv, FError, locator, &init), OCI_SUCCESS);
    // Only a non-null row leaves the locator initialised; fetching the NULL row empties the same
    // locator again.
    EXPECT_EQ(init != 0, c.Indicator == 0);
  }
  // A NULL fetched without an indicator has nowhere to go.
  EXPECT_EQ(Status(Select("SELECT F FROM FILES WHERE ID = 2", locator)), "ORA-01405");

  Run(FLogon, "UPDATE FILES SET F = BFILENAME('DOCS', 'b.txt') WHERE ID = 2");
  ASSERT_EQ(Select("SELECT F FROM FILES WHERE ID = 2", locator), OCI_SUCCESS) << ErrorText();
  OraText name[10];
  // length goes in as the buffer's room and comes back as the name's byte count, 5 for "b.txt".
  ub2 length = sizeof name;
  ASSERT_EQ(OCILobFileGetName(FEnv, FError, locator, nullptr, nullptr, name, &length), OCI_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name), length), "b.txt");
}

TEST_F(BfileTest, BoundLocatorWritesTheFileItNames) {
  OCILobLocator* source = Named("DOCS", "a.txt");
  OCILobLocator* fresh = NewLocator();
  // source names DOCS/a.txt; fresh was never filled by a fetch.
  for (OCILobLocator* locator : {source, fresh}) {
    OCIStmt* stmt = Prepare("INSERT INTO FILES VALUES (2, :F)");
    OCIBind* bind = nullptr;
    // The bind takes the address of the loop's locator pointer; that pointer stays alive because
    // the execute runs in the same iteration.
    ASSERT_EQ(OCIBindByName(stmt, &bind, FError, Text(":F"), 2, &locator, sizeof locator, SQLT_BFILEE,
                            nullptr, nullptr, nullptr, 0, nullptr, 0),
              OCI_SUCCESS)
        << ErrorText();
    // A locator that names no file is no value to write.
    EXPECT_EQ(Status(Execute(FLogon, stmt)), locator == source ? "ok" : "ORA-22275");
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
  }
  OCILobLocator* copy = NewLocator();
  // Row 2 exists only from the source pass, since the fresh locator's insert failed.
  ASSERT_EQ(Select("SELECT F FROM FILES WHERE ID = 2", copy), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Exists(copy), "true");
  OraText name[20];
  ub2 length = sizeof name;
  ASSERT_EQ(OCILobFileGetName(FEnv, FError, copy, nullptr, nullptr, name, &length), OCI_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name), length), "a.txt");
}

TEST_F(BfileTest, FilesOutsideTheirDirectoryAreMissing) {
  Run(FLogon, "CREATE DIRECTORY NOWHERE AS '" + FFolder + "/none'");
  Run(FLogon, "CREATE DIRECTORY RELATIVE AS 'files'");
  // The quoted lower-case name maps to the same folder as DOCS, while the unquoted docs of the
  // last case maps to nothing.
  Run(FLogon, "CREATE DIRECTORY \"files\" AS '" + FFiles + "'");
  struct TCase {
    const char* Directory;
    const char* Name;
    const char* Exists;
    const char* Open;
  } cases[] = {
      {"DOCS", "a.txt", "true", "ok"},
      {"DOCS", "inside.lnk", "true", "ok"},            // a link that stays inside
      {"files", "a.txt", "true", "ok"},                // a quoted directory name
      {"DOCS", "outside.lnk", "false", "ORA-22288"},   // a link that leads out
      {"DOCS", "../secret.txt", "false", "ORA-22288"}, // ".." out of the folder
      {"DOCS", "..", "false", "ORA-22288"},
      {"DOCS", "sub/b.txt", "false", "ORA-22288"}, // "/" even downwards
      {"DOCS", "up.lnk", "false", "ORA-22288"},    // a folder is no file
      {"DOCS", "sub", "false", "ORA-22288"},
      {"DOCS", ".", "false", "ORA-22288"},
      {"DOCS", "", "false", "ORA-22288"},
      {"DOCS", "none.txt", "false", "ORA-22288"},
      {"NOWHERE", "a.txt", "false", "ORA-22288"},  // the folder does not exist
      {"RELATIVE", "a.txt", "false", "ORA-22288"}, // nor does a relative one
      {"NOSUCH", "a.txt", "ORA-22285", "ORA-22285"},
      {"docs", "a.txt", "ORA-22285", "ORA-22285"}, // names are kept upper-cased
  };
  for (const TCase& c : cases) {
    // Named replaces the table's row on every pass and returns a new locator each time.
    OCILobLocator* locator = Named(c.Directory, c.Name);
    EXPECT_EQ(Exists(locator), c.Exists) << c.Directory << " " << c.Name;
    // Opening and taking the length both resolve the file, so they expect the same answer for
    // every case.
    EXPECT_EQ(Status(OCILobFileOpen(FLogon.Service, FError, locator, OCI_FILE_READONLY)), c.Open)
        << c.Directory << " " << c.Name;
    ub4 length = 0;
    EXPECT_EQ(Status(OCILobGetLength(FLogon.Service, FError, locator, &length)), c.Open)
        << c.Directory << " " << c.Name;
  }
}

TEST_F(BfileTest, OpenFileReadsInPiecesUntilClosed) {
  OCILobLocator* locator = Named("DOCS", "a.txt");
  ub4 length = 0;
  // The length needs no open file; a read does.
  ASSERT_EQ(OCILobGetLength(FLogon.Service, FError, locator, &length), OCI_SUCCESS) << ErrorText();
  // a.txt holds "first file", 10 bytes.
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(Read(locator, 1, 5).first, OCI_ERROR);
  EXPECT_EQ(ErrorCode(ErrorText()), "ORA-22289");
  // Mode 0 is refused; only OCI_FILE_READONLY opens.
  EXPECT_EQ(Status(OCILobFileOpen(FLogon.Service, FError, locator, 0)), "ORA-24801"); // read-only only

  ASSERT_EQ(OCILobFileOpen(FLogon.Service, FError, locator, OCI_FILE_READONLY), OCI_SUCCESS) << ErrorText();
  boolean open = 0;
  ASSERT_EQ(OCILobFileIsOpen(FLogon.Service, FError, locator, &open), OCI_SUCCESS);
  EXPECT_TRUE(open);
  EXPECT_EQ(Read(locator, 1, 6), std::make_pair(sword(OCI_SUCCESS), std::string("first ")));
  // Asking for 6 bytes when only 4 remain still succeeds and returns the 4.
  EXPECT_EQ(Read(locator, 7, 6), std::make_pair(sword(OCI_SUCCESS), std::string("file")));
  // Offset 11 lies one past the last byte, so the read reports OCI_NO_DATA and nothing.
  EXPECT_EQ(Read(locator, 11, 6), std::make_pair(sword(OCI_NO_DATA), std::string()));

  ASSERT_EQ(OCILobFileClose(FLogon.Service, FError, locator), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(OCILobFileIsOpen(FLogon.Service, FError, locator, &open), OCI_SUCCESS);
  EXPECT_FALSE(open);
  EXPECT_EQ(Read(locator, 1, 5).first, OCI_ERROR);
  EXPECT_EQ(ErrorCode(ErrorText()), "ORA-22289");
  // Closing a file that is not open is an error, like reading it.
  EXPECT_EQ(Status(OCILobFileClose(FLogon.Service, FError, locator)), "ORA-22289");

  // Filling the locator again lets go of the file it had open.
  ASSERT_EQ(OCILobFileOpen(FLogon.Service, FError, locator, OCI_FILE_READONLY), OCI_SUCCESS) << ErrorText();
  // The same locator is fetched into again while its file is open, and the check below finds it
  // closed afterwards.
  ASSERT_EQ(Select("SELECT F FROM FILES", locator), OCI_SUCCESS);
  ASSERT_EQ(OCILobFileIsOpen(FLogon.Service, FError, locator, &open), OCI_SUCCESS);
  EXPECT_FALSE(open);
}

TEST_F(BfileTest, NamesComeBackWholeOrNotAtAll) {
  const std::string name(60, 'n');
  std::ofstream(FFiles + "/" + name) << "x";
  OCILobLocator* locator = Named("DOCS", name);
  struct TCase {
    ub2 DirectoryRoom, NameRoom;
    const char* Status;
  } cases[] = {{4, 60, "ok"}, {30, 255, "ok"}, {3, 255, "ORA-22298"}, {30, 59, "ORA-22298"}};
  for (const TCase& c : cases) {
    // Both buffers start full of '?' and each length starts as its room, so only the returned
    // lengths tell how much was written.
    std::string directory(c.DirectoryRoom, '?'), file(c.NameRoom, '?');
    ub2 directoryLength = c.DirectoryRoom, fileLength = c.NameRoom;
    const sword status =
        OCILobFileGetName(FEnv, FError, locator, reinterpret_cast<OraText*>(directory.data()),
                          &directoryLength, reinterpret_cast<OraText*>(file.data()), &fileLength);
    EXPECT_EQ(Status(status), c.Status) << c.DirectoryRoom << " " << c.NameRoom;
    if (status != OCI_SUCCESS) continue;
    EXPECT_EQ(directory.substr(0, directoryLength), "DOCS");
    EXPECT_EQ(file.substr(0, fileLength), name);
  }
  // A locator that names nothing has no names.
  ub2 length = 10;
  OraText buffer[10];
  // A fresh locator names no file; the null file-name buffer and length are passed to show that
  // asking for the directory alone is enough to fail.
  EXPECT_EQ(Status(OCILobFileGetName(FEnv, FError, NewLocator(), buffer, &length, nullptr, nullptr)),
            "ORA-22275");
}

} // namespace
