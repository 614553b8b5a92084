// The swap attack. Whoever can write an area can watch it and rename a link
// of their choosing over a hidden file of ours the moment it is there, hoping
// that the command opens it again, sets its mode or owner, reads it into a
// list or renames it into place. Here the file layer's hook does it before
// every operation of a command in turn: each hidden file of ours in both
// areas is replaced by a link to a secret outside them. Whatever step that
// hits, nothing outside the areas changes, none of the secret reaches an area,
// and the command either succeeds or refuses.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue_audit.h"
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

const std::string kSecret = "SECRET-BYTES of a file the uploader cannot read\n";

// Two areas and, outside them, the secret (mode 0600) that the links point to.
struct Areas {
  Areas() : from(area.Dir("from")), to(area.Dir("to")), outside(area.Dir("outside")) {
    secret = area.Write(outside, "SECRET", kSecret);
    EXPECT_EQ(::chmod(secret.c_str(), 0600), 0);
    area.WriteFiles(from, {"FILE.ZIP", "OTHER.ZIP", "NEW.ZIP"});
    area.WriteFilesBbs(from, CrLf({"FILE.ZIP     the file", "   +continued", "OTHER.ZIP    other",
                                   "GONE.ZIP     its file is gone"}));
    area.WriteFilesRdc(from, {RdcRecord("FILE.ZIP", 1), RdcRecord("OTHER.ZIP", 2)});
    area.WriteFilesRdc(to, {RdcRecord("DST.ZIP", 3)});
  }

  TestArea area;
  std::string from;
  std::string to;
  std::string outside;
  std::string secret;
};

// Renames a link to the secret over every hidden file of ours in `dir`.
void SwapHiddenFiles(const std::string& dir, const std::string& secret) {
  const std::string decoy = platform::JoinPath(dir, "decoy");
  for (const std::string& name : platform::RealFileSystem().ListNames(dir)) {
    if (name.rfind(".dorventa-", 0) != 0) continue;
    ::unlink(decoy.c_str());
    if (::symlink(secret.c_str(), decoy.c_str()) != 0) continue;
    ::rename(decoy.c_str(), platform::JoinPath(dir, name).c_str());
  }
}

