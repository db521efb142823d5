/*
 * Forms own a hidden TFormWindow widget as their top-level window, plus an application-wide key
 * filter for key preview. Showing goes through ShowWindow, which fires OnShow, places the window
 * once and pushes it on the window stack. Closing always asks CloseWithAction, and Close() or
 * ShowModal then carry out the chosen action. A modal session repeats the installed runner until
 * the form agrees to close. Freeing is deferred through a queued call, guarded by the weak FAlive
 * flag.
 */
#include "framework/gui/Forms.h"

#include "framework/base/Application.h"
#include "framework/gui/Controls.h"
#include "framework/gui/Guarded.h"
#include "framework/gui/QtApplication.h"
#include "framework/gui/StdControls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <utility>

namespace {

class TLoopRunner : public TModalRunner {
public:
  void Run(TForm& Form) override { Form.RunModalLoop(); }
};

TModalRunner* InstalledRunner = nullptr;

TModalRunner& DefaultRunner() {
  static TLoopRunner runner;
  return runner;
}

} // namespace

class TFormWindow : public QWidget {
public:
  // A parentless widget with Qt::Window is a top-level window; the form owns it through FWindow.
  explicit TFormWindow(TForm& form) : QWidget(nullptr, Qt::Window), FForm(form) {}

  void FocusNext() { focusNextPrevChild(true); }
  TForm& Form() const { return FForm; }

protected:
  // The window's close button asks the form, which hides or frees the window
  // itself. A window without a close button cannot be closed from outside.
  void closeEvent(QCloseEvent* event) override {
    // The event is always ignored so Qt never hides the window itself; any hiding or freeing comes
    // from the form's Close().
    event->ignore();
    if (!(FForm.BorderIcons() & biSystemMenu)) return;
    Guarded([this] { FForm.Close(); });
  }

private:
  TForm& FForm;
};

class TKeyPreviewFilter : public QObject {
public:
  explicit TKeyPreviewFilter(TForm& form) : FForm(form) {
    QCoreApplication::instance()->installEventFilter(this);
  }

  bool Resending = false; // the filter passes on the copy it sends itself

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only key presses aimed at widgets are previewed; the copy PreviewKey resends passes through
    // while Resending is set.
    if (Resending || event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    return FForm.PreviewKey(static_cast<QWidget*>(watched), *static_cast<QKeyEvent*>(event));
  }

private:
  TForm& FForm;
};

TForm::TForm(TComponent* AOwner)
    : TComponent(AOwner), FWindow(std::make_unique<TFormWindow>(*this)),
      FKeyFilter(std::make_unique<TKeyPreviewFilter>(*this)), FAlive(std::make_shared<bool>(true)) {
  ApplyFrame();
}

TForm::~TForm() {
  // Reset the filter before the window so no key preview reaches a form whose window is gone.
  Destroying();
  RemoveWindow(this);
  FKeyFilter.reset();
  FWindow.reset();
}

void TForm::AfterConstruction() {
  Guarded([this] {
    if (OnCreate) OnCreate(this);
  });
}

QWidget* TForm::Widget() const {
  return FWindow.get();
}

std::string TForm::Caption() const {
  return FWindow->windowTitle().toStdString();
}

void TForm::SetCaption(const std::string& Value) {
  FWindow->setWindowTitle(QString::fromStdString(Value));
}

void TForm::SetBorderStyle(TFormBorderStyle Value) {
  FBorderStyle = Value;
  ApplyFrame();
}

void TForm::SetBorderIcons(TBorderIcons Value) {
  FBorderIcons = Value;
  ApplyFrame();
}

TWindowState TForm::WindowState() const {
  const Qt::WindowStates states = FWindow->windowState();
  if (states & Qt::WindowMinimized) return wsMinimized;
  if (states & Qt::WindowMaximized) return wsMaximized;
  return wsNormal;
}

