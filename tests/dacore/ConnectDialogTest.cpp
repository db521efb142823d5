/*
 * Tests the connect dialog: its label sets and defaults, and how Execute fills the connection from
 * stored log-on info and runs a form. On a confirmed connect it writes the user, the server and a
 * server history to a registry file; a cancel, a failed connect or a raising form restores the
 * connection's credentials instead. The fixture points the registry at a file in a fresh temporary
 * folder through an environment variable and sets the application title, which is also the last
 * part of LogInfoKey, and TearDown undoes both. TSettingsDialog wraps the scripted form, so each
 * run records the credentials the form saw before its script decides whether to connect.
 */
#include "tests/dacore/RecordingDriver.h"
#include "tests/dacore/TestDAConnection.h"

#include "dataaccess/core/DBAccess.h"
#include "framework/base/Application.h"
#include "framework/base/ClassRegistry.h"
#include "framework/base/Dialogs.h"
#include "framework/base/StringList.h"
#include "framework/win/Registry.h"
#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// TSettingsDialog returns this as its key path, so everything it writes lies below it; the two
// keys below are where the tests expect the log-on info and the server history.
const std::string KeyPath = "\\SOFTWARE\\Vantrel\\Test\\";
const std::string LogInfoKey = KeyPath + "Connect\\Quadrivio";
const std::string HistoryKey = KeyPath + "Connect";

// Compared whole through the defaulted ==; the stream operator lets gtest print both sides of a
// failed comparison.
struct TCredentials {
  std::string Username, Password, Server;
  bool operator==(const TCredentials&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TCredentials& C) {
  return Out << C.Username << "/" << C.Password << "@" << C.Server;
}

TCredentials CredentialsOf(const TCustomDAConnection& Connection) {
  return {Connection.Username(), Connection.Password(), Connection.Server()};
}

// A dialog that keeps its settings under KeyPath and offers Servers in its
// form. Its form notes the credentials it starts from, then connects or not.
class TSettingsDialog : public TScriptedDialog {
public:
  // Turns StoreLogInfo on and wraps the scripted form, so that Shown holds what Execute prepared
  // before the script changes anything.
  explicit TSettingsDialog(bool Accept) : TScriptedDialog(Accept) {
    SetStoreLogInfo(true);
    // A copy taken before Script is replaced, so the wrapper calls the base script rather than
    // itself.
    TScript Connect = Script;
    Script = [this, Connect](TScriptedDialog& Dialog) {
      Shown = CredentialsOf(*Dialog.Connection());
      return Connect(Dialog);
    };
  }

  std::string GetKeyPath() const override { return KeyPath; }
  // The servers offered to the form; the history test shows they are merged into the stored server
  // history.
  void GetServerList(TStrings& List) override {
    for (const std::string& Server : Servers)
      List.Add(Server);
  }

  std::vector<std::string> Servers;
  TCredentials Shown; // what the form found in the connection
};

// Every test gets a registry file of its own and the application title
// "Quadrivio"; the connection starts as scott/tiger@orcl.
class ConnectDialogTest : public ::testing::Test {
protected:
  // mkdtemp replaces the X's in place, which gives each test its own folder and registry file.
  void SetUp() override {
    char Pattern[] = "/tmp/qv-connectdialog-XXXXXX";
    ASSERT_NE(::mkdtemp(Pattern), nullptr);
    Folder = Pattern;
    RegistryFile = (Folder / "registry.reg").string();
    ::setenv("QUADRIVIO_REGISTRY", RegistryFile.c_str(), 1);
    // The old title is kept for TearDown because SetApplicationTitle changes it for every later
    // test too.
    Title = ApplicationTitle();
    SetApplicationTitle("Quadrivio");
    // The credentials that every cancel test expects to find again afterwards.
    Connection.SetUsername("scott");
    Connection.SetPassword("tiger");
    Connection.SetServer("orcl");
  }
  void TearDown() override {
    SetApplicationTitle(Title);
    ::unsetenv("QUADRIVIO_REGISTRY");
    fs::remove_all(Folder);
  }

