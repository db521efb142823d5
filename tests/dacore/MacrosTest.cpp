/*
 * Tests of TMacros: scanning SQL for names after the macro char, expanding references to their
 * values, resending an owner's text when a macro changes, comparing two collections, and reading
 * macros from binary data in two layouts. TSQLOwner plays the SQL component; its macros call
 * AssignSQL on it, and it keeps each expanded text in Sent, so a test can count the sends that its
 * changes cause. StateOf and NamesIn flatten a collection into name, value and activity in
 * collection order, so gtest can compare and print it.
 */
#include "dataaccess/core/CRParser.h"
#include "dataaccess/core/DBAccess.h"

#include "framework/base/Component.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Streams.h"
#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The SQL component as its macros see it: every change of a macro makes it
// send its text, expanded, to the driver command (here: to Sent).
class TSQLOwner : public TComponent, public TMacrosOwner {
public:
  // Sent is cleared after the scan, so a test counts only the sends caused by its own changes,
  // whatever the scan itself sent.
  explicit TSQLOwner(std::string Text) : TComponent(nullptr), SQL(std::move(Text)) {
    // This name is the prefix that owned macros put on their errors, as in "Query1: Macro X not
    // found".
    SetName("Query1");
    Macros.Scan(SQL);
    Sent.clear();
  }

  // A copy is expanded so SQL keeps its references and can be expanded again after the next
  // change.
  void AssignSQL() override {
    std::string Text = SQL;
    Macros.Expand(Text);
    Sent.push_back(Text);
  }

  std::string SQL;
  // Passing the owner is what routes every change back to AssignSQL; a default-constructed TMacros
  // has no owner, and its errors carry no name prefix.
  TMacros Macros{this};
  std::vector<std::string> Sent;
};

