#include "oci-emulator/server/ObjectTables.h"

#include "oci-emulator/server/ColumnChecks.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/SqliteStatement.h"
#include "oci-emulator/sql/Numbers.h"
#include "oci-emulator/sql/OracleFunctions.h"
#include "oci-emulator/sql/SqlTranslate.h"
#include "oci-emulator/sql/SqlValues.h"
#include "oci-emulator/sql/TextCase.h"

#include <cmath>
#include <cstring>

namespace {

// What describe answers for the data size of a REF column: the size of the
// server's unscoped REF. A column of a named type has no fixed size.
constexpr int RefDataSize = 36;

std::string Quoted(const std::string& name, char quote) {
  std::string text(1, quote);
  for (char c : name)
    text += c == quote ? std::string(2, c) : std::string(1, c);
  return text + quote;
}

TSqliteStatement Prepared(sqlite3* db, const std::string& sql) {
  int rc = SQLITE_OK;
  TSqliteStatement stmt = PrepareStatement(db, sql, rc);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  return stmt;
}

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

bool TableExists(sqlite3* db, const std::string& name) {
  const TSqliteStatement stmt = Prepared(db, "SELECT 1 FROM SQLITE_SCHEMA WHERE NAME = ?1");
  BindText(stmt.get(), 1, name);
  return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

void CreateCatalogue(TDatabase& database) {
  database.Execute(
      "CREATE TABLE IF NOT EXISTS OCIEMU_OBJECT_TABLES (TABLE_NAME TEXT PRIMARY KEY, OWNER TEXT NOT "
      "NULL, TYPE_OWNER TEXT NOT NULL, TYPE_NAME TEXT NOT NULL)");
  database.Execute(
      "CREATE TABLE IF NOT EXISTS OCIEMU_OIDS (TABLE_NAME TEXT NOT NULL, ROW_ID INTEGER NOT NULL, "
      "OID BLOB NOT NULL UNIQUE, PRIMARY KEY (TABLE_NAME, ROW_ID))");
}

std::string InsertTrigger(const std::string& table) {
  return "OCIEMU_OID_" + table + "_I";
}

// The declaration of a column that keeps an attribute.
std::string AttributeDeclaration(const TTypeAttribute& attribute) {
  switch (attribute.DataType) {
  case OraTypeVarchar2:
    return "VARCHAR2(" + std::to_string(attribute.DataSize) + ")";
  case OraTypeChar:
    return "CHAR(" + std::to_string(attribute.DataSize) + ")";
  case OraTypeNumber:
    if (attribute.Precision <= 0) return "NUMBER";
    return "NUMBER(" + std::to_string(attribute.Precision) + "," + std::to_string(attribute.Scale) + ")";
  case OraTypeDate:
    return "DATE";
  case OraTypeRef:
    return "REF " + attribute.TypeName;
  default:
    return attribute.TypeName;
  }
}

// The text of words [from, to) as written.
std::string WordsText(std::string_view sql, const std::vector<TWord>& words, std::size_t from,
                      std::size_t to) {
  if (from >= to) return {};
  const std::size_t end = to < words.size() ? words[to].Offset : sql.size();
  std::string text(sql.substr(words[from].Offset, end - words[from].Offset));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t'))
    text.pop_back();
  return text;
}

// The word after a matching parenthesis: open is the index of a "(".
std::size_t AfterClose(const std::vector<TWord>& words, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < words.size(); ++i) {
    depth += words[i].Upper == "(" ? 1 : words[i].Upper == ")" ? -1 : 0;
    if (depth == 0) return i + 1;
  }
  throw EOciError(OraMissingOption);
}

// Drops NESTED TABLE c STORE AS s [RETURN [AS] LOCATOR|VALUE] clauses from
// words [from, end) of sql; the rest stays as written.
std::string WithoutNestedTableClauses(std::string_view sql, const std::vector<TWord>& words,
                                      std::size_t from) {
  std::string text;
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
    ++at; // the column
    expect("STORE");
    expect("AS");
    if (at >= words.size()) throw EOciError(OraMissingOption);
    ++at; // the storage table
    if (at < words.size() && words[at].Upper == "RETURN") {
      ++at;
      if (at < words.size() && words[at].Upper == "AS") ++at;
      if (at >= words.size() || (words[at].Upper != "LOCATOR" && words[at].Upper != "VALUE"))
        throw EOciError(OraMissingOption);
      ++at;
    }
    text += sql.substr(kept, words[i].Offset - kept);
    kept = at < words.size() ? words[at].Offset : sql.size();
    i = at - 1;
  }
  return text + std::string(sql.substr(kept));
}

