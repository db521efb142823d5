#pragma once
// The base of every registration window: one query (Query) on the shared
// session DM->Conexao, shown and edited through the controls a descendant
// puts into ClientArea(), with new, edit, delete, save, cancel, search, next
// and close as actions of the menu "   Ação   " and of the tool strip
// PainelDock, and a status line.
//
// Creation runs in two phases: the constructor builds the window, then its
// OnCreate (FormCreate) shows it modally, so the whole session runs inside
// the window's creation; a descendant's FormCreate sets the module values
// below first and then calls TMasterCad::FormCreate.
//
// Handlers are plain member functions bound to the actions and events. A
// descendant rebinds an action or event to a handler of its own, which calls
// the base handler explicitly where it wants the base behaviour. Calls
// between base handlers reach the base handler (Save calls the base Cancel),
// except the close question's Yes, which runs the Save bound to actSalvar,
// so that a descendant's rules for saving hold there too.
//
// Transactions. DM->Conexao's Tag counts how deep the registration windows
// have nested their work (0: none started). New and Edit raise it, starting a
// transaction from 0; the Save or Cancel that finds it at 1 commits or rolls
// back, and both lower it. A delete runs in a transaction of its own and
// commits when it started from 0, then opens a new one (depth 1) for the
// window to go on with. A failed delete rolls back what it started and leaves
// the depth as it found it. Closing the window at depth 1 neither lowers the
// depth nor rolls back; the main window's reconnect commits what is left
// open, without resetting the depth.
//
// Field metadata of Query's fields: Tag 1 or 3 marks a field that must be
// filled before saving; Tag 2 or more marks a field the search offers; an
// empty Origin becomes the field's name when the window is activated; the
// display name names the field in messages.

#include "app/UMaster.h"

#include <string>

class QWidget;
class TAction;
class TActionList;
class TDataSetAction;
class TDataSource;
class TImageList;
class TMainMenu;
class TOraQuery;
class TPanel;
class TStatusBar;

// One set for the process: only one registration window runs at a time.
namespace UMasterCad {
extern std::string Tabela; // the table the search reads
extern std::string Titulo; // appended to the search window's caption
extern std::string Campos; // the search's select list; empty for "*"
extern std::string Filtro; // put before the search's condition; ends in " AND "
// Query's statement as the last activation found it; save, cancel and delete
// reopen the query with it.
extern std::string SQLOriginal;
// False while a new, edit or save is under way; true after a completed save
// or any cancel.
extern bool OperacaoConcluida;
} // namespace UMasterCad

class TMasterCad : public TMaster {
public:
  explicit TMasterCad(TComponent* AOwner);

  // Where a descendant puts its controls, between the tool strip and the
  // status line.
  QWidget* ClientArea() const { return FClientArea; }

  // Handlers, in the order a user meets them.
  void FormCreate();
  void FormActivate();
  void actNovoExecute();
  void actEditarExecute();
  void actExcluirExecute();
  void actSalvarExecute();
  void actCancelarExecute();
  void actLocalizarExecute();
  void actLocalizarProximaExecute();
  void actImprimirExecute();
  void actAjudaExecute();
  void actSobreExecute();
  void Fechar2Execute();
  void actFecharExecute();
  void FormCloseQuery(bool& CanClose);
  void FormClose(TCloseAction& Action);
  void QueryAfterOpen();
  void QueryAfterInsert();
  void QueryAfterEdit();
  void QueryAfterPost();
  void QueryAfterCancel();

  // The check a save makes before posting: the first field of Tag 1 or 3
  // whose text is empty gives a warning naming it, and the answer is false.
  bool RequiredFieldsFilled();
  // Closes Query and opens it again with SQLOriginal.
  void ReopenWithSavedStatement();

  TOraQuery* Query;
  TDataSource* DS;
  TStatusBar* StatusBar;
  TMainMenu* MainMenu;
  TPanel* PainelDock;
  TImageList* ImageList;
  TActionList* ActionList;
  TDataSetAction* actNovo;
  TDataSetAction* actEditar;
  TDataSetAction* actExcluir;
  TDataSetAction* actSalvar;
  TDataSetAction* actCancelar;
  TAction* actLocalizar;
  TAction* actLocalizarProxima;
  TAction* actImprimir;
  TAction* actAjuda;
  TAction* actSobre;
  TAction* Fechar2;
  TAction* actFechar;

private:
  void BuildQuery();
  void BuildActions();
  void BuildMenu();
  void BuildControls();
  bool Editing() const;

  QWidget* FClientArea;
  bool FReportingOpenError = false; // the box of a failed open is showing
};
