#pragma once
// TCustomConnection: the base of the components that connect to a database. It
// runs the connect and disconnect sequences with their events, keeps the
// components that work through the connection (its clients) and tells them when
// it connects or disconnects, and applies a Connected value set while the
// component was being loaded.
//
// Sequences (nothing happens when the value equals the present state):
//   connect:    BeforeConnect, DoConnect, clients told (true), AfterConnect
//   disconnect: BeforeDisconnect, clients told (false), DoDisconnect, AfterDisconnect
// An exception ends the sequence where it is raised; the later steps do not run.
//
// Clients hear in the order they registered; one that registers again keeps its
// place and takes the new event. A handler may unregister itself or any other
// client; a client registered during a notification hears from the next one.
// A client that is destroyed is unregistered through the component model's free
// notification, and a client hears through its own Notification when the
// connection goes away first.
//
// Loading: a Connected value set between BeginLoading and EndLoading is kept as
// the streamed value and applied in Loaded, once every property is in. An error
// of that connect propagates out of EndLoading.
//
// The base destructor cannot reach DoDisconnect (a C++ base destructor runs its
// own versions of virtual operations), so a derived class disconnects in its own
// destructor.

#include "framework/base/Component.h"
#include "framework/base/Lists.h"

#include <functional>
#include <string>
#include <vector>

class TDataSet;

// Sender is the connection; Connecting is true after a connect and false before
// a disconnect.
using TConnectChangeEvent = std::function<void(TPersistent* Sender, bool Connecting)>;
using TLoginEvent =
    std::function<void(TPersistent* Sender, const std::string& Username, const std::string& Password)>;

class TCustomConnection : public TComponent {
public:
  explicit TCustomConnection(TComponent* AOwner);
  ~TCustomConnection() override;

  bool Connected() const { return GetConnected(); }
  virtual void SetConnected(bool Value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  // Whether connecting asks for credentials first. The base only holds the flag:
  // the connection that shows a login prompt decides what it means.
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }

  // `Client` may be any component; datasets are also listed by DataSets. UnRegisterClient
  // may be called for a client that is being destroyed, of which only the TComponent
  // part is left: an override identifies it by address, never by dynamic_cast.
  virtual void RegisterClient(TComponent* Client, TConnectChangeEvent Event = nullptr);
  virtual void UnRegisterClient(TComponent* Client);

  // The registered clients that are datasets, in the order they registered.
  int DataSetCount() const { return FDataSets.Count(); }
  TDataSet* DataSets(int index) const { return FDataSets.Items(index); }

  TNotifyEvent BeforeConnect;
  TNotifyEvent AfterConnect;
  TNotifyEvent BeforeDisconnect;
  TNotifyEvent AfterDisconnect;
  // Held for the connection that shows a login prompt.
  TLoginEvent OnLogin;

protected:
  virtual bool GetConnected() const = 0;
  virtual void DoConnect() {}
  virtual void DoDisconnect() {}

  // Tells every registered client, through its event, that the connection has
  // connected (true) or is about to disconnect (false).
  void SendConnectEvent(bool Connecting);

  // The Connected value set while loading, until Loaded has applied it.
  bool StreamedConnected() const { return FStreamedConnected; }
  void SetStreamedConnected(bool Value) { FStreamedConnected = Value; }

  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  struct TClient {
    TComponent* Object;
    TDataSet* DataSet; // the same object when it is a dataset, else null
    TConnectChangeEvent Event;
  };

  std::vector<TClient>::iterator FindClient(const TComponent* Client);

  std::vector<TClient> FClients;
  TList<TDataSet*> FDataSets;
  bool FLoginPrompt = false;
  bool FStreamedConnected = false;
};
