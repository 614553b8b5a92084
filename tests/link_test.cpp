// Symbolic links in an area, which whoever uploads there can make: a download
// that is a link is never copied or moved (what it points to could be any file
// of the machine), delete and rename act on the link itself, and the area
// check reports it. Nothing outside the area changes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/messages.h"
#include "catalogue_audit.h"
#include "check/area_check.h"
#include "check/repair.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "test_area.h"
#include "transfer/edit.h"
#include "transfer/operations.h"

namespace dorventa {
namespace {

using testing::CrLf;
using testing::DirSnapshot;
using testing::RdcRecord;
using testing::Snapshot;
using testing::TestArea;
namespace messages = catalog::messages;

// Two areas and a directory outside them with a secret; the source area holds
// LEAK.ZIP, a link to the secret, with an entry and a record.
class DownloadLinkTest : public ::testing::Test {
 protected:
  DownloadLinkTest() : from(area.Dir("from")), to(area.Dir("to")), outside(area.Dir("outside")) {
    secret = area.Write(outside, "SECRET", "root's secret\n");
    area.WriteFiles(from, {"FILE.ZIP"});
    area.WriteFilesBbs(from, CrLf({"LEAK.ZIP     a link", "FILE.ZIP     a file"}));
    area.WriteFilesRdc(from, {RdcRecord("LEAK.ZIP", 3), RdcRecord("FILE.ZIP", 4)});
    EXPECT_EQ(::symlink(secret.c_str(), Link().c_str()), 0);
  }

  std::string Link() const { return platform::JoinPath(from, "LEAK.ZIP"); }

  TestArea area;
  std::string from;
  std::string to;
  std::string outside;
  std::string secret;
};

struct TransferCase {
  const char* name;
  bool move;
  bool batch;
  bool other_volume;  // the target is on a volume of its own: a move copies
};

class DownloadLinkTransfer : public DownloadLinkTest,
                             public ::testing::WithParamInterface<TransferCase> {};

TEST_P(DownloadLinkTransfer, IsRefusedAndNothingChanges) {
  const TransferCase c = GetParam();
  testing::OtherVolumeFileSystem other_volume(c.other_volume ? to : std::string());
  const DirSnapshot from_before = Snapshot(from);
  const DirSnapshot to_before = Snapshot(to);
  const DirSnapshot outside_before = Snapshot(outside);
  if (c.batch) {
    transfer::BatchTransferRequest request{{"LEAK.ZIP", "FILE.ZIP"}, from, to, c.move, nullptr};
    const transfer::BatchResult result =
        transfer::TransferFiles(other_volume, area.settings, request);
    ASSERT_EQ(result.files.size(), 2u);
    EXPECT_FALSE(result.files[0].done);
    EXPECT_EQ(result.files[0].reason, messages::kFileIsLink);
    ASSERT_EQ(result.files[0].problems.size(), 1u);
    EXPECT_EQ(result.files[0].problems[0].path, Link());
    EXPECT_EQ(result.files[0].problems[0].error, ELOOP);
    // The file beside it goes as always.
    EXPECT_TRUE(result.files[1].done) << result.files[1].reason;
    EXPECT_EQ(area.Read(to, "FILES.BBS"), CrLf({"FILE.ZIP     a file"}));
    EXPECT_EQ(area.Read(to, "FILES.RDC"), RdcRecord("FILE.ZIP", 4));
    if (c.move) {
      EXPECT_EQ(area.Read(from, "FILES.BBS"), CrLf({"LEAK.ZIP     a link"}));
    }
  } else {
    transfer::TransferRequest request;
    request.name = "LEAK.ZIP";
    request.source_dir = from;
    request.target_dir = to;
    request.move = c.move;
    const transfer::TransferResult result =
        transfer::TransferFile(other_volume, area.settings, request);
    EXPECT_EQ(result.outcome, transfer::TransferOutcome::kRefused);
    EXPECT_EQ(result.upper.lines, std::vector<std::string>{std::string(messages::kFileIsLink)});
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0].path, Link());
    EXPECT_EQ(result.problems[0].error, ELOOP);
    EXPECT_EQ(Snapshot(from), from_before) << testing::Differences(from_before, Snapshot(from));
    EXPECT_EQ(Snapshot(to), to_before) << testing::Differences(to_before, Snapshot(to));
  }
  EXPECT_FALSE(testing::EntryExists(platform::JoinPath(to, "LEAK.ZIP")));
  char target[4096] = {};
  ASSERT_GT(::readlink(Link().c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), secret);
  EXPECT_EQ(Snapshot(outside), outside_before);
}

