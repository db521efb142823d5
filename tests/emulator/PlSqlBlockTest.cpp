// Anonymous blocks as the layer sends them: assignments to host variables,
// SELECT INTO, REF cursors opened by OPEN ... FOR and PL/SQL tables bound
// with maxarr and curelep.

#include "EmuFixture.h"

#include <map>
#include <tuple>

namespace {

// One of the caller's host variables: a buffer of `Size` bytes per element,
// its indicators and, for a PL/SQL table, the element counts.
struct THost {
  ub2 Dty = SQLT_STR;
  // Bytes per element; element k starts at k * Size in Buffer.
  sb4 Size = 0;
  ub4 MaxElements = 0; // 0: a plain bind
  ub4 Count = 0;       // curelep
  // MaxElements elements back to back for a table, one for a plain bind, each with one indicator.
  std::vector<char> Buffer;
  std::vector<sb2> Indicators;
};

// How a test writes a host variable: its type and size, and what comes in
// ("" for NULL).
struct THostSpec {
  const char* Name;
  ub2 Dty;
  sb4 Size;
  const char* In;
};

// "YYYY-MM-DD HH:MI:SS" from the client's 7-byte DATE, and back.
std::string DateText(const unsigned char* d) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", (d[0] - 100) * 100 + d[1] - 100, d[2],
                d[3], d[4] - 1, d[5] - 1, d[6] - 1);
  return text;
}

void WriteDate(const std::string& text, unsigned char* d) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Fields missing from the text stay 0, so "2024-03-05" gives midnight; writing reverses
  // DateText, and 2024 becomes 120 and 124.
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
  const int values[] = {year / 100 + 100, year % 100 + 100, month, day, hour + 1, minute + 1, second + 1};
  for (int i = 0; i < 7; ++i)
    d[i] = static_cast<unsigned char>(values[i]);
}

// Element `k` (from 0) of a host variable as text: "<null>" when its
// indicator says so.
std::string ElementText(const THost& host, ub4 k) {
  if (host.Indicators[k] == -1) return "<null>";
  const char* value = host.Buffer.data() + std::size_t(k) * host.Size;
  // SQLT_AFC returns all Size bytes, so blank padding shows, as in "C=ab  "; the default case
  // reads up to the first NUL.
  switch (host.Dty) {
  case SQLT_INT: {
    std::int32_t number = 0;
    std::memcpy(&number, value, sizeof number);
    return std::to_string(number);
  }
  case SQLT_FLT: {
    double number = 0;
    std::memcpy(&number, value, sizeof number);
    char text[32];
    std::snprintf(text, sizeof text, "%g", number);
    return text;
  }
  case SQLT_DAT:
    return DateText(reinterpret_cast<const unsigned char*>(value));
  case SQLT_AFC:
    return std::string(value, static_cast<std::size_t>(host.Size));
  default:
    return value;
  }
}

void WriteElement(THost& host, ub4 k, const std::string& text) {
  // The indicator is set first; for NULL the element's bytes stay as they were.
  host.Indicators[k] = text.empty() ? -1 : 0;
  char* value = host.Buffer.data() + std::size_t(k) * host.Size;
  if (text.empty()) return;
  switch (host.Dty) {
  case SQLT_INT: {
    const std::int32_t number = std::stoi(text);
    std::memcpy(value, &number, sizeof number);
    return;
  }
  case SQLT_FLT: {
    const double number = std::stod(text);
    std::memcpy(value, &number, sizeof number);
    return;
  }
  case SQLT_DAT:
    WriteDate(text, reinterpret_cast<unsigned char*>(value));
    return;
  default:
    // Copies the text and its NUL, cut to Size bytes.
    std::memcpy(value, text.c_str(), std::min(text.size() + 1, static_cast<std::size_t>(host.Size)));
  }
}

} // namespace

