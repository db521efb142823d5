// Object columns of a query seen through their attributes (ObjectView): an
// attribute written into a null object makes the object a value, on screen
// and in the row the query writes.

#include "dataaccess/oracle/OraObjects.h"
#include "dataaccess/oracle/OraQuery.h"
#include "tests/oracle/OraObjectQueryFixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// CASAS holds row 1 with a null ENDERECO and a null DONO.
class OraObjectColumnTest : public OraObjectQueryTest {
protected:
  void SetUp() override {
    SetUpSchema({
        "CREATE TYPE ENDERECO_T AS OBJECT (RUA VARCHAR2(10), NUM NUMBER(5))",
        "CREATE TYPE DONO_T AS OBJECT (NOME VARCHAR2(10), CASA ENDERECO_T)",
        "CREATE TABLE CASAS (ID NUMBER(4), ENDERECO ENDERECO_T, DONO DONO_T)",
        "INSERT INTO CASAS VALUES (1, NULL, NULL)",
    });
  }

  // A query over CASAS in ID order that shows objects as their attributes,
  // open.
  TOraQuery& Casas(TOraSession& session) {
    TOraQuery& query = NewQuery(session);
    query.SetObjectView(true);
    query.SQL().SetText("SELECT ID, ENDERECO, DONO FROM CASAS ORDER BY ID");
    query.SQLInsert().SetText("INSERT INTO CASAS (ID, ENDERECO, DONO) VALUES (:ID, :ENDERECO, :DONO)");
    query.SQLUpdate().SetText("UPDATE CASAS SET ENDERECO = :ENDERECO, DONO = :DONO WHERE ID = :OLD_ID");
    query.Open();
    return query;
  }

  // The attribute's value in the row as the other session reads it;
  // "<null>" when the object or the attribute is null.
  std::string Stored(int id, const std::string& attribute) {
    TOraQuery& query = Casas(*FSecond);
    EXPECT_TRUE(query.Locate("ID", id, 0));
    const std::string object = attribute.substr(0, attribute.find('.'));
    if (query.FieldByName(object)->IsNull()) return "<null>";
    TField* field = query.FieldByName(attribute);
    return field->IsNull() ? "<null>" : field->AsString();
  }
};

TEST_F(OraObjectColumnTest, AnAttributeWrittenMakesItsNullObjectAValue) {
  struct TCase {
    const char* Name;
    const char* Attribute;              // the child field written
    std::function<void(TField&)> Write; // how
    const char* Shown;                  // read back through the field
    std::vector<const char*> NotNull;   // the object fields that hold a value after
  };
  const TCase cases[] = {
      {"a text", "ENDERECO.RUA", [](TField& f) { f.SetAsString("Rua A"); }, "Rua A", {"ENDERECO"}},
      {"a number as a variant", "ENDERECO.NUM", [](TField& f) { f.SetValue(Variant(7)); }, "7", {"ENDERECO"}},
      {"an attribute of an embedded object",
       "DONO.CASA.RUA",
       [](TField& f) { f.SetAsString("Rua B"); },
       "Rua B",
       {"DONO", "DONO.CASA"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOraQuery& query = Casas(*FFirst);
    ASSERT_TRUE(query.FieldByName("ENDERECO")->IsNull());
    ASSERT_NE(dynamic_cast<TADTField*>(query.FieldByName("ENDERECO")), nullptr);
    query.Edit();
    c.Write(*query.FieldByName(c.Attribute));
    for (const char* object : c.NotNull)
      EXPECT_FALSE(query.FieldByName(object)->IsNull()) << object;
    EXPECT_EQ(query.FieldByName(c.Attribute)->AsString(), c.Shown);
    query.Post();
    for (const char* object : c.NotNull)
      EXPECT_FALSE(query.FieldByName(object)->IsNull()) << object << " after the post";
    FFirst->Commit();
    EXPECT_EQ(Stored(1, c.Attribute), c.Shown);

    FFirst->ExecSQL("UPDATE CASAS SET ENDERECO = NULL, DONO = NULL");
    FFirst->Commit();
  }
}

// Only a value makes the object one: an attribute set null leaves a null
// object null. A new row's object is null until an attribute is written.
TEST_F(OraObjectColumnTest, ANullAttributeLeavesTheObjectNullAndANewRowTakesItsObject) {
  TOraQuery& query = Casas(*FFirst);
  query.Edit();
  query.FieldByName("ENDERECO.RUA")->Clear();
  EXPECT_TRUE(query.FieldByName("ENDERECO")->IsNull());
  query.Post();
  FFirst->Commit();
  EXPECT_EQ(Stored(1, "ENDERECO.RUA"), "<null>");

  query.Append();
  query.FieldByName("ID")->SetAsInteger(2);
  EXPECT_TRUE(query.FieldByName("ENDERECO")->IsNull());
  query.FieldByName("ENDERECO.NUM")->SetAsInteger(12);
  EXPECT_FALSE(query.FieldByName("ENDERECO")->IsNull());
  EXPECT_TRUE(query.FieldByName("DONO")->IsNull());
  query.Post();
  FFirst->Commit();
  EXPECT_EQ(Stored(2, "ENDERECO.NUM"), "12");
  EXPECT_EQ(Stored(2, "ENDERECO.RUA"), "<null>");
  EXPECT_EQ(Stored(2, "DONO.NOME"), "<null>");
}

} // namespace
