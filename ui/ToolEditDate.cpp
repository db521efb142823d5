// The date edit: its layout by the locale, its value, its keys and the
// calendars its button opens.

#include "ui/ToolEdit.h"

#include "framework/base/FormatSettings.h"
#include "framework/base/SysUtils.h"
#include "framework/gui/Graphics.h"
#include "framework/gui/Guarded.h"
#include "ui/DateUtil.h"
#include "ui/PickDate.h"
#include "ui/mvStrUtils.h"

#include <QFocusEvent>
#include <QSignalBlocker>

#include <memory>

namespace {

// The keys the drop-down calendar takes while it is open.
bool IsCalendarKey(int Key) {
  switch (Key) {
  case VK_PRIOR:
  case VK_NEXT:
  case VK_LEFT:
  case VK_UP:
  case VK_RIGHT:
  case VK_DOWN:
  case VK_ADD:
  case VK_SUBTRACT:
    return true;
  default:
    return false;
  }
}

bool IsCalendarChar(char32_t Key) {
  return Key == U'+' || Key == U'-' || Key == U'T' || Key == U't';
}

TDateTime DateOfVariant(const Variant& Value) {
  return VarIsClear(Value) ? EmptyDate : VarToDateTime(Value);
}

} // namespace

TCustomDateEdit::TCustomDateEdit(QWidget* Parent)
    : TCustomComboEdit(Parent), FDialogTitle(SDateDlgTitle), FCalendarHints(std::make_unique<TStringList>()) {
  SetDefaultNumGlyphs(2);
  FCalendarHints->OnChange = [this](TPersistent*) { HintsChanged(); };
  RefreshFormat();
  CreatePopupCalendar();
  SetGlyphKind(gkDefault);
  RefreshMask();
  // A replacement of the format settings stands for a change of the
  // workstation's locale.
  FLocaleWatch = TFormatSettingsWatch([this] { RefreshMask(); });
}

TCustomDateEdit::~TCustomDateEdit() {
  FLocaleWatch = TFormatSettingsWatch();
  delete FPopup.data();
  FCalendarHints->OnChange = nullptr;
}

// --- The value ---------------------------------------------------------------------

TDateTime TCustomDateEdit::DefaultDate() const {
  return FDefaultToday ? Date() : EmptyDate;
}

TDateTime TCustomDateEdit::DateValue() const {
  return TextToDateOrDefault(FDateFormat, Text(), DefaultDate());
}

// A text that already shows the date is left as it is, cursor and all: a
// data-aware edit shows its field again when typing starts editing.
void TCustomDateEdit::SetDateValue(TDateTime Value) {
  if (!IsValidDate(Value) || Value == EmptyDate) Value = DefaultDate();
  const TDateTime old = DateValue();
  if (Value == EmptyDate) {
    if (HasDateText()) SetText("");
  } else if (const std::string text = FormatDateTime(FDateFormat, Value); Text() != text) {
    SetText(text);
  }
  SetModified(DateValue() != old);
}

void TCustomDateEdit::ApplyDate(TDateTime Value) {
  SetDateValue(Value);
  SelectAll();
}

bool TCustomDateEdit::HasDateText() const {
  const char blanks[] = {'\0', ' ', GetFormatSettings()->DateSeparator, FBlanksChar};
  return !CharsInSet(Text(), std::string_view(blanks, sizeof blanks));
}

void TCustomDateEdit::ValidateDateText() {
  if (!HasDateText()) return;
  struct TFormattingNow {
    TCustomDateEdit& Edit;
    explicit TFormattingNow(TCustomDateEdit& E) : Edit(E) { Edit.SetFormatting(true); }
    ~TFormattingNow() { Edit.SetFormatting(false); }
  } formatting(*this);
  SetDateValue(TextToDate(FDateFormat, Text()));
}

// --- The layout --------------------------------------------------------------------

