/*
 * Exercises the dataset framework through VectorDataSet, an in-memory table: state changes,
 * editing, navigation, bookmarks, filters, calculated and lookup fields, linked controls and the
 * hooks a subclass can override. Each test builds its own rows with MakePeople or AddColumn and
 * AddRow, opens the dataset and checks the events, states, current record and stored cells that
 * follow. EventLog records the dataset's events by name and is drained with Take between steps, so
 * each assertion sees only what the last step fired. WindowLink asks for several record buffers so
 * the ring of buffered records can be watched. Errors are compared by their text through
 * MessageOf.
 */
#include "tests/support/VectorDataSet.h"

#include "framework/base/Application.h"
#include "framework/data/DataSource.h"
#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A dataset of Count rows: ID 1..Count, NAME "n<ID>".
std::unique_ptr<VectorDataSet> MakePeople(int Count) {
  // The columns only describe the table; the ID and NAME field objects are made as default fields
  // when the dataset opens and are destroyed again when it closes.
  auto dataSet = std::make_unique<VectorDataSet>();
  dataSet->AddColumn("ID", ftInteger);
  dataSet->AddColumn("NAME", ftString, 10);
  for (int i = 1; i <= Count; ++i)
    dataSet->AddRow({i, "n" + std::to_string(i)});
  return dataSet;
}

// Reads the active record's ID through its field, so the result follows navigation, inserts and
// moves of the active buffer made through a link.
int CurrentId(TDataSet& DataSet) {
  return DataSet.FieldByName("ID")->AsInteger();
}

// Records the dataset's events by name, in order.
struct EventLog {
  std::vector<std::string> Events;

  // Each assignment replaces whatever handler the event already had. The outer lambda captures the
  // name, so one helper yields a distinct handler per event. Handlers push into this object, so
  // the log must outlive the dataset.
  void Attach(TDataSet& DataSet) {
    auto log = [this](const char* name) { return [this, name](TDataSet*) { Events.push_back(name); }; };
    DataSet.BeforeOpen = log("BeforeOpen");
    DataSet.AfterOpen = log("AfterOpen");
    DataSet.BeforeClose = log("BeforeClose");
    DataSet.AfterClose = log("AfterClose");
    DataSet.BeforeInsert = log("BeforeInsert");
    DataSet.AfterInsert = log("AfterInsert");
    DataSet.BeforeEdit = log("BeforeEdit");
    DataSet.AfterEdit = log("AfterEdit");
    DataSet.BeforePost = log("BeforePost");
    DataSet.AfterPost = log("AfterPost");
    DataSet.BeforeCancel = log("BeforeCancel");
    DataSet.AfterCancel = log("AfterCancel");
    DataSet.BeforeDelete = log("BeforeDelete");
    DataSet.AfterDelete = log("AfterDelete");
    DataSet.BeforeScroll = log("BeforeScroll");
    DataSet.AfterScroll = log("AfterScroll");
    DataSet.BeforeRefresh = log("BeforeRefresh");
    DataSet.AfterRefresh = log("AfterRefresh");
    DataSet.OnNewRecord = log("OnNewRecord");
  }
  // Returns the events since the last call and leaves the log empty, so the next assertion starts
  // from a clean list.
  std::vector<std::string> Take() { return std::exchange(Events, {}); }
};

// A link that asks for several buffers and remembers what it was told.
class WindowLink : public TDataLink {
public:
  // The count is set before linking, so the dataset grows its ring to this size as soon as the
  // link joins a source of an open dataset.
  explicit WindowLink(int Buffers) { SetBufferCount(Buffers); }
  int Changes = 0;
  std::vector<int> Scrolls;

protected:
  // Counts whole-view notifications, which are sent instead of scrolls when the dataset cannot
  // describe the change as a move.
  void DataSetChanged() override { ++Changes; }
  // Keeps each scroll distance in order, so a test can read the last move of the window.
  void DataSetScrolled(int Distance) override { Scrolls.push_back(Distance); }
};

using Strings = std::vector<std::string>;

} // namespace

