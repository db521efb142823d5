// The dataset over the record store: creation and preparation, opening and closing,
// field definitions and the field-type maps, record buffers, navigation, bookmarks,
// field data and the editing hooks.

#include "dataaccess/core/MemDS.h"

#include "framework/base/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <exception>

namespace {

// Copies the bytes rather than casting the pointer, because a bookmark sits at FBookmarkOfs inside
// a byte buffer or in caller memory and may not be aligned for TBookmark.
TBookmark BookmarkAt(const void* Data) {
  TBookmark Bookmark;
  std::memcpy(&Bookmark, Data, sizeof Bookmark);
  return Bookmark;
}

// Member by member, as the record info (see GetRecInfo), and the padding as
// zeros, so that bookmarks of one record are equal byte for byte.
void PutBookmark(std::uint8_t* At, const TBookmark& Bookmark) {
  // Writes one member at its offset in the destination.
  const auto Put = [At](std::size_t Offset, const auto& Member) {
    std::memcpy(At + Offset, &Member, sizeof Member);
  };
  Put(offsetof(TBookmark, RefreshIteration), Bookmark.RefreshIteration);
  // The bytes right after RefreshIteration are written as zero, so whatever a reused buffer held
  // there cannot make two bookmarks of the same record differ.
  Put(sizeof Bookmark.RefreshIteration, std::int32_t{0});
  Put(offsetof(TBookmark, Item), Bookmark.Item);
  Put(offsetof(TBookmark, Order), Bookmark.Order);
  Put(offsetof(TBookmark, ItemStamp), Bookmark.ItemStamp);
}

// The states in which SetFieldData accepts a write; in any other state it raises "Dataset not in
// edit or insert mode".
bool IsDataEntryState(TDataSetState State) {
  switch (State) {
  case dsEdit:
  case dsInsert:
  case dsSetKey:
  case dsCalcFields:
  case dsFilter:
  case dsNewValue:
  case dsInternalCalc:
    return true;
  default:
    return false;
  }
}

} // namespace

// Several field types collapse onto one store type: every integer width becomes dtInteger and
// dates and times become dtDate. Any type not listed, ftBoolean among them, gives dtUnknown. The
// mapping is not the reverse of DataTypeToFieldType: ftSmallint goes to dtInteger, which comes
// back as ftInteger.
std::uint16_t FieldTypeToDataType(TFieldType FieldType) {
  switch (FieldType) {
  case ftString:
  case ftFixedChar:
    return dtString;
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftLargeint:
    return dtInteger;
  case ftFloat:
  case ftCurrency:
    return dtFloat;
  case ftDate:
  case ftTime:
  case ftDateTime:
    return dtDate;
  case ftBlob:
    return dtBlob;
  case ftMemo:
    return dtMemo;
  case ftADT:
    return dtObject;
  case ftArray:
    return dtArray;
  case ftReference:
    return dtReference;
  case ftDataSet:
    return dtTable;
  default:
    return dtUnknown;
  }
}

// Anything not listed gives ftUnknown, which GetFieldType asserts on unless the input was
// dtUnknown itself; dtExtended is read as a plain ftFloat.
TFieldType DataTypeToFieldType(std::uint16_t DataType) {
  switch (DataType) {
  case dtString:
    return ftString;
  case dtSmallint:
    return ftSmallint;
  case dtInteger:
    return ftInteger;
  case dtFloat:
  case dtExtended:
    return ftFloat;
  case dtDate:
    return ftDateTime;
  case dtWord:
    return ftWord;
  case dtBoolean:
    return ftBoolean;
  case dtLargeint:
    return ftLargeint;
  case dtBlob:
    return ftBlob;
  case dtMemo:
    return ftMemo;
  case dtObject:
    return ftADT;
  case dtReference:
    return ftReference;
  case dtArray:
    return ftArray;
  case dtTable:
    return ftDataSet;
  default:
    return ftUnknown;
  }
}

