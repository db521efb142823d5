// Feeds arbitrary SQL to the emulator's translator over a small schema (a
// table with a DATE column, a view, object types and an object table), the
// way a session hands it every statement a client sends. Refusing the text with an Oracle error is a
// correct answer; anything else escaping, or a sanitizer finding, is a fault.

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/SessionState.h"
#include "oci-emulator/sql/SqlTranslate.h"
#include "TranslateSchema.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Sql(reinterpret_cast<const char*>(Data), Size);
  static const TSessionState Session;
  try {
    // As a query's statement translates it: CURSOR items taken.
    TTranslation Translation = TranslateSql(Sql, TranslateSchema(), Session, {}, TCursorItems::Taken);
    AppendRowidColumn(Translation.Sql, TranslateSchema());
  } catch (const EOciError&) {
  }
  return 0;
}
