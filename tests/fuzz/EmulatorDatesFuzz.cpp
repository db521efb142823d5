// Date format models and date texts, as ALTER SESSION, TO_CHAR and TO_DATE
// receive them: the input's first line is the model, the rest the text. A
// model or text refused with an Oracle error is a correct answer; a model the
// server accepts must format a date, and a date it formats under an accepted
// model must read back without escaping anything but an Oracle error.

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/sql/NlsDates.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  const std::size_t Break = Input.find('\n');
  const std::string_view Model = Input.substr(0, Break);
  const std::string_view Text =
      Break == std::string_view::npos ? std::string_view() : Input.substr(Break + 1);
  for (TDateLanguage Language : {TDateLanguage::BrazilianPortuguese, TDateLanguage::American}) {
    try {
      ParseDate(Text, Model, Language);
    } catch (const EOciError&) {
    }
    try {
      CheckDateFormat(Model);
    } catch (const EOciError&) {
      continue;
    }
    const TDateParts Date{2024, 2, 29, 23, 59, 58};
    const std::string Formatted = FormatDate(Date, Model, Language);
    try {
      ParseDate(Formatted, Model, Language);
    } catch (const EOciError&) {
    }
  }
  return 0;
}
