#include "oci-emulator/oci/Statement.h"

#include "oci-emulator/oci/CursorColumns.h"
#include "oci-emulator/oci/FileLocators.h"
#include "oci-emulator/oci/LobBinds.h"
#include "oci-emulator/oci/LongPieces.h"
#include "oci-emulator/oci/PlSqlRunner.h"
#include "oci-emulator/oci/ResultColumns.h"
#include "oci-emulator/oci/TranslationCache.h"
#include "oci-emulator/server/AlterSession.h"
#include "oci-emulator/server/ColumnChecks.h"
#include "oci-emulator/server/ForeignKeySide.h"
#include "oci-emulator/server/RowLocks.h"
#include "oci-emulator/server/SchemaStatements.h"
#include "oci-emulator/sql/PlSqlBlocks.h"
#include "oci-emulator/sql/TextCase.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace {

// The name of SAVEPOINT name and of ROLLBACK [WORK] TO [SAVEPOINT] name as
// the server keeps it: upper-cased unless quoted; ORA-00933 when the statement
// does not end with one name.
std::string SavepointName(std::string_view sql) {
  struct TWord {
    std::string Text; // upper-cased, or a quoted name's own spelling
    bool Quoted;
  };
  std::vector<TWord> words;
  for (const TSqlToken& token : TokenizeSql(sql)) {
    if (token.Kind == TSqlTokenKind::Space || token.Kind == TSqlTokenKind::Comment) continue;
    const std::string_view text = sql.substr(token.Offset, token.Length);
    if (text == ";") continue;
    if (token.Kind == TSqlTokenKind::QuotedName)
      words.push_back({std::string(text.substr(1, text.size() - 2)), true});
    else if (token.Kind == TSqlTokenKind::Word)
      words.push_back({UpperText(text), false});
    else
      throw EOciError(OraNotProperlyEnded);
  }
  const auto keyword = [&](std::size_t at, const char* word) {
    return at < words.size() && !words[at].Quoted && words[at].Text == word;
  };
  std::size_t at = 1;
  if (keyword(0, "ROLLBACK")) {
    if (keyword(at, "WORK")) ++at;
    ++at; // TO
    if (keyword(at, "SAVEPOINT") && at + 1 < words.size()) ++at;
  }
  if (at + 1 != words.size()) throw EOciError(OraNotProperlyEnded);
  const std::string& name = words[at].Text;
  if (name.empty()) throw EOciError(OraZeroLengthIdentifier);
  if (name.size() > 30) throw EOciError(OraIdentifierTooLong);
  return name;
}

// Tells the translation cache, when DDL's execute ends however it ends, that
// the file's schema may have changed.
class TSchemaChange {
public:
  explicit TSchemaChange(TDatabase* database) : FDatabase(database) {}
  ~TSchemaChange() {
    if (FDatabase != nullptr) NoteSchemaChange(FDatabase->Handle());
  }
  TSchemaChange(const TSchemaChange&) = delete;
  TSchemaChange& operator=(const TSchemaChange&) = delete;

private:
  TDatabase* FDatabase;
};

bool IsBlank(const char* text) {
  for (; *text != '\0'; ++text)
    if (!std::isspace(static_cast<unsigned char>(*text))) return false;
  return true;
}

} // namespace

TStmtHandle::~TStmtHandle() {
  CloseCursors();
  Finalize();
}

void TStmtHandle::AdoptCursor(TStmtHandle& cursor) {
  cursor.FCursorOf = this;
  FCursors.insert(&cursor);
}

// A handle the client freed is no longer registered, and one prepared since
// belongs to no statement: neither is touched.
void TStmtHandle::CloseCursors() {
  for (const void* pointer : FCursors) {
    auto* cursor = static_cast<TStmtHandle*>(HandleRegistry::Find(pointer, OCI_HTYPE_STMT));
    if (cursor != nullptr && cursor->FCursorOf == this) cursor->Close();
  }
  FCursors.clear();
}

void TStmtHandle::Close() {
  CloseCursors();
  Finalize();
  ForgetExecution();
  FCursorOf = nullptr;
  FClosed = true;
}

// A query's or DML statement's compiled statement is kept for the next
// handle that compiles the same text on the connection.
void TStmtHandle::Finalize() {
  if (FStmt != nullptr && FDatabase != nullptr && Keepable())
    FDatabase->KeptStatements().Keep(FStmt, FPlaceholders.Sql, FSchemaVersion);
  else
    sqlite3_finalize(FStmt);
  FStmt = nullptr;
  FCompiled.reset();
  FResultColumnsKnown = false;
  FDatabase.reset();
}

