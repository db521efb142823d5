// The windows over a calendar: the date edit's drop-down and the date dialog.

#include "ui/PickDate.h"

#include "ui/DateUtil.h"

#include "framework/base/Application.h"
#include "framework/base/FormatSettings.h"
#include "framework/base/StringList.h"

#include "TestPopup.h"
#include "tests/support/PictureCheck.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/Scripted.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Compares dates as text, so a failed check prints a readable date.
std::string Ymd(TDateTime Value) {
  return FormatDateTime("yyyy-mm-dd", Value);
}

// Keeps the order in which Buttons yields them, so comparisons also check which button has which
// tip.
std::vector<std::string> ToolTips(const TCalendarButtons& Buttons) {
  std::vector<std::string> tips;
  for (TMvTimerSpeedButton* button : Buttons)
    tips.push_back(button->toolTip().toStdString());
  return tips;
}

// Callers dereference the result where they call it. The temporary lasts to the end of that full
// expression, so the list stays alive through the call.
std::unique_ptr<TStringList> Hints(std::initializer_list<const char*> Texts) {
  auto hints = std::make_unique<TStringList>();
  for (const char* text : Texts)
    hints->Add(text);
  return hints;
}

// Today is Monday 15 June 2026.
class CalendarWindowsTest : public ::testing::Test {
protected:
  // Noon of the pinned day, from which every "today" below follows.
  TPinnedClock Clock{EncodeDate(2026, 6, 15) + 0.5};
};

// The drop-down of a date edit, with what it asked its owner.
class PopupCalendarTest : public CalendarWindowsTest {
protected:
  void SetUp() override {
    // Stores each close's Accept flag. An empty Closes means the drop-down stayed open.
    Popup->OnClose = [this](TPersistent*, bool Accept) { Closes.push_back(Accept); };
  }

  TLocCalendar& Calendar() { return Popup->Calendar(); }
  std::string Title() { return Popup->Title().text().toStdString(); }
  // The centre of the cell that shows the day of the month shown.
  QPoint CellOfDay(int Day) {
    // Starts at row 1 because row 0 holds the day names.
    for (int row = 1; row < 7; ++row)
      for (int col = 0; col < 7; ++col)
        if (Calendar().DayOfCell(col, row) == Day) return Calendar().CellRect(col, row).center();
    // When no cell shows the day, the result is (0, 0).
    return QPoint();
  }

  // Owner is declared before Popup, so Popup is destroyed first and leaves Owner's children before
  // Owner itself goes. In the other order, Owner would delete the popup and the unique_ptr would
  // delete it again.
  QWidget Owner;
  std::unique_ptr<TPopupCalendar> Popup = std::make_unique<TPopupCalendar>(&Owner);
  std::vector<bool> Closes;
};

} // namespace

TEST_F(PopupCalendarTest, ItShowsTheMonthBetweenFourRepeatingButtons) {
  // With no value written, the drop-down opens on the pinned today, and its title uses the month
  // names of the format settings.
  EXPECT_EQ(Popup->size(), PopupCalendarExtent);
  EXPECT_EQ(Title(), "junho, 2026");
  EXPECT_EQ(Ymd(Calendar().CalendarDate()), "2026-06-15");
  EXPECT_EQ(ToolTips(Popup->Buttons()),
            (std::vector<std::string>{"Previous Year", "Previous Month", "Next Month", "Next Year"}));
  for (TMvTimerSpeedButton* button : Popup->Buttons()) {
    EXPECT_EQ(button->Style(), bsWin31);
    EXPECT_TRUE(button->AllowTimer());
    EXPECT_EQ(button->size(), QSize(14, 14));
  }
  // The previous-month button lies left of the title and the next-month button right of it.
  EXPECT_LT(Popup->Buttons()[cbPrevMonth]->geometry().right(), Popup->Title().geometry().left());
  EXPECT_GT(Popup->Buttons()[cbNextMonth]->geometry().left(), Popup->Title().geometry().right());
  EXPECT_EQ(Popup->FourDigitYear(), DefaultFourDigitYear);
  EXPECT_TRUE(PictureCheck(*Popup, PopupCalendarExtent, "PopupCalendar"));
}