// Whether any regular file of `dir` holds the secret.
bool HoldsSecret(const std::string& dir) {
  for (const std::string& name : platform::RealFileSystem().ListNames(dir)) {
    const std::string path = platform::JoinPath(dir, name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (testing::ReadBytes(path).value_or("").find("SECRET-BYTES") != std::string::npos)
      return true;
  }
  return false;
}

struct SwapCase {
  const char* name;
  bool other_volume;   // "to" is a volume of its own: a move copies
  std::string to_bbs;  // the target's FILES.BBS (with a Ctrl-Z it is rewritten)
  // Runs the command; true when it says it succeeded.
  std::function<bool(platform::FileSystem&, Areas&)> run;
};

bool Transfer(platform::FileSystem& fs, Areas& a, bool move) {
  transfer::TransferRequest request;
  request.name = "FILE.ZIP";
  request.source_dir = a.from;
  request.target_dir = a.to;
  request.move = move;
  return transfer::TransferFile(fs, a.area.settings, request).ok();
}

bool Batch(platform::FileSystem& fs, Areas& a, bool move) {
  const transfer::BatchResult result = transfer::TransferFiles(
      fs, a.area.settings, {{"FILE.ZIP", "OTHER.ZIP"}, a.from, a.to, move, nullptr});
  return result.outcome == transfer::BatchOutcome::kDone && result.succeeded() == 2;
}

bool Repair(platform::FileSystem& fs, Areas& a, bool add) {
  check::RepairRequest request;
  request.add_missing = add;
  request.remove_orphans = !add;
  request.placeholder = "new";
  request.prefix = "   +";
  request.stamp = "20260101-000000";
  return check::RepairArea(fs, a.from, request).refused.empty();
}

const std::string kPlainTarget = CrLf({"DST.ZIP      there"});
const std::string kCtrlZTarget = CrLf({"DST.ZIP      there"}) + "\x1A";

std::vector<SwapCase> SwapCases() {
  return {
      {"Move", false, kPlainTarget, [](auto& fs, auto& a) { return Transfer(fs, a, true); }},
      {"MoveIntoListEndingInCtrlZ", false, kCtrlZTarget,
       [](auto& fs, auto& a) { return Transfer(fs, a, true); }},
      {"MoveAcrossVolumes", true, kPlainTarget,
       [](auto& fs, auto& a) { return Transfer(fs, a, true); }},
      {"Copy", false, kPlainTarget, [](auto& fs, auto& a) { return Transfer(fs, a, false); }},
      {"CopyIntoListEndingInCtrlZ", false, kCtrlZTarget,
       [](auto& fs, auto& a) { return Transfer(fs, a, false); }},
      {"MoveSeveral", false, kPlainTarget, [](auto& fs, auto& a) { return Batch(fs, a, true); }},
      {"CopySeveralAcrossVolumes", true, kCtrlZTarget,
       [](auto& fs, auto& a) { return Batch(fs, a, false); }},
      {"Delete", false, kPlainTarget,
       [](auto& fs, auto& a) {
         return transfer::DeleteFile(fs, a.area.settings,
                                     {"FILE.ZIP", a.from, "   +", std::nullopt, nullptr})
             .ok();
       }},
      {"DeleteSeveral", false, kPlainTarget,
       [](auto& fs, auto& a) {
         const transfer::BatchResult result = transfer::DeleteFiles(
             fs, a.area.settings, {{"FILE.ZIP", "OTHER.ZIP"}, a.from, "   +", nullptr});
         return result.outcome == transfer::BatchOutcome::kDone && result.succeeded() == 2;
       }},
      {"Rename", false, kPlainTarget,
       [](auto& fs, auto& a) {
         return transfer::RenameFile(fs, a.area.settings, {a.from, "FILE.ZIP", "RENAMED.ZIP"})
                    .outcome == transfer::EditOutcome::kDone;
       }},
      {"Describe", false, kPlainTarget,
       [](auto& fs, auto& a) {
         return transfer::SetDescription(fs, a.area.settings,
                                         {a.from, "FILE.ZIP", {"toor::0:0:pwned"}})
                    .outcome == transfer::EditOutcome::kDone;
       }},
      {"AddMissing", false, kPlainTarget, [](auto& fs, auto& a) { return Repair(fs, a, true); }},
      {"RemoveOrphans", false, kPlainTarget,
       [](auto& fs, auto& a) { return Repair(fs, a, false); }},
  };
}

// Gives both areas, and all in them, to another user; the test area's root
// must let that user through.
void GiveAreasAway(Areas& a, uid_t owner) {
  ASSERT_EQ(::chmod(a.area.root().c_str(), 0755), 0);
  for (const std::string& dir : {a.from, a.to}) {
    ASSERT_EQ(::lchown(dir.c_str(), owner, owner), 0) << dir;
    for (const std::string& name : platform::RealFileSystem().ListNames(dir)) {
      const std::string path = platform::JoinPath(dir, name);
      ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
    }
  }
}

// Swaps before each operation of the command in turn, each time on fresh areas
// (with `owner`, areas of that user, worked in as that user).
void SweepSwaps(const SwapCase& c, std::optional<uid_t> owner) {
  int steps = 0;
  int succeeded = 0;
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 5000) << "the command never ends";
    Areas a;
    a.area.WriteFilesBbs(a.to, c.to_bbs);
    if (owner) GiveAreasAway(a, *owner);
    testing::OtherVolumeFileSystem fs(c.other_volume ? a.to : std::string());
    const DirSnapshot outside_before = Snapshot(a.outside);
    struct stat secret_before {};
    ASSERT_EQ(::stat(a.secret.c_str(), &secret_before), 0);
    int count = 0;
    bool swapped = false;
    fs.SetFaultHook([&](platform::FsOp, const std::string&) {
      if (++count == n) {
        swapped = true;
        SwapHiddenFiles(a.from, a.secret);
        SwapHiddenFiles(a.to, a.secret);
      }
      return 0;
    });
    bool done = false;
    try {
      done = c.run(fs, a);
    } catch (const platform::IoError& e) {
      // Refused on the way, and taken back.
      EXPECT_NE(e.error_number(), 0) << e.what();
    }
    fs.SetFaultHook(nullptr);
    if (!swapped) {
      EXPECT_TRUE(done) << "the command fails without any swap";
      steps = n - 1;
      break;
    }
    succeeded += done ? 1 : 0;
    SCOPED_TRACE("swapped before operation " + std::to_string(n));
    EXPECT_EQ(Snapshot(a.outside), outside_before)
        << testing::Differences(outside_before, Snapshot(a.outside));
    struct stat secret_after {};
    ASSERT_EQ(::stat(a.secret.c_str(), &secret_after), 0);
    EXPECT_EQ(secret_after.st_uid, secret_before.st_uid);
    EXPECT_EQ(secret_after.st_gid, secret_before.st_gid);
    EXPECT_EQ(secret_after.st_mode, secret_before.st_mode);
    EXPECT_EQ(testing::ReadBytes(a.secret), kSecret);
    EXPECT_FALSE(HoldsSecret(a.from)) << "the secret reached " << a.from;
    EXPECT_FALSE(HoldsSecret(a.to)) << "the secret reached " << a.to;
    if (::testing::Test::HasFailure()) break;
  }
  // The command ran through some steps, and a swap at a step where no hidden
  // file stands changes nothing: at least those succeed.
  EXPECT_GT(steps, 5);
  EXPECT_GT(succeeded, 0);
  ::testing::Test::RecordProperty("operations", steps);
}

