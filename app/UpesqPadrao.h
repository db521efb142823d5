#pragma once
// The search window every registration window opens (AbrePesquisa). It
// searches the registration window's own query: the user picks one of the
// query's searchable fields (Tag 2 or more, listed by display name), types a
// value and chooses exact or approximate, case-sensitive or not; the query's
// statement is then rewritten as a SELECT over the registration window's
// table, behind its fixed filter, and opened, and the result shows in the
// grid. "OK" leaves the query on the chosen row with the search's statement;
// "Fechar", Esc, or the close box after a failed search, puts the statement
// the registration window had back and opens it again.
//
// The statement, one line each: "SELECT ", the select list ("*" when none),
// "  FROM " + table, " WHERE ", the fixed filter (which ends in " AND "), the
// condition on the field's Origin, " ORDER BY " + Origin. The value is written
// into the condition, not bound: text between single quotes with its quotes
// doubled (so no value can end its literal and escape the fixed filter),
// numbers from their converted value in SQL's own notation. In a LIKE, "%"
// and "_" keep their meaning.
//
// Any failure of a search, from a value that does not convert for its field
// to an error of the database, is reported as "Valor inválido!"; a value
// that does not convert leaves the query as it was, a statement that fails
// leaves it closed until the next search or the window closes.

#include "framework/gui/Forms.h"

#include <string>
#include <vector>

class TAction;
class TActionList;
class TCheckBox;
class TComboBox;
class TDataSet;
class TDataSource;
class TDBGrid;
class TEdit;
class TField;
class TLabel;
class TOraQuery;
class TPanel;
class TRadioGroup;
class TToolButton;

// What AbrePesquisa hands the window.
namespace UpesqPadrao {
extern TOraQuery* Query;        // the registration window's query, searched
extern std::string SQLRestaura; // its statement before the search
extern std::string Tabela;
extern std::string Campos; // the select list; empty for "*"
extern std::string Filtro; // put before the condition; ends in " AND "
// Entry i of the field list is field IndiceCampos[i] of Query.
extern std::vector<int> IndiceCampos;
} // namespace UpesqPadrao

class TFpesqPadrao : public TForm {
public:
  explicit TFpesqPadrao(TComponent* AOwner);
  ~TFpesqPadrao() override;

  // Handlers, in the order a user meets them.
  void FormActivate();
  void ComboBox1Change();
  void Edit1KeyDown(int& Key);
  void Edit1KeyPress(char32_t& Key);
  void FormKeyPress(char32_t& Key);
  void actLocalizarExecute();
  void actDetalhesExecute();
  void actLocalizarProximaExecute();
  void DBGrid1DblClick();
  void DBGrid1KeyPress(char32_t& Key);
  // The width rule of a tombo-number column; it runs whenever the grid sets
  // its columns up, and after every search.
  void DBGrid1DrawColumnCell();
  void actOKExecute();
  void actCancelarExecute();
  void FormClose(TCloseAction& Action);

  TActionList* ActionList1;
  TAction* actLocalizar;
  TAction* actLocalizarProxima;
  TAction* actOK;
  TAction* actCancelar;
  TAction* actDetalhes;

  TPanel* Panel1;
  TLabel* Label1;
  TComboBox* ComboBox2;
  TLabel* Label2;
  TEdit* Edit2;
  TCheckBox* Maiuscula;
  TRadioGroup* Tipo;
  TToolButton* btnLocalizar;
  TToolButton* btnProxima;
  TToolButton* btnOK;
  TToolButton* btnFechar;
  TToolButton* btnDetalhes;
  TDataSource* Ds;
  TDBGrid* DBGrid1;

private:
  void BuildActions();
  void BuildControls();
  // The field of the entry chosen in the field list.
  TField& CampoEscolhido() const;
  bool SemLinhas() const;
  void RestauraSQL();
  void SetHeight(int Value);
};

extern TFpesqPadrao* FpesqPadrao;

// Opens a new search window (the application's, freed when it closes) over
// DataSet, which must be a TOraQuery with at least one field of Tag 2 or
// more, and shows it modally; its caption is "Localizar - " + Titulo.
void AbrePesquisa(TDataSet* DataSet, const std::string& SQLRestaura, const std::string& Tabela,
                  const std::string& Campos, const std::string& Filtro, const std::string& Titulo);
