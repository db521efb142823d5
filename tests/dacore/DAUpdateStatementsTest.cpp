/*
 * Checks how a dataset turns its posts, deletes and appends into the statements of its update
 * object. It runs against a recording driver that logs each connection and command call and keeps
 * every execute with its bound parameters. The fixture opens two canned rows and then clears the
 * log, so each test sees only the traffic its own actions cause. Tests set statement texts, the
 * row count the driver reports and dataset options, then change the data and read Driver.Executes
 * and Driver.Log. Errors reach the tests as EDatabaseError messages caught by ErrorOf.
 */
#include "tests/dacore/RecordingDriver.h"
#include "tests/dacore/TestDAConnection.h"

#include "dataaccess/core/CRAccess.h"
#include "dataaccess/core/DASQLMonitor.h"
#include "dataaccess/core/DBAccess.h"
#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Rows (1, "one") and (2, "two") of T open in a dataset whose update object
// holds the statements; DML touches one row unless a test says otherwise.
class UpdateStatementsTest : public ::testing::Test {
protected:
  // The result for the select is registered before Open, which looks it up by its exact text. The
  // connection is connected before the dataset is bound to it and opened.
  UpdateStatementsTest() {
    Connection.SetLoginPrompt(false);
    Connection.Connect();
    Driver.Results["SELECT ID, A FROM T"] = {{{"ID", dtInteger, 4}, {"A", dtString, 21}},
                                             {{Variant(1), Variant("one")}, {Variant(2), Variant("two")}}};
    // A count of 1 is what the strict row check accepts, so every post passes unless a test sets
    // another count.
    Driver.Result.RowsProcessed = 1;
    DataSet.SetConnection(&Connection);
    DataSet.SetUpdateObject(&Updates);
    DataSet.SQL().SetText("SELECT ID, A FROM T");
    DataSet.Open();
    // Opening sends calls of its own; clearing both records here leaves only what the test itself
    // causes.
    Driver.Log.clear();
    Driver.Executes.clear();
  }

  // The first row with A changed, posted.
  void PostEdit(const std::string& A = "uno") {
    // Works on the current row, which need not be the first; tests move to the row they want
    // before calling it.
    DataSet.Edit();
    DataSet.FieldByName("A")->SetAsString(A);
    DataSet.Post();
  }

  // Returns the message of an EDatabaseError thrown by Action, or an empty string when nothing is
  // thrown. Any other exception passes on and fails the test.
  std::string ErrorOf(const std::function<void()>& Action) {
    try {
      Action();
    } catch (const EDatabaseError& E) {
      return E.Message();
    }
    return "";
  }

  std::string A() const { return DataSet.FieldByName("A")->AsString(); }

  // Declared before Driver and Connection because members are built in declaration order: Driver
  // binds to *Shared and Connection takes a share of it.
  std::shared_ptr<TRecordingDriver> Shared = std::make_shared<TRecordingDriver>();
  TRecordingDriver& Driver = *Shared;
  TTestConnection Connection{Shared};
  TTestUpdateObject Updates{nullptr};
  TDADataSet DataSet{nullptr};
};

TEST_F(UpdateStatementsTest, OldPrefixedParametersTakeTheValueBeforeTheChange) {
  // Both spellings of the prefix bind the old value, so the prefix is matched whatever its case.
  for (const char* Prefix : {"OLD_", "old_"}) {
    Updates.ModifySQL.SetText(std::string("UPDATE T SET ID = :ID, A = :A WHERE ID = :") + Prefix + "ID");
    DataSet.First();
    DataSet.Edit();
    DataSet.FieldByName("ID")->SetAsInteger(10);
    DataSet.FieldByName("A")->SetAsString("ten");
    DataSet.Post();
    const TRecordingExecute& Sent = Driver.Executes.back();
    EXPECT_EQ(Sent.Param("ID").AsInteger(), 10) << Prefix;
    EXPECT_EQ(Sent.Param("A").AsString(), "ten") << Prefix;
    // The prefixed parameter carries ID as it was before the edit, 1, while ID itself carries the
    // new 10.
    EXPECT_EQ(Sent.Param(std::string(Prefix) + "ID").AsInteger(), 1) << Prefix;
    // Puts ID back to 1, so the second pass starts from the same row and again sees 1 as the old
    // value.
    DataSet.Edit();
    DataSet.FieldByName("ID")->SetAsInteger(1);
    DataSet.Post();
  }
}

