// Savepoints and the row locks of SELECT ... FOR UPDATE, within a session
// and between two sessions of the process.

#include "EmuFixture.h"

#include "oci-emulator/server/Database.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/RowLocks.h"

class TransactionTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FFirst = LogonOk();
    FSecond = LogonOk();
    Run(FFirst, "CREATE TABLE T (ID NUMBER PRIMARY KEY, NOME VARCHAR2(10))");
    Run(FFirst, "INSERT INTO T VALUES (1, 'um')");
    Run(FFirst, "INSERT INTO T VALUES (2, 'dois')");
    Run(FFirst, "COMMIT");
  }

  TLogon FFirst, FSecond;
};

TEST_F(TransactionTest, RollbackToASavepointKeepsTheWorkBeforeIt) {
  Run(FFirst, "INSERT INTO T VALUES (3, 'tres')");
  Run(FFirst, "SAVEPOINT A");
  Run(FFirst, "INSERT INTO T VALUES (4, 'quatro')");
  Run(FFirst, "savepoint b");
  Run(FFirst, "INSERT INTO T VALUES (5, 'cinco')");
  Run(FFirst, "ROLLBACK TO B");
  EXPECT_EQ(Value(FFirst, "SELECT COUNT(*) FROM T"), "4");
  Run(FFirst, "ROLLBACK WORK TO SAVEPOINT a");
  EXPECT_EQ(Value(FFirst, "SELECT COUNT(*) FROM T"), "3");
  // B was set after A and went with it; the transaction is still open.
  EXPECT_EQ(Try(FFirst, "ROLLBACK TO B").second, 1086);
  EXPECT_EQ(ErrorText(), "ORA-01086: savepoint 'B' never established in this session or is invalid");
  EXPECT_EQ(Value(FSecond, "SELECT COUNT(*) FROM T"), "2");
  Run(FFirst, "COMMIT");
  EXPECT_EQ(Value(FSecond, "SELECT COUNT(*) FROM T"), "3");
  EXPECT_EQ(Try(FFirst, "ROLLBACK TO A").second, 1086);
  EXPECT_EQ(Try(FFirst, "SAVEPOINT 'x'").second, 933);
}

// Unquoted names are upper-cased; a quoted one keeps its spelling, so "a" and
// A are two savepoints. Oracle identifiers may hold "$" and "#".
TEST_F(TransactionTest, SavepointNamesAreOraclesIdentifiers) {
  Run(FFirst, "INSERT INTO T VALUES (3, 'tres')");
  Run(FFirst, "SAVEPOINT a");
  Run(FFirst, "INSERT INTO T VALUES (4, 'quatro')");
  Run(FFirst, "SAVEPOINT \"a\"");
  Run(FFirst, "INSERT INTO T VALUES (5, 'cinco')");
  Run(FFirst, "SAVEPOINT \"Mixed Case\"");
  Run(FFirst, "SAVEPOINT SP$1#X");
  Run(FFirst, "ROLLBACK TO \"a\"");
  EXPECT_EQ(Value(FFirst, "SELECT COUNT(*) FROM T"), "4");
  EXPECT_EQ(Try(FFirst, "ROLLBACK TO \"mixed case\"").second, 1086);
  EXPECT_EQ(Try(FFirst, "ROLLBACK TO sp$1#x").second, 1086); // went with "a"
  Run(FFirst, "ROLLBACK TO SAVEPOINT \"A\"");
  EXPECT_EQ(Value(FFirst, "SELECT COUNT(*) FROM T"), "3");

  const std::pair<const char*, int> refused[] = {
      {"SAVEPOINT \"\"", 1741},
      {"SAVEPOINT A234567890123456789012345678901", 972},
      {"SAVEPOINT \"A234567890123456789012345678901\"", 972},
      {"SAVEPOINT A B", 933},
  };
  for (const auto& [sql, error] : refused) EXPECT_EQ(Try(FFirst, sql).second, error) << sql;
  Run(FFirst, "SAVEPOINT A23456789012345678901234567890");
  Run(FFirst, "ROLLBACK TO a23456789012345678901234567890");
}

TEST_F(TransactionTest, ForUpdateNowaitMeetsTheOtherSessionsLocks) {
  EXPECT_EQ(Rows(FFirst, "SELECT NOME FROM T WHERE ID = 1 FOR UPDATE NOWAIT"),
            (std::vector<std::vector<std::string>>{{"um"}}));
  // The same session may lock its rows again.
  EXPECT_EQ(Try(FFirst, "SELECT * FROM T WHERE ID = 1 FOR UPDATE").second, 0);
  EXPECT_EQ(Try(FSecond, "SELECT * FROM T WHERE ID = 1 FOR UPDATE NOWAIT").second, 54);
  EXPECT_EQ(ErrorText(), "ORA-00054: resource busy and acquire with NOWAIT specified");
  Run(FFirst, "COMMIT");
  EXPECT_EQ(Try(FSecond, "SELECT * FROM T WHERE ID = 1 FOR UPDATE NOWAIT").second, 0);
  // A rollback releases them as well; a lost connection too.
  Run(FSecond, "ROLLBACK");
  EXPECT_EQ(Try(FFirst, "SELECT * FROM T WHERE ID = 1 FOR UPDATE NOWAIT").second, 0);
  ASSERT_EQ(ociemu_inject(FFirst.Service, OciEmuLoseConnection, 0), OCI_SUCCESS);
  Try(FFirst, "COMMIT");
  EXPECT_EQ(Try(FSecond, "SELECT * FROM T WHERE ID = 1 FOR UPDATE NOWAIT").second, 0);
}

