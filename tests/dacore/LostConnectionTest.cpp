// A connection lost in the middle of a post, a delete, an apply, a fetch or a
// refresh: the driver reports ORA-03113 through the connection's error handler,
// the connection disconnects and closes its datasets. The dataset must close
// only once the record store has finished with its records, keep them as they
// were before the change, and pass the driver's error on.

#include "tests/dacore/MemDataSetFixture.h"
#include "tests/dacore/RecordingDriver.h"
#include "tests/dacore/TestDAConnection.h"

#include "dataaccess/core/DBAccess.h"
#include "framework/base/Exceptions.h"
#include "framework/data/DataSource.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

constexpr int LostContact = 3113;

void LoseConnectionAt(TRecordingDriver& Driver, const std::string& Call) {
  Driver.FailOn(Call, LostContact, "ORA-03113: end-of-file on communication channel");
}

// Rows (1, one), (2, two), (3, three) of T in a dataset with statements for
// every change; what the record store held when the dataset closed is kept.
struct TBed {
  explicit TBed(int FetchRows) {
    Connection.SetLoginPrompt(false);
    Connection.Connect();
    Driver.Results["SELECT ID, A FROM T"] = {
        {{"ID", dtInteger, 4}, {"A", dtString, 21}},
        {{Variant(1), Variant("one")}, {Variant(2), Variant("two")}, {Variant(3), Variant("three")}}};
    Driver.Results["SELECT A FROM T WHERE ID = :ID"] = {{{"A", dtString, 21}}, {{Variant("from server")}}};
    Driver.Result.RowsProcessed = 1;
    Updates.InsertSQL.SetText("INSERT INTO T (ID, A) VALUES (:ID, :A)");
    Updates.ModifySQL.SetText("UPDATE T SET A = :A WHERE ID = :OLD_ID");
    Updates.DeleteSQL.SetText("DELETE FROM T WHERE ID = :OLD_ID");
    Updates.RefreshSQL().SetText("SELECT A FROM T WHERE ID = :ID");
    DataSet.SetConnection(&Connection);
    DataSet.SetUpdateObject(&Updates);
    DataSet.SetFetchRows(FetchRows);
    DataSet.SQL().SetText("SELECT ID, A FROM T");
    DataSet.BeforeClose = [this](TDataSet*) {
      HeldAtClose = static_cast<TRecordingRecordSet*>(DataSet.IRecordSet())->HeldTexts(2);
    };
    DataSet.Open();
  }

  void SetA(const std::string& Value) {
    DataSet.Edit();
    DataSet.FieldByName("A")->SetAsString(Value);
    DataSet.Post();
  }

  Texts HeldAtClose; // before the dataset, which closes when it goes
  std::shared_ptr<TRecordingDriver> Shared = std::make_shared<TRecordingDriver>();
  TRecordingDriver& Driver = *Shared;
  TTestConnection Connection{Shared};
  TTestUpdateObject Updates{nullptr};
  TDADataSet DataSet{nullptr};
};

// Runs Action, which must fail with the lost connection's error.
void ExpectLostConnection(const std::function<void()>& Action, const std::string& What) {
  try {
    Action();
    ADD_FAILURE() << What << ": no error";
  } catch (const EDAError& E) {
    EXPECT_EQ(E.ErrorCode(), LostContact) << What;
  }
}

