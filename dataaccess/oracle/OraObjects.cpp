/*
 * Wraps a client object instance, its indicator structure and its type, and reads and writes
 * attributes through dotted and indexed paths. A path is split into name and index steps. ReadSpot
 * follows the steps by attribute offsets in memory and asks the client for collection elements.
 * WriteSpot sends runs of names to OCIObjectSetAttr and extends collections with null elements
 * before it assigns one. Attributes that are objects, REFs, collections or LOBs are handed out as
 * child objects kept in FChildren by slot. Those children point into this instance, so they are
 * detached before it is freed or replaced. A type and a service context must be set before an
 * instance can be allocated.
 */
#include "dataaccess/oracle/OraObjects.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraObjectsPath.h"
#include "dataaccess/oracle/OraObjectsValues.h"
#include "framework/base/Exceptions.h"
#include "framework/base/SysUtils.h"

#include <cmath>
#include <cstring>

namespace {

// The client's path calls take at most this many names at once.
constexpr std::size_t MaxPathNames = 11;

[[noreturn]] void InvalidName() {
  RaiseError("Invalid attribute name");
}

// Searches by exact name; a null type or no match raises, so the function never returns null.
TAttribute* FindByName(const TObjectType* Type, const std::string& Name) {
  if (Type == nullptr) InvalidName();
  for (int i = 0; i < Type->AttributeCount(); ++i)
    if (Type->Attributes(i)->Name == Name) return Type->Attributes(i);
  InvalidName();
}

bool IsCollection(const TObjectType* Type) {
  return Type != nullptr && (Type->DataType == dtArray || Type->DataType == dtTable);
}

// A collection's element is described by its type's first attribute; a type that is not a
// collection, or that has no attributes, counts as an invalid name.
TAttribute* ElementOf(const TObjectType* Type) {
  if (!IsCollection(Type) || Type->AttributeCount() == 0) InvalidName();
  return Type->Attributes(0);
}

// The attribute a step names in Type, which the previous step's attribute
// (null at the start) led to: a name only inside an embedded object, an
// index only inside a collection.
TAttribute* StepAttribute(const TObjectType* Type, const TAttribute* Previous, const TPathStep& Step) {
  // An index step only checks that Type is a collection; Previous plays no part.
  if (Step.IsIndex) return ElementOf(Type);
  // A name may follow only an embedded object: in "a.b" with a numeric a, the second step raises.
  // After an index, Previous is the element, so "items[0].qty" passes when the element is an
  // object.
  if (Previous != nullptr && Previous->DataType != dtObject) InvalidName();
  return FindByName(Type, Step.Name);
}

// A path to write: the client takes at most MaxPathNames names in one call.
std::vector<TPathStep> WritePath(const std::string& Name) {
  std::vector<TPathStep> steps = ParsePath(Name);
  std::size_t run = 0;
  for (const TPathStep& step : steps) {
    // Counts consecutive names since the last index: 12 names in a row raise, while 6 names, an
    // index and 6 more pass, because the index resets the count.
    run = step.IsIndex ? 0 : run + 1;
    if (run > MaxPathNames) InvalidName();
  }
  return steps;
}

[[noreturn]] void CannotConvert(const char* TypeName) {
  throw EConvertError(std::string("Cannot convert type to ") + TypeName);
}

} // namespace

// --- Life ------------------------------------------------------------------------------

TOraObject::TOraObject(TOraType* ObjectType) {
  // No instance exists yet, so the type is set without the free that SetOraType does.
  SetObjectType(ObjectType);
}

TOraObject::~TOraObject() {
  try {
    // FreeObject detaches the children as well, so none of them keeps pointing into this instance.
    FreeObject();
  } catch (...) {
    // A destructor cannot report it; the instance is let go either way.
  }
}

void TOraObject::SetOraType(TOraType* Value) {
  // Setting the same type keeps the instance. Another type frees it, since its layout belongs to
  // the old type.
  if (Value == OraType()) return;
  FreeObject();
  SetObjectType(Value);
}

void TOraObject::SetInstance(void* Value) {
  if (Value == FInstance) return;
  // The old instance is freed only if this object owned it. FreeObject clears FOwnsInstance and
  // FIndicator, so the new instance counts as borrowed and gets its indicator from a later
  // AllocObject.
  FreeObject();
  FInstance = Value;
}

