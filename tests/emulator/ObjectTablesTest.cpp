// Object tables and columns of object, collection and REF types: the
// statements that make and fill them, what describe answers for their
// columns, and the server calls through which the client side reads and
// writes their values.

#include "EmuFixture.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/ObjectRows.h"
#include "oci-emulator/server/ObjectTables.h"

#include <sqlite3.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using V = TObjectValue;

// A statement and what it answers (EmuTest::Answer).
struct TCase {
  const char* Sql;
  // The expected answer: row text, an error such as "ORA-00932", or an empty string for a
  // statement that returns nothing.
  const char* Answer;
};

// Every test starts from the types T_ADDR, T_NUMS, T_ADDRS and T_PERSON, the object table PEOPLE,
// and HOMES, whose nested-table column comes with its storage clause.
class ObjectTablesTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    // Types are created before the tables that use them, and T_PERSON after the types it names, so
    // each CREATE finds the types it needs.
    for (const char* sql : {
             "CREATE TYPE T_ADDR AS OBJECT (STREET VARCHAR2(10), NO NUMBER(5,1), SINCE DATE)",
             "CREATE TYPE T_NUMS AS VARRAY(3) OF NUMBER",
             "CREATE TYPE T_ADDRS AS TABLE OF T_ADDR",
             "CREATE TYPE T_PERSON AS OBJECT (NAME VARCHAR2(10), ADDR T_ADDR, NUMS T_NUMS, BOSS REF "
             "T_PERSON)",
             "CREATE TABLE PEOPLE OF T_PERSON (NAME NOT NULL)",
             "CREATE TABLE HOMES (ID NUMBER, OWNER REF T_PERSON, PLACE T_ADDR, OTHERS T_ADDRS) "
             "NESTED TABLE OTHERS STORE AS HOMES_OTHERS",
         })
      Run(FLogon, sql);
  }

  // A session of the server on the same file, for the calls the client side
  // makes; it sees what was committed.
  std::unique_ptr<TDatabase> Server() {
    // A TDatabase of its own on FDatabase, apart from FLogon, so it reads only what FLogon
    // committed. Its account is set by hand to SCOTT, the schema the describe test expects.
    auto database = std::make_unique<TDatabase>(FDatabase);
    database->State().Account = "SCOTT";
    return database;
  }

  // The value of one object column of the row a query finds, as the client
  // side reads a fetched column.
  V Fetched(TDatabase& database, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    // The query runs directly on the database's SQLite handle.
    EXPECT_EQ(sqlite3_prepare_v2(database.Handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW) << sql;
    TColumnType type;
    // The column's declared type is what lets ObjectColumnType find the named type. An expression
    // column has no declared type, so it fails the expectation.
    const char* declared = sqlite3_column_decltype(stmt, 0);
    EXPECT_TRUE(declared != nullptr && ObjectColumnType(database.Handle(), "SCOTT", declared, type)) << sql;
    V value;
    // FetchedObjectValue may throw (the tests catch that with OraErrorOf), so the statement is
    // finalized on both paths before the value or the exception leaves.
    try {
      value = FetchedObjectValue(database.Handle(), database.State().Account, sqlite3_column_value(stmt, 0),
                                 type);
    } catch (...) {
      sqlite3_finalize(stmt);
      throw;
    }
    sqlite3_finalize(stmt);
    return value;
  }

  // Reads a person's REF the way a client would: HOMES is emptied, the REF is stored in its one
  // new row, committed, and read back through Fetched.
  TRefValue RefOf(TDatabase& database, const std::string& name) {
    Run(FLogon, "DELETE FROM HOMES");
    Run(FLogon, "INSERT INTO HOMES (ID, OWNER) SELECT 1, REF(p) FROM PEOPLE p WHERE p.NAME = '" + name + "'");
    Run(FLogon, "COMMIT");
    return Fetched(database, "SELECT OWNER FROM HOMES").Ref;
  }

  TLogon FLogon;
};

