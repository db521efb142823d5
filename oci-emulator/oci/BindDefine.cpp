/*
 * Moves values between caller buffers and SQLite. A bind handle reads its value for one iteration
 * from the caller's arrays and binds it to a statement parameter as the SQLite type that fits its
 * external type. StoreColumn writes one column of the current row into a define's or output bind's
 * buffer, converting numbers, dates, binary and text, and reports NULL or truncation through the
 * indicator, return length and return code. TDefineHandle::Store and TBindHandle::Output work out
 * the buffer addresses for one row and leave the writing to StoreColumn. PrepareBound compiles SQL
 * with placeholders and lets a callback bind each one by name.
 */
#include "oci-emulator/oci/BindDefine.h"
#include "oci-emulator/oci/FileLocators.h"
#include "oci-emulator/oci/LobBinds.h"
#include "oci-emulator/oci/ObjectBinds.h"
#include "oci-emulator/oci/PackedValues.h"

#include "oci-emulator/sql/NlsDates.h"
#include "oci-emulator/sql/Numbers.h"
#include "oci-emulator/sql/SqlLexer.h"
#include "oci-emulator/server/Storage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr ub2 TruncatedCode = 1406; // ORA-01406 as a column's return code
// The return code of a NULL column, ORA-01405.
constexpr ub2 NullCode = 1405;

// The indicator of a cut value holds its original length, or -2 when that
// does not fit the indicator.
sb2 TruncatedIndicator(std::size_t length) {
  // sb2 holds at most 32767, so a 40000-byte value that was cut gets -2 instead of its length.
  return length > std::size_t(std::numeric_limits<sb2>::max()) ? sb2(-2) : static_cast<sb2>(length);
}

// The external types values travel in, both ways.
bool IsTransferType(ub2 dty) {
  switch (dty) {
  case SQLT_CHR:
  case SQLT_INT:
  case SQLT_FLT:
  case SQLT_STR:
  case SQLT_LNG:
  case SQLT_DAT:
  case SQLT_BIN:
  case SQLT_LBI:
  case SQLT_AFC:
  case SQLT_AVC:
    return true;
  default:
    return false;
  }
}

EOciError UnsupportedType(const char* what, ub2 dty) {
  return EOciError(OraInconsistentTypes, "inconsistent datatypes: external type " + std::to_string(dty) +
                                             " is not supported for " + what);
}

void BindNumber(sqlite3_stmt* stmt, int index, double value) {
  // Integral numbers are stored as INTEGER, the rest to 15 digits (Storage.h).
  value = KeptNumber(value);
  // Example: 3.0 is bound as INTEGER 3 and 2.5 as a REAL. A whole value at or beyond about 9.2e18
  // would not fit int64, so it stays a REAL.
  if (std::nearbyint(value) == value && std::fabs(value) < 9.2e18)
    sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(value));
  else
    sqlite3_bind_double(stmt, index, value);
}

