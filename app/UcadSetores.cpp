/*
 * Maintains the sectors table of the current teaching unit on top of the master-form base. Query
 * holds the sector in hand, qryPseudonimos its pseudonyms linked through DS by CODSETOR,
 * QryUnidades the unit in use, and two counting queries guard deactivation. The base's actions
 * drive the flow; this class enables the data panel on New or Edit and normalizes the chart level
 * before each save. It also posts a new sector early when a pseudonym is added to it. That early
 * post is kept in FInsertPosted with the session Tag depth taken at New, so Cancel, a failed save
 * or closing unsaved rolls it back and restores the Tag.
 */
#include "app/UcadSetores.h"

#include "app/Pictures.h"
#include "app/UDm.h"
#include "app/UOrganograma.h"
#include "app/UPrincipal.h"
#include "dataaccess/oracle/OraParams.h"
#include "dataaccess/oracle/OraQuery.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/base/Dialogs.h"
#include "framework/base/SysUtils.h"
#include "framework/data/DataSource.h"
#include "framework/data/Fields.h"
#include "framework/gui/Actions.h"
#include "framework/gui/DBControls.h"
#include "framework/gui/DBGrid.h"
#include "framework/gui/Graphics.h"
#include "framework/gui/Guarded.h"
#include "framework/gui/QtScreen.h"
#include "framework/gui/StdControls.h"
#include "ui/MVConst.h"
#include "ui/MVDBCtrl.h"
#include "ui/MvSpeedButton.h"

#include <QBoxLayout>
#include <QColor>
#include <QLabel>

#include <stdexcept>
#include <string>

TFcadSetores* FcadSetores = nullptr;

using namespace UMasterCad;

namespace {

// Shown when a save is asked for outside editing, or when posting fails.
const char* const MensagemErroSalvar =
    "ERRO: Não cadastrar possível SALVAR o registro atual.\r"
    "Por favor entre em contato com a Gerência de Tecnologia da Informação.\r"
    "Telefone: (51) 3320-4100, ramais 4127 e 4128 - sdt@talmora.edu.br";

// Shown by DBComboBoxSituacaoChange when VORB_VW_LOTACOESATUAIS has rows for the sector;
// MensagemBens is shown the same way for QUIL_VW_ULTIMO_SETOR.
const char* const MensagemServidores =
    "EXISTEM SERVIDORES LOTADOS NESTE SETOR.\r"
    "NÃO É PERMITIDO INATIVAR UM SETOR COM SERVIDORES LOTADOS.\r"
    "SOLICITE A RELOTAÇÃO NO SETOR COMPETENTE E REPITA A OPERAÇÃO";

const char* const MensagemBens = "EXISTEM BENS MÓVEIS CADASTRADOS NESTE SETOR.\r"
                                 "NÃO É PERMITIDO INATIVAR UM SETOR QUE POSSUE BENS CADASTRADOS.\r"
                                 "SOLICITE A ALTERAÇÃO NO SETOR COMPETENTE E REPITA A OPERAÇÃO";

// Heights in pixels of the pseudonym entry row, collapsed and opened, as AbreEntrada sets them.
constexpr int Panel6Fechado = 8;
constexpr int Panel6Aberto = 48;

// Rollbacks and Tag depths are taken on the data module's session, the same one NewQuery gives
// every query it makes.
TOraSession& Conexao() {
  return *DM->Conexao;
}

TOraQuery* NewQuery(TComponent* Owner, const char* Name, const std::string& SQL) {
  auto* query = new TOraQuery(Owner);
  query->SetName(Name);
  query->SetSession(DM->Conexao);
  query->SQL().SetText(SQL);
  return query;
}

// Creates a persistent field of DataSet. A Size of 0 leaves the field type's default, as for the
// numeric and date fields here.
template <class F> F* NewField(TComponent* Owner, TDataSet* DataSet, const char* Name, bool Required, int Size = 0) {
  auto* field = new F(Owner);
  field->SetFieldName(Name);
  field->SetRequired(Required);
  if (Size) field->SetSize(Size);
  field->SetDataSet(DataSet);
  return field;
}

// With AutoEdit off, typing in a bound control does not put the dataset into edit; only the
// actions do.
TDataSource* NewDataSource(TComponent* Owner, const char* Name, TDataSet* DataSet) {
  auto* source = new TDataSource(Owner);
  source->SetName(Name);
  source->SetAutoEdit(false);
  source->SetDataSet(DataSet);
  return source;
}

// A level of the chart as it is stored: trimmed, ending in ".".
std::string NivelNormalizado(const std::string& Nivel) {
  // " 1.2 " becomes "1.2." and "1.2." stays as it is. An empty level would become ".", but
  // actSalvarExecute refuses an empty level before calling this.
  std::string nivel = Trim(Nivel);
  if (nivel.empty() || nivel.back() != '.') nivel += '.';
  return nivel;
}

} // namespace

