/*
 * Tests the record store TData through TTestData, a subclass that holds a single stored record in
 * a byte vector and counts or keeps what TData calls on it. Fields come from FieldSpec lists
 * through InitFields. TRecBuf buffers sized to the record carry the values the tests write and
 * read. The tests cover how fields are laid out, each with a trailing null indicator byte, and how
 * typed values and variants are stored and converted. They also cover how object columns expand
 * into attribute fields reached by path, how bookmarks compare, how blob edits post and cancel,
 * and how open, prepare and close interact.
 */
#include "dataaccess/core/MemData.h"

#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/base/FormatSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A deleter for shared objects that calls Release instead of deleting, so a unique_ptr gives back
// its reference when it goes out of scope.
struct Releaser {
  void operator()(TSharedObject* Object) const { Object->Release(); }
};
using TypeRef = std::unique_ptr<TObjectType, Releaser>;

// One column as passed to TTestData. Size is the number of bytes the field takes in the record.
struct FieldSpec {
  std::string Name;
  std::uint16_t DataType;
  std::uint32_t Size;
  // For strings, this is kept one below Size in the specs here, as in the 21-byte, 20-character
  // field.
  std::uint16_t Length = 0;
  // Digits after the point: a float field rounds what is written to it, so 0.125 at scale 2 is
  // stored as 0.13.
  std::uint16_t Scale = 0;
  // Marks a fixed-width string, whose trailing blanks TrimFixedChar strips on read.
  bool Fixed = false;
  TObjectType* ObjectType = nullptr; // expanded into attribute fields
};

// A record source holding one stored record, enough to drive the editing
// protocol of TData.
class TTestData : public TData {
public:
  // The specs are stored before InitFields, which reads them through InternalInitFields. Stored is
  // sized only afterwards, once RecordSize is known, and starts all zero.
  explicit TTestData(std::vector<FieldSpec> Specs) : FSpecs(std::move(Specs)) {
    InitFields();
    Stored.assign(RecordSize(), 0);
  }

  void InternalInitFields() override {
    for (const FieldSpec& Spec : FSpecs) {
      auto Field = std::make_unique<TFieldDesc>();
      Field->Name = Field->ActualName = Spec.Name;
      Field->DataType = Spec.DataType;
      Field->Size = Spec.Size;
      Field->Length = Spec.Length;
      Field->Scale = Spec.Scale;
      Field->Fixed = Spec.Fixed;
      // One-based, counting every field already present, attribute fields of earlier object
      // columns included. ID and OBJ get 1 and 2, and OBJ's attribute fields continue from 3.
      Field->FieldNo = static_cast<std::uint16_t>(GetFieldCount() + 1);
      Field->SetObjectType(Spec.ObjectType);
      TFieldDesc* Added = Fields().Add(std::move(Field));
      // The object's attribute fields are added right after it, before the next spec.
      if (Spec.ObjectType) InitObjectFields(Spec.ObjectType, Added);
    }
  }

  // There is only one record: reads and writes copy the whole record, and moving to another record
  // does nothing.
  void GetRecord(void* RecBuf) override { std::memcpy(RecBuf, Stored.data(), RecordSize()); }
  void GetNextRecord(void*) override {}
  void GetPriorRecord(void*) override {}
  void PutRecord(void* RecBuf) override { std::memcpy(Stored.data(), RecBuf, RecordSize()); }
  void AppendRecord(void*) override {}
  void InsertRecord(void*) override {}
  // Throws before writing, so a failed post leaves Stored as it was.
  void UpdateRecord(void* RecBuf) override {
    if (FailUpdate) throw EDatabaseError("update failed");
    PutRecord(RecBuf);
  }
  void DeleteRecord() override {}
  void CancelUpdates() override { ++CancelUpdatesCalls; }
  // Takes over the rollback blob: its contents are kept under the field number and its reference
  // is released.
  void KeepBlobRollback(int FieldNo, TBlob* Rollback) override {
    KeptRollbacks[FieldNo] = Rollback->AsString();
    Rollback->Release();
  }
  // The base preparation runs first; DescribeAtOpen then sets FieldsAtOpen, so fields are built at
  // Open instead.
  void InternalPrepare() override {
    TData::InternalPrepare();
    FieldsAtOpen = DescribeAtOpen;
    ++PrepareCalls;
  }
  void InternalUnPrepare() override { ++UnPrepareCalls; }

  // The fields the next description gives.
  void SetSpecs(std::vector<FieldSpec> Specs) { FSpecs = std::move(Specs); }

  std::vector<char> Stored;
  bool FailUpdate = false;
  bool DescribeAtOpen = false;
  int CancelUpdatesCalls = 0;
  int PrepareCalls = 0;
  int UnPrepareCalls = 0;
  std::map<int, std::string> KeptRollbacks;

private:
  std::vector<FieldSpec> FSpecs;
};

// Reads through memcpy, because the bytes at a field offset need not be aligned for T.
template <class T> T ReadAt(const void* Address) {
  T Value;
  std::memcpy(&Value, Address, sizeof Value);
  return Value;
}

// --- Layout --------------------------------------------------------------------

