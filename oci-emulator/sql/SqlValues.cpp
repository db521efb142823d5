/*
 * Turns SQLite values into the text, numbers, integers and dates the emulator's SQL functions work
 * with, and sets their results back. The readers branch on sqlite3_value_type. NumberOf and
 * IntegerOf fall back to parsing text, and DateOf falls back to the session's date format, found
 * through the function's user data. Results turn empty text into NULL and integral numbers into
 * INTEGER.
 */
#include "oci-emulator/sql/SqlValues.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/Numbers.h"

#include <cmath>

// The user data must point to a TSessionState for as long as the function stays registered; the
// cast does not check it.
const TSessionState& SessionOf(sqlite3_context* context) {
  return *static_cast<const TSessionState*>(sqlite3_user_data(context));
}

bool IsNull(sqlite3_value* value) {
  return sqlite3_value_type(value) == SQLITE_NULL;
}

bool IsNumber(sqlite3_value* value) {
  const int type = sqlite3_value_type(value);
  return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

std::string TextOf(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
  case SQLITE_INTEGER:
    return std::to_string(sqlite3_value_int64(value));
  case SQLITE_FLOAT:
    return NumberText(sqlite3_value_double(value));
  case SQLITE_NULL:
    return {};
  default:
    // TEXT and BLOB both land here; the length comes from sqlite3_value_bytes after the text call,
    // so embedded zero bytes are kept.
    return std::string(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                       static_cast<std::size_t>(sqlite3_value_bytes(value)));
  }
}

double NumberOf(sqlite3_value* value) {
  return IsNumber(value) ? sqlite3_value_double(value) : NumberFromText(TextOf(value));
}

sqlite3_int64 IntegerOf(sqlite3_value* value) {
  if (sqlite3_value_type(value) == SQLITE_INTEGER) return sqlite3_value_int64(value);
  const double number = std::trunc(NumberOf(value));
  // 9.2e18 lies just under 2^63, so the cast cannot overflow; NaN also fails this test. For
  // example, "1e19" throws.
  if (!(std::fabs(number) < 9.2e18)) throw EOciError(OraInvalidNumber);
  return static_cast<sqlite3_int64>(number);
}

bool IsStoredDate(sqlite3_value* value, TDateParts& date) {
  return sqlite3_value_type(value) == SQLITE_TEXT &&
         DatePartsFromStored(std::string_view(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                              static_cast<std::size_t>(sqlite3_value_bytes(value))),
                             date);
}

TDateParts DateOf(sqlite3_context* context, sqlite3_value* value) {
  TDateParts date;
  if (IsStoredDate(value, date)) return date;
  // Any type other than TEXT throws here, NULL and BLOB included.
  if (sqlite3_value_type(value) != SQLITE_TEXT)
    throw EOciError(OraInconsistentTypes, "inconsistent datatypes: expected DATE got NUMBER");
  const TSessionState& session = SessionOf(context);
  return ParseDate(TextOf(value), session.DateFormat, session.DateLanguage);
}

void ResultText(sqlite3_context* context, const std::string& text) {
  if (text.empty())
    sqlite3_result_null(context);
  else
    sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void ResultNumber(sqlite3_context* context, double value) {
  value = KeptNumber(value);
  // 3.0 gives INTEGER 3; 2.5, or an integral value too large for int64, stays REAL.
  if (std::nearbyint(value) == value && std::fabs(value) < 9.2e18)
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(value));
  else
    sqlite3_result_double(context, value);
}

void ResultDate(sqlite3_context* context, const TDateParts& date) {
  ResultText(context, StoredDateText(date));
}
