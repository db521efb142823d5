// TOraParamDesc: the bind buffers of an Oracle parameter as the client reads
// them, the typed and variant accessors over them, tables of items, and the
// indicator a parameter holding a value object is given before a bind.

#include "dataaccess/oracle/OraClassesParam.h"

#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraObjects.h"
#include "framework/base/FormatSettings.h"
#include "tests/oracle/OCISessionFixture.h"
#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The message every index outside 1 to the table length raises. Items are numbered from 1.
constexpr const char* OutOfRange = "Index of array is not range";

// A size of -1 leaves the item size that the data type gives.
std::unique_ptr<TOraParamDesc> Param(std::uint16_t dataType, std::int32_t size = -1) {
  auto param = std::make_unique<TOraParamDesc>();
  param->SetDataType(dataType);
  if (size >= 0) param->SetSize(size);
  return param;
}

// Reads the raw buffer as the client would. Item n starts at (n - 1) times the item size, so item
// 4 of 4-byte integers starts at byte 12. memcpy avoids reading through a misaligned pointer.
std::int32_t IntegerAt(const TOraParamDesc& param, int item) {
  std::int32_t value;
  std::memcpy(&value, static_cast<const char*>(param.GetValuePtr()) + (item - 1) * param.GetSize(),
              sizeof value);
  return value;
}

// --- Buffers -------------------------------------------------------------------------

TEST(OraParamDescTest, FreshDescriptorIsUntypedNullAndHasNoBuffer) {
  TOraParamDesc param;
  EXPECT_EQ(param.GetDataType(), dtUnknown);
  EXPECT_TRUE(param.GetNull());
  EXPECT_TRUE(VarIsNull(param.GetValue()));
  EXPECT_EQ(param.GetTableLength(), 1);
  EXPECT_EQ(param.GetSize(), 0);
  EXPECT_EQ(param.GetValuePtr(), nullptr);
  // Even with no buffer, the one indicator word exists and reads -1 (null).
  EXPECT_EQ(*param.GetIndicatorPtr(), -1);
}

TEST(OraParamDescTest, ItemSizeAndBufferFollowTheDataType) {
  struct Case {
    std::uint16_t DataType;
    std::int32_t Size;
  };
  // Types of a fixed width get a buffer right away: integer and boolean take 4 bytes, float 8 and
  // date 7. Strings stay at 0 until sized, and the rest have no buffer.
  const Case cases[] = {
      {dtString, 0},  {dtFixedChar, 0}, {dtInteger, 4},   {dtBoolean, 4},   {dtFloat, 8},     {dtDate, 7},
      {dtBlob, 0},    {dtMemo, 0},      {dtObject, 0},    {dtReference, 0}, {dtArray, 0},     {dtTable, 0},
      {dtCursor, 0},  {dtOraBlob, 0},   {dtOraClob, 0},   {dtBFile, 0},     {dtCFile, 0},     {dtLabel, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.DataType);
    const auto param = Param(c.DataType);
    EXPECT_EQ(param->GetSize(), c.Size);
    EXPECT_EQ(param->GetValuePtr() != nullptr, c.Size > 0);
    // Only a cursor may report not null as soon as it is typed.
    EXPECT_TRUE(param->GetNull() || c.DataType == dtCursor);
  }
}

TEST(OraParamDescTest, UnknownDataTypeIsAnAssertionAndChangesNothing) {
  for (const std::uint16_t dataType : {dtSmallint, dtWord, dtLargeint, dtRowId, std::uint16_t(99)}) {
    SCOPED_TRACE(dataType);
    const auto param = Param(dtInteger);
    param->SetItemAsInteger(1, 7);
    // The refused type raises an assertion and leaves both the data type and the item's value as
    // they were.
    EXPECT_THROW(param->SetDataType(dataType), EAssertionFailed);
    EXPECT_EQ(param->GetDataType(), dtInteger);
    EXPECT_EQ(param->GetItemAsInteger(1), 7);
  }
}