// Whatever the edit holds, the drop-down opens on a date: the text's, or today's.
TEST_F(PopupCalendarTest, AValueThatIsNoDateShowsToday) {
  struct Case {
    const char* Name;
    Variant Value;
    const char* Date;
  } cases[] = {
      {"a date text", Variant("05/03/2024"), "2024-03-05"},
      {"a date", Variant(EncodeDate(2023, 12, 31)), "2023-12-31"},
      {"null", Null(), "2026-06-15"},
      {"unassigned", Variant(), "2026-06-15"},
      {"the empty mask", Variant("  /  /    "), "2026-06-15"},
      {"not a date", Variant("31/02/2024"), "2026-06-15"},
      {"letters", Variant("amanhã"), "2026-06-15"},
  };
  // Writing 2000-01-01 first means that a case expecting today cannot pass by keeping the previous
  // case's date.
  for (const Case& c : cases) {
    Popup->WriteValue(Variant(EncodeDate(2000, 1, 1)));
    Popup->WriteValue(c.Value);
    // "05/03/2024" reads day first, giving 2024-03-05. "31/02/2024" is no real date, so it falls
    // back to today, as the empty mask and letters do.
    EXPECT_EQ(Ymd(VarToDateTime(Popup->ReadValue())), c.Date) << c.Name;
    // The title follows whatever date was taken.
    EXPECT_EQ(Title(), FormatDateTime("mmmm, yyyy", VarToDateTime(Popup->ReadValue()))) << c.Name;
  }
}

TEST_F(PopupCalendarTest, PageKeysStepMonthsAndWithCtrlYearsTheRestGoToTheCalendar) {
  struct Case {
    const char* Name;
    int Key;
    TShiftState Shift;
    const char* Date; // from 2024-01-31
    const char* Title;
  } cases[] = {
      {"page up", VK_PRIOR, 0, "2023-12-31", "dezembro, 2023"},
      {"page down", VK_NEXT, 0, "2024-02-29", "fevereiro, 2024"},
      {"ctrl+page up", VK_PRIOR, ssCtrl, "2023-01-31", "janeiro, 2023"},
      {"ctrl+page down", VK_NEXT, ssCtrl, "2025-01-31", "janeiro, 2025"},
      {"right", VK_RIGHT, 0, "2024-02-01", "fevereiro, 2024"},
      {"pad minus", VK_SUBTRACT, 0, "2024-01-30", "janeiro, 2024"},
      {"up", VK_UP, 0, "2024-01-24", "janeiro, 2024"},
  };
  // Each case starts from 2024-01-31. PageDown clamps to February's last day, the 29th of that
  // leap year, and Ctrl with a page key steps a year instead of a month.
  for (const Case& c : cases) {
    Popup->WriteValue(Variant(EncodeDate(2024, 1, 31)));
    int key = c.Key;
    Popup->KeyDown(key, c.Shift);
    // Every key in the table is consumed and returned as 0.
    EXPECT_EQ(key, 0) << c.Name;
    EXPECT_EQ(Ymd(Calendar().CalendarDate()), c.Date) << c.Name;
    EXPECT_EQ(Title(), c.Title) << c.Name;
  }
  // F1 is neither the drop-down's key nor the calendar's, so it comes back unchanged.
  int other = VK_F1;
  Popup->KeyDown(other, 0);
  EXPECT_EQ(other, VK_F1) << "left to the edit";
  for (char32_t typed : {U'T', U't'}) {
    Popup->WriteValue(Variant(EncodeDate(2024, 1, 31)));
    char32_t key = typed;
    // T and t both jump to the pinned today and are consumed.
    Popup->KeyPress(key);
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(Ymd(Calendar().CalendarDate()), "2026-06-15");
    EXPECT_EQ(Title(), "junho, 2026");
  }
  // A zero character is passed in only to show that it is taken without failing. Nothing is
  // asserted about it.
  char32_t none = 0;
  Popup->KeyPress(none);
}

