// Filters of the dataset over the record store: by expression text and by the
// filter event, their options, and FindFirst / FindNext / FindPrior / FindLast.

#include "tests/dacore/MemDataSetFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Four records, in this order: Ana 30, Bia 17, ana 41, Caio 25. Two names differ only in case, so
// the case options have something to tell apart, and the ages fall on both sides of 20 and 25.
class MemDataSetFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    DataSet.Open();
    DataSet.Add("Ana", 30);
    DataSet.Add("Bia", 17);
    DataSet.Add("ana", 41);
    DataSet.Add("Caio", 25);
    DataSet.First();
  }

  TPeopleDataSet DataSet;
};

TEST_F(MemDataSetFilterTest, FilterTextAppliesOnlyWhileFiltered) {
  int Scrolls = 0;
  DataSet.AfterScroll = [&](TDataSet*) { ++Scrolls; };
  // With Filtered still false, the text is only stored, so all four records still count.
  DataSet.SetFilter("AGE > 20");
  EXPECT_EQ(DataSet.RecordCount(), 4);
  // Switching the filter on moves the dataset to its first visible record, which fires AfterScroll
  // exactly once.
  DataSet.SetFiltered(true);
  EXPECT_EQ(Scrolls, 1);
  // AGE > 20 keeps Ana 30, ana 41 and Caio 25, and drops Bia 17.
  EXPECT_EQ(DataSet.Names(), (Names{"Ana", "ana", "Caio"}));
  EXPECT_EQ(DataSet.RecordCount(), 3);
  // While the filter is on, a new text takes effect at once, with no need to switch Filtered
  // again.
  DataSet.SetFilter("AGE < 20");
  EXPECT_EQ(DataSet.Names(), (Names{"Bia"}));
  // An empty text hides nothing, even with Filtered still true.
  DataSet.SetFilter("");
  EXPECT_EQ(DataSet.RecordCount(), 4);
  DataSet.SetFilter("AGE > 40");
  // Switching the filter off shows every record again but keeps the text for the next time.
  DataSet.SetFiltered(false);
  EXPECT_EQ(DataSet.RecordCount(), 4);
  EXPECT_EQ(DataSet.Filter(), "AGE > 40");
}

TEST_F(MemDataSetFilterTest, AFilterTextThatDoesNotParseChangesNothing) {
  DataSet.SetFilter("AGE > 20");
  DataSet.SetFiltered(true);
  // "AGE >" is an incomplete comparison, so it throws; the old text and the three records it
  // showed stay as they were.
  EXPECT_ANY_THROW(DataSet.SetFilter("AGE >"));
  EXPECT_EQ(DataSet.Filter(), "AGE > 20");
  EXPECT_EQ(DataSet.RecordCount(), 3);
}

// Neither switching the filters on nor a search with them may leave the filter
// event hiding records behind a text that failed.
TEST_F(MemDataSetFilterTest, ATextThatDoesNotParseInstallsNoFilter) {
  // The event on its own would hide Bia, so any hiding seen below would come from the event.
  DataSet.SetOnFilterRecord(
      [](TDataSet* Sender, bool& Accept) { Accept = Sender->FieldByName("AGE")->AsInteger() > 20; });
  DataSet.SetFilter("AGE >");
  // The text is parsed when the filter is switched on; the failure leaves Filtered false, and the
  // event does not hide records either.
  EXPECT_ANY_THROW(DataSet.SetFiltered(true));
  EXPECT_FALSE(DataSet.Filtered());
  EXPECT_EQ(DataSet.Names(), (Names{"Ana", "Bia", "ana", "Caio"}));

  // A search uses the same text, so it fails the same way and leaves the view unfiltered.
  EXPECT_ANY_THROW(DataSet.FindFirst());
  EXPECT_EQ(DataSet.Names(), (Names{"Ana", "Bia", "ana", "Caio"}));
}

TEST_F(MemDataSetFilterTest, OptionsReachTheExpression) {
  // Comparison is case-sensitive by default, so 'ana' matches only the lower-case record.
  DataSet.SetFilter("NAME = 'ana'");
  DataSet.SetFiltered(true);
  EXPECT_EQ(DataSet.Names(), (Names{"ana"}));
  // Changing the options re-evaluates the current text straight away: Ana now matches as well.
  DataSet.SetFilterOptions(foCaseInsensitive);
  EXPECT_EQ(DataSet.Names(), (Names{"Ana", "ana"}));
  // With partial compare allowed, the '*' matches any tail, so 'a*' takes Ana and ana, ignoring
  // case.
  DataSet.SetFilter("NAME = 'a*'");
  EXPECT_EQ(DataSet.Names(), (Names{"Ana", "ana"}));
  // With foNoPartialCompare the '*' no longer acts as a wildcard, so no name matches and the
  // dataset shows as empty.
  DataSet.SetFilterOptions(foCaseInsensitive | foNoPartialCompare);
  EXPECT_TRUE(DataSet.Names().empty());
  EXPECT_TRUE(DataSet.IsEmpty());
}

