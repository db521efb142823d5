#include "dataaccess/core/MemData.h"

#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <string>
#include <thread>

namespace {

struct Releaser {
  void operator()(TSharedObject* Object) const { Object->Release(); }
};
using TypeRef = std::unique_ptr<TObjectType, Releaser>;

TypeRef NewType(const std::string& Name, std::uint16_t DataType, std::uint32_t Size = 0) {
  TypeRef Type(new TObjectType);
  Type->Name = Name;
  Type->DataType = DataType;
  Type->Size = Size;
  return Type;
}

TAttribute* AddAttribute(TObjectType& Type, const std::string& Name, std::uint16_t DataType,
                         TObjectType* ObjectType = nullptr) {
  TAttribute* Attribute = Type.AddAttribute();
  Attribute->Name = Name;
  Attribute->DataType = DataType;
  Attribute->SetObjectType(ObjectType);
  return Attribute;
}

// PERSON (NAME, ADDR ADDRESS (STREET), PHONES PHONELIST (ELEMENT), POINTS POINTLIST (ELEMENT POINT (X)))
class ObjectTypePaths : public ::testing::Test {
protected:
  ObjectTypePaths() {
    Street = AddAttribute(*Address, "Street", dtString);
    PhoneElement = AddAttribute(*PhoneList, "ELEMENT", dtString);
    X = AddAttribute(*Point, "X", dtFloat);
    AddAttribute(*PointList, "ELEMENT", dtObject, Point.get());
    Name = AddAttribute(*Person, "NAME", dtString);
    AddAttribute(*Person, "ADDR", dtObject, Address.get());
    Phones = AddAttribute(*Person, "PHONES", dtArray, PhoneList.get());
    AddAttribute(*Person, "POINTS", dtArray, PointList.get());
  }

