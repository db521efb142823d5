// Mistakes in the SQL a user types: each gets the error and the words
// Oracle's parser gives, never an internal error carrying SQLite's text; and
// statements larger than SQLite's own limits are answered, not refused.

#include "EmuFixture.h"

#include <string>
#include <vector>

class UserMistakesTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "CREATE TABLE A (N NUMBER, NOME VARCHAR2(4000))");
    for (const char* row : {"(1, 'um')", "(2, 'dois')", "(3, 'tres')"})
      Run(FLogon, std::string("INSERT INTO A VALUES ") + row);
    Run(FLogon, "COMMIT");
  }

  struct TCase {
    std::string Sql;
    std::string Answer; // rows as Answer writes them, or the error's whole text
  };

  // The rows, or the whole error record when the statement fails.
  std::string Said(const std::string& sql) {
    const std::string answer = Answer(FLogon, sql);
    return answer.rfind("ORA-", 0) == 0 ? ErrorText() : answer;
  }

  void Check(const std::vector<TCase>& cases) {
    for (const TCase& c : cases)
      EXPECT_EQ(Said(c.Sql), c.Answer) << c.Sql.substr(0, 200);
  }

  TLogon FLogon;
};

namespace {

const std::string InvalidCharacter = "ORA-00911: invalid character";
const std::string MissingRightParenthesis = "ORA-00907: missing right parenthesis";
const std::string UnclosedText = "ORA-01756: quoted string not properly terminated";
const std::string UnclosedName = "ORA-01740: missing double quote in identifier";
const std::string IdentifierTooLong = "ORA-00972: identifier is too long";
const std::string LiteralTooLong = "ORA-01704: string literal too long";

} // namespace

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

TEST_F(UserMistakesTest, NamesLongerThanThirtyBytesAreTooLong) {
  const std::string thirty(30, 'T');
  const std::string longer(31, 'T');
  // Sixteen two-byte letters are 32 bytes in UTF-8.
  std::string wide;
  for (int i = 0; i < 16; ++i)
    wide += "\xc3\x87";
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

TEST_F(UserMistakesTest, CommitOnSuccessCommitsWhatTheStatementDid) {
  TLogon other = LogonOk();
  const auto executeCommitting = [&](const std::string& sql) {
    OCIStmt* stmt = Prepare(sql);
    const sword status = Execute(FLogon, stmt, OCI_COMMIT_ON_SUCCESS);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return status;
  };
  Run(FLogon, "INSERT INTO A (N) VALUES (10)");
  EXPECT_EQ(executeCommitting("INSERT INTO A (N) VALUES (11)"), OCI_SUCCESS) << ErrorText();
  // The work before it goes with it, and another session sees both rows.
  EXPECT_EQ(Value(other, "SELECT COUNT(*) FROM A WHERE N >= 10"), "2");
  Run(FLogon, "ROLLBACK");
  EXPECT_EQ(Value(FLogon, "SELECT COUNT(*) FROM A WHERE N >= 10"), "2");
  // A statement that fails commits nothing.
  Run(FLogon, "INSERT INTO A (N) VALUES (12)");
  EXPECT_EQ(executeCommitting("INSERT INTO A (N) VALUES (TO_NUMBER('x'))"), OCI_ERROR);
  EXPECT_EQ(Value(other, "SELECT COUNT(*) FROM A WHERE N >= 10"), "2");
  Run(FLogon, "ROLLBACK");
  // A query runs and ends the transaction before it too.
  Run(FLogon, "DELETE FROM A WHERE N = 11");
  OCIStmt* query = Prepare("SELECT N FROM A WHERE N >= 10");
  ASSERT_EQ(Execute(FLogon, query, OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS) << ErrorText();
  std::string rows;
  EXPECT_EQ(FetchAll(query, rows), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(rows, "10");
  OCIHandleFree(query, OCI_HTYPE_STMT);
  EXPECT_EQ(Value(other, "SELECT COUNT(*) FROM A WHERE N >= 10"), "1");
}

TEST_F(UserMistakesTest, TenThousandConditionsAreAnswered) {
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
