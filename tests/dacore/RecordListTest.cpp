#include "tests/dacore/TestRecordStore.h"

#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

void AddNumbered(TTestRecordStore& Store, int Count) {
  for (int i = 1; i <= Count; ++i)
    Store.Add("R" + std::to_string(i));
}

Names Numbered(int Count) {
  Names Result;
  for (int i = 1; i <= Count; ++i)
    Result.push_back("R" + std::to_string(i));
  return Result;
}

TEST(BlockManager, ItemsComeInBlocksOfTenFreedWithTheirLastItem) {
  TBlockManager Manager;
  Manager.SetRecordSize(13);
  std::vector<TItemHeader*> Items(11);
  for (TItemHeader*& Item : Items) {
    Manager.AllocItem(Item);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Item) % 8, 0u) << "items stay 8-byte aligned";
  }
  ASSERT_NE(Manager.FirstBlock(), nullptr);
  EXPECT_EQ(Manager.FirstBlock()->UsedItems, 1u);
  ASSERT_NE(Manager.FirstBlock()->Next, nullptr);
  EXPECT_EQ(Manager.FirstBlock()->Next->UsedItems, 10u);
  EXPECT_EQ(Manager.FirstBlock()->Next->Next, nullptr);
  EXPECT_NE(Items[0]->Stamp, Items[1]->Stamp);

  // The eleventh item is alone in its block: freeing it frees the block.
  TBlockHeader* Second = Items[10]->Block;
  Manager.FreeItem(Items[10]);
  EXPECT_EQ(Items[10], nullptr);
  EXPECT_NE(Manager.FirstBlock(), Second);
  EXPECT_EQ(Manager.FirstBlock()->Next, nullptr);

  // Freeing all but one item of a block keeps it; the last one takes the
  // block and its free items with it.
  for (int i = 0; i < 9; ++i)
    Manager.FreeItem(Items[i]);
  EXPECT_NE(Manager.FirstFree(), nullptr);
  Manager.FreeItem(Items[9]);
  EXPECT_EQ(Manager.FirstBlock(), nullptr);
  EXPECT_EQ(Manager.FirstFree(), nullptr);
}

TEST(BlockManager, GuardBytesCatchAnItemFreedTwice) {
  TBlockManager Manager;
  Manager.SetRecordSize(8);
  TItemHeader* Kept;
  TItemHeader* Freed;
  Manager.AllocItem(Kept);
  Manager.AllocItem(Freed);
  TItemHeader* Stale = Freed;
  Manager.FreeItem(Freed);
  EXPECT_THROW(Manager.FreeItem(Stale), EAssertionFailed);
  EXPECT_FALSE(Manager.IsLiveItem(Stale, Stale->Stamp));
  EXPECT_TRUE(Manager.IsLiveItem(Kept, Kept->Stamp));
  EXPECT_FALSE(Manager.IsLiveItem(Kept, Kept->Stamp + 1));
}

// A driver fetches a whole block at once: the items it fills stay in use, the
// rest go back one by one, and the block may be taken again whole.
TEST(BlockManager, BlockTakenIntoUseWholeGivesItsUnfilledItemsBackAndCanBeTakenAgain) {
  TBlockManager Manager;
  Manager.SetRecordSize(20);
  TBlockHeader* Block;
  Manager.AllocBlock(Block, 5);
  Manager.UseBlockItems(Block);
  std::vector<std::uint32_t> Stamps;
  for (std::uint32_t i = 0; i < 5; ++i) {
    TItemHeader* Item = BlockItem(Block, i, 20);
    EXPECT_EQ(Item->Flag, ItemInUse);
    EXPECT_EQ(Item->Block, Block);
    EXPECT_EQ(Item->UpdateResult, uaNone);
    EXPECT_TRUE(Manager.IsLiveItem(Item, Item->Stamp));
    Stamps.push_back(Item->Stamp);
  }
  EXPECT_EQ(std::set<std::uint32_t>(Stamps.begin(), Stamps.end()).size(), 5u);

  // Three rows arrived: the last two items go back and are handed out again.
  for (std::uint32_t i = 3; i < 5; ++i) {
    TItemHeader* Unfilled = BlockItem(Block, i, 20);
    Manager.FreeItem(Unfilled);
  }
  EXPECT_EQ(Block->UsedItems, 3u);
  TItemHeader* Reused;
  Manager.AllocItem(Reused);
  EXPECT_EQ(Reused->Block, Block);
  Manager.FreeItem(Reused);

  // Taken again, the block leaves nothing on the free list, and its earlier
  // items are dead for bookmarks.
  TItemHeader* First = BlockItem(Block, 0, 20);
  const std::uint32_t OldStamp = First->Stamp;
  Manager.UseBlockItems(Block);
  EXPECT_EQ(Block->UsedItems, 5u);
  EXPECT_EQ(Manager.FirstFree(), nullptr);
  EXPECT_FALSE(Manager.IsLiveItem(First, OldStamp));
  TItemHeader* Other;
  Manager.AllocItem(Other);
  EXPECT_NE(Other->Block, Block) << "no item of the taken block is handed out twice";
  Manager.FreeItem(Other);

  // Every item freed one by one frees the block with the last of them.
  for (std::uint32_t i = 0; i < 5; ++i) {
    TItemHeader* Item = BlockItem(Block, i, 20);
    Manager.FreeItem(Item);
  }
  EXPECT_EQ(Manager.FirstBlock(), nullptr);
  EXPECT_EQ(Manager.FirstFree(), nullptr);
}