INSTANTIATE_TEST_SUITE_P(Commands, DownloadLinkTransfer,
                         ::testing::Values(TransferCase{"Copy", false, false, false},
                                           TransferCase{"Move", true, false, false},
                                           TransferCase{"MoveAcrossVolumes", true, false, true},
                                           TransferCase{"BatchCopy", false, true, false},
                                           TransferCase{"BatchMove", true, true, false},
                                           TransferCase{"BatchMoveAcrossVolumes", true, true,
                                                        true}),
                         [](const auto& row) { return std::string(row.param.name); });

// A file swapped for a link after the checks looked at it: the copy opens the
// name without following a link and refuses; a move by rename finds another
// file under the name and takes its step back.
TEST_F(DownloadLinkTest, FileSwappedForALinkAfterTheCheckIsNotFollowed) {
  const std::string file = platform::JoinPath(from, "FILE.ZIP");
  const std::string decoy = platform::JoinPath(from, "decoy");
  for (const bool move : {false, true}) {
    SCOPED_TRACE(move ? "move" : "copy");
    area.WriteFiles(from, {"FILE.ZIP"});
    const DirSnapshot outside_before = Snapshot(outside);
    // A copy opens the file once; a move stats it right before its rename.
    const platform::FsOp swap_at = move ? platform::FsOp::Rename : platform::FsOp::Open;
    bool swapped = false;
    area.fs.SetFaultHook([&](platform::FsOp op, const std::string& path) {
      if (!swapped && op == swap_at && path == file) {
        swapped = true;
        EXPECT_EQ(::symlink(secret.c_str(), decoy.c_str()), 0);
        EXPECT_EQ(::rename(decoy.c_str(), file.c_str()), 0);
      }
      return 0;
    });
    transfer::TransferRequest request;
    request.name = "FILE.ZIP";
    request.source_dir = from;
    request.target_dir = to;
    request.move = move;
    try {
      const transfer::TransferResult result =
          transfer::TransferFile(area.fs, area.settings, request);
      EXPECT_EQ(result.outcome, transfer::TransferOutcome::kRefused);
      EXPECT_EQ(result.upper.lines, std::vector<std::string>{std::string(messages::kFileIsLink)});
    } catch (const platform::IoError& e) {
      EXPECT_EQ(e.error_number(), ELOOP) << e.what();
    }
    area.fs.SetFaultHook(nullptr);
    EXPECT_TRUE(swapped);
    EXPECT_FALSE(testing::EntryExists(platform::JoinPath(to, "FILE.ZIP")));
    EXPECT_FALSE(area.Exists(to, "FILES.BBS"));
    EXPECT_FALSE(area.Exists(to, "FILES.RDC"));
    EXPECT_EQ(Snapshot(outside), outside_before);
    ASSERT_EQ(::unlink(file.c_str()), 0);
  }
}

std::string LinkTarget(const std::string& path) {
  char target[4096] = {};
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// A link in the target under the file's name is looked at, never opened (it
// may lead to a device, where an open alone does something): a link to a
// writable file counts as the file being there, any other as CFD-2.
TEST_F(DownloadLinkTest, LinkInTheTargetIsNotOpened) {
  const std::string in_target = platform::JoinPath(to, "FILE.ZIP");
  for (const bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "to a writable file" : "to a fifo");
    const std::string pointed = writable ? secret : platform::JoinPath(outside, "fifo");
    if (!writable) {
      ASSERT_EQ(::mkfifo(pointed.c_str(), 0600), 0);
    }
    ASSERT_EQ(::symlink(pointed.c_str(), in_target.c_str()), 0);
    int opened = 0;
    area.fs.SetFaultHook([&](platform::FsOp op, const std::string& path) {
      if (op == platform::FsOp::Open && path == in_target) ++opened;
      return 0;
    });
    transfer::TransferRequest request;
    request.name = "FILE.ZIP";
    request.source_dir = from;
    request.target_dir = to;
    const transfer::TransferResult result = transfer::TransferFile(area.fs, area.settings, request);
    area.fs.SetFaultHook(nullptr);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(result.outcome, writable ? transfer::TransferOutcome::kTargetExists
                                       : transfer::TransferOutcome::kCopyFailed);
    EXPECT_EQ(LinkTarget(in_target), pointed);
    ASSERT_EQ(::unlink(in_target.c_str()), 0);
  }
  EXPECT_EQ(testing::ReadBytes(secret), "root's secret\n");
}

