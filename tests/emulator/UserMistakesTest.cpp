// Mistakes in the SQL a user types: each gets the error and the words
// Oracle's parser gives, never an internal error carrying SQLite's text; and
// statements larger than SQLite's own limits are answered, or refused as
// Oracle refuses them or as a form the emulator does not run.

#include "EmuFixture.h"

#include <string>
#include <vector>

// Fixture for the tests of mistyped SQL. Each test gets one logon and a table A holding the rows
// (1, 'um'), (2, 'dois') and (3, 'tres'), and every expected answer below is worked out from those
// three rows.
class UserMistakesTest : public EmuTest {
protected:
  // The base SetUp must run first, because the logon and the statements here depend on it.
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    // NOME is 4000 bytes wide so that the literal test can store and read back a text of the
    // largest size a literal may have.
    Run(FLogon, "CREATE TABLE A (N NUMBER, NOME VARCHAR2(4000))");
    for (const char* row : {"(1, 'um')", "(2, 'dois')", "(3, 'tres')"})
      Run(FLogon, std::string("INSERT INTO A VALUES ") + row);
    // The rows are committed, so a ROLLBACK inside a test undoes only that test's own work, and a
    // second session such as the one in the commit test sees all three rows.
    Run(FLogon, "COMMIT");
  }

  // One statement and what it must give. The Answer field uses the form of the expected values
  // below: rows joined by ';', columns by '|', and an empty text for no rows or a statement that
  // returns none.
  struct TCase {
    std::string Sql;
    std::string Answer; // rows as Answer writes them, or the error's whole text
  };

  // The rows, or the whole error record when the statement fails.
  std::string Said(const std::string& sql) {
    // The answer counts as an error when it begins with "ORA-"; rfind with position 0 only tests
    // that prefix. For example, a statement with a stray control character gives the whole record
    // "ORA-00911: invalid character" from ErrorText.
    const std::string answer = Answer(FLogon, sql);
    return answer.rfind("ORA-", 0) == 0 ? ErrorText() : answer;
  }

  // Cases run in the order given, so a later case sees what an earlier INSERT, UPDATE or DELETE
  // left. EXPECT_EQ does not stop the loop, so every case is checked. The failure message shows
  // only the first 200 characters, since some statements are tens of thousands of characters long.
  void Check(const std::vector<TCase>& cases) {
    for (const TCase& c : cases)
      EXPECT_EQ(Said(c.Sql), c.Answer) << c.Sql.substr(0, 200);
  }

  // The session that SetUp opens and that every Said call uses.
  TLogon FLogon;
};

namespace {

// The whole texts the emulator must give, matched exactly and not only by their codes.
const std::string InvalidCharacter = "ORA-00911: invalid character";
const std::string MissingRightParenthesis = "ORA-00907: missing right parenthesis";
const std::string UnclosedText = "ORA-01756: quoted string not properly terminated";
const std::string UnclosedName = "ORA-01740: missing double quote in identifier";
const std::string IdentifierTooLong = "ORA-00972: identifier is too long";
const std::string LiteralTooLong = "ORA-01704: string literal too long";
const std::string TooManyValues = "ORA-00913: too many values";
const std::string NotEnoughValues = "ORA-00947: not enough values";
const std::string GroupFunctionNotAllowed = "ORA-00934: group function is not allowed here";
const std::string OrderByPosition = "ORA-01785: ORDER BY item must be the number of a SELECT-list expression";
const std::string NotProperlyEnded = "ORA-00933: SQL command not properly ended";

// Builds ORA-03001 with the phrase naming the refused form, as in Unimplemented("GROUP BY a
// number").
std::string Unimplemented(const std::string& form) {
  return "ORA-03001: unimplemented feature: the emulator does not run " + form;
}

// "0, 1, 2, ..." of count numbers.
std::string Numbers(int count) {
  // The loop starts at 1 because 0 is already written. Numbers(3) is "0, 1, 2", and any count
  // below 2 gives just "0".
  std::string text = "0";
  for (int i = 1; i < count; ++i)
    text += ", " + std::to_string(i);
  return text;
}

} // namespace

