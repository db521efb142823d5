/*
 * Tests how TDataSource relays a dataset's notifications to TDataLink objects and how links act
 * back on the dataset. RecordingLink writes each override it receives as a short string, so a test
 * can check the exact sequence one dataset operation produces and drain it with Take. MakeNames
 * gives a three-row table with one NAME column. The tests cover state, scroll and record
 * notifications, control text taken at Post, AutoEdit, disabling a source, buffer counts set by
 * the widest link, detaching when either side is destroyed, and IsLinkedTo through master
 * datasets.
 */
#include "tests/support/VectorDataSet.h"

#include "framework/data/DataSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Writes down every notification it gets, by name.
class RecordingLink : public TDataLink {
public:
  std::vector<std::string> Calls;
  std::vector<std::string> Take() { return std::exchange(Calls, {}); }
  // Text UpdateData writes into the field, as an edit control would.
  std::string Pending;

protected:
  void ActiveChanged() override { Calls.push_back(Active() ? "active" : "inactive"); }
  void EditingChanged() override { Calls.push_back(Editing() ? "editing" : "browsing"); }
  void DataSetChanged() override { Calls.push_back("changed"); }
  void DataSetScrolled(int Distance) override { Calls.push_back("scrolled " + std::to_string(Distance)); }
  // A null field means the whole record changed and is logged as the word with an empty name.
  void RecordChanged(TField* Field) override {
    Calls.push_back("record " + (Field ? Field->FieldName() : ""));
  }
  void CheckBrowseMode() override { Calls.push_back("check"); }
  // Runs during Post; an empty Pending leaves the record as it is.
  void UpdateData() override {
    Calls.push_back("update");
    if (!Pending.empty()) DataSet()->FieldByName("NAME")->SetAsString(Pending);
  }
};

