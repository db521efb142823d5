// TOraType against the emulator: declared types against the attributes the
// layer describes, types found by qualified name however they are spelled,
// and failed describes that leave nothing behind.

#include "dataaccess/oracle/OraObjects.h"
#include "framework/base/Exceptions.h"
#include "tests/oracle/OCISessionFixture.h"

#include "dataaccess/oracle/OraError.h"

#include <atomic>
#include <barrier>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

using OraObjectsTypeTest = ObjectSessionTest;

// The server's answer for a RAW attribute, which the emulator does not
// declare: while this lives, an attribute named DIGITAL reads as RAW.
class TRawAttribute {
public:
  TRawAttribute() { FSaved = std::exchange(OCIEntryPoints.OCIAttrGet, &AttrGet); }
  ~TRawAttribute() { OCIEntryPoints.OCIAttrGet = FSaved; }
  TRawAttribute(const TRawAttribute&) = delete;
  TRawAttribute& operator=(const TRawAttribute&) = delete;

private:
  static sword AttrGet(const void* Handle, ub4 HandleType, void* Value, ub4* Size, ub4 Attribute,
                       OCIError* Error) {
    const sword Status = FSaved(Handle, HandleType, Value, Size, Attribute, Error);
    if (Status != OCI_SUCCESS || HandleType != OCI_DTYPE_PARAM || Attribute != OCI_ATTR_DATA_TYPE)
      return Status;
    OraText* Name = nullptr;
    ub4 Length = 0;
    if (FSaved(Handle, HandleType, &Name, &Length, OCI_ATTR_NAME, Error) == OCI_SUCCESS && Name != nullptr &&
        std::string(reinterpret_cast<const char*>(Name), Length) == "DIGITAL")
      *static_cast<ub2*>(Value) = SQLT_BIN;
    return Status;
  }

  static inline OCIAttrGet_t* FSaved = nullptr;
};

struct TAttrCase {
  const char* Attribute;
  std::uint16_t DataType;
  std::uint16_t Length;
  std::uint16_t Scale;
  std::uint32_t Size;
  std::uint32_t DataSize;
  std::uint32_t Offset;
  std::uint32_t IndicatorOffset;
};

