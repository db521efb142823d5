// How the filter arrives at its verdicts: numbers compared where the record
// holds them, as the variant rules compare them; and the verdicts the record
// store keeps for each record, which must follow every change of what they
// depend on (the record's values, the text, the options), while the filter
// event is still asked every time.

#include "framework/base/Variant.h"
#include "tests/dacore/LooseRecords.h"
#include "tests/dacore/MemDataSetFixture.h"
#include "tests/dacore/TestRecordStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Three records of every number type, read by their width and sign:
//
//   record  S (smallint)  W (word)  B (largeint)  K (integer)  F (float)
//     1        -5          65535     5000000000       3           2.5
//     2       null          null        null         null         null
//     3         7              1          -1          -3          -0.5
class NumberRecords : public TLooseRecords {
public:
  NumberRecords() {
    OpenWithRecords(3);
    const Variant Values[][5] = {{-5, 65535, 5000000000LL, 3, 2.5}, {}, {7, 1, -1LL, -3, -0.5}};
    for (int Record : {0, 2})
      for (int Field = 1; Field <= 5; ++Field)
        PutFieldAsVariant(Field, Records()[Record], Values[Record][Field - 1]);
  }

protected:
  void InternalInitFields() override {
    AddField("S", dtSmallint, 2);
    AddField("W", dtWord, 2);
    AddField("B", dtLargeint, 8);
    AddField("K", dtInteger, 4);
    AddField("F", dtFloat, 8);
  }
};

TEST(FilterNumbers, CompareAsTheVariantRulesDo) {
  const struct {
    const char* Text;
    const char* Verdicts;
  } Cases[] = {
      {"S < 0", "+--"},    {"W > 60000", "+--"},  {"B > 4294967296", "+--"}, {"B < 0", "--+"},
      {"K < 3.5", "+-+"},  {"3.5 > K", "+-+"},    {"K = 3.0", "+--"},        {"3 = K", "+--"},
      {"K <> 3", "-++"},   {"K >= 3", "+--"},     {"F >= 2.5", "+--"},       {"F <= 2.5", "+-+"},
      {"2.5 <= F", "+--"}, {"F > 2.4999", "+--"}, {"S <= 7", "+-+"},         {"W = 1", "--+"},
      {"K = NULL", "-+-"}, {"S <> NULL", "+-+"},  {"F < K", "+--"},          {"K > F", "+--"},
  };
  NumberRecords Data;
  for (const auto& Case : Cases) {
    Data.SetFilterText(Case.Text);
    EXPECT_EQ(Data.Verdicts(), Case.Verdicts) << Case.Text;
  }
}

// A new filter judges every record of a record store in one pass, with the
// comparison chosen once: each operator, either way round, each width of
// number read as what it is, and a null as a NaN that only "<>" lets through.
TEST(FilterNumbers, AWholeStoreIsJudgedAsEachRecordIs) {
  class TNumberStore : public TMemData {
  public:
    void InternalInitFields() override {
      AddTestField(Fields(), "ID", dtInteger, 4);
      AddTestField(Fields(), "K", dtInteger, 4);
      AddTestField(Fields(), "F", dtFloat, 8);
      AddTestField(Fields(), "S", dtSmallint, 2);
      AddTestField(Fields(), "W", dtWord, 2);
      AddTestField(Fields(), "B", dtLargeint, 8);
    }
  };
  TNumberStore Store;
  Store.Open();
  const Variant Rows[][6] = {{1, 3, 2.5, -5, 65535, 5000000000LL},
                             {2, Null(), Null(), Null(), Null(), Null()},
                             {3, -3, -0.5, 7, 1, -1LL},
                             {4, 10, 1.0, 0, 0, 0LL}};
  for (const auto& Row : Rows) {
    TRecBuf Rec(Store);
    Store.InitRecord(Rec.Get());
    for (int Field = 1; Field <= 6; ++Field)
      Store.PutFieldAsVariant(Field, Rec.Get(), Row[Field - 1]);
    Store.AppendRecord(Rec.Get());
  }
  const struct {
    const char* Text;
    std::vector<int> Ids;
  } Cases[] = {
      {"K = 3", {1}},      {"K <> 3", {2, 3, 4}}, {"K > 0", {1, 4}},     {"K < 3", {3}},
      {"K >= 3", {1, 4}},  {"K <= 3", {1, 3}},    {"0 < K", {1, 4}},     {"3 >= K", {1, 3}},
      {"F > 0.5", {1, 4}}, {"F <> 1", {1, 2, 3}}, {"0 > F", {3}},        {"F <= 1", {3, 4}},
      {"S < 0", {1}},      {"W > 60000", {1}},    {"W <> 1", {1, 2, 4}}, {"B > 4294967296", {1}},
      {"B < 0", {3}},      {"B = 0", {4}},
  };
  for (const auto& Case : Cases) {
    Store.SetFilterText(Case.Text);
    Store.FilterUpdated();
    std::vector<int> Ids;
    TRecBuf Rec(Store);
    Store.SetToBegin();
    for (Store.GetNextRecord(Rec.Get()); !Store.GetEOF(); Store.GetNextRecord(Rec.Get()))
      Ids.push_back(static_cast<int>(Store.GetFieldAsVariant(1, Rec.Get()).AsInteger()));
    EXPECT_EQ(Ids, Case.Ids) << Case.Text;
    EXPECT_EQ(Store.GetRecordCount(), static_cast<std::int32_t>(Case.Ids.size())) << Case.Text;
  }
}

