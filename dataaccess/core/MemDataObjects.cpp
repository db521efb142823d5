/*
 * Keeps a process-wide registry of object types and resolves attribute paths against those types.
 * Each TObjectType adds itself to the ObjectTypes() list when it is built and removes itself when
 * it is destroyed. FindTypeByName searches that list under the list's mutex, ignoring case and
 * surrounding blanks. FindAttribute walks a path such as "A.B[1].C" one step at a time with
 * SplitPath, going down into the ObjectType of each object-typed attribute. Attributes and objects
 * hold their types by reference count through AddRef and Release, but an attribute does not count
 * a type whose Name equals its owner's Name.
 */
#include "dataaccess/core/MemData.h"

#include "framework/base/Exceptions.h"
#include "framework/base/SysUtils.h"

#include <algorithm>

namespace {

bool IsObjectDataType(std::uint16_t DataType) {
  return ObjectDataTypes.Contains(DataType);
}

std::string_view SkipLeadingBlanks(std::string_view Text) {
  std::size_t Start = 0;
  // Bytes below 33 count as blanks, which covers the space and the control characters. Reading the
  // byte as unsigned keeps characters above 127 from turning negative and being skipped.
  while (Start < Text.size() && static_cast<unsigned char>(Text[Start]) < 33)
    ++Start;
  return Text.substr(Start);
}

// One step of an attribute path: the attribute name and what follows it.
struct TPathStep {
  std::string_view Head;
  std::string_view Rest;
  bool DotFollows = false;     // the rest names an attribute of Head's type
  bool BracketFollows = false; // the rest starts with an element index
};

// False when an element index is not closed.
bool SplitPath(std::string_view Path, TPathStep& Step) {
  Step = TPathStep{};
  // Worked path: "A[3].B" splits into Head "A" and Rest "[3].B" with BracketFollows set. The next
  // step turns "[3].B" into Head "ELEMENT" and Rest "B" with DotFollows set.
  if (!Path.empty() && Path.front() == '[') {
    std::size_t Close = Path.find(']');
    if (Close == std::string_view::npos) return false;
    // The index itself does not matter: every element has the same type.
    Step.Head = "ELEMENT";
    Step.Rest = Path.substr(Close + 1);
    if (!Step.Rest.empty() && Step.Rest.front() == '.') {
      Step.DotFollows = true;
      Step.Rest.remove_prefix(1);
    }
    Step.BracketFollows = !Step.Rest.empty() && Step.Rest.front() == '[';
    return true;
  }
  std::size_t Dot = Path.find('.');
  std::size_t Bracket = Path.find('[');
  // When there is no bracket, Bracket is npos, the largest value, so any dot found wins this test.
  if (Dot != std::string_view::npos && Dot < Bracket) {
    Step.Head = Path.substr(0, Dot);
    Step.Rest = Path.substr(Dot + 1);
    Step.DotFollows = true;
  } else if (Bracket != std::string_view::npos) {
    Step.Head = Path.substr(0, Bracket);
    Step.Rest = Path.substr(Bracket);
    Step.BracketFollows = true;
  } else {
    Step.Head = Path;
  }
  return true;
}

TAttribute* FindOwnAttribute(const TObjectType& Type, std::string_view UpperName) {
  for (int i = 0; i < Type.AttributeCount(); ++i) {
    TAttribute* Attribute = Type.Attributes(i);
    // Only the stored name is upper-cased here, so UpperName must already be upper case.
    if (AnsiUpperCase(Attribute->Name) == UpperName) return Attribute;
  }
  return nullptr;
}

} // namespace

// --- TAttribute ----------------------------------------------------------------

TAttribute::~TAttribute() {
  if (FHoldsObjectType) FObjectType->Release();
}

void TAttribute::SetObjectType(TObjectType* Value) {
  // A type with the same Name as the owner, such as a type that refers to itself, is stored
  // without being counted. The name test is case-sensitive.
  bool Hold = Value && !(FOwner && Value->Name == FOwner->Name);
  if (Hold) Value->AddRef();
  // Only a reference this attribute took may be given back: the type may have
  // been renamed since, and a self-reference was never counted.
  if (FHoldsObjectType) FObjectType->Release();
  FObjectType = Value;
  FHoldsObjectType = Hold;
}

