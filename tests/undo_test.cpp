// Taking commands back and doing them again: every kind of command, alone and
// over several files, leaves both areas byte for byte as before its undo and
// as after its redo; what changed since is refused by name with nothing done;
// lines a board added meanwhile stay; and the journal survives a torn record.

#include "transfer/undo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "check/repair.h"
#include "journal/journal.h"
#include "journal/record.h"
#include "journal/recorder.h"
#include "platform/buffered.h"
#include "platform/io_error.h"
#include "support/memory_file_system.h"
#include "support/scoped_env.h"
#include "test_area.h"
#include "transfer/edit.h"
#include "transfer/operations.h"
#include "transfer/trash.h"

namespace dorventa {
namespace {

using testing::CrLf;
using testing::RdcRecord;
using testing::ScopedEnv;
using testing::TestArea;

// Every file below a directory with its content, hidden ones included.
using AreaBytes = std::map<std::string, std::string>;

// With `without_ours`, the hidden files of ours are left out: a removal of
// them that failed leaves them for the next command to remove.
AreaBytes BytesBelow(const std::string& root, const std::string& except,
                     bool without_ours = false) {
  // The keys are paths with the root cut off, such as "/up/FILE.ZIP". Directories go in as
  // "<dir>", so one that a command makes and its undo leaves behind shows up as a difference, even
  // when it is empty. A file that cannot be read goes in as "?" rather than ending the walk.
  AreaBytes bytes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    // A comparison of prefixes, not of path components: with "/root/state" excluded, a sibling
    // called "/root/state2" would drop out of the comparison as well. A new scratch directory must
    // not begin with that name.
    if (path.starts_with(except)) continue;
    if (without_ours && entry.path().filename().string().starts_with(".dorventa-")) continue;
    bytes[path.substr(root.size())] =
        entry.is_directory() ? "<dir>" : testing::ReadBytes(path).value_or("?");
  }
  return bytes;
}

// The journal lies in the scratch root, apart from the areas.
class UndoTest : public ::testing::Test {
 public:
  // Sets up two areas with lists and one without. BARE.ZIP has neither an entry nor a record,
  // FILE.ZIP has an entry with a continuation line, and the first and last lines of the list in
  // `up` belong to no file. The commands below therefore meet entries at several places in the
  // list and a file that has none.
  UndoTest()
      : up(area.Dir("up")),
        down(area.Dir("down")),
        bare(area.Dir("bare")),
        state(area.Dir("state")) {
    area.WriteFiles(bare, {"ALONE.ZIP"});
    // The journal path is set outside the fixture, so a command run through the transfer functions
    // records itself without being told where. `Run` names the same path in its request; the two
    // must stay equal, or an undo would look into a journal no command wrote to.
    journal::SetJournalPath(state + "/dorventa/journal");
    area.WriteFiles(up, {"FILE.ZIP", "OTHER.ZIP", "THIRD.ZIP", "BARE.ZIP"});
    area.WriteFilesBbs(up, CrLf({"Kopf der Liste", "FILE.ZIP     Eine Datei", "   +mehr dazu",
                                 "OTHER.ZIP    Noch eine", "THIRD.ZIP    Die dritte", "Fuss"}));
    area.WriteFilesRdc(
        up, {RdcRecord("FILE.ZIP", 42), RdcRecord("OTHER.ZIP", -5), RdcRecord("THIRD.ZIP", 7)});
    area.WriteFiles(down, {"DOWN.ZIP"});
    area.WriteFilesBbs(down, CrLf({"DOWN.ZIP     Schon da"}));
    area.WriteFilesRdc(down, {RdcRecord("DOWN.ZIP", 1)});
  }
  // Takes the path back, since it would otherwise outlive the fixture and point later tests into
  // this one's scratch directory.
  ~UndoTest() override { journal::SetJournalPath({}); }

  // Leaves out the state directory: the journal grows with a command and its undo, so with it the
  // bytes before and after could not be equal.
  AreaBytes Areas() { return BytesBelow(area.root(), state); }

  // Hands over nothing but the journal's path and the two flags. What the last command did has to
  // come from the journal on disk, as it would in a later run of the program.
  transfer::UndoResult Run(bool redo, bool dry_run = false) {
    transfer::UndoRequest request;
    request.journal = state + "/dorventa/journal";
    request.redo = redo;
    request.dry_run = dry_run;
    return transfer::UndoLast(area.fs, request);
  }

  // A failed ASSERT leaves this helper but not the test that called it. A caller that must not go
  // on after a failed command has to ask HasFatalFailure() itself, as the parameterized test does.
  void Transfer(const std::string& name, bool move) {
    transfer::TransferRequest request;
    request.name = name;
    request.source_dir = up;
    request.target_dir = down;
    request.move = move;
    ASSERT_TRUE(transfer::TransferFile(area.fs, area.settings, request).ok());
  }
  // FILE.ZIP and OTHER.ZIP have neighbouring entries in the list, while BARE.ZIP has none, so one
  // command covers files with and without lines to carry over.
  void TransferMany(bool move) {
    ASSERT_TRUE(
        transfer::TransferFiles(area.fs, area.settings,
                                {{"FILE.ZIP", "OTHER.ZIP", "BARE.ZIP"}, up, down, move, nullptr})
            .ok());
  }
  // The prefix is the one the continuation line "   +mehr dazu" begins with in the list the
  // constructor wrote.
  void Delete(const std::string& name) {
    transfer::DeleteRequest request;
    request.name = name;
    request.dir = up;
    request.prefix = "   +";
    ASSERT_TRUE(transfer::DeleteFile(area.fs, area.settings, request).ok());
  }
  // FILE.ZIP and THIRD.ZIP stand on both sides of OTHER.ZIP, so the list loses two separate
  // stretches in one command and the undo has to put both back around the entry that stayed.
  void DeleteMany() {
    ASSERT_TRUE(transfer::DeleteFiles(area.fs, area.settings,
                                      {{"FILE.ZIP", "THIRD.ZIP", "BARE.ZIP"}, up, "   +", nullptr})
                    .ok());
  }
  void Rename() {
    ASSERT_TRUE(transfer::RenameFile(area.fs, area.settings, {up, "FILE.ZIP", "NEW.ZIP"}).ok());
  }
  void Describe(const std::string& dir, const std::string& name) {
    ASSERT_TRUE(transfer::SetDescription(area.fs, area.settings,
                                         {dir, name, {"Neu beschrieben", "zweite Zeile"}})
                    .ok());
  }

