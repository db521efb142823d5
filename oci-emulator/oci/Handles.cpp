/*
 * Keeps the process-wide registry of live handles and the connection checks of servers and service
 * contexts. Each THandle enters its own address into Live when it is built and removes it when it
 * is destroyed; aliases add further addresses. Handles from allocation are also owned in Adopted
 * until Free, and freeing an environment takes the handles allocated under it in a fixed type
 * order. Doomed handles are destroyed only after the lock is released. Server checks also fire the
 * test faults of TPendingFault exactly once each.
 */
#include "oci-emulator/oci/Handles.h"

#include "oci-emulator/oci/ObjectCache.h"
#include "oci-emulator/oci/TestHook.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct TRegistry {
  // Being recursive, it lets an action run under ForEach call back into the registry on the same
  // thread without deadlocking.
  std::recursive_mutex Lock;
  // Every address a client may pass, own or alias, mapped to its handle; it owns nothing.
  std::unordered_map<const void*, THandle*> Live;
  // Only allocated handles, keyed by their own address; these own them.
  std::unordered_map<const void*, std::unique_ptr<THandle>> Adopted;
};

// Created on first use and kept while any handle lives, so that a handle
// freed late in the process's exit still finds it; an empty one goes when the
// library is unloaded. Every call looks handles up, so finding the registry
// takes no lock once it exists.
std::atomic<TRegistry*> GRegistry{nullptr};
std::mutex GRegistryCreation;

// The fast path is one acquire load; otherwise the creation mutex is taken and the pointer
// re-checked, so racing first calls create one registry.
TRegistry& Registry() {
  if (TRegistry* registry = GRegistry.load(std::memory_order_acquire)) return *registry;
  std::lock_guard guard(GRegistryCreation);
  if (GRegistry.load(std::memory_order_relaxed) == nullptr)
    GRegistry.store(new TRegistry, std::memory_order_release);
  return *GRegistry.load(std::memory_order_relaxed);
}

__attribute__((destructor)) void ReleaseEmptyRegistry() {
  std::lock_guard guard(GRegistryCreation);
  TRegistry* registry = GRegistry.load(std::memory_order_relaxed);
  // A registry with any live address left, alias included, is kept.
  if (registry != nullptr && registry->Live.empty()) {
    GRegistry.store(nullptr, std::memory_order_relaxed);
    delete registry;
  }
}

} // namespace

THandle::THandle(ub4 type, TEnvHandle* env) : Type(type), Env(env) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.Lock);
  registry.Live[this] = this;
}

// The environment passes itself as Env, which is what Free compares when it gathers an
// environment's children.
TEnvHandle::TEnvHandle() : THandle(OCI_HTYPE_ENV, this), FObjects(std::make_unique<TObjectCache>()) {}

TEnvHandle::~TEnvHandle() = default;

THandle::~THandle() {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.Lock);
  // Only the own address goes; a derived destructor, which runs earlier, removes its aliases.
  registry.Live.erase(this);
}

void HandleRegistry::Adopt(std::unique_ptr<THandle> handle) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.Lock);
  const void* key = handle.get();
  registry.Adopted[key] = std::move(handle);
}

bool HandleRegistry::Free(const void* pointer, ub4 type) {
  // Handles die after the registry's lock is let go: a statement's destructor
  // takes its SQLite connection's mutex, and a fetch holding that mutex looks
  // handles up here, so taking them in the other order could deadlock.
  std::vector<std::unique_ptr<THandle>> doomed;
  {
    TRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    // Looked up in Live so an alias frees too, then in Adopted by the handle's own address; a
    // handle that is live but not adopted (a bind or define) is not freed here.
    const auto live = registry.Live.find(pointer);
    if (live == registry.Live.end()) return false;
    const auto it = registry.Adopted.find(live->second);
    if (it == registry.Adopted.end() || it->second->Type != type) return false;
    std::unique_ptr<THandle> freed = std::move(it->second);
    registry.Adopted.erase(it);
    if (type == OCI_HTYPE_ENV) {
      // Statements before sessions, sessions before servers: each lets go of
      // what the next one owns.
      for (ub4 childType :
           {OCI_HTYPE_STMT, OCI_HTYPE_DESCRIBE, OCI_DTYPE_ROWID, OCI_DTYPE_LOB, OCI_DTYPE_FILE,
            OCI_HTYPE_SVCCTX, OCI_HTYPE_SESSION, OCI_HTYPE_SERVER, OCI_HTYPE_ERROR}) {
        // erase returns the next iterator, so the loop survives removing entries.
        for (auto child = registry.Adopted.begin(); child != registry.Adopted.end();) {
          if (child->second->Env != freed.get() || child->second->Type != childType) {
            ++child;
            continue;
          }
          doomed.push_back(std::move(child->second));
          child = registry.Adopted.erase(child);
        }
      }
    }
    // The environment goes last, after every child gathered from it.
    doomed.push_back(std::move(freed));
  }
  for (std::unique_ptr<THandle>& handle : doomed)
    handle.reset();
  return true;
}

