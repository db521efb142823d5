// The Oracle query's statements, its checks before changes and its
// compatibility properties, against the emulator.

#include "tests/oracle/OraQueryFixture.h"

#include "dataaccess/oracle/OraParams.h"
#include "framework/base/Exceptions.h"
#include "tests/support/MessageOf.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// The update statements an application would keep beside its queries.
class TStatementHolder : public TDADataSetUpdateObject {
public:
  using TDADataSetUpdateObject::TDADataSetUpdateObject;

  TCustomDADataSet* GetDataSet() const override { return FDataSet; }
  void SetDataSet(TCustomDADataSet* Value) override { FDataSet = Value; }
  TStrings& GetSQL(TUpdateKind UpdateKind) override { return FStatements[UpdateKind]; }

private:
  TCustomDADataSet* FDataSet = nullptr;
  TStringList FStatements[3]; // modify, insert, delete
};

// A query whose descendant vouches for its changes itself.
class TSkippingQuery : public TOraQuery {
public:
  using TOraQuery::TOraQuery;
  bool SkipModifyChecks() override { return true; }
};

// True when the change was abandoned silently; an error of the change itself
// (the database refusing it) means it went ahead.
bool Abandoned(const std::function<void()>& change) {
  try {
    change();
  } catch (const EAbort&) {
    return true;
  } catch (const Exception&) {
  }
  return false;
}

} // namespace

class OraQueryStatementTest : public OraQueryTest {};

// A macro may appear in an update statement only: it exists, and every
// statement is expanded with it. An UpdateObject's statements win over the
// lists and are taken as they stand.
TEST_F(OraQueryStatementTest, StatementsComeFromTheUpdateObjectElseFromTheListsWithMacros) {
  TOraQuery& query = NewQuery(*FFirst);
  query.SQL().SetText("SELECT CODIGO, NOME FROM &TABELA ORDER BY CODIGO");
  query.SQLUpdate().SetText("UPDATE &TABELA SET NOME = &PREFIXO || :NOME WHERE CODIGO = :OLD_CODIGO");
  ASSERT_NE(query.Macros().FindMacro("PREFIXO"), nullptr);
  query.Macros().MacroByName("TABELA")->SetValue("SETORES");
  query.Macros().MacroByName("PREFIXO")->SetValue("'Sala '");
  EXPECT_EQ(query.GetUpdateSQL(), "UPDATE SETORES SET NOME = 'Sala ' || :NOME WHERE CODIGO = :OLD_CODIGO\n");

  query.Open();
  ASSERT_TRUE(query.Locate("CODIGO", 3, 0));
  query.Edit();
  query.FieldByName("NOME")->SetAsString("de leitura");
  query.Post();
  EXPECT_EQ(NameIn(*FSecond, 3), "Sala de leitura");

  TStatementHolder holder(nullptr);
  holder.GetSQL(ukModify).SetText("UPDATE SETORES SET NOME = UPPER(:NOME) WHERE CODIGO = :OLD_CODIGO");
  holder.GetSQL(ukInsert).SetText("INSERT INTO SETORES (CODIGO) VALUES (:CODIGO)");
  holder.GetSQL(ukDelete).SetText("DELETE FROM SETORES WHERE 1 = 0");
  holder.RefreshSQL().SetText("SELECT NOME FROM SETORES WHERE CODIGO = :CODIGO");
  query.SetUpdateObject(&holder);
  EXPECT_EQ(query.GetInsertSQL(), "INSERT INTO SETORES (CODIGO) VALUES (:CODIGO)\n");
  EXPECT_EQ(query.GetDeleteSQL(), "DELETE FROM SETORES WHERE 1 = 0\n");
  EXPECT_EQ(query.GetRefreshSQL(), "SELECT NOME FROM SETORES WHERE CODIGO = :CODIGO\n");
  EXPECT_EQ(query.GetLockSQL(), "SELECT NOME FROM SETORES WHERE CODIGO = :CODIGO\n\rFOR UPDATE NOWAIT");
  query.Edit();
  query.FieldByName("NOME")->SetAsString("sala de leitura");
  query.Post();
  EXPECT_EQ(NameIn(*FSecond, 3), "SALA DE LEITURA");
  query.SetUpdateObject(nullptr);
}

