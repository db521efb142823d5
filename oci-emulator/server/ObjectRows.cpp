/*
 * Implements the SQL functions that build, reference, project and check object values inside
 * statements, and the calls through which the client side fetches, pins, flushes, deletes and
 * binds objects. SQL arguments are converted against each declared attribute by ArgumentValue.
 * Values go back out as function results (ResultValue) or statement parameters (BindValue): named
 * types are encoded to a BLOB by EncodeValue, and LOBs are kept as a LOB column keeps them. A REF
 * finds its row through OCIEMU_OIDS (RowOfRef, with BindOid filling parameter 1), and each
 * attribute of an object-table row is one column of it. Writes and deletes start the session's
 * work with BeginWork and do not commit; each call makes its own TTypeCache.
 */
#include "oci-emulator/server/ObjectRows.h"

#include "oci-emulator/server/ColumnChecks.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/ObjectTables.h"
#include "oci-emulator/server/SqliteStatement.h"
#include "oci-emulator/sql/OracleFunctions.h"
#include "oci-emulator/sql/SqlTokens.h"
#include "oci-emulator/sql/SqlValues.h"

#include <cmath>
#include <cstring>

namespace {

// Normalizes a number: a whole double within int64 range becomes an Integer, so 3.0 is kept as 3
// while 2.5 stays Real. The 9.2e18 bound keeps the cast below INT64_MAX, which is about 9.22e18.
TObjectValue NumberValue(const std::variant<sqlite3_int64, double>& number) {
  if (const auto* integer = std::get_if<sqlite3_int64>(&number)) return TObjectValue::MakeInteger(*integer);
  const double real = std::get<double>(number);
  if (std::nearbyint(real) == real && std::fabs(real) < 9.2e18)
    return TObjectValue::MakeInteger(static_cast<std::int64_t>(real));
  return TObjectValue::MakeReal(real);
}

// The view points into SQLite's own buffer and is valid only while the value is unchanged. The
// braced list evaluates sqlite3_value_blob before sqlite3_value_bytes, left to right, so the
// length is read after any conversion to blob.
std::string_view BlobOf(sqlite3_value* value) {
  return {static_cast<const char*>(sqlite3_value_blob(value)),
          static_cast<std::size_t>(sqlite3_value_bytes(value))};
}

// A text given for a BLOB, read as hexadecimal digits, two a byte, as
// Oracle reads it.
std::string BytesOfHex(const std::string& text) {
  // Any character outside 0-9, A-F and a-f raises the invalid hex error. For example, "0aFF"
  // becomes the two bytes 0x0A and 0xFF.
  const auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw EOciError(OraInvalidHexNumber);
  };
  // An odd count of digits is rejected before any byte is made, so "ABC" fails as a whole.
  if (text.size() % 2 != 0) throw EOciError(OraInvalidHexNumber);
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2)
    bytes.push_back(static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1])));
  return bytes;
}

// Used only to word the inconsistent-datatypes message below.
std::string TypeText(const TTypeAttribute& declared) {
  if (declared.DataType == OraTypeRef) return "REF " + declared.TypeSchema + "." + declared.TypeName;
  return declared.TypeSchema + "." + declared.TypeName;
}

