// Edits arbitrary bytes as SELECT statements with every SQL-text function.
// Each either returns or raises the lexer's error for a character it does not
// know (AddWhere also its refusal of unpaired parentheses); an added condition or list always shows up in the
// result, and the FROM list never holds more than its limit.

#include "dataaccess/oracle/OraSQLText.h"

#include "framework/base/Exceptions.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool StartsWith(const Exception& E, const char* Text) {
  return E.Message().rfind(Text, 0) == 0;
}

// AddWhere also refuses a statement or condition whose parentheses do not pair up.
template <class TEdit> void Edit(TEdit EditText, bool Refusals = false) {
  try {
    EditText();
  } catch (const Exception& E) {
    if (StartsWith(E, "Parser: The unknown symbol")) return;
    if (Refusals && StartsWith(E, "The parentheses of the statement do not pair up")) return;
    std::abort();
  }
}

void Expect(bool Holds) {
  if (!Holds) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string SQL(reinterpret_cast<const char*>(Data), Size);
  Edit(
      [&] {
        const std::string Result = AddWhere(SQL, "Q.X = 1");
        Expect(Result == SQL || Result.find("Q.X = 1") != std::string::npos);
      },
      true);
  for (const char* Fields : {"Q.X;Q.Y", ""}) {
    Edit([&] {
      const std::string Result = SetOrderBy(SQL, Fields);
      Expect(*Fields == 0 || Result == SQL || Result.find("Q.X,Q.Y") != std::string::npos);
    });
    Edit([&] {
      const std::string Result = SetGroupBy(SQL, Fields);
      Expect(*Fields == 0 || Result == SQL || Result.find("Q.X,Q.Y") != std::string::npos);
    });
  }
  Edit([&] {
    const std::string Result = SetSelectList(SQL, "Count(*)");
    Expect(Result == SQL || Result.find("Count(*)") != std::string::npos);
  });
  Edit([&] {
    std::vector<TTableInfo> Tables;
    const int Count = GetTables(SQL, Tables);
    Expect(Count >= 0 && Count <= MaxTables && static_cast<std::size_t>(Count) == Tables.size());
  });
  return 0;
}
