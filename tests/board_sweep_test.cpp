// A board beside every step of every command: at each call a command makes to
// the file layer in turn, a board appends an upload entry to each area's
// FILES.BBS and counts a download of its own file in each FILES.RDC, opening
// the list by its name as a board does. One board takes no lock; the other
// takes the lists' write locks first and holds them until the command waits
// for them (or, where the command holds them already, waits itself and writes
// once the command is through). Afterwards each upload entry stands once in
// its list, each count is there, and the command's own change is whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/files_rdc.h"
#include "check/repair.h"
#include "platform/io_error.h"
#include "settings/settings_file.h"
#include "support/board_lock.h"
#include "test_area.h"
#include "transfer/edit.h"
#include "transfer/operations.h"

namespace dorventa {
namespace {

using testing::BoardLock;
using testing::CrLf;
using testing::RdcRecord;
using testing::TestArea;

// What the board did to one area.
struct BoardWrites {
  std::vector<std::string> uploads;  // entry lines, without CR LF
  std::int32_t counted = 0;          // downloads of BOARD.ZIP
};

// One write call with O_APPEND puts the bytes at whatever is the end of the file at that moment.
// O_CREAT is left out, so a list that has no file under its name at this step gives false and no
// new file appears. A short write also gives false.
bool AppendTo(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0) return false;
  const bool done = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return done;
}

// Counts a download of BOARD.ZIP in place: its record is the first.
bool CountDownload(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) return false;
  char bytes[catalog::kRecordSize];
  // A list shorter than one record stops here with false, before anything is written. The record
  // goes back to offset 0 with its counter one higher, so the list keeps its length.
  bool done = ::pread(fd, bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes);
  if (done) {
    catalog::RDCRecord record = catalog::RDCRecord::Decode(bytes);
    ++record.ReqDLCnt;
    const auto encoded = record.Encode();
    done = ::pwrite(fd, encoded.data(), encoded.size(), 0) == static_cast<ssize_t>(encoded.size());
  }
  ::close(fd);
  return done;
}

// Counts matches by moving one character on from the last hit, so overlapping hits count too. An
// empty `what` would match at each position and give text.size() + 1.
std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Holds two areas under one root: `a` is the source of the transfers and the area the other
// commands work on, `b` is the target. A test calls Fill, then RunWithBoardAt, then
// ExpectBoardKept for both areas with the BoardWrites of that run.
class BoardSweep : public ::testing::Test {
 protected:
  BoardSweep() : a(area.Dir("a")), b(area.Dir("b")) {}

  void Fill() {
    // A command leaves its changes and the board its UPn.ZIP, so both directories are emptied
    // before they are filled again. Each run of the sweep then starts from the same content.
    for (const std::string& dir : {a, b}) {
      for (const auto& entry : std::filesystem::directory_iterator(dir))
        std::filesystem::remove(entry.path());
    }
    // LOST.ZIP gets a file but no entry, and GONE.ZIP below gets an entry but no file. These are
    // the two faults the repair command has to mend.
    area.WriteFiles(a, {"BOARD.ZIP", "FILE.ZIP", "MORE.ZIP", "OTHER.ZIP", "LOST.ZIP"});
    area.WriteFilesBbs(a,
                       CrLf({"BOARD.ZIP    the board's", "FILE.ZIP     the file", "   +second line",
                             "MORE.ZIP     more", "OTHER.ZIP    other", "GONE.ZIP     no file"}));
    // BOARD.ZIP must stay the first record in both areas, because CountDownload changes the record
    // at offset 0. The starting counters, 100 here and 200 in `b`, are the ones the test later
    // hands to ExpectBoardKept.
    area.WriteFilesRdc(a, {RdcRecord("BOARD.ZIP", 100), RdcRecord("FILE.ZIP", 42),
                           RdcRecord("MORE.ZIP", 3), RdcRecord("OTHER.ZIP", 5)});
    area.WriteFiles(b, {"BOARD.ZIP", "ELSE.ZIP"});
    area.WriteFilesBbs(b, CrLf({"BOARD.ZIP    the board's", "ELSE.ZIP     something"}));
    area.WriteFilesRdc(b, {RdcRecord("BOARD.ZIP", 200), RdcRecord("ELSE.ZIP", 1)});
  }

