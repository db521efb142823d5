#pragma once
// "Próximo" of the registration and search windows: one row on through a
// query, and past its last row the offer to start again.

class TDataSet;

// Moves DataSet to its next row. When that reaches the end, or DataSet is
// already there, asks "Não há mais registros. Deseja voltar ao início?";
// Yes goes back to the first row, No stays on the last.
void LocalizaProximo(TDataSet& DataSet);
