// The in-memory record store: its block manager, the record list, navigation,
// record numbers, list editing and bookmarks.

#include "dataaccess/core/MemData.h"

#include "framework/base/Exceptions.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <vector>

namespace {

// Incremented by every InitData of any store, so that a bookmark taken before
// a refresh never names an item of the new data.
std::atomic<std::int32_t> RefreshCounter{1};

} // namespace

// ---------------------------------------------------------------------------
// Block manager

void TBlockManager::SetRecordSize(std::uint32_t Value) {
  QV_ASSERT(!FFirstBlock || Value == FRecordSize, "MemData");
  FRecordSize = Value;
}

void TBlockManager::AllocBlock(TBlockHeader*& Block, std::uint32_t ItemCount) {
  void* Memory = std::malloc(BlockSize(ItemCount, FRecordSize));
  if (!Memory) throw std::bad_alloc();
  try {
    FLiveBlocks.insert(static_cast<const char*>(Memory));
  } catch (...) {
    std::free(Memory);
    throw;
  }
  Block = static_cast<TBlockHeader*>(Memory);
  // Neither free nor in use until AddFreeBlock or UseBlockItems says so.
  for (std::uint32_t i = 0; i < ItemCount; ++i)
    BlockItem(Block, i, FRecordSize)->Flag = ItemUnused;
  Block->ItemCount = ItemCount;
  Block->UsedItems = ItemCount;
  Block->Prev = nullptr;
  Block->Next = FFirstBlock;
  Block->Flag = BlockValid;
  if (FFirstBlock) FFirstBlock->Prev = Block;
  FFirstBlock = Block;
}

void TBlockManager::FreeBlock(TBlockHeader* Block) {
  if (Block->Prev)
    Block->Prev->Next = Block->Next;
  else
    FFirstBlock = Block->Next;
  if (Block->Next) Block->Next->Prev = Block->Prev;
  QV_ASSERT(Block->Flag == BlockValid, "MemData");
  FLiveBlocks.erase(reinterpret_cast<const char*>(Block));
  std::free(Block);
}

void TBlockManager::FreeAllBlocks() {
  while (FFirstBlock)
    FreeBlock(FFirstBlock);
  FFirstFree = nullptr;
}

// The items go onto the free list last first, so that they are handed out in
// address order: records appended one after another lie one after another.
void TBlockManager::AddFreeBlock() {
  TBlockHeader* Block;
  AllocBlock(Block, DefaultItemCount);
  for (std::uint32_t i = Block->ItemCount; i-- > 0;) {
    TItemHeader* Item = BlockItem(Block, i, FRecordSize);
    Item->Block = Block;
    Item->Prev = nullptr;
    Item->Flag = ItemFree;
    Item->Next = FFirstFree;
    if (FFirstFree) FFirstFree->Prev = Item;
    FFirstFree = Item;
  }
  Block->UsedItems = 0;
}

void TBlockManager::UnlinkFree(TItemHeader* Item) {
  if (Item->Prev)
    Item->Prev->Next = Item->Next;
  else
    FFirstFree = Item->Next;
  if (Item->Next) Item->Next->Prev = Item->Prev;
}

void TBlockManager::InitItemInUse(TItemHeader* Item, TBlockHeader* Block) {
  Item->Block = Block;
  Item->Prev = nullptr;
  Item->Next = nullptr;
  Item->Rollback = nullptr;
  Item->UpdateStatus = usUnmodified;
  Item->UpdateResult = uaNone;
  Item->FilterStamp = 0;
  Item->Order = 0;
  Item->Flag = ItemInUse;
  Item->Stamp = ++FLastStamp;
}

void TBlockManager::AllocItem(TItemHeader*& Item) {
  if (!FFirstFree) AddFreeBlock();
  Item = FFirstFree;
  QV_ASSERT(Item->Flag == ItemFree, "MemData");
  UnlinkFree(Item);
  InitItemInUse(Item, Item->Block);
  ++Item->Block->UsedItems;
}

