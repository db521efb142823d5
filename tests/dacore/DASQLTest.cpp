/*
 * Tests the SQL statement component over the recording driver: joining and leaving a connection,
 * preparing again on another connection, macro expansion, parameter rebuilding, date parameters,
 * preparation around execute, overlapping and failing executes, output values, and statements the
 * connection makes. Command casts the component's driver command to TRecordingCommand, so tests
 * can read the text and parameters it received and complete it by hand. The fixture connects
 * before attaching the statement and clears the log, so log checks see only the statement's own
 * driver calls.
 */
#include "tests/dacore/RecordingDriver.h"
#include "tests/dacore/TestDAConnection.h"

#include "dataaccess/core/CRAccess.h"
#include "dataaccess/core/DBAccess.h"
#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// A statement component on a connected connection; the log starts empty.
class DASQLTest : public ::testing::Test {
protected:
  DASQLTest() {
    Connection.SetLoginPrompt(false);
    Connection.Connect();
    SQL.SetConnection(&Connection);
    Driver.Log.clear();
  }

  // The cast holds only while the statement's command comes from the recording driver, as it does
  // on the fixture's connections.
  TRecordingCommand& Command() { return static_cast<TRecordingCommand&>(*SQL.ICommand()); }
  std::string DriverText() { return Command().SQL(); }

  std::shared_ptr<TRecordingDriver> Shared = std::make_shared<TRecordingDriver>();
  TRecordingDriver& Driver = *Shared;
  TTestConnection Connection{Shared};
  TDASQL SQL{nullptr};
};

// Setting the connection registers the statement and binds its command to the driver connection;
// clearing it unregisters the statement and unbinds the command.
TEST_F(DASQLTest, JoinsTheConnectionWithACommandOfItsDriver) {
  ASSERT_NE(SQL.ICommand(), nullptr);
  EXPECT_EQ(Connection.SQLCount(), 1);
  EXPECT_EQ(SQL.ICommand()->Connection(), Connection.IConnection());
  SQL.SetConnection(nullptr);
  EXPECT_EQ(Connection.SQLCount(), 0);
  EXPECT_EQ(SQL.ICommand()->Connection(), nullptr);
}

// A preparation does not carry over to another connection; Execute then prepares and runs on the
// new one.
TEST_F(DASQLTest, AStatementPreparedOnOneConnectionIsPreparedAgainOnTheNext) {
  SQL.SQL().SetText("DELETE FROM T");
  SQL.Prepare();
  TTestConnection Other{Shared};
  Other.SetLoginPrompt(false);
  Other.Connect();
  SQL.SetConnection(&Other);
  EXPECT_FALSE(SQL.Prepared());
  SQL.Execute();
  EXPECT_EQ(SQL.ICommand()->Connection(), Other.IConnection());
}

// &T and &W are macros, but the & inside the quoted literal is not; an inactive macro expands to
// nothing, leaving the space before it.
TEST_F(DASQLTest, MacrosReachTheDriverExpandedAndKeepTheirValuesOverAScan) {
  SQL.SQL().SetText("SELECT * FROM &T WHERE X = 'a&b' &W");
  ASSERT_EQ(SQL.Macros().Count(), 2);
  SQL.Macros().MacroByName("T")->SetValue("EMP");
  SQL.Macros().MacroByName("W")->SetActive(false);
  EXPECT_EQ(DriverText(), "SELECT * FROM EMP WHERE X = 'a&b' \n");

  // New text rescans the macros; T appears twice but counts as one macro and keeps its value EMP.
  SQL.SQL().SetText("SELECT &T.ID FROM &T");
  ASSERT_EQ(SQL.Macros().Count(), 1);
  EXPECT_EQ(SQL.Macros()[0]->Value(), "EMP");
  EXPECT_EQ(DriverText(), "SELECT EMP.ID FROM EMP\n");
}

