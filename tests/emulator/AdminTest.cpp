// The oci-admin tool, run as a user runs it.

#include "EmuFixture.h"

#include <cstdio>
#include <memory>

namespace {

// The tool's exit status and everything it printed.
std::pair<int, std::string> RunAdmin(const std::string& arguments) {
  // OCI_ADMIN is the tool's path; 2>&1 merges its error output into the pipe, so error messages
  // are compared together with normal output.
  const std::string command = std::string(OCI_ADMIN) + " " + arguments + " 2>&1";
  // pclose is the deleter, so the pipe is closed on any early exit from this function.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  char buffer[256];
  // fgets reads at most 255 characters at a time, so a longer line arrives in several pieces and
  // is simply joined.
  while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
    output += buffer;
  // release hands the pipe over so it is closed only once, here, where its wait status is needed.
  const int status = pclose(pipe.release());
  // WEXITSTATUS extracts the tool's exit code from the wait status pclose returns.
  return {WEXITSTATUS(status), output};
}

} // namespace

TEST_F(EmuTest, AdminCreatesADatabaseFromAScriptAndAddsAccounts) {
  const std::string script = FFolder + "/schema.sql";
  // The script mixes line and block comments, a lone slash ending a statement, semicolons, a
  // semicolon inside a quoted string and a doubled quote, so the tool must split statements only
  // outside strings and comments.
  std::ofstream(script) << "-- The register of sectors\n"
                           "CREATE TABLE SETORES (\n"
                           "  CODIGO NUMBER(10) NOT NULL, /* the key */\n"
                           "  NOME VARCHAR2(70) NOT NULL\n"
                           ")\n"
                           "/\n"
                           "CREATE INDEX SETORES_NOME ON SETORES (NOME);\n"
                           "INSERT INTO SETORES VALUES (1, 'Compras; e vendas');\n"
                           "INSERT INTO SETORES VALUES (2, 'O''Brien');\n"
                           "COMMIT;\n";
  const std::string database = FFolder + "/admin.db";
  // Success means exit status 0 and nothing printed.
  EXPECT_EQ(RunAdmin("create " + database + " " + script), std::make_pair(0, std::string()));
  EXPECT_EQ(RunAdmin("adduser " + database + " maria segredo"), std::make_pair(0, std::string()));

  TLogon logon;
  // The account was added in lower case and is reached here with its upper-case name.
  ASSERT_EQ(Logon(logon, database, "MARIA", "segredo"), OCI_SUCCESS) << ErrorText();
  const std::vector<std::vector<std::string>> expected = {{"1", "Compras; e vendas"}, {"2", "O'Brien"}};
  // The doubled quote in the script is stored as a single apostrophe.
  EXPECT_EQ(Rows(logon, "SELECT CODIGO, NOME FROM SETORES ORDER BY CODIGO"), expected);
}

TEST_F(EmuTest, AdminReportsOracleErrorsAndLeavesNoDatabase) {
  const std::string script = FFolder + "/broken.sql";
  std::ofstream(script) << "CREATE TABLE A (N NUMBER);\nINSERT INTO B VALUES (1);\n";
  const std::string database = FFolder + "/broken.db";
  // The first failing statement stops the tool with status 1 and prints only the Oracle error
  // line.
  EXPECT_EQ(RunAdmin("create " + database + " " + script),
            std::make_pair(1, std::string("ORA-00942: table or view does not exist\n")));
  // A failed create leaves no database file behind.
  EXPECT_FALSE(std::filesystem::exists(database));
  // The database does not exist, so adding an account to it fails with status 1.
  EXPECT_EQ(RunAdmin("adduser " + database + " maria segredo").first, 1);
  // Missing arguments are a usage error, status 2, distinct from a database error.
  EXPECT_EQ(RunAdmin("create").first, 2);
}

TEST_F(EmuTest, AdminAddsCompileErrorsThatUserErrorsShows) {
  // The arguments are owner, object name, object type, line, position and the error text.
  EXPECT_EQ(RunAdmin("adderror " + FDatabase + " scott P_SETORES PROCEDURE 3 5 'PLS-00201: identifier X'"),
            std::make_pair(0, std::string()));
  EXPECT_EQ(RunAdmin("adderror " + FDatabase + " scott P_SETORES PROCEDURE 4 1 'PL/SQL: Statement ignored'"),
            std::make_pair(0, std::string()));
  // A zero line, a non-numeric position, a missing position and a negative line are each refused
  // as usage errors.
  for (const char* wrong : {"0 5", "3 x", "3", "-1 2"})
    EXPECT_EQ(RunAdmin("adderror " + FDatabase + " scott P PROCEDURE " + wrong + " 'text'").first, 2)
        << wrong;

  TLogon logon = LogonOk();
  const std::vector<std::vector<std::string>> expected = {
      {"P_SETORES", "PROCEDURE", "1", "3", "5", "PLS-00201: identifier X"},
      {"P_SETORES", "PROCEDURE", "2", "4", "1", "PL/SQL: Statement ignored"}};
  // SEQUENCE numbers the errors of one object from 1 in the order they were added.
  EXPECT_EQ(Rows(logon, "SELECT * FROM USER_ERRORS ORDER BY SEQUENCE"), expected);
}
