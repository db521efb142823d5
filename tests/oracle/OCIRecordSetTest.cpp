// TOCIRecordSet over the emulator: describing a query's columns, fetching
// blocks of rows into the record store's items (and one row at a time),
// numbering the fetched rows under a filter, UniDirectional, AutoClose,
// Reopen, and the two-byte null indicators.

#include "tests/oracle/OCIRecordSetFixture.h"

#include "dataaccess/oracle/OraClassesCommand.h"
#include "dataaccess/oracle/OraClassesParam.h"
#include "dataaccess/oracle/OraObjects.h"
#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Variant.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// What only OCI 8 calls fetch: cursor and LOB columns.
using RecordSetOCI8Test = RecordSetTest;

// Prepare alone describes the columns, so the names are checked before any row is fetched or
// executed.
TEST_P(RecordSetTest, DuplicateColumnNamesGetTheFirstFreeNumber) {
  auto RecordSet = NewRecordSet("SELECT CODIGO ID, NOME ID, CODIGO ID, NOME ID_1 FROM SETORES");
  RecordSet->Prepare();
  // Clashing names take the first free suffix in select order: the second ID becomes ID_1, the
  // third finds ID_1 taken and becomes ID_2, and the fourth column's own ID_1 now clashes with the
  // renamed second one, so it becomes ID_1_1.
  const std::vector<std::string> Expected = {"ID", "ID_1", "ID_2", "ID_1_1"};
  ASSERT_EQ(RecordSet->GetFieldCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const TFieldDesc& Field = *RecordSet->Fields()[i];
    EXPECT_EQ(Field.Name, Expected[i]);
    // Renaming changes only Name: FieldNo and ActualFieldNo still run 1 to 4 in select order.
    EXPECT_EQ(Field.FieldNo, i + 1);
    EXPECT_EQ(Field.ActualFieldNo, i + 1);
  }
  // ActualName keeps the name the server described, so a renamed field can still be matched to its
  // column.
  EXPECT_EQ(RecordSet->Fields()[1]->ActualName, "ID") << "the column's own name stays";
}

// The layout the client is given: values at their offsets, then one 16-bit
// indicator per field.
TEST_P(RecordSetTest, RecordsCarryATwoByteIndicatorPerField) {
  // NOME is NULL in the only row, so the two fields' indicators must differ.
  Exec(*FConnection, "INSERT INTO SETORES VALUES (7, NULL)");
  auto RecordSet = NewRecordSet("SELECT CODIGO, NOME FROM SETORES");
  RecordSet->Open();
  // Two fields with two indicator bytes each add 4 bytes to the data area.
  EXPECT_EQ(RecordSet->RecordSize(), RecordSet->DataSize() + 4);
  TRecBuf Record(*RecordSet);
  RecordSet->GetNextRecord(Record.Get());
  ASSERT_FALSE(RecordSet->GetEOF());
  // Field n's indicator sits at DataSize + 2 * (n - 1), right after the last value.
  const char* Indicators = Record.Bytes() + RecordSet->DataSize();
  // The starting values are the opposite of the expected ones, so a copy that read nothing would
  // fail.
  sb2 Code = 1, Name = 0;
  std::memcpy(&Code, Indicators, 2);
  std::memcpy(&Name, Indicators + 2, 2);
  // An indicator of 0 marks a present value and -1 a null one.
  EXPECT_EQ(Code, 0);
  EXPECT_EQ(Name, -1);
  EXPECT_FALSE(RecordSet->GetNull(1, Record.Get()));
  EXPECT_TRUE(RecordSet->GetNull(2, Record.Get()));

  // SetNull writes only the named field's indicator, so the NOME indicator must still read -1
  // afterwards.
  RecordSet->SetNull(1, Record.Get(), true);
  std::memcpy(&Code, Indicators, 2);
  EXPECT_EQ(Code, -1);
  EXPECT_TRUE(RecordSet->GetNull(1, Record.Get()));
  EXPECT_TRUE(RecordSet->GetNull(2, Record.Get())) << "a neighbour's indicator is left alone";
  // Clearing the null flag brings back 7, so SetNull leaves the value bytes alone and only the
  // indicator changes.
  RecordSet->SetNull(1, Record.Get(), false);
  EXPECT_EQ(IntegerOf(*RecordSet, Record.Get(), 1), 7);
}

