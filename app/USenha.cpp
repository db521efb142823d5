/*
 * Runs the login window and keeps the use's audit row. The window's own autocommitting session,
 * ConexaoSenha, serves the queries for the user, the authorization, the audit row, the units and
 * the courses. btnOKClick checks the typed registration number and password digest, then reads the
 * user's authorization for this program. It applies the profile to fill CodUnidade and
 * FiltroCursos, and writes or updates the audit row. The password change reuses the same user row
 * in cached-update mode. AutenticaUsuario shows the window modally and copies the namespace values
 * out, and FinalizaUsoAplicacao later deletes the audit row through a session of its own.
 */
#include "app/USenha.h"

#include "app/AppSettings.h"
#include "app/MD5.h"
#include "app/Pictures.h"
#include "app/U_SelecionaUnidade.h"
#include "dataaccess/oracle/OraParams.h"
#include "dataaccess/oracle/OraQuery.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/base/DateTime.h"
#include "framework/base/Dialogs.h"
#include "framework/base/FormatSettings.h"
#include "framework/base/SysUtils.h"
#include "framework/data/DataSource.h"
#include "framework/gui/DBControls.h"
#include "framework/gui/Keys.h"
#include "framework/gui/QtApplication.h"
#include "framework/gui/StdControls.h"
#include "framework/win/Registry.h"
#include "ui/MvLabel.h"
#include "ui/MvSecretPanel.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

namespace USenha {
// Shared between the window's handlers and AutenticaUsuario. Autenticado is what the login
// returns, Tentativas counts failed checks in this window, and CodUnidade starts at -1, the value
// AutenticaUsuario hands out when no profile has set it.
bool Autenticado = false;
int Tentativas = 0;
int CodUsuario = 0;
int CodAplicacao = 0;
int CodUnidade = -1;
std::string FiltroCursos;
std::string NomeMaquina;
std::string Perfil;
} // namespace USenha

using namespace USenha;

TFrmSenha* FrmSenha = nullptr;

namespace {

// The third failed check ends the login; see btnOKClick.
constexpr int MaxTentativas = 3;
constexpr qsizetype MinTamanhoSenha = 6; // characters

// Each line of a statement as the window keeps it.
void SetLines(TStrings& Strings, std::initializer_list<const char*> Lines) {
  // Every line, the last one included, ends in a newline before the whole text replaces the
  // statement.
  std::string text;
  for (const char* line : Lines)
    text += std::string(line) + "\n";
  Strings.SetText(text);
}

void SetDeletaUsosSQL(TOraQuery& Query) {
  SetLines(Query.SQL(), {"DELETE FROM TALM_AUDITUSOS", "WHERE CODUSUARIO = :pCODUSUARIO",
                         "AND CODAPLICACAO = :pCODAPLICACAO", "AND MAQUINA = :pNOMEMAQUIMA   "});
}

// Binds the three key columns of an audit row; the audit query and the delete statement both use
// these parameter names.
void SetUsoParams(TOraQuery& Query, int ACodUsuario, int ACodAplicacao, const std::string& ANomeMaquina) {
  Query.ParamByName("pCODUSUARIO")->SetAsInteger(ACodUsuario);
  Query.ParamByName("pCODAPLICACAO")->SetAsInteger(ACodAplicacao);
  Query.ParamByName("pNOMEMAQUIMA")->SetAsString(ANomeMaquina);
}

// The login's sessions: the program's account on the production host,
// committing after every statement.
void ConfigureSession(TOraSession& Session) {
  const TAppSettings settings = ReadAppSettings();
  Session.SetConnectPrompt(false);
  Session.SetUsername(AccountName);
  Session.SetPassword(settings.Password);
  Session.SetServer(settings.Host);
  Session.SetAutoCommit(true);
}

void Atencao(const std::string& Text) {
  MessageDlg(Text, mtInformation, mbOK, "Atenção");
}

std::string Text(const QLineEdit& Edit) {
  return Edit.text().toStdString();
}

// The name a test gave the program, if any.
std::optional<std::string>& ProgramFileNameGiven() {
  // Empty until SetProgramFileName fills it; from then on ProgramFileName returns it instead of
  // the running file's name.
  static std::optional<std::string> name;
  return name;
}

// Enter and Esc of an edit run two handlers, whatever the buttons' state.
void RouteEnterAndEsc(TEdit& Edit, std::function<void()> OnEnter, std::function<void()> OnEsc) {
  SetOnKeyPress(Edit, &Edit,
                [OnEnter = std::move(OnEnter), OnEsc = std::move(OnEsc)](TPersistent*, char32_t& Key) {
                  // The key itself is not cleared, so the edit still receives it after the handler
                  // runs.
                  if (Key == U'\r') OnEnter();
                  if (Key == U'\x1b') OnEsc();
                });
}

// The program's picture, small enough to stand above the credits.
QImage CreditsPicture() {
  TPicture picture;
  LoadEmbeddedPicture(picture, "sobre.jpg");
  // The picture is drawn scaled into a fixed 90 by 60 image, whatever its own size.
  QImage image(90, 60, QImage::Format_RGB32);
  {
    QPainter painter(&image);
    picture.Graphic()->Draw(painter, image.rect());
  }
  return image;
}

} // namespace