// What an execute leaves behind: its rows, counts and the parameters it described.
void TStmtHandle::ForgetExecution() {
  CloseCursors();
  FClosed = false;
  FParams.clear();
  FExecuted = false;
  FRowPending = false;
  FEndOfData = false;
  FFetchedToEnd = false;
  FRowCount = 0;
  FHasRowid = false;
  FLobColumns.clear();
}

void TStmtHandle::Prepare(std::string sql) {
  FCursorOf = nullptr;
  Finalize();
  FBinds.clear();
  FDefines.clear();
  ForgetExecution();
  FSql = std::move(sql);
  FClass = ClassifySql(FSql);
  FTextError = nullptr;
  try {
    RefuseSemicolon(FSql);
    RefuseLexicalErrors(FSql);
  } catch (const EOciError&) {
    FTextError = std::current_exception();
  }
  // Oracle takes no placeholders in DDL, where ":" can appear in a trigger
  // body's :NEW and :OLD.
  if (FClass.Kind == TSqlKind::Ddl)
    FPlaceholders = {FSql, {}};
  else
    FPlaceholders = RewritePlaceholders(FSql);
}

void TStmtHandle::Parse(TSvcCtxHandle& service) {
  if (FClass.Kind == TSqlKind::Invalid) throw EOciError(OraInvalidSql);
  if (FTextError) std::rethrow_exception(FTextError);
  if (FClass.Kind != TSqlKind::Query && FClass.Kind != TSqlKind::Dml) return;
  service.ConnectedServer();
  service.SessionDatabase();
  Compile(service.Session->Database, OwnBindTypes());
}

TBindHandle& TStmtHandle::BindByName(const std::string& name) {
  if (FSql.empty()) throw EOciError(OraNotPrepared);
  const std::string key = UpperText(name);
  bool known = false;
  for (const std::string& placeholder : FPlaceholders.Names)
    known = known || placeholder == key;
  if (!known) throw EOciError(OraIllegalVariable);
  std::unique_ptr<TBindHandle>& bind = FBinds[key];
  if (!bind) bind = std::make_unique<TBindHandle>(Env, key);
  return *bind;
}

TDefineHandle& TStmtHandle::DefineByPos(ub4 position) {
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

// A CHAR bind compares with a CHAR column blank-padded, and a text column
// compared with a DATE bind is read as a DATE, so the translation depends on
// which placeholders are bound so.
TBindTypes TStmtHandle::OwnBindTypes() const {
  TBindTypes bindTypes;
  for (const auto& [name, bind] : FBinds)
    NoteBindType(bindTypes, name, bind->Dty);
  return bindTypes;
}

// Outside a transaction a query may run again on the connection it was
// compiled for, when nothing else holds that connection's snapshot; anything
// else runs on the session's writing connection.
sqlite3* TStmtHandle::ConnectionFor(TDatabase& database) {
  if (FStmt != nullptr && FClass.Kind == TSqlKind::Query && !FCompiled->Translation.LockedRows.Active &&
      !database.InTransaction()) {
    sqlite3_reset(FStmt);
    sqlite3* own = sqlite3_db_handle(FStmt);
    if (TDatabase::ReadsLatestData(own)) return own;
  }
  return database.Handle();
}

void TStmtHandle::Compile(const std::shared_ptr<TDatabase>& database, const TBindTypes& bindTypes,
                          sqlite3* connection) {
  sqlite3* db = connection != nullptr ? connection : ConnectionFor(*database);
  const long long schemaVersion = Keepable() ? database->KeptStatements().SchemaVersion(db) : 0;
  // DDL since the last compile may have changed what the text means, as it
  // makes Oracle parse a cursor again.
  if (FStmt != nullptr && FDatabase == database && sqlite3_db_handle(FStmt) == db &&
      bindTypes == FBindTypes && schemaVersion == FSchemaVersion) {
    sqlite3_reset(FStmt);
    sqlite3_clear_bindings(FStmt);
    return;
  }
  Finalize();
  FBindTypes = bindTypes;
  FSchemaVersion = schemaVersion;
  if (Keepable()) {
    const TCursorItems cursors = FClass.Kind == TSqlKind::Query ? TCursorItems::Taken : TCursorItems::Refused;
    FCompiled = CompiledText(db, FSchemaVersion, FSql, database->State(), FBindTypes, cursors, [&] {
      TCompiledText text;
      text.Translation = TranslateSql(FSql, db, database->State(), FBindTypes, cursors);
      text.RowidColumn = FClass.Kind == TSqlKind::Query && AppendRowidColumn(text.Translation.Sql, db);
      text.Placeholders = RewritePlaceholders(text.Translation.Sql);
      return text;
    });
    FPlaceholders = FCompiled->Placeholders;
  } else if (FClass.Kind == TSqlKind::Ddl) {
    FPlaceholders = {WithoutOwnSchema(FSql, db, database->State()), {}};
  }
  if (Keepable()) FStmt = database->KeptStatements().Take(db, FPlaceholders.Sql, FSchemaVersion);
  if (FStmt == nullptr) PrepareCompiled(db);
  FDatabase = database;
}

// Prepares the compiled text on db, refusing what Oracle would not run.
void TStmtHandle::PrepareCompiled(sqlite3* db) {
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, FPlaceholders.Sql.c_str(), static_cast<int>(FPlaceholders.Sql.size()),
                                    &FStmt, &tail);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, FClass.FunctionCode);
  if (FStmt == nullptr) throw EOciError(OraInvalidSql);
  // Oracle runs one statement per call; a second one is text it cannot parse.
  // Neither refused statement is kept.
  if (tail != nullptr && !IsBlank(tail)) {
    sqlite3_finalize(std::exchange(FStmt, nullptr));
    throw EOciError(OraNotProperlyEnded);
  }
  // WITH before anything but a query is SQLite's syntax, not Oracle's.
  if (FClass.Kind == TSqlKind::Query && sqlite3_stmt_readonly(FStmt) == 0) {
    sqlite3_finalize(std::exchange(FStmt, nullptr));
    throw EOciError(OraInvalidSql);
  }
}

