// The storage conventions' conversions: dates and numbers as text.

#include "oci-emulator/server/Storage.h"
#include "oci-emulator/server/Errors.h"

#include <gtest/gtest.h>

// Each case must convert both ways: the seven bytes give the text, and the text gives back exactly
// the same seven bytes.
TEST(Storage, DatesConvertBothWays) {
  struct TCase {
    unsigned char Oci[7];
    const char* Text;
  };
  const TCase cases[] = {
      {{120, 124, 2, 29, 14, 6, 10}, "2024-02-29 13:05:09"},
      {{119, 199, 12, 31, 24, 60, 60}, "1999-12-31 23:59:59"},
      {{100, 101, 1, 1, 1, 1, 1}, "0001-01-01 00:00:00"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(DateTextFromOci(c.Oci), c.Text);
    unsigned char oci[7] = {};
    OciDateFromText(c.Text, oci);
    // Comparing the arrays as 7-byte strings checks every byte at once, zeros included, and shows
    // both sides when they differ.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(oci), 7),
              std::string(reinterpret_cast<const char*>(c.Oci), 7));
  }
  // A text holding only the date is accepted as well; only byte 4 of its result is checked.
  unsigned char midnight[7] = {};
  OciDateFromText("2024-03-01", midnight);
  EXPECT_EQ(midnight[4], 1);
}

TEST(Storage, InvalidDatesAreOracleErrors) {
  struct TCase {
    unsigned char Oci[7];
    int Error;
  };
  const TCase cases[] = {
      {{120, 123, 2, 29, 1, 1, 1}, 1839}, {{120, 124, 13, 1, 1, 1, 1}, 1843},
      {{120, 124, 1, 1, 25, 1, 1}, 1850}, {{120, 124, 1, 1, 1, 61, 1}, 1851},
      {{120, 124, 1, 1, 1, 1, 61}, 1852}, {{99, 100, 1, 1, 1, 1, 1}, 1841},
  };
  // A case whose bytes convert without throwing fails through ADD_FAILURE, which reports the error
  // number it expected.
  for (const TCase& c : cases) {
    try {
      DateTextFromOci(c.Oci);
      ADD_FAILURE() << "no error for " << c.Error;
    } catch (const EOciError& error) {
      EXPECT_EQ(error.Number(), c.Error);
    }
  }
  // Each text must be refused with EOciError: a one-digit month, slashes, a day its month lacks, a
  // "T" before the time, and empty text.
  for (const char* text : {"2024-1-01", "01/02/2024", "2024-02-30 00:00:00", "2024-01-01T00:00:00", ""}) {
    unsigned char oci[7];
    EXPECT_THROW(OciDateFromText(text, oci), EOciError) << text;
  }
}
