// A stop asked for at every moment a command looks for one: the copy, the
// move (on one volume, to another volume, and when the rename crosses file
// systems) and the delete end with both areas exactly as before (files,
// FILES.BBS, FILES.RDC, no hidden file of ours, no partial file); a stop asked
// for once the file is placed lets the command finish.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/replace.h"
#include "catalogue_audit.h"
#include "platform/file_copy_engine.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/progress.h"
#include "test_area.h"
#include "test_names.h"
#include "transfer/operations.h"

namespace dorventa {
namespace {

using testing::CrLf;
using testing::RdcRecord;
using testing::TestArea;

// Large enough for several chunks of the kernel copy, so that stops fall
// between chunks as well as before the first and after the last.
constexpr std::size_t kFileSize = 2 * platform::kCopyChunk + 4321;

// The file's bytes, made once: every scene writes them and the finished
// commands are compared with them.
const std::string& FileBytes() {
  static const std::string bytes = [] {
    std::string made(kFileSize, '\0');
    std::uint32_t x = 99991u;
    for (char& c : made) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 24);
    }
    return made;
  }();
  return bytes;
}

// Asks for a stop from the k-th look on (or once `stop_now` is set); records
// what the command reported.
class StoppingProgress : public platform::Progress {
 public:
  explicit StoppingProgress(int stop_at,
                            std::shared_ptr<bool> stop_now = std::make_shared<bool>(false))
      : stop_at_(stop_at), stop_now_(std::move(stop_now)) {}
  void Start(std::uint64_t bytes, std::size_t file_count) override {
    total = bytes;
    files = file_count;
    ++starts;
  }
  void Advance(std::uint64_t bytes) override { done += bytes; }
  void FileDone() override { ++files_done; }
  bool StopRequested() const override {
    ++looks;
    const bool stop = *stop_now_ || (stop_at_ > 0 && looks >= stop_at_);
    if (stop && !stopped_at) stopped_at = done;
    return stop;
  }

  std::uint64_t total = 0;
  std::size_t files = 0;
  int starts = 0;
  std::uint64_t done = 0;
  int files_done = 0;
  mutable int looks = 0;
  mutable std::optional<std::uint64_t> stopped_at;  // bytes done at the first stop answered

 private:
  int stop_at_;
  std::shared_ptr<bool> stop_now_;
};

enum class Kind { kCopy, kMove, kMoveToOtherVolume, kMoveRenameCrossesDevices, kDelete };

struct Case {
  const char* name;
  Kind kind;
  bool copies;  // whether the file's bytes are copied before the placement
};

const Case kCases[] = {
    {"copy", Kind::kCopy, true},
    {"move", Kind::kMove, false},
    {"move to another volume", Kind::kMoveToOtherVolume, true},
    {"move whose rename crosses file systems", Kind::kMoveRenameCrossesDevices, false},
    {"delete", Kind::kDelete, false},
};

// Two areas: the file with its entry and record in one, another file in the other.
class Scene {
 public:
  Scene() : from(area.Dir("from")), to(area.Dir("to")), other_volume(to) {
    area.Write(from, "BIG.ISO", FileBytes());
    area.WriteFiles(from, {"OTHER.ZIP"});
    area.WriteFilesBbs(from,
                       CrLf({"OTHER.ZIP    other", "BIG.ISO      the image", "   +second line"}));
    area.WriteFilesRdc(from, {RdcRecord("BIG.ISO", 42), RdcRecord("OTHER.ZIP", 5)});
    area.WriteFiles(to, {"ELSE.ZIP"});
    area.WriteFilesBbs(to, CrLf({"ELSE.ZIP     something"}));
    area.WriteFilesRdc(to, {RdcRecord("ELSE.ZIP", 3)});
    from_before = testing::Snapshot(from);
    to_before = testing::Snapshot(to);
  }

  // The file layer of the command's route. With `stop_on_change`, the flag is
  // set at the command's first change of the areas (a rename, a link, the
  // removal of anything but a hidden file of ours).
  platform::FileSystem& FileSystemFor(Kind kind, std::shared_ptr<bool> stop_on_change = nullptr) {
    platform::FileSystem& fs = kind == Kind::kMoveToOtherVolume
                                   ? static_cast<platform::FileSystem&>(other_volume)
                                   : static_cast<platform::FileSystem&>(area.fs);
    const std::string source = from + "/BIG.ISO";
    const bool crossing = kind == Kind::kMoveRenameCrossesDevices;
    fs.SetFaultHook([source, crossing, stop_on_change](platform::FsOp op, const std::string& path) {
      if (crossing && op == platform::FsOp::Rename && path == source) return EXDEV;
      const bool changes =
          op == platform::FsOp::Rename || op == platform::FsOp::Link ||
          (op == platform::FsOp::Remove && path.find("/.dorventa-") == std::string::npos);
      if (stop_on_change && changes) *stop_on_change = true;
      return 0;
    });
    return fs;
  }

