#pragma once
// Oracle's SQL functions as SQLite functions with Oracle's semantics, so that
// the translator (SqlTranslate.h) rewrites only where SQLite's syntax
// differs: SYSDATE, TO_CHAR, TO_DATE, TO_NUMBER, NVL, DECODE, LENGTH, UPPER, LOWER,
// SUBSTR, INSTR, LTRIM, RTRIM, TRIM, LPAD, RPAD, CHR, NLS_CHARSET_ID, BFILENAME, the
// arithmetic and calendar functions of ArithmeticFunctions.h, the column
// value functions of ColumnChecks.h, OCIEMU_DATE_IN, the implicit
// conversion of a text to a DATE that the translator puts where a text meets
// a DATE column, and OCIEMU_VARCHAR2, a CAST to VARCHAR2.
//
// As in Oracle, a function whose text result is empty returns NULL, and
// character positions and lengths count characters, not bytes. Dates are in
// the stored form of Storage.h; a text in that form is taken for a date.
//
// A failing function reports its Oracle error as the SQLite error message
// ("ORA-01861: literal does not match format string"), which SqliteError
// turns back into the error.

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/SessionState.h"

#include <sqlite3.h>

#include <exception>
#include <new>
#include <string>

// state must outlive the connection.
void RegisterOracleFunctions(sqlite3* db, const TSessionState& state);

// True for the Oracle functions the server runs: those above and the
// aggregates COUNT, SUM, AVG, MIN and MAX (SUM and AVG the emulator's own,
// ArithmeticFunctions.h). name is upper-cased; the emulator's own OCIEMU_ functions and the
// rest of SQLite's are not Oracle's.
bool IsOracleFunction(const std::string& name);

using TSqlFunctionBody = void (*)(sqlite3_context*, int, sqlite3_value**);

// Wraps the body of an SQLite function so that no C++ exception reaches
// SQLite: an Oracle error travels as the function's error message, anything
// else as ORA-00600.
template <TSqlFunctionBody Body>
void GuardedSqlFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  try {
    Body(context, argc, argv);
  } catch (const EOciError& e) {
    sqlite3_result_error(context, e.Text().c_str(), -1);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  } catch (const std::exception& e) {
    sqlite3_result_error(
        context,
        EOciError(OraInternal, std::string("internal error code, arguments: [") + e.what() + "]")
            .Text()
            .c_str(),
        -1);
  } catch (...) {
    sqlite3_result_error(context, EOciError(OraInternal).Text().c_str(), -1);
  }
}
