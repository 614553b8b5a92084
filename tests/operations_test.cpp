// The commands as values: what ShowFile, TransferFile and DeleteFile return, and
// what they cost in a directory's names.

#include "transfer/operations.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/messages.h"
#include "platform/io_error.h"
#include "settings/settings_file.h"
#include "test_area.h"

namespace dorventa {
namespace {

using testing::CrLf;
using testing::RdcRecord;
using testing::TestArea;
namespace messages = catalog::messages;

class OperationsTest : public ::testing::Test {
 protected:
  OperationsTest() : from(area.Dir("from")), to(area.Dir("to")) {
    area.WriteFiles(from, {"FILE.ZIP", "OTHER.ZIP", "BARE.ZIP"});
    area.WriteFilesBbs(from,
                       CrLf({"FILE.ZIP     the file", "   +second line", "OTHER.ZIP    other"}));
    area.WriteFilesRdc(from, {RdcRecord("FILE.ZIP", 42), RdcRecord("OTHER.ZIP", 5)});
  }

  transfer::TransferResult Transfer(const std::string& name, bool move) {
    transfer::TransferRequest request;
    request.name = name;
    request.source_dir = from;
    request.target_dir = to;
    request.move = move;
    return transfer::TransferFile(area.fs, area.settings, request);
  }

  transfer::DeleteResult Delete(const std::string& name) {
    transfer::DeleteRequest request;
    request.name = name;
    request.dir = from;
    request.prefix = area.settings.GetContinuationPrefix();
    return transfer::DeleteFile(area.fs, area.settings, request);
  }

  // Counts the directory listings on each path from now on.
  std::shared_ptr<std::vector<std::string>> CountListings() {
    auto listed = std::make_shared<std::vector<std::string>>();
    area.fs.SetFaultHook([listed](platform::FsOp op, const std::string& path) {
      if (op == platform::FsOp::List) listed->push_back(path);
      return 0;
    });
    return listed;
  }

