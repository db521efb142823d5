/*
 * The search window of the registration windows. AbrePesquisa keeps the caller's query, the
 * statement to restore, the table, the column list and a filter in this namespace, then shows the
 * window modally. Each activation rebuilds the field list from the query's fields with Tag 2 or
 * more. Localizar rewrites that same query's SQL with a condition suited to the chosen field's
 * kind and reopens it, so the caller reads the results straight from its own query. OK closes on
 * those results; Fechar, Esc, or closing after a failed search put SQLRestaura back and reopen it.
 */
#include "app/UpesqPadrao.h"

#include "app/LocalizaProximo.h"
#include "dataaccess/oracle/OraQuery.h"
#include "framework/base/Application.h"
#include "framework/base/DateTime.h"
#include "framework/base/Dialogs.h"
#include "framework/base/Exceptions.h"
#include "framework/base/NumberText.h"
#include "framework/data/DataSource.h"
#include "framework/data/Fields.h"
#include "framework/gui/Actions.h"
#include "framework/gui/DBGrid.h"
#include "framework/gui/Keys.h"
#include "framework/gui/QtApplication.h"
#include "framework/gui/StdControls.h"

#include <QRect>
#include <QWidget>

#include <charconv>
#include <cmath>
#include <string_view>

namespace UpesqPadrao {
// The caller's dataset, which this window does not own; searching replaces its SQL in place.
TOraQuery* Query = nullptr;
std::string SQLRestaura;
std::string Tabela;
std::string Campos;
std::string Filtro;
// Maps each ComboBox2 entry to a position in Query's Fields. For example, fields with Tags 0, 2
// and 3 give {1, 2}.
std::vector<int> IndiceCampos;
} // namespace UpesqPadrao

using namespace UpesqPadrao;

TFpesqPadrao* FpesqPadrao = nullptr;

namespace {

// Heights of the window: the search alone, with the details button, and
// with the result grid.
constexpr int AlturaSemDetalhes = 158;
// Heights of the window: with the details button only (178), or with the result grid as well
// (350).
constexpr int AlturaRecolhida = 178;
constexpr int AlturaExpandida = 350;

constexpr const char* MaisDetalhes = "Mais Detalhes >>>";
constexpr const char* MenosDetalhes = "Mais Detalhes <<<";
constexpr int TipoExata = 0;
constexpr int TagPesquisavel = 2; // a field with this Tag or more is offered and shown

bool CampoTexto(const TField& Campo) {
  return dynamic_cast<const TStringField*>(&Campo) != nullptr;
}
bool CampoInteiro(const TField& Campo) {
  return dynamic_cast<const TIntegerField*>(&Campo) != nullptr;
}
bool CampoReal(const TField& Campo) {
  return dynamic_cast<const TFloatField*>(&Campo) != nullptr;
}
bool CampoData(const TField& Campo) {
  return dynamic_cast<const TDateTimeField*>(&Campo) != nullptr;
}

// Text between single quotes, its own quotes doubled.
std::string Literal(std::string_view Texto, std::string_view Sufixo = "") {
  // Quotes are doubled before the suffix is added, so the suffix is never escaped. For example,
  // O'Brien with "%" gives 'O''Brien%'.
  std::string literal = "'";
  for (char c : Texto) {
    if (c == '\'') literal += '\'';
    literal += c;
  }
  return literal.append(Sufixo) + "'";
}

// SQL's notation of a number: "." as decimal point and the shortest digits
// that read back as the same value, whatever the workstation's format.
template <class T> std::string NumeroSQL(T Valor) {
  char buffer[64];
  // Without a format argument, to_chars writes the shortest round-trip form, independent of
  // locale. Sixty-four bytes hold any int64 or double.
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, Valor);
  return std::string(buffer, result.ptr);
}