  // Must stay in front of the strings: members are initialized in the order they are declared, and
  // the constructor makes the directories through `area`.
  TestArea area;
  std::string up, down, bare, state;
};

// A command takes the fixture as an argument because the rows are built before a fixture exists.
// The fixture's members are public for the same reason: the lambdas reach them from outside the
// class.
struct UndoRow {
  std::string label;
  std::function<void(UndoTest&)> command;
};

class UndoEveryCommand : public UndoTest, public ::testing::WithParamInterface<UndoRow> {};

// Runs one command and then undo, redo and undo again, comparing the areas with the snapshots
// taken around the command. The second undo matters because the files have been moved or made anew
// by then, so what the journal knows of them from the first run may no longer fit.
TEST_P(UndoEveryCommand, UndoGivesTheAreasBeforeAndRedoThoseAfter) {
  const AreaBytes before = Areas();
  GetParam().command(*this);
  // Without this a command that failed would go on to the undo and report a misleading second
  // failure.
  if (HasFatalFailure()) return;
  const AreaBytes after = Areas();
  // A command that did nothing would pass the comparisons below without proving a thing.
  ASSERT_NE(after, before);

  transfer::UndoResult undone = Run(false);
  ASSERT_EQ(undone.outcome, transfer::UndoOutcome::kDone) << undone.line;
  EXPECT_EQ(Areas(), before);

  transfer::UndoResult redone = Run(true);
  ASSERT_EQ(redone.outcome, transfer::UndoOutcome::kDone) << redone.line;
  EXPECT_EQ(Areas(), after);

  // And back once more: the marks of the files follow them.
  ASSERT_EQ(Run(false).outcome, transfer::UndoOutcome::kDone);
  EXPECT_EQ(Areas(), before);
  // The journal holds one command and it is marked as taken back, so a further undo finds none,
  // rather than taking the same one back twice.
  EXPECT_EQ(Run(false).outcome, transfer::UndoOutcome::kNothing);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UndoEveryCommand,
    ::testing::Values(
        UndoRow{"Copy", [](UndoTest& fixture) { fixture.Transfer("FILE.ZIP", false); }},
        UndoRow{"Move", [](UndoTest& fixture) { fixture.Transfer("FILE.ZIP", true); }},
        UndoRow{"MoveWithoutEntries",
                [](UndoTest& fixture) { fixture.Transfer("BARE.ZIP", true); }},
        UndoRow{"CopyMany", [](UndoTest& fixture) { fixture.TransferMany(false); }},
        UndoRow{"MoveMany", [](UndoTest& fixture) { fixture.TransferMany(true); }},
        UndoRow{"DeleteToTheTrash",
                [](UndoTest& fixture) {
                  // Alive for the deletion alone. The undo and the redo run after it has gone, so
                  // neither may depend on a TrashScope around it.
                  const transfer::TrashScope trash;
                  fixture.Delete("FILE.ZIP");
                }},
        UndoRow{"DeleteManyToTheTrash",
                [](UndoTest& fixture) {
                  // As for the single file, the scope ends with the command; here the redo has to
                  // put three files back into the trash without it.
                  const transfer::TrashScope trash;
                  fixture.DeleteMany();
                }},
        UndoRow{"Rename", [](UndoTest& fixture) { fixture.Rename(); }},
        UndoRow{"DescribeExisting",
                [](UndoTest& fixture) { fixture.Describe(fixture.up, "OTHER.ZIP"); }},
        UndoRow{"DescribeNewEntry",
                [](UndoTest& fixture) { fixture.Describe(fixture.up, "BARE.ZIP"); }},
        UndoRow{"DescribeMakesTheList",
                [](UndoTest& fixture) { fixture.Describe(fixture.bare, "ALONE.ZIP"); }}),
    [](const ::testing::TestParamInfo<UndoRow>& row) { return row.param.label; });

// The three flags go to add_missing, remove_orphans and recover_temp of the request, in this
// order.
struct RepairRow {
  std::string label;
  bool add, remove, recover;
};

class UndoRepair : public UndoTest, public ::testing::WithParamInterface<RepairRow> {};

// A repair's lists go back, and the backups and kept leftovers it made go.
TEST_P(UndoRepair, UndoLeavesTheAreaAsBefore) {
  // Gives each repair something to do: NEW.ZIP is a file without an entry, GONE.ZIP below is an
  // entry without a file. A row whose repair found nothing would fail at the check that the area
  // changed.
  area.WriteFiles(up, {"NEW.ZIP"});
  testing::WriteBytes(up + "/FILES.BBS",
                      *area.Read(up, "FILES.BBS") + CrLf({"GONE.ZIP     Nicht mehr da"}));
  // An empty leftover: every command removes it, the repair as one of its repairs.
  if (GetParam().recover) testing::WriteBytes(up + "/FILESNEW.BBS", "");
  // Taken after the leftover is written, so in the rows with `recover` the snapshot holds an empty
  // FILESNEW.BBS and the undo has to bring that back too.
  const AreaBytes before = Areas();
  check::RepairRequest request;
  request.add_missing = GetParam().add;
  request.remove_orphans = GetParam().remove;
  request.recover_temp = GetParam().recover;
  request.prefix = "   +";
  request.placeholder = "Neu";
  request.stamp = "20270104-120000";
  check::RepairArea(area.fs, up, request);
  ASSERT_NE(Areas(), before);
  const transfer::UndoResult undone = Run(false);
  ASSERT_EQ(undone.outcome, transfer::UndoOutcome::kDone) << undone.line;
  // The literal is split behind \xBC because a hexadecimal escape runs on as long as hexadecimal
  // digits follow, and the "c" of "ckg" is one. No split is needed behind \xA4, as "n" is not such
  // a digit.
  EXPECT_EQ(undone.line,
            "R\xC3\xBC"
            "ckg\xC3\xA4ngig gemacht: Reparieren " +
                up);
  EXPECT_EQ(Areas(), before);
}

INSTANTIATE_TEST_SUITE_P(Repairs, UndoRepair,
                         ::testing::Values(RepairRow{"AddMissing", true, false, false},
                                           RepairRow{"RemoveOrphans", false, true, false},
                                           RepairRow{"RecoverTheEmptyLeftover", false, false, true},
                                           RepairRow{"All", true, true, true}),
                         [](const ::testing::TestParamInfo<RepairRow>& row) {
                           return row.param.label;
                         });

// Lists far longer than one read, with entries (with their continuation
// lines) and records without a file here and there, and a file without an
// entry: each of the repairs changes the lists in stretches that lie in
// several reads.
void WriteLongArea(TestArea& area, const std::string& dir) {
  // The two files that exist. KEEP.ZIP is named by thousands of entries and records, which the
  // repair leaves standing; NEW.ZIP has no entry and is the one to be added.
  area.WriteFiles(dir, {"KEEP.ZIP", "NEW.ZIP"});
  std::string bbs;
  std::string rdc;
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    // True for 0, 997 and so on up to 19940, which is 20 times 997: 21 entries of two lines, 42
    // lines in all. The first of them is the very first line of the list, so a stretch at offset 0
    // is covered. The test below counts on these numbers.
    if (i % 997 == 0) {
      bbs += CrLf({"G" + n + ".ZIP  nicht mehr da", "   +zweite Zeile " + n});
    } else {
      bbs += i % 2 == 0 ? CrLf({"KEEP.ZIP     Eintrag " + n}) : CrLf({"; Kommentar " + n});
    }
    // True for 0, 499 and so on up to 19960, which is 40 times 499: 41 records without a file. The
    // step differs from that of the entries, so the two lists change at different places.
    rdc += RdcRecord(i % 499 == 0 ? "G" + n + ".ZIP" : "KEEP.ZIP", i);
  }
  // The Ctrl-Z ends the list, so an added entry cannot simply be appended: it has to go in front
  // of this byte, which makes it a stretch of its own.
  area.Write(dir, "FILES.BBS", bbs + "\x1A");
  area.Write(dir, "FILES.RDC", rdc);
}

// The stamp is fixed, not taken from the clock, so that repairing the same area twice can give the
// same bytes. The fault test below compares repeated repairs with one reference run and relies on
// this.
check::RepairRequest AllRepairs() {
  check::RepairRequest request;
  request.add_missing = true;
  request.remove_orphans = true;
  request.recover_temp = true;
  request.prefix = "   +";
  request.placeholder = "Neu";
  request.stamp = "20270104-120000";
  return request;
}

