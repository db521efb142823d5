// LOB locators: defines that fill them, and length, read, write and trim of
// the values they name.

#include "EmuFixture.h"

#include <vector>

namespace {

class LobTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "CREATE TABLE DOCS (ID NUMBER(5), BODY CLOB, DATA BLOB)");
  }

  OCILobLocator* NewLocator() {
    void* locator = nullptr;
    EXPECT_EQ(OCIDescriptorAlloc(FEnv, &locator, OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
    return static_cast<OCILobLocator*>(locator);
  }

  // Fetches the first row of a one-column query into the locator; the
  // fetch's status.
  sword Select(const std::string& sql, OCILobLocator* locator, ub2 dty, sb2* indicator = nullptr) {
    OCIStmt* stmt = Prepare(sql);
    sword status = Execute(FLogon, stmt);
    if (status == OCI_SUCCESS) {
      OCIDefine* define = nullptr;
      OCIDefineByPos(stmt, &define, FError, 1, &locator, sizeof locator, dty, indicator, nullptr, nullptr, 0);
      status = OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0);
    }
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return status;
  }

  OCILobLocator* Selected(const std::string& sql, ub2 dty) {
    OCILobLocator* locator = NewLocator();
    EXPECT_EQ(Select(sql, locator, dty), OCI_SUCCESS) << sql << ": " << ErrorText();
    return locator;
  }

  ub4 Length(OCILobLocator* locator) {
    ub4 length = 0;
    EXPECT_EQ(OCILobGetLength(FLogon.Service, FError, locator, &length), OCI_SUCCESS) << ErrorText();
    return length;
  }

  std::string Read(OCILobLocator* locator, ub4 offset, ub4 amount) {
    std::string buffer(amount, '\0');
    const sword status =
        OCILobRead(FLogon.Service, FError, locator, &amount, offset, buffer.data(), amount, nullptr, nullptr, 0, 0);
    EXPECT_TRUE(status == OCI_SUCCESS || status == OCI_NO_DATA) << ErrorText();
    buffer.resize(amount);
    return buffer;
  }

  std::string ReadAll(OCILobLocator* locator) { return Read(locator, 1, Length(locator)); }

  sword Write(OCILobLocator* locator, ub4 offset, const std::string& data) {
    ub4 amount = static_cast<ub4>(data.size());
    return OCILobWrite(FLogon.Service, FError, locator, &amount, offset, const_cast<char*>(data.data()), amount,
                       OCI_ONE_PIECE, nullptr, nullptr, 0, 0);
  }

  sword Trim(OCILobLocator* locator, ub4 length) { return OCILobTrim(FLogon.Service, FError, locator, length); }

  TLogon FLogon;
};

TEST_F(LobTest, EmptyLobsAreValuesAndNullIsNone) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, EMPTY_CLOB(), EMPTY_BLOB())");
  Run(FLogon, "INSERT INTO DOCS VALUES (2, NULL, NULL)");
  Run(FLogon, "INSERT INTO DOCS (ID) VALUES (3)");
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
    sb2 indicator = 99;
    ASSERT_EQ(Select(c.Sql, locator, c.Dty, &indicator), OCI_SUCCESS) << c.Sql << ": " << ErrorText();
    EXPECT_EQ(indicator, c.Indicator) << c.Sql;
    boolean init = -1;
    ASSERT_EQ(OCILobLocatorIsInit(FEnv, FError, locator, &init), OCI_SUCCESS);
    EXPECT_EQ(init != 0, c.Indicator == 0) << c.Sql;
    if (c.Indicator == 0) {
      EXPECT_EQ(Length(locator), 0u) << c.Sql;
    }
    OCIDescriptorFree(locator, OCI_DTYPE_LOB);
  }
}

TEST_F(LobTest, LargeValueGrowsAndReadsBackInPieces) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, NULL, EMPTY_BLOB())");
  OCILobLocator* locator = Selected("SELECT DATA FROM DOCS", SQLT_BLOB);
  std::string data(200000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 7 % 251);
  ASSERT_EQ(Write(locator, 1, data), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Length(locator), 200000u);

  std::string read;
  for (ub4 offset = 1; offset <= data.size(); offset += 65514)
    read += Read(locator, offset, 65514);
  EXPECT_EQ(read, data);
  EXPECT_EQ(Read(locator, 3 * 65514 + 1, 65514).size(), 3458u);

  // Past the end there is nothing to read.
  ub4 amount = 10;
  char buffer[10];
  EXPECT_EQ(OCILobRead(FLogon.Service, FError, locator, &amount, 200001, buffer, 10, nullptr, nullptr, 0, 0),
            OCI_NO_DATA);
  EXPECT_EQ(amount, 0u);
}

