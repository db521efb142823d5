// The date edit: its layout by the locale, its value, its keys, and the drop-down
// calendar and the dialog its button opens.

#include "ui/ToolEdit.h"

#include "framework/base/Application.h"
#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"
#include "framework/base/StringList.h"
#include "framework/gui/Forms.h"
#include "framework/gui/StdControls.h"
#include "framework/win/MainThread.h"
#include "ui/DateUtil.h"
#include "ui/PickDate.h"

#include "tests/support/MessageOf.h"
#include "tests/support/PictureCheck.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/Scripted.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The protected parts a test looks at.
class TProbeDateEdit : public TCustomDateEdit {
public:
  using TCustomDateEdit::TCustomDateEdit;
  TPopupCalendar* Calendar() const { return dynamic_cast<TPopupCalendar*>(Popup()); }
};

FormatSettings SettingsWith(const char* ShortDateFormat, char DateSeparator) {
  FormatSettings settings = BrazilianFormatSettings();
  settings.ShortDateFormat = ShortDateFormat;
  settings.DateSeparator = DateSeparator;
  return settings;
}

// The watches of the format settings are told through the main-thread queue.
void DeliverSettingsChanges() {
  ProcessMainThreadQueue();
}

std::vector<std::string> ToolTips(const TCalendarButtons& Buttons) {
  std::vector<std::string> tips;
  for (TMvTimerSpeedButton* button : Buttons)
    tips.push_back(button->toolTip().toStdString());
  return tips;
}

// Today is Monday 15 June 2026, in day-month-year settings with "/"; a shown form
// holds the edit and another control to move the focus to. Errors that reach the
// exception handler are noted.
class DateEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    DeliverSettingsChanges();
    Edit->setGeometry(20, 20, 120, 21);
    Other->setGeometry(20, 60, 100, 21);
    Edit->OnChange = [this](TPersistent*) { ++Changes; };
    Form.Widget()->resize(200, 120);
    Form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.Widget()));
    Edit->setFocus();
    Changes = 0;
    PreviousHandler = SetExceptionHandler([this](std::exception_ptr e) { Reported.push_back(ExceptionMessage(e)); });
  }
  void TearDown() override {
    SetExceptionHandler(PreviousHandler);
    Edit->ClosePopup(false);
    Form.Hide();
  }

  void Type(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) { QTest::keyClick(Edit, Key, Modifiers); }
  std::string Text() const { return Edit->Text(); }
  std::string Ymd(TDateTime Value) const { return FormatDateTime("yyyy-mm-dd", Value); }

  TPinnedClock Clock{EncodeDate(2026, 6, 15) + 0.5};
  FormatSettingsOverride Settings{SettingsWith("dd/mm/yyyy", '/')};
  TForm Form{nullptr};
  TProbeDateEdit* Edit = new TProbeDateEdit(Form.Widget());
  TEdit* Other = new TEdit(Form.Widget());
  int Changes = 0;
  std::vector<std::string> Reported;
  TExceptionHandler PreviousHandler;
};

} // namespace

// A new edit: an empty date under the mask of the locale's order, the drop-down
// calendar, the shared two-slice calendar picture on its button, and a watch on
// the format settings.
TEST_F(DateEditTest, ANewEditIsEmptyUnderTheLocalesMaskWithTheDropDown) {
  EXPECT_EQ(Edit->EditMask(), "!99/99/9999;1; ");
  EXPECT_EQ(Edit->DateFormat(), "DD/MM/YYYY");
  EXPECT_EQ(Edit->EditText(), "  /  /    ");
  EXPECT_EQ(Edit->DateValue(), EmptyDate);
  EXPECT_FALSE(Edit->HasDateText());
  EXPECT_EQ(Edit->CalendarStyle(), csPopup);
  ASSERT_NE(Edit->Calendar(), nullptr);
  EXPECT_EQ(Edit->DialogTitle(), "Select a Date");
  EXPECT_EQ(Edit->PopupColor(), clBtnFace);
  EXPECT_TRUE(Edit->WatchingLocale());
  EXPECT_EQ(Edit->GlyphKind(), gkDefault);
  EXPECT_EQ(Edit->Glyph().Width(), 28);
  EXPECT_EQ(Edit->Glyph().Height(), 12);
  EXPECT_EQ(Edit->NumGlyphs(), 2);
  TProbeDateEdit second(nullptr);
  EXPECT_EQ(second.Glyph().Image(), Edit->Glyph().Image());

  Edit->SetDateValue(EncodeDate(2024, 3, 5));
  EXPECT_TRUE(PictureCheck(*Edit, {120, 21}, "DateEdit"));
  Edit->setEnabled(false);
  EXPECT_TRUE(PictureCheck(*Edit, {120, 21}, "DateEditDisabled"));
}

