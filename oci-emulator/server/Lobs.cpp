/*
 * Reads, writes and trims LOB values addressed by a TLobCell: a table, a column, a rowid and, for
 * a LOB inside a stored object, a path of attribute positions. CLOB lengths and offsets count
 * UTF-8 characters; BLOB ones count bytes. Plain BLOB reads and writes that fit the present size
 * use SQLite's incremental blob I/O; other changes read the whole value, edit it in memory and
 * write it back through UpdateCell. A LOB attribute is changed by decoding the object, replacing
 * the attribute's text and encoding it again.
 */
#include "oci-emulator/server/Lobs.h"

#include "oci-emulator/server/ColumnTypes.h"
#include "oci-emulator/server/Database.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/ObjectValues.h"
#include "oci-emulator/server/SqliteStatement.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

// Double-quotes a name for SQL, doubling each quote inside it.
std::string Quoted(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

using TBlobHandle = std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)>;

// The cell's value for blob I/O, or an empty handle when SQLite will not open
// it (a NULL value, a missing row, a column it refuses to write in place).
TBlobHandle OpenCell(sqlite3* db, const TLobCell& cell, bool write) {
  sqlite3_blob* blob = nullptr;
  const int rc = sqlite3_blob_open(db, "main", cell.Table.c_str(), cell.Column.c_str(), cell.Rowid,
                                   write ? 1 : 0, &blob);
  // The handle closes whatever blob was opened; on failure it is emptied so callers take the whole
  // value instead.
  TBlobHandle owned(blob, sqlite3_blob_close);
  if (rc != SQLITE_OK) owned.reset();
  return owned;
}

// Runs `SELECT <what> FROM table WHERE rowid = ?`, positioned on its row;
// ORA-22922 when the row is gone or the value is NULL.
TSqliteStatement SelectCell(sqlite3* db, const TLobCell& cell, const std::string& what) {
  // what goes into the SQL as given, so callers pass a quoted column.
  int rc = SQLITE_OK;
  TSqliteStatement stmt =
      PrepareStatement(db, "SELECT " + what + " FROM " + Quoted(cell.Table) + " WHERE ROWID = ?", rc);
  if (!stmt) throw SqliteError(db, rc, 0);
  sqlite3_bind_int64(stmt.get(), 1, cell.Rowid);
  rc = sqlite3_step(stmt.get());
  // No row and a NULL value are both a LOB that does not exist; other failures go through
  // SqliteError.
  if (rc == SQLITE_DONE || (rc == SQLITE_ROW && sqlite3_column_type(stmt.get(), 0) == SQLITE_NULL))
    throw EOciError(OraNonexistentLob);
  if (rc != SQLITE_ROW) throw SqliteError(db, rc, 0);
  return stmt;
}

// Sets the cell's column of its row to value, as text or as bytes, inside
// the session's transaction.
void UpdateCell(TDatabase& database, const TLobCell& cell, const std::string& value, bool text) {
  sqlite3* db = database.Handle();
  // BeginWork comes before the UPDATE so the change lands inside the session's transaction.
  database.BeginWork();
  int rc = SQLITE_OK;
  const TSqliteStatement stmt = PrepareStatement(
      db, "UPDATE " + Quoted(cell.Table) + " SET " + Quoted(cell.Column) + " = ? WHERE ROWID = ?", rc);
  if (!stmt) throw SqliteError(db, rc, 0);
  // Bound as text a CLOB column's value stays TEXT, bound as a blob a value stays bytes;
  // SQLITE_TRANSIENT has SQLite copy value.
  if (text)
    sqlite3_bind_text64(stmt.get(), 1, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  else
    sqlite3_bind_blob64(stmt.get(), 1, value.data(), value.size(), SQLITE_TRANSIENT);
  sqlite3_bind_int64(stmt.get(), 2, cell.Rowid);
  rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_DONE) {
    database.CheckBreak();
    // Passed as the SQL function code, so the message is worded for this UPDATE.
    constexpr int UpdateCode = 5;
    throw SqliteError(db, rc, UpdateCode);
  }
  // A statement that ran but changed no row means the row is gone, which is ORA-22922 too.
  if (sqlite3_changes(db) == 0) throw EOciError(OraNonexistentLob);
}

