// Statements through the OCI entry points: row counts, transactions between
// sessions, describe, binds, defines and block fetch.

#include "EmuFixture.h"

#include "oci-emulator/server/Database.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>

namespace {

// A bind kept alive for the statement's executes.
struct TBindValue {
  // Bytes handed to the bind as its value pointer and length. The vector must outlive every
  // execute of the statement, because the bound buffers are read again at each execute
  // (BindValuesAreReadAtEachExecute changes them in place).
  std::vector<char> Buffer;
  // A -1 here makes the bind NULL whatever the buffer holds; 0 lets the buffer's contents through.
  sb2 Indicator = 0;
};

} // namespace

// Each test gets one logged-on session and an empty SETORES table. The helpers build bind buffers
// and read the database file directly.
class StatementTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    // CODIGO is NOT NULL, which the ORA-01400 cases rely on. CRIADO is a DATE, which the SQLT_DAT
    // defines read as 7 bytes.
    Run(FLogon, "CREATE TABLE SETORES (CODIGO NUMBER(10) NOT NULL, NOME VARCHAR2(30), CRIADO DATE)");
  }

  // Binds one value by name (the layer's call) and returns the bind status.
  sword Bind(OCIStmt* stmt, const std::string& name, TBindValue& value, ub2 dty) {
    // The name is passed with its byte length, not as a terminated string. The value length is the
    // whole vector, padding included. The OCIBind handle is dropped: binding the same name again,
    // as BindValuesAreReadAtEachExecute does, replaces the earlier bind.
    OCIBind* bind = nullptr;
    return OCIBindByName(stmt, &bind, FError, Text(name), static_cast<sb4>(name.size()), value.Buffer.data(),
                         static_cast<sb4>(value.Buffer.size()), dty, &value.Indicator, nullptr, nullptr, 0,
                         nullptr, 0);
  }

  // Pads with NULs to size or to text length + 1, whichever is larger, so SQLT_STR always finds a
  // terminator. Str("ab  ", 10) gives 4 characters and 6 NULs. Str("abc", 3) still gives a 4-byte
  // buffer, since max(3, 3 + 1) is 4.
  static TBindValue Str(const std::string& text, std::size_t size = 0) {
    TBindValue value;
    value.Buffer.assign(text.begin(), text.end());
    value.Buffer.resize(std::max(size, text.size() + 1), '\0');
    return value;
  }

  // The first value of a query on the database file, read past the server
  // (SQLite's own functions are no SQL the server runs).
  std::string Stored(const std::string& sql) {
    // Opens the file read-only on a connection of its own and returns "<no value>" when the SQL
    // does not prepare or yields no row. Callers coalesce NULL to '<null>', so the first column
    // always reads as text.
    sqlite3* db = nullptr;
    sqlite3_open_v2(FDatabase.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string value = "<no value>";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
  }

  // Copies the number's raw bytes in host order, sized by T. Binary<std::int64_t> gives an 8-byte
  // SQLT_INT buffer, Binary<std::int32_t> a 4-byte one and Binary<double> an 8-byte SQLT_FLT one.
  // The width reaches the bind only through the buffer length.
  template <class T> static TBindValue Binary(T number) {
    TBindValue value;
    value.Buffer.resize(sizeof number);
    std::memcpy(value.Buffer.data(), &number, sizeof number);
    return value;
  }

  // The session SetUp opens; tests that need another view of the data log on again.
  TLogon FLogon;
};

TEST_F(StatementTest, DmlReportsExactRowCountsAndFunctionCodes) {
  struct TCase {
    const char* Sql;
    ub2 StatementType;
    ub2 FunctionCode;
    ub4 Rows;
  };
  // The cases run in order on shared state. The INSERT ... SELECT copies the two rows already
  // there as 11 and 12, so the UPDATE WHERE CODIGO > 10 touches 2 rows and the final DELETE
  // removes 4.
  const TCase cases[] = {
      {"INSERT INTO SETORES (CODIGO, NOME) VALUES (1, 'Compras')", OCI_STMT_INSERT, 3, 1},
      {"insert into setores (codigo, nome) values (2, 'Vendas')", OCI_STMT_INSERT, 3, 1},
      {"INSERT INTO SETORES (CODIGO) SELECT CODIGO + 10 FROM SETORES", OCI_STMT_INSERT, 3, 2},
      {"UPDATE SETORES SET NOME = 'X' WHERE CODIGO > 10", OCI_STMT_UPDATE, 5, 2},
      // Touching no row is a success with a count of 0.
      {"UPDATE SETORES SET NOME = 'X' WHERE CODIGO = 99", OCI_STMT_UPDATE, 5, 0},
      {"DELETE FROM SETORES WHERE CODIGO = 99", OCI_STMT_DELETE, 9, 0},
      {"DELETE FROM SETORES", OCI_STMT_DELETE, 9, 4},
      {"CREATE TABLE OUTRA (ID NUMBER)", OCI_STMT_CREATE, 1, 0},
      {"CREATE INDEX OUTRA_ID ON OUTRA (ID)", OCI_STMT_CREATE, 20, 0},
      {"ALTER TABLE OUTRA ADD NOME VARCHAR2(10)", OCI_STMT_ALTER, 26, 0},
      {"DROP TABLE OUTRA", OCI_STMT_DROP, 8, 0},
      {"COMMIT", 0, 54, 0},
  };
  // Each statement gets its own handle. The statement type is read right after prepare; the
  // function code, row count and parse error offset are read after execute.
  for (const TCase& c : cases) {
    OCIStmt* stmt = Prepare(c.Sql);
    EXPECT_EQ(StatementType(stmt), c.StatementType) << c.Sql;
    ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << c.Sql << ": " << ErrorText();
    EXPECT_EQ(Attribute<ub2>(stmt, OCI_ATTR_SQLFNCODE), c.FunctionCode) << c.Sql;
    EXPECT_EQ(Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT), c.Rows) << c.Sql;
    EXPECT_EQ(Attribute<ub2>(stmt, OCI_ATTR_PARSE_ERROR_OFFSET), 0) << c.Sql;
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
  }
  // Leading blanks and a line comment do not hide the SELECT from the statement type check or from
  // the function code.
  OCIStmt* query = Prepare("  -- listing\nSELECT * FROM SETORES");
  EXPECT_EQ(StatementType(query), OCI_STMT_SELECT);
  ASSERT_EQ(Execute(FLogon, query), OCI_SUCCESS);
  EXPECT_EQ(Attribute<ub2>(query, OCI_ATTR_SQLFNCODE), 4);
}

