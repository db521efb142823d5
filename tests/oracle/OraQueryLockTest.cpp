// Row locks of the Oracle query on two sessions of one database: the lock
// modes meeting a row the other session holds, the lock given back by a
// cancel, a failed write or the query's end, and the lock savepoint gone
// with a commit.

#include "tests/oracle/OraQueryFixture.h"

#include "dataaccess/oracle/OraError.h"

#include <string>
#include <utility>

namespace {

constexpr int ResourceBusy = 54;

} // namespace

class OraQueryLockTest : public OraQueryTest {};

// A row the other session holds: an immediate lock refuses the edit, a
// delayed one the post, and both the delete; the row stays as it was. Without
// a lock mode the edit starts, as nothing is asked of the server.
TEST_F(OraQueryLockTest, ARowTheOtherSessionHoldsRefusesTheChangeAtTheLock) {
  TOraQuery holder(nullptr);
  holder.SetSession(FSecond);
  holder.SQL().SetText("SELECT CODIGO FROM SETORES WHERE CODIGO = 1 FOR UPDATE NOWAIT");
  holder.Open();

  TOraQuery& none = OpenOn(1, lmNone);
  none.Edit();
  EXPECT_EQ(none.State(), dsEdit);
  none.Cancel();

  TOraQuery& immediate = OpenOn(1, lmLockImmediate);
  EXPECT_EQ(ErrorNumberOf([&] { immediate.Edit(); }), ResourceBusy);
  EXPECT_EQ(immediate.State(), dsBrowse);
  EXPECT_EQ(ErrorNumberOf([&] { immediate.Delete(); }), ResourceBusy);

  TOraQuery& delayed = OpenOn(1, lmLockDelayed);
  delayed.Edit();
  delayed.FieldByName("NOME")->SetAsString("Diretoria");
  EXPECT_EQ(ErrorNumberOf([&] { delayed.Post(); }), ResourceBusy);
  EXPECT_EQ(delayed.State(), dsEdit);
  delayed.Cancel();
  EXPECT_EQ(ErrorNumberOf([&] { delayed.Delete(); }), ResourceBusy);
  EXPECT_EQ(delayed.RecordCount(), 3);

  holder.Close();
  FSecond->Rollback();
  EXPECT_EQ(NameIn(*FSecond, 1), "Direcao");
}

// Each form of the lock statement holds the row while it is edited, and the
// cancel gives it back. A blank before FOR makes the text a statement of its
// own, run by the separate lock step, which trims it into the same lock. The
// lock savepoint is named after the query, cut to the 30 characters a
// savepoint name may have.
TEST_F(OraQueryLockTest, AnEditHoldsTheRowUntilItIsCancelled) {
  const std::pair<const char*, const char*> cases[] = {
      {"Setores", "FOR UPDATE NOWAIT"},
      {"Setores", " FOR UPDATE NOWAIT"},
      {"Setores", "SELECT CODIGO FROM SETORES WHERE CODIGO = :CODIGO FOR UPDATE NOWAIT"},
      {"QuerySetoresDaEscolaTalmora123", "FOR UPDATE NOWAIT"},
  };
  for (const auto& [name, lock] : cases) {
    TOraQuery& query = NewQuery(*FFirst, name);
    query.SetLockMode(lmLockImmediate);
    query.SQLLock().SetText(lock);
    query.Open();
    ASSERT_TRUE(query.Locate("CODIGO", 2, 0));
    query.Edit();
    EXPECT_EQ(SecondLocks(2), ResourceBusy) << name << lock;
    query.Cancel();
    EXPECT_EQ(SecondLocks(2), 0) << name << lock;
    query.Close();
  }
}

// A refresh before the edit starts it from what the database holds now; with
// an immediate lock one statement both locks and reads the row.
TEST_F(OraQueryLockTest, ARefreshBeforeTheEditReadsTheRowAgain) {
  for (TLockMode mode : {lmLockImmediate, lmNone}) {
    TOraQuery& query = OpenOn(3, mode);
    query.SetRefreshOptions(roBeforeEdit);
    FSecond->ExecSQL("UPDATE SETORES SET NOME = 'Sala de leitura' WHERE CODIGO = 3");
    FSecond->Commit();
    query.Edit();
    EXPECT_EQ(query.FieldByName("NOME")->AsString(), "Sala de leitura") << mode;
    EXPECT_EQ(SecondLocks(3), mode == lmNone ? 0 : ResourceBusy) << mode;
    query.FieldByName("NOME")->SetAsString("Biblioteca");
    query.Post();
    EXPECT_EQ(NameIn(*FSecond, 3), "Biblioteca") << mode;
    query.Close();
  }
}

