/*
 * Holds the process-wide format settings as a shared pointer to an immutable value, swapped under
 * a lock, and a registry of change callbacks keyed by increasing ids. Every replacement goes
 * through Install. Install swaps the pointer, copies the ids registered at that moment, and posts
 * one main-thread task that calls each of those ids still registered when the task runs. Each
 * watch adds and removes its own entry; a default or moved-from watch holds id 0 and removes
 * nothing.
 */
#include "framework/base/FormatSettings.h"

#include "framework/base/Application.h"
#include "framework/win/MainThread.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The current settings are immutable snapshots; replacing them swaps the pointer, so a
// reader holding the old snapshot is never disturbed.
std::mutex CurrentLock;

// A function-local static, so the default snapshot exists on first use whatever the order of
// static initialisation.
std::shared_ptr<const FormatSettings>& Current() {
  static std::shared_ptr<const FormatSettings> current = std::make_shared<const FormatSettings>();
  return current;
}

using TWatchCallback = std::shared_ptr<const std::function<void()>>;

std::mutex WatchLock;
std::uint64_t LastWatchId = 0; // guarded by WatchLock

// Shared callbacks, so that a watch ended by a callback (its own or another's) keeps
// the running one alive.
std::map<std::uint64_t, TWatchCallback>& Watchers() { // guarded by WatchLock
  static std::map<std::uint64_t, TWatchCallback> watchers;
  return watchers;
}

// Copies the ids under the lock, so the list handed to the main thread never touches the map
// later.
std::vector<std::uint64_t> WatchIds() {
  std::lock_guard lock(WatchLock);
  std::vector<std::uint64_t> ids;
  ids.reserve(Watchers().size());
  for (const auto& entry : Watchers())
    ids.push_back(entry.first);
  return ids;
}

// Runs on the main thread: the watches that were there at the replacement and are
// still there now.
void TellWatchers(const std::vector<std::uint64_t>& ids) {
  for (std::uint64_t id : ids) {
    TWatchCallback callback;
    {
      std::lock_guard lock(WatchLock);
      auto found = Watchers().find(id);
      if (found == Watchers().end()) continue;
      callback = found->second;
    }
    // The callback was copied out and the lock released before this call, so a callback may start
    // or end watches without blocking on WatchLock.
    try {
      (*callback)();
    } catch (...) {
      HandleException();
    }
  }
}

void Install(std::shared_ptr<const FormatSettings> settings) {
  {
    std::lock_guard lock(CurrentLock);
    Current() = std::move(settings);
  }
  std::vector<std::uint64_t> ids = WatchIds();
  // Nothing is posted when no watch exists; the new settings are already current before any
  // watcher runs.
  if (!ids.empty()) PostToMainThread([ids = std::move(ids)] { TellWatchers(ids); });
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
  // The member defaults of FormatSettings are the Brazilian values.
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
  // Reinstalls the saved snapshot object itself, so readers get the very settings held before the
  // override.
  Install(std::move(FSaved));
}

TFormatSettingsWatch::TFormatSettingsWatch(std::function<void()> OnChange) {
  auto callback = std::make_shared<const std::function<void()>>(std::move(OnChange));
  std::lock_guard lock(WatchLock);
  // Ids start at 1 and only grow, so 0 never names a watch and no id is reused.
  FId = ++LastWatchId;
  Watchers().emplace(FId, std::move(callback));
}

TFormatSettingsWatch::~TFormatSettingsWatch() {
  Stop();
}

TFormatSettingsWatch::TFormatSettingsWatch(TFormatSettingsWatch&& Other) noexcept
    : FId(std::exchange(Other.FId, 0)) {}

TFormatSettingsWatch& TFormatSettingsWatch::operator=(TFormatSettingsWatch&& Other) noexcept {
  if (this != &Other) {
    // Ends the watch this object held before taking over the other's id.
    Stop();
    FId = std::exchange(Other.FId, 0);
  }
  return *this;
}

void TFormatSettingsWatch::Stop() {
  if (FId == 0) return;
  std::lock_guard lock(WatchLock);
  Watchers().erase(std::exchange(FId, 0));
}