TEST_F(StatementTest, ArrayDmlSumsItsRowsAndStopsAtAFailingRow) {
  Run(FLogon, "CREATE UNIQUE INDEX SETORES_CODIGO ON SETORES (CODIGO)");
  Run(FLogon, "INSERT INTO SETORES (CODIGO) VALUES (2)");
  // The update uses the first three values and the insert all four. Code 2 already exists, so the
  // insert's third iteration hits the unique index.
  std::int32_t codes[4] = {1, 3, 2, 4};
  OCIStmt* stmt = Prepare("UPDATE SETORES SET NOME = 'x' WHERE CODIGO <= :C");
  OCIBind* bind = nullptr;
  // A value size of 4 with no skip set makes iteration i read codes[i].
  ASSERT_EQ(OCIBindByName(stmt, &bind, FError, Text("C"), 1, codes, 4, SQLT_INT, nullptr, nullptr, nullptr, 0,
                          nullptr, 0),
            OCI_SUCCESS);
  // Each iteration's rows count: 0, then 1, then 1.
  ASSERT_EQ(OCIStmtExecute(FLogon.Service, stmt, FError, 3, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS)
      << ErrorText();
  // ROW_COUNT is the sum over all iterations, not the last iteration's 1.
  EXPECT_EQ(Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT), 2u);
  OCIHandleFree(stmt, OCI_HTYPE_STMT);

  // The third row repeats a key: the rows before it stay, the count says how
  // many, and the rows after it are not tried.
  stmt = Prepare("INSERT INTO SETORES (CODIGO) VALUES (:C)");
  ASSERT_EQ(OCIBindByName(stmt, &bind, FError, Text("C"), 1, codes, 4, SQLT_INT, nullptr, nullptr, nullptr, 0,
                          nullptr, 0),
            OCI_SUCCESS);
  // Values 1 and 3 insert, 2 fails with ORA-00001, and 4 is never tried.
  EXPECT_EQ(OCIStmtExecute(FLogon.Service, stmt, FError, 4, 0, nullptr, nullptr, OCI_DEFAULT), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1);
  EXPECT_EQ(Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT), 2u);
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
  // The earlier row 2 plus the new 1 and 3 make three rows summing to 6. Neither the failing 2 nor
  // the untried 4 got in, and the rows before the failure stayed.
  EXPECT_EQ(Value(FLogon, "SELECT COUNT(*) || ':' || SUM(CODIGO) FROM SETORES"), "3:6");
}

TEST_F(StatementTest, OtherSessionsSeeOnlyCommittedWork) {
  TLogon other = LogonOk();
  const std::string count = "SELECT COUNT(*) FROM SETORES";
  Run(FLogon, "INSERT INTO SETORES (CODIGO) VALUES (1)");
  EXPECT_EQ(Value(FLogon, count), "1");
  // The uncommitted insert is visible only to the session that made it.
  EXPECT_EQ(Value(other, count), "0");
  ASSERT_EQ(OCITransCommit(FLogon.Service, FError, 0), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Value(other, count), "1");

  Run(FLogon, "INSERT INTO SETORES (CODIGO) VALUES (2)");
  ASSERT_EQ(OCITransRollback(FLogon.Service, FError, 0), OCI_SUCCESS) << ErrorText();
  // The rollback undid only the second insert; the committed row stays.
  EXPECT_EQ(Value(FLogon, count), "1");

  // DDL commits the work before it.
  Run(FLogon, "INSERT INTO SETORES (CODIGO) VALUES (3)");
  // CREATE TABLE commits the pending insert of 3, so the other session now counts codes 1 and 3.
  Run(FLogon, "CREATE TABLE OUTRA (ID NUMBER)");
  EXPECT_EQ(Value(other, count), "2");

  // The logoff commits the work pending, as Oracle's normal logoff does.
  Run(FLogon, "DELETE FROM SETORES WHERE CODIGO = 1");
  // Ending the session commits the delete of 1, leaving only code 3.
  ASSERT_EQ(OCISessionEnd(FLogon.Service, FError, FLogon.Session, 0), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Value(other, count), "1");
  // A session whose server is detached under it never logged off: its work
  // is lost.
  Run(other, "DELETE FROM SETORES");
  // Detaching the server without ending the session drops the other session's uncommitted delete,
  // so a fresh logon still counts one row.
  ASSERT_EQ(OCIServerDetach(other.Server, FError, 0), OCI_SUCCESS) << ErrorText();
  TLogon third = LogonOk();
  EXPECT_EQ(Value(third, count), "1");
}

TEST_F(StatementTest, AWriteBlockedByAnotherTransactionGivesUpAfterTheWait) {
  TLogon other = LogonOk();
  // This uncommitted insert holds the write lock. The other session's insert waits about
  // WriteLockWaitMs and then fails with ORA-30006.
  Run(FLogon, "INSERT INTO SETORES (CODIGO) VALUES (1)");
  const auto start = std::chrono::steady_clock::now();
  const auto [status, error] = Try(other, "INSERT INTO SETORES (CODIGO) VALUES (2)");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(status, OCI_ERROR);
  EXPECT_EQ(error, 30006);
  EXPECT_EQ(ErrorText(), "ORA-30006: resource busy; acquire with WAIT timeout expired");
  // The lower bound sits 100 ms under WriteLockWaitMs, so passing it shows the insert really
  // waited rather than failing at once.
  EXPECT_GE(waited, std::chrono::milliseconds(WriteLockWaitMs - 100));
  // Readers never wait.
  EXPECT_EQ(Value(other, "SELECT COUNT(*) FROM SETORES"), "0");
  // Once the lock holder commits, the same insert goes through.
  ASSERT_EQ(OCITransCommit(FLogon.Service, FError, 0), OCI_SUCCESS);
  Run(other, "INSERT INTO SETORES (CODIGO) VALUES (2)");
}

TEST_F(StatementTest, DescribeOnlyLeavesTheQueryToRun) {
  Run(FLogon, "INSERT INTO SETORES (CODIGO, NOME) VALUES (1, 'Compras')");
  Run(FLogon, "INSERT INTO SETORES (CODIGO, NOME) VALUES (2, 'Vendas')");
  OCIStmt* stmt = Prepare("SELECT CODIGO, NOME FROM SETORES WHERE CODIGO >= :MINIMO ORDER BY CODIGO");
  // Describe-only works before :MINIMO is bound. It reports the two select-list columns and
  // fetches no row.
  ASSERT_EQ(Execute(FLogon, stmt, OCI_DESCRIBE_ONLY), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Attribute<ub4>(stmt, OCI_ATTR_PARAM_COUNT), 2u);
  EXPECT_EQ(Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT), 0u);

  TBindValue minimum = Binary<std::int32_t>(2);
  // Binding after the describe and executing again runs the query in full.
  ASSERT_EQ(Bind(stmt, "MINIMO", minimum, SQLT_INT), OCI_SUCCESS);
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  char name[31];
  sb2 indicator = 0;
  OCIDefine* define = nullptr;
  // Only column 2 is defined; column 1 stays undefined and the fetch still succeeds.
  ASSERT_EQ(
      OCIDefineByPos(stmt, &define, FError, 2, name, sizeof name, SQLT_STR, &indicator, nullptr, nullptr, 0),
      OCI_SUCCESS);
  // Only code 2 qualifies. Asking for 25 rows returns that one row together with OCI_NO_DATA in
  // the same call, and ROW_COUNT is 1.
  ASSERT_EQ(OCIStmtFetch(stmt, FError, 25, OCI_FETCH_NEXT, 0), OCI_NO_DATA);
  EXPECT_EQ(Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT), 1u);
  EXPECT_STREQ(name, "Vendas");
}

