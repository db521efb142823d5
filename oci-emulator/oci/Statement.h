#pragma once
// The statement handle: one SQL text, prepared once, executed any number of
// times on a service context's session, with its binds, defines and the
// columns describe found.
//
// Life of a query: Prepare keeps the text and classifies it; Execute translates
// it (SqlTranslate.h, or the translation kept from an earlier execute of the
// text, TranslationCache.h) and compiles it for one of the session's SQLite
// connections (Database.h; again only when it must run on another), binds the
// current values, steps to the first row (so that expression columns can be
// typed from a value) and describes; Fetch hands out rows into the defines,
// counting them cumulatively, and answers OCI_NO_DATA once the rows run out.
// A describe-only execute runs nothing when every column's type is known from
// the declarations and the translation; otherwise it steps to the first row
// inside a savepoint it rolls back, keeping neither the position nor anything
// that row did, so the next execute starts afresh; so does any re-execute. Statements the
// server does not know are ORA-00900 and never reach SQLite.
//
// ALTER SESSION changes the session's settings (AlterSession.h) and anonymous
// PL/SQL runs as PlSqlBlocks.h plans it (PlSqlRunner.h); neither reaches
// SQLite as written. A block's OPEN :c FOR opens a query on another statement
// handle, which is then fetched as if it had been executed (OpenCursor).

#include "oci-emulator/oci/BindDefine.h"
#include "oci-emulator/oci/ResultColumns.h"
#include "oci-emulator/oci/TranslationCache.h"
#include "oci-emulator/server/SqliteStatement.h"
#include "oci-emulator/sql/LobBindPlaces.h"
#include "oci-emulator/sql/SqlLexer.h"
#include "oci-emulator/sql/SqlTranslate.h"

#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct TStmtHandle : THandle {
  explicit TStmtHandle(TEnvHandle* env) : THandle(OCI_HTYPE_STMT, env) {}
  ~TStmtHandle() override;

  void Prepare(std::string sql);
  // Finds the errors the server's parse finds (an unknown statement, a
  // missing table or column) without running anything: a query or DML is
  // translated and compiled for the session, as its execute will.
  void Parse(TSvcCtxHandle& service);
  // Binds a placeholder (an existing bind of the same name is updated and
  // returned). Throws ORA-01036 for a name the text does not hold.
  TBindHandle& BindByName(const std::string& name);
  TDefineHandle& DefineByPos(ub4 position);
  // OCI_SUCCESS or OCI_NO_DATA (a query executed with iters > 0 that found
  // fewer rows).
  sword Execute(TSvcCtxHandle& service, ub4 iters, bool describeOnly);
  // OCI_SUCCESS, OCI_SUCCESS_WITH_INFO (a value was cut) or OCI_NO_DATA.
  // ORA-01002 once OCI_NO_DATA was answered or a fetch failed, until the
  // next execute.
  sword Fetch(ub4 rows);
  TParamHandle& Param(ub4 position);
  // Ends the fetch of an executed query: the next fetch is ORA-01002 until
  // the next execute.
  void Cancel();
  // Takes cursor as one a row of this statement opened (CursorColumns.h).
  // Such cursors close when this statement is executed or prepared again,
  // cancelled, fails a fetch or is freed; a closed cursor's fetch is
  // ORA-01001 until it is executed or opened again.
  void AdoptCursor(TStmtHandle& cursor);
  // Column `position` of the row the last fetch delivered, as its stored
  // bytes; false for NULL.
  bool RowValue(ub4 position, std::string& value) const;
  // Prepares and executes query on this handle for a PL/SQL block's OPEN
  // ... FOR, its placeholders read through source now and translated as
  // bindTypes says.
  // A cursor a fetched row opens runs on that row's connection (connection),
  // in its snapshot; a block's on the session's.
  void OpenCursor(TSvcCtxHandle& service, std::string query, const TBindTypes& bindTypes,
                  const TBindSource& source, sqlite3* connection = nullptr);

  using TBinds = std::map<std::string, std::unique_ptr<TBindHandle>>;
  const TBinds& Binds() const { return FBinds; }

  ub2 StatementType() const { return static_cast<ub2>(FClass.StatementType); }
  ub2 FunctionCode() const { return FExecuted ? static_cast<ub2>(FClass.FunctionCode) : 0; }
  // The function code the text's kind gives, executed or not.
  ub2 ParsedFunctionCode() const { return static_cast<ub2>(FClass.FunctionCode); }
  TSqlKind Kind() const { return FClass.Kind; }
  const std::string& Text() const { return FSql; }
  // Executed, described or opened by a PL/SQL block since the last prepare:
  // its columns are known.
  bool Executed() const { return FExecuted; }
  ub4 RowCount() const { return FRowCount; }
  ub4 ParamCount() const { return static_cast<ub4>(FParams.size()); }
  // The row the last DML processed last, or the last row fetched (SQLite's
  // rowid).
  bool HasRowid() const { return FHasRowid; }
  sqlite3_int64 LastRowid() const { return FLastRowid; }

