// Field origins and default values of the Oracle dataset, from its statement
// and the emulator's data dictionary.

#include "dataaccess/oracle/OraDataSet.h"

#include "dataaccess/oracle/OraSession.h"
#include "tests/oracle/OraDataSetFixture.h"

#include <string>
#include <vector>

namespace {

// One field's expected origin and, when defaults are read, its expected default expression.
struct TExpected {
  const char* Field;
  const char* Origin;
  const char* Default = ""; // not looked at without DefaultValues
};

struct TCase {
  const char* Name;
  const char* SQL;
  bool DefaultValues;
  std::vector<TExpected> Fields;
};

} // namespace

TEST_F(OraDataSetTest, OriginsAndDefaultsComeFromTheStatementAndTheDictionary) {
  TOraSession& session = ConnectedSession();
  // The first default has a doubled quote, the second has a space before its comma, and the third
  // is an expression, not a literal.
  session.ExecSQL("CREATE TABLE UNIDADES (CODIGO NUMBER(4), SIGLA VARCHAR2(10) DEFAULT 'it''s', "
                  "ATIVO CHAR(1) DEFAULT 'S' , CRIADO DATE DEFAULT SYSDATE)");
  // The quoted table name holds a quote, which must come back single in the origin.
  session.ExecSQL("CREATE TABLE \"O'BRIEN\" (ID NUMBER(4), NOTA VARCHAR2(10) DEFAULT 'x')");
  // An origin is the real table and column, never the alias, and a computed column has none.
  // Unqualified columns and stars are resolved against the tables in the FROM list.
  const TCase cases[] = {
      {"one table: columns, an alias and an expression",
       "SELECT CODIGO, NOME AS N, CODIGO + 1 PROX FROM SETORES",
       false,
       {{"CODIGO", "SETORES.CODIGO"}, {"N", "SETORES.NOME"}, {"PROX", ""}}},
      {"an unqualified column of the second table",
       "SELECT S.CODIGO, SIGLA, NOME FROM SETORES S, UNIDADES U",
       false,
       {{"CODIGO", "SETORES.CODIGO"}, {"SIGLA", "UNIDADES.SIGLA"}, {"NOME", "SETORES.NOME"}}},
      {"the columns of a qualified star",
       "SELECT U.*, S.NOME FROM SETORES S, UNIDADES U",
       false,
       {{"CODIGO", "UNIDADES.CODIGO"}, {"ATIVO", "UNIDADES.ATIVO"}, {"NOME", "SETORES.NOME"}}},
      {"an unqualified star over two tables",
       "SELECT * FROM SETORES S, UNIDADES U",
       false,
       {{"CODIGO", "SETORES.CODIGO"}, {"NOME", "SETORES.NOME"}, {"SIGLA", "UNIDADES.SIGLA"}}},
      {"defaults of one table, a literal's doubled quotes undoubled",
       "SELECT CODIGO, SIGLA, ATIVO, CRIADO FROM UNIDADES",
       true,
       {{"CODIGO", "UNIDADES.CODIGO", ""},
        {"SIGLA", "UNIDADES.SIGLA", "it's"},
        {"ATIVO", "UNIDADES.ATIVO", "S"},
        {"CRIADO", "UNIDADES.CRIADO", "SYSDATE"}}},
      {"defaults of two tables",
       "SELECT S.NOME, U.SIGLA, U.ATIVO FROM SETORES S, UNIDADES U",
       true,
       {{"NOME", "SETORES.NOME", ""}, {"SIGLA", "UNIDADES.SIGLA", "it's"}, {"ATIVO", "UNIDADES.ATIVO", "S"}}},
      {"a quoted table name holding a quote",
       "SELECT ID, NOTA FROM \"O'BRIEN\"",
       true,
       {{"ID", "O'BRIEN.ID", ""}, {"NOTA", "O'BRIEN.NOTA", "x"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto data = NewDataSet(session, c.SQL);
    // Both options are set before Open, so origins and defaults are filled when the fields are
    // created.
    data->OptionsDS().SetFieldsOrigin(true);
    data->OptionsDS().SetDefaultValues(c.DefaultValues);
    data->Open();
    for (const TExpected& e : c.Fields) {
      SCOPED_TRACE(e.Field);
      TField* field = data->FieldByName(e.Field);
      EXPECT_EQ(field->Origin(), e.Origin);
      // Defaults are compared only in cases that turn DefaultValues on; elsewhere the empty
      // default in TExpected goes unchecked.
      if (c.DefaultValues) {
        EXPECT_EQ(field->DefaultExpression(), e.Default);
      }
    }
  }
}
