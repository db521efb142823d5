#include "dataaccess/oracle/OraNestedTable.h"

#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraObjectsData.h"

#include <memory>
#include <utility>

TOraNestedTable::TOraNestedTable(TComponent* AOwner) : TMemDataSet(AOwner) {
  // The base constructor could make only its own record store.
  CreateIRecordSet();
  SetObjectView(true);
}

TOraNestedTable::~TOraNestedTable() {
  Destroying();
  try {
    Close();
  } catch (...) {
    // A destructor has no caller to hand the error to; the rows go either way.
  }
  ReleaseMasterBase();
}

void TOraNestedTable::CreateIRecordSet() {
  SetIRecordSet(std::make_unique<TTableData>());
}

// --- Attached objects --------------------------------------------------------------

TOraNestTable* TOraNestedTable::GetTable() const {
  auto* Store = dynamic_cast<TTableData*>(Data());
  return Store ? static_cast<TOraNestTable*>(Store->Table()) : nullptr;
}

TOraRef* TOraNestedTable::GetRef() const {
  auto* Store = dynamic_cast<TRefData*>(Data());
  return Store ? Store->Ref() : nullptr;
}

// The store's fields are those of the object it was prepared for; the store
// is unprepared directly, since TMemDataSet::UnPrepare waits for a running
// open, which may be the one attaching the object.
void TOraNestedTable::SetTable(TOraNestTable* Value) {
  if (Value == GetTable()) {
    if (!DataSetField() && Value && Active()) Refresh();
    return;
  }
  const bool WasActive = Active();
  if (WasActive) Close();
  Data()->UnPrepare();
  if (!dynamic_cast<TTableData*>(Data())) SetIRecordSet(std::make_unique<TTableData>());
  static_cast<TTableData*>(Data())->SetTable(Value);
  if (WasActive) Open();
}

void TOraNestedTable::SetRef(TOraRef* Value) {
  if (Value == GetRef()) return;
  if (!Value || !dynamic_cast<TRefData*>(Data())) {
    if (Active()) Close();
    Data()->UnPrepare();
    SetIRecordSet(std::make_unique<TRefData>());
  }
  static_cast<TRefData*>(Data())->SetRef(Value);
  if (Value && Active()) Refresh();
}

void TOraNestedTable::Detach() {
  if (auto* Table = dynamic_cast<TTableData*>(Data())) Table->SetTable(nullptr);
  if (auto* Ref = dynamic_cast<TRefData*>(Data())) Ref->SetRef(nullptr);
  // Its fields were the object's; the next object may be of another type.
  Data()->UnPrepare();
}

// --- The master --------------------------------------------------------------------

TDataSet* TOraNestedTable::Master() const {
  return DataSetField()->DataSet();
}

std::uint16_t TOraNestedTable::MasterDataType() const {
  auto* Owner = dynamic_cast<TMemDataSet*>(Master());
  const int FieldNo = DataSetField()->FieldNo();
  if (!Owner || FieldNo < 1 || FieldNo > Owner->Data()->GetFieldCount()) return dtUnknown;
  return Owner->Data()->Fields()[FieldNo - 1]->DataType;
}

TOraObject* TOraNestedTable::MasterObject() const {
  if (!ObjectDataTypes.Contains(MasterDataType()))
    DatabaseError("Type of field must be Object", const_cast<TOraNestedTable*>(this));
  // The record hands out its object even when the value is null: a null
  // collection is an empty one here.
  TOraObject* Object = nullptr;
  Master()->GetFieldData(DataSetField()->FieldNo(), &Object);
  return Object;
}

void TOraNestedTable::AttachMasterObject() {
  TOraObject* Object = MasterObject();
  if (DataSetField()->DataType() == ftDataSet)
    SetTable(dynamic_cast<TOraNestTable*>(Object));
  else
    SetRef(dynamic_cast<TOraRef*>(Object));
}

void TOraNestedTable::EditMaster() {
  TDataSet* Owner = Master();
  if (Owner->State() != dsEdit && Owner->State() != dsInsert) {
    try {
      if (auto* OraOwner = dynamic_cast<TOraDataSet*>(Owner))
        OraOwner->EditForNestedChange();
      else
        Owner->Edit();
    } catch (...) {
      TakeChangeBack();
      throw;
    }
  }
  if (TOraObject* Base = std::exchange(FMasterBase, nullptr)) {
    if (auto* OraOwner = dynamic_cast<TOraDataSet*>(Owner))
      OraOwner->KeepNestedBase(DataSetField(), Base);
    else
      Base->Release();
  }
  Owner->DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(DataSetField()));
}

