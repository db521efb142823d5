// TOraParam and TOraParams: the value objects that come and go with the data
// type, values held as a blob's content, PL/SQL tables and lengths, copies
// that share their value object, and the binary parameter data of old forms.

#include "dataaccess/oracle/OraParams.h"

#include "dataaccess/core/MemData.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraObjects.h"
#include "framework/base/Component.h"
#include "framework/base/DateTime.h"
#include "framework/base/Streams.h"
#include "framework/data/Fields.h"
#include "tests/oracle/OCISessionFixture.h"
#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace {

// Checks run in a fixed order and the first class the object converts to wins, so an object that
// converts to several listed classes is reported under the earliest one. Null gives "none" and a
// class outside the list gives "other".
std::string ClassOf(const TSharedObject* Object) {
  if (!Object) return "none";
  if (dynamic_cast<const TOraFile*>(Object)) return "TOraFile";
  if (dynamic_cast<const TOraLob*>(Object)) return "TOraLob";
  if (dynamic_cast<const TOraNestTable*>(Object)) return "TOraNestTable";
  if (dynamic_cast<const TOraArray*>(Object)) return "TOraArray";
  if (dynamic_cast<const TOraRef*>(Object)) return "TOraRef";
  if (dynamic_cast<const TOraObject*>(Object)) return "TOraObject";
  if (dynamic_cast<const TOraCursor*>(Object)) return "TOraCursor";
  if (dynamic_cast<const TBlob*>(Object)) return "TBlob";
  return "other";
}

// --- Value objects ----------------------------------------------------------------

TEST(OraParamTest, EachObjectKindHoldsItsValueObject) {
  // Each row pairs a data type with the class its value object must have; "none" marks types that
  // carry no value object, such as the plain scalars at the end.
  const struct {
    TFieldType Type;
    const char* Class;
  } Cases[] = {
      {ftBlob, "TBlob"},      {ftMemo, "TBlob"},        {ftCursor, "TOraCursor"},     {ftADT, "TOraObject"},
      {ftArray, "TOraArray"}, {ftReference, "TOraRef"}, {ftDataSet, "TOraNestTable"}, {ftOraBlob, "TOraLob"},
      {ftOraClob, "TOraLob"}, {ftBFile, "TOraFile"},    {ftString, "none"},           {ftInteger, "none"},
      {ftLabel, "none"},
  };
  // A fresh parameter per case means no object left behind by an earlier type can answer for a
  // later one.
  for (const auto& Case : Cases) {
    TOraParam Param;
    Param.SetDataType(Case.Type);
    EXPECT_EQ(ClassOf(Param.ValueObject()), Case.Class) << Case.Type;
  }
}

TEST(OraParamTest, ChangingTheTypeAwayLetsTheLobGoAndBackMakesAFreshOne) {
  TOraParam Param;
  Param.SetDataType(ftOraClob);
  Param.SetValue("first");
  TSharedObject* First = Param.ValueObject();
  // The test takes its own reference so the object outlives the parameter's release and its count
  // and address can still be checked below; the Release at the end balances it.
  First->AddRef();

  Param.SetDataType(ftOraClob);
  EXPECT_EQ(Param.ValueObject(), First) << "an unchanged type keeps its object";
  Param.SetDataType(ftString);
  EXPECT_EQ(Param.ValueObject(), nullptr);
  EXPECT_EQ(First->RefCount(), 1) << "the parameter's reference was released";
  // Returning to ftOraClob yields a new object that is null and empty, so "first" does not carry
  // over from the released one.
  Param.SetDataType(ftOraClob);
  EXPECT_NE(Param.ValueObject(), First);
  EXPECT_TRUE(Param.IsNull());
  EXPECT_EQ(Param.AsString(), "");
  First->Release();
}

