/*
 * Pins down how a line of a file list is matched to a file name, from single bytes up to a run of
 * lines. FoldName brings a name to capital letters, IsEntryLine compares the start of a line with
 * a name folded that way, and HasContinuationPrefix compares it with a prefix byte for byte.
 * EntryTracker joins the two line tests and remembers whether an entry is open, so its answers
 * depend on the lines given before.
 */
#include "catalog/name_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_names.h"

namespace dorventa::catalog {
namespace {

// The bytes @, [, ` and { sit directly beside the two letter ranges, so a range check that is off
// by one would change one of them.
TEST(FoldName, FoldsOnlyTheAsciiLetters) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"file.zip", "FILE.ZIP"},
      {"File.Zip", "FILE.ZIP"},
      {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"@[`{az", "@[`{AZ"},                      // the bytes around the letter ranges stay
      {"\x84\x94\x81.zip", "\x84\x94\x81.ZIP"},  // accented letters stay
      {"123-_~", "123-_~"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldName(c.in), c.out) << c.in;
}

// One row of the table below; what labels the row and names its test through NamedBy.
struct EntryCase {
  const char* what;
  std::string line;
  std::string name;  // as listed; folded by the test
  bool entry;
};

class EntryLineTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryLineTest, MatchesTheWholeName) {
  const EntryCase& c = GetParam();
  // Only the name is folded before the call. The line goes in as read, so IsEntryLine itself has
  // to match file.zip in a line with FILE.ZIP.
  EXPECT_EQ(IsEntryLine(c.line, FoldName(c.name)), c.entry)
      << "line '" << c.line << "', name '" << c.name << "'";
}

// A blank, a tab or the end of the line ends a name; a dot, a comma, a letter or a CR behind it
// means no match. The bytes above 127 stand in literals of their own, because B and C are hex
// digits and would otherwise be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryLineTest,
    ::testing::Values(
        EntryCase{"same case", "FILE.ZIP     Sample text", "FILE.ZIP", true},
        EntryCase{"line in small letters", "file.zip     Sample text", "FILE.ZIP", true},
        EntryCase{"name in small letters", "FILE.ZIP     Sample text", "file.zip", true},
        EntryCase{"mixed case on both sides", "fIlE.zIp Sample", "File.Zip", true},
        EntryCase{"tab behind the name", "FILE.ZIP\tSample", "FILE.ZIP", true},
        EntryCase{"line end behind the name", "FILE.ZIP", "FILE.ZIP", true},
        EntryCase{"longer name with extension", "README.TXT   text", "README",
                  false},  // a longer name is another file
        EntryCase{"longer name alone on its line", "README.DOC", "README", false},
        EntryCase{"name without extension", "README text", "README", true},
        EntryCase{"comma behind the name", "FILE.ZIP,text", "FILE.ZIP", false},
        EntryCase{"letter behind the name", "FILE.ZIPX", "FILE.ZIP", false},
        EntryCase{"line shorter than the name", "FILE.ZI", "FILE.ZIP", false},
        EntryCase{"blank in front of the name", " FILE.ZIP text", "FILE.ZIP",
                  false},  // the name starts the line
        EntryCase{"empty line", "", "FILE.ZIP", false},
        EntryCase{"empty name", "anything", "", false},  // the empty name matches nothing
        EntryCase{"empty name on empty line", "", "", false},
        EntryCase{"empty name on line starting with blank", " text", "", false},
        EntryCase{"byte above 127 as is",
                  "\x84"
                  "BC.ZIP text",
                  "\x84"
                  "bc.zip",
                  true},  // a to z folded, 0x84 as is
        EntryCase{"capital umlaut is not the small one",
                  "\x8E"
                  "BC.ZIP text",
                  "\x84"
                  "BC.ZIP",
                  false},  // Ä is not ä folded
        EntryCase{"CR behind the name", "FILE.ZIP\r", "FILE.ZIP",
                  false}),  // heads carry no line end
    testing::NamedBy(&EntryCase::what));

TEST(IsEntryLine, NameAsLongAsTheHead) {
  // Capitals are their own folded form, so the name goes in without FoldName.
  const std::string name(255, 'N');
  EXPECT_TRUE(IsEntryLine(name, name));
  EXPECT_TRUE(IsEntryLine(name + " ", name));
  EXPECT_FALSE(IsEntryLine(name + "X", name));
}

TEST(HasContinuationPrefix, ComparesThePrefixAsRead) {
  struct Case {
    std::string line, prefix;
    bool continuation;
  };
  // 32 bytes with the bar last; a line with 30 blanks has its bar one byte early and fails.
  const std::string bar31 = std::string(31, ' ') + "|";
  const std::vector<Case> cases = {
      {"   +more", "   +", true},
      {"   +", "   +", true},        // exactly the prefix
      {"  +more", "   +", false},    // one space short
      {"    +more", "   +", false},  // one space too many
      {"   ", "   +", false},        // shorter than the prefix
      {bar31 + "more", bar31, true},
      {std::string(30, ' ') + "|more", bar31, false},
      {"x", "X", false},    // no folding
      {"more", "", false},  // the empty prefix makes no continuation
      {"", "", false},
      {"\t+more", " +", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasContinuationPrefix(c.line, c.prefix), c.continuation)
        << "line '" << c.line << "', prefix '" << c.prefix << "'";
  }
}

TEST(EntryTracker, ClassifiesEntriesAndTheirContinuations) {
  using Kind = EntryTracker::Kind;
  const std::string name = FoldName("file.zip");
  EntryTracker tracker(name, "   +");
  struct Step {
    std::string line;
    Kind kind;
  };
  // One tracker sees these lines in this order, so a row cannot be moved alone: a line with the
  // prefix is a continuation behind file.zip, but kOther before the first entry, behind the empty
  // line and behind another file's line.
  const std::vector<Step> steps = {
      {"   +before any entry", Kind::kOther},
      {"OTHER.ZIP    text", Kind::kOther},
      {"file.zip     text", Kind::kEntry},
      {"   +more", Kind::kContinuation},
      {"   +", Kind::kContinuation},
      {"FILE.ZIP     again", Kind::kEntry},  // the entry test comes first
      {"   +more again", Kind::kContinuation},
      {"", Kind::kOther},  // an empty line ends the entry
      {"   +not shown", Kind::kOther},
      {"FILE.ZIP.BAK text", Kind::kOther},
      {"   +not shown either", Kind::kOther},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(tracker.Classify(step.line), step.kind) << step.line;
  }
}

TEST(EntryTracker, EmptyPrefixMakesNoContinuation) {
  using Kind = EntryTracker::Kind;
  const std::string name = FoldName("FILE.ZIP");
  EntryTracker tracker(name, "");
  // This opens an entry, so the next line shows that an empty prefix does not make a continuation
  // even then.
  EXPECT_EQ(tracker.Classify("FILE.ZIP text"), Kind::kEntry);
  EXPECT_EQ(tracker.Classify("rest of the list"), Kind::kOther);
  EXPECT_EQ(tracker.Classify(""), Kind::kOther);
}

TEST(EntryTracker, EmptyNameFindsNoEntry) {
  EntryTracker tracker("", "   +");
  EXPECT_EQ(tracker.Classify("FILE.ZIP text"), EntryTracker::Kind::kOther);
  // The empty name would fit the start of this line, yet no entry opens, and the prefixed line
  // that follows has nothing to continue.
  EXPECT_EQ(tracker.Classify(""), EntryTracker::Kind::kOther);
  EXPECT_EQ(tracker.Classify("   +more"), EntryTracker::Kind::kOther);
}

}  // namespace
}  // namespace dorventa::catalog
