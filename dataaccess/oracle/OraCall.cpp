#include "dataaccess/oracle/OraCall.h"

#include "framework/base/Exceptions.h"
#include "framework/base/SysUtils.h"
#include "framework/win/FileVersion.h"
#include "framework/win/Registry.h"
#include "framework/win/System.h"

#include <algorithm>
#include <charconv>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <optional>
#include <set>
#include <utility>
#include <vector>

std::string OCIDLL;
std::string OCIVersionSt;
std::uint8_t OCIVersion = 0;
std::uint8_t OCICallStyle = 0;
std::uint8_t PossibleOCICallStyles = 0;
bool OCIObjectsEnabled = true;
bool OCIThreaded = true;
bool OCIEnvMutex = false;
bool OCIShared = false;
bool OCIEvents = false;
bool OCI7Threaded = false;
bool OCIRowByRow = false;
std::atomic<bool> OCIInited = false;
OCIEnv* hOCIEnv = nullptr;
bool OCILite = false;
std::string OracleHomePath;
std::uint8_t HomeNumber = 0;
int OracleHomeCount = 0;
int DefaultOracleHome = -1;
std::array<std::string, MaxOracleHomes> OracleHomePaths;
std::array<std::string, MaxOracleHomes> OracleHomeNames;
HMODULE OCILibHandle = nullptr;
std::mutex OCIInitLock;
TOCIEntryPoints OCIEntryPoints;

// The process-wide state is deliberately not torn down at exit: the client was
// loaded after this module started, so its own static state is finalised
// before this module's would be, and a last call into it could find it gone.

