// The Oracle 8i SQL applications write that SQLite spells otherwise (set
// operators), and SQLite's own SQL, which the server refuses as Oracle's
// parser does instead of answering it.

#include "EmuFixture.h"

#include "oci-emulator/admin/Admin.h"
#include "oci-emulator/server/Errors.h"

#include <cstdint>

class OracleDialectTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "CREATE TABLE A (N NUMBER, NOME VARCHAR2(10))");
    Run(FLogon, "CREATE TABLE B (N NUMBER)");
    for (const char* row : {"(1, 'um')", "(2, 'dois')", "(3, 'tres')"})
      Run(FLogon, std::string("INSERT INTO A VALUES ") + row);
    for (const char* row : {"(2)", "(3)", "(3)", "(4)"})
      Run(FLogon, std::string("INSERT INTO B VALUES ") + row);
    Run(FLogon, "COMMIT");
  }

  struct TCase {
    const char* Sql;
    const char* Answer; // rows joined by ";", columns by "|", or the error
  };

  void Check(const TCase* begin, const TCase* end) {
    for (const TCase* c = begin; c != end; ++c)
      EXPECT_EQ(Answer(FLogon, c->Sql), c->Answer) << c->Sql;
  }

  TLogon FLogon;
};

TEST_F(OracleDialectTest, SetOperatorsAnswerAsOracle) {
  const TCase cases[] = {
      {"SELECT N FROM A MINUS SELECT N FROM B", "1"},
      {"SELECT N FROM B MINUS SELECT N FROM A ORDER BY 1", "4"},
      {"SELECT N FROM A INTERSECT SELECT N FROM B ORDER BY N", "2;3"},
      {"SELECT N FROM A UNION SELECT N FROM B ORDER BY 1 DESC", "4;3;2;1"},
      {"SELECT N FROM B UNION ALL SELECT N FROM A WHERE N = 1 ORDER BY 1", "1;2;3;3;4"},
      {"SELECT COUNT(*) FROM (SELECT N FROM A MINUS SELECT N FROM B)", "1"},
      // In a subquery too.
      {"SELECT NOME FROM A WHERE N IN (SELECT N FROM B MINUS SELECT 3 FROM DUAL)", "dois"},
      {"SELECT N FROM (SELECT N FROM A) UNION SELECT N FROM B WHERE N IN (SELECT 4 FROM DUAL) ORDER BY 1",
       "1;2;3;4"},
      // Members in parentheses, which group as they are written.
      {"(SELECT N FROM A) UNION (SELECT N FROM B) ORDER BY 1", "1;2;3;4"},
      {"SELECT N FROM A UNION ALL (\rSELECT N FROM B\r)\rORDER BY 1", "1;2;2;3;3;3;4"},
      {"SELECT COUNT(*) FROM ((SELECT N FROM A) MINUS SELECT N FROM B)", "1"},
      {"SELECT N FROM B MINUS (SELECT N FROM A UNION SELECT 4 FROM DUAL)", ""},
      {"SELECT N FROM B MINUS SELECT N FROM A UNION SELECT 4 FROM DUAL", "4"},
      {"SELECT NOME FROM A WHERE N IN ((SELECT N FROM B) INTERSECT (SELECT 2 FROM DUAL))", "dois"},
      {"SELECT N FROM A UNION (SELECT N FROM (SELECT N FROM B ORDER BY N)) ORDER BY 1", "1;2;3;4"},
      // ... but ORDER BY belongs to the whole query, not to a member.
      {"SELECT N FROM A UNION (SELECT N FROM B ORDER BY N)", "ORA-00907"},
      {"(SELECT N FROM A ORDER BY 1) UNION SELECT N FROM B", "ORA-00907"},
      // Forms the emulator cannot run are refused, never answered wrongly.
      {"SELECT N FROM A WHERE N > ALL (SELECT N FROM B WHERE N > 9)", "ORA-03001"},
      {"SELECT N FROM A WHERE N = ANY (SELECT N FROM B)", "ORA-03001"},
      {"SELECT N FROM A WHERE N <> SOME (1, 2)", "ORA-03001"},
  };
  Check(std::begin(cases), std::end(cases));
}

