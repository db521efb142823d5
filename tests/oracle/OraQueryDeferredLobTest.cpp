// LOB columns of a query that reads them late (DeferredLobRead): a value
// changed in the row before it was ever read is the value from then on: the
// field shows it, no late read of the server's value replaces it, and the
// post writes it. A column left alone keeps its value on the server.

#include "dataaccess/oracle/OraParams.h"
#include "dataaccess/oracle/OraSQL.h"
#include "tests/oracle/OraQueryFixture.h"

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace std::string_literals;

const std::string OldText = "rascunho da ata";
const std::string OldBytes = "\x01\x00\xfe rascunho"s;

class OraQueryDeferredLobTest : public OraQueryTest {
protected:
  void SetUp() override {
    OraQueryTest::SetUp();
    FFirst->ExecSQL("CREATE TABLE DOCUMENTOS (ID NUMBER(4) PRIMARY KEY, TEXTO CLOB, DADOS BLOB)");
    ResetRow();
  }

  // Row 1 as it was at the start, committed.
  void ResetRow() {
    FFirst->ExecSQL("DELETE FROM DOCUMENTOS");
    TOraSQL insert(nullptr);
    insert.SetSession(FFirst);
    insert.SetSQLText("INSERT INTO DOCUMENTOS VALUES (1, :TEXTO, :DADOS)");
    const struct {
      const char* Name;
      TFieldType Type;
      const std::string& Value;
    } columns[] = {{"TEXTO", ftOraClob, OldText}, {"DADOS", ftOraBlob, OldBytes}};
    for (const auto& column : columns) {
      TOraParam* param = insert.ParamByName(column.Name);
      param->SetDataType(column.Type);
      param->SetParamType(ptInput);
      param->AsBlob()->SetAsString(column.Value);
    }
    insert.Execute();
    FFirst->Commit();
  }

  // The query over DOCUMENTOS on the first session, reading its LOBs late,
  // open on its one row; its update statement writes both LOB columns.
  std::unique_ptr<TOraQuery> OpenDeferred() {
    auto query = std::make_unique<TOraQuery>(nullptr);
    query->SetSession(FFirst);
    query->OptionsDS().SetDeferredLobRead(true);
    query->SQL().SetText("SELECT ID, TEXTO, DADOS FROM DOCUMENTOS");
    query->SQLUpdate().SetText("UPDATE DOCUMENTOS SET TEXTO = :TEXTO, DADOS = :DADOS WHERE ID = :OLD_ID");
    query->Open();
    return query;
  }

  // A column of the row as a fresh query of the second session reads it.
  std::string Stored(const std::string& column) {
    TOraQuery reader(nullptr);
    reader.SetSession(FSecond);
    reader.SQL().SetText("SELECT " + column + " FROM DOCUMENTOS WHERE ID = 1");
    reader.Open();
    return reader.FieldByName(column)->AsString();
  }
};

// A write into a value not read yet applies to the server's value: what a
// write at an offset or a truncation leaves of it is still there, and a value
// set whole replaces it.
TEST_F(OraQueryDeferredLobTest, AValueChangedBeforeItIsReadIsTheValuePosted) {
  using TEdit = std::function<void(TOraQuery&, TField&)>;
  auto overwriteAt = [](std::int64_t position, const std::string& bytes) -> TEdit {
    return [=](TOraQuery& query, TField& field) {
      auto stream = query.CreateBlobStream(&field, bmReadWrite);
      stream->Seek(position, soBeginning);
      stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    };
  };
  struct TCase {
    const char* What;
    TEdit Edit;
    std::string Text;  // TEXTO afterwards, when the edit was on TEXTO
    std::string Bytes; // DADOS afterwards, when the edit was on DADOS
  };
  const TCase cases[] = {
      {"set as text", [](TOraQuery&, TField& field) { field.SetAsString("texto novo"); }, "texto novo",
       "texto novo"},
      {"write at an offset", overwriteAt(3, "XY"), "rasXYnho da ata", "\x01\x00\xfeXYascunho"s},
      {"write past the end", overwriteAt(100, "!"), OldText + "!", OldBytes + "!"},
      {"truncate",
       [](TOraQuery& query, TField& field) { query.CreateBlobStream(&field, bmReadWrite)->SetSize(4); },
       "rasc", OldBytes.substr(0, 4)},
      {"clear", [](TOraQuery&, TField& field) { field.Clear(); }, "", ""},
  };
  for (const char* column : {"TEXTO", "DADOS"}) {
    const bool isText = std::string(column) == "TEXTO";
    const char* other = isText ? "DADOS" : "TEXTO";
    const std::string otherValue = isText ? OldBytes : OldText;
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(column) + ": " + c.What);
      const std::string expected = isText ? c.Text : c.Bytes;
      ResetRow();
      auto query = OpenDeferred();
      query->Edit();
      TField& field = *query->FieldByName(column);
      c.Edit(*query, field);
      EXPECT_EQ(field.AsString(), expected);
      query->Post();
      EXPECT_EQ(field.AsString(), expected);
      EXPECT_EQ(query->FieldByName(other)->AsString(), otherValue);
      EXPECT_EQ(Stored(column), expected);
      EXPECT_EQ(Stored(other), otherValue) << "a column nobody read or changed keeps its value";
    }
  }
}

// The edit's first change keeps the value as it was, so a cancel gives back
// the server's value, not the nothing that stood for it before the read.
TEST_F(OraQueryDeferredLobTest, ACancelledChangeGivesBackTheValueNotYetRead) {
  for (const char* column : {"TEXTO", "DADOS"}) {
    SCOPED_TRACE(column);
    const std::string old = std::string(column) == "TEXTO" ? OldText : OldBytes;
    auto query = OpenDeferred();
    query->Edit();
    TField& field = *query->FieldByName(column);
    field.SetAsString("descartado");
    EXPECT_EQ(field.AsString(), "descartado");
    query->Cancel();
    EXPECT_EQ(field.AsString(), old);
    EXPECT_EQ(Stored(column), old);
  }
}

} // namespace
