// Numbers as the server computes, keeps and writes them: Oracle's arithmetic
// rather than SQLite's, NUMBER(p, s) columns, 15 kept digits, the default
// conversion to text, and integer defines that overflow.

#include "EmuFixture.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/Numbers.h"

#include <cstdint>

// Digits are written without a leading zero before the point and with no exponent, even for 1e20.
// At most 15 significant digits are kept, so 0.1 + 0.2 writes .3, 1/3 writes fifteen 3s, and 2/3
// rounds its last digit up to 7.
TEST(Numbers, TextIsWrittenAsTheServerWritesIt) {
  const std::pair<double, const char*> written[] = {
      {3, "3"},
      {0.5, ".5"},
      {-0.5, "-.5"},
      {-0.25, "-.25"},
      {1.5, "1.5"},
      {1234.5678, "1234.5678"},
      {0.1, ".1"},
      {0.00001, ".00001"},
      {1e20, "100000000000000000000"},
      {-1.5e37, "-15000000000000000000000000000000000000"},
      {0.1 + 0.2, ".3"},
      {1.0 / 3, ".333333333333333"},
      {2.0 / 3, ".666666666666667"},
      // Forty characters at most: digits beyond them are rounded away.
      {1.23456789012345e-30, ".00000000000000000000000000000123456789"},
      {0, "0"},
  };
  for (const auto& [value, text] : written)
    EXPECT_EQ(NumberText(value), text) << value;
  // Blanks around the number are trimmed and an exponent is read. Each text in the list below
  // throws EOciError: the empty text, a comma decimal, hex, inf, nan and a blank inside the
  // digits.
  EXPECT_DOUBLE_EQ(NumberFromText(" 12.5 "), 12.5);
  EXPECT_DOUBLE_EQ(NumberFromText("-.5"), -0.5);
  EXPECT_DOUBLE_EQ(NumberFromText("1e3"), 1000);
  for (const char* bad : {"", "12,5", "abc", "12a", "0x10", "inf", "nan", "1 2"})
    EXPECT_THROW(NumberFromText(bad), EOciError) << bad;
}

TEST(Numbers, RoundingIsDecimal) {
  struct TCase {
    double Value;
    int Places;
    bool Truncate;
    double Expected;
  };
  const TCase cases[] = {
      {2.675, 2, false, 2.68},   {2.665, 2, true, 2.66},  {-2.5, 0, false, -3},     {-2.5, 0, true, -2},
      {1234.5, -2, false, 1200}, {1250, -2, false, 1300}, {0.004, 2, false, 0},     {9.995, 2, false, 10},
      {999.995, 2, false, 1000}, {15.79, 1, true, 15.7},  {-15.79, 1, true, -15.7}, {5, -1, true, 0},
  };
  // The comparison is exact, so each result must be the very double nearest the expected decimal.
  for (const TCase& c : cases)
    EXPECT_EQ(RoundDecimal(c.Value, c.Places, c.Truncate), c.Expected)
        << c.Value << " to " << c.Places << (c.Truncate ? " truncated" : " rounded");
}

// Each test logs on and creates VALORES. PRECO NUMBER(5,2) holds up to 999.99, QTD NUMBER(3) holds
// integers, and CENTENAS NUMBER(5,-2) rounds to hundreds. FRACAO NUMBER(2,4) has a scale beyond
// its precision. LIVRE is unconstrained, and TEXTO is text for the number conversions.
class NumbersTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon,
        "CREATE TABLE VALORES (ID NUMBER(3) PRIMARY KEY, PRECO NUMBER(5,2), QTD NUMBER(3), "
        "CENTENAS NUMBER(5,-2), LIVRE NUMBER, INTEIRO INTEGER, TEXTO VARCHAR2(10), FRACAO NUMBER(2,4))");
  }

  TLogon FLogon;
};