// Given is the type before the accessor runs and Type the type expected after it. Only an untyped
// parameter takes the accessor's own type; a typed one keeps its type and gets back its value
// object only when the class fits. For example, AsBlob on ftCursor leaves ftCursor in place and
// returns null.
TEST(OraParamTest, TypedAccessTypesAnUntypedParameterAndAnswersOnlyItsOwnClass) {
  const struct {
    const char* Access;
    std::function<TSharedObject*(TOraParam&)> Call;
    TFieldType Given; // ftUnknown: the parameter starts untyped
    TFieldType Type;  // the type afterwards
    const char* Class;
  } Cases[] = {
      {"AsBlob", [](TOraParam& P) { return P.AsBlob(); }, ftUnknown, ftBlob, "TBlob"},
      {"AsBlob", [](TOraParam& P) { return P.AsBlob(); }, ftOraClob, ftOraClob, "TOraLob"},
      {"AsBlob", [](TOraParam& P) { return P.AsBlob(); }, ftBFile, ftBFile, "TOraFile"},
      {"AsBlob", [](TOraParam& P) { return P.AsBlob(); }, ftCursor, ftCursor, "none"},
      {"AsBFile", [](TOraParam& P) { return P.AsBFile(); }, ftUnknown, ftBFile, "TOraFile"},
      {"AsBFile", [](TOraParam& P) { return P.AsBFile(); }, ftOraBlob, ftOraBlob, "none"},
      {"AsObject", [](TOraParam& P) { return P.AsObject(); }, ftUnknown, ftADT, "TOraObject"},
      {"AsObject", [](TOraParam& P) { return P.AsObject(); }, ftReference, ftReference, "TOraRef"},
      {"AsObject", [](TOraParam& P) { return P.AsObject(); }, ftDataSet, ftDataSet, "TOraNestTable"},
      {"AsObject", [](TOraParam& P) { return P.AsObject(); }, ftString, ftString, "none"},
      {"AsArray", [](TOraParam& P) { return P.AsArray(); }, ftUnknown, ftArray, "TOraArray"},
      {"AsArray", [](TOraParam& P) { return P.AsArray(); }, ftDataSet, ftDataSet, "TOraNestTable"},
      {"AsArray", [](TOraParam& P) { return P.AsArray(); }, ftADT, ftADT, "none"},
      {"AsTable", [](TOraParam& P) { return P.AsTable(); }, ftUnknown, ftDataSet, "TOraNestTable"},
      {"AsTable", [](TOraParam& P) { return P.AsTable(); }, ftArray, ftArray, "none"},
  };
  for (const auto& Case : Cases) {
    TOraParam Param;
    Param.SetDataType(Case.Given);
    EXPECT_EQ(ClassOf(Case.Call(Param)), Case.Class) << Case.Access << " on " << Case.Given;
    EXPECT_EQ(Param.DataType(), Case.Type) << Case.Access << " on " << Case.Given;
  }
}

// SetSubDataType works only as a way to choose the LOB type: stOraClob and stOraBlob set the data
// type, stNone leaves it as it was, and the getter always reads stNone here.
TEST(OraParamTest, SubDataTypePicksALobTypeAndReadsNone) {
  TOraParam Param;
  Param.SetSubDataType(stOraClob);
  EXPECT_EQ(Param.DataType(), ftOraClob);
  EXPECT_EQ(Param.SubDataType(), stNone);
  Param.SetSubDataType(stNone);
  EXPECT_EQ(Param.DataType(), ftOraClob);
  Param.SetSubDataType(stOraBlob);
  EXPECT_EQ(Param.DataType(), ftOraBlob);
}

// --- Values -----------------------------------------------------------------------