// An SQL value given for a place of the declared type, converted as Oracle
// converts a constructor's argument.
TObjectValue ArgumentValue(sqlite3_value* value, const TTypeAttribute& declared, TTypeCache& types,
                           const TSessionState& session) {
  // A NULL of any SQL type becomes a null attribute before any type check.
  if (sqlite3_value_type(value) == SQLITE_NULL) return TObjectValue::MakeNull();
  const bool blob = sqlite3_value_type(value) == SQLITE_BLOB;
  switch (declared.DataType) {
  case OraTypeVarchar2:
  case OraTypeChar: {
    if (blob) throw EOciError(OraInconsistentTypes, "inconsistent datatypes: expected CHAR got BINARY");
    std::string text = TextOf(value);
    // An empty string becomes NULL, as Oracle treats '' as NULL.
    if (text.empty()) return TObjectValue::MakeNull();
    // CHAR values are blank-padded to their declared size: 'ab' for a CHAR(4) becomes "ab  ". Text
    // longer than the size is not cut here.
    if (declared.DataType == OraTypeChar && text.size() < std::size_t(declared.DataSize))
      text.append(std::size_t(declared.DataSize) - text.size(), ' ');
    return TObjectValue::MakeText(std::move(text));
  }
  case OraTypeNumber:
    // ColumnNumberValue applies the declared precision and scale; NumberValue then picks integer
    // or real storage.
    return NumberValue(ColumnNumberValue(value, declared.Precision, declared.Scale));
  case OraTypeDate: {
    TDateParts date;
    // A value already in stored date form is taken as it is. Otherwise only text is parsed, with
    // the session's date format and language, so a number argument fails.
    if (!IsStoredDate(value, date)) {
      if (sqlite3_value_type(value) != SQLITE_TEXT)
        throw EOciError(OraInconsistentTypes, "inconsistent datatypes: expected DATE got NUMBER");
      date = ParseDate(TextOf(value), session.DateFormat, session.DateLanguage);
    }
    return TObjectValue::MakeDate(StoredDateText(date));
  }
  case OraTypeClob:
    if (blob) throw EOciError(OraInconsistentTypes, "inconsistent datatypes: expected CLOB got BLOB");
    // A CLOB takes the text of any non-blob value, numbers included.
    return TObjectValue::MakeLob(TextOf(value));
  case OraTypeBlob:
    // A blob is taken as the BLOB's bytes verbatim, while text is read as hexadecimal.
    if (blob) return TObjectValue::MakeLob(std::string(BlobOf(value)));
    if (sqlite3_value_type(value) != SQLITE_TEXT)
      throw EOciError(OraInconsistentTypes, "inconsistent datatypes: expected BLOB got NUMBER");
    return TObjectValue::MakeLob(BytesOfHex(TextOf(value)));
  default:
    break;
  }
  // For named types and REFs only a blob holding an encoded image can fit. The error is built once
  // so that a scalar and a malformed image both raise the same inconsistent-datatypes error.
  const EOciError inconsistent(OraInconsistentTypes, "inconsistent datatypes: expected " +
                                                         TypeText(declared) + " got " +
                                                         (blob ? "another type" : "a scalar value"));
  if (!blob) throw inconsistent;
  try {
    return DecodeValue(BlobOf(value), declared, types);
  } catch (const EOciError& error) {
    // A blob that is not a well-formed image is reported as the wrong type; any other decode error
    // passes through unchanged.
    if (error.Number() == OraImageNotWellFormed) throw inconsistent;
    throw;
  }
}

// A value as a column of its declared type keeps it.
void ResultValue(sqlite3_context* context, const TObjectValue& value, const TTypeAttribute& declared,
                 TTypeCache& types) {
  // Null, number and text kinds map to their SQLite result types. Kinds not listed here (objects,
  // collections, REFs) are encoded to a blob by the default branch.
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
  case TObjectValue::TKind::Lob:
    // As a LOB column keeps it: a CLOB as text, a BLOB as bytes.
    if (declared.DataType == OraTypeClob)
      return sqlite3_result_text64(context, value.Text.data(), value.Text.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    return sqlite3_result_blob64(context, value.Text.data(), value.Text.size(), SQLITE_TRANSIENT);
  default: {
    const std::string stored = EncodeValue(value, declared, types);
    return sqlite3_result_blob64(context, stored.data(), stored.size(), SQLITE_TRANSIENT);
  }
  }
}

