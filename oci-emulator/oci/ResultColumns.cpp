/*
 * Types the columns of a compiled SQLite statement for describe and fetch. A column's declared
 * type comes first, whether a table column's or an object type of the account. Next comes the type
 * the translation recorded under the column's result name. Only then is the value on the current
 * row used. DescribeResultColumns keeps what needs no row (type, name, nullability) and leaves
 * Type empty where UntypedColumnType must decide once a row has been stepped.
 */
#include "oci-emulator/oci/ResultColumns.h"

#include "oci-emulator/server/ObjectTables.h"
#include "oci-emulator/sql/NlsDates.h"
#include "oci-emulator/sql/TextCase.h"

namespace {

// Integer and float storage both become the default number type; stored text that
// DatePartsFromStored accepts is a DATE of length 7; NULL, blob and other text fall to the default
// text type.
TColumnType ValueColumn(sqlite3_stmt* stmt, int column) {
  const int stored = sqlite3_column_type(stmt, column);
  if (stored == SQLITE_INTEGER || stored == SQLITE_FLOAT) return DefaultNumberColumn();
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  TDateParts date;
  if (stored == SQLITE_TEXT && DatePartsFromStored(text, date)) return {OraTypeDate, 7, 0, 0};
  return DefaultTextColumn();
}

} // namespace

std::optional<TColumnType> TypeWithoutRow(sqlite3_stmt* stmt, int column,
                                          const std::map<std::string, TColumnType>& expressionTypes,
                                          const std::string& account) {
  TColumnType type;
  const char* declared = sqlite3_column_decltype(stmt, column);
  // ColumnTypeFromDeclared is tried before ObjectColumnType; a declared name neither accepts falls
  // through to the expression lookup rather than failing.
  if (declared != nullptr && (ColumnTypeFromDeclared(declared, type) ||
                              ObjectColumnType(sqlite3_db_handle(stmt), account, declared, type)))
    return type;
  // The lookup is by exact result-column name, so a name spelt differently from the translation's
  // key finds nothing and needs a row.
  const auto known = expressionTypes.find(sqlite3_column_name(stmt, column));
  if (known == expressionTypes.end()) return std::nullopt;
  return known->second;
}

TColumnType UntypedColumnType(sqlite3_stmt* stmt, int column, bool onRow) {
  // With no row stepped there is no value to inspect, so text is the fallback.
  return onRow ? ValueColumn(stmt, column) : DefaultTextColumn();
}

TColumnType ResultColumnType(sqlite3_stmt* stmt, int column,
                             const std::map<std::string, TColumnType>& expressionTypes,
                             const std::string& account, bool onRow) {
  const std::optional<TColumnType> type = TypeWithoutRow(stmt, column, expressionTypes, account);
  return type ? *type : UntypedColumnType(stmt, column, onRow);
}

std::vector<TResultColumn> DescribeResultColumns(sqlite3_stmt* stmt, int count,
                                                 const std::map<std::string, TColumnType>& expressionTypes,
                                                 const std::set<std::string>& selectListNames,
                                                 const std::string& account) {
  sqlite3* db = sqlite3_db_handle(stmt);
  std::vector<TResultColumn> columns;
  for (int i = 0; i < count; ++i) {
    TResultColumn& column = columns.emplace_back();
    column.Type = TypeWithoutRow(stmt, i, expressionTypes, account);
    const std::string name = sqlite3_column_name(stmt, i);
    // Names listed in selectListNames keep their spelling; any other, e.g. "total", is reported as
    // TOTAL.
    column.Name = selectListNames.count(name) == 1 ? name : UpperText(name);
    // Table and origin names are null for expressions, so only a direct table column can be
    // reported NOT NULL; a failed metadata lookup leaves it nullable.
    const char* table = sqlite3_column_table_name(stmt, i);
    const char* origin = sqlite3_column_origin_name(stmt, i);
    if (table != nullptr && origin != nullptr) {
      int notNull = 0;
      if (sqlite3_table_column_metadata(db, sqlite3_column_database_name(stmt, i), table, origin, nullptr,
                                        nullptr, &notNull, nullptr, nullptr) == SQLITE_OK)
        column.Nullable = notNull == 0;
    }
  }
  return columns;
}

bool IsObjectColumn(const TColumnType& type) {
  return type.DataType == OraTypeNamed || type.DataType == OraTypeRef;
}

EOciError ObjectDefineRefused(const TColumnType& type) {
  return EOciError(OraInconsistentTypes, "inconsistent datatypes: expected " +
                                             std::string(type.DataType == OraTypeRef ? "REF " : "") +
                                             type.TypeSchema + "." + type.TypeName + " got another type");
}
