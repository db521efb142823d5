/*
 * Tests the process-wide format settings and the number-to-text conversions that read them.
 * GetFormatSettings returns a shared snapshot that later SetFormatSettings calls leave unchanged.
 * FormatSettingsOverride swaps the settings for a scope and restores the previous ones, and
 * ResetFormatSettings returns to the Brazilian Portuguese defaults of decimal comma and dot
 * thousands separator. Each conversion of integers, floats and Currency either takes explicit
 * settings or uses the current ones. Bad text raises EConvertError from the plain calls; the Try
 * variants return false and leave their output alone, and the Def variants return the given
 * default.
 */
#include "framework/base/NumberText.h"
#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"

#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

namespace {

// Every test starts from the Brazilian defaults, whatever another test left behind.
class NumberText : public ::testing::Test {
protected:
  // Resetting in both SetUp and TearDown means a test that fails halfway still leaves the defaults
  // for the next one.
  void SetUp() override { ResetFormatSettings(); }
  void TearDown() override { ResetFormatSettings(); }
};

} // namespace

// --- Format settings -----------------------------------------------------------------

TEST(FormatSettingsTest, DefaultsAreBrazilianPortuguese) {
  // These tests do not use the fixture, so each one resets the settings itself.
  ResetFormatSettings();
  auto fs = GetFormatSettings();
  EXPECT_EQ(fs->DecimalSeparator, ',');
  EXPECT_EQ(fs->ThousandSeparator, '.');
  EXPECT_EQ(fs->DateSeparator, '/');
  EXPECT_EQ(fs->TimeSeparator, ':');
  EXPECT_EQ(fs->ShortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(fs->ShortTimeFormat, "hh:nn");
  EXPECT_EQ(fs->LongTimeFormat, "hh:nn:ss");
  // Month names are indexed from 0 for January, and day names from 0 for Sunday.
  EXPECT_EQ(fs->LongMonthNames[0], "janeiro");
  EXPECT_EQ(fs->LongMonthNames[2], "março");
  EXPECT_EQ(fs->LongMonthNames[11], "dezembro");
  EXPECT_EQ(fs->ShortMonthNames[0], "jan");
  EXPECT_EQ(fs->ShortMonthNames[11], "dez");
  EXPECT_EQ(fs->LongDayNames[0], "domingo");
  EXPECT_EQ(fs->LongDayNames[6], "sábado");
  EXPECT_EQ(fs->ShortDayNames[0], "dom");
  EXPECT_EQ(fs->ShortDayNames[6], "sáb");
}

TEST(FormatSettingsTest, InvariantSettingsUseDecimalPoint) {
  const FormatSettings& inv = InvariantFormatSettings();
  EXPECT_EQ(inv.DecimalSeparator, '.');
  EXPECT_EQ(inv.ThousandSeparator, ',');
  EXPECT_EQ(inv.DateSeparator, '-');
  EXPECT_EQ(inv.LongMonthNames[0], "January");
}

TEST(FormatSettingsTest, SetReplacesAndResetRestores) {
  // Copying the Brazilian settings and changing one field gives a complete set to install.
  FormatSettings us = BrazilianFormatSettings();
  us.DecimalSeparator = '.';
  SetFormatSettings(us);
  EXPECT_EQ(GetFormatSettings()->DecimalSeparator, '.');
  ResetFormatSettings();
  EXPECT_EQ(GetFormatSettings()->DecimalSeparator, ',');
}

TEST(FormatSettingsTest, OverrideLastsForItsScope) {
  ResetFormatSettings();
  {
    // Overrides nest: leaving the inner scope restores the outer override, and leaving the outer
    // scope restores the defaults.
    FormatSettingsOverride scope(InvariantFormatSettings());
    EXPECT_EQ(GetFormatSettings()->DecimalSeparator, '.');
    {
      FormatSettings other = BrazilianFormatSettings();
      other.DecimalSeparator = '#';
      FormatSettingsOverride inner(other);
      EXPECT_EQ(GetFormatSettings()->DecimalSeparator, '#');
    }
    EXPECT_EQ(GetFormatSettings()->DecimalSeparator, '.');
  }
  EXPECT_EQ(GetFormatSettings()->DecimalSeparator, ',');
}

TEST(FormatSettingsTest, SnapshotIsNotChangedByLaterReplacement) {
  ResetFormatSettings();
  // before holds the shared snapshot, so it still reads ',' after the settings are replaced.
  auto before = GetFormatSettings();
  SetFormatSettings(InvariantFormatSettings());
  EXPECT_EQ(before->DecimalSeparator, ',');
  EXPECT_EQ(GetFormatSettings()->DecimalSeparator, '.');
  ResetFormatSettings();
}

TEST(FormatSettingsTest, ConcurrentReadersAndWritersAreSafe) {
  ResetFormatSettings();
  // The writer alternates the two settings while this thread formats 1.5. Every result must come
  // wholly from one set, either "1,5" or "1.5".
  std::thread writer([] {
    for (int i = 0; i < 2000; ++i)
      SetFormatSettings(i % 2 ? InvariantFormatSettings() : BrazilianFormatSettings());
  });
  int seen = 0;
  for (int i = 0; i < 2000; ++i) {
    std::string text = FloatToStr(1.5);
    EXPECT_TRUE(text == "1,5" || text == "1.5") << text;
    ++seen;
  }
  writer.join();
  EXPECT_EQ(seen, 2000);
  ResetFormatSettings();
}

// --- Integers --------------------------------------------------------------------

TEST_F(NumberText, IntToStrWritesDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-42), "-42");
  // The minimum is checked separately because its magnitude is one more than the maximum's.
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
}

