// The edits the Oracle components make to SELECT statements: conditions added
// to WHERE, ORDER BY and GROUP BY lists set or removed, the select list
// replaced, and the FROM list read.

#include "dataaccess/oracle/OraSQLText.h"

#include "framework/base/Exceptions.h"
#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TEditCase {
  const char* SQL;
  const char* Argument;
  const char* Expected;
};

using TEdit = std::string (*)(const std::string&, const std::string&);

void ExpectEdits(TEdit Edit, const std::vector<TEditCase>& Cases) {
  for (const TEditCase& c : Cases)
    EXPECT_EQ(Edit(c.SQL, c.Argument), c.Expected) << "SQL: " << c.SQL << "\nargument: " << c.Argument;
}

} // namespace

TEST(OraSQLTextTest, AddWhereJoinsTheConditionToTheStatementsOwnWhereClause) {
  ExpectEdits(AddWhere,
              {
                  {"select * from t", "a = 1", "select * from t\rWHERE a = 1"},
                  {"select * from t  \r\n", "a = 1", "select * from t\rWHERE a = 1"},
                  {"select * from t where b = 2 order by c", "a = 1",
                   "select * from t where (b = 2) and\r  (a = 1) order by c"},
                  {"select a, count(*) from t group by a", "a > 0",
                   "select a, count(*) from t\rWHERE a > 0 group by a"},
                  {"select * from t where a = 1 for update nowait", "b = 2",
                   "select * from t where (a = 1) and\r  (b = 2) for update nowait"},
                  // The condition is used as given, blanks included.
                  {"select * from t", "  a = 1 ", "select * from t\rWHERE   a = 1 "},
                  {"select * from t", " \r\n ", "select * from t"},
                  {"select * from t", "", "select * from t"},
                  // A WHERE or ORDER inside parentheses belongs to a subquery.
                  {"select * from (select a from u where a > 0 order by a) x", "x.a < 9",
                   "select * from (select a from u where a > 0 order by a) x\rWHERE x.a < 9"},
                  {"select * from t where a in (select a from u group by a) order by a", "b = 1",
                   "select * from t where (a in (select a from u group by a)) and\r  (b = 1) order by a"},
                  // Keywords in strings, quoted names and comments are no keywords.
                  {"select 'where' \"ORDER\" from t /* order by */", "a = 1",
                   "select 'where' \"ORDER\" from t /* order by */\rWHERE a = 1"},
                  // The insert goes after a comment that precedes the keyword.
                  {"select * from t\r\n/* sorted */\r\norder by a", "b = 1",
                   "select * from t\r\n/* sorted */\rWHERE b = 1\r\norder by a"},
                  {"delete from t", "a = 1", "delete from t"},
                  {"", "a = 1", ""},
              });
}

// A condition that lands right after a line comment must not become part of
// it: the statements of the sector window end with comment lines.
TEST(OraSQLTextTest, AddWhereNeverContinuesALineComment) {
  ExpectEdits(AddWhere,
              {
                  {"select * from t where a = 1 -- active only", "b = 2",
                   "select * from t where (a = 1) -- active only\r and\r  (b = 2)"},
                  {"select * from t where a = 1\r\n-- active only\r\n-- by name\r\n", "b = 2",
                   "select * from t where (a = 1)\r\n-- active only\r\n-- by name\r and\r  (b = 2)"},
                  {"select * from t where a = 1 -- active only\norder by a", "b = 2",
                   "select * from t where (a = 1) -- active only\r and\r  (b = 2)\norder by a"},
                  {"select * from t -- all rows", "b = 2", "select * from t -- all rows\rWHERE b = 2"},
                  // A block comment ends by itself.
                  {"select * from t where a = 1 /* active */", "b = 2",
                   "select * from t where (a = 1) /* active */ and\r  (b = 2)"},
              });
}