void TOraObject::CheckType() {
  if (OraType() == nullptr) RaiseError("Type of object must be defined");
}

void TOraObject::CheckSvcCtx() const {
  if (FSvcCtx == nullptr) RaiseError("OCISvcCtx is not defined");
}

void TOraObject::CheckAlloc(bool RaiseError) {
  // With FAutoCreate set, a missing instance is allocated on first use. The parameter hides the
  // free function, hence the global qualifier below.
  if (FInstance == nullptr && FAutoCreate) AllocObject();
  // A REF's attribute has no instance to give until its object is pinned.
  if (FInstance == nullptr && RaiseError) ::RaiseError("Object is not allocated");
}

void TOraObject::AllocObject() {
  CheckType();
  CheckSvcCtx();
  // A child gets its instance from the owner's memory through ChildAlloc rather than a new one
  // from the client.
  if (FOwner != nullptr) {
    FOwner->ChildAlloc(this);
    return;
  }
  auto& oci = OCIEntryPoints;
  // An instance already present is kept. Only one made here is owned, and FreeObject frees only
  // owned ones.
  if (FInstance == nullptr) {
    const OCITypeCode code =
        OraType()->DataType == dtObject ? OCI_TYPECODE_OBJECT : OCI_TYPECODE_NAMEDCOLLECTION;
    // The 1 asks for a value instance rather than a persistent object, for the session's duration.
    Check(oci.OCIObjectNew(hOCIEnv, hOCIError(), FSvcCtx, code, OraType()->TDO, nullptr, OCI_DURATION_SESSION,
                           1, &FInstance));
    FOwnsInstance = true;
  }
  // The indicator is fetched whenever it is missing, also for a borrowed instance.
  if (FIndicator == nullptr) Check(oci.OCIObjectGetInd(hOCIEnv, hOCIError(), FInstance, &FIndicator));
}

void TOraObject::AllocObject(const std::string& TypeName) {
  // An empty name keeps the current type, so AllocObject then needs one set already, or CheckType
  // raises.
  if (!TypeName.empty()) {
    TOraType* type = GetOraType(FSvcCtx, TypeName);
    SetOraType(type);
    type->Release();
  }
  AllocObject();
}

void TOraObject::AllocObject(OCISvcCtx* SvcCtx, const std::string& TypeName) {
  SetSvcCtx(SvcCtx);
  AllocObject(TypeName);
}

void TOraObject::FreeObject() {
  // Children go first, since their instances and indicators point into this one.
  DetachChildren();
  void* const instance = FInstance;
  const bool owned = FOwnsInstance;
  // Let go first: a failed free must not leave the instance to be freed again.
  FInstance = nullptr;
  FIndicator = nullptr;
  FOwnsInstance = false;
  if (owned && instance != nullptr)
    Check(OCIEntryPoints.OCIObjectFree(hOCIEnv, hOCIError(), instance, OCI_OBJECTFREE_FORCE));
}

// --- Children --------------------------------------------------------------------------

void TOraObject::Detach() {
  DetachChildren();
  // The detached child lives on for whoever holds it. With FAutoCreate off it will not allocate
  // again, so CheckAlloc(true) then raises "Object is not allocated".
  FOwner = nullptr;
  FInstance = nullptr;
  FIndicator = nullptr;
  FAutoCreate = false;
}

void TOraObject::DetachChildren() {
  DetachChildrenFrom(0);
}

void TOraObject::DetachChildrenFrom(std::size_t First) {
  if (First >= FChildren.size()) return;
  // Out of the list first: a child let go must not be reached again from here.
  std::vector<TSharedObject*> children(FChildren.begin() + static_cast<std::ptrdiff_t>(First),
                                       FChildren.end());
  // Slots before First stay, so later AttrAsObject or AttrAsLob calls rebuild only the dropped
  // ones.
  FChildren.resize(First);
  for (TSharedObject* child : children) {
    if (child == nullptr) continue;
    if (auto* object = dynamic_cast<TOraObject*>(child))
      object->Detach();
    else if (auto* lob = dynamic_cast<TOraLob*>(child))
      lob->SetOCILobLocator(nullptr); // borrowed from the instance: never freed
    // The list's reference is given back; the child lives on only if someone else holds it.
    child->Release();
  }
}

