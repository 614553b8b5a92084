// dorventa-cli on a small file system that fills up: a copy or move that does
// not fit, a removal whose temporary list does not fit, and catalogue appends on
// a full disk. Each must fail with a raised error (exit 3), keep the source
// whole, leave no partial file under the real name and lose no catalogue content.
//
// The small file system is a 2 MB tmpfs that the test mounts; that needs root.
// Without root, or where mounting is not allowed, those tests are skipped. Their
// twins below (FullDiskInjected) run for everyone: the file layer's fault hook
// fails every write below a directory with ENOSPC, as a full disk does, and the
// command runs in this process on the window's handlers.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <ostream>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_audit.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "test_area.h"
#include "test_names.h"

namespace dorventa::testing {
namespace {

constexpr int kExitIoError = 3;

std::string Join(const std::string& dir, std::string_view name) { return platform::JoinPath(dir, name); }

// Test cases print as their name.
template <typename Case>
  requires requires(const Case& c) { std::string_view(c.what); }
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
  for (const std::string& name : names) list += name + "  The entry of " + name + "\r\n   + continued\r\n";
  for (int i = 0; list.size() < size; ++i) {
    list += "OTHER" + std::to_string(i) + ".ZIP  a file that stays where it is, line " + std::to_string(i) +
            "\r\n";
  }
  return list;
}

std::string Records(const std::vector<std::string>& names, std::size_t extra = 0) {
  std::string records;
  for (const std::string& name : names) records += RdcRecord(name, 11);
  for (std::size_t i = 0; i < extra; ++i) records += RdcRecord(std::string("R").append(std::to_string(i)).append(".ZIP"), static_cast<int>(i));
  return records;
}

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "the full-disk tests mount a 2 MB tmpfs, which needs root: run them as root";
    }
    disk_ = area_.Dir("disk");
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=2m") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs on " << disk_ << ": " << std::strerror(errno)
                   << "; the full-disk tests need a system that allows it";
    }
    mounted_ = true;
  }

  void TearDown() override {
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
  }

  // A directory on the small disk, and one beside it on the ordinary disk.
  std::string OnDisk(std::string_view name) { return area_.Dir("disk/" + std::string(name)); }
  std::string Outside(std::string_view name) { return area_.Dir("outside/" + std::string(name)); }

  std::uint64_t FreeBytes() const {
    struct statvfs st {};
    EXPECT_EQ(::statvfs(disk_.c_str(), &st), 0);
    return static_cast<std::uint64_t>(st.f_bfree) * st.f_frsize;
  }

  // Writes a file on the small disk until nothing more fits.
  void Fill() {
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

  ProgramRun Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {DORVENTA_CLI, "--settings", area_.settings_path()});
    return RunProgram(args);
  }

  TestArea area_;
  std::string disk_;
  bool mounted_ = false;
};

// Every list of a directory, with its temporary lists.
struct DirLists {
  ListFiles bbs, rdc;
  bool operator==(const DirLists& other) const {
    return bbs.catalogue == other.bbs.catalogue && bbs.temporary == other.bbs.temporary &&
           rdc.catalogue == other.rdc.catalogue && rdc.temporary == other.rdc.temporary;
  }
};
DirLists ReadDir(const std::string& dir) { return {ReadBbsLists(dir), ReadRdcLists(dir)}; }

