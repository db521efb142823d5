/*
 * Tests how TQtApplication creates forms and data modules, picks its main form, runs its event
 * loop and ends it. TLogged wraps a form or data module so that it writes "create" or "free" to
 * the shared Log. It also keeps a static Global pointer, which CreateForm fills in through its
 * reference argument. The fixture clears Log before each test. Several tests schedule work with
 * zero-delay single-shot timers, which fire only once Run has entered the event loop.
 */
#include "framework/gui/DataModule.h"
#include "framework/gui/QtApplication.h"

#include "tests/support/Scripted.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Every TLogged instance shares this log, and SetUp clears it, so each test sees only its own
// entries.
std::vector<std::string> Log;

// A form that logs its creation, its closing and its end, and checks that its
// global already names it while OnCreate runs.
template <class Base> struct TLogged : Base {
  // There is one per template instantiation, so TMainForm and TModule each keep their own Global.
  static inline TLogged* Global = nullptr;

  explicit TLogged(TComponent* owner) : Base(owner) {
    // It records "create:unset" if CreateForm has not yet stored the new object in the global when
    // OnCreate fires.
    this->OnCreate = [this](TPersistent*) { Log.push_back(Global == this ? "create" : "create:unset"); };
  }
  ~TLogged() override {
    Log.push_back("free");
    // The global is reset so that a test can check the application has freed the object.
    Global = nullptr;
  }
};

using TMainForm = TLogged<TForm>;
using TModule = TLogged<TDataModule>;

class ApplicationRunTest : public ::testing::Test {
protected:
  void SetUp() override { Log.clear(); }
};

} // namespace

TEST_F(ApplicationRunTest, TerminateBeforeRunShowsNoWindow) {
  TQtApplication application;
  application.CreateForm(TMainForm::Global);
  // Terminate comes before Run, so Run must return without ever showing the main form.
  application.Terminate();
  application.Run();
  EXPECT_FALSE(TMainForm::Global->Visible());
  EXPECT_TRUE(application.Terminated());
}

TEST_F(ApplicationRunTest, CreateFormStoresTheGlobalBeforeOnCreateAndTheFirstFormIsTheMainForm) {
  TQtApplication application;
  application.CreateForm(TModule::Global);
  // The first form created becomes the main form; a data module created before it does not count.
  EXPECT_EQ(application.MainForm(), nullptr) << "a data module is no main form";
  application.CreateForm(TMainForm::Global);
  TForm* second = nullptr;
  application.CreateForm(second);
  // Only the two TLogged objects log; the plain TForm has no OnCreate handler.
  EXPECT_EQ(Log, (std::vector<std::string>{"create", "create"}));
  EXPECT_EQ(application.MainForm(), TMainForm::Global);
  EXPECT_NE(second, nullptr);
  delete TMainForm::Global;
  // Deleting the main form clears MainForm.
  EXPECT_EQ(application.MainForm(), nullptr);
}

TEST_F(ApplicationRunTest, RunShowsTheMainFormUntilTerminateWithoutClosingIt) {
  // optional lets the test destroy the application at a chosen point and then inspect the log.
  std::optional<TQtApplication> application(std::in_place);
  application->CreateForm(TModule::Global);
  application->CreateForm(TMainForm::Global);
  TMainForm::Global->OnClose = [](TPersistent*, TCloseAction&) { Log.push_back("close"); };
  bool shownInLoop = false;
  // This runs inside the event loop, so it sees whether Run showed the main form.
  QTimer::singleShot(0, [&] {
    shownInLoop = TMainForm::Global->Visible();
    application->Terminate();
  });
  application->Run();
  EXPECT_TRUE(shownInLoop);
  // Destroying the application frees the module and the main form it owns, which resets both
  // globals.
  application.reset();
  EXPECT_EQ(Log, (std::vector<std::string>{"create", "create", "free", "free"}))
      << "the application frees what it owns, last made first, and OnClose does not run";
  EXPECT_EQ(TMainForm::Global, nullptr);
  EXPECT_EQ(TModule::Global, nullptr);
}

TEST_F(ApplicationRunTest, ClosingTheMainFormEndsRun) {
  TQtApplication application;
  application.CreateForm(TMainForm::Global);
  // Closing the main form's widget from inside the loop ends Run and sets Terminated.
  QTimer::singleShot(0, [] { TMainForm::Global->Widget()->close(); });
  application.Run();
  EXPECT_TRUE(application.Terminated());
  EXPECT_FALSE(TMainForm::Global->Visible());
}

TEST_F(ApplicationRunTest, TerminateInsideAModalSessionEndsItAndRun) {
  TQtApplication application;
  application.CreateForm(TMainForm::Global);
  TModalResult result = mrOk;
  QTimer::singleShot(0, [&] {
    TForm dialog(TMainForm::Global);
    // This is queued before ShowModal, so it fires inside the dialog's modal loop.
    QTimer::singleShot(0, [&] { application.Terminate(); });
    result = dialog.ShowModal();
  });
  application.Run();
  // Terminate during a modal session ends that session with mrCancel, replacing the initial mrOk.
  EXPECT_EQ(result, mrCancel);
  EXPECT_TRUE(application.Terminated());
}

TEST(DataModule, AnErrorOfOnCreateIsReportedAndTheModuleLives) {
  TQtApplication application;
  TScriptedMessages messages;
  // This is the scripted answer for the one message box that the failing OnCreate raises.
  messages.Answer(mrOk);
  struct TFailing : TDataModule {
    explicit TFailing(TComponent* owner) : TDataModule(owner) {
      OnCreate = [](TPersistent*) { throw Exception("Falha ao carregar"); };
    }
  };
  TFailing* module = nullptr;
  // The exception from OnCreate is shown as a message, and CreateForm still returns the module,
  // owned by the application.
  application.CreateForm(module);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->Owner(), &application);
  ASSERT_EQ(messages.Shown.size(), 1u);
  EXPECT_EQ(messages.Shown[0].Text, "Falha ao carregar");
}
