/*
 * Resolves a client's connect string to the path of a database file. ResolveConnectString tries,
 * in order, a full descriptor in parentheses, an alias in tnsnames.ora, and a plain file path.
 * DescriptorValue reads keys out of a descriptor, and FindTnsAlias finds an alias's group in the
 * tnsnames text after "#" comments are removed. The tnsnames.ora location comes from TNS_ADMIN or
 * from the folder of the loaded library.
 */
#include "oci-emulator/server/ConnectString.h"

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/TextCase.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool FileExists(const std::string& path) {
  struct stat info {};
  // Only a regular file counts; a folder of that name does not.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ParentFolder(const std::string& path) {
  // "/a/b/lib.so" gives "/a/b", and a path without any slash gives ".".
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The folder this library was loaded from, whatever the process's own path.
std::string LibraryFolder() {
  Dl_info info{};
  // dladdr on a function of this library names the shared object that holds it. When that fails,
  // the current folder is used.
  if (dladdr(reinterpret_cast<void*>(&ResolveConnectString), &info) == 0 || info.dli_fname == nullptr)
    return ".";
  return ParentFolder(info.dli_fname);
}

std::string TnsNamesPath() {
  if (const char* admin = std::getenv("TNS_ADMIN"); admin != nullptr && *admin != '\0')
    return std::string(admin) + "/tnsnames.ora";
  // A library in /opt/home/bin gives /opt/home/network/admin/tnsnames.ora.
  return ParentFolder(LibraryFolder()) + "/network/admin/tnsnames.ora";
}

// A file that cannot be opened reads as empty text, so with no tnsnames.ora no alias matches.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The file a descriptor serves.
std::string FileOfDescriptor(const std::string& descriptor) {
  // The protocol is checked before the path, and the path before its existence. An unknown
  // protocol is ORA-12560 even when no PATH is given.
  if (UpperText(DescriptorValue(descriptor, "PROTOCOL")) != "FILE") throw EOciError(OraTnsProtocol);
  const std::string path = DescriptorValue(descriptor, "PATH");
  if (path.empty()) throw EOciError(OraTnsUnresolved);
  if (!FileExists(path)) throw EOciError(OraNotAvailable);
  return path;
}

// The text without "#" comments (to the end of their line).
std::string WithoutComments(const std::string& text) {
  std::string result;
  bool comment = false;
  for (char c : text) {
    if (c == '#')
      comment = true;
    else if (c == '\n')
      comment = false;
    // The newline that ends a comment is kept, so entries stay on separate lines.
    if (!comment) result += c;
  }
  return result;
}

} // namespace

std::string DescriptorValue(const std::string& descriptor, const std::string& key) {
  // Keys are searched for in the upper-cased copy, but the value is cut from the original, so it
  // keeps its case. The first matching key wins.
  const std::string upper = UpperText(descriptor);
  const std::string wanted = UpperText(key);
  std::size_t pos = 0;
  while ((pos = upper.find('(', pos)) != std::string::npos) {
    ++pos;
    const std::size_t equals = upper.find('=', pos);
    if (equals == std::string::npos) break;
    if (Trim(upper.substr(pos, equals - pos)) != wanted) continue;
    // The value ends at the next parenthesis. In "(ADDRESS=(PROTOCOL = file)(PATH = /db/x.db))",
    // PATH gives "/db/x.db", while ADDRESS gives "" because its value is a group.
    const std::size_t close = descriptor.find_first_of("()", equals + 1);
    return Trim(
        descriptor.substr(equals + 1, close == std::string::npos ? std::string::npos : close - equals - 1));
  }
  return {};
}

std::string FindTnsAlias(const std::string& tnsnames, const std::string& alias) {
  const std::string text = WithoutComments(tnsnames);
  const std::string wanted = UpperText(Trim(alias));
  std::size_t pos = 0;
  while (pos < text.size()) {
    // An entry: names separated by commas, "=", then one balanced group.
    const std::size_t equals = text.find('=', pos);
    if (equals == std::string::npos) return {};
    const std::size_t open = text.find('(', equals);
    if (open == std::string::npos) return {};
    std::size_t close = open;
    int depth = 0;
    // Depth counting finds the parenthesis that closes the group; if the group never closes, it
    // runs to the end of the text.
    for (; close < text.size(); ++close) {
      depth += text[close] == '(' ? 1 : text[close] == ')' ? -1 : 0;
      if (depth == 0) break;
    }
    std::stringstream names(text.substr(pos, equals - pos));
    for (std::string name; std::getline(names, name, ',');)
      if (UpperText(Trim(name)) == wanted) return text.substr(open, close - open + 1);
    pos = close + 1;
  }
  return {};
}

std::string ResolveConnectString(const std::string& connect) {
  const std::string trimmed = Trim(connect);
  if (trimmed.empty()) throw EOciError(OraTnsUnresolved);
  // A leading "(" means a full descriptor, and tnsnames.ora is not read at all.
  if (trimmed.front() == '(') return FileOfDescriptor(trimmed);
  const std::string descriptor = FindTnsAlias(ReadFile(TnsNamesPath()), trimmed);
  // An alias wins over a file of the same name. An alias whose file does not exist raises
  // ORA-01034 rather than falling back to a path.
  if (!descriptor.empty()) return FileOfDescriptor(descriptor);
  if (FileExists(trimmed)) return trimmed;
  throw EOciError(OraTnsUnresolved);
}
