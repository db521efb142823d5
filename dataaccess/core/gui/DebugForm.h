#pragma once
// The SQL monitor's debug window on Qt: TDebugForm shows a statement before it
// runs, and TDebugFormService is the debug window service (DASQLMonitor.h)
// that shows it modally. InstallDebugForm() puts that service in place.
//
// The window is a "Close" button and the bold label "Before execution" over a
// read-only, unwrapped monospace text. Enter, Escape and the button close it.
// Its place and size are kept under the current user's registry key
// DebugFormKey (values "Left", "Top", "Width", "Height", in pixels: the
// window's frame position and its inner size): each value present is applied
// when the form is built, and all four are written back when it closes.
// Until something is stored the window is 640 x 400, centred on the screen.

#include "dataaccess/core/DASQLMonitor.h"
#include "framework/gui/Forms.h"

#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

inline constexpr const char* DebugFormKey = "\\SOFTWARE\\Vantrel\\DBAccess\\Debug";

class TDebugForm : public TForm {
public:
  explicit TDebugForm(TComponent* AOwner);

  // The text shown; CR LF and LF both break lines.
  void SetText(const std::string& Value);

  // The controls, children of Widget().
  QPushButton* CloseButton() const { return FCloseButton; }
  QLabel* Label() const { return FLabel; }
  QPlainTextEdit* Memo() const { return FMemo; }

private:
  void BuildControls();
  void LoadPlacement();
  void SavePlacement() const;

  QPushButton* FCloseButton = nullptr;
  QLabel* FLabel = nullptr;
  QPlainTextEdit* FMemo = nullptr;
};

// Shows each statement in a TDebugForm of its own and returns when the user
// closes it. GUI thread only.
class TDebugFormService : public TDebugWindowService {
public:
  void ShowDebugWindow(const std::string& Caption, const std::string& Text) override;
};

// Installs a process-wide TDebugFormService as the debug window service and
// returns the previous service.
TDebugWindowService* InstallDebugForm();
