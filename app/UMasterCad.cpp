/*
 * A base registration window built in code: an Oracle query on the shared session, actions bound
 * to it, a menu, a tool strip of glyph buttons and a status bar. New, Edit and Delete raise a
 * transaction depth kept in the session's Tag, and a transaction starts only at depth 0. Save and
 * Cancel lower the depth and commit or roll back only at depth 1. The UMasterCad globals hold the
 * search's settings and the statement that ReopenWithSavedStatement restores after saves, cancels
 * and failed deletes; closing a window clears them. OperacaoConcluida reports whether the last
 * save or cancel finished, and FormCloseQuery reads it after saving on the way out.
 */
#include "app/UMasterCad.h"

#include "app/LocalizaProximo.h"
#include "app/Pictures.h"
#include "app/UDm.h"
#include "app/USobre.h"
#include "app/UpesqPadrao.h"
#include "dataaccess/oracle/OraQuery.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/base/Application.h"
#include "framework/base/SysUtils.h"
#include "framework/data/DataSource.h"
#include "framework/data/Fields.h"
#include "framework/gui/Actions.h"
#include "framework/gui/Menus.h"
#include "framework/gui/QtApplication.h"
#include "framework/gui/QtScreen.h"
#include "framework/gui/StatusBar.h"
#include "framework/gui/StdControls.h"
#include "ui/MVConst.h"
#include "ui/MvSpeedButton.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace UMasterCad {
// Namespace globals shared by every registration window: read here only by the search and cleared
// in FormClose.
std::string Tabela;
std::string Titulo;
std::string Campos;
std::string Filtro;
// Query's statement as captured at the last activation, which is the search's statement when a
// search has run; each reopen goes back to it.
std::string SQLOriginal;
// False from the start of New, Edit or Save until a save succeeds or a cancel runs.
bool OperacaoConcluida = false;
} // namespace UMasterCad

using namespace UMasterCad;

namespace {

// Appended to both error messages.
const char* const Contato = "Telefone: (51) 3320-4100, ramais 4127 e 4128 - www.talmora.edu.br/sdt";

// Message for a failed delete: the error text, then the explanation that the row is still used
// elsewhere; \r separates the lines.
std::string MensagemExclusao(const std::string& erro) {
  return "Não foi possível excluir!\rErro:" + erro +
         "\rEm algum lugar no sistema este registro está sendo utilizado."
         "\rPara que seja possível apagá-lo, é necessário localizar o"
         "\rponto do sistema que este está sendo utilizado."
         "\r\rPara maiores informações, entre contato com a Gerência de Tecnologia da Informação - SDT."
         "\r\r" +
         Contato;
}

// Message for a failed save, suggesting that the row is already registered.
std::string MensagemSalvar() {
  return std::string("Não foi possível salvar!\rOcorreu um erro ao tentar salvar este registro."
                     "\rGeralmente isto ocorre quando o registro que você está tentando salvar já está "
                     "cadastrado no sistema.\rPor favor, verifique se o registro já está no sistema."
                     "\r\rPara maiores informações, entre contato com a Gerência de Tecnologia da "
                     "Informação - SDT.\r\r") +
         Contato;
}

// The depth of the registration windows' transactions, kept in the shared
// session's Tag.
TOraSession& Conexao() {
  // DM must already exist: these helpers dereference it without a check.
  return *DM->Conexao;
}
int Depth() {
  return Conexao().Tag();
}
void SetDepth(int Value) {
  Conexao().SetTag(Value);
}
// Work that begins from depth 0 begins a transaction.
void RaiseDepth() {
  // From depth 0 this starts a transaction and sets depth 1; from depth 1 it sets depth 2 inside
  // the same transaction.
  if (Depth() == 0) Conexao().StartTransaction();
  SetDepth(Depth() + 1);
}

// The pictures of the tool strip and the menu, by image index.
enum TGlyphIndex {
  // Each value is also the glyph's position in Glyphs and in ImageList.
  imNovo,
  imEditar,
  imExcluir,
  imSalvar,
  imCancelar,
  imLocalizar,
  imProximo,
  imImprimir,
  imAjuda,
  imSobre,
  imFechar
};
struct TGlyphLook {
  QColor Color;
  const char* Letter;
};
// One entry per TGlyphIndex value, in the same order; BuildActions adds them to ImageList in this
// order, so each action's image index finds its glyph.
const TGlyphLook Glyphs[] = {
    {QColor(0x2e, 0x7d, 0x32), "N"}, {QColor(0x15, 0x65, 0xc0), "E"}, {QColor(0xc6, 0x28, 0x28), "X"},
    {QColor(0x00, 0x83, 0x8f), "S"}, {QColor(0xef, 0x6c, 0x00), "C"}, {QColor(0x6a, 0x1b, 0x9a), "L"},
    {QColor(0x6a, 0x1b, 0x9a), ">"}, {QColor(0x54, 0x6e, 0x7a), "P"}, {QColor(0x00, 0x83, 0x8f), "?"},
    {QColor(0xef, 0x6c, 0x00), "i"}, {QColor(0x8e, 0x24, 0x24), "F"},
};

// A flat button of the tool strip, its glyph above its caption, bound to the
// action; wide enough for the caption, so that it is never shortened.
TMvSpeedButton* ToolButton(QWidget* Parent, TAction* Action) {
  auto* button = new TMvSpeedButton(Parent);
  button->SetFlat(true);
  button->SetLayout(blGlyphTop);
  button->setCursor(CursorOfNumber(crHand));
  button->SetAction(Action);
  // Measured with its accelerator mark, as the button measures it.
  const QString caption = QString::fromStdString(button->Caption());
  // At least 48 pixels wide. For example, a caption 70 pixels wide gives 70 + 12 = 82, so the
  // button is 82 by 42.
  button->setFixedSize(std::max(48, button->fontMetrics().horizontalAdvance(caption) + 12), 42);
  return button;
}

// The thin sunken line between groups of the tool strip.
QFrame* ToolSeparator(QWidget* Parent) {
  auto* separator = new QFrame(Parent);
  separator->setFrameShape(QFrame::VLine);
  separator->setFrameShadow(QFrame::Sunken);
  separator->setFixedWidth(2);
  return separator;
}

} // namespace

