// Non-blocking commands and record sets: executes, opens and fetches of all
// rows on workers of the connection, their completions and errors on the main
// thread, breaks, and closing or destroying while a worker runs.

#include "tests/oracle/MainThreadLog.h"
#include "tests/oracle/OCIRecordSetFixture.h"

#include "dataaccess/oracle/OraClassesCommand.h"
#include "dataaccess/oracle/OraClassesParam.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TLog = std::vector<std::string>;

// A query the client streams for as long as it is fetched: every row of a
// cross join of twenty copies of a three-row view.
std::string EndlessQuery() {
  std::string Sql = OciEmuLongQuery;
  Sql.replace(Sql.find("COUNT(*)"), 8, "V1.VERSION");
  return Sql;
}

// Breaks that reach no call, as a break does that comes between two calls:
// the client's break entries are replaced while this lives, and count the
// breaks they are given. From the Limit-th on, breaks reach the server again,
// so that a worker that goes on after its stop still ends.
class TMissedBreaks {
public:
  static constexpr int Limit = 100; // StopThread breaks every 100 ms: 10 s

  TMissedBreaks() {
    FCount = 0;
    FSavedOCI7 = std::exchange(OCIEntryPoints.obreak, &BreakOCI7);
    FSavedOCI8 = std::exchange(OCIEntryPoints.OCIBreak, &BreakOCI8);
  }
  ~TMissedBreaks() {
    OCIEntryPoints.obreak = FSavedOCI7;
    OCIEntryPoints.OCIBreak = FSavedOCI8;
  }
  TMissedBreaks(const TMissedBreaks&) = delete;
  TMissedBreaks& operator=(const TMissedBreaks&) = delete;

  static int Count() { return FCount; }

private:
  static sword BreakOCI7(Lda_Def* Lda) { return ++FCount < Limit ? OCI_SUCCESS : FSavedOCI7(Lda); }
  static sword BreakOCI8(void* Handle, OCIError* Error) {
    return ++FCount < Limit ? OCI_SUCCESS : FSavedOCI8(Handle, Error);
  }

  static inline std::atomic<int> FCount{0};
  static inline obreak_t* FSavedOCI7 = nullptr;
  static inline OCIBreak_t* FSavedOCI8 = nullptr;
};

class NonBlockingTest : public RecordSetTest {
protected:
  // A non-blocking command whose AfterExecute logs "<Name> succeeded" or
  // "<Name> failed" into Log (the fixture's by default).
  std::unique_ptr<TOCICommand> NewCommand(const std::string& Sql, const std::string& Name,
                                          TMainThreadLog* Log = nullptr) {
    std::unique_ptr<TOCICommand> Command(static_cast<TOCICommand*>(FConnection->CreateCommand().release()));
    Command->SetSQL(Sql);
    Command->SetProp(prNonBlocking, true);
    Command->SetEventProp(prAfterExecute, (Log ? *Log : FLog).Completion(Name));
    return Command;
  }

  // The connection's own non-blocking record set, its completions logged
  // into Log (the fixture's by default) as "open succeeded", "open failed"
  // and "fetched all". A class derived from it would have to stop the workers
  // in its own destructor, before its own parts go.
  std::unique_ptr<TOCIRecordSet> NewRecordSet(const std::string& Sql, int FetchRows = 25,
                                              bool FetchAll = false, TMainThreadLog* Log = nullptr) {
    TMainThreadLog& Into = Log ? *Log : FLog;
    std::unique_ptr<TOCIRecordSet> RecordSet(
        static_cast<TOCIRecordSet*>(FConnection->CreateRecordSet().release()));
    RecordSet->SetSQL(Sql);
    RecordSet->SetProp(prFetchRows, std::int32_t{FetchRows});
    RecordSet->GetCommand()->SetProp(prNonBlocking, true);
    RecordSet->SetProp(prFetchAll, FetchAll);
    RecordSet->SetEventProp(prAfterExecFetch, Into.Completion("open"));
    RecordSet->SetEventProp(prAfterFetchAll, [&Into] { Into.Log("fetched all"); });
    return RecordSet;
  }

