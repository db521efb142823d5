// TOCIRecordSet: the open and the fetch of all rows on worker threads of the
// connection, and the main thread's reads and changes of the record list
// while a worker may be linking rows into it.

#include "dataaccess/oracle/OraClassesRecordSet.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClassesCommand.h"
#include "framework/base/Exceptions.h"

#include <utility>

class TOCIRecordSet::TListScope {
public:
  explicit TListScope(TOCIRecordSet& RecordSet) : FRecordSet(RecordSet), FLock(*RecordSet.FOCICommand) {
    ++FRecordSet.FListScopes;
  }
  ~TListScope() { --FRecordSet.FListScopes; }
  TListScope(const TListScope&) = delete;
  TListScope& operator=(const TListScope&) = delete;

private:
  TOCIRecordSet& FRecordSet;
  TOCICommand::TExecLockScope FLock;
};

bool TOCIRecordSet::NonBlocking() const {
  return FOCICommand->NonBlocking();
}

// --- The open ------------------------------------------------------------------------------

void TOCIRecordSet::ExecCommand() {
  if (!NonBlocking()) {
    ExecFetch();
    EndExecFetch(true);
    return;
  }
  StartWorker(
      FThread, [this] { ExecFetchThread(); }, [this](bool Result) { EndExecFetch(Result); });
}

void TOCIRecordSet::ExecFetch() {
  TOCICommand& Command = *FOCICommand;
  if (Command.GetCursorState() < csExecuted) {
    Command.BindParams();
    if (Command.GetCursorState() < csExecuted) Command.Exec();
  }
  if (!RowsReturn()) Command.CheckRowsReturn();
  Command.SetCursorRef(FFetchCursor);
  if (NonBlocking()) Fetch();
}

void TOCIRecordSet::EndExecFetch(bool Result) {
  FThread.reset();
  ReleaseAutoClosed();
  if (NonBlocking()) {
    TListScope Scope(*this);
    // Navigation starts at the first row the worker fetched.
    if (FFirstItem) {
      FCurrentItem = FFirstItem;
      FBOF = false;
    }
  }
  if (Result && FFetchAll) FetchAll();
  if (FAfterExecFetch) FAfterExecFetch(Result);
}

// --- Fetching every row --------------------------------------------------------------------

void TOCIRecordSet::FetchAll() {
  if (FOnFetch) FOnFetch(true);
  if (!NonBlocking()) {
    FetchAllRows(false);
  } else if (!FFetchAllThread) {
    // Fetching beside the open's worker would race it for the statement.
    WaitForWorkers();
    StartWorker(
        FFetchAllThread, [this] { FetchAllThread(); }, [this](bool Result) { EndFetchAll(Result); });
  }
  if (FOnFetch) FOnFetch(false);
}

void TOCIRecordSet::EndFetchAll(bool /*Result*/) {
  FFetchAllThread.reset();
  ReleaseAutoClosed();
  if (FAfterFetchAll) FAfterFetchAll();
}

// --- Workers -------------------------------------------------------------------------------

namespace {

// The record set whose worker the calling thread is, if any.
thread_local const TOCIRecordSet* WorkerOf = nullptr;

// A worker's signals: a pulse as its first action, so that its starter
// resumes, and the event set as its last, also after an error, so that every
// wait for it ends. In between the thread is known as the record set's worker.
class TWorkerSignals {
public:
  TWorkerSignals(const TOCIRecordSet& RecordSet, TEvent& Event) : FEvent(Event) {
    WorkerOf = &RecordSet;
    FEvent.PulseEvent();
  }
  ~TWorkerSignals() {
    WorkerOf = nullptr;
    FEvent.SetEvent();
  }
  TWorkerSignals(const TWorkerSignals&) = delete;
  TWorkerSignals& operator=(const TWorkerSignals&) = delete;

private:
  TEvent& FEvent;
};

} // namespace

void TOCIRecordSet::StartWorker(std::unique_ptr<TOCIThread>& Worker, TThreadMethod Method,
                                TThreadCallback Callback) {
  TOCIConnection& Session = Connection();
  if (!Session.ThreadSafety()) RaiseError("Session must be Thread Safety");
  // Read before the worker can pulse: a start that comes before the wait
  // below still releases it.
  const std::uint64_t Pulses = FEvent.PulseCount();
  FEvent.ResetEvent();
  try {
    Worker = Session.RunThread(std::move(Method), std::move(Callback));
  } catch (...) {
    FEvent.SetEvent();
    throw;
  }
  FEvent.WaitForPulse(Pulses);
}

