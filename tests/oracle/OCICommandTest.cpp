// TOCICommand against the emulator: the text sent, the parameters found in
// it, binds of every kind of scalar, array DML, auto-commit, row counts,
// PL/SQL blocks, ROWIDs and the checks that refuse what cannot run.

#include "framework/base/Exceptions.h"
#include "tests/oracle/OCICommandFixture.h"

#include <vector>

namespace {

// Instantiated at the end of the file over every road in AllCallRoads.
class CommandTest : public OCICommandRoadTest {};
// What only OCI 8 calls do.
class CommandOCI8Test : public OCICommandTest {};

// Params is indexed from 0; the names keep the command's own order, so the comparisons also check
// the order of the scan.
std::vector<std::string> ParamNames(TOCICommand& command) {
  std::vector<std::string> names;
  for (int i = 0; i < command.ParamCount(); ++i) names.push_back(command.Params(i)->GetName());
  return names;
}

TEST_P(CommandTest, LineEndsReachTheServerAsLineFeeds) {
  auto command = NewCommand("INSERT INTO SETORES\r\nVALUES (1, 'a\r\nb\rc')");
  // The text a CR LF b CR c, six bytes, comes back as a blank LF b LF c, still six: a lone CR
  // becomes a LF.
  command->Execute(1);
  // CR LF keeps its length as blank + LF, so offsets into the text still hold.
  EXPECT_EQ(Answer(*FConnection, "SELECT NOME FROM SETORES"), "a \nb\nc");
}

TEST_P(CommandTest, ParametersAreFoundInTheText) {
  struct TCase {
    const char* SQL;
    std::vector<std::string> Names;
  };
  // A quoted name keeps its case; digits and reserved words are names too; :A repeats :a, so only
  // its first spelling is kept; literals and comments hold no names; the trigger body yields
  // neither :NEW.CODIGO nor :x.
  const TCase cases[] = {
      {"SELECT * FROM SETORES WHERE NOME = :NAME", {"NAME"}},
      {"SELECT * FROM SETORES WHERE NOME = :\"Name\"", {"Name"}},
      {"SELECT * FROM SETORES WHERE CODIGO = :1 OR CODIGO = :FROM", {"1", "FROM"}},
      {"SELECT * FROM SETORES WHERE CODIGO = :a OR CODIGO + 1 = :A OR CODIGO = :b", {"a", "b"}},
      {"BEGIN x := :v; :w := 2; END;", {"v", "w"}},
      {"SELECT ':q' FROM SETORES -- :c\n WHERE /* :d */ CODIGO=:e", {"e"}},
      {"CREATE TRIGGER T BEFORE INSERT ON SETORES FOR EACH ROW BEGIN :NEW.CODIGO := :x; END;", {}},
      {"SELECT * FROM SETORES", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.SQL);
    auto command = NewCommand(c.SQL);
    EXPECT_EQ(ParamNames(*command), c.Names);
  }
}

TEST_P(CommandTest, ATextChangeRescansOrClearsTheParameters) {
  auto command = NewCommand("SELECT * FROM SETORES WHERE CODIGO = :A");
  SetInteger(*command, "A", 1);
  // Setting the very same text again must not rescan, so A keeps its value 1.
  command->SetSQL("SELECT * FROM SETORES WHERE CODIGO = :A");
  EXPECT_EQ(Param(*command, "A").GetItemAsInteger(1), 1) << "the same text keeps its parameters";

  // New text drops A and finds only B.
  command->SetSQL("SELECT * FROM SETORES WHERE CODIGO = :B");
  EXPECT_EQ(ParamNames(*command), std::vector<std::string>{"B"});

  command->SetProp(prScanParams, false);
  // The value starts as true, so reading false proves GetProp wrote it.
  TPropValue scan(true);
  command->GetProp(prScanParams, scan);
  EXPECT_FALSE(scan.AsBoolean());
  // With scanning off, new text leaves no parameter at all: B is cleared, not kept.
  command->SetSQL("SELECT * FROM SETORES WHERE CODIGO = :C");
  EXPECT_EQ(command->ParamCount(), 0);
}

TEST_P(CommandTest, ScalarParametersRoundTripThroughTheServer) {
  Exec(*FConnection, "CREATE TABLE VALORES (I NUMBER(9), F NUMBER(10,2), D DATE, S VARCHAR2(20), C CHAR(4))");
  auto insert = NewCommand("INSERT INTO VALORES VALUES (:I, :F, :D, :S, :C)");
  SetInteger(*insert, "I", -7);
  TOraParamDesc& f = Param(*insert, "F");
  f.SetDataType(dtFloat);
  f.SetItemAsFloat(1, 12.5);
  TOraParamDesc& d = Param(*insert, "D");
  d.SetDataType(dtDate);
  // A leap day with a time of day, to show that the seconds survive the DATE column.
  d.SetItemAsDateTime(1, EncodeDateTime(2024, 2, 29, 13, 45, 10, 0));
  SetString(*insert, "S", "ação");
  TOraParamDesc& c = Param(*insert, "C");
  // Two letters in a fixed CHAR of size 4: the answer below ends in two blanks, "ab  ".
  c.SetDataType(dtFixedChar);
  c.SetSize(4);
  c.SetItemAsString(1, "ab");
  insert->Execute(1);

  // The server writes 12.5 without trailing zeros in the concatenation.
  EXPECT_EQ(Answer(*FConnection, "SELECT I || '|' || F || '|' || TO_CHAR(D, 'YYYY-MM-DD HH24:MI:SS') || '|' || "
                                 "S || '|' || C FROM VALORES"),
            "-7|12.5|2024-02-29 13:45:10|ação|ab  ");
}

// The client's character set goes to every text bind and define.
TEST_P(CommandTest, TextTravelsUnderTheConnectionsCharacterSet) {
  // Set before the command is made; the same text goes out through a bind and comes back through a
  // define, and must be unchanged.
  FConnection->SetProp(prCharsetId, std::uint16_t{871});
  auto insert = NewCommand("INSERT INTO SETORES VALUES (1, :N)");
  SetString(*insert, "N", "ação");
  insert->Execute(1);
  auto query = Executed("SELECT NOME FROM SETORES");
  TFieldDesc field;
  ASSERT_TRUE(query->Describe(1, field, false));
  char name[41] = {};
  sb2 indicator = -1;
  query->Define(field, name, &indicator);
  EXPECT_EQ(query->Fetch(1), 1);
  EXPECT_STREQ(name, "ação");
}

TEST_P(CommandTest, AnUntypedParameterBindsOnlyAsNull) {
  auto insert = NewCommand("INSERT INTO SETORES VALUES (1, :N)");
  // The parameter was found but never given a type or value, and it binds as null.
  insert->Execute(1);
  EXPECT_EQ(Answer(*FConnection, "SELECT NVL(NOME, 'null') FROM SETORES"), "null");

  // Marked not null while still without a type: the execute is refused, and the count below shows
  // no second row.
  Param(*insert, "N").SetNull(false);
  EXPECT_EQ(PlainMessageOf([&] { insert->Execute(1); }), "Unknown type of parameter N");
  EXPECT_EQ(CountRows(*FConnection), 1);
}

TEST_P(CommandTest, ArrayDMLTakesOneRowPerItem) {
  auto insert = NewCommand("INSERT INTO SETORES VALUES (:C, :N)");
  TOraParamDesc& codes = Param(*insert, "C");
  codes.SetDataType(dtInteger);
  // The table length matches the three iterations given to Execute.
  codes.SetTableLength(3);
  TOraParamDesc& names = Param(*insert, "N");
  names.SetDataType(dtString);
  names.SetSize(10);
  names.SetTableLength(3);
  for (int i = 1; i <= 3; ++i) {
    codes.SetItemAsInteger(i, i * 10);
    // Item 2 of the names is never set, so its row gets a null name: the sums give 10+20+30 = 60
    // codes and 2 names.
    if (i != 2) names.SetItemAsString(i, "n" + std::to_string(i));
  }
  insert->Execute(3);
  TPropValue rows;
  insert->GetProp(prRowsProcessed, rows);
  // The row count covers every iteration, not only the last.
  EXPECT_EQ(rows.AsInteger(), 3);
  EXPECT_EQ(Answer(*FConnection, "SELECT SUM(CODIGO) || '/' || COUNT(NOME) FROM SETORES"), "60/2");
}

// The rows before the failing one stay done, in the transaction.
TEST_P(CommandTest, ArrayDMLStopsAtAFailingRow) {
  // Auto-commit off keeps the rows done so far in this session's open transaction.
  FConnection->SetProp(prAutoCommit, false);
  auto insert = NewCommand("INSERT INTO SETORES VALUES (:C, 'x')");
  TOraParamDesc& codes = Param(*insert, "C");
  codes.SetDataType(dtInteger);
  codes.SetTableLength(3);
  codes.SetItemAsInteger(1, 1);
  // Item 2 is left null, so the second row fails with ORA-01400; row 1 stays, row 3 is never
  // tried: "1/1".
  codes.SetItemAsInteger(3, 3);
  EXPECT_EQ(PlainMessageOf([&] { insert->Execute(3); }).substr(0, 20), "EOraError ORA-01400:");
  EXPECT_EQ(Answer(*FConnection, "SELECT COUNT(*) || '/' || SUM(CODIGO) FROM SETORES"), "1/1");
}

// Refused before the server runs anything; the next execute is a single one
// again.
TEST_P(CommandTest, ArrayDMLRefusesATableShorterThanItsIterations) {
  auto insert = NewCommand("INSERT INTO SETORES VALUES (:C, 'x')");
  TOraParamDesc& codes = Param(*insert, "C");
  codes.SetDataType(dtInteger);
  // Two items for three iterations: the execute is refused and nothing reaches SETORES.
  codes.SetTableLength(2);
  codes.SetItemAsInteger(1, 7);
  EXPECT_EQ(PlainMessageOf([&] { insert->Execute(3); }), "C parameter must be array with length 3");
  EXPECT_EQ(CountRows(*FConnection), 0);
  // A single execute uses only item 1, so the refused array run left the command usable.
  insert->Execute(1);
  EXPECT_EQ(Answer(*FConnection, "SELECT CODIGO FROM SETORES"), "7");
}

TEST_P(CommandTest, AutoCommitNeedsBothFlagsAndASuccessfulNonQuery) {
  struct TCase {
    const char* Name;
    bool ConnectionAutoCommit;
    bool CommandAutoCommit;
    const char* SQL;
    int RowsSeenElsewhere;
  };
  const TCase cases[] = {
      {"both on", true, true, "INSERT INTO SETORES VALUES (2, 'b')", 2},
      {"command off", true, false, "INSERT INTO SETORES VALUES (2, 'b')", 0},
      {"connection off", false, true, "INSERT INTO SETORES VALUES (2, 'b')", 0},
      {"a query", true, true, "SELECT * FROM SETORES", 0},
      {"a failure", true, true, "INSERT INTO SETORES VALUES (NULL, 'b')", 0},
  };
  // A second session sees only what was committed.
  TOCIConnection& other = Connected();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FConnection->SetProp(prAutoCommit, c.ConnectionAutoCommit);
    // Work left pending before, which a commit would publish too.
    Exec(*FConnection, "INSERT INTO SETORES VALUES (1, 'a')");
    auto command = NewCommand(c.SQL);
    command->SetProp(prAutoCommit, c.CommandAutoCommit);
    try {
      // The failing case raises here; only the rows seen by the other session matter.
      command->Execute(1);
    } catch (const EOraError&) {
    }
    // In the "both on" case the commit publishes the pending row 1 along with row 2, hence 2.
    EXPECT_EQ(CountRows(other), c.RowsSeenElsewhere);
    // Rollback drops whatever is uncommitted, then the delete and commit leave SETORES empty for
    // the next case.
    FConnection->Rollback();
    Exec(*FConnection, "DELETE FROM SETORES");
    FConnection->Commit();
  }
}

