// The windows over a calendar: the date edit's drop-down and the date dialog, and the
// navigation buttons they share.

#include "ui/PickDate.h"

#include "framework/base/FormatSettings.h"
#include "framework/base/StringList.h"
#include "framework/base/SysUtils.h"
#include "framework/gui/Graphics.h"
#include "framework/gui/Guarded.h"
#include "framework/gui/QtApplication.h"
#include "framework/gui/StdControls.h"
#include "ui/DateUtil.h"
#include "ui/mvStrUtils.h"

#include <QApplication>
#include <QMouseEvent>

#include <functional>

namespace {

// The title format shared by the drop-down and the dialog: the full month name and the year.
constexpr const char* TitleFormat = "MMMM, YYYY";
// Indexed by TCalendarButtonIndex, so the order must match that enum and SCalendarHints.
constexpr const char* ButtonPictures[] = {"PREV2", "PREV1", "NEXT1", "NEXT2"};

// The part of a hint before "|", the tool tip.
QString ShortHint(const std::string& Hint) {
  // find gives npos when there is no '|', and substr(0, npos) then keeps the whole hint. "Next
  // Month|" gives "Next Month".
  return QString::fromStdString(Hint.substr(0, Hint.find('|')));
}

TMvTimerSpeedButton* NavigationButton(QWidget* Parent, TCalendarButtonIndex Index, const QRect& Geometry,
                                      std::function<void()> Click) {
  // The Qt parent owns the button.
  auto* button = new TMvTimerSpeedButton(Parent);
  button->setGeometry(Geometry);
  button->SetGlyph(*CalendarPicture(ButtonPictures[Index]));
  button->setToolTip(ShortHint(SCalendarHints[Index]));
  // The sender argument is dropped; Click is moved into the handler, which keeps it for as long as
  // the button lives.
  button->OnClick = [Click = std::move(Click)](TPersistent*) { Click(); };
  return button;
}

// The first four hints that are not empty, each on its button.
void ApplyHints(const TCalendarButtons& Buttons, const TStrings& Hints) {
  // Only the first four strings are read, index i going to button i. An empty string leaves its
  // button's tool tip as it was: with "A", "", "C", "D", "E", buttons 0, 2 and 3 change and button
  // 1 keeps its own.
  for (int i = 0; i < std::min(Hints.Count(), 4); ++i)
    if (!Hints.Strings(i).empty()) Buttons[i]->setToolTip(ShortHint(Hints.Strings(i)));
}

void FillWith(QWidget& Widget, TColor Color) {
  QPalette palette = Widget.palette();
  palette.setColor(QPalette::Window, ColorToRGB(Color, palette));
  Widget.setPalette(palette);
  // Without autofill, the palette's Window colour is not painted behind the widget.
  Widget.setAutoFillBackground(true);
}

TDateTime Today() {
  // DateOf drops the time of day, so the value compares equal to the calendar's dates.
  return DateOf(Now());
}

} // namespace

void SetDefaultFont(QWidget& Control) {
  Control.setFont(QApplication::font());
}

TMvTimerSpeedButton::TMvTimerSpeedButton(QWidget* Parent) : TMvSpeedButton(Parent) {
  // The timer style lets a held button click again and again, which drives the auto-repeat of the
  // navigation buttons.
  SetStyle(bsWin31);
  SetAllowTimer(true);
}

TCalendarTitle::TCalendarTitle(QWidget* Parent) : TLabel(Parent) {
  setAlignment(Qt::AlignCenter);
}

void TCalendarTitle::mouseDoubleClickEvent(QMouseEvent* Event) {
  // Only a left double click reaches OnDblClick.
  TLabel::mouseDoubleClickEvent(Event);
  if (Event->button() != Qt::LeftButton || !OnDblClick) return;
  Guarded([this] { OnDblClick(this); });
}

// --- TPopupCalendar -----------------------------------------------------------------