// Answer joins columns with "|" and rows with ";", writes NULL as <null> and an error as its ORA
// code.
TEST_F(NumbersTest, ArithmeticIsOracles) {
  struct TCase {
    const char* Sql;
    const char* Expected;
  };
  // 7/2 is 3.5, not integer division. Text operands are read as numbers, and 999999999 * 999999999
  // comes out exact. LENGTH counts the written text, so LENGTH(0.5) is 2 for ".5" and
  // LENGTH(-1.25) is 5.
  const TCase cases[] = {
      {"SELECT 7/2, 1/3, 6/3, -7/2 FROM DUAL", "3.5|.333333333333333|2|-3.5"},
      {"SELECT 2 + 3 * 4, (2 + 3) * 4, 10 - 2 - 3, 2 * 3 / 4, 12 / 2 / 3, -2 * 3 FROM DUAL",
       "14|20|5|1.5|2|-6"},
      {"SELECT 0.1 + 0.2, 1 - 0.9, 1.10 * 3 FROM DUAL", ".3|.1|3.3"},
      {"SELECT COUNT(*) FROM DUAL WHERE 0.1 + 0.2 = 0.3", "1"},
      {"SELECT '12' + 3, ' 1.5 ' * 2, 10 - '4' FROM DUAL", "15|3|6"},
      {"SELECT 123456789012345678 + 1, 999999999 * 999999999 FROM DUAL",
       "123456789012345679|999999998000000001"},
      {"SELECT 1 + NULL, NULL / 0 FROM DUAL", "<null>|<null>"},
      {"SELECT 1e20, 0.00001, 0.5, -0.5, 1.50 FROM DUAL", "100000000000000000000|.00001|.5|-.5|1.5"},
      {"SELECT 'n' || 0.5, 'n' || 1/4 FROM DUAL", "n.5|n.25"},
      {"SELECT TRUNC(15.79, 1), ROUND(15.75, 1), ROUND(-2.5), TRUNC(-2.5), ROUND(1234.5, -2), ROUND(2.675, "
       "2), "
       "TRUNC(7) FROM DUAL",
       "15.7|15.8|-3|-2|1200|2.68|7"},
      {"SELECT TO_NUMBER('12345678901234567'), TO_NUMBER(' -4.25 ') FROM DUAL", "12345678901234567|-4.25"},
      {"SELECT 1/0 FROM DUAL", "ORA-01476"},
      {"SELECT 5 / (2 - 2) FROM DUAL", "ORA-01476"},
      {"SELECT 'x' + 3 FROM DUAL", "ORA-01722"},
      {"SELECT 3 * '2a' FROM DUAL", "ORA-01722"},
      {"SELECT TO_NUMBER('a') FROM DUAL", "ORA-01722"},
      {"SELECT 'a' || 1 + 2 FROM DUAL", "ORA-01722"},
      {"SELECT -'7', - -'7', LENGTH(0.5), LENGTH(-1.25) FROM DUAL", "-7|7|2|5"},
      {"SELECT -'x' FROM DUAL", "ORA-01722"},
      {"SELECT -SYSDATE FROM DUAL", "ORA-00932"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Expected) << c.Sql;
}

// TEXTO is summed as numbers: '2' + ' 3.5 ' gives 5.5. MIN and MAX compare it as text instead, so
// ' 3.5 ', with its leading blank, is the minimum and '2' the maximum. NULLs are skipped; over no
// values SUM and AVG give NULL and COUNT gives 0. The sum 12000000000000000000 lies beyond the
// 64-bit integer range but is still written exactly.
TEST_F(NumbersTest, AggregatesAreOracles) {
  for (const char* row : {"(1, 0.1, '2', NULL)", "(2, 0.2, ' 3.5 ', NULL)", "(3, NULL, NULL, NULL)"})
    Run(FLogon, std::string("INSERT INTO VALORES (ID, PRECO, TEXTO, LIVRE) VALUES ") + row);
  struct TCase {
    const char* Sql;
    const char* Expected;
  };
  const TCase cases[] = {
      {"SELECT SUM(PRECO), AVG(PRECO), SUM(ID), AVG(ID) FROM VALORES", ".3|.15|6|2"},
      {"SELECT SUM(TEXTO), AVG(TEXTO), MIN(TEXTO), MAX(TEXTO) FROM VALORES", "5.5|2.75| 3.5 |2"},
      {"SELECT SUM(LIVRE), AVG(LIVRE), COUNT(LIVRE), MAX(LIVRE) FROM VALORES", "<null>|<null>|0|<null>"},
      {"SELECT SUM(ID), AVG(ID) FROM VALORES WHERE ID > 9", "<null>|<null>"},
      {"SELECT AVG(ID) FROM VALORES WHERE ID < 3", "1.5"},
      {"SELECT SUM(DISTINCT 2), COUNT(DISTINCT ID) FROM VALORES", "2|3"},
      {"SELECT SUM(ID * 1000000000000000000) FROM VALORES WHERE ID < 3", "3000000000000000000"},
      {"SELECT SUM(ID * 4000000000000000000) FROM VALORES WHERE ID < 3", "12000000000000000000"},
      {"SELECT SUM(NOME) FROM (SELECT 'x' NOME FROM DUAL)", "ORA-01722"},
      {"SELECT AVG(SYSDATE) FROM DUAL", "ORA-00932"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Expected) << c.Sql;
  // Once any one text cannot be read as a number, the whole SUM fails.
  Run(FLogon, "UPDATE VALORES SET TEXTO = 'x' WHERE ID = 3");
  EXPECT_EQ(Answer(FLogon, "SELECT SUM(TEXTO) FROM VALORES"), "ORA-01722");
}

TEST_F(NumbersTest, ColumnsKeepTheirPrecisionAndScale) {
  struct TCase {
    const char* Sql;
    const char* Expected; // "" for a change that succeeds
  };
  // Rows run in order on one table, so each sees the changes before it. 123.456 is kept as 123.46,
  // QTD's 12.5 as 13 and 1250 as 1300. 123.46 / 3 is 41.153..., kept as 41.15. 999.995 rounds to
  // 1000.00, which exceeds five digits and gives ORA-01438. The later count of 5 with sum 48.16 is
  // 41.15 + 7.01, because refused rows add nothing. In FRACAO, 0.00994 keeps four decimals as
  // .0099, while 0.0123 has three significant digits against a precision of 2.
  const TCase cases[] = {
      {"INSERT INTO VALORES (ID, PRECO, QTD, CENTENAS) VALUES (1, 123.456, 12.5, 1250)", ""},
      {"SELECT PRECO, QTD, CENTENAS FROM VALORES WHERE ID = 1", "123.46|13|1300"},
      {"UPDATE VALORES SET PRECO = PRECO / 3 WHERE ID = 1", ""},
      {"SELECT PRECO FROM VALORES WHERE ID = 1", "41.15"},
      {"INSERT INTO VALORES (ID, PRECO) VALUES (2, ' 7.005 ')", ""},
      {"SELECT PRECO FROM VALORES WHERE ID = 2", "7.01"},
      {"INSERT INTO VALORES (ID, LIVRE, INTEIRO) VALUES (3, 1e20, 2.5)", ""},
      {"SELECT LIVRE, INTEIRO FROM VALORES WHERE ID = 3", "100000000000000000000|3"},
      {"INSERT INTO VALORES (ID, LIVRE) SELECT 4, 0.1 + 0.2 FROM DUAL", ""},
      {"SELECT LIVRE, COUNT(*) FROM VALORES WHERE LIVRE = 0.3 GROUP BY LIVRE", ".3|1"},
      {"INSERT INTO VALORES (ID, PRECO) VALUES (5, 1234.5)", "ORA-01438"},
      {"INSERT INTO VALORES (ID, PRECO) VALUES (5, 999.995)", "ORA-01438"},
      {"INSERT INTO VALORES (ID, QTD) VALUES (5, 1000)", "ORA-01438"},
      {"INSERT INTO VALORES (ID) VALUES (1000)", "ORA-01438"},
      {"INSERT INTO VALORES (ID, INTEIRO) VALUES (5, 1e20)", "ORA-01438"},
      {"UPDATE VALORES SET PRECO = PRECO * 100 WHERE ID = 1", "ORA-01438"},
      {"INSERT INTO VALORES (ID, LIVRE) VALUES (5, '12a')", "ORA-01722"},
      {"UPDATE VALORES SET QTD = 'x' WHERE ID = 1", "ORA-01722"},
      {"INSERT INTO VALORES (ID, TEXTO) VALUES (5, 0.5)", ""},
      {"SELECT TEXTO FROM VALORES WHERE ID = 5", ".5"},
      {"INSERT INTO VALORES (ID, TEXTO) SELECT 6, 1/4 FROM DUAL", ""},
      {"SELECT TEXTO FROM VALORES WHERE ID = 6", ".25"},
      {"DELETE FROM VALORES WHERE ID = 6", ""},
      {"INSERT INTO VALORES SELECT ID + 10, PRECO, QTD, CENTENAS, LIVRE, INTEIRO, TEXTO, FRACAO FROM "
       "VALORES WHERE ID = 5",
       ""},
      {"INSERT INTO VALORES SELECT * FROM VALORES WHERE ID = 5", "ORA-00001"},
      {"SELECT TEXTO FROM VALORES WHERE ID = 15", ".5"},
      {"DELETE FROM VALORES WHERE ID = 15", ""},
      // A text column met by a number is compared as numbers: '.5' is 0.5.
      {"SELECT ID FROM VALORES WHERE VALORES.TEXTO = 0.50", "5"},
      {"UPDATE VALORES SET TEXTO = 7 WHERE 7 = TEXTO OR TEXTO IN (.5, 8)", ""},
      {"SELECT TEXTO FROM VALORES WHERE TEXTO BETWEEN 6 AND 8", "7"},
      // Refused changes leave nothing behind.
      {"SELECT COUNT(*), SUM(PRECO) FROM VALORES", "5|48.16"},
      // A text compared with a number is read as one.
      {"SELECT ID FROM VALORES WHERE QTD = ' 13 ' AND '41.15' = VALORES.PRECO", "1"},
      {"SELECT ID FROM VALORES WHERE QTD = '13a'", "ORA-01722"},
      {"SELECT ID FROM VALORES WHERE ID < '2'", "1"},
      {"SELECT ID FROM VALORES WHERE ID IN ('1', ' 3 ') AND QTD NOT BETWEEN '1' AND '5' ORDER BY ID", "1"},
      {"SELECT ID FROM VALORES WHERE ID IN (1, 'x')", "ORA-01722"},
      {"SELECT ID FROM VALORES WHERE ID BETWEEN '1' AND 'y'", "ORA-01722"},
      // A scale beyond the precision: only digits after the point.
      {"INSERT INTO VALORES (ID, FRACAO) VALUES (7, 0)", ""},
      {"INSERT INTO VALORES (ID, FRACAO) VALUES (8, 0.00994)", ""},
      {"SELECT FRACAO FROM VALORES WHERE ID > 6 ORDER BY ID", "0;.0099"},
      {"INSERT INTO VALORES (ID, FRACAO) VALUES (9, 0.0123)", "ORA-01438"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Expected) << c.Sql;
}

TEST_F(NumbersTest, BindsMeetTheColumnsRules) {
  // A static counter gives each insert a new key, even an insert that fails. The lambda answers 0
  // on success, otherwise the error code.
  const auto insert = [&](ub2 dty, const void* value, sb4 size, const std::string& column = "PRECO") {
    OCIStmt* stmt = Prepare("INSERT INTO VALORES (ID, " + column + ") VALUES (:ID, :PRECO)");
    static int id = 0;
    int key = ++id;
    OCIBind* bind = nullptr;
    OCIBindByName(stmt, &bind, FError, Text("ID"), 2, &key, 4, SQLT_INT, nullptr, nullptr, nullptr, 0,
                  nullptr, 0);
    OCIBindByName(stmt, &bind, FError, Text("PRECO"), 5, const_cast<void*>(value), size, dty, nullptr,
                  nullptr, nullptr, 0, nullptr, 0);
    const sword status = Execute(FLogon, stmt);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return status == OCI_SUCCESS ? 0 : ErrorCode();
  };
  const double price = 2.345;
  const std::int32_t big = 100000;
  EXPECT_EQ(insert(SQLT_FLT, &price, sizeof price), 0);
  // The size 7 counts the terminating zero after the six characters of "19.999".
  EXPECT_EQ(insert(SQLT_STR, "19.999", 7), 0);
  EXPECT_EQ(insert(SQLT_INT, &big, sizeof big), 1438);
  EXPECT_EQ(insert(SQLT_STR, "12a", 4), 1722);
  const double half = 0.5;
  EXPECT_EQ(insert(SQLT_FLT, &half, sizeof half, "TEXTO"), 0);
  // 2.345 is kept as 2.35 and 19.999 as 20. The two refused inserts leave no rows, so three rows
  // remain.
  EXPECT_EQ(Answer(FLogon, "SELECT PRECO, TEXTO FROM VALORES ORDER BY ID"),
            "2.35|<null>;20|<null>;<null>|.5");
}

// The define's size in bytes sets the range it takes: 128 does not fit in 1 byte, and fetching it
// answers error 1455. value is 64 bits wide, so every size tried fits in its memory.
TEST_F(NumbersTest, IntegerDefinesRefuseWhatTheyCannotHold) {
  struct TCase {
    const char* Value;
    sb4 Size;
    bool Fits;
  };
  const TCase cases[] = {
      {"127", 1, true},          {"128", 1, false},
      {"-128", 1, true},         {"-129", 1, false},
      {"32767", 2, true},        {"32768", 2, false},
      {"2147483647", 4, true},   {"2147483648", 4, false},
      {"-2147483649", 4, false}, {"9000000000000000000", 8, true},
  };
  for (const TCase& c : cases) {
    OCIStmt* stmt = Prepare(std::string("SELECT ") + c.Value + " FROM DUAL");
    ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    // Zeroed first, so a define narrower than 8 bytes leaves no stale high bytes in the variable.
    std::int64_t value = 0;
    sb2 indicator = 0;
    OCIDefine* define = nullptr;
    OCIDefineByPos(stmt, &define, FError, 1, &value, c.Size, SQLT_INT, &indicator, nullptr, nullptr, 0);
    const sword status = OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0);
    if (c.Fits) {
      EXPECT_EQ(status, OCI_SUCCESS) << c.Value << " into " << c.Size << ": " << ErrorText();
    } else {
      EXPECT_EQ(status, OCI_ERROR) << c.Value << " into " << c.Size;
      EXPECT_EQ(ErrorCode(), 1455) << c.Value << " into " << c.Size;
    }
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
  }
}

TEST_F(NumbersTest, ArithmeticInAConstraintIsOracles) {
  // A row must pass both conditions of the CHECK.
  Run(FLogon, "CREATE TABLE FAIXAS (DE NUMBER, ATE NUMBER, CHECK (ATE - DE >= 0 AND ATE / 2 <> 1.5))");
  EXPECT_EQ(Answer(FLogon, "INSERT INTO FAIXAS VALUES (1, 2)"), "");
  // 1 - 3 is below 0, so the first condition refuses the row.
  EXPECT_EQ(Answer(FLogon, "INSERT INTO FAIXAS VALUES (3, 1)"), "ORA-02290");
  // 3 / 2 is 1.5, not SQLite's 1.
  EXPECT_EQ(Answer(FLogon, "INSERT INTO FAIXAS VALUES (1, 3)"), "ORA-02290");
  // Only the accepted row is stored; neither refused insert leaves anything.
  EXPECT_EQ(Answer(FLogon, "SELECT DE, ATE FROM FAIXAS"), "1|2");
}
