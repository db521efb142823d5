#pragma once
// ROWIDs: the address of a row as the client sees it. The emulator's row is
// SQLite's rowid r; its ROWID is an extended one with data object number 1
// (the same for every table), file 1, block r / 65536 and row r % 65536.
//
//   text    18 base-64 digits OOOOOOFFFBBBBBBRRR (A-Z a-z 0-9 + /), as the
//           ROWID pseudo-column reads and as WHERE ROWID = :x accepts it
//   binary  layout C of OciDefs.h behind the OCI_DTYPE_ROWID descriptor:
//           byte 0 unused, object 1-4, file 5-6, block 7-10, row 11-12, all
//           big-endian
//
// The SQL functions OCIEMU_ROWID_TEXT(rowid) and OCIEMU_ROWID_IN(text) are
// what the translator makes of the pseudo-column (SqlTranslate.h).

#include "dataaccess/oracle/OciDefs.h"

#include <sqlite3.h>

#include <string>
#include <string_view>

constexpr int RowidTextSize = 18;

std::string RowidText(sqlite3_int64 rowid);
// Throws ORA-01410 for a text that is no ROWID of this server.
sqlite3_int64 RowidFromText(std::string_view text);
// The 13 bytes of layout C.
void RowidBytes(sqlite3_int64 rowid, ub1 (&bytes)[13]);

void RegisterRowidFunctions(sqlite3* db);