TEST(OraParamTest, BlobKindsKeepTheirValueAsTheObjectsContent) {
  // All five blob-like types keep the value inside their blob object, so it reads back the same
  // through the object, Value and AsString.
  for (TFieldType Type : {ftBlob, ftMemo, ftOraBlob, ftOraClob, ftBFile}) {
    TOraParam Param;
    Param.SetDataType(Type);
    EXPECT_TRUE(Param.IsNull()) << Type;
    Param.SetValue(12);
    EXPECT_EQ(Param.AsBlob()->AsString(), "12") << Type << ": the value converted to text";
    EXPECT_EQ(Param.Value().AsString(), "12") << Type;
    EXPECT_EQ(Param.AsString(), "12") << Type;
    EXPECT_FALSE(Param.IsNull()) << Type;
    // Calling the base TParam::Value() bypasses the override and shows the framework Variant was
    // never filled.
    EXPECT_TRUE(VarIsClear(Param.TParam::Value())) << Type << ": the framework value is not used";
    // Clear empties the blob to size 0 but keeps the object, since AsBlob still returns one
    // afterwards.
    Param.Clear();
    EXPECT_EQ(Param.AsBlob()->GetSize(), 0u) << Type;
    EXPECT_TRUE(Param.IsNull()) << Type;
  }
}

TEST(OraParamTest, AnEmptyTextIsNullForStringsOnly) {
  const struct {
    TFieldType Type;
    bool Null;
  } Cases[] = {{ftString, true}, {ftFixedChar, true}, {ftMemo, true}, {ftInteger, false}};
  for (const auto& Case : Cases) {
    TOraParam Param;
    Param.SetDataType(Case.Type);
    // The integer case stores 0 instead of empty text, showing that a zero number is a value and
    // not null.
    if (Case.Type == ftInteger)
      Param.SetValue(0);
    else
      Param.SetValue("");
    EXPECT_EQ(Param.IsNull(), Case.Null) << Case.Type;
  }
}

// One parameter is reused for every type, so the size set once reads 30 under each string type and
// 0 under the others.
TEST(OraParamTest, SizeCountsForStringTypesOnly) {
  TOraParam Param;
  Param.SetSize(30);
  for (TFieldType Type : {ftString, ftFixedChar})
    EXPECT_EQ((Param.SetDataType(Type), Param.Size()), 30) << Type;
  for (TFieldType Type : {ftInteger, ftMemo, ftUnknown})
    EXPECT_EQ((Param.SetDataType(Type), Param.Size()), 0) << Type;
}

TEST(OraParamTest, SetValueObjectSharesTheObjectAndKeepsItsContent) {
  for (TFieldType Type : {ftBlob, ftOraClob}) {
    // A plain blob and an Oracle LOB are both tried; each starts with a count of 1, owned by the
    // test.
    TBlob* FieldValue = Type == ftBlob ? new TBlob : new TOraLob(nullptr);
    FieldValue->SetAsString("the field's content");
    TOraParam Param;
    Param.SetDataType(Type);
    Param.SetValueObject(FieldValue);

    EXPECT_EQ(FieldValue->AsString(), "the field's content") << Type;
    EXPECT_EQ(Param.ValueObject(), FieldValue) << Type;
    // Two references: the test's own and the one the parameter took in SetValueObject.
    EXPECT_EQ(FieldValue->RefCount(), 2) << Type;
    EXPECT_EQ(Param.Value().AsString(), "the field's content") << Type;
    // The base value only shows the text "Object"; the content lives in the shared object.
    EXPECT_EQ(Param.TParam::Value().AsString(), "Object") << Type;
    // Dropping the test's reference leaves the parameter's, which keeps the object alive until
    // Param goes out of scope.
    FieldValue->Release();
  }
}

// An object handed to an untyped parameter is not kept once a type is set: ftOraClob makes its own
// TOraLob, and FieldValue's count stays 1, so only the test holds it.
TEST(OraParamTest, AnObjectGivenToAnUntypedParameterGoesWithItsNextType) {
  auto* FieldValue = new TBlob;
  TOraParam Param;
  Param.SetValueObject(FieldValue);
  Param.SetDataType(ftOraClob);
  EXPECT_EQ(FieldValue->RefCount(), 1);
  EXPECT_EQ(ClassOf(Param.ValueObject()), "TOraLob");
  FieldValue->Release();
}