void TBlockManager::UseBlockItems(TBlockHeader* Block) {
  QV_ASSERT(Block->Flag == BlockValid, "MemData");
  for (std::uint32_t i = 0; i < Block->ItemCount; ++i) {
    TItemHeader* Item = BlockItem(Block, i, FRecordSize);
    if (Item->Flag == ItemFree) UnlinkFree(Item);
    InitItemInUse(Item, Block);
  }
  Block->UsedItems = Block->ItemCount;
}

void TBlockManager::FreeItem(TItemHeader*& Item) {
  QV_ASSERT(Item->Flag == ItemInUse, "MemData");
  Item->Flag = ItemFree;
  TBlockHeader* Block = Item->Block;
  if (Block->UsedItems > 1) {
    Item->Prev = nullptr;
    Item->Next = FFirstFree;
    if (FFirstFree) FFirstFree->Prev = Item;
    FFirstFree = Item;
    --Block->UsedItems;
  } else {
    for (std::uint32_t i = 0; i < Block->ItemCount; ++i) {
      TItemHeader* Other = BlockItem(Block, i, FRecordSize);
      if (Other == Item) continue;
      QV_ASSERT(Other->Flag == ItemFree, "MemData");
      UnlinkFree(Other);
    }
    FreeBlock(Block);
  }
  Item = nullptr;
}

void TBlockManager::PutRecord(TItemHeader* Item, const void* RecBuf) const {
  CopyBytes(ItemRecord(Item), RecBuf, FRecordSize);
  Item->FilterStamp = 0;
}

void TBlockManager::CopyRecord(const TItemHeader* Source, TItemHeader* Dest) const {
  CopyBytes(ItemRecord(Dest), ItemRecord(Source), FRecordSize);
  Dest->FilterStamp = 0;
}

bool TBlockManager::IsLiveItem(const TItemHeader* Item, std::uint32_t Stamp) const {
  const auto* Address = reinterpret_cast<const char*>(Item);
  auto Next = FLiveBlocks.upper_bound(Address);
  if (Next == FLiveBlocks.begin()) return false;
  const auto* Block = reinterpret_cast<const TBlockHeader*>(*--Next);
  const std::uintptr_t Offset =
      reinterpret_cast<std::uintptr_t>(Address) - reinterpret_cast<std::uintptr_t>(Block);
  if (Offset < sizeof(TBlockHeader)) return false;
  const std::size_t Stride = ItemSize(FRecordSize);
  const std::uintptr_t InItems = Offset - sizeof(TBlockHeader);
  if (InItems % Stride != 0 || InItems / Stride >= Block->ItemCount) return false;
  return Item->Flag == ItemInUse && Item->Stamp == Stamp;
}

// ---------------------------------------------------------------------------
// Record list

namespace {

// Records appended one after another lie one after another in their blocks,
// so that a walk along the list mostly goes in address order. Asking early
// for the memory a few items ahead hides the wait for each next item.
void PrefetchAhead(const TItemHeader* Item, std::size_t Stride) {
  // An address, not a pointer into the block: the item eight ahead may lie past
  // it. Eight items ahead is about as far as a walk goes while the memory comes.
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(Item) + 8 * Stride));
}

} // namespace

TMemData::TMemData() : FBlockManager(std::make_unique<TBlockManager>()) {}

TMemData::~TMemData() {
  Close();
}

void TMemData::InternalOpen() {
  TData::InternalOpen();
  FBlockManager->SetRecordSize(FRecordSize);
}

void TMemData::InitData() {
  TData::InitData();
  FreeUpdateNodes();
  FKeptItems.clear();
  FFirstItem = nullptr;
  FLastItem = nullptr;
  FCurrentItem = nullptr;
  FBlockManager->ForgetFreeItems();
  FRefreshIteration = ++RefreshCounter;
}

void TMemData::FreeData() {
  if (HasComplexFields()) {
    for (TItemHeader* Item = FFirstItem; Item; Item = Item->Next)
      FreeItemValues(Item);
    for (TItemHeader* Item : FKeptItems)
      FreeItemValues(Item);
  }
  FBlockManager->FreeAllBlocks();
  InitData();
}

void TMemData::FreeItemValues(TItemHeader* Item) {
  if (Item->Rollback) HoldComplexValues(Item->Rollback, false);
  FreeComplexFields(ItemRecord(Item), true);
}

