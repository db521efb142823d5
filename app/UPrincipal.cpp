/*
 * Builds the main window from an image list of generated letter glyphs, its actions, a two-menu
 * bar, a separator line, a centred picture and a three-panel status bar, and holds the session
 * values the login fills. Every activation reconnects DM->Conexao through Reconnect and rewrites
 * status panels 0 and 2. The menu's actions open the sector window, the chart window or the about
 * box, and closing the window or choosing Sair ends the use through EndUse.
 */
#include "app/UPrincipal.h"

#include "app/AppSettings.h"
#include "app/Pictures.h"
#include "app/UDm.h"
#include "app/UOrganograma.h"
#include "app/USenha.h"
#include "app/USobre.h"
#include "app/UcadSetores.h"
#include "dataaccess/oracle/OraParams.h"
#include "dataaccess/oracle/OraQuery.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/data/Fields.h"
#include "framework/gui/Actions.h"
#include "framework/gui/Menus.h"
#include "framework/gui/QtApplication.h"
#include "framework/gui/StatusBar.h"
#include "framework/gui/StdControls.h"
#include "ui/MvGIF.h"

#include <QFrame>
#include <QLayout>

#include <algorithm>
#include <iterator>

// Zero until the login writes them; EndUse sends CodUsuario, CodAplicacao and NomeMaquina as they
// stand at that moment.
int CodUsuario = 0;
int CodAplicacao = 0;
int CodUnidade = 0;
std::string NomeMaquina;
std::string Perfil;
std::string FiltroCursos;

TFPrincipal* FPrincipal = nullptr;

namespace {

// The window's image list holds 48 pictures; the actions use these.
struct TGlyph {
  int Index;
  QColor Color;
  const char* Letter;
};
constexpr int ImageCount = 48;
// Each entry draws one letter at one index of the list, e.g. index 47 holds the X used by Sair;
// every other index stays an empty icon.
const TGlyph Glyphs[] = {
    {2, QColor(0x2e, 0x7d, 0x32), "P"},  {10, QColor(0x15, 0x65, 0xc0), "C"},
    {15, QColor(0x6a, 0x1b, 0x9a), "V"}, {32, QColor(0x00, 0x83, 0x8f), "?"},
    {35, QColor(0xef, 0x6c, 0x00), "i"}, {47, QColor(0xc6, 0x28, 0x28), "X"},
};

} // namespace

TFPrincipal::TFPrincipal(TComponent* AOwner) : TForm(AOwner) {
  SetName("FPrincipal");
  SetCaption("Escola Talmora - Quadrivio");
  BuildActions();
  BuildMenu();
  BuildControls();
  SetWindowState(wsMaximized); // after the size, which would make it normal again
  OnActivate = [this](TPersistent*) { FormActivate(); };
  OnClose = [this](TPersistent*, TCloseAction& Action) { FormClose(Action); };
}

TFPrincipal::~TFPrincipal() {
  if (FPrincipal == this) FPrincipal = nullptr;
}

void TFPrincipal::BuildActions() {
  ImageList = new TImageList(this);
  // Walks every index so the list keeps all 48 entries and the actions' image numbers stay valid
  // positions; e.g. index 10 finds the C entry, while index 11 finds none and gets QIcon().
  for (int index = 0; index < ImageCount; ++index) {
    const auto glyph = std::find_if(std::begin(Glyphs), std::end(Glyphs),
                                    [index](const TGlyph& g) { return g.Index == index; });
    ImageList->Add(glyph == std::end(Glyphs) ? QIcon() : LetterGlyph(glyph->Color, glyph->Letter));
  }
  ActionList = new TActionList(this);
  ActionList->SetImages(ImageList);

  auto action = [this](TAction*& target, const char* name, const char* caption, int image) {
    target = new TAction(this);
    target->SetName(name);
    target->SetActionList(ActionList);
    target->SetCaption(caption);
    target->SetImageIndex(image);
  };
  action(PRINCIPAL_CadSetores, "PRINCIPAL_CadSetores", "Cadastro de Setores", 10);
  action(PRINCIPAL_ListarSetores, "PRINCIPAL_ListarSetores", "Visualizar Setores", 15);
  action(PRINCIPAL_CadPseudonimos, "PRINCIPAL_CadPseudonimos", "Cadastros de Pseudonimos", 2);
  action(m01_Sair, "m01_Sair", "Sair", 47);
  action(m03_Topicos, "m03_Topicos", "Tópicos da Ajuda", 32);
  action(m03_Sobre, "m03_Sobre", "Sobre ...", 35);

  // The help topics action shows in the menu but cannot run, and it has no handler either.
  m03_Topicos->SetEnabled(false);
  PRINCIPAL_CadSetores->OnExecute = [this](TPersistent*) { PRINCIPAL_CadSetoresExecute(); };
  PRINCIPAL_ListarSetores->OnExecute = [this](TPersistent*) { PRINCIPAL_ListarSetoresExecute(); };
  m01_Sair->OnExecute = [this](TPersistent*) { m01_SairExecute(); };
  m03_Sobre->OnExecute = [this](TPersistent*) { m03_SobreExecute(); };
}