  // Breaks until the execute has ended: a break that comes before the
  // statement reaches the server finds nothing to interrupt.
  void BreakUntilLogged(TOCICommand& Command, std::size_t Count) {
    for (auto Deadline = std::chrono::steady_clock::now() + 10s;
         FLog.Entries().size() < Count && std::chrono::steady_clock::now() < Deadline;) {
      Command.BreakExec();
      std::this_thread::sleep_for(20ms);
      ProcessMainThreadQueue();
    }
  }

  // What the main thread sees of a command while its workers run.
  struct TWatch {
    std::vector<std::uint8_t> States;
    std::vector<std::int32_t> Rows;
    std::vector<bool> RecordSetPrepared;
  };

  // Reads the command, and the record set when given, as a dataset does
  // while a worker may be running (the state, the row count, whether the
  // record set is prepared) until Log holds Count entries. Under TSan, a field the worker
  // changes without publishing it to the main thread shows here.
  static TWatch WatchUntilLogged(TCRCommand& Command, TMainThreadLog& Log, std::size_t Count,
                                 const TOCIRecordSet* RecordSet = nullptr) {
    TWatch Watch;
    for (auto Deadline = std::chrono::steady_clock::now() + 30s;
         Log.Entries().size() < Count && std::chrono::steady_clock::now() < Deadline;) {
      Watch.States.push_back(Command.GetCursorState());
      if (RecordSet) Watch.RecordSetPrepared.push_back(RecordSet->Prepared());
      TPropValue Rows;
      Command.GetProp(prRowsProcessed, Rows);
      Watch.Rows.push_back(Rows.AsInteger());
      ProcessMainThreadQueue();
    }
    return Watch;
  }

  TMainThreadLog FLog;
};

// --- Command --------------------------------------------------------------------------------

TEST_P(NonBlockingTest, ExecuteEndsOnTheMainThreadAndTheCommandRunsAgain) {
  struct TCase {
    const char* Sql;
    TLog Expected;
    int Rows; // in SETORES afterwards
  };
  const TCase Cases[] = {
      {"INSERT INTO SETORES VALUES (7, 'Sete')", {"insert succeeded", "insert succeeded"}, 2},
      {"INSERT INTO NADA VALUES (7)",
       {"insert failed", "error: ORA-00942: table or view does not exist", "insert failed",
        "error: ORA-00942: table or view does not exist"},
       0},
  };
  for (const TCase& Case : Cases) {
    Exec(*FConnection, "DELETE FROM SETORES");
    TMainThreadLog Log;
    auto Command = NewCommand(Case.Sql, "insert", &Log);
    for (std::size_t Round = 1; Round <= 2; ++Round) {
      Command->Execute(1);
      ASSERT_TRUE(Log.PumpUntilLogged(Case.Expected.size() * Round / 2)) << Case.Sql;
    }
    EXPECT_EQ(Log.Entries(), Case.Expected) << Case.Sql;
    EXPECT_EQ(CountRows(*FConnection), Case.Rows) << Case.Sql << ": committed by the worker";
    EXPECT_EQ(Command->GetCursorState(), csInactive) << Case.Sql;
  }
}

TEST_P(NonBlockingTest, BreakInterruptsTheWorkersExecute) {
  auto Command = NewCommand(OciEmuLongQuery, "long");
  Command->Execute(1);
  BreakUntilLogged(*Command, 2);
  EXPECT_EQ(FLog.Entries(),
            (TLog{"long failed", "error: ORA-01013: user requested cancel of current operation"}));
  EXPECT_EQ(CountRows(*FConnection), 0) << "the connection still works";
}

TEST_P(NonBlockingTest, CompletionsRunOnTheMainThreadInTheOrderTheWorkersEnded) {
  TRecordingBackend Backend;
  auto First = NewCommand("INSERT INTO SETORES VALUES (1, 'Um')", "first");
  auto Second = NewCommand("INSERT INTO NADA VALUES (2)", "second");
  auto Third = NewCommand("INSERT INTO SETORES VALUES (3, 'Tres')", "third");
  std::size_t Posted = 0;
  for (TOCICommand* Command : {First.get(), Second.get(), Third.get()}) {
    Command->Execute(1);
    ASSERT_TRUE(Backend.WaitForPosted(++Posted));
  }
  EXPECT_TRUE(FLog.Entries().empty()) << "nothing runs before the main thread takes it";
  Backend.RunAll();
  EXPECT_EQ(FLog.Entries(), (TLog{"first succeeded", "second failed",
                                  "error: ORA-00942: table or view does not exist", "third succeeded"}));
}