// A refresh condition goes into the query's own text as its WHERE clause,
// before ORDER BY; a lock clause follows that statement. Any other refresh
// text runs as it stands.
TEST_F(OraQueryStatementTest, ARefreshConditionReadsTheRowWithTheQuerysOwnStatement) {
  TOraQuery& query = NewQuery(*FFirst);
  query.SQLRefresh().SetText("  where CODIGO = :CODIGO ");
  EXPECT_EQ(query.GetRefreshSQL(),
            "SELECT CODIGO, NOME FROM SETORES\rWHERE CODIGO = :CODIGO ORDER BY CODIGO\n");
  EXPECT_EQ(query.GetLockSQL(),
            "SELECT CODIGO, NOME FROM SETORES\rWHERE CODIGO = :CODIGO ORDER BY CODIGO\n\rFOR UPDATE NOWAIT");

  query.Open();
  ASSERT_TRUE(query.Locate("CODIGO", 2, 0));
  FSecond->ExecSQL("UPDATE SETORES SET NOME = 'Tesouraria' WHERE CODIGO = 2");
  FSecond->Commit();
  query.RefreshRecord();
  EXPECT_EQ(query.FieldByName("NOME")->AsString(), "Tesouraria");
  ASSERT_TRUE(query.Locate("CODIGO", 1, 0));
  EXPECT_EQ(query.FieldByName("NOME")->AsString(), "Direcao");

  query.SQLRefresh().SetText("SELECT 'Gabinete' NOME FROM DUAL");
  EXPECT_EQ(query.GetRefreshSQL(), "SELECT 'Gabinete' NOME FROM DUAL");
  query.RefreshRecord();
  EXPECT_EQ(query.FieldByName("NOME")->AsString(), "Gabinete");
}

// A change whose statement is empty is abandoned silently, unless something
// else writes it: local updates, cached updates with a handler, an update
// object, or a descendant that skips the checks.
TEST_F(OraQueryStatementTest, AChangeWithoutItsStatementIsAbandonedSilently) {
  struct TCase {
    const char* name;
    const char* statements; // I, U, D: which of SQLInsert, SQLUpdate, SQLDelete are set
    std::function<void(TCustomOraQuery&)> setting;
    const char* allowed; // I insert, E edit, D delete
  };
  TStatementHolder holder(nullptr);
  holder.GetSQL(ukDelete).SetText("DELETE FROM SETORES WHERE 1 = 0");
  const auto none = [](TCustomOraQuery&) {};
  const TCase cases[] = {
      {"insert only", "I", none, "I"},
      {"update only", "U", none, "E"},
      {"delete only", "D", none, "D"},
      {"local updates", "U", [](TCustomOraQuery& q) { q.SetLocalUpdate(true); }, "IED"},
      {"cached with a handler", "U",
       [](TCustomOraQuery& q) {
         q.SetCachedUpdates(true);
         q.OnUpdateRecord = [](TDataSet*, TUpdateKind, TUpdateAction& action) { action = uaApplied; };
       },
       "IED"},
      {"cached without a handler", "U", [](TCustomOraQuery& q) { q.SetCachedUpdates(true); }, "E"},
      {"update object", "U", [&](TCustomOraQuery& q) { q.SetUpdateObject(&holder); }, "IED"},
      {"skipping descendant", "U", none, "IED"},
  };
  for (const TCase& each : cases) {
    std::unique_ptr<TCustomOraQuery> query = std::string(each.name) == "skipping descendant"
                                                 ? std::make_unique<TSkippingQuery>(nullptr)
                                                 : std::make_unique<TOraQuery>(nullptr);
    Configure(*query, *FFirst);
    const std::string statements = each.statements;
    if (statements.find('I') == std::string::npos) query->SQLInsert().Clear();
    if (statements.find('U') == std::string::npos) query->SQLUpdate().Clear();
    // Set, it deletes nothing: the row-count check refuses it after the check.
    if (statements.find('D') == std::string::npos)
      query->SQLDelete().Clear();
    else
      query->SQLDelete().SetText("DELETE FROM SETORES WHERE 1 = 0");
    each.setting(*query);
    query->Open();
    std::string allowed;
    if (!Abandoned([&] { query->Insert(); })) allowed += "I";
    query->Cancel();
    if (!Abandoned([&] { query->Edit(); })) allowed += "E";
    query->Cancel();
    if (!Abandoned([&] { query->Delete(); })) allowed += "D";
    EXPECT_EQ(allowed, each.allowed) << each.name;
    EXPECT_EQ(query->State(), dsBrowse) << each.name;
    query->SetUpdateObject(nullptr);
  }
  EXPECT_EQ(CountRows(*FSecond), 3);
}

