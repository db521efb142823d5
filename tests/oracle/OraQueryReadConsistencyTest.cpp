// A query that has fetched only its first block of rows, as a dataset
// normally has, leaves its session free: the session sees what the other
// session committed since, and its own changes (the query's post among them)
// are written at once.

#include "tests/oracle/OraQueryFixture.h"

#include <string>

class OraQueryReadConsistencyTest : public OraQueryTest {};

TEST_F(OraQueryReadConsistencyTest, AQueryFetchedInBlocksLeavesItsSessionFree) {
  TOraQuery& query = NewQuery(*FFirst);
  query.SetFetchRows(1);
  query.Open();
  ASSERT_FALSE(query.Eof());

  FSecond->ExecSQL("INSERT INTO SETORES (CODIGO, NOME) VALUES (4, 'Cantina')");
  FSecond->Commit();
  EXPECT_EQ(NameIn(*FFirst, 4), "Cantina");

  // The query's own post, while the rest of its rows are still to come.
  query.Edit();
  query.FieldByName("NOME")->SetAsString("Direcao Geral");
  query.Post();
  FFirst->ExecSQL("UPDATE SETORES SET NOME = 'Refeitorio' WHERE CODIGO = 4");
  FFirst->Commit();
  EXPECT_EQ(NameIn(*FSecond, 1), "Direcao Geral");
  EXPECT_EQ(NameIn(*FSecond, 4), "Refeitorio");

  // The rest of the rows come from the data the query began with.
  query.Last();
  EXPECT_EQ(query.RecordCount(), 3);
  EXPECT_EQ(query.FieldByName("NOME")->AsString(), "Biblioteca");
}
