/*
 * Parses CREATE [OR REPLACE] TYPE and DROP TYPE and keeps object and collection types in two
 * catalogue tables: one row per type, one per attribute in position order. TTypeParser walks the
 * statement's words with a cursor and resolves named and REF types through FindObjectType.
 * CreateType and DropType then change the catalogue inside a savepoint. Owner '' marks schema-wide
 * types that any schema falls back to. StoredOwner prefers a schema's own type over a schema-wide
 * one, and FindObjectType reports the asked schema for a schema-wide type. Replacing or dropping a
 * type is refused while table columns, object tables or other types' attributes use it.
 */
#include "oci-emulator/server/ObjectTypes.h"

#include "oci-emulator/server/ColumnTypes.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/ObjectTables.h"
#include "oci-emulator/server/SqliteStatement.h"

#include <cstdlib>

namespace {


// The attribute key (OWNER, TYPE_NAME, POSITION) keeps attribute order. ATTR_OWNER and ATTR_TYPE
// hold '' for scalar attributes.
void CreateCatalogue(TDatabase& database) {
  database.Execute("CREATE TABLE IF NOT EXISTS OCIEMU_TYPES (OWNER TEXT NOT NULL, NAME TEXT NOT NULL, "
                   "TYPECODE INTEGER NOT NULL, COLLECTION_CODE INTEGER NOT NULL, MAX_ELEMENTS INTEGER NOT "
                   "NULL, PRIMARY KEY (OWNER, NAME))");
  database.Execute("CREATE TABLE IF NOT EXISTS OCIEMU_TYPE_ATTRS (OWNER TEXT NOT NULL, TYPE_NAME TEXT NOT "
                   "NULL, POSITION INTEGER NOT NULL, NAME TEXT NOT NULL, DATA_TYPE INTEGER NOT NULL, "
                   "DATA_SIZE INTEGER NOT NULL, PRECISION INTEGER NOT NULL, SCALE INTEGER NOT NULL, "
                   "ATTR_OWNER TEXT NOT NULL, ATTR_TYPE TEXT NOT NULL, PRIMARY KEY (OWNER, TYPE_NAME, "
                   "POSITION))");
}

// Binds `texts` to ?1, ?2, ... in order; length -1 reads each up to its NUL. A failed prepare
// throws, and stepping is left to the caller.
TSqliteStatement Query(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts) {
  int rc = SQLITE_OK;
  TSqliteStatement stmt = PrepareStatement(db, sql, rc);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  for (std::size_t i = 0; i < texts.size(); ++i)
    sqlite3_bind_text(stmt.get(), static_cast<int>(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT);
  return stmt;
}

std::string Column(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  // A NULL column reads as an empty string.
  return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
}

// The stored owner of the type a name finds for schema: the schema's own
// type before a schema-wide one.
std::optional<std::string> StoredOwner(sqlite3* db, const std::string& schema, const std::string& name) {
  if (!SchemaHas(db, "OCIEMU_TYPES")) return std::nullopt;
  // Only the schema's own row or the '' row can match. ORDER BY OWNER DESC sorts any non-empty
  // owner above '', so with rows for "HR" and '' the answer for HR is "HR". A name only in the
  // schema-wide catalogue returns ''.
  const TSqliteStatement stmt = Query(db,
                                      "SELECT OWNER FROM OCIEMU_TYPES WHERE NAME = ?1 AND (OWNER = ?2 OR "
                                      "OWNER = '') ORDER BY OWNER DESC LIMIT 1",
                                      {name, schema});
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
  return Column(stmt.get(), 0);
}

// A table column of the type or of a REF to it, an object table of it, or
// another type's attribute.
bool TypeHasDependents(sqlite3* db, const std::string& owner, const std::string& name) {
  if (TypeHasObjectTables(db, owner, name)) return true;
  // The type's own rows are excluded, so a self-REF attribute does not block replacing or dropping
  // it.
  const TSqliteStatement attrs = Query(db,
                                       "SELECT 1 FROM OCIEMU_TYPE_ATTRS WHERE ATTR_OWNER = ?1 AND "
                                       "ATTR_TYPE = ?2 AND NOT (OWNER = ?1 AND TYPE_NAME = ?2)",
                                       {owner, name});
  if (sqlite3_step(attrs.get()) == SQLITE_ROW) return true;
  // Scans every table's declared column types, trimmed and upper-cased, for the bare name or "REF
  // name". Declarations carry no owner, so a column of another owner's type of the same name also
  // counts.
  const TSqliteStatement columns = Query(db,
                                         "SELECT 1 FROM SQLITE_SCHEMA M, PRAGMA_TABLE_INFO(M.NAME) P "
                                         "WHERE M.TYPE = 'table' AND (UPPER(TRIM(P.TYPE)) = ?1 OR "
                                         "UPPER(TRIM(P.TYPE)) = 'REF ' || ?1)",
                                         {name});
  return sqlite3_step(columns.get()) == SQLITE_ROW;
}

void DeleteType(TDatabase& database, const std::string& owner, const std::string& name) {
  sqlite3* db = database.Handle();
  // Attribute rows go first, then the type row. A step that does not finish throws with SQLite's
  // error code, and the caller's savepoint undoes the partial delete.
  for (const char* sql : {"DELETE FROM OCIEMU_TYPE_ATTRS WHERE OWNER = ?1 AND TYPE_NAME = ?2",
                          "DELETE FROM OCIEMU_TYPES WHERE OWNER = ?1 AND NAME = ?2"}) {
    const TSqliteStatement stmt = Query(db, sql, {owner, name});
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) throw SqliteError(db, sqlite3_errcode(db), 0);
  }
}

// Reads the words of a type statement front to back.
class TTypeParser {
public:
  TTypeParser(TDatabase& database, std::string_view sql, const std::vector<TWord>& words, std::size_t at)
      : FDatabase(database), FSql(sql), FWords(words), FAt(at) {}

