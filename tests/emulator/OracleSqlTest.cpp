// Oracle's SQL as the emulated server runs it: functions, casts to VARCHAR2,
// '' as NULL, NULL ordering, case-sensitive LIKE, dates as text in the
// session's format, describe names and types, and Oracle's errors.

#include "EmuFixture.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

} // namespace

// Each test starts from the three SETORES rows that SetUp inserts and runs its SQL on FLogon; the
// expected Answer strings join columns with '|' and rows with ';', and every form writes NULL as
// "<null>".
class OracleSqlTest : public EmuTest {
protected:
  // The three rows differ on purpose: '1' has every column, '2' has a time of 13:30 and a NULL
  // VALOR, and '3' has only its key. The ordering, NULL and date cases below are worked out
  // against exactly these values.
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "CREATE TABLE SETORES (CODSETOR VARCHAR2(10) NOT NULL PRIMARY KEY, NOME VARCHAR2(30), "
                "CRIADO DATE, VALOR NUMBER)");
    Run(FLogon, "INSERT INTO SETORES VALUES ('1', 'alfa', TO_DATE('05/01/2024', 'DD/MM/YYYY'), 10)");
    // The 'HH24:MI' format gives this row a time of day, so it is the row that shows 12-hour 'HH'
    // output and the row that a date-only text fails to equal.
    Run(FLogon,
        "INSERT INTO SETORES VALUES ('2', 'Beta', TO_DATE('06/01/2024 13:30', 'DD/MM/YYYY HH24:MI'), NULL)");
    Run(FLogon, "INSERT INTO SETORES (CODSETOR) VALUES ('3')");
    Run(FLogon, "COMMIT");
  }

  // Binds one NUL-terminated string and runs the statement; its status.
  sword RunWithText(const std::string& sql, const std::string& name, const std::string& value) {
    OCIStmt* stmt = Prepare(sql);
    OCIBind* bind = nullptr;
    // A local copy keeps the bound address valid until Execute returns, and the indicator of 0
    // marks the value as not NULL.
    std::string buffer = value;
    sb2 indicator = 0;
    // The length is size() + 1, so the SQLT_STR bind includes the terminating NUL.
    OCIBindByName(stmt, &bind, FError, Text(name), static_cast<sb4>(name.size()), buffer.data(),
                  static_cast<sb4>(buffer.size() + 1), SQLT_STR, &indicator, nullptr, nullptr, 0, nullptr, 0);
    const sword status = Execute(FLogon, stmt);
    // The statement is freed whatever the status, so callers read ErrorCode or ErrorText after the
    // return, as the tests below do.
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return status;
  }

  // This is the session opened in SetUp, and every statement in these tests runs on it.
  TLogon FLogon;
};

