#include "oci-emulator/oci/ResultColumns.h"

#include "oci-emulator/server/ObjectTables.h"
#include "oci-emulator/sql/NlsDates.h"

namespace {

TColumnType ValueColumn(sqlite3_stmt* stmt, int column) {
  const int stored = sqlite3_column_type(stmt, column);
  if (stored == SQLITE_INTEGER || stored == SQLITE_FLOAT) return DefaultNumberColumn();
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  TDateParts date;
  if (stored == SQLITE_TEXT && DatePartsFromStored(text, date)) return {OraTypeDate, 7, 0, 0};
  return DefaultTextColumn();
}

} // namespace

namespace {

bool KnownColumnType(sqlite3_stmt* stmt, int column,
                     const std::map<std::string, TColumnType>& expressionTypes, const std::string& account,
                     TColumnType& type) {
  const char* declared = sqlite3_column_decltype(stmt, column);
  if (declared != nullptr && (ColumnTypeFromDeclared(declared, type) ||
                              ObjectColumnType(sqlite3_db_handle(stmt), account, declared, type)))
    return true;
  const auto known = expressionTypes.find(sqlite3_column_name(stmt, column));
  if (known == expressionTypes.end()) return false;
  type = known->second;
  return true;
}

} // namespace

TColumnType ResultColumnType(sqlite3_stmt* stmt, int column,
                             const std::map<std::string, TColumnType>& expressionTypes,
                             const std::string& account, bool onRow) {
  TColumnType type;
  if (KnownColumnType(stmt, column, expressionTypes, account, type)) return type;
  return onRow ? ValueColumn(stmt, column) : DefaultTextColumn();
}

bool IsTypedWithoutRow(sqlite3_stmt* stmt, int column,
                       const std::map<std::string, TColumnType>& expressionTypes,
                       const std::string& account) {
  TColumnType type;
  return KnownColumnType(stmt, column, expressionTypes, account, type);
}

bool IsObjectColumn(const TColumnType& type) {
  return type.DataType == OraTypeNamed || type.DataType == OraTypeRef;
}

EOciError ObjectDefineRefused(const TColumnType& type) {
  return EOciError(OraInconsistentTypes, "inconsistent datatypes: expected " +
                                             std::string(type.DataType == OraTypeRef ? "REF " : "") +
                                             type.TypeSchema + "." + type.TypeName + " got another type");
}
