#pragma once
// The Oracle client library as this process sees it: where the library was
// found, which version it is, the table of its entry points, the process-wide
// OCI environment with the threads' error handles, and the turning of an OCI
// status into an Oracle error.
//
// Nothing links against the client. LoadOCI finds it through the registry
// (HKEY_LOCAL_MACHINE\SOFTWARE\ORACLE): its value OCIDLL, or a home holding
// bin/oci.so (the emulator's layout) or lib/libclntsh.so (Oracle's); it loads
// it and binds its exports by name into OCIEntryPoints; every OCI call of the
// Oracle layer goes through that table. An entry the library lacks holds a
// stub that raises "OCI function is not linked", so a missing export fails
// only the call that needs it.
//
// Detection, loading and unloading run on the main thread; InitOCI may run on
// any thread and creates the environment once (under OCIInitLock). The
// application's settings (OCIDLL, HomeNumber, OCICallStyle and the mode flags)
// are read at load and init only.

#include "dataaccess/oracle/OciDefs.h"
#include "framework/win/DynLib.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// --- Call styles ----------------------------------------------------------------------

// Values of OCICallStyle.
constexpr std::uint8_t OCI73 = 1;
constexpr std::uint8_t OCI80 = 2;
// Only a member of PossibleOCICallStyles: the OCI 8.1 additions.
constexpr std::uint8_t OCI81 = 3;

// PossibleOCICallStyles holds a set of call styles, style n as bit value 1 << n.
constexpr std::uint8_t CallStyleBit(std::uint8_t style) {
  return static_cast<std::uint8_t>(1u << style);
}
inline bool HasCallStyle(std::uint8_t styles, std::uint8_t style) {
  return (styles & CallStyleBit(style)) != 0;
}

// --- Process-wide state -------------------------------------------------------------

constexpr int MaxOracleHomes = 6;

// Full path of the client library. The application may preset it; otherwise
// DetectOCI fills it. Empty again after a failed detection or load.
extern std::string OCIDLL;
// The library's version, five numbers as in "8.1.7.0.0": the FileVersion of
// its version section; without one, what its OCIClientVersion export answers
// (Oracle's clients since 10g have it); else the numbers its file name ends
// with ("libclntsh.so.19.1" gives "19.1.0.0.0").
extern std::string OCIVersionSt;
// 1 = 7.3, 2 = 8.0, 3 = 8.1 and every later client, which offers the OCI 8
// and 8.1 calls but no OCI 7 ones; 0 for an ociw32 library, which is not
// classified.
extern std::uint8_t OCIVersion;
// Call style of new connections: OCI73 or OCI80; 0 before detection.
extern std::uint8_t OCICallStyle;
extern std::uint8_t PossibleOCICallStyles;

// Environment options, read by LoadOCI and InitOCI.
extern bool OCIObjectsEnabled; // bind the object entry points; true
extern bool OCIThreaded;       // threaded environment; true
extern bool OCIEnvMutex;       // environment keeps its own mutex; false
extern bool OCIShared;         // shared mode, clients 8.1.4 and later; false
extern bool OCIEvents;         // events mode, clients 8.1.4 and later; false

extern bool OCI7Threaded;
// Record sets fetch one row per call instead of a block of FetchRows rows; an
// application sets it before opening, where a client's block fetch misbehaves.
// False.
extern bool OCIRowByRow;
// Set once the environment exists. Atomic so that a connection on a worker
// thread may look at it before taking OCIInitLock in InitOCI.
extern std::atomic<bool> OCIInited;
extern OCIEnv* hOCIEnv;
// The registry's OLITE value begins with "YES".
extern bool OCILite;

// Directory of the chosen home, without a trailing "/" and without a trailing
// "/bin".
extern std::string OracleHomePath;
// Home chosen by the application: 0 = automatic, n = registry key "ID" + (n-1).
extern std::uint8_t HomeNumber;
extern int OracleHomeCount;
// Slot of the default home, -1 when there is none.
extern int DefaultOracleHome;
// PATH and NAME of the keys ID0 ... ID5, slot = the key's number.
extern std::array<std::string, MaxOracleHomes> OracleHomePaths;
extern std::array<std::string, MaxOracleHomes> OracleHomeNames;

