#include "oci-emulator/oci/ObjectCache.h"

#include "oci-emulator/oci/Handles.h"

OCIType* TObjectCache::TypeDescriptor(TObjectType type) {
  std::lock_guard guard(FLock);
  std::unique_ptr<TTypeDescriptor>& slot = FTypes[type.Schema + "." + type.Name];
  if (!slot) slot = std::make_unique<TTypeDescriptor>(std::move(type));
  return reinterpret_cast<OCIType*>(slot.get());
}

OCIString* TObjectCache::NewString() {
  auto string = std::make_unique<TClientString>();
  TClientString* made = string.get();
  std::lock_guard guard(FLock);
  FStrings.emplace(made, std::move(string));
  return reinterpret_cast<OCIString*>(made);
}

TClientString& TObjectCache::String(const OCIString* string) {
  std::lock_guard guard(FLock);
  const auto it = FStrings.find(string);
  if (it == FStrings.end()) throw EInvalidHandle{};
  return *it->second;
}

void TObjectCache::FreeString(const OCIString* string) {
  std::lock_guard guard(FLock);
  if (FStrings.erase(string) == 0) throw EInvalidHandle{};
}