// The layout follows the locale's date order and separator, YearDigits and
// BlanksChar; a date written shows in it and reads back.
TEST_F(DateEditTest, TheMaskAndTheFormatFollowTheLocaleAndTheSettings) {
  struct TCase {
    const char* name;
    const char* shortDateFormat;
    char separator;
    TYearDigits digits;
    char blanks;
    const char* mask;
    const char* format;
    const char* empty; // what an empty edit shows
    const char* shown; // 5 March 2024
  };
  const TCase cases[] = {
      {"day-month-year", "dd/mm/yyyy", '/', dyDefault, ' ', "!99/99/9999;1; ", "DD/MM/YYYY", "  /  /    ",
       "05/03/2024"},
      {"month-day-year, underscores", "m/d/yy", '/', dyDefault, '_', "!99/99/9999;1;_", "MM/DD/YYYY",
       "__/__/____", "03/05/2024"},
      {"two-digit years", "dd.mm.yyyy", '.', dyTwo, ' ', "!99/99/99;1; ", "DD/MM/YY", "  .  .  ", "05.03.24"},
      {"year-month-day", "yyyy-mm-dd", '-', dyFour, ' ', "!9999/99/99;1; ", "YYYY/MM/DD", "    -  -  ",
       "2024-03-05"},
  };
  for (const TCase& c : cases) {
    FormatSettingsOverride settings(SettingsWith(c.shortDateFormat, c.separator));
    TProbeDateEdit edit(nullptr);
    edit.SetYearDigits(c.digits);
    edit.SetBlanksChar(c.blanks);
    EXPECT_EQ(edit.EditMask(), c.mask) << c.name;
    EXPECT_EQ(edit.DateMaskText(), c.mask) << c.name;
    EXPECT_EQ(edit.DateFormat(), c.format) << c.name;
    EXPECT_EQ(edit.EditText(), c.empty) << c.name;
    edit.SetDateValue(EncodeDate(2024, 3, 5));
    EXPECT_EQ(edit.Text(), c.shown) << c.name;
    EXPECT_EQ(Ymd(edit.DateValue()), "2024-03-05") << c.name;
    EXPECT_TRUE(edit.HasDateText()) << c.name;
  }
  DeliverSettingsChanges();
}

