#pragma once
// The client's object cache: one per environment, shared by every session of
// it (the layer runs sessions on worker threads), so it guards itself with one
// lock. It owns what the object calls hand out and frees it all with the
// environment.
//
// Type descriptors (TDOs): OCITypeByName answers the address of a
// TTypeDescriptor, which stays where it is, unchanged, until the environment
// is freed; a second lookup of the same type answers the same one.
//
// Client strings (OCIString): the cache makes and frees them; a string's
// address stays the same however often its text is assigned.

#include "oci-emulator/oci/ClientValues.h"
#include "oci-emulator/server/ObjectTypes.h"

#include "dataaccess/oracle/OciDefs.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

struct TTypeDescriptor {
  explicit TTypeDescriptor(TObjectType type) : Type(std::move(type)) {}
  const TObjectType Type;
};

class TObjectCache {
public:
  // The environment's descriptor of the type, made at the first lookup.
  OCIType* TypeDescriptor(TObjectType type);

  OCIString* NewString();
  // The string behind a client's pointer; EInvalidHandle for anything else.
  TClientString& String(const OCIString* string);
  void FreeString(const OCIString* string);

private:
  std::mutex FLock;                                               // guards everything below
  std::map<std::string, std::unique_ptr<TTypeDescriptor>> FTypes; // by "SCHEMA.NAME"
  std::map<const void*, std::unique_ptr<TClientString>> FStrings; // by address
};
