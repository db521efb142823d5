// LONG and LONG RAW values in pieces against the emulator, by callbacks under
// OCI 8 and by polling under OCI 7: parameters in and out, columns in block
// and row fetches beside a long string kept as memo, a callback that fails
// inside the client library, and the warnings of polled parameters.

#include "tests/oracle/OCIRecordSetFixture.h"

#include "dataaccess/oracle/OraClassesCommand.h"
#include "dataaccess/oracle/OraClassesParam.h"
#include "framework/base/Dialogs.h"
#include "framework/base/Exceptions.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// A value of n bytes; binary ones hold zeros and high bytes too.
std::string ValueOf(std::size_t n, bool binary) {
  std::string value;
  for (std::size_t i = 0; i < n; ++i)
    value.push_back(binary ? static_cast<char>(i * 37 % 256) : static_cast<char>('a' + i % 26));
  return value;
}

struct TLongCase {
  const char* Name;
  std::optional<std::size_t> Size; // nullopt: NULL
};

// Sizes around the pieces a value of pieceSize bytes per piece travels in.
const TLongCase LongCases[] = {{"null", std::nullopt},
                               {"empty", 0},
                               {"one byte", 1},
                               {"one piece", DefaultPieceSize},
                               {"three pieces and a byte", 3 * DefaultPieceSize + 1}};

// The value a case reads back as: Oracle keeps no empty value.
std::optional<std::string> Expected(const TLongCase& c, bool binary) {
  if (!c.Size || *c.Size == 0) return std::nullopt;
  return ValueOf(*c.Size, binary);
}

// Every piece holds data and has no unused tail: a piece the client did not
// fill was given back or cut to what it holds.
bool PiecesCompressed(TBlob& Blob) {
  for (TPieceHeader* Piece = Blob.GetFirstPiece(); Piece; Piece = Piece->Next)
    if (Piece->Used == 0 || Piece->Used != Piece->Size) return false;
  return true;
}

template <class T> T* SlotOf(TOCIRecordSet& RecordSet, void* Record, const char* Name) {
  TSharedObject* Value = nullptr;
  std::memcpy(&Value, static_cast<char*>(Record) + RecordSet.FieldByName(Name)->Offset, sizeof Value);
  return static_cast<T*>(Value);
}

// A LONG and a LONG RAW table, each with its column's internal type.
struct TLongTable {
  const char* Table;
  const char* Column;
  std::uint16_t DataType;
};
const TLongTable LongTables[] = {{"NOTAS", "TEXTO", dtMemo}, {"DADOS", "BYTES", dtBlob}};

class LongTest : public RecordSetTest {
protected:
  void SetUp() override {
    RecordSetTest::SetUp();
    // Beside the LONG, a VARCHAR2 long enough to be kept as memo.
    Exec(*FConnection, "CREATE TABLE NOTAS (ID NUMBER(4), RESUMO VARCHAR2(300), TEXTO LONG)");
    Exec(*FConnection, "CREATE TABLE DADOS (ID NUMBER(4), BYTES LONG RAW)");
  }

  std::unique_ptr<TOCICommand> NewCommand(const std::string& sql) {
    std::unique_ptr<TOCICommand> command(static_cast<TOCICommand*>(FConnection->CreateCommand().release()));
    command->SetSQL(sql);
    return command;
  }

  static TOraParamDesc& Param(TOCICommand& command, const std::string& name) {
    return *static_cast<TOraParamDesc*>(command.FindParam(name));
  }

  // A LONG parameter of the type, holding a blob of the value (none for NULL).
  static TBlob& SetLong(TOCICommand& command, const std::string& name, std::uint16_t dataType,
                        TParamType direction, const std::optional<std::string>& value,
                        std::uint32_t pieceSize = DefaultPieceSize) {
    TOraParamDesc& param = Param(command, name);
    param.SetDataType(dataType);
    param.SetParamType(direction);
    auto* blob = new TBlob;
    blob->PieceSize = pieceSize;
    if (value) blob->SetAsString(*value);
    param.SetObject(blob);
    blob->Release();
    return *blob;
  }

