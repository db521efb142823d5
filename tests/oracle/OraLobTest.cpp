// TOraLob against the emulator: values read whole or late, written back, bound
// as parameters and written back into the row the statement wrote, and
// locators that are owned or borrowed.

#include "tests/oracle/OCISessionFixture.h"

#include <functional>
#include <vector>

namespace {

using TLobHolder = TReleased<TOraLob>;

class OraLobTest : public OCISessionTest {
protected:
  void SetUp() override {
    OCISessionTest::SetUp();
    FConnection = &Connected();
    Exec(*FConnection, "CREATE TABLE DOCS (ID NUMBER(5), BODY CLOB, DATA BLOB)");
    Exec(*FConnection, "INSERT INTO DOCS VALUES (1, EMPTY_CLOB(), EMPTY_BLOB())");
    Exec(*FConnection, "INSERT INTO DOCS VALUES (2, NULL, NULL)");
  }

  // The LOB of a column of row `id`, not read yet.
  void Fetch(TOraLob& lob, const std::string& column, int id) {
    FetchLob(*FConnection, "SELECT " + column + " FROM DOCS WHERE ID = " + std::to_string(id), lob,
             column == "BODY" ? SQLT_CLOB : SQLT_BLOB);
  }

  // The server's value of a column of row `id`, read afresh.
  std::string Stored(const std::string& column, int id) {
    TLobHolder lob(FConnection->GetSvcCtx());
    Fetch(*lob, column, id);
    return lob->AsString();
  }

  // Whether the column of row `id` is NULL (a LOB, even empty, is not).
  bool IsNull(const std::string& column, int id) {
    TLobHolder lob(FConnection->GetSvcCtx());
    Fetch(*lob, column, id);
    return !lob->LobIsInit();
  }

  // Row 1's CLOB holds `text`.
  void FillFirstBody(const std::string& text) {
    TLobHolder lob(FConnection->GetSvcCtx());
    Fetch(*lob, "BODY", 1);
    lob->SetAsString(text);
    lob->WriteLob();
  }

  static std::vector<std::uint32_t> PieceSizes(TOraLob& lob) {
    std::vector<std::uint32_t> sizes;
    for (TPieceHeader* piece = lob.GetFirstPiece(); piece != nullptr; piece = piece->Next)
      sizes.push_back(piece->Used);
    return sizes;
  }