TEST(OraParamTest, SetValueObjectMakesAnObjectParameterNotNull) {
  auto* FieldValue = new TOraObject;
  TOraParam Param;
  Param.SetDataType(ftADT);
  EXPECT_TRUE(Param.IsNull());
  Param.SetValueObject(FieldValue);
  EXPECT_FALSE(Param.IsNull());
  EXPECT_EQ(Param.AsObject(), FieldValue);
  // The object stays valid after this Release because the parameter's reference is still
  // outstanding.
  FieldValue->Release();
  EXPECT_EQ(FieldValue->RefCount(), 1) << "the parameter keeps its reference";
}

// --- PL/SQL tables and lengths ----------------------------------------------------

TEST(OraParamTest, LengthTurnsTheValueIntoAnArrayAndBack) {
  TOraParam Param;
  // A scalar counts as length 1.
  Param.SetAsInteger(5);
  EXPECT_EQ(Param.Length(), 1);
  // Growing a scalar to length 3 makes a Variant array with bounds 1..3.
  Param.SetLength(3);
  const Variant Array = Param.Value();
  ASSERT_TRUE(Array.IsArray());
  EXPECT_EQ(Array.LowBound(), 1);
  EXPECT_EQ(Array.HighBound(), 3);
  EXPECT_EQ(Param.Length(), 3);

  Param.SetValue(VarArrayOf({7, 8, 9}, 1));
  // Going from 3 to 5 keeps 7, 8, 9 and pads positions 4 and 5 with Unassigned.
  Param.SetLength(5);
  EXPECT_EQ(Param.Value(), VarArrayOf({7, 8, 9, Unassigned(), Unassigned()}, 1)) << "elements are kept";
  Param.SetLength(2);
  EXPECT_EQ(Param.Value(), VarArrayOf({7, 8}, 1));
  // Shrinking to 1 turns the array back into the scalar at index 1.
  Param.SetLength(1);
  EXPECT_EQ(Param.Value(), Variant(7)) << "element 1 stays";
  Param.SetLength(0);
  EXPECT_EQ(Param.Value(), Variant(7)) << "a scalar stays as it is";
}

TEST(OraParamTest, LengthAboveOneNeedsADataType) {
  TOraParams Params;
  TParam* Param = Params.CreateParam(ftUnknown, "Codes", ptInput);
  // The cast relies on TOraParams creating its parameters as TOraParam.
  auto& Ora = *static_cast<TOraParam*>(Param);
  // An array of 2 cannot be built without a type, and the error names the parameter; length 1
  // needs no array and passes.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { Ora.SetLength(2); }), "Unknown type of parameter Codes");
  Ora.SetLength(1);
  EXPECT_EQ(Ora.Length(), 1);
}

TEST(OraParamTest, OnlyScalarTypesOfTheTableListMayBeTables) {
  for (TFieldType Type : {ftString, ftFixedChar, ftInteger, ftFloat, ftDateTime}) {
    TOraParam Param;
    Param.SetDataType(Type);
    Param.SetTable(true);
    EXPECT_TRUE(Param.Table()) << Type;
  }
  // ftDate, ftSmallint and ftBoolean are refused along with untyped, blob and cursor types, and a
  // refused call leaves Table false.
  for (TFieldType Type : {ftUnknown, ftDate, ftSmallint, ftBoolean, ftBlob, ftOraClob, ftCursor}) {
    TOraParam Param;
    Param.SetDataType(Type);
    EXPECT_EQ(MessageOf<Exception>([&] { Param.SetTable(true); }), "This type cannot consist in table")
        << Type;
    EXPECT_FALSE(Param.Table()) << Type;
  }
}

TEST(OraParamTest, TurningATableOffKeepsElementOne) {
  TOraParam Param;
  Param.SetDataType(ftString);
  Param.SetTable(true);
  Param.SetValue(VarArrayOf({"a", "b"}, 1));
  // Switching the table off collapses {"a","b"} to its first element, "a", with length 1.
  Param.SetTable(false);
  EXPECT_EQ(Param.Value(), Variant("a"));
  EXPECT_EQ(Param.Length(), 1);
}

// --- Copies -----------------------------------------------------------------------

