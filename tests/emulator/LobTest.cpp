// LOB locators: defines that fill them, binds that copy the values they name
// and follow them into the row written, and length, read, write and trim of
// the values they name.

#include "EmuFixture.h"

#include <vector>

namespace {

// DOCS has one CLOB and one BLOB column. The helpers allocate locators, fill them through defines
// and pass them through binds, all on the one logon.
class LobTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "CREATE TABLE DOCS (ID NUMBER(5), BODY CLOB, DATA BLOB)");
  }

  // The descriptor comes back uninitialised: it names no LOB until a define, a bind or the empty
  // attribute sets it.
  OCILobLocator* NewLocator() {
    void* locator = nullptr;
    EXPECT_EQ(OCIDescriptorAlloc(FEnv, &locator, OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
    return static_cast<OCILobLocator*>(locator);
  }

  sword Select(const std::string& sql, OCILobLocator* locator, ub2 dty, sb2* indicator = nullptr) {
    return FetchLocator(FLogon, sql, locator, dty, indicator);
  }

  // A failed fetch is recorded as a failed expectation, but the locator is still returned, so the
  // test goes on with it.
  OCILobLocator* Selected(const std::string& sql, ub2 dty) {
    OCILobLocator* locator = NewLocator();
    EXPECT_EQ(Select(sql, locator, dty), OCI_SUCCESS) << sql << ": " << ErrorText();
    return locator;
  }

  // A locator marked empty, as a client prepares one for a LOB parameter.
  OCILobLocator* EmptyLocator() {
    // Setting OCI_ATTR_LOBEMPTY makes the locator initialised with length 0 but tied to no row, so
    // writes through it are refused until a bind points it at a row.
    OCILobLocator* locator = NewLocator();
    ub4 zero = 0;
    EXPECT_EQ(OCIAttrSet(locator, OCI_DTYPE_LOB, &zero, 0, OCI_ATTR_LOBEMPTY, FError), OCI_SUCCESS);
    return locator;
  }

  // Executes a statement with the locator bound as :L (and its indicator
  // when given); its status, and the rows it processed into `rows`.
  sword ExecuteBound(const std::string& sql, OCILobLocator** locator, ub2 dty, sb2* indicator = nullptr,
                     ub4* rows = nullptr) {
    OCIStmt* stmt = Prepare(sql);
    OCIBind* bind = nullptr;
    // The bound value is the address of the locator pointer, sized as a pointer, so the statement
    // can repoint `*locator` at the row it writes.
    sword status = OCIBindByName(stmt, &bind, FError, Text(":L"), 2, locator, sizeof(OCILobLocator*), dty,
                                 indicator, nullptr, nullptr, 0, nullptr, OCI_DEFAULT);
    // Execution happens only if the bind succeeded, and the row count is read only after a
    // successful execute. The statement is freed on every path, and the first failing status is
    // returned.
    if (status == OCI_SUCCESS) status = OCIStmtExecute(FLogon.Service, stmt, FError, 1, 0, nullptr, nullptr, 0);
    if (status == OCI_SUCCESS && rows != nullptr) *rows = Attribute<ub4>(stmt, OCI_ATTR_ROW_COUNT);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return status;
  }

  TLogon FLogon;
};

TEST_F(LobTest, EmptyLobsAreValuesAndNullIsNone) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, EMPTY_CLOB(), EMPTY_BLOB())");
  Run(FLogon, "INSERT INTO DOCS VALUES (2, NULL, NULL)");
  Run(FLogon, "INSERT INTO DOCS (ID) VALUES (3)");
  // Row 3 begins with null LOBs because its columns were left out, and only then becomes empty; so
  // only row 2 is NULL.
  Run(FLogon, "UPDATE DOCS SET BODY = EMPTY_CLOB(), DATA = EMPTY_BLOB() WHERE ID = 3");
  EXPECT_EQ(Answer(FLogon, "SELECT ID FROM DOCS WHERE BODY IS NULL OR DATA IS NULL"), "2");

  struct TCase {
    const char* Sql;
    ub2 Dty;
    sb2 Indicator;
  } cases[] = {
      {"SELECT BODY FROM DOCS WHERE ID = 1", SQLT_CLOB, 0}, {"SELECT DATA FROM DOCS WHERE ID = 1", SQLT_BLOB, 0},
      {"SELECT BODY FROM DOCS WHERE ID = 3", SQLT_CLOB, 0}, {"SELECT BODY FROM DOCS WHERE ID = 2", SQLT_CLOB, -1},
      {"SELECT DATA FROM DOCS WHERE ID = 2", SQLT_BLOB, -1},
  };
  for (const TCase& c : cases) {
    OCILobLocator* locator = NewLocator();
    // The indicator is preset to 99 so that a define that never writes it is caught: -1 is
    // expected for a NULL column, 0 for an empty LOB.
    sb2 indicator = 99;
    ASSERT_EQ(Select(c.Sql, locator, c.Dty, &indicator), OCI_SUCCESS) << c.Sql << ": " << ErrorText();
    EXPECT_EQ(indicator, c.Indicator) << c.Sql;
    boolean init = -1;
    ASSERT_EQ(OCILobLocatorIsInit(FEnv, FError, locator, &init), OCI_SUCCESS);
    // A NULL column leaves the locator uninitialised; an empty LOB initialises it with length 0.
    EXPECT_EQ(init != 0, c.Indicator == 0) << c.Sql;
    if (c.Indicator == 0) {
      EXPECT_EQ(LobLength(FLogon, locator), 0u) << c.Sql;
    }
    OCIDescriptorFree(locator, OCI_DTYPE_LOB);
  }
}

