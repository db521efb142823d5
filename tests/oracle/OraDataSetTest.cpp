// The Oracle dataset against the emulator: opening and fetching with its
// fetch events, row counts, FilterSQL, the kept ROWID, a session lost while
// closing, the field classes of Oracle column kinds, and the session's
// datasets.

#include "dataaccess/oracle/OraDataSet.h"

#include "dataaccess/oracle/OraClassesRecordSet.h"
#include "dataaccess/oracle/OraError.h"
#include "dataaccess/oracle/OraSession.h"
#include "tests/oracle/MainThreadLog.h"
#include "tests/oracle/OraDataSetFixture.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

// Twenty-five rows at ten per fetch make three blocks of 10, 10 and 5; the open fetches only the
// first, and walking to Eof fetches the other two.
TEST_F(OraDataSetTest, OpensAndFetchesEveryRowInBlocksWithAnEventPairPerBlock) {
  TOraSession& session = SessionWithSectors(25);
  const auto data = NewDataSet(session, "SELECT CODIGO, NOME FROM SETORES ORDER BY CODIGO");
  data->SetFetchRows(10);
  std::vector<std::string> events;
  data->BeforeFetch = [&](TDataSet*) { events.push_back("before"); };
  data->AfterFetch = [&](TDataSet*) { events.push_back("after"); };

  data->Open();
  // Open fires only the first block's pair; the later pairs come as Next reaches rows that are not
  // fetched yet.
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
  int rows = 0;
  for (; !data->Eof(); data->Next()) {
    ++rows;
    // The sectors were inserted as codes 1 to 25 named S1 to S25, so the running row count is also
    // the expected code and name.
    EXPECT_EQ(data->FieldByName("CODIGO")->AsInteger(), rows);
    EXPECT_EQ(data->FieldByName("NOME")->AsString(), "S" + std::to_string(rows));
  }
  EXPECT_EQ(rows, 25);
  // Three blocks of at most ten rows, a pair of events each.
  const std::vector<std::string> pairs = {"before", "after", "before", "after", "before", "after"};
  EXPECT_EQ(events, pairs);
}

TEST_F(OraDataSetTest, ANonBlockingDataSetFiresNoFetchEvents) {
  TOraSession& session = SessionWithSectors(25);
  TRecordingBackend backend;
  const auto data = NewDataSet(session, "SELECT CODIGO FROM SETORES");
  data->SetFetchRows(10);
  data->SetNonBlocking(true);
  // Blocks arrive on workers of the connection, where no event may run.
  std::atomic<int> events{0};
  data->BeforeFetch = [&](TDataSet*) { ++events; };
  data->AfterFetch = [&](TDataSet*) { ++events; };
  data->Open();
  // Waits until the workers have posted at least one item, then runs every posted item on this
  // thread before Last reads to the end.
  ASSERT_TRUE(backend.WaitForPosted(1));
  backend.RunAll();
  // Last takes in every remaining row, so RecordCount is the full 25 however the blocks arrived,
  // while the counter stays at zero.
  data->Last();
  EXPECT_EQ(data->RecordCount(), 25);
  EXPECT_EQ(events, 0);
}

TEST_F(OraDataSetTest, TheServerCountsTheRowsTheStatementYields) {
  struct TCase {
    const char* Name;
    const char* SQL;
    const char* FilterSQL;
    int Count;
  };
  // Two sectors share a name and one has none, so that counting the rows
  // before grouping, or one branch of a set operation, comes out wrong.
  const TCase cases[] = {
      {"plain", "SELECT CODIGO, NOME FROM SETORES", "", 4},
      {"ordered", "SELECT CODIGO, NOME FROM SETORES ORDER BY NOME DESC, CODIGO", "", 4},
      {"filtered", "SELECT CODIGO FROM SETORES ORDER BY CODIGO", "CODIGO > 2", 2},
      {"with a parameter", "SELECT CODIGO FROM SETORES WHERE CODIGO >= :FIRST ORDER BY CODIGO", "", 3},
      {"grouped", "SELECT NOME, COUNT(*) N FROM SETORES GROUP BY NOME ORDER BY NOME", "", 3},
      {"grouped, ending in a comment", "SELECT NOME FROM SETORES GROUP BY NOME -- one per name", "", 3},
      {"distinct", "SELECT DISTINCT NOME FROM SETORES", "", 3},
      {"union",
       "SELECT CODIGO FROM SETORES WHERE CODIGO < 3 UNION SELECT CODIGO FROM SETORES WHERE CODIGO > 1", "",
       4},
      {"intersect", "SELECT NOME FROM SETORES INTERSECT SELECT NOME FROM SETORES WHERE CODIGO > 1", "", 3},
      {"minus", "SELECT NOME FROM SETORES MINUS SELECT NOME FROM SETORES WHERE CODIGO = 3", "", 2},
  };
  // Codes 1 to 4 are named A, A, B and Null. Grouped and distinct give three rows (A, B, Null).
  // The union gives codes {1, 2} with {2, 3, 4}, which is 4 rows. The intersect gives {A, B,
  // Null}, which is 3 rows. The minus gives {A, B, Null} less {B}, which is 2 rows.
  TOraSession& session = SessionWithSectors({"A", "A", "B", Null()});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto data = NewDataSet(session, c.SQL);
    data->SetFilterSQL(c.FilterSQL);
    // FindParam gives null for statements without :FIRST, so only the parameter case sets it;
    // FIRST = 2 keeps codes 2, 3 and 4.
    if (TOraParam* first = data->FindParam("FIRST")) first->SetAsInteger(2);
    // The count is asked of the server rather than taken from the fetched rows.
    data->Options().SetQueryRecCount(true);
    // One row per fetch: the count comes from the server, not from the rows in.
    data->SetFetchRows(1);
    data->Open();
    EXPECT_EQ(data->RecordCount(), c.Count);
  }
}

