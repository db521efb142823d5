/*
 * Tests how the session's SQL monitor class reports statements and connection events, both to the
 * debug window and to a monitor's OnSQL handler. The fixture names a form, a query and a session
 * backed by a recording driver, and swaps in a debug window service that records each window
 * instead of showing it; the destructor puts the previous service back. MakeMonitor builds a
 * monitor whose handler appends every event to Events. Tests call SQLPrepare and SQLExecute on the
 * class directly and drive the session for connect, transaction and error events.
 */
#include "tests/dacore/RecordingDriver.h"
#include "tests/dacore/TestDAConnection.h"

#include "dataaccess/core/DASQLMonitor.h"
#include "dataaccess/core/DBAccess.h"
#include "framework/base/Component.h"
#include "framework/base/DateTime.h"
#include "framework/data/Params.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TShown {
  std::string Caption;
  std::string Text;
};

// Keeps the caption and text of each window request so a test can count what would have been shown
// and check it.
class TRecordingDebugWindow : public TDebugWindowService {
public:
  void ShowDebugWindow(const std::string& Caption, const std::string& Text) override {
    Shown.push_back({Caption, Text});
  }
  std::vector<TShown> Shown;
};

// What one OnSQL call delivered: the sender's object, the error code, the text and the trace flag.
struct TEvent {
  TPersistent* Sender;
  int ErrorCode; // of an EDAError the event is about; 0 for none
  std::string Text;
  TOraTraceFlag Flag;
};

// Formats a pointer as 16 zero-padded upper-case hex digits, e.g. 0x1A gives "000000000000001A".
// This is the form the handled texts are expected to carry after "$".
std::string Address(const void* Object) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%016llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(Object)));
  return Text;
}

// Form1 owns the statement Query1, which runs on the connection Session1
// (scott@orcl). No monitor exists unless a test makes one.
class SQLMonitorTest : public ::testing::Test {
protected:
  // Parameter A (Integer, input, 5) is what the ":A (Integer,IN) = 5" lines below come from.
  // SetDebugWindowService returns the service it replaces, which is kept for the destructor.
  SQLMonitorTest() {
    Form.SetName("Form1");
    Query->SetName("Query1");
    Session.SetName("Session1");
    Session.SetLoginPrompt(false);
    Session.SetUsername("scott");
    Session.SetServer("orcl");
    Query->SetConnection(&Session);
    Params.CreateParam(ftInteger, "A", ptInput)->SetAsInteger(5);
    Previous = SetDebugWindowService(&Window);
  }
  ~SQLMonitorTest() override { SetDebugWindowService(Previous); }

  // Every test goes through the class the session answers, not a monitor instance, so the calls
  // work even when no monitor exists.
  const TDASQLMonitorClass& Class() const { return Session.SQLMonitorClass(); }

  // A monitor that records its events.
  std::unique_ptr<TDASQLMonitor> MakeMonitor() {
    // The monitor has no owner. The handler takes the error code only when the sender's error is
    // an EDAError, and 0 otherwise.
    auto Monitor = std::make_unique<TDASQLMonitor>(nullptr);
    Monitor->OnSQL = [this](const TSQLEventSender& Sender, const std::string& Text, TOraTraceFlag Flag) {
      const auto* Error = dynamic_cast<const EDAError*>(Sender.Error);
      Events.push_back({Sender.Object, Error ? Error->ErrorCode() : 0, Text, Flag});
    };
    return Monitor;
  }

  std::shared_ptr<TRecordingDriver> Driver = std::make_shared<TRecordingDriver>();
  TTestConnection Session{Driver};
  TComponent Form{nullptr};
  TTestStatement* Query = new TTestStatement(&Form);
  TParams Params;
  TRecordingDebugWindow Window;
  TDebugWindowService* Previous = nullptr;
  std::vector<TEvent> Events;
};