// Delete and rename take the link itself: what it points to stays as it was.
TEST_F(DownloadLinkTest, DeleteAndRenameActOnTheLinkItself) {
  const DirSnapshot outside_before = Snapshot(outside);
  const transfer::EditResult renamed =
      transfer::RenameFile(area.fs, area.settings, {from, "LEAK.ZIP", "GONE.ZIP"});
  EXPECT_EQ(renamed.outcome, transfer::EditOutcome::kDone) << renamed.line;
  const std::string renamed_link = platform::JoinPath(from, "GONE.ZIP");
  EXPECT_EQ(LinkTarget(renamed_link), secret);
  EXPECT_FALSE(testing::EntryExists(Link()));
  EXPECT_EQ(area.Read(from, "FILES.BBS"), CrLf({"GONE.ZIP     a link", "FILE.ZIP     a file"}));

  transfer::DeleteRequest request;
  request.name = "GONE.ZIP";
  request.dir = from;
  request.prefix = "   +";
  const transfer::DeleteResult deleted = transfer::DeleteFile(area.fs, area.settings, request);
  EXPECT_TRUE(deleted.ok());
  EXPECT_EQ(deleted.pane.lines, std::vector<std::string>{std::string(messages::kDeletedBoth)});
  EXPECT_FALSE(testing::EntryExists(renamed_link));
  EXPECT_EQ(area.Read(from, "FILES.BBS"), CrLf({"FILE.ZIP     a file"}));

  // Several at once: each link goes, its target stays.
  ASSERT_EQ(::symlink(secret.c_str(), Link().c_str()), 0);
  const transfer::BatchResult batch = transfer::DeleteFiles(
      area.fs, area.settings, {{"LEAK.ZIP", "FILE.ZIP"}, from, "   +", nullptr});
  EXPECT_EQ(batch.succeeded(), 2u);
  EXPECT_FALSE(testing::EntryExists(Link()));
  EXPECT_EQ(Snapshot(outside), outside_before);
  EXPECT_EQ(testing::ReadBytes(secret), "root's secret\n");
}

