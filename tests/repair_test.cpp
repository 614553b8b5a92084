// The repairs of an area: what each one writes, what it keeps in its backups,
// what it refuses, and that no fault of the file layer loses a byte.

#include "check/repair.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalog/replace.h"
#include "check/area_check.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "test_area.h"
#include "transfer/operations.h"

namespace dorventa::testing {
namespace {

using namespace std::string_literals;
using check::FileDescription;

// The repair puts the request's stamp into the names of its backups. A fixed one lets the tests
// ask for a backup by its exact name.
constexpr char kStamp[] = "20261216-120000";

// The three switches come in the order add, remove, recover. The placeholder and the describe
// callback stay unset, so an entry added with this request alone has no text behind its name.
check::RepairRequest Request(bool add, bool remove, bool recover) {
  check::RepairRequest r;
  r.add_missing = add;
  r.remove_orphans = remove;
  r.recover_temp = recover;
  r.prefix = "   +";
  r.stamp = kStamp;
  return r;
}

// The directory's files and their contents.
std::map<std::string, std::string> Snapshot(TestArea& area, const std::string& dir) {
  std::map<std::string, std::string> files;
  // Reads through the area's own file layer, so a fault hook must be taken off before the call. A
  // name whose bytes cannot be read, such as a directory, is kept with a marker and still shows up
  // in the comparison.
  for (const std::string& n : area.fs.ListNames(dir))
    files[n] = ReadBytes(platform::JoinPath(dir, n)).value_or("<dir>");
  return files;
}

// Runs `run` once to count the file layer's operations, then once per
// operation with that operation failing (EIO, then ENOSPC), each time on a fresh
// area made by `setup`; `verify` looks at the area afterwards.
template <typename Setup, typename Run, typename Verify>
void SweepFaults(Setup setup, Run run, Verify verify) {
  // The first run only counts. Its number sets the length of the sweep, so setup and run must do
  // the same operations each time they are called.
  int operations = 0;
  {
    TestArea area;
    const std::string dir = setup(area);
    // The hook and this function share the counter; it is read after the run, while the hook may
    // still be in place.
    auto count = std::make_shared<int>(0);
    area.fs.SetFaultHook(CountOperations(count));
    run(area, dir);
    operations = *count;
  }
  // A run with hardly an operation would make the sweep pass without testing much, for example if
  // the hook were not reached at all.
  ASSERT_GT(operations, 5);
  for (int error : {EIO, ENOSPC}) {
    // Goes one past the counted operations: with 20 counted, k runs from 1 to 21, and the run with
    // 21 meets no fault.
    for (int k = 1; k <= operations + 1; ++k) {
      TestArea area;
      const std::string dir = setup(area);
      // Set after the setup, so that only the operations of the run are counted and can fail.
      area.fs.SetFaultHook(FailNth(k, error));
      bool failed = false;
      // An IoError is an allowed outcome of a fault and is passed on to verify. An exception of
      // another type is not caught here and fails the test.
      try {
        run(area, dir);
      } catch (const platform::IoError&) {
        failed = true;
      }
      // Off before verify and Snapshot, whose own reads would otherwise run into the hook.
      area.fs.SetFaultHook(nullptr);
      SCOPED_TRACE("operation " + std::to_string(k) + " failed with " + std::to_string(error));
      verify(area, dir, failed);
      // Whatever operation failed, the repair has to clear away its hidden files before it returns
      // or throws.
      for (const auto& [name, bytes] : Snapshot(area, dir)) {
        EXPECT_FALSE(check::IsOwnTemporary(name)) << name;
      }
      // The fault lies behind the last operation here, so a failure would come from the repair
      // itself or from a setup that differs between runs.
      if (k == operations + 1) {
        EXPECT_FALSE(failed);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Adding entries for files without one

TEST(AddMissing, EntriesWithPlaceholderAtTheEndInNameOrder) {
  TestArea area;
  const std::string dir = area.Dir("a");
  area.WriteFiles(dir, {"A.ZIP", "ZED.TXT", "mid.zip", "VERYLONGNAME.ZIP"});
  area.WriteFilesBbs(dir, "A.ZIP        One"s);  // no line end behind the last line
  check::RepairRequest request = Request(true, false, false);
  request.placeholder = "Neu eingetroffen";
  check::RepairOutcome outcome = check::RepairArea(area.fs, dir, request);
  // The order is that of the bytes, so capitals come before small letters and mid.zip is last. The
  // line end that was missing behind One is written before the first new entry. VERYLONGNAME.ZIP
  // has 16 characters, more than the name field, and gets a single blank before its text.
  EXPECT_EQ(area.Read(dir, "FILES.BBS"),
            CrLf({"A.ZIP        One", "VERYLONGNAME.ZIP Neu eingetroffen",
                  "ZED.TXT      Neu eingetroffen", "mid.zip      Neu eingetroffen"}));
  // One report for each added entry, three for this list.
  EXPECT_EQ(outcome.done.size(), 3u);
  EXPECT_EQ(check::CheckArea(area.fs, dir, {"   +"}).total(), 0u);
}

TEST(AddMissing, DescriptionFromTheArchiveWithContinuationLines) {
  TestArea area;
  const std::string dir = area.Dir("a");
  area.WriteFiles(dir, {"GAME.ZIP", "BROKEN.ZIP", "OLD.ARJ"});
  check::RepairRequest request = Request(true, false, false);
  request.placeholder = "?";
  // Stands in for the archive reader and gives one file each of the three results: a description,
  // a broken archive, and no reader for the format.
  request.describe = [](const std::string& path) {
    FileDescription d;
    if (path.ends_with("GAME.ZIP")) {
      d.status = FileDescription::Status::kFound;
      // The blanks at the start of the second line belong to the description. They stay behind the
      // prefix, so the list gets the prefix and then two blanks, and the byte 0x81 goes through as
      // it is.
      d.lines = {"Ein Spiel", "  f\x81r zwei"};
    } else if (path.ends_with("BROKEN.ZIP")) {
      d.status = FileDescription::Status::kBroken;
      d.detail = "truncated";
    } else {
      d.status = FileDescription::Status::kNoReader;
    }
    return d;
  };
  check::RepairOutcome outcome = check::RepairArea(area.fs, dir, request);
  // A new list: created with the entries.
  EXPECT_EQ(area.Read(dir, "FILES.BBS"), CrLf({"BROKEN.ZIP   ?", "GAME.ZIP     Ein Spiel",
                                               "   +  f\x81r zwei", "OLD.ARJ      ?"}));
  // Both files without a description still got an entry with the placeholder; the findings tell
  // why. They follow the order of the names, BROKEN.ZIP before OLD.ARJ, and GAME.ZIP adds none.
  ASSERT_EQ(outcome.findings.size(), 2u);
  EXPECT_EQ(outcome.findings[0].kind, check::FindingKind::kBrokenArchive);
  EXPECT_EQ(outcome.findings[1].kind, check::FindingKind::kNoArchiveReader);
}

TEST(AddMissing, GoesInFrontOfATextEndingCtrlZ) {
  TestArea area;
  const std::string dir = area.Dir("a");
  area.WriteFiles(dir, {"A.ZIP", "B.ZIP"});
  area.WriteFilesBbs(dir,
                     "A.ZIP        One\r\n\x1A"
                     "tail"s);
  // The text of the list ends at the Ctrl-Z, so an entry behind it would not be part of the list.
  // The new one goes in front, and the Ctrl-Z and the bytes behind it stay. Without a placeholder
  // the entry is the name padded to 13 columns.
  check::RepairArea(area.fs, dir, Request(true, false, false));
  EXPECT_EQ(area.Read(dir, "FILES.BBS"),
            "A.ZIP        One\r\nB.ZIP        \r\n\x1A"
            "tail"s);
}

TEST(AddMissing, ReadOnlyListIsRefusedAndUnchanged) {
  TestArea area;
  const std::string dir = area.Dir("a");
  area.WriteFiles(dir, {"A.ZIP", "B.ZIP"});
  // B.ZIP has no entry, so the repair does have something to write and must refuse it, not merely
  // find nothing to do.
  MakeReadOnly(area.WriteFilesBbs(dir, CrLf({"A.ZIP        One"})));
  check::RepairOutcome outcome = check::RepairArea(area.fs, dir, Request(true, false, false));
  EXPECT_EQ(area.Read(dir, "FILES.BBS"), CrLf({"A.ZIP        One"}));
  ASSERT_EQ(outcome.refused.size(), 1u);
  EXPECT_NE(outcome.refused[0].find("read-only"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Removing entries and records without a file

const std::string kBbs = CrLf({"; Bereich", "A.ZIP        One", "   +one more", "GONE.ZIP     Gone",
                               "   +gone more", "      | old style, goes along", "B.ZIP        Two",
                               "gone.zip     Gone again", "", "   +not an entry's"});
// An indented line behind an entry belongs to it whatever the prefix: it goes
// with the entry of the file that is gone.
const std::string kBbsAfter = CrLf({"; Bereich", "A.ZIP        One", "   +one more",
                                    "B.ZIP        Two", "", "   +not an entry's"});
// The lines taken out, in the order of the list. Together with kBbsAfter they make up kBbs, 4 and
// 6 of its 10 lines. Both spellings of GONE.ZIP go, as names are compared without regard to case,
// while the prefixed line behind the empty line belongs to no entry and stays.
const std::string kBbsRemoved = CrLf({"GONE.ZIP     Gone", "   +gone more",
                                      "      | old style, goes along", "gone.zip     Gone again"});

TEST(RemoveOrphans, RemovedBytesGoToDatedBackups) {
  TestArea area;
  const std::string dir = area.Dir("a");
  area.WriteFiles(dir, {"A.ZIP", "B.ZIP"});
  area.WriteFilesBbs(dir, kBbs);
  // GONE.ZIP has two records with different counters. Both must reach the backup in their order,
  // so that neither count is lost.
  area.WriteFilesRdc(dir, {RdcRecord("A.ZIP", 1), RdcRecord("GONE.ZIP", 2), RdcRecord("B.ZIP", 3),
                           RdcRecord("GONE.ZIP", 4)});
  check::RepairOutcome outcome = check::RepairArea(area.fs, dir, Request(false, true, false));
  EXPECT_EQ(area.Read(dir, "FILES.BBS"), kBbsAfter);
  EXPECT_EQ(area.Read(dir, "FILES.BBS.removed-"s + kStamp), kBbsRemoved);
  EXPECT_EQ(area.Read(dir, "FILES.RDC"), RdcRecord("A.ZIP", 1) + RdcRecord("B.ZIP", 3));
  EXPECT_EQ(area.Read(dir, "FILES.RDC.removed-"s + kStamp),
            RdcRecord("GONE.ZIP", 2) + RdcRecord("GONE.ZIP", 4));
  // One report for each list, although two entries and two records went.
  EXPECT_EQ(outcome.done.size(), 2u);
  // A second run finds nothing to remove and makes no second backup.
  check::RepairArea(area.fs, dir, Request(false, true, false));
  // The stamp is the same in both runs, so this asks for the backup's name with a number behind
  // it.
  EXPECT_FALSE(area.Exists(dir, "FILES.BBS.removed-"s + kStamp + "-2"));
}

// A file whose name holds a blank cannot be told from an entry of its first
// word: such an entry is no orphan to remove.
TEST(RemoveOrphans, AnEntryThatMayBeginAFileNameWithABlankStays) {
  TestArea area;
  const std::string dir = area.Dir("a");
  // The first word of the second entry is MIT, and no file has that name, but a file begins with
  // it and a blank.
  area.WriteFiles(dir, {"MIT LEER.ZIP", "A.ZIP"});
  area.WriteFilesBbs(
      dir, CrLf({"A.ZIP        One", "MIT LEER.ZIP Zwei", "   +more", "GONE.ZIP     Gone"}));
  check::CheckOptions options;
  options.prefix = "   +";
  const check::AreaReport report = check::CheckArea(area.fs, dir, options);
  // The check may report MIT as an entry without a file, but must not offer it for removal.
  for (const check::Finding& f : report.findings) {
    if (f.kind == check::FindingKind::kEntryWithoutFile && f.name == "MIT") {
      EXPECT_FALSE(f.mendable);
    }
  }
  // The one that can be removed is GONE.ZIP. The repair below has to agree with this count.
  EXPECT_EQ(report.Mendable(check::Repair::kRemoveOrphans), 1u);
  check::RepairArea(area.fs, dir, Request(false, true, false));
  EXPECT_EQ(area.Read(dir, "FILES.BBS"),
            CrLf({"A.ZIP        One", "MIT LEER.ZIP Zwei", "   +more"}));
  EXPECT_EQ(area.Read(dir, "FILES.BBS.removed-"s + kStamp), CrLf({"GONE.ZIP     Gone"}));
}

TEST(RemoveOrphans, EveryFaultLosesNothing) {
  const std::string rdc = RdcRecord("A.ZIP", 1) + RdcRecord("GONE.ZIP", 2);
  const std::string bbs_backup = "FILES.BBS.removed-"s + kStamp;
  const std::string rdc_backup = "FILES.RDC.removed-"s + kStamp;
  SweepFaults(
      [&](TestArea& area) {
        const std::string dir = area.Dir("a");
        area.WriteFiles(dir, {"A.ZIP", "B.ZIP"});
        area.WriteFilesBbs(dir, kBbs);
        // One record to keep and one to remove, so that this list is rewritten as well and the
        // sweep reaches the operations on both lists.
        area.Write(dir, "FILES.RDC", rdc);
        return dir;
      },
      [](TestArea& area, const std::string& dir) {
        check::RepairArea(area.fs, dir, Request(false, true, false));
      },
      [&](TestArea& area, const std::string& dir, bool failed) {
        // Reading a missing name with [] adds it with empty bytes, so a lost list fails the
        // comparisons below. Whether a backup is absent is asked with count, which adds nothing.
        std::map<std::string, std::string> files = Snapshot(area, dir);
        // Each list is whole, old or new; a new one has its removed bytes beside it.
        if (files["FILES.BBS"] == kBbsAfter) {
          // A new list is acceptable only with its complete backup beside it, so the backup has to
          // be whole before the list is replaced.
          EXPECT_EQ(files[bbs_backup], kBbsRemoved);
        } else {
          EXPECT_EQ(files["FILES.BBS"], kBbs);
          // A list that was not changed must not have a backup, not even an empty or partial one.
          EXPECT_EQ(files.count(bbs_backup), 0u);
        }
        // Judged apart from FILES.BBS: a fault between the two lists may leave one new and the
        // other old.
        if (files["FILES.RDC"] == RdcRecord("A.ZIP", 1)) {
          EXPECT_EQ(files[rdc_backup], RdcRecord("GONE.ZIP", 2));
        } else {
          EXPECT_EQ(files["FILES.RDC"], rdc);
          EXPECT_EQ(files.count(rdc_backup), 0u);
        }
        EXPECT_EQ(files.count("FILESNEW.BBS") + files.count("FILESNEW.RDC"), 0u);
        if (!failed) {
          // A fault the repair passed over leaves findings for the next run, never a wrong list.
          const bool done =
              files["FILES.BBS"] == kBbsAfter && files["FILES.RDC"] == RdcRecord("A.ZIP", 1);
          // A repair that returns normally with an orphan still listed is accepted, as the check
          // still finds GONE.ZIP and a later run can remove it.
          EXPECT_TRUE(done || check::CheckArea(area.fs, dir, {"   +"}).total() > 0);
        }
      });
}

TEST(AddMissing, EveryFaultLeavesTheOldOrTheNewList) {
  const std::string old_list = CrLf({"A.ZIP        One"});
  const std::string new_list = CrLf({"A.ZIP        One", "B.ZIP        x"});
  // Without a tail the entry goes at the end of the file; with the Ctrl-Z it has to go in front of
  // it. The sweep covers both ways of writing.
  for (const std::string& tail : {""s, "\x1A"s}) {
    SweepFaults(
        [&](TestArea& area) {
          const std::string dir = area.Dir("a");
          area.WriteFiles(dir, {"A.ZIP", "B.ZIP"});
          area.WriteFilesBbs(dir, old_list + tail);
          return dir;
        },
        [](TestArea& area, const std::string& dir) {
          check::RepairRequest request = Request(true, false, false);
          request.placeholder = "x";
          check::RepairArea(area.fs, dir, request);
        },
        [&](TestArea& area, const std::string& dir, bool) {
          const std::optional<std::string> now = area.Read(dir, "FILES.BBS");
          // A list that is missing is an empty optional and equals neither text, so losing
          // FILES.BBS fails here. The old list is allowed after a failed run and after one that
          // returned normally.
          EXPECT_TRUE(now == old_list + tail || now == new_list + tail) << now.value_or("-");
        });
  }
}

// ---------------------------------------------------------------------------
// Leftovers

TEST(RecoverTemp, CutCatalogueIsReplacedByTheWholeLeftover) {
  TestArea area;
  const std::string dir = area.Dir("a");
  area.WriteFiles(dir, {"A.ZIP", "B.ZIP"});
  const std::string whole = CrLf({"A.ZIP        One", "B.ZIP        Two"});
  // The first line takes 16 characters and its line end, 18 bytes in all. The cut at 21 leaves
  // three bytes of the second line, B.Z, as a write that broke off would.
  area.WriteFilesBbs(dir, whole.substr(0, 21));
  area.Write(dir, "FILESNEW.BBS", whole);
  area.Write(dir, ".dorventa-FILES.RDC.Xy12Ab", "stale");
  // An empty leftover holds nothing to recover and is simply taken away.
  area.Write(dir, "FILESNEW.RDC", "");
  check::RepairOutcome outcome = check::RepairArea(area.fs, dir, Request(false, false, true));
  EXPECT_EQ(area.Read(dir, "FILES.BBS"), whole);
  // The leftover's bytes stay under a dated name even though FILES.BBS now holds the same.
  EXPECT_EQ(area.Read(dir, "FILESNEW.BBS.kept-"s + kStamp), whole);
  EXPECT_FALSE(area.Exists(dir, "FILESNEW.BBS"));
  EXPECT_FALSE(area.Exists(dir, "FILESNEW.RDC"));
  EXPECT_FALSE(area.Exists(dir, ".dorventa-FILES.RDC.Xy12Ab"));
  // Three leftovers were dealt with: the full FILESNEW.BBS, the empty FILESNEW.RDC and the hidden
  // file.
  EXPECT_EQ(outcome.done.size(), 3u);
  // The backups must not count as findings, or an area would never come out of a repair without
  // any.
  EXPECT_EQ(check::CheckArea(area.fs, dir, {"   +"}).total(), 0u);
}

TEST(RecoverTemp, LeftoverThatLacksCatalogueLinesOnlyReports) {
  TestArea area;
  const std::string dir = area.Dir("a");
  area.WriteFiles(dir, {"A.ZIP"});
  const std::string list = CrLf({"A.ZIP        One", "B.ZIP        Two"});
  // Lacks the line of B.ZIP and has one for C.ZIP. Putting it in place would lose B.ZIP's entry,
  // so both files stay as they are for a person to compare.
  const std::string leftover = CrLf({"A.ZIP        One", "C.ZIP        Three"});
  area.WriteFilesBbs(dir, list);
  area.Write(dir, "FILESNEW.BBS", leftover);
  check::RepairOutcome outcome = check::RepairArea(area.fs, dir, Request(false, false, true));
  EXPECT_EQ(area.Read(dir, "FILES.BBS"), list);
  EXPECT_EQ(area.Read(dir, "FILESNEW.BBS"), leftover);
  EXPECT_EQ(outcome.refused.size(), 1u);
  EXPECT_TRUE(outcome.done.empty());
}

// A leftover that is a link is no leftover of a rewrite: whoever writes the
// area could have linked it to any file that holds the list's lines and more.
TEST(RecoverTemp, LeftoverThatIsALinkOnlyReports) {
  TestArea area;
  const std::string dir = area.Dir("a");
  const std::string outside = area.Dir("outside");
  area.WriteFiles(dir, {"A.ZIP"});
  const std::string list = CrLf({"A.ZIP        One"});
  // Holds the list's line and one more, so by its content it would pass for a whole leftover. Only
  // its being a link can decide.
  const std::string secret = area.Write(outside, "SECRET", list + CrLf({"root:secret"}));
  area.WriteFilesBbs(dir, list);
  ASSERT_EQ(::symlink(secret.c_str(), platform::JoinPath(dir, "FILESNEW.BBS").c_str()), 0);
  const check::AreaReport report = check::CheckArea(area.fs, dir, {"   +"});
  // The check must not offer what the repair refuses.
  ASSERT_EQ(report.Mendable(check::Repair::kRecoverTemp), 0u);
  check::RepairOutcome outcome = check::RepairArea(area.fs, dir, Request(false, false, true));
  EXPECT_EQ(area.Read(dir, "FILES.BBS"), list);
  // The file behind the link must be unchanged too, as a repair that followed the link could move
  // or empty it.
  EXPECT_EQ(ReadBytes(secret), list + CrLf({"root:secret"}));
  ASSERT_EQ(outcome.refused.size(), 1u);
  EXPECT_NE(outcome.refused[0].find("it is a link"), std::string::npos) << outcome.refused[0];
  EXPECT_TRUE(outcome.done.empty());
}

TEST(RecoverTemp, EveryFaultKeepsTheLeftoverWhole) {
  const std::string whole = CrLf({"A.ZIP        One", "B.ZIP        Two"});
  // The same cut as above, in the middle of the second entry's name.
  const std::string cut = whole.substr(0, 21);
  SweepFaults(
      [&](TestArea& area) {
        const std::string dir = area.Dir("a");
        area.WriteFiles(dir, {"A.ZIP", "B.ZIP"});
        area.WriteFilesBbs(dir, cut);
        area.Write(dir, "FILESNEW.BBS", whole);
        return dir;
      },
      [](TestArea& area, const std::string& dir) {
        check::RepairArea(area.fs, dir, Request(false, false, true));
      },
      [&](TestArea& area, const std::string& dir, bool) {
        std::map<std::string, std::string> files = Snapshot(area, dir);
        // A mixture of the two, or an empty list, is not accepted after any fault.
        EXPECT_TRUE(files["FILES.BBS"] == cut || files["FILES.BBS"] == whole);
        const std::string kept = "FILESNEW.BBS.kept-"s + kStamp;
        // The leftover is whole under its name or under its backup name, and
        // the list is recovered whenever it no longer stands under its name.
        if (files.count("FILESNEW.BBS")) {
          EXPECT_EQ(files["FILESNEW.BBS"], whole);
          EXPECT_EQ(files.count(kept), 0u);  // no empty backup left behind
        } else {
          EXPECT_EQ(files[kept], whole);
          // The leftover may lose its own name only when FILES.BBS is whole. Taken away earlier,
          // it would leave the cut list as the only one under a name that programs read.
          EXPECT_EQ(files["FILES.BBS"], whole);
        }
      });
}

// A leftover FILESNEW.BBS with content may be the only whole list: no repair
// changes FILES.BBS beside it unless the recovery runs first in the same call.
struct LeftoverCase {
  // Becomes the test's name in gtest, so it must be unique and made of letters and digits without
  // blanks.
  const char* label;
  // In the order in which Request takes them.
  bool add, remove, recover;
  std::string leftover;
  std::string bbs_after;  // FILES.BBS afterwards
  bool leftover_stays;
  // Empty where nothing may be refused; the number and the order of the refusals are checked as
  // well.
  std::vector<std::string> refused_starts;  // the refusals, by their beginning
};

class RepairBesideALeftover : public ::testing::TestWithParam<LeftoverCase> {};

// WEG.ZIP has no file, and the entry of OHNE.TXT is only a name.
const std::string kDriftBbs = CrLf({"A.ZIP        One", "WEG.ZIP      Gone", "OHNE.TXT"});
// Has each line of kDriftBbs in the same order and one more for OHNE.TXT, so it can take the
// list's place without losing anything.
const std::string kDriftWhole =
    CrLf({"A.ZIP        One", "WEG.ZIP      Gone", "OHNE.TXT     Notizen", "OHNE.TXT"});
// Another text for A.ZIP and no line for WEG.ZIP: it cannot replace kDriftBbs without loss.
const std::string kDriftOther = CrLf({"A.ZIP        Anders", "OHNE.TXT     Notizen"});

TEST_P(RepairBesideALeftover, RefusesUnlessTheRecoveryRunsFirst) {
  const LeftoverCase& c = GetParam();
  TestArea area;
  const std::string dir = area.Dir("a");
  // NEU.ZIP has no entry and WEG.ZIP in the list has no file, so adding and removing would both
  // have work to do if the leftover did not hold them back.
  area.WriteFiles(dir, {"A.ZIP", "OHNE.TXT", "NEU.ZIP"});
  area.WriteFilesBbs(dir, kDriftBbs);
  area.Write(dir, "FILESNEW.BBS", c.leftover);
  check::RepairRequest request = Request(c.add, c.remove, c.recover);
  request.placeholder = "neu";
  const check::RepairOutcome outcome = check::RepairArea(area.fs, dir, request);
  EXPECT_EQ(area.Read(dir, "FILES.BBS"), c.bbs_after);
  EXPECT_EQ(area.Exists(dir, "FILESNEW.BBS"), c.leftover_stays);
  // An assertion that stops the test, because the loop below uses the same index for both vectors.
  ASSERT_EQ(outcome.refused.size(), c.refused_starts.size());
  for (std::size_t i = 0; i < c.refused_starts.size(); ++i) {
    EXPECT_TRUE(outcome.refused[i].starts_with(c.refused_starts[i])) << outcome.refused[i];
    // The recovery's own refusal speaks of the leftover itself. The other repairs have to name the
    // leftover beside the list as their reason.
    if (c.refused_starts[i].starts_with("FILESNEW")) continue;
    EXPECT_NE(outcome.refused[i].find("FILESNEW.BBS lies beside FILES.BBS"), std::string::npos)
        << outcome.refused[i];
  }
}

// With all three switches the recovery puts kDriftWhole in place, then WEG.ZIP goes and NEU.ZIP is
// added, which leaves four lines. If the recovery is refused, the other two are refused after it,
// removal before adding. An empty leftover holds no lines that could be lost, so adding goes ahead
// beside it, and it stays because no recovery was asked for.
INSTANTIATE_TEST_SUITE_P(
    Repairs, RepairBesideALeftover,
    ::testing::Values(LeftoverCase{"AddMissingAlone",
                                   true,
                                   false,
                                   false,
                                   kDriftWhole,
                                   kDriftBbs,
                                   true,
                                   {"no entries added: "}},
                      LeftoverCase{"RemoveOrphansAlone",
                                   false,
                                   true,
                                   false,
                                   kDriftWhole,
                                   kDriftBbs,
                                   true,
                                   {"entries without a file not removed: "}},
                      LeftoverCase{"AllRecoversFirst",
                                   true,
                                   true,
                                   true,
                                   kDriftWhole,
                                   CrLf({"A.ZIP        One", "OHNE.TXT     Notizen", "OHNE.TXT",
                                         "NEU.ZIP      neu"}),
                                   false,
                                   {}},
                      LeftoverCase{"NotRecoverableStaysRefused",
                                   true,
                                   true,
                                   true,
                                   kDriftOther,
                                   kDriftBbs,
                                   true,
                                   {"FILESNEW.BBS not recovered",
                                    "entries without a file not removed: ", "no entries added: "}},
                      LeftoverCase{"EmptyLeftoverIsNoReason",
                                   true,
                                   false,
                                   false,
                                   "",
                                   kDriftBbs + CrLf({"NEU.ZIP      neu"}),
                                   true,
                                   {}}),
    [](const ::testing::TestParamInfo<LeftoverCase>& row) { return std::string(row.param.label); });

// What --remove-orphans took out does not come back with a later --recover-temp:
// beside the leftover it takes nothing out.
TEST(RepairBesideALeftoverInTurn, RemovedEntriesDoNotComeBack) {
  TestArea area;
  const std::string dir = area.Dir("a");
  area.WriteFiles(dir, {"A.ZIP", "OHNE.TXT"});
  area.WriteFilesBbs(dir, kDriftBbs);
  area.Write(dir, "FILESNEW.BBS", kDriftWhole);
  // If this removed WEG.ZIP from the list, the leftover would still hold its entry, and the
  // recovery that follows would bring it back.
  const check::RepairOutcome refused = check::RepairArea(area.fs, dir, Request(false, true, false));
  EXPECT_EQ(refused.refused.size(), 1u);
  EXPECT_EQ(area.Read(dir, "FILES.BBS"), kDriftBbs);
  EXPECT_FALSE(area.Exists(dir, "FILES.BBS.removed-"s + kStamp));
  check::RepairArea(area.fs, dir, Request(false, false, true));
  EXPECT_EQ(area.Read(dir, "FILES.BBS"), kDriftWhole);
  // The leftover is gone from its name by now, so the same request that was refused above goes
  // through.
  check::RepairArea(area.fs, dir, Request(false, true, false));
  EXPECT_EQ(area.Read(dir, "FILES.BBS"),
            CrLf({"A.ZIP        One", "OHNE.TXT     Notizen", "OHNE.TXT"}));
  EXPECT_EQ(area.Read(dir, "FILES.BBS.removed-"s + kStamp), CrLf({"WEG.ZIP      Gone"}));
}

// A hidden file of ours that a running command holds is in use: the check
// does not call it stale and the recovery leaves it. What the recovery does
// take away stays in a dated backup beside the lists.
TEST(RecoverTemp, AHiddenFileInUseStaysAndWhatGoesIsKept) {
  TestArea area;
  const std::string dir = area.Dir("a");
  area.WriteFiles(dir, {"A.ZIP"});
  area.WriteFilesBbs(dir, CrLf({"A.ZIP        One"}));
  // The file counts as in use as long as this object keeps it open, so it has to live until the
  // Close further down.
  platform::File running = catalog::CreateOwnTemporary(area.fs, dir, "copy");
  running.Write("half a copy", 11);
  // Taken while the file is open; the path is needed again after the Close.
  const std::string running_path = running.path();
  area.Write(dir, ".dorventa-FILES.RDC.Ab3xQz", "left by a crash");

  // Runs a new check at each call, since the same file changes from in use to stale during the
  // test.
  const auto stale = [&] {
    check::CheckOptions options;
    options.prefix = "   +";
    std::vector<std::string> names;
    for (const check::Finding& f : check::CheckArea(area.fs, dir, options).findings) {
      if (f.kind == check::FindingKind::kStaleTemporary) names.push_back(f.file);
    }
    return names;
  };
  EXPECT_EQ(stale(), std::vector<std::string>{".dorventa-FILES.RDC.Ab3xQz"});
  const check::RepairOutcome outcome = check::RepairArea(area.fs, dir, Request(false, false, true));
  EXPECT_EQ(ReadBytes(running_path), "half a copy");
  EXPECT_FALSE(area.Exists(dir, ".dorventa-FILES.RDC.Ab3xQz"));
  // The backup's name is made of the list's name, the stamp and the hidden file's whole name, so
  // it tells which file the bytes came from.
  const std::string kept = "FILES.RDC.removed-"s + kStamp + ".dorventa-FILES.RDC.Ab3xQz";
  EXPECT_EQ(area.Read(dir, kept), "left by a crash");
  ASSERT_EQ(outcome.done.size(), 1u);
  EXPECT_NE(outcome.done[0].find(kept), std::string::npos) << outcome.done[0];
  // The backup is none of the area's downloads.
  EXPECT_TRUE(stale().empty());
  // Otherwise the check would take the backup for a download without an entry, and adding missing
  // entries would list it.
  EXPECT_TRUE(check::IsAreaOwnName(kept));

  // Once its command has ended, the file is a stale one like any other.
  running.Close();
  // Cuts the directory and the slash off the path, as a finding gives the bare name.
  EXPECT_EQ(stale(), std::vector<std::string>{running_path.substr(dir.size() + 1)});
}

// While a command runs, the hidden files it prepared are in use, as another
// program sees them at the moment the command places its copy.
TEST(RecoverTemp, TheHiddenFilesOfARunningCommandAreInUse) {
  TestArea area;
  const std::string from = area.Dir("from");
  const std::string to = area.Dir("to");
  area.WriteFiles(from, {"FILE.ZIP"});
  area.WriteFilesBbs(from, CrLf({"FILE.ZIP     One"}));
  area.WriteFilesRdc(from, {RdcRecord("FILE.ZIP", 1)});
  area.WriteFilesBbs(to,
                     CrLf({"OLD.ZIP      Two"}) + "\x1A");  // the entry goes in front: a new list
  // A file layer of its own without a hook: its calls inside the hook below do not call that hook
  // again.
  platform::RealFileSystem observer;
  std::vector<std::string> in_use;
  std::vector<std::string> not_in_use;
  std::uint64_t stale_findings = 0;
  area.fs.SetFaultHook([&](platform::FsOp op, const std::string& path) {
    // The look is taken once, when the copy is about to get its final name and the prepared files
    // are still under their hidden ones. Once a name is in either vector, later renames are passed
    // over.
    if (op == platform::FsOp::Rename && in_use.empty() && not_in_use.empty() &&
        path.find("/.dorventa-copy.") != std::string::npos) {
      for (const std::string& name : observer.ListNames(to)) {
        if (!check::IsOwnTemporary(name)) continue;
        (observer.InUse(platform::JoinPath(to, name)) ? in_use : not_in_use).push_back(name);
      }
      check::CheckOptions options;
      options.prefix = "   +";
      stale_findings = check::CheckArea(observer, to, options)
                           .counts[static_cast<std::size_t>(check::FindingKind::kStaleTemporary)];
    }
    // Zero lets the operation go on; the hook only watches.
    return 0;
  });
  transfer::TransferRequest request;
  request.name = "FILE.ZIP";
  request.source_dir = from;
  request.target_dir = to;
  const transfer::TransferResult result = transfer::TransferFile(area.fs, area.settings, request);
  // The hook refers to variables of this test and would also be called by the listing below.
  area.fs.SetFaultHook(nullptr);
  ASSERT_TRUE(result.ok());
  // Also proves that the hook got its look: had it not, both vectors would be empty and the two
  // checks that follow would pass without meaning anything.
  EXPECT_GE(in_use.size(), 2u) << "the copy and the new FILES.BBS";
  // The message is built only when the check fails, so front is not called on an empty vector.
  EXPECT_TRUE(not_in_use.empty()) << not_in_use.front();
  EXPECT_EQ(stale_findings, 0u);
  for (const std::string& name : area.fs.ListNames(to))
    EXPECT_FALSE(check::IsOwnTemporary(name)) << name;
}

// The name field is 12 characters wide and a blank follows it. A.ZIP gets 7 blanks to fill the
// field and one more, so the text starts behind 13 characters. A name of 12 gets just the one
// blank, and so does one of 13, which moves the text to the right and is not cut.
TEST(EntryLine, NamePaddedToTheNameField) {
  EXPECT_EQ(check::EntryLine("A.ZIP", "Text"), "A.ZIP        Text");
  EXPECT_EQ(check::EntryLine("ABCDEFGH.ZIP", "Text"), "ABCDEFGH.ZIP Text");
  EXPECT_EQ(check::EntryLine("ABCDEFGHI.ZIP", "Text"), "ABCDEFGHI.ZIP Text");
}

}  // namespace
}  // namespace dorventa::testing