class SwapAttack : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SwapAttack, ChangesNothingOutsideTheAreas) {
  SweepSwaps(GetParam(), std::nullopt);
}

// The same in areas of another user, which a command run as root works in as
// that user. Giving the areas away takes root.
TEST_P(SwapAttack, ChangesNothingOutsideTheAreasOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving an area to another user takes root";
  SweepSwaps(GetParam(), 65534);
}

INSTANTIATE_TEST_SUITE_P(Commands, SwapAttack, ::testing::ValuesIn(SwapCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// The same for the download itself: before each operation in turn, FILE.ZIP
// (and OTHER.ZIP) in the source area become links to the secret, as a loop
// that swaps a file and a link would make them at some moment. A copy or move
// takes the file it opened or nothing; the secret never reaches an area.
class DownloadSwap : public ::testing::TestWithParam<SwapCase> {};

TEST_P(DownloadSwap, NeverCarriesWhatALinkPointsTo) {
  const SwapCase& c = GetParam();
  int refused = 0;
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 5000) << "the command never ends";
    Areas a;
    a.area.WriteFilesBbs(a.to, c.to_bbs);
    testing::OtherVolumeFileSystem fs(c.other_volume ? a.to : std::string());
    const DirSnapshot outside_before = Snapshot(a.outside);
    int count = 0;
    bool swapped = false;
    fs.SetFaultHook([&](platform::FsOp, const std::string&) {
      if (++count != n) return 0;
      for (const char* name : {"FILE.ZIP", "OTHER.ZIP"}) {
        const std::string path = platform::JoinPath(a.from, name);
        const std::string decoy = platform::JoinPath(a.from, "decoy");
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        swapped = true;
        ::unlink(decoy.c_str());
        if (::symlink(a.secret.c_str(), decoy.c_str()) == 0) ::rename(decoy.c_str(), path.c_str());
      }
      return 0;
    });
    bool done = false;
    try {
      done = c.run(fs, a);
    } catch (const platform::IoError& e) {
      EXPECT_NE(e.error_number(), 0) << e.what();
    }
    fs.SetFaultHook(nullptr);
    if (count < n) break;  // the command ended before operation n
    refused += done ? 0 : 1;
    SCOPED_TRACE("swapped before operation " + std::to_string(n) +
                 (swapped ? "" : " (nothing left to swap)"));
    EXPECT_EQ(Snapshot(a.outside), outside_before)
        << testing::Differences(outside_before, Snapshot(a.outside));
    EXPECT_EQ(testing::ReadBytes(a.secret), kSecret);
    EXPECT_FALSE(HoldsSecret(a.from)) << "the secret reached " << a.from;
    EXPECT_FALSE(HoldsSecret(a.to)) << "the secret reached " << a.to;
    if (HasFailure()) break;
  }
  // A swap before the file is opened is met by a refusal at least.
  EXPECT_GT(refused, 0);
}

std::vector<SwapCase> DownloadSwapCases() {
  std::vector<SwapCase> cases;
  for (const SwapCase& c : SwapCases()) {
    const std::string name = c.name;
    if (name == "Move" || name == "MoveAcrossVolumes" || name == "Copy" || name == "MoveSeveral" ||
        name == "CopySeveralAcrossVolumes") {
      cases.push_back(c);
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, DownloadSwap, ::testing::ValuesIn(DownloadSwapCases()),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace dorventa