TEST(RecordLayout, FieldsArePackedAndFollowedByOneIndicatorBytePerField) {
  // A takes bytes 0–3, B 4–24 and C 25–32, so the data is 33 bytes. Indicator bytes 33, 34 and 35
  // bring the record to 36. Field n's indicator is byte 33 + n − 1.
  TTestData Data({{"A", dtInteger, 4}, {"B", dtString, 21, 20}, {"C", dtFloat, 8}});
  EXPECT_EQ(Data.Fields()[0]->Offset, 0u);
  EXPECT_EQ(Data.Fields()[1]->Offset, 4u);
  EXPECT_EQ(Data.Fields()[2]->Offset, 25u);
  EXPECT_EQ(Data.DataSize(), 33u);
  EXPECT_EQ(Data.RecordSize(), 36u);

  TRecBuf Rec(Data);
  // Setting field 2 null writes 1 to its own byte, 34, and leaves its neighbours at 0.
  Data.SetNull(2, Rec.Get(), true);
  EXPECT_EQ(Rec.Bytes()[34], 1);
  EXPECT_EQ(Rec.Bytes()[33] + Rec.Bytes()[35], 0);
  Rec.Bytes()[34] = 0;
  EXPECT_FALSE(Data.GetNull(2, Rec.Get()));
  // A 1 written straight into byte 33 reads as field 1 being null, so the indicator is read from
  // the buffer itself.
  Rec.Bytes()[33] = 1;
  EXPECT_TRUE(Data.GetNull(1, Rec.Get()));
}

// Values and records are copied in two overlapping halves up to 64 bytes: every
// size copies its bytes and touches none beside them.
TEST(RecordLayout, CopyBytesCopiesExactlyTheBytesOfEverySize) {
  constexpr std::size_t Guard = 8;
  // Sizes from 0 to 130 cover the empty copy and copies on both sides of 64 bytes. The eight '#'
  // bytes on each side reveal any write outside the target.
  for (std::size_t Size = 0; Size <= 130; ++Size) {
    std::vector<char> Source(Size), Dest(Size + 2 * Guard, '#');
    for (std::size_t i = 0; i < Size; ++i)
      Source[i] = static_cast<char>('a' + i % 26);
    CopyBytes(Dest.data() + Guard, Source.data(), Size);
    EXPECT_EQ(std::string(Dest.data() + Guard, Size), std::string(Source.data(), Size)) << Size;
    EXPECT_EQ(std::string(Dest.data(), Guard), std::string(Guard, '#')) << Size;
    EXPECT_EQ(std::string(Dest.data() + Guard + Size, Guard), std::string(Guard, '#')) << Size;
  }
}

// Whether a record holds blobs or other complex values is asked for every record
// written, and kept while the data is open: each open answers for its own fields.
TEST(RecordLayout, FieldKindsAreThoseOfTheFieldsOfEachOpen) {
  const std::vector<FieldSpec> WithBlob = {{"ID", dtInteger, 4}, {"DOC", dtBlob, sizeof(TBlob*)}};
  const std::vector<FieldSpec> Plain = {{"ID", dtInteger, 4}};
  TTestData Data(WithBlob);
  // Opens with a blob, then without one, then with one again. Each answer is asked twice to show
  // that a kept answer still matches the current fields.
  for (const auto* Specs : {&WithBlob, &Plain, &WithBlob}) {
    Data.SetSpecs(*Specs);
    Data.Open();
    const bool Blob = Specs == &WithBlob;
    for (int Asked = 0; Asked < 2; ++Asked) {
      EXPECT_EQ(Data.HasBlobFields(), Blob);
      EXPECT_EQ(Data.HasComplexFields(), Blob);
    }
    Data.Close(); // and its fields go with the preparation
    // After Close no field descriptors remain, so no blob field is reported.
    EXPECT_FALSE(Data.HasBlobFields());
  }
}

TEST(RecordLayout, WideRowsKeepTheirOffsetsAndTooWideRowsFail) {
  TTestData Wide({{"A", dtString, 70000}, {"B", dtString, 70000}, {"C", dtInteger, 4}});
  // Offsets above 65535 hold: C sits at 70000 + 70000 = 140000. The record is 140000 + 4 bytes
  // plus 3 indicators, 140007.
  EXPECT_EQ(Wide.Fields()[2]->Offset, 140000u);
  EXPECT_EQ(Wide.RecordSize(), 140007u);

  // Together, 0xFFFFFFF0 and 0x20 exceed what 32 bits hold, and building these fields throws.
  EXPECT_THROW(TTestData({{"A", dtBlob, 0xFFFFFFF0u}, {"B", dtString, 0x20}}), Exception);
}

// --- Typed values ------------------------------------------------------------

TEST(FieldValues, EmptyStringLeavesTheFieldNullAndItsBytesUntouched) {
  TTestData Data({{"S", dtString, 6, 5}});
  TRecBuf Rec(Data);
  Data.PutField(1, Rec.Get(), "abc");
  // The first put leaves "abc" and its terminator in the bytes. The empty put only sets the
  // indicator, so the raw bytes still read "abc".
  Data.PutField(1, Rec.Get(), "");
  EXPECT_TRUE(Data.GetNull(1, Rec.Get()));
  EXPECT_STREQ(Rec.Bytes(), "abc");
}

