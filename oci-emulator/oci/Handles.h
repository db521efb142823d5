#pragma once
// The client's handles as the emulator holds them. A handle the caller gets is
// the address of one of these objects; the registry knows every live one with
// its type, so that a wrong, freed or mistyped handle is refused
// (OCI_INVALID_HANDLE) instead of being followed.
//
// Ownership: handles from OCIHandleAlloc and OCIDescriptorAlloc belong to the
// registry until freed; freeing an environment frees every handle allocated
// under it. Bind, define and column-parameter handles belong to their
// statement and die with it. The registry's lock guards only the registry:
// the client serialises the calls on one handle.

#include "dataaccess/oracle/OciDefs.h"
#include "oci-emulator/server/Database.h"
#include "oci-emulator/server/Errors.h"

#include <functional>
#include <memory>
#include <string>

struct TEnvHandle;

struct THandle {
  THandle(ub4 type, TEnvHandle* env);
  virtual ~THandle();
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;

  const ub4 Type;
  TEnvHandle* const Env; // the environment allocated under; itself for an environment
};

class TObjectCache;

struct TEnvHandle : THandle {
  TEnvHandle();
  ~TEnvHandle() override;

  // Types, instances and REFs of the environment's sessions (ObjectCache.h).
  TObjectCache& Objects() { return *FObjects; }

private:
  std::unique_ptr<TObjectCache> FObjects;
};

// The last error record of the calls that were given this handle.
struct TErrorHandle : THandle {
  explicit TErrorHandle(TEnvHandle* env) : THandle(OCI_HTYPE_ERROR, env) {}

  void Set(const EOciError& error) {
    Number = error.Number();
    Text = error.Text();
  }
  void Clear() {
    Number = 0;
    Text.clear();
  }
  bool HasRecord() const { return Number != 0; }

  int Number = 0;
  std::string Text;
};

// Faults a test can make the next call of a connection meet (TestHook.h).
struct TPendingFault {
  int Kind = 0;
  int Number = 0;
  bool Armed = false; // OciEmuFailAfterFetch: rows arrived, the next call fails
};

// The attached "server": the database file a connect string resolved to.
struct TServerHandle : THandle {
  explicit TServerHandle(TEnvHandle* env) : THandle(OCI_HTYPE_SERVER, env) {}

  // Every call that goes to the server passes here first. A lost connection
  // refuses it (ORA-03114); a pending lost-connection fault is this call's
  // error, and the connection is lost from then on; an armed fault after a
  // fetch is this call's error alone.
  void CheckConnected();
  // The rows a fetch that asks for rows may hand out: one while a fetch of
  // several is to be cut short (OciEmuFailInFetch).
  ub4 FetchLimit(ub4 rows) const;
  // A fetch delivered rows: a fault waiting for them is armed, and a fetch
  // that was cut short fails with its number now.
  void RowsFetched(bool cutShort);
  void LoseConnection();

  std::string DatabasePath; // empty while not attached
  bool Oracle7 = false;     // introduces itself as an Oracle7 server
  TPendingFault Fault;
  bool Lost = false;
};

struct TSessionHandle : THandle {
  explicit TSessionHandle(TEnvHandle* env) : THandle(OCI_HTYPE_SESSION, env) {}

  std::string UserName;
  std::string Password;
  TServerHandle* Server = nullptr;     // set while the session is begun
  std::shared_ptr<TDatabase> Database; // set while the session is begun
};

struct TSvcCtxHandle : THandle {
  explicit TSvcCtxHandle(TEnvHandle* env) : THandle(OCI_HTYPE_SVCCTX, env) {}

  // Both checked against the registry when used: the caller may free them
  // before the service context.
  TServerHandle* Server = nullptr;
  TSessionHandle* Session = nullptr;

  // The server, checked and connected; throws ORA-03114 and friends.
  TServerHandle& ConnectedServer();
  // The session's database, after ConnectedServer; ORA-01012 when no session
  // is logged on.
  TDatabase& LoggedOnDatabase();
  // The same at the start of a call that begins work: its writing connection
  // then reads the latest committed data (TDatabase::ReadLatestData).
  TDatabase& SessionDatabase();
};

// A ROWID descriptor. The client reads its memory (OCIRowidDescriptor81 of
// OciDefs.h), so the address it gets is that of Descriptor, registered as
// another name of this handle; Descriptor.Data points at Bytes.
struct TRowidHandle : THandle {
  explicit TRowidHandle(TEnvHandle* env);
  ~TRowidHandle() override;

  OCIRowidDescriptor81 Descriptor{};
  ub1 Bytes[13]{}; // layout C (Rowids.h)
};

// Thrown for a handle that is not live or not of the wanted type; the entry
// points answer OCI_INVALID_HANDLE.
struct EInvalidHandle {};

namespace HandleRegistry {
// Takes ownership of a handle from OCIHandleAlloc or OCIDescriptorAlloc.
void Adopt(std::unique_ptr<THandle> handle);
// Frees an adopted handle (and, for an environment, everything under it);
// false when it is not a live adopted handle of that type.
bool Free(const void* handle, ub4 type);
// The handle, or nullptr when pointer is not a live handle of that type.
THandle* Find(const void* pointer, ub4 type);
// Another address by which Find and Free know a live handle.
void AddAlias(const void* address, THandle* handle);
void RemoveAlias(const void* address);
void ForEach(ub4 type, const std::function<void(THandle&)>& action);
} // namespace HandleRegistry

// The live handle of type T (whose handle type is `type`), or EInvalidHandle.
template <class T> T& Live(const void* pointer, ub4 type) {
  THandle* handle = HandleRegistry::Find(pointer, type);
  if (handle == nullptr) throw EInvalidHandle{};
  return static_cast<T&>(*handle);
}
