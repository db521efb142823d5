#pragma once
// A lexer for Oracle's SQL dialect, and the three things the server needs from
// it before the text reaches SQLite: what kind of statement it is, where its
// placeholders are, and where one statement of a script ends.
//
// Tokens cover the whole text, so that a rewrite can copy everything it does
// not change. Oracle's rules: strings in single quotes with a doubled quote
// inside; names in double quotes keep their case; "--" comments run to the end
// of the line and "/* */" comments to their close (an unclosed one runs to the
// end of the text); a placeholder is ":" followed by a name, a number, a
// keyword or a quoted name.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class TSqlTokenKind { Word, QuotedName, String, Number, Placeholder, Symbol, Comment, Space };

struct TSqlToken {
  TSqlTokenKind Kind;
  std::size_t Offset; // into the text
  std::size_t Length; // the whole token, quotes and colon included
};

std::vector<TSqlToken> TokenizeSql(std::string_view sql);

// The statement's kind and the numbers the client reports for it. Other is
// SAVEPOINT, ROLLBACK TO and ALTER SESSION/SYSTEM, which the server runs
// itself; Invalid is everything the server does not run (ORA-00900), SQLite's
// own statements among them.
enum class TSqlKind { Query, Dml, Ddl, Commit, Rollback, PlSql, Other, Invalid };

struct TSqlClass {
  TSqlKind Kind = TSqlKind::Invalid;
  int StatementType = 0; // OCI_ATTR_STMT_TYPE: SELECT 1 ... DECLARE 9, else 0
  int FunctionCode = 0;  // OCI_ATTR_SQLFNCODE: the SQL command code
};

TSqlClass ClassifySql(std::string_view sql);

// The text with every placeholder replaced by SQLite's "?NNN", and the
// placeholder names in parameter order: upper-cased, without colon or quotes,
// each name once (Oracle binds every occurrence of a name together).
struct TPlaceholderText {
  std::string Sql;
  std::vector<std::string> Names; // Names[i] is parameter i + 1
};

TPlaceholderText RewritePlaceholders(std::string_view sql);
// A placeholder's name as Names holds it (":name" or ":"name"").
std::string PlaceholderName(std::string_view placeholder);

// ORA-00911 for a ";" in a statement that is no PL/SQL: SQL takes none,
// not even at its end.
void RefuseSemicolon(std::string_view sql);

// The errors Oracle's lexer finds in a SQL statement before its parser reads
// any clause, so that they win over what is missing further on (a FROM hidden
// in an unclosed text is no missing FROM): ORA-00911 for a control character
// outside texts, comments and blanks, ORA-01756 for a text never closed,
// ORA-01740 for a quoted name never closed, ORA-01741 for an empty one,
// ORA-00972 for a name over 30 bytes, ORA-01704 for a text over 4,000 bytes,
// ORA-00907 for a parenthesis never closed. PL/SQL units have rules of their
// own and are left alone.
void RefuseLexicalErrors(std::string_view sql);

// The statements of a script: separated by ";" or by a line holding only
// "/". A PL/SQL unit (a block, or CREATE of a procedure, function, package,
// type or trigger) ends only at a "/" line. Statements are trimmed; empty ones
// and comment-only ones are dropped.
std::vector<std::string> SplitSqlScript(std::string_view script);