namespace {

namespace fs = std::filesystem;

const std::string OracleKey = "SOFTWARE\\ORACLE";
const std::string AllHomesKey = "SOFTWARE\\ORACLE\\ALL_HOMES";
// The registry hands values over in a buffer of this size, closing zero byte
// included; a longer value does not fit and counts as absent.
constexpr std::size_t RegistryValueBufferSize = 100;

std::optional<std::string> ReadRegistryValue(const TRegistry& registry, const std::string& name) {
  if (!registry.ValueExists(name)) return std::nullopt;
  std::string value = registry.ReadString(name);
  if (value.size() >= RegistryValueBufferSize) return std::nullopt;
  return value;
}

[[noreturn]] void RaiseNotFound() {
  const std::string tried = OCIDLL;
  OCIDLL.clear();
  RaiseError("Cannot find OCI DLL: " + tried);
}

bool EndsWithText(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && SameText(text.substr(text.size() - tail.size()), tail);
}

// Oracle's client library in its home; the emulator's is bin/oci.so.
const std::string OracleClientLibrary = "/lib/libclntsh.so";

// The directory of a library path, without its trailing "/" and without a
// trailing bin folder: the home it belongs to. An Instant Client's folder is
// its home: the client looks for network/admin there.
std::string HomeOfLibrary(const std::string& library) {
  const std::size_t slash = library.rfind('/');
  std::string home = slash == std::string::npos ? std::string() : library.substr(0, slash);
  const std::string bin = PlatformFileName("\\BIN");
  if (EndsWithText(home, bin)) home.resize(home.size() - bin.size());
  return home;
}

void ReadHomes(TRegistry& registry) {
  OracleHomeCount = 0;
  OracleHomePaths.fill({});
  OracleHomeNames.fill({});
  DefaultOracleHome = -1;
  for (int n = 0; n < MaxOracleHomes; ++n) {
    if (!registry.OpenKeyReadOnly("\\" + AllHomesKey + "\\ID" + std::to_string(n))) continue;
    if (auto path = ReadRegistryValue(registry, "PATH")) OracleHomePaths[n] = *path;
    if (auto name = ReadRegistryValue(registry, "NAME")) OracleHomeNames[n] = *name;
    DefaultOracleHome = n;
    ++OracleHomeCount;
  }
  registry.CloseKey();
  if (OracleHomeCount <= 1 || !registry.OpenKeyReadOnly("\\" + AllHomesKey)) return;
  const auto defaultHome = ReadRegistryValue(registry, "DEFAULT_HOME");
  registry.CloseKey();
  if (!defaultHome) return;
  // Slots are compared up to the number of homes found, whatever their numbers.
  for (int n = 0; n < OracleHomeCount; ++n) {
    if (!SameText(OracleHomeNames[n], *defaultHome)) continue;
    DefaultOracleHome = n;
    return;
  }
}

// The highest-numbered "ora<digits>" library in a folder. The number is the
// text after "ora" (at most 6 characters), compared byte by byte, so ora805
// beats ora73; a name whose text does not begin with a digit does not count.
std::string FindNumberedLibrary(const std::string& folder) {
  const std::string suffix = PlatformFileName(".dll");
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    std::string name = entry.path().filename().string();
    if (name.size() >= 3 + suffix.size() && name.compare(0, 3, "ora") == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.push_back(std::move(name));
  }
  // The folder's order is arbitrary; a fixed one makes ties reproducible.
  std::sort(names.begin(), names.end());
  std::string best;
  std::string found;
  for (const std::string& name : names) {
    const std::string number = name.substr(0, name.size() - suffix.size()).substr(3, 6);
    if (number.empty() || number[0] < '0' || number[0] > '9' || number <= best) continue;
    best = number;
    found = folder + name;
  }
  return found;
}

// Finds the home and the library in it when nothing names the library.
// The registry's open key is SOFTWARE\ORACLE.
void FindLibraryInHome(const TRegistry& registry) {
  if (HomeNumber == 0) {
    OracleHomePath = OracleHomeCount > 0 ? OracleHomePaths[DefaultOracleHome] : std::string();
    if (OracleHomePath.empty()) {
      if (auto home = ReadRegistryValue(registry, "ORACLE_HOME")) OracleHomePath = *home;
    }
  } else {
    const int slot = HomeNumber - 1;
    OracleHomePath = slot <= OracleHomeCount && slot < MaxOracleHomes ? OracleHomePaths[slot] : std::string();
    if (OracleHomePath.empty()) {
      OCIDLL = "in Home" + std::to_string(slot);
      RaiseNotFound();
    }
  }
  if (OracleHomePath.empty()) RaiseNotFound();
  if (OracleHomePath.back() == '/') OracleHomePath.pop_back();

  const std::string bin = OracleHomePath + PlatformFileName("\\BIN\\");
  for (const std::string& library :
       {bin + PlatformFileName("oci.dll"), OracleHomePath + OracleClientLibrary}) {
    std::error_code error;
    if (!fs::exists(library, error)) continue;
    OCIDLL = library;
    return;
  }
  OCIDLL = FindNumberedLibrary(bin);
  if (!OCIDLL.empty()) return;
  OCIDLL = bin + "*.*";
  RaiseNotFound();
}

bool IsOci7Library(const std::string& library) {
  return LowerCase(fs::path(library).filename().string()) == PlatformFileName("ociw32.dll");
}

// A version's numbers as OCIVersionSt writes them: five, the missing ones 0
// ("19.1.0.0.0").
std::string VersionText(std::vector<long> numbers) {
  numbers.resize(5);
  std::string text;
  for (const long number : numbers)
    text += (text.empty() ? "" : ".") + std::to_string(number);
  return text;
}

// The numbers of a version text, up to the first part that is not a number.
std::vector<long> VersionNumbers(std::string_view text) {
  std::vector<long> numbers;
  while (!text.empty()) {
    const std::size_t dot = std::min(text.find('.'), text.size());
    long number = 0;
    const char* end = text.data() + dot;
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (dot == 0 || error != std::errc() || stop != end) break;
    numbers.push_back(number);
    text.remove_prefix(std::min(dot + 1, text.size()));
  }
  return numbers;
}

// The library DetectOCI loaded to ask its version. LoadOCI takes it over, so
// that a client is not unloaded between its detection and its load.
HMODULE ProbedLibrary = nullptr;

void ReleaseProbedLibrary() {
  if (ProbedLibrary) FreeLibrary(std::exchange(ProbedLibrary, nullptr));
}

// Loads the libraries a library needs that lie in the folder, each after
// those it needs itself; names already tried are skipped.
void LoadNeededFrom(const std::string& folder, const std::string& library, std::set<std::string>& tried,
                    std::vector<HMODULE>& loaded) {
  for (const std::string& name : NeededLibraries(library)) {
    if (name.find('/') != std::string::npos || !tried.insert(name).second) continue;
    const std::string path = folder + "/" + name;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) continue;
    LoadNeededFrom(folder, path, tried, loaded);
    if (HMODULE module = LoadLibrary(path)) loaded.push_back(module);
  }
}

