// CLOB lengths, offsets and amounts count characters of the UTF-8 text, BLOB
// ones bytes; a CLOB is never read or written from or into the middle of a
// character, and buffer sizes stay bytes.

#include "EmuFixture.h"

#include <string>

namespace {

// "ação – €x": 9 characters in 15 bytes.
const std::string Sample = "a\xc3\xa7\xc3\xa3o \xe2\x80\x93 \xe2\x82\xacx";

class ClobCharactersTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "CREATE TABLE DOCS (ID NUMBER(5), BODY CLOB, DATA BLOB)");
    Run(FLogon, "INSERT INTO DOCS VALUES (1, EMPTY_CLOB(), EMPTY_BLOB())");
    FClob = Locator("SELECT BODY FROM DOCS", SQLT_CLOB);
    FBlob = Locator("SELECT DATA FROM DOCS", SQLT_BLOB);
  }

  OCILobLocator* Locator(const std::string& sql, ub2 dty) {
    void* locator = nullptr;
    EXPECT_EQ(OCIDescriptorAlloc(FEnv, &locator, OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
    EXPECT_EQ(FetchLocator(FLogon, sql, static_cast<OCILobLocator*>(locator), dty, nullptr), OCI_SUCCESS)
        << ErrorText();
    return static_cast<OCILobLocator*>(locator);
  }

  // Writes `data` whole (its size as the amount too); the amount written.
  ub4 Write(OCILobLocator* locator, ub4 offset, const std::string& data) {
    ub4 amount = static_cast<ub4>(data.size());
    EXPECT_EQ(OCILobWrite(FLogon.Service, FError, locator, &amount, offset, const_cast<char*>(data.data()),
                          static_cast<ub4>(data.size()), OCI_ONE_PIECE, nullptr, nullptr, 0, 0),
              OCI_SUCCESS)
        << ErrorText();
    return amount;
  }

  // The CLOB's whole text, as SQL reads it (no LOB call involved).
  std::string Stored() { return Answer(FLogon, "SELECT BODY FROM DOCS"); }

  TLogon FLogon;
  OCILobLocator* FClob = nullptr;
  OCILobLocator* FBlob = nullptr;
};

TEST_F(ClobCharactersTest, LengthCountsCharactersOfAClobAndBytesOfABlob) {
  EXPECT_EQ(Write(FClob, 1, Sample), 9u);
  EXPECT_EQ(Write(FBlob, 1, Sample), 15u);
  EXPECT_EQ(LobLength(FLogon, FClob), 9u);
  EXPECT_EQ(LobLength(FLogon, FBlob), 15u);
  EXPECT_EQ(Stored(), Sample);
}

// A read takes whole characters from its offset: as many as the amount asks
// for (all when it is 0) and the buffer's bytes take; the amount read counts
// characters, and the buffer's bytes past them are left alone.
TEST_F(ClobCharactersTest, ReadsWholeCharactersAtACharacterOffset) {
  Write(FClob, 1, Sample);
  struct TCase {
    ub4 Offset;
    ub4 Amount;
    ub4 Buffer; // bytes
    sword Status;
    ub4 Read; // characters
    std::string Bytes;
  } cases[] = {
      {1, 4, 64, OCI_SUCCESS, 4, "a\xc3\xa7\xc3\xa3o"},
      {2, 2, 64, OCI_SUCCESS, 2, "\xc3\xa7\xc3\xa3"},
      {6, 1, 64, OCI_SUCCESS, 1, "\xe2\x80\x93"},
      {8, 5, 64, OCI_SUCCESS, 2, "\xe2\x82\xacx"},
      {1, 0, 64, OCI_SUCCESS, 9, Sample},
      // The buffer ends inside the next character, which is not read.
      {2, 3, 3, OCI_SUCCESS, 1, "\xc3\xa7"},
      {3, 0, 3, OCI_SUCCESS, 2, "\xc3\xa3o"},
      // A buffer too small for the character there is no end of data.
      {8, 1, 2, OCI_ERROR, 0, ""},
      {10, 1, 64, OCI_NO_DATA, 0, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.Offset) + ", amount " + std::to_string(c.Amount) + ", buffer " +
                 std::to_string(c.Buffer));
    std::string buffer(c.Buffer, '#');
    ub4 amount = c.Amount;
    const sword status = OCILobRead(FLogon.Service, FError, FClob, &amount, c.Offset, buffer.data(), c.Buffer,
                                    nullptr, nullptr, 0, 0);
    EXPECT_EQ(status, c.Status) << ErrorText();
    if (c.Status == OCI_ERROR) EXPECT_EQ(ErrorCode(), 24801);
    EXPECT_EQ(amount, c.Read);
    EXPECT_EQ(buffer.substr(0, c.Bytes.size()), c.Bytes);
    EXPECT_EQ(buffer.substr(c.Bytes.size()), std::string(c.Buffer - c.Bytes.size(), '#'));
  }

  // A BLOB's offset and amount are bytes, even inside a character.
  Write(FBlob, 1, Sample);
  std::string buffer(2, '#');
  ub4 amount = 2;
  ASSERT_EQ(OCILobRead(FLogon.Service, FError, FBlob, &amount, 3, buffer.data(), 2, nullptr, nullptr, 0, 0),
            OCI_SUCCESS);
  EXPECT_EQ(amount, 2u);
  EXPECT_EQ(buffer, "\xa7\xc3");
}

