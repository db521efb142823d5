// TOCIRecordSet's complex fields over the emulator: CLOB and BLOB columns
// read at the fetch or late, object columns with their attribute fields,
// VARRAY and REF columns, and the value objects a record's complex fields
// hold (made, copied, freed).

#include "tests/oracle/OCIRecordSetFixture.h"

#include "dataaccess/oracle/OraClassesCommand.h"
#include "dataaccess/oracle/OraError.h"
#include "dataaccess/oracle/OraObjects.h"
#include "framework/base/Variant.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Reads the value-object pointer a complex field keeps in the record buffer at the field's Offset,
// copying the bytes out instead of dereferencing the slot in place, then casts it to the requested
// type without any check. An empty slot comes back as nullptr.
template <class T> T* SlotOf(TOCIRecordSet& RecordSet, void* Record, const char* Name) {
  TSharedObject* Value = nullptr;
  std::memcpy(&Value, static_cast<char*>(Record) + RecordSet.FieldByName(Name)->Offset, sizeof Value);
  return static_cast<T*>(Value);
}

// Reads a field through GetFieldAsVariant, so attribute and item fields can be compared as text. A
// clear Variant becomes "<null>", which keeps a null apart from an empty string.
std::string TextOf(TOCIRecordSet& RecordSet, void* Record, const char* Name) {
  const Variant Value = RecordSet.GetFieldAsVariant(RecordSet.FieldByName(Name)->FieldNo, Record);
  return VarIsClear(Value) ? "<null>" : VarToStr(Value);
}

// The attribute text lands in a zeroed 64-byte buffer, so the values compared here must stay
// short. The blank flag, not the text, decides "<null>".
std::string AttrText(TOraObject& Object, const std::string& Name) {
  char Text[64] = {};
  bool IsBlank = false;
  Object.GetAttributeValue(Name, Text, IsBlank);
  return IsBlank ? "<null>" : Text;
}

// LOB tests, each run once per call road the suite is instantiated with. AddFiles gives the BFILE
// tests a directory object and two rows.
class RecordSetLobTest : public RecordSetTest {
protected:
  // FILES (ID, F): row 1 names a file with "conteudo", row 2 one that is missing.
  void AddFiles() {
    const auto Files = FFolder / "files";
    std::filesystem::create_directories(Files);
    // Only a.txt is written, so row 2's BFILENAME points at a file that does not exist on disk.
    std::ofstream(Files / "a.txt") << "conteudo";
    Exec(*FConnection, "CREATE DIRECTORY ARQUIVOS AS '" + Files.string() + "'");
    Exec(*FConnection, "CREATE TABLE FILES (ID NUMBER(4), F BFILE)");
    Exec(*FConnection, "INSERT INTO FILES VALUES (1, BFILENAME('ARQUIVOS', 'a.txt'))");
    Exec(*FConnection, "INSERT INTO FILES VALUES (2, BFILENAME('ARQUIVOS', 'falta.txt'))");
  }
};