// --- The window ------------------------------------------------------------------

TFrmSenha::TFrmSenha(TComponent* AOwner) : TForm(AOwner) {
  SetName("FrmSenha");
  SetCaption("Controle de Acesso de Sistemas");
  SetPosition(poScreenCenter);
  SetBorderIcons(0);
  BuildControls();
  BuildQueries();
  OnCreate = [this](TPersistent*) { FormCreate(); };
  OnClose = [this](TPersistent*, TCloseAction& Action) { FormClose(Action); };
  // Connects after BuildQueries has made and configured ConexaoSenha; a failed connect throws out
  // of the constructor.
  ConexaoSenha->Connect();
}

TFrmSenha::~TFrmSenha() {
  if (FrmSenha == this) FrmSenha = nullptr;
}

void TFrmSenha::BuildControls() {
  QWidget* window = Widget();
  window->setFixedSize(470, 300);

  lblTitulo = new TMvLabel(window, "Autenticação de Usuários");
  lblTitulo->SetAutoSize(false);
  lblTitulo->setGeometry(10, 8, 450, 30);
  QFont titleFont = lblTitulo->font();
  titleFont.setPointSize(14);
  titleFont.setBold(true);
  lblTitulo->setFont(titleFont);
  lblTitulo->SetAlignment(taCenter);
  lblTitulo->SetLayout(tlCenter);

  PanelLogin = new TPanel(window);
  PanelLogin->setGeometry(10, 45, 200, 150);
  (new TLabel(PanelLogin, "Matrícula"))->setGeometry(15, 12, 170, 18);
  edtMatricula = new TEdit(PanelLogin);
  edtMatricula->setGeometry(15, 32, 170, 24);
  (new TLabel(PanelLogin, "Senha"))->setGeometry(15, 72, 170, 18);
  edtSenha = new TEdit(PanelLogin);
  edtSenha->setGeometry(15, 92, 170, 24);
  edtSenha->SetPasswordChar(U'*');

  SecretPanel1 = new TSecretPanel(window);
  SecretPanel1->setGeometry(220, 45, 240, 150);
  SecretPanel1->SetCycled(true);
  SecretPanel1->SetInterval(50);
  SecretPanel1->SetGlyphLayout(glGlyphTop);
  TBitmap glyph(CreditsPicture());
  // The panel draws its glyph see-through where the glyph's transparent
  // colour is; a photograph has no such part, so it gets a colour it lacks.
  glyph.SetTransparentColor(qRgb(255, 0, 255));
  SecretPanel1->SetGlyph(glyph);
  SetLines(SecretPanel1->Lines(), {"Quadrivio - Cadastro de Setores", "Escola Talmora", "",
                                   "Desenvolvimento:", "Núcleo de Informática"});

  PanelAlterar = new TPanel(window);
  PanelAlterar->setGeometry(10, 45, 450, 150);
  // The change panel starts hidden in the same spot as the login panel, wide enough to cover the
  // credits too, and btnAlterarClick shows it.
  PanelAlterar->hide();
  GroupAlterar = new TGroupBox(PanelAlterar, "Alteração de Senha");
  GroupAlterar->setGeometry(10, 5, 430, 140);
  (new TLabel(GroupAlterar, "Nova Senha"))->setGeometry(15, 25, 180, 18);
  edtNovaSenha = new TEdit(GroupAlterar);
  edtNovaSenha->setGeometry(15, 45, 180, 24);
  edtNovaSenha->SetPasswordChar(U'*');
  (new TLabel(GroupAlterar, "Confirmação da Senha"))->setGeometry(215, 25, 180, 18);
  edtConfirmacao = new TEdit(GroupAlterar);
  edtConfirmacao->setGeometry(215, 45, 180, 24);
  edtConfirmacao->SetPasswordChar(U'*');
  btnSenhaOK = new TButton(GroupAlterar, "OK");
  btnSenhaOK->setGeometry(215, 95, 85, 28);
  btnSenhaOK->SetFlat(true);
  btnSenhaCanc = new TButton(GroupAlterar, "Cancelar");
  btnSenhaCanc->setGeometry(310, 95, 85, 28);
  btnSenhaCanc->SetFlat(true);

  btnOK = new TButton(window, "OK");
  btnOK->setGeometry(10, 205, 100, 30);
  btnCancelar = new TButton(window, "Cancelar");
  btnCancelar->setGeometry(120, 205, 100, 30);
  btnAlterar = new TButton(window, "Alterar Senha");
  btnAlterar->setGeometry(230, 205, 120, 30);
  for (TButton* button : {btnOK, btnCancelar, btnAlterar})
    button->SetFlat(true);

  auto smallPanel = [window](int left, int width, const std::string& caption) {
    auto* panel = new TLabel(window, caption);
    panel->setGeometry(left, 265, width, 24);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return panel;
  };
  smallPanel(10, 65, " Máquina:");
  panelMaquina = smallPanel(75, 140, "");
  smallPanel(220, 45, " Data:");
  PanelData = smallPanel(265, 85, "");
  smallPanel(355, 45, " Hora:");
  PanelHora = smallPanel(400, 60, "");

  btnOK->OnClick = [this](TPersistent*) { btnOKClick(); };
  btnCancelar->OnClick = [this](TPersistent*) { btnCancelarClick(); };
  btnAlterar->OnClick = [this](TPersistent*) { btnAlterarClick(); };
  btnSenhaOK->OnClick = [this](TPersistent*) { btnSenhaOKClick(); };
  btnSenhaCanc->OnClick = [this](TPersistent*) { btnSenhaCancClick(); };

  // Enter and Esc run the login's handlers, and then every key but a digit, backspace or Tab is
  // dropped, so typing 12a4 leaves 124.
  SetOnKeyPress(*edtMatricula, edtMatricula, [this](TPersistent*, char32_t& Key) {
    if (Key == U'\r') btnOKClick();
    if (Key == U'\x1b') btnCancelarClick();
    // Tab is not typed: it moves on, as from any field.
    if (!(Key >= U'0' && Key <= U'9') && Key != U'\b' && Key != U'\t') Key = 0;
  });
  RouteEnterAndEsc(
      *edtSenha, [this] { btnOKClick(); }, [this] { btnCancelarClick(); });
  for (TEdit* edit : {edtNovaSenha, edtConfirmacao})
    RouteEnterAndEsc(
        *edit, [this] { btnSenhaOKClick(); }, [this] { btnSenhaCancClick(); });
}