// --- Creation and preparation --------------------------------------------------------

TMemDataSet::TMemDataSet(TComponent* AOwner) : TDataSet(AOwner) {
  // The dataset starts with the in-memory store, so FData is set from construction on.
  CreateIRecordSet();
}

// Close runs before UnPrepare so the cursor is gone before the store drops its preparation.
// UnPrepare would close an active dataset itself.
TMemDataSet::~TMemDataSet() {
  Destroying();
  Close();
  UnPrepare();
}

void TMemDataSet::CreateIRecordSet() {
  // Goes through SetIRecordSet so the new store is wired up like any replacement.
  SetIRecordSet(std::make_unique<TMemData>());
}

// Moving in the new store destroys the previous one. A null store gets no callbacks. The store is
// owned here, so its callbacks capturing this cannot outlive the dataset. The cached-updates
// setting is copied so the store matches the dataset.
void TMemDataSet::SetIRecordSet(std::unique_ptr<TData> Value) {
  FData = std::move(Value);
  if (!FData) return;
  FData->SetCachedUpdates(FCachedUpdates);
  FData->OnAppend = [this] { DoPerformAppend(); };
  FData->OnDelete = [this] { DoPerformDelete(); };
  FData->OnUpdate = [this] { DoPerformUpdate(); };
  FData->OnApplyRecord = [this](TUpdateKind UpdateKind, TUpdateAction& Action) {
    DoApplyRecord(UpdateKind, Action);
  };
}

bool TMemDataSet::Prepared() const {
  // Without a store the dataset counts as unprepared.
  return FData && FData->Prepared();
}

void TMemDataSet::CheckPrepared() const {
  if (!Prepared()) DatabaseError("DataSet is not prepared", this);
}

void TMemDataSet::Prepare() {
  if (Prepared()) return;
  FData->Prepare();
  // A store that describes its fields only at open leaves the definitions to InternalOpen.
  if (!FData->FieldsAtOpen) CreateFieldDefs();
}

void TMemDataSet::UnPrepare() {
  // Inside a store call the unprepare waits: CloseAfterStoreCall performs it after its close.
  if (FStoreCalls > 0) {
    FUnPreparePending = true;
    return;
  }
  if (Active()) Close();
  if (FData) FData->UnPrepare();
}

void TMemDataSet::AssignTo(TPersistent* Dest) const {
  // Only the three dataset-level settings are copied to another TMemDataSet; any other destination
  // goes to the base class.
  auto* DataSet = dynamic_cast<TMemDataSet*>(Dest);
  if (!DataSet) {
    TDataSet::AssignTo(Dest);
    return;
  }
  DataSet->SetCachedUpdates(FCachedUpdates);
  DataSet->SetLocalConstraints(FLocalConstraints);
  DataSet->SetLocalUpdate(FLocalUpdate);
}

// --- Calls into the record store ------------------------------------------------------

void TMemDataSet::CloseAfterStoreCall(bool Unwinding) {
  // The pending flags are read and cleared before anything closes, so a failing Close cannot leave
  // them set to act again on the next call.
  const bool UnPrepareToo = FUnPreparePending;
  FClosePending = false;
  FUnPreparePending = false;
  const auto CloseAsked = [&] {
    Close();
    if (UnPrepareToo) UnPrepare();
  };
  // Without an error in flight, a failing close or unprepare reaches the caller.
  if (!Unwinding) {
    CloseAsked();
    return;
  }
  try {
    CloseAsked();
  } catch (...) {
    // The error on its way out explains the close; a second one from a
    // connection already lost would only hide it.
  }
}

void TMemDataSet::SetActive(bool Value) {
  // A close asked during a store call only marks the dataset to close when that call ends; with
  // nothing open or opening there is nothing to mark.
  if (!Value && FStoreCalls > 0) {
    if (Active() || State() == dsOpening) FClosePending = true;
    return;
  }
  if (Value && !Active() && !(ComponentState() & csLoading)) {
    // An open reaches the database too: its prepare, execute and first fetch.
    StoreCall([this] { TDataSet::SetActive(true); });
    return;
  }
  // Closing outside a store call, and opening while the component loads, go straight to the base
  // class.
  TDataSet::SetActive(Value);
}