TEST_P(RecordSetLobTest, EmptyLobIsNullInABlockAndEmptyRowByRow) {
  Exec(*FConnection, "CREATE TABLE DOCS (ID NUMBER(5), BODY CLOB, DATA BLOB)");
  Exec(*FConnection, "INSERT INTO DOCS VALUES (1, 'texto', NULL)");
  Exec(*FConnection, "INSERT INTO DOCS VALUES (2, EMPTY_CLOB(), EMPTY_BLOB())");
  Exec(*FConnection, "INSERT INTO DOCS VALUES (3, NULL, NULL)");
  struct TCase {
    bool RowByRow;
    bool EmptyIsNull;
  };
  // The two fetch modes differ only for row 2's EMPTY_CLOB/EMPTY_BLOB: a block fetch reports it as
  // null, a row-by-row fetch as not null. Row 1 and row 3 are checked the same way in both.
  for (const TCase Case : {TCase{false, true}, TCase{true, false}}) {
    SCOPED_TRACE(Case.RowByRow ? "row by row" : "block");
    // OCIRowByRow is set before NewRecordSet and Open, so the new record set fetches in that mode.
    OCIRowByRow = Case.RowByRow;
    auto RecordSet = NewRecordSet("SELECT ID, BODY, DATA FROM DOCS ORDER BY ID");
    RecordSet->Open();
    TRecBuf Record(*RecordSet);
    const int Body = RecordSet->FieldByName("BODY")->FieldNo;
    const int Data = RecordSet->FieldByName("DATA")->FieldNo;
    EXPECT_EQ(RecordSet->FieldByName("BODY")->DataType, dtOraClob);

    RecordSet->GetNextRecord(Record.Get());
    EXPECT_FALSE(RecordSet->GetNull(Body, Record.Get()));
    EXPECT_EQ(RecordSet->GetBlob(Body, Record.Get())->AsString(), "texto");
    EXPECT_TRUE(RecordSet->GetNull(Data, Record.Get()));
    // Setting a fetched CLOB null also empties its value object, as the next two checks show.
    RecordSet->SetNull(Body, Record.Get(), true);
    EXPECT_TRUE(RecordSet->GetNull(Body, Record.Get()));
    EXPECT_EQ(RecordSet->GetBlob(Body, Record.Get())->AsString(), "") << "a LOB set null is emptied";

    RecordSet->GetNextRecord(Record.Get());
    EXPECT_EQ(RecordSet->GetNull(Body, Record.Get()), Case.EmptyIsNull);
    EXPECT_EQ(RecordSet->GetNull(Data, Record.Get()), Case.EmptyIsNull);
    // Whether or not the empty LOB counts as null, its size is 0 in both modes.
    EXPECT_EQ(RecordSet->GetBlobSize(Body, Record.Get()), 0u);

    RecordSet->GetNextRecord(Record.Get());
    EXPECT_TRUE(RecordSet->GetNull(Body, Record.Get()));
    EXPECT_TRUE(RecordSet->GetNull(Data, Record.Get()));
  }
}

// With LongStrings off a long VARCHAR2 is a memo whose text comes through the
// side buffer, beside a LOB's locator.
TEST_P(RecordSetLobTest, LongStringsKeptAsMemosArriveWhole) {
  Exec(*FConnection, "CREATE TABLE MEMOS (ID NUMBER(4), TEXTO VARCHAR2(300), BODY CLOB)");
  const std::string Long(300, 'x');
  Exec(*FConnection, "INSERT INTO MEMOS VALUES (1, 'abc', 'um')");
  Exec(*FConnection, "INSERT INTO MEMOS VALUES (2, '" + Long + "', 'dois')");
  Exec(*FConnection, "INSERT INTO MEMOS VALUES (3, NULL, 'tres')");
  for (const bool RowByRow : {false, true}) {
    SCOPED_TRACE(RowByRow ? "row by row" : "block");
    OCIRowByRow = RowByRow;
    auto RecordSet = NewRecordSet("SELECT ID, TEXTO, BODY FROM MEMOS ORDER BY ID");
    // Set before Open so that the describe step already sees it: TEXTO, a VARCHAR2(300), then
    // comes out as dtMemo with SubDataType 1 instead of a string field.
    RecordSet->SetProp(prLongStrings, false);
    RecordSet->Open();
    const TFieldDesc& Text = *RecordSet->FieldByName("TEXTO");
    EXPECT_EQ(Text.DataType, dtMemo);
    EXPECT_EQ(Text.SubDataType, 1);
    TRecBuf Record(*RecordSet);
    // Row 3's NULL text reads as an empty blob, while GetNull still reports it as null.
    const std::string Texts[] = {"abc", Long, ""};
    const std::string Bodies[] = {"um", "dois", "tres"};
    for (int Row = 0; Row < 3; ++Row) {
      RecordSet->GetNextRecord(Record.Get());
      EXPECT_EQ(RecordSet->GetBlob(Text.FieldNo, Record.Get())->AsString(), Texts[Row]);
      EXPECT_EQ(RecordSet->GetNull(Text.FieldNo, Record.Get()), Row == 2);
      // Field numbers start at 1 (ID 1, TEXTO 2, BODY 3), so this reads the CLOB beside the memo
      // in the same record.
      EXPECT_EQ(RecordSet->GetBlob(3, Record.Get())->AsString(), Bodies[Row]);
    }
  }
}

