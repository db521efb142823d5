/*
 * Tests the text filter of a loose record source together with the lexer and wildcard matcher it
 * relies on. Each filter case sets the text and the case and partial-compare options on the same
 * ThreeRecords, then reads back one verdict character per record. Other tests cover malformed
 * text, very long or deeply nested text, a failed text leaving the previous filter in force, text
 * set while closed, and the filter function combined with the expression. Brazilian format
 * settings are active for the whole fixture, so dates in filter text read as dd/mm/yyyy.
 */
#include "dataaccess/core/CRParser.h"
#include "dataaccess/core/MemData.h"

#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"
#include "framework/base/Variant.h"
#include "tests/dacore/LooseRecords.h"
#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A record source over three loose record buffers, enough to ask the filter
// about each of them:
//
//   record  NAME   CITY   N     K     D
//     1     ABC    Rio    7.5   3     01/02/2003
//     2     aXc    null   2     null  31/12/1999 10:00
//     3     A*     null   null  null  null
class ThreeRecords : public TLooseRecords {
public:
  // Records are 0-based here, unlike the table above, and any field not written by Put stays null;
  // this is why record 3 has null N, K and D.
  ThreeRecords() {
    OpenWithRecords(3);
    Put(0, "NAME", "ABC");
    Put(0, "CITY", "Rio");
    Put(0, "N", 7.5);
    Put(0, "K", 3);
    Put(0, "D", TDateTime(EncodeDate(2003, 2, 1)));
    Put(1, "NAME", "aXc");
    Put(1, "N", 2.0);
    Put(1, "D", TDateTime(EncodeDateTime(1999, 12, 31, 10, 0, 0, 0)));
    Put(2, "NAME", "A*");
  }

protected:
  // The field order fixes the field numbers that Put looks up by name; each size is the buffer
  // width given for that type.
  void InternalInitFields() override {
    AddField("NAME", dtString, 21);
    AddField("CITY", dtString, 21);
    AddField("N", dtFloat, 8);
    AddField("K", dtInteger, 4);
    AddField("D", dtDate, 8);
  }

private:
  // Resolves the name to a field number on every call, then writes the variant into that record's
  // buffer.
  void Put(int Record, const char* Field, const Variant& Value) {
    PutFieldAsVariant(FieldByName(Field)->FieldNo, Records()[Record], Value);
  }
};

// Brazilian is declared before Data, so the settings override is in force while the records are
// built and is undone only after they are destroyed.
class FilterTest : public ::testing::Test {
protected:
  FormatSettingsOverride Brazilian{BrazilianFormatSettings()}; // dd/mm/yyyy and a decimal comma
  ThreeRecords Data;
};

struct FilterCase {
  const char* Text;
  // One character per record in record order, '+' for a record the filter shows and '-' for one it
  // hides.
  const char* Verdicts; // per record, as ThreeRecords::Verdicts gives them
  bool CaseInsensitive = false;
  bool NoPartialCompare = false;
};

