// Array DML through the exports: values read from arrays of structs by the
// skips of OCIBindArrayOfStruct, and an execute that meets a failing row.

#include "EmuFixture.h"

#include <cstdint>
#include <cstring>

namespace {

// One row of the caller's memory, as a client that binds a record array lays
// it out: every value, indicator and length of a row side by side.
struct TRow {
  std::int32_t Code = 0;
  sb2 CodeIndicator = 0;
  char Name[13] = {};
  sb2 NameIndicator = 0;
  ub2 NameLength = 0;
};

TRow Row(std::int32_t code, const char* name) {
  TRow row;
  row.Code = code;
  if (name == nullptr) {
    row.NameIndicator = -1;
  } else {
    row.NameLength = static_cast<ub2>(std::strlen(name));
    std::memcpy(row.Name, name, row.NameLength);
  }
  return row;
}

} // namespace

class ArrayDmlTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "CREATE TABLE ITENS (CODIGO NUMBER(10) NOT NULL, NOME VARCHAR2(12), GRUPO NUMBER(3))");
    Run(FLogon, "CREATE UNIQUE INDEX ITENS_CODIGO ON ITENS (CODIGO)");
  }

  // Binds :C and :N to the rows' code and name fields, stepping by the
  // record's size.
  void BindRows(OCIStmt* stmt, TRow* rows) {
    OCIBind* code = nullptr;
    ASSERT_EQ(OCIBindByName(stmt, &code, FError, Text(":C"), 2, &rows[0].Code, sizeof rows[0].Code, SQLT_INT,
                            &rows[0].CodeIndicator, nullptr, nullptr, 0, nullptr, 0),
              OCI_SUCCESS)
        << ErrorText();
    ASSERT_EQ(OCIBindArrayOfStruct(code, FError, sizeof(TRow), sizeof(TRow), 0, 0), OCI_SUCCESS)
        << ErrorText();
    OCIBind* name = nullptr;
    ASSERT_EQ(OCIBindByName(stmt, &name, FError, Text(":N"), 2, rows[0].Name, sizeof rows[0].Name, SQLT_CHR,
                            &rows[0].NameIndicator, &rows[0].NameLength, nullptr, 0, nullptr, 0),
              OCI_SUCCESS)
        << ErrorText();
    ASSERT_EQ(OCIBindArrayOfStruct(name, FError, sizeof(TRow), sizeof(TRow), sizeof(TRow), 0), OCI_SUCCESS)
        << ErrorText();
  }

  sword ExecuteRows(OCIStmt* stmt, ub4 iters) {
    return OCIStmtExecute(FLogon.Service, stmt, FError, iters, 0, nullptr, nullptr, OCI_DEFAULT);
  }

  // Runs sql once for each row; the row count it reports.
  ub4 RunRows(const std::string& sql, TRow* rows, ub4 iters) {
    OCIStmt* stmt = Prepare(sql);
    BindRows(stmt, rows);
    EXPECT_EQ(ExecuteRows(stmt, iters), OCI_SUCCESS) << sql << ": " << ErrorText();
    const ub4 count = Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return count;
  }

  std::string Table() { return Answer(FLogon, "SELECT CODIGO, NOME, GRUPO FROM ITENS ORDER BY CODIGO"); }

  TLogon FLogon;
};

TEST_F(ArrayDmlTest, InsertAndUpdateReadEachRowOfAStructArray) {
  TRow rows[] = {Row(1, "um"), Row(2, nullptr), Row(3, "tres e meio")};
  EXPECT_EQ(RunRows("INSERT INTO ITENS (CODIGO, NOME) VALUES (:C, :N)", rows, 3), 3u);
  EXPECT_EQ(Table(), "1|um|<null>;2|<null>|<null>;3|tres e meio|<null>");

  // The same records drive an update; its count sums every row's rows.
  TRow changes[] = {Row(3, "tres"), Row(9, "nenhum"), Row(1, nullptr)};
  EXPECT_EQ(RunRows("UPDATE ITENS SET NOME = :N WHERE CODIGO = :C", changes, 3), 2u);
  EXPECT_EQ(Table(), "1|<null>|<null>;2|<null>|<null>;3|tres|<null>");
}

