// Changing a password in the login window.

#include "framework/base/Application.h"
#include "tests/app/LoginFixture.h"

// Too short and mismatched new passwords are refused and the change stays
// open; a cancelled change writes nothing; an accepted one writes the digest
// and the typed text, committed, and the user logs in with it.
TEST_F(LoginTest, APasswordChangeWritesTheDigestAndTheTypedText) {
  auto stored = [this] {
    return Scalar("SENHA || ' ' || PASSWORD", "TALM_USUARIOS WHERE CODUSUARIO = 1002");
  };
  const std::string before = stored();
  for (int i = 0; i < 2; ++i)
    Boxes.Answer(mrOk);
  const TLoginResult result = RunLogin([&](TForm& form) {
    auto& window = dynamic_cast<TFrmSenha&>(form);
    auto startChange = [&] {
      window.edtMatricula->setText("1002");
      window.edtSenha->setText("chefia22");
      window.btnAlterar->click();
      EXPECT_TRUE(window.PanelAlterar->isVisibleTo(window.Widget()));
      EXPECT_FALSE(window.btnOK->isEnabled());
      EXPECT_FALSE(window.btnCancelar->isEnabled());
      EXPECT_FALSE(window.btnAlterar->isEnabled());
      EXPECT_TRUE(window.edtMatricula->text().isEmpty());
      EXPECT_TRUE(window.edtSenha->text().isEmpty());
    };
    auto typeNew = [&](const char* nova, const char* confirmacao) {
      window.edtNovaSenha->setText(nova);
      window.edtConfirmacao->setText(confirmacao);
      window.btnSenhaOK->click();
    };

    startChange();
    typeNew("12345", "12345");
    typeNew("abcdef", "abcdeg");
    EXPECT_TRUE(window.PanelAlterar->isVisibleTo(window.Widget()));
    window.btnSenhaCanc->click();
    EXPECT_FALSE(window.PanelAlterar->isVisibleTo(window.Widget()));
    EXPECT_TRUE(window.btnOK->isEnabled());
    EXPECT_EQ(stored(), before);

    startChange();
    typeNew("nova-1", "nova-1");
    EXPECT_FALSE(window.PanelAlterar->isVisibleTo(window.Widget()));
    EXPECT_TRUE(window.btnAlterar->isEnabled());
    EXPECT_EQ(stored(), MD5Print(MD5String("nova-1")) + " nova-1");

    TypeAndConfirm(window, {"1002", "nova-1"});
    EXPECT_EQ(form.ModalResult(), mrCancel) << "the login succeeded and closed the window";
  });
  EXPECT_TRUE(result.Autenticado);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"A Senha deve conter no mínimo 6 caracteres!",
                                                  "A Nova Senha e sua Confirmação não Conferem!"}));
}

// A wrong pair for the change costs an attempt like a wrong login; the third
// ends the login without a box.
TEST_F(LoginTest, WrongPairsForAChangeCountAsFailedAttempts) {
  Boxes.Answer(mrOk);
  Boxes.Answer(mrOk);
  const TLoginResult result = RunLogin([&](TForm& form) {
    auto& window = dynamic_cast<TFrmSenha&>(form);
    TypeAndConfirm(window, {"1002", "errada"});
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(form.ModalResult(), mrNone);
      window.edtMatricula->setText("1002");
      window.edtSenha->setText("errada");
      window.btnAlterar->click();
    }
    EXPECT_EQ(form.ModalResult(), mrCancel);
    EXPECT_FALSE(window.PanelAlterar->isVisibleTo(window.Widget()));
  });
  EXPECT_FALSE(result.Autenticado);
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"Matrícula / Senha Inválida!", "Matrícula / Senha Inválida!"}));
}

// A connection lost while the new password is written: the error reaches the
// exception handler, the change stays open, nothing is written, and the
// change can still be left.
TEST_F(LoginTest, ALostConnectionWhileChangingLeavesTheChangeOpen) {
  std::vector<std::string> reported;
  TExceptionHandler previous =
      SetExceptionHandler([&](std::exception_ptr e) { reported.push_back(ExceptionMessage(e)); });
  const std::string before = Scalar("SENHA || ' ' || PASSWORD", "TALM_USUARIOS WHERE CODUSUARIO = 1002");
  RunLogin([&](TForm& form) {
    auto& window = dynamic_cast<TFrmSenha&>(form);
    window.edtMatricula->setText("1002");
    window.edtSenha->setText("chefia22");
    window.btnAlterar->click();
    window.edtNovaSenha->setText("nova-senha");
    window.edtConfirmacao->setText("nova-senha");
    LoseConnection(*window.ConexaoSenha);
    window.btnSenhaOK->click();
    EXPECT_TRUE(window.PanelAlterar->isVisibleTo(window.Widget()));
    EXPECT_EQ(form.ModalResult(), mrNone);
    window.btnSenhaCanc->click();
    EXPECT_FALSE(window.PanelAlterar->isVisibleTo(window.Widget()));
    EXPECT_TRUE(window.btnCancelar->isEnabled());
  });
  SetExceptionHandler(previous);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("ORA-03113"), std::string::npos) << reported[0];
  EXPECT_EQ(Scalar("SENHA || ' ' || PASSWORD", "TALM_USUARIOS WHERE CODUSUARIO = 1002"), before);
}

// The typed password is kept whole beside its digest: one longer than its
// column is refused before anything is written, and one that fills the
// column is kept as typed.
TEST_F(LoginTest, ANewPasswordLongerThanItsColumnIsRefused) {
  const std::string before = Scalar("SENHA || ' ' || PASSWORD", "TALM_USUARIOS WHERE CODUSUARIO = 1002");
  const std::string longa(31, 'a');
  const std::string cheia(30, 'b');
  Boxes.Answer(mrOk);
  RunLogin([&](TForm& form) {
    auto& window = dynamic_cast<TFrmSenha&>(form);
    window.edtMatricula->setText("1002");
    window.edtSenha->setText("chefia22");
    window.btnAlterar->click();
    window.edtNovaSenha->setText(QString::fromStdString(longa));
    window.edtConfirmacao->setText(QString::fromStdString(longa));
    window.btnSenhaOK->click();
    EXPECT_TRUE(window.PanelAlterar->isVisibleTo(window.Widget()));
    EXPECT_EQ(Scalar("SENHA || ' ' || PASSWORD", "TALM_USUARIOS WHERE CODUSUARIO = 1002"), before);

    window.edtNovaSenha->setText(QString::fromStdString(cheia));
    window.edtConfirmacao->setText(QString::fromStdString(cheia));
    window.btnSenhaOK->click();
    EXPECT_FALSE(window.PanelAlterar->isVisibleTo(window.Widget()));
    window.btnCancelar->click();
  });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"A Senha deve conter no máximo 30 caracteres!"});
  EXPECT_EQ(Scalar("SENHA || ' ' || PASSWORD", "TALM_USUARIOS WHERE CODUSUARIO = 1002"),
            MD5Print(MD5String(cheia)) + " " + cheia);
}
