/*
 * Tests the dataset component over the recording driver: defaults, fetch settings, execution and
 * preparation, macros and parameters, fetching to the end, record counts, master-detail links,
 * lost connections and provider statements. Table builds a one-integer-column result that a test
 * stores under its SQL text in Driver.Results, so opening that SQL yields those rows. The fixture
 * connects before attaching the dataset and clears the log, so log checks see only the dataset's
 * own driver calls. MasterDetailTest adds a master over M, links it through a data source to the
 * detail's :ID, and reads each detail run back from Driver.Executes.
 */
#include "tests/dacore/RecordingDriver.h"
#include "tests/dacore/TestDAConnection.h"

#include "dataaccess/core/CRAccess.h"
#include "dataaccess/core/DBAccess.h"
#include "framework/base/Exceptions.h"
#include "framework/data/DataSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using Ids = std::vector<std::string>;

// The single column is an integer of size 4; each value becomes a one-field row, in the given
// order.
TRecordingResult Table(const char* Column, std::vector<int> Values) {
  TRecordingResult Result{{{Column, dtInteger, 4}}, {}};
  for (int Value : Values)
    Result.Rows.push_back({Variant(Value)});
  return Result;
}

// A dataset on a connected connection; the log starts empty.
class DADataSetTest : public ::testing::Test {
protected:
  // Connecting first means the dataset joins an open connection.
  DADataSetTest() {
    Connection.SetLoginPrompt(false);
    Connection.Connect();
    DataSet.SetConnection(&Connection);
    Driver.Log.clear();
  }

  // Driver refers into Shared and Connection is built from Shared, so these members must stay in
  // this order.
  std::shared_ptr<TRecordingDriver> Shared = std::make_shared<TRecordingDriver>();
  TRecordingDriver& Driver = *Shared;
  TTestConnection Connection{Shared};
  TDADataSet DataSet{nullptr};
};

// Without a connection the dataset has no record set and cannot modify data.
TEST(DADataSet, ANewDataSetHasItsDefaults) {
  TDADataSet DataSet(nullptr);
  EXPECT_EQ(DataSet.FetchRows(), 25);
  EXPECT_TRUE(DataSet.AutoCommit());
  // RowsProcessed is -1 before any statement runs; a row-returning open also leaves -1, as the
  // master-detail test checks.
  EXPECT_EQ(DataSet.RowsProcessed(), -1);
  EXPECT_FALSE(DataSet.FetchAll());
  EXPECT_FALSE(DataSet.UniDirectional());
  EXPECT_EQ(DataSet.RefreshOptions(), 0u);
  EXPECT_TRUE(DataSet.Options().RequiredFields());
  EXPECT_TRUE(DataSet.Options().StrictUpdate());
  EXPECT_TRUE(DataSet.Options().TrimFixedChar());
  EXPECT_FALSE(DataSet.Options().NumberRange());
  EXPECT_FALSE(DataSet.Options().QueryRecCount());
  EXPECT_FALSE(DataSet.Options().ReturnParams());
  EXPECT_EQ(DataSet.IRecordSet(), nullptr);
  EXPECT_FALSE(DataSet.CanModify());
}

TEST(DADataSet, OpeningWithoutAConnectionFails) {
  TDADataSet DataSet(nullptr);
  DataSet.SQL().SetText("SELECT ID FROM T");
  try {
    DataSet.Open();
    FAIL() << "opened";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Connection is not defined");
  }
}

// Bounds are 1 and 10000 inclusive; each case starts again from 25, so a refused value must leave
// 25 and an empty log.
TEST_F(DADataSetTest, FetchRowsOutsideOneToTenThousandIsRefused) {
  struct Case {
    int Value;
    bool Accepted;
  };
  // The cases sit on each side of both bounds: 0 and 1, 10000 and 10001.
  const Case Cases[] = {{0, false}, {1, true}, {10000, true}, {10001, false}};
  for (const Case& Each : Cases) {
    DataSet.SetFetchRows(25);
    Driver.Log.clear();
    if (Each.Accepted) {
      DataSet.SetFetchRows(Each.Value);
      EXPECT_EQ(DataSet.FetchRows(), Each.Value);
      // An accepted value reaches the record set at once as one SetProp call.
      EXPECT_EQ(Driver.Log, Calls{"rs.SetProp prFetchRows " + std::to_string(Each.Value)});
      continue;
    }
    try {
      DataSet.SetFetchRows(Each.Value);
      ADD_FAILURE() << Each.Value << " accepted";
    } catch (const EDatabaseError& E) {
      EXPECT_EQ(E.Message(), "FetchRows must be 1..10000");
    }
    EXPECT_EQ(DataSet.FetchRows(), 25);
    EXPECT_TRUE(Driver.Log.empty());
  }
}