// The loaded library; nullptr when none is loaded.
extern HMODULE OCILibHandle;
// Guards the creation and release of the environment and of the threads'
// error handles.
extern std::mutex OCIInitLock;

// The calling thread's error handle, the default of every error lookup. A
// failed call leaves its error in the handle it was given until the next call
// on that handle, so each thread has its own: one shared handle would let a
// call on another thread overwrite the error before it is read. A thread's
// handle is allocated from the environment at its first use (InitOCI
// allocates the initialising thread's) and freed when the thread ends or the
// environment is freed, whichever comes first; a thread that asks again after
// the environment was made afresh gets a handle of the new one. nullptr while
// there is no OCI 8 environment. Raises "Can't initialize OCI. Error
// <status>" when the client refuses the handle.
OCIError* hOCIError();

// --- Entry points -------------------------------------------------------------------

// Raises the plain exception "OCI function is not linked".
[[noreturn]] void NotLinked();

// The stand-in entry of a given function type: takes its arguments and raises
// through NotLinked. Only C++ code calls through the table, so throwing from a
// stub is safe.
template <typename F> struct TNotLinkedStub;
template <typename R, typename... A> struct TNotLinkedStub<R(A...)> {
  static R Call(A...) { NotLinked(); }
};
template <typename F> inline F* const NotLinkedEntry = &TNotLinkedStub<F>::Call;

// The entry points in binding order, by group. Each list is used to declare
// the table's members and to bind or reset a group, so a name is written once.
// clang-format off
#define QV_OCI7_ENTRIES(X) \
  X(obindps) \
  X(obndra) \
  X(obndrn) \
  X(obndrv) \
  X(obreak) \
  X(ocan) \
  X(oclose) \
  X(ocof) \
  X(ocom) \
  X(ocon) \
  X(odefin) \
  X(odefinps) \
  X(odescr) \
  X(odessp) \
  X(oerhms) \
  X(oermsg) \
  X(oexec) \
  X(oexfet) \
  X(oexn) \
  X(ofen) \
  X(ofetch) \
  X(oflng) \
  X(ognfd) \
  X(olog) \
  X(ologof) \
  X(onbclr) \
  X(onbset) \
  X(onbtst) \
  X(oopen) \
  X(oopt) \
  X(oparse) \
  X(opinit) \
  X(orol) \
  X(ogetpi) \
  X(osetpi)
// clang-format on
// The two precompiler routines that close the OCI 7 group start out null, not
// as stubs.
#define QV_OCI7_PRECOMPILER_ENTRIES(X) X(sqllda) X(sqlld2)
// clang-format off
#define QV_OCI8_ENTRIES(X) \
  X(OCIAttrGet) \
  X(OCIAttrSet) \
  X(OCIBindArrayOfStruct) \
  X(OCIBindByName) \
  X(OCIBindByPos) \
  X(OCIBindDynamic) \
  X(OCIBindObject) \
  X(OCIBreak) \
  X(OCIDefineArrayOfStruct) \
  X(OCIDefineByPos) \
  X(OCIDefineDynamic) \
  X(OCIDefineObject) \
  X(OCIDescribeAny) \
  X(OCIDescriptorAlloc) \
  X(OCIDescriptorFree) \
  X(OCIEnvInit) \
  X(OCIErrorGet) \
  X(OCIHandleAlloc) \
  X(OCIHandleFree) \
  X(OCIInitialize) \
  X(OCILdaToSvcCtx) \
  X(OCIParamGet) \
  X(OCIPasswordChange) \
  X(OCIServerAttach) \
  X(OCIServerDetach) \
  X(OCIServerVersion) \
  X(OCISessionBegin) \
  X(OCISessionEnd) \
  X(OCIStmtExecute) \
  X(OCIStmtFetch) \
  X(OCIStmtGetPieceInfo) \
  X(OCIStmtPrepare) \
  X(OCIStmtSetPieceInfo) \
  X(OCISvcCtxToLda) \
  X(OCITransCommit) \
  X(OCITransRollback) \
  X(OCILobAppend) \
  X(OCILobAssign) \
  X(OCILobCharSetForm) \
  X(OCILobCharSetId) \
  X(OCILobCopy) \
  X(OCILobDisableBuffering) \
  X(OCILobEnableBuffering) \
  X(OCILobErase) \
  X(OCILobFileClose) \
  X(OCILobFileExists) \
  X(OCILobFileGetName) \
  X(OCILobFileIsOpen) \
  X(OCILobFileOpen) \
  X(OCILobFileSetName) \
  X(OCILobFlushBuffer) \
  X(OCILobGetLength) \
  X(OCILobIsEqual) \
  X(OCILobLoadFromFile) \
  X(OCILobLocatorIsInit) \
  X(OCILobRead) \
  X(OCILobTrim) \
  X(OCILobWrite)