// ---- LOB attributes

TTypeAttribute ObjectDeclaration(const TLobCell& cell) {
  // A declaration of the cell's object type alone, enough to decode and encode the whole stored
  // value.
  TTypeAttribute declared;
  declared.DataType = OraTypeNamed;
  declared.TypeSchema = cell.Attribute.TypeSchema;
  declared.TypeName = cell.Attribute.TypeName;
  return declared;
}

// The object the cell's column holds.
TObjectValue StoredObject(sqlite3* db, const TLobCell& cell, TTypeCache& types) {
  const TSqliteStatement stmt = SelectCell(db, cell, Quoted(cell.Column));
  const TTypeAttribute declared = ObjectDeclaration(cell);
  // An object is stored as bytes; any other kind of value cannot be decoded and is reported as
  // damaged.
  if (sqlite3_column_type(stmt.get(), 0) != SQLITE_BLOB) throw DamagedValue(declared);
  const std::string_view stored(static_cast<const char*>(sqlite3_column_blob(stmt.get(), 0)),
                                static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), 0)));
  return DecodeValue(stored, declared, types);
}

// The attribute the cell's path leads to in the object.
TObjectValue& AttributeOf(TObjectValue& object, const TLobCell& cell) {
  // Each path entry is a position among the items reached so far: path {1, 0} takes Items[1], then
  // its Items[0]. A step into a non-object, a position past the items, or an end that is no LOB is
  // ORA-22922.
  TObjectValue* at = &object;
  for (std::size_t position : cell.Attribute.Path) {
    if (at->Kind != TObjectValue::TKind::Object || position >= at->Items.size())
      throw EOciError(OraNonexistentLob);
    at = &at->Items[position];
  }
  if (at->Kind != TObjectValue::TKind::Lob) throw EOciError(OraNonexistentLob);
  return *at;
}

std::string AttributeContents(sqlite3* db, const TLobCell& cell) {
  TTypeCache types(db, std::string());
  TObjectValue object = StoredObject(db, cell, types);
  // The object is local, so its text is moved out rather than copied.
  return std::move(AttributeOf(object, cell).Text);
}

void StoreAttribute(TDatabase& database, const TLobCell& cell, const std::string& contents) {
  sqlite3* db = database.Handle();
  TTypeCache types(db, std::string());
  // The whole object is read, changed and written back; one attribute is not written in place.
  TObjectValue object = StoredObject(db, cell, types);
  AttributeOf(object, cell).Text = contents;
  UpdateCell(database, cell, EncodeValue(object, ObjectDeclaration(cell), types), false);
}

// ---- CLOB characters (UTF-8)

// The bytes a UTF-8 sequence starting with `lead` declares: 1 for ASCII and
// for a byte that starts none (kept as a character of its own).
std::size_t DeclaredLength(unsigned char lead) {
  // Lead bytes 0xF0 to 0xF7 declare 4, 0xE0 to 0xEF 3, 0xC0 to 0xDF 2; 0xF8 to 0xFF and
  // continuation bytes 0x80 to 0xBF count as 1.
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The bytes of the character at `at`: its declared length, cut short where
// the text has no continuation byte.
std::size_t CharacterBytes(std::string_view text, std::size_t at) {
  const std::size_t declared = DeclaredLength(static_cast<unsigned char>(text[at]));
  // Example: E2 82 41 declares 3 bytes but 41 is no continuation, so the character is E2 82, 2
  // bytes, and 41 starts the next.
  std::size_t bytes = 1;
  while (bytes < declared && at + bytes < text.size() &&
         IsContinuation(static_cast<unsigned char>(text[at + bytes])))
    ++bytes;
  return bytes;
}

std::uint64_t CharacterCount(std::string_view text) {
  std::uint64_t count = 0;
  // Counts in the steps CharacterBytes takes, so a broken sequence counts as characters of its
  // own, never as an error.
  for (std::size_t at = 0; at < text.size(); at += CharacterBytes(text, at))
    ++count;
  return count;
}

// The byte position `characters` characters after byte position `from`, or
// the end of the text.
std::size_t SkipCharacters(std::string_view text, std::size_t from, std::uint64_t characters) {
  std::size_t at = from;
  // Stops at the end of the text with characters left over, so an offset past the end gives
  // text.size().
  for (; characters > 0 && at < text.size(); --characters)
    at += CharacterBytes(text, at);
  return at;
}

} // namespace

