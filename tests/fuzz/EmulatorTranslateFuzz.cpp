// Feeds arbitrary SQL to the emulator's translator over a small schema (a
// table with a DATE column and a view), the way a session hands it every
// statement a client sends. Refusing the text with an Oracle error is a
// correct answer; anything else escaping, or a sanitizer finding, is a fault.

#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/SessionState.h"
#include "oci-emulator/sql/SqlTranslate.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

sqlite3* Schema() {
  static sqlite3* Db = [] {
    sqlite3* Opened = nullptr;
    if (sqlite3_open(":memory:", &Opened) != SQLITE_OK) std::abort();
    sqlite3_exec(Opened,
                 "CREATE TABLE SETORES (CODIGO NUMBER(4) NOT NULL, NOME VARCHAR2(40), CRIADO DATE);"
                 "CREATE VIEW V_SETORES AS SELECT CODIGO, NOME FROM SETORES;",
                 nullptr, nullptr, nullptr);
    return Opened;
  }();
  return Db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string Sql(reinterpret_cast<const char*>(Data), Size);
  static const TSessionState Session;
  try {
    TTranslation Translation = TranslateSql(Sql, Schema(), Session);
    AppendRowidColumn(Translation.Sql, Schema());
  } catch (const EOciError&) {
  }
  return 0;
}
