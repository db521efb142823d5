// Leaving the search window: OK keeps the result on the chosen row; Fechar,
// and the close box after a failed search, put the registration window's
// statement back.

#include "tests/app/PesquisaFixture.h"

#include <QWidget>

TEST_F(PesquisaTest, OKLeavesTheQueryOnTheChosenRowWithTheSearchStatement) {
  Search([&](TFpesqPadrao& window) {
    Find(window, "DESCRICAO", "a");
    window.DBGrid1->selectRow(2);
    window.btnOK->click();
  });
  EXPECT_TRUE(Setores->Active());
  EXPECT_EQ(Current(), "ANTIGO");
  EXPECT_EQ(Lines(), SearchLines("UPPER(DESCRICAO) LIKE UPPER('a%')", "DESCRICAO"));
}

// A search the database refuses (here: a field whose Origin names no
// column) leaves the query closed on the refused statement; every way out
// but OK opens the registration window's own statement again.
TEST_F(PesquisaTest, EveryWayOutOfAFailedSearchRestoresTheStatement) {
  Setores->FieldByName("DESCRICAO")->SetOrigin("DESCRICAO_X");
  const std::string original = Setores->SQL().Text();
  struct TCase {
    const char* way;
    std::function<void(TFpesqPadrao&)> leave;
  };
  const TCase cases[] = {
      {"Fechar", [](TFpesqPadrao& window) { window.btnFechar->click(); }},
      {"the close box", [](TFpesqPadrao& window) { window.Widget()->close(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.way);
    Boxes.Answer(mrOk);
    Search([&](TFpesqPadrao& window) {
      Find(window, "DESCRICAO", "a");
      EXPECT_FALSE(Setores->Active());
      EXPECT_EQ(Lines(), SearchLines("UPPER(DESCRICAO_X) LIKE UPPER('a%')", "DESCRICAO_X"));
      c.leave(window);
    });
    EXPECT_EQ(Boxes.Shown.back().Text, "Valor inválido!");
    EXPECT_EQ(Setores->SQL().Text(), original);
    EXPECT_TRUE(Setores->Active());
  }
}

// The close box after a search that found rows keeps them, as OK does.
TEST_F(PesquisaTest, TheCloseBoxAfterASearchWithRowsKeepsTheResult) {
  Search([&](TFpesqPadrao& window) {
    Find(window, "IDENTSETOR", "gab");
    window.Widget()->close();
  });
  EXPECT_EQ(Found(), std::vector<std::string>{"GAB"});
}

// A statement the database no longer takes cannot be opened again: that is
// reported, and the window still closes.
TEST_F(PesquisaTest, AStatementThatCannotBeRestoredIsReportedAndTheWindowCloses) {
  Setores->FieldByName("DESCRICAO")->SetOrigin("DESCRICAO_X");
  Boxes.Answer(mrOk); // the search fails
  Boxes.Answer(mrOk); // so does the restore
  Modals.Expect([](TForm& form) {
    auto& window = dynamic_cast<TFpesqPadrao&>(form);
    Find(window, "DESCRICAO", "a");
    window.Widget()->close();
  });
  AbrePesquisa(Setores.get(), "SELECT * FROM TALM_SETORES_X", "TALM_SETORES", "", "CODUNIDADE=1 AND ",
               "Setores");
  FreeWindows();
  ASSERT_EQ(Boxes.Shown.size(), 2u);
  EXPECT_EQ(Boxes.Shown[0].Text, "Valor inválido!");
  EXPECT_NE(Boxes.Shown[1].Text.find("ORA-00942"), std::string::npos) << Boxes.Shown[1].Text;
  EXPECT_EQ(FpesqPadrao, nullptr);
  EXPECT_FALSE(Setores->Active());
}