TEST(OraParamTest, ACopyOfAnOracleParameterSharesItsValueObject) {
  TOraParams Params;
  auto* Source = static_cast<TOraParam*>(Params.CreateParam(ftOraClob, "Doc", ptInputOutput));
  Source->SetValue("text");
  Source->SetSize(40);
  // The target starts with another type, name and value, so every field the copy carries can be
  // seen changing.
  auto* Target = static_cast<TOraParam*>(Params.CreateParam(ftInteger, "Other", ptUnknown));
  Target->SetAsInteger(3);

  // An Assign from another TOraParam copies type, name and direction and shares the source's LOB,
  // raising its count to 2 rather than copying the text.
  Target->Assign(Source);
  EXPECT_EQ(Target->DataType(), ftOraClob);
  EXPECT_EQ(Target->ValueObject(), Source->ValueObject());
  EXPECT_EQ(Source->ValueObject()->RefCount(), 2);
  EXPECT_EQ(Target->AsString(), "text");
  EXPECT_EQ(Target->Name(), "Doc");
  EXPECT_EQ(Target->ParamType(), ptInputOutput);

  auto* Strings = static_cast<TOraParam*>(Params.CreateParam(ftString, "Names", ptInput));
  Strings->SetSize(20);
  Strings->SetTable(true);
  Strings->SetValue(VarArrayOf({"x", "y"}, 1));
  // The target gets a direction of its own before the second copy; the first copy took
  // ptInputOutput while the target was still ptUnknown.
  Target->SetParamType(ptOutput);
  Target->Assign(Strings);
  // The new source has no value object, so the target drops its share of the LOB and the source's
  // count falls back to 1.
  EXPECT_EQ(Target->ValueObject(), nullptr);
  EXPECT_EQ(Source->ValueObject()->RefCount(), 1);
  EXPECT_EQ(Target->Size(), 20);
  EXPECT_TRUE(Target->Table());
  EXPECT_EQ(Target->Value(), VarArrayOf({"x", "y"}, 1)) << "a table is copied whole";
  EXPECT_EQ(Target->ParamType(), ptOutput) << "a direction of its own stays";
}

// A plain TParam source has no value object to share, so its memo text passes through the value
// and ends up in the target's own blob.
TEST(OraParamTest, AFrameworkParameterIsCopiedThroughTheValue) {
  TParams Plain;
  TParam* Source = Plain.CreateParam(ftMemo, "Notes", ptInput);
  Source->SetValue("memo text");
  TOraParam Target;
  Target.Assign(Source);
  EXPECT_EQ(Target.DataType(), ftMemo);
  EXPECT_EQ(Target.AsBlob()->AsString(), "memo text");
  EXPECT_EQ(Target.ParamType(), ptInput);
}

// The framework's blob fields keep no size; a driver's memo field may.
class TSizedMemoField : public TMemoField {
public:
  using TMemoField::TMemoField;

protected:
  // Accepting any size lets SetSize give the memo fields below the sizes 300 and 255.
  void CheckSize(int) const override {}
};

// AssignFieldValue takes the type from the field: fixed-width text gives ftFixedChar and plain
// text ftString. The memo of 300 bytes becomes ftString, while the one of 255 stays ftMemo.
TEST(OraParamTest, FieldsChooseTheParameterType) {
  TStringField Fixed(nullptr);
  Fixed.SetFixedChar(true);
  TStringField Plain(nullptr);
  TSizedMemoField LongMemo(nullptr);
  LongMemo.SetSize(300);
  TSizedMemoField ShortMemo(nullptr);
  ShortMemo.SetSize(255);
  const struct {
    const char* Name;
    const TField* Field;
    TFieldType Type;
  } Cases[] = {
      {"fixed-width text", &Fixed, ftFixedChar},
      {"text", &Plain, ftString},
      {"memo of 300 bytes", &LongMemo, ftString},
      {"memo of 255 bytes", &ShortMemo, ftMemo},
  };
  for (const auto& Case : Cases) {
    TOraParam Param;
    Param.AssignFieldValue(Case.Field, "abc");
    EXPECT_EQ(Param.DataType(), Case.Type) << Case.Name;
    EXPECT_EQ(Param.AsString(), "abc") << Case.Name;
    // The same call with Null leaves the chosen type in place and makes the parameter null.
    Param.AssignFieldValue(Case.Field, Null());
    EXPECT_TRUE(Param.IsNull()) << Case.Name;
  }
}

