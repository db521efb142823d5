// The describe, define and fetch half of TOCICommand against the emulator:
// which internal type and record size each declared column type gets, and
// block fetches that run into the end of the rows or fail after some of them.

#include "dataaccess/oracle/OraObjects.h"
#include "tests/oracle/OCICommandFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class CommandFetchTest : public OCICommandRoadTest {
protected:
  // A query executed with every column fetched as text.
  std::unique_ptr<TOCICommand> ExecutedAsStrings(const std::string& sql) const {
    auto command = NewCommand(sql);
    command->SetProp(prFieldsAsString, true);
    command->Prepare();
    command->BindParams();
    command->Exec();
    return command;
  }
};

// What only OCI 8 calls fetch.
class CommandFetchOCI8Test : public OCICommandTest {};

constexpr std::uint32_t Slot = sizeof(void*);

TEST_P(CommandFetchTest, DeclaredTypesMapToRecordTypesAndSizes) {
  Exec(*FConnection, "CREATE TABLE TIPOS (V255 VARCHAR2(255), V256 VARCHAR2(256), C10 CHAR(10) NOT NULL, "
                     "C300 CHAR(300), N9 NUMBER(9), N10 NUMBER(10), N52 NUMBER(5,2), N5M2 NUMBER(5,-2), "
                     "N NUMBER, D DATE, R16 RAW(16), CL CLOB, BL BLOB, BF BFILE)");
  struct TCase {
    const char* Column;
    bool LongStrings;
    bool FieldsAsString;
    std::uint16_t DataType;
    std::uint16_t SubDataType;
    std::uint32_t Size;
    std::uint16_t Length;
    std::uint16_t Scale;
    bool Fixed;
  };
  const TCase cases[] = {
      {"V255", false, false, dtString, 0, 256, 255, 0, false},
      {"V256", false, false, dtMemo, 1, Slot, 256, 0, false},
      {"V256", true, false, dtString, 0, 257, 256, 0, false},
      {"C10", false, false, dtString, 0, 11, 10, 0, true},
      {"C300", false, false, dtMemo, 1, Slot, 300, 0, true},
      {"N9", false, false, dtInteger, 0, 4, 9, 0, false},
      {"N10", false, false, dtFloat, 0, 8, 10, 0, false},
      {"N52", false, false, dtFloat, 0, 8, 5, 2, false},
      {"N5M2", false, false, dtFloat, 0, 8, 5, 2, false},
      // Oracle describes a NUMBER without precision with scale -127.
      {"N", false, false, dtFloat, 0, 8, 0, 127, false},
      // As text: room for the sign and the point, or a mantissa and exponent.
      {"N", false, true, dtString, 0, 42, 41, 0, false},
      {"N52", false, true, dtString, 0, 8, 7, 0, false},
      {"N5M2", false, true, dtString, 0, 9, 8, 0, false},
      {"D", false, false, dtDate, 0, 7, 0, 0, false},
      {"R16", false, false, dtString, 0, 33, 32, 0, false},
      {"CL", false, false, dtOraClob, 0, Slot, 0, 0, false},
      {"BL", false, false, dtOraBlob, 0, Slot, 0, 0, false},
      {"BF", false, false, dtBFile, 0, Slot, 0, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Column) + (c.LongStrings ? " long strings" : "") +
                 (c.FieldsAsString ? " as strings" : ""));
    auto command = Described(std::string("SELECT ") + c.Column + " FROM TIPOS", c.FieldsAsString);
    TFieldDesc field;
    // LOBs and files came with OCI 8.
    const bool Lob = c.DataType == dtOraClob || c.DataType == dtOraBlob || c.DataType == dtBFile;
    if (GetParam() != TCallRoad::OCI8 && Lob) {
      EXPECT_EQ(PlainMessageOf([&] { command->Describe(1, field, c.LongStrings); }), "Unknown data type");
      continue;
    }
    ASSERT_TRUE(command->Describe(1, field, c.LongStrings));
    EXPECT_EQ(field.Name, c.Column);
    EXPECT_EQ(field.ActualFieldNo, 1);
    EXPECT_EQ(field.DataType, c.DataType);
    EXPECT_EQ(field.SubDataType, c.SubDataType);
    EXPECT_EQ(field.Size, c.Size);
    EXPECT_EQ(field.Length, c.Length);
    EXPECT_EQ(field.Scale, c.Scale);
    EXPECT_EQ(field.Fixed, c.Fixed);
    EXPECT_EQ(field.Required, std::string(c.Column) == "C10");
    EXPECT_FALSE(command->Describe(2, field, c.LongStrings));
  }
}

