#pragma once
// One value in the client's form, as instances and collection elements hold
// it: a value structure and an indicator structure laid out for its shape
// (OciObjectLayout.h), and the strings, collections, REFs and LOB locators
// its pointer slots point to, which it made with itself and owns. Both structures stay
// where they are for the value's life and are known to the cache's registry,
// so a pointer into them that the client hands back is checked, not trusted.
//
// Values are assigned in place: the target's strings, collections and REFs
// take the source's contents and keep their addresses, so pointers the
// client already holds into a target stay valid.

#include "oci-emulator/oci/LobLocators.h"
#include "oci-emulator/oci/ObjectCache.h"
#include "oci-emulator/oci/PackedValues.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TValueMemory {
public:
  // What OCIObjectNew makes: every indicator null (the value's own and, for
  // an object, those of all its attributes, embedded ones included), numbers
  // and dates zero, each string empty, each collection empty, each REF null
  // and each LOB locator uninitialised.
  TValueMemory(TObjectCache& cache, const TValueShape& shape);
  ~TValueMemory();
  TValueMemory(const TValueMemory&) = delete;
  TValueMemory& operator=(const TValueMemory&) = delete;

  const TValueShape& Shape() const { return FShape; }
  std::byte* Data() { return reinterpret_cast<std::byte*>(FData.get()); }
  OCIInd* Indicators() { return FIndicators.get(); }

private:
  TObjectCache& FCache;
  const TValueShape FShape;
  std::unique_ptr<std::uint64_t[]> FData; // 8-aligned, as pointer slots and dates want
  std::unique_ptr<OCIInd[]> FIndicators;
  std::vector<std::unique_ptr<TCacheObject>> FParts;
  // The client cannot free these: they are no descriptors it allocated.
  std::vector<std::unique_ptr<TLobLocatorHandle>> FLocators;
};

// Assigns the value at from (with its indicators at fromIndicators; nil reads
// as not null throughout; an object whose own indicator is null gives null
// attributes, whatever follows it) to the value at to, in place. A nil pointer slot of
// the source reads as an empty string or collection or a null REF; any other
// must be a live object of the cache. A LOB attribute takes a copy of the
// source's locator (the LOB it names), a nil one reading as uninitialised.
void AssignValue(TObjectCache& cache, const TValueShape& shape, const std::byte* from,
                 const OCIInd* fromIndicators, std::byte* to, OCIInd* toIndicators);

// Assigns a value as the client gives one to OCIObjectSetAttr, OCICollAppend
// and OCICollAssignElem: a string, REF or collection as the object itself
// (OCIString*, OCIRef*, OCIColl*, OCILobLocator*) or as the address of a
// slot holding it (the element pointer OCICollGetElem answers); anything else
// as the address of its value structure.
void AssignGiven(TObjectCache& cache, const TValueShape& shape, const void* given, const OCIInd* indicators,
                 std::byte* to, OCIInd* toIndicators);

// The string, REF or collection a pointer slot of the cache's memory holds.
template <class T> T& SlotPart(TObjectCache& cache, const std::byte* slot) {
  return cache.Find<T>(ReadValue<const void*>(slot));
}

// Whether a value of that kind lies in its structure as a pointer to an
// object of the cache.
bool IsPointerSlot(TObjectAttrKind kind);
// Whether it lies there as a pointer to a LOB locator.
bool IsLocatorSlot(TObjectAttrKind kind);