// The order matters: the actions bind to DS from BuildQuery, the menu and tool strip take the
// actions, and the controls go into the layout the main menu makes.
TMasterCad::TMasterCad(TComponent* AOwner) : TMaster(AOwner) {
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  BuildQuery();
  BuildActions();
  BuildMenu();
  BuildControls();
  OnCreate = [this](TPersistent*) { FormCreate(); };
  OnActivate = [this](TPersistent*) { FormActivate(); };
  OnCloseQuery = [this](TPersistent*, bool& CanClose) { FormCloseQuery(CanClose); };
  OnClose = [this](TPersistent*, TCloseAction& Action) { FormClose(Action); };
}

void TMasterCad::BuildQuery() {
  Query = new TOraQuery(this);
  Query->SetName("Query");
  Query->SetSession(DM->Conexao);
  Query->AfterOpen = [this](TDataSet*) { QueryAfterOpen(); };
  Query->AfterInsert = [this](TDataSet*) { QueryAfterInsert(); };
  Query->AfterEdit = [this](TDataSet*) { QueryAfterEdit(); };
  Query->AfterPost = [this](TDataSet*) { QueryAfterPost(); };
  Query->AfterCancel = [this](TDataSet*) { QueryAfterCancel(); };
  DS = new TDataSource(this);
  DS->SetName("DS");
  // With AutoEdit off, typing in a bound control does not start editing; only New and Edit do, and
  // both raise the depth.
  DS->SetAutoEdit(false);
  DS->SetDataSet(Query);
}

