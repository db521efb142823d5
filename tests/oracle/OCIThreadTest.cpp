// Work on worker threads of a connection: completions and errors on the main
// thread in posting order, the busy lock between threads, and stopping or
// breaking a worker in the middle of a long statement.

#include "tests/oracle/MainThreadLog.h"
#include "tests/oracle/OCISessionFixture.h"

#include "framework/win/Sync.h"

#include <barrier>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

class OCIThreadTest : public OCISessionTest {
protected:
  std::vector<std::string> LogSoFar() { return FLog.Entries(); }
  TThreadCallback Completion(const std::string& name) { return FLog.Completion(name); }
  bool PumpUntilLogged(std::size_t count) { return FLog.PumpUntilLogged(count); }

  // Executes the long query and fetches its one row on the connection.
  static void RunLongQuery(TOCIConnection& connection, TEvent* started = nullptr) {
    // The busy lock is held from handle allocation until the scope ends, so it is released on
    // every path out, including when Check throws.
    TBusyScope lock(connection);
    auto& oci = OCIEntryPoints;
    OCIStmt* statement = nullptr;
    // The statement handle comes from the shared environment handle, while errors go to this
    // connection's own error handle.
    connection.Check(
        oci.OCIHandleAlloc(hOCIEnv, reinterpret_cast<void**>(&statement), OCI_HTYPE_STMT, 0, nullptr));
    const std::string sql = OciEmuLongQuery;
    connection.Check(oci.OCIStmtPrepare(statement, connection.ErrorHandle(),
                                        reinterpret_cast<const OraText*>(sql.c_str()),
                                        static_cast<ub4>(sql.size() + 1), OCI_NTV_SYNTAX, OCI_DEFAULT));
    // The event is set after prepare and just before execute, so a waiter knows the call is about
    // to start. It cannot know that the call has already begun, which is why
    // BreakExecInterruptsTheWorkersCall keeps breaking in a loop.
    if (started) started->SetEvent();
    sword status = oci.OCIStmtExecute(connection.GetSvcCtx(), statement, connection.ErrorHandle(), 0, 0,
                                      nullptr, nullptr, OCI_DEFAULT);
    // The fetch runs only after a successful execute, so the status checked at the end is that of
    // the first call that failed.
    if (status == OCI_SUCCESS)
      status = oci.OCIStmtFetch(statement, connection.ErrorHandle(), 1, OCI_FETCH_NEXT, OCI_DEFAULT);
    // The handle is freed before Check, so a failed execute or fetch throws without leaving the
    // statement allocated.
    oci.OCIHandleFree(statement, OCI_HTYPE_STMT);
    connection.Check(status);
  }

  // Completion callbacks write to this log on the main thread, and the helpers above read from it
  // or pump until it reaches a count.
  TMainThreadLog FLog;
};

// A throwing worker logs "failed" from its completion first, then its error on the main thread.
// Pumping for one entry before starting the second worker fixes "good" as the first entry.
TEST_F(OCIThreadTest, WorkerErrorFollowsItsFailedCallbackOnTheMainThread) {
  TOCIConnection& connection = Connected();
  auto good = connection.RunThread([] {}, Completion("good"));
  ASSERT_TRUE(PumpUntilLogged(1));
  auto bad = connection.RunThread([] { throw Exception("worker broke"); }, Completion("bad"));
  ASSERT_TRUE(PumpUntilLogged(3));
  EXPECT_EQ(LogSoFar(), (std::vector<std::string>{"good succeeded", "bad failed", "error: worker broke"}));
}

// TRecordingBackend holds posted completions without running them, so all three are queued before
// RunAll delivers them. The log then shows posting order, not the order in which the workers
// finished.
TEST_F(OCIThreadTest, CompletionsArriveInPostingOrder) {
  TOCIConnection& connection = Connected();
  TRecordingBackend backend;
  auto first = connection.RunThread([] { throw Exception("first broke"); }, Completion("first"));
  ASSERT_TRUE(backend.WaitForPosted(1));
  auto second = connection.RunThread([] {}, Completion("second"));
  ASSERT_TRUE(backend.WaitForPosted(2));
  // Abort ends the worker as failed but raises nothing a handler sees, so "third" adds one entry
  // instead of two.
  auto third = connection.RunThread([] { Abort(); }, Completion("third"));
  ASSERT_TRUE(backend.WaitForPosted(3));
  backend.RunAll();
  EXPECT_EQ(LogSoFar(), (std::vector<std::string>{"first failed", "error: first broke", "second succeeded",
                                                  "third failed"}))
      << "the silent abort reaches no handler";
}

