/*
 * Maps the Windows loader calls onto dlopen, dlsym and dlclose, keeping the text of the last
 * failed load in a per-thread string that LibraryLoadError returns. It also rewrites Windows
 * library paths into local file names, one part at a time.
 */
#include "framework/win/DynLib.h"

#include "framework/base/SysUtils.h"

#include <dlfcn.h>

namespace {

thread_local std::string LastLoadError;

} // namespace

HMODULE LoadLibrary(const std::string& path) {
  HMODULE module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* error = ::dlerror();
    // dlerror can return null, so a fallback that names the path keeps the message non-empty.
    LastLoadError = error ? error : "cannot load " + path;
  }
  return module;
}

std::string LibraryLoadError() {
  return LastLoadError;
}

void* GetProcAddress(HMODULE module, const std::string& name) {
  if (!module) return nullptr;
  return ::dlsym(module, name.c_str());
}

bool FreeLibrary(HMODULE module) {
  return module && ::dlclose(module) == 0;
}

std::string PlatformFileName(std::string_view windowsName) {
  std::string result;
  std::size_t start = 0;
  // The test is <= so that an empty name or a trailing backslash still yields an empty last part;
  // "\BIN\ociw32.dll" splits into "", "BIN" and "ociw32.dll" and becomes "/bin/ociw32.so".
  while (start <= windowsName.size()) {
    std::size_t end = windowsName.find('\\', start);
    if (end == std::string_view::npos) end = windowsName.size();
    std::string_view part = windowsName.substr(start, end - start);
    const bool last = end == windowsName.size();
    if (SameText(part, "BIN"))
      result += "bin";
    else if (last && part.size() >= 4 && SameText(part.substr(part.size() - 4), ".dll"))
      result.append(part.substr(0, part.size() - 4)).append(".so");
    else
      result += part;
    if (last) break;
    result += '/';
    start = end + 1;
  }
  return result;
}
