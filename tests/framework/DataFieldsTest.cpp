/*
 * Exercises fields and field definitions over VectorDataSet: the default field each column type
 * produces, nulls, conversions between types, range and length limits, field events, nested object
 * and array definitions, and persistent fields bound to a dataset by name. The DataFieldValues
 * fixture gives most tests one open row in edit mode, with one column of each simple type, all
 * null at the start. MessageOf captures the text of an exception of the named type, and the tests
 * compare it with the exact wording.
 */
#include "tests/support/VectorDataSet.h"

#include "framework/base/FormatSettings.h"
#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// One row of every simple column type, opened and in edit mode.
class DataFieldValues : public ::testing::Test {
protected:
  void SetUp() override {
    // String column S holds five bytes, which the truncation test depends on.
    Data.AddColumn("S", ftString, 5);
    Data.AddColumn("I", ftInteger);
    Data.AddColumn("SI", ftSmallint);
    Data.AddColumn("W", ftWord);
    Data.AddColumn("L", ftLargeint);
    Data.AddColumn("F", ftFloat);
    Data.AddColumn("B", ftBoolean);
    Data.AddColumn("D", ftDate);
    Data.AddColumn("DT", ftDateTime);
    // An empty row, so every column starts null.
    Data.AddRow({});
    Data.Open();
    // Edit lets the Set calls store into the row.
    Data.Edit();
  }
  TField* Field(const char* Name) { return Data.FieldByName(Name); }

  VectorDataSet Data;
};

} // namespace

TEST_F(DataFieldValues, DefaultFieldsMatchTheirDefinitions) {
  struct Case {
    const char* Name;
    TFieldType Type;
    int DataSize;
  };
  // DataSize is the stored size: S has Size 5 but DataSize 6, one byte more, and a boolean takes
  // 2.
  for (Case c : {Case{"S", ftString, 6}, Case{"I", ftInteger, 4}, Case{"SI", ftSmallint, 2},
                 Case{"W", ftWord, 2}, Case{"L", ftLargeint, 8}, Case{"F", ftFloat, 8},
                 Case{"B", ftBoolean, 2}, Case{"D", ftDate, 8}, Case{"DT", ftDateTime, 8}}) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Field(c.Name)->DataType(), c.Type);
    EXPECT_EQ(Field(c.Name)->DataSize(), c.DataSize);
    EXPECT_EQ(Field(c.Name)->DataSet(), &Data);
  }
  EXPECT_EQ(Field("S")->Size(), 5);
  EXPECT_EQ(Field("I")->FieldNo(), 2);
}

TEST_F(DataFieldValues, NullFieldsReadAsEmptyValues) {
  EXPECT_TRUE(Field("I")->IsNull());
  // Reading a null field gives 0, an empty string or false rather than raising.
  EXPECT_TRUE(Field("I")->Value().IsNull());
  EXPECT_EQ(Field("I")->AsInteger(), 0);
  EXPECT_EQ(Field("F")->AsFloat(), 0.0);
  EXPECT_EQ(Field("S")->AsString(), "");
  EXPECT_FALSE(Field("B")->AsBoolean());
  Field("I")->SetAsInteger(7);
  // Both assigning Null and calling Clear return a field to null.
  Field("I")->SetValue(Null());
  EXPECT_TRUE(Field("I")->IsNull());
  Field("S")->SetAsString("x");
  Field("S")->Clear();
  EXPECT_TRUE(Field("S")->IsNull());
}

