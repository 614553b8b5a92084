// The command line's progress line and its answer to SIGINT and SIGTERM: the
// line's drawing on a clock the test moves; the signals in this process (raised
// at a chosen step of the command) and sent to the real program in the middle
// of a copy.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_audit.h"
#include "cli/cli.h"
#include "cli/interrupt.h"
#include "cli/progress_line.h"
#include "platform/file_system.h"
#include "support/process.h"
#include "support/scoped_env.h"
#include "test_area.h"
#include "test_names.h"

namespace dorventa {
namespace {

using testing::CrLf;
using testing::RdcRecord;
using testing::TestArea;

constexpr std::uint64_t kMiB = 1024 * 1024;
// A millisecond in nanoseconds, the unit in which the clock of the progress line counts.
constexpr std::uint64_t kMs = 1'000'000;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search goes on one character after the last match, so overlapping matches count: "aa" is
  // found twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// The progress line

TEST(FormatBytes, NamesTheLargestUnitBelowTheValue) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  // The unit is chosen before the number is rounded. One byte less than 1 GiB is still shown in
  // MiB and rounds to 1024.0, while 1 GiB itself moves on to the next unit. Plain bytes have no
  // decimal place.
  const Case cases[] = {{0, "0 B"},
                        {1023, "1023 B"},
                        {1024, "1.0 KiB"},
                        {1536, "1.5 KiB"},
                        {64 * kMiB, "64.0 MiB"},
                        {kMiB * 1024 - 1, "1024.0 MiB"},
                        {kMiB * 1024, "1.0 GiB"},
                        {kMiB * 1024 * 1024 * 3, "3.0 TiB"}};
  for (const Case& c : cases) EXPECT_EQ(cli::FormatBytes(c.bytes), c.text) << c.bytes;
}

// Minutes are padded to two digits just when hours stand before them: 61 s is 1:01, but 3723 s =
// 3600 + 2 * 60 + 3 is 1:02:03. Hours are not folded into days, so 360000 s is 100:00:00.
TEST(FormatDuration, MinutesAndSecondsAndHoursWhenThereAreAny) {
  struct Case {
    std::uint64_t seconds;
    const char* text;
  };
  const Case cases[] = {{0, "0:00"},
                        {7, "0:07"},
                        {61, "1:01"},
                        {3599, "59:59"},
                        {3600, "1:00:00"},
                        {3723, "1:02:03"},
                        {100 * 3600, "100:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(cli::FormatDuration(c.seconds), c.text) << c.seconds;
}

// A clock the test moves.
struct FakeClock {
  // Shared with the closures that clock() hands out, so moving it here moves the time they see. It
  // starts at 5 s and not at 0: a line that measured from zero instead of from Start would show a
  // wrong rate.
  std::shared_ptr<std::uint64_t> now = std::make_shared<std::uint64_t>(5'000 * kMs);
  cli::MonotonicClock clock() const {
    // The closure holds its own share of the number, so a clock stays valid even after the
    // FakeClock it came from is gone.
    auto shared = now;
    return [shared] { return *shared; };
  }
  // Can be const because it changes the number pointed to and not the pointer.
  void Forward(std::uint64_t ns) const { *now += ns; }
};

TEST(ProgressLine, SaysPercentBytesRateAndTimeLeft) {
  FakeClock time;
  std::ostringstream err;
  cli::ProgressLine line(err, true, time.clock());
  line.Start(1024 * kMiB, 1);
  // No time has passed and nothing is copied, so there is no rate to work with and the line shows
  // dashes for rate and time left.
  EXPECT_EQ(line.Render(), "  0%  0 B / 1.0 GiB  --/s  noch --:--");
  time.Forward(2000 * kMs);
  line.Advance(512 * kMiB);
  // 512 MiB in 2 s is 256 MiB/s, and the other 512 MiB at that rate take 2 s more.
  EXPECT_EQ(line.Render(), " 50%  512.0 MiB / 1.0 GiB  256.0 MiB/s  noch 0:02");
  time.Forward(1000 * kMs);
  line.Advance(256 * kMiB);
  // Another 256 MiB in 1 s makes 768 MiB in 3 s, again 256 MiB/s, which leaves 256 MiB and 1 s.
  EXPECT_EQ(line.Render(), " 75%  768.0 MiB / 1.0 GiB  256.0 MiB/s  noch 0:01");
  // What is drawn is what Render says, in place.
  const std::string drawn = err.str();
  // The carriage return goes back to the start of the line, and ESC [K clears from the cursor to
  // the end, so nothing of a longer earlier text stays visible.
  EXPECT_NE(drawn.find("\r 75%  768.0 MiB / 1.0 GiB  256.0 MiB/s  noch 0:01\x1b[K"),
            std::string::npos)
      << drawn;
  EXPECT_EQ(drawn.find('\n'), std::string::npos) << "one line, never a new one";
  {
    // In English the time left comes last.
    testing::ScopedEnv english("LC_ALL", "en_US.UTF-8");
    // The same object switches to English, so the language is looked up when the line is rendered
    // and not when the object is made.
    EXPECT_EQ(line.Render(), " 75%  768.0 MiB / 1.0 GiB  256.0 MiB/s  0:01 left");
  }
  // More bytes than announced (a file that grew) never say more than 100 %.
  line.Advance(1024 * kMiB);
  // 768 + 1024 MiB of an announced 1024 would be 175 %.
  EXPECT_EQ(line.Render().substr(0, 4), "100%");
}

// In 4 s, five redraws a second and the first one make at most 21. The lower bound of 15 catches a
// line that is hardly redrawn at all.
TEST(ProgressLine, RedrawsAtMostFiveTimesASecond) {
  FakeClock time;
  std::ostringstream err;
  {
    cli::ProgressLine line(err, true, time.clock());
    // 96 MiB more than the loop copies, so the work is not finished when the line is erased. At
    // about 1000 MiB/s that is less than a second, hence the "noch 0:00" in the last drawing.
    line.Start(4096 * kMiB, 1);
    // 4 seconds of 1 MiB every millisecond.
    for (int i = 0; i < 4000; ++i) {
      time.Forward(kMs);
      line.Advance(kMiB);
    }
    // A drawing ends in ESC [K, and so does an erasure, which is just "\r" and ESC [K. Taking the
    // erasures off leaves the drawings.
    const std::size_t draws = Count(err.str(), "\x1b[K") - Count(err.str(), "\r\x1b[K");
    EXPECT_GE(draws, 15u) << "the line keeps up";
    EXPECT_LE(draws, 21u) << "the line is not redrawn for every chunk";
    // While the command runs, the last thing written has to be the line and not its erasure.
    EXPECT_FALSE(err.str().ends_with("\r\x1b[K"));
  }
  // The inner block has ended, so the destructor has run: the last drawing is followed by one
  // erasure and nothing else.
  EXPECT_TRUE(err.str().ends_with("noch 0:00\x1b[K\r\x1b[K")) << "erased when the command is over";
}

TEST(ProgressLine, OnlyOnATerminalAndOnlyForLargeWork) {
  struct Case {
    const char* what;
    bool visible;
    std::uint64_t total;
    bool drawn;
  };
  // The threshold itself does not count as large, so the first two rows differ by one byte. A
  // total of 0 is what a rename announces, and it draws nothing even on a terminal.
  const Case cases[] = {
      {"large work on a terminal", true, cli::kProgressLineThreshold + 1, true},
      {"exactly the threshold", true, cli::kProgressLineThreshold, false},
      {"small work", true, kMiB, false},
      {"no terminal", false, 8192 * kMiB, false},
      {"nothing to copy (a rename)", true, 0, false},
  };
  for (const Case& c : cases) {
    FakeClock time;
    std::ostringstream err;
    {
      cli::ProgressLine line(err, c.visible, time.clock());
      line.Start(c.total, 1);
      // Steps of 300 ms are longer than the 200 ms between two drawings, so the limit on redraws
      // cannot be what keeps a line from appearing.
      for (int i = 0; i < 10; ++i) {
        time.Forward(300 * kMs);
        line.Advance(c.total / 10);
      }
      EXPECT_EQ(line.shown(), c.drawn) << c.what;
    }
    // Checked after the inner block, since the erasure is written when the line is destroyed.
    if (c.drawn) {
      EXPECT_TRUE(err.str().starts_with("\r")) << c.what;
      EXPECT_TRUE(err.str().ends_with("\r\x1b[K")) << c.what;
    } else {
      EXPECT_EQ(err.str(), "") << c.what;
    }
  }
}

TEST(ProgressLine, AsksTheGivenStop) {
  FakeClock time;
  std::ostringstream err;
  bool stop = false;
  // The line is not visible here, yet it must pass on the stop: whether a command can be
  // interrupted does not depend on a terminal. Without a stop function the answer is false.
  cli::ProgressLine line(err, false, time.clock(), [&stop] { return stop; });
  EXPECT_FALSE(line.StopRequested());
  stop = true;
  EXPECT_TRUE(line.StopRequested());
  cli::ProgressLine without(err, false, time.clock());
  EXPECT_FALSE(without.StopRequested());
}

// ---------------------------------------------------------------------------
// The command line in this process

// Raises the signal only while the command line catches it, so that a test that
// goes wrong fails instead of ending the test program.
void RaiseIfCaught(int signal_number) {
  struct sigaction now {};
  ::sigaction(signal_number, nullptr, &now);
  // raise() returns after the handler has run, so the file operation that triggered it goes on
  // with the signal already noted.
  if (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN) ::raise(signal_number);
}

// An ignored signal counts as handled here, unlike in RaiseIfCaught. The tests use it to see
// whether the usual action is in force.
bool Handled(int signal_number) {
  struct sigaction now {};
  ::sigaction(signal_number, nullptr, &now);
  return now.sa_handler != SIG_DFL;
}

// Writes a file of `size` bytes with a little data and a hole: quick to make
// and to copy, large enough for a progress line.
void WriteSparse(const std::string& path, std::uint64_t size) {
  // The function returns void because the ASSERT macros leave it with a plain return.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "data", 4, 0), 4);
  // Extends the file past its 4 bytes without writing the rest, which reads as zeros.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

// Two catalogue directories, up as the source and down as the target, with a snapshot of each. Run
// executes a command inside the test process on the area's file layer, so RaiseAt can send a
// signal at an exact file operation of that command.
class CliStopTest : public ::testing::Test {
 protected:
  CliStopTest() : up(area.Dir("up")), down(area.Dir("down")) {
    area.Write(up, "BIG.ISO", std::string(3 * kMiB, 'x'));
    area.WriteFiles(up, {"OTHER.ZIP"});
    area.WriteFilesBbs(up, CrLf({"BIG.ISO      the image", "   +more", "OTHER.ZIP    other"}));
    area.WriteFilesRdc(up, {RdcRecord("BIG.ISO", 42), RdcRecord("OTHER.ZIP", 5)});
    area.WriteFiles(down, {"ELSE.ZIP"});
    // The target gets no FILES.RDC, while the source has one.
    area.WriteFilesBbs(down, CrLf({"ELSE.ZIP     something"}));
    // Taken once the area is complete. A test that adds files and later calls ExpectUnchanged has
    // to take the snapshot again.
    up_before = testing::Snapshot(up);
    down_before = testing::Snapshot(down);
  }

  testing::ProgramRun Run(std::vector<std::string> args, bool err_is_terminal = false) {
    // The settings of the area go before the command, so the run does not depend on the settings
    // of whoever starts the tests.
    args.insert(args.begin(), {"--settings", area.settings_path()});
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    cli::Terminal terminal{in, out, err, false, err_is_terminal};
    testing::ProgramRun o;
    // Runs on the area's own file layer; a hook set there would not reach a command that opened
    // its own.
    o.status = cli::RunCommandLine(args, terminal, area.fs);
    o.out = out.str();
    o.err = err.str();
    return o;
  }

  // Raises the signal at the first operation `op` on a path that ends in `suffix`.
  void RaiseAt(int signal_number, platform::FsOp op, std::string suffix) {
    // Shared because the hook is copied into the file layer, and the copies must agree that the
    // signal was already raised. A bool captured by value could not be changed in the lambda
    // either.
    auto raised = std::make_shared<bool>(false);
    area.fs.SetFaultHook([=](platform::FsOp seen, const std::string& path) {
      // An empty suffix matches any path, so the first operation of that kind raises the signal.
      if (!*raised && seen == op && path.ends_with(suffix)) {
        *raised = true;
        RaiseIfCaught(signal_number);
      }
      // The operation itself goes on normally. The command has to notice the signal by itself; it
      // is not stopped by a failed read.
      return 0;
    });
  }

  void ExpectUnchanged() {
    const testing::DirSnapshot up_now = testing::Snapshot(up);
    const testing::DirSnapshot down_now = testing::Snapshot(down);
    // Compared inside EXPECT_TRUE so that a failure prints the differences and not two whole
    // snapshots, which hold megabytes.
    EXPECT_TRUE(up_now == up_before) << testing::Differences(up_before, up_now);
    EXPECT_TRUE(down_now == down_before) << testing::Differences(down_before, down_now);
  }

  TestArea area;
  std::string up;
  std::string down;
  testing::DirSnapshot up_before;
  testing::DirSnapshot down_before;
};

TEST_F(CliStopTest, ASignalBeforeThePlacementStopsTheCommandAndChangesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> command;
    int signal_number;
    platform::FsOp op;
    const char* path_suffix;
    int status;
  };
  const std::string big = "/BIG.ISO";
  const std::vector<std::string> copy{"copy", "BIG.ISO", "", ""};
  // The expected status is 128 plus the signal's number, as shells report it: 128 + 2 = 130 for
  // SIGINT and 128 + 15 = 143 for SIGTERM.
  const Case cases[] = {
      {"copy, SIGINT while reading the file",
       {"copy", "BIG.ISO"},
       SIGINT,
       platform::FsOp::Read,
       "/BIG.ISO",
       130},
      {"copy, SIGTERM while reading the file",
       {"copy", "BIG.ISO"},
       SIGTERM,
       platform::FsOp::Read,
       "/BIG.ISO",
       143},
      {"move, SIGINT while the lists are read",
       {"move", "BIG.ISO"},
       SIGINT,
       platform::FsOp::Open,
       "/FILES.BBS",
       130},
      {"delete, SIGTERM while the lists are read",
       {"delete"},
       SIGTERM,
       platform::FsOp::Open,
       "/FILES.BBS",
       143},
      {"copy of two files, SIGINT while reading the first",
       {"copy", "BIG.ISO", "OTHER.ZIP"},
       SIGINT,
       platform::FsOp::Read,
       "/BIG.ISO",
       130},
      {"move of two files, SIGTERM while the lists are read",
       {"move", "OTHER.ZIP", "BIG.ISO"},
       SIGTERM,
       platform::FsOp::Open,
       "/FILES.BBS",
       143},
      {"delete of two files, SIGINT while the lists are read",
       {"delete", "two"},
       SIGINT,
       platform::FsOp::Open,
       "/FILES.BBS",
       130},
  };
  // The cases share one area. That works because a stopped command must leave it as it was, which
  // is checked at the end of every pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.command;
    // A delete takes one directory and takes it before the names, while a copy or move takes the
    // names and then both directories. {"delete"} becomes delete <up> BIG.ISO --yes, and
    // {"delete", "two"} adds OTHER.ZIP. With --yes there is no question to hold up the command.
    if (args == std::vector<std::string>{"delete", "two"}) {
      args = {"delete", up, "BIG.ISO", "OTHER.ZIP", "--yes"};
    } else if (args[0] == "delete") {
      args.insert(args.end(), {up, "BIG.ISO", "--yes"});
    } else {
      args.insert(args.end(), {up, down});
    }
    // Replaces the hook of the previous case and starts with a fresh flag, so the signal comes
    // once per case.
    RaiseAt(c.signal_number, c.op, c.path_suffix);
    const testing::ProgramRun o = Run(args);
    EXPECT_EQ(o.status, c.status);
    // The whole of standard error, so a second message or a trace of the progress line would fail
    // too. The same sentence is expected whichever command or signal it was.
    EXPECT_EQ(o.err, "dorventa-cli: unterbrochen, nichts ver\u00e4ndert\n");
    EXPECT_EQ(o.out, "");
    ExpectUnchanged();
    // The usual actions must be back, or the next Ctrl-C in this process would go to a command
    // that is over.
    EXPECT_FALSE(Handled(SIGINT) || Handled(SIGTERM)) << "the handlers outlived the command";
  }
}

TEST_F(CliStopTest, ASignalAfterThePlacementLetsTheCommandFinish) {
  // The rename that places the copy under its name.
  RaiseAt(SIGINT, platform::FsOp::Rename, "");
  // Once the copy has its name, stopping would leave a file without its entry in the list. The
  // command therefore finishes, ends with 0 instead of 130 and says that the signal came too late.
  const testing::ProgramRun o = Run({"copy", "BIG.ISO", up, down});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err,
            "dorventa-cli: unterbrochen, aber der Befehl hatte die Bereiche schon ver\u00e4ndert "
            "und ist zu Ende "
            "gef\u00fchrt\n");
  EXPECT_NE(o.out, "");
  // EXPECT_TRUE keeps a failure from printing two files of 3 MiB.
  EXPECT_TRUE(area.Read(down, "BIG.ISO") == area.Read(up, "BIG.ISO"));
  EXPECT_NE(area.Read(down, "FILES.BBS")->find("BIG.ISO      the image"), std::string::npos);
  // Finishing includes the clean-up: no work file of the command may remain in the target.
  EXPECT_TRUE(testing::WorkFiles(testing::Snapshot(down)).empty());
  EXPECT_FALSE(Handled(SIGINT) || Handled(SIGTERM));
}

TEST_F(CliStopTest, TheDeleteQuestionIsAskedWithTheUsualSignals) {
  // Without a terminal the question ends the command at once; the point is
  // that no handler was installed for it, whatever the answer.
  area.fs.SetFaultHook([](platform::FsOp, const std::string&) {
    // Runs at the file operations of the command. The usual action of SIGINT has to be in force
    // there, so that Ctrl-C at the question simply ends the program.
    EXPECT_FALSE(Handled(SIGINT)) << "a handler before the question was answered";
    return 0;
  });
  // Without --yes, and with an empty input, the command has to ask and gets no answer; it ends
  // with 1 and leaves both directories alone.
  const testing::ProgramRun o = Run({"delete", up, "BIG.ISO"});
  EXPECT_EQ(o.status, 1);
  ExpectUnchanged();
}

// Standard output is the same with and without the line; the line goes to
// standard error on a terminal only, for large files only, and not with --quiet.
TEST_F(CliStopTest, TheProgressLineAppearsOnlyWhereItBelongs) {
  // One file on each side of the threshold: 80 MiB draws a line on a terminal and 8 MiB does not.
  WriteSparse(up + "/HUGE.IMG", 80 * kMiB);
  WriteSparse(up + "/SMALL.IMG", 8 * kMiB);
  struct Case {
    const char* what;
    std::vector<std::string> prefix;
    const char* name;
    bool terminal;
    bool line;
  };
  const Case cases[] = {
      {"large file, terminal", {}, "HUGE.IMG", true, true},
      {"large file, no terminal", {}, "HUGE.IMG", false, false},
      {"large file, terminal, --quiet", {"--quiet"}, "HUGE.IMG", true, false},
      {"small file, terminal", {}, "SMALL.IMG", true, false},
  };
  std::string plain_out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // HUGE.IMG is copied three times, so the copy of the previous case has to go or the next one
    // would find its name taken.
    std::filesystem::remove(down + "/" + c.name);
    std::vector<std::string> args = c.prefix;
    args.insert(args.end(), {"copy", c.name, up, down});
    // --quiet comes before --settings here: the global options in any order.
    testing::ProgramRun o;
    // Run puts --settings first, so this case is run by hand to get the other order: --quiet
    // --settings <path> copy HUGE.IMG <up> <down>.
    if (!c.prefix.empty()) {
      std::istringstream in;
      std::ostringstream out, err;
      cli::Terminal terminal{in, out, err, false, c.terminal};
      args.insert(args.begin() + 1, {"--settings", area.settings_path()});
      o.status = cli::RunCommandLine(args, terminal, area.fs);
      o.out = out.str();
      o.err = err.str();
    } else {
      o = Run(args, c.terminal);
    }
    EXPECT_EQ(o.status, 0) << o.err;
    // The copy itself is shown byte for byte elsewhere; here: it is there, whole.
    EXPECT_EQ(std::filesystem::file_size(down + "/" + c.name),
              std::filesystem::file_size(up + "/" + c.name));
    // With the line shown, standard error starts with a drawing, names the total and ends in an
    // erasure. No newline means that the line left nothing behind in the terminal.
    if (c.line) {
      EXPECT_TRUE(o.err.starts_with("\r")) << o.err;
      EXPECT_NE(o.err.find("80.0 MiB"), std::string::npos) << o.err;
      EXPECT_TRUE(o.err.ends_with("\r\x1b[K")) << "erased at the end";
      EXPECT_EQ(o.err.find('\n'), std::string::npos);
    } else {
      EXPECT_EQ(o.err, "");
    }
    EXPECT_EQ(o.out.find('\r'), std::string::npos);
    // The first case with the large file stores its output and the two later ones are compared
    // with it. The small file has its own name and is left out.
    if (std::string(c.name) == "HUGE.IMG") {
      if (plain_out.empty()) plain_out = o.out;
      EXPECT_EQ(o.out, plain_out) << "standard output does not depend on the line";
    }
  }
}

// A command that ends in a reported failure after the line was drawn erases the
// line before it says why: the message starts on a clean line.
TEST_F(CliStopTest, TheLineIsErasedBeforeTheCommandSaysAnything) {
  WriteSparse(up + "/HUGE.IMG", 80 * kMiB);
  area.fs.SetFaultHook([](platform::FsOp op, const std::string& path) {
    // Refuses the hidden file that takes the copied bytes. This comes after the line was drawn for
    // the first time, which the check for "0 B / 80.0 MiB" below confirms.
    return op == platform::FsOp::Create && path.find("/.dorventa-copy") != std::string::npos
               ? EACCES
               : 0;
  });
  const testing::ProgramRun o = Run({"copy", "HUGE.IMG", up, down}, true);
  EXPECT_EQ(o.status, 1);
  const std::string erase = "\r\x1b[K";
  // The last erasure splits standard error: before it lies the progress line, after it the
  // message, which must hold no further carriage return and so no later drawing.
  const std::size_t erased = o.err.rfind(erase);
  ASSERT_NE(erased, std::string::npos) << o.err;
  EXPECT_TRUE(o.err.starts_with("\r  0%  0 B / 80.0 MiB")) << o.err;
  const std::string after = o.err.substr(erased + erase.size());
  EXPECT_TRUE(after.starts_with("dorventa-cli: " + down)) << o.err;
  EXPECT_EQ(after.find('\r'), std::string::npos);
  EXPECT_FALSE(area.Exists(down, "HUGE.IMG"));
}

// ---------------------------------------------------------------------------
// The real program, interrupted in the middle of a copy

TEST_F(CliStopTest, TheProgramStopsInTheMiddleOfACopyOnASignal) {
  // Held by the loaded library at its first kernel copy until the signal has come.
  area.Write(up, "SLOW.ISO", std::string(24 * kMiB, 's'));
  // Writes the list again with an entry for SLOW.ISO, so the copy would have an entry to carry
  // over if it were not stopped.
  area.WriteFilesBbs(
      up, CrLf({"BIG.ISO      the image", "   +more", "OTHER.ZIP    other", "SLOW.ISO     slow"}));
  // The constructor's snapshot does not know SLOW.ISO, so ExpectUnchanged would report it as a
  // change.
  up_before = testing::Snapshot(up);
  struct Case {
    int signal_number;
    int status;
  };
  for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
    SCOPED_TRACE(c.signal_number);
    const std::string mark = area.root() + "/copy-started";
    // A mark left by the first signal's pass would end the wait below before the second copy had
    // begun.
    std::filesystem::remove(mark);
    const std::string out_path = area.root() + "/out";
    const std::string err_path = area.root() + "/err";
    // Truncated on each pass, so the output of the first signal is not taken for that of the
    // second. Files need no reader while the program runs, unlike pipes.
    const int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out_fd, 0);
    ASSERT_GE(err_fd, 0);
    // env sets the variables for the child alone and then replaces itself with the program, so pid
    // is the program's own and the signal reaches it. AddressSanitizer, if built in, would refuse
    // to start with another library loaded before it, hence the option that turns this check off.
    const pid_t pid = testing::StartProgram(
        {"/usr/bin/env", std::string("LD_PRELOAD=") + SLOW_COPY, "SLOW_COPY_MARK=" + mark,
         "ASAN_OPTIONS=verify_asan_link_order=0", DORVENTA_CLI, "--settings", area.settings_path(),
         "copy", "SLOW.ISO", up, down},
        out_fd, err_fd);
    ::close(out_fd);
    ::close(err_fd);
    // The copy has begun once the mark is there; it then waits for the signal.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Stops after 120 s even without a mark, so a program that fails to start gives a failed test
    // and not one that hangs. The next line tells the two endings apart.
    while (!std::filesystem::exists(mark) && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(std::filesystem::exists(mark))
        << "the copy never began: " << *testing::ReadBytes(err_path);
    ::kill(pid, c.signal_number);
    const testing::ProgramEnd end = testing::WaitProgram(pid, 120);
    // The program has to catch the signal and exit by itself with 130 or 143. Dying from the
    // signal would leave no chance to clean up or to print the message.
    EXPECT_TRUE(end.exited) << "ended by signal " << end.status;
    EXPECT_EQ(end.status, c.status);
    // Standard error is a file here and not a terminal, so no progress line is mixed in.
    EXPECT_EQ(*testing::ReadBytes(err_path), "dorventa-cli: unterbrochen, nichts ver\u00e4ndert\n");
    EXPECT_EQ(*testing::ReadBytes(out_path), "");
    ExpectUnchanged();
  }
}

