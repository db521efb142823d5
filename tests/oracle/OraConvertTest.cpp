// The client's binary DATE and ROWID forms turned into the system's own, and
// the digit and byte-order helpers under them.

#include "dataaccess/oracle/OraClasses.h"

#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using TOraDate = std::array<std::uint8_t, OraDateSize>;

// The array starts zeroed and is returned by value, so tests compare all seven bytes with ==.
TOraDate ToOraDate(TDateTime value) {
  TOraDate bytes{};
  DateTimeToOraDate(bytes.data(), value);
  return bytes;
}

TEST(OraDateTest, BytesConvertToTheDateTimeAndBack) {
  struct TCase {
    TOraDate Bytes;
    int Year, Month, Day, Hour, Min, Sec;
  };
  // Each case is checked both ways: the bytes decode to the listed date and time, and that value
  // encodes back to the same bytes. The first case shows that midnight is stored with each time
  // byte one above its value.
  const TCase cases[] = {
      {{120, 101, 1, 1, 1, 1, 1}, 2001, 1, 1, 0, 0, 0},
      {{119, 199, 12, 31, 24, 60, 60}, 1999, 12, 31, 23, 59, 59},
      {{100, 101, 1, 1, 1, 1, 1}, 1, 1, 1, 0, 0, 0},
      {{199, 199, 12, 31, 13, 31, 2}, 9999, 12, 31, 12, 30, 1},
  };
  for (const TCase& c : cases) {
    const TDateTime expected = EncodeDateTime(c.Year, c.Month, c.Day, c.Hour, c.Min, c.Sec, 0);
    EXPECT_EQ(OraDateToDateTime(c.Bytes.data()), expected) << c.Year;
    EXPECT_EQ(ToOraDate(expected), c.Bytes) << c.Year;
  }
}

// Before day zero the whole-day part is negative, so the time is subtracted from the date rather
// than added; the bytes must still come back unchanged.
TEST(OraDateTest, DateBeforeDayZeroCarriesItsTimeAwayFromZero) {
  const TOraDate bytes{118, 100, 6, 15, 13, 31, 1}; // 1800-06-15 12:30:00
  const TDateTime value = OraDateToDateTime(bytes.data());
  EXPECT_EQ(value, EncodeDate(1800, 6, 15) - EncodeTime(12, 30, 0, 0));
  EXPECT_EQ(ToOraDate(value), bytes);
}

TEST(OraDateTest, ImpossibleDateOrTimeRaisesTheEncodingError) {
  const TOraDate impossible[] = {
      {120, 101, 13, 1, 1, 1, 1}, // month 13
      {120, 101, 2, 30, 1, 1, 1}, // 30 February
      {120, 101, 1, 1, 25, 1, 1}, // hour 24
      {120, 101, 1, 1, 1, 61, 1}, // minute 60
  };
  // Every impossible field makes decoding throw EConvertError rather than yield a shifted date.
  for (const TOraDate& bytes : impossible)
    EXPECT_THROW(OraDateToDateTime(bytes.data()), EConvertError);
}

// 999 ms must still encode as second 0, the same as 0 ms.
TEST(OraDateTest, MillisecondsAreDroppedNotRounded) {
  EXPECT_EQ(ToOraDate(EncodeDateTime(2001, 1, 1, 0, 0, 0, 999)),
            ToOraDate(EncodeDateTime(2001, 1, 1, 0, 0, 0, 0)));
}

// The millisecond form rounds halves to even before cutting to whole seconds. 998.5 goes to 998
// and stays in second 0, seconds byte 1; 999.5 goes to 1000 and becomes second 1, seconds byte 2.
TEST(OraDateTest, MillisecondFormRoundsHalvesToEvenFirst) {
  const TOraDate second0{120, 101, 1, 1, 1, 1, 1};
  const double start = OraDateToMSecs(second0.data());
  EXPECT_EQ(start, DateTimeToMSecs(EncodeDate(2001, 1, 1)));
  struct TCase {
    double MSecs;
    std::uint8_t SecondsByte;
  };
  const TCase cases[] = {
      {start + 998.5, 1},  // to 998: still second 0
      {start + 999.5, 2},  // to 1000: second 1
      {start + 999.49, 1}, // to 999
  };
  for (const TCase& c : cases) {
    TOraDate bytes{};
    MSecsToOraDate(bytes.data(), c.MSecs);
    EXPECT_EQ(bytes[6], c.SecondsByte) << c.MSecs - start;
  }
}