TEST_F(OracleDialectTest, SqliteSyntaxIsRefusedWithOraclesErrors) {
  const TCase cases[] = {
      // A query needs FROM, a subquery too.
      {"SELECT 1", "ORA-00923"},
      {"SELECT N FROM A WHERE N = (SELECT MAX(N))", "ORA-00923"},
      {"SELECT N FROM A UNION SELECT 5", "ORA-00923"},
      {"INSERT INTO B SELECT 7", "ORA-00923"},
      // No LIMIT or OFFSET: Oracle ends the statement before them.
      {"SELECT N FROM A LIMIT 1", "ORA-00933"},
      {"SELECT N FROM A ORDER BY N LIMIT 1 OFFSET 1", "ORA-00933"},
      {"DELETE FROM B WHERE N IN (SELECT N FROM A LIMIT 2)", "ORA-00933"},
      // Functions of SQLite's that Oracle does not have.
      {"SELECT IFNULL(NOME, 'x') FROM A", "ORA-00904"},
      {"SELECT TYPEOF(N) FROM A", "ORA-00904"},
      {"SELECT N FROM A WHERE GLOB('d*', NOME) = 1", "ORA-00904"},
      {"SELECT COALESCE(NOME, 'x') FROM A", "ORA-00904"},
      {"SELECT \"upper\"(NOME) FROM A", "ORA-00904"},
      {"UPDATE A SET NOME = PRINTF('%d', N)", "ORA-00904"},
      {"SELECT OCIEMU_NEXTVAL('S') FROM DUAL", "ORA-00904"},
      {"SELECT MAX(N, 5) FROM A", "ORA-00909"},
      // ... and their operators and characters.
      {"SELECT N FROM A WHERE NOME GLOB 'd*'", "ORA-00920"},
      {"SELECT N FROM A WHERE N == 1", "ORA-00936"},
      {"SELECT N FROM A WHERE N IS 1", "ORA-00908"},
      {"SELECT N FROM A WHERE N = ?", "ORA-00911"},
      {"SELECT [N] FROM A", "ORA-00911"},
      {"SELECT N & 1 FROM A", "ORA-00911"},
      // A parenthesis a "--" comment leaves open.
      {"SELECT COUNT(*) FROM (SELECT N FROM A -- all of them)", "ORA-00907"},
      {"SELECT COUNT(*) FROM (SELECT N FROM A -- all of them\n)", "3"},
      // ... and a quote that opens a text never closed.
      {"SELECT N FROM A WHERE NOME = 'd'avila'", "ORA-01756"},
      {"SELECT N FROM A WHERE NOME = 'it''s", "ORA-01756"},
      {"SELECT N FROM A WHERE NOME = 'it''s'''", ""},
      // A double-quoted text is a name, never a string.
      {"SELECT N FROM A WHERE NOME = \"um\"", "ORA-00904"},
      {"INSERT INTO A (N, NOME) VALUES (9, \"nove\")", "ORA-00904"},
      // SQL takes no ";", not even at its end; PL/SQL does.
      {"SELECT N FROM A WHERE N = 1;", "ORA-00911"},
      {"DELETE FROM B;", "ORA-00911"},
      {"CREATE TABLE C (N NUMBER);", "ORA-00911"},
      {"COMMIT;", "ORA-00911"},
      {"SAVEPOINT X;", "ORA-00911"},
      // A table's definition names types; the query it is made from is a query.
      {"CREATE TABLE D (ID NUMBER PRIMARY KEY, PAI NUMBER REFERENCES D (ID) ON DELETE CASCADE, NOME "
       "VARCHAR2(10) DEFAULT 'x')",
       ""},
      {"CREATE TABLE E AS SELECT IFNULL(N, 0) X FROM A", "ORA-00904"},
      // What stays: Oracle's own functions and casts.
      {"SELECT COUNT(*), COUNT(DISTINCT N), MAX(N), LENGTH(MAX(NOME)) FROM A", "3|3|3|2"},
      {"SELECT CAST(N AS NUMBER(5)) FROM A WHERE NVL(N, 0) = 1 AND NOME IS NOT NULL", "1"},
      {"SELECT NOME FROM A WHERE NOME = 'x;y' OR NOME = 'um' -- no end here;", "um"},
  };
  Check(std::begin(cases), std::end(cases));
}

