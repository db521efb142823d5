// The search window over the sector register: the statement each kind of
// field and option writes, what it finds within the unit, values that try to
// leave their literal, the window after a search with and without rows, and
// the field list after a box.

#include "tests/app/PesquisaFixture.h"

#include "framework/base/FormatSettings.h"
#include "tests/support/MessageOf.h"

#include <QWidget>

#include <algorithm>

namespace {

struct TStatementCase {
  const char* entry;
  const char* value;
  bool exata;
  bool maiusculas;
  const char* condition;
  const char* order;
  std::vector<std::string> found;
};

} // namespace

TEST_F(PesquisaTest, EachKindOfFieldAndOptionWritesItsConditionAndFindsWithinTheUnit) {
  // CODSETOR (a number) and DATAINCLUSAO (a date) made searchable as well.
  Setores->FieldByName("CODSETOR")->SetTag(2);
  Setores->FieldByName("DATAINCLUSAO")->SetTag(3);
  const std::vector<TStatementCase> cases = {
      {"IDENTSETOR", "ab", false, false, "UPPER(IDENTSETOR) LIKE UPPER('ab%')", "IDENTSETOR", {"ABRIGO"}},
      {"IDENTSETOR", "AB", false, true, "IDENTSETOR LIKE 'AB%'", "IDENTSETOR", {"ABRIGO"}},
      {"IDENTSETOR", "ab", false, true, "IDENTSETOR LIKE 'ab%'", "IDENTSETOR", {}},
      {"IDENTSETOR", "den", true, false, "UPPER(IDENTSETOR) = UPPER('den')", "IDENTSETOR", {"DEN"}},
      {"IDENTSETOR", "DEN", true, true, "IDENTSETOR='DEN'", "IDENTSETOR", {"DEN"}},
      {"DESCRICAO",
       "a",
       false,
       false,
       "UPPER(DESCRICAO) LIKE UPPER('a%')",
       "DESCRICAO",
       {"ABRIGO", "ALMOX", "ANTIGO"}},
      // Outside the unit: the filter keeps them out.
      {"DESCRICAO",
       "biblioteca",
       false,
       false,
       "UPPER(DESCRICAO) LIKE UPPER('biblioteca%')",
       "DESCRICAO",
       {}},
      {"CODSETOR", "4", false, false, "CODSETOR = 4", "CODSETOR", {"DEN"}},
      {"CODSETOR", "004", true, true, "CODSETOR = 4", "CODSETOR", {"DEN"}},
      {"CODSETOR", "9", false, false, "CODSETOR = 9", "CODSETOR", {}},
      // A pasted number in the workstation's notation reaches SQL in its own.
      {"CODSETOR", "2,5", false, false, "CODSETOR = 2.5", "CODSETOR", {}},
      {"CODSETOR", "-1234567,125", false, false, "CODSETOR = -1234567.125", "CODSETOR", {}},
      {"DATAINCLUSAO", "10/05/1999", false, false, "DATAINCLUSAO = '10/05/1999'", "DATAINCLUSAO", {"ALMOX"}},
  };
  for (const TStatementCase& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " " + c.value);
    if (c.found.empty()) Boxes.Answer(mrOk);
    std::vector<std::string> lines, found;
    Search([&](TFpesqPadrao& window) {
      Find(window, c.entry, c.value, c.exata, c.maiusculas);
      lines = Lines();
      found = Found();
      window.actCancelar->Execute();
    });
    EXPECT_EQ(lines, SearchLines(c.condition, c.order));
    EXPECT_EQ(found, c.found);
    if (c.found.empty()) {
      EXPECT_EQ(Boxes.Shown.back().Text, "A pesquisa não encontrou ocorrências!");
    }
  }
}

