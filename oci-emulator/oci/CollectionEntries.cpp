// The exported entry points of collections (Collections.h): VARRAYs and
// nested tables, their elements and a nested table's deleted slots.

#include "oci-emulator/oci/Collections.h"
#include "oci-emulator/oci/OciCall.h"
#include "oci-emulator/oci/OciExports.h"

namespace {

// Runs a collection call under the cache's lock with the collection it
// names.
template <class Body> sword CollectionCall(OCIEnv* env, OCIError* err, const OCIColl* coll, Body&& body) {
  return GuardedCall(err, [&](TErrorHandle*) {
    TObjectCache& cache = EnvironmentCache(env);
    const auto guard = cache.Lock();
    body(cache.Find<TCollection>(coll));
    return OCI_SUCCESS;
  });
}

void CheckOut(const void* out, const char* name) {
  if (out == nullptr) throw InvalidArgument(name);
}

} // namespace

extern "C" {

// Counts the slots of deleted elements too.
sword OCICollSize(OCIEnv* env, OCIError* err, const OCIColl* coll, sb4* size) {
  return CollectionCall(env, err, coll, [&](TCollection& collection) {
    CheckOut(size, "size");
    *size = collection.Size();
  });
}

// Leaves the deleted elements out.
sword OCITableSize(OCIEnv* env, OCIError* err, const OCITable* tbl, sb4* size) {
  return CollectionCall(env, err, tbl, [&](TCollection& collection) {
    CheckOut(size, "size");
    *size = collection.Count();
  });
}

// An element that does not exist, deleted ones included, answers exists
// FALSE and leaves elem and elemind as they were. The element's address is
// that of its value: for strings, REFs and collections the slot holding the
// pointer to it.
sword OCICollGetElem(OCIEnv* env, OCIError* err, const OCIColl* coll, sb4 index, boolean* exists, void** elem,
                     void** elemind) {
  return CollectionCall(env, err, coll, [&](TCollection& collection) {
    CheckOut(exists, "exists");
    CheckOut(elem, "elem");
    TValueMemory* element = collection.At(index);
    *exists = element != nullptr ? 1 : 0;
    if (element == nullptr) return;
    *elem = element->Data();
    if (elemind != nullptr) *elemind = element->Indicators();
  });
}

sword OCICollAppend(OCIEnv* env, OCIError* err, const void* elem, const void* elemind, OCIColl* coll) {
  return CollectionCall(env, err, coll, [&](TCollection& collection) {
    collection.Append(elem, static_cast<const OCIInd*>(elemind));
  });
}

sword OCICollAssignElem(OCIEnv* env, OCIError* err, sb4 index, const void* elem, const void* elemind,
                        OCIColl* coll) {
  return CollectionCall(env, err, coll, [&](TCollection& collection) {
    collection.Assign(index, elem, static_cast<const OCIInd*>(elemind));
  });
}

sword OCICollAssign(OCIEnv* env, OCIError* err, const OCIColl* rhs, OCIColl* lhs) {
  return CollectionCall(
      env, err, lhs, [&](TCollection& target) { target.AssignFrom(target.Cache().Find<TCollection>(rhs)); });
}

sword OCICollTrim(OCIEnv* env, OCIError* err, sb4 trim_num, OCIColl* coll) {
  return CollectionCall(env, err, coll, [&](TCollection& collection) { collection.Trim(trim_num); });
}

sword OCITableDelete(OCIEnv* env, OCIError* err, sb4 index, OCITable* tbl) {
  return CollectionCall(env, err, tbl, [&](TCollection& collection) { collection.Delete(index); });
}

// The next element that exists after index, on VARRAYs too; from -1 the
// first. None: exists FALSE.
sword OCITableNext(OCIEnv* env, OCIError* err, sb4 index, const OCITable* tbl, sb4* next_index,
                   boolean* exists) {
  return CollectionCall(env, err, tbl, [&](TCollection& collection) {
    CheckOut(next_index, "next_index");
    CheckOut(exists, "exists");
    const std::optional<sb4> next = collection.Next(index);
    *exists = next ? 1 : 0;
    if (next) *next_index = *next;
  });
}

} // extern "C"
