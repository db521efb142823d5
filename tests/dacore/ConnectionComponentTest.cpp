/*
 * Tests the connection component against a recording driver whose Log keeps one text line per
 * driver call, so each test checks both the component's state and the exact calls it made. The
 * fixture's Connection and any extra connection built from the same Shared pointer report to one
 * TRecordingDriver, so all their calls land in one log. Tests clear the log right before the step
 * they check, which is why many clear it again after Connect. The tests cover auto-commit and
 * transactions, credential changes, client notifications, error handling, the login prompt and
 * dialogs, streamed loading, and statement components attached to the connection.
 */
#include "tests/dacore/RecordingDriver.h"
#include "tests/dacore/TestDAConnection.h"

#include "dataaccess/core/CRAccess.h"
#include "dataaccess/core/DBAccess.h"
#include "framework/base/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/base/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// A connection to scott@orcl without login prompt; the log starts empty.
class ConnectionTest : public ::testing::Test {
protected:
  // The prompt is off so Connect goes straight to the driver, and these credentials yield the log
  // line "conn.Connect scott@orcl"; clearing the log drops any calls the setup caused, so each
  // test starts from an empty log.
  ConnectionTest() {
    Connection.SetLoginPrompt(false);
    Connection.SetUsername("scott");
    Connection.SetPassword("tiger");
    Connection.SetServer("orcl");
    Driver.Log.clear();
  }

  // Runs a statement on a command of the connection's driver, as the SQL
  // components do.
  void Execute(const std::string& SQL) {
    // The command comes straight from the driver connection, so only the driver path runs;
    // prAutoCommit is asked for on every command, and whether a commit follows depends on the
    // connection's transaction state, as the auto-commit test shows.
    std::unique_ptr<TCRCommand> Command = Connection.IConnection()->CreateCommand();
    Command->SetSQL(SQL);
    Command->SetProp(prAutoCommit, true);
    // Clearing here leaves in the log only this statement's calls, such as "cmd.Execute 1" and any
    // commit it triggers.
    Driver.Log.clear();
    Command->Execute(1);
  }

  // Member order matters: Driver refers into Shared and Connection is built from Shared, and
  // members are initialized in declaration order.
  std::shared_ptr<TRecordingDriver> Shared = std::make_shared<TRecordingDriver>();
  TRecordingDriver& Driver = *Shared;
  TTestConnection Connection{Shared};
};

// Building the connection logs nothing; only the first IConnection call hands the driver the
// auto-commit setting and then the error hook, in that order.
TEST_F(ConnectionTest, ANewConnectionHandsAutoCommitAndItsErrorHandlerToTheDriver) {
  TTestConnection Fresh(Shared);
  EXPECT_TRUE(Fresh.LoginPrompt());
  EXPECT_TRUE(Fresh.AutoCommit());
  Fresh.IConnection();
  EXPECT_EQ(Driver.Log, (Calls{"conn.SetProp prAutoCommit true", "conn.SetEventProp prOnError"}));
}

TEST_F(ConnectionTest, ConnectHandsTheCredentialsToTheDriver) {
  Connection.Connect();
  EXPECT_TRUE(Connection.Connected());
  EXPECT_EQ(Driver.Log, Calls{"conn.Connect scott@orcl"});
  // The log line shows only user and server, so the password is read from the driver connection
  // through Recording().
  EXPECT_EQ(Connection.Recording().Password(), "tiger");
}