// The empty date and dates outside the calendar show as an empty text, or as today
// with DefaultToday; a text that is no date reads as the same default, without an
// error. Modified says whether the date changed.
TEST_F(DateEditTest, TheEmptyDateAndInvalidDatesShowTheDefaultDate) {
  struct TCase {
    const char* name;
    bool defaultToday;
    TDateTime written;
    const char* text;
    const char* read;
  };
  const TCase cases[] = {
      {"the empty date", false, EmptyDate, "  /  /    ", "1899-12-30"},
      {"the empty date, DefaultToday", true, EmptyDate, "15/06/2026", "2026-06-15"},
      {"after year 9999", false, MaxDateTime + 1, "  /  /    ", "1899-12-30"},
      {"before year 1, DefaultToday", true, MinDateTime - 1, "15/06/2026", "2026-06-15"},
      {"a date and time", false, EncodeDate(2024, 3, 5) + 0.75, "05/03/2024", "2024-03-05"},
  };
  for (const TCase& c : cases) {
    Edit->SetDefaultToday(c.defaultToday);
    Edit->SetText("01/01/2000");
    Edit->SetDateValue(c.written);
    EXPECT_EQ(Text(), c.text) << c.name;
    EXPECT_EQ(Ymd(Edit->DateValue()), c.read) << c.name;
    EXPECT_TRUE(Edit->Modified()) << c.name;
  }
  Edit->SetDateValue(EncodeDate(2024, 3, 5));
  EXPECT_FALSE(Edit->Modified());

  for (const bool defaultToday : {false, true}) {
    Edit->SetDefaultToday(defaultToday);
    Edit->SetText("31/02/2024");
    EXPECT_EQ(Ymd(Edit->DateValue()), defaultToday ? "2026-06-15" : "1899-12-30");
  }
  EXPECT_TRUE(Reported.empty());
}

// Plus and minus of the numeric pad step a day, from now on an empty edit; 'T' goes
// to today; plus and minus of the main keyboard do nothing. Shifted pad keys are no
// steps.
TEST_F(DateEditTest, PadPlusAndMinusStepADayAndTGoesToToday) {
  using TKeys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
  const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
  struct TCase {
    const char* name;
    const char* start;
    TKeys keys;
    const char* text;
  };
  const TCase cases[] = {
      {"plus on an empty edit", "", {{Qt::Key_Plus, pad}}, "16/06/2026"},
      {"minus on an empty edit", "", {{Qt::Key_Minus, pad}}, "14/06/2026"},
      {"plus across a month", "31/01/2024", {{Qt::Key_Plus, pad}, {Qt::Key_Plus, pad}}, "02/02/2024"},
      {"minus across a year", "01/01/2024", {{Qt::Key_Minus, pad}}, "31/12/2023"},
      {"T", "05/03/2024", {{Qt::Key_T, {}}}, "15/06/2026"},
      {"t", "", {{Qt::Key_T, {}}}, "15/06/2026"},
      {"plus and minus of the main keyboard", "05/03/2024", {{Qt::Key_Plus, {}}, {Qt::Key_Minus, {}}}, "05/03/2024"},
      {"shift and pad plus", "05/03/2024", {{Qt::Key_Plus, pad | Qt::ShiftModifier}}, "05/03/2024"},
  };
  for (const TCase& c : cases) {
    Edit->SetText(c.start);
    Edit->setCursorPosition(0);
    for (const auto& [key, modifiers] : c.keys)
      Type(key, modifiers);
    EXPECT_EQ(Text(), c.text) << c.name;
  }
  // The date is selected, ready to be typed over.
  Edit->SetText("05/03/2024");
  Type(Qt::Key_Plus, pad);
  EXPECT_EQ(Edit->selectedText().toStdString(), "06/03/2024");
}

// The edit's own key handling comes before OnKeyDown and OnKeyPress: one that eats
// every character still leaves 'T' and the pad's plus working, while digits no
// longer reach the text.
TEST_F(DateEditTest, TheEditsKeysComeBeforeOnKeyPress) {
  std::string seen;
  Edit->OnKeyPress = [&](TPersistent*, char32_t& Key) {
    seen += static_cast<char>(Key);
    Key = 0;
  };
  Type(Qt::Key_T);
  EXPECT_EQ(Text(), "15/06/2026");
  Type(Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(Text(), "16/06/2026");
  Edit->setCursorPosition(0);
  Type(Qt::Key_1);
  EXPECT_EQ(Text(), "16/06/2026");
  EXPECT_EQ(seen, "1");
}

// What an input method commits (compose keys, an on-screen keyboard) is typed: it goes
// through the edit's keys and OnKeyPress as keys do, and a read-only edit takes none.
TEST_F(DateEditTest, AnInputMethodsCommitIsTyped) {
  struct TCase {
    const char* name;
    const char* commit;
    bool dropKeys;
    bool readOnly;
    const char* text;
  } cases[] = {
      {"digits", "05032024", false, false, "05/03/2024"},
      {"'T' goes to today", "T", false, false, "15/06/2026"},
      {"OnKeyPress drops them", "05032024", true, false, "  /  /    "},
      {"read-only", "05032024", false, true, "  /  /    "},
  };
  for (const TCase& c : cases) {
    Edit->SetText("");
    Edit->SetReadOnly(c.readOnly);
    Edit->OnKeyPress = [&](TPersistent*, char32_t& Key) {
      if (c.dropKeys) Key = 0;
    };
    Edit->setCursorPosition(0);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(c.commit));
    QApplication::sendEvent(Edit, &commit);
    EXPECT_EQ(Text(), c.text) << c.name;
  }
}