TEST_F(OracleDialectTest, ATableAliasInUpdateAndDeleteNamesTheChangedRows) {
  // Each change followed by what it left.
  const TCase cases[] = {
      {"UPDATE A X SET X.NOME = 'um!' WHERE X.N = 1", ""},
      {"SELECT NOME FROM A ORDER BY N", "um!;dois;tres"},
      // A subquery sees the alias as the row being changed.
      {"UPDATE A X SET NOME = (SELECT COUNT(*) FROM B WHERE B.N = X.N) WHERE X.N > 1", ""},
      {"SELECT N, NOME FROM A ORDER BY N", "1|um!;2|1;3|2"},
      {"UPDATE A X SET (X.N, X.NOME) = (SELECT MAX(B.N), 'max' FROM B WHERE B.N > X.N) WHERE X.N = 3", ""},
      {"UPDATE A X SET X.NOME = (SELECT MIN(X.N) FROM B X) WHERE NOT EXISTS (SELECT 1 FROM B WHERE B.N = "
       "X.N)",
       ""},
      {"SELECT N, NOME FROM A ORDER BY N", "1|2;2|1;4|max"},
      // Without an alias the table's own name qualifies.
      {"UPDATE a SET a.NOME = 'dois' WHERE A.N = 2", ""},
      {"SELECT NOME FROM A WHERE N = 2", "dois"},
      {"DELETE FROM B Y WHERE Y.N = 3", ""},
      {"DELETE FROM B Y WHERE EXISTS (SELECT 1 FROM A WHERE A.N = Y.N AND A.NOME = 'dois')", ""},
      {"SELECT N FROM B", "4"},
      // The alias hides the table's name, as any other name is unknown.
      {"UPDATE A X SET A.NOME = 'x'", "ORA-00904"},
      {"UPDATE A X SET (X.N, Z.NOME) = (SELECT 1, 'x' FROM DUAL)", "ORA-00904"},
      {"UPDATE A SET B.NOME = 'x'", "ORA-00904"},
      // Oracle writes the alias without AS.
      {"UPDATE A AS X SET N = 1", "ORA-00971"},
      {"DELETE FROM A AS X WHERE X.N = 4", "ORA-00933"},
      {"SELECT N FROM A ORDER BY N", "1;2;4"},
  };
  Check(std::begin(cases), std::end(cases));
}

TEST_F(OracleDialectTest, AdministrationScriptsTakeTheSameRules) {
  struct TScript {
    const char* Text;
    int Error;
  };
  const TScript scripts[] = {
      {"CREATE TABLE T (N NUMBER);\nINSERT INTO T VALUES (IFNULL(NULL, 1));\n", 904},
      {"CREATE TABLE T (N NUMBER);\nINSERT INTO T SELECT 1;\n", 923},
      {"SELECT TYPEOF(1) FROM DUAL;\n", 904},
      {"PRAGMA user_version = 3;\n", 900},
      {"CREATE TABLE T (N NUMBER);\nINSERT INTO T VALUES (1);\nINSERT INTO T VALUES (1);\n"
       "CREATE UNIQUE INDEX T_N ON T (N);\n",
       1452},
  };
  int n = 0;
  for (const TScript& script : scripts) {
    const std::string database = FFolder + "/script" + std::to_string(++n) + ".db";
    try {
      CreateDatabase(database, script.Text);
      ADD_FAILURE() << script.Text;
    } catch (const EOciError& e) {
      EXPECT_EQ(e.Number(), script.Error) << script.Text;
    }
  }
}