TEST_F(ArrayDmlTest, ASkipOfZeroStepsByTheElementsOwnSize) {
  // Values in records, indicators and lengths in plain arrays beside them.
  struct TValue {
    char Name[6];
    double Padding;
  } values[] = {{"ab", 0}, {"cdefg", 0}, {"x", 0}};
  sb2 indicators[] = {0, 0, -1};
  ub2 lengths[] = {2, 5, 1};
  std::int64_t codes[] = {10, 20, 30};
  OCIStmt* stmt = Prepare("INSERT INTO ITENS (CODIGO, NOME) VALUES (:C, :N)");
  OCIBind* code = nullptr;
  ASSERT_EQ(OCIBindByName(stmt, &code, FError, Text("C"), 1, codes, sizeof codes[0], SQLT_INT, nullptr,
                          nullptr, nullptr, 0, nullptr, 0),
            OCI_SUCCESS);
  ASSERT_EQ(OCIBindArrayOfStruct(code, FError, 0, 0, 0, 0), OCI_SUCCESS);
  OCIBind* name = nullptr;
  ASSERT_EQ(OCIBindByName(stmt, &name, FError, Text("N"), 1, values[0].Name, sizeof values[0].Name, SQLT_CHR,
                          indicators, lengths, nullptr, 0, nullptr, 0),
            OCI_SUCCESS);
  ASSERT_EQ(OCIBindArrayOfStruct(name, FError, sizeof(TValue), 0, 0, 0), OCI_SUCCESS);
  ASSERT_EQ(ExecuteRows(stmt, 3), OCI_SUCCESS) << ErrorText();
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
  EXPECT_EQ(Table(), "10|ab|<null>;20|cdefg|<null>;30|<null>|<null>");
}

TEST_F(ArrayDmlTest, ARebindForgetsTheSkipsOfTheBindBefore) {
  std::int32_t codes[] = {5, 6};
  OCIStmt* stmt = Prepare("INSERT INTO ITENS (CODIGO) VALUES (:C)");
  OCIBind* bind = nullptr;
  ASSERT_EQ(OCIBindByName(stmt, &bind, FError, Text("C"), 1, codes, 4, SQLT_INT, nullptr, nullptr, nullptr, 0,
                          nullptr, 0),
            OCI_SUCCESS);
  ASSERT_EQ(OCIBindArrayOfStruct(bind, FError, 64, 0, 0, 0), OCI_SUCCESS);
  ASSERT_EQ(OCIBindByName(stmt, &bind, FError, Text("C"), 1, codes, 4, SQLT_INT, nullptr, nullptr, nullptr, 0,
                          nullptr, 0),
            OCI_SUCCESS);
  ASSERT_EQ(ExecuteRows(stmt, 2), OCI_SUCCESS) << ErrorText();
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
  EXPECT_EQ(Table(), "5|<null>|<null>;6|<null>|<null>");
}

TEST_F(ArrayDmlTest, TheCallTakesOnlyABindHandle) {
  OCIStmt* stmt = Prepare("INSERT INTO ITENS (CODIGO) VALUES (:C)");
  EXPECT_EQ(OCIBindArrayOfStruct(reinterpret_cast<OCIBind*>(stmt), FError, 4, 0, 0, 0), OCI_INVALID_HANDLE);
  EXPECT_EQ(OCIBindArrayOfStruct(nullptr, FError, 4, 0, 0, 0), OCI_INVALID_HANDLE);
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
}