// A DATE column holds the client's seven bytes; the dataset's forms go
// through them both ways.
TEST_P(RecordSetTest, DatesAreKeptInTheClientsSevenByteForm) {
  // One row, so the constant query returns exactly one record.
  AddRows(1);
  auto RecordSet =
      NewRecordSet("SELECT TO_DATE('2024-03-05 10:20:30', 'YYYY-MM-DD HH24:MI:SS') QUANDO FROM SETORES");
  RecordSet->Open();
  const TFieldDesc& When = *RecordSet->Fields()[0];
  EXPECT_EQ(When.DataType, dtDate);
  // The field is as wide as the client's DATE form, not the size of a TDateTime.
  EXPECT_EQ(When.Size, 7u);
  TRecBuf Record(*RecordSet);
  RecordSet->GetNextRecord(Record.Get());
  const unsigned char Expected[7] = {120, 124, 3, 5, 11, 21, 31};
  // The raw bytes are read at the field's own offset, straight from the record buffer.
  EXPECT_EQ(std::memcmp(Record.Bytes() + When.Offset, Expected, 7), 0);
  const TDateTime Value = EncodeDateTime(2024, 3, 5, 10, 20, 30, 0);
  // Reading as a Variant converts the seven bytes back to the same moment.
  EXPECT_EQ(VarToDateTime(RecordSet->GetFieldAsVariant(1, Record.Get())), Value);

  // Writing a Variant must convert into the seven-byte form in place.
  RecordSet->PutFieldAsVariant(1, Record.Get(), Variant(EncodeDateTime(1999, 12, 31, 23, 59, 58, 0)));
  const unsigned char Written[7] = {119, 199, 12, 31, 24, 60, 59};
  EXPECT_EQ(std::memcmp(Record.Bytes() + When.Offset, Written, 7), 0);
  double MSecs = 0;
  bool IsBlank = true;
  // GetField gives the value as a double and PutField takes that double back; the bytes must not
  // change on the round trip.
  RecordSet->GetField(1, Record.Get(), &MSecs, IsBlank);
  RecordSet->PutField(1, Record.Get(), &MSecs);
  EXPECT_EQ(std::memcmp(Record.Bytes() + When.Offset, Written, 7), 0) << "milliseconds both ways";
}

// FetchRows is the default 25, so 60 rows arrive as 25 + 25 + 10 in three Fetch calls.
TEST_P(RecordSetTest, SixtyRowsArriveInBlocksOf25_25And10) {
  AddRows(60);
  auto RecordSet = NewRecordSet("SELECT CODIGO FROM SETORES ORDER BY CODIGO");
  RecordSet->Open();
  // Open executes but fetches nothing; the count stays 0 until the first Fetch.
  EXPECT_EQ(RecordSet->GetRecordCount(), 0) << "the first block comes with the first move";
  // Record counts add up per block: 25, then 50, then 60.
  const int Counts[] = {25, 50, 60};
  for (int Count : Counts) {
    EXPECT_TRUE(RecordSet->Fetch());
    EXPECT_EQ(RecordSet->GetRecordCount(), Count);
  }
  // A fourth Fetch finds no rows and returns false.
  EXPECT_FALSE(RecordSet->Fetch());
  EXPECT_EQ(RecordSet->BlockCount(), 3);
  // FirstBlock returns the newest block, the one holding the last 10 rows, so new blocks go to the
  // front of the list.
  TBlockHeader* Last = RecordSet->BlockManager().FirstBlock();
  EXPECT_EQ(Last->ItemCount, 25u);
  EXPECT_EQ(Last->UsedItems, 10u);
  // The last block's 25 - 10 = 15 unused items go to the free list.
  EXPECT_EQ(RecordSet->FreeItems(), 15);
  EXPECT_EQ(Walk(*RecordSet), Range(1, 60));
  // Record 37 lies in the second block; SetRecordNo and GetRecord must reach it across the block
  // boundary.
  RecordSet->SetRecordNo(37);
  TRecBuf Record(*RecordSet);
  RecordSet->GetRecord(Record.Get());
  EXPECT_EQ(IntegerOf(*RecordSet, Record.Get(), 1), 37);
}

// A record made for an insert is null in every field, whatever its buffer held.
TEST_P(RecordSetTest, NewRecordsAreNullInEveryField) {
  AddRows(1);
  auto RecordSet = NewRecordSet("SELECT * FROM SETORES");
  RecordSet->Open();
  TRecBuf Record(*RecordSet);
  // Filling the buffer with 0x5A makes every indicator a positive, non-null value, so any
  // indicator InitRecord skips fails the check.
  std::memset(Record.Get(), 0x5A, RecordSet->RecordSize());
  RecordSet->InitRecord(Record.Get());
  // At least two fields are needed, so the loop checks more than the first indicator.
  ASSERT_GT(RecordSet->GetFieldCount(), 1);
  for (int i = 1; i <= RecordSet->GetFieldCount(); ++i)
    EXPECT_TRUE(RecordSet->GetNull(i, Record.Get())) << RecordSet->Fields()[i - 1]->Name;
}