// --- Field definitions ----------------------------------------------------------------

TFieldType TMemDataSet::GetFieldType(std::uint16_t DataType) {
  const TFieldType FieldType = DataTypeToFieldType(DataType);
  // Unknown data type: a driver handed out a code it never mapped.
  QV_ASSERT(FieldType != ftUnknown || DataType == dtUnknown, "MemDS");
  return FieldType;
}

// Each definition takes its descriptor's index plus one as FieldNo, so skipped hidden descriptors
// leave gaps: FieldNo always points back into FData->Fields(), as InternalOpen and
// PlaceFieldValues rely on.
void TMemDataSet::CreateFieldDefs() {
  FieldDefs().Clear();
  const TFieldDescs& Descs = FData->Fields();
  for (int i = 0; i < Descs.Count(); ++i) {
    const TFieldDesc* Desc = Descs[i];
    if (Desc->Hidden) continue;
    // Attributes of a shown object column appear as its child definitions instead.
    if (Desc->HasParent() && !Desc->ParentField->Hidden) continue;
    AddFieldDef(FieldDefs(), Desc, i + 1);
  }
}

void TMemDataSet::AddFieldDef(TFieldDefs& Defs, const TFieldDesc* Desc, int FieldNo) {
  TFieldType Type = GetFieldType(Desc->DataType);
  int Size = 0;
  // A string column of length 0 still gets size 1.
  if (Type == ftString || Type == ftGuid)
    Size = std::max<int>(Desc->Length, 1);
  else if (Type == ftBytes || Type == ftVarBytes)
    Size = static_cast<int>(Desc->Size);
  // A column counts as required only while local constraints are on.
  TFieldDef* Def = Defs.Add(Desc->Name, Type, Size, Desc->Required && FLocalConstraints, FieldNo);
  if (Type == ftInteger || Type == ftFloat) Def->SetPrecision(Desc->Length);
  if ((Type == ftADT || Type == ftArray) && Desc->ObjectType())
    AddChildDefs(Def, Desc->ObjectType(), Desc->ActualName);
  // Starts from the definition's own attributes and only adds to them.
  TFieldAttributes Attributes = Def->Attributes();
  if (Desc->ReadOnly) Attributes |= faReadonly;
  if (Desc->HiddenCol) Attributes |= faHiddenCol;
  if (Desc->Fixed) Attributes |= faFixed;
  Def->SetAttributes(Attributes);
}

// An object type gives one child per attribute, an array type one per element, at most 100. Paths
// build up as in "ADDR.CITY" for an attribute and "ITEMS[2]" for element 2, and nested objects
// recurse with the longer path.
void TMemDataSet::AddChildDefs(TFieldDef* Def, TObjectType* ObjectType, const std::string& Path) {
  bool IsArray = ObjectType->DataType == dtArray;
  int Elements = IsArray ? static_cast<int>(std::min<std::uint32_t>(ObjectType->Size, 100)) : 1;
  for (int a = 0; a < ObjectType->AttributeCount(); ++a) {
    TAttribute* Attribute = ObjectType->Attributes(a);
    for (int i = 0; i < Elements; ++i) {
      std::string Name = IsArray ? std::to_string(i) : Attribute->Name;
      std::string ChildPath = IsArray ? Path + "[" + Name + "]" : Path + "." + Name;
      TFieldType Type = GetFieldType(Attribute->DataType);
      // Children read their values through the descriptors the record source made
      // for the same attributes, so they take those descriptors' numbers.
      const TFieldDesc* Desc = FData->FindField(ChildPath);
      TFieldDef* Child = Def->ChildDefs().Add(Name, Type, Type == ftString ? Attribute->Length : 0, false,
                                              Desc ? Desc->FieldNo : 0);
      if ((Type == ftADT || Type == ftArray) && Attribute->ObjectType())
        AddChildDefs(Child, Attribute->ObjectType(), ChildPath);
    }
  }
}

