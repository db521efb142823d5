// The program's name as the applications table knows it, and the keys of
// the login window.

#include "tests/app/LoginFixture.h"

#include <QApplication>

// The cases show how the launcher's name becomes the registered one. The name is upper-cased, but
// only its ASCII letters, so "ação" keeps "çã". A final dot followed by digits and "exe", in
// either case, becomes ".EXE", so "PROGRAMA.1234exe" gives "PROGRAMA.EXE". Any other name gets
// ".EXE" appended, even one that already ends in ".exe.bak". The bare "exe" stays "EXE".
TEST(NomeExecutavel, TheLaunchersNameOrAnyOtherBecomesTheRegisteredOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"PROGRAMA.1234exe", "PROGRAMA.EXE"},
      {"quadrivio.0042EXE", "QUADRIVIO.EXE"},
      {"quadrivio", "QUADRIVIO.EXE"},
      {"ação", "AçãO.EXE"},
      {"exe", "EXE"},
      {"quadrivio.exe.bak", "QUADRIVIO.EXE.BAK.EXE"},
  };
  // The file name is streamed into the failure message, so a broken case names itself.
  for (const auto& [file, name] : cases)
    EXPECT_EQ(NomeExecutavel(file), name) << file;
}

TEST_F(LoginTest, TheProgramIsAuthorisedByItsRegisteredName) {
  // "QUADRIVIO.0042exe" reduces to "QUADRIVIO.EXE", the name the applications table knows, so
  // Bruno is let in.
  SetProgramFileName("QUADRIVIO.0042exe");
  EXPECT_TRUE(Login({Bruno}).Autenticado);
  // "outro" reduces to "OUTRO.EXE", which is not registered, so the same user is refused and one
  // box is shown.
  SetProgramFileName("outro");
  // Queued before the login, so the refusal box has its answer when it opens.
  Boxes.Answer(mrOk);
  EXPECT_FALSE(Login({Bruno}).Autenticado);
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"O usuário Bruno Chefia\rnão está autorizado a utilizar aplicação!"});
}

// The registration takes digits and Backspace only; Enter in either field
// logs in, Esc cancels, whatever the buttons' state.
TEST_F(LoginTest, TheKeysOfTheLoginFields) {
  std::string typed;
  const TLoginResult result = RunLogin([&](TForm& form) {
    auto& window = dynamic_cast<TFrmSenha&>(form);
    // Only the digits survive the filter: "1a0-0 2x3" leaves "10023", and the Backspace below
    // drops the last digit to give "1002".
    QTest::keyClicks(window.edtMatricula, "1a0-0 2x3");
    QTest::keyClick(window.edtMatricula, Qt::Key_Backspace);
    typed = window.edtMatricula->text().toStdString();
    // The buttons are disabled first, so the login that follows can come only from the Enter key.
    window.Habilita(false);
    window.edtSenha->setText("chefia22");
    QTest::keyClick(window.edtSenha, Qt::Key_Return);
  });
  EXPECT_EQ(typed, "1002");
  EXPECT_TRUE(result.Autenticado);

  const TLoginResult cancelled = RunLogin([&](TForm& form) {
    auto& window = dynamic_cast<TFrmSenha&>(form);
    window.Habilita(false);
    QTest::keyClick(window.edtMatricula, Qt::Key_Escape);
    // Read inside the session, while the form still exists, so it shows that Esc alone set the
    // cancel result.
    EXPECT_EQ(form.ModalResult(), mrCancel);
  });
  EXPECT_FALSE(cancelled.Autenticado);
}

