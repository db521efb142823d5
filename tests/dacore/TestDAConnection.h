#pragma once
// Test doubles around the connection component:
//
//   TTestConnection  a TCustomDAConnection over the recording driver
//                    (RecordingDriver.h); chosen error codes mean a lost
//                    connection, and a test may give it a login dialog class
//   TTestStatement   a statement component (TDAStatementClient) that
//                    registers with its connection and counts re-binds
//   TScriptedDialog  a login dialog that accepts or declines

#include "dataaccess/core/DBAccess.h"
#include "framework/base/Component.h"
#include "tests/dacore/RecordingDriver.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

class TTestConnection : public TCustomDAConnection {
public:
  explicit TTestConnection(std::shared_ptr<TRecordingDriver> Driver, TComponent* AOwner = nullptr)
      : TCustomDAConnection(AOwner), FDriver(std::move(Driver)) {}

  TRecordingConnection& Recording() { return static_cast<TRecordingConnection&>(*IConnection()); }
  // Hands the component a new driver connection, as a change of driver does.
  void ReplaceDriver() { SetIConnection(std::make_unique<TRecordingConnection>(FDriver)); }

  std::set<int> FatalCodes = {3113};
  // What ConnectDialogClass makes; none when empty.
  std::function<std::unique_ptr<TCustomConnectDialog>()> DialogClass;

protected:
  void CreateIConnection() override { SetIConnection(std::make_unique<TRecordingConnection>(FDriver)); }
  bool IsFatalError(const EDAError& E) const override { return FatalCodes.count(E.ErrorCode()) > 0; }
  std::unique_ptr<TCustomConnectDialog> ConnectDialogClass() override {
    return DialogClass ? DialogClass() : nullptr;
  }

private:
  std::shared_ptr<TRecordingDriver> FDriver;
};

class TTestStatement : public TComponent, public TDAStatementClient {
public:
  explicit TTestStatement(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  ~TTestStatement() override { SetConnection(nullptr); }

  bool Debug() const override { return FDebug; }
  void SetDebug(bool Value) { FDebug = Value; }
  TCustomDAConnection* Connection() const override { return FConnection; }
  void SetConnection(TCustomDAConnection* Value) override {
    if (FConnection) FConnection->UnRegisterClient(this);
    FConnection = Value;
    if (FConnection) FConnection->RegisterClient(this);
  }
  void RebindDriver() override { ++Rebinds; }

  int Rebinds = 0;

private:
  bool FDebug = false;
  TCustomDAConnection* FConnection = nullptr;
};

class TScriptedDialog : public TCustomConnectDialog {
public:
  explicit TScriptedDialog(bool Accept, TComponent* AOwner = nullptr)
      : TCustomConnectDialog(AOwner), FAccept(Accept) {}

  bool Execute() override {
    ++Runs;
    if (FAccept) Connection()->PerformConnect();
    return Connection()->Connected();
  }

  int Runs = 0;

private:
  bool FAccept;
};