// Loads the client with its own folder searched first for the libraries it
// needs, as the client expects. The loader reads its search path only when
// the process starts, so the folder's libraries are loaded beforehand, by
// their paths: the loader then finds each loaded under the name the client
// asks for. The client holds them from then on.
HMODULE LoadClientLibrary(const std::string& library) {
  std::vector<HMODULE> needed;
  if (library.find('/') != std::string::npos) {
    std::set<std::string> tried;
    LoadNeededFrom(fs::path(library).parent_path().string(), library, tried, needed);
  }
  HMODULE module = LoadLibrary(library);
  for (auto it = needed.rbegin(); it != needed.rend(); ++it)
    FreeLibrary(*it);
  return module;
}

// What the library's OCIClientVersion answers; empty when the library cannot
// be loaded or has no such export.
std::string AskedVersion(const std::string& library) {
  ProbedLibrary = LoadClientLibrary(library);
  auto* ask = reinterpret_cast<OCIClientVersion_t*>(GetProcAddress(ProbedLibrary, "OCIClientVersion"));
  if (!ask) return {};
  sword major = 0, minor = 0, update = 0, patch = 0, portUpdate = 0;
  ask(&major, &minor, &update, &patch, &portUpdate);
  return VersionText({major, minor, update, patch, portUpdate});
}

// The numbers a file name ends with after ".so." ("libclntsh.so.19.1");
// empty when it has none.
std::string FileNameVersion(const std::string& fileName) {
  const std::size_t suffix = fileName.rfind(".so.");
  if (suffix == std::string::npos) return {};
  const std::string_view numbers = std::string_view(fileName).substr(suffix + 4);
  const std::vector<long> parts = VersionNumbers(numbers);
  // Every part must be a number: "libx.so.1.debug" tells no version.
  const auto dots = static_cast<std::size_t>(std::count(numbers.begin(), numbers.end(), '.'));
  if (parts.empty() || dots + 1 != parts.size()) return {};
  return VersionText(parts);
}

// The version of the library's file name, or of the file a link of that name
// leads to (an Oracle home's lib/libclntsh.so is a link to libclntsh.so.<n>).
std::string LibraryNameVersion(const std::string& library) {
  std::string version = FileNameVersion(fs::path(library).filename().string());
  if (!version.empty() || library.find('/') == std::string::npos) return version;
  std::error_code error;
  const fs::path target = fs::canonical(library, error);
  return error ? std::string() : FileNameVersion(target.filename().string());
}

std::string LibraryVersion(const std::string& library) {
  std::string version = GetFileVersion(library);
  if (version.empty()) version = AskedVersion(library);
  if (version.empty()) version = LibraryNameVersion(library);
  return version;
}

void ClassifyLibrary() {
  OCIVersion = 0;
  PossibleOCICallStyles = 0;
  if (IsOci7Library(OCIDLL)) {
    PossibleOCICallStyles = CallStyleBit(OCI73);
    OCICallStyle = OCI73;
    return;
  }
  if (OCIVersionSt.empty()) RaiseNotFound();
  if (OCIVersionSt.starts_with("7.3")) {
    PossibleOCICallStyles = CallStyleBit(OCI73);
    OCIVersion = 1;
    OCICallStyle = OCI73;
    return;
  }
  if (OCIVersionSt.starts_with("8.")) {
    PossibleOCICallStyles = CallStyleBit(OCI73) | CallStyleBit(OCI80);
    OCIVersion = 2;
    if (OCIVersionSt.starts_with("8.1")) {
      OCIVersion = 3;
      PossibleOCICallStyles |= CallStyleBit(OCI81);
    }
  } else if (CompareVersions(OCIVersionSt, "9") >= 0) {
    // Later clients keep the OCI 8 and 8.1 calls and have dropped those of
    // OCI 7.
    PossibleOCICallStyles = CallStyleBit(OCI80) | CallStyleBit(OCI81);
    OCIVersion = 3;
  } else {
    RaiseError("OCI version " + OCIVersionSt + " is not supported");
  }
  // An application that asked for OCI 7 keeps it.
  if (OCICallStyle == 0) OCICallStyle = OCI80;
}