TEST_F(DataFieldValues, ValuesConvertBetweenTypes) {
  // Fixes the decimal separator so that texts such as 1.25 parse and print the same on any
  // machine.
  FormatSettingsOverride invariant(InvariantFormatSettings());
  Field("I")->SetAsString("42");
  EXPECT_EQ(Field("I")->AsFloat(), 42.0);
  EXPECT_EQ(Field("I")->Value(), Variant(42));
  Field("I")->SetAsFloat(2.5);
  EXPECT_EQ(Field("I")->AsInteger(), 2) << "halves round to even";
  Field("F")->SetAsString("1.25");
  EXPECT_EQ(Field("F")->AsString(), "1.25");
  // Reading 1.25 as an integer gives 1.
  EXPECT_EQ(Field("F")->AsInteger(), 1);
  Field("S")->SetAsInteger(123);
  EXPECT_EQ(Field("S")->AsInteger(), 123);
  Field("B")->SetAsString("true");
  // A boolean read back as text is canonical, so true becomes True.
  EXPECT_EQ(Field("B")->AsString(), "True");
  Field("D")->SetAsDateTime(EncodeDateTime(2024, 3, 1, 10, 30, 0, 0));
  EXPECT_EQ(Field("D")->AsDateTime(), EncodeDate(2024, 3, 1)) << "a date field keeps only the day";
  Field("DT")->SetAsString(DateTimeToStr(EncodeDateTime(2024, 3, 1, 10, 30, 0, 0)));
  EXPECT_EQ(Field("DT")->AsDateTime(), EncodeDateTime(2024, 3, 1, 10, 30, 0, 0));
  double raw = 0;
  Field("DT")->GetData(&raw);
  // The record store keeps a date-time as milliseconds, so GetData yields DateTimeToMSecs of the
  // value.
  EXPECT_EQ(raw, DateTimeToMSecs(EncodeDateTime(2024, 3, 1, 10, 30, 0, 0))) << "the record store's form";
  Field("L")->SetValue(Variant(static_cast<long long>(1) << 40));
  EXPECT_EQ(Field("L")->AsLargeInt(), static_cast<std::int64_t>(1) << 40);
  // 2 to the 40 does not fit a 32-bit integer. Only the first eight characters of the message are
  // compared.
  EXPECT_EQ(MessageOf<EConvertError>([&] { return Field("L")->AsInteger(); }).substr(0, 8), "Overflow");
}

TEST_F(DataFieldValues, TextThatIsNoNumberIsAConversionError) {
  EXPECT_EQ(MessageOf<EConvertError>([&] { Field("I")->SetAsString("abc"); }),
            "'abc' is not a valid integer value");
  Field("S")->SetAsString("abc");
  EXPECT_EQ(MessageOf<EConvertError>([&] { return Field("S")->AsInteger(); }),
            "'abc' is not a valid integer value");
  // A boolean has no DateTime form, which is a database error rather than a conversion error.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { return Field("B")->AsDateTime(); }),
            "Cannot access field 'B' as type DateTime");
}

TEST_F(DataFieldValues, AssignmentsOutsideTheRangeAreRefused) {
  auto* integer = static_cast<TIntegerField*>(Field("I"));
  integer->SetMinValue(-99);
  integer->SetMaxValue(99);
  auto* number = static_cast<TFloatField*>(Field("F"));
  number->SetMinValue(0);
  number->SetMaxValue(1.5);
  struct Case {
    const char* Field;
    const char* Text;
    const char* Message;
  };
  FormatSettingsOverride invariant(InvariantFormatSettings());
  for (Case c :
       {Case{"I", "100", "100 is not a valid value for field 'I'. The allowed range is -99 to 99"},
        Case{"SI", "40000",
             "40000 is not a valid value for field 'SI'. The allowed range is -32768 to 32767"},
        Case{"W", "-1", "-1 is not a valid value for field 'W'. The allowed range is 0 to 65535"},
        Case{"F", "1.75", "1.75 is not a valid value for field 'F'. The allowed range is 0 to 1.5"}}) {
    SCOPED_TRACE(c.Field);
    EXPECT_EQ(MessageOf<EDatabaseError>([&] { Field(c.Field)->SetAsString(c.Text); }), c.Message);
    EXPECT_TRUE(Field(c.Field)->IsNull()) << "nothing was stored";
  }
  // The bounds themselves are accepted, so the range is inclusive.
  integer->SetAsInteger(-99);
  number->SetAsFloat(1.5);
  EXPECT_EQ(integer->AsInteger(), -99);
}

TEST_F(DataFieldValues, LongTextIsCutWithoutSplittingACharacter) {
  struct Case {
    const char* Value;
    const char* Stored;
  };
  // "ç" and "ã" take two bytes each; the field holds five bytes.
  for (Case c :
       {Case{"abcdefg", "abcde"}, Case{"açãoz", "açã"}, Case{"abcdç", "abcd"}, Case{"ação", "açã"}}) {
    SCOPED_TRACE(c.Value);
    Field("S")->SetAsString(c.Value);
    EXPECT_EQ(Field("S")->AsString(), c.Stored);
  }
}

