/*
 * Paints a label's caption twice, a shadow copy and then the text, and keeps the label's size,
 * accelerator shortcut, focus mark and mouse-inside state in step with its settings. Setters store
 * a value and then repaint, refit or both. FitToText and Paint both measure through PaintLabelText
 * with DT_CALCRECT, so a measurement uses the same font, accelerator handling and shadow as the
 * drawing. The accelerator is a shortcut grabbed from the caption, and it is grabbed again
 * whenever the caption or ShowAccelChar changes. The application's focus-change signal drives the
 * focus mark. Enter, leave, press, release, show and enable changes feed SetMouseInside, the only
 * place that fires OnMouseEnter and OnMouseLeave.
 */
#include "ui/MvLabel.h"

#include "framework/gui/DrawText.h"
#include "framework/gui/Guarded.h"
#include "ui/MvDrawUtils.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QImage>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

namespace {

// Offset of the shadow copy from the text, Size pixels on each axis. spRightTop, and any value
// outside the enum, give up and right; for example, Size 2 gives (2, -2).
QPoint ShadowOffset(TShadowPosition Position, int Size) {
  switch (Position) {
  case spLeftTop:
    return {-Size, -Size};
  case spLeftBottom:
    return {-Size, Size};
  case spRightBottom:
    return {Size, Size};
  case spRightTop:
    break;
  }
  return {Size, -Size};
}

// The first column past the rectangle, unlike QRect::right(), which is the last column inside it.
// A rectangle at x 1 with width 40 gives 41.
int RightEdge(const QRect& Rect) {
  return Rect.x() + Rect.width();
}

int BottomEdge(const QRect& Rect) {
  return Rect.y() + Rect.height();
}

// The accelerator moves the focus only to a control that is enabled, visible and accepts focus.
bool CanTakeFocus(const QWidget& Control) {
  return Control.isEnabled() && Control.isVisible() && Control.focusPolicy() != Qt::NoFocus;
}

} // namespace

int PaintShadowText(QPainter& Canvas, std::string_view Text, QRect& Rect, unsigned Flags, int Size,
                    const QColor& ShadowColor, TShadowPosition Position) {
  QRect text = Rect;
  QRect shadow = Rect.translated(ShadowOffset(Position, Size));
  // The caller's pen is saved, so the text itself is drawn in the colour the canvas had on entry,
  // and the canvas is left with that pen.
  const QPen pen = Canvas.pen();
  Canvas.setPen(ShadowColor);
  // The height returned is the shadow's. A non-zero height grows by Size because the offset copy
  // reaches that far beyond the text.
  int height = DrawTextDT(Canvas, shadow, Text, Flags);
  if (height > 0) height += Size;
  Canvas.setPen(pen);
  DrawTextDT(Canvas, text, Text, Flags);
  // A DT_CALCRECT measurement may have changed both rectangles. For example, with Size 1 at
  // spLeftTop the union reaches one pixel further up and left than the text.
  Rect = text.united(shadow);
  return height;
}

TMvCustomLabel::TMvCustomLabel(QWidget* Parent, const std::string& Caption) : TGraphicControl(Parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(65, 17);
  // The label is the connection's context object, so Qt drops the connection when the label is
  // destroyed.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Now) { FocusChanged(Now); });
  // Called last, after the signal is connected. It grabs the accelerator and, since AutoSize is on
  // by default, fits the 65 by 17 start size to the caption.
  SetCaption(Caption);
}

TMvCustomLabel::~TMvCustomLabel() = default;

void TMvCustomLabel::SetCaption(const std::string& Value) {
  // There is no equality check, so every call grabs the accelerator again and refits, even for the
  // same caption.
  FCaption = Value;
  UpdateAccelerator();
  update();
  FitToText();
}

// A control that already has the focus is marked at once.
void TMvCustomLabel::SetFocusControl(QWidget* Value) {
  FFocusControl = Value;
  FHasFocusMark = Value && Value == QApplication::focusWidget();
  if (FShowFocus) update();
}

void TMvCustomLabel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  update();
}

void TMvCustomLabel::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  FitToText();
}

void TMvCustomLabel::SetLayout(TTextLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  update();
}

void TMvCustomLabel::SetShadowColor(TColor Value) {
  if (Value == FShadowColor) return;
  FShadowColor = Value;
  update();
}

