/*
 * Tests cached-update mode of a record store, in which edits, inserts and deletes are kept as
 * update items with rollback copies, are shown or hidden by update status, and reach the data only
 * when ApplyUpdates offers each one to OnApplyRecord. The fixture fills four records, turns
 * caching on and hands the store two buffers through SetCacheRecBuf. At each offer, the handler
 * installed by Handle reads the new and old record from those buffers, logs the offer in Calls and
 * returns the answer chosen for that record's name. Reload switches caching off before reopening,
 * which discards pending changes, so that Fill rebuilds a clean state. The last test uses a store
 * of reference-counted objects to check that a rollback item holds its own reference.
 */
#include "tests/dacore/TestRecordStore.h"

#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
// The names Visible returns in store order when no change is pending; several tests compare
// against this after a cancel.
const Names Original{"R1", "R2", "R3", "R4"};

// Four records R1..R4 whose documents are D1..D4, in cached mode.
class CachedUpdates : public ::testing::Test {
protected:
  // NewBuf and OldBuf are built from Store before this body runs, because they are declared after
  // it; SetCacheRecBuf hands the store those buffers so a handler can read each offered record's
  // new and old values.
  CachedUpdates() {
    Fill();
    Store.SetCacheRecBuf(NewBuf.Get(), OldBuf.Get());
  }

  void Fill() {
    for (int i = 1; i <= 4; ++i)
      Store.Add("R" + std::to_string(i), "D" + std::to_string(i));
    // Caching goes on only after the adds, so the four starting records count as unmodified rather
    // than as inserts, and a cancel keeps them.
    Store.SetCachedUpdates(true);
  }
  // Back to the four records as they were, with no change pending.
  void Reload() {
    // Switching caching off cancels any pending changes, as the test
    // SwitchingCachedModeOffCancelsThePendingChanges shows, so Close and Open start from the plain
    // four records.
    Store.SetCachedUpdates(false);
    Store.Close();
    Store.Open();
    Fill();
  }

  // Reads the current record's rollback copy; for an insert that was never applied there is none,
  // and the current values come back instead.
  std::string OldName() {
    TRecBuf Rec(Store);
    Store.GetOldRecord(Rec.Get());
    return Store.NameIn(Rec.Get());
  }

  // Moves the cursor to each visible record in turn, so it leaves the position on the last one.
  std::vector<std::string> Docs() {
    std::vector<std::string> Result;
    for (const std::string& Name : Store.Visible()) {
      Store.GoTo(Name);
      Result.push_back(Store.Doc());
    }
    return Result;
  }

  // One logged offer: the update kind and the names found in the new and old buffers at that
  // moment.
  struct Call {
    TUpdateKind Kind;
    std::string New, Old;
    bool operator==(const Call& Other) const {
      return Kind == Other.Kind && New == Other.New && Old == Other.Old;
    }
  };

  // Records every offer and answers with Answer (record name -> action).
  void Handle(std::function<TUpdateAction(const std::string&)> Answer) {
    // The answer is looked up by the name in the new buffer, so a record renamed by Edit is
    // matched by its new name, for example A rather than R1.
    Store.OnApplyRecord = [this, Answer](TUpdateKind Kind, TUpdateAction& Action) {
      const std::string New = Store.NameIn(NewBuf.Get());
      Calls.push_back({Kind, New, Store.NameIn(OldBuf.Get())});
      Action = Answer(New);
    };
  }
  void ApplyAll() {
    Handle([](const std::string&) { return uaApplied; });
  }

  TTestRecordStore Store;
  TRecBuf NewBuf{Store};
  TRecBuf OldBuf{Store};
  // Filled by the handlers that Handle installs and by tests that set OnApplyRecord directly;
  // tests clear it before they count.
  std::vector<Call> Calls;
};

// Two edits of the same record keep one update item whose rollback copy is the record before the
// first edit; the status turns modified at once, while the result stays uaNone until an apply.
TEST_F(CachedUpdates, AnUpdateKeepsTheRecordAsItWasBeforeTheFirstChange) {
  Store.GoTo("R2");
  Store.Edit("B");
  EXPECT_EQ(Store.GetUpdateStatus(), usModified);
  EXPECT_EQ(Store.GetUpdateResult(), uaNone);
  Store.Edit("BB");
  EXPECT_EQ(OldName(), "R2");
  EXPECT_EQ(Store.UpdateList(), (Names{"BB"}));
  EXPECT_TRUE(Store.GetUpdatesPending());
}

