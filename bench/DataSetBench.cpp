// The dataset over the in-memory record store against a plain std::vector of structs
// holding the same 100,000 rows: appending, scanning, locating by key and filtering.
//
// Every dataset benchmark does its vector counterpart in the same iteration and reports
// ratio_vs_vector = time on the dataset / time on the vector, so that the figure does not
// depend on the machine. Only the work itself is timed (manual time): building the
// dataset and putting it back between iterations are not. The vector baselines also run
// as benchmarks of their own, for their absolute times. Parts of the work (the store's
// part of Append, the scan's walk and its reads) are timed apart at the end.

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

// The current record's four values, summed as ScanVector sums a row.
double RecordSum(TBenchDataSet& DataSet) {
  return static_cast<double>(DataSet.NameField->AsString().size()) + DataSet.NField->AsInteger() +
         DataSet.AmountField->AsFloat() + DataSet.DayField->AsDateTime();
}

double ScanDataSet(TBenchDataSet& DataSet) {
  double Sum = 0;
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
    Sum += RecordSum(DataSet);
  return Sum;
}

// The record store's part of appending the rows, as the dataset's Append and Post call it:
// a record initialised, its four values put (the date in the store's milliseconds) and
// the record added after the last.
void AppendToStore(TBenchStore& Store) {
  void* RecBuf = nullptr;
  Store.AllocRecBuf(RecBuf);
  for (const TRow& Row : SourceRows()) {
    Store.InitRecord(RecBuf);
    char Name[NameSize] = {};
    Row.Name.copy(Name, NameSize - 1);
    const double Day = DateTimeToMSecs(Row.Day);
    Store.PutField(1, RecBuf, Name);
    Store.PutField(2, RecBuf, &Row.N);
    Store.PutField(3, RecBuf, &Row.Amount);
    Store.PutField(4, RecBuf, &Day);
    Store.AppendRecord(RecBuf);
  }
  Store.FreeRecBuf(RecBuf);
}

// The scan's walk without its reads, and its reads without the walk (the first record's,
// as many times as there are rows).
int WalkDataSet(TBenchDataSet& DataSet) {
  int Count = 0;
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
    ++Count;
  return Count;
}

double ReadFirstRecord(TBenchDataSet& DataSet) {
  DataSet.First();
  double Sum = 0;
  for (int i = 0; i < RowCount; ++i)
    Sum += RecordSum(DataSet);
  return Sum;
}

int FilterDataSet(TBenchDataSet& DataSet) {
  DataSet.SetFilter("N < " + std::to_string(FilterLimit));
  DataSet.SetFiltered(true);
  return WalkDataSet(DataSet);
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

// Parts of the work, each against the vector doing the whole of it: the store's part of
// Append, and the scan's walk and reads apart. A part that alone takes more than its
// whole's goal shows how much the rest would have to save.

void BM_StoreAppend(benchmark::State& State) {
  benchmark::DoNotOptimize(AppendVector()); // as in BM_DataSetAppend
  TRatio Ratio("ratio_vs_vector");
  for (auto _ : State) {
    double VectorTime = Seconds([] { benchmark::DoNotOptimize(AppendVector()); });
    TBenchStore Store;
    Store.Open();
    double StoreTime = Seconds([&] { AppendToStore(Store); });
    Ratio.Add(State, StoreTime, VectorTime);
    if (Store.GetRecordCount() != RowCount) {
      State.SkipWithError("rows lost on append");
      break;
    }
  }
  Ratio.Report(State);
}

// Times a part of the scan, Part(DataSet) answering Expected, against the vector's whole scan.
template <class TPart, class TAnswer>
void AgainstVectorScan(benchmark::State& State, TPart Part, TAnswer Expected, const char* WrongAnswer) {
  auto DataSet = FilledDataSet();
  const std::vector<TRow>& Rows = SourceRows();
  TRatio Ratio("ratio_vs_vector_scan");
  for (auto _ : State) {
    TAnswer Answer{};
    double DataSetTime = Seconds([&] { Answer = Part(*DataSet); });
    double VectorTime = Seconds([&] { benchmark::DoNotOptimize(ScanVector(Rows)); });
    Ratio.Add(State, DataSetTime, VectorTime);
    if (Answer != Expected) {
      State.SkipWithError(WrongAnswer);
      break;
    }
  }
  Ratio.Report(State);
}

void BM_DataSetWalk(benchmark::State& State) {
  AgainstVectorScan(State, WalkDataSet, RowCount, "the walk missed rows");
}

void BM_DataSetFieldReads(benchmark::State& State) {
  const TRow& First = SourceRows().front();
  double Expected = 0;
  for (int i = 0; i < RowCount; ++i)
    Expected += static_cast<double>(First.Name.size()) + First.N + First.Amount + First.Day;
  AgainstVectorScan(State, ReadFirstRecord, Expected, "the reads gave other values");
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
BENCHMARK(BM_StoreAppend)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetWalk)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetFieldReads)->UseManualTime()->Unit(benchmark::kMillisecond);