// --- Server handles ---------------------------------------------------------------

class OraParamSessionTest : public OCISessionTest {};

TEST_F(OraParamSessionTest, FreeHandlesLetsGoOfInstancesAndLocatorsButKeepsTheParameters) {
  TOCIConnection& Connection = Connected();
  // The object type must exist on the server before AllocObject can build an instance of ADDR_T.
  Exec(Connection, "CREATE TYPE ADDR_T AS OBJECT (STREET VARCHAR2(10))");
  TOraParams Params;
  auto* Object = static_cast<TOraParam*>(Params.CreateParam(ftADT, "Addr", ptInput));
  Object->AsObject()->AllocObject(Connection.GetSvcCtx(), "ADDR_T");
  auto* Clob = static_cast<TOraParam*>(Params.CreateParam(ftOraClob, "Doc", ptInput));
  // The cast relies on an ftOraClob value object being a TOraLob, as the first test checks.
  auto* Lob = static_cast<TOraLob*>(Clob->AsBlob());
  // The LOB gets the session's service context, then a locator, and only then the value written
  // into it.
  Lob->SetSvcCtx(Connection.GetSvcCtx());
  Lob->AllocLob();
  Clob->SetValue("kept");

  // FreeHandles drops the object instance and the LOB's ownership of its locator, while the
  // parameters, their value objects and the text remain readable.
  Params.FreeHandles();
  EXPECT_EQ(Object->AsObject()->Instance(), nullptr);
  EXPECT_FALSE(Lob->OwnsLocator());
  EXPECT_EQ(Clob->AsBlob(), Lob) << "the value object stays";
  EXPECT_EQ(Clob->AsString(), "kept");
}

// --- Binary parameter data --------------------------------------------------------

using TBytes = std::vector<std::uint8_t>;

// Copies raw bytes in memory order, so multibyte numbers go in the host's byte order.
void Append(TBytes& Data, const void* Bytes, std::size_t Count) {
  const auto* First = static_cast<const std::uint8_t*>(Bytes);
  Data.insert(Data.end(), First, First + Count);
}

// Writes sizeof Value bytes; a uint16 takes 2 and an int32 takes 4.
template <typename T> void AppendValue(TBytes& Data, T Value) {
  Append(Data, &Value, sizeof Value);
}

struct TEntry {
  std::string Name;
  std::uint16_t DataType;
  TBytes Value;           // with its 2-byte length, for the types that carry one
  // -1 leaves the size field out of the record entirely.
  std::int32_t Size = -1; // strings and fixed chars only
  std::uint8_t Null = 0;
  std::uint8_t Table = 0;
  std::int32_t Length = 1;
  std::uint8_t ParamType = 0; // version 2 and up
};

// A 2-byte count comes first and the bytes follow: ValueBytes("clob text", 9) gives 11 bytes, with
// no terminating zero.
TBytes ValueBytes(const void* Bytes, std::size_t Count) {
  TBytes Value;
  AppendValue(Value, static_cast<std::uint16_t>(Count));
  Append(Value, Bytes, Count);
  return Value;
}

// The count includes the terminating zero, so "Ana" is stored as 4 bytes after a count of 4.
TBytes TextValue(const std::string& Text) {
  return ValueBytes(Text.c_str(), Text.size() + 1);
}

template <typename T> TBytes FixedValue(T Value) {
  return ValueBytes(&Value, sizeof Value);
}

