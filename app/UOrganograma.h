#pragma once
// The organisation chart: the sectors that belong to the chart (of every
// unit, whatever their status) as a tree built from their levels
// (UFuncoesTreeView.h) under the root "ESCOLA TALMORA", and on a second page
// the active sectors outside the chart. It only shows: the tree is built once,
// when the window is made, and does not follow later changes. Closing frees
// the window.

#include "framework/gui/Forms.h"
#include "framework/gui/Mouse.h"

class TDataSource;
class TDBGrid;
class TLabel;
class TOraQuery;
class TPageControl;
class TStatusBar;
class TTabSheet;
class TTreeView;

class TFOrganograma : public TForm {
public:
  explicit TFOrganograma(TComponent* AOwner);
  ~TFOrganograma() override;

  void FormCreate();
  void OrganogramaMouseDown(TMouseButton Button, int X, int Y);
  // Kept for a later detail view of the sector; a double click does nothing yet.
  void MaisInformaes1Click();
  void FormClose(TCloseAction& Action);

  TOraQuery* qrySetoresOrganograma;
  TOraQuery* qryOutrosSetores;
  TDataSource* dsOutrosSetores;

  TStatusBar* StatusBar1;
  TPageControl* PageControl1;
  TTabSheet* TabSheet1;
  TLabel* Label1;
  TTreeView* Organograma;
  TTabSheet* TabSheet2;
  TLabel* Label2;
  TDBGrid* DBGrid1;

private:
  void BuildQueries();
  void BuildControls();
};

extern TFOrganograma* FOrganograma;

// Makes the chart window and shows it modally, as the main menu and the
// sector window's chart button do.
void MostraOrganograma();
