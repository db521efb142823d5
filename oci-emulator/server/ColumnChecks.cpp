#include "oci-emulator/server/ColumnChecks.h"

#include "oci-emulator/server/ColumnTypes.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/ObjectTables.h"
#include "oci-emulator/sql/Numbers.h"
#include "oci-emulator/sql/SqlValues.h"
#include "oci-emulator/server/SqliteStatement.h"

#include <algorithm>
#include <cmath>

#include <string>
#include <utility>
#include <vector>

namespace {

// Runs a whole statement text without reading rows; any failure is thrown as SqliteError with
// function code 0.
void Execute(sqlite3* db, const std::string& sql) {
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
}

// Returns column `column` of every row as text, with NULL read as "". When `second` is given, the
// next column of each row is appended to it in step, so both vectors have the same length. The
// parameter is bound to ?1 only when it is not empty.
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
  // A step that ends in anything other than the normal end of rows throws, instead of returning a
  // partial list.
  if (rc != SQLITE_DONE) throw SqliteError(db, rc, 0);
  return values;
}

// Doubles each quote character inside the name, which escapes both identifiers ('"') and string
// literals ('\''): a"b quoted with '"' gives "a""b".
std::string Quoted(const std::string& name, char quote) {
  std::string text(1, quote);
  for (char c : name)
    text += c == quote ? std::string(2, c) : std::string(1, c);
  return text + quote;
}

// The call that gives the stored form of `value` in a column of type `type`;
// empty for a type kept as it comes.
std::string StoredValue(const TColumnType& type, const std::string& value) {
  switch (type.DataType) {
  // `value` is pasted in as SQL text, so it must already be a quoted column or a NEW. expression.
  // For example, column "X" of NUMBER(10,2) gives OCIEMU_NUMBER_VALUE("X", 10, 2).
  case OraTypeNumber:
    return "OCIEMU_NUMBER_VALUE(" + value + ", " + std::to_string(type.Precision) + ", " +
           std::to_string(type.Scale) + ")";
  case OraTypeDate:
    return "OCIEMU_DATE_VALUE(" + value + ")";
  case OraTypeChar:
    return "OCIEMU_CHAR_VALUE(" + value + ", " + std::to_string(type.DataSize) + ")";
  case OraTypeBfile:
    return "OCIEMU_BFILE_VALUE(" + value + ")";
  default:
    return {};
  }
}

// Makes two triggers with the same timing, WHEN clause and body: prefix+table+"_I" on INSERT and
// prefix+table+"_U" on UPDATE. `when` is appended right after the table name, so it must be empty
// or begin with a blank.
void CreateTriggers(sqlite3* db, const std::string& table, const char* prefix, const char* timing,
                    const std::string& when, const std::string& body) {
  for (const auto& [suffix, event] : {std::pair<const char*, const char*>{"_I", "INSERT"}, {"_U", "UPDATE"}})
    Execute(db, "CREATE TRIGGER " + Quoted(prefix + table + suffix, '"') + " " + timing + " " + event +
                    " ON " + Quoted(table, '"') + when + " BEGIN " + body + "; END");
}

} // namespace

void RefreshColumnChecks(sqlite3* db) {
  // Dropping every old check first lets the loop below remake them from the current schema, so a
  // dropped column or a changed type leaves no stale trigger. The backslash escape makes "_"
  // literal in these patterns; otherwise it would match any single character.
  for (const std::string& trigger :
       Column(db, "SELECT NAME FROM SQLITE_SCHEMA WHERE TYPE = 'trigger' AND (NAME LIKE 'OCIEMU\\_SIZE\\_%' "
                  "ESCAPE '\\' OR NAME LIKE 'OCIEMU\\_VALUE\\_%' ESCAPE '\\')"))
    Execute(db, "DROP TRIGGER " + Quoted(trigger, '"'));
  // Tables named sqlite_ or OCIEMU_ belong to SQLite and to the server, and they get no checks.
  for (const std::string& table :
       Column(db, "SELECT NAME FROM SQLITE_SCHEMA WHERE TYPE = 'table' AND NAME NOT "
                  "LIKE 'sqlite\\_%' ESCAPE '\\' AND NAME NOT LIKE 'OCIEMU\\_%' ESCAPE '\\'")) {
    std::vector<std::string> types;
    const std::vector<std::string> columns =
        Column(db, "SELECT NAME, TYPE FROM PRAGMA_TABLE_INFO(?)", table, 0, &types);
    std::string checks, changed, assignments;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      TColumnType type;
      const std::string column = Quoted(columns[i], '"');
      // An unknown declared type that IsObjectDeclaration accepts gets only the object check, with
      // the declared text passed as a string literal. Any other unknown type gets no check.
      if (!ColumnTypeFromDeclared(types[i], type)) {
        if (IsObjectDeclaration(db, types[i]))
          checks += (checks.empty() ? "SELECT " : ", ") + std::string("OCIEMU_CHECK_OBJECT(NEW.") + column +
                    ", " + Quoted(types[i], '\'') + ")";
        continue;
      }
      // `changed` collects a WHEN condition that is true only when some value is not yet in its
      // stored form; IS NOT also compares NULLs. `assignments` collects the SET list that rewrites
      // them. For X NUMBER(5,1) this gives WHEN NEW."X" IS NOT OCIEMU_NUMBER_VALUE(NEW."X", 5, 1),
      // and SET "X" = OCIEMU_NUMBER_VALUE("X", 5, 1).
      if (const std::string stored = StoredValue(type, column); !stored.empty()) {
        changed += (changed.empty() ? " WHEN " : " OR ") + ("NEW." + column) + " IS NOT " +
                   StoredValue(type, "NEW." + column);
        assignments +=
            (assignments.empty() ? "UPDATE " + Quoted(table, '"') + " SET " : ", ") + column + " = " + stored;
      }
      // Only VARCHAR2 and CHAR columns with a positive size get a size check. A VARCHAR2 declared
      // without a length has size 0 and gets none.
      if (type.DataSize <= 0 || (type.DataType != OraTypeVarchar2 && type.DataType != OraTypeChar)) continue;
      // Every check of the table goes into one SELECT, so an error raised by any call aborts the
      // insert or update. The table and column names are passed as literals for the error message.
      checks += (checks.empty() ? "SELECT " : ", ") + std::string("OCIEMU_CHECK_SIZE(") +
                Quoted(table, '\'') + ", " + Quoted(columns[i], '\'') + ", NEW." + column + ", " +
                std::to_string(type.DataSize) + ")";
    }
    if (!checks.empty()) CreateTriggers(db, table, "OCIEMU_SIZE_", "BEFORE", "", checks);
    if (!assignments.empty())
      CreateTriggers(db, table, "OCIEMU_VALUE_", "AFTER", changed, assignments + " WHERE ROWID = NEW.ROWID");
  }
}