// A new record is null in every field whatever its buffer held before, with
// and without a blob among its fields.
TEST(FieldValues, NewRecordsAreNullInEveryField) {
  const std::vector<std::vector<FieldSpec>> Layouts = {
      {{"I", dtInteger, 4}, {"S", dtString, 11, 10}, {"D", dtDate, 8}},
      {{"I", dtInteger, 4}, {"B", dtBlob, 8}, {"F", dtFloat, 8}},
  };
  for (const auto& Layout : Layouts) {
    TTestData Data(Layout);
    Data.Open();
    TRecBuf Rec(Data);
    // Filling the buffer before InitRecord shows that the indicators are set by InitRecord, not
    // left over from what the buffer held.
    std::memset(Rec.Get(), 0x5A, Data.RecordSize());
    Data.InitRecord(Rec.Get());
    for (int i = 1; i <= Data.GetFieldCount(); ++i)
      EXPECT_TRUE(Data.GetNull(i, Rec.Get())) << Layout[static_cast<std::size_t>(i - 1)].Name;
    Data.Close();
  }
}

TEST(FieldValues, NullReadsCopyNothingExceptTheBlobReference) {
  TTestData Data({{"I", dtInteger, 4}, {"B", dtBlob, 8}});
  TRecBuf Rec(Data);
  Data.InitRecord(Rec.Get());
  // Creates the blob object for field 2, so even a null blob has an object to hand out.
  Data.CreateComplexFields(Rec.Get(), true);

  // Preset so the test can show that a null read leaves the destination untouched.
  std::int32_t Integer = 0x5A5A5A5A;
  bool IsBlank = false;
  Data.GetField(1, Rec.Get(), &Integer, IsBlank);
  EXPECT_TRUE(IsBlank);
  EXPECT_EQ(Integer, 0x5A5A5A5A);

  TBlob* Blob = nullptr;
  // The null blob field still hands back its object, the same one GetBlob returns.
  Data.GetField(2, Rec.Get(), &Blob, IsBlank);
  EXPECT_TRUE(IsBlank);
  ASSERT_NE(Blob, nullptr);
  EXPECT_EQ(Blob, Data.GetBlob(2, Rec.Get()));
  Data.FreeComplexFields(Rec.Get(), true);
}

TEST(FieldValues, FloatsAreRoundedToTheirScale) {
  struct Case {
    double Value;
    int Scale;
    double Expected;
  };
  // 0.125 and -0.125 round away from zero to 0.13 and -0.13, while 1.005 lies just below itself in
  // binary and goes down to 1.0. Scale 0 leaves 2.5 as it is, and 1e20 has no digits to drop.
  const Case Cases[] = {
      {1.005, 2, 1.0}, // 1.00499999999999989... in binary
      {0.125, 2, 0.13}, {-0.125, 2, -0.13}, {1.23456, 3, 1.235}, {2.5, 0, 2.5}, {1e20, 2, 1e20},
  };
  for (const Case& C : Cases)
    EXPECT_DOUBLE_EQ(RoundToScale(C.Value, C.Scale), C.Expected) << C.Value << " scale " << C.Scale;

  // With length 10 and scale 2, PutField applies the same rounding, so 0.125 is stored as 0.13.
  TTestData Data({{"F", dtFloat, 8, 10, 2}});
  TRecBuf Rec(Data);
  double Value = 0.125;
  Data.PutField(1, Rec.Get(), &Value);
  EXPECT_DOUBLE_EQ(ReadAt<double>(Rec.Bytes()), 0.13);
}

TEST(FieldValues, FixedStringsLoseTrailingBlanksOnlyWhenTrimming) {
  // Both fields are 5 bytes for 4 characters; only FIX is fixed-width.
  TTestData Data({{"FIX", dtString, 5, 4, 0, true}, {"VAR", dtString, 5, 4}});
  TRecBuf Rec(Data);
  Data.PutField(1, Rec.Get(), "AB  ");
  Data.PutField(2, Rec.Get(), "AB  ");

  char Text[5];
  bool IsBlank;
  // Without trimming, the fixed field reads back with its blanks.
  Data.GetField(1, Rec.Get(), Text, IsBlank);
  EXPECT_EQ(std::string(Text, 4), std::string("AB  "));

  Data.TrimFixedChar = true;
  // Trimming turns the fixed field's trailing blanks into zero bytes, giving "AB" and three zeros.
  // The variable field still keeps its blanks.
  Data.GetField(1, Rec.Get(), Text, IsBlank);
  EXPECT_EQ(std::string(Text, 5), std::string("AB\0\0\0", 5));
  Data.GetField(2, Rec.Get(), Text, IsBlank);
  EXPECT_EQ(std::string(Text, 4), std::string("AB  "));
}

TEST(FieldValues, DatesTravelAsMillisecondsOfATimeStamp) {
  TTestData Data({{"D", dtDate, 8}});
  TRecBuf Rec(Data);
  // 2003-02-01 10:20:30.400: time stamp day 731247, 37,230,400 ms into the day.
  const double Millis = 731247.0 * MSecsPerDay + 37230400;
  // The 0.6 fraction rounds up: 37,230,400.6 ms into the day is stored as 37,230,401, which is
  // 10:20:30.401.
  double In = Millis + 0.6; // the store keeps whole milliseconds
  Data.PutField(1, Rec.Get(), &In);

  // The record holds a date-time value, not the milliseconds passed in.
  TDateTime Stored = ReadAt<double>(Rec.Bytes());
  EXPECT_NEAR(Stored, EncodeDateTime(2003, 2, 1, 10, 20, 30, 401), 1e-9);
  double Out = 0;
  bool IsBlank;
  Data.GetField(1, Rec.Get(), &Out, IsBlank);
  // Reading converts back to milliseconds, giving the rounded-up value, one above Millis.
  EXPECT_EQ(Out, Millis + 1);

  // Format 1 is the raw date-time both ways.
  double Raw = 0;
  Data.GetDateFromBuf(Rec.Bytes(), &Raw, 1);
  EXPECT_EQ(Raw, Stored.Value);
  double Noon = 37653.5;
  // The raw value is written exactly as given, with no rounding.
  Data.PutDateToBuf(Rec.Bytes(), &Noon, 1);
  EXPECT_EQ(ReadAt<double>(Rec.Bytes()), 37653.5);
}