  // Runs the command; true when it finished, false when it stopped.
  bool Run(Kind kind, platform::Progress& progress,
           std::shared_ptr<bool> stop_on_change = nullptr) {
    platform::FileSystem& fs = FileSystemFor(kind, std::move(stop_on_change));
    try {
      if (kind == Kind::kDelete) {
        transfer::DeleteRequest request;
        request.name = "BIG.ISO";
        request.dir = from;
        request.prefix = area.settings.GetContinuationPrefix();
        request.progress = &progress;
        const transfer::DeleteResult result = transfer::DeleteFile(fs, area.settings, request);
        EXPECT_TRUE(result.ok());
        return true;
      }
      transfer::TransferRequest request;
      request.name = "BIG.ISO";
      request.source_dir = from;
      request.target_dir = to;
      request.move = kind != Kind::kCopy;
      request.progress = &progress;
      const transfer::TransferResult result = transfer::TransferFile(fs, area.settings, request);
      EXPECT_EQ(result.outcome, transfer::TransferOutcome::kDone);
      return true;
    } catch (const platform::IoError& e) {
      EXPECT_EQ(e.error_number(), platform::kErrorStopped) << e.what();
      return false;
    }
  }

  void ExpectUnchanged(const std::string& when) {
    const testing::DirSnapshot from_now = testing::Snapshot(from);
    const testing::DirSnapshot to_now = testing::Snapshot(to);
    EXPECT_TRUE(from_now == from_before) << when << ": source area\n"
                                         << testing::Differences(from_before, from_now);
    EXPECT_TRUE(to_now == to_before) << when << ": target area\n"
                                     << testing::Differences(to_before, to_now);
  }

  // What the finished command left: the file (and its entry and record) where it belongs.
  void ExpectFinished(Kind kind, const std::string& when) {
    EXPECT_TRUE(testing::WorkFiles(testing::Snapshot(from)).empty()) << when;
    EXPECT_TRUE(testing::WorkFiles(testing::Snapshot(to)).empty()) << when;
    const bool in_source = kind == Kind::kCopy;
    const bool in_target = kind != Kind::kDelete;
    EXPECT_EQ(area.Exists(from, "BIG.ISO"), in_source) << when;
    EXPECT_EQ(area.Exists(to, "BIG.ISO"), in_target) << when;
    if (in_target) {
      EXPECT_TRUE(area.Read(to, "BIG.ISO") == FileBytes()) << when;
    }
    const std::string source_bbs = *area.Read(from, "FILES.BBS");
    EXPECT_EQ(source_bbs.find("BIG.ISO") != std::string::npos, in_source) << when;
    if (in_target) {
      EXPECT_NE(area.Read(to, "FILES.BBS")->find("BIG.ISO      the image"), std::string::npos)
          << when;
    }
  }

  TestArea area;
  std::string from;
  std::string to;
  testing::OtherVolumeFileSystem other_volume;
  testing::DirSnapshot from_before;
  testing::DirSnapshot to_before;
};

class StopTest : public ::testing::TestWithParam<Case> {};

// For every k: the stop asked for from the k-th look on. Every look leaves
// both areas as they were; once no look is left, the command finishes.
TEST_P(StopTest, AStopAtAnyLookLeavesBothAreasAsTheyWere) {
  const Case& c = GetParam();
  bool stopped_midway = false;
  int stops = 0;
  for (int k = 1;; ++k) {
    ASSERT_LT(k, 100) << "the command never finished";
    SCOPED_TRACE("stop from look " + std::to_string(k));
    Scene scene;
    StoppingProgress progress(k);
    if (scene.Run(c.kind, progress)) {
      EXPECT_EQ(progress.looks, k - 1) << "a look after the last one that may stop";
      if (c.kind != Kind::kDelete) {
        EXPECT_EQ(progress.files_done, 1);
      }
      scene.ExpectFinished(c.kind, "no stop left");
      break;
    }
    ++stops;
    scene.ExpectUnchanged("stopped at look " + std::to_string(k));
    if (progress.stopped_at && *progress.stopped_at > 0 && *progress.stopped_at < progress.total) {
      stopped_midway = true;
    }
    EXPECT_EQ(progress.files_done, 0);
  }
  EXPECT_GE(stops, 1);
  if (c.copies) {
    EXPECT_TRUE(stopped_midway) << "no stop fell in the middle of the copy";
    EXPECT_GE(stops, 3) << "a stop before the copy, between its chunks and before the placement";
  }
}