TEST_F(OracleSqlTest, FunctionsFollowOracle) {
  struct TCase {
    const char* Sql;
    TRows Expected;
  };
  // '' is NULL, so NULL || '' stays NULL while a NULL between two texts drops out. DECODE matches
  // NULL with NULL. LENGTH and SUBSTR count characters, so 'ação' has 4. A negative INSTR position
  // searches from the end and finds the last 'an' of 'banana' at 4. '000' leaves a sign position
  // in ' 005' that FM removes. 'HH' turns 13:30 into 01:30, and 'Month' pads 'Janeiro' to 9
  // characters.
  const TCase cases[] = {
      {"SELECT 'a' || NULL || 'b', NULL || '', 'x' || 1 FROM DUAL", {{"ab", "<null>", "x1"}}},
      {"SELECT NVL(NULL, 'x'), NVL(VALOR, 0) FROM SETORES WHERE CODSETOR = '2'", {{"x", "0"}}},
      {"SELECT DECODE(2, 1, 'um', 2, 'dois', 'outro'), DECODE(NULL, NULL, 'nulo', 'x'), DECODE(9, 1, 'um') "
       "FROM DUAL",
       {{"dois", "nulo", "<null>"}}},
      {"SELECT UPPER('ação'), LOWER('ÁGUA Ç'), LENGTH('ação') FROM DUAL", {{"AÇÃO", "água ç", "4"}}},
      // Position 0 reads as 1.
      {"SELECT SUBSTR('abcdef', 2, 3), SUBSTR('abcdef', -2), SUBSTR('abc', 5), SUBSTR('ação', 2, 2), "
       "SUBSTR('abcdef', 0, 3) FROM DUAL",
       {{"bcd", "ef", "<null>", "çã", "abc"}}},
      {"SELECT INSTR('banana', 'an'), INSTR('banana', 'an', 1, 2), INSTR('banana', 'an', -1), INSTR('ação', "
       "'o') "
       "FROM DUAL",
       {{"2", "4", "4", "4"}}},
      {"SELECT LTRIM('xxaxx', 'x'), RTRIM('xxaxx', 'x'), LTRIM('  a'), RTRIM('xx', 'x') FROM DUAL",
       {{"axx", "xxa", "a", "<null>"}}},
      {"SELECT LPAD('7', 3, '0'), RPAD('ab', 5, '*-'), LPAD('abcdef', 3), RPAD('ç', 2) || '|' FROM DUAL",
       {{"007", "ab*-*", "abc", "ç |"}}},
      {"SELECT CHR(65) || CHR(66), TO_NUMBER(' 12.5 '), TO_NUMBER('7') + 1 FROM DUAL", {{"AB", "12.5", "8"}}},
      {"SELECT TO_CHAR(1234.5, 'FM9990.00'), TO_CHAR(5, '000'), TO_CHAR(1234567, 'FM9,999,999') FROM DUAL",
       {{"1234.50", " 005", "1,234,567"}}},
      {"SELECT TO_CHAR(CRIADO, 'HH:MI'), TO_CHAR(CRIADO, 'HH24'), TO_CHAR(CRIADO, 'Month'), TO_CHAR(CRIADO, "
       "'DY') "
       "FROM SETORES WHERE CODSETOR = '2'",
       {{"01:30", "13", "Janeiro  ", "SÁB"}}},
      {"SELECT TO_CHAR(CRIADO, 'DD \"de\" FMMonth \"de\" YYYY'), TO_CHAR(CRIADO) FROM SETORES WHERE CODSETOR "
       "= '1'",
       {{"05 de Janeiro de 2024", "05/01/2024"}}},
      {"SELECT COUNT(*) FROM DUAL WHERE '' IS NULL", {{"1"}}},
  };
  // Each case streams its SQL, so a failure names the statement among the many this test checks.
  for (const TCase& c : cases)
    EXPECT_EQ(Rows(FLogon, c.Sql), c.Expected) << c.Sql;
}