// Setting one option clears the other, and each change reaches the driver: true, then false when
// FetchAll is set, then true again.
TEST_F(DADataSetTest, FetchAllAndUniDirectionalExcludeEachOther) {
  DataSet.SetUniDirectional(true);
  DataSet.SetFetchAll(true);
  EXPECT_FALSE(DataSet.UniDirectional());
  DataSet.SetUniDirectional(true);
  EXPECT_FALSE(DataSet.FetchAll());
  EXPECT_EQ(Driver.Calls("rs.SetProp prUniDirectional"),
            (Calls{"rs.SetProp prUniDirectional true", "rs.SetProp prUniDirectional false",
                   "rs.SetProp prUniDirectional true"}));
}

// A row-returning statement opens the dataset and stays prepared until Close.
TEST_F(DADataSetTest, ExecuteOpensAStatementThatReturnsRows) {
  Driver.Results["SELECT ID FROM T"] = Table("ID", {1, 2});
  DataSet.SQL().SetText("SELECT ID FROM T");
  DataSet.Execute();
  EXPECT_TRUE(DataSet.Active());
  EXPECT_EQ(DataSet.FieldByName("ID")->AsInteger(), 1);
  EXPECT_TRUE(DataSet.Prepared());
  DataSet.Close();
  EXPECT_FALSE(DataSet.Prepared());
}

// Any other statement is prepared, run once and unprepared; RowsProcessed comes from the driver
// result and AfterExecute receives true.
TEST_F(DADataSetTest, ExecutePreparesExecutesAndUnpreparesAnyOtherStatement) {
  Driver.Result.RowsProcessed = 4;
  DataSet.SQL().SetText("DELETE FROM T WHERE ID > :ID");
  DataSet.ParamByName("ID")->SetAsInteger(5);
  bool Reported = false;
  DataSet.AfterExecute = [&](TPersistent*, bool Result) { Reported = Result; };
  Driver.Log.clear();
  DataSet.Execute();
  EXPECT_FALSE(DataSet.Active());
  EXPECT_EQ(DataSet.RowsProcessed(), 4);
  EXPECT_TRUE(Reported);
  EXPECT_FALSE(DataSet.Prepared());
  EXPECT_EQ(Driver.Executes.back().Param("ID").AsInteger(), 5);
  EXPECT_EQ(Driver.Calls("cmd.Prepare").size(), 1u);
  EXPECT_EQ(Driver.Calls("cmd.Execute").size(), 1u);
  EXPECT_EQ(Driver.Calls("cmd.UnPrepare").size(), 1u);
}

// Only a preparation made by Execute itself is undone after a failure; one made by Prepare
// survives it.
TEST_F(DADataSetTest, AFailedExecuteKeepsOnlyThePreparationTheUserMade) {
  DataSet.SQL().SetText("DELETE FROM T");
  Driver.FailOn("cmd.Execute", 942, "ORA-00942: table or view does not exist");
  EXPECT_THROW(DataSet.Execute(), EDAError);
  EXPECT_FALSE(DataSet.Prepared()) << "prepared by the execute that failed";
  DataSet.Execute();
  EXPECT_FALSE(DataSet.Prepared()) << "the next execute prepares for itself again";

  DataSet.Prepare();
  Driver.FailOn("cmd.Execute", 942, "ORA-00942: table or view does not exist");
  EXPECT_THROW(DataSet.Execute(), EDAError);
  EXPECT_TRUE(DataSet.Prepared()) << "prepared by the user";
}

// While the command reports csExecuting, Execute returns without reaching the driver.
TEST_F(DADataSetTest, ExecuteWhileTheCommandStillRunsDoesNothing) {
  DataSet.SQL().SetText("DELETE FROM T");
  static_cast<TRecordingCommand*>(DataSet.ICommand())->SetCursorState(csExecuting);
  DataSet.Execute();
  EXPECT_TRUE(Driver.Executes.empty());
}

