/*
 * Implements the speed button. Each setter stores its value and repaints only when the value
 * changes. Buttons of a group keep one down by telling their siblings through UpdateExclusive and
 * ButtonPressed. A left press is tracked through FLeftButtonHeld and FState until
 * ReleaseLeftButton decides from the release point whether it was a click. A press can instead
 * show the drop-down menu; FMenuTracking marks the time inside CheckMenuDropdown. Paint draws the
 * frame, the checkered face and the glyph into FDrawImage and then copies that image to the
 * canvas.
 */
#include "ui/MvSpeedButton.h"

#include "framework/gui/Actions.h"
#include "framework/gui/Forms.h"
#include "framework/gui/Guarded.h"
#include "framework/gui/Menus.h"
#include "ui/MvDrawUtils.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

#include <exception>

TMvSpeedButton::TMvSpeedButton(QWidget* Parent)
    : TGraphicControl(Parent), FGlyph(std::make_unique<TMvButtonGlyph>()) {
  // Paint fills every pixel of FDrawImage and copies it whole, so Qt need not clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setGeometry(0, 0, 25, 25);
  FGlyph->SetPalette(palette());
  FGlyph->OnChange = [this](TPersistent*) { update(); };
}

TMvSpeedButton::~TMvSpeedButton() {
  // The repeat timer's callback captures this, so it must be killed before the button goes.
  StopRepeat();
}

// --- Properties -------------------------------------------------------------------

void TMvSpeedButton::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  // The accelerator is the letter after "&" in the caption, so a new caption grabs it anew.
  UpdateAccelerator();
  update();
}

void TMvSpeedButton::SetGroupIndex(int Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  UpdateExclusive();
}

void TMvSpeedButton::SetAllowAllUp(bool Value) {
  if (Value == FAllowAllUp) return;
  FAllowAllUp = Value;
  // ButtonPressed copies the sender's AllowAllUp to every other button of the group, so the group
  // shares one setting.
  UpdateExclusive();
}

void TMvSpeedButton::SetDown(bool Value) {
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // A down button of a group rises only with AllowAllUp: in group 1 without it, SetDown(false)
  // leaves the button down.
  if (FDown && FGroupIndex != 0 && !FAllowAllUp) return;
  FDown = Value;
  FState = Value ? bsExclusive : bsUp;
  update();
  // Only going down has to release the sibling that was down.
  if (Value) UpdateExclusive();
}

void TMvSpeedButton::SetStyle(TButtonStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  update();
}

void TMvSpeedButton::SetGlyph(const TBitmap& Value) {
  FGlyph->SetGlyph(Value);
}

void TMvSpeedButton::SetNumGlyphs(int Value) {
  const int before = FGlyph->NumGlyphs();
  FGlyph->SetNumGlyphs(Value);
  // The glyph may clamp the count, so the count is compared after the call: with 5 glyphs, setting
  // 7 keeps 5 and skips the repaint.
  if (FGlyph->NumGlyphs() != before) update();
}

void TMvSpeedButton::SetWordWrap(bool Value) {
  if (Value == WordWrap()) return;
  FGlyph->SetWordWrap(Value);
  update();
}

void TMvSpeedButton::SetAlignment(TAlignment Value) {
  if (Value == Alignment()) return;
  FGlyph->SetAlignment(Value);
  update();
}

void TMvSpeedButton::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  update();
}

void TMvSpeedButton::SetLayout(TButtonLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  update();
}

void TMvSpeedButton::SetSpacing(int Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  update();
}

void TMvSpeedButton::SetMargin(int Value) {
  // -1 is the lowest value kept; -2 and below leave the margin as it was.
  if (Value == FMargin || Value < -1) return;
  FMargin = Value;
  update();
}

void TMvSpeedButton::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  update();
}

void TMvSpeedButton::SetMarkDropDown(bool Value) {
  if (Value == FMarkDropDown) return;
  FMarkDropDown = Value;
  update();
}