// --- Variants ----------------------------------------------------------------

TEST(FieldVariants, ValuesAreCheckedAgainstTheFieldType) {
  // These settings make the comma the decimal separator and read dates day first. So "1,239" is
  // 1.239 and "01/02/2003" is 1 February 2003.
  FormatSettingsOverride Brazilian(BrazilianFormatSettings());
  TypeRef Type(new TObjectType);
  TTestData Data({{"S", dtString, 6, 5},
                  {"SI", dtSmallint, 2},
                  {"I", dtInteger, 4},
                  {"F", dtFloat, 8, 10, 2},
                  {"D", dtDate, 8},
                  {"W", dtWord, 2},
                  {"B", dtBoolean, 2},
                  {"L", dtLargeint, 8},
                  {"O", dtObject, 8}});
  // An unassigned variant as the expected value marks a case that must throw EConvertError.
  const Variant Error = Unassigned();
  struct Case {
    int FieldNo;
    Variant In;
    Variant Expected; // Error (Empty): EConvertError "Cannot convert type"
  };
  const TDateTime Day = EncodeDate(2003, 2, 1);
  // The string field keeps its first 5 characters. Smallint takes 8- and 32-bit integers but no
  // float. Integer takes floats, currency and numeric text, but no boolean or 64-bit value. Float
  // rounds to scale 2, and word takes 65535 but no float. Boolean takes only a boolean, largeint
  // only a 64-bit value, and the object field rejects an integer.
  const Case Cases[] = {
      {1, Variant("hello world"), Variant("hello")},
      {1, Variant("ããã"), Variant("ãã")}, // cut before a split character
      {1, Variant(42), Variant("42")},
      {1, VarArrayOf({1, 2}), Error},
      {2, Variant(std::int32_t{300}), Variant(std::int16_t{300})},
      {2, Variant(std::uint8_t{7}), Variant(std::int16_t{7})},
      {2, Variant(1.5), Error},
      {3, Variant(2.5), Variant(2)}, // the variant rule rounds half to even
      {3, Variant(Currency::FromDouble(7.25)), Variant(7)},
      {3, Variant("123"), Variant(123)},
      {3, Variant(true), Error},
      {3, Variant(5LL), Error},
      {4, Variant(1.239), Variant(1.24)},
      {4, Variant(3), Variant(3.0)},
      {4, Variant("1,239"), Variant(1.24)},
      {4, Variant(false), Error},
      {5, Variant(Day), Variant(Day)},
      {5, Variant("01/02/2003"), Variant(Day)},
      {6, Variant(65535), Variant(std::uint16_t{65535})},
      {6, Variant(1.0), Error},
      {7, Variant(true), Variant(true)},
      {7, Variant(1), Error},
      {8, Variant(1LL << 40), Variant(1LL << 40)},
      {8, Variant(1), Error},
      {9, Variant(1), Error},
  };
  for (const Case& C : Cases) {
    TRecBuf Rec(Data);
    // Each case gets a fresh null record, so no value carries over between cases.
    Data.InitRecord(Rec.Get());
    SCOPED_TRACE(::testing::Message() << "field " << C.FieldNo << " given " << C.In);
    if (VarIsEmpty(C.Expected)) {
      try {
        Data.PutFieldAsVariant(C.FieldNo, Rec.Get(), C.In);
        ADD_FAILURE() << "no exception";
      } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "Cannot convert type");
      }
      continue;
    }
    Data.PutFieldAsVariant(C.FieldNo, Rec.Get(), C.In);
    Variant Out = Data.GetFieldAsVariant(C.FieldNo, Rec.Get());
    // The type is compared too, so 300 must come back as a 16-bit value and 3 as a float, not
    // merely as equal values.
    EXPECT_EQ(VarType(Out), VarType(C.Expected));
    EXPECT_EQ(Out, C.Expected);
  }
}

TEST(FieldVariants, NullAndBlobs) {
  TTestData Data({{"I", dtInteger, 4}, {"M", dtMemo, 8}});
  TRecBuf Rec(Data);
  Data.CreateComplexFields(Rec.Get(), true);
  Data.PutFieldAsVariant(1, Rec.Get(), Variant(5));
  // Null and Unassigned both leave the field null.
  Data.PutFieldAsVariant(1, Rec.Get(), Null());
  EXPECT_TRUE(VarIsNull(Data.GetFieldAsVariant(1, Rec.Get())));
  Data.PutFieldAsVariant(1, Rec.Get(), Variant(5));
  Data.PutFieldAsVariant(1, Rec.Get(), Unassigned());
  EXPECT_TRUE(Data.GetNull(1, Rec.Get()));

  // Text put into the memo field is written to its blob, which CreateComplexFields created
  // beforehand.
  Data.PutFieldAsVariant(2, Rec.Get(), Variant("memo text"));
  EXPECT_FALSE(Data.GetNull(2, Rec.Get()));
  EXPECT_EQ(Data.GetBlob(2, Rec.Get())->AsString(), "memo text");
  // A blob field's value cannot be read back as a variant.
  EXPECT_THROW(Data.GetFieldAsVariant(2, Rec.Get()), EConvertError);
  Data.FreeComplexFields(Rec.Get(), true);
}

