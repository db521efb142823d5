// Fetching 100,000 rows of 10 columns through the emulator's OCI calls, as the
// Oracle layer fetches them (defines with array-of-struct skips, block fetches
// of 25 and of 1,000 rows), against a bare sqlite3_step loop over the same
// database file that reads all 10 columns: the floor of the embedded engine.
//
// Each benchmark runs the bare loop in the same iteration and reports
// ratio_vs_sqlite = time through OCI / time of the bare loop. Only the query and
// its fetch are timed; building the database is not.

#include "oci-emulator/Admin.h"
#include "oci-emulator/OciExports.h"

#include "bench/Ratio.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

constexpr int RowCount = 100000;
constexpr const char* Query =
    "SELECT ID, QTD, PRECO, TAXA, NOME, SALA, RAMAL, APELIDO, CRIADO, ALTERADO FROM ITENS";

// One fetched row as the defines lay it out: the array-of-struct skip is its size.
struct TRow {
  std::int32_t Id;
  std::int32_t Quantity;
  double Price;
  double Rate;
  char Name[41];
  char Room[11];
  char Extension[9];
  char Alias[31];
  unsigned char Created[7];
  unsigned char Changed[7];
  sb2 Indicators[10];
};

// A database file with the table filled, made once per process.
class TFetchDatabase {
public:
  TFetchDatabase() {
    char Pattern[] = "/tmp/qv-fetchbench-XXXXXX";
    if (!mkdtemp(Pattern)) throw std::runtime_error("no temporary folder");
    FFolder = Pattern;
    FPath = FFolder + "/bench.db";
    CreateDatabase(FPath, "CREATE TABLE ITENS (ID NUMBER(9) NOT NULL, QTD NUMBER(9), PRECO NUMBER(12,2), "
                          "TAXA NUMBER, NOME VARCHAR2(40), SALA VARCHAR2(10), RAMAL VARCHAR2(8), "
                          "APELIDO VARCHAR2(30), CRIADO DATE, ALTERADO DATE);");
    AddAccount(FPath, "bench", "bench");
    Fill();
  }
  ~TFetchDatabase() { std::filesystem::remove_all(FFolder); }

  const std::string& Path() const { return FPath; }

private:
  // Straight into SQLite, in the emulator's storage form (numbers as numbers,
  // dates as "YYYY-MM-DD HH:MM:SS").
  void Fill() {
    sqlite3* Db = nullptr;
    sqlite3_open(FPath.c_str(), &Db);
    sqlite3_exec(Db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* Insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO ITENS VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &Insert, nullptr);
    for (int i = 0; i < RowCount; ++i) {
      const std::string Name = "Setor de atendimento " + std::to_string(i);
      const std::string Room = "S-" + std::to_string(i % 500);
      const std::string Extension = std::to_string(2000 + i % 7000);
      const std::string Alias = "apelido" + std::to_string(i);
      char Date[20];
      std::snprintf(Date, sizeof Date, "20%02d-%02d-%02d 10:%02d:00", i % 30, 1 + i % 12, 1 + i % 28, i % 60);
      sqlite3_bind_int(Insert, 1, i);
      sqlite3_bind_int(Insert, 2, i % 1000);
      sqlite3_bind_double(Insert, 3, i * 0.25);
      sqlite3_bind_double(Insert, 4, i / 7.0);
      sqlite3_bind_text(Insert, 5, Name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(Insert, 6, Room.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(Insert, 7, Extension.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(Insert, 8, Alias.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(Insert, 9, Date, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(Insert, 10, Date, -1, SQLITE_TRANSIENT);
      if (sqlite3_step(Insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(Db));
      sqlite3_reset(Insert);
    }
    sqlite3_finalize(Insert);
    sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(Db);
  }

  std::string FFolder;
  std::string FPath;
};

const TFetchDatabase& Database() {
  static const TFetchDatabase Instance;
  return Instance;
}

void Require(sword Status, OCIError* Error, const char* What) {
  if (Status == OCI_SUCCESS) return;
  sb4 Code = 0;
  OraText Text[512] = {};
  OCIErrorGet(Error, 1, nullptr, &Code, Text, sizeof Text, OCI_HTYPE_ERROR);
  throw std::runtime_error(std::string(What) + ": " + reinterpret_cast<char*>(Text));
}

// A logged-on session of the emulator.
class TSession {
public:
  TSession() {
    Require(OCIEnvCreate(&FEnv, 11, nullptr, nullptr, nullptr, nullptr, 0, nullptr), nullptr, "environment");
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&Error), OCI_HTYPE_ERROR, 0, nullptr);
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&Service), OCI_HTYPE_SVCCTX, 0, nullptr);
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&FServer), OCI_HTYPE_SERVER, 0, nullptr);
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&FSession), OCI_HTYPE_SESSION, 0, nullptr);
    const std::string& Path = Database().Path();
    Require(OCIServerAttach(FServer, Error, reinterpret_cast<const OraText*>(Path.c_str()),
                            static_cast<sb4>(Path.size()), OCI_DEFAULT),
            Error, "attach");
    OCIAttrSet(Service, OCI_HTYPE_SVCCTX, FServer, 0, OCI_ATTR_SERVER, Error);
    OCIAttrSet(FSession, OCI_HTYPE_SESSION, const_cast<char*>("bench"), 5, OCI_ATTR_USERNAME, Error);
    OCIAttrSet(FSession, OCI_HTYPE_SESSION, const_cast<char*>("bench"), 5, OCI_ATTR_PASSWORD, Error);
    Require(OCISessionBegin(Service, Error, FSession, OCI_CRED_RDBMS, OCI_DEFAULT), Error, "logon");
    OCIAttrSet(Service, OCI_HTYPE_SVCCTX, FSession, 0, OCI_ATTR_SESSION, Error);
  }
  ~TSession() {
    OCISessionEnd(Service, Error, FSession, OCI_DEFAULT);
    OCIServerDetach(FServer, Error, OCI_DEFAULT);
    OCIHandleFree(FEnv, OCI_HTYPE_ENV);
  }

  OCISvcCtx* Service = nullptr;
  OCIError* Error = nullptr;
  OCIEnv* Env() const { return FEnv; }

