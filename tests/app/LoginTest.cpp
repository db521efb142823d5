// Who may log in, and what the login hands to the program.

#include "app/U_SelecionaUnidade.h"
#include "framework/gui/DBControls.h"
#include "tests/app/LoginFixture.h"

namespace {

// The box text shown for each refused pair.
const char* const Invalid = "Matrícula / Senha Inválida!";

// A real registration with a password that is not its own.
const TPair Wrong{"1001", "talmora2"};

} // namespace

TEST_F(LoginTest, EachRefusalOrProfileEndsAsItShould) {
  // In each case, the pairs are typed in turn and the boxes are the texts expected in order. The
  // unit, profile and course filter are the values expected after the login, compared against the
  // reset values set below.
  struct TCase {
    const char* name;
    std::vector<TPair> pairs;
    std::vector<std::string> boxes;
    bool authenticated;
    int unit;
    const char* profile;
    const char* courses; // the course filter after the login
    bool closes = true;  // the window closes after the pairs shown
  };
  // "three wrong pairs" expects two boxes, not three: the third refusal closes the window with no
  // box, so Bruno's correct pair is never typed.
  const TCase cases[] = {
      {"no registration",
       {{"", "talmora1"}},
       {"A Matrícula não foi Informada!"},
       false,
       -99,
       "",
       "antes",
       false},
      {"no password", {{"1001", ""}}, {"A Senha não foi Informada!"}, false, -99, "", "antes", false},
      {"empty fields cost no attempt",
       {{"", "x"}, {"1002", ""}, {"", ""}, Bruno},
       {"A Matrícula não foi Informada!", "A Senha não foi Informada!", "A Matrícula não foi Informada!"},
       true,
       2,
       "D",
       "CODCURSO IN (0,3,7)"},
      // The third refusal closes the window: the right pair after it comes
      // too late.
      {"three wrong pairs",
       {Wrong, {"9999", "talmora1"}, Wrong, Bruno},
       {Invalid, Invalid},
       false,
       -99,
       "",
       "antes"},
      {"wrong twice, then right",
       {Wrong, Wrong, Bruno},
       {Invalid, Invalid},
       true,
       2,
       "D",
       "CODCURSO IN (0,3,7)"},
      {"not authorised",
       {{"3001", "sem-acesso"}},
       {"O usuário Davi Sem Acesso\rnão está autorizado a utilizar aplicação!"},
       false,
       -1,
       "",
       "antes"},
      {"profile U", {{"3002", "unidade3"}}, {}, true, 3, "U", "0=0"},
      {"profile D heading no course", {{"3003", "docente1"}}, {}, true, 3, "D", "CODCURSO IN (0,)"},
      {"profile X", {{"3004", "outro-x1"}}, {}, true, -1, "X", "antes"},
  };
  // Extra users, all of unit 3, one per profile under test; 3001 has an empty profile.
  AddUser(3001, "Davi Sem Acesso", "sem-acesso", 3, "");
  AddUser(3002, "Elisa Unidade", "unidade3", 3, "U");
  AddUser(3003, "Fabio Docente", "docente1", 3, "D");
  AddUser(3004, "Gina Outro", "outro-x1", 3, "X");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case begins with the use table empty.
    Exec("DELETE FROM TALM_AUDITUSOS");
    // Reset to marker values before each login, so "antes", -99 and "" show that a case left these
    // untouched.
    USenha::FiltroCursos = "antes";
    USenha::CodUnidade = -99;
    USenha::Perfil.clear();
    Boxes.Shown.clear();
    // One OK answer is queued for each box the case expects.
    for (std::size_t i = 0; i < c.boxes.size(); ++i)
      Boxes.Answer(mrOk);
    const TLoginResult result = Login(c.pairs);
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(result.Autenticado, c.authenticated);
    EXPECT_EQ(result.CodUnidade, c.unit);
    EXPECT_EQ(result.Perfil, c.profile);
    EXPECT_EQ(result.FiltroCursos, c.courses);
    EXPECT_EQ(result.Closed, c.closes);
    // These two are only set on a successful login, so they are checked only then.
    if (c.authenticated) {
      EXPECT_EQ(result.CodAplicacao, 7);
      EXPECT_EQ(result.NomeMaquina, MachineName);
    }
  }
}

// Profile "A" picks the unit in the dialog, which opens on the user's own.
TEST_F(LoginTest, ProfileAPicksTheUnitInTheDialog) {
  std::string shown;
  bool closed = false;
  const TLoginResult result = Login({Ana}, {[&](TForm& form) {
                                      auto& dialog = dynamic_cast<TForm_SelecionaUnidade&>(form);
                                      auto* units = dialog.DBLookupComboBoxUnidades;
                                      shown = units->currentText().toStdString();
                                      // The chosen entry is activated directly; the result's unit
                                      // 3 shows it as CAMPUS NORTE's code.
                                      units->activated(units->findText("CAMPUS NORTE"));
                                      QTest::keyClick(units, Qt::Key_Return);
                                      closed = form.ModalResult() != mrNone;
                                    }});
  EXPECT_TRUE(closed) << "Enter in the drop-down closes the dialog";
  // Read before the choice: the dialog opens on the user's own unit.
  EXPECT_EQ(shown, "REITORIA");
  EXPECT_TRUE(result.Autenticado);
  EXPECT_EQ(result.CodUsuario, 1001);
  EXPECT_EQ(result.CodUnidade, 3);
  EXPECT_EQ(result.Perfil, "A");
  EXPECT_EQ(result.FiltroCursos, "0=0");
}

// Without a machine name the login ends at once, whatever the pair.
TEST_F(LoginTest, NoMachineNameEndsTheLogin) {
  DeleteValue(HKEY_LOCAL_MACHINE, ComputerNameKey, "ComputerName");
  Boxes.Answer(mrOk);
  // Two pairs are offered, but only one box appears and nobody logs in: the first check ends
  // everything.
  const TLoginResult result = Login({Bruno, Bruno});
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"O sistema não achou o Nome da Máquina.\rA Aplicação será finalizada!"});
  EXPECT_FALSE(result.Autenticado);
  // No use row is written for the user.
  EXPECT_EQ(Use(1002), "<none>");
}

// The machine name comes from the first of the three keys that gives one.
TEST_F(LoginTest, TheMachineNameComesFromTheFirstKeyThatGivesOne) {
  // With only the fixture's key set, the fixture's name comes back.
  EXPECT_EQ(ObtemNomeMaquina(), MachineName);
  WriteValue(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\VXD\\VNETSUP", "ComputerName", "");
  // An empty string under VNETSUP is skipped, and the lookup falls through to the next key.
  EXPECT_EQ(ObtemNomeMaquina(), MachineName) << "an empty value counts as none";
  WriteValue(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\VXD\\VNETSUP", "ComputerName", "VNET");
  // A non-empty VNETSUP value wins, so that key is read before the fixture's.
  EXPECT_EQ(ObtemNomeMaquina(), "VNET");
  WriteValue(HKEY_CURRENT_USER, "SOFTWARE\\MICROSOFT\\WINDOWS MEDIA\\WMSDK\\General", "ComputerName",
             "MEDIA");
  // The Windows Media key wins over VNETSUP, so it is read first of the three.
  EXPECT_EQ(ObtemNomeMaquina(), "MEDIA");
}
