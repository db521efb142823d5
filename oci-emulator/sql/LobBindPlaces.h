#pragma once
// Where a statement's LOB binds stand. A LOB locator bound as a value can
// only be written somewhere the emulator can tell afterwards: as the whole
// value of a LOB column in INSERT INTO t [(columns)] VALUES (...) or in
// UPDATE t SET column = ... of a table. It may also be tested with IS [NOT]
// NULL, which its copied value answers as the LOB would. Oracle compares no
// LOB (ORA-00932); anything else it would do with one (a select-list item, a
// function's argument, an INSERT ... SELECT) is not emulated (ORA-03001),
// never answered from the copy.

#include <sqlite3.h>

#include <map>
#include <string>
#include <string_view>

// The LOB column of a table that a bind sets.
struct TLobColumn {
  std::string Table;  // as the catalogue keeps it
  std::string Column; // as the catalogue keeps it
};

// lobBinds: the placeholders (upper-cased, no colon) bound as LOB locators,
// true for a CLOB. The column each one sets; binds only tested for NULL are
// not listed. Throws ORA-00932 for a bind compared or set into a column of
// another type, ORA-00913 for a value past the INSERT's columns, ORA-03001
// for a bind anywhere else or setting two columns.
std::map<std::string, TLobColumn> LobBindColumns(std::string_view sql, sqlite3* db,
                                                 const std::map<std::string, bool>& lobBinds);