void TMvSpeedButton::SetDropDownMenu(TPopupMenu* Value) {
  FDropDownMenu = Value;
  // Paint draws the mark only when a menu is set, so only a shown mark needs a repaint.
  if (FMarkDropDown) update();
}

void TMvSpeedButton::SetGrayedInactive(bool Value) {
  if (Value == FGrayedInactive) return;
  FGrayedInactive = Value;
  update();
}

void TMvSpeedButton::SetAllowTimer(bool Value) {
  FAllowTimer = Value;
  // Turning the timer off during a held press stops the repeating at once.
  if (!Value) StopRepeat();
}

// --- Groups -----------------------------------------------------------------------

// Tells the other buttons of the parent.
void TMvSpeedButton::UpdateExclusive() {
  QWidget* parent = parentWidget();
  if (FGroupIndex == 0 || !parent) return;
  // The parent's children include this button; ButtonPressed ignores it, and children that are not
  // speed buttons are skipped.
  for (QObject* child : parent->children())
    if (auto* button = dynamic_cast<TMvSpeedButton*>(child)) button->ButtonPressed(FGroupIndex, *this);
}

void TMvSpeedButton::ButtonPressed(int Group, const TMvSpeedButton& Sender) {
  if (Group != FGroupIndex || &Sender == this) return;
  // Only a sender that is down releases this one, and only if this one is down too.
  if (Sender.FDown && FDown) {
    FDown = false;
    FState = bsUp;
    update();
  }
  FAllowAllUp = Sender.FAllowAllUp;
}

// --- Clicks -----------------------------------------------------------------------

