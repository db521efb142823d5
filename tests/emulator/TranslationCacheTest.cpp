// A statement's text translated once serves its later executes, on any
// handle and session of the file, only while nothing its translation read
// has changed: DDL of any session or process, the binds' types, the
// session's settings. A statement compiled from it serves the next handle of
// the session that compiles the same text, only while the schema stands.

#include "EmuFixture.h"

#include <sqlite3.h>

class TranslationCacheTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
  }

  // DDL as another process runs it: straight into the file.
  void RunOutside(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(FDatabase.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  TLogon FLogon;
};

// Each case answers a statement, changes the schema in a way that changes
// what the statement means, and answers the same text again.
TEST_F(TranslationCacheTest, DdlBetweenTwoExecutesChangesTheAnswer) {
  TLogon other = LogonOk();
  struct TCase {
    const char* Name;
    std::vector<std::string> Before; // run on the session
    std::string Query;
    std::string Answer;
    std::function<void()> Ddl;
    std::string AnswerAfter;
  };
  const std::string byDate = "SELECT COUNT(*) FROM T WHERE D = '01/02/2020'";
  const std::string insert = "INSERT INTO K (N) VALUES (7)";
  const TCase cases[] = {
      // A DATE column compares with the text read in the date format; a
      // VARCHAR2 one as it is.
      {"ColumnRetyped",
       {"CREATE TABLE T (D DATE)", "INSERT INTO T VALUES ('01/02/2020')", "COMMIT"},
       byDate,
       "1",
       [&] {
         Run(FLogon, "DROP TABLE T");
         Run(FLogon, "CREATE TABLE T (D VARCHAR2(20))");
         Run(FLogon, "INSERT INTO T VALUES ('01/02/2020')");
         Run(FLogon, "COMMIT");
       },
       "1"},
      {"ColumnRetypedByAnotherSession",
       {"DROP TABLE T", "CREATE TABLE T (D DATE)", "INSERT INTO T VALUES ('01/02/2020')", "COMMIT"},
       byDate,
       "1",
       [&] {
         Run(other, "DROP TABLE T");
         Run(other, "CREATE TABLE T (D VARCHAR2(20))");
         Run(other, "INSERT INTO T VALUES ('01/02/2020')");
         Run(other, "COMMIT");
       },
       "1"},
      {"ColumnRetypedByAnotherProcess",
       {"DROP TABLE T", "CREATE TABLE T (D DATE)", "INSERT INTO T VALUES ('01/02/2020')", "COMMIT"},
       byDate,
       "1",
       [&] {
         RunOutside("DROP TABLE T; CREATE TABLE T (D VARCHAR2(20)); INSERT INTO T VALUES ('01/02/2020')");
       },
       "1"},
      // A query of one table reads each row's rowid too; a view has none.
      {"TableReplacedByView",
       {"CREATE TABLE V (N NUMBER)", "INSERT INTO V VALUES (3)", "COMMIT"},
       "SELECT N FROM V",
       "3",
       [&] {
         Run(FLogon, "DROP TABLE V");
         Run(FLogon, "CREATE VIEW V AS SELECT 4 N FROM DUAL");
       },
       "4"},
      // The key trigger lives in the server's own catalogue, not in SQLite's
      // schema: an INSERT gets its key only while the trigger stands.
      {"KeyTriggerDropped",
       {"CREATE TABLE K (ID NUMBER, N NUMBER)", "CREATE SEQUENCE S",
        "CREATE TRIGGER TK BEFORE INSERT ON K FOR EACH ROW BEGIN :NEW.ID := S.NEXTVAL; END;"},
       insert,
       "",
       [&] {
         EXPECT_EQ(Value(FLogon, "SELECT COUNT(ID) FROM K"), "2");
         Run(FLogon, "DROP TRIGGER TK");
       },
       ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const std::string& sql : c.Before)
      Run(FLogon, sql);
    EXPECT_EQ(Answer(FLogon, c.Query), c.Answer);
    EXPECT_EQ(Answer(FLogon, c.Query), c.Answer) << "executed again";
    c.Ddl();
    EXPECT_EQ(Answer(FLogon, c.Query), c.AnswerAfter);
  }
  EXPECT_EQ(Value(FLogon, "SELECT COUNT(*) || '/' || COUNT(ID) FROM K"), "3/2") << "the keys after the drop";
}

// One text bound with other types, or run under other date settings, has
// its own translation.
TEST_F(TranslationCacheTest, BindTypesAndSettingsHaveTheirOwnTranslations) {
  Run(FLogon, "CREATE TABLE T (C CHAR(5), S VARCHAR2(20))");
  Run(FLogon, "INSERT INTO T VALUES ('ab', '01/02/2020')");
  const std::string byChar = "SELECT COUNT(*) FROM T WHERE C = :P";
  const std::string byText = "SELECT COUNT(*) FROM T WHERE S = :P";
  struct TCase {
    std::string Sql;
    TParam Param;
    std::string Answer;
  };
  const TCase cases[] = {
      {byChar, {"P", SQLT_AFC, "ab"}, "1"}, // blank-padded as the column
      {byChar, TextParam("P", "ab"), "0"},  // as it is
      {byChar, {"P", SQLT_AFC, "ab"}, "1"},
      {byText, DateParam("P", 2020, 2, 1), "1"}, // the text read as a date
      {byText, TextParam("P", "01/02/2020"), "1"},
      {byText, TextParam("P", "2020-02-01 00:00:00"), "0"},
      {byText, DateParam("P", 2020, 2, 1), "1"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql, {c.Param}), c.Answer) << c.Sql << " bound as " << c.Param.Type;

  // A TO_CHAR column is as wide as its model's longest output in the
  // session's date language.
  const std::string day = "SELECT TO_CHAR(SYSDATE, 'DAY') FROM DUAL";
  const auto width = [&](const std::string& sql) { return Describe(FLogon, sql).at(0).Size; };
  const ub2 portuguese = width(day);
  Run(FLogon, "ALTER SESSION SET NLS_DATE_LANGUAGE = AMERICAN");
  const ub2 american = width(day);
  EXPECT_NE(american, portuguese);
  EXPECT_EQ(american, width(day + " ")) << "a text never translated before";
  Run(FLogon, "ALTER SESSION SET NLS_DATE_LANGUAGE = 'BRAZILIAN PORTUGUESE'");
  EXPECT_EQ(width(day), portuguese);
}

// Types live in the server's own catalogue: with no table whose checks
// SQLite's schema holds, dropping one leaves that schema as it was.
TEST_F(TranslationCacheTest, ATypeDroppedChangesTheAnswer) {
  Run(FLogon, "CREATE TYPE P AS OBJECT (A NUMBER)");
  const std::string query = "SELECT COUNT(*) FROM DUAL WHERE P(1) IS NOT NULL";
  EXPECT_EQ(Answer(FLogon, query), "1");
  Run(FLogon, "DROP TYPE P");
  EXPECT_EQ(Answer(FLogon, query), "ORA-00904");
}

// What a compile reads from the schema, and what it refuses, comes again for
// every handle of the same text: none of them inherits an earlier one's.
TEST_F(TranslationCacheTest, EachHandleCompilesAgainstTheSchemaAsItIs) {
  Run(FLogon, "CREATE TABLE W (N NUMBER)");
  Run(FLogon, "INSERT INTO W VALUES (5)");
  Run(FLogon, "COMMIT");
  const std::string all = "SELECT * FROM W";
  EXPECT_EQ(Answer(FLogon, all), "5");
  // A handle executed again after DDL is compiled again too.
  OCIStmt* again = Prepare(all);
  ASSERT_EQ(Execute(FLogon, again), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Attribute<ub4>(again, OCI_ATTR_PARAM_COUNT), 1u);
  Run(FLogon, "ALTER TABLE W ADD M VARCHAR2(3)");
  Run(FLogon, "UPDATE W SET M = 'x'");
  ASSERT_EQ(Execute(FLogon, again), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Attribute<ub4>(again, OCI_ATTR_PARAM_COUNT), 2u);
  OCIHandleFree(again, OCI_HTYPE_STMT);
  EXPECT_EQ(Describe(FLogon, all).size(), 2u);
  EXPECT_EQ(Answer(FLogon, all), "5|x");
  Run(FLogon, "DROP TABLE W");
  EXPECT_EQ(Answer(FLogon, all), "ORA-00942");
  EXPECT_EQ(Answer(FLogon, all), "ORA-00942") << "asked again";

  // SQLite would run this as an insert; Oracle knows no such query.
  Run(FLogon, "CREATE TABLE I (N NUMBER)");
  const std::string withInsert = "WITH X AS (SELECT 1 N FROM DUAL) INSERT INTO I SELECT N FROM X";
  EXPECT_EQ(Answer(FLogon, withInsert), "ORA-00900");
  EXPECT_EQ(Answer(FLogon, withInsert), "ORA-00900") << "asked again";
  EXPECT_EQ(Value(FLogon, "SELECT COUNT(*) FROM I"), "0");
}
