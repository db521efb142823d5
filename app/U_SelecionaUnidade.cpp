/*
 * Builds the unit-choice dialog: a lookup drop-down that lists the SIGLA of each unit in the given
 * data source and keys it by CODUNIDADE, and an OK button. With no border icons, the only ways out
 * are OK and Enter in the drop-down, and both just close the dialog.
 */
#include "app/U_SelecionaUnidade.h"

#include "framework/gui/DBControls.h"
#include "framework/gui/Keys.h"
#include "framework/gui/StdControls.h"

#include <QWidget>

TForm_SelecionaUnidade::TForm_SelecionaUnidade(TComponent* AOwner, TDataSource* Unidades) : TForm(AOwner) {
  SetName("Form_SelecionaUnidade");
  SetCaption("UNIDADES DE ENSINO");
  SetPosition(poScreenCenter);
  SetBorderIcons(0);
  QWidget* window = Widget();
  window->setFixedSize(300, 140);

  GroupBox1 = new TGroupBox(window, "SELECIONE A UNIDADE DE ENSINO");
  GroupBox1->setGeometry(10, 10, 280, 70);
  DBLookupComboBoxUnidades = new TDBLookupComboBox(GroupBox1);
  DBLookupComboBoxUnidades->setGeometry(15, 30, 250, 26);
  DBLookupComboBoxUnidades->SetKeyField("CODUNIDADE");
  DBLookupComboBoxUnidades->SetListField("SIGLA");
  DBLookupComboBoxUnidades->SetListSource(Unidades);

  btnOK = new TButton(window, "OK");
  btnOK->setGeometry(110, 95, 80, 30);
  btnOK->OnClick = [this](TPersistent*) { btnOKClick(); };
  SetOnKeyPress(*DBLookupComboBoxUnidades, DBLookupComboBoxUnidades, [this](TPersistent*, char32_t& Key) {
    if (Key != U'\r') return;
    // Zeroing Enter keeps the drop-down from handling the key as well.
    Key = 0;
    btnOKClick();
  });
}

void TForm_SelecionaUnidade::btnOKClick() {
  Close();
}
