// The organisation chart window on the demo database, opened from the main
// menu.

#include "app/UOrganograma.h"
#include "framework/gui/Actions.h"
#include "framework/gui/DBGrid.h"
#include "framework/gui/PageControl.h"
#include "framework/gui/StdControls.h"
#include "framework/gui/TreeView.h"
#include "tests/app/ProgramFixture.h"
#include "tests/support/TreeOutline.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

// The grid's rows, one column's texts each.
std::vector<std::string> Coluna(const TDBGrid& grade, int coluna) {
  // Each model row gives one string, the display data of the given column.
  std::vector<std::string> textos;
  for (int linha = 0; linha < grade.model()->rowCount(); ++linha)
    textos.push_back(grade.model()->index(linha, coluna).data().toString().toStdString());
  return textos;
}

// Nodes are walked in GetFirstNode/GetNext order, and the centre of the first node with that text
// is returned. If no node matches, the test is marked failed and a default point is returned.
QPoint PontoDe(const TTreeView& arvore, const std::string& texto) {
  for (TTreeNode* no = arvore.Items().GetFirstNode(); no; no = no->GetNext())
    if (no->Text() == texto) return arvore.visualItemRect(no).center();
  ADD_FAILURE() << "no node " << texto;
  return {};
}

} // namespace

// Chart sectors of every unit whatever their status; on the second page the
// active sectors outside the chart, of every unit too.
TEST_F(ProgramTest, TheMenuOpensTheChartOfTheDemoSectors) {
  // Sector 4 is made inactive before the frame opens, so the chart can be shown to list sectors
  // whatever their status.
  Exec("UPDATE TALM_SETORES SET SITUACAO = 'INATIVO' WHERE CODSETOR = 4");
  CreateFrame();
  FPrincipal->Show();
  ASSERT_TRUE(FPrincipal->PRINCIPAL_ListarSetores->Enabled());

  // The script is registered before Execute and runs while the chart is shown modally. It has to
  // close the window so that Execute returns.
  Modals.Expect([](TForm& form) {
    auto& janela = dynamic_cast<TFOrganograma&>(form);
    EXPECT_EQ(&janela, FOrganograma);
    EXPECT_EQ(janela.Caption(), "Setores do Talmora");
    EXPECT_EQ(janela.PageControl1->ActivePage(), janela.TabSheet1);
    EXPECT_EQ(janela.TabSheet1->Caption(), "SETORES DO ORGANOGRAMA");
    EXPECT_EQ(janela.Label1->text().toStdString(), "Setores pertencentes ao organograma");
    EXPECT_EQ(janela.TabSheet2->Caption(), "NÃO PERTENCE AO ORGANOGRAMA");
    EXPECT_EQ(janela.Label2->text().toStdString(), "Setores não pertencentes ao organograma");

    const TTreeView& arvore = *janela.Organograma;
    // Each level is indented two spaces further. Under the school root, sectors appear with their
    // level number, description and unit.
    EXPECT_EQ(Outline(arvore), (std::vector<std::string>{
                                   "ESCOLA TALMORA",
                                   "  1. Reitoria (REITORIA)",
                                   "    1.1. Gabinete da Reitoria (REITORIA)",
                                   "    1.2. Pró-Reitoria de Ensino (REITORIA)",
                                   "      1.2.1. Departamento de Ensino (REITORIA)",
                                   "  2. Direção Geral do Campus Centro (CAMPUS CENTRO)",
                               }));
    ASSERT_NE(arvore.Selected(), nullptr);
    EXPECT_EQ(arvore.Selected()->Text(), "ESCOLA TALMORA") << "no sector has the level 0.";
    // The root is both selected and expanded when the chart opens.
    EXPECT_TRUE(arvore.Selected()->Expanded());
    EXPECT_EQ(arvore.Indent(), 25);

    const TDBGrid& grade = *janela.DBGrid1;
    ASSERT_EQ(grade.ColumnCount(), 5);
    struct TColuna {
      std::string campo, titulo;
      int largura;
      Qt::Alignment alinhamento;
    };
    const std::vector<TColuna> colunas{{"IDENTSETOR", "Ident. Setor", 0, Qt::AlignLeft},
                                       {"DESCRICAO", "Descrição", 300, Qt::AlignLeft},
                                       {"RAMAL", "Ramal", 40, Qt::AlignHCenter},
                                       {"SALA", "Sala", 40, Qt::AlignHCenter},
                                       {"EMAIL", "Email", 140, Qt::AlignLeft}};
    // The index i runs over the five expected columns. A width of 0 leaves the first column's
    // width unchecked, and only the horizontal alignment bits are compared.
    for (int i = 0; i < 5; ++i) {
      const TColuna& esperada = colunas[static_cast<std::size_t>(i)];
      SCOPED_TRACE(esperada.campo);
      TColumn& coluna = grade.Columns(i);
      EXPECT_EQ(coluna.FieldName(), esperada.campo);
      EXPECT_EQ(coluna.Title(), esperada.titulo);
      if (esperada.largura > 0) {
        EXPECT_EQ(coluna.Width(), esperada.largura);
      }
      EXPECT_EQ(coluna.Alignment() & Qt::AlignHorizontal_Mask, esperada.alinhamento);
    }
    // The second page lists sectors from every unit, in description order, and the identities in
    // column 0 follow the same order.
    EXPECT_EQ(Coluna(grade, 1),
              (std::vector<std::string>{"Abrigo de Veículos", "Almoxarifado", "Biblioteca do Campus Centro",
                                        "Secretaria do Campus Norte"}));
    EXPECT_EQ(Coluna(grade, 0), (std::vector<std::string>{"ABRIGO", "ALMOX", "BIBC", "SECN"}));
    janela.Close();
  });
  FPrincipal->PRINCIPAL_ListarSetores->Execute();
  // After FreeWindows the global FOrganograma must be null again.
  FreeWindows();
  EXPECT_EQ(FOrganograma, nullptr);
}

