// A full disk: a copy or move that does not fit, a removal whose temporary list
// does not fit, and catalogue appends on a full disk. Each must fail with a
// raised error, keep the source whole, leave no partial file under the real
// name and lose no catalogue content.
//
// Each test runs on two disks:
// - tmpfs: dorventa-cli on a 2 MB tmpfs that the test mounts, which needs root;
//   without root, or where mounting is not allowed, these rows are skipped. The
//   command must end with exit status 3 and name the cause.
// - injected: the file layer's fault hook fails the writes below a directory
//   with ENOSPC, as a full disk does, and the command runs in this process on
//   the window's handlers; these rows run for everyone.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue_audit.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "test_area.h"
#include "test_names.h"

namespace dorventa::testing {
namespace {

constexpr int kExitIoError = 3;

std::string Join(const std::string& dir, std::string_view name) {
  return platform::JoinPath(dir, name);
}

// Test cases print as their name.
template <typename Case>
requires requires(const Case& c) {
  std::string_view(c.what);
}
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// A description list of about `size` bytes, with an entry for each name.
std::string BigList(std::size_t size, const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names)
    list += name + "  The entry of " + name + "\r\n   + continued\r\n";
  for (int i = 0; list.size() < size; ++i) {
    list += "OTHER" + std::to_string(i) + ".ZIP  a file that stays where it is, line " +
            std::to_string(i) + "\r\n";
  }
  return list;
}

std::string Records(const std::vector<std::string>& names, std::size_t extra = 0) {
  std::string records;
  for (const std::string& name : names) records += RdcRecord(name, 11);
  for (std::size_t i = 0; i < extra; ++i)
    records +=
        RdcRecord(std::string("R").append(std::to_string(i)).append(".ZIP"), static_cast<int>(i));
  return records;
}

// How the disk is full.
enum class Disk { kTmpfs, kInjected };

const char* DiskName(Disk disk) {
  return disk == Disk::kTmpfs ? "tmpfs" : "injected";
}

class FullDisk : public ::testing::Test {
 protected:
  // Makes the disk: below area_/disk. Skips the test where it cannot be had.
  void UseDisk(Disk disk) {
    disk_kind_ = disk;
    disk_ = area_.Dir("disk");
    if (disk == Disk::kInjected) return;
    if (::geteuid() != 0) {
      GTEST_SKIP() << "the tmpfs rows mount a 2 MB tmpfs, which needs root: run them as root";
    }
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=2m") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs on " << disk_ << ": " << std::strerror(errno)
                   << "; the tmpfs rows need a system that allows it";
    }
    mounted_ = true;
  }

  void TearDown() override {
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
  }

  // A directory on the full disk, and one beside it on the ordinary disk.
  std::string OnDisk(std::string_view name) { return area_.Dir("disk/" + std::string(name)); }
  std::string Outside(std::string_view name) { return area_.Dir("outside/" + std::string(name)); }

  std::uint64_t FreeBytes() const {
    struct statvfs st {};
    EXPECT_EQ(::statvfs(disk_.c_str(), &st), 0);
    return static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize;
  }

  // No room for what is written to paths that start with `prefix`: on the
  // tmpfs, the sizes the test chose see to that; the injected disk fails those
  // writes.
  void NoRoomFor(const std::string& prefix) {
    if (disk_kind_ != Disk::kInjected) return;
    area_.fs.SetFaultHook([prefix](platform::FsOp op, const std::string& path) {
      return op == platform::FsOp::Write && path.rfind(prefix, 0) == 0 ? ENOSPC : 0;
    });
  }

  // Nothing more fits on the disk.
  void Fill() {
    if (disk_kind_ == Disk::kInjected) {
      NoRoomFor(disk_ + "/");
      return;
    }
    std::ofstream filler(Join(disk_, "filler"), std::ios::binary);
    filler.rdbuf()->pubsetbuf(nullptr, 0);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
    filler.clear();
    while (filler.put('f')) {
    }
    filler.close();
    ASSERT_EQ(FreeBytes(), 0u) << "the disk is not full";
  }

