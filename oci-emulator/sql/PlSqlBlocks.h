#pragma once
// The anonymous PL/SQL the server runs. It compiles no PL/SQL: it recognises
// the blocks clients send and runs their meaning directly.
//
//   BEGIN SELECT <list> INTO :a [, :b ...] FROM <rest>; END;
//     The query runs; exactly one row is wanted (none: ORA-01403, more:
//     ORA-01422) and its columns go to the placeholders, as out binds.
//   The client's compile-error report block (a cursor over USER_ERRORS
//   WHERE Name = :Name and Type = :Type that builds the text in :Res)
//     :Res becomes NULL: USER_ERRORS is always empty (Dictionary.h).
//
// Any other block is ORA-06550 with a text that says so.

#include <string>
#include <string_view>
#include <vector>

struct TBlockPlan {
  std::string Query;                // the query whose single row is the result
  std::vector<std::string> Targets; // placeholder names the columns go to, upper-cased
  bool CompileErrors = false;       // the compile-error block: Targets get NULL
};

TBlockPlan PlanBlock(std::string_view sql);
