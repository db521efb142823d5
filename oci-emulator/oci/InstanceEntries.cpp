// The exported entry points of object instances and REFs: making, freeing and
// copying instances, their indicators, attribute paths, and REF values.

#include "oci-emulator/oci/ClientRefs.h"
#include "oci-emulator/oci/Collections.h"
#include "oci-emulator/oci/Instances.h"
#include "oci-emulator/oci/OciCall.h"
#include "oci-emulator/oci/OciExports.h"
#include "oci-emulator/oci/PackedValues.h"

namespace {

std::vector<std::string> PathNames(const OraText** names, const ub4* lengths, ub4 count) {
  if (names == nullptr || lengths == nullptr) throw InvalidArgument("names");
  if (count > MaxAttributePath) throw InvalidArgument("name_count");
  std::vector<std::string> path;
  for (ub4 i = 0; i < count; ++i) {
    if (names[i] == nullptr) throw InvalidArgument("names");
    path.emplace_back(reinterpret_cast<const char*>(names[i]), lengths[i]);
  }
  return path;
}

// The attribute a path call names; collection indexes in a path are not
// taken.
TAttributeSpot PathSpot(TObjectCache& cache, void* instance, void* null_struct, const OCIType* tdo,
                        const OraText** names, const ub4* lengths, ub4 name_count, ub4 index_count) {
  if (index_count != 0) throw InvalidArgument("index_count");
  return FindAttribute(ViewObject(cache, instance, null_struct, tdo), PathNames(names, lengths, name_count));
}

} // namespace

extern "C" {

// What a new instance's indicators are is what the OCI reference states for
// OCIObjectNew: every attribute of a new object is NULL until the program
// sets it. The object's own indicator is NULL too, so that a caller that fills
// attributes marks the object not null itself, as the layer does; a new
// collection is a null, empty one.
sword OCIObjectNew(OCIEnv* env, OCIError* err, const OCISvcCtx* /*svc*/, OCITypeCode typecode, OCIType* tdo,
                   void* table, OCIDuration /*duration*/, boolean /*value*/, void** instance) {
  return GuardedCall(err, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    if (instance == nullptr) throw InvalidArgument("instance");
    // Row objects come from the server by pin, never from here.
    if (table != nullptr) throw InvalidArgument("table");
    const TTypeDescriptor& type = cache.Type(tdo);
    const bool collection = typecode == OCI_TYPECODE_NAMEDCOLLECTION || typecode == OCI_TYPECODE_VARRAY ||
                            typecode == OCI_TYPECODE_TABLE;
    const bool fits = typecode == OCI_TYPECODE_OBJECT ? type.IsObject() : collection && !type.IsObject();
    if (!fits) throw InvalidArgument("typecode");
    *instance = NewStandalone(cache, type);
    return OCI_SUCCESS;
  });
}

// Frees a standalone instance, collection or string with everything it
// holds; a part of another instance is its owner's to free.
sword OCIObjectFree(OCIEnv* env, OCIError* err, void* instance, ub2 /*flags*/) {
  return GuardedCall(err, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    for (TCacheObject::TKind kind :
         {TCacheObject::TKind::Instance, TCacheObject::TKind::Collection, TCacheObject::TKind::String}) {
      if (!cache.IsLive(instance, kind)) continue;
      cache.Free(instance, kind);
      return OCI_SUCCESS;
    }
    throw EInvalidHandle{};
  });
}

sword OCIObjectGetInd(OCIEnv* env, OCIError* err, void* instance, void** null_struct) {
  return GuardedCall(err, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    if (null_struct == nullptr) throw InvalidArgument("null_struct");
    if (cache.IsLive(instance, TCacheObject::TKind::Collection) && cache.IsStandalone(instance))
      *null_struct = &cache.Find<TCollection>(instance).OwnIndicator;
    else
      *null_struct = cache.Find<TInstance>(instance).Memory().Indicators();
    return OCI_SUCCESS;
  });
}

