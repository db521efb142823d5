#pragma once
// The token toolkit of the SQL translator (SqlTranslate.h): the lexer's
// tokens as text, the moves over them that skip blanks and comments, and
// TEdits, which collects insertions and removals and applies them at once.
// Each translation pass reads the tokens, records edits, and hands the
// re-tokenized result to the next pass.
//
// SqlTokens.cpp holds the toolkit; the passes are in SqlTranslate.cpp (words,
// concatenation, ORDER BY, FOR UPDATE, ROWIDs of DML),
// SqlTranslateNames.cpp (select-list names and types),
// SqlTranslateCasts.cpp (CAST to VARCHAR2), SqlTranslateConditions.cpp
// (long AND and OR chains),
// SqlTranslateCursors.cpp (CURSOR items),
// SqlTranslateArithmetic.cpp (operators), SqlTranslateDates.cpp (texts
// compared with DATE expressions), SqlTranslateDml.cpp (DATE and CHAR
// columns, key triggers), SqlTranslateObjects.cpp (object calls) and
// SqlTranslateSetMembers.cpp (set members in parentheses).

#include "oci-emulator/server/ColumnTypes.h"
#include "oci-emulator/server/SessionState.h"
#include "oci-emulator/sql/SqlLexer.h"
#include "oci-emulator/sql/SqlTranslate.h"

#include <sqlite3.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct TToken {
  TSqlTokenKind Kind;
  std::string Text;
};
using TTokens = std::vector<TToken>;
constexpr std::size_t NoToken = static_cast<std::size_t>(-1);

// The lexer's tokens, with the operators of two characters joined.
TTokens Tokens(std::string_view sql);
// Those that are not Skippable, without a closing ";".
TTokens SignificantTokens(std::string_view sql);
std::string Join(const TTokens& tokens);

bool Skippable(const TToken& token); // blanks and comments
bool IsWord(const TToken& token, const char* upperWord);
bool IsSymbol(const TToken& token, const char* symbol);
bool IsKeyword(const TToken& token);
// An identifier: a word that is no keyword, or a quoted name.
bool IsName(const TToken& token);
bool IsTextValue(const TToken& token);  // a string literal or a placeholder
bool IsComparison(const TToken& token); // =, <, >, <=, >=, <>, !=
// A name as the catalogue knows it: upper-cased, or a quoted name's text.
std::string NameOf(const TToken& token);
std::string QuotedIdentifier(const std::string& name);
// A string literal of the text: 'text', its quotes doubled.
std::string QuotedText(const std::string& text);
// The text a string literal stands for: its quotes off, doubled ones single.
std::string LiteralValue(const TToken& token);

// The next and previous tokens that are not Skippable; NoToken at the ends.
std::size_t NextSig(const TTokens& tokens, std::size_t i);
std::size_t PrevSig(const TTokens& tokens, std::size_t i);
std::size_t FirstSig(const TTokens& tokens);
// The parenthesis matching the one at open (close).
std::size_t MatchForward(const TTokens& tokens, std::size_t open);
std::size_t MatchBackward(const TTokens& tokens, std::size_t close);
// The significant tokens after `open`, split at the commas of its own depth, up
// to `close` or, at that depth, the first token `stop` accepts.
std::vector<std::vector<std::size_t>> ListItems(const TTokens& tokens, std::size_t open, std::size_t close,
                                                bool (*stop)(const TToken&) = nullptr);
// The first token of the possibly qualified name that ends at `last`.
std::size_t QualifiedStart(const TTokens& tokens, std::size_t last);
// The last name of the possibly qualified name that starts at `first`.
std::size_t QualifiedEnd(const TTokens& tokens, std::size_t first);
// Whether the "=" at `equals` sets a column in UPDATE ... SET rather than
// compares.
bool IsAssignment(const TTokens& tokens, std::size_t equals);

// Text to put before or after tokens, and tokens to drop, applied at once.
struct TEdits {
  std::map<std::size_t, std::string> Before, After;
  std::set<std::size_t> Dropped;

  TTokens Apply(const TTokens& tokens) const;
};

std::set<std::string> DateColumns(const TTokens& tokens, sqlite3* db);
// The types of the columns of the tables the statement names, by upper-cased
// name, leaving out a name whose columns differ in type.
std::map<std::string, TColumnType> StatementColumnTypes(const TTokens& tokens, sqlite3* db);
// The types the views the statement names keep for their expression columns
// (ViewColumns.h), by column name: SQLite declares none for them.
std::map<std::string, TColumnType> ViewExpressionTypes(const TTokens& tokens, sqlite3* db);
// The upper-cased names of the VARCHAR2 and CHAR columns of the tables the
// statement names, leaving out a name whose columns differ in type.
std::set<std::string> TextColumns(const TTokens& tokens, sqlite3* db);
// The upper-cased names of the object, collection and REF columns of the
// tables the statement names.
std::set<std::string> ObjectColumns(const TTokens& tokens, sqlite3* db);
// The name Oracle gives an unaliased select-list expression, tokens first to
// last: its text upper-cased without blanks ("COUNT(*)").
std::string ExpressionName(const TTokens& tokens, std::size_t first, std::size_t last);
// Whether the expression of the significant tokens sig is known to be a
// DATE: from the DATE columns, the placeholders of dateBinds (as
// TBindTypes::Date), SYSDATE and the functions that give or keep a DATE
// (SqlTranslateNames.cpp).
bool IsDateExpression(const TTokens& tokens, const std::vector<std::size_t>& sig,
                      const std::set<std::string>& dateColumns, const std::set<std::string>& dateBinds);

