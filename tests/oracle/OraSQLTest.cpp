// The Oracle statement component against the emulator.

#include "dataaccess/oracle/OraSQL.h"

#include "dataaccess/oracle/OraClassesCommand.h"
#include "dataaccess/oracle/OraClassesParam.h"
#include "dataaccess/oracle/OraParams.h"
#include "framework/base/DateTime.h"
#include "framework/win/MainThread.h"
#include "tests/oracle/OraSessionFixture.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// The component with its connection choice in view.
class TProbeSQL : public TOraSQL {
public:
  using TOraSQL::TOraSQL;
  using TOraSQL::UsedConnection;
};

// A dataset whose internal statement is a TProbeSQL, as the Oracle dataset's
// will be a TOraSQL.
class TProbeDataSet : public TDADataSet {
public:
  explicit TProbeDataSet(TComponent* AOwner) : TDADataSet(AOwner) { CreateCommand(); }
  void CreateCommand() override { SetCommand(std::make_unique<TProbeSQL>(this)); }
  TProbeSQL& Probe() const { return static_cast<TProbeSQL&>(*Command()); }
};

TOraParamDesc& Description(TOraSQL& sql, const std::string& name) {
  auto* desc = static_cast<TOraParamDesc*>(sql.ICommand()->FindParam(name));
  if (!desc) throw Exception("no description " + name);
  return *desc;
}

} // namespace

class OraSQLTest : public OraSessionTest {};

TEST_F(OraSQLTest, ParametersFollowTheTextAndKeepTheValuesOfTheNamesThatStay) {
  TOraSession& session = ConnectedSession();
  TOraSQL sql(nullptr);
  sql.SetSession(&session);
  sql.SetSQLText("INSERT INTO SETORES (CODIGO, NOME) VALUES (:CODIGO, :NOME)");
  ASSERT_EQ(sql.Params().Count(), 2);
  EXPECT_EQ(sql.Params()[0]->Name(), "CODIGO");
  EXPECT_EQ(sql.Params()[1]->Name(), "NOME");
  sql.ParamByName("CODIGO")->SetAsInteger(7);
  sql.ParamByName("NOME")->SetAsString("Secretaria");

  sql.SetSQLText("INSERT INTO SETORES (CODIGO, NOME) VALUES (:CODIGO, :SIGLA || :NOME)");
  ASSERT_EQ(sql.Params().Count(), 3);
  EXPECT_EQ(sql.ParamByName("CODIGO")->AsInteger(), 7);
  EXPECT_EQ(sql.ParamByName("NOME")->AsString(), "Secretaria");
  EXPECT_TRUE(sql.ParamByName("SIGLA")->IsNull());
  sql.ParamByName("SIGLA")->SetAsString("ESC-");
  sql.Execute();

  EXPECT_EQ(session.ExecSQL("begin SELECT NOME INTO :Result FROM SETORES WHERE CODIGO = 7; end;").AsString(),
            "ESC-Secretaria");
}

// A string parameter without a size binds as long as the session's server
// takes; a size of its own wins. Under the lite client the session reads no
// server settings, so that an Oracle 7 server, whose statements the layer does
// not run yet, can be reached.
TEST_F(OraSQLTest, AStringWithoutASizeBindsWithTheSessionsMaximum) {
  struct TCase {
    const char* banner;
    int size;
    int bound;
  };
  const TCase cases[] = {
      {"Oracle8i", 0, 4000}, {"Oracle8i", 12, 12}, {"Oracle7", 0, 2000}, {"Oracle7", 12, 12}};
  WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORACLE]\n\"ORACLE_HOME\"=\"" + std::string(EMULATOR_HOME) +
                "\"\n\"OLITE\"=\"YES\"\n");
  for (const TCase& c : cases) {
    ::setenv("OCIEMU_BANNER", c.banner, 1);
    TOraSession& session = ConnectedSession();
    TOraSQL sql(nullptr);
    sql.SetSession(&session);
    sql.SetSQLText("begin :R := 'x'; end;");
    sql.ParamByName("R")->SetDataType(ftString);
    static_cast<TOraParam*>(sql.ParamByName("R"))->SetSize(c.size);
    sql.WriteParamValues();
    EXPECT_EQ(session.MaxStringSize(), c.banner == std::string("Oracle7") ? 2000 : 4000);
    // The item holds the characters and the closing zero.
    EXPECT_EQ(Description(sql, "R").GetSize(), c.bound + 1) << c.banner << " size " << c.size;
    FreeSession(session);
  }
  ::unsetenv("OCIEMU_BANNER");
}

TEST_F(OraSQLTest, AStringOfTheSessionsMaximumComesBackWhole) {
  TOraSession& session = ConnectedSession();
  TOraSQL sql(nullptr);
  sql.SetSession(&session);
  sql.SetSQLText("begin :R := :S; end;");
  sql.ParamByName("R")->SetDataType(ftString);
  const std::string text(4000, 'x');
  sql.ParamByName("S")->SetAsString(text);
  sql.Execute();
  EXPECT_EQ(sql.ParamByName("R")->AsString(), text);
}

TEST_F(OraSQLTest, ADateParameterLosesItsTimeOfDayAndADateTimeKeepsIt) {
  struct TCase {
    TFieldType type;
    const char* sent;
  };
  const TCase cases[] = {{ftDate, "2024-03-05 00:00:00"}, {ftDateTime, "2024-03-05 13:45:10"}};
  TOraSession& session = ConnectedSession();
  for (const TCase& c : cases) {
    TOraSQL sql(nullptr);
    sql.SetSession(&session);
    sql.SetSQLText("begin :R := TO_CHAR(:D, 'YYYY-MM-DD HH24:MI:SS'); end;");
    sql.ParamByName("R")->SetDataType(ftString);
    sql.ParamByName("D")->SetDataType(c.type);
    sql.ParamByName("D")->SetValue(EncodeDateTime(2024, 3, 5, 13, 45, 10, 0));
    sql.Execute();
    EXPECT_EQ(sql.ParamByName("R")->AsString(), c.sent);
  }
}