  bool AtEnd() const { return FAt >= FWords.size(); }
  // Past the end, Peek gives an empty string, so Accept and Expect just fail instead of reading
  // out of range.
  const std::string& Peek() const {
    static const std::string none;
    return AtEnd() ? none : FWords[FAt].Upper;
  }
  bool Accept(const char* word) {
    if (Peek() != word) return false;
    ++FAt;
    return true;
  }
  void Expect(const char* word) {
    if (!Accept(word)) throw EOciError(OraMissingOption);
  }
  std::string Name() {
    if (AtEnd() || !IsName(Peek())) throw EOciError(OraMissingOption);
    return FWords[FAt++].Upper;
  }
  // [schema .] name
  std::pair<std::string, std::string> QualifiedName() {
    std::string first = Name();
    if (!Accept(".")) return {std::string(), first};
    return {first, Name()};
  }
  int Number() {
    if (AtEnd()) throw EOciError(OraMissingOption);
    char* end = nullptr;
    const long value = std::strtol(Peek().c_str(), &end, 10);
    // The whole word must be a positive decimal: "0" and "10X" are refused.
    if (*end != '\0' || value <= 0) throw EOciError(OraMissingOption);
    ++FAt;
    return static_cast<int>(value);
  }

  // An attribute's or element's type, up to a "," or ")" at its own depth or
  // the end; self names the type being created, which only a REF may name.
  // CLOB and BLOB are kept for an object's attributes (lobs), not for a
  // collection's elements.
  TTypeAttribute AttributeType(const std::string& owner, const std::string& self, bool lobs) {
    TTypeAttribute attribute;
    // A REF is only [schema .] name and must find an object type; the type being created passes
    // through NamedType.
    if (Accept("REF")) {
      const auto [schema, name] = QualifiedName();
      const TObjectType named = NamedType(owner, schema, name, self);
      if (named.TypeCode != TypeCodeObject) throw EOciError(OraInvalidDatatype);
      attribute.DataType = OraTypeRef;
      attribute.TypeSchema = named.Schema;
      attribute.TypeName = named.Name;
      return attribute;
    }
    const std::size_t first = FAt;
    int depth = 0;
    // Collects words up to a "," or ")" at the attribute's own depth, so "NUMBER(8,2)" stays
    // whole.
    while (!AtEnd() && !(depth == 0 && (Peek() == "," || Peek() == ")"))) {
      depth += Peek() == "(" ? 1 : Peek() == ")" ? -1 : 0;
      ++FAt;
    }
    if (FAt == first) throw EOciError(OraMissingOption);
    const TWord& last = FWords[FAt - 1];
    // The declared text spans from the first word's offset to the end of the last word, taking
    // that word's length from its upper-cased form.
    const std::string_view declared =
        FSql.substr(FWords[first].Offset, last.Offset + last.Upper.size() - FWords[first].Offset);
    TColumnType type;
    if (ColumnTypeFromDeclared(declared, type)) {
      // VARCHAR2 and CHAR need a size, e.g. "VARCHAR2(30)". CLOB and BLOB pass only when `lobs` is
      // set; any other built-in gives the invalid-datatype error.
      const bool kept =
          type.DataType == OraTypeNumber || type.DataType == OraTypeDate ||
          ((type.DataType == OraTypeVarchar2 || type.DataType == OraTypeChar) && type.DataSize > 0) ||
          (lobs && (type.DataType == OraTypeClob || type.DataType == OraTypeBlob));
      if (!kept) throw EOciError(OraInvalidDatatype);
      attribute.DataType = type.DataType;
      attribute.DataSize = type.DataSize;
      attribute.Precision = type.Precision;
      attribute.Scale = type.Scale;
      return attribute;
    }
    // A named type: one name or schema.name, nothing more.
    FAt = first;
    const auto [schema, name] = QualifiedName();
    // Exactly one word, or three for schema.name, must have been read up to the "," or ")", so
    // "T_ADDR(5)" is refused. An attribute of the type itself is allowed only through a REF.
    if (FAt != first + (schema.empty() ? 1 : 3) || name == self) throw EOciError(OraInvalidDatatype);
    const TObjectType named = NamedType(owner, schema, name, self);
    attribute.DataType = OraTypeNamed;
    attribute.TypeSchema = named.Schema;
    attribute.TypeName = named.Name;
    return attribute;
  }

private:
  static bool IsName(const std::string& word) {
    const unsigned char c = word.empty() ? 0 : static_cast<unsigned char>(word[0]);
    return c == '"' || c == '_' || (c >= 'A' && c <= 'Z') || c >= 0x80;
  }

