// Conditions added to a query's own statement, against the emulator: the
// refresh condition and FilterSQL restrict the rows the statement yields and
// nothing else, whatever its own condition or set operations. The emulator
// runs no hierarchical query (CONNECT BY), so where the condition goes in one
// is checked on the text alone (OraSQLTextTest).

#include "tests/oracle/OraQueryFixture.h"

#include "framework/data/Fields.h"

#include <string>
#include <vector>

namespace {

class OraQueryConditionTest : public OraQueryTest {
protected:
  void SetUp() override {
    OraQueryTest::SetUp();
    for (const char* row : {"(4, 'Tesouraria')", "(5, 'Cantina')"})
      FFirst->ExecSQL(std::string("INSERT INTO SETORES (CODIGO, NOME) VALUES ") + row);
    FFirst->Commit();
  }

  struct TFilterCase {
    const char* What;
    const char* SQL;
    const char* FilterSQL;
    std::vector<int> Codes; // in the order the statement gives them
  };

  // Opens each case's statement with its FilterSQL: the rows fetched and the
  // row count the server gives (one row per fetch, so the count cannot come
  // from the rows already in).
  void ExpectFiltered(const std::vector<TFilterCase>& Cases) {
    for (const TFilterCase& c : Cases) {
      SCOPED_TRACE(c.What);
      TOraQuery& query = NewQuery(*FFirst, "Filtered");
      query.SQL().SetText(c.SQL);
      query.SetFilterSQL(c.FilterSQL);
      query.OptionsDS().SetQueryRecCount(true);
      query.SetFetchRows(1);
      query.Open();
      EXPECT_EQ(query.RecordCount(), static_cast<int>(c.Codes.size()));
      std::vector<int> codes;
      for (; !query.Eof(); query.Next())
        codes.push_back(query.Fields()[0]->AsInteger());
      EXPECT_EQ(codes, c.Codes);
    }
  }
};

} // namespace

// The refresh condition joined to "CODIGO = 1 OR CODIGO = 3" without
// parentheses reads rows 1 and 3 again, and the row in hand takes the values
// of the first of them: a change posted after that goes to row 1.
TEST_F(OraQueryConditionTest, ARefreshReadsTheRowInHandWhenTheQuerysConditionHoldsAnOr) {
  const struct {
    const char* What;
    TRefreshOptions Options;
  } ways[] = {{"refreshed by hand", 0}, {"refreshed before the edit", roBeforeEdit}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.What);
    const std::string read = std::string("Acervo, ") + way.What;
    const std::string written = std::string("Leitura, ") + way.What;
    TOraQuery& query = NewQuery(*FFirst);
    query.SQL().SetText("SELECT CODIGO, NOME FROM SETORES WHERE CODIGO = 1 OR CODIGO = 3 ORDER BY CODIGO");
    query.SetRefreshOptions(way.Options);
    query.Open();
    ASSERT_TRUE(query.Locate("CODIGO", 3, 0));
    FSecond->ExecSQL("UPDATE SETORES SET NOME = '" + read + "' WHERE CODIGO = 3");
    FSecond->Commit();

    if (way.Options == 0) query.RefreshRecord();
    query.Edit();
    EXPECT_EQ(query.FieldByName("CODIGO")->AsInteger(), 3);
    EXPECT_EQ(query.FieldByName("NOME")->AsString(), read);
    query.FieldByName("NOME")->SetAsString(written);
    query.Post();
    FFirst->Commit();
    EXPECT_EQ(NameIn(*FSecond, 3), written);
    EXPECT_EQ(NameIn(*FSecond, 1), "Direcao");
  }
}

TEST_F(OraQueryConditionTest, FilterSQLKeepsOnlyTheRowsBothConditionsAllow) {
  ExpectFiltered({
      {"an OR in the filter",
       "SELECT CODIGO FROM SETORES WHERE CODIGO < 4 ORDER BY CODIGO",
       "CODIGO = 1 OR CODIGO = 5",
       {1}},
      {"an OR in the statement",
       "SELECT CODIGO FROM SETORES WHERE CODIGO = 1 OR CODIGO = 4 ORDER BY CODIGO",
       "CODIGO > 2",
       {4}},
      {"line comments at the end of both",
       "SELECT CODIGO FROM SETORES\r\nWHERE CODIGO = 2 OR CODIGO = 4 -- two of them\r\nORDER BY CODIGO DESC",
       "CODIGO > 3 -- the last",
       {4}},
      {"a line comment in the filter of a statement without WHERE",
       "SELECT CODIGO FROM SETORES ORDER BY CODIGO DESC",
       "CODIGO < 3 -- the first",
       {2, 1}},
  });
}

// The filter restricts the rows of the whole set operation, which keeps its
// order.
TEST_F(OraQueryConditionTest, FilterSQLRestrictsTheWholeOfASetOperation) {
  ExpectFiltered({
      {"union",
       "SELECT CODIGO FROM SETORES WHERE CODIGO < 3 UNION "
       "SELECT CODIGO FROM SETORES WHERE CODIGO > 3 ORDER BY 1",
       "CODIGO <> 2 AND CODIGO <> 5",
       {1, 4}},
      {"union all",
       "SELECT CODIGO FROM SETORES WHERE CODIGO < 4 UNION ALL "
       "SELECT CODIGO FROM SETORES WHERE CODIGO < 3 ORDER BY 1 DESC",
       "CODIGO > 1",
       {3, 2, 2}},
      {"minus",
       "SELECT CODIGO FROM SETORES WHERE CODIGO < 5 MINUS "
       "SELECT CODIGO FROM SETORES WHERE CODIGO = 2 ORDER BY 1",
       "CODIGO > 1",
       {3, 4}},
      {"intersect",
       "SELECT CODIGO FROM SETORES WHERE CODIGO > 1 INTERSECT "
       "SELECT CODIGO FROM SETORES WHERE CODIGO < 3 OR CODIGO = 4 ORDER BY CODIGO DESC",
       "CODIGO > 2",
       {4}},
      {"line comments before the order and at the end of the filter",
       "SELECT CODIGO FROM SETORES MINUS SELECT CODIGO FROM SETORES WHERE CODIGO = 3 -- not 3\r\nORDER BY 1",
       "CODIGO >= 3 -- from 3 on",
       {4, 5}},
  });
}