TEST(OraParamDescTest, StringSizeKeepsWholeCharactersBelowTheItemSize) {
  struct Case {
    std::int32_t Size;
    std::string Value;
    std::int32_t ItemSize;
    std::string Kept;
  };
  // The item size is Size plus the terminating zero, with at least 2: sizes 0 and -5 give 2, and
  // 10 gives 11. "ação" is a, ç (2 bytes), ã (2 bytes), o. With size 4 the cut would fall inside
  // ã, so 3 bytes are kept; with size 5 it ends after ã.
  const Case cases[] = {
      {0, "abc", 2, "a"},
      {-5, "abc", 2, "a"},
      {10, "abcdefghijklmno", 11, "abcdefghij"},
      {10, "abc", 11, "abc"},
      {4, "a\xC3\xA7\xC3\xA3o", 5, "a\xC3\xA7"},      // "ação": the ã would be cut
      {5, "a\xC3\xA7\xC3\xA3o", 6, "a\xC3\xA7\xC3\xA3"}, // ends on a boundary
      {2, "\xE2\x82\xAC", 3, ""},                     // a 3-byte euro sign does not fit at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Size);
    SCOPED_TRACE(c.Value);
    const auto param = Param(dtString);
    param->SetSize(c.Size);
    EXPECT_EQ(param->GetSize(), c.ItemSize);
    param->SetItemAsString(1, c.Value);
    EXPECT_EQ(param->GetItemAsString(1), c.Kept);
    // The buffer holds the kept text, zero-terminated.
    EXPECT_EQ(std::string(static_cast<const char*>(param->GetValuePtr())), c.Kept);
  }
}

TEST(OraParamDescTest, SizeAppliesOnlyToStrings) {
  const auto param = Param(dtInteger);
  // Only a string takes a size, so an integer keeps 4, and the change to a string starts it again
  // from 0.
  param->SetSize(20);
  EXPECT_EQ(param->GetSize(), 4);
  param->SetDataType(dtString);
  EXPECT_EQ(param->GetSize(), 0);
}

TEST(OraParamDescTest, ItemsLieOneItemSizeApartWithOneIndicatorWordEach) {
  // Size 3 gives items of 4 bytes, so item 2 starts at byte 4 and item 3 at byte 8. There is one
  // sb2 indicator per item: 0 for a value, -1 for null.
  const auto param = Param(dtString, 3);
  param->SetTableLength(3);
  param->SetItemAsString(1, "abc");
  param->SetItemAsString(3, "de");
  const char* buffer = static_cast<const char*>(param->GetValuePtr());
  EXPECT_STREQ(buffer, "abc");
  EXPECT_STREQ(buffer + 4, "");
  EXPECT_STREQ(buffer + 8, "de");
  const sb2* indicators = param->GetIndicatorPtr();
  EXPECT_EQ(indicators[0], 0);
  EXPECT_EQ(indicators[1], -1);
  EXPECT_EQ(indicators[2], 0);

  // The client writes the buffer directly; the accessors read what it left.
  param->GetIndicatorPtr()[1] = 0;
  std::memcpy(static_cast<char*>(param->GetValuePtr()) + 4, "xy", 3);
  EXPECT_EQ(param->GetItemAsString(2), "xy");
}

TEST(OraParamDescTest, NullClearsTheItem) {
  const auto integer = Param(dtInteger);
  integer->SetItemAsInteger(1, 77);
  // Nulling zeroes the item's bytes. Clearing the null afterwards does not bring the old value
  // back, so it reads 0.
  integer->SetNull(true);
  EXPECT_EQ(IntegerAt(*integer, 1), 0);
  integer->SetNull(false);
  EXPECT_EQ(integer->GetItemAsInteger(1), 0);

  const auto date = Param(dtDate);
  date->SetItemAsDateTime(1, EncodeDate(2020, 5, 17));
  date->SetNull(true);
  EXPECT_EQ(std::memcmp(date->GetValuePtr(), "\0\0\0\0\0\0\0", 7), 0);
}

