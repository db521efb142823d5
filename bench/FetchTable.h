#pragma once
// The table the fetch benchmarks read, 100,000 rows of 10 columns, the raw
// OCI 8 fetch loop over it and the bare sqlite3_step loop over its database
// file that they measure against.
//
// The OCI calls are made through a table of entry points passed in (Calls),
// any type whose members are named as the client's exports: the emulator's
// benchmark links the emulator and passes its exports, the Oracle layer's
// passes the layer's OCIEntryPoints, so that its process holds the one client
// the layer loaded.

#include "dataaccess/oracle/OciDefs.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace FetchTable {

constexpr int RowCount = 100000;
constexpr const char* Query =
    "SELECT ID, QTD, PRECO, TAXA, NOME, SALA, RAMAL, APELIDO, CRIADO, ALTERADO FROM ITENS";
constexpr const char* Schema =
    "CREATE TABLE ITENS (ID NUMBER(9) NOT NULL, QTD NUMBER(9), PRECO NUMBER(12,2), "
    "TAXA NUMBER, NOME VARCHAR2(40), SALA VARCHAR2(10), RAMAL VARCHAR2(8), "
    "APELIDO VARCHAR2(30), CRIADO DATE, ALTERADO DATE);";
constexpr const char* User = "bench";
constexpr const char* Password = "bench";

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

// What every fetch adds up, so that two fetches of the same rows can be told
// to agree.
inline std::int64_t RowChecksum(std::int32_t Id, char NameFirst, int ChangedDay) {
  return std::int64_t{Id} + NameFirst + ChangedDay;
}

template <class TCalls> void Require(const TCalls& Oci, sword Status, OCIError* Error, const char* What) {
  if (Status == OCI_SUCCESS) return;
  sb4 Code = 0;
  OraText Text[512] = {};
  if (Error) Oci.OCIErrorGet(Error, 1, nullptr, &Code, Text, sizeof Text, OCI_HTYPE_ERROR);
  throw std::runtime_error(std::string(What) + ": " + reinterpret_cast<char*>(Text));
}

// A logged-on session of the client.
template <class TCalls> class TSession {
public:
  TSession(const TCalls& Calls, const std::string& Server) : Oci(Calls) {
    Require(Oci,
            Oci.OCIEnvCreate(&FEnv, OCI_THREADED | OCI_OBJECT | OCI_ENV_NO_MUTEX, nullptr, nullptr, nullptr,
                             nullptr, 0, nullptr),
            nullptr, "environment");
    Oci.OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&Error), OCI_HTYPE_ERROR, 0, nullptr);
    Oci.OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&Service), OCI_HTYPE_SVCCTX, 0, nullptr);
    Oci.OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&FServer), OCI_HTYPE_SERVER, 0, nullptr);
    Oci.OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&FSession), OCI_HTYPE_SESSION, 0, nullptr);
    Require(Oci,
            Oci.OCIServerAttach(FServer, Error, reinterpret_cast<const OraText*>(Server.c_str()),
                                static_cast<sb4>(Server.size()), OCI_DEFAULT),
            Error, "attach");
    Oci.OCIAttrSet(Service, OCI_HTYPE_SVCCTX, FServer, 0, OCI_ATTR_SERVER, Error);
    Oci.OCIAttrSet(FSession, OCI_HTYPE_SESSION, const_cast<char*>(User), std::strlen(User), OCI_ATTR_USERNAME,
                   Error);
    Oci.OCIAttrSet(FSession, OCI_HTYPE_SESSION, const_cast<char*>(Password), std::strlen(Password),
                   OCI_ATTR_PASSWORD, Error);
    Require(Oci, Oci.OCISessionBegin(Service, Error, FSession, OCI_CRED_RDBMS, OCI_DEFAULT), Error, "logon");
    Oci.OCIAttrSet(Service, OCI_HTYPE_SVCCTX, FSession, 0, OCI_ATTR_SESSION, Error);
  }
  ~TSession() {
    Oci.OCISessionEnd(Service, Error, FSession, OCI_DEFAULT);
    Oci.OCIServerDetach(FServer, Error, OCI_DEFAULT);
    Oci.OCIHandleFree(FEnv, OCI_HTYPE_ENV);
  }
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  const TCalls& Oci;
  OCISvcCtx* Service = nullptr;
  OCIError* Error = nullptr;
  OCIEnv* Env() const { return FEnv; }

private:
  OCIEnv* FEnv = nullptr;
  OCIServer* FServer = nullptr;
  OCISession* FSession = nullptr;
};

