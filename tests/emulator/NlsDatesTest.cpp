// Date format models both ways, in both languages the server knows.

#include "oci-emulator/sql/NlsDates.h"
#include "oci-emulator/server/Errors.h"

#include <gtest/gtest.h>

namespace {

// Most cases here run in this language, and ErrorOf always parses in it.
constexpr TDateLanguage Portuguese = TDateLanguage::BrazilianPortuguese;
constexpr TDateLanguage American = TDateLanguage::American;

// Runs ParseDate only for what it throws: 0 when the text parses, otherwise the error number the
// EOciError carries. This lets one table hold both successes and failures in one column.
int ErrorOf(const std::string& text, const std::string& model) {
  try {
    ParseDate(text, model, Portuguese);
    return 0;
  } catch (const EOciError& e) {
    return e.Number();
  }
}

} // namespace

// Each case formats a fixed date through a model in one language and must match exactly, blanks
// included. The case of a word in the model sets the case of the output, as Month, MONTH and month
// show. Without FM, names are padded with blanks to a fixed width, as "Maio     " shows.
TEST(NlsDates, FormatsFollowTheModel) {
  struct TCase {
    TDateParts Date;
    const char* Model;
    TDateLanguage Language;
    const char* Text;
  };
  // Hour 0 under HH writes as 12 AM. In the third case a lowercase am marker writes pm for hour
  // 23, and in lowercase.
  const TCase cases[] = {
      {{2024, 3, 5, 0, 7, 9}, "DD/MM/YYYY HH:MI:SS AM", Portuguese, "05/03/2024 12:07:09 AM"},
      {{2024, 3, 5, 12, 0, 0}, "HH12 PM HH24", Portuguese, "12 PM 12"},
      {{2024, 3, 5, 23, 0, 0}, "hh am", Portuguese, "11 pm"},
      {{2024, 5, 1, 0, 0, 0},
       "Month|MONTH|month|Mon|MON",
       Portuguese,
       "Maio     |MAIO     |maio     |Mai|MAI"},
      // FM switches fill mode on and off again.
      {{2024, 5, 1, 0, 0, 0}, "FMMonth|FMDD|FMMM", American, "May|01|5"},
      {{2024, 9, 1, 0, 0, 0}, "Day|Dy|D", Portuguese, "Domingo      |Dom|1"},
      {{2024, 9, 4, 0, 0, 0}, "DAY", American, "WEDNESDAY"},
      {{1999, 12, 31, 0, 0, 0}, "YY RR RRRR", Portuguese, "99 99 1999"},
      {{2024, 1, 2, 0, 0, 0}, "DD \"de\" FMMonth \"de\" YYYY", Portuguese, "02 de Janeiro de 2024"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FormatDate(c.Date, c.Model, c.Language), c.Text) << c.Model;
}

// Text may use other separators, drop leading zeros and leave out trailing fields, which read as
// 0. A field out of range, a stray character or an unknown model element throws.
TEST(NlsDates, ReadingIsLenientButChecksTheFields) {
  struct TCase {
    const char* Text;
    const char* Model;
    // With nullptr only the error code is checked. The "12:30 AM" row expects 0 and no stored
    // text; its hour is checked after the loop.
    const char* Stored; // nullptr: see Error
    int Error;
  };
  const TCase cases[] = {
      {"05/03/2024", "DD/MM/YYYY", "2024-03-05 00:00:00", 0},
      {"5-3-2024", "DD/MM/YYYY", "2024-03-05 00:00:00", 0},
      {"05/03/2024 14:07", "DD/MM/YYYY HH24:MI:SS", "2024-03-05 14:07:00", 0},
      {"05-mar-24", "DD-MON-RR", "2024-03-05 00:00:00", 0},
      {"05-março-99", "DD-MONTH-RR", "1999-03-05 00:00:00", 0},
      // RR in the first half of a century: 00 to 49 are this century's, 50 to 99 the last one's.
      {"05-mar-49", "DD-MON-RR", "2049-03-05 00:00:00", 0},
      {"05-mar-50", "DD-MON-RR", "1950-03-05 00:00:00", 0},
      {"12:30 AM", "HH:MI AM", nullptr, 0},
      {"01/13/2024", "DD/MM/YYYY", nullptr, 1843},
      {"30/02/2024", "DD/MM/YYYY", nullptr, 1839},
      {"05/03/2024 25:00", "DD/MM/YYYY HH24:MI", nullptr, 1850},
      {"13:00 PM", "HH:MI PM", nullptr, 1849},
      {"05/03/2024 x", "DD/MM/YYYY", nullptr, 1830},
      {"xx/03/2024", "DD/MM/YYYY", nullptr, 1858},
      {"05/03/2024", "DD/QQ/YYYY", nullptr, 1821},
  };
  // A case is parsed twice: once through ErrorOf for its error number, and again for the stored
  // text when one is given.
  for (const TCase& c : cases) {
    EXPECT_EQ(ErrorOf(c.Text, c.Model), c.Error) << c.Text;
    if (c.Stored != nullptr) {
      EXPECT_EQ(StoredDateText(ParseDate(c.Text, c.Model, Portuguese)), c.Stored) << c.Text;
    }
  }
  // The text's marker decides the meridian, not the model's: "12:30 PM" against "HH:MI AM" gives
  // hour 12, while 12 AM gives hour 0.
  EXPECT_EQ(ParseDate("12:30 AM", "HH:MI AM", Portuguese).Hour, 0);
  EXPECT_EQ(ParseDate("12:30 PM", "HH:MI AM", Portuguese).Hour, 12);
  // DatePartsFromStored refuses 30 February but takes the leap day 2024-02-29 along with its time.
  TDateParts parts;
  EXPECT_FALSE(DatePartsFromStored("2024-02-30", parts));
  EXPECT_TRUE(DatePartsFromStored("2024-02-29 23:59:59", parts));
}