// clang-format on
// clang-format off
#define QV_OCI8_OBJECT_ENTRIES(X) \
  X(OCICacheFlush) \
  X(OCICacheFree) \
  X(OCICacheRefresh) \
  X(OCICacheUnmark) \
  X(OCICacheUnpin) \
  X(OCIObjectCopy) \
  X(OCIObjectExists) \
  X(OCIObjectFlush) \
  X(OCIObjectFree) \
  X(OCIObjectGetAttr) \
  X(OCIObjectGetInd) \
  X(OCIObjectGetObjectRef) \
  X(OCIObjectGetProperty) \
  X(OCIObjectGetTypeRef) \
  X(OCIObjectIsDirty) \
  X(OCIObjectIsLocked) \
  X(OCIObjectLock) \
  X(OCIObjectMarkDelete) \
  X(OCIObjectMarkDeleteByRef) \
  X(OCIObjectMarkUpdate) \
  X(OCIObjectNew) \
  X(OCIObjectPin) \
  X(OCIObjectPinCountReset) \
  X(OCIObjectPinTable) \
  X(OCIObjectRefresh) \
  X(OCIObjectSetAttr) \
  X(OCIObjectUnmark) \
  X(OCIObjectUnmarkByRef) \
  X(OCIObjectUnpin) \
  X(OCITypeByName) \
  X(OCITypeByRef) \
  X(OCICollAppend) \
  X(OCICollAssign) \
  X(OCICollAssignElem) \
  X(OCICollGetElem) \
  X(OCICollMax) \
  X(OCICollSize) \
  X(OCICollTrim) \
  X(OCIDateAssign) \
  X(OCIDateFromText) \
  X(OCIDateGetDate) \
  X(OCIDateGetTime) \
  X(OCIDateSetDate) \
  X(OCIDateSetTime) \
  X(OCIDateToText) \
  X(OCINumberAssign) \
  X(OCINumberFromInt) \
  X(OCINumberFromReal) \
  X(OCINumberFromText) \
  X(OCINumberToInt) \
  X(OCINumberToReal) \
  X(OCINumberToText) \
  X(OCIRefAssign) \
  X(OCIRefClear) \
  X(OCIRefIsEqual) \
  X(OCIRefIsNull) \
  X(OCIStringAllocSize) \
  X(OCIStringAssign) \
  X(OCIStringAssignText) \
  X(OCIStringPtr) \
  X(OCIStringResize) \
  X(OCIStringSize) \
  X(OCITableDelete) \
  X(OCITableExists) \
  X(OCITableFirst) \
  X(OCITableLast) \
  X(OCITableNext) \
  X(OCITablePrev) \
  X(OCITableSize)
// clang-format on
// clang-format off
#define QV_OCI81_ENTRIES(X) \
  X(OCIEnvCreate) \
  X(OCIDirPathAbort) \
  X(OCIDirPathColArrayEntryGet) \
  X(OCIDirPathColArrayEntrySet) \
  X(OCIDirPathColArrayRowGet) \
  X(OCIDirPathColArrayReset) \
  X(OCIDirPathColArrayToStream) \
  X(OCIDirPathFinish) \
  X(OCIDirPathLoadStream) \
  X(OCIDirPathPrepare) \
  X(OCIDirPathStreamReset)
// clang-format on

#define QV_OCI_STUB_ENTRY(name) name##_t* name = NotLinkedEntry<name##_t>;
#define QV_OCI_NULL_ENTRY(name) name##_t* name = nullptr;

