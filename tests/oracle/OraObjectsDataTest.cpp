// TRefData and TTableData under a dataset: the object a REF points to as one
// record, written back into its row; the elements of VARRAYs and nested
// tables as records, fetched one at a time and written back element by
// element, deleted elements of a nested table included.

#include "dataaccess/oracle/OraObjectsData.h"
#include "dataaccess/core/MemDS.h"
#include "dataaccess/oracle/OraError.h"
#include "dataaccess/oracle/OraObjects.h"
#include "framework/base/Exceptions.h"
#include "tests/oracle/OCISessionFixture.h"

#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

// A dataset over one of the object record sources, which it owns.
class TObjectDataSet : public TMemDataSet {
public:
  // The dataset is created with no owner and takes ownership of the record source, so the TData
  // lives exactly as long as the dataset.
  explicit TObjectDataSet(std::unique_ptr<TData> Data) : TMemDataSet(nullptr) {
    SetIRecordSet(std::move(Data));
  }

  // The values of a field over every record, "<null>" for null; leaves the
  // dataset past the last record.
  std::string Values(const std::string& field) {
    // Words are joined with single spaces, so a dataset with no records yields an empty string and
    // one null record yields "<null>".
    std::string result;
    for (First(); !Eof(); Next())
      result += (result.empty() ? "" : " ") +
                (FieldByName(field)->IsNull() ? "<null>" : FieldByName(field)->AsString());
    return result;
  }
};

// Each test builds on these collection types: NUMS_T and PRICES_T are nested tables of numbers,
// PHONES_T and DAYS_T are VARRAYs limited to 3 and 5 elements, and ADDRS_T is a nested table of
// ADDR_T objects.
class OraObjectsDataTest : public ObjectSessionTest {
protected:
  void SetUp() override {
    ObjectSessionTest::SetUp();
    Exec(*FConnection, "CREATE TYPE NUMS_T AS TABLE OF NUMBER(9)");
    Exec(*FConnection, "CREATE TYPE PHONES_T AS VARRAY(3) OF VARCHAR2(8)");
    Exec(*FConnection, "CREATE TYPE PRICES_T AS TABLE OF NUMBER(10,2)");
    Exec(*FConnection, "CREATE TYPE DAYS_T AS VARRAY(5) OF DATE");
    Exec(*FConnection, "CREATE TYPE ADDR_T AS OBJECT (STREET VARCHAR2(10), NO NUMBER(5))");
    Exec(*FConnection, "CREATE TYPE ADDRS_T AS TABLE OF ADDR_T");
  }

  // Nested tables and VARRAYs both reach this overload, so both are read through a TTableData.
  static std::unique_ptr<TObjectDataSet> Over(TOraArray* table) {
    auto data = std::make_unique<TTableData>();
    data->SetTable(table);
    return std::make_unique<TObjectDataSet>(std::move(data));
  }

  // A REF gets a TRefData instead, which shows the object the REF points to as a single record.
  static std::unique_ptr<TObjectDataSet> Over(TOraRef* ref) {
    auto data = std::make_unique<TRefData>();
    data->SetRef(ref);
    return std::make_unique<TObjectDataSet>(std::move(data));
  }

  // Use this only on a dataset built by the collection overload of Over, since only that one holds
  // a TTableData.
  static TTableData& TableData(TObjectDataSet& dataSet) { return static_cast<TTableData&>(*dataSet.Data()); }

  // The values of a field as a dataset opened afresh over the table reads them.
  static std::string ReadAfresh(TOraArray* table, const std::string& field) {
    auto dataSet = Over(table);
    dataSet->Open();
    return dataSet->Values(field);
  }

  // The buffer holds VARCHAR2(10) plus the terminator. The attribute path names the element by
  // index, so "[1].STREET" is the second element's street.
  static std::string Street(TOraArray& addrs, int index) {
    char street[11] = {};
    // Starts as true so that a call which fills nothing reads as null.
    bool blank = true;
    addrs.GetAttributeValue("[" + std::to_string(index) + "].STREET", street, blank);
    return blank ? "<null>" : street;
  }
};

