#include "oci-emulator/server/Errors.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace {

// Oracle's public message texts, as the server words them.
const std::map<int, const char*>& MessageTable() {
  static const std::map<int, const char*> table = {
      {OraUniqueConstraint, "unique constraint violated"},
      {OraInternal, "internal error code, arguments: []"},
      {OraInvalidSql, "invalid SQL statement"},
      {OraMissingNull, "missing NULL keyword"},
      {OraNotGroupByExpression, "not a GROUP BY expression"},
      {OraNestedGroupFunction, "nested group function without GROUP BY"},
      {OraAmbiguousColumn, "column ambiguously defined"},
      {OraInvalidCharacter, "invalid character"},
      {OraInvalidRelationalOperator, "invalid relational operator"},
      {OraFromNotFound, "FROM keyword not found where expected"},
      {OraUnimplementedFeature, "unimplemented feature"},
      {OraOuterJoinedToEachOther, "two tables cannot be outer-joined to each other"},
      {OraOuterJoinToTwoTables, "a table may be outer joined to at most one other table"},
      {OraOuterJoinBothSides, "a predicate may reference only one outer-joined table"},
      {OraOuterJoinWithOr, "outer join operator (+) not allowed in operand of OR or IN"},
      {OraInvalidIdentifier, "invalid identifier"},
      {OraInconsistentTypes, "inconsistent datatypes"},
      {OraNotProperlyEnded, "SQL command not properly ended"},
      {OraMissingSet, "missing SET keyword"},
      {OraTableNotFound, "table or view does not exist"},
      {OraInvalidDatatype, "invalid datatype"},
      {OraFloatPrecisionRange, "floating point precision is out of range (1 to 126)"},
      {OraNumberPrecisionRange, "numeric precision specifier is out of range (1 to 38)"},
      {OraNumberScaleRange, "numeric scale specifier is out of range (-84 to 127)"},
      {OraTypeHasDependents, "cannot drop or replace a type with type or table dependents"},
      {OraObjectNotFound, "object does not exist"},
      {OraNumericOverflow, "numeric overflow"},
      {OraNumberOverflow, "overflow error"},
      {OraInvalidNumberValue, "argument [1] is an invalid or uninitialized number"},
      {OraNameInUse, "name is already used by an existing object"},
      {OraTooManyValues, "too many values"},
      {OraNotEnoughValues, "not enough values"},
      {OraMissingOption, "missing or invalid option"},
      {OraMissingExpression, "missing expression"},
      {OraInvalidRowid, "invalid ROWID"},
      {OraResourceBusy, "resource busy and acquire with NOWAIT specified"},
      {OraSequenceNotFound, "sequence does not exist"},
      {OraSequenceNotAllowed, "sequence number not allowed here"},
      {OraTriggerExists, "trigger already exists"},
      {OraTriggerNotFound, "trigger does not exist"},
      {OraViewNotChangeable, "data manipulation operation not legal on this view"},
      {OraViewVirtualColumn, "virtual column not allowed here"},
      {OraNotKeyPreserved, "cannot modify a column which maps to a non key-preserved table"},
      {OraValueTooLarge, "value too large for column"},
      {OraInvalidSessionOption, "invalid option for ALTER SESSION"},
      {OraNlsEnvironment, "Cannot access NLS data files or invalid environment specified"},
      {OraTooManyRows, "exact fetch returns more than requested number of rows"},
      {OraInvalidCursor, "invalid cursor"},
      {OraInvalidLobLocator, "invalid LOB locator specified"},
      {OraLobRowNotLocked, "row containing the LOB value is not locked"},
      {OraNonexistentLob, "nonexistent LOB value"},
      {OraCursorNotAllowed, "CURSOR expression not allowed"},
      {OraTrimPastEnd, "specified trim length is greater than current LOB value's length"},
      {OraIllegalLobParameter, "illegal parameter value in OCI lob function"},
      {OraIdentifierTooLong, "identifier is too long"},
      {OraMissingKeyword, "missing keyword"},
      {OraMissingLeftParenthesis, "missing left parenthesis"},
      {OraMissingRightParenthesis, "missing right parenthesis"},
      {OraLengthTooLong, "specified length too long for its datatype"},
      {OraUnclosedText, "quoted string not properly terminated"},
      {OraMissingDoubleQuote, "missing double quote in identifier"},
      {OraLiteralTooLong, "string literal too long"},
      {OraZeroLengthIdentifier, "illegal zero-length identifier"},
      {OraNonexistentFile, "non-existent directory or file for operation"},
      {OraFileOperationFailed, "file or LOB operation failed"},
      {OraFileNotOpen, "cannot perform operation on an unopened file or LOB"},
      {OraFileNameTooLong, "length of directory alias name or file name too long"},
      {OraFetchOutOfSequence, "fetch out of sequence"},
      {OraNotInSelectList, "variable not in select list"},
      {OraNotAllBound, "not all variables bound"},
      {OraUserCancel, "user requested cancel of current operation"},
      {OraLogonDenied, "invalid username/password; logon denied"},
      {OraNotAvailable, "ORACLE not available"},
      {OraIllegalVariable, "illegal variable name/number"},
      {OraCannotInsertNull, "cannot insert NULL"},
      {OraNoDataFound, "no data found"},
      {OraFetchedNull, "fetched column value is NULL"},
      {OraFetchedTruncated, "fetched column value was truncated"},
      {OraCannotUpdateToNull, "cannot update to NULL"},
      {OraDuplicateKeysFound, "cannot CREATE UNIQUE INDEX; duplicate keys found"},
      {OraIntegerOverflow, "converting column overflows integer datatype"},
      {OraInvalidNumber, "invalid number"},
      {OraDivisorIsZero, "divisor is equal to zero"},
      {OraPrecisionExceeded, "value larger than specified precision allowed for this column"},
      {OraDatePlusDate, "date + date not allowed"},
      {OraInvalidNumberModel, "invalid number format model"},
      {OraArgumentCount, "invalid number of arguments"},
      {OraYearOutOfRange, "(full) year must be between -4713 and +9999, and not be 0"},
      {OraInvalidMonth, "not a valid month"},
      {OraInvalidDay, "day of month must be between 1 and last day of month"},
      {OraDayNotInMonth, "date not valid for month specified"},
      {OraInvalidWeekDay, "not a valid day of the week"},
      {OraInvalidHour, "hour must be between 0 and 23"},
      {OraInvalidMinute, "minutes must be between 0 and 59"},
      {OraInvalidSecond, "seconds must be between 0 and 59"},
      {OraDateFormatMismatch, "literal does not match format string"},
      {OraDateFormatNotRecognized, "date format not recognized"},
      {OraFormatEndsEarly, "date format picture ends before converting entire input string"},
      {OraHourOf12, "hour must be between 1 and 12"},
      {OraNonNumericInDate, "a non-numeric character was found where a numeric was expected"},
      {OraCheckConstraint, "check constraint violated"},
      {OraParentKeyNotFound, "integrity constraint violated - parent key not found"},
      {OraChildRecordFound, "integrity constraint violated - child record found"},
      {28, "your session has been killed"},
      {OraNotLoggedOn, "not logged on"},
      {OraEndOfFile, "end-of-file on communication channel"},
      {OraOutOfMemory, "out of process memory"},
      {OraNotConnected, "not connected to ORACLE"},
      {OraPlSqlCompile, "line 1, column 1:\nPL/SQL blocks are not supported by this server"},
      {OraPlSqlValue, "PL/SQL: numeric or value error: character string buffer too small"},
      {OraHostArrayIndex, "PL/SQL: index for PL/SQL table out of range for host language array"},
      {OraTnsUnresolved, "TNS:could not resolve service name"},
      {OraTnsProtocol, "TNS:protocol adapter error"},
      {OraBadMode, "bad value for mode"},
      {OraIllegalAttribute, "illegal attribute type"},
      {OraZeroIterations, "zero iteration count"},
      {OraNoDescriptor, "no descriptor for this position"},
      {OraNotPrepared, "statement handle not prepared"},
      {OraNotExecuted, "statement handle not executed"},
      {OraCallbackError, "user defined callback error"},
      {OraSuccessWithCompileError, "success with compilation error"},
      {OraTruncatedFetch, "A Truncation or null fetch error occurred"},
      {OraInvalidArgument, "argument is null, invalid, or out of range"},
      {OraNoSuchElement, "element at index does not exist"},
      {OraCollectionTypesDiffer, "left hand-side and right hand-side collections are not of same type"},
      {OraIndexOutOfRange, "given index must be in the range of the collection"},
      {OraNonexistentAttribute, "nonexistent attribute"},
      {OraNotPersistent, "cannot get REF to a non-persistent object"},
      {OraLockWaitExpired, "resource busy; acquire with WAIT timeout expired"},
      {OraImageNotWellFormed, "pickler image handle [] is not well-formed"},
      {OraValueLargerThanType, "attribute or element value is larger than specified in type"},
      {OraExceedsSystemLimits, "operand value exceeds system limits"},
      {OraVarrayLimit, "exceeded maximum VARRAY limit"},
      {OraNestedTableStorage, "must specify table name for nested table column or attribute"},
      {OraInvalidHexNumber, "invalid hex number"},
      {OraConstructorArguments, "incorrect number of arguments for default constructor"},
      {OraObjectDoesNotExist, "object does not exist or is marked for delete"},
      {OraGroupFunctionNotAllowed, "group function is not allowed here"},
      {OraTooManyArguments, "too many arguments for function"},
      {OraDuplicateColumnName, "duplicate column name"},
      {OraBindInDefinition, "bind variables not allowed for data definition operations"},
      {OraIndexNotFound, "specified index does not exist"},
      {OraEscapeLength, "escape character must be character string of length 1"},
      {OraColumnAlreadyExists, "column being added already exists in table"},
      {OraViewNotAppropriate, "a view is not appropriate here"},
      {OraSetNeedsSubquery, "UPDATE ... SET expression must be a subquery"},
      {OraOrderByPosition, "ORDER BY item must be the number of a SELECT-list expression"},
      {OraResultColumnCount, "query block has incorrect number of result columns"},
      {OraTooManyColumns, "maximum number of columns in a table or view is 1000"},
      {OraTooManyListItems, "maximum number of expressions in a list is 1000"},
      {OraAnyOrAllMissing, "this operator must be followed by ANY or ALL"},
      {OraOnePrimaryKey, "table can have only one primary key"},
      {OraSubqueryNotAllowed, "subquery not allowed here"},
      {OraInsufficientPrivileges, "insufficient privileges"},
  };
  return table;
}

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// "T.C" as Oracle names a column in its messages: ("OWNER"."T"."C").
std::string QuotedColumn(const std::string& owner, const std::string& tableDotColumn) {
  const std::string schema = owner.empty() ? "" : "\"" + owner + "\".";
  const auto dot = tableDotColumn.find('.');
  if (dot == std::string::npos) return "(" + schema + "\"" + tableDotColumn + "\")";
  return "(" + schema + "\"" + tableDotColumn.substr(0, dot) + "\".\"" + tableDotColumn.substr(dot + 1) +
         "\")";
}

