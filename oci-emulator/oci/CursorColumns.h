#pragma once
// Cursor columns: a query's CURSOR(subquery) item (SqlTranslate.h) reaches the
// client as a statement handle the client allocated and defined the column
// with (SQLT_RSET, the value the address of an OCIStmt* slot). Each fetched
// row opens its slot's statement afresh on the subquery, whatever that
// statement held before; the client then describes, defines and fetches it
// like any executed query. A cursor is never NULL. It closes, as Oracle's
// nested cursors do, when its statement is executed again, prepared again,
// cancelled, fails a fetch or is freed: its fetch is then ORA-01001.

#include "oci-emulator/oci/BindDefine.h"
#include "oci-emulator/sql/SqlTranslate.h"

#include <sqlite3.h>

#include <memory>
#include <vector>

struct TStmtHandle;

// Describe types a cursor column by its name: a name another column shares
// would type that column as a cursor too, or the cursor as the other. Such a
// statement is refused (ORA-03001).
void CheckCursorNames(const std::vector<TCursorItem>& items,
                      const std::vector<std::unique_ptr<TParamHandle>>& columns);

// Opens row `row`'s cursor of column `column` (described as `type`) of the
// statement `fetching` steps through as `stmt`: the column holds the number
// of its item in `items`. ORA-00932 unless both the column and the define
// are cursors; ORA-01001 for a slot that names the statement being fetched.
// The cursor is the fetching statement's from then on (AdoptCursor), closed
// with it. The caller holds the connection's mutex (TConnectionLock).
void StoreCursor(sqlite3_stmt* stmt, int column, ub4 row, const TDefineHandle& define,
                 const TColumnType& type, const std::vector<TCursorItem>& items, TSvcCtxHandle& service,
                 TStmtHandle& fetching);