// Every value of a NUMBER column fits its text: the sign, the point, the
// zeros of a negative scale, and the exponent form the server writes beyond
// 38 digits; the text is the server's own conversion (no zero before the
// point), as TO_CHAR gives it.
TEST_P(CommandFetchTest, NumbersAsStringsHoldEveryValueOfTheirColumn) {
  Exec(*FConnection,
       "CREATE TABLE NUMEROS (ID NUMBER(4), N52 NUMBER(5,2), N3 NUMBER(3), N5M2 NUMBER(5,-2), "
       "N25 NUMBER(2,5), N238 NUMBER(2,38), N240 NUMBER(2,40), N38 NUMBER(38), N NUMBER, F FLOAT)");
  const auto zeros = [](std::size_t count) { return std::string(count, '0'); };
  struct TCase {
    const char* Column;
    std::uint16_t Length;
    const char* Value;
    std::string Text;
  };
  const TCase cases[] = {
      {"N52", 7, "123.45", "123.45"},
      {"N52", 7, "-123.45", "-123.45"},
      {"N52", 7, "-999.99", "-999.99"},
      {"N52", 7, "-0.5", "-.5"},
      {"N52", 7, "0.05", ".05"},
      {"N3", 4, "-999", "-999"},
      {"N5M2", 8, "-9999949", "-9999900"},
      {"N25", 7, "-0.00099", "-.00099"},
      {"N238", 40, "-1E-38", "-." + zeros(37) + "1"},
      // Below 1E-38 even a column with a scale is written with an exponent.
      {"N240", 41, "-9.9E-39", "-9.9" + zeros(33) + "E-39"},
      {"N38", 39, "-9223372036854775807", "-9223372036854775807"},
      {"N", 41, "-1E-130", "-1." + zeros(33) + "E-130"},
      {"N", 41, "9.99E125", "9.99" + zeros(31) + "E+125"},
      {"N", 41, "-1.5E37", "-15" + zeros(36)},
      {"F", 41, "-1.23456789912345E-30", "-." + zeros(29) + "1234567899"},
  };
  int id = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Column) + " " + c.Value);
    const std::string row = std::to_string(++id);
    Exec(*FConnection,
         "INSERT INTO NUMEROS (ID, " + std::string(c.Column) + ") VALUES (" + row + ", " + c.Value + ")");
    const std::string where = " FROM NUMEROS WHERE ID = " + row;
    auto command = ExecutedAsStrings(std::string("SELECT ") + c.Column + where);
    TFieldDesc field;
    ASSERT_TRUE(command->Describe(1, field, false));
    EXPECT_EQ(field.DataType, dtString);
    EXPECT_EQ(field.Length, c.Length);
    EXPECT_EQ(field.Size, c.Length + 1u);
    ASSERT_LE(c.Text.size(), field.Length);
    // Room behind the buffer shows a text that runs over it.
    std::vector<char> text(field.Size + 8, '#');
    sb2 indicator = -1;
    command->Define(field, text.data(), &indicator);
    EXPECT_EQ(command->Fetch(1), 1);
    EXPECT_EQ(indicator, 0) << "cut";
    EXPECT_EQ(std::string(text.data()), c.Text);
    EXPECT_EQ(Answer(*FConnection, std::string("SELECT TO_CHAR(") + c.Column + ")" + where), c.Text);
  }
}

// A buffer narrower than the value (a field shorter than its column) fails
// the fetch rather than giving a cut value as if it were whole.
TEST_P(CommandFetchTest, AValueCutToItsBufferFailsTheFetch) {
  Exec(*FConnection, "CREATE TABLE NUMEROS (N NUMBER(5,2))");
  Exec(*FConnection, "INSERT INTO NUMEROS VALUES (-123.45)");
  Exec(*FConnection, "INSERT INTO NUMEROS VALUES (1)");
  auto command = ExecutedAsStrings("SELECT N FROM NUMEROS ORDER BY N");
  TFieldDesc field;
  ASSERT_TRUE(command->Describe(1, field, false));
  field.Size = 5;
  char text[5] = {};
  sb2 indicator = -1;
  command->Define(field, text, &indicator);
  EXPECT_EQ(ErrorNumberOf([&] { command->Fetch(1); }), GetParam() == TCallRoad::OCI8 ? 24345 : 1406);
}

