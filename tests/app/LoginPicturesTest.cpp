// The login window and the unit dialog as the user sees them.

#include "app/U_SelecionaUnidade.h"
#include "framework/gui/DBControls.h"
#include "tests/app/LoginFixture.h"
#include "tests/support/PictureCheck.h"
#include "ui/MvLabel.h"

// The bottom line shows the machine and the moment the window opened; the
// dialog lists all units. Neither window closes from its frame.
TEST_F(LoginTest, PicturesOfTheLoginWindowAndTheUnitDialog) {
  std::vector<std::string> bottom;
  std::vector<std::string> units;
  Login({Ana}, {[&](TForm& form) {
          auto& dialog = dynamic_cast<TForm_SelecionaUnidade&>(form);
          auto* list = dialog.DBLookupComboBoxUnidades;
          for (int i = 0; i < list->count(); ++i)
            units.push_back(list->itemText(i).toStdString());
          EXPECT_EQ(dialog.Caption(), "UNIDADES DE ENSINO");
          EXPECT_TRUE(PictureCheck(*dialog.Widget(), QSize(300, 140), "login-unit-dialog"));
          dialog.Widget()->close();
          EXPECT_EQ(form.ModalResult(), mrNone) << "the dialog's frame does not close it";
          dialog.btnOK->click();
        }});
  EXPECT_EQ(units, (std::vector<std::string>{"REITORIA", "CAMPUS CENTRO", "CAMPUS NORTE"}));

  RunLogin([&](TForm& form) {
    auto& window = dynamic_cast<TFrmSenha&>(form);
    for (QLabel* panel : {window.panelMaquina, window.PanelData, window.PanelHora})
      bottom.push_back(panel->text().toStdString());
    EXPECT_EQ(window.Caption(), "Controle de Acesso de Sistemas");
    EXPECT_EQ(window.lblTitulo->Caption(), "Autenticação de Usuários");
    window.edtMatricula->setText("1001");
    window.edtSenha->setText("talmora1");
    // Taken once the credits have scrolled half their area.
    const TSecretPanel& credits = *window.SecretPanel1;
    EXPECT_TRUE(WaitForCredits(credits, credits.TextRect().height() / 2));
    EXPECT_TRUE(PictureCheck(*window.Widget(), QSize(470, 300), "login"));
    window.Widget()->close();
    EXPECT_EQ(form.ModalResult(), mrNone) << "the login window's frame does not close it";
    window.btnCancelar->click();
  });
  EXPECT_EQ(bottom, (std::vector<std::string>{MachineName, "10/03/2026", "14:35"}));
}
