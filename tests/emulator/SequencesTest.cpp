// Sequences as Oracle hands them out: one NEXTVAL per row, values that no
// rollback gives back, no waiting for another session's transaction, from a
// store of their own that several processes share; and a unique index that
// cannot be built over duplicates.

#include "EmuFixture.h"

#include "oci-emulator/server/Database.h"
#include "oci-emulator/server/Sequences.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <set>

namespace {

using TRows = std::vector<std::vector<std::string>>;

} // namespace

class SequencesTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "CREATE SEQUENCE S");
    Run(FLogon, "CREATE TABLE T (N NUMBER)");
    Run(FLogon, "CREATE TABLE U (A NUMBER, B NUMBER)");
    for (const char* n : {"1", "2", "3"})
      Run(FLogon, std::string("INSERT INTO T VALUES (") + n + ")");
    Run(FLogon, "COMMIT");
  }

  TLogon FLogon;
};

TEST_F(SequencesTest, NextvalIsTakenOncePerRow) {
  struct TCase {
    const char* Sql;
    TRows Expected;
  };
  // Each case goes on from the values the cases before it took.
  const TCase cases[] = {
      {"SELECT S.NEXTVAL, S.NEXTVAL, S.CURRVAL FROM DUAL", {{"1", "1", "1"}}},
      // CURRVAL in the row that takes NEXTVAL is the new value, wherever it stands.
      {"SELECT S.CURRVAL, S.NEXTVAL FROM DUAL", {{"2", "2"}}},
      // (Oracle takes no ORDER BY with NEXTVAL: the rows come in the order
      // they were inserted.)
      {"SELECT N, S.NEXTVAL, S.NEXTVAL + 0 FROM T", {{"1", "3", "3"}, {"2", "4", "4"}, {"3", "5", "5"}}},
      {"SELECT DECODE(N, 2, S.NEXTVAL, -S.NEXTVAL) FROM T", {{"-6"}, {"7"}, {"-8"}}},
      {"SELECT S.CURRVAL FROM DUAL", {{"8"}}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Rows(FLogon, c.Sql), c.Expected) << c.Sql;

  // Where Oracle takes no value, none is taken.
  for (const char* sql :
       {"SELECT S.NEXTVAL FROM T ORDER BY N", "SELECT DISTINCT S.NEXTVAL FROM T",
        "SELECT N FROM T WHERE N < S.NEXTVAL", "SELECT S.NEXTVAL FROM DUAL UNION SELECT 1 FROM DUAL",
        "SELECT N FROM T WHERE N IN (SELECT S.CURRVAL FROM DUAL)", "SELECT COUNT(*), S.NEXTVAL FROM T"})
    EXPECT_EQ(Answer(FLogon, sql), "ORA-02287") << sql;
  EXPECT_EQ(Value(FLogon, "SELECT S.CURRVAL FROM DUAL"), "8");

  // Rows that one step of SQLite makes all at once.
  Run(FLogon, "INSERT INTO U VALUES (S.NEXTVAL, S.NEXTVAL)");
  Run(FLogon, "INSERT INTO U SELECT S.NEXTVAL, S.NEXTVAL FROM T");
  EXPECT_EQ(Rows(FLogon, "SELECT A, B FROM U ORDER BY A"),
            (TRows{{"9", "9"}, {"10", "10"}, {"11", "11"}, {"12", "12"}}));
  Run(FLogon, "UPDATE U SET B = S.NEXTVAL, A = S.NEXTVAL");
  EXPECT_EQ(Rows(FLogon, "SELECT COUNT(*), COUNT(DISTINCT A), MIN(A), MAX(A) FROM U WHERE A = B"),
            (TRows{{"4", "4", "13", "16"}}));
  // Each row takes its value even where a CASE names the sequence in a branch
  // the row does not take.
  Run(FLogon, "UPDATE U SET A = CASE WHEN B > 14 THEN S.NEXTVAL ELSE 0 END, "
              "B = CASE WHEN B > 14 THEN 0 ELSE S.NEXTVAL END");
  EXPECT_EQ(Rows(FLogon, "SELECT COUNT(DISTINCT A + B), MIN(A + B), MAX(A + B) FROM U"),
            (TRows{{"4", "17", "20"}}));

  // Rows of an INSERT ... SELECT that take the sequence in different branches.
  Run(FLogon, "DELETE FROM U");
  Run(FLogon, "INSERT INTO U SELECT CASE WHEN N = 1 THEN S.NEXTVAL ELSE 0 END, "
              "CASE WHEN N = 1 THEN 0 ELSE S.NEXTVAL END FROM T WHERE N < 3");
  EXPECT_EQ(Rows(FLogon, "SELECT A, B FROM U ORDER BY A"), (TRows{{"0", "22"}, {"21", "0"}}));
  EXPECT_EQ(Value(FLogon, "SELECT S.CURRVAL FROM DUAL"), "22");

  // Array DML: a row per iteration.
  Run(FLogon, "DELETE FROM U");
  OCIStmt* insert = Prepare("INSERT INTO U VALUES (S.NEXTVAL, :B)");
  std::int32_t values[3] = {7, 8, 9};
  OCIBind* bind = nullptr;
  ASSERT_EQ(OCIBindByName(insert, &bind, FError, Text("B"), 1, values, 4, SQLT_INT, nullptr, nullptr, nullptr,
                          0, nullptr, 0),
            OCI_SUCCESS);
  ASSERT_EQ(OCIStmtExecute(FLogon.Service, insert, FError, 3, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS)
      << ErrorText();
  EXPECT_EQ(Attribute<ub4>(insert, OCI_ATTR_ROW_COUNT), 3u);
  OCIHandleFree(insert, OCI_HTYPE_STMT);
  EXPECT_EQ(Rows(FLogon, "SELECT A, B FROM U ORDER BY A"), (TRows{{"23", "7"}, {"24", "8"}, {"25", "9"}}));
}

TEST_F(SequencesTest, ValuesNeitherWaitForOtherSessionsNorComeBackAfterARollback) {
  TLogon other = LogonOk();
  // The first session's transaction holds the data file's write lock.
  Run(FLogon, "INSERT INTO U VALUES (S.NEXTVAL, 0)");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Value(other, "SELECT S.NEXTVAL FROM DUAL"), "2");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(WriteLockWaitMs / 2));
  Run(FLogon, "ROLLBACK");
  EXPECT_EQ(Value(FLogon, "SELECT S.NEXTVAL FROM DUAL"), "3");
  EXPECT_EQ(Value(other, "SELECT S.NEXTVAL FROM DUAL"), "4");
  // The rolled-back row is gone; its value stays taken.
  EXPECT_EQ(Value(other, "SELECT COUNT(*) FROM U"), "0");
}

