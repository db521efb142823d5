#pragma once
// The combo edit: a masked edit with a button docked inside its right edge
// and a window it may drop down under (or above) itself.
//
// TCustomComboEdit keeps the button in ButtonHolder, a child laid over the
// right end of the edit's client area; the edit's right text margin keeps
// the text off it. ButtonWidth 0 (or 1) hides the holder.
//
// A descendant gives it a popup (a TPopupWindow it owns, whose OnClose it
// points at ClosePopup). OpenPopup places the popup under the edit, right
// edges aligned (epaRight) or left edges (epaLeft), above the edit when it
// does not fit below, pushed back inside the screen (PopupOrigin); it hands
// the popup the edit's text (null for an empty one), and with DisableEdit
// makes the edit read-only while the popup is open. ClosePopup hides it,
// gives the focus back to the edit, and when accepting takes the popup's
// value as the edit's text (ConfirmPopupValue may refuse it, and so may
// EditCanModify). A press anywhere outside the edit, its button and the
// popup, and the edit losing the focus, close it rejecting; the focus then
// stays where it went.
//
// Keys: ClickKey (Alt + Down) clicks the button when it is there; Enter
// closes an open popup accepting and Esc rejecting; without one, both go to
// the form as dialog keys (its default and cancel buttons), and Enter goes no
// further.
//
// ReadOnly stops typing and the button (unless AlwaysEnableButton);
// DirectInput False stops typing, pasting, cutting and select-all, leaving
// the popup and the button to change the text. Typing includes what an input
// method commits (compose keys, on-screen keyboards): its characters go
// through KeyPress as typed keys do, and only where a key could type them.
// Text dropped on the edit goes in only while the edit is writable.
//
// The button's glyph is one of GlyphKind: the descendant's (gkDefault, from
// DefaultGlyph), the style's drop-down arrow (gkDropDown, the button as wide
// as a scroll bar), three dots (gkEllipsis) or one the program sets
// (gkCustom).
//
// TEditButton, the button: a press on it while the popup is open closes the
// popup accepting, and the click that follows does not open it again; a
// press while the popup is closed gives the edit the focus. Up, it draws a
// line in the face colour and one in the highlight colour down its left
// side, a seam between the text and the button.
//
// The popup: a frameless window over the edit's window that never takes
// the activation, the focus or the keyboard from the edit. The edit keeps the
// keys and passes on what the popup should see, so a popup cannot be a
// Qt::Popup, which grabs them. It is told the edit's value when it opens
// (WriteValue) and asked for its own when it closes (ReadValue); it asks to
// be closed through NotifyClose, which the owning edit answers. A left-button
// release on the popup itself (not on a control inside it) asks to close
// accepting inside its client area and rejecting outside it, for the press
// that went down on the popup and ended elsewhere. Its thin border lies
// outside contentsRect(), the client area.

#include "framework/base/DateTime.h"
#include "framework/base/FormatSettings.h"
#include "framework/base/StringList.h"
#include "framework/base/Variant.h"
#include "framework/gui/Colors.h"
#include "framework/gui/Controls.h"
#include "framework/gui/Keys.h"
#include "framework/gui/MaskEdit.h"
#include "ui/CalendarModel.h"
#include "ui/MvSpeedButton.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QFocusEvent;
class QInputMethodEvent;
class QPainter;
class TCustomComboEdit;

// The popup asks its owner to close it, taking its value or not.
using TCloseUpEvent = std::function<void(TPersistent* Sender, bool Accept)>;

class TPopupWindow : public QFrame, public TControl {
public:
  // Hidden; a window of its own over Owner's.
  explicit TPopupWindow(QWidget* Owner);

  // The combo edit that owns it; null when the owner is none.
  TCustomComboEdit* Editor() const;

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

enum TPopupAlign { epaRight, epaLeft };
enum TGlyphKind { gkCustom, gkDefault, gkDropDown, gkEllipsis };

class TEditButton : public TMvSpeedButton {
public:
  TEditButton(TCustomComboEdit& Editor, QWidget* Parent);