TEST_F(NumberText, StrToIntReadsDecimalWithSignAndBlanks) {
  // One sign and surrounding blanks, tabs included, are accepted. Leading zeros still read as
  // decimal, and the range ends exactly at the int limits.
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"0", 0},
      {"123", 123},
      {"-42", -42},
      {"+7", 7},
      {" 15 ", 15},
      {"\t8", 8},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int>::min()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST_F(NumberText, StrToIntRejectsAnythingElse) {
  // Separators, hex prefixes, exponents, doubled signs and values one past either int limit all
  // fail. Value starts at 99 to show that TryStrToInt does not write on failure.
  const char* bad[] = {"",    " ", "abc", "12a",  "1.5",        "1,5",         "1 2",
                       "--1", "+", "$10", "0x10", "2147483648", "-2147483649", "1e3"};
  for (const char* text : bad) {
    int value = 99;
    EXPECT_FALSE(TryStrToInt(text, value)) << text;
    EXPECT_EQ(value, 99) << text;
    EXPECT_THROW(StrToInt(text), EConvertError) << text;
  }
}

TEST_F(NumberText, StrToIntMessageNamesTheText) {
  EXPECT_EQ(MessageOf<EConvertError>([] { StrToInt("abc"); }), "'abc' is not a valid integer value");
  EXPECT_EQ(MessageOf<EConvertError>([] { StrToInt64("9223372036854775808"); }),
            "'9223372036854775808' is not a valid integer value");
}

TEST_F(NumberText, StrToInt64CoversTheWholeRange) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  // 4294967296 is 2^32, one past what 32 bits hold, so only the 64-bit reader accepts it.
  EXPECT_EQ(StrToInt64("4294967296"), 4294967296LL);
  std::int64_t value = 0;
  // One below the int64 minimum and a 20-digit value both fail.
  EXPECT_FALSE(TryStrToInt64("-9223372036854775809", value));
  EXPECT_FALSE(TryStrToInt64("99999999999999999999", value));
}

TEST_F(NumberText, DefaultVariantsGiveTheDefaultOnBadText) {
  EXPECT_EQ(StrToIntDef("12", -1), 12);
  EXPECT_EQ(StrToIntDef("x", -1), -1);
  EXPECT_EQ(StrToInt64Def("x", -5), -5);
  EXPECT_EQ(StrToInt64Def("123456789012", -5), 123456789012LL);
}

// --- Floats to text ----------------------------------------------------------------

