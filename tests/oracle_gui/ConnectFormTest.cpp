// The Oracle login form: its window, what it takes from the dialog and the
// session, and log-ons through a session's login prompt against the emulator,
// the user's part played by scripted modal sessions and message boxes.

#include "dataaccess/oracle/gui/ConnectForm.h"
#include "dataaccess/oracle/OraConnectDialog.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/base/Application.h"
#include "framework/gui/QtApplication.h"
#include "framework/gui/StdControls.h"
#include "framework/win/Registry.h"
#include "tests/oracle/OraSessionFixture.h"
#include "tests/support/PictureCheck.h"
#include "tests/support/Scripted.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Key of the server history, whose values Server1, Server2 and so on the tests write and read; the
// log info of one application lies a level below it, under the application's title.
const std::string HistoryKey = std::string(ConnectKeyPath) + "Connect";

// Item texts in list order, so that a whole list compares in one EXPECT_EQ; an empty combo gives
// an empty vector.
std::vector<std::string> ItemsOf(const QComboBox& combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo.count(); ++i)
    items.push_back(combo.itemText(i).toStdString());
  return items;
}

std::string TextOf(const QLineEdit& edit) {
  return edit.text().toStdString();
}

// What the user types into the form.
void Fill(TConnectForm& form, const std::string& username, const std::string& password,
          const std::string& server) {
  // The server goes in as edit text, not as a chosen item, so a server missing from the list can
  // be typed as a user would.
  form.edUsername->setText(QString::fromStdString(username));
  form.edPassword->setText(QString::fromStdString(password));
  form.edServer->setEditText(QString::fromStdString(server));
}

// Each test starts from the session fixture with the connect form installed, so a session's login
// prompt shows TConnectForm; the scripted messages and modal sessions stand in for the user.
class ConnectFormTest : public OraSessionTest {
protected:
  void SetUp() override {
    OraSessionTest::SetUp();
    InstallConnectForm();
  }

  // Registry values under a key of the current user; "" for a missing one.
  static std::map<std::string, std::string> Stored(const std::string& key,
                                                   const std::vector<std::string>& names) {
    TRegistry registry;
    std::map<std::string, std::string> values;
    // A key that cannot be opened gives an empty map rather than names with empty values; the
    // cancel test counts on this to see that nothing was stored.
    if (!registry.OpenKeyReadOnly(key)) return values;
    for (const std::string& name : names)
      values[name] = registry.ReadString(name);
    return values;
  }

  static void StoreHistory(const std::map<std::string, std::string>& values) {
    TRegistry registry;
    // OpenKey with true creates the key; an ASSERT in a void helper only returns from the helper,
    // so the calling test goes on after a failure here.
    ASSERT_TRUE(registry.OpenKey(HistoryKey, true));
    for (const auto& [name, value] : values)
      registry.WriteString(name, value);
  }

  // A session of the test account that connects through its login prompt.
  TOraSession& PromptingSession() {
    TOraSession& session = NewSession();
    // With the prompt on, Connect shows the connect form modally before logging on, so the tests
    // drive the form from Modals.Expect.
    session.SetConnectPrompt(true);
    return session;
  }

  // Messages.Answer queues replies to message boxes in order and records each box shown in Shown;
  // Modals.Expect runs its callback on the next form shown modally.
  TQtApplication Services;
  TScriptedMessages Messages;
  TScriptedModals Modals;
};