TEST_F(TransactionTest, RowLocksFollowTheSavepoints) {
  TDatabase first(FDatabase), second(FDatabase);
  const auto busy = [&](std::vector<sqlite3_int64> rows) {
    try {
      LockRows(second, "T", rows, true);
      ReleaseRowLocks(second);
      return 0;
    } catch (const EOciError& e) {
      return e.Number();
    }
  };
  LockRows(first, "T", {1}, true);
  MarkSavepoint(first, "A");
  LockRows(first, "t", {2}, true);
  MarkSavepoint(first, "B");
  LockRows(first, "T", {3}, true);
  EXPECT_EQ(busy({3}), 54);
  EXPECT_EQ(busy({4}), 0);
  ASSERT_TRUE(RollbackToSavepoint(first, "B"));
  EXPECT_EQ(busy({3}), 0);
  EXPECT_EQ(busy({2}), 54);
  ASSERT_TRUE(RollbackToSavepoint(first, "A"));
  EXPECT_EQ(busy({2}), 0);
  EXPECT_EQ(busy({1}), 54);
  EXPECT_FALSE(RollbackToSavepoint(first, "B"));
  // Without NOWAIT the lock is waited for, then given up.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(LockRows(second, "T", {1}, false), EOciError);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(WriteLockWaitMs));
  ReleaseRowLocks(first);
  EXPECT_EQ(busy({1}), 0);
}

TEST_F(TransactionTest, AFailedNowaitLockKeepsNoRows) {
  EXPECT_EQ(Try(FFirst, "SELECT * FROM T WHERE ID = 1 FOR UPDATE").second, 0);
  // The other session's open transaction refuses it before any row is taken.
  EXPECT_EQ(Try(FSecond, "SELECT * FROM T WHERE ID = 2 FOR UPDATE NOWAIT").second, 54);
  Run(FFirst, "COMMIT");
  EXPECT_EQ(Try(FFirst, "SELECT * FROM T WHERE ID = 2 FOR UPDATE NOWAIT").second, 0);
  Run(FFirst, "COMMIT");
  TLogon third = LogonOk();
  EXPECT_EQ(Try(third, "SELECT * FROM T WHERE ID = 2 FOR UPDATE NOWAIT").second, 0);
  Run(third, "ROLLBACK");
}

TEST_F(TransactionTest, ASavepointOfACommittedTransactionIsGoneFromTheNextOne) {
  Run(FFirst, "SAVEPOINT A");
  Run(FFirst, "INSERT INTO T VALUES (3, 'tres')");
  Run(FFirst, "COMMIT");
  // The new transaction locks a row and writes one, then names the old savepoint.
  EXPECT_EQ(Try(FFirst, "SELECT * FROM T WHERE ID = 1 FOR UPDATE").second, 0);
  Run(FFirst, "INSERT INTO T VALUES (4, 'quatro')");
  EXPECT_EQ(Try(FFirst, "ROLLBACK TO SAVEPOINT A").second, 1086);
  // Nothing of the new transaction was undone: its row and its lock stay.
  EXPECT_EQ(Value(FFirst, "SELECT COUNT(*) FROM T"), "4");
  EXPECT_EQ(Try(FSecond, "SELECT * FROM T WHERE ID = 1 FOR UPDATE NOWAIT").second, 54);
  Run(FFirst, "COMMIT");
  EXPECT_EQ(Value(FSecond, "SELECT COUNT(*) FROM T"), "4");
}

// A session that has only named a savepoint, or has rolled back to one all it
// did after it, holds nothing: the other session locks and writes freely.
TEST_F(TransactionTest, ASavepointAloneHoldsNothing) {
  Run(FFirst, "SAVEPOINT A");
  EXPECT_EQ(Try(FSecond, "SELECT * FROM T WHERE ID = 1 FOR UPDATE NOWAIT").second, 0);
  Run(FSecond, "ROLLBACK");
  EXPECT_EQ(Try(FFirst, "SELECT * FROM T WHERE ID = 1 FOR UPDATE NOWAIT").second, 0);
  EXPECT_EQ(Try(FSecond, "SELECT * FROM T WHERE ID = 1 FOR UPDATE NOWAIT").second, 54);
  Run(FFirst, "ROLLBACK TO A");
  EXPECT_EQ(Try(FSecond, "SELECT * FROM T WHERE ID = 1 FOR UPDATE NOWAIT").second, 0);
  // A lock that fails keeps the savepoints set before it.
  EXPECT_EQ(Try(FFirst, "SELECT * FROM T WHERE ID = 1 FOR UPDATE NOWAIT").second, 54);
  Run(FSecond, "ROLLBACK");
  Run(FFirst, "ROLLBACK TO A");
  // The savepoint stays for the work that comes after it.
  Run(FFirst, "INSERT INTO T VALUES (3, 'tres')");
  Run(FFirst, "SAVEPOINT B");
  Run(FFirst, "INSERT INTO T VALUES (4, 'quatro')");
  Run(FFirst, "ROLLBACK TO B");
  EXPECT_EQ(Value(FFirst, "SELECT COUNT(*) FROM T"), "3");
  Run(FFirst, "ROLLBACK TO A");
  EXPECT_EQ(Value(FFirst, "SELECT COUNT(*) FROM T"), "2");
  EXPECT_EQ(Try(FFirst, "ROLLBACK TO B").second, 1086);
  Run(FSecond, "INSERT INTO T VALUES (5, 'cinco')");
  Run(FSecond, "COMMIT");
  Run(FFirst, "COMMIT");
  EXPECT_EQ(Try(FFirst, "ROLLBACK TO A").second, 1086);
}
