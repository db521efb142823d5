#pragma once
// LONG and LONG RAW values moved piece by piece through an OCI 7 cursor, by
// polling: a call that needs a piece fails with ORA-03129 (the next input
// piece is wanted) or ORA-03130 (a buffer for the next output piece is
// wanted); ogetpi tells which value and piece, osetpi gives the piece or the
// buffer, and the same call again takes it and goes on.
//
// - Binds of obindps' piecewise operation: before the statement runs, oexn
//   asks for the pieces of every value the statement reads (all of a SQL
//   statement's; those a PL/SQL block reads), one value after the other; a
//   NULL one (its indicator below 0) is not asked for. After it ran, oexn
//   hands out the values a PL/SQL block writes, which are PL/SQL LONG
//   variables of at most 32760 bytes (longer is ORA-06502).
// - Defines of odefinps' piecewise operation: ofen of one row fetches the row
//   and then hands out each such column's value, one after the other, its
//   indicator written when its last piece went out.
//
// An input value ends with its last (or only) piece; an output value with the
// first piece shorter than its buffer, or when it fits the buffer exactly.

#include "dataaccess/oracle/OciDefs.h"

#include <cstddef>
#include <string>
#include <vector>

struct TOci7Cursor;

// One value moved in pieces.
struct TPolledValue {
  std::string Name;        // a bind's placeholder, upper-cased
  ub4 Position = 0;        // a define's column
  void* Context = nullptr; // handed back by ogetpi
  ub2 Dty = 0;
  sb2* ClientIndicator = nullptr;
  bool In = false;  // a bind the statement reads
  bool Out = false; // a bind the statement writes
  std::string Data;
  sb2 Indicator = 0;     // of Data: -1 NULL
  ub2 Length = 0;        // of what a block wrote into Data
  bool Started = false;  // a piece went in or out
  bool Complete = false; // all of an input value came in
  std::size_t Sent = 0;  // bytes of an output value handed out
};

enum class TPollStage { None, Input, Output, Fetch };

// Where a piecewise call stands, and the piece or buffer osetpi gave last.
struct TPollTransfer {
  TPollStage Stage = TPollStage::None;
  std::size_t Current = 0; // in the binds or defines of the stage
  bool Pending = false;
  ub1 Piece = 0;
  void* Buffer = nullptr;
  ub4* Length = nullptr;
};

// Registers a piecewise bind of the cursor's statement.
void BindPieces(TOci7Cursor& cursor, const std::string& name, void* context, sword dty, sb2* indicator);
// Registers a piecewise define of column pos.
void DefinePieces(TOci7Cursor& cursor, ub4 position, void* context, sword dty, sb2* indicator);
// oexn of a statement with piecewise binds; throws ORA-03129 or ORA-03130
// while pieces are wanted.
void ExecuteWithPieces(TOci7Cursor& cursor, Cda_Def* cda, ub4 iters);
// ofen of a statement with piecewise defines.
void FetchWithPieces(TOci7Cursor& cursor, Cda_Def* cda, ub4 rows);
void GetPieceInfo(const TOci7Cursor& cursor, ub1* piece, void** context, ub4* iteration, ub4* index);
void SetPieceInfo(TOci7Cursor& cursor, ub1 piece, void* buffer, ub4* length);
