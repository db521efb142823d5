/*
 * Runs an OCI statement handle on SQLite. Prepare stores the SQL, classifies it and rewrites its
 * placeholders, except in DDL. Execute checks the connection and compiles the text against the
 * session database, reusing the compiled statement while that database stays the same. It then
 * binds values and either steps a query to its first row and describes its columns, or runs DML,
 * DDL or other statements to their end. Fetch hands out rows into the defines, starting with the
 * row Execute already stepped, which FRowPending and FEndOfData track. Binds are keyed by
 * upper-cased placeholder name and defines by 1-based position; both survive a re-execute but not
 * a Prepare.
 */
#include "oci-emulator/Statement.h"

#include <cctype>

namespace {

std::string UpperAscii(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// True when the rest of the text holds only white space and semicolons, so a trailing ";" or blank
// after the single statement is allowed.
bool IsBlank(const char* text) {
  for (; *text != '\0'; ++text)
    if (!std::isspace(static_cast<unsigned char>(*text)) && *text != ';') return false;
  return true;
}

} // namespace

TStmtHandle::~TStmtHandle() {
  Finalize();
}

// SQLite ignores a finalize of a null statement, so this can run before every compile. Resetting
// FDatabase drops this handle's share of the session database.
void TStmtHandle::Finalize() {
  sqlite3_finalize(FStmt);
  FStmt = nullptr;
  FDatabase.reset();
}

// Clears every per-statement state, binds and defines included, so a handle reused for new SQL
// keeps nothing of its old statement.
void TStmtHandle::Prepare(std::string sql) {
  Finalize();
  FBinds.clear();
  FDefines.clear();
  FParams.clear();
  FExecuted = false;
  FRowPending = false;
  FEndOfData = false;
  FRowCount = 0;
  FSql = std::move(sql);
  FClass = ClassifySql(FSql);
  // Oracle takes no placeholders in DDL, where ":" can appear in a trigger
  // body's :NEW and :OLD.
  if (FClass.Kind == TSqlKind::Ddl)
    FPlaceholders = {FSql, {}};
  else
    FPlaceholders = RewritePlaceholders(FSql);
}

TBindHandle& TStmtHandle::BindByName(const std::string& name) {
  if (FSql.empty()) throw EOciError(OraNotPrepared);
  // Names are compared upper-cased, so :id and :ID share one bind. A name absent from the
  // statement is refused, and binding the same name again returns the existing handle.
  const std::string key = UpperAscii(name);
  bool known = false;
  for (const std::string& placeholder : FPlaceholders.Names)
    known = known || placeholder == key;
  if (!known) throw EOciError(OraIllegalVariable);
  std::unique_ptr<TBindHandle>& bind = FBinds[key];
  if (!bind) bind = std::make_unique<TBindHandle>(Env, key);
  return *bind;
}

TDefineHandle& TStmtHandle::DefineByPos(ub4 position) {
  // Before execution any nonzero position is accepted, since the select list is not yet known;
  // after execution, a position past the described columns is refused.
  if (position == 0 || (FExecuted && position > FParams.size())) throw EOciError(OraNotInSelectList);
  std::unique_ptr<TDefineHandle>& define = FDefines[position];
  if (!define) define = std::make_unique<TDefineHandle>(Env);
  define->Position = position;
  return *define;
}

TParamHandle& TStmtHandle::Param(ub4 position) {
  if (position == 0 || position > FParams.size()) throw EOciError(OraNoDescriptor);
  return *FParams[position - 1];
}

void TStmtHandle::Compile(const std::shared_ptr<TDatabase>& database) {
  // The compiled statement is reused only while the session database is the one it was compiled
  // on. reset and clear_bindings leave neither the old position nor old values behind.
  if (FStmt != nullptr && FDatabase == database) {
    sqlite3_reset(FStmt);
    sqlite3_clear_bindings(FStmt);
    return;
  }
  Finalize();
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(database->Handle(), FPlaceholders.Sql.c_str(),
                                    static_cast<int>(FPlaceholders.Sql.size()), &FStmt, &tail);
  if (rc != SQLITE_OK) throw SqliteError(database->Handle(), rc, FClass.FunctionCode);
  if (FStmt == nullptr) throw EOciError(OraInvalidSql);
  // Oracle runs one statement per call; a second one is text it cannot parse.
  if (tail != nullptr && !IsBlank(tail)) {
    Finalize();
    throw EOciError(OraNotProperlyEnded);
  }
  FDatabase = database;
}

void TStmtHandle::BindValues(ub4 iteration, bool requireAll) {
  // The i-th placeholder name binds SQLite parameter i + 1. With requireAll false, as in a
  // describe, unbound names are left NULL.
  for (std::size_t i = 0; i < FPlaceholders.Names.size(); ++i) {
    const auto it = FBinds.find(FPlaceholders.Names[i]);
    if (it == FBinds.end()) {
      if (requireAll) throw EOciError(OraNotAllBound);
      continue;
    }
    it->second->Apply(FStmt, static_cast<int>(i + 1), iteration);
  }
}

bool TStmtHandle::Step() {
  const int rc = sqlite3_step(FStmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The error is built before the reset so its text is that of the failed step; the reset leaves
  // the statement ready to run again.
  const EOciError error = SqliteError(FDatabase->Handle(), rc, FClass.FunctionCode);
  sqlite3_reset(FStmt);
  throw error;
}

// A column whose declared type converts keeps that type. Any other column, such as an expression,
// is typed by the pending first row: INTEGER or FLOAT gives a number, while anything else, NULL or
// no row included, gives text. Nullability comes from the NOT NULL flag of the table column a
// result maps to directly.
void TStmtHandle::Describe() {
  FParams.clear();
  sqlite3* db = FDatabase->Handle();
  const int count = sqlite3_column_count(FStmt);
  for (int i = 0; i < count; ++i) {
    TColumnType type;
    const char* declared = sqlite3_column_decltype(FStmt, i);
    if (declared == nullptr || !ColumnTypeFromDeclared(declared, type)) {
      const int stored = FRowPending ? sqlite3_column_type(FStmt, i) : SQLITE_NULL;
      type = stored == SQLITE_INTEGER || stored == SQLITE_FLOAT ? DefaultNumberColumn() : DefaultTextColumn();
    }
    bool nullable = true;
    const char* table = sqlite3_column_table_name(FStmt, i);
    const char* origin = sqlite3_column_origin_name(FStmt, i);
    if (table != nullptr && origin != nullptr) {
      int notNull = 0;
      if (sqlite3_table_column_metadata(db, sqlite3_column_database_name(FStmt, i), table, origin, nullptr,
                                        nullptr, &notNull, nullptr, nullptr) == SQLITE_OK)
        nullable = notNull == 0;
    }
    FParams.push_back(
        std::make_unique<TParamHandle>(Env, UpperAscii(sqlite3_column_name(FStmt, i)), type, nullable));
  }
}

void TStmtHandle::ExecuteQuery(bool describeOnly) {
  BindValues(0, !describeOnly);
  // The first row is stepped here so Describe can type expressions by their values; FRowPending
  // keeps that row for the first Fetch.
  FRowPending = Step();
  FEndOfData = !FRowPending;
  Describe();
  // A describe-only call rewinds the statement, so the first row is not consumed.
  if (!describeOnly) return;
  sqlite3_reset(FStmt);
  FRowPending = false;
  FEndOfData = false;
}

void TStmtHandle::ExecuteChange(TDatabase& database, ub4 iters) {
  switch (FClass.Kind) {
  case TSqlKind::Dml:
    database.BeginWork();
    // Each iteration runs with its own element of the bind arrays, and FRowCount sums
    // sqlite3_changes across all iterations. BeginWork comes before the loop, so every iteration
    // belongs to the session's transaction.
    for (ub4 iteration = 0; iteration < iters; ++iteration) {
      sqlite3_reset(FStmt);
      BindValues(iteration, true);
      while (Step()) {
      }
      FRowCount += static_cast<ub4>(sqlite3_changes(database.Handle()));
    }
    return;
  case TSqlKind::Ddl:
    // DDL commits the work before it, as Oracle's does.
    database.Commit();
    while (Step()) {
    }
    return;
  default:
    BindValues(0, true);
    while (Step()) {
    }
    return;
  }
}

sword TStmtHandle::Execute(TSvcCtxHandle& service, ub4 iters, bool describeOnly) {
  if (FSql.empty()) throw EOciError(OraNotPrepared);
  service.ConnectedServer();
  TDatabase& database = service.SessionDatabase();
  if (FClass.Kind == TSqlKind::PlSql) throw EOciError(OraPlSqlCompile);
  // Zero iterations is allowed for queries, which then execute and describe but fetch nothing.
  if (iters == 0 && FClass.Kind != TSqlKind::Query && !describeOnly) throw EOciError(OraZeroIterations);
  FService = &service;
  FExecuted = false;
  FRowPending = false;
  FEndOfData = false;
  FRowCount = 0;
  FParams.clear();
  // COMMIT and ROLLBACK act on the session database directly and are never compiled into SQLite.
  if (FClass.Kind == TSqlKind::Commit) {
    if (!describeOnly) database.Commit();
    FExecuted = true;
    return OCI_SUCCESS;
  }
  if (FClass.Kind == TSqlKind::Rollback) {
    if (!describeOnly) database.Rollback();
    FExecuted = true;
    return OCI_SUCCESS;
  }
  Compile(service.Session->Database);
  if (FClass.Kind == TSqlKind::Query) {
    ExecuteQuery(describeOnly);
    FExecuted = true;
    // A positive iters fetches that many rows into the defines straight away, exactly as a Fetch
    // call would.
    if (describeOnly || iters == 0) return OCI_SUCCESS;
    return Fetch(iters);
  }
  if (!describeOnly) ExecuteChange(database, iters);
  FExecuted = true;
  return OCI_SUCCESS;
}

sword TStmtHandle::Fetch(ub4 rows) {
  if (!FExecuted || FClass.Kind != TSqlKind::Query || FStmt == nullptr) throw EOciError(OraNotExecuted);
  // The service context may have been freed since Execute, so it is looked up in the handle
  // registry before use.
  if (FService == nullptr || HandleRegistry::Find(FService, OCI_HTYPE_SVCCTX) == nullptr)
    throw EOciError(OraNotConnected);
  FService->ConnectedServer();
  // A cursor does not outlive its session.
  if (&FService->SessionDatabase() != FDatabase.get()) throw EOciError(OraInvalidCursor);
  if (rows == 0) {
    // Fetching no rows is how a client cancels the cursor.
    FRowPending = false;
    FEndOfData = true;
    return OCI_SUCCESS;
  }
  const int columns = sqlite3_column_count(FStmt);
  bool cut = false;
  ub4 delivered = 0;
  // Each row fills slot "delivered" of every define. A row left pending by Execute is used first,
  // and once FEndOfData is set the statement is never stepped again. Example: with 3 rows left and
  // rows = 10, three rows are delivered and the call returns OCI_NO_DATA.
  while (delivered < rows) {
    if (!FRowPending) {
      if (FEndOfData || !Step()) {
        FEndOfData = true;
        break;
      }
    }
    FRowPending = false;
    for (const auto& [position, define] : FDefines) {
      if (static_cast<int>(position) > columns) throw EOciError(OraNotInSelectList);
      cut = define->Store(FStmt, static_cast<int>(position - 1), delivered) || cut;
    }
    ++delivered;
    ++FRowCount;
  }
  if (delivered < rows) return OCI_NO_DATA;
  // OCI_SUCCESS_WITH_INFO when any define truncated a value on any delivered row.
  return cut ? OCI_SUCCESS_WITH_INFO : OCI_SUCCESS;
}