  // Writes Values under Key, creating the key if needed, to plant log-on info as an earlier
  // connect would have left it.
  void Store(const std::string& Key, const std::map<std::string, std::string>& Values) {
    TRegistry Registry(RegistryFile);
    ASSERT_TRUE(Registry.OpenKey(Key, true));
    for (const auto& [Name, Value] : Values)
      Registry.WriteString(Name, Value);
  }

  // Every value of the key; empty when it does not exist.
  std::map<std::string, std::string> Stored(const std::string& Key, const std::vector<std::string>& Names) {
    TRegistry Registry(RegistryFile);
    std::map<std::string, std::string> Result;
    if (!Registry.OpenKeyReadOnly(Key)) return Result;
    for (const std::string& Name : Names)
      if (Registry.ValueExists(Name)) Result[Name] = Registry.ReadString(Name);
    return Result;
  }

  // Sets the connection first; ExecuteNeedsAConnection shows that Execute raises without one.
  bool Execute(TCustomConnectDialog& Dialog) {
    Dialog.SetConnection(&Connection);
    return Dialog.Execute();
  }

  fs::path Folder;
  std::string RegistryFile;
  std::string Title;
  // Shared with the connection so the tests can count the connect calls in the driver's log.
  std::shared_ptr<TRecordingDriver> Shared = std::make_shared<TRecordingDriver>();
  TTestConnection Connection{Shared};
};

// --- Texts and defaults -----------------------------------------------------------

TEST(ConnectDialogTexts, EachLabelSetLoadsItsSixTexts) {
  struct Case {
    TLabelSet Set;
    std::vector<std::string> Texts; // caption, user, password, server, connect, cancel
  };
  // Texts are compared in the order given in the struct comment; lsSpanish is loaded last, so
  // after the switch to lsCustom the caption is still the Spanish one.
  const Case Cases[] = {
      {lsEnglish, {"Connect", "User Name", "Password", "Server", "Connect", "Cancel"}},
      {lsFrench,
       {"Ouverture de session", "Nom utilisateur", "Mot de passe", "Chaîne centrale", "Ok", "Annuler"}},
      {lsGerman, {"Anmeldung", "Benutzername", "Kennwort", "Host-Zeichenfolge", "Ok", "Abbrechen"}},
      {lsItalian, {"Connessione", "Nome Utente", "Parola d'ordine", "Stringa Conn.Host", "Ok", "Elimina"}},
      {lsPolish, {"Rejestracja", "Użytkownik", "Hasło", "Opis hosta", "Ok", "Anuluj"}},
      {lsPortuguese,
       {"Entrar em Sessão", "Nome de Utilizador", "Senha", "Ligação ao Host", "Ok", "Cancelar"}},
      {lsRussian, {"Соединение", "Имя", "Пароль", "Сервер", "Соединить", "Отмена"}},
      {lsSpanish, {"Conectar", "Usuario", "Clave", "Cadena Conexión", "Ok", "Cancelar"}},
  };
  TScriptedDialog Dialog(false);
  for (const Case& Each : Cases) {
    Dialog.SetLabelSet(Each.Set);
    const std::vector<std::string> Texts = {Dialog.Caption(),       Dialog.UsernameLabel(),
                                            Dialog.PasswordLabel(), Dialog.ServerLabel(),
                                            Dialog.ConnectButton(), Dialog.CancelButton()};
    EXPECT_EQ(Texts, Each.Texts) << "label set " << Each.Set;
  }
  Dialog.SetLabelSet(lsCustom);
  EXPECT_EQ(Dialog.Caption(), "Conectar") << "the custom set loads nothing";
}

TEST(ConnectDialogTexts, ANewDialogIsEnglishWithThreeRetriesAndStoresItsLogInfo) {
  TCustomConnectDialog Dialog(nullptr);
  EXPECT_EQ(Dialog.LabelSet(), lsEnglish);
  EXPECT_EQ(Dialog.Caption(), "Connect");
  EXPECT_EQ(Dialog.Retries(), 3);
  EXPECT_TRUE(Dialog.StoreLogInfo());
  EXPECT_FALSE(Dialog.SavePassword());
  EXPECT_EQ(Dialog.DialogClass(), "");
  EXPECT_EQ(Dialog.GetKeyPath(), "");
  EXPECT_EQ(Dialog.GetServerStoreName(), "Server");
  EXPECT_EQ(Dialog.DefDialogClass(), nullptr);
}

// A text set by hand switches the set to lsCustom and keeps the other texts; while the dialog is
// loading, both the chosen set and the hand-set text survive EndLoading.
TEST(ConnectDialogTexts, ATextSetByHandMakesTheSetCustomUnlessTheDialogIsLoading) {
  TScriptedDialog Dialog(false);
  Dialog.SetCaption("Log on");
  EXPECT_EQ(Dialog.LabelSet(), lsCustom);
  EXPECT_EQ(Dialog.Caption(), "Log on");
  EXPECT_EQ(Dialog.UsernameLabel(), "User Name");

  TScriptedDialog Loaded(false);
  Loaded.BeginLoading();
  Loaded.SetLabelSet(lsGerman);
  Loaded.SetCancelButton("Zurück");
  Loaded.EndLoading();
  EXPECT_EQ(Loaded.LabelSet(), lsGerman);
  EXPECT_EQ(Loaded.CancelButton(), "Zurück");
  EXPECT_EQ(Loaded.Caption(), "Anmeldung");
}

// --- Execute ----------------------------------------------------------------------

TEST_F(ConnectDialogTest, ExecuteNeedsAConnection) {
  TSettingsDialog Dialog(true);
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { Dialog.Execute(); }), "Connection is not defined");
  // The form is never shown because the check comes first.
  EXPECT_EQ(Dialog.Runs, 0);
}