// The defaulted == lets EXPECT_EQ compare whole states, and the << below prints them in failure
// messages, marking inactive macros.
struct TMacroState {
  std::string Name;
  std::string Value;
  bool Active;
  bool operator==(const TMacroState&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TMacroState& M) {
  return Out << M.Name << "=«" << M.Value << "»" << (M.Active ? "" : " (inactive)");
}

// Walks by index, so comparing two results checks the order of the macros as well as their
// contents.
std::vector<TMacroState> StateOf(const TMacros& Macros) {
  std::vector<TMacroState> Result;
  for (int i = 0; i < Macros.Count(); ++i)
    Result.push_back({Macros[i]->Name(), Macros[i]->Value(), Macros[i]->Active()});
  return Result;
}

// Uses a fresh collection on every call, so no earlier scan leaves macros behind.
std::vector<std::string> NamesIn(const std::string& SQL) {
  TMacros Macros;
  Macros.Scan(SQL);
  std::vector<std::string> Names;
  for (const TMacroState& Macro : StateOf(Macros))
    Names.push_back(Macro.Name);
  return Names;
}

// A dialect with a keyword and a "--" line comment, as the Oracle lexer has.
class TDialect : public TParser {
public:
  explicit TDialect(const char* Text) : TParser(Text) {
    // "WHERE" becomes a keyword, and "(" and ")" become symbols; the test below shows a keyword
    // spelled after the macro char still names a macro.
    static const char* const Table[] = {"WHERE", "(", ")"};
    SetLexems(Table, static_cast<int>(std::size(Table)));
    LineComment = "--";
  }
};

// --- Scan -------------------------------------------------------------------------

TEST(MacrosScan, NamesAfterMacroCharBecomeMacrosInOrderOfFirstAppearance) {
  struct Case {
    const char* SQL;
    std::vector<std::string> Names;
  };
  // "&T, &t" gives one macro, spelled as it first appears. A char followed by a blank, a digit or
  // a quote names nothing, and neither does a trailing char. Text in literals and in comments is
  // skipped. "&(" is no name, and a leading underscore starts one.
  const Case Cases[] = {
      {"SELECT * FROM &T WHERE &W", {"T", "W"}},
      {"SELECT &Cols FROM &T, &t WHERE &cols > 0", {"Cols", "T"}},
      {"SELECT &A&B FROM dual", {"A", "B"}},
      {"SELECT a & b, 1 &2, 'x'&'y' FROM dual", {}},
      {"SELECT 'A&B', '&'T /* &C */ FROM dual // &D", {}},
      {"SELECT &( FROM &_x", {"_x"}},
      {"SELECT * FROM dual &", {}},
  };
  for (const Case& Each : Cases)
    EXPECT_EQ(NamesIn(Each.SQL), Each.Names) << Each.SQL;
}

TEST(MacrosScan, RescanKeepsTheMacrosThatStayAndDropsTheOthers) {
  TMacros Macros;
  Macros.Scan("SELECT * FROM &T WHERE &W");
  Macros.MacroByName("T")->SetValue("EMP");
  Macros.MacroByName("W")->SetValue("X = 1");
  Macros.MacroByName("W")->SetActive(false);

  // T survives, keeping its first spelling and its value even though it is now written "t". W only
  // appears inside a comment, so it is dropped. Cols is new and comes first because it appears
  // first.
  Macros.Scan("SELECT &Cols FROM &t /* &W */");
  EXPECT_EQ(StateOf(Macros), (std::vector<TMacroState>{{"Cols", "", true}, {"T", "EMP", true}}));

  // A text with no references empties the collection.
  Macros.Scan("SELECT * FROM EMP");
  EXPECT_EQ(Macros.Count(), 0);
}

// --- Expand -----------------------------------------------------------------------

TEST(MacrosExpand, ReferencesGiveWayToTheirValues) {
  TMacros Macros;
  Macros.Scan("&T &W &E");
  Macros.MacroByName("T")->SetValue("EMP");
  Macros.MacroByName("W")->SetValue("SAL > 10");
  Macros.MacroByName("W")->SetActive(false);

  struct Case {
    const char* Name;
    std::string SQL;
    std::string Expanded;
  };
  // A stray char is removed even before a name that has no macro ("&Unknown" becomes "Unknown"),
  // while an unterminated literal shields the rest of the text from expansion.
  const Case Cases[] = {
      {"an inactive reference vanishes, the blank before it stays", "SELECT * FROM &T WHERE &W",
       "SELECT * FROM EMP WHERE "},
      {"every reference to a name, in any case", "SELECT * FROM &T a, &t b", "SELECT * FROM EMP a, EMP b"},
      {"adjacent references", "&T&T", "EMPEMP"},
      {"an empty value", "SELECT * FROM &T&E", "SELECT * FROM EMP"},
      {"literals and comments stay as they are", "SELECT 'A&T', \"&T\" /* &T */ FROM x // &T",
       "SELECT 'A&T', \"&T\" /* &T */ FROM x // &T"},
      {"a stray MacroChar goes, what follows it stays", "SELECT a & b, 1 &2, &Unknown, &'s'",
       "SELECT a  b, 1 2, Unknown, 's'"},
      {"a text ending in MacroChar", "SELECT &", "SELECT "},
      {"an unterminated literal", "SELECT &T, 'open &T", "SELECT EMP, 'open &T"},
      {"UTF-8 text", "SELECT 'ação' FROM &T -- ç", "SELECT 'ação' FROM EMP -- ç"},
  };
  for (const Case& Each : Cases) {
    std::string SQL = Each.SQL;
    Macros.Expand(SQL);
    EXPECT_EQ(SQL, Each.Expanded) << Each.Name;
  }
}

// The macro char is process-wide. The guard restores '&' when the test leaves, including when
// ASSERT_EQ returns early, so later tests see the default; under '%' the "a & b" is plain text.
TEST(MacrosExpand, FollowsTheProcessMacroChar) {
  struct TMacroCharGuard {
    ~TMacroCharGuard() { SetMacroChar('&'); }
  } Guard;
  SetMacroChar('%');
  TMacros Macros;
  Macros.Scan("SELECT * FROM %T WHERE a & b");
  ASSERT_EQ(Macros.Count(), 1);
  Macros[0]->SetValue("EMP");
  std::string SQL = "SELECT * FROM %T WHERE a & b";
  Macros.Expand(SQL);
  EXPECT_EQ(SQL, "SELECT * FROM EMP WHERE a & b");
}

// The dialect's "--" comment keeps the "&T" after it as written, "&(" loses only its char, and
// MacroByName("WHERE") finds the macro that was scanned as "Where".
TEST(MacrosExpand, TheParserClassDecidesWhatIsANameAndWhatIsAComment) {
  TMacros Macros;
  Macros.SetParserClass(CreateParser<TDialect>);
  const std::string Text = "SELECT * FROM t &Where -- &T\n&(";
  Macros.Scan(Text);
  EXPECT_EQ(StateOf(Macros), (std::vector<TMacroState>{{"Where", "", true}})) << "keywords keep their case";
  Macros.MacroByName("WHERE")->SetValue("WHERE a = 1");
  std::string SQL = Text;
  Macros.Expand(SQL);
  EXPECT_EQ(SQL, "SELECT * FROM t WHERE a = 1 -- &T\n(");
}

// --- Owner, look-up, comparison ---------------------------------------------------

TEST(MacrosOwner, AChangedMacroResendsTheOwnersText) {
  TSQLOwner Owner("SELECT * FROM &T &W");
  TMacro& T = *Owner.Macros.MacroByName("T");
  TMacro& W = *Owner.Macros.MacroByName("W");

  // The second SetValue with an equal value and the second SetActive(false) send nothing, so there
  // are two sends. The inactive W vanishes from the text but leaves its blank.
  T.SetValue("EMP");
  W.SetActive(false);
  T.SetValue("EMP");
  W.SetActive(false);
  EXPECT_EQ(Owner.Sent, (std::vector<std::string>{"SELECT * FROM EMP ", "SELECT * FROM EMP "}))
      << "once per change, none for an equal value";

  Owner.Sent.clear();
  // Between BeginUpdate and EndUpdate the changes send nothing; EndUpdate sends once, with the
  // final values.
  Owner.Macros.BeginUpdate();
  T.SetValue("DEPT");
  W.SetValue("WHERE 1 = 1");
  W.SetActive(true);
  EXPECT_TRUE(Owner.Sent.empty());
  Owner.Macros.EndUpdate();
  EXPECT_EQ(Owner.Sent, std::vector<std::string>{"SELECT * FROM DEPT WHERE 1 = 1"});
}

// Case folding covers non-ASCII letters ("AÇÃO" finds "Ação"), but accents are not dropped, so
// "Acao" finds nothing.
TEST(MacrosLookup, FindMacroIgnoresCaseAndMacroByNameRaisesForTheOwner) {
  TSQLOwner Owner("SELECT &Ação");
  EXPECT_EQ(Owner.Macros.FindMacro("AÇÃO"), Owner.Macros[0]);
  EXPECT_EQ(Owner.Macros.FindMacro("Acao"), nullptr);
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { Owner.Macros.MacroByName("X"); }), "Query1: Macro X not found");

  TMacros Unowned;
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { Unowned.MacroByName("X"); }), "Macro X not found");
}

