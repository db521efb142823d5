#pragma once
// The sector window: the sectors of the session's teaching unit, registered
// on the base registration window, with the sector's pseudonyms below it.
//
// The window opens empty (its statement finds nothing) and rows arrive
// through the search. A sector in the organisation chart must have a level,
// which is stored trimmed and ending in "."; one outside the chart has none.
// A new sector is always active and belongs to the session's unit; an
// existing one may not be made inactive while staff are assigned to it or
// assets were last moved to it.
//
// Pseudonyms are written inside the sector's transaction and go with its
// Save or Cancel. A pseudonym of a sector still being inserted needs the
// sector's key, which the database gives: the sector is posted first (the
// transaction stays open), its key read back through the ROWID of that
// insert, and the window goes on with that sector alone. Until the sector is
// saved, a Cancel or a close without saving rolls that post back.

#include "app/UMasterCad.h"

#include <string>

class QLabel;
class TButton;
class TDBComboBox;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TDBRadioGroup;
class TDateTimeField;
class TFloatField;
class TMvSpeedButton;
class TStringField;

class TFcadSetores : public TMasterCad {
public:
  explicit TFcadSetores(TComponent* AOwner);
  ~TFcadSetores() override;

  // Handlers replacing the base window's.
  void FormCreate();
  void FormCloseQuery(bool& CanClose);
  void FormClose(TCloseAction& Action);
  void QueryAfterOpen();
  void QueryBeforeClose();
  void actNovoExecute();
  void actEditarExecute();
  void actSalvarExecute();
  void actCancelarExecute();
  void actLocalizarExecute();
  // Handlers of this window.
  void DBRadioGroup1Change();
  void DBDateEdit1KeyPress(char32_t& Key);
  void DBComboBoxSituacaoChange();
  void SpeedButton10Click();
  void SpeedButton19Click();
  void SpeedButton11Click();
  void BtnOrganogramaClick();

  // Posts the sector being inserted or edited without ending the
  // transaction, and reopens the query on it; false, after this window's
  // Cancel and an error message, when it cannot.
  bool SalvaRegistroAtual();

  TFloatField* QueryCODSETOR;
  TStringField* QueryIDENTSETOR;
  TStringField* QueryDESCRICAO;
  TDateTimeField* QueryDATAINCLUSAO;
  TDateTimeField* QueryDATAEXCLUSAO;
  TFloatField* QueryCODSETORSUBOR;
  TStringField* QuerySITUACAO;
  TStringField* QueryNIVEL;
  TStringField* QuerySALA;
  TStringField* QueryRAMAL;
  TStringField* QueryPERTENCE;
  TStringField* QueryEMAIL;
  TStringField* QueryDENOMINACAO;
  TStringField* QueryCODFUNCAO;
  TFloatField* QueryCODUNIDADE;

  TOraQuery* qryPseudonimos;
  TDataSource* dsPseudonimos;
  TOraQuery* QryUnidades;
  TDataSource* DSUnidades;
  TOraQuery* QryQtdLocacoes;
  TOraQuery* QryQtdBens;

  TPanel* PainelDados;
  TDBLookupComboBox* DBLookupComboBoxUnidades;
  TDBEdit* DBEditUnidade; // the unit's SIGLA, over the lookup
  TDBEdit* DBEditIdentSetor;
  TDBEdit* DBEditDescricao;
  TDBDateEdit* DBDateEdit1;
  TDBEdit* DBEditSala;
  TDBEdit* DBEditRamal;
  TDBEdit* DBEditEmail;
  TDBEdit* DBEditDenominacao;
  TDBComboBox* DBComboBoxFuncao;
  TPanel* PainelOrganograma;
  TDBRadioGroup* DBRadioGroup1;
  QLabel* LabelNivel;
  TDBEdit* DBEdit4;
  TButton* BtnOrganograma;
  TDBComboBox* DBComboBoxSituacao;
  TDBEdit* DBEditSituacao; // over the combo

  TPanel* PainelPseudonimos;
  TMvSpeedButton* SpeedButton10;
  TMvSpeedButton* SpeedButton19;
  TMvSpeedButton* SpeedButton11;
  TPanel* Panel6;
  TDBEdit* DBEdit3;
  TDBGrid* DBGrid1;

private:
  void BuildQueries();
  void BuildDataPanel();
  void BuildPseudonymPanel();
  bool Editing() const;
  // Opens the pseudonym entry row, or collapses it.
  void AbreEntrada(bool Aberta);
  // Reopens Query on the sector just inserted, its key read back through
  // the ROWID of the insert; raises when the key cannot be read.
  void ReopenOnInsertedSector();
  // The sector's staff or assets by the counting query.
  int Quantidade(TOraQuery& Contagem);

  // A new sector was posted by SalvaRegistroAtual and not saved yet; the
  // depth New found is the one to go back to when it is undone.
  bool FInsertPosted = false;
  int FDepthAtNew = 0;
};

extern TFcadSetores* FcadSetores;
