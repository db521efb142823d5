/*
 * Exercises TCustomConnection: the Open and Close sequences around a subclass's DoConnect and
 * DoDisconnect, the list of registered clients and their connect-change events, and how a
 * Connected value set while loading is held back until EndLoading. TLogConnection logs each step
 * into a shared Log and keeps its state in a plain flag. TClient registers an event that logs what
 * it hears and can run an extra action inside that event. Each test compares the Log with the
 * exact expected sequence.
 */
#include "framework/data/Connection.h"
#include "tests/support/VectorDataSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A connection whose session is a flag; it records the sequence into a log.
class TLogConnection : public TCustomConnection {
public:
  explicit TLogConnection(Log& log, TComponent* owner = nullptr) : TCustomConnection(owner), FLog(log) {
    // Each handler checks that the sender is this connection. A mismatch shows in the log as from
    // a stranger.
    BeforeConnect = [this](TPersistent* sender) { Record(sender, "BeforeConnect"); };
    AfterConnect = [this](TPersistent* sender) { Record(sender, "AfterConnect"); };
    BeforeDisconnect = [this](TPersistent* sender) { Record(sender, "BeforeDisconnect"); };
    AfterDisconnect = [this](TPersistent* sender) { Record(sender, "AfterDisconnect"); };
  }

  bool FailConnect = false;
  bool StreamedAtConnect = false;
  using TCustomConnection::StreamedConnected;

protected:
  // Connected() reports this flag, so the base sees a session only after DoConnect succeeds.
  bool GetConnected() const override { return FConnected; }
  void DoConnect() override {
    FLog.push_back("DoConnect");
    // Records whether the held-back value was still pending while connecting, checked by the
    // loading test.
    StreamedAtConnect = StreamedConnected();
    // Throwing before the flag is set leaves the connection closed.
    if (FailConnect) throw EDatabaseError("Cannot connect");
    FConnected = true;
  }
  void DoDisconnect() override {
    FLog.push_back("DoDisconnect");
    FConnected = false;
  }

private:
  void Record(TPersistent* sender, const std::string& what) {
    FLog.push_back(sender == this ? what : what + " from a stranger");
  }

  Log& FLog;
  bool FConnected = false;
};

// A client that records what it hears and forgets the connection when it goes.
class TClient : public TComponent {
public:
  TClient(const std::string& name, Log& log) : TComponent(nullptr), FLog(log) { SetName(name); }

  void Use(TCustomConnection* connection) {
    Connection = connection;
    // The event gets the connection as sender and true when it has connected, false when it is
    // about to disconnect.
    connection->RegisterClient(this, [this](TPersistent* sender, bool connecting) {
      FLog.push_back(Name() + (connecting ? " connected" : " disconnecting") +
                     (sender == Connection ? "" : " by a stranger"));
      if (OnConnectChange) OnConnectChange();
    });
  }

  TCustomConnection* Connection = nullptr;
  std::function<void()> OnConnectChange;

protected:
  void Notification(TComponent* component, TOperation operation) override {
    // Clears the pointer when the connection is freed. This needs the component link between them,
    // which outlasts UnRegisterClient.
    if (operation == opRemove && component == Connection) Connection = nullptr;
  }

private:
  Log& FLog;
};

TEST(Connection, DataSetsListsTheClientsThatAreDataSets) {
  Log log;
  TLogConnection connection(log);
  VectorDataSet first, second;
  auto gone = std::make_unique<VectorDataSet>();
  TClient other("Other", log);
  connection.RegisterClient(&first);
  other.Use(&connection);
  connection.RegisterClient(gone.get());
  connection.RegisterClient(&second);
  connection.RegisterClient(&first);
  // Three: the non-dataset client is left out, and first, registered twice, counts once at its
  // first position.
  ASSERT_EQ(connection.DataSetCount(), 3);
  EXPECT_EQ(connection.DataSets(0), &first);
  EXPECT_EQ(connection.DataSets(2), &second);

  // A destroyed dataset drops out of the list without being unregistered.
  gone.reset();
  connection.UnRegisterClient(&first);
  connection.UnRegisterClient(&other);
  ASSERT_EQ(connection.DataSetCount(), 1);
  EXPECT_EQ(connection.DataSets(0), &second);
  EXPECT_THROW(connection.DataSets(1), EListError);
}

TEST(Connection, ConnectAndDisconnectRunTheirSequences) {
  Log log;
  TLogConnection connection(log);
  TClient a("A", log), b("B", log);
  a.Use(&connection);
  b.Use(&connection);

  connection.Open();
  EXPECT_TRUE(connection.Connected());
  // Clients hear connected after DoConnect succeeds and before AfterConnect, in registration
  // order.
  EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect", "A connected", "B connected", "AfterConnect"}));

  log.clear();
  connection.Close();
  EXPECT_FALSE(connection.Connected());
  // On close, clients hear before DoDisconnect, while the session is still open.
  EXPECT_EQ(log, (Log{"BeforeDisconnect", "A disconnecting", "B disconnecting", "DoDisconnect",
                      "AfterDisconnect"}));
}

TEST(Connection, SettingThePresentStateDoesNothing) {
  Log log;
  TLogConnection connection(log);
  // SetConnected compares with the present state first, so neither events nor DoConnect run when
  // it already matches.
  connection.SetConnected(false);
  EXPECT_TRUE(log.empty());
  connection.SetConnected(true);
  log.clear();
  connection.SetConnected(true);
  EXPECT_TRUE(log.empty());
}

