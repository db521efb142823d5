/*
 * Rebuilds the size triggers of every user table from the schema. Two helpers run a statement or
 * collect one or two text columns of a query. RefreshColumnChecks first drops every OCIEMU_SIZE_
 * trigger, then reads each table's declared column types and writes new triggers for the VARCHAR2
 * and CHAR columns with a positive size.
 */
#include "oci-emulator/ColumnChecks.h"

#include "oci-emulator/ColumnTypes.h"
#include "oci-emulator/Errors.h"
#include "oci-emulator/SqliteStatement.h"

#include <string>
#include <utility>
#include <vector>

namespace {

void Execute(sqlite3* db, const std::string& sql) {
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
}

std::vector<std::string> Column(sqlite3* db, const std::string& sql, const std::string& parameter = "",
                                int column = 0, std::vector<std::string>* second = nullptr) {
  int rc = SQLITE_OK;
  const TSqliteStatement owned = PrepareStatement(db, sql, rc);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  sqlite3_stmt* stmt = owned.get();
  if (!parameter.empty()) sqlite3_bind_text(stmt, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<std::string> values;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    values.emplace_back(text != nullptr ? text : "");
    if (second != nullptr) {
      const auto* other = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column + 1));
      second->emplace_back(other != nullptr ? other : "");
    }
  }
  if (rc != SQLITE_DONE) throw SqliteError(db, rc, 0);
  return values;
}

std::string Quoted(const std::string& name, char quote) {
  std::string text(1, quote);
  for (char c : name)
    text += c == quote ? std::string(2, c) : std::string(1, c);
  return text + quote;
}

} // namespace

void RefreshColumnChecks(sqlite3* db) {
  // Dropping all of them first removes the checks of dropped tables and changed columns; the
  // ESCAPE clause makes the underscores literal.
  for (const std::string& trigger : Column(db, "SELECT NAME FROM SQLITE_SCHEMA WHERE TYPE = 'trigger' AND "
                                               "NAME LIKE 'OCIEMU\\_SIZE\\_%' ESCAPE '\\'"))
    Execute(db, "DROP TRIGGER " + Quoted(trigger, '"'));
  for (const std::string& table :
       Column(db, "SELECT NAME FROM SQLITE_SCHEMA WHERE TYPE = 'table' AND NAME NOT "
                  "LIKE 'sqlite\\_%' ESCAPE '\\' AND NAME NOT LIKE 'OCIEMU\\_%' ESCAPE '\\'")) {
    std::vector<std::string> types;
    const std::vector<std::string> columns =
        Column(db, "SELECT NAME, TYPE FROM PRAGMA_TABLE_INFO(?)", table, 0, &types);
    std::string checks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      TColumnType type;
      if (!ColumnTypeFromDeclared(types[i], type) || type.DataSize <= 0 ||
          (type.DataType != OraTypeVarchar2 && type.DataType != OraTypeChar))
        continue;
      // For a table T with NAME VARCHAR2(10) this builds SELECT OCIEMU_CHECK_SIZE('T', 'NAME',
      // NEW."NAME", 10), adding one call per checked column to the same statement.
      checks += (checks.empty() ? "SELECT " : ", ") + std::string("OCIEMU_CHECK_SIZE(") +
                Quoted(table, '\'') + ", " + Quoted(columns[i], '\'') + ", NEW." + Quoted(columns[i], '"') +
                ", " + std::to_string(type.DataSize) + ")";
    }
    // A table without a checked column gets no triggers.
    if (checks.empty()) continue;
    for (const auto& [suffix, event] :
         {std::pair<const char*, const char*>{"_I", "INSERT"}, {"_U", "UPDATE"}})
      Execute(db, "CREATE TRIGGER " + Quoted("OCIEMU_SIZE_" + table + suffix, '"') + " BEFORE " + event +
                      " ON " + Quoted(table, '"') + " BEGIN " + checks + "; END");
  }
}