bool TMemData::GetEOF() {
  return !FCurrentItem && FEOF;
}

bool TMemData::GetBOF() {
  return !FCurrentItem && FBOF;
}

std::int32_t TMemData::GetRecordCount() {
  return FRecordCount;
}

std::int32_t TMemData::GetRecordNo() {
  return FCurrentItem ? FCurrentItem->Order + FRecNoOffset : 0;
}

void TMemData::SetCurrent(TItemHeader* Item) {
  FCurrentItem = Item;
  FBOF = false;
  FEOF = false;
}

bool TMemData::HiddenByFilter(TItemHeader* Item) {
  void* RecBuf = FilterRecord(Item);
  FFilterRecBuf = RecBuf;
  if (!FilterFunc(RecBuf)) return true;
  return !KeptExpressionVerdict(Item, RecBuf);
}

bool TMemData::NewExpressionVerdict(TItemHeader* Item, void* RecBuf, std::uint16_t Generation) {
  const bool Accepted = ExpressionAccepts(RecBuf ? RecBuf : FilterRecord(Item));
  Item->FilterStamp = Generation;
  Item->FilterVerdict = Accepted ? 1 : 0;
  return Accepted;
}

void TMemData::ForgetFilterVerdicts() {
  for (TItemHeader* Item = FFirstItem; Item; Item = Item->Next)
    Item->FilterStamp = 0;
  for (TItemHeader* Item : FKeptItems)
    Item->FilterStamp = 0;
}

void* TMemData::FilterRecord(TItemHeader* Item) {
  return ItemRecord(Item);
}

// Item itself when it is visible, else the nearest visible item in the given
// direction; null when there is none.
TItemHeader* TMemData::VisibleFrom(TItemHeader* Item, bool Forward) {
  const std::size_t Stride = ItemSize(FBlockManager->RecordSize());
  if (Item && Forward) PrefetchAhead(Item, Stride);
  if (!FCachedUpdates && !FilterFunc && HasFilterExpression()) {
    // Only the expression decides: a walk past the records it hides reads the
    // verdicts kept in the items, asked for anew only when stale. Forward, each
    // step asks for the memory of the items ahead, as a long run of hidden
    // records would otherwise wait for every next item in turn.
    const std::uint16_t Generation = FilterGeneration();
    if (!Forward) {
      for (; Item; Item = Item->Prev)
        if (VerdictIn(Generation, Item, nullptr)) return Item;
      return nullptr;
    }
    for (; Item; Item = Item->Next) {
      PrefetchAhead(Item, Stride);
      if (VerdictIn(Generation, Item, nullptr)) return Item;
    }
    return nullptr;
  }
  while (Item && OmitRecord(Item))
    Item = Forward ? Item->Next : Item->Prev;
  return Item;
}

// Hidden items keep whatever order they had, so only visible items are
// compared with RecNo, and the walk starts from visible items, whose numbers
// say which way to go.
void TMemData::SetRecordNo(std::int32_t RecNo) {
  if (!FFirstItem || RecNo < 1) return;
  TItemHeader* First = VisibleFrom(FFirstItem, true);
  if (!First) return;
  TItemHeader* Last = VisibleFrom(FLastItem, false);
  TItemHeader* Current = First;
  if (FCurrentItem) {
    Current = VisibleFrom(FCurrentItem, true);
    if (!Current) Current = Last;
  }
  const auto Distance = [RecNo, this](const TItemHeader* Item) {
    const std::int64_t Diff = std::int64_t{Item->Order} + FRecNoOffset - RecNo;
    return Diff < 0 ? -Diff : Diff;
  };
  const std::int64_t ToLast = Distance(Last);
  const std::int64_t ToCurrent = Distance(Current);

  TItemHeader* Item;
  bool Forward;
  if (RecNo < ToLast && RecNo < ToCurrent) {
    Item = First;
    Forward = true;
  } else {
    Item = ToLast >= ToCurrent ? Current : Last;
    Forward = RecNo > Item->Order + FRecNoOffset;
  }
  while (Item) {
    if (Item->Order + FRecNoOffset == RecNo && !OmitRecord(Item)) {
      SetCurrent(Item);
      return;
    }
    if (Forward) {
      if (!Item->Next) Fetch();
      Item = Item->Next;
    } else {
      Item = Item->Prev;
    }
  }
}