// Same mapping as ResultValue, but to a statement parameter. SQLITE_TRANSIENT makes SQLite copy
// the bytes, which is required because the local string `stored` is destroyed on return.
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
  case TObjectValue::TKind::Lob:
    if (declared.DataType == OraTypeClob)
      sqlite3_bind_text64(stmt, index, value.Text.data(), value.Text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else
      sqlite3_bind_blob64(stmt, index, value.Text.data(), value.Text.size(), SQLITE_TRANSIENT);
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
  // A non-NULL LOB attribute column is taken raw as the LOB's contents, whether SQLite holds it as
  // text or blob; for text, BlobOf yields the text's bytes.
  if (sqlite3_value_type(value) != SQLITE_NULL &&
      (declared.DataType == OraTypeClob || declared.DataType == OraTypeBlob))
    return TObjectValue::MakeLob(std::string(BlobOf(value)));
  switch (sqlite3_value_type(value)) {
  case SQLITE_NULL:
    return TObjectValue::MakeNull();
  case SQLITE_INTEGER:
    return TObjectValue::MakeInteger(sqlite3_value_int64(value));
  case SQLITE_FLOAT:
    return TObjectValue::MakeReal(sqlite3_value_double(value));
  // A blob in a non-LOB attribute is an encoded nested object, collection or REF.
  case SQLITE_BLOB:
    return DecodeValue(BlobOf(value), declared, types);
  default:
    // Stored text of a DATE attribute is kept in its stored form as the Date kind.
    if (declared.DataType == OraTypeDate) return TObjectValue::MakeDate(TextOf(value));
    return TObjectValue::MakeText(TextOf(value));
  }
}

// OCIEMU_OBJECT(owner, type, arguments...)
void SqlObject(sqlite3_context* context, int argc, sqlite3_value** argv) {
  // The owner and the type name are the two required arguments.
  if (argc < 2) throw EOciError(OraArgumentCount);
  const TSessionState& session = SessionOf(context);
  TTypeCache types(sqlite3_context_db_handle(context), session.Account);
  const TObjectType& type = types.Type(TextOf(argv[0]), TextOf(argv[1]));
  const auto count = static_cast<std::size_t>(argc - 2);
  const bool object = type.TypeCode == TypeCodeObject;
  // An object needs exactly one argument per attribute. A collection takes any count, each
  // converted against the element type held in Attributes.front().
  if (object && count != type.Attributes.size()) throw EOciError(OraConstructorArguments);
  std::vector<TObjectValue> items;
  for (std::size_t i = 0; i < count; ++i)
    items.push_back(
        ArgumentValue(argv[i + 2], object ? type.Attributes[i] : type.Attributes.front(), types, session));
  const TObjectValue value =
      object ? TObjectValue::MakeObject(std::move(items)) : TObjectValue::MakeCollection(std::move(items));
  // Encoded with the named type's declaration, so the result is the same blob a column of that
  // type stores.
  const std::string stored = EncodeValue(value, NamedTypeDeclaration(type), types);
  sqlite3_result_blob64(context, stored.data(), stored.size(), SQLITE_TRANSIENT);
}

// OCIEMU_MAKE_REF(type owner, type, table owner, table, oid)
void SqlMakeRef(sqlite3_context* context, int, sqlite3_value** argv) {
  // A NULL OID gives a NULL REF rather than an error.
  if (sqlite3_value_type(argv[4]) == SQLITE_NULL) return sqlite3_result_null(context);
  // The REF records the table's owner and name; the type owner and type passed in choose the REF's
  // declared type.
  TRefValue ref{TextOf(argv[2]), TextOf(argv[3]), {}};
  const std::string_view oid = BlobOf(argv[4]);
  // The OID must be exactly as long as the fixed Oid array; any other length is a malformed image.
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
  // Only a blob or NULL can stand for an object; a scalar raises the not-enough-values error.
  if (kind != SQLITE_BLOB && kind != SQLITE_NULL) throw EOciError(OraNotEnoughValues);
  TTypeCache types(sqlite3_context_db_handle(context), SessionOf(context).Account);
  const TObjectType& type = types.Type(TextOf(argv[1]), TextOf(argv[2]));
  // ArgumentValue both checks the blob against the type and decodes it.
  const TObjectValue object = ArgumentValue(argv[0], NamedTypeDeclaration(type), types, SessionOf(context));
  const sqlite3_int64 position = sqlite3_value_int64(argv[3]);
  // Positions are 1-based, so position 1 reads Items[0]. A null object or a position out of range
  // yields NULL, not an error.
  if (object.IsNull() || position < 1 || std::size_t(position) > object.Items.size())
    return sqlite3_result_null(context);
  ResultValue(context, object.Items[position - 1], type.Attributes[position - 1], types);
}