// Length is the digit count. For an integer of Length 5, Max is 100000 and the range becomes
// -99999..99999. 10^18 still fits in int64 but 10^19 does not. For a float, Length 7 and Scale 2
// give 10^5 - 10^-2 = 99999.99; beyond 15 digits a double no longer holds the value exactly.
void TMemDataSet::ApplyNumberRange(TField* Field, const TFieldDesc* Desc) {
  // Past 18 digits the limits no longer fit the field's 64-bit bounds: the column's
  // own type bounds it then.
  if (auto* Integer = dynamic_cast<TIntegerField*>(Field)) {
    if (Desc->Length < 1 || Desc->Length > 18) return;
    std::int64_t Max = 1;
    for (int i = 0; i < Desc->Length; ++i)
      Max *= 10;
    Integer->SetMaxValue(Max - 1);
    Integer->SetMinValue(1 - Max);
    return;
  }
  auto* Float = dynamic_cast<TFloatField*>(Field);
  if (!Float || Desc->Length < 1 || Desc->Length > 15) return;
  double Max = std::pow(10.0, Desc->Length - Desc->Scale) - std::pow(10.0, -Desc->Scale);
  Float->SetPrecision(Desc->Length);
  Float->SetMaxValue(Max);
  Float->SetMinValue(-Max);
}

void TMemDataSet::InternalInitFieldDefs() {
  // The store describes its fields anew before the definitions are rebuilt from them.
  FData->InitFields();
  CreateFieldDefs();
}

// --- Opening and closing ----------------------------------------------------------------

void TMemDataSet::InternalOpen() {
  // Taken before Open: if the store was not prepared, Prepare never built the definitions, so they
  // are built here. A store that supplies fields at open rebuilds them on each open.
  bool WasPrepared = Prepared();
  FData->Open();
  if (!WasPrepared || FData->FieldsAtOpen) CreateFieldDefs();
  if (DefaultFields()) CreateFields();
  for (int i = 0; i < FieldDefs().Count(); ++i) {
    TFieldDef* Def = FieldDefs()[i];
    TField* Field = FindField(Def->Name());
    if (!Field) continue;
    // Persistent string fields take the size of the column as now opened.
    if (!DefaultFields() && (Def->DataType() == ftString || Def->DataType() == ftFixedChar)) Field->SetSize(Def->Size());
    // FieldNo - 1 indexes the store's descriptors, as CreateFieldDefs numbered them.
    if (FNumberRange) ApplyNumberRange(Field, FData->Fields()[Def->FieldNo() - 1]);
  }
  BindFields(true);
  PlaceFieldValues();
  if (ObjectView())
    for (TField* Field : Fields()) {
      auto* Object = dynamic_cast<TObjectField*>(Field);
      if (!Object || Field->FieldNo() < 1) continue;
      if (TObjectType* Type = FData->Fields()[Field->FieldNo() - 1]->ObjectType())
        Object->SetObjectType(Type->Name);
    }
  // Each record buffer is laid out as store record, calculated fields, TRecInfo, then bookmark.
  // For a 40-byte record with 8 bytes of calculated fields, the record info starts at 48 and the
  // bookmark at 48 + sizeof(TRecInfo).
  SetBookmarkSize(sizeof(TBookmark));
  FRecInfoOfs = static_cast<int>(FData->RecordSize()) + CalcFieldsSize();
  FBookmarkOfs = FRecInfoOfs + static_cast<int>(sizeof(TRecInfo));
  FRecBufSize = FBookmarkOfs + BookmarkSize();
  if (Filtered()) ActivateFilters();
}