TEST_F(PopupCalendarTest, TheButtonsAndTheTitleMoveTheDate) {
  struct Case {
    TCalendarButtonIndex Button;
    const char* Date; // from 2024-02-29
  } cases[] = {
      {cbPrevYear, "2023-02-28"},
      {cbPrevMonth, "2024-01-29"},
      {cbNextMonth, "2024-03-29"},
      {cbNextYear, "2025-02-28"},
  };
  // Each case starts from 2024-02-29. Year steps clamp to the 28th of a non-leap February, while
  // month steps keep the 29th.
  for (const Case& c : cases) {
    Popup->WriteValue(Variant(EncodeDate(2024, 2, 29)));
    TMvTimerSpeedButton* button = Popup->Buttons()[c.Button];
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(Ymd(Calendar().CalendarDate()), c.Date) << c.Button;
    EXPECT_EQ(Title(), FormatDateTime("mmmm, yyyy", Calendar().CalendarDate())) << c.Button;
  }
  // A double click on the title goes back to today without closing the drop-down.
  QTest::mouseDClick(&Popup->Title(), Qt::LeftButton, {}, Popup->Title().rect().center());
  EXPECT_EQ(Ymd(Calendar().CalendarDate()), "2026-06-15");
  EXPECT_TRUE(Closes.empty());
}

// The day is picked when the left button comes up over it, without shift keys; the
// press has already moved the calendar there.
TEST_F(PopupCalendarTest, ReleasingTheLeftButtonOverADayClosesTheDropDownTakingIt) {
  // In March 2024 cell (0, 1) is blank. The cases are built after this write, so CellOfDay uses
  // March's layout.
  Popup->WriteValue(Variant(EncodeDate(2024, 3, 5))); // Friday the 1st: blank cells before it
  struct Case {
    const char* Name;
    QPoint At;
    Qt::MouseButton Button;
    Qt::KeyboardModifiers Modifiers;
    bool Closes;
  } cases[] = {
      {"a blank cell", Calendar().CellRect(0, 1).center(), Qt::LeftButton, {}, false},
      {"a day name", Calendar().CellRect(2, 0).center(), Qt::LeftButton, {}, false},
      {"the right button", CellOfDay(20), Qt::RightButton, {}, false},
      {"with shift", CellOfDay(20), Qt::LeftButton, Qt::ShiftModifier, false},
      {"a day", CellOfDay(20), Qt::LeftButton, {}, true},
  };
  // The day case comes last, because it closes the drop-down and leaves the 20th as the value read
  // at the end.
  for (const Case& c : cases) {
    Closes.clear();
    QTest::mouseClick(&Calendar(), c.Button, c.Modifiers, c.At);
    // Only the left button, with no modifiers and over a day, closes the drop-down, and it closes
    // accepting.
    EXPECT_EQ(Closes, c.Closes ? std::vector<bool>{true} : std::vector<bool>{}) << c.Name;
  }
  EXPECT_EQ(Ymd(VarToDateTime(Popup->ReadValue())), "2024-03-20");
}

// A press on one day dragged to another: the selection follows the held button, and
// the release takes the day under it; released over a blank cell, the drop-down stays
// open on the last day the mouse passed.
TEST_F(PopupCalendarTest, ADragSelectsTheDaysItPassesAndTheReleaseTakesTheLast) {
  Popup->WriteValue(Variant(EncodeDate(2024, 3, 5))); // Friday the 1st: blank cells before it
  // Holding the button and moving it moves the selection to each day it passes, before any
  // release.
  QTest::mousePress(&Calendar(), Qt::LeftButton, {}, CellOfDay(5));
  QTest::mouseMove(&Calendar(), CellOfDay(12));
  EXPECT_EQ(Ymd(Calendar().CalendarDate()), "2024-03-12");
  QTest::mouseMove(&Calendar(), CellOfDay(20));
  EXPECT_EQ(Ymd(Calendar().CalendarDate()), "2024-03-20");
  // The release is over the 21st, so the 21st is taken even though the last move ended on the
  // 20th.
  QTest::mouseRelease(&Calendar(), Qt::LeftButton, {}, CellOfDay(21));
  EXPECT_EQ(Closes, std::vector<bool>{true});
  EXPECT_EQ(Ymd(VarToDateTime(Popup->ReadValue())), "2024-03-21");

  Closes.clear();
  QTest::mousePress(&Calendar(), Qt::LeftButton, {}, CellOfDay(5));
  QTest::mouseMove(&Calendar(), CellOfDay(2));
  // Released over a blank cell, the drop-down stays open, and the calendar keeps the 2nd, the last
  // day passed.
  QTest::mouseRelease(&Calendar(), Qt::LeftButton, {}, Calendar().CellRect(0, 1).center());
  EXPECT_EQ(Closes, std::vector<bool>{});
  EXPECT_EQ(Ymd(Calendar().CalendarDate()), "2024-03-02");
}