// Tests describe host variables by name in FHosts. RunBlock binds those the block names, plus
// every cursor in FCursors, and executes the block. Hosts() then renders them in the map's name
// order, which the expected strings follow.
class PlSqlBlockTest : public EmuTest {
protected:
  // Row 2 has a NULL D and row 3 a NULL S, which the fetched rows and the SELECT INTO cases show
  // as <null>.
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "CREATE TABLE T (N NUMBER, S VARCHAR2(20), D DATE)");
    Run(FLogon, "INSERT INTO T VALUES (1, 'one', TO_DATE('01/02/2024', 'DD/MM/YYYY'))");
    Run(FLogon, "INSERT INTO T VALUES (2, 'two', NULL)");
    Run(FLogon, "INSERT INTO T VALUES (3, NULL, TO_DATE('03/04/2024', 'DD/MM/YYYY'))");
  }

  // FStatements holds both the prepared blocks and the cursor handles, and all are freed before
  // the base teardown.
  void TearDown() override {
    for (OCIStmt* stmt : FStatements)
      OCIHandleFree(stmt, OCI_HTYPE_STMT);
    EmuTest::TearDown();
  }

  // A plain host variable, written as spec says.
  THost& Host(const THostSpec& spec) {
    // Reusing a name replaces that variable in place.
    THost& host = FHosts[spec.Name];
    host.Dty = spec.Dty;
    host.Size = spec.Size;
    host.Buffer.assign(static_cast<std::size_t>(spec.Size), '\0');
    host.Indicators.assign(1, 0);
    WriteElement(host, 0, spec.In);
    return host;
  }

  // A PL/SQL table of maxElements, whose first elements come in as given.
  THost& Table(const char* name, ub2 dty, sb4 size, ub4 maxElements, const std::vector<std::string>& in) {
    THost& host = FHosts[name];
    host.Dty = dty;
    host.Size = size;
    host.MaxElements = maxElements;
    // Count starts at the number of incoming elements; its address is the curelep that the
    // emulator reads and rewrites.
    host.Count = static_cast<ub4>(in.size());
    host.Buffer.assign(std::size_t(size) * maxElements, '\0');
    // Not NULL past the incoming elements, so that what the block makes NULL shows.
    host.Indicators.assign(maxElements, 0);
    for (ub4 k = 0; k < in.size(); ++k)
      WriteElement(host, k, in[k]);
    return host;
  }

  OCIStmt* NewStatement() {
    OCIStmt* stmt = nullptr;
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr);
    FStatements.push_back(stmt);
    return stmt;
  }

  // Binds the host variables (and the cursors) the block names, as the
  // layer does, and executes it; the status.
  sword RunBlock(const std::string& block) {
    // Each run prepares a new statement, so binds never carry over from an earlier block; TearDown
    // frees it.
    OCIStmt* stmt = Prepare(block);
    FStatements.push_back(stmt);
    // Host names are stored in uppercase, so the block is uppercased to find ":n" as ":N".
    std::string upper = block;
    for (char& c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (auto& [name, host] : FHosts) {
      if (upper.find(":" + name) == std::string::npos) continue;
      OCIBind* bind = nullptr;
      // Only a table passes maxarr and a curelep pointer; a plain variable passes 0 and nullptr.
      EXPECT_EQ(OCIBindByName(stmt, &bind, FError, Text(name), static_cast<sb4>(name.size()),
                              host.Buffer.data(), host.Size, host.Dty, host.Indicators.data(), nullptr,
                              nullptr, host.MaxElements, host.MaxElements > 0 ? &host.Count : nullptr,
                              OCI_DEFAULT),
                OCI_SUCCESS)
          << name << ": " << ErrorText();
    }
    // Cursors are bound whether the block names them or not.
    for (auto& [name, cursor] : FCursors) {
      OCIBind* bind = nullptr;
      // The bind gets the address of the map's handle, so the block opens its query in the
      // caller's statement.
      EXPECT_EQ(OCIBindByName(stmt, &bind, FError, Text(name), static_cast<sb4>(name.size()), &cursor,
                              sizeof cursor, SQLT_RSET, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
                OCI_SUCCESS)
          << name << ": " << ErrorText();
    }
    return Execute(FLogon, stmt);
  }

  // The host variables after a block: "NAME=value" each, a table as its
  // count and elements ("T#2=a,b").
  std::string Hosts() const {
    std::string text;
    for (const auto& [name, host] : FHosts) {
      text += text.empty() ? "" : " ";
      if (host.MaxElements == 0) {
        text += name + "=" + ElementText(host, 0);
        continue;
      }
      text += name + "#" + std::to_string(host.Count) + "=";
      // Bounding by MaxElements as well keeps a Count above it from reading past the buffer.
      for (ub4 k = 0; k < host.Count && k < host.MaxElements; ++k)
        text += (k == 0 ? "" : ",") + ElementText(host, k);
    }
    return text;
  }

  TLogon FLogon;
  std::map<std::string, THost> FHosts;
  std::map<std::string, OCIStmt*> FCursors;
  std::vector<OCIStmt*> FStatements;
};

TEST_F(PlSqlBlockTest, BlocksWriteTheirHostVariables) {
  struct TCase {
    const char* Block;
    std::vector<THostSpec> Hosts;
    const char* After;
  };
  const TCase cases[] = {
      {"BEGIN :N := 1 + 2; END;", {{"N", SQLT_INT, 4, "7"}}, "N=3"},
      {"BEGIN :F := 1 / 4; END;", {{"F", SQLT_FLT, 8, ""}}, "F=0.25"},
      {"BEGIN :S := 'abc' || TO_CHAR(2); END;", {{"S", SQLT_STR, 10, ""}}, "S=abc2"},
      {"BEGIN :C := 'ab'; END;", {{"C", SQLT_AFC, 4, ""}}, "C=ab  "},
      {"BEGIN :D := TO_DATE('05/03/2024 10:20:30', 'DD/MM/YYYY HH24:MI:SS'); END;",
       {{"D", SQLT_DAT, 7, ""}},
       "D=2024-03-05 10:20:30"},
      // Dates reach text as a select of them would: in the session's format.
      {"BEGIN :S := TO_DATE('05/03/2024', 'DD/MM/YYYY'); END;", {{"S", SQLT_STR, 20, ""}}, "S=05/03/2024"},
      {"BEGIN :S := :D; END;",
       {{"D", SQLT_DAT, 7, "2024-03-05 00:00:00"}, {"S", SQLT_STR, 20, "x"}},
       "D=2024-03-05 00:00:00 S=05/03/2024"},
      {"BEGIN :N := :S * 2; END;", {{"N", SQLT_INT, 4, ""}, {"S", SQLT_STR, 10, "21"}}, "N=42 S=21"},
      // NULL, given or computed, sets the indicator.
      {"BEGIN :S := NULL; :N := ''; END;",
       {{"N", SQLT_INT, 4, "1"}, {"S", SQLT_STR, 10, "x"}},
       "N=<null> S=<null>"},
      {"BEGIN :S := NVL(:X, 'none'); END;",
       {{"S", SQLT_STR, 10, ""}, {"X", SQLT_STR, 10, ""}},
       "S=none X=<null>"},
      // Binds are read where used: after an earlier statement wrote them.
      {"BEGIN :N := :N * 2; :S := UPPER(:S) || :N; END;",
       {{"N", SQLT_INT, 4, "21"}, {"S", SQLT_STR, 10, "ab"}},
       "N=42 S=AB42"},
      {"BEGIN\n  -- nothing first\n  NULL;\n  :N := /* two */ 2;\nEND;", {{"N", SQLT_INT, 4, ""}}, "N=2"},
      {"begin :n := Length('four'); End;", {{"N", SQLT_INT, 4, ""}}, "N=4"},
      {"BEGIN SELECT COUNT(*) INTO :N FROM T; :S := 'rows: ' || :N; END;",
       {{"N", SQLT_INT, 4, ""}, {"S", SQLT_STR, 10, ""}},
       "N=3 S=rows: 3"},
      {"BEGIN SELECT S, D INTO :S, :D FROM T WHERE N = :N; END;",
       {{"D", SQLT_DAT, 7, ""}, {"N", SQLT_INT, 4, "1"}, {"S", SQLT_STR, 10, ""}},
       "D=2024-02-01 00:00:00 N=1 S=one"},
  };
  for (const TCase& c : cases) {
    // Clearing means only this case's variables exist and get bound.
    FHosts.clear();
    for (const THostSpec& spec : c.Hosts)
      Host(spec);
    // ASSERT stops at a failed block, since the check after it reads the outputs.
    ASSERT_EQ(RunBlock(c.Block), OCI_SUCCESS) << c.Block << ": " << ErrorText();
    EXPECT_EQ(Hosts(), c.After) << c.Block;
  }
}

TEST_F(PlSqlBlockTest, WhatABlockCannotRunIsAnError) {
  struct TCase {
    const char* Block;
    int Error;
  };
  // Every case starts with N = 5 and a NULL S of 10 bytes. 'longer than ten' has 15 characters and
  // cannot fit S, :M has no host variable, WHERE N > 10 matches no row, and the unfiltered SELECT
  // INTO matches three.
  const TCase cases[] = {
      // Not the statements the server runs, or not as PL/SQL takes them.
      {"BEGIN COMMIT; END;", 6550},
      {"BEGIN END;", 6550},
      {"BEGIN :N := 1 END;", 6550},
      {"BEGIN :N : = 1; END;", 6550},
      {"BEGIN :N := ; END;", 6550},
      {"BEGIN NULL; END; NULL;", 6550},
      {"BEGIN NULL; END", 6550},
      {"DECLARE X NUMBER; BEGIN NULL; END;", 6550},
      {"BEGIN SELECT N FROM T; END;", 6550},
      {"BEGIN BEGIN NULL; END; END;", 6550},
      // Expressions PL/SQL refuses, which a select of them from DUAL would answer.
      {"BEGIN :N := DUMMY; END;", 6550},
      {"BEGIN :N := *; END;", 6550},
      {"BEGIN :N := 1 X; END;", 6550},
      {"BEGIN :N := 1 = 1; END;", 6550},
      {"BEGIN :N := 1 IN (1, 2); END;", 6550},
      {"BEGIN :N := COUNT(1); END;", 6550},
      {"BEGIN :N := DECODE(1, 1, 2); END;", 6550},
      {"BEGIN :N := (SELECT 1 FROM DUAL); END;", 6550},
      {"BEGIN :N := 1, 2; END;", 6550},
      {"BEGIN :N := NO_SUCH_FUNCTION(1); END;", 6550},
      // Variables used as what they are not bound as.
      {"BEGIN OPEN :N FOR SELECT N FROM T; END;", 6550},
      {"BEGIN :N(1) := 1; END;", 6550},
      {"BEGIN :N := :M; END;", 1008},
      // Errors of running.
      {"BEGIN SELECT N INTO :N FROM T WHERE N > 10; END;", 1403},
      {"BEGIN SELECT N INTO :N FROM T; END;", 1422},
      {"BEGIN SELECT N, S INTO :N FROM T WHERE N = 1; END;", 913},
      {"BEGIN :S := 'longer than ten'; END;", 6502},
      {"BEGIN :N := 1 / 0; END;", 1476},
  };
  for (const TCase& c : cases) {
    FHosts.clear();
    Host({"N", SQLT_INT, 4, "5"});
    Host({"S", SQLT_STR, 10, ""});
    EXPECT_EQ(RunBlock(c.Block), OCI_ERROR) << c.Block;
    EXPECT_EQ(ErrorCode(), c.Error) << c.Block << ": " << ErrorText();
  }
}

TEST_F(PlSqlBlockTest, CompileErrorsSayWhereAndWhy) {
  Host({"N", SQLT_INT, 4, ""});
  // Columns count from 1: in "  :N := DUMMY;" DUMMY starts at column 9, and in "BEGIN ROLLBACK;
  // END;" ROLLBACK starts at column 7.
  EXPECT_EQ(RunBlock("BEGIN\n  NULL;\n  :N := DUMMY;\nEND;"), OCI_ERROR);
  EXPECT_EQ(ErrorText(), "ORA-06550: line 3, column 9:\nPLS-00201: identifier 'DUMMY' must be declared");
  EXPECT_EQ(RunBlock("BEGIN ROLLBACK; END;"), OCI_ERROR);
  EXPECT_NE(ErrorText().find("line 1, column 7:\nPLS-00103: Encountered the symbol \"ROLLBACK\""),
            std::string::npos)
      << ErrorText();
}

TEST_F(PlSqlBlockTest, AnErrorStopsTheBlockAndKeepsWhatWasWritten) {
  Host({"N", SQLT_INT, 4, "1"});
  Host({"S", SQLT_STR, 10, "before"});
  // The failing SELECT is the second statement, so :N keeps the 7 it got and 'after' is never
  // assigned.
  EXPECT_EQ(RunBlock("BEGIN :N := 7; SELECT S INTO :S FROM T WHERE N > 10; :S := 'after'; END;"), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1403);
  EXPECT_EQ(Hosts(), "N=7 S=before");
}

TEST_F(PlSqlBlockTest, OpenForOpensTheClientsCursor) {
  OCIStmt* cursor = NewStatement();
  FCursors["C"] = cursor;
  Host({"LO", SQLT_INT, 4, "2"});
  const char* const block = "BEGIN OPEN :C FOR SELECT N, S, D FROM T WHERE N >= :LO ORDER BY N; END;";
  ASSERT_EQ(RunBlock(block), OCI_SUCCESS) << ErrorText();

  // Described and fetched as an executed query.
  ASSERT_EQ(Attribute<ub4>(cursor, OCI_ATTR_PARAM_COUNT), 3u);
  const ub2 types[] = {SQLT_NUM, SQLT_CHR, SQLT_DAT};
  for (ub4 position = 1; position <= 3; ++position) {
    void* param = nullptr;
    ASSERT_EQ(OCIParamGet(cursor, OCI_HTYPE_STMT, FError, &param, position), OCI_SUCCESS);
    EXPECT_EQ(Attribute<ub2>(param, OCI_ATTR_DATA_TYPE, OCI_DTYPE_PARAM), types[position - 1]);
  }
  std::string rows;
  ASSERT_EQ(FetchAll(cursor, rows), OCI_SUCCESS) << ErrorText();
  // Rows with N >= 2 in N order: row 2's NULL date, and row 3's date as text in the session
  // format.
  EXPECT_EQ(rows, "2|two|<null>;3|<null>|03/04/2024");

  // Its bind was read when it opened; executing the block again with
  // another value opens it again.
  FHosts["LO"].Buffer[0] = 3;
  ASSERT_EQ(RunBlock(block), OCI_SUCCESS) << ErrorText();
  rows.clear();
  ASSERT_EQ(FetchAll(cursor, rows), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(rows, "3|<null>|03/04/2024");
}

TEST_F(PlSqlBlockTest, AnOpenedCursorKeepsTheValuesItOpenedWith) {
  OCIStmt* cursor = NewStatement();
  FCursors["C"] = cursor;
  Host({"LO", SQLT_INT, 4, "1"});
  // LO is 1 when OPEN runs; the later 99 reaches the host variable but not the opened query.
  ASSERT_EQ(RunBlock("BEGIN OPEN :C FOR SELECT N FROM T WHERE N > :LO ORDER BY N; :LO := 99; END;"),
            OCI_SUCCESS)
      << ErrorText();
  std::string rows;
  ASSERT_EQ(FetchAll(cursor, rows), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(rows, "2;3");
  EXPECT_EQ(Hosts(), "LO=99");
}

TEST_F(PlSqlBlockTest, ACursorMustBeALiveStatementOtherThanTheBlock) {
  // A null handle gives OPEN no statement to open into.
  FCursors["C"] = nullptr;
  EXPECT_EQ(RunBlock("BEGIN OPEN :C FOR SELECT N FROM T; END;"), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1001);
  // A cursor is no value.
  FCursors["C"] = NewStatement();
  Host({"N", SQLT_INT, 4, ""});
  EXPECT_EQ(RunBlock("BEGIN :N := :C; END;"), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 6550);
  EXPECT_EQ(RunBlock("BEGIN OPEN :C FOR SELECT N FROM NO_SUCH_TABLE; END;"), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 942);
  // Nor in SQL.
  OCIStmt* stmt = Prepare("SELECT N FROM T WHERE N = :C");
  FStatements.push_back(stmt);
  OCIBind* bind = nullptr;
  ASSERT_EQ(OCIBindByName(stmt, &bind, FError, Text("C"), 1, &FCursors["C"], sizeof(OCIStmt*), SQLT_RSET,
                          nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
            OCI_SUCCESS);
  EXPECT_EQ(Execute(FLogon, stmt), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 932);
}

TEST_F(PlSqlBlockTest, TablesComeInToTheirCountAndGoOutToTheirHighestElement) {
  struct TCase {
    const char* Block;
    const char* After;
  };
  // I: 3 of at most 4 integers in, the third NULL; O: up to 5 texts, none in.
  const TCase cases[] = {
      {"BEGIN :O(1) := :I(1) + :I(2); :O(2) := TO_CHAR(:I(3)); END;", "I#3=10,20,<null> O#2=30,<null>"},
      // Assigned past the others: the ones between are NULL.
      {"BEGIN :O(4) := 'four'; :O(2) := 'two'; END;", "I#3=10,20,<null> O#4=<null>,two,<null>,four"},
      // In and out: the count grows only past the incoming elements.
      {"BEGIN :I(2) := :I(2) + 1; END;", "I#3=10,21,<null> O#0="},
      {"BEGIN :I(4) := 40; END;", "I#4=10,20,<null>,40 O#0="},
      // An element assigned is there to be read.
      {"BEGIN :O(2) := 'a'; :O(1) := :O(2) || 'b'; END;", "I#3=10,20,<null> O#2=ab,a"},
      {"BEGIN SELECT S INTO :O(3) FROM T WHERE N = :I(1) / 10; END;",
       "I#3=10,20,<null> O#3=<null>,<null>,one"},
      {"BEGIN :O ( 1 ) := 'spaced'; END;", "I#3=10,20,<null> O#1=spaced"},
  };
  for (const TCase& c : cases) {
    FHosts.clear();
    Table("I", SQLT_INT, 4, 4, {"10", "20", ""});
    Table("O", SQLT_STR, 8, 5, {});
    ASSERT_EQ(RunBlock(c.Block), OCI_SUCCESS) << c.Block << ": " << ErrorText();
    EXPECT_EQ(Hosts(), c.After) << c.Block;
  }
}

TEST_F(PlSqlBlockTest, TableElementsOutsideTheTableAreErrors) {
  struct TCase {
    const char* Block;
    int Error;
  };
  // O holds only 'a' out of 5. Writes outside 1..5 fail one way; reads of an element that is not
  // there (I(4) and O(2) past their counts, and I(0)) fail another. Whole-table use, an index that
  // is not a whole literal, and OPEN on an element are refused when the block is compiled.
  const TCase cases[] = {
      {"BEGIN :O(0) := 'x'; END;", 6513},   {"BEGIN :O(6) := 'x'; END;", 6513},
      {"BEGIN :O(-1) := 'x'; END;", 6513},  {"BEGIN :O(99999999999999999999) := 'x'; END;", 6513},
      {"BEGIN :O(1) := :I(4); END;", 1403}, {"BEGIN :O(1) := :I(0); END;", 1403},
      {"BEGIN :O(1) := :O(2); END;", 1403}, {"BEGIN :O := 'x'; END;", 6550},
      {"BEGIN :O(1) := :I; END;", 6550},    {"BEGIN :O(:N) := 'x'; END;", 6550},
      {"BEGIN :O(1.5) := 'x'; END;", 6550}, {"BEGIN OPEN :O(1) FOR SELECT N FROM T; END;", 6550},
  };
  for (const TCase& c : cases) {
    FHosts.clear();
    Table("I", SQLT_INT, 4, 4, {"10", "20", ""});
    Table("O", SQLT_STR, 8, 5, {"a"});
    EXPECT_EQ(RunBlock(c.Block), OCI_ERROR) << c.Block;
    EXPECT_EQ(ErrorCode(), c.Error) << c.Block << ": " << ErrorText();
    // The count changes only when the block ran to its end.
    EXPECT_EQ(FHosts["O"].Count, 1u) << c.Block;
  }
}

TEST_F(PlSqlBlockTest, ATableWithMoreElementsThanItHoldsIsRefused) {
  THost& table = Table("T", SQLT_INT, 4, 2, {"1", "2"});
  // A count of 3 exceeds the 2 elements the table holds, so executing fails.
  table.Count = 3;
  Host({"N", SQLT_INT, 4, ""});
  EXPECT_EQ(RunBlock("BEGIN :N := :T(1); END;"), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 21560);
}

TEST_F(PlSqlBlockTest, TableElementsFollowTheSkipsOfAnArrayOfStructs) {
  // Each element in a record of its own, its indicator inside it, as a
  // record store lays out its items.
  struct TRecord {
    std::int32_t Value;
    sb2 Indicator;
    char Rest[10];
  };
  // in[1] has an indicator of -1, so NVL(:I(2), 1) takes 1.
  TRecord in[3] = {{5, 0, {}}, {0, -1, {}}, {7, 0, {}}};
  TRecord out[4] = {};
  ub4 inCount = 3, outCount = 0;
  // O(1) = 7 * 2 = 14 from I(3), and O(3) = NVL(NULL, 1) + 5 = 6. O(2), never assigned, becomes
  // NULL, and outCount becomes 3, the highest element written.
  OCIStmt* stmt = Prepare("BEGIN :O(1) := :I(3) * 2; :O(3) := NVL(:I(2), 1) + :I(1); END;");
  FStatements.push_back(stmt);
  for (auto [name, records, max, count] :
       {std::tuple{"I", in, 3u, &inCount}, std::tuple{"O", out, 4u, &outCount}}) {
    OCIBind* bind = nullptr;
    // Binding &records[0].Value and &records[0].Indicator with a skip of sizeof(TRecord) makes
    // element k the Value and Indicator of records[k].
    ASSERT_EQ(OCIBindByName(stmt, &bind, FError, Text(name), 1, &records[0].Value, sizeof(std::int32_t),
                            SQLT_INT, &records[0].Indicator, nullptr, nullptr, max, count, OCI_DEFAULT),
              OCI_SUCCESS)
        << ErrorText();
    ASSERT_EQ(OCIBindArrayOfStruct(bind, FError, sizeof(TRecord), sizeof(TRecord), 0, 0), OCI_SUCCESS);
  }
  ASSERT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
  // inCount stays 3 because nothing wrote past I's incoming elements.
  EXPECT_EQ(outCount, 3u);
  EXPECT_EQ(inCount, 3u);
  EXPECT_EQ(out[0].Indicator, 0);
  EXPECT_EQ(out[0].Value, 14);
  EXPECT_EQ(out[1].Indicator, -1);
  EXPECT_EQ(out[2].Indicator, 0);
  EXPECT_EQ(out[2].Value, 6);
}

TEST_F(PlSqlBlockTest, ABlockExecutedForSeveralIterationsRunsForEach) {
  std::int32_t in[3] = {1, 2, 3};
  char out[3][8] = {};
  sb2 outIndicators[3] = {};
  OCIStmt* stmt = Prepare("BEGIN :O := 'n' || (:I * 10); END;");
  FStatements.push_back(stmt);
  OCIBind* bind = nullptr;
  ASSERT_EQ(OCIBindByName(stmt, &bind, FError, Text("I"), 1, in, sizeof in[0], SQLT_INT, nullptr, nullptr,
                          nullptr, 0, nullptr, OCI_DEFAULT),
            OCI_SUCCESS);
  ASSERT_EQ(OCIBindByName(stmt, &bind, FError, Text("O"), 1, out, sizeof out[0], SQLT_STR, outIndicators,
                          nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
            OCI_SUCCESS);
  // Each of the three iterations reads the next int of in and writes the next 8-byte element of
  // out, so 'n' || (1 * 10) gives "n10".
  ASSERT_EQ(OCIStmtExecute(FLogon.Service, stmt, FError, 3, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS)
      << ErrorText();
  EXPECT_STREQ(out[0], "n10");
  EXPECT_STREQ(out[1], "n20");
  EXPECT_STREQ(out[2], "n30");
}

TEST_F(PlSqlBlockTest, ACursorsQueryTakesTableElements) {
  OCIStmt* cursor = NewStatement();
  FCursors["C"] = cursor;
  Table("K", SQLT_INT, 4, 2, {"3", "1"});
  // K holds 3 and 1, so the query is N IN (3, 1): row 1 gives 'one' and row 3 its NULL S, in N
  // order.
  ASSERT_EQ(RunBlock("BEGIN OPEN :C FOR SELECT S FROM T WHERE N IN (:K(1), :K(2)) ORDER BY N; END;"),
            OCI_SUCCESS)
      << ErrorText();
  std::string rows;
  ASSERT_EQ(FetchAll(cursor, rows), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(rows, "one;<null>");
}
