#include "oci-emulator/oci/ValueMemory.h"

#include "oci-emulator/oci/ClientRefs.h"
#include "oci-emulator/oci/Collections.h"
#include "oci-emulator/oci/Handles.h"
#include "oci-emulator/oci/PackedValues.h"

#include <cstring>

namespace {

OCIInd* IndicatorAt(OCIInd* indicators, std::uint32_t offset) {
  return indicators + offset / sizeof(OCIInd);
}

const OCIInd* IndicatorAt(const OCIInd* indicators, std::uint32_t offset) {
  return indicators + offset / sizeof(OCIInd);
}

// Makes the parts of a value's pointer slots (recursing into embedded
// objects) and sets its indicators null.
void MakeParts(TObjectCache& cache, const TValueShape& shape, std::byte* data, OCIInd* indicators,
               std::vector<std::unique_ptr<TCacheObject>>& parts,
               std::vector<std::unique_ptr<TLobLocatorHandle>>& locators) {
  *indicators = OCI_IND_NULL;
  std::unique_ptr<TCacheObject> part;
  switch (shape.Kind) {
  case TObjectAttrKind::String:
    part = std::make_unique<TClientString>(cache);
    break;
  case TObjectAttrKind::Ref:
    part = std::make_unique<TClientRef>(cache);
    break;
  case TObjectAttrKind::Collection:
    part = std::make_unique<TCollection>(cache, *shape.Type);
    break;
  case TObjectAttrKind::Object: {
    const TTypeDescriptor& type = *shape.Type;
    for (std::size_t i = 0; i < type.Attributes.size(); ++i)
      MakeParts(cache, type.Attributes[i], data + type.Layout.Attributes[i].Offset,
                IndicatorAt(indicators, type.Layout.Attributes[i].IndicatorOffset), parts, locators);
    return;
  }
  case TObjectAttrKind::Clob:
  case TObjectAttrKind::Blob:
    // Under no environment: the value owns it and frees it, never the
    // environment that frees what the client allocated.
    locators.push_back(std::make_unique<TLobLocatorHandle>(nullptr));
    WriteValue<const void*>(data, locators.back().get());
    return;
  default: // numbers and dates are zero
    return;
  }
  // The slot holds the client's pointer to the part: the address the
  // registry knows it by, which for these kinds is the object itself.
  WriteValue<const void*>(data, part.get());
  parts.push_back(std::move(part));
}

template <class T> T* SourcePart(TObjectCache& cache, const std::byte* slot) {
  const void* address = ReadValue<const void*>(slot);
  return address == nullptr ? nullptr : &cache.Find<T>(address);
}

} // namespace

TValueMemory::TValueMemory(TObjectCache& cache, const TValueShape& shape)
    : FCache(cache), FShape(shape), FData(std::make_unique<std::uint64_t[]>((shape.DataSize + 7) / 8 + 1)),
      FIndicators(std::make_unique<OCIInd[]>(shape.IndicatorSize / sizeof(OCIInd) + 1)) {
  MakeParts(cache, shape, Data(), Indicators(), FParts, FLocators);
  cache.EnterBlock(Data(), shape.DataSize);
  cache.EnterBlock(Indicators(), shape.IndicatorSize);
}

TValueMemory::~TValueMemory() {
  FCache.LeaveBlock(Indicators());
  FCache.LeaveBlock(Data());
}

bool IsLocatorSlot(TObjectAttrKind kind) {
  return kind == TObjectAttrKind::Clob || kind == TObjectAttrKind::Blob;
}

bool IsPointerSlot(TObjectAttrKind kind) {
  return kind == TObjectAttrKind::String || kind == TObjectAttrKind::Ref ||
         kind == TObjectAttrKind::Collection;
}

namespace {

TCacheObject::TKind PartKind(TObjectAttrKind kind) {
  switch (kind) {
  case TObjectAttrKind::String:
    return TCacheObject::TKind::String;
  case TObjectAttrKind::Ref:
    return TCacheObject::TKind::Ref;
  default:
    return TCacheObject::TKind::Collection;
  }
}

// Where a source's indicators come from: its indicator structure, or one
// value for all of them.
struct TSourceIndicators {
  const OCIInd* At = nullptr;
  OCIInd Fill = OCI_IND_NOTNULL;