void TMvCustomLabel::SetShadowSize(std::uint8_t Value) {
  if (Value == FShadowSize) return;
  FShadowSize = Value;
  FitToText();
  update();
}

void TMvCustomLabel::SetShadowPos(TShadowPosition Value) {
  if (Value == FShadowPos) return;
  FShadowPos = Value;
  update();
}

void TMvCustomLabel::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  FitToText();
}

void TMvCustomLabel::SetShowAccelChar(bool Value) {
  if (Value == FShowAccelChar) return;
  FShowAccelChar = Value;
  UpdateAccelerator();
  update();
}

void TMvCustomLabel::SetShowFocus(bool Value) {
  if (Value == FShowFocus) return;
  FShowFocus = Value;
  update();
}

void TMvCustomLabel::SetTransparent(bool Value) {
  if (Value == Transparent()) return;
  setAttribute(Qt::WA_OpaquePaintEvent, !Value);
  update();
}

QColor TMvCustomLabel::TextColor() const {
  return palette().color(QPalette::WindowText);
}

std::string TMvCustomLabel::LabelText() const {
  return FCaption;
}

// The client area less the margins, one pixel in at either side.
QRect TMvCustomLabel::TextArea() const {
  // For example, width 100 with both margins 0 gives x 1 and width 98.
  return QRect(FLeftMargin + 1, 0, width() - FLeftMargin - FRightMargin - 2, height());
}

void TMvCustomLabel::PaintLabelText(QPainter& Canvas, QRect& Rect, unsigned Flags) {
  std::string text = LabelText();
  // Measured, an empty caption (or a lone accelerator mark) keeps one line.
  if ((Flags & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == "&"))) text += ' ';
  // Without accelerators, "&" is drawn as it stands instead of underlining the next letter.
  if (!FShowAccelChar) Flags |= DT_NOPREFIX;
  Canvas.setFont(font());
  Canvas.setPen(TextColor());
  int size = FShadowSize;
  TShadowPosition position = FShadowPos;
  TColor shadowColor = FShadowColor;
  if (!isEnabled()) {
    // Engraved: a disabled label shows a shadow even when it has none.
    if (size == 0) {
      size = 1;
      position = spRightBottom;
    }
    // Disabled colours replace both the pen and the shadow colour whatever the label's own
    // settings are. A non-zero ShadowSize keeps its own position.
    Canvas.setPen(ColorToRGB(clGrayText, palette()));
    shadowColor = clBtnHighlight;
  }
  PaintShadowText(Canvas, text, Rect, Flags, size, ColorToRGB(shadowColor, palette()), position);
}

void TMvCustomLabel::Paint(QPainter& Canvas) {
  // A label that was disabled while its button was held never sees the release count, so the flag
  // is cleared here.
  if (!isEnabled()) FLeftButtonDown = false;
  if (!Transparent()) Canvas.fillRect(rect(), palette().color(backgroundRole()));
  QRect area = TextArea();
  const unsigned flags = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0) | AlignmentFlag(FAlignment);
  // For centre and bottom layouts, the text is measured first, which shrinks area to the text's
  // block. The area is then widened back to the full margin width and moved down by the height
  // left over. For example, height 30 and a measured bottom edge of 18 leave 12: tlBottom moves
  // the text 12, tlCenter moves it 6.
  if (FLayout != tlTop) {
    PaintLabelText(Canvas, area, flags | DT_CALCRECT);
    area.setLeft(FLeftMargin);
    // QRect's right is inclusive, so this is the last column before the right margin.
    area.setRight(width() - FRightMargin - 1);
    const int spare = height() - BottomEdge(area);
    area.translate(0, FLayout == tlBottom ? spare : spare / 2);
  }
  PaintLabelText(Canvas, area, flags);
  // The frame surrounds the drawn text rectangle, one pixel wider at each side.
  if (FShowFocus && FFocusControl && FHasFocusMark)
    DrawFocusRect(Canvas, area.adjusted(-1, 0, 1, 0), TextColor());
}

void TMvCustomLabel::FitToText() {
  if (!FAutoSize) return;
  QRect area = TextArea();
  // Measured at the label's resolution, as it will be drawn.
  QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
  scratch.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
  scratch.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
  {
    QPainter canvas(&scratch);
    PaintLabelText(canvas, area, DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? DT_WORDBREAK : 0));
  }
  // For example, text measured from x 1 and 40 wide ends at 41, so with no margins the label
  // becomes 42 wide, one free pixel at either side.
  const int newWidth = RightEdge(area) + FRightMargin + 1;
  const int newHeight = BottomEdge(area);
  int left = x();
  // A right-justified label moves by its change in width, so its right edge stays. At x 10, width
  // 65 shrinking to 42 moves it to 33, and the right edge is 75 either way.
  if (FAlignment == taRightJustify) left += width() - newWidth;
  setGeometry(left, y(), newWidth, newHeight);
}

