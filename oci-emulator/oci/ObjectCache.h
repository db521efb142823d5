#pragma once
// The client's object cache: one per environment, shared by every session of
// it (the layer runs sessions on worker threads), so it guards itself with one
// lock, which a call that works on the cache's objects holds throughout
// (Lock). It owns what the object calls hand out and frees it all with the
// environment (CacheObject.h). A fetch into object defines takes this lock
// while it holds its connection's SQLite mutex, so nothing calls SQLite or
// the server with this lock held.
//
// Type descriptors (TDOs): OCITypeByName answers the address of a
// TTypeDescriptor, which stays where it is, unchanged, until the environment
// is freed; a second lookup of the same type answers the same one. A
// descriptor knows the descriptors of the types its attributes name, all
// looked up with it, and where each attribute lies in an instance
// (OciObjectLayout.h).

#include "oci-emulator/oci/CacheObject.h"
#include "oci-emulator/oci/ClientValues.h"
#include "oci-emulator/server/ObjectTypes.h"

#include "dataaccess/oracle/OciDefs.h"
#include "dataaccess/oracle/OciObjectLayout.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

struct TTypeDescriptor;
class TInstance;
struct TRefValue;

// What one value of an instance is: an attribute, a collection's element or
// the instance itself.
struct TValueShape {
  TObjectAttrKind Kind = TObjectAttrKind::Number;
  const TTypeDescriptor* Type = nullptr;        // the named type of an object, a collection or a REF
  std::uint32_t DataSize = 0;                   // bytes in the value structure
  std::uint32_t IndicatorSize = sizeof(OCIInd); // bytes in the indicator structure
};

struct TTypeDescriptor {
  explicit TTypeDescriptor(TObjectType type) : Type(std::move(type)) {}
  bool IsObject() const { return Type.TypeCode == OCI_TYPECODE_OBJECT; }
  // An instance of the type: an object's two structures, or a collection's
  // pointer slot and indicator.
  TValueShape Value() const;

  const TObjectType Type;
  // Set while the cache registers the type, before any caller sees it:
  std::vector<TValueShape> Attributes; // an object's attributes; a collection's element alone
  TObjectLayout Layout;                // where an object's attributes lie; empty for a collection
};

// Finds a type by schema and name for the cache, or nothing.
using TTypeFinder =
    std::function<std::optional<TObjectType>(const std::string& schema, const std::string& name)>;
// The finder of a session's catalogue (FindObjectType).
TTypeFinder CatalogueTypes(TDatabase& database);

class TObjectCache {
public:
  TObjectCache() = default;
  TObjectCache(const TObjectCache&) = delete;
  TObjectCache& operator=(const TObjectCache&) = delete;
  ~TObjectCache();

  std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(FLock); }

  // The environment's descriptor of the type, made at the first lookup with
  // those of every type it names; find supplies them (ORA-04043 for one that
  // is gone).
  OCIType* TypeDescriptor(TObjectType type, const TTypeFinder& find);
  // The descriptor behind a client's TDO; EInvalidHandle for anything else.
  const TTypeDescriptor& Type(const OCIType* tdo);

  // The live object at a client's address, of that kind; EInvalidHandle for
  // anything else.
  TCacheObject& Find(const void* address, TCacheObject::TKind kind);
  template <class T> T& Find(const void* address) { return static_cast<T&>(Find(address, T::ObjectKind)); }
  bool IsLive(const void* address, TCacheObject::TKind kind);

  // Takes a standalone object (CacheObject.h); its address.
  template <class T> T* Adopt(std::unique_ptr<T> object);
  // Frees a standalone object; EInvalidHandle when address is not one of
  // that kind.
  void Free(const void* address, TCacheObject::TKind kind);
  bool IsStandalone(const void* address);

  // The value and indicator structures of instances and elements
  // (ValueMemory.h), so that a pointer into one that the client hands back
  // can be checked: CheckBlock throws EInvalidHandle unless size bytes from
  // address lie inside a live one.
  void EnterBlock(const void* address, std::size_t size);
  void LeaveBlock(const void* address);
  void CheckBlock(const void* address, std::size_t size);

  // The persistent instance of a row, one per row while it lives
  // (Instances.h).
  TInstance* Pinned(const TRefValue& row);
  void Pin(const TRefValue& row, TInstance& instance);
  void ForgetPinned(const TRefValue& row, const TInstance& instance);

  OCIString* NewString();
  // The string behind a client's pointer; EInvalidHandle for anything else.
  TClientString& String(const OCIString* string);

private:
  friend class TCacheObject;
  void Enter(const void* address, TCacheObject& object);
  void Leave(const void* address);
  void AdoptObject(const void* address, std::unique_ptr<TCacheObject> object);

  std::recursive_mutex FLock; // guards everything below, and every object of the cache
  std::map<std::string, std::unique_ptr<TTypeDescriptor>> FTypes; // by "SCHEMA.NAME"
  std::unordered_map<const void*, TCacheObject*> FLive;           // every object, by client address
  std::map<const std::byte*, std::size_t> FBlocks;                // value memory: start and size
  std::map<std::string, TInstance*> FPinned;                      // persistent instances, by row
  // Last, so that the standalone objects, and with them their parts, leave
  // the registry while it still exists.
  std::unordered_map<const void*, std::unique_ptr<TCacheObject>> FStandalone;
};

// The object cache of a live environment handle; EInvalidHandle otherwise.
TObjectCache& EnvironmentCache(const OCIEnv* env);

template <class T> T* TObjectCache::Adopt(std::unique_ptr<T> object) {
  T* made = object.get();
  AdoptObject(made->Address(), std::move(object));
  return made;
}