// The layout is a version byte and a 2-byte entry count, then for each entry: a name length byte,
// the name, a 2-byte type, an optional 4-byte size, the value, a null byte, a table byte, a 4-byte
// length and, from version 2, a direction byte. For example, "Cur" as a cursor in version 2 takes
// 1+3+2+1+1+4+1 = 13 bytes.
TBytes Data(std::uint8_t Version, const std::vector<TEntry>& Entries) {
  TBytes Data{Version};
  AppendValue(Data, static_cast<std::uint16_t>(Entries.size()));
  for (const TEntry& Entry : Entries) {
    // The name length is cut to one byte; every name used here is short.
    Data.push_back(static_cast<std::uint8_t>(Entry.Name.size()));
    Append(Data, Entry.Name.data(), Entry.Name.size());
    AppendValue(Data, Entry.DataType);
    if (Entry.Size >= 0) AppendValue(Data, Entry.Size);
    Data.insert(Data.end(), Entry.Value.begin(), Entry.Value.end());
    Data.push_back(Entry.Null);
    Data.push_back(Entry.Table);
    AppendValue(Data, Entry.Length);
    if (Version >= 2) Data.push_back(Entry.ParamType);
  }
  return Data;
}

class ParamDataTest : public ::testing::Test {
protected:
  ParamDataTest() {
    // The owner's name prefixes the format errors as "Query1: ...".
    Form.SetName("Query1");
    // Parsing creates untyped parameters Name, Codes, Born, Cur and Doc, the state Untouched
    // checks for.
    Params.ParseSQL("BEGIN :Name := :Codes; :Born := SYSDATE; OPEN :Cur FOR SELECT :Doc FROM DUAL; END;",
                    true);
  }

  void Read(const TBytes& Bytes) {
    TMemoryStream Stream;
    Stream.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
    // WriteBuffer leaves the position at the end, so the stream is rewound or the reader would see
    // no data.
    Stream.SetPosition(0);
    Params.ReadBinaryData(Stream);
  }

  // Reports whether every parameter still has the state parsing gave it: no type, not bound and no
  // direction.
  bool Untouched() const {
    for (int i = 0; i < Params.Count(); ++i)
      if (Params[i]->DataType() != ftUnknown || Params[i]->Bound() || Params[i]->ParamType() != ptUnknown)
        return false;
    return true;
  }

  // Form is declared first, so it is built before Params and destroyed after it.
  TComponent Form{nullptr};
  TOraParams Params{&Form};
};

// 2001-02-03 04:05:06 in the record store's millisecond form.
const double BornMSecs = DateTimeToMSecs(EncodeDateTime(2001, 2, 3, 4, 5, 6, 0));

std::vector<TEntry> GoodEntries() {
  // "name" and "CODES" differ in case from the statement's names yet are expected to fill Name and
  // Codes. Codes carries its null byte, a table byte and a length of 3.
  return {
      {"name", dtString, TextValue("Ana"), 30, 0, 0, 1, ptInput},
      {"CODES", dtInteger, FixedValue<std::int32_t>(0), -1, 1, 1, 3, ptInput},
      {"Born", dtDate, FixedValue(BornMSecs), -1, 0, 0, 1, ptOutput},
      {"Cur", dtCursor, {}, -1, 0, 0, 1, ptOutput},
      {"Doc", dtOraClob, ValueBytes("clob text", 9), -1, 0, 0, 1, ptInputOutput},
  };
}

TEST_F(ParamDataTest, BothVersionsFillTheParametersByName) {
  Read(Data(2, GoodEntries()));
  const TOraParam& Name = *Params.ParamByName("Name");
  EXPECT_EQ(Name.DataType(), ftString);
  EXPECT_EQ(Name.Size(), 30);
  EXPECT_EQ(Name.Value(), Variant("Ana")) << "the text ends at its zero";
  EXPECT_EQ(Name.ParamType(), ptInput);
  const TOraParam& Codes = *Params.ParamByName("Codes");
  EXPECT_EQ(Codes.DataType(), ftInteger);
  EXPECT_TRUE(Codes.Table());
  EXPECT_EQ(Codes.Length(), 3);
  EXPECT_EQ(Params.ParamByName("Born")->Value(), Variant(EncodeDateTime(2001, 2, 3, 4, 5, 6, 0)));
  EXPECT_EQ(Params.ParamByName("Born")->ParamType(), ptOutput);
  EXPECT_EQ(Params.ParamByName("Cur")->DataType(), ftCursor);
  EXPECT_EQ(Params.ParamByName("Doc")->AsString(), "clob text");
  EXPECT_EQ(Params.ParamByName("Doc")->ParamType(), ptInputOutput);

  // This version 1 record sets the null byte and has no direction byte. Name's direction is
  // changed first, so the expected ptOutput shows the reader left it alone.
  std::vector<TEntry> Older = {{"Name", dtFixedChar, TextValue("xy"), 4, 1}};
  Params.ParamByName("Name")->SetParamType(ptOutput);
  Read(Data(1, Older));
  EXPECT_EQ(Name.DataType(), ftFixedChar);
  EXPECT_EQ(Name.Size(), 4);
  EXPECT_TRUE(Name.IsNull()) << "the null byte clears the value";
  EXPECT_EQ(Name.ParamType(), ptOutput) << "the first version has no directions";
}