TEST_F(LobTest, LargeValueGrowsAndReadsBackInPieces) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, NULL, EMPTY_BLOB())");
  OCILobLocator* locator = Selected("SELECT DATA FROM DOCS", SQLT_BLOB);
  // The pattern i*7 % 251 includes zero bytes and repeats on no chunk boundary. A chunk read at
  // the wrong place, or a value cut at a zero byte, shows up as a mismatch.
  std::string data(200000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 7 % 251);
  ASSERT_EQ(LobWrite(FLogon, locator, 1, data), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(LobLength(FLogon, locator), 200000u);

  std::string read;
  // The reads start at offsets 1, 65515, 131029 and 196543. The last one gets 200000 − 3×65514 =
  // 3458 bytes, the size the next check asks for again.
  for (ub4 offset = 1; offset <= data.size(); offset += 65514)
    read += LobRead(FLogon, locator, offset, 65514);
  EXPECT_EQ(read, data);
  EXPECT_EQ(LobRead(FLogon, locator, 3 * 65514 + 1, 65514).size(), 3458u);

  // Past the end there is nothing to read.
  ub4 amount = 10;
  char buffer[10];
  // Offset 200001 is one past the last byte, so the read answers OCI_NO_DATA and sets amount to 0.
  EXPECT_EQ(OCILobRead(FLogon.Service, FError, locator, &amount, 200001, buffer, 10, nullptr, nullptr, 0, 0),
            OCI_NO_DATA);
  EXPECT_EQ(amount, 0u);
}