// --- Typed accessors -------------------------------------------------------------------

TEST(OraParamDescTest, DateItemsHoldTheOracleDateWithoutMilliseconds) {
  const auto param = Param(dtDate);
  param->SetItemAsDateTime(1, EncodeDateTime(2001, 1, 1, 0, 0, 0, 999));
  // The 7-byte Oracle date: century + 100 and year + 100 give 120 and 101. Month and day follow,
  // then hour, minute and second each + 1, so midnight is 1, 1, 1. The 999 ms are dropped.
  const unsigned char expected[] = {120, 101, 1, 1, 1, 1, 1};
  EXPECT_EQ(std::memcmp(param->GetValuePtr(), expected, sizeof expected), 0);
  EXPECT_EQ(param->GetItemAsDateTime(1), EncodeDate(2001, 1, 1));
  EXPECT_EQ(param->GetValue(), Variant(EncodeDate(2001, 1, 1)));
}

// Getters do not convert: an integer item read as a float, text or date answers zero or empty.
TEST(OraParamDescTest, GettersOfAnotherTypeOrANullItemAnswerZero) {
  const auto integer = Param(dtInteger);
  integer->SetItemAsInteger(1, 5);
  EXPECT_EQ(integer->GetItemAsFloat(1), 0.0);
  EXPECT_EQ(integer->GetItemAsString(1), "");
  EXPECT_EQ(integer->GetItemAsDateTime(1), TDateTime(0));
  integer->SetNull(true);
  EXPECT_EQ(integer->GetItemAsInteger(1), 0);
}