// Oracle has no empty string: '' is NULL.
void BindText(sqlite3_stmt* stmt, int index, const char* text, std::size_t size) {
  // A zero length binds NULL whatever the pointer holds.
  if (size == 0)
    sqlite3_bind_null(stmt, index);
  else
    sqlite3_bind_text64(stmt, index, text, size, SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The values below are read through sqlite3_column_value with the
// connection's mutex held by the caller (TConnectionLock), so that a value
// costs one call into the connection instead of one for its type and one or
// two for its contents.

// The value as the text a character define receives.
std::string ValueText(sqlite3_value* value) {
  // INTEGER becomes exact decimal text, FLOAT goes through NumberText and BLOB through HexText.
  // TEXT is taken with its byte length, so embedded NULs are kept.
  switch (sqlite3_value_type(value)) {
  case SQLITE_INTEGER:
    return std::to_string(sqlite3_value_int64(value));
  case SQLITE_FLOAT:
    return NumberText(sqlite3_value_double(value));
  case SQLITE_BLOB:
    return HexText(sqlite3_value_blob(value), static_cast<std::size_t>(sqlite3_value_bytes(value)));
  default:
    return std::string(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                       static_cast<std::size_t>(sqlite3_value_bytes(value)));
  }
}

double ValueNumber(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
  case SQLITE_INTEGER:
  case SQLITE_FLOAT:
    // Both numeric storage classes are read as double and TEXT is parsed as a number; anything
    // else is refused.
    return sqlite3_value_double(value);
  case SQLITE_TEXT:
    return NumberFromText(reinterpret_cast<const char*>(sqlite3_value_text(value)));
  default:
    throw EOciError(OraInconsistentTypes, "inconsistent datatypes: expected NUMBER got BINARY");
  }
}

// An INTEGER is taken exactly; other values are rounded to the nearest whole number. The result
// must then fit a signed integer of size bytes. Example: size 2 allows -32768 to 32767, so 40000
// raises OraIntegerOverflow; size 8 skips the check because bits is 64.
sqlite3_int64 ValueInteger(sqlite3_value* value, sb4 size) {
  sqlite3_int64 result = 0;
  if (sqlite3_value_type(value) == SQLITE_INTEGER) {
    result = sqlite3_value_int64(value);
  } else {
    const double number = std::round(ValueNumber(value));
    if (std::fabs(number) >= 9.2e18) throw EOciError(OraIntegerOverflow);
    result = static_cast<sqlite3_int64>(number);
  }
  const int bits = size * 8;
  if (bits < 64 && (result < -(sqlite3_int64(1) << (bits - 1)) || result >= (sqlite3_int64(1) << (bits - 1))))
    throw EOciError(OraIntegerOverflow);
  return result;
}

} // namespace

void TBindHandle::CheckType(ub2 dty) {
  if (!IsTransferType(dty) && !IsLocatorType(dty) && !IsFileLocatorType(dty) && !IsObjectType(dty) &&
      dty != SQLT_RSET)
    throw UnsupportedType("binds", dty);
}

// A nonzero ValueSkip is the caller's stride between elements; otherwise elements sit ValueSize
// apart. Example: ValueSize 20 with no skip puts iteration 3 at Value + 60.
const char* TBindHandle::ValueAt(ub4 iteration) const {
  // A locator's address takes a pointer's room, whatever size the caller gave.
  const std::size_t step = ValueSkip != 0                                 ? ValueSkip
                           : IsLocatorType(Dty) || IsFileLocatorType(Dty) ? sizeof(OCILobLocator*)
                                                                          : static_cast<ub4>(ValueSize);
  return static_cast<const char*>(Value) + std::size_t(iteration) * step;
}

bool TBindHandle::NullAt(ub4 iteration) const {
  const sb2* indicator = ElementAt(Indicator, iteration, IndicatorSkip);
  // Without an indicator array a value is never NULL; any negative indicator means NULL.
  return indicator != nullptr && ReadValue<sb2>(indicator) < 0;
}

