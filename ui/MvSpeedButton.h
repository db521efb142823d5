#pragma once
// The speed button: a button without a window of its own that shows a glyph
// and a caption (MvButtonGlyph.h), painted through an off-screen image.
//
// - Flat, it has no frame until the mouse is over it, and with GrayedInactive
//   its glyph is grey until then. Transparent, it shows what lies under it
//   (CopyParentImage) instead of the button face.
// - Buttons of one parent with the same GroupIndex (not 0) work as radio
//   buttons: pushing one down releases the one that was down, and the last
//   one down stays down unless AllowAllUp. A button outside a group is never
//   Down. A button down in a group shows a checkered face.
// - Clicking sets the parent form's ModalResult first, then runs OnClick, or
//   the action without one. The caption's accelerator (Alt + the letter after
//   "&") clicks it too; a double click while Down fires OnDblClick.
// - With a DropDownMenu, a press shows the menu below or to the right of the
//   button instead of clicking; the press that closes the menu again is
//   dropped, so that it does not open it once more.
// - With AllowTimer, holding the left button down clicks after InitPause
//   milliseconds and then every RepeatInterval milliseconds, on the
//   application's timer service; releasing over the button clicks once more.
//   A click that raises stops the repeating; the exception goes to the
//   application's exception handler.
// - OnMouseEnter and OnMouseLeave tell when the mouse enters and leaves it
//   while the application is in the foreground; a press keeps the mouse in
//   until the release.
// - Bound to an action, it follows the action's caption, enabled state and
//   hint, and in a group its check mark as Down; without a glyph it takes the
//   action's image.
//
// Colours come from the button's palette: the face is Button, the caption
// ButtonText (Colors.h names the rest).

#include "framework/base/Application.h"
#include "framework/base/Component.h"
#include "framework/base/Dialogs.h"
#include "framework/gui/GraphicControl.h"
#include "framework/gui/Menus.h"
#include "ui/MvButtonGlyph.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

class QAction;
class TAction;

enum TMvDropDownMenuPos { dmpBottom, dmpRight };

class TMvSpeedButton : public TGraphicControl {
public:
  explicit TMvSpeedButton(QWidget* Parent);
  ~TMvSpeedButton() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  bool Down() const { return FDown; }
  // Outside a group always false; a down button of a group goes up only
  // with AllowAllUp.
  void SetDown(bool Value);
  TButtonStyle Style() const { return FStyle; }
  void SetStyle(TButtonStyle Value);
  const TBitmap& Glyph() const { return FGlyph->Glyph(); }
  void SetGlyph(const TBitmap& Value);
  int NumGlyphs() const { return FGlyph->NumGlyphs(); }
  // 1 to 5; more means 5.
  void SetNumGlyphs(int Value);
  bool WordWrap() const { return FGlyph->WordWrap(); }
  void SetWordWrap(bool Value);
  TAlignment Alignment() const { return FGlyph->Alignment(); }
  void SetAlignment(TAlignment Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  // -1: automatic (MvButtonGlyph.h); lower values are ignored.
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);
  int Margin() const { return FMargin; }
  void SetMargin(int Value);
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool MarkDropDown() const { return FMarkDropDown; }
  void SetMarkDropDown(bool Value);
  // Forgotten when the menu is destroyed.
  TPopupMenu* DropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TPopupMenu* Value);
  TMvDropDownMenuPos MenuPosition() const { return FMenuPosition; }
  void SetMenuPosition(TMvDropDownMenuPos Value) { FMenuPosition = Value; }
  bool GrayedInactive() const { return FGrayedInactive; }
  void SetGrayedInactive(bool Value);
  bool AllowTimer() const { return FAllowTimer; }
  void SetAllowTimer(bool Value);
  std::uint16_t InitPause() const { return FInitPause; }
  void SetInitPause(std::uint16_t Value) { FInitPause = Value; }
  std::uint16_t RepeatInterval() const { return FRepeatInterval; }
  void SetRepeatInterval(std::uint16_t Value) { FRepeatInterval = Value; }
  // Forgotten when the action is destroyed.
  TAction* Action() const;
  void SetAction(TAction* Value);

  TButtonState State() const { return FState; }
  bool MouseInside() const { return FMouseInside; }
  // True while a menu shown by a press is open.
  bool MenuTracking() const { return FMenuTracking; }
  // Where the menu's corner goes, in the button's coordinates; (0, 0)
  // without a menu.
  QPoint DropDownMenuPos() const;
  // Shows the drop-down menu, when there is one and it pops up by itself or
  // Manual asks for it, and returns once it has closed; false when none was
  // shown.
  bool CheckMenuDropdown(bool Manual);
  // Sets the parent form's ModalResult, then runs OnClick, or the action
  // when there is no OnClick.
  virtual void Click();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

protected:
  // Glyph, caption and (with DrawMark) the drop-down mark in Rect, moved by
  // Offset, as AState shows them.
  virtual void PaintImage(QPainter& Canvas, const QRect& Rect, QPoint Offset, TButtonState AState,
                          bool DrawMark);
  TMvButtonGlyph& ButtonGlyph() { return *FGlyph; }
  bool LeftButtonHeld() const { return FLeftButtonHeld; }

  void Paint(QPainter& Canvas) override;
  bool event(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

private:
  bool InClient(QPointF Position) const;
  void ReleaseLeftButton(QPointF Position);
  void UpdateExclusive();
  void ButtonPressed(int Group, const TMvSpeedButton& Sender);
  void UpdateTracking();
  void SetMouseInside(bool Value);
  void StartRepeat(std::uint32_t Interval);
  void StopRepeat();
  void RepeatTick();
  void ActionChanged(bool Bound);
  void TakeActionImage();
  void UpdateAccelerator();
  void PrepareCurrentImage();

  std::string FCaption;
  int FGroupIndex = 0;
  TButtonStyle FStyle = bsAutoDetect;
  std::unique_ptr<TMvButtonGlyph> FGlyph;
  QImage FDrawImage;
  bool FDown = false;
  bool FLeftButtonHeld = false; // a left press is being tracked
  bool FFlat = false;
  bool FMouseInside = false;
  bool FAllowAllUp = false;
  TButtonLayout FLayout = blGlyphTop;
  int FSpacing = 1;
  int FMargin = -1;
  TModalResult FModalResult = mrNone;
  bool FTransparent = false;
  bool FMarkDropDown = true;
  QPointer<TPopupMenu> FDropDownMenu;
  TMvDropDownMenuPos FMenuPosition = dmpBottom;
  bool FGrayedInactive = true;
  bool FMenuTracking = false;
  TTimerId FRepeatTimer = 0;              // 0 while not repeating
  std::uint32_t FRepeatTimerInterval = 0; // the running timer's
  bool FAllowTimer = false;
  std::uint16_t FInitPause = 500;
  std::uint16_t FRepeatInterval = 100;
  TButtonState FState = bsUp;
  TAction* FAction = nullptr;
  QPointer<QAction> FActionLink; // the action's, gone with it
  int FAcceleratorId = 0;        // the shortcut grabbed for the accelerator, 0 for none
};
