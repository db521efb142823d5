// Parameters of TOCICommand that hold value objects: LOBs written after the
// execute or read back into the value, objects, collections and REFs bound
// as the client's instances.

#include "dataaccess/oracle/OraObjects.h"
#include "tests/oracle/OCICommandFixture.h"

#include <functional>

namespace {

class CommandLobParamTest : public OCICommandTest {
protected:
  void SetUp() override {
    OCICommandTest::SetUp();
    Exec(*FConnection, "CREATE TABLE DOCS (ID NUMBER(5), BODY CLOB, DATA BLOB)");
  }

  // A LOB parameter holding text, in that direction.
  TOraLob& SetLob(TOCICommand& command, const std::string& name, std::uint16_t dataType, TParamType direction,
                  const std::string& text = "") {
    TOraParamDesc& param = Param(command, name);
    param.SetDataType(dataType);
    param.SetParamType(direction);
    TReleased<TOraLob> lob(FConnection->GetSvcCtx());
    lob->SetAsString(text);
    param.SetObject(lob.Get());
    return *param.GetLob();
  }

  std::string Stored(const std::string& column, int id) {
    TReleased<TOraLob> lob(FConnection->GetSvcCtx());
    FetchLob(*FConnection, "SELECT " + column + " FROM DOCS WHERE ID = " + std::to_string(id), *lob,
             column == "BODY" ? SQLT_CLOB : SQLT_BLOB);
    return lob->AsString();
  }
};

TEST_F(CommandLobParamTest, InputLobsAreWrittenIntoTheRowWritten) {
  auto insert = NewCommand("INSERT INTO DOCS VALUES (1, :B, :D)");
  SetLob(*insert, "B", dtOraClob, ptInput, "olá, mundo");
  SetLob(*insert, "D", dtOraBlob, ptInput, std::string("\x00\x01\xff", 3));
  insert->Execute(1);
  EXPECT_EQ(Stored("BODY", 1), "olá, mundo");
  EXPECT_EQ(Stored("DATA", 1), std::string("\x00\x01\xff", 3));
}

// The row written holds the empty LOB the locator stood for, and the value
// is read back from it.
TEST_F(CommandLobParamTest, OutputLobsAreReadIntoTheValue) {
  auto insert = NewCommand("INSERT INTO DOCS VALUES (1, :B, NULL)");
  TOraLob& lob = SetLob(*insert, "B", dtOraClob, ptOutput, "not sent");
  insert->Execute(1);
  EXPECT_EQ(lob.AsString(), "");
  EXPECT_EQ(Stored("BODY", 1), "");
}

// Checked before the server runs the statement, which would otherwise have
// written its row with nowhere for the value to go.
TEST_F(CommandLobParamTest, ALobGoesOneWayOnly) {
  for (TParamType direction : {ptInputOutput, ptUnknown}) {
    SCOPED_TRACE(direction);
    auto insert = NewCommand("INSERT INTO DOCS VALUES (1, :B, NULL)");
    SetLob(*insert, "B", dtOraClob, direction, "x");
    EXPECT_EQ(PlainMessageOf([&] { insert->Execute(1); }), "Lob parameter should be Input or Output");
    EXPECT_EQ(Answer(*FConnection, "SELECT COUNT(*) FROM DOCS"), "0");
  }
}

// A locator fetched from one row and bound into an UPDATE names the row the
// UPDATE writes; when it writes none, the value goes nowhere, least of all
// into the row the locator came from.
TEST_F(CommandLobParamTest, AFetchedLobIsWrittenOnlyIntoARowTheStatementWrote) {
  struct TCase {
    const char* Where;
    const char* Row1;
    const char* Row2;
  };
  const TCase cases[] = {{"ID = 2", "kept", "new"}, {"ID = 99", "kept", "two"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Where);
    Exec(*FConnection, "DELETE FROM DOCS");
    Exec(*FConnection, "INSERT INTO DOCS VALUES (1, 'kept', NULL)");
    Exec(*FConnection, "INSERT INTO DOCS VALUES (2, 'two', NULL)");
    auto update = NewCommand(std::string("UPDATE DOCS SET BODY = :B WHERE ") + c.Where);
    TOraParamDesc& param = Param(*update, "B");
    param.SetDataType(dtOraClob);
    param.SetParamType(ptInput);
    TReleased<TOraLob> lob(FConnection->GetSvcCtx());
    FetchLob(*FConnection, "SELECT BODY FROM DOCS WHERE ID = 1", *lob, SQLT_CLOB);
    lob->SetAsString("new");
    param.SetObject(lob.Get());
    update->Execute(1);
    EXPECT_EQ(Stored("BODY", 1), c.Row1);
    EXPECT_EQ(Stored("BODY", 2), c.Row2);
  }
}

TEST_F(CommandLobParamTest, ALobParameterWithoutAValueIsNull) {
  auto insert = NewCommand("INSERT INTO DOCS VALUES (1, :B, NULL)");
  TOraParamDesc& param = Param(*insert, "B");
  param.SetDataType(dtOraClob);
  param.SetParamType(ptInputOutput);
  insert->Execute(1);
  EXPECT_EQ(Answer(*FConnection, "SELECT COUNT(*) FROM DOCS WHERE BODY IS NULL"), "1");
}

// A LOB or file parameter holds one value object, not one per iteration:
// array DML with one is refused before the server runs anything. Bound, the
// first row would get the value and the others NULL (or, with their items
// marked not null, whatever lies beside the locator, read as a locator). The
// command runs again as a single execute.
TEST_F(CommandLobParamTest, ArrayDMLRefusesALobOrFileParameter) {
  Exec(*FConnection, "CREATE TABLE ARQUIVOS (ID NUMBER(5), F BFILE)");
  struct TCase {
    const char* Table;
    const char* Column;
    std::uint16_t DataType;
    const char* Message;
  };
  const TCase cases[] = {
      {"DOCS", "BODY", dtOraClob, "V parameter of type CLOB cannot be used in array DML"},
      {"DOCS", "DATA", dtOraBlob, "V parameter of type BLOB cannot be used in array DML"},
      {"ARQUIVOS", "F", dtBFile, "V parameter of type BFILE cannot be used in array DML"},
  };
  for (const TCase& c : cases) {
    for (const bool secondMarkedNotNull : {false, true}) {
      SCOPED_TRACE(std::string(c.Column) + (secondMarkedNotNull ? ", item 2 marked not null" : ""));
      auto insert =
          NewCommand(std::string("INSERT INTO ") + c.Table + " (ID, " + c.Column + ") VALUES (:ID, :V)");
      TOraParamDesc& value = TwoRowInsert(*insert, c.DataType);
      if (c.DataType == dtBFile) {
        TReleased<TOraFile> file(FConnection->GetSvcCtx());
        value.SetObject(file.Get());
      } else {
        TReleased<TOraLob> lob(FConnection->GetSvcCtx());
        lob->SetAsString("valor");
        value.SetObject(lob.Get());
      }
      if (secondMarkedNotNull) value.GetIndicatorPtr()[1] = 0;
      EXPECT_EQ(PlainMessageOf([&] { insert->Execute(2); }), c.Message);
      const std::string count = std::string("SELECT COUNT(*) FROM ") + c.Table;
      EXPECT_EQ(Answer(*FConnection, count), "0");
      insert->Execute(1);
      EXPECT_EQ(Answer(*FConnection, count), "1");
      Exec(*FConnection, std::string("DELETE FROM ") + c.Table);
    }
  }
}

class CommandObjectParamTest : public OCICommandObjectTest {
protected:
  // The object parameter's value; the parameter holds its own reference.
  template <typename T> T& SetObject(TOCICommand& command, const std::string& name, std::uint16_t dataType,
                                     const std::string& typeName) {
    TOraParamDesc& param = Param(command, name);
    param.SetDataType(dataType);
    param.SetParamType(ptInput);
    TReleased<T> value(New<T>(typeName));
    param.SetObject(value.Get());
    return *value;
  }

