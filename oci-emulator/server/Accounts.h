#pragma once
// The server's accounts, kept in the database's own catalogue table
// OCIEMU_ACCOUNTS: one row per user with a random salt and the
// PBKDF2-HMAC-SHA256 hash of the password. User names compare upper-cased,
// as Oracle folds unquoted names; passwords compare exactly.

#include <sqlite3.h>

#include <string>

// Creates the catalogue table when it is missing.
void CreateAccountCatalogue(sqlite3* db);

// Adds the user, or gives an existing one a new password.
void SetAccount(sqlite3* db, const std::string& user, const std::string& password);

// Throws ORA-01017 unless the pair names an account.
void CheckAccount(sqlite3* db, const std::string& user, const std::string& password);

// The account of external credentials: the operating-system user's name,
// upper-cased. Throws ORA-01017 unless the database holds that account.
std::string ExternalAccount(sqlite3* db);

// A user name as the catalogue keeps it: upper-cased.
std::string AccountName(const std::string& user);
