#pragma once
// The Oracle login form on Qt: user name, password and server over "Connect"
// and "Cancel", as TConnectDialog (OraConnectDialog.h) shows it when a session
// connects with its login prompt. InstallConnectForm() registers it as
// "TConnectForm", the form class that dialog asks for.
//
// The window is a fixed 291 x 175 dialog frame without a close button,
// centred on the screen, in the application's font: a panel with the three
// labels and fields, the buttons below it. The server is a combo of the
// dialog's server list that also takes a typed name; the password shows "*".
// Enter presses the button that has the focus, else "Connect"; Escape
// presses "Cancel".
//
// "Connect" logs the session on with the three values. A failed log-on goes to
// the exception handler, which shows the server's error, and the form stays
// open for another try, as many times in all as the dialog's Retries; after
// the last one it closes as cancelled.

#include "dataaccess/core/DBAccess.h"
#include "framework/gui/Forms.h"

class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TPanel;

class TConnectForm : public TForm, public TConnectDialogForm {
public:
  explicit TConnectForm(TComponent* AOwner);

  TCustomConnectDialog* ConnectDialog() const { return FConnectDialog; }
  // Stores the dialog and runs DoInit.
  void SetConnectDialog(TCustomConnectDialog* Value) override;
  TModalResult ShowModal() override { return TForm::ShowModal(); }

  // --- Virtual operations added, in slot order ---

  // Takes the dialog's retries and texts, offers its server list and fills
  // the fields from the session; a user name without a password puts the
  // focus on the password.
  virtual void DoInit();
  // Disconnects the session, gives it the password, the server and the user
  // name (in that order), connects it without the prompt and closes the form
  // with mrOk. A failed connect raises its error and the form stays open
  // while tries are left.
  virtual void DoConnect();

  void btConnectClick();

  TPanel* Panel;
  TLabel* lbUsername;
  TLabel* lbPassword;
  TLabel* lbServer;
  TEdit* edUsername;
  TEdit* edPassword;
  TComboBox* edServer;
  TButton* btConnect;
  TButton* btCancel;

private:
  void BuildControls();
  void PressDialogKey(int& Key);

  TCustomConnectDialog* FConnectDialog = nullptr;
  int FRetries = 0; // connect attempts left
};

// Registers TConnectForm under its class name, for TConnectDialog.
void InstallConnectForm();