  static void SetId(TOCICommand& command, int id) {
    TOraParamDesc& param = Param(command, "ID");
    param.SetDataType(dtInteger);
    param.SetParamType(ptInput);
    param.SetItemAsInteger(1, id);
  }

  // Inserts row id of the table through a LONG input parameter.
  void InsertLong(const TLongTable& table, int id, const std::optional<std::string>& value) {
    const bool notes = table.DataType == dtMemo;
    auto insert = NewCommand(std::string("INSERT INTO ") + table.Table + " VALUES (:ID, " +
                             (notes ? "'resumo " + std::to_string(id) + "', " : "") + ":V)");
    SetId(*insert, id);
    SetLong(*insert, "V", table.DataType, ptInput, value);
    insert->Execute(1);
  }
};

// In by parameter, out by fetch: every size arrives whole, in block fetches
// of two rows and in row fetches, and NULL stays NULL in whichever row of a
// block it is.
TEST_P(LongTest, LongValuesGoInByParameterAndComeOutByFetch) {
  for (const TLongTable& table : LongTables) {
    const bool binary = table.DataType == dtBlob;
    int id = 0;
    for (const TLongCase& c : LongCases)
      InsertLong(table, id++, c.Size ? std::optional(ValueOf(*c.Size, binary)) : std::nullopt);
    for (const bool rowByRow : {false, true}) {
      SCOPED_TRACE(std::string(table.Column) + (rowByRow ? ", row by row" : ", blocks of two"));
      OCIRowByRow = rowByRow;
      auto recordSet = NewRecordSet(std::string("SELECT * FROM ") + table.Table + " ORDER BY ID", 2);
      recordSet->SetProp(prLongStrings, false);
      recordSet->Open();
      const TFieldDesc& field = *recordSet->FieldByName(table.Column);
      EXPECT_EQ(field.DataType, table.DataType);
      EXPECT_EQ(field.SubDataType, 0);
      TRecBuf record(*recordSet);
      recordSet->SetToBegin();
      for (const TLongCase& c : LongCases) {
        SCOPED_TRACE(c.Name);
        recordSet->GetNextRecord(record.Get());
        ASSERT_FALSE(recordSet->GetEOF());
        const std::optional<std::string> expected = Expected(c, binary);
        TBlob& blob = *SlotOf<TBlob>(*recordSet, record.Get(), table.Column);
        EXPECT_EQ(recordSet->GetNull(field.FieldNo, record.Get()), !expected);
        EXPECT_EQ(blob.AsString(), expected.value_or(""));
        EXPECT_TRUE(PiecesCompressed(blob));
        if (table.DataType == dtMemo) {
          const int rowId = IntegerOf(*recordSet, record.Get(), 1);
          EXPECT_EQ(recordSet->GetBlob(recordSet->FieldByName("RESUMO")->FieldNo, record.Get())->AsString(),
                    "resumo " + std::to_string(rowId));
        }
      }
      recordSet->GetNextRecord(record.Get());
      EXPECT_TRUE(recordSet->GetEOF());
    }
  }
}

// A block hands a LONG back through the out-bind callback into the
// parameter's blob, in pieces of its PieceSize: whatever the blob held goes,
// and the short last piece is compressed.
TEST_P(LongTest, LongOutputParametersArriveInPiecesOfTheBlobsPieceSize) {
  constexpr std::uint32_t PieceSize = 16;
  const TLongCase cases[] = {{"null", std::nullopt},
                             {"one byte", 1},
                             {"one piece", PieceSize},
                             {"three pieces and a byte", 3 * PieceSize + 1}};
  for (const TLongTable& table : LongTables) {
    const bool binary = table.DataType == dtBlob;
    int id = 0;
    for (const TLongCase& c : cases)
      InsertLong(table, id++, c.Size ? std::optional(ValueOf(*c.Size, binary)) : std::nullopt);
    for (const TParamType direction : {ptOutput, ptInputOutput}) {
      auto block = NewCommand(std::string("BEGIN SELECT ") + table.Column + " INTO :V FROM " + table.Table +
                              " WHERE ID = :ID; END;");
      id = 0;
      for (const TLongCase& c : cases) {
        SCOPED_TRACE(std::string(table.Column) + ", " + c.Name +
                     (direction == ptOutput ? ", output" : ", input/output"));
        SetId(*block, id++);
        TBlob& blob = SetLong(*block, "V", table.DataType, direction, "held before", PieceSize);
        block->Execute(1);
        const std::string expected = c.Size ? ValueOf(*c.Size, binary) : "";
        EXPECT_EQ(blob.AsString(), expected);
        EXPECT_EQ(Param(*block, "V").GetNull(), !c.Size);
        EXPECT_TRUE(PiecesCompressed(blob));
        std::size_t pieces = 0;
        for (TPieceHeader* piece = blob.GetFirstPiece(); piece; piece = piece->Next)
          ++pieces;
        EXPECT_EQ(pieces, (expected.size() + PieceSize - 1) / PieceSize);
      }
    }
  }
}