void TBindHandle::Apply(sqlite3_stmt* stmt, int index, ub4 iteration) const {
  // A cursor is no value SQL could take.
  if (Dty == SQLT_RSET)
    throw EOciError(OraInconsistentTypes, "inconsistent datatypes: expected a value got CURSOR");
  // Data supplied piecewise at execute time is bound from Pieces, ignoring the value buffer and
  // the indicator.
  if (DataAtExec) {
    // Oracle has no empty value: '' is NULL, and so is an empty LONG RAW.
    if (Pieces.Null || Pieces.Bytes.empty())
      sqlite3_bind_null(stmt, index);
    else if (Dty == SQLT_BIN || Dty == SQLT_LBI)
      sqlite3_bind_blob64(stmt, index, Pieces.Bytes.data(), Pieces.Bytes.size(), SQLITE_TRANSIENT);
    else
      BindText(stmt, index, Pieces.Bytes.data(), Pieces.Bytes.size());
    return;
  }
  if (NullAt(iteration)) {
    sqlite3_bind_null(stmt, index);
    return;
  }
  if (IsObjectType(Dty)) {
    BindObjectValue(stmt, index, *this, iteration);
    return;
  }
  const char* value = ValueAt(iteration);
  // The length comes from the per-iteration lengths array when one is given, else from ValueSize,
  // with a negative ValueSize counting as 0.
  const ub2* length = ElementAt(Lengths, iteration, LengthSkip);
  const std::size_t size =
      length != nullptr ? ReadValue<ub2>(length) : static_cast<std::size_t>(std::max<sb4>(ValueSize, 0));
  // A null buffer with a nonzero length cannot be read. With zero length it is allowed to go on.
  if (value == nullptr && size > 0) throw EOciError(OraNotAllBound);
  if (IsLocatorType(Dty)) {
    if (Value == nullptr) throw EOciError(OraNotAllBound);
    BindLocatorValue(stmt, index, value, Dty);
    return;
  }
  switch (Dty) {
  case SQLT_BFILEE:
    BindFileLocator(stmt, index, value);
    return;
  case SQLT_STR:
  case SQLT_AVC:
    // STR and AVC stop at the first NUL within size, so "ab" followed by a NUL in a 10-byte buffer
    // binds "ab". CHR, LNG and AFC take all size bytes, trailing blanks included.
    BindText(stmt, index, value, strnlen(value, size));
    return;
  case SQLT_CHR:
  case SQLT_LNG:
  case SQLT_AFC:
    BindText(stmt, index, value, size);
    return;
  case SQLT_INT:
    // The length chooses the C integer width, and each width is widened to a 64-bit INTEGER.
    if (size == 1)
      sqlite3_bind_int64(stmt, index, ReadValue<signed char>(value));
    else if (size == 2)
      sqlite3_bind_int64(stmt, index, ReadValue<std::int16_t>(value));
    else if (size == 4)
      sqlite3_bind_int64(stmt, index, ReadValue<std::int32_t>(value));
    else if (size == 8)
      sqlite3_bind_int64(stmt, index, ReadValue<std::int64_t>(value));
    else
      throw UnsupportedType("integer binds of this size", Dty);
    return;
  case SQLT_FLT:
    if (size == 4)
      BindNumber(stmt, index, ReadValue<float>(value));
    else if (size == 8)
      BindNumber(stmt, index, ReadValue<double>(value));
    else
      throw UnsupportedType("float binds of this size", Dty);
    return;
  case SQLT_DAT: {
    // A shorter buffer cannot hold an Oracle date; the date is stored as text made from its bytes.
    if (size < OciDateSize) throw EOciError(OraDateFormatMismatch);
    const std::string text = DateTextFromOci(reinterpret_cast<const unsigned char*>(value));
    sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return;
  }
  default: // SQLT_BIN, SQLT_LBI
    // A zero length binds NULL, as it does for text.
    if (size == 0)
      sqlite3_bind_null(stmt, index);
    else
      sqlite3_bind_blob64(stmt, index, value, size, SQLITE_TRANSIENT);
    return;
  }
}

void TDefineHandle::CheckType(ub2 dty) {
  // A LOB arrives as a locator the caller allocated (LobLocators.h), a
  // cursor as a statement handle (CursorColumns.h).
  if (!IsTransferType(dty) && dty != SQLT_CLOB && dty != SQLT_BLOB && !IsFileLocatorType(dty) &&
      !IsObjectType(dty) && dty != SQLT_RSET)
    throw UnsupportedType("defines", dty);
}

bool TDefineHandle::Store(sqlite3_stmt* stmt, int column, ub4 row, const TColumnType& type,
                          const TSessionState& session) const {
  TValueBuffer buffer;
  // Row r's value starts r strides into Value, the stride being ValueSkip or else ValueSize. The
  // indicator, length and code arrays step by their own skips.
  buffer.Value = static_cast<char*>(Value) + std::size_t(row) * (ValueSkip != 0 ? ValueSkip : ValueSize);
  buffer.ValueSize = ValueSize;
  buffer.Dty = Dty;
  buffer.Indicator = ElementAt(Indicator, row, IndicatorSkip);
  buffer.ReturnLength = ElementAt(ReturnLength, row, LengthSkip);
  buffer.ReturnCode = ElementAt(ReturnCode, row, CodeSkip);
  return StoreColumn(stmt, column, buffer, type, session);
}

