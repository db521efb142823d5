#pragma once
// A connected session with the driver's commands: made by the connection,
// their parameters reached by name.

#include "dataaccess/oracle/OraClassesCommand.h"
#include "dataaccess/oracle/OraClassesParam.h"
#include "tests/oracle/OCISessionFixture.h"

#include <memory>
#include <string>

class OCICommandTest : public OCISessionTest {
protected:
  void SetUp() override {
    OCISessionTest::SetUp();
    FConnection = &Connected();
  }

  // A command of the fixture's connection (or another) over that text.
  static std::unique_ptr<TOCICommand> NewCommand(TOCIConnection& connection, const std::string& sql) {
    std::unique_ptr<TOCICommand> command(static_cast<TOCICommand*>(connection.CreateCommand().release()));
    command->SetSQL(sql);
    return command;
  }
  std::unique_ptr<TOCICommand> NewCommand(const std::string& sql) const { return NewCommand(*FConnection, sql); }

  static TOraParamDesc& Param(TOCICommand& command, const std::string& name) {
    auto* param = static_cast<TOraParamDesc*>(command.FindParam(name));
    EXPECT_NE(param, nullptr) << name;
    return *param;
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
