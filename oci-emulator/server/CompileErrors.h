#pragma once
// The compilation errors of stored PL/SQL units that USER_ERRORS shows
// (Dictionary.h). The server compiles no stored PL/SQL, so it finds no errors
// itself: a database's administrator puts them in (oci-admin adderror), so
// that clients that report them have something to report.
//
// They are kept in a catalogue table of the data file,
// OCIEMU_ERRORS (OWNER, NAME, TYPE, SEQUENCE, LINE, POSITION, TEXT), made
// with the first error. SEQUENCE numbers the errors of one unit from 1 in the
// order they were added.

#include "oci-emulator/server/ServerViews.h"

#include <sqlite3.h>

#include <string>

struct TCompileError {
  std::string Name; // the unit, as USER_ERRORS.NAME shows it ("P_SETORES")
  std::string Type; // "PROCEDURE", "PACKAGE BODY", ...
  long long Line = 1;
  long long Position = 1;
  std::string Text; // the compiler's message, lines separated by line feeds
};

// Adds an error of the owner's unit after the unit's earlier ones.
void AddCompileError(sqlite3* db, const std::string& owner, const TCompileError& error);

// The owner's errors as USER_ERRORS rows (NAME, TYPE, SEQUENCE, LINE,
// POSITION, TEXT), by unit and sequence.
TViewRows CompileErrorRows(sqlite3* db, const std::string& owner);