// An input/output LONG goes in whole and comes back changed.
TEST_P(LongTest, AnInputOutputLongGoesInAndComesBack) {
  auto block = NewCommand("BEGIN :V := :V || 'fim'; END;");
  const std::string value = ValueOf(40, false);
  TBlob& blob = SetLong(*block, "V", dtMemo, ptInputOutput, value, 16);
  block->Execute(1);
  EXPECT_EQ(blob.AsString(), value + "fim");
}

// A LONG parameter holds one value, none per iteration: array DML with one
// is refused before the server runs anything, instead of writing NULLs, and
// the command runs again as a single execute.
TEST_P(LongTest, ArrayDMLRefusesALongParameter) {
  for (const TLongTable& table : LongTables) {
    SCOPED_TRACE(table.Column);
    auto insert = NewCommand(std::string("INSERT INTO ") + table.Table + " (ID, " + table.Column +
                             ") VALUES (:ID, :V)");
    TOraParamDesc& ids = Param(*insert, "ID");
    ids.SetDataType(dtInteger);
    ids.SetTableLength(2);
    ids.SetItemAsInteger(1, 1);
    ids.SetItemAsInteger(2, 2);
    SetLong(*insert, "V", table.DataType, ptInput, "valor");
    Param(*insert, "V").SetTableLength(2);
    EXPECT_EQ(PlainMessageOf([&] { insert->Execute(2); }),
              "V parameter of type LONG or LONG RAW cannot be used in array DML");
    const std::string count = std::string("SELECT COUNT(*) FROM ") + table.Table;
    EXPECT_EQ(Answer(*FConnection, count), "0");
    insert->Execute(1);
    EXPECT_EQ(Answer(*FConnection, count), "1");
  }
}

INSTANTIATE_TEST_SUITE_P(CallRoads, LongTest, ::testing::ValuesIn(AllCallRoads), CallRoadName);

// Under OCI 7 the client is polled for pieces: the rows of a result with a
// LONG column come one per call, and a parameter whose direction disagrees
// with what the statement does with its value is warned of.
class LongPollingTest : public LongTest {};

TEST_P(LongPollingTest, ARowWithALongColumnComesAlone) {
  for (int id = 1; id <= 3; ++id)
    InsertLong(LongTables[0], id, ValueOf(10, false));
  auto recordSet = NewRecordSet("SELECT ID, TEXTO FROM NOTAS ORDER BY ID");
  recordSet->Open();
  for (int rows = 1; rows <= 3; ++rows) {
    ASSERT_TRUE(recordSet->Fetch());
    EXPECT_EQ(recordSet->GetRecordCount(), rows);
  }
  EXPECT_FALSE(recordSet->Fetch());
}

// A box the execute goes on after, recorded.
class TRecordedBoxes : public TMessageService {
public:
  TRecordedBoxes() : FPrevious(SetMessageService(this)) {}
  ~TRecordedBoxes() override { SetMessageService(FPrevious); }
  TModalResult Show(const TMessageBox& box) override {
    EXPECT_EQ(box.Kind, mtWarning);
    EXPECT_EQ(box.Buttons, mbOK);
    Shown.push_back(box.Caption + ": " + box.Text);
    return mrOk;
  }
  std::vector<std::string> Shown;

private:
  TMessageService* FPrevious;
};

