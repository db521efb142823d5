/*
 * Tests TList<std::string> through its public calls: ListOf builds a list with Add, and ItemsOf
 * copies it through begin/end into a vector so that results compare as plain vectors. The tests
 * cover Move and Exchange reordering, Remove returning the index of the first match, and the
 * EListError raised for indexes outside the list.
 */
#include "framework/base/Lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> ItemsOf(const TList<std::string>& list) {
  return {list.begin(), list.end()};
}

TList<std::string> ListOf(std::initializer_list<const char*> items) {
  TList<std::string> list;
  for (const char* item : items)
    list.Add(item);
  return list;
}

TEST(List, MoveAndExchangeReorder) {
  // Move(a, b) takes the item out of a and puts it at b, so Move(0, 2) on a, b, c gives b, c, a.
  // Exchange only swaps the two items, giving c, b, a. Equal indexes leave the list unchanged.
  struct Case {
    bool exchange;
    int a, b;
    std::vector<std::string> expected;
  } cases[] = {
      {false, 0, 2, {"b", "c", "a"}}, {false, 2, 0, {"c", "a", "b"}}, {false, 1, 1, {"a", "b", "c"}},
      {true, 0, 2, {"c", "b", "a"}},  {true, 1, 1, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    TList<std::string> list = ListOf({"a", "b", "c"});
    c.exchange ? list.Exchange(c.a, c.b) : list.Move(c.a, c.b);
    EXPECT_EQ(ItemsOf(list), c.expected) << (c.exchange ? "Exchange " : "Move ") << c.a << ", " << c.b;
  }
}

TEST(List, RemoveTakesTheFirstOccurrence) {
  TList<std::string> list = ListOf({"a", "b", "a"});
  // Remove returns the index the item had before it was removed. It returns -1 for a missing item
  // and leaves the list untouched.
  EXPECT_EQ(list.Remove("a"), 0);
  EXPECT_EQ(ItemsOf(list), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(list.Remove("x"), -1);
  EXPECT_EQ(list.IndexOf("a"), 1);
}

TEST(List, IndexesOutsideTheListRaise) {
  TList<std::string> list = ListOf({"a"});
  try {
    list.Items(1);
    FAIL() << "no exception";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (1)");
  }
  EXPECT_THROW(list.Delete(-1), EListError);
  // With one item, Insert accepts index 1 and appends, as shown below, but index 2 lies past the
  // end.
  EXPECT_THROW(list.Insert(2, "x"), EListError);
  EXPECT_THROW(list.Move(0, 1), EListError);
  EXPECT_THROW(list.Exchange(0, 1), EListError);
  list.Insert(1, "b"); // at the end
  list.Clear();
  EXPECT_THROW(list.First(), EListError);
  EXPECT_THROW(list.Last(), EListError);
}

} // namespace