  OCIInd Own() const { return At == nullptr ? Fill : *At; }
  TSourceIndicators Inner(std::uint32_t offset) const {
    return At == nullptr ? *this : TSourceIndicators{IndicatorAt(At, offset), Fill};
  }
};

void Assign(TObjectCache& cache, const TValueShape& shape, const std::byte* from,
            TSourceIndicators fromIndicators, std::byte* to, OCIInd* toIndicators) {
  *toIndicators = fromIndicators.Own();
  switch (shape.Kind) {
  case TObjectAttrKind::String: {
    TClientString& target = SlotPart<TClientString>(cache, to);
    const TClientString* source = SourcePart<TClientString>(cache, from);
    target.Text = source == nullptr ? std::string() : source->Text;
    return;
  }
  case TObjectAttrKind::Ref: {
    TClientRef& target = SlotPart<TClientRef>(cache, to);
    const TClientRef* source = SourcePart<TClientRef>(cache, from);
    target.Row = source == nullptr ? std::nullopt : source->Row;
    target.Service = source == nullptr ? nullptr : source->Service;
    return;
  }
  case TObjectAttrKind::Collection: {
    TCollection& target = SlotPart<TCollection>(cache, to);
    TCollection* source = SourcePart<TCollection>(cache, from);
    if (source == nullptr)
      target.Clear();
    else
      target.AssignFrom(*source);
    return;
  }
  case TObjectAttrKind::Object: {
    // A null object's attribute indicators mean nothing, and a null object
    // may come with its own indicator alone (the layer appends null object
    // elements so): its attributes are null.
    const TSourceIndicators inner =
        fromIndicators.Own() == OCI_IND_NULL ? TSourceIndicators{nullptr, OCI_IND_NULL} : fromIndicators;
    const TTypeDescriptor& type = *shape.Type;
    for (std::size_t i = 0; i < type.Attributes.size(); ++i) {
      const TObjectAttrLayout& at = type.Layout.Attributes[i];
      Assign(cache, type.Attributes[i], from + at.Offset, inner.Inner(at.IndicatorOffset), to + at.Offset,
             IndicatorAt(toIndicators, at.IndicatorOffset));
    }
    return;
  }
  case TObjectAttrKind::Clob:
  case TObjectAttrKind::Blob: {
    const void* source = ReadValue<const void*>(from);
    const void* target = ReadValue<const void*>(to);
    if (source == target) return;
    // Memory the client laid out itself holds its own locators: the pointer.
    if (target == nullptr) {
      std::memmove(to, from, shape.DataSize);
      return;
    }
    TLobLocatorHandle& locator = Live<TLobLocatorHandle>(target, OCI_DTYPE_LOB);
    if (source == nullptr) {
      locator.State = TLobLocatorHandle::TState::Uninitialised;
      locator.Cell = {};
      return;
    }
    const TLobLocatorHandle& given = Live<TLobLocatorHandle>(source, OCI_DTYPE_LOB);
    locator.State = given.State;
    locator.Cell = given.Cell;
    return;
  }
  default: // numbers and dates are their bytes
    std::memmove(to, from, shape.DataSize);
    return;
  }
}

} // namespace

void AssignValue(TObjectCache& cache, const TValueShape& shape, const std::byte* from,
                 const OCIInd* fromIndicators, std::byte* to, OCIInd* toIndicators) {
  Assign(cache, shape, from, TSourceIndicators{fromIndicators, OCI_IND_NOTNULL}, to, toIndicators);
}

void AssignGiven(TObjectCache& cache, const TValueShape& shape, const void* given, const OCIInd* indicators,
                 std::byte* to, OCIInd* toIndicators) {
  if (IsLocatorSlot(shape.Kind) && given != nullptr &&
      HandleRegistry::Find(given, OCI_DTYPE_LOB) != nullptr) {
    // The locator itself, as a string attribute is given as its OCIString*.
    AssignValue(cache, shape, reinterpret_cast<const std::byte*>(&given), indicators, to, toIndicators);
    return;
  }
  if (!IsPointerSlot(shape.Kind)) {
    if (given == nullptr) throw InvalidArgument("value");
    AssignValue(cache, shape, static_cast<const std::byte*>(given), indicators, to, toIndicators);
    return;
  }
  const void* object = given;
  if (given != nullptr && !cache.IsLive(given, PartKind(shape.Kind))) object = ReadValue<const void*>(given);
  AssignValue(cache, shape, reinterpret_cast<const std::byte*>(&object), indicators, to, toIndicators);
}