// Enter in the new password's fields confirms the change, Esc drops it.
TEST_F(LoginTest, TheKeysOfTheChangeFields) {
  std::string stored;
  RunLogin([&](TForm& form) {
    auto& window = dynamic_cast<TFrmSenha&>(form);
    // Fills a valid pair and presses Alterar, which opens the change panel; the lambda is reused
    // because Esc closes the panel.
    auto startChange = [&] {
      window.edtMatricula->setText("1002");
      window.edtSenha->setText("chefia22");
      window.btnAlterar->click();
    };
    startChange();
    window.edtNovaSenha->setText("trocada");
    QTest::keyClick(window.edtNovaSenha, Qt::Key_Escape);
    // After Esc the change is dropped and the login's OK button is usable again.
    EXPECT_TRUE(window.btnOK->isEnabled());
    startChange();
    window.edtNovaSenha->setText("trocada");
    window.edtConfirmacao->setText("trocada");
    QTest::keyClick(window.edtConfirmacao, Qt::Key_Return);
    EXPECT_FALSE(window.PanelAlterar->isVisibleTo(window.Widget()));
    // Read inside the session, through another query, to show the new password was stored before
    // the window closes.
    stored = Scalar("PASSWORD", "TALM_USUARIOS WHERE CODUSUARIO = 1002");
  });
  EXPECT_EQ(stored, "trocada");
}

// An empty field, at the login or at a change, takes the focus.
TEST_F(LoginTest, AnEmptyFieldTakesTheFocus) {
  // One answer for each of the three "not informed" boxes this session raises.
  for (int i = 0; i < 3; ++i)
    Boxes.Answer(mrOk);
  std::vector<std::string> focused;
  RunLogin([&](TForm& form) {
    auto& window = dynamic_cast<TFrmSenha&>(form);
    auto noteFocus = [&] {
      QWidget* widget = QApplication::focusWidget();
      focused.push_back(widget == window.edtMatricula ? "edtMatricula"
                        : widget == window.edtSenha   ? "edtSenha"
                                                      : "elsewhere");
    };
    // The focus widget is only reported for the active window, so the window is activated and
    // awaited before any focus is noted.
    window.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.Widget()));
    // Focus starts on the password, so the first note proves that the empty registration pulled
    // the focus back to it.
    window.edtSenha->setFocus();
    TypeAndConfirm(window, {"", "chefia22"});
    noteFocus();
    TypeAndConfirm(window, {"1002", ""});
    noteFocus();
    // Focus is moved off the registration before it is cleared, so the change button's check has
    // to move it back.
    window.edtSenha->setFocus();
    window.edtMatricula->clear();
    window.btnAlterar->click();
    noteFocus();
    // Cancel ends the session once the three notes are taken.
    window.btnCancelar->click();
  });
  EXPECT_EQ(focused, (std::vector<std::string>{"edtMatricula", "edtSenha", "edtMatricula"}));
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"A Matrícula não foi Informada!", "A Senha não foi Informada!",
                                      "A Matrícula não foi Informada!"}));
}

// The registration's filter keeps letters out, not the keys that move on:
// Tab and Shift+Tab leave the field, as from any other, and Enter logs in.
TEST_F(LoginTest, TabShiftTabAndEnterMoveOnFromTheRegistration) {
  struct TCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const TCase cases[] = {
      {"Tab", Qt::Key_Tab, Qt::NoModifier},
      {"Shift+Tab", Qt::Key_Tab, Qt::ShiftModifier},
  };
  const TLoginResult result = RunLogin([&](TForm& form) {
    auto& window = dynamic_cast<TFrmSenha&>(form);
    window.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.Widget()));
    for (const TCase& c : cases) {
      // Each key starts from the registration, so a key that did not move the focus cannot hide
      // behind an earlier one.
      window.edtMatricula->setFocus();
      QTest::keyClick(window.edtMatricula, c.key, c.modifiers);
      EXPECT_NE(QApplication::focusWidget(), window.edtMatricula) << c.name;
    }
    window.edtMatricula->setFocus();
    QTest::keyClick(window.edtMatricula, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.edtSenha) << "Tab goes on to the password";
    window.edtMatricula->setText("1002");
    window.edtSenha->setText("chefia22");
    // Enter is sent to the registration field, not to the password, with both fields filled.
    QTest::keyClick(window.edtMatricula, Qt::Key_Return);
  });
  EXPECT_TRUE(result.Autenticado) << "Enter in the registration logs in";
}
