// Fails the k-th operation of the file layer, for every k across a move, a copy
// and a delete, and checks that every command is all or nothing: afterwards
// both directories are byte for byte as before the command (every file, every
// catalogue, no hidden file of the program's own, no temporary list) or as
// after it completed, and what the command said tells which: a failure or a
// refusal means before, success means after.
//
// The window's handlers run the native route. The command line (in this
// process) also runs the other routes of a move and a copy: a move whose
// rename crosses file systems (EXDEV), a move to a directory of another volume,
// and a file system that will not rename without replacing (EINVAL), where the
// file is placed by a link; each gives the same result as the native route.
// The lists are also checked unit by unit: nothing a command was not asked to
// remove is lost, and the file is whole in one directory at least.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/messages.h"
#include "catalogue_audit.h"
#include "cli/cli.h"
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
const std::string kEntry =
    CrLf({"FILE.ZIP    The file", "   + file continued 1", "   + file continued 2"});
const std::string kSourceRest = CrLf({"NEXT.ZIP    Next file", "-- end of area --"});
const std::string kTargetText = CrLf({"DST.ZIP     Destination file", "   + dst continued"});

// A way the two directories' catalogues can look.
struct Layout {
  const char* name;
  const char* bbs_name;  // the name both FILES.BBS are stored under
  const char* rdc_name;
  std::string source_tail;      // behind the source list's Ctrl-Z
  std::string target_tail;      // behind the target list's Ctrl-Z
  std::string source_fragment;  // behind the last whole record
  std::string target_fragment;
  bool target_lists = true;  // the target directory has both catalogues
  bool linked = false;       // every catalogue has a second hard link elsewhere
};

const Layout kLayouts[] = {
    {"plain", "FILES.BBS", "FILES.RDC", "", "", "", "", true},
    {"ctrl_z", "FILES.BBS", "FILES.RDC",
     "\x1A"
     "behind the end\r\n",
     "\x1A\x1A tail", "", "", true},
    {"lower_case", "files.bbs", "files.rdc", "", "", "", "", true},
    {"fragment", "FILES.BBS", "FILES.RDC", "", "", "\x01\x02\x03", "FRAGMENT!", true},
    {"new_target", "FILES.BBS", "FILES.RDC", "", "", "", "", false},
    // Rewritten in place, as a rename would cut the catalogues off their links.
    {"linked", "FILES.BBS", "FILES.RDC", "", "\x1A", "", "FRAGMENT!", true, true},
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
  if (layout.linked) {
    const std::string elsewhere = area.Dir("elsewhere");
    for (const std::string* dir : {&dirs.source, &dirs.target}) {
      const std::string prefix = *dir == dirs.source ? "source-" : "target-";
      for (const char* name : {layout.bbs_name, layout.rdc_name}) {
        const std::string path = platform::JoinPath(*dir, name);
        if (!EntryExists(path)) continue;
        std::filesystem::create_hard_link(path, platform::JoinPath(elsewhere, prefix + name));
      }
    }
  }
  return dirs;
}

// Both directories in full.
struct Picture {
  DirSnapshot source, target;
  bool operator==(const Picture&) const = default;
};

Picture Take(const Dirs& dirs) {
  return {Snapshot(dirs.source), Snapshot(dirs.target)};
}

std::string Differences(const Picture& expected, const Picture& actual) {
  std::string text;
  const std::string source = Differences(expected.source, actual.source);
  const std::string target = Differences(expected.target, actual.target);
  if (!source.empty()) text += "\n source:" + source;
  if (!target.empty()) text += "\n target:" + target;
  return text;
}

// An entry of a snapshot with other bytes, its kind, mode and links as they were.
std::string WithBytes(const std::string& entry, const std::string& bytes) {
  return entry.substr(0, entry.find(": ") + 2) + bytes;
}