// A failing row ends the execute with that row's error: the rows before it
// stay done (until the transaction ends) and are counted, the failing row
// leaves nothing behind, and the rows after it are not tried.
TEST_F(ArrayDmlTest, AFailingRowStopsTheExecuteAndKeepsTheRowsBeforeIt) {
  struct TCase {
    const char* Name;
    std::vector<TRow> Rows;
    int Error;
    ub4 Done;
    const char* After;
  };
  TRow nullCode = Row(3, "sem codigo");
  nullCode.CodeIndicator = -1;
  const TCase cases[] = {
      {"repeated key", {Row(1, "a"), Row(2, "b"), Row(1, "c"), Row(4, "d")}, 1, 2, "1|a|<null>;2|b|<null>"},
      {"null into NOT NULL",
       {Row(1, "a"), Row(2, "b"), nullCode, Row(4, "d")},
       1400,
       2,
       "1|a|<null>;2|b|<null>"},
      {"value too large",
       {Row(1, "a"), Row(2, "b"), Row(3, "treze letras!"), Row(4, "d")},
       12899,
       2,
       "1|a|<null>;2|b|<null>"},
      {"first row", {Row(1, "a"), Row(1, "b")}, 1, 1, "1|a|<null>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TRow> rows = c.Rows;
    OCIStmt* stmt = Prepare("INSERT INTO ITENS (CODIGO, NOME) VALUES (:C, :N)");
    BindRows(stmt, rows.data());
    EXPECT_EQ(ExecuteRows(stmt, static_cast<ub4>(rows.size())), OCI_ERROR);
    EXPECT_EQ(ErrorCode(), c.Error) << ErrorText();
    EXPECT_EQ(Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT), c.Done);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    EXPECT_EQ(Table(), c.After);
    // The rows done belong to the open transaction.
    ASSERT_EQ(OCITransRollback(FLogon.Service, FError, 0), OCI_SUCCESS) << ErrorText();
    EXPECT_EQ(Table(), "");
  }
}

TEST_F(ArrayDmlTest, AFailingRowThatChangedSeveralRowsUndoesAllOfThem) {
  Run(FLogon, "INSERT INTO ITENS (CODIGO, GRUPO) VALUES (1, 1)");
  Run(FLogon, "INSERT INTO ITENS (CODIGO, GRUPO) VALUES (2, 2)");
  Run(FLogon, "INSERT INTO ITENS (CODIGO, GRUPO) VALUES (3, 2)");
  Run(FLogon, "INSERT INTO ITENS (CODIGO, GRUPO) VALUES (12, 9)");
  // Row 1 moves group 1 by 100; row 2 moves group 2 by 10, where code 2
  // moves freely and code 3 meets 12 already there; row 3 is never tried.
  struct TShift {
    std::int32_t Group;
    std::int32_t By;
  } shifts[] = {{1, 100}, {2, 9}, {9, 1000}};
  OCIStmt* stmt = Prepare("UPDATE ITENS SET CODIGO = CODIGO + :B WHERE GRUPO = :G");
  OCIBind* group = nullptr;
  OCIBind* by = nullptr;
  ASSERT_EQ(OCIBindByName(stmt, &group, FError, Text("G"), 1, &shifts[0].Group, 4, SQLT_INT, nullptr, nullptr,
                          nullptr, 0, nullptr, 0),
            OCI_SUCCESS);
  ASSERT_EQ(OCIBindArrayOfStruct(group, FError, sizeof(TShift), 0, 0, 0), OCI_SUCCESS);
  ASSERT_EQ(OCIBindByName(stmt, &by, FError, Text("B"), 1, &shifts[0].By, 4, SQLT_INT, nullptr, nullptr,
                          nullptr, 0, nullptr, 0),
            OCI_SUCCESS);
  ASSERT_EQ(OCIBindArrayOfStruct(by, FError, sizeof(TShift), 0, 0, 0), OCI_SUCCESS);
  EXPECT_EQ(ExecuteRows(stmt, 3), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1);
  EXPECT_EQ(Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT), 1u);
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
  EXPECT_EQ(Table(), "2|<null>|2;3|<null>|2;12|<null>|9;101|<null>|1");
}
