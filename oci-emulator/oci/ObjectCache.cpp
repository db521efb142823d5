/*
 * Keeps, per environment, the type descriptors built from the catalogue, a registry of
 * client-visible objects by address, the standalone objects it owns, memory blocks it can
 * range-check, and the instance pinned for each row. Every map is guarded by FLock. TypeDescriptor
 * reaches the server before it takes the lock and adds its new descriptors all at once. A
 * TCacheObject is listed once it calls Enter and leaves the registry when it is destroyed.
 */
#include "oci-emulator/oci/ObjectCache.h"

#include "oci-emulator/oci/Handles.h"
#include "oci-emulator/server/ObjectValues.h"

#include <deque>

namespace {

std::string Key(const std::string& schema, const std::string& name) {
  return schema + "." + name;
}

// Embedded objects cannot contain themselves, so a deeper chain than this is
// a damaged catalogue, not a type.
constexpr int MaxEmbeddingDepth = 64;

// For example, schema S, table T and OID bytes b give the key "S.T.b".
std::string RowKey(const TRefValue& row) {
  return Key(row.Schema, row.Table) + "." + std::string(row.Oid.begin(), row.Oid.end());
}

} // namespace

TObjectCache& EnvironmentCache(const OCIEnv* env) {
  return Live<TEnvHandle>(env, OCI_HTYPE_ENV).Objects();
}

TTypeFinder CatalogueTypes(TDatabase& database) {
  // The finder holds the database by reference, so it must not outlive it.
  return [&database](const std::string& schema, const std::string& name) {
    return FindObjectType(database, schema, name);
  };
}

TCacheObject::~TCacheObject() {
  // Only an object that entered an address takes it out again.
  if (FAddress != nullptr) FCache.Leave(FAddress);
}

void TCacheObject::Enter(const void* address) {
  FCache.Enter(address, *this);
  FAddress = address;
}

TValueShape TTypeDescriptor::Value() const {
  if (IsObject()) return {TObjectAttrKind::Object, this, Layout.DataSize, Layout.IndicatorSize};
  // A collection takes one pointer-sized slot and a single OCIInd.
  return {TObjectAttrKind::Collection, this, ObjectPointerSlotSize, sizeof(OCIInd)};
}

TObjectCache::~TObjectCache() = default;

OCIType* TObjectCache::TypeDescriptor(TObjectType type, const TTypeFinder& find) {
  // Every type reachable from this one, looked up before the lock is taken:
  // the finder reaches the server.
  const std::string rootKey = Key(type.Schema, type.Name);
  std::map<std::string, TObjectType> found;
  found.emplace(rootKey, std::move(type));
  // Pointers to std::map elements stay valid as more are emplaced, so the queue can hold them
  // while the map grows.
  std::deque<const TObjectType*> pending{&found.at(rootKey)};
  while (!pending.empty()) {
    const TObjectType& next = *pending.front();
    pending.pop_front();
    for (const TTypeAttribute& attribute : next.Attributes) {
      if (attribute.TypeName.empty()) continue;
      const std::string key = Key(attribute.TypeSchema, attribute.TypeName);
      // A type already found, including the root, is not looked up again, so shared and
      // self-naming attributes end the walk.
      if (found.count(key) != 0) continue;
      std::optional<TObjectType> named = find(attribute.TypeSchema, attribute.TypeName);
      // An unknown type fails here, before the lock is taken and before anything changes.
      if (!named) throw EOciError(OraObjectNotFound, "object " + attribute.TypeName + " does not exist");
      pending.push_back(&found.emplace(key, std::move(*named)).first->second);
    }
  }

  std::lock_guard guard(FLock);
  // The new descriptors are completed aside and join the cache together, so a
  // failure leaves no half-made one behind.
  std::map<std::string, std::unique_ptr<TTypeDescriptor>> made;
  // Types already cached are reused; only missing ones get new descriptors.
  for (auto& [key, each] : found)
    if (FTypes.count(key) == 0) made.emplace(key, std::make_unique<TTypeDescriptor>(std::move(each)));
  const auto lookup = [&](const std::string& key) -> TTypeDescriptor& {
    const auto fresh = made.find(key);
    return fresh != made.end() ? *fresh->second : *FTypes.at(key);
  };
  std::function<void(TTypeDescriptor&, int)> complete = [&](TTypeDescriptor& descriptor, int depth) {
    // A descriptor with its attributes filled is done, so this also stops the work from being
    // repeated. A REF attribute does not recurse, so a type may name itself by REF. Embedding a
    // type in itself recurses until depth 65 throws.
    if (!descriptor.Attributes.empty() || descriptor.Type.Attributes.empty()) return;
    if (depth > MaxEmbeddingDepth)
      throw EOciError(OraInternal, "type " + descriptor.Type.Name + " contains itself");
    std::vector<TValueShape> shapes;
    for (const TTypeAttribute& attribute : descriptor.Type.Attributes) {
      TValueShape& shape = shapes.emplace_back();
      switch (attribute.DataType) {
      case SQLT_CHR:
      case SQLT_AFC:
        shape.Kind = TObjectAttrKind::String;
        break;
      case SQLT_NUM:
        shape.Kind = TObjectAttrKind::Number;
        break;
      case SQLT_DAT:
        shape.Kind = TObjectAttrKind::Date;
        break;
      case SQLT_CLOB:
        shape.Kind = TObjectAttrKind::Clob;
        break;
      case SQLT_BLOB:
        shape.Kind = TObjectAttrKind::Blob;
        break;
      case SQLT_REF:
        shape.Kind = TObjectAttrKind::Ref;
        shape.Type = &lookup(Key(attribute.TypeSchema, attribute.TypeName));
        break;
      case SQLT_NTY: {
        TTypeDescriptor& named = lookup(Key(attribute.TypeSchema, attribute.TypeName));
        complete(named, depth + 1);
        shape = named.Value();
        break;
      }
      default:
        throw EOciError(OraInvalidDatatype);
      }
    }
    // A collection's element lies in its slot as a lone attribute would.
    std::vector<TObjectAttrShape> layoutShapes;
    for (const TValueShape& shape : shapes)
      layoutShapes.push_back({shape.Kind, shape.DataSize, shape.IndicatorSize});
    TObjectLayout layout = ObjectLayout(layoutShapes);
    for (std::size_t i = 0; i < shapes.size(); ++i)
      shapes[i].DataSize = layout.Attributes[i].DataSize;
    // Only an object keeps the layout; a collection keeps just its element's shape.
    if (descriptor.IsObject()) descriptor.Layout = std::move(layout);
    descriptor.Attributes = std::move(shapes);
  };
  for (auto& [key, descriptor] : made)
    complete(*descriptor, 0);
  // Descriptors join FTypes only after every one is completed, so a throw leaves FTypes unchanged.
  for (auto& [key, descriptor] : made)
    FTypes.emplace(key, std::move(descriptor));
  return reinterpret_cast<OCIType*>(FTypes.at(rootKey).get());
}

