// CLOB and BLOB attributes of object types: made by constructors and kept
// inside the stored object, reached through locators of fetched and pinned
// instances where the LOB calls read and write them in their row, and
// copied when an instance is bound.

#include "ObjectFixture.h"

namespace {

// FILES holds DOC_T as a column, while DOCS and FOLDERS are object tables whose rows can be
// reached by REF and pinned. FILE_T embeds DOC_T, so a LOB can lie one object deeper.
class ObjectLobTest : public ObjectTest {
protected:
  void SetUp() override {
    ObjectTest::SetUp();
    Run(FLogon, "CREATE TYPE DOC_T AS OBJECT (TITLE VARCHAR2(20), BODY CLOB, SCAN BLOB)");
    Run(FLogon, "CREATE TYPE FILE_T AS OBJECT (NAME VARCHAR2(10), DOC DOC_T)");
    Run(FLogon, "CREATE TABLE FILES (ID NUMBER, DOC DOC_T)");
    Run(FLogon, "CREATE TABLE DOCS OF DOC_T");
    Run(FLogon, "CREATE TABLE FOLDERS OF FILE_T");
    // Rows 1 to 3 give empty LOBs, LOBs built from literals, and null LOBs.
    Run(FLogon, "INSERT INTO FILES VALUES (1, DOC_T('empty', EMPTY_CLOB(), EMPTY_BLOB()))");
    Run(FLogon, "INSERT INTO FILES VALUES (2, DOC_T('full', 'some text', '00FF41'))");
    Run(FLogon, "INSERT INTO FILES VALUES (3, DOC_T('none', NULL, NULL))");
    // Committed, so the rollback in
    // AWriteThroughAFetchedAttributeRewritesTheObjectInItsTransaction returns to these values.
    Run(FLogon, "COMMIT");
  }

  // The DOC_T instance of the one row a query's first column gives.
  void* FetchDoc(const std::string& sql) {
    OCIStmt* stmt = Prepare(sql);
    EXPECT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    void* instance = nullptr;
    OCIDefine* define = nullptr;
    sb2 indicator = 0;
    EXPECT_EQ(OCIDefineByPos(stmt, &define, FError, 1, nullptr, 0, SQLT_NTY, &indicator, nullptr, nullptr, 0),
              OCI_SUCCESS);
    EXPECT_EQ(OCIDefineObject(define, FError, Type("DOC_T"), &instance, nullptr, nullptr, nullptr),
              OCI_SUCCESS)
        << ErrorText();
    EXPECT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << sql << ": " << ErrorText();
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return instance;
  }

  // The locator of a LOB attribute, and whether the attribute is null.
  OCILobLocator* Lob(void* instance, const std::string& typeName, const std::vector<std::string>& path,
                     bool* null = nullptr) {
    // For a LOB attribute, the value GetAttr returns is the locator itself.
    const TAttr attr = GetAttr(instance, typeName, path);
    EXPECT_EQ(attr.Status, OCI_SUCCESS) << ErrorText();
    if (null != nullptr) *null = attr.Indicator == OCI_IND_NULL;
    return static_cast<OCILobLocator*>(attr.Value);
  }

  // Fetches anew on every call, so it reports what the row holds now and not what an earlier
  // instance saw.
  std::string Body(int id) {
    return LobText(
        FLogon, Lob(FetchDoc("SELECT DOC FROM FILES WHERE ID = " + std::to_string(id)), "DOC_T", {"BODY"}));
  }

