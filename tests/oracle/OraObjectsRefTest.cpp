// TOraRef and pinned objects against the emulator's object tables: REFs
// fetched from REF(alias), pinned, changed and flushed, REFs whose objects
// are gone, pins that meet a lost connection, and the LOBs of pinned objects.

#include "dataaccess/oracle/OraError.h"
#include "dataaccess/oracle/OraObjects.h"
#include "framework/base/Exceptions.h"
#include "tests/oracle/OCISessionFixture.h"

#include <functional>

namespace {

class OraObjectsRefTest : public ObjectSessionTest {
protected:
  void SetUp() override {
    ObjectSessionTest::SetUp();
    Exec(*FConnection, "CREATE TYPE ADDR_T AS OBJECT (STREET VARCHAR2(10), NO NUMBER(5))");
    Exec(*FConnection, "CREATE TYPE PERSON_T AS OBJECT (NAME VARCHAR2(20), HOME ADDR_T, BOSS REF PERSON_T)");
    Exec(*FConnection, "CREATE TABLE PEOPLE OF PERSON_T");
    Exec(*FConnection, "INSERT INTO PEOPLE VALUES (PERSON_T('Ana', ADDR_T('Rua A', 1), NULL))");
    Exec(*FConnection, "INSERT INTO PEOPLE VALUES (PERSON_T('Bia', ADDR_T('Rua B', 2), NULL))");
    FConnection->Commit();
  }

  // A REF of PERSON_T to the person of that name, not pinned yet.
  TOraRef* RefTo(const std::string& name) { return RefTo(*FConnection, name); }
  static TOraRef* RefTo(TOCIConnection& connection, const std::string& name) {
    TReleased<TOraType> type(GetOraType(connection.GetSvcCtx(), "PERSON_T"));
    auto* ref = new TOraRef(type.Get());
    ref->SetSvcCtx(connection.GetSvcCtx());
    FetchRef(connection, "SELECT REF(p) FROM PEOPLE p WHERE p.NAME = '" + name + "'", *ref);
    return ref;
  }

  static std::string Name(TOraObject& person) {
    char name[21] = {};
    bool blank = true;
    person.GetAttributeValue("NAME", name, blank);
    return blank ? "<null>" : name;
  }
};

TEST_F(OraObjectsRefTest, PinnedObjectChangedAndFlushedReachesAnotherSession) {
  TOCIConnection& other = Connected();
  TReleased<TOraRef> ref(RefTo("Ana"));
  EXPECT_FALSE(ref->GetIsNull());
  ref->ReadObject();
  EXPECT_EQ(Name(*ref), "Ana");
  EXPECT_EQ(ref->AttrAsInteger("HOME.NO"), 1);

  ref->SetAttrAsString("NAME", "Ana Maria");
  ref->SetAttrAsInteger("HOME.NO", 10);
  // Marking is the caller's, as for any object of the client's cache.
  Check(OCIEntryPoints.OCIObjectMarkUpdate(hOCIEnv, hOCIError(), ref->Instance()));
  ref->WriteObject();
  FConnection->Commit();
  TReleased<TOraRef> seen(RefTo(other, "Ana Maria"));
  seen->ReadObject();
  EXPECT_EQ(seen->AttrAsInteger("HOME.NO"), 10);

  ref->MarkDelete();
  ref->WriteObject();
  FConnection->Commit();
  EXPECT_EQ(Answer(other, "SELECT COUNT(*) FROM PEOPLE"), "1");
}

TEST_F(OraObjectsRefTest, RefAttributeIsHandedOutAsARefChild) {
  Exec(*FConnection, "UPDATE PEOPLE SET BOSS = (SELECT REF(b) FROM PEOPLE b WHERE b.NAME = 'Bia') "
                     "WHERE NAME = 'Ana'");
  TReleased<TOraRef> ana(RefTo("Ana"));
  ana->ReadObject();
  auto* boss = static_cast<TOraRef*>(ana->AttrAsObject("BOSS"));
  EXPECT_EQ(boss, ana->AttrAsObject("BOSS"));
  EXPECT_EQ(boss->OraType(), ana->OraType());
  EXPECT_FALSE(boss->RefIsNull());
  // Handing the child out pins its object, through the connection the
  // parent was pinned through.
  EXPECT_FALSE(boss->Invalid());
  EXPECT_FALSE(boss->GetIsNull());
  EXPECT_EQ(Name(*boss), "Bia");

  TReleased<TOraRef> bia(RefTo("Bia"));
  bia->ReadObject();
  auto* none = static_cast<TOraRef*>(bia->AttrAsObject("BOSS"));
  EXPECT_TRUE(none->GetIsNull());
  // With no object pinned, nothing is read through the REF's slot.
  EXPECT_EQ(none->Instance(), nullptr);
  EXPECT_THROW(none->AttrIsNull("NAME"), Exception);

  TReleased<TOraRef> copy(new TOraRef(ana->OraType()));
  copy->SetSvcCtx(SvcCtx());
  copy->Assign(bia.Get());
  copy->ReadObject();
  EXPECT_EQ(Name(*copy), "Bia");
  copy->Assign(none);
  EXPECT_TRUE(copy->GetIsNull());
  EXPECT_EQ(copy->Instance(), nullptr);
}

TEST_F(OraObjectsRefTest, RefWhoseObjectIsGoneReadsNull) {
  TReleased<TOraRef> ref(RefTo("Ana"));
  Exec(*FConnection, "DELETE FROM PEOPLE WHERE NAME = 'Ana'");
  ref->ReadObject();
  EXPECT_TRUE(ref->Invalid());
  EXPECT_TRUE(ref->GetIsNull());
  EXPECT_EQ(ref->Instance(), nullptr);
}

TEST_F(OraObjectsRefTest, PinMeetingALostConnectionIsRaised) {
  TReleased<TOraRef> ref(RefTo("Ana"));
  Inject(*FConnection, OciEmuLoseConnection, 0);
  EXPECT_EQ(ErrorNumberOf([&] { ref->ReadObject(); }), 3113);
  EXPECT_FALSE(ref->Invalid());
  EXPECT_EQ(ref->Instance(), nullptr);
}

TEST_F(OraObjectsRefTest, NullRefIsNotPinned) {
  TReleased<TOraType> type(GetOraType(SvcCtx(), "PERSON_T"));
  TReleased<TOraRef> ref(new TOraRef(type.Get()));
  ref->SetSvcCtx(SvcCtx());
  EXPECT_TRUE(ref->GetIsNull());
  try {
    ref->ReadObject();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "OCIRef is not assigned");
  }
}