TEST_F(UpdateStatementsTest, AnInsertedRowHasNoOldValues) {
  Updates.InsertSQL.SetText("INSERT INTO T (ID, A) VALUES (:ID, :OLD_A)");
  DataSet.Append();
  DataSet.FieldByName("ID")->SetAsInteger(3);
  DataSet.FieldByName("A")->SetAsString("three");
  DataSet.Post();
  // An appended row has no earlier version, so the OLD_ parameter takes the new value, "three".
  EXPECT_EQ(Driver.Executes.back().Param("OLD_A").AsString(), "three");
  EXPECT_EQ(DataSet.RecordCount(), 3);
}

// A statement that commits by itself is undone on a failed check back to the
// savepoint before it, never with the whole transaction, which may hold work
// of the session that waits for its commit.
TEST_F(UpdateStatementsTest, TheRowCountDecidesWhetherTheChangeIsKept) {
  const std::string Savepoint = "conn.Savepoint DA_UPDATE_STATEMENT";
  const std::string Execute = "cmd.Execute 1";
  struct Case {
    int Rows;
    bool InTransaction;
    bool Fails;
    Calls Sent; // the execute and what the driver connection was told around it
  };
  // A count of 1 or -1 keeps the change, while 0 or 2 rejects it. Outside a transaction the
  // dataset wraps the execute in a savepoint, then commits or rolls back to that savepoint. Inside
  // the test's transaction it sends only the execute and leaves ending the work to the connection.
  const Case Cases[] = {
      {1, false, false, {Savepoint, Execute, "conn.Commit"}},
      {-1, false, false, {Savepoint, Execute, "conn.Commit"}},
      {0, false, true, {Savepoint, Execute, "conn.RollbackToSavepoint DA_UPDATE_STATEMENT"}},
      {2, false, true, {Savepoint, Execute, "conn.RollbackToSavepoint DA_UPDATE_STATEMENT"}},
      {1, true, false, {Execute}},
      {0, true, true, {Execute}},
      {2, true, true, {Execute}},
  };
  Updates.ModifySQL.SetText("UPDATE T SET A = :A WHERE ID = :OLD_ID");
  for (const Case& Each : Cases) {
    const std::string Label = std::to_string(Each.Rows) + (Each.InTransaction ? " in transaction" : "");
    Driver.Result.RowsProcessed = Each.Rows;
    if (Each.InTransaction) Connection.StartTransaction();
    DataSet.First();
    // Cleared after First, so the filter below sees only the traffic of the post.
    Driver.Log.clear();
    const std::string Error = ErrorOf([&] { PostEdit("changed"); });
    // The command never commits by itself; committing is left to the connection calls compared
    // next.
    EXPECT_FALSE(Driver.Executes.back().CommandAutoCommit) << Label;
    Calls Sent;
    // Keeps an entry that equals a prefix or starts with it followed by a space, so
    // "conn.Rollback" does not also pick up "conn.RollbackToSavepoint ...".
    for (const std::string& Entry : Driver.Log)
      for (const char* Prefix :
           {"conn.Savepoint", "conn.RollbackToSavepoint", "conn.Commit", "conn.Rollback", "cmd.Execute"})
        if (Entry == Prefix || Entry.rfind(std::string(Prefix) + " ", 0) == 0) Sent.push_back(Entry);
    EXPECT_EQ(Sent, Each.Sent) << Label;
    if (Each.Fails) {
      // The message carries the count the driver reported, for example "Found 2 records" in the
      // case with 2.
      EXPECT_EQ(Error, "Update Failed. Found " + std::to_string(Each.Rows) + " records") << Label;
      // The row stays in its edit, the store as it was.
      EXPECT_EQ(DataSet.State(), dsEdit) << Label;
      // Cancel drops the edit, and the row still reads "one" because the failed post never reached
      // the store.
      DataSet.Cancel();
      EXPECT_EQ(A(), "one") << Label;
    } else {
      EXPECT_EQ(Error, "") << Label;
      EXPECT_EQ(A(), "changed") << Label;
      // The driver's count is passed through unchanged, -1 included.
      EXPECT_EQ(DataSet.RowsProcessed(), Each.Rows) << Label;
    }
    // Ends the transaction this case opened. Refresh then reloads both canned rows, so the next
    // case starts from "one".
    if (Each.InTransaction) Connection.Rollback();
    DataSet.Refresh();
  }
}