// The names navigation shows, walked forward only: unlike Visible, it does not
// hold the store to a record count that only FilterUpdated recomputes.
Names Walk(TTestRecordStore& Store) {
  Names Result;
  TRecBuf Rec(Store);
  Store.SetToBegin();
  for (Store.GetNextRecord(Rec.Get()); !Store.GetEOF(); Store.GetNextRecord(Rec.Get()))
    Result.push_back(Store.NameIn(Rec.Get()));
  return Result;
}

class FilterVerdicts : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* Name : {"Ana", "Bia", "ana", "Caio"})
      Store.Add(Name);
    Store.SetFilterText("NAME = 'ana'");
    Store.FilterUpdated();
    ASSERT_EQ(Walk(Store), (Names{"ana"}));
  }

  TTestRecordStore Store;
};

TEST_F(FilterVerdicts, OptionsSetOnTheStoreApplyAtTheNextWalk) {
  Store.FilterCaseInsensitive = true;
  EXPECT_EQ(Walk(Store), (Names{"Ana", "ana"}));
  Store.FilterCaseInsensitive = false;
  Store.SetFilterText("NAME = 'a*'");
  EXPECT_EQ(Walk(Store), (Names{"ana"}));
  Store.FilterNoPartialCompare = true;
  EXPECT_EQ(Walk(Store), Names{});
}

TEST_F(FilterVerdicts, AnEditedRecordIsJudgedByItsNewValues) {
  Store.GoTo("ana");
  Store.Edit("Bia");
  EXPECT_EQ(Store.Visible(), Names{});
  Store.SetFilterText("NAME = 'Bia'");
  Store.FilterUpdated();
  EXPECT_EQ(Store.Visible(), (Names{"Bia", "Bia"}));
}

// The verdicts carry a 16-bit stamp of the filter they were made under: after
// 65535 filter changes the count comes round to the stamp of the verdicts kept
// for "ana", which must not come back into force.
TEST_F(FilterVerdicts, NoVerdictSurvivesTheFilterGenerationsComingRoundAgain) {
  for (int i = 0; i < 65534; ++i)
    Store.SetFilterText(i % 2 == 0 ? "NAME = 'Caio'" : "NAME = 'ana'");
  Store.SetFilterText("NAME = 'Caio'");
  EXPECT_EQ(Walk(Store), (Names{"Caio"}));
}

// Cached updates put records back as they were: the verdict follows them back.
TEST(FilterVerdictsCached, RecordsPutBackAreJudgedAgain) {
  TPeopleDataSet DataSet;
  DataSet.Open();
  DataSet.Add("Ana", 30);
  DataSet.Add("Bia", 17);
  DataSet.SetCachedUpdates(true);
  DataSet.SetFilter("AGE > 20");
  DataSet.SetFiltered(true);
  DataSet.First();
  DataSet.Edit();
  DataSet.FieldByName("AGE")->SetAsInteger(10);
  DataSet.Post();
  EXPECT_EQ(DataSet.Names(), Names{});
  DataSet.CancelUpdates();
  EXPECT_EQ(DataSet.Names(), (Names{"Ana"}));
  EXPECT_EQ(DataSet.RecordCount(), 1);
}

// The filter event's answer may depend on anything; it is never kept.
TEST(FilterVerdictsEvent, TheFilterEventIsAskedOnEveryWalk) {
  TPeopleDataSet DataSet;
  DataSet.Open();
  DataSet.Add("Ana", 30);
  DataSet.Add("Bia", 17);
  int Limit = 20;
  DataSet.SetOnFilterRecord(
      [&Limit](TDataSet* Sender, bool& Accept) { Accept = Sender->FieldByName("AGE")->AsInteger() > Limit; });
  DataSet.SetFilter("AGE > 0");
  DataSet.SetFiltered(true);
  EXPECT_EQ(DataSet.Names(), (Names{"Ana"}));
  Limit = 10;
  EXPECT_EQ(DataSet.Names(), (Names{"Ana", "Bia"}));
}

} // namespace
