/*
 * Shows the sectors in two pages of a fixed-size window: a tree filled from qrySetoresOrganograma,
 * and a grid bound through dsOutrosSetores to qryOutrosSetores. Both queries run on DM->Conexao
 * and get their persistent fields from CriaCampos before the controls are built. FormCreate is
 * reached through OnCreate while MostraOrganograma's CreateForm runs; it fills the tree once and
 * opens the grid's query, and ShowModal follows. FormClose frees the window and clears
 * FOrganograma, so each MostraOrganograma call builds a fresh window with fresh data.
 */
#include "app/UOrganograma.h"

#include "app/UDm.h"
#include "app/UFuncoesTreeView.h"
#include "dataaccess/oracle/OraQuery.h"
#include "framework/data/DataSource.h"
#include "framework/data/Fields.h"
#include "framework/gui/DBGrid.h"
#include "framework/gui/PageControl.h"
#include "framework/gui/QtApplication.h"
#include "framework/gui/StatusBar.h"
#include "framework/gui/StdControls.h"
#include "framework/gui/TreeView.h"

#include <QVBoxLayout>

TFOrganograma* FOrganograma = nullptr;

namespace {

constexpr int Largura = 640;
constexpr int Altura = 480;

// The columns both queries read, as their persistent fields: the description
// is DESCRICAO2 of the view or DESCRICAO of the table.
void CriaCampos(TComponent& Dono, TOraQuery& Query, const char* Descricao, int TamanhoDescricao,
                bool DescricaoObrigatoria) {
  // Each field is named after its query plus its column, e.g. qryOutrosSetoresCODSETOR, so the
  // fields of both queries, all owned by the window, get distinct names. The size is set only when
  // tamanho is positive, and every call that passes a size passes a TStringField, so the cast
  // holds.
  auto campo = [&](TField* f, const std::string& nome, bool obrigatorio, int tamanho = 0) {
    f->SetName(Query.Name() + nome);
    f->SetFieldName(nome);
    f->SetRequired(obrigatorio);
    if (tamanho > 0) static_cast<TStringField*>(f)->SetSize(tamanho);
    f->SetDataSet(&Query);
  };
  campo(new TFloatField(&Dono), "CODSETOR", true);
  campo(new TStringField(&Dono), "IDENTSETOR", true, 10);
  campo(new TDateTimeField(&Dono), "DATAINCLUSAO", true);
  campo(new TDateTimeField(&Dono), "DATAEXCLUSAO", false);
  campo(new TStringField(&Dono), "SITUACAO", true, 7);
  campo(new TStringField(&Dono), "PERTENCE", true, 3);
  campo(new TStringField(&Dono), "NIVEL", false, 15);
  campo(new TStringField(&Dono), "RAMAL", false, 16);
  campo(new TStringField(&Dono), "SALA", false, 16);
  campo(new TStringField(&Dono), "EMAIL", false, 40);
  // The description comes last and differs per query: DESCRICAO2, 93 characters and optional, for
  // the chart's view; DESCRICAO, 70 characters and required, for the table.
  campo(new TStringField(&Dono), Descricao, DescricaoObrigatoria, TamanhoDescricao);
}

} // namespace

TFOrganograma::TFOrganograma(TComponent* AOwner) : TForm(AOwner) {
  SetName("FOrganograma");
  SetCaption("Setores do Talmora");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poDesktopCenter);
  SetKeyPreview(true);
  BuildQueries();
  BuildControls();
  // The creation handler is bound after both builders, since FormCreate uses the queries and the
  // tree they make.
  OnCreate = [this](TPersistent*) { FormCreate(); };
  OnClose = [this](TPersistent*, TCloseAction& Action) { FormClose(Action); };
}

TFOrganograma::~TFOrganograma() {
  // Clears the global only when it still names this window, so freeing another instance leaves the
  // current window's pointer in place.
  if (FOrganograma == this) FOrganograma = nullptr;
}

void TFOrganograma::BuildQueries() {
  auto consulta = [this](const char* nome, const char* sql) {
    auto* query = new TOraQuery(this);
    query->SetName(nome);
    query->SetSession(DM->Conexao);
    query->SQL().SetText(sql);
    return query;
  };
  qrySetoresOrganograma = consulta("qrySetoresOrganograma", "select CODSETOR, IDENTSETOR, DESCRICAO2,\n"
                                                            "          DATAINCLUSAO, DATAEXCLUSAO,\n"
                                                            "          SITUACAO,PERTENCE,\n"
                                                            "          NIVEL,RAMAL,SALA,EMAIL\n"
                                                            "  from TALM_VW_SETORES\n"
                                                            " where PERTENCE = 'SIM'\n"
                                                            "order by NIVEL \n");
  // The tree query gets no data source: MontaOrganograma reads it directly in FormCreate.
  CriaCampos(*this, *qrySetoresOrganograma, "DESCRICAO2", 93, false);
  qryOutrosSetores = consulta("qryOutrosSetores", "select CODSETOR, IDENTSETOR, DESCRICAO,\n"
                                                  "          DATAINCLUSAO, DATAEXCLUSAO,\n"
                                                  "          SITUACAO,PERTENCE,\n"
                                                  "          NIVEL,RAMAL,SALA,EMAIL\n"
                                                  "  from TALM_SETORES\n"
                                                  " where SITUACAO = 'ATIVO' and PERTENCE = 'NAO'\n"
                                                  "order by DESCRICAO\n");
  CriaCampos(*this, *qryOutrosSetores, "DESCRICAO", 70, true);

  dsOutrosSetores = new TDataSource(this);
  dsOutrosSetores->SetName("dsOutrosSetores");
  dsOutrosSetores->SetDataSet(qryOutrosSetores);
}