  TOCIConnection* FConnection = nullptr;
};

TEST_F(OraLobTest, LargeValueIsWrittenAndReadBackInPieces) {
  std::string data(200000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 13 % 256);
  {
    TLobHolder lob(FConnection->GetSvcCtx());
    Fetch(*lob, "DATA", 1);
    lob->ReadLob();
    lob->Write(0, static_cast<std::uint32_t>(data.size()), data.data());
    lob->WriteLob();
  }

  TLobHolder lob(FConnection->GetSvcCtx());
  Fetch(*lob, "DATA", 1);
  // A deferred value's size comes from the server; nothing is read for it.
  EXPECT_EQ(lob->GetSize(), 200000u);
  EXPECT_EQ(lob->GetFirstPiece(), nullptr);
  EXPECT_TRUE(lob->NeedRead());

  EXPECT_EQ(lob->AsString(), data);
  EXPECT_FALSE(lob->NeedRead());
  EXPECT_EQ(PieceSizes(*lob), (std::vector<std::uint32_t>{65514, 65514, 65514, 3458}));
}

TEST_F(OraLobTest, WritingReplacesTheWholeServerValue) {
  TLobHolder lob(FConnection->GetSvcCtx());
  Fetch(*lob, "BODY", 1);
  lob->SetAsString("a longer first value");
  lob->WriteLob();
  lob->SetAsString("short");
  lob->WriteLob();
  EXPECT_EQ(Stored("BODY", 1), "short");

  // An empty value trims the server's to nothing and writes nothing.
  lob->Clear();
  lob->WriteLob();
  TLobHolder again(FConnection->GetSvcCtx());
  Fetch(*again, "BODY", 1);
  EXPECT_TRUE(again->LobIsInit());
  EXPECT_EQ(again->LengthLob(), 0u);
}

// A change to a value not read yet applies to the server's value: one that
// keeps part of it reads it first, and from then on the pieces are the value,
// which the write-back sends as they are. Left unchanged, the value is the
// server's already, and writing it back keeps it.
TEST_F(OraLobTest, AChangeBeforeTheReadAppliesToTheServerValue) {
  struct TCase {
    const char* What;
    std::function<void(TOraLob&)> Change;
    std::string Value;
  } cases[] = {
      {"no change", [](TOraLob&) {}, "source"},
      {"write at an offset", [](TOraLob& lob) { lob.Write(2, 2, "XY"); }, "soXYce"},
      {"write past the end", [](TOraLob& lob) { lob.Write(100, 1, "!"); }, "source!"},
      {"truncate", [](TOraLob& lob) { lob.Truncate(3); }, "sou"},
      {"set as text", [](TOraLob& lob) { lob.SetAsString("new"); }, "new"},
      {"clear", [](TOraLob& lob) { lob.Clear(); }, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FillFirstBody("source");
    TLobHolder lob(FConnection->GetSvcCtx());
    Fetch(*lob, "BODY", 1);
    c.Change(*lob);
    EXPECT_EQ(lob->GetSize(), c.Value.size());
    lob->WriteLob();
    EXPECT_EQ(Stored("BODY", 1), c.Value);
    EXPECT_EQ(lob->AsString(), c.Value);
  }
}

TEST_F(OraLobTest, MultiByteClobRoundTrip) {
  const std::string text = "Coordenação de Ensino – 2º ano €";
  TLobHolder lob(FConnection->GetSvcCtx());
  Fetch(*lob, "BODY", 1);
  lob->SetAsString(text);
  lob->WriteLob();
  EXPECT_EQ(Stored("BODY", 1), text);
}

// The server counts a CLOB in characters, the pieces hold bytes: pieces
// that end inside a character are written whole all the same, and a value
// read late has its size in bytes.
TEST_F(OraLobTest, MultiByteClobLargerThanAPieceKeepsItsCharacters) {
  std::string text;
  for (int i = 0; i < 25000; ++i)
    text += "\xc3\xa7\xe2\x82\xac"; // "ç€": 2 characters, 5 bytes, so pieces split them
  {
    TLobHolder lob(FConnection->GetSvcCtx());
    Fetch(*lob, "BODY", 1);
    lob->ReadLob();
    lob->Write(0, static_cast<std::uint32_t>(text.size()), text.data());
    ASSERT_GT(PieceSizes(*lob).size(), 1u);
    lob->WriteLob();
  }

  TLobHolder lob(FConnection->GetSvcCtx());
  Fetch(*lob, "BODY", 1);
  ub4 characters = 0;
  Check(OCIEntryPoints.OCILobGetLength(FConnection->GetSvcCtx(), hOCIError(), lob->GetOCILobLocator(),
                                       &characters));
  EXPECT_EQ(characters, 50000u);
  EXPECT_EQ(lob->GetSize(), text.size());
  EXPECT_EQ(lob->AsString(), text);
}

TEST_F(OraLobTest, RollbackUndoesALobWrite) {
  FConnection->Commit();
  TLobHolder lob(FConnection->GetSvcCtx());
  // A committed row is written only once the transaction holds it again.
  FetchLob(*FConnection, "SELECT BODY FROM DOCS WHERE ID = 1 FOR UPDATE", *lob, SQLT_CLOB);
  lob->SetAsString("not kept");
  lob->WriteLob();
  FConnection->Rollback();
  EXPECT_EQ(Stored("BODY", 1), "");
}

TEST_F(OraLobTest, UninitialisedLocatorReadsEmptyAndRefusesAWrite) {
  // A NULL column leaves the locator uninitialised.
  TLobHolder fetched(FConnection->GetSvcCtx());
  Fetch(*fetched, "BODY", 2);
  // So does a descriptor nobody filled.
  void* bare = nullptr;
  Check(OCIEntryPoints.OCIDescriptorAlloc(hOCIEnv, &bare, OCI_DTYPE_LOB, 0, nullptr));
  TLobHolder borrowed(FConnection->GetSvcCtx());
  borrowed->SetOCILobLocator(static_cast<OCILobLocator*>(bare));

  for (TOraLob* lob : {fetched.Object, borrowed.Object}) {
    lob->SetNeedRead(true);
    EXPECT_EQ(lob->GetSize(), 0u);
    EXPECT_EQ(lob->AsString(), "");
    lob->SetAsString("x");
    EXPECT_EQ(PlainMessageOf([&] { lob->WriteLob(); }), "Lob locator must be inited");
  }
  Check(OCIEntryPoints.OCIDescriptorFree(bare, OCI_DTYPE_LOB));
}

TEST_F(OraLobTest, OnlyAnOwnedLocatorIsFreed) {
  void* outside = nullptr;
  Check(OCIEntryPoints.OCIDescriptorAlloc(hOCIEnv, &outside, OCI_DTYPE_LOB, 0, nullptr));
  OCILobLocator* owned = nullptr;
  {
    TLobHolder lob(FConnection->GetSvcCtx());
    owned = lob->GetOCILobLocator();
    EXPECT_TRUE(lob->OwnsLocator());
    // Taking another's locator frees its own.
    lob->SetOCILobLocator(static_cast<OCILobLocator*>(outside));
    EXPECT_FALSE(lob->OwnsLocator());
  }
  EXPECT_EQ(OCIEntryPoints.OCIDescriptorFree(owned, OCI_DTYPE_LOB), OCI_INVALID_HANDLE);
  // The borrowed one outlives the value object.
  EXPECT_EQ(OCIEntryPoints.OCIDescriptorFree(outside, OCI_DTYPE_LOB), OCI_SUCCESS);
}

TEST_F(OraLobTest, ChecksNameWhatIsMissing) {
  TLobHolder noLocator(FConnection->GetSvcCtx());
  TLobHolder noSession(static_cast<OCISvcCtx*>(nullptr));
  noSession->AllocLob();
  struct TCase {
    const char* What;
    std::function<void()> Action;
    const char* Message;
  } cases[] = {
      {"read without locator", [&] { noLocator->ReadLob(); }, "Lob is not allocated"},
      {"init without locator", [&] { noLocator->LobIsInit(); }, "Lob is not allocated"},
      {"read without session", [&] { noSession->ReadLob(); }, "OCISvcCtx is not defined"},
      {"write without session", [&] { noSession->WriteLob(); }, "OCISvcCtx is not defined"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PlainMessageOf(c.Action), c.Message) << c.What;
}

TEST_F(OraLobTest, BoundParameterIsWrittenBackIntoTheRowWritten) {
  FillFirstBody("source");
  struct TCase {
    const char* Sql;
    bool Fetched; // the parameter's locator was filled from row 1 first
    int Id;       // the row written
  } cases[] = {
      {"INSERT INTO DOCS (ID, BODY) VALUES (3, :BODY)", false, 3},
      {"INSERT INTO DOCS (ID, BODY) VALUES (3, :BODY)", true, 3},
      {"UPDATE DOCS SET BODY = :BODY WHERE ID = 2", false, 2},
      {"UPDATE DOCS SET BODY = :BODY WHERE ID = 2", true, 2},
  };
  for (const TCase& c : cases) {
    const std::string what = std::string(c.Sql) + (c.Fetched ? " from a fetched locator" : "");
    TLobHolder lob(FConnection->GetSvcCtx());
    if (c.Fetched) {
      Fetch(*lob, "BODY", 1);
      lob->ReadLob();
    }
    lob->SetAsString("the parameter's value");
    ExecWithLob(*FConnection, c.Sql, ":BODY", *lob, SQLT_CLOB);
    // The row holds a copy of what the locator named, empty for a fresh one.
    EXPECT_FALSE(IsNull("BODY", c.Id)) << what;
    EXPECT_EQ(Stored("BODY", c.Id), c.Fetched ? "source" : "") << what;

    lob->WriteLob();
    EXPECT_EQ(Stored("BODY", c.Id), "the parameter's value") << what;
    EXPECT_EQ(Stored("BODY", 1), "source") << what;
    Exec(*FConnection, "DELETE FROM DOCS WHERE ID = 3");
    Exec(*FConnection, "UPDATE DOCS SET BODY = NULL WHERE ID = 2");
  }
}

TEST_F(OraLobTest, ParameterIntoManyRowsIsRefusedAndChangesNothing) {
  FConnection->Commit();
  Exec(*FConnection, "INSERT INTO DOCS VALUES (3, EMPTY_CLOB(), NULL)");
  TLobHolder lob(FConnection->GetSvcCtx());
  lob->AllocLob();
  lob->SetAsString("everywhere");
  EXPECT_EQ(
      PlainMessageOf(
          [&] { ExecWithLob(*FConnection, "UPDATE DOCS SET BODY = :BODY", ":BODY", *lob, SQLT_CLOB); }),
      "EOraError ORA-03001: unimplemented feature: LOB locator :BODY bound into a statement that touches "
      "more than one row");
  // The locator names no row, so the write-back has nowhere to go.
  EXPECT_NE(PlainMessageOf([&] { lob->WriteLob(); }).find("ORA-22275"), std::string::npos);

  // The rows are as they were, and the INSERT before is still part of the
  // transaction.
  FConnection->Commit();
  TOCIConnection& other = Connected();
  TLobHolder third(other.GetSvcCtx());
  FetchLob(other, "SELECT BODY FROM DOCS WHERE ID = 3", *third, SQLT_CLOB);
  EXPECT_TRUE(third->LobIsInit());
  EXPECT_EQ(third->AsString(), "");
  EXPECT_TRUE(IsNull("BODY", 2));
  EXPECT_EQ(Stored("BODY", 1), "");
}

TEST_F(OraLobTest, ParameterIntoNoRowOrBoundNullKeepsItsLocator) {
  FillFirstBody("source");
  TLobHolder fetched(FConnection->GetSvcCtx());
  Fetch(*fetched, "BODY", 1);
  ExecWithLob(*FConnection, "UPDATE DOCS SET BODY = :BODY WHERE ID = 99", ":BODY", *fetched, SQLT_CLOB);
  EXPECT_EQ(fetched->LengthLob(), 6u);
  EXPECT_EQ(fetched->AsString(), "source");

  // NULL is written as NULL; the fresh locator stays an empty LOB of no row.
  TLobHolder fresh(FConnection->GetSvcCtx());
  fresh->AllocLob();
  ExecWithLob(*FConnection, "INSERT INTO DOCS (ID, BODY) VALUES (3, :BODY)", ":BODY", *fresh, SQLT_CLOB, -1);
  EXPECT_TRUE(IsNull("BODY", 3));
  EXPECT_TRUE(fresh->LobIsInit());
  fresh->SetAsString("x");
  EXPECT_NE(PlainMessageOf([&] { fresh->WriteLob(); }).find("ORA-22275"), std::string::npos);
  EXPECT_TRUE(IsNull("BODY", 3));
}

} // namespace