// Fetched items go back through the block manager: rows deleted from a block
// and from the block with spare items, and then every row, leave a free list
// that new records are taken from safely.
TEST_P(RecordSetTest, DeletedFetchedRowsAndAppendedRecordsShareTheFreeList) {
  AddRows(60);
  auto RecordSet = NewRecordSet("SELECT CODIGO FROM SETORES ORDER BY CODIGO");
  RecordSet->Open();
  // After FetchAll, 60 rows sit in three blocks and 15 items are free.
  RecordSet->FetchAll();
  TRecBuf Record(*RecordSet);
  const auto Append = [&](int Code) {
    RecordSet->InitRecord(Record.Get());
    std::int32_t Value = Code;
    RecordSet->PutField(1, Record.Get(), &Value);
    RecordSet->AppendRecord(Record.Get());
  };
  const auto DeleteAt = [&](int RecNo) {
    RecordSet->SetRecordNo(RecNo);
    RecordSet->DeleteRecord();
  };
  // Each delete moves the later rows down one place, so record 3 holds rows 3, 4, 5, 6 and 7 in
  // turn.
  for (int i = 0; i < 5; ++i)
    DeleteAt(3);    // rows 3 .. 7 of the first block
  // After five deletes, row 55 has moved down to record number 50.
  DeleteAt(55 - 5); // row 55, in the last block
  // Six appended records take items from the free list, which now holds the 15 spare items and the
  // 6 freed ones.
  for (int Code = 101; Code <= 106; ++Code)
    Append(Code);
  std::vector<int> Expected = {1, 2};
  for (int Code = 8; Code <= 60; ++Code)
    if (Code != 55) Expected.push_back(Code);
  for (int Code = 101; Code <= 106; ++Code)
    Expected.push_back(Code);
  // Appended records follow all fetched rows in the walk, whichever freed item they went into.
  EXPECT_EQ(Walk(*RecordSet), Expected);
  // 60 fetched, 6 deleted and 6 appended leaves 60.
  EXPECT_EQ(RecordSet->GetRecordCount(), 60);
  // The last record number reaches the last appended record, and GetRecordNo reads the same number
  // back.
  RecordSet->SetRecordNo(60);
  EXPECT_EQ(RecordSet->GetRecordNo(), 60);

  // Deleting record 1 until none is left frees every item of every block.
  while (RecordSet->GetRecordCount() > 0)
    DeleteAt(1);
  // With every item freed the blocks are released, so neither a block nor a free item is left.
  EXPECT_EQ(RecordSet->BlockManager().FirstBlock(), nullptr);
  EXPECT_EQ(RecordSet->BlockManager().FirstFree(), nullptr);
  // With no block left, these appends must allocate new storage.
  for (int Code = 1; Code <= 12; ++Code)
    Append(Code);
  EXPECT_EQ(Walk(*RecordSet), Range(1, 12));
  EXPECT_EQ(RecordSet->GetRecordCount(), 12);
}

