/*
 * Tests a collection whose items know their collection, index and ID, created through a factory
 * passed to the collection's constructor. Each change reaches the collection's Update: with the
 * item when one item's value changes, or with null for changes to the list itself. BeginUpdate and
 * EndUpdate nest and hold reports back until the outermost EndUpdate. The stubs record every
 * Update, so a test can compare the exact sequence of reports.
 */
#include "framework/base/Collection.h"
#include "framework/base/Lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An item with one value, copied by Assign, whose setter reports the change as a
// macro's value setter does.
class TMacroStub : public TCollectionItem {
public:
  const std::string& Value() const { return FValue; }
  void SetValue(const std::string& value) {
    // Changed(false) reports this one item, so the collection records its value rather than "*".
    FValue = value;
    Changed(false);
  }
  std::string DisplayName() const override {
    return FValue.empty() ? TCollectionItem::DisplayName() : FValue;
  }
  void Assign(const TPersistent* Source) override {
    // Copies only from another TMacroStub. Any other source goes to the base Assign, which raises
    // EConvertError.
    if (auto* source = dynamic_cast<const TMacroStub*>(Source)) {
      SetValue(source->FValue);
      return;
    }
    TCollectionItem::Assign(Source);
  }

private:
  std::string FValue;
};

// Records every Update as the item's value, or "*" for the whole collection.
class TMacrosStub : public TCollection {
public:
  // The factory lets the collection's Add and Insert create TMacroStub items.
  explicit TMacrosStub(TPersistent* owner = nullptr)
      : TCollection(owner, [] { return std::make_unique<TMacroStub>(); }) {}

  TMacroStub* Add(const std::string& value) {
    auto* item = static_cast<TMacroStub*>(TCollection::Add());
    item->SetValue(value);
    return item;
  }
  TMacroStub* Macro(int index) const { return static_cast<TMacroStub*>(Items(index)); }
  std::vector<std::string> Values() const {
    std::vector<std::string> values;
    for (int i = 0; i < Count(); ++i)
      values.push_back(Macro(i)->Value());
    return values;
  }

  std::vector<std::string> Updates;

protected:
  void Update(TCollectionItem* item) override {
    // A null item means the whole collection changed.
    Updates.push_back(item ? static_cast<TMacroStub*>(item)->Value() : "*");
  }
};

using Strings = std::vector<std::string>;

TEST(Collection, ItemsBelongToTheirCollection) {
  TMacrosStub macros;
  TMacroStub* first = macros.Add("T");
  TMacroStub* second = macros.Add("W");
  EXPECT_EQ(macros.Count(), 2);
  EXPECT_EQ(first->Collection(), &macros);
  EXPECT_EQ(second->Index(), 1);
  EXPECT_LT(first->ID(), second->ID());
  EXPECT_EQ(macros.Owner(), nullptr);
  EXPECT_THROW(macros.Items(2), EListError);
}

TEST(Collection, EachChangeOutsideAnUpdateIsReported) {
  TMacrosStub macros;
  // Trace of the expected list: each Add gives "*" and then the new value, and SETOR comes from
  // SetValue. Insert, Delete, SetIndex, delete and the first Clear give one "*" each. The second
  // Clear adds nothing, so there are ten entries.
  TMacroStub* t = macros.Add("T"); // added ("*"), then its value set ("T")
  macros.Add("W");
  t->SetValue("SETOR");
  macros.Insert(0);
  macros.Delete(0);
  macros.Macro(1)->SetIndex(0);
  delete macros.Macro(0);
  macros.Clear();
  macros.Clear(); // already empty
  EXPECT_EQ(macros.Updates, (Strings{"*", "T", "*", "W", "SETOR", "*", "*", "*", "*", "*"}));
  EXPECT_EQ(macros.Count(), 0);
}