void TFrmSenha::BuildQueries() {
  ConexaoSenha = new TOraSession(this);
  ConexaoSenha->SetName("ConexaoSenha");
  ConfigureSession(*ConexaoSenha);

  auto query = [this](const char* name) {
    auto* q = new TOraQuery(this);
    q->SetName(name);
    q->SetSession(ConexaoSenha);
    return q;
  };

  qryUsuario = query("qryUsuario");
  SetLines(qryUsuario->SQL(),
           {"SELECT  A.CODUSUARIO,", "        A.NOME,", "        A.NUMMATRIC,", "        A.SENHA,",
            "        A.PASSWORD,", "        B.CODUNIDADE", "FROM    TALM_USUARIOS A, TALM_SERVIDORES B",
            "WHERE   A.CODUSUARIO = B.CODSERVIDOR", "AND A.NUMMATRIC = :pNUMMATRICULA",
            "AND A.SENHA = :pSENHA"});
  // ApplyUpdates uses this statement after a password change; only SENHA and PASSWORD are written,
  // for the row's old CODUSUARIO.
  SetLines(qryUsuario->SQLUpdate(), {"UPDATE TALM_USUARIOS", "SET", "  SENHA = :SENHA,",
                                     "  PASSWORD = :PASSWORD", "WHERE", "  CODUSUARIO = :OLD_CODUSUARIO"});
  SetLines(qryUsuario->SQLLock(),
           {"SELECT * FROM TALM_USUARIOS", "WHERE", "  CODUSUARIO = :CODUSUARIO", "FOR UPDATE NOWAIT"});
  SetLines(qryUsuario->SQLRefresh(), {"WHERE", "  CODUSUARIO = :CODUSUARIO"});

  qryAutoriza = query("qryAutoriza");
  SetLines(qryAutoriza->SQL(), {"SELECT A.*", "FROM TALM_AUTAPLICACOES A,TALM_APLICACOES B",
                                "WHERE A.CODAPLICACAO = B.CODAPLICACAO", "AND A.CODUSUARIO = :pCODUSUARIO",
                                "AND UPPER(B.EXECUTAVEL) = UPPER(:pEXECUTAVEL) "});
  auto field = [this](TField* f, TDataSet* dataSet, const char* name, bool required) {
    f->SetFieldName(name);
    f->SetRequired(required);
    f->SetDataSet(dataSet);
  };
  // The persistent fields fix which columns qryAutoriza exposes; PERFIL holds one character, the
  // profile letter that AplicaPerfil compares.
  field(new TFloatField(this), qryAutoriza, "CODAPLICACAO", true);
  field(new TFloatField(this), qryAutoriza, "CODUSUARIO", true);
  field(new TDateTimeField(this), qryAutoriza, "DTAUTORIZACAO", true);
  field(new TFloatField(this), qryAutoriza, "PARAMETRO", false);
  auto* perfil = new TStringField(this);
  perfil->SetSize(1);
  field(perfil, qryAutoriza, "PERFIL", false);

  qryUsos = query("qryUsos");
  SetLines(qryUsos->SQL(), {"select * from TALM_AUDITUSOS", "where CODUSUARIO = :pCODUSUARIO",
                            "and CODAPLICACAO = :pCODAPLICACAO", "and MAQUINA = :pNOMEMAQUIMA   "});
  // The insert, update and delete statements let ApplyUpdates write a cached Post on qryUsos; each
  // one keys the row by user, application and machine.
  SetLines(qryUsos->SQLInsert(),
           {"INSERT INTO TALM_AUDITUSOS", "  (CODUSUARIO, CODAPLICACAO, DTINICIOUSO, MAQUINA)", "VALUES",
            "  (:CODUSUARIO, :CODAPLICACAO, :DTINICIOUSO, :MAQUINA)"});
  SetLines(qryUsos->SQLUpdate(), {"UPDATE TALM_AUDITUSOS", "SET", "  CODUSUARIO = :CODUSUARIO,",
                                  "  CODAPLICACAO = :CODAPLICACAO,", "  DTINICIOUSO = :DTINICIOUSO,",
                                  "  MAQUINA = :MAQUINA", "WHERE", "  CODUSUARIO = :OLD_CODUSUARIO and",
                                  "  CODAPLICACAO = :OLD_CODAPLICACAO and", "  MAQUINA = :OLD_MAQUINA"});
  SetLines(qryUsos->SQLDelete(), {"DELETE FROM TALM_AUDITUSOS", "WHERE", "  CODUSUARIO = :OLD_CODUSUARIO and",
                                  "  CODAPLICACAO = :OLD_CODAPLICACAO and", "  MAQUINA = :OLD_MAQUINA"});
  SetLines(qryUsos->SQLLock(),
           {"SELECT * FROM TALM_AUDITUSOS", "WHERE", "  CODUSUARIO = :CODUSUARIO and",
            "  CODAPLICACAO = :CODAPLICACAO and", "  MAQUINA = :MAQUINA", "FOR UPDATE NOWAIT"});
  SetLines(qryUsos->SQLRefresh(), {"WHERE", "  CODUSUARIO = :CODUSUARIO and",
                                   "  CODAPLICACAO = :CODAPLICACAO and", "  MAQUINA = :MAQUINA"});

  qryDeletaUsos = query("qryDeletaUsos");
  SetDeletaUsosSQL(*qryDeletaUsos);

  QryUnidades = query("QryUnidades");
  SetLines(QryUnidades->SQL(),
           {"SELECT CODUNIDADE, SIGLA         ", "FROM TALM_UNIDADES", "ORDER BY CODUNIDADE"});
  field(new TFloatField(this), QryUnidades, "CODUNIDADE", true);
  field(new TStringField(this), QryUnidades, "SIGLA", true);
  DSUnidades = new TDataSource(this);
  DSUnidades->SetName("DSUnidades");
  DSUnidades->SetDataSet(QryUnidades);

  QryCursos = query("QryCursos");
  SetLines(QryCursos->SQL(), {"SELECT ZENA_CURSOS.CODCURSO", "FROM ZENA_CURSOS, ZENA_DEPARTAMENTOS",
                              "WHERE ZENA_CURSOS.CODDEPARTAMENTO = ZENA_DEPARTAMENTOS.CODDEPARTAMENTO",
                              "AND ((ZENA_DEPARTAMENTOS.CODCHEFE =:CODUSUARIO)",
                              " OR  (ZENA_DEPARTAMENTOS.CODCOORDENADOR=:CODUSUARIO))"});
  // Sets the parameter's type to integer before any value is bound; the statement names it in both
  // the chief condition and the coordinator condition.
  QryCursos->ParamByName("CODUSUARIO")->SetDataType(ftInteger);
}

