#include "dataaccess/oracle/OraObjectsData.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraObjectsValues.h"
#include "framework/base/Exceptions.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// --- Object fields of both sources ---------------------------------------------------------

constexpr TDataTypes ObjectFieldTypes{dtObject, dtReference};

TOraObject* FieldObject(void* RecBuf, const TFieldDesc& Field) {
  return static_cast<TOraObject*>(SlotObject(RecBuf, Field));
}

// Calls Action for every field of the record itself (no attribute) that holds
// an object or a REF.
void ForEachObjectField(TData& Data, const std::function<void(const TFieldDesc& Field)>& Action) {
  for (int i = 0; i < Data.GetFieldCount(); ++i) {
    const TFieldDesc& Field = *Data.Fields()[i];
    if (!Field.HasParent() && ObjectFieldTypes.Contains(Field.DataType)) Action(Field);
  }
}

// Only objects: the record of a REF shows the object it points to, and a
// collection of REFs has no record form.
void CreateObjectFields(TData& Data, void* RecBuf, OCISvcCtx* SvcCtx) {
  ForEachObjectField(Data, [&](const TFieldDesc& Field) {
    if (Field.DataType != dtObject) return;
    TOraObject* Object = NewObjectValue(dtObject, static_cast<TOraType*>(Field.ObjectType()), SvcCtx);
    SetSlotObject(RecBuf, Field, Object);
  });
}

void FreeObjectFields(TData& Data, void* RecBuf) {
  ForEachObjectField(Data, [&](const TFieldDesc& Field) {
    if (TOraObject* Object = FieldObject(RecBuf, Field)) Object->Release();
    SetSlotObject(RecBuf, Field, nullptr);
  });
}

void CopyObjectFields(TData& Data, void* Source, void* Dest) {
  ForEachObjectField(Data, [&](const TFieldDesc& Field) {
    TOraObject* From = FieldObject(Source, Field);
    TOraObject* To = FieldObject(Dest, Field);
    if (From && To) To->Assign(From);
  });
}

// The hidden field that holds a record's object, followed by the type's
// attributes as its children.
void AddObjectField(TData& Data, const std::string& Name, TOraType* Type) {
  auto Field = std::make_unique<TFieldDesc>();
  Field->Name = Name;
  Field->ActualName = Name;
  Field->DataType = Type->DataType;
  Field->Size = sizeof(TOraObject*);
  Field->FieldNo = 1;
  Field->Hidden = true;
  Field->SetObjectType(Type);
  TFieldDesc* Added = Data.Fields().Add(std::move(Field));
  Data.InitObjectFields(Type, Added);
}

// Ends an edit of a record's object without posting. The edit buffer holds the
// object that was edited, the store the copy taken when the edit began:
// Restore gives the edited object the copy's values back, and the edited
// object, with the edit buffer's reference, is the stored one again. Answers
// the object to store.
TOraObject* TakeBackEdited(TOraObject* Stored, void* RecBuf, const TFieldDesc& Field,
                           const std::function<void(TOraObject* Edited, TOraObject* Copy)>& Restore) {
  TOraObject* Edited = FieldObject(RecBuf, Field);
  if (!Edited || !Stored || Edited == Stored) return Stored;
  Restore(Edited, Stored);
  SetSlotObject(RecBuf, Field, nullptr);
  Stored->Release();
  return Edited;
}

// --- Items of the collection's records ---------------------------------------------------

TOraObject* ItemObject(TItemHeader* Item) {
  return ReadSlot<TOraObject*>(ItemRecord(Item));
}

sb4 ItemIndex(TItemHeader* Item) {
  return ReadSlot<sb4>(ItemRecord(Item) + TTableData::IndexOffset);
}

void SetItem(TItemHeader* Item, TOraObject* Object, sb4 Index) {
  std::memcpy(ItemRecord(Item), &Object, sizeof Object);
  std::memcpy(ItemRecord(Item) + TTableData::IndexOffset, &Index, sizeof Index);
}

static_assert(TTableData::IndexOffset == sizeof(TOraObject*), "the index follows the object pointer");

} // namespace

// --- TRefData ------------------------------------------------------------------------------

TRefData::~TRefData() {
  Close();
  if (FRef) FRef->Release();
}

void TRefData::SetRef(TOraRef* Value) {
  if (Value) Value->AddRef();
  if (FRef) FRef->Release();
  FRef = Value;
}

void TRefData::InternalPrepare() {
  if (!FRef) RaiseError("Reference is not defined");
  TData::InternalPrepare();
}

void TRefData::InternalOpen() {
  TData::InternalOpen();
  FEOF = false;
  if (!FRef->RefIsNull() && !FRef->Instance() && !FRef->Invalid()) FRef->ReadObject();
  if (FRef->GetIsNull()) return;
  FRef->AddRef();
  FRecordObject = FRef;
  FRecordCount = 1;
}