void TMasterCad::BuildActions() {
  ImageList = new TImageList(this);
  for (const TGlyphLook& glyph : Glyphs)
    ImageList->Add(LetterGlyph(glyph.Color, glyph.Letter));
  ActionList = new TActionList(this);
  ActionList->SetImages(ImageList);

  using THandler = void (TMasterCad::*)();
  // Sets the shared properties and binds OnExecute through a pointer to member, so a descendant
  // can replace an action's OnExecute with its own.
  auto define = [this](TAction* action, const char* name, const char* caption, const char* hint, int image,
                       THandler handler) {
    action->SetName(name);
    action->SetActionList(ActionList);
    action->SetCaption(caption);
    action->SetHint(hint);
    action->SetImageIndex(image);
    action->OnExecute = [this, handler](TPersistent*) { (this->*handler)(); };
    return action;
  };
  auto dataSetAction = [this, &define](TDataSetActionKind kind, const char* name, const char* caption,
                                       const char* hint, int image, THandler handler) {
    // Bound to DS, with the given kind of dataset operation.
    auto* action = new TDataSetAction(this, kind);
    action->SetDataSource(DS);
    define(action, name, caption, hint, image, handler);
    return action;
  };
  auto plainAction = [this, &define](const char* name, const char* caption, const char* hint, int image,
                                     THandler handler) {
    return define(new TAction(this), name, caption, hint, image, handler);
  };

  actNovo = dataSetAction(dakInsert, "actNovo", "&Novo", "Novo", imNovo, &TMasterCad::actNovoExecute);
  actEditar =
      dataSetAction(dakEdit, "actEditar", "&Editar", "Editar", imEditar, &TMasterCad::actEditarExecute);
  actExcluir =
      dataSetAction(dakDelete, "actExcluir", "Excluir", "Excluir", imExcluir, &TMasterCad::actExcluirExecute);
  actSalvar =
      dataSetAction(dakPost, "actSalvar", "&Salvar", "Salvar", imSalvar, &TMasterCad::actSalvarExecute);
  actCancelar = dataSetAction(dakCancel, "actCancelar", "&Cancelar", "Cancelar", imCancelar,
                              &TMasterCad::actCancelarExecute);
  actLocalizar =
      plainAction("actLocalizar", "Localizar...", "Localizar", imLocalizar, &TMasterCad::actLocalizarExecute);
  actLocalizarProxima = plainAction("actLocalizarProxima", "Próximo >", "Localizar Próxima", imProximo,
                                    &TMasterCad::actLocalizarProximaExecute);
  actImprimir =
      plainAction("actImprimir", "Imprimir...", "Imprimir", imImprimir, &TMasterCad::actImprimirExecute);
  actAjuda = plainAction("actAjuda", "Tópicos da Ajuda", "Ajuda", imAjuda, &TMasterCad::actAjudaExecute);
  actSobre = plainAction("actSobre", "Sobre ...", "", imSobre, &TMasterCad::actSobreExecute);
  Fechar2 = plainAction("Fechar2", "Fechar2", "", -1, &TMasterCad::Fechar2Execute);
  actFechar = plainAction("actFechar", "Fechar", "Fechar", imFechar, &TMasterCad::actFecharExecute);

  actNovo->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_O));
  actSalvar->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_B));
  actLocalizar->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_F));
  actLocalizar->SetSecondaryShortCuts({QKeySequence(Qt::CTRL | Qt::Key_F3)});
  actLocalizarProxima->SetShortCut(QKeySequence(Qt::Key_F3));
  actImprimir->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_P));
  actAjuda->SetShortCut(QKeySequence(Qt::Key_F1));
  // Next needs rows and printing is not offered; the open query decides.
  actLocalizarProxima->SetEnabled(false);
  actImprimir->SetEnabled(false);
}

void TMasterCad::BuildMenu() {
  MainMenu = new TMainMenu(this);
  MainMenu->AddMenu(" ", {})->menuAction()->setEnabled(false);
  // Each nullptr splits the actions into groups.
  MainMenu->AddMenu("   Ação   ", {actNovo, actEditar, actExcluir, nullptr, actSalvar, actCancelar, nullptr,
                                   actLocalizar, actLocalizarProxima, actImprimir, nullptr, actFechar});
  MainMenu->AddMenu("   Ajuda   ", {actAjuda, nullptr, actSobre});
}

void TMasterCad::BuildControls() {
  QWidget* window = Widget();
  window->resize(640, 420);
  // The static_cast relies on the window's layout being a QBoxLayout; the strip, client area and
  // status bar are stacked into it below the menu.
  auto* layout = static_cast<QBoxLayout*>(window->layout()); // the main menu's

  PainelDock = new TPanel(window);
  PainelDock->setFrameShadow(QFrame::Plain);
  PainelDock->setFrameShape(QFrame::NoFrame);
  auto* dock = new QHBoxLayout(PainelDock);
  dock->setContentsMargins(2, 2, 2, 2);
  dock->setSpacing(2);
  const std::vector<std::vector<TAction*>> groups = {{actNovo, actEditar, actExcluir},
                                                     {actSalvar, actCancelar},
                                                     {actLocalizar, actLocalizarProxima},
                                                     {actFechar}};
  for (const auto& group : groups) {
    // A separator goes before every group except the first.
    if (&group != &groups.front()) dock->addWidget(ToolSeparator(PainelDock));
    for (TAction* action : group)
      dock->addWidget(ToolButton(PainelDock, action));
  }
  dock->addStretch(1);
  layout->addWidget(PainelDock);

  FClientArea = new QWidget(window);
  // Stretch 1: the client area takes whatever height the strip and status bar leave.
  layout->addWidget(FClientArea, 1);

  StatusBar = new TStatusBar(window);
  // Panel 0 shows the editing state set by the Query handlers; panel 1 is a fixed, centred label.
  StatusBar->AddPanel(150);
  StatusBar->AddPanel(150, "Escola Talmora").Label()->setAlignment(Qt::AlignCenter);
  layout->addWidget(StatusBar);
}

