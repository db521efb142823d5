// The main window: its background picture, what each activation does, the
// two ways out, the about window.

#include "app/USobre.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/gui/Actions.h"
#include "framework/gui/StatusBar.h"
#include "framework/gui/StdControls.h"
#include "tests/app/ProgramFixture.h"
#include "ui/MvGIF.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

// What the user does in the about window: a key that closes it.
TScriptedModals::TScript PressInAbout(Qt::Key key) {
  // The script first checks that the modal form is the about window, then sends the key to its
  // widget.
  return [key](TForm& form) {
    EXPECT_EQ(&form, FSobre);
    QTest::keyClick(FSobre->Widget(), key);
  };
}

} // namespace

TEST_F(ProgramTest, TheBackgroundIsTheEmbeddedGifCentredAndSeeThrough) {
  CreateFrame();
  const auto* gif = dynamic_cast<const TGIFImage*>(FPrincipal->Image1->Picture().Graphic());
  ASSERT_NE(gif, nullptr);
  // 480x320 is the embedded picture's own size; the offsets below halve it.
  EXPECT_EQ(gif->Width(), 480);
  EXPECT_EQ(gif->Height(), 320);
  EXPECT_TRUE(gif->Transparent());

  // Where the picture is see-through, the window's own colour shows.
  QWidget& window = *FPrincipal->Widget();
  QPalette palette = window.palette();
  // The window colour is set to a known value, so a see-through pixel can be recognised in the
  // grab.
  palette.setColor(QPalette::Window, QColor(0x20, 0x40, 0x60));
  window.setPalette(palette);
  FPrincipal->Show();
  // Lets the shown window lay out and paint before it is grabbed.
  QCoreApplication::processEvents();
  const QImage shown = window.grab().toImage();
  const QRect image = FPrincipal->Image1->geometry();
  // The image control is wider than the picture, so a correct result depends on the picture being
  // centred.
  ASSERT_GT(image.width(), 480);
  // The picture's top-left corner is the control's centre minus half of 480x320, which is (240,
  // 160).
  const QPoint picture = image.center() - QPoint(240, 160);
  auto at = [&](int x, int y) { return QColor(shown.pixel(picture + QPoint(x, y))); };
  EXPECT_EQ(at(20, 20), QColor(0x20, 0x40, 0x60));
  EXPECT_EQ(at(200, 80), QColor(0xF2, 0xB1, 0x35)) << "the first square";
  EXPECT_EQ(at(280, 160), QColor(0xD9, 0x4F, 0x4F)) << "the last square";
}

TEST_F(ProgramTest, EachActivationReconnectsToTheHostAndShowsTheUnit) {
  struct TCase {
    int unit;
    std::string panel0;
  };
  // Unit 999 names no row, so the unit panel stays empty.
  for (const TCase& c : {TCase{2, "CAMPUS CENTRO"}, TCase{999, ""}}) {
    SCOPED_TRACE(c.unit);
    CreateFrame(c.unit);
    // Before Show, the panel holds only its bare label: filling it belongs to the activation.
    EXPECT_EQ(Panel(2), "Banco de Dados") << "the window is not shown yet";
    FPrincipal->Show();
    EXPECT_EQ(Panel(0), c.panel0);
    EXPECT_EQ(Panel(1), "Versão: 02.12.2010");
    EXPECT_EQ(Panel(2), "Banco de Dados: " + Host + ":producao");
    // Frees the frame, so the next case's CreateFrame starts fresh.
    Application.DestroyComponents();
  }
}

// The unit and the version show whole in their panels, also on a desktop
// whose font is larger than the tests' own.
TEST_F(ProgramTest, TheStatusLineShowsItsTextsWhole) {
  const QFont previous = QApplication::font();
  QFont larger = previous;
  larger.setPointSize(12);
  // A 12-point application font stands in for a larger desktop font; it is restored at the end.
  QApplication::setFont(larger);
  CreateFrame(2);
  FPrincipal->Show();
  QCoreApplication::processEvents();
  for (int i : {0, 1}) {
    const QLabel& panel = *FPrincipal->StatusBar1->Panels(i).Label();
    // A panel shows its text whole when its content width is at least the text's advance in the
    // panel's own font.
    EXPECT_GE(panel.contentsRect().width(), panel.fontMetrics().horizontalAdvance(panel.text()))
        << panel.text().toStdString();
  }
  Application.DestroyComponents();
  QApplication::setFont(previous);
}

