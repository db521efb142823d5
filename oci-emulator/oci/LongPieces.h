#pragma once
// LONG and LONG RAW values in pieces, through the client's callbacks only.
//
// A bind made with OCI_DATA_AT_EXEC takes each iteration's value from the
// in-bind callback before the iteration runs and, in a PL/SQL block, hands
// the value the block leaves back to the out-bind callback once it has run.
// A define made with OCI_DYNAMIC_FETCH hands each row's value to the define
// callback, in array fetches and one-row fetches alike.
//
// The emulator calls a callback until the value ends. In: the first call is
// told OCI_FIRST_PIECE, later ones OCI_NEXT_PIECE, and the client's answer
// OCI_LAST_PIECE (or OCI_ONE_PIECE) ends the value; an indicator below 0 makes
// it NULL. Out: the client hands out a buffer and its size in *alenp; the
// emulator fills it and writes the length there, and a piece shorter than the
// buffer is the last (a value of exactly the buffer's size is followed by an
// empty piece). The out-bind callback is first told OCI_ONE_PIECE; a client
// that answers it so takes the value in that one buffer (ORA-06502 when it
// does not fit). A NULL is one call with the indicator -1 and length 0.
//
// The define callback's indicator: as a client of 8.1.6 and later, the
// emulator writes row r's indicator r words past the address handed out.
//
// A callback that returns anything but OCI_CONTINUE ends the call with
// ORA-24343; the statement stays usable. Polling (OCI_NEED_DATA with
// OCIStmtGetPieceInfo) is not emulated: a piecewise bind or define without
// callbacks is refused with ORA-03001.

#include "oci-emulator/oci/BindDefine.h"

// The external types a value may travel in pieces in: SQLT_CHR, SQLT_LNG,
// SQLT_BIN and SQLT_LBI. ORA-03001 for any other, and for a piecewise bind
// of a PL/SQL table.
void CheckPiecewise(ub2 dty, ub4 maxElements);

// The value of a data-at-execute bind for an iteration, from the in-bind
// callback.
TPieceValue ReadInPieces(const TBindHandle& bind, ub4 iteration);
// Hands an iteration's value to the out-bind callback.
void WriteOutPieces(const TBindHandle& bind, ub4 iteration, const TPieceValue& value);

// Column `column` of the statement's current row whole, as the external
// type dty receives it. The caller holds the connection's mutex
// (TConnectionLock).
TPieceValue ColumnPieceValue(sqlite3_stmt* stmt, int column, ub2 dty, const TColumnType& type,
                             const TSessionState& session);
// Hands a row's value to a dynamic define's callback.
void StoreInPieces(const TDefineHandle& define, ub4 row, const TPieceValue& value);