// A file that does not fit: the target is on the small disk, the source beside it.
TEST_F(FullDisk, ATransferThatDoesNotFitFailsAndChangesNothing) {
  for (const char* command : {"copy", "move"}) {
    SCOPED_TRACE(command);
    const std::string source = Outside(std::string("source-") + command);
    const std::string target = OnDisk(std::string("target-") + command);
    const std::string big = RandomBytes(3 * 1024 * 1024, 7);
    area_.Write(source, "BIG.ZIP", big);
    area_.WriteFilesBbs(source, CrLf({"BIG.ZIP  Too big for the target", "   + really", "KEEP.ZIP  stays"}));
    area_.WriteFilesRdc(source, {RdcRecord("BIG.ZIP", 3), RdcRecord("KEEP.ZIP", 4)});
    area_.WriteFilesBbs(target, CrLf({"OLD.ZIP  An old file of the target"}));
    area_.WriteFilesRdc(target, {RdcRecord("OLD.ZIP", 9)});
    const DirLists source_before = ReadDir(source);
    const DirLists target_before = ReadDir(target);
    const std::uint64_t free_before = FreeBytes();

    const ProgramRun run = Cli({command, "BIG.ZIP", source, target});

    EXPECT_EQ(run.status, kExitIoError) << run.err;
    EXPECT_NE(run.err.find(std::strerror(ENOSPC)), std::string::npos) << run.err;
    EXPECT_EQ(area_.Read(source, "BIG.ZIP"), big) << "the source is not whole";
    EXPECT_FALSE(area_.Exists(target, "BIG.ZIP")) << "a partial target was left";
    EXPECT_EQ(ReadDir(source), source_before);
    EXPECT_EQ(ReadDir(target), target_before);
    EXPECT_EQ(FreeBytes(), free_before) << "the partial copy still takes space";
  }
}

// A removal whose temporary list does not fit beside the list.
struct RemovalCase {
  const char* what;
  const char* command;
  bool big_bbs;  // otherwise FILES.RDC is the big list
};

class FullDiskRemoval : public FullDisk, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(FullDiskRemoval, FailsBeforeTheListIsTouched) {
  const RemovalCase c = GetParam();
  const bool move = std::string(c.command) == "move";
  const std::string dir = OnDisk("area");
  const std::string elsewhere = Outside("elsewhere");
  area_.Write(dir, "GONE.ZIP", "a small file\n");
  // The big list takes more than half of the disk, so its temporary list cannot fit.
  const std::size_t big = 1200 * 1024;
  const std::string entry = CrLf({"GONE.ZIP  The entry of GONE.ZIP", "   + continued"});
  const std::string rest = BigList(c.big_bbs ? big : 0, {"KEEP.ZIP"});
  const std::string record = RdcRecord("GONE.ZIP", 11);
  const std::string records = Records({"KEEP.ZIP"}, c.big_bbs ? 0 : big / 16);
  area_.WriteFilesBbs(dir, entry + rest);
  area_.WriteFilesRdc(dir, {record + records});

  const ProgramRun run = move ? Cli({"move", "GONE.ZIP", dir, elsewhere}) : Cli({"delete", dir, "GONE.ZIP", "--yes"});

  EXPECT_EQ(run.status, kExitIoError) << run.err;
  EXPECT_NE(run.err.find(std::strerror(ENOSPC)), std::string::npos) << run.err;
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

INSTANTIATE_TEST_SUITE_P(Removals, FullDiskRemoval,
                         ::testing::Values(RemovalCase{"delete_big_bbs", "delete", true},
                                           RemovalCase{"delete_big_rdc", "delete", false},
                                           RemovalCase{"move_big_bbs", "move", true}),
                         NamedBy(&RemovalCase::what));

// Appending to a catalogue on a full disk: the counter list keeps every byte,
// also the fragment behind its last whole record, which the new record is
// written over; the description list keeps every line it had.
struct AppendCase {
  const char* what;
  std::size_t rdc_size;  // the target FILES.RDC's length; 0: no FILES.RDC in the source
};

class FullDiskAppend : public FullDisk, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(FullDiskAppend, KeepsTheTargetList) {
  const AppendCase c = GetParam();
  const std::string source = Outside("source");
  const std::string target = OnDisk("target");
  area_.Write(source, "EMPTY.ZIP", "");  // a file that fits on any disk
  area_.WriteFilesBbs(source, CrLf({"EMPTY.ZIP  An empty file, with a description long enough to need room"}));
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

  const ProgramRun run = Cli({"copy", "EMPTY.ZIP", source, target});