// Rows the filter hides take no record number, whether they arrive in a
// block or one by one, and the numbers run on across fetches.
TEST_P(RecordSetTest, FetchedRowsAreNumberedOnAmongTheVisibleOnes) {
  AddRows(60);
  // The cases cross block versus row-by-row fetching with UniDirectional on and off.
  struct TCase {
    const char* Name;
    bool RowByRow;
    bool UniDirectional;
  };
  const TCase Cases[] = {
      {"blocks", false, false},
      {"row by row", true, false},
      {"UniDirectional blocks", false, true},
      {"UniDirectional rows", true, true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // OCIRowByRow is a global switch; TearDown sets it back to false for the next test.
    OCIRowByRow = Case.RowByRow;
    // FetchRows of 10 makes the 60 rows take six fetches, so the numbering has to carry over
    // between fetches.
    auto RecordSet = NewRecordSet("SELECT CODIGO FROM SETORES ORDER BY CODIGO", 10);
    RecordSet->SetProp(prUniDirectional, Case.UniDirectional);
    // Codes 21 to 60 pass except 33, which leaves 39 visible rows.
    RecordSet->SetFilterText("CODIGO > 20 AND CODIGO <> 33");
    RecordSet->Open();
    TRecBuf Record(*RecordSet);
    // Expected is the next code that should be shown; it jumps over 33 when it reaches it.
    int Expected = 21;
    for (int RecNo = 1;; ++RecNo) {
      RecordSet->GetNextRecord(Record.Get());
      if (RecordSet->GetEOF()) break;
      if (Expected == 33) ++Expected;
      ASSERT_EQ(IntegerOf(*RecordSet, Record.Get(), 1), Expected);
      // The record number must count only the visible rows: code 21 is record 1, and code 34 is
      // record 13.
      ASSERT_EQ(RecordSet->GetRecordNo(), RecNo);
      ++Expected;
    }
    // Expected ends at 61 only if code 60 was the last row shown.
    EXPECT_EQ(Expected, 61);
    EXPECT_EQ(RecordSet->GetRecordCount(), 39);
  }
}

// A single comparison is decided on the values where the records hold them,
// with the null indicators of the Oracle layer's records: a null number passes
// no comparison but "<>".
TEST_P(RecordSetTest, ASingleComparisonFiltersByTheRecordsOwnIndicators) {
  // N can be null, while CODIGO, the key the results are read by, cannot.
  Exec(*FConnection, "CREATE TABLE NUMEROS (CODIGO NUMBER(4) NOT NULL, N NUMBER(4))");
  for (int Code = 1; Code <= 10; ++Code)
    Exec(*FConnection, "INSERT INTO NUMEROS VALUES (" + std::to_string(Code) + ", " +
                           (Code == 7 ? std::string("NULL") : std::to_string(Code)) + ")");
  const struct {
    const char* Filter;
    std::vector<int> Codes;
  } Cases[] = {
      {"N < 100", {1, 2, 3, 4, 5, 6, 8, 9, 10}},
      {"N >= 5", {5, 6, 8, 9, 10}},
      {"N <> 3", {1, 2, 4, 5, 6, 7, 8, 9, 10}},
      {"8 <= N", {8, 9, 10}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Filter);
    auto RecordSet = NewRecordSet("SELECT CODIGO, N FROM NUMEROS ORDER BY CODIGO");
    RecordSet->SetFilterText(Case.Filter);
    RecordSet->Open();
    // FetchAll gets every row first, so the count below covers the whole table after filtering.
    RecordSet->FetchAll();
    EXPECT_EQ(Walk(*RecordSet), Case.Codes);
    EXPECT_EQ(RecordSet->GetRecordCount(), static_cast<std::int32_t>(Case.Codes.size()));
  }
}

TEST_P(RecordSetTest, UniDirectionalKeepsOneBlockAndKillsOldBookmarks) {
  AddRows(60);
  auto RecordSet = NewRecordSet("SELECT CODIGO FROM SETORES ORDER BY CODIGO");
  // UniDirectional keeps a single block and fills it again with the next rows.
  RecordSet->SetProp(prUniDirectional, true);
  RecordSet->Open();
  TRecBuf Record(*RecordSet);
  RecordSet->GetNextRecord(Record.Get());
  RecordSet->GetNextRecord(Record.Get());
  TBookmark Second;
  // The bookmark names row 2, held in item 1 of the first block.
  RecordSet->GetBookmark(Second);
  TBlockHeader* const Block = RecordSet->BlockManager().FirstBlock();
  // 28 more moves reach row 30; the second fetch (rows 26 to 50) goes into the same block.
  for (int Code = 3; Code <= 30; ++Code)
    RecordSet->GetNextRecord(Record.Get());
  EXPECT_EQ(IntegerOf(*RecordSet, Record.Get(), 1), 30);
  EXPECT_EQ(RecordSet->BlockCount(), 1);
  EXPECT_EQ(RecordSet->BlockManager().FirstBlock(), Block) << "the block is filled again";
  // The first item now holds row 26, the first row of the second fetch.
  EXPECT_EQ(RecordSet->FirstItem()->Order, 26);

  // The item the bookmark names now holds row 27: the bookmark must not
  // take it for row 2.
  EXPECT_EQ(Second.Item, BlockItem(Block, 1, RecordSet->RecordSize()));
  // The stamp taken with the bookmark no longer matches the item, so the item counts as dead for
  // that bookmark.
  EXPECT_FALSE(RecordSet->BlockManager().IsLiveItem(Second.Item, Second.ItemStamp));
  TBookmark Current;
  RecordSet->GetBookmark(Current);
  // Even with its item reused, the old bookmark still orders before the current one.
  EXPECT_EQ(RecordSet->CompareBookmarks(&Second, &Current), -1) << "row 2 before row 30";

  // A backward move in a UniDirectional set lands on BOF instead of row 29.
  RecordSet->GetPriorRecord(Record.Get());
  EXPECT_TRUE(RecordSet->GetBOF());
  std::vector<int> Rest;
  for (;;) {
    RecordSet->GetNextRecord(Record.Get());
    if (RecordSet->GetEOF()) break;
    Rest.push_back(IntegerOf(*RecordSet, Record.Get(), 1));
  }
  // Moving forward from BOF starts again at the first row still held, 26, and goes on to the end.
  EXPECT_EQ(Rest, Range(26, 60));
  // At most one block is left once the end is reached.
  EXPECT_LE(RecordSet->BlockCount(), 1);
}

// The records of a replaced block that carry a cached change are still
// there for the apply and the commit.
TEST_P(RecordSetTest, UniDirectionalKeepsTheCachedChangesOfReplacedBlocks) {
  AddRows(30);
  // 30 rows in blocks of 10 means the first block, which holds both changes, is replaced twice.
  auto RecordSet = NewRecordSet("SELECT CODIGO, NOME FROM SETORES ORDER BY CODIGO", 10);
  RecordSet->SetProp(prUniDirectional, true);
  RecordSet->SetCachedUpdates(true);
  RecordSet->Open();
  TRecBuf Record(*RecordSet);
  RecordSet->GetNextRecord(Record.Get());
  RecordSet->GetNextRecord(Record.Get());
  // NOME of row 2 is changed and the change is cached, not sent to the server.
  RecordSet->PutField(2, Record.Get(), "Mudado");
  RecordSet->UpdateRecord(Record.Get());
  RecordSet->GetNextRecord(Record.Get());
  // DeleteRecord removes the current record, row 3, which stays cached as a pending delete.
  RecordSet->DeleteRecord();
  std::vector<int> Rest;
  for (;;) {
    RecordSet->GetNextRecord(Record.Get());
    if (RecordSet->GetEOF()) break;
    Rest.push_back(IntegerOf(*RecordSet, Record.Get(), 1));
  }
  // The walk continues from row 4, so the deleted row is not shown and the cached rows survive two
  // block replacements.
  EXPECT_EQ(Rest, Range(4, 30));

  TRecBuf New(*RecordSet), Old(*RecordSet);
  // ApplyUpdates copies each cached record into New and Old before calling OnApplyRecord.
  RecordSet->SetCacheRecBuf(New.Get(), Old.Get());
  std::vector<std::string> Applied;
  RecordSet->OnApplyRecord = [&](TUpdateKind Kind, TUpdateAction& Action) {
    // NOME is read as a C string straight from its offset in New.
    const std::string Name = New.Bytes() + RecordSet->Fields()[1]->Offset;
    Applied.push_back(std::to_string(Kind) + " " + std::to_string(IntegerOf(*RecordSet, New.Get(), 1)) + " " +
                      Name);
    // uaApplied marks the change as applied, which CommitUpdates then clears.
    Action = uaApplied;
  };
  RecordSet->ApplyUpdates();
  // Changes are applied in row order; the deleted row keeps the values it was fetched with.
  const std::vector<std::string> Expected = {std::to_string(ukModify) + " 2 Mudado",
                                             std::to_string(ukDelete) + " 3 Setor 3"};
  EXPECT_EQ(Applied, Expected);
  RecordSet->CommitUpdates();
  EXPECT_FALSE(RecordSet->GetUpdatesPending());
}

// A PL/SQL block's first cursor parameter gives the rows; they can be
// described only once the block has run.
TEST_P(RecordSetTest, ACursorOpenedByABlockOpensAsRows) {
  AddRows(30);
  auto RecordSet = NewRecordSet("BEGIN OPEN :C FOR SELECT CODIGO, NOME FROM SETORES WHERE CODIGO > :M "
                                "ORDER BY CODIGO; END;");
  // C is taken as a cursor output parameter; its cursor supplies the rows.
  auto& Cursor = static_cast<TOraParamDesc&>(*RecordSet->GetCommand()->FindParam("C"));
  Cursor.SetDataType(dtCursor);
  Cursor.SetParamType(ptOutput);
  auto& Minimum = static_cast<TOraParamDesc&>(*RecordSet->GetCommand()->FindParam("M"));
  Minimum.SetDataType(dtInteger);
  Minimum.SetParamType(ptInput);
  // Item 1 of M is set to 5, so the block opens the cursor on codes 6 to 30.
  Minimum.SetItemAsInteger(1, 5);
  RecordSet->Prepare();
  // FieldsAtOpen with no fields after Prepare: the columns cannot be described until the block has
  // run.
  EXPECT_TRUE(RecordSet->FieldsAtOpen);
  EXPECT_EQ(RecordSet->GetFieldCount(), 0);
  // Open runs the block, describes the cursor and only then has the fields.
  RecordSet->Open();
  ASSERT_EQ(RecordSet->GetFieldCount(), 2);
  EXPECT_EQ(RecordSet->Fields()[1]->Name, "NOME");
  EXPECT_TRUE(RecordSet->RowsReturn());
  EXPECT_EQ(Walk(*RecordSet), Range(6, 30));

  // With M at 25, Reopen runs the block again instead of rereading the old cursor.
  Minimum.SetItemAsInteger(1, 25);
  RecordSet->Reopen();
  EXPECT_EQ(Walk(*RecordSet), Range(26, 30)) << "the block runs again";
  RecordSet->Close();
  // The new value of M is used by the next Open, after a Close.
  Minimum.SetItemAsInteger(1, 28);
  RecordSet->Open();
  EXPECT_EQ(Walk(*RecordSet), Range(29, 30));
}

// A cursor taken over without a statement of its own is read once: nothing
// can run it again.
TEST_P(RecordSetTest, ACursorTakenOverCannotBeReopened) {
  AddRows(3);
  // A separate command runs the block; the record set only receives the cursor it opened.
  std::unique_ptr<TCRCommand> Block = FConnection->CreateCommand();
  Block->SetSQL("BEGIN OPEN :C FOR SELECT CODIGO FROM SETORES ORDER BY CODIGO; END;");
  auto& Cursor = static_cast<TOraParamDesc&>(*Block->FindParam("C"));
  Cursor.SetDataType(dtCursor);
  Cursor.SetParamType(ptOutput);
  Block->Execute(1);

  // Empty SQL: the record set has no statement of its own and reads the cursor it is handed.
  auto RecordSet = NewRecordSet("");
  RecordSet->OCICommand()->SetCursorRef(Cursor.GetCursor());
  RecordSet->Open();
  EXPECT_EQ(Walk(*RecordSet), Range(1, 3));
  // Reopen has nothing to run again, so it must raise; ADD_FAILURE catches the case where it
  // returns quietly.
  try {
    RecordSet->Reopen();
    ADD_FAILURE() << "a cursor without a statement was reopened";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Reopen is not allowed");
  }
}

// A CURSOR(SELECT ...) column gives each record a cursor of its own, which
// another record set reads.
TEST_P(RecordSetOCI8Test, CursorColumnsOpenAsRecordSetsOfTheirOwn) {
  AddRows(3);
  // Both fetch modes must give each row its own cursor.
  for (const bool RowByRow : {false, true}) {
    SCOPED_TRACE(RowByRow ? "row by row" : "block");
    OCIRowByRow = RowByRow;
    auto RecordSet = NewRecordSet(
        "SELECT CODIGO, CURSOR(SELECT CODIGO FROM SETORES WHERE CODIGO > 1 ORDER BY CODIGO) C FROM SETORES "
        "ORDER BY CODIGO");
    RecordSet->Open();
    const TFieldDesc& Column = *RecordSet->FieldByName("C");
    EXPECT_EQ(Column.DataType, dtCursor);
    TRecBuf Record(*RecordSet);
    for (int Code = 1; Code <= 3; ++Code) {
      RecordSet->GetNextRecord(Record.Get());
      ASSERT_EQ(IntegerOf(*RecordSet, Record.Get(), 1), Code);
      TOraCursor* Cursor = nullptr;
      // The field's bytes hold a TOraCursor pointer, copied out as it is.
      std::memcpy(&Cursor, Record.Bytes() + Column.Offset, sizeof Cursor);
      ASSERT_NE(Cursor, nullptr);
      // The cursor is already executed, so the nested record set only fetches from it.
      EXPECT_EQ(Cursor->State(), csExecuted);
      auto Nested = NewRecordSet("");
      Nested->OCICommand()->SetCursorRef(Cursor);
      Nested->Open();
      // Each row's cursor runs the same subquery, so every one yields codes 2 and 3.
      EXPECT_EQ(Walk(*Nested), Range(2, 3));
    }
  }
}

TEST_P(RecordSetTest, RowByRowFetchesOneRowPerCall) {
  AddRows(3);
  // Row by row, each Fetch brings one row even though FetchRows is 25.
  OCIRowByRow = true;
  auto RecordSet = NewRecordSet("SELECT CODIGO, NOME FROM SETORES ORDER BY CODIGO");
  RecordSet->Open();
  for (int Count = 1; Count <= 3; ++Count) {
    EXPECT_TRUE(RecordSet->Fetch());
    EXPECT_EQ(RecordSet->GetRecordCount(), Count);
  }
  // The fourth Fetch finds the end and leaves the cursor in csFetched.
  EXPECT_FALSE(RecordSet->Fetch());
  EXPECT_EQ(RecordSet->OCICommand()->GetCursorState(), csFetched);
  EXPECT_EQ(Walk(*RecordSet), Range(1, 3));
}

TEST_P(RecordSetTest, AutoCloseReleasesTheStatementAfterTheLastRow) {
  AddRows(30);
  auto RecordSet = NewRecordSet("SELECT CODIGO FROM SETORES");
  // AutoClose unprepares the statement once the last row is fetched.
  RecordSet->SetProp(prAutoClose, true);
  RecordSet->Open();
  // The first Fetch brings 25 of the 30 rows; the statement stays prepared.
  EXPECT_TRUE(RecordSet->Fetch());
  EXPECT_TRUE(RecordSet->Prepared());
  // The second Fetch brings the last 5 and reaches the end, so the cursor goes inactive and the
  // statement is no longer prepared.
  EXPECT_TRUE(RecordSet->Fetch());
  EXPECT_EQ(RecordSet->OCICommand()->GetCursorState(), csInactive);
  EXPECT_FALSE(RecordSet->Prepared());
  EXPECT_FALSE(RecordSet->Fetch());
  EXPECT_EQ(RecordSet->GetRecordCount(), 30);
  // The fields stay after the close, so the 30 rows fetched can still be read.
  EXPECT_EQ(RecordSet->GetFieldCount(), 1) << "the fields stay for the rows already fetched";
}

TEST_P(RecordSetTest, ReopenRunsTheQueryAgainOnTheSameFields) {
  AddRows(3);
  auto RecordSet = NewRecordSet("SELECT CODIGO, NOME FROM SETORES ORDER BY CODIGO");
  RecordSet->Open();
  EXPECT_EQ(Walk(*RecordSet), Range(1, 3));
  // The field's address is kept to check that Reopen reuses the same description.
  const TFieldDesc* Field = RecordSet->Fields()[0];
  // Rows 4 and 5 are added after the first open, so only a new execution can return them.
  AddRows(2, 4);
  RecordSet->Reopen();
  // The same TFieldDesc object remains, so the fields were not built again.
  EXPECT_EQ(RecordSet->Fields()[0], Field);
  EXPECT_EQ(Walk(*RecordSet), Range(1, 5));

  RecordSet->Close();
  RecordSet->Open();
  EXPECT_EQ(Walk(*RecordSet), Range(1, 5)) << "a closed statement opens again";
}

TEST_P(RecordSetTest, StatementsWithoutRowsHaveNoFieldsOrRaise) {
  auto Insert = NewRecordSet("INSERT INTO SETORES VALUES (1, 'Um')");
  // Prepare describes the statement, finds no rows and raises EAbort, the silent abort.
  EXPECT_THROW(Insert->Prepare(), EAbort);

  // Without describing, the execute is reached and the rows are missed there.
  auto Described = NewRecordSet("INSERT INTO SETORES VALUES (2, 'Dois')");
  // With AutoInitFields off the describe is skipped, so Open executes the INSERT and raises the
  // message-bearing error.
  Described->AutoInitFields = false;
  try {
    Described->Open();
    ADD_FAILURE() << "an INSERT opened as a query";
  } catch (const EAbort&) {
    ADD_FAILURE() << "the silent abort instead of the error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "SQL statement doesn't return rows");
  }
}

// A failure after the rows of a block arrived (here the filter's, on the
// fifth row) keeps the rows linked before it, gives the rest back with their
// values and ends the fetch.
TEST_P(RecordSetOCI8Test, FailureAfterTheRowsArrivedKeepsTheRowsLinkedBeforeIt) {
  // The CLOB column makes each fetched row carry a LOB whose value must survive the failure.
  Exec(*FConnection, "CREATE TABLE DOCS (ID NUMBER(5), BODY CLOB)");
  for (int Id = 1; Id <= 12; ++Id)
    Exec(*FConnection, "INSERT INTO DOCS VALUES (" + std::to_string(Id) + ", 'texto')");
  for (const bool RowByRow : {false, true}) {
    SCOPED_TRACE(RowByRow ? "row by row" : "block");
    OCIRowByRow = RowByRow;
    // FetchRows of 10 brings rows 1 to 10 in the first block.
    auto RecordSet = NewRecordSet("SELECT ID, BODY FROM DOCS ORDER BY ID", 10);
    RecordSet->Open();
    TTestRecordSet& Set = *RecordSet;
    // The filter throws when it reaches row 5, after the block's rows have already arrived.
    RecordSet->FilterFunc = [&Set](void* Record) {
      if (IntegerOf(Set, Record, 1) == 5) throw Exception("filter failed");
      return true;
    };
    try {
      RecordSet->FetchAll();
      ADD_FAILURE() << "the failure was lost";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), "filter failed");
    }
    // The failure ends the fetch: the cursor is left in csFetched and the next Fetch returns
    // false.
    EXPECT_EQ(RecordSet->OCICommand()->GetCursorState(), csFetched);
    EXPECT_FALSE(RecordSet->Fetch());
    // The filter is removed so Walk and the count below do not throw again.
    RecordSet->FilterFunc = nullptr;
    // Rows 1 to 4 passed the filter before the failure and stay in the record list.
    EXPECT_EQ(RecordSet->GetRecordCount(), 4);
    EXPECT_EQ(Walk(*RecordSet), Range(1, 4));
    TRecBuf Record(*RecordSet);
    RecordSet->SetRecordNo(4);
    RecordSet->GetRecord(Record.Get());
    // Row 4's CLOB is still readable after the failure.
    EXPECT_EQ(RecordSet->GetBlob(2, Record.Get())->AsString(), "texto");
    // Only block fetching shares one block: 4 of its 10 items are used and the other 6 are freed.
    if (!RowByRow) {
      EXPECT_EQ(RecordSet->BlockCount(), 1);
      EXPECT_EQ(RecordSet->BlockManager().FirstBlock()->UsedItems, 4u);
      EXPECT_EQ(RecordSet->FreeItems(), 6);
    }
  }
}