void TMvSpeedButton::Click() {
  // The form's ModalResult is set even when OnClick runs; OnClick replaces the action instead of
  // running before it.
  if (TForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
  if (OnClick) {
    OnClick(this);
    return;
  }
  if (TAction* action = Action()) action->Execute();
}

void TMvSpeedButton::UpdateAccelerator() {
  // Id 0 means no shortcut is grabbed; a caption without "&" gives an empty key sequence and grabs
  // none.
  if (FAcceleratorId != 0) releaseShortcut(FAcceleratorId);
  FAcceleratorId = 0;
  const QKeySequence key = QKeySequence::mnemonic(QString::fromStdString(FCaption));
  if (!key.isEmpty()) FAcceleratorId = grabShortcut(key);
}

bool TMvSpeedButton::event(QEvent* Event) {
  // Shortcuts with other ids go to the base class.
  if (Event->type() != QEvent::Shortcut ||
      static_cast<QShortcutEvent*>(Event)->shortcutId() != FAcceleratorId)
    return TGraphicControl::event(Event);
  // A disabled button still takes its shortcut, but does not click.
  if (isEnabled()) Guarded([this] { Click(); });
  return true;
}

// --- Drop-down menu ---------------------------------------------------------------

QPoint TMvSpeedButton::DropDownMenuPos() const {
  // For a 40×20 button placed below: paLeft gives (-1, 20), paRight (41, 20), and any other
  // alignment (20, 20).
  if (!FDropDownMenu) return QPoint(0, 0);
  const TPopupAlignment alignment = FDropDownMenu->Alignment();
  if (FMenuPosition == dmpBottom) {
    if (alignment == paLeft) return QPoint(-1, height());
    if (alignment == paRight) return QPoint(width() + 1, height());
    return QPoint(width() / 2, height());
  }
  // Placed to the right: paLeft gives (40, -1) and paRight (-1, -1); any other alignment falls
  // back to the bottom centre.
  if (alignment == paLeft) return QPoint(width(), -1);
  if (alignment == paRight) return QPoint(-1, -1);
  return QPoint(width() / 2, height());
}

bool TMvSpeedButton::CheckMenuDropdown(bool Manual) {
  // Without Manual, the menu shows only when it pops up by itself.
  if (!FDropDownMenu || !(Manual || FDropDownMenu->AutoPopup())) return false;
  const QPoint at = mapToGlobal(DropDownMenuPos());
  FDropDownMenu->SetPopupComponent(this);
  FDropDownMenu->Popup(at.x(), at.y());
  return true;
}

// --- Mouse ------------------------------------------------------------------------

// The button's own test: the pixel row just below it still counts.
bool TMvSpeedButton::InClient(QPointF Position) const {
  const QPoint at = Position.toPoint();
  return at.x() >= 0 && at.x() < width() && at.y() >= 0 && at.y() <= height();
}

void TMvSpeedButton::mousePressEvent(QMouseEvent* Event) {
  Event->accept();
  // Presses that arrive while the menu is open are swallowed.
  if (FMenuTracking) return;
  if (!FMouseInside && isEnabled()) {
    FMouseInside = true;
    update();
  }
  if (Event->button() == Qt::RightButton) UpdateTracking();
  if (Event->button() != Qt::LeftButton || !isEnabled()) return;
  if (!FDown) {
    FState = bsDown;
    // repaint rather than update, so that the pressed look shows before the menu blocks.
    repaint();
  }
  FLeftButtonHeld = true;
  // While this is set, ReleaseLeftButton does not click, and further presses and double clicks are
  // swallowed.
  FMenuTracking = true;
  Guarded([&] {
    if (!CheckMenuDropdown(false)) return;
    // The menu took the release; the press that closed it must not open it
    // again.
    ReleaseLeftButton(Event->position());
    // Only a closing press over the button would land on it again, so only then are the queued
    // press and double click dropped.
    if (rect().contains(mapFromGlobal(QCursor::pos()))) {
      KillMessage(this, QEvent::MouseButtonPress);
      KillMessage(this, QEvent::MouseButtonDblClick);
    }
  });
  FMenuTracking = false;
  if (FAllowTimer) StartRepeat(FInitPause);
}

void TMvSpeedButton::mouseMoveEvent(QMouseEvent* Event) {
  Event->accept();
  if (!FLeftButtonHeld) return;
  TButtonState state = FDown ? bsExclusive : bsUp;
  // Moving out of a held button shows it up, or exclusive if it is down; moving back in shows it
  // pressed.
  if (InClient(Event->position()) && !FDown) state = bsDown;
  if (state == FState) return;
  FState = state;
  update();
}

void TMvSpeedButton::mouseReleaseEvent(QMouseEvent* Event) {
  Event->accept();
  if (Event->button() == Qt::LeftButton) Guarded([&] { ReleaseLeftButton(Event->position()); });
  if (Event->button() == Qt::RightButton) UpdateTracking();
  // Every release, of any button, stops the repeating.
  StopRepeat();
}

void TMvSpeedButton::ReleaseLeftButton(QPointF Position) {
  if (!FLeftButtonHeld) return;
  FLeftButtonHeld = false;
  // Whether the release counts as a click depends only on where it happens.
  const bool click = InClient(Position);
  if (FGroupIndex == 0) {
    FState = bsUp;
    // Cleared here; UpdateTracking at the end sets it again if the mouse is still over the button.
    FMouseInside = false;
    if (click)
      repaint();
    else
      update();
  } else if (click) {
    // SetDown may refuse: a second click on the down button of a group without AllowAllUp leaves
    // it down.
    SetDown(!FDown);
    if (FDown) repaint();
  } else {
    if (FDown) FState = bsExclusive;
    update();
  }
  // A release that comes while the menu is being tracked is not a click.
  if (click && !FMenuTracking) Click();
  UpdateTracking();
}

void TMvSpeedButton::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (FMenuTracking) {
    Event->accept();
    return;
  }
  // Qt's own handling takes the second press as a press.
  TGraphicControl::mouseDoubleClickEvent(Event);
  // Only a button of a group can be Down, so only such buttons fire OnDblClick.
  if (FDown && OnDblClick) Guarded([this] { OnDblClick(this); });
}

void TMvSpeedButton::SetMouseInside(bool Value) {
  if (Value == FMouseInside) return;
  FMouseInside = Value;
  // Only a flat button looks different while the mouse is over it.
  if (FFlat) update();
  const TNotifyEvent& handler = Value ? OnMouseEnter : OnMouseLeave;
  if (handler) Guarded([&] { handler(this); });
}