void TRefData::FreeData() {
  if (FRecordObject) FRecordObject->Release();
  FRecordObject = nullptr;
  TData::FreeData();
}

void TRefData::InternalInitFields() {
  FRef->CheckType();
  AddObjectField(*this, "REF", FRef->OraType());
}

std::int32_t TRefData::GetRecordCount() {
  return FRecordCount;
}

std::int32_t TRefData::GetRecordNo() {
  return OnRecord() ? 1 : 0;
}

void TRefData::Reopen() {
  FreeData();
  InitData();
  InternalOpen();
}

TDataTypes TRefData::GetComplexFieldTypes() {
  return ObjectFieldTypes;
}

void TRefData::GetRecord(void* RecBuf) {
  if (!OnRecord() || !RecBuf) return;
  SetSlotObject(RecBuf, *Fields()[0], FRecordObject);
  SetNull(1, RecBuf, false);
}

void TRefData::GetNextRecord(void* RecBuf) {
  if (FEOF) return;
  if (FBOF && FRecordCount > 0) {
    FBOF = false;
    GetRecord(RecBuf);
    return;
  }
  FBOF = false;
  FEOF = true;
}

void TRefData::GetPriorRecord(void* RecBuf) {
  if (FBOF) return;
  if (FEOF && FRecordCount > 0) {
    FEOF = false;
    GetRecord(RecBuf);
    return;
  }
  FEOF = false;
  FBOF = true;
}

// The store takes over the reference the buffer's object carries: the
// copies EditRecord makes, or the edited object when it is posted.
void TRefData::PutRecord(void* RecBuf) {
  if (OnRecord()) FRecordObject = FieldObject(RecBuf, *Fields()[0]);
}

void TRefData::AppendRecord(void* RecBuf) {
  FreeComplexFields(RecBuf, false);
}

void TRefData::InsertRecord(void* RecBuf) {
  FreeComplexFields(RecBuf, false);
}

void TRefData::UpdateRecord(void* RecBuf) {
  if (!OnRecord()) return;
  TOraObject* Object = FieldObject(RecBuf, *Fields()[0]);
  QV_ASSERT(Object, "OraObjects");
  // The client writes only an object marked changed; a flush alone would
  // leave the row as it was.
  Object->MarkUpdate();
  Object->WriteObject();
  PutRecord(RecBuf);
}

void TRefData::DeleteRecord() {}

void TRefData::CancelRecord(void* RecBuf) {
  if (OnRecord())
    FRecordObject = TakeBackEdited(FRecordObject, RecBuf, *Fields()[0],
                                   [](TOraObject* Edited, TOraObject* Copy) { Edited->Assign(Copy); });
  TData::CancelRecord(RecBuf);
}

void TRefData::CreateComplexFields(void* RecBuf, bool WithBlob) {
  TData::CreateComplexFields(RecBuf, WithBlob);
  CreateObjectFields(*this, RecBuf, FRef->SvcCtx());
}

void TRefData::FreeComplexFields(void* RecBuf, bool WithBlob) {
  FreeObjectFields(*this, RecBuf);
  TData::FreeComplexFields(RecBuf, WithBlob);
}

void TRefData::CopyComplexFields(void* Source, void* Dest, bool WithBlob) {
  TData::CopyComplexFields(Source, Dest, WithBlob);
  CopyObjectFields(*this, Source, Dest);
}

void TRefData::GetBookmark(TBookmark& /*Bookmark*/) {}

void TRefData::SetToBookmark(const TBookmark& /*Bookmark*/) {
  FBOF = false;
  FEOF = false;
}

// --- TTableData ----------------------------------------------------------------------------

TTableData::~TTableData() {
  Close();
  if (FTable) FTable->Release();
}

void TTableData::SetTable(TOraArray* Value) {
  if (Value) Value->AddRef();
  if (FTable) FTable->Release();
  FTable = Value;
}

void TTableData::InternalOpen() {
  TMemData::InternalOpen();
  FBlockManager->SetRecordSize(ItemRecordSize);
  FEOF = false;
  FFetchIndex = -1;
}

std::uint16_t TTableData::ElementType() const {
  return FTable->ItemType();
}

void TTableData::InternalInitFields() {
  if (!FTable) return;
  TAttribute& Element = *FTable->OraType()->Attributes(0);
  if (Element.DataType == dtObject) {
    AddObjectField(*this, Element.Name, static_cast<TOraType*>(Element.ObjectType()));
    return;
  }
  auto Field = std::make_unique<TFieldDesc>();
  Field->Name = Element.Name;
  Field->ActualName = Element.Name;
  Field->DataType = Element.DataType;
  Field->Length = Element.Length;
  Field->Scale = Element.Scale;
  Field->FieldNo = 1;
  switch (Element.DataType) {
  case dtString:
    Field->Size = Element.Length + 1u;
    break;
  case dtInteger:
    Field->Size = sizeof(std::int32_t);
    break;
  case dtFloat:
  case dtDate:
    Field->Size = sizeof(double);
    break;
  default:
    // Elements that are REFs, collections or LOBs have no record form here.
    AssertionFailed("OraObjects", __LINE__);
  }
  Fields().Add(std::move(Field));
}

