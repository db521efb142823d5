// LONG and LONG RAW values in pieces through the client's callbacks: binds
// made for data at execute, dynamic defines, and the refusals around them.

#include "tests/emulator/EmuFixture.h"

#include <algorithm>
#include <deque>
#include <optional>

namespace {

// The client's side of the piecewise callbacks, as a test drives it: a value
// handed out in pieces of PieceSize bytes, values taken in buffers of
// PieceSize bytes, each buffer kept with the length written into it.
struct TPieceClient {
  struct TPiece {
    ub4 Row;
    std::vector<char> Data;
    ub4 Length;
  };

  ub4 PieceSize = 4;
  std::optional<std::string> In; // the value handed out; nullopt for NULL
  bool OnePiece = false;         // takes a value in one buffer only
  int FailAt = -1;               // the call (counted from 0) that answers OCI_ERROR
  int Calls = 0;
  std::vector<ub1> Told; // the piece each call was told
  std::deque<TPiece> Pieces;
  std::vector<sb2> Indicators = std::vector<sb2>(8, 99);

  std::size_t InOffset = 0;
  sb2 InIndicator = 0;

  // Counts the call; false when it is the one to fail.
  bool Called(ub1 piece) {
    Told.push_back(piece);
    return Calls++ != FailAt;
  }

  // A new buffer for a piece of row (or iteration) row.
  void HandOut(ub4 row, void** buffer, ub4** length, ub1* piece) {
    TPiece& taken = Pieces.emplace_back(TPiece{row, std::vector<char>(PieceSize), PieceSize});
    *buffer = taken.Data.data();
    *length = &taken.Length;
    *piece = OnePiece ? OCI_ONE_PIECE : OCI_NEXT_PIECE;
  }

  std::string Value(ub4 row) const {
    std::string value;
    for (const TPiece& piece : Pieces)
      if (piece.Row == row) value.append(piece.Data.data(), piece.Length);
    return value;
  }