  TypeRef Address = NewType("TEST_ADDRESS", dtObject);
  TypeRef PhoneList = NewType("TEST_PHONELIST", dtArray, 5);
  TypeRef Point = NewType("TEST_POINT", dtObject);
  TypeRef PointList = NewType("TEST_POINTLIST", dtArray, 3);
  TypeRef Person = NewType("TEST_PERSON", dtObject);
  TAttribute* Street;
  TAttribute* PhoneElement;
  TAttribute* X;
  TAttribute* Name;
  TAttribute* Phones;
};

TEST_F(ObjectTypePaths, FindAttributeWalksDotsAndElementIndexes) {
  struct Case {
    const char* Path;
    TAttribute* Expected;
  };
  const Case Cases[] = {
      {"name", Name},           {"  \taddr.street", Street}, {"ADDR.STREET", Street},
      {"phones", Phones},       {"phones[3]", PhoneElement}, {"phones[0]", PhoneElement},
      {"points[1].x", X},       {"name.x", nullptr}, // a dot after a scalar attribute
      {"addr.city", nullptr},                        // no such attribute below ADDR
      {"phones[3", nullptr},                         // the index is never closed
      {"phones[1].x", nullptr},                      // the element is a string
      {"missing", nullptr},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(Person->FindAttribute(C.Path), C.Expected) << C.Path;
}

TEST_F(ObjectTypePaths, AttributeByNameNamesTheMissingPath) {
  EXPECT_EQ(Person->AttributeByName("Addr.Street"), Street);
  try {
    Person->AttributeByName("addr.city");
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Attribute addr.city not found");
  }
}

TEST(ObjectTypeRegistry, TypesJoinAndLeaveTheProcessWideList) {
  int Before = ObjectTypes().Count();
  TypeRef First = NewType("Test_Dept", dtObject);
  TypeRef Second = NewType("TEST_DEPT", dtObject);
  EXPECT_EQ(ObjectTypes().Count(), Before + 2);

  // Names are compared trimmed and ignoring case; the first registered wins.
  EXPECT_EQ(ObjectTypes().FindTypeByName(" test_dept\t"), First.get());
  First.reset();
  EXPECT_EQ(ObjectTypes().FindTypeByName("TEST_DEPT"), Second.get());
  Second.reset();
  EXPECT_EQ(ObjectTypes().FindTypeByName("TEST_DEPT"), nullptr);
  EXPECT_EQ(ObjectTypes().Count(), Before);
}

TEST(ObjectTypeRegistry, SelfReferencingTypeIsFreedByItsLastOutsideReference) {
  TypeRef Node = NewType("TEST_NODE", dtObject);
  AddAttribute(*Node, "NEXT", dtReference, Node.get());
  AddAttribute(*Node, "CHILDREN", dtTable, Node.get());
  EXPECT_EQ(Node->RefCount(), 1);
  Node.reset();
  EXPECT_EQ(ObjectTypes().FindTypeByName("TEST_NODE"), nullptr);
}

TEST(ObjectTypeReferences, AttributeCountsOnlyTheReferencesItTook) {
  TypeRef Owner = NewType("TEST_OWNER", dtObject);
  TypeRef Other = NewType("TEST_OTHER", dtObject);
  TAttribute* Attribute = AddAttribute(*Owner, "A", dtObject, Owner.get());
  EXPECT_EQ(Owner->RefCount(), 1);

  // Replacing the self-reference must not release the owner it never counted.
  Attribute->SetObjectType(Other.get());
  EXPECT_EQ(Owner->RefCount(), 1);
  EXPECT_EQ(Other->RefCount(), 2);

  // A reference taken stays counted even when the owner is renamed after it.
  Owner->Name = "TEST_OTHER";
  Attribute->SetObjectType(nullptr);
  EXPECT_EQ(Other->RefCount(), 1);

  Owner->Name = "TEST_OWNER";
  Attribute->SetObjectType(Other.get());
  EXPECT_EQ(Other->RefCount(), 2);
  Owner.reset(); // frees the attribute, which gives its reference back
  EXPECT_EQ(Other->RefCount(), 1);
}

TEST(ObjectTypeReferences, ObjectValueHoldsItsType) {
  TypeRef Type = NewType("TEST_VALUE_TYPE", dtObject);
  TypeRef Other = NewType("TEST_VALUE_OTHER", dtObject);
  {
    std::unique_ptr<TDBObject, Releaser> Object(new TDBObject);
    Object->SetObjectType(Type.get());
    EXPECT_EQ(Type->RefCount(), 2);
    Object->SetObjectType(Other.get());
    EXPECT_EQ(Type->RefCount(), 1);
    EXPECT_EQ(Other->RefCount(), 2);

    bool IsBlank = false;
    Object->GetAttributeValue("X", nullptr, IsBlank);
    EXPECT_TRUE(IsBlank);
  }
  EXPECT_EQ(Other->RefCount(), 1);
}

// Types are shared by the sessions of the process, which may run on threads
// of their own: references taken and given back on two threads at once all
// count, and the type lives until the last one goes.
TEST(ObjectTypeReferences, ReferencesTakenOnTwoThreadsAllCount) {
  TypeRef Type = NewType("TEST_SHARED", dtObject);
  constexpr int Rounds = 1000000;
  std::barrier Start(2);
  // Each thread goes on until both have done their rounds, so that they run
  // side by side however late one of them starts.
  std::atomic<int> Unfinished{2};
  const auto Work = [&] {
    Start.arrive_and_wait();
    for (int i = 0; i < Rounds || Unfinished.load() > 0; ++i) {
      Type->AddRef();
      Type->Release();
      if (i + 1 == Rounds) --Unfinished;
    }
  };
  std::thread First(Work);
  std::thread Second(Work);
  First.join();
  Second.join();
  EXPECT_EQ(Type->RefCount(), 1);
  EXPECT_EQ(ObjectTypes().FindTypeByName("TEST_SHARED"), Type.get());
}

// A list that finds types by name may meet one whose last reference is being
// given back on another thread: such a type takes no new reference.
TEST(ObjectTypeReferences, ATypeOnItsWayOutTakesNoNewReference) {
  struct TWatchedType : TObjectType {
    explicit TWatchedType(bool& Taken) : FTaken(Taken) {}
    ~TWatchedType() override { FTaken = TryAddRef(); }
    bool& FTaken;
  };
  bool TakenOnItsWayOut = true;
  auto* Type = new TWatchedType(TakenOnItsWayOut);
  EXPECT_TRUE(Type->TryAddRef());
  EXPECT_EQ(Type->RefCount(), 2);
  Type->Release();
  Type->Release();
  EXPECT_FALSE(TakenOnItsWayOut);
}

} // namespace
