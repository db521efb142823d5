#include "ui/ToolEdit.h"

#include "framework/gui/Guarded.h"

#include <QMouseEvent>

// A window of the tooltip kind, which no platform activates when it shows; a
// tool window is activated by some, and would take the focus from the edit.
TPopupWindow::TPopupWindow(QWidget* Owner)
    : QFrame(Owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  setAutoFillBackground(true);
}

TCustomComboEdit* TPopupWindow::Editor() const {
  return dynamic_cast<TCustomComboEdit*>(parentWidget());
}

void TPopupWindow::NotifyClose(bool Accept) {
  if (OnClose) OnClose(this, Accept);
}

void TPopupWindow::mouseReleaseEvent(QMouseEvent* Event) {
  QFrame::mouseReleaseEvent(Event);
  if (Event->button() != Qt::LeftButton) return;
  const bool inside = contentsRect().contains(Event->position().toPoint());
  Guarded([&] { NotifyClose(inside); });
}