// A value object goes to the command as itself, so that what the statement
// writes into it is what the parameter holds.
TEST_F(OraSQLTest, AValueObjectIsHandedToTheCommandItself) {
  TOraSession& session = ConnectedSession();
  TOraSQL sql(nullptr);
  sql.SetSession(&session);
  sql.SetSQLText("begin :L := NULL; end;");
  TOraParam* param = sql.ParamByName("L");
  param->SetDataType(ftOraClob);
  param->SetValue(std::string("text"));
  sql.WriteParamValues();
  EXPECT_EQ(static_cast<TSharedObject*>(Description(sql, "L").GetLob()), param->ValueObject());
}

// A memo's blob is the value the command binds and writes back into: what
// the block makes of it is what the parameter reads.
TEST_F(OraSQLTest, AMemoParameterGoesInAndComesBackThroughItsOwnBlob) {
  TOraSession& session = ConnectedSession();
  TOraSQL sql(nullptr);
  sql.SetSession(&session);
  sql.SetSQLText("BEGIN :V := :V || 'fim'; END;");
  TOraParam* param = sql.ParamByName("V");
  param->SetDataType(ftMemo);
  param->SetParamType(ptInputOutput);
  const std::string value(5000, 'm');
  param->SetValue(value);
  TBlob* blob = param->AsBlob();
  sql.Execute();
  EXPECT_EQ(param->AsBlob(), blob);
  EXPECT_EQ(param->AsString(), value + "fim");
}

// A LOB's locator belongs to the session the statement ran in; a new text
// lets go of it, so that it is not used on whatever runs next.
TEST_F(OraSQLTest, ANewTextLetsGoOfTheLocatorsOfTheParameters) {
  TOraSession& session = ConnectedSession();
  TOraSQL sql(nullptr);
  sql.SetSession(&session);
  session.ExecSQL("CREATE TABLE NOTAS (TEXTO CLOB)");
  sql.SetSQLText("INSERT INTO NOTAS (TEXTO) VALUES (:L)");
  TOraParam* param = sql.ParamByName("L");
  param->SetDataType(ftOraClob);
  param->SetParamType(ptInput);
  param->SetValue(std::string("nota"));
  sql.Execute();
  auto* lob = dynamic_cast<TOraLob*>(param->ValueObject());
  ASSERT_NE(lob, nullptr);
  EXPECT_EQ(PlainMessageOf([&] { lob->LobIsInit(); }), "no exception");
  sql.SetSQLText("INSERT INTO NOTAS (TEXTO) VALUES (:L) ");
  EXPECT_EQ(PlainMessageOf([&] { lob->LobIsInit(); }), "Lob is not allocated");
}

TEST_F(OraSQLTest, TheConnectionIsTheSessionThenTheDataSetsThenTheDefaultSession) {
  TOraSession& first = NewSession();
  TOraSession& second = NewSession();
  TOraSession& third = NewSession();
  ASSERT_EQ(DefaultSession(), &first);

  TProbeSQL alone(nullptr);
  EXPECT_EQ(alone.UsedConnection(), &first);
  alone.SetSession(&second);
  EXPECT_EQ(alone.UsedConnection(), &second);

  TProbeDataSet dataSet(nullptr);
  EXPECT_EQ(dataSet.Probe().UsedConnection(), &first);
  dataSet.SetConnection(&third);
  EXPECT_EQ(dataSet.Probe().UsedConnection(), &third);
  dataSet.Probe().SetSession(&second);
  EXPECT_EQ(dataSet.Probe().UsedConnection(), &second);
  dataSet.Probe().SetSession(nullptr);
  dataSet.SetConnection(nullptr);

  alone.SetSession(nullptr);
  FreeSession(first);
  EXPECT_EQ(alone.UsedConnection(), &second) << "the next default session";
  FreeSession(second);
  FreeSession(third);
  EXPECT_EQ(alone.UsedConnection(), nullptr);
  alone.SetSQLText("begin NULL; end;");
  EXPECT_EQ(PlainMessageOf([&] { alone.Execute(); }), "Connection is not defined");
}

TEST_F(OraSQLTest, AStatementWithoutSessionRunsOnTheDefaultSession) {
  TOraSession& session = NewSession();
  TOraSQL sql(nullptr);
  sql.SetSQLText("INSERT INTO SETORES (CODIGO, NOME) VALUES (1, 'Reitoria')");
  sql.Execute();
  EXPECT_TRUE(session.Connected()) << "the default session connects for it";
  EXPECT_EQ(CountRows(session), 1);
}

TEST_F(OraSQLTest, NonBlockingExecutesOnAWorkerAndIsCopied) {
  TOraSession& session = ConnectedSession();
  TOraSQL sql(nullptr);
  sql.SetSession(&session);
  sql.SetNonBlocking(true);
  EXPECT_TRUE(sql.OCICommand()->NonBlocking());
  sql.SetSQLText("INSERT INTO SETORES (CODIGO, NOME) VALUES (1, 'Reitoria')");
  sql.Execute();
  for (int Round = 0; sql.Executing() && Round < 10000; ++Round) {
    ProcessMainThreadQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(sql.Executing()) << "the completion ends the execute on the main thread";
  EXPECT_EQ(CountRows(session), 1);

  TOraSQL copy(nullptr);
  copy.Assign(&sql);
  EXPECT_EQ(copy.Session(), &session);
  EXPECT_TRUE(copy.NonBlocking());
}
