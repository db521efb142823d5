#pragma once
// Object types, VARRAY types and nested-table types: CREATE [OR REPLACE] TYPE,
// DROP TYPE and the lookup the client's type calls make. They are schema of
// the data file, kept in two catalogue tables beside the user's tables:
//
//   OCIEMU_TYPES       OWNER, NAME, TYPECODE (108 object, 122 named
//                      collection), COLLECTION_CODE (247 VARRAY, 248 nested
//                      table, 0 for an object), MAX_ELEMENTS (a VARRAY's
//                      limit, else 0)
//   OCIEMU_TYPE_ATTRS  OWNER, TYPE_NAME, POSITION (1-based), NAME (empty for
//                      a collection's element), DATA_TYPE (external: 1, 96,
//                      2, 12, 108 named type, 110 REF, 112 CLOB and 113 BLOB
//                      of an object's attribute), DATA_SIZE, PRECISION,
//                      SCALE, ATTR_OWNER and ATTR_TYPE (the type a 108 or 110
//                      attribute names)
//
// A type belongs to the account that created it. The administration tool's
// scripts run under no account; what they create is the schema's own and
// every account finds it under its own name.

#include "oci-emulator/server/Database.h"
#include "oci-emulator/server/SchemaStatements.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Type codes as the type calls answer them.
constexpr int TypeCodeObject = 108;
constexpr int TypeCodeNamedCollection = 122;
constexpr int CollectionVarray = 247;
constexpr int CollectionTable = 248;

// One attribute of an object type, or the element of a collection type.
struct TTypeAttribute {
  std::string Name;       // upper-cased; empty for a collection's element
  int DataType = 0;       // external type: 1, 96, 2, 12, 108 (object or collection), 110 (REF), 112, 113
  int DataSize = 0;       // bytes: n of VARCHAR2(n) and CHAR(n), 22 for NUMBER, 7 for DATE, else 0
  int Precision = 0;      // NUMBER(p, s); 0 when not given
  int Scale = 0;          // -127 for a NUMBER without precision, as the server says
  std::string TypeSchema; // of the named type of a 108 or 110 attribute
  std::string TypeName;
};

struct TObjectType {
  std::string Schema; // the owning account, or the asking one for a schema-wide type
  std::string Name;
  int TypeCode = 0;                       // 108 object, 122 named collection
  int CollectionCode = 0;                 // 247 VARRAY, 248 nested table; 0 for an object
  int MaxElements = 0;                    // a VARRAY's limit; 0 otherwise
  std::vector<TTypeAttribute> Attributes; // a collection's element alone
};

// The type code the describe answers for an attribute (OCI_ATTR_TYPECODE).
int AttributeTypeCode(const TTypeAttribute& attribute, const TObjectType* named);

// CREATE [OR REPLACE] TYPE or DROP TYPE, words as RunSchemaStatement split
// them, object the index of the word TYPE. Throws ORA-00955 for a name in
// use, ORA-00902 for an attribute type the server does not keep, ORA-02303
// for a type a table or another type uses, ORA-04043 for an unknown type.
void RunTypeStatement(TDatabase& database, std::string_view sql, const std::vector<TWord>& words,
                      std::size_t object);

// The type of that schema and name (both upper-cased; an empty schema is the
// session's account), or nothing.
std::optional<TObjectType> FindObjectType(TDatabase& database, const std::string& schema,
                                          const std::string& name);
// The same on a connection, for a session of that account (the translator's
// view of a session).
std::optional<TObjectType> FindObjectType(sqlite3* db, const std::string& account, const std::string& schema,
                                          const std::string& name);
