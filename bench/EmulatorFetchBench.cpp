// Fetching 100,000 rows of 10 columns through the emulator's OCI calls, as the
// Oracle layer fetches them (defines with array-of-struct skips, block fetches
// of 25 and of 1,000 rows), against a bare sqlite3_step loop over the same
// database file that reads all 10 columns: the floor of the embedded engine.
//
// Each benchmark runs the bare loop in the same iteration and reports
// ratio_vs_sqlite = time through OCI / time of the bare loop. Only the query and
// its fetch are timed; building the database is not.

#include "oci-emulator/admin/Admin.h"
#include "oci-emulator/oci/OciExports.h"

#include "bench/FetchTable.h"
#include "bench/Ratio.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace {

using namespace FetchTable;

// The emulator's exports, linked into this program, under the names the
// shared fetch code calls.
struct TEmulatorCalls {
  OCIErrorGet_t* OCIErrorGet = ::OCIErrorGet;
  OCIEnvCreate_t* OCIEnvCreate = ::OCIEnvCreate;
  OCIHandleAlloc_t* OCIHandleAlloc = ::OCIHandleAlloc;
  OCIHandleFree_t* OCIHandleFree = ::OCIHandleFree;
  OCIServerAttach_t* OCIServerAttach = ::OCIServerAttach;
  OCIServerDetach_t* OCIServerDetach = ::OCIServerDetach;
  OCIAttrSet_t* OCIAttrSet = ::OCIAttrSet;
  OCIAttrGet_t* OCIAttrGet = ::OCIAttrGet;
  OCISessionBegin_t* OCISessionBegin = ::OCISessionBegin;
  OCISessionEnd_t* OCISessionEnd = ::OCISessionEnd;
  OCIStmtPrepare_t* OCIStmtPrepare = ::OCIStmtPrepare;
  OCIBindByName_t* OCIBindByName = ::OCIBindByName;
  OCIStmtExecute_t* OCIStmtExecute = ::OCIStmtExecute;
  OCITransCommit_t* OCITransCommit = ::OCITransCommit;
  OCIDefineByPos_t* OCIDefineByPos = ::OCIDefineByPos;
  OCIDefineArrayOfStruct_t* OCIDefineArrayOfStruct = ::OCIDefineArrayOfStruct;
  OCIStmtFetch_t* OCIStmtFetch = ::OCIStmtFetch;
};

const TEmulatorCalls Emulator;

const TDatabase<TEmulatorCalls>& Database() {
  static const TDatabase<TEmulatorCalls> Instance(Emulator, [](const std::string& Path, const std::string&) {
    CreateDatabase(Path, Schema);
    AddAccount(Path, User, Password);
  });
  return Instance;
}

void FetchBenchmark(benchmark::State& State, ub4 BlockRows) {
  TSession<TEmulatorCalls> Session(Emulator, Database().Path());
  sqlite3* Db = nullptr;
  sqlite3_open_v2(Database().Path().c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
  TRatio Ratio("ratio_vs_sqlite");
  for (auto _ : State) {
    int OciRows = 0, SqliteRows = 0;
    std::int64_t OciSum = 0, SqliteSum = 0;
    const double OciTime = Seconds([&] { OciSum = FetchThroughOci(Session, BlockRows, OciRows); });
    const double SqliteTime = Seconds([&] { SqliteSum = FetchThroughSqlite(Db, SqliteRows); });
    if (OciRows != RowCount || SqliteRows != RowCount || OciSum != SqliteSum) {
      State.SkipWithError("the two fetches disagree");
      break;
    }
    Ratio.Add(State, OciTime, SqliteTime);
  }
  Ratio.Report(State);
  sqlite3_close(Db);
}

void BM_EmulatorFetch25(benchmark::State& State) {
  FetchBenchmark(State, 25);
}
void BM_EmulatorFetch1000(benchmark::State& State) {
  FetchBenchmark(State, 1000);
}

void BM_SqliteStep(benchmark::State& State) {
  sqlite3* Db = nullptr;
  sqlite3_open_v2(Database().Path().c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : State) {
    int Rows = 0;
    State.SetIterationTime(Seconds([&] { benchmark::DoNotOptimize(FetchThroughSqlite(Db, Rows)); }));
  }
  sqlite3_close(Db);
}

} // namespace

BENCHMARK(BM_EmulatorFetch25)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmulatorFetch1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteStep)->UseManualTime()->Unit(benchmark::kMillisecond);