void TMemData::SetToBegin() {
  FCurrentItem = nullptr;
  FBOF = true;
  if (FFirstItem) FEOF = false;
}

void TMemData::SetToEnd() {
  FCurrentItem = nullptr;
  FEOF = true;
  if (FFirstItem) FBOF = false;
}

// When the walk runs off the last item, the records still to come are
// fetched and the walk goes on with the first of them.
TItemHeader* TMemData::VisibleFetching(TItemHeader* Item) {
  while (true) {
    Item = VisibleFrom(Item, true);
    if (Item) return Item;
    TItemHeader* Last = FLastItem;
    if (!Fetch()) return nullptr;
    Item = Last ? Last->Next : FFirstItem;
  }
}

inline TItemHeader* TMemData::NextVisibleFetching(TItemHeader* Item, std::size_t Stride) {
  TItemHeader* Next = Item->Next;
  if (!Next || OmitRecord(Next)) return VisibleFetching(Next);
  PrefetchAhead(Next, Stride);
  return Next;
}

// The first visible record is read through GetRecord, which tells whether the
// items hold the values: a store that makes its records elsewhere has every
// record read that way.
bool TMemData::LocateFirst(const std::function<bool(void* RecBuf)>& Matches, void* RecBuf) {
  SetToBegin();
  const std::size_t Stride = ItemSize(FBlockManager->RecordSize());
  bool InPlace = false;
  for (TItemHeader* Item = VisibleFetching(FFirstItem); Item; Item = NextVisibleFetching(Item, Stride)) {
    if (InPlace && !Matches(ItemRecord(Item))) continue;
    SetCurrent(Item);
    FItemCopied = false;
    GetRecord(RecBuf);
    if (InPlace || Matches(RecBuf)) return true;
    InPlace = FItemCopied;
  }
  FCurrentItem = nullptr;
  FBOF = false;
  FEOF = true;
  return false;
}

// With a current item the cursor is neither before the first record nor after
// the last, so a step from one asks no more; only without one are BOF and EOF
// asked, through the descendants' overrides.
void TMemData::GetNextRecord(void* RecBuf) {
  if (FCurrentItem) {
    FCurrentItem = NextVisibleFetching(FCurrentItem, ItemSize(FBlockManager->RecordSize()));
  } else if (GetEOF()) {
    return;
  } else if (GetBOF()) {
    FBOF = false;
    FCurrentItem = VisibleFetching(FFirstItem);
  } else {
    FCurrentItem = VisibleFetching(nullptr);
  }
  if (!FCurrentItem)
    FEOF = true;
  else if (RecBuf)
    ReadCurrent(RecBuf);
}

void TMemData::GetPriorRecord(void* RecBuf) {
  if (GetBOF()) return;
  TItemHeader* Item;
  if (GetEOF()) {
    FEOF = false;
    Item = FLastItem;
  } else {
    Item = FCurrentItem ? FCurrentItem->Prev : nullptr;
  }
  FCurrentItem = VisibleFrom(Item, false);
  if (!FCurrentItem)
    FBOF = true;
  else if (RecBuf)
    ReadCurrent(RecBuf);
}

// Without a current item the cursor is before the first record or after the
// last, and with one it is neither (see GetNextRecord).
void TMemData::GetRecord(void* RecBuf) {
  if (!FCurrentItem) return;
  if (OmitRecord(FCurrentItem))
    GetNextRecord(RecBuf);
  else if (RecBuf)
    ReadCurrent(RecBuf);
}

void TMemData::ReadCurrent(void* RecBuf) {
  FBlockManager->GetRecord(FCurrentItem, RecBuf);
  FItemCopied = true;
}

void TMemData::PutRecord(void* RecBuf) {
  QV_ASSERT(FCurrentItem, "MemData");
  FBlockManager->PutRecord(FCurrentItem, RecBuf);
}