void TMemDataSet::OpenCursor(bool InfoQuery) {
  TDataSet::OpenCursor(InfoQuery);
  // The old-values buffer is allocated after the base open, once FRecBufSize reflects the opened
  // layout; an open for field information only needs none.
  if (!InfoQuery) FOldValuesBuffer = AllocRecordBuffer();
}

void TMemDataSet::CloseCursor() {
  // Complex values of an unfinished insert or edit are freed while the active buffer still exists,
  // before the base class frees the buffers.
  FreeActiveComplexFields();
  if (FOldValuesBuffer) FreeRecordBuffer(FOldValuesBuffer);
  TDataSet::CloseCursor();
}

void TMemDataSet::InternalClose() {
  // Fields stop reading values in place before the store closes beneath them.
  FFieldsPlaced = false;
  SetRecordsInPlace(false);
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FData->Close();
}

bool TMemDataSet::IsCursorOpen() {
  return FData->Active();
}

void TMemDataSet::InternalRefresh() {
  // Through StoreCall, so a close asked during the reopen waits for it to end.
  StoreCall([&] { FData->Reopen(); });
}

// --- Record buffers -------------------------------------------------------------------

TRecordBuffer TMemDataSet::AllocRecordBuffer() {
  // The trailing () zero-fills the buffer, so record info, flags and bookmark bytes start out as
  // zeros.
  return new std::uint8_t[static_cast<std::size_t>(FRecBufSize)]();
}

void TMemDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
  delete[] Buffer;
  Buffer = nullptr;
}

int TMemDataSet::GetRecordSize() {
  return static_cast<int>(FData->RecordSize());
}

// DoCheck is ignored. The store moves its cursor, then reports where it landed. At BOF or EOF the
// buffer gets no record info or bookmark.
TGetResult TMemDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool /*DoCheck*/) {
  return StoreCall([&] {
    switch (GetMode) {
    case gmCurrent:
      FData->GetRecord(Buffer);
      break;
    case gmNext:
      FData->GetNextRecord(Buffer);
      break;
    case gmPrior:
      FData->GetPriorRecord(Buffer);
      break;
    }
    TCursorPlace Place;
    FData->GetCursorPlace(Place);
    if (Place.AtBOF) return grBOF;
    if (Place.AtEOF) return grEOF;
    SetRecInfo(Buffer, {Place.RecordNo, Place.UpdateStatus, bfCurrent, {}});
    // The bookmark is taken before the calculation, which may look at other datasets.
    PutBookmark(Buffer + FBookmarkOfs, Place.Bookmark);
    GetCalcFields(Buffer);
    return grOK;
  });
}

void TMemDataSet::InternalInitRecord(TRecordBuffer Buffer) {
  FData->InitRecord(Buffer);
  // A new buffer gets fresh complex values when the store has complex fields.
  if (FData->HasComplexFields()) FData->CreateComplexFields(Buffer, true);
}

void TMemDataSet::InitRecord(TRecordBuffer Buffer) {
  TDataSet::InitRecord(Buffer);
  // A new record has record number 0 and the inserted bookmark flag, which GetRecNo and
  // OtherStateRecBuf read back.
  SetRecInfo(Buffer, {0, usInserted, bfInserted, {}});
  // A new record has no earlier values: its old values are all null, and hold no
  // complex values of their own.
  FData->InitRecord(FOldValuesBuffer);
}

// Every new record asks, mostly with no calculated fields to clear.
void TMemDataSet::ClearCalcFields(TRecordBuffer Buffer) {
  // The calculated-field area follows the store record directly.
  if (CalcFieldsSize() > 0)
    std::memset(Buffer + FData->RecordSize(), 0, static_cast<std::size_t>(CalcFieldsSize()));
}

