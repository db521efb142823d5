#pragma once
// The cursors of the OCI 7 calls: a cursor data area (Cda_Def) opened on a
// logon data area names, in its ClientState, a TOci7Cursor: a statement
// handle of the area's environment that also remembers the service context
// it works on. It is registered as a statement, so that a PL/SQL block's
// OPEN :c FOR finds it as it finds an OCI 8 one, and freed by oclose or with
// its environment.
//
// Every call fills the area as OCI 7 clients read it (OciDefs.h): the SQL
// function code, the cumulative row count, the parse-error offset and the
// ROWID of the last row processed, besides the return codes of Oci7Areas.h.

#include "oci-emulator/oci/Oci7Pieces.h"
#include "oci-emulator/oci/Statement.h"

#include <string>
#include <vector>

struct TOci7Cursor : TStmtHandle {
  TOci7Cursor(TEnvHandle* env, TSvcCtxHandle& service) : TStmtHandle(env), Service(&service) {}

  // The session the cursor works on, checked: its owner may have ended it.
  TSvcCtxHandle& LiveService() const;

  TSvcCtxHandle* const Service;
  // Where a bind of this cursor as a cursor variable (external type 102)
  // points: the PL/SQL block reads a statement handle's address there.
  TStmtHandle* Self = this;
  // A DDL statement runs when it is parsed, as Oracle's does; the execute
  // after that parse has nothing left to do.
  bool RanAtParse = false;
  // LONG and LONG RAW values moved piece by piece (Oci7Pieces.h): binds in
  // the order bound, defines in select-list order.
  std::vector<TPolledValue> PieceBinds;
  std::vector<TPolledValue> PieceDefines;
  TPollTransfer Transfer;
};

// The live cursor an area names; ORA-01001 for an area that names none.
TOci7Cursor& AreaCursor(const Cda_Def* cda);
// Opens a new cursor for the area on the logon data area's session (closing
// one the area named before).
TOci7Cursor& OpenAreaCursor(Cda_Def* cda, TSvcCtxHandle& service);
void CloseAreaCursor(Cda_Def* cda);

// Where in sql the error lies, as the area's parse-error offset: the first
// occurrence of the identifier an "invalid identifier" error names; 0 for an
// error that names no place in the text.
ub2 ParseErrorOffset(const std::string& sql, const EOciError& error);

// The area's row count and ROWID after an execute or fetch of the cursor.
void ReportRows(Cda_Def* cda, const TOci7Cursor& cursor);