TFcadSetores::TFcadSetores(TComponent* AOwner) : TMasterCad(AOwner) {
  SetName("FcadSetores");
  SetCaption("Cadastro de Setores");
  // BuildQueries must run first, because the panels bind their controls to dsPseudonimos and
  // DSUnidades, which it creates.
  BuildQueries();
  BuildDataPanel();
  BuildPseudonymPanel();

  OnCreate = [this](TPersistent*) { FormCreate(); };
  OnCloseQuery = [this](TPersistent*, bool& CanClose) { FormCloseQuery(CanClose); };
  OnClose = [this](TPersistent*, TCloseAction& Action) { FormClose(Action); };
  // Opening or closing a sector opens or closes its pseudonyms and the unit list with it.
  Query->AfterOpen = [this](TDataSet*) { QueryAfterOpen(); };
  Query->BeforeClose = [this](TDataSet*) { QueryBeforeClose(); };
  actNovo->OnExecute = [this](TPersistent*) { actNovoExecute(); };
  actEditar->OnExecute = [this](TPersistent*) { actEditarExecute(); };
  actSalvar->OnExecute = [this](TPersistent*) { actSalvarExecute(); };
  actCancelar->OnExecute = [this](TPersistent*) { actCancelarExecute(); };
  actLocalizar->OnExecute = [this](TPersistent*) { actLocalizarExecute(); };
}

// The components go in no set order; Query closing as it goes must not reach
// the queries that follow it and may be gone already.
TFcadSetores::~TFcadSetores() {
  Query->BeforeClose = nullptr;
}