// Both workers post their completions, and neither completion runs afterwards. A stopped thread is
// stopped once, so the second StopThread has nothing to do and returns false.
TEST_F(OCIThreadTest, CompletionOfAStoppedOrDroppedWorkerIsNeverDelivered) {
  TOCIConnection& connection = Connected();
  TRecordingBackend backend;
  auto stopped = connection.RunThread([] {}, Completion("stopped"));
  ASSERT_TRUE(backend.WaitForPosted(1));
  EXPECT_TRUE(connection.StopThread(*stopped));
  EXPECT_FALSE(connection.StopThread(*stopped)) << "nothing left to stop";

  auto dropped = connection.RunThread([] { throw Exception("dropped broke"); }, Completion("dropped"));
  ASSERT_TRUE(backend.WaitForPosted(2));
  // Dropping the last handle before RunAll discards the posted "dropped" completion and its error,
  // so neither reaches the log.
  dropped.reset();
  backend.RunAll();
  EXPECT_TRUE(LogSoFar().empty());
}

// The statement has started before StopThread is called, so the stop must interrupt it. The 10 s
// bound separates a real break from waiting out the long query.
TEST_F(OCIThreadTest, StopThreadBreaksALongStatementAndWaits) {
  TOCIConnection& connection = Connected();
  TEvent started(true, false);
  auto worker = connection.RunThread([&] { RunLongQuery(connection, &started); }, Completion("long"));
  ASSERT_EQ(started.WaitFor(10000), TWaitResult::wrSignaled);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(connection.StopThread(*worker));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
  // Anything the stopped worker might have posted is drained here, so the empty log proves nothing
  // was posted, not just that nothing has run yet.
  ProcessMainThreadQueue();
  EXPECT_TRUE(LogSoFar().empty());
  EXPECT_EQ(CountRows(connection), 0) << "the connection still works";
}

// The connection is first put into a lost state, so each break StopThread sends fails. Those
// failures must not reach OnError or replace the earlier LastError.
TEST_F(OCIThreadTest, BreaksOfStopThreadThatFailAreNotReported) {
  TOCIConnection& connection = Connected();
  Inject(connection, OciEmuLoseConnection, 0);
  EXPECT_THROW(connection.Commit(), EOraError);
  ASSERT_EQ(connection.LastError(), 3113);
  int reported = 0;
  connection.OnError = [&](Exception&, bool&) { ++reported; };
  // Long enough for several breaks, each failing on the lost connection.
  auto worker = connection.RunThread([] { std::this_thread::sleep_for(300ms); }, Completion("worker"));
  EXPECT_TRUE(connection.StopThread(*worker));
  EXPECT_EQ(reported, 0);
  EXPECT_EQ(connection.LastError(), 3113);
  EXPECT_TRUE(connection.GetConnected());
  // OnError captures the local counter by reference, so it is cleared before the counter goes out
  // of scope.
  connection.OnError = nullptr;
}

TEST_F(OCIThreadTest, BreakExecInterruptsTheWorkersCall) {
  TOCIConnection& connection = Connected();
  TEvent started(true, false);
  auto worker = connection.RunThread([&] { RunLongQuery(connection, &started); }, Completion("long"));
  ASSERT_EQ(started.WaitFor(10000), TWaitResult::wrSignaled);
  // A break that comes before the statement runs finds nothing to interrupt.
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       LogSoFar().empty() && std::chrono::steady_clock::now() < deadline;) {
    connection.BreakExec();
    std::this_thread::sleep_for(20ms);
    ProcessMainThreadQueue();
  }
  ASSERT_TRUE(PumpUntilLogged(2));
  EXPECT_EQ(LogSoFar(), (std::vector<std::string>{
                            "long failed", "error: ORA-01013: user requested cancel of current operation"}));
  EXPECT_EQ(connection.LastError(), 1013);
}