bool TCustomDateEdit::UsesFourDigitYear() const {
  switch (FYearDigits) {
  case dyFour:
    return true;
  case dyTwo:
    return false;
  case dyDefault:
    break;
  }
  return DefaultFourDigitYear;
}

void TCustomDateEdit::RefreshFormat() {
  FDateFormat = DefaultDateFormat(UsesFourDigitYear());
}

std::string TCustomDateEdit::DateMaskText() const {
  return DefaultDateMask(FBlanksChar, UsesFourDigitYear());
}

// The mask's "/" is laid out with the date separator of the moment it is
// set, so a new separator alone also calls for the mask to be set again.
void TCustomDateEdit::RefreshMask() {
  const TDateTime date = DateValue();
  const std::string oldFormat = FDateFormat;
  RefreshFormat();
  const std::string mask = DateMaskText();
  const char separator = GetFormatSettings()->DateSeparator;
  if (mask != EditMask() || FDateFormat != oldFormat || separator != FMaskSeparator) {
    SetEditMask("");
    SetEditMask(mask);
    FMaskSeparator = separator;
  }
  ConfigurePopupCalendar();
  SetDateValue(date);
}

void TCustomDateEdit::SetBlanksChar(char Value) {
  if (static_cast<unsigned char>(Value) < ' ') Value = ' ';
  if (Value == FBlanksChar) return;
  FBlanksChar = Value;
  RefreshMask();
}

void TCustomDateEdit::SetYearDigits(TYearDigits Value) {
  if (Value == FYearDigits) return;
  FYearDigits = Value;
  RefreshMask();
}

// --- The calendars -----------------------------------------------------------------

void TCustomDateEdit::CreatePopupCalendar() {
  FPopup = NewPopupCalendar(this);
  FPopup->OnClose = [this](TPersistent*, bool Accept) { ClosePopup(Accept); };
  PaintPopupColor();
}

void TCustomDateEdit::PaintPopupColor() {
  if (!FPopup) return;
  QPalette palette = FPopup->palette();
  palette.setColor(QPalette::Window, ColorToRGB(FPopupColor, palette));
  FPopup->setPalette(palette);
}

void TCustomDateEdit::ConfigurePopupCalendar() {
  if (FPopup)
    ApplyCalendarSettings(FPopup, FStartOfWeek, FWeekends, UsesFourDigitYear(), *FCalendarHints, FWeekendColor);
}

TCalendarStyle TCustomDateEdit::CalendarStyle() const {
  return FPopup ? csPopup : csDialog;
}

void TCustomDateEdit::SetCalendarStyle(TCalendarStyle Value) {
  if (Value == csPopup) {
    if (!FPopup) CreatePopupCalendar();
    ConfigurePopupCalendar();
    return;
  }
  if (!FPopup) return;
  ClosePopup(false);
  delete FPopup.data();
}

void TCustomDateEdit::SetPopupColor(TColor Value) {
  if (Value == FPopupColor) return;
  FPopupColor = Value;
  PaintPopupColor();
}

void TCustomDateEdit::SetStartOfWeek(TDayOfWeekName Value) {
  if (Value == FStartOfWeek) return;
  FStartOfWeek = Value;
  ConfigurePopupCalendar();
}

void TCustomDateEdit::SetWeekends(TDaysOfWeek Value) {
  if (Value == FWeekends) return;
  FWeekends = Value;
  ConfigurePopupCalendar();
}

void TCustomDateEdit::SetWeekendColor(TColor Value) {
  if (Value == FWeekendColor) return;
  FWeekendColor = Value;
  ConfigurePopupCalendar();
}

void TCustomDateEdit::SetCalendarHints(const TStrings& Value) {
  FCalendarHints->Assign(&Value);
}

// The calendars have four buttons: a fifth hint and those after it go. The
// handler does not hear its own deletions.
void TCustomDateEdit::HintsChanged() {
  if (FTrimmingHints) return;
  FTrimmingHints = true;
  TStringList& hints = *FCalendarHints;
  while (hints.Count() >= 5)
    hints.Delete(hints.Count() - 1);
  FTrimmingHints = false;
  ConfigurePopupCalendar();
}