// The type a column declaration of a relational table names: REF t must name
// an object type.
void CheckColumnTypes(TDatabase& database, const std::vector<TWord>& words, std::size_t open) {
  const std::size_t close = AfterClose(words, open) - 1;
  int depth = 0;
  for (std::size_t i = open + 1; i < close; ++i) {
    depth += words[i].Upper == "(" ? 1 : words[i].Upper == ")" ? -1 : 0;
    if (depth != 0 || words[i].Upper != "REF" || i + 1 >= close) continue;
    const std::optional<TObjectType> target = FindObjectType(database, std::string(), words[i + 1].Upper);
    if (!target || target->TypeCode != TypeCodeObject) throw EOciError(OraInvalidDatatype);
  }
}

void CreateObjectTable(TDatabase& database, std::string_view sql, const std::vector<TWord>& words,
                       std::size_t nameAt, std::size_t ofAt) {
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
  if (!type || type->TypeCode != TypeCodeObject) throw EOciError(OraInvalidDatatype);

  std::vector<std::string> columns;
  for (const TTypeAttribute& attribute : type->Attributes)
    columns.push_back(Quoted(attribute.Name, '"') + " " + AttributeDeclaration(attribute));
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
      if (!(depth == 0 && words[i].Upper == ",") && !(depth < 0)) continue;
      if (item == i) throw EOciError(OraMissingOption);
      std::size_t column = type->Attributes.size();
      for (std::size_t a = 0; a < type->Attributes.size(); ++a)
        if (type->Attributes[a].Name == words[item].Upper) column = a;
      const std::string text = WordsText(sql, words, column < columns.size() ? item + 1 : item, i);
      if (column < columns.size())
        columns[column] += " " + text;
      else
        constraints += ", " + text;
      item = i + 1;
    }
    at = end;
  }
  const std::string rest = WithoutNestedTableClauses(sql, words, at);
  if (rest.find_first_not_of(" \t\r\n") != std::string::npos) throw EOciError(OraMissingOption);

  std::string create = "CREATE TABLE " + Quoted(table, '"') + " (";
  for (std::size_t i = 0; i < columns.size(); ++i)
    create += (i == 0 ? "" : ", ") + columns[i];
  create += constraints + ")";

  CreateCatalogue(database);
  const std::string quoted = Quoted(table, '\'');
  database.Execute("SAVEPOINT OCIEMU_OBJECT_TABLE");
  try {
    database.Execute(create);
    database.Execute("DELETE FROM OCIEMU_OIDS WHERE TABLE_NAME = " + quoted);
    database.Execute("INSERT OR REPLACE INTO OCIEMU_OBJECT_TABLES VALUES (" + quoted + ", " +
                     Quoted(database.State().Account, '\'') + ", " + Quoted(type->Schema, '\'') + ", " +
                     Quoted(type->Name, '\'') + ")");
    database.Execute("CREATE TRIGGER " + Quoted(InsertTrigger(table), '"') + " AFTER INSERT ON " +
                     Quoted(table, '"') + " BEGIN INSERT OR REPLACE INTO OCIEMU_OIDS VALUES (" + quoted +
                     ", NEW.ROWID, RANDOMBLOB(16)); END");
    database.Execute("CREATE TRIGGER " + Quoted("OCIEMU_OID_" + table + "_D", '"') + " AFTER DELETE ON " +
                     Quoted(table, '"') + " BEGIN DELETE FROM OCIEMU_OIDS WHERE TABLE_NAME = " + quoted +
                     " AND ROW_ID = OLD.ROWID; END");
    database.Execute("RELEASE OCIEMU_OBJECT_TABLE");
  } catch (...) {
    database.Execute("ROLLBACK TO OCIEMU_OBJECT_TABLE");
    database.Execute("RELEASE OCIEMU_OBJECT_TABLE");
    throw;
  }
}