TEST_F(FilterTest, SelectsRecords) {
  // Example trace of the first logic case: record 1 has N 7.5 > 5, so the OR is true regardless of
  // the AND; records 2 and 3 fail N > 5 and NAME = 'x', giving "+--". In the parenthesised form,
  // record 1 then fails K = NULL because K is 3.
  const FilterCase Cases[] = {
      // Comparisons; numbers use "." although the workstation writes a decimal comma.
      {"N > 5", "+--"},
      {"N >= 2", "++-"},
      {"N < 7.5", "-+-"},
      {"N <= 7.5", "++-"},
      {"N = 7.5", "+--"},
      {"N <> 2", "+-+"}, // a null N is unequal to 2
      // A number on the left reads as the mirrored comparison.
      {"5 < N", "+--"},
      {"2 <= N", "++-"},
      {"7.5 > N", "-+-"},
      {"7.5 >= N", "++-"},
      {"7.5 = N", "+--"},
      {"2 <> N", "+-+"},
      {"CITY = 'Rio'", "+--"},
      {"CITY <> 'Rio'", "-++"},
      // NULL as a constant, and fields that are null on either side of a comparison.
      {"K = NULL", "-++"},
      {"K <> NULL", "+--"},
      {"K < N", "+--"},
      {"N > K", "+--"},
      {"CITY = NAME", "---"},
      // Dates against text read in the current format settings.
      {"D >= '01/02/2003'", "+--"},
      {"D < '01/02/2003'", "-+-"},
      {"D = '31/12/1999 10:00'", "-+-"},
      {"'01/02/2003' = D", "+--"},
      // Wildcards: the right side is the mask.
      {"NAME = 'A*'", "+-+"},
      {"NAME = 'a_c'", "-+-"},
      {"NAME = '_'", "---"},
      {"NAME <> 'A*'", "-+-"},
      {"'ABC' = NAME", "+-+"},
      {"NAME = 'A*'", "--+", false, true},
      {"NAME <> 'A*'", "++-", false, true},
      {"NAME = 'a_c'", "---", false, true},
      // Case option.
      {"NAME = 'abc'", "+--", true},
      {"NAME = 'A_C'", "++-", true},
      {"NAME = 'abc'", "---"},
      // Logic: AND binds tighter than OR.
      {"N > 5 OR NAME = 'x' AND K = NULL", "+--"},
      {"(N > 5 OR NAME = 'x') AND K = NULL", "---"},
      {"NOT (K = NULL)", "+--"},
      {"NOT NOT N > 5", "+--"},
      {"N > 5 AND NOT (K = NULL)", "+--"},
      {"TRUE", "+++"},
      {"FALSE", "---"},
      {"NOT TRUE OR FALSE", "---"},
      // Keywords and field names in any case.
      {"n >= 2 and not (name = 'a*')", "+--"},
      {"true", "+++"},
      {"k = null Or n < 3", "-++"},
  };
  // One Data object serves every case, so both options are written each time; otherwise a
  // case-insensitive case would carry over into the cases that follow it.
  for (const FilterCase& Case : Cases) {
    Data.FilterCaseInsensitive = Case.CaseInsensitive;
    Data.FilterNoPartialCompare = Case.NoPartialCompare;
    Data.SetFilterText(Case.Text);
    EXPECT_EQ(Data.Verdicts(), Case.Verdicts)
        << "filter «" << Case.Text << "» case-insensitive " << Case.CaseInsensitive << ", no partial compare "
        << Case.NoPartialCompare;
  }
}

// With the month first, '02/01/2003' is the same day that record 1 holds. An unreadable date is
// accepted by SetFilterText and raises only when records are judged, so the text is converted
// during evaluation.
TEST_F(FilterTest, DateTextFollowsTheCurrentSettings) {
  FormatSettings Us = BrazilianFormatSettings();
  Us.ShortDateFormat = "mm/dd/yyyy";
  FormatSettingsOverride Override(Us);
  Data.SetFilterText("D = '02/01/2003'");
  EXPECT_EQ(Data.Verdicts(), "+--");

  Data.SetFilterText("D = 'yesterday'");
  EXPECT_THROW(Data.Verdicts(), EConvertError);
}

TEST_F(FilterTest, BadTextsRaise) {
  // "N => 5" fails because the lexer reads "=>" as two operators, "=" then ">", as the BoolParser
  // test shows.
  const char* const Illegal[] = {
      "NAME", "N > 5 NAME", "N >",      "> 5",      "N = 5 AND", "(N > 5",      "N > 5)",        "()",
      "NOT",  "N => 5",     "N = TRUE", "NULL = N", "N = -5",    "N = 'a' 'b'", "N > 5 OR OR K", "N ! 5",
  };
  for (const char* Text : Illegal)
    EXPECT_EQ(MessageOf<Exception>([&] { Data.SetFilterText(Text); }), "Illegal filter expression")
        << "filter «" << Text << "»";

  EXPECT_EQ(MessageOf<Exception>([&] { Data.SetFilterText("UNKNOWN = 1"); }), "Filed UNKNOWN not found");
  EXPECT_EQ(MessageOf<Exception>([&] { Data.SetFilterText("N = 1 OR other > 2"); }), "Filed other not found");
  // An unknown character is rejected by the lexer itself, and its message quotes that character.
  EXPECT_EQ(MessageOf<Exception>([&] { Data.SetFilterText("N = 1 \x7f"); }),
            "Parser: The unknown symbol '\x7f'  $7F");
}

