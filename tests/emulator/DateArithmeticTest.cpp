// DATE values as points in time: arithmetic in days, ordering whatever form a
// date arrived in, and Oracle's calendar functions.

#include "EmuFixture.h"

#include <array>

// Fixture for the DATE tests: each test gets its own logon with a fixed date format and three
// EVENTOS rows, and every expected text below is written in that format.
class DateArithmeticTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    // The format is set before any insert or query, so every expected text and every text compared
    // with a DATE is read and written as DD/MM/YYYY HH24:MI:SS; the session's default, DD/MM/YYYY,
    // would drop the time.
    Run(FLogon, "ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY HH24:MI:SS'");
    Run(FLogon, "CREATE TABLE EVENTOS (ID NUMBER PRIMARY KEY, QUANDO DATE)");
    // ID 1 and ID 2 lie 1.5 days (36 hours) apart, a gap several cases check; ID 3 holds NULL to
    // show NULL carried through arithmetic.
    Run(FLogon, "INSERT INTO EVENTOS VALUES (1, TO_DATE('31/01/2024 18:00', 'DD/MM/YYYY HH24:MI'))");
    Run(FLogon, "INSERT INTO EVENTOS VALUES (2, TO_DATE('30/01/2024 06:00', 'DD/MM/YYYY HH24:MI'))");
    Run(FLogon, "INSERT INTO EVENTOS VALUES (3, NULL)");
  }

  // Inserts a DATE given as a bound text.
  void InsertText(int id, const std::string& text) {
    // Prepared on each call and freed at the end, so the helper can be called any number of times;
    // the date text is bound rather than inlined, so it is converted on the bind path.
    OCIStmt* stmt = Prepare("INSERT INTO EVENTOS VALUES (:ID, :QUANDO)");
    OCIBind* bind = nullptr;
    // A local copy gives a writable, NUL-terminated buffer; SQLT_STR takes a length that counts
    // the terminator, hence size() + 1.
    std::string buffer = text;
    // The same OCIBind pointer is passed to both calls; neither handle is read again after
    // binding.
    OCIBindByName(stmt, &bind, FError, Text("ID"), 2, &id, sizeof id, SQLT_INT, nullptr, nullptr, nullptr, 0,
                  nullptr, 0);
    OCIBindByName(stmt, &bind, FError, Text("QUANDO"), 6, buffer.data(), static_cast<sb4>(buffer.size() + 1),
                  SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr, 0);
    EXPECT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
  }

  TLogon FLogon;
};

