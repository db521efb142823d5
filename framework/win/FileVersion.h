#pragma once
// What a shared object's file tells about it before it is loaded: its version
// resource and the libraries it needs. A library built with the CMake helper
// quadrivio_file_version (cmake/FileVersion.cmake) carries a version block in
// its ELF section ".fileversion"; TFileVersionInfo reads that block from the
// file, without loading the library, and answers the platform's version
// queries.
//
// Layout of the block (the whole content of the section):
//
//   a sequence of entries, each the UTF-8 text  <query path> "=" <value>
//   followed by one NUL byte. The first "=" ends the path. The block ends at
//   the end of the section or at an empty entry (a NUL where an entry would
//   begin), so NUL padding after the last entry is allowed.
//
//   query path                                  value
//   "\VarFileInfo\Translation"                  the first translation as the
//                                               32-bit word the platform stores,
//                                               as 8 hexadecimal digits: language
//                                               identifier in the low half, code
//                                               page in the high half ("04B00409"
//                                               for US English in Unicode, whose
//                                               text form is "040904B0")
//   "\StringFileInfo\<text form>\<name>"        the string value <name>, at
//                                               least "FileVersion"
//
//   Query paths compare without regard to case. For example the block of a
//   library of version 8.1.7.0.0 reads, with \0 for the NUL bytes:
//   \VarFileInfo\Translation=04B00409\0\StringFileInfo\040904B0\FileVersion=8.1.7.0.0\0

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

constexpr const char* FileVersionSection = ".fileversion";

class TFileVersionInfo {
public:
  // Each load replaces what an earlier one read. False when the file is not a
  // 64-bit ELF file of this machine's byte order, has no version section, or
  // the section or any header on the way to it is out of bounds or malformed;
  // the object is then empty.
  bool LoadFromFile(const std::string& fileName);
  bool LoadFromImage(const void* image, std::size_t size);

  // The value stored under a query path, e.g.
  // "\StringFileInfo\040904B0\FileVersion".
  std::optional<std::string> QueryValue(std::string_view queryPath) const;
  // The first translation word ("\VarFileInfo\Translation").
  std::optional<std::uint32_t> Translation() const;

private:
  std::vector<std::pair<std::string, std::string>> FEntries;
};

// The libraries a shared object names as needed (its DT_NEEDED entries), in
// its order; empty when the file is no 64-bit ELF object of this machine's
// byte order or names none. Read from the file, so that a loader can bring
// them in from a folder of its choice before it loads the object itself.
std::vector<std::string> NeededLibraries(const std::string& fileName);