// The expected T_ADDR value. A whole NO becomes an integer and any other a real (2 gives
// MakeInteger(2), 1.3 gives MakeReal(1.3)); a null since gives a NULL attribute.
V Address(const char* street, double no, const char* since) {
  return V::MakeObject({V::MakeText(street),
                        std::floor(no) == no ? V::MakeInteger(std::int64_t(no)) : V::MakeReal(no),
                        since == nullptr ? V::MakeNull() : V::MakeDate(since)});
}

TEST_F(ObjectTablesTest, AnObjectTableShowsItsAttributesAndTakesObjectsBothWays) {
  Run(FLogon, "INSERT INTO PEOPLE VALUES (T_PERSON('Ana', T_ADDR('Rua A', 1.25, '02/03/2024'), "
              "T_NUMS(1, NULL, 3), NULL))");
  // Lower-case keywords, and the attributes given directly as the row's columns with no T_PERSON
  // constructor, store a row too.
  Run(FLogon, "insert into people values ('Bia', t_addr(null, null, null), t_nums(), null)");
  Run(FLogon, "COMMIT");
  EXPECT_EQ(Answer(FLogon, "SELECT NAME FROM PEOPLE ORDER BY 1"), "Ana;Bia");
  OCIStmt* stmt = Prepare("SELECT * FROM PEOPLE");
  // OCI_DESCRIBE_ONLY gives the column count without fetching any row.
  ASSERT_EQ(OCIStmtExecute(FLogon.Service, stmt, FError, 0, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY),
            OCI_SUCCESS)
      << ErrorText();
  // Four columns, one for each T_PERSON attribute.
  EXPECT_EQ(Attribute<ub4>(stmt, OCI_ATTR_PARAM_COUNT), 4u) << "no hidden column shows";
  OCIHandleFree(stmt, OCI_HTYPE_STMT);

  const auto server = Server();
  // Ana's NO of 1.25 is stored as 1.3 by NUMBER(5,1), and the text '02/03/2024' comes back as
  // 2024-03-02.
  EXPECT_EQ(Fetched(*server, "SELECT ADDR FROM PEOPLE WHERE NAME = 'Ana'"),
            Address("Rua A", 1.3, "2024-03-02 00:00:00"))
      << "NUMBER(5,1) rounds, a text for a DATE reads in the session's format";
  EXPECT_EQ(Fetched(*server, "SELECT NUMS FROM PEOPLE WHERE NAME = 'Ana'"),
            V::MakeCollection({V::MakeInteger(1), V::MakeNull(), V::MakeInteger(3)}));
  // A constructor of all NULLs gives an object whose attributes are NULL, not a NULL object.
  EXPECT_EQ(Fetched(*server, "SELECT ADDR FROM PEOPLE WHERE NAME = 'Bia'"),
            V::MakeObject({V::MakeNull(), V::MakeNull(), V::MakeNull()}));
  // An empty T_NUMS stays an empty collection, not NULL.
  EXPECT_EQ(Fetched(*server, "SELECT NUMS FROM PEOPLE WHERE NAME = 'Bia'"), V::MakeCollection({}));

  // A copy of each object is a new row with an identity of its own.
  Run(FLogon, "INSERT INTO PEOPLE SELECT VALUE(p) FROM PEOPLE p");
  // Each name now appears twice, the originals and their copies.
  EXPECT_EQ(Answer(FLogon, "SELECT NAME FROM PEOPLE ORDER BY 1"), "Ana;Ana;Bia;Bia");
  // The self-join on REF matches each of the 4 rows only to itself. Had the copies kept their
  // originals' identity, each row would match 2 rows and the count would be 8.
  EXPECT_EQ(Answer(FLogon, "SELECT COUNT(*) FROM PEOPLE p, PEOPLE q WHERE REF(p) = REF(q)"), "4");
}

