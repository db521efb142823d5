// TOraObject, TOraArray and TOraNestTable over the emulator's instances and
// collections: attribute paths, the record store's forms, element access,
// and children that outlive what they were taken from.

#include "dataaccess/oracle/OraObjects.h"
#include "framework/base/Exceptions.h"
#include "tests/oracle/OCISessionFixture.h"

#include <cstring>
#include <functional>

namespace {

// Each test declares the same types: PERSON_T holds a text, a number, a date, an embedded ADDR_T,
// a VARRAY of texts, a nested table of ADDR_T and a REF to its own type. NUMS_T and DAYS_T are
// collections of plain numbers and dates for the element tests.
class OraObjectsValueTest : public ObjectSessionTest {
protected:
  void SetUp() override {
    ObjectSessionTest::SetUp();
    Exec(*FConnection, "CREATE TYPE ADDR_T AS OBJECT (STREET VARCHAR2(10), NO NUMBER(5))");
    Exec(*FConnection, "CREATE TYPE PHONES_T AS VARRAY(10) OF VARCHAR2(20)");
    Exec(*FConnection, "CREATE TYPE ADDRS_T AS TABLE OF ADDR_T");
    // PERSON_T names ADDR_T, PHONES_T and ADDRS_T, so it has to be created after all three.
    Exec(*FConnection, "CREATE TYPE PERSON_T AS OBJECT (NAME VARCHAR2(6), SALARY NUMBER(10,2), BORN DATE, "
                       "HOME ADDR_T, PHONES PHONES_T, PLACES ADDRS_T, BOSS REF PERSON_T)");
    Exec(*FConnection, "CREATE TYPE NUMS_T AS TABLE OF NUMBER(9)");
    Exec(*FConnection, "CREATE TYPE DAYS_T AS VARRAY(5) OF DATE");
  }
};

// Each record form goes in and comes back byte for byte. Numbers and dates travel as doubles, with
// the date counted in milliseconds. NUMBER(5) travels as a 32-bit integer, and text travels
// zero-terminated.
TEST_F(OraObjectsValueTest, RecordFormsGoInAndComeBack) {
  TReleased<TOraObject> person(New("PERSON_T"));
  const double born = DateTimeToMSecs(EncodeDateTime(1850, 6, 15, 10, 30, 5, 0));
  const std::int32_t no = -42;
  const double salary = 1234.5;

  struct TCase {
    const char* Path;
    const void* Source;
    std::size_t Size;
  };
  // Text sizes count the terminating zero: "Rua A" is 5 bytes plus 1, making 6, and "555-0101" is
  // 8 plus 1, making 9. "home.no" shows that path names match whatever their case.
  const TCase cases[] = {
      {"SALARY", &salary, sizeof salary}, {"BORN", &born, sizeof born}, {"home.no", &no, sizeof no},
      {"HOME.STREET", "Rua A", 6},        {"PHONES[2]", "555-0101", 9},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    person->SetAttributeValue(c.Path, c.Source);
    // The buffer has 8 spare bytes filled with 0x7f, but only the first c.Size bytes are compared.
    std::vector<char> dest(c.Size + 8, '\x7f');
    bool blank = true;
    person->GetAttributeValue(c.Path, dest.data(), blank);
    EXPECT_FALSE(blank);
    EXPECT_EQ(std::memcmp(dest.data(), c.Source, c.Size), 0);

    // A null source makes the attribute null, and the read after it needs no destination to report
    // blank.
    person->SetAttributeValue(c.Path, nullptr);
    person->GetAttributeValue(c.Path, nullptr, blank);
    EXPECT_TRUE(blank);
  }
  // Nulling each attribute again does not make the object itself null once the writes have marked
  // it not null.
  EXPECT_FALSE(person->GetIsNull());
}

TEST_F(OraObjectsValueTest, TextIntoTheRecordIsCutAtAWholeCharacter) {
  TReleased<TOraObject> person(New("PERSON_T"));
  // NAME holds 6 bytes; the seventh is the second byte of "é".
  person->SetAttrAsString("NAME", "abcdeé");
  char dest[7];
  std::memset(dest, 'x', sizeof dest);
  bool blank = true;
  person->GetAttributeValue("NAME", dest, blank);
  // The 6 bytes of NAME would end inside "é", so the cut backs off to the 5 bytes of "abcde". The
  // zero written after them ends the text, even though dest was filled with 'x'.
  EXPECT_STREQ(dest, "abcde");
}

// Each moment carries a time of day, and the three lie on both sides of day zero. The time has to
// survive both the TDateTime form and the client's OCIDate.
TEST_F(OraObjectsValueTest, DatesKeepTheirTimeOnBothSidesOfDayZero) {
  TReleased<TOraObject> person(New("PERSON_T"));
  for (const TDateTime when :
       {EncodeDateTime(1850, 6, 15, 10, 30, 5, 0), EncodeDateTime(2024, 2, 29, 23, 59, 59, 0),
        EncodeDateTime(1899, 12, 29, 6, 0, 0, 0)}) {
    person->SetAttrAsDateTime("BORN", when);
    EXPECT_EQ(person->AttrAsDateTime("BORN"), when);
    const OCIDate date = person->AttrAsOCIDate("BORN");
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(when, year, month, day, hour, minute, second, msec);
    EXPECT_EQ(date.OCIDateYYYY, year);
    EXPECT_EQ(date.OCIDateTime.OCITimeHH, hour);
  }
  // Milliseconds from the record store are rounded, halves to even, and the
  // client's date then keeps whole seconds.
  const double msecs = DateTimeToMSecs(EncodeDateTime(2001, 1, 1, 0, 0, 1, 0)) + 0.5;
  // Whole seconds give a millisecond count N that is a multiple of 1000, so it is even. N + 0.5
  // therefore rounds down to N, and the date read back is exactly 00:00:01.
  person->SetAttributeValue("BORN", &msecs);
  EXPECT_EQ(person->AttrAsDateTime("BORN"), EncodeDateTime(2001, 1, 1, 0, 0, 1, 0));
}

TEST_F(OraObjectsValueTest, ReadingPastTheEndIsNullAndWritingThereAppendsNulls) {
  TReleased<TOraObject> person(New("PERSON_T"));
  for (int i = 0; i < 3; ++i)
    person->SetAttrAsString("PHONES[" + std::to_string(i) + "]", "p" + std::to_string(i));
  // Reading index 5 of a 3-element array answers null without growing the array, as the size check
  // after it shows.
  EXPECT_TRUE(person->AttrIsNull("PHONES[5]"));
  // AttrAsObject returns a child that the parent keeps. The test takes no reference of its own and
  // releases none.
  auto* phones = static_cast<TOraArray*>(person->AttrAsObject("PHONES"));
  EXPECT_EQ(phones->GetSize(), 3);

  // A write at index 5 appends indices 3 and 4 as nulls, so 3 elements become 6, and the child
  // sees the new size.
  person->SetAttrAsString("PHONES[5]", "p5");
  EXPECT_EQ(phones->GetSize(), 6);
  EXPECT_TRUE(phones->ItemIsNull(3));
  EXPECT_TRUE(phones->ItemIsNull(4));
  EXPECT_EQ(phones->ItemAsString(2), "p2");
  EXPECT_EQ(phones->ItemAsString(5), "p5");
}

TEST_F(OraObjectsValueTest, WritingInsideANullEmbeddedObjectMarksTheWayNotNull) {
  TReleased<TOraObject> person(New("PERSON_T"));
  // CheckAlloc gives the object an instance, and a fresh instance is null, with HOME null as well.
  person->CheckAlloc();
  EXPECT_TRUE(person->GetIsNull());
  EXPECT_TRUE(person->AttrIsNull("HOME"));
  // A write inside the null embedded object marks HOME and the person not null. HOME.NO, which was
  // not written, stays null.
  person->SetAttrAsString("HOME.STREET", "Rua B");
  EXPECT_FALSE(person->AttrIsNull("HOME"));
  EXPECT_FALSE(person->GetIsNull());
  EXPECT_TRUE(person->AttrIsNull("HOME.NO"));

  // The embedded object's child sees the same value.
  TOraObject* home = person->AttrAsObject("HOME");
  // Any spelling of the name yields the same child, and writes through it land in the parent's
  // value.
  EXPECT_EQ(home, person->AttrAsObject("home"));
  EXPECT_FALSE(home->GetIsNull());
  home->SetAttrAsInteger("NO", 7);
  EXPECT_EQ(person->AttrAsInteger("HOME.NO"), 7);

  // So does a write through the children of a null object.
  TReleased<TOraObject> other(New("PERSON_T"));
  // The element child is reached while the whole person is still null.
  TOraObject* place = static_cast<TOraArray*>(other->AttrAsObject("PLACES"))->AttrAsObject("[1]");
  EXPECT_TRUE(other->GetIsNull());
  // A write through the grandchild marks every level above it not null: the person, the PLACES
  // table and element 1.
  place->SetAttrAsString("STREET", "Rua E");
  EXPECT_FALSE(other->GetIsNull());
  EXPECT_FALSE(other->AttrIsNull("PLACES"));
  EXPECT_FALSE(other->AttrIsNull("PLACES[1]"));
  EXPECT_NE(other->AttrAsOCIString("PLACES[1].STREET"), nullptr);
}

// Asking for the size of an array that was never allocated answers 0 and gives it no instance.
TEST_F(OraObjectsValueTest, ArrayNeverAllocatedHasNoElementsAndStaysUnallocated) {
  TReleased<TOraArray> phones(New<TOraArray>("PHONES_T"));
  EXPECT_EQ(phones->GetSize(), 0);
  EXPECT_EQ(phones->Instance(), nullptr);
  EXPECT_TRUE(phones->GetIsNull());
}

TEST_F(OraObjectsValueTest, ElementsOfEveryKindRoundTrip) {
  TReleased<TOraNestTable> nums(New<TOraNestTable>("NUMS_T"));
  // Writing index 2 of an empty nested table grows it to 3. Element 1 is null and reads as integer
  // 0.
  nums->SetItemAsInteger(2, -7);
  nums->SetItemAsFloat(0, 2.5);
  EXPECT_EQ(nums->GetSize(), 3);
  EXPECT_TRUE(nums->ItemIsNull(1));
  EXPECT_EQ(nums->ItemAsInteger(1), 0);
  EXPECT_EQ(nums->ItemAsInteger(2), -7);
  EXPECT_EQ(nums->ItemAsFloat(0), 2.5);
  // An index past the end read by item number is not null, unlike PHONES[5] read by path earlier.
  EXPECT_FALSE(nums->ItemIsNull(9)); // no such element
  EXPECT_FALSE(nums->GetIsNull());
  nums->SetItemIsNull(2, true);
  EXPECT_TRUE(nums->ItemIsNull(2));

  TReleased<TOraArray> days(New<TOraArray>("DAYS_T"));
  // SetSize(2) makes two null elements. AppendItem then returns the index of the new element, 2.
  days->SetSize(2);
  EXPECT_EQ(days->GetSize(), 2);
  EXPECT_TRUE(days->ItemIsNull(0));
  days->SetItemAsDateTime(1, EncodeDateTime(1777, 7, 7, 7, 7, 7, 0));
  EXPECT_EQ(days->ItemAsDateTime(1), EncodeDateTime(1777, 7, 7, 7, 7, 7, 0));
  EXPECT_EQ(days->AppendItem(), 2);
  EXPECT_TRUE(days->ItemIsNull(2));

  TReleased<TOraArray> phones(New<TOraArray>("PHONES_T"));
  phones->SetItemAsString(0, "ü-1");
  EXPECT_EQ(phones->ItemAsString(0), "ü-1");
}

TEST_F(OraObjectsValueTest, ObjectElementsAreReachedByPathAndAsChildren) {
  TReleased<TOraNestTable> addrs(New<TOraNestTable>("ADDRS_T"));
  // The path write creates elements 0 and 1 and leaves element 0 null.
  addrs->SetAttrAsString("[1].STREET", "Rua C");
  EXPECT_EQ(addrs->GetSize(), 2);
  EXPECT_TRUE(addrs->ItemIsNull(0));
  EXPECT_TRUE(addrs->AttrIsNull("[0].STREET"));

  TOraObject* second = addrs->AttrAsObject("[1]");
  EXPECT_EQ(second, addrs->AttrAsObject("[1]"));
  second->SetAttrAsInteger("NO", 12);
  EXPECT_EQ(addrs->AttrAsInteger("[1].NO"), 12);
  EXPECT_EQ(addrs->AppendItem(), 2);

  TReleased<TOraObject> addr(New("ADDR_T"));
  addr->SetAttrAsString("STREET", "Rua D");
  // Writing index 4 of a 3-element table fills index 3 with a null, which makes 5 elements. The
  // element takes the value of addr, so its STREET reads back as "Rua D".
  addrs->SetItemAsObject(4, addr.Get());
  EXPECT_EQ(addrs->GetSize(), 5);
  EXPECT_TRUE(addrs->ItemIsNull(3));
  // STREET is VARCHAR2(10), so 11 bytes hold its longest text and the terminating zero.
  char street[11];
  bool blank = true;
  addrs->GetAttributeValue("[4].STREET", street, blank);
  EXPECT_FALSE(blank);
  EXPECT_STREQ(street, "Rua D");
}

TEST_F(OraObjectsValueTest, AppendAfterADeleteTakesANewSlot) {
  TReleased<TOraNestTable> nums(New<TOraNestTable>("NUMS_T"));
  for (int i = 0; i < 3; ++i)
    nums->SetItemAsInteger(i, 10 + i);
  // After deleting index 1, the size counts 2 elements, but AppendItem returns 3: a deleted index
  // is not given out again. Writing 4 and [5] then leaves indices 0, 2, 3, 4 and 5, a size of 5.
  nums->DeleteItem(1);
  EXPECT_EQ(nums->GetSize(), 2);
  EXPECT_EQ(nums->AppendItem(), 3);
  EXPECT_EQ(nums->ItemAsInteger(2), 12);
  nums->SetItemAsInteger(4, 14);
  nums->SetAttrAsInteger("[5]", 15);
  EXPECT_EQ(nums->ItemAsInteger(2), 12);
  EXPECT_EQ(nums->ItemAsInteger(4), 14);
  EXPECT_EQ(nums->ItemAsInteger(5), 15);
  EXPECT_EQ(nums->GetSize(), 5);
}

TEST_F(OraObjectsValueTest, BadPathsAreRefusedBeforeAnythingIsTouched) {
  // "HOME" followed by eleven ".NO" gives a path of 12 names, and every case below refuses it.
  std::string twelve = "HOME";
  for (int i = 1; i < 12; ++i)
    twelve += ".NO";
  TReleased<TOraObject> person(New("PERSON_T"));
  TReleased<TOraNestTable> nums(New<TOraNestTable>("NUMS_T"));
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"12 names", [&] { person->SetAttrAsInteger(twelve, 1); }},
      {"12 names, null", [&] { person->SetAttributeValue(twelve, nullptr); }},
      {"[x] read", [&] { nums->AttrIsNull("[x]"); }},
      {"[x] write", [&] { nums->SetAttrAsInteger("[x]", 1); }},
      {"[-1] read", [&] { nums->AttrAsInteger("[-1]"); }},
      {"[-1] write", [&] { nums->SetItemAsInteger(-1, 1); }},
      {"too large", [&] { nums->SetAttrAsInteger("[2147483648]", 1); }},
      {"no ]", [&] { nums->AttrIsNull("[1"); }},
      {"empty name", [&] { person->AttrIsNull("HOME..NO"); }},
  };
  for (const auto& [name, fn] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Raised(fn), "Invalid attribute name");
  }
  // No instance exists after any refusal, so each bad path is rejected before the object is
  // allocated.
  EXPECT_EQ(person->Instance(), nullptr);
  EXPECT_EQ(nums->Instance(), nullptr);
}

