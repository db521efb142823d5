/*
 * Specifies how Variant behaves: which C++ value makes which kind, and how each kind converts to
 * text, integers, floats, currency, dates and booleans. Conversions use either the current format
 * settings or the ones passed in. It also covers how comparisons treat Null, Empty, numbers, text,
 * dates and arrays, and how bounded arrays are indexed, resized and copied. The fixture resets the
 * global format settings around every test, so the defaults seen here use a comma decimal
 * separator and day/month/year dates. Conversion failures raise EConvertError, array misuse raises
 * EVariantError, and MessageOf captures the text of the expected exception.
 */
#include "framework/base/Variant.h"
#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"

#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace {

class VariantTest : public ::testing::Test {
protected:
  // Resetting before each test undoes changes a previous test may have made; resetting after keeps
  // this suite's changes from reaching other tests.
  void SetUp() override { ResetFormatSettings(); }
  void TearDown() override { ResetFormatSettings(); }
};

const TDateTime March5 = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);

// Formats a Variant through operator<<; failure messages and the printing test use it.
std::string Text(const Variant& v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

} // namespace

// --- Kinds -----------------------------------------------------------------------

TEST_F(VariantTest, EachCppTypeMakesItsKind) {
  EXPECT_EQ(VarType(Variant()), varEmpty);
  // A default-constructed Variant and Unassigned() are both Empty, which is a different kind from
  // Null.
  EXPECT_EQ(VarType(Unassigned()), varEmpty);
  EXPECT_EQ(VarType(Null()), varNull);
  EXPECT_EQ(VarType(Variant(std::int16_t{1})), varSmallint);
  EXPECT_EQ(VarType(Variant(1)), varInteger);
  EXPECT_EQ(VarType(Variant(std::int64_t{1})), varInt64);
  // long long maps to varInt64, the same as std::int64_t.
  EXPECT_EQ(VarType(Variant(1LL)), varInt64);
  EXPECT_EQ(VarType(Variant(std::uint8_t{1})), varByte);
  EXPECT_EQ(VarType(Variant(std::uint16_t{1})), varWord);
  EXPECT_EQ(VarType(Variant(std::uint32_t{1})), varLongWord);
  EXPECT_EQ(VarType(Variant(1.5f)), varSingle);
  EXPECT_EQ(VarType(Variant(1.5)), varDouble);
  EXPECT_EQ(VarType(Variant(Currency::FromInt64(1))), varCurrency);
  EXPECT_EQ(VarType(Variant(TDateTime(1.5))), varDate);
  EXPECT_EQ(VarType(VarFromDateTime(1.5)), varDate);
  EXPECT_EQ(VarType(Variant(true)), varBoolean);
  EXPECT_EQ(VarType(Variant("abc")), varString);
  EXPECT_EQ(VarType(Variant(std::string("abc"))), varString);
  EXPECT_EQ(VarType(Variant(std::string_view("abc"))), varString);
  // An array built by VarArrayOf reports varArray combined with varVariant, because its elements
  // are Variants.
  EXPECT_EQ(VarType(VarArrayOf({1, 2})), varArray | varVariant);
}

TEST_F(VariantTest, KindQueries) {
  EXPECT_TRUE(VarIsNull(Null()));
  EXPECT_FALSE(VarIsNull(Variant()));
  EXPECT_TRUE(VarIsEmpty(Variant()));
  EXPECT_FALSE(VarIsEmpty(Null()));
  EXPECT_TRUE(Null().IsNull());
  EXPECT_TRUE(Variant().IsEmpty());
  // Both Null and Empty count as clear, but a zero does not.
  EXPECT_TRUE(VarIsClear(Null()));
  EXPECT_TRUE(VarIsClear(Variant()));
  EXPECT_FALSE(VarIsClear(Variant(0)));
  EXPECT_FALSE(VarIsNull(Variant("")));
  EXPECT_TRUE(VarIsNumeric(Variant(1.5)));
  // Currency counts as numeric, while Boolean, Date and text that looks like a number do not.
  EXPECT_TRUE(VarIsNumeric(Variant(Currency())));
  EXPECT_FALSE(VarIsNumeric(Variant(true)));
  EXPECT_FALSE(VarIsNumeric(Variant(TDateTime(1))));
  EXPECT_FALSE(VarIsNumeric(Variant("1")));
  EXPECT_TRUE(VarIsStr(Variant("1")));
  EXPECT_TRUE(VarIsArray(VarArrayCreate(1, 2)));
  EXPECT_FALSE(VarIsArray(Variant(1)));
  Variant v = 5;
  v.Clear();
  EXPECT_TRUE(v.IsEmpty());
}