  TestArea area;
  std::string from;
  std::string to;
};

TEST_F(OperationsTest, ShowReturnsTheLinesTheCounterAndTheFlags) {
  transfer::ShowResult shown = transfer::ShowFile(area.fs, {from, "FILE.ZIP", "   +"});
  EXPECT_EQ(shown.lines, (std::vector<std::string>{"the file", "second line"}));
  EXPECT_EQ(shown.counter, "42");
  EXPECT_TRUE(shown.found.FBBSDescFound);
  EXPECT_TRUE(shown.found.RDCFound);

  shown = transfer::ShowFile(area.fs, {from, "BARE.ZIP", "   +"});
  EXPECT_EQ(shown.lines, std::vector<std::string>{std::string(messages::kNoDescription)});
  EXPECT_EQ(shown.counter, "n/f");
  EXPECT_FALSE(shown.found.FBBSDescFound);
  EXPECT_FALSE(shown.found.RDCFound);

  shown = transfer::ShowFile(area.fs, {to, "FILE.ZIP", "   +"});
  EXPECT_EQ(shown.lines, std::vector<std::string>{std::string(messages::kNoFilesBbs)});
  EXPECT_EQ(shown.counter, "n/a");
}

TEST_F(OperationsTest, MoveLooksTheFileUpWhenNoClickDidAndReturnsBothLists) {
  transfer::TransferResult result = Transfer("FILE.ZIP", true);
  EXPECT_EQ(result.outcome, transfer::TransferOutcome::kDone);
  EXPECT_TRUE(result.ok());
  EXPECT_TRUE(result.problems.empty());
  const std::vector<std::string> success{std::string(messages::kMoved)};
  EXPECT_TRUE(result.upper.cleared);
  EXPECT_TRUE(result.lower.cleared);
  EXPECT_EQ(result.upper.lines, success);
  EXPECT_EQ(result.lower.lines, success);
  EXPECT_EQ(area.Read(to, "FILES.BBS"), CrLf({"FILE.ZIP     the file", "   +second line"}));
  EXPECT_EQ(area.Read(to, "FILES.RDC"), RdcRecord("FILE.ZIP", 42));
  EXPECT_EQ(area.Read(from, "FILES.BBS"), CrLf({"OTHER.ZIP    other"}));
  EXPECT_FALSE(area.Exists(from, "FILE.ZIP"));
}

TEST_F(OperationsTest, GivenFlagsAreTrustedAsTheClickFoundThem) {
  transfer::TransferRequest request;
  request.name = "FILE.ZIP";
  request.source_dir = from;
  request.target_dir = to;
  request.found = transfer::CatalogueFlags{false, false};
  transfer::TransferResult result = transfer::TransferFile(area.fs, area.settings, request);
  EXPECT_TRUE(result.ok());
  EXPECT_TRUE(area.Exists(to, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(to, "FILES.BBS"));
  EXPECT_FALSE(area.Exists(to, "FILES.RDC"));
}

TEST_F(OperationsTest, FailuresComeBackWithTheirPathAndCause) {
  ASSERT_TRUE(Transfer("OTHER.ZIP", false).ok());
  transfer::TransferResult again = Transfer("OTHER.ZIP", false);
  EXPECT_EQ(again.outcome, transfer::TransferOutcome::kTargetExists);
  EXPECT_FALSE(again.ok());
  ASSERT_EQ(again.problems.size(), 1u);
  EXPECT_EQ(again.problems[0].path, to + "/OTHER.ZIP");
  EXPECT_EQ(again.problems[0].error, EEXIST);

  // The counter list of the source cannot be read although the click found the
  // record: a copy is refused with CRDC-1 in both lists before anything changes.
  area.fs.SetFaultHook([&](platform::FsOp op, const std::string& path) {
    return op == platform::FsOp::Open && path == from + "/FILES.RDC" ? EIO : 0;
  });
  transfer::TransferRequest request;
  request.name = "FILE.ZIP";
  request.source_dir = from;
  request.target_dir = to;
  request.found = transfer::CatalogueFlags{true, true};
  transfer::TransferResult refused = transfer::TransferFile(area.fs, area.settings, request);
  EXPECT_EQ(refused.outcome, transfer::TransferOutcome::kRefused);
  EXPECT_FALSE(refused.ok());
  const std::vector<std::string> crdc1{messages::FileAccessProblem(messages::Location::CRDC1)};
  EXPECT_EQ(refused.upper.lines, crdc1);
  EXPECT_EQ(refused.lower.lines, crdc1);
  ASSERT_EQ(refused.problems.size(), 1u);
  EXPECT_EQ(refused.problems[0].path, from + "/FILES.RDC");
  EXPECT_EQ(refused.problems[0].error, EIO);
  EXPECT_FALSE(area.Exists(to, "FILE.ZIP"));
}

TEST_F(OperationsTest, DeleteReturnsThePanesLinesAndLeavesTheOtherPaneAlone) {
  transfer::DeleteResult result = Delete("FILE.ZIP");
  EXPECT_TRUE(result.ok());
  EXPECT_TRUE(result.bbs_removed);
  EXPECT_TRUE(result.rdc_removed);
  EXPECT_TRUE(result.pane.cleared);
  EXPECT_EQ(result.pane.lines, std::vector<std::string>{std::string(messages::kDeletedBoth)});
  EXPECT_FALSE(result.other.cleared);
  EXPECT_TRUE(result.other.lines.empty());
  EXPECT_EQ(area.Read(from, "FILES.RDC"), RdcRecord("OTHER.ZIP", 5));

  // A leftover FILESNEW.RDC beside the counter list: nothing is deleted, the
  // pane says why, the other pane is not touched.
  const auto rdc_before = area.Read(from, "FILES.RDC");
  const auto bbs_before = area.Read(from, "FILES.BBS");
  area.Write(from, "FILESNEW.RDC", "left over");
  result = Delete("OTHER.ZIP");
  EXPECT_EQ(result.outcome, transfer::DeleteOutcome::kRefused);
  EXPECT_EQ(result.pane.lines, std::vector<std::string>{messages::LeftoverList("FILESNEW.RDC")});
  EXPECT_FALSE(result.other.cleared);
  EXPECT_TRUE(result.other.lines.empty());
  EXPECT_EQ(area.Read(from, "FILES.RDC"), rdc_before);
  EXPECT_EQ(area.Read(from, "FILES.BBS"), bbs_before);
  EXPECT_TRUE(area.Exists(from, "OTHER.ZIP"));
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_EQ(result.problems[0].path, from + "/FILESNEW.RDC");
}

TEST_F(OperationsTest, DeleteWithAStaleTemporaryListReturnsTheErrorBoxText) {
  area.Write(from, "FILESNEW.BBS", "left over");
  transfer::DeleteResult result = Delete("FILE.ZIP");
  EXPECT_EQ(result.outcome, transfer::DeleteOutcome::kFilesBbsUntouched);
  EXPECT_EQ(result.error_box, messages::kFilesBbsUnchanged);
  EXPECT_TRUE(result.pane.lines.empty());
  EXPECT_EQ(area.Read(from, "FILESNEW.BBS"), "left over");
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_EQ(result.problems[0].path, from + "/FILESNEW.BBS");
}

// Read-only means "not written": a read-only download file is copied (the copy
// is an ordinary file), a read-only catalogue is read for the copy's entries;
// neither is moved or changed.
TEST_F(OperationsTest, ReadOnlyFilesAndListsAreReadAndCopied) {
  testing::MakeReadOnly(from + "/FILE.ZIP");
  testing::MakeReadOnly(from + "/FILES.BBS");
  testing::MakeReadOnly(from + "/FILES.RDC");
  const auto bbs = area.Read(from, "FILES.BBS");
  transfer::ShowResult shown = transfer::ShowFile(area.fs, {from, "FILE.ZIP", "   +"});
  EXPECT_EQ(shown.lines, (std::vector<std::string>{"the file", "second line"}));
  EXPECT_EQ(shown.counter, "42");

  transfer::TransferResult copied = Transfer("FILE.ZIP", false);
  ASSERT_TRUE(copied.ok());
  EXPECT_EQ(area.Read(to, "FILE.ZIP"), area.Read(from, "FILE.ZIP"));
  struct stat st {};
  ASSERT_EQ(::stat((to + "/FILE.ZIP").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u) << "the copy is an ordinary file";
  EXPECT_EQ(area.Read(to, "FILES.BBS"), CrLf({"FILE.ZIP     the file", "   +second line"}));
  EXPECT_EQ(area.Read(to, "FILES.RDC"), RdcRecord("FILE.ZIP", 42));

  ::unlink((to + "/FILE.ZIP").c_str());
  transfer::TransferResult moved = Transfer("FILE.ZIP", true);
  EXPECT_EQ(moved.outcome, transfer::TransferOutcome::kRefused);
  EXPECT_TRUE(area.Exists(from, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(to, "FILE.ZIP"));
  EXPECT_EQ(area.Read(from, "FILES.BBS"), bbs);
}

// A command reads a directory's names at most once, and not at all where it
// needs no name in another case and rewrites no list there: only beside a list
// that is rewritten is a leftover list looked for in any case.
TEST_F(OperationsTest, EachDirectoryIsListedAtMostOnce) {
  auto listed = CountListings();
  transfer::ShowFile(area.fs, {from, "FILE.ZIP", "   +"});
  EXPECT_TRUE(listed->empty());

  area.WriteFilesBbs(to, CrLf({"ELSE.ZIP     something"}));
  area.WriteFilesRdc(to, {RdcRecord("ELSE.ZIP", 1)});
  listed->clear();
  ASSERT_TRUE(Transfer("OTHER.ZIP", false).ok());
  EXPECT_EQ(*listed, std::vector<std::string>{to})
      << "a copy looks once for what a killed copy left";

  listed->clear();
  ASSERT_TRUE(Transfer("FILE.ZIP", true).ok());
  EXPECT_EQ(*listed, std::vector<std::string>{from}) << "the move rewrites only the source's lists";

  // A target list that ends at a Ctrl-Z is rewritten: the target is read once.
  ::unlink((to + "/OTHER.ZIP").c_str());
  area.WriteFilesBbs(to, CrLf({"ELSE.ZIP     something"}) + "\x1a");
  listed->clear();
  ASSERT_TRUE(Transfer("OTHER.ZIP", false).ok());
  EXPECT_EQ(*listed, std::vector<std::string>{to});
  EXPECT_EQ(area.Read(to, "FILES.BBS"),
            CrLf({"ELSE.ZIP     something", "OTHER.ZIP    other"}) + "\x1a");

  listed->clear();
  ASSERT_TRUE(Delete("OTHER.ZIP").ok());
  EXPECT_EQ(*listed, std::vector<std::string>{from});
}

// Beside a list that only grows, a leftover list is looked for under its upper-
// and lower-case names, which a stat finds. One in any other case is left alone:
// an append takes nothing from the list, and the area check finds the leftover
// in any case.
TEST_F(OperationsTest, BesideAListThatOnlyGrowsALeftoverIsLookedForByStat) {
  area.WriteFilesBbs(to, CrLf({"ELSE.ZIP     something"}));
  area.WriteFilesRdc(to, {RdcRecord("ELSE.ZIP", 1)});
  const std::string leftover = CrLf({"ELSE.ZIP     left by another program"});
  area.Write(to, "filesnew.bbs", leftover);
  transfer::TransferResult copied = Transfer("OTHER.ZIP", false);
  EXPECT_EQ(copied.outcome, transfer::TransferOutcome::kRefused);
  EXPECT_EQ(copied.upper.lines, std::vector<std::string>{messages::LeftoverList("FILESNEW.BBS")});
  EXPECT_FALSE(area.Exists(to, "OTHER.ZIP"));

  ASSERT_EQ(::rename((to + "/filesnew.bbs").c_str(), (to + "/FilesNew.bbs").c_str()), 0);
  ASSERT_TRUE(Transfer("OTHER.ZIP", false).ok());
  EXPECT_EQ(area.Read(to, "FILES.BBS"), CrLf({"ELSE.ZIP     something", "OTHER.ZIP    other"}));
  EXPECT_EQ(area.Read(to, "FilesNew.bbs"), leftover);
}

// Hidden files of ours that a crash left are removed by the next command that
// rewrites a list in their directory (it reads the directory's names anyway),
// once they are old enough that no running command can be using them. The disk cannot age a file's
// change time, so this layer reports the files marked "stale" as an hour old.
class AgingFileSystem : public platform::RealFileSystem {
 public:
  std::optional<platform::FileStatus> LinkStatus(const std::string& path, int* error) override {
    std::optional<platform::FileStatus> status = RealFileSystem::LinkStatus(path, error);
    if (status && path.find("stale") != std::string::npos) status->change_time -= 3600;
    return status;
  }
};

TEST_F(OperationsTest, StaleHiddenFilesOfOursGoWithTheNextCommandThere) {
  AgingFileSystem fs;
  settings::SettingsFile settings(fs, {area.settings_path(), false});
  area.Write(to, ".dorventa-FILES.BBS.stale1", "an old list");
  area.Write(to, ".dorventa-copy.fresh1", "a copy being written");
  area.Write(from, ".dorventa-FILES.RDC.stale2", "an old list");
  area.Write(from, ".dorventa-notes.stale", "");
  ::mkdir((from + "/.dorventa-dir.stale").c_str(), 0777);

  // A move by rename that changes no list does not read the names.
  area.WriteFilesBbs(to, CrLf({"ELSE.ZIP     something"}));
  area.WriteFilesRdc(to, {RdcRecord("ELSE.ZIP", 1)});
  const std::string elsewhere = area.Dir("elsewhere");
  area.WriteFiles(elsewhere, {"PLAIN.ZIP"});
  transfer::TransferRequest request;
  request.name = "PLAIN.ZIP";
  request.source_dir = elsewhere;
  request.target_dir = to;
  request.move = true;
  ASSERT_TRUE(transfer::TransferFile(fs, settings, request).ok());
  EXPECT_TRUE(area.Exists(to, ".dorventa-FILES.BBS.stale1"));

  // A copy does, and changes only the target: the source's are left.
  request.name = "OTHER.ZIP";
  request.source_dir = from;
  request.move = false;
  ASSERT_TRUE(transfer::TransferFile(fs, settings, request).ok());
  EXPECT_FALSE(area.Exists(to, ".dorventa-FILES.BBS.stale1"));
  EXPECT_TRUE(area.Exists(to, ".dorventa-copy.fresh1"));
  EXPECT_TRUE(area.Exists(from, ".dorventa-FILES.RDC.stale2"));

  // A refused command changes nothing, also here.
  ASSERT_EQ(transfer::TransferFile(fs, settings, request).outcome,
            transfer::TransferOutcome::kTargetExists);
  EXPECT_TRUE(area.Exists(from, ".dorventa-FILES.RDC.stale2"));

  // A delete reads its directory's names, also of a file without entries, and
  // also where the file layer reads nothing on the side (a fault hook watches).
  fs.SetFaultHook([](platform::FsOp, const std::string&) { return 0; });
  ASSERT_FALSE(fs.AllowsConcurrentQueries());
  transfer::DeleteRequest del;
  del.name = "BARE.ZIP";
  del.dir = from;
  del.prefix = "   +";
  ASSERT_TRUE(transfer::DeleteFile(fs, settings, del).ok());
  EXPECT_FALSE(area.Exists(from, ".dorventa-FILES.RDC.stale2"));
  EXPECT_FALSE(area.Exists(from, ".dorventa-notes.stale"));
  // Only plain files are ours to remove.
  EXPECT_TRUE(area.Exists(from, ".dorventa-dir.stale"));
}

// A stale copy of ours (a large copy that was killed) goes before a copy is
// written where the target's volume has no room to spare, or says nothing of
// its room; else with the other leftovers, after the copy. Either way it is
// gone when the copy is done.
class RoomFileSystem : public AgingFileSystem {
 public:
  std::optional<std::uint64_t> room;
  std::optional<std::uint64_t> AvailableBytes(const std::string&) override { return room; }
};

TEST_F(OperationsTest, AStaleCopyGoesFirstWhereTheVolumeHasNoRoomToSpare) {
  struct Row {
    std::optional<std::uint64_t> room;
    bool gone_before_the_copy;
  };
  for (const Row& row : {Row{std::nullopt, true}, Row{std::uint64_t{1} << 20, true},
                         Row{std::uint64_t{1} << 40, false}}) {
    SCOPED_TRACE(row.room ? std::to_string(*row.room) + " bytes free" : "room unknown");
    RoomFileSystem fs;
    fs.room = row.room;
    settings::SettingsFile settings(fs, {area.settings_path(), false});
    ::unlink((to + "/OTHER.ZIP").c_str());
    area.Write(to, ".dorventa-copy.stale", "a copy a kill left");
    std::optional<bool> there_at_the_copy;
    fs.SetFaultHook([&](platform::FsOp op, const std::string& path) {
      if (op == platform::FsOp::Create && path.starts_with(to + "/.dorventa-copy.") &&
          !path.ends_with(".stale") && !there_at_the_copy) {
        there_at_the_copy = area.Exists(to, ".dorventa-copy.stale");
      }
      return 0;
    });
    transfer::TransferRequest request;
    request.name = "OTHER.ZIP";
    request.source_dir = from;
    request.target_dir = to;
    ASSERT_TRUE(transfer::TransferFile(fs, settings, request).ok());
    fs.SetFaultHook(nullptr);
    ASSERT_TRUE(there_at_the_copy.has_value());
    EXPECT_EQ(*there_at_the_copy, !row.gone_before_the_copy);
    EXPECT_FALSE(area.Exists(to, ".dorventa-copy.stale"));
    EXPECT_TRUE(area.Exists(to, "OTHER.ZIP"));
  }
}

// A move that fails after it appended to the target's list takes back only its
// own lines: an upload entry that a board appended meanwhile stays.
TEST_F(OperationsTest, TakingBackAnAppendKeepsWhatABoardAppendedBehindIt) {
  area.WriteFilesBbs(to, CrLf({"ELSE.ZIP     something"}));
  const std::string board_line = CrLf({"UPLOAD.ZIP   uploaded meanwhile"});
  bool appended = false;
  area.fs.SetFaultHook([&](platform::FsOp op, const std::string& path) {
    if (op != platform::FsOp::Rename || !path.starts_with(from + "/.dorventa-FILES.BBS.")) return 0;
    // The board appends as a tosser does, with no lock; then the source's list
    // cannot be replaced.
    const int fd = ::open((to + "/FILES.BBS").c_str(), O_WRONLY | O_APPEND);
    appended = fd >= 0 && ::write(fd, board_line.data(), board_line.size()) ==
                              static_cast<ssize_t>(board_line.size());
    if (fd >= 0) ::close(fd);
    return EIO;
  });
  EXPECT_THROW(Transfer("FILE.ZIP", true), platform::IoError);
  area.fs.SetFaultHook(nullptr);
  ASSERT_TRUE(appended);
  EXPECT_EQ(area.Read(to, "FILES.BBS"), CrLf({"ELSE.ZIP     something"}) + board_line);
  EXPECT_EQ(area.Read(from, "FILES.BBS"),
            CrLf({"FILE.ZIP     the file", "   +second line", "OTHER.ZIP    other"}));
  EXPECT_TRUE(area.Exists(from, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(to, "FILE.ZIP"));
}

// A board that takes no lock writes into a list a move rewrites, while the
// move prepares the new one or at the very moment it puts it in place: what
// the board wrote is in the list afterwards, and so is the move's change.
TEST_F(OperationsTest, WhatAnUnlockedBoardWritesMeanwhileIsKept) {
  const std::string upload = CrLf({"UPLOAD.ZIP   new upload"});
  auto append = [&] {
    const int fd = ::open((from + "/FILES.BBS").c_str(), O_WRONLY | O_APPEND);
    const bool done =
        fd >= 0 && ::write(fd, upload.data(), upload.size()) == static_cast<ssize_t>(upload.size());
    if (fd >= 0) ::close(fd);
    return done;
  };
  // OTHER.ZIP's record is the second of FILES.RDC: its counter, from 5 to 6.
  auto raise = [&] {
    const std::string record = RdcRecord("OTHER.ZIP", 6);
    const int fd = ::open((from + "/FILES.RDC").c_str(), O_WRONLY);
    const bool done = fd >= 0 && ::pwrite(fd, record.data(), record.size(), 16) == 16;
    if (fd >= 0) ::close(fd);
    return done;
  };
  // Not an append: a description changed in place, as no board does; the
  // move is taken back and runs again on the list as it is then.
  auto rewrite = [&] {
    const int fd = ::open((from + "/FILES.BBS").c_str(), O_WRONLY);
    const std::string upper = "OTHER";
    const off_t at =
        static_cast<off_t>(CrLf({"FILE.ZIP     the file", "   +second line"}).size() + 13);
    const bool done = fd >= 0 && ::pwrite(fd, upper.data(), upper.size(), at) == 5;
    if (fd >= 0) ::close(fd);
    return done;
  };
  const std::string rest_bbs = CrLf({"OTHER.ZIP    other"});
  struct Case {
    const char* what;
    platform::FsOp op;
    const char* hidden;  // the board writes when the move reaches this hidden list of the source
    std::function<bool()> board;
    std::string bbs;
    std::string rdc;
  };
  const Case cases[] = {
      {"an upload while the new list is written", platform::FsOp::Create, ".dorventa-FILES.BBS.",
       append, rest_bbs + upload, RdcRecord("OTHER.ZIP", 5)},
      {"an upload at the last moment", platform::FsOp::Rename, ".dorventa-FILES.BBS.", append,
       rest_bbs + upload, RdcRecord("OTHER.ZIP", 5)},
      {"a download counted while the new list is written", platform::FsOp::Create,
       ".dorventa-FILES.RDC.", raise, rest_bbs, RdcRecord("OTHER.ZIP", 6)},
      {"a download counted at the last moment", platform::FsOp::Rename, ".dorventa-FILES.RDC.",
       raise, rest_bbs, RdcRecord("OTHER.ZIP", 6)},
      {"a description changed in place", platform::FsOp::Create, ".dorventa-FILES.BBS.", rewrite,
       CrLf({"OTHER.ZIP    OTHER"}), RdcRecord("OTHER.ZIP", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    area.WriteFiles(from, {"FILE.ZIP"});
    area.WriteFilesBbs(from,
                       CrLf({"FILE.ZIP     the file", "   +second line", "OTHER.ZIP    other"}));
    area.WriteFilesRdc(from, {RdcRecord("FILE.ZIP", 42), RdcRecord("OTHER.ZIP", 5)});
    ::unlink((to + "/FILE.ZIP").c_str());
    ::unlink((to + "/FILES.BBS").c_str());
    ::unlink((to + "/FILES.RDC").c_str());
    bool wrote = false;
    const std::string hidden = from + "/" + c.hidden;
    area.fs.SetFaultHook([&](platform::FsOp op, const std::string& path) {
      if (!wrote && op == c.op && path.starts_with(hidden)) wrote = c.board();
      return 0;
    });
    const transfer::TransferResult result = Transfer("FILE.ZIP", true);
    area.fs.SetFaultHook(nullptr);
    EXPECT_TRUE(wrote);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(area.Read(from, "FILES.BBS"), c.bbs);
    EXPECT_EQ(area.Read(from, "FILES.RDC"), c.rdc);
    EXPECT_EQ(area.Read(to, "FILES.BBS"), CrLf({"FILE.ZIP     the file", "   +second line"}));
    EXPECT_EQ(area.Read(to, "FILES.RDC"), RdcRecord("FILE.ZIP", 42));
    EXPECT_TRUE(area.Exists(to, "FILE.ZIP"));
    EXPECT_FALSE(area.Exists(from, "FILE.ZIP"));
  }
}

// A command that was killed leaves hidden files whose process is gone and
// whose lock nobody holds: the next copy there removes them before it copies,
// however new they are. Those of a command that still runs stay: it holds
// their lock, or its process is there.
TEST_F(OperationsTest, AKilledCommandsHiddenFilesGoBeforeTheNextCopy) {
  std::ifstream pid_max_file("/proc/sys/kernel/pid_max");
  long pid_max = 0;
  ASSERT_TRUE(pid_max_file >> pid_max);
  const std::string gone = std::to_string(pid_max + 1);  // never a running process
  const std::string running = std::to_string(::getpid());
  const std::vector<std::string> left{".dorventa-copy." + gone + "-Ab3xQz",
                                      ".dorventa-FILES.BBS.old." + gone + "-Cd4yRa"};
  const std::vector<std::string> kept{".dorventa-copy." + running + "-Ef5zSb",  // its process runs
                                      ".dorventa-copy." + gone + "-Gh6aTc",     // its lock is held
                                      ".dorventa-copy.Ij7bUd"};  // whose, nobody knows
  for (const std::string& name : left) area.Write(to, name, std::string(4096, 'x'));
  for (const std::string& name : kept) area.Write(to, name, "being written");
  platform::OpenResult held = area.fs.OpenForReading(to + "/" + kept[1]);
  ASSERT_TRUE(held.ok());
  ASSERT_TRUE(held.file.Lock());

  ASSERT_TRUE(Transfer("OTHER.ZIP", false).ok());
  EXPECT_TRUE(area.Exists(to, "OTHER.ZIP"));
  for (const std::string& name : left) EXPECT_FALSE(area.Exists(to, name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(area.Exists(to, name)) << name;
  // Nothing of the command's own stays behind.
  std::vector<std::string> hidden;
  for (const auto& entry : std::filesystem::directory_iterator(to)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".dorventa-")) hidden.push_back(name);
  }
  std::sort(hidden.begin(), hidden.end());
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(hidden, expected);
}

}  // namespace
}  // namespace dorventa
