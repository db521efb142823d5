// The OCI 7 calls of a cursor data area, on a logon of olog and on one
// borrowed from an OCI 8 session: what each call leaves in the area.

#include "EmuFixture.h"

#include <array>
#include <cstdint>
#include <functional>

namespace {

// Casts away const so literal text can be passed to the OCI 7 calls, which take non-const OraText
// pointers; the pointer is valid only while text is alive and unchanged.
OraText* Chars(const std::string& text) {
  return reinterpret_cast<OraText*>(const_cast<char*>(text.c_str()));
}

// Each test starts with the logon area FLda logged on as scott to TESTDB and with the cursor area
// FCda opened on it; TearDown closes the cursor before it logs off.
class Oci7CursorTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    // A length of -1 has olog read each argument up to its terminator; a failed ASSERT here ends
    // SetUp, so the test body does not run against an area that is not logged on.
    ASSERT_EQ(olog(&FLda, FHda, Chars("scott"), -1, Chars("tiger"), -1, Chars("TESTDB"), -1, OCI_LM_DEF), 0);
    ASSERT_EQ(oopen(&FCda, &FLda, nullptr, -1, -1, nullptr, -1), 0);
  }

  void TearDown() override {
    oclose(&FCda);
    ologof(&FLda);
    EmuTest::TearDown();
  }

  sword Parse(const std::string& sql, Cda_Def& cda) {
    // The length counts the terminating NUL, so "SELECT N FROM T" is passed as 16 bytes; every
    // parse here uses the same flags 0 and 2, and DdlRunsAtParse relies on the statement being
    // processed by the parse itself.
    return oparse(&cda, Chars(sql), static_cast<sb4>(sql.size() + 1), 0, 2);
  }
  sword Parse(const std::string& sql) { return Parse(sql, FCda); }

  // A failed ASSERT inside this void helper returns only from the helper, so the calling test
  // keeps running after it.
  void Run(const std::string& sql) {
    ASSERT_EQ(Parse(sql), 0) << sql;
    ASSERT_EQ(oexn(&FCda, 1, 0), 0) << sql;
  }

  // Every row of a query on the area, its columns as text of at most 40 bytes.
  std::vector<std::string> Texts(Cda_Def& cda, int columns) {
    // Defines each column by position as SQLT_STR and fetches one row per ofen until the call
    // stops returning 0, joining columns with "|" and showing a negative indicator as "<null>".
    std::vector<std::string> rows;
    // Each buffer holds 40 text bytes plus the terminator that SQLT_STR writes.
    std::vector<std::array<char, 41>> buffers(columns);
    std::vector<sb2> indicators(columns);
    for (int i = 0; i < columns; ++i)
      EXPECT_EQ(odefin(&cda, i + 1, reinterpret_cast<ub1*>(buffers[i].data()), 41, SQLT_STR, -1,
                       &indicators[i], nullptr, -1, -1, nullptr, nullptr),
                0);
    // Any nonzero result ends the loop, an error included; only the check on V2ReturnCode below
    // tells a real end of data apart.
    while (ofen(&cda, 1) == 0) {
      std::string row;
      for (int i = 0; i < columns; ++i)
        row +=
            (i > 0 ? "|" : "") + (indicators[i] < 0 ? std::string("<null>") : std::string(buffers[i].data()));
      rows.push_back(row);
    }
    // 4 is the code the area holds once a fetch finds no more rows.
    EXPECT_EQ(cda.V2ReturnCode, 4);
    return rows;
  }

  Lda_Def FLda{};
  // Host data area for olog, zeroed before the logon.
  ub1 FHda[HDA_SIZE]{};
  Cda_Def FCda{};
};