void TFOrganograma::BuildControls() {
  QWidget* window = Widget();
  window->setFixedSize(Largura, Altura);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  PageControl1 = new TPageControl(window);
  layout->addWidget(PageControl1, 1);
  StatusBar1 = new TStatusBar(window);
  StatusBar1->setFixedHeight(19);
  layout->addWidget(StatusBar1);

  // Each page has a heading label on top. The lambda returns the page's column so the caller can
  // add the page's main control below the heading with stretch 1, filling the rest of the height.
  auto page = [this](TTabSheet*& sheet, TLabel*& heading, const char* caption, const char* text) {
    sheet = new TTabSheet(*PageControl1, caption);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(4, 4, 4, 4);
    heading = new TLabel(sheet, text);
    column->addWidget(heading);
    return column;
  };

  QVBoxLayout* primeira =
      page(TabSheet1, Label1, "SETORES DO ORGANOGRAMA", "Setores pertencentes ao organograma");
  Organograma = new TTreeView(TabSheet1);
  QPalette branco = Organograma->palette();
  branco.setColor(QPalette::Base, Qt::white);
  Organograma->setPalette(branco);
  Organograma->setFrameShape(QFrame::NoFrame);
  Organograma->SetAutoExpand(true);
  Organograma->SetRowSelect(true);
  Organograma->SetHideSelection(false);
  Organograma->SetIndent(25);
  Organograma->SetSortType(stText);
  Organograma->SetRightClickSelect(true);
  Organograma->OnMouseDown = [this](TPersistent*, TMouseButton Button, TShiftState, int X, int Y) {
    OrganogramaMouseDown(Button, X, Y);
  };
  Organograma->OnDblClick = [this](TPersistent*) { MaisInformaes1Click(); };
  primeira->addWidget(Organograma, 1);

  QVBoxLayout* segunda =
      page(TabSheet2, Label2, "NÃO PERTENCE AO ORGANOGRAMA", "Setores não pertencentes ao organograma");
  DBGrid1 = new TDBGrid(TabSheet2);
  DBGrid1->SetShowTitles(true);
  DBGrid1->SetRowSelect(true);
  auto coluna = [this](const char* campo, const char* titulo, int largura = 0,
                       Qt::Alignment alinhamento = Qt::AlignLeft) {
    TColumn& c = DBGrid1->AddColumn(campo);
    c.SetTitle(titulo);
    if (largura > 0) c.SetWidth(largura);
    c.SetAlignment(alinhamento | Qt::AlignVCenter);
  };
  coluna("IDENTSETOR", "Ident. Setor");
  // Only description, ramal, sala and email get fixed widths; Ident. Setor keeps the grid's
  // default width.
  coluna("DESCRICAO", "Descrição", 300);
  coluna("RAMAL", "Ramal", 40, Qt::AlignHCenter);
  coluna("SALA", "Sala", 40, Qt::AlignHCenter);
  coluna("EMAIL", "Email", 140);
  DBGrid1->SetDataSource(dsOutrosSetores);
  segunda->addWidget(DBGrid1, 1);
}

void TFOrganograma::FormCreate() {
  // The tree is built from the rows of qrySetoresOrganograma, arranged by their NIVEL values and
  // labelled with DESCRICAO2; the last argument is passed through as given.
  MontaOrganograma(*Organograma, *qrySetoresOrganograma, "NIVEL", "DESCRICAO2", "0. nada");
  // Closing before opening makes the grid's query read its rows afresh even if it was already
  // open.
  qryOutrosSetores->Close();
  qryOutrosSetores->Open();
}

void TFOrganograma::OrganogramaMouseDown(TMouseButton Button, int X, int Y) {
  // Only the right button acts here; the pointer position picks the node, and a press outside
  // every node leaves the selection as it was.
  if (Button != mbRight) return;
  if (TTreeNode* no = Organograma->GetNodeAt(X, Y)) Organograma->SetSelected(no);
}

void TFOrganograma::MaisInformaes1Click() {}

void TFOrganograma::FormClose(TCloseAction& Action) {
  // caFree frees the window after it closes, and clearing the global at once keeps anything from
  // reaching the window through FOrganograma while it is being freed.
  Action = caFree;
  FOrganograma = nullptr;
}

void MostraOrganograma() {
  // CreateForm stores the new window in FOrganograma, and its OnCreate has already built the tree
  // before ShowModal runs; ShowModal returns when the window closes.
  Application()->CreateForm(FOrganograma);
  FOrganograma->ShowModal();
}