// A write that fails after its lock rolls back to the lock savepoint: the
// lock is given back and the error is the write's own.
TEST_F(OraQueryLockTest, AFailedWriteGivesTheLockBack) {
  struct TCase {
    TLockMode mode;
    bool update;
  };
  const TCase cases[] = {{lmLockImmediate, false}, {lmLockDelayed, false}, {lmLockDelayed, true}};
  for (const TCase& each : cases) {
    const std::string label = std::to_string(each.mode) + (each.update ? " update" : " delete");
    TOraQuery& query = OpenOn(1, each.mode);
    // Finds no row: the row-count check fails.
    query.SQLUpdate().SetText("UPDATE SETORES SET NOME = :NOME WHERE CODIGO = :OLD_CODIGO AND NOME IS NULL");
    query.SQLDelete().SetText("DELETE FROM SETORES WHERE CODIGO = :OLD_CODIGO AND NOME IS NULL");
    if (each.update) {
      query.Edit();
      query.FieldByName("NOME")->SetAsString("Diretoria");
      EXPECT_EQ(PlainMessageOf([&] { query.Post(); }), "Setores: Update Failed. Found 0 records") << label;
      query.Cancel();
    } else {
      EXPECT_EQ(PlainMessageOf([&] { query.Delete(); }), "Setores: Update Failed. Found 0 records") << label;
    }
    EXPECT_EQ(SecondLocks(1), 0) << label;
    EXPECT_EQ(NameIn(*FSecond, 1), "Direcao") << label;
    query.Close();
  }
}

// Outside auto-commit the rollback to the lock savepoint also undoes what the
// failed write changed, and only that: the session's work from before the
// lock stays for its commit.
TEST_F(OraQueryLockTest, AFailedWriteUndoesItselfAndNothingBeforeTheLock) {
  FFirst->SetAutoCommit(false);
  FFirst->ExecSQL("INSERT INTO SETORES (CODIGO, NOME) VALUES (9, 'Cantina')");
  for (TLockMode mode : {lmLockImmediate, lmLockDelayed}) {
    TOraQuery& query = OpenOn(1, mode);
    query.SetAutoCommit(false);
    // Deletes every row from this one on: the row-count check fails.
    query.SQLDelete().SetText("DELETE FROM SETORES WHERE CODIGO >= :OLD_CODIGO");
    EXPECT_EQ(PlainMessageOf([&] { query.Delete(); }), "Setores: Update Failed. Found 4 records") << mode;
    EXPECT_EQ(CountRows(*FFirst), 4) << mode;
    query.Close();
  }
  FFirst->Commit();
  EXPECT_EQ(NameIn(*FSecond, 9), "Cantina");
  EXPECT_EQ(CountRows(*FSecond), 4);
}

// Under auto-commit a write whose row count is wrong is undone alone: a row
// another statement of the session left pending stays for the next commit.
TEST_F(OraQueryLockTest, AFailedRowCountUnderAutoCommitKeepsAnotherStatementsRow) {
  TOraQuery& pending = NewQuery(*FFirst, "Pendente");
  pending.SetAutoCommit(false);
  pending.Open();
  pending.Append();
  pending.FieldByName("CODIGO")->SetAsInteger(9);
  pending.FieldByName("NOME")->SetAsString("Cantina");
  pending.Post();

  TOraQuery& query = OpenOn(2, lmLockDelayed);
  query.SQLUpdate().SetText("UPDATE SETORES SET NOME = :NOME WHERE CODIGO = :OLD_CODIGO AND NOME IS NULL");
  query.Edit();
  query.FieldByName("NOME")->SetAsString("Tesouraria");
  EXPECT_EQ(PlainMessageOf([&] { query.Post(); }), "Setores: Update Failed. Found 0 records");
  query.Cancel();

  EXPECT_EQ(NameIn(*FFirst, 9), "Cantina");
  EXPECT_EQ(NameIn(*FSecond, 9), "<none>");
  FFirst->Commit();
  EXPECT_EQ(NameIn(*FSecond, 9), "Cantina");
  EXPECT_EQ(NameIn(*FSecond, 2), "Secretaria");
}

// A commit of another statement ends the transaction, and with it the lock
// and its savepoint: the cancel has nothing left to give back.
TEST_F(OraQueryLockTest, ACancelAfterAnotherStatementCommittedStillCancels) {
  TOraQuery& query = OpenOn(1, lmLockImmediate);
  query.Edit();
  query.FieldByName("NOME")->SetAsString("Diretoria");
  TOraQuery& other = NewQuery(*FFirst, "Outra");
  other.Open();
  other.Append();
  other.FieldByName("CODIGO")->SetAsInteger(9);
  other.FieldByName("NOME")->SetAsString("Cantina");
  other.Post();
  EXPECT_EQ(SecondLocks(1), 0);
  query.Cancel();
  EXPECT_EQ(query.State(), dsBrowse);
  EXPECT_EQ(query.FieldByName("NOME")->AsString(), "Direcao");
  EXPECT_EQ(NameIn(*FSecond, 9), "Cantina");
}

// A query freed in the middle of an edit does not leave its row locked for
// as long as the session lives.
TEST_F(OraQueryLockTest, AQueryFreedWhileEditingGivesTheLockBack) {
  {
    TOraQuery query(nullptr);
    query.SetSession(FFirst);
    query.SQL().SetText("SELECT CODIGO, NOME FROM SETORES WHERE CODIGO = 1");
    query.SQLUpdate().SetText("UPDATE SETORES SET NOME = :NOME WHERE CODIGO = :OLD_CODIGO");
    query.SQLLock().SetText("FOR UPDATE NOWAIT");
    query.SQLRefresh().SetText("WHERE CODIGO = :CODIGO");
    query.SetLockMode(lmLockImmediate);
    query.Open();
    query.Edit();
    EXPECT_EQ(SecondLocks(1), ResourceBusy);
  }
  EXPECT_EQ(SecondLocks(1), 0);
}