TSharedObject*& TOraObject::ChildSlot(std::size_t Index) {
  // Adds empty slots so that slot Index exists: slot 3 in an empty list makes four slots.
  if (FChildren.size() <= Index) FChildren.resize(Index + 1, nullptr);
  return FChildren[Index];
}

std::size_t TOraObject::ChildIndex(const TSharedObject* Child) const {
  for (std::size_t i = 0; i < FChildren.size(); ++i)
    if (FChildren[i] == Child) return i;
  // A child not found in the list is an internal error rather than an input error.
  AssertionFailed("OraObjects", __LINE__);
}

TOraObject* TOraObject::NewChild(const TAttribute& Attr) {
  auto* type = static_cast<TOraType*>(Attr.ObjectType());
  TOraObject* child = nullptr;
  switch (Attr.DataType) {
  case dtObject:
    child = new TOraObject(type);
    break;
  case dtReference:
    child = new TOraRef(type);
    break;
  case dtArray:
    child = new TOraArray(type);
    break;
  case dtTable:
    child = new TOraNestTable(type);
    break;
  default:
    // Attribute kinds other than object, REF, array or table are refused before any child is made.
    CannotConvert("Object");
  }
  // The owner link makes the child's AllocObject bind through ChildAlloc, with the owner's service
  // context.
  child->FOwner = this;
  child->FSvcCtx = FSvcCtx;
  return child;
}

void TOraObject::ChildAlloc(TOraObject* Child) {
  // The child's slot number picks the type's attribute at that position.
  const TAttribute& attr = *OraType()->Attributes(static_cast<int>(ChildIndex(Child)));
  // A REF's child holds the object the REF pins, never the REF's slot.
  if (attr.DataType == dtReference) return;
  // The child takes the attribute's memory and indicator and owns no instance of its own.
  const TAttrSpot spot = ReadSpot(attr.Name);
  Child->FInstance = spot.Value;
  Child->FIndicator = spot.Indicator;
}

TOraObject* NewObjectValue(std::uint16_t DataType, TOraType* Type, OCISvcCtx* SvcCtx) {
  // Any data type other than object or array makes a nested table.
  TOraObject* Object = DataType == dtObject  ? new TOraObject(Type)
                       : DataType == dtArray ? new TOraArray(Type)
                                             : new TOraNestTable(Type);
  try {
    Object->SetSvcCtx(SvcCtx);
    Object->AllocObject();
  } catch (...) {
    // The new object is released before the error passes on.
    Object->Release();
    throw;
  }
  return Object;
}

TOraObject* TOraObject::AttrAsObject(const std::string& Name) {
  if (Name.find('.') != std::string::npos) RaiseError("Comlex attribute is not supported");
  CheckAlloc(true);
  const std::vector<TPathStep> steps = ParsePath(Name);
  // Only one step is allowed: a dotted name or a path of several steps is refused.
  if (steps.size() != 1) RaiseError("Comlex attribute is not supported");
  // An element's child sits in the slot of its index, an attribute's in that
  // of its position.
  const TAttribute* attr = steps[0].IsIndex ? ElementOf(OraType()) : FindByName(OraType(), steps[0].Name);
  if (!ObjectDataTypes.Contains(attr->DataType)) CannotConvert("Object");
  // An index step uses the element index as the slot, so "[2]" uses slot 2. A name uses its
  // attribute number minus one, so the third attribute also uses slot 2.
  const std::size_t slot =
      steps[0].IsIndex ? static_cast<std::size_t>(steps[0].Index) : attr->AttributeNo - 1u;
  // A child made earlier is returned as it is, so repeated calls give the same object.
  if (slot < FChildren.size() && FChildren[slot] != nullptr) return static_cast<TOraObject*>(FChildren[slot]);

  TOraObject* child = NewChild(*attr);
  // The list keeps the creation reference; the caller gets the pointer without one of its own.
  ChildSlot(slot) = child;
  auto* ref = dynamic_cast<TOraRef*>(child);
  if (ref == nullptr) {
    // Bound at once, so that the child reads what the attribute holds.
    child->AllocObject();
    return child;
  }
  // A REF child is not bound to the attribute's memory. It copies the REF value from the slot, and
  // a REF that is not null has its object pinned at once.
  const TAttrSpot spot = ReadSpot(Name);
  ref->SetOCIRef(spot.Value != nullptr ? ReadSlot<OCIRef*>(spot.Value) : nullptr);
  if (!ref->RefIsNull()) ref->ReadObject();
  return child;
}