// After new text, parameters are matched by name: B is new and unbound, ID keeps 7, and the
// command's parameters follow the order in the text.
TEST_F(DASQLTest, ParametersAreRebuiltByNameKeepingTheValuesOfThoseThatStay) {
  SQL.SQL().SetText("UPDATE T SET A = :A WHERE ID = :ID");
  SQL.ParamByName("A")->SetAsString("x");
  SQL.ParamByName("ID")->SetAsInteger(7);

  SQL.SQL().SetText("UPDATE T SET B = :B WHERE ID = :ID");
  ASSERT_EQ(SQL.ParamCount(), 2);
  EXPECT_EQ(SQL.Params()[0]->Name(), "B");
  EXPECT_FALSE(SQL.Params()[0]->Bound());
  EXPECT_EQ(SQL.ParamByName("ID")->AsInteger(), 7);
  ASSERT_EQ(Command().ParamCount(), 2);
  EXPECT_EQ(Command().Params(0)->GetName(), "B");
  EXPECT_EQ(Command().Params(1)->GetName(), "ID");
}

// With ScanParams the parameter list comes from the driver's scan of the text.
TEST_F(DASQLTest, ADriverThatScansTheTextGivesTheParameters) {
  Driver.ScanParams = true;
  TDASQL Scanning(nullptr);
  Scanning.SetConnection(&Connection);
  Scanning.SQL().SetText("DELETE FROM T WHERE ID = :ID");
  ASSERT_EQ(Scanning.ParamCount(), 1);
  EXPECT_EQ(Scanning.Params()[0]->Name(), "ID");
}

// With ParamCheck off the text is not scanned, so :NEW and :OLD do not become parameters and the
// earlier A stays.
TEST_F(DASQLTest, WithParamCheckOffTheTextPassesUnchangedAndParamsStay) {
  SQL.SQL().SetText("UPDATE T SET A = :A");
  SQL.SetParamCheck(false);
  SQL.SQL().SetText("BEGIN :NEW.X := :OLD.X; END;");
  EXPECT_EQ(DriverText(), "BEGIN :NEW.X := :OLD.X; END;\n");
  ASSERT_EQ(SQL.ParamCount(), 1);
  EXPECT_EQ(SQL.Params()[0]->Name(), "A");
}

TEST_F(DASQLTest, ADateParameterReachesTheDriverWithoutItsTimeOfDay) {
  struct Case {
    TFieldType Type;
    double Sent;
  };
  // The value 45000.75 is sent whole as ftDateTime, while ftDate drops the fraction and sends
  // 45000.0.
  const Case Cases[] = {{ftDate, 45000.0}, {ftDateTime, 45000.75}};
  SQL.SQL().SetText("UPDATE T SET D = :D");
  for (const Case& Each : Cases) {
    TParam* D = SQL.ParamByName("D");
    D->SetDataType(Each.Type);
    D->SetValue(TDateTime(45000.75));
    SQL.Execute();
    EXPECT_EQ(Driver.Executes.back().Param("D").AsDouble(), Each.Sent) << Each.Type;
  }
}

// Execute prepares only for itself and unprepares afterwards; after an explicit Prepare the
// statement stays prepared.
TEST_F(DASQLTest, AnUnpreparedStatementIsPreparedForOneExecute) {
  SQL.SQL().SetText("DELETE FROM T");
  Driver.Log.clear();
  SQL.Execute();
  EXPECT_EQ(Driver.Calls("cmd.Prepare").size(), 1u);
  EXPECT_EQ(Driver.Calls("cmd.Execute"), Calls{"cmd.Execute 1"});
  EXPECT_EQ(Driver.Calls("cmd.UnPrepare").size(), 1u);
  EXPECT_FALSE(SQL.Prepared());

  SQL.Prepare();
  SQL.Execute();
  EXPECT_TRUE(SQL.Prepared());
}

