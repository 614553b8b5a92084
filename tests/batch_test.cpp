// Commands over several files: a batch leaves its areas as the same commands
// one file at a time would, rewrites each catalogue once, reports the files it
// skipped, and is all or nothing under faults and when stopped.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "catalog/messages.h"
#include "catalogue_audit.h"
#include "platform/io_error.h"
#include "platform/progress.h"
#include "test_area.h"
#include "transfer/operations.h"

namespace dorventa {
namespace {

using testing::CrLf;
using testing::DirSnapshot;
using testing::RdcRecord;
using testing::Snapshot;
using testing::TestArea;
namespace messages = catalog::messages;

enum class Kind { kMove, kCopy, kDelete };

// A source area with entries of every shape the list passes meet: adjacent
// entries, continuation lines, a file without an entry, and records (one of a
// file that stays, one in lower case). A file entered or recorded twice does
// not go at all (BatchRunTest).
struct Fixture {
  std::string name;
  std::string source_bbs;
  std::vector<std::string> source_rdc;
  std::string target_bbs;  ///< empty: no list in the target
  std::vector<std::string> target_rdc;
  std::string target_rdc_tail;  ///< bytes behind the target's last record
};

const std::vector<std::string> kFiles{"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "KEEP.ZIP"};

std::vector<Fixture> Fixtures() {
  const std::string adjacent =
      CrLf({"A.ZIP        first", "B.ZIP        second", "   +more of b", "KEEP.ZIP     stays",
            "C.ZIP        third", "   +c goes on", "   +and on", "D.ZIP        fourth"});
  return {
      {"adjacent_entries_new_target",
       adjacent,
       {RdcRecord("A.ZIP", 1), RdcRecord("KEEP.ZIP", 9), RdcRecord("b.zip", 2),
        RdcRecord("C.ZIP", 3)},
       "",
       {},
       ""},
      {"existing_target_lists",
       adjacent,
       {RdcRecord("A.ZIP", 1), RdcRecord("C.ZIP", 3), RdcRecord("KEEP.ZIP", 7)},
       CrLf({"OLD.ZIP      was here"}),
       {RdcRecord("OLD.ZIP", 4)},
       ""},
      {"target_ends_in_ctrl_z_and_fragment",
       CrLf({"A.ZIP        one", "C.ZIP        three", "KEEP.ZIP     again"}),
       {RdcRecord("D.ZIP", 4)},
       CrLf({"OLD.ZIP      was here"}) + "\x1A" + "junk",
       {RdcRecord("OLD.ZIP", 4)},
       "frag"},
      {"target_last_line_open",
       CrLf({"B.ZIP        two", "   +two more", "D.ZIP        four"}),
       {},
       "OLD.ZIP      no line end",
       {},
       ""},
  };
}

class BatchTest : public ::testing::TestWithParam<Fixture> {
 protected:
  // Builds the fixture in a fresh pair of directories under `prefix`.
  std::pair<std::string, std::string> Build(const std::string& prefix) {
    const Fixture& f = GetParam();
    const std::string from = area.Dir(prefix + "from");
    const std::string to = area.Dir(prefix + "to");
    for (const std::string& name : kFiles) area.Write(from, name, "content of " + name + "\n");
    area.WriteFilesBbs(from, f.source_bbs);
    std::string rdc;
    for (const std::string& r : f.source_rdc) rdc += r;
    area.Write(from, "FILES.RDC", rdc);
    if (!f.target_bbs.empty()) area.WriteFilesBbs(to, f.target_bbs);
    if (!f.target_rdc.empty() || !f.target_rdc_tail.empty()) {
      std::string target;
      for (const std::string& r : f.target_rdc) target += r;
      area.Write(to, "FILES.RDC", target + f.target_rdc_tail);
    }
    return {from, to};
  }

  TestArea area;
};

std::string FixtureName(const ::testing::TestParamInfo<Fixture>& info) {
  return info.param.name;
}

// What the batch did to the areas equals what the single commands do, one
// after the other in the order of the source list.
TEST_P(BatchTest, LeavesTheAreasAsSingleCommandsWould) {
  const std::vector<std::string> chosen{"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"};
  for (Kind kind : {Kind::kMove, Kind::kCopy, Kind::kDelete}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::string tag = std::to_string(static_cast<int>(kind));
    auto [single_from, single_to] = Build("single" + tag);
    auto [batch_from, batch_to] = Build("batch" + tag);

    for (const std::string& name : chosen) {
      if (kind == Kind::kDelete) {
        transfer::DeleteRequest one{
            name, single_from, area.settings.GetContinuationPrefix(), {}, nullptr};
        ASSERT_TRUE(transfer::DeleteFile(area.fs, area.settings, one).ok()) << name;
      } else {
        transfer::TransferRequest one{name, single_from, single_to, kind == Kind::kMove,
                                      {},   nullptr};
        ASSERT_TRUE(transfer::TransferFile(area.fs, area.settings, one).ok()) << name;
      }
    }
    transfer::BatchResult result;
    if (kind == Kind::kDelete) {
      result = transfer::DeleteFiles(
          area.fs, area.settings,
          {chosen, batch_from, area.settings.GetContinuationPrefix(), nullptr});
    } else {
      result = transfer::TransferFiles(
          area.fs, area.settings, {chosen, batch_from, batch_to, kind == Kind::kMove, nullptr});
    }
    ASSERT_TRUE(result.ok()) << (result.failure ? result.failure->what() : "");
    EXPECT_EQ(result.succeeded(), chosen.size());
    EXPECT_EQ(testing::Differences(Snapshot(single_from), Snapshot(batch_from)), "");
    EXPECT_EQ(testing::Differences(Snapshot(single_to), Snapshot(batch_to)), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, BatchTest, ::testing::ValuesIn(Fixtures()), FixtureName);

class BatchRunTest : public ::testing::Test {
 protected:
  BatchRunTest() : from(area.Dir("from")), to(area.Dir("to")) { Build(); }

  // Both areas as every test starts: emptied, then the files and lists.
  void Build() {
    for (const auto& dir : {from, to}) {
      for (const auto& [name, unused] : Snapshot(dir).entries) area.fs.TryRemove(dir + "/" + name);
    }
    for (const std::string& name : kFiles) area.Write(from, name, "content of " + name + "\n");
    area.WriteFilesBbs(from, CrLf({"A.ZIP        first", "B.ZIP        second", "   +more of b",
                                   "C.ZIP        third", "KEEP.ZIP     stays"}));
    area.WriteFilesRdc(from,
                       {RdcRecord("A.ZIP", 1), RdcRecord("B.ZIP", 2), RdcRecord("KEEP.ZIP", 9)});
    area.WriteFilesBbs(to, CrLf({"OLD.ZIP      was here"}));
    area.WriteFilesRdc(to, {RdcRecord("OLD.ZIP", 4)});
  }

  transfer::BatchResult Move(std::vector<std::string> names,
                             platform::Progress* progress = nullptr) {
    return transfer::TransferFiles(area.fs, area.settings,
                                   {std::move(names), from, to, true, progress});
  }

  TestArea area;
  std::string from;
  std::string to;
};

TEST_F(BatchRunTest, SkipsFilesThatFailTheirChecksAndMovesTheRest) {
  area.Write(to, "B.ZIP", "already there\n");
  const transfer::BatchResult result = Move({"A.ZIP", "B.ZIP", "files.bbs", "NONE.ZIP", "C.ZIP"});

  ASSERT_EQ(result.outcome, transfer::BatchOutcome::kDone);
  EXPECT_FALSE(result.ok());
  ASSERT_EQ(result.files.size(), 5u);
  const std::vector<bool> done{true, false, false, false, true};
  for (std::size_t i = 0; i < done.size(); ++i)
    EXPECT_EQ(result.files[i].done, done[i]) << result.files[i].name;
  EXPECT_EQ(result.files[1].reason, messages::kTargetExists);
  EXPECT_EQ(result.files[2].reason, messages::kOwnList);
  EXPECT_EQ(result.files[3].reason, messages::FileAccessProblem(messages::Location::CFD1));
  EXPECT_EQ(result.files[3].problems.at(0).error, ENOENT);

  // B keeps its entry and record in the source; A and C went with theirs.
  EXPECT_EQ(area.Read(from, "FILES.BBS"),
            CrLf({"B.ZIP        second", "   +more of b", "KEEP.ZIP     stays"}));
  EXPECT_EQ(area.Read(from, "FILES.RDC"), RdcRecord("B.ZIP", 2) + RdcRecord("KEEP.ZIP", 9));
  EXPECT_EQ(area.Read(to, "FILES.BBS"),
            CrLf({"OLD.ZIP      was here", "A.ZIP        first", "C.ZIP        third"}));
  EXPECT_EQ(area.Read(to, "FILES.RDC"), RdcRecord("OLD.ZIP", 4) + RdcRecord("A.ZIP", 1));
  EXPECT_EQ(area.Read(to, "B.ZIP"), "already there\n");
  EXPECT_FALSE(area.Exists(from, "A.ZIP"));
  EXPECT_TRUE(area.Exists(to, "C.ZIP"));

  EXPECT_EQ(
      result.upper.lines,
      (std::vector<std::string>{
          messages::BatchMoved(2), messages::BatchFileFailed("B.ZIP", messages::kTargetExists),
          messages::BatchFileFailed("files.bbs", messages::kOwnList),
          messages::BatchFileFailed("NONE.ZIP",
                                    messages::FileAccessProblem(messages::Location::CFD1))}));
  EXPECT_EQ(result.lower.lines, result.upper.lines);
  EXPECT_TRUE(testing::WorkFiles(Snapshot(from)).empty());
  EXPECT_TRUE(testing::WorkFiles(Snapshot(to)).empty());
}

// One new list per catalogue and directory, whatever the number of files (the
// old list's hidden second name aside).
TEST_F(BatchRunTest, WritesEachCatalogueOnce) {
  auto created = std::make_shared<std::vector<std::string>>();
  area.fs.SetFaultHook([created](platform::FsOp op, const std::string& path) {
    if (op == platform::FsOp::Create) created->push_back(path);
    return 0;
  });
  ASSERT_TRUE(Move({"A.ZIP", "B.ZIP", "C.ZIP"}).ok());
  auto count = [&created](const std::string& dir, const std::string& what) {
    return std::count_if(created->begin(), created->end(), [&](const std::string& path) {
      return path.starts_with(dir + "/.dorventa-" + what + ".") &&
             !path.starts_with(dir + "/.dorventa-" + what + ".old.");
    });
  };
  EXPECT_EQ(count(from, "FILES.BBS"), 1);
  EXPECT_EQ(count(from, "FILES.RDC"), 1);
  EXPECT_EQ(count(to, "FILES.BBS"), 1);
  EXPECT_EQ(count(to, "FILES.RDC"), 1);
}

// A snapshot without our hidden files: one whose removal failed is left for the
// next command to remove, and is never the only copy of anything.
DirSnapshot Visible(const std::string& dir) {
  DirSnapshot snapshot = Snapshot(dir);
  std::erase_if(snapshot.entries,
                [](const auto& entry) { return entry.first.starts_with(".dorventa-"); });
  return snapshot;
}

// Fails each operation of a move and a delete in turn. A fault in a file's
// checks skips that file; any later one takes back the whole batch. Either way
// the areas are as a clean batch of just the files reported done leaves them.
TEST_F(BatchRunTest, EveryFaultLeavesTheAreasAsACleanRunOfTheFilesDone) {
  for (Kind kind : {Kind::kMove, Kind::kDelete}) {
    SCOPED_TRACE(kind == Kind::kMove ? "move" : "delete");
    auto run = [&](std::vector<std::string> names) {
      if (kind == Kind::kDelete) {
        return transfer::DeleteFiles(
            area.fs, area.settings,
            {std::move(names), from, area.settings.GetContinuationPrefix(), nullptr});
      }
      return Move(std::move(names));
    };
    Build();
    auto operations = std::make_shared<int>(0);
    area.fs.SetFaultHook(testing::CountOperations(operations));
    ASSERT_TRUE(run({"A.ZIP", "B.ZIP"}).ok());
    area.fs.SetFaultHook(nullptr);

    int taken_back = 0;
    int skipped = 0;
    for (int n = 1; n <= *operations; ++n) {
      SCOPED_TRACE("operation " + std::to_string(n));
      Build();
      area.fs.SetFaultHook(testing::FailNth(n, EIO));
      transfer::BatchResult result;
      try {
        result = run({"A.ZIP", "B.ZIP"});
      } catch (const platform::IoError&) {
        result.outcome = transfer::BatchOutcome::kFailed;
      }
      area.fs.SetFaultHook(nullptr);
      std::vector<std::string> done;
      for (const transfer::BatchFileResult& file : result.files) {
        if (file.done) done.push_back(file.name);
      }
      if (result.outcome == transfer::BatchOutcome::kFailed) {
        ++taken_back;
        EXPECT_TRUE(done.empty());
      } else if (done.size() < 2) {
        ++skipped;
      }
      const DirSnapshot from_now = Visible(from);
      const DirSnapshot to_now = Visible(to);
      Build();
      if (!done.empty()) {
        ASSERT_TRUE(run(done).ok());
      }
      EXPECT_EQ(testing::Differences(Visible(from), from_now), "");
      EXPECT_EQ(testing::Differences(Visible(to), to_now), "");
    }
    EXPECT_GT(taken_back, 0);
    EXPECT_GT(skipped, 0);
  }
}

// A progress that asks to stop once `after` files are through.
class StopAfter : public platform::Progress {
 public:
  explicit StopAfter(int after) : after_(after) {}
  void FileDone() override { ++done_; }
  bool StopRequested() const override { return done_ >= after_; }

 private:
  int after_;
  int done_ = 0;
};

TEST_F(BatchRunTest, AStopBeforeTheFirstChangeLeavesBothAreas) {
  for (bool move : {true, false}) {
    for (int after : {0, 1, 3}) {
      SCOPED_TRACE(std::to_string(after));
      const DirSnapshot from_before = Snapshot(from);
      const DirSnapshot to_before = Snapshot(to);
      StopAfter stop(after);
      const transfer::BatchResult result = transfer::TransferFiles(
          area.fs, area.settings, {{"A.ZIP", "B.ZIP", "C.ZIP"}, from, to, move, &stop});
      EXPECT_EQ(result.outcome, transfer::BatchOutcome::kStopped);
      EXPECT_EQ(result.succeeded(), 0u);
      EXPECT_EQ(result.upper.lines, std::vector<std::string>{std::string(messages::kStopped)});
      EXPECT_EQ(testing::Differences(from_before, Snapshot(from)), "");
      EXPECT_EQ(testing::Differences(to_before, Snapshot(to)), "");
    }
  }
}

// As single commands would: a list that holds none of the files is neither
// checked nor rewritten, so a read-only FILES.BBS stops only the files listed in it.
TEST_F(BatchRunTest, AListCountsOnlyForTheFilesItHolds) {
  testing::MakeReadOnly(from + "/FILES.BBS");
  const std::optional<std::string> bbs = area.Read(from, "FILES.BBS");
  transfer::BatchResult result = transfer::DeleteFiles(
      area.fs, area.settings,
      {{"D.ZIP", "A.ZIP"}, from, area.settings.GetContinuationPrefix(), nullptr});
  ASSERT_EQ(result.files.size(), 2u);
  EXPECT_TRUE(result.files[0].done);   // no entry: deleted
  EXPECT_FALSE(result.files[1].done);  // its entry is in the read-only list
  EXPECT_EQ(result.files[1].reason, messages::ListReadOnly("FILES.BBS"));
  EXPECT_FALSE(area.Exists(from, "D.ZIP"));
  EXPECT_TRUE(area.Exists(from, "A.ZIP"));
  EXPECT_EQ(area.Read(from, "FILES.BBS"), bbs);
}

// Two files whose names differ only in case share one record: it goes over once.
TEST_F(BatchRunTest, ARecordSharedByTwoSpellingsGoesOverOnce) {
  area.Write(from, "a.zip", "small letters\n");
  ASSERT_TRUE(Move({"A.ZIP", "a.zip"}).ok());
  EXPECT_EQ(area.Read(to, "FILES.RDC"), RdcRecord("OLD.ZIP", 4) + RdcRecord("A.ZIP", 1));
  EXPECT_EQ(area.Read(from, "FILES.RDC"), RdcRecord("B.ZIP", 2) + RdcRecord("KEEP.ZIP", 9));
}

// A file the source lists hold more than once stays with all its lines and
// records, named with the reason; the others go.
TEST_F(BatchRunTest, AFileEnteredOrRecordedTwiceStaysWhole) {
  area.WriteFilesBbs(from, CrLf({"A.ZIP        first", "B.ZIP        second", "a.zip        again",
                                 "C.ZIP        third", "KEEP.ZIP     stays"}));
  area.WriteFilesRdc(from, {RdcRecord("A.ZIP", 1), RdcRecord("B.ZIP", 2), RdcRecord("B.ZIP", 3),
                            RdcRecord("KEEP.ZIP", 9)});
  const transfer::BatchResult result = Move({"A.ZIP", "B.ZIP", "C.ZIP"});
  ASSERT_EQ(result.files.size(), 3u);
  EXPECT_FALSE(result.files[0].done);
  EXPECT_EQ(result.files[0].reason, messages::SeveralEntries("FILES.BBS", {1, 3}));
  EXPECT_FALSE(result.files[1].done);
  EXPECT_EQ(result.files[1].reason, messages::SeveralRecords("FILES.RDC", {2, 3}));
  EXPECT_TRUE(result.files[2].done);
  EXPECT_TRUE(area.Exists(from, "A.ZIP"));
  EXPECT_TRUE(area.Exists(from, "B.ZIP"));
  EXPECT_EQ(area.Read(from, "FILES.BBS"), CrLf({"A.ZIP        first", "B.ZIP        second",
                                                "a.zip        again", "KEEP.ZIP     stays"}));
  EXPECT_EQ(area.Read(from, "FILES.RDC"), RdcRecord("A.ZIP", 1) + RdcRecord("B.ZIP", 2) +
                                              RdcRecord("B.ZIP", 3) + RdcRecord("KEEP.ZIP", 9));
  EXPECT_EQ(area.Read(to, "FILES.BBS"), CrLf({"OLD.ZIP      was here", "C.ZIP        third"}));
  EXPECT_EQ(area.Read(to, "FILES.RDC"), RdcRecord("OLD.ZIP", 4));
}

// A batch holds no file open beyond the one it copies: far more files than
// the process may open at once still go.
TEST_F(BatchRunTest, ManyMoreFilesThanDescriptorsGo) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back("MANY" + std::to_string(i) + ".DAT");
    area.Write(from, names.back(), "x");
  }
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit low = before;
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const transfer::BatchResult result =
      transfer::TransferFiles(area.fs, area.settings, {names, from, to, false, nullptr});
  setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_TRUE(result.ok()) << (result.failure ? result.failure->what() : "");
  EXPECT_EQ(result.succeeded(), names.size());
}

// A progress that asks to stop once some bytes are reported: in a move on one
// volume, the rewriting of the lists is all there is to stop.
class StopAtFirstBytes : public platform::Progress {
 public:
  void Advance(std::uint64_t bytes) override { seen_ += bytes; }
  bool StopRequested() const override { return seen_ > 0; }

 private:
  std::uint64_t seen_ = 0;
};

TEST_F(BatchRunTest, AStopWhileTheListsAreWrittenLeavesBothAreas) {
  const DirSnapshot from_before = Snapshot(from);
  const DirSnapshot to_before = Snapshot(to);
  StopAtFirstBytes stop;
  transfer::TransferRequest one{"A.ZIP", from, to, true, {}, &stop};
  try {
    transfer::TransferFile(area.fs, area.settings, one);
    ADD_FAILURE() << "the move was not stopped";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.error_number(), platform::kErrorStopped);
  }
  transfer::DeleteRequest del{"A.ZIP", from, area.settings.GetContinuationPrefix(), {}, &stop};
  EXPECT_THROW(transfer::DeleteFile(area.fs, area.settings, del), platform::IoError);
  StopAtFirstBytes batch_stop;
  EXPECT_EQ(Move({"A.ZIP", "B.ZIP"}, &batch_stop).outcome, transfer::BatchOutcome::kStopped);
  EXPECT_EQ(testing::Differences(from_before, Snapshot(from)), "");
  EXPECT_EQ(testing::Differences(to_before, Snapshot(to)), "");
}

}  // namespace
}  // namespace dorventa
