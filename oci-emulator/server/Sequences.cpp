/*
 * Keeps sequences in the separate store and key triggers in the data file, and provides the
 * OCIEMU_NEXTVAL and OCIEMU_CURRVAL functions. TSequenceStore opens its own connection lazily in
 * Connection, and each of its statements commits on its own. The trigger functions work on the
 * data connection they are given and create the catalogue table on demand. NextValue and
 * CurrentValue find the TDatabase in their user data, take values from its store and record them
 * in the session state.
 */
#include "oci-emulator/server/Sequences.h"

#include "oci-emulator/server/Database.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/OracleFunctions.h"
#include "oci-emulator/server/SqliteStatement.h"
#include "oci-emulator/sql/TextCase.h"

#include <algorithm>
#include <memory>

namespace {

TSqliteStatement Statement(sqlite3* db, const char* sql) {
  int rc = SQLITE_OK;
  TSqliteStatement stmt = PrepareStatement(db, sql, rc);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  return stmt;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away after binding.
void BindText(const TSqliteStatement& stmt, int index, const std::string& text) {
  sqlite3_bind_text(stmt.get(), index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// True for a row, false when done; any other code throws.
bool Step(sqlite3* db, const TSqliteStatement& stmt) {
  const int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw SqliteError(db, rc, 0);
  return rc == SQLITE_ROW;
}

void Exec(sqlite3* db, const char* sql) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
}

// IF NOT EXISTS lets every trigger operation call this first; the primary key on NAME is what a
// duplicate violates and what INSERT OR REPLACE replaces.
void CreateTriggerCatalogue(sqlite3* db) {
  Exec(db, "CREATE TABLE IF NOT EXISTS OCIEMU_KEY_TRIGGERS (NAME TEXT PRIMARY KEY, TABLE_NAME TEXT NOT NULL, "
           "COLUMN_NAME TEXT NOT NULL, SEQUENCE_NAME TEXT NOT NULL, WHEN_NULL INTEGER NOT NULL)");
}

EOciError UnknownSequence() {
  return EOciError(OraSequenceNotFound);
}

std::string SequenceName(sqlite3_value* value) {
  // Upper-cased, so 's' and 'S' name one sequence.
  return UpperText(reinterpret_cast<const char*>(sqlite3_value_text(value)));
}

// OCIEMU_NEXTVAL(name): a new value at each call (a key trigger's).
// OCIEMU_NEXTVAL(name, occurrence, statement[, rowid]): one value per row
// (Sequences.h).
void NextValue(sqlite3_context* context, int argc, sqlite3_value** argv) {
  auto& database = *static_cast<TDatabase*>(sqlite3_user_data(context));
  TSessionState& session = database.State();
  const std::string name = SequenceName(argv[0]);
  const auto take = [&] { return database.Sequences().Next(name, session.PeekSequences); };
  sqlite3_int64 value = 0;
  if (argc == 1) {
    value = take();
  } else {
    // Past 63 occurrences share a bit: a row then takes more values than it
    // should, never a value of another row.
    const int occurrence = std::min(sqlite3_value_int(argv[1]), 63);
    const unsigned long long bit = 1ULL << occurrence;
    // operator[] creates an entry whose Statement is -1, so the first call for a name always
    // starts a row.
    TRowSequenceValue& row = session.RowSequenceValues[name];
    // UPDATE names the row it makes: its rowid.
    const sqlite3_int64 key = argc == 4 ? sqlite3_value_int64(argv[3]) : 0;
    // Example: statement 7, step 12, occurrence 0 starts a row and takes 100; occurrence 1 in the
    // same step returns 100; occurrence 0 again in step 12, or any call in step 13, starts a new
    // row and takes 101.
    const bool sameRow = row.Statement == sqlite3_value_int64(argv[2]) && row.Step == session.Steps &&
                         row.Row == key && (row.Occurrences & bit) == 0;
    if (!sameRow) row = {sqlite3_value_int64(argv[2]), session.Steps, key, 0, take()};
    row.Occurrences |= bit;
    value = row.Value;
  }
  // The value becomes the session's CURRVAL for the sequence, for both the one-argument and the
  // per-row form.
  session.SequenceValues[name] = value;
  sqlite3_result_int64(context, value);
}

void CurrentValue(sqlite3_context* context, int, sqlite3_value** argv) {
  auto& database = *static_cast<TDatabase*>(sqlite3_user_data(context));
  const std::string name = SequenceName(argv[0]);
  const auto& values = database.State().SequenceValues;
  const auto it = values.find(name);
  if (it == values.end())
    throw EOciError(OraCurrvalNotDefined, "sequence " + name + ".CURRVAL is not yet defined in this session");
  sqlite3_result_int64(context, it->second);
}

} // namespace

std::string SequenceStorePath(const std::string& dataPath) {
  return dataPath + "-sequences";
}

TSequenceStore::~TSequenceStore() {
  sqlite3_close_v2(FDb);
}

sqlite3* TSequenceStore::Connection() {
  // FDb is set only after the whole setup succeeded, so a failed open leaves it null and the next
  // call tries again.
  if (FDb != nullptr) return FDb;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(FPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still return a handle, which must be closed.
    sqlite3_close_v2(db);
    throw EOciError(OraNotAvailable, "ORACLE not available: cannot open the sequences of this database");
  }
  try {
    // Other sessions and processes take their values between ours: wait for
    // them as a writer of the data file waits (Database.h).
    sqlite3_busy_timeout(db, WriteLockWaitMs);
    sqlite3_extended_result_codes(db, 1);
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db,
         "CREATE TABLE IF NOT EXISTS OCIEMU_SEQUENCES (NAME TEXT PRIMARY KEY, NEXT_VALUE INTEGER NOT NULL, "
         "INCREMENT INTEGER NOT NULL)");
  } catch (...) {
    sqlite3_close_v2(db);
    throw;
  }
  FDb = db;
  return FDb;
}

bool TSequenceStore::Exists(const std::string& name) {
  sqlite3* db = Connection();
  const TSqliteStatement query = Statement(db, "SELECT 1 FROM OCIEMU_SEQUENCES WHERE NAME = ?");
  BindText(query, 1, name);
  return Step(db, query);
}

void TSequenceStore::Create(const std::string& name, sqlite3_int64 start, sqlite3_int64 increment) {
  sqlite3* db = Connection();
  const TSqliteStatement insert = Statement(db, "INSERT INTO OCIEMU_SEQUENCES VALUES (?, ?, ?)");
  BindText(insert, 1, name);
  sqlite3_bind_int64(insert.get(), 2, start);
  sqlite3_bind_int64(insert.get(), 3, increment);
  try {
    Step(db, insert);
  } catch (const EOciError& e) {
    // A second row with the same NAME is turned into the name-in-use error.
    if (e.Number() == OraUniqueConstraint) throw EOciError(OraNameInUse);
    throw;
  }
}

void TSequenceStore::Drop(const std::string& name) {
  sqlite3* db = Connection();
  const TSqliteStatement remove = Statement(db, "DELETE FROM OCIEMU_SEQUENCES WHERE NAME = ?");
  BindText(remove, 1, name);
  Step(db, remove);
  // sqlite3_changes counts the rows this connection's last statement deleted; 0 means no such
  // sequence.
  if (sqlite3_changes(db) == 0) throw UnknownSequence();
}

sqlite3_int64 TSequenceStore::Next(const std::string& name, bool peek) {
  sqlite3* db = Connection();
  // The UPDATE stores the next value and returns the one before it in a single autocommitted
  // statement: NEXT_VALUE 5 with INCREMENT 2 stores 7 and returns 5. A peek only reads the 5.
  const TSqliteStatement next =
      Statement(db, peek ? "SELECT NEXT_VALUE FROM OCIEMU_SEQUENCES WHERE NAME = ?"
                         : "UPDATE OCIEMU_SEQUENCES SET NEXT_VALUE = NEXT_VALUE + INCREMENT WHERE NAME = ? "
                           "RETURNING NEXT_VALUE - INCREMENT");
  BindText(next, 1, name);
  if (!Step(db, next)) throw UnknownSequence();
  const sqlite3_int64 value = sqlite3_column_int64(next.get(), 0);
  // Stepped to completion so the statement finishes.
  while (Step(db, next)) {
  }
  return value;
}

void CreateKeyTrigger(sqlite3* db, const TKeyTrigger& trigger, bool replace) {
  CreateTriggerCatalogue(db);
  // The row goes to the data connection, so the trigger belongs to the data file's schema and its
  // transaction.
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
    if (e.Number() == OraUniqueConstraint) throw EOciError(OraTriggerExists);
    throw;
  }
}