// A copy killed outright leaves its half-written copy hidden in the target.
// The retry removes it before it copies, at once: its process is gone and
// nobody holds its lock.
TEST_F(CliStopTest, TheRetryOfAKilledCopyRemovesWhatTheKilledOneLeft) {
  area.Write(up, "SLOW.ISO", std::string(24 * kMiB, 's'));
  // With this entry in the source list, the end of the test can also check that the retry carries
  // it over to the target.
  area.WriteFilesBbs(
      up, CrLf({"BIG.ISO      the image", "   +more", "OTHER.ZIP    other", "SLOW.ISO     slow"}));
  const std::string mark = area.root() + "/copy-started";
  const std::string err_path = area.root() + "/err";
  // What the killed copy prints on standard output is not looked at; standard error is kept for
  // the message of a copy that never began.
  const int out_fd = ::open("/dev/null", O_WRONLY);
  const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out_fd, 0);
  ASSERT_GE(err_fd, 0);
  const pid_t pid = testing::StartProgram(
      {"/usr/bin/env", std::string("LD_PRELOAD=") + SLOW_COPY, "SLOW_COPY_MARK=" + mark,
       "ASAN_OPTIONS=verify_asan_link_order=0", DORVENTA_CLI, "--settings", area.settings_path(),
       "copy", "SLOW.ISO", up, down},
      out_fd, err_fd);
  ::close(out_fd);
  ::close(err_fd);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // The mark shows that the copy is under way, so the hidden file already exists when the program
  // is killed. Killed earlier, it might have left nothing to remove.
  while (!std::filesystem::exists(mark) && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(std::filesystem::exists(mark))
      << "the copy never began: " << *testing::ReadBytes(err_path);
  ::kill(pid, SIGKILL);
  const testing::ProgramEnd end = testing::WaitProgram(pid, 120);
  // SIGKILL cannot be caught, so the program must have ended by the signal, without a clean-up of
  // its own.
  ASSERT_FALSE(end.exited);
  auto hidden_in_down = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(down)) {
      const std::string name = entry.path().filename().string();
      // The prefix of the program's own hidden files. The rest of the name is not fixed, so it is
      // not compared.
      if (name.starts_with(".dorventa-")) names.push_back(name);
    }
    return names;
  };
  // The condition for the rest of the test: without a leftover the retry would have nothing to
  // remove and would pass without showing anything.
  ASSERT_EQ(hidden_in_down().size(), 1u) << "the killed copy's file";
  // The unfinished bytes are under the hidden name alone, so nobody can take them for the finished
  // file.
  EXPECT_FALSE(std::filesystem::exists(down + "/SLOW.ISO"));

  // Started without the loaded library, so nothing holds this copy up. It is a new process, as it
  // would be for a user who tries again.
  const testing::ProgramRun retry = testing::RunProgram(
      {DORVENTA_CLI, "--settings", area.settings_path(), "copy", "SLOW.ISO", up, down});
  EXPECT_EQ(retry.status, 0) << retry.err;
  // Neither the leftover nor a work file of the retry itself may remain.
  EXPECT_EQ(hidden_in_down(), std::vector<std::string>{});
  EXPECT_EQ(area.Read(down, "SLOW.ISO"), std::string(24 * kMiB, 's'));
  // One entry for SLOW.ISO, after the one that was there: the killed copy had not touched the
  // list, and the retry adds its line once.
  EXPECT_EQ(area.Read(down, "FILES.BBS"), CrLf({"ELSE.ZIP     something", "SLOW.ISO     slow"}));
}

}  // namespace
}  // namespace dorventa