TEST_F(OracleDialectTest, RownumNumbersTheRowsFoundAndLimitsThem) {
  const TCase cases[] = {
      {"SELECT ROWNUM, N FROM A", "1|1;2|2;3|3"},
      {"SELECT N FROM A WHERE ROWNUM <= 2", "1;2"},
      {"SELECT N FROM A WHERE ROWNUM < 2", "1"},
      {"SELECT N FROM A WHERE N > 1 AND ROWNUM <= 1", "2"},
      {"SELECT N FROM A WHERE 2 >= ROWNUM AND N > 1", "2;3"},
      {"SELECT N FROM A WHERE ROWNUM = 1", "1"},
      {"SELECT N FROM A WHERE ROWNUM = 2", ""},
      {"SELECT N FROM A WHERE ROWNUM > 1", ""},
      {"SELECT N FROM A WHERE ROWNUM < 2.5", "1;2"},
      {"SELECT N FROM A WHERE ROWNUM <= 0", ""},
      {"SELECT ROWNUM R, NOME FROM A WHERE ROWNUM <= 2 ORDER BY NOME", "2|dois;1|um"},
      // The rows are limited before they are counted, grouped or ordered.
      {"SELECT COUNT(*) FROM A WHERE ROWNUM <= 2", "2"},
      {"SELECT MAX(X.N) FROM A X WHERE X.N < 3 AND ROWNUM < 10", "2"},
      {"SELECT N FROM A WHERE ROWNUM <= 2 ORDER BY N DESC", "2;1"},
      {"SELECT DISTINCT N FROM B WHERE ROWNUM <= 3 ORDER BY 1", "2;3"},
      // Top-n: the rows of an ordered subquery.
      {"SELECT N FROM (SELECT N FROM B ORDER BY N DESC) WHERE ROWNUM <= 2", "4;3"},
      {"SELECT N FROM A WHERE ROWNUM <= 1 UNION SELECT N FROM B WHERE ROWNUM <= 1 ORDER BY 1", "1;2"},
      {"SELECT NOME FROM A WHERE N IN (SELECT N FROM B WHERE ROWNUM <= 2)", "dois;tres"},
      // What is not emulated is refused, never answered wrongly.
      {"SELECT N FROM A WHERE ROWNUM <= 2 OR N = 3", "ORA-03001"},
      {"SELECT N FROM A WHERE ROWNUM <= N", "ORA-03001"},
      {"SELECT N FROM A WHERE ROWNUM <= 2 AND ROWNUM < 3", "ORA-03001"},
      {"DELETE FROM B WHERE ROWNUM <= 1", "ORA-03001"},
      {"SELECT COUNT(*) FROM A, B WHERE ROWNUM <= 2", "ORA-03001"},
      {"SELECT N FROM A ORDER BY ROWNUM", "ORA-03001"},
      {"SELECT ROWNUM, COUNT(*) FROM B GROUP BY N", "ORA-00979"},
      // Grouped once the rows are limited.
      {"SELECT N, COUNT(*) FROM B WHERE ROWNUM <= 3 GROUP BY N, N ORDER BY N", "2|1;3|2"},
  };
  Check(std::begin(cases), std::end(cases));
  // A placeholder for the number of rows.
  OCIStmt* stmt = Prepare("SELECT COUNT(*) FROM A WHERE ROWNUM <= :N");
  std::int32_t rows = 2;
  OCIBind* bind = nullptr;
  ASSERT_EQ(OCIBindByName(stmt, &bind, FError, Text("N"), 1, &rows, 4, SQLT_INT, nullptr, nullptr, nullptr, 0,
                          nullptr, 0),
            OCI_SUCCESS);
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  std::int32_t count = 0;
  OCIDefine* define = nullptr;
  OCIDefineByPos(stmt, &define, FError, 1, &count, 4, SQLT_INT, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS);
  EXPECT_EQ(count, 2);
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
}

TEST_F(OracleDialectTest, MarkedConditionsMakeAnOuterJoin) {
  Run(FLogon, "CREATE TABLE C (N NUMBER, NOME VARCHAR2(10))");
  Run(FLogon, "INSERT INTO C VALUES (2, 'dois')");
  Run(FLogon, "INSERT INTO C VALUES (3, 'outro')");
  const TCase cases[] = {
      {"SELECT A.N, B.N FROM A, B WHERE A.N = B.N(+) ORDER BY A.N, B.N", "1|<null>;2|2;3|3;3|3"},
      {"SELECT A.N, B.N FROM B, A WHERE B.N (+) = A.N ORDER BY 1, 2", "1|<null>;2|2;3|3;3|3"},
      // A marked condition on the optional table alone joins; an unmarked one filters.
      {"SELECT A.N, B.N FROM A, B WHERE A.N = B.N(+) AND B.N(+) > 2 ORDER BY 1, 2",
       "1|<null>;2|<null>;3|3;3|3"},
      {"SELECT A.N FROM A, B WHERE A.N = B.N(+) AND B.N IS NULL", "1"},
      // Several columns, aliases, and a chain of optional tables.
      {"SELECT X.N, Y.N FROM A X, C Y WHERE X.N = Y.N(+) AND X.NOME = Y.NOME(+) ORDER BY 1",
       "1|<null>;2|2;3|<null>"},
      {"SELECT A.N, C.NOME FROM A, B, C WHERE A.N = B.N(+) AND B.N = C.N(+) AND A.N < 3 ORDER BY 1, 2",
       "1|<null>;2|dois"},
      {"SELECT COUNT(*) FROM A WHERE EXISTS (SELECT 1 FROM B, C WHERE B.N = A.N AND B.N = C.N(+))", "2"},
      // Oracle's rules for the mark.
      {"SELECT A.N FROM A, B WHERE A.N = B.N(+) OR A.N = 1", "ORA-01719"},
      {"SELECT A.N FROM A, B WHERE B.N(+) IN (A.N, 2)", "ORA-01719"},
      {"SELECT A.N FROM A, B WHERE A.N(+) = B.N(+)", "ORA-01468"},
      {"SELECT A.N FROM A, B, C WHERE A.N = C.N(+) AND B.N = C.N(+)", "ORA-01417"},
      {"SELECT A.N FROM A, B WHERE A.N = B.N(+) AND B.N = A.N(+)", "ORA-01416"},
      {"SELECT A.N FROM A, C WHERE A.N = C.N(+) AND A.NOME = NOME(+)", "ORA-00918"},
  };
  Check(std::begin(cases), std::end(cases));
}

