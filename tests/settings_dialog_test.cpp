#include "settings/settings_dialog.h"

#include <gtest/gtest.h>

#include <optional>

namespace dorventa::settings {
namespace {

struct SpacesCase {
  const char* text;
  bool ok;
  int value;
};

class ConvertSpacesTest : public ::testing::TestWithParam<SpacesCase> {};

TEST_P(ConvertSpacesTest, ConvertsAsAWholeNumber) {
  const SpacesCase& c = GetParam();
  SpacesValue v = ConvertSpaces(c.text);
  EXPECT_EQ(v.ok, c.ok) << '"' << c.text << '"';
  EXPECT_EQ(v.value, c.value) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConvertSpacesTest,
    ::testing::Values(SpacesCase{"", true, 0}, SpacesCase{"0", true, 0}, SpacesCase{"7", true, 7},
                      SpacesCase{"99", true, 99}, SpacesCase{"-9", true, -9},
                      SpacesCase{"-3", true, -3}, SpacesCase{" 5", true, 5},
                      SpacesCase{"5 ", true, 5}, SpacesCase{"$A", true, 10},
                      SpacesCase{"$f", true, 15}, SpacesCase{"$1F", true, 31},
                      SpacesCase{"-32768", true, -32768}, SpacesCase{"32767", true, 32767},
                      // Failures convert to 0.
                      SpacesCase{" ", false, 0}, SpacesCase{"  ", false, 0},
                      SpacesCase{"+5", false, 0}, SpacesCase{"-", false, 0},
                      SpacesCase{"$", false, 0}, SpacesCase{"1a", false, 0},
                      SpacesCase{"a1", false, 0}, SpacesCase{"$G", false, 0},
                      SpacesCase{"1 2", false, 0}, SpacesCase{"- 1", false, 0},
                      SpacesCase{"32768", false, 0}, SpacesCase{"-32769", false, 0},
                      SpacesCase{"\t1", false, 0}));

struct RuleCase {
  SettingsEntries entries;
  std::optional<EntryRule> failed;
};

class EntryRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(EntryRulesTest, NamesTheFirstRuleThatFails) {
  const RuleCase& c = GetParam();
  EXPECT_EQ(FirstFailedRule(c.entries), c.failed)
      << c.entries.LongDesc << "|" << c.entries.Spaces << "|" << c.entries.Pfad1 << "|"
      << c.entries.Pfad2;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EntryRulesTest,
    ::testing::Values(
        // OK without typing anything: no prefix.
        RuleCase{{"", "", "/", "/"}, EntryRule::kPrefixNotEmpty},
        RuleCase{{"", "-3", "/", "/"}, EntryRule::kPrefixNotEmpty},
        RuleCase{{"", "0", "/", "/"}, EntryRule::kPrefixNotEmpty},
        RuleCase{{"", "x", "/", "/"}, EntryRule::kPrefixNotEmpty},
        RuleCase{{"", "$A", "/", "/"}, std::nullopt},
        RuleCase{{"|", "", "/", "/"}, std::nullopt},
        RuleCase{{"|", "31", "/srv/bbs", "/srv/arc"}, std::nullopt},
        RuleCase{{"|", "", "", "/"}, EntryRule::kPathsNotEmpty},
        RuleCase{{"|", "", "/", ""}, EntryRule::kPathsNotEmpty},
        RuleCase{{"|", "3a", "/", "/"}, EntryRule::kSpacesNumber},
        RuleCase{{"|", " ", "/", "/"}, EntryRule::kSpacesNumber},
        RuleCase{{"|", "", "srv", "/"}, EntryRule::kPath1Absolute},
        RuleCase{{"|", "", "C:\\", "/"}, EntryRule::kPath1Absolute},
        RuleCase{{"|", "", "/", "1/x"}, EntryRule::kPath2Absolute}));

TEST(SettingsEntriesTest, InitialTextsAreEmptyEmptyRootRoot) {
  EXPECT_EQ(InitialEntries(), (SettingsEntries{"", "", "/", "/"}));
}

TEST(SettingsEntriesTest, StoredRecordFromEntries) {
  Settings s = SettingsFromEntries({"|", "31", "/srv/bbs", "/home/arc"});
  EXPECT_EQ(s.Marker, 2);
  EXPECT_EQ(s.LongDescChar, '|');
  EXPECT_EQ(s.SpaceCount, 31);
  EXPECT_EQ(s.Drive1, '/');
  EXPECT_EQ(s.Drive2, '/');
  EXPECT_EQ(s.StartDir1, "/srv/bbs");
  EXPECT_EQ(s.StartDir2, "/home/arc");
}

TEST(SettingsEntriesTest, EmptyLongDescStoresNoCharacterAndHexSpaces) {
  Settings s = SettingsFromEntries({"", "$A", "/", "/"});
  EXPECT_EQ(s.LongDescChar, kNoLongDescChar);
  EXPECT_EQ(s.SpaceCount, 10);
  EXPECT_EQ(ContinuationPrefix(s.LongDescChar, s.SpaceCount), std::string(10, ' '));
}

TEST(SettingsEntriesTest, BarWithoutSpacesIsTheBarAlone) {
  Settings s = SettingsFromEntries({"|", "", "/", "/"});
  EXPECT_EQ(s.SpaceCount, 0);
  EXPECT_EQ(ContinuationPrefix(s.LongDescChar, s.SpaceCount), "|");
}

TEST(SettingsEntriesTest, EntriesShowAStoredRecord) {
  Settings s;
  s.LongDescChar = 0x84;  // ä in code page 850
  s.SpaceCount = -3;
  s.StartDir1 = "/a";
  s.StartDir2 = "/b";
  EXPECT_EQ(EntriesFromSettings(s), (SettingsEntries{"\x84", "-3", "/a", "/b"}));
  s.LongDescChar = kNoLongDescChar;
  EXPECT_EQ(EntriesFromSettings(s).LongDesc, "");
}

TEST(SettingsEntriesTest, CountOutsideTheTypingLimitShowsWholeAndStoresBack) {
  for (std::int16_t count : {std::int16_t{-32768}, std::int16_t{300}, std::int16_t{32767}}) {
    Settings s;
    s.LongDescChar = '|';
    s.SpaceCount = count;
    s.StartDir1 = s.StartDir2 = "/";
    SettingsEntries e = EntriesFromSettings(s);
    EXPECT_EQ(e.Spaces, std::to_string(count));
    EXPECT_EQ(FirstFailedRule(e), std::nullopt);
    EXPECT_EQ(SettingsFromEntries(e).SpaceCount, count);
  }
}

}  // namespace
}  // namespace dorventa::settings