TEST_F(DataFieldValues, TextEventsAndValidationSeeTheField) {
  TField* text = Field("S");
  std::string validated;
  text->OnValidate = [&](TField* sender) { validated = sender->FieldName(); };
  int changes = 0;
  text->OnChange = [&](TField*) { ++changes; };
  text->OnGetText = [](TField* sender, std::string& value, bool display) {
    value = (display ? "<" : "") + sender->AsString();
  };
  // SetText validates once and signals one change.
  text->SetText("ab");
  EXPECT_EQ(validated, "S");
  EXPECT_EQ(changes, 1);
  // OnGetText gets display true for DisplayText and false for Text, hence the angle bracket only
  // here.
  EXPECT_EQ(text->DisplayText(), "<ab");
  EXPECT_EQ(text->Text(), "ab");
  text->SetDisplayLabel("Sigla");
  // DisplayName returns the label once one is set.
  EXPECT_EQ(text->DisplayName(), "Sigla");
}

TEST(FieldDefs, DefinitionsNumberThemselvesAndFindByName) {
  TFieldDefs defs(nullptr);
  // The fourth argument marks the definition as required.
  defs.Add("ID", ftInteger, 0, true);
  TFieldDef* name = defs.Add("NAME", ftString, 30);
  EXPECT_EQ(name->FieldNo(), 2);
  EXPECT_TRUE(defs[0]->Required());
  // Find ignores case, and IndexOf returns -1 for a missing name where Find raises.
  EXPECT_EQ(defs.Find("name"), name);
  EXPECT_EQ(defs.IndexOf("AGE"), -1);
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { defs.Find("AGE"); }), "Field 'AGE' not found");
  defs.Clear();
  EXPECT_EQ(defs.Count(), 0);
}

namespace {

// A dataset whose one column is an object with a nested object and an array.
class ObjectDataSet : public VectorDataSet {
protected:
  void InternalInitFieldDefs() override {
    VectorDataSet::InternalInitFieldDefs();
    // The last argument gives each definition its field number. ADDR takes 2 after the column ID,
    // and its children go on from 3 to 6.
    TFieldDef* address = FieldDefs().Add("ADDR", ftADT, 0, false, 2);
    address->ChildDefs().Add("STREET", ftString, 20, false, 3);
    TFieldDef* phones = address->ChildDefs().Add("PHONES", ftArray, 0, false, 4);
    phones->ChildDefs().Add("1", ftString, 10, false, 5);
    phones->ChildDefs().Add("2", ftString, 10, false, 6);
  }
};

} // namespace

TEST(FieldDefs, ChildDefinitionsBecomeChildFields) {
  ObjectDataSet data;
  data.AddColumn("ID", ftInteger);
  data.Open();

  // Only top-level fields count, so two: ID and ADDR.
  ASSERT_EQ(data.FieldCount(), 2);
  auto* address = dynamic_cast<TADTField*>(data.FieldByName("ADDR"));
  ASSERT_NE(address, nullptr);
  ASSERT_EQ(address->FieldCount(), 2);
  EXPECT_EQ(address->Fields()[0]->FullName(), "ADDR.STREET");
  EXPECT_EQ(address->Fields()[0]->Size(), 20);
  auto* phones = dynamic_cast<TArrayField*>(address->Fields()[1]);
  ASSERT_NE(phones, nullptr);
  // Array elements are named with a bracketed index after the parent's full name.
  EXPECT_EQ(phones->Fields()[1]->FullName(), "ADDR.PHONES[2]");
  // FieldByName resolves a nested path without regard to case.
  EXPECT_EQ(data.FieldByName("addr.phones[2]"), phones->Fields()[1]);
  EXPECT_EQ(phones->Fields()[1]->FieldNo(), 6);
  EXPECT_EQ(phones->Fields()[1]->ParentField(), phones);
  EXPECT_EQ(data.FieldDefs()[1]->ChildDefs()[1]->ParentDef(), data.FieldDefs()[1]);
  data.Close();
  // Closing frees the default fields, so none remain.
  EXPECT_EQ(data.FieldCount(), 0);
}

