// A failure of the file layer at every step of an undo and of a redo: the
// areas are as before the undo and the journal still offers the command, or
// they are as after it and the journal says so; never anything in between.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "journal/journal.h"
#include "journal/recorder.h"
#include "platform/io_error.h"
#include "test_area.h"
#include "transfer/edit.h"
#include "transfer/operations.h"
#include "transfer/trash.h"
#include "transfer/undo.h"

namespace dorventa {
namespace {

using testing::CrLf;
using testing::RdcRecord;
using testing::TestArea;

// The files below the root but the journal's, without our hidden files: one
// whose removal failed is left for the next command to remove.
std::map<std::string, std::string> UndoSweepBytes(const std::string& root,
                                                  const std::string& except) {
  std::map<std::string, std::string> bytes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    if (path.starts_with(except) || entry.path().filename().string().starts_with(".dorventa-"))
      continue;
    bytes[path.substr(root.size())] =
        entry.is_directory() ? "<dir>" : testing::ReadBytes(path).value_or("?");
  }
  return bytes;
}

struct UndoSweepRow {
  std::string label;
  std::function<bool(TestArea&, const std::string& up, const std::string& down)> command;
};

class UndoFaultSweep : public ::testing::TestWithParam<UndoSweepRow> {};

TEST_P(UndoFaultSweep, EveryFailureLeavesOneWholeState) {
  for (const bool redo : {false, true}) {
    // n == 0: no fault, and the operations of the undo counted; then each of
    // them fails once.
    int operations = 0;
    for (int n = 0; n <= operations; ++n) {
      TestArea fresh;
      const std::string up = fresh.Dir("up"), down = fresh.Dir("down"), state = fresh.Dir("state");
      const std::string journal_path = state + "/journal";
      journal::SetJournalPath(journal_path);
      fresh.WriteFiles(up, {"FILE.ZIP", "OTHER.ZIP"});
      fresh.WriteFilesBbs(up, CrLf({"FILE.ZIP     Eine", "   +mehr", "OTHER.ZIP    Zwei"}));
      fresh.WriteFilesRdc(up, {RdcRecord("FILE.ZIP", 3), RdcRecord("OTHER.ZIP", 4)});
      fresh.WriteFilesBbs(down, CrLf({"DOWN.ZIP     Da"}));
      const auto before = UndoSweepBytes(fresh.root(), state);
      ASSERT_TRUE(GetParam().command(fresh, up, down));
      const auto after = UndoSweepBytes(fresh.root(), state);
      transfer::UndoRequest request;
      request.journal = journal_path;
      if (redo) {
        ASSERT_EQ(transfer::UndoLast(fresh.fs, request).outcome, transfer::UndoOutcome::kDone);
      }
      request.redo = redo;

      auto count = std::make_shared<int>(0);
      fresh.fs.SetFaultHook(n == 0 ? testing::CountOperations(count) : testing::FailNth(n, EIO));
      bool failed = false;
      try {
        failed = transfer::UndoLast(fresh.fs, request).outcome != transfer::UndoOutcome::kDone;
      } catch (const platform::IoError&) {
        failed = true;
      }
      fresh.fs.SetFaultHook(nullptr);
      journal::SetJournalPath({});
      if (n == 0) {
        ASSERT_FALSE(failed);
        operations = *count;
      }
      const auto now = UndoSweepBytes(fresh.root(), state);
      const journal::Journal opened(fresh.fs, journal_path);
      ASSERT_FALSE(opened.commands().empty());
      const bool marked = opened.commands().back().undone != redo;
      // Failed: as before the undo, and still to be taken back; else done and
      // marked (a failure it may ignore, such as removing a hidden file).
      ASSERT_EQ(now, failed != redo ? after : before)
          << "fault " << n << " of " << operations << (redo ? " in the redo" : " in the undo");
      ASSERT_EQ(marked, !failed) << "fault " << n;
    }
    EXPECT_GT(operations, 20) << (redo ? "redo" : "undo");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UndoFaultSweep,
    ::testing::Values(
        UndoSweepRow{"MoveMany",
                     [](TestArea& area, const std::string& up, const std::string& down) {
                       return transfer::TransferFiles(
                                  area.fs, area.settings,
                                  {{"FILE.ZIP", "OTHER.ZIP"}, up, down, true, nullptr})
                           .ok();
                     }},
        UndoSweepRow{"Copy",
                     [](TestArea& area, const std::string& up, const std::string& down) {
                       return transfer::TransferFile(area.fs, area.settings,
                                                     {"FILE.ZIP", up, down, false, {}, nullptr})
                           .ok();
                     }},
        UndoSweepRow{"DeleteToTheTrash",
                     [](TestArea& area, const std::string& up, const std::string&) {
                       const transfer::TrashScope trash;
                       transfer::DeleteRequest request;
                       request.name = "FILE.ZIP";
                       request.dir = up;
                       request.prefix = "   +";
                       return transfer::DeleteFile(area.fs, area.settings, request).ok();
                     }},
        UndoSweepRow{
            "Rename",
            [](TestArea& area, const std::string& up, const std::string&) {
              return transfer::RenameFile(area.fs, area.settings, {up, "FILE.ZIP", "NEW.ZIP"}).ok();
            }}),
    [](const ::testing::TestParamInfo<UndoSweepRow>& row) { return row.param.label; });

}  // namespace
}  // namespace dorventa