// While the master browses its record holds the collection as it was last
// read or posted; once it edits, that is in the copy its edit made.
void TOraNestedTable::CopyMasterBase() {
  ReleaseMasterBase();
  auto* Owner = DataSetField() ? dynamic_cast<TOraDataSet*>(Master()) : nullptr;
  TOraNestTable* Table = GetTable();
  if (!Owner || !Table || Owner->State() != dsBrowse) return;
  TOraObject* Copy = NewObjectValue(Table->OraType()->DataType, Table->OraType(), Table->SvcCtx());
  try {
    Copy->Assign(Table);
  } catch (...) {
    Copy->Release();
    throw;
  }
  FMasterBase = Copy;
}

// A master that cannot edit (its row locked or changed by another user)
// cannot write the change: the collection gets its values back.
void TOraNestedTable::TakeChangeBack() {
  TOraObject* Base = std::exchange(FMasterBase, nullptr);
  if (!Base) return;
  struct TRelease {
    TOraObject* Object;
    ~TRelease() { Object->Release(); }
  } Release{Base};
  if (TOraNestTable* Table = GetTable()) Table->Assign(Base);
  if (State() == dsBrowse) Refresh();
}

void TOraNestedTable::ReleaseMasterBase() {
  if (TOraObject* Base = std::exchange(FMasterBase, nullptr)) Base->Release();
}

void TOraNestedTable::SetDataSetField(TDataSetField* Value) {
  if (Value == DataSetField()) return;
  if (Active()) Close();
  TMemDataSet::SetDataSetField(Value);
  Detach();
}

void TOraNestedTable::DataEvent(TDataEvent Event, std::intptr_t Info) {
  if (Event == deParentScroll && DataSetField()) AttachMasterObject();
  TMemDataSet::DataEvent(Event, Info);
}

// --- Open and close ----------------------------------------------------------------

void TOraNestedTable::OpenCursor(bool InfoQuery) {
  if (DataSetField()) {
    TDataSet* Owner = Master();
    if (!Owner->Active()) Owner->Open();
    if (dynamic_cast<TOraDataSet*>(Owner) || dynamic_cast<TOraNestedTable*>(Owner)) {
      const std::uint16_t Type = MasterDataType();
      if (Type != dtReference && Type != dtTable) DatabaseError("Type of field must be Object", this);
    }
    AttachMasterObject();
  } else if (!GetTable() && !GetRef()) {
    DatabaseError("Missing DataSetField property", this);
  }
  TMemDataSet::OpenCursor(InfoQuery);
}

void TOraNestedTable::CloseCursor() {
  ReleaseMasterBase();
  TMemDataSet::CloseCursor();
  Detach();
}

void TOraNestedTable::CreateFieldDefs() {
  TMemDataSet::CreateFieldDefs();
  const TFieldDescs& Descs = Data()->Fields();
  FFieldNoOfs = Descs.Count() > 0 && Descs[0]->DataType == dtObject ? 2 : 1;
}

void TOraNestedTable::SetCachedUpdates(bool Value) {
  if (Value) DatabaseError("Nested datasets do not support cached updates", this);
  TMemDataSet::SetCachedUpdates(Value);
}

// --- Writing through the master ----------------------------------------------------

bool TOraNestedTable::GetCanModify() {
  if (!DataSetField()) return true;
  if (DataSetField()->DataType() == ftReference) return false;
  // Without a master record there is no collection to write into.
  return GetTable() && Master()->CanModify();
}

void TOraNestedTable::DoAfterPost() {
  if (DataSetField()) EditMaster();
  TMemDataSet::DoAfterPost();
}

void TOraNestedTable::DoBeforeDelete() {
  TMemDataSet::DoBeforeDelete();
  if (!DataSetField()) return;
  CopyMasterBase();
  EditMaster();
}

void TOraNestedTable::DoBeforeInsert() {
  TMemDataSet::DoBeforeInsert();
  if (!DataSetField()) return;
  if (Master()->State() == dsInsert) Master()->Post();
  CopyMasterBase();
}

// An object element's attributes change in the collection as they are set,
// before the post.
void TOraNestedTable::DoBeforeEdit() {
  TMemDataSet::DoBeforeEdit();
  if (DataSetField()) CopyMasterBase();
}

void TOraNestedTable::DoAfterCancel() {
  ReleaseMasterBase();
  TMemDataSet::DoAfterCancel();
}