TEST_F(UpdateStatementsTest, WithoutStrictUpdateAnyRowCountPasses) {
  Updates.ModifySQL.SetText("UPDATE T SET A = :A WHERE ID = :OLD_ID");
  // With the option off, even 0 rows is accepted and the change is still committed.
  DataSet.Options().SetStrictUpdate(false);
  Driver.Result.RowsProcessed = 0;
  PostEdit();
  EXPECT_EQ(A(), "uno");
  EXPECT_EQ(Driver.Log.back(), "conn.Commit");
}

TEST_F(UpdateStatementsTest, WithoutAutoCommitTheChangeWaitsForTheConnection) {
  Updates.ModifySQL.SetText("UPDATE T SET A = :A WHERE ID = :OLD_ID");
  // Without auto-commit, neither a savepoint nor a commit is sent around the execute.
  DataSet.SetAutoCommit(false);
  PostEdit();
  EXPECT_TRUE(Driver.Calls("conn.Commit").empty());
  EXPECT_TRUE(Driver.Calls("conn.Savepoint").empty());
}

TEST_F(UpdateStatementsTest, AChangeWithNoStatementFailsAndKeepsTheRow) {
  struct Case {
    const char* Kind;
    std::function<void(TDADataSet&)> Change;
    const char* Message;
  };
  // No statement text is set, so each kind of change fails with its own message before anything
  // reaches the driver.
  const Case Cases[] = {
      {"insert",
       [](TDADataSet& D) {
         D.Append();
         D.FieldByName("ID")->SetAsInteger(3);
         D.Post();
       },
       "No SQL statement to insert the record"},
      {"update",
       [](TDADataSet& D) {
         D.Edit();
         D.FieldByName("A")->SetAsString("uno");
         D.Post();
       },
       "No SQL statement to update the record"},
      {"delete", [](TDADataSet& D) { D.Delete(); }, "No SQL statement to delete the record"},
  };
  for (const Case& Each : Cases) {
    DataSet.First();
    EXPECT_EQ(ErrorOf([&] { Each.Change(DataSet); }), Each.Message) << Each.Kind;
    // Cancel undoes what is pending: the appended row goes, the edit is dropped, and a failed
    // delete leaves both rows.
    DataSet.Cancel();
    EXPECT_EQ(DataSet.RecordCount(), 2) << Each.Kind;
    DataSet.First();
    EXPECT_EQ(A(), "one") << Each.Kind;
  }
  EXPECT_TRUE(Driver.Executes.empty());
  // Given empty text, PerformSQL reports false instead of throwing.
  EXPECT_FALSE(DataSet.PerformSQL("", {stUpdate}));
}

TEST_F(UpdateStatementsTest, InLocalUpdateNoStatementIsNeeded) {
  // A local update posts into the dataset's store only.
  DataSet.SetLocalUpdate(true);
  PostEdit();
  EXPECT_EQ(A(), "uno");
  EXPECT_TRUE(Driver.Executes.empty());
}

TEST_F(UpdateStatementsTest, ACachedChangeWithNoStatementStaysInTheCache) {
  DataSet.SetCachedUpdates(true);
  // With caching on, the post succeeds; the missing statement shows only when ApplyUpdates tries
  // to send it.
  PostEdit();
  EXPECT_EQ(ErrorOf([&] { DataSet.ApplyUpdates(); }), "No SQL statement to update the record");
  DataSet.First();
  // The change stays cached as modified, with its new value still in the row.
  EXPECT_EQ(DataSet.UpdateStatus(), usModified);
  EXPECT_EQ(A(), "uno");
}