  bool IsInit(OCILobLocator* locator) {
    boolean init = 1;
    EXPECT_EQ(OCILobLocatorIsInit(FEnv, FError, locator, &init), OCI_SUCCESS) << ErrorText();
    return init != 0;
  }
};

TEST_F(ObjectLobTest, ConstructorsKeepLobsInsideTheObject) {
  struct TRow {
    int Id;
    bool Null;
    std::string Body, Scan;
  };
  // Row 2's SCAN is compared against three bytes; the length is given explicitly because the
  // literal holds a zero byte.
  for (const TRow& row : {TRow{1, false, "", ""},
                          TRow{2, false, "some text",
                               std::string("\0\xFF"
                                           "A",
                                           3)},
                          TRow{3, true, "", ""}}) {
    SCOPED_TRACE(row.Id);
    void* doc = FetchDoc("SELECT DOC FROM FILES WHERE ID = " + std::to_string(row.Id));
    bool bodyNull = false, scanNull = false;
    OCILobLocator* body = Lob(doc, "DOC_T", {"BODY"}, &bodyNull);
    OCILobLocator* scan = Lob(doc, "DOC_T", {"SCAN"}, &scanNull);
    EXPECT_EQ(bodyNull, row.Null);
    EXPECT_EQ(scanNull, row.Null);
    // A null LOB attribute's locator is not initialised, so its contents are not read.
    EXPECT_EQ(IsInit(body), !row.Null);
    if (row.Null) continue;
    EXPECT_EQ(LobText(FLogon, body), row.Body);
    EXPECT_EQ(LobText(FLogon, scan), row.Scan);
  }
  // Constructor arguments that do not fit BODY's or SCAN's kind are refused, each with the code
  // listed.
  const std::pair<const char*, int> refused[] = {
      {"INSERT INTO FILES VALUES (9, DOC_T('x', EMPTY_BLOB(), NULL))", 932},
      {"INSERT INTO FILES VALUES (9, DOC_T('x', NULL, 'not hex'))", 1465},
      {"INSERT INTO FILES VALUES (9, DOC_T('x', NULL, 5))", 932},
  };
  for (const auto& [sql, error] : refused)
    EXPECT_EQ(Try(FLogon, sql), std::make_pair(OCI_ERROR, error)) << sql;
}

TEST_F(ObjectLobTest, AWriteThroughAFetchedAttributeRewritesTheObjectInItsTransaction) {
  OCILobLocator* body = Lob(FetchDoc("SELECT DOC FROM FILES WHERE ID = 2 FOR UPDATE"), "DOC_T", {"BODY"});
  // Offsets are 1-based: writing at 6 in "some text" overwrites from the "t" of "text" and extends
  // the LOB, giving "some TEXT and more".
  ASSERT_EQ(LobWrite(FLogon, body, 6, "TEXT and more"), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(LobText(FLogon, body), "some TEXT and more");
  EXPECT_EQ(Body(2), "some TEXT and more") << "a fresh fetch";
  // Trimming to 4 characters leaves "some".
  ASSERT_EQ(LobTrim(FLogon, body, 4), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Body(2), "some");
  // The rest of the object stays as it was.
  EXPECT_EQ(Read(static_cast<OCIString*>(
                GetAttr(FetchDoc("SELECT DOC FROM FILES WHERE ID = 2"), "DOC_T", {"TITLE"}).Value)),
            "full");
  ASSERT_EQ(OCITransRollback(FLogon.Service, FError, 0), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Body(2), "some text");

  // The empty LOB of another row grows in its own row.
  OCILobLocator* empty = Lob(FetchDoc("SELECT DOC FROM FILES WHERE ID = 1 FOR UPDATE"), "DOC_T", {"SCAN"});
  ASSERT_EQ(LobWrite(FLogon, empty, 1, "xy"), OCI_SUCCESS) << ErrorText();
  // The SCAN of row 1 grew from empty to "xy" in its own row, while row 2's BODY is unchanged.
  EXPECT_EQ(LobText(FLogon, Lob(FetchDoc("SELECT DOC FROM FILES WHERE ID = 1"), "DOC_T", {"SCAN"})), "xy");
  EXPECT_EQ(Body(2), "some text");
}

// Both locators are taken before the UPDATE and the DELETE below, so they show what a locator
// finds once its row or attribute changes.
TEST_F(ObjectLobTest, TheLocatorOfAGoneRowOrAttributeFindsNoLob) {
  OCILobLocator* body = Lob(FetchDoc("SELECT DOC FROM FILES WHERE ID = 2"), "DOC_T", {"BODY"});
  OCILobLocator* scan = Lob(FetchDoc("SELECT DOC FROM FILES WHERE ID = 2"), "DOC_T", {"SCAN"});
  Run(FLogon, "UPDATE FILES SET DOC = DOC_T('full', 'other', NULL) WHERE ID = 2");
  // The locator follows the attribute in its row rather than a snapshot, so it reads the UPDATE's
  // new value.
  EXPECT_EQ(LobText(FLogon, body), "other");
  ub4 length = 0;
  // SCAN became NULL in the update, so its locator finds no LOB.
  EXPECT_EQ(OCILobGetLength(FLogon.Service, FError, scan, &length), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 22922) << "a null attribute";
  Run(FLogon, "DELETE FROM FILES WHERE ID = 2");
  // Once the row is deleted, both reading and writing through the locator fail.
  EXPECT_EQ(OCILobGetLength(FLogon.Service, FError, body, &length), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 22922);
  EXPECT_EQ(LobWrite(FLogon, body, 1, "x"), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 22922);
}

TEST_F(ObjectLobTest, APinnedObjectsLobsAreItsRowsColumnsOrInsideThem) {
  Run(FLogon, "INSERT INTO DOCS VALUES (DOC_T('top', 'abc', NULL))");
  Run(FLogon, "INSERT INTO FOLDERS VALUES (FILE_T('f', DOC_T('inner', 'def', '01')))");
  struct TCase {
    const char* Ref;
    const char* Type;
    std::vector<std::string> Path;
    const char* Before;
  };
  // One LOB lies directly in the pinned object and one inside an embedded DOC_T, both reached by a
  // path from the pinned instance.
  for (const TCase& c : {TCase{"SELECT REF(p) FROM DOCS p", "DOC_T", {"BODY"}, "abc"},
                         TCase{"SELECT REF(p) FROM FOLDERS p", "FILE_T", {"DOC", "BODY"}, "def"}}) {
    SCOPED_TRACE(c.Ref);
    OCIRef* ref = FetchRef(c.Ref, true, c.Type);
    void* pinned = nullptr;
    ASSERT_EQ(Pin(ref, &pinned), OCI_SUCCESS) << ErrorText();
    OCILobLocator* body = Lob(pinned, c.Type, c.Path);
    EXPECT_EQ(LobText(FLogon, body), c.Before);
    // Both values are three characters long, so writing at 4 appends "+".
    ASSERT_EQ(LobWrite(FLogon, body, 4, "+"), OCI_SUCCESS) << ErrorText();
    void* again = nullptr;
    ASSERT_EQ(Pin(ref, &again), OCI_SUCCESS) << ErrorText();
    EXPECT_EQ(LobText(FLogon, Lob(again, c.Type, c.Path)), std::string(c.Before) + "+");

    // A flush of the object keeps the LOB as its row has it.
    ASSERT_EQ(OCIObjectMarkUpdate(FEnv, FError, again), OCI_SUCCESS) << ErrorText();
    // Marking the object updated and flushing it must not overwrite the row's LOB with older
    // contents.
    ASSERT_EQ(OCIObjectFlush(FEnv, FError, again), OCI_SUCCESS) << ErrorText();
    EXPECT_EQ(LobText(FLogon, Lob(again, c.Type, c.Path)), std::string(c.Before) + "+");
  }
}

TEST_F(ObjectLobTest, ABoundInstanceCopiesTheLobsItsLocatorsName) {
  void* doc = New("DOC_T");
  bool null = false;
  // A new instance's LOB attribute is null and its locator is not initialised.
  OCILobLocator* fresh = Lob(doc, "DOC_T", {"BODY"}, &null);
  EXPECT_TRUE(null) << "a new instance's LOB is null";
  EXPECT_FALSE(IsInit(fresh));

  OCILobLocator* source = Lob(FetchDoc("SELECT DOC FROM FILES WHERE ID = 2 FOR UPDATE"), "DOC_T", {"BODY"});
  // SetAttr takes row 2's locator into the instance, so binding the instance names that LOB.
  ASSERT_EQ(SetAttr(doc, "DOC_T", {"BODY"}, OCI_IND_NOTNULL, source), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(SetAttr(doc, "DOC_T", {"TITLE"}, OCI_IND_NOTNULL, String("copy")), OCI_SUCCESS) << ErrorText();
  *static_cast<OCIInd*>(Indicators(doc)) = OCI_IND_NOTNULL;

  OCIStmt* stmt = Prepare("INSERT INTO FILES VALUES (4, :P)");
  OCIBind* bind = nullptr;
  ASSERT_EQ(OCIBindByName(stmt, &bind, FError, Text(":P"), 2, nullptr, 0, SQLT_NTY, nullptr, nullptr, nullptr,
                          0, nullptr, 0),
            OCI_SUCCESS);
  void* indicators = Indicators(doc);
  // OCIBindObject takes the addresses of the instance pointer and of its indicator pointer.
  ASSERT_EQ(OCIBindObject(bind, FError, Type("DOC_T"), &doc, nullptr, &indicators, nullptr), OCI_SUCCESS);
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  OCIHandleFree(stmt, OCI_HTYPE_STMT);

  // A copy: a write to the source's row leaves the new row as it was.
  ASSERT_EQ(LobWrite(FLogon, source, 1, "SOME"), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Body(4), "some text");
  EXPECT_EQ(Body(2), "SOME text");
  EXPECT_EQ(Answer(FLogon, "SELECT COUNT(*) FROM FILES WHERE ID = 4 AND DOC IS NOT NULL"), "1");
}

} // namespace
