/*
 * Button of a combo edit: a left press while the edit's popup shows closes it; otherwise it
 * focuses an unfocused edit that takes tab focus. Unpressed, the button gets an extra two-line
 * left edge.
 */
#include "ui/ToolEdit.h"

#include "framework/gui/Colors.h"
#include "framework/gui/Guarded.h"

#include <QMouseEvent>
#include <QPainter>

TEditButton::TEditButton(TCustomComboEdit& Editor, QWidget* Parent)
    : TMvSpeedButton(Parent), FEditor(Editor) {}

void TEditButton::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) {
    const TPopupWindow* popup = FEditor.Popup();
    // Read and cleared by Click, so the click of this press does not reopen the popup just closed.
    FSkipNextClick = popup && popup->isVisible();
    if (FSkipNextClick)
      Guarded([this] { FEditor.ClosePopup(true); });
    else if ((FEditor.focusPolicy() & Qt::TabFocus) && FEditor.CanFocus() && !FEditor.hasFocus())
      FEditor.setFocus(Qt::MouseFocusReason);
  }
  TMvSpeedButton::mousePressEvent(Event);
}

void TEditButton::Click() {
  if (FSkipNextClick) {
    FSkipNextClick = false;
    return;
  }
  TMvSpeedButton::Click();
}

void TEditButton::Paint(QPainter& Canvas) {
  TMvSpeedButton::Paint(Canvas);
  if (State() == bsDown) return;
  Canvas.setPen(ColorToRGB(clBtnFace, palette()));
  Canvas.drawLine(0, 0, 0, height() - 2);
  Canvas.setPen(ColorToRGB(clBtnHighlight, palette()));
  Canvas.drawLine(1, 1, 1, height() - 3);
}
