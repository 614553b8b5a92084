// The catalogues' locks against a real program: a board that holds FILES.BBS
// locked makes dorventa-cli wait, then go on once it lets go, or give up with
// exit status 75 and nothing changed once the wait is over. The board here is
// this test process, which takes the locks a board takes: an fcntl lock on the
// open file description and an flock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_audit.h"
#include "support/board_lock.h"
#include "support/process.h"
#include "support/scoped_env.h"
#include "test_area.h"

namespace dorventa {
namespace {

using testing::BoardLock;
using testing::CrLf;
using testing::RdcRecord;
using testing::TestArea;

// Each test gets its own pair of areas: up holds FILE.ZIP with a list entry and a download record
// of 7, down holds ELSE.ZIP with a list entry and no FILES.RDC. The tests move FILE.ZIP from up to
// down, so a change on either side shows.
class LockTest : public ::testing::Test {
 protected:
  LockTest() : up(area.Dir("up")), down(area.Dir("down")) {
    area.WriteFiles(up, {"FILE.ZIP"});
    area.WriteFilesBbs(up, CrLf({"FILE.ZIP     the file"}));
    area.WriteFilesRdc(up, {RdcRecord("FILE.ZIP", 7)});
    area.WriteFiles(down, {"ELSE.ZIP"});
    area.WriteFilesBbs(down, CrLf({"ELSE.ZIP     something"}));
  }

  // Puts the program's path and the test's settings file in front of the arguments and leaves
  // their order alone, so a test can place an option before or after the command word.
  std::vector<std::string> Command(std::vector<std::string> args) const {
    args.insert(args.begin(), {DORVENTA_CLI, "--settings", area.settings_path()});
    return args;
  }

