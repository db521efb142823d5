// CURSOR(SELECT ...) columns through the exports: described as cursors,
// fetched in blocks into statement handles the client allocated, each then
// executed over its own cursor; and the places Oracle refuses them.

#include "EmuFixture.h"

#include <cstdint>
#include <functional>
#include <vector>

// Fixture with a logon, DEPTOS (3 rows) and EMPS (2 rows). It records every statement handle
// allocated as a cursor slot and frees them after each test.
class CursorColumnTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "CREATE TABLE DEPTOS (ID NUMBER(5), NOME VARCHAR2(20))");
    Run(FLogon, "CREATE TABLE EMPS (ID NUMBER(5), DEPTO NUMBER(5), NOME VARCHAR2(20))");
    for (const char* sql :
         {"INSERT INTO DEPTOS VALUES (1, 'Vendas')", "INSERT INTO DEPTOS VALUES (2, 'Compras')",
          "INSERT INTO DEPTOS VALUES (3, 'Caixa')", "INSERT INTO EMPS VALUES (1, 1, 'Ana')",
          "INSERT INTO EMPS VALUES (2, 2, 'Rui')"})
      Run(FLogon, sql);
  }

  void TearDown() override {
    for (OCIStmt* cursor : FCursors)
      OCIHandleFree(cursor, OCI_HTYPE_STMT);
    EmuTest::TearDown();
  }

  // Allocates a statement handle to receive a cursor column and records it for TearDown.
  OCIStmt* NewCursor() {
    OCIStmt* cursor = nullptr;
    EXPECT_EQ(OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&cursor), OCI_HTYPE_STMT, 0, nullptr),
              OCI_SUCCESS);
    FCursors.push_back(cursor);
    return cursor;
  }

  OCIParam* Column(OCIStmt* stmt, ub4 position) {
    OCIParam* param = nullptr;
    EXPECT_EQ(OCIParamGet(stmt, OCI_HTYPE_STMT, FError, reinterpret_cast<void**>(&param), position),
              OCI_SUCCESS)
        << ErrorText();
    return param;
  }

  // OCI_ATTR_NAME gives a pointer and a byte length, not a terminated string, so the name is built
  // from the size.
  std::string ColumnName(OCIStmt* stmt, ub4 position) {
    OraText* name = nullptr;
    ub4 size = 0;
    OCIAttrGet(Column(stmt, position), OCI_DTYPE_PARAM, &name, &size, OCI_ATTR_NAME, FError);
    return std::string(reinterpret_cast<char*>(name), size);
  }

  // Every row an opened cursor has left, its one column as text, rows
  // joined by ";".
  std::string CursorRows(OCIStmt* cursor) {
    // A 32-byte SQLT_STR buffer holds any NOME, a VARCHAR2(20), with its terminator.
    char value[32] = {};
    sb2 indicator = 0;
    OCIDefine* define = nullptr;
    EXPECT_EQ(OCIDefineByPos(cursor, &define, FError, 1, value, sizeof value, SQLT_STR, &indicator, nullptr,
                             nullptr, 0),
              OCI_SUCCESS)
        << ErrorText();
    std::string rows;
    sword status = OCI_SUCCESS;
    // Fetches one row at a time. The end must come as OCI_NO_DATA; any error fails the check that
    // follows.
    while ((status = OCIStmtFetch(cursor, FError, 1, OCI_FETCH_NEXT, 0)) == OCI_SUCCESS)
      rows += (rows.empty() ? "" : ";") + std::string(value);
    EXPECT_EQ(status, OCI_NO_DATA) << ErrorText();
    return rows;
  }

  TLogon FLogon;
  std::vector<OCIStmt*> FCursors;
};

TEST_F(CursorColumnTest, ACursorColumnIsDescribedAsACursor) {
  OCIStmt* stmt = Prepare("SELECT NOME, CURSOR(SELECT NOME FROM EMPS) EMPREGADOS FROM DEPTOS");
  // Describe-only and full execution must describe the columns alike: two columns, the second
  // SQLT_RSET under its alias, the first SQLT_CHR.
  for (const ub4 mode : {ub4(OCI_DESCRIBE_ONLY), ub4(OCI_DEFAULT)}) {
    ASSERT_EQ(Execute(FLogon, stmt, mode), OCI_SUCCESS) << ErrorText();
    ASSERT_EQ(Attribute<ub4>(stmt, OCI_ATTR_PARAM_COUNT), 2u);
    EXPECT_EQ(Attribute<ub2>(Column(stmt, 2), OCI_ATTR_DATA_TYPE, OCI_DTYPE_PARAM), SQLT_RSET);
    EXPECT_EQ(ColumnName(stmt, 2), "EMPREGADOS");
    EXPECT_EQ(Attribute<ub2>(Column(stmt, 1), OCI_ATTR_DATA_TYPE, OCI_DTYPE_PARAM), SQLT_CHR);
  }
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
}