TEST_F(ProgramTest, AChildWindowClosingReconnectsWhichCommitsAndKeepsTheDepth) {
  CreateFrame();
  FPrincipal->Show();
  const int connects = HostConnects();
  TOraSession& conexao = *DM->Conexao;
  // Tag 1 stands for one open level, matching the transaction started below.
  conexao.SetTag(1);
  conexao.StartTransaction();
  conexao.ExecSQL("UPDATE TALM_UNIDADES SET SIGLA = 'CENTRO' WHERE CODUNIDADE = 2");

  Modals.Expect(PressInAbout(Qt::Key_Escape));
  FPrincipal->m03_Sobre->Execute();

  // Closing the about window, a child window, causes exactly one new connection to the host.
  EXPECT_EQ(HostConnects(), connects + 1);
  EXPECT_EQ(Scalar("SIGLA", "TALM_UNIDADES WHERE CODUNIDADE = 2"), "CENTRO")
      << "the disconnect committed the open transaction";
  // The unit panel is refreshed from the committed row.
  EXPECT_EQ(Panel(0), "CENTRO");
  // The reconnect keeps the depth and leaves the session connected.
  EXPECT_EQ(conexao.Tag(), 1);
  EXPECT_TRUE(conexao.Connected());
}

TEST_F(ProgramTest, AFailedReconnectIsReportedOnceEachTime) {
  CreateFrame();
  FPrincipal->Show();
  // Points the host at a file that does not exist, so every reconnect fails.
  WriteSetting("Host", (FFolder / "nao-existe.db").string());

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    Boxes.Answer(mrOk); // only one: the box's own closing must not try again
    Modals.Expect(PressInAbout(Qt::Key_Return));
    FPrincipal->m03_Sobre->Execute();
    FreeWindows();
    // Shown keeps boxes from earlier rounds, so round n must have exactly n boxes: one per
    // failure.
    ASSERT_EQ(Boxes.Shown.size(), static_cast<std::size_t>(round));
    EXPECT_EQ(Boxes.Shown.back().Kind, mtError);
    EXPECT_NE(Boxes.Shown.back().Text.find("ORA-"), std::string::npos) << Boxes.Shown.back().Text;
    EXPECT_FALSE(DM->Conexao->Connected());
  }
}

struct TWayOut {
  const char* Name;
  // A function with no captures, so a captureless lambda converts to it.
  void (*Leave)();
};

class WayOutTest : public ProgramTest, public ::testing::WithParamInterface<TWayOut> {};

TEST_P(WayOutTest, DeletesTheUseOnceAndEndsTheProgram) {
  OpenUse();
  CreateFrame();
  // Queued with zero delay, so it runs once Application.Run has started the event loop.
  QTimer::singleShot(0, GetParam().Leave);
  Application.Run();
  EXPECT_TRUE(Application.Terminated());
  // Exactly one deletion, and the user 1002's use row is gone.
  EXPECT_EQ(Deletions(), 1);
  EXPECT_EQ(Count("TALM_AUDITUSOS WHERE CODUSUARIO = 1002"), 0);
  Application.DestroyComponents();
  EXPECT_EQ(Deletions(), 1) << "freeing the main window deletes nothing more";
}

// The third argument names each instance after its route.
INSTANTIATE_TEST_SUITE_P(Routes, WayOutTest,
                         ::testing::Values(TWayOut{"Sair", [] { FPrincipal->m01_Sair->Execute(); }},
                                           TWayOut{"CloseButton", [] { FPrincipal->Widget()->close(); }}),
                         [](const ::testing::TestParamInfo<TWayOut>& info) { return info.param.Name; });

TEST_F(ProgramTest, AFailedDeletionIsReportedAndTheProgramStillEnds) {
  CreateFrame();
  // Dropping the table makes the use deletion fail with ORA-00942.
  Exec("DROP TABLE TALM_AUDITUSOS");
  Boxes.Answer(mrOk);
  QTimer::singleShot(0, [] { FPrincipal->m01_Sair->Execute(); });
  Application.Run();
  // The program still ends, after one error box.
  EXPECT_TRUE(Application.Terminated());
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_NE(Boxes.Shown[0].Text.find("ORA-00942"), std::string::npos) << Boxes.Shown[0].Text;
}

TEST_F(ProgramTest, EnterOrEscAnywhereClosesTheAboutWindowWhichFreesItself) {
  CreateFrame();
  FPrincipal->Show();
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    Modals.Expect([key](TForm& form) {
      auto& about = dynamic_cast<TFSobre&>(form);
      EXPECT_EQ(about.Caption(), "Escola Talmora");
      // Key A goes to the image, not the form, so the keys count from any control.
      QTest::keyClick(about.Image1, Qt::Key_A);
      EXPECT_EQ(about.ModalResult(), mrNone) << "another key leaves it open";
      QTest::keyClick(about.Image1, key);
    });
    FPrincipal->m03_Sobre->Execute();
    FreeWindows();
    // After FreeWindows the global is null: the window freed itself and cleared it.
    EXPECT_EQ(FSobre, nullptr);
  }
}