TEST_F(StatementTest, DescribeReportsTheDeclaredOracleTypes) {
  Run(FLogon, "CREATE TABLE TIPOS (C_VC VARCHAR2(70) NOT NULL, C_CH CHAR(2), C_N NUMBER, C_N9 NUMBER(9), "
              "C_N102 NUMBER(10,2), C_NM NUMBER(5,-2), C_D DATE NOT NULL, C_RAW RAW(16), C_LONG LONG, "
              "C_LRAW LONG RAW, C_CLOB CLOB, C_BLOB BLOB, C_RID ROWID, c_lower varchar2(5))");
  Run(FLogon, "INSERT INTO TIPOS (C_VC, C_D) VALUES ('x', '2024-01-01 00:00:00')");
  struct TColumn {
    const char* Name;
    ub2 Type;
    ub2 Size;
    sb2 Precision;
    sb1 Scale;
    ub1 Nullable;
  };
  // Expected values in select-list order. An unconstrained NUMBER reports precision 0 and scale
  // -127, while NUMBER(p,s) reports its own p and s. LONG and LONG RAW report size 0, and the
  // lowercase column comes back upper-cased. The aggregate and the aliased three-character literal
  // close the list.
  const TColumn expected[] = {
      {"C_VC", 1, 70, 0, 0, 0},   {"C_CH", 96, 2, 0, 0, 1},       {"C_N", 2, 22, 0, -127, 1},
      {"C_N9", 2, 22, 9, 0, 1},   {"C_N102", 2, 22, 10, 2, 1},    {"C_NM", 2, 22, 5, -2, 1},
      {"C_D", 12, 7, 0, 0, 0},    {"C_RAW", 23, 16, 0, 0, 1},     {"C_LONG", 8, 0, 0, 0, 1},
      {"C_LRAW", 24, 0, 0, 0, 1}, {"C_CLOB", 112, 4000, 0, 0, 1}, {"C_BLOB", 113, 4000, 0, 0, 1},
      {"C_RID", 11, 10, 0, 0, 1}, {"C_LOWER", 1, 5, 0, 0, 1},     {"COUNT(*)", 2, 22, 0, -127, 1},
      {"TEXTO", 96, 3, 0, 0, 1},
  };
  OCIStmt* stmt = Prepare("SELECT TIPOS.*, COUNT(*), 'abc' texto FROM TIPOS");
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  // 14 table columns plus the two expressions make 16.
  ASSERT_EQ(Attribute<ub4>(stmt, OCI_ATTR_PARAM_COUNT), std::size(expected));
  for (ub4 i = 0; i < std::size(expected); ++i) {
    OCIParam* param = nullptr;
    // Parameter positions are 1-based, hence i + 1.
    ASSERT_EQ(OCIParamGet(stmt, OCI_HTYPE_STMT, FError, reinterpret_cast<void**>(&param), i + 1),
              OCI_SUCCESS);
    OraText* name = nullptr;
    ub4 nameSize = 0;
    // The name comes back as a pointer and a byte length, not a terminated string, so it is
    // compared through std::string(name, nameSize).
    ASSERT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &nameSize, OCI_ATTR_NAME, FError), OCI_SUCCESS);
    const TColumn& column = expected[i];
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), nameSize), column.Name);
    EXPECT_EQ(Attribute<ub2>(param, OCI_ATTR_DATA_TYPE, OCI_DTYPE_PARAM), column.Type) << column.Name;
    EXPECT_EQ(Attribute<ub2>(param, OCI_ATTR_DATA_SIZE, OCI_DTYPE_PARAM), column.Size) << column.Name;
    EXPECT_EQ(Attribute<sb2>(param, OCI_ATTR_PRECISION, OCI_DTYPE_PARAM), column.Precision) << column.Name;
    EXPECT_EQ(Attribute<sb1>(param, OCI_ATTR_SCALE, OCI_DTYPE_PARAM), column.Scale) << column.Name;
    // OCI_ATTR_IS_NULL is 0 only for the two NOT NULL columns, C_VC and C_D.
    EXPECT_EQ(Attribute<ub1>(param, OCI_ATTR_IS_NULL, OCI_DTYPE_PARAM), column.Nullable) << column.Name;
  }
  OCIParam* beyond = nullptr;
  // Position 17 is one past the 16 columns and fails with ORA-24334.
  EXPECT_EQ(OCIParamGet(stmt, OCI_HTYPE_STMT, FError, reinterpret_cast<void**>(&beyond), 17), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 24334);
}

TEST_F(StatementTest, BindsStoreEachExternalTypeByTheStorageConventions) {
  Run(FLogon, "CREATE TABLE VALORES (V)"); // no declared type: SQLite keeps what it gets
  const unsigned char leapDay[7] = {120, 124, 2, 29, 14, 6, 10};
  struct TCase {
    const char* What;
    TBindValue Value;
    ub2 Dty;
    std::string Stored; // typeof(V) || ':' || V
  };
  // The -1 indicator makes this bind NULL even though the buffer holds text.
  TBindValue nullString = Str("ignored");
  nullString.Indicator = -1;
  // A one-byte buffer marked NULL by its indicator, bound below as SQLT_CHR.
  TBindValue unknownNull = Str("");
  unknownNull.Buffer.resize(1);
  unknownNull.Indicator = -1;
  // Padded to 10 bytes. SQLT_AVC stores "ab  " with its trailing blanks but without the NUL
  // padding.
  TBindValue fixedChar = Str("ab  ", 10);
  // Integer-valued doubles land as SQLite integers and fractional ones as real. An empty SQLT_STR
  // becomes NULL, and the 7-byte date is stored as text.
  const TCase cases[] = {
      {"string", Str("Compras ção"), SQLT_STR, "text:Compras ção"},
      {"empty string is NULL", Str(""), SQLT_STR, "null:<null>"},
      {"string NULL by indicator", nullString, SQLT_STR, "null:<null>"},
      {"NULL of unknown type", unknownNull, SQLT_CHR, "null:<null>"},
      {"character, whole buffer", Str("abc", 3), SQLT_CHR, "text:abc"},
      {"fixed char keeps its blanks", fixedChar, SQLT_AVC, "text:ab  "},
      {"32-bit integer", Binary<std::int32_t>(-7), SQLT_INT, "integer:-7"},
      {"64-bit integer", Binary<std::int64_t>(5000000000), SQLT_INT, "integer:5000000000"},
      {"integral double", Binary<double>(3.0), SQLT_FLT, "integer:3"},
      {"fractional double", Binary<double>(2.5), SQLT_FLT, "real:2.5"},
      {"date", TBindValue{std::vector<char>(leapDay, leapDay + 7), 0}, SQLT_DAT, "text:2024-02-29 13:05:09"},
  };
  for (const TCase& c : cases) {
    // Emptied first, so Stored reads exactly this case's row.
    Run(FLogon, "DELETE FROM VALORES");
    OCIStmt* stmt = Prepare("INSERT INTO VALORES (V) VALUES (:V)");
    // Copied because Bind takes a non-const TBindValue and the cases are const. The copy lives
    // through the execute.
    TBindValue value = c.Value;
    ASSERT_EQ(Bind(stmt, "V", value, c.Dty), OCI_SUCCESS) << c.What << ": " << ErrorText();
    ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << c.What << ": " << ErrorText();
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    // Stored reads on a separate connection, which sees only committed rows, so each case commits
    // before reading.
    Run(FLogon, "COMMIT");
    EXPECT_EQ(Stored("SELECT typeof(V) || ':' || coalesce(V, '<null>') FROM VALORES"), c.Stored) << c.What;
  }
}

