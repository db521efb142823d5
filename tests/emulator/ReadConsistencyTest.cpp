// What a session reads while one of its cursors is left open mid-fetch: each
// statement starts from the data committed before it began (plus the
// session's own changes), the open cursor goes on with its own result, and
// the session may still write.

#include "EmuFixture.h"

#include <string>
#include <vector>

class ReadConsistencyTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FWriter = LogonOk();
    FReader = LogonOk();
    Run(FWriter, "CREATE TABLE T (ID NUMBER PRIMARY KEY, NOME VARCHAR2(10))");
    Run(FWriter, "INSERT INTO T VALUES (1, 'um')");
    Run(FWriter, "INSERT INTO T VALUES (2, 'dois')");
    Run(FWriter, "INSERT INTO T VALUES (3, 'tres')");
    Run(FWriter, "COMMIT");
  }

  // A cursor on the reader's session over T in ID order, its first row
  // fetched; FetchRest hands out the rest.
  OCIStmt* OpenCursor() {
    OCIStmt* stmt = Prepare("SELECT ID || '=' || NOME FROM T ORDER BY ID");
    EXPECT_EQ(Execute(FReader, stmt), OCI_SUCCESS) << ErrorText();
    OCIDefine* define = nullptr;
    EXPECT_EQ(OCIDefineByPos(stmt, &define, FError, 1, FCursorRow, sizeof FCursorRow, SQLT_STR, nullptr,
                             nullptr, nullptr, 0),
              OCI_SUCCESS);
    EXPECT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();
    EXPECT_STREQ(FCursorRow, "1=um");
    return stmt;
  }

  std::vector<std::string> FetchRest(OCIStmt* stmt) {
    std::vector<std::string> rows;
    sword status = OCI_SUCCESS;
    while ((status = OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0)) == OCI_SUCCESS)
      rows.emplace_back(FCursorRow);
    EXPECT_EQ(status, OCI_NO_DATA) << ErrorText();
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return rows;
  }

  TLogon FWriter, FReader;
  char FCursorRow[32] = {};
};

// The other session's commit is seen by the reader's next statements, and
// the reader writes at once, whether its cursor was opened outside a
// transaction or inside one it has committed since; the cursor reads on
// from the data it began with.
TEST_F(ReadConsistencyTest, AnOpenCursorKeepsNeitherTheSessionsStatementsNorItsWritesInThePast) {
  for (const bool openedInTransaction : {false, true}) {
    SCOPED_TRACE(openedInTransaction ? "opened in a transaction" : "opened outside a transaction");
    std::vector<std::string> rest{"2=dois", "3=tres"};
    if (openedInTransaction) {
      Run(FReader, "INSERT INTO T VALUES (9, 'nove')");
      rest.push_back("9=nove");
    }
    OCIStmt* cursor = OpenCursor();
    Run(FReader, "COMMIT");
    Run(FWriter, "INSERT INTO T VALUES (4, 'quatro')");
    Run(FWriter, "COMMIT");

    EXPECT_EQ(Value(FReader, "SELECT COUNT(*) FROM T WHERE ID = 4"), "1");
    EXPECT_EQ(Run(FReader, "UPDATE T SET NOME = 'QUATRO' WHERE ID = 4"), 1u) << ErrorText();
    EXPECT_EQ(Value(FReader, "SELECT NOME FROM T WHERE ID = 4"), "QUATRO");
    EXPECT_EQ(Value(FWriter, "SELECT NOME FROM T WHERE ID = 4"), "quatro");
    Run(FReader, "COMMIT");
    EXPECT_EQ(Value(FWriter, "SELECT NOME FROM T WHERE ID = 4"), "QUATRO");

    EXPECT_EQ(FetchRest(cursor), rest);
    Run(FWriter, "DELETE FROM T WHERE ID > 3");
    Run(FWriter, "COMMIT");
  }
}

// The session's own changes made while its cursor is open are seen by its
// next statements, not by the cursor, and a rollback takes them back.
TEST_F(ReadConsistencyTest, TheSessionsOwnChangesAreSeenByItsNextStatementsOnly) {
  OCIStmt* cursor = OpenCursor();
  EXPECT_EQ(Run(FReader, "UPDATE T SET NOME = 'DOIS' WHERE ID = 2"), 1u);
  EXPECT_EQ(Value(FReader, "SELECT NOME FROM T WHERE ID = 2"), "DOIS");
  EXPECT_EQ(FetchRest(cursor), (std::vector<std::string>{"2=dois", "3=tres"}));
  Run(FReader, "ROLLBACK");
  EXPECT_EQ(Value(FReader, "SELECT NOME FROM T WHERE ID = 2"), "dois");
}

// Several cursors left open one after another, with commits between them:
// each statement still starts from the latest data, and each cursor ends
// with the rows it began with.
TEST_F(ReadConsistencyTest, ManyOpenCursorsEachKeepTheirOwnResult) {
  std::vector<OCIStmt*> cursors;
  for (int id = 4; id <= 7; ++id) {
    cursors.push_back(OpenCursor());
    Run(FWriter, "INSERT INTO T VALUES (" + std::to_string(id) + ", 'n" + std::to_string(id) + "')");
    Run(FWriter, "COMMIT");
    EXPECT_EQ(Value(FReader, "SELECT MAX(ID) FROM T"), std::to_string(id));
  }
  std::vector<std::string> expected{"2=dois", "3=tres"};
  for (std::size_t i = 0; i < cursors.size(); ++i) {
    EXPECT_EQ(FetchRest(cursors[i]), expected) << "cursor " << i;
    expected.push_back(std::to_string(i + 4) + "=n" + std::to_string(i + 4));
  }
}
