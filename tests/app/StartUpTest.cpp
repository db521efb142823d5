// The program from the launcher's command line to the main loop.

#include "app/Programa.h"
#include "app/USplash.h"
#include "dataaccess/oracle/OraQuery.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/gui/Actions.h"
#include "framework/gui/StdControls.h"
#include "tests/app/ProgramFixture.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// The splash as it was each time something of it was painted, each state once.
struct TSplashState {
  // The splash progress bar's position.
  int Progress;
  // The text of the splash status bar's first panel.
  std::string Status;
  // Whether the data module exists yet.
  bool DataModule;
  // Whether the main window exists yet.
  bool MainWindow;
  // The defaulted equality lets the watcher skip a paint that shows the same state as the one
  // before it.
  bool operator==(const TSplashState&) const = default;
};

class TSplashWatcher : public QObject {
public:
  // The filter is installed on the whole application, so it also sees paints of the splash's child
  // widgets.
  TSplashWatcher() { QApplication::instance()->installEventFilter(this); }
  std::vector<TSplashState> States;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // FSplash is checked first because the splash is created and destroyed during the run; events
    // of any other window are let through untouched.
    if (event->type() != QEvent::Paint || !FSplash || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != FSplash->Widget())
      return false;
    const TSplashState state{FSplash->ProgressBar->Position(), FSplash->StatusBar->Panels(0).Text(),
                             DM != nullptr, FPrincipal != nullptr};
    // Only a repeat of the last recorded state is skipped, so a state that comes back after a
    // different one is recorded again.
    if (States.empty() || !(States.back() == state)) States.push_back(state);
    return false;
  }
};

// Lets the test framework print splash states when the comparison fails.
void PrintTo(const TSplashState& s, std::ostream* os) {
  *os << "{" << s.Progress << ", \"" << s.Status << "\", " << s.DataModule << ", " << s.MainWindow << "}";
}

} // namespace

TEST_F(ProgramTest, WithoutTheLauncherSwitchNothingIsShown) {
  // The switch is accepted only as the first argument and in exactly this case; lowercase, missing
  // slashes and a second position are all rejected.
  const std::vector<std::vector<std::string>> commandLines = {{}, {"//ridaze"}, {"RIDAZE"}, {"", "//RIDAZE"}};
  for (const auto& arguments : commandLines) {
    ExecutaPrograma(Application, arguments);
    // No form is created and the program ends at once.
    EXPECT_EQ(Application.ComponentCount(), 0);
    EXPECT_TRUE(Application.Terminated());
  }
  EXPECT_TRUE(Boxes.Shown.empty());
  EXPECT_EQ(Count("TALM_AUDITUSOS"), 0);
}

TEST_F(ProgramTest, TheSplashCoversTheConnectThenTheLoginThenTheMainLoop) {
  TSplashWatcher watcher;
  // The login runs after the splash has gone, with the data module already connected and the main
  // window created but still hidden.
  Modals.Expect([this](TForm& login) {
    EXPECT_EQ(FSplash, nullptr);
    EXPECT_EQ(ApplicationTitle(), "Talmora - Quadrivio");
    ASSERT_NE(DM, nullptr);
    EXPECT_TRUE(DM->Conexao->Connected());
    EXPECT_FALSE(DM->Conexao->InTransaction());
    EXPECT_TRUE(DM->Data->Active());
    EXPECT_EQ(DM->Conexao->Server(), FDatabase) << "the data module loads with the alias";
    ASSERT_NE(FPrincipal, nullptr);
    EXPECT_FALSE(FPrincipal->Visible());
    TypeAndConfirm(dynamic_cast<TFrmSenha&>(login), Bruno);
    // Posted with no delay, this runs once the main loop starts after the login, then leaves
    // through the exit action.
    QTimer::singleShot(0, [this] {
      EXPECT_TRUE(FPrincipal->Visible());
      EXPECT_EQ(FPrincipal->WindowState(), wsMaximized);
      EXPECT_EQ(Panel(0), "CAMPUS CENTRO");
      EXPECT_EQ(Use(1002).substr(20), MachineName);
      FPrincipal->m01_Sair->Execute();
    });
  });
  // Arguments after the switch make no difference.
  ExecutaPrograma(Application, {"//RIDAZE", "ignored"});

  const std::string connecting = "Estabelecendo Conexão com o Banco de Dados...";
  const std::string loading = "Carregando Aplicação...";
  // Progress stays at 0 while connecting and reaches 50 once the data module exists; the status
  // then turns to loading, and progress reaches 100 once the main window exists.
  const std::vector<TSplashState> expected = {{0, connecting, false, false},
                                              {50, connecting, true, false},
                                              {50, loading, true, false},
                                              {100, loading, true, true}};
  EXPECT_EQ(watcher.States, expected);
  EXPECT_EQ(CodUsuario, 1002);
  EXPECT_EQ(CodUnidade, 2);
  EXPECT_EQ(Perfil, "D");
  EXPECT_EQ(FiltroCursos, "CODCURSO IN (0,3,7)");
  EXPECT_TRUE(Application.Terminated());
  // Leaving the program deletes the audit row that the login wrote.
  EXPECT_EQ(Use(1002), "<none>");
}

TEST_F(ProgramTest, ACancelledLoginEndsTheProgramWithoutTheMainWindow) {
  Modals.Expect([](TForm& login) { dynamic_cast<TFrmSenha&>(login).btnCancelar->click(); });
  ExecutaPrograma(Application, {"//RIDAZE"});
  EXPECT_TRUE(Application.Terminated());
  ASSERT_NE(FPrincipal, nullptr);
  EXPECT_FALSE(FPrincipal->Visible());
}

// The error goes on to the box that reports it, with the splash gone, so
// that nothing hides the box.
TEST_F(ProgramTest, ADatabaseThatCannotBeReachedEndsTheStartUpWithItsError) {
  // Points the alias at a database file that does not exist, so the connection fails.
  WriteSetting("Alias", (FFolder / "nao-existe.db").string());
  EXPECT_THROW(ExecutaPrograma(Application, {"//RIDAZE"}), Exception);
  EXPECT_EQ(FSplash, nullptr);
  // No window is left on screen that could hide the error box.
  for (const QWidget* window : QApplication::topLevelWidgets())
    EXPECT_FALSE(window->isVisible()) << window->windowTitle().toStdString();
  EXPECT_EQ(DM, nullptr);
  EXPECT_EQ(FPrincipal, nullptr);
  EXPECT_TRUE(Boxes.Shown.empty()) << "the start-up reports nothing itself";
}
