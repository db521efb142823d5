/*
 * Reads and writes Oracle collections held in FInstance through the client's collection calls.
 * Reads go through Element, which reports whether an element exists and where its value and
 * indicator lie. Writes go through WriteSpot with an element path, which grows the collection as
 * needed. Each typed accessor first checks the element type with CheckItemType. A nested table
 * keeps deleted slots, so PhysicalSize counts every slot while TOraNestTable::GetSize counts live
 * elements only.
 */
#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraObjectsPath.h"
#include "dataaccess/oracle/OraObjectsValues.h"
#include "framework/base/Exceptions.h"

#include <algorithm>
#include <cstring>

// --- TOraArray -------------------------------------------------------------------------

TOraArray::TOraArray(TOraType* ObjectType) : TOraObject(ObjectType) {}

// The base check runs first; both VARRAY and nested-table types pass here, and TOraNestTable
// narrows this to tables only.
void TOraArray::CheckType() {
  TOraObject::CheckType();
  if (OraType()->DataType != dtArray && OraType()->DataType != dtTable)
    RaiseError("Type of object must be Array");
}

// Answers 0 without calling PhysicalSize, whose CheckAlloc would make an instance when AutoCreate
// is set, or raise otherwise.
int TOraArray::GetSize() {
  if (FInstance == nullptr) return 0;
  return PhysicalSize();
}

int TOraArray::PhysicalSize() {
  CheckAlloc(true);
  sb4 size = 0;
  Check(OCIEntryPoints.OCICollSize(hOCIEnv, hOCIError(), static_cast<OCIColl*>(FInstance), &size));
  return size;
}

// Appends one null element per missing slot: with 2 slots, SetSize(5) appends three (indices 2, 3,
// 4); a Value at or below the size appends none. Attributes(0) describes the element.
void TOraArray::SetSize(int Value) {
  for (int size = PhysicalSize(); size < Value; ++size)
    AppendNullElement(static_cast<OCIColl*>(FInstance), *OraType()->Attributes(0));
}

int TOraArray::AppendItem() {
  CheckAlloc(true);
  AppendNullElement(static_cast<OCIColl*>(FInstance), *OraType()->Attributes(0));
  // The new element's index counts the deleted slots of a nested table too.
  return PhysicalSize() - 1;
}

// Example: with 5 slots, TrimTo(3) trims 2, and the children in slots 3 and on are detached. A
// Size at or above the slot count changes nothing.
void TOraArray::TrimTo(int Size) {
  CheckAlloc(true);
  const int size = PhysicalSize();
  if (Size >= size) return;
  Check(OCIEntryPoints.OCICollTrim(hOCIEnv, hOCIError(), size - Size, static_cast<OCIColl*>(FInstance)));
  // The element objects handed out for what was taken off would read memory
  // the collection no longer holds; an element appended later gets a new one.
  DetachChildrenFrom(static_cast<std::size_t>(Size));
}

// Index is zero-based, so it needs Index + 1 slots: GrowTo(4) leaves at least 5.
void TOraArray::GrowTo(int Index) {
  SetSize(Index + 1);
}

std::uint16_t TOraArray::ItemType() {
  CheckType();
  return OraType()->Attributes(0)->DataType;
}

// ItemType runs CheckType first, so a value that is not a collection raises that error before any
// conversion error.
void TOraArray::CheckItemType(std::initializer_list<std::uint16_t> Types, const char* TypeName) {
  if (std::find(Types.begin(), Types.end(), ItemType()) == Types.end())
    throw EConvertError(std::string("Cannot convert type to ") + TypeName);
}

// The client fills Value and Indicator; the result is false for an index that has no element.
bool TOraArray::Element(int Index, void*& Value, OCIInd*& Indicator) {
  CheckAlloc(true);
  boolean exists = 0;
  void* indicator = nullptr;
  Check(OCIEntryPoints.OCICollGetElem(hOCIEnv, hOCIError(), static_cast<OCIColl*>(FInstance), Index, &exists,
                                      &Value, &indicator));
  Indicator = static_cast<OCIInd*>(indicator);
  return exists != 0;
}

// The child's slot in Children serves as its element index. GrowTo makes that element exist first,
// so only a missing element, such as a deleted nested-table slot, leaves the child without an
// instance.
void TOraArray::ChildAlloc(TOraObject* Child) {
  const int index = static_cast<int>(ChildIndex(Child));
  GrowTo(index);
  void* value = nullptr;
  OCIInd* indicator = nullptr;
  if (!Element(index, value, indicator)) return;
  Child->SetInstance(value);
  *Child->IndicatorPtr() = indicator;
}

// A source of another kind falls back to the object-level Assign.
void TOraArray::Assign(TOraObject* Source) {
  auto* source = dynamic_cast<TOraArray*>(Source);
  if (source == nullptr) {
    TOraObject::Assign(Source);
    return;
  }
  CheckAlloc(true);
  source->CheckAlloc(true);
  Check(OCIEntryPoints.OCICollAssign(hOCIEnv, hOCIError(), static_cast<OCIColl*>(source->FInstance),
                                     static_cast<OCIColl*>(FInstance)));
  // The elements alone would leave a copy of a collection null.
  SetIsNull(source->GetIsNull());
}

