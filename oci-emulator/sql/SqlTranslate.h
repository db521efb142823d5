#pragma once
// Oracle SQL to SQLite SQL, token by token with the emulator's lexer
// (SqlLexer.h). Everything SQLite reads as Oracle means it is copied; the
// rest is rewritten:
//
//   SYS.X                 X (the dictionary views live in the main schema)
//   OWNER.X               X for the session's own table, view or sequence X
//                         (one schema holds them); another owner's stays,
//                         ORA-00942 as Oracle gives without a grant
//   SYSDATE               SYSDATE() (OracleFunctions.h)
//   ''                    NULL: Oracle has no empty string
//   MINUS                 EXCEPT
//   a.x = b.x(+)          FROM ... LEFT JOIN b ON a.x = b.x
//                         (SqlTranslateOuterJoins.cpp)
//   ROWNUM                ROW_NUMBER() OVER () in the select list, LIMIT in
//                         WHERE (SqlTranslateRownum.cpp)
//   a + b, a - b, a * b,  OCIEMU_ADD(a, b), OCIEMU_SUB, _MUL, _DIV
//   a / b                 (ArithmeticFunctions.h): Oracle's numbers and DATE
//                         arithmetic, never SQLite's integer division
//   a || b                NULLIF(IFNULL(OCIEMU_TEXT(a),'')||...,''): NULL is
//                         the empty string to the operator, a number is
//                         written as the server writes it, a DATE (TO_CHAR)
//                         in the session's date format
//   DATE LIKE, f(DATE)    TO_CHAR(DATE) where LIKE or a string function
//                         (SUBSTR, UPPER, ...) takes a DATE as its text
//   CAST(x AS             OCIEMU_VARCHAR2(x, n): x as text as the operator
//     VARCHAR2(n))        || writes it, cut to its first n bytes as Oracle's
//                         CAST cuts a text, without an error; CHAR(n) the
//                         same blank-padded (SqlTranslateCasts.cpp)
//   CAST(x AS NUMBER(p,s)) OCIEMU_NUMBER_VALUE(x, p, s), OCIEMU_DATE_VALUE(x):
//   CAST(x AS DATE)       checked as a value set into such a column is;
//                         casts to other types are refused
//   PRIMARY KEY column    NOT NULL too, an INTEGER one declared INT
//   text column := value  OCIEMU_TEXT(value) in INSERT ... VALUES, INSERT ...
//                         SELECT and UPDATE ... SET of a VARCHAR2 or CHAR
//                         column; TO_CHAR(value) for a DATE
//   DATE column := value  OCIEMU_DATE_IN(value) for anything not known to be
//                         a DATE
//   ORDER BY x [ASC|DESC] NULLS LAST ascending, NULLS FIRST descending
//   select-list items     named as Oracle names them: AS "<NAME>", the alias
//                         or column upper-cased, an unaliased expression by
//                         its text upper-cased without blanks ("COUNT(*)")
//   DATE col op 'text'    OCIEMU_DATE_IN('text'): the session's date format
//   DATE col op :bind     reads a text compared with, set into or inserted
//   INSERT ... VALUES     into a DATE column (a value in the stored form
//                         is kept whole)
//   DATE expr op 'text'   the same for a text compared with any expression
//                         known to be a DATE (d - 1, TRUNC(d), ADD_MONTHS
//                         ...), with =, <, ..., BETWEEN and IN
//                         (SqlTranslateDates.cpp)
//   DATE expr op text col OCIEMU_DATE_IN(col) for a VARCHAR2 or CHAR column
//                         met by any DATE expression, a DATE column too, or
//                         by a placeholder bound as a DATE
//   CHAR(n) col op 'text' the literal blank-padded to n bytes (also in an
//                         IN list): Oracle compares CHAR with literals so
//   CHAR(n) col op :bind  OCIEMU_CHAR_VALUE(:bind, n) for a bind of type
//                         CHAR; a VARCHAR2 bind compares unpadded
//   NUMBER col op 'text'  TO_NUMBER('text'), ORA-01722 when it is no number
//   CREATE TABLE          unquoted names upper-cased, as Oracle keeps them
//   "name"                ORA-00904 where it would match only a column of
//                         another case (SQLite's names ignore case)
//   ROWID = 'text'|:bind  ROWID = OCIEMU_ROWID_IN(...); ROWID elsewhere:
//                         OCIEMU_ROWID_TEXT(ROWID) (Rowids.h)
//   seq.NEXTVAL, CURRVAL  OCIEMU_NEXTVAL('SEQ'), OCIEMU_CURRVAL('SEQ')
//   INSERT into a table   the key its key triggers assign (Sequences.h)
//   with key triggers
//   UPDATE, DELETE        ... RETURNING ROWID, for OCI_ATTR_ROWID
//   UPDATE t a SET a.x    UPDATE t AS a SET x, DELETE FROM t AS a: SQLite
//   DELETE FROM t a       takes the alias after AS and a SET target
//                         unqualified
//   t(a, b, ...)          OCIEMU_OBJECT('OWNER', 'T', a, b, ...) for an object
//                         or collection type t (ObjectTables.h); into an
//                         object table, INSERT ... VALUES (t(a, b)) inserts
//                         (a, b), and one other object value, given or
//                         selected, each of its attributes (OCIEMU_ATTRIBUTE)
//   REF(x), VALUE(x)      the REF and the object of the row of object table
//                         alias x (OCIEMU_MAKE_REF, OCIEMU_OBJECT)
//   CURSOR(subquery)      the number of the item in CursorItems, in a
//                         query's select list (SqlTranslateCursors.cpp)
//   UNION (SELECT ...)    UNION SELECT * FROM (SELECT ...): SQLite takes no
//                         set member in parentheses
//   DEFAULT SYSDATE       DEFAULT (SYSDATE())
//   a AND b AND c ...     a chain of hundreds of conditions grouped in
//                         balanced parentheses, within SQLite's depth limit
//   ... FOR UPDATE [OF ..] dropped, and described in LockedRows
//     [NOWAIT | WAIT n]
//
// Oracle functions keep their names: SQLite runs the emulator's own
// implementations of them. What Oracle refuses and SQLite would run (SQLite's
// functions and operators, LIMIT, a SELECT without FROM ...) is refused with
// Oracle's error before anything is rewritten (RefuseSqliteSyntax of
// SqlTokens.h).

