// Busy files beside the catalogues: a command that changes a catalogue waits
// while one exists, makes each with its process id while it writes and
// removes them afterwards; one left by a process that is gone is removed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/semaphores.h"
#include "test_area.h"
#include "transfer/operations.h"

namespace dorventa {
namespace {

using testing::CrLf;
using testing::TestArea;

transfer::TransferRequest Move(const std::string& name, const std::string& from,
                               const std::string& to) {
  transfer::TransferRequest request;
  request.name = name;
  request.source_dir = from;
  request.target_dir = to;
  request.move = true;
  return request;
}

// Needs Linux's /proc. The kernel gives out ids below pid_max, so with 32768 there the result
// "32769" can belong to nobody.
std::string GoneProcess() {
  std::ifstream pid_max_file("/proc/sys/kernel/pid_max");
  long pid_max = 0;
  pid_max_file >> pid_max;
  return std::to_string(pid_max + 1);  // never a running process
}

TEST(SemaphoreOwner, IsTheLeadingProcessIdOfThisHost) {
  struct Case {
    const char* content;
    // 0 means that the content names no process of this host, so the file can't be called stale on
    // its account.
    long owner;
  };
  // The number must be followed by white space or the end, and a word after it must be the host
  // passed in, "here". So "4711\there \n" gives 4711, while "4711 elsewhere\n" and "4711abc\n"
  // give 0. Only the first line counts: in the last case "elsewhere" stands on the second and does
  // no harm.
  const Case cases[] = {
      {"4711\n", 4711},
      {"4711", 4711},
      {"  4711 \r\n", 4711},
      {"4711 here\n", 4711},
      {"4711\there \n", 4711},
      {"4711 elsewhere\n", 0},
      {"", 0},
      {"\n", 0},
      {"busy\n", 0},
      {"4711abc\n", 0},
      {"0\n", 0},
      {"1234567890\n", 0},
      {"4711\nelsewhere\n", 4711},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::SemaphoreOwner(c.content, "here"), c.owner) << c.content;
}

TEST(SplitSemaphoreList, TakesTheColonSeparatedPaths) {
  using List = std::vector<std::string>;
  EXPECT_EQ(platform::SplitSemaphoreList(""), List{});
  EXPECT_EQ(platform::SplitSemaphoreList("/a/b.bsy"), List{"/a/b.bsy"});
  // The string splits into /a, /b, an empty piece, /c and another empty piece; the empty ones are
  // dropped. The parentheses keep the macro from taking the commas in the braces as its own.
  EXPECT_EQ(platform::SplitSemaphoreList("/a:/b::/c:"), (List{"/a", "/b", "/c"}));
}

class SemaphoreTest : public ::testing::Test {
 protected:
  SemaphoreTest() : flags(area.Dir("flags")), up(area.Dir("up")), down(area.Dir("down")) {
    // Without a wait a busy file refuses at once; tests that need a wait set one themselves.
    area.fs.SetLockWait(std::chrono::milliseconds(0));
  }
  // The observers refer to locals of the test body, which are gone by now, while area is destroyed
  // only after this body has run.
  ~SemaphoreTest() override {
    area.fs.SetLockWaitObserver(nullptr);
    area.fs.SetStaleSemaphoreObserver(nullptr);
  }
  std::string Flag(const char* name) const { return flags + "/" + name; }