std::uint64_t LobLength(sqlite3* db, const TLobCell& cell) {
  // A CLOB's length needs its characters counted, so the whole value is read; LobContents follows
  // an attribute path itself.
  if (cell.Clob) return CharacterCount(LobContents(db, cell));
  if (!cell.Attribute.Path.empty()) return AttributeContents(db, cell).size();
  // A BLOB's size as SQLite keeps it.
  const TSqliteStatement stmt = SelectCell(db, cell, Quoted(cell.Column));
  return static_cast<std::uint64_t>(sqlite3_column_bytes(stmt.get(), 0));
}

std::string LobContents(sqlite3* db, const TLobCell& cell) {
  if (!cell.Attribute.Path.empty()) return AttributeContents(db, cell);
  const TSqliteStatement stmt = SelectCell(db, cell, Quoted(cell.Column));
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt.get(), 0));
  // An empty value may give a null pointer, read as empty text; for a TEXT value
  // sqlite3_column_blob returns its bytes.
  return std::string(bytes == nullptr ? "" : bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), 0)));
}

std::uint64_t ReadLob(sqlite3* db, const TLobCell& cell, std::uint64_t offset, std::uint64_t amount,
                      void* buffer, std::uint64_t capacity) {
  if (cell.Clob) {
    const std::string contents = LobContents(db, cell);
    // offset counts characters from 0 here; past the end, start is the text's size and nothing is
    // read.
    const std::size_t start = SkipCharacters(contents, 0, offset);
    // Whole characters, as many as asked for and the buffer takes.
    std::size_t end = start;
    std::uint64_t count = 0;
    while (count < amount && end < contents.size()) {
      const std::size_t next = end + CharacterBytes(contents, end);
      // A character that would run past capacity is left out whole. Example: "aé" (61 C3 A9),
      // amount 2, capacity 2: 'a' fits, é would need 3 bytes, so one character of one byte is
      // copied.
      if (next - start > capacity) break;
      end = next;
      ++count;
    }
    contents.copy(static_cast<char*>(buffer), end - start, start);
    // The count returned is of characters, not of the bytes copied.
    return count;
  }
  // Bytes are bounded by the buffer first, then by what lies past offset: length 10, offset 8,
  // amount 5 reads 2.
  amount = std::min(amount, capacity);
  const std::uint64_t length = LobLength(db, cell);
  if (offset >= length || amount == 0) return 0;
  const std::uint64_t count = std::min(amount, length - offset);
  const TBlobHandle blob =
      cell.Attribute.Path.empty() ? OpenCell(db, cell, false) : TBlobHandle(nullptr, sqlite3_blob_close);
  // When SQLite will not open the cell for blob I/O, the bytes are copied from the whole value.
  if (!blob) {
    const std::string contents = LobContents(db, cell);
    contents.copy(static_cast<char*>(buffer), count, offset);
    return count;
  }
  const int rc = sqlite3_blob_read(blob.get(), buffer, static_cast<int>(count), static_cast<int>(offset));
  if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
  return count;
}