// &T is replaced in the text sent to the driver, which gets a trailing line break; :ID is left for
// the driver.
TEST_F(DADataSetTest, MacrosAndParametersAreTheInternalStatementsOwn) {
  DataSet.SQL().SetText("SELECT * FROM &T WHERE ID = :ID");
  DataSet.Macros().MacroByName("T")->SetValue("EMP");
  EXPECT_EQ(DataSet.FinalSQL(), "SELECT * FROM EMP WHERE ID = :ID\n");
  EXPECT_EQ(DataSet.ICommand()->SQL(), DataSet.FinalSQL());
  // The dataset's Params are the internal command's own collection, not a copy.
  EXPECT_EQ(&DataSet.Params(), &DataSet.Command()->Params());
  EXPECT_EQ(DataSet.ParamCount(), 1);
}

// With 10 rows per fetch, Last keeps fetching until all 30 rows are held rather than stopping at
// the first 10.
TEST_F(DADataSetTest, LastReachesTheLastRowOfTheStatementNotOfTheRowsFetchedSoFar) {
  std::vector<int> Values;
  for (int i = 1; i <= 30; ++i)
    Values.push_back(i);
  Driver.Results["SELECT ID FROM T"] = Table("ID", Values);
  DataSet.SQL().SetText("SELECT ID FROM T");
  DataSet.SetFetchRows(10);
  DataSet.Open();
  DataSet.Last();
  EXPECT_EQ(DataSet.FieldByName("ID")->AsInteger(), 30);
  EXPECT_EQ(DataSet.RecordCount(), 30);
  DataSet.Prior();
  EXPECT_EQ(DataSet.FieldByName("ID")->AsInteger(), 29);
  // The second Last is checked against this count: with every row held, it fetches nothing more.
  const int Fetches = Driver.CountOf("rs.Fetch");
  DataSet.Last();
  EXPECT_EQ(DataSet.FieldByName("ID")->AsInteger(), 30);
  EXPECT_EQ(Driver.CountOf("rs.Fetch"), Fetches) << "nothing is left to fetch";
}

// With QueryRecCount the server tells the count before every row is fetched.
class TCountingDataSet : public TDADataSet {
public:
  using TDADataSet::TDADataSet;
  // The fixed 100 differs from the 30 rows, so the test can tell the queried count from the count
  // of rows held.
  int GetRecCount() override { return 100; }
};

// With QueryRecCount the count is 100 until the last row is fetched and 30 afterwards; without it
// the count is the 10 rows of the first fetch.
TEST_F(DADataSetTest, QueryRecCountGivesTheServersCountUntilAllRowsAreFetched) {
  std::vector<int> Ids;
  for (int i = 1; i <= 30; ++i)
    Ids.push_back(i);
  Driver.Results["SELECT ID FROM T"] = Table("ID", Ids);
  TCountingDataSet Counting(nullptr);
  Counting.SetConnection(&Connection);
  Counting.SetFetchRows(10);
  Counting.SQL().SetText("SELECT ID FROM T");
  Counting.Options().SetQueryRecCount(true);
  Counting.Open();
  EXPECT_EQ(Counting.RecordCount(), 100);
  while (!Counting.Eof())
    Counting.Next();
  EXPECT_EQ(Counting.RecordCount(), 30);

  Counting.Close();
  Counting.Options().SetQueryRecCount(false);
  Counting.Open();
  EXPECT_EQ(Counting.RecordCount(), 10);
}

// A master over M (column ID) and a detail whose :ID follows it.
class MasterDetailTest : public DADataSetTest {
protected:
  MasterDetailTest() {
    Master.SetConnection(&Connection);
    Master.SQL().SetText("SELECT ID FROM M");
    Source.SetDataSet(&Master);
    DataSet.SQL().SetText("SELECT * FROM D WHERE M_ID = :ID AND K = :OTHER");
    // OTHER is set by hand so the tests can check that following the master leaves it alone.
    DataSet.ParamByName("OTHER")->SetAsInteger(5);
    DataSet.SetDataSource(&Source);
  }

  // The :ID of every run of the detail, as text ("" for null).
  std::vector<std::string> DetailIds() {
    // Only runs whose text contains "FROM D" are detail runs; the master's own runs are skipped.
    std::vector<std::string> Ids;
    for (const TRecordingExecute& Each : Driver.Executes)
      if (Each.SQL.find("FROM D") != std::string::npos) Ids.push_back(VarToStr(Each.Param("ID")));
    return Ids;
  }

  TDADataSet Master{nullptr};
  TDataSource Source{nullptr};
};

