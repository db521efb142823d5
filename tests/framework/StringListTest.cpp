/*
 * Tests TStringList: splitting and joining text through SetText and Text, edits by index with
 * bounds checks, and case-insensitive IndexOf. It also covers Assign from other TPersistent
 * objects, and OnChanging and OnChange events, which nested BeginUpdate and EndUpdate calls gather
 * into one pair. LinesOf copies lines into a vector so whole lists compare in one expectation.
 */
#include "framework/base/StringList.h"
#include "framework/base/Lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

Lines LinesOf(const TStrings& strings) {
  Lines lines;
  for (int i = 0; i < strings.Count(); ++i)
    lines.push_back(strings.Strings(i));
  return lines;
}

// A break at the very end closes the last line instead of starting an empty one, so "\n" is one
// empty line and "a\r\n\r\n" two lines.
TEST(StringList, SettingTextSplitsAtEveryKindOfLineBreak) {
  struct Case {
    const char* text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"select 1", {"select 1"}},
      {"select *\nfrom DUAL\n", {"select *", "from DUAL"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\n\r", {"a", ""}}, // "\n\r" is two breaks, not one
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(LinesOf(list), c.lines) << c.text;
  }
}

TEST(StringList, TextEndsEveryLineAndRoundTrips) {
  TStringList list;
  EXPECT_EQ(list.Text(), "");
  list.Add("select SYSDATE,");
  list.Add("");
  list.Add(" from DUAL");
  list.Add("");
  // Text puts "\n" after every line, the last included, so trailing empty lines survive the round
  // trip.
  EXPECT_EQ(list.Text(), "select SYSDATE,\n\n from DUAL\n\n");

  TStringList copy;
  copy.SetText(list.Text());
  EXPECT_EQ(LinesOf(copy), LinesOf(list));
}

TEST(StringList, EditingLines) {
  TStringList list;
  EXPECT_EQ(list.Add("b"), 0);
  list.Insert(0, "a");
  // Inserting at Count appends. Trace: b, then a b, a b d, a b c d, a b c D, and after Delete(0) b
  // c D.
  list.Insert(2, "d");
  list.Insert(2, "c");
  list.SetStrings(3, "D");
  list.Delete(0);
  EXPECT_EQ(LinesOf(list), (Lines{"b", "c", "D"}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, IndexOutOfBoundsRaises) {
  TStringList list;
  list.Add("a");
  try {
    list.Strings(1);
    FAIL() << "no exception";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (1)");
  }
  EXPECT_THROW(list.SetStrings(-1, "x"), EListError);
  EXPECT_THROW(list.Delete(1), EListError);
  // Index 2 is past Count 1; after all four failures the list is unchanged.
  EXPECT_THROW(list.Insert(2, "x"), EListError);
  EXPECT_EQ(LinesOf(list), Lines{"a"});
}

TEST(StringList, IndexOfIgnoresCaseAsTheLocaleDoes) {
  TStringList servers;
  servers.SetText("PRODUCAO\nEscola\nAção\nescola\n");
  // The first match wins: index 1, not 3. "AÇÃO" finding "Ação" shows case folding covers
  // non-ASCII letters too.
  EXPECT_EQ(servers.IndexOf("escola"), 1);
  EXPECT_EQ(servers.IndexOf("AÇÃO"), 2);
  EXPECT_EQ(servers.IndexOf("teste"), -1);
}

TEST(StringList, AssignCopiesLinesOfAnyStringsAndRejectsOtherSources) {
  TStringList source;
  source.SetText("a\nb\n");
  TStringList target;
  target.Add("old");
  target.Assign(&source);
  EXPECT_EQ(LinesOf(target), (Lines{"a", "b"}));

  // AddStrings appends instead of replacing, so 2 plus 2 gives 4.
  target.AddStrings(source);
  EXPECT_EQ(target.Count(), 4);

  // A TPersistent that is not a string list; the error names both classes.
  class TFont : public TPersistent {
  } font;
  try {
    target.Assign(&font);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TFont to a TStringList");
  }
}

// Counts the change events of a list as "<" (changing) and ">" (changed).
struct EventLog {
  explicit EventLog(TStringList& list) {
    // The handlers capture this, so the log must outlive every change made to the list.
    list.OnChanging = [this](TPersistent*) { events += "<"; };
    list.OnChange = [this](TPersistent*) { events += ">"; };
  }
  std::string events;
};

TEST(StringList, EachChangeOutsideAnUpdateIsReported) {
  TStringList list;
  EventLog log(list);
  list.Add("a");
  list.SetStrings(0, "b");
  list.Delete(0);
  list.Clear(); // already empty: no change
  // Add, SetStrings and Delete each give one pair.
  EXPECT_EQ(log.events, "<><><>");
}

TEST(StringList, ChangesInsideNestedUpdatesAreReportedOnceWhenTheOutermostEnds) {
  TStringList list;
  EventLog log(list);
  list.BeginUpdate();
  list.Add("a");
  list.BeginUpdate();
  list.Add("b");
  list.EndUpdate();
  // OnChanging fires at the first change inside the update, OnChange only when the outermost
  // EndUpdate runs.
  EXPECT_EQ(log.events, "<");
  list.Add("c");
  list.EndUpdate();
  EXPECT_EQ(log.events, "<>");

  log.events.clear();
  list.BeginUpdate();
  list.EndUpdate();
  EXPECT_EQ(log.events, "") << "an update without changes reports nothing";
}

TEST(StringList, WholeTextOperationsReportOneChange) {
  TStringList list;
  EventLog log(list);
  list.SetText("select *\nfrom SETOR\nwhere 1 = 1\n");
  // Setting three lines reports one pair, not one per line; setting empty text on an empty list
  // reports nothing.
  EXPECT_EQ(log.events, "<>");

  TStringList other;
  other.SetText("x\ny\n");
  log.events.clear();
  list.Assign(&other);
  EXPECT_EQ(log.events, "<>");

  TStringList empty;
  EventLog emptyLog(empty);
  empty.SetText("");
  EXPECT_EQ(emptyLog.events, "");
}

TEST(StringList, FailingChangeHandlerStillEndsTheUpdate) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TPersistent*) {
    // Only the first call throws; the later Add still reaching OnChange shows SetText ended its
    // update despite the exception.
    if (++changes == 1) throw Exception("handler failed");
  };
  EXPECT_THROW(list.SetText("a\n"), Exception);
  list.Add("b");
  EXPECT_EQ(changes, 2) << "the list must not stay inside an update";
}

} // namespace
