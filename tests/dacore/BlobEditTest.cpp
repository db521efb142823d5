#include "tests/dacore/TestRecordStore.h"

#include <gtest/gtest.h>

namespace {

// Enters edit on the record called Name, runs Change on the edit buffer and
// cancels the edit, as the dataset does when the user presses cancel.
template <class Change> void EditAndCancel(TTestRecordStore& Store, const std::string& Name, Change change) {
  Store.GoTo(Name);
  TRecBuf Rec(Store);
  Store.GetRecord(Rec.Get());
  Store.EditRecord(Rec.Get());
  change(Rec.Get());
  Store.CancelRecord(Rec.Get());
}

} // namespace

TEST(BlobEdits, CancellingAnEditBringsBackABlobThatWasSetNull) {
  TTestRecordStore Store;
  Store.Add("A", "contents");
  EditAndCancel(Store, "A", [&](void* RecBuf) {
    Store.SetNull(TTestRecordStore::DocNo, RecBuf, true);
    EXPECT_EQ(Store.GetBlob(TTestRecordStore::DocNo, RecBuf)->AsString(), "");
  });
  EXPECT_EQ(Store.Doc(), "contents");
}

TEST(BlobEdits, TheFirstEditOfAnInsertedRecordCancelsToItsStoredContents) {
  TTestRecordStore Store;
  Store.Add("A", "contents");
  EditAndCancel(Store, "A",
                [&](void* RecBuf) { Store.WriteBlob(TTestRecordStore::DocNo, RecBuf, 0, 1, "X"); });
  EXPECT_EQ(Store.Doc(), "contents");
}