TEST_F(LobTest, WritesInPlacePastTheEndAndTrims) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, EMPTY_CLOB(), EMPTY_BLOB())");
  OCILobLocator* clob = Selected("SELECT BODY FROM DOCS", SQLT_CLOB);
  OCILobLocator* blob = Selected("SELECT DATA FROM DOCS", SQLT_BLOB);

  ASSERT_EQ(LobWrite(FLogon, clob, 1, "abcdef"), OCI_SUCCESS) << ErrorText();
  // Writing "XY" at offset 3 overwrites "cd" and keeps the rest. Writing "1234" at offset 5 then
  // overwrites "ef" and extends the value from 6 to 8 characters.
  ASSERT_EQ(LobWrite(FLogon, clob, 3, "XY"), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(LobText(FLogon, clob), "abXYef");
  ASSERT_EQ(LobWrite(FLogon, clob, 5, "1234"), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(LobText(FLogon, clob), "abXY1234");
  // A start past the end leaves blanks in a CLOB and zero bytes in a BLOB.
  ASSERT_EQ(LobWrite(FLogon, clob, 11, "z"), OCI_SUCCESS) << ErrorText();
  // The write at offset 11 into a value of length 8 leaves offsets 9 and 10 filled with blanks.
  EXPECT_EQ(LobText(FLogon, clob), "abXY1234  z");
  ASSERT_EQ(LobWrite(FLogon, blob, 3, "z"), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(LobText(FLogon, blob), std::string("\0\0z", 3));

  // The CLOB stays text for SQL that reads it.
  EXPECT_EQ(Answer(FLogon, "SELECT BODY FROM DOCS"), "abXY1234  z");

  ASSERT_EQ(LobTrim(FLogon, clob, 4), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(LobText(FLogon, clob), "abXY");
  // Trimming the value, now of length 4, to 5 would lengthen it, so it is refused with 22926.
  // Trimming to 0 leaves an empty LOB, which the count below shows is not NULL.
  EXPECT_EQ(LobTrim(FLogon, clob, 5), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 22926);
  ASSERT_EQ(LobTrim(FLogon, clob, 0), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(LobLength(FLogon, clob), 0u);
  EXPECT_EQ(Answer(FLogon, "SELECT COUNT(*) FROM DOCS WHERE BODY IS NULL"), "0");

  // Never more than the caller's buffer holds.
  ub4 amount = 100;
  char text[] = "pq";
  // The amount asks for 100, but the buffer holds 2, so only 2 are written and reported. The empty
  // CLOB becomes "pq".
  ASSERT_EQ(OCILobWrite(FLogon.Service, FError, clob, &amount, 1, text, 2, OCI_ONE_PIECE, nullptr, nullptr, 0, 0),
            OCI_SUCCESS);
  EXPECT_EQ(amount, 2u);
  EXPECT_EQ(LobText(FLogon, clob), "pq");
}

// Characters, not bytes (ClobCharactersTest.cpp has the offsets and amounts).
TEST_F(LobTest, MultiByteClobCountsCharacters) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, EMPTY_CLOB(), NULL)");
  OCILobLocator* locator = Selected("SELECT BODY FROM DOCS", SQLT_CLOB);
  const std::string text = "ação – €";
  ASSERT_EQ(LobWrite(FLogon, locator, 1, text), OCI_SUCCESS) << ErrorText();
  // The text has 8 characters but more bytes, and the length counts characters.
  EXPECT_EQ(LobLength(FLogon, locator), 8u);
  EXPECT_EQ(Answer(FLogon, "SELECT BODY FROM DOCS"), text);
}

TEST_F(LobTest, WritesBelongToTheTransaction) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, EMPTY_CLOB(), NULL)");
  OCITransCommit(FLogon.Service, FError, 0);
  OCILobLocator* locator = Selected("SELECT BODY FROM DOCS FOR UPDATE", SQLT_CLOB);
  ASSERT_EQ(LobWrite(FLogon, locator, 1, "kept"), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(OCITransCommit(FLogon.Service, FError, 0), OCI_SUCCESS);
  // The select only locks the row again; the write still goes through the first locator. The
  // rollback then undoes that write, so the committed "kept" remains.
  Selected("SELECT BODY FROM DOCS FOR UPDATE", SQLT_CLOB);
  ASSERT_EQ(LobWrite(FLogon, locator, 1, "lost and gone"), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(OCITransRollback(FLogon.Service, FError, 0), OCI_SUCCESS);
  EXPECT_EQ(LobText(FLogon, locator), "kept");
}

// A write or trim through a locator goes only to a row the session's
// transaction holds, as in Oracle: one it selected FOR UPDATE or wrote
// itself, until it commits, rolls back, or rolls back to a savepoint set
// before it held the row.
TEST_F(LobTest, AChangeNeedsTheRowHeldByTheTransaction) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, 'one', NULL)");
  Run(FLogon, "INSERT INTO DOCS VALUES (2, 'two', NULL)");
  OCITransCommit(FLogon.Service, FError, 0);
  struct TCase {
    const char* What;
    // Each case's statements run after a plain select has fetched row 1's locator. Whether the
    // write and the trim are accepted depends only on whether the transaction then holds row 1.
    std::vector<const char*> Before; // run after the locator is fetched, before the write
    int Error;
  } cases[] = {
      {"a plain select", {}, 22920},
      {"the row updated", {"UPDATE DOCS SET ID = ID WHERE ID = 1"}, 0},
      {"another row updated", {"UPDATE DOCS SET ID = ID WHERE ID = 2"}, 22920},
      {"the row selected for update", {"SELECT ID FROM DOCS WHERE ID = 1 FOR UPDATE"}, 0},
      {"the row locked, then committed", {"SELECT ID FROM DOCS WHERE ID = 1 FOR UPDATE", "COMMIT"}, 22920},
      {"the row updated after a savepoint rolled back to",
       {"SAVEPOINT S", "UPDATE DOCS SET ID = ID WHERE ID = 1", "ROLLBACK TO S"},
       22920},
      {"the row updated before a savepoint rolled back to",
       {"UPDATE DOCS SET ID = ID WHERE ID = 1", "SAVEPOINT S", "UPDATE DOCS SET ID = ID WHERE ID = 2",
        "ROLLBACK TO S"},
       0},
  };
  for (const TCase& c : cases) {
    OCILobLocator* locator = Selected("SELECT BODY FROM DOCS WHERE ID = 1", SQLT_CLOB);
    for (const char* sql : c.Before)
      Run(FLogon, sql);
    const sword written = LobWrite(FLogon, locator, 1, "ONE");
    // 0 stands for success, so a case with error 0 expects the write and the trim both to be
    // accepted.
    EXPECT_EQ(written == OCI_SUCCESS ? 0 : ErrorCode(), c.Error) << c.What;
    const sword trimmed = LobTrim(FLogon, locator, 2);
    EXPECT_EQ(trimmed == OCI_SUCCESS ? 0 : ErrorCode(), c.Error) << c.What;
    if (c.Error != 0) EXPECT_EQ(ErrorText(), "ORA-22920: row containing the LOB value is not locked");
    // The rollback releases any lock and undoes the case's write, so each case starts from the
    // committed "one" with no row held.
    ASSERT_EQ(OCITransRollback(FLogon.Service, FError, 0), OCI_SUCCESS);
  }
  // The session's own new row is its own.
  Run(FLogon, "INSERT INTO DOCS VALUES (3, 'three', NULL)");
  OCILobLocator* fresh = Selected("SELECT BODY FROM DOCS WHERE ID = 3", SQLT_CLOB);
  ASSERT_EQ(LobWrite(FLogon, fresh, 1, "THREE"), OCI_SUCCESS) << ErrorText();
  // The earlier cases' writes were all rolled back, so only the new row shows a change.
  EXPECT_EQ(Answer(FLogon, "SELECT BODY FROM DOCS ORDER BY ID"), "one;two;THREE");
}

