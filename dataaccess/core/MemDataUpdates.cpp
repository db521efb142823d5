// Cached updates of the in-memory record store: the update list, rollback
// items, and applying, committing, cancelling and reverting changes.

#include "dataaccess/core/MemData.h"

#include "framework/base/Exceptions.h"

#include <cstdint>
#include <cstring>

namespace {

// Restores the cursor of a store when an operation that walks it ends, also
// by an exception.
template <class F> class Finally {
public:
  // The stored action runs once, in the destructor, on both normal exit and exception exit.
  explicit Finally(F Action) : FAction(Action) {}
  ~Finally() { FAction(); }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

private:
  F FAction;
};

// Complex field slots hold raw pointers in packed records: read and written
// with memcpy only.
template <class T> T* ReadSlot(const char* Slot) {
  void* Value;
  std::memcpy(&Value, Slot, sizeof Value);
  return static_cast<T*>(Value);
}

void WriteSlot(char* Slot, void* Value) {
  std::memcpy(Slot, &Value, sizeof Value);
}

// The value a complex field's slot points at. Blob slots hold a TBlob*, object
// slots a TDBObject*; the other complex types drivers add hold their own
// TSharedObject descendants.
TSharedObject* SlotValue(const char* Slot, std::uint16_t DataType, TDataTypes BlobTypes) {
  // Blob types are checked before object types, so a type in both sets is read as a TBlob.
  if (BlobTypes.Contains(DataType)) return ReadSlot<TBlob>(Slot);
  if (ObjectDataTypes.Contains(DataType)) return ReadSlot<TDBObject>(Slot);
  return ReadSlot<TSharedObject>(Slot);
}

} // namespace

TUpdateStatus TMemData::GetUpdateStatus() {
  return FCurrentItem ? FCurrentItem->UpdateStatus : usUnmodified;
}

TUpdateAction TMemData::GetUpdateResult() {
  return FCurrentItem ? FCurrentItem->UpdateResult : uaNone;
}

// FLastUpdate tracks the tail, so appending does not walk the list and nodes stay in the order
// updates were made.
void TMemData::AddUpdateNode(TUpdateNode* Node) {
  Node->Next = nullptr;
  if (FLastUpdate)
    FLastUpdate->Next = Node;
  else
    FFirstUpdate = Node;
  FLastUpdate = Node;
}

void TMemData::UnlinkUpdateNode(TUpdateNode* Node, TUpdateNode* Prev) {
  if (Prev)
    Prev->Next = Node->Next;
  else
    FFirstUpdate = Node->Next;
  // Removing the tail moves the tail back to Prev, which is null when the list becomes empty.
  if (Node == FLastUpdate) FLastUpdate = Prev;
}

// Only the first node for Item is removed. The result is false when the item has no node, meaning
// it has no cached update.
bool TMemData::RemoveUpdateNode(TItemHeader* Item) {
  TUpdateNode* Prev = nullptr;
  for (TUpdateNode* Node = FFirstUpdate; Node; Prev = Node, Node = Node->Next) {
    if (Node->Item == Item) {
      UnlinkUpdateNode(Node, Prev);
      delete Node;
      return true;
    }
  }
  return false;
}

void TMemData::FreeUpdateNodes() {
  while (FFirstUpdate) {
    TUpdateNode* Node = FFirstUpdate;
    FFirstUpdate = Node->Next;
    delete Node;
  }
  FLastUpdate = nullptr;
}

// Copying a record duplicates raw pointers without counting them. Hold=true adds one reference per
// non-null complex value and Hold=false gives one back. Fields with a parent are skipped.
void TMemData::HoldComplexValues(TItemHeader* Item, bool Hold) {
  const TDataTypes Complex = GetComplexFieldTypes();
  const TDataTypes BlobTypes = GetBlobFieldTypes();
  char* Record = ItemRecord(Item);
  for (int i = 0; i < GetFieldCount(); ++i) {
    const TFieldDesc* Field = Fields()[i];
    if (Field->HasParent() || !Complex.Contains(Field->DataType)) continue;
    TSharedObject* Value = SlotValue(Record + Field->Offset, Field->DataType, BlobTypes);
    if (!Value) continue;
    if (Hold)
      Value->AddRef();
    else
      Value->Release();
  }
}

void TMemData::MakeRollback(TItemHeader* Item) {
  TItemHeader* Rollback;
  // The rollback copy shares every complex value with the item. The extra references let each
  // record release its own share later.
  FBlockManager->AllocItem(Rollback);
  FBlockManager->CopyRecord(Item, Rollback);
  HoldComplexValues(Rollback, true);
  Item->Rollback = Rollback;
}