// In cached-update mode a row inserted there is edited and deleted with the
// insert statement alone: it has not reached the database yet.
TEST_F(OraQueryStatementTest, ARowInsertedInTheCacheMayChangeWithTheInsertStatementAlone) {
  TOraQuery& query = NewQuery(*FFirst);
  query.SQLUpdate().Clear();
  query.SQLDelete().Clear();
  query.SetCachedUpdates(true);
  query.Open();
  EXPECT_TRUE(Abandoned([&] { query.Edit(); }));
  query.Append();
  query.FieldByName("CODIGO")->SetAsInteger(9);
  query.FieldByName("NOME")->SetAsString("Cantin");
  query.Post();
  query.Edit();
  query.FieldByName("NOME")->SetAsString("Cantina");
  query.Post();
  query.ApplyUpdates();
  EXPECT_EQ(NameIn(*FSecond, 9), "Cantina");
}

// The check comes after the user's event, which may still supply the statement.
TEST_F(OraQueryStatementTest, TheUsersEventComesBeforeTheCheck) {
  TOraQuery& query = NewQuery(*FFirst);
  query.SQLUpdate().Clear();
  query.BeforeEdit = [&](TDataSet*) {
    query.SQLUpdate().SetText("UPDATE SETORES SET NOME = :NOME WHERE CODIGO = :OLD_CODIGO");
  };
  query.Open();
  query.Edit();
  EXPECT_EQ(query.State(), dsEdit);
  query.Cancel();
}

// ReadOnly wins over the statements; without it any one statement makes the
// query modifiable.
TEST_F(OraQueryStatementTest, AReadOnlyQueryCannotBeModifiedWhateverItsStatements) {
  TOraQuery& query = NewQuery(*FFirst);
  query.SQLInsert().Clear();
  query.SQLUpdate().Clear();
  query.Open();
  EXPECT_TRUE(query.CanModify());
  query.SQLDelete().Clear();
  EXPECT_FALSE(query.CanModify());
  query.SQLUpdate().SetText("UPDATE SETORES SET NOME = :NOME WHERE CODIGO = :OLD_CODIGO");
  EXPECT_TRUE(query.CanModify());
  query.SetReadOnly(true);
  EXPECT_FALSE(query.CanModify());
  EXPECT_EQ(PlainMessageOf([&] { query.Edit(); }), "Setores: Cannot modify a read-only dataset");
}

TEST_F(OraQueryStatementTest, ExecSQLRunsTheStatementOrOpensAQuery) {
  TOraQuery& query = NewQuery(*FFirst);
  query.SQL().SetText("UPDATE SETORES SET NOME = :NOME WHERE CODIGO >= 2");
  query.ParamByName("NOME")->SetAsString("Anexo");
  query.ExecSQL();
  EXPECT_EQ(query.RowsProcessed(), 2);
  EXPECT_FALSE(query.Active());
  EXPECT_EQ(NameIn(*FSecond, 3), "Anexo");
  query.SQL().SetText("SELECT NOME FROM SETORES WHERE CODIGO = 1");
  query.ExecSQL();
  ASSERT_TRUE(query.Active());
  EXPECT_EQ(query.FieldByName("NOME")->AsString(), "Direcao");
}

// A CLOB edited in the row reaches the column through the update statement.
TEST_F(OraQueryStatementTest, ALobFieldIsPostedThroughTheUpdateStatement) {
  FFirst->ExecSQL("CREATE TABLE DOCUMENTOS (ID NUMBER(4) PRIMARY KEY, TEXTO CLOB)");
  FFirst->ExecSQL("INSERT INTO DOCUMENTOS VALUES (1, 'rascunho')");
  FFirst->Commit();
  TOraQuery& query = NewQuery(*FFirst);
  query.SQL().SetText("SELECT ID, TEXTO FROM DOCUMENTOS");
  query.SQLUpdate().SetText("UPDATE DOCUMENTOS SET TEXTO = :TEXTO WHERE ID = :OLD_ID");
  query.SQLRefresh().Clear();
  query.Open();
  const std::string text = "Ata da reuniao. " + std::string(5000, 'x');
  query.Edit();
  query.FieldByName("TEXTO")->SetAsString(text);
  query.Post();

  TOraQuery reader(nullptr);
  reader.SetSession(FSecond);
  reader.SQL().SetText("SELECT TEXTO FROM DOCUMENTOS WHERE ID = 1");
  reader.Open();
  EXPECT_EQ(reader.FieldByName("TEXTO")->AsString(), text);
}