// Checks what the repair reports, then what the journal recorded, then the undo itself. The counts
// in the middle show that the journal keeps separate short stretches; an undo that restored whole
// copies of the lists would pass the last comparison as well.
TEST_F(UndoTest, ARepairOfListsLongerThanAReadIsTakenBackByteForByte) {
  const std::string dir = area.Dir("long");
  WriteLongArea(area, dir);
  const AreaBytes before = Areas();
  const check::RepairOutcome outcome = check::RepairArea(area.fs, dir, AllRepairs());
  ASSERT_EQ(outcome.done.size(), 3u);  // entries and records removed, one entry added
  EXPECT_TRUE(outcome.done[0].starts_with(
      "removed 21 entries without a file (42 lines) from FILES.BBS; the removed lines are in "))
      << outcome.done[0];
  EXPECT_TRUE(outcome.done[1].starts_with("removed 41 records without a file from FILES.RDC"))
      << outcome.done[1];
  // Compared with a snapshot that omits the hidden files: the two can be equal when this one,
  // which includes them, has none.
  const AreaBytes after = Areas();
  ASSERT_NE(after.at("/long/FILES.BBS"), before.at("/long/FILES.BBS"));
  ASSERT_NE(after.at("/long/FILES.RDC"), before.at("/long/FILES.RDC"));
  // What the journal kept of the lists is gone with the repair.
  EXPECT_EQ(BytesBelow(area.root(), state, true), after);
  {
    // A reader of its own in a block of its own, so that it is gone before the undo opens and
    // marks the same journal.
    const journal::Journal book(area.fs, state + "/dorventa/journal");
    ASSERT_NE(book.ToUndo(), nullptr);
    EXPECT_EQ(book.ToUndo()->kind, journal::Kind::kRepair);
    ASSERT_EQ(book.ToUndo()->lists.size(), 2u);
    // FILES.BBS: 21 entries of two lines removed here and there, one entry
    // added in front of the Ctrl-Z.
    EXPECT_EQ(book.ToUndo()->lists[0].hunks.size(), 22u);
  }
  const transfer::UndoResult undone = Run(false);
  ASSERT_EQ(undone.outcome, transfer::UndoOutcome::kDone) << undone.line;
  EXPECT_EQ(Areas(), before);
}

// A fault at any step of keeping a list apart for the journal, or of reading
// it back for the record: a repair that raises has changed nothing when it
// was the first list's (FILES.BBS), and else what it changed is in the
// journal, to be taken back; one that is through is whole (its undo lost at
// worst).
TEST_F(UndoTest, AFaultWhileTheJournalKeepsAListLeavesTheAreaAsItWasOrToBeTakenBack) {
  // Repeats the same repair, each time letting one operation later fail, until a round passes
  // without a fault. One clean repair beforehand gives the bytes a completed one must leave.
  const std::string dir = area.Dir("long");
  WriteLongArea(area, dir);
  const AreaBytes before = Areas();
  check::RepairArea(area.fs, dir, AllRepairs());
  // Taken with hidden files included and later compared with snapshots that omit them, so the
  // clean repair must not have left one behind.
  const AreaBytes repaired = Areas();
  int kept_ops = 0;
  for (int k = 1;; ++k) {
    // Each round starts from the same area and an empty journal. Without the removal of `state` an
    // undo could take back the command of an earlier round and the comparison would say nothing
    // about this one.
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(state);
    area.Dir("long");
    WriteLongArea(area, dir);
    int seen = 0;
    std::string failed_path;
    platform::FsOp failed_op = platform::FsOp::Open;
    area.fs.SetFaultHook([&](platform::FsOp op, const std::string& path) {
      // The order of the two conditions counts: `seen` goes up only for paths that contain
      // ".before.", so k numbers the operations on kept lists and not those on the lists
      // themselves. As `seen` keeps growing past k, exactly one operation fails in a round.
      // Returning 0 lets an operation through, an errno value makes it fail.
      if (path.find(".before.") == std::string::npos || ++seen != k) return 0;
      failed_path = path;
      failed_op = op;
      return EIO;
    });
    bool failed = false;
    try {
      check::RepairArea(area.fs, dir, AllRepairs());
    } catch (const platform::IoError&) {
      failed = true;
    }
    // The hook refers to variables of this round and must be gone before they are. The undo below
    // also has to run without faults.
    area.fs.SetFaultHook(nullptr);
    // With eight such operations, for example, round 9 counts to eight, no fault is raised and the
    // loop ends. Without this exit the loop has no bound.
    if (seen < k) {
      kept_ops = seen;
      break;  // no operation failed: every one was tried
    }
    SCOPED_TRACE(std::string(platform::FsOpName(failed_op)) + " of " + failed_path + " failed");
    // Equal snapshots with and without the hidden files mean that there are none. When removing
    // the kept list is itself what failed, it may still be there, so that case is left out here
    // and hidden files are ignored in the comparisons that follow.
    if (failed_op != platform::FsOp::Remove) {
      EXPECT_EQ(BytesBelow(area.root(), state, true), BytesBelow(area.root(), state))
          << "the kept list is taken away";
    }
    // The repair swallowed the fault. The area must then be fully repaired; its undo is not tried,
    // as the fault may have cost the journal its record.
    if (!failed) {
      EXPECT_EQ(BytesBelow(area.root(), state, true), repaired);
      continue;
    }
    // The first list is kept apart before anything is changed, so a fault there must leave the
    // area untouched even before an undo.
    if (failed_path.find("/.dorventa-FILES.BBS.") != std::string::npos) {
      EXPECT_EQ(BytesBelow(area.root(), state, true), before);
    }
    const transfer::UndoResult undone = Run(false);
    // Both other outcomes are right: kNothing if the repair failed before it changed or recorded
    // anything, kDone if part of it was recorded. Either way the area has to end as it began.
    EXPECT_NE(undone.outcome, transfer::UndoOutcome::kRefused) << undone.line;
    EXPECT_EQ(BytesBelow(area.root(), state, true), before);
  }
  // Two lists times four steps make eight. The lower bound catches a hook that no longer matches
  // the names of the kept lists: the loop would then end in its first round having tested nothing.
  EXPECT_GE(kept_ops, 8) << "two lists: each made, written, read back, taken away";
}

// Appends to both lists of the target and to the description list of the source between the move
// and its undo. In the target the moved entry now lies between old lines and new ones, so the undo
// must cut a stretch from the middle and cannot shorten the list to its old length.
TEST_F(UndoTest, UndoOfAMoveKeepsWhatABoardAppendedMeanwhile) {
  const AreaBytes before = Areas();
  Transfer("FILE.ZIP", true);
  const std::string upload = CrLf({"UPLOAD.ZIP   Vom Board"});
  const std::string record = RdcRecord("UPLOAD.ZIP", 0);
  testing::WriteBytes(down + "/FILES.BBS", *area.Read(down, "FILES.BBS") + upload);
  testing::WriteBytes(down + "/FILES.RDC", *area.Read(down, "FILES.RDC") + record);
  testing::WriteBytes(up + "/FILES.BBS", *area.Read(up, "FILES.BBS") + upload);

  ASSERT_EQ(Run(false).outcome, transfer::UndoOutcome::kDone);
  // The snapshot from before the move with the uploads appended: what the board wrote closes up to
  // the old content once the moved entry is out.
  AreaBytes expected = before;
  expected["/down/FILES.BBS"] += upload;
  expected["/down/FILES.RDC"] += record;
  expected["/up/FILES.BBS"] += upload;
  EXPECT_EQ(Areas(), expected);
}