// Opening lands on the first record, so AfterScroll follows AfterOpen; the two fields come from
// the two columns and are default fields, which Close removes.
TEST(DataSetStates, OpenAndCloseRunTheirEventsAndStates) {
  EventLog log; // outlives the dataset, whose destructor still fires events
  auto people = MakePeople(3);
  log.Attach(*people);
  EXPECT_EQ(people->State(), dsInactive);

  people->Open();
  EXPECT_EQ(log.Take(), (Strings{"BeforeOpen", "AfterOpen", "AfterScroll"}));
  EXPECT_EQ(people->State(), dsBrowse);
  EXPECT_TRUE(people->Bof());
  EXPECT_FALSE(people->Eof());
  EXPECT_EQ(people->FieldCount(), 2);
  EXPECT_TRUE(people->DefaultFields());

  people->Close();
  EXPECT_EQ(log.Take(), (Strings{"BeforeClose", "AfterClose"}));
  EXPECT_EQ(people->State(), dsInactive);
  EXPECT_EQ(people->FieldCount(), 0) << "default fields go with the cursor";
}

// With no rows the cursor is at both ends at once and fields read as null. The message has no name
// prefix because this dataset has no name, unlike the next test.
TEST(DataSetStates, AnEmptyDatasetIsAtBothEnds) {
  auto people = MakePeople(0);
  people->Open();
  EXPECT_TRUE(people->IsEmpty());
  EXPECT_TRUE(people->Bof());
  EXPECT_TRUE(people->Eof());
  EXPECT_TRUE(people->FieldByName("ID")->IsNull());
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { people->Delete(); }),
            "Cannot perform this operation on an empty dataset");
}

// After SetName every framework message starts with the dataset name and a colon. The checks run
// from a closed dataset, through one open in browse state, to edit state.
TEST(DataSetStates, MisuseIsRefusedWithTheFrameworkMessages) {
  auto people = MakePeople(2);
  people->SetName("People");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { people->Edit(); }),
            "People: Cannot perform this operation on a closed dataset");
  people->Open();
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { people->SetObjectView(true); }),
            "People: Cannot perform this operation on an open dataset");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { people->FieldByName("AGE"); }), "People: Field 'AGE' not found");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { people->FieldByName("NAME")->SetAsString("x"); }),
            "People: Dataset not in edit or insert mode");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { people->Post(); }), "People: Dataset not in edit or insert mode");

  // A read-only field still lets the dataset enter edit state; only the write to that field is
  // refused.
  people->FieldByName("NAME")->SetReadOnly(true);
  people->Edit();
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { people->FieldByName("NAME")->SetAsString("x"); }),
            "People: Field 'NAME' cannot be modified");
  // Cancel returns to browse, so the Edit below reaches the dataset-wide read-only check instead
  // of failing on state.
  people->Cancel();

  people->ReadOnly = true;
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { people->Edit(); }), "People: Cannot modify a read-only dataset");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { people->Append(); }),
            "People: Cannot modify a read-only dataset");
}

