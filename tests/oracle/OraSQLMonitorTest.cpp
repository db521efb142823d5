// TOraSQLMonitor: the lines that list Oracle parameters with their types and
// values, the family's caption and the savepoint events.

#include "dataaccess/oracle/OraSQLMonitor.h"

#include "dataaccess/core/DBAccess.h"
#include "dataaccess/oracle/OraParams.h"
#include "framework/base/DateTime.h"
#include "tests/oracle/OCISessionFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// LineOf builds a list with one parameter named P, of unknown type and direction, lets the case
// set it up, and returns the monitor's text for that list. That is why every expected line in the
// cases below starts with ":P".
std::string LineOf(const std::function<void(TOraParam&)>& Setup) {
  TOraParams Params;
  // The static cast assumes that a TOraParams list creates TOraParam items. CreateParam's own
  // return type is the framework parameter.
  auto* Param = static_cast<TOraParam*>(Params.CreateParam(ftUnknown, "P", ptUnknown));
  Setup(*Param);
  return TOraSQLMonitor::MonitorClass().GetParamsText(&Params);
}

TEST(OraSQLMonitorTest, ParameterLines) {
  // One fixed moment feeds both date cases. A ftDate value is expected unquoted, as DateTimeToStr
  // gives it; a value set through SetAsDateTime is expected quoted, in Variant's string form, and
  // still typed Date.
  const TDateTime Moment = EncodeDateTime(2024, 5, 6, 7, 8, 9, 0);
  const struct {
    const char* Name;
    std::function<void(TOraParam&)> Setup;
    std::string Line;
  } Cases[] = {
      {"three-letter input string",
       [](TOraParam& P) {
         // The bracketed size comes from the value: "abc" gives String[3]. The ptInput direction
         // adds ",IN" after the type.
         P.SetParamType(ptInput);
         P.SetAsString("abc");
       },
       ":P (String[3],IN) = 'abc' \r\n"},
      {"null integer output",
       [](TOraParam& P) {
         P.SetDataType(ftInteger);
         P.SetParamType(ptOutput);
       },
       ":P (Integer,OUT) = <NULL> \r\n"},
      {"unknown type and direction", [](TOraParam&) {}, ":P (Unknown) = <NULL> \r\n"},
      {"fixed char in and out",
       [](TOraParam& P) {
         P.SetDataType(ftFixedChar);
         P.SetParamType(ptInputOutput);
         // The trailing space is kept, both in the quoted value and in the size: FixedChar[3].
         P.SetValue("ab ");
       },
       ":P (FixedChar[3],IN/OUT) = 'ab ' \r\n"},
      {"string array with a size",
       [](TOraParam& P) {
         P.SetDataType(ftString);
         P.SetSize(10);
         // A length turns the value into an array count, <ARRAY[3]>. The size of 10 still shows in
         // the type.
         P.SetLength(3);
       },
       ":P (String[10]) = <ARRAY[3]> \r\n"},
      {"string array without a size",
       [](TOraParam& P) {
         P.SetDataType(ftString);
         P.SetLength(2);
       },
       ":P (String) = <ARRAY[2]> \r\n"},
      {"string array of one element",
       [](TOraParam& P) {
         P.SetDataType(ftString);
         // A variant array value reads as an array of its own element count even though SetLength
         // is never called.
         P.SetValue(VarArrayOf({"a"}, 1));
       },
       ":P (String) = <ARRAY[1]> \r\n"},
      {"PL/SQL table",
       [](TOraParam& P) {
         P.SetDataType(ftInteger);
         // SetTable makes the same kind of length read as <PL/SQL TABLE[4]> instead of <ARRAY[4]>.
         P.SetTable(true);
         P.SetLength(4);
       },
       ":P (Integer) = <PL/SQL TABLE[4]> \r\n"},
      {"date", [&](TOraParam& P) { P.SetDataType(ftDate), P.SetValue(Moment); },
       ":P (Date) = " + DateTimeToStr(Moment) + " \r\n"},
      {"date-time", [&](TOraParam& P) { P.SetAsDateTime(Moment); },
       ":P (Date) = '" + Variant(Moment).AsString() + "' \r\n"},
      {"memo", [](TOraParam& P) { P.SetDataType(ftMemo), P.SetValue("12345"); }, ":P (Memo) = <BLOB:5> \r\n"},
      {"blob", [](TOraParam& P) { P.AsBlob()->SetAsString("xy"); }, ":P (Blob) = <BLOB:2> \r\n"},
      {"CLOB", [](TOraParam& P) { P.SetDataType(ftOraClob), P.SetValue("four"); },
       ":P (CLOB) = <LOB:4> \r\n"},
      {"empty BLOB", [](TOraParam& P) { P.SetDataType(ftOraBlob); }, ":P (BLOB) = <NULL> \r\n"},
      {"cursor",
       [](TOraParam& P) {
         auto* Cursor = new TOraCursor;
         P.SetDataType(ftCursor);
         P.SetValueObject(Cursor);
         // The cursor is released only after the parameter has been given it, so the test drops
         // its own hold on the cursor once the parameter holds it.
         Cursor->Release();
       },
       ":P (Cursor) = <CURSOR> \r\n"},
      {"Boolean", [](TOraParam& P) { P.SetAsBoolean(true); }, ":P = <BOOLEAN> \r\n"},
      {"small integer", [](TOraParam& P) { P.SetDataType(ftSmallint), P.SetValue(7); }, ":P = 7 \r\n"},
      {"object without a type", [](TOraParam& P) { P.AsObject(); }, ":P (Object:unknown) = <NULL> \r\n"},
      {"label", [](TOraParam& P) { P.SetDataType(ftLabel), P.SetParamType(ptInput); },
       ":P (Label,IN) = <NULL> \r\n"},
  };
  // The case name goes into the failure message, so a mismatch shows which setup produced it.
  for (const auto& Case : Cases)
    EXPECT_EQ(LineOf(Case.Setup), Case.Line) << Case.Name;
}

