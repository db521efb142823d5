// Where attributes and their indicators lie in an object instance: the one
// layout the Oracle layer and the emulator both read.

#include "dataaccess/oracle/OciObjectLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using K = TObjectAttrKind;

struct TLayoutCase {
  const char* Name;
  std::vector<TObjectAttrShape> Shapes;
  std::vector<TObjectAttrLayout> Expected; // DataSize, Offset, IndicatorOffset
  std::uint32_t DataSize;
  std::uint32_t IndicatorSize;
};

const TLayoutCase LayoutCases[] = {
    {"no attributes", {}, {}, 0, 2},
    // NAME VARCHAR2(30), PRICE NUMBER(10,2), QTY NUMBER(5), CREATED DATE: the
    // numbers pack, the date is aligned past them.
    {"string, numbers, date",
     {{K::String}, {K::Number}, {K::Number}, {K::Date}},
     {{8, 0, 2}, {22, 8, 4}, {22, 30, 6}, {8, 56, 8}},
     64,
     10},
    {"embedded object after a number: inline, aligned, its indicators inline",
     {{K::Number}, {K::Object, 64, 10}, {K::Number}},
     {{22, 0, 2}, {64, 24, 4}, {22, 88, 14}},
     110,
     16},
    {"REF and collection after numbers",
     {{K::Number}, {K::Ref}, {K::Number}, {K::Collection}},
     {{22, 0, 2}, {8, 24, 4}, {22, 32, 6}, {8, 56, 8}},
     64,
     10},
    {"LOB locators are pointer slots",
     {{K::Number}, {K::Clob}, {K::Blob}},
     {{22, 0, 2}, {8, 24, 4}, {8, 32, 6}},
     40,
     8},
};

TEST(ObjectLayout, AttributesLieWhereBothSidesExpectThem) {
  for (const TLayoutCase& c : LayoutCases) {
    SCOPED_TRACE(c.Name);
    const TObjectLayout layout = ObjectLayout(c.Shapes);
    ASSERT_EQ(layout.Attributes.size(), c.Expected.size());
    for (std::size_t i = 0; i < c.Expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(layout.Attributes[i].DataSize, c.Expected[i].DataSize);
      EXPECT_EQ(layout.Attributes[i].Offset, c.Expected[i].Offset);
      EXPECT_EQ(layout.Attributes[i].IndicatorOffset, c.Expected[i].IndicatorOffset);
    }
    EXPECT_EQ(layout.DataSize, c.DataSize);
    EXPECT_EQ(layout.IndicatorSize, c.IndicatorSize);
  }
}

} // namespace