// A date as text is as wide as the session's format written with the widest
// names: the server pads month and day names to the widest of the language,
// and in Portuguese "Março", "Terça-Feira" and "Sábado" take a byte more than
// their letters. A Saturday and a Tuesday of March read whole, as TO_CHAR
// writes them.
TEST_P(CommandFetchTest, DatesAsStringsAreAsWideAsTheirFormat) {
  struct TCase {
    const char* Format;
    std::uint16_t Length;
  };
  const TCase cases[] = {
      {"DD-MON-YYYY", 11}, {"DD MONTH YYYY", 20}, {"DAY DD", 17}, {"dd month, day", 31}, {"DY DD/MM", 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Format);
    FConnection->SetProp(prDateFormat, c.Format);
    auto command = Described("SELECT SYSDATE FROM DUAL", true);
    TFieldDesc field;
    ASSERT_TRUE(command->Describe(1, field, false));
    EXPECT_EQ(field.DataType, dtString);
    EXPECT_EQ(field.Length, c.Length);
    EXPECT_EQ(field.Size, c.Length + 1u);

    Exec(*FConnection, std::string("ALTER SESSION SET NLS_DATE_FORMAT = '") + c.Format + "'");
    for (const char* day : {"04/03/2023", "07/03/2023"}) {
      SCOPED_TRACE(day);
      const std::string date = std::string("TO_DATE('") + day + "', 'DD/MM/YYYY')";
      auto fetched = ExecutedAsStrings("SELECT " + date + " FROM DUAL");
      ASSERT_TRUE(fetched->Describe(1, field, false));
      std::vector<char> text(field.Size + 8, '#');
      sb2 indicator = -1;
      fetched->Define(field, text.data(), &indicator);
      EXPECT_EQ(fetched->Fetch(1), 1);
      EXPECT_EQ(indicator, 0) << "cut";
      EXPECT_EQ(std::string(text.data()), Answer(*FConnection, "SELECT TO_CHAR(" + date + ") FROM DUAL"));
    }
  }
}

TEST_P(CommandFetchTest, RowIdsAreStrings) {
  Exec(*FConnection, "INSERT INTO SETORES VALUES (1, 'a')");
  auto command = Executed("SELECT ROWID FROM SETORES");
  TFieldDesc field;
  ASSERT_TRUE(command->Describe(1, field, false));
  EXPECT_EQ(field.DataType, dtString);
  EXPECT_EQ(field.Size, 19u);
  char text[19] = {};
  sb2 indicator = -1;
  command->Define(field, text, &indicator);
  EXPECT_EQ(command->Fetch(1), 1);
  EXPECT_EQ(std::string(text), Answer(*FConnection, "SELECT ROWID FROM SETORES"));
}

TEST_P(CommandFetchTest, ABlockThatRunsIntoTheEndBringsTheRowsLeft) {
  InsertRows(32);
  auto command = Executed("SELECT CODIGO, NOME FROM SETORES ORDER BY CODIGO");
  TFieldDesc code;
  TFieldDesc name;
  ASSERT_TRUE(command->Describe(1, code, false));
  ASSERT_TRUE(command->Describe(2, name, false));
  ASSERT_EQ(code.DataType, dtInteger);
  ASSERT_EQ(name.Size, 41u);

  // One record per row, as the record store lays rows out: both values and
  // their indicators skip by the record's width.
  struct TRow {
    std::int32_t Code;
    char Name[41];
    sb2 CodeNull;
    sb2 NameNull;
  };
  std::vector<TRow> rows(25);
  command->DefineArray(code, &rows[0].Code, &rows[0].CodeNull, sizeof(TRow), sizeof(TRow));
  command->DefineArray(name, rows[0].Name, &rows[0].NameNull, sizeof(TRow), sizeof(TRow));

  EXPECT_EQ(command->Fetch(25), 25);
  EXPECT_EQ(command->GetCursorState(), csFetching);
  EXPECT_EQ(command->FetchedRows(), 25);
  EXPECT_EQ(rows[24].Code, 25);

  EXPECT_EQ(command->Fetch(25), 7);
  EXPECT_EQ(command->GetCursorState(), csFetched);
  EXPECT_EQ(command->FetchedRows(), 32);
  EXPECT_EQ(rows[0].Code, 26);
  EXPECT_EQ(rows[6].Code, 32);
  EXPECT_STREQ(rows[6].Name, "n32");
  EXPECT_EQ(rows[6].NameNull, 0);
}