// The collection starts as 10, 11, 12 at indexes 0 to 2.
TEST_F(OraObjectsDataTest, AppendAfterDeletingAMiddleElementTakesANewSlot) {
  TReleased<TOraNestTable> nums(New<TOraNestTable>("NUMS_T"));
  for (int i = 0; i < 3; ++i)
    nums->SetItemAsInteger(i, 10 + i);
  auto dataSet = Over(nums.Get());
  dataSet->Open();
  // Moving to the last record fetches every element, so RecordCount then counts all three.
  dataSet->Last();
  EXPECT_EQ(dataSet->RecordCount(), 3);

  dataSet->First();
  dataSet->Next();
  // Deleting the second record (11, index 1) takes the element out of the nested table and leaves
  // a gap at index 1.
  dataSet->Delete();
  EXPECT_EQ(dataSet->RecordCount(), 2);
  EXPECT_EQ(nums->GetSize(), 2);

  dataSet->Append();
  dataSet->FieldByName("ELEMENT")->SetAsInteger(13);
  dataSet->Post();
  // The appended element goes after the highest index in use (2), into index 3. It does not reuse
  // the deleted slot 1, so 12 stays at index 2.
  EXPECT_EQ(TableData(*dataSet).FetchIndex(), 3);
  EXPECT_EQ(dataSet->RecNo(), 3);
  EXPECT_EQ(dataSet->RecordCount(), 3);
  EXPECT_EQ(nums->ItemAsInteger(2), 12);
  EXPECT_EQ(nums->ItemAsInteger(3), 13);
  EXPECT_EQ(dataSet->Values("ELEMENT"), "10 12 13");
}

// Element 1 is deleted before the dataset opens, so the fetch skips it. The second record is the
// element at index 2, and its record number is still 2.
TEST_F(OraObjectsDataTest, DeletedElementsAreSkippedAndTheOthersKeepTheirIndexes) {
  TReleased<TOraNestTable> nums(New<TOraNestTable>("NUMS_T"));
  for (int i = 0; i < 3; ++i)
    nums->SetItemAsInteger(i, 10 + i);
  nums->DeleteItem(1);
  auto dataSet = Over(nums.Get());
  dataSet->Open();
  EXPECT_EQ(dataSet->FieldByName("ELEMENT")->AsInteger(), 10);
  dataSet->Next();
  EXPECT_EQ(dataSet->FieldByName("ELEMENT")->AsInteger(), 12);
  EXPECT_EQ(TableData(*dataSet).FetchIndex(), 2);
  EXPECT_EQ(dataSet->RecNo(), 2);
  dataSet->Next();
  EXPECT_TRUE(dataSet->Eof());
  EXPECT_EQ(dataSet->RecordCount(), 2);

  // Inserting in the middle fetches nothing twice and appends to the collection.
  dataSet->Close();
  dataSet->Open();
  // Insert at the first record shows the new record before 10. The post still adds the element at
  // the end of the collection (index 3), and no element is fetched twice.
  dataSet->Insert();
  dataSet->FieldByName("ELEMENT")->SetAsInteger(9);
  dataSet->Post();
  EXPECT_EQ(dataSet->Values("ELEMENT"), "9 10 12");
  EXPECT_EQ(nums->ItemAsInteger(3), 9);
  EXPECT_EQ(nums->GetSize(), 3);
}

// A VARRAY has no gaps, so Delete is refused with a message and both the record count and the
// collection size stay at 2.
TEST_F(OraObjectsDataTest, VarrayElementsCannotBeDeleted) {
  TReleased<TOraArray> phones(New<TOraArray>("PHONES_T"));
  phones->SetItemAsString(0, "555-01");
  phones->SetItemAsString(1, "555-02");
  auto dataSet = Over(phones.Get());
  dataSet->Open();
  dataSet->Last();
  EXPECT_EQ(Raised([&] { dataSet->Delete(); }), "VARRAY elements cannot be deleted");
  EXPECT_EQ(dataSet->RecordCount(), 2);
  EXPECT_EQ(phones->GetSize(), 2);
  EXPECT_EQ(dataSet->Values("ELEMENT"), "555-01 555-02");
}