TBindSource TStmtHandle::OwnBinds(ub4 iteration, bool requireAll) const {
  return [this, iteration, requireAll](sqlite3_stmt* stmt, int index, const std::string& name) {
    const auto it = FBinds.find(name);
    if (it != FBinds.end())
      it->second->Apply(stmt, index, iteration);
    else if (requireAll)
      throw EOciError(OraNotAllBound);
  };
}

void TStmtHandle::BindValues(const TBindSource& source) {
  for (std::size_t i = 0; i < FPlaceholders.Names.size(); ++i)
    source(FStmt, static_cast<int>(i + 1), FPlaceholders.Names[i]);
}

void TStmtHandle::ReadPieces(ub4 iteration) {
  for (auto& [name, bind] : FBinds)
    if (bind->DataAtExec) bind->Pieces = ReadInPieces(*bind, iteration);
}

void TStmtHandle::WritePieces(ub4 iteration) {
  for (auto& [name, bind] : FBinds)
    if (bind->DataAtExec) WriteOutPieces(*bind, iteration, bind->Pieces);
}

bool TStmtHandle::Step() {
  // Each step makes a new row for NEXTVAL (Sequences.h).
  ++FDatabase->State().Steps;
  const int rc = sqlite3_step(FStmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3* db = sqlite3_db_handle(FStmt);
  EOciError error = SqliteError(db, rc, FClass.FunctionCode, FDatabase->State().Account);
  constexpr int UpdateCode = 5;
  if (error.Number() == OraParentKeyNotFound && FClass.FunctionCode == UpdateCode)
    error = EOciError(ForeignKeyErrorOfUpdate(db, FStmt));
  sqlite3_reset(FStmt);
  FDatabase->CheckBreak();
  throw error;
}

const std::vector<TResultColumn>& TStmtHandle::ResultColumns() {
  if (FResultColumnsKnown) return FResultColumns;
  FResultColumns = FCompiled->ResultColumns->Get([&] {
    const TTranslation& translation = FCompiled->Translation;
    return DescribeResultColumns(FStmt, sqlite3_column_count(FStmt) - (FCompiled->RowidColumn ? 1 : 0),
                                 translation.ExpressionTypes, translation.SelectListNames,
                                 FDatabase->State().Account);
  });
  FResultColumnsKnown = true;
  return FResultColumns;
}

void TStmtHandle::Describe() {
  FParams.clear();
  const std::vector<TResultColumn>& columns = ResultColumns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const TResultColumn& column = columns[i];
    const TColumnType type =
        column.Type ? *column.Type : UntypedColumnType(FStmt, static_cast<int>(i), FRowPending);
    FParams.push_back(std::make_unique<TParamHandle>(Env, column.Name, type, column.Nullable));
  }
  CheckCursorNames(FCompiled->Translation.CursorItems, FParams);
}

