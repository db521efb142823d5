#pragma once
// The combo edit's drop-down window.
//
// TPopupWindow: a frameless window over the edit's window that never takes
// the activation, the focus or the keyboard from the edit. The edit keeps the
// keys and passes on what the popup should see, so a popup cannot be a
// Qt::Popup, which grabs them. It is told the edit's value when it opens
// (WriteValue) and asked for its own when it closes (ReadValue); it asks to
// be closed through NotifyClose, which the owning edit answers. A left-button
// release on the popup itself (not on a control inside it) asks to close
// accepting inside its client area and rejecting outside it, for the press
// that went down on the popup and ended elsewhere. Its thin border lies
// outside contentsRect(), the client area.

#include "framework/base/Variant.h"
#include "framework/gui/Controls.h"

#include <QFrame>

#include <functional>
#include <string>

// The popup asks its owner to close it, taking its value or not.
using TCloseUpEvent = std::function<void(TPersistent* Sender, bool Accept)>;

class TPopupWindow : public QFrame, public TControl {
public:
  // Hidden; a window of its own over Owner's.
  explicit TPopupWindow(QWidget* Owner);

  virtual Variant ReadValue() = 0;
  virtual void WriteValue(const Variant& Value) = 0;
  // Calls OnClose.
  virtual void NotifyClose(bool Accept);
  virtual std::string PopupText() { return ""; }

  // The owning edit sets its own closing here.
  TCloseUpEvent OnClose;

protected:
  void mouseReleaseEvent(QMouseEvent* Event) override;
};