void TFrmSenha::FormCreate() {
  // Open on empty parameters, so with no row, ready to take the user's row
  // and the audit row as cached changes.
  qryUsuario->Open();
  qryUsuario->SetCachedUpdates(true);
  qryUsos->Open();
  qryUsos->SetCachedUpdates(true);
  SecretPanel1->SetActive(true);
  // Each new window starts with no failed attempts and no login.
  Tentativas = 0;
  Autenticado = false;
  // The machine name, date and time are shown once, when the window is created, and are not
  // updated afterwards.
  panelMaquina->setText(QString::fromStdString(ObtemNomeMaquina()));
  PanelData->setText(QString::fromStdString(DateToStr(Date())));
  PanelHora->setText(QString::fromStdString(FormatDateTime(GetFormatSettings()->ShortTimeFormat, Time())));
}

void TFrmSenha::Habilita(bool Value) {
  for (TButton* button : {btnOK, btnCancelar, btnAlterar})
    button->setEnabled(Value);
}

// Checks the registration number before the password and stops at the first empty one, with a
// warning and the focus on it.
bool TFrmSenha::CamposInformados() {
  if (edtMatricula->text().isEmpty()) {
    Atencao("A Matrícula não foi Informada!");
    edtMatricula->setFocus();
    return false;
  }
  if (edtSenha->text().isEmpty()) {
    Atencao("A Senha não foi Informada!");
    edtSenha->setFocus();
    return false;
  }
  return true;
}

