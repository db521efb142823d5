/*
 * Tests the core driver classes (connection, command and record set) through a recording driver
 * that logs each call as text and serves the rows in Driver.Result. The fixture defines the
 * columns ID and NAME, gets its record set from the connection's CreateRecordSet and sets the SQL.
 * A test adds rows and calls Open, which sets the block size and opens. Forward then walks with
 * GetNextRecord, and Fetches counts the logged rs.Fetch calls. Other tests check the command's
 * prepare state across Open and Close, and that driver errors pass through unchanged. Also
 * checked: which property and event codes each base class takes (the rest fail an assertion from
 * CRAccess), and how parameter descriptions are found and made null.
 */
#include "tests/dacore/RecordingDriver.h"

#include "dataaccess/core/CRAccess.h"
#include "dataaccess/core/DBAccess.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Variant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Ids = std::vector<int>;

Ids Range(int From, int To) {
  Ids Result;
  for (int Id = From; Id <= To; ++Id)
    Result.push_back(Id);
  return Result;
}

// Passes only when Call throws EAssertionFailed from the CRAccess module with "Assertion failure"
// in its text. A normal return is a test failure, and any other exception propagates.
void ExpectAssertion(const std::function<void()>& Call, const std::string& What) {
  try {
    Call();
    ADD_FAILURE() << What << " was accepted";
  } catch (const EAssertionFailed& E) {
    EXPECT_EQ(E.Module(), "CRAccess") << What;
    EXPECT_NE(E.Message().find("Assertion failure"), std::string::npos) << What;
  }
}

// A record set of the recording driver over rows (ID, NAME), made by its
// connection as the components make theirs.
class RecordSetTest : public ::testing::Test {
protected:
  RecordSetTest() {
    Driver.Result.Columns = {{"ID", dtInteger, 4}, {"NAME", dtString, 21}};
    // The connection hands back the base type; the cast relies on the recording connection making
    // recording record sets.
    RecordSet.reset(static_cast<TRecordingRecordSet*>(Connection.CreateRecordSet().release()));
    RecordSet->SetSQL("SELECT ID, NAME FROM T");
  }

  void AddRows(int Count) {
    for (int Id = 1; Id <= Count; ++Id)
      Driver.Result.Rows.push_back({Variant(Id), Variant("R" + std::to_string(Id))});
  }

  void Open(int FetchRows = 25) {
    // FetchRows sets how many rows each driver fetch asks for.
    RecordSet->SetProp(prFetchRows, FetchRows);
    RecordSet->Open();
  }

  // Field number 1 is ID, the first column.
  int IdIn(void* RecBuf) { return RecordSet->GetFieldAsVariant(1, RecBuf).AsInteger(); }

  // Moves forward Count times (to the end when Count is -1) and gives the IDs met.
  Ids Forward(int Count = -1) {
    Ids Met;
    TRecBuf Rec(*RecordSet);
    // With Count -1, i never equals Count, so only the EOF break stops the loop.
    for (int i = 0; i != Count; ++i) {
      RecordSet->GetNextRecord(Rec.Get());
      if (RecordSet->GetEOF()) break;
      // IDs are collected only after the EOF check, so the move that finds the end adds nothing.
      Met.push_back(IdIn(Rec.Get()));
    }
    return Met;
  }

  int Fetches() const { return Driver.CountOf("rs.Fetch"); }

  // Shared comes first because Driver binds to *Shared and Connection copies Shared. RecordSet
  // comes last, so it is destroyed before the connection and driver it uses.
  std::shared_ptr<TRecordingDriver> Shared = std::make_shared<TRecordingDriver>();
  TRecordingDriver& Driver = *Shared;
  TRecordingConnection Connection{Shared};
  std::unique_ptr<TRecordingRecordSet> RecordSet;
};

// --- Fetching ---------------------------------------------------------------------