void TMemData::FreeRollback(TItemHeader* Item) {
  if (!Item->Rollback) return;
  HoldComplexValues(Item->Rollback, false);
  FBlockManager->FreeItem(Item->Rollback);
}

// The item's own values give way to those the rollback item holds, whose
// references pass to the item.
void TMemData::RestoreFromRollback(TItemHeader* Item) {
  if (!Item->Rollback) return;
  // The item's current values are released first. Copying then moves the rollback's references to
  // the item, so the rollback item is freed without releasing them again.
  FreeComplexFields(ItemRecord(Item), true);
  FBlockManager->CopyRecord(Item->Rollback, Item);
  FBlockManager->FreeItem(Item->Rollback);
}

// PostRecord has just stored the edited record. When the record's rollback
// item still names the blob the edit changed, that blob's contents are no
// longer the old ones: the rollback copy takes its place there.
void TMemData::KeepBlobRollback(int FieldNo, TBlob* Rollback) {
  // Trace: when both the rollback slot and the item slot hold blob B, the rollback slot takes
  // Rollback and gives up its reference to B. Otherwise the rollback already holds another blob,
  // and the copy passed in is released.
  if (!Rollback) return;
  TItemHeader* Item = FCurrentItem;
  if (Item && Item->Rollback) {
    // FieldNo counts from 1.
    const std::uint32_t Offset = Fields()[FieldNo - 1]->Offset;
    char* Held = ItemRecord(Item->Rollback) + Offset;
    TBlob* Shared = ReadSlot<TBlob>(Held);
    if (Shared == ReadSlot<TBlob>(ItemRecord(Item) + Offset)) {
      WriteSlot(Held, Rollback);
      if (Shared) Shared->Release();
      return;
    }
  }
  Rollback->Release();
}

void TMemData::SetCacheRecBuf(void* NewBuf, void* OldBuf) {
  FNewCacheRecBuf = NewBuf;
  FOldCacheRecBuf = OldBuf;
}

void TMemData::ApplyUpdates() {
  if (!FCachedUpdates) return;
  // Both buffers must have been set through SetCacheRecBuf before any update is applied.
  QV_ASSERT(FNewCacheRecBuf && FOldCacheRecBuf, "MemData");
  TItemHeader* const OldCurrent = FCurrentItem;
  const bool OldBOF = FBOF;
  const bool OldEOF = FEOF;
  Finally RestoreCursor([&] {
    FCurrentItem = OldCurrent;
    FBOF = OldBOF;
    FEOF = OldEOF;
  });

  TUpdateNode* Node = FFirstUpdate;
  while (Node) {
    TItemHeader* Item = Node->Item;
    // Nodes already applied are skipped, so running this again after a failure resumes at the
    // first item not yet applied.
    if (Item->UpdateResult == uaApplied) {
      Node = Node->Next;
      continue;
    }
    SetCurrent(Item);
    // Visibility is taken before the write so VisibilityChanged can compare it with the state
    // afterwards.
    const bool WasVisible = !OmitRecord(Item);
    TUpdateAction Action = uaFail;
    try {
      switch (Item->UpdateStatus) {
      case usModified:
        QV_ASSERT(Item->Rollback, "MemData");
        FBlockManager->GetRecord(Item, FNewCacheRecBuf);
        FBlockManager->GetRecord(Item->Rollback, FOldCacheRecBuf);
        DoOnApplyRecord(ukModify, Action);
        FBlockManager->PutRecord(Item, FNewCacheRecBuf);
        break;
      case usInserted:
        FBlockManager->GetRecord(Item, FNewCacheRecBuf);
        // Insert and delete load the same record into both buffers. Only a modification takes its
        // old values from the rollback item.
        FBlockManager->GetRecord(Item, FOldCacheRecBuf);
        DoOnApplyRecord(ukInsert, Action);
        FBlockManager->PutRecord(Item, FNewCacheRecBuf);
        break;
      case usDeleted:
        FBlockManager->GetRecord(Item, FNewCacheRecBuf);
        FBlockManager->GetRecord(Item, FOldCacheRecBuf);
        // A deleted record is not written back from the buffer.
        DoOnApplyRecord(ukDelete, Action);
        break;
      default:
        QV_ASSERT(false, "MemData");
      }
    } catch (...) {
      // The action is stored even when the handler throws, and then the exception is rethrown.
      Item->UpdateResult = Action;
      throw;
    }
    Item->UpdateResult = Action;
    VisibilityChanged(Item, WasVisible); // the write may have refreshed the record
    // uaRetry leaves Node where it is, so the same item is applied again. Results other than
    // uaFail, uaAbort and uaRetry move on to the next node.
    switch (Action) {
    case uaFail:
      throw EDatabaseError("Applying cached updates failed");
    case uaAbort:
      Abort();
    case uaRetry:
      break;
    default:
      Node = Node->Next;
    }
  }
}