// OCIEMU_CHECK_OBJECT(value, declared): a value for a column declared as a
// named type or REF must be one of that type.
void SqlCheckObject(sqlite3_context* context, int, sqlite3_value** argv) {
  // The result is set to NULL first. The function's only effect is to throw when the value does
  // not match.
  sqlite3_result_null(context);
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  const TSessionState& session = SessionOf(context);
  sqlite3* db = sqlite3_context_db_handle(context);
  TColumnType type;
  // A declared type that ObjectColumnType does not recognise is not checked.
  if (!ObjectColumnType(db, session.Account, TextOf(argv[1]), type)) return;
  TTypeCache types(db, session.Account);
  // The converted value is discarded; only the throw from ArgumentValue matters.
  ArgumentValue(argv[0], ColumnDeclaration(type), types, session);
}

// The condition that finds the row of the table whose OID is the
// statement's parameter 1 (BindOid).
std::string RowOfRef(const std::string& table) {
  // A subquery maps the OID to the row's rowid through OCIEMU_OIDS; the table name is compared as
  // quoted text.
  return "_ROWID_ = (SELECT ROW_ID FROM OCIEMU_OIDS WHERE TABLE_NAME = " + QuotedText(table) +
         " AND OID = ?1)";
}

// Throws when the REF's table is no object table. ObjectByRef instead returns nothing in that
// case.
TObjectType RefTableType(TDatabase& database, const TRefValue& ref) {
  std::optional<TObjectTable> table = FindObjectTable(database.Handle(), database.State().Account, ref.Table);
  if (!table) throw EOciError(OraObjectDoesNotExist);
  return std::move(table->Type);
}

void BindOid(sqlite3_stmt* stmt, const TRefValue& ref) {
  // Parameter 1 is fixed, matching ?1 in RowOfRef and in RowidOfRef's query.
  sqlite3_bind_blob(stmt, 1, ref.Oid.data(), static_cast<int>(ref.Oid.size()), SQLITE_TRANSIENT);
}

} // namespace

// Each function gets the session state as its user data, which SessionOf reads back. Every body is
// registered through GuardedSqlFunction.
void RegisterObjectFunctions(sqlite3* db, TSessionState& state) {
  struct TRegistration {
    const char* Name;
    int Args;
    TSqlFunctionBody Call;
  };
  // -1 lets OCIEMU_OBJECT take any argument count. The other functions have fixed counts, so their
  // bodies can index argv directly.
  for (const TRegistration& function :
       {TRegistration{"OCIEMU_OBJECT", -1, GuardedSqlFunction<SqlObject>},
        TRegistration{"OCIEMU_MAKE_REF", 5, GuardedSqlFunction<SqlMakeRef>},
        TRegistration{"OCIEMU_ATTRIBUTE", 4, GuardedSqlFunction<SqlAttribute>},
        TRegistration{"OCIEMU_CHECK_OBJECT", 2, GuardedSqlFunction<SqlCheckObject>}}) {
    const int rc = sqlite3_create_function_v2(db, function.Name, function.Args, SQLITE_UTF8, &state,
                                              function.Call, nullptr, nullptr, nullptr);
    // A failed registration throws at once, and functions registered before it stay registered.
    if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  }
}

TObjectValue FetchedObjectValue(sqlite3* db, const std::string& account, sqlite3_value* stored,
                                const TColumnType& type) {
  // A stored NULL is a null object. Any other non-blob value is reported as damaged for its
  // declared type.
  if (sqlite3_value_type(stored) == SQLITE_NULL) return TObjectValue::MakeNull();
  const TTypeAttribute declared = ColumnDeclaration(type);
  TTypeCache types(db, account);
  if (sqlite3_value_type(stored) != SQLITE_BLOB) throw DamagedValue(declared);
  return DecodeValue(BlobOf(stored), declared, types);
}