// The first run connects with the starting credentials and stores them with a one-entry history;
// the second run starts from the planted log-on info, and because the stored user differs, the
// password is left blank.
TEST_F(ConnectDialogTest, AConnectStoresTheLogInfoThatTheNextExecuteStartsFrom) {
  TSettingsDialog Dialog(true);
  EXPECT_TRUE(Execute(Dialog));
  EXPECT_TRUE(Connection.Connected());
  EXPECT_EQ(Stored(LogInfoKey, {"Username", "Server"}),
            (std::map<std::string, std::string>{{"Username", "scott"}, {"Server", "orcl"}}));
  EXPECT_EQ(Stored(HistoryKey, {"Server1", "Server2"}),
            (std::map<std::string, std::string>{{"Server1", "orcl"}}));

  Connection.Disconnect();
  Store(LogInfoKey, {{"Username", "adams"}, {"Server", "prod"}});
  // Clears the driver log so that CountOf sees only the second connect.
  Shared->Log.clear();
  EXPECT_TRUE(Execute(Dialog));
  EXPECT_EQ(Dialog.Shown, (TCredentials{"adams", "", "prod"})) << "another user's password is not offered";
  EXPECT_EQ(Shared->CountOf("conn.Connect adams@prod"), 1);
}

TEST_F(ConnectDialogTest, AStoredPasswordStaysOnlyForTheSameUserWithSavePassword) {
  struct Case {
    const char* Name;
    bool SavePassword;
    std::map<std::string, std::string> Stored; // under LogInfoKey; none when empty
    TCredentials Shown;
  };
  // With a user stored, the password stays only when SavePassword is on and the stored name
  // matches the connection's user ignoring case; with nothing stored, or only a server, the
  // password is untouched.
  const Case Cases[] = {
      {"nothing stored", false, {}, {"scott", "tiger", "orcl"}},
      {"same user, SavePassword off", false, {{"Username", "scott"}}, {"scott", "", "orcl"}},
      {"same user in another case", true, {{"Username", "SCOTT"}}, {"SCOTT", "tiger", "orcl"}},
      {"another user", true, {{"Username", "adams"}, {"Server", "prod"}}, {"adams", "", "prod"}},
      {"only a server", true, {{"Server", "prod"}}, {"scott", "tiger", "prod"}},
  };
  for (const Case& Each : Cases) {
    // Each case starts with no registry file, so values planted by the previous case are gone.
    fs::remove(RegistryFile);
    if (!Each.Stored.empty()) Store(LogInfoKey, Each.Stored);
    TSettingsDialog Dialog(false);
    Dialog.SetSavePassword(Each.SavePassword);
    EXPECT_FALSE(Execute(Dialog));
    EXPECT_EQ(Dialog.Shown, Each.Shown) << Each.Name;
    EXPECT_EQ(CredentialsOf(Connection), (TCredentials{"scott", "tiger", "orcl"}))
        << Each.Name << ": a cancel restores what the connection had";
  }
}