// A LONG parameter whose direction disagrees with what the statement does
// with it is warned of, and the statement runs all the same.
TEST_P(LongPollingTest, ALongParameterOfTheWrongDirectionIsWarnedOf) {
  struct TCase {
    const char* SQL;
    TParamType Direction;
    std::vector<std::string> Boxes;
  };
  const TCase cases[] = {
      {"BEGIN :L := 'escrito'; END;",
       ptInput,
       {"Warning: Too many Input params", "Warning: Not enough Output params"}},
      {"INSERT INTO NOTAS (ID, TEXTO) VALUES (1, :L)",
       ptOutput,
       {"Warning: Not enough Input params", "Warning: Too many Output params"}},
      {"INSERT INTO NOTAS (ID, TEXTO) VALUES (1, :L)", ptInputOutput, {"Warning: Too many Output params"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.SQL);
    TRecordedBoxes boxes;
    auto command = NewCommand(c.SQL);
    SetLong(*command, "L", dtMemo, c.Direction, "lido", 16);
    command->Execute(1);
    EXPECT_EQ(boxes.Shown, c.Boxes);
  }
  EXPECT_EQ(Answer(*FConnection, "SELECT COUNT(*) || ':' || MAX(TEXTO) FROM NOTAS"), "2:lido");
}

INSTANTIATE_TEST_SUITE_P(CallRoads, LongPollingTest,
                         ::testing::Values(TCallRoad::OCI7Logon, TCallRoad::Oracle7Server), CallRoadName);

// The callbacks run inside the client library: a failure in one reaches the
// caller once the client call has returned, as itself, and leaves the command
// and the record set able to run again.
class LongCallbackTest : public LongTest {};

TEST_P(LongCallbackTest, ABindCallbackFailureReachesTheCallerAndTheCommandRunsAgain) {
  auto command = NewCommand("INSERT INTO NOTAS (ID, TEXTO) VALUES (7, :V)");
  SetLong(*command, "V", dtMemo, ptInput, "texto");
  command->Prepare();
  command->BindParams();
  // The callback no longer finds the parameter it was bound for.
  Param(*command, "V").SetBindHandle(nullptr);
  try {
    command->Exec();
    ADD_FAILURE() << "the callback's failure was lost";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("OraClasses"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(command->GetCursorState(), csBound);
  EXPECT_EQ(Answer(*FConnection, "SELECT COUNT(*) FROM NOTAS"), "0");
  command->UnPrepare();
  command->Execute(1);
  EXPECT_EQ(Answer(*FConnection, "SELECT TEXTO FROM NOTAS WHERE ID = 7"), "texto");
}

TEST_P(LongCallbackTest, ADefineCallbackFailureReachesTheCallerAndTheRecordSetOpensAgain) {
  for (int id = 1; id <= 4; ++id)
    InsertLong(LongTables[0], id, ValueOf(10, false));
  auto recordSet = NewRecordSet("SELECT ID, TEXTO FROM NOTAS ORDER BY ID", 2);
  recordSet->SetProp(prUniDirectional, true);
  recordSet->Open();
  ASSERT_TRUE(recordSet->Fetch());
  // The next block reuses the defines of the first: make the callback miss
  // its column.
  TFieldDesc& text = *recordSet->FieldByName("TEXTO");
  recordSet->SetEventProp(prOnFetch, [&text](bool before) {
    if (before) text.DefineHandle = nullptr;
  });
  EXPECT_THROW(recordSet->Fetch(), EAssertionFailed);
  recordSet->SetEventProp(prOnFetch, TBoolEvent());
  recordSet->Close();
  recordSet->SetProp(prUniDirectional, false);
  recordSet->Open();
  EXPECT_EQ(Walk(*recordSet), Range(1, 4));
}

// Only the OCI 8 client calls back.
INSTANTIATE_TEST_SUITE_P(CallRoads, LongCallbackTest, ::testing::ValuesIn(OCI8Road), CallRoadName);

} // namespace