// Edits to a pending insert keep it an insert; once the insert is applied, the next edit is
// tracked as a modify whose old value is the applied N2.
TEST_F(CachedUpdates, AnInsertedRecordStaysAnInsertUntilItIsApplied) {
  Store.Add("N");
  EXPECT_EQ(Store.GetUpdateStatus(), usInserted);
  Store.Edit("N2");
  EXPECT_EQ(Store.GetUpdateStatus(), usInserted);
  EXPECT_EQ(OldName(), "N2") << "an insert has no rollback item";

  ApplyAll();
  Store.ApplyUpdates();
  EXPECT_EQ(Store.GetUpdateResult(), uaApplied);
  Store.Edit("N3");
  EXPECT_EQ(Store.GetUpdateStatus(), usModified);
  EXPECT_EQ(OldName(), "N2");
  EXPECT_EQ(Store.UpdateList(), (Names{"N3"}));
}

TEST_F(CachedUpdates, ADeletedRecordLeavesTheCountAndTheNumbersRight) {
  // Runs once with an untouched record and once after an edit; in both runs the delete leaves a
  // single item under the old name R2 and hides the record from the default view.
  for (bool Modified : {false, true}) {
    SCOPED_TRACE(Modified ? "modified" : "unmodified");
    Store.GoTo("R2");
    if (Modified) Store.Edit("B");
    Store.DeleteRecord();
    EXPECT_EQ(Store.GetUpdateStatus(), usDeleted);
    EXPECT_EQ(Store.Visible(), (Names{"R1", "R3", "R4"}));
    EXPECT_EQ(Store.UpdateList(), (Names{"R2"})) << "a modified record is deleted with its old values";

    // Showing only deleted records is the one way to reach R2 again; deleting it a second time
    // leaves it as it is.
    Store.SetUpdateRecordTypes(rtDeleted);
    EXPECT_EQ(Store.Visible(), (Names{"R2"}));
    Store.GoTo("R2");
    Store.DeleteRecord();
    EXPECT_EQ(Store.Visible(), (Names{"R2"})) << "deleting it again changes nothing";
    // Restores the default filter without deleted records, which the cancel check and the next
    // pass expect.
    Store.SetUpdateRecordTypes(rtUnmodified | rtModified | rtInserted);

    Store.CancelUpdates();
    EXPECT_EQ(Store.Visible(), Original);
  }
}

// Deleting a record inserted in the same cache removes both the record and its item, so nothing is
// pending and a cancel has nothing to undo.
TEST_F(CachedUpdates, ADeletedInsertIsGoneCompletely) {
  Store.GoTo("R3");
  Store.InsertBeforeCurrent("N");
  EXPECT_EQ(Store.Visible(), (Names{"R1", "R2", "N", "R3", "R4"}));
  Store.GoTo("N");
  Store.DeleteRecord();
  EXPECT_EQ(Store.Visible(), Original);
  EXPECT_EQ(Store.UpdateList(), Names{});
  EXPECT_FALSE(Store.GetUpdatesPending());
  Store.CancelUpdates();
  EXPECT_EQ(Store.Visible(), Original);
}

// Covers five kinds of change: blob only, value then blob, two blob edits, an edit then a delete,
// and an insert; the cancel must bring back every first document and drop N.
TEST_F(CachedUpdates, CancelUpdatesRestoresValuesAndBlobs) {
  Store.GoTo("R1");
  Store.EditDoc("new1");
  Store.GoTo("R2");
  Store.Edit("B");
  Store.EditDoc("new2"); // the blob changes only in the second edit
  Store.GoTo("R3");
  Store.EditDoc("x");
  Store.EditDoc("y");
  Store.GoTo("R4");
  Store.Edit("D");
  Store.DeleteRecord();
  Store.Add("N", "new");
  // Docs skips the deleted R4 and includes N, which gives four documents.
  EXPECT_EQ(Docs(), (Names{"new1", "new2", "y", "new"}));

  Store.CancelUpdates();
  EXPECT_EQ(Store.Visible(), Original);
  EXPECT_EQ(Docs(), (Names{"D1", "D2", "D3", "D4"}));
  EXPECT_EQ(Store.UpdateList(), Names{});
  Store.GoTo("R2");
  EXPECT_EQ(Store.GetUpdateStatus(), usUnmodified);
}