// Neither condition may change what the other means: an OR in either would
// otherwise take in the other (AND binds tighter), and a line comment at the
// end of either would take in the parenthesis or the clause that follows.
TEST(OraSQLTextTest, AddWhereKeepsBothConditionsWhole) {
  ExpectEdits(
      AddWhere,
      {
          {"select * from t where codigo = 1 or codigo = 3", "codigo = :codigo",
           "select * from t where (codigo = 1 or codigo = 3) and\r  (codigo = :codigo)"},
          {"select * from t where a = 1 order by a", "b = 2 or c = 3",
           "select * from t where (a = 1) and\r  (b = 2 or c = 3) order by a"},
          {"select *\r\nfrom t\r\nwhere a = 1\r\n   or a = 3\r\norder by a", "b = 2",
           "select *\r\nfrom t\r\nwhere (a = 1\r\n   or a = 3) and\r  (b = 2)\r\norder by a"},
          // Comments inside the existing condition stay inside its parentheses.
          {"select * from t where /* own */ a = 1 -- first\r\n or a = 3\r\norder by a", "b = 2",
           "select * from t where (/* own */ a = 1 -- first\r\n or a = 3) and\r  (b = 2)\r\norder by a"},
          // An added condition that ends in a line comment ends its line.
          {"select * from t where a = 1 order by a", "b = 2 -- chosen",
           "select * from t where (a = 1) and\r  (b = 2 -- chosen\r) order by a"},
          {"select * from t order by a", "b = 2 -- chosen",
           "select * from t\rWHERE b = 2 -- chosen\r order by a"},
          {"select * from t for update", "b = 2 -- chosen",
           "select * from t\rWHERE b = 2 -- chosen\r for update"},
          {"select * from t where a = 1", "b = 2 /* chosen */",
           "select * from t where (a = 1) and\r  (b = 2 /* chosen */)"},
          // A "--" inside a string is no comment.
          {"select * from t where a = 1 order by a", "b = '--'",
           "select * from t where (a = 1) and\r  (b = '--') order by a"},
          // A keyword right after a parenthesis stays apart from the condition.
          {"select * from t where a in (1, 3)order by a", "b = 2",
           "select * from t where (a in (1, 3)) and\r  (b = 2) order by a"},
      });
}

// A query of several blocks restricts the rows of the whole; a hierarchical
// query takes the condition in its WHERE clause, which filters the rows of
// the hierarchy and stands before START WITH and CONNECT BY.
TEST(OraSQLTextTest, AddWhereRestrictsSetOperationsWholeAndHierarchiesBeforeConnectBy) {
  ExpectEdits(
      AddWhere,
      {
          {"select a from t union select a from u", "a > 0",
           "SELECT * FROM (\rselect a from t union select a from u\r) WHERE a > 0"},
          {"select a from t where a < 9 minus select a from u where a > 2 order by 1", "a <> 5",
           "SELECT * FROM (\rselect a from t where a < 9 minus select a from u where a > 2\r) "
           "WHERE a <> 5 order by 1"},
          {"select a from t group by a intersect select a from u", "a > 0",
           "SELECT * FROM (\rselect a from t group by a intersect select a from u\r) WHERE a > 0"},
          {"  select a from t union all select a from u -- both\r\n", "a > 0",
           "SELECT * FROM (\rselect a from t union all select a from u -- both\r) WHERE a > 0"},
          {"select a from t union select a from u order by a", "a > 0 -- positive",
           "SELECT * FROM (\rselect a from t union select a from u\r) WHERE a > 0 -- positive\r order by a"},
          {"(select a from t) union (select a from u)", "a > 0",
           "SELECT * FROM (\r(select a from t) union (select a from u)\r) WHERE a > 0"},
          {"(select a from t) union select a from u", "a > 0",
           "SELECT * FROM (\r(select a from t) union select a from u\r) WHERE a > 0"},
          {"(select a from t where a > 2)", "a < 9",
           "SELECT * FROM (\r(select a from t where a > 2)\r) WHERE a < 9"},
          // A WITH clause stays in front of the query it serves.
          {"with x as (select a from t) select a from x minus select a from u", "a > 0",
           "with x as (select a from t) "
           "SELECT * FROM (\rselect a from x minus select a from u\r) WHERE a > 0"},
          {"with x as (select a from t where a > 2) select * from x where a < 9", "a <> 5",
           "with x as (select a from t where a > 2) select * from x where (a < 9) and\r  (a <> 5)"},
          // A set operation inside parentheses belongs to a subquery.
          {"select * from (select a from t union select a from u) x where x.a < 9", "x.a > 0",
           "select * from (select a from t union select a from u) x where (x.a < 9) and\r  (x.a > 0)"},
          {"select * from t start with m is null connect by prior c = m", "c > 1",
           "select * from t\rWHERE c > 1 start with m is null connect by prior c = m"},
          {"select * from t where a = 1 or a = 3 "
           "connect by prior c = m start with m is null order siblings by c",
           "c > 1",
           "select * from t where (a = 1 or a = 3) and\r  (c > 1) "
           "connect by prior c = m start with m is null order siblings by c"},
          {"select * from t where a = 1 -- own\r\nconnect by prior c = m", "c > 1",
           "select * from t where (a = 1) -- own\r and\r  (c > 1)\r\nconnect by prior c = m"},
      });
}