TEST(Connection, AFailedConnectTellsNobody) {
  Log log;
  TLogConnection connection(log);
  TClient a("A", log);
  a.Use(&connection);
  connection.FailConnect = true;
  EXPECT_THROW(connection.Open(), EDatabaseError);
  EXPECT_FALSE(connection.Connected());
  // BeforeConnect has run, but the throw from DoConnect skips the client events and AfterConnect.
  EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect"}));
}

TEST(Connection, HandlersMayChangeTheClientList) {
  Log log;
  TLogConnection connection(log);
  TClient a("A", log), b("B", log), c("C", log), late("Late", log);
  a.Use(&connection);
  b.Use(&connection);
  c.Use(&connection);
  // A leaves and sends C away; B registers a newcomer, who hears only from the next change.
  a.OnConnectChange = [&] {
    connection.UnRegisterClient(&a);
    connection.UnRegisterClient(&c);
  };
  // Late is added during the pass but is told only from the next change.
  b.OnConnectChange = [&] { late.Use(&connection); };

  connection.Open();
  EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect", "A connected", "B connected", "AfterConnect"}));
  log.clear();
  // Without this, Close would run B's registration of Late again.
  b.OnConnectChange = nullptr;
  connection.Close();
  EXPECT_EQ(log, (Log{"BeforeDisconnect", "B disconnecting", "Late disconnecting", "DoDisconnect",
                      "AfterDisconnect"}));
}

TEST(Connection, RegisteringAgainReplacesTheEventInPlace) {
  Log log;
  TLogConnection connection(log);
  TClient a("A", log), b("B", log);
  a.Use(&connection);
  b.Use(&connection);
  connection.RegisterClient(&a, [&](TPersistent*, bool) { log.push_back("A again"); });
  connection.Open();
  // A's new event replaces the old one at A's place, ahead of B.
  EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect", "A again", "B connected", "AfterConnect"}));
}

TEST(Connection, AClientWithoutEventHearsNothing) {
  Log log;
  TLogConnection connection(log);
  TClient quiet("Quiet", log);
  // Registered with no event, the client stays listed but hears nothing.
  connection.RegisterClient(&quiet);
  connection.Open();
  EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect", "AfterConnect"}));
}

TEST(Connection, AClientDestroyedFirstIsForgotten) {
  Log log;
  TLogConnection connection(log);
  auto gone = std::make_unique<TClient>("Gone", log);
  TClient stays("Stays", log);
  gone->Use(&connection);
  stays.Use(&connection);
  gone.reset();
  connection.Open();
  // The destroyed client drops out, so Open never calls its event.
  EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect", "Stays connected", "AfterConnect"}));
}

TEST(Connection, AClientHearsWhenTheConnectionGoesFirst) {
  Log log;
  TClient client("Client", log);
  {
    TLogConnection connection(log);
    client.Use(&connection);
    // Unregistering leaves the component link that the client may rely on.
    connection.UnRegisterClient(&client);
  }
  EXPECT_EQ(client.Connection, nullptr);
}

TEST(Connection, AClientOwnedByTheConnectionMayUnregisterOnItsWayOut) {
  Log log;
  TLogConnection connection(log);
  class TOwnedClient : public TComponent {
  public:
    explicit TOwnedClient(TCustomConnection* connection) : TComponent(connection), FConnection(connection) {
      connection->RegisterClient(this, [](TPersistent*, bool) {});
    }
    ~TOwnedClient() override { FConnection->UnRegisterClient(this); }

  private:
    TCustomConnection* FConnection;
  };
  // The connection owns the client and frees it at the end of the scope. The client then
  // unregisters from inside its destructor while its owner is already tearing down.
  new TOwnedClient(&connection);
  connection.Open();
}

TEST(Connection, AConnectedValueSetWhileLoadingIsAppliedAtTheEnd) {
  Log log;
  TComponent module(nullptr);
  // Owned by the module, so the module's BeginLoading also puts the connection into loading.
  auto* connection = new TLogConnection(log, &module);
  TClient client("Client", log);
  client.Use(connection);

  module.BeginLoading();
  connection->SetConnected(true);
  EXPECT_FALSE(connection->Connected());
  EXPECT_TRUE(connection->StreamedConnected());
  // While loading, SetConnected only records the value, with no events and no connect.
  EXPECT_TRUE(log.empty());
  module.EndLoading();

  EXPECT_TRUE(connection->Connected());
  // The pending value was still set inside DoConnect and is cleared once EndLoading finishes.
  EXPECT_TRUE(connection->StreamedAtConnect);
  EXPECT_FALSE(connection->StreamedConnected());
  EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect", "Client connected", "AfterConnect"}));
}

TEST(Connection, TheLastValueSetWhileLoadingWins) {
  Log log;
  TLogConnection connection(log);
  connection.BeginLoading();
  connection.SetConnected(true);
  // Only the last value, false, is pending. It matches the closed state, so EndLoading does
  // nothing.
  connection.SetConnected(false);
  connection.EndLoading();
  EXPECT_FALSE(connection.Connected());
  EXPECT_TRUE(log.empty());
}

TEST(Connection, AFailedConnectAtTheEndOfLoadingPropagates) {
  Log log;
  TLogConnection connection(log);
  connection.FailConnect = true;
  connection.BeginLoading();
  connection.SetConnected(true);
  // A failed deferred connect propagates from EndLoading, yet both the pending value and csLoading
  // are cleared.
  EXPECT_THROW(connection.EndLoading(), EDatabaseError);
  EXPECT_FALSE(connection.Connected());
  EXPECT_FALSE(connection.StreamedConnected());
  EXPECT_FALSE(connection.ComponentState() & csLoading);
}

} // namespace