TEST_F(UpdateStatementsTest, EveryParameterNeedsAFieldOrAHandlerThatTypesIt) {
  Updates.ModifySQL.SetText("UPDATE T SET A = :A WHERE ID = :NOPE");
  DataSet.First();
  // NOPE matches no field and no handler is set, so binding fails.
  EXPECT_EQ(ErrorOf([&] { PostEdit(); }), "Not found field corresponding parameter NOPE");
  DataSet.Cancel();

  // With a handler present, even an empty one, the error becomes one about the parameter's type,
  // because nothing gives NOPE a type.
  DataSet.BeforeUpdateExecute = [](TDataSet*, TStatementTypes, TParams&) {};
  EXPECT_EQ(ErrorOf([&] { PostEdit(); }), "Unknown type of parameter NOPE");
  DataSet.Cancel();

  TStatementTypes Seen;
  // Giving NOPE a typed value in the handler lets the statement run with it.
  DataSet.BeforeUpdateExecute = [](TDataSet*, TStatementTypes, TParams& Params) {
    Params.ParamByName("NOPE")->SetAsInteger(1);
  };
  DataSet.AfterUpdateExecute = [&](TDataSet*, TStatementTypes Types, TParams&) { Seen = Types; };
  EXPECT_EQ(ErrorOf([&] { PostEdit(); }), "");
  EXPECT_EQ(Driver.Executes.back().Param("NOPE").AsInteger(), 1);
  // The after-execute handler receives the statement type of the post, an update.
  EXPECT_EQ(Seen, TStatementTypes{stUpdate});
}

TEST_F(UpdateStatementsTest, TheTraceNamesTheStatementKinds) {
  TDASQLMonitor Monitor(nullptr);
  Monitor.SetOptions(0);
  std::vector<std::string> Traced;
  // Collects each traced text in the order it is sent.
  Monitor.OnSQL = [&](const TSQLEventSender&, const std::string& Text, TOraTraceFlag) {
    Traced.push_back(Text);
  };
  Updates.InsertSQL.SetText("INSERT INTO T (ID) VALUES (:ID)");
  DataSet.Append();
  DataSet.FieldByName("ID")->SetAsInteger(3);
  DataSet.Post();
  DataSet.PerformSQL("BEGIN LOCK_ROW(:ID); END;", {stLock, stRefresh});
  // A binding error is traced before it passes on.
  EXPECT_FALSE(ErrorOf([&] { DataSet.PerformSQL("BEGIN X(:NOPE); END;", {stCheck}); }).empty());
  // There is one trace per execute: the insert, the lock-and-refresh block and the failed check.
  // Each trace starts with its types in brackets, joined by commas.
  ASSERT_EQ(Traced.size(), 3u);
  EXPECT_EQ(Traced[0].rfind("SQL Execute [Insert]: INSERT INTO T", 0), 0u) << Traced[0];
  EXPECT_EQ(Traced[1].rfind("SQL Execute [Lock,Refresh]: BEGIN LOCK_ROW", 0), 0u) << Traced[1];
  EXPECT_EQ(Traced[2].rfind("SQL Execute [Check]: BEGIN X", 0), 0u) << Traced[2];
}

TEST_F(UpdateStatementsTest, RowsAreReadAgainAfterThePostsTheOptionsName) {
  struct Case {
    TRefreshOptions Options;
    bool Insert;
    bool Refreshed;
  };
  // roAfterInsert rereads only after an insert, and roAfterUpdate only after an update. In the
  // other cases the field keeps the typed value.
  const Case Cases[] = {
      {roAfterInsert, true, true},
      {roAfterUpdate, true, false},
      {roAfterUpdate, false, true},
      {roAfterInsert, false, false},
  };
  Updates.InsertSQL.SetText("INSERT INTO T (ID, A) VALUES (:ID, :A)");
  Updates.ModifySQL.SetText("UPDATE T SET A = :A WHERE ID = :OLD_ID");
  Updates.RefreshSQL().SetText("SELECT A FROM T WHERE ID = :ID");
  // Every reread returns "from server", so A shows whether a reread happened.
  Driver.Results["SELECT A FROM T WHERE ID = :ID"] = {{{"A", dtString, 21}}, {{Variant("from server")}}};
  for (const Case& Each : Cases) {
    DataSet.SetRefreshOptions(Each.Options);
    if (Each.Insert) {
      DataSet.Append();
      DataSet.FieldByName("ID")->SetAsInteger(3);
      DataSet.FieldByName("A")->SetAsString("typed");
      DataSet.Post();
    } else {
      DataSet.First();
      PostEdit("typed");
    }
    EXPECT_EQ(A(), Each.Refreshed ? "from server" : "typed") << Each.Options << Each.Insert;
    // A post with a reread still leaves the dataset in browse state.
    EXPECT_EQ(DataSet.State(), dsBrowse);
    // Reloads the two canned rows, dropping any appended row, before the next case.
    DataSet.Refresh();
  }
}