// A setter of another type than the descriptor's takes that type first, so the
// value lands in a buffer of its own kind; the item size follows.
TEST(OraParamDescTest, SetterOfAnotherTypeChangesTheDataType) {
  struct Case {
    const char* Name;
    std::uint16_t From;
    std::function<void(TOraParamDesc&)> Set;
    std::uint16_t To;
    std::int32_t ItemSize;
    Variant Value;
  };
  // The item size follows the new type. A string takes its length plus 1: "longer text" needs 12,
  // "x" 2 and "hello" 6. A fixed char stays a fixed char, and a cursor gives way to an integer.
  const Case cases[] = {
      {"integer into a string", dtString, [](TOraParamDesc& p) { p.SetItemAsInteger(1, 123456); }, dtInteger,
       4, 123456},
      {"float into an integer", dtInteger, [](TOraParamDesc& p) { p.SetItemAsFloat(1, 2.75); }, dtFloat, 8,
       2.75},
      {"date into a float", dtFloat,
       [](TOraParamDesc& p) { p.SetItemAsDateTime(1, EncodeDate(1999, 12, 31)); }, dtDate, 7,
       EncodeDate(1999, 12, 31)},
      {"integer into a boolean", dtBoolean, [](TOraParamDesc& p) { p.SetItemAsInteger(1, 1); }, dtInteger, 4,
       1},
      {"string into an integer", dtInteger, [](TOraParamDesc& p) { p.SetItemAsString(1, "longer text"); },
       dtString, 12, "longer text"},
      {"string into a date", dtDate, [](TOraParamDesc& p) { p.SetItemAsString(1, "x"); }, dtString, 2, "x"},
      {"string into an untyped one", dtUnknown, [](TOraParamDesc& p) { p.SetItemAsString(1, "abc"); },
       dtString, 4, "abc"},
      {"string into a string without a size", dtString,
       [](TOraParamDesc& p) { p.SetItemAsString(1, "hello"); }, dtString, 6, "hello"},
      {"string into a fixed char", dtFixedChar, [](TOraParamDesc& p) { p.SetItemAsString(1, "ab"); },
       dtFixedChar, 3, "ab"},
      {"integer into a cursor", dtCursor, [](TOraParamDesc& p) { p.SetItemAsInteger(1, 9); }, dtInteger, 4, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto param = Param(c.From);
    c.Set(*param);
    EXPECT_EQ(param->GetDataType(), c.To);
    EXPECT_EQ(param->GetSize(), c.ItemSize);
    EXPECT_FALSE(param->GetNull());
    EXPECT_EQ(param->GetValue(), c.Value);
  }
}

TEST(OraParamDescTest, TypeChangeClearsTheOtherItemsOfATable) {
  const auto param = Param(dtInteger);
  param->SetTableLength(3);
  for (int i = 1; i <= 3; ++i) param->SetItemAsInteger(i, i * 10);
  // The float setter retypes the whole table, so items 1 and 3 lose their integers and read as
  // null.
  param->SetItemAsFloat(2, 1.5);
  EXPECT_EQ(param->GetValue(), VarArrayOf({Null(), 1.5, Null()}, 1));
}

TEST(OraParamDescTest, SettingTheSameSizeKeepsTheItems) {
  const auto param = Param(dtString, 5);
  param->SetItemAsString(1, "kept");
  // The same size, type and table length keep the buffer and its item. Size 6 remakes the buffer,
  // and the item becomes null.
  param->SetSize(5);
  param->SetDataType(dtString);
  param->SetTableLength(1);
  EXPECT_EQ(param->GetItemAsString(1), "kept");
  param->SetSize(6);
  EXPECT_TRUE(param->GetNull());
}

TEST(OraParamDescTest, EmptyTextMakesTheItemNull) {
  const auto param = Param(dtString, 10);
  param->SetItemAsString(1, "abc");
  // Empty text makes the item null, which still reads back as "".
  param->SetItemAsString(1, "");
  EXPECT_TRUE(param->GetNull());
  EXPECT_EQ(param->GetItemAsString(1), "");
}

// --- Variants --------------------------------------------------------------------------

TEST(OraParamDescTest, UntypedDescriptorTakesItsTypeFromTheValue) {
  struct Case {
    Variant Value;
    std::uint16_t DataType;
    Variant Stored;
  };
  // Every integer variant, including int64 and uint16, makes the descriptor an integer. float and
  // Currency make it a float, and a date-time makes it a date.
  const Case cases[] = {
      {"text", dtString, "text"},
      {std::int16_t(-3), dtInteger, -3},
      {42, dtInteger, 42},
      {std::uint8_t(200), dtInteger, 200},
      {std::int64_t(-7), dtInteger, -7},
      {std::uint16_t(65535), dtInteger, 65535},
      {1.25f, dtFloat, 1.25},
      {2.5, dtFloat, 2.5},
      {Currency::FromDouble(3.1416), dtFloat, 3.1416},
      {EncodeDateTime(2020, 2, 29, 13, 14, 15, 0), dtDate, EncodeDateTime(2020, 2, 29, 13, 14, 15, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Value));
    TOraParamDesc param;
    param.SetValue(c.Value);
    EXPECT_EQ(param.GetDataType(), c.DataType);
    EXPECT_FALSE(param.GetNull());
    EXPECT_EQ(param.GetValue(), c.Stored);
  }
}

TEST(OraParamDescTest, UntypedDescriptorRefusesABoolean) {
  TOraParamDesc param;
  // A boolean names no data type the descriptor can take, so it stays untyped.
  EXPECT_EQ(MessageOf<Exception>([&] { param.SetValue(true); }), "Unknown data type");
  EXPECT_EQ(param.GetDataType(), dtUnknown);
}

TEST(OraParamDescTest, ClearVariantsMakeTheItemNull) {
  // Null and Unassigned both null the item and zero its bytes. On an untyped descriptor they
  // choose no type.
  for (const Variant& clear : {Null(), Unassigned()}) {
    const auto param = Param(dtInteger);
    param->SetValue(5);
    param->SetValue(clear);
    EXPECT_TRUE(param->GetNull());
    EXPECT_EQ(IntegerAt(*param, 1), 0);
  }
  TOraParamDesc untyped;
  untyped.SetValue(Null());
  EXPECT_EQ(untyped.GetDataType(), dtUnknown);
}

TEST(OraParamDescTest, NullItemReadsAsEmptyTextOnlyForStrings) {
  // Only a string's null item reads as empty text. A fixed char and the other types read as a Null
  // variant.
  EXPECT_EQ(Param(dtString, 5)->GetValue(), Variant(""));
  for (const std::uint16_t dataType : {dtFixedChar, dtInteger, dtFloat, dtDate, dtBlob, dtOraClob})
    EXPECT_TRUE(VarIsNull(Param(dataType)->GetValue())) << dataType;
}

TEST(OraParamDescTest, VariantConversionsByDataType) {
  struct Case {
    std::uint16_t DataType;
    Variant Value;
    Variant Stored;  // when it is accepted
    const char* Error; // nullptr when accepted
  };
  // The Brazilian settings make the comma the decimal separator, so "1,5" reads as 1.5, 1.5 writes
  // as "1,5" and "4,2" is no integer. 1900-01-01 as a float is 2.0 days after day zero. Integers
  // round halves to even: 2.5 gives 2 and 3.5 gives 4.
  const Case cases[] = {
      {dtFloat, "1,5", 1.5, nullptr},
      {dtFloat, 7, 7.0, nullptr},
      {dtFloat, Currency::FromDouble(0.25), 0.25, nullptr},
      {dtFloat, EncodeDate(1900, 1, 1), 2.0, nullptr},
      {dtFloat, true, {}, "Cannot convert type"},
      {dtFloat, "abc", {}, "'abc' is not a valid floating point value"},
      {dtInteger, "42", 42, nullptr},
      {dtInteger, 2.5, 2, nullptr},
      {dtInteger, 3.5, 4, nullptr},
      {dtInteger, "4,2", {}, "'4,2' is not a valid integer value"},
      {dtInteger, true, {}, "Cannot convert type"},
      {dtString, 12, "12", nullptr},
      {dtString, 1.5, "1,5", nullptr},
      {dtFixedChar, "abc", "abc", nullptr},
      {dtDate, "25/12/2020", EncodeDate(2020, 12, 25), nullptr},
      {dtDate, 2.0, EncodeDate(1900, 1, 1), nullptr},
      {dtBoolean, true, {}, "Cannot convert type"},
      {dtBlob, "abc", {}, "Cannot convert type"},
      {dtObject, 1, {}, "Cannot convert type"},
  };
  FormatSettingsOverride brazilian(BrazilianFormatSettings());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.DataType);
    SCOPED_TRACE(testing::PrintToString(c.Value));
    const auto param = Param(c.DataType, 10);
    // MessageOf answers "no exception" when the call returns normally, which is the accepted case.
    const std::string message = MessageOf<Exception>([&] { param->SetItemAsVariant(1, c.Value); });
    if (c.Error != nullptr) {
      EXPECT_EQ(message, c.Error);
      continue;
    }
    EXPECT_EQ(message, "no exception");
    EXPECT_EQ(param->GetValue(), c.Stored);
  }
}