TEST_F(StatementTest, BindValuesAreReadAtEachExecute) {
  // The second placeholder is quoted as "Nome", yet below it is bound both as nome and as NOME.
  OCIStmt* stmt = Prepare("INSERT INTO SETORES (CODIGO, NOME) VALUES (:1, :\"Nome\")");
  TBindValue code = Binary<std::int32_t>(1);
  // 31 bytes, so the later strcpy of "Vendas" fits in the same buffer.
  TBindValue name = Str("Compras", 31);
  ASSERT_EQ(Bind(stmt, "1", code, SQLT_INT), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(Bind(stmt, "nome", name, SQLT_STR), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  // The same buffers, new contents, no new bind.
  std::int32_t two = 2;
  // Changing the bound buffers in place is enough: the next execute inserts 2 and "Vendas" without
  // a new bind call.
  std::memcpy(code.Buffer.data(), &two, sizeof two);
  std::strcpy(name.Buffer.data(), "Vendas");
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  // A re-bind to other buffers.
  TBindValue three = Binary<std::int32_t>(3);
  TBindValue none = Str("x");
  none.Indicator = -1;
  // Binding the same names again replaces the earlier binds. The third row takes 3 and, through
  // the -1 indicator, a NULL name.
  ASSERT_EQ(Bind(stmt, "1", three, SQLT_INT), OCI_SUCCESS);
  ASSERT_EQ(Bind(stmt, "NOME", none, SQLT_STR), OCI_SUCCESS);
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  const std::vector<std::vector<std::string>> expected = {{"1", "Compras"}, {"2", "Vendas"}, {"3", "<null>"}};
  EXPECT_EQ(Rows(FLogon, "SELECT CODIGO, NOME FROM SETORES ORDER BY 1"), expected);
}

TEST_F(StatementTest, PlaceholdersMayBeKeywordsAndRepeat) {
  Run(FLogon, "INSERT INTO SETORES (CODIGO, NOME) VALUES (7, 'a:b')");
  // :NOTME sits in a block comment, :NORME in a line comment and :X inside a string literal. :FROM
  // and :from are the same keyword-named placeholder, used twice.
  OCIStmt* stmt = Prepare("SELECT NOME /* :NOTME */ FROM SETORES WHERE CODIGO = :FROM OR CODIGO = :from + 0 "
                          "-- :NORME\n AND NOME <> ':X'");
  TBindValue code = Binary<std::int32_t>(7);
  // A name that appears only inside a comment is not a placeholder, so binding it fails with
  // ORA-01036.
  EXPECT_EQ(Bind(stmt, "NOTME", code, SQLT_INT), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1036);
  // One bind by name covers both occurrences of :FROM.
  ASSERT_EQ(Bind(stmt, "FROM", code, SQLT_INT), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();

  // A placeholder that was never bound makes the execute fail with ORA-01008.
  OCIStmt* unbound = Prepare("SELECT NOME FROM SETORES WHERE CODIGO = :CODIGO");
  EXPECT_EQ(Execute(FLogon, unbound), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1008);
}

TEST_F(StatementTest, DefinesFillRecordsAtTheirSkips) {
  Run(FLogon, "INSERT INTO SETORES VALUES (1, 'Compras', '2024-02-29 13:05:09')");
  Run(FLogon, "INSERT INTO SETORES VALUES (2, NULL, NULL)");
  // This name has 18 characters but 20 bytes in UTF-8, because ç and ã take two bytes each. That
  // is more than the 9-byte Name field holds.
  Run(FLogon, "INSERT INTO SETORES VALUES (3, 'Manutenção predial', '1999-12-31 23:59:59')");
  // One record per row, as a record store lays them out.
  struct TRecord {
    std::int32_t Code;
    sb2 CodeIndicator;
    // 9 bytes: up to 8 bytes of text plus the NUL that SQLT_STR adds.
    char Name[9];
    sb2 NameIndicator;
    // Receives the returned byte length; NameCode receives the per-row return code, which is 1406
    // for the cut third row.
    ub2 NameLength;
    ub2 NameCode;
    // Seven bytes, the size the SQLT_DAT define is given.
    unsigned char Created[7];
    sb2 CreatedIndicator;
    // Column 4 repeats CODIGO, fetched as SQLT_AFC into 6 bytes.
    char Fixed[6];
    sb2 FixedIndicator;
  };
  // Four records for three rows, so records[3] shows whether the fetch wrote past the last row.
  TRecord records[4] = {};
  OCIStmt* stmt = Prepare("SELECT CODIGO, NOME, CRIADO, CODIGO FROM SETORES ORDER BY CODIGO");
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  OCIDefine* defines[4] = {};
  // Each define points at its field in records[0]. OCIDefineArrayOfStruct below makes row n land
  // in records[n].
  ASSERT_EQ(OCIDefineByPos(stmt, &defines[0], FError, 1, &records[0].Code, 4, SQLT_INT,
                           &records[0].CodeIndicator, nullptr, nullptr, 0),
            OCI_SUCCESS);
  ASSERT_EQ(OCIDefineByPos(stmt, &defines[1], FError, 2, records[0].Name, sizeof records[0].Name, SQLT_STR,
                           &records[0].NameIndicator, &records[0].NameLength, &records[0].NameCode, 0),
            OCI_SUCCESS);
  ASSERT_EQ(OCIDefineByPos(stmt, &defines[2], FError, 3, records[0].Created, 7, SQLT_DAT,
                           &records[0].CreatedIndicator, nullptr, nullptr, 0),
            OCI_SUCCESS);
  ASSERT_EQ(OCIDefineByPos(stmt, &defines[3], FError, 4, records[0].Fixed, sizeof records[0].Fixed, SQLT_AFC,
                           &records[0].FixedIndicator, nullptr, nullptr, 0),
            OCI_SUCCESS);
  // The value, indicator, length and code skips all equal sizeof(TRecord), so every pointer moves
  // one record per row.
  for (OCIDefine* define : defines)
    ASSERT_EQ(OCIDefineArrayOfStruct(define, FError, sizeof(TRecord), sizeof(TRecord), sizeof(TRecord),
                                     sizeof(TRecord)),
              OCI_SUCCESS);

  // The third name does not fit: the fetch tells, the indicator keeps its length.
  ASSERT_EQ(OCIStmtFetch(stmt, FError, 4, OCI_FETCH_NEXT, 0), OCI_NO_DATA);
  // Asking for 4 rows returned the 3 there are, with OCI_NO_DATA. The cut third name does not
  // change that status; it shows only in that row's indicator and return code.
  EXPECT_EQ(Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT), 3u);
  EXPECT_EQ(records[0].Code, 1);
  EXPECT_STREQ(records[0].Name, "Compras");
  EXPECT_EQ(records[0].NameLength, 7);
  const unsigned char leapDay[7] = {120, 124, 2, 29, 14, 6, 10};
  EXPECT_EQ(std::memcmp(records[0].Created, leapDay, 7), 0);
  // The number 1 fetched as SQLT_AFC fills all 6 bytes: "1" and five blanks, with no terminator.
  EXPECT_EQ(std::string(records[0].Fixed, 6), "1     ");
  EXPECT_EQ(records[1].Code, 2);
  EXPECT_EQ(records[1].NameIndicator, -1);
  EXPECT_EQ(records[1].CreatedIndicator, -1);
  // "Manutenção predial" cut to 8 bytes would split the "ç": 7 it is.
  EXPECT_STREQ(records[2].Name, "Manuten");
  // The indicator keeps the uncut byte length, 20.
  EXPECT_EQ(records[2].NameIndicator, 20);
  EXPECT_EQ(records[2].NameCode, 1406);
  EXPECT_EQ(records[3].Code, 0); // untouched

  // The same row into a 5-byte SQLT_STR buffer. A single-row fetch reports the cut as
  // OCI_SUCCESS_WITH_INFO with ORA-24345 and keeps 4 bytes plus the NUL.
  OCIStmt* cut = Prepare("SELECT NOME FROM SETORES WHERE CODIGO = 3");
  ASSERT_EQ(Execute(FLogon, cut), OCI_SUCCESS);
  char small[5];
  sb2 indicator = 0;
  OCIDefine* define = nullptr;
  OCIDefineByPos(cut, &define, FError, 1, small, sizeof small, SQLT_STR, &indicator, nullptr, nullptr, 0);
  EXPECT_EQ(OCIStmtFetch(cut, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS_WITH_INFO);
  EXPECT_EQ(ErrorCode(), 24345);
  EXPECT_STREQ(small, "Manu");
}

TEST_F(StatementTest, DefinesRefuseWhatTheyCannotDeliver) {
  Run(FLogon, "INSERT INTO SETORES VALUES (1, 'Compras', NULL)");
  OCIStmt* stmt = Prepare("SELECT CODIGO, CRIADO FROM SETORES");
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS);
  unsigned char number[22];
  OCIDefine* define = nullptr;
  // The 22-byte internal number is not produced.
  EXPECT_EQ(
      OCIDefineByPos(stmt, &define, FError, 1, number, sizeof number, SQLT_NUM, nullptr, nullptr, nullptr, 0),
      OCI_ERROR);
  // ORA-00932 comes from the define call itself, before any fetch.
  EXPECT_EQ(ErrorCode(), 932);
  // A NULL needs an indicator to arrive in.
  unsigned char date[7];
  // No indicator is given for CRIADO, which is NULL in the only row, so the fetch fails with
  // ORA-01405. Column 1's define was refused, so this is the only define.
  ASSERT_EQ(OCIDefineByPos(stmt, &define, FError, 2, date, 7, SQLT_DAT, nullptr, nullptr, nullptr, 0),
            OCI_SUCCESS);
  EXPECT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1405);
}

TEST_F(StatementTest, BlockFetchCountsCumulativelyAndEndsWithNoData) {
  // 1060 rows. Blocks of 25 leave 10 over (42 × 25 = 1050), and blocks of 1000 leave 60.
  std::vector<std::int32_t> values(1060);
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<std::int32_t>(i + 1);
  OCIStmt* insert = Prepare("INSERT INTO SETORES (CODIGO) VALUES (:X)");
  OCIBind* bind = nullptr;
  ASSERT_EQ(OCIBindByName(insert, &bind, FError, Text("X"), 1, values.data(), 4, SQLT_INT, nullptr, nullptr,
                          nullptr, 0, nullptr, 0),
            OCI_SUCCESS);
  // One array execute inserts all the values 1 to 1060.
  ASSERT_EQ(OCIStmtExecute(FLogon.Service, insert, FError, 1060, 0, nullptr, nullptr, OCI_DEFAULT),
            OCI_SUCCESS)
      << ErrorText();
  struct TCase {
    ub4 Block;
    std::vector<std::pair<sword, ub4>> Calls; // status and cumulative count after each fetch
  };
  const TCase cases[] = {
      {25, {}}, // filled below: 42 full blocks, then 10 rows with the end
      // Once the end was reported, a fetch is out of sequence.
      {1000, {{OCI_SUCCESS, 1000}, {OCI_NO_DATA, 1060}, {OCI_ERROR, 1060}}},
      {1060, {{OCI_SUCCESS, 1060}, {OCI_NO_DATA, 1060}}},
  };
  // Taken by value, so the empty 25-row case is filled in its own copy.
  for (TCase c : cases) {
    if (c.Calls.empty()) {
      // 42 full blocks with cumulative counts 25, 50, … 1050. The 43rd call brings the last 10
      // rows with OCI_NO_DATA and a count of 1060. One more fetch is out of sequence and leaves
      // the count at 1060.
      for (ub4 block = 1; block <= 42; ++block)
        c.Calls.push_back({OCI_SUCCESS, block * 25});
      c.Calls.push_back({OCI_NO_DATA, 1060});
      c.Calls.push_back({OCI_ERROR, 1060});
    }
    // Room for one block of int32 values. The define sets no skip, so a block's rows fill the
    // vector contiguously.
    std::vector<std::int32_t> codes(c.Block);
    OCIStmt* stmt = Prepare("SELECT CODIGO FROM SETORES ORDER BY CODIGO");
    // Twice: a re-execute starts the query afresh.
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
      OCIDefine* define = nullptr;
      // The define is made again after each execute of the pass.
      OCIDefineByPos(stmt, &define, FError, 1, codes.data(), 4, SQLT_INT, nullptr, nullptr, nullptr, 0);
      // expectedFirst is the CODIGO a block should start with: one more than the previous
      // cumulative count. A call ending at count C then holds expectedFirst in codes[0] and C in
      // codes[C - expectedFirst]. For blocks of 1000, the second call has first 1001 and count
      // 1060, so codes[59] must be 1060.
      ub4 expectedFirst = 1;
      for (const auto& [status, count] : c.Calls) {
        ASSERT_EQ(OCIStmtFetch(stmt, FError, c.Block, OCI_FETCH_NEXT, 0), status) << "block " << c.Block;
        const ub4 rowCount = Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT);
        ASSERT_EQ(rowCount, count) << "block " << c.Block;
        // Skipped when a call brought no new rows, such as the error call, or the 1060-row block's
        // OCI_NO_DATA call, where the count stays at 1060.
        if (rowCount >= expectedFirst) {
          EXPECT_EQ(codes[0], static_cast<std::int32_t>(expectedFirst));
          EXPECT_EQ(codes[rowCount - expectedFirst], static_cast<std::int32_t>(rowCount));
        }
        expectedFirst = rowCount + 1;
      }
    }
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
  }
}