TEST_P(NonBlockingTest, WorkersNeedAThreadSafeSession) {
  FConnection->SetProp(prThreadSafety, false);
  auto Command = NewCommand("INSERT INTO SETORES VALUES (1, 'Um')", "insert");
  EXPECT_EQ(PlainMessageOf([&] { Command->Execute(1); }), "Session must be Thread Safety");
  EXPECT_EQ(FLog.Entries(), TLog{"insert failed"}) << "the end handler hears of it first";

  auto RecordSet = NewRecordSet("SELECT CODIGO FROM SETORES");
  EXPECT_EQ(PlainMessageOf([&] { RecordSet->Open(); }), "Session must be Thread Safety");
  ProcessMainThreadQueue();
  EXPECT_EQ(FLog.Entries(), TLog{"insert failed"}) << "no worker ran";
  EXPECT_EQ(CountRows(*FConnection), 0);
  FConnection->SetProp(prThreadSafety, true);
}

TEST_P(NonBlockingTest, DestroyingACommandStopsItsWorker) {
  auto Command = NewCommand(OciEmuLongQuery, "long");
  Command->Execute(1);
  const auto Begin = std::chrono::steady_clock::now();
  Command.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - Begin, 10s);
  ProcessMainThreadQueue();
  EXPECT_TRUE(FLog.Entries().empty()) << "a stopped worker's completion is dropped";
  EXPECT_EQ(CountRows(*FConnection), 0);
}

TEST_P(NonBlockingTest, BackgroundExecuteCountsItsRowsForTheMainThread) {
  auto Command = NewCommand("INSERT INTO SETORES VALUES (1, 'Um')", "insert");
  Command->Execute(1);
  WatchUntilLogged(*Command, FLog, 1);
  EXPECT_EQ(FLog.Entries(), TLog{"insert succeeded"});
  TPropValue Rows;
  Command->GetProp(prRowsProcessed, Rows);
  EXPECT_EQ(Rows.AsInteger(), 1);
  EXPECT_EQ(CountRows(*FConnection), 1);
}

// --- Record set -----------------------------------------------------------------------------

TEST_P(NonBlockingTest, BackgroundOpenShowsItsFirstBlockOnceItHasEnded) {
  AddRows(60);
  auto RecordSet = NewRecordSet("SELECT CODIGO FROM SETORES ORDER BY CODIGO");
  RecordSet->Open();
  // Until its completion runs on the main thread, the open shows nothing.
  EXPECT_TRUE(RecordSet->GetEOF());
  EXPECT_EQ(RecordSet->GetRecordCount(), 0);
  ASSERT_TRUE(FLog.PumpUntilLogged(1));
  EXPECT_EQ(FLog.Entries(), TLog{"open succeeded"});
  EXPECT_EQ(RecordSet->GetRecordCount(), 25) << "the worker fetched the first block";
  EXPECT_FALSE(RecordSet->GetEOF());
  TRecBuf Record(*RecordSet);
  RecordSet->GetRecord(Record.Get());
  EXPECT_EQ(IntegerOf(*RecordSet, Record.Get(), 1), 1) << "navigation starts at the first row";
  EXPECT_EQ(Walk(*RecordSet), Range(1, 60)) << "further blocks come on the main thread";
}

TEST_P(NonBlockingTest, BackgroundOpenThatFailsReportsAfterItsEndHandler) {
  AddRows(3);
  FConnection->Commit();
  // Rows another session has changed: the describe passes, the execute fails.
  TOCIConnection& Other = Connected();
  Exec(Other, "UPDATE SETORES SET NOME = 'Outro'");
  auto RecordSet = NewRecordSet("SELECT CODIGO FROM SETORES ORDER BY CODIGO FOR UPDATE NOWAIT");
  RecordSet->Open();
  ASSERT_TRUE(FLog.PumpUntilLogged(2));
  const TLog Entries = FLog.Entries();
  EXPECT_EQ(Entries[0], "open failed");
  EXPECT_EQ(Entries[1].rfind("error: ORA-00054: resource busy", 0), 0u) << Entries[1];
  RecordSet->Close();
  Other.Rollback();
  RecordSet->Open();
  ASSERT_TRUE(FLog.PumpUntilLogged(3));
  EXPECT_EQ(Walk(*RecordSet), Range(1, 3)) << "the record set opens again";
}

