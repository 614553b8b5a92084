// The report dialog's behaviour without a window: what it lists, which repairs
// it offers, and that a failing file layer ends as a message line.

#include "ui/area_check_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/paths.h"
#include "test_area.h"

namespace dorventa::testing {
namespace {

// Compares whole lines, so the leading blanks are part of what a test asserts: findings are
// expected under four blanks, the result of a repair under two.
bool HasLine(const ui::AreaCheckSession& s, const std::string& line) {
  return std::find(s.lines().begin(), s.lines().end(), line) != s.lines().end();
}

// Every test starts from the same area with one finding of each of two kinds: NEW.ZIP has no
// entry, and the entry GONE.ZIP has no file. The totals in the tests follow from these two.
class AreaCheckSessionTest : public ::testing::Test {
 protected:
  AreaCheckSessionTest() : dir(area.Dir("area")) {
    area.WriteFiles(dir, {"A.ZIP", "NEW.ZIP"});
    area.WriteFilesBbs(dir, CrLf({"A.ZIP        One", "GONE.ZIP     Gone"}));
  }
  // Must stay declared before dir: members are built in the order of declaration, and the
  // constructor calls area.Dir to initialise dir.
  TestArea area;
  std::string dir;
};

TEST_F(AreaCheckSessionTest, ListsFindingsAndOffersTheRepairsThatMendThem) {
  ui::AreaCheckSession session(area.fs, area.settings, dir, nullptr);
  session.Check();
  EXPECT_EQ(session.total(), 2u);
  EXPECT_TRUE(HasLine(session, "    NEW.ZIP"));
  EXPECT_TRUE(HasLine(session, "    Zeile 2: GONE.ZIP"));
  // The summary is expected as the very last line, after all findings.
  EXPECT_EQ(session.lines().back(), "1 Bereich gepr\u00fcft: 2 Befunde");
  // In English alike; and the dialog mends by its buttons, so no line names an
  // option of the command line.
  ui::AreaCheckSession english(area.fs, area.settings, dir, nullptr, l10n::Language::kEnglish);
  english.Check();
  EXPECT_TRUE(HasLine(english, "    line 2: GONE.ZIP"));
  EXPECT_EQ(english.lines().back(), "1 area checked: 2 findings");
  for (const ui::AreaCheckSession* s : {&session, &english}) {
    for (const std::string& line : s->lines())
      EXPECT_EQ(line.find("--"), std::string::npos) << line;
  }
  EXPECT_EQ(english.Question(check::Repair::kAddMissing),
            "Enter every file without an entry at the end of FILES.BBS?");
  EXPECT_TRUE(session.CanRepair(check::Repair::kAddMissing));
  EXPECT_TRUE(session.CanRepair(check::Repair::kRemoveOrphans));
  // The area holds no leftover temporary list, so there is nothing to recover from.
  EXPECT_FALSE(session.CanRepair(check::Repair::kRecoverTemp));
}

TEST_F(AreaCheckSessionTest, RepairRunsOneKindAndChecksAgain) {
  ui::AreaCheckSession session(area.fs, area.settings, dir, nullptr);
  session.Check();
  // The text goes in as UTF-8 and reaches the list in its code page: the two bytes C3 BC become
  // the single byte 81. The new entry goes to the end, its name padded to 13 columns so that the
  // text starts in column 14.
  session.Repair(check::Repair::kAddMissing, "Neu \xC3\xBC");  // "Neu ü"
  EXPECT_EQ(area.Read(dir, "FILES.BBS"),
            CrLf({"A.ZIP        One", "GONE.ZIP     Gone", "NEW.ZIP      Neu \x81"}));
  // The line that tells what was done has to survive the check that follows the repair.
  EXPECT_TRUE(HasLine(session, "  erledigt: Eintrag f\u00fcr NEW.ZIP in FILES.BBS erg\u00e4nzt"));
  EXPECT_FALSE(session.CanRepair(check::Repair::kAddMissing));
  EXPECT_TRUE(session.CanRepair(check::Repair::kRemoveOrphans));
  // Only GONE.ZIP is left, since this repair runs one kind and leaves the other finding alone.
  EXPECT_EQ(session.total(), 1u);
}

// Beside a leftover temporary list that holds the whole list and more, a
// repair clears the leftovers up first: the entries the leftover alone held
// stay, and nothing the repair removed comes back later.
TEST_F(AreaCheckSessionTest, BesideALeftoverARepairRecoversFirstAndSaysSo) {
  // OHNE.TXT is a file of the area whose entry stands only in the leftover written next.
  area.WriteFiles(dir, {"OHNE.TXT"});
  area.Write(dir, "FILESNEW.BBS",
             CrLf({"A.ZIP        One", "GONE.ZIP     Gone", "OHNE.TXT     Notizen"}));
  ui::AreaCheckSession session(area.fs, area.settings, dir, nullptr);
  session.Check();
  EXPECT_NE(session.Question(check::Repair::kAddMissing).find("Zuerst werden die Reste aufger"),
            std::string::npos);
  // Recovering is itself the clearing up, so its own question announces no step before it.
  EXPECT_EQ(session.Question(check::Repair::kRecoverTemp).find("Zuerst"), std::string::npos);
  session.Repair(check::Repair::kAddMissing, "neu");
  // The order of the steps shows in the result: OHNE.TXT keeps its text "Notizen" from the
  // leftover. Had the missing entries been added first, it would have got the placeholder "neu"
  // like NEW.ZIP.
  EXPECT_EQ(area.Read(dir, "FILES.BBS"), CrLf({"A.ZIP        One", "GONE.ZIP     Gone",
                                               "OHNE.TXT     Notizen", "NEW.ZIP      neu"}));
  EXPECT_FALSE(area.Exists(dir, "FILESNEW.BBS"));
  // The first repair used up FILESNEW.BBS, so the next question no longer mentions leftovers.
  EXPECT_EQ(session.Question(check::Repair::kRemoveOrphans).find("Zuerst"), std::string::npos);
  session.Repair(check::Repair::kRemoveOrphans, "");
  EXPECT_EQ(area.Read(dir, "FILES.BBS"),
            CrLf({"A.ZIP        One", "OHNE.TXT     Notizen", "NEW.ZIP      neu"}));
  EXPECT_EQ(session.total(), 0u);
}

TEST_F(AreaCheckSessionTest, PlaceholderOutsideTheCodePageIsRefused) {
  ui::AreaCheckSession session(area.fs, area.settings, dir, nullptr);
  session.Check();
  // Taken after the check, so the comparison below covers the repair alone.
  const std::optional<std::string> before = area.Read(dir, "FILES.BBS");
  // A character the code page lacks must stop the repair before the list is written; the test
  // wants an error and an unchanged list, not a substitute character.
  session.Repair(check::Repair::kAddMissing, "\xE2\x82\xAC");  // the euro sign
  EXPECT_EQ(area.Read(dir, "FILES.BBS"), before);
  ASSERT_TRUE(session.error().has_value());
}

TEST_F(AreaCheckSessionTest, FileLayerFailureIsAMessageLine) {
  ui::AreaCheckSession session(area.fs, area.settings, dir, nullptr);
  area.fs.SetFaultHook(FailNth(1, EIO, platform::FsOp::Read, "FILES.BBS"));
  EXPECT_NO_THROW(session.Check());
  ASSERT_TRUE(session.error().has_value());
  // With start position 0, rfind matches only at the beginning of the line, so this tests a prefix
  // and leaves the wording of the system's error open.
  EXPECT_EQ(session.lines().front().rfind(
                "Fehler: read '" + platform::JoinPath(dir, "FILES.BBS") + "'", 0),
            0u)
      << session.lines().front();
  // A check that broke off has no findings to rely on, so it offers no repair.
  EXPECT_FALSE(session.CanRepair(check::Repair::kAddMissing));

  // From here on it is a write that fails. Repair is called although CanRepair has just answered
  // false; it must still not throw, and the list must stay as it was.
  area.fs.SetFaultHook(FailNth(1, ENOSPC, platform::FsOp::Write));
  const std::optional<std::string> before = area.Read(dir, "FILES.BBS");
  EXPECT_NO_THROW(session.Repair(check::Repair::kAddMissing, "x"));
  EXPECT_TRUE(session.error().has_value());
  EXPECT_EQ(area.Read(dir, "FILES.BBS"), before);
}

}  // namespace
}  // namespace dorventa::testing