// For each statement, oparse returns the negated error number while the area's ReturnCode keeps it
// positive. ParseErrorOffset is the zero-based position of the bad name: "SELECT N, " is 10 bytes,
// so NOSUCH starts at 10. The quoted "s" at 22 does not match column S, and in T.NOSUCH the offset
// 15 points past the qualifier.
TEST_F(Oci7CursorTest, ParseReportsTheFunctionCodeAndWhereItFailed) {
  Run("CREATE TABLE T (N NUMBER(5), S VARCHAR2(10))");
  struct TCase {
    std::string Sql;
    sword Result;
    ub2 FunctionType;
    ub2 Offset;
  };
  const TCase cases[] = {
      {"SELECT N FROM T", 0, 4, 0},
      {"INSERT INTO T VALUES (1, 'a')", 0, 3, 0},
      {"UPDATE T SET N = 2", 0, 5, 0},
      {"DELETE FROM T", 0, 9, 0},
      {"BEGIN NULL; END;", 0, 34, 0},
      {"SELECT N, NOSUCH FROM T", -904, 4, 10},
      {"SELECT N FROM T WHERE \"s\" = 1", -904, 4, 22},
      {"UPDATE T SET T.NOSUCH = 1", -904, 5, 15},
      {"SELECT N FROM NOSUCH", -942, 4, 0},
      {"PRAGMA X", -900, 0, 0},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Parse(c.Sql), c.Result) << c.Sql;
    EXPECT_EQ(FCda.ReturnCode, -c.Result) << c.Sql;
    EXPECT_EQ(FCda.FunctionType, c.FunctionType) << c.Sql;
    EXPECT_EQ(FCda.ParseErrorOffset, c.Offset) << c.Sql;
  }
}

// The table exists as soon as the parse returns, so the first execute is a no-op; the second
// execute does create it again and fails with -955.
TEST_F(Oci7CursorTest, DdlRunsAtParse) {
  ASSERT_EQ(Parse("CREATE TABLE T (N NUMBER)"), 0);
  Cda_Def other{};
  ASSERT_EQ(oopen(&other, &FLda, nullptr, -1, -1, nullptr, -1), 0);
  EXPECT_EQ(Parse("SELECT N FROM T", other), 0) << "the table is there before the execute";
  EXPECT_EQ(oexn(&FCda, 1, 0), 0) << "and the execute does not make it again";
  EXPECT_EQ(oexn(&FCda, 1, 0), -955);
  EXPECT_EQ(oclose(&other), 0);
}

TEST_F(Oci7CursorTest, DescribesAParsedQueryBeforeItRuns) {
  Run("CREATE TABLE T (N NUMBER(5) NOT NULL, S VARCHAR2(10), D DATE, X NUMBER(7,2))");
  ASSERT_EQ(Parse("SELECT N, S, D, X, ROWID FROM T"), 0);
  struct TColumn {
    std::string Name;
    sb2 Type;
    sb4 Size;
    sb2 Precision, Scale, NullOk;
  };
  const TColumn expected[] = {{"N", SQLT_NUM, 22, 5, 0, 0},
                              {"S", SQLT_CHR, 10, 0, 0, 1},
                              {"D", SQLT_DAT, 7, 0, 0, 1},
                              {"X", SQLT_NUM, 22, 7, 2, 1},
                              {"ROWID", SQLT_RID, 18, 0, 0, 1}};
  for (int pos = 1; pos <= 5; ++pos) {
    const TColumn& c = expected[pos - 1];
    // nameLength is the buffer's capacity going in and the name's length coming out; the name is
    // not terminated. The outputs are preset to values the describe must overwrite.
    sb4 size = 0, displaySize = 0, nameLength = 50;
    sb2 type = 0, precision = -1, scale = -1, nullOk = -1;
    sb1 name[50] = {};
    ASSERT_EQ(odescr(&FCda, pos, &size, &type, name, &nameLength, &displaySize, &precision, &scale, &nullOk),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), nameLength), c.Name);
    EXPECT_EQ(type, c.Type) << c.Name;
    EXPECT_EQ(size, c.Size) << c.Name;
    EXPECT_EQ(precision, c.Precision) << c.Name;
    EXPECT_EQ(scale, c.Scale) << c.Name;
    EXPECT_EQ(nullOk, c.NullOk) << c.Name;
  }
  sb4 nameLength = 50;
  sb1 name[50];
  // Position 6 is past the five selected columns; here the call's result -303 and the area's
  // ReturnCode 1007 are different numbers, unlike in a parse.
  EXPECT_EQ(odescr(&FCda, 6, nullptr, nullptr, name, &nameLength, nullptr, nullptr, nullptr, nullptr), -303);
  EXPECT_EQ(FCda.ReturnCode, 1007);
}