void StoreLob(TDatabase& database, const TLobCell& cell, const std::string& contents) {
  if (!cell.Attribute.Path.empty()) return StoreAttribute(database, cell, contents);
  // The stored kind follows the column: CLOB text, BLOB bytes.
  UpdateCell(database, cell, contents, cell.Clob);
}

std::size_t UnitBytes(const TLobCell& cell, std::string_view data, std::uint64_t units) {
  // The bytes of data's first units: whole characters for a CLOB, bytes capped at data's size for
  // a BLOB.
  return cell.Clob ? SkipCharacters(data, 0, units)
                   : static_cast<std::size_t>(std::min<std::uint64_t>(units, data.size()));
}

std::uint64_t WriteLob(TDatabase& database, const TLobCell& cell, std::uint64_t offset, const void* data,
                       std::uint64_t size, std::uint64_t amount) {
  sqlite3* db = database.Handle();
  if (cell.Clob) {
    // The whole characters of data, up to the amount.
    const std::string_view text(static_cast<const char*>(data), size);
    std::size_t bytes = 0;
    std::uint64_t characters = 0;
    while (characters < amount && bytes < text.size()) {
      const std::size_t declared = DeclaredLength(static_cast<unsigned char>(text[bytes]));
      // A character whose declared bytes run past data's end is not written, so data ending in a
      // cut sequence stops before it.
      if (bytes + declared > text.size()) break;
      bytes += CharacterBytes(text, bytes);
      ++characters;
    }
    // The cell is read before the zero check, so a missing LOB raises ORA-22922 even when there is
    // nothing to write.
    std::string contents = LobContents(db, cell);
    if (characters == 0) return 0;
    database.BeginWork();
    const std::uint64_t length = CharacterCount(contents);
    // Writing past the end pads with spaces first: "abc" written with "xy" at offset 5 becomes
    // "abc  xy".
    if (offset > length) contents.append(offset - length, ' ');
    const std::size_t start = SkipCharacters(contents, 0, offset);
    // The write overwrites as many characters as it brings, keeping the characters that follow.
    const std::size_t end = SkipCharacters(contents, start, characters);
    contents.replace(start, end - start, text.substr(0, bytes));
    StoreLob(database, cell, contents);
    return characters;
  }
  // size is cut to amount; LobLength also raises ORA-22922 for a missing cell before the zero
  // check.
  size = std::min(size, amount);
  const std::uint64_t length = LobLength(db, cell);
  if (size == 0) return 0;
  database.BeginWork();
  // In place only when the write fits inside the present bytes, as blob I/O cannot change a
  // value's size.
  if (offset + size <= length && cell.Attribute.Path.empty()) {
    const TBlobHandle blob = OpenCell(db, cell, true);
    if (blob) {
      const int rc = sqlite3_blob_write(blob.get(), data, static_cast<int>(size), static_cast<int>(offset));
      if (rc != SQLITE_OK) throw SqliteError(db, rc, 0);
      return size;
    }
  }
  std::string contents = LobContents(db, cell);
  // A gap before offset is zero-filled, and replace covers only bytes that exist: length 4, offset
  // 2, size 5 overwrites 2 bytes and appends 3, making 7.
  if (offset > contents.size()) contents.resize(offset, '\0');
  contents.replace(offset, std::min<std::uint64_t>(size, contents.size() - offset),
                   static_cast<const char*>(data), size);
  StoreLob(database, cell, contents);
  return size;
}

void TrimLob(TDatabase& database, const TLobCell& cell, std::uint64_t length) {
  sqlite3* db = database.Handle();
  const std::uint64_t current = LobLength(db, cell);
  // length is in characters for a CLOB and bytes for a BLOB; a length equal to the current one
  // writes nothing and starts no work.
  if (length > current) throw EOciError(OraTrimPastEnd);
  if (length == current) return;
  const std::string contents = LobContents(db, cell);
  StoreLob(database, cell, contents.substr(0, cell.Clob ? SkipCharacters(contents, 0, length) : length));
}