// Picks the buffer for the current state and returns false when there is none, e.g. dsBlockRead on
// an empty dataset or an unlisted state.
bool TMemDataSet::OtherStateRecBuf(TRecordBuffer& RecBuf) {
  switch (State()) {
  case dsBrowse:
    RecBuf = FNewValuesBuffer; // while applying
    break;
  case dsCalcFields:
    RecBuf = CalcBuffer();
    break;
  case dsFilter:
    RecBuf = FFilterBuffer;
    break;
  case dsNewValue:
    RecBuf = FApplying ? FNewValuesBuffer : ActiveBuffer();
    break;
  case dsOldValue:
    if (FApplying) {
      RecBuf = FOldValuesCacheBuffer;
      break;
    }
    // Outside an apply, each old-value read fetches the stored record at the cursor anew.
    RecBuf = FOldValuesBuffer;
    // A new record stands before a stored one; the old values of that one are
    // not the new record's, which keeps the nulls InitRecord gave it.
    if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) break;
    UpdateCursorPos();
    FData->GetOldRecord(FOldValuesBuffer);
    break;
  case dsBlockRead:
    RecBuf = IsEmpty() ? nullptr : ActiveBuffer();
    break;
  default:
    RecBuf = nullptr;
  }
  return RecBuf != nullptr;
}

// --- Field data -----------------------------------------------------------------------

// A value GetFieldData would copy straight out of the record (TData::GetField's
// short way: a field of the record's own that is not a date and not a fixed CHAR,
// null by its flag byte), or a date the store keeps as a TDateTime, can be read
// there by the field itself while browsing.
void TMemDataSet::PlaceFieldValues() {
  // Placement is cleared first, so any early return leaves every field reading through
  // GetFieldData.
  FFieldsPlaced = false;
  SetRecordsInPlace(false);
  if (!FData->OwnNullFlags()) return;
  for (TField* Field : Fields()) {
    if (Field->FieldKind() != fkData || Field->FieldNo() < 1) continue;
    const TFieldDesc& Desc = *FData->Fields()[Field->FieldNo() - 1];
    // Skipped when the column is part of an object or when the field's own storage is smaller than
    // the column.
    if (Desc.HasParent() || Desc.Size == 0 || Desc.Size > static_cast<std::uint32_t>(Field->DataSize()))
      continue;
    switch (Desc.DataType) {
    case dtString:
      if (Desc.Fixed) continue;
      break;
    case dtSmallint:
    case dtInteger:
    case dtWord:
    case dtLargeint:
    case dtBoolean:
    case dtFloat:
      break;
    case dtDate:
      if (!FData->OwnDates() || Desc.Size != sizeof(double)) continue;
      break;
    default:
      continue;
    }
    // One null-flag byte per field follows the data area: with DataSize 120, field 3's flag is
    // byte 122.
    const std::uint32_t NullAt = FData->DataSize() + static_cast<std::uint32_t>(Field->FieldNo()) - 1;
    Field->SetValuePlace({Desc.Offset, Desc.Size, NullAt, Desc.DataType == dtDate});
  }
  FFieldsPlaced = true;
  // Records are read in place only while not applying, when values come from the apply's own
  // buffers.
  SetRecordsInPlace(!FApplying);
}

// Fields from the store read through TData::GetField. Calculated and lookup fields (FieldNo < 1)
// read from the calculated area: a flag byte at Field->Offset followed by DataSize bytes. A null
// Buffer only tests for a value.
bool TMemDataSet::GetFieldData(TField* Field, void* Buffer) {
  TRecordBuffer RecBuf;
  if (!GetActiveRecBuf(RecBuf)) return false;
  if (Field->FieldNo() >= 1) {
    bool IsBlank = true;
    FData->GetField(Field->FieldNo(), RecBuf, Buffer, IsBlank);
    return !IsBlank;
  }
  TDataSetState S = State();
  if (S != dsBrowse && S != dsEdit && S != dsInsert && S != dsCalcFields) return false;
  const std::uint8_t* Value = RecBuf + FData->RecordSize() + Field->Offset();
  bool HasValue = Value[0] != 0;
  if (HasValue && Buffer) std::memcpy(Buffer, Value + 1, static_cast<std::size_t>(Field->DataSize()));
  return HasValue;
}