// Parentheses that do not pair up would pair with the ones added around the
// conditions into a statement that runs and means something else; the
// statement without its condition would read rows the condition excludes.
TEST(OraSQLTextTest, AddWhereRefusesParenthesesThatDoNotPairUp) {
  for (const char* condition : {"a = 1) or (1 = 1", "a in (1, 2", ")"})
    EXPECT_EQ(MessageOf<Exception>([&] { AddWhere("select * from t where b = 2", condition); }),
              std::string("The parentheses of the condition do not pair up: ") + condition);
  for (const char* sql : {"select * from t where a = 1) or (b = 2", "select * from t where (a = 1"})
    EXPECT_EQ(MessageOf<Exception>([&] { AddWhere(sql, "c = 3"); }),
              std::string("The parentheses of the statement do not pair up: ") + sql);
}

TEST(OraSQLTextTest, SetOrderBySetsReplacesOrRemovesTheClause) {
  ExpectEdits(SetOrderBy,
              {
                  {"select * from t", "", "select * from t"},
                  {"select * from t", "a;b", "select * from t ORDER BY a,b"},
                  {"select * from t order by a desc", "b", "select * from t order by b"},
                  {"select * from t order by a desc", "", "select * from t"},
                  {"select * from t order by a, b\r\n", "c", "select * from t order by c\r\n"},
                  {"select * from t ORDER  BY a", "", "select * from t"},
                  // The clause goes before FOR UPDATE and before the trailing
                  // blanks and comments.
                  {"select * from t for update", "a", "select * from t ORDER BY a for update"},
                  {"select * from t order by a for update", "", "select * from t for update"},
                  {"select * from t order by a for update", "b", "select * from t order by b for update"},
                  {"select * from t  -- all\r\n", "a", "select * from t ORDER BY a  -- all\r\n"},
                  // A statement over several lines gets the clause on a line of its own.
                  {"select *\r\nfrom t", "a", "select *\r\nfrom t\r  ORDER BY a"},
                  {"select * from t group by a", "a", "select * from t group by a ORDER BY a"},
                  // An ORDER BY inside parentheses is the subquery's.
                  {"select * from (select a from u order by a) x", "x.a",
                   "select * from (select a from u order by a) x ORDER BY x.a"},
                  {"select * from (select a from u order by a) x", "",
                   "select * from (select a from u order by a) x"},
                  {"update t set a = 1", "a", "update t set a = 1"},
              });
}

