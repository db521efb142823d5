#pragma once
// What Oracle keeps of a column's value that SQLite does not, kept by
// triggers in the database file that are remade after every CREATE or ALTER,
// so that they follow the columns:
//
// - Length: a text longer in bytes than its VARCHAR2(n) or CHAR(n) column is
//   ORA-12899 "value too large for column "OWNER"."TABLE"."COLUMN" (actual:
//   a, maximum: m)". Triggers OCIEMU_SIZE_<table>_I and _U call
//   OCIEMU_CHECK_SIZE (OracleFunctions.h) before every insert and update.
// - Value: after every insert and update, OCIEMU_VALUE_<table>_I and _U set
//   each NUMBER, DATE and CHAR value of the row to its stored form when it is
//   not in it already (the functions below): a NUMBER read from a text
//   (ORA-01722 when the text is none), kept to 15 digits and rounded to the
//   scale of NUMBER(p, s), ORA-01438 when more than p - s digits are left of
//   the point (or, in an integer column, beyond 64 bits); a DATE in the whole
//   stored form, read from a text in the session's format; a CHAR(n)
//   blank-padded to n bytes; a BFILE only as BFILENAME makes it (Bfiles.h).
// - Objects: a value of a column of a named type or REF must be one of that
//   type (OCIEMU_CHECK_OBJECT, ObjectTables.h), else ORA-00932.

#include <sqlite3.h>

#include <variant>

void RefreshColumnChecks(sqlite3* db);

// The stored form of a value (not NULL) in a NUMBER(precision, scale)
// column: an integer or a real. ORA-01722, ORA-01438 and ORA-00932 as above.
std::variant<sqlite3_int64, double> ColumnNumberValue(sqlite3_value* value, int precision, int scale);

// OCIEMU_NUMBER_VALUE(value, precision, scale): scale -127 for a NUMBER
// without precision.
void SqlNumberValue(sqlite3_context* context, int argc, sqlite3_value** argv);
// OCIEMU_DATE_VALUE(value)
void SqlDateValue(sqlite3_context* context, int argc, sqlite3_value** argv);
// OCIEMU_CHAR_VALUE(value, bytes); a longer value without the blanks that
// pass the size, as it compares with the column.
void SqlCharValue(sqlite3_context* context, int argc, sqlite3_value** argv);
