// The dataset over the in-memory record store against a plain std::vector of structs
// holding the same 100,000 rows: appending, scanning, locating by key and filtering.
//
// Every dataset benchmark does its vector counterpart in the same iteration and reports
// ratio_vs_vector = time on the dataset / time on the vector, so that the figure does not
// depend on the machine. Only the work itself is timed (manual time): building the
// dataset and putting it back between iterations are not. The vector baselines also run
// as benchmarks of their own, for their absolute times.

#include "dataaccess/core/MemDS.h"
#include "dataaccess/core/MemData.h"
#include "framework/base/DateTime.h"
#include "framework/base/Variant.h"
#include "framework/data/Fields.h"

#include "bench/Ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int RowCount = 100000;
constexpr std::int32_t FilterLimit = 50000; // the filter keeps the rows below it: half of them
constexpr std::uint32_t NameSize = 21;      // 20 bytes of text and the terminating zero

struct TRow {
  std::string Name;
  std::int32_t N;
  double Amount;
  TDateTime Day;
};

// The rows both sides are filled from, made once so that neither side pays for them.
const std::vector<TRow>& SourceRows() {
  static const std::vector<TRow> Rows = [] {
    std::vector<TRow> Made;
    Made.reserve(RowCount);
    for (int i = 0; i < RowCount; ++i)
      Made.push_back({"Row " + std::to_string(i), i, i * 0.25, TDateTime(45000 + i % 3650)});
    return Made;
  }();
  return Rows;
}

// A record store with the benchmark's four fields.
class TBenchStore : public TMemData {
public:
  void InternalInitFields() override {
    AddField("NAME", dtString, NameSize, NameSize - 1);
    AddField("N", dtInteger, 4, 0);
    AddField("AMOUNT", dtFloat, 8, 0);
    AddField("DAY", dtDate, 8, 0);
  }

private:
  void AddField(const char* Name, std::uint16_t DataType, std::uint32_t Size, std::uint16_t Length) {
    auto Field = std::make_unique<TFieldDesc>();
    Field->Name = Field->ActualName = Name;
    Field->DataType = DataType;
    Field->Size = Size;
    Field->Length = Length;
    Field->FieldNo = static_cast<std::uint16_t>(Fields().Count() + 1);
    Fields().Add(std::move(Field));
  }
};

// The fixture: an open dataset over a TBenchStore, its fields at hand.
class TBenchDataSet : public TMemDataSet {
public:
  TBenchDataSet() : TMemDataSet(nullptr) {
    SetIRecordSet(std::make_unique<TBenchStore>());
    Open();
    NameField = FieldByName("NAME");
    NField = FieldByName("N");
    AmountField = FieldByName("AMOUNT");
    DayField = FieldByName("DAY");
  }

  void AppendRows() {
    for (const TRow& Row : SourceRows()) {
      Append();
      NameField->SetAsString(Row.Name);
      NField->SetAsInteger(Row.N);
      AmountField->SetAsFloat(Row.Amount);
      DayField->SetAsDateTime(Row.Day);
      Post();
    }
  }

  const TBenchStore& Store() const { return static_cast<const TBenchStore&>(*Data()); }

  TField* NameField;
  TField* NField;
  TField* AmountField;
  TField* DayField;
};

std::unique_ptr<TBenchDataSet> FilledDataSet() {
  auto DataSet = std::make_unique<TBenchDataSet>();
  DataSet->AppendRows();
  return DataSet;
}

// --- The vector's side ----------------------------------------------------------------

std::vector<TRow> AppendVector() {
  std::vector<TRow> Rows;
  for (const TRow& Row : SourceRows())
    Rows.push_back(Row);
  return Rows;
}

double ScanVector(const std::vector<TRow>& Rows) {
  double Sum = 0;
  for (const TRow& Row : Rows)
    Sum += static_cast<double>(Row.Name.size()) + Row.N + Row.Amount + Row.Day;
  return Sum;
}

bool LocateVector(const std::vector<TRow>& Rows, std::int32_t Key) {
  return std::find_if(Rows.begin(), Rows.end(), [Key](const TRow& Row) { return Row.N == Key; }) !=
         Rows.end();
}

int FilterVector(const std::vector<TRow>& Rows) {
  int Count = 0;
  for (const TRow& Row : Rows)
    if (Row.N < FilterLimit) ++Count;
  return Count;
}

// --- The dataset's side -----------------------------------------------------------------

double ScanDataSet(TBenchDataSet& DataSet) {
  double Sum = 0;
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
    Sum += static_cast<double>(DataSet.NameField->AsString().size()) + DataSet.NField->AsInteger() +
           DataSet.AmountField->AsFloat() + DataSet.DayField->AsDateTime();
  return Sum;
}

int FilterDataSet(TBenchDataSet& DataSet) {
  DataSet.SetFilter("N < " + std::to_string(FilterLimit));
  DataSet.SetFiltered(true);
  int Count = 0;
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
    ++Count;
  return Count;
}

