// The dataset over the record store: field definitions and the type maps, the
// record buffer, navigation, bookmarks and record numbers, editing and its events,
// field data, calculated fields, old values and preparation.

#include "tests/dacore/MemDataSetFixture.h"
#include "tests/support/SectorFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Four records, with ages taken from the count before each Add (0 to 3), so Ana 20, Bia 21, Caio
// 22 and Davi 23.
class MemDataSetTest : public ::testing::Test {
protected:
  void SetUp() override {
    DataSet.Open();
    for (const char* Name : {"Ana", "Bia", "Caio", "Davi"})
      DataSet.Add(Name, 20 + static_cast<int>(DataSet.RecordCount()));
    DataSet.First();
  }

  TPeopleDataSet DataSet;
};

using Names = std::vector<std::string>;

// Checks each store type code against its field type, including the ones that do not map by name:
// dtDate to ftDateTime, dtExtended to ftFloat, dtObject to ftADT and dtTable to ftDataSet.
TEST(MemDataSetFieldTypes, MapsEveryStoreTypeTheRecordStoreHolds) {
  struct Case {
    std::uint16_t DataType;
    TFieldType FieldType;
  };
  const Case Cases[] = {
      {dtUnknown, ftUnknown},   {dtString, ftString},       {dtSmallint, ftSmallint}, {dtInteger, ftInteger},
      {dtFloat, ftFloat},       {dtDate, ftDateTime},       {dtWord, ftWord},         {dtBoolean, ftBoolean},
      {dtLargeint, ftLargeint}, {dtExtended, ftFloat},      {dtBlob, ftBlob},         {dtMemo, ftMemo},
      {dtObject, ftADT},        {dtReference, ftReference}, {dtArray, ftArray},       {dtTable, ftDataSet},
  };
  TPeopleDataSet DataSet;
  for (const Case& C : Cases)
    EXPECT_EQ(DataSet.GetFieldType(C.DataType), C.FieldType) << "data type " << C.DataType;
  // Codes 2 and 11 have no field type, and asking for one fails an assertion.
  EXPECT_THROW(DataSet.GetFieldType(2), EAssertionFailed);
  EXPECT_THROW(DataSet.GetFieldType(11), EAssertionFailed);
}

