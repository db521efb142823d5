/*
 * Keeps a collection's elements in a vector of separately allocated TValueMemory. The first FSize
 * entries belong to the collection, and the rest are retired memory kept for reuse. Grow hands out
 * the slot at FSize, taking retired memory before it allocates. Append, AppendElement and
 * AssignFrom all add through it, so a VARRAY's limit is checked in that one place. Deleted marks
 * keep a nested table's slots in place, while Trim and Clear only lower FSize.
 */
#include "oci-emulator/oci/Collections.h"

#include "oci-emulator/server/Errors.h"

TCollection::TCollection(TObjectCache& cache, const TTypeDescriptor& type)
    : TCacheObject(cache, ObjectKind), FType(type) {
  // A collection type has exactly one attribute, the element's shape, which Element() returns; an
  // object type is refused.
  if (FType.IsObject() || FType.Attributes.size() != 1)
    throw EOciError(OraInternal, FType.Type.Name + " is no collection type");
  Enter(this);
}

TCollection::~TCollection() = default;

sb4 TCollection::Count() const {
  sb4 count = 0;
  for (std::size_t i = 0; i < FSize; ++i)
    if (!FElements[i].Deleted) ++count;
  return count;
}

TValueMemory* TCollection::At(sb4 index) {
  if (index < 0 || static_cast<std::size_t>(index) >= FSize || FElements[index].Deleted) return nullptr;
  return FElements[index].Memory.get();
}

std::optional<sb4> TCollection::Next(sb4 index) const {
  // A negative index starts the scan at 0, while from index 2 it starts at 3.
  for (std::size_t i = index < 0 ? 0 : static_cast<std::size_t>(index) + 1; i < FSize; ++i)
    if (!FElements[i].Deleted) return static_cast<sb4>(i);
  return std::nullopt;
}

TCollection::TElement& TCollection::Grow() {
  if (!IsTable() && FSize >= static_cast<std::size_t>(FType.Type.MaxElements))
    throw EOciError(OraVarrayLimit);
  // New memory is made only when no retired element is left; a reused one still holds its old
  // value until the caller writes it.
  if (FSize == FElements.size())
    FElements.push_back({std::make_unique<TValueMemory>(Cache(), Element()), false});
  TElement& element = FElements[FSize++];
  // A slot deleted before it was trimmed away comes back live.
  element.Deleted = false;
  return element;
}

void TCollection::Append(const void* value, const OCIInd* indicators) {
  TElement& element = Grow();
  try {
    AssignGiven(Cache(), Element(), value, indicators, element.Memory->Data(), element.Memory->Indicators());
  } catch (...) {
    // A failed assignment returns the slot to the retired part, so the size stays as it was.
    --FSize;
    throw;
  }
}

TValueMemory& TCollection::AppendElement() {
  return *Grow().Memory;
}

void TCollection::Assign(sb4 index, const void* value, const OCIInd* indicators) {
  if (index < 0 || static_cast<std::size_t>(index) >= FSize)
    throw EOciError(OraIndexOutOfRange, "given index [" + std::to_string(index) +
                                            "] must be in the range of [0] to [" +
                                            std::to_string(static_cast<long long>(FSize) - 1) + "]");
  TElement& element = FElements[index];
  AssignGiven(Cache(), Element(), value, indicators, element.Memory->Data(), element.Memory->Indicators());
  element.Deleted = false;
}

void TCollection::Delete(sb4 index) {
  if (!IsTable()) throw InvalidArgument("tbl");
  if (At(index) == nullptr)
    throw EOciError(OraNoSuchElement, "element at index [" + std::to_string(index) + "] does not exist");
  FElements[index].Deleted = true;
}

void TCollection::Trim(sb4 count) {
  if (count < 0 || static_cast<std::size_t>(count) > FSize)
    throw EOciError(OraInvalidTrimSize, "given trim size [" + std::to_string(count) +
                                            "] must be less than or equal to [" + std::to_string(FSize) +
                                            "]");
  FSize -= static_cast<std::size_t>(count);
}

void TCollection::AssignFrom(TCollection& source) {
  if (&source == this) return;
  // Types match by descriptor identity, not by content.
  if (&source.FType != &FType) throw EOciError(OraCollectionTypesDiffer);
  // Restarting at 0 lets Grow reuse the target's own elements in index order. A source of 3
  // elements over a target of 5 leaves elements 3 and 4 retired.
  FSize = 0;
  for (std::size_t i = 0; i < source.FSize; ++i) {
    const TElement& from = source.FElements[i];
    TElement& to = Grow();
    AssignValue(Cache(), Element(), from.Memory->Data(), from.Memory->Indicators(), to.Memory->Data(),
                to.Memory->Indicators());
    to.Deleted = from.Deleted;
  }
}

void TCollection::Clear() {
  FSize = 0;
}
