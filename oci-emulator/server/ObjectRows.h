#pragma once
// Object values in table rows: the SQL functions through which statements
// make and check them, and the calls through which the client side reads,
// pins, writes and binds them. Tables and their columns are ObjectTables.h's;
// the values and their stored form ObjectValues.h's.

#include "oci-emulator/server/ColumnTypes.h"
#include "oci-emulator/server/Database.h"
#include "oci-emulator/server/ObjectValues.h"

#include <sqlite3.h>

#include <optional>
#include <string>

// The SQL functions of object values, for the translator's rewrites
// (SqlTranslateObjects.cpp):
//   OCIEMU_OBJECT(owner, type, arguments...)  a constructor's value
//   OCIEMU_MAKE_REF(type owner, type, table owner, table, oid)  a REF value
//   OCIEMU_ATTRIBUTE(value, owner, type, position)  an object's attribute as
//     its column keeps it
//   OCIEMU_CHECK_OBJECT(value, declared)  ORA-00932 unless the value is one
//     of the column's type (ColumnChecks.h)
void RegisterObjectFunctions(sqlite3* db, TSessionState& state);

// ---- What the client side calls, with the session's database. Each runs in
// the session's transaction; none commits.

// The value of a 108 or 110 column of a fetched row, its types read on the
// row's connection db for the session's account; ORA-22606 for a stored value
// that is damaged.
TObjectValue FetchedObjectValue(sqlite3* db, const std::string& account, sqlite3_value* stored,
                                const TColumnType& type);

// The object a REF names (pin), with the type of its table; nothing when its
// row is gone or its table is no object table.
std::optional<TObjectValue> ObjectByRef(TDatabase& database, const TRefValue& ref);

// Writes an object into the row a REF names (flush of a changed object), or
// deletes that row (flush of a deleted one). ORA-21700 when the row is gone.
void WriteObjectByRef(TDatabase& database, const TRefValue& ref, const TObjectValue& object);
void DeleteObjectByRef(TDatabase& database, const TRefValue& ref);

// Reads into the value every LOB a client's locator named (LobSource): what
// a bind or a flush hands the server is the LOB, as a LOB bind copies it.
// ORA-22922 for one whose row or value is gone.
void ResolveLobs(sqlite3* db, TObjectValue& value);

// The rowid of the row a REF names, or nothing when it is gone.
std::optional<sqlite3_int64> RowidOfRef(TDatabase& database, const TRefValue& ref);

// The value to bind for an IN value of a 108 or 110 bind (INSERT and UPDATE
// values): the stored form of the value as the declared type takes it, bound
// as a BLOB (sqlite3_bind_blob). The errors are EncodeValue's.
std::string BoundObjectValue(TDatabase& database, const TObjectValue& value, const TTypeAttribute& declared);