TEST_F(SequencesTest, TheStoreServesADatabaseNamedByPathAndSeveralProcesses) {
  TLogon byPath;
  ASSERT_EQ(Logon(byPath, FDatabase), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Value(byPath, "SELECT S.NEXTVAL FROM DUAL"), "1");
  EXPECT_TRUE(std::filesystem::exists(SequenceStorePath(FDatabase)));

  // A child process and this one take values at the same time.
  constexpr int Each = 100;
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeEnds[0]);
    TSequenceStore store(FDatabase);
    for (int i = 0; i < Each; ++i) {
      const sqlite3_int64 value = store.Next("S", false);
      if (write(pipeEnds[1], &value, sizeof value) != sizeof value) _exit(1);
    }
    _exit(0);
  }
  close(pipeEnds[1]);
  std::set<sqlite3_int64> taken;
  TSequenceStore store(FDatabase);
  for (int i = 0; i < Each; ++i)
    taken.insert(store.Next("S", false));
  sqlite3_int64 value = 0;
  while (read(pipeEnds[0], &value, sizeof value) == sizeof value)
    taken.insert(value);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(taken.size(), std::size_t(2 * Each));
  EXPECT_EQ(*taken.begin(), 2);
  EXPECT_EQ(*taken.rbegin(), 2 * Each + 1);
}

TEST_F(SequencesTest, AScriptCreatesItsSequencesInTheStore) {
  const std::string database = FFolder + "/script.db";
  CreateDatabase(database, "CREATE SEQUENCE SEQ_SETORES START WITH 7;\n"
                           "CREATE TABLE SETORES (CODSETOR NUMBER);\n"
                           "INSERT INTO SETORES VALUES (SEQ_SETORES.NEXTVAL);\n"
                           "ROLLBACK;\n");
  AddAccount(database, "scott", "tiger");
  TLogon logon;
  ASSERT_EQ(Logon(logon, database), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Value(logon, "SELECT COUNT(*) FROM SETORES"), "0");
  EXPECT_EQ(Value(logon, "SELECT SEQ_SETORES.NEXTVAL FROM DUAL"), "8");
}

TEST_F(SequencesTest, AUniqueIndexCannotBeBuiltOverDuplicates) {
  Run(FLogon, "INSERT INTO U VALUES (1, 1)");
  Run(FLogon, "INSERT INTO U VALUES (1, 2)");
  Run(FLogon, "COMMIT");
  EXPECT_EQ(Try(FLogon, "CREATE UNIQUE INDEX U_A ON U (A)").second, 1452);
  EXPECT_EQ(ErrorText(), "ORA-01452: cannot CREATE UNIQUE INDEX; duplicate keys found");
  EXPECT_EQ(Try(FLogon, "CREATE INDEX U_A ON U (A)").second, 0);
  EXPECT_EQ(Try(FLogon, "CREATE UNIQUE INDEX U_AB ON U (A, B)").second, 0);
  EXPECT_EQ(Try(FLogon, "INSERT INTO U VALUES (1, 2)").second, 1);
}