// A count that does not fit 16 bits is still counted whole.
TEST_P(CommandFetchTest, ALargeBlockCountsEveryRow) {
  InsertRows(300);
  Exec(*FConnection, "CREATE TABLE MUITOS (N NUMBER(9))");
  Exec(*FConnection, "INSERT INTO MUITOS SELECT a.CODIGO * 1000 + b.CODIGO FROM SETORES a, SETORES b");
  auto command = Executed("SELECT N FROM MUITOS");
  TFieldDesc field;
  ASSERT_TRUE(command->Describe(1, field, false));
  std::vector<std::int32_t> values(100000);
  std::vector<sb2> indicators(values.size());
  command->DefineArray(field, values.data(), indicators.data(), sizeof values[0], sizeof indicators[0]);
  EXPECT_EQ(command->Fetch(static_cast<int>(values.size())), 90000);
  EXPECT_EQ(command->FetchedRows(), 90000);
}

// A fetch that fails on a row after the rows before it arrived counts them,
// as the client does: the next fetch brings only its own rows.
TEST_P(CommandFetchTest, AFetchThatFailsAfterSomeRowsCountsThem) {
  InsertRows(8);
  auto command = Executed("SELECT CODIGO FROM SETORES ORDER BY CODIGO");
  TFieldDesc field;
  ASSERT_TRUE(command->Describe(1, field, false));
  std::int32_t codes[3] = {};
  sb2 indicators[3] = {};
  command->DefineArray(field, codes, indicators, sizeof codes[0], sizeof indicators[0]);
  EXPECT_EQ(command->Fetch(3), 3);

  Inject(*FConnection, OciEmuFailInFetch, 1476);
  EXPECT_EQ(ErrorNumberOf([&] { command->Fetch(3); }), 1476);
  EXPECT_EQ(codes[0], 4);
  EXPECT_EQ(command->FetchedRows(), 4);
  TPropValue rows;
  command->GetProp(prRowsProcessed, rows);
  EXPECT_EQ(rows.AsInteger(), 4);
  EXPECT_EQ(command->GetCursorState(), csFetching);

  EXPECT_EQ(command->Fetch(3), 3);
  EXPECT_EQ(codes[0], 5);
  EXPECT_EQ(command->Fetch(3), 1);
  EXPECT_EQ(command->FetchedRows(), 8);
}

TEST_P(CommandFetchTest, AnExecuteStartsTheRowCountAgain) {
  InsertRows(3);
  auto command = NewCommand("SELECT CODIGO FROM SETORES");
  command->Prepare();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    command->BindParams();
    command->Exec();
    TFieldDesc field;
    ASSERT_TRUE(command->Describe(1, field, false));
    std::int32_t codes[5] = {};
    sb2 indicators[5] = {};
    command->DefineArray(field, codes, indicators, sizeof codes[0], sizeof indicators[0]);
    EXPECT_EQ(command->Fetch(2), 2);
    EXPECT_EQ(command->Fetch(2), 1);
    EXPECT_EQ(command->GetCursorState(), csFetched);
  }
}

// As a cursor parameter's or field's statement is taken over: executed
// elsewhere, described and fetched here, and left to its other holder.
TEST_P(CommandFetchTest, ATakenOverCursorIsFetchedThroughTheCommand) {
  InsertRows(3);
  auto source = Executed("SELECT CODIGO FROM SETORES ORDER BY CODIGO");
  auto command = NewCommand("");
  EXPECT_FALSE(command->RowsReturn());
  command->SetCursorRef(source->CursorRef());
  EXPECT_FALSE(command->IsOwnCursor());
  EXPECT_TRUE(command->RowsReturn());
  TFieldDesc field;
  ASSERT_TRUE(command->Describe(1, field, false));
  std::int32_t codes[3] = {};
  sb2 indicators[3] = {};
  command->DefineArray(field, codes, indicators, sizeof codes[0], sizeof indicators[0]);
  EXPECT_EQ(command->Fetch(2), 2);
  EXPECT_EQ(codes[1], 2);

  command->SetCursorRef(nullptr);
  EXPECT_TRUE(command->IsOwnCursor());
  EXPECT_EQ(command->GetCursorState(), csInactive);
  EXPECT_EQ(source->GetCursorState(), csFetching);
}

