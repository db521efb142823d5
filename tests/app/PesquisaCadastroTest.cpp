// The search as a registration window runs it: a window over the sector
// register with the sector window's statement, fields and unit filter
// (unit 1), whose "Localizar..." opens the search over its own query.

#include "tests/app/PesquisaFixture.h"

#include "app/UMasterCad.h"

#include <QWidget>

namespace {

class TSetoresCad : public TMasterCad {
public:
  explicit TSetoresCad(TComponent* AOwner) : TMasterCad(AOwner) {
    Query->SQL().SetText(SQLSetores);
    AddField<TFloatField>(*Query, "CODSETOR");
    AddField<TStringField>(*Query, "IDENTSETOR", 2, 10);
    QueryDESCRICAO = AddField<TStringField>(*Query, "DESCRICAO", 2, 70);
    AddField<TDateTimeField>(*Query, "DATAINCLUSAO");
    AddField<TFloatField>(*Query, "CODUNIDADE");
    OnCreate = [this](TPersistent*) { FormCreate(); };
  }

  void FormCreate() {
    UMasterCad::Tabela = "TALM_SETORES";
    UMasterCad::Titulo = "Setores";
    UMasterCad::Campos = "";
    UMasterCad::Filtro = "CODUNIDADE=1 AND ";
    TMasterCad::FormCreate();
  }

  TStringField* QueryDESCRICAO;
};

class PesquisaCadastroTest : public ProgramTest {
protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Application.CreateForm(DM);
  }

  // The registration window's session, the script acting in it; its
  // search's session, the second script acting there.
  void Run(std::function<void(TSetoresCad&)> inWindow, std::function<void(TFpesqPadrao&)> inSearch) {
    Modals.Expect([inWindow](TForm& form) { inWindow(dynamic_cast<TSetoresCad&>(form)); });
    Modals.Expect([inSearch](TForm& form) { inSearch(dynamic_cast<TFpesqPadrao&>(form)); });
    ::CreateForm<TSetoresCad>(&Application);
    FreeWindows();
  }

  static std::string Identity(TSetoresCad& window) {
    return window.Query->FieldByName("IDENTSETOR")->AsString();
  }
};

std::string SearchText(const std::string& condition, const std::string& order) {
  return "SELECT \n*\n  FROM TALM_SETORES\n WHERE \nCODUNIDADE=1 AND \n" + condition + "\n ORDER BY " +
         order + "\n";
}

} // namespace

// OK leaves the window on the row chosen, and the search's statement becomes
// the window's own: a cancel shows the search's rows again.
TEST_F(PesquisaCadastroTest, OKMakesTheSearchTheWindowsStatementOnTheChosenRow) {
  Run(
      [](TSetoresCad& window) {
        EXPECT_TRUE(window.Query->IsEmpty());
        window.actLocalizar->Execute();
        EXPECT_EQ(UMasterCad::SQLOriginal, SearchText("UPPER(DESCRICAO) LIKE UPPER('a%')", "DESCRICAO"));
        EXPECT_EQ(Identity(window), "ALMOX");
        window.ReopenWithSavedStatement();
        EXPECT_EQ(window.Query->RecordCount(), 3);
        window.Close();
      },
      [](TFpesqPadrao& search) {
        EXPECT_EQ(search.Caption(), "Localizar - Setores");
        Find(search, "DESCRICAO", "a");
        search.DBGrid1->selectRow(1);
        search.btnOK->click();
      });
}

// A search the database refuses (a field whose Origin names no column)
// leaves the query closed on the refused statement. Leaving the search by
// Fechar or by its close box gives the window its own statement back: it
// opens again without a further box.
TEST_F(PesquisaCadastroTest, LeavingAFailedSearchGivesTheWindowItsStatementBack) {
  struct TCase {
    const char* way;
    std::function<void(TFpesqPadrao&)> leave;
  };
  const TCase cases[] = {
      {"Fechar", [](TFpesqPadrao& search) { search.btnFechar->click(); }},
      {"the close box", [](TFpesqPadrao& search) { search.Widget()->close(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.way);
    Boxes.Shown.clear();
    Boxes.Answer(mrOk);
    Run(
        [](TSetoresCad& window) {
          window.QueryDESCRICAO->SetOrigin("DESCRICAO_X");
          window.actLocalizar->Execute();
          EXPECT_EQ(UMasterCad::SQLOriginal, SQLSetores);
          EXPECT_TRUE(window.Query->Active());
          EXPECT_TRUE(window.Query->IsEmpty());
          window.Close();
        },
        [&c](TFpesqPadrao& search) {
          Find(search, "DESCRICAO", "a");
          c.leave(search);
        });
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Text, "Valor inválido!");
  }
}