// Each parameter gets its own line, in creation order. An output string with no value shows
// String[0]. A plain TParams list is accepted too and is formatted the same way.
TEST(OraSQLMonitorTest, EveryParameterHasItsLine) {
  TOraParams Params;
  Params.CreateParam(ftInteger, "A", ptInput)->SetAsInteger(1);
  Params.CreateParam(ftString, "B", ptOutput);
  EXPECT_EQ(TOraSQLMonitor::MonitorClass().GetParamsText(&Params),
            ":A (Integer,IN) = 1 \r\n:B (String[0],OUT) = <NULL> \r\n");
  TParams Plain;
  Plain.CreateParam(ftString, "C", ptInput)->SetAsString("x");
  EXPECT_EQ(TOraSQLMonitor::MonitorClass().GetParamsText(&Plain), ":C (String[1],IN) = 'x' \r\n")
      << "a framework parameter reads as a scalar one";
}

TEST(OraSQLMonitorTest, TheFamilyCaption) {
  EXPECT_EQ(TOraSQLMonitor::MonitorClass().GetCaption(), "KLEM");
}

// --- Savepoint events -------------------------------------------------------------

struct TEvent {
  // One recorded OnSQL call: the sender's object, the traced text and its flag.
  TPersistent* Sender;
  std::string Text;
  TOraTraceFlag Flag;
};

class OraSQLMonitorEventTest : public ::testing::Test {
protected:
  // The username and server make up the "escola@quadrivio" suffix of every traced text. The name
  // shows up in the handle text once moHandled is set.
  OraSQLMonitorEventTest() {
    Session.SetName("Session1");
    Session.SetUsername("escola");
    Session.SetServer("quadrivio");
  }

  std::unique_ptr<TOraSQLMonitor> MakeMonitor() {
    auto Monitor = std::make_unique<TOraSQLMonitor>(nullptr);
    // Every call the monitor hears is appended to Events, so the tests can count the calls and
    // inspect each one in order.
    Monitor->OnSQL = [this](const TSQLEventSender& Sender, const std::string& Text, TOraTraceFlag Flag) {
      Events.push_back({Sender.Object, Text, Flag});
    };
    return Monitor;
  }

  void Trace() {
    // These are calls on the monitor class, not on an instance. Which monitors record them depends
    // on which monitors exist and are active at that moment.
    TOraSQLMonitor::MonitorClass().Savepoint(&Session, "SP1");
    TOraSQLMonitor::MonitorClass().RollbackToSavepoint(&Session, "SP1");
  }

  // Session is never connected; only its name, username and server are read.
  TCustomDAConnection Session{nullptr};
  std::vector<TEvent> Events;
};

TEST_F(OraSQLMonitorEventTest, SavepointsAreTracedAsTransactionEvents) {
  auto Monitor = MakeMonitor();
  Trace();
  ASSERT_EQ(Events.size(), 2u);
  EXPECT_EQ(Events[0].Text, "Savepoint SP1: escola@quadrivio");
  EXPECT_EQ(Events[1].Text, "Rollback to savepoint SP1: escola@quadrivio");
  for (const TEvent& Event : Events) {
    EXPECT_EQ(Event.Sender, &Session);
    EXPECT_EQ(Event.Flag, tfTransact);
  }

  Events.clear();
  // With moHandled the text gains GetObjectHandles(&Session), which contains " [Session1$" after
  // the plain savepoint text.
  Monitor->SetOptions(Monitor->Options() | moHandled);
  TOraSQLMonitor::MonitorClass().Savepoint(&Session, "SP2");
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_EQ(Events[0].Text, "Savepoint SP2: escola@quadrivio" + Monitor->GetObjectHandles(&Session));
  EXPECT_NE(Events[0].Text.find(" [Session1$"), std::string::npos);
}

