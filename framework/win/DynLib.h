#pragma once
// Loading shared libraries at run time, in the platform's terms, and the
// mapping of the Windows file names that the libraries search for to the names
// the same files carry here.

#include <string>
#include <string_view>

using HMODULE = void*;

// Loads a library and the libraries it needs, resolving every symbol at once so
// that a broken library fails here rather than at its first call. A path
// without "/" is looked up through the loader's search path. Returns nullptr
// on failure; LibraryLoadError then tells why.
HMODULE LoadLibrary(const std::string& path);
// The loader's message for the last failure of LoadLibrary on this thread.
std::string LibraryLoadError();

// The address of an exported symbol; nullptr when the library has none.
void* GetProcAddress(HMODULE module, const std::string& name);
bool FreeLibrary(HMODULE module);

// The name a Windows path or library name has on this platform: "\" becomes
// "/", a path part "BIN" (any case) becomes "bin", and a final ".dll" (any
// case) becomes ".so". So "oci.dll" gives "oci.so", "ora*.dll" gives "ora*.so",
// "\BIN\ociw32.dll" gives "/bin/ociw32.so" and "\BIN" gives "/bin". Slashes
// already in the text stay, so a home directory found here can be joined with
// a Windows-style tail.
std::string PlatformFileName(std::string_view windowsName);
