// Symbolic links in an area, which whoever uploads there can make: a download
// that is a link is never copied or moved (what it points to could be any file
// of the machine), delete and rename act on the link itself, and the area
// check reports it. Nothing outside the area changes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "catalog/messages.h"
#include "catalogue_audit.h"
#include "check/area_check.h"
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
    const transfer::BatchResult result = transfer::TransferFiles(other_volume, area.settings, request);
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
    const transfer::TransferResult result = transfer::TransferFile(other_volume, area.settings, request);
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
                                           TransferCase{"BatchMoveAcrossVolumes", true, true, true}),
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
      const transfer::TransferResult result = transfer::TransferFile(area.fs, area.settings, request);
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
}

}  // namespace
}  // namespace dorventa
