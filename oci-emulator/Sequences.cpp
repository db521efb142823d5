/*
 * Keeps sequences and key triggers in two catalogue tables created on demand, and serves NEXTVAL
 * and CURRVAL as SQL functions. CreateSequence, DropSequence and the key-trigger calls change rows
 * of that catalogue. OCIEMU_NEXTVAL advances a sequence row in the database and records the value
 * it returns in the TSessionState registered with the functions, and OCIEMU_CURRVAL reads that
 * value back. A CURRVAL therefore needs an earlier NEXTVAL of the same sequence through the same
 * state.
 */
#include "oci-emulator/Sequences.h"

#include "oci-emulator/Errors.h"
#include "oci-emulator/OracleFunctions.h"
#include "oci-emulator/SqliteStatement.h"
#include "oci-emulator/TextCase.h"

#include <memory>
#include <new>

namespace {

TSqliteStatement Statement(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  // Any prepare failure, a missing table included, becomes an SqliteError.
  const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  return TSqliteStatement(stmt, sqlite3_finalize);
}

void BindText(const TSqliteStatement& stmt, int index, const std::string& text) {
  // The explicit length and SQLITE_TRANSIENT make SQLite copy the bytes, so text may be a
  // temporary.
  sqlite3_bind_text(stmt.get(), index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

bool Step(sqlite3* db, const TSqliteStatement& stmt) {
  const int rc = sqlite3_step(stmt.get());
  // True for a row, false once done; every other code throws.
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw SqliteError(db, rc, 0);
  return rc == SQLITE_ROW;
}

void CreateCatalogue(sqlite3* db) {
  // Both tables are made if missing, so the queries after it do not fail for want of a table.
  const int rc =
      sqlite3_exec(db,
                   "CREATE TABLE IF NOT EXISTS OCIEMU_SEQUENCES (NAME TEXT PRIMARY KEY, NEXT_VALUE "
                   "INTEGER NOT NULL, INCREMENT INTEGER NOT NULL);"
                   "CREATE TABLE IF NOT EXISTS OCIEMU_KEY_TRIGGERS (NAME TEXT PRIMARY KEY, TABLE_NAME "
                   "TEXT NOT NULL, COLUMN_NAME TEXT NOT NULL, SEQUENCE_NAME TEXT NOT NULL, WHEN_NULL "
                   "INTEGER NOT NULL)",
                   nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
}

bool SequenceExists(sqlite3* db, const std::string& name) {
  CreateCatalogue(db);
  const TSqliteStatement query = Statement(db, "SELECT 1 FROM OCIEMU_SEQUENCES WHERE NAME = ?");
  BindText(query, 1, name);
  return Step(db, query);
}

EOciError UnknownSequence() {
  return EOciError(OraSequenceNotFound);
}

void NextValue(sqlite3_context* context, int, sqlite3_value** argv) {
  auto& session = *static_cast<TSessionState*>(sqlite3_user_data(context));
  sqlite3* db = sqlite3_context_db_handle(context);
  // The name is upper-cased, matching how the session map stores it.
  const std::string name = UpperText(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
  // A table missing means no sequence at all.
  sqlite3_stmt* raw = nullptr;
  // Yields the value before the increment: with NEXT_VALUE 1 and INCREMENT 1 the row becomes 2 and
  // the call returns 1. Preparing fails when the catalogue table does not exist yet.
  if (sqlite3_prepare_v2(db,
                         "UPDATE OCIEMU_SEQUENCES SET NEXT_VALUE = NEXT_VALUE + INCREMENT WHERE NAME = ? "
                         "RETURNING NEXT_VALUE - INCREMENT",
                         -1, &raw, nullptr) != SQLITE_OK) {
    // Frees whatever prepare left; finalizing a null statement does nothing.
    sqlite3_finalize(raw);
    throw UnknownSequence();
  }
  const TSqliteStatement update(raw, sqlite3_finalize);
  BindText(update, 1, name);
  // No row means no sequence of that name.
  if (!Step(db, update)) throw UnknownSequence();
  const sqlite3_int64 value = sqlite3_column_int64(update.get(), 0);
  // Steps on to the end so that the statement completes before it is finalized.
  while (Step(db, update)) {
  }
  // Remembered for CURRVAL through this session state only.
  session.SequenceValues[name] = value;
  sqlite3_result_int64(context, value);
}

void CurrentValue(sqlite3_context* context, int, sqlite3_value** argv) {
  const auto& session = *static_cast<const TSessionState*>(sqlite3_user_data(context));
  const std::string name = UpperText(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
  const auto it = session.SequenceValues.find(name);
  // A sequence not yet advanced through this state has no current value.
  if (it == session.SequenceValues.end())
    throw EOciError(OraCurrvalNotDefined, "sequence " + name + ".CURRVAL is not yet defined in this session");
  sqlite3_result_int64(context, it->second);
}

} // namespace

void CreateSequence(sqlite3* db, const std::string& name, sqlite3_int64 start, sqlite3_int64 increment) {
  // SequenceExists also creates the catalogue, so the insert below finds its table.
  if (SequenceExists(db, name)) throw EOciError(OraNameInUse);
  const TSqliteStatement insert = Statement(db, "INSERT INTO OCIEMU_SEQUENCES VALUES (?, ?, ?)");
  BindText(insert, 1, name);
  sqlite3_bind_int64(insert.get(), 2, start);
  sqlite3_bind_int64(insert.get(), 3, increment);
  Step(db, insert);
}

void DropSequence(sqlite3* db, const std::string& name) {
  // A missing sequence raises the same error as in NextValue.
  if (!SequenceExists(db, name)) throw UnknownSequence();
  const TSqliteStatement remove = Statement(db, "DELETE FROM OCIEMU_SEQUENCES WHERE NAME = ?");
  BindText(remove, 1, name);
  Step(db, remove);
}

void CreateKeyTrigger(sqlite3* db, const TKeyTrigger& trigger, bool replace) {
  if (!SequenceExists(db, trigger.Sequence)) throw UnknownSequence();
  // With replace, a trigger of the same name is overwritten; without it, the NAME primary key
  // makes a duplicate fail.
  const TSqliteStatement insert =
      Statement(db, replace ? "INSERT OR REPLACE INTO OCIEMU_KEY_TRIGGERS VALUES (?, ?, ?, ?, ?)"
                            : "INSERT INTO OCIEMU_KEY_TRIGGERS VALUES (?, ?, ?, ?, ?)");
  BindText(insert, 1, trigger.Name);
  BindText(insert, 2, trigger.Table);
  BindText(insert, 3, trigger.Column);
  BindText(insert, 4, trigger.Sequence);
  sqlite3_bind_int(insert.get(), 5, trigger.WhenNull ? 1 : 0);
  try {
    Step(db, insert);
  } catch (const EOciError& e) {
    // A name clash reported as OraUniqueConstraint becomes OraTriggerExists; other errors pass on
    // unchanged.
    if (e.Number() == OraUniqueConstraint) throw EOciError(OraTriggerExists);
    throw;
  }
}

bool DropKeyTrigger(sqlite3* db, const std::string& name) {
  CreateCatalogue(db);
  const TSqliteStatement remove = Statement(db, "DELETE FROM OCIEMU_KEY_TRIGGERS WHERE NAME = ?");
  BindText(remove, 1, name);
  Step(db, remove);
  // sqlite3_changes counts the rows of the last statement on this connection, so false means there
  // was no trigger of that name.
  return sqlite3_changes(db) > 0;
}

std::vector<TKeyTrigger> KeyTriggers(sqlite3* db, const std::string& table) {
  std::vector<TKeyTrigger> triggers;
  sqlite3_stmt* raw = nullptr;
  // No catalogue yet: no triggers.
  if (sqlite3_prepare_v2(
          db,
          "SELECT NAME, TABLE_NAME, COLUMN_NAME, SEQUENCE_NAME, WHEN_NULL FROM OCIEMU_KEY_TRIGGERS "
          "WHERE TABLE_NAME = ? ORDER BY NAME",
          -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return triggers;
  }
  const TSqliteStatement query(raw, sqlite3_finalize);
  // The table name is matched exactly, case included.
  BindText(query, 1, table);
  while (Step(db, query)) {
    const auto text = [&](int column) {
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(query.get(), column)));
    };
    // Rows arrive ordered by trigger name.
    triggers.push_back({text(0), text(1), text(2), text(3), sqlite3_column_int(query.get(), 4) != 0});
  }
  return triggers;
}

void RegisterSequenceFunctions(sqlite3* db, TSessionState& state) {
  for (const auto& [name, call] : {std::pair<const char*, void (*)(sqlite3_context*, int, sqlite3_value**)>{
                                       "OCIEMU_NEXTVAL", GuardedSqlFunction<NextValue>},
                                   {"OCIEMU_CURRVAL", GuardedSqlFunction<CurrentValue>}}) {
    // The state's address is passed as user data, so it must stay alive while the connection can
    // call these one-argument functions.
    const int rc =
        sqlite3_create_function_v2(db, name, 1, SQLITE_UTF8, &state, call, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  }
}
