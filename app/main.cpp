// Quadrivio: the register of Escola Talmora's sectors.

#include "app/Programa.h"
#include "dataaccess/oracle/OraModule.h"
#include "framework/gui/QtApplication.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = 0;
  StartOraModule();
  {
    TQtApplication application;
    try {
      ExecutaPrograma(application, arguments);
    } catch (...) {
      // The platform's last word on an error the start-up lets through.
      HandleException();
      status = 1;
    }
  }
  try {
    EndOraModule();
  } catch (...) {
    status = 1;
  }
  return status;
}