// The script changes the connection and then cancels; the user stored earlier stays, and no
// history is written.
TEST_F(ConnectDialogTest, ACancelledFormRestoresTheCredentialsAndStoresNothing) {
  Store(LogInfoKey, {{"Username", "adams"}});
  TSettingsDialog Dialog(false);
  Dialog.Script = [](TScriptedDialog& Dialog) {
    Dialog.Connection()->SetUsername("blake");
    Dialog.Connection()->SetServer("test");
    return mrCancel;
  };
  EXPECT_FALSE(Execute(Dialog));
  EXPECT_EQ(CredentialsOf(Connection), (TCredentials{"scott", "tiger", "orcl"}));
  EXPECT_EQ(Stored(LogInfoKey, {"Username", "Server"}),
            (std::map<std::string, std::string>{{"Username", "adams"}}));
  EXPECT_TRUE(Stored(HistoryKey, {"Server1"}).empty());
}

TEST_F(ConnectDialogTest, AFormThatRaisesRestoresTheCredentialsAsACancelDoes) {
  Store(LogInfoKey, {{"Username", "adams"}, {"Server", "prod"}});
  TSettingsDialog Dialog(false);
  Dialog.Script = [](TScriptedDialog& Dialog) -> TModalResult {
    Dialog.Connection()->SetUsername("blake");
    throw EDatabaseError("the form failed");
  };
  // The form's exception passes out of Execute, but only after the credentials have been put back.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { Execute(Dialog); }), "the form failed");
  EXPECT_EQ(CredentialsOf(Connection), (TCredentials{"scott", "tiger", "orcl"}));
}

// This script returns mrOk without connecting, so Execute returns false, restores the credentials
// and stores nothing.
TEST_F(ConnectDialogTest, AConfirmedFormThatDidNotConnectCountsAsCancelled) {
  TSettingsDialog Dialog(false);
  Dialog.Script = [](TScriptedDialog& Dialog) {
    Dialog.Connection()->SetPassword("wrong");
    return mrOk;
  };
  EXPECT_FALSE(Execute(Dialog));
  EXPECT_EQ(CredentialsOf(Connection), (TCredentials{"scott", "tiger", "orcl"}));
  EXPECT_TRUE(Stored(LogInfoKey, {"Username"}).empty());
}

// The server used goes first; ORCL from the offered list is dropped as a case-insensitive
// duplicate of it, the others keep their order, and nothing is written past Server3.
TEST_F(ConnectDialogTest, TheServerUsedHeadsTheHistoryAndTheOthersKeepTheirOrder) {
  TSettingsDialog Dialog(true);
  Dialog.Servers = {"alpha", "ORCL", "beta"};
  EXPECT_TRUE(Execute(Dialog));
  EXPECT_EQ(
      Stored(HistoryKey, {"Server1", "Server2", "Server3", "Server4"}),
      (std::map<std::string, std::string>{{"Server1", "orcl"}, {"Server2", "alpha"}, {"Server3", "beta"}}));
}