TEST_F(OraObjectsDataTest, NullElementsAndNullFieldsGoBothWays) {
  TReleased<TOraArray> phones(New<TOraArray>("PHONES_T"));
  phones->SetItemAsString(0, "555-01");
  phones->SetItemIsNull(1, true);
  auto dataSet = Over(phones.Get());
  dataSet->Open();
  EXPECT_EQ(dataSet->Values("ELEMENT"), "555-01 <null>");

  // A record appended with nothing set appends a null element at the end.
  dataSet->Append();
  dataSet->Post();
  EXPECT_EQ(phones->GetSize(), 3);
  EXPECT_TRUE(phones->ItemIsNull(2));
  EXPECT_EQ(TableData(*dataSet).FetchIndex(), 2);

  dataSet->First();
  dataSet->Edit();
  dataSet->FieldByName("ELEMENT")->Clear();
  // Before the post the field still holds the element's old value, which the post then replaces
  // with null.
  EXPECT_EQ(dataSet->FieldByName("ELEMENT")->OldValue().AsString(), "555-01");
  dataSet->Post();
  EXPECT_TRUE(phones->ItemIsNull(0));

  // Past the VARRAY's limit the append fails and the records stay as they were.
  dataSet->Append();
  EXPECT_THROW(dataSet->Post(), EOraError);
  dataSet->Cancel();
  EXPECT_EQ(dataSet->RecordCount(), 3);
  EXPECT_EQ(phones->GetSize(), 3);
}

// Each scalar kind is checked both ways: read through the ELEMENT field, then written through it.
// The cases are a non-ASCII string, a negative and a larger integer, a fraction within
// NUMBER(10,2), and a DATE with a time of day.
TEST_F(OraObjectsDataTest, ScalarElementsOfEveryKindAreReadAndWrittenThroughTheirField) {
  const TDateTime day = EncodeDateTime(1850, 6, 15, 10, 30, 5, 0);
  TReleased<TOraArray> phones(New<TOraArray>("PHONES_T"));
  TReleased<TOraNestTable> nums(New<TOraNestTable>("NUMS_T"));
  TReleased<TOraNestTable> prices(New<TOraNestTable>("PRICES_T"));
  TReleased<TOraArray> days(New<TOraArray>("DAYS_T"));
  phones->SetItemAsString(0, "ü-1");
  nums->SetItemAsInteger(0, -7);
  prices->SetItemAsFloat(0, 2.5);
  days->SetItemAsDateTime(0, day);

  // Each edit uses its own dataset. It edits the first record, posts, and destroys the dataset at
  // the end of the lambda, so the check after it reads the collection directly.
  auto edit = [](TOraArray* table, const std::function<void(TField&)>& write) {
    auto dataSet = Over(table);
    dataSet->Open();
    dataSet->Edit();
    write(*dataSet->FieldByName("ELEMENT"));
    dataSet->Post();
  };
  {
    auto dataSet = Over(phones.Get());
    dataSet->Open();
    EXPECT_EQ(dataSet->FieldByName("ELEMENT")->AsString(), "ü-1");
  }
  edit(phones.Get(), [](TField& field) { field.SetAsString("ü-2"); });
  EXPECT_EQ(phones->ItemAsString(0), "ü-2");

  {
    auto dataSet = Over(nums.Get());
    dataSet->Open();
    EXPECT_EQ(dataSet->FieldByName("ELEMENT")->AsInteger(), -7);
  }
  edit(nums.Get(), [](TField& field) { field.SetAsInteger(70000); });
  EXPECT_EQ(nums->ItemAsInteger(0), 70000);

  {
    auto dataSet = Over(prices.Get());
    dataSet->Open();
    EXPECT_EQ(dataSet->FieldByName("ELEMENT")->AsFloat(), 2.5);
  }
  edit(prices.Get(), [](TField& field) { field.SetAsFloat(-0.25); });
  EXPECT_EQ(prices->ItemAsFloat(0), -0.25);

  {
    auto dataSet = Over(days.Get());
    dataSet->Open();
    EXPECT_EQ(dataSet->FieldByName("ELEMENT")->AsDateTime(), day);
  }
  edit(days.Get(), [](TField& field) { field.SetAsDateTime(EncodeDateTime(2001, 2, 3, 4, 5, 6, 0)); });
  EXPECT_EQ(days->ItemAsDateTime(0), EncodeDateTime(2001, 2, 3, 4, 5, 6, 0));
}