// Whether the message compares a set of values with the columns it must
// match (a subquery's select list, an IN list's row, the columns UPDATE
// sets), and which has more.
bool CountsDiffer(const char* message, bool& tooMany) {
  int given = 0;
  int expected = 0;
  const char* expectedAt = std::strstr(message, " - expected ");
  const bool listed = (std::sscanf(message, "sub-select returns %d columns", &given) == 1 ||
                       std::sscanf(message, "IN(...) element has %d term", &given) == 1) &&
                      expectedAt != nullptr && std::sscanf(expectedAt, " - expected %d", &expected) == 1;
  const bool matched =
      listed || std::sscanf(message, "%d columns assigned %d values", &expected, &given) == 2;
  tooMany = given > expected;
  return matched;
}

// What SQLite's parser and resolver say about a statement's text or size,
// as Oracle's server says it. Everything here is the user's mistake (or a
// statement beyond what the emulator runs), never a fault of the emulator.
std::optional<EOciError> StatementMistake(const char* message, int sqlFunctionCode) {
  // A list of values or a subquery's columns against fewer or more columns.
  if (bool tooMany = false; CountsDiffer(message, tooMany))
    return EOciError(tooMany ? OraTooManyValues : OraNotEnoughValues);
  if (StartsWith(message, "ambiguous column name: ")) return EOciError(OraAmbiguousColumn);
  if (StartsWith(message, "SELECTs to the left and right of ")) return EOciError(OraResultColumnCount);
  // ORDER BY in a member of a compound query before its set operator.
  if (std::strstr(message, "clause should come after ")) return EOciError(OraNotProperlyEnded);
  if (const char* name = std::strstr(message, " has no column named "))
    return EOciError(OraInvalidIdentifier, "\"" + std::string(name + 21) + "\": invalid identifier");
  if (StartsWith(message, "ESCAPE expression must be a single character")) return EOciError(OraEscapeLength);
  // A group function where no group is (WHERE, GROUP BY, VALUES, SET, a
  // CHECK constraint).
  if (StartsWith(message, "misuse of aggregate function ") ||
      StartsWith(message, "aggregate functions are not allowed in the GROUP BY clause"))
    return EOciError(OraGroupFunctionNotAllowed);
  // What the translator leaves to SQLite here (SqlRefusals.cpp): positions
  // of a select list holding "*", names of its columns in a compound
  // query's ORDER BY, a group function in ORDER BY or ON.
  if (std::strstr(message, "ORDER BY term out of range")) return EOciError(OraOrderByPosition);
  if (std::strstr(message, "ORDER BY term does not match any column")) return EOciError(OraInvalidIdentifier);
  if (StartsWith(message, "misuse of aggregate: "))
    return UnimplementedForm("group functions in this clause");
  // A list of values where one value belongs (the translator refuses the
  // comparisons of one value with a list).
  if (StartsWith(message, "row value misused")) return UnimplementedForm("lists of values in this place");
  // Oracle takes HAVING without GROUP BY and groups all rows in one; SQLite
  // only when the query has group functions.
  if (StartsWith(message, "HAVING clause on a non-aggregate query"))
    return UnimplementedForm("HAVING without GROUP BY in a query without group functions");
  if (StartsWith(message, "too many columns")) return EOciError(OraTooManyColumns);
  // SQLite's limits below Oracle's: 500 members of a compound query, 64
  // tables in a join, 127 arguments of a function, 65,000 ORDER BY or GROUP
  // BY items.
  if (StartsWith(message, "too many terms in ") || StartsWith(message, "too many arguments on function") ||
      StartsWith(message, "at most 64 tables in a join"))
    return UnimplementedForm("statements this large");
  // Schema statements.
  constexpr int CreateViewCode = 10, AlterTableCode = 26;
  if (StartsWith(message, "duplicate column name: ") && sqlFunctionCode == AlterTableCode)
    return EOciError(OraColumnAlreadyExists);
  if (std::strstr(message, "duplicate column name: ")) return EOciError(OraDuplicateColumnName);
  // A column a view reads dropped: Oracle leaves the view invalid.
  if (StartsWith(message, "error in view "))
    return UnimplementedForm("changes of a table that break its views");
  if (std::strstr(message, "has more than one primary key")) return EOciError(OraOnePrimaryKey);
  if (StartsWith(message, "subqueries prohibited in ")) return EOciError(OraSubqueryNotAllowed);
  if (StartsWith(message, "parameters prohibited in ") ||
      StartsWith(message, "parameters are not allowed in "))
    return EOciError(OraBindInDefinition);
  if (StartsWith(message, "views may not be indexed")) return EOciError(OraViewNotAppropriate);
  if (StartsWith(message, "no such index: ")) return EOciError(OraIndexNotFound);
  if (StartsWith(message, "no such view: ")) return EOciError(OraTableNotFound);
  // DROP TABLE of a view; DROP VIEW of a table, which CREATE OR REPLACE
  // VIEW of a table's name runs too.
  constexpr int DropTableCode = 8, DropViewCode = 7;
  if (StartsWith(message, "use DROP VIEW ") && sqlFunctionCode == DropTableCode)
    return EOciError(OraTableNotFound);
  if (StartsWith(message, "use DROP TABLE ") && sqlFunctionCode == DropViewCode)
    return EOciError(OraTableNotFound);
  if (StartsWith(message, "use DROP TABLE ") && sqlFunctionCode == CreateViewCode)
    return EOciError(OraNameInUse);
  // DUAL and the server's own read-only tables are SYS's to change.
  if (std::strstr(message, " may not be modified")) return EOciError(OraInsufficientPrivileges);
  // SQLite's table options, after the columns of CREATE TABLE.
  if (StartsWith(message, "unknown table option: ") || StartsWith(message, "PRIMARY KEY missing on table ") ||
      StartsWith(message, "unknown datatype for "))
    return EOciError(OraMissingOption);
  return std::nullopt;
}

} // namespace