void TFcadSetores::BuildQueries() {
  // where 0=1 matches no row, so opening Query with this statement fetches nothing.
  Query->SQL().SetText("select *\n"
                       "from TALM_SETORES\n"
                       "where 0=1\n"
                       "-- where codsetor = (select MAX(codsetor) codsetor from talm_setores)\n"
                       "--order by descricao");
  Query->SQLInsert().SetText(
      "INSERT INTO TALM_SETORES\n"
      "  (CODSETOR, IDENTSETOR, DESCRICAO, DATAINCLUSAO, DATAEXCLUSAO, CODSETORSUBOR, SITUACAO, NIVEL, SALA, "
      "RAMAL, PERTENCE, EMAIL, DENOMINACAO, CODFUNCAO, CODUNIDADE)\n"
      "VALUES\n"
      "  (:CODSETOR, :IDENTSETOR, :DESCRICAO, :DATAINCLUSAO, :DATAEXCLUSAO, :CODSETORSUBOR, :SITUACAO, :NIVEL, "
      ":SALA, :RAMAL, :PERTENCE, :EMAIL, :DENOMINACAO, :CODFUNCAO, :CODUNIDADE)");
  // OLD_CODSETOR is the key as it was read, so the row is found even when CODSETOR changed during
  // the edit.
  Query->SQLUpdate().SetText("UPDATE TALM_SETORES\n"
                             "SET\n"
                             "  CODSETOR = :CODSETOR,\n"
                             "  IDENTSETOR = :IDENTSETOR,\n"
                             "  DESCRICAO = :DESCRICAO,\n"
                             "  DATAINCLUSAO = :DATAINCLUSAO,\n"
                             "  DATAEXCLUSAO = :DATAEXCLUSAO,\n"
                             "  CODSETORSUBOR = :CODSETORSUBOR,\n"
                             "  SITUACAO = :SITUACAO,\n"
                             "  NIVEL = :NIVEL,\n"
                             "  SALA = :SALA,\n"
                             "  RAMAL = :RAMAL,\n"
                             "  PERTENCE = :PERTENCE,\n"
                             "  EMAIL = :EMAIL,\n"
                             "  DENOMINACAO = :DENOMINACAO,\n"
                             "  CODFUNCAO = :CODFUNCAO,\n"
                             "  CODUNIDADE = :CODUNIDADE\n"
                             "WHERE\n"
                             "  CODSETOR = :OLD_CODSETOR");
  Query->SQLDelete().SetText("DELETE FROM TALM_SETORES\n"
                             "WHERE\n"
                             "  CODSETOR = :CODSETOR");
  // With NOWAIT, a row that another session has locked makes the lock fail at once instead of
  // waiting.
  Query->SQLLock().SetText("SELECT * FROM TALM_SETORES\n"
                           "WHERE\n"
                           "  CODSETOR = :CODSETOR\n"
                           "FOR UPDATE NOWAIT");
  Query->SQLRefresh().SetText("WHERE\n"
                              "  CODSETOR = :CODSETOR");

  // The order of the required-field check and of the search's field list.
  QueryCODSETOR = NewField<TFloatField>(this, Query, "CODSETOR", true);
  QueryCODSETOR->SetAssignedByServer(true); // the insert trigger numbers new sectors
  QueryIDENTSETOR = NewField<TStringField>(this, Query, "IDENTSETOR", true, 10);
  QueryIDENTSETOR->SetTag(2);
  QueryDESCRICAO = NewField<TStringField>(this, Query, "DESCRICAO", true, 70);
  QueryDESCRICAO->SetTag(2);
  QueryDATAINCLUSAO = NewField<TDateTimeField>(this, Query, "DATAINCLUSAO", true);
  QueryDATAEXCLUSAO = NewField<TDateTimeField>(this, Query, "DATAEXCLUSAO", false);
  QueryCODSETORSUBOR = NewField<TFloatField>(this, Query, "CODSETORSUBOR", false);
  QuerySITUACAO = NewField<TStringField>(this, Query, "SITUACAO", true, 7);
  QueryNIVEL = NewField<TStringField>(this, Query, "NIVEL", false, 15);
  QuerySALA = NewField<TStringField>(this, Query, "SALA", false, 16);
  QueryRAMAL = NewField<TStringField>(this, Query, "RAMAL", false, 16);
  QueryPERTENCE = NewField<TStringField>(this, Query, "PERTENCE", true, 3);
  QueryEMAIL = NewField<TStringField>(this, Query, "EMAIL", false, 40);
  QueryDENOMINACAO = NewField<TStringField>(this, Query, "DENOMINACAO", false, 70);
  QueryCODFUNCAO = NewField<TStringField>(this, Query, "CODFUNCAO", false, 5);
  // The field is required; actNovoExecute fills it with the unit in use.
  QueryCODUNIDADE = NewField<TFloatField>(this, Query, "CODUNIDADE", true);

  // Linked through DS, :CODSETOR takes the current sector's CODSETOR, so the pseudonyms follow the
  // sector in hand.
  qryPseudonimos = NewQuery(this, "qryPseudonimos", "select * from talm_setorapelidos\n"
                                                    " where codsetor = :CODSETOR");
  qryPseudonimos->SetDataSource(DS);
  qryPseudonimos->SQLInsert().SetText("INSERT INTO talm_setorapelidos\n"
                                      "  (CODSETOR, CODSETORAPELIDO, DESCRICAO)\n"
                                      "VALUES\n"
                                      "  (:CODSETOR, :CODSETORAPELIDO, :DESCRICAO)");
  qryPseudonimos->SQLUpdate().SetText("UPDATE talm_setorapelidos\n"
                                      "SET\n"
                                      "  CODSETOR = :CODSETOR,\n"
                                      "  CODSETORAPELIDO = :CODSETORAPELIDO,\n"
                                      "  DESCRICAO = :DESCRICAO\n"
                                      "WHERE\n"
                                      "  CODSETOR = :OLD_CODSETOR and\n"
                                      "  CODSETORAPELIDO = :OLD_CODSETORAPELIDO");
  qryPseudonimos->SQLDelete().SetText("DELETE FROM talm_setorapelidos\n"
                                      "WHERE\n"
                                      "  CODSETOR = :CODSETOR and\n"
                                      "  CODSETORAPELIDO = :CODSETORAPELIDO");
  qryPseudonimos->SQLLock().SetText("SELECT * FROM talm_setorapelidos\n"
                                    "WHERE\n"
                                    "  CODSETOR = :CODSETOR and\n"
                                    "  CODSETORAPELIDO = :CODSETORAPELIDO\n"
                                    "FOR UPDATE NOWAIT");
  qryPseudonimos->SQLRefresh().SetText("WHERE\n"
                                       "  CODSETOR = :CODSETOR and\n"
                                       "  CODSETORAPELIDO = :CODSETORAPELIDO");
  // SpeedButton10Click sets CODSETORAPELIDO to 0. The row's real key is read back when
  // SpeedButton19Click reopens the query.
  NewField<TFloatField>(this, qryPseudonimos, "CODSETOR", true);
  NewField<TFloatField>(this, qryPseudonimos, "CODSETORAPELIDO", true);
  NewField<TStringField>(this, qryPseudonimos, "DESCRICAO", false, 70);
  dsPseudonimos = NewDataSource(this, "dsPseudonimos", qryPseudonimos);

  QryUnidades = NewQuery(this, "QryUnidades", ""); // its statement is made at creation
  NewField<TFloatField>(this, QryUnidades, "CODUNIDADE", true);
  NewField<TStringField>(this, QryUnidades, "SIGLA", true, 20);
  DSUnidades = NewDataSource(this, "DSUnidades", QryUnidades);

  // Each counting query returns one row whose QTD is the number of rows the named view has for
  // :CODSETOR. The parameter is typed as an integer before any value is set.
  auto contagem = [this](const char* Name, const char* View) {
    TOraQuery* query = NewQuery(this, Name,
                                std::string("SELECT count(*) QTD\n"
                                            "FROM ") +
                                    View + "\nWHERE CODSETOR = :CODSETOR");
    query->ParamByName("CODSETOR")->SetDataType(ftInteger);
    NewField<TFloatField>(this, query, "QTD", false);
    return query;
  };
  QryQtdLocacoes = contagem("QryQtdLocacoes", "VORB_VW_LOTACOESATUAIS");
  QryQtdBens = contagem("QryQtdBens", "QUIL_VW_ULTIMO_SETOR");
}