TEST_F(OraObjectsValueTest, WrongKindsAreRefusedWithTheirMessages) {
  TReleased<TOraObject> person(New("PERSON_T"));
  TReleased<TOraArray> phones(New<TOraArray>("PHONES_T"));
  const std::vector<std::pair<std::string, std::function<void()>>> conversions = {
      {"Cannot convert type to OCIDate", [&] { person->AttrAsOCIDate("NAME"); }},
      {"Cannot convert type to OCINumber", [&] { person->SetAttrAsInteger("BORN", 1); }},
      {"Cannot convert type to OCIString", [&] { person->AttrAsOCIString("SALARY"); }},
      {"Cannot convert type to Object", [&] { person->AttrAsObject("NAME"); }},
      {"Cannot convert type to Lob", [&] { person->AttrAsLob("NAME"); }},
      {"Cannot convert type to Integer", [&] { phones->ItemAsInteger(0); }},
      {"Cannot convert type to Float", [&] { phones->SetItemAsFloat(0, 1); }},
      {"Cannot convert type to Date", [&] { phones->ItemAsDateTime(0); }},
      {"Cannot convert type to Object", [&] { phones->SetItemAsObject(0, person.Get()); }},
  };
  // Kind mismatches raise EConvertError. Each message names the form asked for, not the
  // attribute's type.
  for (const auto& [message, fn] : conversions) {
    SCOPED_TRACE(message);
    EXPECT_EQ(Raised<EConvertError>(fn), message);
  }

  const std::int32_t value = 1;
  TReleased<TOraArray> untyped(new TOraArray);
  TReleased<TOraArray> wrongType(New<TOraArray>("PERSON_T"));
  TReleased<TOraNestTable> notTable(New<TOraNestTable>("PHONES_T"));
  TReleased<TOraObject> noSession(New("PERSON_T"));
  noSession->SetSvcCtx(nullptr);
  // A REF or an embedded object cannot be set from a record value. Allocation needs a type of the
  // matching collection kind and a service context.
  const std::vector<std::pair<std::string, std::function<void()>>> plain = {
      {"Unknown data type", [&] { person->SetAttributeValue("BOSS", &value); }},
      {"Unknown data type", [&] { person->SetAttributeValue("HOME", &value); }},
      {"Comlex attribute is not supported", [&] { person->AttrAsObject("HOME.STREET"); }},
      {"Type of object must be defined", [&] { untyped->AllocObject(); }},
      {"Type of object must be Array", [&] { wrongType->AllocObject(); }},
      {"Type of object must be Table", [&] { notTable->AllocObject(); }},
      {"OCISvcCtx is not defined", [&] { noSession->AllocObject(); }},
  };
  for (const auto& [message, fn] : plain) {
    SCOPED_TRACE(message);
    EXPECT_EQ(Raised(fn), message);
  }
}

