// Sequences, key-assigning triggers and views, and the PL/SQL the server
// refuses.

#include "EmuFixture.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

} // namespace

// Fixture giving each test one logged-on session, FLogon, on the database EmuTest::SetUp prepares.
class SchemaObjectsTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
  }

  TLogon FLogon;
};

TEST_F(SchemaObjectsTest, SequencesHandOutTheirValues) {
  // START WITH 10 INCREMENT BY 5 yields 10, then 15; NOCACHE keeps one counter that every session
  // draws from.
  Run(FLogon, "CREATE SEQUENCE S START WITH 10 INCREMENT BY 5 NOCACHE");
  EXPECT_EQ(Value(FLogon, "SELECT S.NEXTVAL FROM DUAL"), "10");
  // Lowercase names reach the same sequence, so the count goes on to 15 rather than restarting.
  EXPECT_EQ(Value(FLogon, "SELECT s.nextval FROM dual"), "15");
  EXPECT_EQ(Value(FLogon, "SELECT S.CURRVAL FROM DUAL"), "15");
  // CURRVAL belongs to the session.
  TLogon other = LogonOk();
  // A session that has not yet called NEXTVAL has no CURRVAL, even though the sequence has already
  // handed out 15.
  EXPECT_EQ(Try(other, "SELECT S.CURRVAL FROM DUAL").second, 8002);
  EXPECT_EQ(ErrorText(), "ORA-08002: sequence S.CURRVAL is not yet defined in this session");
  // The second session continues the shared counter: 15 + 5 = 20.
  EXPECT_EQ(Value(other, "SELECT S.NEXTVAL FROM DUAL"), "20");

  // Creating a sequence that already exists is refused by number, just as the later NEXTVAL and
  // DROP on the dropped sequence are.
  EXPECT_EQ(Try(FLogon, "CREATE SEQUENCE S").second, 955);
  Run(FLogon, "DROP SEQUENCE S");
  EXPECT_EQ(Try(FLogon, "SELECT S.NEXTVAL FROM DUAL").second, 2289);
  EXPECT_EQ(Try(FLogon, "DROP SEQUENCE S").second, 2289);
  // A negative increment counts down from its start: -1, then -2.
  Run(FLogon, "CREATE SEQUENCE D INCREMENT BY -1 START WITH -1");
  EXPECT_EQ(Value(FLogon, "SELECT D.NEXTVAL FROM DUAL"), "-1");
  EXPECT_EQ(Value(FLogon, "SELECT D.NEXTVAL FROM DUAL"), "-2");
}

