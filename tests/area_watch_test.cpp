/*
 * Checks how runs of removals and insertions turn an old sorted name list into a new one, which
 * names in a directory count as catalogues, and how long a reading waits after a change. The edit
 * tests compare the exact steps, then replay them on a plain vector and on a NameList. Steps work
 * only in their given order, because each row refers to the list as the steps before it left it.
 * Waiting times are checked with made-up time points, so no test sleeps.
 */
#include "ui/area_watch.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace dorventa::ui {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ListEdit, outside the unnamed one below.
void PrintTo(const ListEdit& edit, std::ostream* out) {
  *out << (edit.kind == ListEdit::Kind::kRemove ? "remove " : "insert ") << edit.count << " at "
       << edit.row;
  if (edit.kind == ListEdit::Kind::kInsert) *out << " from " << edit.from;
}

namespace {

using Names = std::vector<std::string>;
using Kind = ListEdit::Kind;

// What a list model does with the steps, one after another.
Names Apply(Names names, const std::vector<ListEdit>& edits, const Names& new_names) {
  for (const ListEdit& edit : edits) {
    // Taken anew for each step, since the erase or insert before it invalidates iterators into the
    // vector.
    const auto at = names.begin() + static_cast<std::ptrdiff_t>(edit.row);
    if (edit.kind == Kind::kRemove) {
      EXPECT_LE(edit.row + edit.count, names.size());
      names.erase(at, at + static_cast<std::ptrdiff_t>(edit.count));
    } else {
      // A row equal to the size is valid and appends: inserting at 2 into {A, B} puts the name
      // behind B.
      EXPECT_LE(edit.row, names.size());
      // `from` counts in the new list, while `row` counts in the list being edited.
      const auto from = new_names.begin() + static_cast<std::ptrdiff_t>(edit.from);
      names.insert(at, from, from + static_cast<std::ptrdiff_t>(edit.count));
    }
  }
  return names;
}

// The same on a NameList, whose names sit in one buffer.
NameList ApplyToNameList(NameList names, const std::vector<ListEdit>& edits,
                         const NameList& new_names) {
  for (const ListEdit& edit : edits) {
    if (edit.kind == Kind::kRemove) {
      names.Erase(edit.row, edit.count);
    } else {
      names.Insert(edit.row, new_names, edit.from, edit.count);
    }
  }
  return names;
}

struct EditCase {
  // Also becomes the test's name, so two cases must still differ once blanks and punctuation have
  // turned into underscores.
  const char* what;
  Names before;
  Names after;
  std::vector<ListEdit> steps;
};

void PrintTo(const EditCase& c, std::ostream* out) {
  *out << c.what;
}

class SortedListEditsTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(SortedListEditsTest, TheStepsTurnTheOldListIntoTheNewOne) {
  const EditCase& c = GetParam();
  const std::vector<ListEdit> edits = SortedListEdits(NameList(c.before), NameList(c.after));
  // The replay below would also accept two single steps in place of one run; only this comparison
  // pins the runs and their order.
  EXPECT_EQ(edits, c.steps);
  EXPECT_EQ(Apply(c.before, edits, c.after), c.after);
  // The same steps on the names held in one buffer, as the pane holds them.
  EXPECT_EQ(ApplyToNameList(NameList(c.before), edits, NameList(c.after)), c.after);
}

// A step reads kind, row, count, from. Both lists must be sorted by bytes. In the case with runs
// on both sides, {B, D, E} becomes {A, B, D, E}, {A, D, E}, {A, D} and at last {A, D, F}; the
// removal of E names row 2 because the first two steps cancel out in length.
const EditCase kEditCases[] = {
    {"nothing changed", {"A", "B", "C"}, {"A", "B", "C"}, {}},
    {"both empty", {}, {}, {}},
    {"an upload in the middle", {"A", "C"}, {"A", "B", "C"}, {{Kind::kInsert, 1, 1, 1}}},
    {"an upload in front", {"B", "C"}, {"A", "B", "C"}, {{Kind::kInsert, 0, 1, 0}}},
    {"an upload at the end", {"A", "B"}, {"A", "B", "C"}, {{Kind::kInsert, 2, 1, 2}}},
    {"a file went", {"A", "B", "C"}, {"A", "C"}, {{Kind::kRemove, 1, 1, 0}}},
    {"neighbours come as one run", {"A", "D"}, {"A", "B", "C", "D"}, {{Kind::kInsert, 1, 2, 1}}},
    {"neighbours go as one run", {"A", "B", "C", "D"}, {"A", "D"}, {{Kind::kRemove, 1, 2, 0}}},
    {"a file renamed in place",
     {"A", "B", "C"},
     {"A", "BB", "C"},
     {{Kind::kRemove, 1, 1, 0}, {Kind::kInsert, 1, 1, 1}}},
    {"everything went", {"A", "B"}, {}, {{Kind::kRemove, 0, 2, 0}}},
    {"a directory that was empty", {}, {"A", "B"}, {{Kind::kInsert, 0, 2, 0}}},
    {"runs on both sides of a file that stays",
     {"B", "D", "E"},
     {"A", "D", "F"},
     {{Kind::kInsert, 0, 1, 0},
      {Kind::kRemove, 1, 1, 0},
      {Kind::kRemove, 2, 1, 0},
      {Kind::kInsert, 2, 1, 2}}},
    // Byte order: names beyond ASCII sort behind 'z', as the listing sorts them.
    {"a name beyond ASCII", {"a", "z"}, {"a", "z", "\xC3\xA4"}, {{Kind::kInsert, 2, 1, 2}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SortedListEditsTest, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& param_info) {
                           std::string name;
                           for (const char* p = param_info.param.what; *p != '\0'; ++p) {
                             // GoogleTest takes only letters, digits and underscores here. The
                             // cast is needed because isalnum is undefined for a negative char.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

TEST(SortedListEdits, AHundredThousandNamesWithAFewChangesTakeAFewSteps) {
  Names before;
  // Starting at 1000000 gives all numbers seven digits, so counting up is also byte order.
  for (int i = 0; i < 100000; ++i) before.push_back("F" + std::to_string(1000000 + i) + ".ZIP");
  Names after = before;
  after.erase(after.begin() + 500);
  // With entry 500 gone, F1069999.ZIP sits at index 69998, so 69999 is the place right behind it.
  // The list stays sorted, as '.' comes before 'A'.
  after.insert(after.begin() + 69999, "F1069999A.ZIP");  // behind F1069999.ZIP
  after.push_back("ZZZ.ZIP");
  const std::vector<ListEdit> edits = SortedListEdits(NameList(before), NameList(after));
  EXPECT_EQ(edits.size(), 3u);
  EXPECT_EQ(Apply(before, edits, after), after);
  EXPECT_EQ(ApplyToNameList(NameList(before), edits, NameList(after)), after);
}

TEST(WatchedCatalogues, EveryCatalogueInAnyCaseAndNothingElse) {
  // Only whole names match, and the paths keep the order and spelling of the names given.
  EXPECT_EQ(WatchedCatalogues("/area", {"A.ZIP", "FILES.BBS", "FILES.BBS.OLD", "FILES.RDC",
                                        "files.bbs", "Files.Rdc", "FILES.BB", "XFILES.BBS"}),
            (Names{"/area/FILES.BBS", "/area/FILES.RDC", "/area/files.bbs", "/area/Files.Rdc"}));
  // The root already ends in a slash, so no second one is added.
  EXPECT_EQ(WatchedCatalogues("/", {"FILES.BBS"}), (Names{"/FILES.BBS"}));
  EXPECT_TRUE(WatchedCatalogues("/area", {"A.ZIP"}).empty());
}

TEST(ChangeSettler, ReadsOnceTheChangesRestButNoLaterThanAWhileAfterTheFirst) {
  using std::chrono::milliseconds;
  ChangeSettler settler;
  const ChangeSettler::Clock::time_point start{};
  EXPECT_EQ(settler.Changed(start), ChangeSettler::kSettle);
  // Each change pushes the reading back, until the latest time for the burst.
  EXPECT_EQ(settler.Changed(start + milliseconds(150)), ChangeSettler::kSettle);
  // The first change sets a latest time 800 ms after it: at 700 only 100 are left, and at 900 the
  // wait stops at zero instead of going negative.
  EXPECT_EQ(settler.Changed(start + milliseconds(700)), milliseconds(100));
  EXPECT_EQ(settler.Changed(start + milliseconds(900)), milliseconds(0));
  // The reading begins: the next change starts a new burst.
  settler.Reading();
  // Without the call to Reading this change would still belong to the old burst, whose latest time
  // has passed, and would get no wait.
  EXPECT_EQ(settler.Changed(start + milliseconds(1000)), ChangeSettler::kSettle);
}

}  // namespace
}  // namespace dorventa::ui
