#pragma once
// Oracle's length limit of character columns, which SQLite does not keep: a
// text longer in bytes than its VARCHAR2(n) or CHAR(n) column is ORA-12899
// "value too large for column "OWNER"."TABLE"."COLUMN" (actual: a, maximum:
// m)". Each table with such columns gets two triggers in the database file,
// OCIEMU_SIZE_<table>_I and _U, that call OCIEMU_CHECK_SIZE
// (OracleFunctions.h) before every insert and update; they are remade after
// every CREATE or ALTER, so they follow the columns.

#include <sqlite3.h>

void RefreshColumnChecks(sqlite3* db);