// A block fetch that fails on a row keeps the rows that arrived before it,
// and a caller that goes on fetching gets each row after them once. Plain
// columns go straight into the block, a CLOB through the side buffer.
TEST_P(RecordSetOCI8Test, ABlockFetchThatFailsOnARowKeepsTheRowsBeforeIt) {
  Exec(*FConnection, "CREATE TABLE DOCS (ID NUMBER(5), BODY CLOB)");
  for (int Id = 1; Id <= 10; ++Id)
    Exec(*FConnection,
         "INSERT INTO DOCS VALUES (" + std::to_string(Id) + ", 'texto " + std::to_string(Id) + "')");
  // One query has plain columns only, the other a CLOB as well, so both paths of the block fetch
  // are checked.
  for (const char* Sql : {"SELECT ID FROM DOCS ORDER BY ID", "SELECT ID, BODY FROM DOCS ORDER BY ID"}) {
    for (const bool UniDirectional : {false, true}) {
      SCOPED_TRACE(std::string(Sql) + (UniDirectional ? ", unidirectional" : ""));
      // FetchRows of 3 makes each fetch bring three rows.
      auto RecordSet = NewRecordSet(Sql, 3);
      RecordSet->SetProp(prUniDirectional, UniDirectional);
      RecordSet->Open();
      // The list holds rows First .. Last (a UniDirectional one the last
      // block's alone), and Last rows were counted.
      const auto ExpectRows = [&](int First, int Last) {
        std::vector<int> Listed;
        for (TItemHeader* Item = RecordSet->FirstItem(); Item; Item = Item->Next)
          Listed.push_back(IntegerOf(*RecordSet, ItemRecord(Item), 1));
        EXPECT_EQ(Listed, Range(UniDirectional ? First : 1, Last));
        EXPECT_EQ(RecordSet->GetRecordCount(), Last);
      };
      // The first fetch brings rows 1 to 3.
      ASSERT_TRUE(RecordSet->Fetch());
      ExpectRows(1, 3);

      // The emulator is told to fail the next fetch with the given error number.
      Inject(*FConnection, OciEmuFailInFetch, 1476);
      EXPECT_EQ(ErrorNumberOf([&] { RecordSet->Fetch(); }), 1476);
      // Row 4, which arrived before the failing row, is kept; it is the only row listed in a
      // UniDirectional set.
      ExpectRows(4, 4);
      if (RecordSet->GetFieldCount() > 1) {
        // Row 4 is the last item in the list.
        TItemHeader* Fourth = RecordSet->FirstItem();
        while (Fourth->Next)
          Fourth = Fourth->Next;
        // The CLOB of the kept row arrived through the side buffer, and its value is the row's
        // own.
        EXPECT_EQ(RecordSet->GetBlob(2, ItemRecord(Fourth))->AsString(), "texto 4");
      }

      // Fetching goes on from row 5 with no row repeated or lost.
      EXPECT_TRUE(RecordSet->Fetch());
      ExpectRows(5, 7);
      EXPECT_TRUE(RecordSet->Fetch());
      ExpectRows(8, 10);
      // After row 10 there is nothing left to fetch.
      EXPECT_FALSE(RecordSet->Fetch());
    }
  }
}