TEST_F(VariantTest, TypeNames) {
  EXPECT_EQ(VarTypeAsText(varInteger), "Integer");
  EXPECT_EQ(VarTypeAsText(varString), "String");
  EXPECT_EQ(VarTypeAsText(varNull), "Null");
  EXPECT_EQ(VarTypeAsText(varArray | varVariant), "Array Variant");
  // A code with no known kind gives "Unknown" instead of throwing.
  EXPECT_EQ(VarTypeAsText(0x0999), "Unknown");
}

// --- Conversions to text ---------------------------------------------------------

TEST_F(VariantTest, AsStringOfEveryKind) {
  struct Case {
    Variant value;
    const char* text;
  } cases[] = {
      {Variant(), ""},
      {Null(), ""},
      {Variant(std::int16_t{-3}), "-3"},
      {Variant(42), "42"},
      {Variant(std::int64_t{-9000000000}), "-9000000000"},
      {Variant(std::uint8_t{255}), "255"},
      {Variant(std::uint16_t{65535}), "65535"},
      {Variant(std::uint32_t{4294967295u}), "4294967295"},
      {Variant(0.1f), "0,1"},
      {Variant(1.5), "1,5"},
      {Variant(1e20), "1E20"},
      {Variant(Currency::FromDouble(12.5)), "12,5"},
      {Variant(March5), "05/03/2024 14:07:09"},
      {Variant(EncodeDate(2024, 3, 5)), "05/03/2024"},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant("ação"), "ação"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value.AsString(), c.text) << Text(c.value);
  // The invariant settings switch to a point separator and a year-month-day date.
  EXPECT_EQ(Variant(1.5).AsString(InvariantFormatSettings()), "1.5");
  EXPECT_EQ(Variant(March5).AsString(InvariantFormatSettings()), "2024-03-05 14:07:09");
  EXPECT_EQ(VarToStr(Null()), "");
  EXPECT_EQ(VarToStr(Variant(2.5), InvariantFormatSettings()), "2.5");
  EXPECT_EQ(VarToStrDef(Null(), "<NULL>"), "<NULL>");
  // VarToStrDef uses its default only for Null; Empty still yields "".
  EXPECT_EQ(VarToStrDef(Variant(), "<NULL>"), "");
  EXPECT_EQ(VarToStrDef(Variant(3), "<NULL>"), "3");
  // An array has no text form.
  EXPECT_EQ(MessageOf<EConvertError>([] { VarArrayOf({1}).AsString(); }),
            "Could not convert variant of type (Array Variant) into type (String)");
}

// --- Conversions to integers -----------------------------------------------------

TEST_F(VariantTest, FloatsRoundHalfToEvenIntoIntegers) {
  struct Case {
    Variant value;
    int result;
  } cases[] = {
      {Variant(2.5), 2},
      {Variant(3.5), 4},
      {Variant(-2.5), -2},
      {Variant(-3.5), -4},
      {Variant(2.4), 2},
      {Variant(2.6), 3},
      {Variant(0.5f), 0},
      {Variant(1.5f), 2},
      {Variant(Currency::FromDouble(2.5)), 2},
      {Variant(Currency::FromDouble(3.5)), 4},
      {Variant(Currency::FromDouble(-2.5)), -2},
      {Variant(Currency::FromDouble(2.5001)), 3},
      {Variant(TDateTime(45356.5)), 45356},
      {Variant(TDateTime(45357.5)), 45358},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value.AsInteger(), c.result) << Text(c.value);
}