// The server fails the first LOB read after the rows arrived: the rows are
// given back with their values, the fetch ends and the error is the server's.
TEST_P(RecordSetLobTest, FailedLobReadAfterTheRowsArrivedEndsTheFetch) {
  Exec(*FConnection, "CREATE TABLE DOCS (ID NUMBER(5), BODY CLOB)");
  for (int Id = 1; Id <= 12; ++Id)
    Exec(*FConnection, "INSERT INTO DOCS VALUES (" + std::to_string(Id) + ", 'texto')");
  for (const bool RowByRow : {false, true}) {
    SCOPED_TRACE(RowByRow ? "row by row" : "block");
    OCIRowByRow = RowByRow;
    auto RecordSet = NewRecordSet("SELECT ID, BODY FROM DOCS ORDER BY ID", 10);
    RecordSet->Open();
    // The read failure is set up only after Open, so it hits the first Fetch that has rows to read
    // LOBs for.
    Inject(*FConnection, OciEmuFailAfterFetch, 22275);
    EXPECT_EQ(ErrorNumberOf([&] { RecordSet->Fetch(); }), 22275) << "the failed read was lost";
    // After the failure the cursor counts as fetched, so the next Fetch returns false instead of
    // asking the server again.
    EXPECT_EQ(RecordSet->OCICommand()->GetCursorState(), csFetched);
    EXPECT_FALSE(RecordSet->Fetch());
    // No row of the failed fetch is kept: the record count is 0 and no block remains.
    EXPECT_EQ(RecordSet->GetRecordCount(), 0);
    EXPECT_EQ(RecordSet->BlockManager().FirstBlock(), nullptr);
    // Close and reopen run the query afresh on the same connection, and all 12 rows come back.
    RecordSet->Close();
    RecordSet->Open();
    EXPECT_EQ(Walk(*RecordSet).size(), 12u) << "the session goes on";
  }
}

// A fetch call that fails gives its block back, as an empty fetch does.
TEST_P(RecordSetLobTest, FailedFetchCallGivesItsBlockBack) {
  Exec(*FConnection, "CREATE TABLE DOCS (ID NUMBER(5), BODY CLOB)");
  Exec(*FConnection, "INSERT INTO DOCS VALUES (1, 'texto')");
  auto RecordSet = NewRecordSet("SELECT ID, BODY FROM DOCS");
  RecordSet->Open();
  // The lost connection makes the fetch call itself fail, unlike the read failure above, which
  // came after the rows arrived.
  Inject(*FConnection, OciEmuLoseConnection, 0);
  EXPECT_THROW(RecordSet->Fetch(), EOraError);
  EXPECT_EQ(RecordSet->BlockManager().FirstBlock(), nullptr);
  EXPECT_EQ(RecordSet->GetRecordCount(), 0);
}

// A BFILE is read at the fetch when its file exists; a missing one is no
// error and is not read.
TEST_P(RecordSetLobTest, FilesAreReadWhenTheyExist) {
  AddFiles();
  for (const bool RowByRow : {false, true}) {
    SCOPED_TRACE(RowByRow ? "row by row" : "block");
    OCIRowByRow = RowByRow;
    auto RecordSet = NewRecordSet("SELECT ID, F FROM FILES ORDER BY ID");
    RecordSet->Open();
    EXPECT_EQ(RecordSet->Fields()[1]->DataType, dtBFile);
    TRecBuf Record(*RecordSet);
    RecordSet->GetNextRecord(Record.Get());
    // The slot holds a TOraFile that the fetch has already read, so NeedRead is false and the
    // contents are in memory.
    auto* File = SlotOf<TOraFile>(*RecordSet, Record.Get(), "F");
    EXPECT_FALSE(File->NeedRead());
    EXPECT_EQ(File->AsString(), "conteudo");
    RecordSet->GetNextRecord(Record.Get());
    File = SlotOf<TOraFile>(*RecordSet, Record.Get(), "F");
    EXPECT_EQ(File->FileName(), "falta.txt");
    EXPECT_FALSE(File->Exists());
    // A missing file keeps its name but has no pieces: nothing was read and no error was raised.
    EXPECT_EQ(File->GetFirstPiece(), nullptr);
  }
}

