// A board beside a command on the in-memory file layer: at each of the
// command's calls to the file layer in turn, the board appends an upload entry,
// counts a download in place, or holds FILES.BBS locked until the command waits
// for it (and, where the command holds the list already, waits itself and
// appends once the command is through). Everything the board did and the
// command's own change are in the result.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/files_rdc.h"
#include "platform/io_error.h"
#include "settings/settings_file.h"
#include "support/memory_file_system.h"
#include "test_area.h"
#include "transfer/edit.h"
#include "transfer/operations.h"

namespace dorventa {
namespace {

using testing::CrLf;
using testing::RdcRecord;

// Goes on one character after each match, so overlapping matches count too: "aa" is found twice in
// "aaa". The search works on raw bytes, so it serves for the binary FILES.RDC as well as for the
// list.
std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class MemoryBoard : public ::testing::Test {
 protected:
  MemoryBoard() : settings(fs, settings::SettingsLocation{"/KALDURIN.INI", false}) {}

  // Throws away what the last run left and builds both areas anew, so that each run of a command
  // starts from the same bytes.
  void Fill() {
    fs.Clear();
    settings::Settings record;
    // With three spaces and '+' as the settings' continuation mark, the line "   +second line"
    // below belongs to FILE.ZIP and has to move or go with it.
    record.LongDescChar = '+';
    record.SpaceCount = 3;
    record.Drive1 = '/';
    record.Drive2 = '/';
    record.StartDir1 = "/a";
    record.StartDir2 = "/b";
    const settings::Record bytes = settings::EncodeSettings(record);
    // The size is passed along because the encoded settings are binary, and a zero byte in them
    // would otherwise end the string early.
    fs.WriteFile("/KALDURIN.INI", {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    for (const char* name : {"/a/BOARD.ZIP", "/a/FILE.ZIP", "/a/MORE.ZIP", "/b/ELSE.ZIP"})
      fs.WriteFile(name, "data");
    fs.WriteFile("/a/FILES.BBS", CrLf({"BOARD.ZIP    the board's", "FILE.ZIP     the file",
                                       "   +second line", "MORE.ZIP     more"}));
    // BOARD.ZIP must stay the first record, since CountDownload() changes the first one. MORE.ZIP
    // has no record at all.
    fs.WriteFile("/a/FILES.RDC", RdcRecord("BOARD.ZIP", 100) + RdcRecord("FILE.ZIP", 42));
    fs.WriteFile("/b/FILES.BBS", CrLf({"ELSE.ZIP     else"}));
    fs.WriteFile("/b/FILES.RDC", RdcRecord("ELSE.ZIP", 1));
  }

  // Counts a download of BOARD.ZIP, the first record of /a/FILES.RDC, in place.
  bool CountDownload() {
    // Reads the whole file, raises the count in the first record and writes all of it back with
    // the size unchanged. Returns false when the file is missing, shorter than one record, or
    // cannot be written.
    std::string rdc = fs.ReadFile("/a/FILES.RDC").value_or("");
    if (rdc.size() < catalog::kRecordSize) return false;
    catalog::RDCRecord record = catalog::RDCRecord::Decode(rdc.data());
    ++record.ReqDLCnt;
    const auto encoded = record.Encode();
    rdc.replace(0, encoded.size(), encoded.data(), encoded.size());
    return fs.WriteFile("/a/FILES.RDC", rdc) == 0;
  }

  // Declared before settings, which is built from it.
  platform::MemoryFileSystem fs;
  settings::SettingsFile settings;
};

// Runs each command again and again, with the board acting at file layer call 0, then 1, then 2,
// until a run ends before the chosen call is reached. A command of 10 calls thus runs 11 times,
// the last time undisturbed.
TEST_F(MemoryBoard, EveryCommandKeepsWhatTheBoardDidAtAnyOfItsSteps) {
  struct Command {
    const char* what;
    std::function<bool()> run;
    std::function<void()> expect;
  };
  auto move = [&] {
    transfer::TransferRequest request;
    request.name = "FILE.ZIP";
    request.source_dir = "/a";
    request.target_dir = "/b";
    request.move = true;
    return transfer::TransferFile(fs, settings, request).ok();
  };
  const Command commands[] = {
      {"move", move,
       [&] {
         // The continuation line must directly follow its entry, so an upload may not have come
         // between the two.
         EXPECT_EQ(Occurrences(*fs.ReadFile("/b/FILES.BBS"),
                               "FILE.ZIP     the file\r\n   +second line\r\n"),
                   1u);
         EXPECT_EQ(Occurrences(*fs.ReadFile("/a/FILES.BBS"), "FILE.ZIP "), 0u);
         EXPECT_EQ(Occurrences(*fs.ReadFile("/b/FILES.RDC"), RdcRecord("FILE.ZIP", 42)), 1u);
         EXPECT_TRUE(fs.Exists("/b/FILE.ZIP"));
       }},
      {"delete",
       [&] {
         transfer::DeleteRequest request;
         request.name = "FILE.ZIP";
         request.dir = "/a";
         request.prefix = settings.GetContinuationPrefix();
         return transfer::DeleteFile(fs, settings, request).ok();
       },
       [&] {
         EXPECT_EQ(Occurrences(*fs.ReadFile("/a/FILES.BBS"), "FILE.ZIP "), 0u);
         EXPECT_EQ(Occurrences(*fs.ReadFile("/a/FILES.RDC"), "FILE.ZIP"), 0u);
         EXPECT_FALSE(fs.Exists("/a/FILE.ZIP"));
       }},
      {"describe",
       [&] {
         return transfer::SetDescription(fs, settings, {"/a", "FILE.ZIP", {"described anew"}}).ok();
       },
       [&] {
         // MORE.ZIP directly after the new text shows two things at once: the old continuation
         // line is gone and the entry has kept its place in the list.
         EXPECT_EQ(
             Occurrences(*fs.ReadFile("/a/FILES.BBS"), "FILE.ZIP     described anew\r\nMORE.ZIP"),
             1u);
       }},
  };
  for (const Command& command : commands) {
    int waits = 0;  // steps at which the command waited for the board's lock
    for (int at = 0;; ++at) {
      Fill();
      // The three acts take turns: calls 0, 3, 6 meet an append, calls 1, 4, 7 a counted download,
      // calls 2, 5, 8 a lock.
      const int kind = at % 3;
      const std::string upload =
          "UP" + std::to_string(at) + ".ZIP     uploaded at call " + std::to_string(at);
      int call = 0;
      bool reached = false;
      bool appended = false;
      int counted = 0;
      bool late = false;  // the board waited for the command's lock
      bool waited = false;
      platform::CatalogueLock held;
      // The hook serves as a way into the command between its steps. It returns 0 at each call, so
      // no fault is raised.
      fs.SetFaultHook([&](platform::FsOp, const std::string&) {
        // Counted up before the board acts, so a hook call caused by the board's own file work
        // could not set the board off again.
        if (call++ != at) return 0;
        reached = true;
        if (kind == 0) {
          appended = fs.AppendToFile("/a/FILES.BBS", CrLf({upload})) == 0;
        } else if (kind == 1) {
          counted += CountDownload() ? 1 : 0;
        } else {
          // The board's lock is taken under another holder's number, which is set back before the
          // command goes on, so the command's own locks do not carry it.
          fs.HoldAs(4711);
          // No wait here: the board runs inside a call of the command on the same thread, so a
          // lock the command holds could not be released while the board waited.
          platform::LockedCatalogue locked =
              fs.LockCatalogueWithin("/a/FILES.BBS", true, std::chrono::milliseconds(0));
          fs.HoldAs(0);
          if (locked.lock.held()) {
            appended = fs.AppendToFile("/a/FILES.BBS", CrLf({upload})) == 0;
            // Kept beyond the hook, so the list stays locked for the command until the observer
            // below, or the end of the run, lets go.
            held = std::move(locked.lock);
          } else {
            late = true;
          }
        }
        return 0;
      });
      // Called when the command finds the list locked. Dropping the lock and returning true lets
      // the wait go on and succeed.
      fs.SetLockWaitObserver([&](const std::string& path) {
        EXPECT_EQ(path, "/a/FILES.BBS");
        waited = true;
        held = {};  // the board is through
        return true;
      });
      const std::string what =
          std::string(command.what) + " with the board at call " + std::to_string(at);
      SCOPED_TRACE(what);
      EXPECT_TRUE(command.run());
      // Both are taken off before the checks make file calls of their own, and before the locals
      // they refer to end with this round.
      fs.SetFaultHook(nullptr);
      fs.SetLockWaitObserver(nullptr);
      // The board got the lock at a point after which the command did not need the list, so nobody
      // waited and the lock is dropped here.
      if (held.held()) {
        EXPECT_FALSE(waited);
        held = {};
      }
      waits += waited ? 1 : 0;
      // Stands for the board that had to wait: its entry is added once the command is through, and
      // must stand beside the command's change.
      if (late) appended = fs.AppendToFile("/a/FILES.BBS", CrLf({upload})) == 0;
      command.expect();
      const std::string bbs = *fs.ReadFile("/a/FILES.BBS");
      if (appended) {
        EXPECT_EQ(Occurrences(bbs, upload + "\r\n"), 1u) << bbs;
      }
      const std::string rdc = *fs.ReadFile("/a/FILES.RDC");
      ASSERT_GE(rdc.size(), catalog::kRecordSize);
      // BOARD.ZIP is still the first record after each of the commands, so it shows 101 if the
      // board counted a download and 100 if not.
      EXPECT_EQ(catalog::RDCRecord::Decode(rdc.data()).ReqDLCnt, 100 + counted);
      // The command made fewer calls than this, so the board did nothing. The checks above have
      // still been run on the undisturbed result.
      if (!reached) break;
      // The board's own act must have worked, or the checks above would have had nothing to prove.
      EXPECT_TRUE(kind == 1 ? counted == 1 : appended);
      ASSERT_LT(at, 2000) << "a command of endless calls";
    }
    // At least one lock must really have been waited for, or the waiting would have gone untested.
    EXPECT_GT(waits, 0) << command.what;
  }
}

TEST_F(MemoryBoard, ALockHeldForTheWholeWaitRefusesTheCommandAndNamesItsHolder) {
  Fill();
  const std::string before = *fs.ReadFile("/a/FILES.BBS");
  fs.HoldAs(4711);
  platform::LockedCatalogue board =
      fs.LockCatalogueWithin("/a/FILES.BBS", true, std::chrono::milliseconds(0));
  fs.HoldAs(0);
  ASSERT_TRUE(board.lock.held());
  EXPECT_EQ(fs.ProbeLock("/a/FILES.BBS"), platform::FileSystem::LockState::kHeld);
  // A shared lock waits for an exclusive one, as on the disk.
  const platform::LockedCatalogue reader =
      fs.LockCatalogueWithin("/a/FILES.BBS", false, std::chrono::milliseconds(0));
  EXPECT_EQ(reader.error, platform::kErrorBusy);
  EXPECT_EQ(reader.holder, 4711);
  // The request sets no wait of its own, so the wait is set on the file layer; with zero the
  // delete is refused at once.
  fs.SetLockWait(std::chrono::milliseconds(0));
  transfer::DeleteRequest request;
  request.name = "FILE.ZIP";
  request.dir = "/a";
  request.prefix = settings.GetContinuationPrefix();
  const transfer::DeleteResult result = transfer::DeleteFile(fs, settings, request);
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(fs.Exists("/a/FILE.ZIP"));
  EXPECT_EQ(*fs.ReadFile("/a/FILES.BBS"), before);
  // After the release the same request goes through, so the lock alone was the reason for the
  // refusal.
  board.lock = {};
  EXPECT_EQ(fs.ProbeLock("/a/FILES.BBS"), platform::FileSystem::LockState::kFree);
  EXPECT_TRUE(transfer::DeleteFile(fs, settings, request).ok());
}

}  // namespace
}  // namespace dorventa