  EXPECT_EQ(run.status, kExitIoError) << run.err;
  EXPECT_EQ(ReadDir(source), source_before);
  const DirLists after = ReadDir(target);
  if (c.rdc_size > 0) {
    // The counter list comes first and fails; the description list is not reached.
    ASSERT_TRUE(after.rdc.catalogue);
    EXPECT_TRUE(*after.rdc.catalogue == rdc)
        << "FILES.RDC changed: " << rdc.size() << " bytes before, " << after.rdc.catalogue->size()
        << " after, ending in " << Printable(after.rdc.catalogue->substr(after.rdc.catalogue->size() - 25));
    EXPECT_EQ(after.bbs.catalogue, bbs);
  } else {
    ASSERT_TRUE(after.bbs.catalogue);
    EXPECT_TRUE(after.bbs.catalogue->starts_with(bbs)) << "FILES.BBS lost lines";
  }
  EXPECT_FALSE(after.bbs.temporary);
  EXPECT_FALSE(after.rdc.temporary);
}

INSTANTIATE_TEST_SUITE_P(
    Appends, FullDiskAppend,
    ::testing::Values(AppendCase{"bbs", 0},
                      // Whole records up to a page boundary: the record needs a new page.
                      AppendCase{"rdc_whole_records", 8192},
                      // A fragment of 9 bytes behind the last record, 7 bytes before a
                      // page boundary: the record fits in front of the boundary, the
                      // fragment's new place behind it does not.
                      AppendCase{"rdc_fragment", 8192 - 7}),
    NamedBy(&AppendCase::what));


// ---------------------------------------------------------------------------
// The same on a disk that is full by the fault hook.

class FullDiskInjected : public ::testing::Test {
 protected:
  // Every write to a file whose path starts with `prefix` fails with ENOSPC.
  void FillBelow(const std::string& prefix) {
    area_.fs.SetFaultHook([prefix](platform::FsOp op, const std::string& path) {
      return op == platform::FsOp::Write && path.rfind(prefix, 0) == 0 ? ENOSPC : 0;
    });
  }

  // Clicks `name` in the upper pane (showing `upper`) and presses the command's
  // button; returns the error number the command raised, 0 when it raised none.
  int Run(Command command, const std::string& upper, const std::string& lower, const std::string& name) {
    PlainWindow window(area_.fs, area_.settings);
    EXPECT_TRUE(window.ShowAndClick(upper, lower, name)) << name;
    try {
      Press(window, command);
    } catch (const platform::IoError& error) {
      return error.error_number();
    }
    return 0;
  }

  std::string OnDisk(std::string_view name) { return area_.Dir("disk/" + std::string(name)); }
  std::string Outside(std::string_view name) { return area_.Dir("outside/" + std::string(name)); }
  std::string Disk() { return area_.Dir("disk") + "/"; }

  TestArea area_;
};

TEST_F(FullDiskInjected, ATransferThatDoesNotFitFailsAndChangesNothing) {
  for (Command command : {Command::kCopy, Command::kMove}) {
    SCOPED_TRACE(CommandName(command));
    const std::string source = Outside(std::string("source-") + CommandName(command));
    const std::string target = OnDisk(std::string("target-") + CommandName(command));
    const std::string big = RandomBytes(3 * 1024 * 1024, 7);
    area_.Write(source, "BIG.ZIP", big);
    area_.WriteFilesBbs(source, CrLf({"BIG.ZIP  Too big for the target", "   + really", "KEEP.ZIP  stays"}));
    area_.WriteFilesRdc(source, {RdcRecord("BIG.ZIP", 3), RdcRecord("KEEP.ZIP", 4)});
    area_.WriteFilesBbs(target, CrLf({"OLD.ZIP  An old file of the target"}));
    area_.WriteFilesRdc(target, {RdcRecord("OLD.ZIP", 9)});
    const DirLists source_before = ReadDir(source);
    const DirLists target_before = ReadDir(target);
    FillBelow(Disk());

    EXPECT_EQ(Run(command, source, target, "BIG.ZIP"), ENOSPC);
    area_.fs.SetFaultHook(nullptr);

    EXPECT_EQ(area_.Read(source, "BIG.ZIP"), big) << "the source is not whole";
    EXPECT_FALSE(area_.Exists(target, "BIG.ZIP")) << "a partial target was left";
    EXPECT_EQ(ReadDir(source), source_before);
    EXPECT_EQ(ReadDir(target), target_before);
  }
}

class FullDiskInjectedRemoval : public FullDiskInjected, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(FullDiskInjectedRemoval, FailsBeforeTheListIsTouched) {
  const RemovalCase c = GetParam();
  const bool move = std::string(c.command) == "move";
  const std::string dir = OnDisk("area");
  const std::string elsewhere = Outside("elsewhere");
  area_.Write(dir, "GONE.ZIP", "a small file\n");
  const std::size_t big = 1200 * 1024;
  const std::string entry = CrLf({"GONE.ZIP  The entry of GONE.ZIP", "   + continued"});
  const std::string rest = BigList(c.big_bbs ? big : 0, {"KEEP.ZIP"});
  const std::string record = RdcRecord("GONE.ZIP", 11);
  const std::string records = Records({"KEEP.ZIP"}, c.big_bbs ? 0 : big / 16);
  area_.WriteFilesBbs(dir, entry + rest);
  area_.WriteFilesRdc(dir, {record + records});
  // The big list's new content does not fit beside it; the rest does.
  FillBelow(platform::JoinPath(dir, c.big_bbs ? ".dorventa-FILES.BBS" : ".dorventa-FILES.RDC"));