TEST_F(Oci7CursorTest, FetchesBlocksIntoArraysAndCountsRowsCumulatively) {
  Run("CREATE TABLE T (N NUMBER(5))");
  for (int n = 1; n <= 7; ++n)
    Run("INSERT INTO T VALUES (" + std::to_string(n) + ")");
  Run("SELECT N FROM T ORDER BY N");
  // Row r's value and indicator 12 bytes apart, as a record store lays them out.
  struct TRow {
    std::int32_t Value;
    sb2 Indicator;
    ub1 Filler[6];
  } rows[5] = {};
  ASSERT_EQ(odefinps(&FCda, 1, 1, reinterpret_cast<ub1*>(&rows[0].Value), 4, SQLT_INT, 0, &rows[0].Indicator,
                     nullptr, 0, 0, nullptr, nullptr, sizeof(TRow), sizeof(TRow), 0, 0),
            0);
  // The first block fills rows[0..4] with 1 to 5, and RowsProcessed counts 5.
  EXPECT_EQ(ofen(&FCda, 5), 0);
  EXPECT_EQ(FCda.RowsProcessed, 5u);
  EXPECT_EQ(rows[4].Value, 5);
  // Only 6 and 7 remain; they overwrite rows[0] and rows[1] while rows[2..4] keep 3 to 5, and
  // RowsProcessed grows to 7 rather than restarting at 2.
  EXPECT_EQ(ofen(&FCda, 5), 4) << "the end of the data, with the rows before it";
  EXPECT_EQ(FCda.RowsProcessed, 7u);
  EXPECT_EQ(rows[1].Value, 7);
  // Fetching past the end is refused.
  EXPECT_EQ(ofen(&FCda, 5), -1002);

  // A cancelled fetch ends until the next execute.
  ASSERT_EQ(oexn(&FCda, 1, 0), 0);
  // A new execute starts the count again from 0.
  EXPECT_EQ(FCda.RowsProcessed, 0u);
  EXPECT_EQ(ofen(&FCda, 2), 0);
  EXPECT_EQ(ocan(&FCda), 0);
  EXPECT_EQ(ofen(&FCda, 2), -1002);
}

TEST_F(Oci7CursorTest, ExecutesWithBindsAndReportsRowsAndTheRowid) {
  Run("CREATE TABLE T (N NUMBER(5) NOT NULL PRIMARY KEY, S VARCHAR2(3))");
  // The quoted placeholder keeps its lowercase name, so only the bind name "\"s\"" matches it.
  ASSERT_EQ(Parse("INSERT INTO T VALUES (:N, :\"s\")"), 0);
  std::int32_t n = 1;
  char s[8] = "abc";
  sb2 nullIndicator = -1;
  ASSERT_EQ(obndrv(&FCda, Chars(":N"), -1, reinterpret_cast<ub1*>(&n), sizeof n, SQLT_INT, -1, nullptr,
                   nullptr, -1, -1),
            0);
  ASSERT_EQ(obndrv(&FCda, Chars("\"s\""), -1, reinterpret_cast<ub1*>(s), sizeof s, SQLT_STR, -1, nullptr,
                   nullptr, -1, -1),
            0);
  EXPECT_EQ(oexn(&FCda, 1, 0), 0);
  EXPECT_EQ(FCda.RowsProcessed, 1u);
  // Layout A: object, file, block and row with the padding bytes zero.
  const auto* bytes = reinterpret_cast<const ub1*>(&FCda);
  EXPECT_EQ(FCda.RowId.ObjectNo, 1u);
  EXPECT_EQ(FCda.RowId.FileNo, 1u);
  EXPECT_EQ(FCda.RowId.RowNo, 1u);
  EXPECT_EQ(bytes[27], 0);
  EXPECT_EQ(bytes[34], 0);

  // The same key a second time breaks the primary key; oexn gives -9 while ReturnCode holds 1.
  EXPECT_EQ(oexn(&FCda, 1, 0), -9) << "the version 2 code of a unique constraint";
  EXPECT_EQ(FCda.ReturnCode, 1);
  // "N" without the colon, with length 1, names the same placeholder and replaces its bind;
  // indicator -1 sends NULL to the NOT NULL column.
  ASSERT_EQ(obndrv(&FCda, Chars("N"), 1, reinterpret_cast<ub1*>(&n), sizeof n, SQLT_INT, -1, &nullIndicator,
                   nullptr, -1, -1),
            0);
  EXPECT_EQ(oexn(&FCda, 1, 0), -1400);
  // A name that is not among the statement's placeholders is refused.
  EXPECT_EQ(obndrv(&FCda, Chars(":X"), -1, reinterpret_cast<ub1*>(&n), sizeof n, SQLT_INT, -1, nullptr,
                   nullptr, -1, -1),
            -1036);

  // Run reuses FCda, replacing the insert; one row exists, so one is updated.
  Run("UPDATE T SET S = 'x'");
  EXPECT_EQ(FCda.RowsProcessed, 1u);
  ASSERT_EQ(Parse("SELECT N, S FROM T"), 0);
  ASSERT_EQ(oexn(&FCda, 1, 0), 0);
  EXPECT_EQ(Texts(FCda, 2), std::vector<std::string>{"1|x"});
}