// Master rows 1, 1, 2: the move to the second row keeps 1, so the detail is not run again; the
// move to the third runs it with 2.
TEST_F(MasterDetailTest, TheDetailRunsAgainOnlyWhenTheMastersValueChanges) {
  Driver.Results["SELECT ID FROM M"] = Table("ID", {1, 1, 2});
  Master.Open();
  DataSet.Open();
  EXPECT_EQ(DetailIds(), Ids{"1"});
  Master.Next();
  EXPECT_EQ(DetailIds(), Ids{"1"});
  Master.Next();
  EXPECT_EQ(DetailIds(), (Ids{"1", "2"}));
  EXPECT_EQ(DataSet.ParamByName("OTHER")->AsInteger(), 5);
  EXPECT_EQ(DataSet.ParamByName("ID")->ParamType(), ptInput);
  EXPECT_EQ(DataSet.RowsProcessed(), -1);
}

TEST_F(MasterDetailTest, TheDetailFollowsAMasterThatInsertsClosesAndReopens) {
  Driver.Results["SELECT ID FROM M"] = Table("ID", {1, 2});
  Master.SetLocalUpdate(true);
  Master.Open();
  DataSet.Open();
  // A new master row has no key yet: its details are none.
  Master.Insert();
  // Insert runs the detail with a null :ID, which reads as "".
  EXPECT_EQ(DetailIds(), (Ids{"1", ""}));
  Master.FieldByName("ID")->SetAsInteger(3);
  Master.Post();
  EXPECT_EQ(DetailIds(), (Ids{"1", "", "3"}));
  EXPECT_TRUE(DataSet.Active());

  // Closing the master leaves the detail open; reopening moves to the first row and runs the
  // detail with 1.
  Master.Close();
  EXPECT_TRUE(DataSet.Active()) << "the details stay as they were";
  Master.Open();
  EXPECT_EQ(DetailIds(), (Ids{"1", "", "3", "1"}));
  EXPECT_EQ(DataSet.ParamByName("ID")->AsInteger(), 1);
}

// The refused link leaves the master without a data source.
TEST_F(MasterDetailTest, AMasterThatFeedsBackIsRefused) {
  TDataSource DetailSource(nullptr);
  DetailSource.SetDataSet(&DataSet);
  try {
    Master.SetDataSource(&DetailSource);
    FAIL() << "circular link accepted";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Circular datalinks are not allowed");
  }
  EXPECT_EQ(Master.DataSource(), nullptr);
}

// Losing the connection both closes and unprepares the dataset.
TEST_F(DADataSetTest, ALostConnectionClosesTheDataSet) {
  Driver.Results["SELECT ID FROM T"] = Table("ID", {1});
  DataSet.SQL().SetText("SELECT ID FROM T");
  DataSet.Open();
  Connection.Disconnect();
  EXPECT_FALSE(DataSet.Active());
  EXPECT_FALSE(DataSet.Prepared());
}

TEST_F(DADataSetTest, ProviderStatementsNumberOnlyThePlaceholdersOutsideLiteralsAndComments) {
  struct Case {
    const char* Given;
    const char* Sent;
  };
  // Each ? outside quotes and comments becomes :1, :2 in order; a ? inside a literal or a comment
  // is left as it is and is not counted.
  const Case Cases[] = {
      {"UPDATE T SET A = ? WHERE ID = ?", "UPDATE T SET A = :1 WHERE ID = :2"},
      {"UPDATE T SET A = '?' WHERE ID = ?", "UPDATE T SET A = '?' WHERE ID = :1"},
      {"UPDATE T /* why? */ SET A = ?", "UPDATE T /* why? */ SET A = :1"},
      {"UPDATE T SET A = ? -- why?", "UPDATE T SET A = :1 -- why?"},
  };
  TParams Values;
  Values.CreateParam(ftString, "A", ptInput)->SetAsString("x");
  Values.CreateParam(ftInteger, "ID", ptInput)->SetAsInteger(7);
  Driver.Result.RowsProcessed = 1;
  for (const Case& Each : Cases) {
    // The return value is the driver's RowsProcessed; Values are passed by position, so the first
    // placeholder always gets "x".
    EXPECT_EQ(DataSet.PSExecuteStatement(Each.Given, Values), 1);
    const TRecordingExecute& Sent = Driver.Executes.back();
    EXPECT_EQ(Sent.SQL, std::string(Each.Sent) + "\n");
    EXPECT_EQ(Sent.Param("1").AsString(), "x") << Each.Given;
  }
  // Only the first statement has two placeholders, so its second one carries ID 7.
  EXPECT_EQ(Driver.Executes.front().Param("2").AsInteger(), 7);
}

} // namespace
