// The conversion between the client's instances and the server's values:
// what a define fills in place and what a bind or flush sends.

#include "ObjectFixture.h"

#include "oci-emulator/oci/Collections.h"
#include "oci-emulator/oci/InstanceValues.h"
#include "oci-emulator/oci/Instances.h"
#include "oci-emulator/server/Errors.h"

namespace {

class InstanceValuesTest : public ObjectTest {
protected:
  // Both helpers below look up the instance in this environment's cache, so the pointer given must
  // be one the cache holds, as `New` returns.
  TObjectCache& Cache() { return EnvironmentCache(FEnv); }
  TInstance& Instance(void* instance) { return Cache().Find<TInstance>(instance); }

  // Reads the instance's whole memory, meaning its shape, data and indicators, into one value. A
  // bind or flush sends a value read this way.
  TObjectValue ValueOfInstance(void* instance) {
    TValueMemory& memory = Instance(instance).Memory();
    return ValueOf(Cache(), memory.Shape(), memory.Data(), memory.Indicators());
  }
  // Writes the value into the instance's existing memory rather than allocating new memory. A
  // value the shape cannot hold makes this throw EOciError, which the refusal test catches.
  void Fill(void* instance, const TObjectValue& value) {
    TValueMemory& memory = Instance(instance).Memory();
    FillValue(Cache(), memory.Shape(), value, memory.Data(), memory.Indicators(), nullptr);
  }

