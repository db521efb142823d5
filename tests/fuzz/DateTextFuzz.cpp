// Date texts as a masked date edit hands them over: the input's first line is the
// layout, the rest the text. They are read under the workstation's settings and
// under a locale that writes an era before a date and day names after it. Both
// readers must stay inside the text, and whatever they accept must be a date.

#include "framework/base/FormatSettings.h"
#include "ui/DateUtil.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

FormatSettings EraAndDayNames() {
  FormatSettings settings = BrazilianFormatSettings();
  settings.ShortDateFormat = "gg dd/mm/yyyy ddd";
  settings.FarEast = true;
  return settings;
}

void ReadBothWays(std::string_view layout, std::string_view text) {
  int day = 0;
  int month = 0;
  int year = 0;
  std::size_t pos = 0;
  if (ScanDateText(text, layout, pos, day, month, year) &&
      (pos < text.size() || !IsValidDate(year, month, day)))
    std::abort();
  if (pos > text.size()) std::abort();

  if (ScanDateByMask(layout, text, day, month, year) && !IsValidDate(year, month, day)) std::abort();

  TDateTime date;
  if (TryTextToDate(layout, text, date) && !text.empty() && !IsValidDate(date)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lineEnd = input.find('\n');
  const std::string_view layout = input.substr(0, lineEnd);
  const std::string_view text =
      lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
  ReadBothWays(layout, text);
  FormatSettingsOverride farEast(EraAndDayNames());
  ReadBothWays(layout, text);
  return 0;
}
