/*
 * Checks how TestName turns descriptions into test names, and that NamedBy accepts both a member
 * pointer and a function of the row.
 */
#include "test_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorventa::testing {
namespace {

TEST(TestName, WordsOfTheDescriptionStartWithCapitals) {
  struct Case {
    std::string description, name;
  };
  const std::vector<Case> cases = {
      {"open last line gets its line end first", "OpenLastLineGetsItsLineEndFirst"},
      {"CR LF", "CRLF"},
      {"lower-case name, 12 bytes", "LowerCaseName12Bytes"},
      {"move_source_gone", "MoveSourceGone"},
      {"8192 bytes", "8192Bytes"},
      {"\x84rger \xE4 name", "RgerName"},  // bytes above 127 are no letters
      {"", "Unnamed"},
      {" -+- ", "Unnamed"},
  };
  for (const Case& c : cases) EXPECT_EQ(TestName(c.description), c.name) << c.description;
}

TEST(NamedBy, NamesARowByAMemberOrAFunction) {
  struct Row {
    const char* what;
    int size;
  };
  // Built by hand, as GoogleTest would pass it to a name generator, so the generator can be called
  // without a suite. The index 0 plays no part in the name.
  const ::testing::TestParamInfo<Row> info(Row{"a row", 3}, 0);
  EXPECT_EQ(NamedBy(&Row::what)(info), "ARow");
  EXPECT_EQ(NamedBy([](const Row& row) { return std::to_string(row.size) + " bytes"; })(info),
            "3Bytes");
}

}  // namespace
}  // namespace dorventa::testing