struct RefusalRow {
  std::string label;
  std::function<void(UndoTest&)> change;  ///< after the move of FILE.ZIP
  std::string named;                      ///< the path the refusal names, below the root
};

class UndoRefuses : public UndoTest, public ::testing::WithParamInterface<RefusalRow> {};

// Moves a file, changes one thing the undo depends on and expects a refusal. Both the `path` field
// and the message must name what is in the way, and the comparison of the areas shows that no step
// was carried out before the obstacle was found.
TEST_P(UndoRefuses, WhenWhatItWouldTouchChangedAndDoesNothing) {
  Transfer("FILE.ZIP", true);
  GetParam().change(*this);
  const AreaBytes changed = Areas();
  const transfer::UndoResult result = Run(false);
  EXPECT_EQ(result.outcome, transfer::UndoOutcome::kRefused);
  EXPECT_EQ(result.path, area.root() + GetParam().named) << result.line;
  EXPECT_NE(result.line.find(area.root() + GetParam().named), std::string::npos) << result.line;
  EXPECT_EQ(Areas(), changed);
  // Still to be taken back once the change is gone.
  EXPECT_EQ(Run(false, true).outcome, transfer::UndoOutcome::kRefused);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UndoRefuses,
    ::testing::Values(
        RefusalRow{
            "MovedFileChanged",
            [](UndoTest& fixture) { fixture.area.Write(fixture.down, "FILE.ZIP", "anders"); },
            "/down/FILE.ZIP"},
        RefusalRow{"MovedFileGone",
                   [](UndoTest& fixture) { std::filesystem::remove(fixture.down + "/FILE.ZIP"); },
                   "/down/FILE.ZIP"},
        RefusalRow{"OldNameTaken",
                   [](UndoTest& fixture) { fixture.area.Write(fixture.up, "FILE.ZIP", "neu"); },
                   "/up/FILE.ZIP"},
        RefusalRow{"AddedEntryEdited",
                   [](UndoTest& fixture) {
                     // The move added this entry with the text "Eine Datei". With that line
                     // edited, the recorded stretch is no longer in the list, and removing what
                     // stands there would lose somebody's work.
                     testing::WriteBytes(
                         fixture.down + "/FILES.BBS",
                         CrLf({"DOWN.ZIP     Schon da", "FILE.ZIP     Von Hand", "   +mehr dazu"}));
                   },
                   "/down/FILES.BBS"},
        RefusalRow{"RecordRemoved",
                   [](UndoTest& fixture) {
                     // Puts the target's records back to what they were before the move, so the
                     // record the undo would remove is not there.
                     testing::WriteBytes(fixture.down + "/FILES.RDC", RdcRecord("DOWN.ZIP", 1));
                   },
                   "/down/FILES.RDC"}),
    [](const ::testing::TestParamInfo<RefusalRow>& row) { return row.param.label; });

// A dry run that would succeed reports kDone as well. The caller tells it from a real undo by the
// request it made and by the wording of the line.
TEST_F(UndoTest, DryRunSaysWhatItWouldDoAndChangesNothing) {
  Transfer("FILE.ZIP", true);
  const AreaBytes after = Areas();
  const transfer::UndoResult result = Run(false, true);
  EXPECT_EQ(result.outcome, transfer::UndoOutcome::kDone);
  EXPECT_EQ(result.line,
            "W\xC3\xBCrde r\xC3\xBC"
            "ckg\xC3\xA4ngig machen: Verschieben FILE.ZIP");
  EXPECT_EQ(Areas(), after);
}

// A new command drops the redo of what was undone before it. Otherwise a redo could put back
// changes recorded against areas that have since moved on.
TEST_F(UndoTest, AnUndoneCommandIsNoLongerRedoneAfterANewOne) {
  Transfer("FILE.ZIP", false);
  ASSERT_EQ(Run(false).outcome, transfer::UndoOutcome::kDone);
  Transfer("OTHER.ZIP", false);
  EXPECT_EQ(Run(true).outcome, transfer::UndoOutcome::kNothing);
  const transfer::UndoResult undone = Run(false);
  ASSERT_EQ(undone.outcome, transfer::UndoOutcome::kDone);
  EXPECT_EQ(undone.line,
            "R\xC3\xBC"
            "ckg\xC3\xA4ngig gemacht: Kopieren OTHER.ZIP");
}

TEST_F(UndoTest, NothingToUndoInAFreshJournal) {
  const transfer::UndoResult result = Run(false);
  EXPECT_EQ(result.outcome, transfer::UndoOutcome::kNothing);
  EXPECT_EQ(result.line,
            "Nichts r\xC3\xBC"
            "ckg\xC3\xA4ngig zu machen");
}

TEST_F(UndoTest, ACommandWhoseJournalCannotBeWrittenIsTakenBack) {
  const AreaBytes before = Areas();
  // Makes the first operation on the journal fail. The command is then not allowed to stand, since
  // it could not be undone later.
  area.fs.SetFaultHook(testing::FailNth(1, EIO, {}, "/dorventa/journal"));
  transfer::TransferRequest request{"FILE.ZIP", up, down, true, {}, nullptr};
  bool failed = false;
  // The command may report the failure by its result or by an exception; the test accepts both,
  // because what counts is that the file and the lists are back in place afterwards.
  try {
    failed = !transfer::TransferFile(area.fs, area.settings, request).ok();
  } catch (const platform::IoError&) {
    failed = true;
  }
  area.fs.SetFaultHook(nullptr);
  EXPECT_TRUE(failed);
  EXPECT_EQ(Areas(), before);
}

// ---------------------------------------------------------------------------
// Where a deleted file goes.

TEST(TrashPlace, TheHomeTrashOnItsVolumeElseOneAtTheTopOfTheAreasVolume) {
  // `volume` poses as another file system, so the directory two levels below it needs a trash of
  // its own, while `here` shares a volume with the home trash.
  TestArea area;
  const std::string volume = area.Dir("volume");
  const std::string dir = volume + "/files/new";
  std::filesystem::create_directories(dir);
  const std::string here = area.Dir("here");
  const std::string home_trash = area.root() + "/home/.local/share/Trash";
  testing::OtherVolumeFileSystem fs(volume);

  const auto home = transfer::FindTrash(fs, here, 1234, home_trash);
  ASSERT_TRUE(home);
  EXPECT_EQ(home->files, home_trash + "/files");
  EXPECT_EQ(home->info, home_trash + "/info");
  // Nothing made the home trash beforehand, so FindTrash has to create its directories and not
  // just name them.
  EXPECT_TRUE(std::filesystem::is_directory(home_trash + "/info"));

  const auto top = transfer::FindTrash(fs, dir, 1234, home_trash);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->files, volume + "/.Trash-1234/files");
  EXPECT_EQ(top->top, volume);
  // Another user's trash is only taken where that user has one.
  EXPECT_FALSE(transfer::FindTrash(fs, dir, 4321, {}, false));
  // A .Trash-UID that is a link is no trash.
  std::filesystem::create_symlink(here, volume + "/.Trash-99");
  EXPECT_FALSE(transfer::FindTrash(fs, dir, 99, home_trash));
  // A home trash on the area's volume that cannot be made is no trash, and
  // none at the top of the volume takes its place.
  const std::string other_home = area.root() + "/other-home/Trash";
  // Fails the making of directories below the second home trash alone. A fallback to a trash at
  // the top of the volume would still succeed and so be noticed.
  fs.SetFaultHook([&](platform::FsOp op, const std::string& path) {
    return op == platform::FsOp::MakeDir && path.starts_with(other_home) ? EIO : 0;
  });
  EXPECT_FALSE(transfer::FindTrash(fs, here, 1234, other_home));
  fs.SetFaultHook(nullptr);
}