TEST_F(RecordSetTest, OpenFetchesOneBlockAndNavigationFetchesTheRest) {
  AddRows(60);
  std::vector<int> CountsAfterFetch;
  // The event fires before and after each fetch; only the after calls are recorded, with the
  // record count reached by then.
  RecordSet->SetEventProp(prOnFetch, [this, &CountsAfterFetch](bool Before) {
    if (!Before) CountsAfterFetch.push_back(RecordSet->GetRecordCount());
  });
  Open(25);
  EXPECT_EQ(Driver.Calls("cmd."),
            (std::vector<std::string>{"cmd.SetConnection", "cmd.SetSQL SELECT ID, NAME FROM T", "cmd.Prepare",
                                      "cmd.Execute 1"}));
  // Open runs a single fetch, giving the first block of 25.
  EXPECT_EQ(CountsAfterFetch, (std::vector<int>{25}));

  EXPECT_EQ(Forward(), Range(1, 60));
  // The third block is short, and the fetch after it finds the end.
  EXPECT_EQ(CountsAfterFetch, (std::vector<int>{25, 50, 60, 60}));
  EXPECT_TRUE(RecordSet->GetEOF());
  EXPECT_EQ(Forward(), Ids{});
  // Four fetches in all: blocks of 25, 25 and 10, then one that finds no rows.
  EXPECT_EQ(Fetches(), 4) << "no fetch after the end";
}

TEST_F(RecordSetTest, FirstMoveOnANeverFetchedSetFetchesOnce) {
  struct Case {
    int Rows;
    bool Eof;
  };
  for (const Case& C : {Case{0, true}, Case{3, false}}) {
    SCOPED_TRACE(C.Rows);
    Driver.Result.Rows.clear();
    AddRows(C.Rows);
    // With the first fetch deferred, Open fetches nothing and the first move pays for it.
    RecordSet->DeferFirstFetch = true;
    Open();
    ASSERT_EQ(Fetches(), 0);

    TRecBuf Rec(*RecordSet);
    // Filling the buffer with 0x5A shows whether the move copied a record into it.
    std::memset(Rec.Get(), 0x5A, RecordSet->RecordSize());
    RecordSet->GetNextRecord(Rec.Get());
    EXPECT_EQ(Fetches(), 1);
    EXPECT_EQ(RecordSet->GetEOF(), C.Eof);
    if (C.Eof)
      EXPECT_EQ(static_cast<unsigned char>(Rec.Bytes()[0]), 0x5A) << "no record is copied at the end";
    else
      EXPECT_EQ(IdIn(Rec.Get()), 1);
    RecordSet->Close();
    Driver.Log.clear();
  }
}

TEST_F(RecordSetTest, NavigationFetchesPastBlocksTheFilterHides) {
  struct Case {
    int HiddenUpTo;
    Ids FirstMet;
    int FetchesToFindIt;
  };
  // Blocks of 25 over 60 rows: 1-25, 26-50, 51-60, then the fetch that finds the end.
  for (const Case& C : {Case{0, {1}, 1}, Case{50, {51}, 3}, Case{60, {}, 4}}) {
    SCOPED_TRACE(C.HiddenUpTo);
    Driver.Result.Rows.clear();
    AddRows(60);
    // Records with ID up to HiddenUpTo are refused. Hiding 50 means blocks 1-25 and 26-50 yield
    // nothing, so ID 51 comes only with the third fetch.
    RecordSet->FilterFunc = [this, &C](void* RecBuf) { return IdIn(RecBuf) > C.HiddenUpTo; };
    Open(25);
    EXPECT_EQ(Forward(1), C.FirstMet);
    EXPECT_EQ(Fetches(), C.FetchesToFindIt);
    EXPECT_EQ(Forward(), Range(C.FirstMet.empty() ? 61 : C.FirstMet[0] + 1, 60));
    // The record count counts only records the filter accepted.
    EXPECT_EQ(RecordSet->GetRecordCount(), 60 - C.HiddenUpTo);
    RecordSet->Close();
    Driver.Log.clear();
  }
}

TEST_F(RecordSetTest, FetchAllFetchesEveryRowWhenTheCommandHasExecuted) {
  AddRows(60);
  // With FetchAll, Open keeps fetching until the driver has no more rows.
  RecordSet->SetProp(prFetchAll, true);
  Open(25);
  EXPECT_EQ(RecordSet->GetRecordCount(), 60);
  EXPECT_EQ(Fetches(), 4) << "blocks of 25, 25 and 10, then the end";
  EXPECT_EQ(Forward(), Range(1, 60));
  EXPECT_EQ(RecordSet->GetRecordCount(), 60);
}

TEST_F(RecordSetTest, UniDirectionalKeepsOneBlockAndNeverGoesBack) {
  AddRows(60);
  RecordSet->SetProp(prUniDirectional, true);
  Open(25);
  TRecBuf Rec(*RecordSet);
  Ids Met;
  for (RecordSet->GetNextRecord(Rec.Get()); !RecordSet->GetEOF(); RecordSet->GetNextRecord(Rec.Get())) {
    Met.push_back(IdIn(Rec.Get()));
    // Earlier blocks are dropped as new ones arrive, so no more than one block of 25 items is ever
    // held.
    EXPECT_LE(RecordSet->ItemCount(), 25) << "at " << Met.back();
  }
  EXPECT_EQ(Met, Range(1, 60));
}