TEST_F(NumberText, FloatToStrUsesDecimalCommaByDefault) {
  // FloatToStr writes up to 15 significant digits and drops trailing zeros: 2/3 rounds to
  // 0,666666666666667, and 0.1 + 0.2 prints as 0,3. Values below 1E-4 switch to exponent form
  // (0.00009 gives 9E-5 while 0.0001 stays fixed), and so do values of 1E15 and above, with no
  // plus sign and no padded exponent.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {0.1, "0,1"},
      {-2.5, "-2,5"},
      {1234.5, "1234,5"},
      {100, "100"},
      {1.0 / 3, "0,333333333333333"},
      {2.0 / 3, "0,666666666666667"},
      {0.0001, "0,0001"},
      {0.00015, "0,00015"},
      {0.00009, "9E-5"},
      {1.5e-5, "1,5E-5"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {-1.25e-10, "-1,25E-10"},
      {123456789012345678.0, "1,23456789012346E17"},
      {0.1 + 0.2, "0,3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

TEST_F(NumberText, FloatToStrFollowsGivenSettings) {
  EXPECT_EQ(FloatToStr(1234.5, InvariantFormatSettings()), "1234.5");
  EXPECT_EQ(FloatToStr(1.5e-5, InvariantFormatSettings()), "1.5E-5");
  FormatSettingsOverride scope(InvariantFormatSettings());
  EXPECT_EQ(FloatToStr(0.1), "0.1");
}

TEST_F(NumberText, SpecialValuesHaveNames) {
  // Negative zero prints without a sign.
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");
  EXPECT_EQ(FloatToStr(-0.0), "0");
}

TEST_F(NumberText, FixedFormatRoundsHalfAwayFromZeroOnEighteenDigits) {
  // Precision 18 shows the stored binary value, so rounding follows the binary value and not the
  // decimal spelling. A result with more integer digits than the precision falls back to exponent
  // form.
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {1.005, 2, "1,00"}, // binary 1.00499999999999989...
      {0.125, 2, "0,13"}, // an exact tie rounds away from zero
      {-0.125, 2, "-0,13"},
      {2.675, 2, "2,67"}, // binary 2.67499999999999982...
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {0.5, 0, "1"},
      {0.004, 2, "0,00"},
      {-0.004, 2, "0,00"}, // no sign on a value that rounds to zero
      {0.006, 2, "0,01"},
      {9.999, 2, "10,00"},
      {1234.5678, 3, "1234,568"},
      {7, 4, "7,0000"},
      {0.1, 18, "0,100000000000000006"},
      {1e20, 2, "1E20"}, // more integer digits than the precision
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToStrF(c.value, ffFixed, 18, c.decimals), c.text) << c.value << " / " << c.decimals;
}

TEST_F(NumberText, FixedFormatTextReadsBackAsTheRoundedValue) {
  // The rounding of stored floats: fixed text with precision 18, read back.
  auto roundTo = [](double v, int scale) { return StrToFloat(FloatToStrF(v, ffFixed, 18, scale)); };
  // 1.005 reads back as 1.0 because the stored double lies just below the tie.
  EXPECT_EQ(roundTo(1.005, 2), 1.0);
  EXPECT_EQ(roundTo(0.125, 2), 0.13);
  EXPECT_EQ(roundTo(123.456789, 4), 123.4568);
  EXPECT_EQ(roundTo(-5.55555, 3), -5.556);
  EXPECT_EQ(roundTo(1e20, 2), 1e20);
}

TEST_F(NumberText, OtherFloatFormats) {
  // ffExponent prints precision significant digits and pads the exponent to at least Digits places
  // with its sign, so 1234.5 with precision 4 and Digits 2 gives 1,235E+03. ffNumber adds
  // thousands separators and Digits decimals, and 999.5 rounds up to 1.000. ffGeneral pads the
  // exponent to Digits places without a plus sign, giving 1,23E005 with Digits 3.
  EXPECT_EQ(FloatToStrF(1234.5, ffExponent, 4, 2), "1,235E+03");
  EXPECT_EQ(FloatToStrF(0.000123, ffExponent, 3, 0), "1,23E-4");
  EXPECT_EQ(FloatToStrF(0, ffExponent, 3, 2), "0,00E+00");
  EXPECT_EQ(FloatToStrF(1234567.891, ffNumber, 18, 2), "1.234.567,89");
  EXPECT_EQ(FloatToStrF(-1234567.891, ffNumber, 18, 0), "-1.234.568");
  EXPECT_EQ(FloatToStrF(999.5, ffNumber, 18, 0), "1.000");
  EXPECT_EQ(FloatToStrF(1234567.891, ffNumber, 18, 2, InvariantFormatSettings()), "1,234,567.89");
  EXPECT_EQ(FloatToStrF(0.1, ffGeneral, 18, 0), "0,100000000000000006");
  EXPECT_EQ(FloatToStrF(123456, ffGeneral, 3, 0), "1,23E5");
  EXPECT_EQ(FloatToStrF(123456, ffGeneral, 3, 3), "1,23E005");
}

// --- Text to floats ----------------------------------------------------------------

TEST_F(NumberText, StrToFloatReadsTheSettingsDecimalSeparator) {
  // Accepted: blanks around the text, a sign, the settings' separator with either the integer or
  // the fraction part missing, and an exponent in either case. An underflowing exponent such as
  // 1e-400 reads as 0, and a long digit string is rounded to the nearest double.
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"1,5", 1.5},   {" -2,5e3 ", -2500},
      {",5", 0.5},    {"5,", 5},
      {"+3", 3},      {"1E2", 100},
      {"1e-2", 0.01}, {"0", 0},
      {"-0", 0},      {"007,25", 7.25},
      {"1e-400", 0},  {"123456789012345678901234567890", 1.2345678901234568e29},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.value) << c.text;
}

