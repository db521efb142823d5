// INSERT ... SELECT into tables whose BEFORE INSERT row triggers take the key
// from a sequence: the trigger fires once for each row the SELECT gives, in
// the order it gives them, as it does for INSERT ... VALUES.

#include "EmuFixture.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

} // namespace

class KeyTriggerSelectTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    // T's trigger fires only for a NULL key; U's always.
    Run(FLogon, "CREATE TABLE T (ID NUMBER NOT NULL PRIMARY KEY, NOME VARCHAR2(10))");
    Run(FLogon, "CREATE TABLE U (ID NUMBER NOT NULL, NOME VARCHAR2(10))");
    Run(FLogon, "CREATE SEQUENCE SEQ_T");
    Run(FLogon, "CREATE SEQUENCE SEQ_U START WITH 100");
    Run(FLogon, "CREATE OR REPLACE TRIGGER TRG_T BEFORE INSERT ON T FOR EACH ROW\nWHEN (NEW.ID IS NULL)\n"
                "BEGIN\n  SELECT SEQ_T.NEXTVAL INTO :NEW.ID FROM DUAL;\nEND;");
    Run(FLogon, "CREATE TRIGGER TRG_U BEFORE INSERT ON U FOR EACH ROW BEGIN :NEW.ID := SEQ_U.NEXTVAL; END;");
    // The rows to copy: ORDEM gives an order that is neither the rows' nor
    // the names'.
    Run(FLogon, "CREATE TABLE SRC (CHAVE NUMBER, NOME VARCHAR2(10), ORDEM NUMBER)");
    for (const char* row : {"(NULL, 'a', 3)", "(50, 'b', 1)", "(NULL, 'c', 4)", "(NULL, 'b', 2)"})
      Run(FLogon, std::string("INSERT INTO SRC VALUES ") + row);
  }

  TLogon FLogon;
};

TEST_F(KeyTriggerSelectTest, EachSelectedRowTakesItsOwnKey) {
  struct TCase {
    const char* Sql;
    ub4 Count;
    TRows Rows; // T's rows, by key, after the statement
  };
  // Each case starts from an empty T; the sequence goes on from the values
  // the cases before it took.
  const TCase cases[] = {
      // The key column left out of the column list.
      {"INSERT INTO T (NOME) SELECT NOME FROM SRC ORDER BY ORDEM",
       4,
       {{"1", "b"}, {"2", "b"}, {"3", "a"}, {"4", "c"}}},
      // A key the SELECT gives is kept; only the NULL ones are taken.
      {"INSERT INTO T (ID, NOME) SELECT CHAVE, NOME FROM SRC ORDER BY ORDEM DESC",
       4,
       {{"5", "c"}, {"6", "a"}, {"7", "b"}, {"50", "b"}}},
      // No column list.
      {"INSERT INTO T SELECT CHAVE, NOME FROM SRC WHERE ORDEM > 2 ORDER BY NOME DESC",
       2,
       {{"8", "c"}, {"9", "a"}}},
      // Rows that SQLite makes only after sorting, grouping or removing
      // duplicates.
      {"INSERT INTO T (NOME) SELECT DISTINCT NOME FROM SRC ORDER BY NOME",
       3,
       {{"10", "a"}, {"11", "b"}, {"12", "c"}}},
      {"INSERT INTO T (NOME, ID) SELECT NOME, NULL FROM SRC GROUP BY NOME HAVING COUNT(*) > 1",
       1,
       {{"13", "b"}}},
      {"INSERT INTO T (NOME) SELECT NOME FROM SRC WHERE ORDEM = 4 UNION ALL SELECT 'z' FROM DUAL",
       2,
       {{"14", "c"}, {"15", "z"}}},
      {"INSERT INTO T (NOME) SELECT NOME FROM SRC WHERE ROWNUM <= 2", 2, {{"16", "a"}, {"17", "b"}}},
      {"INSERT INTO T (NOME) SELECT NOME FROM SRC WHERE 1 = 0", 0, {}},
  };
  for (const TCase& c : cases) {
    Run(FLogon, "DELETE FROM T");
    EXPECT_EQ(Run(FLogon, c.Sql), c.Count) << c.Sql;
    EXPECT_EQ(Rows(FLogon, "SELECT ID, NOME FROM T ORDER BY ID"), c.Rows) << c.Sql;
  }

  // A trigger without WHEN replaces even a key given.
  EXPECT_EQ(Run(FLogon, "INSERT INTO U SELECT CHAVE, NOME FROM SRC ORDER BY ORDEM"), 4u);
  EXPECT_EQ(Rows(FLogon, "SELECT ID, NOME FROM U ORDER BY ID"),
            (TRows{{"100", "b"}, {"101", "b"}, {"102", "a"}, {"103", "c"}}));

  // A select list of the wrong length is Oracle's error, not SQLite's.
  Run(FLogon, "DELETE FROM T");
  EXPECT_EQ(Answer(FLogon, "INSERT INTO T (NOME) SELECT NOME, ORDEM FROM SRC"), "ORA-00913");
  EXPECT_EQ(Answer(FLogon, "INSERT INTO T (ID, NOME) SELECT NOME FROM SRC"), "ORA-00947");
  EXPECT_EQ(Value(FLogon, "SELECT COUNT(*) FROM T"), "0");
}