TEST_F(PopupCalendarTest, TheEditsSettingsReachTheCalendarAndUpToFourHints) {
  // The factory returns a TPopupCalendar with Owner as its parent. Deleting it removes it from
  // Owner's children.
  TPopupWindow* popup = NewPopupCalendar(&Owner);
  ASSERT_NE(dynamic_cast<TPopupCalendar*>(popup), nullptr);
  EXPECT_EQ(popup->parentWidget(), &Owner);
  delete popup;

  // Only the first four hints are used, one for each button in order. Text before a '|' becomes
  // the tooltip, and an empty hint keeps the default, so Previous Month stays. The two extra hints
  // are ignored. false turns four-digit years off.
  ApplyCalendarSettings(Popup.get(), Sun, DayBit(Sat) | DayBit(Sun), false,
                        *Hints({"Ano anterior|", "", "Próximo mês|Vai um mês adiante", "Próximo ano", "quinta",
                                "sexta"}),
                        0x00FF00);
  EXPECT_EQ(Calendar().StartOfWeek(), Sun);
  EXPECT_EQ(Calendar().Weekends(), DayBit(Sat) | DayBit(Sun));
  EXPECT_EQ(Calendar().WeekendColor(), 0x00FF00u);
  EXPECT_FALSE(Popup->FourDigitYear());
  EXPECT_EQ(ToolTips(Popup->Buttons()),
            (std::vector<std::string>{"Ano anterior", "Previous Month", "Próximo mês", "Próximo ano"}));

  TTestPopup other(&Owner);
  // For a popup that is not a calendar, the call must return without failing.
  ApplyCalendarSettings(&other, Sat, 0, true, *Hints({"x"}), 0); // not a calendar: nothing to do
}

// --- The date dialog --------------------------------------------------------------------

TEST_F(CalendarWindowsTest, TheDialogIsBuiltOnToday) {
  // An empty caption gives the default caption, and a new dialog opens on the pinned today with
  // focus on its calendar.
  const std::unique_ptr<TSelectDateDlg> dialog(NewDateDialog(""));
  EXPECT_EQ(dialog->Caption(), "Select a Date");
  EXPECT_EQ(dialog->Widget()->size(), QSize(222, 154));
  EXPECT_EQ(Ymd(dialog->Date()), "2026-06-15");
  EXPECT_EQ(dialog->TitleLabel->text().toStdString(), "junho, 2026");
  EXPECT_EQ(ToolTips(dialog->Buttons()),
            (std::vector<std::string>{"Previous Year", "Previous Month", "Next Month", "Next Year"}));
  EXPECT_EQ(dialog->Widget()->focusWidget(), dialog->Calendar);
  dialog->SetDate(EncodeDate(2024, 3, 5));
  EXPECT_EQ(dialog->TitleLabel->text().toStdString(), "março, 2024");
  // EmptyDate is not shown as a day, and the dialog goes back to today.
  dialog->SetDate(EmptyDate);
  EXPECT_EQ(Ymd(dialog->Date()), "2026-06-15");
  EXPECT_TRUE(PictureCheck(*dialog->Widget(), {222, 154}, "SelectDateDialog"));

  const std::unique_ptr<TSelectDateDlg> titled(NewDateDialog("Data de inclusão"));
  EXPECT_EQ(titled->Caption(), "Data de inclusão");
}

