#include "dataaccess/core/DAConsts.h"
#include "dataaccess/core/DBAccess.h"

#include "framework/base/Application.h"
#include "framework/base/ClassRegistry.h"
#include "framework/base/StringList.h"
#include "framework/base/SysUtils.h"
#include "framework/data/DataSet.h"
#include "framework/win/Registry.h"

#include <memory>
#include <optional>
#include <string>

namespace {

constexpr const char* Module = "DBAccess";

// The string-table identifier of the set's first text (DAConsts.h).
int LabelSetBase(TLabelSet Set) {
  switch (Set) {
  case lsEnglish:
    return 100;
  case lsFrench:
    return 200;
  case lsGerman:
    return 300;
  case lsItalian:
    return 400;
  case lsPolish:
    return 500;
  case lsPortuguese:
    return 600;
  case lsRussian:
    return 0;
  case lsSpanish:
    return 700;
  case lsCustom:
    break;
  }
  return -1;
}

// What the registry remembers of the last log-on; nothing for a value that is
// not there.
struct TStoredLogInfo {
  std::optional<std::string> Username;
  std::optional<std::string> Server;
};

std::optional<std::string> ReadOptional(const TRegistry& Registry, const std::string& Name) {
  if (!Registry.ValueExists(Name)) return std::nullopt;
  return Registry.ReadString(Name);
}

// An unreadable key or registry file is no reason to refuse a log-on: the
// form then starts from the connection's own values.
std::optional<TStoredLogInfo> ReadStoredLogInfo(const std::string& Key, const std::string& ServerName) {
  try {
    TRegistry Registry;
    if (!Registry.OpenKeyReadOnly(Key)) return std::nullopt;
    return TStoredLogInfo{ReadOptional(Registry, "Username"), ReadOptional(Registry, ServerName)};
  } catch (const ERegistryException&) {
    return std::nullopt;
  }
}

} // namespace

TCustomConnectDialog::TCustomConnectDialog(TComponent* AOwner) : TComponent(AOwner) {
  SetLabelSet(lsEnglish);
}

TCustomConnectDialog::~TCustomConnectDialog() {
  while (FConnections.Count() > 0)
    FConnections.First()->SetConnectDialog(nullptr);
}

void TCustomConnectDialog::SetLabelSet(TLabelSet Value) {
  FLabelSet = Value;
  if (Value == lsCustom) return;
  const int Base = LabelSetBase(Value);
  FCaption = LoadDAString(Base);
  FUsernameLabel = LoadDAString(Base + 1);
  FPasswordLabel = LoadDAString(Base + 2);
  FServerLabel = LoadDAString(Base + 3);
  FConnectButton = LoadDAString(Base + 4);
  FCancelButton = LoadDAString(Base + 5);
}

void TCustomConnectDialog::SetText(std::string& Text, const std::string& Value) {
  // A loaded dialog gets its LabelSet and its texts in turn; the texts must
  // not undo the set.
  if (!(ComponentState() & csLoading)) FLabelSet = lsCustom;
  Text = Value;
}

void TCustomConnectDialog::SetCaption(const std::string& Value) {
  SetText(FCaption, Value);
}

void TCustomConnectDialog::SetUsernameLabel(const std::string& Value) {
  SetText(FUsernameLabel, Value);
}

void TCustomConnectDialog::SetPasswordLabel(const std::string& Value) {
  SetText(FPasswordLabel, Value);
}

void TCustomConnectDialog::SetServerLabel(const std::string& Value) {
  SetText(FServerLabel, Value);
}

void TCustomConnectDialog::SetConnectButton(const std::string& Value) {
  SetText(FConnectButton, Value);
}

void TCustomConnectDialog::SetCancelButton(const std::string& Value) {
  SetText(FCancelButton, Value);
}

// The credentials are written to the connection's fields: its setters would
// disconnect, and the form connects with what it finds there.
bool TCustomConnectDialog::Execute() {
  if (!FConnection) DatabaseError("Connection is not defined");
  TCustomDAConnection& Connection = *FConnection;
  const std::string Username = Connection.FUsername;
  const std::string Password = Connection.FPassword;
  const std::string Server = Connection.FServer;

  const auto Restore = [&] {
    Connection.FUsername = Username;
    Connection.FPassword = Password;
    Connection.FServer = Server;
  };

  const std::string Key = GetKeyPath() + "Connect\\" + ApplicationTitle();
  bool Result = false;
  try {
    if (FStoreLogInfo) LoadStoredLogInfo(Key);
    Result = ShowForm() == mrOk && Connection.Connected();
  } catch (...) {
    // A form that could not be shown or failed on its way leaves the
    // connection as the caller set it, as a cancel does.
    Restore();
    throw;
  }
  if (Result && FStoreLogInfo) {
    // The connection is up by now: a registry that cannot be written is worth a
    // message, not a connect reported as failed over a live session.
    try {
      StoreLogInfoAfterConnect(Key);
    } catch (...) {
      HandleException();
    }
  }
  if (!Result) Restore();
  return Result;
}

// There is no design-time host, so the stored values always replace the
// connection's.
void TCustomConnectDialog::LoadStoredLogInfo(const std::string& Key) {
  const std::optional<TStoredLogInfo> Stored = ReadStoredLogInfo(Key, GetServerStoreName());
  if (!Stored) return;
  TCustomDAConnection& Connection = *FConnection;
  const std::string Username = Connection.FUsername;
  if (Stored->Username) Connection.FUsername = *Stored->Username;
  // A password belongs to its user: it stays only for the same user, and only
  // when the user wants it kept.
  if (!FSavePassword || !AnsiSameText(Connection.FUsername, Username)) Connection.FPassword.clear();
  if (Stored->Server) Connection.FServer = *Stored->Server;
}

void TCustomConnectDialog::StoreLogInfoAfterConnect(const std::string& Key) {
  const std::string ServerName = GetServerStoreName();
  const std::string& Server = FConnection->Server();
  TRegistry Registry;
  if (Registry.OpenKey(Key, true)) {
    Registry.WriteString("Username", FConnection->Username());
    Registry.WriteString(ServerName, Server);
    Registry.CloseKey();
  }
  if (!Registry.OpenKey(GetKeyPath() + "Connect", true)) return;
  TStringList Servers;
  GetServerList(Servers);
  // The server just used heads the history; the others follow in their order.
  Registry.WriteString(ServerName + "1", Server);
  int Number = 2;
  for (int i = 0; i < Servers.Count(); ++i) {
    const std::string Listed = Servers.Strings(i);
    if (AnsiSameText(Listed, Server)) continue;
    Registry.WriteString(ServerName + std::to_string(Number++), Listed);
  }
}

TModalResult TCustomConnectDialog::ShowForm() {
  const TComponentClass* FormClass = FDialogClass.empty() ? DefDialogClass() : &GetClass(FDialogClass);
  QV_ASSERT(FormClass != nullptr, Module);
  std::unique_ptr<TComponent> Component(FormClass->Create(nullptr));
  auto* Form = dynamic_cast<TConnectDialogForm*>(Component.get());
  if (!Form) DatabaseError(Format("Class %s is no login form", FormClass->Name.c_str()), this);
  Form->SetConnectDialog(this);
  return Form->ShowModal();
}