// Both directions are checked so that a result cannot depend on which side has the extra macro.
// Names compare case-sensitively here, unlike in FindMacro.
TEST(MacrosCompare, IsEqualComparesNameValueAndActivityPositionByPosition) {
  TMacros Base;
  Base.Scan("&A &B");
  Base[0]->SetValue("1");

  struct Case {
    const char* Name;
    void (*Change)(TMacros&);
    bool Equal;
  };
  const Case Cases[] = {
      {"a copy", [](TMacros&) {}, true},
      {"a name in another case", [](TMacros& M) { M[1]->SetName("b"); }, false},
      {"another value", [](TMacros& M) { M[0]->SetValue("2"); }, false},
      {"inactive", [](TMacros& M) { M[1]->SetActive(false); }, false},
      {"another order", [](TMacros& M) { M[1]->SetIndex(0); }, false},
      {"one more", [](TMacros& M) { M.Add(); }, false},
  };
  for (const Case& Each : Cases) {
    TMacros Copy;
    Copy.Assign(&Base);
    Each.Change(Copy);
    EXPECT_EQ(Base.IsEqual(Copy), Each.Equal) << Each.Name;
    EXPECT_EQ(Copy.IsEqual(Base), Each.Equal) << Each.Name;
  }
  EXPECT_TRUE(Base.IsEqual(Base));
}

// --- Binary data of old forms -----------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// One byte of name length, then the name, then the value length in two bytes with the low byte
// first, then the value; a 1501-byte value gives 0xDD, 0x05.
Bytes Entry(const std::string& Name, const std::string& Value) {
  Bytes Result{static_cast<std::uint8_t>(Name.size())};
  Result.insert(Result.end(), Name.begin(), Name.end());
  Result.push_back(static_cast<std::uint8_t>(Value.size() & 0xFF));
  Result.push_back(static_cast<std::uint8_t>(Value.size() >> 8));
  Result.insert(Result.end(), Value.begin(), Value.end());
  return Result;
}

// The byte 100 and an entry count come first, then each entry followed by its activity byte;
// Active needs one byte per entry.
Bytes Newer(std::vector<Bytes> Entries, std::vector<std::uint8_t> Active) {
  Bytes Result{100, static_cast<std::uint8_t>(Entries.size())};
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    Result.insert(Result.end(), Entries[i].begin(), Entries[i].end());
    Result.push_back(Active[i]);
  }
  return Result;
}