#include "oci-emulator/server/ColumnTypes.h"
#include "oci-emulator/server/SessionState.h"

#include <sqlite3.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// What a SELECT ... FOR UPDATE locks (RowLocks.h): the rows of the first
// table of its FROM clause that RowidQuery, the query with ROWID for its
// select list, finds.
struct TLockedRows {
  bool Active = false;
  bool NoWait = false;
  std::string Table;
  std::string RowidQuery;
};

// A CURSOR(subquery) item of a query's select list: its column's name and
// the subquery's Oracle text.
struct TCursorItem {
  std::string Name;
  std::string Query;
};

struct TTranslation {
  std::string Sql;
  TLockedRows LockedRows;
  // Types of select-list expressions the server knows from their function
  // (TO_CHAR is VARCHAR2, COUNT NUMBER, TO_DATE DATE ...), by column name.
  std::map<std::string, TColumnType> ExpressionTypes;
  // The select-list names as the server reports them: the others (those of
  // a "*") are the catalogue's, to be upper-cased.
  std::set<std::string> SelectListNames;
  // The CURSOR(...) items of the select list; an item's column holds its
  // index here.
  std::vector<TCursorItem> CursorItems;
};

// The placeholders (upper-cased, without colon) whose bound type changes how
// they compare: the translation holds only while the binds keep these types.
struct TBindTypes {
  std::set<std::string> Char; // compare with a CHAR column blank-padded
  std::set<std::string> Date; // a text column compared with one is read as a DATE
  bool operator==(const TBindTypes&) const = default;
};

// Whether a query's select list may hold CURSOR(subquery) items: only a query
// a client fetches from has statement handles to run them into. Refused, they
// are ORA-22902.
enum class TCursorItems { Refused, Taken };

// db is the session's connection, read for the DATE columns of the tables the
// statement names.
TTranslation TranslateSql(std::string_view sql, sqlite3* db, const TSessionState& session,
                          const TBindTypes& binds = {}, TCursorItems cursors = TCursorItems::Refused);

// The text with the session's own objects named without their owner (OWNER.X
// above), for the statements the server runs itself (SchemaStatements.h).
std::string WithoutOwnSchema(std::string_view sql, sqlite3* db, const TSessionState& session);

// A translated query over one table (no join, DISTINCT or set operator)
// gets each row's rowid as an extra last column, for OCI_ATTR_ROWID after a
// fetch; false, and the text unchanged, for any other statement.
bool AppendRowidColumn(std::string& sql, sqlite3* db);