private:
  sqlite3* ConnectionFor(TDatabase& database);
  void Compile(const std::shared_ptr<TDatabase>& database, const TBindTypes& bindTypes,
               sqlite3* connection = nullptr);
  void PrepareCompiled(sqlite3* db);
  // A query's or DML statement's compiled statement outlives its handle
  // (KeptStatements.h).
  bool Keepable() const { return FClass.Kind == TSqlKind::Query || FClass.Kind == TSqlKind::Dml; }
  TBindTypes OwnBindTypes() const;
  // This statement's own binds as a source of values: those of an iteration,
  // ORA-01008 for a placeholder not bound when requireAll (else it is left
  // unbound).
  TBindSource OwnBinds(ub4 iteration, bool requireAll) const;
  void BindValues(const TBindSource& source);
  // The values of the data-at-execute binds for an iteration, from the
  // client's in-bind callbacks, and back through its out-bind callbacks.
  void ReadPieces(ub4 iteration);
  void WritePieces(ub4 iteration);
  void Describe();
  // Steps to the next row; false at the end.
  bool Step();
  void ExecuteQuery(bool describeOnly, const TBindSource& source);
  // Hands out up to rows rows into the defines; after a failure the cursor
  // has nothing more until it is executed again.
  sword FetchRows(ub4 rows);
  sword DeliverRows(ub4 rows);
  void ExecuteChange(TDatabase& database, ub4 iters);
  // Finds the columns the LOB binds set (LobBindPlaces.h), refusing them
  // where they cannot stand.
  void PlaceLobBinds(TDatabase& database);
  void LockRows(TDatabase& database, const TBindSource& source);
  void Finalize();
  void ForgetExecution();
  void CloseCursors();
  void Close();

  std::string FSql;
  TSqlClass FClass;
  // The text's error (a semicolon in SQL, RefuseLexicalErrors), found once
  // when it is prepared and raised where the server would meet it: at parse
  // and execute.
  std::exception_ptr FTextError;
  TPlaceholderText FPlaceholders;        // of the original text until compiled, then of the translation
  std::set<const void*> FCursors;        // the handles AdoptCursor took, looked up before use
  const TStmtHandle* FCursorOf = nullptr; // the statement whose row opened this one as a cursor
  bool FClosed = false;                   // a cursor its statement closed
  TBinds FBinds;
  std::map<ub4, std::unique_ptr<TDefineHandle>> FDefines;
  std::map<std::string, TLobColumn> FLobColumns; // of this execution's LOB binds, by bind name
  std::vector<std::unique_ptr<TParamHandle>> FParams;
  // What describe reports of FStmt's columns that no row decides, found once
  // per compiled text (TCompiledText::ResultColumns).
  const std::vector<TResultColumn>& ResultColumns();
  // FStmt's translation, its rowid column and its placeholders, for a query or
  // DML statement; set and reset with FStmt.
  std::shared_ptr<const TCompiledText> FCompiled;
  std::vector<TResultColumn> FResultColumns;
  bool FResultColumnsKnown = false;

  std::shared_ptr<TDatabase> FDatabase; // the session FStmt was compiled for, on one of its connections
  TBindTypes FBindTypes;                // of the binds when FStmt was compiled
  long long FSchemaVersion = 0;         // SQLite's, when FStmt was prepared
  sqlite3_stmt* FStmt = nullptr;
  TSvcCtxHandle* FService = nullptr; // of the last execute; checked when used
  bool FExecuted = false;
  bool FRowPending = false; // FStmt stands on a row not yet handed out
  bool FEndOfData = false;
  bool FFetchedToEnd = false; // OCI_NO_DATA answered, or the cursor cancelled
  ub4 FRowCount = 0;
  bool FHasRowid = false;
  sqlite3_int64 FLastRowid = 0;
};