  // Has to stay the first member: up and down are set from area.Dir(), and members are built in
  // the order of their declaration.
  TestArea area;
  std::string up;
  std::string down;
};

TEST_F(LockTest, ALockHeldLongerThanTheWaitGivesStatus75AndChangesNothing) {
  // Both snapshots are taken before the board locks the list and compared after each refused
  // command. board lives to the end of the test, so every command here meets the lock.
  const testing::DirSnapshot up_before = testing::Snapshot(up);
  const testing::DirSnapshot down_before = testing::Snapshot(down);
  BoardLock board(down + "/FILES.BBS");
  ASSERT_TRUE(board.locked());
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  // The rows also vary how the wait is written: as two words or with "=", before or after the
  // command, a fraction or 0, which gives up without waiting for the board.
  const Case cases[] = {
      {"move into the area", {"move", "FILE.ZIP", up, down, "--wait", "0.3"}},
      {"delete there", {"--wait=0.3", "delete", down, "ELSE.ZIP", "--yes"}},
      {"describe there", {"--wait", "0", "describe", down, "ELSE.ZIP", "--set", "-"}},
      {"rename there", {"--wait", "0", "rename", down, "ELSE.ZIP", "OTHER.ZIP"}},
  };
  for (const Case& c : cases) {
    const testing::ProgramRun run = testing::RunProgram(Command(c.args));
    EXPECT_EQ(run.status, 75) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find("FILES.BBS"), std::string::npos) << c.what << ": " << run.err;
    // The two streams are joined, so the check for the holder holds whichever of them carries the
    // message.
    const std::string said = run.out + run.err;
    // The lock belongs to this test process, so the message must show its own pid. The searched
    // text stops at "nichts ver" and accepts any ending of that word.
    EXPECT_NE(
        said.find("FILES.BBS ist belegt (Prozess " + std::to_string(::getpid()) + "), nichts ver"),
        std::string::npos)
        << c.what << ": the holder is named: " << said;
    // The source area is compared too: a refused move must not have taken FILE.ZIP or its entry
    // out of up before it found down locked.
    EXPECT_TRUE(testing::Snapshot(up) == up_before) << c.what;
    EXPECT_TRUE(testing::Snapshot(down) == down_before) << c.what;
  }
  // A repair takes the locks first, and is refused the same way.
  const testing::ProgramRun repair =
      testing::RunProgram(Command({"--wait", "0", "check", "--repair", "--add-missing", down}));
  EXPECT_EQ(repair.status, 75) << repair.err;
  EXPECT_NE(repair.err.find(down + "/FILES.BBS"), std::string::npos) << repair.err;
  EXPECT_TRUE(testing::Snapshot(down) == down_before);
}

TEST_F(LockTest, ACommandWaitsForTheLockAndGoesOnOnceItIsLetGo) {
  // Held by pointer so that board.reset() can let go of the lock in the middle of the test, while
  // the program is still waiting.
  auto board = std::make_unique<BoardLock>(down + "/FILES.BBS");
  ASSERT_TRUE(board->locked());
  // The program's messages go to a file, which the test can read again and again while the program
  // runs. It lies in the area's root, outside up and down.
  const std::string err_path = area.root() + "/err";
  const int out_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(out_fd, 0);
  ASSERT_GE(err_fd, 0);
  // The 600 seconds are far more than the two limits of 120 seconds below, so the command does not
  // give up by itself while the test is still watching it.
  const pid_t pid = testing::StartProgram(Command({"--wait", "600", "move", "FILE.ZIP", up, down}),
                                          out_fd, err_fd);
  ::close(out_fd);
  ::close(err_fd);
  // The program says that it waits; only then does the board let go.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Polls the error file until the waiting message is there. A file that cannot be read counts as
  // empty, and when the limit passes the loop just ends, so the check after it fails and shows
  // what was said.
  while (testing::ReadBytes(err_path).value_or("").find("Warte auf FILES.BBS") ==
             std::string::npos &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::string said = testing::ReadBytes(err_path).value_or("");
  // The escaped bytes are the UTF-8 form of the ellipsis character. The directory of the locked
  // list must follow in brackets.
  EXPECT_NE(said.find("dorventa-cli: Warte auf FILES.BBS \xE2\x80\xA6 (" + down + ")"),
            std::string::npos)
      << said;
  // Must be checked before board.reset(): from then on the move may be finished at any moment.
  EXPECT_FALSE(area.Exists(down, "FILE.ZIP")) << "nothing moves while the board holds the list";
  board.reset();
  const testing::ProgramEnd end = testing::WaitProgram(pid, 120);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0) << *testing::ReadBytes(err_path);
  EXPECT_TRUE(area.Exists(down, "FILE.ZIP"));
  // The moved entry comes after the one down already had, with its description unchanged.
  EXPECT_EQ(area.Read(down, "FILES.BBS"),
            CrLf({"ELSE.ZIP     something", "FILE.ZIP     the file"}));
  EXPECT_FALSE(area.Exists(up, "FILE.ZIP"));
}

// Busy files, as tossers and mailers make them: given by --semaphore or in
// DORVENTA_SEMAPHORES, waited for like a lock.
TEST_F(LockTest, ABusyFileThatStaysGivesStatus75AndChangesNothing) {
  // A directory of its own beside up and down, so the busy files do not show in the snapshots of
  // the two areas.
  const std::string flags = area.Dir("flags");
  const std::string busy = flags + "/TOSS.BSY";
  // The pid in the file is that of this test, which runs throughout, so the busy file counts as in
  // use and not as left behind.
  area.Write(flags, "TOSS.BSY", std::to_string(::getpid()) + "\n");
  const testing::DirSnapshot up_before = testing::Snapshot(up);
  const testing::DirSnapshot down_before = testing::Snapshot(down);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* environment;
  };
  // OTHER.BSY stands first in the colon-separated list and does not exist, so the program can take
  // it before it meets the busy TOSS.BSY. It then has to give OTHER.BSY back, which is checked at
  // the end of the loop.
  const std::string listed = flags + "/OTHER.BSY:" + busy;
  const Case cases[] = {
      {"move, --semaphore",
       {"--semaphore", busy, "--wait", "0.2", "move", "FILE.ZIP", up, down},
       nullptr},
      {"delete, --semaphore=",
       {"delete", down, "ELSE.ZIP", "--yes", "--wait=0", "--semaphore=" + busy},
       nullptr},
      {"rename, environment",
       {"--wait", "0", "rename", down, "ELSE.ZIP", "OTHER.ZIP"},
       listed.c_str()},
  };
  for (const Case& c : cases) {
    // The lambda keeps the variable's scope to the one run: semaphores is destroyed once
    // RunProgram has returned, before the checks and before the next row.
    const testing::ProgramRun run = [&] {
      const testing::ScopedEnv semaphores("DORVENTA_SEMAPHORES", c.environment);
      return testing::RunProgram(Command(c.args));
    }();
    EXPECT_EQ(run.status, 75) << c.what << ": " << run.err;
    const std::string said = run.out + run.err;
    EXPECT_NE(said.find("Semaphordatei TOSS.BSY ist belegt (Prozess " + std::to_string(::getpid()) +
                        "), nichts ver"),
              std::string::npos)
        << c.what << ": " << said;
    EXPECT_TRUE(testing::Snapshot(up) == up_before) << c.what;
    EXPECT_TRUE(testing::Snapshot(down) == down_before) << c.what;
    // The busy file belongs to someone else, so a refused command must leave it in place with the
    // same pid in it.
    EXPECT_EQ(area.Read(flags, "TOSS.BSY"), std::to_string(::getpid()) + "\n") << c.what;
    EXPECT_FALSE(area.Exists(flags, "OTHER.BSY")) << c.what << ": the one taken before is let go";
  }
  // Reading never waits for one.
  const testing::ProgramRun shown =
      testing::RunProgram(Command({"--semaphore", busy, "--wait", "0", "show", up, "FILE.ZIP"}));
  EXPECT_EQ(shown.status, 0) << shown.err;
}

