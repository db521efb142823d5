// Object instances in the client's object cache: their memory as the shared
// layout lays it out, attribute paths and null statuses, copies in place,
// REF values, and what freeing leaves behind.

#include "ObjectFixture.h"

#include "dataaccess/oracle/OciObjectLayout.h"

#include <cstring>

namespace {

using K = TObjectAttrKind;

// The deepest attribute path the object calls take.
constexpr std::size_t MaxPath = 11;

// The layouts the layer computes for ADDR_T and PERSON_T.
TObjectLayout AddrLayout() {
  return ObjectLayout({{K::String}, {K::Number}});
}
TObjectLayout PersonLayout() {
  const TObjectLayout addr = AddrLayout();
  return ObjectLayout({{K::String},
                       {K::Number},
                       {K::Object, addr.DataSize, addr.IndicatorSize},
                       {K::Collection},
                       {K::Date},
                       {K::Ref}});
}
enum { Name, Salary, Home, Phones, Born, Boss };
enum { Street, No };

OCIInd IndicatorAt(const void* indicators, std::uint32_t offset) {
  OCIInd value;
  std::memcpy(&value, static_cast<const char*>(indicators) + offset, sizeof value);
  return value;
}

using ObjectInstanceTest = ObjectTest;

TEST_F(ObjectInstanceTest, ANewInstanceIsNullThroughoutWithItsOwnStringsCollectionsAndRefs) {
  // Held as char* so the layout's byte offsets can be added straight to the instance's address.
  char* person = static_cast<char*>(New("PERSON_T"));
  const void* indicators = Indicators(person);
  const TObjectLayout layout = PersonLayout();
  // Steps one OCIInd at a time over the whole indicator block, from offset 0 up to IndicatorSize,
  // so every attribute's indicator and any at the block's start are checked.
  for (std::uint32_t offset = 0; offset < layout.IndicatorSize; offset += sizeof(OCIInd))
    EXPECT_EQ(IndicatorAt(indicators, offset), OCI_IND_NULL) << "indicator at " << offset;

  // Reads the pointer stored in an attribute's slot; inner is a further byte offset inside an
  // embedded object, so HOME's STREET is reached as HOME's offset plus STREET's offset within
  // ADDR_T.
  const auto slot = [&](int attr, std::uint32_t inner = 0) {
    void* pointer = nullptr;
    std::memcpy(&pointer, person + layout.Attributes[attr].Offset + inner, sizeof pointer);
    return pointer;
  };
  EXPECT_EQ(Read(static_cast<OCIString*>(slot(Name))), "");
  EXPECT_EQ(Read(static_cast<OCIString*>(slot(Home, AddrLayout().Attributes[Street].Offset))), "");
  // The PHONES slot points at a live, empty collection, not at nothing, so Size can be called on
  // it at once.
  EXPECT_EQ(Size(static_cast<OCIColl*>(slot(Phones))), 0);
  EXPECT_TRUE(OCIRefIsNull(FEnv, static_cast<OCIRef*>(slot(Boss))));
}

// The path HOME, NO sets a number inside the embedded ADDR_T. Its bytes must sit at HOME's offset
// plus NO's offset within ADDR_T, because the instance holds HOME inline and not through a
// pointer.
TEST_F(ObjectInstanceTest, AValueSetThroughAnEmbeddedObjectLiesWhereTheLayoutSays) {
  char* person = static_cast<char*>(New("PERSON_T"));
  const OCINumber number = Number(42);
  ASSERT_EQ(SetAttr(person, "PERSON_T", {"HOME", "NO"}, OCI_IND_NOTNULL, &number), OCI_SUCCESS)
      << ErrorText();

  const TObjectAttrLayout home = PersonLayout().Attributes[Home];
  const TObjectAttrLayout no = AddrLayout().Attributes[No];
  EXPECT_EQ(std::memcmp(person + home.Offset + no.Offset, &number, sizeof number), 0);
  const void* indicators = Indicators(person);
  // HOME's indicators lie inline in PERSON_T's block, so NO's indicator is found by adding its
  // offset within ADDR_T's block to HOME's.
  EXPECT_EQ(IndicatorAt(indicators, home.IndicatorOffset + no.IndicatorOffset), OCI_IND_NOTNULL);
  // The enclosing object is the caller's to mark, as the layer does.
  EXPECT_EQ(IndicatorAt(indicators, home.IndicatorOffset), OCI_IND_NULL);
  ASSERT_EQ(SetAttr(person, "PERSON_T", {"HOME"}, OCI_IND_NOTNULL, nullptr), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(IndicatorAt(indicators, home.IndicatorOffset), OCI_IND_NOTNULL);
  EXPECT_EQ(IndicatorAt(indicators, home.IndicatorOffset + AddrLayout().Attributes[Street].IndicatorOffset),
            OCI_IND_NULL);
}

TEST_F(ObjectInstanceTest, AttributesReadBackWhatWasSetWithTheirNullStatuses) {
  // Each case below sets one attribute, reads it back, then nulls it again; the reads at the end
  // show that nulling leaves the stored value in place.
  void* person = New("PERSON_T");
  OCIString* name = String("Ana Sousa");
  const OCINumber salary = Number(1250);
  OCIDate born{};
  OCIDateSetDate(&born, 1981, 4, 22);
  OCIString* street = String("Rua Direita");

  struct TCase {
    std::vector<std::string> Path;
    const void* Value;
  };
  // Strings are passed as the OCIString* itself, numbers and dates by address, as OCIObjectSetAttr
  // takes them.
  const TCase cases[] = {
      {{"NAME"}, name}, {{"SALARY"}, &salary}, {{"BORN"}, &born}, {{"HOME", "STREET"}, street}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path.back());
    // Reading a null attribute still succeeds and returns the instance's slot, which the later
    // read compares against.
    const TAttr before = GetAttr(person, "PERSON_T", c.Path);
    ASSERT_EQ(before.Status, OCI_SUCCESS) << ErrorText();
    EXPECT_EQ(before.Indicator, OCI_IND_NULL);
    ASSERT_EQ(SetAttr(person, "PERSON_T", c.Path, OCI_IND_NOTNULL, c.Value), OCI_SUCCESS) << ErrorText();
    const TAttr after = GetAttr(person, "PERSON_T", c.Path);
    EXPECT_EQ(after.Indicator, OCI_IND_NOTNULL);
    // The instance's own string or slot, never the caller's.
    EXPECT_EQ(after.Value, before.Value);
    EXPECT_NE(after.Value, c.Value);
    ASSERT_EQ(SetAttr(person, "PERSON_T", c.Path, OCI_IND_NULL, nullptr), OCI_SUCCESS);
    EXPECT_EQ(GetAttr(person, "PERSON_T", c.Path).Indicator, OCI_IND_NULL);
  }
  EXPECT_EQ(Read(static_cast<OCIString*>(GetAttr(person, "PERSON_T", {"NAME"}).Value)), "Ana Sousa");
  EXPECT_EQ(Read(static_cast<OCIString*>(GetAttr(person, "PERSON_T", {"HOME", "STREET"}).Value)),
            "Rua Direita");
  EXPECT_EQ(Integer(GetAttr(person, "PERSON_T", {"SALARY"}).Value), 1250);
  sb2 year = 0;
  ub1 month = 0, day = 0;
  // Only the year and the day are checked; the month is read but not compared.
  OCIDateGetDate(static_cast<OCIDate*>(GetAttr(person, "PERSON_T", {"BORN"}).Value), &year, &month, &day);
  EXPECT_EQ(year, 1981);
  EXPECT_EQ(day, 22);

  // Copied, not shared: the caller's string changes alone.
  ASSERT_EQ(OCIStringAssignText(FEnv, FError, Text("x"), 1, &name), OCI_SUCCESS);
  EXPECT_EQ(Read(static_cast<OCIString*>(GetAttr(person, "PERSON_T", {"NAME"}).Value)), "Ana Sousa");
}

TEST_F(ObjectInstanceTest, PathsTheTypeDoesNotHaveAreRefused) {
  void* person = New("PERSON_T");
  // Twelve names, one past MaxPath, so the depth check fails before any name is looked up.
  const std::vector<std::string> tooDeep(MaxPath + 1, "HOME");
  struct TCase {
    std::vector<std::string> Path;
    int Error;
  };
  // Each bad path is tried through both GetAttr and SetAttr, and each must report the same error
  // code. ErrorCode is read right after each call because the next call replaces it.
  const TCase cases[] = {
      {{"NICKNAME"}, 22809},      // no such attribute
      {{"HOME", "CITY"}, 22809},  // none in the embedded object either
      {{"NAME", "FIRST"}, 22809}, // a string has no attributes
      {{"name"}, 22809},          // names are the type's own, as kept
      {tooDeep, 21560},           {{}, 21560},
  };
  const OCINumber number = Number(1);
  for (const TCase& c : cases) {
    // Labels a case by its last name and its length, so the deep path shows as "HOME x12".
    SCOPED_TRACE(c.Path.empty() ? "<none>" : c.Path.back() + " x" + std::to_string(c.Path.size()));
    EXPECT_EQ(GetAttr(person, "PERSON_T", c.Path).Status, OCI_ERROR);
    EXPECT_EQ(ErrorCode(), c.Error);
    EXPECT_EQ(SetAttr(person, "PERSON_T", c.Path, OCI_IND_NOTNULL, &number), OCI_ERROR);
    EXPECT_EQ(ErrorCode(), c.Error);
  }
}

TEST_F(ObjectInstanceTest, ACopyKeepsTheTargetsStringsAndCollections) {
  void* source = New("PERSON_T");
  void* target = New("PERSON_T");
  ASSERT_EQ(SetAttr(source, "PERSON_T", {"NAME"}, OCI_IND_NOTNULL, String("Rui")), OCI_SUCCESS);
  auto* sourcePhones = static_cast<OCIColl*>(GetAttr(source, "PERSON_T", {"PHONES"}).Value);
  for (const char* phone : {"555-0101", "555-0102"}) {
    const OCIInd notNull = OCI_IND_NOTNULL;
    ASSERT_EQ(OCICollAppend(FEnv, FError, String(phone), &notNull, sourcePhones), OCI_SUCCESS) << ErrorText();
  }
  ASSERT_EQ(SetAttr(source, "PERSON_T", {"PHONES"}, OCI_IND_NOTNULL, nullptr), OCI_SUCCESS);
  *static_cast<OCIInd*>(Indicators(source)) = OCI_IND_NOTNULL;

  // What the layer holds of the target before the copy.
  const void* targetName = GetAttr(target, "PERSON_T", {"NAME"}).Value;
  // The target gets an "old" element first, so the copy has to replace contents that already
  // exist.
  auto* targetPhones = static_cast<OCIColl*>(GetAttr(target, "PERSON_T", {"PHONES"}).Value);
  const OCIInd notNull = OCI_IND_NOTNULL;
  ASSERT_EQ(OCICollAppend(FEnv, FError, String("old"), &notNull, targetPhones), OCI_SUCCESS);
  void* element = Element(targetPhones, 0);

  // The copy writes into the target's existing string and collection: the pointers taken before it
  // must still be the ones the target holds afterwards.
  ASSERT_EQ(OCIObjectCopy(FEnv, FError, FLogon.Service, source, Indicators(source), target,
                          Indicators(target), Type("PERSON_T"), OCI_DURATION_SESSION, 0),
            OCI_SUCCESS)
      << ErrorText();
  EXPECT_EQ(GetAttr(target, "PERSON_T", {"NAME"}).Value, targetName);
  EXPECT_EQ(Read(static_cast<const OCIString*>(targetName)), "Rui");
  EXPECT_EQ(GetAttr(target, "PERSON_T", {"PHONES"}).Value, targetPhones);
  EXPECT_EQ(GetAttr(target, "PERSON_T", {"PHONES"}).Indicator, OCI_IND_NOTNULL);
  EXPECT_EQ(GetAttr(target, "PERSON_T", {"SALARY"}).Indicator, OCI_IND_NULL);
  // Two elements, not three: the copy replaces the target's "old" element instead of adding to it,
  // and element 0 keeps its address.
  EXPECT_EQ(Size(targetPhones), 2);
  EXPECT_EQ(Element(targetPhones, 0), element);
  // An element of this collection is the address of a slot holding an OCIString*, hence the
  // dereference.
  EXPECT_EQ(Read(*static_cast<OCIString**>(element)), "555-0101");

  // The copy is the target's own: changing the source leaves it alone.
  ASSERT_EQ(OCICollAssignElem(FEnv, FError, 0, String("555-0199"), &notNull, sourcePhones), OCI_SUCCESS);
  EXPECT_EQ(Read(*static_cast<OCIString**>(element)), "555-0101");
}

TEST_F(ObjectInstanceTest, RefsAreAssignedIntoTheCachesOwn) {
  void* person = New("PERSON_T");
  auto* boss = static_cast<OCIRef*>(GetAttr(person, "PERSON_T", {"BOSS"}).Value);
  ASSERT_NE(boss, nullptr);
  OCIRef* copy = nullptr;
  // With copy still nullptr, OCIRefAssign allocates a new REF, distinct from the instance's BOSS
  // slot.
  ASSERT_EQ(OCIRefAssign(FEnv, FError, boss, &copy), OCI_SUCCESS) << ErrorText();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, boss);
  EXPECT_TRUE(OCIRefIsNull(FEnv, copy));
  OCIRef* const made = copy;
  // A second assign into a non-null target reuses the REF already there instead of allocating
  // another.
  ASSERT_EQ(OCIRefAssign(FEnv, FError, boss, &copy), OCI_SUCCESS);
  EXPECT_EQ(copy, made);
  OCIRefClear(FEnv, copy);
  EXPECT_TRUE(OCIRefIsNull(FEnv, copy));
  // An instance's address is not a REF handle and is refused as an invalid handle.
  EXPECT_EQ(OCIRefAssign(FEnv, FError, reinterpret_cast<OCIRef*>(person), &copy), OCI_INVALID_HANDLE);
}