void TFrmSenha::btnOKClick() {
  if (!CamposInformados()) return;
  // Read again at every OK; an empty name closes the window without a login.
  NomeMaquina = ObtemNomeMaquina();
  if (NomeMaquina.empty()) {
    Atencao("O sistema não achou o Nome da Máquina.\rA Aplicação será finalizada!");
    Close();
    return;
  }
  LocalizaUsuario();
  // Reset before the checks, so only a completed audit write below sets it.
  Autenticado = false;
  if (qryUsuario->IsEmpty()) {
    // Counting with MaxTentativas 3: the first and second failures warn, and the third raises
    // Tentativas to 3 without a warning, so the final test closes the window.
    if (++Tentativas < MaxTentativas) Atencao("Matrícula / Senha Inválida!");
  } else {
    qryAutoriza->Close();
    qryAutoriza->ParamByName("pCODUSUARIO")->SetAsInteger(qryUsuario->FieldByName("CODUSUARIO")->AsInteger());
    qryAutoriza->ParamByName("pEXECUTAVEL")->SetAsString(NomeExecutavel(ProgramFileName()));
    qryAutoriza->Open();
    // Reset here so that a profile letter that none of AplicaPerfil's branches knows leaves the
    // unit at -1 and FiltroCursos unchanged.
    CodUnidade = -1;
    if (qryAutoriza->IsEmpty()) {
      Atencao("O usuário " + qryUsuario->FieldByName("NOME")->AsString() +
              "\rnão está autorizado a utilizar aplicação!");
      // An unauthorized user ends the login at once, however many attempts remain.
      Tentativas = MaxTentativas;
    } else {
      const std::string perfil = qryAutoriza->FieldByName("PERFIL")->AsString();
      // AplicaPerfil reads the user's row directly rather than the stored code; for profile A it
      // opens the unit dialog at this point.
      AplicaPerfil(perfil);
      CodUsuario = qryUsuario->FieldByName("CODUSUARIO")->AsInteger();
      CodAplicacao = qryAutoriza->FieldByName("CODAPLICACAO")->AsInteger();
      Perfil = perfil;
      // IniciaUsoAplicacao fills a new audit row from the current rows of qryUsuario and
      // qryAutoriza, so both must still be on this user's row.
      Autenticado = IniciaUsoAplicacao(CodUsuario, CodAplicacao, NomeMaquina);
    }
  }
  if (Autenticado || Tentativas >= MaxTentativas) Close();
}