TEST_F(ConnectFormTest, WindowOfTheFixedLayout) {
  TConnectForm form(nullptr);
  EXPECT_EQ(form.Caption(), "Connect");
  EXPECT_EQ(form.BorderStyle(), bsDialog);
  EXPECT_EQ(form.BorderIcons(), 0u);
  EXPECT_EQ(form.Position(), poScreenCenter);
  EXPECT_EQ(form.Widget()->size(), QSize(291, 175));
  EXPECT_EQ(form.Widget()->font(), QApplication::font());

  // Geometry of each control within its parent; on a mismatch the message names the control's
  // class.
  const struct {
    QWidget* control;
    QRect geometry;
  } fields[] = {
      {form.Panel, {8, 8, 273, 121}},        {form.edUsername, {104, 16, 153, 21}},
      {form.edPassword, {104, 50, 153, 21}}, {form.edServer, {104, 84, 153, 21}},
      {form.btConnect, {52, 141, 89, 25}},   {form.btCancel, {148, 141, 89, 25}},
  };
  for (const auto& field : fields)
    EXPECT_EQ(field.control->geometry(), field.geometry) << field.control->metaObject()->className();
  // Each label is level with its field, whatever height the font gives it.
  for (auto [label, edit] : {std::pair<QWidget*, QWidget*>{form.lbUsername, form.edUsername},
                             {form.lbPassword, form.edPassword},
                             {form.lbServer, form.edServer}}) {
    EXPECT_EQ(label->x(), 16);
    EXPECT_EQ(label->width(), 73);
    // The centres may differ by one pixel, as an odd difference in height cannot be split evenly.
    EXPECT_LE(std::abs(label->geometry().center().y() - edit->geometry().center().y()), 1);
  }
  EXPECT_EQ(form.lbUsername->text(), "Username");
  EXPECT_EQ(form.edPassword->PasswordChar(), U'*');
  EXPECT_EQ(form.edUsername->maxLength(), 32767);
  EXPECT_TRUE(form.edServer->isEditable());
  EXPECT_EQ(form.edServer->maxVisibleItems(), 10);
  EXPECT_TRUE(form.btConnect->isDefault());
  EXPECT_EQ(form.Widget()->focusWidget(), form.edUsername);
  // The rendered form, at 291 by 175, is compared with the stored picture named ConnectForm.
  EXPECT_TRUE(PictureCheck(*form.Widget(), QSize(291, 175), "ConnectForm"));
}