TEST(TrashPlace, TheInfoNamesThePathPercentEncodedAndRelativeToTheTop) {
  // The space becomes %20 and the percent sign %25, while the slashes stay. With "/srv" as the
  // top, the path is written from there on. The comparison stops at "DeletionDate=" and leaves the
  // date itself unchecked.
  const std::string text = transfer::TrashInfoText("/srv/bbs/neu/A B%.ZIP", "/srv", 0);
  EXPECT_TRUE(text.starts_with("[Trash Info]\nPath=bbs/neu/A%20B%25.ZIP\nDeletionDate=")) << text;
  // An empty top, as for the home trash, leaves the path absolute.
  EXPECT_TRUE(
      transfer::TrashInfoText("/home/u/x", "", 0).starts_with("[Trash Info]\nPath=/home/u/x\n"));
}

TEST_F(UndoTest, ADeletedFileStandsInTheTrashWithItsInfoUntilUndone) {
  const std::string data = area.Dir("data");
  // Puts the home trash at data/Trash inside the scratch root, so the test leaves the user's real
  // trash alone. It has to live to the end of the test, over the undo as well as the deletion.
  const ScopedEnv data_home("XDG_DATA_HOME", data.c_str());
  {
    const transfer::TrashScope trash;
    Delete("FILE.ZIP");
  }
  EXPECT_FALSE(area.Exists(up, "FILE.ZIP"));
  EXPECT_TRUE(area.Exists(data + "/Trash/files", "FILE.ZIP"));
  const std::optional<std::string> info = area.Read(data + "/Trash/info", "FILE.ZIP.trashinfo");
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->starts_with("[Trash Info]\nPath=" + up + "/FILE.ZIP\nDeletionDate=")) << *info;
  ASSERT_EQ(Run(false).outcome, transfer::UndoOutcome::kDone);
  EXPECT_TRUE(area.Exists(up, "FILE.ZIP"));
  // The undo takes away the info along with the file. An info left behind would list a file in the
  // trash that is no longer there.
  EXPECT_TRUE(std::filesystem::is_empty(data + "/Trash/files"));
  EXPECT_TRUE(std::filesystem::is_empty(data + "/Trash/info"));
}

TEST_F(UndoTest, ANameTooLongForItsTrashInfoIsShortenedInTheTrashAndComesBackWhole) {
  const std::string data = area.Dir("data");
  const ScopedEnv data_home("XDG_DATA_HOME", data.c_str());
  // The name has 254 bytes and fits the usual limit of 255, but with the ten bytes of ".trashinfo"
  // it would have 264.
  const std::string name = std::string(250, 'L') + ".ZIP";
  area.Write(up, name, "lang");
  // Made before the snapshot because an undo empties the trash but leaves its directories
  // standing; had the deletion made them, the last comparison would fail on them.
  std::filesystem::create_directories(data + "/Trash/files");
  std::filesystem::create_directories(data + "/Trash/info");
  const AreaBytes before = Areas();
  {
    const transfer::TrashScope trash;
    Delete(name);
  }
  EXPECT_FALSE(area.Exists(up, name));
  // 233 letters and ".ZIP" are 237 bytes, or 247 with ".trashinfo". The shortening takes letters
  // from the stem and keeps the extension, and the full name has to come from the journal when the
  // file goes back.
  const std::string kept = std::string(233, 'L') + ".ZIP";
  EXPECT_EQ(area.Read(data + "/Trash/files", kept), "lang");
  EXPECT_TRUE(area.Exists(data + "/Trash/info", kept + ".trashinfo"));
  ASSERT_EQ(Run(false).outcome, transfer::UndoOutcome::kDone);
  EXPECT_EQ(Areas(), before);
}

TEST_F(UndoTest, ASecondFileOfTheSameNameGetsANumberInTheTrash) {
  const std::string data = area.Dir("data");
  const ScopedEnv data_home("XDG_DATA_HOME", data.c_str());
  // Held for the whole test here, as both deletions go to the trash and nothing is undone.
  const transfer::TrashScope trash;
  Delete("FILE.ZIP");
  area.Write(up, "FILE.ZIP", "noch einmal");
  Delete("FILE.ZIP");
  EXPECT_TRUE(area.Exists(data + "/Trash/files", "FILE.ZIP"));
  // The number goes in front of the extension, and the info takes the same numbered name, since
  // file and info belong together by name.
  EXPECT_EQ(area.Read(data + "/Trash/files", "FILE.2.ZIP"), "noch einmal");
  EXPECT_TRUE(area.Exists(data + "/Trash/info", "FILE.2.ZIP.trashinfo"));
}

// ---------------------------------------------------------------------------
// The journal file itself, in memory.

journal::Record SomeRecord(int n) {
  // Number n shows up in the time and the paths, so records can be told apart after reading. The
  // id is left unset: Add gives it out, which is why the tests compare `files` and not whole
  // records.
  journal::Record record;
  record.kind = journal::Kind::kCopy;
  record.time = 1000 + n;
  record.files.push_back({journal::FileOp::kCopied,
                          "/a/F" + std::to_string(n),
                          "/b/F" + std::to_string(n),
                          {},
                          {},
                          {1, 2, 3, 4},
                          {5, 6, 7, 8}});
  // A stretch that adds one line: at offset 10 of both contents, nothing removed, "F  x" put in,
  // and no text recorded behind it.
  record.lists.push_back({"/b/FILES.BBS", true, false, {{10, 10, "", "F  x\r\n", ""}}});
  return record;
}

TEST(JournalFile, KeepsTheLastHundredCommands) {
  platform::MemoryFileSystem fs;
  {
    journal::Journal written(fs, "/state/dorventa/journal");
    // 105 commands with room for 100 leave the ids 6 to 105. The block ends the writer first, so
    // what is checked below comes from the file and not from its memory.
    for (int n = 1; n <= 105; ++n) written.Add(SomeRecord(n));
  }
  const journal::Journal read(fs, "/state/dorventa/journal");
  ASSERT_EQ(read.commands().size(), journal::kCommandsKept);
  EXPECT_EQ(read.commands().front().id, 6u);
  EXPECT_EQ(read.commands().back().id, 105u);
  EXPECT_EQ(read.commands().back().files, SomeRecord(105).files);
}

