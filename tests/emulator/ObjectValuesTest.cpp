// The stored form of object, collection and REF values: what goes in comes
// back, values that do not fit their type are refused on the way in, and a
// damaged stored value is refused on the way out, whatever the damage.

#include "EmuFixture.h"
#include "tests/emulator/SampleObjectTypes.h"

#include "oci-emulator/server/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using V = TObjectValue;

// The declaration used to encode and decode a whole person value in most tests below.
const TTypeAttribute Person = SampleNamed("", 108, "T_PERSON");

// Builds the three attributes of an address in order: street text, house number and date.
V Address(const char* street, long long no, const char* since) {
  return V::MakeObject({V::MakeText(street), V::MakeInteger(no), V::MakeDate(since)});
}

// Every byte of the object id differs, starting at 0xF0, so a decoder that drops, moves or
// reorders bytes produces a value that compares unequal.
TRefValue BossRef() {
  TRefValue ref{"SCOTT", "PEOPLE", {}};
  for (unsigned i = 0; i < ref.Oid.size(); ++i)
    ref.Oid[i] = static_cast<unsigned char>(0xF0 + i);
  return ref;
}

// Person values have eight attributes in this order; the second is always the text "AB " with its
// trailing space, and the LOB attributes default to null.
V PersonValue(V name, V addr, V nums, V homes, V boss, V note = V::MakeNull(), V photo = V::MakeNull()) {
  return V::MakeObject({std::move(name), V::MakeText("AB "), std::move(addr), std::move(nums),
                        std::move(homes), std::move(boss), std::move(note), std::move(photo)});
}

// Covers a leap-day date, the year 1, nulls inside both collections, a REF, and a LOB whose three
// bytes include zeros, which the length argument keeps.
V FullPerson() {
  return PersonValue(V::MakeText("Ana"), Address("Rua A", 12, "2024-02-29 23:59:58"),
                     V::MakeCollection({V::MakeInteger(-1), V::MakeReal(2.5), V::MakeNull()}),
                     V::MakeCollection({Address("Rua B", 1, "0001-01-01 00:00:00"), V::MakeNull()}),
                     V::MakeRef(BossRef()), V::MakeLob("a note"), V::MakeLob(std::string("\0\xFF\0", 3)));
}

struct TRoundTrip {
  const char* Name;
  V Value;
};

// Each case must decode to a value equal to the one encoded.
TEST(ObjectValuesTest, ValuesComeBackAsTheyWentIn) {
  const std::vector<TRoundTrip> cases = {
      {"atomic null", V::MakeNull()},
      {"every attribute null",
       PersonValue(V::MakeNull(), V::MakeNull(), V::MakeNull(), V::MakeNull(), V::MakeNull())},
      {"nested objects, collections with nulls, a REF", FullPerson()},
      {"empty collections, an embedded object of nulls",
       PersonValue(V::MakeText(std::string(10, 'x')),
                   V::MakeObject({V::MakeNull(), V::MakeNull(), V::MakeNull()}), V::MakeCollection({}),
                   V::MakeCollection({}), V::MakeNull())},
      {"number extremes",
       PersonValue(V::MakeNull(),
                   V::MakeObject({V::MakeNull(), V::MakeInteger(std::numeric_limits<std::int64_t>::min()),
                                  V::MakeNull()}),
                   V::MakeCollection({V::MakeInteger(std::numeric_limits<std::int64_t>::max()),
                                      V::MakeReal(-1e-130), V::MakeReal(9.99e125)}),
                   V::MakeNull(), V::MakeNull())},
      {"empty LOBs", PersonValue(V::MakeNull(), V::MakeNull(), V::MakeNull(), V::MakeNull(), V::MakeNull(),
                                 V::MakeLob(""), V::MakeLob(""))},
      {"multibyte text at its byte size",
       PersonValue(V::MakeText("ação ão"), V::MakeNull(), V::MakeNull(), V::MakeNull(), V::MakeNull())},
  };
  for (const TRoundTrip& c : cases) {
    // A fresh type cache for each case, so no case can see state left by another.
    TTypeCache types = SampleTypes();
    const std::string stored = EncodeValue(c.Value, Person, types);
    EXPECT_EQ(DecodeValue(stored, Person, types), c.Value) << c.Name;
  }
}

// A value stored in an older form, with no LOB attributes, must still decode to the same address
// as the newer form.
TEST(ObjectValuesTest, AValueStoredBeforeLobsWereKeptStillReads) {
  TTypeCache types = SampleTypes();
  // The length 45 is passed explicitly because the bytes contain zeros, which would end a C string
  // early.
  const std::string stored("\x01\x05\x03\0\0\0"
                           "\x03\x05\0\0\0Rua A"
                           "\x01\x0C\0\0\0\0\0\0\0"
                           "\x04"
                           "2024-02-29 23:59:58",
                           45);
  EXPECT_EQ(DecodeValue(stored, SampleNamed("", 108, "T_ADDR"), types),
            Address("Rua A", 12, "2024-02-29 23:59:58"));
}