  // The type a name finds; a REF to the type being created finds that one.
  TObjectType NamedType(const std::string& owner, const std::string& schema, const std::string& name,
                        const std::string& self) {
    // The type being created is not stored yet, so a self-REF gets a stand-alone object type with
    // no attributes.
    if (name == self && (schema.empty() || schema == owner)) {
      TObjectType own;
      own.Schema = owner;
      own.Name = self;
      own.TypeCode = TypeCodeObject;
      return own;
    }
    // Without a schema, the name is looked up for the type's owner, not the session account.
    const std::optional<TObjectType> found = FindObjectType(FDatabase, schema.empty() ? owner : schema, name);
    if (!found) throw EOciError(OraInvalidDatatype);
    return *found;
  }

  TDatabase& FDatabase;
  std::string_view FSql;
  const std::vector<TWord>& FWords;
  std::size_t FAt;
};

void StoreType(TDatabase& database, const std::string& owner, const TObjectType& type) {
  sqlite3* db = database.Handle();
  TSqliteStatement stmt =
      Query(db, "INSERT INTO OCIEMU_TYPES VALUES (?1, ?2, ?3, ?4, ?5)", {owner, type.Name});
  sqlite3_bind_int(stmt.get(), 3, type.TypeCode);
  sqlite3_bind_int(stmt.get(), 4, type.CollectionCode);
  sqlite3_bind_int(stmt.get(), 5, type.MaxElements);
  if (sqlite3_step(stmt.get()) != SQLITE_DONE) throw SqliteError(db, sqlite3_errcode(db), 0);
  int position = 0;
  for (const TTypeAttribute& attribute : type.Attributes) {
    // Types of the schema-wide catalogue are stored as such, whoever names them.
    const std::string attrOwner =
        attribute.TypeName.empty()
            ? std::string()
            : StoredOwner(db, attribute.TypeSchema, attribute.TypeName).value_or(owner);
    TSqliteStatement attr =
        Query(db, "INSERT INTO OCIEMU_TYPE_ATTRS VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
              {owner, type.Name});
    // Positions start at 1 and follow declaration order, which FindObjectType's ORDER BY POSITION
    // restores.
    sqlite3_bind_int(attr.get(), 3, ++position);
    sqlite3_bind_text(attr.get(), 4, attribute.Name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(attr.get(), 5, attribute.DataType);
    sqlite3_bind_int(attr.get(), 6, attribute.DataSize);
    sqlite3_bind_int(attr.get(), 7, attribute.Precision);
    sqlite3_bind_int(attr.get(), 8, attribute.Scale);
    sqlite3_bind_text(attr.get(), 9, attrOwner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(attr.get(), 10, attribute.TypeName.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(attr.get()) != SQLITE_DONE) throw SqliteError(db, sqlite3_errcode(db), 0);
  }
}

void CreateType(TDatabase& database, std::string_view sql, const std::vector<TWord>& words,
                std::size_t object) {
  // `object` is the index of the TYPE word, so 3 means CREATE OR REPLACE TYPE.
  const bool replace = object == 3;
  TTypeParser parser(database, sql, words, object + 1);
  const auto [schema, name] = parser.QualifiedName();
  const std::string& account = database.State().Account;
  const std::string owner = schema.empty() ? account : schema;
  TObjectType type;
  type.Schema = owner;
  type.Name = name;
  // AS or IS is optional; with neither, the statement must still go on with OBJECT, TABLE or
  // VARRAY.
  if (!parser.Accept("AS")) parser.Accept("IS");
  if (parser.Accept("OBJECT")) {
    type.TypeCode = TypeCodeObject;
    parser.Expect("(");
    do {
      const std::string attrName = parser.Name();
      for (const TTypeAttribute& earlier : type.Attributes)
        if (earlier.Name == attrName) throw EOciError(OraNameInUse);
      TTypeAttribute attribute = parser.AttributeType(owner, name, true);
      attribute.Name = attrName;
      type.Attributes.push_back(std::move(attribute));
    } while (parser.Accept(","));
    parser.Expect(")");
  } else {
    type.TypeCode = TypeCodeNamedCollection;
    if (parser.Accept("TABLE")) {
      type.CollectionCode = CollectionTable;
    } else {
      if (!parser.Accept("VARRAY")) {
        parser.Expect("VARYING");
        parser.Expect("ARRAY");
      }
      type.CollectionCode = CollectionVarray;
      parser.Expect("(");
      type.MaxElements = parser.Number();
      parser.Expect(")");
    }
    parser.Expect("OF");
    // A collection keeps its element type as its single attribute, with no name; LOB elements are
    // refused.
    type.Attributes.push_back(parser.AttributeType(owner, name, false));
  }
  if (!parser.AtEnd()) throw EOciError(OraMissingOption);

  CreateCatalogue(database);
  sqlite3* db = database.Handle();
  database.Execute("SAVEPOINT OCIEMU_TYPE");
  try {
    const std::optional<std::string> existing = StoredOwner(db, owner, name);
    // Only a type the owner itself holds is replaced. A schema-wide type of the same name is left
    // in place and is found after the new one from then on.
    if (existing && *existing == owner) {
      if (!replace) throw EOciError(OraNameInUse);
      // The dependent check and the delete run inside the savepoint, so a failed store leaves the
      // old type in place.
      if (TypeHasDependents(db, owner, name)) throw EOciError(OraTypeHasDependents);
      DeleteType(database, owner, name);
    }
    StoreType(database, owner, type);
    database.Execute("RELEASE OCIEMU_TYPE");
  } catch (...) {
    database.Execute("ROLLBACK TO OCIEMU_TYPE");
    database.Execute("RELEASE OCIEMU_TYPE");
    throw;
  }
}

void DropType(TDatabase& database, const std::vector<TWord>& words, std::size_t object) {
  // No text is needed here, since only names are read, so the parser gets an empty sql.
  TTypeParser parser(database, std::string_view(), words, object + 1);
  const auto [schema, name] = parser.QualifiedName();
  if (!parser.AtEnd()) throw EOciError(OraNotProperlyEnded);
  sqlite3* db = database.Handle();
  // Without a schema the session account's type is found first, else the schema-wide one, which is
  // then the one dropped.
  const std::optional<std::string> owner =
      StoredOwner(db, schema.empty() ? database.State().Account : schema, name);
  if (!owner) throw EOciError(OraObjectNotFound, "object " + name + " does not exist");
  // Dependents are checked before the savepoint; nothing has changed yet if this throws.
  if (TypeHasDependents(db, *owner, name)) throw EOciError(OraTypeHasDependents);
  database.Execute("SAVEPOINT OCIEMU_TYPE");
  try {
    DeleteType(database, *owner, name);
    database.Execute("RELEASE OCIEMU_TYPE");
  } catch (...) {
    database.Execute("ROLLBACK TO OCIEMU_TYPE");
    database.Execute("RELEASE OCIEMU_TYPE");
    throw;
  }
}

} // namespace

int AttributeTypeCode(const TTypeAttribute& attribute, const TObjectType* named) {
  // VARCHAR2 is the only data type here whose type code differs from its data type.
  constexpr int TypeCodeVarchar2 = 9;
  switch (attribute.DataType) {
  case OraTypeVarchar2:
    return TypeCodeVarchar2;
  case OraTypeNamed:
    // Without the named type at hand, an object type is assumed.
    return named != nullptr ? named->TypeCode : TypeCodeObject;
  default:
    return attribute.DataType; // CHAR 96, NUMBER 2, DATE 12, REF 110: the same numbers
  }
}

void RunTypeStatement(TDatabase& database, std::string_view sql, const std::vector<TWord>& words,
                      std::size_t object) {
  // Any first word other than CREATE is taken as DROP.
  if (words[0].Upper == "CREATE")
    CreateType(database, sql, words, object);
  else
    DropType(database, words, object);
}

std::optional<TObjectType> FindObjectType(TDatabase& database, const std::string& schema,
                                          const std::string& name) {
  // Resolves the name as the session's account sees it.
  return FindObjectType(database.Handle(), database.State().Account, schema, name);
}

std::optional<TObjectType> FindObjectType(sqlite3* db, const std::string& account, const std::string& schema,
                                          const std::string& name) {
  const std::string asked = schema.empty() ? account : schema;
  const std::optional<std::string> owner = StoredOwner(db, asked, name);
  if (!owner) return std::nullopt;
  TObjectType type;
  // A schema-wide type, owner '', reports the asked schema as its own.
  type.Schema = owner->empty() ? asked : *owner;
  type.Name = name;
  const TSqliteStatement head = Query(
      db, "SELECT TYPECODE, COLLECTION_CODE, MAX_ELEMENTS FROM OCIEMU_TYPES WHERE OWNER = ?1 AND NAME = ?2",
      {*owner, name});
  // The owner found above may have no type row by the time this runs, and then nothing is
  // returned.
  if (sqlite3_step(head.get()) != SQLITE_ROW) return std::nullopt;
  type.TypeCode = sqlite3_column_int(head.get(), 0);
  type.CollectionCode = sqlite3_column_int(head.get(), 1);
  type.MaxElements = sqlite3_column_int(head.get(), 2);
  const TSqliteStatement attrs = Query(db,
                                       "SELECT NAME, DATA_TYPE, DATA_SIZE, PRECISION, SCALE, ATTR_OWNER, "
                                       "ATTR_TYPE FROM OCIEMU_TYPE_ATTRS WHERE OWNER = ?1 AND TYPE_NAME = ?2 "
                                       "ORDER BY POSITION",
                                       {*owner, name});
  while (sqlite3_step(attrs.get()) == SQLITE_ROW) {
    TTypeAttribute& attribute = type.Attributes.emplace_back();
    attribute.Name = Column(attrs.get(), 0);
    attribute.DataType = sqlite3_column_int(attrs.get(), 1);
    attribute.DataSize = sqlite3_column_int(attrs.get(), 2);
    attribute.Precision = sqlite3_column_int(attrs.get(), 3);
    attribute.Scale = sqlite3_column_int(attrs.get(), 4);
    attribute.TypeName = Column(attrs.get(), 6);
    if (!attribute.TypeName.empty()) {
      const std::string attrOwner = Column(attrs.get(), 5);
      // Attribute types stored with owner '' also report the asked schema, matching how the type
      // itself is reported.
      attribute.TypeSchema = attrOwner.empty() ? asked : attrOwner;
    }
  }
  return type;
}