// Null for a missing element and for a null one, so the typed getters answer 0, TDateTime(0) or an
// empty string.
const void* TOraArray::ItemValue(int Index) {
  void* value = nullptr;
  OCIInd* indicator = nullptr;
  return Element(Index, value, indicator) && ReadIndicator(indicator) == OCI_IND_NOTNULL ? value : nullptr;
}

// Only an existing element with an indicator other than OCI_IND_NOTNULL counts as null; an index
// with no element answers false.
bool TOraArray::ItemIsNull(int Index) {
  void* value = nullptr;
  OCIInd* indicator = nullptr;
  return Element(Index, value, indicator) && ReadIndicator(indicator) != OCI_IND_NOTNULL;
}

// A null value keeps what is stored and changes only the indicator.
void TOraArray::SetItemIsNull(int Index, bool Value) {
  WriteSpot(ElementPath(Index), nullptr, Value ? OCI_IND_NULL : OCI_IND_NOTNULL);
}

TDateTime TOraArray::ItemAsDateTime(int Index) {
  CheckItemType({dtDate}, "Date");
  const void* value = ItemValue(Index);
  return value != nullptr ? OCIDateToDateTime(ReadSlot<OCIDate>(value)) : TDateTime(0);
}

void TOraArray::SetItemAsDateTime(int Index, TDateTime Value) {
  CheckItemType({dtDate}, "Date");
  const OCIDate date = DateTimeToOCIDate(Value);
  WriteSpot(ElementPath(Index), &date, OCI_IND_NOTNULL);
}

double TOraArray::ItemAsFloat(int Index) {
  // Integer and float elements are both stored as OCINumber, so each numeric accessor accepts
  // either type.
  CheckItemType({dtInteger, dtFloat}, "Float");
  const void* value = ItemValue(Index);
  return value != nullptr ? OCINumberToDouble(ReadSlot<OCINumber>(value)) : 0;
}

void TOraArray::SetItemAsFloat(int Index, double Value) {
  CheckItemType({dtInteger, dtFloat}, "Float");
  const OCINumber number = DoubleToOCINumber(Value);
  WriteSpot(ElementPath(Index), &number, OCI_IND_NOTNULL);
}

int TOraArray::ItemAsInteger(int Index) {
  CheckItemType({dtInteger, dtFloat}, "Integer");
  const void* value = ItemValue(Index);
  return value != nullptr ? OCINumberToInt32(ReadSlot<OCINumber>(value)) : 0;
}

void TOraArray::SetItemAsInteger(int Index, int Value) {
  CheckItemType({dtInteger, dtFloat}, "Integer");
  const OCINumber number = Int32ToOCINumber(Value);
  WriteSpot(ElementPath(Index), &number, OCI_IND_NOTNULL);
}

std::string TOraArray::ItemAsString(int Index) {
  CheckItemType({dtString}, "String");
  const void* value = ItemValue(Index);
  return value != nullptr ? ClientStringText(ReadSlot<OCIString*>(value)) : std::string();
}

void TOraArray::SetItemAsString(int Index, const std::string& Value) {
  CheckItemType({dtString}, "String");
  TClientString text(Value);
  WriteSpot(ElementPath(Index), text.Get(), OCI_IND_NOTNULL);
}

// GrowTo makes element Index exist before the client copies Value's instance and indicator into
// it. MarkNotNull then marks this collection and its holders not null.
void TOraArray::SetItemAsObject(int Index, TOraObject* Value) {
  CheckItemType({dtObject}, "Object");
  Value->CheckAlloc(true);
  GrowTo(Index);
  Check(OCIEntryPoints.OCICollAssignElem(hOCIEnv, hOCIError(), Index, Value->Instance(), Value->Indicator(),
                                         static_cast<OCIColl*>(FInstance)));
  MarkNotNull();
}

// --- TOraNestTable ---------------------------------------------------------------------

TOraNestTable::TOraNestTable(TOraType* ObjectType) : TOraArray(ObjectType) {}

void TOraNestTable::CheckType() {
  TOraArray::CheckType();
  if (OraType()->DataType != dtTable) RaiseError("Type of object must be Table");
}

// Counts with OCITableSize, leaving out deleted elements; PhysicalSize counts those slots as well.
int TOraNestTable::GetSize() {
  if (FInstance == nullptr) return 0;
  sb4 size = 0;
  Check(OCIEntryPoints.OCITableSize(hOCIEnv, hOCIError(), static_cast<OCIColl*>(FInstance), &size));
  return size;
}

// The slot stays in the table, so the indices of later elements do not change.
void TOraNestTable::DeleteItem(int Index) {
  CheckAlloc(true);
  Check(OCIEntryPoints.OCITableDelete(hOCIEnv, hOCIError(), Index, static_cast<OCIColl*>(FInstance)));
}
