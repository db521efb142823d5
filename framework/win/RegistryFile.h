#pragma once
// The registry's store as text, in the registry export format, and the tree of
// keys and values it holds in memory. Pure text in, text out: the file, its
// lock and the open key are TRegistry's business (Registry.h).
//
// The format, one item per line (LF or CR LF line ends):
//
//   REGEDIT4                                    first line; a UTF-8 byte order
//                                               mark may precede it
//   [HKEY_CURRENT_USER\SOFTWARE\Vantrel\KLEM]   a key, by its full path; the
//                                               first part is a root name
//   "Server1"="orcl"                            a string value of that key;
//                                               inside the quotes \ and " are
//                                               written \\ and \"
//   "Left"=dword:0000000a                       a 32-bit value, 1 to 8
//                                               hexadecimal digits
//   @="text"                                    the key's default value (the
//                                               value with the empty name)
//
// Blank lines and lines beginning with ";" (comments, not kept) are skipped;
// blanks around a line are ignored. Every other line, and any value kind this
// store does not hold (hex:, hex(2):, deletions), is an error naming the line.
// Text is UTF-8 and kept as bytes.

#include "framework/base/Exceptions.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

class ERegistryException : public Exception {
public:
  using Exception::Exception;
};

// A string value or a 32-bit (dword) value.
using TRegistryData = std::variant<std::string, std::uint32_t>;

constexpr std::string_view RegistryCurrentUserRoot = "HKEY_CURRENT_USER";
constexpr std::string_view RegistryLocalMachineRoot = "HKEY_LOCAL_MACHINE";

// Keys are addressed by their full path, root first
// ("HKEY_CURRENT_USER\SOFTWARE\Vantrel"). Key and value names compare without
// regard to case (ASCII and Latin-1 letters) and keep the spelling they were
// created with. The two roots always exist and cannot be deleted.
class TRegistryTree {
public:
  bool KeyExists(std::string_view path) const;
  // Creates the key and every missing key above it.
  void CreateKey(std::string_view path);
  // Deletes the key with every key below it; false when it does not exist.
  bool DeleteKey(std::string_view path);

  // nullptr when the key or the value does not exist.
  const TRegistryData* FindValue(std::string_view key, std::string_view name) const;
  // False when the key does not exist.
  bool SetValue(std::string_view key, std::string_view name, TRegistryData data);
  bool DeleteValue(std::string_view key, std::string_view name);

private:
  friend std::string FormatRegistryText(const TRegistryTree& tree);

  struct TValue {
    std::string Name;
    TRegistryData Data;
  };
  struct TKey {
    std::string Path;
    std::map<std::string, TValue> Values; // by upper-cased name
  };

  static bool IsRoot(std::string_view path);

  // By upper-cased path. A root has an entry only once it holds values or was
  // named by a section of its own.
  std::map<std::string, TKey> FKeys;
};

// Parses a whole file. On malformed text raises ERegistryException
// "Registry file <fileName>, line <n>: <what>".
TRegistryTree ParseRegistryText(std::string_view text, const std::string& fileName);
// Writes the tree in the format above, keys in path order, each key's values in
// name order (the default value first). Parsing the result gives the same tree.
std::string FormatRegistryText(const TRegistryTree& tree);
