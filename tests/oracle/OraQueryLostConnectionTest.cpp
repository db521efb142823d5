// The query's own steps meeting a lost connection or a failed refresh, against
// the emulator: a locked write whose connection goes, and a refresh after a
// written row that fails.

#include "tests/oracle/OraQueryFixture.h"

#include "dataaccess/oracle/OraError.h"

#include <string>
#include <vector>

namespace {

constexpr int LostContact = 3113;

} // namespace

class OraQueryLostConnectionTest : public OraQueryTest {
protected:
  // Loses the first session's connection as the next statement reaches the server.
  void LoseFirstsConnection() { Inject(*FFirst->OCIConnection(), OciEmuLoseConnection, 0); }
};

// The connection goes inside a write under a lock: nothing rolls back to the
// lock savepoint of a session that is gone, so nothing connects again; the
// query closes and the lost connection's error reaches the caller.
TEST_F(OraQueryLostConnectionTest, ALockedWriteThatLosesTheConnectionNeitherReconnectsNorRollsBack) {
  for (TLockMode mode : {lmLockDelayed, lmLockImmediate}) {
    const bool update = mode == lmLockDelayed;
    TOraQuery& query = OpenOn(1, mode);
    std::vector<bool> changes;
    FFirst->OnConnectChange = [&](TPersistent*, bool connected) { changes.push_back(connected); };
    query.BeforeUpdateExecute = [&](TDataSet*, TStatementTypes types, TParams&) {
      if (types.ChangesRows()) LoseFirstsConnection();
    };
    const int error = ErrorNumberOf([&] {
      if (!update) {
        query.Delete();
        return;
      }
      query.Edit();
      query.FieldByName("NOME")->SetAsString("Diretoria");
      query.Post();
    });
    EXPECT_EQ(error, LostContact) << mode;
    EXPECT_FALSE(FFirst->Connected()) << mode;
    EXPECT_EQ(changes, std::vector<bool>{false}) << mode << ": connected again";
    EXPECT_FALSE(query.Active()) << mode;
    EXPECT_EQ(NameIn(*FSecond, 1), "Direcao") << mode;
    EXPECT_EQ(SecondLocks(1), 0) << mode;
    FFirst->OnConnectChange = nullptr;
    query.BeforeUpdateExecute = nullptr;
    FFirst->Connect();
  }
}

// A row written and then read again (roAfterInsert, roAfterUpdate) whose
// refresh fails stays posted: the error says the refresh failed, the query is
// no longer inserting or editing, and nothing can write the row a second time.
// When the refresh lost the connection the query closes; a row that was only
// part of a transaction went with the session, and its error is the plain
// lost connection.
TEST_F(OraQueryLostConnectionTest, ARowWrittenBeforeItsRefreshFailedStaysPosted) {
  struct TCase {
    const char* name;
    bool insert;
    bool lost;        // the refresh loses the connection; else its statement is wrong
    bool transaction; // the write waits for a commit
  };
  const TCase cases[] = {
      {"insert, refresh lost", true, true, false},
      {"update, refresh lost", false, true, false},
      {"insert, refresh refused", true, false, false},
      {"update, refresh refused", false, false, false},
      {"insert in a transaction, refresh refused", true, false, true},
      {"insert in a transaction, refresh lost", true, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOraQuery& query = OpenOn(2);
    query.SetRefreshOptions(c.insert ? roAfterInsert : roAfterUpdate);
    if (c.transaction) FFirst->StartTransaction();
    if (c.lost)
      query.AfterUpdateExecute = [&](TDataSet*, TStatementTypes types, TParams&) {
        if (types.ChangesRows()) LoseFirstsConnection();
      };
    else
      query.SQLRefresh().SetText("WHERE NO_SUCH_COLUMN = :CODIGO");
    if (c.insert) {
      query.Append();
      query.FieldByName("CODIGO")->SetAsInteger(9);
    } else {
      query.Edit();
    }
    query.FieldByName("NOME")->SetAsString("Cantina");

    std::string message;
    int error = 0;
    try {
      query.Post();
    } catch (const EOraError& e) {
      message = e.Message();
      error = e.ErrorCode();
    }
    const bool gone = c.lost && c.transaction;
    EXPECT_EQ(error, c.lost ? LostContact : 904);
    EXPECT_EQ(message.starts_with("Record was posted, but refreshing it failed: ORA-"), !gone) << message;
    EXPECT_EQ(query.Active(), !c.lost);
    if (!c.lost) {
      EXPECT_EQ(query.State(), dsBrowse);
      EXPECT_EQ(query.FieldByName("NOME")->AsString(), "Cantina");
      EXPECT_EQ(query.RecordCount(), c.insert ? 4 : 3);
    }
    if (!FFirst->Connected()) FFirst->Connect();
    if (c.transaction) FFirst->Commit();
    const int code = c.insert ? 9 : 2;
    EXPECT_EQ(NameIn(*FSecond, code), gone ? "<none>" : "Cantina");
    EXPECT_EQ(CountRows(*FSecond), c.insert && !gone ? 4 : 3);
    query.Close();
    query.AfterUpdateExecute = nullptr;
    FSecond->ExecSQL("DELETE FROM SETORES WHERE CODIGO = 9");
    FSecond->ExecSQL("UPDATE SETORES SET NOME = 'Secretaria' WHERE CODIGO = 2");
    FSecond->Commit();
  }
}
