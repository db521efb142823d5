#pragma once
// Tables that hold objects: object tables (CREATE TABLE x OF t), whose rows
// are objects with an identity, and relational tables with columns of object,
// collection and REF types.
//
// A column of a named type keeps its type as declared ("T_ADDR", "REF
// T_PERSON"), so that describe and DROP TYPE find it; its values are kept in
// the stored form of ObjectValues.h, a BLOB, or NULL. Every nested table of
// a table, a column of a nested-table type or a nested-table attribute of an
// object column or of an object table's type, needs its NESTED TABLE c STORE
// AS s clause (ORA-22913 without); the clause changes nothing else: a nested
// table is kept whole in its column.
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
// nothing, even when a later row took the same rowid. The values in these
// tables, and the calls that read and write them, are ObjectRows.h's.

#include "oci-emulator/server/ColumnTypes.h"
#include "oci-emulator/server/Database.h"
#include "oci-emulator/server/ObjectTypes.h"
#include "oci-emulator/server/SchemaStatements.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// CREATE TABLE, words as RunSchemaStatement split them: an object table, or a
// relational table whose NESTED TABLE clauses are dropped and whose REF
// columns name object types (ORA-00902 otherwise), translated and run;
// ORA-22913 for a nested table without its clause.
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
// the type's schema and name, the type the account finds by that name, else
// the only type of that name. False for any other declaration.
bool ObjectColumnType(sqlite3* db, const std::string& account, std::string_view declared, TColumnType& type);

// What describe answers for a column of the named type, or of a REF to it.
TColumnType NamedColumnType(const TObjectType& type, bool ref);

// The declared type of the value of a 108 or 110 column, for the codec.
TTypeAttribute ColumnDeclaration(const TColumnType& type);