EOciError::EOciError(int number) : FNumber(number), FMessage(OraMessage(number)) {}

EOciError::EOciError(int number, std::string message) : FNumber(number), FMessage(std::move(message)) {}

EOciError UnimplementedForm(const std::string& form) {
  return EOciError(OraUnimplementedFeature, "unimplemented feature: the emulator does not run " + form);
}

EOciError InvalidArgument(const std::string& argument) {
  return EOciError(OraInvalidArgument, "argument [" + argument + "] is null, invalid, or out of range");
}

std::string EOciError::Text() const {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", FNumber);
  return prefix + FMessage;
}

std::string OraMessage(int number) {
  const auto& table = MessageTable();
  const auto it = table.find(number);
  return it == table.end() ? std::string() : std::string(it->second);
}

EOciError SqliteError(sqlite3* db, int rc, int sqlFunctionCode, const std::string& owner) {
  const int primary = rc & 0xff;
  const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return EOciError(OraLockWaitExpired);
  if (primary == SQLITE_INTERRUPT) return EOciError(OraUserCancel);
  // The emulator's own functions and views report Oracle errors as they are.
  int number = 0;
  int consumed = 0;
  if (std::sscanf(message, "ORA-%5d: %n", &number, &consumed) == 1 && consumed > 0)
    return EOciError(number, message + consumed);
  if (StartsWith(message, "no such function: "))
    return EOciError(OraInvalidIdentifier, "\"" + std::string(message + 18) + "\": invalid identifier");
  if (StartsWith(message, "wrong number of arguments to function")) return EOciError(OraArgumentCount);
  if (StartsWith(message, "no such table: ")) return EOciError(OraTableNotFound);
  if (StartsWith(message, "no such column: "))
    return EOciError(OraInvalidIdentifier, "\"" + std::string(message + 16) + "\": invalid identifier");
  constexpr int CreateIndexCode = 20;
  if (StartsWith(message, "UNIQUE constraint failed: ") && sqlFunctionCode == CreateIndexCode)
    return EOciError(OraDuplicateKeysFound);
  if (StartsWith(message, "UNIQUE constraint failed: ") ||
      StartsWith(message, "PRIMARY KEY constraint failed: "))
    return EOciError(OraUniqueConstraint,
                     "unique constraint (" + std::string(std::strchr(message, ':') + 2) + ") violated");
  if (StartsWith(message, "NOT NULL constraint failed: ")) {
    const std::string column = QuotedColumn(owner, message + 28);
    constexpr int UpdateCode = 5;
    if (sqlFunctionCode == UpdateCode)
      return EOciError(OraCannotUpdateToNull, "cannot update " + column + " to NULL");
    return EOciError(OraCannotInsertNull, "cannot insert NULL into " + column);
  }
  if (StartsWith(message, "CHECK constraint failed")) return EOciError(OraCheckConstraint);
  if (StartsWith(message, "FOREIGN KEY constraint failed")) {
    constexpr int DeleteCode = 9;
    return EOciError(sqlFunctionCode == DeleteCode ? OraChildRecordFound : OraParentKeyNotFound);
  }
  // INSERT with more or fewer values than columns: "table T has 2 columns but
  // 3 values were supplied", or "3 values for 2 columns" with a column list.
  int columns = 0;
  int values = 0;
  if (std::sscanf(message, "table %*s has %d columns but %d values were supplied", &columns, &values) == 2 ||
      std::sscanf(message, "%d values for %d columns", &values, &columns) == 2)
    return EOciError(values > columns ? OraTooManyValues : OraNotEnoughValues);
  if (std::strstr(message, "already exists") || StartsWith(message, "there is already another table"))
    return EOciError(OraNameInUse);
  if (const auto mistake = StatementMistake(message, sqlFunctionCode)) return *mistake;
  // An expression nested deeper than SQLite's limits (long AND and OR chains
  // are regrouped before they get here, SqlTokens.h): Oracle would run it, so
  // it is refused as what the emulator cannot run, not as a fault.
  if (StartsWith(message, "Expression tree is too large") || StartsWith(message, "parser stack overflow"))
    return UnimplementedForm("expressions nested this deep");
  // A character SQLite's tokenizer does not know was one Oracle's does not
  // either (the lexer refuses most before SQLite sees them).
  if (StartsWith(message, "unrecognized token")) return EOciError(OraInvalidCharacter);
  if (std::strstr(message, "syntax error") || StartsWith(message, "incomplete input")) {
    // An unknown verb, an expression missing before a keyword or at the end,
    // or text after a complete statement.
    if (sqlFunctionCode == 0) return EOciError(OraInvalidSql);
    for (const char* early :
         {"near \"FROM\"", "near \",\"", "near \")\"", "near \"WHERE\"", "incomplete input"})
      if (std::strstr(message, early) != nullptr) return EOciError(OraMissingExpression);
    return EOciError(OraNotProperlyEnded);
  }
  return EOciError(OraInternal, std::string("internal error code, arguments: [") + message + "]");
}