bool TMasterCad::Editing() const {
  return Query->State() == dsInsert || Query->State() == dsEdit;
}

void TMasterCad::FormCreate() {
  // Refreshes the server clock, then runs the window modally from its own OnCreate, so creating it
  // returns only once it has closed.
  OperacaoConcluida = true;
  DM->Data->Close();
  DM->Data->Open();
  ShowModal();
}

void TMasterCad::FormActivate() {
  // Closing the box that reports a failed open activates this window again;
  // opening again then would fail and report again, without end.
  if (FReportingOpenError) return;
  // Runs on every activation, so it also picks up the statement a search has just written.
  SQLOriginal = Query->SQL().Text();
  for (TField* field : Query->Fields())
    if (field->Origin().empty()) field->SetOrigin(field->FieldName());
  // Already open, for example after a search reopened it: nothing more to do.
  if (Query->Active()) return;
  try {
    Query->Open();
  } catch (...) {
    FReportingOpenError = true;
    // Shows the error box; the flag keeps the reactivation that follows from opening again.
    HandleException();
    FReportingOpenError = false;
  }
}

void TMasterCad::actNovoExecute() {
  OperacaoConcluida = false;
  RaiseDepth();
  // The depth rises whatever the state, but the row is appended only from browse.
  if (Query->State() == dsBrowse) Query->Append();
}

void TMasterCad::actEditarExecute() {
  OperacaoConcluida = false;
  RaiseDepth();
  if (Query->State() != dsBrowse) return;
  // An empty query has no row to edit, so Edit starts a new row instead.
  if (Query->IsEmpty())
    Query->Append();
  else
    Query->Edit();
}

void TMasterCad::actExcluirExecute() {
  // The depth on entry, restored if the delete fails.
  const int found = Depth();
  try {
    if (Query->State() == dsBrowse &&
        MessageDlg("Deseja realmente EXCLUIR?", mtConfirmation, mbYesNo) == mrYes) {
      RaiseDepth();
      Query->Delete();
      // For example, at depth 0 on entry the delete runs at depth 1 in a new transaction, commits,
      // drops to 0 and rises again to 1. At depth 1 on entry it runs at depth 2, does not commit,
      // and returns to 1.
      if (Depth() == 1) Conexao().Commit();
      SetDepth(Depth() - 1);
      // The window goes on inside a transaction of its own.
      if (Depth() == 0) RaiseDepth();
    }
  } catch (...) {
    // Only what this delete started is rolled back; deeper work belongs to
    // the operation that raised the depth before.
    if (Depth() == 1) Conexao().Rollback();
    SetDepth(found);
    MessageDlg(MensagemExclusao(ExceptionMessage(std::current_exception())), mtError, mbOK);
    // The failed delete may have left the query unusable, so it is reopened from the saved
    // statement.
    ReopenWithSavedStatement();
  }
  if (Query->IsEmpty()) ReopenWithSavedStatement();
}

void TMasterCad::actSalvarExecute() {
  OperacaoConcluida = false;
  if (!Editing()) return;
  SelectNext(); // the editor in use hands its text to its field
  // Stops before posting, leaving the depth and state as they are so that the user can fill the
  // field.
  if (!RequiredFieldsFilled()) return;
  try {
    Query->Post();
    // Only the outermost level commits; a nested save just lowers the depth.
    if (Depth() == 1) Conexao().Commit();
    SetDepth(Depth() - 1);
    ReopenWithSavedStatement();
    OperacaoConcluida = true;
  } catch (...) {
    // The qualified call runs this class's cancel, which rolls back at depth 1 and lowers the
    // depth, even where a descendant has its own.
    TMasterCad::actCancelarExecute();
    MessageDlg(MensagemSalvar(), mtError, mbOK);
  }
}