void TOCIRecordSet::ExecFetchThread() {
  TWorkerSignals Signals(*this, FEvent);
  ExecFetch();
}

void TOCIRecordSet::FetchAllThread() {
  TWorkerSignals Signals(*this, FEvent);
  FetchAllRows(true);
}

// A pulse wakes the wait as well as the end does; only the end leaves the
// event set.
void TOCIRecordSet::WaitForWorkers() {
  while (FEvent.WaitFor(0) == TWaitResult::wrTimeout)
    FEvent.WaitFor();
}

bool TOCIRecordSet::OnWorker() const {
  return WorkerOf == this;
}

void TOCIRecordSet::ReleaseAutoClosed() {
  if (FAutoClosePending.exchange(false)) ReleaseStatement();
}

// StopThread breaks the running call again until the worker has ended: a
// break that comes before the call reaches the server interrupts nothing.
// A release a stopped worker left is dropped with its completion: whoever
// stops the workers closes or runs the statement again.
void TOCIRecordSet::StopWorkers() noexcept {
  for (std::unique_ptr<TOCIThread>* Worker : {&FThread, &FFetchAllThread}) {
    if (!*Worker) continue;
    FOCIConnection->StopThread(**Worker);
    Worker->reset();
  }
  FAutoClosePending = false;
}

// --- The list ------------------------------------------------------------------------------

bool TOCIRecordSet::NextItemKnown() const {
  if (FCurrentItem) return FCurrentItem->Next != nullptr;
  return FEOF || FFirstItem != nullptr;
}

bool TOCIRecordSet::GetEOF() {
  if (!NonBlocking()) return TCRRecordSet::GetEOF();
  if (Opening()) return true;
  std::uint64_t Pulses;
  {
    TListScope Scope(*this);
    if (FListScopes > 1 || NextItemKnown()) return TCRRecordSet::GetEOF();
    Pulses = FEvent.PulseCount();
  }
  FEvent.WaitForPulse(Pulses);
  TListScope Scope(*this);
  return TCRRecordSet::GetEOF();
}

void TOCIRecordSet::GetCursorPlace(TCursorPlace& Place) {
  TData::GetCursorPlace(Place);
}

void TOCIRecordSet::GetNextRecord(void* RecBuf) {
  if (NonBlocking() && GetEOF()) return;
  TListScope Scope(*this);
  TCRRecordSet::GetNextRecord(RecBuf);
}

void TOCIRecordSet::GetPriorRecord(void* RecBuf) {
  if (Opening()) return;
  TListScope Scope(*this);
  TCRRecordSet::GetPriorRecord(RecBuf);
}

void TOCIRecordSet::GetRecord(void* RecBuf) {
  if (Opening()) return;
  TListScope Scope(*this);
  TCRRecordSet::GetRecord(RecBuf);
}

std::int32_t TOCIRecordSet::GetRecordCount() {
  if (Opening()) return 0;
  TListScope Scope(*this);
  return TCRRecordSet::GetRecordCount();
}

void TOCIRecordSet::SetRecordNo(std::int32_t Value) {
  TListScope Scope(*this);
  TCRRecordSet::SetRecordNo(Value);
}

void TOCIRecordSet::SetToBegin() {
  if (Opening()) return;
  TListScope Scope(*this);
  TCRRecordSet::SetToBegin();
}

void TOCIRecordSet::SetToEnd() {
  if (!NonBlocking()) {
    TCRRecordSet::SetToEnd();
    return;
  }
  // The base would start a fetch of all rows on a worker and not wait for it.
  if (FListScopes == 0) WaitForWorkers();
  TListScope Scope(*this);
  FetchAllRows(false);
  TMemData::SetToEnd();
}

void TOCIRecordSet::SetToBookmark(const TBookmark& Bookmark) {
  TListScope Scope(*this);
  TCRRecordSet::SetToBookmark(Bookmark);
}

void TOCIRecordSet::InsertRecord(void* RecBuf) {
  TListScope Scope(*this);
  TCRRecordSet::InsertRecord(RecBuf);
}

void TOCIRecordSet::UpdateRecord(void* RecBuf) {
  TListScope Scope(*this);
  TCRRecordSet::UpdateRecord(RecBuf);
}

void TOCIRecordSet::DeleteRecord() {
  TListScope Scope(*this);
  TCRRecordSet::DeleteRecord();
}