// Each pass runs on a fresh connection. The main thread takes the lock twice, then lets the second
// thread try it. With ThreadSafety on, the second thread must still be outside after 200 ms; with
// it off, it must get in.
TEST_F(OCIThreadTest, BusyLockSerialisesThreadsWhileThreadSafetyIsOn) {
  for (bool threadSafety : {true, false}) {
    TOCIConnection& connection = NewConnection();
    connection.SetProp(prThreadSafety, threadSafety);
    TEvent firstInside(true, false);
    TEvent secondInside(true, false);
    connection.Busy();
    connection.Busy(); // its holder may take it again
    std::thread second([&] {
      firstInside.WaitFor();
      connection.Busy();
      secondInside.SetEvent();
      connection.Release();
    });
    firstInside.SetEvent();
    // Getting in may take any time; staying out is checked for a short while.
    const TWaitResult entered = secondInside.WaitFor(threadSafety ? 200 : 10000);
    // The lock is released as many times as it was taken, and before the join; otherwise a second
    // thread still blocked in Busy would never finish and join would hang.
    connection.Release();
    connection.Release();
    second.join();
    EXPECT_EQ(entered, threadSafety ? TWaitResult::wrTimeout : TWaitResult::wrSignaled)
        << "ThreadSafety " << threadSafety;
  }
}

TEST_F(OCIThreadTest, CommitWaitsForTheBusyLockAndRollbackDoesNot) {
  // Each case pairs a member-function pointer with whether that call must block while another
  // thread holds the busy lock.
  struct TCase {
    const char* Name;
    void (TOCIConnection::*Action)();
    bool Waits;
  };
  TOCIConnection& connection = Connected();
  for (const TCase& c : {TCase{"Commit", &TOCIConnection::Commit, true},
                         TCase{"Rollback", &TOCIConnection::Rollback, false}}) {
    TEvent held(true, false);
    TEvent release(true, false);
    TEvent done(true, false);
    // The holder keeps the lock until release is set. That happens only after the caller's
    // progress is measured, so a waiting Commit is seen as a 200 ms timeout.
    std::thread holder([&] {
      connection.Busy();
      held.SetEvent();
      release.WaitFor();
      connection.Release();
    });
    held.WaitFor();
    std::thread caller([&] {
      EXPECT_NO_THROW((connection.*c.Action)()) << c.Name;
      done.SetEvent();
    });
    // Waiting is checked for a short while; getting through may take any time.
    const TWaitResult whileHeld = done.WaitFor(c.Waits ? 200 : 10000);
    release.SetEvent();
    // Joining the holder first lets a blocked Commit through before the caller is joined.
    holder.join();
    caller.join();
    EXPECT_EQ(whileHeld, c.Waits ? TWaitResult::wrTimeout : TWaitResult::wrSignaled) << c.Name;
  }
}

// Each thread reads a failed call's error from its own error handle: with one
// handle for all, a call on the other thread would clear or overwrite the
// error between the failure and its lookup.
TEST_F(OCIThreadTest, ConnectionsFailingOnTwoThreadsAtOnceEachSeeTheirOwnError) {
  struct TCase {
    const char* Sql;
    int Number;
    const char* Text;
  };
  const TCase cases[] = {
      {"SELECT * FROM NADA", 942, "ORA-00942: table or view does not exist"},
      {"SELECT CODIGO FROM SETORES WHERE", 936, "ORA-00936: missing expression"},
  };
  // Each thread stops at its first wrong error, or after 300 rounds. The barrier makes both
  // threads call Exec at the same moment every round.
  constexpr int Rounds = 300;
  TOCIConnection* connections[] = {&Connected(), &Connected()};
  std::barrier together(2);
  // Each thread writes only its own entry, and an empty entry means every round gave the expected
  // number and text.
  std::string seen[2];
  auto run = [&](int i) {
    for (int round = 0; round < Rounds && seen[i].empty(); ++round) {
      together.arrive_and_wait();
      try {
        Exec(*connections[i], cases[i].Sql);
        seen[i] = "no error";
      } catch (const EOraError& e) {
        if (e.ErrorCode() != cases[i].Number || e.Message() != cases[i].Text)
          seen[i] =
              "round " + std::to_string(round) + ": " + std::to_string(e.ErrorCode()) + " " + e.Message();
      }
    }
    // The other thread must not wait for a round that will never come.
    together.arrive_and_drop();
  };
  std::thread first(run, 0);
  std::thread second(run, 1);
  first.join();
  second.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(seen[i], "") << cases[i].Sql;
    // LastError is checked per connection, so each connection must keep the error of its own last
    // failure.
    EXPECT_EQ(connections[i]->LastError(), cases[i].Number) << cases[i].Sql;
  }
}

} // namespace
