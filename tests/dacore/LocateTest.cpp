/*
 * Tests Locate and Lookup on memory datasets built over custom record stores. TPeople wraps a
 * TPeopleStore, and the Locate fixture appends five people whose IDs equal their record numbers,
 * then leaves the cursor on the last one. The tests check which record is found under each option
 * and key type, the scroll events fired, posting of a pending edit, searching within a filter,
 * rejected keys, and Lookup leaving the cursor and the active record's calculated values
 * unchanged. TWordsStore and TShiftedStore check that keys are compared against the field values
 * as the store reads them or as GetRecord produces them.
 */
#include "dataaccess/core/MemDS.h"
#include "framework/base/DateTime.h"
#include "framework/base/NumberText.h"
#include "tests/dacore/LooseRecords.h"
#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class TPeopleStore : public TMemData {
public:
  void InternalInitFields() override {
    AddTestField(Fields(), "NAME", dtString, 21);
    AddTestField(Fields(), "ID", dtInteger, 4);
    AddTestField(Fields(), "PRICE", dtFloat, 8);
    AddTestField(Fields(), "BORN", dtDate, 8);
    AddTestField(Fields(), "BIG", dtLargeint, 8);
    // The blob field stores a pointer in the record, so it cannot be compared with text or number
    // keys, as RefusesKeys shows.
    AddTestField(Fields(), "DOC", dtBlob, sizeof(TBlob*));
  }
};

class TPeople : public TMemDataSet {
public:
  // The dataset takes ownership of the store through a unique_ptr.
  TPeople() : TMemDataSet(nullptr) { SetIRecordSet(std::make_unique<TPeopleStore>()); }
};

const TDateTime Day2020 = EncodeDate(2020, 1, 1);
const TDateTime Day2021 = EncodeDate(2021, 6, 15);
const TDateTime Day2022 = EncodeDate(2022, 2, 2);

// NAME, ID, PRICE, BORN, BIG. "Abbey" comes before "abacus", so that ignoring
// case changes which record is found first.
void AddPeople(TDataSet& People) {
  // Trailing values left out of a list stay null, so BIG is set only for "abacus". PRICE is null
  // for "abc", and NAME and BORN are null for ID 4.
  People.AppendRecord({"Abbey", 1, 2.25, Day2021});
  People.AppendRecord({"abacus", 2, 1.5, Day2020, 5000000000LL});
  People.AppendRecord({"abc", 3, Null(), Day2020});
  People.AppendRecord({Null(), 4, 3.0, Null()});
  People.AppendRecord({"zeta", 5, 1.5, Day2022});
}

int CurrentId(TDataSet& DataSet) {
  return DataSet.FieldByName("ID")->AsInteger();
}

class Locate : public testing::Test {
protected:
  void SetUp() override {
    People.Open();
    AddPeople(People);
    // Leaves the cursor on ID 5, so a failed search can be recognised by the cursor still resting
    // there.
    People.Last();
  }

  TPeople People;
};

struct LocateCase {
  const char* KeyFields;
  Variant KeyValues;
  TLocateOptions Options;
  int FoundId; // 0: nothing found
};