// The reverse map for parameters merges types: the integer kinds go to dtInteger, currency to
// dtFloat, date and time to dtDate; ftBoolean and ftBytes have no store type and give dtUnknown.
TEST(MemDataSetFieldTypes, MapsFieldTypesBackAsParametersCarryThem) {
  struct Case {
    TFieldType FieldType;
    std::uint16_t DataType;
  };
  const Case Cases[] = {
      {ftString, dtString},       {ftFixedChar, dtString}, {ftSmallint, dtInteger}, {ftWord, dtInteger},
      {ftLargeint, dtInteger},    {ftCurrency, dtFloat},   {ftDate, dtDate},        {ftTime, dtDate},
      {ftBlob, dtBlob},           {ftMemo, dtMemo},        {ftADT, dtObject},       {ftArray, dtArray},
      {ftReference, dtReference}, {ftDataSet, dtTable},    {ftBoolean, dtUnknown},  {ftBytes, dtUnknown},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(FieldTypeToDataType(C.FieldType), C.DataType) << "field type " << C.FieldType;
}

TEST(MemDataSetOpen, BuildsDefinitionsAndTheBufferLayoutFromTheDescriptors) {
  TPeopleDataSet DataSet;
  // The SCORE descriptor length becomes the definition's precision.
  DataSet.Store().ScoreLength = 7;
  DataSet.Open();
  ASSERT_EQ(DataSet.FieldDefs().Count(), 4);
  TFieldDef* Name = DataSet.FieldDefs()[0];
  EXPECT_EQ(Name->DataType(), ftString);
  // The NAME descriptor is 21 bytes, and its definition has a size of 20.
  EXPECT_EQ(Name->Size(), 20);
  // Field numbers start at 1.
  EXPECT_EQ(Name->FieldNo(), 1);
  EXPECT_EQ(DataSet.FieldDefs()[1]->DataType(), ftInteger);
  EXPECT_EQ(DataSet.FieldDefs()[2]->Precision(), 7);
  EXPECT_EQ(DataSet.BookmarkSize(), static_cast<int>(sizeof(TBookmark)));
  // Buffer layout: first the store's record data, then 8 bytes of record info at RecordSize, then
  // a bookmark, which ends the buffer.
  EXPECT_EQ(DataSet.RecInfoOfs(), static_cast<int>(DataSet.Data()->RecordSize()));
  EXPECT_EQ(DataSet.BookmarkOfs(), DataSet.RecInfoOfs() + 8);
  EXPECT_EQ(DataSet.RecBufSize(), DataSet.BookmarkOfs() + static_cast<int>(sizeof(TBookmark)));
  EXPECT_TRUE(DataSet.IsEmpty());
  EXPECT_EQ(DataSet.RecordCount(), 0);
}

// Runs twice. The descriptor's Required flag reaches the definition only with LocalConstraints on,
// and only then does posting a record with a null NAME throw.
TEST(MemDataSetOpen, RequiredComesFromTheDescriptorOnlyWithLocalConstraints) {
  for (bool LocalConstraints : {true, false}) {
    TPeopleDataSet DataSet;
    DataSet.Store().NameRequired = true;
    DataSet.SetLocalConstraints(LocalConstraints);
    DataSet.Open();
    EXPECT_EQ(DataSet.FieldDefs()[0]->Required(), LocalConstraints);
    DataSet.Append();
    DataSet.FieldByName("AGE")->SetAsInteger(1);
    if (LocalConstraints)
      EXPECT_THROW(DataSet.Post(), EDatabaseError);
    else
      EXPECT_NO_THROW(DataSet.Post());
  }
}

TEST(MemDataSetOpen, NumberRangeBoundsNumericFieldsByTheirPrecision) {
  TPeopleDataSet DataSet;
  // AgeLength 3 gives AGE three digits, so ±999; SCORE has length 5 and scale 2, so three whole
  // digits and two decimals, ±999.99.
  DataSet.Store().AgeLength = 3;
  DataSet.Store().ScoreLength = 5;
  DataSet.Store().ScoreScale = 2;
  DataSet.SetNumberRange(true);
  DataSet.Open();
  auto* Age = dynamic_cast<TIntegerField*>(DataSet.FieldByName("AGE"));
  auto* Score = dynamic_cast<TFloatField*>(DataSet.FieldByName("SCORE"));
  ASSERT_TRUE(Age && Score);
  EXPECT_EQ(Age->MaxValue(), 999);
  EXPECT_EQ(Age->MinValue(), -999);
  EXPECT_DOUBLE_EQ(Score->MaxValue(), 999.99);
  EXPECT_DOUBLE_EQ(Score->MinValue(), -999.99);
  EXPECT_EQ(Score->Precision(), 5);
  DataSet.Append();
  // 1000 needs four digits and is outside the range.
  EXPECT_THROW(Age->SetAsInteger(1000), Exception);
  EXPECT_NO_THROW(Age->SetAsInteger(-999));
}

// Without NumberRange, MaxValue stays 0 and the length sets no bound, so 1000 is accepted.
TEST(MemDataSetOpen, WithoutNumberRangeNumericFieldsKeepTheirTypesBounds) {
  TPeopleDataSet DataSet;
  DataSet.Store().AgeLength = 3;
  DataSet.Open();
  auto* Age = dynamic_cast<TIntegerField*>(DataSet.FieldByName("AGE"));
  EXPECT_EQ(Age->MaxValue(), 0);
  DataSet.Append();
  EXPECT_NO_THROW(Age->SetAsInteger(1000));
}

// A store with an object column ADDR {STREET, PHONES: array of 2 integers}, a
// hidden column and a column shown hidden, read-only and fixed.
class TObjectStore : public TMemData {
public:
  // Builds PHONES_T as an array of 2 integer elements, and ADDR_T as an object holding a
  // 30-character STREET and a PHONES attribute of that array type.
  TObjectStore() {
    Phones = new TObjectType;
    Phones->Name = "PHONES_T";
    Phones->DataType = dtArray;
    Phones->Size = 2;
    TAttribute* Element = Phones->AddAttribute();
    Element->Name = "ELEMENT";
    Element->DataType = dtInteger;
    Address = new TObjectType;
    Address->Name = "ADDR_T";
    Address->DataType = dtObject;
    TAttribute* Street = Address->AddAttribute();
    Street->Name = "STREET";
    Street->DataType = dtString;
    Street->Length = 30;
    TAttribute* List = Address->AddAttribute();
    List->Name = "PHONES";
    List->DataType = dtArray;
    List->SetObjectType(Phones);
  }
  // The store is closed and unprepared before the two types are released, because the ADDR
  // descriptor built in InternalInitFields holds Address.
  ~TObjectStore() override {
    Close();
    UnPrepare();
    Address->Release();
    Phones->Release();
  }

  void InternalInitFields() override {
    TFieldDesc* Addr = AddTestField(Fields(), "ADDR", dtObject, 8);
    Addr->SetObjectType(Address);
    // Adds the child descriptors under ADDR; the test finds them as ADDR.STREET and
    // ADDR.PHONES[1].
    InitObjectFields(Address, Addr);
    // A Hidden column gets no field definition.
    AddTestField(Fields(), "ROW_KEY", dtString, 11)->Hidden = true;
    TFieldDesc* Code = AddTestField(Fields(), "CODE", dtString, 5);
    // A HiddenCol column still gets a definition, carrying these flags as attributes.
    Code->HiddenCol = Code->ReadOnly = Code->Fixed = true;
  }

  TObjectType* Phones;
  TObjectType* Address;
};

class TObjectDataSet : public TMemDataSet {
public:
  TObjectDataSet() : TMemDataSet(nullptr) { SetIRecordSet(std::make_unique<TObjectStore>()); }
};

// Expected definitions: ADDR with STREET and PHONES, whose elements are named "0" and "1", then
// CODE; ROW_KEY is absent.
TEST(MemDataSetFieldDefs, ObjectColumnsGetChildDefinitionsAndHiddenOnesNone) {
  TObjectDataSet DataSet;
  DataSet.Prepare();
  TFieldDefs& Defs = DataSet.FieldDefs();
  ASSERT_EQ(Defs.Count(), 2);
  TFieldDef* Addr = Defs[0];
  EXPECT_EQ(Addr->DataType(), ftADT);
  ASSERT_EQ(Addr->ChildDefs().Count(), 2);
  TFieldDef* Street = Addr->ChildDefs()[0];
  EXPECT_EQ(Street->Name(), "STREET");
  EXPECT_EQ(Street->DataType(), ftString);
  EXPECT_EQ(Street->Size(), 30);
  // A child definition takes the field number of the flat descriptor it stands for.
  EXPECT_EQ(Street->FieldNo(), DataSet.Data()->FindField("ADDR.STREET")->FieldNo);
  TFieldDef* Phones = Addr->ChildDefs()[1];
  EXPECT_EQ(Phones->DataType(), ftArray);
  ASSERT_EQ(Phones->ChildDefs().Count(), 2);
  EXPECT_EQ(Phones->ChildDefs()[1]->Name(), "1");
  EXPECT_EQ(Phones->ChildDefs()[1]->DataType(), ftInteger);
  EXPECT_EQ(Phones->ChildDefs()[1]->FieldNo(), DataSet.Data()->FindField("ADDR.PHONES[1]")->FieldNo);

  TFieldDef* Code = Defs[1];
  EXPECT_EQ(Code->Name(), "CODE");
  EXPECT_EQ(Code->FieldNo(), DataSet.Data()->FindField("CODE")->FieldNo);
  EXPECT_EQ(Code->Attributes(), static_cast<TFieldAttributes>(faHiddenCol | faReadonly | faFixed));
}

// Prepare builds the definitions without activating the dataset; Close keeps it prepared, and
// UnPrepare also closes it.
TEST(MemDataSetPrepare, BuildsDefinitionsWithoutOpeningAndSurvivesClose) {
  TPeopleDataSet DataSet;
  EXPECT_FALSE(DataSet.Prepared());
  DataSet.Prepare();
  EXPECT_TRUE(DataSet.Prepared());
  EXPECT_FALSE(DataSet.Active());
  EXPECT_EQ(DataSet.FieldDefs().Count(), 4);
  DataSet.Open();
  DataSet.Close();
  EXPECT_TRUE(DataSet.Prepared());
  DataSet.Open();
  DataSet.UnPrepare();
  EXPECT_FALSE(DataSet.Active());
  EXPECT_FALSE(DataSet.Prepared());
}

// Opening an unprepared dataset prepares it only for as long as it stays open.
TEST(MemDataSetPrepare, AnUnpreparedDataSetIsPreparedOnlyWhileOpen) {
  TPeopleDataSet DataSet;
  DataSet.Open();
  EXPECT_TRUE(DataSet.Prepared());
  DataSet.Close();
  EXPECT_FALSE(DataSet.Prepared());
}

TEST(MemDataSetAssign, AnotherMemDataSetReceivesTheModeFlags) {
  TPeopleDataSet Source, Dest;
  Source.SetCachedUpdates(true);
  Source.SetLocalUpdate(true);
  Source.SetLocalConstraints(false);
  Dest.Assign(&Source);
  EXPECT_TRUE(Dest.CachedUpdates());
  // The cached-updates flag also reaches the destination's store.
  EXPECT_TRUE(Dest.Data()->CachedUpdates());
  EXPECT_TRUE(Dest.LocalUpdate());
  EXPECT_FALSE(Dest.LocalConstraints());
}

TEST_F(MemDataSetTest, NavigatesWithRecordNumbers) {
  EXPECT_EQ(DataSet.Names(), (Names{"Ana", "Bia", "Caio", "Davi"}));
  EXPECT_EQ(DataSet.RecordCount(), 4);
  DataSet.First();
  EXPECT_TRUE(DataSet.Bof());
  // Record numbers start at 1.
  EXPECT_EQ(DataSet.RecNo(), 1);
  DataSet.Last();
  EXPECT_EQ(DataSet.RecNo(), 4);
  DataSet.Prior();
  EXPECT_EQ(DataSet.Name(), "Caio");
  // SetRecNo moves by position: 2 is Bia.
  DataSet.SetRecNo(2);
  EXPECT_EQ(DataSet.Name(), "Bia");
  EXPECT_EQ(DataSet.RecNo(), 2);
  EXPECT_TRUE(DataSet.IsSequenced());
}

// Trace: the insert on Caio (number 3) has RecNo 0 until posted; Post gives it 3 and moves Caio to
// 4. Appending to five records gives 6, and an insert on the first record puts Abel in front.
TEST_F(MemDataSetTest, InsertStandsBeforeTheActiveRecordAndRenumbers) {
  DataSet.GoTo("Caio");
  DataSet.Insert();
  EXPECT_EQ(DataSet.RecNo(), 0);
  DataSet.FieldByName("NAME")->SetAsString("Beto");
  DataSet.Post();
  EXPECT_EQ(DataSet.Name(), "Beto");
  EXPECT_EQ(DataSet.RecNo(), 3);
  EXPECT_EQ(DataSet.Names(), (Names{"Ana", "Bia", "Beto", "Caio", "Davi"}));
  EXPECT_EQ(DataSet.RecordCount(), 5);
  DataSet.Append();
  DataSet.FieldByName("NAME")->SetAsString("Eva");
  DataSet.Post();
  EXPECT_EQ(DataSet.RecNo(), 6);
  DataSet.First();
  DataSet.Insert();
  DataSet.FieldByName("NAME")->SetAsString("Abel");
  DataSet.Post();
  EXPECT_EQ(DataSet.Names(), (Names{"Abel", "Ana", "Bia", "Beto", "Caio", "Davi", "Eva"}));
}

TEST_F(MemDataSetTest, BookmarksFollowTheirRecordAcrossInsertsAndDeletes) {
  DataSet.GoTo("Caio");
  TDataSetBookmark Caio = DataSet.GetBookmark();
  DataSet.GoTo("Bia");
  TDataSetBookmark Bia = DataSet.GetBookmark();
  // Bookmarks compare by position: Bia, before Caio, gives a negative result.
  EXPECT_LT(DataSet.CompareBookmarks(Bia.data(), Caio.data()), 0);
  EXPECT_GT(DataSet.CompareBookmarks(Caio.data(), Bia.data()), 0);
  EXPECT_EQ(DataSet.CompareBookmarks(Caio.data(), Caio.data()), 0);

  // Abel goes in front and Bia is deleted, so Caio moves from 3 to 4 and back to 3; its bookmark
  // still finds it.
  DataSet.First();
  DataSet.Insert();
  DataSet.FieldByName("NAME")->SetAsString("Abel");
  DataSet.Post();
  DataSet.GoTo("Bia");
  DataSet.Delete();
  // A null bookmark is not valid.
  EXPECT_FALSE(DataSet.BookmarkValid(nullptr));
  ASSERT_TRUE(DataSet.BookmarkValid(Caio.data()));
  DataSet.GotoBookmark(Caio);
  EXPECT_EQ(DataSet.Name(), "Caio");
  EXPECT_EQ(DataSet.RecNo(), 3);
}

TEST_F(MemDataSetTest, DeleteLeavesTheFollowingRecordCurrent) {
  DataSet.GoTo("Bia");
  // Deleting Bia makes Caio current at number 2.
  DataSet.Delete();
  EXPECT_EQ(DataSet.Name(), "Caio");
  EXPECT_EQ(DataSet.RecNo(), 2);
  DataSet.Last();
  // Davi has no following record, so the record before it, Caio, becomes current.
  DataSet.Delete();
  EXPECT_EQ(DataSet.Name(), "Caio");
  EXPECT_EQ(DataSet.Names(), (Names{"Ana", "Caio"}));
}

TEST_F(MemDataSetTest, EditingRunsTheFrameworkEventsAroundTheWrites) {
  std::vector<std::string> Log;
  // Builds a handler that logs the given name.
  auto Note = [&Log](const char* What) { return [&Log, What](TDataSet*) { Log.push_back(What); }; };
  DataSet.BeforeEdit = Note("BeforeEdit");
  DataSet.AfterEdit = Note("AfterEdit");
  DataSet.BeforePost = Note("BeforePost");
  DataSet.AfterPost = Note("AfterPost");
  DataSet.BeforeDelete = Note("BeforeDelete");
  DataSet.AfterDelete = Note("AfterDelete");
  DataSet.Writes.clear();
  // Returns the events and then the writes and clears both. This order is fixed, so the timing of
  // writes against events is checked by the two handlers below.
  auto Logged = [&] {
    std::vector<std::string> All = Log;
    for (const std::string& Write : DataSet.Writes)
      All.push_back(Write);
    Log.clear();
    DataSet.Writes.clear();
    return All;
  };

  DataSet.Edit();
  DataSet.FieldByName("NAME")->SetAsString("Aline");
  // The handlers are replaced only after Edit, which already logged BeforeEdit and AfterEdit.
  DataSet.BeforePost = [&](TDataSet*) {
    Log.push_back("BeforePost");
    // The write has not happened yet when BeforePost runs.
    EXPECT_TRUE(DataSet.Writes.empty());
  };
  DataSet.AfterPost = [&](TDataSet*) {
    Log.push_back("AfterPost");
    // The single update write has happened by the time AfterPost runs.
    EXPECT_EQ(DataSet.Writes.size(), 1u);
  };
  DataSet.Post();
  EXPECT_EQ(Logged(),
            (Names{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "update Aline (was Ana)"}));
  DataSet.Delete();
  // The delete write shows the posted name.
  EXPECT_EQ(Logged(), (Names{"BeforeDelete", "AfterDelete", "delete Aline"}));
}

TEST_F(MemDataSetTest, CancelRestoresTheStoredRecord) {
  DataSet.Edit();
  DataSet.FieldByName("NAME")->SetAsString("Aline");
  // Cancel puts back the stored name.
  DataSet.Cancel();
  EXPECT_EQ(DataSet.Name(), "Ana");
  DataSet.Insert();
  DataSet.FieldByName("NAME")->SetAsString("Zeca");
  // Cancelling an insert adds no record and makes no write.
  DataSet.Cancel();
  EXPECT_EQ(DataSet.Names(), (Names{"Ana", "Bia", "Caio", "Davi"}));
  EXPECT_TRUE(DataSet.Writes.size() == 4u); // the four appends of the set-up
}

TEST_F(MemDataSetTest, AFailedWriteKeepsTheEditAndTheStore) {
  DataSet.Edit();
  DataSet.FieldByName("NAME")->SetAsString("Aline");
  // Exactly one write throws; Failures drops back to 0.
  DataSet.Failures = 1;
  EXPECT_THROW(DataSet.Post(), EDatabaseError);
  // The failed Post leaves the edit state and the pending change in place.
  EXPECT_EQ(DataSet.State(), dsEdit);
  EXPECT_TRUE(DataSet.Modified());
  DataSet.Cancel();
  EXPECT_EQ(DataSet.Name(), "Ana");

  DataSet.Append();
  DataSet.FieldByName("NAME")->SetAsString("Eva");
  DataSet.Failures = 1;
  EXPECT_THROW(DataSet.Post(), EDatabaseError);
  // The failed append stays in insert state; the next Post runs with no failure left and appends
  // Eva at the end.
  EXPECT_EQ(DataSet.State(), dsInsert);
  DataSet.Post();
  EXPECT_EQ(DataSet.Names(), (Names{"Ana", "Bia", "Caio", "Davi", "Eva"}));
}

TEST_F(MemDataSetTest, WritingNeedsAnEditStateAndAWritableField) {
  EXPECT_THROW(
      {
        try {
          // In browse state no field takes a value.
          DataSet.FieldByName("NAME")->SetAsString("x");
        } catch (const EDatabaseError& E) {
          EXPECT_EQ(E.Message(), "Dataset not in edit or insert mode");
          throw;
        }
      },
      EDatabaseError);
  TPeopleDataSet ReadOnly;
  // A read-only descriptor makes the field read-only, and it refuses a value even in insert state.
  ReadOnly.Store().NameReadOnly = true;
  ReadOnly.Open();
  ReadOnly.Append();
  EXPECT_TRUE(ReadOnly.FieldByName("NAME")->ReadOnly());
  try {
    ReadOnly.FieldByName("NAME")->SetAsString("x");
    ADD_FAILURE() << "a read-only field took a value";
  } catch (const EDatabaseError& E) {
    EXPECT_EQ(E.Message(), "Field 'NAME' cannot be modified");
  }
}

TEST_F(MemDataSetTest, FieldsReadNullAsTheStoreHoldsIt) {
  DataSet.Append();
  // A new record starts with every field null.
  EXPECT_TRUE(DataSet.FieldByName("NAME")->IsNull());
  DataSet.FieldByName("NAME")->SetAsString("Eva");
  DataSet.FieldByName("SCORE")->SetAsFloat(7.25);
  DataSet.Post();
  EXPECT_FALSE(DataSet.FieldByName("NAME")->IsNull());
  // AGE was never set, so it stays null after Post.
  EXPECT_TRUE(DataSet.FieldByName("AGE")->IsNull());
  EXPECT_DOUBLE_EQ(DataSet.FieldByName("SCORE")->AsFloat(), 7.25);
}

TEST_F(MemDataSetTest, OldValuesShowTheRecordBeforeItsPendingChange) {
  DataSet.GoTo("Bia");
  DataSet.Edit();
  DataSet.FieldByName("NAME")->SetAsString("Bianca");
  // OldValue gives the stored record and NewValue the pending change.
  EXPECT_EQ(DataSet.FieldByName("NAME")->OldValue().AsString(), "Bia");
  EXPECT_EQ(DataSet.FieldByName("NAME")->NewValue().AsString(), "Bianca");
  DataSet.Cancel();
  DataSet.Insert();
  // An inserted record has no stored version, so its old value is null.
  EXPECT_TRUE(DataSet.FieldByName("NAME")->OldValue().IsNull());
}

TEST_F(MemDataSetTest, DefaultExpressionsFillANewRecord) {
  DataSet.FieldByName("AGE")->SetDefaultExpression("18");
  bool Seen = false;
  // The default has already been filled in when OnNewRecord runs.
  DataSet.OnNewRecord = [&](TDataSet*) { Seen = DataSet.FieldByName("AGE")->AsInteger() == 18; };
  DataSet.Append();
  EXPECT_TRUE(Seen);
}

// The blobs of a new record belong to its buffer until the record is posted, and an
// edited blob keeps its stored contents until the edit is posted.
TEST_F(MemDataSetTest, BlobsOfAnUnpostedChangeGoWithIt) {
  // The stream is released when the lambda returns.
  auto WriteDoc = [this](const std::string& Text) {
    std::unique_ptr<TStream> Stream = DataSet.CreateBlobStream(DataSet.FieldByName("DOC"), bmWrite);
    Stream->WriteBuffer(Text.data(), static_cast<std::int64_t>(Text.size()));
  };
  DataSet.Append();
  DataSet.FieldByName("NAME")->SetAsString("Eva");
  WriteDoc("draft");
  // Cancelling the append drops the record together with its "draft" blob.
  DataSet.Cancel();
  DataSet.Append();
  DataSet.FieldByName("NAME")->SetAsString("Eva");
  WriteDoc("kept");
  DataSet.Post();
  EXPECT_EQ(DataSet.FieldByName("DOC")->AsString(), "kept");
  DataSet.Edit();
  WriteDoc("changed");
  // Cancelling the edit brings back the posted "kept".
  DataSet.Cancel();
  EXPECT_EQ(DataSet.FieldByName("DOC")->AsString(), "kept");
  DataSet.Edit();
  WriteDoc("changed");
  DataSet.Post();
  EXPECT_EQ(DataSet.FieldByName("DOC")->AsString(), "changed");
  // Closing in the middle of an insert frees what the new record holds.
  DataSet.Append();
  WriteDoc("lost");
  // The test requires only that Close, with a blob pending on an unposted insert, returns without
  // an exception.
  DataSet.Close();
}

// A store with a value of every kind a field reads, and a fixed CHAR whose
// blanks are trimmed; Leading puts one more column before them all and makes S
// a fixed CHAR too.
class TKindsStore : public TMemData {
public:
  void InternalInitFields() override {
    // FIRST shifts every other column, so the layout differs between the two cases.
    if (Leading) AddTestField(Fields(), "FIRST", dtString, 31);
    AddTestField(Fields(), "S", dtString, 11)->Fixed = Leading;
    AddTestField(Fields(), "SM", dtSmallint, 2);
    AddTestField(Fields(), "I", dtInteger, 4);
    AddTestField(Fields(), "W", dtWord, 2);
    AddTestField(Fields(), "L", dtLargeint, 8);
    AddTestField(Fields(), "B", dtBoolean, 2);
    AddTestField(Fields(), "F", dtFloat, 8);
    AddTestField(Fields(), "D", dtDate, 8);
    // A fixed CHAR column; with TrimFixedChar set, "ab " reads as "ab".
    AddTestField(Fields(), "C", dtString, 6)->Fixed = true;
  }
  bool Leading = false;
};

class TKindsDataSet : public TMemDataSet {
public:
  TKindsDataSet() : TMemDataSet(nullptr) {
    SetIRecordSet(std::make_unique<TKindsStore>());
    // Turns on trimming of the blanks in fixed CHAR values.
    Store().TrimFixedChar = true;
  }
  TKindsStore& Store() { return static_cast<TKindsStore&>(*Data()); }

  void AddRows() {
    const char* Names[] = {"S", "SM", "I", "W", "L", "B", "F", "D", "C"};
    // Row 1 holds extremes of each kind, row 2 is all default, which reads as null, and rows 3 and
    // 4 alternate values and nulls.
    const Variant Rows[][9] = {
        {Variant("ten chars!"), Variant(-32768), Variant(2147483647), Variant(65535), Variant(-9000000000LL),
         Variant(true), Variant(-0.125), VarFromDateTime(TDateTime(45000.123456789)), Variant("ab ")},
        {},
        {Variant("x"), Null(), Variant(-1), Null(), Variant(1LL), Null(), Variant(1e300), Null(),
         Variant("abcde")},
        {Null(), Variant(7), Null(), Variant(0), Null(), Variant(false), Null(),
         VarFromDateTime(TDateTime(-700.75)), Null()},
    };
    for (const auto& Row : Rows) {
      Append();
      for (int i = 0; i < 9; ++i)
        if (!Row[i].IsNull()) FieldByName(Names[i])->SetAsVariant(Row[i]);
      Post();
    }
  }
  // Every field of every record as text, "null" for a null, read in the state
  // the dataset is in on each record: browsing, or editing when Editing.
  std::vector<std::string> Values(bool Editing) {
    std::vector<std::string> Result;
    for (First(); !Eof(); Next()) {
      // Editing each record makes the reads go through the dataset instead of the browsed record.
      if (Editing) Edit();
      for (TField* Field : Fields())
        Result.push_back(Field->FieldName() + "=" + (Field->IsNull() ? "null" : Field->AsString()));
      if (Editing) Cancel();
    }
    return Result;
  }
};

// A browsed record's fields read their values where the record holds them; an
// edited record's go through the dataset. Both read every kind alike, nulls too.
TEST(MemDataSetFieldReads, EveryKindReadsTheSameBrowsedAsEdited) {
  TKindsDataSet DataSet;
  DataSet.Open();
  DataSet.AddRows();
  const std::vector<std::string> Browsed = DataSet.Values(false);
  EXPECT_EQ(Browsed, DataSet.Values(true));
  // 4 records of 9 fields each: 36 entries.
  ASSERT_EQ(Browsed.size(), 36u);
  EXPECT_EQ(Browsed[0], "S=ten chars!");
  EXPECT_EQ(Browsed[4], "L=-9000000000");
  // Entry 8 is the last field of row 1: C, with its blank trimmed.
  EXPECT_EQ(Browsed[8], "C=ab");
  EXPECT_EQ(Browsed[9], "S=null");
  EXPECT_EQ(Browsed[17], "C=null");
  EXPECT_EQ(Browsed[19], "SM=null");
  EXPECT_EQ(Browsed[20], "I=-1");
  EXPECT_EQ(Browsed[28], "SM=7");
  // Values leaves the dataset at Eof on the last record, so Prior moves to row 3.
  DataSet.Prior();
  EXPECT_EQ(DataSet.FieldByName("F")->AsFloat(), 1e300);
  DataSet.Last();
  // Date-times are compared after a round trip through milliseconds, so they must agree only to
  // the millisecond, negative dates included.
  EXPECT_EQ(DataSet.FieldByName("D")->AsDateTime(), MSecsToDateTime(DateTimeToMSecs(TDateTime(-700.75))));
  EXPECT_FALSE(DataSet.FieldByName("B")->AsBoolean());
  EXPECT_TRUE(DataSet.FieldByName("F")->IsNull());
  DataSet.First();
  EXPECT_EQ(DataSet.FieldByName("D")->AsDateTime(),
            MSecsToDateTime(DateTimeToMSecs(TDateTime(45000.123456789))));
  EXPECT_TRUE(DataSet.FieldByName("B")->AsBoolean());
}

// Fields kept from one open to the next find their values where the new
// layout puts them.
TEST(MemDataSetFieldReads, KeptFieldsFollowTheLayoutOfEachOpen) {
  TKindsDataSet DataSet;
  // Persistent fields S and I, created once and kept across the opens below.
  auto* S = AddField<TStringField>(DataSet, "S", 0, 10);
  auto* I = AddField<TIntegerField>(DataSet, "I");
  // Runs false, true, false, so the fields must follow the layout in both directions.
  for (bool Leading : {false, true, false}) {
    DataSet.Store().Leading = Leading;
    DataSet.Open();
    DataSet.AppendRecord({Variant("one"), Variant(1)});
    DataSet.AppendRecord({Variant("two")});
    DataSet.First();
    EXPECT_EQ(S->AsString(), "one") << Leading;
    EXPECT_EQ(I->AsInteger(), 1) << Leading;
    DataSet.Next();
    EXPECT_EQ(S->AsString(), "two") << Leading;
    EXPECT_TRUE(I->IsNull()) << Leading;
    DataSet.Close();
  }
}

// A calculated field reports a value only once the calculation set it: its flag
// byte in the calculated area says so, not the bytes behind it.
TEST(MemDataSetCalcFields, ACalculatedFieldHasAValueOnlyWhenTheCalculationGaveOne) {
  TPeopleDataSet DataSet;
  // Persistent NAME and AGE, plus a calculated NEXT_AGE kept in the calculated area.
  auto* Name = new TStringField(&DataSet);
  Name->SetFieldName("NAME");
  Name->SetSize(20);
  Name->SetDataSet(&DataSet);
  auto* Age = new TIntegerField(&DataSet);
  Age->SetFieldName("AGE");
  Age->SetDataSet(&DataSet);
  auto* Next = new TIntegerField(&DataSet);
  Next->SetFieldName("NEXT_AGE");
  Next->SetFieldKind(fkCalculated);
  Next->SetDataSet(&DataSet);
  DataSet.OnCalcFields = [&](TDataSet*) {
    // Leaves NEXT_AGE unset when AGE is null, so Bia's value stays null.
    if (!Age->IsNull()) Next->SetAsInteger(Age->AsInteger() + 1);
  };
  DataSet.Open();
  DataSet.AppendRecord({Variant("Ana"), Variant(30)});
  DataSet.AppendRecord({Variant("Bia")});
  DataSet.First();
  EXPECT_FALSE(Next->IsNull());
  EXPECT_EQ(Next->AsInteger(), 31);
  DataSet.Next();
  EXPECT_TRUE(Next->IsNull());
  DataSet.Edit();
  // During the edit, the calculated value follows the new AGE before Post, and still holds after
  // it.
  Age->SetAsInteger(40);
  EXPECT_EQ(Next->AsInteger(), 41);
  DataSet.Post();
  EXPECT_EQ(Next->AsInteger(), 41);
}

} // namespace
