#pragma once
// Message boxes. Every box goes through MessageDlg, which puts the box on the
// window stack (WindowStack.h) while it is shown, so the window under it is
// activated again when it closes, and hands it to the installed message
// service. The Qt layer installs one that shows a real box; tests install a
// scripted one; the plain default writes the box to standard error and answers
// its default button, so code without a user interface can still report.

#include <string>

// What a modal window or a message box answers. A modal window's session ends
// when its result becomes anything but mrNone.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

// mtCustom is the plain box: no icon, and the application's title as caption.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The button sets in use; the first button is the default one.
enum TMsgDlgButtons { mbOK, mbYesNo, mbYesNoCancel };

struct TMessageBox {
  TMsgDlgType Kind;
  std::string Caption; // never empty once MessageDlg has resolved it
  std::string Text;    // lines broken by "\r", as the program words them
  TMsgDlgButtons Buttons;
};

class TMessageService {
public:
  virtual ~TMessageService() = default;
  // Shows the box and returns the button pressed (mrOk, mrYes, mrNo, mrCancel).
  virtual TModalResult Show(const TMessageBox& box) = 0;
};

// The installed service; by default the one that writes to standard error.
TMessageService& MessageService();
// Installs a service (not owned; it must outlive its use) and returns the
// previous one; nullptr restores the default.
TMessageService* SetMessageService(TMessageService* service);

// Shows a box and returns the button pressed. An empty caption becomes the
// kind's own title ("Aviso", "Erro", "Informação", "Confirmação"), or the
// application's title for the plain box. Main thread only.
TModalResult MessageDlg(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons,
                        const std::string& caption = "");

// The answer of a box whose default button is pressed.
TModalResult DefaultButtonResult(TMsgDlgButtons buttons);