TEST_F(VariantTest, IntegerConversionsFromOtherKinds) {
  // Empty becomes 0, and booleans become 1 and 0.
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_EQ(Variant(true).AsInteger(), 1);
  EXPECT_EQ(Variant(false).AsInteger(), 0);
  EXPECT_EQ(Variant("12").AsInteger(), 12);
  // Blanks around the digits are accepted.
  EXPECT_EQ(Variant(" -7 ").AsInteger(), -7);
  EXPECT_EQ(Variant("2,5").AsInteger(), 2); // text may hold a float, rounded as above
  EXPECT_EQ(Variant("3,5").AsInteger(), 4);
  // With the invariant settings the point is the decimal separator, and the tie 2.5 still rounds
  // to 2.
  EXPECT_EQ(Variant("2.5").AsInteger(InvariantFormatSettings()), 2);
  EXPECT_EQ(Variant(std::int64_t{5}).AsSmallint(), 5);
  EXPECT_EQ(Variant(65535).AsWord(), 65535);
  // 255.4 rounds to 255, which still fits in a byte.
  EXPECT_EQ(Variant(255.4).AsByte(), 255);
  EXPECT_EQ(Variant(std::int64_t{4294967295}).AsLongWord(), 4294967295u);
  // −2^63 is exactly representable as a double, so it converts to the Int64 minimum.
  EXPECT_EQ(Variant(-9223372036854775808.0).AsInt64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(Variant("9223372036854775807").AsInt64(), std::numeric_limits<std::int64_t>::max());
}

TEST_F(VariantTest, IntegerOverflowIsAConvertError) {
  // The message names the source kind and the target kind.
  EXPECT_EQ(MessageOf<EConvertError>([] { Variant(1e10).AsInteger(); }),
            "Overflow while converting variant of type (Double) into type (Integer)");
  EXPECT_EQ(MessageOf<EConvertError>([] { Variant(40000).AsSmallint(); }),
            "Overflow while converting variant of type (Integer) into type (Smallint)");
  EXPECT_THROW(Variant(-1).AsByte(), EConvertError);
  EXPECT_THROW(Variant(256).AsByte(), EConvertError);
  EXPECT_THROW(Variant(255.5).AsByte(), EConvertError); // rounds to 256
  EXPECT_THROW(Variant(65536).AsWord(), EConvertError);
  EXPECT_THROW(Variant(-1).AsLongWord(), EConvertError);
  // 2^31 is one above the Integer maximum.
  EXPECT_THROW(Variant(std::int64_t{2147483648}).AsInteger(), EConvertError);
  // This double is 2^63, one past the Int64 maximum.
  EXPECT_THROW(Variant(9223372036854775808.0).AsInt64(), EConvertError);
  // NaN and infinity count as overflow and raise EConvertError like any value out of range.
  EXPECT_THROW(Variant(std::numeric_limits<double>::quiet_NaN()).AsInteger(), EConvertError);
  EXPECT_THROW(Variant(std::numeric_limits<double>::infinity()).AsInt64(), EConvertError);
  EXPECT_THROW(Variant("99999").AsSmallint(), EConvertError);
  EXPECT_NO_THROW(Variant(2147483647.4).AsInteger());
  // Ties go to even, so 2147483647.5 becomes 2147483648, one past the Integer maximum.
  EXPECT_THROW(Variant(2147483647.5).AsInteger(), EConvertError);
  EXPECT_NO_THROW(Variant(-2147483648.5).AsInteger()); // ties to even: -2147483648
}

TEST_F(VariantTest, TextThatIsNoNumberIsAConvertError) {
  // Each message quotes the text it failed to read, even when that text is empty.
  EXPECT_EQ(MessageOf<EConvertError>([] { Variant("abc").AsInteger(); }),
            "'abc' is not a valid integer value");
  EXPECT_EQ(MessageOf<EConvertError>([] { Variant("x").AsDouble(); }),
            "'x' is not a valid floating point value");
  EXPECT_EQ(MessageOf<EConvertError>([] { Variant("").AsDouble(); }),
            "'' is not a valid floating point value");
  // Under the default settings the point is not a decimal separator, so "1.5" is rejected.
  EXPECT_EQ(MessageOf<EConvertError>([] { Variant("1.5").AsDouble(); }),
            "'1.5' is not a valid floating point value");
}

// --- Null and Empty --------------------------------------------------------------

TEST_F(VariantTest, NullIsEmptyTextButNoNumberOrDate) {
  // Null converts only to text; every numeric, date and boolean target raises an error.
  EXPECT_EQ(Null().AsString(), "");
  EXPECT_EQ(MessageOf<EConvertError>([] { Null().AsInteger(); }),
            "Could not convert variant of type (Null) into type (Integer)");
  EXPECT_EQ(MessageOf<EConvertError>([] { Null().AsDouble(); }),
            "Could not convert variant of type (Null) into type (Double)");
  EXPECT_THROW(Null().AsSmallint(), EConvertError);
  EXPECT_THROW(Null().AsInt64(), EConvertError);
  EXPECT_THROW(Null().AsSingle(), EConvertError);
  EXPECT_THROW(Null().AsCurrency(), EConvertError);
  EXPECT_THROW(Null().AsDateTime(), EConvertError);
  EXPECT_THROW(VarToDateTime(Null()), EConvertError);
  EXPECT_THROW(Null().AsBoolean(), EConvertError);
}

TEST_F(VariantTest, EmptyIsEmptyTextAndZero) {
  // Empty converts to zero for every numeric and date target, and to false.
  Variant e;
  EXPECT_EQ(e.AsString(), "");
  EXPECT_EQ(e.AsInteger(), 0);
  EXPECT_EQ(e.AsInt64(), 0);
  EXPECT_EQ(e.AsDouble(), 0);
  EXPECT_EQ(e.AsSingle(), 0);
  EXPECT_EQ(e.AsCurrency(), Currency());
  EXPECT_EQ(e.AsDateTime(), 0);
  EXPECT_FALSE(e.AsBoolean());
}

// --- Other conversions -----------------------------------------------------------

TEST_F(VariantTest, DoubleConversions) {
  EXPECT_EQ(Variant("1,5").AsDouble(), 1.5);
  EXPECT_EQ(Variant("1.5").AsDouble(InvariantFormatSettings()), 1.5);
  EXPECT_EQ(Variant(7).AsDouble(), 7);
  EXPECT_EQ(Variant(true).AsDouble(), 1);
  // FromScaled takes units of one ten-thousandth, so 12345 means 1.2345.
  EXPECT_EQ(Variant(Currency::FromScaled(12345)).AsDouble(), 1.2345);
  EXPECT_EQ(Variant(TDateTime(45356.25)).AsDouble(), 45356.25);
  EXPECT_EQ(Variant(0.1).AsSingle(), 0.1f);
  // Narrowing to Single fails when the value is beyond single-precision range.
  EXPECT_THROW(Variant(1e300).AsSingle(), EConvertError);
  {
    // Inside this scope, a plain AsDouble reads a point as the separator.
    FormatSettingsOverride scope(InvariantFormatSettings());
    EXPECT_EQ(Variant("2.25").AsDouble(), 2.25);
  }
}

TEST_F(VariantTest, CurrencyConversions) {
  // 1.23456 scaled by 10000 is 12345.6, which rounds to 12346.
  EXPECT_EQ(Variant(1.23456).AsCurrency().Scaled(), 12346);
  EXPECT_EQ(Variant("12,5").AsCurrency().Scaled(), 125000);
  // 5 scales to 50000, and true converts as 1, giving 10000.
  EXPECT_EQ(Variant(5).AsCurrency().Scaled(), 50000);
  EXPECT_EQ(Variant(true).AsCurrency().Scaled(), 10000);
  EXPECT_EQ(MessageOf<EConvertError>([] { Variant(1e300).AsCurrency(); }),
            "Overflow while converting variant of type (Double) into type (Currency)");
  // The Int64 maximum times 10000 lies beyond the scaled range.
  EXPECT_THROW(Variant(std::numeric_limits<std::int64_t>::max()).AsCurrency(), EConvertError);
  EXPECT_THROW(Variant("x").AsCurrency(), EConvertError);
}

TEST_F(VariantTest, DateConversions) {
  // The default date order is day/month/year, so 05/03/2024 is 5 March.
  EXPECT_EQ(Variant("05/03/2024").AsDateTime(), EncodeDate(2024, 3, 5));
  EXPECT_EQ(Variant("05/03/2024 14:07:09").AsDateTime(), March5);
  EXPECT_EQ(Variant("2024-03-05").AsDateTime(InvariantFormatSettings()), EncodeDate(2024, 3, 5));
  EXPECT_EQ(VarToDateTime(Variant(45356.5)), 45356.5);
  EXPECT_EQ(VarToDateTime(Variant(45356)), 45356);
  // A day that does not exist in its month is rejected with the text quoted.
  EXPECT_EQ(MessageOf<EConvertError>([] { Variant("31/02/2024").AsDateTime(); }),
            "'31/02/2024' is not a valid date and time");
  // Booleans convert to numbers but not to dates.
  EXPECT_THROW(Variant(true).AsDateTime(), EConvertError);
}

TEST_F(VariantTest, BooleanConversions) {
  EXPECT_TRUE(Variant("true").AsBoolean());
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant("False").AsBoolean());
  // Text is read as a boolean name in any case, or otherwise as a number where any nonzero value
  // is true; "0" is false and "2,5" is true.
  EXPECT_FALSE(Variant("0").AsBoolean());
  EXPECT_TRUE(Variant("2,5").AsBoolean());
  EXPECT_TRUE(Variant(-1).AsBoolean());
  EXPECT_FALSE(Variant(0.0).AsBoolean());
  // The smallest currency unit is already nonzero, so it is true.
  EXPECT_TRUE(Variant(Currency::FromScaled(1)).AsBoolean());
  EXPECT_EQ(MessageOf<EConvertError>([] { Variant("maybe").AsBoolean(); }),
            "'maybe' is not a valid Boolean value");
}