// A read-only edit keeps its date whatever key is pressed.
TEST_F(DateEditTest, AReadOnlyEditKeepsItsDateAgainstTheKeys) {
  Edit->SetText("05/03/2024");
  Edit->SetReadOnly(true);
  Type(Qt::Key_T);
  Type(Qt::Key_Plus, Qt::KeypadModifier);
  Type(Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(Text(), "05/03/2024");
  EXPECT_EQ(Changes, 1); // the SetText above
}

// YearDigits and BlanksChar lay the text out again, keeping the date; a control
// character is taken as a blank.
TEST_F(DateEditTest, ChangingYearDigitsOrBlanksCharKeepsTheDate) {
  Edit->SetDateValue(EncodeDate(2024, 3, 5));
  Edit->SetYearDigits(dyTwo);
  EXPECT_EQ(Edit->DateFormat(), "DD/MM/YY");
  EXPECT_EQ(Edit->EditMask(), "!99/99/99;1; ");
  EXPECT_EQ(Text(), "05/03/24");
  EXPECT_EQ(Ymd(Edit->DateValue()), "2024-03-05");
  EXPECT_FALSE(Edit->UsesFourDigitYear());
  Edit->SetYearDigits(dyFour);
  EXPECT_EQ(Text(), "05/03/2024");

  Edit->SetBlanksChar('_');
  EXPECT_EQ(Edit->EditMask(), "!99/99/9999;1;_");
  EXPECT_EQ(Text(), "05/03/2024");
  Edit->SetBlanksChar('\t');
  EXPECT_EQ(Edit->BlanksChar(), ' ');
  EXPECT_EQ(Edit->EditMask(), "!99/99/9999;1; ");
}

// A replacement of the format settings (the workstation's locale changed) lays the
// text out again with the date kept, and so does putting the old settings back.
TEST_F(DateEditTest, ANewLocaleRebuildsTheMaskKeepingTheDate) {
  Edit->SetDateValue(EncodeDate(2024, 3, 5));
  {
    FormatSettingsOverride american(SettingsWith("mm-dd-yyyy", '-'));
    DeliverSettingsChanges();
    EXPECT_EQ(Edit->DateFormat(), "MM/DD/YYYY");
    EXPECT_EQ(Edit->EditText(), "03-05-2024");
    EXPECT_EQ(Ymd(Edit->DateValue()), "2024-03-05");
  }
  DeliverSettingsChanges();
  EXPECT_EQ(Edit->EditText(), "05/03/2024");
  {
    // The same order with another separator: the same mask, laid out anew.
    FormatSettingsOverride dotted(SettingsWith("dd.mm.yyyy", '.'));
    DeliverSettingsChanges();
    EXPECT_EQ(Edit->EditText(), "05.03.2024");
    EXPECT_EQ(Ymd(Edit->DateValue()), "2024-03-05");
  }
  DeliverSettingsChanges();
  EXPECT_EQ(Edit->EditText(), "05/03/2024");
  EXPECT_TRUE(Edit->WatchingLocale());
}

// Only the first four hints stay, and they reach the drop-down's buttons with the
// other calendar settings.
TEST_F(DateEditTest, TheCalendarSettingsAndUpToFourHintsReachTheDropDown) {
  TStringList six;
  for (const char* hint : {"Ano anterior", "Mês anterior", "", "Próximo ano", "quinto", "sexto"})
    six.Add(hint);
  Edit->SetCalendarHints(six);
  EXPECT_EQ(Edit->CalendarHints().Count(), 4);
  EXPECT_EQ(Edit->CalendarHints().Strings(3), "Próximo ano");
  Edit->CalendarHints().Add("again a fifth");
  EXPECT_EQ(Edit->CalendarHints().Count(), 4);
  EXPECT_EQ(ToolTips(Edit->Calendar()->Buttons()),
            (std::vector<std::string>{"Ano anterior", "Mês anterior", "Next Month", "Próximo ano"}));

  Edit->SetStartOfWeek(Sun);
  Edit->SetWeekends(DayBit(Sat) | DayBit(Sun));
  Edit->SetWeekendColor(0x00FF00);
  Edit->SetPopupColor(clWindow);
  TLocCalendar& calendar = Edit->Calendar()->Calendar();
  EXPECT_EQ(calendar.StartOfWeek(), Sun);
  EXPECT_EQ(calendar.Weekends(), DayBit(Sat) | DayBit(Sun));
  EXPECT_EQ(calendar.WeekendColor(), 0x00FF00u);
  EXPECT_EQ(Edit->Calendar()->palette().color(QPalette::Window), ColorToRGB(clWindow));
  Edit->SetYearDigits(dyTwo);
  EXPECT_FALSE(Edit->Calendar()->FourDigitYear());
}

// While the drop-down is open the page keys, the arrows, the pad's plus and minus
// and 'T' move its calendar, not the edit's date; Enter takes the calendar's date.
TEST_F(DateEditTest, KeysGoToTheOpenDropDownUntilItsDateIsTaken) {
  Edit->SetDateValue(EncodeDate(2024, 3, 5));
  Edit->ButtonClick();
  ASSERT_TRUE(Edit->PopupVisible());
  Changes = 0;
  TLocCalendar& calendar = Edit->Calendar()->Calendar();
  EXPECT_EQ(Ymd(calendar.CalendarDate()), "2024-03-05");
  struct TCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* date;
  };
  const TCase steps[] = {
      {Qt::Key_PageDown, {}, "2024-04-05"},
      {Qt::Key_PageUp, Qt::ControlModifier, "2023-04-05"},
      {Qt::Key_Right, {}, "2023-04-06"},
      {Qt::Key_Plus, Qt::KeypadModifier, "2023-04-07"},
      {Qt::Key_Minus, Qt::KeypadModifier, "2023-04-06"},
      {Qt::Key_T, {}, "2026-06-15"},
      {Qt::Key_Left, {}, "2026-06-14"},
  };
  for (const TCase& c : steps) {
    Type(c.key, c.modifiers);
    EXPECT_EQ(Ymd(calendar.CalendarDate()), c.date) << c.date;
    EXPECT_EQ(Text(), "05/03/2024") << c.date;
  }
  EXPECT_EQ(Changes, 0);
  Type(Qt::Key_Return);
  EXPECT_FALSE(Edit->PopupVisible());
  EXPECT_EQ(Text(), "14/06/2026");
  EXPECT_TRUE(Edit->Modified());
  EXPECT_EQ(Changes, 1);
}