// ---- values between SQL and value trees

TObjectValue NumberValue(const std::variant<sqlite3_int64, double>& number) {
  if (const auto* integer = std::get_if<sqlite3_int64>(&number)) return TObjectValue::MakeInteger(*integer);
  const double real = std::get<double>(number);
  if (std::nearbyint(real) == real && std::fabs(real) < 9.2e18)
    return TObjectValue::MakeInteger(static_cast<std::int64_t>(real));
  return TObjectValue::MakeReal(real);
}

std::string_view BlobOf(sqlite3_value* value) {
  return {static_cast<const char*>(sqlite3_value_blob(value)),
          static_cast<std::size_t>(sqlite3_value_bytes(value))};
}

std::string TypeText(const TTypeAttribute& declared) {
  if (declared.DataType == OraTypeRef) return "REF " + declared.TypeSchema + "." + declared.TypeName;
  return declared.TypeSchema + "." + declared.TypeName;
}

// An SQL value given for a place of the declared type, converted as Oracle
// converts a constructor's argument.
TObjectValue ArgumentValue(sqlite3_value* value, const TTypeAttribute& declared, TTypeCache& types,
                           const TSessionState& session) {
  if (sqlite3_value_type(value) == SQLITE_NULL) return TObjectValue::MakeNull();
  const bool blob = sqlite3_value_type(value) == SQLITE_BLOB;
  switch (declared.DataType) {
  case OraTypeVarchar2:
  case OraTypeChar: {
    if (blob) throw EOciError(OraInconsistentTypes, "inconsistent datatypes: expected CHAR got BINARY");
    std::string text = TextOf(value);
    if (text.empty()) return TObjectValue::MakeNull();
    if (declared.DataType == OraTypeChar && text.size() < std::size_t(declared.DataSize))
      text.append(std::size_t(declared.DataSize) - text.size(), ' ');
    return TObjectValue::MakeText(std::move(text));
  }
  case OraTypeNumber:
    return NumberValue(ColumnNumberValue(value, declared.Precision, declared.Scale));
  case OraTypeDate: {
    TDateParts date;
    if (!IsStoredDate(value, date)) {
      if (sqlite3_value_type(value) != SQLITE_TEXT)
        throw EOciError(OraInconsistentTypes, "inconsistent datatypes: expected DATE got NUMBER");
      date = ParseDate(TextOf(value), session.DateFormat, session.DateLanguage);
    }
    return TObjectValue::MakeDate(StoredDateText(date));
  }
  default:
    break;
  }
  const EOciError inconsistent(OraInconsistentTypes, "inconsistent datatypes: expected " +
                                                         TypeText(declared) + " got " +
                                                         (blob ? "another type" : "a scalar value"));
  if (!blob) throw inconsistent;
  try {
    return DecodeValue(BlobOf(value), declared, types);
  } catch (const EOciError& error) {
    if (error.Number() == OraImageNotWellFormed) throw inconsistent;
    throw;
  }
}

