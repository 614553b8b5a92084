/*
 * Checks the settings dialog's rules and conversions on plain values, without opening a file. Two
 * tables drive the number conversion and the order in which the entry rules are tried. The
 * remaining tests turn four entry texts into a stored record and back, and check which entry and
 * message belong to a refusal. The flow is entries, then FirstFailedRule, and SettingsFromEntries
 * once no rule is named; for a failed rule, FieldOf and RejectionText take that rule together with
 * the same entries.
 */
#include "settings/settings_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "test_names.h"

namespace dorventa::settings {
namespace {

struct SpacesCase {
  const char* what;
  const char* text;
  bool ok;
  int value;
};

class ConvertSpacesTest : public ::testing::TestWithParam<SpacesCase> {};

// Both members are compared, so a failed conversion has to deliver 0 as well as ok = false.
TEST_P(ConvertSpacesTest, ConvertsAsAWholeNumber) {
  const SpacesCase& c = GetParam();
  SpacesValue v = ConvertSpaces(c.text);
  EXPECT_EQ(v.ok, c.ok) << '"' << c.text << '"';
  EXPECT_EQ(v.value, c.value) << '"' << c.text << '"';
}

// A leading $ switches to base 16, so "$1F" is 1 * 16 + 15 = 31. Blanks are allowed around a
// number but do not make one: the empty text is a valid 0, while " " fails. The rows at the 16-bit
// edges pin the range -32768 to 32767, and a number outside it fails instead of being clamped.
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertSpacesTest,
    ::testing::Values(
        SpacesCase{"empty text is zero", "", true, 0}, SpacesCase{"zero", "0", true, 0},
        SpacesCase{"one digit", "7", true, 7}, SpacesCase{"two digits", "99", true, 99},
        SpacesCase{"negative nine", "-9", true, -9}, SpacesCase{"negative three", "-3", true, -3},
        SpacesCase{"blank in front", " 5", true, 5}, SpacesCase{"blank behind", "5 ", true, 5},
        SpacesCase{"hexadecimal capital", "$A", true, 10},
        SpacesCase{"hexadecimal small letter", "$f", true, 15},
        SpacesCase{"hexadecimal two digits", "$1F", true, 31},
        SpacesCase{"smallest 16 bit number", "-32768", true, -32768},
        SpacesCase{"largest 16 bit number", "32767", true, 32767},
        // Failures convert to 0.
        SpacesCase{"one blank fails", " ", false, 0}, SpacesCase{"two blanks fail", "  ", false, 0},
        SpacesCase{"plus sign fails", "+5", false, 0},
        SpacesCase{"minus alone fails", "-", false, 0},
        SpacesCase{"dollar alone fails", "$", false, 0},
        SpacesCase{"letter behind digit fails", "1a", false, 0},
        SpacesCase{"letter in front of digit fails", "a1", false, 0},
        SpacesCase{"no hexadecimal digit fails", "$G", false, 0},
        SpacesCase{"blank between digits fails", "1 2", false, 0},
        SpacesCase{"blank behind minus fails", "- 1", false, 0},
        SpacesCase{"above 16 bits fails", "32768", false, 0},
        SpacesCase{"below 16 bits fails", "-32769", false, 0},
        SpacesCase{"tab in front fails", "\t1", false, 0}),
    testing::NamedBy(&SpacesCase::what));

struct RuleCase {
  const char* what;
  SettingsEntries entries;
  // Empty when the entries pass every rule.
  std::optional<EntryRule> failed;
};

class EntryRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(EntryRulesTest, NamesTheFirstRuleThatFails) {
  const RuleCase& c = GetParam();
  EXPECT_EQ(FirstFailedRule(c.entries), c.failed)
      << c.entries.LongDesc << "|" << c.entries.Spaces << "|" << c.entries.Pfad1 << "|"
      << c.entries.Pfad2;
}

// Some rows break more than one rule and so fix the order. With "" and "x" the spaces convert to
// 0, the prefix would be empty, and kPrefixNotEmpty wins over kSpacesNumber. An empty path is
// reported as kPathsNotEmpty, not as a path that fails to start with '/'. "$A" without a character
// passes because ten spaces are already a prefix.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryRulesTest,
    ::testing::Values(
        // OK without typing anything: no prefix.
        RuleCase{"nothing typed", {"", "", "/", "/"}, EntryRule::kPrefixNotEmpty},
        RuleCase{"no character, negative spaces", {"", "-3", "/", "/"}, EntryRule::kPrefixNotEmpty},
        RuleCase{"no character, zero spaces", {"", "0", "/", "/"}, EntryRule::kPrefixNotEmpty},
        RuleCase{"no character, spaces no number", {"", "x", "/", "/"}, EntryRule::kPrefixNotEmpty},
        RuleCase{"no character, ten spaces", {"", "$A", "/", "/"}, std::nullopt},
        RuleCase{"character without spaces", {"|", "", "/", "/"}, std::nullopt},
        RuleCase{"all entries typed", {"|", "31", "/srv/bbs", "/srv/arc"}, std::nullopt},
        RuleCase{"first path empty", {"|", "", "", "/"}, EntryRule::kPathsNotEmpty},
        RuleCase{"second path empty", {"|", "", "/", ""}, EntryRule::kPathsNotEmpty},
        RuleCase{"spaces with letter", {"|", "3a", "/", "/"}, EntryRule::kSpacesNumber},
        RuleCase{"spaces a blank", {"|", " ", "/", "/"}, EntryRule::kSpacesNumber},
        RuleCase{"first path relative", {"|", "", "srv", "/"}, EntryRule::kPath1Absolute},
        RuleCase{"first path with drive letter", {"|", "", "C:\\", "/"}, EntryRule::kPath1Absolute},
        RuleCase{"second path relative", {"|", "", "/", "1/x"}, EntryRule::kPath2Absolute}),
    testing::NamedBy(&RuleCase::what));

