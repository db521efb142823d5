// The exported entry points of persistent objects: pinning the row object a
// REF names, marking a pinned object changed or deleted, flushing the change
// into its row, and the REF of a pinned object.
//
// The server is reached without the cache's lock held: a statement's fetch
// takes the connection's mutex and then the cache's lock (ObjectBinds.h),
// so the other order is never taken here.

#include "oci-emulator/oci/ClientRefs.h"
#include "oci-emulator/oci/InstanceValues.h"
#include "oci-emulator/oci/Instances.h"
#include "oci-emulator/oci/OciCall.h"
#include "oci-emulator/oci/OciExports.h"
#include "oci-emulator/server/ObjectRows.h"
#include "oci-emulator/server/ObjectTables.h"

namespace {

EOciError NoSuchObject() {
  return EOciError(OraObjectDoesNotExist);
}

// The connection a REF or persistent object came through, checked and
// connected: ORA-03114 and the test hook's faults reach the call here.
TDatabase& ConnectedDatabase(TSvcCtxHandle* service) {
  if (service == nullptr) throw NoSuchObject();
  auto& live = Live<TSvcCtxHandle>(service, OCI_HTYPE_SVCCTX);
  live.ConnectedServer();
  return live.SessionDatabase();
}

TInstance& Persistent(TObjectCache& cache, void* object) {
  TInstance& instance = cache.Find<TInstance>(object);
  if (!instance.Persistent) throw EOciError(OraNotPersistent);
  return instance;
}

} // namespace

extern "C" {

// Every pin reads the row afresh: a row deleted meanwhile, or an object
// marked deleted, is ORA-21700, and a second pin of a row gives the instance
// of the first, refilled, unless it holds a change not yet flushed.
sword OCIObjectPin(OCIEnv* env, OCIError* err, OCIRef* object_ref, OCIComplexObject* /*corhdl*/,
                   OCIPinOpt /*pin_option*/, OCIDuration /*pin_duration*/, OCILockOpt /*lock_option*/,
                   void** object) {
  return GuardedCall(err, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    if (object == nullptr) throw InvalidArgument("object");
    TRefValue row;
    TSvcCtxHandle* service = nullptr;
    {
      const auto guard = cache.Lock();
      const TClientRef& ref = cache.Find<TClientRef>(object_ref);
      if (!ref.Row) throw NoSuchObject();
      row = *ref.Row;
      service = ref.Service;
    }
    TDatabase& database = ConnectedDatabase(service);
    const std::optional<TObjectValue> value = ObjectByRef(database, row);
    std::optional<TObjectTable> table =
        value ? FindObjectTable(database.Handle(), database.State().Account, row.Table) : std::nullopt;
    const std::optional<sqlite3_int64> rowid = value ? RowidOfRef(database, row) : std::nullopt;
    if (!value || !table || !rowid) throw NoSuchObject();
    const TValueHome home{row.Table, *rowid, std::string(), {}};
    const OCIType* tdo = cache.TypeDescriptor(std::move(table->Type), CatalogueTypes(database));

    const auto guard = cache.Lock();
    const TTypeDescriptor& descriptor = cache.Type(tdo);
    TInstance* instance = cache.Pinned(row);
    if (instance != nullptr && instance->Persistent->Mark == TPersistence::TMark::Deleted)
      throw NoSuchObject();
    if (instance != nullptr && instance->Persistent->Mark == TPersistence::TMark::Updated) {
      *object = const_cast<void*>(instance->Address());
      return OCI_SUCCESS;
    }
    if (instance == nullptr || &instance->Type() != &descriptor) {
      instance = cache.Adopt(std::make_unique<TInstance>(cache, descriptor));
      instance->Persistent = TPersistence{row, service};
      cache.Pin(row, *instance);
    }
    TValueMemory& memory = instance->Memory();
    FillValue(cache, descriptor.Value(), *value, memory.Data(), memory.Indicators(), service, &home);
    *object = const_cast<void*>(instance->Address());
    return OCI_SUCCESS;
  });
}

// A transient object has no row to change: marking it changes nothing.
sword OCIObjectMarkUpdate(OCIEnv* env, OCIError* err, void* object) {
  return GuardedCall(err, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    TInstance& instance = cache.Find<TInstance>(object);
    if (instance.Persistent && instance.Persistent->Mark == TPersistence::TMark::None)
      instance.Persistent->Mark = TPersistence::TMark::Updated;
    return OCI_SUCCESS;
  });
}

sword OCIObjectMarkDelete(OCIEnv* env, OCIError* err, void* instance) {
  return GuardedCall(err, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    TInstance& marked = cache.Find<TInstance>(instance);
    if (marked.Persistent) marked.Persistent->Mark = TPersistence::TMark::Deleted;
    return OCI_SUCCESS;
  });
}

// The marked change goes into the row in the connection's transaction; the
// caller commits. A deleted object's row is gone afterwards, and so is the
// cache's hold on it: a later pin of its REF finds nothing.
sword OCIObjectFlush(OCIEnv* env, OCIError* err, void* object) {
  return GuardedCall(err, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    TPersistence persistence;
    TObjectValue value;
    {
      const auto guard = cache.Lock();
      TInstance& instance = cache.Find<TInstance>(object);
      if (!instance.Persistent || instance.Persistent->Mark == TPersistence::TMark::None) return OCI_SUCCESS;
      persistence = *instance.Persistent;
      if (persistence.Mark == TPersistence::TMark::Updated) {
        TValueMemory& memory = instance.Memory();
        value = ValueOf(cache, instance.Type().Value(), memory.Data(), memory.Indicators());
      }
    }
    TDatabase& database = ConnectedDatabase(persistence.Service);
    if (persistence.Mark == TPersistence::TMark::Updated) {
      ResolveLobs(database.Handle(), value);
      WriteObjectByRef(database, persistence.Row, value);
    } else {
      DeleteObjectByRef(database, persistence.Row);
    }

    const auto guard = cache.Lock();
    if (!cache.IsLive(object, TCacheObject::TKind::Instance)) return OCI_SUCCESS;
    TInstance& instance = cache.Find<TInstance>(object);
    if (persistence.Mark == TPersistence::TMark::Updated) {
      instance.Persistent->Mark = TPersistence::TMark::None;
      return OCI_SUCCESS;
    }
    cache.ForgetPinned(persistence.Row, instance);
    return OCI_SUCCESS;
  });
}

// object_ref is the address of the caller's REF pointer, as the layer passes
// it: a nil one gets a REF of the cache's, a live one is reused.
sword OCIObjectGetObjectRef(OCIEnv* env, OCIError* err, void* object, OCIRef* object_ref) {
  return GuardedCall(err, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    auto** slot = reinterpret_cast<OCIRef**>(object_ref);
    if (slot == nullptr) throw InvalidArgument("object_ref");
    const TInstance& instance = Persistent(cache, object);
    if (*slot == nullptr) *slot = reinterpret_cast<OCIRef*>(cache.Adopt(std::make_unique<TClientRef>(cache)));
    TClientRef& ref = cache.Find<TClientRef>(*slot);
    ref.Row = instance.Persistent->Row;
    ref.Service = instance.Persistent->Service;
    return OCI_SUCCESS;
  });
}

} // extern "C"