  // Runs `command` with the board writing at its call number `at`; false when
  // the command made fewer calls.
  bool RunWithBoardAt(int at, bool locking, const std::function<void()>& command, BoardWrites& in_a,
                      BoardWrites& in_b) {
    // Counts the command's calls from 0, so with `at` 3 the board acts inside the fourth call,
    // after calls 0, 1 and 2 have passed.
    int call = 0;
    bool wrote = false;
    bool busy = false;  // the board's own writes are not steps of the command
    // Locks the board has taken stay here beyond the hook's return, so the command meets them when
    // it goes on. Clearing the vector gives them up.
    std::vector<std::unique_ptr<BoardLock>> held;
    std::vector<std::function<void()>> after;  // what a board that waited writes at the end
    auto write = [&](const std::string& dir, BoardWrites* writes) {
      // An upload: the file, then its entry.
      const std::string name = "UP" + std::to_string(at) + ".ZIP";
      area.Write(dir, name, "uploaded");
      const std::string line = name + "     uploaded at call " + std::to_string(at);
      // Only a write that succeeded is noted, so the later check asks for no line or count that
      // never reached a list.
      if (AppendTo(dir + "/FILES.BBS", CrLf({line}))) writes->uploads.push_back(line);
      if (CountDownload(dir + "/FILES.RDC")) ++writes->counted;
    };
    area.fs.SetFaultHook([&](platform::FsOp, const std::string&) {
      // While `busy` is set the first half of the condition ends the test, so `call` does not
      // move. Since `call` only grows, it equals `at` once at most, and the board acts at most
      // once in a run.
      if (busy || call++ != at) return 0;
      busy = true;
      wrote = true;
      for (auto [dir, writes] : {std::pair{a, &in_a}, std::pair{b, &in_b}}) {
        if (!locking) {
          write(dir, writes);
          continue;
        }
        // The board needs both lists of an area. If it gets just one of the two locks, that one
        // goes out of scope at the end of this round and the write is put off, so the waiting
        // board does not keep half of the area locked.
        auto bbs = std::make_unique<BoardLock>(dir + "/FILES.BBS");
        auto rdc = std::make_unique<BoardLock>(dir + "/FILES.RDC");
        if (bbs->locked() && rdc->locked()) {
          write(dir, writes);
          held.push_back(std::move(bbs));
          held.push_back(std::move(rdc));
        } else {
          // `dir` and `writes` are captured by value because they end with this round of the loop.
          // `write` can be captured by reference, since the late writes run before this function
          // returns.
          after.push_back([&write, dir, writes] { write(dir, writes); });
        }
      }
      busy = false;
      return 0;
    });
    // The command waits for the board's locks: the board lets go.
    area.fs.SetLockWaitObserver([&held](const std::string&) {
      held.clear();
      return true;
    });
    command();
    // Both hooks refer to local variables of this function, so they are taken off before those
    // variables go. The late writes below then run without a hook.
    area.fs.SetFaultHook(nullptr);
    area.fs.SetLockWaitObserver(nullptr);
    // A command that never waited for the lists leaves the locks held until now. They are released
    // before the late writes open the same lists.
    held.clear();
    for (const auto& late : after) late();
    // False means the command ended before its call number `at`, so no board wrote in this run.
    // The sweep takes this as its end.
    return wrote;
  }

  void ExpectBoardKept(const std::string& dir, const BoardWrites& writes,
                       std::int32_t counter_before, const std::string& what) {
    const std::string bbs = area.Read(dir, "FILES.BBS").value_or("");
    for (const std::string& line : writes.uploads) {
      // The line is looked for together with its CR LF. A lost or cut entry counts 0 and one that
      // was written back twice counts 2, so both fail.
      EXPECT_EQ(Occurrences(bbs, line + "\r\n"), 1u) << what << ": " << line << " in\n" << bbs;
    }
    const std::string rdc = area.Read(dir, "FILES.RDC").value_or("");
    // Decode needs a whole record. A missing list was read as an empty text above and fails here
    // too, leaving this function without touching the bytes.
    ASSERT_GE(rdc.size(), catalog::kRecordSize) << what;
    const catalog::RDCRecord first = catalog::RDCRecord::Decode(rdc.data());
    EXPECT_EQ(std::string(first.FileName.data(), 9), "BOARD.ZIP") << what;
    // A command that writes back a record it had read before the board's count would lose that
    // count: area `a` would show 100 where 100 + 1 = 101 is expected.
    EXPECT_EQ(first.ReqDLCnt, counter_before + writes.counted) << what;
  }