TEST_F(NumberText, StrToFloatRejectsMalformedText) {
  // Rejected: the other separator, two separators, grouping, a lone separator, an exponent without
  // mantissa or digits, trailing text, the inf and nan names, and 1e400, which overflows a double.
  const char* bad[] = {"",    " ",    ",",   "1.5", "1,5,6", "1.000,5", "e5",    "1e",
                       "1e+", "1,5x", "abc", "--1", "inf",   "nan",     "1e400", "1 000"};
  for (const char* text : bad) {
    double value = 99;
    EXPECT_FALSE(TryStrToFloat(text, value)) << text;
    EXPECT_EQ(value, 99) << text;
  }
  EXPECT_EQ(MessageOf<EConvertError>([] { StrToFloat("x"); }), "'x' is not a valid floating point value");
  EXPECT_EQ(MessageOf<EConvertError>([] { StrToFloat("1.5"); }), "'1.5' is not a valid floating point value");
}

TEST_F(NumberText, SqlTextReadsWithInvariantSettings) {
  // "." settings versus "," settings on the same texts.
  const FormatSettings& dot = InvariantFormatSettings();
  FormatSettings comma = BrazilianFormatSettings();
  // Explicit settings decide the separator whatever the current settings are. StrToFloatDef under
  // dot settings returns the default for comma text.
  EXPECT_EQ(StrToFloat("1.5", dot), 1.5);
  EXPECT_THROW(StrToFloat("1,5", dot), EConvertError);
  EXPECT_EQ(StrToFloat("1,5", comma), 1.5);
  EXPECT_THROW(StrToFloat("1.5", comma), EConvertError);
  EXPECT_EQ(StrToFloatDef("1,5", -1, dot), -1);
  EXPECT_EQ(StrToFloatDef("bad", -1), -1);
}

TEST_F(NumberText, FloatTextRoundTrips) {
  // EXPECT_DOUBLE_EQ allows four units in the last place, since 15 significant digits do not
  // always give back the exact double.
  const double values[] = {0.1, 1234.5678, -98765.4321, 1e-7, 3.14159265358979, 1e100, 123456789012345.0};
  for (double v : values) {
    EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(v)), v) << v;
    EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(v, InvariantFormatSettings()), InvariantFormatSettings()), v) << v;
  }
}

TEST_F(NumberText, RoundHalfEvenSendsHalvesToTheEvenNeighbour) {
  // Exact halves go to the even neighbour (2.5 gives 2, 3.5 gives 4), and other fractions round to
  // the nearest integer. 4503599627370497 is 2^52 + 1, already an integer, and stays unchanged;
  // NaN stays NaN.
  struct Case {
    double value;
    double rounded;
  } cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},     {3.5, 4},
               {-0.5, 0}, {-1.5, -2}, {-2.5, -2},   {2.4, 2},
               {2.6, 3},  {-2.6, -3}, {1e16, 1e16}, {4503599627370497.0, 4503599627370497.0}};
  for (const Case& c : cases)
    EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::numeric_limits<double>::quiet_NaN())));
}