std::unique_ptr<VectorDataSet> MakeNames() {
  auto data = std::make_unique<VectorDataSet>();
  data->AddColumn("NAME", ftString, 10);
  for (const char* name : {"a", "b", "c"})
    data->AddRow({name});
  return data;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(DataLinks, LinksFollowTheDatasetsStateAndRecords) {
  auto data = MakeNames();
  TDataSource source(nullptr);
  source.SetDataSet(data.get());
  RecordingLink link;
  link.SetDataSource(&source);
  EXPECT_FALSE(link.Active());

  data->Open();
  EXPECT_EQ(link.Take(), (Strings{"active"}));
  data->Next();
  // Each move first asks the link to check browse mode. Next one record on reports a scroll of 1,
  // while First reports a full change.
  EXPECT_EQ(link.Take(), (Strings{"check", "scrolled 1"}));
  data->First();
  EXPECT_EQ(link.Take(), (Strings{"check", "changed"}));

  data->Edit();
  // Entering edit state notifies the editing change, then a record change with no particular
  // field.
  EXPECT_EQ(link.Take(), (Strings{"check", "editing", "record "}));
  data->FieldByName("NAME")->SetAsString("z");
  EXPECT_EQ(link.Take(), (Strings{"record NAME"}));
  data->Post();
  // Post first collects the controls' data, then checks browse mode, then reports the return to
  // browsing and a full change.
  EXPECT_EQ(link.Take(), (Strings{"update", "check", "browsing", "changed"}));

  data->Close();
  EXPECT_EQ(link.Take(), (Strings{"inactive"}));
}

TEST(DataLinks, PostTakesThePendingTextOfTheControls) {
  auto data = MakeNames();
  TDataSource source(nullptr);
  source.SetDataSet(data.get());
  RecordingLink link;
  link.SetDataSource(&source);
  data->Open();
  data->Edit();
  link.Pending = "typed";
  data->Post();
  EXPECT_EQ(data->Cell(0, "NAME"), Variant("typed"));
  EXPECT_EQ(link.Take().back(), "changed") << "the link's own change is not echoed while it updates";
}

TEST(DataLinks, EditGoesThroughTheSourcesAutoEdit) {
  auto data = MakeNames();
  TDataSource source(nullptr);
  source.SetDataSet(data.get());
  RecordingLink link;
  link.SetDataSource(&source);
  data->Open();

  // With AutoEdit off the link's Edit returns false and leaves the dataset in browse state; with
  // it on the dataset enters edit state.
  source.SetAutoEdit(false);
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(data->State(), dsBrowse);
  source.SetAutoEdit(true);
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(data->State(), dsEdit);
}

// State changes count opening, disabling and enabling, so three by the end. While disabled, the
// link is inactive, the source reports dsInactive and the move raises no data change.
TEST(DataLinks, ADisabledSourceShowsAnInactiveDataset) {
  auto data = MakeNames();
  TDataSource source(nullptr);
  int stateChanges = 0;
  source.OnStateChange = [&](TPersistent*) { ++stateChanges; };
  int dataChanges = 0;
  source.OnDataChange = [&](TPersistent*, TField*) { ++dataChanges; };
  source.SetDataSet(data.get());
  RecordingLink link;
  link.SetDataSource(&source);
  data->Open();
  EXPECT_EQ(source.State(), dsBrowse);
  EXPECT_EQ(stateChanges, 1);

  source.SetEnabled(false);
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(source.State(), dsInactive);
  data->Next();
  EXPECT_EQ(dataChanges, 0);
  source.SetEnabled(true);
  EXPECT_TRUE(link.Active());
  data->Next();
  EXPECT_EQ(dataChanges, 1);
  EXPECT_EQ(stateChanges, 3);
}

// A link asking for ten buffers grows the open dataset's ring, which fills only as many as the
// three rows. When the link is destroyed the ring shrinks to one buffer and the cursor stays on
// "a".
TEST(DataLinks, TheDatasetKeepsTheBuffersItsWidestLinkNeeds) {
  auto data = MakeNames();
  TDataSource source(nullptr);
  source.SetDataSet(data.get());
  data->Open();
  EXPECT_EQ(data->BufferCount(), 1);
  {
    RecordingLink grid;
    grid.SetBufferCount(10);
    grid.SetDataSource(&source);
    EXPECT_EQ(data->BufferCount(), 10);
    EXPECT_EQ(data->BufferedRecords(), 3) << "the open dataset filled the new buffers";
    EXPECT_EQ(grid.RecordCount(), 3);
  }
  EXPECT_EQ(data->BufferCount(), 1);
  EXPECT_EQ(data->BufferedRecords(), 1);
  EXPECT_EQ(data->FieldByName("NAME")->AsString(), "a");
}

// Destroying the source detaches the link and tells it the data went inactive. Destroying the
// dataset clears the source's dataset and leaves the link inactive.
TEST(DataLinks, EndsOfLifeDetachBothSides) {
  RecordingLink link;
  auto data = MakeNames();
  {
    TDataSource source(nullptr);
    source.SetDataSet(data.get());
    link.SetDataSource(&source);
    data->Open();
    link.Take();
  }
  EXPECT_EQ(link.DataSource(), nullptr);
  EXPECT_EQ(link.Take(), (Strings{"inactive"}));

  TDataSource source(nullptr);
  source.SetDataSet(data.get());
  link.SetDataSource(&source);
  data.reset();
  EXPECT_EQ(source.DataSet(), nullptr);
  EXPECT_FALSE(link.Active());
}

namespace {

// A dataset that takes its master's records through a data source.
class DetailDataSet : public VectorDataSet {
public:
  TDataSource* Master = nullptr;
  // Returns the master source, which IsLinkedTo follows upward from a source's dataset.
  TDataSource* GetDataSource() override { return Master; }
};

} // namespace

// IsLinkedTo is true for the source's own dataset and for any dataset above it through masters,
// never for one below it or outside the chain.
TEST(DataLinks, IsLinkedToFollowsTheChainOfMasters) {
  DetailDataSet top, middle, bottom;
  TDataSource topSource(nullptr), middleSource(nullptr);
  topSource.SetDataSet(&top);
  middleSource.SetDataSet(&middle);
  middle.Master = &topSource;

  EXPECT_TRUE(middleSource.IsLinkedTo(&middle));
  EXPECT_TRUE(middleSource.IsLinkedTo(&top)) << "top feeds middle";
  EXPECT_FALSE(topSource.IsLinkedTo(&middle));
  EXPECT_FALSE(middleSource.IsLinkedTo(&bottom));
}