TEST_F(ObjectInstanceTest, FreeingAnInstanceFreesWhatItHolds) {
  void* person = New("PERSON_T");
  auto* name = static_cast<OCIString*>(GetAttr(person, "PERSON_T", {"NAME"}).Value);
  auto* phones = static_cast<OCIColl*>(GetAttr(person, "PERSON_T", {"PHONES"}).Value);
  // Its parts are not the client's to free: a string let go of is emptied
  // and stays the instance's.
  EXPECT_EQ(OCIObjectFree(FEnv, FError, phones, OCI_OBJECTFREE_FORCE), OCI_INVALID_HANDLE);
  ASSERT_EQ(SetAttr(person, "PERSON_T", {"NAME"}, OCI_IND_NOTNULL, String("Rita")), OCI_SUCCESS);
  OCIString* held = name;
  ASSERT_EQ(OCIStringResize(FEnv, FError, 0, &held), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(GetAttr(person, "PERSON_T", {"NAME"}).Value, name);
  EXPECT_EQ(Read(name), "");
  // Freeing the instance frees its string and collection too. The name loses its text, and the
  // collection and the instance itself become invalid handles, so a second free and a later
  // GetAttr are refused.
  ASSERT_EQ(OCIObjectFree(FEnv, FError, person, OCI_OBJECTFREE_FORCE), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(OCIStringPtr(FEnv, name), nullptr);
  sb4 size = 0;
  EXPECT_EQ(OCICollSize(FEnv, FError, phones, &size), OCI_INVALID_HANDLE);
  EXPECT_EQ(OCIObjectFree(FEnv, FError, person, OCI_OBJECTFREE_FORCE), OCI_INVALID_HANDLE);
  EXPECT_EQ(GetAttr(person, "PERSON_T", {"NAME"}).Status, OCI_INVALID_HANDLE);
}

TEST_F(ObjectInstanceTest, FreeingTheEnvironmentFreesEverythingMadeUnderIt) {
  // Left live on purpose: the environment's release must free them all (the
  // sanitizer build finds what it does not).
  void* person = New("PERSON_T");
  // other ends up holding a copy of person, so the environment's release must also free what the
  // copy made.
  void* other = New("PERSON_T");
  ASSERT_EQ(SetAttr(person, "PERSON_T", {"NAME"}, OCI_IND_NOTNULL, String("Eva")), OCI_SUCCESS);
  const OCIInd notNull = OCI_IND_NOTNULL;
  auto* phones = static_cast<OCIColl*>(GetAttr(person, "PERSON_T", {"PHONES"}).Value);
  ASSERT_EQ(OCICollAppend(FEnv, FError, String("555-0100"), &notNull, phones), OCI_SUCCESS);
  // A collection type needs OCI_TYPECODE_NAMEDCOLLECTION to be made on its own.
  void* numbers = New("NUMS_T", OCI_TYPECODE_NAMEDCOLLECTION);
  const OCINumber seven = Number(7);
  ASSERT_EQ(OCICollAppend(FEnv, FError, &seven, &notNull, static_cast<OCIColl*>(numbers)), OCI_SUCCESS);
  OCIRef* ref = nullptr;
  ASSERT_EQ(
      OCIRefAssign(FEnv, FError, static_cast<OCIRef*>(GetAttr(other, "PERSON_T", {"BOSS"}).Value), &ref),
      OCI_SUCCESS);
  // Null indicator arguments are passed here, unlike the copy in
  // ACopyKeepsTheTargetsStringsAndCollections.
  ASSERT_EQ(OCIObjectCopy(FEnv, FError, FLogon.Service, person, nullptr, other, nullptr, Type("PERSON_T"),
                          OCI_DURATION_SESSION, 0),
            OCI_SUCCESS)
      << ErrorText();
  ASSERT_EQ(OCIHandleFree(FEnv, OCI_HTYPE_ENV), OCI_SUCCESS);
  // The old handle is gone, so a new environment takes FEnv's place.
  ASSERT_EQ(OCIEnvCreate(&FEnv, 11, nullptr, nullptr, nullptr, nullptr, 0, nullptr), OCI_SUCCESS);
}

} // namespace
