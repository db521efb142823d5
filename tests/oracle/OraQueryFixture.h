#pragma once
// Queries over SETORES against the emulator: two connected sessions of the
// test account, three committed rows, and a query on the first session with
// statements for every change, the queries freed before the sessions.

#include "dataaccess/oracle/OraQuery.h"
#include "tests/oracle/OraSessionFixture.h"

#include <memory>
#include <string>
#include <vector>

class OraQueryTest : public OraSessionTest {
protected:
  void SetUp() override {
    OraSessionTest::SetUp();
    FFirst = &ConnectedSession();
    FSecond = &ConnectedSession();
    for (const char* row : {"(1, 'Direcao')", "(2, 'Secretaria')", "(3, 'Biblioteca')"})
      FFirst->ExecSQL(std::string("INSERT INTO SETORES (CODIGO, NOME) VALUES ") + row);
    FFirst->Commit();
  }

  void TearDown() override {
    FQueries.clear();
    OraSessionTest::TearDown();
  }

  // A query named Name on the session, over SETORES in code order, with the
  // statements that insert, update, delete, lock (FOR UPDATE NOWAIT) and
  // refresh (a condition) its rows; not yet open.
  TOraQuery& NewQuery(TOraSession& session, const std::string& name = "Setores") {
    FQueries.push_back(std::make_unique<TOraQuery>(nullptr));
    Configure(*FQueries.back(), session, name);
    return *FQueries.back();
  }

  static void Configure(TCustomOraQuery& query, TOraSession& session, const std::string& name = "Setores") {
    query.SetName(name);
    query.SetSession(&session);
    query.SQL().SetText("SELECT CODIGO, NOME FROM SETORES ORDER BY CODIGO");
    query.SQLInsert().SetText("INSERT INTO SETORES (CODIGO, NOME) VALUES (:CODIGO, :NOME)");
    query.SQLUpdate().SetText("UPDATE SETORES SET NOME = :NOME WHERE CODIGO = :OLD_CODIGO");
    query.SQLDelete().SetText("DELETE FROM SETORES WHERE CODIGO = :OLD_CODIGO");
    query.SQLLock().SetText("FOR UPDATE NOWAIT");
    query.SQLRefresh().SetText("WHERE CODIGO = :CODIGO");
  }

  // The query on the first session, open on the row of that code.
  TOraQuery& OpenOn(int code, TLockMode mode = lmNone) {
    TOraQuery& query = NewQuery(*FFirst);
    query.SetLockMode(mode);
    query.Open();
    EXPECT_TRUE(query.Locate("CODIGO", code, 0));
    return query;
  }

  // The Oracle error the second session meets when it locks the row (0: it
  // got the lock, which it gives back at once).
  int SecondLocks(int code) {
    TOraQuery probe(nullptr);
    probe.SetSession(FSecond);
    probe.SQL().SetText("SELECT CODIGO FROM SETORES WHERE CODIGO = " + std::to_string(code) +
                        " FOR UPDATE NOWAIT");
    const int error = ErrorNumberOf([&] { probe.Open(); });
    FSecond->Rollback();
    return error;
  }

  // The name of the row as a session sees it ("<none>" when it is gone).
  static std::string NameIn(TOraSession& session, int code) {
    return session
        .ExecSQL("begin SELECT NVL(MAX(NOME), '<none>') INTO :Result FROM SETORES WHERE CODIGO = " +
                 std::to_string(code) + "; end;")
        .AsString();
  }

  TOraSession* FFirst = nullptr;
  TOraSession* FSecond = nullptr;

private:
  std::vector<std::unique_ptr<TOraQuery>> FQueries;
};