  EXPECT_EQ(Run(move ? Command::kMove : Command::kDelete, dir, elsewhere, "GONE.ZIP"), ENOSPC);
  area_.fs.SetFaultHook(nullptr);

  const DirLists after = ReadDir(dir);
  EXPECT_FALSE(after.bbs.temporary) << "a partial FILESNEW.BBS was left";
  EXPECT_FALSE(after.rdc.temporary) << "a partial FILESNEW.RDC was left";
  // The command changed nothing, in either area.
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

INSTANTIATE_TEST_SUITE_P(Removals, FullDiskInjectedRemoval,
                         ::testing::Values(RemovalCase{"delete_big_bbs", "delete", true},
                                           RemovalCase{"delete_big_rdc", "delete", false},
                                           RemovalCase{"move_big_bbs", "move", true}),
                         [](const ::testing::TestParamInfo<RemovalCase>& param) { return param.param.what; });

class FullDiskInjectedAppend : public FullDiskInjected, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(FullDiskInjectedAppend, KeepsTheTargetList) {
  const AppendCase c = GetParam();
  const std::string source = Outside("source");
  const std::string target = OnDisk("target");
  area_.Write(source, "EMPTY.ZIP", "");
  area_.WriteFilesBbs(source, CrLf({"EMPTY.ZIP  An empty file, with a description long enough to need room"}));
  if (c.rdc_size > 0) area_.WriteFilesRdc(source, {RdcRecord("EMPTY.ZIP", 1)});
  std::string bbs = BigList(6000, {});
  bbs += std::string(8192 - 3 - 2 - bbs.size(), 'x') + "\r\n";
  std::string rdc = Records({}, c.rdc_size / 16);
  if (c.rdc_size % 16 != 0) rdc += std::string("FRAGMENT!FRAGMENT!").substr(0, c.rdc_size % 16);
  area_.WriteFilesBbs(target, bbs);
  if (c.rdc_size > 0) area_.Write(target, "FILES.RDC", rdc);
  const DirLists source_before = ReadDir(source);
  FillBelow(Disk());

  EXPECT_EQ(Run(Command::kCopy, source, target, "EMPTY.ZIP"), ENOSPC);
  area_.fs.SetFaultHook(nullptr);

  EXPECT_EQ(ReadDir(source), source_before);
  const DirLists after = ReadDir(target);
  if (c.rdc_size > 0) {
    ASSERT_TRUE(after.rdc.catalogue);
    EXPECT_TRUE(*after.rdc.catalogue == rdc) << "FILES.RDC changed";
    EXPECT_EQ(after.bbs.catalogue, bbs);
  } else {
    ASSERT_TRUE(after.bbs.catalogue);
    EXPECT_TRUE(after.bbs.catalogue->starts_with(bbs)) << "FILES.BBS lost lines";
  }
  EXPECT_FALSE(after.bbs.temporary);
  EXPECT_FALSE(after.rdc.temporary);
}

INSTANTIATE_TEST_SUITE_P(Appends, FullDiskInjectedAppend,
                         ::testing::Values(AppendCase{"bbs", 0}, AppendCase{"rdc_whole_records", 8192},
                                           AppendCase{"rdc_fragment", 8192 - 7}),
                         [](const ::testing::TestParamInfo<AppendCase>& param) { return param.param.what; });

}  // namespace
}  // namespace dorventa::testing