const TTypeDescriptor& TObjectCache::Type(const OCIType* tdo) {
  std::lock_guard guard(FLock);
  // The lookup is a linear scan comparing descriptor addresses with tdo; an unknown tdo is an
  // invalid handle.
  for (const auto& [key, descriptor] : FTypes)
    if (reinterpret_cast<const OCIType*>(descriptor.get()) == tdo) return *descriptor;
  throw EInvalidHandle{};
}

void TObjectCache::Enter(const void* address, TCacheObject& object) {
  std::lock_guard guard(FLock);
  // A second object at an address already registered is refused rather than replacing the first.
  if (!FLive.emplace(address, &object).second) throw EOciError(OraInternal, "cache address taken twice");
}

void TObjectCache::Leave(const void* address) {
  std::lock_guard guard(FLock);
  FLive.erase(address);
}

TCacheObject& TObjectCache::Find(const void* address, TCacheObject::TKind kind) {
  std::lock_guard guard(FLock);
  const auto it = FLive.find(address);
  // An object of another kind at the address counts as an invalid handle.
  if (it == FLive.end() || it->second->Kind != kind) throw EInvalidHandle{};
  return *it->second;
}

bool TObjectCache::IsLive(const void* address, TCacheObject::TKind kind) {
  std::lock_guard guard(FLock);
  const auto it = FLive.find(address);
  return it != FLive.end() && it->second->Kind == kind;
}

void TObjectCache::AdoptObject(const void* address, std::unique_ptr<TCacheObject> object) {
  std::lock_guard guard(FLock);
  FStandalone.emplace(address, std::move(object));
}

void TObjectCache::Free(const void* address, TCacheObject::TKind kind) {
  std::unique_ptr<TCacheObject> freed;
  // freed is declared before guard, so the object is destroyed after FLock is released; its
  // destructor calls Leave, which takes FLock again.
  std::lock_guard guard(FLock);
  const auto it = FStandalone.find(address);
  if (it == FStandalone.end() || it->second->Kind != kind) throw EInvalidHandle{};
  freed = std::move(it->second);
  FStandalone.erase(it);
}

bool TObjectCache::IsStandalone(const void* address) {
  std::lock_guard guard(FLock);
  return FStandalone.count(address) != 0;
}

void TObjectCache::EnterBlock(const void* address, std::size_t size) {
  std::lock_guard guard(FLock);
  FBlocks[static_cast<const std::byte*>(address)] = size;
}

void TObjectCache::LeaveBlock(const void* address) {
  std::lock_guard guard(FLock);
  FBlocks.erase(static_cast<const std::byte*>(address));
}

void TObjectCache::CheckBlock(const void* address, std::size_t size) {
  const auto* start = static_cast<const std::byte*>(address);
  std::lock_guard guard(FLock);
  // Steps back to the last block starting at or before the address, then checks the whole range
  // lies inside it. For a block at 0x1000 of 0x40 bytes, 0x1010 with size 0x20 passes, and with
  // size 0x40 it fails.
  auto it = FBlocks.upper_bound(start);
  if (it == FBlocks.begin()) throw EInvalidHandle{};
  --it;
  if (start + size > it->first + it->second) throw EInvalidHandle{};
}

TInstance* TObjectCache::Pinned(const TRefValue& row) {
  std::lock_guard guard(FLock);
  const auto it = FPinned.find(RowKey(row));
  return it == FPinned.end() ? nullptr : it->second;
}

void TObjectCache::Pin(const TRefValue& row, TInstance& instance) {
  std::lock_guard guard(FLock);
  // A later pin of the same row replaces the earlier instance.
  FPinned[RowKey(row)] = &instance;
}

void TObjectCache::ForgetPinned(const TRefValue& row, const TInstance& instance) {
  std::lock_guard guard(FLock);
  const auto it = FPinned.find(RowKey(row));
  // The entry is erased only if it still names this instance, so a newer pin of the row survives.
  if (it != FPinned.end() && it->second == &instance) FPinned.erase(it);
}

OCIString* TObjectCache::NewString() {
  return reinterpret_cast<OCIString*>(Adopt(std::make_unique<TClientString>(*this)));
}

// Any address that is not a live TClientString throws EInvalidHandle.
TClientString& TObjectCache::String(const OCIString* string) {
  return Find<TClientString>(string);
}
