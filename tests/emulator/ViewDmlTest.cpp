// UPDATE, INSERT and DELETE through views: a view of one table's columns
// changes its base rows (an UPDATE or DELETE only those the view shows);
// any other view is refused with the error Oracle gives for it.

#include "EmuFixture.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

} // namespace

class ViewDmlTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    for (const char* sql : {
             "CREATE TABLE EMP (ID NUMBER NOT NULL PRIMARY KEY, NOME VARCHAR2(20), SETOR NUMBER, SALARIO "
             "NUMBER)",
             "CREATE TABLE DEPT (SETOR NUMBER, NOME VARCHAR2(20))",
             "CREATE SEQUENCE SEQ_EMP START WITH 1000",
             "CREATE TRIGGER TRG_EMP BEFORE INSERT ON EMP FOR EACH ROW WHEN (NEW.ID IS NULL) "
             "BEGIN :NEW.ID := SEQ_EMP.NEXTVAL; END;",
             "INSERT INTO EMP VALUES (1, 'Ana', 10, 100)",
             "INSERT INTO EMP VALUES (2, 'Bia', 10, 200)",
             "INSERT INTO EMP VALUES (3, 'Caio', 20, 300)",
             "INSERT INTO EMP VALUES (4, 'Duda', 30, 400)",
             "INSERT INTO DEPT VALUES (10, 'Vendas')",
             "CREATE VIEW V_ALL AS SELECT ID, NOME, SETOR, SALARIO FROM EMP",
             "CREATE VIEW V_S10 AS SELECT ID, NOME, SALARIO FROM EMP WHERE SETOR = 10 AND "
             "ID < (SELECT MAX(ID) * 10 FROM EMP)",
             "CREATE VIEW V_REN AS SELECT ID CODIGO, NOME AS NOME_EMP, SALARIO FROM EMP E WHERE E.SETOR = 20",
             "CREATE VIEW V_LIST (CODIGO, N) AS SELECT ID, NOME FROM EMP",
             "CREATE VIEW V_OVER AS SELECT CODIGO, N NOME FROM V_LIST WHERE CODIGO < 3",
             "CREATE VIEW V_EXPR AS SELECT ID, NOME, SALARIO * 12 ANUAL FROM EMP",
             "CREATE VIEW V_DIST AS SELECT DISTINCT SETOR FROM EMP",
             "CREATE VIEW V_GRP AS SELECT SETOR, COUNT(*) N FROM EMP GROUP BY SETOR",
             "CREATE VIEW V_AGG AS SELECT MAX(SALARIO) M FROM EMP",
             "CREATE VIEW V_NVL AS SELECT NVL(MAX(SALARIO), 0) M FROM EMP",
             "CREATE VIEW V_UNION AS SELECT ID FROM EMP UNION SELECT SETOR FROM DEPT",
             "CREATE VIEW V_ROWNUM AS SELECT ID, NOME FROM EMP WHERE ROWNUM <= 2",
             "CREATE VIEW V_JOIN AS SELECT E.ID, E.NOME, D.NOME DEPTO FROM EMP E, DEPT D WHERE E.SETOR = "
             "D.SETOR",
             "CREATE VIEW V_ANSI AS SELECT E.ID, D.NOME FROM EMP E JOIN DEPT D ON E.SETOR = D.SETOR",
         })
      Run(FLogon, sql);
  }

  TLogon FLogon;
};