bool DropKeyTrigger(sqlite3* db, const std::string& name) {
  CreateTriggerCatalogue(db);
  const TSqliteStatement remove = Statement(db, "DELETE FROM OCIEMU_KEY_TRIGGERS WHERE NAME = ?");
  BindText(remove, 1, name);
  Step(db, remove);
  return sqlite3_changes(db) > 0;
}

std::vector<TKeyTrigger> KeyTriggers(sqlite3* db, const std::string& table) {
  std::vector<TKeyTrigger> triggers;
  int rc = SQLITE_OK;
  // No catalogue yet: no triggers.
  const TSqliteStatement query = PrepareStatement(
      db,
      "SELECT NAME, TABLE_NAME, COLUMN_NAME, SEQUENCE_NAME, WHEN_NULL FROM OCIEMU_KEY_TRIGGERS "
      "WHERE TABLE_NAME = ? ORDER BY NAME",
      rc);
  // A failed prepare, such as a missing catalogue table, gives no triggers without creating the
  // table.
  if (rc != SQLITE_OK) return triggers;
  BindText(query, 1, table);
  while (Step(db, query)) {
    const auto text = [&](int column) {
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(query.get(), column)));
    };
    triggers.push_back({text(0), text(1), text(2), text(3), sqlite3_column_int(query.get(), 4) != 0});
  }
  return triggers;
}

void RegisterSequenceFunctions(sqlite3* db, TDatabase& database) {
  struct TRegistration {
    const char* Name;
    int Args;
    TSqlFunctionBody Call;
  };
  // The three NEXTVAL arities share one body, which tells them apart by argc.
  for (const TRegistration& function :
       {TRegistration{"OCIEMU_NEXTVAL", 1, GuardedSqlFunction<NextValue>},
        TRegistration{"OCIEMU_NEXTVAL", 3, GuardedSqlFunction<NextValue>},
        TRegistration{"OCIEMU_NEXTVAL", 4, GuardedSqlFunction<NextValue>},
        TRegistration{"OCIEMU_CURRVAL", 1, GuardedSqlFunction<CurrentValue>}}) {
    // No SQLITE_DETERMINISTIC: each call may hand out a new value, so SQLite must not reuse a
    // result. &database is read back by every call and must outlive the connection's use of these
    // functions.
    const int rc = sqlite3_create_function_v2(db, function.Name, function.Args, SQLITE_UTF8, &database,
                                              function.Call, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  }
}
