// The audit row of a use: written at the login, deleted at the end.

#include "dataaccess/oracle/OraError.h"
#include "dataaccess/oracle/OraQuery.h"
#include "dataaccess/oracle/OraSQLMonitor.h"
#include "tests/app/LoginFixture.h"

// A new use starts today at midnight; a use left open on this machine (here
// from yesterday) is reported with its day and restarts now, to the second.
TEST_F(LoginTest, TheLoginOpensTheUseOrRestartsOneLeftOpen) {
  struct TCase {
    const char* name;
    const char* leftOpen; // the start of a use left open on this machine, if any
    std::vector<std::string> boxes;
    const char* start;
  };
  const TCase cases[] = {
      {"new", nullptr, {}, "2026-03-10 00:00:00"},
      {"left open yesterday",
       "2026-03-09 08:15:00",
       {"O usuário Bruno Chefia\rnão finalizou esta aplicação no dia (09/03/2026)."},
       "2026-03-10 14:35:20"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM TALM_AUDITUSOS");
    if (c.leftOpen)
      Exec(std::string("INSERT INTO TALM_AUDITUSOS VALUES (1002, 7, TO_DATE('") + c.leftOpen +
           "', 'YYYY-MM-DD HH24:MI:SS'), '" + MachineName + "')");
    Boxes.Shown.clear();
    for (std::size_t i = 0; i < c.boxes.size(); ++i)
      Boxes.Answer(mrOk);
    EXPECT_TRUE(Login({Bruno}).Autenticado);
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(Use(1002), std::string(c.start) + " " + MachineName);
    EXPECT_EQ(Count("TALM_AUDITUSOS"), 1);
  }
}

// The end of the use deletes its row, committed, and no other.
TEST_F(LoginTest, TheEndOfTheUseDeletesItsRowOnly) {
  Exec(std::string("INSERT INTO TALM_AUDITUSOS VALUES (1002, 7, SYSDATE, '") + MachineName + "')");
  Exec("INSERT INTO TALM_AUDITUSOS VALUES (1002, 7, SYSDATE, 'OUTRA')");
  Exec(std::string("INSERT INTO TALM_AUDITUSOS VALUES (1001, 7, SYSDATE, '") + MachineName + "')");
  FinalizaUsoAplicacao(1002, 7, MachineName);
  EXPECT_EQ(Count("TALM_AUDITUSOS WHERE CODUSUARIO = 1002 AND MAQUINA = 'ESTACAO-07'"), 0);
  EXPECT_EQ(Count("TALM_AUDITUSOS"), 2);
}

// The connection lost while the row is being deleted: the error reaches the
// caller, the row stays for the next login to report, and the session of the
// deletion is gone all the same.
TEST_F(LoginTest, TheEndOfTheUseReportsALostConnection) {
  Exec(std::string("INSERT INTO TALM_AUDITUSOS VALUES (1002, 7, SYSDATE, '") + MachineName + "')");
  Second();
  TOraSQLMonitor monitor(nullptr);
  monitor.OnSQL = [](const TSQLEventSender& sender, const std::string& text, TOraTraceFlag flag) {
    auto* query = dynamic_cast<TOraQuery*>(sender.Object);
    if (flag == tfExecute && query && text.find("DELETE FROM TALM_AUDITUSOS") != std::string::npos)
      LoseConnection(*query->Session());
  };
  int error = 0;
  try {
    FinalizaUsoAplicacao(1002, 7, MachineName);
  } catch (const EOraError& e) {
    error = e.ErrorCode();
  }
  EXPECT_EQ(error, 3113);
  EXPECT_EQ(Count("TALM_AUDITUSOS"), 1);
}