void TFcadSetores::BuildDataPanel() {
  Widget()->resize(600, 620);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(4, 4, 4, 4);

  // Disabled until New or Edit and again after Save or Cancel, so nothing can be typed while
  // browsing.
  PainelDados = new TPanel(ClientArea());
  PainelDados->setFixedHeight(300);
  PainelDados->setEnabled(false);
  layout->addWidget(PainelDados);

  auto label = [](QWidget* Parent, const char* Caption, int X, int Y) {
    auto* text = new TLabel(Parent, Caption);
    text->move(X, Y);
    return text;
  };
  auto edit = [](QWidget* Parent, TDataSource* Source, const char* Field, int X, int Y, int Width) {
    auto* control = new TDBEdit(Parent);
    control->SetDataSource(Source);
    control->SetDataField(Field);
    control->setGeometry(X, Y, Width, 24);
    return control;
  };
  QWidget* dados = PainelDados;

  label(dados, "Unidade de Ensino:", 8, 6);
  // The lookup and a read-only edit of the unit's SIGLA share one place. The edit is raised above
  // the lookup, so the unit is shown but no other can be picked.
  DBLookupComboBoxUnidades = new TDBLookupComboBox(dados);
  DBLookupComboBoxUnidades->SetDataSource(DS);
  DBLookupComboBoxUnidades->SetDataField("CODUNIDADE");
  DBLookupComboBoxUnidades->SetListSource(DSUnidades);
  DBLookupComboBoxUnidades->SetKeyField("CODUNIDADE");
  DBLookupComboBoxUnidades->SetListField("SIGLA");
  DBLookupComboBoxUnidades->setGeometry(8, 22, 200, 24);
  DBEditUnidade = edit(dados, DSUnidades, "SIGLA", 8, 22, 200);
  DBEditUnidade->SetReadOnly(true);
  DBEditUnidade->raise();

  label(dados, "Identificação do Setor:", 220, 6);
  DBEditIdentSetor = edit(dados, DS, "IDENTSETOR", 220, 22, 120);
  label(dados, "Descrição:", 8, 52);
  DBEditDescricao = edit(dados, DS, "DESCRICAO", 8, 68, 570);

  label(dados, "Data de Inclusão:", 8, 98);
  DBDateEdit1 = new TDBDateEdit(dados);
  DBDateEdit1->SetDataSource(DS);
  DBDateEdit1->SetDataField("DATAINCLUSAO");
  DBDateEdit1->setGeometry(8, 114, 100, 24);
  // Every character typed into the date edit is dropped by DBDateEdit1KeyPress.
  DBDateEdit1->OnKeyPress = [this](TPersistent*, char32_t& Key) { DBDateEdit1KeyPress(Key); };
  label(dados, "Sala:", 120, 98);
  DBEditSala = edit(dados, DS, "SALA", 120, 114, 80);
  label(dados, "Ramal:", 212, 98);
  DBEditRamal = edit(dados, DS, "RAMAL", 212, 114, 80);
  label(dados, "Email do setor:", 304, 98);
  DBEditEmail = edit(dados, DS, "EMAIL", 304, 114, 274);

  label(dados, "Denominação do Cargo/Função:", 8, 144);
  DBEditDenominacao = edit(dados, DS, "DENOMINACAO", 8, 160, 470);
  label(dados, "Codigo da FG:", 490, 144);
  DBComboBoxFuncao = new TDBComboBox(dados);
  DBComboBoxFuncao->SetDataSource(DS);
  DBComboBoxFuncao->SetDataField("CODFUNCAO");
  DBComboBoxFuncao->SetItems({"CD1", "CD2", "CD3", "CD4", "FG1", "FG2", "FG4"});
  DBComboBoxFuncao->setGeometry(490, 160, 88, 24);

  PainelOrganograma = new TPanel(dados);
  PainelOrganograma->setGeometry(8, 192, 570, 58);
  DBRadioGroup1 = new TDBRadioGroup(PainelOrganograma, "Pertence ao Organograma ?");
  DBRadioGroup1->SetColumns(2);
  DBRadioGroup1->SetItems({"Sim", "Não"});
  // The field stores "SIM" or "NAO", shown as "Sim" and "Não". Index 0 is the "SIM" that
  // actSalvarExecute and DBRadioGroup1Change test.
  DBRadioGroup1->SetValues({"SIM", "NAO"});
  DBRadioGroup1->SetDataSource(DS);
  DBRadioGroup1->SetDataField("PERTENCE");
  DBRadioGroup1->setGeometry(4, 4, 220, 50);
  DBRadioGroup1->OnChange = [this](TPersistent*) { DBRadioGroup1Change(); };
  LabelNivel = label(PainelOrganograma, "Nível:", 236, 8);
  DBEdit4 = edit(PainelOrganograma, DS, "NIVEL", 236, 24, 120);
  BtnOrganograma = new TButton(PainelOrganograma, "Organograma");
  BtnOrganograma->setGeometry(440, 22, 120, 28);
  BtnOrganograma->OnClick = [this](TPersistent*) { BtnOrganogramaClick(); };
  // Called once, so the level's label and edit start shown or hidden to match the group's state.
  DBRadioGroup1Change();

  label(dados, "Situação:", 8, 254);
  DBComboBoxSituacao = new TDBComboBox(dados);
  DBComboBoxSituacao->SetDataSource(DS);
  DBComboBoxSituacao->SetDataField("SITUACAO");
  DBComboBoxSituacao->SetItems({"ATIVO", "INATIVO"});
  DBComboBoxSituacao->setGeometry(8, 270, 120, 24);
  DBComboBoxSituacao->OnChange = [this](TPersistent*) { DBComboBoxSituacaoChange(); };
  // The same stacking as the unit: the read-only edit on top shows the status. actNovoExecute and
  // actLocalizarExecute choose which of the two is visible.
  DBEditSituacao = edit(dados, DS, "SITUACAO", 8, 270, 120);
  DBEditSituacao->SetReadOnly(true);
  DBEditSituacao->raise();
}