TEST_F(LobTest, LocatorsWithoutAValueRefuseWhatTheyCannotDo) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, 'text', NULL)");
  OCILobLocator* fresh = NewLocator();
  OCILobLocator* empty = EmptyLocator();
  // The orphan was fetched from a row that exists, and that row is deleted right after, before any
  // use of the locator.
  OCILobLocator* orphan = Selected("SELECT BODY FROM DOCS", SQLT_CLOB);
  Run(FLogon, "DELETE FROM DOCS");

  boolean init = -1;
  OCILobLocatorIsInit(FEnv, FError, fresh, &init);
  EXPECT_EQ(init, 0);
  OCILobLocatorIsInit(FEnv, FError, empty, &init);
  EXPECT_NE(init, 0);
  EXPECT_EQ(LobLength(FLogon, empty), 0u);

  struct TCase {
    const char* What;
    OCILobLocator* Locator;
    int Error;
  } cases[] = {{"uninitialised", fresh, 22275}, {"empty of no row", empty, 22275}, {"row gone", orphan, 22922}};
  for (const TCase& c : cases) {
    EXPECT_EQ(LobWrite(FLogon, c.Locator, 1, "x"), OCI_ERROR) << c.What;
    EXPECT_EQ(ErrorCode(), c.Error) << c.What;
    EXPECT_EQ(LobTrim(FLogon, c.Locator, 0), OCI_ERROR) << c.What;
    EXPECT_EQ(ErrorCode(), c.Error) << c.What;
  }
  ub4 length = 0;
  EXPECT_EQ(OCILobGetLength(FLogon.Service, FError, orphan, &length), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 22922);
}

TEST_F(LobTest, DefinesRefuseLocatorsTheyCannotPlace) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, 'text', NULL)");
  Run(FLogon, "CREATE TABLE OTHER (ID NUMBER(5))");
  Run(FLogon, "INSERT INTO OTHER VALUES (1)");
  struct TCase {
    const char* Sql;
    ub2 Dty;
    int Error;
  } cases[] = {
      {"SELECT BODY FROM DOCS", SQLT_BLOB, 932},
      {"SELECT ID FROM DOCS", SQLT_CLOB, 932},
      {"SELECT D.BODY FROM DOCS D, OTHER O WHERE D.ID = O.ID", SQLT_CLOB, 3001},
  };
  for (const TCase& c : cases) {
    OCILobLocator* locator = NewLocator();
    EXPECT_EQ(Select(c.Sql, locator, c.Dty), OCI_ERROR) << c.Sql;
    EXPECT_EQ(ErrorCode(), c.Error) << c.Sql;
  }
}