// The main thread reads while the worker links: under TSan this is where a
// list shared without its lock shows.
TEST_P(NonBlockingTest, FetchOfAllRowsInTheBackgroundWhileTheMainThreadReads) {
  struct TCase {
    const char* Name;
    bool ToEnd; // SetToEnd, then back from the last row
  };
  AddRows(300);
  for (const TCase& Case : {TCase{"walk", false}, TCase{"to the end", true}}) {
    TMainThreadLog Log;
    auto RecordSet = NewRecordSet("SELECT CODIGO FROM SETORES ORDER BY CODIGO", 7, true, &Log);
    RecordSet->Open();
    ASSERT_TRUE(Log.PumpUntilLogged(1)) << Case.Name;
    if (Case.ToEnd) {
      RecordSet->SetToEnd();
      EXPECT_EQ(RecordSet->GetRecordCount(), 300) << Case.Name;
      TRecBuf Record(*RecordSet);
      RecordSet->GetPriorRecord(Record.Get());
      EXPECT_EQ(IntegerOf(*RecordSet, Record.Get(), 1), 300) << Case.Name;
    } else {
      EXPECT_EQ(Walk(*RecordSet), Range(1, 300)) << Case.Name;
    }
    ASSERT_TRUE(Log.PumpUntilLogged(2)) << Case.Name;
    EXPECT_EQ(Log.Entries(), (TLog{"open succeeded", "fetched all"})) << Case.Name;
    EXPECT_EQ(RecordSet->GetRecordCount(), 300) << Case.Name;
  }
}

// Fields kept from an earlier open (no describe at the open) leave the block's
// execute and the switch to its cursor to the open's worker, while the main
// thread reads the state through whichever cursor the command works on.
TEST_P(NonBlockingTest, BackgroundOpenSwitchesToTheBlocksCursor) {
  AddRows(30);
  TMainThreadLog Log;
  auto RecordSet =
      NewRecordSet("BEGIN OPEN :C FOR SELECT CODIGO FROM SETORES ORDER BY CODIGO; END;", 25, false, &Log);
  TCRCommand& Command = *RecordSet->GetCommand();
  auto& Cursor = static_cast<TOraParamDesc&>(*Command.FindParam("C"));
  Cursor.SetDataType(dtCursor);
  Cursor.SetParamType(ptOutput);
  Command.SetProp(prNonBlocking, false);
  RecordSet->Open();
  RecordSet->AutoInitFields = false;
  RecordSet->Close();
  Command.SetProp(prNonBlocking, true);

  RecordSet->Open();
  const TWatch Watch = WatchUntilLogged(Command, Log, 2, RecordSet.get());
  EXPECT_EQ(Log.Entries(), (TLog{"open succeeded", "open succeeded"}));
  EXPECT_EQ(std::count(Watch.States.begin(), Watch.States.end(), csInactive), 0) << "the open never looked closed";
  EXPECT_EQ(RecordSet->OCICommand()->CursorRef(), Cursor.GetCursor()) << "the rows come from the block's cursor";
  EXPECT_EQ(Walk(*RecordSet), Range(1, 30));
}

