// Collections in the client's object cache: nested tables with deleted
// slots, the VARRAY limit, null elements of each kind, and element memory
// that stays where it is.

#include "ObjectFixture.h"

namespace {

// Fixture whose helpers wrap the collection calls on the fixture's FEnv and FError.
class CollectionTest : public ObjectTest {
protected:
  OCIColl* NewCollection(const std::string& type) {
    // Instances are made with the named-collection typecode and cast to OCIColl.
    return static_cast<OCIColl*>(New(type, OCI_TYPECODE_NAMEDCOLLECTION));
  }
  sword Append(OCIColl* coll, int value) {
    const OCINumber number = Number(value);
    const OCIInd notNull = OCI_IND_NOTNULL;
    // Appends a number with an explicit NOTNULL indicator.
    return OCICollAppend(FEnv, FError, &number, &notNull, coll);
  }
  // OCICollSize counts every slot, deleted ones included, while OCITableSize counts only present
  // elements. Both start at -1 so a failed call shows in the pair.
  std::pair<sb4, sb4> Sizes(const OCIColl* coll) {
    sb4 all = -1, present = -1;
    EXPECT_EQ(OCICollSize(FEnv, FError, coll, &all), OCI_SUCCESS);
    EXPECT_EQ(OCITableSize(FEnv, FError, coll, &present), OCI_SUCCESS);
    return {all, present};
  }
  // The indexes OCITableNext walks from -1.
  std::vector<sb4> Walk(const OCIColl* coll) {
    std::vector<sb4> indexes;
    // Starting from -1 makes the first call return the first existing index. The loop ends on a
    // non-success status or when exists comes back false.
    sb4 index = -1;
    boolean exists = 1;
    while (OCITableNext(FEnv, FError, index, coll, &index, &exists) == OCI_SUCCESS && exists)
      indexes.push_back(index);
    return indexes;
  }
};

// Deleting index 1 of {10, 20, 30} leaves 3 slots with 2 present. An append then goes to a new
// index 3, not into the hole, and element 2 keeps its address.
TEST_F(CollectionTest, ADeletedElementKeepsItsSlot) {
  OCIColl* numbers = NewCollection("NUMS_T");
  for (int value : {10, 20, 30})
    ASSERT_EQ(Append(numbers, value), OCI_SUCCESS) << ErrorText();
  // Kept to prove that later appends do not move the element.
  void* third = Element(numbers, 2);

  ASSERT_EQ(OCITableDelete(FEnv, FError, 1, numbers), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Sizes(numbers), std::make_pair(3, 2));
  EXPECT_EQ(Element(numbers, 1), nullptr);
  EXPECT_EQ(Walk(numbers), (std::vector<sb4>{0, 2}));

  ASSERT_EQ(Append(numbers, 40), OCI_SUCCESS);
  EXPECT_EQ(Sizes(numbers), std::make_pair(4, 3));
  EXPECT_EQ(Integer(Element(numbers, 3)), 40);
  EXPECT_EQ(Element(numbers, 2), third);
  EXPECT_EQ(Integer(third), 30);

  // Index 1 is already deleted, 4 is past the last slot (3), and -1 is negative; each gives 22160.
  for (sb4 gone : {1, 4, -1}) {
    SCOPED_TRACE(gone);
    EXPECT_EQ(OCITableDelete(FEnv, FError, gone, numbers), OCI_ERROR);
    EXPECT_EQ(ErrorCode(), 22160);
  }
}

TEST_F(CollectionTest, AVarrayStopsAtItsLimit) {
  auto* phones = NewCollection("PHONES_T");
  const OCIInd notNull = OCI_IND_NOTNULL;
  for (const char* phone : {"1", "2", "3"})
    ASSERT_EQ(OCICollAppend(FEnv, FError, String(phone), &notNull, phones), OCI_SUCCESS) << ErrorText();
  // A fourth phone is past the VARRAY limit: error 22909, and the sizes stay (3, 3).
  EXPECT_EQ(OCICollAppend(FEnv, FError, String("4"), &notNull, phones), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 22909);
  EXPECT_EQ(Sizes(phones), std::make_pair(3, 3));
  EXPECT_EQ(Walk(phones), (std::vector<sb4>{0, 1, 2}));
  // Only a nested table has elements to delete.
  EXPECT_EQ(OCITableDelete(FEnv, FError, 0, phones), OCI_ERROR);
  EXPECT_EQ(Sizes(phones), std::make_pair(3, 3));
}

// A trim takes elements off the end, a deleted slot counting as one; a
// VARRAY trimmed has room again below its limit.
TEST_F(CollectionTest, ATrimTakesElementsOffTheEnd) {
  OCIColl* numbers = NewCollection("NUMS_T");
  for (int value : {10, 20, 30, 40})
    ASSERT_EQ(Append(numbers, value), OCI_SUCCESS) << ErrorText();
  // After deleting index 2 of {10, 20, 30, 40}, a trim of 2 takes slots 3 and 2. The deleted slot
  // counts as one of the two, leaving 0 and 1, both present.
  ASSERT_EQ(OCITableDelete(FEnv, FError, 2, numbers), OCI_SUCCESS);
  ASSERT_EQ(OCICollTrim(FEnv, FError, 2, numbers), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Sizes(numbers), std::make_pair(2, 2));
  EXPECT_EQ(Walk(numbers), (std::vector<sb4>{0, 1}));
  // Trimming 0 is allowed and changes nothing.
  ASSERT_EQ(OCICollTrim(FEnv, FError, 0, numbers), OCI_SUCCESS);
  EXPECT_EQ(Sizes(numbers), std::make_pair(2, 2));
  ASSERT_EQ(Append(numbers, 50), OCI_SUCCESS);
  // Slot 2 is reused by the append and is present again.
  EXPECT_EQ(Integer(Element(numbers, 2)), 50) << "the slot comes back not deleted";

  // With three elements, trimming 4 is too many and -1 is negative: each gives 22167 and nothing
  // is removed.
  for (sb4 count : {4, -1}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(OCICollTrim(FEnv, FError, count, numbers), OCI_ERROR);
    EXPECT_EQ(ErrorCode(), 22167);
    EXPECT_EQ(Sizes(numbers), std::make_pair(3, 3));
  }

  auto* phones = NewCollection("PHONES_T");
  const OCIInd notNull = OCI_IND_NOTNULL;
  for (const char* phone : {"1", "2", "3"})
    ASSERT_EQ(OCICollAppend(FEnv, FError, String(phone), &notNull, phones), OCI_SUCCESS) << ErrorText();
  // Trimming a full VARRAY by one makes room, so the next append succeeds and the count is back to
  // 3.
  ASSERT_EQ(OCICollTrim(FEnv, FError, 1, phones), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(OCICollAppend(FEnv, FError, String("4"), &notNull, phones), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Sizes(phones), std::make_pair(3, 3));
}

// Element addresses stay put: 98 more appends leave element 0 where it was. Assigning a
// one-element collection overwrites element 0 in place. The slot the assign cut off has its memory
// given back by the next append.
TEST_F(CollectionTest, ElementMemoryStaysAcrossAppendsAndAssigns) {
  OCIColl* numbers = NewCollection("NUMS_T");
  ASSERT_EQ(Append(numbers, 1), OCI_SUCCESS);
  ASSERT_EQ(Append(numbers, 2), OCI_SUCCESS);
  void* first = Element(numbers, 0);
  void* second = Element(numbers, 1);
  for (int value = 3; value <= 100; ++value)
    ASSERT_EQ(Append(numbers, value), OCI_SUCCESS);
  EXPECT_EQ(Element(numbers, 0), first);

  OCIColl* shorter = NewCollection("NUMS_T");
  ASSERT_EQ(Append(shorter, 7), OCI_SUCCESS);
  // The source comes first and the target second: numbers becomes a copy of shorter.
  ASSERT_EQ(OCICollAssign(FEnv, FError, shorter, numbers), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(Sizes(numbers), std::make_pair(1, 1));
  EXPECT_EQ(Element(numbers, 0), first);
  EXPECT_EQ(Integer(first), 7);
  // After the assign shrank the collection to one element, slot 1 no longer exists.
  EXPECT_EQ(Element(numbers, 1), nullptr);
  // The memory cut off comes back with the next append.
  ASSERT_EQ(Append(numbers, 8), OCI_SUCCESS);
  EXPECT_EQ(Element(numbers, 1), second);
  EXPECT_EQ(Integer(second), 8);

  OCIColl* other = NewCollection("PHONES_T");
  // Collections of different types cannot be assigned: 22163.
  EXPECT_EQ(OCICollAssign(FEnv, FError, other, numbers), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 22163);
}

// Each element kind gets the value given alongside a null indicator: zeroed bytes for a number, a
// date and an object, an empty client string for a string. The stored element's indicator must
// read NULL.
TEST_F(CollectionTest, NullElementsAsTheLayerAppendsThem) {
  Run(FLogon, "CREATE TYPE ADDRS_T AS TABLE OF ADDR_T");
  Run(FLogon, "CREATE TYPE DAYS_T AS VARRAY(5) OF DATE");
  const unsigned char zeros[64] = {};
  OCIString* empty = String("");
  struct TCase {
    const char* Type;
    const void* Value;
  };
  const TCase cases[] = {
      {"NUMS_T", zeros},   // 22 zero bytes
      {"DAYS_T", zeros},   // 8 zero bytes
      {"PHONES_T", empty}, // an empty client string
      {"ADDRS_T", zeros},  // a zero-filled object
  };
  const OCIInd null = OCI_IND_NULL;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    OCIColl* coll = NewCollection(c.Type);
    ASSERT_EQ(OCICollAppend(FEnv, FError, c.Value, &null, coll), OCI_SUCCESS) << ErrorText();
    void* indicators = nullptr;
    // The third argument returns the element's indicator; its first entry is checked.
    ASSERT_NE(Element(coll, 0, &indicators), nullptr);
    EXPECT_EQ(*static_cast<OCIInd*>(indicators), OCI_IND_NULL);
  }
}

// An object element's attributes are read and written through the element's own indicator
// structure.
TEST_F(CollectionTest, AnObjectElementIsReachedThroughItsOwnIndicators) {
  Run(FLogon, "CREATE TYPE ADDRS_T AS TABLE OF ADDR_T");
  OCIColl* addresses = NewCollection("ADDRS_T");
  const unsigned char zeros[64] = {};
  const OCIInd null = OCI_IND_NULL;
  ASSERT_EQ(OCICollAppend(FEnv, FError, zeros, &null, addresses), OCI_SUCCESS) << ErrorText();
  void* indicators = nullptr;
  void* address = Element(addresses, 0, &indicators);
  ASSERT_NE(address, nullptr);
  // A null object comes with its own indicator alone; its attributes are null.
  EXPECT_EQ(GetAttr(address, "ADDR_T", {"NO"}, indicators).Indicator, OCI_IND_NULL);
  // The element's strings are its own, made with it: a nil slot given is read
  // as an empty one, never kept.
  ASSERT_EQ(SetAttr(address, "ADDR_T", {"STREET"}, OCI_IND_NOTNULL, String("Largo do Carmo"), indicators),
            OCI_SUCCESS)
      << ErrorText();
  // A null value pointer with NOTNULL does not replace the element's own string. The read below
  // still finds the text set by the previous call.
  ASSERT_EQ(SetAttr(address, "ADDR_T", {"STREET"}, OCI_IND_NOTNULL, nullptr, indicators), OCI_SUCCESS);
  const TAttr street = GetAttr(address, "ADDR_T", {"STREET"}, indicators);
  EXPECT_EQ(street.Indicator, OCI_IND_NOTNULL);
  EXPECT_EQ(Read(static_cast<OCIString*>(street.Value)), "Largo do Carmo");
  // The object's top-level indicator, its first entry, stays NULL even though one attribute is now
  // NOTNULL.
  EXPECT_EQ(static_cast<OCIInd*>(indicators)[0], OCI_IND_NULL);
  // Without its indicator structure an element is no instance to go by.
  EXPECT_EQ(GetAttr(address, "ADDR_T", {"STREET"}).Status, OCI_ERROR);
  // Without the indicator structure, the attribute read fails with 21560.
  EXPECT_EQ(ErrorCode(), 21560);
}

} // namespace
