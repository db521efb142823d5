// Feeds arbitrary text to the emulator's reader of anonymous PL/SQL blocks,
// and the queries it plans to the translator (over the translator's fuzzing
// schema), as a statement handle does with every block a client sends.
// Refusing the text with an Oracle error is a correct answer; anything else
// escaping, a plan without what its statement needs, or a sanitizer finding,
// is a fault.

#include "TranslateSchema.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/SessionState.h"
#include "oci-emulator/sql/PlSqlBlocks.h"
#include "oci-emulator/sql/SqlTranslate.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Sql(reinterpret_cast<const char*>(Data), Size);
  static const TSessionState Session;
  TBlockPlan Plan;
  try {
    Plan = PlanBlock(Sql);
  } catch (const EOciError&) {
    return 0;
  }
  for (const TBlockStatement& Statement : Plan.Statements) {
    if (Statement.Kind == TBlockStep::Null) continue;
    if (Statement.Targets.empty() || Statement.Query.empty()) std::abort();
    try {
      TranslateSql(Statement.Query, TranslateSchema(), Session);
    } catch (const EOciError&) {
    }
  }
  return 0;
}
