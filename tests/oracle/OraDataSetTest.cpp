// The Oracle dataset against the emulator: opening and fetching, its fetch
// events, and the session's datasets.

#include "dataaccess/oracle/OraDataSet.h"

#include "dataaccess/oracle/OraParams.h"
#include "framework/data/Fields.h"
#include "tests/oracle/OraSessionFixture.h"

#include <string>
#include <vector>

class OraDataSetTest : public OraSessionTest {
protected:
  // A session whose SETORES holds the sectors 1 .. Count, named "S<n>".
  TOraSession& SessionWithSectors(int Count) {
    TOraSession& session = ConnectedSession();
    for (int i = 1; i <= Count; ++i)
      session.ExecSQL("INSERT INTO SETORES (CODIGO, NOME) VALUES (:C, :N)", {i, "S" + std::to_string(i)});
    return session;
  }
};

TEST_F(OraDataSetTest, OpensAndFetchesEveryRowInBlocksWithAnEventPairPerBlock) {
  TOraSession& session = SessionWithSectors(25);
  TOraDataSet data(nullptr);
  data.SetSession(&session);
  data.SetFetchRows(10);
  data.SQL().SetText("SELECT CODIGO, NOME FROM SETORES ORDER BY CODIGO");
  std::vector<std::string> events;
  data.BeforeFetch = [&](TDataSet*) { events.push_back("before"); };
  data.AfterFetch = [&](TDataSet*) { events.push_back("after"); };

  data.Open();
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
  int rows = 0;
  for (; !data.Eof(); data.Next()) {
    ++rows;
    EXPECT_EQ(data.FieldByName("CODIGO")->AsInteger(), rows);
    EXPECT_EQ(data.FieldByName("NOME")->AsString(), "S" + std::to_string(rows));
  }
  EXPECT_EQ(rows, 25);
  EXPECT_EQ(data.RecordCount(), 25);
  // Three blocks of at most ten rows; the events come in pairs, one pair a block.
  ASSERT_EQ(events.size() % 2, 0u);
  EXPECT_EQ(events.size(), 6u);
  for (std::size_t i = 0; i < events.size(); ++i)
    EXPECT_EQ(events[i], i % 2 == 0 ? "before" : "after");
}

TEST_F(OraDataSetTest, TheSessionsDataSetsAreOracleDataSetsOnThatSession) {
  TOraSession& session = ConnectedSession();
  const std::unique_ptr<TCustomDADataSet> made = session.CreateDataSet();
  auto* data = dynamic_cast<TOraDataSet*>(made.get());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Session(), &session);
}

TEST_F(OraDataSetTest, AParameterIsAnOracleParameter) {
  TOraSession& session = SessionWithSectors(3);
  TOraDataSet data(nullptr);
  data.SetSession(&session);
  data.SQL().SetText("SELECT NOME FROM SETORES WHERE CODIGO = :CODIGO");
  data.ParamByName("CODIGO")->SetAsInteger(2);
  data.Open();
  EXPECT_EQ(data.FieldByName("NOME")->AsString(), "S2");
}