// A key column holds no NULL, however the key was declared and however the
// NULL comes; the message names the owner, the table and the column.
TEST_F(StatementTest, KeyAndNotNullColumnsRefuseNull) {
  Run(FLogon, "CREATE TABLE K1 (ID NUMBER PRIMARY KEY, N VARCHAR2(5))");
  // INTEGER PRIMARY KEY is the form SQLite would fill by itself when given NULL. The K2 cases show
  // the NULL is refused instead.
  Run(FLogon, "CREATE TABLE K2 (ID INTEGER PRIMARY KEY, N VARCHAR2(5))");
  // A composite key: A and B each refuse NULL, though neither is declared NOT NULL.
  Run(FLogon, "CREATE TABLE K3 (A NUMBER, B VARCHAR2(3), N NUMBER, CONSTRAINT K3_PK PRIMARY KEY (A, B))");
  Run(FLogon, "CREATE TABLE K4 (ID NUMBER NOT NULL, N NUMBER)");
  // One good row per table, so each UPDATE case has a row to set to NULL.
  for (const char* sql : {"INSERT INTO K1 VALUES (1, 'a')", "INSERT INTO K2 VALUES (7, 'a')",
                          "INSERT INTO K3 VALUES (1, 'b', 1)", "INSERT INTO K4 VALUES (1, 1)"})
    Run(FLogon, sql);
  struct TCase {
    const char* Sql;
    const char* Text;
  };
  // The empty string counts as NULL, as does a NULL from INSERT ... SELECT. The messages quote the
  // owner SCOTT, the table and the first key column missing.
  const TCase cases[] = {
      {"INSERT INTO K1 (N) VALUES ('x')", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"K1\".\"ID\")"},
      {"INSERT INTO K1 VALUES (NULL, 'x')", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"K1\".\"ID\")"},
      {"INSERT INTO K1 VALUES ('', 'x')", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"K1\".\"ID\")"},
      {"INSERT INTO K1 SELECT NULL, 'y' FROM DUAL",
       "ORA-01400: cannot insert NULL into (\"SCOTT\".\"K1\".\"ID\")"},
      {"INSERT INTO K2 (N) VALUES ('x')", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"K2\".\"ID\")"},
      {"INSERT INTO K3 (A, N) VALUES (2, 1)", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"K3\".\"B\")"},
      {"INSERT INTO K4 (N) VALUES (2)", "ORA-01400: cannot insert NULL into (\"SCOTT\".\"K4\".\"ID\")"},
      {"UPDATE K1 SET ID = NULL", "ORA-01407: cannot update (\"SCOTT\".\"K1\".\"ID\") to NULL"},
      {"UPDATE K2 SET ID = NULL", "ORA-01407: cannot update (\"SCOTT\".\"K2\".\"ID\") to NULL"},
      {"UPDATE K3 SET A = NULL", "ORA-01407: cannot update (\"SCOTT\".\"K3\".\"A\") to NULL"},
      {"UPDATE K4 SET ID = NULL", "ORA-01407: cannot update (\"SCOTT\".\"K4\".\"ID\") to NULL"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Try(FLogon, c.Sql).first, OCI_ERROR) << c.Sql;
    EXPECT_EQ(ErrorText(), c.Text) << c.Sql;
  }
  // NullParam sends V as NULL through a bind, which is refused as well.
  EXPECT_EQ(Answer(FLogon, "INSERT INTO K2 VALUES (:V, 'z')", {NullParam("V", SQLT_INT)}), "ORA-01400");
  // An INTEGER key keeps the values given it.
  EXPECT_EQ(Answer(FLogon, "SELECT ID, N FROM K2"), "7|a");
  // ALL_TAB_COLUMNS lists both key columns of K3 as not nullable and N as nullable.
  EXPECT_EQ(Answer(FLogon, "SELECT COLUMN_NAME, NULLABLE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'K3' "
                           "ORDER BY COLUMN_NAME"),
            "A|N;B|N;N|Y");
}

