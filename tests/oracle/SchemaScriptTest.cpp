// The application's schema script is run against an Oracle server by SQL*Plus,
// which reads a script line by line by rules of its own that the emulator's
// script reader does not share: a blank line ends the statement being typed,
// a line beginning with "#" inside one is run as a command of its own, "&"
// asks for a substitution, a comment line that ends with ";" may be taken for
// the end of a statement, and a PL/SQL unit runs only at a line holding only
// "/" (a "/" after a plain statement runs it again).

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Trimmed(const std::string& line) {
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// What SQL*Plus would read otherwise than meant, one "line n: ..." each.
std::vector<std::string> SqlPlusProblems(const std::string& script) {
  static const std::regex plsqlUnit(
      R"(^(CREATE\s+(OR\s+REPLACE\s+)?(TRIGGER|PROCEDURE|FUNCTION|PACKAGE|TYPE\s+BODY)\b|DECLARE\b|BEGIN\b))",
      std::regex::icase);
  std::vector<std::string> problems;
  std::istringstream lines(script);
  std::string line;
  bool inStatement = false, inUnit = false, justEnded = false;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string text = Trimmed(line);
    const auto problem = [&](const std::string& what) {
      problems.push_back("line " + std::to_string(number) + ": " + what);
    };
    const bool comment = text.starts_with("--");
    if (text.find('&') != std::string::npos) problem("an ampersand");
    if (comment && text.ends_with(";")) problem("a comment line ending with \";\"");
    if (!inStatement) {
      const bool again = text == "/" && justEnded;
      if (again) problem("a \"/\" that runs the statement again");
      justEnded = false;
      if (text.empty() || comment || again) continue;
      inStatement = true;
      inUnit = std::regex_search(text, plsqlUnit);
    } else if (text.empty()) {
      problem("a blank line inside a statement");
      continue;
    } else if (text.starts_with("#")) {
      problem("a line beginning with \"#\" inside a statement");
    }
    if (comment) continue;
    if (inUnit ? text == "/" : text.ends_with(";")) {
      inStatement = false;
      justEnded = !inUnit;
    }
  }
  if (inStatement) problems.push_back("the script ends inside a statement");
  return problems;
}

TEST(SchemaScript, SqlPlusReadsEveryStatementAsWritten) {
  std::ifstream file(QUADRIVIO_SCHEMA);
  ASSERT_TRUE(file) << QUADRIVIO_SCHEMA;
  std::ostringstream script;
  script << file.rdbuf();
  EXPECT_EQ(SqlPlusProblems(script.str()), std::vector<std::string>{});
}

// The reading above finds what it looks for.
TEST(SchemaScript, ReadingFindsWhatSqlPlusWouldMisread) {
  struct TCase {
    const char* Script;
    const char* Problem;
  };
  for (const TCase& c : {
           TCase{"CREATE TABLE T (\n  A NUMBER,\n\n  B NUMBER\n);\n",
                 "line 3: a blank line inside a statement"},
           TCase{"-- the units;\nCREATE TABLE T (A NUMBER);\n", "line 1: a comment line ending with \";\""},
           TCase{"INSERT INTO T VALUES ('A & B');\n", "line 1: an ampersand"},
           TCase{"SELECT 1\n# FROM DUAL;\n", "line 2: a line beginning with \"#\" inside a statement"},
           TCase{"INSERT INTO T VALUES (1);\n/\n", "line 2: a \"/\" that runs the statement again"},
           TCase{"CREATE OR REPLACE TRIGGER X BEFORE INSERT ON T FOR EACH ROW\nBEGIN\n  NULL;\nEND;\n",
                 "the script ends inside a statement"},
       }) {
    SCOPED_TRACE(c.Script);
    EXPECT_EQ(SqlPlusProblems(c.Script), std::vector<std::string>{c.Problem});
  }
}

} // namespace
