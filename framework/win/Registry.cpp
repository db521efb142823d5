#include "framework/win/Registry.h"

#include "framework/win/System.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

[[noreturn]] void FailOnFile(const std::string& what, const std::string& fileName, int error) {
  throw ERegistryException(what + " registry file " + fileName + ": " + std::strerror(error));
}

std::string HomeFolder() {
  std::string home = GetEnvironmentVariable("HOME");
  if (!home.empty()) return home;
  const passwd* user = ::getpwuid(::getuid());
  // When neither HOME nor the password entry gives a folder this returns "", and RegistryFileName
  // then yields "/.config/quadrivio/registry.reg".
  return user && user->pw_dir ? user->pw_dir : "";
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// A key path below the root is valid when no part is empty and none holds a
// line break; the empty path is the root itself.
bool IsValidKeyPath(std::string_view path) {
  if (path.empty()) return true;
  if (HasLineBreak(path)) return false;
  std::size_t start = 0;
  // Walks the parts between backslashes; "Software\\X" fails because the second part starts where
  // a backslash ends, and a leading or trailing backslash fails the same way.
  for (;;) {
    const std::size_t end = path.find('\\', start);
    if (end == start || start == path.size()) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// The exclusive lock that serialises writers of one registry file, held from
// construction to destruction.
class TFileLock {
public:
  explicit TFileLock(const std::string& registryFile) {
    const std::string lockFile = registryFile + ".lock";
    FFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFd < 0) FailOnFile("Cannot lock", registryFile, errno);
    // A signal interrupting the wait only retries. On any other error the descriptor is closed
    // here, because a throwing constructor never reaches the destructor.
    while (::flock(FFd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(FFd);
      FailOnFile("Cannot lock", registryFile, error);
    }
  }
  ~TFileLock() { ::close(FFd); } // closing releases the lock
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

private:
  int FFd;
};

std::string ReadWholeFile(const std::string& fileName, bool& exists) {
  exists = false;
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file leaves exists false and means an empty registry; any other open error raises.
    if (errno == ENOENT) return "";
    FailOnFile("Cannot read", fileName, errno);
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      FailOnFile("Cannot read", fileName, error);
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  exists = true;
  return text;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    // A write returning 0 counts as failure, so a stalled descriptor cannot loop forever.
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Replaces the file in one step: readers see the old content or the new one.
// A new file is readable by its owner only, as it may hold login details; a
// replaced one keeps its permissions.
void ReplaceFile(const std::string& fileName, const std::string& text) {
  // The temporary file sits in the registry's own folder, so rename replaces the file within one
  // file system.
  std::string temporary = fileName + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) FailOnFile("Cannot write", fileName, errno);
  struct stat old;
  bool ok = true;
  // A replaced file passes its permission bits to the new one before any content is written.
  if (::stat(fileName.c_str(), &old) == 0) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && WriteAll(fd, text) && ::fsync(fd) == 0;
  // When ok is false, errno still holds the cause from fchmod, write or fsync; it is taken before
  // close can change it.
  int error = errno;
  // A close failure is reported only when every step before it succeeded, so the first cause is
  // kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temporary.c_str(), fileName.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (ok) return;
  ::unlink(temporary.c_str());
  FailOnFile("Cannot write", fileName, error);
}

} // namespace

std::string RegistryFileName() {
  std::string file = GetEnvironmentVariable("QUADRIVIO_REGISTRY");
  if (!file.empty()) return file;
  // A relative XDG_CONFIG_HOME is to be ignored, as the base-directory rules say.
  std::string config = GetEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.empty() || config.front() != '/') config = HomeFolder() + "/.config";
  return config + "/quadrivio/registry.reg";
}

TRegistry::TRegistry() : FFileName(RegistryFileName()) {}

TRegistry::TRegistry(std::string fileName) : FFileName(std::move(fileName)) {}

// The open key's path is relative to the root, so changing the root closes it.
void TRegistry::SetRootKey(HKEY rootKey) {
  CloseKey();
  FRootKey = rootKey;
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
  std::optional<std::string> path = ResolveKey(key);
  if (!path) return false;
  // The first check runs without the lock; Modify checks again under it and returns false when
  // another writer already made the key, which leaves the file unrewritten.
  if (!Load().KeyExists(*path)) {
    if (!canCreate) return false;
    Modify([&](TRegistryTree& tree) {
      if (tree.KeyExists(*path)) return false; // another writer was quicker
      tree.CreateKey(*path);
      return true;
    });
  }
  const std::size_t root = RootName().size();
  // Stores the path below the root: "<root>\Software\X" gives "Software\X", and the root alone
  // gives "".
  FCurrentPath = path->size() > root ? path->substr(root + 1) : "";
  FReadOnly = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
  // A failed open leaves the previous key and its read-only flag as they were; OpenKey clears the
  // flag on success, so it is set again here.
  if (!OpenKey(key, false)) return false;
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  FCurrentPath.clear();
  FReadOnly = false;
}

bool TRegistry::KeyExists(std::string_view key) const {
  std::optional<std::string> path = ResolveKey(key);
  return path && Load().KeyExists(*path);
}

bool TRegistry::DeleteKey(std::string_view key) {
  std::optional<std::string> path = ResolveKey(key);
  return path && Modify([&](TRegistryTree& tree) { return tree.DeleteKey(*path); });
}

bool TRegistry::ValueExists(std::string_view name) const {
  return FindValue(Load(), name) != nullptr;
}

std::string TRegistry::ReadString(std::string_view name) const {
  // The tree stays in a local because FindValue returns a pointer into it.
  const TRegistryTree tree = Load();
  const TRegistryData* data = FindValue(tree, name);
  if (!data) return "";
  if (const auto* text = std::get_if<std::string>(data)) return *text;
  throw ERegistryException("Registry value '" + std::string(name) + "' in '" + CurrentKey() +
                           "' is not a string");
}

int TRegistry::ReadInteger(std::string_view name) const {
  const TRegistryTree tree = Load();
  const TRegistryData* data = FindValue(tree, name);
  const std::string where = "Registry value '" + std::string(name) + "' in '" + CurrentKey() + "'";
  if (!data) throw ERegistryException(where + " does not exist");
  // The stored 32-bit value is read as signed, so 4294967295 comes back as -1, matching
  // WriteInteger's cast.
  if (const auto* number = std::get_if<std::uint32_t>(data)) return static_cast<std::int32_t>(*number);
  throw ERegistryException(where + " is not an integer");
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
  if (HasLineBreak(value))
    throw ERegistryException("Registry value '" + std::string(name) + "' cannot hold a line break");
  WriteValue(name, std::string(value));
}

void TRegistry::WriteInteger(std::string_view name, int value) {
  WriteValue(name, static_cast<std::uint32_t>(value));
}

bool TRegistry::DeleteValue(std::string_view name) {
  if (FReadOnly) throw ERegistryException("Registry key '" + CurrentKey() + "' is open for reading only");
  const std::string key = CurrentKey();
  // The file is rewritten only when the tree reports that the value existed and was removed.
  return Modify([&](TRegistryTree& tree) { return tree.DeleteValue(key, name); });
}

std::string TRegistry::RootName() const {
  return std::string(FRootKey == HKEY_LOCAL_MACHINE ? RegistryLocalMachineRoot : RegistryCurrentUserRoot);
}

std::optional<std::string> TRegistry::ResolveKey(std::string_view key) const {
  // Open key "Software" with argument "App\" resolves to "Software\App", "\App" to "App", and ""
  // to the open key itself; only one leading backslash is stripped, so "\\App" stays invalid.
  const bool absolute = !key.empty() && key.front() == '\\';
  if (absolute) key.remove_prefix(1);
  if (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  std::string path = absolute ? "" : FCurrentPath;
  if (!path.empty() && !key.empty()) path += '\\';
  path += key;
  if (!IsValidKeyPath(path)) return std::nullopt;
  return path.empty() ? RootName() : RootName() + "\\" + path;
}

std::string TRegistry::CurrentKey() const {
  return FCurrentPath.empty() ? RootName() : RootName() + "\\" + FCurrentPath;
}

const TRegistryData* TRegistry::FindValue(const TRegistryTree& tree, std::string_view name) const {
  return tree.FindValue(CurrentKey(), name);
}

void TRegistry::WriteValue(std::string_view name, TRegistryData data) {
  const std::string key = CurrentKey();
  if (FReadOnly) throw ERegistryException("Registry key '" + key + "' is open for reading only");
  if (HasLineBreak(name))
    throw ERegistryException("Registry value name '" + std::string(name) + "' cannot hold a line break");
  Modify([&](TRegistryTree& tree) {
    // SetValue fails when the key is gone, for example deleted by another process; the exception
    // leaves Modify before ReplaceFile, and the lock's destructor releases the lock.
    if (!tree.SetValue(key, name, std::move(data)))
      throw ERegistryException("Registry key '" + key + "' does not exist");
    return true;
  });
}

TRegistryTree TRegistry::Load() const {
  bool exists;
  const std::string text = ReadWholeFile(FFileName, exists);
  // A missing file loads as an empty tree.
  return exists ? ParseRegistryText(text, FFileName) : TRegistryTree();
}

bool TRegistry::Modify(const std::function<bool(TRegistryTree&)>& change) {
  const std::filesystem::path folder = std::filesystem::path(FFileName).parent_path();
  std::error_code error;
  // A bare file name has no parent folder to make; folder errors come back through the error code
  // and are raised as file errors.
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  if (error) FailOnFile("Cannot create the folder of", FFileName, error.value());
  // The lock is taken before Load, so each writer's read, change and replace run one after another
  // and no writer's change is lost.
  TFileLock lock(FFileName);
  TRegistryTree tree = Load();
  if (!change(tree)) return false;
  ReplaceFile(FFileName, FormatRegistryText(tree));
  return true;
}