TPopupCalendar::TPopupCalendar(QWidget* Owner) : TPopupWindow(Owner), FFourDigitYear(DefaultFourDigitYear) {
  resize(PopupCalendarExtent);
  // The window is filled with clBtnFace; the calendar itself has no colour and shows the panel
  // behind it.
  FillWith(*this, clBtnFace);
  SetDefaultFont(*this);

  auto* back = new TPanel(this);
  back->setGeometry(contentsRect());
  const QRect inside = back->contentsRect();
  auto* titlePanel = new TPanel(back);
  titlePanel->setFrameShape(QFrame::NoFrame);
  // The title strip is 18 pixels high and width - 4 wide, so 183 for the 187-pixel drop-down.
  titlePanel->setGeometry(inside.left(), inside.top(), width() - 4, 18);
  const int titleWidth = titlePanel->width();

  FCalendar = new TLocCalendar(back);
  // The calendar takes everything inside the back panel below the title strip.
  FCalendar->setGeometry(inside.adjusted(0, titlePanel->height(), 0, 0));
  // Every date change (keys, buttons, a title double click, WriteValue) passes through OnChange,
  // which keeps the title in step.
  FCalendar->OnChange = [this](TPersistent*) { UpdateTitle(); };
  FCalendar->OnMouseUp = [this](TPersistent*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    DayPicked(Button, Shift, X, Y);
  };

  TLocCalendar& calendar = *FCalendar;
  FButtons[cbPrevYear] = NavigationButton(titlePanel, cbPrevYear, {-1, -1, 14, 14}, [&] { calendar.YearBack(); });
  FButtons[cbPrevMonth] =
      NavigationButton(titlePanel, cbPrevMonth, {12, -1, 14, 14}, [&] { calendar.MonthBack(); });
  FTitle = new TCalendarTitle(titlePanel);
  // The title fills the space between the button pairs. With titleWidth 183 it runs from 29 to
  // 154, and the right buttons sit at 157 and 170, ending at 184.
  FTitle->setGeometry(29, 1, titleWidth - 58, 14);
  FTitle->OnDblClick = [&](TPersistent*) { calendar.SetCalendarDate(Today()); };
  FButtons[cbNextMonth] = NavigationButton(titlePanel, cbNextMonth, {titleWidth - 26, -1, 14, 14},
                                           [&] { calendar.MonthForward(); });
  FButtons[cbNextYear] = NavigationButton(titlePanel, cbNextYear, {titleWidth - 13, -1, 14, 14},
                                          [&] { calendar.YearForward(); });
  // Called once here, because no change has fired yet to set the title text.
  UpdateTitle();
}

Variant TPopupCalendar::ReadValue() {
  return VarFromDateTime(FCalendar->CalendarDate());
}

void TPopupCalendar::WriteValue(const Variant& Value) {
  // Today is used unless the value turns out to be a valid date.
  TDateTime date = Today();
  if (!Value.IsNull() && !Value.IsEmpty()) {
    const std::string separator(1, GetFormatSettings()->DateSeparator);
    // With '/' as the separator, "  /  /    " trims to empty, the text of an empty date edit, so
    // it shows today.
    if (!Trim(ReplaceStr(VarToStr(Value), separator, "")).empty()) {
      try {
        const TDateTime given = VarToDateTime(Value);
        // A value that converts but is not a valid date also falls back to today.
        if (IsValidDate(given)) date = given;
      } catch (const Exception&) {
        // a value that is no date shows today
      }
    }
  }
  FCalendar->SetCalendarDate(date);
  // The title is set here directly as well, not left only to OnChange.
  UpdateTitle();
}

void TPopupCalendar::KeyDown(int& Key, TShiftState Shift) {
  const bool ctrl = Shift & ssCtrl;
  switch (Key) {
  case VK_PRIOR:
    // Ctrl turns the month step into a year step; these keys never reach the calendar's own Page
    // Up and Page Down moves.
    ctrl ? FCalendar->YearBack() : FCalendar->MonthBack();
    Key = 0;
    return;
  case VK_NEXT:
    ctrl ? FCalendar->YearForward() : FCalendar->MonthForward();
    Key = 0;
    return;
  default:
    // The calendar's KeyDown clears Key when it uses it, telling the owner the key was handled.
    FCalendar->KeyDown(Key, Shift);
  }
}

void TPopupCalendar::KeyPress(char32_t& Key) {
  // A character already used, left at 0, is not passed on.
  if (Key != 0) FCalendar->KeyPress(Key);
}