  std::vector<ub4> Lengths(ub4 row) const {
    std::vector<ub4> lengths;
    for (const TPiece& piece : Pieces)
      if (piece.Row == row) lengths.push_back(piece.Length);
    return lengths;
  }
};

sb4 GiveIn(void* context, OCIBind*, ub4, ub4, void** buffer, ub4* length, ub1* piece, void** indicator) {
  auto& client = *static_cast<TPieceClient*>(context);
  if (!client.Called(*piece)) return OCI_ERROR;
  const bool first = *piece == OCI_FIRST_PIECE;
  if (first) client.InOffset = 0;
  *indicator = &client.InIndicator;
  client.InIndicator = client.In ? 0 : -1;
  const std::string value = client.In.value_or("");
  const std::size_t size = std::min<std::size_t>(client.PieceSize, value.size() - client.InOffset);
  *buffer = const_cast<char*>(client.In ? client.In->data() + client.InOffset : nullptr);
  *length = static_cast<ub4>(size);
  client.InOffset += size;
  *piece = client.InOffset == value.size() ? OCI_LAST_PIECE : first ? OCI_FIRST_PIECE : OCI_NEXT_PIECE;
  return OCI_CONTINUE;
}

sb4 TakeOut(void* context, OCIBind*, ub4 iteration, ub4, void** buffer, ub4** length, ub1* piece,
            void** indicator, ub2** code) {
  auto& client = *static_cast<TPieceClient*>(context);
  if (!client.Called(*piece)) return OCI_ERROR;
  client.HandOut(iteration, buffer, length, piece);
  *indicator = &client.Indicators[iteration];
  *code = nullptr;
  return OCI_CONTINUE;
}

// Every row's indicator at one address: the emulator goes row words on.
sb4 TakeRow(void* context, OCIDefine*, ub4 row, void** buffer, ub4** length, ub1* piece, void** indicator,
            ub2** code) {
  auto& client = *static_cast<TPieceClient*>(context);
  if (!client.Called(*piece)) return OCI_ERROR;
  client.HandOut(row, buffer, length, piece);
  *indicator = client.Indicators.data();
  *code = nullptr;
  return OCI_CONTINUE;
}

// A value of n bytes that are not all text: zeros and high bytes among them.
std::string Bytes(std::size_t n) {
  std::string value;
  for (std::size_t i = 0; i < n; ++i)
    value.push_back(static_cast<char>(i * 37 % 256));
  return value;
}

std::string Letters(std::size_t n) {
  std::string value;
  for (std::size_t i = 0; i < n; ++i)
    value.push_back(static_cast<char>('a' + i % 26));
  return value;
}

struct TLongCase {
  const char* Name;
  std::optional<std::string> Value;
  std::vector<ub4> Lengths; // of the pieces a value of PieceSize 4 arrives in
};

// NULL, 1, PieceSize and 3 x PieceSize + 1 bytes. A value that fills its last
// buffer is followed by an empty piece, which says it has ended.
std::vector<TLongCase> LongCases(bool binary) {
  const auto value = [binary](std::size_t n) { return binary ? Bytes(n) : Letters(n); };
  return {{"null", std::nullopt, {0}},
          {"one byte", value(1), {1}},
          {"one piece", value(4), {4, 0}},
          {"three pieces and a byte", value(13), {4, 4, 4, 1}}};
}

// One LONG column and one LONG RAW column, each table with an ID.
struct TLongTable {
  const char* Table;
  const char* Column;
  ub2 Dty;
};
const TLongTable LongTables[] = {{"NOTAS", "TEXTO", SQLT_LNG}, {"DADOS", "BYTES", SQLT_LBI}};

class LongPiecesTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "CREATE TABLE NOTAS (ID NUMBER(4), TEXTO LONG)");
    Run(FLogon, "CREATE TABLE DADOS (ID NUMBER(4), BYTES LONG RAW)");
  }

  // Inserts a row through plain binds.
  void Insert(const TLongTable& table, int id, const std::optional<std::string>& value) {
    OCIStmt* stmt = Prepare(std::string("INSERT INTO ") + table.Table + " VALUES (:ID, :V)");
    OCIBind* bind = nullptr;
    sb2 indicator = value ? 0 : -1;
    std::string data = value.value_or("");
    OCIBindByName(stmt, &bind, FError, Text("ID"), 2, &id, sizeof id, SQLT_INT, nullptr, nullptr, nullptr, 0,
                  nullptr, OCI_DEFAULT);
    OCIBindByName(stmt, &bind, FError, Text("V"), 1, data.data(), static_cast<sb4>(data.size()), table.Dty,
                  &indicator, nullptr, nullptr, 0, nullptr, OCI_DEFAULT);
    EXPECT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
  }

  // Binds :name of a prepared statement for data at execute, with the
  // client's callbacks.
  OCIBind* BindPieces(OCIStmt* stmt, const std::string& name, ub2 dty, TPieceClient& client) {
    OCIBind* bind = nullptr;
    EXPECT_EQ(OCIBindByName(stmt, &bind, FError, Text(name), static_cast<sb4>(name.size()), nullptr,
                            2147483647, dty, nullptr, nullptr, nullptr, 0, nullptr, OCI_DATA_AT_EXEC),
              OCI_SUCCESS)
        << ErrorText();
    EXPECT_EQ(OCIBindDynamic(bind, FError, &client, GiveIn, &client, TakeOut), OCI_SUCCESS) << ErrorText();
    return bind;
  }

  // Defines column 1 of an executed query for dynamic fetch into the client.
  void DefinePieces(OCIStmt* stmt, ub2 dty, TPieceClient& client) {
    OCIDefine* define = nullptr;
    EXPECT_EQ(OCIDefineByPos(stmt, &define, FError, 1, nullptr, 2147483647, dty, nullptr, nullptr, nullptr,
                             OCI_DYNAMIC_FETCH),
              OCI_SUCCESS)
        << ErrorText();
    EXPECT_EQ(OCIDefineDynamic(define, FError, &client, TakeRow), OCI_SUCCESS) << ErrorText();
  }

  // The stored value of a row, read back in one plain buffer; nullopt for NULL.
  std::optional<std::string> Stored(const TLongTable& table, int id) {
    OCIStmt* stmt = Prepare(std::string("SELECT ") + table.Column + " FROM " + table.Table +
                            " WHERE ID = " + std::to_string(id));
    EXPECT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    std::vector<char> buffer(1000);
    sb2 indicator = 0;
    ub2 length = 0;
    OCIDefine* define = nullptr;
    OCIDefineByPos(stmt, &define, FError, 1, buffer.data(), static_cast<sb4>(buffer.size()), table.Dty,
                   &indicator, &length, nullptr, OCI_DEFAULT);
    EXPECT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS) << ErrorText();
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    if (indicator == -1) return std::nullopt;
    return std::string(buffer.data(), length);
  }

  TLogon FLogon;
};

