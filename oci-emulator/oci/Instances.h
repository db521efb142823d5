#pragma once
// The client's object instances in the environment's object cache, and the
// attribute paths the object calls walk through them.
//
// A standalone instance (OCIObjectNew of an object type, a define's or a
// pin's) is known to the client by the address of its value structure;
// OCIObjectGetInd gives its indicator structure. A pin's instance is
// persistent: the cache keeps one per row (ObjectCache.h's Pinned) while it
// lives. Embedded objects and object elements of collections
// are no instances of their own: the client reaches them by pointers into
// their owner's memory, given with their type and indicator structure.

#include "oci-emulator/oci/ValueMemory.h"
#include "oci-emulator/server/ObjectValues.h"

#include <optional>
#include <string>
#include <vector>

struct TSvcCtxHandle;

// What a persistent instance (one a pin made) knows of its row: where it
// lies, the connection it was read through, and the change marked for the
// next flush.
struct TPersistence {
  enum class TMark { None, Updated, Deleted };
  TRefValue Row;
  TSvcCtxHandle* Service = nullptr; // checked against the handle registry when used
  TMark Mark = TMark::None;
};

class TInstance : public TCacheObject {
public:
  static constexpr TKind ObjectKind = TKind::Instance;
  TInstance(TObjectCache& cache, const TTypeDescriptor& type);
  ~TInstance() override;
  const void* Address() { return FMemory.Data(); }

  const TTypeDescriptor& Type() const { return FType; }
  TValueMemory& Memory() { return FMemory; }

  // Nothing for a transient instance.
  std::optional<TPersistence> Persistent;

private:
  const TTypeDescriptor& FType;
  TValueMemory FMemory;
};

// A new standalone instance of the type, null, owned by the cache until the
// client frees it: an object's value structure, or a collection.
void* NewStandalone(TObjectCache& cache, const TTypeDescriptor& type);

// An object's value and indicator structures, as a call names them.
struct TObjectView {
  const TTypeDescriptor& Type;
  std::byte* Data;
  OCIInd* Indicators;
};

// The object a call names by its value structure, indicator structure (nil:
// a standalone instance's own) and TDO, each checked against the cache:
// EInvalidHandle for memory that is no live instance or element of that size,
// ORA-21560 for a TDO of a collection or of another type than the
// instance's.
TObjectView ViewObject(TObjectCache& cache, void* instance, void* indicators, const OCIType* tdo);

// Where an attribute path leads: the attribute's shape, value and indicator
// (for an embedded object, its indicator structure).
struct TAttributeSpot {
  const TValueShape& Shape;
  std::byte* Data;
  OCIInd* Indicators;
};

// Paths go through embedded objects only, one name for each level, names as
// the type keeps them (upper case unless quoted when it was made).
constexpr ub4 MaxAttributePath = 11;

// ORA-21560 for no name or more than MaxAttributePath; ORA-22809 for a name
// the type has not or a path that goes on past an attribute that is no
// embedded object.
TAttributeSpot FindAttribute(const TObjectView& object, const std::vector<std::string>& names);