TEST_F(UpdateStatementsTest, ARefreshThatFindsNoRowLeavesTheFields) {
  Updates.RefreshSQL().SetText("SELECT A FROM T WHERE ID = :ID");
  Driver.Results["SELECT A FROM T WHERE ID = :ID"] = {{{"A", dtString, 21}}, {}};
  DataSet.RefreshRecord();
  // With no row found, the field keeps "one" and the reported count is 0.
  EXPECT_EQ(A(), "one");
  EXPECT_EQ(DataSet.RowsProcessed(), 0);
}

TEST_F(UpdateStatementsTest, ARefreshOutsideAPostRewritesTheStoredRow) {
  Updates.RefreshSQL().SetText("SELECT A FROM T WHERE ID = :ID");
  Driver.Results["SELECT A FROM T WHERE ID = :ID"] = {{{"A", dtString, 21}}, {{Variant("from server")}}};
  // Moves to the second row, so only that row is reread.
  DataSet.Next();
  DataSet.RefreshRecord();
  EXPECT_EQ(A(), "from server");
  // Moving away and back shows the reread was written into the stored row, and that the first row
  // was left alone.
  DataSet.First();
  EXPECT_EQ(A(), "one");
  DataSet.Next();
  EXPECT_EQ(A(), "from server");
}

TEST_F(UpdateStatementsTest, ARefreshThatIsNoQueryCopiesItsOutputParametersBack) {
  Updates.RefreshSQL().SetText("BEGIN SELECT A INTO :A FROM T WHERE ID = :OLD_ID; END;");
  Driver.Results["BEGIN SELECT A INTO :A FROM T WHERE ID = :OLD_ID; END;"] = {
      {}, {}, 1, {{"A", Variant("from block")}, {"OLD_ID", Variant(99)}}};
  DataSet.RefreshRecord();
  EXPECT_EQ(A(), "from block");
  // The OLD_ID output of 99 does not reach ID, which stays 1.
  EXPECT_EQ(DataSet.FieldByName("ID")->AsInteger(), 1);
}

TEST_F(UpdateStatementsTest, ReturnParamsCopiesOutputParametersOfAnUpdate) {
  Updates.ModifySQL.SetText("UPDATE T SET A = :A WHERE ID = :OLD_ID RETURNING A INTO :A");
  Driver.Results["UPDATE T SET A = :A WHERE ID = :OLD_ID RETURNING A INTO :A"] = {
      {}, {}, 1, {{"A", Variant("UNO")}}};
  // Without ReturnParams, the returned "UNO" is ignored and A keeps the posted "uno".
  PostEdit();
  EXPECT_EQ(A(), "uno");
  DataSet.Options().SetReturnParams(true);
  PostEdit();
  // With ReturnParams set, the output value replaces what was posted.
  EXPECT_EQ(A(), "UNO");
}

TEST_F(UpdateStatementsTest, ACheckStatementFindsRowsChangedByOthers) {
  const std::string Check = "SELECT A FROM T WHERE ID = :ID";
  struct Case {
    const char* Server;
    bool Changed;
  };
  // The check compares the server's A with the row's value before the edit, "one". A match passes,
  // and "other" raises the error.
  const Case Cases[] = {{"one", false}, {"other", true}};
  for (const Case& Each : Cases) {
    Driver.Results[Check] = {{{"A", dtString, 21}}, {{Variant(Each.Server)}}};
    DataSet.Edit();
    DataSet.FieldByName("A")->SetAsString("typed");
    const std::string Error = ErrorOf([&] { DataSet.PerformSQL(Check, {stCheck}); });
    EXPECT_EQ(Error, Each.Changed ? "Record was changed by another user" : "") << Each.Server;
    // Either way, the edit keeps the typed value.
    EXPECT_EQ(A(), "typed");
    DataSet.Cancel();
  }
}