TOraLob* TOraObject::AttrAsLob(const std::string& Name) {
  if (Name.find('.') != std::string::npos) RaiseError("Comlex attribute is not supported");
  CheckAlloc(true);
  const TAttrSpot spot = ReadSpot(Name);
  if (spot.Attr->DataType != dtOraBlob && spot.Attr->DataType != dtOraClob) CannotConvert("Lob");
  // LOB children are cached by attribute position, like object children. The locator is the one
  // inside the instance.
  const std::size_t slot = spot.Attr->AttributeNo - 1u;
  if (slot < FChildren.size() && FChildren[slot] != nullptr) return static_cast<TOraLob*>(FChildren[slot]);

  auto* lob = new TOraLob(FSvcCtx);
  ChildSlot(slot) = lob;
  lob->SetOCILobLocator(spot.Value != nullptr ? ReadSlot<OCILobLocator*>(spot.Value) : nullptr);
  // Only a LOB that is not null is read; a null one keeps its locator unread.
  if (spot.IndicatorValue == OCI_IND_NOTNULL) lob->ReadLob();
  return lob;
}

// --- Instances -------------------------------------------------------------------------

bool TOraObject::GetIsNull() {
  // Without an indicator, the object counts as null.
  return FIndicator == nullptr || ReadIndicator(FIndicator) != OCI_IND_NOTNULL;
}

void TOraObject::SetIsNull(bool Value) {
  // Without an indicator, nothing is written.
  if (FIndicator != nullptr) WriteIndicator(FIndicator, Value ? OCI_IND_NULL : OCI_IND_NOTNULL);
}

OCIRef* TOraObject::GetObjectRef() {
  CheckAlloc(true);
  OCIRef* ref = nullptr;
  Check(
      OCIEntryPoints.OCIObjectGetObjectRef(hOCIEnv, hOCIError(), FInstance, reinterpret_cast<OCIRef*>(&ref)));
  return ref;
}

void TOraObject::ReadObject() {
  CheckAlloc(true);
  OCIRef* const ref = GetObjectRef();
  // The pin may hand out another instance: the children's may go.
  DetachChildren();
  void* const before = FInstance;
  Check(OCIEntryPoints.OCIObjectPin(hOCIEnv, hOCIError(), ref, nullptr, OCI_PIN_ANY, OCI_DURATION_SESSION,
                                    OCI_LOCK_NONE, &FInstance));
  // The indicator is fetched again only when the pin gave another instance or none was known yet.
  if (FInstance != before || FIndicator == nullptr)
    Check(OCIEntryPoints.OCIObjectGetInd(hOCIEnv, hOCIError(), FInstance, &FIndicator));
}

void TOraObject::WriteObject() {
  CheckAlloc(true);
  // Flushing sends this instance's changes to the database through the client.
  Check(OCIEntryPoints.OCIObjectFlush(hOCIEnv, hOCIError(), FInstance));
}

void TOraObject::MarkUpdate() {
  CheckAlloc(true);
  Check(OCIEntryPoints.OCIObjectMarkUpdate(hOCIEnv, hOCIError(), FInstance));
}

void TOraObject::MarkDelete() {
  CheckAlloc(true);
  Check(OCIEntryPoints.OCIObjectMarkDelete(hOCIEnv, hOCIError(), FInstance));
}

// The engine copies into this instance in place, so the children stay valid.
void TOraObject::Assign(TOraObject* Source) {
  CheckSvcCtx();
  CheckAlloc(true);
  // Both sides need instances. This object's type TDO describes the copy.
  Source->CheckAlloc(true);
  Check(OCIEntryPoints.OCIObjectCopy(hOCIEnv, hOCIError(), FSvcCtx, Source->FInstance, Source->FIndicator,
                                     FInstance, FIndicator, OraType()->TDO, OCI_DURATION_SESSION, 0));
}