// Through the client, so that the emulator's column checks see every value:
// array inserts of 1,000 rows at a time.
template <class TCalls> void Fill(const TCalls& Oci, const std::string& Server) {
  constexpr ub4 Batch = 1000;
  TSession<TCalls> Session(Oci, Server);
  struct TColumns {
    std::int32_t Id[Batch], Quantity[Batch];
    double Price[Batch], Rate[Batch];
    char Name[Batch][41], Room[Batch][11], Extension[Batch][9], Alias[Batch][31];
    unsigned char Created[Batch][7], Changed[Batch][7];
  };
  auto Columns = std::make_unique<TColumns>();
  OCIStmt* Stmt = nullptr;
  Oci.OCIHandleAlloc(Session.Env(), reinterpret_cast<void**>(&Stmt), OCI_HTYPE_STMT, 0, nullptr);
  const std::string Insert = "INSERT INTO ITENS VALUES (:ID, :QTD, :PRECO, :TAXA, :NOME, :SALA, :RAMAL, "
                             ":APELIDO, :CRIADO, :ALTERADO)";
  Require(Oci,
          Oci.OCIStmtPrepare(Stmt, Session.Error, reinterpret_cast<const OraText*>(Insert.c_str()),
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
    Require(Oci,
            Oci.OCIBindByName(Stmt, &Handle, Session.Error, reinterpret_cast<const OraText*>(Bind.Name),
                              static_cast<sb4>(std::strlen(Bind.Name)), Bind.Value, Bind.Size, Bind.Type,
                              nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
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
    Require(Oci,
            Oci.OCIStmtExecute(Session.Service, Stmt, Session.Error, Batch, 0, nullptr, nullptr, OCI_DEFAULT),
            Session.Error, "insert");
  }
  Require(Oci, Oci.OCITransCommit(Session.Service, Session.Error, OCI_DEFAULT), Session.Error, "commit");
  Oci.OCIHandleFree(Stmt, OCI_HTYPE_STMT);
}

// A database file of the emulator with the table filled, in a temporary
// folder removed with it. Create makes the file from the schema and adds the
// account; the rows go in through the client.
template <class TCalls> class TDatabase {
public:
  using TCreate = std::function<void(const std::string& Path, const std::string& Folder)>;

  TDatabase(const TCalls& Oci, const TCreate& Create) {
    char Pattern[] = "/tmp/qv-fetchbench-XXXXXX";
    if (!mkdtemp(Pattern)) throw std::runtime_error("no temporary folder");
    FFolder = Pattern;
    FPath = FFolder + "/bench.db";
    Create(FPath, FFolder);
    Fill(Oci, FPath);
  }
  ~TDatabase() { std::filesystem::remove_all(FFolder); }
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  const std::string& Path() const { return FPath; }

private:
  std::string FFolder;
  std::string FPath;
};

// The query in blocks of BlockRows through the client's defines with
// array-of-struct skips, as the Oracle layer fetches; a checksum of what
// arrived.
template <class TCalls> std::int64_t FetchThroughOci(TSession<TCalls>& Session, ub4 BlockRows, int& Rows) {
  const TCalls& Oci = Session.Oci;
  OCIStmt* Stmt = nullptr;
  Oci.OCIHandleAlloc(Session.Env(), reinterpret_cast<void**>(&Stmt), OCI_HTYPE_STMT, 0, nullptr);
  Require(Oci,
          Oci.OCIStmtPrepare(Stmt, Session.Error, reinterpret_cast<const OraText*>(Query),
                             static_cast<ub4>(std::strlen(Query) + 1), OCI_NTV_SYNTAX, OCI_DEFAULT),
          Session.Error, "prepare");
  Require(Oci, Oci.OCIStmtExecute(Session.Service, Stmt, Session.Error, 0, 0, nullptr, nullptr, OCI_DEFAULT),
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
    Require(Oci,
            Oci.OCIDefineByPos(Stmt, &Define, Session.Error, i + 1, Columns[i].Value, Columns[i].Size,
                               Columns[i].Type, &First.Indicators[i], nullptr, nullptr, OCI_DEFAULT),
            Session.Error, "define");
    Require(Oci, Oci.OCIDefineArrayOfStruct(Define, Session.Error, sizeof(TRow), sizeof(TRow), 0, 0),
            Session.Error, "array of struct");
  }
  std::int64_t Sum = 0;
  ub4 Fetched = 0;
  for (;;) {
    const sword Status = Oci.OCIStmtFetch(Stmt, Session.Error, BlockRows, OCI_FETCH_NEXT, OCI_DEFAULT);
    if (Status != OCI_SUCCESS && Status != OCI_NO_DATA) Require(Oci, Status, Session.Error, "fetch");
    ub4 Total = 0;
    Oci.OCIAttrGet(Stmt, OCI_HTYPE_STMT, &Total, nullptr, OCI_ATTR_ROW_COUNT, Session.Error);
    for (ub4 r = 0; r < Total - Fetched; ++r)
      Sum += RowChecksum(Block[r].Id, Block[r].Name[0], Block[r].Changed[3]);
    Fetched = Total;
    if (Status == OCI_NO_DATA) break;
  }
  Oci.OCIHandleFree(Stmt, OCI_HTYPE_STMT);
  Rows = static_cast<int>(Fetched);
  return Sum;
}

// The query with sqlite3_step over the emulator's database file, every column
// read (text copied out, as a define copies it); the checksum of the fetches
// through the client. The floor of the embedded engine.
inline std::int64_t FetchThroughSqlite(sqlite3* Db, int& Rows) {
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
    Sum += RowChecksum(Row.Id, Row.Name[0], std::atoi(Dates[1] + 8));
    ++Rows;
  }
  sqlite3_finalize(Stmt);
  return Sum;
}

} // namespace FetchTable