// Read late, a file gives its contents when it exists, and a missing one
// nothing, without an error.
TEST_P(RecordSetLobTest, DeferredFilesAreReadWhenUsed) {
  AddFiles();
  auto RecordSet = NewRecordSet("SELECT ID, F FROM FILES ORDER BY ID");
  // With deferred reads each file stays unread after the fetch until the record set is asked for
  // its size or bytes.
  RecordSet->SetProp(prDeferredLobRead, true);
  RecordSet->Open();
  TRecBuf Record(*RecordSet);
  // One expected content per row: 8 bytes for a.txt, 0 for the missing file.
  for (const std::string Expected : {"conteudo", ""}) {
    SCOPED_TRACE(Expected);
    RecordSet->GetNextRecord(Record.Get());
    EXPECT_TRUE(SlotOf<TOraFile>(*RecordSet, Record.Get(), "F")->NeedRead());
    EXPECT_EQ(RecordSet->GetBlobSize(2, Record.Get()), Expected.size());
    // The 16 zeroed bytes leave room after "conteudo", so the comparison on the next line sees a
    // terminated string.
    char Text[16] = {};
    EXPECT_EQ(RecordSet->ReadBlob(2, Record.Get(), 0, sizeof Text, Text), Expected.size());
    EXPECT_EQ(Text, Expected);
  }
}

// A UniDirectional fetch keeps a record with a cached change out of the list
// only while the change is pending: committing, cancelling or closing lets it
// go with its value objects.
TEST_P(RecordSetLobTest, UniDirectionalKeptChangesLetTheirValuesGo) {
  Exec(*FConnection, "CREATE TABLE DOCS (ID NUMBER(5), BODY CLOB)");
  for (int Id = 1; Id <= 12; ++Id)
    Exec(*FConnection, "INSERT INTO DOCS VALUES (" + std::to_string(Id) + ", 'texto')");
  for (const std::string End : {"commit", "cancel", "close"}) {
    SCOPED_TRACE(End);
    // Twelve rows are walked to the end, so the unchanged records are let go while the one with a
    // cached change is kept.
    auto RecordSet = NewRecordSet("SELECT ID, BODY FROM DOCS ORDER BY ID", 5);
    RecordSet->SetProp(prUniDirectional, true);
    RecordSet->SetCachedUpdates(true);
    RecordSet->Open();
    TRecBuf Record(*RecordSet);
    RecordSet->GetNextRecord(Record.Get());
    // Field 1 is ID. UpdateRecord caches this change, and that pending change is what keeps the
    // record out of the list.
    RecordSet->PutFieldAsVariant(1, Record.Get(), Variant(100));
    RecordSet->UpdateRecord(Record.Get());
    auto* Lob = SlotOf<TOraLob>(*RecordSet, Record.Get(), "BODY");
    // The extra reference keeps the LOB alive after the record set lets it go, so its count can be
    // checked afterwards and then dropped here.
    Lob->AddRef();
    do
      RecordSet->GetNextRecord(Record.Get());
    while (!RecordSet->GetEOF());

    TRecBuf New(*RecordSet), Old(*RecordSet);
    // CommitUpdates and CancelUpdates work through these buffers, so they are set before either is
    // called.
    RecordSet->SetCacheRecBuf(New.Get(), Old.Get());
    // Each cached update is marked as applied without any statement reaching the server.
    RecordSet->OnApplyRecord = [](TUpdateKind, TUpdateAction& Action) { Action = uaApplied; };
    if (End == "commit") RecordSet->CommitUpdates();
    if (End == "cancel") RecordSet->CancelUpdates();
    if (End == "close") RecordSet->Close();
    // The ends tried are commit, cancel and close. Each must drop every reference the record set
    // held on the LOB.
    EXPECT_EQ(Lob->RefCount(), 1) << "only the test's own reference is left";
    Lob->Release();
  }
}