// The drop-down on the first or the last day of the calendar: a key or a button that
// would leave it does nothing, the drop-down still paints, no error is reported, and
// Enter takes the date it kept. (The first day is reached in the drop-down: a typed
// year 0001 reads as a two-digit year.)
TEST_F(DateEditTest, TheDropDownStaysInsideTheCalendarsRange) {
  struct TCase {
    const char* name;
    TDateTime date;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    TCalendarButtonIndex button;
  } cases[] = {
      {"right", EncodeDate(9999, 12, 31), Qt::Key_Right, {}, cbNextMonth},
      {"pad plus", EncodeDate(9999, 12, 31), Qt::Key_Plus, Qt::KeypadModifier, cbNextYear},
      {"page down", EncodeDate(9999, 12, 31), Qt::Key_PageDown, {}, cbNextMonth},
      {"ctrl+page down", EncodeDate(9999, 12, 31), Qt::Key_PageDown, Qt::ControlModifier, cbNextYear},
      {"left", EncodeDate(1, 1, 1), Qt::Key_Left, {}, cbPrevMonth},
      {"pad minus", EncodeDate(1, 1, 1), Qt::Key_Minus, Qt::KeypadModifier, cbPrevYear},
      {"page up", EncodeDate(1, 1, 1), Qt::Key_PageUp, {}, cbPrevMonth},
      {"ctrl+page up", EncodeDate(1, 1, 1), Qt::Key_PageUp, Qt::ControlModifier, cbPrevYear},
  };
  for (const TCase& c : cases) {
    Edit->SetDateValue(EncodeDate(2024, 3, 5));
    Edit->ButtonClick();
    ASSERT_TRUE(Edit->PopupVisible()) << c.name;
    TPopupCalendar& popup = *Edit->Calendar();
    popup.Calendar().SetCalendarDate(c.date);
    Type(c.key, c.modifiers);
    TMvTimerSpeedButton* button = popup.Buttons()[c.button];
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(Ymd(popup.Calendar().CalendarDate()), Ymd(c.date)) << c.name;
    EXPECT_TRUE(PictureCheck(popup, PopupCalendarExtent, "PopupCalendarAtTheEnd")) << c.name;
    Type(Qt::Key_Return);
    EXPECT_EQ(Text(), FormatDateTime("dd/mm/yyyy", c.date)) << c.name;
  }
  EXPECT_EQ(Reported, std::vector<std::string>{});
}