TEST(OraSQLTextTest, SetGroupByEndsItsClauseAtOrderUnionAndFor) {
  ExpectEdits(
      SetGroupBy,
      {
          {"select a, count(*) from t", "a", "select a, count(*) from t GROUP BY a"},
          {"select a, count(*) from t order by a", "a", "select a, count(*) from t GROUP BY a order by a"},
          {"select a, b, count(*) from t group by a order by a", "a;b",
           "select a, b, count(*) from t group by a,b order by a"},
          {"select a, count(*) from t group by a order by a", "", "select a, count(*) from t order by a"},
          {"select a from t group by a union select a from u", "", "select a from t union select a from u"},
          {"select * from t", "", "select * from t"},
          {"insert into t values (1)", "a", "insert into t values (1)"},
      });
}

TEST(OraSQLTextTest, SetSelectListReplacesEverythingBeforeFromOrInto) {
  ExpectEdits(SetSelectList,
              {
                  {"select a, b, c from t where a = 1", "Count(*)", "select Count(*) from t where a = 1"},
                  {"SELECT\r\n  a,\r\n  b\r\nFROM t", "Count(*)", "SELECT\r\n  Count(*)\r\nFROM t"},
                  {"select a, b from t", "x;y", "select x,y from t"},
                  {"select a into :x from t", "b", "select b into :x from t"},
                  // A FROM inside the list belongs to a subquery or a function.
                  {"select (select max(b) from u), extract(year from d) from t", "Count(*)",
                   "select Count(*) from t"},
                  {"select 1", "2", "select 2"},
                  // With no blank after SELECT the list still stands apart from it.
                  {"select*from t", "Count(*)", "select Count(*)from t"},
                  {"commit", "Count(*)", "commit"},
              });
}

TEST(OraSQLTextTest, GetTablesReadsTheFromList) {
  struct TCase {
    const char* SQL;
    std::vector<std::pair<std::string, std::string>> Tables;
  };
  const TCase cases[] = {
      {"select * from scott.emp e, dept where e.deptno = dept.deptno", {{"scott.emp", "e"}, {"dept", ""}}},
      {"SELECT * FROM setores", {{"setores", ""}}},
      {"select * from \"Setores\" s /* x */, t -- y\r\n order by 1", {{"\"Setores\"", "s"}, {"t", ""}}},
      {"select (select max(a) from u) from t x", {{"t", "x"}}},
      // A subquery in the FROM list ends the list.
      {"select * from t, (select a from u) v", {{"t", ""}}},
      {"select * from scott.", {}},
      {"select 1", {}},
      {"insert into t values (1)", {}},
  };
  for (const TCase& c : cases) {
    std::vector<TTableInfo> tables{{"stale", "s"}};
    const int count = GetTables(c.SQL, tables);
    std::vector<std::pair<std::string, std::string>> got;
    for (const TTableInfo& t : tables)
      got.emplace_back(t.Name, t.Alias);
    EXPECT_EQ(got, c.Tables) << c.SQL;
    EXPECT_EQ(count, static_cast<int>(got.size())) << c.SQL;
  }
}

TEST(OraSQLTextTest, GetTablesKeepsTheFirstThirtyTables) {
  std::string sql = "select * from t1";
  for (int i = 2; i <= 40; ++i)
    sql += ", t" + std::to_string(i);
  std::vector<TTableInfo> tables;
  EXPECT_EQ(GetTables(sql, tables), MaxTables);
  ASSERT_EQ(tables.size(), static_cast<std::size_t>(MaxTables));
  EXPECT_EQ(tables.back().Name, "t30");
}

TEST(OraSQLTextTest, AnUnknownCharacterRaisesTheLexersError) {
  const std::string sql = std::string("select a") + '\x01' + " from t";
  for (TEdit edit : {AddWhere, SetOrderBy, SetGroupBy, SetSelectList})
    EXPECT_THROW(edit(sql, "x"), Exception);
  std::vector<TTableInfo> tables;
  EXPECT_THROW(GetTables(sql, tables), Exception);
}