TEST_F(Locate, FindsTheFirstRecordWhoseKeysMatch) {
  // "ab" with loPartialKey finds "abacus" (ID 2) because "Abbey" differs in case; with
  // loCaseInsensitive added, "Abbey" (ID 1) comes first. Without loPartialKey, "ab" matches
  // nothing. Null finds a null field, and so does Unassigned.
  const LocateCase Cases[] = {
      {"NAME", "ab", loPartialKey, 2},
      {"NAME", "ab", loPartialKey | loCaseInsensitive, 1},
      {"NAME", "ab", 0, 0},
      {"NAME", "abcd", loPartialKey, 0},
      {"NAME", "abc", 0, 3},
      {"NAME", "ABC", 0, 0},
      {"NAME", "ABC", loCaseInsensitive, 3},
      {"NAME", Null(), 0, 4},
      {"NAME", Unassigned(), loPartialKey, 4},
      {"PRICE", Null(), 0, 3},
      {"ID", 3, 0, 3},
      {"ID", "3", 0, 3},
      {"ID", 9, 0, 0},
      {"PRICE", 1.5, 0, 2},
      {"PRICE", FloatToStr(2.25), 0, 1},
      {"BORN", Day2020, 0, 2},
      {"BORN", DateTimeToStr(Day2021), 0, 1},
      {"BIG", 5000000000LL, 0, 2},
      {"NAME;BORN", VarArrayOf({"abc", Day2020}), 0, 3},
      {"NAME;BORN", VarArrayOf({"abc", Day2021}), 0, 0},
      {" ID ; NAME", VarArrayOf({1, "Abbey"}), 0, 1},
      {"NAME;PRICE", VarArrayOf({"abc", Null()}), 0, 3},
      {"NAME;PRICE", VarArrayOf({"abacus", Null()}), 0, 0},
  };
  // Going back to Last before each case makes an unfound key mean the cursor stays on ID 5.
  for (const LocateCase& Case : Cases) {
    People.Last();
    SCOPED_TRACE(testing::Message() << Case.KeyFields << " = " << Case.KeyValues << ", options "
                                    << Case.Options);
    EXPECT_EQ(People.Locate(Case.KeyFields, Case.KeyValues, Case.Options), Case.FoundId != 0);
    EXPECT_EQ(CurrentId(People), Case.FoundId != 0 ? Case.FoundId : 5);
    // Holds because the IDs 1 to 5 were appended in record order.
    EXPECT_EQ(People.RecNo(), CurrentId(People));
  }
}

TEST_F(Locate, ScrollsOnlyWhenItFindsAndLeavesTheCursorOnTheRecordFound) {
  std::vector<std::string> Events;
  People.BeforeScroll = [&](TDataSet*) { Events.push_back("BeforeScroll"); };
  People.AfterScroll = [&](TDataSet*) { Events.push_back("AfterScroll"); };

  // A failed search still fires BeforeScroll but never AfterScroll, and Prior from ID 5 reaches ID
  // 4, which confirms the cursor did not move.
  EXPECT_FALSE(People.Locate("NAME", "nobody", 0));
  EXPECT_EQ(Events, std::vector<std::string>{"BeforeScroll"});
  People.Prior();
  EXPECT_EQ(CurrentId(People), 4) << "the cursor stayed where the search began";

  Events.clear();
  EXPECT_TRUE(People.Locate("NAME", "abacus", 0));
  EXPECT_EQ(Events, (std::vector<std::string>{"BeforeScroll", "AfterScroll"}));
  // Next to ID 3 and two Priors back to ID 1 confirm the dataset is really positioned on ID 2, not
  // just showing its values.
  People.Next();
  EXPECT_EQ(CurrentId(People), 3);
  People.Prior();
  People.Prior();
  EXPECT_EQ(CurrentId(People), 1);
}

TEST_F(Locate, PostsAPendingEditBeforeSearching) {
  // The edit renames the last record (ID 5). Locate posts it first, so the new name is already
  // searchable and the state returns to browse.
  People.Edit();
  People.FieldByName("NAME")->SetAsString("zed");
  EXPECT_TRUE(People.Locate("NAME", "zed", 0));
  EXPECT_EQ(People.State(), dsBrowse);
  EXPECT_EQ(CurrentId(People), 5);
}

TEST_F(Locate, SearchesOnlyTheRecordsTheFilterShows) {
  People.SetFilter("ID > 2");
  People.SetFiltered(true);
  // "Abbey" has ID 1 and is hidden. PRICE 1.5 belongs first to "abacus" (ID 2), which is also
  // hidden, so ID 5 is found.
  EXPECT_FALSE(People.Locate("NAME", "Abbey", 0));
  EXPECT_TRUE(People.Locate("PRICE", 1.5, 0));
  EXPECT_EQ(CurrentId(People), 5);
}

