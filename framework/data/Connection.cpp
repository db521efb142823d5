#include "framework/data/Connection.h"

#include "framework/data/DataSet.h"

#include <algorithm>

TCustomConnection::TCustomConnection(TComponent* AOwner) : TComponent(AOwner) {}

TCustomConnection::~TCustomConnection() {
  // Owned clients unregister themselves on the way out; they must find the
  // client lists still there.
  Destroying();
  DestroyComponents();
}

void TCustomConnection::SetConnected(bool Value) {
  if (ComponentState() & csReading) {
    FStreamedConnected = Value;
    return;
  }
  if (Value == GetConnected()) return;
  if (Value) {
    if (BeforeConnect) BeforeConnect(this);
    DoConnect();
    SendConnectEvent(true);
    if (AfterConnect) AfterConnect(this);
    return;
  }
  if (BeforeDisconnect) BeforeDisconnect(this);
  SendConnectEvent(false);
  DoDisconnect();
  if (AfterDisconnect) AfterDisconnect(this);
}

void TCustomConnection::RegisterClient(TComponent* Client, TConnectChangeEvent Event) {
  QV_ASSERT(Client != nullptr, "Connection");
  auto client = FindClient(Client);
  if (client != FClients.end()) {
    client->Event = std::move(Event);
    return;
  }
  auto* dataSet = dynamic_cast<TDataSet*>(Client);
  FClients.push_back({Client, dataSet, std::move(Event)});
  if (dataSet) FDataSets.Add(dataSet);
  // The link is left in place on unregistering: the client may hold its own
  // free-notification link to this connection, which is the same link.
  FreeNotification(Client);
}

void TCustomConnection::UnRegisterClient(TComponent* Client) {
  auto client = FindClient(Client);
  if (client == FClients.end()) return;
  if (client->DataSet) FDataSets.Remove(client->DataSet);
  FClients.erase(client);
}

void TCustomConnection::SendConnectEvent(bool Connecting) {
  // Handlers may change the client list, so each client of the snapshot is
  // looked up again, and its event is copied before it runs: unregistering
  // destroys the stored one.
  std::vector<TComponent*> snapshot;
  for (const TClient& client : FClients)
    snapshot.push_back(client.Object);
  for (TComponent* object : snapshot) {
    auto client = FindClient(object);
    if (client == FClients.end() || !client->Event) continue;
    TConnectChangeEvent event = client->Event;
    event(this, Connecting);
  }
}

void TCustomConnection::Loaded() {
  TComponent::Loaded();
  // The flag stays set during the connect: a derived connection tells a connect
  // from the stream by it.
  try {
    if (FStreamedConnected) SetConnected(true);
  } catch (...) {
    FStreamedConnected = false;
    throw;
  }
  FStreamedConnected = false;
}

void TCustomConnection::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove) UnRegisterClient(AComponent);
}

std::vector<TCustomConnection::TClient>::iterator TCustomConnection::FindClient(const TComponent* Client) {
  return std::find_if(FClients.begin(), FClients.end(),
                      [Client](const TClient& client) { return client.Object == Client; });
}