// Text repeated Count times.
std::string Repeated(const std::string& Text, int Count) {
  // Reserving the full size avoids repeated reallocation for the 100000- and 1000000-fold
  // repetitions below; a Count of 0 gives an empty string.
  std::string Result;
  Result.reserve(Text.size() * Count);
  for (int i = 0; i < Count; ++i)
    Result += Text;
  return Result;
}

// A user may type or paste a filter of any size; none may exhaust the stack,
// whether the depth comes from nesting or from a long chain.
TEST_F(FilterTest, LongAndDeeplyNestedTextsParseAndSelect) {
  // Large enough that a parser recursing once per nesting level or per chained operator would run
  // out of stack.
  constexpr int Many = 100000;
  struct Case {
    const char* Name;
    std::string Text;
    const char* Outcome; // the verdicts per record, or the message the text raises
  };
  // Worked parity: 100000 NOTs cancel out, while 100001 NOT ( groups invert N > 5, so records 2
  // and 3, whose N is 2 and null, pass as "-++".
  const Case Cases[] = {
      {"AND chain", Repeated("N > 1 AND ", Many) + "N > 5", "+--"},
      {"OR chain", Repeated("K = 1 OR ", Many) + "N > 5", "+--"},
      {"AND chain in parentheses",
       Repeated("(", Many) + Repeated("N > 1 AND ", Many) + "N < 5" + Repeated(")", Many), "-+-"},
      {"nested parentheses", Repeated("(", Many) + "N > 5" + Repeated(")", Many), "+--"},
      {"NOT chain, even", Repeated("NOT ", Many) + "N > 5", "+--"},
      {"NOT and parentheses, odd", Repeated("NOT (", Many + 1) + "N > 5" + Repeated(")", Many + 1), "-++"},
      {"right-nested AND", Repeated("N > 1 AND (", Many) + "N > 5" + Repeated(")", Many), "+--"},
      {"right-nested OR", Repeated("FALSE OR (", Many) + "N < 5" + Repeated(")", Many), "-+-"},
      {"a parenthesis left open", Repeated("(", Many) + "N > 5" + Repeated(")", Many - 1),
       "Illegal filter expression"},
      {"a parenthesis too many", Repeated("(", Many) + "N > 5" + Repeated(")", Many + 1),
       "Illegal filter expression"},
      {"AND chain ending in AND", Repeated("N > 1 AND ", Many), "Illegal filter expression"},
      {"NOT chain without a condition", Repeated("NOT ", Many), "Illegal filter expression"},
      {"deep unknown field", Repeated("(", Many) + "X = 1" + Repeated(")", Many), "Filed X not found"},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    std::string Outcome;
    try {
      Data.SetFilterText(Each.Text);
      // Verdicts runs inside the try so that an error raised while judging records is compared in
      // the same way as one raised by the parser.
      Outcome = Data.Verdicts();
    } catch (const Exception& E) {
      Outcome = E.Message();
    }
    EXPECT_EQ(Outcome, Each.Outcome);
  }
}

// Each bad text raises, yet the text, the filtered state and the verdicts of "N > 5" all remain.
// Text made only of blanks and a tab switches filtering off instead of raising.
TEST_F(FilterTest, TextThatFailsKeepsThePreviousFilter) {
  Data.SetFilterText("N > 5");
  for (const char* Bad : {"N >", "UNKNOWN = 1", "N = \x01"}) {
    EXPECT_THROW(Data.SetFilterText(Bad), Exception);
    EXPECT_EQ(Data.FilterText(), "N > 5");
    EXPECT_TRUE(Data.IsFiltered());
    EXPECT_EQ(Data.Verdicts(), "+--") << "after «" << Bad << "»";
  }

  Data.SetFilterText(" \t ");
  EXPECT_FALSE(Data.IsFiltered());
  EXPECT_EQ(Data.Verdicts(), "+++");
}

// While the source is closed, the text is stored unchecked and the unknown field is reported by
// Open. After Close, IsFiltered is false even though a text was set.
TEST_F(FilterTest, TextSetWhileClosedIsParsedAtOpen) {
  Data.Close();
  Data.SetFilterText("UNKNOWN = 1"); // not parsed yet
  EXPECT_EQ(MessageOf<Exception>([&] { Data.Open(); }), "Filed UNKNOWN not found");

  Data.Close();
  Data.SetFilterText("N < 5");
  Data.Open();
  EXPECT_EQ(Data.Verdicts(), "-+-");
  Data.Close();
  EXPECT_FALSE(Data.IsFiltered());
}