TEST_F(OraObjectsValueTest, HeldChildIsLetGoWhenItsParentsInstanceGoes) {
  TReleased<TOraType> addr(GetOraType(SvcCtx(), "ADDR_T"));
  // Each ending takes away the person's instance by another way. The last one destroys the person
  // and sets the pointer to null, so the loop does not release it twice.
  const std::vector<std::pair<const char*, std::function<void(TOraObject*&)>>> endings = {
      {"FreeObject", [](TOraObject*& person) { person->FreeObject(); }},
      {"SetInstance", [](TOraObject*& person) { person->SetInstance(nullptr); }},
      {"SetOraType", [&](TOraObject*& person) { person->SetOraType(addr.Get()); }},
      {"destruction",
       [](TOraObject*& person) {
         person->Release();
         person = nullptr;
       }},
  };
  for (const auto& [name, end] : endings) {
    SCOPED_TRACE(name);
    TOraObject* person = New("PERSON_T");
    person->SetAttrAsInteger("HOME.NO", 3);
    person->SetAttrAsInteger("PLACES[0].NO", 4);
    // Each child gets an AddRef that TReleased gives back, so the test holds a reference that
    // outlives the parent's instance.
    TReleased<TOraObject> home(person->AttrAsObject("HOME"));
    home->AddRef();
    TReleased<TOraArray> places(static_cast<TOraArray*>(person->AttrAsObject("PLACES")));
    places->AddRef();
    TReleased<TOraObject> first(places->AttrAsObject("[0]"));
    first->AddRef();
    EXPECT_EQ(first->AttrAsInteger("NO"), 4);
    EXPECT_EQ(home->AttrAsInteger("NO"), 3);

    end(person);
    // Each held child ends up with no owner, no instance and a null value. Reading from it raises
    // "Object is not allocated" rather than reaching freed memory.
    for (TOraObject* child : {home.Get(), static_cast<TOraObject*>(places.Get()), first.Get()}) {
      EXPECT_EQ(child->Owner(), nullptr);
      EXPECT_EQ(child->Instance(), nullptr);
      EXPECT_TRUE(child->GetIsNull());
      EXPECT_EQ(Raised([&] { child->AttrIsNull("NO"); }), "Object is not allocated");
    }
    EXPECT_EQ(places->GetSize(), 0);
    if (person != nullptr) person->Release();
  }
}

TEST_F(OraObjectsValueTest, HeldChildArraySeesWhatAssignCopiedIn) {
  TReleased<TOraObject> target(New("PERSON_T"));
  target->SetAttrAsString("PHONES[0]", "old");
  TOraArray* phones = static_cast<TOraArray*>(target->AttrAsObject("PHONES"));
  TReleased<TOraObject> source(New("PERSON_T"));
  source->SetAttrAsString("PHONES[1]", "new");
  source->SetAttrAsString("NAME", "Ana");

  // Assign copies the source's value into the target. The held PHONES child stays the same object
  // and sees the copied array: index 0 is null and index 1 is "new".
  target->Assign(source.Get());
  EXPECT_EQ(phones, target->AttrAsObject("PHONES"));
  EXPECT_EQ(phones->GetSize(), 2);
  EXPECT_TRUE(phones->ItemIsNull(0));
  EXPECT_EQ(phones->ItemAsString(1), "new");

  TReleased<TOraArray> copy(New<TOraArray>("PHONES_T"));
  // Assign on a lone array copies the elements of the held child into an array of its own.
  copy->Assign(phones);
  EXPECT_FALSE(copy->GetIsNull());
  EXPECT_EQ(copy->ItemAsString(1), "new");
}

} // namespace