// What a completed command leaves, from the picture before it: the lists of
// After(), the file moved, copied or gone. New lists and a copy of the file are
// new files as the file was (same mode, one link).
Picture Completed(const Picture& before, const Layout& layout, Command command) {
  const Lists lists = After(layout, command);
  Picture after = before;
  const std::string file = before.source.entries.at(kFileName);
  after.source.entries[layout.bbs_name] =
      WithBytes(before.source.entries.at(layout.bbs_name), lists.source_bbs);
  after.source.entries[layout.rdc_name] =
      WithBytes(before.source.entries.at(layout.rdc_name), lists.source_rdc);
  if (command != Command::kDelete) {
    auto target_list = [&](const char* name, const std::string& bytes) {
      auto it = before.target.entries.find(name);
      after.target.entries[name] =
          WithBytes(it == before.target.entries.end() ? file : it->second, bytes);
    };
    target_list(layout.bbs_name, lists.target_bbs);
    target_list(layout.rdc_name, lists.target_rdc);
    after.target.entries[kFileName] = file;
  }
  if (command != Command::kCopy) after.source.entries.erase(kFileName);
  return after;
}

// Everything a run left behind.
struct State {
  ListFiles source_bbs, source_rdc, target_bbs, target_rdc;
  std::optional<std::string> source_file, target_file;
};

State Capture(const Dirs& dirs) {
  return {ReadBbsLists(dirs.source),
          ReadRdcLists(dirs.source),
          ReadBbsLists(dirs.target),
          ReadRdcLists(dirs.target),
          ReadBytes(platform::JoinPath(dirs.source, kFileName)),
          ReadBytes(platform::JoinPath(dirs.target, kFileName))};
}

