// Row locks of the Oracle query on two sessions of one database: the lock
// modes meeting a row the other session holds or changed since it was read,
// the lock given back by a cancel (and kept when other work of the session
// would go with it), a failed write or the query's end, the lock savepoint
// gone with a commit, and a lock mode without a statement to lock with.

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

// Another query of the session posts a row while an edit holds its lock.
// When the post committed, the transaction took the lock and its savepoint
// with it; when the row waits for a commit, the cancel must not undo it, and
// the lock stays until the transaction ends. Either way the edit is cancelled.
TEST_F(OraQueryLockTest, ACancelNeverUndoesAnotherQuerysPostedRow) {
  for (bool transaction : {false, true}) {
    if (transaction) FFirst->StartTransaction();
    TOraQuery& query = OpenOn(1, lmLockImmediate);
    query.Edit();
    query.FieldByName("NOME")->SetAsString("Diretoria");
    TOraQuery& other = NewQuery(*FFirst, "Outra");
    other.Open();
    other.Append();
    other.FieldByName("CODIGO")->SetAsInteger(9);
    other.FieldByName("NOME")->SetAsString("Cantina");
    other.Post();

    query.Cancel();
    EXPECT_EQ(query.State(), dsBrowse) << transaction;
    EXPECT_EQ(query.FieldByName("NOME")->AsString(), "Direcao") << transaction;
    EXPECT_EQ(NameIn(*FFirst, 9), "Cantina") << transaction;
    EXPECT_EQ(SecondLocks(1), transaction ? ResourceBusy : 0) << transaction;
    FFirst->Commit();
    EXPECT_EQ(NameIn(*FSecond, 9), "Cantina") << transaction;
    EXPECT_EQ(SecondLocks(1), 0) << transaction;
    FSecond->ExecSQL("DELETE FROM SETORES WHERE CODIGO = 9");
    FSecond->Commit();
    query.Close();
    other.Close();
  }
}

// A row another session changed and committed after the query read it: a
// lock on edit starts the edit from the row as it is now, a lock before the
// write refuses the write, and a delete under either lock is refused; the
// other session's change stays and no lock is left. Without a lock mode the
// last writer wins. The lock statement may read the row itself (a FOR clause)
// or lock it alone, and then the refresh statement reads it.
TEST_F(OraQueryLockTest, ARowChangedByAnotherSessionIsNeverOverwrittenUnseen) {
  struct TCase {
    TLockMode mode;
    const char* lock;
    bool remove;
    const char* outcome; // the error, or what the first session's edit starts from
  };
  const char* const changed = "Setores: Record was changed by another user";
  const char* const ownLock = "SELECT CODIGO FROM SETORES WHERE CODIGO = :CODIGO FOR UPDATE NOWAIT";
  const TCase cases[] = {
      {lmLockImmediate, "FOR UPDATE NOWAIT", false, "Sala de leitura"},
      {lmLockImmediate, ownLock, false, "Sala de leitura"},
      {lmLockImmediate, "", false, "Sala de leitura"},
      {lmLockDelayed, "FOR UPDATE NOWAIT", false, changed},
      {lmLockDelayed, ownLock, false, changed},
      {lmLockDelayed, "", false, changed},
      {lmLockImmediate, "FOR UPDATE NOWAIT", true, changed},
      {lmLockDelayed, ownLock, true, changed},
      {lmNone, "FOR UPDATE NOWAIT", false, "Biblioteca"},
  };
  for (const TCase& c : cases) {
    const std::string label = std::to_string(c.mode) + " '" + c.lock + "'" + (c.remove ? " delete" : "");
    TOraQuery& query = OpenOn(3, c.mode);
    query.SQLLock().SetText(c.lock);
    FSecond->ExecSQL("UPDATE SETORES SET NOME = 'Sala de leitura' WHERE CODIGO = 3");
    FSecond->Commit();

    std::string outcome;
    if (c.remove) {
      outcome = PlainMessageOf([&] { query.Delete(); });
    } else {
      query.Edit();
      outcome = query.FieldByName("NOME")->AsString();
      query.FieldByName("NOME")->SetAsString("Arquivo");
      if (c.mode == lmLockDelayed) outcome = PlainMessageOf([&] { query.Post(); });
    }
    EXPECT_EQ(outcome, c.outcome) << label;
    if (query.State() == dsEdit && c.mode != lmLockDelayed) query.Post();
    query.Cancel();
    const bool written = !c.remove && c.mode != lmLockDelayed;
    EXPECT_EQ(NameIn(*FSecond, 3), written ? "Arquivo" : "Sala de leitura") << label;
    EXPECT_EQ(SecondLocks(3), 0) << label;
    FSecond->ExecSQL("UPDATE SETORES SET NOME = 'Biblioteca' WHERE CODIGO = 3");
    FSecond->Commit();
    query.Close();
  }
}

// A lock mode locks with the refresh statement when SQLLock is empty; with
// neither statement it could lock nothing, and edit and delete are refused
// before they begin.
TEST_F(OraQueryLockTest, ALockModeWithoutALockStatementLocksWithTheRefreshOrRefuses) {
  TOraQuery& generated = OpenOn(2, lmLockImmediate);
  generated.SQLLock().Clear();
  generated.Edit();
  EXPECT_EQ(SecondLocks(2), ResourceBusy);
  generated.Cancel();
  EXPECT_EQ(SecondLocks(2), 0);

  for (TLockMode mode : {lmLockImmediate, lmLockDelayed}) {
    TOraQuery& query = OpenOn(2, mode);
    query.SQLLock().Clear();
    query.SQLRefresh().Clear();
    EXPECT_EQ(PlainMessageOf([&] { query.Edit(); }), "Setores: No SQL statement to lock the record") << mode;
    EXPECT_EQ(query.State(), dsBrowse) << mode;
    EXPECT_EQ(PlainMessageOf([&] { query.Delete(); }), "Setores: No SQL statement to lock the record")
        << mode;
    EXPECT_EQ(query.RecordCount(), 3) << mode;
    // A FOR clause without a refresh statement makes no statement either.
    query.SQLLock().SetText("FOR UPDATE NOWAIT");
    EXPECT_EQ(PlainMessageOf([&] { query.Edit(); }), "Setores: No SQL statement to lock the record") << mode;
    query.Close();
  }
  EXPECT_EQ(CountRows(*FSecond), 3);
}