// The check names every download that is a link; a link to a directory is a
// directory, as the file list shows it.
TEST_F(DownloadLinkTest, CheckReportsLinks) {
  ASSERT_EQ(::symlink(outside.c_str(), platform::JoinPath(from, "SUBDIR").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", platform::JoinPath(from, "DANGLE.ZIP").c_str()), 0);
  check::CheckOptions options;
  options.prefix = "   +";
  const check::AreaReport report = check::CheckArea(area.fs, from, options);
  std::vector<std::string> links;
  for (const check::Finding& f : report.findings) {
    if (f.kind == check::FindingKind::kLink) links.push_back(f.file);
  }
  std::sort(links.begin(), links.end());
  EXPECT_EQ(links, (std::vector<std::string>{"DANGLE.ZIP", "LEAK.ZIP"}));
  EXPECT_EQ(report.counts[static_cast<std::size_t>(check::FindingKind::kLink)], 2u);
  EXPECT_STREQ(check::FindingKey(check::FindingKind::kLink), "link");

  // A list is named where it is a link no command writes through.
  const std::string rdc = platform::JoinPath(from, "FILES.RDC");
  const std::string inside =
      area.Write(area.Dir("from/lists"), "FILES.RDC", RdcRecord("FILE.ZIP", 4));
  for (const auto& [target, named] : {std::pair{secret, true}, std::pair{inside, false}}) {
    ASSERT_EQ(::unlink(rdc.c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), rdc.c_str()), 0);
    const check::AreaReport again = check::CheckArea(area.fs, from, options);
    const auto list =
        std::find_if(again.findings.begin(), again.findings.end(), [](const check::Finding& f) {
          return f.kind == check::FindingKind::kLink && f.file == "FILES.RDC";
        });
    EXPECT_EQ(list != again.findings.end(), named) << target;
    if (named && list != again.findings.end()) {
      EXPECT_NE(list->text.find("a link out of the area"), std::string::npos) << list->text;
    }
  }
}

// ---------------------------------------------------------------------------
// Lists that are links

// The disk, where one file belongs to another user as far as the commands can
// tell: the test needs no second account and no privilege.
class ForeignFileSystem : public platform::RealFileSystem {
 public:
  void SetForeign(const std::string& path) {
    std::optional<platform::FileStatus> status = RealFileSystem::Stat(path, nullptr);
    ASSERT_TRUE(status);
    inode_ = status->inode;
  }
  std::optional<platform::FileStatus> Stat(const std::string& path, int* error) override {
    return Mapped(RealFileSystem::Stat(path, error));
  }
  std::optional<platform::FileStatus> LinkStatus(const std::string& path, int* error) override {
    return Mapped(RealFileSystem::LinkStatus(path, error));
  }
  int OpenFileStatus(platform::FileHandle& handle, const std::string& path,
                     platform::FileStatus& status) override {
    const int error = RealFileSystem::OpenFileStatus(handle, path, status);
    if (error == 0) status = *Mapped(status);
    return error;
  }

 private:
  std::optional<platform::FileStatus> Mapped(std::optional<platform::FileStatus> status) const {
    if (status && inode_ != 0 && status->inode == inode_) status->uid += 1;
    return status;
  }
  std::uint64_t inode_ = 0;
};

enum class Placement { kInArea, kOutside, kForeign };

struct ListLinkCase {
  const char* name;
  const char* command;  // move_out, move_in, copy_in, delete, describe, add_missing
  const char* list;     // FILES.BBS or FILES.RDC
  Placement placement;
};

// The area "area" with FILE.ZIP (entry and record) and NEW.ZIP (neither); the
// other area "other" with OTHER.ZIP (entry and record). The case's list of
// "area" is a link: to lists/<list> in the area, or to the same list outside.
class ListLink : public ::testing::TestWithParam<ListLinkCase> {
 protected:
  ListLink() : dir(area.Dir("area")), other(area.Dir("other")), outside(area.Dir("outside")) {}

  TestArea area;
  std::string dir;
  std::string other;
  std::string outside;
};

TEST_P(ListLink, IsWrittenThroughOnlyInsideTheAreaForItsOwner) {
  const ListLinkCase c = GetParam();
  const std::string list(c.list);
  const bool bbs = list == "FILES.BBS";
  const std::string bbs_content =
      CrLf({"FILE.ZIP     in the area", "   +continued", "KEEP.ZIP     stays"});
  const std::string rdc_content = RdcRecord("FILE.ZIP", 7) + RdcRecord("KEEP.ZIP", 8);
  area.WriteFiles(dir, {"FILE.ZIP", "KEEP.ZIP", "NEW.ZIP"});
  area.WriteFiles(other, {"OTHER.ZIP"});
  area.WriteFilesBbs(other, CrLf({"OTHER.ZIP    from the other area"}));
  area.WriteFilesRdc(other, {RdcRecord("OTHER.ZIP", 9)});
  // The list that is not the case's is an ordinary one.
  if (bbs) {
    area.WriteFilesRdc(dir, {rdc_content});
  } else {
    area.WriteFilesBbs(dir, bbs_content);
  }
  const std::string linked_dir =
      c.placement == Placement::kOutside ? outside : area.Dir("area/lists");
  const std::string target = area.Write(linked_dir, list, bbs ? bbs_content : rdc_content);
  ASSERT_EQ(::symlink(target.c_str(), platform::JoinPath(dir, list).c_str()), 0);
  ForeignFileSystem fs;
  if (c.placement == Placement::kForeign) fs.SetForeign(target);

  const DirSnapshot area_before = Snapshot(dir);
  const DirSnapshot other_before = Snapshot(other);
  const DirSnapshot outside_before = Snapshot(outside);
  const std::string command(c.command);
  std::string line;  // the line that says why nothing changed, where the command has one
  bool done = false;
  if (command == "move_out" || command == "move_in" || command == "copy_in") {
    transfer::TransferRequest request;
    request.name = command == "move_out" ? "FILE.ZIP" : "OTHER.ZIP";
    request.source_dir = command == "move_out" ? dir : other;
    request.target_dir = command == "move_out" ? other : dir;
    request.move = command != "copy_in";
    const transfer::TransferResult result = transfer::TransferFile(fs, area.settings, request);
    done = result.ok();
    if (!done && !result.upper.lines.empty()) line = result.upper.lines.front();
  } else if (command == "delete") {
    const transfer::DeleteResult result =
        transfer::DeleteFile(fs, area.settings, {"FILE.ZIP", dir, "   +", std::nullopt, nullptr});
    done = result.ok();
    if (!done && !result.pane.lines.empty()) line = result.pane.lines.front();
  } else if (command == "describe") {
    const transfer::EditResult result = transfer::SetDescription(
        fs, area.settings, {dir, "FILE.ZIP", {"toor::0:0:pwned:/root:/bin/sh"}});
    done = result.outcome == transfer::EditOutcome::kDone;
    line = done ? "" : result.line;
  } else {
    check::RepairRequest request;
    request.add_missing = true;
    request.placeholder = "new";
    request.prefix = "   +";
    request.stamp = "20260101-000000";
    const check::RepairOutcome result = check::RepairArea(fs, dir, request);
    done = result.refused.empty();
    if (!done) line = result.refused.front();
  }

  EXPECT_EQ(Snapshot(outside), outside_before)
      << testing::Differences(outside_before, Snapshot(outside));
  const std::string refusal = c.placement == Placement::kOutside ? messages::ListLinkOutside(list)
                                                                 : messages::ListLinkForeign(list);
  if (c.placement == Placement::kInArea) {
    EXPECT_TRUE(done) << line;
    // Written in place: the link is still a link to the changed list.
    EXPECT_EQ(LinkTarget(platform::JoinPath(dir, list)), target);
    EXPECT_NE(testing::ReadBytes(target), bbs ? bbs_content : rdc_content);
  } else {
    EXPECT_FALSE(done);
    if (command == "add_missing") {
      const std::string why = c.placement == Placement::kOutside
                                  ? "a link out of the area"
                                  : "a link to a file of another owner";
      EXPECT_NE(line.find(why), std::string::npos) << line;
    } else {
      EXPECT_EQ(line, refusal);
    }
    EXPECT_EQ(Snapshot(dir), area_before) << testing::Differences(area_before, Snapshot(dir));
    EXPECT_EQ(Snapshot(other), other_before) << testing::Differences(other_before, Snapshot(other));
  }
  EXPECT_EQ(testing::WorkFiles(Snapshot(dir)), std::vector<std::string>{});
}

std::vector<ListLinkCase> ListLinkCases() {
  struct Command {
    const char* name;
    const char* command;
    const char* list;
  };
  const Command commands[] = {
      {"MoveOutBbs", "move_out", "FILES.BBS"},    {"MoveOutRdc", "move_out", "FILES.RDC"},
      {"MoveInBbs", "move_in", "FILES.BBS"},      {"MoveInRdc", "move_in", "FILES.RDC"},
      {"CopyInBbs", "copy_in", "FILES.BBS"},      {"DeleteBbs", "delete", "FILES.BBS"},
      {"DeleteRdc", "delete", "FILES.RDC"},       {"Describe", "describe", "FILES.BBS"},
      {"AddMissing", "add_missing", "FILES.BBS"},
  };
  const std::pair<const char*, Placement> placements[] = {{"InArea", Placement::kInArea},
                                                          {"Outside", Placement::kOutside},
                                                          {"Foreign", Placement::kForeign}};
  static std::vector<std::string> names;
  std::vector<ListLinkCase> cases;
  names.reserve(std::size(commands) * std::size(placements));
  for (const Command& command : commands) {
    for (const auto& [placement_name, placement] : placements) {
      names.push_back(std::string(command.name) + placement_name);
      cases.push_back({names.back().c_str(), command.command, command.list, placement});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, ListLink, ::testing::ValuesIn(ListLinkCases()),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace dorventa