// --- Paths -----------------------------------------------------------------------------

TOraObject::TAttrSpot TOraObject::ReadSpot(const std::string& Name) {
  const std::vector<TPathStep> steps = ParsePath(Name);
  // Without an instance, CheckAlloc either allocates one (FAutoCreate) or raises.
  CheckAlloc(true);
  auto* value = static_cast<std::byte*>(FInstance);
  auto* indicator = static_cast<OCIInd*>(FIndicator);
  const TObjectType* type = OraType();
  TAttrSpot spot;
  // A missing indicator structure makes the starting value count as null.
  spot.IndicatorValue = indicator != nullptr ? ReadIndicator(indicator) : OCI_IND_NULL;
  for (const TPathStep& step : steps) {
    spot.Attr = StepAttribute(type, spot.Attr, step);
    type = spot.Attr->ObjectType();
    if (step.IsIndex) {
      boolean exists = 0;
      void* element = nullptr;
      void* elementIndicator = nullptr;
      // With no collection to read from, the element counts as missing.
      if (value != nullptr)
        Check(OCIEntryPoints.OCICollGetElem(hOCIEnv, hOCIError(), reinterpret_cast<OCIColl*>(value),
                                            step.Index, &exists, &element, &elementIndicator));
      spot.IndicatorValue = exists != 0 ? ReadIndicator(elementIndicator) : OCI_IND_NULL;
      // A missing or null element ends the walk early with the element's indicator, or none, and
      // no value, so callers treat a null Value as no data.
      if (exists == 0 || spot.IndicatorValue != OCI_IND_NOTNULL) {
        spot.Indicator = exists != 0 ? static_cast<OCIInd*>(elementIndicator) : nullptr;
        return spot;
      }
      value = static_cast<std::byte*>(element);
      indicator = static_cast<OCIInd*>(elementIndicator);
      continue;
    }
    // For "a.b", the value ends at the instance plus a's offset plus b's offset, and the indicator
    // pointer moves by the matching indicator offsets.
    value += spot.Attr->Offset;
    indicator =
        reinterpret_cast<OCIInd*>(reinterpret_cast<std::byte*>(indicator) + spot.Attr->IndicatorOffset);
    spot.IndicatorValue = ReadIndicator(indicator);
    // The instance holds a pointer to a collection, not the collection.
    if (spot.Attr->DataType == dtArray || spot.Attr->DataType == dtTable) value = ReadSlot<std::byte*>(value);
  }
  spot.Value = value;
  spot.Indicator = indicator;
  return spot;
}