TEST_F(LongPiecesTest, DynamicDefinesTakeEachRowInPiecesInBlockAndOneRowFetches) {
  for (const TLongTable& table : LongTables) {
    const auto cases = LongCases(table.Dty == SQLT_LBI);
    for (std::size_t i = 0; i < cases.size(); ++i)
      Insert(table, static_cast<int>(i), cases[i].Value);
    for (const ub4 rowsPerFetch : {ub4{8}, ub4{1}}) {
      SCOPED_TRACE(std::string(table.Column) + (rowsPerFetch == 1 ? ", one row per fetch" : ", one block"));
      OCIStmt* stmt =
          Prepare(std::string("SELECT ") + table.Column + ", ID FROM " + table.Table + " ORDER BY ID");
      ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
      TPieceClient client;
      DefinePieces(stmt, table.Dty, client);
      int ids[8] = {};
      OCIDefine* idDefine = nullptr;
      OCIDefineByPos(stmt, &idDefine, FError, 2, ids, sizeof ids[0], SQLT_INT, nullptr, nullptr, nullptr,
                     OCI_DEFAULT);
      std::vector<sb2> indicators;
      for (ub4 fetched = 0; fetched < cases.size(); fetched += rowsPerFetch) {
        ASSERT_EQ(OCIStmtFetch(stmt, FError, rowsPerFetch, OCI_FETCH_NEXT, OCI_DEFAULT),
                  rowsPerFetch == 1 ? OCI_SUCCESS : OCI_NO_DATA)
            << ErrorText();
        if (rowsPerFetch == 1) indicators.push_back(client.Indicators[0]);
      }
      for (std::size_t row = 0; row < cases.size(); ++row) {
        SCOPED_TRACE(cases[row].Name);
        const ub4 slot = rowsPerFetch == 1 ? 0 : static_cast<ub4>(row);
        const sb2 indicator = rowsPerFetch == 1 ? indicators[row] : client.Indicators[row];
        EXPECT_EQ(indicator, cases[row].Value ? 0 : -1);
        if (rowsPerFetch > 1) {
          EXPECT_EQ(client.Lengths(slot), cases[row].Lengths);
          EXPECT_EQ(client.Value(slot), cases[row].Value.value_or(""));
          EXPECT_EQ(ids[row], static_cast<int>(row));
        }
      }
      if (rowsPerFetch == 1) {
        std::string all;
        for (const auto& c : cases)
          all += c.Value.value_or("");
        EXPECT_EQ(client.Value(0), all);
      }
      // Each value starts anew: the first call for it is told so.
      EXPECT_EQ(std::count(client.Told.begin(), client.Told.end(), OCI_FIRST_PIECE),
                static_cast<long>(cases.size()));
      OCIHandleFree(stmt, OCI_HTYPE_STMT);
    }
  }
}

