// The row locks the Oracle dataset takes before it deletes or updates a row,
// on two sessions of the emulator.

#include "dataaccess/oracle/OraDataSet.h"

#include "dataaccess/oracle/OraError.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/base/SysUtils.h"
#include "tests/oracle/OraDataSetFixture.h"

#include <string>

namespace {

// The Oracle error number of opening a query that locks sector 1 without
// waiting; 0 when it took the lock, which it then gives up again.
int LockSectorOne(TOraSession& Session) {
  TOraDataSet data(nullptr);
  data.SetSession(&Session);
  data.SQL().SetText("SELECT CODIGO FROM SETORES WHERE CODIGO = 1 FOR UPDATE NOWAIT");
  try {
    data.Open();
  } catch (const EOraError& E) {
    return E.ErrorCode();
  }
  data.Close();
  Session.Rollback();
  return 0;
}

} // namespace

TEST_F(OraDataSetTest, TheLockNameKeepsTheLast25CharactersOfTheName) {
  struct TCase {
    const char* Name;
    const char* LockName;
  };
  const TCase cases[] = {
      {"Setores", "LOCK_Setores"},
      {"Abcdefghijklmnopqrstuvwxy", "LOCK_Abcdefghijklmnopqrstuvwxy"},
      {"QueryOfTheSectorsAndTheirRooms", "LOCK_OfTheSectorsAndTheirRooms"},
  };
  for (const TCase& c : cases) {
    TWritingDataSet data(nullptr);
    data.SetName(c.Name);
    EXPECT_EQ(data.LockName(), c.LockName) << c.Name;
  }
}

// Two datasets of one session never share a savepoint: one without a name, or
// whose lock name another dataset of the session already gives (savepoint
// names ignore case), takes a number of its own, within 30 characters.
TEST_F(OraDataSetTest, DatasetsOfASessionHaveLockNamesOfTheirOwn) {
  TOraSession& session = ConnectedSession();
  const auto lockNameOn = [&](TWritingDataSet& data, const char* name) {
    data.SetSession(&session);
    data.SetName(name);
    return data.LockName();
  };
  TWritingDataSet unnamed1(nullptr), unnamed2(nullptr);
  const std::string first = lockNameOn(unnamed1, ""), second = lockNameOn(unnamed2, "");
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.starts_with("LOCK_") && second.starts_with("LOCK_")) << first << " " << second;

  TWritingDataSet named(nullptr), alike(nullptr);
  const std::string name = "AQueryOfTheSectorsAndTheirRooms";
  EXPECT_EQ(lockNameOn(named, name.c_str()), "LOCK_" + name.substr(name.size() - 25));
  const std::string other = lockNameOn(alike, "bqueryofthesectorsandtheirrooms");
  EXPECT_NE(UpperCase(other), UpperCase(named.LockName()));
  EXPECT_LE(other.size(), 30u) << other;
  EXPECT_LE(named.LockName().size(), 30u);
}

// A write that fails after its row's lock rolls back to the lock savepoint,
// which releases the lock, and passes its own error on, also when a commit
// of another statement has already ended the savepoint with its transaction.
TEST_F(OraDataSetTest, AFailedWriteUnderALockReleasesItAndPassesItsOwnErrorOn) {
  struct TCase {
    const char* Name;
    TLockMode Mode;
    bool Delete;
    bool CommitFirst;
  };
  const TCase cases[] = {
      {"delete, lock on edit", lmLockImmediate, true, false},
      {"delete, lock before the write", lmLockDelayed, true, false},
      {"update, lock before the write", lmLockDelayed, false, false},
      {"delete after a commit", lmLockImmediate, true, true},
      {"update after a commit", lmLockDelayed, false, true},
  };
  TOraSession& session = SessionWithSectors(3);
  TOraSession& other = ConnectedSession();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto data =
        NewDataSet<TWritingDataSet>(session, "SELECT CODIGO, NOME FROM SETORES ORDER BY CODIGO");
    data->SetName("Setores");
    data->SetLockMode(c.Mode);
    data->LockSQL = "SELECT CODIGO FROM SETORES WHERE CODIGO = :CODIGO FOR UPDATE NOWAIT";
    // Statements that find no row: the row-count check fails them.
    data->DeleteSQL = "DELETE FROM SETORES WHERE CODIGO = :OLD_CODIGO AND NOME = 'none'";
    data->UpdateSQL = "UPDATE SETORES SET NOME = :NOME WHERE CODIGO = :OLD_CODIGO AND NOME = 'none'";
    int lockedAtWrite = -1;
    data->BeforeUpdateExecute = [&](TDataSet*, TStatementTypes types, TParams&) {
      if (!types.ChangesRows()) return;
      lockedAtWrite = LockSectorOne(other);
      if (c.CommitFirst) session.Commit();
    };
    data->Open();

    std::string error;
    try {
      if (c.Delete) {
        data->Delete();
      } else {
        data->Edit();
        data->FieldByName("NOME")->SetAsString("Z");
        data->Post();
      }
    } catch (const EDatabaseError& E) {
      error = E.Message();
    }
    if (!c.Delete) data->Cancel();
    EXPECT_EQ(lockedAtWrite, 54) << "the row is locked before the write";
    EXPECT_EQ(error, "Setores: Update Failed. Found 0 records");
    EXPECT_EQ(LockSectorOne(other), 0) << "the lock is released";
    EXPECT_EQ(CountRows(session), 3);
  }
}