// A right click selects the node under the mouse; a double click does nothing
// more than the tree's own opening and closing.
TEST_F(ProgramTest, ARightClickInTheChartSelectsTheNodeUnderIt) {
  CreateFrame();
  FPrincipal->Show();
  Modals.Expect([](TForm& form) {
    auto& janela = dynamic_cast<TFOrganograma&>(form);
    TTreeView& arvore = *janela.Organograma;
    // The window must be exposed so that visualItemRect gives real positions to click at.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.Widget()));
    const std::string reitoria = "1. Reitoria (REITORIA)";
    // A right click on the Reitoria node makes it the selection, and it is left expanded.
    QTest::mouseClick(arvore.viewport(), Qt::RightButton, {}, PontoDe(arvore, reitoria));
    ASSERT_NE(arvore.Selected(), nullptr);
    EXPECT_EQ(arvore.Selected()->Text(), reitoria);
    EXPECT_TRUE(arvore.Selected()->Expanded());

    // This point near the bottom-left corner of the viewport lies under no node.
    janela.OrganogramaMouseDown(mbRight, 2, arvore.viewport()->height() - 2);
    EXPECT_EQ(arvore.Selected()->Text(), reitoria) << "a click on no node keeps the selection";
    // A left-button press passed to the same handler at the root's position leaves the selection
    // as it was.
    janela.OrganogramaMouseDown(mbLeft, PontoDe(arvore, "ESCOLA TALMORA").x(),
                                PontoDe(arvore, "ESCOLA TALMORA").y());
    EXPECT_EQ(arvore.Selected()->Text(), reitoria) << "only the right button selects there";

    // A double click on the root only opens or closes it; it does not end the modal session.
    QTest::mouseDClick(arvore.viewport(), Qt::LeftButton, {}, PontoDe(arvore, "ESCOLA TALMORA"));
    EXPECT_EQ(janela.ModalResult(), mrNone);
    janela.Close();
  });
  // Execute opens the chart, which runs the script registered above.
  FPrincipal->PRINCIPAL_ListarSetores->Execute();
  FreeWindows();
  EXPECT_EQ(FOrganograma, nullptr);
}