void TFcadSetores::BuildPseudonymPanel() {
  PainelPseudonimos = new TPanel(ClientArea());
  ClientArea()->layout()->addWidget(PainelPseudonimos);
  auto* column = new QVBoxLayout(PainelPseudonimos);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(2);

  auto* heading = new QHBoxLayout;
  heading->addWidget(new TLabel(PainelPseudonimos, "Pseudônimos"));
  heading->addStretch(1);
  // Small flat buttons, glyph only. A click from code runs the handler
  // guarded too, so that its exception reaches the application's handler.
  auto button = [this, heading](const char* Hint, const QColor& Color, const char* Letter,
                                void (TFcadSetores::*Handler)()) {
    auto* control = new TMvSpeedButton(PainelPseudonimos);
    control->SetFlat(true);
    control->SetGlyph(*LetterBitmap(Color, Letter));
    control->setToolTip(QString::fromUtf8(Hint));
    control->setCursor(CursorOfNumber(crHand));
    control->setFixedSize(23, 22);
    control->OnClick = [this, Handler](TPersistent*) { Guarded([this, Handler] { (this->*Handler)(); }); };
    heading->addWidget(control);
    return control;
  };
  SpeedButton10 = button("Novo", QColor(0x2e, 0x7d, 0x32), "N", &TFcadSetores::SpeedButton10Click);
  SpeedButton19 = button("Salvar", QColor(0x00, 0x83, 0x8f), "S", &TFcadSetores::SpeedButton19Click);
  SpeedButton11 = button("Excluir", QColor(0xc6, 0x28, 0x28), "X", &TFcadSetores::SpeedButton11Click);
  column->addLayout(heading);

  Panel6 = new TPanel(PainelPseudonimos);
  auto* entrada = new QHBoxLayout(Panel6);
  entrada->setContentsMargins(4, 0, 4, 0);
  entrada->addWidget(new TLabel(Panel6, "Digite aqui o pseudônimo >"));
  DBEdit3 = new TDBEdit(Panel6);
  DBEdit3->SetDataSource(dsPseudonimos);
  DBEdit3->SetDataField("DESCRICAO");
  entrada->addWidget(DBEdit3, 1);
  column->addWidget(Panel6);
  // The entry row starts collapsed until New opens it.
  AbreEntrada(false);

  DBGrid1 = new TDBGrid(PainelPseudonimos);
  DBGrid1->SetDataSource(dsPseudonimos);
  // A single untitled column of the pseudonym text, selected by whole row.
  DBGrid1->AddColumn("DESCRICAO").SetWidth(540);
  DBGrid1->SetShowTitles(false);
  DBGrid1->SetRowSelect(true);
  DBGrid1->OnDblClick = [this](TPersistent*) { SpeedButton11Click(); };
  column->addWidget(DBGrid1, 1);
}