TEST_F(SchemaObjectsTest, DescribeTakesNoSequenceValue) {
  Run(FLogon, "CREATE SEQUENCE SQ");
  // Each call first describes the query, then executes and fetches it; if describing took a value,
  // the results would skip numbers instead of reading 1, 2, 3.
  const auto next = [&] {
    OCIStmt* stmt = Prepare("SELECT SQ.NEXTVAL FROM DUAL");
    EXPECT_EQ(Execute(FLogon, stmt, OCI_DESCRIBE_ONLY), OCI_SUCCESS) << ErrorText();
    EXPECT_EQ(Attribute<ub4>(stmt, OCI_ATTR_PARAM_COUNT), 1U);
    char buffer[32] = {};
    OCIDefine* define = nullptr;
    OCIDefineByPos(stmt, &define, FError, 1, buffer, sizeof buffer, SQLT_STR, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    EXPECT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return std::string(buffer);
  };
  EXPECT_EQ(next(), "1");
  EXPECT_EQ(next(), "2");
  // Inside a transaction as well, and CURRVAL stays the value handed out.
  Run(FLogon, "SAVEPOINT A");
  EXPECT_EQ(next(), "3");
  // A describe-only execute after NEXTVAL gave 3 must leave both the counter and the session's
  // CURRVAL untouched.
  OCIStmt* stmt = Prepare("SELECT SQ.NEXTVAL FROM DUAL");
  EXPECT_EQ(Execute(FLogon, stmt, OCI_DESCRIBE_ONLY), OCI_SUCCESS) << ErrorText();
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
  EXPECT_EQ(Value(FLogon, "SELECT SQ.CURRVAL FROM DUAL"), "3");
  Run(FLogon, "COMMIT");
  // A fresh session's NEXTVAL of 4 shows that nothing was drawn between 3 and this call.
  EXPECT_EQ(Value(LogonOk(), "SELECT SQ.NEXTVAL FROM DUAL"), "4");
}

TEST_F(SchemaObjectsTest, KeyTriggersAssignKeysOnInsert) {
  Run(FLogon, "CREATE TABLE T (ID NUMBER NOT NULL PRIMARY KEY, NOME VARCHAR2(10))");
  Run(FLogon, "CREATE TABLE U (ID NUMBER NOT NULL, NOME VARCHAR2(10))");
  Run(FLogon, "CREATE SEQUENCE SEQ_T");
  Run(FLogon, "CREATE SEQUENCE SEQ_U START WITH 100");
  // The WHEN clause limits this trigger to rows with no ID; the CRLF line breaks must parse as
  // well.
  Run(FLogon, "CREATE OR REPLACE TRIGGER TRG_T BEFORE INSERT ON T FOR EACH ROW\r\nWHEN (NEW.ID IS NULL)\r\n"
              "BEGIN\r\n  SELECT SEQ_T.NEXTVAL INTO :NEW.ID FROM DUAL;\r\nEND;");
  // This trigger has no WHEN, so it overwrites every ID, including an explicit 0.
  Run(FLogon, "create trigger trg_u before insert on u for each row begin :new.id := seq_u.nextval; end;");
  // ID omitted, NULL and '' all count as missing, taking 1, 2 and 3; the explicit 99 stays, and
  // 'e' takes 4.
  Run(FLogon, "INSERT INTO T (NOME) VALUES ('a')");
  Run(FLogon, "INSERT INTO T (ID, NOME) VALUES (NULL, 'b')");
  Run(FLogon, "INSERT INTO T (ID, NOME) VALUES ('', 'c')");
  Run(FLogon, "INSERT INTO T (ID, NOME) VALUES (99, 'd')");
  Run(FLogon, "INSERT INTO T VALUES (NULL, 'e')");
  Run(FLogon, "INSERT INTO U (ID, NOME) VALUES (0, 'x')");
  Run(FLogon, "INSERT INTO U (NOME) VALUES ('y')");
  // Rows are ordered by NOME, which is why 'e' with ID 4 comes after 'd' with 99.
  EXPECT_EQ(Rows(FLogon, "SELECT ID, NOME FROM T ORDER BY NOME"),
            (TRows{{"1", "a"}, {"2", "b"}, {"3", "c"}, {"99", "d"}, {"4", "e"}}));
  EXPECT_EQ(Rows(FLogon, "SELECT ID, NOME FROM U ORDER BY NOME"), (TRows{{"100", "x"}, {"101", "y"}}));

  // Replacing and dropping.
  EXPECT_EQ(
      Try(FLogon, "CREATE TRIGGER TRG_T BEFORE INSERT ON T FOR EACH ROW BEGIN :NEW.ID := SEQ_T.NEXTVAL; END;")
          .second,
      4081);
  Run(FLogon, "DROP TRIGGER TRG_T");
  // Once the trigger is gone nothing fills the NOT NULL ID, so the insert fails.
  EXPECT_EQ(Try(FLogon, "INSERT INTO T (NOME) VALUES ('f')").second, 1400);
  EXPECT_EQ(Try(FLogon, "DROP TRIGGER TRG_T").second, 4080);
}

TEST_F(SchemaObjectsTest, OtherPlSqlUnitsAreRefusedClearly) {
  Run(FLogon, "CREATE TABLE T (ID NUMBER)");
  Run(FLogon, "CREATE SEQUENCE SEQ_T");
  // An AFTER UPDATE trigger, a BEFORE INSERT trigger whose WHEN tests another column, a procedure
  // and a function all get the same error number and compile message.
  for (const char* sql : {"CREATE TRIGGER X AFTER UPDATE ON T FOR EACH ROW BEGIN NULL; END;",
                          "CREATE TRIGGER X BEFORE INSERT ON T FOR EACH ROW WHEN (NEW.NOME IS NULL) BEGIN "
                          ":NEW.ID := SEQ_T.NEXTVAL; END;",
                          "CREATE OR REPLACE PROCEDURE P IS BEGIN NULL; END;",
                          "CREATE FUNCTION F RETURN NUMBER IS BEGIN RETURN 1; END;"}) {
    EXPECT_EQ(Try(FLogon, sql).second, 6550) << sql;
    EXPECT_NE(ErrorText().find("PLS-00103: this server does not compile"), std::string::npos) << ErrorText();
  }
}

TEST_F(SchemaObjectsTest, ViewsTranslateTheirQueries) {
  Run(FLogon, "CREATE TABLE T (ID NUMBER, NOME VARCHAR2(10), CRIADO DATE)");
  Run(FLogon, "INSERT INTO T VALUES (1, 'a', '05/01/2024')");
  Run(FLogon, "INSERT INTO T VALUES (2, NULL, NULL)");
  // The view's query is translated when it is read: concatenating NULL with '!' gives '!', and the
  // 'Month' name is padded to a fixed width, 'Janeiro' plus two spaces.
  Run(FLogon, "CREATE VIEW V AS SELECT ID, NOME || '!' MARCADO, TO_CHAR(CRIADO, 'Month') MES FROM T");
  EXPECT_EQ(Rows(FLogon, "SELECT * FROM V ORDER BY ID"),
            (TRows{{"1", "a!", "Janeiro  "}, {"2", "!", "<null>"}}));
  // The column list names COUNT(*) N, and the text date compares equal to the stored one, so one
  // row matches.
  Run(FLogon, "CREATE OR REPLACE VIEW V (N) AS SELECT COUNT(*) FROM T WHERE CRIADO = '05/01/2024'");
  EXPECT_EQ(Value(FLogon, "SELECT N FROM V"), "1");
}

// SQLite declares no type for a view's expression column; the server keeps
// the one the view's query gives it, for describe and the dictionary, until
// the view is replaced or dropped.
TEST_F(SchemaObjectsTest, AViewsExpressionColumnsKeepTheirTypes) {
  Run(FLogon, "CREATE TABLE T (ID NUMBER, NOME VARCHAR2(10), SIGLA CHAR(4), CRIADO DATE)");
  Run(FLogon, "CREATE VIEW V AS SELECT ID, T.NOME || ' - ' || SIGLA ROTULO, TO_CHAR(CRIADO, 'YYYY') ANO, "
              "ID + 1 PROXIMO, NOME || ID MISTO FROM T");
  // Lengths come from the view's expressions: ROTULO is 10 + 3 + 4 = 17, ANO is 4 from 'YYYY', and
  // NOME || ID falls back to 4000.
  const std::vector<TDescribed> columns = {
      {"ID", 2, 22}, {"ROTULO", 1, 17}, {"ANO", 1, 4}, {"PROXIMO", 2, 22}, {"MISTO", 1, 4000}};
  EXPECT_EQ(Describe(FLogon, "SELECT * FROM V"), columns);
  EXPECT_EQ(Describe(FLogon, "SELECT ROTULO, v.ANO FROM V v"),
            (std::vector<TDescribed>{{"ROTULO", 1, 17}, {"ANO", 1, 4}}));
  EXPECT_EQ(Answer(FLogon,
                   "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = "
                   "'V' ORDER BY COLUMN_ID"),
            "ID|NUMBER|22;ROTULO|VARCHAR2|17;ANO|VARCHAR2|4;PROXIMO|NUMBER|22;MISTO|VARCHAR2|4000");
  // A view over the view keeps them too.
  Run(FLogon, "CREATE VIEW W AS SELECT ROTULO FROM V");
  EXPECT_EQ(Describe(FLogon, "SELECT * FROM W"), (std::vector<TDescribed>{{"ROTULO", 1, 17}}));

  // Replacing the view drops the kept types, so ROTULO is now NOME || 'x', of length 10 + 1 = 11.
  Run(FLogon, "CREATE OR REPLACE VIEW V AS SELECT NOME || 'x' ROTULO FROM T");
  EXPECT_EQ(Describe(FLogon, "SELECT * FROM V"), (std::vector<TDescribed>{{"ROTULO", 1, 11}}));
  Run(FLogon, "DROP VIEW W");
  Run(FLogon, "DROP VIEW V");
  // Dropping both views removes their dictionary rows, and V is then unknown.
  EXPECT_EQ(Answer(FLogon, "SELECT COUNT(*) FROM ALL_TAB_COLUMNS WHERE TABLE_NAME IN ('V', 'W')"), "0");
  EXPECT_EQ(Answer(FLogon, "SELECT * FROM V"), "ORA-00942");
}

TEST_F(EmuTest, AdminScriptsCreateSequencesAndTriggers) {
  const std::string script = FFolder + "/keys.sql";
  // The trigger body ends with a line holding only '/', which separates it from the next
  // statement; the script's INSERT exercises the trigger while the database is being built.
  std::ofstream(script) << "CREATE TABLE T (ID NUMBER NOT NULL, CRIADO DATE DEFAULT SYSDATE);\n"
                        << "CREATE SEQUENCE SEQ_T;\n"
                        << "CREATE TRIGGER TRG_T BEFORE INSERT ON T FOR EACH ROW\n"
                        << "BEGIN\n  SELECT SEQ_T.NEXTVAL INTO :NEW.ID FROM DUAL;\nEND;\n/\n"
                        << "INSERT INTO T (ID) VALUES (NULL);\n";
  const std::string database = FFolder + "/keys.db";
  ASSERT_NO_THROW(CreateDatabase(database, [&] {
    std::ifstream file(script);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }()));
  AddAccount(database, "scott", "tiger");
  TLogon logon;
  ASSERT_EQ(Logon(logon, database), OCI_SUCCESS) << ErrorText();
  // The trigger replaced the NULL with the sequence's first value, and the DEFAULT filled CRIADO
  // with a time no later than now.
  EXPECT_EQ(Value(logon, "SELECT ID FROM T"), "1");
  EXPECT_EQ(Value(logon, "SELECT COUNT(*) FROM T WHERE CRIADO IS NOT NULL AND CRIADO <= SYSDATE"), "1");
}