// --- Descriptors and object fields -------------------------------------------

// A value of an object field that answers every attribute path it is asked
// for from a table and records what it was given.
class TTestObject : public TDBObject {
public:
  // A path with no entry reads as null. A null Dest lets a caller ask only whether the attribute
  // is set. Values are 32-bit integers.
  void GetAttributeValue(const std::string& Name, void* Dest, bool& IsBlank) override {
    auto Found = Values.find(Name);
    IsBlank = Found == Values.end();
    if (!IsBlank && Dest) std::memcpy(Dest, &Found->second, sizeof(std::int32_t));
  }
  // A null Source makes the attribute null by forgetting its path.
  void SetAttributeValue(const std::string& Name, const void* Source) override {
    if (!Source)
      Values.erase(Name);
    else
      std::memcpy(&Values[Name], Source, sizeof(std::int32_t));
  }

  // Keyed by the attribute path relative to the object, such as "ADDR.NO" or "[3]".
  std::map<std::string, std::int32_t> Values;
};

// OBJ: TEST_F_PERSON (ADDR TEST_F_ADDRESS (NO), PHONES TEST_F_PHONES[250] of
// integer, POINTS TEST_F_POINTS[2] of TEST_F_POINT (X), KIDS table of TEST_F_ADDRESS, SELF ref).
class ObjectFields : public ::testing::Test {
protected:
  // Each type's reference is held by a TypeRef and released when the fixture ends.
  static TypeRef NewType(const char* Name, std::uint16_t DataType, std::uint32_t Size = 0) {
    TypeRef Type(new TObjectType);
    Type->Name = Name;
    Type->DataType = DataType;
    Type->Size = Size;
    return Type;
  }
  static void Add(TObjectType& Type, const char* Name, std::uint16_t DataType, TObjectType* Of = nullptr) {
    TAttribute* Attribute = Type.AddAttribute();
    Attribute->Name = Name;
    Attribute->DataType = DataType;
    // Every attribute gets length 10, which its expanded field carries.
    Attribute->Length = 10;
    Attribute->SetObjectType(Of);
  }

  // Each collection type carries its item type as a single attribute named ELEMENT. Person then
  // gets an object, two arrays, a table and a reference to its own type.
  ObjectFields() {
    Add(*Address, "NO", dtInteger);
    Add(*Phones, "ELEMENT", dtInteger);
    Add(*Point, "X", dtInteger);
    Add(*Points, "ELEMENT", dtObject, Point.get());
    Add(*Kids, "ELEMENT", dtObject, Address.get());
    Add(*Person, "ADDR", dtObject, Address.get());
    Add(*Person, "PHONES", dtArray, Phones.get());
    Add(*Person, "POINTS", dtArray, Points.get());
    Add(*Person, "KIDS", dtTable, Kids.get());
    Add(*Person, "SELF", dtReference, Person.get());
  }

  TypeRef Address = NewType("TEST_F_ADDRESS", dtObject);
  TypeRef Phones = NewType("TEST_F_PHONES", dtArray, 250);
  TypeRef Point = NewType("TEST_F_POINT", dtObject);
  TypeRef Points = NewType("TEST_F_POINTS", dtArray, 2);
  TypeRef Kids = NewType("TEST_F_KIDS", dtTable);
  TypeRef Person = NewType("TEST_F_PERSON", dtObject);
};

TEST_F(ObjectFields, ObjectColumnsExpandIntoAttributeFields) {
  TTestData Data({{"ID", dtInteger, 4}, {"OBJ", dtObject, 8, 0, 0, false, Person.get()}});
  // ID, OBJ, ADDR, ADDR.NO, PHONES, 100 elements, POINTS, 2 x ([i], X), KIDS, SELF
  ASSERT_EQ(Data.GetFieldCount(), 2 + 2 + 101 + 5 + 2);
  for (int i = 0; i < Data.GetFieldCount(); ++i)
    EXPECT_EQ(Data.Fields()[i]->FieldNo, i + 1);

  TFieldDesc* First = Data.FindField("OBJ.PHONES[0]");
  // Path lookup ignores case.
  TFieldDesc* Last = Data.FindField("obj.phones[99]");
  ASSERT_TRUE(First && Last);
  // An element's field is named by its index alone.
  EXPECT_EQ(First->Name, "[0]");
  EXPECT_EQ(Last->Name, "[99]");
  EXPECT_EQ(Last->FieldNo, First->FieldNo + 99);
  EXPECT_EQ(Data.FindField("OBJ.PHONES[100]"), nullptr);
  // Elements take no bytes of their own in the record, but they keep the attribute's length of 10
  // and point to the array field as their parent.
  EXPECT_EQ(First->Size, 0u);
  EXPECT_EQ(First->Length, 10);
  EXPECT_EQ(First->ParentField, Data.FindField("OBJ.PHONES"));

  ASSERT_NE(Data.FindField("OBJ.POINTS[1].X"), nullptr);
  EXPECT_NE(Data.FindField("OBJ.KIDS"), nullptr);
  EXPECT_EQ(Data.FindField("OBJ.KIDS.NO"), nullptr); // tables and references stay unexpanded
  EXPECT_EQ(Data.FindField("OBJ.SELF.ADDR"), nullptr);
}