// ---------------------------------------------------------------------------
// Record numbers
//
// The record number of a visible item is its Order + RecNoOffset. After an
// insert or a delete only the half of the list nearer to its end is
// renumbered, judged by the record number of Item's neighbour: in the first
// half the items from Item back to the first get new orders and RecNoOffset
// shifts the rest by one; in the second half the items from Item on get new
// orders. Either way the visible neighbour of the
// renumbered part keeps its order, which is where the numbering starts from.
// Item may be the inserted item, the item that took a deleted item's place,
// or an item that stays in the list and has just been shown or hidden.

void TMemData::ReorderItems(TItemHeader* Item, TReorderMode Mode) {
  if (Mode == rmAll) {
    FRecordCount = FilterByExpressionAlone() ? NumberJudgingInPlace() : NumberVisible();
    FRecNoOffset = 0;
    return;
  }
  if (!Item) return;
  if (!Item->Prev && !Item->Next) {
    Item->Order = 1;
    FRecNoOffset = 0;
    return;
  }

  const TItemHeader* Neighbour = Item->Next ? Item->Next : Item->Prev;
  if (std::int64_t{Neighbour->Order} + FRecNoOffset <= FRecordCount / 2) {
    const TItemHeader* After = VisibleFrom(Item->Next, true);
    std::int32_t Order;
    if (After) {
      Order = After->Order - 1;
      FRecNoOffset += Mode == rmInsert ? 1 : -1;
    } else {
      Order = FRecordCount;
      FRecNoOffset = 0;
    }
    for (TItemHeader* Each = Item; Each; Each = Each->Prev)
      if (!OmitRecord(Each)) Each->Order = Order--;
  } else {
    const TItemHeader* Before = VisibleFrom(Item->Prev, false);
    std::int32_t Order = 1;
    if (Before)
      Order = Before->Order + 1;
    else
      FRecNoOffset = 0;
    for (TItemHeader* Each = Item; Each; Each = Each->Next)
      if (!OmitRecord(Each)) Each->Order = Order++;
  }
}

std::int32_t TMemData::NumberVisible() {
  std::int32_t Count = 0;
  const std::size_t Stride = ItemSize(FBlockManager->RecordSize());
  for (TItemHeader* Each = FFirstItem; Each; Each = Each->Next) {
    PrefetchAhead(Each, Stride);
    if (!OmitRecord(Each)) Each->Order = ++Count;
  }
  return Count;
}

// As NumberVisible when only a comparison planned in place decides: a new
// filter judges every record here, so the comparison is made directly, with
// its operator and the way its field is read chosen once for the whole list.
std::int32_t TMemData::NumberJudgingInPlace() {
  const TExpressionNode& Expression = *InPlaceExpression();
  switch (Expression.InPlaceOp) {
  case ntEqual:
    return NumberJudging(Expression, std::equal_to<double>());
  case ntNoEqual:
    return NumberJudging(Expression, std::not_equal_to<double>());
  case ntMore:
    return NumberJudging(Expression, std::greater<double>());
  case ntLess:
    return NumberJudging(Expression, std::less<double>());
  case ntMoreEqual:
    return NumberJudging(Expression, std::greater_equal<double>());
  default:
    return NumberJudging(Expression, std::less_equal<double>());
  }
}

// Holds compares as NumbersHold does: a NaN is unordered and equal to nothing.
// With the null flags TData's own, the two most common slots are read as what
// they are; anything else the way InPlaceValue reads it.
template <class THolds>
std::int32_t TMemData::NumberJudging(const TExpressionNode& Expression, THolds Holds) {
  const TFieldDesc& Field = *Expression.InPlaceField;
  if (FOwnNullFlags && (Field.DataType == dtFloat || Field.DataType == dtExtended))
    return NumberJudgingSlots<double>(Expression, Holds);
  if (FOwnNullFlags && Field.DataType != dtSmallint && Field.DataType != dtWord &&
      Field.DataType != dtLargeint)
    return NumberJudgingSlots<std::int32_t>(Expression, Holds);
  return NumberJudgingItems([&](TItemHeader* Item) {
    return Holds(InPlaceValue(Expression, FilterRecord(Item)), Expression.InPlaceNumber);
  });
}