// Each case ends a transaction differently and expects the driver to get back the auto-commit
// value set before StartTransaction.
TEST_F(ConnectionTest, TransactionsSuspendAutoCommitUntilTheyEnd) {
  struct Case {
    const char* Name;
    bool AutoCommit;
    std::function<void(TCustomDAConnection&)> End;
    Calls Ending;
  };
  // Commit restores true and rollback restores false; Disconnect inside a transaction commits
  // first, restores auto-commit and only then disconnects the driver.
  const std::vector<Case> Cases = {
      {"commit",
       true,
       [](TCustomDAConnection& C) { C.Commit(); },
       {"conn.Commit", "conn.SetProp prAutoCommit true"}},
      {"rollback without auto-commit",
       false,
       [](TCustomDAConnection& C) { C.Rollback(); },
       {"conn.Rollback", "conn.SetProp prAutoCommit false"}},
      {"disconnect",
       true,
       [](TCustomDAConnection& C) { C.Disconnect(); },
       {"conn.Commit", "conn.SetProp prAutoCommit true", "conn.Disconnect"}},
  };
  // One connection serves all cases, so each case ends with Disconnect to let the next one start
  // unconnected.
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    Connection.SetAutoCommit(Each.AutoCommit);
    Connection.Connect();
    Driver.Log.clear();
    Connection.StartTransaction();
    EXPECT_TRUE(Connection.InTransaction());
    // Driver auto-commit is switched off even when it is already off, as the rollback case with
    // AutoCommit false shows.
    EXPECT_EQ(Driver.Log, (Calls{"conn.StartTransaction", "conn.SetProp prAutoCommit false"}));
    Driver.Log.clear();
    Each.End(Connection);
    EXPECT_FALSE(Connection.InTransaction());
    EXPECT_EQ(Driver.Log, Each.Ending);
    EXPECT_EQ(Connection.Recording().AutoCommit(), Each.AutoCommit);
    Connection.Disconnect();
  }
}

// Inside a transaction a statement does not commit; once auto-commit is switched on, the next
// statement commits once, yet the transaction is still reported open.
TEST_F(ConnectionTest, AutoCommitSwitchedOnInATransactionCommitsWithTheNextStatement) {
  Connection.Connect();
  Connection.StartTransaction();
  Execute("UPDATE T SET A = 1");
  EXPECT_EQ(Driver.CountOf("conn.Commit"), 0);
  Connection.SetAutoCommit(true);
  Execute("UPDATE T SET A = 2");
  EXPECT_EQ(Driver.CountOf("conn.Commit"), 1);
  EXPECT_TRUE(Connection.InTransaction());
}

// Setting a credential to its current value logs nothing and keeps the session; any other value
// disconnects first and then reaches the driver connection.
TEST_F(ConnectionTest, ACredentialSetterDisconnectsOnlyForAChangedValue) {
  struct Case {
    const char* Name;
    std::function<void(TCustomDAConnection&, const std::string&)> Set;
    std::function<std::string(TCRConnection&)> Driven;
    std::string Current;
  };
  const std::vector<Case> Cases = {
      {"Username", [](TCustomDAConnection& C, const std::string& V) { C.SetUsername(V); },
       [](TCRConnection& D) { return D.Username(); }, "scott"},
      {"Password", [](TCustomDAConnection& C, const std::string& V) { C.SetPassword(V); },
       [](TCRConnection& D) { return D.Password(); }, "tiger"},
      {"Server", [](TCustomDAConnection& C, const std::string& V) { C.SetServer(V); },
       [](TCRConnection& D) { return D.Server(); }, "orcl"},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    Connection.Connect();
    Driver.Log.clear();
    Each.Set(Connection, Each.Current);
    EXPECT_TRUE(Connection.Connected());
    EXPECT_TRUE(Driver.Log.empty());

    // Case matters: a password or a server alias may differ by case alone.
    Each.Set(Connection, UpperCase(Each.Current));
    // Upper case differs from the current value in every case, so this setter call disconnects.
    EXPECT_FALSE(Connection.Connected());
    EXPECT_EQ(Driver.Log, Calls{"conn.Disconnect"});
    EXPECT_EQ(Each.Driven(Connection.Recording()), UpperCase(Each.Current));
    // Putting the value back while disconnected lets the next case connect with the original
    // credentials.
    Each.Set(Connection, Each.Current);
  }
}

