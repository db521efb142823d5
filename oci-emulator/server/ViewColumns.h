#pragma once
// The Oracle types of a view's columns that SQLite's catalogue cannot tell: a
// column an expression makes has no declared type there, though the
// translation of the view's query knows it (TO_CHAR, ||, a number ...). They
// are kept when the view is created, in
//
//   OCIEMU_VIEW_COLUMNS  VIEW_NAME, COLUMN_NAME, DECLARED ("VARCHAR2(93)")
//
// (names upper-cased), and read by describe, the translation and
// ALL_TAB_COLUMNS.

#include "oci-emulator/server/ColumnTypes.h"

#include <sqlite3.h>

#include <map>
#include <string>

// Keeps, for the view's columns SQLite declares no Oracle type for, the types
// `types` gives by column name, in place of those kept before.
void KeepViewColumnTypes(sqlite3* db, const std::string& view,
                         const std::map<std::string, TColumnType>& types);
void ForgetViewColumnTypes(sqlite3* db, const std::string& view);
// The kept types of the view's columns by column name; none for a table.
std::map<std::string, TColumnType> ViewColumnTypes(sqlite3* db, const std::string& view);