void TStmtHandle::ExecuteQuery(bool describeOnly, const TBindSource& source) {
  if (FCompiled->Translation.LockedRows.Active && !describeOnly) LockRows(*FDatabase, source);
  BindValues(source);
  if (!describeOnly) {
    FRowPending = Step();
    FEndOfData = !FRowPending;
    Describe();
    return;
  }
  // Describe runs nothing when the declarations and the translation type
  // every column. Only an expression they leave untyped is typed from the
  // first row, and nothing that row did stands: NEXTVAL only looks at the
  // value it would take, and CURRVAL is left as it was.
  TDatabase& database = *FDatabase;
  const std::vector<TResultColumn>& columns = ResultColumns();
  if (std::all_of(columns.begin(), columns.end(), [](const TResultColumn& column) { return column.Type; })) {
    FRowPending = false;
    Describe();
    return;
  }
  // The savepoint is on the statement's own connection, where its row is made.
  sqlite3* db = sqlite3_db_handle(FStmt);
  const auto run = [&](const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    database.CheckBreak();
    throw SqliteError(db, rc, 0);
  };
  const auto sequenceValues = database.State().SequenceValues;
  run("SAVEPOINT OCIEMU_DESCRIBE");
  database.State().PeekSequences = true;
  const auto undo = [&](bool checked) {
    sqlite3_reset(FStmt);
    database.State().SequenceValues = sequenceValues;
    database.State().PeekSequences = false;
    FRowPending = false;
    FEndOfData = false;
    for (const char* sql : {"ROLLBACK TO OCIEMU_DESCRIBE", "RELEASE OCIEMU_DESCRIBE"}) {
      // After a failed step SQLite may have ended the transaction itself.
      if (checked)
        run(sql);
      else
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    }
  };
  try {
    FRowPending = Step();
    Describe();
  } catch (...) {
    undo(false);
    throw;
  }
  undo(true);
}

void TStmtHandle::ExecuteChange(TDatabase& database, ub4 iters) {
  switch (FClass.Kind) {
  case TSqlKind::Dml:
    database.BeginWork();
    for (ub4 iteration = 0; iteration < iters; ++iteration) {
      sqlite3_reset(FStmt);
      ReadPieces(iteration);
      BindValues(OwnBinds(iteration, true));
      TLocatorWriteBack locators(database, FLobColumns, FBinds, iteration);
      // UPDATE and DELETE return the rowids of their rows (SqlTranslate.h).
      bool hasRowid = false;
      sqlite3_int64 rowid = 0;
      while (Step()) {
        rowid = sqlite3_column_int64(FStmt, 0);
        hasRowid = true;
      }
      const int changes = sqlite3_changes(sqlite3_db_handle(FStmt));
      if (FClass.StatementType == OCI_STMT_INSERT && changes > 0) {
        rowid = sqlite3_last_insert_rowid(sqlite3_db_handle(FStmt));
        hasRowid = true;
      }
      locators.Written(changes, rowid);
      FRowCount += static_cast<ub4>(changes);
      if (hasRowid) {
        FLastRowid = rowid;
        FHasRowid = true;
      }
    }
    return;
  case TSqlKind::Ddl:
    while (Step()) {
    }
    RefreshColumnChecks(database.Handle());
    return;
  default:
    ReadPieces(0);
    BindValues(OwnBinds(0, true));
    while (Step()) {
    }
    return;
  }
}

