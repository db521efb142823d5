// Character data as Oracle keeps and compares it: blank-padded CHAR columns,
// literals described as CHAR, and quoted names that keep their case.

#include "EmuFixture.h"

#include <cstdint>

// Row 1 has K 'ab', row 2 has K 'abc  ' and V 'abc  ', and row 3 has only K, 'ç', so its V is
// NULL. The CREATE is lower-case and unquoted, so later statements reach the table as SIGLAS.
class CharDataTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "create table siglas (id number, k char(5), v varchar2(5))");
    Run(FLogon, "INSERT INTO SIGLAS VALUES (1, 'ab', 'ab')");
    Run(FLogon, "INSERT INTO SIGLAS VALUES (2, 'abc  ', 'abc  ')");
    // 'ç' is two UTF-8 bytes, so padding K to 5 bytes adds three blanks and LENGTH counts 4
    // characters.
    Run(FLogon, "INSERT INTO SIGLAS (ID, K) VALUES (3, 'ç')");
  }

  TLogon FLogon;
};

TEST_F(CharDataTest, CharColumnsAreBlankPadded) {
  struct TCase {
    const char* Sql;
    const char* Expected;
  };
  // The cases run in order: the UPDATE turns row 1's K into 'z', and the SELECT after it depends
  // on that.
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

TEST_F(CharDataTest, ACharBindComparesBlankPaddedAVarchar2BindDoesNot) {
  // The IDs a query with one text placeholder :P finds, P bound as `dty`
  // (97 with its NUL).
  const auto ids = [&](const std::string& sql, const std::string& value, ub2 dty) {
    OCIStmt* stmt = Prepare(sql);
    OCIBind* bind = nullptr;
    // SQLT_AVC counts its NUL in the bind size, so 'ab' is bound as 3 bytes; the other types bind
    // the bare bytes.
    const auto size = static_cast<sb4>(value.size() + (dty == SQLT_AVC ? 1 : 0));
    EXPECT_EQ(OCIBindByName(stmt, &bind, FError, Text("P"), 1, const_cast<char*>(value.c_str()), size, dty,
                            nullptr, nullptr, nullptr, 0, nullptr, 0),
              OCI_SUCCESS);
    std::string found;
    // On a failed execute the lambda returns the error as "ORA-" and the number, with the
    // statement left unfreed.
    if (Execute(FLogon, stmt) != OCI_SUCCESS) return "ORA-" + std::to_string(ErrorCode());
    std::int32_t id = 0;
    OCIDefine* define = nullptr;
    OCIDefineByPos(stmt, &define, FError, 1, &id, 4, SQLT_INT, nullptr, nullptr, nullptr, 0);
    // Rows are fetched one at a time until any status other than OCI_SUCCESS, and the IDs are
    // joined with ';'.
    while (OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0) == OCI_SUCCESS)
      found += (found.empty() ? "" : ";") + std::to_string(id);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return found;
  };
  struct TCase {
    const char* Sql;
    const char* Value;
    ub2 Dty;
    const char* Expected;
  };
  const TCase cases[] = {
      {"SELECT ID FROM SIGLAS WHERE K = :P", "ab", SQLT_AFC, "1"},
      {"SELECT ID FROM SIGLAS WHERE K = :P", "ab", SQLT_AVC, "1"},
      {"SELECT ID FROM SIGLAS WHERE :P = SIGLAS.K", "abc       ", SQLT_AFC, "2"},
      {"SELECT ID FROM SIGLAS WHERE K IN (:P, 'x')", "ab", SQLT_AFC, "1"},
      {"SELECT ID FROM SIGLAS WHERE K > :P ORDER BY ID", "ab", SQLT_AFC, "2;3"},
      // A VARCHAR2 bind meets the column's blanks as they are.
      {"SELECT ID FROM SIGLAS WHERE K = :P", "ab", SQLT_CHR, ""},
      {"SELECT ID FROM SIGLAS WHERE K = :P", "ab", SQLT_STR, ""},
      {"SELECT ID FROM SIGLAS WHERE K = :P", "ab   ", SQLT_CHR, "1"},
      // Against a VARCHAR2 column even a CHAR bind compares unpadded.
      {"SELECT ID FROM SIGLAS WHERE V = :P", "abc", SQLT_AFC, ""},
      {"SELECT ID FROM SIGLAS WHERE V = :P OR K = :P", "ab", SQLT_AFC, "1"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ids(c.Sql, c.Value, c.Dty), c.Expected) << c.Sql << " [" << c.Value << "] " << c.Dty;

  // One statement bound first as VARCHAR2, then as CHAR, answers each as its
  // bind says.
  OCIStmt* stmt = Prepare("SELECT COUNT(*) FROM SIGLAS WHERE K = :P");
  char value[] = "ab";
  // Binding :P again by name replaces the earlier bind, so the second pass counts 1 where the
  // VARCHAR2 pass counted 0.
  for (const auto& [dty, expected] : {std::pair<ub2, std::int32_t>{SQLT_CHR, 0}, {SQLT_AFC, 1}}) {
    OCIBind* bind = nullptr;
    ASSERT_EQ(OCIBindByName(stmt, &bind, FError, Text("P"), 1, value, 2, dty, nullptr, nullptr, nullptr, 0,
                            nullptr, 0),
              OCI_SUCCESS);
    ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    // count starts at -1 so that a fetch which wrote nothing cannot pass as 0.
    std::int32_t count = -1;
    OCIDefine* define = nullptr;
    OCIDefineByPos(stmt, &define, FError, 1, &count, 4, SQLT_INT, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS);
    EXPECT_EQ(count, expected) << dty;
  }
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
}

TEST_F(CharDataTest, ALiteralIsDescribedAsACharOfItsLength) {
  OCIStmt* stmt = Prepare("SELECT 'abc', 'it''s' quote, K FROM SIGLAS");
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  // Every column is described as type 96, the CHAR type; 'it''s' is 4 characters once its doubled
  // quote is read, and K keeps its declared 5.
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

// A client that names its character set on a bind or define still sends and
// receives the server's UTF-8 bytes: nothing is converted on the way.
TEST_F(CharDataTest, ACharacterSetOnABindOrDefineLeavesTextUtf8) {
  ub2 charset = 31;     // a single-byte Latin set
  char value[] = "ção"; // five bytes, three characters
  OCIStmt* insert = Prepare("INSERT INTO SIGLAS (ID, V) VALUES (9, :V)");
  OCIBind* bind = nullptr;
  ASSERT_EQ(OCIBindByName(insert, &bind, FError, Text("V"), 1, value, sizeof value, SQLT_STR, nullptr,
                          nullptr, nullptr, 0, nullptr, 0),
            OCI_SUCCESS);
  // The charset attribute is accepted on the bind, yet the insert still stores the UTF-8 bytes as
  // they are.
  EXPECT_EQ(OCIAttrSet(bind, OCI_HTYPE_BIND, &charset, 0, OCI_ATTR_CHARSET_ID, FError), OCI_SUCCESS)
      << ErrorText();
  ASSERT_EQ(Execute(FLogon, insert), OCI_SUCCESS) << ErrorText();
  OCIHandleFree(insert, OCI_HTYPE_STMT);

  OCIStmt* query = Prepare("SELECT V, LENGTH(V) FROM SIGLAS WHERE ID = 9");
  ASSERT_EQ(Execute(FLogon, query), OCI_SUCCESS) << ErrorText();
  char fetched[16] = {};
  OCIDefine* define = nullptr;
  ASSERT_EQ(OCIDefineByPos(query, &define, FError, 1, fetched, sizeof fetched, SQLT_STR, nullptr, nullptr,
                           nullptr, 0),
            OCI_SUCCESS);
  EXPECT_EQ(OCIAttrSet(define, OCI_HTYPE_DEFINE, &charset, 0, OCI_ATTR_CHARSET_ID, FError), OCI_SUCCESS)
      << ErrorText();
  std::int32_t length = 0;
  OCIDefine* lengthDefine = nullptr;
  ASSERT_EQ(OCIDefineByPos(query, &lengthDefine, FError, 2, &length, sizeof length, SQLT_INT, nullptr,
                           nullptr, nullptr, 0),
            OCI_SUCCESS);
  ASSERT_EQ(OCIStmtFetch(query, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();
  EXPECT_STREQ(fetched, "ção");
  // LENGTH counts characters, so the five bytes of "ção" give 3.
  EXPECT_EQ(length, 3);

  // Other attributes of these handles stay unknown, and a freed handle is no
  // handle.
  EXPECT_EQ(OCIAttrSet(define, OCI_HTYPE_DEFINE, &charset, 0, OCI_ATTR_DATA_SIZE, FError), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 24315);
  OCIHandleFree(query, OCI_HTYPE_STMT);
  // Freeing the statement also ends its defines, so the define handle is no longer valid.
  EXPECT_EQ(OCIAttrSet(define, OCI_HTYPE_DEFINE, &charset, 0, OCI_ATTR_CHARSET_ID, FError),
            OCI_INVALID_HANDLE);
}

TEST_F(CharDataTest, QuotedNamesKeepTheirCase) {
  const auto names = [&](const std::string& sql) {
    OCIStmt* stmt = Prepare(sql);
    std::string joined;
    if (Execute(FLogon, stmt) == OCI_SUCCESS) {
      // Each name comes back with a size and no NUL, so the std::string is built from that size.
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
  // Quoted aliases keep their case, while the unquoted alias plain and the column id come back
  // upper-cased.
  EXPECT_EQ(names("SELECT 1 \"abc\", 2 AS \"Mixed Case\", 3 plain, id FROM SIGLAS"),
            "abc|Mixed Case|PLAIN|ID");
  EXPECT_EQ(names("SELECT * FROM SIGLAS"), "ID|K|V");
  EXPECT_EQ(names("SELECT \"ID\", s.\"K\" FROM SIGLAS s"), "ID|K");
  EXPECT_EQ(Answer(FLogon, "SELECT \"id\" FROM SIGLAS"), "ORA-00904");
  EXPECT_EQ(Answer(FLogon, "SELECT ID FROM SIGLAS WHERE \"k\" = 'ab'"), "ORA-00904");
  // The quoted alias "id" can be used by ORDER BY, even though "id" as a column name fails above.
  EXPECT_EQ(Answer(FLogon, "SELECT ID \"id\" FROM SIGLAS ORDER BY \"id\""), "1;2;3");
  Run(FLogon, "CREATE TABLE \"Quoted\" (\"low\" NUMBER, HIGH NUMBER)");
  Run(FLogon, "INSERT INTO \"Quoted\" VALUES (1, 2)");
  EXPECT_EQ(Answer(FLogon, "SELECT \"low\", \"HIGH\" FROM \"Quoted\""), "1|2");
  // The unquoted HIGH was stored upper-cased, so only "HIGH" finds it and "high" does not.
  EXPECT_EQ(Answer(FLogon, "SELECT \"high\" FROM \"Quoted\""), "ORA-00904");
}