// One typed pointer per entry point, named as the export. A default-constructed
// table is the table before any load.
struct TOCIEntryPoints {
  QV_OCI7_ENTRIES(QV_OCI_STUB_ENTRY)
  QV_OCI7_PRECOMPILER_ENTRIES(QV_OCI_NULL_ENTRY)
  QV_OCI8_ENTRIES(QV_OCI_STUB_ENTRY)
  QV_OCI8_OBJECT_ENTRIES(QV_OCI_STUB_ENTRY)
  QV_OCI81_ENTRIES(QV_OCI_STUB_ENTRY)
};

#undef QV_OCI_STUB_ENTRY
#undef QV_OCI_NULL_ENTRY

static_assert(sizeof(TOCIEntryPoints) == 175 * sizeof(void*), "one pointer per entry point");

extern TOCIEntryPoints OCIEntryPoints;

// The library's export of that name as an entry of type F, or the stub when the
// library has none (or none is loaded).
template <typename F> F* GetProc(const char* name) {
  void* address = GetProcAddress(OCILibHandle, name);
  return address ? reinterpret_cast<F*>(address) : NotLinkedEntry<F>;
}

// --- Discovery, loading and the environment -----------------------------------------

// Finds the homes, the library and its version and classifies it (see the
// state above). Raises "Cannot find OCI DLL: " + what was tried, or
// "OCI version <v> is not supported"; OCIDLL is empty after a failure. A
// library without a version section is loaded to ask its version, and stays
// loaded for LoadOCI (or until UnloadOCI or the next detection).
void DetectOCI();
// DetectOCI, puts the chosen home's bin folder first on PATH when there are
// several homes, loads the library and binds the groups of the possible call
// styles. The libraries the client needs are looked for in its own folder
// first, as the client expects. A client of 9 or later, which knows AL32UTF8,
// is asked for the layer's UTF-8 through NLS_LANG when that names no
// character set; a character set of the user's stays. Raises "Cannot load
// OCI DLL: " + path when the loader refuses the library.
void LoadOCI();
// Releases the environment and the library and returns the table and the
// detected state to their start; the application's settings stay.
void UnloadOCI();
bool IsOCILoaded();
// Loads the library when needed and creates the environment, once per load.
// Raises "Can't initialize OCI. Error <status>" when the client refuses.
void InitOCI();
// Frees the error handles of all threads, then the environment.
void FreeOCI();
// Raises "Need Oracle 8 Call Interface" unless OCICallStyle is OCI80.
void CheckOCI80();
// The same checks of a connection's or command's own style: "OCI is not
// inizialized" unless Style is OCI73 or OCI80, "Need Oracle 8 Call Interface"
// unless it is OCI80.
void CheckCallStyle(std::uint8_t Style);
void CheckCallStyle80(std::uint8_t Style);
void InitOCI7Threads(bool Threaded);
bool IsOCI7Threaded();

// The FileVersion text of a library's version block; empty when it has none.
// A name without "/" is looked up as the loader would find it.
std::string GetFileVersion(const std::string& FileName);

// Orders two version texts by their numbers, part by part: negative, 0 or
// positive as A is earlier than, the same as or later than B. A missing part
// counts as 0, and the numbers end at the first part that is not one, so
// "19.1.0.0.0" is later than "8.1.4" and "8.1" is the same as "8.1.0.0.0".
int CompareVersions(std::string_view A, std::string_view B);

// --- Errors ---------------------------------------------------------------------------

// Size of the buffer that receives the client's error text, its closing zero
// byte included.
constexpr int OraErrorTextSize = 512;

// The text of such a buffer: up to its first zero byte, or all of it when the
// client filled it without one.
std::string OraErrorBufferText(const OraText (&Buffer)[OraErrorTextSize]);

// Raises the plain exception with that message.
[[noreturn]] void RaiseError(const std::string& Msg);

// The Oracle error number of a status (without its sign) and its text in Msg.
// ErrorHandle nullptr means the calling thread's hOCIError(). For status 0 Msg
// is left as it is.
int GetOraError(sword Status, std::string& Msg, OCIError* ErrorHandle = nullptr);
int GetOraErrorCode(sword Status, OCIError* ErrorHandle = nullptr);
// Raises EOraError for the status; a success with information never raises.
void RaiseOraError(sword Status, OCIError* ErrorHandle = nullptr);
// Does nothing for OCI_SUCCESS; otherwise RaiseOraError.
void Check(sword Status, OCIError* ErrorHandle = nullptr);
