/*
 * Parses CREATE TABLE word lists and either builds an object table itself or strips and checks a
 * relational table before handing it to the SQL translator; it also answers catalogue questions
 * about object tables and named-type columns. For CREATE TABLE x OF t, CreateObjectTable expands
 * the type's attributes into ordinary columns and folds attribute and table constraints in. It
 * then strips NESTED TABLE clauses and checks each nested table has one. Only after that, inside
 * one savepoint, does it create the table, its catalogue row and its OID triggers. A catalogue row
 * counts only while the table's _I trigger exists, which FindObjectTable and TypeHasObjectTables
 * both test. The column helpers turn a declared type text into a plain or REF type name and
 * resolve it through FindObjectType.
 */
#include "oci-emulator/server/ObjectTables.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/SqliteStatement.h"
#include "oci-emulator/sql/SqlTokens.h"
#include "oci-emulator/sql/SqlTranslate.h"
#include "oci-emulator/sql/TextCase.h"

#include <set>

namespace {

// What describe answers for the data size of a REF column: the size of the
// server's unscoped REF. A column of a named type has no fixed size.
constexpr int RefDataSize = 36;

// SQLITE_TRANSIENT makes SQLite copy the bytes, so `text` need not outlive the statement; the
// explicit length binds the whole string.
void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Both catalogue tables appear on the first object table, and IF NOT EXISTS makes later calls
// harmless. The key (TABLE_NAME, ROW_ID) allows one OID per row, and OID UNIQUE rejects a repeated
// OID.
void CreateCatalogue(TDatabase& database) {
  database.Execute(
      "CREATE TABLE IF NOT EXISTS OCIEMU_OBJECT_TABLES (TABLE_NAME TEXT PRIMARY KEY, OWNER TEXT NOT "
      "NULL, TYPE_OWNER TEXT NOT NULL, TYPE_NAME TEXT NOT NULL)");
  database.Execute(
      "CREATE TABLE IF NOT EXISTS OCIEMU_OIDS (TABLE_NAME TEXT NOT NULL, ROW_ID INTEGER NOT NULL, "
      "OID BLOB NOT NULL UNIQUE, PRIMARY KEY (TABLE_NAME, ROW_ID))");
}

// Whether this trigger exists is what makes a table an object table. TypeHasObjectTables builds
// the same name in SQL ('OCIEMU_OID_' || name || '_I'), so both must change together.
std::string InsertTrigger(const std::string& table) {
  return "OCIEMU_OID_" + table + "_I";
}

// The declaration of a column that keeps an attribute.
std::string AttributeDeclaration(const TTypeAttribute& attribute) {
  // Rebuilds a declaration from the stored attribute, e.g. VARCHAR2 with DataSize 30 gives
  // "VARCHAR2(30)". Named types fall to the default and give the bare type name, the form
  // DeclaredName later reads back from the column.
  switch (attribute.DataType) {
  case OraTypeVarchar2:
    return "VARCHAR2(" + std::to_string(attribute.DataSize) + ")";
  case OraTypeChar:
    return "CHAR(" + std::to_string(attribute.DataSize) + ")";
  case OraTypeNumber:
    // A precision of 0 or less means none was given, so plain NUMBER; precision 8 with scale 2
    // gives "NUMBER(8,2)".
    if (attribute.Precision <= 0) return "NUMBER";
    return "NUMBER(" + std::to_string(attribute.Precision) + "," + std::to_string(attribute.Scale) + ")";
  case OraTypeDate:
    return "DATE";
  case OraTypeRef:
    // The "REF " prefix is what DeclaredName looks for to set Ref.
    return "REF " + attribute.TypeName;
  case OraTypeClob:
    return "CLOB";
  case OraTypeBlob:
    return "BLOB";
  default:
    return attribute.TypeName;
  }
}

// The text of words [from, to) as written.
std::string WordsText(std::string_view sql, const std::vector<TWord>& words, std::size_t from,
                      std::size_t to) {
  if (from >= to) return {};
  // The text runs up to where word `to` starts, or to the end of sql. Example: in "A NOT NULL ,B"
  // the words sit at 0, 2, 6, 11 and 12, so from 1 to 3 takes substr(2, 9), "NOT NULL ", trimmed
  // to "NOT NULL".
  const std::size_t end = to < words.size() ? words[to].Offset : sql.size();
  std::string text(sql.substr(words[from].Offset, end - words[from].Offset));
  // Only trailing blanks can occur, because the text starts at a word's offset.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t'))
    text.pop_back();
  return text;
}

// The word after a matching parenthesis: open is the index of a "(".
std::size_t AfterClose(const std::vector<TWord>& words, std::size_t open) {
  // words[open] must be "("; it lifts depth to 1, and the ")" that brings it back to 0 ends the
  // scan. For "( A ( B ) )" with open 0, the close is at 5 and 6 is returned.
  int depth = 0;
  for (std::size_t i = open; i < words.size(); ++i) {
    depth += words[i].Upper == "(" ? 1 : words[i].Upper == ")" ? -1 : 0;
    if (depth == 0) return i + 1;
  }
  // Running out of words with depth above 0 means an unclosed parenthesis, reported as a missing
  // option.
  throw EOciError(OraMissingOption);
}

// Drops NESTED TABLE c STORE AS s [RETURN [AS] LOCATOR|VALUE] clauses from
// words [from, end) of sql; the rest stays as written. Each clause's column
// (or attribute path, "C.A") goes into `stored`.
std::string WithoutNestedTableClauses(std::string_view sql, const std::vector<TWord>& words, std::size_t from,
                                      std::set<std::string>& stored) {
  std::string text;
  // `kept` is the offset where the next stretch of text to keep begins; each clause is cut out
  // between `kept` and its NESTED word.
  std::size_t kept = from < words.size() ? words[from].Offset : sql.size();
  for (std::size_t i = from; i < words.size(); ++i) {
    if (words[i].Upper != "NESTED") continue;
    std::size_t at = i + 1;
    const auto expect = [&](const char* word) {
      if (at >= words.size() || words[at].Upper != word) throw EOciError(OraMissingOption);
      ++at;
    };
    expect("TABLE");
    if (at >= words.size()) throw EOciError(OraMissingOption);
    // Dotted names join into one path, e.g. NESTED TABLE ADDR.PHONES gives "ADDR.PHONES", the same
    // form AddNestedTablePaths builds, so the two sets can be compared.
    std::string path = words[at++].Upper;
    while (at + 1 < words.size() && words[at].Upper == ".") {
      path += "." + words[at + 1].Upper;
      at += 2;
    }
    stored.insert(std::move(path));
    expect("STORE");
    expect("AS");
    if (at >= words.size()) throw EOciError(OraMissingOption);
    // The storage table's name is skipped; nothing here records or creates it.
    ++at; // the storage table
    if (at < words.size() && words[at].Upper == "RETURN") {
      ++at;
      if (at < words.size() && words[at].Upper == "AS") ++at;
      if (at >= words.size() || (words[at].Upper != "LOCATOR" && words[at].Upper != "VALUE"))
        throw EOciError(OraMissingOption);
      ++at;
    }
    // Keeps the text before this NESTED and restarts at the word after the clause; `i = at - 1`
    // makes the loop's ++i land on that word.
    text += sql.substr(kept, words[i].Offset - kept);
    kept = at < words.size() ? words[at].Offset : sql.size();
    i = at - 1;
  }
  // With no clause found, this is the whole text from `from` on, as written.
  return text + std::string(sql.substr(kept));
}

// Adds the path of every nested table a value of the type holds at `path`:
// the place itself when the type is a nested table, else its object
// attributes' nested tables, each of which needs a storage clause.
void AddNestedTablePaths(TDatabase& database, const TObjectType& type, const std::string& path,
                         std::vector<std::string>& paths) {
  // Only a nested-table collection adds its place; a VARRAY adds nothing and its element type is
  // not searched.
  if (type.TypeCode == TypeCodeNamedCollection) {
    if (type.CollectionCode == CollectionTable) paths.push_back(path);
    return;
  }
  for (const TTypeAttribute& attribute : type.Attributes) {
    if (attribute.DataType != OraTypeNamed) continue;
    // Only OraTypeNamed attributes are followed, so a REF adds no path, and a type the catalogue
    // can't find adds nothing. Paths grow from "" to "ADDR" to "ADDR.PHONES".
    if (const std::optional<TObjectType> named = FindObjectType(database, attribute.TypeSchema, attribute.TypeName))
      AddNestedTablePaths(database, *named, path.empty() ? attribute.Name : path + "." + attribute.Name, paths);
  }
}

// ORA-22913 unless every nested table has its storage clause.
void CheckNestedTableStorage(const std::vector<std::string>& needed, const std::set<std::string>& stored) {
  // Paths compare as exact upper-case strings; a clause for a path no nested table needs is
  // accepted and dropped.
  for (const std::string& path : needed)
    if (stored.count(path) == 0) throw EOciError(OraNestedTableStorage);
}

// The nested tables of the columns of a relational table's column list (open
// is the index of its "(").
std::vector<std::string> ColumnNestedTables(TDatabase& database, const std::vector<TWord>& words,
                                            std::size_t open) {
  std::vector<std::string> paths;
  // `close` is the index of the column list's own ")".
  const std::size_t close = AfterClose(words, open) - 1;
  int depth = 0;
  for (std::size_t i = open; i < close; ++i) {
    depth += words[i].Upper == "(" ? 1 : words[i].Upper == ")" ? -1 : 0;
    // A column starts right after the list's "(" or a "," at depth 1. At least a name and a type
    // word must come before `close`.
    if (depth != 1 || (words[i].Upper != "(" && words[i].Upper != ",") || i + 2 >= close) continue;
    const std::string& column = words[i + 1].Upper;
    // Out-of-line constraints begin with these words and name no column type.
    if (column == "CONSTRAINT" || column == "PRIMARY" || column == "UNIQUE" || column == "CHECK" ||
        column == "FOREIGN")
      continue;
    std::string schema;
    std::string name = words[i + 2].Upper;
    // "column S.T" puts "." at i+3, so the type is T in schema S.
    if (i + 4 < close && words[i + 3].Upper == ".") {
      schema = name;
      name = words[i + 4].Upper;
    }
    // A type name the catalogue doesn't know adds no path.
    if (const std::optional<TObjectType> type = FindObjectType(database, schema, name))
      AddNestedTablePaths(database, *type, column, paths);
  }
  return paths;
}

// The type a column declaration of a relational table names: REF t must name
// an object type.
void CheckColumnTypes(TDatabase& database, const std::vector<TWord>& words, std::size_t open) {
  const std::size_t close = AfterClose(words, open) - 1;
  int depth = 0;
  // Starting after the "(" makes depth 0 the column list's own level, so a REF inside nested
  // parentheses is not checked.
  for (std::size_t i = open + 1; i < close; ++i) {
    depth += words[i].Upper == "(" ? 1 : words[i].Upper == ")" ? -1 : 0;
    if (depth != 0 || words[i].Upper != "REF" || i + 1 >= close) continue;
    // Only the word right after REF is looked up, with an empty schema, i.e. as the session
    // account finds it.
    const std::optional<TObjectType> target = FindObjectType(database, std::string(), words[i + 1].Upper);
    if (!target || target->TypeCode != TypeCodeObject) throw EOciError(OraInvalidDatatype);
  }
}

void CreateObjectTable(TDatabase& database, std::string_view sql, const std::vector<TWord>& words,
                       std::size_t nameAt, std::size_t ofAt) {
  // Only the table-name word is used; a schema before it is not part of the stored name.
  const std::string table = words[nameAt].Upper;
  std::size_t at = ofAt + 1;
  if (at >= words.size()) throw EOciError(OraMissingOption);
  std::string typeSchema;
  std::string typeName = words[at++].Upper;
  if (at + 1 < words.size() && words[at].Upper == ".") {
    typeSchema = typeName;
    typeName = words[at + 1].Upper;
    at += 2;
  }
  const std::optional<TObjectType> type = FindObjectType(database, typeSchema, typeName);
  // A collection type or an unknown name after OF gives the invalid-datatype error.
  if (!type || type->TypeCode != TypeCodeObject) throw EOciError(OraInvalidDatatype);

  std::vector<std::string> columns;
  // One column per attribute, in type order, so `columns[a]` below belongs to
  // `type->Attributes[a]`.
  for (const TTypeAttribute& attribute : type->Attributes)
    columns.push_back(QuotedIdentifier(attribute.Name) + " " + AttributeDeclaration(attribute));
  std::string constraints;
  // OBJECT IDENTIFIER IS SYSTEM GENERATED is what every object table here is.
  if (at < words.size() && words[at].Upper == "OBJECT") {
    for (const char* word : {"OBJECT", "IDENTIFIER", "IS", "SYSTEM", "GENERATED"}) {
      if (at >= words.size() || words[at].Upper != word) throw EOciError(OraMissingOption);
      ++at;
    }
  }
  if (at < words.size() && words[at].Upper == "(") {
    const std::size_t end = AfterClose(words, at);
    // Each item: an attribute's constraints, or a table constraint.
    std::size_t item = at + 1;
    int depth = 0;
    for (std::size_t i = at + 1; i < end; ++i) {
      depth += words[i].Upper == "(" ? 1 : words[i].Upper == ")" ? -1 : 0;
      // Depth starts at 0 after the list's "(", so an item ends at a "," at depth 0 or at the
      // list's ")", which drops depth to -1. Parentheses inside, as in CHECK (X > 0), go up and
      // back down.
      if (!(depth == 0 && words[i].Upper == ",") && !(depth < 0)) continue;
      // An empty item such as "( ," or "()" is refused.
      if (item == i) throw EOciError(OraMissingOption);
      // `column` stays out of range when the item's first word names no attribute; the item is
      // then a table constraint.
      std::size_t column = type->Attributes.size();
      for (std::size_t a = 0; a < type->Attributes.size(); ++a)
        if (type->Attributes[a].Name == words[item].Upper) column = a;
      // For an attribute, its name is dropped and the rest is appended to its column: "NAME NOT
      // NULL" adds " NOT NULL". A table constraint such as "PRIMARY KEY (ID)" is kept whole after
      // the columns.
      const std::string text = WordsText(sql, words, column < columns.size() ? item + 1 : item, i);
      if (column < columns.size())
        columns[column] += " " + text;
      else
        constraints += ", " + text;
      item = i + 1;
    }
    at = end;
  }
  std::set<std::string> stored;
  // After the list, only NESTED TABLE clauses may remain; any other leftover text is a missing
  // option.
  const std::string rest = WithoutNestedTableClauses(sql, words, at, stored);
  if (rest.find_first_not_of(" \t\r\n") != std::string::npos) throw EOciError(OraMissingOption);
  std::vector<std::string> nested;
  // Every nested table in the type, at any attribute depth, must have its clause; this is checked
  // before anything is created.
  AddNestedTablePaths(database, *type, std::string(), nested);
  CheckNestedTableStorage(nested, stored);

  std::string create = "CREATE TABLE " + QuotedIdentifier(table) + " (";
  for (std::size_t i = 0; i < columns.size(); ++i)
    create += (i == 0 ? "" : ", ") + columns[i];
  // Each entry in `constraints` already starts with ", ", so it follows the last column directly.
  create += constraints + ")";

  CreateCatalogue(database);
  const std::string quoted = QuotedText(table);
  // The savepoint makes the table, its catalogue row and both triggers appear together or not at
  // all. ROLLBACK TO leaves the savepoint open, so RELEASE follows it before the error is
  // rethrown.
  database.Execute("SAVEPOINT OCIEMU_OBJECT_TABLE");
  try {
    database.Execute(create);
    // Clears OIDs left by an earlier table of this name whose triggers went with it. Otherwise
    // their ROW_IDs would pair new rows with old OIDs.
    database.Execute("DELETE FROM OCIEMU_OIDS WHERE TABLE_NAME = " + quoted);
    // INSERT OR REPLACE overwrites a leftover row with the same TABLE_NAME, its primary key.
    database.Execute("INSERT OR REPLACE INTO OCIEMU_OBJECT_TABLES VALUES (" + quoted + ", " +
                     QuotedText(database.State().Account) + ", " + QuotedText(type->Schema) + ", " +
                     QuotedText(type->Name) + ")");
    // Each new row gets 16 random bytes as its OID, keyed by its rowid. Because OID is UNIQUE, a
    // repeated random value makes the insert fail.
    database.Execute("CREATE TRIGGER " + QuotedIdentifier(InsertTrigger(table)) + " AFTER INSERT ON " +
                     QuotedIdentifier(table) + " BEGIN INSERT OR REPLACE INTO OCIEMU_OIDS VALUES (" + quoted +
                     ", NEW.ROWID, RANDOMBLOB(16)); END");
    // The delete trigger pairs with InsertTrigger's "_I" name and removes only this table's row.
    database.Execute("CREATE TRIGGER " + QuotedIdentifier("OCIEMU_OID_" + table + "_D") +
                     " AFTER DELETE ON " + QuotedIdentifier(table) +
                     " BEGIN DELETE FROM OCIEMU_OIDS WHERE TABLE_NAME = " + quoted +
                     " AND ROW_ID = OLD.ROWID; END");
    database.Execute("RELEASE OCIEMU_OBJECT_TABLE");
  } catch (...) {
    database.Execute("ROLLBACK TO OCIEMU_OBJECT_TABLE");
    database.Execute("RELEASE OCIEMU_OBJECT_TABLE");
    throw;
  }
}

// The type name of a column declared "NAME" or "REF NAME".
struct TDeclaredName {
  // True when the declaration begins "REF ".
  bool Ref = false;
  std::string Name;
};

// Upper-cases and trims trailing spaces: "ref t_person" gives Ref true and Name "T_PERSON". Names
// with spaces, parentheses, dots, commas or quotes give nothing, so "VARCHAR2(30)" and "S.T" are
// not named types.
std::optional<TDeclaredName> DeclaredName(std::string_view declared) {
  std::string text = UpperText(declared);
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  TDeclaredName name;
  name.Ref = text.rfind("REF ", 0) == 0;
  // After the trim, a "REF " prefix always has a non-space after it, since a bare "REF" no longer
  // matches "REF ".
  name.Name = name.Ref ? text.substr(text.find_first_not_of(' ', 3)) : text;
  if (name.Name.empty() || name.Name.find_first_of(" ().,\"") != std::string::npos) return std::nullopt;
  return name;
}

// The owners of the types of that name.
std::vector<std::string> TypeOwners(sqlite3* db, const std::string& name) {
  // Every owner of the name, the schema-wide '' included; empty before any type exists.
  std::vector<std::string> owners;
  if (!SchemaHas(db, "OCIEMU_TYPES")) return owners;
  const TSqliteStatement stmt = PrepareChecked(db, "SELECT OWNER FROM OCIEMU_TYPES WHERE NAME = ?1");
  BindText(stmt.get(), 1, name);
  while (sqlite3_step(stmt.get()) == SQLITE_ROW)
    owners.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
  return owners;
}

} // namespace