TEST_F(OraDataSetTest, FilterSQLIsAddedToTheStatementsWhereClause) {
  struct TCase {
    const char* SQL;
    const char* FilterSQL;
    const char* FinalSQL;
    std::vector<int> Codes;
  };
  // The trimmed condition goes before ORDER BY. With no WHERE it starts a new WHERE line after a
  // CR. An existing WHERE has both conditions wrapped in parentheses and joined by "and". An empty
  // filter leaves the text alone, and every final text ends in LF.
  const TCase cases[] = {
      {"SELECT CODIGO FROM SETORES ORDER BY CODIGO DESC",
       "  CODIGO > 2 ",
       "SELECT CODIGO FROM SETORES\rWHERE CODIGO > 2 ORDER BY CODIGO DESC\n",
       {4, 3}},
      {"SELECT CODIGO FROM SETORES WHERE CODIGO < 4 ORDER BY CODIGO",
       "CODIGO > 1",
       "SELECT CODIGO FROM SETORES WHERE (CODIGO < 4) and\r  (CODIGO > 1) ORDER BY CODIGO\n",
       {2, 3}},
      {"SELECT CODIGO FROM SETORES ORDER BY CODIGO",
       "",
       "SELECT CODIGO FROM SETORES ORDER BY CODIGO\n",
       {1, 2, 3, 4}},
  };
  TOraSession& session = SessionWithSectors(4);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FilterSQL);
    const auto data = NewDataSet(session, c.SQL);
    data->Open();
    // A change while open runs the statement again with the condition.
    data->SetFilterSQL(c.FilterSQL);
    // The change runs the statement again rather than closing the dataset, and the loop below
    // starts from the first row of the new result.
    EXPECT_TRUE(data->Active());
    EXPECT_EQ(data->FinalSQL(), c.FinalSQL);
    std::vector<int> codes;
    for (; !data->Eof(); data->Next())
      codes.push_back(data->FieldByName("CODIGO")->AsInteger());
    EXPECT_EQ(codes, c.Codes);
  }
}

TEST_F(OraDataSetTest, AnInsertedRowGetsTheRowIdOfItsInsertInAHiddenField) {
  TOraSession& session = SessionWithSectors(2);
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached updates" : "posted at once");
    // Each pass inserts its own code, so the ROWID lookup finds that pass's row alone.
    const int code = cached ? 11 : 10;
    const auto data = NewDataSet<TWritingDataSet>(session, "SELECT ROWID, CODIGO, NOME FROM SETORES");
    data->InsertSQL = "INSERT INTO SETORES (CODIGO, NOME) VALUES (:CODIGO, :NOME)";
    data->SetCachedUpdates(cached);
    data->Open();
    // The selected ROWID column is kept as a hidden field.
    EXPECT_FALSE(data->FieldByName("ROWID")->Visible());
    data->Append();
    data->FieldByName("CODIGO")->SetAsInteger(code);
    data->FieldByName("NOME")->SetAsString("Novo");
    data->Post();
    // With cached updates the insert reaches the server only here, so the hidden ROWID is filled
    // at this point and not at Post.
    if (cached) data->ApplyUpdates();

    // A second dataset on the same session sees the uncommitted insert and reads the ROWID the
    // server gave it.
    const std::string written =
        FirstValue(session, "SELECT ROWID FROM SETORES WHERE CODIGO = " + std::to_string(code));
    // This stops the comparison from passing when both ROWID values are empty.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(data->FieldByName("ROWID")->AsString(), written);
  }
}

