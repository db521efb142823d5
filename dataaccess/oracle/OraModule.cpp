// Start-up and end of the Oracle layer.

#include "dataaccess/oracle/OraModule.h"

#include "dataaccess/oracle/OraDataSetFields.h"
#include "dataaccess/oracle/OraSession.h"
#include "dataaccess/oracle/OraSqlArrow.h"

#include <exception>
#include <vector>

void StartOraModule() {
  ClearSessions();
  InstallSqlArrowCursor();
  RegisterOraFieldClasses();
}

void EndOraModule() {
  std::exception_ptr Error;
  // Taken as a vector of its own, so the loop walks the sessions listed at the start.
  const std::vector<TOraSession*> Listed = Sessions();
  for (TOraSession* Session : Listed) {
    try {
      Session->Disconnect();
    } catch (...) {
      // Only the first failure is kept, and later ones are dropped, so that each session still
      // gets its disconnect.
      if (!Error) Error = std::current_exception();
    }
  }
  // The list is emptied before any failure is raised, so it ends empty either way.
  ClearSessions();
  if (Error) std::rethrow_exception(Error);
}
