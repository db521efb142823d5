// Database writes of the dataset over the record store: the perform operations,
// local updates, and cached updates with OnUpdateRecord and OnUpdateError.

#include "tests/dacore/MemDataSetFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// SetUp clears Writes after adding the three people, so each test sees only the writes its own
// changes make.
class MemDataSetWritesTest : public ::testing::Test {
protected:
  void SetUp() override {
    DataSet.Open();
    for (const char* Name : {"Ana", "Bia", "Caio"})
      DataSet.Add(Name);
    DataSet.First();
    DataSet.Writes.clear();
  }

  void Rename(const std::string& From, const std::string& To) {
    DataSet.GoTo(From);
    DataSet.Edit();
    DataSet.FieldByName("NAME")->SetAsString(To);
    DataSet.Post();
  }

  // Renames Ana, appends Eva and deletes Caio.
  void ChangeThree() {
    Rename("Ana", "Aline");
    DataSet.Add("Eva");
    DataSet.GoTo("Caio");
    DataSet.Delete();
  }

  // Returns "no error" when the action throws nothing, so a table of cases can expect success and
  // failure the same way; only Exception is caught.
  std::string MessageOf(const std::function<void()>& Action) {
    try {
      Action();
    } catch (const Exception& E) {
      return E.Message();
    }
    return "no error";
  }

  TPeopleDataSet DataSet;
};

// Cached mode starts after the adds in the base SetUp, so only changes made in the test itself are
// cached.
class MemDataSetCachedTest : public MemDataSetWritesTest {
protected:
  void SetUp() override {
    MemDataSetWritesTest::SetUp();
    DataSet.SetCachedUpdates(true);
  }
};

TEST_F(MemDataSetWritesTest, EachChangeIsWrittenWhenPosted) {
  ChangeThree();
  // Posting with cached updates off writes each change at once, in the order the changes are made.
  EXPECT_EQ(DataSet.Writes, (Names{"update Aline (was Ana)", "append Eva", "delete Caio"}));
  EXPECT_EQ(DataSet.Names(), (Names{"Aline", "Bia", "Eva"}));
}

TEST_F(MemDataSetWritesTest, LocalUpdateChangesOnlyTheStore) {
  DataSet.SetLocalUpdate(true);
  ChangeThree();
  EXPECT_TRUE(DataSet.Writes.empty());
  EXPECT_EQ(DataSet.Names(), (Names{"Aline", "Bia", "Eva"}));
}

// With Failures at 1, the delete's write fails and the record stays in the store.
TEST_F(MemDataSetWritesTest, AFailedDeleteKeepsTheRecord) {
  DataSet.GoTo("Bia");
  DataSet.Failures = 1;
  EXPECT_THROW(DataSet.Delete(), EDatabaseError);
  EXPECT_EQ(DataSet.Names(), (Names{"Ana", "Bia", "Caio"}));
}

TEST_F(MemDataSetWritesTest, CachedUpdateOperationsNeedCachedMode) {
  EXPECT_EQ(MessageOf([&] { DataSet.ApplyUpdates(); }), "Not in cached update mode");
  EXPECT_EQ(MessageOf([&] { DataSet.CancelUpdates(); }), "Not in cached update mode");
  EXPECT_EQ(DataSet.UpdateStatus(), usUnmodified);
}

// ApplyUpdates writes in the order the changes were made, not in record order: Caio stood before
// Eva, yet he is deleted after she is appended.
TEST_F(MemDataSetCachedTest, ChangesWaitForApplyUpdatesAndShowTheirStatus) {
  ChangeThree();
  EXPECT_TRUE(DataSet.Writes.empty());
  DataSet.GoTo("Aline");
  EXPECT_EQ(DataSet.UpdateStatus(), usModified);
  DataSet.GoTo("Eva");
  EXPECT_EQ(DataSet.UpdateStatus(), usInserted);
  DataSet.GoTo("Bia");
  EXPECT_EQ(DataSet.UpdateStatus(), usUnmodified);

  DataSet.ApplyUpdates();
  EXPECT_EQ(DataSet.Writes, (Names{"update Aline (was Ana)", "append Eva", "delete Caio"}));
  // The apply puts the cursor back on the record it started from.
  EXPECT_EQ(DataSet.Name(), "Bia");
  EXPECT_FALSE(DataSet.Data()->GetUpdatesPending());
  // Status stays usModified after the apply until CommitUpdates; only after it does the record
  // read as unmodified.
  DataSet.Data()->CommitUpdates();
  DataSet.GoTo("Aline");
  EXPECT_EQ(DataSet.UpdateStatus(), usUnmodified);
}

