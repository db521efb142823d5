// The sector window: the level rule, a new sector's defaults, the
// inactivation guard, the close question and the status controls.

#include "tests/app/CadSetoresFixture.h"

#include "app/UOrganograma.h"

// The level is kept only for a sector in the chart, trimmed and ending in ".";
// blanks alone pass as a level and become ".".
TEST_F(CadSetoresTest, SavingAppliesTheLevelRule) {
  struct TCase {
    const char* Pertence;
    const char* Digitado;
    const char* Gravado;
  };
  const TCase cases[] = {
      {"SIM", " 1.2 ", "1.2."},
      {"SIM", "1.2.", "1.2."},
      {"SIM", "   ", "."},
      {"SIM", "1.2.3.4.5.6.78", "1.2.3.4.5.6.78."},
      {"SIM", "1.2.3.4.5.6.78.", "1.2.3.4.5.6.78."},
      {"NAO", "3.", "<null>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Pertence) + " '" + c.Digitado + "'");
    Run([&](TFcadSetores& window) {
      Busca(window, "DEN");
      window.actEditar->Execute();
      window.QueryPERTENCE->SetAsString(c.Pertence);
      window.QueryNIVEL->SetAsString(c.Digitado);
      EXPECT_EQ(window.DBEdit4->isHidden(), std::string(c.Pertence) == "NAO");
      window.actSalvar->Execute();
      EXPECT_FALSE(window.PainelDados->isEnabled());
      window.Close();
    });
    EXPECT_EQ(Scalar("NIVEL", "TALM_SETORES WHERE CODSETOR = 4"), c.Gravado);
  }
}

// A sector in the chart is not saved without a level, nor with one that
// does not fit its field together with the final point.
TEST_F(CadSetoresTest, AChartSectorWithoutALevelThatFitsIsNotSaved) {
  struct TCase {
    const char* Digitado; // null: no level
    const char* Aviso;
  };
  const TCase cases[] = {
      {nullptr, "TODO SETOR QUE PERTENTE AO ORGANOGRAMA DEVE TER UM NÍVEL"},
      {"1.2.3.4.5.6.789", "O NÍVEL, COM O PONTO FINAL, DEVE TER NO MÁXIMO 15 CARACTERES"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Aviso);
    Boxes.Shown.clear();
    Boxes.Answer(mrOk);
    Run([&](TFcadSetores& window) {
      Busca(window, "DEN");
      window.actEditar->Execute();
      if (c.Digitado)
        window.QueryNIVEL->SetAsString(c.Digitado);
      else
        window.QueryNIVEL->Clear();
      window.actSalvar->Execute();
      ASSERT_EQ(Boxes.Shown.size(), 1u);
      EXPECT_EQ(Boxes.Shown.back().Text, c.Aviso);
      EXPECT_EQ(Boxes.Shown.back().Kind, mtWarning);
      EXPECT_EQ(window.Query->State(), dsEdit);
      EXPECT_TRUE(window.PainelDados->isEnabled());
      window.actCancelar->Execute();
      window.Close();
    });
    EXPECT_EQ(Scalar("NIVEL", "TALM_SETORES WHERE CODSETOR = 4"), "1.2.1.");
  }
}

// A new sector is active and of the session's unit, both shown read-only;
// after a search the status shows as the combo, so that it can be changed.
// The chart button, on the data panel, shows the organisation chart over the
// sector window being edited.
TEST_F(CadSetoresTest, TheChartButtonShowsTheChart) {
  bool chart = false;
  Run([&](TFcadSetores& window) {
    window.actNovo->Execute();
    Modals.Expect([&](TForm& form) {
      chart = dynamic_cast<TFOrganograma*>(&form) != nullptr;
      form.Close();
    });
    window.BtnOrganograma->click();
    window.actCancelar->Execute();
    window.Close();
  });
  EXPECT_TRUE(chart);
}

TEST_F(CadSetoresTest, ANewSectorIsActiveInTheSessionsUnit) {
  Run([&](TFcadSetores& window) {
    EXPECT_FALSE(window.PainelDados->isEnabled());
    NovoSetor(window, "NOVO");
    EXPECT_TRUE(window.PainelDados->isEnabled());
    EXPECT_TRUE(window.DBComboBoxSituacao->isHidden());
    EXPECT_FALSE(window.DBEditSituacao->isHidden());
    window.actSalvar->Execute();
    Busca(window, "GAB");
    EXPECT_FALSE(window.DBComboBoxSituacao->isHidden());
    EXPECT_TRUE(window.DBEditSituacao->isHidden());
    window.Close();
  });
  EXPECT_EQ(Scalar("SITUACAO || '/' || CODUNIDADE", "TALM_SETORES WHERE IDENTSETOR = 'NOVO'"), "ATIVO/1");
  EXPECT_GE(std::stoi(Scalar("CODSETOR", "TALM_SETORES WHERE IDENTSETOR = 'NOVO'")), 1001);
}

// Staff first, then assets; a refusal puts "ATIVO" back into the field too,
// so Save keeps the sector active.
TEST_F(CadSetoresTest, ASectorWithStaffOrAssetsCannotBeMadeInactive) {
  const std::string staff = "EXISTEM SERVIDORES LOTADOS NESTE SETOR.";
  const std::string assets = "EXISTEM BENS MÓVEIS CADASTRADOS NESTE SETOR.";
  struct TCase {
    const char* Ident;
    const char* Codigo;
    std::vector<std::string> Caixas;
    const char* Gravado;
  };
  const TCase cases[] = {
      {"REIT", "1", {staff}, "ATIVO"},
      {"GAB", "2", {assets}, "ATIVO"},
      {"ALMOX", "6", {staff, assets}, "ATIVO"},
      {"ABRIGO", "7", {}, "INATIVO"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Ident);
    Boxes.Shown.clear();
    for (std::size_t i = 0; i < c.Caixas.size(); ++i)
      Boxes.Answer(mrOk);
    Run([&](TFcadSetores& window) {
      Busca(window, c.Ident);
      window.actEditar->Execute();
      emit window.DBComboBoxSituacao->activated(1);
      EXPECT_EQ(window.DBComboBoxSituacao->currentText().toStdString(), c.Gravado);
      window.actSalvar->Execute();
      window.Close();
    });
    std::vector<std::string> caixas;
    for (const TMessageBox& box : Boxes.Shown) {
      EXPECT_EQ(box.Kind, mtCustom);
      caixas.push_back(box.Text.substr(0, box.Text.find('\r')));
    }
    EXPECT_EQ(caixas, c.Caixas);
    EXPECT_EQ(Scalar("SITUACAO", std::string("TALM_SETORES WHERE CODSETOR = ") + c.Codigo), c.Gravado);
  }
}

// Yes to the close question saves as Save does, level rule included; a Save
// that refuses keeps the window open.
TEST_F(CadSetoresTest, YesOnClosingSavesByThisWindowsRules) {
  Boxes.Answer(mrYes);
  Run([&](TFcadSetores& window) {
    Busca(window, "DEN");
    window.actEditar->Execute();
    window.QueryNIVEL->SetAsString(" 7 ");
    window.Close();
  });
  EXPECT_EQ(Scalar("NIVEL", "TALM_SETORES WHERE CODSETOR = 4"), "7.");

  Boxes.Answer(mrYes);
  Boxes.Answer(mrOk); // no level
  bool reaberta = false;
  Run([&](TFcadSetores& window) {
    Busca(window, "DEN");
    window.actEditar->Execute();
    window.QueryNIVEL->Clear();
    // The session that follows when the window refuses to close.
    Modals.Expect([&](TForm&) {
      reaberta = true;
      EXPECT_EQ(window.Query->State(), dsEdit);
      window.actCancelar->Execute();
      window.Close();
    });
    window.Close();
  });
  EXPECT_TRUE(reaberta) << "the window closed although its Save refused";
  EXPECT_EQ(Scalar("NIVEL", "TALM_SETORES WHERE CODSETOR = 4"), "7.");
}

TEST_F(CadSetoresTest, TheMainMenuOpensTheWindow) {
  ASSERT_TRUE(FPrincipal->PRINCIPAL_CadSetores->Enabled());
  std::string caption;
  Modals.Expect([&](TForm& form) {
    caption = form.Caption();
    EXPECT_EQ(&form, FcadSetores);
    form.Close();
  });
  FPrincipal->PRINCIPAL_CadSetores->Execute();
  FreeWindows();
  EXPECT_EQ(caption, "Cadastro de Setores");
  EXPECT_EQ(FcadSetores, nullptr);
}