// The rounding is worked out in integers; the library's rounding functions give the
// answers it must match, the sign of a zero included.
TEST_F(NumberText, RoundHalfEvenMatchesTheLibraryRoundingOverEdgeValues) {
  // std::round sends halves away from zero, so an exact .5 fraction is replaced by twice the
  // rounding of half the value. For example, 2.5 gives 2 * round(1.25) = 2, and 3.5 gives 2 *
  // round(1.75) = 4.
  const auto reference = [](double value) {
    double rounded = std::round(value);
    if (std::fabs(value - std::trunc(value)) == 0.5) rounded = 2.0 * std::round(value / 2.0);
    return rounded;
  };
  const double twoTo52 = 4503599627370496.0;
  // 0.49999999999999994 is the largest double below 0.5, and adding 0.5 to it in double arithmetic
  // gives 1.0. Values near 2^51 and 2^52 sit where the spacing of doubles reaches 0.5 and then 1.
  const double values[] = {0.0,
                           -0.0,
                           0.3,
                           -0.3,
                           0.5,
                           -0.5,
                           0.49999999999999994,
                           -0.49999999999999994,
                           1.0,
                           -1.0,
                           7.5,
                           -7.5,
                           8.5,
                           -8.5,
                           1e-300,
                           -1e-300,
                           123456789.5,
                           -123456788.5,
                           twoTo52 - 0.5,
                           -(twoTo52 - 0.5),
                           twoTo52 / 2 + 0.5,
                           -(twoTo52 / 2 + 1.5),
                           twoTo52 / 2 - 0.5,
                           twoTo52 - 1.5,
                           twoTo52,
                           -twoTo52,
                           twoTo52 + 1,
                           1e300,
                           -1e300,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (double value : values) {
    const double rounded = RoundHalfEven(value);
    EXPECT_EQ(rounded, reference(value)) << value;
    // signbit is compared separately because EXPECT_EQ treats 0.0 and -0.0 as equal, so -0.3 must
    // round to -0.0.
    EXPECT_EQ(std::signbit(rounded), std::signbit(reference(value))) << value;
  }
}

// --- Currency --------------------------------------------------------------------

TEST_F(NumberText, CurrencyHoldsFourDecimals) {
  // Currency keeps the value times 10000 as an integer. 0.00005 is half a unit and goes to the
  // even 0, while 0.00025 is 2.5 units and goes to 2.
  EXPECT_EQ(Currency::FromDouble(1.23456).Scaled(), 12346);
  EXPECT_EQ(Currency::FromDouble(-1.23456).Scaled(), -12346);
  EXPECT_EQ(Currency::FromDouble(0.00005).Scaled(), 0); // half to even
  EXPECT_EQ(Currency::FromDouble(0.00025).Scaled(), 2);
  EXPECT_EQ(Currency::FromInt64(7).Scaled(), 70000);
  EXPECT_DOUBLE_EQ(Currency::FromScaled(12345).ToDouble(), 1.2345);
  EXPECT_LT(Currency::FromScaled(1), Currency::FromScaled(2));
  EXPECT_EQ(Currency::FromDouble(2.5), Currency::FromScaled(25000));
}

TEST_F(NumberText, CurrencyOutOfRangeIsAConvertError) {
  // 1e15 scaled by 10000 is 1e19, past the int64 maximum of about 9.22e18, while 9e14 scales to
  // 9e18 and fits. Scaling the int64 maximum by 10000 likewise goes out of range.
  EXPECT_THROW(Currency::FromDouble(1e15), EConvertError);
  EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()), EConvertError);
  EXPECT_THROW(Currency::FromInt64(std::numeric_limits<std::int64_t>::max()), EConvertError);
  EXPECT_NO_THROW(Currency::FromDouble(9e14));
}

TEST_F(NumberText, CurrencyText) {
  // CurrToStr drops trailing zeros and uses the settings' separator. The scaled int64 minimum
  // prints all four decimals.
  EXPECT_EQ(CurrToStr(Currency::FromDouble(12.5)), "12,5");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(-1)), "-0,0001");
  EXPECT_EQ(CurrToStr(Currency::FromInt64(7)), "7");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(std::numeric_limits<std::int64_t>::min())),
            "-922337203685477,5808");
  EXPECT_EQ(CurrToStr(Currency::FromDouble(12.5), InvariantFormatSettings()), "12.5");
  EXPECT_EQ(StrToCurr("12,3456").Scaled(), 123456);
  EXPECT_EQ(StrToCurr("12.3456", InvariantFormatSettings()).Scaled(), 123456);
  Currency c;
  // Dot text fails under the comma defaults, and 1e20 is out of Currency's range. The failure
  // message uses the floating point wording.
  EXPECT_FALSE(TryStrToCurr("12.5", c));
  EXPECT_FALSE(TryStrToCurr("1e20", c));
  EXPECT_EQ(MessageOf<EConvertError>([] { StrToCurr("x"); }), "'x' is not a valid floating point value");
}
