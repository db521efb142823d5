// The Oracle 8i SQL applications write that SQLite spells otherwise (set
// operators), and SQLite's own SQL, which the server refuses as Oracle's
// parser does instead of answering it.

#include "EmuFixture.h"

#include "oci-emulator/Admin.h"
#include "oci-emulator/Errors.h"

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
      // A double-quoted text is a name, never a string.
      {"SELECT N FROM A WHERE NOME = \"um\"", "ORA-00904"},
      {"INSERT INTO A (N, NOME) VALUES (9, \"nove\")", "ORA-00904"},
      // SQL takes no ";", not even at its end; PL/SQL does.
      {"SELECT N FROM A WHERE N = 1;", "ORA-00911"},
      {"DELETE FROM B;", "ORA-00911"},
      {"CREATE TABLE C (N NUMBER);", "ORA-00911"},
      {"COMMIT;", "ORA-00911"},
      {"SAVEPOINT X;", "ORA-00911"},
      // What stays: Oracle's own functions and casts.
      {"SELECT COUNT(*), COUNT(DISTINCT N), MAX(N), LENGTH(MAX(NOME)) FROM A", "3|3|3|2"},
      {"SELECT CAST(N AS NUMBER(5)) FROM A WHERE NVL(N, 0) = 1 AND NOME IS NOT NULL", "1"},
      {"SELECT NOME FROM A WHERE NOME = 'x;y' OR NOME = 'um' -- no end here;", "um"},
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
