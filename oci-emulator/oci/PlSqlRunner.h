#pragma once
// Runs an anonymous block as PlSqlBlocks.h planned it, statement by
// statement, with the binds of its statement handle, on the session's
// database:
//
// - Host variables are read where the block uses them and written where it
//   assigns them. A value is converted to the bind's external type as a
//   select of it would be to a define of that type (ResultColumns.h); a NULL
//   sets the indicator to -1; a text too long for the buffer is ORA-06502.
// - OPEN :c FOR runs its query on the statement handle whose address the
//   client bound as SQLT_RSET; that handle is then fetched like an executed
//   query. The binds of its query are read when it opens.
// - A data-at-execute bind's value is read from the client before the block
//   runs and handed back after it has run (LongPieces.h).
// - A PL/SQL table (a bind with maxarr) holds elements 1..*curelep as it
//   comes in. Reading an element not there is ORA-01403; assigning one
//   outside 1..maxarr is ORA-06513. When the block ends, *curelep becomes the
//   highest element the table holds, and the elements between the incoming
//   ones and those assigned past them are NULL.
// - The first error ends the block with its error; what the block wrote
//   before it stays written, and no table's count changes.
// - Executed with several iterations, the block runs once for each, its
//   plain binds read and written at that iteration's place in their arrays.

#include "dataaccess/oracle/OciDefs.h"

struct TBlockPlan;
struct TStmtHandle;
struct TSvcCtxHandle;

void RunBlock(const TBlockPlan& plan, TStmtHandle& block, TSvcCtxHandle& service, ub4 iteration);