// A describe-only execute runs no query whose columns it can type without
// running it: what the rows would fail at fails the execute, not the
// describe.
TEST_F(StatementTest, DescribeOnlyRunsNoQuery) {
  Run(FLogon, "INSERT INTO SETORES (CODIGO, NOME) VALUES (1, 'um')");
  // Every fault is in the rows: TO_NUMBER('um') cannot convert and CODIGO / 0 divides by zero. The
  // describe still types all three columns as NUMBER of size 22, while running the SQL fails with
  // ORA-01722.
  const char* const sql = "SELECT CODIGO, TO_NUMBER(NOME) V, CODIGO / 0 Q FROM SETORES ORDER BY NOME";
  EXPECT_EQ(Describe(FLogon, sql),
            (std::vector<TDescribed>{{"CODIGO", SQLT_NUM, 22}, {"V", SQLT_NUM, 22}, {"Q", SQLT_NUM, 22}}));
  EXPECT_EQ(Answer(FLogon, sql), "ORA-01722");
}

TEST_F(StatementTest, ServerErrorsCarryOracleNumbersAndTexts) {
  // One table with a primary key, a self-referencing foreign key and a check yields ORA-00001,
  // 02291 and 02290 below.
  Run(FLogon, "CREATE TABLE CHAVES (ID NUMBER PRIMARY KEY, PAI NUMBER REFERENCES CHAVES (ID), "
              "N NUMBER CHECK (N > 0))");
  Run(FLogon, "INSERT INTO CHAVES (ID) VALUES (1)");
  struct TCase {
    const char* Sql;
    int Error;
  };
  // Too many values (913) and too few (947) are each checked with and without a column list. Two
  // statements in one string give 911, and any PL/SQL block gives 6550.
  const TCase cases[] = {
      {"SELECT * FROM NAO_EXISTE", 942},
      {"SELECT NAO_EXISTE FROM SETORES", 904},
      {"INSERT INTO CHAVES (ID) VALUES (1)", 1},
      {"INSERT INTO SETORES (NOME) VALUES ('x')", 1400},
      {"INSERT INTO CHAVES (ID, PAI) VALUES (2, 99)", 2291},
      {"INSERT INTO CHAVES (ID, N) VALUES (3, -1)", 2290},
      {"INSERT INTO CHAVES VALUES (4, 1, 1, 1)", 913},
      {"INSERT INTO CHAVES (ID, N) VALUES (4, 1, 1)", 913},
      {"INSERT INTO CHAVES VALUES (4, 1)", 947},
      {"INSERT INTO CHAVES (ID, PAI, N) VALUES (4, 1)", 947},
      {"CREATE TABLE SETORES (X NUMBER)", 955},
      {"SELEKT 1", 900},
      {"SELECT 1 FROM DUAL; SELECT 2 FROM DUAL", 911},
      {"BEGIN COMMIT; END;", 6550},
      {"DECLARE X NUMBER; BEGIN NULL; END;", 6550},
  };
  for (const TCase& c : cases) {
    const auto [status, error] = Try(FLogon, c.Sql);
    EXPECT_EQ(status, OCI_ERROR) << c.Sql;
    EXPECT_EQ(error, c.Error) << c.Sql << ": " << ErrorText();
  }
  // SQLite's own statements and syntax are no Oracle SQL.
  const TCase unsupported[] = {
      {"END", 900},
      {"REPLACE INTO SETORES (CODIGO) VALUES (7)", 900},
      {"INSERT OR REPLACE INTO SETORES (CODIGO) VALUES (7)", 900},
      {"UPDATE OR IGNORE SETORES SET NOME = 'x'", 900},
      {"WITH X AS (SELECT 1 FROM DUAL) DELETE FROM SETORES", 900},
      {"PRAGMA foreign_keys = OFF", 900},
      {"VACUUM", 900},
      {"ROLLBACK FOO BAR", 900},
      {"COMMIT NOW", 900},
      {"LOCK TABLE SETORES IN EXCLUSIVE MODE", 900},
  };
  // None of them ends the open transaction or changes its rows.
  Run(FLogon, "INSERT INTO SETORES (CODIGO, NOME) VALUES (5, 'aberta')");
  // Each statement is refused both by a full execute and by a describe-only execute.
  for (const TCase& c : unsupported) {
    const auto [status, error] = Try(FLogon, c.Sql);
    EXPECT_EQ(status, OCI_ERROR) << c.Sql;
    EXPECT_EQ(error, c.Error) << c.Sql << ": " << ErrorText();
    OCIStmt* stmt = Prepare(c.Sql);
    EXPECT_EQ(Execute(FLogon, stmt, OCI_DESCRIBE_ONLY), OCI_ERROR) << c.Sql;
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
  }
  // The open transaction survived all of them. Row 5 is still there and still uncommitted, so
  // another session counts 0.
  EXPECT_EQ(Value(FLogon, "SELECT COUNT(*) FROM SETORES"), "1");
  EXPECT_EQ(Value(FLogon, "SELECT NOME FROM SETORES WHERE CODIGO = 5"), "aberta");
  const TLogon other = LogonOk();
  EXPECT_EQ(Value(other, "SELECT COUNT(*) FROM SETORES"), "0");
  // ROLLBACK WORK and a lowercase commit work are accepted, unlike ROLLBACK FOO BAR and COMMIT NOW
  // above.
  Run(FLogon, "ROLLBACK WORK");
  EXPECT_EQ(Value(FLogon, "SELECT COUNT(*) FROM SETORES"), "0");
  Run(FLogon, "INSERT INTO SETORES (CODIGO, NOME) VALUES (6, 'salva')");
  Run(FLogon, "commit work");
  EXPECT_EQ(Value(other, "SELECT COUNT(*) FROM SETORES"), "1");
  // Error texts as well as numbers: ORA-00942 with its message, and ORA-01400 naming
  // SETORES.CODIGO.
  Try(FLogon, "SELECT * FROM NAO_EXISTE");
  EXPECT_EQ(ErrorText(), "ORA-00942: table or view does not exist");
  Try(FLogon, "INSERT INTO SETORES (NOME) VALUES ('x')");
  EXPECT_EQ(ErrorText(), "ORA-01400: cannot insert NULL into (\"SCOTT\".\"SETORES\".\"CODIGO\")");
}