void ExpectAttributes(const TOraType& type, const std::vector<TAttrCase>& cases) {
  ASSERT_EQ(type.AttributeCount(), static_cast<int>(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TAttrCase& want = cases[i];
    const TAttribute& attr = *type.Attributes(static_cast<int>(i));
    SCOPED_TRACE(want.Attribute);
    EXPECT_EQ(attr.Name, want.Attribute);
    EXPECT_EQ(attr.DataType, want.DataType);
    EXPECT_EQ(attr.Length, want.Length);
    EXPECT_EQ(attr.Scale, want.Scale);
    EXPECT_EQ(attr.Size, want.Size);
    EXPECT_EQ(attr.DataSize, want.DataSize);
    EXPECT_EQ(attr.Offset, want.Offset);
    EXPECT_EQ(attr.IndicatorOffset, want.IndicatorOffset);
    EXPECT_EQ(attr.AttributeNo, i + 1);
    EXPECT_EQ(attr.Owner(), &type);
  }
}

TEST_F(OraObjectsTypeTest, DescribedAttributesFollowTheDeclaration) {
  Exec(*FConnection, "CREATE TYPE ITEM_T AS OBJECT (NAME VARCHAR2(30), PRICE NUMBER(10,2), QTY NUMBER(5), "
                     "CREATED DATE)");
  Exec(*FConnection, "CREATE TYPE NUMS_T AS OBJECT (A NUMBER, B NUMBER(9), C NUMBER(10), D NUMBER(5,-2))");
  Exec(*FConnection, "CREATE TYPE CODE_T AS OBJECT (CODE CHAR(3))");
  Exec(*FConnection, "CREATE TYPE SCORES_T AS VARRAY(10) OF NUMBER");
  Exec(*FConnection, "CREATE TYPE ORDER_T AS OBJECT (FLAG CHAR(1), ITEM ITEM_T, CODE CODE_T, N NUMBER(3), "
                     "SCORES SCORES_T, PARENT REF ORDER_T, NOTE CLOB, PIC BLOB)");
  Exec(*FConnection, "CREATE TYPE ITEMS_T AS TABLE OF ITEM_T");

  struct TTypeCase {
    const char* Name;
    std::uint16_t DataType;
    std::uint32_t Size;
    std::uint32_t DataSize;
    std::uint32_t IndicatorSize;
    std::vector<TAttrCase> Attributes;
  };
  // Name, DataType, Size, DataSize, IndicatorSize; per attribute its name,
  // DataType, Length, Scale, Size, DataSize, Offset and IndicatorOffset.
  // clang-format off
  const std::vector<TTypeCase> cases = {
      {"ITEM_T", dtObject, 0, 64, 10,
       {{"NAME", dtString, 30, 0, 31, 8, 0, 2},
        {"PRICE", dtFloat, 10, 2, 8, 22, 8, 4},
        {"QTY", dtInteger, 5, 0, 4, 22, 30, 6},
        {"CREATED", dtDate, 0, 0, 8, 8, 56, 8}}},
      // A NUMBER without precision is described with scale -127.
      {"NUMS_T", dtObject, 0, 88, 10,
       {{"A", dtFloat, 0, 127, 8, 22, 0, 2},
        {"B", dtInteger, 9, 0, 4, 22, 22, 4},
        {"C", dtFloat, 10, 0, 8, 22, 44, 6},
        {"D", dtFloat, 5, 2, 8, 22, 66, 8}}},
      {"SCORES_T", dtArray, 10, 22, 4, {{"ELEMENT", dtFloat, 0, 127, 8, 22, 0, 2}}},
      // An embedded object lies inline with its indicators; everything not a
      // number starts on 8, and REFs, collections and LOBs are pointers.
      {"ORDER_T", dtObject, 0, 136, 28,
       {{"FLAG", dtString, 1, 0, 2, 8, 0, 2},
        {"ITEM", dtObject, 0, 0, 8, 64, 8, 4},
        {"CODE", dtObject, 0, 0, 8, 8, 72, 14},
        {"N", dtInteger, 3, 0, 4, 22, 80, 18},
        {"SCORES", dtArray, 0, 0, 8, 8, 104, 20},
        {"PARENT", dtReference, 0, 0, 8, 8, 112, 22},
        {"NOTE", dtOraClob, 0, 0, 8, 8, 120, 24},
        {"PIC", dtOraBlob, 0, 0, 8, 8, 128, 26}}},
      {"ITEMS_T", dtTable, 0, 64, 12, {{"ELEMENT", dtObject, 0, 0, 8, 64, 0, 2}}},
  };
  // clang-format on
  for (const TTypeCase& want : cases) {
    SCOPED_TRACE(want.Name);
    TReleased<TOraType> type(GetOraType(SvcCtx(), want.Name));
    EXPECT_EQ(type->Name, want.Name);
    EXPECT_EQ(type->QualifiedName(), std::string("ESCOLA.") + want.Name);
    EXPECT_EQ(type->DataType, want.DataType);
    EXPECT_EQ(type->Size, want.Size);
    EXPECT_EQ(type->DataSize, want.DataSize);
    EXPECT_EQ(type->IndicatorSize, want.IndicatorSize);
    EXPECT_NE(type->TDO, nullptr);
    ExpectAttributes(*type, want.Attributes);
  }
}

TEST_F(OraObjectsTypeTest, AttributesShareTheTypesTheyName) {
  Exec(*FConnection, "CREATE TYPE ITEM_T AS OBJECT (NAME VARCHAR2(30))");
  Exec(*FConnection, "CREATE TYPE ITEMS_T AS TABLE OF ITEM_T");
  Exec(*FConnection, "CREATE TYPE ORDER_T AS OBJECT (MAIN ITEM_T, ITEMS ITEMS_T)");
  TReleased<TOraType> order(GetOraType(SvcCtx(), "ORDER_T"));
  TReleased<TOraType> item(GetOraType(SvcCtx(), "escola.item_t"));
  TObjectType* items = order->Attributes(1)->ObjectType();
  EXPECT_EQ(order->Attributes(0)->ObjectType(), item.Get());
  EXPECT_EQ(items->Attributes(0)->ObjectType(), item.Get());
  // The attribute's reference and ours.
  EXPECT_EQ(item->RefCount(), 3);
  // The described element type keeps the name it was first described by.
  EXPECT_EQ(item->Name, "ESCOLA.ITEM_T");
}

TEST_F(OraObjectsTypeTest, SelfReferencingTypeIsOneTypeHoweverItIsSpelled) {
  Exec(*FConnection, "CREATE TYPE NODE_T AS OBJECT (NAME VARCHAR2(10), NEXT REF NODE_T)");
  const int before = ObjectTypes().Count();
  for (const auto& [first, second] :
       {std::pair{"escola.node_t", "node_t"}, std::pair{"node_t", "escola.node_t"}}) {
    SCOPED_TRACE(first);
    TReleased<TOraType> type(GetOraType(SvcCtx(), first));
    EXPECT_EQ(type->Name, first);
    EXPECT_EQ(ObjectTypes().Count(), before + 1);
    const TAttribute& next = *type->Attributes(1);
    EXPECT_EQ(next.DataType, dtReference);
    EXPECT_EQ(next.ObjectType(), type.Get());
    // A type holds no reference to itself.
    EXPECT_EQ(type->RefCount(), 1);

    TReleased<TOraType> again(GetOraType(SvcCtx(), second));
    EXPECT_EQ(again.Get(), type.Get());
    TReleased<TOraObject> object(new TOraObject);
    object->AllocObject(SvcCtx(), second);
    EXPECT_EQ(object->OraType(), type.Get());
    EXPECT_EQ(object->ObjectType(), type.Get());
    EXPECT_EQ(ObjectTypes().Count(), before + 1);
  }
  EXPECT_EQ(ObjectTypes().Count(), before);
}

TEST_F(OraObjectsTypeTest, FailedDescribeLeavesNothingRegistered) {
  Exec(*FConnection, "CREATE TYPE ITEM_T AS OBJECT (NAME VARCHAR2(30))");
  const int before = ObjectTypes().Count();
  EXPECT_THROW(GetOraType(SvcCtx(), "NO_SUCH_T"), EOraError);
  EXPECT_THROW(GetOraType(SvcCtx(), "ESCOLA.NO_SUCH_T"), EOraError);
  EXPECT_THROW(TOraType(SvcCtx(), "NO_SUCH_T"), EOraError);
  EXPECT_EQ(ObjectTypes().Count(), before);
  try {
    GetOraType(nullptr, "ITEM_T");
    FAIL() << "no error";
  } catch (const EOraError&) {
    FAIL() << "an Oracle error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "OCISvcCtx is not defined");
  }
  // The failed types are not found afterwards.
  TReleased<TOraType> item(GetOraType(SvcCtx(), "ITEM_T"));
  EXPECT_EQ(ObjectTypes().Count(), before + 1);
}

// A type whose attribute the layer cannot hold is refused as a column of such
// a type is, and so is a type that embeds it; neither stays registered.
TEST_F(OraObjectsTypeTest, AttributeOfATypeTheLayerCannotHoldRefusesTheType) {
  Exec(*FConnection, "CREATE TYPE CRACHA_T AS OBJECT (NOME VARCHAR2(30), DIGITAL VARCHAR2(16))");
  Exec(*FConnection, "CREATE TYPE ALUNO_T AS OBJECT (MATRICULA NUMBER(6), CRACHA CRACHA_T)");
  const int before = ObjectTypes().Count();
  TRawAttribute raw;
  for (const char* name : {"CRACHA_T", "ESCOLA.ALUNO_T"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(PlainMessageOf([&] { TReleased<TOraType> type(GetOraType(SvcCtx(), name)); }),
              "Unknown data type");
    EXPECT_EQ(ObjectTypes().Count(), before);
  }
}

// Two sessions on two threads look the same types up and give them back, so
// that one thread's last release of a type meets the other's lookup of it: a
// lookup never hands out a type that is being destroyed, every reference
// counts, and a name has one type while anything holds it.
TEST_F(OraObjectsTypeTest, TwoSessionsOnTwoThreadsShareTheTypes) {
  Exec(*FConnection, "CREATE TYPE ITEM_T AS OBJECT (NAME VARCHAR2(30), PRICE NUMBER(10,2))");
  Exec(*FConnection, "CREATE TYPE ORDER_T AS OBJECT (ITEM ITEM_T, PARENT REF ORDER_T)");
  TOCIConnection& other = Connected();
  const int before = ObjectTypes().Count();
  constexpr int Rounds = 300;
  std::barrier start(2);
  std::atomic<int> mixedUp{0};
  std::mutex errorLock;
  std::string error;
  const auto lookUp = [&](OCISvcCtx* svcCtx) {
    start.arrive_and_wait();
    try {
      for (int i = 0; i < Rounds; ++i) {
        // A name without schema is described by the server first, with the
        // list's lock held: the other thread's last release of the type
        // mostly falls into that wait.
        TReleased<TOraType> order(GetOraType(svcCtx, "ORDER_T"));
        if (order->RefCount() < 1 || order->Attributes(1)->ObjectType() != order.Get()) ++mixedUp;
        if (i % 10 == 0) {
          TReleased<TOraType> item(GetOraType(svcCtx, "escola.item_t"));
          if (order->Attributes(0)->ObjectType() != item.Get() || item->AttributeCount() != 2) ++mixedUp;
        }
      }
    } catch (const Exception& e) {
      const std::lock_guard<std::mutex> lock(errorLock);
      error = e.Message();
    }
  };
  std::thread first(lookUp, SvcCtx());
  std::thread second(lookUp, other.GetSvcCtx());
  first.join();
  second.join();
  EXPECT_EQ(error, "");
  EXPECT_EQ(mixedUp, 0);
  EXPECT_EQ(ObjectTypes().Count(), before);
}

} // namespace