// The file holds up to kCommandsHeld commands and is then written anew with the
// newest kCommandsKept: not at every command once it holds a hundred, as a
// batch's record takes megabytes. Whatever it holds, a reader sees the newest
// kCommandsKept, with what was taken back.
TEST(JournalFile, IsWrittenAnewOnlyOnceItHoldsMoreThanItMay) {
  platform::MemoryFileSystem fs;
  const std::string path = "/state/dorventa/journal";
  auto size = [&] {
    platform::File file = fs.OpenExistingOrThrow(path);
    return file.Size();
  };
  std::uint64_t last = 0;
  for (int n = 1; n <= static_cast<int>(journal::kCommandsHeld); ++n) {
    // Opened anew for each command, as separate runs of the program would do. When to rewrite must
    // therefore follow from what the file holds and not from a count kept in one object.
    journal::Journal written(fs, path);
    written.Add(SomeRecord(n));
    ASSERT_GT(size(), last) << "written anew at " << n;
    last = size();
  }
  {
    journal::Journal written(fs, path);
    // One command more than the file may hold. It is also marked as undone, so that the rewritten
    // file has to carry such a mark over.
    const std::uint64_t id = written.Add(SomeRecord(0));
    EXPECT_EQ(id, journal::kCommandsHeld + 1);
    journal::Record undone = *written.ToUndo();
    written.Mark(undone, true);
  }
  EXPECT_LT(size(), last);
  const journal::Journal read(fs, path);
  ASSERT_EQ(read.commands().size(), journal::kCommandsKept);
  // The newest id is kCommandsHeld + 1, and going back kCommandsKept - 1 from there gives the
  // oldest one still kept.
  EXPECT_EQ(read.commands().front().id, journal::kCommandsHeld + 2 - journal::kCommandsKept);
  EXPECT_EQ(read.commands().back().files, SomeRecord(0).files);
  ASSERT_NE(read.ToRedo(), nullptr);
  // The marked command is offered for redo, and undo goes on to the one before it: the mark
  // survived and is tied to the right id.
  EXPECT_EQ(read.ToRedo()->id, journal::kCommandsHeld + 1);
  ASSERT_NE(read.ToUndo(), nullptr);
  EXPECT_EQ(read.ToUndo()->id, journal::kCommandsHeld);
}