TEST(OraDigitsTest, IntToBase64PadsWithA) {
  struct TCase {
    std::uint32_t Value;
    int MinDigits;
    const char* Text;
  };
  // Digits use A–Z, a–z, 0–9, + and / for 0 to 63, padded on the left with A up to MinDigits. 64
  // is one 64 and no units, giving "BA". 0xFFFFFFFF needs six digits, with 3 in the top one,
  // giving "D/////". Zero with no minimum gives the empty string.
  const TCase cases[] = {
      {0, 6, "AAAAAA"}, {0, 0, ""}, {64, 1, "BA"}, {63, 1, "/"}, {62, 2, "A+"}, {0xFFFFFFFF, 1, "D/////"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(IntToBase64(c.Value, c.MinDigits), c.Text) << c.Value;
}

TEST(OraDigitsTest, DropLowZeroByteShiftsOnlyOnce) {
  struct TCase {
    std::uint32_t Value, Result;
  };
  // Only one low zero byte is removed: 0x120000 becomes 0x1200, not 0x12. A nonzero low byte, as
  // in 0x1201, leaves the value unchanged, and zero stays zero.
  const TCase cases[] = {{0, 0}, {0x1200, 0x12}, {0x120000, 0x1200}, {0x1201, 0x1201}, {0x100, 1}};
  for (const TCase& c : cases)
    EXPECT_EQ(DropLowZeroByte(c.Value), c.Result) << c.Value;
}

TEST(OraDigitsTest, SwapReversesTheBytes) {
  EXPECT_EQ(Swap16(0x1234), 0x3412);
  EXPECT_EQ(Swap32(0x12345678), 0x78563412u);
}

// --- ROWIDs -------------------------------------------------------------------------

// A ROWID in the cursor data area as the client fills it: field by field.
std::string RowId7(std::uint32_t object, std::uint16_t file, std::uint32_t block, std::uint16_t row) {
  Cda_Def area{};
  area.RowId.ObjectNo = object;
  area.RowId.FileNo = file;
  // The unused byte is set to 0xFF while the expected texts hold none of it, so they show that the
  // byte is not read.
  area.RowId.Unused = 0xFF;
  area.RowId.BlockNo = block;
  area.RowId.RowNo = row;
  return RowId7ToString(&area.RowId);
}

TEST(OraRowIdTest, CursorAreaLayout) {
  // With object 0 the short dotted form gives block, row and file in hexadecimal. Here block
  // 0x1200 stays 00001200, unlike the descriptor layouts below, which drop its low zero byte. A
  // nonzero object gives the 18-digit form.
  EXPECT_EQ(RowId7(0, 2, 0x1A, 3), "0000001A.0003.0002");
  EXPECT_EQ(RowId7(0, 2, 0x1200, 3), "00001200.0003.0002");
  EXPECT_EQ(RowId7(0x1234, 5, 0x100, 0x101), "AAABI0AAFAAAAEAAEB");
}

TEST(OraRowIdTest, DescriptorLayouts) {
  struct TCase {
    const char* Name;
    std::string (*ToString)(const void*);
    std::array<std::uint8_t, 16> Bytes;
    const char* Text;
  };
  // Each layout is checked in both forms, and an extended pair must give the same text from its
  // own byte order.
  const TCase cases[] = {
      {"B extended",
       RowId80ToString,
       {0x45, 0x23, 0x01, 0, 0x03, 0x02, 0xFF, 0xFF, 0x03, 0x02, 0x01, 0, 0x05, 0x04},
       "AAASNFAIDAAAQIDAQF"},
      // Restricted parts go through DropLowZeroByte in every layout.
      {"B restricted",
       RowId80ToString,
       {0, 0, 0, 0, 0x02, 0, 0xFF, 0xFF, 0, 0x1A, 0, 0, 0, 0x03},
       "0000001A.0003.0002"},
      {"C extended",
       RowId81ToString,
       {0xFF, 0, 0x01, 0x23, 0x45, 0x02, 0x03, 0, 0x01, 0x02, 0x03, 0x04, 0x05},
       "AAASNFAIDAAAQIDAQF"},
      {"C restricted",
       RowId81ToString,
       {0xFF, 0, 0, 0, 0, 0x02, 0, 0x1A, 0, 0, 0, 0x03, 0},
       "0000001A.0003.0002"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(c.ToString(c.Bytes.data()), c.Text) << c.Name;
}

} // namespace
