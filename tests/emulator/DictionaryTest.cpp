// The session's parameters, ALTER SESSION, the data dictionary views and the
// anonymous blocks the layer runs against them.

#include "EmuFixture.h"

namespace {

// The layer's connection steps read these; their texts are the layer's own.
const char* const VersionBlock = "begin SELECT Version INTO :Result FROM SYS.PRODUCT_COMPONENT_VERSION WHERE "
                                 "Upper(Product) LIKE '%ORACLE%'; end;";
// Sends a charset name in and receives its numeric id out; with an unknown name it shows a NULL
// result coming back.
const char* const CharsetBlock = "begin SELECT NLS_CHARSET_ID(:Charset) INTO :Result FROM Dual; end;";
// One line per list entry, joined by carriage returns, as the layer sends it.
const char* const CompileErrorBlock =
    "declare\rCURSOR Cur IS\rSELECT Line,Position,Text\rFROM User_Errors\rWHERE Name = :Name and Type = "
    ":Type\r"
    "ORDER BY Sequence;\rRec User_Errors%ROWTYPE;\rStartPos INTEGER;\rEndPos INTEGER;\rbegin\r:Res := '';\r"
    "for Rec in Cur loop\r:Res := :Res || RPad(Rec.Line || '/' || Rec.Position, 8);\rStartPos := 1;\r"
    "EndPos := 1;\rwhile EndPos > 0 and StartPos <= Length(Rec.Text) loop\r"
    "EndPos := InStr(Rec.Text, Chr(10), StartPos);\rif EndPos > 0 then\rif EndPos <> StartPos then\r"
    "if StartPos > 1 then\r:Res := :Res || RPad(' ', 10);\rend if;\r"
    ":Res := :Res || LTrim(SubStr(Rec.Text, StartPos, EndPos - StartPos)) || Chr(13);\rend if;\relse\r"
    "if StartPos > 1 then\r:Res := :Res || RPad(' ', 10);\rend if;\r"
    ":Res := :Res || LTrim(SubStr(Rec.Text, StartPos)) || Chr(13);\rend if;\rStartPos := EndPos + 1;\r"
    "end loop;\rend loop;\rend;";

// One in/out string bind. Buffer starts as "unchanged", so an out-bind the block never wrote shows
// in a failure message; Indicator reads -1 after the block when the value came back NULL.
struct TOutBind {
  char Buffer[256] = "unchanged";
  sb2 Indicator = 0;
};

} // namespace

class DictionaryTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
  }

  // Runs a block with string binds (name -> value in, value out); the status.
  sword RunBlock(const std::string& sql, std::map<std::string, TOutBind>& binds) {
    // Binds each map entry by its key, in key order, as a NUL-terminated SQLT_STR of 256 bytes
    // with its indicator, so one buffer serves as both input and output. The statement is freed
    // before returning, so callers read errors through ErrorText or ErrorCode.
    OCIStmt* stmt = Prepare(sql);
    for (auto& [name, bind] : binds) {
      OCIBind* handle = nullptr;
      EXPECT_EQ(OCIBindByName(stmt, &handle, FError, Text(name), static_cast<sb4>(name.size()), bind.Buffer,
                              sizeof bind.Buffer, SQLT_STR, &bind.Indicator, nullptr, nullptr, 0, nullptr, 0),
                OCI_SUCCESS)
          << name;
    }
    const sword status = Execute(FLogon, stmt);
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return status;
  }

  TLogon FLogon;
};