TEST_F(ConnectDialogTest, WithoutStoreLogInfoTheRegistryIsLeftAlone) {
  Store(LogInfoKey, {{"Username", "adams"}});
  TSettingsDialog Dialog(true);
  // With StoreLogInfo off, the stored info is neither read, so Shown keeps the connection's
  // values, nor written.
  Dialog.SetStoreLogInfo(false);
  EXPECT_TRUE(Execute(Dialog));
  EXPECT_EQ(Dialog.Shown, (TCredentials{"scott", "tiger", "orcl"}));
  EXPECT_EQ(Stored(LogInfoKey, {"Username", "Server"}),
            (std::map<std::string, std::string>{{"Username", "adams"}}));
  EXPECT_TRUE(Stored(HistoryKey, {"Server1"}).empty());
}

// A registry file that cannot be parsed raises nothing; the form simply sees the connection's own
// values.
TEST_F(ConnectDialogTest, AnUnreadableRegistryLeavesTheConnectionsValues) {
  std::FILE* File = std::fopen(RegistryFile.c_str(), "w");
  ASSERT_NE(File, nullptr);
  std::fputs("not a registry file\n", File);
  std::fclose(File);
  TSettingsDialog Dialog(false);
  EXPECT_FALSE(Execute(Dialog));
  EXPECT_EQ(Dialog.Shown, (TCredentials{"scott", "tiger", "orcl"}));
}

// A form class registered by name, as DialogClass chooses one.
class TNamedLoginForm : public TComponent, public TConnectDialogForm {
public:
  explicit TNamedLoginForm(TComponent* AOwner) : TComponent(AOwner) {}
  // Stores the dialog in a static so the test can check which dialog drove this form.
  void SetConnectDialog(TCustomConnectDialog* Value) override { Dialog = Value; }
  // Connects directly and confirms, as a user pressing the connect button would.
  TModalResult ShowModal() override {
    Dialog->Connection()->PerformConnect();
    return mrOk;
  }
  static inline TCustomConnectDialog* Dialog = nullptr;
};

TEST_F(ConnectDialogTest, DialogClassNamesTheFormUsedInsteadOfTheDialogsOwn) {
  // TNoLoginForm is a plain component and not a TConnectDialogForm, which leads to the
  // no-login-form error below.
  RegisterClass<TNamedLoginForm>();
  RegisterClass(TComponentClass{"TNoLoginForm", [](TComponent* AOwner) { return new TComponent(AOwner); }});
  TSettingsDialog Dialog(false);

  // The lower-case name still finds TNamedLoginForm, so the class lookup ignores case.
  Dialog.SetDialogClass("tnamedloginform");
  EXPECT_TRUE(Execute(Dialog));
  EXPECT_EQ(TNamedLoginForm::Dialog, &Dialog);
  EXPECT_EQ(Dialog.Runs, 0) << "the dialog's own form stays closed";
  // Disconnects so that the later Execute calls are made against a closed connection.
  Connection.Disconnect();

  Dialog.SetDialogClass("TMissingForm");
  EXPECT_EQ(MessageOf<EClassNotFound>([&] { Execute(Dialog); }), "Class TMissingForm not found");
  Dialog.SetDialogClass("TNoLoginForm");
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { Execute(Dialog); }), "Class TNoLoginForm is no login form");
}

// Connect on a connection that names a connect dialog runs that dialog, which reads the stored
// log-on info and connects with it.
TEST_F(ConnectDialogTest, AConnectionLogsOnThroughTheDialogItNames) {
  TSettingsDialog Dialog(true);
  Store(LogInfoKey, {{"Username", "adams"}, {"Server", "prod"}});
  Connection.SetConnectDialog(&Dialog);
  Connection.Connect();
  EXPECT_TRUE(Connection.Connected());
  EXPECT_EQ(Dialog.Connection(), &Connection);
  EXPECT_EQ(Shared->CountOf("conn.Connect adams@prod"), 1);
  // Dialog is a local that dies before the fixture's connection, so the connection must stop
  // pointing to it.
  Connection.SetConnectDialog(nullptr);
}

} // namespace