// A stop asked for once the file is placed (the first rename or link of the
// command's own files) comes too late to take anything back: the command
// finishes as if nobody had asked.
TEST_P(StopTest, AStopAfterThePlacementLetsTheCommandFinish) {
  const Case& c = GetParam();
  Scene scene;
  auto stop_now = std::make_shared<bool>(false);
  StoppingProgress progress(0, stop_now);
  ASSERT_TRUE(scene.Run(c.kind, progress, stop_now));
  EXPECT_TRUE(*stop_now) << "the command changed nothing";
  if (c.kind != Kind::kDelete) {
    EXPECT_EQ(progress.files_done, 1);
  }
  scene.ExpectFinished(c.kind, "stopped after the placement");
}

// The catalogues' bytes in the directories.
std::uint64_t ListBytes(std::initializer_list<std::string> dirs) {
  std::uint64_t bytes = 0;
  for (const std::string& dir : dirs) {
    for (const char* name : {"FILES.BBS", "FILES.RDC"}) {
      bytes += std::filesystem::file_size(dir + "/" + name);
    }
  }
  return bytes;
}

// The work announced is the file's bytes where they are copied and the
// catalogues' that the command reads; every byte of the file is reported done,
// and never more than was announced. A delete reads and rewrites the source
// area's catalogues alone: what it reports done is the new catalogues' bytes.
TEST_P(StopTest, ReportsTheWorkItAnnounced) {
  const Case& c = GetParam();
  Scene scene;
  const bool deletes = c.kind == Kind::kDelete;
  const std::uint64_t lists = deletes ? ListBytes({scene.from}) : ListBytes({scene.from, scene.to});
  StoppingProgress progress(0);
  ASSERT_TRUE(scene.Run(c.kind, progress));
  const std::uint64_t file_bytes = c.copies ? kFileSize : 0u;
  EXPECT_EQ(progress.starts, 1);
  EXPECT_EQ(progress.files, 1u);
  EXPECT_EQ(progress.total, file_bytes + lists);
  EXPECT_GE(progress.done, file_bytes);
  EXPECT_LE(progress.done, progress.total);
  if (deletes) {
    EXPECT_EQ(progress.done, ListBytes({scene.from}));
    EXPECT_LT(progress.done, progress.total) << "the entry and the record went";
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, StopTest, ::testing::ValuesIn(kCases),
                         testing::NamedBy(&Case::name));

// A stop is its own type: an input/output error of kind kStopped, which every
// command answers by taking back what it did.
TEST(Stopped, IsItsOwnTypeAndKind) {
  StoppingProgress progress(1);
  try {
    platform::ThrowIfStopped(&progress, "copy", "/area/FILE.ZIP");
    ADD_FAILURE() << "no stop raised";
  } catch (const platform::Stopped& stop) {
    EXPECT_EQ(stop.kind(), platform::ErrorKind::kStopped);
    EXPECT_EQ(stop.error_number(), platform::kErrorStopped);
    EXPECT_EQ(stop.operation(), "copy");
    EXPECT_EQ(stop.path(), "/area/FILE.ZIP");
  }
}

// What kind of failure an error is: from its error number, or a creation.
TEST(ErrorKind, FollowsTheErrorNumberOrTheFailedCreation) {
  struct Row {
    int error;
    platform::ErrorKind kind;
  };
  for (const Row& row :
       {Row{EIO, platform::ErrorKind::kFile}, Row{ENOSPC, platform::ErrorKind::kFile},
        Row{platform::kErrorBusy, platform::ErrorKind::kBusy},
        Row{platform::kErrorChanged, platform::ErrorKind::kChanged},
        Row{platform::kErrorStopped, platform::ErrorKind::kStopped}}) {
    EXPECT_EQ(platform::IoError("open", "/p", row.error).kind(), row.kind) << row.error;
  }
  // A hidden file of ours that cannot be created, by the system or by the fault hook.
  TestArea area;
  const std::string dir = area.Dir("area");
  area.fs.SetFaultHook([](platform::FsOp op, const std::string&) {
    return op == platform::FsOp::Create ? EACCES : 0;
  });
  try {
    catalog::CreateOwnTemporary(area.fs, dir, "copy");
    ADD_FAILURE() << "the creation did not fail";
  } catch (const platform::IoError& error) {
    EXPECT_EQ(error.kind(), platform::ErrorKind::kCreate);
    EXPECT_EQ(error.error_number(), EACCES);
  }
}

}  // namespace
}  // namespace dorventa