TEST_F(DateArithmeticTest, ArithmeticCountsDays) {
  struct TCase {
    const char* Sql;
    const char* Expected;
  };
  // Worked numbers: one day is 1, so 0.25 adds 6 hours (18:00 becomes 00:00 the next day), 1/24
  // adds an hour, 1/1440 a minute and 1/86400 a second. ID 1 minus ID 2 is 31/01 18:00 − 30/01
  // 06:00 = 1.5 days, and 36 when multiplied by 24. DATE+DATE, NUMBER−DATE and DATE*NUMBER are
  // refused, and adding a day to 31/12/9999 overflows. ID 3 makes each DATE expression NULL, yet
  // the column must still be typed DATE.
  const TCase cases[] = {
      {"SELECT QUANDO + 1, QUANDO - 1, QUANDO + 0.25, 1 + QUANDO FROM EVENTOS WHERE ID = 1",
       "01/02/2024 18:00:00|30/01/2024 18:00:00|01/02/2024 00:00:00|01/02/2024 18:00:00"},
      {"SELECT QUANDO + 1/24, QUANDO - 1/1440, QUANDO + 1/86400 FROM EVENTOS WHERE ID = 1",
       "31/01/2024 19:00:00|31/01/2024 17:59:00|31/01/2024 18:00:01"},
      {"SELECT A.QUANDO - B.QUANDO, B.QUANDO - A.QUANDO FROM EVENTOS A, EVENTOS B WHERE A.ID = 1 AND B.ID = "
       "2",
       "1.5|-1.5"},
      {"SELECT (A.QUANDO - B.QUANDO) * 24 FROM EVENTOS A, EVENTOS B WHERE A.ID = 1 AND B.ID = 2", "36"},
      {"SELECT QUANDO + 1 FROM EVENTOS WHERE ID = 3", "<null>"},
      // Typed DATE from the expression, not from a first row that is NULL.
      {"SELECT QUANDO + 1, TRUNC(QUANDO) - 1, MAX(QUANDO) FROM EVENTOS GROUP BY ID, QUANDO ORDER BY ID DESC",
       "<null>|<null>|<null>;31/01/2024 06:00:00|29/01/2024 00:00:00|30/01/2024 06:00:00;"
       "01/02/2024 18:00:00|30/01/2024 00:00:00|31/01/2024 18:00:00"},
      {"SELECT MAX(QUANDO) - MIN(QUANDO), (SYSDATE + 1) - SYSDATE FROM EVENTOS", "1.5|1"},
      {"SELECT SYSDATE - SYSDATE FROM DUAL", "0"},
      {"SELECT TO_DATE('31/12/9999', 'DD/MM/YYYY') + 1 FROM DUAL", "ORA-01841"},
      {"SELECT QUANDO + QUANDO FROM EVENTOS WHERE ID = 1", "ORA-00975"},
      {"SELECT 1 - QUANDO FROM EVENTOS WHERE ID = 1", "ORA-00932"},
      {"SELECT QUANDO * 2 FROM EVENTOS WHERE ID = 1", "ORA-00932"},
      {"SELECT ID FROM EVENTOS WHERE QUANDO > TO_DATE('31/01/2024', 'DD/MM/YYYY') - 1 ORDER BY ID", "1;2"},
      {"SELECT ID FROM EVENTOS WHERE QUANDO + 1 > SYSDATE - 36500 ORDER BY QUANDO DESC", "1;2"},
  };
  // Answer renders a result as text: columns joined by '|', rows by ';', NULL as <null>, and a
  // failure as its ORA code alone. Streaming the SQL names the failing case.
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Expected) << c.Sql;
}