// True while a record is in hand that has not been posted.
bool TFcadSetores::Editing() const {
  return Query->State() == dsInsert || Query->State() == dsEdit;
}

void TFcadSetores::FormCreate() {
  // The unit number is written into the statement text, so QryUnidades lists only that unit. It
  // also goes into Filtro: unit 3 gives "CODUNIDADE=3 AND ", leaving room for more conditions
  // after it.
  const std::string unidade = std::to_string(CodUnidade);
  QryUnidades->Close();
  QryUnidades->SQL().SetText("select * from talm_unidades \n"
                             "WHERE CODUNIDADE =" +
                             unidade + "\norder by CODUNIDADE");
  QryUnidades->Open();
  Tabela = "TALM_SETORES";
  Titulo = "Setores";
  Campos.clear();
  Filtro = "CODUNIDADE=" + unidade + " AND ";
  // The base's FormCreate runs after Tabela, Titulo, Campos and Filtro are set.
  TMasterCad::FormCreate();
}

void TFcadSetores::FormCloseQuery(bool& CanClose) {
  // The base decides CanClose first; only a close it allows undoes the early post.
  TMasterCad::FormCloseQuery(CanClose);
  // Closed without saving: the sector posted early is not kept.
  if (CanClose && FInsertPosted) {
    FInsertPosted = false;
    // The rollback removes the sector posted early and any pseudonyms posted after it, and the Tag
    // goes back to the depth it had before New.
    Conexao().Rollback();
    Conexao().SetTag(FDepthAtNew);
  }
}

void TFcadSetores::FormClose(TCloseAction& Action) {
  TMasterCad::FormClose(Action);
  // The global no longer refers to this window once it is closed.
  FcadSetores = nullptr;
}

void TFcadSetores::QueryAfterOpen() {
  TMasterCad::QueryAfterOpen();
  QryUnidades->Open();
  // Closed first, so the pseudonyms are read again for the new CODSETOR even when the query was
  // already open.
  qryPseudonimos->Close();
  qryPseudonimos->Open();
}

void TFcadSetores::QueryBeforeClose() {
  // The detail closes before its master.
  qryPseudonimos->Close();
  QryUnidades->Close();
}

void TFcadSetores::actNovoExecute() {
  // While an early post is pending, the depth taken before it is kept, because a rollback goes
  // back to that point.
  if (!FInsertPosted) FDepthAtNew = Conexao().Tag();
  TMasterCad::actNovoExecute();
  PainelDados->setEnabled(true);
  // The new sector belongs to the unit in use, both in the field and in the lookup.
  DBLookupComboBoxUnidades->SetKeyValue(CodUnidade);
  QueryCODUNIDADE->SetAsInteger(CodUnidade);
  QuerySITUACAO->SetAsString("ATIVO");
  // A new sector is always active.
  DBComboBoxSituacao->hide();
  DBEditSituacao->show();
}

void TFcadSetores::actEditarExecute() {
  TMasterCad::actEditarExecute();
  PainelDados->setEnabled(true);
}

