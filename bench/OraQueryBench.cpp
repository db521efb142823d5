// The headline figure: a TOraQuery over all columns of the fetch table
// (100,000 rows of 10 columns, FetchTable.h), opened and moved to its last
// row so that every row is fetched into the dataset, at FetchRows 25 and
// 1,000, against two references over the same database file in the same
// iteration:
//
//   ratio_vs_sqlite  the bare sqlite3_step loop, the floor of the embedded engine;
//   ratio_vs_qt      a forward-only QSqlQuery on Qt's SQLite driver reading
//                    every value, what a C++ program would use instead.
//
// The query runs through the one client the Oracle layer loaded (the emulator
// of the build's Oracle home); that emulator, the bare loop and Qt's driver
// share the system's SQLite. Only the open, the fetch and the close are timed.
// The memory the record store takes for the rows is reported beside it.

#include "dataaccess/core/MemData.h"
#include "dataaccess/oracle/OraModule.h"
#include "dataaccess/oracle/OraQuery.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/base/DateTime.h"
#include "framework/data/Fields.h"

#include "bench/LayerDatabase.h"
#include "bench/Ratio.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace FetchTable;

// The query through Qt's driver, every value read as a program would take it
// (numbers as numbers, texts and dates as strings); the checksum of
// FetchTable.h.
std::int64_t FetchThroughQt(const QSqlDatabase& Db, int& Rows) {
  struct TQtRow {
    int Id, Quantity;
    double Price, Rate;
    QString Name, Room, Extension, Alias, Created, Changed;
  } Row;
  QSqlQuery Fetch(Db);
  Fetch.setForwardOnly(true);
  if (!Fetch.exec(QString::fromLatin1(Query))) throw std::runtime_error("QSqlQuery failed");
  std::int64_t Sum = 0;
  Rows = 0;
  while (Fetch.next()) {
    Row.Id = Fetch.value(0).toInt();
    Row.Quantity = Fetch.value(1).toInt();
    Row.Price = Fetch.value(2).toDouble();
    Row.Rate = Fetch.value(3).toDouble();
    Row.Name = Fetch.value(4).toString();
    Row.Room = Fetch.value(5).toString();
    Row.Extension = Fetch.value(6).toString();
    Row.Alias = Fetch.value(7).toString();
    Row.Created = Fetch.value(8).toString();
    Row.Changed = Fetch.value(9).toString();
    benchmark::DoNotOptimize(Row);
    Sum += RowChecksum(Row.Id, Row.Name.isEmpty() ? '\0' : Row.Name.front().toLatin1(),
                       Row.Changed.mid(8, 2).toInt());
    ++Rows;
  }
  return Sum;
}

// Qt's SQLite connection of the database file, read only, removed with it.
class TQtConnection {
public:
  explicit TQtConnection(const std::string& Path) {
    QSqlDatabase Db = QSqlDatabase::addDatabase("QSQLITE", Name);
    Db.setDatabaseName(QString::fromStdString(Path));
    Db.setConnectOptions("QSQLITE_OPEN_READONLY");
    if (!Db.open()) throw std::runtime_error("Qt's SQLite driver cannot open " + Path);
  }
  ~TQtConnection() {
    QSqlDatabase::database(Name, false).close();
    QSqlDatabase::removeDatabase(Name);
  }
  TQtConnection(const TQtConnection&) = delete;
  TQtConnection& operator=(const TQtConnection&) = delete;

  QSqlDatabase Database() const { return QSqlDatabase::database(Name, false); }

private:
  static constexpr const char* Name = "bench";
};

struct TOpened {
  int Rows = 0;
  bool LastRowRead = false;
  std::size_t StoreBytes = 0;
  std::size_t RawBytes = 0;
};

// Opens the query and goes to its last row; what it holds then.
TOpened OpenToLast(TOraQuery& DataSet) {
  DataSet.Open();
  DataSet.Last();
  TOpened Opened;
  Opened.Rows = DataSet.RecordCount();
  Opened.LastRowRead = DataSet.FieldByName("ID")->AsInteger() == RowCount - 1;
  const auto& Store = dynamic_cast<const TMemData&>(*DataSet.Data());
  Opened.StoreBytes = Store.BlockBytes();
  Opened.RawBytes = Store.DataSize();
  return Opened;
}