// The value answered is the string, REF or collection itself for those
// kinds, and the address of the value in the instance for the others.
sword OCIObjectGetAttr(OCIEnv* env, OCIError* err, void* instance, void* null_struct, OCIType* tdo,
                       const OraText** names, const ub4* lengths, ub4 name_count, const ub4* /*indexes*/,
                       ub4 index_count, OCIInd* attr_null_status, void** attr_null_struct, void** attr_value,
                       OCIType** attr_tdo) {
  return GuardedCall(err, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    const TAttributeSpot spot =
        PathSpot(cache, instance, null_struct, tdo, names, lengths, name_count, index_count);
    if (attr_null_status != nullptr) *attr_null_status = *spot.Indicators;
    if (attr_null_struct != nullptr) *attr_null_struct = spot.Indicators;
    if (attr_value != nullptr)
      *attr_value = IsPointerSlot(spot.Shape.Kind) || IsLocatorSlot(spot.Shape.Kind)
                        ? ReadValue<void*>(spot.Data)
                        : spot.Data;
    if (attr_tdo != nullptr)
      *attr_tdo = reinterpret_cast<OCIType*>(const_cast<TTypeDescriptor*>(spot.Shape.Type));
    return OCI_SUCCESS;
  });
}

// A value given is copied into the instance's own: strings, REFs and
// collections in place. Without a value only the null status is set, which
// is how an enclosing object is marked not null.
sword OCIObjectSetAttr(OCIEnv* env, OCIError* err, void* instance, void* null_struct, OCIType* tdo,
                       const OraText** names, const ub4* lengths, ub4 name_count, const ub4* /*indexes*/,
                       ub4 index_count, OCIInd null_status, const void* attr_null_struct,
                       const void* attr_value) {
  return GuardedCall(err, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    if (null_status != OCI_IND_NULL && null_status != OCI_IND_NOTNULL) throw InvalidArgument("null_status");
    const TAttributeSpot spot =
        PathSpot(cache, instance, null_struct, tdo, names, lengths, name_count, index_count);
    if (attr_value != nullptr)
      AssignGiven(cache, spot.Shape, attr_value, static_cast<const OCIInd*>(attr_null_struct), spot.Data,
                  spot.Indicators);
    *spot.Indicators = null_status;
    return OCI_SUCCESS;
  });
}

sword OCIObjectCopy(OCIEnv* env, OCIError* err, const OCISvcCtx* /*svc*/, void* source, void* null_source,
                    void* target, void* null_target, OCIType* tdo, OCIDuration /*duration*/, ub1 /*option*/) {
  return GuardedCall(err, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    const TTypeDescriptor& type = cache.Type(tdo);
    if (!type.IsObject()) {
      TCollection& to = cache.Find<TCollection>(target);
      to.AssignFrom(cache.Find<TCollection>(source));
      if (null_target != nullptr && null_source != nullptr)
        *static_cast<OCIInd*>(null_target) = *static_cast<const OCIInd*>(null_source);
      return OCI_SUCCESS;
    }
    const TObjectView from = ViewObject(cache, source, null_source, tdo);
    const TObjectView to = ViewObject(cache, target, null_target, tdo);
    AssignValue(cache, type.Value(), from.Data, from.Indicators, to.Data, to.Indicators);
    return OCI_SUCCESS;
  });
}

// A REF the cache does not know reads as null: the call has no error to
// report it with.
boolean OCIRefIsNull(OCIEnv* env, const OCIRef* ref) {
  boolean isNull = 1;
  GuardedCall(nullptr, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    if (ref != nullptr) isNull = cache.Find<TClientRef>(ref).Row ? 0 : 1;
    return OCI_SUCCESS;
  });
  return isNull;
}

void OCIRefClear(OCIEnv* env, OCIRef* ref) {
  GuardedCall(nullptr, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    if (ref == nullptr) return OCI_SUCCESS;
    TClientRef& cleared = cache.Find<TClientRef>(ref);
    cleared.Row.reset();
    cleared.Service = nullptr;
    return OCI_SUCCESS;
  });
}

// A nil target gets a new REF of the cache's.
sword OCIRefAssign(OCIEnv* env, OCIError* err, const OCIRef* source, OCIRef** target) {
  return GuardedCall(err, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    if (target == nullptr) throw InvalidArgument("target");
    const TClientRef& from = cache.Find<TClientRef>(source);
    if (*target == nullptr)
      *target = reinterpret_cast<OCIRef*>(cache.Adopt(std::make_unique<TClientRef>(cache)));
    TClientRef& to = cache.Find<TClientRef>(*target);
    to.Row = from.Row;
    to.Service = from.Service;
    return OCI_SUCCESS;
  });
}

} // extern "C"