// Control bytes are refused only where they stand between words. Tab, CR, LF and form feed are
// blanks, and bytes inside a quoted text or a comment are kept. For example, 'a', \x01, 'b' has
// LENGTH 3.
TEST_F(UserMistakesTest, ControlCharactersOutsideTextsAreInvalidCharacters) {
  Check({
      {"SELECT N\x01 FROM A", InvalidCharacter},
      {"SELECT N FROM A WHERE N = 1\x7f", InvalidCharacter},
      {"UPDATE A SET N = 4\x1b WHERE N = 3", InvalidCharacter},
      {"DELETE FROM A WHERE\x02N = 1", InvalidCharacter},
      {"CREATE TABLE C\x03 (N NUMBER)", InvalidCharacter},
      {"DROP TABLE A\x04", InvalidCharacter},
      // Blanks of every kind separate words; inside a text or a comment any
      // character is the user's own.
      {"SELECT\tN\r\nFROM A\fWHERE N = 1", "1"},
      {std::string("SELECT LENGTH('a") + '\x01' + "b') FROM DUAL", "3"},
      {"SELECT N /* \x01 */ FROM A WHERE N = 2", "2"},
  });
}

// Each statement has both an unclosed parenthesis or quote and a missing FROM, and the unclosed
// one must be the error reported.
TEST_F(UserMistakesTest, UnclosedParenthesesAndQuotesAreFoundBeforeTheMissingFrom) {
  Check({
      {"SELECT COUNT(* FROM A", MissingRightParenthesis},
      {"SELECT (N FROM A", MissingRightParenthesis},
      {"SELECT N FROM A WHERE N IN (1, 2", MissingRightParenthesis},
      {"SELECT N FROM (SELECT N FROM A", MissingRightParenthesis},
      {"INSERT INTO A (N) VALUES (1", MissingRightParenthesis},
      {"CREATE TABLE C (N NUMBER", MissingRightParenthesis},
      {"SELECT 'abc FROM A", UnclosedText},
      {"SELECT N FROM A WHERE NOME = 'um", UnclosedText},
      {"INSERT INTO A (N, NOME) VALUES (4, 'quatro)", UnclosedText},
      {"SELECT \"N FROM A", UnclosedName},
      // Parentheses and quotes inside a text are its own characters.
      {"SELECT N FROM A WHERE NOME <> '(' AND NOME <> '\"' AND N = 1", "1"},
  });
}

// The limit is counted in bytes, not in characters. It applies to table, column, alias and quoted
// names, and a quoted alias made of two-byte letters goes over it at 32 bytes.
TEST_F(UserMistakesTest, NamesLongerThanThirtyBytesAreTooLong) {
  const std::string thirty(30, 'T');
  const std::string longer(31, 'T');
  // Sixteen two-byte letters are 32 bytes in UTF-8.
  std::string wide;
  // Sixteen copies of one two-byte sequence.
  for (int i = 0; i < 16; ++i)
    wide += "\xc3\x87";
  // The thirty-byte cases create a table and a column both named thirty 'T's, insert 7 into it,
  // and read it back under a quoted alias of the same name. The empty answers are the DDL and
  // INSERT, which return no rows.
  Check({
      {"CREATE TABLE " + longer + " (N NUMBER)", IdentifierTooLong},
      {"CREATE TABLE C (" + longer + " NUMBER)", IdentifierTooLong},
      {"SELECT " + longer + " FROM A", IdentifierTooLong},
      {"SELECT N FROM " + longer, IdentifierTooLong},
      {"SELECT N " + longer + " FROM A", IdentifierTooLong},
      {"SELECT " + longer + ".N FROM A " + longer, IdentifierTooLong},
      {"SELECT N \"" + longer + "\" FROM A", IdentifierTooLong},
      {"SELECT N \"" + wide + "\" FROM A", IdentifierTooLong},
      {"UPDATE A SET " + longer + " = 1", IdentifierTooLong},
      // Thirty bytes are the most a name holds.
      {"CREATE TABLE " + thirty + " (" + thirty + " NUMBER)", ""},
      {"INSERT INTO " + thirty + " VALUES (7)", ""},
      {"SELECT " + thirty + " \"" + thirty + "\" FROM " + thirty, "7"},
      // A long text is no name.
      {"SELECT N FROM A WHERE NOME <> '" + longer + "' AND N = 1", "1"},
  });
}