// Every row of the open dataset, read through its fields; the checksum of
// FetchTable.h.
std::int64_t WalkChecksum(TOraQuery& DataSet, int& Rows) {
  TField* const Id = DataSet.FieldByName("ID");
  TField* const Name = DataSet.FieldByName("NOME");
  TField* const Changed = DataSet.FieldByName("ALTERADO");
  std::int64_t Sum = 0;
  Rows = 0;
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
    const std::string Text = Name->AsString();
    int Year = 0, Month = 0, Day = 0;
    DecodeDate(Changed->AsDateTime(), Year, Month, Day);
    Sum += RowChecksum(Id->AsInteger(), Text.empty() ? '\0' : Text.front(), Day);
    ++Rows;
  }
  return Sum;
}

// The query reads what the bare loop reads: checked once, untimed, since the
// timed runs only go to the last row.
bool QueryAgrees(TOraQuery& DataSet, sqlite3* Db) {
  int QueryRows = 0, SqliteRows = 0;
  DataSet.Open();
  const std::int64_t QuerySum = WalkChecksum(DataSet, QueryRows);
  DataSet.Close();
  return QueryRows == RowCount && QuerySum == FetchThroughSqlite(Db, SqliteRows) && SqliteRows == RowCount;
}

void QueryBenchmark(benchmark::State& State, int FetchRows) {
  const std::string& Path = LayerDatabase().Path();
  TOraSession Session(nullptr);
  Session.SetConnectPrompt(false);
  Session.SetUsername(User);
  Session.SetPassword(Password);
  Session.SetServer(Path);
  Session.Connect();
  TOraQuery DataSet(nullptr);
  DataSet.SetSession(&Session);
  DataSet.SQL().SetText(Query);
  DataSet.SetFetchRows(FetchRows);
  sqlite3* Db = nullptr;
  sqlite3_open_v2(Path.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
  if (!QueryAgrees(DataSet, Db)) State.SkipWithError("the query read other rows than the bare loop");
  {
    TQtConnection Qt(Path);
    TRatio VsSqlite("ratio_vs_sqlite");
    TRatio VsQt("ratio_vs_qt");
    TOpened Opened;
    for (auto _ : State) {
      int SqliteRows = 0, QtRows = 0;
      std::int64_t SqliteSum = 0, QtSum = 0;
      double QueryTime = Seconds([&] { Opened = OpenToLast(DataSet); });
      QueryTime += Seconds([&] { DataSet.Close(); });
      const double SqliteTime = Seconds([&] { SqliteSum = FetchThroughSqlite(Db, SqliteRows); });
      const double QtTime = Seconds([&] { QtSum = FetchThroughQt(Qt.Database(), QtRows); });
      if (Opened.Rows != RowCount || !Opened.LastRowRead || SqliteRows != RowCount || QtRows != RowCount ||
          SqliteSum != QtSum) {
        State.SkipWithError("the fetches disagree");
        break;
      }
      VsSqlite.Add(State, QueryTime, SqliteTime);
      VsQt.Add(State, QueryTime, QtTime);
    }
    VsSqlite.Report(State);
    VsQt.Report(State);
    // The item blocks against the values alone, as the dataset benchmark
    // counts them.
    State.counters["store_bytes_per_row"] = static_cast<double>(Opened.StoreBytes) / RowCount;
    State.counters["raw_bytes_per_row"] = static_cast<double>(Opened.RawBytes);
    State.counters["store_vs_raw"] =
        static_cast<double>(Opened.StoreBytes) / RowCount / static_cast<double>(Opened.RawBytes);
  }
  sqlite3_close(Db);
  Session.Disconnect();
}

void BM_OraQueryFetch25(benchmark::State& State) {
  QueryBenchmark(State, 25);
}
void BM_OraQueryFetch1000(benchmark::State& State) {
  QueryBenchmark(State, 1000);
}

} // namespace

BENCHMARK(BM_OraQueryFetch25)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OraQueryFetch1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Qt's SQL drivers are plugins of the application object; the Oracle layer
// starts before the first session and ends before the client is unloaded.
int main(int argc, char** argv) {
  QCoreApplication Application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  StartOraModule();
  benchmark::RunSpecifiedBenchmarks();
  EndOraModule();
  benchmark::Shutdown();
  return 0;
}
