/*
 * Refuses CURSOR items whose name more than one described column carries, and opens each fetched
 * row's cursor: the statement handle found in the define's slot for that row is opened on the
 * item's subquery and handed to the fetching statement.
 */
#include "oci-emulator/oci/CursorColumns.h"

#include "oci-emulator/oci/PackedValues.h"
#include "oci-emulator/oci/Statement.h"

#include <cstring>

void CheckCursorNames(const std::vector<TCursorItem>& items,
                      const std::vector<std::unique_ptr<TParamHandle>>& columns) {
  // The cursor column itself counts once, so only a second column of the same name is refused; an
  // item no column carries passes.
  for (const TCursorItem& item : items) {
    std::size_t named = 0;
    for (const auto& column : columns)
      named += column->Name == item.Name ? 1 : 0;
    if (named > 1)
      throw EOciError(OraUnimplementedFeature, "unimplemented feature: the emulator does not run a CURSOR "
                                               "expression whose column name another column shares");
  }
}

void StoreCursor(sqlite3_stmt* stmt, int column, ub4 row, const TDefineHandle& define,
                 const TColumnType& type, const std::vector<TCursorItem>& items, TSvcCtxHandle& service,
                 TStmtHandle& fetching) {
  if (type.DataType != OraTypeCursor || define.Dty != SQLT_RSET) throw EOciError(OraInconsistentTypes);
  if (define.Value == nullptr) throw EInvalidHandle{};
  // A handle's address takes a pointer's room, whatever size the caller gave.
  const std::size_t step = define.ValueSkip != 0 ? define.ValueSkip : sizeof(OCIStmt*);
  OCIStmt* handle = nullptr;
  // The slot may sit at any byte offset, so the pointer is copied out; for example, row 2 with a
  // step of 8 reads bytes 16 to 23.
  std::memcpy(&handle, static_cast<const char*>(define.Value) + std::size_t(row) * step, sizeof handle);
  auto& cursor = Live<TStmtHandle>(handle, OCI_HTYPE_STMT);
  // Reopening the fetching statement would replace the query being stepped through.
  if (&cursor == &fetching) throw EOciError(OraInvalidCursor);
  // items.at throws std::out_of_range for a number past the end; a negative number converts to a
  // huge size_t and is refused the same way.
  const auto item = static_cast<std::size_t>(sqlite3_column_int64(stmt, column));
  // The subqueries hold no placeholders (SqlTranslateCursors.cpp).
  cursor.OpenCursor(
      service, items.at(item).Query, {},
      [](sqlite3_stmt*, int, const std::string&) { throw EOciError(OraNotAllBound); },
      sqlite3_db_handle(stmt));
  // Adopted only after OpenCursor succeeds, so a failed open leaves the fetching statement without
  // it.
  fetching.AdoptCursor(cursor);
  WriteElement(define.Indicator, row, define.IndicatorSkip, sb2{0});
  WriteElement(define.ReturnLength, row, define.LengthSkip, ub2{sizeof(OCIStmt*)});
  WriteElement(define.ReturnCode, row, define.CodeSkip, ub2{0});
}