void TPopupCalendar::UpdateTitle() {
  FTitle->setText(QString::fromStdString(FormatDateTime(TitleFormat, FCalendar->CalendarDate())));
}

void TPopupCalendar::DayPicked(TMouseButton Button, TShiftState Shift, int X, int Y) {
  int col = 0;
  int row = 0;
  // X and Y come from the calendar's own release event, so they are already in the coordinates
  // MouseToCell expects. Only a plain left release counts.
  if (Button != mbLeft || Shift != 0 || !FCalendar->MouseToCell({X, Y}, col, row)) return;
  // A release over the day names or a blank cell keeps the drop-down open; over a day,
  // NotifyClose(true) closes it taking the date.
  if (row > 0 && !FCalendar->CellText(col, row).empty()) NotifyClose(true);
}

TPopupWindow* NewPopupCalendar(QWidget* Owner) {
  return new TPopupCalendar(Owner);
}

void ApplyCalendarSettings(TPopupWindow* Popup, TDayOfWeekName StartOfWeek, TDaysOfWeek Weekends,
                           bool FourDigitYear, const TStrings& Hints, TColor WeekendColor) {
  // Any popup that is not a TPopupCalendar is left as it is.
  auto* popup = dynamic_cast<TPopupCalendar*>(Popup);
  if (!popup) return;
  popup->SetFourDigitYear(FourDigitYear);
  popup->Calendar().SetStartOfWeek(StartOfWeek);
  popup->Calendar().SetWeekendColor(WeekendColor);
  popup->Calendar().SetWeekends(Weekends);
  ApplyHints(popup->Buttons(), Hints);
}

// --- TSelectDateDlg -----------------------------------------------------------------

TSelectDateDlg::TSelectDateDlg(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(SDateDlgTitle);
  SetBorderStyle(bsToolWindow);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  // Key preview sends keys to FormKeyDown before the focused calendar sees them, which lets Tab
  // step months instead of moving the focus.
  SetKeyPreview(true);
  OnKeyDown = [this](TPersistent*, int& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  QWidget* window = Widget();
  // The panel heights 22, 111 and 21 add up to the fixed height of 154.
  window->setFixedSize(222, 154);
  SetDefaultFont(*window);
  FillWith(*window, clBtnFace);

  auto* topPanel = new TPanel(window);
  topPanel->setFrameStyle(QFrame::Box | QFrame::Raised); // raised outside, lowered inside
  topPanel->setGeometry(0, 0, 222, 22);
  TitleLabel = new TCalendarTitle(topPanel);
  TitleLabel->setGeometry(35, 4, 152, 14);
  QFont bold = TitleLabel->font();
  bold.setBold(true);
  TitleLabel->setFont(bold);
  QPalette blue = TitleLabel->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  TitleLabel->setPalette(blue);
  TitleLabel->OnDblClick = [this](TPersistent*) { TopPanelDblClick(); };
  // The 16-pixel buttons overlap by one pixel: 3 and 18 on the left, 188 and 203 on the right,
  // with the title from 35 to 187 between them.
  FButtons[cbPrevYear] = NavigationButton(topPanel, cbPrevYear, {3, 3, 16, 16}, [this] { PrevYearBtnClick(); });
  FButtons[cbPrevMonth] =
      NavigationButton(topPanel, cbPrevMonth, {18, 3, 16, 16}, [this] { PrevMonthBtnClick(); });
  FButtons[cbNextMonth] =
      NavigationButton(topPanel, cbNextMonth, {188, 3, 16, 16}, [this] { NextMonthBtnClick(); });
  FButtons[cbNextYear] = NavigationButton(topPanel, cbNextYear, {203, 3, 16, 16}, [this] { NextYearBtnClick(); });

  auto* calendarPanel = new TPanel(window);
  calendarPanel->setFrameStyle(QFrame::Box | QFrame::Raised);
  calendarPanel->setGeometry(0, 22, 222, 111);
  Calendar = new TMvCalendar(calendarPanel);
  Calendar->setGeometry(calendarPanel->contentsRect());
  // The dialog's week cells are white, unlike the drop-down, whose cells show its parent.
  Calendar->SetColor(clWhite);
  Calendar->SetUseCurrentDate(false);
  Calendar->OnChange = [this](TPersistent*) { CalendarChange(); };
  Calendar->OnDblClick = [this](TPersistent*) { CalendarDblClick(); };

  auto* bottomPanel = new TPanel(window);
  bottomPanel->setFrameShape(QFrame::NoFrame);
  bottomPanel->setGeometry(0, 133, 222, 21);
  auto* ok = new TButton(bottomPanel, "OK");
  ok->setGeometry(0, 0, 112, 21);
  ok->OnClick = [this](TPersistent*) { SetModalResult(mrOk); };
  auto* cancel = new TButton(bottomPanel, "Cancel");
  // Cancel starts at 111 and overlaps OK's last pixel, so the two buttons fill the 222-pixel
  // width.
  cancel->setGeometry(111, 0, 111, 21);
  cancel->OnClick = [this](TPersistent*) { SetModalResult(mrCancel); };
  // Tab steps months here, so the buttons are reached with the mouse only.
  for (QWidget* button : {static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel)})
    button->setFocusPolicy(Qt::ClickFocus);

  // The dialog opens on today with its title set; SetDate replaces both later.
  Calendar->SetCalendarDate(Today());
  CalendarChange();
  Calendar->setFocus();
}