// DeferCompletion keeps the command executing until Complete is called, so a second Execute in the
// meantime sends nothing.
TEST_F(DASQLTest, ASecondExecuteWhileTheFirstRunsDoesNothing) {
  Driver.DeferCompletion = true;
  SQL.SQL().SetText("DELETE FROM T");
  SQL.Execute();
  ASSERT_TRUE(SQL.Executing());
  SQL.Execute();
  EXPECT_EQ(Driver.Executes.size(), 1u);

  bool Reported = false;
  SQL.AfterExecute = [&](TPersistent* Sender, bool Result) { Reported = Sender == &SQL && Result; };
  // The unprepare of an Execute-made preparation waits for completion, and AfterExecute fires only
  // when the driver completes.
  ASSERT_TRUE(SQL.Prepared()) << "unprepared before the driver reported the completion";
  Command().Complete(true);
  EXPECT_FALSE(SQL.Executing());
  EXPECT_TRUE(Reported);
  EXPECT_FALSE(SQL.Prepared());
}

// A driver error clears the executing state before it leaves Execute.
TEST_F(DASQLTest, ADriverErrorEndsTheExecute) {
  SQL.SQL().SetText("DELETE FROM T");
  Driver.FailOn("cmd.Execute", 942, "ORA-00942: table or view does not exist");
  EXPECT_THROW(SQL.Execute(), EDAError);
  EXPECT_FALSE(SQL.Executing());
}

// Only a preparation made by Execute itself is undone after a failure; one made by Prepare
// survives it.
TEST_F(DASQLTest, AFailedExecuteKeepsOnlyThePreparationTheUserMade) {
  SQL.SQL().SetText("DELETE FROM T");
  Driver.FailOn("cmd.Execute", 942, "ORA-00942: table or view does not exist");
  EXPECT_THROW(SQL.Execute(), EDAError);
  EXPECT_FALSE(SQL.Prepared()) << "prepared by the execute that failed";
  SQL.Execute();
  EXPECT_FALSE(SQL.Prepared()) << "the next execute prepares for itself again";

  SQL.Prepare();
  Driver.FailOn("cmd.Execute", 942, "ORA-00942: table or view does not exist");
  EXPECT_THROW(SQL.Execute(), EDAError);
  EXPECT_TRUE(SQL.Prepared()) << "prepared by the user";
}

// The stored result carries 3 processed rows and an output N of 42, which are copied into
// RowsProcessed and the parameter after the execute.
TEST_F(DASQLTest, OutputValuesAndTheRowCountComeBackAfterTheExecute) {
  Driver.Results["BEGIN :N := F(:X); END;"] = {{}, {}, 3, {{"N", Variant(42)}}};
  SQL.SQL().SetText("BEGIN :N := F(:X); END;");
  SQL.ParamByName("X")->SetAsInteger(1);
  SQL.Execute();
  EXPECT_EQ(SQL.ParamByName("N")->AsInteger(), 42);
  EXPECT_EQ(SQL.RowsProcessed(), 3);
}

// Without a connection there is no command and no parameter list, and Execute fails with
// EDatabaseError.
TEST(DASQL, WithoutAConnectionThereIsNothingToRunOn) {
  TDASQL SQL(nullptr);
  SQL.SQL().SetText("DELETE FROM T");
  EXPECT_EQ(SQL.ICommand(), nullptr);
  EXPECT_EQ(SQL.ParamCount(), 0);
  try {
    SQL.Execute();
    FAIL() << "no error";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Connection is not defined");
  }
}

// Statements and datasets made by the connection are already attached to it and have their driver
// command or record set.
TEST_F(DASQLTest, TheConnectionMakesStatementsOfItsOwn) {
  const std::unique_ptr<TCustomDASQL> Made = Connection.CreateSQL();
  EXPECT_EQ(Made->Connection(), &Connection);
  EXPECT_NE(Made->ICommand(), nullptr);
  const std::unique_ptr<TCustomDADataSet> DataSet = Connection.CreateDataSet();
  EXPECT_EQ(DataSet->Connection(), &Connection);
  EXPECT_NE(DataSet->IRecordSet(), nullptr);
}

} // namespace