void TOraObject::WriteSpot(const std::string& Name, const void* Value, OCIInd IndicatorValue) {
  // The same run limit as WriteSpot's applies, since the client takes at most MaxPathNames names
  // in one call.
  const std::vector<TPathStep> steps = WritePath(Name);
  CheckAlloc(true);
  auto& oci = OCIEntryPoints;
  const bool notNull = IndicatorValue == OCI_IND_NOTNULL;
  void* instance = FInstance;
  void* indicators = FIndicator;
  const TOraType* type = OraType();
  for (std::size_t i = 0; i < steps.size();) {
    const bool last = i + 1 == steps.size();
    if (steps[i].IsIndex) {
      const TAttribute& element = *StepAttribute(type, nullptr, steps[i]);
      auto* collection = static_cast<OCIColl*>(instance);
      const sb4 index = steps[i].Index;
      sb4 size = 0;
      Check(oci.OCICollSize(hOCIEnv, hOCIError(), collection, &size));
      // Grows the collection up to the index: writing [5] into a collection of three elements
      // appends three nulls (at 3, 4 and 5) before the element is fetched.
      for (; size <= index; ++size)
        AppendNullElement(collection, element);
      boolean exists = 0;
      void* value = nullptr;
      void* valueIndicators = nullptr;
      Check(oci.OCICollGetElem(hOCIEnv, hOCIError(), collection, index, &exists, &value, &valueIndicators));
      if (!last) {
        // Stepping into an element with a value that is not null marks the enclosing collection
        // not null first.
        if (notNull) WriteIndicator(indicators, OCI_IND_NOTNULL);
        instance = value;
        indicators = valueIndicators;
        type = static_cast<const TOraType*>(element.ObjectType());
        ++i;
        continue;
      }
      if (element.DataType == dtObject && Value == nullptr)
        WriteIndicator(valueIndicators, IndicatorValue); // an object's indicator is a structure
      else
        Check(oci.OCICollAssignElem(hOCIEnv, hOCIError(), index, Value != nullptr ? Value : value,
                                    &IndicatorValue, collection));
      break;
    }

    // A run of names up to the end or to a "[".
    std::vector<const OraText*> names;
    std::vector<ub4> lengths;
    const TAttribute* attr = nullptr;
    const TObjectType* current = type;
    for (; i < steps.size() && !steps[i].IsIndex; ++i) {
      attr = StepAttribute(current, attr, steps[i]);
      current = attr->ObjectType();
      names.push_back(reinterpret_cast<const OraText*>(steps[i].Name.data()));
      lengths.push_back(static_cast<ub4>(steps[i].Name.size()));
    }
    const auto count = static_cast<ub4>(names.size());
    // A run stopped by an index leads into a collection; otherwise it ends the path.
    const bool intoCollection = i < steps.size();
    if (!intoCollection) {
      Check(oci.OCIObjectSetAttr(hOCIEnv, hOCIError(), instance, indicators, type->TDO, names.data(),
                                 lengths.data(), count, nullptr, 0, IndicatorValue, nullptr, Value));
    }
    // The enclosing objects (and a collection walked into) are not null once
    // something inside them is not.
    const ub4 levels = intoCollection ? count : count - 1;
    for (ub4 level = 1; notNull && level <= levels; ++level)
      Check(oci.OCIObjectSetAttr(hOCIEnv, hOCIError(), instance, indicators, type->TDO, names.data(),
                                 lengths.data(), level, nullptr, 0, OCI_IND_NOTNULL, nullptr, nullptr));
    if (!intoCollection) break;
    // A name followed by an index must name a varray or nested table.
    if (!IsCollection(current)) InvalidName();
    OCIInd status = OCI_IND_NULL;
    void* collectionIndicators = nullptr;
    void* collection = nullptr;
    // The collection found becomes the instance the next index step works on.
    Check(oci.OCIObjectGetAttr(hOCIEnv, hOCIError(), instance, indicators, type->TDO, names.data(),
                               lengths.data(), count, nullptr, 0, &status, &collectionIndicators, &collection,
                               nullptr));
    instance = collection;
    indicators = collectionIndicators;
    type = static_cast<const TOraType*>(current);
  }
  // Runs once after the whole path, so every owner up to the first REF is marked not null.
  if (notNull) MarkNotNull();
}

// A value written through a child is lost to a null parent: the objects
// and collections holding this one are not null either. A pinned object
// is a REF's own and stands alone.
void TOraObject::MarkNotNull() {
  for (TOraObject* object = this; object != nullptr; object = object->FOwner) {
    object->SetIsNull(false);
    if (dynamic_cast<TOraRef*>(object) != nullptr) break;
  }
}

// Appends a placeholder element whose indicator says null. The value passed is only an empty or
// zeroed buffer of the element's kind.
void TOraObject::AppendNullElement(OCIColl* Collection, const TAttribute& Element) {
  auto& oci = OCIEntryPoints;
  const OCIInd null = OCI_IND_NULL;
  switch (Element.DataType) {
  case dtString: {
    TClientString text("");
    Check(oci.OCICollAppend(hOCIEnv, hOCIError(), text.Get(), &null, Collection));
    return;
  }
  case dtInteger:
  case dtFloat: {
    const OCINumber number{};
    Check(oci.OCICollAppend(hOCIEnv, hOCIError(), &number, &null, Collection));
    return;
  }
  case dtDate: {
    const OCIDate date{};
    Check(oci.OCICollAppend(hOCIEnv, hOCIError(), &date, &null, Collection));
    return;
  }
  case dtObject: {
    const auto* type = static_cast<const TOraType*>(Element.ObjectType());
    // A zeroed buffer of the object type's full size.
    const std::vector<std::byte> value(type->DataSize);
    // Every indicator of the structure, not just the first, so the client
    // reads no further than what is given.
    const std::vector<OCIInd> indicators(type->IndicatorSize / sizeof(OCIInd), OCI_IND_NULL);
    Check(oci.OCICollAppend(hOCIEnv, hOCIError(), value.data(), indicators.data(), Collection));
    return;
  }
  default:
    // Element kinds without a case here end in an assertion.
    AssertionFailed("OraObjects", __LINE__);
  }
}