  // The last press closed the popup: the click it ends in does nothing.
  bool SkipNextClick() const { return FSkipNextClick; }
  void Click() override;

protected:
  void Paint(QPainter& Canvas) override;
  void mousePressEvent(QMouseEvent* Event) override;

private:
  TCustomComboEdit& FEditor;
  bool FSkipNextClick = false;
};

// The gkEllipsis glyph of a button ButtonWidth wide: three black dots on
// white, a monochrome image.
QImage MakeEllipsisGlyph(int ButtonWidth);
// The gkDropDown glyph: Widget's style's down arrow on the button face, as
// wide as a scroll bar.
QImage MakeDropDownGlyph(const QWidget& Widget);

// Paints Text as the edit shows it when nobody edits it, for a picture of the
// edit painted elsewhere: the client area on Canvas (its origin the client
// area's corner) in the edit's colours and font, the text lined up by
// Alignment left of the button. With StandardPaint it paints nothing and
// answers false: the edit paints itself.
bool PaintComboText(const TCustomComboEdit& Editor, const std::string& Text, TAlignment Alignment,
                    bool StandardPaint, QPainter& Canvas);

// The top-left corner of a popup of size Popup that opens for an edit at Edit
// (screen coordinates) on a screen of size Screen: under the edit, or above it
// when there is no room below; right edges lined up (epaRight, unless that
// passes the screen's left side) or left edges (epaLeft, unless that passes
// its right side); then pushed back inside the screen, never left of 0.
QPoint PopupOrigin(const QRect& Edit, const QSize& Popup, const QSize& Screen, TPopupAlign Align);

class TCustomComboEdit : public TCustomMaskEdit {
public:
  explicit TCustomComboEdit(QWidget* Parent);
  ~TCustomComboEdit() override;