// Each case adds a second change after an edit of R4; RevertRecord on the record that case touched
// must undo only that change and leave the rename of R4 to D pending.
TEST_F(CachedUpdates, RevertRecordUndoesOnlyTheCurrentRecord) {
  const struct {
    const char* Name;
    std::function<void(TTestRecordStore&)> Change;
  } Cases[] = {
      {"modified",
       [](TTestRecordStore& S) {
         S.GoTo("R2");
         S.Edit("B");
         S.EditDoc("new");
       }},
      {"inserted",
       [](TTestRecordStore& S) {
         S.GoTo("R2");
         S.InsertBeforeCurrent("N");
       }},
      {"deleted",
       [](TTestRecordStore& S) {
         S.GoTo("R2");
         S.DeleteRecord();
       }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Store.GoTo("R4");
    Store.Edit("D");
    Case.Change(Store);
    Store.RevertRecord();
    EXPECT_EQ(Store.Visible(), (Names{"R1", "R2", "R3", "D"}));
    EXPECT_EQ(Docs(), (Names{"D1", "D2", "D3", "D4"}));
    EXPECT_EQ(Store.UpdateList(), (Names{"D"}));
    // Clears the edit of R4 so that the next case starts from the original four records.
    Store.CancelUpdates();
  }
}

// R1 and R3 are deleted, R4 is modified and nothing is inserted: each filter shows just its own
// group, and an empty group leaves the store at EOF.
TEST_F(CachedUpdates, OnlyTheChosenUpdateStatusesAreShown) {
  Store.GoTo("R1");
  Store.DeleteRecord();
  Store.GoTo("R3");
  Store.DeleteRecord();
  Store.GoTo("R4");
  Store.Edit("D");
  Store.SetUpdateRecordTypes(rtDeleted);
  EXPECT_EQ(Store.Visible(), (Names{"R1", "R3"}));
  Store.SetUpdateRecordTypes(rtModified);
  EXPECT_EQ(Store.Visible(), (Names{"D"}));
  Store.SetUpdateRecordTypes(rtInserted);
  EXPECT_TRUE(Store.GetEOF());
  EXPECT_EQ(Store.Visible(), Names{});
}

// Offers come in the order the records were first changed (R1, R3, then the insert N), not in
// store order, and the cursor on R2 survives.
TEST_F(CachedUpdates, ApplyUpdatesOffersEachChangeInTheOrderOfFirstChange) {
  Store.GoTo("R1");
  Store.Edit("A");
  Store.GoTo("R3");
  Store.DeleteRecord();
  Store.Add("N");
  Store.GoTo("R2");
  // Writing A! into the new buffer during a modify checks that the store takes back what the
  // handler leaves there; the final Visible shows R1 renamed to A!.
  Store.OnApplyRecord = [this](TUpdateKind Kind, TUpdateAction& Action) {
    Calls.push_back({Kind, Store.NameIn(NewBuf.Get()), Store.NameIn(OldBuf.Get())});
    if (Kind == ukModify) std::strcpy(static_cast<char*>(NewBuf.Get()), "A!"); // refreshed by the write
    Action = uaApplied;
  };
  Store.ApplyUpdates();
  // For a delete and an insert, the old buffer holds the same name as the new one.
  EXPECT_EQ(Calls, (std::vector<Call>{{ukModify, "A", "R1"}, {ukDelete, "R3", "R3"}, {ukInsert, "N", "N"}}));
  EXPECT_EQ(Store.Name(), "R2") << "the position is kept";
  EXPECT_FALSE(Store.GetUpdatesPending());
  EXPECT_EQ(Store.Visible(), (Names{"A!", "R2", "R4", "N"}));

  // A second apply offers nothing because every item was applied.
  Calls.clear();
  Store.ApplyUpdates();
  EXPECT_TRUE(Calls.empty());
}

// Each case scripts the answers for A: retry offers A again, skip moves on, fail raises
// EDatabaseError and abort raises EAbort, and both of the last two stop before B is offered.
TEST_F(CachedUpdates, TheHandlersAnswerDecidesHowApplyingGoesOn) {
  enum Outcome { Completes, RaisesFailure, RaisesAbort };
  const struct {
    const char* Name;
    std::vector<TUpdateAction> AnswersForA; // one per offer of the first record
    Outcome Ends;
    std::vector<TUpdateAction> Results; // of A and B afterwards
  } Cases[] = {
      {"retry", {uaRetry, uaApplied}, Completes, {uaApplied, uaApplied}},
      {"skip", {uaSkip}, Completes, {uaSkip, uaApplied}},
      {"fail", {uaFail}, RaisesFailure, {uaFail, uaNone}},
      {"abort", {uaAbort}, RaisesAbort, {uaAbort, uaNone}},
  };
  Store.GoTo("R1");
  Store.Edit("A");
  Store.GoTo("R2");
  Store.Edit("B");
  Store.GoTo("R4");
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Makes the items that an earlier case applied pending again, so every case sees A offered
    // first.
    Store.RestoreUpdates();
    Calls.clear();
    std::size_t Offered = 0;
    // Offered counts only the offers of A; at() throws if A is offered more often than the case
    // has answers.
    Handle([&](const std::string& Name) { return Name == "A" ? Case.AnswersForA.at(Offered++) : uaApplied; });
    switch (Case.Ends) {
    case Completes:
      Store.ApplyUpdates();
      break;
    case RaisesFailure:
      try {
        Store.ApplyUpdates();
        ADD_FAILURE() << "no exception";
      } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "Applying cached updates failed");
      }
      break;
    case RaisesAbort:
      EXPECT_THROW(Store.ApplyUpdates(), EAbort);
      break;
    }
    EXPECT_EQ(Offered, Case.AnswersForA.size());
    // Only a completed run reaches B, which adds exactly one offer.
    EXPECT_EQ(Calls.size(), Offered + (Case.Ends == Completes ? 1 : 0));
    EXPECT_EQ(Store.Name(), "R4");
    // Updates stay pending unless A ended applied; in the skip case B is applied, yet the skipped
    // A keeps updates pending.
    EXPECT_EQ(Store.GetUpdatesPending(), Case.Results[0] != uaApplied);
    Store.GoTo("A");
    EXPECT_EQ(Store.GetUpdateResult(), Case.Results[0]);
    Store.GoTo("B");
    EXPECT_EQ(Store.GetUpdateResult(), Case.Results[1]);
    Store.GoTo("R4");
  }
}