// The row count grows under the main thread's eyes; with AutoClose the
// statement the worker fetched to its end is released by the completion, so
// that the main thread sees the record set prepared until then.
TEST_P(NonBlockingTest, BackgroundFetchOfAllRowsCountsThemAndReleasesOnCompletion) {
  // 3^8 rows of a cross join: long enough for the main thread to read in.
  std::string Sql = EndlessQuery();
  Sql.erase(Sql.find(", PRODUCT_COMPONENT_VERSION V9"));
  constexpr int RowCount = 6561;
  for (const bool AutoClose : {false, true}) {
    SCOPED_TRACE(AutoClose ? "AutoClose" : "kept open");
    TMainThreadLog Log;
    auto RecordSet = NewRecordSet(Sql, 25, true, &Log);
    RecordSet->SetProp(prAutoClose, AutoClose);
    RecordSet->Open();
    TCRCommand& Command = *RecordSet->GetCommand();
    const TWatch Watch = WatchUntilLogged(Command, Log, 2, RecordSet.get());
    EXPECT_EQ(Log.Entries(), (TLog{"open succeeded", "fetched all"}));
    EXPECT_TRUE(std::is_sorted(Watch.Rows.begin(), Watch.Rows.end())) << "the row count never went back";
    EXPECT_EQ(std::count(Watch.RecordSetPrepared.begin(), Watch.RecordSetPrepared.end(), false), 0)
        << "the release came with the completion";
    TPropValue Rows;
    Command.GetProp(prRowsProcessed, Rows);
    EXPECT_EQ(Rows.AsInteger(), RowCount);
    EXPECT_EQ(RecordSet->GetRecordCount(), RowCount);
    EXPECT_EQ(RecordSet->Prepared(), !AutoClose);
    EXPECT_EQ(Command.GetCursorState(), AutoClose ? csInactive : csFetched);
  }
}

TEST_P(NonBlockingTest, CloseAndDestructionStopARunningWorker) {
  // The open's worker fetches a first block longer than the test waits for.
  struct TCase {
    const char* Name;
    int FetchRows;
    bool FetchAll;
    bool Destroy;
  };
  const TCase Cases[] = {
      {"close during the open", 100000, false, false},
      {"destroy during the open", 100000, false, true},
      {"close during the fetch of all rows", 25, true, false},
      {"destroy during the fetch of all rows", 25, true, true},
  };
  AddRows(3);
  for (const TCase& Case : Cases) {
    TMainThreadLog Log;
    auto RecordSet = NewRecordSet(EndlessQuery(), Case.FetchRows, Case.FetchAll, &Log);
    RecordSet->Open();
    std::size_t Delivered = 0;
    if (Case.FetchAll) {
      ASSERT_TRUE(Log.PumpUntilLogged(1)) << Case.Name;
      Delivered = 1;
      // Let the worker get well into the rows.
      for (auto Deadline = std::chrono::steady_clock::now() + 10s;
           RecordSet->GetRecordCount() < 1000 && std::chrono::steady_clock::now() < Deadline;)
        std::this_thread::sleep_for(1ms);
    }
    const auto Begin = std::chrono::steady_clock::now();
    if (Case.Destroy) {
      RecordSet.reset();
    } else {
      RecordSet->Close();
      EXPECT_FALSE(RecordSet->Active()) << Case.Name;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - Begin, 10s) << Case.Name;
    ProcessMainThreadQueue();
    EXPECT_EQ(Log.Entries().size(), Delivered) << Case.Name << ": a stopped worker's completion is dropped";
    if (RecordSet) {
      RecordSet->SetSQL("SELECT CODIGO FROM SETORES ORDER BY CODIGO");
      RecordSet->Open();
      ASSERT_TRUE(Log.PumpUntilLogged(Delivered + 1)) << Case.Name;
      EXPECT_EQ(Walk(*RecordSet), Range(1, 3)) << Case.Name << ": the record set opens again";
    }
    EXPECT_EQ(CountRows(*FConnection), 3) << Case.Name << ": the connection still works";
  }
}

// However the breaks fall, a worker fetching every row ends once stopped:
// each of its fetches is a call of its own, and none may be running when a
// break comes.
TEST_P(NonBlockingTest, AStoppedFetchOfAllRowsEndsEvenWhenEveryBreakMisses) {
  TMissedBreaks Breaks;
  auto RecordSet = NewRecordSet(EndlessQuery(), 25, true);
  RecordSet->Open();
  ASSERT_TRUE(FLog.PumpUntilLogged(1));
  RecordSet->Close();
  EXPECT_LT(Breaks.Count(), TMissedBreaks::Limit) << "the worker ended without a break reaching it";
  ProcessMainThreadQueue();
  EXPECT_EQ(FLog.Entries(), TLog{"open succeeded"}) << "a stopped worker's completion is dropped";
  EXPECT_EQ(CountRows(*FConnection), 0) << "the connection still works";
}

INSTANTIATE_TEST_SUITE_P(CallRoads, NonBlockingTest, ::testing::ValuesIn(AllCallRoads), CallRoadName);

} // namespace