TEST_F(ParamDataTest, ValuesUpToTheFormatsLimitRead) {
  // 2048 bytes without a terminating zero: the old reader placed none.
  const std::string Longest(2048, 'x');
  // The value fills exactly 2048 bytes; 2049 is rejected in the next test.
  Read(Data(2, {{"Name", dtString, ValueBytes(Longest.data(), Longest.size()), 4000}}));
  EXPECT_EQ(Params.ParamByName("Name")->AsString(), Longest);
}

TEST_F(ParamDataTest, DataThatDoesNotReadChangesNothing) {
  const TBytes Good = Data(2, GoodEntries());
  // Every prefix of the good data, the empty one included, must fail with the same message and
  // leave all parameters untouched, so no entry is applied until the whole input reads.
  for (std::size_t Length = 0; Length < Good.size(); ++Length) {
    const TBytes Cut(Good.begin(), Good.begin() + static_cast<std::ptrdiff_t>(Length));
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { Read(Cut); }), "Query1: Invalid parameter data")
        << "cut after " << Length << " bytes";
    ASSERT_TRUE(Untouched()) << "cut after " << Length << " bytes";
  }

  const std::string TooLong(2049, 'x');
  const struct {
    const char* Name;
    TEntry Bad;
    const char* Message;
  } Cases[] = {
      {"a value over 2048 bytes",
       {"Name", dtString, ValueBytes(TooLong.data(), TooLong.size()), 4000},
       "Query1: Invalid parameter data"},
      {"an integer of two bytes",
       {"Codes", dtInteger, FixedValue<std::int16_t>(1)},
       "Query1: Invalid parameter data"},
      {"a date that is not one", {"Born", dtDate, FixedValue(-1.0)}, "Query1: Invalid parameter data"},
      {"a date past the year 9999", {"Born", dtDate, FixedValue(1e15)}, "Query1: Invalid parameter data"},
      {"a table of CLOBs",
       {"Doc", dtOraClob, ValueBytes("x", 1), -1, 0, 1},
       "Query1: Invalid parameter data"},
      {"a length on an unknown type", {"Cur", 99, {}, -1, 0, 0, 2}, "Query1: Invalid parameter data"},
      {"a length beyond any table",
       {"Codes", dtInteger, FixedValue<std::int32_t>(0), -1, 0, 1, 70000},
       "Query1: Invalid parameter data"},
      {"a direction past ptResult", {"Cur", dtCursor, {}, -1, 0, 0, 1, 5}, "Query1: Invalid parameter data"},
      {"a name the statement does not hold", {"Other", dtCursor, {}}, "Parameter 'Other' not found"},
  };
  for (const auto& Case : Cases) {
    std::vector<TEntry> Entries = GoodEntries();
    // Each bad entry comes after all the good ones, so it also checks that the good entries before
    // it are not applied.
    Entries.push_back(Case.Bad);
    // Only the unknown name gives a message without the form's prefix.
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { Read(Data(2, Entries)); }), Case.Message) << Case.Name;
    EXPECT_TRUE(Untouched()) << Case.Name;
  }
}

} // namespace