// The handler writes into the driver log, so its lines interleave with the driver calls and their
// order can be checked directly.
TEST_F(ConnectionTest, ClientsHearOfTheConnectAfterItAndOfTheDisconnectBeforeIt) {
  TTestStatement Client;
  Connection.RegisterClient(&Client, [this](TPersistent* Sender, bool Connecting) {
    EXPECT_EQ(Sender, &Connection);
    Driver.Log.push_back(Connecting ? "client connected" : "client disconnecting");
  });
  Connection.Connect();
  EXPECT_EQ(Driver.Log, (Calls{"conn.Connect scott@orcl", "client connected"}));
  Driver.Log.clear();
  Connection.Disconnect();
  ASSERT_FALSE(Driver.Log.empty());
  EXPECT_EQ(Driver.Log.back(), "conn.Disconnect");
  // Every line before the final driver disconnect must be a client notice, so the disconnecting
  // notice may come more than once but never after the driver disconnect.
  EXPECT_EQ(Driver.CountOf("client disconnecting"), static_cast<int>(Driver.Log.size()) - 1);
}

// --- Errors -----------------------------------------------------------------------

TEST_F(ConnectionTest, AnErrorReachesOnErrorWhichMayTurnItIntoTheSilentAbort) {
  // Setting Fail to false in OnError turns the driver error into EAbort; code 942 is not handled
  // as a lost connection, so the session stays.
  Connection.Connect();
  int Heard = 0;
  Connection.OnError = [&](TPersistent* Sender, EDAError& E, bool& Fail) {
    ++Heard;
    EXPECT_EQ(Sender, &Connection);
    EXPECT_EQ(E.ErrorCode(), 942);
    Fail = false;
  };
  // FailOn is armed again before the second run, since an armed failure lasts for one execute, as
  // the dataset tests also show.
  Driver.FailOn("cmd.Execute", 942, "ORA-00942: table or view does not exist");
  EXPECT_THROW(Execute("UPDATE T SET A = 1"), EAbort);
  EXPECT_EQ(Heard, 1);
  EXPECT_TRUE(Connection.Connected()) << "an ordinary error keeps the session";

  // With no handler the driver's own EDAError leaves Execute.
  Connection.OnError = nullptr;
  Driver.FailOn("cmd.Execute", 942, "ORA-00942: table or view does not exist");
  EXPECT_THROW(Execute("UPDATE T SET A = 1"), EDAError);
}

// Code 3113 is handled as a lost connection: the component disconnects before OnError runs, gives
// the driver back auto-commit true and never commits the open transaction.
TEST_F(ConnectionTest, ALostConnectionDisconnectsWithoutCommittingTheTransaction) {
  Connection.Connect();
  Connection.StartTransaction();
  bool ConnectedInHandler = true;
  Connection.OnError = [&](TPersistent*, EDAError&, bool&) { ConnectedInHandler = Connection.Connected(); };
  Driver.FailOn("cmd.Execute", 3113, "ORA-03113: end-of-file on communication channel");

  EXPECT_THROW(Execute("UPDATE T SET A = 1"), EDAError);
  EXPECT_FALSE(ConnectedInHandler) << "the component is disconnected before OnError";
  EXPECT_FALSE(Connection.Connected());
  EXPECT_FALSE(Connection.InTransaction());
  // The absence of "conn.Commit" between the failed execute and the disconnect is what shows the
  // transaction was dropped, not committed.
  EXPECT_EQ(Driver.Log, (Calls{"cmd.Execute 1", "conn.SetProp prAutoCommit true", "conn.Disconnect"}));

  // The next session auto-commits again.
  Connection.Connect();
  // Execute clears the log first, so the single commit counted belongs to this statement in the
  // new session.
  Execute("UPDATE T SET A = 1");
  EXPECT_EQ(Driver.CountOf("conn.Commit"), 1);
}

