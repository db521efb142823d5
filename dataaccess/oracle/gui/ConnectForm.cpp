/*
 * Builds and runs the Qt login form that connects a session. The constructor lays out controls at
 * fixed pixel positions through BuildControls and sends Enter and Escape through PressDialogKey to
 * a button. SetConnectDialog must follow, since DoInit and DoConnect read the dialog it stores.
 * DoInit copies the dialog's texts, retry count and server list, and the session's current values,
 * into the controls. Connect runs DoConnect, which writes the values back, connects, sets the
 * modal result and counts failed attempts down in FRetries.
 */
#include "dataaccess/oracle/gui/ConnectForm.h"

#include "framework/base/ClassRegistry.h"
#include "framework/base/StringList.h"
#include "framework/data/DataSet.h"
#include "framework/gui/Keys.h"
#include "framework/gui/StdControls.h"

#include <QWidget>

#include <algorithm>
#include <string>

namespace {

// Pixel layout of the client area: labels start at x 16 and fields at x 104. A field is 153 wide,
// so it ends at 257, inside the 273-pixel panel.
constexpr int ClientWidth = 291;
constexpr int ClientHeight = 175;
constexpr int LabelLeft = 16;
constexpr int LabelWidth = 73;
constexpr int LabelHeight = 13;
constexpr int FieldLeft = 104;
constexpr int FieldWidth = 153;
constexpr int FieldHeight = 21;

// The two Text overloads convert between the std::string texts of the dialog and session and the
// QString texts of the Qt controls.
QString Text(const std::string& Value) {
  return QString::fromStdString(Value);
}

std::string Text(const QString& Value) {
  return Value.toStdString();
}

// A label of the layout's 13 pixels, grown where the font needs more, about
// the same middle, so that it stays level with its field.
TLabel* NewLabel(QWidget* Parent, int Top, const std::string& Caption) {
  auto* Label = new TLabel(Parent, Caption);
  Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  const int Height = std::max(LabelHeight, Label->sizeHint().height());
  // Example: if the font needs 17 pixels, Height is 17 and the top moves up by (17 - 13) / 2 = 2.
  // A label placed at 20 then spans 18 to 35, with the same middle as the 13-pixel box from 20 to
  // 33.
  Label->setGeometry(LabelLeft, Top - (Height - LabelHeight) / 2, LabelWidth, Height);
  return Label;
}

TEdit* NewEdit(QWidget* Parent, int Top) {
  auto* Edit = new TEdit(Parent);
  Edit->setGeometry(FieldLeft, Top, FieldWidth, FieldHeight);
  Edit->setMaxLength(32767);
  return Edit;
}

} // namespace

TConnectForm::TConnectForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("ConnectForm");
  SetCaption("Connect");
  SetBorderStyle(bsDialog);
  SetBorderIcons(0);
  SetPosition(poScreenCenter);
  BuildControls();
  SetKeyPreview(true);
  OnKeyDown = [this](TPersistent*, int& Key, TShiftState) { PressDialogKey(Key); };
}

// The controls are children of the window, which frees them.
void TConnectForm::BuildControls() {
  QWidget* Window = Widget();
  Window->setFixedSize(ClientWidth, ClientHeight);

  Panel = new TPanel(Window);
  Panel->setGeometry(8, 8, 273, 121);
  // A lowered outer and a raised inner bevel: an etched frame.
  Panel->setFrameShape(QFrame::Box);
  Panel->setFrameShadow(QFrame::Sunken);
  lbUsername = NewLabel(Panel, 20, "Username");
  lbPassword = NewLabel(Panel, 54, "Password");
  lbServer = NewLabel(Panel, 88, "Server");
  edUsername = NewEdit(Panel, 16);
  edPassword = NewEdit(Panel, 50);
  edPassword->SetPasswordChar(U'*');
  edServer = new TComboBox(Panel);
  edServer->setGeometry(FieldLeft, 84, FieldWidth, FieldHeight);
  // Editable, so a server missing from the list can be typed; DoConnect reads currentText, which
  // holds either the typed or the chosen text.
  edServer->setEditable(true);
  edServer->setMaxVisibleItems(10);

  btConnect = new TButton(Window, "Connect");
  btConnect->setGeometry(52, 141, 89, 25);
  btConnect->setDefault(true);
  btConnect->OnClick = [this](TPersistent*) { btConnectClick(); };
  btCancel = new TButton(Window, "Cancel");
  btCancel->setGeometry(148, 141, 89, 25);
  // Cancel only sets mrCancel and makes no call on the session.
  btCancel->OnClick = [this](TPersistent*) { SetModalResult(mrCancel); };

  edUsername->setFocus();
}