TEST_F(VariantTest, VarAsTypeConvertsToAnyScalarKind) {
  // VarAsType returns a Variant of the requested kind, using the same conversions as the As
  // methods.
  EXPECT_EQ(VarType(VarAsType(Variant("12"), varInteger)), varInteger);
  EXPECT_EQ(VarAsType(Variant("12"), varInteger).AsInteger(), 12);
  EXPECT_EQ(VarType(VarAsType(Variant(12), varString)), varString);
  EXPECT_EQ(VarAsType(Variant(1.5), varString).AsString(), "1,5");
  EXPECT_EQ(VarAsType(Variant(1.5), varString, InvariantFormatSettings()).AsString(), "1.5");
  EXPECT_EQ(VarType(VarAsType(Variant(2.5), varSmallint)), varSmallint);
  // 2.5 converted to Smallint ties to even, giving 2.
  EXPECT_EQ(VarAsType(Variant(2.5), varSmallint).AsInteger(), 2);
  EXPECT_EQ(VarType(VarAsType(Variant("05/03/2024"), varDate)), varDate);
  EXPECT_EQ(VarType(VarAsType(Variant(1), varBoolean)), varBoolean);
  EXPECT_EQ(VarType(VarAsType(Variant(1), varCurrency)), varCurrency);
  // Converting to Null or Empty discards the value.
  EXPECT_EQ(VarType(VarAsType(Variant(1), varNull)), varNull);
  EXPECT_EQ(VarType(VarAsType(Variant(1), varEmpty)), varEmpty);
  EXPECT_EQ(VarType(VarAsType(Null(), varString)), varString);
  // Null converts to empty text but, as above, not to a number.
  EXPECT_EQ(VarAsType(Null(), varString).AsString(), "");
  EXPECT_THROW(VarAsType(Null(), varInteger), EConvertError);
  EXPECT_THROW(VarAsType(VarArrayOf({1}), varInteger), EConvertError);
  // Converting an array to its own array kind passes it through; converting it to a scalar kind
  // fails.
  EXPECT_EQ(VarType(VarAsType(VarArrayOf({1}), varArray | varVariant)), varArray | varVariant);
  // An unknown kind code is a conversion error.
  EXPECT_THROW(VarAsType(Variant(1), 0x0999), EConvertError);
}