// A count byte followed by the entries, with no leading byte and no activity bytes.
Bytes Older(std::vector<Bytes> Entries) {
  Bytes Result{static_cast<std::uint8_t>(Entries.size())};
  for (const Bytes& Each : Entries)
    Result.insert(Result.end(), Each.begin(), Each.end());
  return Result;
}

class MacroDataTest : public ::testing::Test {
protected:
  // W is given a value so the malformed-data cases can show it is left as it was.
  MacroDataTest() {
    Owner.Macros.MacroByName("W")->SetValue("before");
    Owner.Sent.clear();
  }

  void Read(const Bytes& Data) {
    TMemoryStream Stream;
    Stream.WriteBuffer(Data.data(), static_cast<std::int64_t>(Data.size()));
    // Rewound after writing so that ReadBinaryData starts at the first byte.
    Stream.SetPosition(0);
    Owner.Macros.ReadBinaryData(Stream);
  }

  TSQLOwner Owner{"SELECT * FROM &T &W"};
};

TEST_F(MacroDataTest, BothLayoutsFillTheMacrosByName) {
  // The entries are matched by name without regard to case, not by position: "w" comes first but
  // fills W, and the collection keeps its scanned order and spelling. W ends inactive, so the
  // single send ends with its blank.
  Read(Newer({Entry("w", "WHERE 1 = 1"), Entry("T", "EMP")}, {0, 1}));
  EXPECT_EQ(StateOf(Owner.Macros),
            (std::vector<TMacroState>{{"T", "EMP", true}, {"W", "WHERE 1 = 1", false}}));
  EXPECT_EQ(Owner.Sent, std::vector<std::string>{"SELECT * FROM EMP "}) << "the text is sent once";

  Owner.Macros.MacroByName("W")->SetActive(false);
  // W keeps the false activity set just before, because the older layout carries no activity.
  Read(Older({Entry("T", "DEPT"), Entry("W", "")}));
  EXPECT_EQ(StateOf(Owner.Macros), (std::vector<TMacroState>{{"T", "DEPT", true}, {"W", "", false}}))
      << "the older layout has no activity";
}

// The value is 999 + 2 + 500 = 1501 bytes. It is cut to its first 999 bytes, so the two-byte
// letter is dropped whole rather than split at byte 1000, and the stored length still lets the
// reader skip to W's entry.
TEST_F(MacroDataTest, AValueBeyondTheOldLimitIsCutAndTheNextEntryStillReads) {
  // 999 ASCII bytes and a two-byte letter straddle the limit of 1000.
  const std::string Long = std::string(999, 'x') + "ç" + std::string(500, 'y');
  Read(Newer({Entry("T", Long), Entry("W", "WHERE 1 = 1")}, {1, 1}));
  EXPECT_EQ(Owner.Macros.MacroByName("T")->Value(), std::string(999, 'x'));
  EXPECT_EQ(Owner.Macros.MacroByName("W")->Value(), "WHERE 1 = 1");
}

TEST_F(MacroDataTest, MalformedDataChangesNothing) {
  const Bytes Good = Newer({Entry("T", "EMP"), Entry("W", "WHERE 1 = 1")}, {1, 1});
  struct Case {
    const char* Name;
    Bytes Data;
    std::string Message;
  };
  // Dropping the last two bytes loses W's activity byte and the final byte of its value; 0xFF 0xFF
  // claims 65535 value bytes when only one follows. Even the good first entry T is not kept when a
  // later entry fails.
  const Case Cases[] = {
      {"empty", {}, "Query1: Invalid macro data"},
      {"cut in the last entry", Bytes(Good.begin(), Good.end() - 2), "Query1: Invalid macro data"},
      {"a value longer than the data", Newer({Entry("T", "EMP"), {1, 'W', 0xFF, 0xFF, 'a'}}, {1, 1}),
       "Query1: Invalid macro data"},
      {"an activity byte that is no Boolean", Newer({Entry("T", "EMP"), Entry("W", "")}, {1, 2}),
       "Query1: Invalid macro data"},
      {"a name the text does not hold", Newer({Entry("T", "EMP"), Entry("Z", "")}, {1, 1}),
       "Query1: Macro Z not found"},
  };
  for (const Case& Each : Cases) {
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { Read(Each.Data); }), Each.Message) << Each.Name;
    EXPECT_EQ(StateOf(Owner.Macros), (std::vector<TMacroState>{{"T", "", true}, {"W", "before", true}}))
        << Each.Name;
    EXPECT_TRUE(Owner.Sent.empty()) << Each.Name;
  }
}

} // namespace