namespace {

// A record set whose close meets an Oracle error after it has closed, as
// the server's answer to ending a cursor can be.
class TFailingCloseRecordSet : public TOCIRecordSet {
public:
  explicit TFailingCloseRecordSet(int ErrorCode) : FErrorCode(ErrorCode) {}
  ~TFailingCloseRecordSet() override { FErrorCode = 0; }

  // The base close runs first, so the cursor is closed before the given error is raised; an error
  // number of 0 raises nothing.
  void InternalClose() override {
    TOCIRecordSet::InternalClose();
    if (FErrorCode != 0) throw EOraError(FErrorCode, "ORA-" + std::to_string(FErrorCode));
  }

private:
  int FErrorCode;
};

class TAttachingDataSet : public TOraDataSet {
public:
  using TOraDataSet::TOraDataSet;
  // Hands the record set, and ownership of it, to the dataset through the protected setter.
  void Attach(std::unique_ptr<TOCIRecordSet> Value) { SetIRecordSet(std::move(Value)); }
};

} // namespace

TEST_F(OraDataSetTest, ALostSessionWhileClosingIsNoErrorOfTheClose) {
  struct TCase {
    int ErrorCode;
    bool Raised;
  };
  // Close swallows the first three numbers and passes on the last two; in every case the dataset
  // ends up inactive.
  const TCase cases[] = {{28, false}, {1012, false}, {3113, false}, {600, true}, {1013, true}};
  TOraSession& session = SessionWithSectors(3);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ErrorCode);
    const auto data = NewDataSet<TAttachingDataSet>(session, "SELECT CODIGO FROM SETORES");
    // Closed first so that its record set can be replaced before the next open.
    data->Close();
    auto recordSet = std::make_unique<TFailingCloseRecordSet>(c.ErrorCode);
    // The replacement record set works on the session's own connection.
    recordSet->SetConnection(session.IConnection());
    data->Attach(std::move(recordSet));
    data->Open();
    if (c.Raised)
      EXPECT_THROW(data->Close(), EOraError);
    else
      EXPECT_NO_THROW(data->Close());
    EXPECT_FALSE(data->Active());
  }
}

TEST_F(OraDataSetTest, AnActiveDataSetFromTheStreamOpensOnceLoadedUnlessItsSessionNeverConnects) {
  TOraSession& session = SessionWithSectors(2);
  for (const bool neverConnect : {false, true}) {
    SCOPED_TRACE(neverConnect ? "NeverConnect" : "connects");
    // Both passes use the same session, so the option is set afresh each time.
    session.Options().SetNeverConnect(neverConnect);
    TOraDataSet data(nullptr);
    data.BeginLoading();
    data.SetSession(&session);
    data.SQL().SetText("SELECT CODIGO FROM SETORES");
    // While loading, this only records that the dataset should be active; EndLoading opens it,
    // unless the session's NeverConnect option is set.
    data.SetActive(true);
    EXPECT_FALSE(data.Active()) << "nothing opens while the properties come in";
    data.EndLoading();
    EXPECT_EQ(data.Active(), !neverConnect);
  }
}

TEST_F(OraDataSetTest, TheOptionsReachTheRecordSetAndItsCommand) {
  struct TCase {
    const char* Name;
    std::function<void(TOraDataSetOptions&)> Set;
    const char* Field;
    TFieldType Type;
  };
  // By default a VARCHAR2(1000) column is a string field and becomes a memo with LongStrings off;
  // FieldsAsString makes the NUMBER(4) column a string too.
  const TCase cases[] = {
      {"long strings", [](TOraDataSetOptions&) {}, "NOTA", ftString},
      {"long strings off", [](TOraDataSetOptions& o) { o.SetLongStrings(false); }, "NOTA", ftMemo},
      {"numbers", [](TOraDataSetOptions&) {}, "CODIGO", ftInteger},
      {"fields as strings", [](TOraDataSetOptions& o) { o.SetFieldsAsString(true); }, "CODIGO", ftString},
  };
  TOraSession& session = ConnectedSession();
  // The table stays empty, because the field types come from the statement's columns and not from
  // rows.
  session.ExecSQL("CREATE TABLE NOTAS (CODIGO NUMBER(4), NOTA VARCHAR2(1000))");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto data = NewDataSet(session, "SELECT CODIGO, NOTA FROM NOTAS");
    // The options are set before Open, since the open creates the fields.
    c.Set(data->OptionsDS());
    data->Open();
    EXPECT_EQ(data->FieldByName(c.Field)->DataType(), c.Type);
  }
}