TEST_F(RecordSetTest, PriorRecordIsOutOfReachOnlyInUniDirectionalMode) {
  for (bool UniDirectional : {false, true}) {
    SCOPED_TRACE(UniDirectional);
    Driver.Result.Rows.clear();
    AddRows(60);
    RecordSet->SetProp(prUniDirectional, UniDirectional);
    Open(25);
    ASSERT_EQ(Forward(30).back(), 30);

    TRecBuf Rec(*RecordSet);
    std::memset(Rec.Get(), 0x5A, RecordSet->RecordSize());
    // From ID 30 a normal set steps back to 29. A unidirectional set reports BOF, has no current
    // item and leaves the buffer untouched.
    RecordSet->GetPriorRecord(Rec.Get());
    if (UniDirectional) {
      EXPECT_TRUE(RecordSet->GetBOF());
      EXPECT_EQ(RecordSet->CurrentItem(), nullptr);
      EXPECT_EQ(static_cast<unsigned char>(Rec.Bytes()[0]), 0x5A);
    } else {
      EXPECT_FALSE(RecordSet->GetBOF());
      EXPECT_EQ(IdIn(Rec.Get()), 29);
    }
    RecordSet->Close();
  }
}

// --- Command state and SQL text -------------------------------------------------------

TEST_F(RecordSetTest, TheCommandCarriesTheTextAndFollowsPrepareAndOpen) {
  TRecordingCommand& Command = RecordSet->Command();
  EXPECT_EQ(Command.SQL(), "SELECT ID, NAME FROM T");
  EXPECT_EQ(Command.Connection(), &Connection);
  EXPECT_EQ(Command.GetCursorState(), csInactive);

  // What Open prepared, Close unprepares.
  Open();
  EXPECT_EQ(Command.GetCursorState(), csFetched);
  RecordSet->Close();
  // Preparation done by Open is undone by Close.
  EXPECT_EQ(Driver.Log.back(), "cmd.UnPrepare");
  EXPECT_FALSE(Command.GetPrepared());

  // A preparation made before Open outlives Close.
  Driver.Log.clear();
  RecordSet->Prepare();
  EXPECT_TRUE(Command.GetPrepared());
  // Preparing describes the fields, so both columns exist before any Open.
  EXPECT_EQ(RecordSet->Fields().Count(), 2) << "fields are described at prepare";
  RecordSet->Open();
  RecordSet->Close();
  EXPECT_TRUE(Command.GetPrepared());
  EXPECT_EQ(Driver.CountOf("cmd.UnPrepare"), 0);
  RecordSet->UnPrepare();
  EXPECT_EQ(Driver.Log.back(), "cmd.UnPrepare");

  // The record set passes a changed connection down to its command.
  RecordSet->SetConnection(nullptr);
  EXPECT_EQ(Command.Connection(), nullptr);
}

TEST_F(RecordSetTest, DestroyingAnOpenRecordSetUnpreparesItsCommand) {
  AddRows(3);
  Open();
  RecordSet.reset();
  // Freeing a record set that is still open unprepares its command.
  EXPECT_EQ(Driver.Log.back(), "cmd.UnPrepare");
}

TEST_F(RecordSetTest, DriverErrorsPassUnchanged) {
  // The logged cmd.Execute call will throw EDAError with this code and message.
  Driver.FailOn("cmd.Execute", 942, "ORA-00942: table or view does not exist");
  try {
    Open();
    FAIL() << "the execute error was lost";
  } catch (const EDAError& E) {
    EXPECT_EQ(E.ErrorCode(), 942);
    EXPECT_EQ(E.Message(), "ORA-00942: table or view does not exist");
  }
  // A failed execute leaves the record set closed, with no fetch made.
  EXPECT_FALSE(RecordSet->Active());
  EXPECT_EQ(Fetches(), 0);
}

// --- Property and event codes ----------------------------------------------------------

