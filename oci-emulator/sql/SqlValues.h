#pragma once
// Reading the arguments and setting the results of the emulator's SQL
// functions (OracleFunctions.h): values in the stored forms of Storage.h,
// numbers kept as Numbers.h says.

#include "oci-emulator/sql/NlsDates.h"
#include "oci-emulator/server/SessionState.h"

#include <sqlite3.h>

#include <string>

// The session the function was registered for (its user data).
const TSessionState& SessionOf(sqlite3_context* context);

bool IsNull(sqlite3_value* value);
bool IsNumber(sqlite3_value* value);
// A number as its text (Numbers.h), a text or a blob as its bytes; "" for NULL.
std::string TextOf(sqlite3_value* value);
// A number, or a text read as one (ORA-01722 when it is not).
double NumberOf(sqlite3_value* value);
// NumberOf truncated to an integer.
sqlite3_int64 IntegerOf(sqlite3_value* value);
// A text in the stored DATE form.
bool IsStoredDate(sqlite3_value* value, TDateParts& date);
// A DATE argument: the stored form, or a text in the session's date format;
// a number is ORA-00932.
TDateParts DateOf(sqlite3_context* context, sqlite3_value* value);

// An empty text is NULL.
void ResultText(sqlite3_context* context, const std::string& text);
// Kept to 15 significant digits; INTEGER when integral.
void ResultNumber(sqlite3_context* context, double value);
void ResultDate(sqlite3_context* context, const TDateParts& date);
