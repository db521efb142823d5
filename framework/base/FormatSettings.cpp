#include "framework/base/FormatSettings.h"

#include <mutex>
#include <utility>

namespace {

// The current settings are immutable snapshots; replacing them swaps the pointer, so a
// reader holding the old snapshot is never disturbed.
std::mutex CurrentLock;

std::shared_ptr<const FormatSettings>& Current() {
  static std::shared_ptr<const FormatSettings> current = std::make_shared<const FormatSettings>();
  return current;
}

void Install(std::shared_ptr<const FormatSettings> settings) {
  std::lock_guard lock(CurrentLock);
  Current() = std::move(settings);
}

FormatSettings MakeInvariant() {
  FormatSettings s;
  s.DecimalSeparator = '.';
  s.ThousandSeparator = ',';
  s.DateSeparator = '-';
  s.TimeSeparator = ':';
  s.ShortDateFormat = "yyyy/mm/dd";
  s.LongDateFormat = "dddd, mmmm d, yyyy";
  s.ShortTimeFormat = "hh:nn";
  s.LongTimeFormat = "hh:nn:ss";
  s.TimeAMString = "AM";
  s.TimePMString = "PM";
  s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                      "July",    "August",   "September", "October", "November", "December"};
  s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  s.TwoDigitYearCenturyWindow = 50;
  s.FarEast = false;
  return s;
}

} // namespace

FormatSettings BrazilianFormatSettings() {
  return FormatSettings{};
}

const FormatSettings& InvariantFormatSettings() {
  static const FormatSettings invariant = MakeInvariant();
  return invariant;
}

std::shared_ptr<const FormatSettings> GetFormatSettings() {
  std::lock_guard lock(CurrentLock);
  return Current();
}

void SetFormatSettings(FormatSettings settings) {
  Install(std::make_shared<const FormatSettings>(std::move(settings)));
}

void ResetFormatSettings() {
  SetFormatSettings(BrazilianFormatSettings());
}

FormatSettingsOverride::FormatSettingsOverride(FormatSettings settings) : FSaved(GetFormatSettings()) {
  SetFormatSettings(std::move(settings));
}

FormatSettingsOverride::~FormatSettingsOverride() {
  Install(std::move(FSaved));
}