// A literal of exactly 4000 bytes is taken in a SELECT, an INSERT and a WHERE, and 4001 bytes is
// refused in each place. The last count is 1 because only row 4, inserted two cases before, has
// that NOME; row 5 was never inserted.
TEST_F(UserMistakesTest, TextLiteralsHoldAtMostFourThousandBytes) {
  const std::string most(4000, 'x');
  Check({
      {"SELECT LENGTH('" + most + "') FROM DUAL", "4000"},
      {"INSERT INTO A (N, NOME) VALUES (4, '" + most + "')", ""},
      {"SELECT LENGTH(NOME) FROM A WHERE N = 4", "4000"},
      {"SELECT LENGTH('" + most + "y') FROM DUAL", LiteralTooLong},
      {"INSERT INTO A (N, NOME) VALUES (5, '" + most + "y')", LiteralTooLong},
      {"UPDATE A SET NOME = '" + most + "y' WHERE N = 1", LiteralTooLong},
      {"SELECT COUNT(*) FROM A WHERE N = 5 OR NOME = '" + most + "'", "1"},
  });
}

// OCI_COMMIT_ON_SUCCESS commits the whole transaction, including earlier uncommitted statements,
// and only when the statement succeeds. A second session checks what was committed by counting the
// rows with N >= 10.
TEST_F(UserMistakesTest, CommitOnSuccessCommitsWhatTheStatementDid) {
  // A separate session sees only committed rows.
  TLogon other = LogonOk();
  // Prepares the statement, runs it on FLogon with commit-on-success, frees the handle and returns
  // the status, so a failure can be checked without leaking the statement.
  const auto executeCommitting = [&](const std::string& sql) {
    OCIStmt* stmt = Prepare(sql);
    const sword status = Execute(FLogon, stmt, OCI_COMMIT_ON_SUCCESS);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return status;
  };
  // Row 10 is left uncommitted on purpose.
  Run(FLogon, "INSERT INTO A (N) VALUES (10)");
  EXPECT_EQ(executeCommitting("INSERT INTO A (N) VALUES (11)"), OCI_SUCCESS) << ErrorText();
  // The work before it goes with it, and another session sees both rows.
  EXPECT_EQ(Value(other, "SELECT COUNT(*) FROM A WHERE N >= 10"), "2");
  // There is nothing left to undo, so both rows stay.
  Run(FLogon, "ROLLBACK");
  EXPECT_EQ(Value(FLogon, "SELECT COUNT(*) FROM A WHERE N >= 10"), "2");
  // A statement that fails commits nothing.
  Run(FLogon, "INSERT INTO A (N) VALUES (12)");
  // TO_NUMBER('x') fails when the statement runs, so row 12 stays uncommitted and the other
  // session still counts 2. The ROLLBACK that follows removes row 12.
  EXPECT_EQ(executeCommitting("INSERT INTO A (N) VALUES (TO_NUMBER('x'))"), OCI_ERROR);
  EXPECT_EQ(Value(other, "SELECT COUNT(*) FROM A WHERE N >= 10"), "2");
  Run(FLogon, "ROLLBACK");
  // A query runs and ends the transaction before it too.
  Run(FLogon, "DELETE FROM A WHERE N = 11");
  OCIStmt* query = Prepare("SELECT N FROM A WHERE N >= 10");
  // Executing the query commits the pending DELETE of row 11 before the rows are fetched. The
  // fetch gives "10", and the other session then counts 1.
  ASSERT_EQ(Execute(FLogon, query, OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS) << ErrorText();
  std::string rows;
  EXPECT_EQ(FetchAll(query, rows), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(rows, "10");
  OCIHandleFree(query, OCI_HTYPE_STMT);
  EXPECT_EQ(Value(other, "SELECT COUNT(*) FROM A WHERE N >= 10"), "1");
}

// Very long flat chains of AND or OR must be answered, never refused.
TEST_F(UserMistakesTest, TenThousandConditionsAreAnswered) {
  // Joins count copies of condition with op. For example, ("N > 0", "AND", 3) gives "N > 0 AND N >
  // 0 AND N > 0". An empty op leaves two blanks between the copies.
  const auto chain = [](const std::string& condition, const char* op, int count) {
    std::string text = condition;
    for (int i = 1; i < count; ++i)
      text += std::string(" ") + op + " " + condition;
    return text;
  };
  const std::string tooDeep =
      "ORA-03001: unimplemented feature: the emulator does not run expressions nested this deep";
  const std::string many = chain("N > 0", "AND", 10000);
  const std::string between = chain("N BETWEEN 1 AND 2", "AND", 10000);
  // The expected counts follow from rows 1 to 3. AND binds tighter than OR, so "N = 3 OR many AND
  // N = 1" keeps rows 3 and 1, giving 2. The CASE keeps only N = 2. The outer join keeps all three
  // X rows. The DELETE removes row 3, so the next count is 2, and the last two cases see only rows
  // 1 and 2.
  Check({
      {"SELECT COUNT(*) FROM A WHERE " + many, "3"},
      {"SELECT COUNT(*) FROM A WHERE " + many + " AND N <> 2", "2"},
      {"SELECT COUNT(*) FROM A WHERE NOT N = 1 AND " + many, "2"},
      {"SELECT COUNT(*) FROM A WHERE " + between, "2"},
      {"SELECT COUNT(*) FROM A WHERE " + many + " OR N IS NULL", "3"},
      {"SELECT COUNT(*) FROM A WHERE N = 3 OR " + many + " AND N = 1", "2"},
      {"SELECT COUNT(*) FROM A WHERE (" + many + ") AND NOME = 'um'", "1"},
      {"SELECT COUNT(*) FROM A WHERE CASE WHEN N > 1 AND N < 3 THEN 1 END = 1 AND " + many, "1"},
      {"SELECT COUNT(*) FROM A WHERE " + chain("N = 2", "OR", 10000), "1"},
      {"SELECT COUNT(*) FROM A X, A Y WHERE X.N = Y.N(+) AND Y.N(+) > 1 AND " +
           chain("X.N > 0", "AND", 10000),
       "3"},
      {"SELECT N FROM A WHERE " + many + " ORDER BY N DESC", "3;2;1"},
      {"DELETE FROM A WHERE " + many + " AND N = 3", ""},
      {"SELECT COUNT(*) FROM A", "2"},
      // What stays deeper than SQLite's limit is refused as a form the
      // emulator does not run, never as an internal error.
      {"SELECT COUNT(*) FROM A WHERE N = " + chain("N", "+", 2000), tooDeep},
      {"SELECT COUNT(*) FROM A WHERE " + chain("NOT", "", 2000) + " N = 2", tooDeep},
  });
}

// A subquery, list or row on one side must match the number of columns on the other. Each refused
// statement leaves A unchanged, which is why the matching cases still find rows 2 and 3. The last
// UPDATE turns row 3 into (4, 'quatro'), and the final SELECT reads that back.
TEST_F(UserMistakesTest, ValuesAgainstColumnsOfAnotherCountAreTooManyOrNotEnough) {
  Check({
      {"SELECT N FROM A WHERE N IN (SELECT N, NOME FROM A)", TooManyValues},
      {"SELECT N FROM A WHERE (N, NOME) IN (SELECT N FROM A)", NotEnoughValues},
      {"SELECT N FROM A WHERE N = (SELECT N, NOME FROM A)", TooManyValues},
      {"SELECT (SELECT N, NOME FROM A) FROM A", TooManyValues},
      {"SELECT N FROM A WHERE (N, NOME) IN ((1, 'um', 3))", TooManyValues},
      {"INSERT INTO A VALUES ((SELECT N, NOME FROM A), 'x')", TooManyValues},
      {"UPDATE A SET (N, NOME) = (SELECT N FROM A)", NotEnoughValues},
      {"UPDATE A SET (N) = (SELECT N, NOME FROM A)", TooManyValues},
      {"DELETE FROM A WHERE N IN (SELECT N, NOME FROM A)", TooManyValues},
      {"SELECT N FROM A UNION SELECT N, NOME FROM A",
       "ORA-01789: query block has incorrect number of result columns"},
      {"SELECT N FROM A MINUS SELECT N, NOME FROM A",
       "ORA-01789: query block has incorrect number of result columns"},
      // Columns set together take a subquery; one value takes no list.
      {"UPDATE A SET (N, NOME) = (4, 'quatro')", "ORA-01767: UPDATE ... SET expression must be a subquery"},
      {"SELECT N FROM A WHERE N = (1, 2)", "ORA-01797: this operator must be followed by ANY or ALL"},
      // Counts that match are answered.
      {"SELECT N FROM A WHERE (N, NOME) IN (SELECT N, NOME FROM A WHERE N > 1) ORDER BY N", "2;3"},
      {"SELECT N FROM A WHERE (N, NOME) = (SELECT N, NOME FROM A WHERE N = 2)", "2"},
      {"UPDATE A SET (N, NOME) = (SELECT 4, 'quatro' FROM DUAL) WHERE N = 3", ""},
      {"SELECT NOME FROM A WHERE N = 4", "quatro"},
  });
}

// A position in ORDER BY must lie between 1 and the size of the select list. Sorting by NOME gives
// dois, tres, um. In the union with alias X, rows 1 and 2 plus a duplicate 1 leave 2;1 after
// descending order. UNION ALL keeps the second 1, giving 3;2;1;1.
TEST_F(UserMistakesTest, OrderByPositionsAreInTheSelectList) {
  Check({
      // The hidden column of each row's ROWID is no position of the list.
      {"SELECT N FROM A ORDER BY 2", OrderByPosition},
      {"SELECT N FROM A ORDER BY 0", OrderByPosition},
      {"SELECT N, NOME FROM A ORDER BY 3", OrderByPosition},
      {"SELECT DISTINCT N FROM A ORDER BY 2", OrderByPosition},
      {"SELECT * FROM (SELECT N FROM A ORDER BY 5)", OrderByPosition},
      {"SELECT N FROM A UNION SELECT N FROM A ORDER BY 2", OrderByPosition},
      // A compound query sorts by positions and the names of its first
      // member's columns.
      {"SELECT N FROM A UNION SELECT N FROM A ORDER BY NOME", "ORA-00904: \"NOME\": invalid identifier"},
      {"SELECT N FROM A UNION SELECT N FROM A ORDER BY N + 1", OrderByPosition},
      {"SELECT N FROM A ORDER BY N UNION SELECT N FROM A", NotProperlyEnded},
      {"SELECT N X FROM A WHERE N < 3 UNION SELECT N FROM A WHERE N = 1 ORDER BY X DESC", "2;1"},
      {"SELECT N, NOME FROM A ORDER BY 2", "2|dois;3|tres;1|um"},
      {"SELECT * FROM A ORDER BY 2 DESC", "1|um;3|tres;2|dois"},
      {"SELECT N FROM A UNION ALL SELECT N FROM A WHERE N = 1 ORDER BY 1 DESC", "3;2;1;1"},
      // Where SQLite and Oracle may read a number differently.
      {"SELECT N FROM A ORDER BY -1", Unimplemented("ORDER BY a signed or parenthesised number")},
      {"SELECT NOME FROM A GROUP BY 1", Unimplemented("GROUP BY a number")},
  });
}

// Aggregates are refused in WHERE, GROUP BY, VALUES, SET and the WHERE of a DELETE. HAVING
// COUNT(*) > 1 is taken: the single group of three rows passes and the count is 3.
TEST_F(UserMistakesTest, GroupFunctionsWhereNoGroupIsAreRefused) {
  Check({
      {"SELECT N FROM A WHERE COUNT(*) > 1", GroupFunctionNotAllowed},
      {"SELECT COUNT(*) FROM A WHERE N = MAX(N)", GroupFunctionNotAllowed},
      {"SELECT COUNT(*) FROM A GROUP BY COUNT(*)", GroupFunctionNotAllowed},
      {"INSERT INTO A VALUES (SUM(1), 'x')", GroupFunctionNotAllowed},
      {"UPDATE A SET N = MAX(N) WHERE N = 1", GroupFunctionNotAllowed},
      {"DELETE FROM A WHERE SUM(N) > 1", GroupFunctionNotAllowed},
      {"SELECT N FROM A HAVING N > 1",
       Unimplemented("HAVING without GROUP BY in a query without group functions")},
      // In a subquery of the WHERE clause, and after HAVING, they are at home.
      {"SELECT N FROM A WHERE N = (SELECT MAX(N) FROM A)", "3"},
      {"SELECT COUNT(*) FROM A HAVING COUNT(*) > 1", "3"},
  });
}

TEST_F(UserMistakesTest, NamesSqliteCannotPlaceAreOraclesErrors) {
  // The index exists so that the INDEXED BY case names a real index.
  Run(FLogon, "CREATE INDEX A_N ON A (N)");
  Check({
      {"SELECT N FROM A X, A Y", "ORA-00918: column ambiguously defined"},
      {"SELECT X.N FROM A X JOIN A X ON 1 = 1", "ORA-00918: column ambiguously defined"},
      {"INSERT INTO A (Q) VALUES (1)", "ORA-00904: \"Q\": invalid identifier"},
      {"SELECT N FROM A WHERE NOME LIKE 'u%' ESCAPE 'ab'",
       "ORA-01425: escape character must be character string of length 1"},
      // SQLite's clauses are no Oracle syntax.
      {"SELECT N FROM A INDEXED BY A_N", NotProperlyEnded},
      {"SELECT N FROM A NOT INDEXED", NotProperlyEnded},
      {"UPDATE A SET N = 1 FROM A", NotProperlyEnded},
      {"DELETE FROM DUAL", "ORA-01031: insufficient privileges"},
  });
}

// Lists and argument counts at and just past the limits. The DECODE cases pass N plus 126, 254 and
// 255 numbers, which is 127, 255 and 256 arguments. With 127 arguments the pairs (0,1), (2,3) and
// so on map N = 2 to 3.
TEST_F(UserMistakesTest, ListsBeyondOraclesLimitsAreRefusedAndThoseWithinAnswered) {
  // Same joining as chain in the conditions test. With 600 it builds 600 copies of the SELECT,
  // joined by 599 UNION ALLs.
  const auto repeated = [](const std::string& text, const std::string& separator, int count) {
    std::string result = text;
    for (int i = 1; i < count; ++i)
      result += separator + text;
    return result;
  };
  const std::string sixHundredMembers = repeated("SELECT N FROM A", " UNION ALL ", 600);
  // IN with 0 to 999 matches all three rows. The 1000-column SELECT uses WHERE 1 = 0, so it must
  // be accepted and return no rows.
  Check({
      {"SELECT N FROM A WHERE N IN (" + Numbers(1000) + ") ORDER BY N", "1;2;3"},
      {"SELECT N FROM A WHERE N IN (" + Numbers(1001) + ")",
       "ORA-01795: maximum number of expressions in a list is 1000"},
      {"SELECT " + Numbers(1000) + " FROM DUAL WHERE 1 = 0", ""},
      {"SELECT " + Numbers(1001) + " FROM DUAL",
       "ORA-01792: maximum number of columns in a table or view is 1000"},
      {"SELECT " + Numbers(2001) + " FROM DUAL",
       "ORA-01792: maximum number of columns in a table or view is 1000"},
      {"SELECT DECODE(N, " + Numbers(126) + ") FROM A WHERE N = 2", "3"},
      {"SELECT DECODE(N, " + Numbers(254) + ") FROM A", Unimplemented("statements this large")},
      {"SELECT DECODE(N, " + Numbers(255) + ") FROM A", "ORA-00939: too many arguments for function"},
      {"SELECT COUNT(*) FROM (" + sixHundredMembers + ")", Unimplemented("statements this large")},
      // A padded text is cut at the most a text holds.
      {"SELECT LENGTH(LPAD('x', 99999999999)), LENGTH(RPAD('x', 5000, 'y')) FROM DUAL", "4000|4000"},
  });
}

TEST_F(UserMistakesTest, SchemaStatementMistakesAreOraclesErrors) {
  // V is a view, so indexing it, dropping it as a table and renaming A to its name must each fail.
  // The final count of 3 shows that no failed statement changed A.
  Run(FLogon, "CREATE VIEW V AS SELECT N FROM A");
  Check({
      {"CREATE TABLE C (N NUMBER, N NUMBER)", "ORA-00957: duplicate column name"},
      {"CREATE TABLE C (N NUMBER PRIMARY KEY, M NUMBER PRIMARY KEY)",
       "ORA-02260: table can have only one primary key"},
      {"CREATE TABLE C (N NUMBER CHECK (N > (SELECT 1 FROM DUAL)))", "ORA-02251: subquery not allowed here"},
      {"CREATE TABLE C (N NUMBER CHECK (COUNT(*) > 1))", GroupFunctionNotAllowed},
      {"CREATE TABLE C (N NUMBER) WITHOUT ROWID", "ORA-00922: missing or invalid option"},
      {"CREATE VIEW W AS SELECT :X X FROM DUAL",
       "ORA-01027: bind variables not allowed for data definition operations"},
      {"CREATE INDEX I ON V (N)", "ORA-01702: a view is not appropriate here"},
      {"DROP INDEX I", "ORA-01418: specified index does not exist"},
      {"DROP TABLE V", "ORA-00942: table or view does not exist"},
      {"DROP VIEW A", "ORA-00942: table or view does not exist"},
      {"CREATE OR REPLACE VIEW A AS SELECT 1 N FROM DUAL", "ORA-00955: name is already used by an existing object"},
      {"ALTER TABLE A ADD N NUMBER", "ORA-01430: column being added already exists in table"},
      {"ALTER TABLE A RENAME TO V", "ORA-00955: name is already used by an existing object"},
      {"SELECT COUNT(*) FROM V", "3"},
  });
}

// Each operator is run once with :K bound to 2 and once bound to NULL. ROWNUM is given only to
// rows that pass, so with 2, "=" and ">" never get past the first row. "<>" keeps row 1, and every
// later row is then numbered 2 and fails. With NULL, every comparison is unknown, so no row
// passes.
TEST_F(UserMistakesTest, RownumComparedWithANullBindPassesNoRow) {
  // One operator and the rows it gives when 2 is bound.
  struct TRownumCase {
    const char* Op;
    const char* RowsOfTwo; // the rows with 2 bound
  };
  for (const TRownumCase& c :
       std::vector<TRownumCase>{{"<=", "1;2"}, {"<", "1"}, {"=", ""}, {">", ""}, {">=", ""}, {"<>", "1"}}) {
    const std::string sql = std::string("SELECT N FROM A WHERE ROWNUM ") + c.Op + " :K ORDER BY N";
    EXPECT_EQ(Answer(FLogon, sql, {IntParam("K", 2)}), c.RowsOfTwo) << sql;
    EXPECT_EQ(Answer(FLogon, sql, {NullParam("K", SQLT_INT)}), "") << sql << ": " << ErrorText();
  }
}
