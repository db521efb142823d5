#include "dataaccess/core/DBAccess.h"
#include "framework/base/Screen.h"
#include "framework/win/MainThread.h"
#include "framework/win/System.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// Time moves only when a test says so; the SQL-wait timer runs when the
// main-thread queue is processed.
class WaitCursorTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The clock goes on from the real one, so that a wait left by an earlier
    // test ends when time moves.
    Now = GetTickCount64();
    SetTickSource([this] { return Now; });
    EndEveryWait();
  }

  void TearDown() override {
    SetChangeCursor(true);
    EndEveryWait();
    SetTickSource(nullptr);
  }

  void Advance(std::uint64_t Ms) {
    Now += Ms;
    ProcessMainThreadQueue();
  }

  void EndEveryWait() {
    Advance(1000);
    for (int i = 0; i < 100 && Screen().Cursor() != crDefault; ++i)
      SetCursor(crDefault);
    ASSERT_EQ(Screen().Cursor(), crDefault);
  }

  std::uint64_t Now = 0;
};

// One step of a script: "L" starts a long wait, "S" asks for the SQL-wait
// cursor, "0" stops, "?" is a kind the routine does not know, "+<ms>" lets
// time pass; then the screen shows Cursor.
struct TStep {
  std::string Action;
  int Cursor;
};

struct TScript {
  const char* Name;
  std::vector<TStep> Steps;
};

TEST_F(WaitCursorTest, ScriptsOfWaits) {
  const std::vector<TScript> Scripts = {
      {"nested long waits", {{"L", crLongWait}, {"L", crLongWait}, {"0", crLongWait}, {"0", crDefault}}},
      {"a stop without a wait", {{"0", crDefault}}},
      {"an unknown kind", {{"L", crLongWait}, {"?", crLongWait}, {"0", crDefault}}},
      {"an SQL wait stays 30 ms, until the timer's next round",
       {{"S", crSQLWait}, {"+30", crSQLWait}, {"+30", crDefault}}},
      {"a new SQL-wait request starts the 30 ms again",
       {{"S", crSQLWait},
        {"+20", crSQLWait},
        {"S", crSQLWait},
        {"+10", crSQLWait},
        {"+20", crSQLWait},
        {"+10", crDefault}}},
      {"an SQL wait inside a long wait goes back to the long wait",
       {{"L", crLongWait}, {"S", crSQLWait}, {"+60", crLongWait}, {"0", crDefault}}},
      {"a stop during an SQL wait ends the long wait with the SQL wait",
       {{"L", crLongWait}, {"S", crSQLWait}, {"0", crLongWait}, {"+60", crDefault}}},
  };
  for (const TScript& Script : Scripts) {
    SCOPED_TRACE(Script.Name);
    for (const TStep& Step : Script.Steps) {
      if (Step.Action == "L")
        SetCursor(crLongWait);
      else if (Step.Action == "S")
        SetCursor(crSQLWait);
      else if (Step.Action == "0")
        SetCursor(crDefault);
      else if (Step.Action == "?")
        SetCursor(crHourGlass);
      else
        Advance(std::stoul(Step.Action.substr(1)));
      EXPECT_EQ(Screen().Cursor(), Step.Cursor) << "after " << Step.Action;
    }
    EndEveryWait();
  }
}

TEST_F(WaitCursorTest, TheCursorStaysWhenChangeCursorIsOffOrTheCallerIsNotTheMainThread) {
  SetChangeCursor(false);
  SetCursor(crLongWait);
  SetCursor(crSQLWait);
  EXPECT_EQ(Screen().Cursor(), crDefault);

  SetChangeCursor(true);
  std::thread Worker([] {
    SetCursor(crLongWait);
    SetCursor(crSQLWait);
  });
  Worker.join();
  EXPECT_EQ(Screen().Cursor(), crDefault);
  SetCursor(crLongWait);
  SetCursor(crDefault);
  EXPECT_EQ(Screen().Cursor(), crDefault) << "the ignored waits were not counted";
}

} // namespace
