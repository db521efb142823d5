// A fake Oracle client: just enough of the entry points for the loader, the
// error lookup and a connection's logon and logoff, each recording its call
// (FakeClient.h). Built several times with different version blocks; a build
// may also answer its release through OCIClientVersion (FAKE_CLIENT_RELEASE,
// the five numbers) or need a library that lies only in its own folder
// (FAKE_CLIENT_NEEDS_HELPER, fakeclient/NeededHelper.cpp).

#include "tests/oracle/fakeclient/FakeClient.h"

#include "dataaccess/oracle/OciDefs.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

extern "C" {
FakeClientCalls_t FakeClientCalls;
FakeClientReset_t FakeClientReset;
FakeClientFail_t FakeClientFail;
FakeClientSetError_t FakeClientSetError;
FakeClientNlsLang_t FakeClientNlsLang;

OCIEnvCreate_t OCIEnvCreate;
OCIInitialize_t OCIInitialize;
OCIEnvInit_t OCIEnvInit;
OCIHandleAlloc_t OCIHandleAlloc;
OCIHandleFree_t OCIHandleFree;
OCIErrorGet_t OCIErrorGet;
OCIServerAttach_t OCIServerAttach;
OCIServerDetach_t OCIServerDetach;
OCIAttrSet_t OCIAttrSet;
OCISessionBegin_t OCISessionBegin;
OCISessionEnd_t OCISessionEnd;
OCIServerVersion_t OCIServerVersion;
OCIRefIsNull_t OCIRefIsNull;
opinit_t opinit;
}

namespace {

struct TErrorRecord {
  sword Result = OCI_NO_DATA;
  bool WriteCode = false;
  sb4 Code = 0;
  std::string Text;
};

std::mutex Lock;
std::string Calls;
std::map<std::string, sword> Failures;
TErrorRecord ErrorRecord;
std::string NlsLang;
// Handles are addresses of these; their content is never looked at.
char EnvironmentHandle;
char ErrorHandle;

// Not std::to_string: its digit table is a unique symbol, which would keep the
// library loaded after it is closed, and with it one test's calls in the next.
std::string Text(unsigned value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", value);
  return digits;
}

// Names the error handle a call was given: the one handle the fake hands out,
// or another.
std::string ErrorHandleName(const void* handle) {
  return handle == &ErrorHandle ? "err" : "other";
}

sword Record(const std::string& entry, const std::string& arguments) {
  std::lock_guard<std::mutex> guard(Lock);
  Calls += entry + " " + arguments + "\n";
  const auto failure = Failures.find(entry);
  return failure == Failures.end() ? OCI_SUCCESS : failure->second;
}

} // namespace

// NLS_LANG as the client reads it when it creates an environment.
void NoteNlsLang() {
  const char* value = std::getenv("NLS_LANG");
  std::lock_guard<std::mutex> guard(Lock);
  NlsLang = value ? value : "<unset>";
}

#ifdef FAKE_CLIENT_UNRESOLVED
// Never defined anywhere: the loader must refuse this build.
extern "C" void FakeClientMissingDependency();
#endif

#ifdef FAKE_CLIENT_NEEDS_HELPER
extern "C" void FakeClientNeededHelper();
#endif

#ifdef FAKE_CLIENT_RELEASE
extern "C" void OCIClientVersion(sword* major, sword* minor, sword* update, sword* patch, sword* portUpdate) {
  const sword release[] = {FAKE_CLIENT_RELEASE};
  *major = release[0];
  *minor = release[1];
  *update = release[2];
  *patch = release[3];
  *portUpdate = release[4];
}
#endif

const char* FakeClientCalls() {
#ifdef FAKE_CLIENT_UNRESOLVED
  FakeClientMissingDependency();
#endif
#ifdef FAKE_CLIENT_NEEDS_HELPER
  FakeClientNeededHelper();
#endif
  std::lock_guard<std::mutex> guard(Lock);
  return Calls.c_str();
}

void FakeClientReset() {
  std::lock_guard<std::mutex> guard(Lock);
  Calls.clear();
  Failures.clear();
  ErrorRecord = {};
  NlsLang.clear();
}

