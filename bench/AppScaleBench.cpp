// The program's own work at a large school's scale, on the demo database
// (the schema script) enlarged with generated rows: --sectors=N sectors
// (100,000 by default), a tenth of them in the organisation chart, half as
// many pseudonyms, and as many staff assignments and asset movements as
// sectors. Each figure is a ratio against a reference timed in the same
// iteration:
//
//   chart_ratio_vs_reference  the chart window's load (its tree of the chart
//                             sectors and its list of the others) against
//                             the chart's rows read with bare SQLite into a
//                             QTreeWidget, parents found through a hash map
//                             (chart_tree_ratio_vs_reference: the tree
//                             alone, without the second page's list);
//   lookup_ratio_vs_sqlite    sectors by key through a TOraQuery on the data
//                             module's session against a bare sqlite3
//                             prepare-bind-step of the same query;
//   search_ratio_vs_sqlite    the standard search's approximate search on the
//                             description, its first block shown, against
//                             bare SQLite reading those rows.
//
// The program runs as it does for a user: the data module logs on through
// the emulator of the build's Oracle home, named by a registry file of the
// benchmark's own (EMULATOR_HOME, OCI_ADMIN and QUADRIVIO_SCHEMA are defined
// by the build).

#include "app/AppSettings.h"
#include "app/UDm.h"
#include "app/UFuncoesTreeView.h"
#include "app/UOrganograma.h"
#include "app/UpesqPadrao.h"
#include "dataaccess/oracle/OraQuery.h"
#include "dataaccess/oracle/OraSession.h"
#include "framework/data/Fields.h"
#include "framework/data/Params.h"
#include "framework/gui/QtApplication.h"
#include "framework/gui/StdControls.h"
#include "framework/gui/TreeView.h"
#include "framework/win/Registry.h"

#include "bench/LayerDatabase.h"
#include "bench/Ratio.h"
#include "tests/support/SectorFields.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

int GSectors = 100000;
constexpr const char* Password = "senha-da-escala";
// Descriptions start with one of these words, each then numbered; every
// unit has sectors of every word.
const char* const Words[] = {"Coordenação", "Divisão", "Laboratório", "Núcleo", "Secretaria", "Seção"};
// The approximate search's value: the sectors of one word in unit 1.
constexpr const char* SearchValue = "laboratório";
constexpr int LookupsPerIteration = 1000;

// A chart sector's level: the digits of its number, each followed by a
// point, so that 123 is 1.2.3. under 12's 1.2.: every parent level is there.
std::string ChartLevel(int Number) {
  std::string level;
  for (const char digit : std::to_string(Number))
    level += std::string(1, digit) + ".";
  return level;
}

// The emulator's column checks (the triggers the server puts on its tables):
// the generated values are in the stored form and within their sizes, which
// the checks leave as they are.
void PassValue(sqlite3_context* Context, int, sqlite3_value** Argv) {
  sqlite3_result_value(Context, Argv[0]);
}
void PassCheck(sqlite3_context* Context, int, sqlite3_value**) {
  sqlite3_result_null(Context);
}

void Exec(sqlite3* Db, const std::string& Sql) {
  if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    throw std::runtime_error(Sql + ": " + sqlite3_errmsg(Db));
}

