/*
 * Builds and changes database files outside any session. CreateDatabase makes a new file and runs
 * a script's statements through RunStatement as a session would; when any step fails it removes
 * every file it made. AddAccount and AddUserError open an existing file and write one catalogue
 * entry each.
 */
#include "oci-emulator/admin/Admin.h"

#include "oci-emulator/server/Accounts.h"
#include "oci-emulator/server/ColumnChecks.h"
#include "oci-emulator/server/Database.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/SchemaStatements.h"
#include "oci-emulator/server/Sequences.h"
#include "oci-emulator/sql/SqlLexer.h"
#include "oci-emulator/sql/SqlTranslate.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool PathExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// The data file and its sequence store (Sequences.h), with SQLite's files of
// each.
void RemoveDatabase(const std::string& path) {
  // Each path is removed together with SQLite's WAL, shared-memory and rollback-journal files;
  // unlink failing on a missing file is ignored.
  for (const std::string& file : {path, SequenceStorePath(path)})
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      unlink((file + suffix).c_str());
}

void RunStatement(TDatabase& database, const std::string& statement) {
  const TSqlClass sqlClass = ClassifySql(statement);
  switch (sqlClass.Kind) {
  case TSqlKind::Commit:
    database.Commit();
    return;
  case TSqlKind::Rollback:
    database.Rollback();
    return;
  case TSqlKind::PlSql:
    throw EOciError(OraPlSqlCompile);
  case TSqlKind::Invalid:
    throw EOciError(OraInvalidSql);
  // DDL commits any open work first. RunSchemaStatement handles the statements it recognises, the
  // rest go to SQLite, and column checks are refreshed after either.
  case TSqlKind::Ddl:
    database.Commit();
    if (!RunSchemaStatement(database, statement)) database.Execute(statement, sqlClass.FunctionCode);
    RefreshColumnChecks(database.Handle());
    return;
  case TSqlKind::Dml:
    database.BeginWork();
    [[fallthrough]];
  // DML opens work first, so a later COMMIT or ROLLBACK in the script governs it. DML and queries
  // both run in translated form.
  case TSqlKind::Query:
    database.Execute(TranslateSql(statement, database.Handle(), database.State()).Sql, sqlClass.FunctionCode);
    return;
  default:
    database.Execute(statement);
    return;
  }
}

} // namespace

void CreateDatabase(const std::string& path, const std::string& script) {
  if (PathExists(path)) throw EOciError(OraNameInUse, "name is already used by an existing object: " + path);
  // Sequences left by an earlier database of that name are not this one's.
  RemoveDatabase(path);
  sqlite3* created = nullptr;
  // Creates the empty file and closes it at once; TDatabase reopens it below.
  const int rc = sqlite3_open_v2(path.c_str(), &created, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_close(created);
  if (rc != SQLITE_OK) throw EOciError(OraNotAvailable, "ORACLE not available: cannot create " + path);
  try {
    TDatabase database(path);
    // Every DDL statement commits; waiting for the disk after each one makes
    // a script of a few dozen tables take seconds. A creation cut short
    // leaves no database anyway.
    database.Execute("PRAGMA synchronous=OFF");
    CreateAccountCatalogue(database.Handle());
    for (const std::string& statement : SplitSqlScript(script))
      RunStatement(database, statement);
    database.Commit();
  } catch (...) {
    RemoveDatabase(path);
    throw;
  }
}

void AddAccount(const std::string& path, const std::string& user, const std::string& password) {
  if (!PathExists(path)) throw EOciError(OraNotAvailable);
  TDatabase database(path);
  CreateAccountCatalogue(database.Handle());
  SetAccount(database.Handle(), user, password);
}

void AddUserError(const std::string& path, const std::string& user, const TCompileError& error) {
  if (!PathExists(path)) throw EOciError(OraNotAvailable);
  TDatabase database(path);
  AddCompileError(database.Handle(), AccountName(user), error);
}