// CRC-32 as every journal so far was written with it: bit by bit.
std::uint32_t BitwiseCrc32(std::string_view bytes) {
  // Kept apart from the journal's own checksum code on purpose of comparison: a mistake there
  // would go unnoticed if the test used the same function. It starts with all bits set and inverts
  // the result; "123456789" gives 0xCBF43926.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    // Without the cast a char above 0x7F could be negative and, widened to 32 bits, would flip the
    // upper bits too.
    crc ^= static_cast<unsigned char>(c);
    // The subtraction makes a mask from the lowest bit: 0 - 1 wraps to 0xFFFFFFFF and lets the
    // polynomial through, 0 - 0 stays 0 and leaves a plain shift.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string LittleEndian32(std::uint32_t value) {
  std::string bytes;
  // Taken out by shifting, so the order does not depend on the machine: 0x01020304 becomes the
  // bytes 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}

// A journal written before keeps being read: its frames' checksums are the
// standard CRC-32 of each frame's body, whatever its length; a frame whose
// checksum is off ends what is read.
TEST(JournalFile, ReadsFramesCheckedWithTheStandardCrc) {
  // Nine lengths in a row meet every remainder modulo 8, so a checksum that takes several bytes at
  // a time is tried with each size of rest.
  for (std::size_t extra = 0; extra < 9; ++extra) {
    platform::MemoryFileSystem fs;
    fs.MakeDirectories("/state");
    journal::Record record = SomeRecord(1);
    record.id = 7;
    record.files.front().to += std::string(extra, 'x');
    const std::string body = "C" + journal::Encode(record);
    for (const bool intact : {true, false}) {
      // One flipped bit in the checksum, with the body left intact, is enough to make the frame
      // invalid.
      const std::uint32_t crc = BitwiseCrc32(body) ^ (intact ? 0u : 1u);
      // The layout is spelled out by hand so that a change of the format fails here: 17 bytes of
      // signature, the version in four, then for each frame the length of its body, its checksum
      // and the body.
      const std::string bytes = std::string("DORVENTA-JOURNAL\n") + LittleEndian32(1) +
                                LittleEndian32(static_cast<std::uint32_t>(body.size())) +
                                LittleEndian32(crc) + body;
      {
        platform::File file = fs.CreateOrTruncate("/state/journal");
        file.Write(bytes.data(), bytes.size());
      }
      const journal::Journal read(fs, "/state/journal");
      if (!intact) {
        EXPECT_TRUE(read.commands().empty()) << "extra " << extra;
        continue;
      }
      ASSERT_EQ(read.commands().size(), 1u) << "extra " << extra;
      EXPECT_EQ(read.commands().front().id, 7u);
      EXPECT_EQ(read.commands().front().files, record.files);
    }
  }
}

TEST(JournalFile, ATornLastRecordIsIgnoredAndCutOffBeforeTheNext) {
  platform::MemoryFileSystem fs;
  const std::string path = "/state/journal";
  std::string whole_one;
  {
    journal::Journal written(fs, path);
    written.Add(SomeRecord(1));
    platform::File file = fs.OpenExistingOrThrow(path);
    // The length of the journal with one record is where the cuts begin.
    whole_one.resize(file.Size());
    file.ReadAt(whole_one.data(), whole_one.size(), 0);
    written.Add(SomeRecord(2));
  }
  // Every cut through the second record, as a crash leaves it.
  platform::File file = fs.OpenExistingOrThrow(path);
  const std::uint64_t size = file.Size();
  file.Close();
  // The first cut removes the second record entirely, the last one takes a single byte from it.
  // Each round adds that record again, so the file is back to its full size and the next cut falls
  // into the second record once more.
  for (std::uint64_t cut = whole_one.size(); cut < size; ++cut) {
    {
      platform::File torn = fs.OpenExistingOrThrow(path);
      torn.Truncate(cut);
      torn.Close();
    }
    {
      journal::Journal read(fs, path);
      ASSERT_EQ(read.commands().size(), 1u) << "cut at " << cut;
      // The remains must be cut off before this is written. A frame appended behind them would be
      // out of reach, as reading stops at the torn one, and the check below would find one
      // command.
      read.Add(SomeRecord(2));
    }
    const journal::Journal again(fs, path);
    ASSERT_EQ(again.commands().size(), 2u) << "cut at " << cut;
    EXPECT_EQ(again.commands().back().files, SomeRecord(2).files);
  }
}

// A journal is read as far as its events' heads; a record is checked when it
// is read. One whose bytes went bad (the disk, an editor) is no command to
// take back, and costs neither the commands after it nor the next one; the
// last one, which a crash may have left with its length but not its bytes,
// is cut off before the next command.
TEST(JournalFile, ARecordGoneBadIsPassedOverAndTheOthersStay) {
  // The first and the last record, because they are treated differently: a bad one with others
  // behind it stays in the file and is skipped, a bad one at the end is removed by the next Add.
  for (const int bad : {1, 3}) {
    SCOPED_TRACE("bad record " + std::to_string(bad));
    platform::MemoryFileSystem fs;
    const std::string path = "/state/journal";
    std::vector<std::uint64_t> ends;  // the journal's size behind each record
    for (int n = 1; n <= 3; ++n) {
      journal::Journal written(fs, path);
      written.Add(SomeRecord(n));
      ends.push_back(fs.OpenExistingOrThrow(path).Size());
    }
    {
      // A byte in the middle of the record's payload, its frame's length unchanged.
      platform::File file = fs.OpenExistingOrThrow(path);
      // The first record begins behind the 17 bytes of signature and 4 of version. The third
      // begins where the second ends, which is ends[1].
      const std::uint64_t begin = bad == 1 ? 21 : ends[static_cast<std::size_t>(bad - 2)];
      // The middle lies well behind the frame's eight bytes of length and checksum. A damaged
      // length would be another case: the frames after it could not be found.
      const std::uint64_t at = (begin + ends[static_cast<std::size_t>(bad - 1)]) / 2;
      char byte = 0;
      ASSERT_EQ(file.ReadAt(&byte, 1, at), 1u);
      // An exclusive or with a value other than zero changes the byte whatever it was; writing a
      // fixed byte might hit the one already there.
      byte = static_cast<char>(byte ^ 0x20);
      file.WriteAt(&byte, 1, at);
    }
    {
      journal::Journal read(fs, path);
      std::vector<std::int64_t> times;
      for (const journal::Record& record : read.commands()) times.push_back(record.time);
      const std::vector<std::int64_t> others =
          bad == 1 ? std::vector<std::int64_t>{1002, 1003} : std::vector<std::int64_t>{1001, 1002};
      EXPECT_EQ(times, others);
      read.Add(SomeRecord(4));
    }
    const journal::Journal again(fs, path);
    std::vector<std::int64_t> times;
    for (const journal::Record& record : again.commands()) times.push_back(record.time);
    const std::vector<std::int64_t> kept = bad == 1 ? std::vector<std::int64_t>{1002, 1003, 1004}
                                                    : std::vector<std::int64_t>{1001, 1002, 1004};
    EXPECT_EQ(times, kept);
    ASSERT_NE(again.ToUndo(), nullptr);
    EXPECT_EQ(again.ToUndo()->time, 1004);
  }
}

TEST(JournalFile, OneOfAHigherVersionIsLeftAlone) {
  platform::MemoryFileSystem fs;
  fs.MakeDirectories("/state");
  {
    platform::File file = fs.CreateOrTruncate("/state/journal");
    // The length 4 is given because the literal contains zero bytes: a string made from the bare
    // pointer would end after the first byte. It is version 2 in little-endian order.
    const std::string header = std::string("DORVENTA-JOURNAL\n") + std::string("\x02\0\0\0", 4);
    file.Write(header.data(), header.size());
  }
  try {
    const journal::Journal read(fs, "/state/journal");
    FAIL() << "read a journal of version 2";
  } catch (const platform::IoError& error) {
    EXPECT_EQ(error.error_number(), EPROTO);
  }
}

TEST(JournalPath, FollowsTheBaseDirectorySpecification) {
  EXPECT_EQ(journal::PathFromEnvironment("/x/state", "/home/u"), "/x/state/dorventa/journal");
  EXPECT_EQ(journal::PathFromEnvironment(nullptr, "/home/u"),
            "/home/u/.local/state/dorventa/journal");
  // A relative path in XDG_STATE_HOME is treated as if the variable were unset, as the
  // specification asks.
  EXPECT_EQ(journal::PathFromEnvironment("relative", "/home/u"),
            "/home/u/.local/state/dorventa/journal");
  // With neither variable there is no place for a journal, which the empty path says.
  EXPECT_EQ(journal::PathFromEnvironment(nullptr, nullptr), "");
}

// ---------------------------------------------------------------------------
// The stretches of a changed list.

struct DifferenceRow {
  // `counters` tells the functions that the contents are records of FILES.RDC, whose counters a
  // board may raise, and not lines of text.
  std::string label;
  std::string old_content, new_content;
  bool counters = false;
};

// `count` entry lines, without the one numbered `left_out` (none: -1).
std::string ManyLines(int count, int left_out) {
  // A line keeps its own number when another is left out, so ManyLines(30000, 17000) differs from
  // the full list in one line and not in all that follow it.
  std::string lines;
  for (int i = 0; i < count; ++i) {
    if (i != left_out)
      lines += "FILE" + std::to_string(i) + ".ZIP  entry " + std::to_string(i) + "\r\n";
  }
  return lines;
}

// `count` records, without the one numbered `left_out` (none: -1).
std::string ManyRecords(int count, int left_out) {
  // Record i also has the counter i, so neighbours differ in name and counter.
  std::string records;
  for (int i = 0; i < count; ++i) {
    if (i != left_out) records += RdcRecord("F" + std::to_string(i), i);
  }
  return records;
}

class ListDifference : public ::testing::TestWithParam<DifferenceRow> {};

// Takes one pair of contents through both ways of working, in memory and from files. The results
// in memory are checked against the contents first, and the versions for files are then held
// against them.
TEST_P(ListDifference, TakenBackAndDoneAgainGiveBothContents) {
  const DifferenceRow& row = GetParam();
  const std::vector<journal::Hunk> hunks =
      journal::Difference(row.old_content, row.new_content, row.counters);
  const auto back = journal::Locate(row.new_content, hunks, true);
  ASSERT_TRUE(back);
  EXPECT_EQ(journal::Apply(row.new_content, hunks, *back, true), row.old_content);
  const auto forward = journal::Locate(row.old_content, hunks, false);
  ASSERT_TRUE(forward);
  EXPECT_EQ(journal::Apply(row.old_content, hunks, *forward, false), row.new_content);
  journal::Record record;
  record.lists.push_back({"/x/FILES.BBS", true, row.counters, hunks});
  // The stretches must survive the journal unchanged, whatever bytes they contain, lone line ends
  // included.
  EXPECT_EQ(journal::Decode(journal::Encode(record)), record);
  // The same stretches from the lists on disk, read only where they differ.
  TestArea area;
  const std::string dir = area.Dir("lists");
  area.Write(dir, "OLD", row.old_content + "appended meanwhile\r\n");
  area.Write(dir, "NEW", row.new_content);
  platform::OpenResult old_list = area.fs.OpenForReading(dir + "/OLD");
  platform::OpenResult new_list = area.fs.OpenForReading(dir + "/NEW");
  ASSERT_TRUE(old_list.ok() && new_list.ok());
  // The old list on disk is longer than the size passed in. Text behind that size must not count
  // as a difference, or an undo would later treat a board's addition as part of the command.
  EXPECT_EQ(journal::DifferenceOfFiles(old_list.file, row.old_content.size(), new_list.file,
                                       row.counters),
            hunks);
  // Taken back from the new list and done again from the old one, on disk.
  for (const bool backward : {true, false}) {
    SCOPED_TRACE(backward ? "taken back" : "done again");
    platform::File& from = backward ? new_list.file : old_list.file;
    const std::string& content = backward ? row.new_content : row.old_content;
    const auto in_file = journal::LocateInFile(from, content.size(), hunks, backward, row.counters);
    ASSERT_EQ(in_file, journal::Locate(content, hunks, backward, row.counters));
    // Two names, as CreateExclusive refuses a file that already exists and the loop runs twice in
    // one directory.
    const std::string out_path = dir + (backward ? "/BACK" : "/FORTH");
    {
      platform::OpenResult out = area.fs.CreateExclusive(out_path);
      ASSERT_TRUE(out.ok());
      platform::BufferedWriter writer(out.file);
      // The result is the number of bytes handed to the writer, which must be the size of the
      // content aimed at.
      EXPECT_EQ(journal::ApplyFromFile(from, content.size(), hunks, *in_file, backward, writer),
                (backward ? row.old_content : row.new_content).size());
      // The writer holds bytes back in its buffer; without the flush the file read below could be
      // short.
      writer.Flush();
    }
    EXPECT_EQ(testing::ReadBytes(out_path), backward ? row.old_content : row.new_content);
  }
}

// In the two rows with 65534 letters the CR is byte 65536 of the list, the last one within 64 KiB,
// and what follows it lies beyond: an LF in one row, the next line in the other. The changed first
// letter puts that line into a stretch. "RecordsInsertedAndReplaced" goes from F1..F19999 to
// F0..F19998 with another F0 behind: an insertion at the front and a replacement at the end.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListDifference,
    ::testing::Values(
        DifferenceRow{"Appended", CrLf({"A", "B"}), CrLf({"A", "B", "C", "   +c"}), false},
        DifferenceRow{"RemovedInTheMiddle", CrLf({"A", "B", "   +b", "C"}), CrLf({"A", "C"}),
                      false},
        DifferenceRow{"RemovedSeveral", CrLf({"A", "B", "C", "D", "E"}), CrLf({"A", "C", "E"}),
                      false},
        DifferenceRow{"Replaced", CrLf({"A", "B old", "C"}), CrLf({"A", "B new", "   +more", "C"}),
                      false},
        DifferenceRow{"LastLineWithoutEnd", "A\r\nB", "A\r\n", false},
        DifferenceRow{"LoneEndsBecomeCrLf", "A\nB\rC\n", CrLf({"A", "B", "C"}), false},
        DifferenceRow{"FromNothing", "", CrLf({"A"}), false},
        DifferenceRow{"ToNothing", CrLf({"A"}), "", false},
        DifferenceRow{"SameLinesTwice", CrLf({"A", "", "A", "", "A"}), CrLf({"A", "", "A"}), false},
        DifferenceRow{"ChangedWithinALine", "AB\r\nC\r\n", "AXB\r\nC\r\n", false},
        DifferenceRow{"InsertedBeforeALikeLine", CrLf({"A", "B"}), CrLf({"A", "XB", "B"}), false},
        DifferenceRow{"RecordsSharingBytes", RdcRecord("AA", 1) + RdcRecord("AB", 1),
                      RdcRecord("AB", 1), true},
        DifferenceRow{"Records", RdcRecord("A", 1) + RdcRecord("B", 2) + RdcRecord("C", 3),
                      RdcRecord("A", 1) + RdcRecord("C", 3) + RdcRecord("D", 4), true},
        // Longer than what the lists on disk are read in at once.
        DifferenceRow{"ACrLfAcrossTwoReads",
                      "A" + std::string(65534, 'x') + "\r\nB\r\n" + ManyLines(5000, -1),
                      "C" + std::string(65534, 'x') + "\r\nB\r\n" + ManyLines(5000, 4000), false},
        DifferenceRow{"ALoneCrAtTheEndOfARead",
                      "A" + std::string(65534, 'x') + "\rB\r\n" + ManyLines(5000, -1),
                      "C" + std::string(65534, 'x') + "\rB\r\n" + ManyLines(5000, 4000), false},
        DifferenceRow{"RecordsInsertedAndReplaced", ManyRecords(20000, 0),
                      ManyRecords(20000, 19999) + RdcRecord("F0", 0), true},
        DifferenceRow{"RemovedAmongManyLines", ManyLines(30000, -1), ManyLines(30000, 17000),
                      false},
        DifferenceRow{
            "ALongLineChanged", "A\r\n" + std::string(200000, 'x') + "\r\nB\r\n",
            "A\r\n" + std::string(100000, 'x') + "y" + std::string(99999, 'x') + "\r\nB\r\n",
            false},
        DifferenceRow{"RemovedAmongManyRecords", ManyRecords(20000, -1), ManyRecords(20000, 9000),
                      true}),
    [](const ::testing::TestParamInfo<DifferenceRow>& row) { return row.param.label; });