TEST_F(OraQueryStatementTest, CompatibilityPropertiesReadAndWriteTheOptions) {
  TOraQuery query(nullptr);
  EXPECT_EQ(query.Options(), doRequiredFields | doStrictUpdate | doLongStrings);
  EXPECT_EQ(query.RefreshMode(), rmNone);
  EXPECT_EQ(query.LockMode(), lmNone);
  EXPECT_EQ(query.FetchRows(), 25);
  EXPECT_TRUE(query.AutoCommit());

  query.SetRefreshOptions(roBeforeEdit);
  const std::pair<TRefreshMode, TRefreshOptions> modes[] = {{rmAfterInsert, roAfterInsert},
                                                            {rmAfterUpdate, roAfterUpdate},
                                                            {rmAlways, roAfterInsert | roAfterUpdate},
                                                            {rmNone, 0}};
  for (const auto& [mode, options] : modes) {
    query.SetRefreshMode(mode);
    EXPECT_EQ(query.RefreshOptions(), options | roBeforeEdit) << mode;
    EXPECT_EQ(query.RefreshMode(), mode);
  }

  query.SetOptions(doDefaultValue | doNumberRange | doKeepPrepared | doAutoClose | doQueryRecCount);
  EXPECT_EQ(query.Options(), doNumberRange | doKeepPrepared | doAutoClose | doQueryRecCount);
  EXPECT_FALSE(query.OptionsDS().RequiredFields());
  EXPECT_FALSE(query.OptionsDS().StrictUpdate());
  EXPECT_FALSE(query.OptionsDS().LongStrings());
  EXPECT_TRUE(query.OptionsDS().QueryRecCount());
  query.SetReturnParams(true);
  EXPECT_TRUE(query.OptionsDS().ReturnParams());
}

TEST_F(OraQueryStatementTest, AssignCopiesTheStatementsAndTheLockMode) {
  TOraQuery& source = NewQuery(*FFirst);
  source.SetLockMode(lmLockDelayed);
  TOraQuery copy(nullptr);
  copy.Assign(&source);
  EXPECT_EQ(copy.SQLInsert().Text(), source.SQLInsert().Text());
  EXPECT_EQ(copy.SQLUpdate().Text(), source.SQLUpdate().Text());
  EXPECT_EQ(copy.SQLDelete().Text(), source.SQLDelete().Text());
  EXPECT_EQ(copy.SQLLock().Text(), "FOR UPDATE NOWAIT\n");
  EXPECT_EQ(copy.SQLRefresh().Text(), "WHERE CODIGO = :CODIGO\n");
  EXPECT_EQ(copy.SQL().Text(), source.SQL().Text());
  EXPECT_EQ(copy.LockMode(), lmLockDelayed);
}

// Persistent fields are bound by type before any row is read: a text field
// takes its column's size, fixed-length text included (a shorter field would
// take a longer value into its own smaller buffer), and a field of another type
// than its column is refused.
TEST_F(OraQueryTest, PersistentFieldsTakeTheirColumnsSizeAndMustMatchItsType) {
  const std::string full(30, 'x');
  FFirst->ExecSQL("CREATE TABLE FIXOS (SIGLA CHAR(30), VALOR NUMBER(6))");
  FFirst->ExecSQL("INSERT INTO FIXOS VALUES ('" + full + "', 7)");
  TOraQuery query(nullptr);
  query.SetSession(FFirst);
  query.SQL().SetText("SELECT SIGLA, VALOR FROM FIXOS");
  auto* sigla = new TStringField(&query);
  sigla->SetFieldName("SIGLA");
  sigla->SetSize(4);
  sigla->SetDataSet(&query);
  auto* valor = new TIntegerField(&query);
  valor->SetFieldName("VALOR");
  valor->SetDataSet(&query);
  query.Open();
  EXPECT_EQ(sigla->AsString(), full);
  EXPECT_EQ(valor->AsInteger(), 7);
  query.Close();

  delete valor;
  auto* wrong = new TFloatField(&query);
  wrong->SetFieldName("VALOR");
  wrong->SetDataSet(&query);
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { query.Open(); }),
            "Type mismatch for field 'VALOR', expecting: Float actual: Integer");
  EXPECT_FALSE(query.Active());
}