  // Runs the command on `name` from `upper` (to `lower`): dorventa-cli on the
  // tmpfs, the window's handlers on the injected disk. Success when it failed
  // for want of space: exit status 3 naming the cause, or ENOSPC raised.
  ::testing::AssertionResult RunsOutOfSpace(Command command, const std::string& upper,
                                            const std::string& lower, const std::string& name) {
    if (disk_kind_ == Disk::kTmpfs) {
      std::vector<std::string> args{DORVENTA_CLI, "--settings", area_.settings_path()};
      if (command == Command::kDelete) {
        args.insert(args.end(), {"delete", upper, name, "--yes"});
      } else {
        args.insert(args.end(), {CommandName(command), name, upper, lower});
      }
      const ProgramRun run = RunProgram(args);
      if (run.status == kExitIoError && run.err.find(std::strerror(ENOSPC)) != std::string::npos) {
        return ::testing::AssertionSuccess();
      }
      return ::testing::AssertionFailure()
             << "exit status " << run.status << ", said: " << run.out << run.err;
    }
    int raised = 0;
    {
      PlainWindow window(area_.fs, area_.settings);
      if (!window.ShowAndClick(upper, lower, name))
        return ::testing::AssertionFailure() << name << " not listed";
      try {
        Press(window, command);
      } catch (const platform::IoError& error) {
        raised = error.error_number();
      }
    }
    area_.fs.SetFaultHook(nullptr);
    if (raised == ENOSPC) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "raised " << (raised == 0 ? "nothing" : std::strerror(raised));
  }

  TestArea area_;
  std::string disk_;
  Disk disk_kind_ = Disk::kInjected;
  bool mounted_ = false;
};

// A test on each disk for each row of `Case`.
template <typename Case>
class FullDiskWith : public FullDisk, public ::testing::WithParamInterface<std::tuple<Disk, Case>> {
 protected:
  void SetUp() override { UseDisk(std::get<0>(this->GetParam())); }
  Disk disk() const { return std::get<0>(this->GetParam()); }
  const Case& row() const { return std::get<1>(this->GetParam()); }
};

// "tmpfs copy", "injected delete_big_bbs", ...
template <typename Case>
std::string DiskAndRow(const ::testing::TestParamInfo<std::tuple<Disk, Case>>& info) {
  return TestName(std::string(DiskName(std::get<0>(info.param))) + " " +
                  std::get<1>(info.param).what);
}

// Every list of a directory, with its temporary lists.
struct DirLists {
  ListFiles bbs, rdc;
  bool operator==(const DirLists& other) const {
    return bbs.catalogue == other.bbs.catalogue && bbs.temporary == other.bbs.temporary &&
           rdc.catalogue == other.rdc.catalogue && rdc.temporary == other.rdc.temporary;
  }
};
DirLists ReadDir(const std::string& dir) {
  return {ReadBbsLists(dir), ReadRdcLists(dir)};
}

// A file that does not fit: the target is on the full disk, the source beside it.
struct TransferCase {
  const char* what;
  Command command;
};

class FullDiskTransfer : public FullDiskWith<TransferCase> {};