TEST_F(OraDataSetTest, TheSessionsDataSetsAreOracleDataSetsOnThatSession) {
  TOraSession& session = ConnectedSession();
  // CreateDataSet gives the base dataset type, so the cast checks that it is the Oracle one bound
  // to this session.
  const std::unique_ptr<TCustomDADataSet> made = session.CreateDataSet();
  auto* data = dynamic_cast<TOraDataSet*>(made.get());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Session(), &session);
}

// Columns of the object kinds, one row with values and one without.
class OraDataSetFieldsTest : public OraDataSetTest {
protected:
  void SetUp() override {
    OraDataSetTest::SetUp();
    // The object types registered before the test, so that TearDown can require the same count
    // once the session is freed.
    FRegistered = ObjectTypes().Count();
    const std::filesystem::path files = FFolder / "files";
    std::filesystem::create_directories(files);
    std::ofstream(files / "a.txt") << "first file";
    TOraSession& session = ConnectedSession();
    // Row 1 has a value in every object column and row 2 has NULL in each; the BFILE names a.txt
    // in the DOCS directory made above.
    for (const std::string& statement : {
             "CREATE DIRECTORY DOCS AS '" + files.string() + "'",
             std::string("CREATE TYPE PESSOA_T AS OBJECT (NOME VARCHAR2(20))"),
             std::string("CREATE TYPE NOMES_T AS TABLE OF VARCHAR2(20)"),
             std::string("CREATE TABLE PESSOAS OF PESSOA_T"),
             std::string("INSERT INTO PESSOAS VALUES (PESSOA_T('Ana'))"),
             std::string(
                 "CREATE TABLE FICHAS (ID NUMBER(4), ARQUIVO BFILE, QUEM REF PESSOA_T, NOMES NOMES_T) "
                 "NESTED TABLE NOMES STORE AS FICHAS_NOMES"),
             std::string("INSERT INTO FICHAS SELECT 1, BFILENAME('DOCS', 'a.txt'), REF(p), NOMES_T('x') "
                         "FROM PESSOAS p"),
             std::string("INSERT INTO FICHAS VALUES (2, NULL, NULL, NULL)"),
         })
      session.ExecSQL(statement);
    // The session is kept for the test body and for TearDown.
    FSession = &session;
  }

  void TearDown() override {
    // The session is freed before the count is compared, so object types registered for this
    // session's columns must go with it.
    FreeSession(*FSession);
    EXPECT_EQ(ObjectTypes().Count(), FRegistered);
    OraDataSetTest::TearDown();
  }

  TOraSession* FSession = nullptr;
  int FRegistered = 0;
};

TEST_F(OraDataSetFieldsTest, ObjectKindColumnsGetTheOracleFieldClassesAndTheirLabels) {
  struct TCase {
    const char* Field;
    const std::type_info& Class;
    const char* WithValue;
    const char* Null;
  };
  // A column with a value shows an upper-case label and a NULL one a mixed-case label.
  const TCase cases[] = {
      {"ARQUIVO", typeid(TBFileField), "(BFILE)", "(BFile)"},
      {"QUEM", typeid(TOraReferenceField), "(REFERENCE)", "(Reference)"},
      {"NOMES", typeid(TOraDataSetField), "(DATASET)", "(DataSet)"},
  };
  // Ordered by ID, so First is the row with values and Next the row of NULLs.
  const auto data = NewDataSet(*FSession, "SELECT ID, ARQUIVO, QUEM, NOMES FROM FICHAS ORDER BY ID");
  data->Open();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field);
    TField* field = data->FieldByName(c.Field);
    EXPECT_EQ(typeid(*field), c.Class);
    data->First();
    EXPECT_EQ(field->DisplayText(), c.WithValue);
    data->Next();
    EXPECT_EQ(field->DisplayText(), c.Null);
  }
  auto* file = static_cast<TBFileField*>(data->FieldByName("ARQUIVO"));
  // A BFILE field keeps ftBlob even when asked for a memo.
  file->SetBlobType(ftMemo);
  EXPECT_EQ(file->BlobType(), ftBlob) << "a file is binary";
  data->First();
  // Reads the contents that SetUp wrote to a.txt.
  EXPECT_EQ(file->AsString(), "first file");
}