// A value as a column of its declared type keeps it.
void ResultValue(sqlite3_context* context, const TObjectValue& value, const TTypeAttribute& declared,
                 TTypeCache& types) {
  switch (value.Kind) {
  case TObjectValue::TKind::Null:
    return sqlite3_result_null(context);
  case TObjectValue::TKind::Integer:
    return sqlite3_result_int64(context, value.Integer);
  case TObjectValue::TKind::Real:
    return sqlite3_result_double(context, value.Real);
  case TObjectValue::TKind::Text:
  case TObjectValue::TKind::Date:
    return sqlite3_result_text64(context, value.Text.data(), value.Text.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
  default: {
    const std::string stored = EncodeValue(value, declared, types);
    return sqlite3_result_blob64(context, stored.data(), stored.size(), SQLITE_TRANSIENT);
  }
  }
}

void BindValue(sqlite3_stmt* stmt, int index, const TObjectValue& value, const TTypeAttribute& declared,
               TTypeCache& types) {
  switch (value.Kind) {
  case TObjectValue::TKind::Null:
    sqlite3_bind_null(stmt, index);
    return;
  case TObjectValue::TKind::Integer:
    sqlite3_bind_int64(stmt, index, value.Integer);
    return;
  case TObjectValue::TKind::Real:
    sqlite3_bind_double(stmt, index, value.Real);
    return;
  case TObjectValue::TKind::Text:
  case TObjectValue::TKind::Date:
    sqlite3_bind_text64(stmt, index, value.Text.data(), value.Text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return;
  default: {
    const std::string stored = EncodeValue(value, declared, types);
    sqlite3_bind_blob64(stmt, index, stored.data(), stored.size(), SQLITE_TRANSIENT);
    return;
  }
  }
}

// A column of an object table's row as the value of its attribute.
TObjectValue StoredAttribute(sqlite3_value* value, const TTypeAttribute& declared, TTypeCache& types) {
  switch (sqlite3_value_type(value)) {
  case SQLITE_NULL:
    return TObjectValue::MakeNull();
  case SQLITE_INTEGER:
    return TObjectValue::MakeInteger(sqlite3_value_int64(value));
  case SQLITE_FLOAT:
    return TObjectValue::MakeReal(sqlite3_value_double(value));
  case SQLITE_BLOB:
    return DecodeValue(BlobOf(value), declared, types);
  default:
    if (declared.DataType == OraTypeDate) return TObjectValue::MakeDate(TextOf(value));
    return TObjectValue::MakeText(TextOf(value));
  }
}

// OCIEMU_OBJECT(owner, type, arguments...)
void SqlObject(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc < 2) throw EOciError(OraArgumentCount);
  const TSessionState& session = SessionOf(context);
  TTypeCache types(sqlite3_context_db_handle(context), session.Account);
  const TObjectType& type = types.Type(TextOf(argv[0]), TextOf(argv[1]));
  const auto count = static_cast<std::size_t>(argc - 2);
  const bool object = type.TypeCode == TypeCodeObject;
  if (object && count != type.Attributes.size()) throw EOciError(OraConstructorArguments);
  std::vector<TObjectValue> items;
  for (std::size_t i = 0; i < count; ++i)
    items.push_back(
        ArgumentValue(argv[i + 2], object ? type.Attributes[i] : type.Attributes.front(), types, session));
  const TObjectValue value =
      object ? TObjectValue::MakeObject(std::move(items)) : TObjectValue::MakeCollection(std::move(items));
  const std::string stored = EncodeValue(value, NamedTypeDeclaration(type), types);
  sqlite3_result_blob64(context, stored.data(), stored.size(), SQLITE_TRANSIENT);
}

// OCIEMU_MAKE_REF(type owner, type, table owner, table, oid)
void SqlMakeRef(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[4]) == SQLITE_NULL) return sqlite3_result_null(context);
  TRefValue ref{TextOf(argv[2]), TextOf(argv[3]), {}};
  const std::string_view oid = BlobOf(argv[4]);
  if (oid.size() != ref.Oid.size()) throw EOciError(OraImageNotWellFormed);
  std::memcpy(ref.Oid.data(), oid.data(), oid.size());
  TTypeCache types(sqlite3_context_db_handle(context), SessionOf(context).Account);
  const TObjectType& type = types.Type(TextOf(argv[0]), TextOf(argv[1]));
  const std::string stored = EncodeValue(TObjectValue::MakeRef(std::move(ref)), RefDeclaration(type), types);
  sqlite3_result_blob64(context, stored.data(), stored.size(), SQLITE_TRANSIENT);
}