// Words are CREATE TABLE name, or CREATE TABLE schema . name, which moves the name to index 4. An
// OF right after the name makes an object table.
void RunCreateTable(TDatabase& database, std::string_view sql, const std::vector<TWord>& words) {
  std::size_t nameAt = 2;
  if (words.size() > 4 && words[3].Upper == ".") nameAt = 4;
  if (words.size() > nameAt + 1 && words[nameAt + 1].Upper == "OF") {
    CreateObjectTable(database, sql, words, nameAt, nameAt + 1);
    return;
  }
  const std::size_t open = nameAt + 1;
  std::string text(sql);
  // Only a "(" column list is checked and stripped; any other form, such as CREATE TABLE ... AS
  // SELECT, goes to the translator unchanged.
  if (open < words.size() && words[open].Upper == "(") {
    CheckColumnTypes(database, words, open);
    const std::size_t after = AfterClose(words, open);
    std::set<std::string> stored;
    // Keeps the text through the column list, then the rest with its NESTED TABLE clauses removed.
    text = std::string(sql.substr(0, after < words.size() ? words[after].Offset : sql.size())) +
           WithoutNestedTableClauses(sql, words, after, stored);
    CheckNestedTableStorage(ColumnNestedTables(database, words, open), stored);
  }
  database.Execute(TranslateSql(text, database.Handle(), database.State()).Sql);
}