// --- Comparisons -----------------------------------------------------------------

TEST_F(VariantTest, NullRules) {
  // Two Nulls are equal, and Null is unequal to everything else, including Empty and empty text.
  EXPECT_TRUE(Null() == Null());
  EXPECT_FALSE(Null() != Null());
  EXPECT_FALSE(Null() == Variant(5));
  EXPECT_TRUE(Null() != Variant(5));
  EXPECT_FALSE(Variant("") == Null());
  EXPECT_FALSE(Variant() == Null());
  EXPECT_TRUE(Variant() != Null());
  // No ordering holds with a Null operand, not even between two Nulls.
  const Variant others[] = {Null(), Variant(), Variant(5), Variant("a"), Variant(TDateTime(1))};
  for (const Variant& other : others) {
    EXPECT_FALSE(Null() < other) << Text(other);
    EXPECT_FALSE(Null() > other) << Text(other);
    EXPECT_FALSE(Null() <= other) << Text(other);
    EXPECT_FALSE(Null() >= other) << Text(other);
    EXPECT_FALSE(other < Null()) << Text(other);
    EXPECT_FALSE(other > Null()) << Text(other);
    EXPECT_FALSE(other <= Null()) << Text(other);
    EXPECT_FALSE(other >= Null()) << Text(other);
  }
  // VarCompareValue reports only vrEqual or vrNotEqual when a Null is involved, never an order.
  EXPECT_EQ(VarCompareValue(Null(), Null()), vrEqual);
  EXPECT_EQ(VarCompareValue(Null(), Variant(1)), vrNotEqual);
}

TEST_F(VariantTest, EmptyComparesAsTheOtherOperandsZero) {
  // Empty takes the other operand's zero: 0, "", false or date 0.
  EXPECT_TRUE(Variant() == Variant());
  EXPECT_TRUE(Variant() == Variant(0));
  EXPECT_TRUE(Variant(0.0) == Variant());
  EXPECT_TRUE(Variant() == Variant(""));
  EXPECT_TRUE(Variant() == Variant(false));
  EXPECT_TRUE(Variant() == Variant(TDateTime(0)));
  EXPECT_TRUE(Variant() < Variant(1));
  EXPECT_TRUE(Variant() > Variant(-1));
  // Empty compares as "" against text, and "" sorts before "a".
  EXPECT_TRUE(Variant() < Variant("a"));
  EXPECT_FALSE(Variant() == Variant("a"));
  EXPECT_TRUE(Variant() <= Variant());
}

TEST_F(VariantTest, NumbersCompareByValueAcrossKinds) {
  struct Case {
    Variant a, b;
    TVariantRelationship r;
  } cases[] = {
      {Variant(1), Variant(1.0), vrEqual},
      {Variant(std::int16_t{2}), Variant(std::int64_t{3}), vrLessThan},
      {Variant(std::uint32_t{4294967295u}), Variant(-1), vrGreaterThan},
      {Variant(Currency::FromDouble(1.5)), Variant(1.5), vrEqual},
      {Variant(Currency::FromInt64(2)), Variant(2), vrEqual},
      {Variant(Currency::FromScaled(20001)), Variant(2), vrGreaterThan},
      {Variant(std::int64_t{9007199254740993}), Variant(std::int64_t{9007199254740992}), vrGreaterThan},
      {Variant(true), Variant(1), vrEqual},
      {Variant(false), Variant(true), vrLessThan},
      {Variant(0.1 + 0.2), Variant(0.3), vrGreaterThan},
      {Variant(TDateTime(45356)), Variant(45356), vrEqual},
      {Variant(TDateTime(45356.5)), Variant(TDateTime(45356)), vrGreaterThan},
      {Variant(0.5f), Variant(0.5), vrEqual},
      {Variant(std::numeric_limits<double>::quiet_NaN()), Variant(1.0), vrNotEqual},
      {Variant(std::numeric_limits<double>::quiet_NaN()), Variant(std::numeric_limits<double>::quiet_NaN()),
       vrNotEqual},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VarCompareValue(c.a, c.b), c.r) << Text(c.a) << " vs " << Text(c.b);
  EXPECT_TRUE(Variant(1) == Variant(1.0));
  EXPECT_TRUE(Variant(1) < Variant(1.5));
  EXPECT_TRUE(Variant(2) >= Variant(2));
  EXPECT_TRUE(Variant(2) <= Variant(2.0));
  Variant nan(std::numeric_limits<double>::quiet_NaN());
  // With NaN, == is false, != is true and no ordering holds.
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != nan);
  EXPECT_FALSE(nan < Variant(1));
  EXPECT_FALSE(nan >= Variant(1));
}