// A null field compares as a NaN: its verdict is the same for every record.
template <class TSlot, class THolds>
std::int32_t TMemData::NumberJudgingSlots(const TExpressionNode& Expression, THolds Holds) {
  const TFieldDesc& Field = *Expression.InPlaceField;
  const std::size_t NullAt = FDataSize + Field.FieldNo - 1;
  const std::size_t ValueAt = Field.Offset;
  const double Number = Expression.InPlaceNumber;
  const bool NullHolds = Holds(std::numeric_limits<double>::quiet_NaN(), Number);
  return NumberJudgingItems([&](TItemHeader* Item) {
    const char* Record = static_cast<const char*>(FilterRecord(Item));
    if (Record[NullAt] == 1) return NullHolds;
    TSlot Value;
    std::memcpy(&Value, Record + ValueAt, sizeof Value);
    return Holds(static_cast<double>(Value), Number);
  });
}

template <class TJudge> std::int32_t TMemData::NumberJudgingItems(TJudge Judge) {
  const std::uint16_t Generation = FilterGeneration();
  std::int32_t Count = 0;
  const std::size_t Stride = ItemSize(FBlockManager->RecordSize());
  for (TItemHeader* Each = FFirstItem; Each; Each = Each->Next) {
    PrefetchAhead(Each, Stride);
    if (Each->FilterStamp != Generation) {
      Each->FilterVerdict = Judge(Each) ? 1 : 0;
      Each->FilterStamp = Generation;
    }
    if (Each->FilterVerdict != 0) Each->Order = ++Count;
  }
  return Count;
}

void TMemData::VisibilityChanged(TItemHeader* Item, bool WasVisible) {
  const bool Visible = !OmitRecord(Item);
  if (Visible == WasVisible) return;
  if (Visible) {
    ++FRecordCount;
    ReorderItems(Item, rmInsert);
  } else {
    --FRecordCount;
    ReorderItems(Item, rmDelete);
  }
}

void TMemData::SetUpdateRecordTypes(TUpdateRecordTypes Value) {
  if (Value == FUpdateRecordTypes) return;
  TData::SetUpdateRecordTypes(Value);
  FilterUpdated();
}

void TMemData::FilterUpdated() {
  NewFilterGeneration();
  ReorderItems(nullptr, rmAll);
  if (FRecordCount == 0) {
    FCurrentItem = nullptr;
    FEOF = true;
  }
}

// ---------------------------------------------------------------------------
// List editing

TItemHeader* TMemData::InsertItem() {
  TItemHeader* Next = FCurrentItem ? FCurrentItem : GetBOF() ? FFirstItem : nullptr;
  if (!Next) return AppendItem();
  TItemHeader* Item;
  FBlockManager->AllocItem(Item);
  Item->Next = Next;
  Item->Prev = Next->Prev;
  if (Next->Prev) Next->Prev->Next = Item;
  Next->Prev = Item;
  if (Next == FFirstItem) FFirstItem = Item;
  return Item;
}

TItemHeader* TMemData::AppendItem() {
  TItemHeader* Item;
  FBlockManager->AllocItem(Item);
  Item->Order = FLastItem ? FLastItem->Order + 1 : 1;
  LinkItemLast(Item);
  return Item;
}

void TMemData::LinkItemLast(TItemHeader* Item) {
  Item->Prev = FLastItem;
  Item->Next = nullptr;
  if (FLastItem)
    FLastItem->Next = Item;
  else
    FFirstItem = Item;
  FLastItem = Item;
}

void TMemData::LinkFetched(TItemHeader* Item) {
  if (!OmitRecord(Item)) Item->Order = ++FRecordCount - FRecNoOffset;
  LinkItemLast(Item);
}

void TMemData::KeepOutOfList(TItemHeader* Item) {
  if (Item == FFirstItem) FFirstItem = Item->Next;
  if (Item == FLastItem) FLastItem = Item->Prev;
  if (Item->Prev) Item->Prev->Next = Item->Next;
  if (Item->Next) Item->Next->Prev = Item->Prev;
  if (Item == FCurrentItem) FCurrentItem = nullptr;
  Item->Prev = nullptr;
  Item->Next = nullptr;
  FKeptItems.insert(Item);
}