sword TStmtHandle::Execute(TSvcCtxHandle& service, ub4 iters, bool describeOnly) {
  if (FSql.empty()) throw EOciError(OraNotPrepared);
  service.ConnectedServer();
  TDatabase& database = service.SessionDatabase();
  if (iters == 0 && FClass.Kind != TSqlKind::Query && !describeOnly) throw EOciError(OraZeroIterations);
  const TRunningCall running(database);
  FService = &service;
  ForgetExecution();
  // Only what the server knows runs: SQLite's own statements never reach it.
  if (FClass.Kind == TSqlKind::Invalid) throw EOciError(OraInvalidSql);
  if (FTextError) std::rethrow_exception(FTextError);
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
  if (FClass.Kind == TSqlKind::PlSql) {
    PlaceLobBinds(database);
    if (!describeOnly) {
      const TBlockPlan plan = PlanBlock(FSql);
      for (ub4 iteration = 0; iteration < iters; ++iteration) {
        ReadPieces(iteration);
        RunBlock(plan, *this, service, iteration);
        WritePieces(iteration);
      }
    }
    FExecuted = true;
    return OCI_SUCCESS;
  }
  const TSchemaChange schemaChange(FClass.Kind == TSqlKind::Ddl && !describeOnly ? &database : nullptr);
  if (FClass.Kind == TSqlKind::Ddl && !describeOnly) {
    // DDL commits the work before it, as Oracle's does.
    database.Commit();
    if (RunSchemaStatement(database, FSql)) {
      RefreshColumnChecks(database.Handle());
      FExecuted = true;
      return OCI_SUCCESS;
    }
  }
  constexpr int SavepointCode = 56, RollbackCode = 55;
  if (FClass.Kind == TSqlKind::Other &&
      (FClass.FunctionCode == SavepointCode || FClass.FunctionCode == RollbackCode)) {
    if (!describeOnly && FClass.FunctionCode == SavepointCode) database.Savepoint(SavepointName(FSql));
    if (!describeOnly && FClass.FunctionCode == RollbackCode) database.RollbackTo(SavepointName(FSql));
    FExecuted = true;
    return OCI_SUCCESS;
  }
  if (FClass.Kind == TSqlKind::Other) {
    if (!describeOnly && !AlterSession(FSql, database.State())) throw EOciError(OraInvalidSql);
    FExecuted = true;
    return OCI_SUCCESS;
  }
  Compile(service.Session->Database, OwnBindTypes());
  PlaceLobBinds(database);
  if (FClass.Kind == TSqlKind::Query) {
    if (!describeOnly) ReadPieces(0);
    ExecuteQuery(describeOnly, OwnBinds(0, !describeOnly));
    FExecuted = true;
    if (describeOnly || iters == 0) return OCI_SUCCESS;
    return FetchRows(iters);
  }
  if (!describeOnly) ExecuteChange(database, iters);
  FExecuted = true;
  return OCI_SUCCESS;
}

void TStmtHandle::OpenCursor(TSvcCtxHandle& service, std::string query, const TBindTypes& bindTypes,
                             const TBindSource& source, sqlite3* connection) {
  Prepare(std::move(query));
  FService = &service;
  Compile(service.Session->Database, bindTypes, connection);
  ExecuteQuery(false, source);
  FExecuted = true;
}

sword TStmtHandle::Fetch(ub4 rows) {
  if (FClosed) throw EOciError(OraInvalidCursor);
  if (!FExecuted || FClass.Kind != TSqlKind::Query || FStmt == nullptr) throw EOciError(OraNotExecuted);
  if (FService == nullptr || HandleRegistry::Find(FService, OCI_HTYPE_SVCCTX) == nullptr)
    throw EOciError(OraNotConnected);
  FService->ConnectedServer();
  // A cursor does not outlive its session. A fetch goes on on the cursor's
  // own connection and begins no work: the session's writing connection
  // stays where it is, for the next statement to replace if it must.
  if (&FService->LoggedOnDatabase() != FDatabase.get()) throw EOciError(OraInvalidCursor);
  // The end of the data was reported (or the cursor cancelled): the cursor
  // has nothing more until it is executed again.
  if (FFetchedToEnd) throw EOciError(OraFetchOutOfSequence);
  const TRunningCall running(*FDatabase);
  const ub4 before = FRowCount;
  const ub4 limit = FService->Server->FetchLimit(rows);
  const sword status = FetchRows(limit);
  if (FRowCount != before) FService->Server->RowsFetched(limit < rows);
  return status;
}

bool TStmtHandle::RowValue(ub4 position, std::string& value) const {
  if (FStmt == nullptr || position == 0 || position > FParams.size()) throw EOciError(OraNotInSelectList);
  const TConnectionLock lock(FStmt);
  sqlite3_value* const column = sqlite3_column_value(FStmt, static_cast<int>(position - 1));
  if (sqlite3_value_type(column) == SQLITE_NULL) return false;
  const auto* bytes = static_cast<const char*>(sqlite3_value_blob(column));
  value.assign(bytes == nullptr ? "" : bytes, static_cast<std::size_t>(sqlite3_value_bytes(column)));
  return true;
}

void TStmtHandle::Cancel() {
  CloseCursors();
  FRowPending = false;
  FEndOfData = true;
  FFetchedToEnd = true;
}

