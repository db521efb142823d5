#pragma once
// A connected session with the driver's commands: made by the connection,
// their parameters reached by name. The session is an OCI 8 one, or one of
// each road for the tests of OCICommandRoadTest.

#include "dataaccess/oracle/OraClassesCommand.h"
#include "dataaccess/oracle/OraClassesParam.h"
#include "tests/oracle/OCISessionFixture.h"

#include <memory>
#include <string>

class OCICommandTest : public OCISessionTest {
protected:
  void SetUp() override {
    OCISessionTest::SetUp();
    FConnection = &ConnectedBy(Road());
  }

  virtual TCallRoad Road() const { return TCallRoad::OCI8; }

  // A command of the fixture's connection (or another) over that text.
  static std::unique_ptr<TOCICommand> NewCommand(TOCIConnection& connection, const std::string& sql) {
    std::unique_ptr<TOCICommand> command(static_cast<TOCICommand*>(connection.CreateCommand().release()));
    command->SetSQL(sql);
    return command;
  }
  std::unique_ptr<TOCICommand> NewCommand(const std::string& sql) const { return NewCommand(*FConnection, sql); }

  // A query executed for describing only, as a record set opens one.
  std::unique_ptr<TOCICommand> Described(const std::string& sql, bool fieldsAsString = false) const {
    auto command = NewCommand(sql);
    command->SetProp(prFieldsAsString, fieldsAsString);
    command->Prepare();
    command->BindParams();
    command->InternalExecute(OCI_DESCRIBE_ONLY);
    return command;
  }

  // A query executed and ready to fetch.
  std::unique_ptr<TOCICommand> Executed(const std::string& sql) const {
    auto command = NewCommand(sql);
    command->Prepare();
    command->BindParams();
    command->Exec();
    return command;
  }

  // Rows 1 .. count of SETORES, named "n<codigo>".
  void InsertRows(int count) const {
    for (int i = 1; i <= count; ++i)
      Exec(*FConnection,
           "INSERT INTO SETORES VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) + "')");
  }

  static TOraParamDesc& Param(TOCICommand& command, const std::string& name) {
    auto* param = static_cast<TOraParamDesc*>(command.FindParam(name));
    EXPECT_NE(param, nullptr) << name;
    return *param;
  }

  // For an array insert of two rows: ID takes 1 and 2, and the parameter
  // returned (V) is an input of that type for both, its value left to set.
  static TOraParamDesc& TwoRowInsert(TOCICommand& insert, std::uint16_t dataType) {
    TOraParamDesc& ids = Param(insert, "ID");
    ids.SetDataType(dtInteger);
    ids.SetTableLength(2);
    ids.SetItemAsInteger(1, 1);
    ids.SetItemAsInteger(2, 2);
    TOraParamDesc& value = Param(insert, "V");
    value.SetDataType(dataType);
    value.SetParamType(ptInput);
    value.SetTableLength(2);
    return value;
  }

  // A string parameter holding text (null for empty text).
  static void SetString(TOCICommand& command, const std::string& name, const std::string& text,
                        TParamType direction = ptInput) {
    TOraParamDesc& param = Param(command, name);
    param.SetDataType(dtString);
    param.SetSize(100);
    param.SetParamType(direction);
    param.SetItemAsString(1, text);
  }

  static void SetInteger(TOCICommand& command, const std::string& name, int value) {
    TOraParamDesc& param = Param(command, name);
    param.SetDataType(dtInteger);
    param.SetParamType(ptInput);
    param.SetItemAsInteger(1, value);
  }

  TOCIConnection* FConnection = nullptr;
};

// The fixture's tests on every road of TCallRoad.
class OCICommandRoadTest : public OCICommandTest, public ::testing::WithParamInterface<TCallRoad> {
protected:
  TCallRoad Road() const override { return GetParam(); }
};

// The fixture's session with object types: an address, a VARRAY of phones, a
// nested table of addresses, an object table of places and a table with a
// column of each kind. Every test gives back the types it described.
class OCICommandObjectTest : public OCICommandTest {
protected:
  void SetUp() override {
    OCICommandTest::SetUp();
    FRegistered = ObjectTypes().Count();
    Exec(*FConnection, "CREATE TYPE ENDERECO_T AS OBJECT (RUA VARCHAR2(20), NUM NUMBER(5))");
    Exec(*FConnection, "CREATE TYPE FONES_T AS VARRAY(5) OF VARCHAR2(20)");
    Exec(*FConnection, "CREATE TYPE LISTA_T AS TABLE OF ENDERECO_T");
    Exec(*FConnection, "CREATE TABLE LUGARES OF ENDERECO_T");
    Exec(*FConnection, "CREATE TABLE FICHAS (ID NUMBER(5), ENDR ENDERECO_T, FONES FONES_T, LISTA LISTA_T, "
                       "LUGAR REF ENDERECO_T) NESTED TABLE LISTA STORE AS FICHAS_LISTA");
  }

  void TearDown() override {
    EXPECT_EQ(ObjectTypes().Count(), FRegistered);
    OCICommandTest::TearDown();
  }

  // A value of the type with the session, no instance yet; the caller holds
  // its one reference.
  template <typename T> T* New(const std::string& typeName) const {
    TReleased<TOraType> type(GetOraType(FConnection->GetSvcCtx(), typeName));
    T* value = new T(type.Get());
    value->SetSvcCtx(FConnection->GetSvcCtx());
    return value;
  }

  int FRegistered = 0;
};
