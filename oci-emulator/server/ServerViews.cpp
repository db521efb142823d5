/*
 * Implements the SQLite virtual-table module behind every server view. RegisterServerView gives
 * SQLite ownership of a TServerView as the module's client data. Connect declares the columns from
 * that view, Filter calls its Rows once per scan and stores the result in the cursor, and Next,
 * Eof, Column and RowId walk that vector by index. Failures become SQLite return codes and
 * messages, so no exception crosses into SQLite.
 */
#include "oci-emulator/server/ServerViews.h"

#include "oci-emulator/server/Errors.h"

#include <new>

namespace {

struct TViewTable {
  // SQLite passes back &Base, and the casts below treat that pointer as the whole struct, so Base
  // must stay the first member.
  sqlite3_vtab Base{};
  const TServerView* View = nullptr;
  sqlite3* Db = nullptr;
};

struct TViewCursor {
  sqlite3_vtab_cursor Base{};
  TViewRows Rows;
  std::size_t Row = 0;
};

int Connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** table, char**) try {
  const auto* view = static_cast<const TServerView*>(aux);
  // SQLite ignores the table name in the declaration; only the column list counts.
  const int rc = sqlite3_declare_vtab(db, ("CREATE TABLE X (" + view->Columns + ")").c_str());
  if (rc != SQLITE_OK) return rc;
  auto* created = new TViewTable;
  created->View = view;
  created->Db = db;
  *table = &created->Base;
  return SQLITE_OK;
} catch (...) {
  return SQLITE_NOMEM;
}

int Disconnect(sqlite3_vtab* table) {
  delete reinterpret_cast<TViewTable*>(table);
  return SQLITE_OK;
}

// SQLite evaluates every condition itself: the rows are few.
int BestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  // No constraint is marked as used, so Filter receives no arguments and ignores them.
  info->estimatedCost = 1000;
  return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** cursor) try {
  *cursor = &(new TViewCursor)->Base;
  return SQLITE_OK;
} catch (...) {
  return SQLITE_NOMEM;
}

int Close(sqlite3_vtab_cursor* cursor) {
  delete reinterpret_cast<TViewCursor*>(cursor);
  return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* base, int, const char*, int, sqlite3_value**) {
  auto* cursor = reinterpret_cast<TViewCursor*>(base);
  auto* table = reinterpret_cast<TViewTable*>(base->pVtab);
  // Each scan, such as each pass of a join's inner loop, starts at row 0 and computes the rows
  // again.
  cursor->Row = 0;
  try {
    cursor->Rows = table->View->Rows(table->Db);
    return SQLITE_OK;
  } catch (const EOciError& e) {
    sqlite3_free(table->Base.zErrMsg);
    // An earlier message is freed first, and "%s" keeps a percent sign in the text from acting as
    // a format.
    table->Base.zErrMsg = sqlite3_mprintf("%s", e.Text().c_str());
    return SQLITE_ERROR;
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  } catch (const std::exception& e) {
    sqlite3_free(table->Base.zErrMsg);
    table->Base.zErrMsg = sqlite3_mprintf("%s", e.what());
    return SQLITE_ERROR;
  } catch (...) {
    return SQLITE_ERROR;
  }
}

int Next(sqlite3_vtab_cursor* base) {
  ++reinterpret_cast<TViewCursor*>(base)->Row;
  return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* base) {
  const auto* cursor = reinterpret_cast<TViewCursor*>(base);
  // With no rows, the cursor is at its end at once.
  return cursor->Row >= cursor->Rows.size();
}

int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column) {
  const auto* cursor = reinterpret_cast<TViewCursor*>(base);
  // A row shorter than the view's columns is the view's fault; no exception
  // may cross SQLite.
  if (cursor->Row >= cursor->Rows.size() || column < 0 ||
      static_cast<std::size_t>(column) >= cursor->Rows[cursor->Row].size()) {
    sqlite3_result_error(context, "server view row has too few columns", -1);
    return SQLITE_ERROR;
  }
  const TViewValue& value = cursor->Rows[cursor->Row][static_cast<std::size_t>(column)];
  if (const auto* number = std::get_if<sqlite3_int64>(&value))
    sqlite3_result_int64(context, *number);
  else if (const auto* text = std::get_if<std::string>(&value))
    sqlite3_result_text64(context, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  else
    sqlite3_result_null(context);
  return SQLITE_OK;
}

int RowId(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
  *rowid = static_cast<sqlite3_int64>(reinterpret_cast<TViewCursor*>(base)->Row);
  return SQLITE_OK;
}

sqlite3_module MakeModule() {
  // No xUpdate, so SQLite refuses any write to these tables.
  sqlite3_module module{};
  // No xCreate: the table exists by the module's name alone.
  module.xConnect = Connect;
  module.xBestIndex = BestIndex;
  module.xDisconnect = Disconnect;
  module.xOpen = Open;
  module.xClose = Close;
  module.xFilter = Filter;
  module.xNext = Next;
  module.xEof = Eof;
  module.xColumn = Column;
  module.xRowid = RowId;
  return module;
}

const sqlite3_module ViewModule = MakeModule();

} // namespace

void RegisterServerView(sqlite3* db, TServerView view) {
  auto* owned = new TServerView(std::move(view));
  // SQLite calls the destructor when the module goes away, and also when registration fails, so
  // owned is freed either way.
  const int rc = sqlite3_create_module_v2(db, owned->Name.c_str(), &ViewModule, owned,
                                          [](void* aux) { delete static_cast<TServerView*>(aux); });
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
}