  QWidget* ButtonHolder() const { return FButtonHolder; }
  TEditButton* Button() const { return FButton; }
  // Ignored unless narrower than the client area.
  int ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int Value);
  std::string ButtonHint() const { return FButton->toolTip().toStdString(); }
  void SetButtonHint(const std::string& Value) { FButton->setToolTip(QString::fromStdString(Value)); }
  const TBitmap& Glyph() const { return FButton->Glyph(); }
  // Makes the kind gkCustom.
  void SetGlyph(const TBitmap& Value);
  int NumGlyphs() const { return FButton->NumGlyphs(); }
  // Only a custom glyph takes the number; the others have their own.
  void SetNumGlyphs(int Value);
  TGlyphKind GlyphKind() const { return FGlyphKind; }
  // gkDefault widens the button to the glyph's slices and gkDropDown makes
  // it as wide as a scroll bar.
  void SetGlyphKind(TGlyphKind Value);
  TShortCut ClickKey() const { return FClickKey; }
  void SetClickKey(TShortCut Value) { FClickKey = Value; }
  virtual bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool DirectInput() const { return FDirectInput; }
  void SetDirectInput(bool Value);
  bool AlwaysEnableButton() const { return FAlwaysEnableButton; }
  void SetAlwaysEnableButton(bool Value) { FAlwaysEnableButton = Value; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TPopupAlign PopupAlign() const { return FPopupAlign; }
  void SetPopupAlign(TPopupAlign Value) { FPopupAlign = Value; }
  TPopupWindow* Popup() const { return FPopup; }
  // Open, and not freed since.
  bool PopupVisible() const { return FPopupVisible && FPopup; }
  bool HasFocus() const { return FHasFocus; }
  // Visible, enabled and taking the focus.
  bool CanFocus() const;

  // The smallest height that shows a line of text; a lower one is raised.
  int MinimumHeight() const;
  // The area inside the edit's frame, in its own coordinates.
  QRect ClientRect() const;

  virtual void OpenPopup(bool DisableEdit);
  void ClosePopup(bool Accept);
  // What a click on the button does: nothing while ReadOnly, unless
  // AlwaysEnableButton.
  void ButtonClick();

  void SelectAll() override;
  void PasteFromClipboard() override;
  void CutToClipboard() override;

  TNotifyEvent OnButtonClick;

protected:
  virtual void ShowPopupAt(QPoint Origin);
  virtual void HidePopupWindow();
  // May change the value or refuse it.
  virtual bool ConfirmPopupValue(Variant& Value);
  // Shows a value the popup gave; the plain change notification follows.
  virtual void TakeValue(const Variant& Value);
  virtual void WritePopupValue(const Variant& Value);
  // The popup's value; the text without a popup.
  virtual Variant ReadPopupValue();
  // The text changed while the popup is open.
  virtual void PopupValueChanged() {}
  // OnButtonClick, then the popup opened or closed.
  virtual void ButtonPressed();
  // The glyph of gkDefault, which the edit does not own; none in the base.
  virtual const TBitmap* DefaultGlyph() const { return nullptr; }
  // The number of slices of DefaultGlyph.
  int DefaultNumGlyphs() const { return FDefaultNumGlyphs; }
  void SetDefaultNumGlyphs(int Value) { FDefaultNumGlyphs = Value; }
  void RebuildGlyph();
  void SyncPopupVisible();
  void LayOutButton();
  void SetTextArea();

  bool EditCanModify() override;
  void Change() override;
  void KeyDown(int& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;

  void inputMethodEvent(QInputMethodEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

  // Set by a descendant, with OnClose pointed at ClosePopup.
  QPointer<TPopupWindow> FPopup;

private:
  class TOutsidePressFilter;

  bool FocusIsElsewhere() const;
  int TextLineHeight() const;

  QWidget* FButtonHolder;
  TEditButton* FButton; // in the holder
  std::unique_ptr<TOutsidePressFilter> FOutsidePress;
  int FButtonWidth = 21;
  TShortCut FClickKey = scAlt | VK_DOWN;
  bool FReadOnly = false;
  bool FDirectInput = true;
  bool FAlwaysEnableButton = false;
  TAlignment FAlignment = taLeftJustify;
  TPopupAlign FPopupAlign = epaRight;
  bool FPopupVisible = false;
  bool FHasFocus = false;
  TGlyphKind FGlyphKind = gkCustom;
  int FDefaultNumGlyphs = 1;
};

// The date edit: one calendar date, typed under an edit mask or picked from a
// calendar.
//
// The text follows the locale's date order in a fixed numeric layout,
// DateFormat ("DD/MM/YYYY", "MM/DD/YY" ...), typed under the matching edit
// mask (DateMaskText, blanks shown as BlanksChar). The layout is made at
// construction and again whenever the format settings are replaced (the
// workstation's locale changed), BlanksChar or YearDigits change; the date
// shown survives each change.
//
// DateValue reads the text as a date; a text that is no date reads as the
// empty date (day 0), or as today with DefaultToday. Only ValidateDateText,
// called by the program or on leaving the edit with CheckOnExit, calls such a
// text an error.
//
// The button drops down a calendar (csPopup) or runs the date dialog
// (csDialog); OnDateChosen may refuse the date picked in either. Keys: plus
// and minus on the numeric pad step the date a day, 'T' goes to today; while
// the calendar is down, the page keys, the arrows, plus, minus and 'T' are the
// calendar's.
enum TYearDigits { dyDefault, dyFour, dyTwo };
enum TCalendarStyle { csPopup, csDialog };
// Called before a date chosen in the popup or the dialog is taken; clearing
// Action refuses it.
using TExecDateDialog = std::function<void(TPersistent* Sender, TDateTime& Date, bool& Action)>;

class TCustomDateEdit : public TCustomComboEdit {
public:
  explicit TCustomDateEdit(QWidget* Parent);
  ~TCustomDateEdit() override;

  // The date the text shows; a text that is no date gives the default date
  // (the empty date, or today with DefaultToday).
  TDateTime DateValue() const;
  // An invalid date or the empty date shows as the default date: an empty
  // text, or today with DefaultToday. A text that already shows the date is
  // not set again. Modified tells whether the date changed.
  void SetDateValue(TDateTime Value);
  bool DefaultToday() const { return FDefaultToday; }
  void SetDefaultToday(bool Value) { FDefaultToday = Value; }
  bool CheckOnExit() const { return FCheckOnExit; }
  void SetCheckOnExit(bool Value) { FCheckOnExit = Value; }
  char BlanksChar() const { return FBlanksChar; }
  // Control characters are taken as ' '.
  void SetBlanksChar(char Value);
  TYearDigits YearDigits() const { return FYearDigits; }
  void SetYearDigits(TYearDigits Value);
  // csPopup exactly when the edit has its drop-down calendar.
  TCalendarStyle CalendarStyle() const;
  void SetCalendarStyle(TCalendarStyle Value);
  const std::string& DialogTitle() const { return FDialogTitle; }
  void SetDialogTitle(const std::string& Value) { FDialogTitle = Value; }
  TColor PopupColor() const { return FPopupColor; }
  void SetPopupColor(TColor Value);
  TDayOfWeekName StartOfWeek() const { return FStartOfWeek; }
  void SetStartOfWeek(TDayOfWeekName Value);
  TDaysOfWeek Weekends() const { return FWeekends; }
  void SetWeekends(TDaysOfWeek Value);
  TColor WeekendColor() const { return FWeekendColor; }
  void SetWeekendColor(TColor Value);
  // The navigation buttons' hints; only the first four strings are kept.
  TStrings& CalendarHints() const { return *FCalendarHints; }
  void SetCalendarHints(const TStrings& Value);
  const std::string& DateFormat() const { return FDateFormat; }
  // True while the edit rewrites its own text in ValidateDateText; OnChange
  // is not fired meanwhile.
  bool Formatting() const { return FFormatting; }
  // The edit follows replacements of the format settings.
  bool WatchingLocale() const { return FLocaleWatch.Watching(); }
  // dyFour, dyTwo, or for dyDefault the workstation's short date format.
  bool UsesFourDigitYear() const;
  std::string DateMaskText() const;
  // Anything typed besides blanks and date separators.
  bool HasDateText() const;
  // Rewrites a text that is a date in the edit's layout; raises EConvertError
  // "'<text>' is not a valid date" for one that is not. An empty text passes.
  void ValidateDateText();

  // Shows Value and selects the text (only with DirectInput).
  virtual void ApplyDate(TDateTime Value);
  // Lays the text out again by the current format settings, BlanksChar and
  // YearDigits, keeping the date.
  virtual void RefreshMask();

  TExecDateDialog OnDateChosen;

  // With CheckOnExit, ValidateDateText.
  void ExitControl() override;

protected:
  void RefreshFormat();
  // Hands the drop-down the edit's calendar settings.
  void ConfigurePopupCalendar();
  // The shared picture of every date edit's button, not owned.
  const TBitmap* DefaultGlyph() const override;
  bool ConfirmPopupValue(Variant& Value) override;
  void TakeValue(const Variant& Value) override;
  void WritePopupValue(const Variant& Value) override;
  void ButtonPressed() override;
  void Change() override;
  void KeyDown(int& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  // Leaving the edit runs ExitControl; a menu of its own or another window
  // taking the focus for a while does not.
  void focusOutEvent(QFocusEvent* Event) override;
  void SetFormatting(bool Value) { FFormatting = Value; }

private:
  // The date a text that is no date stands for.
  TDateTime DefaultDate() const;
  void CreatePopupCalendar();
  void PaintPopupColor();
  void HintsChanged();

  std::string FDialogTitle;
  bool FDefaultToday = false;
  TFormatSettingsWatch FLocaleWatch;
  TColor FPopupColor = clBtnFace;
  bool FCheckOnExit = false;
  char FBlanksChar = ' ';
  std::unique_ptr<TStringList> FCalendarHints;
  bool FTrimmingHints = false; // HintsChanged is deleting hints
  TDayOfWeekName FStartOfWeek = Mon;
  TDaysOfWeek FWeekends = DayBit(Sun);
  TColor FWeekendColor = 0x0000FF; // red
  TYearDigits FYearDigits = dyDefault;
  std::string FDateFormat; // at most 10 characters: "DD/MM/YYYY"
  char FMaskSeparator = 0;  // the date separator the edit mask was set with
  bool FFormatting = false;
};