TEST_P(RecordSetLobTest, DeferredLobIsReadWhenFirstUsed) {
  Exec(*FConnection, "CREATE TABLE DOCS (ID NUMBER(5), BODY CLOB)");
  Exec(*FConnection, "INSERT INTO DOCS VALUES (1, 'lido depois')");
  for (const bool Deferred : {false, true}) {
    SCOPED_TRACE(Deferred ? "deferred" : "at the fetch");
    auto RecordSet = NewRecordSet("SELECT ID, BODY FROM DOCS");
    RecordSet->SetProp(prDeferredLobRead, Deferred);
    RecordSet->Open();
    TRecBuf Record(*RecordSet);
    RecordSet->GetNextRecord(Record.Get());
    auto* Lob = SlotOf<TOraLob>(*RecordSet, Record.Get(), "BODY");
    EXPECT_EQ(Lob->NeedRead(), Deferred);
    // The two modes differ here: a fetch-time read leaves a first piece, a deferred one leaves
    // none.
    EXPECT_EQ(Lob->GetFirstPiece() == nullptr, Deferred) << "nothing read yet";
    // The size, 11 for "lido depois", is known even before a deferred LOB has been read.
    EXPECT_EQ(Lob->GetSize(), 11u);
    char Text[12] = {};
    // Reading 11 bytes into the 12-byte zeroed buffer leaves its terminator in place for
    // EXPECT_STREQ.
    EXPECT_EQ(RecordSet->ReadBlob(2, Record.Get(), 0, 11, Text), 11u);
    EXPECT_STREQ(Text, "lido depois");
    EXPECT_FALSE(Lob->NeedRead());
  }
}

// Object tests on an address type, a phone VARRAY(3), a person type with an object table, and a
// contacts table with one full row and one row of nulls.
class RecordSetObjectTest : public RecordSetTest {
protected:
  void SetUp() override {
    RecordSetTest::SetUp();
    // The number of types registered before the test. TearDown requires the same number
    // afterwards, so every type described during the test must have been given back.
    FRegistered = ObjectTypes().Count();
    Exec(*FConnection, "CREATE TYPE ADDR_T AS OBJECT (STREET VARCHAR2(10), NO NUMBER(5))");
    Exec(*FConnection, "CREATE TYPE PHONES_T AS VARRAY(3) OF VARCHAR2(20)");
    Exec(*FConnection, "CREATE TYPE PERSON_T AS OBJECT (NAME VARCHAR2(20), HOME ADDR_T)");
    Exec(*FConnection, "CREATE TABLE PEOPLE OF PERSON_T");
    Exec(*FConnection, "INSERT INTO PEOPLE VALUES (PERSON_T('Ana', ADDR_T('Rua A', 1)))");
    Exec(*FConnection, "CREATE TABLE CONTACTS (ID NUMBER(4), HOME ADDR_T, PHONES PHONES_T, WHO REF PERSON_T, "
                       "NOTE CLOB)");
    // REF(p) needs PEOPLE to be an object table. Row 1 points WHO at Ana, and its NOTE is NULL.
    Exec(*FConnection,
         "INSERT INTO CONTACTS SELECT 1, ADDR_T('Rua B', 2), PHONES_T('111', '222'), REF(p), NULL "
         "FROM PEOPLE p");
    Exec(*FConnection, "INSERT INTO CONTACTS VALUES (2, NULL, NULL, NULL, NULL)");
  }