TEST_F(Locate, RefusesKeysItCannotCompareAndKeepsThePosition) {
  struct BadKey {
    const char* KeyFields;
    Variant KeyValues;
    std::string Message;
  };
  const BadKey Cases[] = {
      {"DOC", "x", "Field 'DOC' cannot be searched by a value of type String"},
      {"NAME", 5, "Field 'NAME' cannot be searched by a value of type Integer"},
      {"DOC", 1, "Field 'DOC' cannot be searched by a value of type Integer"},
      {"NOSUCH", 1, "Filed NOSUCH not found"},
  };
  // Moves to ID 4. Each rejected key must leave the cursor there, and the final Next to ID 5 shows
  // the position is still consistent.
  People.Prior();
  for (const BadKey& Case : Cases) {
    SCOPED_TRACE(Case.KeyFields);
    EXPECT_EQ(MessageOf<Exception>([&] { People.Locate(Case.KeyFields, Case.KeyValues, 0); }), Case.Message);
    EXPECT_EQ(CurrentId(People), 4);
  }
  People.Next();
  EXPECT_EQ(CurrentId(People), 5);
}

TEST(LocateEmpty, AnEmptyDatasetFindsNothing) {
  TPeople People;
  People.Open();
  EXPECT_FALSE(People.Locate("NAME", Null(), 0));
  EXPECT_TRUE(VarIsNull(People.Lookup("ID", 1, "NAME")));
  EXPECT_TRUE(People.IsEmpty());
}

TEST_F(Locate, LookupGivesTheResultFieldsAndLeavesTheCurrentRecordAlone) {
  People.First();
  People.Next(); // on "abacus"
  EXPECT_EQ(People.Lookup("ID", 3, "NAME"), Variant("abc"));
  EXPECT_EQ(People.Lookup("NAME", "zeta", "ID;PRICE"), VarArrayOf({5, 1.5}));
  EXPECT_TRUE(VarIsNull(People.Lookup("NAME", "ab", "ID"))) << "no partial keys";
  EXPECT_TRUE(VarIsNull(People.Lookup("NAME", "ABC", "ID"))) << "case counts";
  EXPECT_TRUE(VarIsNull(People.Lookup("ID", 4, "NAME"))) << "the value itself is null";

  EXPECT_EQ(People.State(), dsBrowse);
  EXPECT_EQ(CurrentId(People), 2);
  People.Next();
  EXPECT_EQ(CurrentId(People), 3) << "the cursor is still on the current record";
}

TEST(LocateLookup, ComputesTheCalculatedFieldsOfTheRecordFound) {
  TComponent Owner(nullptr);
  TPeople People;
  // The fields are defined before Open, so the dataset uses these three fields and calculates
  // TWICE in OnCalcFields.
  auto* Name = new TStringField(&Owner);
  Name->SetFieldName("NAME");
  Name->SetSize(20);
  Name->SetDataSet(&People);
  auto* Id = new TIntegerField(&Owner);
  Id->SetFieldName("ID");
  Id->SetDataSet(&People);
  auto* Twice = new TIntegerField(&Owner);
  Twice->SetFieldName("TWICE");
  Twice->SetFieldKind(fkCalculated);
  Twice->SetDataSet(&People);
  People.OnCalcFields = [&](TDataSet*) { Twice->SetAsInteger(Id->AsInteger() * 2); };
  People.Open();
  People.AppendRecord({"one", 1});
  People.AppendRecord({"two", 2});
  People.AppendRecord({"three", 3});
  People.First();

  // TWICE is computed for the record found (3 times 2 = 6), while the active first record keeps
  // its own value of 2.
  EXPECT_EQ(People.Lookup("NAME", "three", "TWICE;NAME"), VarArrayOf({6, "three"}));
  EXPECT_EQ(Twice->AsInteger(), 2) << "the active record keeps its own calculated values";
  EXPECT_EQ(People.State(), dsBrowse);
}

// Keys compared where the record holds them: text with accents, fixed-length
// text read without its trailing blanks, and numbers by their width and sign.
class TWordsStore : public TMemData {
public:
  // With TrimFixedChar set, the fixed-length CODE is compared without its trailing blanks: "AB   "
  // matches "AB" but not "AB ".
  TWordsStore() { TrimFixedChar = true; }
  void InternalInitFields() override {
    AddTestField(Fields(), "NAME", dtString, 31);
    AddTestField(Fields(), "CODE", dtString, 6)->Fixed = true;
    AddTestField(Fields(), "S", dtSmallint, 2);
    AddTestField(Fields(), "W", dtWord, 2);
  }
};

class TWords : public TMemDataSet {
public:
  TWords() : TMemDataSet(nullptr) { SetIRecordSet(std::make_unique<TWordsStore>()); }
};

