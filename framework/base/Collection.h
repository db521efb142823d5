#pragma once
// TCollection: an ordered set of items that belong to it (parameters, macros).
// The collection makes its items through a factory, so a descendant collection
// decides the item class; items are freed by the collection, and an item deleted
// on its own leaves its collection.
//
// Every change calls the collection's Update: Update(item) when one item's own
// data changed, Update(nullptr) when items were added, removed or moved. Inside
// BeginUpdate/EndUpdate nothing is reported until the outermost EndUpdate, which
// reports Update(nullptr) once.

#include "framework/base/Component.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCollection;

class TCollectionItem : public TPersistent {
public:
  TCollectionItem() = default;
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  // The position in the collection; -1 outside one.
  int Index() const;
  // Moves the item to another position; the others keep their order.
  void SetIndex(int Value);
  // Unique within the collection for its lifetime, in order of creation.
  int ID() const { return FID; }
  // The name shown for the item; the base gives the class name.
  virtual std::string DisplayName() const { return ClassName(); }

protected:
  // Reports a change of this item (Update(this)), or of all items.
  void Changed(bool AllItems);

private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
};

using TCollectionItemFactory = std::function<std::unique_ptr<TCollectionItem>()>;

class TCollection : public TPersistent {
public:
  TCollection(TPersistent* AOwner, TCollectionItemFactory ItemFactory);
  ~TCollection() override;

  TPersistent* Owner() const { return FOwner; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TCollectionItem* Items(int index) const;

  // A new item at the end / at `index` (which may equal Count()).
  TCollectionItem* Add();
  TCollectionItem* Insert(int index);
  void Delete(int index);
  void Clear();

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // From another collection: the items are replaced by new ones made by this
  // collection's factory, each assigned from the item at the same index.
  void Assign(const TPersistent* Source) override;

protected:
  virtual void Update(TCollectionItem* Item) {}

private:
  friend class TCollectionItem;
  void Changed();
  void Detach(TCollectionItem* Item);

  TPersistent* FOwner;
  TCollectionItemFactory FItemFactory;
  std::vector<TCollectionItem*> FItems; // owned
  int FUpdateCount = 0;
  int FNextID = 0;
};
