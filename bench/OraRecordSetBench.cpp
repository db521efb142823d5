// The Oracle layer's record set opening the fetch table's query (100,000
// rows of 10 columns, FetchTable.h) and moving through every row as a dataset
// does, at FetchRows 25 and 1,000, against the raw OCI fetch loop over the
// same rows in blocks of the same size, through the same client library:
// the emulator the layer loaded from the build's Oracle home.
//
// Each iteration runs both; ratio_vs_raw_oci = time through the record set /
// time of the raw loop. Only the open, the fetch and the close are timed.

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraClassesRecordSet.h"

#include "bench/LayerDatabase.h"
#include "bench/Ratio.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using namespace FetchTable;

// Every row through the record set, each copied into a record buffer as the
// dataset's moves copy it; the checksum of FetchTable.h.
std::int64_t FetchThroughRecordSet(TOCIConnection& Connection, int FetchRows, int& Rows) {
  TOCIRecordSet RecordSet;
  RecordSet.SetConnection(&Connection);
  RecordSet.SetSQL(Query);
  RecordSet.SetProp(prFetchRows, std::int32_t{FetchRows});
  RecordSet.Open();
  const TFieldDesc& Changed = *RecordSet.FieldByName("ALTERADO");
  TRecBuf Record(RecordSet);
  std::int64_t Sum = 0;
  Rows = 0;
  for (;;) {
    RecordSet.GetNextRecord(Record.Get());
    if (RecordSet.GetEOF()) break;
    std::int32_t Id = 0;
    char Name[41] = {};
    bool IsBlank = false;
    RecordSet.GetField(1, Record.Get(), &Id, IsBlank);
    RecordSet.GetField(5, Record.Get(), Name, IsBlank);
    const auto Day = static_cast<unsigned char>(Record.Bytes()[Changed.Offset + 3]);
    Sum += RowChecksum(Id, Name[0], Day);
    ++Rows;
  }
  RecordSet.Close();
  return Sum;
}

void RecordSetBenchmark(benchmark::State& State, int FetchRows) {
  const std::string& Path = LayerDatabase().Path();
  TSession<TOCIEntryPoints> Raw(OCIEntryPoints, Path);
  TOCIConnection Connection;
  Connection.SetUsername(User);
  Connection.SetPassword(Password);
  Connection.SetServer(Path);
  Connection.Connect("");
  TRatio Ratio("ratio_vs_raw_oci");
  for (auto _ : State) {
    int SetRows = 0, RawRows = 0;
    std::int64_t SetSum = 0, RawSum = 0;
    const double SetTime = Seconds([&] { SetSum = FetchThroughRecordSet(Connection, FetchRows, SetRows); });
    const double RawTime =
        Seconds([&] { RawSum = FetchThroughOci(Raw, static_cast<ub4>(FetchRows), RawRows); });
    if (SetRows != RowCount || RawRows != RowCount || SetSum != RawSum) {
      State.SkipWithError("the two fetches disagree");
      break;
    }
    Ratio.Add(State, SetTime, RawTime);
  }
  Ratio.Report(State);
  Connection.Disconnect();
}

void BM_RecordSetFetch25(benchmark::State& State) {
  RecordSetBenchmark(State, 25);
}
void BM_RecordSetFetch1000(benchmark::State& State) {
  RecordSetBenchmark(State, 1000);
}

} // namespace

BENCHMARK(BM_RecordSetFetch25)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordSetFetch1000)->UseManualTime()->Unit(benchmark::kMillisecond);
