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

#include "bench/Ratio.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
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
  explicit TSession(const std::string& Path) {
    Require(OCIEnvCreate(&FEnv, 11, nullptr, nullptr, nullptr, nullptr, 0, nullptr), nullptr, "environment");
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&Error), OCI_HTYPE_ERROR, 0, nullptr);
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&Service), OCI_HTYPE_SVCCTX, 0, nullptr);
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&FServer), OCI_HTYPE_SERVER, 0, nullptr);
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&FSession), OCI_HTYPE_SESSION, 0, nullptr);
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

// Through the emulator, so that its column checks see every value: array
// inserts of 1,000 rows at a time.
void Fill(const std::string& Path) {
  constexpr ub4 Batch = 1000;
  TSession Session(Path);
  struct TColumns {
    std::int32_t Id[Batch], Quantity[Batch];
    double Price[Batch], Rate[Batch];
    char Name[Batch][41], Room[Batch][11], Extension[Batch][9], Alias[Batch][31];
    unsigned char Created[Batch][7], Changed[Batch][7];
  };
  auto Columns = std::make_unique<TColumns>();
  OCIStmt* Stmt = nullptr;
  OCIHandleAlloc(Session.Env(), reinterpret_cast<void**>(&Stmt), OCI_HTYPE_STMT, 0, nullptr);
  const std::string Insert = "INSERT INTO ITENS VALUES (:ID, :QTD, :PRECO, :TAXA, :NOME, :SALA, :RAMAL, "
                             ":APELIDO, :CRIADO, :ALTERADO)";
  Require(OCIStmtPrepare(Stmt, Session.Error, reinterpret_cast<const OraText*>(Insert.c_str()),
                         static_cast<ub4>(Insert.size() + 1), OCI_NTV_SYNTAX, OCI_DEFAULT),
          Session.Error, "prepare");
  struct TBind {
    const char* Name;
    void* Value;
    sb4 Size;
    ub2 Type;
  };
  TColumns& C = *Columns;
  const TBind Binds[] = {
      {"ID", C.Id, 4, SQLT_INT},           {"QTD", C.Quantity, 4, SQLT_INT},
      {"PRECO", C.Price, 8, SQLT_FLT},     {"TAXA", C.Rate, 8, SQLT_FLT},
      {"NOME", C.Name, 41, SQLT_STR},      {"SALA", C.Room, 11, SQLT_STR},
      {"RAMAL", C.Extension, 9, SQLT_STR}, {"APELIDO", C.Alias, 31, SQLT_STR},
      {"CRIADO", C.Created, 7, SQLT_DAT},  {"ALTERADO", C.Changed, 7, SQLT_DAT},
  };
  for (const TBind& Bind : Binds) {
    OCIBind* Handle = nullptr;
    Require(OCIBindByName(Stmt, &Handle, Session.Error, reinterpret_cast<const OraText*>(Bind.Name),
                          static_cast<sb4>(std::strlen(Bind.Name)), Bind.Value, Bind.Size, Bind.Type, nullptr,
                          nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
            Session.Error, "bind");
  }
  for (int First = 0; First < RowCount; First += Batch) {
    for (ub4 r = 0; r < Batch; ++r) {
      const int i = First + static_cast<int>(r);
      C.Id[r] = i;
      C.Quantity[r] = i % 1000;
      C.Price[r] = i * 0.25;
      C.Rate[r] = i / 7.0;
      std::snprintf(C.Name[r], sizeof C.Name[r], "Setor de atendimento %d", i);
      std::snprintf(C.Room[r], sizeof C.Room[r], "S-%d", i % 500);
      std::snprintf(C.Extension[r], sizeof C.Extension[r], "%d", 2000 + i % 7000);
      std::snprintf(C.Alias[r], sizeof C.Alias[r], "apelido%d", i);
      const unsigned char Date[7] = {120,
                                     static_cast<unsigned char>(100 + i % 30),
                                     static_cast<unsigned char>(1 + i % 12),
                                     static_cast<unsigned char>(1 + i % 28),
                                     11,
                                     static_cast<unsigned char>(1 + i % 60),
                                     1};
      std::memcpy(C.Created[r], Date, 7);
      std::memcpy(C.Changed[r], Date, 7);
    }
    Require(OCIStmtExecute(Session.Service, Stmt, Session.Error, Batch, 0, nullptr, nullptr, OCI_DEFAULT),
            Session.Error, "insert");
  }
  Require(OCITransCommit(Session.Service, Session.Error, OCI_DEFAULT), Session.Error, "commit");
  OCIHandleFree(Stmt, OCI_HTYPE_STMT);
}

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
    Fill(FPath);
  }
  ~TFetchDatabase() { std::filesystem::remove_all(FFolder); }

  const std::string& Path() const { return FPath; }

private:
  std::string FFolder;
  std::string FPath;
};

const TFetchDatabase& Database() {
  static const TFetchDatabase Instance;
  return Instance;
}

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
  TSession Session(Database().Path());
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