TEST_F(MemDataSetCachedTest, ApplyUpdatesPostsAPendingEditFirst) {
  DataSet.Edit();
  DataSet.FieldByName("NAME")->SetAsString("Aline");
  DataSet.ApplyUpdates();
  EXPECT_EQ(DataSet.State(), dsBrowse);
  EXPECT_EQ(DataSet.Writes, (Names{"update Aline (was Ana)"}));
}

TEST_F(MemDataSetCachedTest, CancelUpdatesRevertsEveryChange) {
  ChangeThree();
  DataSet.CancelUpdates();
  EXPECT_EQ(DataSet.Names(), (Names{"Ana", "Bia", "Caio"}));
  EXPECT_TRUE(DataSet.Writes.empty());
  // Nothing is left pending after the cancel, so this apply writes nothing.
  DataSet.ApplyUpdates();
  EXPECT_TRUE(DataSet.Writes.empty());
}

TEST_F(MemDataSetCachedTest, SwitchingCachedModeOffDropsThePendingChanges) {
  ChangeThree();
  DataSet.SetCachedUpdates(false);
  EXPECT_EQ(DataSet.Names(), (Names{"Ana", "Bia", "Caio"}));
  EXPECT_TRUE(DataSet.Writes.empty());
}

// With Handled off, the change is not written: ApplyUpdates fails and the change stays pending.
TEST_F(MemDataSetCachedTest, AChangeWithoutAWriteIsNotApplied) {
  Rename("Ana", "Aline");
  DataSet.Handled = false;
  EXPECT_EQ(MessageOf([&] { DataSet.ApplyUpdates(); }), "Applying cached updates failed");
  EXPECT_TRUE(DataSet.Data()->GetUpdatesPending());
}

TEST_F(MemDataSetCachedTest, LocalUpdateAppliesWithoutWriting) {
  Rename("Ana", "Aline");
  DataSet.SetLocalUpdate(true);
  DataSet.ApplyUpdates();
  EXPECT_TRUE(DataSet.Writes.empty());
  EXPECT_FALSE(DataSet.Data()->GetUpdatesPending());
}

// With no OnUpdateError, the write's own error reaches the caller and the change stays cached; the
// second apply succeeds because the single failure is used up.
TEST_F(MemDataSetCachedTest, AWriteErrorWithoutAHandlerReachesTheCaller) {
  Rename("Ana", "Aline");
  DataSet.Failures = 1;
  EXPECT_EQ(MessageOf([&] { DataSet.ApplyUpdates(); }), "write refused");
  EXPECT_EQ(DataSet.State(), dsBrowse);
  DataSet.ApplyUpdates();
  EXPECT_FALSE(DataSet.Data()->GetUpdatesPending());
}

TEST_F(MemDataSetCachedTest, OnUpdateRecordReplacesTheWrites) {
  struct Case {
    TUpdateAction Answer;
    std::string Error; // of ApplyUpdates
    bool Pending;
  };
  // The handler takes the place of the writes, so Writes stays empty in every case; only uaApplied
  // clears the pending insert.
  const Case Cases[] = {
      {uaApplied, "no error", false},
      {uaSkip, "no error", true},
      {uaFail, "Applying cached updates failed", true},
      {uaAbort, "Operation aborted", true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Answer);
    // A fresh dataset for each case, in cached mode before Add, so each case starts with exactly
    // one cached insert.
    TPeopleDataSet Fresh;
    Fresh.Open();
    Fresh.SetCachedUpdates(true);
    Fresh.Add("Ana");
    std::vector<TUpdateKind> Kinds;
    Fresh.OnUpdateRecord = [&](TDataSet* DataSet, TUpdateKind Kind, TUpdateAction& Action) {
      EXPECT_EQ(DataSet, &Fresh);
      EXPECT_EQ(Action, uaFail);
      EXPECT_EQ(Fresh.Name(), "Ana");
      Kinds.push_back(Kind);
      Action = C.Answer;
    };
    EXPECT_EQ(MessageOf([&] { Fresh.ApplyUpdates(); }), C.Error);
    EXPECT_EQ(Kinds, std::vector<TUpdateKind>{ukInsert});
    EXPECT_TRUE(Fresh.Writes.empty());
    EXPECT_EQ(Fresh.Data()->GetUpdatesPending(), C.Pending);
  }
}