TEST_F(LongPiecesTest, DataAtExecuteBindsTakeTheValueFromTheInBindCallback) {
  for (const TLongTable& table : LongTables) {
    auto cases = LongCases(table.Dty == SQLT_LBI);
    cases.push_back({"empty", std::string(), {}});
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(std::string(table.Column) + ", " + cases[i].Name);
      OCIStmt* stmt =
          Prepare(std::string("INSERT INTO ") + table.Table + " VALUES (" + std::to_string(i) + ", :V)");
      TPieceClient client;
      client.In = cases[i].Value;
      BindPieces(stmt, "V", table.Dty, client);
      ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
      OCIHandleFree(stmt, OCI_HTYPE_STMT);
      ASSERT_FALSE(client.Told.empty());
      EXPECT_EQ(client.Told.front(), OCI_FIRST_PIECE);
      // Oracle keeps no empty value: it is NULL.
      const auto expected = cases[i].Value && !cases[i].Value->empty() ? cases[i].Value : std::nullopt;
      EXPECT_EQ(Stored(table, static_cast<int>(i)), expected);
    }
  }
}

TEST_F(LongPiecesTest, ABlockHandsItsValueToTheOutBindCallback) {
  const auto cases = LongCases(false);
  for (std::size_t i = 0; i < cases.size(); ++i)
    Insert(LongTables[0], static_cast<int>(i), cases[i].Value);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    OCIStmt* stmt =
        Prepare("BEGIN SELECT TEXTO INTO :V FROM NOTAS WHERE ID = " + std::to_string(i) + "; END;");
    TPieceClient client;
    client.In = "ignored";
    BindPieces(stmt, "V", SQLT_LNG, client);
    ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    EXPECT_EQ(client.Indicators[0], cases[i].Value ? 0 : -1);
    EXPECT_EQ(client.Lengths(0), cases[i].Lengths);
    EXPECT_EQ(client.Value(0), cases[i].Value.value_or(""));
    // The out-bind callback is first told the value may come in one piece.
    const auto firstOut = std::find(client.Told.begin(), client.Told.end(), OCI_ONE_PIECE);
    EXPECT_NE(firstOut, client.Told.end());
  }
}

TEST_F(LongPiecesTest, AValueTakenInOnePieceMustFitItsBuffer) {
  OCIStmt* stmt = Prepare("BEGIN :V := 'abcd'; END;");
  TPieceClient client;
  client.OnePiece = true;
  client.PieceSize = 4;
  BindPieces(stmt, "V", SQLT_CHR, client);
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(client.Value(0), "abcd");
  EXPECT_EQ(client.Lengths(0), std::vector<ub4>{4});
  client.PieceSize = 3;
  EXPECT_EQ(Execute(FLogon, stmt), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), OraPlSqlValue);
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
}