TEST_F(ViewDmlTest, ViewsThatCannotBeChangedGetOraclesErrors) {
  struct TCase {
    const char* Sql;
    const char* Error;
  };
  const TCase cases[] = {
      {"UPDATE V_DIST SET SETOR = 1", "ORA-01732"},
      {"DELETE FROM V_GRP", "ORA-01732"},
      {"INSERT INTO V_AGG VALUES (1)", "ORA-01732"},
      {"DELETE FROM V_UNION WHERE ID = 1", "ORA-01732"},
      {"UPDATE V_ROWNUM SET NOME = 'x'", "ORA-01732"},
      {"UPDATE V_JOIN SET NOME = 'x'", "ORA-01779"},
      {"INSERT INTO V_JOIN (ID, NOME) VALUES (9, 'x')", "ORA-01779"},
      {"DELETE FROM V_ANSI", "ORA-01779"},
      {"DELETE FROM V_NVL", "ORA-01732"},
      // Writing a column an expression makes.
      {"UPDATE V_EXPR SET ANUAL = 1", "ORA-01733"},
      {"UPDATE V_EXPR SET NOME = 'x', ANUAL = 1 WHERE ID = 1", "ORA-01733"},
      {"INSERT INTO V_EXPR VALUES (9, 'x', 1)", "ORA-01733"},
      {"INSERT INTO V_EXPR (ID, ANUAL) VALUES (9, 1)", "ORA-01733"},
      // A column of the table that the view does not show.
      {"UPDATE V_LIST SET N = 'x' WHERE ID = 1", "ORA-00904"},
      {"DELETE FROM V_S10 WHERE SETOR = 20", "ORA-00904"},
      {"INSERT INTO V_S10 (ID, SETOR) VALUES (9, 10)", "ORA-00904"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Error) << c.Sql;
  EXPECT_EQ(Rows(FLogon, "SELECT ID, NOME, SETOR, SALARIO FROM EMP ORDER BY ID"),
            (TRows{{"1", "Ana", "10", "100"},
                   {"2", "Bia", "10", "200"},
                   {"3", "Caio", "20", "300"},
                   {"4", "Duda", "30", "400"}}));
}

TEST_F(ViewDmlTest, AViewOfOneTablesColumnsChangesItsRows) {
  struct TCase {
    const char* Sql;
    ub4 Count;
  };
  // In order: each case works on the rows the ones before it left.
  const TCase cases[] = {
      // Only the rows the view's WHERE lets through.
      {"UPDATE V_S10 SET SALARIO = SALARIO + 1", 2},
      {"UPDATE V_S10 SET SALARIO = 0 WHERE NOME = 'Caio'", 0},
      {"DELETE FROM V_S10 WHERE SALARIO > 150", 1},
      // Renamed columns, and a view whose table has an alias.
      {"UPDATE V_REN SET NOME_EMP = 'Caio2' WHERE CODIGO = 3", 1},
      {"UPDATE V_REN SET SALARIO = 1 WHERE CODIGO = 4", 0},
      {"DELETE FROM V_REN WHERE CODIGO = 4", 0},
      {"UPDATE V_LIST L SET L.N = 'Duda2' WHERE L.CODIGO = 4", 1},
      {"UPDATE V_ALL SET NOME = 'Ana1' WHERE V_ALL.ID = 1", 1},
      // A view of a view: both WHEREs hold.
      {"UPDATE V_OVER SET NOME = NOME || '2' WHERE NOME LIKE '%1' OR CODIGO = 3", 1},
      // An INSERT writes the table's row, its key trigger fires, and a row
      // outside the view's WHERE is taken (the view has no CHECK OPTION).
      {"INSERT INTO V_ALL (NOME, SETOR, SALARIO) VALUES ('Eva', 30, 500)", 1},
      {"INSERT INTO V_REN (NOME_EMP, SALARIO) VALUES ('Fabi', 600)", 1},
      {"INSERT INTO V_LIST VALUES (50, 'Gil')", 1},
      {"INSERT INTO V_ALL (NOME, SETOR) SELECT NOME || '+', SETOR FROM DEPT", 1},
      // The SELECT reads its own tables' columns, shown by the view or not.
      {"INSERT INTO V_LIST (N) SELECT NOME FROM EMP WHERE SETOR = 99", 0},
      // The other columns of a view with an expression column.
      {"UPDATE V_EXPR SET NOME = 'Duda3' WHERE ID = 4", 1},
      {"DELETE FROM V_EXPR WHERE ID = 50", 1},
      {"UPDATE V_S10 SET SALARIO = (SELECT MAX(SALARIO) FROM EMP)", 2},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Run(FLogon, c.Sql), c.Count) << c.Sql;
  EXPECT_EQ(Rows(FLogon, "SELECT ID, NOME, SETOR, SALARIO FROM EMP ORDER BY ID"),
            (TRows{{"1", "Ana12", "10", "600"},
                   {"3", "Caio2", "20", "300"},
                   {"4", "Duda3", "30", "400"},
                   {"1000", "Eva", "30", "500"},
                   {"1001", "Fabi", "<null>", "600"},
                   {"1002", "Vendas+", "10", "600"}}));
}