// One line taken out of many, whatever ends the lines: the stretch is that
// line alone, with the one after it, in memory and on disk, however many
// reads lie before it.
TEST(ListDifferenceOfOneLine, IsTheLineWithTheOneAfterIt) {
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE("lines ending in " + std::to_string(end.size()) + " bytes, " +
                 (end == "\n" ? "LF" : "CR"));
    std::string old_content, new_content;
    std::uint64_t at = 0;
    for (int i = 0; i < 30000; ++i) {
      const std::string line = "FILE" + std::to_string(i) + ".ZIP  entry" + end;
      // Noted before the line is appended, so it is the offset where the line begins. It holds for
      // both contents, as they are equal up to there.
      if (i == 21000) at = old_content.size();
      old_content += line;
      if (i != 21000) new_content += line;
    }
    // The two contents agree for eight bytes more, since FILE21000 and FILE21001 share "FILE2100".
    // The stretch must still begin at the start of the line. The line behind it is kept as the
    // mark by which the place is found again.
    const journal::Hunk expected{at, at, "FILE21000.ZIP  entry" + end, "",
                                 "FILE21001.ZIP  entry" + end};
    EXPECT_EQ(journal::Difference(old_content, new_content, false),
              std::vector<journal::Hunk>{expected});
    TestArea area;
    const std::string dir = area.Dir("lists");
    area.Write(dir, "OLD", old_content);
    area.Write(dir, "NEW", new_content);
    platform::OpenResult old_list = area.fs.OpenForReading(dir + "/OLD");
    platform::OpenResult new_list = area.fs.OpenForReading(dir + "/NEW");
    ASSERT_TRUE(old_list.ok() && new_list.ok());
    EXPECT_EQ(journal::DifferenceOfFiles(old_list.file, old_content.size(), new_list.file, false),
              std::vector<journal::Hunk>{expected});
  }
}

TEST(ListDifferenceElsewhere, LinesAddedBesideAreKeptAndAnEditedStretchIsNotFound) {
  const std::string old_content = CrLf({"A", "B", "   +b", "C"});
  const std::string new_content = CrLf({"A", "C"});
  const auto hunks = journal::Difference(old_content, new_content, false);
  // A board appended behind, and put a line in front.
  const std::string now = CrLf({"NEW", "A", "C", "UP"});
  // The removed entry stood at offset 3, behind "A". The five bytes of "NEW" and its line end move
  // that to 8, so the recorded offset fails and the line that followed has to lead to the place.
  const auto at = journal::Locate(now, hunks, true);
  ASSERT_TRUE(at);
  {
    // The same from the list on disk, where the stretch is searched for.
    TestArea area;
    const std::string dir = area.Dir("now");
    area.Write(dir, "FILES.BBS", now);
    platform::OpenResult list = area.fs.OpenForReading(dir + "/FILES.BBS");
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(journal::LocateInFile(list.file, now.size(), hunks, true, false), at);
    // "C", the line recorded behind the removed entry, is missing here, so the search through the
    // file must come back empty rather than settle for the old offset.
    area.Write(dir, "OTHER.BBS", CrLf({"A", "X"}));
    platform::OpenResult other = area.fs.OpenForReading(dir + "/OTHER.BBS");
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(journal::LocateInFile(other.file, other.file.Size(), hunks, true, false));
  }
  EXPECT_EQ(journal::Apply(now, hunks, *at, true), CrLf({"NEW", "A", "B", "   +b", "C", "UP"}));
  // A board raised the counter of the record behind a removed one: the record
  // still goes back in front of it.
  const std::string old_records = RdcRecord("A", 1) + RdcRecord("B", 2) + RdcRecord("C", 3);
  const auto record_hunks =
      journal::Difference(old_records, RdcRecord("A", 1) + RdcRecord("C", 3), true);
  const std::string raised = RdcRecord("A", 1) + RdcRecord("C", 9);
  // The last argument allows for changed counters: the record recorded behind the removed one has
  // 3, the one found has 9, and they still count as the same. The result below keeps the 9, so the
  // undo does not set the board's count back.
  const auto found = journal::Locate(raised, record_hunks, true, true);
  ASSERT_TRUE(found);
  EXPECT_EQ(journal::Apply(raised, record_hunks, *found, true),
            RdcRecord("A", 1) + RdcRecord("B", 2) + RdcRecord("C", 9));
  // The line that followed the removed entry is gone: nowhere to put it back.
  EXPECT_FALSE(journal::Locate(CrLf({"A", "X"}), hunks, true));
}

}  // namespace
}  // namespace dorventa
