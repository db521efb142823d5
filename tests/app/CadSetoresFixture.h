#pragma once
// The sector window on a fresh demo database, for a session in unit 1
// (Reitoria: REIT with staff, GAB with assets and the pseudonyms "Gabinete"
// and "GR", PROEN, DEN at level 1.2.1., ALMOX with both staff and assets,
// ABRIGO with neither, ANTIGO inactive). The window runs as the main menu
// opens it: created, it shows itself modally, and the test acts as the user
// inside that session.

#include "app/UcadSetores.h"
#include "app/UpesqPadrao.h"
#include "dataaccess/oracle/OraQuery.h"
#include "framework/base/DateTime.h"
#include "framework/data/Fields.h"
#include "framework/gui/Actions.h"
#include "framework/gui/DBControls.h"
#include "framework/gui/StdControls.h"
#include "tests/app/PesquisaFixture.h"
#include "tests/app/ProgramFixture.h"
#include "ui/MvSpeedButton.h"

#include <QTest>

#include <functional>
#include <string>
#include <vector>

class CadSetoresTest : public ProgramTest {
protected:
  void SetUp() override {
    ProgramTest::SetUp();
    CreateFrame(1);
  }

  using TScript = std::function<void(TFcadSetores&)>;

  // The script acts inside the window's modal session. A script that makes
  // the window refuse to close expects the session that follows itself,
  // after any search it runs.
  void Run(TScript script) {
    Modals.Expect([script](TForm& form) { script(dynamic_cast<TFcadSetores&>(form)); });
    Application.CreateForm(FcadSetores);
    FreeWindows();
  }

  // The search for one sector by its identification, chosen with OK.
  void Busca(TFcadSetores& window, const std::string& ident) {
    Modals.Expect([ident](TForm& form) {
      auto& search = dynamic_cast<TFpesqPadrao&>(form);
      Find(search, "IDENTSETOR", ident, true);
      search.actOK->Execute();
    });
    window.actLocalizar->Execute();
    ASSERT_EQ(window.QueryIDENTSETOR->AsString(), ident);
  }

  // A new sector outside the chart, as a user fills it.
  static void NovoSetor(TFcadSetores& window, const std::string& ident) {
    window.actNovo->Execute();
    window.QueryIDENTSETOR->SetAsString(ident);
    window.QueryDESCRICAO->SetAsString("Setor " + ident);
    window.QueryDATAINCLUSAO->SetAsDateTime(EncodeDate(2026, 12, 13));
    window.QueryPERTENCE->SetAsString("NAO");
  }

  // A pseudonym as a user adds it: New, the text typed, Save.
  static void NovoPseudonimo(TFcadSetores& window, const char* texto) {
    window.SpeedButton10->Click();
    QTest::keyClicks(window.DBEdit3, texto);
    window.SpeedButton19->Click();
  }

  // The pseudonyms of the window's list, in its order.
  static std::vector<std::string> Lista(TFcadSetores& window) {
    std::vector<std::string> lista;
    TOraQuery& query = *window.qryPseudonimos;
    for (query.First(); !query.Eof(); query.Next())
      lista.push_back(query.FieldByName("DESCRICAO")->AsString());
    return lista;
  }

  // The pseudonyms a second session sees under a sector, by text.
  std::vector<std::string> Pseudonimos(const std::string& codsetor) {
    TOraQuery query(nullptr);
    query.SetSession(&Second());
    query.SQL().SetText("SELECT DESCRICAO FROM TALM_SETORAPELIDOS WHERE CODSETOR = " + codsetor +
                        " ORDER BY DESCRICAO");
    std::vector<std::string> textos;
    for (query.Open(); !query.Eof(); query.Next())
      textos.push_back(query.FieldByName("DESCRICAO")->AsString());
    return textos;
  }

  static int Depth() { return DM->Conexao->Tag(); }
};
