// The Oracle SQL lexer: statement kinds, placeholders and script splitting.

#include "oci-emulator/sql/SqlLexer.h"

#include <gtest/gtest.h>

// Comments, parentheses, letter case and any line ending (LF, lone CR, CR LF) are skipped before
// the leading keywords are read. The kind, statement type and function code must all match for
// each text.
TEST(SqlLexer, ClassifiesByTheLeadingKeywords) {
  struct TCase {
    const char* Sql;
    TSqlKind Kind;
    int StatementType;
    int FunctionCode;
  };
  const TCase cases[] = {
      {"select 1 from dual", TSqlKind::Query, 1, 4},
      {"/* c */ -- d\n ( SELECT 1)", TSqlKind::Query, 1, 4},
      {"-- d\r( SELECT 1)", TSqlKind::Query, 1, 4},
      {"-- d\r\nDELETE T", TSqlKind::Dml, 3, 9},
      {"WITH X AS (SELECT 1 A) SELECT A FROM X", TSqlKind::Query, 1, 4},
      {"UPDATE T SET A = 1", TSqlKind::Dml, 2, 5},
      {"delete T", TSqlKind::Dml, 3, 9},
      {"INSERT INTO T VALUES (1)", TSqlKind::Dml, 4, 3},
      {"CREATE OR REPLACE VIEW V AS SELECT 1 A", TSqlKind::Ddl, 5, 10},
      {"create unique index I on T (A)", TSqlKind::Ddl, 5, 20},
      {"DROP SEQUENCE S", TSqlKind::Ddl, 6, 16},
      {"ALTER TABLE T ADD B NUMBER", TSqlKind::Ddl, 7, 26},
      {"ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'", TSqlKind::Other, 7, 52},
      {"TRUNCATE TABLE T", TSqlKind::Ddl, 0, 85},
      {"begin null; end;", TSqlKind::PlSql, 8, 34},
      {"DECLARE X NUMBER; BEGIN NULL; END;", TSqlKind::PlSql, 9, 34},
      {"COMMIT WORK", TSqlKind::Commit, 0, 54},
      {"ROLLBACK", TSqlKind::Rollback, 0, 55},
      {"ROLLBACK TO SAVEPOINT LOCK_X", TSqlKind::Other, 0, 55},
      {"-- nothing but a comment", TSqlKind::Invalid, 0, 0},
      {"COMMIT NOW", TSqlKind::Invalid, 0, 54},
      {"ROLLBACK WORK;", TSqlKind::Rollback, 0, 55},
      {"INSERT OR REPLACE INTO T VALUES (1)", TSqlKind::Invalid, 0, 0},
      {"UPDATE OR IGNORE T SET A = 1", TSqlKind::Invalid, 0, 0},
      {"REPLACE INTO T VALUES (1)", TSqlKind::Invalid, 0, 0},
      {"PRAGMA foreign_keys", TSqlKind::Invalid, 0, 0},
  };
  for (const TCase& c : cases) {
    const TSqlClass sqlClass = ClassifySql(c.Sql);
    EXPECT_EQ(sqlClass.Kind, c.Kind) << c.Sql;
    EXPECT_EQ(sqlClass.StatementType, c.StatementType) << c.Sql;
    EXPECT_EQ(sqlClass.FunctionCode, c.FunctionCode) << c.Sql;
  }
}

// Each distinct name gets one numbered `?N`, in the order names first appear. Names are
// uppercased, so `:a` and `:A` share `?1`. A quoted name keeps its space but is uppercased too,
// and digits or a keyword such as FROM are accepted as names.
TEST(SqlLexer, RewritesPlaceholdersOutsideStringsAndComments) {
  struct TCase {
    const char* Sql;
    const char* Rewritten;
    std::vector<std::string> Names;
  };
  // Colons inside single-quoted strings (doubled quotes included), double-quoted identifiers and
  // both comment styles stay as written. A colon followed by a space starts no placeholder.
  const TCase cases[] = {
      {"SELECT :a, :B FROM T WHERE X = :A", "SELECT ?1, ?2 FROM T WHERE X = ?1", {"A", "B"}},
      {"VALUES (:1, :2, :FROM)", "VALUES (?1, ?2, ?3)", {"1", "2", "FROM"}},
      {"WHERE N = :\"Nome Longo\"", "WHERE N = ?1", {"NOME LONGO"}},
      {"SELECT ':x', \":y\" -- :z\n/* :w */ FROM T", "SELECT ':x', \":y\" -- :z\n/* :w */ FROM T", {}},
      {"SELECT 'it''s :x' FROM T WHERE A=:P", "SELECT 'it''s :x' FROM T WHERE A=?1", {"P"}},
      {"SELECT A : B", "SELECT A : B", {}},
      // No name, no placeholder: the text goes on unchanged to be refused.
      {"WHERE N = :\"\" AND M = :\"open", "WHERE N = :\"\" AND M = :\"open", {}},
  };
  // Names lists the placeholders by number, so Names[0] is the name behind `?1`.
  for (const TCase& c : cases) {
    const TPlaceholderText text = RewritePlaceholders(c.Sql);
    EXPECT_EQ(text.Sql, c.Rewritten) << c.Sql;
    EXPECT_EQ(text.Names, c.Names) << c.Sql;
  }
}

// A semicolon outside strings and comments ends a statement and is dropped. A line holding only
// `/`, spaces around it allowed, also ends one. A PL/SQL block or trigger ended by `/` keeps its
// own final semicolon. A `/` inside a line is division, and statements left empty after comments
// are dropped.
TEST(SqlLexer, SplitsScriptsAtSemicolonsAndSlashLines) {
  struct TCase {
    const char* Script;
    std::vector<std::string> Statements;
  };
  const TCase cases[] = {
      {"A 1; B 2;\n", {"A 1", "B 2"}},
      {"INSERT INTO T VALUES ('a;b');", {"INSERT INTO T VALUES ('a;b')"}},
      {"CREATE TABLE T (N NUMBER)\n/\nCOMMIT", {"CREATE TABLE T (N NUMBER)", "COMMIT"}},
      {"SELECT 4 / 2 FROM DUAL;", {"SELECT 4 / 2 FROM DUAL"}},
      {"-- only a comment\n;\n/* and another */;", {}},
      {"BEGIN X; Y; END;\n/\nSELECT 1;", {"BEGIN X; Y; END;", "SELECT 1"}},
      {"CREATE OR REPLACE TRIGGER TR BEFORE INSERT ON T BEGIN :NEW.A := 1; END;\n  /  \n",
       {"CREATE OR REPLACE TRIGGER TR BEFORE INSERT ON T BEGIN :NEW.A := 1; END;"}},
      {"SELECT 1 -- ; not here\nFROM DUAL;", {"SELECT 1 -- ; not here\nFROM DUAL"}},
      // A comment ends at any line end, a lone CR or CR LF too.
      {"SELECT 1 -- one\rFROM DUAL; SELECT 2 -- two\r\nFROM DUAL;",
       {"SELECT 1 -- one\rFROM DUAL", "SELECT 2 -- two\r\nFROM DUAL"}},
      {"CREATE TABLE T (N NUMBER)\r/\rCOMMIT\r\n/\r\nCOMMIT",
       {"CREATE TABLE T (N NUMBER)", "COMMIT", "COMMIT"}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(SplitSqlScript(c.Script), c.Statements) << c.Script;
}