// The condition on Campo for the value typed; a value that does not convert
// for the field's kind raises EConvertError.
std::string Condicao(const TField& Campo, const std::string& Valor, bool Exata, bool DiferenciaMaiusculas) {
  const std::string& origem = Campo.Origin();
  // The typed text never reaches the SQL directly; only the converted number is written back.
  // StrToInt64 raises on anything that is not an integer.
  if (CampoInteiro(Campo)) return origem + " = " + NumeroSQL(StrToInt64(Valor));
  if (CampoReal(Campo)) {
    const double numero = StrToFloat(Valor);
    // Infinity and NaN are rejected because to_chars would write "inf" or "nan", which is not an
    // SQL number.
    if (!std::isfinite(numero)) throw EConvertError("'" + Valor + "' is not a valid floating point value");
    return origem + " = " + NumeroSQL(numero);
  }
  if (CampoData(Campo)) {
    // StrToDate is called only to validate the text. The typed text itself becomes the literal.
    StrToDate(Valor);
    return origem + " = " + Literal(Valor);
  }
  if (!CampoTexto(Campo)) return origem + " = " + Valor;
  // Exact search uses equality, and approximate search uses a prefix LIKE. Without case
  // sensitivity, both sides are wrapped in UPPER. For example, "ab" gives UPPER(X) LIKE
  // UPPER('ab%').
  if (Exata)
    return DiferenciaMaiusculas ? origem + "=" + Literal(Valor)
                                : "UPPER(" + origem + ") = UPPER(" + Literal(Valor) + ")";
  return DiferenciaMaiusculas ? origem + " LIKE " + Literal(Valor, "%")
                              : "UPPER(" + origem + ") LIKE UPPER(" + Literal(Valor, "%") + ")";
}

} // namespace

// --- The window ------------------------------------------------------------------

TFpesqPadrao::TFpesqPadrao(TComponent* AOwner) : TForm(AOwner) {
  SetName("FpesqPadrao");
  SetCaption("Localizar");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poDesktopCenter);
  SetKeyPreview(true);
  BuildActions();
  BuildControls();
  OnActivate = [this](TPersistent*) { FormActivate(); };
  OnKeyPress = [this](TPersistent*, char32_t& Key) { FormKeyPress(Key); };
  OnClose = [this](TPersistent*, TCloseAction& Action) { FormClose(Action); };
}

TFpesqPadrao::~TFpesqPadrao() {
  // The global is cleared only if it still points to this window, since a later AbrePesquisa may
  // have replaced it.
  if (FpesqPadrao == this) FpesqPadrao = nullptr;
}

void TFpesqPadrao::BuildActions() {
  ActionList1 = new TActionList(this);
  // Creates one action in ActionList1 and routes its OnExecute to the given member function.
  auto action = [this](TAction*& target, const char* name, const char* caption,
                       void (TFpesqPadrao::*handler)()) {
    target = new TAction(this);
    target->SetName(name);
    target->SetActionList(ActionList1);
    target->SetCaption(caption);
    target->OnExecute = [this, handler](TPersistent*) { (this->*handler)(); };
  };
  action(actLocalizar, "actLocalizar", "&Localizar", &TFpesqPadrao::actLocalizarExecute);
  action(actLocalizarProxima, "actLocalizarProxima", "Proxima", &TFpesqPadrao::actLocalizarProximaExecute);
  action(actOK, "actOK", "OK", &TFpesqPadrao::actOKExecute);
  action(actCancelar, "actCancelar", "&Fechar", &TFpesqPadrao::actCancelarExecute);
  action(actDetalhes, "actDetalhes", MaisDetalhes, &TFpesqPadrao::actDetalhesExecute);
  actLocalizarProxima->SetShortCut(QKeySequence(Qt::Key_F3));
  // "Proxima" and the details button stay disabled until a search finds rows.
  actLocalizarProxima->SetEnabled(false);
  actDetalhes->SetEnabled(false);
}

