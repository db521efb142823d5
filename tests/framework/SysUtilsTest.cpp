/*
 * Checks the string and exception helpers. Plain case changes touch only ASCII letters, while the
 * Ansi forms also map Latin-1 letters inside UTF-8 text. Trimming strips blanks and control
 * characters, UTF-8 prefixes stop on character boundaries, and hex and printf-style formatting
 * behave as shown. The assertion macro and Abort raise the exceptions named here.
 */
#include "framework/base/SysUtils.h"
#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

TEST(SysUtils, PlainCaseChangeTouchesOnlyAsciiLetters) {
  // The two-byte UTF-8 letters ç and ã are left as they are, so only a, o and x change; digits and
  // spaces pass through untouched.
  EXPECT_EQ(UpperCase("ação x1"), "AçãO X1");
  EXPECT_EQ(LowerCase("AÇÃO X1"), "aÇÃo x1");
}

TEST(SysUtils, AnsiCaseChangeMapsLatin1Letters) {
  // The Ansi forms read each two-byte UTF-8 letter as one Latin-1 character, so ç, ã, é, ü and ñ
  // change case along with the ASCII letters.
  EXPECT_EQ(AnsiUpperCase("ação é ü ñ"), "AÇÃO É Ü Ñ");
  EXPECT_EQ(AnsiLowerCase("AÇÃO É Ü Ñ"), "ação é ü ñ");
  // The multiplication and division signs are not letters.
  EXPECT_EQ(AnsiUpperCase("÷"), "÷");
  EXPECT_EQ(AnsiLowerCase("×"), "×");
  // Characters outside Latin-1 stay as they are.
  EXPECT_EQ(AnsiUpperCase("€ω"), "€ω");
}

TEST(SysUtils, CaseInsensitiveComparisons) {
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_LT(CompareText("abc", "abd"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  // SameText follows the plain rule, so ç and Ç still differ; AnsiSameText uses the Latin-1
  // mapping and matches them.
  EXPECT_FALSE(SameText("ação", "AÇÃO"));
  EXPECT_TRUE(AnsiSameText("ação", "AÇÃO"));
}

TEST(SysUtils, TrimRemovesBlanksAndControlCharacters) {
  // Tab, CR and LF are removed along with spaces, but the blank between a and b stays.
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  // Text made only of blanks trims to the empty string.
  EXPECT_EQ(Trim("   "), "");
}

TEST(SysUtils, Utf8PrefixNeverEndsInsideACharacter) {
  // "aé€𝄞": 'a' 1 byte, é 2, € 3, 𝄞 4; the characters end after 1, 3, 6 and 10 bytes.
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";
  const struct {
    std::size_t MaxBytes;
    std::size_t Length;
  } cases[] = {
      {0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {7, 6}, {9, 6}, {10, 10}, {11, 10}, {99, 10},
  };
  // Example with 5 bytes allowed: € would end at byte 6, so it does not fit and the prefix falls
  // back to 3 bytes, just after é.
  for (const auto& c : cases)
    EXPECT_EQ(Utf8PrefixLength(text, c.MaxBytes), c.Length) << "at most " << c.MaxBytes << " bytes";
  // Empty text has a prefix of 0 whatever the limit.
  EXPECT_EQ(Utf8PrefixLength("", 0), 0u);
  EXPECT_EQ(Utf8PrefixLength("", 5), 0u);
}

TEST(SysUtils, IntToHexPadsAndUsesUpperCase) {
  EXPECT_EQ(IntToHex(7, 2), "07");
  // The width is a minimum: 0xABC needs three digits and is not cut to two.
  EXPECT_EQ(IntToHex(0xABC, 2), "ABC");
  EXPECT_EQ(IntToHex(0x40904B0, 8), "040904B0");
}

TEST(SysUtils, FormatBuildsText) {
  EXPECT_EQ(Format("Update Failed. Found %d records", 2), "Update Failed. Found 2 records");
  EXPECT_EQ(Format("%s", ""), "");
}

TEST(Exceptions, AssertionNamesModuleAndLine) {
  try {
    // The condition is false, so the macro must throw; reaching FAIL means it did not.
    QV_ASSERT(1 + 1 == 3, "MemData");
    FAIL() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Module(), "MemData");
    // The expected text is built from Line(), so it does not depend on where the macro sits in
    // this file.
    EXPECT_EQ(e.Message(), "Assertion failure (MemData, line " + std::to_string(e.Line()) + ")");
  }
  EXPECT_NO_THROW(QV_ASSERT(true, "MemData"));
}

TEST(Exceptions, AbortIsSilentAbortException) {
  EXPECT_THROW(Abort(), EAbort);
  // The same throw is also caught as Exception, so EAbort derives from it.
  EXPECT_THROW(Abort(), Exception);
}
