// Fails the k-th operation of the file layer, for every k across a move, a copy
// and a delete, and checks afterwards that nothing was lost: every line of both
// FILES.BBS and every record of both FILES.RDC that the command was not asked to
// remove is in its catalogue or complete in the leftover temporary list, each
// list is in a state that keeps everything, and the file itself is whole in one
// directory at least. A leftover temporary list must then stop the next command.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "catalog/messages.h"
#include "catalogue_audit.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "test_area.h"
#include "test_names.h"

namespace dorventa::testing {
namespace {

namespace messages = catalog::messages;
using namespace std::string_literals;

// The pieces the lists are built from. The test area's prefix is "   +".
const std::string kFileName = "FILE.ZIP";
const std::string kFileContent = "the file's bytes\n\x00\x01\x02 and more\n"s;
const std::string kSourceHead =
    CrLf({"Area: test files", "OTHER.ZIP   Other file", "   + other continued"});
const std::string kEntry = CrLf({"FILE.ZIP    The file", "   + file continued 1", "   + file continued 2"});
const std::string kSourceRest = CrLf({"NEXT.ZIP    Next file", "-- end of area --"});
const std::string kTargetText = CrLf({"DST.ZIP     Destination file", "   + dst continued"});

// A way the two directories' catalogues can look.
struct Layout {
  const char* name;
  const char* bbs_name;  // the name both FILES.BBS are stored under
  const char* rdc_name;
  std::string source_tail;  // behind the source list's Ctrl-Z
  std::string target_tail;  // behind the target list's Ctrl-Z
  std::string source_fragment;  // behind the last whole record
  std::string target_fragment;
  bool target_lists = true;  // the target directory has both catalogues
};

const Layout kLayouts[] = {
    {"plain", "FILES.BBS", "FILES.RDC", "", "", "", "", true},
    {"ctrl_z", "FILES.BBS", "FILES.RDC", "\x1A" "behind the end\r\n", "\x1A\x1A tail", "", "", true},
    {"lower_case", "files.bbs", "files.rdc", "", "", "", "", true},
    {"fragment", "FILES.BBS", "FILES.RDC", "", "", "\x01\x02\x03", "FRAGMENT!", true},
    {"new_target", "FILES.BBS", "FILES.RDC", "", "", "", "", false},
};

const std::string kOtherRecord = RdcRecord("OTHER.ZIP", 5);
const std::string kFileRecord = RdcRecord("FILE.ZIP", 42);
const std::string kNextRecord = RdcRecord("NEXT.ZIP", -3);
const std::string kTargetRecord = RdcRecord("DST.ZIP", 7);

// The lists of both directories, before and after a command that succeeds.
struct Lists {
  std::string source_bbs, source_rdc, target_bbs, target_rdc;
};

Lists Before(const Layout& layout) {
  Lists lists;
  lists.source_bbs = kSourceHead + kEntry + kSourceRest + layout.source_tail;
  lists.source_rdc = kOtherRecord + kFileRecord + kNextRecord + layout.source_fragment;
  if (layout.target_lists) {
    lists.target_bbs = kTargetText + layout.target_tail;
    lists.target_rdc = kTargetRecord + layout.target_fragment;
  }
  return lists;
}

Lists After(const Layout& layout, Command command) {
  Lists lists = Before(layout);
  if (command != Command::kCopy) {
    lists.source_bbs = kSourceHead + kSourceRest + layout.source_tail;
    lists.source_rdc = kOtherRecord + kNextRecord + layout.source_fragment;
  }
  if (command != Command::kDelete) {
    // Appended behind the text, in front of a text-ending Ctrl-Z; the record
    // goes behind the last whole record.
    const std::string target_text = layout.target_lists ? kTargetText : "";
    lists.target_bbs = target_text + kEntry + layout.target_tail;
    lists.target_rdc =
        (layout.target_lists ? kTargetRecord : "") + kFileRecord + layout.target_fragment;
  }
  return lists;
}

struct Dirs {
  std::string source, target;
};

Dirs Build(TestArea& area, const Layout& layout) {
  Dirs dirs{area.Dir("source"), area.Dir("target")};
  const Lists lists = Before(layout);
  area.Write(dirs.source, kFileName, kFileContent);
  area.WriteFiles(dirs.source, {"OTHER.ZIP", "NEXT.ZIP"});
  area.WriteFiles(dirs.target, {"DST.ZIP"});
  area.Write(dirs.source, layout.bbs_name, lists.source_bbs);
  area.Write(dirs.source, layout.rdc_name, lists.source_rdc);
  if (layout.target_lists) {
    area.Write(dirs.target, layout.bbs_name, lists.target_bbs);
    area.Write(dirs.target, layout.rdc_name, lists.target_rdc);
  }
  return dirs;
}

// Everything a run left behind.
struct State {
  ListFiles source_bbs, source_rdc, target_bbs, target_rdc;
  std::optional<std::string> source_file, target_file;
};

State Capture(const Dirs& dirs) {
  return {ReadBbsLists(dirs.source), ReadRdcLists(dirs.source), ReadBbsLists(dirs.target),
          ReadRdcLists(dirs.target), ReadBytes(platform::JoinPath(dirs.source, kFileName)),
          ReadBytes(platform::JoinPath(dirs.target, kFileName))};
}

std::vector<std::string> Without(std::vector<std::string> units, const std::vector<std::string>& gone) {
  for (const std::string& unit : gone) {
    auto it = std::find(units.begin(), units.end(), unit);
    if (it != units.end()) units.erase(it);
  }
  return units;
}

// What is lost: the units of each directory's lists that must stay there, then
// the file's own entry and record, which may be in either directory unless the
// command was to remove them.
Loss Audit(const Lists& before, Command command, const State& state) {
  Loss loss;
  const std::vector<std::string> entry = BbsUnits(kEntry);
  const std::vector<std::string> record = {kFileRecord};
  const bool source_loses = command != Command::kCopy;

  Units source_bbs = AvailableBbsUnits(state.source_bbs);
  Units target_bbs = AvailableBbsUnits(state.target_bbs);
  std::vector<std::string> source_lines = BbsUnits(before.source_bbs);
  if (source_loses) source_lines = Without(source_lines, entry);
  loss.Add(TakeOut(source_bbs, source_lines, true));
  loss.Add(TakeOut(target_bbs, BbsUnits(before.target_bbs), true));

  Units source_rdc = AvailableRdcUnits(state.source_rdc);
  Units target_rdc = AvailableRdcUnits(state.target_rdc);
  std::vector<std::string> source_records = RdcUnits(before.source_rdc);
  if (source_loses) source_records = Without(source_records, record);
  loss.Add(TakeOut(source_rdc, source_records, false));
  loss.Add(TakeOut(target_rdc, RdcUnits(before.target_rdc), false));

  if (command == Command::kMove) {
    Units anywhere_bbs = source_bbs;
    for (const auto& [unit, count] : target_bbs) anywhere_bbs[unit] += count;
    loss.Add(TakeOut(anywhere_bbs, entry, true));
    Units anywhere_rdc = source_rdc;
    for (const auto& [unit, count] : target_rdc) anywhere_rdc[unit] += count;
    loss.Add(TakeOut(anywhere_rdc, record, false));
  }
  if (command != Command::kDelete) {
    if (!state.source_file && !state.target_file) {
      loss.bytes += kFileContent.size();
      loss.missing.push_back("the file " + kFileName);
    }
  }
  return loss;
}

bool HasLine(const ui::PlainDescriptionList& list, std::string_view line) {
  for (const std::string& shown : list.lines()) {
    if (shown == line) return true;
  }
  return false;
}

bool ReportsProblem(const ui::PlainDescriptionList& list) {
  for (const std::string& shown : list.lines()) {
    if (shown.starts_with("Problem bei Dateizugriff")) return true;
  }
  return false;
}

// After a failed run: a temporary list that holds content may be the only
// complete copy, so the next command in that directory must not touch it. The
// next command here deletes another file of the directory.
void CheckNextCommandKeeps(TestArea& area, const std::string& dir, const std::string& name,
                           const std::string& where) {
  const ListFiles bbs = ReadBbsLists(dir);
  const ListFiles rdc = ReadRdcLists(dir);
  const bool bbs_left = bbs.temporary && !bbs.temporary->empty();
  const bool rdc_left = rdc.temporary && !rdc.temporary->empty();
  if (!bbs_left && !rdc_left) return;
  if (!EntryExists(platform::JoinPath(dir, name))) return;

  PlainWindow window(area.fs, area.settings);
  ASSERT_TRUE(window.ShowAndClick(dir, dir, name)) << where;
  const ui::PaneLookup found = window.form.lookup(ui::Pane::kUpper);
  window.form.DelButtonOnLMouseClick();

  const ListFiles bbs_after = ReadBbsLists(dir);
  const ListFiles rdc_after = ReadRdcLists(dir);
  if (bbs_left) {
    EXPECT_EQ(bbs_after.temporary, bbs.temporary) << where << ": FILESNEW.BBS changed";
    EXPECT_EQ(bbs_after.catalogue, bbs.catalogue) << where;
    if (found.FBBSDescFound) {
      // The removal is refused, and the command ends there.
      EXPECT_EQ(window.boxes.errors, std::vector<std::string>{std::string(messages::kFilesBbsUnchanged)})
          << where;
      EXPECT_EQ(rdc_after.catalogue, rdc.catalogue) << where << ": the command went on";
    }
  }
  if (rdc_left) {
    EXPECT_EQ(rdc_after.temporary, rdc.temporary) << where << ": FILESNEW.RDC changed";
    EXPECT_EQ(rdc_after.catalogue, rdc.catalogue) << where;
    if (found.RDCFound && !bbs_left) {
      EXPECT_TRUE(HasLine(window.upper.descriptions,
                          messages::FileAccessProblem(messages::Location::DRDC2)))
          << where;
    }
  }
}

struct Totals {
  long runs = 0;
  long failed = 0;
  std::uint64_t bytes_lost = 0;
};

Totals& GrandTotals() {
  static Totals totals;
  return totals;
}

struct Case {
  const Layout* layout;
  Command command;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.layout->name << " " << CommandName(c.command);
}

std::string Describe(const Case& c) {
  return std::string(c.layout->name) + " " + CommandName(c.command);
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Layout& layout : kLayouts) {
    for (Command command : {Command::kMove, Command::kCopy, Command::kDelete}) {
      cases.push_back({&layout, command});
    }
  }
  return cases;
}

class FaultInjection : public ::testing::TestWithParam<Case> {};

// The command without faults: it must reach exactly the lists of After(), and
// its number of file-layer operations bounds k.
int ReferenceRun(const Case& c) {
  TestArea area;
  const Dirs dirs = Build(area, *c.layout);
  int operations = 0;
  area.fs.SetFaultHook([&](platform::FsOp, const std::string&) {
    ++operations;
    return 0;
  });
  PlainWindow window(area.fs, area.settings);
  EXPECT_TRUE(window.ShowAndClick(dirs.source, dirs.target, kFileName));
  Press(window, c.command);
  area.fs.SetFaultHook(nullptr);

  const Lists after = After(*c.layout, c.command);
  const State state = Capture(dirs);
  EXPECT_EQ(state.source_bbs.catalogue.value_or(""), after.source_bbs);
  EXPECT_EQ(state.source_rdc.catalogue.value_or(""), after.source_rdc);
  EXPECT_EQ(state.target_bbs.catalogue.value_or(""), after.target_bbs);
  EXPECT_EQ(state.target_rdc.catalogue.value_or(""), after.target_rdc);
  for (const ListFiles* lists : {&state.source_bbs, &state.source_rdc, &state.target_bbs, &state.target_rdc}) {
    EXPECT_FALSE(lists->temporary) << "a temporary list stayed behind";
  }
  EXPECT_EQ(state.source_file.has_value(), c.command == Command::kCopy);
  if (c.command != Command::kDelete) {
    EXPECT_EQ(state.target_file, kFileContent);
  }
  return operations;
}

TEST_P(FaultInjection, NothingIsLostWhateverOperationFails) {
  const Case c = GetParam();
  const int operations = ReferenceRun(c);
  ASSERT_GT(operations, 10);
  const Lists before = Before(*c.layout);
  const Lists after = After(*c.layout, c.command);

  Totals totals;
  for (int error : {EIO, ENOSPC}) {
    for (int k = 1; k <= operations; ++k) {
      TestArea area;
      const Dirs dirs = Build(area, *c.layout);
      int seen = 0;
      std::string failed;
      area.fs.SetFaultHook([&](platform::FsOp op, const std::string& path) {
        if (++seen != k) return 0;
        failed = std::string(platform::FsOpName(op)) + " " + path;
        return error;
      });
      PlainWindow window(area.fs, area.settings);
      bool raised = false;
      try {
        if (window.ShowAndClick(dirs.source, dirs.target, kFileName)) Press(window, c.command);
      } catch (const platform::IoError&) {
        raised = true;
      }
      area.fs.SetFaultHook(nullptr);
      if (failed.empty()) continue;  // this run needed fewer operations
      ++totals.failed;
      ++totals.runs;
      const std::string where = std::string(c.layout->name) + " " + CommandName(c.command) +
                                ", operation " + std::to_string(k) + " (" + failed + ") failed with " +
                                std::strerror(error);

      const State state = Capture(dirs);
      const Loss loss = Audit(before, c.command, state);
      totals.bytes_lost += loss.bytes;
      for (const std::string& missing : loss.missing) ADD_FAILURE() << where << ": lost " << missing;

      EXPECT_TRUE(KeepsEverything(before.source_bbs, after.source_bbs, state.source_bbs)) << where;
      EXPECT_TRUE(KeepsEverything(before.source_rdc, after.source_rdc, state.source_rdc)) << where;
      EXPECT_TRUE(KeepsEverything(before.target_bbs, after.target_bbs, state.target_bbs)) << where;
      EXPECT_TRUE(KeepsEverything(before.target_rdc, after.target_rdc, state.target_rdc)) << where;

      // No copy of the wrong length under the file's name.
      if (state.source_file) {
        EXPECT_EQ(*state.source_file, kFileContent) << where;
      }
      if (state.target_file) {
        EXPECT_EQ(*state.target_file, kFileContent) << where;
      }

      // A run that reports full success did all of it.
      const ui::PaneLookup flags = window.form.lookup(ui::Pane::kUpper);
      const bool success =
          !raised && !ReportsProblem(window.upper.descriptions) &&
          !ReportsProblem(window.lower.descriptions) && window.boxes.errors.empty() &&
          (HasLine(window.upper.descriptions, messages::kMoved) ||
           HasLine(window.upper.descriptions, messages::kCopied) ||
           HasLine(window.upper.descriptions, messages::kDeletedBoth));
      if (success && flags.FBBSDescFound && flags.RDCFound) {
        EXPECT_EQ(state.source_bbs.catalogue.value_or(""), after.source_bbs) << where;
        EXPECT_EQ(state.source_rdc.catalogue.value_or(""), after.source_rdc) << where;
        EXPECT_EQ(state.target_bbs.catalogue.value_or(""), after.target_bbs) << where;
        EXPECT_EQ(state.target_rdc.catalogue.value_or(""), after.target_rdc) << where;
      }

      CheckNextCommandKeeps(area, dirs.source, "NEXT.ZIP", where + ", next command in the source");
      CheckNextCommandKeeps(area, dirs.target, "DST.ZIP", where + ", next command in the target");
    }
  }
  std::cout << "[ totals   ] " << c.layout->name << " " << CommandName(c.command) << ": "
            << operations << " operations per run, " << totals.failed
            << " operations failed, bytes lost: " << totals.bytes_lost << std::endl;
  GrandTotals().runs += totals.runs;
  GrandTotals().failed += totals.failed;
  GrandTotals().bytes_lost += totals.bytes_lost;
  EXPECT_EQ(totals.bytes_lost, 0u);
}

INSTANTIATE_TEST_SUITE_P(AllCommands, FaultInjection, ::testing::ValuesIn(AllCases()), NamedBy(Describe));

// Prints the totals over every case that ran in this process.
class TotalsPrinter : public ::testing::Environment {
 public:
  void TearDown() override {
    const Totals& totals = GrandTotals();
    if (totals.runs == 0) return;
    std::cout << "[ totals   ] all cases: " << totals.failed << " operations failed, bytes lost: "
              << totals.bytes_lost << std::endl;
  }
};

const auto* const kTotalsPrinter = ::testing::AddGlobalTestEnvironment(new TotalsPrinter);

}  // namespace
}  // namespace dorventa::testing
