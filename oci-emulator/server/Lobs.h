#pragma once
// LOB values where they live: in their column of their row, a CLOB as TEXT
// and a BLOB as BLOB (Storage.h). An empty LOB is an empty value, never NULL.
//
// Lengths, offsets and amounts count bytes for a BLOB and characters for a
// CLOB, as a server with a varying-width character set counts them; a CLOB's
// text is UTF-8, and is never read or written from or to the middle of a
// character. BLOB writes go through SQLite's incremental blob I/O where the
// value keeps its size; any other change rewrites the value whole by an
// UPDATE of its row, as blob I/O cannot resize. No blob handle outlives a
// call: an update of the row would expire it.
//
// A LOB attribute of an object lives inside the object's stored value
// (ObjectValues.h) in its column: the cell then names the attribute by its
// path, and every operation reads the stored object and a change writes it
// back whole by an UPDATE of its row.
//
// Every operation throws ORA-22922 when the row is gone or its value is NULL
// (for an attribute: the object, an object on its path, or the attribute).

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TDatabase;

// A LOB attribute in the object a column holds: its position (0-based) at
// each level, through embedded objects, in the column's value of the named
// type TypeSchema.TypeName. An empty path is the column itself.
struct TLobAttribute {
  std::vector<std::size_t> Path;
  std::string TypeSchema;
  std::string TypeName;

  bool operator==(const TLobAttribute&) const = default;
};

// One LOB value: a column of a table's row, or an attribute of the object
// that column holds.
struct TLobCell {
  std::string Table;
  std::string Column;
  sqlite3_int64 Rowid = 0;
  bool Clob = false;
  TLobAttribute Attribute;

  bool operator==(const TLobCell&) const = default;
};

// In bytes (BLOB) or characters (CLOB), as every offset and amount below.
std::uint64_t LobLength(sqlite3* db, const TLobCell& cell);
// Copies up to `amount` units from 0-based `offset` into buffer, no more
// than its `capacity` bytes take: whole characters of a CLOB only. The units
// copied (0 at or past the end).
std::uint64_t ReadLob(sqlite3* db, const TLobCell& cell, std::uint64_t offset, std::uint64_t amount,
                      void* buffer, std::uint64_t capacity);
// Writes up to `amount` units of the size bytes of data at 0-based offset,
// inside the session's transaction, over as many units of the value; the
// units written. Of a CLOB only the whole characters of data are written: a
// character that data ends inside of is left for the caller's next write. A
// start past the end fills the gap with zero bytes (BLOB) or blanks (CLOB).
std::uint64_t WriteLob(TDatabase& database, const TLobCell& cell, std::uint64_t offset, const void* data,
                       std::uint64_t size, std::uint64_t amount);
// The bytes the first `units` units of data take (the characters of a CLOB,
// which data holds whole).
std::size_t UnitBytes(const TLobCell& cell, std::string_view data, std::uint64_t units);
// ORA-22926 for a length past the value's end.
void TrimLob(TDatabase& database, const TLobCell& cell, std::uint64_t length);
// Replaces the whole value (an empty LOB for empty contents).
void StoreLob(TDatabase& database, const TLobCell& cell, const std::string& contents);
// The whole value.
std::string LobContents(sqlite3* db, const TLobCell& cell);