void TMvSpeedButton::UpdateTracking() {
  SetMouseInside(isEnabled() && QApplication::widgetAt(QCursor::pos()) == this && IsForegroundTask());
}

void TMvSpeedButton::enterEvent(QEnterEvent* Event) {
  TGraphicControl::enterEvent(Event);
  if (!FMouseInside && isEnabled() && IsForegroundTask()) SetMouseInside(true);
}

void TMvSpeedButton::leaveEvent(QEvent* Event) {
  TGraphicControl::leaveEvent(Event);
  // While the left button is held, leaving is ignored, so the mouse stays in until the release.
  if (FMouseInside && isEnabled() && !FLeftButtonHeld) SetMouseInside(false);
}

void TMvSpeedButton::showEvent(QShowEvent* Event) {
  TGraphicControl::showEvent(Event);
  // A button can appear under the cursor without an enter event.
  UpdateTracking();
}

// --- Auto-repeat ------------------------------------------------------------------

void TMvSpeedButton::StartRepeat(std::uint32_t Interval) {
  StopRepeat();
  // Kept so that RepeatTick can tell which interval the running timer uses.
  FRepeatTimerInterval = Interval;
  FRepeatTimer = TimerService().StartTimer(Interval, [this] { RepeatTick(); });
}

void TMvSpeedButton::StopRepeat() {
  if (FRepeatTimer == 0) return;
  TimerService().KillTimer(FRepeatTimer);
  FRepeatTimer = 0;
}

void TMvSpeedButton::RepeatTick() {
  // The first tick comes after InitPause and re-arms the timer at RepeatInterval. With 500 and
  // 100, clicks come at 500, 600, 700 ms. A later change of RepeatInterval is picked up on the
  // next tick.
  if (FRepeatTimerInterval != FRepeatInterval) StartRepeat(FRepeatInterval);
  // Clicks only while the button is held and the mouse is over it, since moving out leaves bsDown.
  if (FState != bsDown || !FLeftButtonHeld) return;
  try {
    Click();
  } catch (...) {
    // Stopped before rethrowing, so a failing click does not fail again on every tick.
    StopRepeat();
    throw;
  }
}

// --- Action -----------------------------------------------------------------------

TAction* TMvSpeedButton::Action() const {
  // FActionLink is a QPointer, so it turns null when the action's QAction is destroyed; the action
  // is then forgotten even though FAction still holds its address.
  return FActionLink ? FAction : nullptr;
}

void TMvSpeedButton::SetAction(TAction* Value) {
  // Drops the connection to the old action's changed signal.
  if (FActionLink) FActionLink->disconnect(this);
  FAction = Value;
  FActionLink = Value ? Value->QtAction() : nullptr;
  if (!Value) return;
  connect(FActionLink, &QAction::changed, this, [this] { ActionChanged(false); });
  ActionChanged(true);
}

// Bound is true when the action has just been bound: a button already down
// stays down then.
void TMvSpeedButton::ActionChanged(bool Bound) {
  TAction* action = Action();
  if (!action) return;
  SetCaption(action->Caption());
  setEnabled(action->Enabled());
  setToolTip(QString::fromStdString(action->Hint()));
  // In a group, Down follows the action's check mark; on binding, a button that is already down is
  // not raised by an unchecked action.
  if (FGroupIndex != 0 && !(Bound && FDown)) SetDown(FActionLink->isChecked());
  // The image is taken only while the button has no glyph, so an image once taken stays through
  // later changes.
  if (Glyph().Empty()) TakeActionImage();
}

