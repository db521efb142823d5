// Feeds arbitrary SQL to the emulator's translator over a small schema (a
// table with a DATE column and a row, a view, object types and an object
// table), the way a session hands it every statement a client sends; SQLite
// prepares what it gives, as the statement handle does, and runs it when it
// only reads. Refusing the text with an Oracle error is a correct answer; an
// internal error carrying SQLite's words (a user's mistake that reached
// SQLite unnamed), anything else escaping, or a sanitizer finding, is a
// fault.

#include "TranslateSchema.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/ObjectRows.h"
#include "oci-emulator/server/Rowids.h"
#include "oci-emulator/server/SessionState.h"
#include "oci-emulator/sql/OracleFunctions.h"
#include "oci-emulator/sql/SqlLexer.h"
#include "oci-emulator/sql/SqlTranslate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Progress callbacks of the statement running now.
int Steps = 0;

// The schema with the server's functions, as a session's connection has
// them (sequences aside: their calls need a database of their own).
sqlite3* SessionSchema(TSessionState& session) {
  static sqlite3* Db = [&] {
    sqlite3* db = TranslateSchema();
    sqlite3_exec(db,
                 "CREATE TABLE DUAL (DUMMY VARCHAR2(1)); INSERT INTO DUAL VALUES ('X');"
                 "INSERT INTO SETORES VALUES (1, 'um', NULL);",
                 nullptr, nullptr, nullptr);
    // A query of many joined copies runs for ages: it is cut short, as a
    // client's cancel would.
    sqlite3_progress_handler(
        db, 100000, [](void*) { return ++Steps > 50 ? 1 : 0; }, nullptr);
    RegisterOracleFunctions(db, session);
    RegisterRowidFunctions(db);
    RegisterObjectFunctions(db, session);
    return db;
  }();
  return Db;
}

// SQLite's message as ORA-00600 carries it: SqliteError's last resort.
bool CarriesSqliteWords(const EOciError& error) {
  return error.Number() == OraInternal &&
         error.Message().rfind("internal error code, arguments: [", 0) == 0 &&
         error.Message() != OraMessage(OraInternal);
}

// The SQLite text the statement handle prepares for the statement (Compile
// in Statement.cpp); empty for the statements the server runs itself.
std::string SqliteText(const std::string& Sql, const TSqlClass& Class, sqlite3* Db,
                       const TSessionState& Session) {
  if (Class.Kind == TSqlKind::Ddl) {
    RefuseLexicalErrors(Sql);
    return WithoutOwnSchema(Sql, Db, Session);
  }
  if (Class.Kind != TSqlKind::Query && Class.Kind != TSqlKind::Dml) return {};
  // As a query's statement translates it: CURSOR items taken.
  const TCursorItems Cursors = Class.Kind == TSqlKind::Query ? TCursorItems::Taken : TCursorItems::Refused;
  TTranslation Translation = TranslateSql(Sql, Db, Session, {}, Cursors);
  if (Class.Kind == TSqlKind::Query) AppendRowidColumn(Translation.Sql, Db);
  return RewritePlaceholders(Translation.Sql).Sql;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Sql(reinterpret_cast<const char*>(Data), Size);
  static TSessionState Session;
  sqlite3* Db = SessionSchema(Session);
  const TSqlClass Class = ClassifySql(Sql);
  try {
    const std::string Text = SqliteText(Sql, Class, Db, Session);
    if (Text.empty()) return 0;
    sqlite3_stmt* Stmt = nullptr;
    int Rc = sqlite3_prepare_v2(Db, Text.c_str(), static_cast<int>(Text.size()), &Stmt, nullptr);
    // Only what reads runs: the schema stays as it is for the next input.
    Steps = 0;
    for (int Row = 0; Rc == SQLITE_OK && Stmt != nullptr && sqlite3_stmt_readonly(Stmt) != 0 && Row < 3;
         ++Row) {
      const int Step = sqlite3_step(Stmt);
      if (Step != SQLITE_ROW) Rc = Step == SQLITE_DONE ? SQLITE_OK : Step;
      if (Step != SQLITE_ROW) break;
    }
    sqlite3_finalize(Stmt);
    if (Rc != SQLITE_OK) throw SqliteError(Db, Rc, Class.FunctionCode);
  } catch (const EOciError& Error) {
    if (!CarriesSqliteWords(Error)) return 0;
    std::fprintf(stderr, "%s\n", Error.Text().c_str());
    std::abort();
  }
  return 0;
}
