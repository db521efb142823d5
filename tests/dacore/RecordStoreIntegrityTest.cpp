// The record store keeps its records whole: a change that raises half-way is
// undone, a value that does not fit is cut to the field, and a blob emptied
// outside an edit leaves nothing for a later edit to go back to.

#include "tests/dacore/TestRecordStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// R1..R3, with a filter that raises for a record named "Bad".
class RaisingFilter : public ::testing::Test {
protected:
  RaisingFilter() {
    for (const char* Name : {"R1", "R2", "R3"})
      Store.Add(Name, "doc");
    Store.FilterFunc = [this](void* RecBuf) {
      if (Store.NameIn(RecBuf) == "Bad") throw std::runtime_error("filter failed");
      return true;
    };
    Store.FilterUpdated();
  }

  TTestRecordStore Store;
};

TEST_F(RaisingFilter, AnInsertOrUpdateItRaisesForLeavesTheListAsItWas) {
  for (bool Cached : {false, true}) {
    SCOPED_TRACE(Cached ? "cached" : "written at once");
    Store.SetCachedUpdates(Cached);
    Store.GoTo("R2");
    // The caller frees the new record's blob when the insert fails: the store
    // must not keep it.
    EXPECT_THROW(Store.InsertBeforeCurrent("Bad"), std::runtime_error);
    EXPECT_EQ(Store.UpdateList(), Names{});
    EXPECT_EQ(Store.Visible(), (Names{"R1", "R2", "R3"}));

    Store.GoTo("R2");
    EXPECT_THROW(Store.Edit("Bad"), std::runtime_error);
    EXPECT_EQ(Store.Name(), "R2");
    EXPECT_EQ(Store.GetUpdateStatus(), usUnmodified);
    EXPECT_EQ(Store.UpdateList(), Names{});
    EXPECT_EQ(Store.Visible(), (Names{"R1", "R2", "R3"}));
  }
}

TEST_F(RaisingFilter, AnUpdateOfAChangedRecordKeepsItsEarlierChange) {
  Store.SetCachedUpdates(true);
  Store.GoTo("R2");
  Store.Edit("B");
  EXPECT_THROW(Store.Edit("Bad"), std::runtime_error);
  EXPECT_EQ(Store.Name(), "B");
  EXPECT_EQ(Store.GetUpdateStatus(), usModified);
  Store.RevertRecord();
  EXPECT_EQ(Store.Name(), "R2");
}

// The SQL dataset's refresh empties a blob through SetNull outside any edit.
TEST(BlobSetNull, OutsideAnEditKeepsNoCopyForTheNextEdit) {
  for (bool Cached : {false, true}) {
    SCOPED_TRACE(Cached ? "cached" : "written at once");
    TTestRecordStore Store;
    Store.Add("R1", "before refresh");
    Store.SetCachedUpdates(Cached);
    Store.GoTo("R1");
    {
      TRecBuf Rec(Store);
      Store.GetRecord(Rec.Get());
      Store.SetNull(TTestRecordStore::DocNo, Rec.Get(), true);
      Store.PutRecord(Rec.Get());
    }
    ASSERT_EQ(Store.Doc(), "");

    // An edit that is cancelled goes back to the refreshed contents.
    {
      TRecBuf Rec(Store);
      Store.GetRecord(Rec.Get());
      Store.EditRecord(Rec.Get());
      Store.WriteBlob(TTestRecordStore::DocNo, Rec.Get(), 0, 6, "edited");
      Store.CancelRecord(Rec.Get());
    }
    EXPECT_EQ(Store.Doc(), "");

    // A posted edit's old values are the refreshed contents too.
    Store.EditDoc("edited");
    TRecBuf Old(Store);
    Store.GetOldRecord(Old.Get());
    EXPECT_EQ(Store.GetBlob(TTestRecordStore::DocNo, Old.Get())->AsString(), Cached ? "" : "edited");
  }
}

// The first change of an edit that empties the blob is undone by Cancel.
TEST(BlobSetNull, DuringAnEditIsUndoneByCancel) {
  TTestRecordStore Store;
  Store.Add("R1", "kept");
  Store.GoTo("R1");
  TRecBuf Rec(Store);
  Store.GetRecord(Rec.Get());
  Store.EditRecord(Rec.Get());
  Store.SetNull(TTestRecordStore::DocNo, Rec.Get(), true);
  Store.CancelRecord(Rec.Get());
  EXPECT_EQ(Store.Doc(), "kept");
}

// NAME holds 20 bytes and its terminating zero.
TEST(StringField, ALongerTextIsCutToTheFieldWithItsZero) {
  const struct {
    std::string Given;
    std::string Stored;
  } Cases[] = {
      {std::string(20, 'a'), std::string(20, 'a')},
      {std::string(25, 'b'), std::string(20, 'b')},
      // "é" is two bytes and would end at byte 21: it goes whole.
      {std::string(19, 'c') + "\xC3\xA9", std::string(19, 'c')},
      {std::string(18, 'd') + "\xC3\xA9" + "e", std::string(18, 'd') + "\xC3\xA9"},
  };
  TTestRecordStore Store;
  TRecBuf Rec(Store);
  const std::uint32_t Offset = Store.Fields()[TTestRecordStore::NameNo - 1]->Offset;
  for (const auto& Case : Cases) {
    std::memset(Rec.Get(), 'x', Store.RecordSize());
    Store.PutField(TTestRecordStore::NameNo, Rec.Get(), Case.Given.c_str());
    EXPECT_EQ(Store.GetFieldAsVariant(TTestRecordStore::NameNo, Rec.Get()).AsString(), Case.Stored);
    EXPECT_EQ(Rec.Bytes()[Offset + Case.Stored.size()], '\0') << Case.Given;
  }
}

} // namespace