TEST_P(RecordSetTest, ConnectionMakesRecordSetsOfItsOwn) {
  AddRows(2);
  // CreateRecordSet returns the base type; the cast shows that it is the Oracle record set.
  std::unique_ptr<TCRRecordSet> RecordSet = FConnection->CreateRecordSet();
  auto* Oracle = dynamic_cast<TOCIRecordSet*>(RecordSet.get());
  ASSERT_NE(Oracle, nullptr);
  // The new record set is already bound to the connection that made it.
  EXPECT_EQ(Oracle->OCIConnection(), FConnection);
  RecordSet->SetSQL("SELECT CODIGO FROM SETORES ORDER BY CODIGO");
  RecordSet->Open();
  EXPECT_EQ(Walk(*Oracle), Range(1, 2));
}

// Every test of RecordSetTest runs once for each road in AllCallRoads.
INSTANTIATE_TEST_SUITE_P(CallRoads, RecordSetTest, ::testing::ValuesIn(AllCallRoads), CallRoadName);
// RecordSetOCI8Test covers cursor and LOB columns, so it runs only on the OCI 8 road.
INSTANTIATE_TEST_SUITE_P(CallRoads, RecordSetOCI8Test, ::testing::ValuesIn(OCI8Road), CallRoadName);

} // namespace