void TFpesqPadrao::BuildControls() {
  QWidget* window = Widget();
  window->resize(530, AlturaSemDetalhes);
  SetHeight(AlturaSemDetalhes);

  Panel1 = new TPanel(window);
  Panel1->setGeometry(0, 0, 530, 150);
  Label1 = new TLabel(Panel1, "Localizar por:");
  Label1->setGeometry(10, 8, 200, 16);
  ComboBox2 = new TComboBox(Panel1);
  ComboBox2->setGeometry(10, 26, 200, 24);
  Label2 = new TLabel(Panel1, "Valor para pesquisa:");
  Label2->setGeometry(220, 8, 200, 16);
  Edit2 = new TEdit(Panel1);
  Edit2->setGeometry(220, 26, 200, 24);
  Maiuscula = new TCheckBox(Panel1, "Diferenciar Maiúsculas e Minúsculas");
  Maiuscula->setGeometry(10, 58, 300, 20);
  Tipo = new TRadioGroup(Panel1, "Tipo");
  Tipo->setGeometry(10, 84, 260, 52);
  Tipo->SetColumns(2);
  Tipo->SetItems({"Exata", "Aproximada"});
  Tipo->SetItemIndex(1);

  auto button = [](TToolButton*& target, QWidget* parent, TAction* action, const QRect& place) {
    target = new TToolButton(parent, action);
    target->setToolButtonStyle(Qt::ToolButtonTextOnly);
    target->setGeometry(place);
  };
  button(btnLocalizar, Panel1, actLocalizar, {436, 8, 84, 28});
  button(btnProxima, Panel1, actLocalizarProxima, {436, 40, 84, 28});
  button(btnOK, Panel1, actOK, {436, 72, 84, 28});
  button(btnFechar, Panel1, actCancelar, {436, 104, 84, 28});
  // Below the search, seen once the window is tall enough for it.
  button(btnDetalhes, window, actDetalhes, {10, 154, 140, 22});

  Ds = new TDataSource(this);
  Ds->SetName("Ds");
  // Without AutoEdit, keys typed in the grid do not put the caller's query into edit mode.
  Ds->SetAutoEdit(false);
  DBGrid1 = new TDBGrid(window);
  // The grid sits below y = 180, so it is seen only at the 350 height.
  DBGrid1->setGeometry(0, 180, 530, AlturaExpandida - 180);
  DBGrid1->SetShowTitles(true);
  DBGrid1->SetRowSelect(true);
  DBGrid1->SetDataSource(Ds);

  QObject::connect(ComboBox2, &QComboBox::activated, [this] { ComboBox1Change(); });
  SetOnKeyDown(*Edit2, Edit2, [this](TPersistent*, int& Key, TShiftState) { Edit1KeyDown(Key); });
  SetOnKeyPress(*Edit2, Edit2, [this](TPersistent*, char32_t& Key) { Edit1KeyPress(Key); });
  DBGrid1->OnDblClick = [this](TPersistent*) { DBGrid1DblClick(); };
  DBGrid1->OnKeyPress = [this](TPersistent*, char32_t& Key) { DBGrid1KeyPress(Key); };
  DBGrid1->OnSetUpColumns = [this](TPersistent*) { DBGrid1DrawColumnCell(); };
}

void TFpesqPadrao::SetHeight(int Value) {
  Widget()->setFixedHeight(Value);
}

TField& TFpesqPadrao::CampoEscolhido() const {
  // at() throws when the list is empty, which AbrePesquisa rules out by requiring at least one
  // searchable field.
  return *Query->Fields()[IndiceCampos.at(static_cast<std::size_t>(ComboBox2->currentIndex()))];
}

// A failed search leaves the query closed: no rows either.
bool TFpesqPadrao::SemLinhas() const {
  return !Query->Active() || Query->IsEmpty();
}

// Runs whenever the window comes back on top, after every box as well: the
// field list is built again and shows its first field.
void TFpesqPadrao::FormActivate() {
  // The grid is rebound on every activation, because Query can be a different dataset each time
  // the window is opened.
  Ds->SetDataSet(Query);
  ComboBox2->clear();
  IndiceCampos.clear();
  for (int i = 0; i < Query->FieldCount(); ++i) {
    const TField& campo = *Query->Fields()[i];
    if (campo.Tag() < TagPesquisavel) continue;
    ComboBox2->addItem(QString::fromStdString(campo.DisplayName()));
    IndiceCampos.push_back(i);
  }
  ComboBox2->setCurrentIndex(0);
  // Exact versus approximate matching only affects text conditions, so Tipo is enabled only for
  // text fields.
  Tipo->setEnabled(CampoTexto(CampoEscolhido()));
  Edit2->setFocus();
}