const TBitmap* TCustomDateEdit::DefaultGlyph() const {
  // One picture for every date edit, made on first use.
  static const std::unique_ptr<TBitmap> glyph = [] {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromResource(":/mvui/DEDITBMP.bmp");
    return bitmap;
  }();
  return glyph.get();
}

void TCustomDateEdit::WritePopupValue(const Variant& Value) {
  if (!FPopup) return;
  FPopup->WriteValue(VarFromDateTime(TextToDateOrDefault(FDateFormat, VarToStr(Value), Date())));
}

bool TCustomDateEdit::ConfirmPopupValue(Variant& Value) {
  if (!OnDateChosen) return true;
  TDateTime date = DateOfVariant(Value);
  bool action = true;
  OnDateChosen(this, date, action);
  if (action) Value = VarFromDateTime(date);
  return action;
}

// The date is shown without a change notification of its own: one follows
// when the date changed.
void TCustomDateEdit::TakeValue(const Variant& Value) {
  {
    const QSignalBlocker quiet(this);
    SetDateValue(DateOfVariant(Value));
  }
  SyncPopupVisible();
  if (Modified()) TCustomComboEdit::Change();
}

// The dialog, for csDialog, after what the button does in any edit.
void TCustomDateEdit::ButtonPressed() {
  TCustomComboEdit::ButtonPressed();
  if (CalendarStyle() != csDialog) return;
  TDateTime date = DateValue();
  bool action = ChooseDate(date, FDialogTitle, FStartOfWeek, FWeekends, FWeekendColor, *FCalendarHints);
  if (CanFocus()) setFocus();
  if (!action) return;
  if (OnDateChosen) OnDateChosen(this, date, action);
  if (!action || !EditCanModify()) return;
  SetDateValue(date);
  if (hasFocus()) SelectAll();
}

// --- Events ------------------------------------------------------------------------

void TCustomDateEdit::Change() {
  if (!FFormatting) TCustomComboEdit::Change();
}

// A read-only edit keeps its date: the steps and today come only when the
// edit may be changed.
void TCustomDateEdit::KeyDown(int& Key, TShiftState Shift) {
  if (IsCalendarKey(Key) && PopupVisible()) {
    if (auto* calendar = dynamic_cast<TPopupCalendar*>(FPopup.data())) calendar->KeyDown(Key, Shift);
    Key = 0;
  } else if ((Key == VK_ADD || Key == VK_SUBTRACT) && Shift == 0 && DirectInput()) {
    if (EditCanModify()) {
      TDateTime date = DateValue();
      if (date == EmptyDate) date = Now();
      ApplyDate(date + (Key == VK_ADD ? 1 : -1));
    }
    Key = 0;
  }
  TCustomComboEdit::KeyDown(Key, Shift);
}

void TCustomDateEdit::KeyPress(char32_t& Key) {
  if (IsCalendarChar(Key) && PopupVisible()) {
    if (auto* calendar = dynamic_cast<TPopupCalendar*>(FPopup.data())) calendar->KeyPress(Key);
    Key = 0;
  } else if (IsCalendarChar(Key) && DirectInput()) {
    // Plus and minus did their work as keys of the numeric pad.
    if ((Key == U'T' || Key == U't') && EditCanModify()) ApplyDate(Date());
    Key = 0;
  }
  TCustomComboEdit::KeyPress(Key);
}

void TCustomDateEdit::ExitControl() {
  if (FCheckOnExit) ValidateDateText();
  TCustomComboEdit::ExitControl();
}

void TCustomDateEdit::focusOutEvent(QFocusEvent* Event) {
  TCustomComboEdit::focusOutEvent(Event);
  const Qt::FocusReason reason = Event->reason();
  if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return;
  Guarded([this] { ExitControl(); });
}