// As the layer fetches: each row's record holds the department's name and
// its indicator, a side buffer beside the records holds each row's
// statement handle.
TEST_F(CursorColumnTest, EachRowOfABlockOpensTheStatementInItsSlot) {
  // One row's record holds its name and both indicators. The cursor handles sit in a separate
  // TSide array, so values and indicators step by different amounts.
  struct TRecord {
    char Name[21];
    sb2 NameIndicator;
    sb2 CursorIndicator;
  };
  struct TSide {
    OCIStmt* Cursor;
    std::int64_t Spare;
  };
  TRecord records[2] = {};
  // Each row's slot already holds a statement handle; the fetch opens the row's cursor in that
  // handle.
  TSide side[2] = {{NewCursor(), 0}, {NewCursor(), 0}};
  for (TRecord& record : records)
    record.CursorIndicator = -1;
  OCIStmt* stmt = Prepare(
      "SELECT NOME, CURSOR(SELECT NOME FROM EMPS ORDER BY ID DESC) AS EMPREGADOS FROM DEPTOS ORDER BY ID");
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  OCIDefine* name = nullptr;
  OCIDefine* cursor = nullptr;
  ASSERT_EQ(OCIDefineByPos(stmt, &name, FError, 1, records[0].Name, sizeof records[0].Name, SQLT_STR,
                           &records[0].NameIndicator, nullptr, nullptr, 0),
            OCI_SUCCESS);
  ASSERT_EQ(OCIDefineArrayOfStruct(name, FError, sizeof(TRecord), sizeof(TRecord), 0, 0), OCI_SUCCESS);
  ASSERT_EQ(OCIDefineByPos(stmt, &cursor, FError, 2, &side[0].Cursor, sizeof(OCIStmt*), SQLT_RSET,
                           &records[0].CursorIndicator, nullptr, nullptr, 0),
            OCI_SUCCESS)
      << ErrorText();
  // The handle moves by sizeof(TSide) per row, one pointer plus 8 bytes on a 64-bit build. Its
  // indicator moves by sizeof(TRecord), because the indicators live in records.
  ASSERT_EQ(OCIDefineArrayOfStruct(cursor, FError, sizeof(TSide), sizeof(TRecord), 0, 0), OCI_SUCCESS);

  // The first block of 2 rows is Vendas and Compras.
  ASSERT_EQ(OCIStmtFetch(stmt, FError, 2, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();
  EXPECT_STREQ(records[1].Name, "Compras");
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    // A cursor is never NULL.
    EXPECT_EQ(records[row].CursorIndicator, 0);
    OCIStmt* rowCursor = side[row].Cursor;
    ASSERT_EQ(Attribute<ub4>(rowCursor, OCI_ATTR_PARAM_COUNT), 1u);
    EXPECT_EQ(ColumnName(rowCursor, 1), "NOME");
    EXPECT_EQ(Attribute<ub2>(Column(rowCursor, 1), OCI_ATTR_DATA_TYPE, OCI_DTYPE_PARAM), SQLT_CHR);
    // The subquery does not depend on the row, so each cursor gives every employee by ID
    // descending: Rui (2), then Ana (1).
    EXPECT_EQ(CursorRows(rowCursor), "Rui;Ana");
  }

  // The cursors are read to their end; the next block opens the first slot's
  // statement again, from its first row.
  EXPECT_EQ(OCIStmtFetch(side[1].Cursor, FError, 1, OCI_FETCH_NEXT, 0), OCI_ERROR);
  // A cursor already read to its end refuses another fetch with 1002.
  EXPECT_EQ(ErrorCode(), 1002);
  // Only Caixa is left, so the block returns OCI_NO_DATA with one row filled, and the row count
  // reaches 3.
  EXPECT_EQ(OCIStmtFetch(stmt, FError, 2, OCI_FETCH_NEXT, 0), OCI_NO_DATA);
  EXPECT_EQ(Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT), 3u);
  EXPECT_STREQ(records[0].Name, "Caixa");
  // Caixa's row reopened the first slot's handle, which reads from its first row again.
  EXPECT_EQ(CursorRows(side[0].Cursor), "Rui;Ana");
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
}