TEST(OraParamDescTest, TextIntoAFloatFollowsTheWorkstationDecimalSeparator) {
  struct Case {
    char Separator;
    const char* Text;
    double Stored;
  };
  const Case cases[] = {{',', "1234,5", 1234.5}, {'.', "1234.5", 1234.5}, {',', "-0,25", -0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    FormatSettings settings = BrazilianFormatSettings();
    settings.DecimalSeparator = c.Separator;
    // The thousand separator is always the other character, so it never equals the decimal
    // separator.
    settings.ThousandSeparator = c.Separator == ',' ? '.' : ',';
    FormatSettingsOverride override(settings);
    const auto param = Param(dtFloat);
    param->SetValue(c.Text);
    EXPECT_EQ(param->GetItemAsFloat(1), c.Stored);
  }
}

// --- Tables ----------------------------------------------------------------------------

TEST(OraParamDescTest, TableItemsStartNullAndAreCheckedAgainstItsLength) {
  const auto param = Param(dtInteger);
  param->SetTableLength(2);
  EXPECT_TRUE(param->GetItemNull(1));
  EXPECT_TRUE(param->GetItemNull(2));
  EXPECT_EQ(param->GetValue(), VarArrayOf({Null(), Null()}, 1));
  // Indices 0, -1 and 3 fall outside 1 to 2 for reads and writes alike, through typed, variant and
  // null accessors.
  const std::function<void()> outOfRange[] = {
      [&] { param->SetItemAsInteger(3, 1); }, [&] { param->SetItemAsInteger(0, 1); },
      [&] { param->SetItemAsVariant(3, 1); }, [&] { param->SetItemNull(3, true); },
      [&] { param->GetItemAsInteger(3); },    [&] { param->GetItemNull(-1); },
  };
  for (const auto& action : outOfRange) EXPECT_EQ(MessageOf<Exception>(action), OutOfRange);
}

TEST(OraParamDescTest, TableOfNoItemsAcceptsNoIndex) {
  const auto param = Param(dtInteger);
  param->SetTableLength(0);
  // With no items, even GetNull, which reads item 1, is out of range, although a buffer is still
  // allocated.
  EXPECT_EQ(MessageOf<Exception>([&] { param->GetNull(); }), OutOfRange);
  EXPECT_NE(param->GetValuePtr(), nullptr);
}

TEST(OraParamDescTest, ArrayIndicesAreItemNumbers) {
  const auto param = Param(dtInteger);
  // The variant array's bounds are item numbers: 1 to 4 give a table length of 4, and item 4 lies
  // at byte 12.
  param->SetValue(VarArrayOf({10, 20, Null(), 40}, 1));
  EXPECT_EQ(param->GetTableLength(), 4);
  EXPECT_EQ(param->GetValue(), VarArrayOf({10, 20, Null(), 40}, 1));
  EXPECT_EQ(IntegerAt(*param, 4), 40);

  const auto fromZero = Param(dtInteger);
  // The length comes from the high bound, 4, before index 0 is refused, so the table keeps length
  // 4.
  EXPECT_EQ(MessageOf<Exception>([&] { fromZero->SetValue(VarArrayOf({0, 1, 2, 3, 4}, 0)); }), OutOfRange);
  EXPECT_EQ(fromZero->GetTableLength(), 4);
}

TEST(OraParamDescTest, ArrayOfTextsIsSizedForItsLongestText) {
  struct Case {
    const char* Name;
    std::uint16_t DataType;
    std::int32_t Size;
    std::int32_t ItemSize;
    Variant Stored;
  };
  const Variant texts = VarArrayOf({"a", Null(), "bbbb", "cc"}, 1);
  const Variant whole = VarArrayOf({"a", "", "bbbb", "cc"}, 1);
  // The longest text, "bbbb", sets items of 5 bytes. A given size of 2 gives items of 3 and cuts
  // "bbbb" to "bb". The Null item reads back as "" because it is a string.
  const Case cases[] = {
      {"untyped", dtUnknown, -1, 5, whole},
      {"string without a size", dtString, -1, 5, whole},
      {"string of a size", dtString, 2, 3, VarArrayOf({"a", "", "bb", "cc"}, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto param = Param(c.DataType, c.Size);
    param->SetValue(texts);
    EXPECT_EQ(param->GetDataType(), dtString);
    EXPECT_EQ(param->GetSize(), c.ItemSize);
    EXPECT_EQ(param->GetValue(), c.Stored);
  }
}

TEST(OraParamDescTest, UntypedArrayTakesTheTypeOfItsFirstValue) {
  TOraParamDesc param;
  // The type comes from the first value that is not null, 7. "8" is then converted to an integer.
  param.SetValue(VarArrayOf({Null(), 7, "8"}, 1));
  EXPECT_EQ(param.GetDataType(), dtInteger);
  EXPECT_EQ(param.GetValue(), VarArrayOf({Null(), 7, 8}, 1));
}

// --- Value objects ---------------------------------------------------------------------

TEST(OraParamDescTest, CursorIsNeverNull) {
  const auto param = Param(dtCursor);
  param->SetNull(true);
  EXPECT_FALSE(param->GetNull());
  // A cursor answers not null for any index, even item 5 of a one-item table, without an
  // out-of-range error.
  EXPECT_FALSE(param->GetItemNull(5));
}

TEST(OraParamDescTest, DescriptorHoldsAReferenceOfItsOwn) {
  auto* blob = new TBlob;
  auto* other = new TBlob;
  {
    const auto param = Param(dtBlob);
    param->SetObject(blob);
    // The count of 2 is the test's reference and the descriptor's own. A blob gives no buffer, and
    // no cursor or object is answered.
    EXPECT_EQ(blob->RefCount(), 2);
    EXPECT_EQ(param->GetBlob(), blob);
    EXPECT_EQ(param->GetValuePtr(), nullptr);
    EXPECT_EQ(param->GetCursor(), nullptr);
    EXPECT_EQ(param->GetObject(), nullptr);

    param->SetDataType(dtMemo); // another type without a buffer keeps it
    EXPECT_EQ(param->GetBlob(), blob);
    param->SetObject(other);
    // Replacing the object drops the descriptor's reference to the first blob.
    EXPECT_EQ(blob->RefCount(), 1);
    // A string has no value object, so the type change releases the held one.
    param->SetDataType(dtString); // a type without value objects lets it go
    EXPECT_EQ(other->RefCount(), 1);
    EXPECT_EQ(param->GetBlob(), nullptr);
    param->SetDataType(dtMemo);
    param->SetObject(other);
  }
  // Destroying the descriptor gives back its reference to other, leaving only the test's.
  EXPECT_EQ(other->RefCount(), 1);
  blob->Release();
  other->Release();
}

TEST(OraParamDescTest, NullClearsABlobAndAnswersItsContents) {
  TReleased<TBlob> blob(new TBlob);
  const auto param = Param(dtMemo);
  param->SetObject(blob.Get());
  blob->SetAsString("memo text");
  param->SetNull(false);
  EXPECT_EQ(param->GetValue(), Variant("memo text"));
  // Nulling a memo empties the blob it holds rather than releasing it.
  param->SetNull(true);
  EXPECT_EQ(blob->GetSize(), 0u);
}

// The indicator a parameter is bound with, by what it holds. Value objects
// that need no session are made here; the others come with the session tests
// below.
TEST(OraParamDescTest, SyncIndicatorByValueObject) {
  struct Case {
    const char* Name;
    std::uint16_t DataType;
    std::function<TSharedObject*()> Make; // null for none
    sb2 Indicator;
  };
  // The indicator is preset to 5 so each case has to write its own. Blobs and files depend on
  // content or names. Cursors and LOBs count as values even without a session. Objects,
  // collections and REFs without an instance, and missing objects, count as null.
  const Case cases[] = {
      {"blob without a value", dtBlob, [] { return new TBlob; }, -1},
      {"memo with a value",
       dtMemo,
       [] {
         auto* blob = new TBlob;
         blob->SetAsString("x");
         return blob;
       },
       0},
      {"no blob", dtBlob, nullptr, -1},
      {"object without an instance", dtObject, [] { return new TOraObject; }, -1},
      {"array without an instance", dtArray, [] { return new TOraArray; }, -1},
      {"table without an instance", dtTable, [] { return new TOraNestTable; }, -1},
      {"REF without a REF", dtReference, [] { return new TOraRef; }, -1},
      {"cursor", dtCursor, [] { return new TOraCursor; }, 0},
      {"no cursor", dtCursor, nullptr, -1},
      {"BLOB", dtOraBlob, [] { return new TOraLob(nullptr); }, 0},
      {"CLOB", dtOraClob, [] { return new TOraLob(nullptr); }, 0},
      {"file with empty names", dtBFile, [] { return new TOraFile(nullptr); }, -1},
      {"CFILE with empty names", dtCFile, [] { return new TOraFile(nullptr); }, -1},
      {"untyped", dtUnknown, nullptr, -1},
      {"label", dtLabel, nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto param = Param(c.DataType);
    *param->GetIndicatorPtr() = 5;
    if (c.Make) {
      // The test's reference goes at the end of the block. The descriptor's reference keeps the
      // object alive until the descriptor goes.
      TReleased<TSharedObject> object(c.Make());
      param->SetObject(object.Get());
    }
    param->SyncIndicator();
    EXPECT_EQ(*param->GetIndicatorPtr(), c.Indicator);
  }
}

TEST(OraParamDescTest, SyncIndicatorKeepsABufferItsIndicator) {
  // A type with a buffer keeps whatever indicator the client left.
  for (const sb2 indicator : {sb2(-1), sb2(0)}) {
    const auto param = Param(dtInteger);
    *param->GetIndicatorPtr() = indicator;
    param->SyncIndicator();
    EXPECT_EQ(*param->GetIndicatorPtr(), indicator);
  }
  const auto unsized = Param(dtString);
  *unsized->GetIndicatorPtr() = 0;
  unsized->SyncIndicator();
  // A string with no size has no buffer, so its indicator is forced to -1.
  EXPECT_EQ(*unsized->GetIndicatorPtr(), -1);
}

// --- Value objects of a session -----------------------------------------------------------

class OraParamDescSessionTest : public ObjectSessionTest {};

TEST_F(OraParamDescSessionTest, SyncIndicatorOfAFileNamingAFile) {
  Exec(*FConnection, "CREATE TABLE FILES (F BFILE)");
  Exec(*FConnection, "INSERT INTO FILES VALUES (BFILENAME('DOCS', 'missing.txt'))");
  TReleased<TOraFile> file(new TOraFile(SvcCtx()));
  // The file's names are filled in, though no such file need exist, and that is enough for
  // indicator 0.
  FetchLob(*FConnection, "SELECT F FROM FILES", *file, SQLT_BFILEE);
  const auto param = Param(dtBFile);
  param->SetObject(file.Get());
  param->SyncIndicator();
  EXPECT_EQ(*param->GetIndicatorPtr(), 0);
}

TEST_F(OraParamDescSessionTest, SyncIndicatorOfObjectValues) {
  Exec(*FConnection, "CREATE TYPE POINT_T AS OBJECT (X NUMBER(5), Y NUMBER(5))");
  Exec(*FConnection, "CREATE TABLE POINTS OF POINT_T");
  Exec(*FConnection, "INSERT INTO POINTS VALUES (POINT_T(1, 2))");
  TReleased<TOraType> type(GetOraType(SvcCtx(), "POINT_T"));

  TReleased<TOraObject> object(new TOraObject(type.Get()));
  object->SetSvcCtx(SvcCtx());
  // An allocated instance makes an object parameter non-null, with indicator 0.
  object->AllocObject();
  const auto objectParam = Param(dtObject);
  objectParam->SetObject(object.Get());
  objectParam->SyncIndicator();
  EXPECT_EQ(*objectParam->GetIndicatorPtr(), 0);

  // A REF is bound by its value; the object it points to is not pinned.
  TReleased<TOraRef> ref(new TOraRef(type.Get()));
  ref->SetSvcCtx(SvcCtx());
  FetchRef(*FConnection, "SELECT REF(p) FROM POINTS p", *ref);
  // The REF is checked to have no instance, so its indicator of 0 comes from the REF value alone.
  ASSERT_EQ(ref->Instance(), nullptr);
  const auto refParam = Param(dtReference);
  refParam->SetObject(ref.Get());
  refParam->SyncIndicator();
  EXPECT_EQ(*refParam->GetIndicatorPtr(), 0);
}

} // namespace