void TFrmSenha::LocalizaUsuario() {
  qryUsuario->Close();
  qryUsuario->ParamByName("pNUMMATRICULA")->SetAsString(Text(*edtMatricula));
  // The password is compared as the printed MD5 digest of the typed text, so the query returns the
  // user's row only when both the registration number and the digest match.
  qryUsuario->ParamByName("pSENHA")->SetAsString(MD5Print(MD5String(Text(*edtSenha))));
  qryUsuario->Open();
}

void TFrmSenha::AplicaPerfil(const std::string& APerfil) {
  const int unidadeDoUsuario = qryUsuario->FieldByName("CODUNIDADE")->AsInteger();
  if (APerfil == "A") {
    // Profile A picks any unit in a dialog. U, C and G take the user's own unit with the
    // always-true course filter 0=0, and D takes the own unit and builds a filter of its courses.
    SelecionaUnidade();
  } else if (APerfil == "U" || APerfil == "C" || APerfil == "G") {
    CodUnidade = unidadeDoUsuario;
    FiltroCursos = "0=0";
  } else if (APerfil == "D") {
    CodUnidade = unidadeDoUsuario;
    MontaFiltroCursos();
  }
}

void TFrmSenha::SelecionaUnidade() {
  const Variant unidade = qryUsuario->FieldByName("CODUNIDADE")->Value();
  QryUnidades->Open();
  // Places the units query on the user's unit, so that row is current unless the dialog moves it;
  // the unit read afterwards is whatever row is current when the dialog closes.
  QryUnidades->Locate("CODUNIDADE", unidade, 0);
  auto* dialog = CreateForm<TForm_SelecionaUnidade>(this, DSUnidades);
  dialog->DBLookupComboBoxUnidades->SetKeyValue(unidade);
  dialog->ShowModal();
  CodUnidade = QryUnidades->FieldByName("CODUNIDADE")->AsInteger();
  FiltroCursos = "0=0";
  QryUnidades->Close();
}

void TFrmSenha::MontaFiltroCursos() {
  // E.g. courses 12 and 15 from QryCursos give CODCURSO IN (0,12,15): the first course follows the
  // 0 directly, and each later one gets a comma first.
  FiltroCursos = "CODCURSO IN (0,";
  QryCursos->Close();
  QryCursos->ParamByName("CODUSUARIO")->SetAsInteger(qryUsuario->FieldByName("CODUSUARIO")->AsInteger());
  QryCursos->Open();
  for (bool first = true; !QryCursos->Eof(); QryCursos->Next(), first = false) {
    if (!first) FiltroCursos += ",";
    FiltroCursos += QryCursos->FieldByName("CODCURSO")->AsString();
  }
  FiltroCursos += ")";
}