TEST_F(ObjectFields, FindFieldMatchesPathsByActualNameAndWordsByName) {
  TTestData Data({{"OBJ", dtObject, 8, 0, 0, false, Person.get()}, {"Name", dtString, 11, 10}});
  // Fields()[2] is ADDR.NO, after OBJ and ADDR. A full path matches whatever its case, and a
  // single word matches a field's own name. A partial path that starts inside the object matches
  // nothing.
  EXPECT_EQ(Data.FindField("obj.addr.no"), Data.Fields()[2]);
  EXPECT_EQ(Data.FindField("no"), Data.Fields()[2]);
  EXPECT_EQ(Data.FindField("NAME"), Data.Fields()[Data.GetFieldCount() - 1]);
  EXPECT_EQ(Data.FindField("addr.no"), nullptr);
  try {
    // FieldByName throws where FindField would return null.
    Data.FieldByName("Nope");
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Filed Nope not found");
  }
}

TEST_F(ObjectFields, AttributeFieldsAreReadAndWrittenThroughTheirObjectByPath) {
  TTestData Data(
      {{"OBJ", dtObject, 8, 0, 0, false, Person.get()}, {"ARR", dtArray, 8, 0, 0, false, Phones.get()}});
  TRecBuf Rec(Data);
  auto Read = [&](const char* Name, bool& IsBlank) {
    std::int32_t Value = -1;
    Data.GetField(Data.FieldByName(Name)->FieldNo, Rec.Get(), &Value, IsBlank);
    return Value;
  };

  // No object in the slot: every attribute is null and writes go nowhere.
  bool IsBlank = false;
  Read("OBJ.ADDR.NO", IsBlank);
  EXPECT_TRUE(IsBlank);
  std::int32_t Seven = 7;
  // A write with no object stored in the column is dropped without error.
  Data.PutField(Data.FieldByName("OBJ.ADDR.NO")->FieldNo, Rec.Get(), &Seven);

  std::unique_ptr<TTestObject, Releaser> Obj(new TTestObject), Arr(new TTestObject);
  TDBObject* Slot = Obj.get();
  // The column's bytes at its offset hold a pointer to the object. The test places the pointers
  // directly, while the unique_ptrs keep ownership.
  std::memcpy(Rec.Bytes() + Data.FieldByName("OBJ")->Offset, &Slot, sizeof Slot);
  Slot = Arr.get();
  std::memcpy(Rec.Bytes() + Data.FieldByName("ARR")->Offset, &Slot, sizeof Slot);

  // Each pair gives the field path and the path the object is asked for, relative to its column.
  const char* const Paths[][2] = {
      {"OBJ.ADDR.NO", "ADDR.NO"},
      {"OBJ.PHONES[42]", "PHONES[42]"},
      {"OBJ.POINTS[1].X", "POINTS[1].X"},
      {"ARR[3]", "[3]"},
  };
  std::int32_t Value = 100;
  for (const auto& Path : Paths) {
    int FieldNo = Data.FieldByName(Path[0])->FieldNo;
    // Value is raised before use, so the four paths write 101 to 104.
    Data.PutField(FieldNo, Rec.Get(), &++Value);
    EXPECT_EQ(Read(Path[0], IsBlank), Value) << Path[0];
    EXPECT_FALSE(IsBlank);
    // Paths starting with 'A' belong to the ARR column.
    TTestObject& Object = Path[0][0] == 'A' ? *Arr : *Obj;
    EXPECT_EQ(Object.Values.count(Path[1]), 1u) << Path[0];
    // Setting null erases the path from the object, which then reads as null.
    Data.SetNull(FieldNo, Rec.Get(), true);
    EXPECT_TRUE(Data.GetNull(FieldNo, Rec.Get())) << Path[0];
  }
}