// SQLite reports both sides of a foreign key alike; an UPDATE is told apart
// by whether the rows it broke are its own, and leaves every row as it was.
TEST_F(StatementTest, AnUpdateThatBreaksAForeignKeySaysWhichSide) {
  Run(FLogon, "CREATE TABLE UNIDADES (ID NUMBER PRIMARY KEY)");
  Run(FLogon, "CREATE TABLE SETORES2 (ID NUMBER PRIMARY KEY, UNIDADE NUMBER REFERENCES UNIDADES (ID), "
              "SUPERIOR NUMBER REFERENCES SETORES2 (ID))");
  Run(FLogon, "CREATE TABLE APELIDOS (SETOR NUMBER REFERENCES SETORES2 (ID), NOME VARCHAR2(10))");
  Run(FLogon, "INSERT INTO UNIDADES VALUES (1)");
  // Row 2 has SUPERIOR 1, and the APELIDOS row points at setor 3, so sectors 1 and 3 each have a
  // child.
  Run(FLogon, "INSERT INTO SETORES2 VALUES (1, 1, NULL)");
  Run(FLogon, "INSERT INTO SETORES2 VALUES (2, 1, 1)");
  Run(FLogon, "INSERT INTO SETORES2 VALUES (3, 1, NULL)");
  Run(FLogon, "INSERT INTO APELIDOS VALUES (3, 'x')");
  struct TCase {
    const char* Sql;
    int Error;
  };
  const TCase cases[] = {
      {"UPDATE SETORES2 SET UNIDADE = 9 WHERE ID = 3", 2291},  // a missing parent
      {"UPDATE SETORES2 SET SUPERIOR = 9 WHERE ID = 1", 2291}, // of its own table
      {"UPDATE SETORES2 SET ID = 30 WHERE ID = 3", 2292},      // a child in another table
      {"UPDATE SETORES2 SET ID = 10 WHERE ID = 1", 2292},      // a child in its own table
      {"UPDATE UNIDADES SET ID = 2", 2292},
      {"UPDATE APELIDOS SET SETOR = 4", 2291},
  };
  for (const TCase& c : cases) {
    const auto [status, error] = Try(FLogon, c.Sql);
    EXPECT_EQ(status, OCI_ERROR) << c.Sql;
    EXPECT_EQ(error, c.Error) << c.Sql << ": " << ErrorText();
  }
  // Every refused UPDATE left the rows as they were.
  EXPECT_EQ(Answer(FLogon, "SELECT ID, UNIDADE, SUPERIOR FROM SETORES2 ORDER BY ID"),
            "1|1|<null>;2|1|1;3|1|<null>");
  EXPECT_EQ(Answer(FLogon, "SELECT SETOR FROM APELIDOS"), "3");
  // A valid self-reference, to the existing row 3, goes through.
  Run(FLogon, "UPDATE SETORES2 SET SUPERIOR = 3 WHERE ID = 2");
  EXPECT_EQ(Answer(FLogon, "SELECT SUPERIOR FROM SETORES2 WHERE ID = 2"), "3");
}