TEST(DriverCodes, BaseClassesAcceptOnlyTheirOwnPropertyCodes) {
  // Every property code with a value of the kind it fixes.
  const std::vector<std::pair<int, TPropValue>> Codes = {{prAutoCommit, true},
                                                         {prScanParams, true},
                                                         {prSQLType, std::uint16_t{4}},
                                                         {prRowsProcessed, 1},
                                                         {prUniDirectional, true},
                                                         {prFetchRows, 10},
                                                         {prFetchAll, true},
                                                         {prNonBlocking, true},
                                                         {prThreadSafety, true},
                                                         {prLongStrings, true},
                                                         {prKeepPrepared, true},
                                                         {prAutoClose, true},
                                                         {prCharsetId, std::uint16_t{1}},
                                                         {prErrorOffset, std::uint16_t{0}},
                                                         {prMaxStringSize, std::uint16_t{4000}},
                                                         {prFieldsAsString, true},
                                                         {prDateFormat, "DD/MM/YYYY"},
                                                         {prDeferredLobRead, true}};

  // Each base class's SetProp or GetProp is called with every code. Qualifying the call with the
  // base class name skips any override in the recording classes.
  auto Driver = std::make_shared<TRecordingDriver>();
  TRecordingConnection Connection(Driver);
  TRecordingCommand Command(Driver);
  TRecordingRecordSet RecordSet(Driver);
  struct Operation {
    const char* Name;
    std::function<bool(int, TPropValue&)> Call;
    std::set<int> Accepted;
  };
  // Only these codes are taken; any other code fails an assertion.
  const std::vector<Operation> Operations = {
      {"connection Set",
       [&](int P, TPropValue& V) { return Connection.TCRConnection::SetProp(P, V); },
       {prAutoCommit}},
      {"connection Get", [&](int P, TPropValue& V) { return Connection.TCRConnection::GetProp(P, V); }, {}},
      {"command Set",
       [&](int P, TPropValue& V) { return Command.TCRCommand::SetProp(P, V); },
       {prAutoCommit}},
      {"command Get",
       [&](int P, TPropValue& V) { return Command.TCRCommand::GetProp(P, V); },
       {prScanParams}},
      {"record set Set",
       [&](int P, TPropValue& V) { return RecordSet.TCRRecordSet::SetProp(P, V); },
       {prUniDirectional, prFetchRows, prFetchAll}},
      {"record set Get", [&](int P, TPropValue& V) { return RecordSet.TCRRecordSet::GetProp(P, V); }, {}},
  };
  for (const Operation& Op : Operations) {
    for (const auto& Entry : Codes) {
      const int Code = Entry.first;
      const std::string What = std::string(Op.Name) + " of " + recording::PropName(Code);
      // A fresh copy for each call, because GetProp may write into the value.
      TPropValue Copy = Entry.second;
      if (Op.Accepted.count(Code))
        EXPECT_TRUE(Op.Call(Code, Copy)) << What;
      else
        ExpectAssertion([&] { Op.Call(Code, Copy); }, What);
    }
  }
  // Setting AutoCommit to true on the base classes took effect.
  EXPECT_TRUE(Connection.AutoCommit());
  EXPECT_TRUE(Command.AutoCommit());
  TPropValue ScanParams = true;
  // The base GetProp writes false here, overwriting the true passed in.
  Command.TCRCommand::GetProp(prScanParams, ScanParams);
  EXPECT_FALSE(ScanParams.AsBoolean()) << "the base leaves parameters to the components";
}

TEST(DriverCodes, AValueOfAnotherKindThanTheCodeFixesIsRefused) {
  auto Driver = std::make_shared<TRecordingDriver>();
  TRecordingConnection Connection(Driver);
  TRecordingRecordSet RecordSet(Driver);
  // Each code fixes one kind of value, and a value of another kind fails an assertion.
  ExpectAssertion([&] { RecordSet.TCRRecordSet::SetProp(prFetchRows, true); }, "FetchRows as Boolean");
  ExpectAssertion([&] { RecordSet.TCRRecordSet::SetProp(prUniDirectional, 1); }, "UniDirectional as integer");
  ExpectAssertion([&] { Connection.TCRConnection::SetProp(prAutoCommit, "true"); }, "AutoCommit as string");
  // A word-sized value read as an integer fails as well.
  ExpectAssertion([] { TPropValue(std::uint16_t{7}).AsInteger(); }, "a word read as integer");
}