// What the user does in the dialog, and what ChooseDate makes of it.
TEST_F(CalendarWindowsTest, ChooseDateTakesTheDateOnlyWhenTheUserAccepts) {
  using TKeys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
  // Every case starts from 2024-03-05. Tab moves a month forward and Shift+Tab a month back, the
  // page keys move a month, and Ctrl moves a year. Escape leaves the date as it was and returns
  // false, even after a key moved it.
  struct Case {
    const char* Name;
    TKeys Keys;
    const char* Date; // from 2024-03-05
    bool Chosen;
  } cases[] = {
      {"enter", {{Qt::Key_Return, {}}}, "2024-03-05", true},
      {"escape", {{Qt::Key_Right, {}}, {Qt::Key_Escape, {}}}, "2024-03-05", false},
      {"a day on, then enter", {{Qt::Key_Right, {}}, {Qt::Key_Enter, {}}}, "2024-03-06", true},
      {"tab: a month on", {{Qt::Key_Tab, {}}, {Qt::Key_Tab, {}}, {Qt::Key_Return, {}}}, "2024-05-05", true},
      {"shift+tab: a month back", {{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Return, {}}}, "2024-02-05",
       true},
      {"page down", {{Qt::Key_PageDown, {}}, {Qt::Key_Return, {}}}, "2024-04-05", true},
      {"ctrl+page up", {{Qt::Key_PageUp, Qt::ControlModifier}, {Qt::Key_Return, {}}}, "2023-03-05", true},
  };
  for (const Case& c : cases) {
    // Expect hands the lambda the form that ChooseDate shows, and the keys are sent to that
    // dialog's calendar.
    TScriptedModals modals;
    modals.Expect([&](TForm& Form) {
      auto& dialog = dynamic_cast<TSelectDateDlg&>(Form);
      for (const auto& [key, modifiers] : c.Keys)
        QTest::keyClick(dialog.Calendar, key, modifiers);
      // After the keys, Tab included, the calendar still has the focus, unless the window was
      // never made active.
      EXPECT_TRUE(dialog.Calendar->hasFocus() || !dialog.Widget()->isActiveWindow()) << c.Name;
      EXPECT_EQ(dialog.TitleLabel->text().toStdString(), FormatDateTime("mmmm, yyyy", dialog.Date()));
    });
    TDateTime date = EncodeDate(2024, 3, 5);
    // date is both the start and the result. It changes only when ChooseDate returns true.
    EXPECT_EQ(ChooseDate(date, "", Mon, DayBit(Sun), 0x0000FF, TStringList()), c.Chosen) << c.Name;
    EXPECT_EQ(Ymd(date), c.Date) << c.Name;
  }
}

// On the first or the last day of the calendar, the keys and the buttons that would
// leave it do nothing; the dialog still paints and takes the date it kept.
TEST_F(CalendarWindowsTest, TheDialogStaysInsideTheCalendarsRange) {
  struct Case {
    const char* Name;
    TDateTime Date;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    TCalendarButtonIndex Button;
  } cases[] = {
      {"right", EncodeDate(9999, 12, 31), Qt::Key_Right, {}, cbNextMonth},
      {"pad plus", EncodeDate(9999, 12, 31), Qt::Key_Plus, Qt::KeypadModifier, cbNextYear},
      {"page down", EncodeDate(9999, 12, 31), Qt::Key_PageDown, {}, cbNextMonth},
      {"ctrl+page down", EncodeDate(9999, 12, 31), Qt::Key_PageDown, Qt::ControlModifier, cbNextYear},
      {"tab", EncodeDate(9999, 12, 31), Qt::Key_Tab, {}, cbNextYear},
      {"left", EncodeDate(1, 1, 1), Qt::Key_Left, {}, cbPrevMonth},
      {"pad minus", EncodeDate(1, 1, 1), Qt::Key_Minus, Qt::KeypadModifier, cbPrevYear},
      {"page up", EncodeDate(1, 1, 1), Qt::Key_PageUp, {}, cbPrevMonth},
      {"ctrl+page up", EncodeDate(1, 1, 1), Qt::Key_PageUp, Qt::ControlModifier, cbPrevYear},
      {"shift+tab", EncodeDate(1, 1, 1), Qt::Key_Backtab, Qt::ShiftModifier, cbPrevYear},
  };
  std::vector<std::string> reported;
  // Collects every reported exception, so stepping past 0001-01-01 or 9999-12-31 must not even
  // report an error. The handler that was installed before is put back at the end.
  const TExceptionHandler previous =
      SetExceptionHandler([&](std::exception_ptr error) { reported.push_back(ExceptionMessage(error)); });
  for (const Case& c : cases) {
    TScriptedModals modals;
    modals.Expect([&](TForm& Form) {
      auto& dialog = dynamic_cast<TSelectDateDlg&>(Form);
      // Each case sends the key, then clicks the button, and both would leave the calendar's
      // range.
      QTest::keyClick(dialog.Calendar, c.Key, c.Modifiers);
      TMvTimerSpeedButton* button = dialog.Buttons()[c.Button];
      QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
      EXPECT_EQ(Ymd(dialog.Date()), Ymd(c.Date)) << c.Name;
      EXPECT_TRUE(PictureCheck(*dialog.Widget(), {222, 154}, "SelectDateDialogAtTheEnd")) << c.Name;
      // Return accepts the dialog, so ChooseDate returns true with the date it kept.
      QTest::keyClick(dialog.Calendar, Qt::Key_Return);
    });
    TDateTime date = c.Date;
    EXPECT_TRUE(ChooseDate(date, "", Mon, DayBit(Sun), 0x0000FF, TStringList())) << c.Name;
    EXPECT_EQ(Ymd(date), Ymd(c.Date)) << c.Name;
  }
  SetExceptionHandler(previous);
  EXPECT_EQ(reported, std::vector<std::string>{});
}

