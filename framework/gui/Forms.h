#pragma once
// Forms: a TForm is a component that owns one top-level window.
//
// Life of a form:
// - Built in code by its constructor; then AfterConstruction() fires OnCreate
//   (CreateForm does both). An exception from OnCreate goes to the exception
//   handler and the form lives on.
// - Show() fires OnShow, shows the window and puts it on top of the window
//   stack (WindowStack.h); ShowModal() does the same and runs a modal session
//   through the installed TModalRunner until ModalResult is set.
// - OnActivate fires whenever the form comes on top of the window stack: when
//   it is shown, and again when a modal window or a message box over it closes.
//   OnDeactivate fires when it leaves the top.
// - Close() asks OnCloseQuery (which may refuse), then OnClose chooses what
//   happens: caHide (the default) hides the window, caMinimize minimises it,
//   caFree hides it and frees the form once control is back in the event loop,
//   so a handler of the form may close it; caNone keeps it open. The window's
//   own close button takes the same path. During a modal session Close() only
//   sets ModalResult to mrCancel; the session then closes the form the same way
//   and goes on when the form refuses.
// - SelectNext() is the platform's next-dialog-control: the program moves the
//   focus on by itself (Enter as Tab, or before saving so that the editor in
//   use hands over its text).
// - BorderStyle and BorderIcons choose the frame: none (bsNone), a fixed
//   size (bsSingle, bsDialog, bsToolWindow) or a sizeable one, and which of the
//   frame's buttons it has. A window without biSystemMenu has no close button
//   and ignores the window system's requests to close (Alt+F4 included): only
//   the program closes it. WindowState wsMaximized shows the window filling
//   the screen's work area.
// - With KeyPreview, the form sees every key aimed at its controls first:
//   OnKeyDown with the key code (Keys.h), then OnKeyPress with the character it
//   types. Setting the key to 0 in OnKeyDown consumes the key, OnKeyPress is
//   not called; setting the character to 0 consumes it, another character
//   reaches the control in its place.
// GUI thread only. Exceptions of handlers called from Qt events go to the
// exception handler, never through the event loop. A form is never freed
// during its own modal session (close it with caFree instead).

#include "framework/base/Component.h"
#include "framework/base/Dialogs.h"
#include "framework/base/WindowStack.h"
#include "framework/gui/Keys.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

class QEventLoop;
class QWidget;
class TFormWindow;
class TKeyPreviewFilter;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum TBorderIcon : unsigned {
  biSystemMenu = 1u << 0, // the close button, and with it the window system's close
  biMinimize = 1u << 1,
  biMaximize = 1u << 2,
  biHelp = 1u << 3,
};
using TBorderIcons = unsigned; // a set of TBorderIcon

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// Where the window appears when first shown: where the builder put it, or
// centred on the screen (poDesktopCenter is the same on one screen), or centred
// on the owner form (on the screen when the owner is no form).
enum TPosition { poDesigned, poScreenCenter, poDesktopCenter, poOwnerFormCenter };

using TCloseQueryEvent = std::function<void(TPersistent* Sender, bool& CanClose)>;
using TCloseEvent = std::function<void(TPersistent* Sender, TCloseAction& Action)>;

class TForm : public TComponent, private TStackedWindow {
public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  // Fires OnCreate; call once, after the constructor.
  virtual void AfterConstruction();

  // The top-level window; controls are built as its children.
  QWidget* Widget() const;

  std::string Caption() const;
  void SetCaption(const std::string& Value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  // Minimise and maximise buttons only on a sizeable frame or a single one,
  // as the window system offers them.
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons Value);
  // Setting the window's size afterwards makes it normal again.
  TWindowState WindowState() const;
  void SetWindowState(TWindowState Value);
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool Value) { FKeyPreview = Value; }
  bool Visible() const;
  bool Modal() const { return FModal; }

  TModalResult ModalResult() const { return FModalResult; }
  // A non-zero result ends the modal session (the form may still refuse to close).
  void SetModalResult(TModalResult Value);

  void Show();
  // Paints the window at once, as far as the window system lets it be seen by
  // now, without waiting for the event loop.
  void Update();
  void Hide();
  void Close();
  TModalResult ShowModal();
  // OnCloseQuery's answer; true when there is no handler.
  virtual bool CloseQuery();
  // Moves the focus to the next control in tab order, as Tab does. The control
  // that had it first does what leaving it does (a data-aware editor hands its
  // text to its field); when that raises, the focus stays.
  void SelectNext();
  // The dialog keys that a control keeping Enter and Esc for itself hands on
  // to its form: Enter without shift keys clicks the form's default button,
  // Esc its cancel button (a visible, enabled TButton). True when a button
  // took the key.
  bool DialogKey(int Key, TShiftState Shift);

  // Runs a nested event loop until ModalResult is set or the application
  // quits; the real modal runner calls it.
  void RunModalLoop();

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;

private:
  friend class TFormWindow;
  friend class TKeyPreviewFilter;

  void WindowActivated() override;
  void WindowDeactivated() override;
  void ShowWindow();
  void PlaceWindow();
  void ApplyFrame();
  bool FixedSize() const;
  // Asks OnCloseQuery, then OnClose; the action chosen, caNone when refused.
  // Close() and the modal session each carry it out their own way.
  TCloseAction CloseWithAction();
  void Release();
  bool PreviewKey(QWidget* receiver, QKeyEvent& event);

  std::unique_ptr<TFormWindow> FWindow;
  std::unique_ptr<TKeyPreviewFilter> FKeyFilter;
  TPosition FPosition = poDesigned;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
  bool FKeyPreview = false;
  bool FPlaced = false; // the window was placed on its first show
  bool FModal = false;
  TModalResult FModalResult = mrNone;
  QEventLoop* FModalLoop = nullptr; // while RunModalLoop runs
  std::shared_ptr<bool> FAlive;     // lets a pending release see that the form is gone
};

// The form whose window Control lies in; null when none.
TForm* GetParentForm(QWidget* Control);

// Constructs a form and fires its OnCreate.
template <class T, class... Args> T* CreateForm(Args&&... args) {
  T* form = new T(std::forward<Args>(args)...);
  form->AfterConstruction();
  return form;
}

// How ShowModal runs a modal session: Run returns when the session should end,
// normally with the form's ModalResult set; a result left at mrNone counts as
// mrCancel, as when the window is closed. ShowModal calls Run again when the
// form then refuses to close. The default runs the form's modal loop; tests
// install one that acts for the user.
class TModalRunner {
public:
  virtual ~TModalRunner() = default;
  virtual void Run(TForm& Form) = 0;
};

TModalRunner& ModalRunner();
// Installs a runner (not owned; it must outlive its use) and returns the
// previous one; nullptr restores the default.
TModalRunner* SetModalRunner(TModalRunner* runner);