namespace {

// value rounded to the column's scale, or ORA-01438 when the column cannot
// hold it.
double ColumnNumber(double value, int precision, int scale) {
  value = KeptNumber(value);
  // Scale -127 (NUMBER or FLOAT without a scale) and a precision of 0 or less skip both the
  // rounding and the range check.
  if (scale == -127 || precision <= 0) return value;
  value = RoundDecimal(value, scale);
  // For NUMBER(5,2), 123.456 rounds to 123.46, which is below 10^3 and fits. 1234.5 is not below
  // 1000, so it raises ORA-01438. When the scale is 0 or less, the value must also stay below
  // 9.2e18, close to the 64-bit integer limit.
  const bool fits =
      std::fabs(value) < std::pow(10.0, precision - scale) && (scale > 0 || std::fabs(value) < 9.2e18);
  if (!fits) throw EOciError(OraPrecisionExceeded);
  return value;
}

} // namespace

std::variant<sqlite3_int64, double> ColumnNumberValue(sqlite3_value* value, int precision, int scale) {
  long long integer = 0;
  const int type = sqlite3_value_type(value);
  const bool exact =
      type == SQLITE_INTEGER || (type == SQLITE_TEXT && IntegerFromText(TextOf(value), integer));
  // IntegerFromText ran only for text, so an SQLite integer is read here.
  if (type == SQLITE_INTEGER) integer = sqlite3_value_int64(value);
  // Integers keep all their digits where the scale leaves them whole.
  if (exact && (scale >= 0 || scale == -127)) {
    // Zero is exempt from the digit limit. The limit is precision - scale, for example 3 for
    // NUMBER(5,2), so an integer with more digits than that raises ORA-01438.
    if (integer != 0 && precision > 0 && scale != -127 &&
        IntegerDigits(static_cast<double>(integer)) > precision - scale)
      throw EOciError(OraPrecisionExceeded);
    return sqlite3_int64(integer);
  }
  if (type == SQLITE_BLOB)
    throw EOciError(OraInconsistentTypes, "inconsistent datatypes: expected NUMBER got BINARY");
  // Reals, texts that are not whole integers, and integers in a column of negative scale reach
  // here. With NUMBER(5,-2), 1234 rounds to 1200.
  return ColumnNumber(exact ? static_cast<double>(integer) : NumberOf(value), precision, scale);
}

void SqlNumberValue(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  const auto stored =
      ColumnNumberValue(argv[0], sqlite3_value_int(argv[1]), sqlite3_value_int(argv[2]));
  // An integer result stays an SQLite integer, so it keeps every 64-bit digit rather than passing
  // through a double.
  if (const auto* integer = std::get_if<sqlite3_int64>(&stored)) return sqlite3_result_int64(context, *integer);
  ResultNumber(context, std::get<double>(stored));
}

void SqlDateValue(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  ResultDate(context, DateOf(context, argv[0]));
}

void SqlCharValue(sqlite3_context* context, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(context);
  std::string text = TextOf(argv[0]);
  // A negative size counts as 0. With CHAR(5), 'ab' becomes 'ab   '. With size 3, 'abc  ' becomes
  // 'abc', while 'abcd' stays as it is because its last byte is not a blank.
  const auto size = static_cast<std::size_t>(std::max(sqlite3_value_int(argv[1]), 0));
  if (text.size() < size) text.append(size - text.size(), ' ');
  // A longer value (a bind compared with the column) loses the blanks past
  // the size: they make no difference to a blank-padded comparison.
  while (text.size() > size && text.back() == ' ')
    text.pop_back();
  ResultText(context, text);
}