void TMasterCad::actCancelarExecute() {
  OperacaoConcluida = true;
  if (Editing()) Query->Cancel();
  // For example, at depth 1 this rolls back and sets depth 0; at depth 2 it only sets depth 1.
  if (Depth() == 1) Conexao().Rollback();
  SetDepth(Depth() - 1);
  ReopenWithSavedStatement();
}

// The search rewrites Query's statement; closing it activates this window
// again, which makes that statement SQLOriginal.
void TMasterCad::actLocalizarExecute() {
  // The search receives the query, the saved statement and the window's table, fields, filter and
  // title.
  AbrePesquisa(Query, SQLOriginal, Tabela, Campos, Filtro, Titulo);
}

void TMasterCad::actLocalizarProximaExecute() {
  LocalizaProximo(*Query);
}

// Printing and help are not offered: their actions keep their places in the
// menu and do nothing.
void TMasterCad::actImprimirExecute() {}

void TMasterCad::actAjudaExecute() {}

void TMasterCad::actSobreExecute() {
  Application()->CreateForm(FSobre);
  FSobre->ShowModal();
}

void TMasterCad::Fechar2Execute() {}

void TMasterCad::actFecharExecute() {
  Close();
}

void TMasterCad::FormCloseQuery(bool& CanClose) {
  TModalResult answer = mrNo;
  // Only an editing window asks; otherwise answer stays No and the window closes.
  if (Editing()) answer = MessageDlg("Deseja SALVAR?", mtConfirmation, mbYesNoCancel);
  if (answer == mrCancel) {
    CanClose = false;
    return;
  }
  if (answer == mrYes) {
    // The Save the window offers, a descendant's own when it has one, so
    // that its rules hold when saving on the way out too.
    OperacaoConcluida = false;
    if (actSalvar->OnExecute) actSalvar->OnExecute(actSalvar);
    // A save stopped by an empty required field leaves the flag false, so the window stays open. A
    // failed post runs cancel, which sets the flag true, so the window closes.
    if (!OperacaoConcluida) {
      CanClose = false;
      return;
    }
  }
  // A depth above 1 drops by one. A depth of 1 is left as it is, and only depth 0 with an open
  // transaction rolls back.
  if (Depth() > 1) SetDepth(Depth() - 1);
  if (Depth() == 0 && Conexao().InTransaction()) Conexao().Rollback();
  CanClose = true;
}

void TMasterCad::FormClose(TCloseAction& Action) {
  // Clears the shared search settings before the next registration window uses them.
  Tabela.clear();
  Titulo.clear();
  Campos.clear();
  Filtro.clear();
  SQLOriginal.clear();
  // The window is freed once it closes.
  Action = caFree;
}

void TMasterCad::QueryAfterOpen() {
  StatusBar->Panels(0).SetText("");
  const bool hasRows = !Query->IsEmpty();
  actLocalizarProxima->SetEnabled(hasRows);
  // Printing is enabled only when the action's Tag is 1 and the query has rows.
  actImprimir->SetEnabled(actImprimir->Tag() == 1 && hasRows);
}

void TMasterCad::QueryAfterInsert() {
  StatusBar->Panels(0).SetText("Cadastrando NOVO...");
}

void TMasterCad::QueryAfterEdit() {
  StatusBar->Panels(0).SetText("EDITANDO...");
}

void TMasterCad::QueryAfterPost() {
  StatusBar->Panels(0).SetText("");
}

void TMasterCad::QueryAfterCancel() {
  StatusBar->Panels(0).SetText("");
}

bool TMasterCad::RequiredFieldsFilled() {
  for (TField* field : Query->Fields()) {
    // Tag 1 or 3 marks a field as required. For example, a field with Tag 3 and empty text stops
    // the check with a warning, while Tag 2 is never checked.
    if ((field->Tag() != 1 && field->Tag() != 3) || !field->AsString().empty()) continue;
    MessageDlg("O campo " + UpperCase(field->DisplayName()) + " deve ser preenchido obrigatoriamente!",
               mtWarning, mbOK);
    return false;
  }
  return true;
}

void TMasterCad::ReopenWithSavedStatement() {
  // Closing first lets the restored statement take effect on Open.
  Query->Close();
  Query->SQL().SetText(SQLOriginal);
  Query->Open();
}