TEST_F(ObjectTablesTest, ConstructorsThatCannotBeAreRefused) {
  // Each statement breaks one rule. For example, 'a long street' has 13 characters against
  // VARCHAR2(10), 12345 has 5 integer digits where NUMBER(5,1) allows 4, and T_NUMS gets 4
  // elements against its limit of 3.
  const std::vector<TCase> cases = {
      {"INSERT INTO HOMES (ID, PLACE) VALUES (1, T_ADDR('a', 1))", "ORA-02315"},
      {"INSERT INTO PEOPLE VALUES (T_PERSON('a', NULL, NULL))", "ORA-02315"},
      {"INSERT INTO HOMES (ID, PLACE) VALUES (1, T_NUMS(1))", "ORA-00932"},
      {"INSERT INTO HOMES (ID, PLACE) VALUES (1, T_ADDR(T_NUMS(), 1, NULL))", "ORA-00932"},
      {"INSERT INTO HOMES (ID, OTHERS) VALUES (1, T_ADDRS(T_ADDR('a', 1, NULL), T_NUMS()))", "ORA-00932"},
      {"INSERT INTO HOMES (ID, PLACE) VALUES (1, 5)", "ORA-00932"},
      {"INSERT INTO HOMES (ID, OWNER) VALUES (1, T_ADDR('a', 1, NULL))", "ORA-00932"},
      {"INSERT INTO PEOPLE VALUES ('a', NULL, T_NUMS(1, 2, 3, 4), NULL)", "ORA-22909"},
      {"INSERT INTO HOMES (ID, PLACE) VALUES (1, T_ADDR('a long street', 1, NULL))", "ORA-22814"},
      {"INSERT INTO HOMES (ID, PLACE) VALUES (1, T_ADDR('a', 'one', NULL))", "ORA-01722"},
      {"INSERT INTO HOMES (ID, PLACE) VALUES (1, T_ADDR('a', 12345, NULL))", "ORA-01438"},
      {"INSERT INTO PEOPLE VALUES ('a')", "ORA-00947"},
      {"UPDATE PEOPLE p SET VALUE(p) = T_PERSON('a', NULL, NULL, NULL)", "ORA-03001"},
      {"SELECT DEREF(OWNER) FROM HOMES", "ORA-03001"},
      {"SELECT REF(h) FROM HOMES h", "ORA-00904"},
      {"SELECT REF(q) FROM PEOPLE p", "ORA-00904"},
      {"SELECT T_NOPE(1) FROM PEOPLE", "ORA-00904"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Answer) << c.Sql;
  // No refused statement left a row in HOMES.
  EXPECT_EQ(Answer(FLogon, "SELECT COUNT(*) FROM HOMES"), "0");
}

TEST_F(ObjectTablesTest, ColumnsOfNamedTypesDescribeWithTheirTypes) {
  struct TColumn {
    std::string Name;
    ub2 DataType;
    std::string Schema, Type;
    bool operator==(const TColumn&) const = default;
  };
  // Lower-case names come back in upper case, and an expression column takes its own text as its
  // name.
  OCIStmt* stmt = Prepare("select h.place, h.owner, h.others, ref(p), value(p), t_nums(1), h.id "
                          "from homes h, people p");
  ASSERT_EQ(OCIStmtExecute(FLogon.Service, stmt, FError, 0, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY),
            OCI_SUCCESS)
      << ErrorText();
  std::vector<TColumn> columns;
  // Parameter positions count from 1.
  for (ub4 i = 1; i <= Attribute<ub4>(stmt, OCI_ATTR_PARAM_COUNT); ++i) {
    void* param = nullptr;
    ASSERT_EQ(OCIParamGet(stmt, OCI_HTYPE_STMT, FError, &param, i), OCI_SUCCESS);
    const auto text = [&](ub4 attribute) {
      OraText* value = nullptr;
      ub4 size = 0;
      EXPECT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, &value, &size, attribute, FError), OCI_SUCCESS)
          << ErrorText();
      // The text comes back as a pointer and a length, hence the explicit size.
      return std::string(reinterpret_cast<char*>(value), size);
    };
    columns.push_back({text(OCI_ATTR_NAME), Attribute<ub2>(param, OCI_ATTR_DATA_TYPE, OCI_DTYPE_PARAM),
                       text(OCI_ATTR_SCHEMA_NAME), text(OCI_ATTR_TYPE_NAME)});
  }
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
  // REF columns and REF() describe as SQLT_REF, object and collection values as SQLT_NTY, each
  // with a schema and a type name; the plain NUMBER column has empty names.
  const std::vector<TColumn> expected = {
      {"PLACE", SQLT_NTY, "SCOTT", "T_ADDR"},
      {"OWNER", SQLT_REF, "SCOTT", "T_PERSON"},
      {"OTHERS", SQLT_NTY, "SCOTT", "T_ADDRS"},
      {"REF(P)", SQLT_REF, "SCOTT", "T_PERSON"},
      {"VALUE(P)", SQLT_NTY, "SCOTT", "T_PERSON"},
      {"T_NUMS(1)", SQLT_NTY, "SCOTT", "T_NUMS"},
      {"ID", SQLT_NUM, "", ""},
  };
  ASSERT_EQ(columns.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(columns[i] == expected[i]) << columns[i].Name << " " << columns[i].DataType << " "
                                           << columns[i].Schema << "." << columns[i].Type;
}