void TFPrincipal::BuildMenu() {
  MainMenu = new TMainMenu(this);
  MainMenu->AddMenu("   Principal   ", {PRINCIPAL_CadSetores, PRINCIPAL_ListarSetores, nullptr, m01_Sair});
  MainMenu->AddMenu("    Ajuda    ", {m03_Topicos, nullptr, m03_Sobre});
}

void TFPrincipal::BuildControls() {
  QWidget* window = Widget();
  window->resize(800, 600);
  QLayout* layout = window->layout(); // the main menu's

  linha1 = new QFrame(window);
  linha1->setFrameShape(QFrame::HLine);
  linha1->setFrameShadow(QFrame::Sunken);
  linha1->setFixedHeight(2);
  layout->addWidget(linha1);

  Image1 = new TImage(window);
  Image1->SetCenter(true);
  Image1->SetTransparent(true);
  LoadEmbeddedPicture(Image1->Picture(), "principal.gif", std::make_unique<TGIFImage>());
  layout->addWidget(Image1);
  // The cast takes the menu's layout to be a box layout; stretch 1 gives the picture all the
  // height left between the line and the status bar.
  static_cast<QBoxLayout*>(layout)->setStretchFactor(Image1, 1);

  StatusBar1 = new TStatusBar(window);
  // Each reconnect rewrites panel 0 with the unit's SIGLA and panel 2 with the server and user;
  // panel 1 keeps its fixed text.
  StatusBar1->AddPanel(300, "Unidade:");
  StatusBar1->AddPanel(120, "Versão: 02.12.2010");
  StatusBar1->AddPanel(50, "Banco de Dados");
  layout->addWidget(StatusBar1);
}

void TFPrincipal::FormActivate() {
  // Closing the box that reports a failed reconnect activates this window
  // again; trying again then would fail and report again, without end.
  if (FReportingReconnectError) return;
  try {
    Reconnect();
  } catch (...) {
    FReportingReconnectError = true;
    HandleException();
    FReportingReconnectError = false;
  }
}

void TFPrincipal::Reconnect() {
  TOraSession& conexao = *DM->Conexao;
  // Disconnecting first ends the old connection before the settings, read anew each time, supply
  // the server and password, so a change of settings applies at the next activation.
  conexao.Disconnect();
  const TAppSettings settings = ReadAppSettings();
  conexao.SetServer(settings.Host);
  conexao.SetUsername(AccountName);
  conexao.SetPassword(settings.Password);
  conexao.Connect();
  // Closed before its parameter is set so that the Open below reads the unit of the current
  // CodUnidade; e.g. CodUnidade 3 puts the SIGLA of unit 3 in panel 0.
  DM->QryUnidadeLogon->Close();
  StatusBar1->Panels(2).SetText("Banco de Dados: " + conexao.Server() + ":" + conexao.Username());
  DM->QryUnidadeLogon->ParamByName("CODUNIDADE")->SetAsInteger(CodUnidade);
  DM->QryUnidadeLogon->Open();
  StatusBar1->Panels(0).SetText(DM->QryUnidadeLogon->FieldByName("SIGLA")->AsString());
}

void TFPrincipal::FormClose(TCloseAction&) {
  EndUse();
}

// The sector window shows itself while it is created.
void TFPrincipal::PRINCIPAL_CadSetoresExecute() {
  // CreateForm stores the window in FcadSetores; unlike the chart and the about box, no ShowModal
  // follows here.
  Application()->CreateForm(FcadSetores);
}

void TFPrincipal::PRINCIPAL_ListarSetoresExecute() {
  MostraOrganograma();
}

void TFPrincipal::m01_SairExecute() {
  EndUse();
  Application()->Terminate();
}

void TFPrincipal::m03_SobreExecute() {
  Application()->CreateForm(FSobre);
  FSobre->ShowModal();
}

void TFPrincipal::EndUse() {
  try {
    FinalizaUsoAplicacao(CodUsuario, CodAplicacao, NomeMaquina);
  } catch (...) {
    // The error is reported and swallowed, so Sair still reaches Terminate and a close still
    // completes.
    HandleException();
  }
}
