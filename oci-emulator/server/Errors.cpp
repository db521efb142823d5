#include "oci-emulator/server/Errors.h"

#include <cstdio>
#include <cstring>
#include <map>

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

} // namespace

EOciError::EOciError(int number) : FNumber(number), FMessage(OraMessage(number)) {}

EOciError::EOciError(int number, std::string message) : FNumber(number), FMessage(std::move(message)) {}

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
  if (std::strstr(message, "already exists")) return EOciError(OraNameInUse);
  // An expression nested deeper than SQLite's limits (long AND and OR chains
  // are regrouped before they get here, SqlTokens.h): Oracle would run it, so
  // it is refused as what the emulator cannot run, not as a fault.
  if (StartsWith(message, "Expression tree is too large") || StartsWith(message, "parser stack overflow"))
    return EOciError(OraUnimplementedFeature,
                     "unimplemented feature: the emulator does not run expressions nested this deep");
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
