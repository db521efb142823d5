#pragma once
// The registry: keys holding named string and 32-bit values under the roots
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, kept in one text file
// (RegistryFile.h has its format).
//
// The file is QUADRIVIO_REGISTRY when that variable is set, else
// $XDG_CONFIG_HOME/quadrivio/registry.reg (~/.config when unset). A missing
// file is an empty registry; its folder is made at the first write. Every read
// reads the file afresh. Every write takes an exclusive lock (flock on
// "<file>.lock"), reads the file again under it, applies its one change and
// replaces the file atomically (a temporary file in the same folder, then a
// rename), so processes writing different values lose none, and a reader sees
// the old file or the new one, never half of one.
//
// One TRegistry belongs to one thread at a time; separate objects may work on
// the same file from any threads or processes.

#include "framework/win/RegistryFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

enum HKEY : std::uint32_t { HKEY_CURRENT_USER = 0x80000001, HKEY_LOCAL_MACHINE = 0x80000002 };

// The registry file this process uses, from the environment.
std::string RegistryFileName();

// Key arguments beginning with "\" are absolute paths from the root; others
// are relative to the open key (to the root when none is open). One trailing
// "\" is ignored; an empty part (two "\" in a row) or a line break makes the
// key name invalid, and an invalid key exists nowhere. Names compare without
// regard to case. Failures to read or write the file, and malformed files,
// raise ERegistryException.
class TRegistry {
public:
  TRegistry();
  explicit TRegistry(std::string fileName);

  const std::string& FileName() const { return FFileName; }

  HKEY RootKey() const { return FRootKey; }
  // Closes the open key.
  void SetRootKey(HKEY rootKey);

  // Opens the key, creating it (with the keys above it) when canCreate is set.
  // False when it does not exist and may not be created, or the name is
  // invalid; the key open before then stays open.
  bool OpenKey(std::string_view key, bool canCreate);
  // Opens an existing key for reading; writing through it raises.
  bool OpenKeyReadOnly(std::string_view key);
  void CloseKey();
  // The open key's path below the root, without a leading "\"; empty when none.
  const std::string& CurrentPath() const { return FCurrentPath; }

  bool KeyExists(std::string_view key) const;
  // Deletes the key and every key below it; false when it does not exist.
  bool DeleteKey(std::string_view key);

  // Values of the open key (of the root when none is open).
  bool ValueExists(std::string_view name) const;
  // "" when the value does not exist; raises when it is not a string.
  std::string ReadString(std::string_view name) const;
  // Raises when the value does not exist or is not a 32-bit value.
  int ReadInteger(std::string_view name) const;
  // Writing raises when the open key is read-only or has been deleted, or the
  // name or text holds a line break (the file keeps one item per line).
  void WriteString(std::string_view name, std::string_view value);
  void WriteInteger(std::string_view name, int value);
  bool DeleteValue(std::string_view name);

private:
  std::string RootName() const;
  // The full path (root first) a key argument names; nothing when invalid.
  std::optional<std::string> ResolveKey(std::string_view key) const;
  std::string CurrentKey() const;
  const TRegistryData* FindValue(const TRegistryTree& tree, std::string_view name) const;
  void WriteValue(std::string_view name, TRegistryData data);

  TRegistryTree Load() const;
  // Applies a change to the file under its lock. The change sees the file's
  // present content and answers whether it changed anything; the file is
  // rewritten only then. Returns the change's answer.
  bool Modify(const std::function<bool(TRegistryTree&)>& change);

  std::string FFileName;
  HKEY FRootKey = HKEY_CURRENT_USER;
  std::string FCurrentPath;
  bool FReadOnly = false;
};