TEST_F(LobTest, BoundLocatorIsPointedAtTheRowWritten) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, EMPTY_CLOB(), EMPTY_BLOB())");
  Run(FLogon, "INSERT INTO DOCS VALUES (2, NULL, NULL)");
  const auto source = [&](ub2 dty) {
    return Selected(
        dty == SQLT_CLOB ? "SELECT BODY FROM DOCS WHERE ID = 1" : "SELECT DATA FROM DOCS WHERE ID = 1", dty);
  };
  // Row 1's CLOB and BLOB both hold "first", so a locator from `source` has content to copy.
  for (ub2 dty : {SQLT_CLOB, SQLT_BLOB})
    ASSERT_EQ(LobWrite(FLogon, source(dty), 1, "first"), OCI_SUCCESS) << ErrorText();

  struct TCase {
    const char* Sql;
    ub2 Dty;
    const char* Written; // the LOB the locator must name afterwards
  } cases[] = {
      {"INSERT INTO DOCS VALUES (3, :L, NULL)", SQLT_CLOB, "SELECT BODY FROM DOCS WHERE ID = 3"},
      {"INSERT INTO DOCS (DATA, ID) VALUES (:L, 3)", SQLT_BLOB, "SELECT DATA FROM DOCS WHERE ID = 3"},
      {"UPDATE DOCS SET BODY = :L WHERE ID = 2", SQLT_CLOB, "SELECT BODY FROM DOCS WHERE ID = 2"},
      {"UPDATE DOCS SET ID = 2, DATA = :L WHERE ID = 2", SQLT_BLOB, "SELECT DATA FROM DOCS WHERE ID = 2"},
      {"UPDATE DOCS D SET D.BODY = :L WHERE D.ID = 2", SQLT_CLOB, "SELECT BODY FROM DOCS WHERE ID = 2"},
  };
  for (const TCase& c : cases) {
    // A fresh locator, and one that named row 1's LOB before.
    for (OCILobLocator* locator : {EmptyLocator(), source(c.Dty)}) {
      const std::string before = LobText(FLogon, locator);
      ASSERT_EQ(ExecuteBound(c.Sql, &locator, c.Dty), OCI_SUCCESS) << c.Sql << ": " << ErrorText();
      // The row took a copy of the value, and the locator names the row's.
      ASSERT_EQ(LobWrite(FLogon, locator, 1, "X"), OCI_SUCCESS) << c.Sql << ": " << ErrorText();
      // Writing "X" at offset 1 turns a copied "first" into "Xirst" and an empty value into "X".
      const std::string expected = before.empty() ? "X" : "Xirst";
      EXPECT_EQ(LobText(FLogon, locator), expected) << c.Sql;
      EXPECT_EQ(LobText(FLogon, Selected(c.Written, c.Dty)), expected) << c.Sql;
      // Row 1 still reads "first", so the bind copied the value instead of sharing row 1's LOB.
      EXPECT_EQ(LobText(FLogon, source(c.Dty)), "first") << c.Sql;
      // Rows 2 and 3 are restored so that the second locator of the case starts from the same
      // rows.
      Run(FLogon, "DELETE FROM DOCS WHERE ID = 3");
      Run(FLogon, "UPDATE DOCS SET BODY = NULL, DATA = NULL WHERE ID = 2");
    }
  }
}