// OnDateChosen sees the date picked in the drop-down and may change or refuse it;
// an empty edit opens the drop-down on today.
TEST_F(DateEditTest, OnDateChosenMayChangeOrRefuseTheDropDownsDate) {
  struct TCase {
    const char* name;
    std::function<void(TDateTime&, bool&)> chosen;
    const char* text;
  };
  const TCase cases[] = {
      {"taken", [](TDateTime&, bool&) {}, "16/06/2026"},
      {"changed", [](TDateTime& date, bool&) { date += 7; }, "23/06/2026"},
      {"refused", [](TDateTime&, bool& action) { action = false; }, "  /  /    "},
  };
  for (const TCase& c : cases) {
    Edit->SetText("");
    std::optional<std::string> offered;
    Edit->OnDateChosen = [&](TPersistent* sender, TDateTime& date, bool& action) {
      EXPECT_EQ(sender, Edit);
      offered = Ymd(date);
      c.chosen(date, action);
    };
    Edit->ButtonClick();
    ASSERT_TRUE(Edit->PopupVisible()) << c.name;
    EXPECT_EQ(Ymd(Edit->Calendar()->Calendar().CalendarDate()), "2026-06-15") << c.name;
    Type(Qt::Key_Right);
    Type(Qt::Key_Return);
    EXPECT_EQ(offered.value_or("not asked"), "2026-06-16") << c.name;
    EXPECT_EQ(Text(), c.text) << c.name;
  }
}