// Inserts rows through one prepared statement, each row's values as texts
// (null for NULL) or integers.
class TInsert {
public:
  TInsert(sqlite3* Db, const std::string& Sql) : FDb(Db) {
    if (sqlite3_prepare_v2(Db, Sql.c_str(), -1, &FStmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(Sql + ": " + sqlite3_errmsg(Db));
  }
  ~TInsert() { sqlite3_finalize(FStmt); }
  TInsert(const TInsert&) = delete;
  TInsert& operator=(const TInsert&) = delete;

  TInsert& Int(long long Value) {
    sqlite3_bind_int64(FStmt, ++FAt, Value);
    return *this;
  }
  TInsert& Text(const std::string& Value) {
    sqlite3_bind_text(FStmt, ++FAt, Value.c_str(), static_cast<int>(Value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  TInsert& Null() {
    sqlite3_bind_null(FStmt, ++FAt);
    return *this;
  }
  void Row() {
    if (sqlite3_step(FStmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(FDb));
    sqlite3_reset(FStmt);
    FAt = 0;
  }

private:
  sqlite3* FDb;
  sqlite3_stmt* FStmt = nullptr;
  int FAt = 0;
};

// The generated rows, after the demo's (whose keys stay below 11).
void Enlarge(const std::string& Path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(Path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + Path);
  for (const char* name : {"OCIEMU_NUMBER_VALUE", "OCIEMU_DATE_VALUE", "OCIEMU_CHAR_VALUE"})
    for (int args : {1, 2, 3})
      sqlite3_create_function(db, name, args, SQLITE_UTF8, nullptr, PassValue, nullptr, nullptr);
  sqlite3_create_function(db, "OCIEMU_CHECK_SIZE", 4, SQLITE_UTF8, nullptr, PassCheck, nullptr, nullptr);
  Exec(db, "BEGIN");
  const int chart = GSectors / 10;
  {
    TInsert sector(
        db, "INSERT INTO TALM_SETORES (CODSETOR, IDENTSETOR, DESCRICAO, DATAINCLUSAO, SITUACAO, "
            "NIVEL, SALA, RAMAL, PERTENCE, EMAIL, CODUNIDADE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 1; i <= GSectors; ++i) {
      const std::string number = std::to_string(i);
      const bool inChart = i <= chart;
      sector.Int(100 + i)
          .Text("S" + number)
          .Text(std::string(Words[i / 3 % 6]) + " " + number)
          .Text("2010-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + " 00:00:00")
          .Text(i % 17 == 0 ? "INATIVO" : "ATIVO");
      inChart ? sector.Text(ChartLevel(i)) : sector.Null();
      sector.Text(std::to_string(i % 500))
          .Text(std::to_string(2000 + i % 8000))
          .Text(inChart ? "SIM" : "NAO")
          .Text("s" + number + "@talmora.edu")
          .Int(1 + i % 3)
          .Row();
    }
  }
  {
    TInsert pseudonym(db, "INSERT INTO TALM_SETORAPELIDOS VALUES (?, ?, ?)");
    for (int i = 1; i <= GSectors / 2; ++i)
      pseudonym.Int(100 + (i * 7) % GSectors + 1).Int(1000 + i).Text("Apelido " + std::to_string(i)).Row();
  }
  {
    TInsert staff(db, "INSERT INTO VORB_LOTACOES VALUES (?, ?, ?, ?)");
    TInsert asset(db, "INSERT INTO QUIL_MOVIMENTACOES VALUES (?, ?, ?)");
    for (int i = 1; i <= GSectors; ++i) {
      staff.Int(10000 + i).Int(100 + (i * 13) % GSectors + 1).Text("2008-07-01 00:00:00");
      i % 4 == 0 ? staff.Text("2012-12-31 00:00:00") : staff.Null();
      staff.Row();
      asset.Int(600000 + i / 2)
          .Int(100 + (i * 11) % GSectors + 1)
          .Text("200" + std::to_string(i % 2) + "-05-05 00:00:00")
          .Row();
    }
  }
  Exec(db, "COMMIT");
  sqlite3_close(db);
}

void WriteValue(const std::string& Key, const std::string& Name, const std::string& Value) {
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!registry.OpenKey(Key, true)) throw std::runtime_error("cannot write the registry file");
  registry.WriteString(Name, Value);
}

// The enlarged database in a folder of its own, named by the settings the
// data module reads; removed with it.
class TScaleDatabase {
public:
  TScaleDatabase() {
    char pattern[] = "/tmp/qv-scale-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    FFolder = pattern;
    Path = (FFolder / "quadrivio.db").string();
    setenv("QUADRIVIO_REGISTRY", (FFolder / "registry.reg").c_str(), 1);
    FetchTable::RunAdmin("create " + Path + " " + QUADRIVIO_SCHEMA);
    FetchTable::RunAdmin("adduser " + Path + " " + AccountName + " " + Password);
    Enlarge(Path);
    WriteValue("SOFTWARE\\ORACLE", "ORACLE_HOME", EMULATOR_HOME);
    WriteValue(AppSettingsKey, "Alias", Path);
    WriteValue(AppSettingsKey, "Host", Path);
    WriteValue(AppSettingsKey, "Password", Password);
  }
  ~TScaleDatabase() { std::filesystem::remove_all(FFolder); }
  TScaleDatabase(const TScaleDatabase&) = delete;
  TScaleDatabase& operator=(const TScaleDatabase&) = delete;

  std::string Path;

private:
  std::filesystem::path FFolder;
};

const TScaleDatabase* GDatabase = nullptr;

// A read-only bare connection of the database file, closed with it.
class TBareConnection {
public:
  TBareConnection() { sqlite3_open_v2(GDatabase->Path.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr); }
  ~TBareConnection() { sqlite3_close(Db); }
  TBareConnection(const TBareConnection&) = delete;
  TBareConnection& operator=(const TBareConnection&) = delete;
  sqlite3* Db = nullptr;
};

// The chart's rows as the chart window reads them, by bare SQLite into a
// tree of Qt's, each under the first item of its parent level (a hash map of
// the levels), sorted by text at the end; the items made.
int ReferenceChart(sqlite3* Db) {
  QTreeWidget tree;
  auto* root = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("ESCOLA TALMORA")));
  std::unordered_map<std::string, QTreeWidgetItem*> levels;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(
      Db,
      "SELECT S.NIVEL, S.DESCRICAO || ' (' || U.SIGLA || ')' FROM TALM_SETORES S, TALM_UNIDADES U "
      "WHERE S.CODUNIDADE = U.CODUNIDADE AND S.PERTENCE = 'SIM' ORDER BY S.NIVEL",
      -1, &stmt, nullptr);
  int items = 1;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* level = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const auto* description = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    const std::string key = level ? level : "";
    // The parent level: the level without its last number.
    const std::size_t end = key.size() >= 2 ? key.rfind('.', key.size() - 2) : std::string::npos;
    const auto parent = end == std::string::npos ? levels.end() : levels.find(key.substr(0, end + 1));
    auto* item = new QTreeWidgetItem(parent == levels.end() ? root : parent->second,
                                     QStringList(QString::fromStdString(key + " " + description)));
    levels.emplace(key, item);
    ++items;
  }
  sqlite3_finalize(stmt);
  tree.sortItems(0, Qt::AscendingOrder);
  return items;
}

void BM_ChartWindow(benchmark::State& State) {
  TBareConnection bare;
  TRatio ratio("chart_ratio_vs_reference");
  const int expected = GSectors / 10 + 6; // the root and the demo's five
  double tree = 0, references = 0;
  for (auto _ : State) {
    int nodes = 0, items = 0;
    TFOrganograma* window = nullptr;
    const double load = Seconds([&] {
      window = new TFOrganograma(nullptr);
      window->AfterConstruction();
    });
    nodes = window->Organograma->Items().Count();
    // The tree alone, built again: the load also opens the second page's
    // list of the other sectors.
    tree += Seconds([&] {
      MontaOrganograma(*window->Organograma, *window->qrySetoresOrganograma, "NIVEL", "DESCRICAO2",
                       "0. nada");
    });
    delete window;
    const double reference = Seconds([&] { items = ReferenceChart(bare.Db); });
    if (nodes != expected || items != expected) {
      State.SkipWithError("the chart and its reference hold other rows than the chart sectors");
      break;
    }
    ratio.Add(State, load, reference);
    references += reference;
  }
  ratio.Report(State);
  if (references > 0) State.counters["chart_tree_ratio_vs_reference"] = tree / references;
}

// The keys looked up in an iteration: spread over the generated sectors.
std::vector<int> LookupKeys() {
  std::vector<int> keys;
  std::uint32_t seed = 47;
  for (int i = 0; i < LookupsPerIteration; ++i) {
    seed = seed * 1664525u + 1013904223u;
    keys.push_back(101 + static_cast<int>(seed % static_cast<std::uint32_t>(GSectors)));
  }
  return keys;
}

constexpr const char* LookupSql = "SELECT * FROM TALM_SETORES WHERE CODSETOR = :CODSETOR";

// The bare lookup: prepared, bound, stepped and finalized per key, every
// column read; the description lengths summed.
std::int64_t BareLookups(sqlite3* Db, const std::vector<int>& Keys) {
  std::int64_t sum = 0;
  for (const int key : Keys) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(Db, "SELECT * FROM TALM_SETORES WHERE CODSETOR = ?", -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, key);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
      sum += sqlite3_column_bytes(stmt, 2);
    }
    sqlite3_finalize(stmt);
  }
  return sum;
}

std::int64_t QueryLookups(TOraQuery& Query, const std::vector<int>& Keys) {
  std::int64_t sum = 0;
  for (const int key : Keys) {
    Query.Close();
    static_cast<TCustomDADataSet&>(Query).ParamByName("CODSETOR")->SetAsInteger(key);
    Query.Open();
    if (!Query.IsEmpty()) {
      for (TField* field : Query.Fields())
        benchmark::DoNotOptimize(field->AsString());
      sum += static_cast<std::int64_t>(Query.FieldByName("DESCRICAO")->AsString().size());
    }
  }
  Query.Close();
  return sum;
}

void BM_LookupByKey(benchmark::State& State) {
  TBareConnection bare;
  TOraQuery query(nullptr);
  query.SetSession(DM->Conexao);
  query.SQL().SetText(LookupSql);
  const std::vector<int> keys = LookupKeys();
  TRatio ratio("lookup_ratio_vs_sqlite");
  for (auto _ : State) {
    std::int64_t querySum = 0, bareSum = 0;
    const double work = Seconds([&] { querySum = QueryLookups(query, keys); });
    const double reference = Seconds([&] { bareSum = BareLookups(bare.Db, keys); });
    if (querySum != bareSum || querySum == 0) {
      State.SkipWithError("the lookups found other rows");
      break;
    }
    ratio.Add(State, work, reference);
  }
  ratio.Report(State);
}

// The sector window's query as its search finds it: its fields, the
// identification and the description searchable.
std::unique_ptr<TOraQuery> SectorQuery() {
  auto query = std::make_unique<TOraQuery>(nullptr);
  query->SetSession(DM->Conexao);
  query->SQL().SetText("select *\nfrom TALM_SETORES\nwhere 0=1\n");
  AddSectorFields(*query);
  query->Open();
  return query;
}

// The search's statement run by bare SQLite (which reads it as it is), its
// first Rows rows read; the description lengths summed.
std::int64_t BareSearch(sqlite3* Db, const std::string& Sql, int Rows) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(Db, Sql.c_str(), -1, &stmt, nullptr);
  std::int64_t sum = 0;
  for (int row = 0; row < Rows && sqlite3_step(stmt) == SQLITE_ROW; ++row) {
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
      benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
    sum += sqlite3_column_bytes(stmt, 2);
  }
  sqlite3_finalize(stmt);
  return sum;
}

