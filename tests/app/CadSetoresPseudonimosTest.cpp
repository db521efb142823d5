// The sector window's pseudonyms: written inside the sector's transaction,
// those of a new sector under the key the database gave it.

#include "tests/app/CadSetoresFixture.h"

#include "framework/gui/QtScreen.h"
#include "oci-emulator/oci/TestHook.h"
#include "ui/MVConst.h"
#include "ui/MvSpeedButton.h"

#include <QColor>
#include <QImage>
#include <QTest>

#include <set>
#include <utility>

namespace {

// Makes the next fetch of two rows or more on the program's session fail.
void FailNextFetch() {
  auto* inject = reinterpret_cast<ociemu_inject_t*>(GetProcAddress(OCILibHandle, "ociemu_inject"));
  ASSERT_NE(inject, nullptr);
  ASSERT_EQ(inject(DM->Conexao->OCIConnection()->GetSvcCtx(), OciEmuFailInFetch, 1555), OCI_SUCCESS);
}

// A click of the mouse in the middle of the button.
void ClickWithTheMouse(TMvSpeedButton* button) {
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

} // namespace

// The pseudonym buttons are small flat speed buttons with a hand cursor, a
// glyph whose corners show the panel behind it and a hint; the mouse on each
// runs it while the sector is being edited.
TEST_F(CadSetoresTest, PseudonymButtonsAreFlatSpeedButtonsTheMouseRuns) {
  Run([&](TFcadSetores& window) {
    const std::pair<TMvSpeedButton*, const char*> buttons[] = {
        {window.SpeedButton10, "Novo"}, {window.SpeedButton19, "Salvar"}, {window.SpeedButton11, "Excluir"}};
    const QImage hand = CursorOfNumber(crHand).pixmap().toImage();
    for (const auto& [button, hint] : buttons) {
      SCOPED_TRACE(hint);
      EXPECT_TRUE(button->Flat());
      EXPECT_EQ(button->toolTip(), QString::fromUtf8(hint));
      EXPECT_EQ(button->Glyph().Width(), 16);
      EXPECT_EQ(button->cursor().pixmap().toImage(), hand);
      EXPECT_TRUE(button->isVisible());
      const QImage picture = button->grab().toImage();
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
          ASSERT_NE(QColor(picture.pixel(x, y)), QColor(255, 0, 255)) << x << "," << y;
    }

    Busca(window, "GAB");
    window.actEditar->Execute();
    ClickWithTheMouse(window.SpeedButton10);
    EXPECT_EQ(window.qryPseudonimos->State(), dsInsert);
    EXPECT_EQ(window.Panel6->maximumHeight(), 48);
    QTest::keyClicks(window.DBEdit3, "Chefia");
    ClickWithTheMouse(window.SpeedButton19);
    EXPECT_EQ(window.qryPseudonimos->State(), dsBrowse);
    EXPECT_EQ(window.Panel6->maximumHeight(), 8);
    EXPECT_EQ(Lista(window), (std::vector<std::string>{"Gabinete", "GR", "Chefia"}));
    ASSERT_TRUE(window.qryPseudonimos->Locate("DESCRICAO", Variant(std::string("GR")), 0));
    ClickWithTheMouse(window.SpeedButton11);
    EXPECT_EQ(Lista(window), (std::vector<std::string>{"Gabinete", "Chefia"}));
    window.actSalvar->Execute();
    window.Close();
  });
  EXPECT_EQ(Pseudonimos("2"), (std::vector<std::string>{"Chefia", "Gabinete"}));
}

TEST_F(CadSetoresTest, PseudonymsOfANewSectorGoUnderItsKey) {
  std::string codigo;
  Run([&](TFcadSetores& window) {
    NovoSetor(window, "NOVO");
    NovoPseudonimo(window, "Primeiro");
    NovoPseudonimo(window, "Segundo");
    codigo = window.QueryCODSETOR->AsString();
    EXPECT_EQ(window.QueryIDENTSETOR->AsString(), "NOVO");
    EXPECT_EQ(window.Query->State(), dsEdit);
    EXPECT_EQ(Depth(), 1);
    EXPECT_EQ(Lista(window), (std::vector<std::string>{"Primeiro", "Segundo"}));
    window.actSalvar->Execute();
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(window.QueryIDENTSETOR->AsString(), "NOVO") << "the window stays on the sector saved";
    window.Close();
  });
  EXPECT_EQ(Scalar("CODSETOR", "TALM_SETORES WHERE IDENTSETOR = 'NOVO'"), codigo);
  EXPECT_EQ(Pseudonimos(codigo), (std::vector<std::string>{"Primeiro", "Segundo"}));
  EXPECT_EQ(Count("TALM_SETORAPELIDOS WHERE CODSETOR = 0 OR CODSETOR IS NULL"), 0);
}

// The sector posted to give its pseudonyms a key goes when the user does not
// keep it: by Cancel, also when a delete left the window inside a transaction
// of its own, or by closing without saving. The depth is back to what New
// found, and the main window's next reconnect, which commits what is open,
// finds nothing of it.
TEST_F(CadSetoresTest, ANewSectorPostedForItsPseudonymsIsUndoneWhenNotSaved) {
  enum TWay { Cancel, CancelAfterDelete, CloseNotSaved };
  for (const TWay way : {Cancel, CancelAfterDelete, CloseNotSaved}) {
    SCOPED_TRACE(way);
    int depthAtNew = -1;
    Run([&](TFcadSetores& window) {
      if (way == CancelAfterDelete) {
        Busca(window, "ABRIGO");
        Boxes.Answer(mrYes);
        window.actExcluir->Execute();
      }
      depthAtNew = Depth();
      NovoSetor(window, "NOVO");
      NovoPseudonimo(window, "Primeiro");
      if (way == CloseNotSaved) {
        Boxes.Answer(mrNo);
      } else {
        window.actCancelar->Execute();
        EXPECT_TRUE(window.Query->IsEmpty());
        EXPECT_EQ(Depth(), depthAtNew);
      }
      window.Close();
    });
    EXPECT_EQ(Depth(), depthAtNew);
    DM->Conexao->Commit();
    EXPECT_EQ(Count("TALM_SETORES WHERE IDENTSETOR = 'NOVO'"), 0);
    EXPECT_EQ(Count("TALM_SETORAPELIDOS WHERE DESCRICAO = 'Primeiro'"), 0);
  }
}

TEST_F(CadSetoresTest, ASectorWhoseKeyCannotBeReadBackGetsNoPseudonym) {
  Boxes.Answer(mrOk);
  Run([&](TFcadSetores& window) {
    NovoSetor(window, "NOVO");
    FailNextFetch();
    window.SpeedButton10->Click();
    EXPECT_EQ(Boxes.Shown.back().Kind, mtError);
    EXPECT_EQ(Boxes.Shown.back().Text.rfind("ERRO: Não cadastrar possível SALVAR o registro atual.", 0), 0u);
    EXPECT_EQ(window.qryPseudonimos->State(), dsBrowse);
    EXPECT_EQ(window.Panel6->maximumHeight(), 8);
    EXPECT_EQ(Depth(), 0);
    window.Close();
  });
  EXPECT_EQ(Count("TALM_SETORES WHERE IDENTSETOR = 'NOVO'"), 0);
  EXPECT_EQ(Count("TALM_SETORAPELIDOS"), 4);
}

// Pseudonyms added and deleted in one edit, one of them added in that edit,
// stand or fall with the sector's Save or Cancel (the Cancel first: it
// leaves the database as it found it).
TEST_F(CadSetoresTest, PseudonymChangesGoWithTheSectorsSaveOrCancel) {
  for (const bool salvar : {false, true}) {
    SCOPED_TRACE(salvar ? "Save" : "Cancel");
    Run([&](TFcadSetores& window) {
      Busca(window, "GAB");
      window.actEditar->Execute();
      NovoPseudonimo(window, "Chefia");
      NovoPseudonimo(window, "Efemero");
      for (const char* texto : {"GR", "Efemero"}) {
        ASSERT_TRUE(window.qryPseudonimos->Locate("DESCRICAO", Variant(std::string(texto)), 0));
        window.SpeedButton11->Click();
      }
      EXPECT_EQ(Lista(window), (std::vector<std::string>{"Gabinete", "Chefia"}));
      salvar ? window.actSalvar->Execute() : window.actCancelar->Execute();
      window.Close();
    });
    EXPECT_EQ(Pseudonimos("2"), salvar ? (std::vector<std::string>{"Chefia", "Gabinete"})
                                       : (std::vector<std::string>{"GR", "Gabinete"}));
  }
}

TEST_F(CadSetoresTest, AnEmptyPseudonymIsNotSaved) {
  Boxes.Answer(mrOk);
  Run([&](TFcadSetores& window) {
    Busca(window, "GAB");
    window.actEditar->Execute();
    window.SpeedButton10->Click();
    EXPECT_EQ(window.Panel6->maximumHeight(), 48);
    window.SpeedButton19->Click();
    EXPECT_EQ(Boxes.Shown.back().Text, "Por favor, preencha o novo PSEUDÔNIMO.");
    EXPECT_EQ(Boxes.Shown.back().Kind, mtWarning);
    EXPECT_EQ(window.qryPseudonimos->State(), dsInsert);
    EXPECT_EQ(window.Panel6->maximumHeight(), 48);
    window.actCancelar->Execute();
    window.Close();
  });
  EXPECT_EQ(Pseudonimos("2"), (std::vector<std::string>{"GR", "Gabinete"}));
}

TEST_F(CadSetoresTest, PseudonymButtonsDoNothingWhileBrowsing) {
  Run([&](TFcadSetores& window) {
    Busca(window, "GAB");
    for (TMvSpeedButton* button : {window.SpeedButton10, window.SpeedButton19, window.SpeedButton11})
      button->Click();
    window.DBGrid1->OnDblClick(window.DBGrid1);
    EXPECT_EQ(window.qryPseudonimos->State(), dsBrowse);
    EXPECT_EQ(window.Panel6->maximumHeight(), 8);
    EXPECT_EQ(Lista(window), (std::vector<std::string>{"Gabinete", "GR"}));
    window.Close();
  });
  EXPECT_EQ(Pseudonimos("2"), (std::vector<std::string>{"GR", "Gabinete"}));
}

// Collapsed, the entry row is a plain strip: nothing of the label or the
// field it holds shows, cut in half. Open, it shows both.
TEST_F(CadSetoresTest, TheCollapsedEntryRowShowsNothingOfWhatItHolds) {
  // The colours inside the row's frame.
  auto colours = [](TPanel& row) {
    const QImage picture = row.grab().toImage();
    const int frame = row.frameWidth();
    std::set<QRgb> seen;
    for (int y = frame; y < picture.height() - frame; ++y)
      for (int x = frame; x < picture.width() - frame; ++x)
        seen.insert(picture.pixel(x, y));
    return seen.size();
  };
  Run([&](TFcadSetores& window) {
    EXPECT_EQ(colours(*window.Panel6), 1u) << "on opening";
    Busca(window, "GAB");
    window.actEditar->Execute();
    window.SpeedButton10->Click();
    EXPECT_TRUE(window.DBEdit3->isVisible());
    EXPECT_GT(colours(*window.Panel6), 1u) << "while a pseudonym is typed";
    QTest::keyClicks(window.DBEdit3, "Chefia");
    window.SpeedButton19->Click();
    EXPECT_EQ(colours(*window.Panel6), 1u) << "after the pseudonym's Save";
    window.actCancelar->Execute();
    window.Close();
  });
}