TEST(LocateInPlace, ComparesTextAndNumbersAsTheFieldsReadThem) {
  TWords Words;
  Words.Open();
  // NAME, CODE, S, W
  Words.AppendRecord({"\u00E9cole", "ABC  ", -2, 65535});
  // Record 3 leaves S null so that a null key can be tested; record 1 puts extreme values into S
  // and W.
  Words.AppendRecord({"\u00C9COLE normale", "AB   ", 2, 1});
  Words.AppendRecord({"Ecole", "AB", Null(), 2});
  // Case-insensitive search folds the accented capital onto the lower-case accented letter, so
  // record 1 matches. S 65534 does not find the smallint -2, and W -1 does not find the word
  // 65535, because each value is compared as its field's type reads it.
  const LocateCase Cases[] = {
      {"NAME", "\u00C9COLE", loCaseInsensitive, 1},
      {"NAME", "\u00C9COLE N", loCaseInsensitive | loPartialKey, 2},
      {"NAME", "\u00C9COLE", loPartialKey, 2},
      {"NAME", "\u00E9c", loPartialKey, 1},
      {"NAME", "ECOLE", loCaseInsensitive, 3},
      {"NAME", "\u00C9cole", 0, 0},
      {"CODE", "AB", 0, 2},
      {"CODE", "ABC", 0, 1},
      {"CODE", "AB ", 0, 0},
      {"CODE", "ab", loCaseInsensitive, 2},
      {"S", -2, 0, 1},
      {"S", 65534, 0, 0},
      {"S", "-2", 0, 1},
      {"S", Null(), 0, 3},
      {"W", 65535, 0, 1},
      {"W", -1, 0, 0},
      {"W;S", VarArrayOf({2, Null()}), 0, 3},
  };
  for (const LocateCase& Case : Cases) {
    Words.First();
    SCOPED_TRACE(testing::Message() << Case.KeyFields << " = " << Case.KeyValues << ", options "
                                    << Case.Options);
    EXPECT_EQ(Words.Locate(Case.KeyFields, Case.KeyValues, Case.Options), Case.FoundId != 0);
    // RecNo is checked only when a record is found; an unfound key only has to return false.
    if (Case.FoundId != 0) {
      EXPECT_EQ(Words.RecNo(), Case.FoundId);
    }
  }
}

// A store that makes its records instead of copying its items: the search must
// compare what GetRecord hands out, here the stored ID plus 100.
class TShiftedStore : public TPeopleStore {
public:
  void GetRecord(void* RecBuf) override {
    // Writes nothing when there is no current item, the cursor is past either end, or the buffer
    // is null.
    if (GetBOF() || GetEOF() || !FCurrentItem || !RecBuf) return;
    FBlockManager->GetRecord(FCurrentItem, RecBuf);
    const TFieldDesc& Id = *FieldByName("ID");
    std::int32_t Value;
    // memcpy copies the 32-bit ID at its field offset without assuming the buffer is aligned for
    // an int32_t.
    std::memcpy(&Value, static_cast<char*>(RecBuf) + Id.Offset, sizeof Value);
    Value += 100;
    std::memcpy(static_cast<char*>(RecBuf) + Id.Offset, &Value, sizeof Value);
  }
};

class TShifted : public TMemDataSet {
public:
  TShifted() : TMemDataSet(nullptr) { SetIRecordSet(std::make_unique<TShiftedStore>()); }
};

TEST(LocateInPlace, ComparesTheRecordsAStoreMakes) {
  TShifted Shifted;
  Shifted.Open();
  for (int Id = 1; Id <= 3; ++Id)
    Shifted.AppendRecord({"x", Id});
  Shifted.First();
  // Stored ID 3 is read back as 103, so searching for 3 fails, while 103 finds record 3 and Lookup
  // returns 102 for the second record.
  EXPECT_FALSE(Shifted.Locate("ID", 3, 0));
  EXPECT_TRUE(Shifted.Locate("ID", 103, 0));
  EXPECT_EQ(Shifted.RecNo(), 3);
  EXPECT_EQ(Shifted.Lookup("ID", 102, "ID"), Variant(102));
}

} // namespace