TEST_F(LobTest, LocatorIntoManyRowsIsRefusedAndUndone) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, 'one', NULL)");
  Run(FLogon, "INSERT INTO DOCS VALUES (2, 'two', NULL)");
  ASSERT_EQ(OCITransCommit(FLogon.Service, FError, 0), OCI_SUCCESS);
  Run(FLogon, "INSERT INTO DOCS VALUES (3, 'three', NULL)");
  OCILobLocator* locator = Selected("SELECT BODY FROM DOCS WHERE ID = 1 FOR UPDATE", SQLT_CLOB);

  // The update would point one locator at two rows, so the whole statement is refused with 3001,
  // its message names :L, and no row changes.
  EXPECT_EQ(ExecuteBound("UPDATE DOCS SET BODY = :L WHERE ID > 1", &locator, SQLT_CLOB), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 3001);
  EXPECT_NE(ErrorText().find(":L"), std::string::npos) << ErrorText();
  EXPECT_EQ(Answer(FLogon, "SELECT BODY FROM DOCS ORDER BY ID"), "one;two;three");
  // The locator still names row 1, and the statement before stays in the
  // transaction.
  ASSERT_EQ(LobWrite(FLogon, locator, 1, "ONE"), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(OCITransCommit(FLogon.Service, FError, 0), OCI_SUCCESS);
  EXPECT_EQ(Answer(FLogon, "SELECT BODY FROM DOCS ORDER BY ID"), "ONE;two;three");
}

TEST_F(LobTest, LocatorIntoNoRowOrBoundNullStaysAsItWas) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, 'one', NULL)");
  Run(FLogon, "INSERT INTO DOCS VALUES (2, 'two', NULL)");
  OCILobLocator* fetched = Selected("SELECT BODY FROM DOCS WHERE ID = 1", SQLT_CLOB);
  OCILobLocator* empty = EmptyLocator();
  sb2 null = -1;
  struct TCase {
    const char* Sql;
    sb2* Indicator;
    ub4 Rows;
  } cases[] = {
      {"INSERT INTO DOCS VALUES (3, :L, NULL)", &null, 1},
      {"UPDATE DOCS SET BODY = :L WHERE ID = 99", nullptr, 0},
      {"UPDATE DOCS SET BODY = :L WHERE ID = 2", &null, 1},
      // NULL is no locator to point, so it may go into any number of rows.
      {"UPDATE DOCS SET BODY = :L WHERE ID > 1", &null, 3},
  };
  for (const TCase& c : cases) {
    for (OCILobLocator* locator : {fetched, empty}) {
      ub4 rows = 99;
      ASSERT_EQ(ExecuteBound(c.Sql, &locator, SQLT_CLOB, c.Indicator, &rows), OCI_SUCCESS)
          << c.Sql << ": " << ErrorText();
      EXPECT_EQ(rows, c.Rows) << c.Sql;
    }
    // No case points a locator: the fetched one still reads row 1's "one", and the empty one still
    // refuses a write with 22275.
    EXPECT_EQ(LobText(FLogon, fetched), "one") << c.Sql;
    EXPECT_EQ(LobWrite(FLogon, empty, 1, "x"), OCI_ERROR) << c.Sql;
    EXPECT_EQ(ErrorCode(), 22275) << c.Sql;
  }
  // Row 3 was inserted twice by the first case, so "3" appears twice among the NULL bodies.
  EXPECT_EQ(Answer(FLogon, "SELECT ID FROM DOCS WHERE BODY IS NULL ORDER BY ID"), "2;3;3");
  EXPECT_EQ(Answer(FLogon, "SELECT BODY FROM DOCS WHERE ID = 1"), "one");
}