// A row that fails ends the cursor: SQLite starts a failed statement over,
// and no row after the one that failed may pass for the next.
sword TStmtHandle::FetchRows(ub4 rows) {
  try {
    return DeliverRows(rows);
  } catch (...) {
    Cancel();
    throw;
  }
}

sword TStmtHandle::DeliverRows(ub4 rows) {
  // Fetching no rows is how a client cancels the cursor.
  if (rows == 0) {
    Cancel();
    return OCI_SUCCESS;
  }
  const auto columns = static_cast<int>(FParams.size());
  bool cut = false;
  ub4 delivered = 0;
  // The defines in column order, checked once per block rather than per row.
  std::vector<std::pair<int, const TDefineHandle*>> defines;
  defines.reserve(FDefines.size());
  for (const auto& [position, define] : FDefines) {
    if (static_cast<int>(position) > columns) throw EOciError(OraNotInSelectList);
    defines.emplace_back(static_cast<int>(position) - 1, define.get());
  }
  const TConnectionLock lock(FStmt);
  while (delivered < rows) {
    if (!FRowPending) {
      if (FEndOfData || !Step()) {
        FEndOfData = true;
        break;
      }
    }
    FRowPending = false;
    // An aggregate over no rows has no rowid.
    if (FCompiled->RowidColumn) {
      sqlite3_value* const rowid = sqlite3_column_value(FStmt, columns);
      FHasRowid = sqlite3_value_type(rowid) == SQLITE_INTEGER;
      FLastRowid = sqlite3_value_int64(rowid);
    }
    for (const auto& [column, define] : defines) {
      if (define->Dty == SQLT_RSET || FParams[column]->Type.DataType == OraTypeCursor) {
        StoreCursor(FStmt, column, delivered, *define, FParams[column]->Type,
                    FCompiled->Translation.CursorItems, *FService, *this);
        continue;
      }
      if (IsObjectType(define->Dty)) {
        StoreObjectColumn(FStmt, column, FCompiled->RowidColumn && FHasRowid ? columns : -1, delivered,
                          *define, FParams[column]->Type, *FDatabase, FService);
        continue;
      }
      if (IsObjectColumn(FParams[column]->Type)) throw ObjectDefineRefused(FParams[column]->Type);
      if (define->Dynamic)
        StoreInPieces(
            *define, delivered,
            ColumnPieceValue(FStmt, column, define->Dty, FParams[column]->Type, FDatabase->State()));
      else if (IsLocatorType(define->Dty))
        StoreLocator(FStmt, column, FCompiled->RowidColumn && FHasRowid ? columns : -1, delivered, *define,
                     FParams[column]->Type);
      else if (IsFileLocatorType(define->Dty))
        StoreFileLocator(FStmt, column, delivered, *define, FParams[column]->Type);
      else
        cut = define->Store(FStmt, column, delivered, FParams[column]->Type, FDatabase->State()) || cut;
    }
    ++delivered;
    ++FRowCount;
  }
  if (delivered < rows) {
    FFetchedToEnd = true;
    return OCI_NO_DATA;
  }
  return cut ? OCI_SUCCESS_WITH_INFO : OCI_SUCCESS;
}

void TStmtHandle::PlaceLobBinds(TDatabase& database) {
  std::map<std::string, bool> lobBinds;
  for (const auto& [name, bind] : FBinds)
    if (IsLocatorType(bind->Dty)) lobBinds.emplace(name, bind->Dty == SQLT_CLOB);
  if (!lobBinds.empty()) FLobColumns = LobBindColumns(FSql, database.Handle(), lobBinds);
}

void TStmtHandle::LockRows(TDatabase& database, const TBindSource& source) {
  const TLockedRows& locked = FCompiled->Translation.LockedRows;
  if (locked.Table.empty()) throw EOciError(OraMissingExpression);
  sqlite3* db = database.Handle();
  const auto query = PrepareBound(db, locked.RowidQuery, source, FClass.FunctionCode);
  std::vector<sqlite3_int64> rowids;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(query.get())) == SQLITE_ROW)
    rowids.push_back(sqlite3_column_int64(query.get(), 0));
  if (rc != SQLITE_DONE) throw SqliteError(db, rc, FClass.FunctionCode);
  // Locked rows belong to a transaction, as in Oracle: it opens first, so a
  // lock that fails registers no rows, and a transaction opened here for
  // nothing ends again, its savepoints kept.
  database.BeginWork(locked.NoWait);
  try {
    ::LockRows(database, locked.Table, rowids, locked.NoWait);
  } catch (...) {
    database.EndIdleWork();
    throw;
  }
}