void TMemData::DeleteItem(TItemHeader* Item) {
  if (Item == FFirstItem && Item == FLastItem) {
    FFirstItem = nullptr;
    FLastItem = nullptr;
    FCurrentItem = nullptr;
    FBOF = true;
    FEOF = true;
  } else {
    if (Item == FFirstItem) FFirstItem = Item->Next;
    if (Item == FLastItem) FLastItem = Item->Prev;
    if (Item->Prev) Item->Prev->Next = Item->Next;
    if (Item->Next) Item->Next->Prev = Item->Prev;
    if (Item == FCurrentItem) FCurrentItem = Item->Next ? Item->Next : Item->Prev;
  }
  FreeRollback(Item);
  FBlockManager->FreeItem(Item);
}

void TMemData::InsertRecord(void* RecBuf) {
  TItemHeader* const OldCurrent = FCurrentItem;
  const bool OldBOF = FBOF;
  const bool OldEOF = FEOF;
  const std::int32_t OldCount = FRecordCount;
  const std::int32_t OldOffset = FRecNoOffset;
  TItemHeader* Item = InsertItem();
  SetCurrent(Item);
  TUpdateNode* Node = nullptr;
  bool Renumbering = false;
  const auto Undo = [&] {
    if (Node) RemoveUpdateNode(Item);
    DeleteItem(Item);
    FCurrentItem = OldCurrent;
    FBOF = OldBOF;
    FEOF = OldEOF;
    FRecordCount = OldCount;
    FRecNoOffset = OldOffset;
    // A renumbering that a filter broke off is done again over the whole list.
    if (Renumbering) ReorderItems(nullptr, rmAll);
  };
  try {
    if (FCachedUpdates) {
      Node = new TUpdateNode{Item, nullptr};
      AddUpdateNode(Node);
      Item->UpdateStatus = usInserted;
      Item->UpdateResult = uaNone;
    } else if (!DoOnAppend(RecBuf)) {
      Undo();
      return;
    }
    PutRecord(RecBuf);
    // The filter looks at the stored record and may raise.
    if (!OmitRecord(Item)) {
      Renumbering = true;
      ++FRecordCount;
      ReorderItems(Item, rmInsert);
    }
  } catch (...) {
    Undo();
    throw;
  }
  CommitBlobs(RecBuf);
}

void TMemData::AppendRecord(void* RecBuf) {
  SetToEnd();
  InsertRecord(RecBuf);
}

void TMemData::UpdateRecord(void* RecBuf) {
  QV_ASSERT(FCurrentItem, "MemData");
  TItemHeader* Item = FCurrentItem;
  const bool WasVisible = !OmitRecord(Item);
  const TItemHeader Before = *Item;
  // The item's own record, whose size is the block manager's: a store may
  // keep less, or more, in an item than a record holds.
  std::vector<char> Stored(FBlockManager->RecordSize());
  FBlockManager->GetRecord(Item, Stored.data());
  const std::int32_t OldCount = FRecordCount;
  const std::int32_t OldOffset = FRecNoOffset;
  bool NodeAdded = false;
  bool Renumbering = false;
  try {
    if (FCachedUpdates) {
      if (Item->UpdateStatus == usUnmodified) {
        AddUpdateNode(new TUpdateNode{Item, nullptr});
        NodeAdded = true;
      }
      // An inserted record that has not reached the database is still written
      // as an insert, whatever changes after.
      if (Item->UpdateStatus != usInserted || Item->UpdateResult == uaApplied) {
        Item->UpdateStatus = usModified;
        if (!Item->Rollback) MakeRollback(Item);
      }
      Item->UpdateResult = uaNone;
    } else {
      DoOnUpdate(RecBuf);
    }
    PutRecord(RecBuf);
    Item->FilterStamp = 0; // a store may keep the values outside the item
    Renumbering = true; // the filter looks at the new values and may raise
    VisibilityChanged(Item, WasVisible);
  } catch (...) {
    FBlockManager->PutRecord(Item, Stored.data());
    if (!Before.Rollback) FreeRollback(Item);
    if (NodeAdded) RemoveUpdateNode(Item);
    Item->UpdateStatus = Before.UpdateStatus;
    Item->UpdateResult = Before.UpdateResult;
    FRecordCount = OldCount;
    FRecNoOffset = OldOffset;
    if (Renumbering) ReorderItems(nullptr, rmAll);
    throw;
  }
}

