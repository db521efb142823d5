#pragma once
// The administration of a database file, for the oci-admin tool: creating one
// from an Oracle-dialect script, adding accounts, and putting in the
// compilation errors USER_ERRORS shows.

#include "oci-emulator/server/CompileErrors.h"

#include <string>

// Creates the database file (which must not exist yet) with its account
// catalogue, then runs the script's statements in order (SplitSqlScript):
// DDL, DML, queries and COMMIT / ROLLBACK as a session would run them, the
// work left open committed at the end. A failing statement throws its
// EOciError and leaves no file behind.
void CreateDatabase(const std::string& path, const std::string& script);

// Adds the account to an existing database, or sets its password.
void AddAccount(const std::string& path, const std::string& user, const std::string& password);

// Adds a compilation error of one of the account's units to an existing
// database (CompileErrors.h).
void AddUserError(const std::string& path, const std::string& user, const TCompileError& error);
