#include "oci-emulator/oci/ObjectCache.h"

OCIType* TObjectCache::TypeDescriptor(TObjectType type) {
  std::lock_guard guard(FLock);
  std::unique_ptr<TTypeDescriptor>& slot = FTypes[type.Schema + "." + type.Name];
  if (!slot) slot = std::make_unique<TTypeDescriptor>(std::move(type));
  return reinterpret_cast<OCIType*>(slot.get());
}
