// The dataset over the record store with a window of several record buffers,
// as a grid keeps it: inserts, deletes and cancelled inserts at both ends and in
// the middle leave the window on consecutive records around the right one.

#include "tests/dacore/MemDataSetFixture.h"

#include "framework/data/DataSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class WindowLink : public TDataLink {
public:
  explicit WindowLink(int Buffers) { SetBufferCount(Buffers); }

  // The names in the window, in order, and the active one.
  Strings Shown(std::string& Active) {
    Strings Names;
    const int Current = ActiveRecord();
    for (int i = 0; i < RecordCount(); ++i) {
      SetActiveRecord(i);
      Names.push_back(DataSet()->FieldByName("NAME")->AsString());
    }
    SetActiveRecord(Current);
    Active = Names.at(static_cast<std::size_t>(Current));
    return Names;
  }
};

class MemDataSetRing : public ::testing::Test {
protected:
  MemDataSetRing() {
    Source.SetDataSet(&DataSet);
    Window.SetDataSource(&Source);
    DataSet.Open();
    for (const char* Name : {"A", "B", "C", "D", "E"})
      DataSet.Add(Name);
  }

  void InsertBefore(const std::string& Name, bool Post) {
    DataSet.GoTo(Name);
    DataSet.Insert();
    DataSet.FieldByName("NAME")->SetAsString("N");
    Post ? DataSet.Post() : DataSet.Cancel();
  }
  void Append(bool Post) {
    DataSet.Append();
    DataSet.FieldByName("NAME")->SetAsString("N");
    Post ? DataSet.Post() : DataSet.Cancel();
  }

  TPeopleDataSet DataSet;
  TDataSource Source{nullptr};
  WindowLink Window{3};
};

TEST_F(MemDataSetRing, TheWindowFollowsInsertsDeletesAndCancels) {
  const Strings Stored = {"A", "B", "C", "D", "E"};
  const struct {
    const char* Name;
    std::function<void()> Action;
    Strings Records; // all of them, in order, afterwards
    std::string Active;
  } Cases[] = {
      {"insert first", [&] { InsertBefore("A", true); }, {"N", "A", "B", "C", "D", "E"}, "N"},
      {"insert in the middle", [&] { InsertBefore("C", true); }, {"A", "B", "N", "C", "D", "E"}, "N"},
      {"append", [&] { Append(true); }, {"A", "B", "C", "D", "E", "N"}, "N"},
      {"cancel an insert first", [&] { InsertBefore("A", false); }, Stored, "A"},
      {"cancel an insert in the middle", [&] { InsertBefore("C", false); }, Stored, "C"},
      {"cancel an append", [&] { Append(false); }, Stored, "E"},
      {"delete the first",
       [&] {
         DataSet.GoTo("A");
         DataSet.Delete();
       },
       {"B", "C", "D", "E"},
       "B"},
      {"delete in the middle",
       [&] {
         DataSet.GoTo("C");
         DataSet.Delete();
       },
       {"A", "B", "D", "E"},
       "D"},
      {"delete the last",
       [&] {
         DataSet.GoTo("E");
         DataSet.Delete();
       },
       {"A", "B", "C", "D"},
       "D"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Case.Action();
    std::string Active;
    const Strings Shown = Window.Shown(Active);
    EXPECT_EQ(Active, Case.Active);
    EXPECT_EQ(DataSet.Name(), Case.Active);
    ASSERT_EQ(Shown.size(), 3u);
    // Consecutive records of the dataset, the active one among them.
    const auto Start = std::search(Case.Records.begin(), Case.Records.end(), Shown.begin(), Shown.end());
    EXPECT_NE(Start, Case.Records.end()) << "window " << Shown[0] << Shown[1] << Shown[2];
    EXPECT_EQ(DataSet.RecordCount(), static_cast<int>(Case.Records.size()));
    EXPECT_EQ(DataSet.Names(), Case.Records);

    DataSet.Close();
    DataSet.Open();
    for (const std::string& Name : Stored)
      DataSet.Add(Name);
  }
}

} // namespace