// A REF and a collection can also be the whole value of a column, not only attributes inside an
// object.
TEST(ObjectValuesTest, ARefAndACollectionStandAtTheTopOfAColumn) {
  TTypeCache types = SampleTypes();
  const TTypeAttribute ref = RefDeclaration(types.Type("SCOTT", "T_PERSON"));
  const V boss = V::MakeRef(BossRef());
  EXPECT_EQ(DecodeValue(EncodeValue(boss, ref, types), ref, types), boss);
  const TTypeAttribute nums = NamedTypeDeclaration(types.Type("SCOTT", "T_NUMS"));
  const V three = V::MakeCollection({V::MakeInteger(1), V::MakeNull(), V::MakeInteger(3)});
  EXPECT_EQ(DecodeValue(EncodeValue(three, nums, types), nums, types), three);
}

struct TRefused {
  const char* Name;
  V Value;
  int Error;
};

TEST(ObjectValuesTest, AValueThatDoesNotFitItsTypeIsNotStored) {
  // Builds a person that differs only in name and numbers, so each case changes one thing at a
  // time.
  const auto person = [](V name, V nums) {
    return PersonValue(std::move(name), V::MakeNull(), std::move(nums), V::MakeNull(), V::MakeNull());
  };
  // "ação ação " is 14 bytes in UTF-8, past the size that the 10-byte values above fill, and
  // 2023-02-29 fails because 2023 is not a leap year.
  const std::vector<TRefused> cases = {
      {"a number for a text", person(V::MakeInteger(1), V::MakeNull()), OraInconsistentTypes},
      {"an object of too few attributes", V::MakeObject({V::MakeNull()}), OraInconsistentTypes},
      {"a collection for an object", V::MakeCollection({}), OraInconsistentTypes},
      {"a text past its attribute's bytes", person(V::MakeText("ação ação "), V::MakeNull()),
       OraValueLargerThanType},
      {"an empty text, which is NULL", person(V::MakeText(""), V::MakeNull()), OraInconsistentTypes},
      {"a LOB for a text", person(V::MakeLob("x"), V::MakeNull()), OraInconsistentTypes},
      {"a text for a CLOB",
       PersonValue(V::MakeNull(), V::MakeNull(), V::MakeNull(), V::MakeNull(), V::MakeNull(),
                   V::MakeText("x")),
       OraInconsistentTypes},
      {"a VARRAY past its limit",
       person(V::MakeNull(), V::MakeCollection({V::MakeNull(), V::MakeNull(), V::MakeNull(), V::MakeNull()})),
       OraVarrayLimit},
      {"an infinite number", person(V::MakeNull(), V::MakeCollection({V::MakeReal(INFINITY)})),
       OraNumericOverflow},
      {"a REF without its table",
       PersonValue(V::MakeNull(), V::MakeNull(), V::MakeNull(), V::MakeNull(), V::MakeRef({"SCOTT", "", {}})),
       OraInconsistentTypes},
      {"a date that is none",
       PersonValue(V::MakeNull(), Address("x", 1, "2023-02-29 00:00:00"), V::MakeNull(), V::MakeNull(),
                   V::MakeNull()),
       OraInconsistentTypes},
  };
  for (const TRefused& c : cases) {
    TTypeCache types = SampleTypes();
    // The error number is taken from whatever EncodeValue throws; a case that encodes without
    // error does not give the expected code and fails.
    EXPECT_EQ(OraErrorOf([&] { EncodeValue(c.Value, Person, types); }), c.Error) << c.Name;
  }
}

// Cutting the stored bytes at any length short of the whole, from zero bytes up, must be refused
// with the same error and never read past the end.
TEST(ObjectValuesTest, EveryTruncationOfAStoredValueIsRefused) {
  TTypeCache types = SampleTypes();
  const std::string stored = EncodeValue(FullPerson(), Person, types);
  for (std::size_t size = 0; size < stored.size(); ++size)
    EXPECT_EQ(OraErrorOf([&] { DecodeValue(std::string_view(stored).substr(0, size), Person, types); }),
              OraImageNotWellFormed)
        << size << " of " << stored.size() << " bytes";
}

// Bytes that change a stored value's form in place; each at its own offset
// in the encoding of a small value of T_ADDR.
struct TDamage {
  const char* Name;
  std::size_t Offset;
  std::string Bytes;
};

