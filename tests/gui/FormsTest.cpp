/*
 * Exercises a form's life cycle: modal sessions and their results, close queries and close
 * actions, deferred freeing, activation order around message boxes and modal children, key
 * preview, centring, painting and dialog keys. TScriptedModals and TScriptedMessages receive each
 * shown modal form or message box in turn and answer it through the callbacks or answers queued in
 * advance. One test instead runs the real modal loop, driven by a zero-delay timer. TFreeWatcher
 * learns through a free notification when a form is destroyed, and the fixture's Owner count shows
 * whether a form was freed.
 */
#include "framework/gui/Forms.h"
#include "framework/gui/QtApplication.h"
#include "framework/gui/StdControls.h"

#include "tests/support/Scripted.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Hears when a component goes away, as a form's global variable would be cleared.
class TFreeWatcher : public TComponent {
public:
  // FreeNotification registers this watcher on watched, so Notification is called when watched is
  // removed.
  explicit TFreeWatcher(TComponent* watched) : TComponent(nullptr) { FreeNotification(watched); }
  bool Freed = false;

protected:
  void Notification(TComponent*, TOperation Operation) override {
    // Freed is set on any opRemove without checking which component is meant. That is enough
    // because each watcher watches a single form.
    if (Operation == opRemove) Freed = true;
  }
};

// Logs the activation events of a form as "<name>+" and "<name>-".
void LogActivation(TForm& form, std::vector<std::string>& log) {
  // The handlers capture form and log by reference, so both must outlive any event fired later.
  form.OnActivate = [&form, &log](TPersistent*) { log.push_back(form.Name() + "+"); };
  form.OnDeactivate = [&form, &log](TPersistent*) { log.push_back(form.Name() + "-"); };
}

class FormsTest : public ::testing::Test {
protected:
  TQtApplication Services;
  TComponent Owner{nullptr};
};

} // namespace

TEST_F(FormsTest, ShowModalRunsTheSessionAndReturnsItsResult) {
  TScriptedModals modals;
  auto* form = CreateForm<TForm>(&Owner);
  std::vector<std::string> events;
  // OnCreate is assigned after CreateForm has returned, so "create" never appears in the log.
  form->OnCreate = [&](TPersistent*) { events.push_back("create"); };
  form->OnShow = [&](TPersistent*) { events.push_back("show"); };
  form->OnActivate = [&](TPersistent*) { events.push_back("activate"); };
  form->OnClose = [&](TPersistent*, TCloseAction& action) {
    events.push_back(action == caHide ? "close:hide" : "close:?");
  };
  modals.Expect([&](TForm& shown) {
    EXPECT_EQ(&shown, form);
    EXPECT_TRUE(shown.Visible());
    EXPECT_TRUE(shown.Modal());
    EXPECT_EQ(shown.Widget()->windowModality(), Qt::ApplicationModal);
    shown.SetModalResult(mrOk);
  });
  // ShowModal returns the result set by the scripted step. Afterwards the form is hidden and no
  // longer modal, and OnClose has seen caHide.
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(events, (std::vector<std::string>{"show", "activate", "close:hide"}))
      << "OnCreate was set after the form was created";
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(form->Modal());
  // A hidden form stays owned, so Owner still counts one component.
  EXPECT_EQ(Owner.ComponentCount(), 1) << "a hidden form is not freed";
}

TEST_F(FormsTest, CreateFormFiresOnCreateAndReportsItsErrors) {
  struct TCreatingForm : TForm {
    explicit TCreatingForm(TComponent* owner) : TForm(owner) {
      OnCreate = [this](TPersistent*) {
        Created = true;
        throw Exception("Falha ao criar");
      };
    }
    bool Created = false;
  };
  TScriptedMessages messages;
  messages.Answer(mrOk);
  // CreateForm runs OnCreate, which sets Created before it throws. The exception is shown as one
  // message box, answered with mrOk, instead of escaping, and a form is still returned.
  auto* form = CreateForm<TCreatingForm>(&Owner);
  EXPECT_TRUE(form->Created);
  ASSERT_EQ(messages.Shown.size(), 1u);
  EXPECT_EQ(messages.Shown[0].Text, "Falha ao criar");
}

