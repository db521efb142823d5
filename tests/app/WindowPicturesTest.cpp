// Pictures of the program's windows as the user sees them (the login's and
// the unit dialog's are in LoginPicturesTest.cpp).

#include "app/UOrganograma.h"
#include "app/USenha.h"
#include "app/USobre.h"
#include "app/USplash.h"
#include "framework/data/DataSource.h"
#include "framework/gui/Actions.h"
#include "framework/gui/Colors.h"
#include "framework/gui/PageControl.h"
#include "tests/app/CadSetoresFixture.h"
#include "tests/app/ProgramFixture.h"
#include "tests/support/PictureCheck.h"
#include "ui/MvButtonGlyph.h"
#include "ui/MvSpeedButton.h"

#include <QGuiApplication>
#include <QScreen>

#include <string>

TEST_F(ProgramTest, PicturesOfTheWindows) {
  FSplash = new TFSplash(&Application);
  FSplash->Show();
  EXPECT_TRUE(PictureCheck(*FSplash->Widget(), QSize(420, 262), "splash"));
  delete FSplash;

  CreateFrame();
  FPrincipal->Show();
  QCoreApplication::processEvents(); // the window system maximises it
  QWidget& main = *FPrincipal->Widget();
  const QSize frame = main.frameGeometry().size() - main.size();
  EXPECT_TRUE(
      PictureCheck(main, QGuiApplication::primaryScreen()->availableGeometry().size() - frame, "principal"));

  Modals.Expect([](TForm& about) {
    EXPECT_TRUE(PictureCheck(*about.Widget(), QSize(360, 240), "sobre"));
    about.Close();
  });
  FPrincipal->m03_Sobre->Execute();
}

// The login window's password change, open.
TEST_F(ProgramTest, PictureOfThePasswordChange) {
  RunLogin([&](TForm& form) {
    auto& window = dynamic_cast<TFrmSenha&>(form);
    window.edtMatricula->setText("1002");
    window.edtSenha->setText("chefia22");
    window.btnAlterar->click();
    ASSERT_TRUE(window.PanelAlterar->isVisibleTo(window.Widget()));
    EXPECT_TRUE(PictureCheck(*window.Widget(), QSize(470, 300), "login-senha"));
    window.btnSenhaCanc->click();
    window.btnCancelar->click();
  });
}

// The sector window browsing a sector of the chart and editing it; the
// search as it opens and with its results.
TEST_F(CadSetoresTest, PicturesOfTheSectorWindowAndTheSearch) {
  Boxes.Answer(mrNo); // closing while editing: not saved
  Run([&](TFcadSetores& window) {
    Modals.Expect([](TForm& form) {
      auto& search = dynamic_cast<TFpesqPadrao&>(form);
      EXPECT_TRUE(PictureCheck(*search.Widget(), QSize(530, 158), "pesquisa"));
      Find(search, "IDENTSETOR", "");
      EXPECT_TRUE(PictureCheck(*search.Widget(), QSize(530, 350), "pesquisa-resultado"));
      ASSERT_TRUE(search.Ds->DataSet()->Locate("IDENTSETOR", Variant(std::string("GAB")), 0));
      search.actOK->Execute();
    });
    window.actLocalizar->Execute();
    EXPECT_TRUE(PictureCheck(*window.Widget(), QSize(600, 620), "setores"));
    window.actEditar->Execute();
    EXPECT_TRUE(PictureCheck(*window.Widget(), QSize(600, 620), "setores-editando"));
    window.Close();
  });
}

// The chart on each of its pages.
TEST_F(ProgramTest, PicturesOfTheChartsTwoPages) {
  CreateFrame();
  FPrincipal->Show();
  Modals.Expect([](TForm& form) {
    auto& chart = dynamic_cast<TFOrganograma&>(form);
    EXPECT_TRUE(PictureCheck(*chart.Widget(), QSize(640, 480), "organograma"));
    chart.PageControl1->SetActivePage(chart.TabSheet2);
    EXPECT_TRUE(PictureCheck(*chart.Widget(), QSize(640, 480), "organograma-outros"));
    chart.Close();
  });
  FPrincipal->PRINCIPAL_ListarSetores->Execute();
}

// While a sector is being added, the tool strip's disabled buttons show their
// letters cut out of their embossed squares, never a bare square.
TEST_F(CadSetoresTest, DisabledToolButtonsShowTheirLetters) {
  Boxes.Answer(mrNo); // closing while adding: not saved
  Run([&](TFcadSetores& window) {
    window.actNovo->Execute();
    int disabled = 0;
    for (QObject* child : window.PainelDock->children()) {
      auto* button = dynamic_cast<TMvSpeedButton*>(child);
      if (!button || button->isEnabled()) continue;
      ++disabled;
      TMvButtonGlyph glyph; // what the button draws, made from its glyph
      glyph.SetPalette(button->palette());
      glyph.SetGlyph(button->Glyph());
      const int index = glyph.StateImage(bsDisabled);
      const QImage picture = glyph.GlyphList()->Image(index);
      const QRgb shadow = ColorToRGB(clBtnShadow, glyph.Palette()).rgba();
      int square = 0;
      int letter = 0;
      for (int y = 3; y < 13; ++y)
        for (int x = 3; x < 13; ++x) {
          square += picture.pixel(x, y) == shadow;
          letter += qAlpha(picture.pixel(x, y)) == 0;
        }
      const std::string name = button->Action()->Name();
      EXPECT_GT(square, 20) << name;
      EXPECT_GT(letter, 5) << name;
    }
    EXPECT_GE(disabled, 2);
    window.Close();
  });
}