// Object elements show their attributes (STREET, NO) as fields. Edits go into the element object
// inside the collection.
TEST_F(OraObjectsDataTest, ObjectElementsAreEditedInTheCollection) {
  TReleased<TOraNestTable> addrs(New<TOraNestTable>("ADDRS_T"));
  addrs->SetAttrAsString("[0].STREET", "Rua A");
  addrs->SetAttrAsInteger("[0].NO", 1);
  addrs->SetAttrAsString("[1].STREET", "Rua B");
  addrs->SetAttrAsInteger("[1].NO", 2);
  auto dataSet = Over(addrs.Get());
  dataSet->Open();
  EXPECT_EQ(dataSet->Values("STREET"), "Rua A Rua B");
  EXPECT_EQ(dataSet->Values("NO"), "1 2");

  // The last record is the element at index 1.
  dataSet->Last();
  dataSet->Edit();
  dataSet->FieldByName("STREET")->SetAsString("Rua X");
  dataSet->Post();
  EXPECT_EQ(Street(*addrs, 1), "Rua X");

  // A cancelled edit leaves the element as it was, and the next edit still
  // reaches the collection.
  dataSet->Edit();
  dataSet->FieldByName("STREET")->SetAsString("Rua Y");
  dataSet->Cancel();
  EXPECT_EQ(Street(*addrs, 1), "Rua X");
  EXPECT_EQ(dataSet->FieldByName("STREET")->AsString(), "Rua X");
  dataSet->Edit();
  dataSet->FieldByName("NO")->SetAsInteger(7);
  dataSet->Post();
  EXPECT_EQ(addrs->AttrAsInteger("[1].NO"), 7);

  // An appended record is the new element from then on.
  dataSet->Append();
  dataSet->FieldByName("STREET")->SetAsString("Rua C");
  dataSet->FieldByName("NO")->SetAsInteger(3);
  dataSet->Post();
  EXPECT_EQ(Street(*addrs, 2), "Rua C");
  EXPECT_EQ(addrs->AttrAsInteger("[2].NO"), 3);
  dataSet->Edit();
  dataSet->FieldByName("STREET")->SetAsString("Rua D");
  dataSet->Post();
  EXPECT_EQ(Street(*addrs, 2), "Rua D");

  // Deleting the first element leaves the elements at indexes 1 and 2 as the two remaining
  // records.
  dataSet->First();
  dataSet->Delete();
  EXPECT_EQ(addrs->GetSize(), 2);
  EXPECT_EQ(dataSet->Values("STREET"), "Rua X Rua D");
}

// Elements 10 to 13 and NO values 0 to 3 are filtered. Only two records of each pass the filter,
// and RecordCount counts just those.
TEST_F(OraObjectsDataTest, FiltersSeeTheElementsValues) {
  TReleased<TOraNestTable> nums(New<TOraNestTable>("NUMS_T"));
  TReleased<TOraNestTable> addrs(New<TOraNestTable>("ADDRS_T"));
  for (int i = 0; i < 4; ++i) {
    nums->SetItemAsInteger(i, 10 + i);
    addrs->SetAttrAsInteger("[" + std::to_string(i) + "].NO", i);
  }
  struct TCase {
    TOraArray* Table;
    const char* Filter;
    const char* Field;
    const char* Shown;
  };
  for (const TCase& c :
       {TCase{nums.Get(), "ELEMENT > 11", "ELEMENT", "12 13"}, TCase{addrs.Get(), "NO < 2", "NO", "0 1"}}) {
    auto dataSet = Over(c.Table);
    dataSet->SetFilter(c.Filter);
    dataSet->SetFiltered(true);
    dataSet->Open();
    EXPECT_EQ(dataSet->Values(c.Field), c.Shown) << c.Filter;
    EXPECT_EQ(dataSet->RecordCount(), 2) << c.Filter;
  }
}