// The object column's own null indicator follows what its attributes are
// given: a value written at any depth, by PutField or as a variant, makes the
// object a value; an attribute set null, or a write with no object to take
// it, leaves a null object null.
TEST_F(ObjectFields, AnAttributeValueMakesItsNullObjectNotNull) {
  struct TCase {
    const char* Name;
    const char* Attribute;
    std::function<void(TData&, int FieldNo, void* RecBuf)> Write;
    bool WithObject;
    bool NullAfter;
  };
  const TCase Cases[] = {
      {"PutField", "OBJ.ADDR.NO",
       [](TData& D, int No, void* R) {
         std::int32_t Value = 5;
         D.PutField(No, R, &Value);
       },
       true, false},
      {"PutFieldAsVariant", "OBJ.POINTS[1].X",
       [](TData& D, int No, void* R) { D.PutFieldAsVariant(No, R, Variant(6)); }, true, false},
      {"set null", "OBJ.ADDR.NO", [](TData& D, int No, void* R) { D.SetNull(No, R, true); }, true, true},
      {"no object", "OBJ.ADDR.NO",
       [](TData& D, int No, void* R) {
         std::int32_t Value = 5;
         D.PutField(No, R, &Value);
       },
       false, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTestData Data({{"ID", dtInteger, 4}, {"OBJ", dtObject, 8, 0, 0, false, Person.get()}});
    TRecBuf Rec(Data);
    Data.InitRecord(Rec.Get());
    std::unique_ptr<TTestObject, Releaser> Obj(new TTestObject);
    // The "no object" case leaves the column's pointer null.
    TDBObject* Slot = C.WithObject ? Obj.get() : nullptr;
    const int ObjNo = Data.FieldByName("OBJ")->FieldNo;
    std::memcpy(Rec.Bytes() + Data.FieldByName("OBJ")->Offset, &Slot, sizeof Slot);
    // InitRecord leaves the object column null even with an object pointer in its bytes.
    ASSERT_TRUE(Data.GetNull(ObjNo, Rec.Get()));

    C.Write(Data, Data.FieldByName(C.Attribute)->FieldNo, Rec.Get());
    EXPECT_EQ(Data.GetNull(ObjNo, Rec.Get()), C.NullAfter);
    EXPECT_TRUE(Data.GetNull(1, Rec.Get())) << "the other column keeps its indicator";
  }
}

// --- Bookmarks -----------------------------------------------------------------

TEST(Bookmarks, CompareByOrderWithMissingBookmarksLast) {
  TTestData Data({{"I", dtInteger, 4}});
  // The third value is the bookmark's order, and -1 marks a bookmark with no position.
  TBookmark One{0, nullptr, 1, 0}, Two{0, nullptr, 2, 0}, None{0, nullptr, -1, 0};
  struct Case {
    const TBookmark* B1;
    const TBookmark* B2;
    int Expected;
  };
  // Ordering follows that value. A missing bookmark sorts after any present one, and two missing
  // bookmarks compare equal.
  const Case Cases[] = {
      {nullptr, nullptr, 0}, {&One, nullptr, -1}, {nullptr, &One, 1},
      {&One, &Two, -1},      {&Two, &One, 1},     {&Two, &Two, 0},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(Data.CompareBookmarks(C.B1, C.B2), C.Expected);

  // A null pointer and an order of -1 are both invalid.
  EXPECT_FALSE(Data.BookmarkValid(nullptr));
  EXPECT_FALSE(Data.BookmarkValid(&None));
  EXPECT_TRUE(Data.BookmarkValid(&Two));
}

// --- Editing with blobs --------------------------------------------------------

class BlobEditing : public ::testing::Test {
protected:
  BlobEditing() {
    // Creates the stored record's blob so it can be written; the destructor frees it.
    Data.CreateComplexFields(Data.Stored.data(), true);
    std::int32_t One = 1;
    Data.PutField(1, Data.Stored.data(), &One);
    Data.WriteBlob(2, Data.Stored.data(), 0, 3, "old");
    // Committed, so "old" is what a cancel goes back to.
    Data.GetBlob(2, Data.Stored.data())->Commit();
    Data.GetRecord(Edit.Get()); // the edit buffer shares the stored blob
  }
  // Freed once, through the stored record, because both buffers share that blob.
  ~BlobEditing() override { Data.FreeComplexFields(Data.Stored.data(), true); }

  std::string StoredBlob() { return Data.GetBlob(2, Data.Stored.data())->AsString(); }

  TTestData Data{{{"I", dtInteger, 4}, {"B", dtBlob, 8}}};
  TRecBuf Edit{Data};
};

TEST_F(BlobEditing, CancelRestoresTheBlob) {
  // Edits write through the shared blob, so the stored record sees "ne" before any post.
  Data.EditRecord(Edit.Get());
  Data.WriteBlob(2, Edit.Get(), 0, 3, "new");
  Data.TruncateBlob(2, Edit.Get(), 2);
  EXPECT_EQ(StoredBlob(), "ne");
  // Cancel restores the committed "old" and turns off the blob's rollback.
  Data.CancelRecord(Edit.Get());
  EXPECT_EQ(StoredBlob(), "old");
  EXPECT_FALSE(Data.GetBlob(2, Edit.Get())->RollbackEnabled());
}

TEST_F(BlobEditing, PostCommitsTheBlobAndHandsOnItsFormerContents) {
  Data.EditRecord(Edit.Get());
  std::int32_t Two = 2;
  Data.PutField(1, Edit.Get(), &Two);
  // Writing at offset 3 appends to "old".
  Data.WriteBlob(2, Edit.Get(), 3, 4, "-new");
  // Post writes the record into Stored through UpdateRecord and commits the blob.
  Data.PostRecord(Edit.Get());

  EXPECT_EQ(ReadAt<std::int32_t>(Data.Stored.data()), 2);
  EXPECT_EQ(StoredBlob(), "old-new");
  // The rollback copy goes to KeepBlobRollback, which records "old" for field 2, and the blob no
  // longer holds a rollback.
  EXPECT_EQ(Data.GetBlob(2, Edit.Get())->Rollback(), nullptr);
  EXPECT_EQ(Data.KeptRollbacks, (std::map<int, std::string>{{2, "old"}}));

  // A post that fails leaves the edit open: the blob can still be cancelled.
  Data.KeptRollbacks.clear();
  Data.WriteBlob(2, Edit.Get(), 0, 1, "O");
  // Makes UpdateRecord throw.
  Data.FailUpdate = true;
  EXPECT_THROW(Data.PostRecord(Edit.Get()), EDatabaseError);
  // The rollback is handed on only after a successful post.
  EXPECT_TRUE(Data.KeptRollbacks.empty());
  Data.CancelRecord(Edit.Get());
  // The cancel goes back to the last committed "old-new", not to the first "old".
  EXPECT_EQ(StoredBlob(), "old-new");
}

TEST_F(BlobEditing, BlobAccessChecksTheFieldAndTheNullIndicator) {
  EXPECT_FALSE(Data.GetNull(2, Edit.Get()));
  EXPECT_EQ(Data.GetBlobSize(2, Edit.Get()), 3u);
  char Text[3];
  // Reading from offset 1 with count 0 runs to the end: 2 bytes, "ld".
  EXPECT_EQ(Data.ReadBlob(2, Edit.Get(), 1, 0, Text), 2u);
  EXPECT_EQ(std::string(Text, 2), "ld");

  Data.TruncateBlob(2, Edit.Get(), 0);
  // Truncating to 0 makes the blob null, and writing into it makes it a value again.
  EXPECT_TRUE(Data.GetNull(2, Edit.Get()));
  Data.WriteBlob(2, Edit.Get(), 0, 1, "x");
  EXPECT_FALSE(Data.GetNull(2, Edit.Get()));
  Data.SetNull(2, Edit.Get(), true); // a null blob is an empty one
  EXPECT_EQ(Data.GetBlobSize(2, Edit.Get()), 0u);
  Data.CancelRecord(Edit.Get());

  try {
    // Field 1 is the integer.
    Data.GetBlob(1, Edit.Get());
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Field is not BLOB");
  }
}

// --- State ---------------------------------------------------------------------

TEST(DataState, OpenPreparesAndCloseUndoesOnlyItsOwnPreparation) {
  TTestData Data({{"I", dtInteger, 4}});
  // Open prepares data that is not yet prepared, and Close unprepares it again, dropping its field
  // descriptors.
  Data.Open();
  EXPECT_TRUE(Data.Active());
  EXPECT_TRUE(Data.Prepared());
  EXPECT_EQ(Data.GetFieldCount(), 1);
  Data.Close();
  EXPECT_FALSE(Data.Prepared());
  EXPECT_EQ(Data.GetFieldCount(), 0); // the descriptors go with the preparation
  EXPECT_EQ(Data.UnPrepareCalls, 1);

  // With KeepPrepared set, Close leaves the preparation in place.
  Data.KeepPrepared = true;
  Data.Open();
  Data.Close();
  EXPECT_TRUE(Data.Prepared());

  Data.Prepare(); // already prepared: nothing happens
  // After UnPrepare, Open prepares again and KeepPrepared still keeps it.
  Data.UnPrepare();
  Data.Open();
  Data.Close(); // KeepPrepared still set
  EXPECT_TRUE(Data.Prepared());
  Data.UnPrepare();
  Data.KeepPrepared = false;

  // A driver that describes its fields only after execution builds them at Open.
  Data.DescribeAtOpen = true;
  // With DescribeAtOpen, Prepare builds no fields; Open builds them, 4 bytes plus one indicator
  // for a record of 5.
  Data.Prepare();
  EXPECT_EQ(Data.GetFieldCount(), 0);
  Data.Open();
  EXPECT_EQ(Data.GetFieldCount(), 1);
  EXPECT_EQ(Data.RecordSize(), 5u);
  Data.Close();
  // The preparation here came from Prepare, not Open, so Close leaves it.
  EXPECT_TRUE(Data.Prepared());
}

TEST(DataState, SwitchingCachedUpdatesOffCancelsThem) {
  TTestData Data({{"I", dtInteger, 4}});
  Data.SetUpdateRecordTypes(rtDeleted);
  // Turning cached updates on replaces the earlier record types with unmodified, modified and
  // inserted.
  Data.SetCachedUpdates(true);
  EXPECT_EQ(Data.UpdateRecordTypes(), rtUnmodified | rtModified | rtInserted);
  // Turning it on again changes nothing; only turning it off cancels, calling CancelUpdates once.
  Data.SetCachedUpdates(true);
  EXPECT_EQ(Data.CancelUpdatesCalls, 0);
  Data.SetCachedUpdates(false);
  EXPECT_EQ(Data.CancelUpdatesCalls, 1);
  EXPECT_FALSE(Data.CachedUpdates());
}

TEST(DataState, AFilterTextThatDoesNotParseLeavesThePreviousFilterInForce) {
  TTestData Data({{"I", dtInteger, 4}});
  Data.SetFilterText("I > 1");
  EXPECT_FALSE(Data.IsFiltered()); // parsed only when the data opens
  Data.Open();
  EXPECT_TRUE(Data.IsFiltered());
  // The bad text throws, and both the text and the filter stay as they were.
  EXPECT_THROW(Data.SetFilterText("I >"), Exception);
  EXPECT_EQ(Data.FilterText(), "I > 1");
  EXPECT_TRUE(Data.IsFiltered());
  // Empty text removes the filter.
  Data.SetFilterText("");
  EXPECT_FALSE(Data.IsFiltered());
  Data.Close();
}

} // namespace