TValueBuffer TBindHandle::Output(ub4 iteration) const {
  // Writes into the bind's own buffer for that iteration, using Lengths as the return length;
  // there is no return code array.
  if (Value == nullptr && ValueSize > 0) throw EOciError(OraNotAllBound);
  TValueBuffer buffer;
  buffer.Value = const_cast<char*>(ValueAt(iteration));
  buffer.ValueSize = ValueSize;
  buffer.Dty = Dty;
  buffer.Indicator = ElementAt(Indicator, iteration, IndicatorSkip);
  buffer.ReturnLength = ElementAt(Lengths, iteration, LengthSkip);
  return buffer;
}

void NoteBindType(TBindTypes& types, const std::string& name, ub2 dty) {
  // Only CHAR-type and DATE external types are recorded against the placeholder name; other types
  // leave types unchanged.
  if (dty == SQLT_AFC || dty == SQLT_AVC) types.Char.insert(name);
  if (dty == SQLT_DAT) types.Date.insert(name);
}

TSqliteStatement PrepareBound(sqlite3* db, const std::string& sql, const TBindSource& source,
                              int functionCode) {
  // Placeholders are rewritten before preparing, and source receives each name with its 1-based
  // parameter index. The returned pointer owns the statement, so it is finalized even when prepare
  // fails and throws.
  const TPlaceholderText text = RewritePlaceholders(sql);
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db, text.Sql.c_str(), static_cast<int>(text.Sql.size()), &raw, nullptr);
  TSqliteStatement stmt(raw, sqlite3_finalize);
  if (rc != SQLITE_OK) throw SqliteError(db, rc, functionCode);
  for (std::size_t i = 0; i < text.Names.size(); ++i)
    source(stmt.get(), static_cast<int>(i + 1), text.Names[i]);
  return stmt;
}

// Stored text is viewed straight in SQLite's value; only other values and
// dates are made into text of their own first.
std::string_view CharacterValue(sqlite3_value* value, const TColumnType& type, const TSessionState& session,
                                std::string& converted) {
  // For a DATE column, the value is reformatted to the session's date format and language when it
  // parses as a stored date; otherwise the converted text is returned as is. The view points into
  // converted or into SQLite's value, so it must be used before either changes.
  if (sqlite3_value_type(value) == SQLITE_TEXT && type.DataType != OraTypeDate)
    return std::string_view(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                            static_cast<std::size_t>(sqlite3_value_bytes(value)));
  converted = ValueText(value);
  TDateParts date;
  if (type.DataType == OraTypeDate && DatePartsFromStored(converted, date))
    converted = FormatDate(date, session.DateFormat, session.DateLanguage);
  return converted;
}