// A field of whole numbers: its value is written as the number read.
TEST_F(PesquisaTest, AnIntegerFieldIsSearchedByTheNumberRead) {
  Exec("CREATE TABLE TESTE_SALAS (NUMERO NUMBER(5), NOME VARCHAR2(20), CODUNIDADE NUMBER)");
  Exec("INSERT INTO TESTE_SALAS VALUES (12, 'Sala doze', 1)");
  Exec("INSERT INTO TESTE_SALAS VALUES (12, 'Outra doze', 2)");
  TOraQuery salas(nullptr);
  salas.SetSession(DM->Conexao);
  salas.SQL().SetText("SELECT * FROM TESTE_SALAS WHERE 0=1");
  AddField<TIntegerField>(salas, "NUMERO", 2)->SetOrigin("NUMERO");
  salas.Open();

  std::string condition;
  Modals.Expect([&](TForm& form) {
    auto& window = dynamic_cast<TFpesqPadrao&>(form);
    Type(window, " +012 ");
    window.btnLocalizar->click();
    condition = salas.SQL().Strings(5);
    window.actOK->Execute();
  });
  AbrePesquisa(&salas, salas.SQL().Text(), "TESTE_SALAS", "NUMERO, NOME", "CODUNIDADE=1 AND ", "Salas");
  FreeWindows();
  EXPECT_EQ(condition, "NUMERO = 12");
  EXPECT_EQ(salas.SQL().Strings(1), "NUMERO, NOME") << "the select list";
  EXPECT_EQ(salas.RecordCount(), 1);
}

// Values that are not what their field holds never reach the database: the
// query keeps the last result.
TEST_F(PesquisaTest, AValueThatDoesNotConvertIsInvalidAndLeavesTheQueryAsItWas) {
  Setores->FieldByName("CODSETOR")->SetTag(2);
  Setores->FieldByName("DATAINCLUSAO")->SetTag(2);
  struct TCase {
    const char* entry;
    const char* value;
  };
  for (const TCase& c : {TCase{"CODSETOR", "4a"}, TCase{"CODSETOR", "1e999"}, TCase{"CODSETOR", "2.5"},
                         TCase{"DATAINCLUSAO", "31/02/2001"}, TCase{"DATAINCLUSAO", "ontem"}}) {
    SCOPED_TRACE(std::string(c.entry) + " " + c.value);
    Boxes.Answer(mrOk);
    std::vector<std::string> before, after;
    Search([&](TFpesqPadrao& window) {
      Find(window, "IDENTSETOR", "AB");
      before = Lines();
      Find(window, c.entry, c.value);
      after = Lines();
      EXPECT_EQ(Found(), std::vector<std::string>{"ABRIGO"});
      window.actCancelar->Execute();
    });
    EXPECT_EQ(after, before);
    EXPECT_EQ(Boxes.Shown.back().Kind, mtError);
    EXPECT_EQ(Boxes.Shown.back().Text, "Valor inválido!");
  }
}

// Quotes in a value stay inside its literal: the value is searched for as
// it stands and can never widen the search beyond the unit. The LIKE
// wildcards keep their meaning.
TEST_F(PesquisaTest, AValueIsAlwaysTextInsideItsLiteral) {
  Exec("INSERT INTO TALM_SETORES (IDENTSETOR, DESCRICAO, DATAINCLUSAO, PERTENCE, CODUNIDADE) "
       "VALUES ('COPA', 'Copa d''Água', SYSDATE, 'NAO', 1)");
  const std::vector<std::string> unit = {"ABRIGO", "ALMOX", "ANTIGO", "COPA", "DEN", "GAB", "PROEN", "REIT"};
  struct TCase {
    const char* value;
    bool exata;
    bool maiusculas;
    const char* condition;
    std::vector<std::string> found;
  };
  const std::vector<TCase> cases = {
      {"copa d'", false, false, "UPPER(DESCRICAO) LIKE UPPER('copa d''%')", {"COPA"}},
      {"Copa d'Água", true, true, "DESCRICAO='Copa d''Água'", {"COPA"}},
      {"x') OR 1=1 OR UPPER(DESCRICAO) LIKE UPPER('",
       false,
       false,
       "UPPER(DESCRICAO) LIKE UPPER('x'') OR 1=1 OR UPPER(DESCRICAO) LIKE UPPER(''%')",
       {}},
      {"x' OR 'a'='a", true, true, "DESCRICAO='x'' OR ''a''=''a'", {}},
      {"%", false, false, "UPPER(DESCRICAO) LIKE UPPER('%%')", unit},
      {"", false, false, "UPPER(DESCRICAO) LIKE UPPER('%')", unit},
      {"_opa%", false, false, "UPPER(DESCRICAO) LIKE UPPER('_opa%%')", {"COPA"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.value);
    if (c.found.empty()) Boxes.Answer(mrOk);
    std::vector<std::string> lines, found;
    Search([&](TFpesqPadrao& window) {
      Find(window, "DESCRICAO", c.value, c.exata, c.maiusculas);
      lines = Lines();
      found = Found();
      window.actCancelar->Execute();
    });
    EXPECT_EQ(lines, SearchLines(c.condition, "DESCRICAO"));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.found);
  }
}

