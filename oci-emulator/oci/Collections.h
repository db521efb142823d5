#pragma once
// The client's collections (OCIColl: a VARRAY or a nested table) in the
// environment's object cache.
//
// The client keeps the addresses of elements (the layer's element objects
// point into them), so an element's memory never moves or goes while its
// collection lives: each element is an allocation of its own; a deleted
// element and one a shorter assignment cut off keep their memory, and a later
// append takes the retired memory back, in order, before it makes new.
//
// Indexes are 0-based. A nested table keeps the slots of deleted elements:
// Size counts them, Count does not. A VARRAY has no deleted elements and no
// more than its type's limit.

#include "oci-emulator/oci/ValueMemory.h"

#include <optional>

class TCollection : public TCacheObject {
public:
  static constexpr TKind ObjectKind = TKind::Collection;
  TCollection(TObjectCache& cache, const TTypeDescriptor& type);
  ~TCollection() override;
  const void* Address() const { return this; }

  const TTypeDescriptor& Type() const { return FType; }
  const TValueShape& Element() const { return FType.Attributes.front(); }
  bool IsTable() const { return FType.Type.CollectionCode == OCI_TYPECODE_TABLE; }

  sb4 Size() const { return static_cast<sb4>(FSize); }
  sb4 Count() const;
  // The element at index, or nil when there is none or it was deleted.
  TValueMemory* At(sb4 index);
  // The first element after index that is not deleted (from -1: the first).
  std::optional<sb4> Next(sb4 index) const;

  // From values as the client gives them (AssignGiven of ValueMemory.h);
  // ORA-22909 past a VARRAY's limit.
  void Append(const void* value, const OCIInd* indicators);
  // A new last element for the caller to fill; ORA-22909 past a VARRAY's
  // limit.
  TValueMemory& AppendElement();
  // ORA-22165 for an index outside the collection; a deleted element comes
  // back with the value.
  void Assign(sb4 index, const void* value, const OCIInd* indicators);
  // A nested table's element; ORA-22160 when it does not exist.
  void Delete(sb4 index);
  // Takes count elements off the end, deleted slots included; their memory
  // is retired, not freed. ORA-22167 for more than the size or fewer than
  // none.
  void Trim(sb4 count);
  // The source's elements, each into the element of the same index.
  void AssignFrom(TCollection& source);
  void Clear();

  // A standalone collection's own indicator (OCIObjectGetInd); one held in an
  // instance has its indicator in the instance's indicator structure.
  OCIInd OwnIndicator = OCI_IND_NULL;

private:
  struct TElement {
    std::unique_ptr<TValueMemory> Memory;
    bool Deleted = false;
  };
  // The element at index FSize, from retired memory or new.
  TElement& Grow();

  const TTypeDescriptor& FType;
  std::vector<TElement> FElements; // the first FSize are the collection's; the rest retired
  std::size_t FSize = 0;
};