// The shown block's description lengths.
std::int64_t ShownBlock(TOraQuery& Query, int Rows) {
  std::int64_t sum = 0;
  int row = 0;
  for (Query.First(); !Query.Eof() && row < Rows; Query.Next(), ++row)
    sum += static_cast<std::int64_t>(Query.FieldByName("DESCRICAO")->AsString().size());
  return sum;
}

void BM_ApproximateSearch(benchmark::State& State) {
  TBareConnection bare;
  const std::unique_ptr<TOraQuery> sectors = SectorQuery();
  UpesqPadrao::Query = sectors.get();
  UpesqPadrao::SQLRestaura = sectors->SQL().Text();
  UpesqPadrao::Tabela = "TALM_SETORES";
  UpesqPadrao::Campos = "";
  UpesqPadrao::Filtro = "CODUNIDADE=1 AND ";
  TFpesqPadrao window(nullptr);
  window.AfterConstruction();
  window.FormActivate();
  window.ComboBox2->setCurrentIndex(window.ComboBox2->findText("DESCRICAO"));
  emit window.ComboBox2->activated(window.ComboBox2->currentIndex());
  window.Edit2->setText(SearchValue);
  window.Tipo->SetItemIndex(1); // approximate
  window.Maiuscula->setChecked(false);
  const int block = 25; // a query's first fetch
  TRatio ratio("search_ratio_vs_sqlite");
  for (auto _ : State) {
    const double work = Seconds([&] { window.actLocalizarExecute(); });
    const std::string sql = sectors->SQL().Text();
    std::int64_t bareSum = 0;
    const double reference = Seconds([&] { bareSum = BareSearch(bare.Db, sql, block); });
    if (bareSum == 0 || ShownBlock(*sectors, block) != bareSum) {
      State.SkipWithError("the search showed other rows than bare SQLite read");
      break;
    }
    ratio.Add(State, work, reference);
  }
  ratio.Report(State);
  window.actCancelarExecute();
}

BENCHMARK(BM_ChartWindow)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupByKey)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApproximateSearch)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  // --sectors=N is this program's; the rest are Google Benchmark's.
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--sectors=", 10) == 0)
      GSectors = std::atoi(argv[i] + 10);
    else
      arguments.push_back(argv[i]);
  }
  if (GSectors < 100) {
    std::fprintf(stderr, "--sectors must be 100 or more\n");
    return 1;
  }
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(count, arguments.data());
  const TScaleDatabase database;
  GDatabase = &database;
  {
    TQtApplication application;
    application.CreateForm(DM);
    benchmark::RunSpecifiedBenchmarks();
    application.DestroyComponents();
  }
  benchmark::Shutdown();
  return 0;
}