void TTableData::Reopen() {
  FreeData();
  InitData();
  InternalOpen();
}

TDataTypes TTableData::GetComplexFieldTypes() {
  return ObjectFieldTypes;
}

TOraObject* TTableData::ElementObject(sb4 Index) const {
  TOraObject* Object = FTable->AttrAsObject("[" + std::to_string(Index) + "]");
  Object->AddRef();
  return Object;
}

bool TTableData::Fetch() {
  if (!FTable || !FTable->Instance()) return false;
  sb4 Next = 0;
  boolean Exists = 0;
  Check(OCIEntryPoints.OCITableNext(hOCIEnv, hOCIError(), FFetchIndex,
                                    static_cast<OCITable*>(FTable->Instance()), &Next, &Exists));
  if (!Exists) return false;
  TOraObject* Object = ElementType() == dtObject ? ElementObject(Next) : nullptr;
  TItemHeader* Item = nullptr;
  try {
    FBlockManager->AllocItem(Item);
  } catch (...) {
    if (Object) Object->Release();
    throw;
  }
  SetItem(Item, Object, Next);
  FFetchIndex = Next;
  LinkFetched(Item);
  return true;
}

void TTableData::GetRecord(void* RecBuf) {
  if (GetBOF() || GetEOF() || !FCurrentItem || !RecBuf) return;
  ReadItem(FCurrentItem, RecBuf);
}

void TTableData::ReadCurrent(void* RecBuf) {
  ReadItem(FCurrentItem, RecBuf);
}

void TTableData::GetOldRecord(void* RecBuf) {
  GetRecord(RecBuf);
}

void* TTableData::FilterRecord(TItemHeader* Item) {
  // Without a filter nothing looks at the record.
  if (!IsFiltered()) return ItemRecord(Item);
  FFilterRecord.assign(RecordSize(), 0);
  ReadItem(Item, FFilterRecord.data());
  return FFilterRecord.data();
}

void TTableData::ReadItem(TItemHeader* Item, void* RecBuf) {
  const sb4 Index = ItemIndex(Item);
  const std::uint16_t Type = ElementType();
  if (Type == dtObject) {
    TOraObject* Object = ItemObject(Item);
    SetSlotObject(RecBuf, *Fields()[0], Object);
    SetNull(1, RecBuf, Object == nullptr || Object->GetIsNull());
    return;
  }
  if (FTable->ItemIsNull(Index)) {
    SetNull(1, RecBuf, true);
    return;
  }
  // PutField cuts a text to the field's length at a whole character.
  switch (Type) {
  case dtString:
    PutField(1, RecBuf, FTable->ItemAsString(Index).c_str());
    break;
  case dtInteger: {
    const std::int32_t Value = FTable->ItemAsInteger(Index);
    PutField(1, RecBuf, &Value);
    break;
  }
  case dtFloat: {
    const double Value = FTable->ItemAsFloat(Index);
    PutField(1, RecBuf, &Value);
    break;
  }
  case dtDate: {
    const double MSecs = DateTimeToMSecs(FTable->ItemAsDateTime(Index));
    PutField(1, RecBuf, &MSecs);
    break;
  }
  default:
    AssertionFailed("OraObjects", __LINE__);
  }
}

void TTableData::PutRecord(void* RecBuf) {
  if (!FCurrentItem) return;
  TItemHeader* Item = FCurrentItem;
  const sb4 Index = ItemIndex(Item);
  const TFieldDesc& Field = *Fields()[0];
  const std::uint16_t Type = ElementType();
  if (Type == dtObject) {
    // The store takes over the reference the buffer's object carries.
    SetItem(Item, FieldObject(RecBuf, Field), Index);
    return;
  }
  std::vector<char> Value(std::max<std::size_t>(Field.Size, sizeof(double)));
  bool IsBlank = true;
  GetField(1, RecBuf, Value.data(), IsBlank);
  if (IsBlank) {
    FTable->SetItemIsNull(Index, true);
    return;
  }
  switch (Type) {
  case dtString:
    FTable->SetItemAsString(Index, std::string(Value.data(), strnlen(Value.data(), Value.size())));
    break;
  case dtInteger:
    FTable->SetItemAsInteger(Index, ReadSlot<std::int32_t>(Value.data()));
    break;
  case dtFloat:
    FTable->SetItemAsFloat(Index, ReadSlot<double>(Value.data()));
    break;
  case dtDate:
    FTable->SetItemAsDateTime(Index, MSecsToDateTime(ReadSlot<double>(Value.data())));
    break;
  default:
    AssertionFailed("OraObjects", __LINE__);
  }
}

