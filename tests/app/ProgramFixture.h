#pragma once
// The program's frame on the demo database: the application object, made
// before the test's scripted boxes and modal windows so that those stand in
// for the real ones; the data module and the main window as the start-up
// makes them, for the session of Bruno (1002, unit 2, program 7); and the
// statements and connects the program sends, as the SQL monitor sees them.
// The database host of the settings names the database file by another path
// than the alias, so the two can be told apart.

#include "app/UDm.h"
#include "app/UPrincipal.h"
#include "dataaccess/oracle/OraSQLMonitor.h"
#include "framework/gui/QtApplication.h"
#include "framework/gui/StatusBar.h"
#include "tests/app/LoginFixture.h"

#include <algorithm>
#include <string>
#include <vector>

struct TApplicationObject {
  TQtApplication Application;
};

class ProgramTest : public TApplicationObject, public LoginTest {
protected:
  void SetUp() override {
    LoginTest::SetUp();
    Host = (FFolder / "." / "quadrivio.db").string();
    WriteSetting("Host", Host);
    Monitor.SetActive(true);
    Monitor.OnSQL = [this](const TSQLEventSender&, const std::string& Text, TOraTraceFlag) {
      Traced.push_back(Text);
    };
  }

  void TearDown() override {
    Application.DestroyComponents();
    LoginTest::TearDown();
  }

  // The data module and the main window, not yet shown, and the session's
  // values a login of Bruno gives, with the teaching unit given.
  void CreateFrame(int unit = 2) {
    Application.CreateForm(DM);
    Application.CreateForm(FPrincipal);
    CodUsuario = 1002;
    CodAplicacao = 7;
    CodUnidade = unit;
    NomeMaquina = MachineName;
  }

  // The audit row of Bruno's use on this machine, as a login leaves it.
  void OpenUse() {
    Exec("INSERT INTO TALM_AUDITUSOS VALUES (1002, 7, SYSDATE, '" + std::string(MachineName) + "')");
  }

  int TracedCount(const std::string& start) const {
    return static_cast<int>(std::count_if(Traced.begin(), Traced.end(), [&](const std::string& text) {
      return text.rfind(start, 0) == 0;
    }));
  }
  int Deletions() const { return TracedCount("SQL Execute: DELETE FROM TALM_AUDITUSOS"); }
  // Connects of the program's account to the database host.
  int HostConnects() const { return TracedCount("Connect: producao@" + Host); }

  static std::string Panel(int index) { return FPrincipal->StatusBar1->Panels(index).Text(); }

  std::string Host;
  TOraSQLMonitor Monitor{nullptr};
  std::vector<std::string> Traced;
};