TEST_F(Oci7CursorTest, ACutValueIsAWarning) {
  ASSERT_EQ(Parse("SELECT 'abcdef' FROM DUAL"), 0);
  ASSERT_EQ(oexn(&FCda, 1, 0), 0);
  char text[4];
  sb2 indicator = 0;
  // A 4-byte SQLT_STR buffer holds 3 characters and the terminator.
  ASSERT_EQ(odefin(&FCda, 1, reinterpret_cast<ub1*>(text), sizeof text, SQLT_STR, -1, &indicator, nullptr, -1,
                   -1, nullptr, nullptr),
            0);
  // The fetch still succeeds; the cut shows only in WarningFlags and in the indicator, which holds
  // the full length 6.
  EXPECT_EQ(ofen(&FCda, 1), 0);
  EXPECT_EQ(FCda.WarningFlags, 0x03);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(indicator, 6);
}

TEST_F(Oci7CursorTest, PlSqlTablesAndCursorVariables) {
  Run("CREATE TABLE T (N NUMBER(5))");
  Run("INSERT INTO T VALUES (10)");
  Run("INSERT INTO T VALUES (20)");
  ASSERT_EQ(
      Parse("BEGIN :A(3) := :A(1) + :A(2); OPEN :C FOR SELECT N FROM T WHERE N > :A(1) ORDER BY N; END;"), 0);
  std::int32_t table[4] = {5, 6, 0, 0};
  sb2 indicators[4] = {};
  // Two elements go in; on return the block's highest written element makes this 3.
  ub4 elements = 2;
  // A table of up to 4 int32 elements, with values and indicators packed at their own sizes. The
  // block computes A(3) = 5 + 6 = 11.
  ASSERT_EQ(obindps(&FCda, 1, Chars(":A"), -1, reinterpret_cast<ub1*>(table), sizeof(std::int32_t), SQLT_INT,
                    0, indicators, nullptr, nullptr, sizeof(std::int32_t), sizeof(sb2), 0, 0, 4, &elements,
                    nullptr, 0, 0),
            0);
  Cda_Def results{};
  // An SQLT_CUR bind takes a zeroed cursor area, which the block's OPEN fills with its query; both
  // rows have N > 5.
  ASSERT_EQ(obndrv(&FCda, Chars(":C"), -1, reinterpret_cast<ub1*>(&results), -1, SQLT_CUR, -1, nullptr,
                   nullptr, -1, -1),
            0);
  ASSERT_EQ(oexn(&FCda, 1, 0), 0);
  EXPECT_EQ(table[2], 11);
  EXPECT_EQ(elements, 3u);
  // The area bound as the cursor variable holds the opened query.
  sb4 nameLength = 50;
  sb1 name[50];
  EXPECT_EQ(odescr(&results, 1, nullptr, nullptr, name, &nameLength, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name), nameLength), "N");
  EXPECT_EQ(Texts(results, 1), (std::vector<std::string>{"10", "20"}));
  EXPECT_EQ(oclose(&results), 0);
  // After oclose the same area can no longer be fetched.
  EXPECT_EQ(ofen(&results, 1), -1001) << "a closed area names no cursor";
}