void TFcadSetores::actSalvarExecute() {
  OperacaoConcluida = false;
  if (Editing()) {
    Query->UpdateRecord(); // the editor in use hands its text to its field
    // Index 0 ("Sim") means the sector is in the chart and needs a level; "Não" clears any level
    // it had.
    if (DBRadioGroup1->ItemIndex() == 0) {
      if (QueryNIVEL->AsString().empty()) {
        MessageDlg("TODO SETOR QUE PERTENTE AO ORGANOGRAMA DEVE TER UM NÍVEL", mtWarning, mbOK);
        DBEdit4->setFocus();
        return;
      }
      // With a field size of 15, a 15-character level without a point would become 16 and is
      // refused; a 14-character one gains its point and fits.
      const std::string nivel = NivelNormalizado(QueryNIVEL->AsString());
      // The field would cut the final point off, and the chart would then
      // place the sector under its root.
      if (nivel.size() > static_cast<std::size_t>(QueryNIVEL->Size())) {
        MessageDlg("O NÍVEL, COM O PONTO FINAL, DEVE TER NO MÁXIMO " + std::to_string(QueryNIVEL->Size()) +
                       " CARACTERES",
                   mtWarning, mbOK);
        DBEdit4->setFocus();
        return;
      }
      QueryNIVEL->SetAsString(nivel);
    } else {
      QueryNIVEL->Clear();
    }
  }
  // OperacaoConcluida is cleared before the base's save and read after it. Only a save that sets
  // it ends the pending early post.
  TMasterCad::actSalvarExecute();
  if (OperacaoConcluida) FInsertPosted = false;
  PainelDados->setEnabled(false);
}

void TFcadSetores::actCancelarExecute() {
  // A sector posted early goes with the transaction it was posted in; all of
  // it is this window's (the main window committed everything before).
  const bool undo = FInsertPosted;
  FInsertPosted = false;
  if (undo) {
    // The pending edit is dropped before the transaction under it is rolled back.
    if (Editing()) Query->Cancel();
    Conexao().Rollback();
  }
  TMasterCad::actCancelarExecute();
  // Set after the base's cancel, so the session ends at the depth taken at New.
  if (undo) Conexao().SetTag(FDepthAtNew);
  AbreEntrada(false);
  PainelDados->setEnabled(false);
}

void TFcadSetores::actLocalizarExecute() {
  TMasterCad::actLocalizarExecute();
  // An existing sector's status may be changed.
  DBEditSituacao->hide();
  DBComboBoxSituacao->show();
}

void TFcadSetores::DBRadioGroup1Change() {
  const bool noOrganograma = DBRadioGroup1->ItemIndex() == 0;
  LabelNivel->setVisible(noOrganograma);
  DBEdit4->setVisible(noOrganograma);
}

// The date is chosen with the calendar, 'T' or the numeric pad's plus and
// minus, which the date edit handles before this; nothing typed reaches it,
// by keyboard or by input method (whose characters come here as keys do).
void TFcadSetores::DBDateEdit1KeyPress(char32_t& Key) {
  Key = 0;
}

// Returns QTD for the current sector. The query is closed first so that the new parameter is used;
// a sector with 2 current postings returns 2, and the change is refused.
int TFcadSetores::Quantidade(TOraQuery& Contagem) {
  Contagem.Close();
  Contagem.ParamByName("CODSETOR")->SetAsInteger(QueryCODSETOR->AsInteger());
  Contagem.Open();
  return Contagem.FieldByName("QTD")->AsInteger();
}

void TFcadSetores::DBComboBoxSituacaoChange() {
  // Only a change to INATIVO is checked. Both counts always run, so each reason gets its own box.
  if (DBComboBoxSituacao->currentText() != "INATIVO") return;
  bool recusada = false;
  if (Quantidade(*QryQtdLocacoes) > 0) {
    MessageDlg(MensagemServidores, mtCustom, mbOK);
    recusada = true;
  }
  if (Quantidade(*QryQtdBens) > 0) {
    MessageDlg(MensagemBens, mtCustom, mbOK);
    recusada = true;
  }
  if (!recusada) return;
  // Index 0 is "ATIVO" in the combo's list.
  DBComboBoxSituacao->setCurrentIndex(0);
  // The combo alone would show "ATIVO" while the field kept "INATIVO".
  if (Editing()) QuerySITUACAO->SetAsString("ATIVO");
}