private:
  OCIEnv* FEnv = nullptr;
  OCIServer* FServer = nullptr;
  OCISession* FSession = nullptr;
};

// The query through OCI in blocks of BlockRows; a checksum of what arrived.
std::int64_t FetchThroughOci(TSession& Session, ub4 BlockRows, int& Rows) {
  OCIStmt* Stmt = nullptr;
  OCIHandleAlloc(Session.Env(), reinterpret_cast<void**>(&Stmt), OCI_HTYPE_STMT, 0, nullptr);
  Require(OCIStmtPrepare(Stmt, Session.Error, reinterpret_cast<const OraText*>(Query),
                         static_cast<ub4>(std::strlen(Query) + 1), OCI_NTV_SYNTAX, OCI_DEFAULT),
          Session.Error, "prepare");
  Require(OCIStmtExecute(Session.Service, Stmt, Session.Error, 0, 0, nullptr, nullptr, OCI_DEFAULT),
          Session.Error, "execute");
  std::vector<TRow> Block(BlockRows);
  TRow& First = Block[0];
  struct TColumn {
    void* Value;
    sb4 Size;
    ub2 Type;
  };
  const TColumn Columns[] = {
      {&First.Id, 4, SQLT_INT},       {&First.Quantity, 4, SQLT_INT}, {&First.Price, 8, SQLT_FLT},
      {&First.Rate, 8, SQLT_FLT},     {First.Name, 41, SQLT_STR},     {First.Room, 11, SQLT_STR},
      {First.Extension, 9, SQLT_STR}, {First.Alias, 31, SQLT_STR},    {First.Created, 7, SQLT_DAT},
      {First.Changed, 7, SQLT_DAT},
  };
  for (ub4 i = 0; i < 10; ++i) {
    OCIDefine* Define = nullptr;
    Require(OCIDefineByPos(Stmt, &Define, Session.Error, i + 1, Columns[i].Value, Columns[i].Size,
                           Columns[i].Type, &First.Indicators[i], nullptr, nullptr, OCI_DEFAULT),
            Session.Error, "define");
    Require(OCIDefineArrayOfStruct(Define, Session.Error, sizeof(TRow), sizeof(TRow), 0, 0), Session.Error,
            "array of struct");
  }
  std::int64_t Sum = 0;
  ub4 Fetched = 0;
  for (;;) {
    const sword Status = OCIStmtFetch(Stmt, Session.Error, BlockRows, OCI_FETCH_NEXT, OCI_DEFAULT);
    if (Status != OCI_SUCCESS && Status != OCI_NO_DATA) Require(Status, Session.Error, "fetch");
    ub4 Total = 0;
    OCIAttrGet(Stmt, OCI_HTYPE_STMT, &Total, nullptr, OCI_ATTR_ROW_COUNT, Session.Error);
    for (ub4 r = 0; r < Total - Fetched; ++r)
      Sum += Block[r].Id + Block[r].Name[0] + Block[r].Changed[3];
    Fetched = Total;
    if (Status == OCI_NO_DATA) break;
  }
  OCIHandleFree(Stmt, OCI_HTYPE_STMT);
  Rows = static_cast<int>(Fetched);
  return Sum;
}

// The same query with sqlite3_step, every column read (text copied out, as a
// define copies it); the same checksum.
std::int64_t FetchThroughSqlite(sqlite3* Db, int& Rows) {
  sqlite3_stmt* Stmt = nullptr;
  sqlite3_prepare_v2(Db, Query, -1, &Stmt, nullptr);
  TRow Row;
  std::int64_t Sum = 0;
  Rows = 0;
  char* const Texts[] = {Row.Name, Row.Room, Row.Extension, Row.Alias};
  const int Sizes[] = {41, 11, 9, 31};
  char Dates[2][20];
  while (sqlite3_step(Stmt) == SQLITE_ROW) {
    Row.Id = sqlite3_column_int(Stmt, 0);
    Row.Quantity = sqlite3_column_int(Stmt, 1);
    Row.Price = sqlite3_column_double(Stmt, 2);
    Row.Rate = sqlite3_column_double(Stmt, 3);
    for (int c = 0; c < 4; ++c) {
      const char* Text = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, 4 + c));
      std::strncpy(Texts[c], Text ? Text : "", Sizes[c] - 1);
      Texts[c][Sizes[c] - 1] = '\0';
    }
    for (int c = 0; c < 2; ++c) {
      const char* Text = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, 8 + c));
      std::strncpy(Dates[c], Text ? Text : "", sizeof Dates[c] - 1);
      Dates[c][sizeof Dates[c] - 1] = '\0';
    }
    Sum += Row.Id + Row.Name[0] + std::atoi(Dates[1] + 8);
    ++Rows;
  }
  sqlite3_finalize(Stmt);
  return Sum;
}

void FetchBenchmark(benchmark::State& State, ub4 BlockRows) {
  TSession Session;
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
