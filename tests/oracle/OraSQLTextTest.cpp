// The edits the Oracle components make to SELECT statements: conditions added
// to WHERE, ORDER BY and GROUP BY lists set or removed, the select list
// replaced, and the FROM list read.

#include "dataaccess/oracle/OraSQLText.h"

#include "framework/base/Exceptions.h"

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
                   "select * from t where b = 2 and\r  a = 1 order by c"},
                  {"select a, count(*) from t group by a", "a > 0",
                   "select a, count(*) from t\rWHERE a > 0 group by a"},
                  {"select a from t union select a from u", "a > 0",
                   "select a from t\rWHERE a > 0 union select a from u"},
                  {"select * from t where a = 1 for update nowait", "b = 2",
                   "select * from t where a = 1 and\r  b = 2 for update nowait"},
                  // The condition is used as given, blanks included.
                  {"select * from t", "  a = 1 ", "select * from t\rWHERE   a = 1 "},
                  {"select * from t", " \r\n ", "select * from t"},
                  {"select * from t", "", "select * from t"},
                  // A WHERE or ORDER inside parentheses belongs to a subquery.
                  {"select * from (select a from u where a > 0 order by a) x", "x.a < 9",
                   "select * from (select a from u where a > 0 order by a) x\rWHERE x.a < 9"},
                  {"select * from t where a in (select a from u group by a) order by a", "b = 1",
                   "select * from t where a in (select a from u group by a) and\r  b = 1 order by a"},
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
                   "select * from t where a = 1 -- active only\r and\r  b = 2"},
                  {"select * from t where a = 1\r\n-- active only\r\n-- by name\r\n", "b = 2",
                   "select * from t where a = 1\r\n-- active only\r\n-- by name\r and\r  b = 2"},
                  {"select * from t where a = 1 -- active only\norder by a", "b = 2",
                   "select * from t where a = 1 -- active only\r and\r  b = 2\norder by a"},
                  {"select * from t -- all rows", "b = 2", "select * from t -- all rows\rWHERE b = 2"},
                  // A block comment ends by itself.
                  {"select * from t where a = 1 /* active */", "b = 2",
                   "select * from t where a = 1 /* active */ and\r  b = 2"},
              });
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