std::vector<std::string> Without(std::vector<std::string> units,
                                 const std::vector<std::string>& gone) {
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
      EXPECT_EQ(window.boxes.errors,
                std::vector<std::string>{std::string(messages::kFilesBbsUnchanged)})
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

// A hidden file of our own never blocks the next command: after a run that
// left one, the next command in each directory deletes another of its files.
void CheckNextCommandWorks(TestArea& area, const Dirs& dirs, Command command,
                           const std::string& where) {
  for (const auto& [dir, name] : {std::pair{dirs.source, std::string("NEXT.ZIP")},
                                  std::pair{dirs.target, std::string("DST.ZIP")}}) {
    if (command == Command::kDelete && dir == dirs.target) continue;
    std::istringstream in;
    std::ostringstream out, err;
    cli::Terminal terminal{in, out, err, false};
    const int status = cli::RunCommandLine(
        {"--settings", area.settings_path(), "delete", dir, name, "--yes"}, terminal, area.fs);
    EXPECT_EQ(status, cli::kExitDone) << where << ", next command in " << dir << ": " << err.str();
    EXPECT_FALSE(EntryExists(platform::JoinPath(dir, name))) << where;
  }
}

struct Totals {
  long runs = 0;
  long failed = 0;
  long done = 0;       // runs that completed although an operation failed
  long leftovers = 0;  // runs that left a hidden file whose removal failed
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
  const Picture before = Take(dirs);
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
  for (const ListFiles* lists :
       {&state.source_bbs, &state.source_rdc, &state.target_bbs, &state.target_rdc}) {
    EXPECT_FALSE(lists->temporary) << "a temporary list stayed behind";
  }
  EXPECT_EQ(state.source_file.has_value(), c.command == Command::kCopy);
  if (c.command != Command::kDelete) {
    EXPECT_EQ(state.target_file, kFileContent);
  }
  const Picture completed = Completed(before, *c.layout, c.command);
  const Picture now = Take(dirs);
  EXPECT_EQ(now, completed) << Differences(completed, now);
  return operations;
}

// The hidden file of our own whose removal the injected fault failed, when it
// was one and its removal was not tried again: the only file a run may leave
// beside the state before or after.
std::optional<std::string> RemovalThatFailed(platform::FsOp op, const std::string& path) {
  if (op != platform::FsOp::Remove) return std::nullopt;
  const std::string name = std::filesystem::path(path).filename().string();
  if (!name.starts_with(".dorventa-")) return std::nullopt;
  return name;
}

// Takes the hidden file that a failed clean-up left out of the picture; true
// when there was one.
bool TakeOutLeftover(Picture& picture, const std::optional<std::string>& leftover) {
  if (!leftover) return false;
  return picture.source.entries.erase(*leftover) + picture.target.entries.erase(*leftover) > 0;
}

// Checks the all-or-nothing rule for one run: the directories are as before or
// as after the command, as `done` says, and hold no work file.
void ExpectBeforeOrAfter(const Picture& now, const Picture& before, const Picture& after, bool done,
                         const std::string& where) {
  const Picture& expected = done ? after : before;
  EXPECT_EQ(now, expected) << where
                           << (done ? ": done, but not as after:" : ": failed, but not as before:")
                           << Differences(expected, now);
  for (const DirSnapshot* dir : {&now.source, &now.target}) {
    for (const std::string& name : WorkFiles(*dir))
      ADD_FAILURE() << where << ": " << name << " left behind";
  }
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
      const Picture before_picture = Take(dirs);
      int seen = 0;
      std::string failed;
      std::optional<std::string> leftover;
      area.fs.SetFaultHook([&](platform::FsOp op, const std::string& path) {
        if (++seen != k) {
          if (leftover && RemovalThatFailed(op, path) == leftover) leftover.reset();  // tried again
          return 0;
        }
        failed = std::string(platform::FsOpName(op)) + " " + path;
        leftover = RemovalThatFailed(op, path);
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
                                ", operation " + std::to_string(k) + " (" + failed +
                                ") failed with " + std::strerror(error);

      const State state = Capture(dirs);
      const Loss loss = Audit(before, c.command, state);
      totals.bytes_lost += loss.bytes;
      for (const std::string& missing : loss.missing)
        ADD_FAILURE() << where << ": lost " << missing;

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
      const bool success = !raised && !ReportsProblem(window.upper.descriptions) &&
                           !ReportsProblem(window.lower.descriptions) &&
                           window.boxes.errors.empty() &&
                           (HasLine(window.upper.descriptions, messages::kMoved) ||
                            HasLine(window.upper.descriptions, messages::kCopied) ||
                            HasLine(window.upper.descriptions, messages::kDeletedBoth));
      if (success && flags.FBBSDescFound && flags.RDCFound) {
        EXPECT_EQ(state.source_bbs.catalogue.value_or(""), after.source_bbs) << where;
        EXPECT_EQ(state.source_rdc.catalogue.value_or(""), after.source_rdc) << where;
        EXPECT_EQ(state.target_bbs.catalogue.value_or(""), after.target_bbs) << where;
        EXPECT_EQ(state.target_rdc.catalogue.value_or(""), after.target_rdc) << where;
      }
      // All or nothing: an exception or a refusal left everything as it was,
      // success left everything as after the command.
      bool done = !raised && window.boxes.errors.empty();
      if (done) {
        done = false;
        for (std::string_view line :
             {messages::kMoved, messages::kCopied, messages::kDeleted, messages::kDeletedBbs,
              messages::kDeletedRdc, messages::kDeletedBoth}) {
          done = done || HasLine(window.upper.descriptions, line);
        }
      }
      EXPECT_TRUE(done || !success) << where;
      if (done) ++totals.done;
      Picture now = Take(dirs);
      const bool left = TakeOutLeftover(now, leftover);
      if (left) ++totals.leftovers;
      ExpectBeforeOrAfter(now, before_picture, Completed(before_picture, *c.layout, c.command),
                          done, where);
      if (left) CheckNextCommandWorks(area, dirs, c.command, where);

      CheckNextCommandKeeps(area, dirs.source, "NEXT.ZIP", where + ", next command in the source");
      CheckNextCommandKeeps(area, dirs.target, "DST.ZIP", where + ", next command in the target");
    }
  }
  std::cout << "[ totals   ] " << c.layout->name << " " << CommandName(c.command) << ": "
            << operations << " operations per run, " << totals.failed << " operations failed, "
            << totals.done << " runs done anyway, " << totals.leftovers
            << " hidden files left by a failed removal, bytes lost: " << totals.bytes_lost
            << std::endl;
  GrandTotals().runs += totals.runs;
  GrandTotals().failed += totals.failed;
  GrandTotals().bytes_lost += totals.bytes_lost;
  EXPECT_EQ(totals.bytes_lost, 0u);
}

INSTANTIATE_TEST_SUITE_P(AllCommands, FaultInjection, ::testing::ValuesIn(AllCases()),
                         NamedBy(Describe));

// ---------------------------------------------------------------------------
// The command line, on every route a move or a copy can take

// How the file reaches the target.
enum class Route {
  kNative,                // as the file system offers: a rename within one file system
  kRenameCrossesDevices,  // the rename of the file fails with EXDEV: the move copies
  kOtherVolume,           // the target lies on another volume: the move copies from the start
  kNoReplaceRefused,      // renaming without replacing is refused (EINVAL): placed by a link
};

// What the file layer answers on a route, before any injected fault: the
// rename without replacing of the file itself (a move) or of the prepared copy
// (a copy, a move that copies) is where the routes differ.
int RouteAnswer(Route route, platform::FsOp op, const std::string& path, const std::string& file) {
  if (op != platform::FsOp::Rename) return 0;
  const bool prepared_copy =
      std::filesystem::path(path).filename().string().starts_with(".dorventa-copy.");
  switch (route) {
    case Route::kRenameCrossesDevices:
      return path == file ? EXDEV : 0;
    case Route::kNoReplaceRefused:
      return path == file || prepared_copy ? EINVAL : 0;
    case Route::kNative:
    case Route::kOtherVolume:
      return 0;
  }
  return 0;
}

struct Variant {
  const char* name;
  Command command;
  Route route;
};

const Variant kVariants[] = {
    {"move", Command::kMove, Route::kNative},
    {"move across file systems", Command::kMove, Route::kRenameCrossesDevices},
    {"move to another volume", Command::kMove, Route::kOtherVolume},
    {"move without rename noreplace", Command::kMove, Route::kNoReplaceRefused},
    {"copy", Command::kCopy, Route::kNative},
    {"copy without rename noreplace", Command::kCopy, Route::kNoReplaceRefused},
    {"delete", Command::kDelete, Route::kNative},
};

struct CliCase {
  const Layout* layout;
  const Variant* variant;
};

std::string DescribeCli(const CliCase& c) {
  return std::string(c.layout->name) + " " + c.variant->name;
}

std::vector<CliCase> AllCliCases() {
  std::vector<CliCase> cases;
  for (const Layout& layout : kLayouts) {
    for (const Variant& variant : kVariants) cases.push_back({&layout, &variant});
  }
  return cases;
}

struct CliRun {
  int status = -1;
  std::string err;
  int operations = 0;  // file-layer operations asked for
  std::string failed;  // the operation the fault failed, empty when none
  std::optional<std::string> leftover;
};

// Runs the case's command on the command line, failing operation `k` (from 1;
// 0 for none) with `error`.
CliRun RunCli(TestArea& area, const Dirs& dirs, const CliCase& c, int k, int error) {
  OtherVolumeFileSystem fs(c.variant->route == Route::kOtherVolume ? dirs.target : std::string());
  const std::string file = platform::JoinPath(dirs.source, kFileName);
  CliRun run;
  fs.SetFaultHook([&](platform::FsOp op, const std::string& path) {
    if (++run.operations == k) {
      run.failed = std::string(platform::FsOpName(op)) + " " + path;
      run.leftover = RemovalThatFailed(op, path);
      return error;
    }
    if (run.leftover && RemovalThatFailed(op, path) == run.leftover)
      run.leftover.reset();  // tried again
    return RouteAnswer(c.variant->route, op, path, file);
  });
  std::vector<std::string> args{"--settings", area.settings_path()};
  switch (c.variant->command) {
    case Command::kMove:
    case Command::kCopy:
      args.insert(args.end(),
                  {CommandName(c.variant->command), kFileName, dirs.source, dirs.target});
      break;
    case Command::kDelete:
      args.insert(args.end(), {"delete", dirs.source, kFileName, "--yes"});
      break;
  }
  std::istringstream in;
  std::ostringstream out, err;
  cli::Terminal terminal{in, out, err, false};
  run.status = cli::RunCommandLine(args, terminal, fs);
  run.err = err.str();
  return run;
}

class AllOrNothing : public ::testing::TestWithParam<CliCase> {};

TEST_P(AllOrNothing, EveryFailedOperationLeavesBothAreasAsBeforeOrAsAfter) {
  const CliCase c = GetParam();
  const Command command = c.variant->command;

  // Without a fault: exactly the state after the command, the same on every
  // route; its operations bound k.
  int operations = 0;
  {
    TestArea area;
    const Dirs dirs = Build(area, *c.layout);
    const Picture before = Take(dirs);
    const CliRun run = RunCli(area, dirs, c, 0, 0);
    ASSERT_EQ(run.status, cli::kExitDone) << run.err;
    const Picture after = Take(dirs);
    ASSERT_EQ(after, Completed(before, *c.layout, command))
        << Differences(Completed(before, *c.layout, command), after);
    operations = run.operations;
  }
  ASSERT_GT(operations, 10);
  const Lists lists_before = Before(*c.layout);

  long runs = 0, done = 0, refused = 0, raised = 0, leftovers = 0;
  for (int error : {EIO, ENOSPC}) {
    for (int k = 1; k <= operations; ++k) {
      TestArea area;
      const Dirs dirs = Build(area, *c.layout);
      const Picture before = Take(dirs);
      const CliRun run = RunCli(area, dirs, c, k, error);
      if (run.failed.empty()) break;  // this run needed fewer operations
      ++runs;
      const std::string where = DescribeCli(c) + ", operation " + std::to_string(k) + " (" +
                                run.failed + ") failed with " + std::strerror(error) + ", exit " +
                                std::to_string(run.status);

      // The exit status tells which: 0 after, 1 (refused by a check) and 3 (an
      // input/output error) before.
      const bool is_done = run.status == cli::kExitDone;
      if (is_done) {
        ++done;
      } else if (run.status == cli::kExitReported) {
        ++refused;
      } else {
        EXPECT_EQ(run.status, cli::kExitIoError) << where << ": " << run.err;
        ++raised;
      }
      if (!is_done) {
        EXPECT_NE(run.err, "") << where << ": a failure without a word";
      }

      Picture now = Take(dirs);
      const bool left = TakeOutLeftover(now, run.leftover);
      if (left) ++leftovers;
      ExpectBeforeOrAfter(now, before, Completed(before, *c.layout, command), is_done, where);

      // The units of the lists, as the window's sweep counts them.
      const Loss loss = Audit(lists_before, command, Capture(dirs));
      for (const std::string& missing : loss.missing)
        ADD_FAILURE() << where << ": lost " << missing;
      if (left) CheckNextCommandWorks(area, dirs, command, where);
    }
  }
  std::cout << "[ totals   ] " << DescribeCli(c) << ": " << operations << " operations per run, "
            << runs << " runs with a failed operation: " << done << " done anyway (exit 0), "
            << refused << " refused (exit 1), " << raised << " undone (exit 3); " << leftovers
            << " hidden files left by a failed removal" << std::endl;
  EXPECT_GT(raised, 0);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, AllOrNothing, ::testing::ValuesIn(AllCliCases()),
                         NamedBy(DescribeCli));

// Prints the totals over every case that ran in this process.
class TotalsPrinter : public ::testing::Environment {
 public:
  void TearDown() override {
    const Totals& totals = GrandTotals();
    if (totals.runs == 0) return;
    std::cout << "[ totals   ] all cases: " << totals.failed
              << " operations failed, bytes lost: " << totals.bytes_lost << std::endl;
  }
};

const auto* const kTotalsPrinter = ::testing::AddGlobalTestEnvironment(new TotalsPrinter);

}  // namespace
}  // namespace dorventa::testing