// A CURSOR(SELECT ...) item arrives as an executed statement in the handle
// the define gave, to be fetched as a cursor field's is.
TEST_F(CommandFetchOCI8Test, ACursorColumnIsAStatementToFetch) {
  InsertRows(2);
  auto command = Executed("SELECT CODIGO, CURSOR(SELECT NOME FROM SETORES ORDER BY NOME DESC) FROM SETORES");
  TFieldDesc field;
  ASSERT_TRUE(command->Describe(2, field, false));
  EXPECT_EQ(field.DataType, dtCursor);
  EXPECT_EQ(field.Size, Slot);
  TReleased<TOraCursor> cursor(new TOraCursor);
  sb2 indicator = -1;
  command->Define(field, cursor->GetOCIStmtPtr(), &indicator);
  EXPECT_EQ(command->Fetch(1), 1);
  cursor->SetState(csExecuted);

  auto reader = NewCommand("");
  reader->SetCursorRef(cursor.Get());
  TFieldDesc name;
  ASSERT_TRUE(reader->Describe(1, name, false));
  char text[41] = {};
  reader->Define(name, text, &indicator);
  EXPECT_EQ(reader->Fetch(1), 1);
  EXPECT_STREQ(text, "n2");
}

TEST_P(CommandFetchTest, TheSelectListEndsWithoutAnError) {
  auto command = Described("SELECT CODIGO FROM SETORES");
  TFieldDesc field;
  ASSERT_TRUE(command->Describe(1, field, false));
  // Reaching the end of the list is no error; a column past it never is asked.
  EXPECT_FALSE(command->Describe(2, field, false));
  EXPECT_FALSE(command->Describe(0, field, false));
}

TEST_P(CommandFetchTest, CloseReleasesTheStatementAndCancelEndsTheFetch) {
  InsertRows(3);
  auto command = Executed("SELECT CODIGO FROM SETORES");
  command->Cancel();
  EXPECT_EQ(command->GetCursorState(), csFetched);
  command->Close();
  EXPECT_EQ(command->GetCursorState(), csInactive);
  EXPECT_EQ(PlainMessageOf([&] { command->Close(); }), "Cursor must be opened");
}

INSTANTIATE_TEST_SUITE_P(CallRoads, CommandFetchTest, ::testing::ValuesIn(AllCallRoads), CallRoadName);

// --- Objects -----------------------------------------------------------------------------

using CommandObjectFetchTest = OCICommandObjectTest;

TEST_F(CommandObjectFetchTest, ObjectColumnsCarryTheirSharedType) {
  // Known first under another spelling: the describe must find this one.
  TReleased<TOraType> known(GetOraType(FConnection->GetSvcCtx(), "endereco_t"));
  struct TCase {
    const char* Column;
    std::uint16_t DataType;
    const char* TypeName;
  };
  const TCase cases[] = {
      {"ENDR", dtObject, "ESCOLA.ENDERECO_T"},
      {"FONES", dtArray, "ESCOLA.FONES_T"},
      {"LISTA", dtTable, "ESCOLA.LISTA_T"},
      {"LUGAR", dtReference, "ESCOLA.ENDERECO_T"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Column);
    auto command = Described(std::string("SELECT ") + c.Column + " FROM FICHAS");
    TFieldDesc field;
    ASSERT_TRUE(command->Describe(1, field, false));
    EXPECT_EQ(field.DataType, c.DataType);
    EXPECT_EQ(field.Size, Slot);
    auto* type = static_cast<TOraType*>(field.ObjectType());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->QualifiedName(), c.TypeName);
    if (std::string(c.TypeName) == "ESCOLA.ENDERECO_T") {
      EXPECT_EQ(type, known.Get());
    }
  }
}

} // namespace