void TMemData::DeleteRecord() {
  if (FCurrentItem && FCurrentItem == FLastItem) Fetch();
  QV_ASSERT(FCurrentItem, "MemData");
  if (!FCachedUpdates) {
    DoOnDelete();
    RemoveRecord();
    return;
  }
  TItemHeader* Item = FCurrentItem;
  const bool WasVisible = !OmitRecord(Item);
  switch (Item->UpdateStatus) {
  case usUnmodified:
    AddUpdateNode(new TUpdateNode{Item, nullptr});
    break;
  case usModified:
    RestoreFromRollback(Item);
    break;
  case usInserted:
    // An apply has written it: the row is in the database and needs deleting.
    if (Item->UpdateResult == uaApplied) break;
    // Never written to the database: nothing is left to apply.
    RemoveUpdateNode(Item);
    FreeComplexFields(ItemRecord(Item), true);
    DeleteItem(Item);
    if (WasVisible) {
      --FRecordCount;
      ReorderItems(FCurrentItem, rmDelete);
    }
    return;
  case usDeleted:
    return;
  }
  Item->UpdateStatus = usDeleted;
  Item->UpdateResult = uaNone;
  VisibilityChanged(Item, WasVisible);
}

void TMemData::RemoveRecord() {
  TItemHeader* Item = FCurrentItem;
  const bool WasVisible = !OmitRecord(Item);
  FreeComplexFields(ItemRecord(Item), true);
  DeleteItem(Item);
  if (WasVisible) {
    --FRecordCount;
    ReorderItems(FCurrentItem, rmDelete);
  }
}

bool TMemData::Fetch() {
  return false;
}

std::size_t TMemData::BlockBytes() const {
  std::size_t Bytes = 0;
  for (const TBlockHeader* Block = FBlockManager->FirstBlock(); Block; Block = Block->Next)
    Bytes += BlockSize(Block->ItemCount, FBlockManager->RecordSize());
  return Bytes;
}

// ---------------------------------------------------------------------------
// Bookmarks

void TMemData::GetBookmark(TBookmark& Bookmark) {
  Bookmark.RefreshIteration = FRefreshIteration;
  Bookmark.Item = FCurrentItem;
  Bookmark.Order = FCurrentItem ? GetRecordNo() : -1;
  Bookmark.ItemStamp = FCurrentItem ? FCurrentItem->Stamp : 0;
}

// With a current item the cursor is neither before the first record nor
// after the last (see GetNextRecord).
void TMemData::GetCursorPlace(TCursorPlace& Place) {
  if (!FCurrentItem) {
    TData::GetCursorPlace(Place);
    return;
  }
  Place.AtBOF = Place.AtEOF = false;
  Place.RecordNo = FCurrentItem->Order + FRecNoOffset;
  Place.UpdateStatus = FCurrentItem->UpdateStatus;
  Place.Bookmark.RefreshIteration = FRefreshIteration;
  Place.Bookmark.Item = FCurrentItem;
  Place.Bookmark.Order = Place.RecordNo;
  Place.Bookmark.ItemStamp = FCurrentItem->Stamp;
}

void TMemData::SetToBookmark(const TBookmark& Bookmark) {
  if (Bookmark.RefreshIteration == FRefreshIteration && Bookmark.Item &&
      FBlockManager->IsLiveItem(Bookmark.Item, Bookmark.ItemStamp)) {
    SetCurrent(Bookmark.Item);
    return;
  }
  TData::SetToBookmark(Bookmark);
}

bool TMemData::BookmarkValid(const TBookmark* Bookmark) {
  return Bookmark && (Bookmark->Order != -1 || Bookmark->Item);
}

int TMemData::CompareBookmarks(const TBookmark* B1, const TBookmark* B2) {
  if (B1 && B2 && B1->RefreshIteration == B2->RefreshIteration && B1->Item == B2->Item &&
      B1->ItemStamp == B2->ItemStamp)
    return 0;
  return TData::CompareBookmarks(B1, B2);
}