bool TMemDataSet::GetFieldData(int FieldNo, void* Buffer) {
  TRecordBuffer RecBuf;
  if (!GetActiveRecBuf(RecBuf)) return false;
  bool IsBlank = true;
  FData->GetField(FieldNo, RecBuf, Buffer, IsBlank);
  return !IsBlank;
}

void TMemDataSet::SetFieldData(TField* Field, const void* Buffer) {
  TDataSetState S = State();
  if (!IsDataEntryState(S)) DatabaseError("Dataset not in edit or insert mode", this);
  TRecordBuffer RecBuf;
  if (!GetActiveRecBuf(RecBuf)) return;
  // Calculated fields are written in every data-entry state, dsCalcFields included, as a flag byte
  // then the value.
  if (Field->FieldNo() < 1) {
    std::uint8_t* Value = RecBuf + FData->RecordSize() + Field->Offset();
    Value[0] = Buffer ? 1 : 0;
    if (Buffer) std::memcpy(Value + 1, Buffer, static_cast<std::size_t>(Field->DataSize()));
  } else {
    // Stored fields cannot be written while calculating.
    if (S == dsCalcFields) DatabaseError("Dataset not in edit or insert mode", this);
    if (Field->ReadOnly() && S != dsSetKey && S != dsFilter)
      DatabaseError(Format("Field '%s' cannot be modified", Field->DisplayName().c_str()), this);
    Field->Validate(Buffer);
    // An internal calculated field is validated but never written to the store.
    if (Field->FieldKind() != fkInternalCalc) FData->PutField(Field->FieldNo(), RecBuf, Buffer);
  }
  // No field-change event while calculating, filtering or writing new values.
  if (S != dsCalcFields && S != dsFilter && S != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(Field));
}

// --- Navigation and bookmarks -----------------------------------------------------------

void TMemDataSet::InternalFirst() {
  FData->SetToBegin();
}

void TMemDataSet::InternalLast() {
  // Only the move to the end goes through StoreCall.
  StoreCall([this] { FData->SetToEnd(); });
}

void TMemDataSet::GetBookmarkData(TRecordBuffer Buffer, void* Data) {
  std::memcpy(Data, Buffer + FBookmarkOfs, sizeof(TBookmark));
}

void TMemDataSet::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
  std::memcpy(Buffer + FBookmarkOfs, Data, sizeof(TBookmark));
}

TBookmarkFlag TMemDataSet::GetBookmarkFlag(TRecordBuffer Buffer) {
  // The flag is one byte of TRecInfo inside the record buffer.
  return static_cast<TBookmarkFlag>(Buffer[FRecInfoOfs + offsetof(TRecInfo, BookmarkFlag)]);
}

void TMemDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
  Buffer[FRecInfoOfs + offsetof(TRecInfo, BookmarkFlag)] = static_cast<std::uint8_t>(Value);
}

void TMemDataSet::InternalGotoBookmark(const void* Bookmark) {
  StoreCall([&] { FData->SetToBookmark(BookmarkAt(Bookmark)); });
}

void TMemDataSet::InternalSetToRecord(TRecordBuffer Buffer) {
  InternalGotoBookmark(Buffer + FBookmarkOfs);
}

TDataSetBookmark TMemDataSet::GetBookmark() {
  // In dsFilter the bookmark comes from the store's current position instead of a record buffer.
  if (State() != dsFilter) return TDataSet::GetBookmark();
  TBookmark Bookmark{};
  FData->GetBookmark(Bookmark);
  const auto* Bytes = reinterpret_cast<const std::uint8_t*>(&Bookmark);
  return TDataSetBookmark(Bytes, Bytes + sizeof Bookmark);
}

bool TMemDataSet::BookmarkValid(const void* Bookmark) {
  // A null bookmark or a closed dataset is never valid.
  if (!Bookmark || !Active()) return false;
  TBookmark Value = BookmarkAt(Bookmark);
  return FData->BookmarkValid(&Value);
}