TEST_F(OraObjectsRefTest, HeldChildIsLetGoByARepin) {
  TReleased<TOraRef> ref(RefTo("Ana"));
  ref->ReadObject();
  // An object given the pinned instance from outside, as a fetch gives it.
  TReleased<TOraObject> person(new TOraObject(ref->OraType()));
  person->SetSvcCtx(SvcCtx());
  person->SetInstance(ref->Instance());
  *person->IndicatorPtr() = ref->Indicator();
  TReleased<TOraObject> home(person->AttrAsObject("HOME"));
  home->AddRef();
  EXPECT_EQ(home->AttrAsInteger("NO"), 1);

  person->ReadObject();
  EXPECT_EQ(home->Instance(), nullptr);
  EXPECT_TRUE(home->GetIsNull());
  EXPECT_THROW(home->AttrAsInteger("NO"), Exception);
  // The object itself reads on, with a new child.
  EXPECT_EQ(person->AttrAsInteger("HOME.NO"), 1);
  EXPECT_NE(person->AttrAsObject("HOME"), home.Get());
  EXPECT_EQ(person->AttrAsObject("HOME")->AttrAsInteger("NO"), 1);
}

TEST_F(OraObjectsRefTest, LobAttributeIsReadAsALobChildThatIsLetGoWithTheInstance) {
  Exec(*FConnection, "CREATE TYPE DOC_T AS OBJECT (ID NUMBER(5), BODY CLOB, DATA BLOB)");
  Exec(*FConnection, "CREATE TABLE DOCS OF DOC_T");
  Exec(*FConnection, "INSERT INTO DOCS VALUES (DOC_T(1, 'first body', EMPTY_BLOB()))");
  TReleased<TOraType> type(GetOraType(SvcCtx(), "DOC_T"));
  TReleased<TOraRef> ref(new TOraRef(type.Get()));
  ref->SetSvcCtx(SvcCtx());
  FetchRef(*FConnection, "SELECT REF(d) FROM DOCS d", *ref);
  ref->ReadObject();

  const std::vector<std::pair<const char*, std::function<void(TOraObject*&)>>> endings = {
      {"FreeObject", [](TOraObject*& doc) { doc->FreeObject(); }},
      {"SetInstance", [](TOraObject*& doc) { doc->SetInstance(nullptr); }},
      {"re-pin", [](TOraObject*& doc) { doc->ReadObject(); }},
      {"destruction",
       [](TOraObject*& doc) {
         doc->Release();
         doc = nullptr;
       }},
  };
  for (const auto& [name, end] : endings) {
    SCOPED_TRACE(name);
    // An object given the pinned instance from outside, as a fetch gives it.
    TOraObject* doc = new TOraObject(type.Get());
    doc->SetSvcCtx(SvcCtx());
    doc->SetInstance(ref->Instance());
    *doc->IndicatorPtr() = ref->Indicator();
    TOraLob* body = doc->AttrAsLob("BODY");
    EXPECT_EQ(body, doc->AttrAsLob("BODY"));
    EXPECT_EQ(body->AsString(), "first body");
    TReleased<TOraLob> held(doc->AttrAsLob("DATA"));
    held->AddRef();
    EXPECT_EQ(held->GetSize(), 0u);

    // The locator was the instance's: once it goes, the LOB refuses access.
    end(doc);
    try {
      held->LobIsInit();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Lob is not allocated");
    }
    if (doc != nullptr) doc->Release();
  }
}

} // namespace
