#pragma once
// The anonymous PL/SQL the server runs. It compiles no PL/SQL: it reads the
// blocks clients send into a plan of a few statement kinds, which the
// statement handle then runs against its binds (PlSqlRunner.h).
//
//   BEGIN <statement>; [<statement>; ...] END;
//
// where a statement is one of
//
//   NULL
//   :b := <expression>        an expression as a select list takes it, with
//   :t(k) := <expression>     host variables and elements :t(k) of PL/SQL
//                             tables (k an integer literal) in it
//   OPEN :c FOR SELECT ...    a REF cursor opened on the client's statement
//   SELECT <list> INTO :a [, :b ...] FROM ...
//                             one row, its columns to the variables
//
// One more block is taken whole: the client's compile-error block, a cursor
// over USER_ERRORS WHERE Name = :Name and Type = :Type ORDER BY Sequence and a
// loop that builds a report of the rows in :Res (CompileErrorReport.h). It is
// planned as one statement that runs that query and assigns the report.
//
// Keywords and names are case-insensitive; comments and blanks may stand
// anywhere. PL/SQL would refuse an expression that is a query, a boolean, or
// uses a name that is no function, an aggregate or DECODE: so does the plan,
// as Oracle does, with ORA-06550. So is any other statement or block.

#include "oci-emulator/server/Errors.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

// A host variable as a block names it: a placeholder, or one element of the
// PL/SQL table bound to one.
struct TBlockVariable {
  std::string Name;     // upper-cased, without colon or quotes
  bool Element = false; // :t(k)
  long long Index = 0;  // k, of an element
};

enum class TBlockStep { Null, Assign, Open, SelectInto, CompileErrorReport };

struct TBlockStatement {
  TBlockStep Kind = TBlockStep::Null;
  std::size_t Line = 1, Column = 1; // where the statement starts, for errors found when it runs
  // Assign: "SELECT <expression> FROM DUAL"; Open and SelectInto: the query,
  // without its INTO clause; CompileErrorReport: the cursor's query. Elements stand in it as placeholders of
  // their own, named as Elements keys them.
  std::string Query;
  // Assign and CompileErrorReport: the variable assigned; Open: the cursor;
  // SelectInto: the INTO list.
  std::vector<TBlockVariable> Targets;
  std::map<std::string, TBlockVariable> Elements; // by placeholder name in Query
};

struct TBlockPlan {
  std::vector<TBlockStatement> Statements;
};

TBlockPlan PlanBlock(std::string_view sql);

// ORA-06550 at a statement's place, with a PL/SQL compiler message
// ("PLS-00382: expression is of wrong type").
EOciError BlockCompileError(std::size_t line, std::size_t column, const std::string& message);