// The action's image on fuchsia, its see-through colour. The image's
// half-transparent edge goes wholly to one side, so that no pixel is a blend
// with the fuchsia.
void TMvSpeedButton::TakeActionImage() {
  TActionList* list = FAction->ActionList();
  TImageList* images = list ? list->Images() : nullptr;
  const int index = FAction->ImageIndex();
  if (!images || index < 0 || index >= images->Count()) return;
  const QIcon icon = images->Image(index);
  const QList<QSize> sizes = icon.availableSizes();
  // An icon that lists no sizes is drawn at 16×16.
  const QSize size = sizes.isEmpty() ? QSize(16, 16) : sizes.first();
  const QImage picture = icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
  const QRgb fuchsia = ColorToRGB(clFuchsia).rgb();
  QImage glyph(picture.size(), QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      // A pixel with alpha 200 becomes opaque in its own colour; one with alpha 100 becomes
      // fuchsia.
      glyph.setPixel(x, y, qAlpha(pixel) >= 128 ? (pixel | 0xFF000000u) : fuchsia);
    }
  TBitmap bitmap(glyph);
  bitmap.SetTransparentColor(fuchsia);
  SetGlyph(bitmap);
}

// --- Painting ---------------------------------------------------------------------

void TMvSpeedButton::PrepareCurrentImage() {
  FGlyph->StateImage(!isEnabled() ? bsDisabled : FFlat ? bsInactive : bsUp);
}

void TMvSpeedButton::changeEvent(QEvent* Event) {
  TGraphicControl::changeEvent(Event);
  switch (Event->type()) {
  case QEvent::EnabledChange:
    PrepareCurrentImage();
    UpdateTracking();
    update();
    break;
  case QEvent::PaletteChange:
    FGlyph->SetPalette(palette());
    update();
    break;
  case QEvent::FontChange:
    update();
    break;
  default:
    break;
  }
}

void TMvSpeedButton::PaintImage(QPainter& Canvas, const QRect& Rect, QPoint Offset, TButtonState AState,
                                bool DrawMark) {
  Canvas.setFont(font());
  Canvas.setPen(palette().color(QPalette::ButtonText));
  FGlyph->Draw(Canvas, Rect, Offset, FCaption, FLayout, FMargin, FSpacing, DrawMark, AState, 0);
}

void TMvSpeedButton::Paint(QPainter& Canvas) {
  if (!isEnabled()) {
    FState = bsDisabled;
    FLeftButtonHeld = false;
  } else if (FState == bsDisabled) {
    // On being enabled again, a button that is down in a group shows exclusive and any other
    // button shows up.
    FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
  }
  // A flat button without the mouse over it is drawn inactive.
  const TButtonState drawState = FFlat && !FMouseInside ? bsInactive : FState;
  const bool pressed = FState == bsDown || FState == bsExclusive;

  // The image is made anew only when the size changes.
  if (FDrawImage.size() != size()) FDrawImage = QImage(size(), QImage::Format_RGB32);
  FDrawImage.fill(ColorToRGB(clBtnFace, palette()));
  QPainter image(&FDrawImage);
  // With Transparent, the parent's image covers the face fill.
  if (FTransparent) CopyParentImage(this, image);

  QRect paintRect = rect();
  // A flat, inactive button has no frame unless it is exclusive; the inset of 2 keeps the content
  // in the same place as inside a frame.
  if (drawState != bsInactive || FState == bsExclusive)
    paintRect = DrawButtonFrame(image, paintRect, pressed, FFlat, FStyle, palette());
  else
    paintRect.adjust(2, 2, -2, -2);

  if (FState == bsExclusive && !FTransparent && (!FFlat || drawState == bsInactive)) {
    const QRect checkered = paintRect.adjusted(-1, -1, 1, 1);
    image.fillRect(checkered, ColorToRGB(clBtnFace, palette()));
    image.fillRect(checkered, QBrush(ColorToRGB(clBtnHighlight, palette()), Qt::Dense4Pattern));
  }

  // A pressed face moves the glyph and caption one pixel down and to the right.
  const QPoint offset = pressed ? QPoint(1, 1) : QPoint(0, 0);
  // Without GrayedInactive, the glyph shows the true state; a disabled button shows disabled
  // either way.
  const TButtonState imageState = FState == bsDisabled || !FGrayedInactive ? FState : drawState;
  PaintImage(image, paintRect, offset, imageState, FMarkDropDown && FDropDownMenu);
  // The painter must end on the image before the image is drawn.
  image.end();
  Canvas.drawImage(0, 0, FDrawImage);
}
