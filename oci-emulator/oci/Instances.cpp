/*
 * Creates standalone object instances and collections owned by the object cache. It resolves an
 * object call's value structure, indicator structure and TDO into a checked view. It then walks a
 * path of attribute names through embedded objects to one attribute's data and indicator.
 */
#include "oci-emulator/oci/Instances.h"

#include "oci-emulator/oci/Collections.h"
#include "oci-emulator/oci/Handles.h"

TInstance::TInstance(TObjectCache& cache, const TTypeDescriptor& type)
    : TCacheObject(cache, ObjectKind), FType(type), FMemory(cache, type.Value()) {
  // The cache is given the value structure's address, the same one Address() returns and the
  // client holds.
  Enter(FMemory.Data());
}

TInstance::~TInstance() {
  // A pinned instance removes itself from the cache's per-row pinned entry as it goes.
  if (Persistent) Cache().ForgetPinned(Persistent->Row, *this);
}

void* NewStandalone(TObjectCache& cache, const TTypeDescriptor& type) {
  // For an object, the client gets the value structure's address; for a collection, it gets the
  // collection object itself.
  if (type.IsObject())
    return const_cast<void*>(cache.Adopt(std::make_unique<TInstance>(cache, type))->Address());
  return cache.Adopt(std::make_unique<TCollection>(cache, type));
}

TObjectView ViewObject(TObjectCache& cache, void* instance, void* indicators, const OCIType* tdo) {
  const TTypeDescriptor& type = cache.Type(tdo);
  if (!type.IsObject()) throw InvalidArgument("tdo");
  // Only a standalone instance is checked against its exact descriptor and may supply its own
  // indicators; embedded memory just has to pass the block checks.
  if (cache.IsLive(instance, TCacheObject::TKind::Instance)) {
    auto& standalone = cache.Find<TInstance>(instance);
    if (&standalone.Type() != &type) throw InvalidArgument("tdo");
    if (indicators == nullptr) indicators = standalone.Memory().Indicators();
  }
  cache.CheckBlock(instance, type.Layout.DataSize);
  if (indicators == nullptr) throw InvalidArgument("null_struct");
  cache.CheckBlock(indicators, type.Layout.IndicatorSize);
  return {type, static_cast<std::byte*>(instance), static_cast<OCIInd*>(indicators)};
}

TAttributeSpot FindAttribute(const TObjectView& object, const std::vector<std::string>& names) {
  if (names.empty() || names.size() > MaxAttributePath) throw InvalidArgument("name_count");
  const TTypeDescriptor* type = &object.Type;
  std::byte* data = object.Data;
  OCIInd* indicators = object.Indicators;
  // Each level finds a name by exact comparison and advances both pointers by that attribute's
  // offsets. For {"A","B"}, the pointers move to A, then on to B inside A's type.
  for (std::size_t level = 0;; ++level) {
    const std::vector<TTypeAttribute>& attributes = type->Type.Attributes;
    std::size_t i = 0;
    while (i < attributes.size() && attributes[i].Name != names[level])
      ++i;
    if (i == attributes.size())
      throw EOciError(OraNonexistentAttribute,
                      "nonexistent attribute " + names[level] + " of type " + type->Type.Name);
    const TValueShape& shape = type->Attributes[i];
    data += type->Layout.Attributes[i].Offset;
    indicators += type->Layout.Attributes[i].IndicatorOffset / sizeof(OCIInd);
    if (level + 1 == names.size()) return {shape, data, indicators};
    if (shape.Kind != TObjectAttrKind::Object)
      throw EOciError(OraNonexistentAttribute,
                      "nonexistent attribute " + names[level + 1] + ": " + names[level] + " is no object");
    type = shape.Type;
  }
}