TEST_P(FullDiskTransfer, ATransferThatDoesNotFitFailsAndChangesNothing) {
  const Command command = row().command;
  const std::string source = Outside("source");
  const std::string target = OnDisk("target");
  const std::string big = RandomBytes(3 * 1024 * 1024, 7);
  area_.Write(source, "BIG.ZIP", big);
  area_.WriteFilesBbs(source,
                      CrLf({"BIG.ZIP  Too big for the target", "   + really", "KEEP.ZIP  stays"}));
  area_.WriteFilesRdc(source, {RdcRecord("BIG.ZIP", 3), RdcRecord("KEEP.ZIP", 4)});
  area_.WriteFilesBbs(target, CrLf({"OLD.ZIP  An old file of the target"}));
  area_.WriteFilesRdc(target, {RdcRecord("OLD.ZIP", 9)});
  const DirLists source_before = ReadDir(source);
  const DirLists target_before = ReadDir(target);
  const std::uint64_t free_before = disk() == Disk::kTmpfs ? FreeBytes() : 0;
  NoRoomFor(disk_ + "/");

  EXPECT_TRUE(RunsOutOfSpace(command, source, target, "BIG.ZIP"));

  EXPECT_EQ(area_.Read(source, "BIG.ZIP"), big) << "the source is not whole";
  EXPECT_FALSE(area_.Exists(target, "BIG.ZIP")) << "a partial target was left";
  EXPECT_EQ(ReadDir(source), source_before);
  EXPECT_EQ(ReadDir(target), target_before);
  if (disk() == Disk::kTmpfs) {
    EXPECT_EQ(FreeBytes(), free_before) << "the partial copy still takes space";
  }
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskTransfer,
                         ::testing::Combine(::testing::Values(Disk::kTmpfs, Disk::kInjected),
                                            ::testing::Values(TransferCase{"copy", Command::kCopy},
                                                              TransferCase{"move",
                                                                           Command::kMove})),
                         DiskAndRow<TransferCase>);

// A removal whose temporary list does not fit beside the list.
struct RemovalCase {
  const char* what;
  Command command;
  bool big_bbs;  // otherwise FILES.RDC is the big list
};

class FullDiskRemoval : public FullDiskWith<RemovalCase> {};