void DetectOCIUnguarded() {
  ReleaseProbedLibrary();
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  ReadHomes(registry);

  bool oracleKeyOpen = false;
  if (OCIDLL.empty()) {
    oracleKeyOpen = registry.OpenKeyReadOnly("\\" + OracleKey);
    if (!oracleKeyOpen) RaiseNotFound();
    if (auto library = ReadRegistryValue(registry, "OCIDLL")) OCIDLL = Trim(*library);
  }
  if (!OCIDLL.empty())
    OracleHomePath = HomeOfLibrary(OCIDLL);
  else
    FindLibraryInHome(registry);

  OCILite = false;
  if (oracleKeyOpen) {
    const auto lite = ReadRegistryValue(registry, "OLITE");
    OCILite = lite && lite->starts_with("YES");
  }
  registry.CloseKey();

  OCIVersionSt = IsOci7Library(OCIDLL) ? GetFileVersion(OCIDLL) : LibraryVersion(OCIDLL);
  ClassifyLibrary();
}

// The layer exchanges UTF-8 text. A client that knows AL32UTF8 (9 and later)
// is told so before it creates its environment, unless the workstation's
// NLS_LANG ("language_territory.charset") names a character set already;
// its language and territory stay.
void AskForUtf8() {
  if (CompareVersions(OCIVersionSt, "9") < 0) return;
  const std::string language = GetEnvironmentVariable("NLS_LANG");
  const std::size_t dot = language.find('.');
  if (dot != std::string::npos && dot + 1 < language.size()) return;
  SetEnvironmentVariable("NLS_LANG", language.substr(0, dot) + ".AL32UTF8");
}

template <typename F> void Bind(F*& entry, const char* name) {
  entry = GetProc<F>(name);
}

void BindEntryPoints() {
  OCIEntryPoints = TOCIEntryPoints();
#define QV_OCI_BIND(name) Bind(OCIEntryPoints.name, #name);
  if (HasCallStyle(PossibleOCICallStyles, OCI73)) {
    QV_OCI7_ENTRIES(QV_OCI_BIND)
    QV_OCI7_PRECOMPILER_ENTRIES(QV_OCI_BIND)
  }
  if (HasCallStyle(PossibleOCICallStyles, OCI80)) {
    QV_OCI8_ENTRIES(QV_OCI_BIND)
    if (OCIObjectsEnabled) {
      QV_OCI8_OBJECT_ENTRIES(QV_OCI_BIND)
    }
  }
  if (HasCallStyle(PossibleOCICallStyles, OCI81)) {
    QV_OCI81_ENTRIES(QV_OCI_BIND)
  }
#undef QV_OCI_BIND
}

// --- The threads' error handles -------------------------------------------------------

// Every live thread error handle, all children of hOCIEnv. Guarded by
// OCIInitLock.
std::vector<OCIError*> ThreadErrorHandles;
// Counts the environments freed. A thread's handle of an earlier count went
// with its environment. Written under OCIInitLock; read without it by the
// calls that find their thread's handle still good.
std::atomic<std::uint64_t> EnvironmentGeneration{0};

// One thread's handle and the environment it belongs to. The thread frees it
// as it ends, unless the environment went first.
struct TThreadErrorHandle {
  OCIError* Handle = nullptr;
  std::uint64_t Generation = 0;

  bool IsCurrent() const { return Handle && Generation == EnvironmentGeneration; }
  // At process exit the main thread's goes before any library's static state
  // is finalised, so the client is still whole for the call.
  ~TThreadErrorHandle() {
    if (!Handle) return;
    std::lock_guard<std::mutex> lock(OCIInitLock);
    if (!IsCurrent()) return;
    ThreadErrorHandles.erase(std::find(ThreadErrorHandles.begin(), ThreadErrorHandles.end(), Handle));
    OCIEntryPoints.OCIHandleFree(Handle, OCI_HTYPE_ERROR);
  }
};