TEST_F(MemDataSetCachedTest, OnUpdateRecordAnsweringRetryIsAskedAgain) {
  Rename("Ana", "Aline");
  int Calls = 0;
  DataSet.OnUpdateRecord = [&](TDataSet*, TUpdateKind Kind, TUpdateAction& Action) {
    EXPECT_EQ(Kind, ukModify);
    // The handler is called again for the same record until it stops answering uaRetry: twice
    // uaRetry, then uaApplied.
    Action = ++Calls < 3 ? uaRetry : uaApplied;
  };
  DataSet.ApplyUpdates();
  EXPECT_EQ(Calls, 3);
  EXPECT_FALSE(DataSet.Data()->GetUpdatesPending());
}

TEST_F(MemDataSetCachedTest, OnUpdateErrorDecidesWhatAFailedWriteMeans) {
  struct Case {
    TUpdateAction Answer;
    std::string Error;
    Names Writes;
    bool Pending;
  };
  // uaFail passes on the write's own error; uaRetry writes again and succeeds because only one
  // failure was armed; uaApplied clears the change without writing it again.
  const Case Cases[] = {
      {uaFail, "write refused", {"delete Ana"}, true},
      {uaAbort, "Operation aborted", {"delete Ana"}, true},
      {uaSkip, "no error", {"delete Ana"}, true},
      {uaApplied, "no error", {"delete Ana"}, false},
      {uaRetry, "no error", {"delete Ana", "delete Ana"}, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Answer);
    TPeopleDataSet Fresh;
    Fresh.Open();
    Fresh.Add("Ana");
    // Ana is added before cached mode, so her append is written at once and cleared; only the
    // delete is cached.
    Fresh.SetCachedUpdates(true);
    Fresh.Delete();
    Fresh.Writes.clear();
    Fresh.Failures = 1;
    std::string Seen;
    Fresh.OnUpdateError = [&](TDataSet*, EDatabaseError& E, TUpdateKind Kind, TUpdateAction& Action) {
      Seen = E.Message();
      EXPECT_EQ(Kind, ukDelete);
      EXPECT_EQ(Action, uaFail);
      Action = C.Answer;
    };
    EXPECT_EQ(MessageOf([&] { Fresh.ApplyUpdates(); }), C.Error);
    EXPECT_EQ(Seen, "write refused");
    EXPECT_EQ(Fresh.Writes, C.Writes);
    EXPECT_EQ(Fresh.Data()->GetUpdatesPending(), C.Pending);
  }
}

// An exception thrown by OnUpdateRecord goes to OnUpdateError as if a write had failed, and uaSkip
// lets the apply finish without an error.
TEST_F(MemDataSetCachedTest, OnUpdateErrorAlsoHandlesErrorsOfOnUpdateRecord) {
  Rename("Ana", "Aline");
  DataSet.OnUpdateRecord = [](TDataSet*, TUpdateKind, TUpdateAction&) {
    throw EDatabaseError("handler failed");
  };
  std::string Seen;
  DataSet.OnUpdateError = [&](TDataSet*, EDatabaseError& E, TUpdateKind, TUpdateAction& Action) {
    Seen = E.Message();
    Action = uaSkip;
  };
  DataSet.ApplyUpdates();
  EXPECT_EQ(Seen, "handler failed");
}

// Two edits of one record make one write, carrying the last new value and the value stored before
// the first edit.
TEST_F(MemDataSetCachedTest, WritesSeeTheNewAndTheOldValuesWhileApplying) {
  Rename("Bia", "Bianca");
  Rename("Bianca", "Bibi");
  DataSet.GoTo("Ana");
  DataSet.ApplyUpdates();
  EXPECT_EQ(DataSet.Writes, (Names{"update Bibi (was Bia)"}));
  EXPECT_EQ(DataSet.Name(), "Ana");
}

} // namespace