// A callback that answers anything but OCI_CONTINUE ends the call with
// ORA-24343, halfway through a value too, and the statement runs again.
TEST_F(LongPiecesTest, ACallbackErrorEndsTheCallAndTheStatementStaysUsable) {
  Insert(LongTables[0], 1, Letters(13));
  Insert(LongTables[0], 2, Letters(2));
  struct TFailure {
    const char* Name;
    const char* Sql;
    bool Fetch;
  };
  const TFailure failures[] = {
      {"in-bind", "INSERT INTO NOTAS VALUES (3, :V)", false},
      {"out-bind", "BEGIN SELECT TEXTO INTO :V FROM NOTAS WHERE ID = 1; END;", false},
      {"define", "SELECT TEXTO FROM NOTAS ORDER BY ID", true},
  };
  for (const TFailure& failure : failures) {
    SCOPED_TRACE(failure.Name);
    OCIStmt* stmt = Prepare(failure.Sql);
    TPieceClient client;
    client.In = Letters(13);
    // The in-bind callback of the block runs before its out-bind callback.
    client.FailAt = std::string(failure.Name) == "out-bind" ? 5 : 2;
    if (!failure.Fetch) BindPieces(stmt, "V", SQLT_LNG, client);
    sword status = Execute(FLogon, stmt);
    if (failure.Fetch) {
      ASSERT_EQ(status, OCI_SUCCESS) << ErrorText();
      DefinePieces(stmt, SQLT_LNG, client);
      status = OCIStmtFetch(stmt, FError, 2, OCI_FETCH_NEXT, OCI_DEFAULT);
    }
    EXPECT_EQ(status, OCI_ERROR);
    EXPECT_EQ(ErrorCode(), OraCallbackError);
    if (failure.Fetch) {
      // The row that failed ended the cursor.
      EXPECT_EQ(OCIStmtFetch(stmt, FError, 2, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
      EXPECT_EQ(ErrorCode(), OraFetchOutOfSequence);
    }

    client.FailAt = -1;
    client.Pieces.clear();
    ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    if (failure.Fetch) {
      EXPECT_EQ(OCIStmtFetch(stmt, FError, 2, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS) << ErrorText();
      EXPECT_EQ(client.Value(1), Letters(2));
    }
    if (!failure.Fetch && failure.Sql[0] == 'B') {
      EXPECT_EQ(client.Value(0), Letters(13));
    }
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
  }
  EXPECT_EQ(Stored(LongTables[0], 3), Letters(13));
}

// Pieces travel only through callbacks; what cannot travel in pieces, or has
// no callbacks to travel through, is refused.
TEST_F(LongPiecesTest, PiecewiseTransferWithoutCallbacksOrOfOtherTypesIsRefused) {
  Insert(LongTables[0], 1, Letters(3));
  OCIBind* bind = nullptr;
  int number = 1;

  OCIStmt* insert = Prepare("INSERT INTO NOTAS VALUES (2, :V)");
  ASSERT_EQ(OCIBindByName(insert, &bind, FError, Text("V"), 1, nullptr, 10, SQLT_LNG, nullptr, nullptr,
                          nullptr, 0, nullptr, OCI_DATA_AT_EXEC),
            OCI_SUCCESS);
  EXPECT_EQ(Execute(FLogon, insert), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), OraUnimplementedFeature);
  EXPECT_EQ(OCIBindByName(insert, &bind, FError, Text("V"), 1, &number, sizeof number, SQLT_INT, nullptr,
                          nullptr, nullptr, 0, nullptr, OCI_DATA_AT_EXEC),
            OCI_ERROR);
  EXPECT_EQ(ErrorCode(), OraUnimplementedFeature);
  ASSERT_EQ(OCIBindByName(insert, &bind, FError, Text("V"), 1, &number, sizeof number, SQLT_INT, nullptr,
                          nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
            OCI_SUCCESS);
  TPieceClient client;
  EXPECT_EQ(OCIBindDynamic(bind, FError, &client, GiveIn, &client, TakeOut), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), OraBadMode);
  OCIHandleFree(insert, OCI_HTYPE_STMT);

  OCIStmt* query = Prepare("SELECT TEXTO FROM NOTAS");
  ASSERT_EQ(Execute(FLogon, query), OCI_SUCCESS) << ErrorText();
  OCIDefine* define = nullptr;
  ASSERT_EQ(OCIDefineByPos(query, &define, FError, 1, nullptr, 2147483647, SQLT_LNG, nullptr, nullptr,
                           nullptr, OCI_DYNAMIC_FETCH),
            OCI_SUCCESS);
  EXPECT_EQ(OCIStmtFetch(query, FError, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), OraUnimplementedFeature);
  OCIHandleFree(query, OCI_HTYPE_STMT);
  EXPECT_EQ(Rows(FLogon, "SELECT COUNT(*) FROM NOTAS"), std::vector<std::vector<std::string>>{{"1"}});
}

} // namespace