TEST_F(LockTest, ACommandWaitsWhileTheBusyFileIsThereAndRemovesAStaleOne) {
  const std::string flags = area.Dir("flags");
  const std::string busy = flags + "/TOSS.BSY";
  area.Write(flags, "TOSS.BSY", std::to_string(::getpid()) + "\n");
  const std::string err_path = area.root() + "/err";
  const int out_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(out_fd, 0);
  ASSERT_GE(err_fd, 0);
  const pid_t pid = testing::StartProgram(
      Command({"--semaphore", busy, "--wait", "600", "move", "FILE.ZIP", up, down}), out_fd,
      err_fd);
  ::close(out_fd);
  ::close(err_fd);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (testing::ReadBytes(err_path).value_or("").find("Warte auf TOSS.BSY") ==
             std::string::npos &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NE(testing::ReadBytes(err_path).value_or("").find("Warte auf TOSS.BSY \xE2\x80\xA6 (" +
                                                           flags + ")"),
            std::string::npos);
  EXPECT_FALSE(area.Exists(down, "FILE.ZIP")) << "nothing moves while the tosser works";
  // Deleting the file is how its owner lets go, the counterpart of board.reset() in the lock test
  // above.
  std::filesystem::remove(busy);
  const testing::ProgramEnd end = testing::WaitProgram(pid, 120);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0) << *testing::ReadBytes(err_path);
  EXPECT_TRUE(area.Exists(down, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(flags, "TOSS.BSY")) << "made while it wrote, removed afterwards";

  // A busy file of a process that no longer runs: removed, and said so.
  std::ifstream pid_max_file("/proc/sys/kernel/pid_max");
  long pid_max = 0;
  ASSERT_TRUE(pid_max_file >> pid_max);
  // Linux gives out pids below pid_max, so pid_max + 1 cannot be a running process: with a pid_max
  // of 32768 the file names 32769.
  const std::string gone = std::to_string(pid_max + 1);
  area.Write(flags, "TOSS.BSY", gone + "\n");
  // The first half left FILE.ZIP in down, so this move goes the other way, from down to up.
  const testing::ProgramRun run =
      testing::RunProgram(Command({"--semaphore", busy, "move", "FILE.ZIP", down, up}));
  EXPECT_EQ(run.status, 0) << run.err;
  // The escaped bytes are the UTF-8 form of the umlaut in the German message. The busy file is
  // named with its full path here.
  EXPECT_NE(run.err.find("dorventa-cli: verwaiste Semaphordatei " + busy + " entfernt (Prozess " +
                         gone + " l\xC3\xA4uft nicht mehr)"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(area.Exists(up, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(flags, "TOSS.BSY"));
}

TEST_F(LockTest, WaitTakesSecondsFromZeroToADay) {
  // Beside plain nonsense: "1s" has a number in front, "nan" can pass as a floating-point number,
  // and 86401 is one second more than a day of 24 * 60 * 60 = 86400.
  for (const char* bad : {"-1", "x", "1s", "", "86401", "nan"}) {
    const testing::ProgramRun run =
        testing::RunProgram(Command({"--wait", bad, "show", up, "FILE.ZIP"}));
    EXPECT_EQ(run.status, 2) << bad << ": " << run.err;
    EXPECT_NE(run.err.find("--wait braucht eine Zahl von Sekunden"), std::string::npos)
        << bad << ": " << run.err;
  }
  // A fraction is accepted, and so is the option behind the command's own arguments.
  const testing::ProgramRun run =
      testing::RunProgram(Command({"show", up, "FILE.ZIP", "--wait", "2.5"}));
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace dorventa
