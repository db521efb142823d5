#pragma once
// How numbers and dates look as text on this workstation.
//
// One process-wide FormatSettings value holds the conventions: decimal and thousand
// separators, date and time separators, the date and time layouts and the month and
// day names. Every conversion of NumberText.h and DateTime.h comes in two forms: one
// taking explicit settings and one using the current process-wide settings.
//
// The defaults are Brazilian Portuguese (dd/mm/yyyy, decimal comma), as the staff of
// the institution use it. Text that is not shown to a person (SQL text, filter text)
// must not depend on the workstation: such callers pass InvariantFormatSettings(),
// whose decimal separator is always ".".
//
// Replacing the settings (SetFormatSettings) is meant for start-up, for tests and for
// a change of the workstation's locale. Readers take a snapshot (GetFormatSettings), so
// a conversion running on another thread keeps the settings it started with. Controls
// that lay their text out by the settings (a date edit's mask) watch for replacements
// (WatchFormatSettings) and are told on the main thread.
//
// Separators are single ASCII characters; names are UTF-8.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct FormatSettings {
  char DecimalSeparator = ',';
  char ThousandSeparator = '.';
  char DateSeparator = '/'; // written wherever a date layout has "/"
  char TimeSeparator = ':'; // written wherever a time layout has ":"

  // Layouts in the tokens of FormatDateTime (DateTime.h). ShortDateFormat also fixes
  // the order in which StrToDate reads day, month and year.
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongDateFormat = "dddd, d 'de' mmmm 'de' yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM"; // morning marker of 12-hour times
  std::string TimePMString = "PM"; // afternoon marker of 12-hour times

  // Index 0 is January.
  std::array<std::string, 12> ShortMonthNames{"jan", "fev", "mar", "abr", "mai", "jun",
                                              "jul", "ago", "set", "out", "nov", "dez"};
  std::array<std::string, 12> LongMonthNames{"janeiro",  "fevereiro", "março",    "abril",
                                             "maio",     "junho",     "julho",    "agosto",
                                             "setembro", "outubro",   "novembro", "dezembro"};
  // Index 0 is Sunday, matching DayOfWeek() - 1.
  std::array<std::string, 7> ShortDayNames{"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
  std::array<std::string, 7> LongDayNames{"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                          "quinta-feira", "sexta-feira",   "sábado"};

  // A two-digit year typed into a date is placed in the hundred years that begin this
  // many years before the current year (50: in 2025, 75 means 1975 and 74 means 2074).
  // 0 puts it in the current century.
  int TwoDigitYearCenturyWindow = 50;

  // Far-East locales write era names and words into dates. No such locale is set up
  // here; the date-text readers that care test the flag.
  bool FarEast = false;
};

// A fresh value with the Brazilian Portuguese defaults above.
FormatSettings BrazilianFormatSettings();

// Settings that do not depend on the workstation: "." as decimal separator, "," as
// thousand separator, ISO dates (yyyy-mm-dd, separator "-"), 24-hour times
// (hh:nn:ss) and English month and day names.
const FormatSettings& InvariantFormatSettings();

// A snapshot of the current process-wide settings; it stays valid and unchanged for as
// long as it is held, whatever SetFormatSettings does meanwhile.
std::shared_ptr<const FormatSettings> GetFormatSettings();

// Replaces the process-wide settings and tells the watchers.
void SetFormatSettings(FormatSettings settings);

// Puts the Brazilian Portuguese defaults back.
void ResetFormatSettings();

// Replaces the process-wide settings for the lifetime of the object and puts the
// previous ones back when it goes (for tests and for short, explicit overrides). Both
// replacements are told to the watchers.
class FormatSettingsOverride {
public:
  explicit FormatSettingsOverride(FormatSettings settings);
  ~FormatSettingsOverride();
  FormatSettingsOverride(const FormatSettingsOverride&) = delete;
  FormatSettingsOverride& operator=(const FormatSettingsOverride&) = delete;

private:
  std::shared_ptr<const FormatSettings> FSaved;
};

// A watch on the process-wide settings: every replacement (SetFormatSettings,
// ResetFormatSettings, a FormatSettingsOverride made or gone) calls OnChange later on
// the main thread, through the main-thread dispatcher (framework/win/MainThread.h), one
// call per replacement, from any thread it was made on. OnChange reads the settings
// with GetFormatSettings, which then already holds the replacement (or a later one).
// An exception of OnChange goes to the exception handler and the other watchers are
// still told. A watch that ends (destroyed, or moved from) before a pending call is
// delivered is not called. Start and end watches on the main thread.
class TFormatSettingsWatch {
public:
  TFormatSettingsWatch() = default;
  explicit TFormatSettingsWatch(std::function<void()> OnChange);
  ~TFormatSettingsWatch();
  TFormatSettingsWatch(TFormatSettingsWatch&& Other) noexcept;
  TFormatSettingsWatch& operator=(TFormatSettingsWatch&& Other) noexcept;
  TFormatSettingsWatch(const TFormatSettingsWatch&) = delete;
  TFormatSettingsWatch& operator=(const TFormatSettingsWatch&) = delete;

  bool Watching() const { return FId != 0; }

private:
  void Stop();

  std::uint64_t FId = 0; // 0: watching nothing
};