TEST(SettingsEntriesTest, InitialTextsAreEmptyEmptyRootRoot) {
  EXPECT_EQ(InitialEntries(), (SettingsEntries{"", "", "/", "/"}));
}

// The drive bytes are not entries of their own: each is the first character of its path, here '/'
// twice.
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

// The character goes into the entry as its raw byte, with no change of encoding. kNoLongDescChar
// shows as an empty text, which SettingsFromEntries turns back into kNoLongDescChar.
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

// The '|' matters here: with no character, -32768 spaces would give an empty prefix, and the
// entries would be refused for that.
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

TEST(SettingsEntriesTest, ARefusalNamesTheEntryToPutRight) {
  struct Case {
    SettingsEntries entries;
    EntryRule rule;
    EntryField field;
    const char* text;
  };
  // kPathsNotEmpty covers two entries, so the rule alone does not say where to point: the entries
  // decide, and with both paths empty the first is named. The texts are code page 850 bytes. The
  // literal is closed between "\x81" and "ber" because a hex escape swallows every hex digit after
  // it, and b and e are hex digits.
  const std::vector<Case> cases = {
      {{"", "", "/", "/"},
       EntryRule::kPrefixNotEmpty,
       EntryField::kLongDesc,
       "LongDesc-Char: ein LongDesc-Char oder eine Zahl von Spaces \x81"
       "ber 0 ist n\x94tig"},
      {{"|", "", "", ""},
       EntryRule::kPathsNotEmpty,
       EntryField::kPfad1,
       "Startverzeichnis 1: beide Startverzeichnisse m\x81ssen angegeben sein"},
      {{"|", "", "/", ""},
       EntryRule::kPathsNotEmpty,
       EntryField::kPfad2,
       "Startverzeichnis 2: beide Startverzeichnisse m\x81ssen angegeben sein"},
      {{"|", " ", "/", "/"},
       EntryRule::kSpacesNumber,
       EntryField::kSpaces,
       "Spaces vorweg: die Zahl der Spaces muss eine ganze Zahl sein (dezimal, oder $ und "
       "Hex-Ziffern)"},
      {{"|", "", "C:", "/"},
       EntryRule::kPath1Absolute,
       EntryField::kPfad1,
       "Startverzeichnis 1: Startverzeichnis 1 muss mit '/' beginnen"},
      {{"|", "", "/", "x/"},
       EntryRule::kPath2Absolute,
       EntryField::kPfad2,
       "Startverzeichnis 2: Startverzeichnis 2 muss mit '/' beginnen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Field and text only make sense for the rule that really failed, so a wrong rule ends the
    // test here.
    ASSERT_EQ(FirstFailedRule(c.entries), c.rule);
    EXPECT_EQ(FieldOf(c.rule, c.entries), c.field);
    EXPECT_EQ(RejectionText(c.rule, c.entries), c.text);
  }
}

}  // namespace
}  // namespace dorventa::settings