  // Every test gives back the types it described: one left registered would
  // keep a client descriptor of a session that is gone.
  void TearDown() override {
    EXPECT_EQ(ObjectTypes().Count(), FRegistered);
    RecordSetTest::TearDown();
  }

  int FRegistered = 0;
};

TEST_P(RecordSetObjectTest, ObjectColumnsAddTheirAttributeFields) {
  auto RecordSet = NewRecordSet("SELECT ID, HOME, PHONES FROM CONTACTS ORDER BY ID");
  // Prepare alone describes the fields, attribute fields included, without fetching any rows.
  RecordSet->Prepare();
  std::vector<std::string> Names;
  for (int i = 0; i < RecordSet->GetFieldCount(); ++i)
    Names.push_back(RecordSet->Fields()[i]->ActualName);
  // The VARRAY(3) gets three item fields from its type, whatever count a row holds. The object
  // HOME is followed by one field per attribute.
  const std::vector<std::string> Expected = {"ID",     "HOME",      "HOME.STREET", "HOME.NO",
                                             "PHONES", "PHONES[0]", "PHONES[1]",   "PHONES[2]"};
  EXPECT_EQ(Names, Expected);
  // ActualFieldNo counts select-list columns (PHONES is the third), while FieldNo also counts the
  // added attribute fields (so PHONES is the fifth).
  EXPECT_EQ(RecordSet->FieldByName("PHONES")->ActualFieldNo, 3) << "attribute fields are no columns";
  EXPECT_EQ(RecordSet->FieldByName("PHONES")->FieldNo, 5);
}

TEST_P(RecordSetObjectTest, ObjectCollectionAndRefColumnsAreFetched) {
  for (const bool RowByRow : {false, true}) {
    SCOPED_TRACE(RowByRow ? "row by row" : "block");
    OCIRowByRow = RowByRow;
    auto RecordSet = NewRecordSet("SELECT ID, HOME, PHONES, WHO FROM CONTACTS ORDER BY ID");
    RecordSet->Open();
    TRecBuf Record(*RecordSet);
    RecordSet->GetNextRecord(Record.Get());
    EXPECT_EQ(TextOf(*RecordSet, Record.Get(), "HOME.STREET"), "Rua B");
    EXPECT_EQ(TextOf(*RecordSet, Record.Get(), "HOME.NO"), "2");
    EXPECT_EQ(TextOf(*RecordSet, Record.Get(), "PHONES[1]"), "222");
    EXPECT_FALSE(RecordSet->GetNull(RecordSet->FieldByName("HOME")->FieldNo, Record.Get()));
    auto* Phones = SlotOf<TOraArray>(*RecordSet, Record.Get(), "PHONES");
    // Row 1 holds two phones, even though three item fields exist.
    EXPECT_EQ(Phones->GetSize(), 2);
    auto* Who = SlotOf<TOraRef>(*RecordSet, Record.Get(), "WHO");
    // ASSERT stops the test here, because reading an attribute of a null REF would be meaningless.
    ASSERT_FALSE(Who->RefIsNull());
    EXPECT_EQ(AttrText(*Who, "NAME"), "Ana") << "the REF's object is pinned at the fetch";

    RecordSet->GetNextRecord(Record.Get());
    for (const char* Name : {"HOME", "PHONES", "WHO"})
      EXPECT_TRUE(RecordSet->GetNull(RecordSet->FieldByName(Name)->FieldNo, Record.Get())) << Name;
    // An attribute field of a null object reads as a clear Variant.
    EXPECT_EQ(TextOf(*RecordSet, Record.Get(), "HOME.STREET"), "<null>");
  }
}