TEST_F(OracleSqlTest, ComparisonAndOrderFollowOracle) {
  struct TCase {
    const char* Sql;
    TRows Expected;
  };
  // NULLs sort last ascending and first descending, and 'Beta' sorts before 'alfa' by byte value.
  // ORDER BY VALOR, CODSETOR DESC puts '1' (VALOR 10) first, then the two NULL VALORs as '3' and
  // '2'. A text compared with CRIADO is read as midnight, so only row 1 equals it and row 2's
  // 13:30 is later; row 3's NULL matches neither.
  const TCase cases[] = {
      {"SELECT NOME FROM SETORES ORDER BY NOME", {{"Beta"}, {"alfa"}, {"<null>"}}},
      {"SELECT NOME FROM SETORES ORDER BY NOME DESC", {{"<null>"}, {"alfa"}, {"Beta"}}},
      {"SELECT CODSETOR FROM SETORES ORDER BY VALOR, CODSETOR DESC", {{"1"}, {"3"}, {"2"}}},
      {"SELECT NOME FROM SETORES WHERE NOME LIKE 'a%'", {{"alfa"}}},
      {"SELECT NOME FROM SETORES WHERE NOME LIKE 'A%'", {}},
      {"SELECT NOME FROM SETORES WHERE NOME = ''", {}},
      // The search window's date text, in the session's format.
      {"SELECT CODSETOR FROM SETORES WHERE CRIADO = '05/01/2024'", {{"1"}}},
      {"SELECT CODSETOR FROM SETORES WHERE '05/01/2024' < CRIADO", {{"2"}}},
      // Comments, CR LF line ends, comma joins, aliases, A.* and a glued alias.
      {"SELECT -- the name\r\n NOME /* only */ FROM SETORES\r\nWHERE CODSETOR = '1'", {{"alfa"}}},
      {"SELECT A.*, B.NOME OUTRO FROM SETORES A, SETORES B WHERE A.CODSETOR = B.CODSETOR AND A.CODSETOR = "
       "'1'",
       {{"1", "alfa", "05/01/2024", "10", "alfa"}}},
      {"SELECT TO_CHAR(CRIADO,'Month')mes FROM SETORES WHERE CODSETOR='1'", {{"Janeiro  "}}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Rows(FLogon, c.Sql), c.Expected) << c.Sql;
}

TEST_F(OracleSqlTest, TextBindsIntoDatesReadTheSessionFormat) {
  // Bound texts are read with DD/MM/YYYY, so '25/12/2024' becomes 2024-12-25. CODSETOR > '2'
  // compares text and returns '3' and '4'.
  ASSERT_EQ(RunWithText("INSERT INTO SETORES (CODSETOR, CRIADO) VALUES ('4', :D)", "D", "25/12/2024"),
            OCI_SUCCESS)
      << ErrorText();
  ASSERT_EQ(RunWithText("UPDATE SETORES SET CRIADO = :D WHERE CODSETOR = '3'", "D", "01/02/2023"),
            OCI_SUCCESS)
      << ErrorText();
  EXPECT_EQ(Rows(FLogon, "SELECT CODSETOR, TO_CHAR(CRIADO, 'YYYY-MM-DD') FROM SETORES WHERE CODSETOR > '2'"),
            (TRows{{"3", "2023-02-01"}, {"4", "2024-12-25"}}));
  // February never has a 31st, so this fails on the day of the month, while "hoje" fails because
  // it has letters where digits must be.
  EXPECT_EQ(RunWithText("SELECT * FROM SETORES WHERE CRIADO = :D", "D", "31/02/2024"), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1839);
  EXPECT_EQ(RunWithText("INSERT INTO SETORES (CODSETOR, CRIADO) VALUES ('5', :D)", "D", "hoje"), OCI_ERROR);
  EXPECT_EQ(ErrorText(), "ORA-01858: a non-numeric character was found where a numeric was expected");
}

// Where a DATE meets a text (||, LIKE, a string function, a text column set
// to it) Oracle writes it in the session's format, a placeholder bound as a
// DATE as much as a column.
TEST_F(OracleSqlTest, DatesTakenAsTextTakeTheSessionFormat) {
  struct TCase {
    const char* Sql;
    const char* Answer;
  };
  // The DATE parameter 2024-03-09 10:30 becomes the 10-character text '09/03/2024' with no time.
  // That gives SUBSTR(:D, 4) = '03/2024' and INSTR(:D, '/2024') = 6, and RTRIM drops the final
  // '4'. CRIADO + 1 is still a DATE and is also 10 characters. Row 3's NULL date matches neither
  // LIKE nor NOT LIKE.
  const TCase cases[] = {
      {"SELECT 'em ' || :D || '.' FROM DUAL", "em 09/03/2024."},
      {"SELECT SUBSTR(:D, 4), LENGTH(:D), UPPER(:D) FROM DUAL", "03/2024|10|09/03/2024"},
      {"SELECT INSTR(:D, '/2024'), LPAD(:D, 12, '*'), RTRIM(:D, '4') FROM DUAL", "6|**09/03/2024|09/03/202"},
      {"SELECT COUNT(*) FROM DUAL WHERE :D LIKE '09/%'", "1"},
      {"SELECT CODSETOR FROM SETORES WHERE CRIADO LIKE '%/01/2024' ORDER BY CODSETOR", "1;2"},
      {"SELECT CODSETOR FROM SETORES WHERE CRIADO NOT LIKE '05%'", "2"},
      {"SELECT SUBSTR(CRIADO, 1, 5), LENGTH(CRIADO + 1), CRIADO || '' FROM SETORES WHERE CODSETOR = '2'",
       "06/01|10|06/01/2024"},
  };
  for (const TCase& c : cases) {
    std::vector<TParam> params;
    // Only statements that name :D get the parameter, which avoids binding a placeholder the SQL
    // lacks.
    if (std::string(c.Sql).find(":D") != std::string::npos)
      params.push_back(DateParam("D", 2024, 3, 9, 10, 30));
    EXPECT_EQ(Answer(FLogon, c.Sql, params), c.Answer) << c.Sql;
  }

  // A text column set to a DATE holds the DATE's text.
  EXPECT_EQ(Answer(FLogon, "UPDATE SETORES SET NOME = :D WHERE CODSETOR = '3'", {DateParam("D", 2024, 3, 9)}),
            "");
  EXPECT_EQ(
      Answer(FLogon, "INSERT INTO SETORES (CODSETOR, NOME) VALUES ('4', :D)", {DateParam("D", 2025, 1, 2)}),
      "");
  EXPECT_EQ(Answer(FLogon, "INSERT INTO SETORES (CODSETOR, NOME) SELECT '5', :D FROM DUAL",
                   {DateParam("D", 2025, 1, 3)}),
            "");
  // Rows '3', '4' and '5' each hold their DATE as text in the session format, with no time.
  EXPECT_EQ(Answer(FLogon, "SELECT NOME FROM SETORES WHERE CODSETOR > '2' ORDER BY CODSETOR"),
            "09/03/2024;02/01/2025;03/01/2025");
}

TEST_F(OracleSqlTest, DescribeNamesAndTypesExpressionsAsOracleDoes) {
  // Without an alias, a name is the expression upper-cased with its spaces removed. Lengths follow
  // the value: TO_CHAR with 'DD' is 2 bytes, 'Month' is 9, and 'x' || nome is 1 + 30 = 31.
  const std::vector<TDescribed> expected = {
      {"COUNT(*)", 2, 22}, {"NOME", 1, 30},           {"C", 1, 10},
      {"SYSDATE", 12, 7},  {"TO_NUMBER('1')", 2, 22}, {"TO_CHAR(SYSDATE,'DD')", 1, 2},
      {"MES", 1, 9},       {"'X'||NOME", 1, 31},      {"NOME||VALOR", 1, 4000}};
  EXPECT_EQ(Describe(FLogon, "SELECT count(*), nome, codsetor c, SYSDATE, TO_NUMBER('1'), TO_CHAR(SYSDATE, "
                             "'dd'), TO_CHAR(SYSDATE,'Month')mes, 'x' || nome, nome || valor FROM setores"),
            expected);
  // An inline view's expressions keep their types outside it; a number is a NUMBER.
  EXPECT_EQ(Describe(FLogon, "SELECT n, t, nome FROM (SELECT 1 n, TO_CHAR(criado, 'YYYY') t, nome FROM "
                             "setores)"),
            (std::vector<TDescribed>{{"N", 2, 22}, {"T", 1, 4}, {"NOME", 1, 30}}));
  // A set operation takes its names from its first member, in parentheses too.
  EXPECT_EQ(Describe(FLogon, "(SELECT nome x, TO_CHAR(criado, 'YYYY') FROM setores) UNION SELECT 'y', "
                             "NULL FROM DUAL"),
            (std::vector<TDescribed>{{"X", 1, 30}, {"TO_CHAR(CRIADO,'YYYY')", 1, 4}}));
}

// CAST to VARCHAR2(n) converts as the operator || does and cuts a longer
// text to n bytes without an error; describe reports VARCHAR2(n), for a
// view's column too.
TEST_F(OracleSqlTest, CastToVarchar2ConvertsCutsAndTypesItsValue) {
  struct TCase {
    const char* Sql;
    const char* Answer;
  };
  // The byte counts are UTF-8: 'ação' is a(1) ç(2) ã(2) o(1), 6 bytes, so 2 bytes keep 'a' and 3
  // keep 'aç'. VALOR / 4 is 2.5. 0.5 converts to '.5', whose first byte is '.'. A NULL or '' stays
  // NULL whatever the size.
  const TCase cases[] = {
      {"SELECT CAST(NOME AS VARCHAR2(3)), CAST(NOME AS varchar2 ( 30 BYTE )) FROM SETORES "
       "WHERE CODSETOR = '1'",
       "alf|alfa"},
      // A character is never split: what does not fit whole is left out.
      {"SELECT CAST('ação' AS VARCHAR2(2)), CAST('ação' AS VARCHAR2(3)), CAST('ação' AS VARCHAR2(6)) "
       "FROM DUAL",
       "a|aç|ação"},
      {"SELECT CAST(VALOR / 4 AS VARCHAR2(10)), CAST(0.5 AS VARCHAR2(1)), CAST(-7 AS VARCHAR2(5)) "
       "FROM SETORES WHERE CODSETOR = '1'",
       "2.5|.|-7"},
      {"SELECT CAST(CRIADO AS VARCHAR2(10)), CAST(CRIADO + 1 AS VARCHAR2(5)) FROM SETORES "
       "WHERE CODSETOR = '2'",
       "06/01/2024|07/01"},
      {"SELECT CAST(NOME AS VARCHAR2(5)), CAST(NULL AS VARCHAR2(5)), CAST('' AS VARCHAR2(5)) FROM SETORES "
       "WHERE CODSETOR = '3'",
       "<null>|<null>|<null>"},
      {"SELECT CAST(CAST(NOME AS VARCHAR2(2)) || '!' AS VARCHAR2(10)) FROM SETORES WHERE CODSETOR = '2'",
       "Be!"},
      {"SELECT CODSETOR FROM SETORES WHERE CAST(NOME AS VARCHAR2(2)) = 'al'", "1"},
      // Sizes Oracle refuses, or counts in characters.
      {"SELECT CAST(NOME AS VARCHAR2) FROM SETORES", "ORA-00906"},
      {"SELECT CAST(NOME AS VARCHAR2(5, 2)) FROM SETORES", "ORA-00907"},
      {"SELECT CAST(NOME AS VARCHAR2(4001)) FROM SETORES", "ORA-00910"},
      {"SELECT CAST(AS VARCHAR2(5)) FROM SETORES", "ORA-00936"},
      {"SELECT CAST(NOME AS VARCHAR2(5 CHAR)) FROM SETORES", "ORA-03001"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Answer) << c.Sql;
  // A placeholder bound as a DATE, and the same statement with a text bound.
  const char* const bound = "SELECT CAST(:V AS VARCHAR2(10)) FROM DUAL";
  // The same statement answers differently: a bound DATE is converted in the session format and
  // loses its time, while bound text is only cut to its first 10 bytes.
  EXPECT_EQ(Answer(FLogon, bound, {DateParam("V", 2024, 3, 9, 10, 30)}), "09/03/2024");
  EXPECT_EQ(Answer(FLogon, bound, {TextParam("V", "2024-03-09 10:30:00")}), "2024-03-09");

  // An unaliased CAST is named like any expression, spaces removed even around AS, and each
  // column's length is the n of its VARCHAR2(n).
  EXPECT_EQ(
      Describe(FLogon, "SELECT CAST(nome AS VARCHAR2(5)) curto, CAST(valor AS VARCHAR2(12)), "
                       "CAST(nome || codsetor AS VARCHAR2(93)) rotulo FROM setores"),
      (std::vector<TDescribed>{{"CURTO", 1, 5}, {"CAST(VALORASVARCHAR2(12))", 1, 12}, {"ROTULO", 1, 93}}));
  // The view keeps the cast's length of 93 both when a query on it is described and in
  // ALL_TAB_COLUMNS.
  Run(FLogon,
      "CREATE VIEW V AS SELECT CODSETOR, CAST(NOME || ' (' || CODSETOR || ')' AS VARCHAR2(93)) ROTULO "
      "FROM SETORES");
  EXPECT_EQ(Describe(FLogon, "SELECT ROTULO FROM V"), (std::vector<TDescribed>{{"ROTULO", 1, 93}}));
  EXPECT_EQ(Answer(FLogon, "SELECT ROTULO FROM V WHERE CODSETOR = '1'"), "alfa (1)");
  EXPECT_EQ(Answer(FLogon, "SELECT DATA_TYPE, DATA_LENGTH FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'V' AND "
                           "COLUMN_NAME = 'ROTULO'"),
            "VARCHAR2|93");

  // What the emulator does not convert as Oracle does is refused.
  Run(FLogon, "CREATE TABLE BRUTOS (C CLOB, R RAW(4))");
  EXPECT_EQ(Answer(FLogon, "SELECT CAST(C AS VARCHAR2(5)) FROM BRUTOS"), "ORA-03001");
  EXPECT_EQ(Answer(FLogon, "SELECT CAST(B.R AS VARCHAR2(5)) FROM BRUTOS B"), "ORA-03001");
}

// CAST to NUMBER, DATE and CHAR converts as a value set into a column of the
// type is converted, and refuses what Oracle refuses; a cast the emulator
// cannot run as Oracle does is refused too.
TEST_F(OracleSqlTest, CastsToOtherTypesCheckTheirValues) {
  struct TCase {
    const char* Sql;
    const char* Answer;
  };
  // NUMBER(p,s) rounds to s decimals, so 12.345 becomes 12.35. A negative s rounds left of the
  // point, so 1250 with -2 becomes 1300, and INT rounds 2.5 to 3. A value with more integer digits
  // than p - s is refused: 12345 in NUMBER(3), and 1234.5 in NUMBER(5,2), which allows 3. CHAR(6)
  // pads 'alfa' with two spaces, and CHAR alone holds one character.
  const TCase cases[] = {
      {"SELECT CAST('12.5' AS NUMBER), CAST(' 7 ' AS INTEGER), CAST(2.5 AS INT) FROM DUAL", "12.5|7|3"},
      {"SELECT CAST('12.345' AS NUMBER(5,2)), CAST(VALOR AS NUMBER(3)), CAST(1250 AS NUMBER(4,-2)) "
       "FROM SETORES WHERE CODSETOR = '1'",
       "12.35|10|1300"},
      {"SELECT CAST(NULL AS NUMBER), CAST('' AS DATE), CAST(NOME AS CHAR(3)) FROM SETORES "
       "WHERE CODSETOR = '3'",
       "<null>|<null>|<null>"},
      {"SELECT CAST('abc' AS NUMBER) FROM DUAL", "ORA-01722"},
      {"SELECT CAST(NOME AS NUMBER(5)) FROM SETORES WHERE CODSETOR = '1'", "ORA-01722"},
      {"SELECT CAST(12345 AS NUMBER(3)) FROM DUAL", "ORA-01438"},
      {"SELECT CAST(1234.5 AS NUMBER(5,2)) FROM DUAL", "ORA-01438"},
      {"SELECT CAST(CRIADO AS NUMBER) FROM SETORES", "ORA-00932"},
      {"SELECT CAST(1 AS NUMBER(39)) FROM DUAL", "ORA-01727"},
      {"SELECT CAST(1 AS NUMBER(5, 128)) FROM DUAL", "ORA-01728"},
      {"SELECT CAST(1 AS FLOAT(127)) FROM DUAL", "ORA-01724"},
      {"SELECT CAST(1 AS NUMBER 5) FROM DUAL", "ORA-00907"},
      {"SELECT TO_CHAR(CAST('25/12/2024' AS DATE), 'YYYY-MM-DD'), CAST(CRIADO AS DATE) FROM SETORES "
       "WHERE CODSETOR = '1'",
       "2024-12-25|05/01/2024"},
      {"SELECT CAST('hoje' AS DATE) FROM DUAL", "ORA-01858"},
      {"SELECT CAST('31/02/2024' AS DATE) FROM DUAL", "ORA-01839"},
      {"SELECT CAST(5 AS DATE) FROM DUAL", "ORA-00932"},
      {"SELECT CAST(NOME AS CHAR(6)) || '!', CAST(CRIADO AS CHAR(10)), CAST(NOME AS CHAR) FROM SETORES "
       "WHERE CODSETOR = '1'",
       "alfa  !|05/01/2024|a"},
      {"SELECT CAST(NOME AS CHAR(2001)) FROM SETORES", "ORA-00910"},
      {"SELECT CAST(NOME AS TIMESTAMP) FROM SETORES", "ORA-03001"},
      {"SELECT CAST(NOME AS CLOB) FROM SETORES", "ORA-03001"},
      {"SELECT CAST(NOME AS TEXT) FROM SETORES", "ORA-00902"},
      {"SELECT CAST(NOME AS BOOLEAN) FROM SETORES", "ORA-00902"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Answer) << c.Sql;
  const char* const bound = "SELECT CAST(:V AS NUMBER(4,1)) FROM DUAL";
  // -3.25 rounds away from zero to one decimal, giving -3.3; text that is no number and a DATE are
  // refused just as the literal cases are.
  EXPECT_EQ(Answer(FLogon, bound, {TextParam("V", "-3.25")}), "-3.3");
  EXPECT_EQ(Answer(FLogon, bound, {TextParam("V", "x1")}), "ORA-01722");
  EXPECT_EQ(Answer(FLogon, bound, {DateParam("V", 2024, 3, 9)}), "ORA-00932");

  // CHAR(4) is described with a type code of its own and length 4, unlike VARCHAR2; every NUMBER,
  // with or without precision, describes as 22 bytes.
  EXPECT_EQ(Describe(FLogon,
                     "SELECT CAST(valor AS NUMBER(5,2)) n, CAST(valor AS NUMBER) m, CAST(criado AS DATE) "
                     "d, CAST(nome AS CHAR(4)) c FROM setores"),
            (std::vector<TDescribed>{{"N", 2, 22}, {"M", 2, 22}, {"D", 12, 7}, {"C", 96, 4}}));
}

TEST_F(OracleSqlTest, ErrorsCarryOracleTexts) {
  struct TCase {
    const char* Sql;
    const char* Text;
  };
  // 'ação' six times with five spaces is 6 * 6 + 5 = 41 bytes against NOME's 30, and '12345678901'
  // is 11 against CODSETOR's 10. '1' is a key SetUp already used, and a row without CODSETOR
  // breaks its NOT NULL.
  const TCase cases[] = {
      {"INSERT INTO SETORES (CODSETOR, NOME) VALUES ('9', 'ação ação ação ação ação ação')",
       "ORA-12899: value too large for column \"SCOTT\".\"SETORES\".\"NOME\" (actual: 41, maximum: 30)"},
      {"UPDATE SETORES SET CODSETOR = '12345678901'",
       "ORA-12899: value too large for column \"SCOTT\".\"SETORES\".\"CODSETOR\" (actual: 11, maximum: 10)"},
      {"INSERT INTO SETORES (NOME) VALUES ('x')",
       "ORA-01400: cannot insert NULL into (\"SCOTT\".\"SETORES\".\"CODSETOR\")"},
      {"INSERT INTO SETORES (CODSETOR) VALUES ('1')",
       "ORA-00001: unique constraint (SETORES.CODSETOR) violated"},
      {"SELECT * FROM NADA", "ORA-00942: table or view does not exist"},
      {"SELECT NADA FROM SETORES", "ORA-00904: \"NADA\": invalid identifier"},
      {"SELECT FROM SETORES", "ORA-00936: missing expression"},
      {"SELECT * FROM SETORES A B", "ORA-00933: SQL command not properly ended"},
      {"SELECT TO_DATE('31/02/2024') FROM DUAL", "ORA-01839: date not valid for month specified"},
      {"SELECT TO_NUMBER('1,5') FROM DUAL", "ORA-01722: invalid number"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Try(FLogon, c.Sql).first, OCI_ERROR) << c.Sql;
    EXPECT_EQ(ErrorText(), c.Text) << c.Sql;
  }
  // DDL ends the transaction before it.
  Run(FLogon, "DELETE FROM SETORES");
  Run(FLogon, "CREATE TABLE OUTRA (N NUMBER)");
  Run(FLogon, "ROLLBACK");
  // CREATE TABLE committed the DELETE, so ROLLBACK has nothing to undo and the count stays 0.
  EXPECT_EQ(Value(FLogon, "SELECT COUNT(*) FROM SETORES"), "0");
}