void TFpesqPadrao::ComboBox1Change() {
  Edit2->clear();
  Edit2->setFocus();
  Tipo->setEnabled(CampoTexto(CampoEscolhido()));
}

void TFpesqPadrao::Edit1KeyDown(int& Key) {
  // Enter on an empty box is left alone. Otherwise Key is zeroed so the edit does not process it
  // as well.
  if (Key != VK_RETURN || Edit2->text().isEmpty()) return;
  Key = 0;
  actLocalizarExecute();
}

// Number fields take digits only; Backspace, Enter and Tab still work.
void TFpesqPadrao::Edit1KeyPress(char32_t& Key) {
  const TField& campo = CampoEscolhido();
  if (!CampoInteiro(campo) && !CampoReal(campo)) return;
  // Any other key is swallowed, including '-' and the decimal separator.
  if ((Key >= U'0' && Key <= U'9') || Key == U'\b' || Key == U'\r' || Key == U'\t') return;
  Key = 0;
}

void TFpesqPadrao::FormKeyPress(char32_t& Key) {
  // Esc behaves like Fechar.
  if (Key != U'\x1b') return;
  Key = 0;
  actCancelarExecute();
}

void TFpesqPadrao::actLocalizarExecute() {
  try {
    const std::string valor = Edit2->text().toStdString();
    const bool exata = Tipo->ItemIndex() == TipoExata;
    // An empty value is allowed only for approximate search, where it becomes LIKE '%' and matches
    // every non-null value.
    if (valor.empty() && exata) {
      MessageDlg("Digite algum valor para pesquisa.", mtWarning, mbOK);
      return;
    }
    const TField& campo = CampoEscolhido();
    // The condition is built before Query->Close(). A value that does not convert therefore raises
    // while the caller's query is still open on its old statement.
    const std::string condicao = Condicao(campo, valor, exata, Maiuscula->isChecked());
    const std::string origem = campo.Origin();
    Query->Close();
    TStrings& sql = Query->SQL();
    sql.Clear();
    sql.Add("SELECT ");
    sql.Add(Campos.empty() ? "*" : Campos);
    sql.Add("  FROM " + Tabela);
    sql.Add(" WHERE ");
    // Filtro goes directly before the condition, so it must be empty or end in a joining AND.
    sql.Add(Filtro);
    sql.Add(condicao);
    sql.Add(" ORDER BY " + origem);
    Query->Open();
    // Nothing was found: the window shrinks back to the search-only height and the details button
    // is reset.
    if (Query->IsEmpty()) {
      SetHeight(AlturaSemDetalhes);
      actDetalhes->SetCaption(MaisDetalhes);
      actLocalizarProxima->SetEnabled(false);
      actDetalhes->SetEnabled(false);
      MessageDlg("A pesquisa não encontrou ocorrências!", mtInformation, mbOK);
    } else {
      actLocalizarProxima->SetEnabled(true);
      actDetalhes->SetEnabled(true);
      for (int i = 0; i < DBGrid1->ColumnCount(); ++i) {
        TColumn& coluna = DBGrid1->Columns(i);
        // Columns follow the same Tag rule as the field list: fields below 2 are hidden.
        if (coluna.Field() && coluna.Field()->Tag() < TagPesquisavel) coluna.SetVisible(false);
      }
      // The grid is expanded automatically only while collapsed. A window that is already expanded
      // stays as it is.
      if (actDetalhes->Caption() == MaisDetalhes) actDetalhes->Execute();
      DBGrid1->setFocus();
    }
    // This widens the column titled "Nº do Tombo" to 100. If its field is also named QueryNRTOMBO,
    // the call below sets it back to 80.
    if (DBGrid1->ColumnCount() >= 2 && DBGrid1->Columns(1).Title() == "Nº do Tombo") {
      DBGrid1->Columns(1).SetWidth(100);
      DBGrid1->Columns(1).SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    DBGrid1DrawColumnCell();
  } catch (...) {
    MessageDlg("Valor inválido!", mtError, mbOK);
  }
}

void TFpesqPadrao::actDetalhesExecute() {
  // The caption doubles as the state: "Mais Detalhes >>>" means collapsed, so executing the action
  // expands.
  const bool expandir = actDetalhes->Caption() == MaisDetalhes;
  SetHeight(expandir ? AlturaExpandida : AlturaRecolhida);
  actDetalhes->SetCaption(expandir ? MenosDetalhes : MaisDetalhes);
}

void TFpesqPadrao::actLocalizarProximaExecute() {
  LocalizaProximo(*Query);
}

void TFpesqPadrao::DBGrid1DblClick() {
  actOKExecute();
}

void TFpesqPadrao::DBGrid1KeyPress(char32_t& Key) {
  // Enter on an empty or closed grid is passed on unchanged.
  if (Key != U'\r' || SemLinhas()) return;
  Key = 0;
  actOKExecute();
}

void TFpesqPadrao::DBGrid1DrawColumnCell() {
  TDataSet* dataSet = Ds->DataSet();
  if (DBGrid1->ColumnCount() < 2 || !dataSet || dataSet->FieldCount() < 2) return;
  TColumn& coluna = DBGrid1->Columns(1);
  // The width check stops the column from being reset on every column setup. Only a second field
  // named QueryNRTOMBO is adjusted.
  if (coluna.Width() == 80 || dataSet->Fields()[1]->Name() != "QueryNRTOMBO") return;
  coluna.SetWidth(80);
  coluna.SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TFpesqPadrao::actOKExecute() {
  // OK needs at least one row, so the caller is never handed an empty result.
  if (SemLinhas()) {
    MessageDlg("Atenção! É necessário escolher um ítem.", mtWarning, mbOK);
    return;
  }
  Close();
}

void TFpesqPadrao::actCancelarExecute() {
  // This restores and reopens the caller's statement before closing. Unlike in FormClose, an error
  // here is not caught.
  RestauraSQL();
  Close();
}

void TFpesqPadrao::RestauraSQL() {
  Query->Close();
  Query->SQL().Clear();
  Query->SQL().SetText(SQLRestaura);
  Query->Open();
}

// Closed from its frame after a failed search, the window puts the
// registration window's statement back as "Fechar" does: that window would
// otherwise take the failed statement for its own and fail again on every
// activation. A statement that cannot be opened again is reported, and the
// window closes all the same.
void TFpesqPadrao::FormClose(TCloseAction& Action) {
  // caFree destroys the window, and the destructor clears FpesqPadrao. An active query means OK
  // closed on results, or the statement was already restored, so there is nothing left to undo.
  Action = caFree;
  if (Query->Active()) return;
  try {
    RestauraSQL();
  } catch (...) {
    HandleException();
  }
}

// --- Opening a search --------------------------------------------------------------

void AbrePesquisa(TDataSet* DataSet, const std::string& SQLRestaura, const std::string& Tabela,
                  const std::string& Campos, const std::string& Filtro, const std::string& Titulo) {
  auto* query = dynamic_cast<TOraQuery*>(DataSet);
  // Only a TOraQuery is accepted, because searching rewrites its SQL.
  if (!query) throw Exception("A pesquisa precisa de uma consulta Oracle (TOraQuery).");
  bool pesquisavel = false;
  // At least one field must have Tag 2 or more; otherwise the field list would be empty and
  // CampoEscolhido would throw.
  for (const TField* campo : query->Fields())
    pesquisavel = pesquisavel || campo->Tag() >= TagPesquisavel;
  if (!pesquisavel)
    throw Exception("A consulta de " + Titulo + " não tem campo de pesquisa (Tag 2 ou mais).");
  // These are set before the window is created, since FormActivate and the searches read them.
  UpesqPadrao::Query = query;
  UpesqPadrao::SQLRestaura = SQLRestaura;
  UpesqPadrao::Tabela = Tabela;
  UpesqPadrao::Campos = Campos;
  UpesqPadrao::Filtro = Filtro;
  FpesqPadrao = CreateForm<TFpesqPadrao>(Application());
  FpesqPadrao->SetCaption(FpesqPadrao->Caption() + " - " + Titulo);
  // On return, the caller's query holds either the chosen results or its restored statement.
  FpesqPadrao->ShowModal();
}