// The action the handler set before it threw is kept as A's result, while B, which is never
// reached, keeps uaNone.
TEST_F(CachedUpdates, AHandlerThatRaisesLeavesItsActionAsTheResult) {
  Store.GoTo("R1");
  Store.Edit("A");
  Store.GoTo("R2");
  Store.Edit("B");
  Store.OnApplyRecord = [](TUpdateKind, TUpdateAction& Action) {
    Action = uaSkip;
    throw std::runtime_error("lost connection");
  };
  EXPECT_THROW(Store.ApplyUpdates(), std::runtime_error);
  Store.GoTo("A");
  EXPECT_EQ(Store.GetUpdateResult(), uaSkip);
  Store.GoTo("B");
  EXPECT_EQ(Store.GetUpdateResult(), uaNone);
}

// The commit applies all three items and then drops the applied ones: the document edit of R1 and
// the delete of R2 go, and the skipped rename to C stays pending.
TEST_F(CachedUpdates, CommitKeepsOnlyWhatWasNotApplied) {
  Store.GoTo("R1");
  Store.EditDoc("new1");
  Store.GoTo("R2");
  Store.DeleteRecord();
  Store.GoTo("R3");
  Store.Edit("C");
  Handle([](const std::string& Name) { return Name == "C" ? uaSkip : uaApplied; });
  Store.CommitUpdates();
  EXPECT_EQ(Calls.size(), 3u);
  EXPECT_EQ(Store.UpdateList(), (Names{"C"}));
  Store.SetUpdateRecordTypes(rtDeleted);
  EXPECT_EQ(Store.Visible(), Names{}) << "a committed delete leaves the store";
  Store.SetUpdateRecordTypes(rtUnmodified | rtModified | rtInserted);

  // The cancel now undoes only C; the committed document change and the committed delete remain.
  Store.CancelUpdates();
  EXPECT_EQ(Store.Visible(), (Names{"R1", "R3", "R4"}));
  EXPECT_EQ(Docs(), (Names{"new1", "D3", "D4"}));
}