TEST_P(RecordSetObjectTest, FailedPinAfterTheRowsArrivedEndsTheFetch) {
  auto RecordSet = NewRecordSet("SELECT ID, WHO FROM CONTACTS ORDER BY ID");
  RecordSet->Open();
  // Error 1013 is raised after the rows arrive, at the step that pins WHO's object.
  Inject(*FConnection, OciEmuFailAfterFetch, 1013);
  EXPECT_EQ(ErrorNumberOf([&] { RecordSet->Fetch(); }), 1013) << "the failed pin was lost";
  EXPECT_EQ(RecordSet->GetRecordCount(), 0);
  EXPECT_EQ(RecordSet->BlockManager().FirstBlock(), nullptr);
  // As with the failed LOB read, no rows are kept and the fetch does not continue.
  EXPECT_FALSE(RecordSet->Fetch());
}

// A record buffer's complex fields as the dataset's edits use them: its own
// value objects, copies of another record's objects, and all of them freed.
TEST_P(RecordSetObjectTest, ComplexFieldsAreMadeCopiedAndFreed) {
  auto RecordSet = NewRecordSet("SELECT ID, HOME, PHONES, WHO, NOTE FROM CONTACTS");
  RecordSet->Open();
  TRecBuf Source(*RecordSet);
  TRecBuf Copy(*RecordSet);
  // InitRecord comes first. CreateComplexFields with true then fills every complex slot, the CLOB
  // one included.
  RecordSet->InitRecord(Source.Get());
  RecordSet->CreateComplexFields(Source.Get(), true);
  for (const char* Name : {"HOME", "PHONES", "WHO", "NOTE"})
    EXPECT_NE(SlotOf<TSharedObject>(*RecordSet, Source.Get(), Name), nullptr) << Name;
  EXPECT_NE(dynamic_cast<TOraLob*>(SlotOf<TBlob>(*RecordSet, Source.Get(), "NOTE")), nullptr);

  // With false, only the object, array and REF slots are made, and the blob slot stays empty.
  RecordSet->CreateComplexFields(Copy.Get(), false);
  EXPECT_EQ(SlotOf<TSharedObject>(*RecordSet, Copy.Get(), "NOTE"), nullptr) << "blobs only when asked";
  auto* Home = SlotOf<TOraObject>(*RecordSet, Source.Get(), "HOME");
  Home->SetAttrAsString("STREET", "Rua C");
  auto* Phones = SlotOf<TOraArray>(*RecordSet, Source.Get(), "PHONES");
  // AppendItem returns the new item's index, here 0, because the new array was empty.
  Phones->SetItemAsString(Phones->AppendItem(), "333");
  // Copies the values into the objects Copy already has. false matches the blob slot Copy never
  // got.
  RecordSet->CopyComplexFields(Source.Get(), Copy.Get(), false);
  auto* CopiedHome = SlotOf<TOraObject>(*RecordSet, Copy.Get(), "HOME");
  EXPECT_NE(CopiedHome, Home);
  EXPECT_EQ(AttrText(*CopiedHome, "STREET"), "Rua C");
  EXPECT_EQ(SlotOf<TOraArray>(*RecordSet, Copy.Get(), "PHONES")->ItemAsString(0), "333");
  Home->SetAttrAsString("STREET", "Rua D");
  // Changing the source afterwards leaves the copy as it was, so the copy is deep and not a shared
  // reference.
  EXPECT_EQ(AttrText(*CopiedHome, "STREET"), "Rua C") << "the copy is a value of its own";

  // Each buffer is freed with the same blob flag it was created with.
  RecordSet->FreeComplexFields(Copy.Get(), false);
  RecordSet->FreeComplexFields(Source.Get(), true);
  // Freeing with true also clears every slot to nullptr, the LOB slot included.
  for (const char* Name : {"HOME", "PHONES", "WHO", "NOTE"})
    EXPECT_EQ(SlotOf<TSharedObject>(*RecordSet, Source.Get(), Name), nullptr) << Name;
}

// Both suites run only on the OCI 8 road.
INSTANTIATE_TEST_SUITE_P(CallRoads, RecordSetLobTest, ::testing::ValuesIn(OCI8Road), CallRoadName);
INSTANTIATE_TEST_SUITE_P(CallRoads, RecordSetObjectTest, ::testing::ValuesIn(OCI8Road), CallRoadName);

} // namespace