TEST_F(StatementTest, RowidsNameTheRowsADmlProcessed) {
  Run(FLogon, "INSERT INTO SETORES (CODIGO, NOME) VALUES (1, 'um')");
  Run(FLogon, "INSERT INTO SETORES (CODIGO, NOME) VALUES (2, 'dois')");
  void* rowid = nullptr;
  // One ROWID descriptor serves every OCI_ATTR_ROWID read below; it is freed at the end.
  ASSERT_EQ(OCIDescriptorAlloc(FEnv, &rowid, OCI_DTYPE_ROWID, 0, nullptr), OCI_SUCCESS);
  // The layer's reading of layout C: the third word points at 13 bytes.
  const auto rowidText = [&](OCIStmt* stmt) -> std::string {
    if (OCIAttrGet(stmt, OCI_HTYPE_STMT, rowid, nullptr, OCI_ATTR_ROWID, FError) != OCI_SUCCESS)
      return "<none>";
    const ub1* data = nullptr;
    // Reads the data pointer stored at RowIdDescriptorDataOffset inside the descriptor.
    std::memcpy(&data, static_cast<char*>(rowid) + RowIdDescriptorDataOffset, sizeof data);
    // Reads size bytes from offset at as a big-endian unsigned number.
    const auto number = [&](int at, int size) {
      unsigned long long value = 0;
      for (int i = 0; i < size; ++i)
        value = value * 256 + data[at + i];
      return value;
    };
    // Writes value in base-64 digits from right to left, padding on the left with 'A', the zero
    // digit, up to the given width.
    const auto base64 = [](unsigned long long value, int digits) {
      static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
      std::string text(static_cast<std::size_t>(digits), 'A');
      for (int i = digits - 1; i >= 0 && value > 0; --i, value /= 64)
        text[static_cast<std::size_t>(i)] = alphabet[value % 64];
      return text;
    };
    // 6 + 3 + 6 + 3 digits, from bytes 1–4, 5–6, 7–10 and 11–12, give the same 18-character text
    // that SELECT ROWID returns.
    return base64(number(1, 4), 6) + base64(number(5, 2), 3) + base64(number(7, 4), 6) +
           base64(number(11, 2), 3);
  };
  // Runs one DML on its own handle and returns the rowid it left, read before the handle is freed.
  const auto dml = [&](const std::string& sql) {
    OCIStmt* stmt = Prepare(sql);
    EXPECT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    std::string text = rowidText(stmt);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return text;
  };
  const std::string second = Value(FLogon, "SELECT ROWID FROM SETORES WHERE CODIGO = 2");
  EXPECT_EQ(second.size(), 18u);
  // An UPDATE of one row names that row, in the same text as SELECT ROWID.
  EXPECT_EQ(dml("UPDATE SETORES SET NOME = 'zwei' WHERE CODIGO = 2"), second);
  // An UPDATE that touches no row leaves no rowid to read.
  EXPECT_EQ(dml("UPDATE SETORES SET NOME = 'x' WHERE CODIGO = 99"), "<none>");
  const std::string third = dml("INSERT INTO SETORES (CODIGO) VALUES (3)");
  // An INSERT's rowid finds the new row in a WHERE clause.
  EXPECT_EQ(Value(FLogon, "SELECT CODIGO FROM SETORES WHERE ROWID = '" + third + "'"), "3");
  // A DELETE by rowid names the row it deleted.
  EXPECT_EQ(dml("DELETE FROM SETORES WHERE ROWID = '" + second + "'"), second);
  EXPECT_EQ(Value(FLogon, "SELECT COUNT(*) FROM SETORES"), "2");
  // A malformed rowid literal fails with ORA-01410.
  EXPECT_EQ(Try(FLogon, "SELECT * FROM SETORES WHERE ROWID = 'nonsense'").second, 1410);

  // A query over one table names its last fetched row; a join names none.
  const auto fetched = [&](const std::string& sql) {
    // Defines the single select-list column, fetches one row and returns the rowid left after the
    // fetch.
    OCIStmt* stmt = Prepare(sql);
    EXPECT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    char buffer[32];
    sb2 indicator = 0;
    OCIDefine* define = nullptr;
    OCIDefineByPos(stmt, &define, FError, 1, buffer, sizeof buffer, SQLT_STR, &indicator, nullptr, nullptr,
                   0);
    EXPECT_EQ(Attribute<ub4>(stmt, OCI_ATTR_PARAM_COUNT), 1u);
    EXPECT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();
    std::string text = rowidText(stmt);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return text;
  };
  // A single-table query, even aliased and FOR UPDATE, names the fetched row: here, the one
  // inserted above.
  EXPECT_EQ(fetched("SELECT NOME FROM SETORES S WHERE CODIGO = 3 FOR UPDATE"), third);
  // A self-join and a DISTINCT leave no rowid.
  EXPECT_EQ(fetched("SELECT A.NOME FROM SETORES A, SETORES B WHERE A.CODIGO = B.CODIGO"), "<none>");
  EXPECT_EQ(fetched("SELECT DISTINCT NOME FROM SETORES"), "<none>");

  // Described as a ROWID.
  OCIStmt* query = Prepare("SELECT ROWID, S.ROWID FROM SETORES S");
  // Both the bare ROWID and the alias-qualified S.ROWID are selected; only the first is checked
  // against SQLT_RID.
  ASSERT_EQ(Execute(FLogon, query, OCI_DESCRIBE_ONLY), OCI_SUCCESS);
  void* param = nullptr;
  OCIParamGet(query, OCI_HTYPE_STMT, FError, &param, 1);
  EXPECT_EQ(Attribute<ub2>(param, OCI_ATTR_DATA_TYPE, OCI_DTYPE_PARAM), SQLT_RID);
  // A second free of the same descriptor is refused with OCI_INVALID_HANDLE.
  EXPECT_EQ(OCIDescriptorFree(rowid, OCI_DTYPE_ROWID), OCI_SUCCESS);
  EXPECT_EQ(OCIDescriptorFree(rowid, OCI_DTYPE_ROWID), OCI_INVALID_HANDLE);
}