// --- TObjectType ---------------------------------------------------------------

TObjectType::TObjectType() {
  ObjectTypes().Add(this);
}

TObjectType::~TObjectType() {
  ObjectTypes().Remove(this);
  ClearAttributes();
}

TAttribute* TObjectType::Attributes(int Index) const {
  QV_ASSERT(Index >= 0 && Index < AttributeCount(), "MemData");
  return FAttributes[static_cast<std::size_t>(Index)].get();
}

TAttribute* TObjectType::AddAttribute() {
  FAttributes.push_back(std::make_unique<TAttribute>(this));
  return FAttributes.back().get();
}

void TObjectType::ClearAttributes() {
  FAttributes.clear();
}

TAttribute* TObjectType::FindAttribute(std::string_view Name) const {
  std::string UpperName = AnsiUpperCase(Name);
  std::string_view Path = UpperName;
  const TObjectType* Type = this;
  while (Type) {
    TPathStep Step;
    // Returns nullptr if an element index is never closed.
    if (!SplitPath(SkipLeadingBlanks(Path), Step)) return nullptr;
    TAttribute* Attribute = FindOwnAttribute(*Type, Step.Head);
    if (!Attribute) return nullptr;
    // A dot after an attribute that is not object-typed cannot be followed further, so the path
    // fails.
    if (Step.DotFollows && !IsObjectDataType(Attribute->DataType)) return nullptr;
    // For "A[2]", the first step stops on "A" because a bracket follows. The second step yields
    // "ELEMENT" from A's type with nothing left, and that attribute is returned.
    if (!Step.DotFollows && (!Step.BracketFollows || Step.Rest.empty())) return Attribute;
    // If this attribute has no ObjectType, Type becomes null, the loop ends and the result is
    // nullptr.
    Type = Attribute->ObjectType();
    Path = Step.Rest;
  }
  return nullptr;
}

TAttribute* TObjectType::AttributeByName(std::string_view Name) const {
  TAttribute* Attribute = FindAttribute(Name);
  if (!Attribute) throw Exception(Format("Attribute %s not found", std::string(Name).c_str()));
  return Attribute;
}

// --- TObjectTypes --------------------------------------------------------------

int TObjectTypes::Count() const {
  std::lock_guard<std::mutex> Lock(FLock);
  return static_cast<int>(FItems.size());
}

TObjectType* TObjectTypes::FindTypeByName(std::string_view Name) const {
  std::string UpperName = AnsiUpperCase(Trim(Name));
  std::lock_guard<std::mutex> Lock(FLock);
  for (TObjectType* Type : FItems)
    if (AnsiUpperCase(Type->Name) == UpperName) return Type;
  return nullptr;
}

void TObjectTypes::Add(TObjectType* Type) {
  std::lock_guard<std::mutex> Lock(FLock);
  FItems.push_back(Type);
}

void TObjectTypes::Remove(TObjectType* Type) {
  std::lock_guard<std::mutex> Lock(FLock);
  auto Found = std::find(FItems.begin(), FItems.end(), Type);
  if (Found != FItems.end()) FItems.erase(Found);
}

TObjectTypes& ObjectTypes() {
  // The list is a function-local static, so it is built on first use by whichever type registers
  // first.
  static TObjectTypes List;
  return List;
}

// --- TDBObject -----------------------------------------------------------------

TDBObject::~TDBObject() {
  if (FObjectType) FObjectType->Release();
}

void TDBObject::SetObjectType(TObjectType* Value) {
  // AddRef comes before Release, so setting the type an object already holds never drops that
  // type's count to zero in between.
  if (Value) Value->AddRef();
  if (FObjectType) FObjectType->Release();
  FObjectType = Value;
}

// The base object has no values: every read reports blank, and writes are ignored.
void TDBObject::GetAttributeValue(const std::string& /*Name*/, void* /*Dest*/, bool& IsBlank) {
  IsBlank = true;
}

void TDBObject::SetAttributeValue(const std::string& /*Name*/, const void* /*Source*/) {}