TEST(LostConnection, TheDataSetClosesAfterTheStoreHasPutItsRecordsBack) {
  struct Case {
    std::string Name;
    int FetchRows;
    std::function<void(TBed&)> Prepare; // arms the failure, among others
    std::function<void(TBed&)> Action;
    Texts HeldAtClose;
  };
  const Texts Stored = {"one", "two", "three"};
  const auto LoseAt = [](const char* Call) {
    return [Call](TBed& Bed) { LoseConnectionAt(Bed.Driver, Call); };
  };
  const auto Append = [](TBed& Bed) {
    Bed.DataSet.Append();
    Bed.DataSet.FieldByName("ID")->SetAsInteger(4);
    Bed.DataSet.FieldByName("A")->SetAsString("four");
    Bed.DataSet.Post();
  };
  const auto EditTwoCached = [](TBed& Bed) {
    Bed.DataSet.SetCachedUpdates(true);
    Bed.SetA("uno");
    Bed.DataSet.Next();
    Bed.SetA("dos");
  };
  const Case Cases[] = {
      {"insert", 25, LoseAt("cmd.Execute"), Append, Stored},
      // The insert committed before its refresh lost the connection: the row
      // is in the database, and the store keeps it.
      {"insert, refreshed after",
       25,
       [](TBed& Bed) {
         Bed.DataSet.SetRefreshOptions(roAfterInsert);
         LoseConnectionAt(Bed.Driver, "rs.ExecCommand");
       },
       Append,
       {"one", "two", "three", "four"}},
      {"insert by values", 25, LoseAt("cmd.Execute"),
       [](TBed& Bed) {
         Bed.DataSet.AppendRecord({Variant(4), Variant("four")});
       },
       Stored},
      {"update", 25, LoseAt("cmd.Execute"), [](TBed& Bed) { Bed.SetA("uno"); }, Stored},
      {"delete", 25, LoseAt("cmd.Execute"),
       [](TBed& Bed) {
         Bed.DataSet.Next();
         Bed.DataSet.Delete();
       },
       Stored},
      {"apply, first record",
       25,
       [&](TBed& Bed) {
         EditTwoCached(Bed);
         LoseConnectionAt(Bed.Driver, "cmd.Execute");
       },
       [](TBed& Bed) { Bed.DataSet.ApplyUpdates(); },
       {"uno", "dos", "three"}},
      {"apply, middle record",
       25,
       [&](TBed& Bed) {
         EditTwoCached(Bed);
         Bed.DataSet.Next();
         Bed.SetA("tres");
         // The first record is written; the connection goes during the second.
         const std::size_t FirstWrite = Bed.Driver.Executes.size() + 1;
         Bed.DataSet.AfterUpdateExecute = [&Bed, FirstWrite](TDataSet*, TStatementTypes, TParams&) {
           if (Bed.Driver.Executes.size() == FirstWrite) LoseConnectionAt(Bed.Driver, "cmd.Execute");
         };
       },
       [](TBed& Bed) { Bed.DataSet.ApplyUpdates(); },
       {"uno", "dos", "tres"}},
      {"fetch on Next", 1, LoseAt("rs.Fetch"), [](TBed& Bed) { Bed.DataSet.Next(); }, {"one"}},
      {"Locate",
       1,
       LoseAt("rs.Fetch"),
       [](TBed& Bed) { Bed.DataSet.Locate("A", Variant("three"), 0); },
       {"one"}},
      {"Refresh", 25, LoseAt("rs.ExecCommand"), [](TBed& Bed) { Bed.DataSet.Refresh(); }, {}},
  };
  for (const Case& Each : Cases) {
    TBed Bed(Each.FetchRows);
    Each.Prepare(Bed);
    ExpectLostConnection([&] { Each.Action(Bed); }, Each.Name);
    EXPECT_FALSE(Bed.Connection.Connected()) << Each.Name;
    EXPECT_FALSE(Bed.DataSet.Active()) << Each.Name;
    EXPECT_EQ(Bed.DataSet.State(), dsInactive) << Each.Name;
    EXPECT_EQ(Bed.HeldAtClose, Each.HeldAtClose) << Each.Name;
    // Nothing of the failed call is left behind: the dataset opens as new.
    Bed.DataSet.Open();
    Texts Shown;
    for (; !Bed.DataSet.Eof(); Bed.DataSet.Next())
      Shown.push_back(Bed.DataSet.FieldByName("A")->AsString());
    EXPECT_EQ(Shown, Stored) << Each.Name;
  }
}