TEST_F(MemDataSetFilterTest, TheFilterEventSeesEachRecordInFilterState) {
  std::vector<TDataSetState> States;
  // The event logs the dataset state at each call, so the test can check it once filtering is
  // done.
  DataSet.SetOnFilterRecord([&](TDataSet* Sender, bool& Accept) {
    States.push_back(Sender->State());
    // AGE >= 25 accepts Ana 30, ana 41 and Caio 25, and rejects Bia 17.
    Accept = Sender->FieldByName("AGE")->AsInteger() >= 25;
  });
  EXPECT_EQ(DataSet.RecordCount(), 4);
  DataSet.SetFiltered(true);
  EXPECT_EQ(DataSet.Names(), (Names{"Ana", "ana", "Caio"}));
  ASSERT_FALSE(States.empty());
  for (TDataSetState State : States)
    EXPECT_EQ(State, dsFilter);
  // Once the records have been filtered, the dataset is back in browse state.
  EXPECT_EQ(DataSet.State(), dsBrowse);

  // With a text added to the event, only Caio shows.
  DataSet.SetFilter("NAME = 'Caio'");
  EXPECT_EQ(DataSet.Names(), (Names{"Caio"}));
  // With no event and an empty text, all four records show even though Filtered is still on.
  DataSet.SetOnFilterRecord(nullptr);
  DataSet.SetFilter("");
  EXPECT_EQ(DataSet.RecordCount(), 4);
}

TEST_F(MemDataSetFilterTest, ARecordEditedOutOfTheFilterLeavesIt) {
  DataSet.SetFilter("AGE > 20");
  DataSet.SetFiltered(true);
  // The first visible record is Ana 30; at age 10 it fails AGE > 20, so after Post it drops out of
  // the view.
  DataSet.First();
  DataSet.Edit();
  DataSet.FieldByName("AGE")->SetAsInteger(10);
  DataSet.Post();
  EXPECT_EQ(DataSet.Names(), (Names{"ana", "Caio"}));
}

TEST_F(MemDataSetFilterTest, AFilterSetWhileClosedAppliesAtOpen) {
  // The text and the flag are both set while the dataset is closed; they take effect on records
  // added after Open.
  DataSet.Close();
  DataSet.SetFilter("AGE < 20");
  DataSet.SetFiltered(true);
  DataSet.Open();
  EXPECT_TRUE(DataSet.IsEmpty()); // an in-memory store opens empty
  DataSet.Add("Davi", 12);
  DataSet.Add("Eva", 50);
  // Davi 12 passes AGE < 20 and Eva 50 does not.
  EXPECT_EQ(DataSet.Names(), (Names{"Davi"}));
}

TEST_F(MemDataSetFilterTest, FindRecordSearchesWithTheFilterWhileShowingEverything) {
  // Filtered stays false: the Find methods search with the text, while normal navigation still
  // shows every record.
  DataSet.SetFilter("AGE > 20");
  struct Step {
    bool (TDataSet::*Find)();
    bool Found;
    std::string Name;
  };
  // Trace: the first match is Ana 30; FindNext skips Bia 17 and lands on ana, then on Caio; a
  // further FindNext finds nothing and stays on Caio; FindPrior goes back to ana; FindLast returns
  // to Caio.
  const Step Steps[] = {
      {&TDataSet::FindFirst, true, "Ana"}, {&TDataSet::FindNext, true, "ana"},
      {&TDataSet::FindNext, true, "Caio"}, {&TDataSet::FindNext, false, "Caio"},
      {&TDataSet::FindPrior, true, "ana"}, {&TDataSet::FindLast, true, "Caio"},
  };
  for (const Step& S : Steps) {
    EXPECT_EQ((DataSet.*S.Find)(), S.Found) << S.Name;
    EXPECT_EQ(DataSet.Found(), S.Found);
    EXPECT_EQ(DataSet.Name(), S.Name);
  }
  // None of the searches turned the filter on.
  EXPECT_EQ(DataSet.RecordCount(), 4);
  // Caio is the last record, so Next hits Eof, and Prior then moves to ana, the record before it.
  DataSet.Next();
  EXPECT_TRUE(DataSet.Eof());
  DataSet.Prior();
  EXPECT_EQ(DataSet.Name(), "ana");
}

TEST_F(MemDataSetFilterTest, FindRecordWithTheFilterEvent) {
  // The event accepts only Bia, and Filtered is never switched on.
  DataSet.SetOnFilterRecord(
      [](TDataSet* Sender, bool& Accept) { Accept = Sender->FieldByName("NAME")->AsString() == "Bia"; });
  EXPECT_EQ(DataSet.RecordCount(), 4);
  // FindLast searches from the end and stops at Bia; RecNo counts all four records, so Bia is
  // number 2.
  EXPECT_TRUE(DataSet.FindLast());
  EXPECT_EQ(DataSet.Name(), "Bia");
  EXPECT_EQ(DataSet.RecNo(), 2);
  // No record before Bia passes the event, so FindPrior reports false.
  EXPECT_FALSE(DataSet.FindPrior());
}

} // namespace
