#pragma once
// The text a client's compile-error block (PlSqlBlocks.h) leaves in :Res, as
// its PL/SQL builds it from its cursor over USER_ERRORS:
//
//   for each error, in sequence:
//     RPad(Line || '/' || Position, 8)       padded with blanks, or cut, to 8
//     each line of Text (split at line feeds; empty lines are skipped):
//       10 blanks, unless the line begins the text
//       the line without its leading blanks, then a carriage return
//
// The result of no errors is empty: the block's '' is NULL.

#include <optional>
#include <string>
#include <vector>

struct TReportedError {
  std::string Line;     // USER_ERRORS.LINE as text
  std::string Position; // USER_ERRORS.POSITION as text
  std::optional<std::string> Text;
};

std::string CompileErrorReport(const std::vector<TReportedError>& errors);