// OCIEMU_ATTRIBUTE(value, owner, type, position): the value stands for all
// the attributes, so anything but an object is too few values.
void SqlAttribute(sqlite3_context* context, int, sqlite3_value** argv) {
  const int kind = sqlite3_value_type(argv[0]);
  if (kind != SQLITE_BLOB && kind != SQLITE_NULL) throw EOciError(OraNotEnoughValues);
  TTypeCache types(sqlite3_context_db_handle(context), SessionOf(context).Account);
  const TObjectType& type = types.Type(TextOf(argv[1]), TextOf(argv[2]));
  const TObjectValue object = ArgumentValue(argv[0], NamedTypeDeclaration(type), types, SessionOf(context));
  const sqlite3_int64 position = sqlite3_value_int64(argv[3]);
  if (object.IsNull() || position < 1 || std::size_t(position) > object.Items.size())
    return sqlite3_result_null(context);
  ResultValue(context, object.Items[position - 1], type.Attributes[position - 1], types);
}

// OCIEMU_CHECK_OBJECT(value, declared): a value for a column declared as a
// named type or REF must be one of that type.
void SqlCheckObject(sqlite3_context* context, int, sqlite3_value** argv) {
  sqlite3_result_null(context);
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  const TSessionState& session = SessionOf(context);
  sqlite3* db = sqlite3_context_db_handle(context);
  TColumnType type;
  if (!ObjectColumnType(db, session.Account, TextOf(argv[1]), type)) return;
  TTypeCache types(db, session.Account);
  ArgumentValue(argv[0], ColumnDeclaration(type), types, session);
}

// The row of an object table a REF names: its table's type and the
// statement's parameter 1 and 2 bound to the table and OID.
std::string RowOfRef(const std::string& table) {
  return "_ROWID_ = (SELECT ROW_ID FROM OCIEMU_OIDS WHERE TABLE_NAME = " + Quoted(table, '\'') +
         " AND OID = ?1)";
}

TObjectType RefTableType(TDatabase& database, const TRefValue& ref) {
  std::optional<TObjectTable> table = FindObjectTable(database.Handle(), database.State().Account, ref.Table);
  if (!table) throw EOciError(OraObjectDoesNotExist);
  return std::move(table->Type);
}

void BindOid(sqlite3_stmt* stmt, const TRefValue& ref) {
  sqlite3_bind_blob(stmt, 1, ref.Oid.data(), static_cast<int>(ref.Oid.size()), SQLITE_TRANSIENT);
}

// The type name of a column declared "NAME" or "REF NAME".
struct TDeclaredName {
  bool Ref = false;
  std::string Name;
};

std::optional<TDeclaredName> DeclaredName(std::string_view declared) {
  std::string text = UpperText(declared);
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  TDeclaredName name;
  name.Ref = text.rfind("REF ", 0) == 0;
  name.Name = name.Ref ? text.substr(text.find_first_not_of(' ', 3)) : text;
  if (name.Name.empty() || name.Name.find_first_of(" ().,\"") != std::string::npos) return std::nullopt;
  return name;
}

} // namespace

void RunCreateTable(TDatabase& database, std::string_view sql, const std::vector<TWord>& words) {
  std::size_t nameAt = 2;
  if (words.size() > 4 && words[3].Upper == ".") nameAt = 4;
  if (words.size() > nameAt + 1 && words[nameAt + 1].Upper == "OF") {
    CreateObjectTable(database, sql, words, nameAt, nameAt + 1);
    return;
  }
  const std::size_t open = nameAt + 1;
  std::string text(sql);
  if (open < words.size() && words[open].Upper == "(") {
    CheckColumnTypes(database, words, open);
    const std::size_t after = AfterClose(words, open);
    text = std::string(sql.substr(0, after < words.size() ? words[after].Offset : sql.size())) +
           WithoutNestedTableClauses(sql, words, after);
  }
  database.Execute(TranslateSql(text, database.Handle(), database.State()).Sql);
}

