// TOCICommand: the execute on a worker thread of the connection, and the
// execution lock that keeps the worker and the main thread apart.

#include "dataaccess/oracle/OraClassesCommand.h"

#include "dataaccess/oracle/OraCall.h"
#include "framework/base/Exceptions.h"

namespace {

constexpr const char* Module = "OraClasses";

} // namespace

TOCICommand::TExecLockScope::TExecLockScope(TOCICommand& Command)
    : FLock(Command.NonBlocking() ? &Command.FExecLock : nullptr) {
  if (FLock) FLock->Enter();
}

// The lock taken is the one let go, even when NonBlocking changed meanwhile.
TOCICommand::TExecLockScope::~TExecLockScope() {
  if (FLock) FLock->Leave();
}

void TOCICommand::ExecuteOnWorker() {
  CheckSession();
  if (!FOCIConnection->ThreadSafety()) {
    EndExecute(false);
    RaiseError("Session must be Thread Safety");
  }
  QV_ASSERT(!FThread, Module);
  FThread = FOCIConnection->RunThread([this] { DoExecute(); }, [this](bool Result) { EndExecute(Result); });
}

void TOCICommand::EndExecute(bool Result) {
  FThread.reset();
  if (FAfterExecute) FAfterExecute(Result);
}

// A worker still running is stopped before anything it uses goes.
void TOCICommand::StopWorker() noexcept {
  if (!FThread) return;
  FOCIConnection->StopThread(*FThread);
  FThread.reset();
}