TEST_F(VariantTest, TextComparesByBytes) {
  EXPECT_TRUE(Variant("abc") == Variant("abc"));
  EXPECT_TRUE(Variant("a") < Variant("b"));
  EXPECT_TRUE(Variant("a") != Variant("A"));
  EXPECT_TRUE(Variant("B") < Variant("a")); // upper case sorts first
  EXPECT_TRUE(Variant("é") > Variant("z")); // UTF-8 bytes above ASCII
  // A proper prefix sorts before the longer text.
  EXPECT_TRUE(Variant("ab") < Variant("abc"));
  EXPECT_TRUE(Variant("") < Variant("a"));
}

TEST_F(VariantTest, TextAgainstANumberComparesAsNumbersWhenItIsOne) {
  // Text that parses as a number is compared numerically, in either operand order.
  EXPECT_TRUE(Variant("10") == Variant(10));
  EXPECT_TRUE(Variant(10) == Variant("10"));
  EXPECT_TRUE(Variant("10") > Variant(9)); // as text "10" would sort before "9"
  EXPECT_TRUE(Variant(9) < Variant("10"));
  EXPECT_TRUE(Variant(" 10 ") == Variant(10));
  EXPECT_TRUE(Variant("2,5") == Variant(2.5));
  // Surrounding blanks, a comma separator and an exponent are all accepted when parsing.
  EXPECT_TRUE(Variant("1e3") == Variant(1000));
  EXPECT_TRUE(Variant("12,5") == Variant(Currency::FromDouble(12.5)));
  // The text is parsed as an integer, so precision beyond 2^53 is kept and the comparison still
  // sees the difference.
  EXPECT_TRUE(Variant("9007199254740993") > Variant(std::int64_t{9007199254740992}));
  // "1" parses to 1, which equals true.
  EXPECT_TRUE(Variant("1") == Variant(true));
  {
    FormatSettingsOverride scope(InvariantFormatSettings());
    EXPECT_TRUE(Variant("2.5") == Variant(2.5));
    // Under the invariant settings, "2,5" no longer parses, so it is compared as text against
    // "2.5" and differs.
    EXPECT_FALSE(Variant("2,5") == Variant(2.5));
  }
  // VarCompareValue can take the settings directly instead of using the current ones.
  EXPECT_EQ(VarCompareValue(Variant("2.5"), Variant(2.5), InvariantFormatSettings()), vrEqual);
}

TEST_F(VariantTest, TextAgainstANumberComparesAsTextWhenItIsNone) {
  // Text that does not parse as a number is compared with the number's text form.
  EXPECT_TRUE(Variant("abc") > Variant(5)); // "abc" > "5"
  EXPECT_TRUE(Variant(5) < Variant("abc"));
  EXPECT_TRUE(Variant("1,5x") > Variant(1.5)); // "1,5x" > "1,5"
  EXPECT_TRUE(Variant("1,5") != Variant(1.6));
  // Booleans have the text forms "True" and "False", so this text matches them.
  EXPECT_TRUE(Variant("True") == Variant(true));
  EXPECT_TRUE(Variant("False") == Variant(false));
  EXPECT_TRUE(Variant("(1)") < Variant(1)); // "(1)" < "1"
}