TEST(RecordList, ElevenRecordsTakeTwoBlocksAndTheSecondGoesWithItsRecord) {
  TTestRecordStore Store;
  AddNumbered(Store, 11);
  EXPECT_EQ(Store.BlockCount(), 2);
  Store.SetRecordNo(11);
  Store.DeleteRecord();
  EXPECT_EQ(Store.BlockCount(), 1);
  EXPECT_EQ(Store.Visible(), Numbered(10));
}

TEST(RecordNumbers, InsertNearTheStartRenumbersOnlyTheItemsBeforeIt) {
  TTestRecordStore Store;
  AddNumbered(Store, 10);
  Store.SetRecordNo(2);
  Store.InsertBeforeCurrent("NEW");

  std::vector<std::int32_t> Orders;
  for (const TItemHeader* Item = Store.FirstItem(); Item; Item = Item->Next)
    Orders.push_back(Item->Order);
  EXPECT_EQ(Orders, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(Store.RecNoOffset(), 1);
  EXPECT_EQ(Store.GetRecordNo(), 2);
  EXPECT_EQ(Store.Visible(), (Names{"R1", "NEW", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10"}));
}

// Inserts and deletes at random places, most of them near the start, so that
// RecNoOffset moves far from 0, checked after every step against a plain list.
TEST(RecordNumbers, FollowAMixOfInsertsAndDeletesAnywhere) {
  TTestRecordStore Store;
  Names Model;
  std::mt19937 Random(1234);
  for (int Step = 0; Step < 300; ++Step) {
    const int Count = static_cast<int>(Model.size());
    const int Choice = static_cast<int>(Random() % 10);
    const int Position = Choice < 6 && Count > 0 ? 1 + static_cast<int>(Random() % std::min(Count, 3))
                                                 : 1 + static_cast<int>(Random() % (Count + 1));
    const std::string Name = "S" + std::to_string(Step);
    if (Choice % 3 == 0 && Count > 0 && Position <= Count) {
      Store.SetRecordNo(Position);
      Store.DeleteRecord();
      Model.erase(Model.begin() + Position - 1);
    } else if (Position > Count) {
      Store.Add(Name);
      Model.push_back(Name);
    } else {
      Store.SetRecordNo(Position);
      Store.InsertBeforeCurrent(Name);
      Model.insert(Model.begin() + Position - 1, Name);
    }
    ASSERT_EQ(Store.Visible(), Model) << "after step " << Step;
  }
}

TEST(RecordNumbers, SetRecordNoFindsEveryRecordFromEveryStart) {
  TTestRecordStore Store;
  AddNumbered(Store, 12);
  Store.FilterFunc = [&Store](void* RecBuf) { return Store.NameIn(RecBuf) != "R4"; };
  Store.FilterUpdated();
  const Names All = Store.Visible();
  ASSERT_EQ(All.size(), 11u);

  for (int From = 0; From <= 11; ++From) {
    for (int To = 1; To <= 11; ++To) {
      if (From == 0)
        Store.SetToBegin();
      else
        Store.SetRecordNo(From);
      Store.SetRecordNo(To);
      ASSERT_NE(Store.CurrentItem(), nullptr);
      EXPECT_EQ(TTestRecordStore::NameAt(Store.CurrentItem()), All[To - 1]) << "from " << From;
      EXPECT_EQ(Store.GetRecordNo(), To) << "from " << From;
    }
  }

  Store.SetRecordNo(5);
  for (std::int32_t Outside : {0, -1, 12}) {
    Store.SetRecordNo(Outside);
    EXPECT_EQ(Store.Name(), "R6") << Outside;
  }
}

// A store that receives three more records the first time it is asked.
class TFetchingStore : public TTestRecordStore {
public:
  bool Fetch() override {
    if (Fetched) return false;
    Fetched = true;
    for (int i = 0; i < 3; ++i) {
      TRecBuf Rec(*this);
      InitRecord(Rec.Get());
      std::strcpy(static_cast<char*>(Rec.Get()), ("F" + std::to_string(i + 1)).c_str());
      SetNull(NameNo, Rec.Get(), false);
      TItemHeader* Item = AppendItem();
      FBlockManager->PutRecord(Item, Rec.Get());
      ++FRecordCount;
    }
    return true;
  }
  bool Fetched = false;
};

TEST(RecordNumbers, SetRecordNoFetchesWhenItWalksOffTheEnd) {
  TFetchingStore Store;
  AddNumbered(Store, 3);
  Store.SetRecordNo(5);
  EXPECT_TRUE(Store.Fetched);
  EXPECT_EQ(Store.Name(), "F2");
  EXPECT_EQ(Store.Visible(), (Names{"R1", "R2", "R3", "F1", "F2", "F3"}));
}

// LocateFirst steps from record to record itself; it must skip what the filter
// hides, and fetch when it walks off the last record, as navigation does.
TEST(Navigation, LocateFirstSkipsHiddenRecordsAndFetchesAtTheEnd) {
  struct Case {
    const char* Hidden; // names the filter hides, between bars
    const char* Sought;
    const char* Found; // "" when nothing is found
    bool Fetches;
  } Cases[] = {
      {"||", "R1", "R1", false},        {"|R1|R2|", "R3", "R3", false},
      {"|R1|R2|", "R1", "", true},      {"|R2|", "R3", "R3", false},
      {"|R3|", "F1", "F1", true},       {"|R3|F1|", "F1", "", true},
      {"|R1|R2|R3|", "F2", "F2", true}, {"|R1|R2|R3|F1|F2|F3|", "R2", "", true},
  };
  for (const Case& C : Cases) {
    TFetchingStore Store;
    AddNumbered(Store, 3);
    const std::string Hidden = C.Hidden;
    Store.FilterFunc = [&Store, Hidden](void* RecBuf) {
      return Hidden.find("|" + Store.NameIn(RecBuf) + "|") == std::string::npos;
    };
    Store.FilterUpdated();
    TRecBuf Rec(Store);
    const std::string Sought = C.Sought;
    const bool Found =
        Store.LocateFirst([&](void* RecBuf) { return Store.NameIn(RecBuf) == Sought; }, Rec.Get());
    EXPECT_EQ(Found, *C.Found != 0) << C.Hidden << " " << C.Sought;
    EXPECT_EQ(Found ? Store.NameIn(Rec.Get()) : "", C.Found) << C.Hidden << " " << C.Sought;
    EXPECT_EQ(Store.Name(), C.Found) << C.Hidden << " " << C.Sought;
    EXPECT_EQ(Store.GetEOF(), !Found) << C.Hidden << " " << C.Sought;
    EXPECT_EQ(Store.Fetched, C.Fetches) << C.Hidden << " " << C.Sought;
  }
}

TEST(Navigation, SkipsHiddenRecordsBothWays) {
  TTestRecordStore Store;
  AddNumbered(Store, 6);
  Store.FilterFunc = [&Store](void* RecBuf) {
    const std::string Name = Store.NameIn(RecBuf);
    return Name != "R1" && Name != "R3" && Name != "R6";
  };
  Store.FilterUpdated();
  EXPECT_EQ(Store.Visible(), (Names{"R2", "R4", "R5"}));

  // A current record that has become hidden reads as the next visible one.
  Store.SetRecordNo(2);
  Store.SetFilterText("NAME <> 'R4'");
  EXPECT_EQ(Store.Name(), "R5");
  Store.FilterUpdated();
  EXPECT_EQ(Store.Visible(), (Names{"R2", "R5"}));
  Store.Add("R4");
  EXPECT_EQ(Store.Visible(), (Names{"R2", "R5"})) << "a record added but hidden is not counted";

  Store.FilterFunc = [](void*) { return false; };
  Store.FilterUpdated();
  EXPECT_TRUE(Store.GetEOF());
  EXPECT_EQ(Store.Visible(), Names{});
}

TEST(Navigation, EmptyStoreIsAtBothEnds) {
  TTestRecordStore Store;
  Store.SetToBegin();
  Store.GetNextRecord(nullptr);
  EXPECT_TRUE(Store.GetEOF());
  EXPECT_TRUE(Store.GetBOF());
  EXPECT_EQ(Store.GetRecordNo(), 0);
  Store.SetRecordNo(1);
  EXPECT_EQ(Store.CurrentItem(), nullptr);
}

TEST(RecordList, FailedAppendLeavesTheListAsItWas) {
  for (bool Refuse : {false, true}) {
    SCOPED_TRACE(Refuse ? "refused" : "raised");
    TTestRecordStore Store;
    AddNumbered(Store, 10);
    Store.SetRecordNo(4);
    Store.OnAppend = [] { throw std::runtime_error("write failed"); };
    Store.RefuseAppend = Refuse;
    if (Refuse)
      Store.InsertBeforeCurrent("X");
    else
      EXPECT_THROW(Store.InsertBeforeCurrent("X"), std::runtime_error);
    EXPECT_EQ(Store.Name(), "R4");
    EXPECT_EQ(Store.BlockCount(), 1) << "the new item's block went with it";
    EXPECT_EQ(Store.Visible(), Numbered(10));
  }
}

TEST(RecordList, WritesGoThroughTheOwnerOutsideCachedMode) {
  TTestRecordStore Store;
  int Appends = 0, Updates = 0, Deletes = 0;
  Store.OnAppend = [&] { ++Appends; };
  Store.OnUpdate = [&] { ++Updates; };
  Store.OnDelete = [&] { ++Deletes; };
  AddNumbered(Store, 3);
  Store.SetRecordNo(2);
  Store.Edit("B");
  Store.DeleteRecord();
  EXPECT_EQ(Appends, 3);
  EXPECT_EQ(Updates, 1);
  EXPECT_EQ(Deletes, 1);
  EXPECT_EQ(Store.Visible(), (Names{"R1", "R3"}));
}

TEST(RecordBookmarks, ReturnToTheSameRecordWhileItLives) {
  TTestRecordStore Store;
  AddNumbered(Store, 10);
  Store.SetRecordNo(5);
  TBookmark Mark;
  Store.GetBookmark(Mark);
  EXPECT_EQ(Mark.Order, 5);

  // Records inserted before it move it to another number; the item still finds it.
  Store.SetRecordNo(1);
  Store.InsertBeforeCurrent("A");
  Store.SetToBookmark(Mark);
  EXPECT_EQ(Store.Name(), "R5");
  EXPECT_EQ(Store.GetRecordNo(), 6);

  TBookmark Here;
  Store.GetBookmark(Here);
  EXPECT_EQ(Store.CompareBookmarks(&Mark, &Here), 0);
  Store.SetRecordNo(2);
  TBookmark Before;
  Store.GetBookmark(Before);
  EXPECT_EQ(Store.CompareBookmarks(&Before, &Mark), -1);
  EXPECT_EQ(Store.CompareBookmarks(&Mark, &Before), 1);
  EXPECT_EQ(Store.CompareBookmarks(&Mark, nullptr), -1);
  EXPECT_EQ(Store.CompareBookmarks(nullptr, nullptr), 0);
}

TEST(RecordBookmarks, FallBackToTheRecordNumberOnceTheItemIsGone) {
  TTestRecordStore Store;
  AddNumbered(Store, 11);
  TBookmark Mark;

  // Freed: the item is on the free list of a block still in use.
  Store.SetRecordNo(5);
  Store.GetBookmark(Mark);
  Store.DeleteRecord();
  Store.SetToBegin();
  Store.SetToBookmark(Mark);
  EXPECT_EQ(Store.Name(), "R6");

  // Reused: the next item allocated is the freed one, holding another record.
  Store.SetRecordNo(8);
  Store.InsertBeforeCurrent("NEW");
  ASSERT_EQ(Store.CurrentItem(), Mark.Item);
  Store.SetRecordNo(1);
  Store.SetToBookmark(Mark);
  EXPECT_EQ(Store.Name(), "R6");
  TBookmark OnNew;
  Store.SetRecordNo(8);
  Store.GetBookmark(OnNew);
  EXPECT_NE(Store.CompareBookmarks(&Mark, &OnNew), 0);

  // Gone with its block: the address is no longer read at all.
  Store.SetRecordNo(11);
  Store.GetBookmark(Mark);
  Store.DeleteRecord();
  ASSERT_EQ(Store.BlockCount(), 1);
  Store.SetRecordNo(3);
  Store.SetToBookmark(Mark);
  EXPECT_EQ(Store.Name(), "R3") << "no record 11 left: the position stays";

  // After a refresh a bookmark names no item of the new data.
  Store.SetRecordNo(2);
  Store.GetBookmark(Mark);
  Store.Reopen();
  AddNumbered(Store, 4);
  Store.SetRecordNo(4);
  Store.SetToBookmark(Mark);
  EXPECT_EQ(Store.GetRecordNo(), 2);
}

TEST(RecordBookmarks, ValidWithAnItemOrANumber) {
  TTestRecordStore Store;
  TBookmark None;
  Store.GetBookmark(None);
  EXPECT_EQ(None.Order, -1);
  EXPECT_EQ(None.Item, nullptr);
  EXPECT_FALSE(Store.BookmarkValid(&None));
  EXPECT_FALSE(Store.BookmarkValid(nullptr));
  TBookmark NumberOnly = None;
  NumberOnly.Order = 3;
  EXPECT_TRUE(Store.BookmarkValid(&NumberOnly));
}

} // namespace
