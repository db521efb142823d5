#pragma once
// Edits of SELECT statements for the Oracle components: a condition added to
// the WHERE clause, the ORDER BY or GROUP BY list replaced, the select list
// replaced, and the tables of the FROM list read. Each reads the text once
// with the Oracle lexer (OraParser.h) from its first SELECT and returns the
// edited copy; a text without SELECT comes back unchanged.
//
// Only the statement's own clauses count: keywords inside parentheses belong
// to a subquery or a function call and are passed over. A character the
// lexer does not know raises its "Parser: The unknown symbol" exception.

#include <string>
#include <vector>

// Restricts the rows SQL yields to those Condition allows; a blank Condition
// changes nothing.
// - A single query block takes it in its WHERE clause, before GROUP BY,
//   HAVING, ORDER BY, FOR UPDATE, START WITH or CONNECT BY (the WHERE clause
//   of a hierarchical query filters the rows of the hierarchy), or at the end
//   of the trimmed text: "\rWHERE " + Condition, or, with a condition there,
//   "(" + that condition + ") and\r  (" + Condition + ")", so that an OR in
//   either cannot take in the other.
// - A set operation (UNION [ALL], INTERSECT, MINUS) or a query in parentheses
//   is restricted whole: "SELECT * FROM (\r" + the query + "\r) WHERE " +
//   Condition, followed by the query's own closing ORDER BY and FOR UPDATE; a
//   WITH clause stays in front.
// A line comment at the end of Condition, or of the text before the
// insertion point, is ended by a line break before anything follows it.
// Condition with a ")" that closes nothing, or a "(" left open, raises
// Exception: it would reach out of its parentheses. So does a statement like
// that: the parentheses added here could pair with its stray ones into a
// statement that means something else.
std::string AddWhere(const std::string& SQL, const std::string& Condition);

// Replaces the column list of ORDER BY with Fields (";" between names reads
// as ","), adds the clause before FOR or the trailing blanks and comments when
// there is none, or removes it when Fields is empty.
std::string SetOrderBy(const std::string& SQL, const std::string& Fields);

// The same for GROUP BY, whose clause ends at ORDER, UNION or FOR.
std::string SetGroupBy(const std::string& SQL, const std::string& Fields);

// Replaces everything between SELECT and FROM (or INTO) with List (";" reads
// as ",").
std::string SetSelectList(const std::string& SQL, const std::string& List);

struct TTableInfo {
  std::string Name;  // as written, an owner kept as "owner.table"
  std::string Alias; // empty when there is none
};

// A FROM list longer than this keeps only its first tables.
constexpr int MaxTables = 30;

// Fills Tables with the tables of the FROM list, in order, and returns their
// number (0 without SELECT or FROM).
int GetTables(const std::string& SQL, std::vector<TTableInfo>& Tables);

// A statement that counts the rows SQL yields: SQL without its ORDER BY and
// with "Count(*)" as its select list; a statement with DISTINCT, GROUP BY,
// UNION, INTERSECT or MINUS of its own (whose rows are not those of its FROM
// list) is counted whole, as a sub-select.
std::string RecordCountSQL(const std::string& SQL);