bool TFrmSenha::IniciaUsoAplicacao(int ACodUsuario, int ACodAplicacao, const std::string& ANomeMaquina) {
  qryUsos->Close();
  SetUsoParams(*qryUsos, ACodUsuario, ACodAplicacao, ANomeMaquina);
  qryUsos->Open();
  // With no row for this user, application and machine, a new row is appended with today's date. A
  // row left from an unfinished use is reported instead, and its start is set to the current date
  // and time.
  if (qryUsos->IsEmpty()) {
    qryUsos->Append();
    qryUsos->FieldByName("CODUSUARIO")->SetAsFloat(qryUsuario->FieldByName("CODUSUARIO")->AsFloat());
    qryUsos->FieldByName("CODAPLICACAO")->SetAsFloat(qryAutoriza->FieldByName("CODAPLICACAO")->AsFloat());
    qryUsos->FieldByName("DTINICIOUSO")->SetAsDateTime(Date());
    qryUsos->FieldByName("MAQUINA")->SetAsString(NomeMaquina);
  } else {
    Atencao("O usuário " + qryUsuario->FieldByName("NOME")->AsString() +
            "\rnão finalizou esta aplicação no dia (" +
            DateToStr(qryUsos->FieldByName("DTINICIOUSO")->AsDateTime()) + ").");
    qryUsos->Edit();
    // To the second, as the texts give it.
    qryUsos->FieldByName("DTINICIOUSO")
        ->SetAsDateTime(StrToDateTime(DateToStr(Date()) + " " + TimeToStr(Time())));
  }
  // Post keeps the change in the cache, ApplyUpdates writes it with SQLInsert or SQLUpdate, and
  // ConexaoSenha's autocommit commits it. A failure here throws to the caller, so true is the only
  // value returned.
  qryUsos->Post();
  qryUsos->ApplyUpdates();
  return true;
}

void TFrmSenha::btnCancelarClick() {
  Autenticado = false;
  Close();
}

void TFrmSenha::btnAlterarClick() {
  if (!CamposInformados()) return;
  // The change needs the current password: the same lookup as the login, counting failures against
  // the same limit, so the third failure cancels the login.
  LocalizaUsuario();
  Autenticado = false;
  if (qryUsuario->IsEmpty()) {
    if (++Tentativas < MaxTentativas)
      Atencao("Matrícula / Senha Inválida!");
    else
      btnCancelarClick();
    return;
  }
  // All four edits are cleared, so after the change the user types the registration number and the
  // new password to log in.
  for (TEdit* edit : {edtMatricula, edtSenha, edtNovaSenha, edtConfirmacao})
    edit->clear();
  // Puts the found row in edit mode; btnSenhaOKClick posts it and btnSenhaCancClick cancels it.
  qryUsuario->Edit();
  Habilita(false);
  PanelAlterar->show();
  edtNovaSenha->setFocus();
}

void TFrmSenha::btnSenhaOKClick() {
  const std::string nova = Text(*edtNovaSenha);
  // The minimum counts characters as code points, while the maximum below compares UTF-8 bytes
  // with the field's size; e.g. senhaé has 6 characters but 7 bytes.
  if (edtNovaSenha->text().toUcs4().size() < MinTamanhoSenha) {
    Atencao("A Senha deve conter no mínimo 6 caracteres!");
    return;
  }
  // The typed text is kept beside its digest and must fit there whole.
  const int tamanhoMaximo = qryUsuario->FieldByName("PASSWORD")->Size();
  if (nova.size() > static_cast<std::size_t>(tamanhoMaximo)) {
    Atencao("A Senha deve conter no máximo " + std::to_string(tamanhoMaximo) + " caracteres!");
    return;
  }
  if (nova != Text(*edtConfirmacao)) {
    Atencao("A Nova Senha e sua Confirmação não Conferem!");
    return;
  }
  qryUsuario->FieldByName("SENHA")->SetAsString(MD5Print(MD5String(nova)));
  // The shared users table keeps the typed password beside its digest.
  qryUsuario->FieldByName("PASSWORD")->SetAsString(nova);
  // Post and ApplyUpdates write through qryUsuario's SQLUpdate; on success the buttons come back
  // and the change panel hides.
  qryUsuario->Post();
  qryUsuario->ApplyUpdates();
  Habilita(true);
  PanelAlterar->hide();
  edtMatricula->setFocus();
}

