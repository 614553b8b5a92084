#include "ui/name_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "ui/name_order.h"

namespace dorventa::ui {
namespace {

using Strings = std::vector<std::string>;

// Every byte but the zero byte and '/', which no name holds, and names of
// the longest length, among ordinary ones: each comes back as it went in.
TEST(NameList, HoldsEveryNameAsItsBytes) {
  std::string every_byte;
  for (int c = 1; c < 256; ++c) {
    if (c != '/') every_byte += static_cast<char>(c);
  }
  const Strings names{"A.ZIP",
                      "\xFF\xFE",
                      every_byte.substr(0, 128),
                      every_byte.substr(128),
                      std::string(255, 'x'),
                      "\x01",
                      "b\xC3\xA4r.zip"};
  const NameList list(names);
  ASSERT_EQ(list.size(), names.size());
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(list[i], names[i]) << i;
    bytes += names[i].size();
  }
  EXPECT_EQ(list.bytes(), bytes);
  EXPECT_EQ(list.Strings(), names);
  EXPECT_TRUE(list == names);
  EXPECT_FALSE(list == Strings(names.begin(), names.end() - 1));
}

TEST(NameList, AnEmptyListAndEmptyRuns) {
  NameList list;
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
  EXPECT_TRUE(list == Strings{});
  list.Insert(0, NameList{"A", "B"}, 1, 0);
  list.Erase(0, 0);
  EXPECT_TRUE(list.empty());
  list.Insert(0, NameList{"A", "B"}, 0, 2);
  list.Erase(0, 2);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.bytes(), 0u);
}

// Names put in and taken out anywhere: the names behind them stay whole.
TEST(NameList, TakesNamesOutAndPutsThemInAnywhere) {
  NameList list{"alpha", "b", "gamma", "delta.zip"};
  const NameList more{"1", "twenty-two", "333"};
  list.Insert(0, more, 2, 1);  // in front
  EXPECT_TRUE(list == (Strings{"333", "alpha", "b", "gamma", "delta.zip"}));
  list.Insert(5, more, 0, 2);  // at the end
  EXPECT_TRUE(list == (Strings{"333", "alpha", "b", "gamma", "delta.zip", "1", "twenty-two"}));
  list.Insert(2, more, 1, 2);  // in the middle, from the middle
  EXPECT_TRUE(list == (Strings{"333", "alpha", "twenty-two", "333", "b", "gamma", "delta.zip", "1",
                               "twenty-two"}));
  list.Erase(0, 1);
  list.Erase(3, 3);
  EXPECT_TRUE(list == (Strings{"alpha", "twenty-two", "333", "1", "twenty-two"}));
  list.Erase(4, 1);
  EXPECT_TRUE(list == (Strings{"alpha", "twenty-two", "333", "1"}));
  EXPECT_EQ(list.bytes(), 5u + 10u + 3u + 1u);
}

// A sorted list is searched as a range of string views.
TEST(NameList, ASortedListIsSearchedByTheOrder) {
  NameList list{"file10.zip", "FILE2.ZIP", "Apple.zip", "b.zip", "FILE1.ZIP", "a.zip"};
  SortNames(list);
  EXPECT_TRUE(list ==
              (Strings{"a.zip", "Apple.zip", "b.zip", "FILE1.ZIP", "FILE2.ZIP", "file10.zip"}));
  const auto it = std::lower_bound(list.begin(), list.end(), "FILE2.ZIP", NameOrder());
  EXPECT_EQ(it - list.begin(), 4);
  EXPECT_EQ(*it, "FILE2.ZIP");
  // Where a name that is not there would go.
  EXPECT_EQ(std::lower_bound(list.begin(), list.end(), "file3.zip", NameOrder()) - list.begin(), 5);
  EXPECT_EQ(std::lower_bound(list.begin(), list.end(), "zzz", NameOrder()), list.end());
}

}  // namespace
}  // namespace dorventa::ui