// A success with a warning the error check lets through is a success: the row
// count is read and auto-commit commits.
TEST_F(CommandOCI8Test, AnExecuteWithAWarningCountsAsASuccess) {
  FConnection->SetProp(prAutoCommit, true);
  auto command = NewCommand("INSERT INTO SETORES VALUES (2, 'b')");
  command->SetProp(prAutoCommit, true);
  // The next call reports success with info; Execute must not raise, must still read one row and
  // must commit.
  Inject(*FConnection, OciEmuSuccessWithInfo, 24347);
  command->Execute(1);
  TPropValue value;
  command->GetProp(prRowsProcessed, value);
  EXPECT_EQ(value.AsInteger(), 1);
  // A fresh session sees the row, so it was committed.
  EXPECT_EQ(CountRows(Connected()), 1) << "committed";
}

TEST_P(CommandTest, RowsProcessedGiveWayToRowsFetched) {
  for (int i = 1; i <= 5; ++i) Exec(*FConnection, "INSERT INTO SETORES VALUES (" + std::to_string(i) + ", 'n')");
  auto update = NewCommand("UPDATE SETORES SET NOME = 'm' WHERE CODIGO > 2");
  update->Execute(1);
  TPropValue value;
  update->GetProp(prRowsProcessed, value);
  EXPECT_EQ(value.AsInteger(), 3);
  update->GetProp(prSQLType, value);
  EXPECT_EQ(value.AsWord(), 5);

  auto query = NewCommand("SELECT CODIGO FROM SETORES");
  query->Prepare();
  query->GetProp(prSQLType, value);
  EXPECT_EQ(value.AsWord(), SQLTypeSelect);
  query->BindParams();
  query->Exec();
  query->GetProp(prRowsProcessed, value);
  // A query that has been executed but not yet fetched reports 0 rows.
  EXPECT_EQ(value.AsInteger(), 0);
  TFieldDesc field;
  ASSERT_TRUE(query->Describe(1, field, false));
  std::int32_t codes[5] = {};
  sb2 indicators[5] = {};
  query->DefineArray(field, codes, indicators, sizeof codes[0], sizeof indicators[0]);
  EXPECT_EQ(query->Fetch(2), 2);
  query->GetProp(prRowsProcessed, value);
  // After a fetch of 2 the count is the rows fetched so far.
  EXPECT_EQ(value.AsInteger(), 2);
}