  // Declared ahead of `a` and `b`, because the constructor makes both directories through it and
  // members are initialized in the order of their declaration.
  TestArea area;
  std::string a;
  std::string b;
};

// Runs each command with both kinds of board, moving the board one call further each time until
// the command finishes before the board's turn. `run` checks that the command reports success,
// `expect` looks at the lists and files it left.
TEST_F(BoardSweep, EveryCommandKeepsWhatTheBoardWroteAtAnyOfItsSteps) {
  settings::SettingsFile& settings = area.settings;
  struct Command {
    const char* what;
    std::function<void()> run;
    std::function<void()> expect;  // the command's own change
  };
  auto transfer = [&](bool move) {
    transfer::TransferRequest request;
    request.name = "FILE.ZIP";
    request.source_dir = a;
    request.target_dir = b;
    request.move = move;
    EXPECT_TRUE(transfer::TransferFile(area.fs, settings, request).ok());
  };
  // Shared by the single and the batch move. The entry must arrive with its second line directly
  // behind it, and the record with its counter of 42, while the source keeps neither.
  auto moved = [&] {
    EXPECT_TRUE(area.Exists(b, "FILE.ZIP"));
    EXPECT_FALSE(area.Exists(a, "FILE.ZIP"));
    EXPECT_EQ(
        Occurrences(*area.Read(b, "FILES.BBS"), "FILE.ZIP     the file\r\n   +second line\r\n"),
        1u);
    // The blank after the name makes this look for the name field of an entry, which is padded
    // with blanks up to the text.
    EXPECT_EQ(Occurrences(*area.Read(a, "FILES.BBS"), "FILE.ZIP "), 0u);
    EXPECT_EQ(Occurrences(*area.Read(b, "FILES.RDC"), RdcRecord("FILE.ZIP", 42)), 1u);
    EXPECT_EQ(Occurrences(*area.Read(a, "FILES.RDC"), RdcRecord("FILE.ZIP", 42)), 0u);
  };
  const Command commands[] = {
      {"move", [&] { transfer(true); }, moved},
      {"copy", [&] { transfer(false); },
       [&] {
         EXPECT_TRUE(area.Exists(b, "FILE.ZIP"));
         EXPECT_EQ(Occurrences(*area.Read(b, "FILES.BBS"), "FILE.ZIP     the file\r\n"), 1u);
         EXPECT_EQ(Occurrences(*area.Read(a, "FILES.BBS"), "FILE.ZIP     the file\r\n"), 1u);
       }},
      {"delete",
       [&] {
         transfer::DeleteRequest request;
         request.name = "FILE.ZIP";
         request.dir = a;
         request.prefix = settings.GetContinuationPrefix();
         EXPECT_TRUE(transfer::DeleteFile(area.fs, settings, request).ok());
       },
       [&] {
         EXPECT_FALSE(area.Exists(a, "FILE.ZIP"));
         EXPECT_EQ(Occurrences(*area.Read(a, "FILES.BBS"), "FILE.ZIP "), 0u);
         EXPECT_EQ(Occurrences(*area.Read(a, "FILES.RDC"), RdcRecord("FILE.ZIP", 42)), 0u);
       }},
      {"batch move",
       [&] {
         transfer::BatchTransferRequest request;
         request.names = {"FILE.ZIP", "MORE.ZIP"};
         request.source_dir = a;
         request.target_dir = b;
         request.move = true;
         EXPECT_TRUE(transfer::TransferFiles(area.fs, settings, request).ok());
       },
       [&] {
         moved();
         EXPECT_EQ(Occurrences(*area.Read(b, "FILES.BBS"), "MORE.ZIP     more\r\n"), 1u);
         EXPECT_EQ(Occurrences(*area.Read(a, "FILES.BBS"), "MORE.ZIP "), 0u);
       }},
      {"batch delete",
       [&] {
         transfer::BatchDeleteRequest request;
         request.names = {"FILE.ZIP", "MORE.ZIP"};
         request.dir = a;
         request.prefix = settings.GetContinuationPrefix();
         EXPECT_TRUE(transfer::DeleteFiles(area.fs, settings, request).ok());
       },
       [&] {
         EXPECT_EQ(Occurrences(*area.Read(a, "FILES.BBS"), "FILE.ZIP "), 0u);
         EXPECT_EQ(Occurrences(*area.Read(a, "FILES.BBS"), "MORE.ZIP "), 0u);
       }},
      {"rename",
       [&] {
         EXPECT_TRUE(transfer::RenameFile(area.fs, settings, {a, "FILE.ZIP", "NEW.ZIP"}).ok());
       },
       [&] {
         EXPECT_TRUE(area.Exists(a, "NEW.ZIP"));
         // The shorter name needs one more blank to keep the text in place: NEW.ZIP has 7
         // characters and 6 blanks, FILE.ZIP has 8 and 5, so the text begins in column 14 both
         // times.
         EXPECT_EQ(Occurrences(*area.Read(a, "FILES.BBS"), "NEW.ZIP      the file\r\n"), 1u);
         EXPECT_EQ(Occurrences(*area.Read(a, "FILES.RDC"), RdcRecord("NEW.ZIP", 42)), 1u);
       }},
      {"describe",
       [&] {
         EXPECT_TRUE(
             transfer::SetDescription(area.fs, settings, {a, "FILE.ZIP", {"described anew"}}).ok());
       },
       [&] {
         // The search runs on into the next entry, MORE.ZIP. It matches only if the old second
         // line is gone and nothing came between the two entries.
         EXPECT_EQ(
             Occurrences(*area.Read(a, "FILES.BBS"), "FILE.ZIP     described anew\r\nMORE.ZIP"),
             1u);
       }},
      {"check --repair --add-missing --remove-orphans",
       [&] {
         check::RepairRequest request;
         request.add_missing = true;
         request.remove_orphans = true;
         request.placeholder = "added by the repair";
         request.prefix = settings.GetContinuationPrefix();
         request.stamp = "20261217-120000";
         const check::RepairOutcome outcome = check::RepairArea(area.fs, a, request);
         EXPECT_TRUE(outcome.refused.empty());
       },
       [&] {
         // LOST.ZIP gains an entry with the placeholder text and GONE.ZIP loses its own, while the
         // entry of FILE.ZIP, which has its file, must come through unchanged.
         EXPECT_EQ(Occurrences(*area.Read(a, "FILES.BBS"), "LOST.ZIP     added by the repair\r\n"),
                   1u);
         EXPECT_EQ(Occurrences(*area.Read(a, "FILES.BBS"), "FILE.ZIP     the file\r\n"), 1u);
         EXPECT_EQ(Occurrences(*area.Read(a, "FILES.BBS"), "GONE.ZIP"), 0u);
       }},
  };
  for (const Command& command : commands) {
    for (bool locking : {false, true}) {
      // The loop has no bound of its own because the number of calls differs from command to
      // command. A command of N calls gets N + 1 rounds, and in the last one no board writes.
      for (int at = 0;; ++at) {
        Fill();
        BoardWrites in_a, in_b;
        const std::string what = std::string(command.what) + " with the " +
                                 (locking ? "locking" : "unlocked") + " board at call " +
                                 std::to_string(at);
        const bool reached = RunWithBoardAt(at, locking, command.run, in_a, in_b);
        SCOPED_TRACE(what);
        command.expect();
        ExpectBoardKept(a, in_a, 100, what);
        ExpectBoardKept(b, in_b, 200, what);
        // Stands behind the expectations so that the last round, in which the command ran without
        // a board's write, is checked as well.
        if (!reached) break;
        // The board did write at this step.
        EXPECT_EQ(in_a.uploads.size(), 1u);
        EXPECT_EQ(in_a.counted, 1);
        // Stops the whole test if a command's calls never run out, since the loop would otherwise
        // go on without end.
        ASSERT_LT(at, 2000) << "a command of endless calls";
      }
    }
  }
}

}  // namespace
}  // namespace dorventa