  // Column 1 of the first row of a query, fetched into value through the
  // command's define.
  void FetchInto(const std::string& sql, TOraObject& value) {
    auto command = Executed(sql);
    TFieldDesc field;
    ASSERT_TRUE(command->Describe(1, field, false));
    sb2 indicator = -1;
    void* buffer = field.DataType == dtReference ? static_cast<void*>(static_cast<TOraRef&>(value).OCIRefPtr())
                                                 : static_cast<void*>(value.InstancePtr());
    command->Define(field, buffer, &indicator);
    ASSERT_EQ(command->Fetch(1), 1);
    if (field.DataType != dtReference) value.AllocObject();
  }
};

TEST_F(CommandObjectParamTest, AnObjectIsBoundAsItsInstance) {
  auto insert = NewCommand("INSERT INTO FICHAS (ID, ENDR) VALUES (1, :E)");
  TOraObject& address = SetObject<TOraObject>(*insert, "E", dtObject, "ENDERECO_T");
  address.SetAttrAsString("RUA", "Rua B");
  address.SetAttrAsInteger("NUM", 5);
  insert->Execute(1);

  TReleased<TOraObject> fetched(New<TOraObject>("ENDERECO_T"));
  FetchInto("SELECT ENDR FROM FICHAS", *fetched);
  EXPECT_EQ(fetched->AttrAsInteger("NUM"), 5);
}

TEST_F(CommandObjectParamTest, ACollectionIsBoundAsItsInstance) {
  auto insert = NewCommand("INSERT INTO FICHAS (ID, FONES) VALUES (1, :F)");
  TOraArray& phones = SetObject<TOraArray>(*insert, "F", dtArray, "FONES_T");
  phones.SetItemAsString(phones.AppendItem(), "555-0101");
  phones.SetItemAsString(phones.AppendItem(), "555-0102");
  insert->Execute(1);

  TReleased<TOraArray> fetched(New<TOraArray>("FONES_T"));
  FetchInto("SELECT FONES FROM FICHAS", *fetched);
  ASSERT_EQ(fetched->GetSize(), 2);
  EXPECT_EQ(fetched->ItemAsString(1), "555-0102");
}

TEST_F(CommandObjectParamTest, AReferenceIsBoundAsItsREF) {
  Exec(*FConnection, "INSERT INTO LUGARES VALUES (ENDERECO_T('Praça', 7))");
  TReleased<TOraRef> place(New<TOraRef>("ENDERECO_T"));
  FetchRef(*FConnection, "SELECT REF(l) FROM LUGARES l", *place);
  auto insert = NewCommand("INSERT INTO FICHAS (ID, LUGAR) VALUES (1, :R)");
  TOraParamDesc& param = Param(*insert, "R");
  param.SetDataType(dtReference);
  param.SetParamType(ptInput);
  param.SetObject(place.Get());
  insert->Execute(1);

  TReleased<TOraRef> fetched(New<TOraRef>("ENDERECO_T"));
  FetchInto("SELECT LUGAR FROM FICHAS", *fetched);
  fetched->ReadObject();
  EXPECT_EQ(fetched->AttrAsInteger("NUM"), 7);
}

// An object, collection or REF parameter holds one instance, not one per
// iteration: array DML with one is refused before the server runs anything,
// where the first row would get the value and the others NULL.
TEST_F(CommandObjectParamTest, ArrayDMLRefusesAnObjectParameter) {
  struct TCase {
    const char* Column;
    std::uint16_t DataType;
    std::function<TOraObject*()> NewValue;
    const char* Message;
  };
  const TCase cases[] = {
      {"ENDR", dtObject, [&] { return New<TOraObject>("ENDERECO_T"); },
       "V parameter of type OBJECT cannot be used in array DML"},
      {"FONES", dtArray, [&] { return New<TOraArray>("FONES_T"); },
       "V parameter of type VARRAY cannot be used in array DML"},
      {"LISTA", dtTable, [&] { return New<TOraNestTable>("LISTA_T"); },
       "V parameter of type NESTED TABLE cannot be used in array DML"},
      {"LUGAR", dtReference, [&] { return New<TOraRef>("ENDERECO_T"); },
       "V parameter of type REF cannot be used in array DML"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Column);
    auto insert = NewCommand(std::string("INSERT INTO FICHAS (ID, ") + c.Column + ") VALUES (:ID, :V)");
    TOraParamDesc& value = TwoRowInsert(*insert, c.DataType);
    TReleased<TOraObject> object(c.NewValue());
    if (c.DataType != dtReference) object->AllocObject(FConnection->GetSvcCtx(), "");
    value.SetObject(object.Get());
    EXPECT_EQ(PlainMessageOf([&] { insert->Execute(2); }), c.Message);
    EXPECT_EQ(Answer(*FConnection, "SELECT COUNT(*) FROM FICHAS"), "0");
  }
}

} // namespace