// A client that throws during Disconnect is notified again: up to three lost-connection errors are
// swallowed, a fourth passes out and leaves the connection connected, and an ordinary error passes
// at once.
TEST_F(ConnectionTest, ADisconnectTellsItsClientsAgainAfterALostConnectionAtMostThreeTimes) {
  struct Case {
    const char* Name;
    int Failures;
    int Code;
    bool Passes; // the error leaves the disconnect
    int Heard;   // notifications that failed or succeeded before the driver disconnect
  };
  // Traced: with 3 failures, notices 1 to 3 throw and notice 4 returns, so Heard is 4 and the
  // driver disconnects; with 4 failures all four notices throw and the fourth error escapes; with
  // code 942 the first error escapes, so Heard is 1.
  const std::vector<Case> Cases = {
      {"three lost connections are swallowed", 3, 3113, false, 4},
      {"a fourth one passes on", 4, 3113, true, 4},
      {"an ordinary error passes at once", 1, 942, true, 1},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    TTestStatement Client;
    int Failures = Each.Failures;
    int Heard = 0;
    Connection.Connect();
    Connection.RegisterClient(&Client, [&](TPersistent*, bool Connecting) {
      // Connect notices and any notice past the case's cap are ignored, so Heard counts exactly
      // the tries the case expects.
      if (Connecting || Heard == Each.Heard) return;
      ++Heard;
      // The post-decrement throws on the first Failures notices and lets every later one return.
      if (Failures-- > 0) throw EDAError(Each.Code, "lost");
    });
    if (Each.Passes)
      EXPECT_THROW(Connection.Disconnect(), EDAError);
    else
      Connection.Disconnect();
    EXPECT_EQ(Heard, Each.Heard);
    EXPECT_EQ(Connection.Connected(), Each.Passes);
    // Client is destroyed at the end of the iteration, so it is unregistered first; the second
    // Disconnect ends a connection a passing error left connected.
    Connection.UnRegisterClient(&Client);
    Connection.Disconnect();
  }
}

// --- Login prompt -----------------------------------------------------------------

TEST_F(ConnectionTest, WithoutALoginDialogAPromptedConnectIsRefused) {
  // With the prompt on and no dialog available, a direct Connect is refused with EAbort and the
  // connection stays closed.
  Connection.SetLoginPrompt(true);
  EXPECT_THROW(Connection.Connect(), EAbort);
  EXPECT_FALSE(Connection.Connected());

  // From a stream the refusal must be seen.
  Connection.BeginLoading();
  // While loading, Connected is only recorded; the connect runs in EndLoading, where the refusal
  // must surface as EDatabaseError rather than as EAbort or as nothing.
  Connection.SetConnected(true);
  try {
    Connection.EndLoading();
    ADD_FAILURE() << "a streamed connect was refused silently";
  } catch (const EAbort&) {
    ADD_FAILURE() << "a streamed connect was refused silently";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Cannot connect to database");
  }
  // A refused connect never reaches the driver.
  EXPECT_EQ(Driver.CountOf("conn.Connect scott@orcl"), 0);
}

// DialogClass builds an accepting dialog when no ConnectDialog is set.
TEST_F(ConnectionTest, APromptedConnectGoesThroughTheLoginDialog) {
  Connection.SetLoginPrompt(true);
  Connection.DialogClass = [] { return std::make_unique<TScriptedDialog>(true); };
  Connection.Connect();
  EXPECT_TRUE(Connection.Connected()) << "the dialog class is used without a ConnectDialog";
  Connection.Disconnect();

  // A declining ConnectDialog takes precedence, is run once, knows its connection and aborts; the
  // single driver connect counted is the earlier accepted one.
  TScriptedDialog Declining(false);
  Connection.SetConnectDialog(&Declining);
  EXPECT_THROW(Connection.Connect(), EAbort);
  EXPECT_EQ(Declining.Runs, 1);
  EXPECT_EQ(Declining.Connection(), &Connection);
  EXPECT_EQ(Driver.CountOf("conn.Connect scott@orcl"), 1);
  // The dialog is unset before Declining goes out of scope.
  Connection.SetConnectDialog(nullptr);
}