// A CAST(expression AS type) whose CAST is at token `cast`, to a type the
// emulator converts to as Oracle does: VARCHAR2(n [BYTE]), CHAR[(n [BYTE])],
// NUMBER[(p[, s])] and its synonyms, FLOAT[(b)] and DATE. Its parentheses,
// its AS and the type. False for a CAST to any other type, which
// RewriteCasts refuses. ORA-00936 for no expression, ORA-00906 and ORA-00907
// for a type written otherwise, ORA-00910 for a text size past the type's,
// ORA-01724, ORA-01727 and ORA-01728 for a precision or scale out of range;
// ORA-03001 for a text size of 0 or counted in characters
// (SqlTranslateCasts.cpp).
struct TCast {
  std::size_t Open = NoToken, As = NoToken, Close = NoToken;
  TColumnType Type;
};
bool CastAt(const TTokens& tokens, std::size_t cast, TCast& found);

// ORA-00904 for a quoted name that SQLite would take for a column of
// another case ("id" for ID); run on the text as the client wrote it.
void CheckQuotedNames(const TTokens& tokens, sqlite3* db);

// One query block: a SELECT and its clauses at its own depth
// (SqlBlocks.cpp).
struct TBlock {
  std::size_t Select = NoToken, From = NoToken, Where = NoToken;
  std::size_t FromEnd = NoToken;  // the token after the FROM clause
  std::size_t WhereEnd = NoToken; // the token after the WHERE clause
  std::size_t End = NoToken;      // the token after the block
  bool Compound = false;          // a member of UNION, INTERSECT, EXCEPT
  bool Plain = true;              // no grouping, ordering, DISTINCT or aggregate
  bool Grouped = false;           // GROUP BY, HAVING or an aggregate in the select list
  bool Join = false;              // more than one source in FROM
};

bool IsSetOperator(const TToken& token); // UNION, INTERSECT, MINUS, EXCEPT
TBlock BlockAt(const TTokens& tokens, std::size_t select);
// The SELECT whose block holds the token at i (not a nested query's), or
// NoToken.
std::size_t OwnerSelect(const TTokens& tokens, std::size_t i);

// ORA- errors for the query or DML of the text that Oracle refuses and SQLite
// would run (SqlRefusals.cpp): a SELECT without FROM (ORA-00923), LIMIT and
// OFFSET (ORA-00933), a call of a function Oracle does not have (ORA-00904,
// OracleFunctions.h), SQLite's operators and characters (ORA-00920,
// ORA-00911, "==" ORA-00936), IS without NULL (ORA-00908), a parenthesis
// never closed (ORA-00907), a text literal never closed (ORA-01756); an
// ORDER BY position past the select list (ORA-01785) and, in a compound
// query, an ORDER BY item that is no position or column name of its first
// member (ORA-00904, ORA-01785); a group function in WHERE (ORA-00934);
// more than 1,000 select-list items or IN values (ORA-01792, ORA-01795), more
// than 255 DECODE arguments (ORA-00939); one value compared with a
// subquery of several columns or a list (ORA-00913, ORA-01797); UPDATE ...
// SET (columns) = other than a subquery (ORA-01767); UPDATE ... FROM and
// SQLite's INDEXED BY (ORA-00933); ORA-03001 for ORDER BY or GROUP BY a
// number SQLite reads as a position where Oracle may not.
// objectCalls: the names that call no function but make an object
// (ObjectCallNames).
void RefuseSqliteSyntax(const TTokens& tokens, const std::set<std::string>& objectCalls = {});

// The names of the object calls of a statement (SqlTranslateObjects.cpp):
// constructors of the types the session finds, REF, VALUE and DEREF.
std::set<std::string> ObjectCallNames(const TTokens& tokens, sqlite3* db, const TSessionState& session);

// The passes, in the order TranslateSql runs them.
// CURSOR(subquery) select-list items as their numbers in
// translation.CursorItems, typed for describe (SqlTranslateCursors.cpp).
// ORA-22902 for one anywhere else or refused; ORA-03001 for one whose
// subquery refers to the outer query, has placeholders, or stands in a
// grouped, DISTINCT or compound query.
TTokens TakeCursorItems(const TTokens& tokens, sqlite3* db, const TSessionState& session,
                        TCursorItems cursors, TTranslation& translation);
