// Character data as Oracle keeps and compares it: blank-padded CHAR columns,
// literals described as CHAR, and quoted names that keep their case.

#include "EmuFixture.h"

class CharDataTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "create table siglas (id number, k char(5), v varchar2(5))");
    Run(FLogon, "INSERT INTO SIGLAS VALUES (1, 'ab', 'ab')");
    Run(FLogon, "INSERT INTO SIGLAS VALUES (2, 'abc  ', 'abc  ')");
    Run(FLogon, "INSERT INTO SIGLAS (ID, K) VALUES (3, 'ç')");
  }

  TLogon FLogon;
};

TEST_F(CharDataTest, CharColumnsAreBlankPadded) {
  struct TCase {
    const char* Sql;
    const char* Expected;
  };
  const TCase cases[] = {
      {"SELECT LENGTH(K), LENGTH(V), K || '|', V || '|' FROM SIGLAS WHERE ID = 1", "5|2|ab   ||ab|"},
      {"SELECT LENGTH(K), K || '|' FROM SIGLAS WHERE ID = 3", "4|ç   |"},
      {"SELECT ID FROM SIGLAS WHERE K = 'ab'", "1"},
      {"SELECT ID FROM SIGLAS WHERE K = 'ab   '", "1"},
      {"SELECT ID FROM SIGLAS WHERE 'ab ' = SIGLAS.K", "1"},
      {"SELECT ID FROM SIGLAS WHERE K = 'abc' OR K = 'abcd'", "2"},
      {"SELECT ID FROM SIGLAS WHERE K <> 'ab' ORDER BY ID", "2;3"},
      {"SELECT ID FROM SIGLAS WHERE K IN ('x', 'ab', 'abc') ORDER BY ID", "1;2"},
      {"SELECT ID FROM SIGLAS WHERE K > 'ab' AND K < 'abd' ORDER BY ID", "2"},
      // VARCHAR2 keeps its blanks and compares without padding.
      {"SELECT ID FROM SIGLAS WHERE V = 'abc'", ""},
      {"SELECT ID FROM SIGLAS WHERE V = 'abc  '", "2"},
      {"UPDATE SIGLAS SET K = 'z' WHERE K = 'ab'", ""},
      {"SELECT K || '|' FROM SIGLAS WHERE ID = 1", "z    |"},
      {"INSERT INTO SIGLAS (ID, K) VALUES (4, 'abcdef')", "ORA-12899"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Expected) << c.Sql;
  // Fetched into a buffer, the value has its blanks.
  const auto rows = Rows(FLogon, "SELECT K FROM SIGLAS WHERE ID = 2");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "abc  ");
}

TEST_F(CharDataTest, ALiteralIsDescribedAsACharOfItsLength) {
  OCIStmt* stmt = Prepare("SELECT 'abc', 'it''s' quote, K FROM SIGLAS");
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  const std::pair<ub2, ub2> expected[] = {{96, 3}, {96, 4}, {96, 5}};
  for (ub4 i = 0; i < std::size(expected); ++i) {
    OCIParam* param = nullptr;
    ASSERT_EQ(OCIParamGet(stmt, OCI_HTYPE_STMT, FError, reinterpret_cast<void**>(&param), i + 1),
              OCI_SUCCESS);
    EXPECT_EQ(Attribute<ub2>(param, OCI_ATTR_DATA_TYPE, OCI_DTYPE_PARAM), expected[i].first) << i;
    EXPECT_EQ(Attribute<ub2>(param, OCI_ATTR_DATA_SIZE, OCI_DTYPE_PARAM), expected[i].second) << i;
  }
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
}

TEST_F(CharDataTest, QuotedNamesKeepTheirCase) {
  const auto names = [&](const std::string& sql) {
    OCIStmt* stmt = Prepare(sql);
    std::string joined;
    if (Execute(FLogon, stmt) == OCI_SUCCESS) {
      for (ub4 i = 1; i <= Attribute<ub4>(stmt, OCI_ATTR_PARAM_COUNT); ++i) {
        OCIParam* param = nullptr;
        OCIParamGet(stmt, OCI_HTYPE_STMT, FError, reinterpret_cast<void**>(&param), i);
        OraText* name = nullptr;
        ub4 size = 0;
        OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &size, OCI_ATTR_NAME, FError);
        joined += (i == 1 ? "" : "|") + std::string(reinterpret_cast<char*>(name), size);
      }
    } else {
      joined = "ORA-" + std::to_string(ErrorCode());
    }
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return joined;
  };
  EXPECT_EQ(names("SELECT 1 \"abc\", 2 AS \"Mixed Case\", 3 plain, id FROM SIGLAS"),
            "abc|Mixed Case|PLAIN|ID");
  EXPECT_EQ(names("SELECT * FROM SIGLAS"), "ID|K|V");
  EXPECT_EQ(names("SELECT \"ID\", s.\"K\" FROM SIGLAS s"), "ID|K");
  EXPECT_EQ(Answer(FLogon, "SELECT \"id\" FROM SIGLAS"), "ORA-00904");
  EXPECT_EQ(Answer(FLogon, "SELECT ID FROM SIGLAS WHERE \"k\" = 'ab'"), "ORA-00904");
  EXPECT_EQ(Answer(FLogon, "SELECT ID \"id\" FROM SIGLAS ORDER BY \"id\""), "1;2;3");
  Run(FLogon, "CREATE TABLE \"Quoted\" (\"low\" NUMBER, HIGH NUMBER)");
  Run(FLogon, "INSERT INTO \"Quoted\" VALUES (1, 2)");
  EXPECT_EQ(Answer(FLogon, "SELECT \"low\", \"HIGH\" FROM \"Quoted\""), "1|2");
  EXPECT_EQ(Answer(FLogon, "SELECT \"high\" FROM \"Quoted\""), "ORA-00904");
}