// One's own tables, views and sequences answer to their owner-qualified
// names; another owner's are not there for an account without grants.
TEST_F(OracleDialectTest, OwnObjectsAnswerToTheOwnersName) {
  Run(FLogon, "CREATE SEQUENCE S_DONOS");
  const TCase cases[] = {
      {"CREATE TABLE SCOTT.DONOS (ID NUMBER PRIMARY KEY, NOME VARCHAR2(10))", ""},
      {"INSERT INTO SCOTT.DONOS VALUES (SCOTT.S_DONOS.NEXTVAL, 'a')", ""},
      {"INSERT INTO scott.donos (id, nome) VALUES (2, 'b')", ""},
      {"UPDATE SCOTT.DONOS SET NOME = 'c' WHERE SCOTT.DONOS.ID = 2", ""},
      {"SELECT SCOTT.DONOS.ID, NOME FROM SCOTT.DONOS ORDER BY 1", "1|a;2|c"},
      {"SELECT \"SCOTT\".\"DONOS\".NOME FROM \"SCOTT\".\"DONOS\" WHERE ID = 1", "a"},
      {"SELECT D.NOME FROM SCOTT.DONOS D, SCOTT.A WHERE D.ID = A.N", "a;c"},
      {"CREATE VIEW SCOTT.V_DONOS AS SELECT ID FROM SCOTT.DONOS", ""},
      {"SELECT COUNT(*) FROM SCOTT.V_DONOS", "2"},
      {"SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER = 'SCOTT' AND TABLE_NAME = 'DONOS' "
       "ORDER BY COLUMN_ID",
       "ID;NOME"},
      {"DELETE FROM SCOTT.DONOS WHERE ID = 1", ""},
      {"SELECT COUNT(*) FROM DONOS", "1"},
      {"SELECT * FROM OUTRO.DONOS", "ORA-00942"},
      {"INSERT INTO OUTRO.DONOS VALUES (3, 'x')", "ORA-00942"},
      {"SELECT * FROM SCOTT.NADA", "ORA-00942"},
      {"DROP TABLE SCOTT.DONOS", ""},
      {"SELECT * FROM DONOS", "ORA-00942"},
  };
  Check(std::begin(cases), std::end(cases));
}

// A group function of group functions: Oracle's ORA-00978 without GROUP BY;
// with it the emulator refuses what it cannot run rather than answer wrong.
TEST_F(OracleDialectTest, NestedGroupFunctionsAreRefused) {
  const TCase cases[] = {
      {"SELECT MAX(COUNT(*)) FROM B", "ORA-00978"},
      {"SELECT SUM(AVG(N)) FROM B WHERE N > 2", "ORA-00978"},
      {"SELECT MAX(COUNT(*)) FROM B GROUP BY N", "ORA-03001"},
      {"SELECT N FROM A WHERE N IN (SELECT MAX(COUNT(*)) FROM B)", "ORA-00978"},
      // An aggregate of a subquery's aggregate is no nesting.
      {"SELECT MAX((SELECT COUNT(*) FROM B)) FROM A", "4"},
      {"SELECT COUNT(*), MAX(N) FROM B", "4|4"},
  };
  Check(std::begin(cases), std::end(cases));
}