TEST(FieldDefs, AClosedDatasetUpdatesItsDefinitionsWithoutOpening) {
  VectorDataSet data;
  data.AddColumn("ID", ftInteger);
  EXPECT_FALSE(data.FieldDefs().Updated());
  data.FieldDefs().Update();
  EXPECT_TRUE(data.FieldDefs().Updated());
  EXPECT_EQ(data.FieldDefs().Count(), 1);
  EXPECT_FALSE(data.Active());
  data.AddColumn("NAME", ftString, 5);
  data.FieldDefs().Update();
  // Update does nothing while the definitions are marked updated, even though a column was added.
  EXPECT_EQ(data.FieldDefs().Count(), 1) << "still marked up to date";
  data.FieldDefs().SetUpdated(false);
  data.FieldDefs().Update();
  EXPECT_EQ(data.FieldDefs().Count(), 2);
}

TEST(Fields, PersistentFieldsLeaveTheirDatasetWhenDestroyed) {
  TComponent owner(nullptr);
  VectorDataSet data;
  data.AddColumn("ID", ftInteger);
  auto* id = new TIntegerField(&owner);
  id->SetFieldName("ID");
  // SetDataSet adds the field to the dataset, although another component owns it.
  id->SetDataSet(&data);
  EXPECT_EQ(data.FindField("id"), id);
  delete id;
  // Deleting the field removes it from the dataset's list.
  EXPECT_EQ(data.FieldCount(), 0);

  auto* again = new TIntegerField(&owner);
  again->SetFieldName("ID");
  again->SetDataSet(&data);
  data.Open();
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { again->SetDataSet(nullptr); }),
            "Cannot perform this operation on an open dataset");
  auto* stray = new TIntegerField(&owner);
  stray->SetFieldName("AGE");
  data.Close();
  stray->SetDataSet(&data);
  // A persistent field with no matching column makes Open fail and leaves the dataset closed.
  EXPECT_EQ(MessageOf<EDatabaseError>([&] { data.Open(); }), "Field 'AGE' not found");
  EXPECT_FALSE(data.Active());
}

TEST(Fields, APersistentFieldOfAnotherTypeThanItsColumnIsRefusedAtOpen) {
  struct Case {
    TFieldType Column;
    std::function<TField*(TComponent*)> Make;
    const char* Message; // empty: the field is bound
  };
  const Case cases[] = {
      {ftInteger, [](TComponent* o) { return new TFloatField(o); },
       "Type mismatch for field 'V', expecting: Float actual: Integer"},
      {ftFloat, [](TComponent* o) { return new TIntegerField(o); },
       "Type mismatch for field 'V', expecting: Integer actual: Float"},
      {ftDateTime, [](TComponent* o) { return new TStringField(o); },
       "Type mismatch for field 'V', expecting: String actual: DateTime"},
      {ftFloat, [](TComponent* o) { return new TFloatField(o); }, ""},
      {ftFixedChar, [](TComponent* o) { return new TStringField(o); }, ""},
      {ftMemo, [](TComponent* o) { return new TBlobField(o); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    TComponent owner(nullptr);
    VectorDataSet data;
    // A fixed-char column needs a size, here 4.
    data.AddColumn("V", c.Column, c.Column == ftFixedChar ? 4 : 0);
    TField* field = c.Make(&owner);
    field->SetFieldName("V");
    field->SetDataSet(&data);
    // An empty message marks a case that must bind. ftFixedChar takes a TStringField and ftMemo a
    // TBlobField.
    if (*c.Message) {
      EXPECT_EQ(MessageOf<EDatabaseError>([&] { data.Open(); }), c.Message);
      EXPECT_FALSE(data.Active());
    } else {
      data.Open();
      EXPECT_EQ(field->FieldNo(), 1);
    }
  }
}

TEST(Fields, ATemporaryObjectFieldReadsItsColumnWithoutJoiningTheDataset) {
  VectorDataSet data;
  data.AddColumn("ID", ftInteger);
  data.AddRow({1});
  data.Open();
  {
    // The temporary field reads column ID, numbered 1, under the type given here, without being
    // added to the dataset's fields.
    std::unique_ptr<TObjectField> temporary = TObjectField::CreateTemporary(&data, ftArray, "ID", 1);
    EXPECT_EQ(temporary->DataType(), ftArray);
    EXPECT_FALSE(temporary->IsNull());
    EXPECT_EQ(data.FieldCount(), 1);
  }
  // Destroying the temporary field leaves the dataset's own ID field intact.
  EXPECT_EQ(data.FieldByName("ID")->AsInteger(), 1);
}