// The outer cursor's row is employee 2 together with a cursor over department 3. Its defines are
// made after the parent fetch opens it.
TEST_F(CursorColumnTest, ACursorsQueryMayHoldCursorsOfItsOwn) {
  OCIStmt* stmt = Prepare("SELECT CURSOR(SELECT ID, CURSOR(SELECT NOME FROM DEPTOS WHERE ID = 3) FROM EMPS "
                          "WHERE ID = 2) FROM DEPTOS WHERE ID = 1");
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  OCIStmt* outer = NewCursor();
  OCIDefine* define = nullptr;
  OCIDefineByPos(stmt, &define, FError, 1, &outer, sizeof outer, SQLT_RSET, nullptr, nullptr, nullptr, 0);
  ASSERT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();

  OCIStmt* inner = NewCursor();
  std::int32_t id = 0;
  OCIDefineByPos(outer, &define, FError, 1, &id, sizeof id, SQLT_INT, nullptr, nullptr, nullptr, 0);
  OCIDefineByPos(outer, &define, FError, 2, &inner, sizeof inner, SQLT_RSET, nullptr, nullptr, nullptr, 0);
  ASSERT_EQ(OCIStmtFetch(outer, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(id, 2);
  EXPECT_EQ(CursorRows(inner), "Caixa");
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
}

// A row's cursor closes with its statement, as Oracle's nested cursors do:
// when that statement runs again, is prepared again, cancelled or freed; a
// cursor of that cursor's rows closes with it.
TEST_F(CursorColumnTest, CursorsCloseWithTheStatementWhoseRowOpenedThem) {
  // Each case ends the parent statement in one way. Both the outer cursor and the cursor inside it
  // must then refuse a fetch with 1001.
  struct TCase {
    const char* Name;
    std::function<void(OCIStmt*)> Close;
  };
  const TCase cases[] = {
      {"executed again", [&](OCIStmt* stmt) { EXPECT_EQ(Execute(FLogon, stmt), OCI_SUCCESS); }},
      {"cancelled",
       [&](OCIStmt* stmt) { EXPECT_EQ(OCIStmtFetch(stmt, FError, 0, OCI_FETCH_NEXT, 0), OCI_SUCCESS); }},
      {"prepared again",
       [&](OCIStmt* stmt) {
         const std::string sql = "SELECT 1 FROM DUAL";
         EXPECT_EQ(OCIStmtPrepare(stmt, FError, Text(sql), static_cast<ub4>(sql.size()), OCI_NTV_SYNTAX, 0),
                   OCI_SUCCESS);
       }},
      {"freed", [&](OCIStmt* stmt) { EXPECT_EQ(OCIHandleFree(stmt, OCI_HTYPE_STMT), OCI_SUCCESS); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    OCIStmt* stmt =
        Prepare("SELECT CURSOR(SELECT ID, CURSOR(SELECT NOME FROM DEPTOS) FROM EMPS) FROM DEPTOS");
    ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    OCIStmt* outer = NewCursor();
    OCIStmt* inner = NewCursor();
    OCIDefine* define = nullptr;
    OCIDefineByPos(stmt, &define, FError, 1, &outer, sizeof outer, SQLT_RSET, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();
    std::int32_t id = 0;
    OCIDefineByPos(outer, &define, FError, 1, &id, sizeof id, SQLT_INT, nullptr, nullptr, nullptr, 0);
    OCIDefineByPos(outer, &define, FError, 2, &inner, sizeof inner, SQLT_RSET, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(OCIStmtFetch(outer, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();

    c.Close(stmt);
    for (OCIStmt* cursor : {outer, inner}) {
      EXPECT_EQ(OCIStmtFetch(cursor, FError, 1, OCI_FETCH_NEXT, 0), OCI_ERROR);
      EXPECT_EQ(ErrorCode(), 1001);
    }
    // The freed case has already freed stmt. The slot handles stay allocated for TearDown.
    if (std::string(c.Name) != "freed") OCIHandleFree(stmt, OCI_HTYPE_STMT);
  }
}

// A cursor column takes only a cursor define and a cursor define only a
// cursor column; the slot must hold another live statement handle.
TEST_F(CursorColumnTest, AFetchRefusesWhatCannotHoldACursor) {
  // ItselfInSlot puts the query's own statement handle into the slot, instead of a fresh one.
  struct TCase {
    const char* Name;
    const char* Sql;
    ub2 Dty;
    bool ItselfInSlot;
    sword Status;
    int Error;
  };
  const TCase cases[] = {
      {"cursor as text", "SELECT CURSOR(SELECT NOME FROM EMPS) FROM DEPTOS", SQLT_STR, false, OCI_ERROR, 932},
      {"text as cursor", "SELECT NOME FROM DEPTOS", SQLT_RSET, false, OCI_ERROR, 932},
      {"its own statement", "SELECT CURSOR(SELECT NOME FROM EMPS) FROM DEPTOS", SQLT_RSET, true, OCI_ERROR,
       1001},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    OCIStmt* stmt = Prepare(c.Sql);
    ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    // The same storage serves as a handle slot for SQLT_RSET and as a 32-byte text buffer for
    // SQLT_STR.
    union {
      OCIStmt* Cursor;
      char Text[32];
    } slot = {};
    slot.Cursor = c.ItselfInSlot ? stmt : NewCursor();
    sb2 indicator = 0;
    OCIDefine* define = nullptr;
    ASSERT_EQ(OCIDefineByPos(stmt, &define, FError, 1, &slot,
                             c.Dty == SQLT_RSET ? sizeof(OCIStmt*) : sizeof slot, c.Dty, &indicator, nullptr,
                             nullptr, 0),
              OCI_SUCCESS);
    EXPECT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), c.Status);
    // A type mismatch in either direction gives 932; the statement's own handle in the slot gives
    // 1001.
    EXPECT_EQ(ErrorCode(), c.Error);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
  }

  OCIStmt* stmt = Prepare("SELECT CURSOR(SELECT NOME FROM EMPS) FROM DEPTOS");
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  OCIStmt* freed = nullptr;
  OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&freed), OCI_HTYPE_STMT, 0, nullptr);
  // The slot ends up holding a freed handle, so the fetch answers OCI_INVALID_HANDLE rather than
  // an ORA error.
  OCIHandleFree(freed, OCI_HTYPE_STMT);
  OCIDefine* define = nullptr;
  OCIDefineByPos(stmt, &define, FError, 1, &freed, sizeof freed, SQLT_RSET, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), OCI_INVALID_HANDLE);
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
}

// Each statement must be refused with the error code text listed beside it. A cursor outside a
// top-level select list gives 22902, and the subquery's own faults give its own errors. Forms
// answered for the wrong rows, and a cursor sharing a column name, give 3001.
TEST_F(CursorColumnTest, CursorsStandOnlyInTheSelectListOfAQuery) {
  struct TCase {
    const char* Sql;
    const char* Expected;
  };
  const TCase cases[] = {
      // Anywhere but a top-level select list item of a query.
      {"SELECT NOME FROM DEPTOS WHERE CURSOR(SELECT ID FROM EMPS) IS NOT NULL", "ORA-22902"},
      {"SELECT NVL(CURSOR(SELECT ID FROM EMPS), 1) FROM DEPTOS", "ORA-22902"},
      {"SELECT CURSOR(SELECT ID FROM EMPS) || 'x' FROM DEPTOS", "ORA-22902"},
      {"SELECT COUNT(*) FROM (SELECT CURSOR(SELECT ID FROM EMPS) C FROM DEPTOS)", "ORA-22902"},
      {"SELECT NOME FROM DEPTOS ORDER BY CURSOR(SELECT ID FROM EMPS)", "ORA-22902"},
      {"INSERT INTO DEPTOS (ID) SELECT CURSOR(SELECT ID FROM EMPS) FROM DEPTOS", "ORA-22902"},
      {"UPDATE DEPTOS SET NOME = CURSOR(SELECT NOME FROM EMPS)", "ORA-22902"},
      {"CREATE VIEW V AS SELECT CURSOR(SELECT NOME FROM EMPS) C FROM DEPTOS", "ORA-22902"},
      {"SELECT CURSOR() FROM DEPTOS", "ORA-00936"},
      // The subquery's own errors.
      {"SELECT CURSOR(SELECT ID FROM NENHUMA) FROM DEPTOS", "ORA-00942"},
      {"SELECT CURSOR(SELECT SALARIO FROM EMPS) FROM DEPTOS", "ORA-00904"},
      // Refused rather than answered for the wrong rows.
      {"SELECT D.NOME, CURSOR(SELECT E.NOME FROM EMPS E WHERE E.DEPTO = D.ID) FROM DEPTOS D", "ORA-03001"},
      {"SELECT CURSOR(SELECT NOME FROM EMPS WHERE DEPTO = :D) FROM DEPTOS", "ORA-03001"},
      {"SELECT DISTINCT CURSOR(SELECT NOME FROM EMPS) FROM DEPTOS", "ORA-03001"},
      {"SELECT COUNT(*), CURSOR(SELECT NOME FROM EMPS) FROM DEPTOS", "ORA-03001"},
      {"SELECT NOME, CURSOR(SELECT NOME FROM EMPS) FROM DEPTOS UNION SELECT NOME, NULL FROM EMPS",
       "ORA-03001"},
      // Describe types the cursor by its name, which no other column may take.
      {"SELECT 'x' C, CURSOR(SELECT NOME FROM EMPS) C FROM DEPTOS", "ORA-03001"},
      {"SELECT CURSOR(SELECT NOME FROM EMPS) C, 0 C FROM DEPTOS", "ORA-03001"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Answer(FLogon, c.Sql), c.Expected) << c.Sql;
}