TEST_F(Oci7CursorTest, CursorsOnASessionBorrowedFromOci8) {
  TLogon logon = LogonOk();
  Lda_Def borrowed{};
  // The area shares the OCI 8 session of logon instead of making its own.
  ASSERT_EQ(OCISvcCtxToLda(logon.Service, FError, &borrowed), OCI_SUCCESS);
  Cda_Def cda{};
  ASSERT_EQ(oopen(&cda, &borrowed, nullptr, -1, -1, nullptr, -1), 0);
  ASSERT_EQ(Parse("SELECT 'x' FROM DUAL", cda), 0);
  ASSERT_EQ(oexn(&cda, 1, 0), 0);
  EXPECT_EQ(Texts(cda, 1), std::vector<std::string>{"x"});
  EXPECT_EQ(oclose(&cda), 0);

  Lda_Def unopened{};
  // A zeroed logon area was never logged on, so no cursor can be opened on it.
  EXPECT_EQ(oopen(&cda, &unopened, nullptr, -1, -1, nullptr, -1), -1012);
  Cda_Def closed{};
  // A zeroed cursor area was never opened, so oparse refuses it.
  EXPECT_EQ(Parse("SELECT 1 FROM DUAL", closed), -1001);
  EXPECT_EQ(closed.ReturnCode, 1001);
}

// Pieces of LONG values by polling: the call that wants one answers -3129 or
// -3130, ogetpi names the value and piece, osetpi gives it.
class Oci7PieceTest : public Oci7CursorTest {
protected:
  // Sends value in pieces of at most size bytes (one empty last piece for
  // an empty value) while oexn asks for them; oexn's final result.
  sword SendPieces(const std::string& value, std::size_t size, void* expectedContext) {
    sword status = oexn(&FCda, 1, 0);
    std::size_t sent = 0;
    while (status == V2NeedInputPiece) {
      // Outputs are preset so that the checks show ogetpi wrote them; context must come back as
      // the address given at bind time.
      ub1 piece = 99;
      void* context = nullptr;
      ub4 iteration = 9, index = 9;
      EXPECT_EQ(ogetpi(&FCda, &piece, &context, &iteration, &index), 0);
      EXPECT_EQ(piece, sent == 0 ? OCI_FIRST_PIECE : OCI_NEXT_PIECE);
      EXPECT_EQ(context, expectedContext);
      EXPECT_EQ(iteration, 0u);
      // Pieces are at most size bytes: 25 bytes in pieces of 10 go as 10, 10 and 5, the last
      // marked OCI_LAST_PIECE. An empty value is sent as a single empty last piece.
      ub4 length = static_cast<ub4>(std::min(size, value.size() - sent));
      const bool last = sent + length == value.size();
      EXPECT_EQ(osetpi(&FCda, last ? OCI_LAST_PIECE : OCI_NEXT_PIECE, const_cast<char*>(value.data() + sent),
                       &length),
                0);
      // Adds length as it stands after osetpi, which takes it by pointer.
      sent += length;
      status = oexn(&FCda, 1, 0);
    }
    return status;
  }

  // Receives a value in buffers of size bytes while call asks for pieces.
  std::string ReceivePieces(sword status, std::size_t size, const std::function<sword()>& call) {
    std::string value;
    std::vector<char> buffer(size);
    while (status == V2NeedOutputPiece) {
      ub1 piece = 99;
      void* context = nullptr;
      EXPECT_EQ(ogetpi(&FCda, &piece, &context, nullptr, nullptr), 0);
      // The first request of each value is OCI_FIRST_PIECE and every later one OCI_NEXT_PIECE.
      EXPECT_EQ(piece, value.empty() ? OCI_FIRST_PIECE : OCI_NEXT_PIECE);
      ub4 length = static_cast<ub4>(size);
      // Hands over the whole buffer, echoing the piece kind ogetpi named.
      EXPECT_EQ(osetpi(&FCda, piece, buffer.data(), &length), 0);
      status = call();
      // Appended only after call, which fills the buffer and sets length to the bytes it wrote.
      value.append(buffer.data(), length);
    }
    EXPECT_EQ(status, 0);
    return value;
  }
};