  // Must stay the first member: members are initialised in the order of declaration, and the three
  // directories are made through area.
  TestArea area;
  std::string flags;
  std::string up;
  std::string down;
};

TEST_F(SemaphoreTest, TheFilesAreMadeWithTheProcessIdAndRemovedWhenLetGo) {
  area.fs.SetSemaphores({Flag("TOSS.BSY"), Flag("MAIL.BSY")});
  {
    // The inner block ends the life of taken, and that alone lets the files go; the checks after
    // the block rely on it.
    platform::TakenSemaphores taken = platform::TakeSemaphores(area.fs);
    ASSERT_EQ(taken.error, 0);
    const std::string mine = std::to_string(::getpid()) + "\n";
    EXPECT_EQ(area.Read(flags, "TOSS.BSY"), mine);
    EXPECT_EQ(area.Read(flags, "MAIL.BSY"), mine);
    // A command that the first one calls holds them already.
    platform::TakenSemaphores inner = platform::TakeSemaphores(area.fs);
    EXPECT_EQ(inner.error, 0);
    inner.hold.Release();
    EXPECT_TRUE(area.Exists(flags, "TOSS.BSY")) << "the inner command's end lets nothing go";
  }
  EXPECT_FALSE(area.Exists(flags, "TOSS.BSY"));
  EXPECT_FALSE(area.Exists(flags, "MAIL.BSY"));
}

TEST_F(SemaphoreTest, OneThatStaysRefusesAfterTheWaitAndLeavesNothingOfItsOwn) {
  area.Write(flags, "MAIL.BSY", "1\n");  // process 1 always runs
  area.fs.SetSemaphores({Flag("TOSS.BSY"), Flag("MAIL.BSY")});
  std::vector<std::string> told;
  area.fs.SetLockWaitObserver([&told](const std::string& path) {
    told.push_back(path);
    return true;
  });
  platform::TakenSemaphores taken = platform::TakeSemaphores(area.fs);
  EXPECT_EQ(taken.error, platform::kErrorBusy);
  EXPECT_EQ(taken.path, Flag("MAIL.BSY"));
  EXPECT_EQ(taken.holder, 1);
  // The files are taken in the order of their paths: MAIL.BSY first.
  EXPECT_FALSE(area.Exists(flags, "TOSS.BSY"));
  EXPECT_EQ(area.Read(flags, "MAIL.BSY"), "1\n");
  // With a wait, the observer hears of it and may call it off.
  area.fs.SetLockWait(std::chrono::seconds(600));
  area.fs.SetLockWaitObserver([&told](const std::string& path) {
    told.push_back(path);
    // After the third entry the size is 3, so false is returned and the attempt ends with
    // ECANCELED long before the 600 seconds. The list isn't cleared between the two attempts, so
    // calls from the first would count too.
    return told.size() < 3;
  });
  taken = platform::TakeSemaphores(area.fs);
  EXPECT_EQ(taken.error, ECANCELED);
  EXPECT_EQ(told, (std::vector<std::string>{Flag("MAIL.BSY"), Flag("MAIL.BSY"), Flag("MAIL.BSY")}));
  EXPECT_EQ(area.Read(flags, "MAIL.BSY"), "1\n");
}

TEST_F(SemaphoreTest, TheWaitEndsWhenTheOtherProgramRemovesIt) {
  area.Write(flags, "TOSS.BSY", "1\n");
  area.fs.SetSemaphores({Flag("TOSS.BSY")});
  area.fs.SetLockWait(std::chrono::seconds(600));
  int told = 0;
  area.fs.SetLockWaitObserver([&](const std::string&) {
    // Removed from within the wait, so the next try finds the path free and the observer isn't
    // called a third time.
    if (++told == 2) std::filesystem::remove(Flag("TOSS.BSY"));  // the tosser is through
    return true;
  });
  platform::TakenSemaphores taken = platform::TakeSemaphores(area.fs);
  EXPECT_EQ(taken.error, 0);
  EXPECT_EQ(told, 2);
  EXPECT_EQ(area.Read(flags, "TOSS.BSY"), std::to_string(::getpid()) + "\n");
}

TEST_F(SemaphoreTest, OneOfAProcessThatIsGoneIsRemovedAndSaidSo) {
  const std::string gone = GoneProcess();
  area.Write(flags, "TOSS.BSY", gone + "\n");
  area.fs.SetSemaphores({Flag("TOSS.BSY")});
  std::vector<std::string> said;
  area.fs.SetStaleSemaphoreObserver([&said](const std::string& path, long pid) {
    said.push_back(path + " " + std::to_string(pid));
  });
  platform::TakenSemaphores taken = platform::TakeSemaphores(area.fs);
  EXPECT_EQ(taken.error, 0);
  EXPECT_EQ(said, std::vector<std::string>{Flag("TOSS.BSY") + " " + gone});
  EXPECT_EQ(area.Read(flags, "TOSS.BSY"), std::to_string(::getpid()) + "\n");
  // Must come before the loop below: while this hold lasts, a further TakeSemaphores in this
  // process succeeds as an inner one and would not report busy.
  taken.hold.Release();
  // Nothing is left beside it, and one of another host, or without a process
  // id, is never taken for stale.
  EXPECT_TRUE(std::filesystem::is_empty(flags));
  said.clear();
  for (const std::string& content : {gone + " elsewhere\n", std::string("busy\n")}) {
    area.Write(flags, "TOSS.BSY", content);
    EXPECT_EQ(platform::TakeSemaphores(area.fs).error, platform::kErrorBusy) << content;
    EXPECT_EQ(area.Read(flags, "TOSS.BSY"), content);
  }
  EXPECT_TRUE(said.empty());
}

TEST_F(SemaphoreTest, OneThatCannotBeMadeIsAFailureOfItsOwn) {
  // The directory "missing" is never made, so creating the file fails with ENOENT, which reaches
  // the caller together with the path.
  area.fs.SetSemaphores({flags + "/missing/TOSS.BSY"});
  const platform::TakenSemaphores taken = platform::TakeSemaphores(area.fs);
  EXPECT_EQ(taken.error, ENOENT);
  EXPECT_EQ(taken.path, flags + "/missing/TOSS.BSY");
}

// A move holds the busy file while it writes its lists and until they are in
// place; a busy file of another program refuses it with nothing changed.
TEST_F(SemaphoreTest, ACommandHoldsThemWhileItChangesTheCatalogues) {
  area.WriteFiles(up, {"FILE.ZIP"});
  area.WriteFilesBbs(up, CrLf({"FILE.ZIP     the file"}));
  area.WriteFilesBbs(down, CrLf({"ELSE.ZIP     else"}));
  area.fs.SetSemaphores({Flag("TOSS.BSY")});
  std::vector<std::string> held_at;
  bool looking = false;
  area.fs.SetFaultHook([&](platform::FsOp op, const std::string& path) {
    // Exists below works on the same file system, so looking turns away any call of the hook that
    // it causes. Returning 0 injects no fault and lets the operation go ahead.
    if (looking || (op != platform::FsOp::Write && op != platform::FsOp::Rename)) return 0;
    looking = true;
    // Picks out the lists: FILES.BBS matches, FILE.ZIP and TOSS.BSY do not.
    if (path.find("FILES") != std::string::npos) {
      held_at.push_back(std::string(platform::FsOpName(op)) +
                        (area.fs.Exists(Flag("TOSS.BSY")) ? " held" : " free"));
    }
    looking = false;
    return 0;
  });
  EXPECT_TRUE(transfer::TransferFile(area.fs, area.settings, Move("FILE.ZIP", up, down)).ok());
  area.fs.SetFaultHook(nullptr);
  EXPECT_TRUE(area.Exists(down, "FILE.ZIP"));
  // Without an entry the loop below would pass without having checked anything.
  ASSERT_FALSE(held_at.empty());
  for (const std::string& seen : held_at) EXPECT_NE(seen.find("held"), std::string::npos) << seen;
  EXPECT_FALSE(area.Exists(flags, "TOSS.BSY")) << "let go afterwards";

  area.Write(flags, "TOSS.BSY", "1\n");
  // Taken after the first move, so that the comparison at the end shows what the refused one did.
  const std::optional<std::string> up_bbs = area.Read(up, "FILES.BBS");
  const std::optional<std::string> down_bbs = area.Read(down, "FILES.BBS");
  const transfer::TransferResult refused =
      transfer::TransferFile(area.fs, area.settings, Move("FILE.ZIP", down, up));
  EXPECT_FALSE(refused.ok());
  // The message may stand in either part of the result, so both are searched as one list.
  std::vector<std::string> said = refused.upper.lines;
  said.insert(said.end(), refused.lower.lines.begin(), refused.lower.lines.end());
  EXPECT_NE(std::find(said.begin(), said.end(),
                      "Semaphordatei TOSS.BSY ist belegt (Prozess 1), nichts ver\x84ndert !"),
            said.end());
  EXPECT_TRUE(area.Exists(down, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(up, "FILE.ZIP"));
  EXPECT_EQ(area.Read(up, "FILES.BBS"), up_bbs);
  EXPECT_EQ(area.Read(down, "FILES.BBS"), down_bbs);
  EXPECT_EQ(area.Read(flags, "TOSS.BSY"), "1\n");
}

}  // namespace
}  // namespace dorventa