TEST_F(UpdateStatementsTest, ALockStatementIsExecutedNotRead) {
  Driver.Results["BEGIN LOCK_ROW(:ID); END;"] = {{}, {}, 1, {}};
  // PerformSQL returns true for the lock, and its text is executed as a command rather than opened
  // as a query.
  EXPECT_TRUE(DataSet.PerformSQL("BEGIN LOCK_ROW(:ID); END;", {stLock}));
  // ID is bound from the current row, the first.
  EXPECT_EQ(Driver.Executes.back().Param("ID").AsInteger(), 1);
  EXPECT_FALSE(Driver.Executes.back().CommandAutoCommit);
  EXPECT_EQ(DataSet.RowsProcessed(), 1);
  EXPECT_TRUE(Driver.Calls("conn.Commit").empty());
}

// Cached changes wait for ApplyUpdates, which writes them in the order of their
// first change, with the values before the first change as OLD_ values.
TEST_F(UpdateStatementsTest, AppliedCachedChangesSendTheirOldAndNewValues) {
  Updates.ModifySQL.SetText("UPDATE T SET ID = :ID, A = :A WHERE ID = :OLD_ID AND A = :OLD_A");
  Updates.InsertSQL.SetText("INSERT INTO T (ID, A) VALUES (:ID, :A)");
  Updates.DeleteSQL.SetText("DELETE FROM T WHERE ID = :OLD_ID");
  DataSet.SetCachedUpdates(true);
  // Two changes to the same row, ID to 10 and then A to "diez", are merged into one cached update.
  DataSet.Edit();
  DataSet.FieldByName("ID")->SetAsInteger(10);
  DataSet.Post();
  PostEdit("diez");
  // Row 2 is deleted, then row 3 is appended.
  DataSet.Next();
  DataSet.Delete();
  DataSet.Append();
  DataSet.FieldByName("ID")->SetAsInteger(3);
  DataSet.FieldByName("A")->SetAsString("three");
  DataSet.Post();
  // Nothing is sent before ApplyUpdates.
  EXPECT_TRUE(Driver.Executes.empty());

  DataSet.ApplyUpdates();
  // The order is the update of the row changed twice, then the delete, then the insert.
  ASSERT_EQ(Driver.Executes.size(), 3u);
  const TRecordingExecute& Update = Driver.Executes[0];
  EXPECT_EQ(Update.Param("ID").AsInteger(), 10);
  EXPECT_EQ(Update.Param("A").AsString(), "diez");
  // The OLD_ values come from before the first change: 1 and "one", not 10.
  EXPECT_EQ(Update.Param("OLD_ID").AsInteger(), 1);
  EXPECT_EQ(Update.Param("OLD_A").AsString(), "one");
  EXPECT_EQ(Driver.Executes[1].SQL.rfind("DELETE", 0), 0u);
  EXPECT_EQ(Driver.Executes[1].Param("OLD_ID").AsInteger(), 2);
  EXPECT_EQ(Driver.Executes[2].Param("ID").AsInteger(), 3);
  EXPECT_EQ(Driver.Executes[2].Param("A").AsString(), "three");
  EXPECT_FALSE(DataSet.Data()->GetUpdatesPending());
}

TEST_F(UpdateStatementsTest, AnApplyThatTouchesNoRowLeavesTheChangePending) {
  Updates.ModifySQL.SetText("UPDATE T SET A = :A WHERE ID = :OLD_ID");
  DataSet.SetCachedUpdates(true);
  PostEdit("uno");
  // The count is set after the post, so only the apply sees 0 rows.
  Driver.Result.RowsProcessed = 0;
  EXPECT_EQ(ErrorOf([&] { DataSet.ApplyUpdates(); }), "Update Failed. Found 0 records");
  EXPECT_TRUE(DataSet.Data()->GetUpdatesPending());
  EXPECT_EQ(DataSet.UpdateStatus(), usModified);
  EXPECT_EQ(A(), "uno");
  // The failed statement is rolled back to its savepoint once.
  EXPECT_EQ(Driver.CountOf("conn.RollbackToSavepoint DA_UPDATE_STATEMENT"), 1);

  Driver.Result.RowsProcessed = 1;
  // The second apply resends the same change, bringing the total to two executes.
  DataSet.ApplyUpdates();
  EXPECT_EQ(Driver.Executes.size(), 2u);
  EXPECT_EQ(Driver.Executes.back().Param("A").AsString(), "uno");
  EXPECT_FALSE(DataSet.Data()->GetUpdatesPending());
}

} // namespace
