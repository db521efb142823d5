#pragma once
// Test doubles around the connection component:
//
//   TTestConnection  a TCustomDAConnection over the recording driver
//                    (RecordingDriver.h); chosen error codes mean a lost
//                    connection, and a test may give it a login dialog class
//   TTestStatement   a statement component (TDAStatementClient) that
//                    registers with its connection and counts re-binds
//   TScriptedDialog  a login dialog whose form accepts, declines or runs a
//                    script of the test's
//   TTestUpdateObject  update statements of a dataset, one string list per kind

#include "dataaccess/core/DBAccess.h"
#include "framework/base/ClassRegistry.h"
#include "framework/base/Component.h"
#include "framework/base/Dialogs.h"
#include "framework/base/StringList.h"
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

// A login dialog whose form runs Script, which may connect through the
// dialog's connection and answers the form's result. It keeps nothing in the
// registry unless a test turns StoreLogInfo on.
class TScriptedDialog : public TCustomConnectDialog {
public:
  using TScript = std::function<TModalResult(TScriptedDialog& Dialog)>;

  // Accept: the form connects and answers mrOk; otherwise it answers mrCancel.
  explicit TScriptedDialog(bool Accept, TComponent* AOwner = nullptr)
      : TCustomConnectDialog(AOwner), Script([Accept](TScriptedDialog& Dialog) {
          if (!Accept) return mrCancel;
          Dialog.Connection()->PerformConnect();
          return mrOk;
        }) {
    SetStoreLogInfo(false);
  }

  const TComponentClass* DefDialogClass() const override {
    static const TComponentClass FormClass{
        "TScriptedForm", [](TComponent* AOwner) -> TComponent* { return new TScriptedForm(AOwner); }};
    return &FormClass;
  }

  TScript Script;
  int Runs = 0; // forms shown

private:
  class TScriptedForm : public TComponent, public TConnectDialogForm {
  public:
    explicit TScriptedForm(TComponent* AOwner) : TComponent(AOwner) {}

    void SetConnectDialog(TCustomConnectDialog* Value) override {
      FDialog = static_cast<TScriptedDialog*>(Value);
    }
    TModalResult ShowModal() override {
      ++FDialog->Runs;
      return FDialog->Script(*FDialog);
    }

  private:
    TScriptedDialog* FDialog = nullptr;
  };
};

class TTestUpdateObject : public TDADataSetUpdateObject {
public:
  using TDADataSetUpdateObject::TDADataSetUpdateObject;

  TCustomDADataSet* GetDataSet() const override { return FDataSet; }
  void SetDataSet(TCustomDADataSet* Value) override { FDataSet = Value; }
  TStrings& GetSQL(TUpdateKind UpdateKind) override {
    switch (UpdateKind) {
    case ukInsert:
      return InsertSQL;
    case ukDelete:
      return DeleteSQL;
    default:
      return ModifySQL;
    }
  }

  TStringList ModifySQL;
  TStringList InsertSQL;
  TStringList DeleteSQL;

private:
  TCustomDADataSet* FDataSet = nullptr;
};
