#pragma once
// The dialog in which a user of profile "A" picks the teaching unit of the
// session: a drop-down of the units of the login window's list. A pick moves
// the list's dataset to the unit chosen; the login reads it from there. OK, or
// Enter in the drop-down, closes the dialog; its frame does not.

#include "framework/gui/Forms.h"

class TButton;
class TDataSource;
class TDBLookupComboBox;
class TGroupBox;

class TForm_SelecionaUnidade : public TForm {
public:
  TForm_SelecionaUnidade(TComponent* AOwner, TDataSource* Unidades);

  void btnOKClick();

  TGroupBox* GroupBox1;
  TDBLookupComboBox* DBLookupComboBoxUnidades;
  TButton* btnOK;
};
