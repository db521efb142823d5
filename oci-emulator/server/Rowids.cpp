/*
 * Converts SQLite's integer rowids to the 18-digit ROWID text and the 13-byte binary layout,
 * converts text back, and offers both text directions to SQL. Both forms split the rowid into a
 * block (the bits above the low 16) and a row (the low 16 bits), beside the fixed object and file
 * numbers. Base64 and ReadBase64 are the digit codec the two text directions share. The SQL
 * wrappers run inside Guarded so that no C++ exception reaches SQLite.
 */
#include "oci-emulator/server/Rowids.h"

#include "oci-emulator/server/Errors.h"

#include <new>
#include <string>

namespace {

constexpr ub4 ObjectNumber = 1;
constexpr ub4 FileNumber = 1;
constexpr int RowBits = 16;
const char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Fills fixed-width digits from the right and stops once value is zero, so the leading places keep
// 'A', the zero digit. Example: 4464 in 3 digits is 1*4096 + 5*64 + 48, which gives "BFw".
std::string Base64(unsigned long long value, int digits) {
  std::string text(static_cast<std::size_t>(digits), 'A');
  for (int i = digits - 1; i >= 0 && value > 0; --i, value /= 64)
    text[static_cast<std::size_t>(i)] = Digits[value % 64];
  return text;
}

bool ReadBase64(std::string_view text, unsigned long long& value) {
  value = 0;
  for (char c : text) {
    // A NUL character fails the read, as does any other character outside the 64 digits.
    const char* digit = c == '\0' ? nullptr : std::char_traits<char>::find(Digits, 64, c);
    if (digit == nullptr) return false;
    value = value * 64 + static_cast<unsigned long long>(digit - Digits);
  }
  return true;
}

void BigEndian(ub1* at, unsigned long long value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, value >>= 8)
    at[i] = static_cast<ub1>(value & 0xFF);
}

template <class Body> void Guarded(sqlite3_context* context, Body body) {
  try {
    body();
  } catch (const EOciError& e) {
    // The Oracle error's text becomes SQLite's message; any other exception is reported as out of
    // memory.
    sqlite3_result_error(context, e.Text().c_str(), -1);
  } catch (...) {
    sqlite3_result_error_nomem(context);
  }
}

void TextFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  // Only an integer has a ROWID; any other argument gives NULL.
  if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER) return sqlite3_result_null(context);
  Guarded(context, [&] {
    const std::string text = RowidText(sqlite3_value_int64(argv[0]));
    sqlite3_result_text(context, text.c_str(), RowidTextSize, SQLITE_TRANSIENT);
  });
}

void InFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  // A malformed text fails the statement with ORA-01410 through Guarded.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  Guarded(context, [&] {
    sqlite3_result_int64(context, RowidFromText(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))));
  });
}

} // namespace

std::string RowidText(sqlite3_int64 rowid) {
  const auto value = static_cast<unsigned long long>(rowid);
  // Example: rowid 70000 is block 1 (70000 >> 16) and row 4464 (70000 & 0xFFFF), so it gives
  // "AAAAAB" + "AAB" + "AAAAAB" + "BFw".
  return Base64(ObjectNumber, 6) + Base64(FileNumber, 3) + Base64(value >> RowBits, 6) +
         Base64(value & 0xFFFF, 3);
}

sqlite3_int64 RowidFromText(std::string_view text) {
  unsigned long long object = 0, file = 0, block = 0, row = 0;
  // Every field must decode, and the object and file must be the fixed ones this server writes.
  if (text.size() != RowidTextSize || !ReadBase64(text.substr(0, 6), object) ||
      !ReadBase64(text.substr(6, 3), file) || !ReadBase64(text.substr(9, 6), block) ||
      !ReadBase64(text.substr(15, 3), row) || object != ObjectNumber || file != FileNumber || row > 0xFFFF ||
      block > 0xFFFFFFFFULL)
    throw EOciError(OraInvalidRowid);
  // The inverse of RowidText: block 1 and row 4464 give 65536 + 4464 = 70000.
  return static_cast<sqlite3_int64>((block << RowBits) | row);
}

void RowidBytes(sqlite3_int64 rowid, ub1 (&bytes)[13]) {
  const auto value = static_cast<unsigned long long>(rowid);
  bytes[0] = 0;
  BigEndian(bytes + 1, ObjectNumber, 4);
  BigEndian(bytes + 5, FileNumber, 2);
  BigEndian(bytes + 7, value >> RowBits, 4);
  // For rowid 70000, bytes 7-10 are 00 00 00 01 and bytes 11-12 are 11 70.
  BigEndian(bytes + 11, value & 0xFFFF, 2);
}

void RegisterRowidFunctions(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  for (const auto& [name, call] : {std::pair<const char*, void (*)(sqlite3_context*, int, sqlite3_value**)>{
                                       "OCIEMU_ROWID_TEXT", TextFunction},
                                   {"OCIEMU_ROWID_IN", InFunction}}) {
    const int rc = sqlite3_create_function_v2(db, name, 1, flags, nullptr, call, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  }
}
