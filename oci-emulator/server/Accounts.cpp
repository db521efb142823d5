/*
 * Keeps user accounts in an SQLite table of salted PBKDF2-HMAC-SHA256 password hashes and checks
 * logons against it. SetAccount draws a fresh random salt on each call and stores salt, hash and
 * iteration count in one row keyed by the upper-cased name. CheckAccount reads that row back and
 * rehashes the offered password with the stored salt and count, so a row keeps verifying even if
 * HashIterations changes. ExternalAccount only asks whether a row exists for the operating-system
 * user. Every query goes through TQuery, which finalizes its statement however the function ends;
 * without the table, each lookup denies the logon.
 */
#include "oci-emulator/server/Accounts.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/TextCase.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int SaltSize = 16;
// 32 bytes is the full SHA-256 output, so the derived key is never truncated.
constexpr int HashSize = 32;
// Enough to make guessing slow, little enough that a logon stays instant.
constexpr int HashIterations = 20000;

std::vector<unsigned char> PasswordHash(const std::string& password, const unsigned char* salt, int saltSize,
                                        int iterations) {
  std::vector<unsigned char> hash(HashSize);
  // PKCS5_PBKDF2_HMAC returns 1 on success; any other result becomes an internal error rather than
  // an unfilled hash.
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, saltSize, iterations,
                        EVP_sha256(), HashSize, hash.data()) != 1)
    throw EOciError(OraInternal, "internal error code, arguments: [password hash]");
  return hash;
}

std::string OperatingSystemUser() {
  // The passwd entry of the effective user comes first, then the USER environment variable; if
  // neither exists the empty result is refused by ExternalAccount.
  if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr)
    return entry->pw_name;
  const char* user = std::getenv("USER");
  return user != nullptr ? user : "";
}

// A prepared statement finalized on every way out.
class TQuery {
public:
  TQuery(sqlite3* db, const char* sql) : FDb(db) {
    // A length of -1 makes SQLite read sql up to its terminator. A failed prepare, such as on a
    // missing table, throws.
    const int rc = sqlite3_prepare_v2(db, sql, -1, &FStmt, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  }
  ~TQuery() { sqlite3_finalize(FStmt); }
  TQuery(const TQuery&) = delete;
  TQuery& operator=(const TQuery&) = delete;

  sqlite3_stmt* Stmt() const { return FStmt; }
  int Step() {
    const int rc = sqlite3_step(FStmt);
    // Any result other than a row or completion throws, so callers only ever compare against
    // SQLITE_ROW.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw SqliteError(FDb, rc, 0);
    return rc;
  }

private:
  sqlite3* FDb;
  sqlite3_stmt* FStmt = nullptr;
};

} // namespace

std::string AccountName(const std::string& user) {
  return UpperText(user);
}

void CreateAccountCatalogue(sqlite3* db) {
  TQuery create(db,
                "CREATE TABLE IF NOT EXISTS OCIEMU_ACCOUNTS (USERNAME TEXT PRIMARY KEY, SALT BLOB NOT NULL, "
                "HASH BLOB NOT NULL, ITERATIONS INTEGER NOT NULL)");
  create.Step();
}

void SetAccount(sqlite3* db, const std::string& user, const std::string& password) {
  if (user.empty()) throw EOciError(OraLogonDenied);
  unsigned char salt[SaltSize];
  if (RAND_bytes(salt, SaltSize) != 1)
    throw EOciError(OraInternal, "internal error code, arguments: [random salt]");
  const std::vector<unsigned char> hash = PasswordHash(password, salt, SaltSize, HashIterations);
  // USERNAME is the primary key, so INSERT OR REPLACE overwrites an existing user's row, salt
  // included.
  TQuery insert(
      db, "INSERT OR REPLACE INTO OCIEMU_ACCOUNTS (USERNAME, SALT, HASH, ITERATIONS) VALUES (?, ?, ?, ?)");
  const std::string name = AccountName(user);
  // SQLITE_TRANSIENT makes SQLite copy each bound value when it is bound.
  sqlite3_bind_text(insert.Stmt(), 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  sqlite3_bind_blob(insert.Stmt(), 2, salt, SaltSize, SQLITE_TRANSIENT);
  sqlite3_bind_blob(insert.Stmt(), 3, hash.data(), HashSize, SQLITE_TRANSIENT);
  sqlite3_bind_int(insert.Stmt(), 4, HashIterations);
  insert.Step();
}

void CheckAccount(sqlite3* db, const std::string& user, const std::string& password) {
  // A database without the catalogue has no accounts at all.
  std::unique_ptr<TQuery> lookupQuery;
  try {
    lookupQuery =
        std::make_unique<TQuery>(db, "SELECT SALT, HASH, ITERATIONS FROM OCIEMU_ACCOUNTS WHERE USERNAME = ?");
  } catch (const EOciError&) {
    throw EOciError(OraLogonDenied);
  }
  TQuery& lookup = *lookupQuery;
  const std::string name = AccountName(user);
  sqlite3_bind_text(lookup.Stmt(), 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  // An unknown name gets the same error as a wrong password.
  if (lookup.Step() != SQLITE_ROW) throw EOciError(OraLogonDenied);
  const auto* salt = static_cast<const unsigned char*>(sqlite3_column_blob(lookup.Stmt(), 0));
  const int saltSize = sqlite3_column_bytes(lookup.Stmt(), 0);
  const auto* stored = sqlite3_column_blob(lookup.Stmt(), 1);
  const int storedSize = sqlite3_column_bytes(lookup.Stmt(), 1);
  const int iterations = sqlite3_column_int(lookup.Stmt(), 2);
  const std::vector<unsigned char> hash = PasswordHash(password, salt, saltSize, iterations);
  // The size is tested first, so CRYPTO_memcmp never reads past a shorter stored blob.
  // CRYPTO_memcmp's timing does not depend on where the bytes differ.
  if (storedSize != HashSize || CRYPTO_memcmp(hash.data(), stored, HashSize) != 0)
    throw EOciError(OraLogonDenied);
}

std::string ExternalAccount(sqlite3* db) {
  const std::string name = AccountName(OperatingSystemUser());
  if (name.empty()) throw EOciError(OraLogonDenied);
  std::unique_ptr<TQuery> lookup;
  try {
    lookup = std::make_unique<TQuery>(db, "SELECT 1 FROM OCIEMU_ACCOUNTS WHERE USERNAME = ?");
  } catch (const EOciError&) {
    throw EOciError(OraLogonDenied);
  }
  sqlite3_bind_text(lookup->Stmt(), 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  if (lookup->Step() != SQLITE_ROW) throw EOciError(OraLogonDenied);
  return name;
}