TEST_F(Oci7PieceTest, LongValuesGoInAndComeOutInPieces) {
  Run("CREATE TABLE NOTES (ID NUMBER(4), BODY LONG)");
  int context = 0;
  const std::string values[] = {"", "a", std::string(10, 'b'), std::string(31, 'c')};
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(values[i].size());
    ASSERT_EQ(Parse("INSERT INTO NOTES VALUES (" + std::to_string(i) + ", :BODY)"), 0);
    sb2 indicator = 0;
    // The bind's address is &context, which ogetpi returns as the piece's context; the huge length
    // leaves the value's size to the pieces.
    ASSERT_EQ(obindps(&FCda, OCI7_PIECEWISE, Chars(":BODY"), -1, reinterpret_cast<ub1*>(&context), 2147483647,
                      SQLT_LNG, 0, &indicator, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0),
              0);
    // With pieces of 10, the 31-byte value goes as 10, 10, 10, 1, and the 10-byte value as one
    // last piece.
    EXPECT_EQ(SendPieces(values[i], 10, &context), 0);
    EXPECT_EQ(FCda.RowsProcessed, 1u);
  }
  ASSERT_EQ(Parse("SELECT BODY, ID FROM NOTES ORDER BY ID"), 0);
  ASSERT_EQ(oexn(&FCda, 1, 0), 0);
  std::int32_t id = -1;
  sb2 indicator = 5;
  ASSERT_EQ(odefin(&FCda, 2, reinterpret_cast<ub1*>(&id), sizeof id, SQLT_INT, -1, nullptr, nullptr, -1, -1,
                   nullptr, nullptr),
            0);
  // Only the LONG column is piecewise; ID is defined normally at position 2.
  ASSERT_EQ(odefinps(&FCda, OCI7_PIECEWISE, 1, reinterpret_cast<ub1*>(&context), 2147483647, SQLT_LNG, 0,
                     &indicator, nullptr, 0, 0, nullptr, nullptr, 0, 0, 0, 0),
            0);
  // With a piecewise define, a fetch of 2 rows is refused.
  EXPECT_EQ(ofen(&FCda, 2), -21560) << "a row of pieces comes alone";
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(values[i].size());
    // One row per ofen; the empty value went in as NULL, so it comes back empty with indicator -1.
    EXPECT_EQ(ReceivePieces(ofen(&FCda, 1), 10, [&] { return ofen(&FCda, 1); }), values[i]);
    EXPECT_EQ(id, static_cast<std::int32_t>(i));
    EXPECT_EQ(indicator, i == 0 ? -1 : 0) << "'' is NULL";
  }
  EXPECT_EQ(ofen(&FCda, 1), V2NoDataFound);
}

TEST_F(Oci7PieceTest, ABlockReadsAndWritesLongVariables) {
  ASSERT_EQ(Parse("BEGIN :OUT := :IN || '!'; END;"), 0);
  int in = 0, out = 0;
  sb2 inNull = 0, outNull = 7;
  ASSERT_EQ(obindps(&FCda, OCI7_PIECEWISE, Chars(":IN"), -1, reinterpret_cast<ub1*>(&in), 2147483647,
                    SQLT_LNG, 0, &inNull, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0),
            0);
  ASSERT_EQ(obindps(&FCda, OCI7_PIECEWISE, Chars(":OUT"), -1, reinterpret_cast<ub1*>(&out), 2147483647,
                    SQLT_LNG, 0, &outNull, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0),
            0);
  const std::string value(25, 'x');
  // 25 input bytes go as 10, 10 and 5; the execute then stops to ask for output buffers.
  const sword status = SendPieces(value, 10, &in);
  EXPECT_EQ(status, V2NeedOutputPiece) << "the input went in, the output wants buffers";
  // The 26-byte result comes back in buffers of 10, 10 and 6.
  EXPECT_EQ(ReceivePieces(status, 10, [&] { return oexn(&FCda, 1, 0); }), value + "!");
  EXPECT_EQ(outNull, 0);

  // A NULL input is not asked for.
  inNull = -1;
  // With no input pieces asked for, the first oexn already wants output buffers, and NULL || '!'
  // gives "!".
  EXPECT_EQ(ReceivePieces(oexn(&FCda, 1, 0), 10, [&] { return oexn(&FCda, 1, 0); }), "!");
  // Longer than a PL/SQL variable holds.
  inNull = 0;
  // Two pieces of 20000 bytes make a 40000-byte input, which the block cannot hold.
  EXPECT_EQ(SendPieces(std::string(40000, 'y'), 20000, &in), -6502);
}

} // namespace