TEST_F(ConnectionTest, ALogOnTheRegistryCannotRememberStillConnects) {
  // The registry file would live below a plain file, where no folder can be made.
  char Pattern[] = "/tmp/qv-connection-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, giving a fresh folder whose path Folder keeps.
  ASSERT_NE(::mkdtemp(Pattern), nullptr);
  const fs::path Folder = Pattern;
  std::ofstream(Folder / "plain") << "not a folder\n";
  ::setenv("QUADRIVIO_REGISTRY", (Folder / "plain" / "registry.reg").c_str(), 1);
  std::vector<std::string> Shown;
  // The handler is replaced to collect shown errors and is restored at the end of the test.
  const TExceptionHandler Previous =
      SetExceptionHandler([&](std::exception_ptr Error) { Shown.push_back(ExceptionMessage(Error)); });

  Connection.SetLoginPrompt(true);
  Connection.DialogClass = [] {
    auto Dialog = std::make_unique<TScriptedDialog>(true);
    Dialog->SetStoreLogInfo(true);
    return Dialog;
  };
  EXPECT_NO_THROW(Connection.Connect());
  EXPECT_TRUE(Connection.Connected());
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("registry file"), std::string::npos) << Shown[0];

  // Restoring the handler and the environment keeps later tests off the broken registry path.
  SetExceptionHandler(Previous);
  ::unsetenv("QUADRIVIO_REGISTRY");
  fs::remove_all(Folder);
}

// Properties streamed after Connected still take effect: the connect waits for EndLoading, so
// auto-commit false reaches the driver before the connect.
TEST_F(ConnectionTest, AStreamedConnectRunsOnceEveryPropertyIsIn) {
  Connection.BeginLoading();
  Connection.SetConnected(true);
  Connection.SetAutoCommit(false);
  EXPECT_FALSE(Connection.Connected());
  Connection.EndLoading();
  EXPECT_TRUE(Connection.Connected());
  EXPECT_EQ(Driver.Log, (Calls{"conn.SetProp prAutoCommit false", "conn.Connect scott@orcl"}));
}

// Gone uses the dialog and is destroyed before it; resetting the dialog must still clear it from
// Connection and Other.
TEST_F(ConnectionTest, ADialogThatGoesAwayIsForgottenByItsConnections) {
  TTestConnection Other(Shared);
  auto Dialog = std::make_unique<TScriptedDialog>(true);
  Connection.SetConnectDialog(Dialog.get());
  {
    TTestConnection Gone(Shared);
    Gone.SetConnectDialog(Dialog.get());
  }
  Other.SetConnectDialog(Dialog.get());
  Dialog.reset();
  EXPECT_EQ(Connection.ConnectDialog(), nullptr);
  EXPECT_EQ(Other.ConnectDialog(), nullptr);
}

// --- Statement components ---------------------------------------------------------

TEST_F(ConnectionTest, StatementComponentsAreListedReboundAndDetached) {
  // Setting the connection registers each statement, and registering First again leaves the count
  // at 2; ReplaceDriver rebinds each statement once, unsetting removes one, and destroying the
  // connection clears the connection of the statement left.
  TTestStatement First;
  TTestStatement Second;
  auto Connected = std::make_unique<TTestConnection>(Shared);
  First.SetConnection(Connected.get());
  Second.SetConnection(Connected.get());
  Connected->RegisterClient(&First); // once only
  ASSERT_EQ(Connected->SQLCount(), 2);

  Connected->ReplaceDriver();
  EXPECT_EQ(First.Rebinds, 1);
  EXPECT_EQ(Second.Rebinds, 1);

  Second.SetConnection(nullptr);
  EXPECT_EQ(Connected->SQLCount(), 1);
  EXPECT_EQ(Connected->SQLs(0), &First);

  Connected.reset();
  EXPECT_EQ(First.Connection(), nullptr);
}

// Assign copies username, password and server from another connection.
TEST_F(ConnectionTest, AssignCopiesTheCredentials) {
  TTestConnection Copy(Shared);
  Copy.Assign(&Connection);
  EXPECT_EQ(Copy.Username(), "scott");
  EXPECT_EQ(Copy.Password(), "tiger");
  EXPECT_EQ(Copy.Server(), "orcl");
}

} // namespace