std::optional<TObjectValue> ObjectByRef(TDatabase& database, const TRefValue& ref) {
  sqlite3* db = database.Handle();
  const std::optional<TObjectTable> table = FindObjectTable(db, database.State().Account, ref.Table);
  if (!table) return std::nullopt;
  const TObjectType* type = &table->Type;
  std::string columns;
  // Attribute columns are selected in declared order, so result column i pairs with Attributes[i]
  // below.
  for (const TTypeAttribute& attribute : type->Attributes)
    columns += (columns.empty() ? "" : ", ") + QuotedIdentifier(attribute.Name);
  const TSqliteStatement stmt = PrepareChecked(
      db, "SELECT " + columns + " FROM " + QuotedIdentifier(ref.Table) + " WHERE " + RowOfRef(ref.Table));
  BindOid(stmt.get(), ref);
  const int rc = sqlite3_step(stmt.get());
  // No matching row means the OID's row is gone, which gives nothing rather than an error.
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
  // A null object cannot be flushed into a row.
  if (object.IsNull()) throw EOciError(OraInconsistentTypes);
  std::string assignments;
  // Placeholders start at ?2 because ?1 is the OID, so attribute 0 binds to ?2 and attribute 1 to
  // ?3.
  for (std::size_t i = 0; i < type.Attributes.size(); ++i)
    assignments +=
        (i == 0 ? "" : ", ") + QuotedIdentifier(type.Attributes[i].Name) + " = ?" + std::to_string(i + 2);
  sqlite3* db = database.Handle();
  // The session's work is begun before the statement runs.
  database.BeginWork();
  const TSqliteStatement stmt = PrepareChecked(db, "UPDATE " + QuotedIdentifier(ref.Table) + " SET " +
                                                       assignments + " WHERE " + RowOfRef(ref.Table));
  BindOid(stmt.get(), ref);
  for (std::size_t i = 0; i < type.Attributes.size(); ++i)
    BindValue(stmt.get(), static_cast<int>(i + 2), object.Items[i], type.Attributes[i], types);
  const int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_DONE) throw SqliteError(db, rc, 0);
  // Zero changed rows means no row holds that OID, which is reported as a missing object.
  if (sqlite3_changes(db) == 0) throw EOciError(OraObjectDoesNotExist);
}

void DeleteObjectByRef(TDatabase& database, const TRefValue& ref) {
  // Called only to throw when the REF's table is no object table; the returned type is not used.
  RefTableType(database, ref);
  sqlite3* db = database.Handle();
  database.BeginWork();
  const TSqliteStatement stmt =
      PrepareChecked(db, "DELETE FROM " + QuotedIdentifier(ref.Table) + " WHERE " + RowOfRef(ref.Table));
  BindOid(stmt.get(), ref);
  const int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_DONE) throw SqliteError(db, rc, 0);
  // As with a write, zero deleted rows means the OID's row was already gone.
  if (sqlite3_changes(db) == 0) throw EOciError(OraObjectDoesNotExist);
}

void ResolveLobs(sqlite3* db, TObjectValue& value) {
  // A value read through a client's locator is replaced by the LOB's current contents, and its
  // source is dropped so later encoding sees plain bytes. LobContents throws ORA-22922 when that
  // row or value is gone.
  if (value.LobSource) {
    value.Text = LobContents(db, *value.LobSource);
    value.LobSource.reset();
  }
  // Recurses into every item, so LOBs nested at any depth in objects and collections are resolved.
  for (TObjectValue& item : value.Items)
    ResolveLobs(db, item);
}

std::optional<sqlite3_int64> RowidOfRef(TDatabase& database, const TRefValue& ref) {
  const TSqliteStatement stmt =
      PrepareChecked(database.Handle(), "SELECT ROW_ID FROM OCIEMU_OIDS WHERE TABLE_NAME = ?2 AND OID = ?1");
  BindOid(stmt.get(), ref);
  sqlite3_bind_text(stmt.get(), 2, ref.Table.c_str(), -1, SQLITE_TRANSIENT);
  // Any step result other than a row, an error included, yields nothing.
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_int64(stmt.get(), 0);
}

std::string BoundObjectValue(TDatabase& database, const TObjectValue& value, const TTypeAttribute& declared) {
  // A fresh type cache for this one encode; any error comes from EncodeValue.
  TTypeCache types(&database);
  return EncodeValue(value, declared, types);
}