std::optional<TObjectTable> FindObjectTable(sqlite3* db, const std::string& account,
                                            const std::string& table) {
  if (!TableExists(db, "OCIEMU_OBJECT_TABLES") || !TableExists(db, InsertTrigger(table))) return std::nullopt;
  const TSqliteStatement stmt =
      Prepared(db, "SELECT OWNER, TYPE_OWNER, TYPE_NAME FROM OCIEMU_OBJECT_TABLES WHERE TABLE_NAME = ?1");
  BindText(stmt.get(), 1, table);
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
  const auto text = [&](int column) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), column)));
  };
  std::optional<TObjectType> type = FindObjectType(db, account, text(1), text(2));
  if (!type) return std::nullopt;
  return TObjectTable{text(0), std::move(*type)};
}

bool TypeHasObjectTables(sqlite3* db, const std::string& owner, const std::string& name) {
  if (!TableExists(db, "OCIEMU_OBJECT_TABLES")) return false;
  const TSqliteStatement stmt = Prepared(db, "SELECT 1 FROM OCIEMU_OBJECT_TABLES T, SQLITE_SCHEMA M WHERE "
                                             "M.NAME = 'OCIEMU_OID_' || T.TABLE_NAME || '_I' AND "
                                             "T.TYPE_OWNER = ?1 AND T.TYPE_NAME = ?2");
  BindText(stmt.get(), 1, owner);
  BindText(stmt.get(), 2, name);
  return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

bool IsObjectDeclaration(sqlite3* db, std::string_view declared) {
  const std::optional<TDeclaredName> name = DeclaredName(declared);
  if (!name || !TableExists(db, "OCIEMU_TYPES")) return false;
  const TSqliteStatement stmt = Prepared(db, "SELECT 1 FROM OCIEMU_TYPES WHERE NAME = ?1");
  BindText(stmt.get(), 1, name->Name);
  return sqlite3_step(stmt.get()) == SQLITE_ROW;
}

bool ObjectColumnType(sqlite3* db, const std::string& account, std::string_view declared, TColumnType& type) {
  const std::optional<TDeclaredName> name = DeclaredName(declared);
  if (!name) return false;
  const bool ref = name->Ref;
  const std::optional<TObjectType> named = FindObjectType(db, account, std::string(), name->Name);
  if (!named || (ref && named->TypeCode != TypeCodeObject)) return false;
  type = NamedColumnType(*named, ref);
  return true;
}

TColumnType NamedColumnType(const TObjectType& type, bool ref) {
  return TColumnType{ref ? OraTypeRef : OraTypeNamed, ref ? RefDataSize : 0, 0, 0, type.Schema, type.Name};
}

TTypeAttribute ColumnDeclaration(const TColumnType& type) {
  TTypeAttribute declared;
  declared.DataType = type.DataType;
  declared.TypeSchema = type.TypeSchema;
  declared.TypeName = type.TypeName;
  return declared;
}

void RegisterObjectFunctions(TDatabase& database) {
  struct TRegistration {
    const char* Name;
    int Args;
    TSqlFunctionBody Call;
  };
  for (const TRegistration& function :
       {TRegistration{"OCIEMU_OBJECT", -1, GuardedSqlFunction<SqlObject>},
        TRegistration{"OCIEMU_MAKE_REF", 5, GuardedSqlFunction<SqlMakeRef>},
        TRegistration{"OCIEMU_ATTRIBUTE", 4, GuardedSqlFunction<SqlAttribute>},
        TRegistration{"OCIEMU_CHECK_OBJECT", 2, GuardedSqlFunction<SqlCheckObject>}}) {
    const int rc = sqlite3_create_function_v2(database.Handle(), function.Name, function.Args, SQLITE_UTF8,
                                              &database.State(), function.Call, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(database.Handle(), rc, 0);
  }
}

TObjectValue FetchedObjectValue(TDatabase& database, sqlite3_value* stored, const TColumnType& type) {
  if (sqlite3_value_type(stored) == SQLITE_NULL) return TObjectValue::MakeNull();
  const TTypeAttribute declared = ColumnDeclaration(type);
  TTypeCache types(&database);
  if (sqlite3_value_type(stored) != SQLITE_BLOB) throw DamagedValue(declared);
  return DecodeValue(BlobOf(stored), declared, types);
}

std::optional<TObjectValue> ObjectByRef(TDatabase& database, const TRefValue& ref) {
  sqlite3* db = database.Handle();
  const std::optional<TObjectTable> table = FindObjectTable(db, database.State().Account, ref.Table);
  if (!table) return std::nullopt;
  const TObjectType* type = &table->Type;
  std::string columns;
  for (const TTypeAttribute& attribute : type->Attributes)
    columns += (columns.empty() ? "" : ", ") + Quoted(attribute.Name, '"');
  const TSqliteStatement stmt =
      Prepared(db, "SELECT " + columns + " FROM " + Quoted(ref.Table, '"') + " WHERE " + RowOfRef(ref.Table));
  BindOid(stmt.get(), ref);
  const int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) throw SqliteError(db, rc, 0);
  TTypeCache types(&database);
  std::vector<TObjectValue> attributes;
  for (std::size_t i = 0; i < type->Attributes.size(); ++i)
    attributes.push_back(
        StoredAttribute(sqlite3_column_value(stmt.get(), static_cast<int>(i)), type->Attributes[i], types));
  return TObjectValue::MakeObject(std::move(attributes));
}

void WriteObjectByRef(TDatabase& database, const TRefValue& ref, const TObjectValue& object) {
  const TObjectType type = RefTableType(database, ref);
  TTypeCache types(&database);
  // The whole value is checked against its type before any of it is written.
  EncodeValue(object, NamedTypeDeclaration(type), types);
  if (object.IsNull()) throw EOciError(OraInconsistentTypes);
  std::string assignments;
  for (std::size_t i = 0; i < type.Attributes.size(); ++i)
    assignments +=
        (i == 0 ? "" : ", ") + Quoted(type.Attributes[i].Name, '"') + " = ?" + std::to_string(i + 2);
  sqlite3* db = database.Handle();
  database.BeginWork();
  const TSqliteStatement stmt = Prepared(db, "UPDATE " + Quoted(ref.Table, '"') + " SET " + assignments +
                                                 " WHERE " + RowOfRef(ref.Table));
  BindOid(stmt.get(), ref);
  for (std::size_t i = 0; i < type.Attributes.size(); ++i)
    BindValue(stmt.get(), static_cast<int>(i + 2), object.Items[i], type.Attributes[i], types);
  const int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_DONE) throw SqliteError(db, rc, 0);
  if (sqlite3_changes(db) == 0) throw EOciError(OraObjectDoesNotExist);
}

void DeleteObjectByRef(TDatabase& database, const TRefValue& ref) {
  RefTableType(database, ref);
  sqlite3* db = database.Handle();
  database.BeginWork();
  const TSqliteStatement stmt =
      Prepared(db, "DELETE FROM " + Quoted(ref.Table, '"') + " WHERE " + RowOfRef(ref.Table));
  BindOid(stmt.get(), ref);
  const int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_DONE) throw SqliteError(db, rc, 0);
  if (sqlite3_changes(db) == 0) throw EOciError(OraObjectDoesNotExist);
}

std::string BoundObjectValue(TDatabase& database, const TObjectValue& value, const TTypeAttribute& declared) {
  TTypeCache types(&database);
  return EncodeValue(value, declared, types);
}