TEST_F(VariantTest, TextAgainstADateIsReadAsADate) {
  Variant date(EncodeDate(2003, 2, 1));
  // Text compared with a date is parsed as a date under the settings in use. Unlike the number
  // case, text that fails to parse throws and is never compared as text.
  EXPECT_TRUE(date == Variant("01/02/2003"));
  EXPECT_TRUE(Variant("01/02/2003") == date);
  EXPECT_TRUE(date >= Variant("01/02/2003"));
  EXPECT_TRUE(Variant(March5) > Variant("01/02/2003"));
  EXPECT_TRUE(Variant(March5) == Variant("05/03/2024 14:07:09"));
  // March5 has a time part, so it is later than midnight of the same day.
  EXPECT_TRUE(Variant(March5) > Variant("05/03/2024"));
  EXPECT_TRUE(Variant("06/03/2024") > Variant(March5));
  EXPECT_EQ(MessageOf<EConvertError>([&] { (void)(date == Variant("xyz")); }),
            "'xyz' is not a valid date and time");
  // Ordering throws on an invalid date just as equality does.
  EXPECT_THROW((void)(Variant("31/02/2003") < date), EConvertError);
  EXPECT_EQ(VarCompareValue(date, Variant("2003-02-01"), InvariantFormatSettings()), vrEqual);
}

TEST_F(VariantTest, ArraysCompareElementByElement) {
  // Arrays are equal only when their bounds and all their elements match.
  EXPECT_TRUE(VarArrayOf({1, "a"}) == VarArrayOf({1, "a"}));
  EXPECT_TRUE(VarArrayOf({1, 2}) != VarArrayOf({1, 3}));
  EXPECT_TRUE(VarArrayOf({1, 2}) != VarArrayOf({1, 2}, 1)); // other bounds
  EXPECT_TRUE(VarArrayOf({1, 2}) != VarArrayOf({1, 2, 3}));
  EXPECT_TRUE(VarArrayOf({Null()}) == VarArrayOf({Null()}));
  // An array is never equal to a scalar or to Null.
  EXPECT_FALSE(VarArrayOf({1}) == Variant(1));
  EXPECT_FALSE(Variant(1) == VarArrayOf({1}));
  EXPECT_FALSE(VarArrayOf({1}) == Null());
  // Ordering between arrays, or between an array and a scalar, throws EVariantError.
  EXPECT_THROW((void)(VarArrayOf({1}) < VarArrayOf({2})), EVariantError);
  EXPECT_THROW((void)(Variant(1) >= VarArrayOf({2})), EVariantError);
  // With a Null operand, ordering returns false before any array check, so nothing is thrown.
  EXPECT_FALSE(Null() < VarArrayOf({2}));
}

// --- Arrays ----------------------------------------------------------------------

TEST_F(VariantTest, ArraysWithBounds) {
  // Both bounds are inclusive, every element starts Empty, and the dimension argument defaults to
  // 1.
  Variant a = VarArrayCreate(1, 4);
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarArrayLowBound(a, 1), 1);
  EXPECT_EQ(VarArrayHighBound(a, 1), 4);
  EXPECT_EQ(a.LowBound(), 1);
  EXPECT_EQ(a.HighBound(), 4);
  for (int i = 1; i <= 4; ++i)
    EXPECT_TRUE(a[i].IsEmpty());
  a[1] = 5;
  a[4] = "x";
  EXPECT_EQ(a[1].AsInteger(), 5);
  EXPECT_EQ(a[4].AsString(), "x");
  // The message gives the bad index and the bounds, and indexing through a const reference is
  // checked too.
  EXPECT_EQ(MessageOf<EVariantError>([&] { (void)a[0]; }), "Variant array index 0 out of bounds 1..4");
  EXPECT_THROW((void)a[5], EVariantError);
  const Variant& constant = a;
  EXPECT_THROW((void)constant[5], EVariantError);
}

TEST_F(VariantTest, VarArrayOfNumbersFromZeroUnlessTold) {
  // The low bound defaults to 0, and the high bound is low + count − 1.
  Variant a = VarArrayOf({"a", 1, Null()});
  EXPECT_EQ(VarArrayLowBound(a), 0);
  EXPECT_EQ(VarArrayHighBound(a), 2);
  EXPECT_EQ(a[0].AsString(), "a");
  EXPECT_TRUE(a[2].IsNull());
  Variant b = VarArrayOf({10, 20, 30, 40}, 1);
  EXPECT_EQ(VarArrayLowBound(b), 1);
  EXPECT_EQ(VarArrayHighBound(b), 4);
  EXPECT_EQ(b[4].AsInteger(), 40);
  // With no elements and a low bound of 1, the high bound is 0.
  Variant empty = VarArrayOf(std::vector<Variant>{}, 1);
  EXPECT_EQ(VarArrayLowBound(empty), 1);
  EXPECT_EQ(VarArrayHighBound(empty), 0);
}

TEST_F(VariantTest, RedimKeepsTheElementsThatRemain) {
  Variant a = VarArrayOf({1, 2, 3}, 1);
  // Redim moves only the high bound. Growing adds Empty elements and shrinking drops the ones past
  // the new bound.
  VarArrayRedim(a, 5);
  EXPECT_EQ(VarArrayHighBound(a), 5);
  EXPECT_EQ(a[3].AsInteger(), 3);
  EXPECT_TRUE(a[5].IsEmpty());
  VarArrayRedim(a, 1);
  EXPECT_EQ(VarArrayHighBound(a), 1);
  EXPECT_EQ(a[1].AsInteger(), 1);
  // A high bound of 0, one below the low bound 1, leaves no elements; −1 is refused.
  VarArrayRedim(a, 0);
  EXPECT_EQ(VarArrayHighBound(a), 0);
  EXPECT_THROW(VarArrayRedim(a, -1), EVariantError);
}