// --- Benchmarks -------------------------------------------------------------------------
// A dataset benchmark whose answer differs from the vector's stops with an error: a
// ratio of wrong work would mislead.

void BM_DataSetAppend(benchmark::State& State) {
  // A first run of the vector pays for fresh heap pages; the vector's own benchmark
  // dilutes that over many runs, this one would not.
  benchmark::DoNotOptimize(AppendVector());
  TRatio Ratio("ratio_vs_vector");
  std::size_t StoreBytes = 0, RawBytes = 0;
  for (auto _ : State) {
    double VectorTime = Seconds([] { benchmark::DoNotOptimize(AppendVector()); });
    TBenchDataSet DataSet;
    double DataSetTime = Seconds([&] { DataSet.AppendRows(); });
    Ratio.Add(State, DataSetTime, VectorTime);
    if (DataSet.RecordCount() != RowCount) {
      State.SkipWithError("rows lost on append");
      break;
    }
    StoreBytes = DataSet.Store().BlockBytes();
    RawBytes = DataSet.Store().DataSize();
  }
  Ratio.Report(State);
  // The item blocks (item and block headers, null indicators, padding) against the
  // values alone; what malloc adds to each block is not counted.
  State.counters["store_bytes_per_row"] = static_cast<double>(StoreBytes) / RowCount;
  State.counters["raw_bytes_per_row"] = static_cast<double>(RawBytes);
  State.counters["store_vs_raw"] = static_cast<double>(StoreBytes) / RowCount / static_cast<double>(RawBytes);
}

void BM_VectorAppend(benchmark::State& State) {
  SourceRows(); // made before the clock runs
  for (auto _ : State)
    State.SetIterationTime(Seconds([] { benchmark::DoNotOptimize(AppendVector()); }));
}

void BM_DataSetScan(benchmark::State& State) {
  auto DataSet = FilledDataSet();
  const std::vector<TRow>& Rows = SourceRows();
  TRatio Ratio("ratio_vs_vector");
  for (auto _ : State) {
    double DataSetSum = 0, VectorSum = 0;
    double DataSetTime = Seconds([&] { DataSetSum = ScanDataSet(*DataSet); });
    double VectorTime = Seconds([&] { VectorSum = ScanVector(Rows); });
    Ratio.Add(State, DataSetTime, VectorTime);
    if (DataSetSum != VectorSum) {
      State.SkipWithError("the scan read other values");
      break;
    }
  }
  Ratio.Report(State);
}

void BM_VectorScan(benchmark::State& State) {
  const std::vector<TRow>& Rows = SourceRows();
  for (auto _ : State)
    State.SetIterationTime(Seconds([&] { benchmark::DoNotOptimize(ScanVector(Rows)); }));
}

void BM_DataSetLocateLast(benchmark::State& State) {
  auto DataSet = FilledDataSet();
  const std::vector<TRow>& Rows = SourceRows();
  const std::int32_t Key = RowCount - 1;
  TRatio Ratio("ratio_vs_vector");
  for (auto _ : State) {
    DataSet->First();
    bool Found = false;
    double DataSetTime = Seconds([&] { Found = DataSet->Locate("N", Variant(Key), 0); });
    double VectorTime = Seconds([&] { benchmark::DoNotOptimize(LocateVector(Rows, Key)); });
    Ratio.Add(State, DataSetTime, VectorTime);
    if (!Found || DataSet->NField->AsInteger() != Key) {
      State.SkipWithError("Locate missed the row");
      break;
    }
  }
  Ratio.Report(State);
}

void BM_VectorLocateLast(benchmark::State& State) {
  const std::vector<TRow>& Rows = SourceRows();
  for (auto _ : State)
    State.SetIterationTime(Seconds([&] { benchmark::DoNotOptimize(LocateVector(Rows, RowCount - 1)); }));
}

void BM_DataSetFilterHalf(benchmark::State& State) {
  auto DataSet = FilledDataSet();
  const std::vector<TRow>& Rows = SourceRows();
  TRatio Ratio("ratio_vs_vector");
  for (auto _ : State) {
    int DataSetCount = 0, VectorCount = 0;
    double DataSetTime = Seconds([&] { DataSetCount = FilterDataSet(*DataSet); });
    double VectorTime = Seconds([&] { VectorCount = FilterVector(Rows); });
    DataSet->SetFiltered(false);
    Ratio.Add(State, DataSetTime, VectorTime);
    if (DataSetCount != VectorCount) {
      State.SkipWithError("the filter let other rows through");
      break;
    }
  }
  Ratio.Report(State);
}

void BM_VectorFilterHalf(benchmark::State& State) {
  const std::vector<TRow>& Rows = SourceRows();
  for (auto _ : State)
    State.SetIterationTime(Seconds([&] { benchmark::DoNotOptimize(FilterVector(Rows)); }));
}

} // namespace

BENCHMARK(BM_DataSetAppend)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorAppend)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetScan)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorScan)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetLocateLast)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorLocateLast)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetFilterHalf)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorFilterHalf)->UseManualTime()->Unit(benchmark::kMillisecond);