  // Builds the six attributes in the order the tests read them back: NAME, SALARY, HOME (a street
  // text and a null NO), PHONES, BORN and BOSS.
  static TObjectValue Person(TObjectValue name, TObjectValue phones) {
    TRefValue boss{"SCOTT", "PEOPLE", {}};
    // A nonzero byte in the object id is why the BOSS ref is expected to read back as not null
    // after a fill.
    boss.Oid[0] = 7;
    return TObjectValue::MakeObject(
        {std::move(name), TObjectValue::MakeReal(1250.5),
         TObjectValue::MakeObject({TObjectValue::MakeText("Rua Direita"), TObjectValue::MakeNull()}),
         std::move(phones), TObjectValue::MakeDate("1981-04-22 08:30:00"), TObjectValue::MakeRef(boss)});
  }
  // Wraps each number as a text item of one collection value; the strings are moved out of the
  // by-value copy.
  static TObjectValue Phones(std::vector<std::string> numbers) {
    std::vector<TObjectValue> items;
    for (std::string& number : numbers)
      items.push_back(TObjectValue::MakeText(std::move(number)));
    return TObjectValue::MakeCollection(std::move(items));
  }
};

// The NAME and PHONES addresses are taken before the fill and compared after it. The fill must
// reuse the instance's own memory, not replace the attribute pointers.
TEST_F(InstanceValuesTest, AServerValueFillsAnInstanceInPlaceAndComesBackWhole) {
  void* person = New("PERSON_T");
  const void* name = GetAttr(person, "PERSON_T", {"NAME"}).Value;
  void* phones = GetAttr(person, "PERSON_T", {"PHONES"}).Value;
  const TObjectValue value = Person(TObjectValue::MakeText("Ana"), Phones({"555-0101", "555-0102"}));

  Fill(person, value);
  // A new instance starts null, so the fill must also turn its top-level indicator to not null.
  EXPECT_EQ(*static_cast<OCIInd*>(Indicators(person)), OCI_IND_NOTNULL);
  EXPECT_EQ(GetAttr(person, "PERSON_T", {"NAME"}).Value, name);
  EXPECT_EQ(Read(static_cast<const OCIString*>(name)), "Ana");
  EXPECT_EQ(GetAttr(person, "PERSON_T", {"PHONES"}).Value, phones);
  // HOME was filled with a null second attribute, so only that indicator is null while the street
  // beside it is set.
  EXPECT_EQ(GetAttr(person, "PERSON_T", {"HOME", "NO"}).Indicator, OCI_IND_NULL);
  double salary = 0;
  // SALARY is read back through OCINumberToReal so that 1250.5 can be compared exactly.
  ASSERT_EQ(OCINumberToReal(FError, static_cast<OCINumber*>(GetAttr(person, "PERSON_T", {"SALARY"}).Value),
                            sizeof salary, &salary),
            OCI_SUCCESS);
  EXPECT_EQ(salary, 1250.5);
  ub1 hour = 0, minute = 0, second = 0;
  OCIDateGetTime(static_cast<OCIDate*>(GetAttr(person, "PERSON_T", {"BORN"}).Value), &hour, &minute, &second);
  EXPECT_EQ(hour, 8);
  EXPECT_EQ(minute, 30);
  EXPECT_FALSE(OCIRefIsNull(FEnv, static_cast<OCIRef*>(GetAttr(person, "PERSON_T", {"BOSS"}).Value)));
  EXPECT_EQ(ValueOfInstance(person), value);

  // A second fill reuses the same memory: fewer elements, a null name.
  const TObjectValue next = Person(TObjectValue::MakeNull(), Phones({"555-0199"}));
  // PHONES shrinks from two elements to one in the same collection, and NAME turns null; the round
  // trip must still give exactly `next`.
  Fill(person, next);
  EXPECT_EQ(GetAttr(person, "PERSON_T", {"NAME"}).Indicator, OCI_IND_NULL);
  EXPECT_EQ(GetAttr(person, "PERSON_T", {"PHONES"}).Value, phones);
  EXPECT_EQ(ValueOfInstance(person), next);
}

TEST_F(InstanceValuesTest, NullsTravelAsTheServerKeepsThem) {
  void* person = New("PERSON_T");
  // A new instance is null; so is a null value filled into a full one, to
  // its last attribute.
  EXPECT_EQ(ValueOfInstance(person), TObjectValue::MakeNull());
  Fill(person, Person(TObjectValue::MakeText("Ana"), Phones({"1"})));
  // Filling null over a full instance must also mark nested attributes null, down to HOME's
  // STREET.
  Fill(person, TObjectValue::MakeNull());
  EXPECT_EQ(*static_cast<OCIInd*>(Indicators(person)), OCI_IND_NULL);
  EXPECT_EQ(GetAttr(person, "PERSON_T", {"HOME", "STREET"}).Indicator, OCI_IND_NULL);

  // An empty string is no text to the server; a nested table's deleted
  // element is not sent.
  void* numbers = New("NUMS_T", OCI_TYPECODE_NAMEDCOLLECTION);
  for (int n : {1, 2, 3}) {
    const OCINumber number = Number(n);
    ASSERT_EQ(OCICollAppend(FEnv, FError, &number, nullptr, static_cast<OCIColl*>(numbers)), OCI_SUCCESS);
  }
  // The index is zero-based: deleting index 1 removes the value 2, so 1 and 3 are what the read
  // must give.
  ASSERT_EQ(OCITableDelete(FEnv, FError, 1, static_cast<OCIColl*>(numbers)), OCI_SUCCESS);
  const TValueShape shape = Cache().Find<TCollection>(numbers).Type().Value();
  const OCIInd notNull = OCI_IND_NOTNULL;
  // The collection's data is handed over as the bytes of the pointer variable `numbers`, with a
  // not-null indicator beside it.
  EXPECT_EQ(ValueOf(Cache(), shape, reinterpret_cast<const std::byte*>(&numbers), &notNull),
            TObjectValue::MakeCollection({TObjectValue::MakeInteger(1), TObjectValue::MakeInteger(3)}));
  // The top-level indicator is forced to not null so that the attributes are read at all. Item 0,
  // NAME, then shows the empty string read back as null.
  ASSERT_EQ(SetAttr(person, "PERSON_T", {"NAME"}, OCI_IND_NOTNULL, String("")), OCI_SUCCESS);
  *static_cast<OCIInd*>(Indicators(person)) = OCI_IND_NOTNULL;
  EXPECT_EQ(ValueOfInstance(person).Items[0], TObjectValue::MakeNull());
}

TEST_F(InstanceValuesTest, AValueTheTypeDoesNotHoldIsRefused) {
  void* person = New("PERSON_T");
  struct TCase {
    const char* What;
    TObjectValue Value;
    int Error;
  };
  // In order: text where SALARY takes a number, one attribute where six are needed, four phones
  // past the VARRAY's limit, and a collection where an object is needed. Only the limit case has
  // its own error number.
  const TCase cases[] = {
      {"text for a number",
       TObjectValue::MakeObject({TObjectValue::MakeNull(), TObjectValue::MakeText("x"),
                                 TObjectValue::MakeNull(), TObjectValue::MakeNull(), TObjectValue::MakeNull(),
                                 TObjectValue::MakeNull()}),
       932},
      {"too few attributes", TObjectValue::MakeObject({TObjectValue::MakeNull()}), 932},
      {"past the VARRAY's limit", Person(TObjectValue::MakeNull(), Phones({"1", "2", "3", "4"})), 22909},
      {"a collection for an object", Phones({}), 932},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    try {
      Fill(person, c.Value);
      // Reaching this line means Fill accepted a value the case expects to be refused.
      ADD_FAILURE() << "taken";
    } catch (const EOciError& e) {
      EXPECT_EQ(e.Number(), c.Error);
    }
  }
}

} // namespace