// --- Typed attributes ------------------------------------------------------------------

const TAttribute& TOraObject::PathAttribute(const std::string& Name) {
  // Resolves the attribute that a path ends at from the type alone, without an instance, so
  // setters can check the kind before writing anything.
  const std::vector<TPathStep> steps = WritePath(Name);
  CheckType();
  const TObjectType* type = OraType();
  const TAttribute* attr = nullptr;
  for (const TPathStep& step : steps) {
    attr = StepAttribute(type, attr, step);
    type = attr->ObjectType();
  }
  return *attr;
}

bool TOraObject::AttrIsNull(const std::string& Name) {
  // A missing element or a missing indicator counts as null too.
  return ReadSpot(Name).IndicatorValue != OCI_IND_NOTNULL;
}

void TOraObject::SetAttrIsNull(const std::string& Name, bool Value) {
  WriteSpot(Name, nullptr, Value ? OCI_IND_NULL : OCI_IND_NOTNULL);
}

OCIDate TOraObject::AttrAsOCIDate(const std::string& Name) {
  const TAttrSpot spot = ReadSpot(Name);
  if (spot.Attr->DataType != dtDate) CannotConvert("OCIDate");
  // A null or missing value gives a zeroed OCIDate.
  return spot.Value != nullptr && spot.IndicatorValue == OCI_IND_NOTNULL ? ReadSlot<OCIDate>(spot.Value)
                                                                         : OCIDate{};
}

void TOraObject::SetAttrAsOCIDate(const std::string& Name, const OCIDate& Value) {
  if (PathAttribute(Name).DataType != dtDate) CannotConvert("OCIDate");
  WriteSpot(Name, &Value, OCI_IND_NOTNULL);
}

OCINumber TOraObject::AttrAsOCINumber(const std::string& Name) {
  const TAttrSpot spot = ReadSpot(Name);
  if (spot.Attr->DataType != dtInteger && spot.Attr->DataType != dtFloat) CannotConvert("OCINumber");
  return spot.Value != nullptr && spot.IndicatorValue == OCI_IND_NOTNULL ? ReadSlot<OCINumber>(spot.Value)
                                                                         : OCINumber{};
}

void TOraObject::SetAttrAsOCINumber(const std::string& Name, const OCINumber& Value) {
  const std::uint16_t type = PathAttribute(Name).DataType;
  if (type != dtInteger && type != dtFloat) CannotConvert("OCINumber");
  WriteSpot(Name, &Value, OCI_IND_NOTNULL);
}

OCIString* TOraObject::AttrAsOCIString(const std::string& Name) {
  const TAttrSpot spot = ReadSpot(Name);
  if (spot.Attr->DataType != dtString) CannotConvert("OCIString");
  // The string pointer is handed out for a null attribute too; only a missing element gives null.
  return spot.Value != nullptr ? ReadSlot<OCIString*>(spot.Value) : nullptr;
}

TDateTime TOraObject::AttrAsDateTime(const std::string& Name) {
  // Null reads as 0 rather than raising. The path is walked twice: once for the check and once for
  // the value.
  if (AttrIsNull(Name)) return 0;
  return OCIDateToDateTime(AttrAsOCIDate(Name));
}

void TOraObject::SetAttrAsDateTime(const std::string& Name, TDateTime Value) {
  SetAttrAsOCIDate(Name, DateTimeToOCIDate(Value));
}

double TOraObject::AttrAsFloat(const std::string& Name) {
  if (AttrIsNull(Name)) return 0;
  return OCINumberToDouble(AttrAsOCINumber(Name));
}

