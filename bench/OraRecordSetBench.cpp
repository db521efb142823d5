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

#include "bench/FetchTable.h"
#include "bench/Ratio.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

using namespace FetchTable;

void RunAdmin(const std::string& Arguments) {
  if (std::system((std::string(OCI_ADMIN) + " " + Arguments + " >/dev/null").c_str()) != 0)
    throw std::runtime_error("oci-admin " + Arguments + " failed");
}

// The emulator of the build's Oracle home, loaded as the layer loads its
// client.
const TOCIEntryPoints& LoadedClient() {
  setenv("QUADRIVIO_REGISTRY", EMULATOR_HOME "/registry.reg", 1);
  InitOCI();
  return OCIEntryPoints;
}

void CreateWithAdmin(const std::string& Path, const std::string& Folder) {
  const std::string Script = Folder + "/schema.sql";
  std::ofstream(Script) << Schema << "\n";
  RunAdmin("create " + Path + " " + Script);
  RunAdmin("adduser " + Path + " " + User + " " + Password);
}

const TDatabase<TOCIEntryPoints>& Database() {
  static const TDatabase<TOCIEntryPoints> Instance(LoadedClient(), CreateWithAdmin);
  return Instance;
}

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
  const std::string& Path = Database().Path();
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