TEST(ObjectValuesTest, ADamagedStoredValueIsRefused) {
  TTypeCache types = SampleTypes();
  const TTypeAttribute addr = NamedTypeDeclaration(types.Type("SCOTT", "T_ADDR"));
  // 0 version | 1 object, 2-5 count 3 | 6 text, 7-10 count 2, 11-12 "Rx" |
  // 13 integer, 14-21 | 22 date, 23-41
  const std::string stored = EncodeValue(Address("Rx", 7, "2020-01-02 03:04:05"), addr, types);
  // The offsets in the cases below match the layout above only while the value is exactly 42
  // bytes.
  ASSERT_EQ(stored.size(), 42u);
  // A count far larger than the bytes that remain.
  const std::string huge("\xFF\xFF\xFF\x7F", 4);
  // Each case overwrites bytes in place and leaves the length unchanged; offset 28 overwrites the
  // month "01" with "13", and offset 40 overwrites a digit of the seconds.
  const std::vector<TDamage> cases = {
      {"another version", 0, "\x02"},
      {"an unknown kind", 1, "\x09"},
      {"a LOB for an object", 1, "\x08"},
      {"a LOB for a text", 6, "\x08"},
      {"a collection for an object", 1, "\x06"},
      {"one attribute too many", 2, std::string("\x04\0\0\0", 4)},
      {"one attribute too few", 2, std::string("\x02\0\0\0", 4)},
      {"an attribute count past the bytes", 2, huge},
      {"an integer for a text", 6, "\x01"},
      {"an empty text", 7, std::string("\0\0\0\0", 4)},
      {"a text count past the bytes", 7, huge},
      {"a text past its attribute", 7, std::string("\x0D\0\0\0", 4)},
      {"a text for a number", 13, "\x03"},
      {"a not-a-number real", 13, std::string("\x02\0\0\0\0\0\0\xF8\x7F", 9)},
      {"a date of month 13", 28, "13"},
      {"a date with a letter", 40, "x"},
  };
  for (const TDamage& c : cases) {
    // Every case starts again from an untouched copy, so exactly one fault is tested at a time.
    std::string damaged = stored;
    damaged.replace(c.Offset, c.Bytes.size(), c.Bytes);
    EXPECT_EQ(OraErrorOf([&] { DecodeValue(damaged, addr, types); }), OraImageNotWellFormed) << c.Name;
  }
  // One extra byte after a value that is otherwise whole must also be refused.
  EXPECT_EQ(OraErrorOf([&] { DecodeValue(stored + '\0', addr, types); }), OraImageNotWellFormed)
      << "a byte after the value";
  const std::string oddRef =
      EncodeValue(V::MakeRef(BossRef()), RefDeclaration(types.Type("SCOTT", "T_PERSON")), types);
  std::string longName = oddRef;
  // Replaces the four bytes at offset 2 with a schema length of 200, which the encoded REF does
  // not hold.
  longName.replace(2, 4, std::string("\xC8\0\0\0", 4));
  EXPECT_EQ(
      OraErrorOf([&] { DecodeValue(longName, RefDeclaration(types.Type("SCOTT", "T_PERSON")), types); }),
      OraImageNotWellFormed)
      << "a REF's schema of 200 bytes";
}

TEST(ObjectValuesTest, NestingBeyondTheBoundIsRefusedBothWays) {
  // A catalogue damaged so that a type embeds itself: only the bound stops
  // the walk.
  TTypeCache types;
  // T_LOOP embeds itself, so the walk over the type never ends on its own.
  types.Add(SampleType("T_LOOP", 108, {SampleNamed("INNER", 108, "T_LOOP")}));
  const TTypeAttribute loop = SampleNamed("", 108, "T_LOOP");
  V deep = V::MakeNull();
  // Nests exactly MaxValueDepth objects around a null, the deepest value that is still accepted.
  for (int level = 0; level < MaxValueDepth; ++level)
    deep = V::MakeObject({std::move(deep)});
  const std::string stored = EncodeValue(deep, loop, types);
  EXPECT_EQ(DecodeValue(stored, loop, types), deep);

  // One level past the bound is refused on encode with OraExceedsSystemLimits.
  const V deeper = V::MakeObject({deep});
  EXPECT_EQ(OraErrorOf([&] { EncodeValue(deeper, loop, types); }), OraExceedsSystemLimits);
  // Hand-built bytes that nest ten thousand levels deep, far past the bound, must be refused on
  // decode with OraImageNotWellFormed.
  std::string nested(1, '\x01');
  for (int level = 0; level < 10000; ++level)
    nested += std::string("\x05\x01\0\0\0", 5);
  EXPECT_EQ(OraErrorOf([&] { DecodeValue(nested, loop, types); }), OraImageNotWellFormed);
}

// Encoding against a type name missing from the cache raises OraObjectNotFound.
TEST(ObjectValuesTest, AValueOfAnUnknownTypeIsNotFound) {
  TTypeCache types = SampleTypes();
  EXPECT_EQ(OraErrorOf([&] { EncodeValue(V::MakeObject({}), SampleNamed("", 108, "T_NONE"), types); }),
            OraObjectNotFound);
}

} // namespace