const char* FakeClientNlsLang() {
  std::lock_guard<std::mutex> guard(Lock);
  return NlsLang.c_str();
}

void FakeClientFail(const char* entry, int status) {
  std::lock_guard<std::mutex> guard(Lock);
  Failures[entry] = status;
}

void FakeClientSetError(int result, int writeCode, int code, const char* text) {
  std::lock_guard<std::mutex> guard(Lock);
  ErrorRecord = {result, writeCode != 0, code, text};
}

sword OCIEnvCreate(OCIEnv** envhpp, ub4 mode, void*, void* (*)(void*, size_t),
                   void* (*)(void*, void*, size_t), void (*)(void*, void*), size_t, void**) {
  // Slow enough that threads racing to initialise would overlap here.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  NoteNlsLang();
  *envhpp = reinterpret_cast<OCIEnv*>(&EnvironmentHandle);
  return Record("OCIEnvCreate", Text(mode));
}

sword OCIInitialize(ub4 mode, void*, void* (*)(void*, size_t), void* (*)(void*, void*, size_t),
                    void (*)(void*, void*)) {
  NoteNlsLang();
  return Record("OCIInitialize", Text(mode));
}

sword OCIEnvInit(OCIEnv** envpp, ub4 mode, size_t, void**) {
  *envpp = reinterpret_cast<OCIEnv*>(&EnvironmentHandle);
  return Record("OCIEnvInit", Text(mode));
}

sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t, void**) {
  *hndlpp = &ErrorHandle;
  return Record("OCIHandleAlloc", Text(type) + (parenth == &EnvironmentHandle ? " env" : " other"));
}

sword OCIHandleFree(void*, ub4 type) {
  return Record("OCIHandleFree", Text(type));
}

sword OCIErrorGet(void* hndlp, ub4 recordno, OraText*, sb4* errcodep, OraText* bufp, ub4 bufsiz, ub4 type) {
  Record("OCIErrorGet",
         ErrorHandleName(hndlp) + " " + Text(recordno) + " " + Text(bufsiz) + " " + Text(type));
  std::lock_guard<std::mutex> guard(Lock);
  if (ErrorRecord.WriteCode) *errcodep = ErrorRecord.Code;
  const std::size_t length = std::min<std::size_t>(ErrorRecord.Text.size(), bufsiz - 1);
  std::memcpy(bufp, ErrorRecord.Text.data(), length);
  bufp[length] = 0;
  return ErrorRecord.Result;
}

sword OCIServerAttach(OCIServer*, OCIError* errhp, const OraText*, sb4, ub4) {
  return Record("OCIServerAttach", ErrorHandleName(errhp));
}

sword OCIServerDetach(OCIServer*, OCIError* errhp, ub4) {
  return Record("OCIServerDetach", ErrorHandleName(errhp));
}

// The handle type and the attribute; a character set id also with its value.
sword OCIAttrSet(void*, ub4 trghndltyp, void* attributep, ub4, ub4 attrtype, OCIError*) {
  std::string arguments = Text(trghndltyp) + " " + Text(attrtype);
  if (attrtype == OCI_ATTR_CHARSET_ID) arguments += " " + Text(*static_cast<const ub2*>(attributep));
  return Record("OCIAttrSet", arguments);
}

sword OCISessionBegin(OCISvcCtx*, OCIError* errhp, OCISession*, ub4 credt, ub4) {
  return Record("OCISessionBegin", ErrorHandleName(errhp) + " " + Text(credt));
}

sword OCISessionEnd(OCISvcCtx*, OCIError* errhp, OCISession*, ub4) {
  return Record("OCISessionEnd", ErrorHandleName(errhp));
}

// Introduces itself as an Oracle8i server.
sword OCIServerVersion(void*, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1) {
  std::snprintf(reinterpret_cast<char*>(bufp), bufsz, "%s", "Oracle8i Enterprise Edition");
  return Record("OCIServerVersion", ErrorHandleName(errhp));
}

boolean OCIRefIsNull(OCIEnv*, const OCIRef* ref) {
  return ref == nullptr;
}

sword opinit(ub4 mode) {
  return Record("opinit", Text(mode));
}