// What a dialog frame does with Enter and Escape; the form sees the keys
// before its controls.
void TConnectForm::PressDialogKey(int& Key) {
  if (Key != VK_RETURN && Key != VK_ESCAPE) return;
  TButton* Button = btCancel;
  if (Key == VK_RETURN) {
    // A focused button, such as Cancel reached by Tab, is pressed instead of the default. Any
    // other focused control leaves the choice at btConnect.
    auto* Focused = dynamic_cast<TButton*>(Widget()->focusWidget());
    Button = Focused ? Focused : btConnect;
  }
  // The key is cleared before the click, so after OnKeyDown the key is 0.
  Key = 0;
  Button->click();
}

void TConnectForm::SetConnectDialog(TCustomConnectDialog* Value) {
  FConnectDialog = Value;
  // DoInit runs at once, so the controls show Value's texts before the form is shown. Value must
  // not be null, since DoInit dereferences it.
  DoInit();
}

void TConnectForm::DoInit() {
  const TCustomConnectDialog& Dialog = *FConnectDialog;
  // Each SetConnectDialog resets the number of attempts to the dialog's Retries.
  FRetries = Dialog.Retries();
  SetCaption(Dialog.Caption());
  lbUsername->setText(Text(Dialog.UsernameLabel()));
  lbPassword->setText(Text(Dialog.PasswordLabel()));
  lbServer->setText(Text(Dialog.ServerLabel()));
  btConnect->setText(Text(Dialog.ConnectButton()));
  btCancel->setText(Text(Dialog.CancelButton()));

  TStringList Servers;
  FConnectDialog->GetServerList(Servers);
  // The combo is cleared first, so a repeated DoInit does not add the list twice.
  edServer->clear();
  for (int i = 0; i < Servers.Count(); ++i)
    edServer->addItem(Text(Servers.Strings(i)));

  const TCustomDAConnection* Connection = Dialog.Connection();
  // Without a session the fields keep what they held, and the focus stays where BuildControls put
  // it.
  if (!Connection) return;
  edUsername->setText(Text(Connection->Username()));
  edPassword->setText(Text(Connection->Password()));
  edServer->setEditText(Text(Connection->Server()));
  // Example: a user name with an empty password puts the focus on the password. Both set, or both
  // empty, puts it on the user name.
  const bool NeedsPassword = !Connection->Username().empty() && Connection->Password().empty();
  (NeedsPassword ? edPassword : edUsername)->setFocus();
}

void TConnectForm::DoConnect() {
  TCustomDAConnection* Connection = FConnectDialog ? FConnectDialog->Connection() : nullptr;
  if (!Connection) DatabaseError("Connection is not defined");
  // Disconnecting first means the setters never change a live session.
  Connection->Disconnect();
  Connection->SetPassword(Text(edPassword->text()));
  Connection->SetServer(Text(edServer->currentText()));
  Connection->SetUsername(Text(edUsername->text()));
  try {
    Connection->PerformConnect();
  } catch (...) {
    // Example: with Retries 3, the first two failures leave FRetries at 2, then 1, and the form
    // open. The third brings it to 0 and sets mrCancel. The error is rethrown each time, so mrOk
    // is never set after a failure.
    if (--FRetries <= 0) SetModalResult(mrCancel);
    throw;
  }
  SetModalResult(mrOk);
}

void TConnectForm::btConnectClick() {
  DoConnect();
}

void InstallConnectForm() {
  RegisterClass<TConnectForm>();
}
