#pragma once
// The server's values of object types, collection types and REFs, and the
// form in which a table keeps them.
//
// A value is a tree of TObjectValue. Its kind says what it holds; which kind
// a place may hold is what its declared type (a TTypeAttribute of
// ObjectTypes.h: a column's type, an attribute's or a collection's element)
// allows:
//
//   declared type                 kinds it holds
//   VARCHAR2(n), CHAR(n) (1, 96)  Text: UTF-8, 1 to n bytes (CHAR blank-padded)
//   NUMBER (2)                    Integer or Real, as Storage.h keeps numbers
//   DATE (12)                     Date: "YYYY-MM-DD HH:MM:SS", as Storage.h
//   object type (108, code 108)   Object: one item per attribute, in type order
//   collection type (108, 122)    Collection: the elements in order; a VARRAY
//                                 holds at most its limit, a nested table any
//                                 number (deleted elements are not kept)
//   REF t (110)                   Ref: the row of an object table of t
//   CLOB, BLOB (112, 113)         Lob: the LOB's bytes, kept inside the value
//                                 (an empty LOB has none); an object's
//                                 attribute only
//   any                           Null
//
// Null is the atomic null of any of them: a null object differs from an
// object whose attributes are all null, and a null collection from an empty
// one. A REF names a row by its object table (schema and table) and the
// row's object identifier (OID), 16 bytes unique to the row.
//
// The client side converts its instances to and from these trees; the
// server keeps them serialised in BLOB columns (EncodeValue, DecodeValue).
// Stored form, all integers little-endian:
//
//   OFFSET  SIZE  DESCRIPTION
//   0       1     format version: 1
//   1       ...   the value, in the form below
//
//   value   SIZE  DESCRIPTION
//   0       1     kind (TObjectValue::TKind)
//   Null          nothing follows
//   Integer 8     two's complement
//   Real    8     IEEE 754 binary64, finite
//   Text    4+n   byte count n (n >= 1), the bytes
//   Date    19    the text "YYYY-MM-DD HH:MM:SS"
//   Object  4+... item count, the items as values
//   Collection 4+... element count, the elements as values
//   Ref     4+s, 4+t, 16  schema (count, bytes; empty for a table of the
//                 administration tool), table (count >= 1, bytes), OID
//   Lob     4+n   byte count n (n >= 0), the bytes
//
// The version byte lets a later form be told from this one; nothing follows
// the value. Lob came later than the other kinds under the same version:
// values stored before it hold none, so they read as they did.

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/Lobs.h"
#include "oci-emulator/server/ObjectTypes.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A row's object identifier in an object table.
using TObjectId = std::array<unsigned char, 16>;

struct TRefValue {
  std::string Schema; // the object table's owner, upper-cased; empty for the administration tool's
  std::string Table;  // the object table, upper-cased
  TObjectId Oid{};
  bool operator==(const TRefValue&) const = default;
};

struct TObjectValue {
  enum class TKind : std::uint8_t {
    Null = 0,
    Integer = 1,
    Real = 2,
    Text = 3,
    Date = 4,
    Object = 5,
    Collection = 6,
    Ref = 7,
    Lob = 8
  };

  TKind Kind = TKind::Null;
  std::int64_t Integer = 0;        // Integer
  double Real = 0;                 // Real
  std::string Text;                // Text, Date in its stored text, or Lob's bytes
  std::vector<TObjectValue> Items; // Object: its attributes; Collection: its elements
  TRefValue Ref;                   // Ref
  // Lob whose bytes are still where a client's locator names them (its
  // Text not yet read: ResolveLobs of ObjectRows.h reads it); never stored.
  std::optional<TLobCell> LobSource;

  static TObjectValue MakeNull() { return {}; }
  static TObjectValue MakeInteger(std::int64_t value);
  static TObjectValue MakeReal(double value);
  static TObjectValue MakeText(std::string text);
  static TObjectValue MakeDate(std::string storedText);
  static TObjectValue MakeObject(std::vector<TObjectValue> attributes);
  static TObjectValue MakeCollection(std::vector<TObjectValue> elements);
  static TObjectValue MakeRef(TRefValue ref);
  static TObjectValue MakeLob(std::string bytes);

  bool IsNull() const { return Kind == TKind::Null; }
  bool operator==(const TObjectValue&) const = default;
};

// Where the codec finds the types a value's declared type names: those added
// to it, then those of the database's catalogue (FindObjectType) as the
// session's account finds them, each looked up once. Without a database it
// knows only what was added.
class TTypeCache {
public:
  explicit TTypeCache(TDatabase* database = nullptr);
  TTypeCache(sqlite3* db, std::string account) : FDb(db), FAccount(std::move(account)) {}

  void Add(TObjectType type);
  // The type of that schema and name; throws ORA-04043 when there is none.
  const TObjectType& Type(const std::string& schema, const std::string& name);

private:
  sqlite3* FDb = nullptr;
  std::string FAccount;
  std::map<std::string, TObjectType> FTypes; // by "SCHEMA.NAME"
};

// A declared type of the value at the top of a column: the named type, or a
// REF to it.
TTypeAttribute NamedTypeDeclaration(const TObjectType& type);
TTypeAttribute RefDeclaration(const TObjectType& target);

// Values nest at most this deep (an object in a collection in an object ...
// counts one a level). Attribute paths of the client reach 11 levels; the
// bound keeps the codec's recursion far inside any thread's stack.
constexpr int MaxValueDepth = 32;

// The stored form of a value of the declared type. A value that does not fit
// its type throws what the server says for it: ORA-00932 for a kind the type
// does not hold, an object of the wrong attribute count or a REF without a
// table, ORA-22814 for a text longer than its attribute, ORA-22909 for more
// elements than a VARRAY's limit, ORA-22813 for a value nested deeper than
// MaxValueDepth.
std::string EncodeValue(const TObjectValue& value, const TTypeAttribute& declared, TTypeCache& types);

// The value a stored form holds. Anything that is not the stored form of a
// value of the declared type (truncated, damaged, of another version, of
// another type, nested too deep, with bytes after the value) throws
// ORA-22606, never reading past `stored`.
TObjectValue DecodeValue(std::string_view stored, const TTypeAttribute& declared, TTypeCache& types);
// The error DecodeValue throws for a value of the declared type.
EOciError DamagedValue(const TTypeAttribute& declared);