thread_local TThreadErrorHandle ThreadErrorHandle;

// Allocates the calling thread's handle from hOCIEnv; OCIInitLock is held.
sword AllocThreadErrorHandle() {
  void* handle = nullptr;
  const sword status = OCIEntryPoints.OCIHandleAlloc(hOCIEnv, &handle, OCI_HTYPE_ERROR, 0, nullptr);
  if (status != OCI_SUCCESS) return status;
  ThreadErrorHandle.Handle = static_cast<OCIError*>(handle);
  ThreadErrorHandle.Generation = EnvironmentGeneration;
  ThreadErrorHandles.push_back(ThreadErrorHandle.Handle);
  return OCI_SUCCESS;
}

// Frees every thread's handle; OCIInitLock is held.
void FreeThreadErrorHandles() {
  ++EnvironmentGeneration;
  for (OCIError* handle : ThreadErrorHandles)
    OCIEntryPoints.OCIHandleFree(handle, OCI_HTYPE_ERROR);
  ThreadErrorHandles.clear();
}

// --- The environment ---------------------------------------------------------------------

std::string InitFailure(sword status) {
  return "Can't initialize OCI. Error " + std::to_string(status);
}

void CheckInit(sword status) {
  if (status != OCI_SUCCESS) RaiseError(InitFailure(status));
}

