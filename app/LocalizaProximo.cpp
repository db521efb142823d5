/*
 * Steps a dataset one row on and, at its end, offers to go back to the first row.
 */
#include "app/LocalizaProximo.h"

#include "framework/base/Dialogs.h"
#include "framework/data/DataSet.h"

namespace {

void OfereceVoltarAoInicio(TDataSet& DataSet) {
  if (MessageDlg("Não há mais registros. Deseja voltar ao início?", mtConfirmation, mbYesNo) == mrYes)
    DataSet.First();
}

} // namespace

void LocalizaProximo(TDataSet& DataSet) {
  // Already at the end: ask without stepping.
  if (DataSet.Eof()) {
    OfereceVoltarAoInicio(DataSet);
    return;
  }
  DataSet.Next();
  if (DataSet.Eof()) OfereceVoltarAoInicio(DataSet);
}
