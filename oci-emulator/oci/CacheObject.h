#pragma once
// What the client holds of an environment's object cache by address: a
// string, a REF, a collection or an instance. Each is known to its cache's
// registry from the moment it has its address until its destructor, so that an
// address the client passes is looked up there and a freed or foreign one is
// refused (OCI_INVALID_HANDLE) instead of being followed.
//
// Ownership is a tree. What the client makes itself (OCIObjectNew, a string
// from OCIStringAssignText, a REF an OCIRefAssign makes) is standalone: the
// cache owns it until the client frees it or the environment goes. What an
// instance or a collection element holds in its pointer slots is a part: its
// owner made it with itself and frees it in its own destructor.

class TObjectCache;

class TCacheObject {
public:
  enum class TKind { String, Ref, Collection, Instance };

  TCacheObject(const TCacheObject&) = delete;
  TCacheObject& operator=(const TCacheObject&) = delete;
  virtual ~TCacheObject();

  TObjectCache& Cache() const { return FCache; }
  const TKind Kind;

protected:
  TCacheObject(TObjectCache& cache, TKind kind) : Kind(kind), FCache(cache) {}
  // Makes the object known under the address the client gets for it; once,
  // from the derived constructor, when that address exists.
  void Enter(const void* address);

private:
  TObjectCache& FCache;
  const void* FAddress = nullptr;
};