// Describing without executing must report two text columns (OCI type 1, SQLT_CHR) of 30 and 40
// bytes; the rows then give the defaults, a date format with no time part.
TEST_F(DictionaryTest, SessionParametersStartAtTheServersDefaults) {
  OCIStmt* stmt = Prepare("SELECT * FROM nls_session_parameters");
  ASSERT_EQ(Execute(FLogon, stmt, OCI_DESCRIBE_ONLY), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(Attribute<ub4>(stmt, OCI_ATTR_PARAM_COUNT), 2u);
  for (ub4 position : {1u, 2u}) {
    void* param = nullptr;
    ASSERT_EQ(OCIParamGet(stmt, OCI_HTYPE_STMT, FError, &param, position), OCI_SUCCESS);
    EXPECT_EQ(Attribute<ub2>(param, OCI_ATTR_DATA_TYPE, OCI_DTYPE_PARAM), 1);
    EXPECT_EQ(Attribute<ub2>(param, OCI_ATTR_DATA_SIZE, OCI_DTYPE_PARAM), position == 1 ? 30 : 40);
  }
  const std::vector<std::vector<std::string>> expected = {{"NLS_DATE_FORMAT", "DD/MM/YYYY"},
                                                          {"NLS_DATE_LANGUAGE", "BRAZILIAN PORTUGUESE"}};
  EXPECT_EQ(Rows(FLogon, "SELECT * FROM nls_session_parameters"), expected);
}

TEST_F(DictionaryTest, AlterSessionChangesTheDateSettings) {
  Run(FLogon, "CREATE TABLE T (D DATE)");
  Run(FLogon, "INSERT INTO T VALUES (TO_DATE('2024-03-05 14:07:09', 'YYYY-MM-DD HH24:MI:SS'))");
  Run(FLogon, "COMMIT");
  struct TCase {
    const char* Alter;
    int Error;
    const char* Fetched; // D fetched as text afterwards
  };
  // Cases run in order, and each ALTER builds on the state left by the ones before, so an expected
  // text depends on its predecessors. Error 0 means accepted; after each refused setting the fetch
  // stays "05/03/2024 14:07" from the last accepted format. FM drops zero padding, giving "5"
  // rather than "05".
  const TCase cases[] = {
      {nullptr, 0, "05/03/2024"},
      {"ALTER SESSION SET NLS_DATE_FORMAT = 'DD-MON-YYYY HH:MI:SS AM'", 0, "05-MAR-2024 02:07:09 PM"},
      {"ALTER SESSION SET NLS_DATE_LANGUAGE = 'AMERICAN'", 0, "05-MAR-2024 02:07:09 PM"},
      {"ALTER SESSION SET NLS_DATE_FORMAT = 'FMDay, DD Month YYYY'", 0, "Tuesday, 5 March 2024"},
      {"ALTER SESSION SET NLS_DATE_LANGUAGE = 'BRAZILIAN PORTUGUESE'", 0, "Terça-Feira, 5 Março 2024"},
      {"alter session set nls_date_format='DD/MM/YYYY HH24:MI'", 0, "05/03/2024 14:07"},
      // Refused settings change nothing.
      {"ALTER SESSION SET NLS_DATE_FORMAT = 'DD/QQ/YYYY'", 1821, "05/03/2024 14:07"},
      {"ALTER SESSION SET NLS_DATE_LANGUAGE = 'KLINGON'", 12705, "05/03/2024 14:07"},
      {"ALTER SESSION SET NLS_SORT = 'BINARY'", 2248, "05/03/2024 14:07"},
      {"ALTER SESSION SET", 922, "05/03/2024 14:07"},
  };
  for (const TCase& c : cases) {
    if (c.Alter != nullptr) {
      const auto [status, error] = Try(FLogon, c.Alter);
      EXPECT_EQ(error, c.Error) << c.Alter << ": " << ErrorText();
    }
    EXPECT_EQ(Value(FLogon, "SELECT D FROM T"), c.Fetched) << (c.Alter ? c.Alter : "defaults");
  }
  // Settings are no part of the transaction.
  Run(FLogon, "INSERT INTO T VALUES (NULL)");
  // The insert opens a transaction, yet after the rollback the format set inside it is still
  // 'YYYY'; the second logon below starts again at DD/MM/YYYY.
  Run(FLogon, "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY'");
  Run(FLogon, "ROLLBACK");
  EXPECT_EQ(Value(FLogon, "SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_DATE_FORMAT'"),
            "YYYY");
  // Each session has its own.
  TLogon other = LogonOk();
  EXPECT_EQ(Value(other, "SELECT D FROM T"), "05/03/2024");
}

// The bare query and the layer's block must agree on a single version row; the block's indicator
// of 0 shows a non-NULL value.
TEST_F(DictionaryTest, TheServerVersionIsOneOracleRow) {
  EXPECT_EQ(
      Rows(FLogon, "SELECT Version FROM SYS.PRODUCT_COMPONENT_VERSION WHERE Upper(Product) LIKE '%ORACLE%'"),
      std::vector<std::vector<std::string>>{{"8.1.7.0.0"}});
  std::map<std::string, TOutBind> binds = {{"Result", {}}};
  ASSERT_EQ(RunBlock(VersionBlock, binds), OCI_SUCCESS) << ErrorText();
  EXPECT_STREQ(binds["Result"].Buffer, "8.1.7.0.0");
  EXPECT_EQ(binds["Result"].Indicator, 0);
}

TEST_F(DictionaryTest, SelectIntoBlocksFillTheirOutBinds) {
  // The same map is reused across both runs, so the Result buffer alone cannot show the second
  // outcome; its indicator of -1 marks the unknown charset's NULL.
  std::map<std::string, TOutBind> binds = {{"Charset", {}}, {"Result", {}}};
  std::strcpy(binds["Charset"].Buffer, "WE8ISO8859P1");
  ASSERT_EQ(RunBlock(CharsetBlock, binds), OCI_SUCCESS) << ErrorText();
  EXPECT_STREQ(binds["Result"].Buffer, "31");

  std::strcpy(binds["Charset"].Buffer, "NOSUCH");
  ASSERT_EQ(RunBlock(CharsetBlock, binds), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(binds["Result"].Indicator, -1);

  Run(FLogon, "CREATE TABLE T (N NUMBER)");
  std::map<std::string, TOutBind> result = {{"R", {}}};
  // SELECT INTO with no row must fail with the full message checked; with two rows, code 1422 is
  // checked. An INTO list fills its targets in order: MIN to :A, MAX to :B.
  EXPECT_EQ(RunBlock("begin SELECT N INTO :R FROM T; end;", result), OCI_ERROR);
  EXPECT_EQ(ErrorText(), "ORA-01403: no data found");
  Run(FLogon, "INSERT INTO T VALUES (1)");
  Run(FLogon, "INSERT INTO T VALUES (2)");
  EXPECT_EQ(RunBlock("begin SELECT N INTO :R FROM T; end;", result), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1422);
  std::map<std::string, TOutBind> two = {{"A", {}}, {"B", {}}};
  ASSERT_EQ(RunBlock("BEGIN SELECT MIN(N), MAX(N) INTO :A, :B FROM T; END;", two), OCI_SUCCESS)
      << ErrorText();
  EXPECT_STREQ(two["A"].Buffer, "1");
  EXPECT_STREQ(two["B"].Buffer, "2");
  // Bind names and the block's targets are upper-cased alike, Latin-1 letters
  // included.
  std::map<std::string, TOutBind> accented = {{"\"ação\"", {}}, {":Índice", {}}};
  // The map keys are the bind names as written, one quoted and one with a leading colon; each must
  // reach the INTO target spelled with different case, so MIN lands in the quoted name and MAX in
  // :Índice.
  ASSERT_EQ(RunBlock("BEGIN SELECT MIN(N), MAX(N) INTO :\"ação\", :índice FROM T; END;", accented),
            OCI_SUCCESS)
      << ErrorText();
  EXPECT_STREQ(accented["\"ação\""].Buffer, "1");
  EXPECT_STREQ(accented[":Índice"].Buffer, "2");
}

TEST_F(DictionaryTest, UserErrorsShowTheErrorsOfTheSessionsAccount) {
  // The view starts empty, and rows added for the other account stay hidden. SEQUENCE counts
  // within each unit in the order rows were added, so P_SETORES gets 1 and 2 and K gets 1; an
  // empty text reads back as NULL.
  EXPECT_EQ(Rows(FLogon, "SELECT * FROM USER_ERRORS"), std::vector<std::vector<std::string>>{});
  AddUserError(FDatabase, "scott",
               {"P_SETORES", "PROCEDURE", 3, 5, "PLS-00201: identifier 'X' must be declared"});
  AddUserError(FDatabase, "scott", {"P_SETORES", "PROCEDURE", 3, 1, "PL/SQL: Statement ignored"});
  AddUserError(FDatabase, "maria", {"P_OTHER", "PROCEDURE", 1, 1, "not scott's"});
  AddUserError(FDatabase, "scott", {"K", "PACKAGE BODY", 2, 4, ""});
  const std::vector<std::vector<std::string>> expected = {
      {"K", "PACKAGE BODY", "1", "2", "4", "<null>"},
      {"P_SETORES", "PROCEDURE", "1", "3", "5", "PLS-00201: identifier 'X' must be declared"},
      {"P_SETORES", "PROCEDURE", "2", "3", "1", "PL/SQL: Statement ignored"}};
  EXPECT_EQ(Rows(FLogon, "SELECT NAME, TYPE, SEQUENCE, LINE, POSITION, TEXT FROM USER_ERRORS ORDER BY NAME, "
                         "SEQUENCE"),
            expected);
}

// The report of each unit: its errors in sequence, each its place padded to
// 8 characters, then its text's lines without their leading blanks, each
// ended by a carriage return and, past the first, indented by 10 blanks.
TEST_F(DictionaryTest, TheCompileErrorBlockReportsTheUnitsErrors) {
  AddUserError(FDatabase, "scott", {"P", "PROCEDURE", 3, 5, "PLS-00201: identifier 'X' must be declared"});
  AddUserError(FDatabase, "scott", {"P", "PROCEDURE", 3, 1, "PL/SQL: Statement ignored"});
  AddUserError(FDatabase, "scott", {"P", "FUNCTION", 1, 1, "a function of that name"});
  AddUserError(FDatabase, "scott",
               {"K", "PACKAGE BODY", 12, 7,
                "PLS-00103: Encountered the symbol \"END\"\n   when expecting one of the following:\n\n   "
                "begin case\n"});
  AddUserError(FDatabase, "scott", {"LONGPLACE", "TRIGGER", 12345, 678, "\n  first line after a line feed"});
  AddUserError(FDatabase, "scott", {"NOTEXT", "TYPE", 4, 2, ""});
  AddUserError(FDatabase, "maria", {"Q", "PROCEDURE", 1, 1, "not scott's"});
  struct TCase {
    const char* Name;
    const char* Type;
    const char* Report; // nullptr: NULL
  };
  // Traces: K's text splits on line feeds, the empty line between two feeds is skipped because
  // EndPos equals StartPos, and the trailing feed ends the loop. LONGPLACE's place "12345/678" has
  // 9 characters, so RPad to 8 cuts it to "12345/67". Its text opens with a feed, so that first
  // empty line is skipped, but StartPos is then 2, giving the 10-blank indent. NOTEXT's empty text
  // is NULL, so only the place is written.
  const TCase cases[] = {
      {"P", "PROCEDURE",
       "3/5     PLS-00201: identifier 'X' must be declared\r3/1     PL/SQL: Statement ignored\r"},
      {"P", "FUNCTION", "1/1     a function of that name\r"},
      {"K", "PACKAGE BODY",
       "12/7    PLS-00103: Encountered the symbol \"END\"\r          when expecting one of the following:\r"
       "          begin case\r"},
      {"LONGPLACE", "TRIGGER", "12345/67          first line after a line feed\r"},
      {"NOTEXT", "TYPE", "4/2     "},
      {"Q", "PROCEDURE", nullptr},
      {"P", "procedure", nullptr},
  };
  // Fresh buffers are bound per case. When no row matches, :Res stays '', which reaches the client
  // as NULL, hence the -1 check for the other account's unit and for the lower-case type.
  for (const TCase& c : cases) {
    std::map<std::string, TOutBind> binds = {{"Name", {}}, {"Type", {}}, {"Res", {}}};
    std::strcpy(binds["Name"].Buffer, c.Name);
    std::strcpy(binds["Type"].Buffer, c.Type);
    ASSERT_EQ(RunBlock(CompileErrorBlock, binds), OCI_SUCCESS) << ErrorText();
    if (c.Report == nullptr) {
      EXPECT_EQ(binds["Res"].Indicator, -1) << c.Name << " " << c.Type;
      continue;
    }
    EXPECT_EQ(binds["Res"].Indicator, 0) << c.Name << " " << c.Type;
    EXPECT_STREQ(binds["Res"].Buffer, c.Report) << c.Name << " " << c.Type;
  }
}

TEST_F(DictionaryTest, ACompileErrorReportLongerThanItsVariableIsAValueError) {
  // The report is 8 place characters, 300 text characters and a carriage return, 309 in all, more
  // than the 256-byte Res buffer holds, so the block fails with 6502.
  AddUserError(FDatabase, "scott", {"P", "PROCEDURE", 1, 1, std::string(300, 'x')});
  std::map<std::string, TOutBind> binds = {{"Name", {}}, {"Type", {}}, {"Res", {}}};
  std::strcpy(binds["Name"].Buffer, "P");
  std::strcpy(binds["Type"].Buffer, "PROCEDURE");
  EXPECT_EQ(RunBlock(CompileErrorBlock, binds), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 6502);
}

// Only the whole block is taken: one that begins like it and then does
// something else is refused, not answered as if it were the report.
TEST_F(DictionaryTest, ABlockThatOnlyBeginsLikeTheCompileErrorBlockIsRefused) {
  // The first variant changes one padding width at its first occurrence (13 characters replaced),
  // the second shares only the opening, and the third appends another block after the full text;
  // each must fail with 6550.
  std::string changed = CompileErrorBlock;
  changed.replace(changed.find("RPad(' ', 10)"), 13, "RPad(' ', 12)");
  for (const std::string& block :
       {changed,
        std::string("declare CURSOR Cur IS SELECT Line,Position,Text FROM User_Errors WHERE Name = :Name and "
                    "Type = :Type; begin :Res := 'x'; end;"),
        std::string(CompileErrorBlock) + " begin null; end;"}) {
    std::map<std::string, TOutBind> binds = {{"Name", {}}, {"Type", {}}, {"Res", {}}};
    EXPECT_EQ(RunBlock(block, binds), OCI_ERROR) << block;
    EXPECT_EQ(ErrorCode(), 6550) << block;
  }
}

TEST_F(DictionaryTest, OtherPlSqlIsRefused) {
  // Each of these blocks, even one doing nothing, fails with 6550; no binds are given.
  for (const char* block : {"BEGIN COMMIT; END;", "begin x := 1; end;", "DECLARE X NUMBER; BEGIN NULL; END;",
                            "BEGIN SELECT 1 FROM DUAL; END;"}) {
    std::map<std::string, TOutBind> binds;
    EXPECT_EQ(RunBlock(block, binds), OCI_ERROR) << block;
    EXPECT_EQ(ErrorCode(), 6550) << block;
  }
}

TEST_F(DictionaryTest, AllTabColumnsDescribesTheSchema) {
  // Defaults read back as written in the DDL (quoted literal, SYSDATE). NUMBER(12,2) reports
  // length 22 with precision 12 and scale 2, DATE reports length 7, and NOT NULL shows as N.
  Run(FLogon, "CREATE TABLE setores (codsetor VARCHAR2(10) NOT NULL, nome VARCHAR2(70) DEFAULT 'novo', "
              "valor NUMBER(12,2), criado DATE DEFAULT SYSDATE)");
  const std::vector<std::vector<std::string>> expected = {
      {"SCOTT", "SETORES", "CODSETOR", "VARCHAR2", "10", "<null>", "<null>", "N", "1", "<null>"},
      {"SCOTT", "SETORES", "NOME", "VARCHAR2", "70", "<null>", "<null>", "Y", "2", "'novo'"},
      {"SCOTT", "SETORES", "VALOR", "NUMBER", "22", "12", "2", "Y", "3", "<null>"},
      {"SCOTT", "SETORES", "CRIADO", "DATE", "7", "<null>", "<null>", "Y", "4", "SYSDATE"},
  };
  EXPECT_EQ(Rows(FLogon, "SELECT * FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'SETORES' ORDER BY COLUMN_ID"),
            expected);
  // The shape of the layer's field-origin query.
  const std::vector<std::vector<std::string>> origins = {{"SETORES", "CODSETOR", "1"},
                                                         {"SETORES", "NOME", "1"}};
  // Lines are separated by carriage returns, as the layer sends them; column_id < 3 keeps the
  // first two columns.
  EXPECT_EQ(Rows(FLogon,
                 "SELECT table_name,column_name,table_id FROM (\r"
                 "SELECT table_name,column_name,1 table_id,column_id FROM all_tab_columns WHERE owner = "
                 "'SCOTT' and table_name = 'SETORES' and column_id < 3\r)\rORDER BY table_id,column_id"),
            origins);
}

// The dataset's field-origin and default-value queries bind owner and table
// names, one pair per table; a quoted name may hold a quote.
TEST_F(DictionaryTest, TheDatasetsDictionaryQueriesTakeBoundNames) {
  Run(FLogon, "CREATE TABLE SETORES (CODSETOR NUMBER, NOME VARCHAR2(30) DEFAULT 'it''s')");
  Run(FLogon, "CREATE TABLE \"SETOR'S\" (CODIGO NUMBER DEFAULT 0, NOTA VARCHAR2(10))");
  // Builds one or two owner/table bind pairs named OWNER1/TABLE1 and OWNER2/TABLE2; the second
  // pair is added only when owner2 is given.
  const auto names = [](const char* owner, const char* table, const char* owner2 = nullptr,
                        const char* table2 = nullptr) {
    std::vector<TParam> params = {TextParam("OWNER1", owner), TextParam("TABLE1", table)};
    if (owner2 != nullptr) {
      params.push_back(TextParam("OWNER2", owner2));
      params.push_back(TextParam("TABLE2", table2));
    }
    return params;
  };
  const std::string oneTable = "SELECT table_name,column_name,1 table_id,data_default,column_id FROM "
                               "all_tab_columns WHERE owner = :OWNER1 and table_name = :TABLE1";
  // The default 'it''s' comes back as the DDL wrote it, doubled quote included.
  EXPECT_EQ(Answer(FLogon, oneTable, names("SCOTT", "SETORES")),
            "SETORES|CODSETOR|1|<null>|1;SETORES|NOME|1|'it''s'|2");
  // The quote in SETOR'S travels as a bound value, so no doubling is needed; its default 0 reads
  // back as 0.
  EXPECT_EQ(Answer(FLogon, oneTable, names("SCOTT", "SETOR'S")),
            "SETOR'S|CODIGO|1|0|1;SETOR'S|NOTA|1|<null>|2");
  // An owner with no such table yields no rows, which Answer renders as the empty string.
  EXPECT_EQ(Answer(FLogon, oneTable, names("OUTRO", "SETORES")), "");

  const std::string twoTables =
      "SELECT table_name,column_name,table_id FROM (\r"
      "SELECT table_name,column_name,1 table_id,column_id FROM all_tab_columns WHERE owner = :OWNER1 and "
      "table_name = :TABLE1\rUNION (\r"
      "SELECT table_name,column_name,2 table_id,column_id FROM all_tab_columns WHERE owner = :OWNER2 and "
      "table_name = :TABLE2\r)\r)\rORDER BY table_id,column_id";
  // The UNION is ordered by table_id first, so SETOR'S, bound as table 1, comes before SETORES.
  EXPECT_EQ(Answer(FLogon, twoTables, names("SCOTT", "SETOR'S", "SCOTT", "SETORES")),
            "SETOR'S|CODIGO|1;SETOR'S|NOTA|1;SETORES|CODSETOR|2;SETORES|NOME|2");
  // Describing the outer query gives two text columns of 30 bytes (type 1) and the literal
  // table_id as a NUMBER of 22 bytes (type 2, SQLT_NUM).
  EXPECT_EQ(Describe(FLogon, twoTables),
            (std::vector<TDescribed>{{"TABLE_NAME", 1, 30}, {"COLUMN_NAME", 1, 30}, {"TABLE_ID", 2, 22}}));

  // The same bound pair works in a query without table_id, returning only the name and its
  // default.
  EXPECT_EQ(Answer(FLogon,
                   "SELECT column_name,data_default FROM all_tab_columns WHERE owner = :OWNER1 and "
                   "table_name = :TABLE1",
                   names("SCOTT", "SETORES")),
            "CODSETOR|<null>;NOME|'it''s'");
}