// The open's prepare, execute and first fetch reach the database like any other
// call: the store is not unprepared under them, and the dataset ends closed.
TEST(LostConnection, ADataSetLosingItsConnectionWhileOpeningClosesOnceTheOpenHasEnded) {
  for (const char* Call : {"cmd.Prepare", "cmd.Execute", "rs.Fetch"}) {
    TBed Bed(25);
    Bed.DataSet.Close();
    bool PreparedAtError = false;
    Bed.Connection.OnError = [&](TPersistent*, EDAError&, bool&) {
      PreparedAtError = Bed.DataSet.Prepared();
    };
    LoseConnectionAt(Bed.Driver, Call);
    ExpectLostConnection([&] { Bed.DataSet.Open(); }, Call);
    if (std::string(Call) != "cmd.Prepare") {
      EXPECT_TRUE(PreparedAtError) << Call << ": unprepared inside the open";
    }
    EXPECT_FALSE(Bed.DataSet.Active()) << Call;
    EXPECT_EQ(Bed.DataSet.State(), dsInactive) << Call;
    EXPECT_FALSE(Bed.DataSet.Prepared()) << Call;

    Bed.DataSet.Open();
    Texts Shown;
    for (; !Bed.DataSet.Eof(); Bed.DataSet.Next())
      Shown.push_back(Bed.DataSet.FieldByName("A")->AsString());
    EXPECT_EQ(Shown, (Texts{"one", "two", "three"})) << Call;
  }
}

TEST(LostConnection, ADetailRequeriedByItsMasterClosesWithIt) {
  TBed Bed(25);
  TDADataSet Master(nullptr);
  TDataSource Source(nullptr);
  Bed.Driver.Results["SELECT ID FROM M"] = {{{"ID", dtInteger, 4}}, {{Variant(1)}, {Variant(2)}}};
  Master.SetConnection(&Bed.Connection);
  Master.SQL().SetText("SELECT ID FROM M");
  Master.Open();
  Bed.DataSet.Close();
  Bed.DataSet.SQL().SetText("SELECT ID, A FROM T WHERE ID = :ID");
  Source.SetDataSet(&Master);
  Bed.DataSet.SetDataSource(&Source);
  Bed.DataSet.Open();
  LoseConnectionAt(Bed.Driver, "rs.ExecCommand");
  ExpectLostConnection([&] { Master.Next(); }, "requery");
  EXPECT_FALSE(Bed.DataSet.Active());
  EXPECT_FALSE(Master.Active());
}

TEST(LostConnection, AnErrorHandlerAnsweringRetryFindsTheDataSetClosed) {
  TBed Bed(25);
  int Retries = 0;
  Bed.DataSet.OnPostError = [&Retries](TDataSet*, EDatabaseError&, TDataAction& Action) {
    Action = Retries++ == 0 ? daRetry : daFail;
  };
  LoseConnectionAt(Bed.Driver, "cmd.Execute");
  try {
    Bed.SetA("uno");
    FAIL() << "posted";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Cannot perform this operation on a closed dataset");
  }
  EXPECT_EQ(Retries, 2);
  EXPECT_EQ(Bed.HeldAtClose, (Texts{"one", "two", "three"}));
}

// Closing the dataset from OnUpdateError ends the apply there: the store's
// records go only once the apply has let go of them.
TEST(LostConnection, OnUpdateErrorClosingTheDataSetEndsTheApply) {
  TPeopleDataSet DataSet;
  DataSet.Open();
  DataSet.Add("Ana");
  DataSet.Add("Bia");
  DataSet.SetCachedUpdates(true);
  for (const char* Name : {"Ana", "Bia"}) {
    DataSet.GoTo(Name);
    DataSet.Edit();
    DataSet.FieldByName("AGE")->SetAsInteger(30);
    DataSet.Post();
  }
  DataSet.Writes.clear();
  DataSet.Failures = 1;
  DataSet.OnUpdateError = [](TDataSet* Failed, EDatabaseError&, TUpdateKind, TUpdateAction& Action) {
    Failed->Close();
    Action = uaSkip;
  };
  EXPECT_THROW(DataSet.ApplyUpdates(), EAbort);
  EXPECT_FALSE(DataSet.Active());
  EXPECT_EQ(DataSet.Writes, Texts{"update Ana (was Ana)"});
}

} // namespace