void TTableData::SetToEnd() {
  while (Fetch()) {
  }
  TMemData::SetToEnd();
}

void TTableData::InsertRecord(void* RecBuf) {
  while (Fetch()) {
  }
  FAppended = {};
  try {
    TMemData::InsertRecord(RecBuf);
  } catch (...) {
    UndoAppend(RecBuf);
    throw;
  }
  if (FAppended.Given) FAppended.Given->Release();
  FAppended = {};
}

// The new element's index counts a nested table's deleted elements: without
// them it would name an element that exists, which the record's values would
// then overwrite.
bool TTableData::DoOnAppend(void* RecBuf) {
  // Appending and writing mark the collection, and what holds it, not null;
  // a REF's object stands alone, as it does for that marking.
  std::vector<bool> WasNull;
  for (TOraObject* Object = FTable; Object && !dynamic_cast<TOraRef*>(Object); Object = Object->Owner())
    WasNull.push_back(Object->GetIsNull());
  const sb4 FetchIndex = FFetchIndex;
  const sb4 Index = FTable->AppendItem();
  FAppended.Done = true;
  FAppended.Size = Index;
  FAppended.FetchIndex = FetchIndex;
  FAppended.WasNull = std::move(WasNull);
  TOraObject* Object = nullptr;
  if (ElementType() == dtObject) {
    const TFieldDesc& Field = *Fields()[0];
    TOraObject* Given = FieldObject(RecBuf, Field);
    FTable->SetItemAsObject(Index, Given);
    // The record shows the element from now on, so that a later edit of it
    // reaches the collection; the values given are in the element already.
    // The record's own object is kept until the insert is through: a failure
    // after this gives it back to the record.
    Object = ElementObject(Index);
    SetSlotObject(RecBuf, Field, Object);
    FAppended.Given = Given;
  }
  SetItem(FCurrentItem, Object, Index);
  FFetchIndex = Index;
  return true;
}

// The record list has dropped the new item already; the record stays being
// inserted, so it gets back the object its values were set in.
void TTableData::UndoAppend(void* RecBuf) {
  TAppended Appended = std::exchange(FAppended, {});
  if (!Appended.Done) return;
  if (Appended.Given) {
    const TFieldDesc& Field = *Fields()[0];
    if (TOraObject* Element = FieldObject(RecBuf, Field)) Element->Release();
    SetSlotObject(RecBuf, Field, Appended.Given);
  }
  FFetchIndex = Appended.FetchIndex;
  try {
    FTable->TrimTo(Appended.Size);
    TOraObject* Object = FTable;
    for (bool WasNull : Appended.WasNull) {
      if (WasNull) Object->SetIsNull(true);
      Object = Object->Owner();
    }
  } catch (...) {
    // The error that made the insert fail is the one to report. Should the
    // client refuse to take the element off as well, the collection keeps it.
  }
}

void TTableData::DoOnDelete() {
  auto* NestTable = dynamic_cast<TOraNestTable*>(FTable);
  if (!NestTable || NestTable->OraType()->DataType != dtTable)
    RaiseError("VARRAY elements cannot be deleted");
  NestTable->DeleteItem(ItemIndex(FCurrentItem));
}

void TTableData::DoOnUpdate(void* /*RecBuf*/) {}

void TTableData::CancelRecord(void* RecBuf) {
  if (FCurrentItem && ElementType() == dtObject) {
    const sb4 Index = ItemIndex(FCurrentItem);
    TOraObject* Object = TakeBackEdited(
        ItemObject(FCurrentItem), RecBuf, *Fields()[0],
        [this, Index](TOraObject*, TOraObject* Copy) { FTable->SetItemAsObject(Index, Copy); });
    SetItem(FCurrentItem, Object, Index);
  }
  TMemData::CancelRecord(RecBuf);
}

void TTableData::CreateComplexFields(void* RecBuf, bool WithBlob) {
  TMemData::CreateComplexFields(RecBuf, WithBlob);
  CreateObjectFields(*this, RecBuf, FTable->SvcCtx());
}

void TTableData::FreeComplexFields(void* RecBuf, bool WithBlob) {
  FreeObjectFields(*this, RecBuf);
  TMemData::FreeComplexFields(RecBuf, WithBlob);
}

void TTableData::CopyComplexFields(void* Source, void* Dest, bool WithBlob) {
  TMemData::CopyComplexFields(Source, Dest, WithBlob);
  CopyObjectFields(*this, Source, Dest);
}