std::string_view BinaryValue(sqlite3_value* value) {
  const int sqlType = sqlite3_value_type(value);
  // TEXT is accepted and read as its bytes; numbers are refused.
  if (sqlType != SQLITE_BLOB && sqlType != SQLITE_TEXT)
    throw EOciError(OraInconsistentTypes, "inconsistent datatypes: expected BINARY got NUMBER");
  const void* bytes = sqlite3_value_blob(value);
  return std::string_view(static_cast<const char*>(bytes),
                          static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

bool StoreColumn(sqlite3_stmt* stmt, int index, const TValueBuffer& buffer, const TColumnType& type,
                 const TSessionState& session) {
  char* value = static_cast<char*>(buffer.Value);
  sb2* indicator = buffer.Indicator;
  ub2* returnLength = buffer.ReturnLength;
  ub2* returnCode = buffer.ReturnCode;
  // report writes only the outputs the caller supplied, capping the return length at 65535, the
  // largest ub2.
  const auto report = [&](sb2 indicatorValue, std::size_t length, ub2 code) {
    if (indicator != nullptr) WriteValue(indicator, indicatorValue);
    if (returnLength != nullptr)
      WriteValue(returnLength, static_cast<ub2>(std::min<std::size_t>(length, std::numeric_limits<ub2>::max())));
    if (returnCode != nullptr) WriteValue(returnCode, code);
  };

  // A BFILE travels only in a file locator, which a value buffer is not.
  if (type.DataType == OraTypeBfile || IsFileLocatorType(buffer.Dty)) throw EOciError(OraInconsistentTypes);
  sqlite3_value* const column = sqlite3_column_value(stmt, index);
  const int sqlType = sqlite3_value_type(column);
  // Reporting a NULL needs an indicator, and without one the fetch fails. With one, the value
  // buffer is left untouched.
  if (sqlType == SQLITE_NULL) {
    if (indicator == nullptr) throw EOciError(OraFetchedNull);
    report(-1, 0, NullCode);
    return false;
  }
  // A negative ValueSize counts as no room.
  const std::size_t capacity = static_cast<std::size_t>(std::max<sb4>(buffer.ValueSize, 0));
  switch (buffer.Dty) {
  case SQLT_INT: {
    const sqlite3_int64 number = ValueInteger(column, buffer.ValueSize);
    if (buffer.ValueSize == 1)
      WriteValue(value, static_cast<signed char>(number));
    else if (buffer.ValueSize == 2)
      WriteValue(value, static_cast<std::int16_t>(number));
    else if (buffer.ValueSize == 4)
      WriteValue(value, static_cast<std::int32_t>(number));
    else if (buffer.ValueSize == 8)
      WriteValue(value, static_cast<std::int64_t>(number));
    else
      throw UnsupportedType("integer defines of this size", buffer.Dty);
    // Fixed-size outputs report their whole buffer size as the length.
    report(0, capacity, 0);
    return false;
  }
  case SQLT_FLT:
    if (buffer.ValueSize == 4)
      WriteValue(value, static_cast<float>(ValueNumber(column)));
    else if (buffer.ValueSize == 8)
      WriteValue(value, ValueNumber(column));
    else
      throw UnsupportedType("float defines of this size", buffer.Dty);
    report(0, capacity, 0);
    return false;
  case SQLT_DAT:
    // A DATE is read from stored text; a number in the column is refused.
    if (sqlType != SQLITE_TEXT)
      throw EOciError(OraInconsistentTypes, "inconsistent datatypes: expected DATE got NUMBER");
    if (capacity < OciDateSize) throw UnsupportedType("date defines shorter than 7 bytes", buffer.Dty);
    OciDateFromText(reinterpret_cast<const char*>(sqlite3_value_text(column)),
                    reinterpret_cast<unsigned char*>(value));
    report(0, OciDateSize, 0);
    return false;
  case SQLT_BIN:
  case SQLT_LBI: {
    const std::string_view bytes = BinaryValue(column);
    const std::size_t copied = std::min(bytes.size(), capacity);
    std::memcpy(value, bytes.data(), copied);
    const bool cut = copied < bytes.size();
    report(cut ? TruncatedIndicator(bytes.size()) : 0, copied, cut ? TruncatedCode : 0);
    return cut;
  }
  default: {
    // Character types: SQLT_STR and SQLT_AVC end with a NUL, SQLT_AFC and
    // SQLT_AVC are blank-padded to the buffer.
    std::string converted;
    const std::string_view text = CharacterValue(column, type, session, converted);
    const bool terminated = buffer.Dty == SQLT_STR || buffer.Dty == SQLT_AVC;
    // NUL-ended types keep one byte for the terminator, and Utf8Prefix decides how many bytes of
    // the text fit room. Example: SQLT_STR, capacity 6, text "abcdefgh": room is 5, "abcde" is
    // copied with a NUL after it, and the column reports indicator 8, length 5 and code 1406.
    const std::size_t room = terminated ? (capacity > 0 ? capacity - 1 : 0) : capacity;
    const std::size_t copied = Utf8Prefix(text, room);
    std::memcpy(value, text.data(), copied);
    std::size_t length = copied;
    // AFC and AVC are padded with blanks up to room, so the reported length is room; AVC still
    // gets its NUL after the padding.
    if (buffer.Dty == SQLT_AFC || buffer.Dty == SQLT_AVC) {
      std::memset(value + copied, ' ', room - copied);
      length = room;
    }
    if (terminated && capacity > 0) value[length] = '\0';
    // cut compares the copied bytes with the full text length, so blank padding never counts as
    // truncation.
    const bool cut = copied < text.size();
    report(cut ? TruncatedIndicator(text.size()) : 0, length, cut ? TruncatedCode : 0);
    return cut;
  }
  }
}