std::optional<TObjectTable> FindObjectTable(sqlite3* db, const std::string& account,
                                            const std::string& table) {
  // No catalogue or no insert trigger means no object table; a catalogue row left by a dropped
  // table answers nothing.
  if (!SchemaHas(db, "OCIEMU_OBJECT_TABLES") || !SchemaHas(db, InsertTrigger(table))) return std::nullopt;
  const TSqliteStatement stmt = PrepareChecked(
      db, "SELECT OWNER, TYPE_OWNER, TYPE_NAME FROM OCIEMU_OBJECT_TABLES WHERE TABLE_NAME = ?1");
  BindText(stmt.get(), 1, table);
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
  const auto text = [&](int column) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), column)));
  };
  // The type is looked up by its stored TYPE_OWNER as `account` sees it; if the type is gone, the
  // table is not reported.
  std::optional<TObjectType> type = FindObjectType(db, account, text(1), text(2));
  if (!type) return std::nullopt;
  return TObjectTable{text(0), std::move(*type)};
}

bool TypeHasObjectTables(sqlite3* db, const std::string& owner, const std::string& name) {
  if (!SchemaHas(db, "OCIEMU_OBJECT_TABLES")) return false;
  // The join with SQLITE_SCHEMA counts only tables whose insert trigger still exists, naming it as
  // InsertTrigger does.
  const TSqliteStatement stmt =
      PrepareChecked(db, "SELECT 1 FROM OCIEMU_OBJECT_TABLES T, SQLITE_SCHEMA M WHERE "
                         "M.NAME = 'OCIEMU_OID_' || T.TABLE_NAME || '_I' AND "
                         "T.TYPE_OWNER = ?1 AND T.TYPE_NAME = ?2");
  BindText(stmt.get(), 1, owner);
  BindText(stmt.get(), 2, name);
  return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

bool IsObjectDeclaration(sqlite3* db, std::string_view declared) {
  const std::optional<TDeclaredName> name = DeclaredName(declared);
  // Any owner counts, so no session account is needed.
  return name && !TypeOwners(db, name->Name).empty();
}

bool ObjectColumnType(sqlite3* db, const std::string& account, std::string_view declared, TColumnType& type) {
  const std::optional<TDeclaredName> name = DeclaredName(declared);
  if (!name) return false;
  const bool ref = name->Ref;
  // The account's own lookup comes first, then a unique owner elsewhere. With two or more other
  // owners and none the account finds, the answer is false.
  std::optional<TObjectType> named = FindObjectType(db, account, std::string(), name->Name);
  // Tables are the whole database's, types their owners': a column of
  // another account's type is of the one type of its name.
  if (const std::vector<std::string> owners = TypeOwners(db, name->Name); !named && owners.size() == 1)
    named = FindObjectType(db, account, owners.front(), name->Name);
  // A REF must point to an object type; a REF declared to a collection gives false.
  if (!named || (ref && named->TypeCode != TypeCodeObject)) return false;
  type = NamedColumnType(*named, ref);
  return true;
}

TColumnType NamedColumnType(const TObjectType& type, bool ref) {
  // Precision and scale are 0; the size is RefDataSize for a REF and 0 for a named type.
  return TColumnType{ref ? OraTypeRef : OraTypeNamed, ref ? RefDataSize : 0, 0, 0, type.Schema, type.Name};
}

TTypeAttribute ColumnDeclaration(const TColumnType& type) {
  // Only the data type and the type's schema and name are set; size, precision, scale and Name
  // keep their defaults.
  TTypeAttribute declared;
  declared.DataType = type.DataType;
  declared.TypeSchema = type.TypeSchema;
  declared.TypeName = type.TypeName;
  return declared;
}