int TMemDataSet::CompareBookmarks(const void* Bookmark1, const void* Bookmark2) {
  TBookmark B1{}, B2{};
  if (Bookmark1) B1 = BookmarkAt(Bookmark1);
  if (Bookmark2) B2 = BookmarkAt(Bookmark2);
  // A null bookmark reaches the store's comparison as null.
  return FData->CompareBookmarks(Bookmark1 ? &B1 : nullptr, Bookmark2 ? &B2 : nullptr);
}

int TMemDataSet::GetRecordCount() {
  return Active() ? FData->GetRecordCount() : 0;
}

int TMemDataSet::GetRecNo() {
  TRecordBuffer RecBuf;
  if (!Active() || !GetActiveRecBuf(RecBuf)) return 0;
  // The record number comes from the record info that GetRecord stored; a new record shows 0.
  return GetRecInfo(RecBuf).RecordNumber;
}

void TMemDataSet::SetRecNo(int Value) {
  CheckBrowseMode();
  DoBeforeScroll();
  // BeforeScroll fires outside the store call; the move, resync and AfterScroll run inside it.
  StoreCall([&] {
    FData->SetRecordNo(Value);
    Resync(rmCenter);
    DoAfterScroll();
  });
}

// --- Editing ----------------------------------------------------------------------------

void TMemDataSet::DoOnNewRecord() {
  // Default expressions go in before the base handler, so an OnNewRecord handler can still
  // override them.
  for (TField* Field : Fields())
    if (!Field->DefaultExpression().empty()) Field->SetAsString(Field->DefaultExpression());
  TDataSet::DoOnNewRecord();
}

void TMemDataSet::InternalAddRecord(TRecordBuffer Buffer, bool Append) {
  StoreCall([&] {
    if (Append)
      FData->AppendRecord(Buffer);
    else
      FData->InsertRecord(Buffer);
  });
}

void TMemDataSet::InternalInsert() {
  // The insert owns the complex values its buffer got in InternalInitRecord until post or cancel.
  FInsertOwnsComplex = true;
}

void TMemDataSet::InternalEdit() {
  FEditOwnsComplex = true;
  // The store keeps the record's copy from before the edit; the edit owns the complex values it
  // works on.
  FData->EditRecord(ActiveBuffer());
}

void TMemDataSet::InternalPost() {
  // An error handler answering retry calls again after a lost connection closed the dataset.
  CheckActive();
  StoreCall([this] {
    if (State() == dsEdit)
      FData->PostRecord(ActiveBuffer());
    else
      FData->InsertRecord(ActiveBuffer());
    // Ownership ends only after the store has the record: if the post fails the flags stay, so a
    // cancel still frees the values.
    FInsertOwnsComplex = false;
    FEditOwnsComplex = false;
  });
}

void TMemDataSet::InternalCancel() {
  // A new record's values never reached the store: they go with the record. An
  // edited record gets its stored values back.
  if (State() == dsInsert) {
    FreeActiveComplexFields();
    return;
  }
  // Ownership ends before the store restores the record, so a later FreeActiveComplexFields cannot
  // free what the store gave back.
  FInsertOwnsComplex = false;
  FEditOwnsComplex = false;
  FData->CancelRecord(ActiveBuffer());
}

void TMemDataSet::InternalDelete() {
  CheckActive();
  StoreCall([&] { FData->DeleteRecord(); });
}

void TMemDataSet::FreeActiveComplexFields() {
  // Values are freed only while an insert or edit owns them; the flag tells the store whether the
  // record was new. Both flags end cleared either way.
  if ((FInsertOwnsComplex || FEditOwnsComplex) && ActiveBuffer() && FData->HasComplexFields())
    FData->FreeComplexFields(ActiveBuffer(), FInsertOwnsComplex);
  FInsertOwnsComplex = false;
  FEditOwnsComplex = false;
}
