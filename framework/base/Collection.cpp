/*
 * Implements ownership and change reporting for collections. The collection holds raw item
 * pointers that it deletes, and each item keeps a back pointer that Detach clears. Each mutation
 * ends in TCollection::Changed or TCollectionItem::Changed, which call Update only while
 * FUpdateCount is zero. Insert, Clear and Assign wrap their steps in InUpdate so that they report
 * once at the end.
 */
#include "framework/base/Collection.h"

#include "framework/base/InUpdate.h"
#include "framework/base/Lists.h"

#include <algorithm>

TCollectionItem::~TCollectionItem() {
  if (!FCollection) return;
  // The pointer is saved because Detach clears FCollection before Changed is called.
  TCollection* collection = FCollection;
  collection->Detach(this);
  collection->Changed();
}

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  auto& items = FCollection->FItems;
  return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int Value) {
  int current = Index();
  // An item outside a collection, or one already at Value, is left alone without a report. The
  // range of Value is checked only after that.
  if (current < 0 || current == Value) return;
  auto& items = FCollection->FItems;
  if (Value < 0 || Value >= static_cast<int>(items.size())) ListIndexError(Value);
  items.erase(items.begin() + current);
  // Example: with A B C D, moving B from 1 to 3 first erases it, giving A C D, then inserts it at
  // 3, giving A C D B.
  items.insert(items.begin() + Value, this);
  Changed(true);
}

void TCollectionItem::Changed(bool AllItems) {
  // Inside an update the item's own report is dropped; the final EndUpdate reports Update(nullptr)
  // instead.
  if (!FCollection || FCollection->FUpdateCount > 0) return;
  FCollection->Update(AllItems ? nullptr : this);
}

TCollection::TCollection(TPersistent* AOwner, TCollectionItemFactory ItemFactory)
    : FOwner(AOwner), FItemFactory(std::move(ItemFactory)) {}

TCollection::~TCollection() {
  // Destruction is no change anybody listens to.
  FUpdateCount = 1;
  // Each item's destructor detaches it and so shrinks FItems, which ends the loop.
  while (!FItems.empty())
    delete FItems.back();
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return FItems[static_cast<std::size_t>(index)];
}

TCollectionItem* TCollection::Add() {
  std::unique_ptr<TCollectionItem> item = FItemFactory();
  FItems.push_back(item.get());
  item->FCollection = this;
  // The counter never goes back, so a deleted item's ID is not reused.
  item->FID = FNextID++;
  // If push_back throws, the unique_ptr still frees the item; it is released only once it is
  // linked.
  TCollectionItem* added = item.release();
  Changed();
  return added;
}

TCollectionItem* TCollection::Insert(int index) {
  if (index < 0 || index > Count()) ListIndexError(index);
  TCollectionItem* item = nullptr;
  InUpdate(*this, [&] {
    item = Add();
    // Add appends at the end, and SetIndex moves the item to index. When index equals the old
    // Count(), the item stays at the end.
    item->SetIndex(index);
  });
  return item;
}

// The collection detaches an item before freeing it, so that Update runs outside
// the item's destructor, where an exception could not pass.
void TCollection::Delete(int index) {
  TCollectionItem* item = Items(index);
  Detach(item);
  delete item;
  Changed();
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  InUpdate(*this, [&] {
    while (!FItems.empty()) {
      TCollectionItem* item = FItems.back();
      Detach(item);
      delete item;
    }
  });
}

void TCollection::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored. Changed reports only once the count
  // reaches zero.
  if (FUpdateCount == 0) return;
  --FUpdateCount;
  Changed();
}

void TCollection::Assign(const TPersistent* Source) {
  auto* source = dynamic_cast<const TCollection*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  // Assigning a collection to itself is skipped, since Clear would delete the items before they
  // are copied.
  if (source == this) return;
  InUpdate(*this, [&] {
    Clear();
    // New items come from this collection's factory, so their class may differ from the source's.
    // Each item's Assign decides what is copied.
    for (TCollectionItem* item : source->FItems)
      Add()->Assign(item);
  });
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Detach(TCollectionItem* Item) {
  // The item is only unlinked here, not deleted.
  FItems.erase(std::remove(FItems.begin(), FItems.end(), Item), FItems.end());
  Item->FCollection = nullptr;
}