// With csDialog the button runs the date dialog on the edit's date: OK takes the
// chosen date unless OnDateChosen refuses it, Esc leaves the date alone.
TEST_F(DateEditTest, TheDialogStyleRunsTheDateDialog) {
  Edit->SetCalendarStyle(csDialog);
  EXPECT_EQ(Edit->Popup(), nullptr);
  EXPECT_EQ(Edit->CalendarStyle(), csDialog);
  Edit->SetDialogTitle("Data de inclusão");
  Edit->SetStartOfWeek(Sun);
  struct TCase {
    const char* name;
    Qt::Key close;
    bool refuse;
    const char* text;
  };
  const TCase cases[] = {
      {"accepted", Qt::Key_Return, false, "06/03/2024"},
      {"cancelled", Qt::Key_Escape, false, "05/03/2024"},
      {"refused", Qt::Key_Return, true, "05/03/2024"},
  };
  for (const TCase& c : cases) {
    Edit->SetDateValue(EncodeDate(2024, 3, 5));
    int asked = 0;
    Edit->OnDateChosen = [&](TPersistent*, TDateTime& date, bool& action) {
      ++asked;
      EXPECT_EQ(Ymd(date), "2024-03-06") << c.name;
      action = !c.refuse;
    };
    TScriptedModals modals;
    modals.Expect([&](TForm& Form) {
      auto& dialog = dynamic_cast<TSelectDateDlg&>(Form);
      EXPECT_EQ(dialog.Caption(), "Data de inclusão") << c.name;
      EXPECT_EQ(dialog.Calendar->StartOfWeek(), Sun) << c.name;
      EXPECT_EQ(Ymd(dialog.Date()), "2024-03-05") << c.name;
      QTest::keyClick(dialog.Calendar, Qt::Key_Right);
      QTest::keyClick(dialog.Calendar, c.close);
    });
    Edit->ButtonClick();
    EXPECT_EQ(Text(), c.text) << c.name;
    EXPECT_EQ(asked, c.close == Qt::Key_Return ? 1 : 0) << c.name;
  }
  Edit->SetCalendarStyle(csPopup);
  EXPECT_NE(Edit->Calendar(), nullptr);
  EXPECT_EQ(Edit->Calendar()->Calendar().StartOfWeek(), Sun);
}

// ValidateDateText calls a text that is no date an error, and rewrites one that is;
// with CheckOnExit, leaving the edit does it, but a switch of windows does not.
TEST_F(DateEditTest, CheckOnExitValidatesTheTextWhenTheFocusLeaves) {
  Edit->SetText("31/02/2024");
  EXPECT_EQ(MessageOf<EConvertError>([&] { Edit->ValidateDateText(); }), "'31/02/2024' is not a valid date");
  EXPECT_FALSE(Edit->Formatting());
  Other->setFocus();
  EXPECT_TRUE(Reported.empty()); // CheckOnExit is off

  Edit->SetCheckOnExit(true);
  struct TCase {
    const char* name;
    const char* text;
    const char* after; // rewritten quietly: no OnChange
    std::vector<std::string> reported;
  };
  const std::vector<TCase> cases = {
      {"no date", "31/02/2024", "31/02/2024", {"'31/02/2024' is not a valid date"}},
      {"a date", "29/02/2024", "29/02/2024", {}},
      {"a date typed short", "5 /3 /2024", "05/03/2024", {}},
      {"nothing typed", "", "  /  /    ", {}},
  };
  for (const TCase& c : cases) {
    Reported.clear();
    Edit->setFocus();
    Edit->SetText(c.text);
    Changes = 0;
    Other->setFocus();
    EXPECT_EQ(Reported, c.reported) << c.name;
    EXPECT_EQ(Text(), c.after) << c.name;
    EXPECT_EQ(Changes, 0) << c.name;
    EXPECT_FALSE(Edit->Formatting()) << c.name;
  }

  Reported.clear();
  Edit->setFocus();
  Edit->SetText("31/02/2024");
  QFocusEvent switched(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(Edit, &switched);
  EXPECT_TRUE(Reported.empty());
}

// The edit may go while its drop-down is open.
TEST_F(DateEditTest, AnEditGoesWithItsDropDownOpen) {
  auto* edit = new TProbeDateEdit(Form.Widget());
  edit->show();
  edit->setFocus();
  edit->ButtonClick();
  ASSERT_TRUE(edit->PopupVisible());
  delete edit;
  QTest::mouseClick(Other, Qt::LeftButton);
  EXPECT_TRUE(Reported.empty());
}