TEST_P(FullDiskRemoval, FailsBeforeTheListIsTouched) {
  const RemovalCase& c = row();
  const bool move = c.command == Command::kMove;
  const std::string dir = OnDisk("area");
  const std::string elsewhere = Outside("elsewhere");
  area_.Write(dir, "GONE.ZIP", "a small file\n");
  // The big list takes more than half of the tmpfs, so its temporary list cannot fit.
  const std::size_t big = 1200 * 1024;
  const std::string entry = CrLf({"GONE.ZIP  The entry of GONE.ZIP", "   + continued"});
  const std::string rest = BigList(c.big_bbs ? big : 0, {"KEEP.ZIP"});
  const std::string record = RdcRecord("GONE.ZIP", 11);
  const std::string records = Records({"KEEP.ZIP"}, c.big_bbs ? 0 : big / 16);
  area_.WriteFilesBbs(dir, entry + rest);
  area_.WriteFilesRdc(dir, {record + records});
  // The big list's new content does not fit beside it; the rest does.
  NoRoomFor(platform::JoinPath(dir, c.big_bbs ? ".dorventa-FILES.BBS" : ".dorventa-FILES.RDC"));

  EXPECT_TRUE(RunsOutOfSpace(c.command, dir, elsewhere, "GONE.ZIP"));

  const DirLists after = ReadDir(dir);
  EXPECT_FALSE(after.bbs.temporary) << "a partial FILESNEW.BBS was left";
  EXPECT_FALSE(after.rdc.temporary) << "a partial FILESNEW.RDC was left";
  // The new lists did not fit: the command changed nothing, in either area.
  EXPECT_EQ(after.bbs.catalogue, entry + rest);
  EXPECT_EQ(after.rdc.catalogue, record + records);
  EXPECT_EQ(area_.Read(dir, "GONE.ZIP"), "a small file\n");
  for (const std::string& place : {dir, elsewhere}) {
    for (const auto& item : std::filesystem::directory_iterator(place)) {
      EXPECT_NE(item.path().filename().string().rfind(".dorventa-", 0), 0u)
          << item.path() << " stayed behind";
    }
  }
  if (move) {
    EXPECT_FALSE(area_.Exists(elsewhere, "GONE.ZIP"));
    EXPECT_FALSE(area_.Exists(elsewhere, "FILES.BBS"));
    EXPECT_FALSE(area_.Exists(elsewhere, "FILES.RDC"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Disks, FullDiskRemoval,
    ::testing::Combine(::testing::Values(Disk::kTmpfs, Disk::kInjected),
                       ::testing::Values(RemovalCase{"delete_big_bbs", Command::kDelete, true},
                                         RemovalCase{"delete_big_rdc", Command::kDelete, false},
                                         RemovalCase{"move_big_bbs", Command::kMove, true})),
    DiskAndRow<RemovalCase>);

// Appending to a catalogue on a full disk: the counter list keeps every byte,
// also the fragment behind its last whole record, which the new record is
// written over; the description list keeps every line it had.
struct AppendCase {
  const char* what;
  std::size_t rdc_size;  // the target FILES.RDC's length; 0: no FILES.RDC in the source
};

class FullDiskAppend : public FullDiskWith<AppendCase> {};

TEST_P(FullDiskAppend, KeepsTheTargetList) {
  const AppendCase& c = row();
  const std::string source = Outside("source");
  const std::string target = OnDisk("target");
  area_.Write(source, "EMPTY.ZIP", "");  // a file that fits on any disk
  area_.WriteFilesBbs(
      source, CrLf({"EMPTY.ZIP  An empty file, with a description long enough to need room"}));
  if (c.rdc_size > 0) area_.WriteFilesRdc(source, {RdcRecord("EMPTY.ZIP", 1)});
  // The target's description list ends 3 bytes before a page boundary, so the
  // append needs a new page, which the full disk does not have.
  std::string bbs = BigList(6000, {});
  bbs += std::string(8192 - 3 - 2 - bbs.size(), 'x') + "\r\n";
  std::string rdc = Records({}, c.rdc_size / 16);
  if (c.rdc_size % 16 != 0) rdc += std::string("FRAGMENT!FRAGMENT!").substr(0, c.rdc_size % 16);
  area_.WriteFilesBbs(target, bbs);
  if (c.rdc_size > 0) area_.Write(target, "FILES.RDC", rdc);
  const DirLists source_before = ReadDir(source);
  Fill();

  EXPECT_TRUE(RunsOutOfSpace(Command::kCopy, source, target, "EMPTY.ZIP"));

  EXPECT_EQ(ReadDir(source), source_before);
  const DirLists after = ReadDir(target);
  if (c.rdc_size > 0) {
    // The counter list comes first and fails; the description list is not reached.
    ASSERT_TRUE(after.rdc.catalogue);
    EXPECT_TRUE(*after.rdc.catalogue == rdc)
        << "FILES.RDC changed: " << rdc.size() << " bytes before, " << after.rdc.catalogue->size()
        << " after, ending in "
        << Printable(after.rdc.catalogue->substr(after.rdc.catalogue->size() - 25));
    EXPECT_EQ(after.bbs.catalogue, bbs);
  } else {
    ASSERT_TRUE(after.bbs.catalogue);
    EXPECT_TRUE(after.bbs.catalogue->starts_with(bbs)) << "FILES.BBS lost lines";
  }
  EXPECT_FALSE(after.bbs.temporary);
  EXPECT_FALSE(after.rdc.temporary);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, FullDiskAppend,
    ::testing::Combine(
        ::testing::Values(Disk::kTmpfs, Disk::kInjected),
        ::testing::Values(AppendCase{"bbs", 0},
                          // Whole records up to a page boundary: the record needs a new page.
                          AppendCase{"rdc_whole_records", 8192},
                          // A fragment of 9 bytes behind the last record, 7 bytes before a
                          // page boundary: the record fits in front of the boundary, the
                          // fragment's new place behind it does not.
                          AppendCase{"rdc_fragment", 8192 - 7})),
    DiskAndRow<AppendCase>);

}  // namespace
}  // namespace dorventa::testing
