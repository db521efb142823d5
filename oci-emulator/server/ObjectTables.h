#pragma once
// Tables that hold objects: object tables (CREATE TABLE x OF t), whose rows
// are objects with an identity, and relational tables with columns of object,
// collection and REF types.
//
// A column of a named type keeps its type as declared ("T_ADDR", "REF
// T_PERSON"), so that describe and DROP TYPE find it; its values are kept in
// the stored form of ObjectValues.h, a BLOB, or NULL. NESTED TABLE c STORE
// AS s is accepted and changes nothing: a nested table is kept whole in its
// column.
//
// An object table has one column per attribute of its type, in type order,
// each declared as the attribute is, so that SELECT * shows the attributes
// and scalar attributes are kept, checked and compared as ordinary columns.
// Each row's object identifier (OID) lives beside the table, where SELECT *
// does not reach it, in two catalogue tables:
//
//   OCIEMU_OBJECT_TABLES  TABLE_NAME, OWNER, TYPE_OWNER, TYPE_NAME: the
//                         table's type
//   OCIEMU_OIDS           TABLE_NAME, ROW_ID (SQLite's rowid of the row),
//                         OID (16 random bytes, unique)
//
// Triggers OCIEMU_OID_<table>_I and _D give a new row its OID and take a
// deleted row's away, inside the statement's transaction. A table is an
// object table while its insert trigger exists: a dropped table takes its
// triggers with it, so a catalogue row without one is a leftover.
//
// A REF names its row by table and OID; a REF whose row is gone finds
// nothing, even when a later row took the same rowid.

#include "oci-emulator/server/ColumnTypes.h"
#include "oci-emulator/server/Database.h"
#include "oci-emulator/server/ObjectValues.h"
#include "oci-emulator/server/SchemaStatements.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// CREATE TABLE, words as RunSchemaStatement split them: an object table, or a
// relational table whose NESTED TABLE clauses are dropped and whose REF
// columns name object types (ORA-00902 otherwise), translated and run.
void RunCreateTable(TDatabase& database, std::string_view sql, const std::vector<TWord>& words);

struct TObjectTable {
  std::string Owner; // the account that created it; empty for the administration tool's
  TObjectType Type;
};

// An object table (its name upper-cased as the catalogue keeps it), or
// nothing for any other table.
std::optional<TObjectTable> FindObjectTable(sqlite3* db, const std::string& account,
                                            const std::string& table);

// True while an object table of the type exists (DROP TYPE's ORA-02303).
bool TypeHasObjectTables(sqlite3* db, const std::string& owner, const std::string& name);

// A column declared as a named type or REF of a type of any owner, before
// any session looks at it (the column checks of ColumnChecks.h).
bool IsObjectDeclaration(sqlite3* db, std::string_view declared);

// A column declared as a named type or REF: describe's type 108 or 110 with
// the type's schema and name. False for any other declaration.
bool ObjectColumnType(sqlite3* db, const std::string& account, std::string_view declared, TColumnType& type);

// What describe answers for a column of the named type, or of a REF to it.
TColumnType NamedColumnType(const TObjectType& type, bool ref);

// The declared type of the value of a 108 or 110 column, for the codec.
TTypeAttribute ColumnDeclaration(const TColumnType& type);

// The SQL functions of object values, for the translator's rewrites
// (SqlTranslateObjects.cpp):
//   OCIEMU_OBJECT(owner, type, arguments...)  a constructor's value
//   OCIEMU_MAKE_REF(type owner, type, table owner, table, oid)  a REF value
//   OCIEMU_ATTRIBUTE(value, owner, type, position)  an object's attribute as
//     its column keeps it
//   OCIEMU_CHECK_OBJECT(value, declared)  ORA-00932 unless the value is one
//     of the column's type (ColumnChecks.h)
void RegisterObjectFunctions(TDatabase& database);

// ---- What the client side calls, with the session's database. Each runs in
// the session's transaction; none commits.

// The value of a 108 or 110 column of a fetched row; ORA-22606 for a stored
// value that is damaged.
TObjectValue FetchedObjectValue(TDatabase& database, sqlite3_value* stored, const TColumnType& type);

// The object a REF names (pin), with the type of its table; nothing when its
// row is gone or its table is no object table.
std::optional<TObjectValue> ObjectByRef(TDatabase& database, const TRefValue& ref);

// Writes an object into the row a REF names (flush of a changed object), or
// deletes that row (flush of a deleted one). ORA-21700 when the row is gone.
void WriteObjectByRef(TDatabase& database, const TRefValue& ref, const TObjectValue& object);
void DeleteObjectByRef(TDatabase& database, const TRefValue& ref);

// The value to bind for an IN value of a 108 or 110 bind (INSERT and UPDATE
// values): the stored form of the value as the declared type takes it, bound
// as a BLOB (sqlite3_bind_blob). The errors are EncodeValue's.
std::string BoundObjectValue(TDatabase& database, const TObjectValue& value, const TTypeAttribute& declared);