TEST_F(LobTest, WritesInPlacePastTheEndAndTrims) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, EMPTY_CLOB(), EMPTY_BLOB())");
  OCILobLocator* clob = Selected("SELECT BODY FROM DOCS", SQLT_CLOB);
  OCILobLocator* blob = Selected("SELECT DATA FROM DOCS", SQLT_BLOB);

  ASSERT_EQ(Write(clob, 1, "abcdef"), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(Write(clob, 3, "XY"), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(ReadAll(clob), "abXYef");
  ASSERT_EQ(Write(clob, 5, "1234"), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(ReadAll(clob), "abXY1234");
  // A start past the end leaves blanks in a CLOB and zero bytes in a BLOB.
  ASSERT_EQ(Write(clob, 11, "z"), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(ReadAll(clob), "abXY1234  z");
  ASSERT_EQ(Write(blob, 3, "z"), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(ReadAll(blob), std::string("\0\0z", 3));

  // The CLOB stays text for SQL that reads it.
  EXPECT_EQ(Answer(FLogon, "SELECT BODY FROM DOCS"), "abXY1234  z");

  ASSERT_EQ(Trim(clob, 4), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(ReadAll(clob), "abXY");
  EXPECT_EQ(Trim(clob, 5), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 22926);
  ASSERT_EQ(Trim(clob, 0), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Length(clob), 0u);
  EXPECT_EQ(Answer(FLogon, "SELECT COUNT(*) FROM DOCS WHERE BODY IS NULL"), "0");

  // Never more than the caller's buffer holds.
  ub4 amount = 100;
  char text[] = "pq";
  ASSERT_EQ(OCILobWrite(FLogon.Service, FError, clob, &amount, 1, text, 2, OCI_ONE_PIECE, nullptr, nullptr, 0, 0),
            OCI_SUCCESS);
  EXPECT_EQ(amount, 2u);
  EXPECT_EQ(ReadAll(clob), "pq");
}

TEST_F(LobTest, MultiByteClobCountsBytes) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, EMPTY_CLOB(), NULL)");
  OCILobLocator* locator = Selected("SELECT BODY FROM DOCS", SQLT_CLOB);
  const std::string text = "ação – €";
  ASSERT_EQ(Write(locator, 1, text), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Length(locator), text.size());
  EXPECT_EQ(ReadAll(locator), text);
  EXPECT_EQ(Answer(FLogon, "SELECT BODY FROM DOCS"), text);
}

TEST_F(LobTest, WritesBelongToTheTransaction) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, EMPTY_CLOB(), NULL)");
  OCITransCommit(FLogon.Service, FError, 0);
  OCILobLocator* locator = Selected("SELECT BODY FROM DOCS", SQLT_CLOB);
  ASSERT_EQ(Write(locator, 1, "kept"), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(OCITransCommit(FLogon.Service, FError, 0), OCI_SUCCESS);
  ASSERT_EQ(Write(locator, 1, "lost and gone"), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(OCITransRollback(FLogon.Service, FError, 0), OCI_SUCCESS);
  EXPECT_EQ(ReadAll(locator), "kept");
}

TEST_F(LobTest, LocatorsWithoutAValueRefuseWhatTheyCannotDo) {
  Run(FLogon, "INSERT INTO DOCS VALUES (1, 'text', NULL)");
  OCILobLocator* fresh = NewLocator();
  OCILobLocator* empty = NewLocator();
  ub4 zero = 0;
  ASSERT_EQ(OCIAttrSet(empty, OCI_DTYPE_LOB, &zero, 0, OCI_ATTR_LOBEMPTY, FError), OCI_SUCCESS);
  OCILobLocator* orphan = Selected("SELECT BODY FROM DOCS", SQLT_CLOB);
  Run(FLogon, "DELETE FROM DOCS");

  boolean init = -1;
  OCILobLocatorIsInit(FEnv, FError, fresh, &init);
  EXPECT_EQ(init, 0);
  OCILobLocatorIsInit(FEnv, FError, empty, &init);
  EXPECT_NE(init, 0);
  EXPECT_EQ(Length(empty), 0u);

  struct TCase {
    const char* What;
    OCILobLocator* Locator;
    int Error;
  } cases[] = {{"uninitialised", fresh, 22275}, {"empty of no row", empty, 22275}, {"row gone", orphan, 22922}};
  for (const TCase& c : cases) {
    EXPECT_EQ(Write(c.Locator, 1, "x"), OCI_ERROR) << c.What;
    EXPECT_EQ(ErrorCode(), c.Error) << c.What;
    EXPECT_EQ(Trim(c.Locator, 0), OCI_ERROR) << c.What;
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

} // namespace