void TSelectDateDlg::SetDate(TDateTime Value) {
  // The empty date shows today. CalendarChange runs here as well, so the title is right whatever
  // OnChange did.
  Calendar->SetCalendarDate(Value == EmptyDate ? Today() : Value);
  CalendarChange();
}

void TSelectDateDlg::TopPanelDblClick() {
  SetDate(Today());
}

void TSelectDateDlg::PrevYearBtnClick() {
  Calendar->YearBack();
}

void TSelectDateDlg::NextYearBtnClick() {
  Calendar->YearForward();
}

void TSelectDateDlg::PrevMonthBtnClick() {
  Calendar->MonthBack();
}

void TSelectDateDlg::NextMonthBtnClick() {
  Calendar->MonthForward();
}

void TSelectDateDlg::CalendarChange() {
  TitleLabel->setText(QString::fromStdString(FormatDateTime(TitleFormat, Calendar->CalendarDate())));
}

void TSelectDateDlg::CalendarDblClick() {
  SetModalResult(mrOk);
}

void TSelectDateDlg::FormKeyDown(int& Key, TShiftState Shift) {
  const bool ctrl = Shift & ssCtrl;
  switch (Key) {
  case VK_RETURN:
    SetModalResult(mrOk);
    break;
  case VK_ESCAPE:
    SetModalResult(mrCancel);
    break;
  case VK_PRIOR:
    ctrl ? PrevYearBtnClick() : PrevMonthBtnClick();
    break;
  case VK_NEXT:
    ctrl ? NextYearBtnClick() : NextMonthBtnClick();
    break;
  case VK_TAB:
    // Shift+Tab steps a month back and Tab a month on.
    Shift & ssShift ? PrevMonthBtnClick() : NextMonthBtnClick();
    break;
  default:
    return;
  }
  // The title is repainted at once, before the keys repeat.
  TitleLabel->repaint();
  // Clearing Key keeps the calendar from acting on the same key as well, for example Page Up
  // moving within the month.
  Key = 0;
}

TSelectDateDlg* NewDateDialog(const std::string& Title) {
  auto* dialog = new TSelectDateDlg(Application());
  if (!Title.empty()) dialog->SetCaption(Title);
  return dialog;
}

bool ChooseDate(TDateTime& Date, const std::string& Title, TDayOfWeekName StartOfWeek, TDaysOfWeek Weekends,
                TColor WeekendColor, const TStrings& Hints) {
  const std::unique_ptr<TSelectDateDlg> dialog(NewDateDialog(Title));
  dialog->SetDate(Date);
  dialog->Calendar->SetStartOfWeek(StartOfWeek);
  dialog->Calendar->SetWeekends(Weekends);
  dialog->Calendar->SetWeekendColor(WeekendColor);
  ApplyHints(dialog->Buttons(), Hints);
  // Any result other than OK leaves Date unchanged and answers false.
  if (dialog->ShowModal() != mrOk) return false;
  Date = dialog->Date();
  return true;
}