TEST_F(OraSQLMonitorEventTest, NothingIsTracedWithoutAnActiveMonitor) {
  // No monitor exists yet, so nothing is recorded.
  Trace();
  EXPECT_TRUE(Events.empty());
  auto Monitor = MakeMonitor();
  // A monitor that exists but is inactive records nothing either.
  Monitor->SetActive(false);
  Trace();
  EXPECT_TRUE(Events.empty());
}

// --- Value objects of the server --------------------------------------------------

class OraSQLMonitorSessionTest : public OCISessionTest {
protected:
  void SetUp() override {
    OCISessionTest::SetUp();
    // The connected OCI connection is kept for Line and for the statements each test runs.
    FConnection = &Connected();
  }

  // Line binds the given value object to an input parameter named V and then calls Release on it.
  // Each caller therefore hands over a freshly made object and does not use it again.
  std::string Line(TFieldType Type, TSharedObject* Value) {
    TOraParams Params;
    auto* Param = static_cast<TOraParam*>(Params.CreateParam(Type, "V", ptInput));
    Param->SetValueObject(Value);
    Value->Release();
    return TOraSQLMonitor::MonitorClass().GetParamsText(&Params);
  }

  TOCIConnection* FConnection = nullptr;
};

// Each object value names its type. Each collection shows the size set by SetSize, 3 for the
// varray and 2 for the nested table. The ref is built from the type alone, with no AllocObject
// call, and still names ADDR_T.
TEST_F(OraSQLMonitorSessionTest, ObjectsNameTheirTypeAndCollectionsCountTheirElements) {
  Exec(*FConnection, "CREATE TYPE ADDR_T AS OBJECT (STREET VARCHAR2(10))");
  Exec(*FConnection, "CREATE TYPE PHONES_T AS VARRAY(10) OF VARCHAR2(20)");
  Exec(*FConnection, "CREATE TYPE NUMS_T AS TABLE OF NUMBER(9)");
  TReleased<TOraType> Address(GetOraType(FConnection->GetSvcCtx(), "ADDR_T"));
  TReleased<TOraType> Phones(GetOraType(FConnection->GetSvcCtx(), "PHONES_T"));
  TReleased<TOraType> Numbers(GetOraType(FConnection->GetSvcCtx(), "NUMS_T"));

  auto* Object = new TOraObject(Address.Get());
  Object->AllocObject(FConnection->GetSvcCtx(), "ADDR_T");
  EXPECT_EQ(Line(ftADT, Object), ":V (Object:ADDR_T,IN) = <OBJECT of ADDR_T> \r\n");

  auto* Array = new TOraArray(Phones.Get());
  Array->AllocObject(FConnection->GetSvcCtx(), "PHONES_T");
  Array->SetSize(3);
  EXPECT_EQ(Line(ftArray, Array), ":V (Array:PHONES_T,IN) = <VARRAY[3]> \r\n");

  auto* Table = new TOraNestTable(Numbers.Get());
  Table->AllocObject(FConnection->GetSvcCtx(), "NUMS_T");
  Table->SetSize(2);
  EXPECT_EQ(Line(ftDataSet, Table), ":V (Table:NUMS_T,IN) = <TABLE[2]> \r\n");

  auto* Ref = new TOraRef(Address.Get());
  EXPECT_EQ(Line(ftReference, Ref), ":V (Ref:ADDR_T,IN) = <REF of ADDR_T> \r\n");
}

TEST_F(OraSQLMonitorSessionTest, AFileShowsItsDirectoryAndName) {
  const std::filesystem::path Files = FFolder / "files";
  std::filesystem::create_directories(Files);
  std::ofstream(Files / "a.txt") << "first file";
  // The server directory DOCS points at a real folder holding a.txt, so BFILENAME can refer to an
  // existing file.
  Exec(*FConnection, "CREATE DIRECTORY DOCS AS '" + Files.string() + "'");
  Exec(*FConnection, "CREATE TABLE FILES (F BFILE)");
  Exec(*FConnection, "INSERT INTO FILES VALUES (BFILENAME('DOCS', 'a.txt'))");
  auto* File = new TOraFile(FConnection->GetSvcCtx());
  // The single row's BFILE locator is read into File with the BFILE type code. The expected line
  // then shows the directory and file name as they were given to BFILENAME.
  FetchLob(*FConnection, "SELECT F FROM FILES", *File, SQLT_BFILEE);
  EXPECT_EQ(Line(ftBFile, File), ":V (BFile,IN) = <BFileName('DOCS' ,'a.txt')> \r\n");
}

} // namespace