TEST(Collection, ChangesInsideNestedUpdatesAreReportedOnceAtTheEnd) {
  TMacrosStub macros;
  macros.BeginUpdate();
  macros.Add("T");
  macros.BeginUpdate();
  macros.Add("W")->SetValue("W2");
  macros.EndUpdate();
  // After the inner EndUpdate the outer update is still open, so nothing has been reported yet.
  EXPECT_EQ(macros.UpdateCount(), 1);
  EXPECT_TRUE(macros.Updates.empty());
  macros.EndUpdate();
  EXPECT_EQ(macros.Updates, Strings{"*"});
  EXPECT_EQ(macros.UpdateCount(), 0);
}

TEST(Collection, MovingAnItemKeepsTheOthersInOrder) {
  struct Case {
    int from, to;
    Strings expected;
  } cases[] = {
      {0, 3, {"b", "c", "d", "a"}},
      {3, 0, {"d", "a", "b", "c"}},
      {1, 2, {"a", "c", "b", "d"}},
      {2, 2, {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    TMacrosStub macros;
    for (const char* value : {"a", "b", "c", "d"})
      macros.Add(value);
    // The item is moved and the others close up. Moving 0 to 3 gives b, c, d, a, and 2 to 2
    // changes nothing.
    macros.Macro(c.from)->SetIndex(c.to);
    EXPECT_EQ(macros.Values(), c.expected) << c.from << " -> " << c.to;
  }

  TMacrosStub macros;
  macros.Add("a");
  EXPECT_THROW(macros.Macro(0)->SetIndex(1), EListError);
  TMacroStub loose;
  loose.SetIndex(3); // outside a collection there is nothing to move
  EXPECT_EQ(loose.Index(), -1);
}

TEST(Collection, InsertPlacesANewItem) {
  TMacrosStub macros;
  macros.Add("a");
  macros.Add("c");
  static_cast<TMacroStub*>(macros.Insert(1))->SetValue("b");
  // Insert at the current Count, 3, appends. Insert(5) is past the end, raises, and adds no item.
  static_cast<TMacroStub*>(macros.Insert(3))->SetValue("d");
  EXPECT_EQ(macros.Values(), (Strings{"a", "b", "c", "d"}));
  EXPECT_THROW(macros.Insert(5), EListError);
  EXPECT_EQ(macros.Count(), 4);
}

TEST(Collection, AssignReplacesItemsWithCopies) {
  TMacrosStub source;
  source.Add("T");
  source.Add("W");
  TMacrosStub target;
  target.Add("old");
  target.Updates.clear();

  target.Assign(&source);
  EXPECT_EQ(target.Values(), (Strings{"T", "W"}));
  EXPECT_NE(target.Macro(0), source.Macro(0));
  // The old item is replaced, the new items are distinct copies, and the update Assign wraps
  // around the whole change is reported once.
  EXPECT_EQ(target.Updates, Strings{"*"});
}

TEST(Collection, AssignOfItemsWithoutACopyRaisesAndEndsTheUpdate) {
  class TPlainItems : public TCollection {
  public:
    TPlainItems() : TCollection(nullptr, [] { return std::make_unique<TCollectionItem>(); }) {}
  } source, target;
  source.Add();
  try {
    target.Assign(&source);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TCollectionItem to a TCollectionItem");
  }
  // The update Assign began is ended even though the copy threw.
  EXPECT_EQ(target.UpdateCount(), 0);
}

TEST(Collection, DisplayNameDefaultsToTheClassName) {
  TMacrosStub macros;
  // An empty value falls back to the base DisplayName, the class name.
  EXPECT_EQ(macros.Add("")->DisplayName(), "TMacroStub");
  EXPECT_EQ(macros.Add("WHERE")->DisplayName(), "WHERE");
}

TEST(Collection, OwnerIsThePersistentGivenAtCreation) {
  class TDataSetStub : public TPersistent {
  } dataSet;
  TMacrosStub macros(&dataSet);
  EXPECT_EQ(macros.Owner(), &dataSet);
}

} // namespace