// The update list is appended to at its tail: a tail left on a node that a
// revert or a commit has freed would lose the changes made after.
TEST_F(CachedUpdates, AChangeAfterTheListLostItsEndsIsStillApplied) {
  // Each Shorten leaves fewer items than it made, through a revert or a commit; the edit of R3
  // made afterwards must still be offered last.
  const struct {
    const char* Name;
    std::function<void()> Shorten;
    Names Applied; // by the last apply, in order
  } Cases[] = {
      {"the newest change reverted",
       [this] {
         Store.GoTo("R1");
         Store.Edit("A");
         Store.GoTo("R2");
         Store.Edit("B");
         Store.RevertRecord();
       },
       {"A", "X"}},
      {"the only change reverted",
       [this] {
         Store.GoTo("R2");
         Store.Edit("B");
         Store.RevertRecord();
       },
       {"X"}},
      {"the newest change committed, an older one skipped",
       [this] {
         Store.GoTo("R1");
         Store.Edit("A");
         Store.GoTo("R2");
         Store.Edit("B");
         Handle([](const std::string& Name) { return Name == "A" ? uaSkip : uaApplied; });
         Store.CommitUpdates();
       },
       {"A", "X"}},
      {"everything committed",
       [this] {
         Store.GoTo("R2");
         Store.Edit("B");
         ApplyAll();
         Store.CommitUpdates();
       },
       {"X"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Case.Shorten();
    Store.GoTo("R3");
    Store.Edit("X");
    Calls.clear();
    ApplyAll();
    Store.ApplyUpdates();
    Names Applied;
    for (const Call& Each : Calls)
      Applied.push_back(Each.New);
    EXPECT_EQ(Applied, Case.Applied);
    EXPECT_FALSE(Store.GetUpdatesPending());
    Store.CommitUpdates();
    EXPECT_EQ(Store.UpdateList(), Names{});
    // Goes back to the four starting records so that each case's GoTo names exist again.
    Reload();
  }
}

// An insert that an apply has written is a row of the database: deleting it
// must reach the database too.
TEST_F(CachedUpdates, DeletingAnAppliedInsertQueuesADelete) {
  Store.SetToEnd();
  Store.Add("N");
  ApplyAll();
  Store.ApplyUpdates();
  Store.GoTo("N");
  // Unlike the unapplied insert in ADeletedInsertIsGoneCompletely, an applied insert gets a delete
  // item of its own rather than vanishing.
  Store.DeleteRecord();
  EXPECT_EQ(Store.GetUpdateStatus(), usDeleted);
  EXPECT_TRUE(Store.GetUpdatesPending());
  EXPECT_EQ(Store.UpdateList(), Names{"N"});
  EXPECT_EQ(Store.Visible(), Original);
  Calls.clear();
  Store.ApplyUpdates();
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Kind, ukDelete);
  EXPECT_EQ(Calls[0].Old, "N");
  // Committing the delete removes the record for good, so even the view of deleted records is
  // empty.
  Store.CommitUpdates();
  Store.SetUpdateRecordTypes(rtDeleted);
  EXPECT_EQ(Store.Visible(), Names{});
}

// Both applied items, a modify and a delete, become pending again and are offered once more.
TEST_F(CachedUpdates, RestoreUpdatesOffersAppliedRecordsAgain) {
  Store.GoTo("R1");
  Store.Edit("A");
  Store.GoTo("R2");
  Store.DeleteRecord();
  ApplyAll();
  Store.ApplyUpdates();
  EXPECT_FALSE(Store.GetUpdatesPending());
  Store.RestoreUpdates();
  EXPECT_TRUE(Store.GetUpdatesPending());
  Calls.clear();
  Store.ApplyUpdates();
  EXPECT_EQ(Calls.size(), 2u);
}

TEST_F(CachedUpdates, SwitchingCachedModeOffCancelsThePendingChanges) {
  Store.GoTo("R1");
  Store.Edit("A");
  Store.GoTo("R2");
  Store.DeleteRecord();
  Store.SetCachedUpdates(false);
  EXPECT_EQ(Store.Visible(), Original);
}

// An object value that counts its destruction.
class TCountedObject : public TDBObject {
public:
  // Keeps a reference to the caller's counter, so that counter must outlive the object.
  explicit TCountedObject(int& Destroyed) : FDestroyed(Destroyed) {}
  ~TCountedObject() override { ++FDestroyed; }

private:
  int& FDestroyed;
};

// A store with one object field whose values it frees with the record, as a
// driver with object columns does.
class TObjectStore : public TMemData {
public:
  TObjectStore() { Open(); }
  // A single object field that holds a raw pointer, so a record buffer is exactly one pointer
  // wide.
  void InternalInitFields() override {
    auto Field = std::make_unique<TFieldDesc>();
    Field->Name = Field->ActualName = "OBJ";
    Field->DataType = dtObject;
    Field->Size = sizeof(TDBObject*);
    Field->FieldNo = 1;
    Fields().Add(std::move(Field));
  }
  TDataTypes GetComplexFieldTypes() override { return TMemData::GetComplexFieldTypes() | ObjectDataTypes; }
  // Releases the object the buffer points at and zeroes the pointer, so a second free of the same
  // buffer finds null and does nothing.
  void FreeComplexFields(void* RecBuf, bool WithBlob) override {
    if (TDBObject* Object = Value(RecBuf)) Object->Release();
    std::memset(RecBuf, 0, sizeof(TDBObject*));
  }
  // Copies the pointer out byte by byte instead of casting the buffer, so the buffer need not be
  // aligned for a pointer.
  static TDBObject* Value(const void* RecBuf) {
    TDBObject* Object;
    std::memcpy(&Object, RecBuf, sizeof Object);
    return Object;
  }
  TDBObject* Current() {
    TRecBuf Rec(*this);
    GetRecord(Rec.Get());
    return Value(Rec.Get());
  }
};

TEST(CachedObjectValues, TheRollbackItemHoldsItsOwnReference) {
  // Runs once committing and once cancelling; in both runs the object that the edit replaced must
  // stay alive until the cache decides, and Close must free the remaining one, which makes two
  // destructions in all.
  for (bool Commit : {false, true}) {
    SCOPED_TRACE(Commit ? "commit" : "cancel");
    int Destroyed = 0;
    TObjectStore Store;
    TRecBuf Rec(Store);
    TDBObject* Before = new TCountedObject(Destroyed);
    Store.PutField(1, Rec.Get(), &Before);
    Store.AppendRecord(Rec.Get());
    Store.SetCachedUpdates(true);

    // An edit stores a new value and frees the one it replaced, as PostRecord
    // frees the copies EditRecord made.
    TDBObject* After = new TCountedObject(Destroyed);
    Store.PutField(1, Rec.Get(), &After);
    Store.UpdateRecord(Rec.Get());
    // Drops the test's own reference to Before, so only the rollback item should still hold it.
    Before->Release();
    EXPECT_EQ(Destroyed, 0) << "the rollback item keeps the old value alive";

    if (Commit) {
      TRecBuf NewBuf(Store), OldBuf(Store);
      // Commit applies before it drops items, so it needs the cache buffers and a handler that
      // answers uaApplied.
      Store.SetCacheRecBuf(NewBuf.Get(), OldBuf.Get());
      Store.OnApplyRecord = [](TUpdateKind, TUpdateAction& Action) { Action = uaApplied; };
      Store.CommitUpdates();
      EXPECT_EQ(Destroyed, 1);
      EXPECT_EQ(Store.Current(), After);
    } else {
      Store.CancelUpdates();
      EXPECT_EQ(Destroyed, 1);
      // The cancel puts Before back with a single reference, the one that the record now holds.
      EXPECT_EQ(Store.Current(), Before);
      EXPECT_EQ(Before->RefCount(), 1);
    }
    Store.Close();
    EXPECT_EQ(Destroyed, 2);
  }
}

} // namespace
