/*
 * Table-driven checks of three string helpers. CharsInSet must hold only when every byte of the
 * text is in the member set, so an empty text passes for any set. ReplaceStr must replace
 * non-overlapping matches left to right without rescanning its own output. MakeStr repeats a
 * character and gives an empty string for a count of zero or less.
 */
#include "ui/mvStrUtils.h"

#include <gtest/gtest.h>

TEST(StrUtils, CharsInSetTestsEveryCharacter) {
  const struct {
    const char* Text;
    const char* Members;
    bool Expected;
  } cases[] = {
      {"", "", true},
      {"", "0123456789", true},
      {"2024", "0123456789", true},
      {"20 4", "0123456789", false},
      {"20 4", "0123456789 ", true},
      {"x", "", false},
      // The last character counts too.
      {"123a", "0123456789", false},
      // Bytes of a multi-byte character are not ASCII members.
      {"1\xC3\xA9", "0123456789e", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CharsInSet(c.Text, c.Members), c.Expected) << '"' << c.Text << "\" in \"" << c.Members << '"';
}

TEST(StrUtils, ReplaceStrScansLeftToRightWithoutRescanning) {
  const struct {
    const char* Text;
    const char* Search;
    const char* Replacement;
    const char* Expected;
  } cases[] = {
      {"aaaa", "aa", "a", "aa"},
      {"aaa", "aa", "a", "aa"},
      {"dd/mm/yyyy", "", "x", "dd/mm/yyyy"},
      {"", "a", "b", ""},
      {"dd/mm/yyyy", "yyyy", "yy", "dd/mm/yy"},
      {"d/m/yy", "d", "dd", "dd/m/yy"},
      // A replacement that contains the search string is not replaced again.
      {"m/d", "m", "mm", "mm/d"},
      {"aXbxc", "x", "-", "aXb-c"},
      {"abcabc", "abc", "", ""},
      {"ab", "abc", "z", "ab"},
      {"!!9!!", "!!", "?", "?9?"},
  };
  // Trace of "aaa" with "aa" -> "a": bytes 0-1 become "a", the scan resumes at byte 2, whose
  // single "a" cannot match, giving "aa"; an empty search string leaves the text unchanged.
  for (const auto& c : cases)
    EXPECT_EQ(ReplaceStr(c.Text, c.Search, c.Replacement), c.Expected)
        << '"' << c.Text << "\" with \"" << c.Search << "\" -> \"" << c.Replacement << '"';
}

TEST(StrUtils, MakeStrRepeatsACharacter) {
  EXPECT_EQ(MakeStr('0', 3), "000");
  EXPECT_EQ(MakeStr(' ', 1), " ");
  EXPECT_EQ(MakeStr('x', 0), "");
  EXPECT_EQ(MakeStr('x', -5), "");
}