TEST(DriverCodes, BaseClassesAcceptOnlyTheirOwnEventCodes) {
  // Handlers with three signatures: one taking a bool, one taking nothing, and one taking an
  // exception and a bool reference.
  const TEventProp OnResult([](bool) {});
  const TEventProp OnNotify([] {});
  const TEventProp OnError([](Exception&, bool&) {});
  const std::vector<std::pair<int, const TEventProp*>> Codes = {{prAfterExecute, &OnResult},
                                                                {prOnError, &OnError},
                                                                {prAfterExecFetch, &OnResult},
                                                                {prAfterFetchAll, &OnNotify},
                                                                {prOnFetch, &OnResult}};

  auto Driver = std::make_shared<TRecordingDriver>();
  TRecordingConnection Connection(Driver);
  TRecordingCommand Command(Driver);
  TRecordingRecordSet RecordSet(Driver);
  struct Operation {
    const char* Name;
    std::function<bool(int, const TEventProp&)> Call;
    std::set<int> Accepted;
  };
  // The connection takes no event codes; the command takes only AfterExecute; the record set takes
  // AfterExecFetch, AfterFetchAll and OnFetch.
  const std::vector<Operation> Operations = {
      {"connection",
       [&](int P, const TEventProp& H) { return Connection.TCRConnection::SetEventProp(P, H); },
       {}},
      {"command",
       [&](int P, const TEventProp& H) { return Command.TCRCommand::SetEventProp(P, H); },
       {prAfterExecute}},
      {"record set",
       [&](int P, const TEventProp& H) { return RecordSet.TCRRecordSet::SetEventProp(P, H); },
       {prAfterExecFetch, prAfterFetchAll, prOnFetch}},
  };
  for (const Operation& Op : Operations) {
    for (const auto& Entry : Codes) {
      const int Code = Entry.first;
      const TEventProp* Handler = Entry.second;
      const std::string What = std::string(Op.Name) + " event " + recording::PropName(Code);
      if (Op.Accepted.count(Code))
        EXPECT_TRUE(Op.Call(Code, *Handler)) << What;
      else
        ExpectAssertion([&] { Op.Call(Code, *Handler); }, What);
    }
  }
  // OnFetch needs a handler that receives the Before flag, so a handler without it is refused.
  ExpectAssertion([&] { RecordSet.TCRRecordSet::SetEventProp(prOnFetch, OnNotify); },
                  "OnFetch without Before");
}

// --- Parameter descriptions --------------------------------------------------------------

TEST(ParamDescs, FindParamComparesNamesUpperCasedByTheLocale) {
  TRecordingCommand Command(std::make_shared<TRecordingDriver>());
  for (const char* Name : {"Id", "NAME", "id", "Ação"})
    Command.AddParam()->SetName(Name);
  ASSERT_EQ(Command.ParamCount(), 4);

  // "Id" and "id" match "ID" alike, and the first one added wins.
  EXPECT_EQ(Command.FindParam("ID"), Command.Params(0)) << "the first of two equal names";
  EXPECT_EQ(Command.FindParam("name"), Command.Params(1));
  // The Latin-1 letters in "Ação" are upper-cased as well, so "AÇÃO" matches it.
  EXPECT_EQ(Command.FindParam("AÇÃO"), Command.Params(3)) << "Latin-1 letters are upper-cased too";
  EXPECT_EQ(Command.FindParam("CODE"), nullptr);

  // After clearing, no parameters are left to find.
  Command.ClearParams();
  EXPECT_EQ(Command.ParamCount(), 0);
  EXPECT_EQ(Command.FindParam("ID"), nullptr);
}

TEST(ParamDescs, ANewDescriptionIsUntypedAndNull) {
  TParamDesc Param;
  EXPECT_EQ(Param.GetDataType(), dtUnknown);
  EXPECT_EQ(Param.GetParamType(), ptUnknown);
  EXPECT_TRUE(Param.GetNull());
  EXPECT_TRUE(Param.GetValue().IsEmpty());
}

TEST(ParamDescs, SetValueMakesTheDescriptionNullExactlyForEmptyAndNull) {
  struct Case {
    const char* Name;
    Variant Value;
    bool IsNull;
  };
  // Only an Empty or Null variant makes the description null; a zero and an empty string are
  // values.
  for (const Case& C : {Case{"Empty", Variant(), true}, Case{"Null", Null(), true},
                        Case{"zero", Variant(0), false}, Case{"empty text", Variant(""), false}}) {
    TParamDesc Param;
    // Each case starts from the opposite null state, so the check proves SetValue set it.
    Param.SetNull(!C.IsNull);
    Param.SetValue(C.Value);
    EXPECT_EQ(Param.GetNull(), C.IsNull) << C.Name;
    // The stored value keeps the variant type it was given.
    EXPECT_EQ(Param.GetValue().Type(), C.Value.Type()) << C.Name;
  }
}

} // namespace