void TMemData::CommitUpdates() {
  // Only applied nodes are removed. Items that are not applied keep their nodes and rollbacks.
  if (GetUpdatesPending()) ApplyUpdates();
  bool Removed = false;
  TUpdateNode* Prev = nullptr;
  TUpdateNode* Node = FFirstUpdate;
  while (Node) {
    TUpdateNode* Next = Node->Next;
    TItemHeader* Item = Node->Item;
    if (Item->UpdateResult != uaApplied) {
      Prev = Node;
    } else {
      UnlinkUpdateNode(Node, Prev);
      delete Node;
      Removed = true;
      FreeRollback(Item);
      // Deleted items, and items for which Unkeep is true, are removed from the store. Other items
      // become unmodified again.
      if (Unkeep(Item) || Item->UpdateStatus == usDeleted) {
        FreeComplexFields(ItemRecord(Item), true);
        DeleteItem(Item);
      } else {
        Item->UpdateStatus = usUnmodified;
        Item->UpdateResult = uaNone;
      }
    }
    Node = Next;
  }
  // The items are reordered once, and only if something was removed.
  if (Removed) ReorderItems(nullptr, rmAll);
}

void TMemData::RevertItem(TItemHeader* Item) {
  // An inserted item has no earlier state to return to, so it is deleted; any other item takes
  // back its rollback values.
  if (Unkeep(Item) || Item->UpdateStatus == usInserted) {
    FreeComplexFields(ItemRecord(Item), true);
    DeleteItem(Item);
    return;
  }
  RestoreFromRollback(Item);
  Item->UpdateStatus = usUnmodified;
  Item->UpdateResult = uaNone;
}

void TMemData::CancelUpdates() {
  if (!FFirstUpdate) return;
  // Every node is reverted, whatever its UpdateResult, including updates already applied.
  while (FFirstUpdate) {
    TUpdateNode* Node = FFirstUpdate;
    FFirstUpdate = Node->Next;
    TItemHeader* Item = Node->Item;
    delete Node;
    RevertItem(Item);
  }
  FLastUpdate = nullptr;
  ReorderItems(nullptr, rmAll);
}

void TMemData::RevertRecord() {
  TItemHeader* Item = FCurrentItem;
  if (!Item) return;
  const bool WasVisible = !OmitRecord(Item);
  const bool Inserted = Item->UpdateStatus == usInserted;
  // A record with no cached update is left unchanged.
  if (!RemoveUpdateNode(Item)) return;
  RevertItem(Item);
  if (!Inserted) {
    VisibilityChanged(Item, WasVisible);
  } else if (WasVisible) {
    --FRecordCount;
    ReorderItems(FCurrentItem, rmDelete);
  }
}

void TMemData::RestoreUpdates() {
  if (!FCachedUpdates) return;
  // Clearing every result makes ApplyUpdates process all nodes again, including ones already
  // applied.
  for (TUpdateNode* Node = FFirstUpdate; Node; Node = Node->Next)
    Node->Item->UpdateResult = uaNone;
}

bool TMemData::GetUpdatesPending() {
  for (TUpdateNode* Node = FFirstUpdate; Node; Node = Node->Next)
    if (Node->Item->UpdateResult != uaApplied) return true;
  return false;
}

void TMemData::GetOldRecord(void* RecBuf) {
  if (GetBOF() || GetEOF() || !FCurrentItem) return;
  // When the current record is hidden, the cursor first moves to the next record and stops if
  // there is none.
  if (OmitRecord(FCurrentItem)) {
    GetNextRecord(nullptr);
    if (!FCurrentItem) return;
  }
  // The old values come from the rollback item when there is one; otherwise the current record is
  // returned as it is.
  const TItemHeader* Item = FCurrentItem->Rollback ? FCurrentItem->Rollback : FCurrentItem;
  FBlockManager->GetRecord(Item, RecBuf);
}