// Posts the sector in hand so a pseudonym can be added to it. Outside editing it shows the save
// error; it also returns false when RequiredFieldsFilled refuses.
bool TFcadSetores::SalvaRegistroAtual() {
  if (!Editing()) {
    MessageDlg(MensagemErroSalvar, mtError, mbOK);
    return false;
  }
  // Moving the focus on makes the editor in use hand its text to its field before the check.
  SelectNext();
  if (!RequiredFieldsFilled()) return false;
  // Read before Post, which leaves the insert state.
  const bool inserting = Query->State() == dsInsert;
  try {
    Query->Post();
    if (inserting) {
      FInsertPosted = true;
      ReopenOnInsertedSector();
    } else {
      Query->Close();
      Query->Open();
    }
    return true;
  } catch (...) {
    // If ReopenOnInsertedSector throws after an insert was posted, FInsertPosted is already set,
    // so this cancel rolls the insert back.
    actCancelarExecute();
    MessageDlg(MensagemErroSalvar, mtError, mbOK);
    return false;
  }
}

// Finds the key the server gave the posted row through its ROWID, then points Query at that sector
// alone (key 1234 gives "where CODSETOR = 1234"). Pseudonyms can then be linked to it. Each throw
// here is caught by SalvaRegistroAtual.
void TFcadSetores::ReopenOnInsertedSector() {
  const std::string& rowId = Query->RowId();
  if (rowId.empty()) throw std::runtime_error("the insert kept no ROWID");
  // A local query on the same session sees the insert before it is committed.
  TOraQuery chave(nullptr);
  chave.SetSession(DM->Conexao);
  chave.SQL().SetText("select CODSETOR from TALM_SETORES where ROWID = :RID");
  chave.ParamByName("RID")->SetAsString(rowId);
  chave.Open();
  if (chave.IsEmpty() || chave.FieldByName("CODSETOR")->IsNull())
    throw std::runtime_error("the inserted sector was not found again");
  const std::int64_t codigo = chave.FieldByName("CODSETOR")->AsLargeInt();
  if (codigo == 0) throw std::runtime_error("the inserted sector has no key");
  Query->Close();
  Query->SQL().SetText("select *\nfrom TALM_SETORES\nwhere CODSETOR = " + std::to_string(codigo));
  Query->Open();
  // The activation that follows a box would capture it too; a Save or Cancel
  // before then must come back to this sector as well.
  SQLOriginal = Query->SQL().Text();
}

void TFcadSetores::BtnOrganogramaClick() {
  MostraOrganograma();
}

void TFcadSetores::SpeedButton10Click() {
  // Pseudonyms are added only while a sector is in hand.
  if (!Editing()) return;
  if (Query->State() == dsInsert) {
    // A new sector is posted first, since its pseudonyms need its CODSETOR; if that save fails,
    // nothing is appended.
    if (!SalvaRegistroAtual()) return;
    // The sector goes back into edit, so the whole of it can still be saved or cancelled.
    actEditarExecute();
    // Still the same piece of work: no further nesting.
    Conexao().SetTag(Conexao().Tag() - 1);
  }
  qryPseudonimos->Append();
  qryPseudonimos->FieldByName("CODSETOR")->SetAsFloat(QueryCODSETOR->AsFloat());
  qryPseudonimos->FieldByName("CODSETORAPELIDO")->SetAsFloat(0);
  AbreEntrada(true);
  DBEdit3->setFocus();
}

void TFcadSetores::SpeedButton19Click() {
  // Only a pseudonym being appended, while its sector is being edited, can be saved.
  if (!Editing() || qryPseudonimos->State() != dsInsert) return;
  SelectNext();
  qryPseudonimos->UpdateRecord();
  // An empty pseudonym is refused, and its row stays open for typing.
  if (qryPseudonimos->FieldByName("DESCRICAO")->AsString().empty()) {
    MessageDlg("Por favor, preencha o novo PSEUDÔNIMO.", mtWarning, mbOK);
    return;
  }
  qryPseudonimos->Post();
  // The row gets the key the trigger gave it, so that it can be deleted.
  qryPseudonimos->Close();
  qryPseudonimos->Open();
  AbreEntrada(false);
}

// Collapsed, the entry row is a thin strip that shows nothing of what it
// holds.
void TFcadSetores::AbreEntrada(bool Aberta) {
  // The children are hidden rather than the panel, so the 8-pixel strip keeps its place in the
  // column.
  Panel6->setFixedHeight(Aberta ? Panel6Aberto : Panel6Fechado);
  for (QWidget* child : Panel6->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    child->setVisible(Aberta);
}

void TFcadSetores::SpeedButton11Click() {
  // Only a saved pseudonym can be deleted: the grid must be browsing and not empty, and the sector
  // must be in edit. A double-click on the grid deletes the same way, with no question asked.
  if (!Editing() || qryPseudonimos->State() != dsBrowse || qryPseudonimos->IsEmpty()) return;
  qryPseudonimos->Delete();
}
