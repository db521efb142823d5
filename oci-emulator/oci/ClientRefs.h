#pragma once
// The client's REF (OCIRef): a value of the environment's object cache that
// names one row object, by the schema and table it lies in and its object
// identifier, or nothing (a null REF). The cache makes and owns every REF:
// the parts of instances and collection elements, and the standalone ones an
// OCIRefAssign into a nil target, a define or OCIObjectGetObjectRef makes.
//
// A REF also remembers the connection it came through (a fetch, or the pin
// of the object it was taken from; an assigned or copied REF keeps its
// source's): a pin, which names no connection, reads the row through it.

#include "oci-emulator/oci/CacheObject.h"
#include "oci-emulator/server/ObjectValues.h"

#include <optional>

struct TSvcCtxHandle;

struct TClientRef : TCacheObject {
  static constexpr TKind ObjectKind = TKind::Ref;
  explicit TClientRef(TObjectCache& cache) : TCacheObject(cache, ObjectKind) { Enter(this); }
  const void* Address() const { return this; }

  std::optional<TRefValue> Row;     // nothing: a null REF
  TSvcCtxHandle* Service = nullptr; // checked against the handle registry when used
};
