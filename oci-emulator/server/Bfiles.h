#pragma once
// BFILE values: a directory object's name (Directories.h) and a file name in
// it, read-only files of the machine the server runs on.
//
// Stored in a BFILE column as a BLOB: the marker "OCIEMU-BFILE", a zero byte,
// the directory name, a zero byte and the file name. Directory names hold no
// zero byte, so the value reads back unambiguously. BFILENAME('D', 'name')
// makes one (a NULL directory or name reads as empty, and the value is not
// NULL); every value written to a BFILE column must be one (ORA-00932).
//
// Safety: a file is only ever opened inside its directory. A name holding "/"
// or "..", naming no regular file, or whose real path (links followed) lies
// outside the real path of its directory counts as missing, and so does every
// file of a directory whose path does not exist or is not absolute.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct TBfileName {
  std::string Directory;
  std::string Name;
};

std::string StoredBfile(const TBfileName& file);
// False when the bytes are no stored BFILE.
bool BfileFromStored(const void* data, std::size_t size, TBfileName& file);

// BFILENAME(directory, name) and OCIEMU_BFILE_VALUE(value), the check of a
// value written to a BFILE column (ColumnChecks.h), as SQLite functions.
void SqlBfilename(sqlite3_context* context, int argc, sqlite3_value** argv);
void SqlBfileValue(sqlite3_context* context, int argc, sqlite3_value** argv);

// A file of a directory, open for reading; closed with the object.
class TDirectoryFile {
public:
  // Opens `name` inside the folder `directoryPath`; IsOpen() is false when
  // the file counts as missing.
  TDirectoryFile(const std::string& directoryPath, const std::string& name);
  ~TDirectoryFile();
  TDirectoryFile(const TDirectoryFile&) = delete;
  TDirectoryFile& operator=(const TDirectoryFile&) = delete;

  bool IsOpen() const { return FDescriptor >= 0; }
  // Both only while open; the size in bytes as it is now.
  std::uint64_t Size() const;
  // Up to `amount` bytes from 0-based offset; the bytes read (0 at the end).
  std::uint64_t Read(std::uint64_t offset, std::uint64_t amount, void* buffer) const;

private:
  int FDescriptor = -1;
};