// When one side of a comparison is a DATE expression and the other a literal text, the text is
// read in the session format, so the outcome follows time order, not text order. As text,
// '01/02/2024 00:00:00' sorts before '30/01/...', but as a date it comes after, which is why the
// third case returns both rows.
TEST_F(DateArithmeticTest, ATextComparedWithADateExpressionIsReadAsADate) {
  struct TCase {
    const char* Sql;
    const char* Expected;
  };
  // Traces: ADD_MONTHS of 31/01 18:00 is 29/02 18:00, inside the range, while ID 2 gives 29/02
  // 06:00, which falls before 12:00. ID 2 plus a day is 31/01 06:00, outside the NOT BETWEEN
  // range. The COUNT case counts all three rows, the NULL one included, because its condition
  // never reads QUANDO.
  const TCase cases[] = {
      {"SELECT ID FROM EVENTOS WHERE QUANDO - 1 = '30/01/2024 18:00:00'", "1"},
      {"SELECT ID FROM EVENTOS WHERE TRUNC(QUANDO) > '30/01/2024 12:00:00'", "1"},
      {"SELECT ID FROM EVENTOS WHERE '01/02/2024 00:00:00' > TRUNC(QUANDO) ORDER BY ID", "1;2"},
      {"SELECT ID FROM EVENTOS WHERE ADD_MONTHS(QUANDO, 1) BETWEEN '29/02/2024 12:00:00' AND "
       "'01/03/2024 00:00:00'",
       "1"},
      {"SELECT ID FROM EVENTOS WHERE QUANDO + 1 NOT BETWEEN '01/02/2024 00:00:00' AND '01/03/2024 00:00:00'",
       "2"},
      {"SELECT ID FROM EVENTOS WHERE TRUNC(QUANDO) IN ('30/01/2024 00:00:00', '01/01/2000 00:00:00')", "2"},
      {"SELECT CASE WHEN LAST_DAY(QUANDO) = '31/01/2024 06:00:00' THEN 'y' ELSE 'n' END FROM EVENTOS "
       "WHERE ID = 2",
       "y"},
      {"SELECT ID FROM EVENTOS WHERE (QUANDO + 1) - 1 <= '30/01/2024 06:00:00'", "2"},
      {"SELECT COUNT(*) FROM EVENTOS WHERE '01/01/2999 00:00:00' > SYSDATE", "3"},
      // A text that does not fit the session's format is refused, as Oracle does.
      {"SELECT ID FROM EVENTOS WHERE TRUNC(QUANDO) > 'x'", "ORA-01858"},
      {"SELECT ID FROM EVENTOS WHERE QUANDO - 1 = '32/01/2024 18:00:00'", "ORA-01847"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Expected) << c.Sql;
  // A bound text too.
  char text[] = "31/01/2024 00:00:00";
  // A bound text is converted like a literal: TRUNC of ID 1 is 31/01/2024 00:00:00, the only row
  // equal to it. sizeof text counts the NUL that SQLT_STR expects.
  EXPECT_EQ(Answer(FLogon, "SELECT COUNT(*) FROM EVENTOS WHERE TRUNC(QUANDO) = :D",
                   [&](OCIStmt* stmt) {
                     OCIBind* bind = nullptr;
                     OCIBindByName(stmt, &bind, FError, Text("D"), 1, text, sizeof text, SQLT_STR, nullptr,
                                   nullptr, nullptr, 0, nullptr, 0);
                   }),
            "1");
}

// Here the text lives in a VARCHAR2 or CHAR column; meeting a DATE on the other side makes it be
// read in the session format too. NOTAS row 2 holds 01/02/2024 00:00:00, which is later than both
// events as a date but smaller than both as text, so a case returns it only if the conversion took
// place.
TEST_F(DateArithmeticTest, ATextColumnComparedWithADateIsReadAsADate) {
  Run(FLogon, "CREATE TABLE NOTAS (ID NUMBER, TEXTO VARCHAR2(30), FIXO CHAR(19))");
  // As texts, '01/02/2024' sorts before the stored forms of January's dates.
  Run(FLogon, "INSERT INTO NOTAS VALUES (1, '31/01/2024 18:00:00', '31/01/2024 18:00:00')");
  Run(FLogon, "INSERT INTO NOTAS VALUES (2, '01/02/2024 00:00:00', '01/02/2024 00:00:00')");
  Run(FLogon, "INSERT INTO NOTAS VALUES (3, NULL, NULL)");
  struct TCase {
    const char* Sql;
    const char* Expected;
  };
  // Traces: with E.ID = 2, TRUNC(30/01 06:00) + 2 is 01/02 00:00, which is row 2. For E.ID = 1,
  // row 1's BETWEEN bounds are both 31/01 18:00, so only that row encloses the event. NOT IN
  // leaves out row 3 because its NULL makes the test unknown. FIXO is CHAR(19), the exact length
  // of the stored texts, so no padding enters the comparison.
  const TCase cases[] = {
      {"SELECT N.ID FROM EVENTOS E, NOTAS N WHERE E.QUANDO = N.TEXTO", "1"},
      {"SELECT N.ID FROM EVENTOS E, NOTAS N WHERE N.FIXO = E.QUANDO", "1"},
      {"SELECT N.ID FROM EVENTOS E, NOTAS N WHERE E.ID = 1 AND TEXTO > QUANDO", "2"},
      {"SELECT N.ID FROM EVENTOS E, NOTAS N WHERE E.ID = 2 AND TRUNC(QUANDO) + 2 = TEXTO", "2"},
      {"SELECT ID FROM NOTAS WHERE TEXTO < SYSDATE ORDER BY ID", "1;2"},
      {"SELECT N.ID FROM EVENTOS E, NOTAS N WHERE E.ID = 1 AND E.QUANDO BETWEEN N.TEXTO AND N.FIXO", "1"},
      {"SELECT ID FROM NOTAS WHERE TEXTO BETWEEN TO_DATE('01/02/2024', 'DD/MM/YYYY') AND SYSDATE", "2"},
      {"SELECT ID FROM NOTAS WHERE TEXTO NOT IN (TO_DATE('01/02/2024', 'DD/MM/YYYY'), SYSDATE)", "1"},
      {"SELECT N.ID FROM EVENTOS E, NOTAS N WHERE E.ID = 1 AND E.QUANDO IN (N.TEXTO, SYSDATE)", "1"},
      // A text column met by a text keeps comparing as text.
      {"SELECT ID FROM NOTAS WHERE TEXTO > '1' ORDER BY ID", "1"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Expected) << c.Sql;

  // An UPDATE's "=" sets a text column rather than comparing with it.
  Run(FLogon, "UPDATE NOTAS SET TEXTO = SYSDATE - 1 WHERE TEXTO IS NULL");
  // Rows 1 and 2 are not later than 01/02/2024 00:00:00, so only the updated row 3, now holding a
  // session-format date text, can match.
  EXPECT_EQ(Answer(FLogon, "SELECT ID FROM NOTAS WHERE TEXTO > TO_DATE('01/02/2024', 'DD/MM/YYYY')"), "3");

  // A text that is no date in the session's format is refused, as Oracle does.
  Run(FLogon, "INSERT INTO NOTAS VALUES (4, 'amanhã', NULL)");
  // Once any stored text cannot be read in the session format, the whole query fails with the
  // error instead of skipping that row.
  EXPECT_EQ(Answer(FLogon, "SELECT ID FROM NOTAS WHERE TEXTO < SYSDATE"), "ORA-01858");
}

// The same reading holds when the DATE side is an SQLT_DAT bind; each case refills first and
// second before running, since bindDates binds their addresses.
TEST_F(DateArithmeticTest, ATextColumnComparedWithADateBindIsReadAsADate) {
  Run(FLogon, "CREATE TABLE NOTAS (ID NUMBER, TEXTO VARCHAR2(30), FIXO CHAR(19))");
  // As texts, '01/02/2024' sorts before January's dates and before a bound
  // date's stored form.
  Run(FLogon, "INSERT INTO NOTAS VALUES (1, '31/01/2024 18:00:00', '31/01/2024 18:00:00')");
  Run(FLogon, "INSERT INTO NOTAS VALUES (2, '01/02/2024 00:00:00', '01/02/2024 00:00:00')");
  Run(FLogon, "INSERT INTO NOTAS VALUES (3, NULL, NULL)");
  // Oracle's 7-byte dates: century and year past 100, the time past 1.
  const auto date = [](int day, int month, int hour, int minute) {
    // Only day, month, hour and minute vary between calls; the other bytes are fixed, and hour and
    // minute are stored plus one.
    return std::array<unsigned char, 7>{120, 124, static_cast<unsigned char>(month),
                                        static_cast<unsigned char>(day), static_cast<unsigned char>(hour + 1),
                                        static_cast<unsigned char>(minute + 1), 1};
  };
  std::array<unsigned char, 7> first{};
  std::array<unsigned char, 7> second{};
  // Binds D1 to first and D2 to second by address, so assigning new values to those arrays before
  // Answer changes what the next execution sends.
  const auto bindDates = [&](OCIStmt* stmt) {
    OCIBind* bind = nullptr;
    for (const auto& [name, value] : {std::pair{"D1", &first}, std::pair{"D2", &second}})
      OCIBindByName(stmt, &bind, FError, Text(name), 2, value->data(), 7, SQLT_DAT, nullptr, nullptr, nullptr,
                    0, nullptr, 0);
  };
  struct TCase {
    const char* Sql;
    std::array<unsigned char, 7> First;
    std::array<unsigned char, 7> Second;
    const char* Expected;
  };
  // Traces against NOTAS. Case 2 asks for TEXTO before or after 01/02 00:00, so row 1 passes and
  // row 2, equal to both bounds, does not. Case 3 needs FIXO after 31/01 18:00 and TEXTO up to
  // 01/02, leaving row 2. Case 5 excludes row 1, which lies inside 31/01 00:00–18:00, and row 3,
  // whose NULL makes NOT BETWEEN unknown.
  const TCase cases[] = {
      {"SELECT ID FROM NOTAS WHERE TEXTO = :D1 OR FIXO = :D2", date(31, 1, 18, 0), date(1, 2, 0, 0), "1;2"},
      {"SELECT ID FROM NOTAS WHERE TEXTO < :D1 OR TEXTO > :D2", date(1, 2, 0, 0), date(1, 2, 0, 0), "1"},
      {"SELECT ID FROM NOTAS WHERE :D1 < FIXO AND TEXTO <= :D2", date(31, 1, 18, 0), date(1, 2, 0, 0), "2"},
      {"SELECT ID FROM NOTAS WHERE TEXTO BETWEEN :D1 AND :D2", date(31, 1, 0, 0), date(31, 1, 23, 59), "1"},
      {"SELECT N.ID FROM NOTAS N WHERE N.FIXO NOT BETWEEN :D1 AND :D2", date(31, 1, 0, 0), date(31, 1, 18, 0),
       "2"},
      {"SELECT ID FROM NOTAS WHERE TEXTO IN (:D1, :D2) ORDER BY ID", date(1, 2, 0, 0), date(31, 1, 18, 0),
       "1;2"},
  };
  for (const TCase& c : cases) {
    first = c.First;
    second = c.Second;
    EXPECT_EQ(Answer(FLogon, c.Sql, bindDates), c.Expected) << c.Sql;
  }

  // The same statement bound with a text compares as text again.
  OCIStmt* stmt = Prepare("SELECT COUNT(*) FROM NOTAS WHERE TEXTO < :D1");
  // The statement is prepared once and rebound below, so the same SQL is run with both bind types;
  // with the date bound, only row 1 (31/01 18:00) lies before 01/02 00:00.
  first = date(1, 2, 0, 0);
  OCIBind* bind = nullptr;
  ASSERT_EQ(OCIBindByName(stmt, &bind, FError, Text("D1"), 2, first.data(), 7, SQLT_DAT, nullptr, nullptr,
                          nullptr, 0, nullptr, 0),
            OCI_SUCCESS);
  std::int32_t count = -1;
  // Executes, defines the single COUNT column into count and fetches one row; each call executes
  // again, so whichever bind is current is used.
  const auto countRows = [&]() {
    EXPECT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    OCIDefine* define = nullptr;
    OCIDefineByPos(stmt, &define, FError, 1, &count, 4, SQLT_INT, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS);
    return count;
  };
  EXPECT_EQ(countRows(), 1);
  char text[] = "1";
  // Rebinding D1 by name on the same statement replaces the date with a NUL-terminated text, and
  // the comparison becomes a text one again.
  ASSERT_EQ(OCIBindByName(stmt, &bind, FError, Text("D1"), 2, text, sizeof text, SQLT_STR, nullptr, nullptr,
                          nullptr, 0, nullptr, 0),
            OCI_SUCCESS);
  EXPECT_EQ(countRows(), 1); // only '01/02/2024 00:00:00' sorts before '1'
  OCIHandleFree(stmt, OCI_HTYPE_STMT);

  // A text that is no date in the session's format is refused, as Oracle does.
  const std::pair<const char*, const char*> refused[] = {
      {"amanhã", "ORA-01858"}, {"31/01/2024 25:00:00", "ORA-01850"}, {"31/13/2024 18:00:00", "ORA-01843"}};
  // Each bad text goes into row 3 in turn, replacing the previous one, so only one row at a time
  // holds an unreadable text; with both bounds at 01/02 00:00, rows 1 and 2 alone would give "1".
  for (const auto& [stored, error] : refused) {
    Run(FLogon, "UPDATE NOTAS SET TEXTO = '" + std::string(stored) + "' WHERE ID = 3");
    first = second = date(1, 2, 0, 0);
    EXPECT_EQ(Answer(FLogon, "SELECT ID FROM NOTAS WHERE TEXTO < :D1 OR TEXTO > :D2", bindDates), error) << stored;
  }
}

// Values written into a column take the column's type: a DATE put into VARCHAR2 is stored as its
// session-format text, and a text put into a DATE column is parsed. Row 3 takes row 1's TEXTO into
// DIA (31/01 18:00) and DIA − 1 into TEXTO (30/01 18:00:00), which is why its two columns differ
// by a day.
TEST_F(DateArithmeticTest, DatesAndTextsSetIntoColumnsTakeTheColumnsType) {
  Run(FLogon, "CREATE TABLE NOTAS (ID NUMBER, TEXTO VARCHAR2(30), DIA DATE)");
  Run(FLogon, "INSERT INTO NOTAS VALUES (1, TO_DATE('31/01/2024 18:00', 'DD/MM/YYYY HH24:MI'), NULL)");
  Run(FLogon, "INSERT INTO NOTAS (ID, TEXTO) SELECT 2, QUANDO + 1 FROM EVENTOS WHERE ID = 1");
  // Runs after both inserts, so each row's DIA is parsed back from its own TEXTO.
  Run(FLogon, "UPDATE NOTAS SET DIA = TEXTO");
  Run(FLogon, "INSERT INTO NOTAS (ID, DIA, TEXTO) SELECT 3, TEXTO, DIA - 1 FROM NOTAS WHERE ID = 1");
  EXPECT_EQ(Answer(FLogon, "SELECT TEXTO, TO_CHAR(DIA, 'YYYY-MM-DD HH24:MI'), 'em ' || DIA || '.' FROM NOTAS "
                           "ORDER BY ID"),
            "31/01/2024 18:00:00|2024-01-31 18:00|em 31/01/2024 18:00:00.;"
            "01/02/2024 18:00:00|2024-02-01 18:00|em 01/02/2024 18:00:00.;"
            "30/01/2024 18:00:00|2024-01-31 18:00|em 31/01/2024 18:00:00.");
  // The expected text shows the subtraction applied before the concatenation, and concatenating ''
  // turns the DATE into its session-format text.
  EXPECT_EQ(Answer(FLogon, "SELECT TO_DATE('01/02/2024', 'DD/MM/YYYY') - 1 || '' FROM DUAL"),
            "31/01/2024 00:00:00");
  // What is no date is refused, as Oracle does.
  EXPECT_EQ(Answer(FLogon, "INSERT INTO NOTAS (ID, DIA) VALUES (4, 5)"), "ORA-00932");
  EXPECT_EQ(Answer(FLogon, "UPDATE NOTAS SET DIA = 'amanhã'"), "ORA-01858");
}

// Texts bound in three layouts, one of them date-only, must land on one time line: 30/01 06:00 (ID
// 2) first, then 31/01 at 00:00 (4), 09:30 (5), 12:00 (6) and 18:00 (1).
TEST_F(DateArithmeticTest, DatesOrderByTimeWhateverFormTheyCameIn) {
  InsertText(4, "2024-01-31");
  InsertText(5, "31/01/2024 09:30:00");
  InsertText(6, "2024-01-31 12:00:00");
  EXPECT_EQ(Answer(FLogon, "SELECT ID FROM EVENTOS WHERE QUANDO IS NOT NULL ORDER BY QUANDO"), "2;4;5;6;1");
  EXPECT_EQ(Answer(FLogon, "SELECT TO_CHAR(MIN(QUANDO)), TO_CHAR(MAX(QUANDO)) FROM EVENTOS WHERE ID > 3"),
            "31/01/2024 00:00:00|31/01/2024 12:00:00");
  EXPECT_EQ(Answer(FLogon, "SELECT COUNT(*) FROM EVENTOS WHERE QUANDO >= '31/01/2024 00:00:00'"), "4");
  // Only ID 4 sits at midnight; ID 3's NULL fails the equality, and every other row has a time of
  // day.
  EXPECT_EQ(Answer(FLogon, "SELECT COUNT(*) FROM EVENTOS WHERE QUANDO = TRUNC(QUANDO)"), "1");
  // Texts met by a DATE column in a range or a list are dates too.
  EXPECT_EQ(Answer(FLogon, "SELECT ID FROM EVENTOS WHERE QUANDO BETWEEN '31/01/2024 09:00:00' AND "
                           "'31/01/2024 12:00:00' ORDER BY ID"),
            "5;6");
  // Only ID 2, on 30/01, falls outside the range; ID 3's NULL is counted by neither BETWEEN nor
  // NOT BETWEEN.
  EXPECT_EQ(Answer(FLogon, "SELECT COUNT(*) FROM EVENTOS WHERE QUANDO NOT BETWEEN '31/01/2024 00:00:00' AND "
                           "'31/12/2024 00:00:00'"),
            "1");
  EXPECT_EQ(Answer(FLogon, "SELECT ID FROM EVENTOS WHERE QUANDO IN ('31/01/2024 00:00:00', "
                           "'31/01/2024 12:00:00') ORDER BY ID"),
            "4;6");
}

// Each call runs alone against DUAL with @ replaced by the expression d; results use the session's
// DD/MM/YYYY HH24:MI:SS format, and NEXT_DAY reads day names in the session's default language.
TEST_F(DateArithmeticTest, CalendarFunctionsFollowOracle) {
  // 15/05/2024 was a Wednesday.
  const char* const d = "TO_DATE('15/05/2024 14:40:50', 'DD/MM/YYYY HH24:MI:SS')";
  struct TCase {
    const char* Call; // @ for the date above
    const char* Expected;
  };
  // Traces from 15/05/2024 14:40:50. DAY truncates to the previous Sunday, 12/05, and IW to Monday
  // 13/05. ROUND moves the day up because 14:40 is past noon, the month down on the 15th but up on
  // the 16th, and the year up from July onward. MONTHS_BETWEEN of 15/03 and 01/02 is 1 month plus
  // 14/31 ≈ 0.4516. ADD_MONTHS from a month's last day lands on the target month's last day, so
  // 30/04 gives 31/05. 'qua' yields 22/05, a full week on, so NEXT_DAY never returns the date
  // itself.
  const TCase cases[] = {
      {"TRUNC(@)", "15/05/2024 00:00:00"},
      {"TRUNC(@, 'MM')", "01/05/2024 00:00:00"},
      {"TRUNC(@, 'YYYY')", "01/01/2024 00:00:00"},
      {"TRUNC(@, 'Q')", "01/04/2024 00:00:00"},
      {"TRUNC(@, 'DAY')", "12/05/2024 00:00:00"},
      {"TRUNC(@, 'IW')", "13/05/2024 00:00:00"},
      {"TRUNC(@, 'WW')", "13/05/2024 00:00:00"},
      {"TRUNC(@, 'HH24')", "15/05/2024 14:00:00"},
      {"TRUNC(@, 'MI')", "15/05/2024 14:40:00"},
      {"TRUNC(@, 'CC')", "01/01/2001 00:00:00"},
      {"ROUND(@)", "16/05/2024 00:00:00"},
      {"ROUND(@, 'MM')", "01/05/2024 00:00:00"},
      {"ROUND(@ + 1, 'MM')", "01/06/2024 00:00:00"},
      {"ROUND(@, 'YYYY')", "01/01/2024 00:00:00"},
      {"ROUND(ADD_MONTHS(@, 2), 'YYYY')", "01/01/2025 00:00:00"},
      {"ROUND(@, 'HH')", "15/05/2024 15:00:00"},
      {"ROUND(@, 'MI')", "15/05/2024 14:41:00"},
      {"ADD_MONTHS(@, 1)", "15/06/2024 14:40:50"},
      {"ADD_MONTHS(@, -5)", "15/12/2023 14:40:50"},
      {"ADD_MONTHS(TO_DATE('31/01/2024', 'DD/MM/YYYY'), 1)", "29/02/2024 00:00:00"},
      {"ADD_MONTHS(TO_DATE('30/04/2024', 'DD/MM/YYYY'), 1)", "31/05/2024 00:00:00"},
      {"ADD_MONTHS(TO_DATE('29/02/2024', 'DD/MM/YYYY'), 12)", "28/02/2025 00:00:00"},
      {"MONTHS_BETWEEN(TO_DATE('31/03/2024', 'DD/MM/YYYY'), TO_DATE('29/02/2024', 'DD/MM/YYYY'))", "1"},
      {"MONTHS_BETWEEN(TO_DATE('15/03/2024', 'DD/MM/YYYY'), TO_DATE('15/01/2024', 'DD/MM/YYYY'))", "2"},
      {"MONTHS_BETWEEN(TO_DATE('15/03/2024', 'DD/MM/YYYY'), TO_DATE('01/02/2024', 'DD/MM/YYYY'))",
       "1.45161290322581"},
      {"MONTHS_BETWEEN(TO_DATE('01/02/2024', 'DD/MM/YYYY'), TO_DATE('15/03/2024', 'DD/MM/YYYY'))",
       "-1.45161290322581"},
      {"LAST_DAY(@)", "31/05/2024 14:40:50"},
      {"LAST_DAY(TO_DATE('10/02/2023', 'DD/MM/YYYY'))", "28/02/2023 00:00:00"},
      {"NEXT_DAY(@, 'SEXTA-FEIRA')", "17/05/2024 14:40:50"},
      {"NEXT_DAY(@, 'qua')", "22/05/2024 14:40:50"},
      {"NEXT_DAY(@, 'Domingo')", "19/05/2024 14:40:50"},
      {"TRUNC(@, 'XX')", "ORA-01821"},
      {"NEXT_DAY(@, 'FRIDAY')", "ORA-01846"},
      {"ADD_MONTHS(@, 100000)", "ORA-01841"},
  };
  for (const TCase& c : cases) {
    std::string call = c.Call;
    // Only the first @ is replaced; each call in the table holds at most one.
    if (const auto at = call.find('@'); at != std::string::npos) call.replace(at, 1, d);
    EXPECT_EQ(Answer(FLogon, "SELECT " + call + " FROM DUAL"), c.Expected) << c.Call;
  }
  // Day names follow NLS_DATE_LANGUAGE: 'FRIDAY' was refused under the default language, and after
  // this change a lower-case 'friday' is accepted, giving 17/05.
  Run(FLogon, "ALTER SESSION SET NLS_DATE_LANGUAGE = AMERICAN");
  EXPECT_EQ(Answer(FLogon, std::string("SELECT NEXT_DAY(") + d + ", 'friday') FROM DUAL"),
            "17/05/2024 14:40:50");
}

// A day within 1–31 that the month lacks (31/02, 29/02 in a non-leap year, 31/04) gets one error,
// and a day outside 1–31 gets another; 2004 is a leap year, so 29/02/2004 is accepted.
TEST_F(DateArithmeticTest, DatesTheMonthLacksAreRefused) {
  struct TCase {
    const char* Sql;
    const char* Expected;
  };
  const TCase cases[] = {
      {"SELECT TO_DATE('31/02/2001', 'DD/MM/YYYY') FROM DUAL", "ORA-01839"},
      {"SELECT TO_DATE('29/02/2001', 'DD/MM/YYYY') FROM DUAL", "ORA-01839"},
      {"SELECT TO_DATE('31/04/2001', 'DD/MM/YYYY') FROM DUAL", "ORA-01839"},
      {"SELECT TO_DATE('32/01/2001', 'DD/MM/YYYY') FROM DUAL", "ORA-01847"},
      {"SELECT TO_DATE('00/01/2001', 'DD/MM/YYYY') FROM DUAL", "ORA-01847"},
      {"SELECT TO_CHAR(TO_DATE('29/02/2004', 'DD/MM/YYYY'), 'DD/MM') FROM DUAL", "29/02"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Expected) << c.Sql;
}