TEST_F(ConnectFormTest, InitTakesTheDialogsTextsAndServersAndTheSessionsValues) {
  StoreHistory({{"Server1", "alpha"}, {"Server2", "beta"}});
  TOraSession& session = NewSession();
  TConnectDialog dialog(nullptr);
  dialog.SetLabelSet(lsPortuguese);
  dialog.SetConnection(&session);

  const struct {
    const char* username;
    const char* password;
    bool focusOnPassword;
  } cases[] = {{"ESCOLA", "", true}, {"ESCOLA", "segredo", false}, {"", "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.username) + "/" + c.password);
    session.SetUsername(c.username);
    session.SetPassword(c.password);
    TConnectForm form(nullptr);
    form.SetConnectDialog(&dialog);
    EXPECT_EQ(form.ConnectDialog(), &dialog);
    // The captions come from the Portuguese label set of the dialog, not from the form's defaults.
    EXPECT_EQ(form.Caption(), "Entrar em Sessão");
    EXPECT_EQ(form.lbUsername->text().toStdString(), "Nome de Utilizador");
    EXPECT_EQ(form.lbPassword->text().toStdString(), "Senha");
    EXPECT_EQ(form.lbServer->text().toStdString(), "Ligação ao Host");
    EXPECT_EQ(form.btConnect->text().toStdString(), "Ok");
    EXPECT_EQ(form.btCancel->text().toStdString(), "Cancelar");
    EXPECT_EQ(ItemsOf(*form.edServer), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(TextOf(*form.edUsername), c.username);
    EXPECT_EQ(TextOf(*form.edPassword), c.password);
    EXPECT_EQ(form.edServer->currentText().toStdString(), FDatabase)
        << "the session's server, not the first listed";
    EXPECT_EQ(form.Widget()->focusWidget(), c.focusOnPassword ? static_cast<QWidget*>(form.edPassword)
                                                              : static_cast<QWidget*>(form.edUsername));
  }
}

TEST_F(ConnectFormTest, WrongPasswordKeepsTheFormOpenAndTheRightOneLogsOnAndIsRemembered) {
  // FDatabase is second in the history; after the logon it moves to Server1 while alpha and beta
  // keep their order, as checked at the end.
  StoreHistory({{"Server1", "alpha"}, {"Server2", FDatabase}, {"Server3", "beta"}});
  TOraSession& session = PromptingSession();
  // A single OK, for the error box the wrong password raises; the right password shows no box.
  Messages.Answer(mrOk);
  Modals.Expect([&](TForm& shown) {
    auto& form = dynamic_cast<TConnectForm&>(shown);
    EXPECT_EQ(ItemsOf(*form.edServer), (std::vector<std::string>{"alpha", FDatabase, "beta"}));
    Fill(form, "ESCOLA", "errada", FDatabase);
    QTest::mouseClick(form.btConnect, Qt::LeftButton);
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Kind, mtError);
    EXPECT_NE(Messages.Shown[0].Text.find("ORA-01017"), std::string::npos) << Messages.Shown[0].Text;
    // mrNone with the form still visible means the failed logon did not end the modal session, so
    // the user can try again.
    EXPECT_EQ(form.ModalResult(), mrNone);
    EXPECT_TRUE(form.Visible());
    EXPECT_FALSE(session.Connected());

    // Enter in the server's combo presses the default button.
    form.edPassword->setText("segredo");
    QTest::keyClick(form.edServer, Qt::Key_Return);
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_EQ(form.edServer->count(), 3) << "Enter adds nothing to the list";
  });
  session.Connect();
  EXPECT_TRUE(session.Connected());
  EXPECT_EQ(CountRows(session), 0);

  // The server just used heads the history; the others keep their order.
  EXPECT_EQ(Stored(HistoryKey, {"Server1", "Server2", "Server3"}),
            (std::map<std::string, std::string>{
                {"Server1", FDatabase}, {"Server2", "alpha"}, {"Server3", "beta"}}));
  // The log info lies under a subkey named after the application title and holds the last username
  // and server.
  EXPECT_EQ(Stored(HistoryKey + "\\" + ApplicationTitle(), {"Username", "Server"}),
            (std::map<std::string, std::string>{{"Username", "ESCOLA"}, {"Server", FDatabase}}));
}

TEST_F(ConnectFormTest, AfterTheLastRetryTheFormClosesAsCancelled) {
  TOraSession& session = PromptingSession();
  TConnectDialog dialog(nullptr);
  // Two tries: the first failure leaves one try, and the second ends the form as mrCancel, after
  // which Connect raises EAbort; with the log info not stored, the registry stays out of it.
  dialog.SetRetries(2);
  dialog.SetStoreLogInfo(false);
  session.SetConnectDialog(&dialog);
  // One OK for each failed try, two in all, as the size of Shown confirms below.
  Messages.Answer(mrOk);
  Messages.Answer(mrOk);
  Modals.Expect([&](TForm& shown) {
    auto& form = dynamic_cast<TConnectForm&>(shown);
    form.edPassword->setText("errada");
    form.btConnect->click();
    EXPECT_EQ(form.ModalResult(), mrNone) << "one try left";
    form.btConnect->click();
    EXPECT_EQ(form.ModalResult(), mrCancel);
  });
  EXPECT_THROW(session.Connect(), EAbort);
  EXPECT_EQ(Messages.Shown.size(), 2u);
  EXPECT_FALSE(session.Connected());
  // The typed password "errada" is not left on the session, which keeps its own.
  EXPECT_EQ(session.Password(), "segredo") << "the session's own values come back";
  // Unhooks the dialog, a local that ends with the test, from the fixture's session, so the
  // session holds no pointer to it afterwards.
  session.SetConnectDialog(nullptr);
}

TEST_F(ConnectFormTest, CancelAndEscapeLeaveTheSessionAsItWas) {
  TOraSession& session = PromptingSession();
  // Both ways out run on the same session in turn; each must leave the username and server as the
  // fixture set them, though the form was filled with others.
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    Modals.Expect([&](TForm& shown) {
      auto& form = dynamic_cast<TConnectForm&>(shown);
      Fill(form, "OUTRO", "x", "y");
      if (escape)
        QTest::keyClick(form.edUsername, Qt::Key_Escape);
      else
        QTest::mouseClick(form.btCancel, Qt::LeftButton);
      EXPECT_EQ(form.ModalResult(), mrCancel);
    });
    EXPECT_THROW(session.Connect(), EAbort);
    EXPECT_FALSE(session.Connected());
    EXPECT_EQ(session.Username(), "ESCOLA");
    EXPECT_EQ(session.Server(), FDatabase);
  }
  // Stored is empty only when the history key cannot be opened, so neither try created it.
  EXPECT_TRUE(Stored(HistoryKey, {"Server1"}).empty()) << "nothing is remembered";
}

TEST_F(ConnectFormTest, ReadAliasesOffersTheAliasesOfTheClientsHome) {
  // The build's home names its demo database by two aliases.
  TOraSession& session = PromptingSession();
  TConnectDialog dialog(nullptr);
  // With ReadAliases on, the server list holds the aliases of the client's home, in the order
  // checked below.
  dialog.SetReadAliases(true);
  dialog.SetStoreLogInfo(false);
  session.SetConnectDialog(&dialog);
  Modals.Expect([&](TForm& shown) {
    auto& form = dynamic_cast<TConnectForm&>(shown);
    EXPECT_EQ(ItemsOf(*form.edServer), (std::vector<std::string>{"QUADRIVIO", "talmora-db"}));
    // Setting the result directly ends the modal session without a click; Connect then raises
    // EAbort.
    shown.SetModalResult(mrCancel);
  });
  EXPECT_THROW(session.Connect(), EAbort);
  session.SetConnectDialog(nullptr);
}

} // namespace