// The log is attached after Next, so the open and scroll events stay out of it. Modified is false
// right after Edit and true after the first write; OldValue still gives the value from before the
// edit.
TEST(DataSetEditing, EditAndPostStoreTheChangeInOrder) {
  EventLog log; // outlives the dataset, whose destructor still fires events
  auto people = MakePeople(3);
  people->Open();
  people->Next();
  log.Attach(*people);

  people->Edit();
  EXPECT_EQ(people->State(), dsEdit);
  EXPECT_FALSE(people->Modified());
  people->FieldByName("NAME")->SetAsString("Ana");
  EXPECT_TRUE(people->Modified());
  EXPECT_EQ(people->FieldByName("NAME")->OldValue(), Variant("n2"));
  people->Post();

  EXPECT_EQ(log.Take(), (Strings{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
  EXPECT_EQ(people->State(), dsBrowse);
  // Cell indexes rows from zero, so row 1 is the record with ID 2 that was edited.
  EXPECT_EQ(people->Cell(1, "NAME"), Variant("Ana"));
  EXPECT_EQ(CurrentId(*people), 2) << "the posted record stays current";
}

// Moving while in edit state first checks browse mode: an unmodified record is cancelled and a
// modified one posted, and only then do the scroll events fire.
TEST(DataSetEditing, CheckBrowseModePostsOnlyAModifiedRecord) {
  EventLog log; // outlives the dataset, whose destructor still fires events
  auto people = MakePeople(2);
  people->Open();
  log.Attach(*people);

  people->Edit();
  people->Next(); // unmodified: cancelled
  EXPECT_EQ(log.Take(), (Strings{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "BeforeScroll",
                                 "AfterScroll"}));
  people->Edit();
  people->FieldByName("NAME")->SetAsString("Bia");
  people->Prior(); // modified: posted
  EXPECT_EQ(log.Take(),
            (Strings{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}));
  EXPECT_EQ(people->Cell(1, "NAME"), Variant("Bia"));
  EXPECT_EQ(CurrentId(*people), 1);
}

// Insert fires BeforeScroll before OnNewRecord and AfterScroll last because the new record becomes
// current. Posted at row 1, it pushes ID 2 down to row 2 and Next then reaches it.
TEST(DataSetEditing, InsertPutsTheRecordBeforeTheCurrentOne) {
  EventLog log; // outlives the dataset, whose destructor still fires events
  auto people = MakePeople(3);
  people->Open();
  people->Next();
  log.Attach(*people);

  people->Insert();
  EXPECT_EQ(log.Take(),
            (Strings{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
  EXPECT_EQ(people->State(), dsInsert);
  EXPECT_TRUE(people->FieldByName("ID")->IsNull());
  people->FieldByName("ID")->SetAsInteger(10);
  people->Post();

  ASSERT_EQ(people->RowCount(), 4);
  EXPECT_EQ(people->Cell(1, "ID"), Variant(10));
  EXPECT_EQ(people->Cell(2, "ID"), Variant(2));
  EXPECT_EQ(CurrentId(*people), 10);
  people->Next();
  EXPECT_EQ(CurrentId(*people), 2);
}

// ExpectedIndex is the zero-based row of the new record: appending to three rows gives row 3, and
// either kind of add to an empty table gives row 0. RecNo is one-based, hence the plus one.
TEST(DataSetEditing, AppendAndInsertIntoAnEmptyDatasetAddTheRecord) {
  struct Case {
    const char* Name;
    int Rows;
    bool Append;
    int ExpectedIndex;
  };
  for (Case c : {Case{"append", 3, true, 3}, Case{"insert into empty", 0, false, 0},
                 Case{"append to empty", 0, true, 0}}) {
    SCOPED_TRACE(c.Name);
    auto people = MakePeople(c.Rows);
    people->Open();
    if (c.Append)
      people->Append();
    else
      people->Insert();
    people->FieldByName("ID")->SetAsInteger(99);
    people->Post();
    ASSERT_EQ(people->RowCount(), c.Rows + 1);
    EXPECT_EQ(people->Cell(c.ExpectedIndex, "ID"), Variant(99));
    EXPECT_EQ(CurrentId(*people), 99);
    EXPECT_EQ(people->RecNo(), c.ExpectedIndex + 1);
  }
}

// Cancelling a new record removes it without posting and makes ID 3 current again, whether it came
// from Insert or Append; the insert events are drained first so only the cancel pair is checked.
TEST(DataSetEditing, CancelOfAnInsertRestoresTheFormerRecord) {
  EventLog log; // outlives the dataset, whose destructor still fires events
  auto people = MakePeople(3);
  people->Open();
  people->Last();
  log.Attach(*people);

  people->Insert();
  log.Take();
  people->Cancel();
  EXPECT_EQ(log.Take(), (Strings{"BeforeCancel", "AfterCancel"}));
  EXPECT_EQ(people->RowCount(), 3);
  EXPECT_EQ(CurrentId(*people), 3);
  people->Append();
  people->Cancel();
  EXPECT_EQ(CurrentId(*people), 3);
}

// Deleting the first of IDs 1, 2, 3 makes ID 2 current. Deleting the last of the remaining 2, 3
// falls back to the prior record, ID 2, and deleting that empties the table.
TEST(DataSetEditing, DeleteMovesToTheNextRecordOrThePriorAtTheEnd) {
  EventLog log; // outlives the dataset, whose destructor still fires events
  auto people = MakePeople(3);
  people->Open();
  log.Attach(*people);

  people->Delete();
  EXPECT_EQ(log.Take(), (Strings{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
  EXPECT_EQ(CurrentId(*people), 2);
  people->Last();
  people->Delete();
  EXPECT_EQ(CurrentId(*people), 2);
  people->Delete();
  EXPECT_TRUE(people->IsEmpty());
}

// The failed Post leaves the dataset in insert state, so the field can still be filled and posted.
// This dataset has no name, so the message has no prefix.
TEST(DataSetEditing, RequiredFieldsMustHaveAValueBeforePost) {
  auto people = std::make_unique<VectorDataSet>();
  people->AddColumn("ID", ftInteger, 0, true);
  people->Open();
  people->Append();
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { people->Post(); }), "Field 'ID' must have a value");
  EXPECT_EQ(people->State(), dsInsert);
  people->FieldByName("ID")->SetAsInteger(1);
  people->Post();
  EXPECT_EQ(people->RowCount(), 1);
}

// A key the database assigns stays null in the record posted; only the field so
// marked escapes the check.
TEST(DataSetEditing, AFieldTheDatabaseAssignsMayBeNullAtPost) {
  auto people = std::make_unique<VectorDataSet>();
  people->AddColumn("ID", ftInteger, 0, true);
  people->AddColumn("NAME", ftString, 10, true);
  people->Open();
  // Set after Open because FieldByName needs the field objects that opening creates.
  people->FieldByName("ID")->SetAssignedByServer(true);
  people->Append();
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { people->Post(); }), "Field 'NAME' must have a value");
  people->FieldByName("NAME")->SetAsString("Ana");
  people->Post();
  EXPECT_EQ(people->RowCount(), 1);
  // The row was stored with ID still null.
  EXPECT_TRUE(people->Cell(0, "ID").IsNull());
}

// The error events: fail raises the error, abort raises the silent abort, retry calls
// the hook again until it succeeds or the handler gives up.
TEST(DataSetEditing, ErrorEventsDecideWhatAFailedOperationDoes) {
  // Failures is how many times the dataset's hook fails before it succeeds. With retry and two
  // failures the handler runs twice and the third attempt succeeds, giving done. With fail or
  // abort the first failure ends the call.
  struct Case {
    const char* Operation;
    TDataAction Action;
    int Failures;
    const char* Outcome;
  };
  const Case cases[] = {
      {"edit", daFail, 1, "edit refused"},     {"edit", daAbort, 1, "abort"},  {"edit", daRetry, 2, "done"},
      {"post", daFail, 1, "post refused"},     {"post", daAbort, 1, "abort"},  {"post", daRetry, 3, "done"},
      {"delete", daFail, 1, "delete refused"}, {"delete", daRetry, 2, "done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Operation) + " " + std::to_string(c.Action));
    auto people = MakePeople(2);
    people->Open();
    std::string op = c.Operation;
    int calls = 0;
    // Captures the case by reference and sets the same action on every call, so retry keeps
    // retrying until the hook stops failing.
    TDataSetErrorEvent handler = [&](TDataSet*, EDatabaseError&, TDataAction& action) {
      ++calls;
      action = c.Action;
    };
    std::function<void()> run;
    if (op == "edit") {
      people->EditFailures = c.Failures;
      people->OnEditError = handler;
      run = [&] { people->Edit(); };
    } else if (op == "post") {
      // Post needs edit state and a change, so both are set up before the failure count, and the
      // Edit here is not counted against the edit hook.
      people->Edit();
      people->FieldByName("NAME")->SetAsString("x");
      people->PostFailures = c.Failures;
      people->OnPostError = handler;
      run = [&] { people->Post(); };
    } else {
      people->DeleteFailures = c.Failures;
      people->OnDeleteError = handler;
      run = [&] { people->Delete(); };
    }
    std::string outcome = "done";
    try {
      run();
    } catch (const EAbort&) {
      outcome = "abort";
    } catch (const EDatabaseError& e) {
      outcome = e.Message();
    }
    EXPECT_EQ(outcome, c.Outcome);
    // In every case the handler runs once per failure: retry cases reach their count before
    // succeeding, others stop at the first.
    EXPECT_EQ(calls, c.Failures);
  }
}

// The backward loop ends on record 1 with Bof set. MoveBy returns the distance actually moved:
// from record 1 only 3 steps of the 10 are possible, leaving Eof set on record 4; then minus 2
// reaches record 2.
TEST(DataSetNavigation, MovesThroughTheRecordsBothWays) {
  auto people = MakePeople(4);
  people->Open();
  std::vector<int> seen;
  for (; !people->Eof(); people->Next())
    seen.push_back(CurrentId(*people));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
  seen.clear();
  for (people->Last(); !people->Bof(); people->Prior())
    seen.push_back(CurrentId(*people));
  EXPECT_EQ(seen, (std::vector<int>{4, 3, 2, 1}));

  EXPECT_EQ(people->MoveBy(10), 3);
  EXPECT_TRUE(people->Eof());
  EXPECT_EQ(people->MoveBy(-2), -2);
  EXPECT_EQ(CurrentId(*people), 2);
  EXPECT_EQ(people->RecNo(), 2);
  EXPECT_EQ(people->RecordCount(), 4);
}

// The ring grows to the five buffers the link asks for and opening fetches five rows. Moving
// within them fetches nothing; each step past the end fetches one, so ten steps from record 5 make
// 15 fetches and keep the active buffer in the last slot.
TEST(DataSetNavigation, TheRingHoldsAsManyRecordsAsTheWidestLinkAsks) {
  auto people = MakePeople(20);
  TDataSource source(nullptr);
  source.SetDataSet(people.get());
  WindowLink grid(5);
  grid.SetDataSource(&source);
  people->Open();

  EXPECT_EQ(people->BufferCount(), 5);
  EXPECT_EQ(people->BufferedRecords(), 5);
  EXPECT_EQ(people->Fetches, 5);

  // Inside the ring nothing is fetched; past its end one record per step.
  people->MoveBy(4);
  EXPECT_EQ(people->Fetches, 5);
  EXPECT_EQ(grid.ActiveRecord(), 4);
  for (int i = 0; i < 10; ++i)
    people->Next();
  EXPECT_EQ(people->Fetches, 15);
  EXPECT_EQ(CurrentId(*people), 15);
  EXPECT_EQ(grid.ActiveRecord(), 4);
  EXPECT_EQ(grid.Scrolls.back(), 1) << "the window moved one record toward the end";

  // The window's rows are the records before the active one.
  std::vector<int> rows;
  // SetActiveRecord moves the field buffer, so the active slot is saved and restored around the
  // walk over the window.
  int active = grid.ActiveRecord();
  for (int row = 0; row < grid.RecordCount(); ++row) {
    grid.SetActiveRecord(row);
    rows.push_back(CurrentId(*people));
  }
  grid.SetActiveRecord(active);
  EXPECT_EQ(rows, (std::vector<int>{11, 12, 13, 14, 15}));

  // Last refills the ring with 16 to 20, active in slot 4. Moving six back to 14 goes before the
  // ring's first record, so the window starts at the cursor and slot 0 is active.
  people->Last();
  EXPECT_EQ(grid.ActiveRecord(), 4);
  EXPECT_EQ(CurrentId(*people), 20);
  people->MoveBy(-6);
  EXPECT_EQ(CurrentId(*people), 14);
  EXPECT_EQ(grid.ActiveRecord(), 0);
}

// Resync after GotoBookmark rebuilds the ring around the cursor: with five buffers, active slot 2
// leaves two records on each side of ID 10. SetCell changes row 9 behind the dataset, and Refresh
// rereads it without moving the window.
TEST(DataSetNavigation, ResyncCentresOnTheCursorAndRefreshShowsNewValues) {
  auto people = MakePeople(20);
  TDataSource source(nullptr);
  source.SetDataSet(people.get());
  WindowLink grid(5);
  grid.SetDataSource(&source);
  people->Open();
  people->MoveBy(9);
  TDataSetBookmark tenth = people->GetBookmark();
  people->First();

  people->GotoBookmark(tenth);
  EXPECT_EQ(CurrentId(*people), 10);
  EXPECT_EQ(people->ActiveRecord(), 2) << "exact and centred";

  people->SetCell(9, "NAME", "changed");
  people->Refresh();
  EXPECT_EQ(people->FieldByName("NAME")->AsString(), "changed");
  EXPECT_EQ(people->ActiveRecord(), 2);
}

// A bookmark is four bytes here. Bookmarks compare by row order, and deleting the record makes its
// bookmark invalid. A record being inserted has no stored row, so its bookmark is empty.
TEST(DataSetNavigation, BookmarksReturnToTheirRecord) {
  auto people = MakePeople(5);
  people->Open();
  people->MoveBy(3);
  TDataSetBookmark fourth = people->GetBookmark();
  ASSERT_EQ(fourth.size(), 4u);
  people->First();
  TDataSetBookmark first = people->GetBookmark();
  EXPECT_TRUE(people->BookmarkValid(fourth.data()));
  EXPECT_LT(people->CompareBookmarks(first.data(), fourth.data()), 0);

  people->GotoBookmark(fourth);
  EXPECT_EQ(CurrentId(*people), 4);
  people->Delete();
  EXPECT_FALSE(people->BookmarkValid(fourth.data()));
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { people->GotoBookmark(fourth); }), "Record not found");

  people->Insert();
  EXPECT_TRUE(people->GetBookmark().empty()) << "a new record has no bookmark yet";
}

// The handler is set before Open but only filters once SetFiltered is on. Switching the filter on
// or off leaves the cursor on the first visible record, which is why the loop starts at ID 2 and
// ID 1 is current afterwards.
TEST(DataSetFilters, TheFilterEventHidesRecords) {
  auto people = MakePeople(6);
  people->SetOnFilterRecord(
      [](TDataSet* dataSet, bool& accept) { accept = dataSet->FieldByName("ID")->AsInteger() % 2 == 0; });
  people->Open();
  EXPECT_EQ(CurrentId(*people), 1) << "not filtered yet";

  people->SetFiltered(true);
  std::vector<int> seen;
  for (; !people->Eof(); people->Next())
    seen.push_back(CurrentId(*people));
  EXPECT_EQ(seen, (std::vector<int>{2, 4, 6}));

  people->SetFiltered(false);
  EXPECT_EQ(CurrentId(*people), 1);
}

// Because fields exist before Open, no default fields are made: the NAME column gets no field and
// the dataset has the three fields built here. TWICE is calculated in OnCalcFields; TITLE looks up
// the names row whose CODE equals ID and is null when there is none, as for ID 3.
TEST(DataSetCalculatedFields, CalculatedAndLookupFieldsFollowTheRecord) {
  auto names = std::make_unique<VectorDataSet>();
  names->AddColumn("CODE", ftInteger);
  names->AddColumn("TITLE", ftString, 10);
  names->AddRow({1, "one"});
  names->AddRow({2, "two"});
  names->Open();

  TComponent owner(nullptr);
  auto people = MakePeople(0);
  people->AddRow({1, "a"});
  people->AddRow({2, "b"});
  people->AddRow({3, "c"});
  auto* id = new TIntegerField(&owner);
  id->SetFieldName("ID");
  id->SetDataSet(people.get());
  auto* twice = new TIntegerField(&owner);
  twice->SetFieldName("TWICE");
  twice->SetFieldKind(fkCalculated);
  twice->SetDataSet(people.get());
  auto* title = new TStringField(&owner);
  title->SetFieldName("TITLE");
  title->SetSize(10);
  title->SetFieldKind(fkLookup);
  title->SetLookupDataSet(names.get());
  title->SetKeyFields("ID");
  title->SetLookupKeyFields("CODE");
  title->SetLookupResultField("TITLE");
  title->SetDataSet(people.get());
  people->OnCalcFields = [&](TDataSet*) { twice->SetAsInteger(id->AsInteger() * 2); };

  people->Open();
  EXPECT_FALSE(people->DefaultFields());
  // A calculated field has no column behind it, so its field number is below 1.
  EXPECT_LT(twice->FieldNo(), 1);
  EXPECT_EQ(twice->AsInteger(), 2);
  EXPECT_EQ(title->AsString(), "one");
  people->Next();
  EXPECT_EQ(twice->AsInteger(), 4);
  EXPECT_EQ(title->AsString(), "two");
  people->Next();
  EXPECT_TRUE(title->IsNull()) << "no record with code 3";

  people->Edit();
  id->SetAsInteger(1);
  EXPECT_EQ(twice->AsInteger(), 2) << "recalculated as the record changes";
  EXPECT_EQ(title->AsString(), "one");
  people->Cancel();
  people->Close();
  EXPECT_EQ(people->FieldCount(), 3) << "persistent fields stay";
}

// DisableControls nests: the first EnableControls only lowers the count, and the second sends a
// single change notification for both moves instead of scrolls. The counters are reset after Open
// because opening already notified the link.
TEST(DataSetControls, DisableControlsHoldsNotificationsBackUntilEnabled) {
  auto people = MakePeople(5);
  TDataSource source(nullptr);
  source.SetDataSet(people.get());
  WindowLink link(1);
  link.SetDataSource(&source);
  people->Open();
  link.Changes = 0;
  link.Scrolls.clear();

  people->DisableControls();
  people->DisableControls();
  EXPECT_TRUE(people->ControlsDisabled());
  people->Next();
  people->Last();
  people->EnableControls();
  EXPECT_EQ(link.Changes + static_cast<int>(link.Scrolls.size()), 0);
  people->EnableControls();
  EXPECT_EQ(link.Changes, 1) << "one change for everything that happened";
  EXPECT_TRUE(link.Scrolls.empty());
  EXPECT_EQ(link.ActiveRecord(), 0);
}

// InsertRecord and AppendRecord fill and post the record in one call, so AfterInsert and
// AfterScroll are not fired and the dataset ends in browse state.
TEST(DataSetEditing, InsertRecordAndAppendRecordAddWithoutTheInsertState) {
  EventLog log; // outlives the dataset, whose destructor still fires events
  auto people = MakePeople(3);
  people->Open();
  people->Next();
  log.Attach(*people);

  people->InsertRecord({10, "ten"});
  EXPECT_EQ(log.Take(), (Strings{"BeforeInsert", "BeforeScroll", "OnNewRecord", "BeforePost", "AfterPost"}));
  EXPECT_EQ(people->State(), dsBrowse);
  EXPECT_EQ(people->Cell(1, "ID"), Variant(10));
  EXPECT_EQ(CurrentId(*people), 10);

  // A null Variant leaves NAME null. The appended record ends current with Eof set.
  people->AppendRecord({11, Variant()});
  ASSERT_EQ(people->RowCount(), 5);
  EXPECT_EQ(people->Cell(4, "ID"), Variant(11));
  EXPECT_TRUE(people->Cell(4, "NAME").IsNull());
  EXPECT_EQ(CurrentId(*people), 11);
  EXPECT_TRUE(people->Eof());
}

// The form owns the dataset. Open during loading is held back and takes effect at EndLoading.
TEST(DataSetStates, ActiveSetWhileLoadingOpensWhenLoaded) {
  TComponent form(nullptr);
  auto* people = new VectorDataSet(&form);
  people->AddColumn("ID", ftInteger);
  form.BeginLoading();
  people->Open();
  EXPECT_FALSE(people->Active());
  form.EndLoading();
  EXPECT_TRUE(people->Active());
}

// The base dataset has no field class for ftCursor, so Open fails after the ID field is made; the
// failure removes that field and leaves the dataset closed.
TEST(DataSetStates, AFailedOpenLeavesNoFieldsBehind) {
  VectorDataSet data;
  data.AddColumn("ID", ftInteger);
  data.AddColumn("C", ftCursor);
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { data.Open(); }), "Field 'C' is of an unknown type");
  EXPECT_FALSE(data.Active());
  EXPECT_EQ(data.FieldCount(), 0) << "the fields made before the failure are gone";
}

TEST(DataSetNavigation, ANewRecordKeepsItsPlaceInTheRing) {
  auto people = MakePeople(8);
  TDataSource source(nullptr);
  source.SetDataSet(people.get());
  WindowLink grid(3);
  grid.SetDataSource(&source);
  people->Open();
  people->MoveBy(4); // the ring holds 3, 4, 5 with 5 active
  auto rows = [&] {
    std::vector<int> ids;
    int active = grid.ActiveRecord();
    for (int row = 0; row < grid.RecordCount(); ++row) {
      grid.SetActiveRecord(row);
      ids.push_back(people->FieldByName("ID")->IsNull() ? 0 : CurrentId(*people));
    }
    grid.SetActiveRecord(active);
    return ids;
  };
  ASSERT_EQ(rows(), (std::vector<int>{3, 4, 5}));

  people->Insert();
  EXPECT_EQ(rows(), (std::vector<int>{3, 4, 0}));
  // More buffers while inserting: the records after the new one come back.
  grid.SetBufferCount(5);
  EXPECT_EQ(rows(), (std::vector<int>{3, 4, 0, 5, 6}));
  people->FieldByName("ID")->SetAsInteger(99);
  people->Post();
  EXPECT_EQ(rows(), (std::vector<int>{3, 4, 99, 5, 6}));
  EXPECT_EQ(people->Cell(4, "ID"), Variant(99));
}

namespace {

// Shows cursor columns, which the base cannot, as text fields of its own class.
class CursorField : public TStringField {
public:
  using TStringField::TStringField;
};

// Returns a factory for each field type: ftCursor columns get CursorField, every other type goes
// to the base, so ID still becomes a TIntegerField.
class CursorDataSet : public VectorDataSet {
protected:
  TFieldClass GetFieldClass(TFieldType FieldType) override {
    if (FieldType == ftCursor) return [](TComponent* owner) -> TField* { return new CursorField(owner); };
    return VectorDataSet::GetFieldClass(FieldType);
  }
};

} // namespace

TEST(DataSetHooks, ADatasetChoosesTheFieldClassOfAType) {
  CursorDataSet data;
  data.AddColumn("ID", ftInteger);
  data.AddColumn("C", ftCursor);
  data.Open();
  EXPECT_NE(dynamic_cast<TIntegerField*>(data.FieldByName("ID")), nullptr);
  EXPECT_NE(dynamic_cast<CursorField*>(data.FieldByName("C")), nullptr);
  // The field class is a string field, but the field keeps the column's ftCursor type.
  EXPECT_EQ(data.FieldByName("C")->DataType(), ftCursor);
}

// InternalHandleException must be called while an exception is being handled; it passes it to the
// application's handler. The previous handler is put back before the checks so other tests keep
// their own.
TEST(DataSetHooks, UnhandledErrorsGoToTheApplicationsHandler) {
  std::string shown;
  TExceptionHandler previous =
      SetExceptionHandler([&](std::exception_ptr error) { shown = ExceptionMessage(error); });
  VectorDataSet data;
  try {
    throw EDatabaseError("lost");
  } catch (...) {
    data.InternalHandleException();
  }
  SetExceptionHandler(previous);
  EXPECT_EQ(shown, "lost");
}