// The new element is in the collection before the record's values are
// written and before the filter sees the record; a post that fails there (a
// filter handler raising for the new record, a value no NUMBER holds) takes
// the element out again. The record, still being inserted, can then be put
// right and posted: only that one element is added.
TEST_F(OraObjectsDataTest, AFailedInsertLeavesTheCollectionAsItWas) {
  // NUMBER without precision accepts a double, so infinity gets past the field and is refused by
  // the server instead of by the filter.
  Exec(*FConnection, "CREATE TYPE REALS_T AS TABLE OF NUMBER");
  struct TCase {
    const char* Name;
    const char* Type;
    const char* Field;          // shown and filtered on
    void (*Fill)(TOraArray&);   // the elements before
    void (*SetBad)(TDataSet&);  // values the post fails with
    void (*SetGood)(TDataSet&); // then changed to these
    const char* Before;
    const char* After;
    int ErrorCode; // of the server's refusal; 0: refused by the filter
  };
  // Cases with ErrorCode 0 post a value of "99" in the filtered field, which makes the handler
  // raise. The REALS_T case posts infinity and fails at the server.
  const TCase cases[] = {
      {"nested table refused by the filter", "NUMS_T", "ELEMENT",
       [](TOraArray& t) {
         t.SetItemAsInteger(0, 10);
         t.SetItemAsInteger(1, 20);
       },
       [](TDataSet& d) { d.FieldByName("ELEMENT")->SetAsInteger(99); },
       [](TDataSet& d) { d.FieldByName("ELEMENT")->SetAsInteger(30); }, "10 20", "10 20 30", 0},
      {"nested table refused by the server", "REALS_T", "ELEMENT",
       [](TOraArray& t) {
         t.SetItemAsFloat(0, 10);
         t.SetItemAsFloat(1, 20);
       },
       [](TDataSet& d) { d.FieldByName("ELEMENT")->SetAsFloat(std::numeric_limits<double>::infinity()); },
       [](TDataSet& d) { d.FieldByName("ELEMENT")->SetAsFloat(30); }, "10 20", "10 20 30", 1426},
      // An element left behind would take the last place the limit allows.
      {"VARRAY one short of its limit", "PHONES_T", "ELEMENT",
       [](TOraArray& t) {
         t.SetItemAsString(0, "555-01");
         t.SetItemAsString(1, "555-02");
       },
       [](TDataSet& d) { d.FieldByName("ELEMENT")->SetAsString("99"); },
       [](TDataSet& d) { d.FieldByName("ELEMENT")->SetAsString("555-03"); }, "555-01 555-02",
       "555-01 555-02 555-03", 0},
      // The record's object keeps what was set before the failure.
      {"object elements", "ADDRS_T", "NO",
       [](TOraArray& t) {
         t.SetAttrAsInteger("[0].NO", 1);
         t.SetAttrAsInteger("[1].NO", 2);
       },
       [](TDataSet& d) {
         d.FieldByName("STREET")->SetAsString("Rua C");
         d.FieldByName("NO")->SetAsInteger(99);
       },
       [](TDataSet& d) { d.FieldByName("NO")->SetAsInteger(3); }, "1 2", "1 2 3", 0},
      // A null collection stays null, not empty.
      {"null collection", "NUMS_T", "ELEMENT", [](TOraArray& t) { t.AllocObject(); },
       [](TDataSet& d) { d.FieldByName("ELEMENT")->SetAsInteger(99); },
       [](TDataSet& d) { d.FieldByName("ELEMENT")->SetAsInteger(30); }, "", "30", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // PHONES_T is the only VARRAY among the cases; every other type is built as a nested table.
    TReleased<TOraArray> table(std::string(c.Type) == "PHONES_T" ? New<TOraArray>(c.Type)
                                                                 : New<TOraNestTable>(c.Type));
    c.Fill(*table);
    // Size and nullness are taken before the failed post, so the checks after it can show the
    // collection is exactly as it was.
    const int size = table->GetSize();
    const bool wasNull = table->GetIsNull();
    auto dataSet = Over(table.Get());
    const std::string field = c.Field;
    // The handler raises instead of clearing Accept, so the post itself fails while the new
    // element is already in the collection.
    dataSet->SetOnFilterRecord([field](TDataSet* data, bool&) {
      if (data->FieldByName(field)->AsString() == "99") DatabaseError("refused");
    });
    dataSet->SetFiltered(true);
    dataSet->Open();

    dataSet->Append();
    c.SetBad(*dataSet);
    if (c.ErrorCode != 0)
      EXPECT_EQ(ErrorNumberOf([&] { dataSet->Post(); }), c.ErrorCode);
    else
      EXPECT_EQ(Raised([&] { dataSet->Post(); }), "refused");
    // The failed post leaves the record in insert mode, so SetGood can change it and post again
    // without calling Append.
    EXPECT_EQ(dataSet->State(), dsInsert);
    EXPECT_EQ(table->GetSize(), size);
    EXPECT_EQ(table->GetIsNull(), wasNull);
    EXPECT_EQ(ReadAfresh(table.Get(), c.Field), c.Before);

    c.SetGood(*dataSet);
    dataSet->Post();
    // The element that finally lands takes the index right after the old last one; with two
    // elements before, that is index 2.
    EXPECT_EQ(TableData(*dataSet).FetchIndex(), size);
    EXPECT_EQ(table->GetSize(), size + 1);
    EXPECT_EQ(dataSet->RecordCount(), size + 1);
    EXPECT_EQ(dataSet->Values(c.Field), c.After);
    EXPECT_EQ(ReadAfresh(table.Get(), c.Field), c.After);
    // SetGood changes only NO, so the STREET set before the failure must survive the failed post
    // and reach the new element.
    if (std::string(c.Type) == "ADDRS_T") {
      EXPECT_EQ(Street(*table, size), "Rua C");
    }
  }
}

// A failed insert cancelled: the next one takes the place it would have had.
TEST_F(OraObjectsDataTest, ACancelledFailedInsertLeavesNothingBehind) {
  TReleased<TOraNestTable> addrs(New<TOraNestTable>("ADDRS_T"));
  addrs->SetAttrAsString("[0].STREET", "Rua A");
  auto dataSet = Over(addrs.Get());
  dataSet->SetOnFilterRecord([](TDataSet* data, bool&) {
    if (data->FieldByName("STREET")->AsString() == "Rua X") DatabaseError("refused");
  });
  dataSet->SetFiltered(true);
  dataSet->Open();
  dataSet->Append();
  dataSet->FieldByName("STREET")->SetAsString("Rua X");
  EXPECT_EQ(Raised([&] { dataSet->Post(); }), "refused");
  dataSet->Cancel();
  EXPECT_EQ(addrs->GetSize(), 1);
  EXPECT_EQ(dataSet->Values("STREET"), "Rua A");

  dataSet->Append();
  dataSet->FieldByName("STREET")->SetAsString("Rua B");
  dataSet->Post();
  EXPECT_EQ(Street(*addrs, 1), "Rua B");
  EXPECT_EQ(dataSet->Values("STREET"), "Rua A Rua B");
  dataSet->Close();
  // Once the dataset is closed, the collection is the element object's only holder.
  EXPECT_EQ(addrs->AttrAsObject("[1]")->RefCount(), 1) << "the store let the element go";
}

// A collection that was never given an element has no instance. Opening it shows no records and
// does not create one.
TEST_F(OraObjectsDataTest, CollectionWithoutInstanceHasNoRecords) {
  TReleased<TOraNestTable> nums(New<TOraNestTable>("NUMS_T"));
  auto dataSet = Over(nums.Get());
  dataSet->Open();
  EXPECT_TRUE(dataSet->Eof());
  EXPECT_EQ(dataSet->RecordCount(), 0);
  EXPECT_EQ(nums->Instance(), nullptr);
}

// TTableData is used directly with one record fetched. Destroying it while open must drop its hold
// on both the element object and the collection.
TEST_F(OraObjectsDataTest, TableDataDestroyedOpenLetsItsElementObjectsGo) {
  TReleased<TOraNestTable> addrs(New<TOraNestTable>("ADDRS_T"));
  addrs->SetAttrAsString("[0].STREET", "Rua A");
  {
    TTableData data;
    data.SetTable(addrs.Get());
    data.Open();
    TRecBuf record(data);
    data.GetNextRecord(record.Get());
    EXPECT_FALSE(data.GetEOF());
  }
  EXPECT_EQ(addrs->AttrAsObject("[0]")->RefCount(), 1);
  EXPECT_EQ(addrs->RefCount(), 1);
}

// PETS is an object table with one row, Rex aged 3, committed so the other connection can see it.
class OraRefDataTest : public OraObjectsDataTest {
protected:
  void SetUp() override {
    OraObjectsDataTest::SetUp();
    Exec(*FConnection, "CREATE TYPE PET_T AS OBJECT (NAME VARCHAR2(10), AGE NUMBER(3))");
    Exec(*FConnection, "CREATE TABLE PETS OF PET_T");
    Exec(*FConnection, "INSERT INTO PETS VALUES (PET_T('Rex', 3))");
    FConnection->Commit();
    // The type taken here is released in TearDown before the base TearDown runs.
    FType = GetOraType(SvcCtx(), "PET_T");
  }

  void TearDown() override {
    FType->Release();
    OraObjectsDataTest::TearDown();
  }

  // The new REF is null until FetchRef fills it, and it is bound to the fixture's service context.
  TOraRef* NewRef() {
    auto* ref = new TOraRef(FType);
    ref->SetSvcCtx(SvcCtx());
    return ref;
  }

  TOraRef* RefToRex() {
    TOraRef* ref = NewRef();
    FetchRef(*FConnection, "SELECT REF(p) FROM PETS p", *ref);
    return ref;
  }

  TOraType* FType = nullptr;
};

// The other connection sees only committed data, so each change is checked after Commit.
TEST_F(OraRefDataTest, EditedObjectIsWrittenIntoItsRow) {
  TOCIConnection& other = Connected();
  TReleased<TOraRef> ref(RefToRex());
  auto dataSet = Over(ref.Get());
  dataSet->Open();
  EXPECT_EQ(dataSet->RecordCount(), 1);
  EXPECT_EQ(dataSet->FieldByName("NAME")->AsString(), "Rex");
  EXPECT_EQ(dataSet->FieldByName("AGE")->AsInteger(), 3);

  dataSet->Edit();
  dataSet->FieldByName("NAME")->SetAsString("Rexy");
  dataSet->Post();
  FConnection->Commit();
  EXPECT_EQ(Answer(other, "SELECT NAME FROM PETS"), "Rexy");

  // A cancelled edit gives the object its values back, and the next edit is
  // still written.
  dataSet->Edit();
  dataSet->FieldByName("AGE")->SetAsInteger(4);
  dataSet->Cancel();
  EXPECT_EQ(dataSet->FieldByName("AGE")->AsInteger(), 3);
  dataSet->Edit();
  dataSet->FieldByName("NAME")->SetAsString("Max");
  dataSet->Post();
  FConnection->Commit();
  EXPECT_EQ(Answer(other, "SELECT NAME FROM PETS"), "Max");
  EXPECT_EQ(Answer(other, "SELECT AGE FROM PETS"), "3");

  // A REF gives exactly one record: Next reaches Eof and Prior returns to it.
  dataSet->Next();
  EXPECT_TRUE(dataSet->Eof());
  dataSet->Prior();
  EXPECT_EQ(dataSet->FieldByName("NAME")->AsString(), "Max");
  EXPECT_EQ(dataSet->RecordCount(), 1);
}

// Both a REF that was never fetched and a REF to a deleted row open with no records.
TEST_F(OraRefDataTest, RefShowingNoObjectGivesNoRecord) {
  TReleased<TOraRef> null(NewRef());
  TReleased<TOraRef> gone(RefToRex());
  // The row is deleted on the same connection, so the pin sees it gone without a commit.
  Exec(*FConnection, "DELETE FROM PETS");
  for (TOraRef* ref : {null.Get(), gone.Get()}) {
    auto dataSet = Over(ref);
    dataSet->Open();
    EXPECT_TRUE(dataSet->Eof());
    EXPECT_EQ(dataSet->RecordCount(), 0);
  }
}

TEST_F(OraRefDataTest, OpeningWithoutARefIsRefused) {
  // The TRefData is given no REF, so Open is refused with a message.
  TObjectDataSet dataSet(std::make_unique<TRefData>());
  EXPECT_EQ(Raised([&] { dataSet.Open(); }), "Reference is not defined");
}

} // namespace