TEST_F(FormsTest, TheRealModalLoopEndsWhenModalResultIsSet) {
  TForm form(&Owner);
  bool visibleInLoop = false;
  // The zero-delay timer fires once the modal loop processes events. Inside it, the form is
  // checked to be visible and to be Qt's active modal widget, and setting the result then ends the
  // loop.
  QTimer::singleShot(0, [&] {
    visibleInLoop = form.Visible() && QApplication::activeModalWidget() == form.Widget();
    form.SetModalResult(mrYes);
  });
  EXPECT_EQ(form.ShowModal(), mrYes);
  EXPECT_TRUE(visibleInLoop);
  EXPECT_FALSE(form.Visible());
}

TEST_F(FormsTest, CloseQueryCanRefuseAModalAndAPlainClose) {
  TScriptedModals modals;
  TForm form(&Owner);
  int asked = 0;
  bool allow = false;
  form.OnCloseQuery = [&](TPersistent*, bool& canClose) {
    ++asked;
    canClose = allow;
  };
  // The first step's Close is refused by OnCloseQuery, so asked becomes 1. The second step's
  // SetModalResult also asks, making 2, and this time it is allowed.
  modals.Expect([](TForm& f) { f.Close(); });
  modals.Expect([&](TForm& f) {
    EXPECT_TRUE(f.Visible()) << "a refused close keeps the session going";
    EXPECT_EQ(f.ModalResult(), mrNone);
    allow = true;
    f.SetModalResult(mrOk);
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(asked, 2);

  // Outside a session, form.Close and the widget's close each ask once and are refused, which
  // brings asked from 2 to 4 while the form stays shown.
  allow = false;
  form.Show();
  form.Close();
  EXPECT_TRUE(form.Visible());
  form.Widget()->close(); // the window's close button
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(asked, 4);
  allow = true;
  form.Widget()->close();
  EXPECT_FALSE(form.Visible());
}

TEST_F(FormsTest, CloseActionsNoneAndMinimize) {
  TForm form(&Owner);
  TCloseAction chosen = caNone;
  // caNone keeps the form shown, and caMinimize minimises it instead of hiding it.
  form.OnClose = [&](TPersistent*, TCloseAction& action) { action = chosen; };
  form.Show();
  form.Close();
  EXPECT_TRUE(form.Visible());
  chosen = caMinimize;
  form.Close();
  EXPECT_TRUE(form.Widget()->isMinimized());
}

TEST_F(FormsTest, FreeOnCloseFromItsOwnHandlerFreesTheFormLater) {
  auto* form = new TForm(&Owner);
  TFreeWatcher watcher(form);
  form->SetKeyPreview(true);
  form->OnClose = [](TPersistent*, TCloseAction& action) { action = caFree; };
  form->OnKeyDown = [form](TPersistent*, int& key, TShiftState) {
    // KeyPreview lets the form's OnKeyDown see Esc first. Closing with caFree from inside this
    // handler must not delete the form while the handler is still running.
    if (key == VK_ESCAPE) form->Close();
  };
  form->Show();
  QTest::keyClick(form->Widget(), Qt::Key_Escape);
  EXPECT_FALSE(watcher.Freed) << "the form's handler was still running";
  // The deferred release runs here: the watcher hears the removal, Owner drops to zero and
  // TopWindow is left null.
  QCoreApplication::processEvents();
  EXPECT_TRUE(watcher.Freed);
  EXPECT_EQ(Owner.ComponentCount(), 0);
  EXPECT_EQ(TopWindow(), nullptr);
}

TEST_F(FormsTest, FreeOnCloseAfterAModalSessionKeepsTheResult) {
  TScriptedModals modals;
  auto* form = new TForm(&Owner);
  TFreeWatcher watcher(form);
  form->OnClose = [](TPersistent*, TCloseAction& action) { action = caFree; };
  modals.Expect([](TForm& f) { f.SetModalResult(mrAbort); });
  // The result survives even though caFree releases the form once events are processed.
  EXPECT_EQ(form->ShowModal(), mrAbort);
  QCoreApplication::processEvents();
  EXPECT_TRUE(watcher.Freed);
  EXPECT_EQ(Owner.ComponentCount(), 0);
}

TEST_F(FormsTest, AFormFreedByItsOwnerBeforeItsReleaseIsNotFreedTwice) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* form = new TForm(owner.get());
  form->OnClose = [](TPersistent*, TCloseAction& action) { action = caFree; };
  form->Show();
  form->Close();
  // The owner deletes the form first, and the release still pending from Close must cope with the
  // form being gone.
  owner.reset();
  QCoreApplication::processEvents(); // the pending release finds the form gone
  SUCCEED();
}

TEST_F(FormsTest, TheWindowBelowIsActivatedAgainAfterAMessageBoxOrAModalChild) {
  TScriptedMessages messages;
  TScriptedModals modals;
  std::vector<std::string> log;
  TForm main(&Owner);
  main.SetName("main");
  LogActivation(main, log);
  main.Show();
  EXPECT_EQ(log, std::vector<std::string>{"main+"});

  log.clear();
  messages.Answer(mrYes);
  EXPECT_EQ(MessageDlg("Deseja SALVAR?", mtConfirmation, mbYesNoCancel), mrYes);
  // The message box deactivates main and reactivates it once it is answered.
  EXPECT_EQ(log, (std::vector<std::string>{"main-", "main+"}));

  log.clear();
  TForm child(&main);
  child.SetName("child");
  LogActivation(child, log);
  modals.Expect([&](TForm& f) {
    messages.Answer(mrOk);
    MessageDlg("Valor inválido!", mtError, mbOK);
    f.SetModalResult(mrOk);
  });
  child.ShowModal();
  // In order: main loses activation to the child, the child loses it to the message box and
  // regains it, and finally the session ends and main is activated again.
  EXPECT_EQ(log, (std::vector<std::string>{"main-", "child+", "child-", "child+", "child-", "main+"}));
}

TEST_F(FormsTest, KeyPreviewSeesKeysBeforeTheFocusedControl) {
  struct TCase {
    const char* name;
    bool preview;
    bool zeroKey;
    char32_t pressReplacement; // U'\xffff' leaves the character alone
    const char* log;
    const char* typed;
  };
  const TCase cases[] = {
      {"preview off", false, false, U'\xffff', "", "a"},
      {"passed on", true, false, U'\xffff', "down:65 press:a ", "a"},
      {"key-down consumes", true, true, U'\xffff', "down:65 ", ""},
      {"key-press consumes", true, false, 0, "down:65 press:a ", ""},
      {"key-press replaces", true, false, U'b', "down:65 press:a ", "b"},
  };
  // Each case builds a fresh form. The QLineEdit is a child of the form's widget, so Qt deletes it
  // together with the form. The log shows 65, the virtual key code of A.
  for (const TCase& c : cases) {
    TForm form(&Owner);
    auto* edit = new QLineEdit(form.Widget());
    std::string log;
    form.SetKeyPreview(c.preview);
    form.OnKeyDown = [&](TPersistent*, int& key, TShiftState) {
      log += "down:" + std::to_string(key) + " ";
      // Zeroing the key on key-down stops both the key-press handler and the edit. A replacement
      // character of 0 drops the character, and 'b' is typed in place of 'a'.
      if (c.zeroKey) key = 0;
    };
    form.OnKeyPress = [&](TPersistent*, char32_t& ch) {
      log += "press:" + std::string(1, static_cast<char>(ch)) + " ";
      if (c.pressReplacement != U'\xffff') ch = c.pressReplacement;
    };
    form.Show();
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(log, c.log) << c.name;
    EXPECT_EQ(edit->text().toStdString(), c.typed) << c.name;
  }
}

TEST_F(FormsTest, AKeyTheControlIgnoresIsPreviewedOnce) {
  TForm form(&Owner);
  auto* edit = new QLineEdit(form.Widget());
  std::vector<int> keys;
  TShiftState shift = 0;
  form.SetKeyPreview(true);
  form.OnKeyDown = [&](TPersistent*, int& key, TShiftState state) {
    keys.push_back(key);
    shift = state;
  };
  form.Show();
  // The edit ignores F2, which then travels up to the form's window.
  QTest::keyClick(edit, Qt::Key_F2, Qt::ControlModifier);
  // VK_F1 + 1 is F2. The key is recorded once with ssCtrl even though the edit ignores it and it
  // travels up to the window.
  EXPECT_EQ(keys, std::vector<int>{VK_F1 + 1});
  EXPECT_EQ(shift, TShiftState(ssCtrl));
}

TEST_F(FormsTest, CentredWindowsSitInTheMiddleOfTheScreenOrOfTheirOwner) {
  TForm owner(&Owner);
  owner.Widget()->setGeometry(40, 30, 400, 300);
  owner.Show();
  const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
  const QPoint ownerCentre = owner.Widget()->frameGeometry().center();
  // The owner sits at (40, 30), size 400 x 300. It must be more than 20 pixels from the screen's
  // centre, or the owner-centre and screen-centre cases could not be told apart.
  ASSERT_GT((ownerCentre - screenCentre).manhattanLength(), 20) << "the owner must be off centre";
  struct TCase {
    TPosition position;
    TComponent* formOwner;
    QPoint centre;
  };
  const TCase cases[] = {{poScreenCenter, &Owner, screenCentre},
                         {poDesktopCenter, &Owner, screenCentre},
                         {poOwnerFormCenter, &owner, ownerCentre},
                         {poOwnerFormCenter, &Owner, screenCentre}}; // the owner is no form
  for (const TCase& c : cases) {
    TForm form(c.formOwner);
    form.SetPosition(c.position);
    form.Widget()->resize(200, 100);
    form.Show();
    // A centre within 2 pixels, measured as Manhattan distance, counts as centred.
    EXPECT_LE((form.Widget()->frameGeometry().center() - c.centre).manhattanLength(), 2) << c.position;
  }
}

TEST_F(FormsTest, UpdatePaintsAWindowJustShownBeforeTheEventLoopRuns) {
  struct TPaintCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++Paints;
      // Returning false lets each paint event through after counting it.
      return false;
    }
  } counter;
  TForm form(&Owner);
  form.Widget()->resize(120, 80);
  form.Widget()->installEventFilter(&counter);
  form.Show();
  EXPECT_EQ(counter.Paints, 0) << "painting waits for the event loop";
  // Update delivers a paint at once, without waiting for the event loop.
  form.Update();
  EXPECT_GE(counter.Paints, 1);
}