void TMvCustomLabel::UpdateAccelerator() {
  // The old shortcut is released first, so at most one is held at a time.
  if (FAcceleratorId != 0) releaseShortcut(FAcceleratorId);
  FAcceleratorId = 0;
  if (!FShowAccelChar) return;
  // A caption without an accelerator mark gives an empty sequence, and then no shortcut is
  // grabbed.
  const QKeySequence key = QKeySequence::mnemonic(QString::fromStdString(LabelText()));
  if (!key.isEmpty()) FAcceleratorId = grabShortcut(key);
}

bool TMvCustomLabel::event(QEvent* Event) {
  // Other shortcuts and events go to the base class. The label's own shortcut is consumed even
  // when no control takes the focus.
  if (Event->type() != QEvent::Shortcut ||
      static_cast<QShortcutEvent*>(Event)->shortcutId() != FAcceleratorId)
    return TGraphicControl::event(Event);
  if (FFocusControl && isEnabled() && FShowAccelChar && CanTakeFocus(*FFocusControl))
    FFocusControl->setFocus(Qt::ShortcutFocusReason);
  return true;
}

void TMvCustomLabel::FocusChanged(QWidget* Now) {
  // Only the focus control itself earns the mark; the focus moving to one of its children clears
  // it.
  const bool mark = FFocusControl && Now == FFocusControl;
  if (mark == FHasFocusMark) return;
  FHasFocusMark = mark;
  if (FShowFocus) update();
}

void TMvCustomLabel::SetMouseInside(bool Value) {
  if (Value == FMouseInside) return;
  FMouseInside = Value;
  // Only a real change gets here, so enter and leave always alternate.
  const TNotifyEvent& handler = Value ? OnMouseEnter : OnMouseLeave;
  if (handler) Guarded([&] { handler(this); });
}

void TMvCustomLabel::TrackMouse() {
  // Inside means enabled, with the widget under the cursor being the label itself rather than a
  // child or something over it, and IsForegroundTask holding.
  SetMouseInside(isEnabled() && QApplication::widgetAt(QCursor::pos()) == this && IsForegroundTask());
}

void TMvCustomLabel::changeEvent(QEvent* Event) {
  TGraphicControl::changeEvent(Event);
  switch (Event->type()) {
  case QEvent::FontChange:
    update();
    // The measured size depends on the font, so the label refits.
    FitToText();
    break;
  case QEvent::EnabledChange:
    update();
    // Disabling ends the inside state at once, and enabling can start it without waiting for the
    // mouse to move.
    TrackMouse();
    break;
  default:
    break;
  }
}

void TMvCustomLabel::enterEvent(QEnterEvent* Event) {
  TGraphicControl::enterEvent(Event);
  // Enters that arrive while the label is disabled or not in the foreground are dropped;
  // TrackMouse catches up on the next release, show or enable change.
  if (!FMouseInside && isEnabled() && IsForegroundTask()) SetMouseInside(true);
}

void TMvCustomLabel::leaveEvent(QEvent* Event) {
  TGraphicControl::leaveEvent(Event);
  // Held down, the button keeps the mouse in until it is released.
  if (FMouseInside && isEnabled() && !FLeftButtonDown) SetMouseInside(false);
}

// Presses are taken, so that the release comes back to the label wherever the
// mouse is by then.
void TMvCustomLabel::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton && isEnabled()) FLeftButtonDown = true;
  // A right click re-checks the pointer instead of holding the mouse in.
  if (Event->button() == Qt::RightButton) TrackMouse();
  Event->accept();
}

void TMvCustomLabel::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) FLeftButtonDown = false;
  // After a release, the pointer's position decides afresh. If it is outside by now, the delayed
  // leave fires.
  TrackMouse();
  Event->accept();
}

void TMvCustomLabel::showEvent(QShowEvent* Event) {
  TGraphicControl::showEvent(Event);
  // A label shown under a resting pointer counts as entered without any mouse move.
  TrackMouse();
}