TEST_F(LobTest, ArrayOfLocatorsEachNamesItsOwnRow) {
  OCILobLocator* locators[] = {EmptyLocator(), EmptyLocator(), EmptyLocator()};
  sb2 indicators[] = {0, -1, 0};
  OCIStmt* stmt = Prepare("INSERT INTO DOCS (ID, BODY) VALUES (:ID, :L)");
  OCIBind* bind = nullptr;
  sb4 ids[] = {1, 2, 3};
  OCIBindByName(stmt, &bind, FError, Text(":ID"), 3, ids, sizeof ids[0], SQLT_INT, nullptr, nullptr, nullptr,
                0, nullptr, OCI_DEFAULT);
  OCIBindByName(stmt, &bind, FError, Text(":L"), 2, locators, sizeof locators[0], SQLT_CLOB, indicators,
                nullptr, nullptr, 0, nullptr, OCI_DEFAULT);
  // With 3 iterations, each locator is pointed at the row of the same index. The second indicator
  // is -1, so that row gets a NULL body and its locator stays unpointed, refusing the write below.
  ASSERT_EQ(OCIStmtExecute(FLogon.Service, stmt, FError, 3, 0, nullptr, nullptr, 0), OCI_SUCCESS)
      << ErrorText();
  OCIHandleFree(stmt, OCI_HTYPE_STMT);
  ASSERT_EQ(LobWrite(FLogon, locators[0], 1, "first"), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(LobWrite(FLogon, locators[2], 1, "third"), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(LobWrite(FLogon, locators[1], 1, "none"), OCI_ERROR);
  EXPECT_EQ(Answer(FLogon, "SELECT ID, BODY FROM DOCS ORDER BY ID"), "1|first;2|<null>;3|third");
}

TEST_F(LobTest, LocatorBindsWhereNoLobCanBeWrittenOrCompared) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, 'one', EMPTY_BLOB())");
  OCILobLocator* clob = Selected("SELECT BODY FROM DOCS", SQLT_CLOB);
  OCILobLocator* blob = Selected("SELECT DATA FROM DOCS", SQLT_BLOB);
  OCILobLocator* bare = NewLocator();
  struct TCase {
    const char* Sql;
    OCILobLocator* Locator;
    ub2 Dty;
    int Error;
  } cases[] = {
      // Oracle compares no LOB.
      {"SELECT ID FROM DOCS WHERE BODY = :L", clob, SQLT_CLOB, 932},
      {"SELECT ID FROM DOCS WHERE :L LIKE 'o%'", clob, SQLT_CLOB, 932},
      {"DELETE FROM DOCS WHERE ID IN (1, :L)", clob, SQLT_CLOB, 932},
      {"UPDATE DOCS SET ID = 2 WHERE BODY = :L", clob, SQLT_CLOB, 932},
      // A column of another type, a locator of the other kind.
      {"INSERT INTO DOCS (ID, BODY) VALUES (2, :L)", blob, SQLT_BLOB, 932},
      {"UPDATE DOCS SET ID = :L", clob, SQLT_CLOB, 932},
      {"INSERT INTO DOCS (ID, DATA) VALUES (2, :L)", clob, SQLT_BLOB, 932},
      {"INSERT INTO DOCS VALUES (2, :L, :L)", clob, SQLT_CLOB, 932},
      // Nothing to copy.
      {"INSERT INTO DOCS (ID, BODY) VALUES (2, :L)", bare, SQLT_CLOB, 22275},
      // Places where the row written could not be told, or no row is.
      {"SELECT :L FROM DUAL", clob, SQLT_CLOB, 3001},
      {"INSERT INTO DOCS (ID, BODY) VALUES (2, NVL(:L, EMPTY_CLOB()))", clob, SQLT_CLOB, 3001},
      {"INSERT INTO DOCS (ID, BODY) SELECT 2, :L FROM DUAL", clob, SQLT_CLOB, 3001},
      {"BEGIN SELECT BODY INTO :L FROM DOCS WHERE ID = 1; END;", clob, SQLT_CLOB, 3001},
  };
  // Each refusal must leave DOCS and the LOB that `clob` names unchanged, as the checks after the
  // loop confirm.
  for (const TCase& c : cases) {
    OCILobLocator* locator = c.Locator;
    EXPECT_EQ(ExecuteBound(c.Sql, &locator, c.Dty), OCI_ERROR) << c.Sql;
    EXPECT_EQ(ErrorCode(), c.Error) << c.Sql << ": " << ErrorText();
  }
  EXPECT_EQ(Answer(FLogon, "SELECT ID, BODY FROM DOCS"), "1|one");
  EXPECT_EQ(LobText(FLogon, clob), "one");

  // Whether it is NULL is what the copy answers as the LOB would: an empty
  // LOB is a value.
  OCILobLocator* empty = EmptyLocator();
  // Both the fetched locator and the empty one are values, so IS NULL matches nothing and the row
  // stays.
  for (OCILobLocator* locator : {clob, empty})
    EXPECT_EQ(ExecuteBound("DELETE FROM DOCS WHERE :L IS NULL", &locator, SQLT_CLOB), OCI_SUCCESS)
        << ErrorText();
  EXPECT_EQ(Value(FLogon, "SELECT COUNT(*) FROM DOCS"), "1");
  sb2 null = -1;
  // Only a -1 indicator makes :L NULL, so this delete removes the last row.
  EXPECT_EQ(ExecuteBound("DELETE FROM DOCS WHERE :L IS NULL", &empty, SQLT_CLOB, &null), OCI_SUCCESS)
      << ErrorText();
  EXPECT_EQ(Value(FLogon, "SELECT COUNT(*) FROM DOCS"), "0");
}

} // namespace