// Enter clicks the default button and Esc the cancel button, only without
// shift keys and only a button that is visible and enabled; a key no button
// takes is reported as not taken.
TEST_F(FormsTest, DialogKeysClickTheDefaultAndTheCancelButton) {
  auto* form = CreateForm<TForm>(&Owner);
  auto* ok = new TButton(form->Widget(), "OK");
  auto* cancel = new TButton(form->Widget(), "Cancelar");
  auto* other = new TButton(form->Widget(), "Outro");
  ok->SetDefault(true);
  cancel->SetCancel(true);
  std::string clicks;
  for (TButton* button : {ok, cancel, other})
    button->OnClick = [&clicks, button](TPersistent*) { clicks += button->text().toStdString() + " "; };
  // GetParentForm finds the form that owns the button's widget and gives nullptr for nullptr.
  EXPECT_EQ(GetParentForm(ok), form);
  EXPECT_EQ(GetParentForm(nullptr), nullptr);
  form->Show();

  struct TCase {
    int key;
    TShiftState shift;
    bool taken;
    const char* clicked;
  };
  const TCase cases[] = {
      {VK_RETURN, 0, true, "OK "},
      {VK_ESCAPE, 0, true, "Cancelar "},
      {VK_RETURN, ssCtrl, false, ""},
      {VK_SPACE, 0, false, ""},
  };
  for (const TCase& c : cases) {
    clicks.clear();
    // Ctrl+Enter and Space are not taken and click nothing.
    EXPECT_EQ(form->DialogKey(c.key, c.shift), c.taken) << c.key;
    EXPECT_EQ(clicks, c.clicked) << c.key;
  }

  ok->setEnabled(false);
  cancel->hide();
  clicks.clear();
  EXPECT_FALSE(form->DialogKey(VK_RETURN, 0));
  EXPECT_FALSE(form->DialogKey(VK_ESCAPE, 0));
  EXPECT_EQ(clicks, "");
  // The form came from CreateForm, is owned by Owner and is hidden again before the test ends.
  form->Hide();
}