// A write replaces as many characters as it writes, whatever their widths; a
// start past the end leaves blanks, counted in characters; trimming keeps
// characters.
TEST_F(ClobCharactersTest, WritesAndTrimsWholeCharactersAtACharacterOffset) {
  const std::string Acao = "a\xc3\xa7\xc3\xa3o"; // ação
  struct TCase {
    const char* What;
    ub4 Offset;
    std::string Data;
    ub4 Written;
    std::string Value;
  } cases[] = {
      {"wider over narrower", 4, "\xe2\x82\xac\xe2\x82\xac", 2, "a\xc3\xa7\xc3\xa3\xe2\x82\xac\xe2\x82\xac"},
      {"narrower over wider", 2, "cc", 2, "acco"},
      {"inside", 3, "x", 1, "a\xc3\xa7xo"},
      {"at the end", 5, "\xc3\xa9", 1, Acao + "\xc3\xa9"},
      {"past the end", 7, "z", 1, Acao + "  z"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_EQ(LobTrim(FLogon, FClob, 0), OCI_SUCCESS) << ErrorText();
    Write(FClob, 1, Acao);
    EXPECT_EQ(Write(FClob, c.Offset, c.Data), c.Written);
    EXPECT_EQ(Stored(), c.Value);
  }

  ASSERT_EQ(LobTrim(FLogon, FClob, 0), OCI_SUCCESS) << ErrorText();
  Write(FClob, 1, Acao);
  ASSERT_EQ(LobTrim(FLogon, FClob, 3), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Stored(), "a\xc3\xa7\xc3\xa3");
  EXPECT_EQ(LobTrim(FLogon, FClob, 4), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 22926);
}

// The amount caps the characters written; a character the buffer ends
// inside of is not written, and is left for the next write.
TEST_F(ClobCharactersTest, WritesNoMoreThanTheAmountOrTheWholeCharactersGiven) {
  std::string data = "\xc3\xa7\xc3\xa3o";
  ub4 amount = 2;
  ASSERT_EQ(OCILobWrite(FLogon.Service, FError, FClob, &amount, 1, data.data(), static_cast<ub4>(data.size()),
                        OCI_ONE_PIECE, nullptr, nullptr, 0, 0),
            OCI_SUCCESS)
      << ErrorText();
  EXPECT_EQ(amount, 2u);
  EXPECT_EQ(Stored(), "\xc3\xa7\xc3\xa3");

  data = "x\xe2\x82\xac";
  amount = 10;
  ASSERT_EQ(OCILobWrite(FLogon.Service, FError, FClob, &amount, 3, data.data(), 3, OCI_ONE_PIECE, nullptr,
                        nullptr, 0, 0),
            OCI_SUCCESS)
      << ErrorText();
  EXPECT_EQ(amount, 1u);
  EXPECT_EQ(Stored(), "\xc3\xa7\xc3\xa3x");
  EXPECT_EQ(LobLength(FLogon, FClob), 3u);
}

} // namespace