TEST_F(FilterTest, FilterFunctionAndExpressionBothDecide) {
  std::vector<void*> Asked;
  // Records every buffer it is asked about and rejects only the first one asked; the size check
  // afterwards shows that each of the three records is asked exactly once per pass.
  Data.FilterFunc = [&](void* RecBuf) {
    Asked.push_back(RecBuf);
    return Asked.size() != 1; // hides the first record
  };
  EXPECT_TRUE(Data.IsFiltered());
  EXPECT_EQ(Data.Verdicts(), "-++");
  EXPECT_EQ(Asked.size(), 3u);

  // Both the function and the expression must accept a record. Record 1 is refused by the
  // function, record 2 passes N > 1 with N 2, and record 3 fails N > 1 because N is null.
  Data.SetFilterText("N > 1");
  Asked.clear();
  EXPECT_EQ(Data.Verdicts(), "-+-");
}

TEST(MaskMatch, AnswersMatchNoMatchOrStringEndedFirst) {
  struct Case {
    const char* Str;
    const char* Mask;
    int Expected;
  };
  // Expected is 1 for a match, 0 for no match, and 2 when the string runs out before the mask
  // does, for example "ab" against "abc". MatchesMask is true only for 1.
  const Case Cases[] = {
      {"", "", 1},        {"abc", "abc", 1},   {"A", "A*", 1},    {"ABC", "A*", 1},      {"", "*", 1},
      {"abc", "*c", 1},   {"abcbc", "*bc", 1}, {"ab", "a**b", 1}, {"xaYbZ", "*a*b*", 1}, {"abc", "a_c", 1},
      {"aXc", "a_c", 1},  {"aéc", "a_c", 1},   {"a*", "a*", 1},   {"abc", "ABC", 0},     {"abc", "ab", 0},
      {"abd", "a_c", 0},  {"abc", "*a", 2},    {"ab", "abc", 2},  {"ac", "a_c", 2},      {"", "a", 2},
      {"abab", "*ab", 1}, {"aab", "*ab*", 1},  {"ab", "*_", 1},   {"ab", "_*b_", 2},     {"xbc", "a*", 0},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(MaskMatch(C.Str, C.Mask), C.Expected) << "«" << C.Str << "» against «" << C.Mask << "»";
    EXPECT_EQ(MatchesMask(C.Str, C.Mask), C.Expected == 1);
  }
}

// A million stars must be matched without recursion. The last case fails only once the string has
// ended and a final 'b' is still required, so the result is 2.
TEST(MaskMatch, ManyStarsNeedNoStack) {
  constexpr int Many = 1000000;
  const std::string Str = Repeated("a", Many);
  EXPECT_EQ(MaskMatch(Str, Repeated("*a", Many)), 1);
  EXPECT_EQ(MaskMatch(Str, Repeated("*a", Many) + "*"), 1);
  EXPECT_EQ(MaskMatch(Str, Repeated("*a", Many + 1)), 2);
  EXPECT_EQ(MaskMatch(Str, Repeated("a*", Many) + "b"), 2);
}

TEST(BoolParser, ReadsOperatorsAndKeywordsInAnyCase) {
  // The text has no blanks around "and(" or ")Or", so the lexer must split on operators and
  // parentheses alone.
  TBoolParser Parser("a>=1 and(b=>2)Or not True <> false NULL");
  const int Expected[] = {lcIdent, blGreaterEqual, lcNumber, blAnd,   blOpen, lcIdent,
                          blEqual, blGreater,      lcNumber, blClose, blOr,   blNot,
                          blTrue,  blNotEqual,     blFalse,  blNull,  lcEnd};
  std::string Lexem;
  std::vector<int> Codes;
  std::vector<std::string> Texts;
  do {
    Codes.push_back(Parser.GetNext(Lexem));
    Texts.push_back(Lexem);
  } while (Codes.back() != lcEnd && Codes.size() < std::size(Expected));
  EXPECT_EQ(Codes, std::vector<int>(std::begin(Expected), std::end(Expected)));
  EXPECT_EQ(Texts[3], "AND"); // keywords come back upper-cased
  EXPECT_EQ(Texts[0], "a");   // other words as written
}

} // namespace