// Creates the OCI 8 environment and the calling thread's error handle.
void CreateEnvironment() {
  ub4 mode = OCI_OBJECT;
  const bool from814 = CompareVersions(OCIVersionSt, "8.1.4.0.0") >= 0;
  if (OCIThreaded && CompareVersions(OCIVersionSt, "8.0.4.0.0") > 0) mode |= OCI_THREADED;
  if (OCIShared && from814) mode |= OCI_SHARED;
  if (OCIEvents && from814) mode |= OCI_EVENTS;
  if (HasCallStyle(PossibleOCICallStyles, OCI81)) {
    // 8.1 clients read bit 8 at creation as they do in OCIEnvInit: no mutex
    // of the environment's own.
    if (OCIThreaded && !OCIEnvMutex) mode |= OCI_ENV_NO_MUTEX;
    CheckInit(OCIEntryPoints.OCIEnvCreate(&hOCIEnv, mode, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
  } else {
    CheckInit(OCIEntryPoints.OCIInitialize(mode, nullptr, nullptr, nullptr, nullptr));
    const ub4 envMode = OCIThreaded && !OCIEnvMutex && from814 ? OCI_ENV_NO_MUTEX : OCI_DEFAULT;
    CheckInit(OCIEntryPoints.OCIEnvInit(&hOCIEnv, envMode, 0, nullptr));
  }
  const sword status = AllocThreadErrorHandle();
  if (status != OCI_SUCCESS) {
    // The next InitOCI creates the environment afresh.
    OCIEntryPoints.OCIHandleFree(hOCIEnv, OCI_HTYPE_ENV);
    hOCIEnv = nullptr;
    RaiseError(InitFailure(status));
  }
}

void FreeEnvironment() {
  if (OCIInited && HasCallStyle(PossibleOCICallStyles, OCI80)) {
    FreeThreadErrorHandles();
    OCIEntryPoints.OCIHandleFree(hOCIEnv, OCI_HTYPE_ENV);
    hOCIEnv = nullptr;
  }
  OCIInited = false;
}

// Where the loader finds a library named without a folder; empty when it finds
// none. A library the loader refuses is found by none either (a lazy probe
// would leave it loaded where libraries are never unmapped, and the real load
// would then pass unchecked).
std::string LoaderPathOf(const std::string& name) {
  HMODULE module = LoadLibrary(name);
  if (!module) return {};
  std::string path;
  link_map* map = nullptr;
  if (::dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = map->l_name;
  FreeLibrary(module);
  return path;
}

} // namespace

void NotLinked() {
  RaiseError("OCI function is not linked");
}

void DetectOCI() {
  try {
    DetectOCIUnguarded();
  } catch (...) {
    // The next attempt detects afresh rather than retrying what failed.
    OCIDLL.clear();
    ReleaseProbedLibrary();
    throw;
  }
}

void LoadOCI() {
  DetectOCI();
  if (OracleHomeCount > 1 && !OracleHomePath.empty()) {
    const std::string bin = OracleHomePath + PlatformFileName("\\bin");
    SetEnvironmentVariable("PATH", bin + ":" + GetEnvironmentVariable("PATH"));
  }
  AskForUtf8();
  OCILibHandle = ProbedLibrary ? std::exchange(ProbedLibrary, nullptr) : LoadClientLibrary(OCIDLL);
  if (!OCILibHandle) {
    const std::string path = OCIDLL;
    OCIDLL.clear();
    RaiseError("Cannot load OCI DLL: " + path);
  }
  BindEntryPoints();
}

void UnloadOCI() {
  FreeOCI();
  ReleaseProbedLibrary();
  if (OCILibHandle) FreeLibrary(OCILibHandle);
  OCILibHandle = nullptr;
  // The table must not keep addresses inside the library just released.
  OCIEntryPoints = TOCIEntryPoints();
  OCIDLL.clear();
  OCIVersionSt.clear();
  OracleHomePath.clear();
  OCIVersion = 0;
  OCICallStyle = 0;
  PossibleOCICallStyles = 0;
}

bool IsOCILoaded() {
  return OCILibHandle != nullptr;
}

void InitOCI() {
  std::lock_guard<std::mutex> lock(OCIInitLock);
  if (OCIInited) return;
  if (!IsOCILoaded()) LoadOCI();
  if (HasCallStyle(PossibleOCICallStyles, OCI80)) {
    CreateEnvironment();
    OCIInited = true;
  }
  if (HasCallStyle(PossibleOCICallStyles, OCI73)) {
    if (OCIThreaded) InitOCI7Threads(true);
    OCIInited = true;
  }
}

void FreeOCI() {
  std::lock_guard<std::mutex> lock(OCIInitLock);
  FreeEnvironment();
}

OCIError* hOCIError() {
  if (ThreadErrorHandle.IsCurrent()) return ThreadErrorHandle.Handle;
  std::lock_guard<std::mutex> lock(OCIInitLock);
  if (!hOCIEnv) return nullptr;
  const sword status = AllocThreadErrorHandle();
  if (status != OCI_SUCCESS) RaiseError(InitFailure(status));
  return ThreadErrorHandle.Handle;
}

void CheckOCI80() {
  CheckCallStyle80(OCICallStyle);
}

void CheckCallStyle(std::uint8_t Style) {
  if (Style != OCI73 && Style != OCI80) RaiseError("OCI is not inizialized");
}

void CheckCallStyle80(std::uint8_t Style) {
  if (Style != OCI80) RaiseError("Need Oracle 8 Call Interface");
}

void InitOCI7Threads(bool Threaded) {
  if (!HasCallStyle(PossibleOCICallStyles, OCI73)) return;
  OCI7Threaded = Threaded;
  OCIEntryPoints.opinit(OCI_EV_DEF);
}

bool IsOCI7Threaded() {
  return OCI7Threaded;
}

std::string GetFileVersion(const std::string& FileName) {
  const std::string path = FileName.find('/') == std::string::npos ? LoaderPathOf(FileName) : FileName;
  TFileVersionInfo info;
  if (path.empty() || !info.LoadFromFile(path)) return {};
  std::string translation = "040904B0";
  if (const auto word = info.Translation()) {
    // The word keeps the language in its low half; the text names it first.
    const std::string digits = IntToHex(*word, 8);
    translation = digits.substr(4, 4) + digits.substr(0, 4);
  }
  return info.QueryValue("\\StringFileInfo\\" + translation + "\\FileVersion").value_or("");
}

int CompareVersions(std::string_view A, std::string_view B) {
  std::vector<long> a = VersionNumbers(A);
  std::vector<long> b = VersionNumbers(B);
  const std::size_t size = std::max(a.size(), b.size());
  a.resize(size);
  b.resize(size);
  return a < b ? -1 : a > b ? 1 : 0;
}