// The first execute shows nothing because Debug is off. After Debug is set, the AutoPrepared
// prepare is skipped, so four windows follow. The prepare text is trimmed, and an execute's text
// gets its parameter lines after "\r\n". A component with no owner is captioned with its own name
// only.
TEST_F(SQLMonitorTest, WithoutAMonitorOnlyDebugComponentsShowTheirStatements) {
  Class().SQLExecute(Query, "SELECT 1", "", nullptr);
  EXPECT_TRUE(Window.Shown.empty());

  Query->SetDebug(true);
  Class().SQLPrepare(Query, "  SELECT 1\r\n", false, nullptr);
  Class().SQLPrepare(Query, "SELECT 1", true, nullptr); // part of an execute
  Class().SQLExecute(Query, "UPDATE T SET A = :A", "", &Params);
  Class().SQLExecute(Query, "SELECT 1", "Refresh", nullptr);
  TTestStatement Unowned;
  Unowned.SetName("Query2");
  Unowned.SetDebug(true);
  Class().SQLExecute(&Unowned, "SELECT 2", "", nullptr);

  ASSERT_EQ(Window.Shown.size(), 4u);
  EXPECT_EQ(Window.Shown[0].Caption, "DataAccess Debug: Form1.Query1  [Prepare]");
  EXPECT_EQ(Window.Shown[0].Text, "SELECT 1");
  EXPECT_EQ(Window.Shown[1].Caption, "DataAccess Debug: Form1.Query1  [Execute]");
  EXPECT_EQ(Window.Shown[1].Text, "UPDATE T SET A = :A\r\n:A (Integer,IN) = 5 \r\n");
  EXPECT_EQ(Window.Shown[2].Caption, "DataAccess Debug: Form1.Query1  [Refresh]");
  EXPECT_EQ(Window.Shown[3].Caption, "DataAccess Debug: Query2  [Execute]");
}

// Only a monitor made while none is global becomes global. Destroying it leaves no global monitor,
// even though Second still lives, until a new one is made after all are gone.
TEST_F(SQLMonitorTest, TheFirstMonitorIsTheGlobalOneUntilItIsDestroyed) {
  EXPECT_EQ(Class().GetMonitor(), nullptr);
  auto First = MakeMonitor();
  auto Second = MakeMonitor();
  EXPECT_EQ(Class().GetMonitor(), First.get());
  First.reset();
  EXPECT_EQ(Class().GetMonitor(), nullptr) << "a later monitor never becomes global";
  Class().SQLExecute(Query, "SELECT 1", "", nullptr);
  EXPECT_TRUE(Events.empty());
  Second.reset();
  auto Third = MakeMonitor();
  EXPECT_EQ(Class().GetMonitor(), Third.get());
}

// Each case must raise exactly one event. That is checked against the defaults above: active,
// dialog, SQL monitor and custom options, and no trace flags.
TEST_F(SQLMonitorTest, EachEventHasItsTextFlagAndSender) {
  auto Monitor = MakeMonitor();
  EXPECT_TRUE(Monitor->Active());
  EXPECT_EQ(Monitor->Options(), TMonitorOptions(moDialog | moSQLMonitor | moCustom));
  EXPECT_EQ(Monitor->TraceFlags(), 0);
  struct Case {
    const char* Name;
    std::function<void()> Run;
    std::string Text;
    TOraTraceFlag Flag;
    TPersistent* Sender;
    int ErrorCode = 0;
  };
  const std::vector<Case> Cases = {
      {"prepare", [&] { Class().SQLPrepare(Query, " SELECT 1 ", false, nullptr); }, "SQL Prepare: SELECT 1",
       tfPrepare, Query},
      {"execute with parameters", [&] { Class().SQLExecute(Query, "UPDATE T SET A = :A", "", &Params); },
       "SQL Execute: UPDATE T SET A = :A\r\n:A (Integer,IN) = 5", tfExecute, Query},
      {"refresh", [&] { Class().SQLExecute(Query, "SELECT 1", "Refresh", nullptr); },
       "SQL Execute [Refresh]: SELECT 1", tfExecute, Query},
      {"connect", [&] { Session.Connect(); }, "Connect: scott@orcl", tfConnect, &Session},
      {"commit",
       [&] {
         // The single-event check also shows that StartTransaction raises no event of its own;
         // only the Commit is reported.
         Session.StartTransaction();
         Session.Commit();
       },
       "Commit: scott@orcl", tfTransact, &Session},
      {"rollback",
       [&] {
         Session.StartTransaction();
         Session.Rollback();
       },
       "Rollback: scott@orcl", tfTransact, &Session},
      {"error",
       [&] {
         EDAError E(942, "ORA-00942: table or view does not exist");
         bool Fail = true;
         // The error event carries no sender object but does carry the EDAError's code, 942.
         Session.DoError(E, Fail);
       },
       "Error: ORA-00942: table or view does not exist", tfError, nullptr, 942},
      {"disconnect", [&] { Session.Disconnect(); }, "Disconnect: scott@orcl", tfConnect, &Session},
  };
  // Events is cleared before each case so the count covers that case alone. Unlike the window
  // text, the event text drops the parameter line's trailing blank and line break.
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    Events.clear();
    Each.Run();
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].Text, Each.Text);
    EXPECT_EQ(Events[0].Flag, Each.Flag);
    EXPECT_EQ(Events[0].Sender, Each.Sender);
    EXPECT_EQ(Events[0].ErrorCode, Each.ErrorCode);
  }

  Events.clear();
  // Once the monitor is inactive, even a Debug component opens no window.
  Monitor->SetActive(false);
  Query->SetDebug(true);
  Class().SQLExecute(Query, "SELECT 1", "", nullptr);
  Session.Connect();
  EXPECT_TRUE(Events.empty()) << "an inactive monitor reports nothing";
  EXPECT_TRUE(Window.Shown.empty());
}