TEST_F(PesquisaTest, AnEmptyValueForAnExactSearchIsRefusedWithoutSearching) {
  Boxes.Answer(mrOk);
  Search([&](TFpesqPadrao& window) {
    Find(window, "IDENTSETOR", "", true);
    EXPECT_EQ(Lines(), std::vector<std::string>({"select *", "from TALM_SETORES", "where 0=1",
                                                 "-- where codsetor = (select MAX(codsetor) codsetor from "
                                                 "talm_setores)",
                                                 "--order by descricao"}));
    window.actCancelar->Execute();
  });
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Kind, mtWarning);
  EXPECT_EQ(Boxes.Shown[0].Text, "Digite algum valor para pesquisa.");
}

// Rows: the grid shows the searchable columns only and the window opens to
// show it; no rows: the window shrinks back and OK is refused.
TEST_F(PesquisaTest, TheWindowFollowsWhetherTheSearchFoundRows) {
  Boxes.Answer(mrOk); // nothing found
  Boxes.Answer(mrOk); // OK refused
  Search([&](TFpesqPadrao& window) {
    EXPECT_EQ(window.Caption(), "Localizar - Setores");
    EXPECT_EQ(window.Widget()->height(), 158);
    EXPECT_FALSE(window.actLocalizarProxima->Enabled());
    EXPECT_FALSE(window.actDetalhes->Enabled());

    Find(window, "DESCRICAO", "a");
    EXPECT_EQ(window.Widget()->height(), 350);
    EXPECT_EQ(window.actDetalhes->Caption(), "Mais Detalhes <<<");
    EXPECT_TRUE(window.actLocalizarProxima->Enabled());
    std::vector<std::string> shown;
    for (int i = 0; i < window.DBGrid1->ColumnCount(); ++i)
      if (window.DBGrid1->Columns(i).Visible()) shown.push_back(window.DBGrid1->Columns(i).Title());
    EXPECT_EQ(shown, std::vector<std::string>({"IDENTSETOR", "DESCRICAO"}));
    window.btnDetalhes->click();
    EXPECT_EQ(window.Widget()->height(), 178);
    EXPECT_EQ(window.actDetalhes->Caption(), "Mais Detalhes >>>");
    Find(window, "DESCRICAO", "ar");
    EXPECT_EQ(window.Widget()->height(), 350) << "a search with rows opens the details again";

    Find(window, "DESCRICAO", "zzz");
    EXPECT_EQ(window.Widget()->height(), 158);
    EXPECT_EQ(window.actDetalhes->Caption(), "Mais Detalhes >>>");
    EXPECT_FALSE(window.actLocalizarProxima->Enabled());
    EXPECT_FALSE(window.actDetalhes->Enabled());
    window.btnOK->click();
    EXPECT_EQ(window.ModalResult(), mrNone) << "OK refused";
    window.actCancelar->Execute();
  });
  ASSERT_EQ(Boxes.Shown.size(), 2u);
  EXPECT_EQ(Boxes.Shown[0].Kind, mtInformation);
  EXPECT_EQ(Boxes.Shown[0].Text, "A pesquisa não encontrou ocorrências!");
  EXPECT_EQ(Boxes.Shown[1].Kind, mtWarning);
  EXPECT_EQ(Boxes.Shown[1].Text, "Atenção! É necessário escolher um ítem.");
}

