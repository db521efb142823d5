// LOB writes in pieces the caller polls for: OCI_FIRST_PIECE at an offset,
// OCI_NEXT_PIECE after it, OCI_LAST_PIECE to end, OCI_NEED_DATA between.

#include "EmuFixture.h"

#include <string>
#include <vector>

namespace {

class LobPiecesTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "CREATE TABLE DOCS (ID NUMBER(5), BODY CLOB, DATA BLOB)");
    Run(FLogon, "INSERT INTO DOCS VALUES (1, 'abcdef', EMPTY_BLOB())");
    ub4 amount = 6;
    EXPECT_EQ(Piece(Locked(SQLT_BLOB), amount, 1, "abcdef", OCI_ONE_PIECE), OCI_SUCCESS) << ErrorText();
    Run(FLogon, "COMMIT");
  }

  // A locator of row 1's CLOB or BLOB, the row locked for the writes unless
  // plain.
  OCILobLocator* Locked(ub2 dty, bool plain = false) {
    void* locator = nullptr;
    EXPECT_EQ(OCIDescriptorAlloc(FEnv, &locator, OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
    auto* lob = static_cast<OCILobLocator*>(locator);
    const std::string column = dty == SQLT_CLOB ? "BODY" : "DATA";
    EXPECT_EQ(FetchLocator(FLogon,
                           "SELECT " + column + " FROM DOCS WHERE ID = 1" + (plain ? "" : " FOR UPDATE"), lob,
                           dty, nullptr),
              OCI_SUCCESS)
        << ErrorText();
    return lob;
  }

  std::string Contents(ub2 dty) {
    return dty == SQLT_CLOB ? Value(FLogon, "SELECT BODY FROM DOCS") : LobText(FLogon, Locked(dty, true));
  }

  sword Piece(OCILobLocator* locator, ub4& amount, ub4 offset, const std::string& data, ub1 piece) {
    return OCILobWrite(FLogon.Service, FError, locator, &amount, offset, const_cast<char*>(data.data()),
                       static_cast<ub4>(data.size()), piece, nullptr, nullptr, 0, 0);
  }

  TLogon FLogon;
};

struct TPiece {
  std::string Data;
  ub1 Kind;
};

// The pieces go one after the other from the first one's offset, whether the
// total was announced or not; a CLOB character may be split between two.
TEST_F(LobPiecesTest, PiecesAreWrittenOneAfterTheOther) {
  struct TCase {
    const char* What;
    ub2 Dty;
    ub4 Offset;
    ub4 Announced;
    std::vector<TPiece> Pieces;
    ub4 Written;
    const char* Result;
  } cases[] = {
      {"streamed",
       SQLT_BLOB,
       3,
       0,
       {{"XY", OCI_FIRST_PIECE}, {"Z", OCI_NEXT_PIECE}, {"W", OCI_LAST_PIECE}},
       4,
       "abXYZW"},
      {"announced", SQLT_BLOB, 1, 3, {{"X", OCI_FIRST_PIECE}, {"YZ", OCI_LAST_PIECE}}, 3, "XYZdef"},
      {"past the end", SQLT_BLOB, 6, 0, {{"XY", OCI_FIRST_PIECE}, {"", OCI_LAST_PIECE}}, 2, "abcdeXY"},
      {"a character split",
       SQLT_CLOB,
       2,
       0,
       {{"\xC3", OCI_FIRST_PIECE}, {"\xA7\xC3", OCI_NEXT_PIECE}, {"\xA3o", OCI_LAST_PIECE}},
       3,
       "a\xC3\xA7\xC3\xA3oef"},
      {"characters announced",
       SQLT_CLOB,
       1,
       2,
       {{"\xC3\xA9", OCI_FIRST_PIECE}, {"!", OCI_LAST_PIECE}},
       2,
       "\xC3\xA9!cdef"},
  };
  for (const TCase& c : cases) {
    OCILobLocator* locator = Locked(c.Dty);
    ub4 amount = c.Announced;
    for (std::size_t i = 0; i < c.Pieces.size(); ++i) {
      const bool last = i + 1 == c.Pieces.size();
      EXPECT_EQ(Piece(locator, amount, c.Offset, c.Pieces[i].Data, c.Pieces[i].Kind),
                last ? OCI_SUCCESS : OCI_NEED_DATA)
          << c.What << " piece " << i << ": " << ErrorText();
    }
    EXPECT_EQ(amount, c.Written) << c.What;
    EXPECT_EQ(Contents(c.Dty), c.Result) << c.What;
    ASSERT_EQ(OCITransRollback(FLogon.Service, FError, 0), OCI_SUCCESS);
  }
}

// Pieces out of order, more or less than announced, or a character left cut
// at the end are refused with ORA-24801, and the locator is free for a new
// write; a row the session does not hold refuses the first piece.
TEST_F(LobPiecesTest, PiecesThatDoNotMakeTheWriteAreRefused) {
  struct TCase {
    const char* What;
    ub2 Dty;
    ub4 Announced;
    std::vector<TPiece> Pieces; // the last one fails
  } cases[] = {
      {"a next piece first", SQLT_BLOB, 0, {{"X", OCI_NEXT_PIECE}}},
      {"a last piece first", SQLT_BLOB, 0, {{"X", OCI_LAST_PIECE}}},
      {"a first piece twice", SQLT_BLOB, 0, {{"X", OCI_FIRST_PIECE}, {"Y", OCI_FIRST_PIECE}}},
      {"one piece inside", SQLT_BLOB, 0, {{"X", OCI_FIRST_PIECE}, {"Y", OCI_ONE_PIECE}}},
      {"less than announced", SQLT_BLOB, 4, {{"X", OCI_FIRST_PIECE}, {"Y", OCI_LAST_PIECE}}},
      {"more than announced", SQLT_BLOB, 2, {{"X", OCI_FIRST_PIECE}, {"YZ", OCI_NEXT_PIECE}}},
      {"a character cut at the end", SQLT_CLOB, 0, {{"a", OCI_FIRST_PIECE}, {"\xC3", OCI_LAST_PIECE}}},
  };
  for (const TCase& c : cases) {
    OCILobLocator* locator = Locked(c.Dty);
    ub4 amount = c.Announced;
    for (std::size_t i = 0; i + 1 < c.Pieces.size(); ++i)
      EXPECT_EQ(Piece(locator, amount, 1, c.Pieces[i].Data, c.Pieces[i].Kind), OCI_NEED_DATA) << c.What;
    EXPECT_EQ(Piece(locator, amount, 1, c.Pieces.back().Data, c.Pieces.back().Kind), OCI_ERROR) << c.What;
    EXPECT_EQ(ErrorCode(), 24801) << c.What;
    amount = 1;
    EXPECT_EQ(Piece(locator, amount, 1, "Q", OCI_ONE_PIECE), OCI_SUCCESS) << c.What << ": " << ErrorText();
    ASSERT_EQ(OCITransRollback(FLogon.Service, FError, 0), OCI_SUCCESS);
  }

  OCILobLocator* locator = Locked(SQLT_BLOB);
  ASSERT_EQ(OCITransCommit(FLogon.Service, FError, 0), OCI_SUCCESS);
  ub4 amount = 0;
  EXPECT_EQ(Piece(locator, amount, 1, "X", OCI_FIRST_PIECE), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 22920);
  EXPECT_EQ(Contents(SQLT_BLOB), "abcdef");
}

} // namespace