TEST_F(CalendarWindowsTest, ChooseDateOpensOnTodayWithTheEditsSettings) {
  TScriptedModals modals;
  modals.Expect([](TForm& Form) {
    auto& dialog = dynamic_cast<TSelectDateDlg&>(Form);
    EXPECT_EQ(dialog.Caption(), "Inclusão");
    EXPECT_EQ(Ymd(dialog.Date()), "2026-06-15");
    EXPECT_EQ(dialog.Calendar->StartOfWeek(), Sun);
    EXPECT_EQ(dialog.Calendar->Weekends(), DayBit(Sat));
    EXPECT_EQ(dialog.Calendar->WeekendColor(), 0x00FF00u);
    EXPECT_EQ(ToolTips(dialog.Buttons()),
              (std::vector<std::string>{"Ano anterior", "Previous Month", "Next Month", "Next Year"}));
    // A double click on a day takes it.
    const QRect cell = dialog.Calendar->CellRect(3, 2);
    // With Sunday first in June 2026, cell (3, 2) is the 10th. The test asserts only that the day
    // is not today and that the month is June.
    QTest::mouseDClick(dialog.Calendar, Qt::LeftButton, {}, cell.center());
  });
  // EmptyDate makes the dialog open on today.
  TDateTime date = EmptyDate;
  EXPECT_TRUE(ChooseDate(date, "Inclusão", Sun, DayBit(Sat), 0x00FF00, *Hints({"Ano anterior"})));
  EXPECT_NE(Ymd(date), "2026-06-15");
  EXPECT_EQ(FormatDateTime("yyyy-mm", date), "2026-06");
}

TEST_F(CalendarWindowsTest, TheDialogsButtonsCloseIt) {
  for (bool ok : {true, false}) {
    TScriptedModals modals;
    modals.Expect([ok](TForm& Form) {
      auto& dialog = dynamic_cast<TSelectDateDlg&>(Form);
      // The left arrow moves the date from the 5th to the 4th. OK keeps that move, and Cancel
      // returns false and leaves the 5th.
      QTest::keyClick(dialog.Calendar, Qt::Key_Left);
      for (auto* button : dialog.Widget()->findChildren<TButton*>())
        if (button->text() == (ok ? "OK" : "Cancel")) button->click();
    });
    TDateTime date = EncodeDate(2024, 3, 5);
    EXPECT_EQ(ChooseDate(date, "", Mon, DayBit(Sun), 0x0000FF, TStringList()), ok);
    EXPECT_EQ(Ymd(date), ok ? "2024-03-04" : "2024-03-05");
  }
}