TEST_P(CommandTest, SelectIntoABindAnswersOrFailsAsOracleDoes) {
  Exec(*FConnection, "INSERT INTO SETORES VALUES (1, 'um')");
  Exec(*FConnection, "INSERT INTO SETORES VALUES (2, 'dois')");
  Exec(*FConnection, "INSERT INTO SETORES VALUES (3, 'dois')");
  auto block = NewCommand("BEGIN SELECT CODIGO INTO :C FROM SETORES WHERE NOME = :N; END;");
  TPropValue type;
  block->Prepare();
  block->GetProp(prSQLType, type);
  EXPECT_EQ(type.AsWord(), SQLTypePLSQL);
  // Prepared only to read the statement type; unprepared again so that each Execute below prepares
  // on its own.
  block->UnPrepare();

  TOraParamDesc& code = Param(*block, "C");
  code.SetDataType(dtInteger);
  code.SetParamType(ptOutput);
  struct TCase {
    const char* Name;
    const char* Answer;
  };
  const TCase cases[] = {
      {"um", "1"},
      {"tres", "EOraError ORA-01403: no data found"},
      {"dois", "EOraError ORA-01422: exact fetch returns more than requested number of rows"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetString(*block, "N", c.Name);
    const std::string raised = PlainMessageOf([&] { block->Execute(1); });
    // With no exception the answer is the output value; otherwise it is the error text, ORA-01403
    // for no row and ORA-01422 for two rows.
    EXPECT_EQ(raised == "no exception" ? std::to_string(code.GetItemAsInteger(1)) : raised, c.Answer);
    // Execute prepared the block itself, so it does not leave it prepared, whether it failed or
    // not.
    EXPECT_FALSE(block->GetPrepared());
  }
}

TEST_P(CommandTest, BlockAssignmentsReadAndWriteTheirBinds) {
  // N is 21, so D gets 42 and S gets "n21"; U goes in holding text and the block overwrites it
  // with NULL.
  auto block = NewCommand("BEGIN :D := :N * 2; :S := 'n' || :N; :U := NULL; END;");
  SetInteger(*block, "N", 21);
  TOraParamDesc& doubled = Param(*block, "D");
  doubled.SetDataType(dtFloat);
  doubled.SetParamType(ptOutput);
  // An output-only string starting empty, which SetString binds as null.
  SetString(*block, "S", "", ptOutput);
  SetString(*block, "U", "was set", ptInputOutput);
  block->Execute(1);
  EXPECT_EQ(doubled.GetItemAsFloat(1), 42.0);
  EXPECT_EQ(Param(*block, "S").GetItemAsString(1), "n21");
  EXPECT_TRUE(Param(*block, "U").GetNull());
}

// A table comes in with all its elements, so the block reads and writes
// within them and the count stays; past the last one is Oracle's error.
TEST_P(CommandTest, ATableOfABlockIsReadAndWrittenByIndex) {
  struct TCase {
    const char* SQL;
    const char* Answer;
  };
  const TCase cases[] = {
      {"BEGIN :T(1) := 10; :T(3) := :T(1) + :T(5); END;", "5: 10,null,109,null,99"},
      {"BEGIN :T(6) := 1; END;", "EOraError ORA-06513"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.SQL);
    auto block = NewCommand(c.SQL);
    TOraParamDesc& table = Param(*block, "T");
    table.SetDataType(dtInteger);
    table.SetIsTable(true);
    // Five elements go in, of which only item 5 has a value (99); the rest are null.
    table.SetTableLength(5);
    table.SetParamType(ptInputOutput);
    table.SetItemAsInteger(5, 99);
    const std::string raised = PlainMessageOf([&] { block->Execute(1); });
    // The answer is the actual length followed by every item, or "null" for a null item; in the
    // first case T(3) = 10 + 99 = 109, T(2) and T(4) stay null and the length stays 5.
    std::string answer = std::to_string(table.GetActualLength()) + ":";
    for (int i = 1; i <= table.GetTableLength(); ++i)
      answer += (i > 1 ? "," : " ") +
                (table.GetItemNull(i) ? std::string("null") : std::to_string(table.GetItemAsInteger(i)));
    // An error is compared by its first 19 characters, "EOraError ORA-06513".
    EXPECT_EQ(raised == "no exception" ? answer : raised.substr(0, 19), c.Answer);
  }
}

TEST_P(CommandTest, ACursorOpenedByABlockIsFetchedThroughAnotherCommand) {
  for (int i = 1; i <= 3; ++i) Exec(*FConnection, "INSERT INTO SETORES VALUES (" + std::to_string(i) + ", 'n')");
  auto block = NewCommand("BEGIN OPEN :C FOR SELECT CODIGO FROM SETORES WHERE CODIGO > :M ORDER BY CODIGO; END;");
  TOraParamDesc& cursor = Param(*block, "C");
  cursor.SetDataType(dtCursor);
  cursor.SetParamType(ptOutput);
  SetInteger(*block, "M", 1);
  block->Execute(1);
  ASSERT_NE(cursor.GetCursor(), nullptr);
  // The block has opened the statement, and it is left executed and ready to fetch.
  EXPECT_EQ(cursor.GetCursor()->State(), csExecuted);

  auto reader = NewCommand("");
  // The reader takes the block's cursor over instead of running text of its own.
  reader->SetCursorRef(cursor.GetCursor());
  EXPECT_TRUE(reader->RowsReturn());
  TFieldDesc field;
  ASSERT_TRUE(reader->Describe(1, field, false));
  std::int32_t codes[5] = {};
  sb2 indicators[5] = {};
  reader->DefineArray(field, codes, indicators, sizeof codes[0], sizeof indicators[0]);
  // M is 1, so only codes 2 and 3 remain; asking for 5 brings 2 and ends the cursor.
  EXPECT_EQ(reader->Fetch(5), 2);
  EXPECT_EQ(codes[0], 2);
  EXPECT_EQ(codes[1], 3);
  EXPECT_EQ(reader->GetCursorState(), csFetched);
}

// A cursor parameter holds one statement, not one per iteration: a block run
// as an array is refused before it runs, where the client would have put the
// second iteration's cursor beside the first one's, into memory of no cursor.
TEST_P(CommandTest, ArrayDMLRefusesACursorParameter) {
  Exec(*FConnection, "INSERT INTO SETORES VALUES (2, 'n')");
  auto block = NewCommand("BEGIN OPEN :C FOR SELECT CODIGO FROM SETORES WHERE CODIGO > :M; END;");
  TOraParamDesc& cursor = Param(*block, "C");
  cursor.SetDataType(dtCursor);
  cursor.SetParamType(ptOutput);
  // Both parameters hold two items, one per iteration of the execute below.
  cursor.SetTableLength(2);
  TOraParamDesc& least = Param(*block, "M");
  least.SetDataType(dtInteger);
  least.SetTableLength(2);
  least.SetItemAsInteger(1, 0);
  least.SetItemAsInteger(2, 1);
  EXPECT_EQ(PlainMessageOf([&] { block->Execute(2); }),
            "C parameter of type REF CURSOR cannot be used in array DML");
  // Either no cursor was made or it was never executed, since the refusal came before the block
  // ran.
  EXPECT_TRUE(cursor.GetCursor() == nullptr || cursor.GetCursor()->State() != csExecuted);
}

TEST_P(CommandTest, TheRowIdIsTheRowLastWritten) {
  auto insert = NewCommand("INSERT INTO SETORES VALUES (:C, 'x')");
  SetInteger(*insert, "C", 1);
  // Prepare, bind and Exec are called one by one here, not through Execute.
  insert->Prepare();
  insert->BindParams();
  insert->Exec();
  const std::string rowId = insert->GetRowId();
  // The row id comes back as 18 characters of text and equals the inserted row's ROWID.
  EXPECT_EQ(rowId.size(), 18u);
  EXPECT_EQ(rowId, Answer(*FConnection, "SELECT ROWID FROM SETORES WHERE CODIGO = 1"));

  // A query writes no row, so its row id is empty.
  EXPECT_EQ(Executed("SELECT * FROM SETORES")->GetRowId(), "");
}

TEST_P(CommandTest, AStatementPreparedByAFailedExecuteIsNotLeftPrepared) {
  auto command = NewCommand("INSERT INTO NADA VALUES (1)");
  // ORA-00942 for the missing table; 20 characters cover "EOraError ORA-00942:".
  EXPECT_EQ(PlainMessageOf([&] { command->Execute(1); }).substr(0, 20), "EOraError ORA-00942:");
  EXPECT_FALSE(command->GetPrepared());
  // Since the failed execute unprepared the command, new text can be set and executed at once.
  command->SetSQL("INSERT INTO SETORES VALUES (1, 'a')");
  command->Execute(1);
  EXPECT_EQ(CountRows(*FConnection), 1);
}

TEST_P(CommandTest, ACommandPreparedByItsCallerStaysPrepared) {
  auto command = NewCommand("INSERT INTO SETORES VALUES (:C, 'a')");
  Param(*command, "C").SetDataType(dtInteger);
  command->Prepare();
  for (int i = 1; i <= 2; ++i) {
    Param(*command, "C").SetItemAsInteger(1, i);
    command->Execute(1);
    // Execute leaves a statement prepared by its caller prepared, so the next round does not
    // prepare again.
    EXPECT_EQ(command->GetCursorState(), csExecuted);
  }
  EXPECT_EQ(CountRows(*FConnection), 2);
  command->UnPrepare();
  // Only UnPrepare returns the command to inactive.
  EXPECT_EQ(command->GetCursorState(), csInactive);
}

TEST_P(CommandTest, ADescribeOnlyExecuteRunsNothing) {
  auto command = NewCommand("SELECT * FROM SETORES");
  command->Prepare();
  command->BindParams();
  // A describe-only execute leaves the cursor bound rather than executed, yet the columns can
  // already be described.
  EXPECT_EQ(command->InternalExecute(OCI_DESCRIBE_ONLY), OCI_SUCCESS);
  EXPECT_EQ(command->GetCursorState(), csBound);
  TFieldDesc field;
  EXPECT_TRUE(command->Describe(2, field, false));
  EXPECT_EQ(field.Name, "NOME");
}

TEST_P(CommandTest, AnExecuteThatIsRunningIsNotStartedAgain) {
  auto command = NewCommand("INSERT INTO SETORES VALUES (1, 'a')");
  command->Prepare();
  // The state is forced to running: Execute then returns without sending the insert, so the count
  // stays 0.
  command->SetCursorState(csExecuting);
  command->Execute(1);
  EXPECT_EQ(CountRows(*FConnection), 0);
  // Put back to prepared so the command is not left marked as running when the test ends.
  command->SetCursorState(csPrepared);
}

TEST_P(CommandTest, WhatCannotRunIsRefusedPlainly) {
  // A command with no connection at all.
  TOCICommand loose;
  loose.SetSQL("SELECT * FROM SETORES");
  EXPECT_EQ(PlainMessageOf([&] { loose.Prepare(); }), "Session is not defined");
  // Fetch is refused while no cursor has been opened.
  EXPECT_EQ(PlainMessageOf([&] { loose.Fetch(1); }), "Cursor must be opened");
  // A connection is set but never connected, which gives a different refusal.
  loose.SetConnection(&NewConnection());
  EXPECT_EQ(PlainMessageOf([&] { loose.Prepare(); }), "Session is not connected");

  auto command = NewCommand("SELECT * FROM SETORES");
  command->Prepare();
  // A second Prepare on a prepared command is refused.
  EXPECT_EQ(PlainMessageOf([&] { command->Prepare(); }), "Cursor has been opened");

  auto dml = NewCommand("DELETE FROM SETORES");
  dml->Prepare();
  // A DELETE returns no rows, so the check refuses it.
  EXPECT_EQ(PlainMessageOf([&] { dml->CheckRowsReturn(); }), "SQL statement doesn't return rows");
}

TEST_P(CommandTest, AnotherConnectionClosesTheStatement) {
  auto command = NewCommand("SELECT * FROM SETORES");
  command->Prepare();
  TOCIConnection& other = Connected();
  command->SetConnection(&other);
  // Switching the connection closes the prepared statement.
  EXPECT_EQ(command->GetCursorState(), csInactive);
  // The execute prepares again on the new connection, and the command now reports that connection.
  command->Execute(1);
  EXPECT_EQ(command->OCIConnection(), &other);
}

INSTANTIATE_TEST_SUITE_P(CallRoads, CommandTest, ::testing::ValuesIn(AllCallRoads), CallRoadName);

// What the OCI 7 calls report of their own.
class CommandOCI7Test : public OCICommandRoadTest {};

// The offset is where the parse failed, read also when the parse fails at the
// prepare; such a command is closed again and prepares anew.
TEST_P(CommandOCI7Test, ParseErrorsTellWhereTheyAre) {
  struct TCase {
    const char* SQL;
    // The offset is the 0-based position of the unknown column NADA: "SELECT CODIGO, " is 15
    // characters and the UPDATE text up to "WHERE " is 36; a valid text has offset 0.
    std::uint16_t Offset;
  };
  const TCase cases[] = {
      {"SELECT CODIGO, NADA FROM SETORES", 15},
      {"UPDATE SETORES SET NOME = 'a' WHERE NADA = 1", 36},
      {"SELECT CODIGO FROM SETORES", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.SQL);
    auto command = NewCommand(c.SQL);
    const std::string raised = PlainMessageOf([&] { command->Prepare(); });
    TPropValue offset;
    command->GetProp(prErrorOffset, offset);
    EXPECT_EQ(offset.AsWord(), c.Offset);
    // An unknown column is ORA-00904, matched by its first 20 characters.
    EXPECT_EQ(raised.substr(0, 20), c.Offset == 0 ? "no exception" : "EOraError ORA-00904:");
    if (c.Offset == 0) continue;
    // After the failed prepare the command is inactive again, so it can take new text and prepare.
    EXPECT_EQ(command->GetCursorState(), csInactive);
    command->SetSQL("SELECT NOME FROM SETORES");
    command->Prepare();
    command->GetProp(prErrorOffset, offset);
    // A successful prepare sets the offset back to 0.
    EXPECT_EQ(offset.AsWord(), 0);
  }
}

TEST_P(CommandOCI7Test, TheTypesOfOCI8AreUnknown) {
  auto command = NewCommand("BEGIN :B := NULL; END;");
  Param(*command, "B").SetDataType(dtOraBlob);
  // Neither a BLOB nor a boolean bind is known to the OCI 7 calls; each execute is refused with
  // the same message.
  EXPECT_EQ(PlainMessageOf([&] { command->Execute(1); }), "Unknown data type");
  Param(*command, "B").SetDataType(dtBoolean);
  EXPECT_EQ(PlainMessageOf([&] { command->Execute(1); }), "Unknown data type");
}

// Only the two roads that run commands through OCI 7 calls.
INSTANTIATE_TEST_SUITE_P(CallRoads, CommandOCI7Test,
                         ::testing::Values(TCallRoad::OCI7Logon, TCallRoad::Oracle7Server), CallRoadName);

} // namespace