TTokens UpperCaseCreatedNames(TTokens tokens);
// Every primary-key column of a CREATE TABLE made NOT NULL, an INTEGER one
// no alias of SQLite's rowid.
TTokens KeyColumnsNotNull(const TTokens& tokens);
TTokens RewriteOuterJoins(TTokens tokens, sqlite3* db);
// dateColumns: the upper-cased names of the DATE columns of the tables the
// statement names (DateColumns). ORA-03001 for an item that may be an
// object value the describe cannot type.
struct TObjectNames {
  std::set<std::string> Columns; // ObjectColumns
  std::set<std::string> Calls;   // ObjectCallNames
};
// columns: the statement's column types (StatementColumnTypes), which size a
// concatenation.
TTokens NameSelectList(const TTokens& tokens, const TSessionState& session,
                       const std::set<std::string>& dateColumns,
                       const std::map<std::string, TColumnType>& columns, const TObjectNames& objects,
                       TTranslation& translation);
// Constructors, REF(alias) and VALUE(alias) of object tables as the SQL
// functions of ObjectTables.h, and an INSERT of one object into an object
// table as its attributes; select-list items of these typed for describe.
// ORA-02315, ORA-22909 and ORA-00932 for a constructor that cannot be,
// ORA-03001 for DEREF.
TTokens RewriteObjectCalls(const TTokens& tokens, sqlite3* db, const TSessionState& session,
                           TTranslation& translation);
// A text literal or placeholder compared with an expression of DATE type
// (IsDateExpression), and a text column (textColumns: TextColumns) compared
// with any DATE expression or a placeholder of dateBinds (as TBindTypes::Date),
// read as a DATE; a DATE met by LIKE or taken by a string function written
// as text in the session's format (SqlTranslateDates.cpp).
TTokens ConvertDateComparisons(const TTokens& tokens, const std::set<std::string>& dateColumns,
                               const std::set<std::string>& textColumns,
                               const std::set<std::string>& dateBinds);
// UPDATE t a SET a.x = ..., DELETE FROM t a: the alias after AS, the SET
// targets unqualified (SqlTranslateDmlAlias.cpp); ORA-00904 for a target
// qualified by another name, ORA-00971 and ORA-00933 for an alias after AS.
TTokens RewriteDmlAlias(const TTokens& tokens);
// Each CAST of CastAt as the emulator's conversion: OCIEMU_VARCHAR2(x, n)
// (and OCIEMU_CHAR_VALUE for CHAR), a DATE expression or a placeholder of
// dateBinds (as TBindTypes::Date) through TO_CHAR; OCIEMU_NUMBER_VALUE(x,
// p, s) (ColumnChecks.h), ORA-00932 for a DATE; OCIEMU_DATE_VALUE(x).
// dateColumns and columns as NameSelectList takes them. ORA-03001 for a
// column operand that is no text, number or DATE, and for a cast to another
// type Oracle has (db and session find the object types); ORA-00902 for one
// to a name that is no type.
TTokens RewriteCasts(const TTokens& tokens, sqlite3* db, const TSessionState& session,
                     const std::set<std::string>& dateColumns, const std::set<std::string>& dateBinds,
                     const std::map<std::string, TColumnType>& columns);
TTokens RewriteWords(const TTokens& tokens);
TTokens RewriteArithmetic(const TTokens& tokens);
// dateColumns: as NameSelectList takes them; dateBinds: as TBindTypes::Date.
TTokens RewriteConcatenation(const TTokens& tokens, const std::set<std::string>& dateColumns,
                             const std::set<std::string>& dateBinds);
TTokens RewriteOrderBy(const TTokens& tokens);
// binds: CHAR placeholders compare blank-padded with a CHAR column, DATE
// ones set into a text column are written in the session's date format.
TTokens RewriteColumns(const TTokens& tokens, sqlite3* db, const TBindTypes& binds);
TTokens RewriteRownum(const TTokens& tokens);
TTokens ReturnRowids(const TTokens& tokens, sqlite3* db);
// A member of a set operation in parentheses, "UNION (SELECT ...)", as the
// query it is: "UNION SELECT * FROM (SELECT ...)"; ORA-00907 for one that
// holds ORDER BY (SqlTranslateSetMembers.cpp).
TTokens OpenSetMembers(const TTokens& tokens);
TTokens TakeForUpdate(const TTokens& tokens, TLockedRows& locked);

// Every AND or OR chain long enough to come near SQLite's expression depth
// limit, regrouped in balanced parentheses (SqlTranslateConditions.cpp).
// Run last, on the SQLite text.
TTokens BalanceConditionChains(const TTokens& tokens);