// With moHandled, each event names its component and connection as "Name$address". For statements
// the names go before the colon; for connection events they go after the text.
TEST_F(SQLMonitorTest, HandledEventsNameTheComponentAndItsConnection) {
  auto Monitor = MakeMonitor();
  Monitor->SetOptions(moHandled);
  Class().SQLExecute(Query, "SELECT 1", "Refresh", nullptr);
  Session.Connect();
  ASSERT_EQ(Events.size(), 2u);
  EXPECT_EQ(Events[0].Text, "SQL Execute [Refresh] [Query1$" + Address(Query) + "; Session1$" +
                                Address(&Session) + "]: SELECT 1");
  EXPECT_EQ(Events[1].Text, "Connect: scott@orcl [Session1$" + Address(&Session) + "]");
}

// A window appears only with moDialog. With moCustom only Debug components show one; without it
// every component does, except a prepare done within an execute. OnSQL is called in every case.
TEST_F(SQLMonitorTest, TheOptionsDecideWhichStatementsOpenTheDebugWindow) {
  struct Case {
    const char* Name;
    TMonitorOptions Options;
    bool Debug;
    bool AutoPrepared;
    bool Shown;
  };
  const std::vector<Case> Cases = {
      {"custom: a component without Debug", moDialog | moCustom, false, false, false},
      {"custom: a component with Debug", moDialog | moCustom, true, false, true},
      {"not custom: every component", moDialog, false, false, true},
      {"not custom: a prepare within an execute", moDialog, false, true, false},
      {"no dialog", moCustom, true, false, false},
  };
  auto Monitor = MakeMonitor();
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    Window.Shown.clear();
    Events.clear();
    Monitor->SetOptions(Each.Options);
    Query->SetDebug(Each.Debug);
    Class().SQLPrepare(Query, "SELECT 1", Each.AutoPrepared, nullptr);
    EXPECT_EQ(Window.Shown.size(), Each.Shown ? 1u : 0u);
    EXPECT_EQ(Events.size(), 1u) << "the event is reported in any case";
  }
}

// Each line reads ":Name (type,direction) = value \r\n". Strings are quoted with their length,
// memos give their byte count and booleans omit the type. ptResult has no parentheses, and ftDate
// and ftDateTime both read "Date", but only the second is quoted.
TEST_F(SQLMonitorTest, ParameterTextsGiveTypeDirectionAndValue) {
  const TDateTime Day = EncodeDate(2024, 3, 5);
  struct Case {
    TFieldType Type;
    TParamType Direction;
    Variant Value; // Empty: no value
    std::string Line;
  };
  const std::vector<Case> Cases = {
      {ftString, ptInput, "abc", ":P (String[3],IN) = 'abc' \r\n"},
      {ftInteger, ptOutput, Variant(), ":P (Integer,OUT) = <NULL> \r\n"},
      {ftUnknown, ptUnknown, Variant(), ":P (Unknown) = <NULL> \r\n"},
      {ftInteger, ptInputOutput, 42, ":P (Integer,IN/OUT) = 42 \r\n"},
      {ftMemo, ptInput, "hello", ":P (Memo,IN) = <BLOB:5> \r\n"},
      {ftBoolean, ptInput, true, ":P (IN) = <BOOLEAN> \r\n"},
      {ftSmallint, ptResult, static_cast<std::int16_t>(7), ":P = 7 \r\n"},
      {ftDate, ptInput, Day, ":P (Date,IN) = " + DateTimeToStr(Day) + " \r\n"},
      {ftDateTime, ptInput, Day, ":P (Date,IN) = '" + DateTimeToStr(Day) + "' \r\n"},
  };
  TParams All;
  std::string Expected;
  for (const Case& Each : Cases) {
    TParams One;
    // The same parameter goes into One and into All, so All's text must equal the single lines
    // joined in order.
    for (TParams* Target : {&One, &All}) {
      TParam* Param = Target->CreateParam(Each.Type, "P", Each.Direction);
      if (!VarIsClear(Each.Value)) Param->SetValue(Each.Value);
    }
    EXPECT_EQ(Class().GetParamsText(&One), Each.Line);
    Expected += Each.Line;
  }
  EXPECT_EQ(Class().GetParamsText(&All), Expected) << "one line per parameter, in order";
  // Without a parameter list the text is empty.
  EXPECT_EQ(Class().GetParamsText(nullptr), "");
}

} // namespace