TEST_F(ObjectTablesTest, AnObjectColumnIsNeverFetchedIntoAnotherType) {
  Run(FLogon, "INSERT INTO HOMES (ID, PLACE) VALUES (1, T_ADDR('a', 1, NULL))");
  // Answer reads PLACE as another type than its object type, so the query fails with ORA-00932,
  // while ID from the same row still reads.
  EXPECT_EQ(Answer(FLogon, "SELECT PLACE FROM HOMES"), "ORA-00932");
  EXPECT_EQ(Answer(FLogon, "SELECT ID FROM HOMES"), "1");
}

TEST_F(ObjectTablesTest, AnExpressionOfAnObjectValueIsRefusedRatherThanFetchedAsBytes) {
  Run(FLogon, "INSERT INTO HOMES (ID, PLACE) VALUES (1, T_ADDR('a', 1, NULL))");
  // NVL, CASE and a scalar subquery that yield an object, REF or collection are refused with
  // ORA-03001. Tests of such a value, IS NULL and COUNT, give ordinary results.
  const std::vector<TCase> cases = {
      {"SELECT NVL(PLACE, T_ADDR('b', 2, NULL)) FROM HOMES", "ORA-03001"},
      {"SELECT CASE WHEN ID = 1 THEN PLACE END FROM HOMES", "ORA-03001"},
      {"SELECT NVL(h.OWNER, NULL) FROM HOMES h", "ORA-03001"},
      {"SELECT NVL(NULL, T_NUMS(1)) FROM HOMES", "ORA-03001"},
      {"SELECT (SELECT PLACE FROM HOMES) FROM HOMES", "ORA-03001"},
      // A test of an object value is no object value.
      {"SELECT CASE WHEN PLACE IS NULL THEN 'none' ELSE 'some' END FROM HOMES", "some"},
      {"SELECT COUNT(PLACE) FROM HOMES", "1"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Answer) << c.Sql;
}

TEST_F(ObjectTablesTest, ANestedTableNeedsItsStorageClause) {
  Run(FLogon, "CREATE TYPE T_STREETS AS TABLE OF VARCHAR2(10)");
  Run(FLogon, "CREATE TYPE T_TOWN AS OBJECT (NAME VARCHAR2(10), STREETS T_STREETS)");
  // A nested table needs a STORE AS clause wherever it sits: as a column, as each of two columns,
  // or inside an object column (TOWN.STREETS) or an object table. A VARRAY or a plain object
  // column needs none.
  const std::vector<TCase> cases = {
      {"CREATE TABLE A (ID NUMBER, OTHERS T_ADDRS)", "ORA-22913"},
      {"CREATE TABLE A (ID NUMBER, OTHERS T_ADDRS, MORE T_ADDRS) NESTED TABLE OTHERS STORE AS A_O",
       "ORA-22913"},
      {"CREATE TABLE A (ID NUMBER, TOWN T_TOWN)", "ORA-22913"},
      {"CREATE TABLE A OF T_TOWN", "ORA-22913"},
      {"CREATE TABLE A (ID NUMBER, TOWN T_TOWN) NESTED TABLE TOWN.STREETS STORE AS A_S", ""},
      {"CREATE TABLE B OF T_TOWN NESTED TABLE STREETS STORE AS B_S", ""},
      {"CREATE TABLE C (ID NUMBER, NUMS T_NUMS, PLACE T_ADDR)", ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Answer) << c.Sql;
  // Each of the tables A, B and C was made by exactly one of the cases above and is empty.
  for (const char* table : {"A", "B", "C"})
    EXPECT_EQ(Answer(FLogon, std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
}

TEST_F(ObjectTablesTest, ARefFindsItsRowUntilTheRowIsGone) {
  Run(FLogon, "INSERT INTO PEOPLE VALUES (T_PERSON('Ana', NULL, NULL, NULL))");
  Run(FLogon, "INSERT INTO PEOPLE VALUES (T_PERSON('Bia', NULL, NULL, NULL))");
  Run(FLogon, "COMMIT");
  const auto server = Server();
  const TRefValue ana = RefOf(*server, "Ana");
  const TRefValue bia = RefOf(*server, "Bia");
  // The REF carries the name of its table.
  EXPECT_EQ(ana.Table, "PEOPLE");
  EXPECT_NE(ana.Oid, bia.Oid);
  // ObjectByRef gives no value when the row is gone; here Ana's row exists.
  const std::optional<V> found = ObjectByRef(*server, ana);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Items.at(0), V::MakeText("Ana"));

  // The REF of Bia stored in Ana's row, by constructor of a REF column.
  Run(FLogon, "UPDATE HOMES SET OWNER = NULL");
  Run(FLogon,
      "UPDATE PEOPLE SET BOSS = (SELECT REF(b) FROM PEOPLE b WHERE b.NAME = 'Bia') WHERE NAME = 'Ana'");
  Run(FLogon, "COMMIT");
  // Items[3] is BOSS, and it holds the same REF of Bia that was read from HOMES.
  EXPECT_EQ(ObjectByRef(*server, ana)->Items.at(3), V::MakeRef(bia));

  // Bia is the last row: a new row takes its rowid, never its identity.
  Run(FLogon, "DELETE FROM PEOPLE WHERE NAME = 'Bia'");
  // Cid is inserted after the last row was deleted, so it can take Bia's rowid.
  Run(FLogon, "INSERT INTO PEOPLE VALUES ('Cid', NULL, NULL, NULL)");
  Run(FLogon, "COMMIT");
  // Bia's REF finds no row, although a row now has its rowid, and writing through it raises
  // OraObjectDoesNotExist.
  EXPECT_FALSE(ObjectByRef(*server, bia));
  EXPECT_EQ(OraErrorOf([&] { WriteObjectByRef(*server, bia, *found); }), OraObjectDoesNotExist);
}

TEST_F(ObjectTablesTest, AWrittenObjectGoesIntoItsRowInTheSessionsTransaction) {
  Run(FLogon, "INSERT INTO PEOPLE VALUES (T_PERSON('Ana', NULL, NULL, NULL))");
  Run(FLogon, "COMMIT");
  const auto server = Server();
  const TRefValue ana = RefOf(*server, "Ana");
  V changed = *ObjectByRef(*server, ana);
  changed.Items[0] = V::MakeText("Ane");
  // Items[1] is ADDR.
  changed.Items[1] = Address("Rua B", 2, nullptr);
  // The write happens in the server session's own transaction.
  WriteObjectByRef(*server, ana, changed);
  // FLogon still reads the old name until the server session commits.
  EXPECT_EQ(Answer(FLogon, "SELECT NAME FROM PEOPLE"), "Ana") << "not committed yet";
  server->Commit();
  EXPECT_EQ(Answer(FLogon, "SELECT NAME FROM PEOPLE"), "Ane");
  EXPECT_EQ(ObjectByRef(*server, ana), changed);

  // Four elements for T_NUMS, which is VARRAY(3), so the write raises OraVarrayLimit.
  changed.Items[2] = V::MakeCollection({V::MakeNull(), V::MakeNull(), V::MakeNull(), V::MakeNull()});
  EXPECT_EQ(OraErrorOf([&] { WriteObjectByRef(*server, ana, changed); }), OraVarrayLimit);
  // The delete also happens in the server's transaction, and only its commit makes the row count
  // 0.
  DeleteObjectByRef(*server, ana);
  server->Commit();
  EXPECT_EQ(Answer(FLogon, "SELECT COUNT(*) FROM PEOPLE"), "0");
}

TEST_F(ObjectTablesTest, ABoundObjectIsInsertedAsItsAttributes) {
  const auto server = Server();
  const V person =
      V::MakeObject({V::MakeText("Ana"), Address("Rua A", 1, nullptr), V::MakeNull(), V::MakeNull()});
  TTypeCache types(server.get());
  // BoundObjectValue turns the value into bytes, using the declaration from the type cache, and
  // the test binds those bytes as SQLT_BIN.
  const std::string bound =
      BoundObjectValue(*server, person, NamedTypeDeclaration(types.Type("SCOTT", "T_PERSON")));
  OCIStmt* stmt = Prepare("INSERT INTO PEOPLE VALUES (:P)");
  OCIBind* bind = nullptr;
  ASSERT_EQ(OCIBindByName(stmt, &bind, FError, Text(":P"), 2, const_cast<char*>(bound.data()),
                          static_cast<sb4>(bound.size()), SQLT_BIN, nullptr, nullptr, nullptr, 0, nullptr, 0),
            OCI_SUCCESS)
      << ErrorText();
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
  Run(FLogon, "COMMIT");
  // Read back through Ana's REF, the row gives the same value that was bound.
  EXPECT_EQ(ObjectByRef(*server, RefOf(*server, "Ana")), person);
}

TEST_F(ObjectTablesTest, ADamagedStoredValueIsAClearError) {
  Run(FLogon, "INSERT INTO HOMES (ID, PLACE) VALUES (1, T_ADDR('a', 1, NULL))");
  Run(FLogon, "INSERT INTO PEOPLE VALUES ('Ana', T_ADDR('a', 1, NULL), NULL, NULL)");
  Run(FLogon, "COMMIT");
  // A six-byte string that is no whole value of T_ADDR.
  const std::string cut("\x01\x05\x03\0\0\0", 6);
  OCIStmt* stmt = Prepare("UPDATE HOMES SET PLACE = :V");
  OCIBind* bind = nullptr;
  OCIBindByName(stmt, &bind, FError, Text(":V"), 2, const_cast<char*>(cut.data()),
                static_cast<sb4>(cut.size()), SQLT_BIN, nullptr, nullptr, nullptr, 0, nullptr, 0);
  EXPECT_EQ(Execute(FLogon, stmt), OCI_ERROR) << "the column takes no bytes that are no value of its type";
  EXPECT_EQ(ErrorCode(), OraInconsistentTypes);
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
  // Rolls back what the refused update may have left.
  Run(FLogon, "ROLLBACK");
  // Damage from outside the server: a stored value cut short.
  sqlite3* raw = nullptr;
  // A plain SQLite connection, outside the server, so the server's triggers can be dropped.
  ASSERT_EQ(sqlite3_open(FDatabase.c_str(), &raw), SQLITE_OK);
  // Drops the update triggers on both tables (the value ones only if present), so the damage below
  // is not refused, then cuts PLACE to 9 bytes and sets ADDR to a single byte.
  for (const char* sql :
       {"DROP TRIGGER OCIEMU_SIZE_HOMES_U", "DROP TRIGGER OCIEMU_SIZE_PEOPLE_U",
        "DROP TRIGGER IF EXISTS OCIEMU_VALUE_HOMES_U", "DROP TRIGGER IF EXISTS OCIEMU_VALUE_PEOPLE_U",
        "UPDATE HOMES SET PLACE = SUBSTR(PLACE, 1, 9)", "UPDATE PEOPLE SET ADDR = X'01'"})
    EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql << sqlite3_errmsg(raw);
  sqlite3_close(raw);
  const auto server = Server();
  // Both read paths, a fetched column and an object read by REF, raise OraImageNotWellFormed.
  EXPECT_EQ(OraErrorOf([&] { Fetched(*server, "SELECT PLACE FROM HOMES"); }), OraImageNotWellFormed);
  EXPECT_EQ(OraErrorOf([&] { ObjectByRef(*server, RefOf(*server, "Ana")); }), OraImageNotWellFormed);
}

TEST_F(ObjectTablesTest, AnotherAccountSeesAColumnOfTheOwnersType) {
  // A second account, which does not own HOMES or T_ADDR.
  AddAccount(FDatabase, "adams", "wood");
  TLogon adams;
  ASSERT_EQ(Logon(adams, "TESTDB", "adams", "wood"), OCI_SUCCESS) << ErrorText();
  // The number is refused as a type mismatch, so this session also finds PLACE's object type.
  EXPECT_EQ(Answer(adams, "INSERT INTO HOMES (ID, PLACE) VALUES (1, 5)"), "ORA-00932");
  OCIStmt* stmt = Prepare("SELECT PLACE FROM HOMES");
  ASSERT_EQ(OCIStmtExecute(adams.Service, stmt, FError, 0, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY),
            OCI_SUCCESS)
      << ErrorText();
  void* param = nullptr;
  ASSERT_EQ(OCIParamGet(stmt, OCI_HTYPE_STMT, FError, &param, 1), OCI_SUCCESS);
  // Describe gives SQLT_NTY for PLACE in this session too.
  EXPECT_EQ(Attribute<ub2>(param, OCI_ATTR_DATA_TYPE, OCI_DTYPE_PARAM), SQLT_NTY);
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
}

TEST_F(ObjectTablesTest, TheAdministrationToolsObjectTablesHaveRefsWithoutSchema) {
  const std::string path = FFolder + "/script.db";
  // The database is built from a script by CreateDatabase, and a REF stored there carries no
  // schema.
  CreateDatabase(path, "CREATE TYPE T_PET AS OBJECT (NAME VARCHAR2(10))\n/\n"
                       "CREATE TABLE PETS OF T_PET;\n"
                       "CREATE TABLE TAGS (PET REF T_PET);\n"
                       "INSERT INTO PETS VALUES (T_PET('Rex'));\n"
                       "INSERT INTO TAGS SELECT REF(p) FROM PETS p;\n");
  TDatabase database(path);
  database.State().Account = "SCOTT";
  const V tag = Fetched(database, "SELECT PET FROM TAGS");
  EXPECT_EQ(tag.Ref.Schema, "");
  // A REF without a schema still finds its row in a session whose account is SCOTT.
  EXPECT_EQ(ObjectByRef(database, tag.Ref), V::MakeObject({V::MakeText("Rex")}));
}

TEST_F(ObjectTablesTest, ATypeATableUsesIsNotDropped) {
  EXPECT_EQ(Answer(FLogon, "DROP TABLE HOMES"), "");
  // T_PERSON cannot be dropped while PEOPLE is a table of that type; HOMES, which uses it as well,
  // was dropped just before.
  EXPECT_EQ(Answer(FLogon, "DROP TYPE T_PERSON"), "ORA-02303") << "the object table's type";
  EXPECT_EQ(Answer(FLogon, "DROP TABLE PEOPLE"), "");
  // With PEOPLE gone, the type drops.
  EXPECT_EQ(Answer(FLogon, "DROP TYPE T_PERSON"), "");
  // A REF to an unknown type is refused with ORA-00902, and so below is a table OF a collection
  // type.
  EXPECT_EQ(Answer(FLogon, "CREATE TABLE PEOPLE (P T_ADDR, R REF T_NOPE)"), "ORA-00902");
  EXPECT_EQ(Answer(FLogon, "CREATE TABLE PEOPLE OF T_NUMS"), "ORA-00902");
}

} // namespace