void TOraObject::SetAttrAsFloat(const std::string& Name, double Value) {
  SetAttrAsOCINumber(Name, DoubleToOCINumber(Value));
}

int TOraObject::AttrAsInteger(const std::string& Name) {
  if (AttrIsNull(Name)) return 0;
  return OCINumberToInt32(AttrAsOCINumber(Name));
}

void TOraObject::SetAttrAsInteger(const std::string& Name, int Value) {
  SetAttrAsOCINumber(Name, Int32ToOCINumber(Value));
}

void TOraObject::SetAttrAsString(const std::string& Name, const std::string& Value) {
  if (PathAttribute(Name).DataType != dtString) CannotConvert("OCIString");
  TClientString text(Value);
  WriteSpot(Name, text.Get(), OCI_IND_NOTNULL);
}

// --- Record-store values ---------------------------------------------------------------

void TOraObject::GetAttributeValue(const std::string& Name, void* Dest, bool& IsBlank) {
  const TAttrSpot spot = ReadSpot(Name);
  const TAttribute& attr = *spot.Attr;
  // Blank means a null indicator or a missing element.
  IsBlank = spot.IndicatorValue != OCI_IND_NOTNULL || spot.Value == nullptr;
  const bool holder =
      ObjectDataTypes.Contains(attr.DataType) || attr.DataType == dtOraBlob || attr.DataType == dtOraClob;
  // Object and LOB kinds are handed out even when blank, so the record store always has a child to
  // hold. For other kinds, Dest stays untouched when blank.
  if (Dest == nullptr || (IsBlank && !holder)) return;
  switch (attr.DataType) {
  case dtString: {
    const std::string text = ClientStringText(ReadSlot<OCIString*>(spot.Value));
    // Dest receives the bytes Utf8PrefixLength allows for the field's Length, followed by a
    // terminating zero.
    const std::size_t length = Utf8PrefixLength(text, attr.Length);
    std::memcpy(Dest, text.data(), length);
    static_cast<char*>(Dest)[length] = '\0';
    return;
  }
  case dtInteger: {
    const std::int32_t value = OCINumberToInt32(ReadSlot<OCINumber>(spot.Value));
    std::memcpy(Dest, &value, sizeof value);
    return;
  }
  case dtFloat: {
    const double value = OCINumberToDouble(ReadSlot<OCINumber>(spot.Value));
    std::memcpy(Dest, &value, sizeof value);
    return;
  }
  case dtDate: {
    // Dates go to the store as milliseconds in a double, the form SetAttributeValue reads back.
    const double value = DateTimeToMSecs(OCIDateToDateTime(ReadSlot<OCIDate>(spot.Value)));
    std::memcpy(Dest, &value, sizeof value);
    return;
  }
  case dtObject:
  case dtReference:
  case dtArray:
  case dtTable: {
    // The child's pointer is stored, not its data; the child stays in this object's list.
    TDBObject* child = AttrAsObject(Name);
    std::memcpy(Dest, &child, sizeof child);
    return;
  }
  case dtOraBlob:
  case dtOraClob: {
    TBlob* child = AttrAsLob(Name);
    std::memcpy(Dest, &child, sizeof child);
    return;
  }
  default:
    AssertionFailed("OraObjects", __LINE__);
  }
}

void TOraObject::SetAttributeValue(const std::string& Name, const void* Source) {
  if (Source == nullptr) {
    // A null source makes the attribute null, whatever its kind.
    SetAttrIsNull(Name, true);
    return;
  }
  switch (PathAttribute(Name).DataType) {
  case dtString:
    SetAttrAsString(Name, static_cast<const char*>(Source));
    return;
  case dtInteger:
    SetAttrAsInteger(Name, ReadSlot<std::int32_t>(Source));
    return;
  case dtFloat:
    SetAttrAsFloat(Name, ReadSlot<double>(Source));
    return;
  case dtDate:
    // Whole milliseconds, halves to even, as the record store rounds them.
    SetAttrAsDateTime(Name, MSecsToDateTime(std::nearbyint(ReadSlot<double>(Source))));
    return;
  default:
    // Object, collection and LOB kinds cannot be written this way.
    RaiseError("Unknown data type");
  }
}