void TFrmSenha::btnSenhaCancClick() {
  // A connection lost while the change was written has closed the query; the
  // user must still be able to leave the change.
  if (qryUsuario->Active()) {
    qryUsuario->Cancel();
    qryUsuario->CancelUpdates();
  }
  Habilita(true);
  PanelAlterar->hide();
  edtMatricula->setFocus();
}

void TFrmSenha::FormClose(TCloseAction& Action) {
  // The buttons are disabled as the window closes; caFree then frees the window, along with
  // ConexaoSenha and the queries it owns.
  Habilita(false);
  Action = caFree;
}

// --- The login and the end of the use ----------------------------------------------

bool AutenticaUsuario(int& ACodUsuario, int& ACodAplicacao, int& ACodUnidade, std::string& ANomeMaquina,
                      std::string& APerfil, std::string& AFiltroCursos) {
  // CreateForm runs FormCreate. ShowModal returns after the window has closed and freed itself,
  // and the values below are read from the namespace, which outlives the window.
  FrmSenha = CreateForm<TFrmSenha>(Application());
  FrmSenha->ShowModal();
  ACodUsuario = CodUsuario;
  ACodAplicacao = CodAplicacao;
  ACodUnidade = CodUnidade;
  ANomeMaquina = NomeMaquina;
  APerfil = Perfil;
  AFiltroCursos = FiltroCursos;
  // The out values are copied whether or not the login succeeded; e.g. after a cancel the unit is
  // still -1 unless a profile set it.
  return Autenticado;
}

void FinalizaUsoAplicacao(int ACodUsuario, int ACodAplicacao, const std::string& ANomeMaquina) {
  // Uses a session of its own, configured like the login's, since the login window and its session
  // are freed once the login ends; the session and the query are destroyed on return.
  TOraSession session(nullptr);
  ConfigureSession(session);
  session.Connect();
  TOraQuery deletaUsos(nullptr);
  deletaUsos.SetSession(&session);
  SetDeletaUsosSQL(deletaUsos);
  SetUsoParams(deletaUsos, ACodUsuario, ACodAplicacao, ANomeMaquina);
  // Runs the delete, which autocommit commits; a failure throws to the caller.
  deletaUsos.ExecSQL();
}

// --- Facts of the machine and the program -------------------------------------------

std::string ObtemNomeMaquina() {
  // The keys are tried in order and the first non-empty ComputerName value wins; a key that will
  // not open is skipped, and when no key gives a name the result is empty.
  static const std::pair<HKEY, const char*> Keys[] = {
      {HKEY_CURRENT_USER, "SOFTWARE\\MICROSOFT\\WINDOWS MEDIA\\WMSDK\\General"},
      {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\VXD\\VNETSUP"},
      {HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Control\\ComputerName\\ComputerName"},
  };
  TRegistry registry;
  for (const auto& [root, key] : Keys) {
    registry.SetRootKey(root);
    if (!registry.OpenKeyReadOnly(key)) continue;
    std::string name = registry.ReadString("ComputerName");
    if (!name.empty()) return name;
  }
  return {};
}

std::string NomeExecutavel(const std::string& FileName) {
  const std::size_t size = FileName.size();
  if (size >= 3 && UpperCase(FileName.substr(size - 3)) == "EXE")
    return UpperCase(FileName.substr(0, size - std::min<std::size_t>(size, 7)) + "exe");
  // A name without the EXE ending gets .EXE and is upper-cased, e.g. quadrivio becomes
  // QUADRIVIO.EXE; qryAutoriza compares it without regard to case.
  return UpperCase(FileName + ".EXE");
}

std::string ProgramFileName() {
  if (const auto& set = ProgramFileNameGiven()) return *set;
  std::error_code error;
  // Without a given name, returns the file name of the running program's link target; if the link
  // cannot be read, the error form returns an empty path and so an empty name.
  return std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
}

void SetProgramFileName(std::string FileName) {
  ProgramFileNameGiven() = std::move(FileName);
}
