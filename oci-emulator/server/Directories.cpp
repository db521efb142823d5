/*
 * Runs CREATE [OR REPLACE] DIRECTORY and DROP DIRECTORY over the statement's significant tokens,
 * keeping each name and path in OCIEMU_DIRECTORIES through the session's writing connection. The
 * table is made on the first CREATE. Until then, DirectoryPath finds nothing rather than failing.
 */
#include "oci-emulator/server/Directories.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/SqliteStatement.h"
#include "oci-emulator/sql/SqlTokens.h"

namespace {

constexpr std::size_t MaxNameBytes = 30;

// The path is bound as ?2 only when the statement has a second parameter, so the one-parameter
// DELETE can use the same helper. SQLITE_TRANSIENT makes SQLite copy the text.
void Change(sqlite3* db, const char* sql, const std::string& name, const std::string& path = {}) {
  int rc = SQLITE_OK;
  const TSqliteStatement stmt = PrepareStatement(db, sql, rc);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  sqlite3_bind_text(stmt.get(), 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  if (sqlite3_bind_parameter_count(stmt.get()) > 1)
    sqlite3_bind_text(stmt.get(), 2, path.c_str(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
  rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_DONE) throw SqliteError(db, rc, 0);
}

// A name as Oracle keeps it: a quoted one as written inside its quotes, any
// other upper-cased.
std::string DirectoryName(const TToken& token) {
  // Only a word or a quoted name will do; a string literal or a symbol is ORA-00904. An empty
  // quoted name is ORA-01741, and a name of 31 bytes or more is ORA-00972.
  if (token.Kind != TSqlTokenKind::QuotedName && token.Kind != TSqlTokenKind::Word)
    throw EOciError(OraInvalidIdentifier);
  const std::string name = NameOf(token);
  if (name.empty()) throw EOciError(OraZeroLengthIdentifier);
  if (name.size() > MaxNameBytes) throw EOciError(OraIdentifierTooLong);
  return name;
}

} // namespace

void RunDirectoryStatement(TDatabase& database, std::string_view sql, const std::vector<TWord>& words,
                           std::size_t object) {
  const TTokens tokens = SignificantTokens(sql);
  // With "DROP DIRECTORY" alone, object is 1 and there are 2 tokens, so no name follows and the
  // error is ORA-00922.
  if (object + 1 >= tokens.size()) throw EOciError(OraMissingOption);
  const std::string name = DirectoryName(tokens[object + 1]);
  sqlite3* db = database.Handle();
  if (words[0].Upper == "DROP") {
    // DROP takes the name and nothing after it, so there must be exactly object + 2 tokens.
    if (object + 2 != tokens.size()) throw EOciError(OraNotProperlyEnded);
    if (!DirectoryPath(db, name)) throw EOciError(OraObjectNotFound, "object " + name + " does not exist");
    Change(db, "DELETE FROM OCIEMU_DIRECTORIES WHERE NAME = ?1", name);
    return;
  }
  // CREATE must end with AS and a string literal, for example CREATE DIRECTORY D AS 'p': object 1
  // and 5 tokens, which is object + 4.
  if (object + 2 >= tokens.size() || !IsWord(tokens[object + 2], "AS")) throw EOciError(OraMissingKeyword);
  if (object + 3 >= tokens.size() || tokens[object + 3].Kind != TSqlTokenKind::String)
    throw EOciError(OraMissingOption);
  if (object + 4 != tokens.size()) throw EOciError(OraNotProperlyEnded);
  // Only OR REPLACE puts OR as the second word.
  const bool replace = words[1].Upper == "OR";
  // This check runs before the table exists; DirectoryPath then finds nothing, so a first CREATE
  // always passes.
  if (!replace && DirectoryPath(db, name)) throw EOciError(OraNameInUse);
  // NAME is the primary key, so INSERT OR REPLACE writes over the path of an existing name when OR
  // REPLACE allowed it.
  database.Execute(
      "CREATE TABLE IF NOT EXISTS OCIEMU_DIRECTORIES (NAME TEXT PRIMARY KEY, PATH TEXT NOT NULL)");
  Change(db, "INSERT OR REPLACE INTO OCIEMU_DIRECTORIES (NAME, PATH) VALUES (?1, ?2)", name,
         LiteralValue(tokens[object + 3]));
}

std::optional<std::string> DirectoryPath(sqlite3* db, const std::string& name) {
  // Before any CREATE the table is absent, and preparing the SELECT would fail.
  if (!SchemaHas(db, "OCIEMU_DIRECTORIES")) return std::nullopt;
  int rc = SQLITE_OK;
  const TSqliteStatement stmt =
      PrepareStatement(db, "SELECT PATH FROM OCIEMU_DIRECTORIES WHERE NAME = ?1", rc);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  sqlite3_bind_text(stmt.get(), 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
  const auto* path = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
  // A null text becomes an empty path.
  return std::string(path != nullptr ? path : "");
}