// Every box brings the window back on top, which lists the fields again:
// each once, the first one chosen.
TEST_F(PesquisaTest, AfterABoxEachSearchableFieldIsListedOnceAndTheFirstIsChosen) {
  Setores->FieldByName("IDENTSETOR")->SetDisplayLabel("Identificação");
  Boxes.Answer(mrOk);
  Search([&](TFpesqPadrao& window) {
    Find(window, "DESCRICAO", "zzz");
    ASSERT_EQ(window.ComboBox2->count(), 2);
    EXPECT_EQ(window.ComboBox2->itemText(0).toStdString(), "Identificação");
    EXPECT_EQ(window.ComboBox2->itemText(1).toStdString(), "DESCRICAO");
    EXPECT_EQ(window.ComboBox2->currentIndex(), 0);
    EXPECT_EQ(UpesqPadrao::IndiceCampos, std::vector<int>({1, 2}));
    window.actCancelar->Execute();
  });
}

// Next walks the result and offers to start again at its end.
TEST_F(PesquisaTest, NextWalksTheResultAndOffersToStartAgain) {
  Boxes.Answer(mrNo);
  Boxes.Answer(mrYes);
  std::vector<std::string> seen;
  Search([&](TFpesqPadrao& window) {
    Find(window, "DESCRICAO", "a");
    seen.push_back(Current());
    for (int i = 0; i < 4; ++i) {
      window.actLocalizarProxima->Execute();
      seen.push_back(Current());
    }
    window.actOK->Execute();
  });
  EXPECT_EQ(seen, std::vector<std::string>({"ABRIGO", "ALMOX", "ANTIGO", "ANTIGO", "ABRIGO"}));
  ASSERT_EQ(Boxes.Shown.size(), 2u);
  EXPECT_EQ(Boxes.Shown[0].Kind, mtConfirmation);
  EXPECT_EQ(Boxes.Shown[0].Text, "Não há mais registros. Deseja voltar ao início?");
}

TEST_F(PesquisaTest, AQueryWithoutASearchableFieldOrNotAnOracleQueryOpensNoWindow) {
  Setores->FieldByName("IDENTSETOR")->SetTag(1);
  Setores->FieldByName("DESCRICAO")->SetTag(0);
  EXPECT_EQ(MessageOf<Exception>([&] { AbrePesquisa(Setores.get(), "", "TALM_SETORES", "", "", "Setores"); }),
            "A consulta de Setores não tem campo de pesquisa (Tag 2 ou mais).");
  EXPECT_EQ(MessageOf<Exception>([&] { AbrePesquisa(nullptr, "", "TALM_SETORES", "", "", "Setores"); }),
            "A pesquisa precisa de uma consulta Oracle (TOraQuery).");
  EXPECT_EQ(FpesqPadrao, nullptr);
}

// A result whose second column is titled "Nº do Tombo" gets it 100 wide;
// when that column is the field component QueryNRTOMBO (the asset windows'
// tombo number), its own width of 80 wins.
TEST_F(PesquisaTest, ATomboNumberColumnGetsItsWidth) {
  Exec("CREATE TABLE TESTE_BENS (DESCRICAO VARCHAR2(40), NRTOMBO NUMBER, CODUNIDADE NUMBER)");
  Exec("INSERT INTO TESTE_BENS VALUES ('Mesa', 1234, 1)");
  for (const char* name : {"QueryTOMBO", "QueryNRTOMBO"}) {
    SCOPED_TRACE(name);
    TOraQuery bens(nullptr);
    bens.SetSession(DM->Conexao);
    bens.SQL().SetText("SELECT * FROM TESTE_BENS WHERE 0=1");
    AddField<TStringField>(bens, "DESCRICAO", 2, 40)->SetOrigin("DESCRICAO");
    auto* tombo = AddField<TFloatField>(bens, "NRTOMBO", 2);
    tombo->SetName(name);
    tombo->SetDisplayLabel("Nº do Tombo");
    bens.Open();
    int width = 0;
    Modals.Expect([&](TForm& form) {
      auto& window = dynamic_cast<TFpesqPadrao&>(form);
      Find(window, "DESCRICAO", "m");
      width = window.DBGrid1->Columns(1).Width();
      EXPECT_EQ(window.DBGrid1->Columns(1).Alignment(), Qt::AlignLeft | Qt::AlignVCenter);
      window.actOK->Execute();
    });
    AbrePesquisa(&bens, bens.SQL().Text(), "TESTE_BENS", "", "CODUNIDADE=1 AND ", "Bens");
    FreeWindows();
    EXPECT_EQ(width, std::string(name) == "QueryNRTOMBO" ? 80 : 100);
  }
}