THandle* HandleRegistry::Find(const void* pointer, ub4 type) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.Lock);
  const auto it = registry.Live.find(pointer);
  if (it == registry.Live.end() || it->second->Type != type) return nullptr;
  return it->second;
}

void HandleRegistry::AddAlias(const void* address, THandle* handle) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.Lock);
  registry.Live[address] = handle;
}

void HandleRegistry::RemoveAlias(const void* address) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.Lock);
  registry.Live.erase(address);
}

void HandleRegistry::ForEach(ub4 type, const std::function<void(THandle&)>& action) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.Lock);
  std::vector<THandle*> matching;
  // key == handle skips alias entries, so each handle is visited once; the matches are gathered
  // first so an action that changes Live cannot spoil the iteration.
  for (const auto& [key, handle] : registry.Live)
    if (handle->Type == type && key == handle) matching.push_back(handle);
  for (THandle* handle : matching)
    action(*handle);
}

TRowidHandle::TRowidHandle(TEnvHandle* env) : THandle(OCI_DTYPE_ROWID, env) {
  Descriptor.Data = Bytes;
  // The client gets the address of Descriptor, so that address must resolve to this handle.
  HandleRegistry::AddAlias(&Descriptor, this);
}

TRowidHandle::~TRowidHandle() {
  HandleRegistry::RemoveAlias(&Descriptor);
}

void TServerHandle::CheckConnected() {
  if (Lost || DatabasePath.empty()) throw EOciError(OraNotConnected);
  const bool lose = Fault.Kind == OciEmuLoseConnection;
  if (!lose && !(Fault.Kind == OciEmuFailAfterFetch && Fault.Armed)) return;
  // The number is saved before Fault is cleared, so each fault fires on one call only.
  const int number = Fault.Number;
  Fault = {};
  if (lose) LoseConnection();
  throw EOciError(number);
}

ub4 TServerHandle::FetchLimit(ub4 rows) const {
  // For example, a fetch of 10 rows under OciEmuFailInFetch hands out 1.
  return Fault.Kind == OciEmuFailInFetch && rows > 1 ? 1 : rows;
}

void TServerHandle::RowsFetched(bool cutShort) {
  // The next CheckConnected then sees the armed fault and fails.
  if (Fault.Kind == OciEmuFailAfterFetch) Fault.Armed = true;
  if (!cutShort) return;
  const int number = Fault.Number;
  Fault = {};
  throw EOciError(number);
}

void TServerHandle::LoseConnection() {
  Lost = true;
  // What the sessions had not committed dies with the connection.
  HandleRegistry::ForEach(OCI_HTYPE_SESSION, [this](THandle& handle) {
    auto& session = static_cast<TSessionHandle&>(handle);
    if (session.Server != this || !session.Database) return;
    try {
      // Rollback errors are swallowed; resetting Database makes later LoggedOnDatabase calls
      // answer OraNotLoggedOn.
      session.Database->Rollback();
    } catch (const EOciError&) {
      // The connection is gone either way.
    }
    session.Database.reset();
  });
}

TServerHandle& TSvcCtxHandle::ConnectedServer() {
  if (Server == nullptr || HandleRegistry::Find(Server, OCI_HTYPE_SERVER) == nullptr)
    throw EOciError(OraNotConnected);
  Server->CheckConnected();
  return *Server;
}

TDatabase& TSvcCtxHandle::LoggedOnDatabase() {
  if (Session == nullptr || HandleRegistry::Find(Session, OCI_HTYPE_SESSION) == nullptr || !Session->Database)
    throw EOciError(OraNotLoggedOn);
  return *Session->Database;
}

TDatabase& TSvcCtxHandle::SessionDatabase() {
  TDatabase& database = LoggedOnDatabase();
  // Every call that begins work thus reads the latest committed data before it uses the database.
  database.ReadLatestData();
  return database;
}