TEST_F(VariantTest, CopiesOfArraysAreIndependent) {
  Variant a = VarArrayOf({1, 2});
  // Copy construction copies the elements, so a change through b leaves a unchanged.
  Variant b = a;
  b[0] = 9;
  EXPECT_EQ(a[0].AsInteger(), 1);
  EXPECT_EQ(b[0].AsInteger(), 9);
  Variant c;
  c = b;
  // Assignment copies too: resizing c leaves b with its old bounds.
  VarArrayRedim(c, 5);
  EXPECT_EQ(VarArrayHighBound(b), 1);
  Variant moved = std::move(c);
  EXPECT_EQ(VarArrayHighBound(moved), 5);
  Variant nested = VarArrayOf({VarArrayOf({1, 2}), 3});
  // Elements can be arrays themselves, reached by chained indexing.
  EXPECT_EQ(nested[0][1].AsInteger(), 2);
}

TEST_F(VariantTest, ArrayMisuseIsAVariantError) {
  Variant scalar = 1;
  EXPECT_EQ(MessageOf<EVariantError>([&] { VarArrayHighBound(scalar); }), "Variant is not an array");
  EXPECT_THROW(VarArrayLowBound(scalar), EVariantError);
  EXPECT_THROW((void)scalar[0], EVariantError);
  EXPECT_THROW(VarArrayRedim(scalar, 3), EVariantError);
  // Asking a scalar for its dimension count gives 0 instead of an error, unlike the bound queries.
  EXPECT_EQ(VarArrayDimCount(scalar), 0);
  // Only dimension 1 exists, so asking for dimension 2 is an error.
  EXPECT_THROW(VarArrayHighBound(VarArrayCreate(0, 1), 2), EVariantError);
  // A high bound two below the low bound is refused, while one below gives an empty array.
  EXPECT_THROW(VarArrayCreate(1, -1), EVariantError);
  EXPECT_NO_THROW(VarArrayCreate(1, 0));
}

// --- Printing --------------------------------------------------------------------

TEST_F(VariantTest, PrintsReadably) {
  // Printing gives the kind name and then the value. Doubles print with a point even though the
  // default settings use a comma, text is quoted, and dates print year first with milliseconds.
  EXPECT_EQ(Text(Variant()), "Empty");
  EXPECT_EQ(Text(Null()), "Null");
  EXPECT_EQ(Text(Variant(5)), "Integer 5");
  EXPECT_EQ(Text(Variant(1.5)), "Double 1.5");
  EXPECT_EQ(Text(Variant("abc")), "String 'abc'");
  EXPECT_EQ(Text(Variant(March5)), "Date 2024-03-05 14:07:09.000");
  // TDateTime(1e9) prints as its bare number instead of a calendar form.
  EXPECT_EQ(Text(Variant(TDateTime(1e9))), "Date 1000000000");
  // Arrays print their bounds, then their elements in order.
  EXPECT_EQ(Text(VarArrayOf({1, "a"}, 1)), "Array [1..2] {Integer 1, String 'a'}");
}

// Date arithmetic and comparisons must read naturally in code that also sees Variant.
TEST_F(VariantTest, DatesComputeAndCompareNaturallyBesideVariant) {
  TDateTime a = EncodeDate(2024, 3, 5);
  TDateTime b = a + 1; // a double one day later, back into a date
  b += 0.5;
  b -= 0.25;
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b > a);
  EXPECT_TRUE(a == EncodeDate(2024, 3, 5));
  EXPECT_TRUE(a != b);
  // A date compares with plain numbers on either side by its serial value.
  EXPECT_TRUE(a == 45356);
  EXPECT_TRUE(45356 == a);
  EXPECT_TRUE(a < 45356.5);
  EXPECT_TRUE(45357.0 > a);
  // b is a + 1 + 0.5 − 0.25, so the difference is 1.25.
  EXPECT_EQ(b - a, 1.25);
  // floor accepts a TDateTime and drops the fraction: 45357.25 gives 45357.
  EXPECT_EQ(std::floor(b), 45357);
  Variant v = a; // a date, not a double
  EXPECT_EQ(VarType(v), varDate);
  EXPECT_EQ(VarType(Variant(a + 1)), varDouble); // arithmetic gives a plain number
  EXPECT_TRUE(v == a);
  // A Date Variant compared with an Integer Variant compares by value, and 45356 is this day's
  // serial number.
  EXPECT_TRUE(v == Variant(45356));
}