void TForm::SetWindowState(TWindowState Value) {
  static constexpr Qt::WindowState QtStates[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
  // The array is indexed by the enum's value, so its order must stay wsNormal, wsMinimized,
  // wsMaximized.
  FWindow->setWindowState(QtStates[Value]);
}

bool TForm::Visible() const {
  return FWindow->isVisible();
}

void TForm::SetModalResult(TModalResult Value) {
  FModalResult = Value;
  // Quitting the nested loop only returns from RunModalLoop; ShowModal still asks whether the form
  // may close.
  if (Value != mrNone && FModalLoop) FModalLoop->quit();
}

void TForm::Show() {
  if (!Visible()) {
    ShowWindow();
    return;
  }
  // An already visible form is only raised, activated and pushed on top again; OnShow does not
  // fire twice.
  FWindow->raise();
  FWindow->activateWindow();
  PushWindow(this);
}

void TForm::Update() {
  // A window just shown is seen once the window system's events about it are
  // in; user input waits for the event loop.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  FWindow->repaint();
}

void TForm::Hide() {
  FWindow->hide();
  RemoveWindow(this);
}

void TForm::Close() {
  // In a modal session the session loop in ShowModal runs the close queries, so Close only records
  // the cancel.
  if (FModal) {
    SetModalResult(mrCancel);
    return;
  }
  const TCloseAction action = CloseWithAction();
  // Closing the main window ends the program, whatever else closing does.
  if (action != caNone)
    if (TQtApplication* application = Application(); application && application->MainForm() == this)
      application->Terminate();
  switch (action) {
  case caNone:
    break;
  case caHide:
    Hide();
    break;
  case caMinimize:
    FWindow->showMinimized();
    break;
  case caFree:
    Hide();
    Release();
    break;
  }
}

TModalResult TForm::ShowModal() {
  QV_ASSERT(!FModal && !Visible(), "Forms");
  FModal = true;
  FModalResult = mrNone;
  FWindow->setWindowModality(Qt::ApplicationModal);
  auto endSession = [this] {
    FModal = false;
    Hide();
    FWindow->setWindowModality(Qt::NonModal);
  };
  TCloseAction action = caNone;
  try {
    ShowWindow();
    do {
      ModalRunner().Run(*this);
      // A result left at mrNone is stored as mrCancel. When the form refuses, the result returns
      // to mrNone so the next run waits for a new answer. An exception in the close handlers
      // leaves action at caNone, which counts as a refusal.
      if (FModalResult == mrNone) FModalResult = mrCancel; // the session ended without an answer
      action = caNone;
      Guarded([&] { action = CloseWithAction(); });
      if (action == caNone) FModalResult = mrNone;
    } while (action == caNone);
  } catch (...) {
    // The session is ended on both paths so the window never stays application-modal after an
    // exception.
    endSession();
    throw;
  }
  endSession();
  // Release queues the deletion, so FModalResult can still be read after it.
  if (action == caFree) Release();
  return FModalResult;
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::SelectNext() {
  if (TControl* control = ControlOf(FWindow->focusWidget())) control->ExitControl();
  FWindow->FocusNext();
}

bool TForm::DialogKey(int Key, TShiftState Shift) {
  if (Shift != 0 || (Key != VK_RETURN && Key != VK_ESCAPE)) return false;
  // The first visible, enabled button in findChildren order whose Default or Cancel matches takes
  // the key.
  for (TButton* button : FWindow->findChildren<TButton*>()) {
    if (!button->isVisible() || !button->isEnabled()) continue;
    if (Key == VK_RETURN ? button->Default() : button->Cancel()) {
      button->click();
      return true;
    }
  }
  return false;
}

void TForm::RunModalLoop() {
  // A result already set, for example by OnShow, ends the session without entering the loop.
  if (FModalResult != mrNone) return;
  QEventLoop loop;
  FModalLoop = &loop;
  loop.exec(QEventLoop::DialogExec);
  FModalLoop = nullptr;
}

void TForm::WindowActivated() {
  if (ComponentState() & csDestroying) return;
  Guarded([this] {
    if (OnActivate) OnActivate(this);
  });
}

void TForm::WindowDeactivated() {
  if (ComponentState() & csDestroying) return;
  Guarded([this] {
    if (OnDeactivate) OnDeactivate(this);
  });
}

void TForm::ShowWindow() {
  // OnShow runs before the first placement, so a size set there is used for centring; its
  // exceptions reach the caller.
  if (OnShow) OnShow(this);
  PlaceWindow();
  FWindow->show(); // a window shown anew comes on top by itself
  FWindow->activateWindow();
  PushWindow(this);
}

void TForm::PlaceWindow() {
  if (FPlaced) return;
  FPlaced = true;
  // Only a window whose size the program never set is shrunk to its contents; fixed frames then
  // lock that size.
  if (!FWindow->testAttribute(Qt::WA_Resized)) FWindow->adjustSize();
  if (FixedSize()) FWindow->setFixedSize(FWindow->size());
  if (FPosition == poDesigned || WindowState() != wsNormal) return;
  auto* ownerForm = dynamic_cast<TForm*>(Owner());
  QRect area;
  if (FPosition == poOwnerFormCenter && ownerForm && ownerForm->Visible())
    area = ownerForm->Widget()->frameGeometry();
  else if (QScreen* screen = FWindow->screen() ? FWindow->screen() : QGuiApplication::primaryScreen())
    area = screen->availableGeometry();
  else
    return;
  const QSize size = FWindow->frameGeometry().size();
  // A 400x300 frame in a 1920x1080 area at the origin has centre (959, 539), so it moves to (759,
  // 389).
  FWindow->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

bool TForm::FixedSize() const {
  return FBorderStyle == bsSingle || FBorderStyle == bsDialog || FBorderStyle == bsToolWindow;
}

void TForm::ApplyFrame() {
  Qt::WindowFlags flags = Qt::Window;
  if (FBorderStyle == bsNone) {
    flags |= Qt::FramelessWindowHint;
  } else {
    // Tool windows replace the Qt::Window type instead of adding to it.
    if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) flags = Qt::Tool;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (FBorderIcons & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (FBorderStyle == bsSingle || FBorderStyle == bsSizeable) {
      if (FBorderIcons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
      if (FBorderIcons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
    }
    if (FBorderIcons & biHelp) flags |= Qt::WindowContextHelpButtonHint;
  }
  const bool visible = FWindow->isVisible();
  FWindow->setWindowFlags(flags); // hides a visible window
  // setWindowFlags hides the window, so a visible one is shown again with its new frame.
  if (visible) FWindow->show();
}

TCloseAction TForm::CloseWithAction() {
  if (!CloseQuery()) return caNone;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  return action;
}

// The form may be closing from one of its own handlers, so it is freed once
// control is back in the event loop; a form freed before then (by its owner)
// is left alone.
void TForm::Release() {
  // FAlive dies with the form, so the queued call sees an expired pointer when the owner has freed
  // the form meanwhile.
  std::weak_ptr<bool> alive = FAlive;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, alive] {
        if (!alive.expired()) delete this;
      },
      Qt::QueuedConnection);
}

bool TForm::PreviewKey(QWidget* receiver, QKeyEvent& event) {
  if (!FKeyPreview || receiver->window() != FWindow.get()) return false;
  int key = VirtualKeyOf(event);
  const char32_t typed = KeyCharOf(event);
  char32_t ch = typed;
  QPointer<QWidget> target(receiver);
  bool consumed = false;
  try {
    if (key != 0 && OnKeyDown) {
      OnKeyDown(this, key, ShiftStateOf(event));
      // A handler sets key or ch to 0 to consume it; an exception also consumes the key after the
      // handler reports it.
      consumed = key == 0;
    }
    if (!consumed && ch != 0 && OnKeyPress) {
      OnKeyPress(this, ch);
      consumed = ch == 0;
    }
  } catch (...) {
    HandleException();
    consumed = true;
  }
  // The original stops here (accepted, or Qt would pass it on to the parents);
  // the control gets a copy, which travels up the parents as keys do without
  // being previewed again, and carries a replaced character.
  event.accept();
  // The QPointer turns null when a handler deleted the receiver, and then no copy is sent.
  if (consumed || !target) return true;
  // The copy carries the replacement character, or 0 when the handler left it unchanged.
  const std::unique_ptr<QKeyEvent> copy = KeyEventTyping(event, ch == typed ? 0 : ch);
  // std::exchange restores the earlier value, so a preview nested inside another keeps the outer
  // resend's flag.
  const bool wasResending = std::exchange(FKeyFilter->Resending, true);
  QCoreApplication::sendEvent(target, copy.get());
  FKeyFilter->Resending = wasResending;
  return true;
}

TForm* GetParentForm(QWidget* Control) {
  // Only windows created by a form are TFormWindow, so any other top-level widget gives null.
  auto* window = Control ? dynamic_cast<TFormWindow*>(Control->window()) : nullptr;
  return window ? &window->Form() : nullptr;
}

TModalRunner& ModalRunner() {
  return InstalledRunner ? *InstalledRunner : DefaultRunner();
}

TModalRunner* SetModalRunner(TModalRunner* runner) {
  return std::exchange(InstalledRunner, runner);
}
