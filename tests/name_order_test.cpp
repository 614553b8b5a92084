// The order of the panes: as people read names, case aside and numbers by
// their value, and never two names in one place.

#include "ui/name_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/area_watch.h"

namespace dorventa {
namespace {

TEST(NameOrder, LettersWithoutCaseAndNumbersByValue) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"apple.zip", "BANANA.ZIP"},   // case aside
      {"BANANA.ZIP", "cherry.zip"},  //
      {"FILE2.ZIP", "FILE10.ZIP"},   // numbers by their value
      {"FILE9.ZIP", "file10.zip"},   //
      {"V1.2.ZIP", "V1.10.ZIP"},     // each run of digits on its own
      {"A.ZIP", "A1.ZIP"},           // a shorter name first
      {"ASTRO12.ZIP", "ASTRO123.ZIP"},
      {"007.ZIP", "8.ZIP"},      // leading zeros do not count
      {"FILE.ZIP", "file.zip"},  // the same but for case: by bytes
      {"07.ZIP", "7.ZIP"},       // the same number: by bytes
      {"Z.ZIP",
       "\x84"
       "RGER.ZIP"},  // bytes beyond ASCII after the letters
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ui::NameBefore(c.before, c.after)) << c.before << " < " << c.after;
    EXPECT_FALSE(ui::NameBefore(c.after, c.before)) << c.after << " < " << c.before;
  }
  EXPECT_FALSE(ui::NameBefore("SAME.ZIP", "SAME.ZIP"));
}

// The keys a radix sort orders names by stand exactly as NameBefore puts the
// names: every pair of a set of names with digit runs, leading zeros, case,
// the bytes just below and above the digits, prefixes and bytes above 0x7F.
TEST(NameOrder, KeysAgreeWithTheOrderForEveryPair) {
  const std::vector<std::string> names{"",
                                       "0",
                                       "00",
                                       "007",
                                       "7",
                                       "10",
                                       "a",
                                       "A",
                                       "a1",
                                       "a01",
                                       "a001b",
                                       "a1b",
                                       "a1B",
                                       "a10",
                                       "a9",
                                       "a09z",
                                       "A.ZIP",
                                       "a.zip",
                                       "a-1",
                                       "a/",
                                       "a:",
                                       "a_",
                                       "a[",
                                       "a@",
                                       "a1a1",
                                       "a1a01",
                                       "a01a1",
                                       "Z",
                                       "z",
                                       "\xC3\xA4",
                                       "GAME0001.ZIP",
                                       "GAME1.ZIP",
                                       "GAME10.ZIP",
                                       "GAME2.ZIP",
                                       "x2y",
                                       "x10",
                                       "x 1",
                                       "file",
                                       "FILE",
                                       "file1",
                                       "FILE01",
                                       "99999999999999999999"};
  std::vector<std::string> keys;
  for (const std::string& name : names) {
    std::string key;
    ui::AppendNameKey(name, key);
    keys.push_back(key);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = 0; j < names.size(); ++j) {
      EXPECT_EQ(keys[i] < keys[j], ui::NameBefore(names[i], names[j]))
          << '"' << names[i] << "\" against \"" << names[j] << '"';
    }
  }
}

// The radix sort of the panes' listings puts names where a comparison sort by
// NameBefore puts them: many names that share long beginnings (so that the
// sort goes deep), in every case, and a few of the set above; few enough for
// the radix quicksort alone, and so many that the first eight bytes of the
// keys are sorted at once.
class SortNamesTest : public ::testing::TestWithParam<int> {};

TEST_P(SortNamesTest, AgreesWithSortingByTheOrder) {
  // Bytes of every kind: control bytes, bytes that are no UTF-8, the highest.
  std::vector<std::string> names{"",     "a1a01", "a01a1", "\xC3\xA4", "99999999999999999999",
                                 "x 1",  "a:",    "a\x01", "A\x7F",    "\xFF\xFE",
                                 "\x80", "9\xFF"};
  const int count = GetParam();
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(i * 7919 % 10007);
    names.push_back((i % 3 == 0   ? "GAME"
                     : i % 3 == 1 ? "game"
                                  : "Game") +
                    std::string(static_cast<std::size_t>(i % 5), '0') + number +
                    (i % 2 ? ".ZIP" : ".zip"));
  }
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end(), ui::NameOrder());
  ui::NameList list(names);
  ui::SortNames(list);
  EXPECT_EQ(list, expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SortNamesTest, ::testing::Values(0, 1, 11, 3000, 10000));

// Names of lone digits make keys three times as long as the digits: longer
// than the room the sort makes for them at first.
TEST(NameOrder, SortNamesOfLoneDigits) {
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) {
    std::string name;
    for (const char digit : std::to_string(i * 7919 % 10007)) {
      name += digit;
      name += i % 2 ? 'x' : '.';
    }
    names.push_back(name);
  }
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end(), ui::NameOrder());
  ui::NameList list(names);
  ui::SortNames(list);
  EXPECT_EQ(list, expected);
}

TEST(NameOrder, SortsAListAndTheWatchFollowsIt) {
  std::vector<std::string> names{"file10.zip", "FILE2.ZIP", "Apple.zip",
                                 "b.zip",      "FILE1.ZIP", "a.zip"};
  std::sort(names.begin(), names.end(), ui::NameOrder());
  EXPECT_EQ(names, (std::vector<std::string>{"a.zip", "Apple.zip", "b.zip", "FILE1.ZIP",
                                             "FILE2.ZIP", "file10.zip"}));
  // A listing in this order turns into another by the fewest edits: FILE3
  // goes in after FILE2, b.zip goes.
  std::vector<std::string> next{"a.zip",     "Apple.zip", "FILE1.ZIP",
                                "FILE2.ZIP", "FILE3.ZIP", "file10.zip"};
  const std::vector<ui::ListEdit> edits =
      ui::SortedListEdits(ui::NameList(names), ui::NameList(next));
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0].kind, ui::ListEdit::Kind::kRemove);
  EXPECT_EQ(edits[0].row, 2u);
  EXPECT_EQ(edits[1].kind, ui::ListEdit::Kind::kInsert);
  EXPECT_EQ(edits[1].row, 4u);
}

}  // namespace
}  // namespace dorventa
