/*
 * Exercises CopyFDatei and IsDir on real files, with a new TestArea for each run that supplies the
 * directories, the file layer and the recorded messages. A copy can end in three ways: it returns
 * kDone, it returns kFailed after reporting a failed open or create as CFD-1 or CFD-2, or it
 * raises IoError once copying has begun. Faults are injected through a hook on the area's file
 * layer, installed after the files are prepared so that counting starts with the copy itself. The
 * IsDir tests pin down which paths and wildcard patterns count as found.
 */
#include "transfer/file_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "catalog/messages.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "test_area.h"

namespace dorventa::transfer {
namespace {

using catalog::kDone;
using catalog::kFailed;
using platform::FsOp;
using platform::IoError;
using testing::FailNth;
using testing::MakeReadOnly;
using testing::ReplacedBoth;
using testing::TestArea;

// Bytes of every value, line ends and Ctrl-Z among them, in no regular order.
std::string Content(std::size_t size) {
  // A xorshift generator with a fixed start value, so equal sizes give equal bytes and a failing
  // run can be repeated. The start must not be zero: shifts and XORs would then yield zero for
  // ever. The 32-bit unsigned type lets the left shifts drop their high bits without undefined
  // behaviour.
  std::string bytes(size, '\0');
  std::uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xFF);
  }
  return bytes;
}

// The parameter is the length of the source file in bytes.
class CopySizeTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CopySizeTest, CopiesEveryByte) {
  const std::size_t size = GetParam();
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  const std::string content = Content(size);
  area.Write(source, "FILE.ZIP", content);
  EXPECT_EQ(CopyFDatei(area.context(), "FILE.ZIP", source, "FILE.ZIP", target), kDone);
  const std::optional<std::string> copied = area.Read(target, "FILE.ZIP");
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->size(), size);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch, up to 5
  // MiB each here. The length check above still gives a readable first hint.
  EXPECT_TRUE(*copied == content);
  EXPECT_TRUE(*area.Read(source, "FILE.ZIP") == content) << "the source stays";
  EXPECT_TRUE(area.log.empty());
}

// The sizes cover an empty file, a single byte, both sides of 4096, exact multiples of it, and two
// larger files. 4095 and 4097 catch an off-by-one at a block edge; 1048699 bytes leaves an odd
// remainder after many full blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, CopySizeTest,
                         ::testing::Values(0u, 1u, 4095u, 4096u, 4097u, 8192u, 3u * 4096u,
                                           (1u << 20) + 123u, 5u * (1u << 20)));

// The listing is compared with the exact spelling, so the target must keep the capitals it was
// given rather than take over the source's name or be folded to one case.
TEST(CopyFDatei, TargetNameMayDifferAndNeedsNoRegardToCase) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.Write(source, "file.zip", "abc");
  EXPECT_EQ(CopyFDatei(area.context(), "file.zip", source, "Other.Zip", target), kDone);
  EXPECT_EQ(area.fs.ListNames(target), std::vector<std::string>{"Other.Zip"});
  EXPECT_EQ(*area.Read(target, "Other.Zip"), "abc");
}

TEST(CopyFDatei, ReportsCfd1WhenTheSourceCannotBeOpened) {
  struct Case {
    const char* what;
    // A plain function pointer suffices because the lambdas below capture nothing; what they need
    // comes in as arguments.
    void (*prepare)(TestArea& area, const std::string& source);
  };
  const Case cases[] = {
      {"missing source", [](TestArea&, const std::string&) {}},
      {"read-only source",
       [](TestArea& area, const std::string& source) { MakeReadOnly(area.Write(source, "FILE.ZIP", "abc")); }},
      {"directory in place of the source",
       [](TestArea& area, const std::string&) { area.Dir("source/FILE.ZIP"); }},
  };
  for (const Case& c : cases) {
    TestArea area;
    const std::string source = area.Dir("source");
    const std::string target = area.Dir("target");
    c.prepare(area, source);
    // Both message lists start with an old line, so the check below can tell replacing from
    // appending. The log is cleared last, which leaves in it just what the copy records.
    area.upper.Append("old");
    area.lower.Append("old");
    area.log.clear();
    EXPECT_EQ(CopyFDatei(area.context(), "FILE.ZIP", source, "FILE.ZIP", target), kFailed) << c.what;
    EXPECT_EQ(area.log, ReplacedBoth("Problem bei Dateizugriff an Stelle CFD-1 !")) << c.what;
    EXPECT_EQ(area.upper.lines(),
              std::vector<std::string>{catalog::messages::FileAccessProblem(catalog::messages::Location::CFD1)});
    EXPECT_EQ(area.lower.lines(), area.upper.lines());
    // An empty target directory shows that the source is opened before the target is created; the
    // other order would leave an empty file behind.
    EXPECT_TRUE(area.fs.ListNames(target).empty()) << c.what << ": no target is created";
  }
}

TEST(CopyFDatei, ReportsCfd2WhenTheTargetCannotBeCreated) {
  struct Case {
    const char* what;
    void (*prepare)(TestArea& area, const std::string& target);
    // Chooses between a real directory and a path that was never created, and later which of the
    // two sets of checks applies.
    bool target_dir_exists;
  };
  const Case cases[] = {
      {"missing target directory", [](TestArea&, const std::string&) {}, false},
      {"existing file", [](TestArea& area, const std::string& target) { area.Write(target, "FILE.ZIP", "keep"); },
       true},
      {"existing read-only file",
       [](TestArea& area, const std::string& target) { MakeReadOnly(area.Write(target, "FILE.ZIP", "keep")); },
       true},
      {"link to a file in place of the target",
       [](TestArea& area, const std::string& target) {
         // The victim lies outside the target directory. A copy that followed the link would
         // overwrite it, which the comparison with "keep" at the end of the loop would show.
         std::string victim = area.Write(area.Dir("elsewhere"), "victim", "keep");
         ASSERT_EQ(::symlink(victim.c_str(), platform::JoinPath(target, "FILE.ZIP").c_str()), 0);
       },
       true},
      {"dangling link in place of the target",
       [](TestArea& area, const std::string& target) {
         std::string nowhere = platform::JoinPath(area.root(), "nowhere");
         ASSERT_EQ(::symlink(nowhere.c_str(), platform::JoinPath(target, "FILE.ZIP").c_str()), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    TestArea area;
    const std::string source = area.Dir("source");
    const std::string target = c.target_dir_exists ? area.Dir("target") : area.root() + "/missing";
    area.Write(source, "FILE.ZIP", "new content");
    c.prepare(area, target);
    EXPECT_EQ(CopyFDatei(area.context(), "FILE.ZIP", source, "FILE.ZIP", target), kFailed) << c.what;
    EXPECT_EQ(area.log, ReplacedBoth("Problem bei Dateizugriff an Stelle CFD-2 !")) << c.what;
    EXPECT_EQ(*area.Read(source, "FILE.ZIP"), "new content");
    // Exactly one entry means that whatever the case put there is still there and nothing was
    // added beside it. The content is compared only if Read returns some, since a dangling link
    // has none to compare.
    if (c.target_dir_exists) {
      EXPECT_EQ(area.fs.ListNames(target).size(), 1u) << c.what;
      if (auto kept = area.Read(target, "FILE.ZIP")) {
        EXPECT_EQ(*kept, "keep") << c.what;
      }
    } else {
      EXPECT_FALSE(testing::EntryExists(target));
    }
    // Creating through the dangling link would bring this path into being, so its absence proves
    // the link was not followed.
    EXPECT_FALSE(testing::EntryExists(platform::JoinPath(area.root(), "nowhere"))) << c.what;
    if (auto victim = area.Read(area.root() + "/elsewhere", "victim")) {
      EXPECT_EQ(*victim, "keep") << c.what;
    }
  }
}

TEST(CopyFDatei, FailedCopyRemovesThePartialTarget) {
  struct Case {
    const char* what;
    // The hook fails the n-th operation of this kind on a path with this ending. The ending
    // separates the two syncs: "/target/FILE.ZIP" is the copy, "/target" the directory that holds
    // it.
    FsOp op;
    int n;
    std::string suffix;
  };
  const std::vector<Case> cases = {
      {"first write", FsOp::Write, 1, "/target/FILE.ZIP"},
      {"second write", FsOp::Write, 2, "/target/FILE.ZIP"},
      {"read", FsOp::Read, 1, "/source/FILE.ZIP"},
      {"sync of the copy", FsOp::Sync, 1, "/target/FILE.ZIP"},
      {"close of the copy", FsOp::Close, 1, "/target/FILE.ZIP"},
      {"sync of the directory", FsOp::Sync, 1, "/target"},
  };
  // Large enough that the copy needs more than one write; with a single write the "second write"
  // case would never fail and its EXPECT_THROW would not hold.
  const std::string content = Content((1u << 20) + 5);
  for (const Case& c : cases) {
    TestArea area;
    const std::string source = area.Dir("source");
    const std::string target = area.Dir("target");
    area.Write(source, "FILE.ZIP", content);
    area.fs.SetFaultHook(FailNth(c.n, ENOSPC, c.op, c.suffix));
    EXPECT_THROW(CopyFDatei(area.context(), "FILE.ZIP", source, "FILE.ZIP", target), IoError) << c.what;
    EXPECT_FALSE(area.Exists(target, "FILE.ZIP")) << c.what << ": no file of the wrong length stays";
    EXPECT_TRUE(*area.Read(source, "FILE.ZIP") == content) << c.what;
    EXPECT_TRUE(area.log.empty()) << c.what;
  }
}

// The clean-up goes through the file layer too, so its fault hook sees it.
TEST(CopyFDatei, PartialTargetIsRemovedThroughTheFileLayer) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.Write(source, "FILE.ZIP", "abc");
  std::vector<std::string> removed;
  area.fs.SetFaultHook([&](FsOp op, const std::string& path) {
    // Records removals and lets them through, while each write fails with ENOSPC. Returning 0
    // allows an operation; any other value is the error it fails with.
    if (op == FsOp::Remove) removed.push_back(path);
    return op == FsOp::Write ? ENOSPC : 0;
  });
  EXPECT_THROW(CopyFDatei(area.context(), "FILE.ZIP", source, "FILE.ZIP", target), IoError);
  // One entry in the list means the target was removed once, and nothing else, such as the source,
  // was touched.
  EXPECT_EQ(removed, std::vector<std::string>{platform::JoinPath(target, "FILE.ZIP")});
  EXPECT_FALSE(area.Exists(target, "FILE.ZIP"));
}

// Fails each file operation of a copy in turn: the copy is complete, reported,
// or raised with no target left behind.
TEST(CopyFDatei, EveryFailingOperationLeavesACompleteCopyOrNone) {
  const std::string content = Content(10000);
  int operations = 0;
  {
    // A trial run without faults counts the operations of one copy, which gives the loop below its
    // upper bound.
    TestArea area;
    const std::string source = area.Dir("source");
    const std::string target = area.Dir("target");
    area.Write(source, "FILE.ZIP", content);
    auto count = std::make_shared<int>(0);
    area.fs.SetFaultHook(testing::CountOperations(count));
    ASSERT_EQ(CopyFDatei(area.context(), "FILE.ZIP", source, "FILE.ZIP", target), kDone);
    operations = *count;
  }
  // Keeps the loop from passing without testing much: with a count of zero it would not run at
  // all.
  ASSERT_GT(operations, 3);
  for (int k = 1; k <= operations; ++k) {
    SCOPED_TRACE("failing operation " + std::to_string(k));
    TestArea area;
    const std::string source = area.Dir("source");
    const std::string target = area.Dir("target");
    area.Write(source, "FILE.ZIP", content);
    // No operation or path is named, so the k-th operation of whatever kind fails. Content and
    // steps match the trial run, so k from 1 to the count reaches each operation once.
    area.fs.SetFaultHook(FailNth(k, EIO));
    bool raised = false;
    catalog::Result result = kDone;
    try {
      result = CopyFDatei(area.context(), "FILE.ZIP", source, "FILE.ZIP", target);
    } catch (const IoError&) {
      raised = true;
    }
    const std::optional<std::string> copied = area.Read(target, "FILE.ZIP");
    // Three outcomes are told apart: kDone demands a full copy, a returned failure demands no
    // target, and a raised error allows a target only if it is complete.
    if (!raised && result == kDone) {
      EXPECT_TRUE(copied && *copied == content);
    } else if (!raised) {
      EXPECT_FALSE(copied);
    } else if (copied) {
      // Only a failure behind the finished copy (closing the source) leaves it.
      EXPECT_TRUE(*copied == content) << "a target of the wrong length stays";
    }
    EXPECT_TRUE(*area.Read(source, "FILE.ZIP") == content);
  }
}

// ---------------------------------------------------------------------------
// IsDir

TEST(IsDir, AnswersForDirectoriesFilesAndPatterns) {
  TestArea area;
  const std::string dir = area.Dir("area");
  area.Dir("area/sub");
  area.Write(dir, "FILE.ZIP", "x");
  struct Case {
    std::string path;
    bool result;
  };
  // The answer is whether something is there, not whether it is a directory. Wildcards must cover
  // the whole name: "FILE.Z?" fails on FILE.ZIP because '?' stands for one character and the P is
  // left over.
  const std::vector<Case> cases = {
      {dir, true},
      {dir + "/", true},                    // one trailing '/' is ignored
      {dir + "/sub", true},
      {dir + "/FILE.ZIP", true},            // a plain file passes too
      {dir + "/NONE.ZIP", false},
      {dir + "/missing/", false},
      {dir + "/*.ZIP", true},
      {dir + "/*.TXT", false},
      {dir + "/FILE.Z?P", true},
      {dir + "/FILE.Z?", false},
      {dir + "/s*", true},                  // a directory matches a pattern too
      {dir + "/*/", true},
      {area.root() + "/nowhere/*", false},
      {"/", false},                         // empty once the '/' is gone
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDir(area.fs, c.path), c.result) << "'" << c.path << "'";
}

// Both paths are empty after the trailing '/' is dropped, and must be answered without a single
// operation on the file layer.
TEST(IsDir, EmptyPathAsksNothing) {
  TestArea area;
  auto count = std::make_shared<int>(0);
  area.fs.SetFaultHook(testing::CountOperations(count));
  EXPECT_FALSE(IsDir(area.fs, ""));
  EXPECT_FALSE(IsDir(area.fs, "/"));
  EXPECT_EQ(*count, 0);
}

// With each operation failing, both the plain lookup and the wildcard search must answer false
// instead of raising.
TEST(IsDir, FailedSearchIsFalse) {
  TestArea area;
  const std::string dir = area.Dir("area");
  area.fs.SetFaultHook([](FsOp, const std::string&) { return EIO; });
  EXPECT_FALSE(IsDir(area.fs, dir));
  EXPECT_FALSE(IsDir(area.fs, dir + "/*"));
}

}  // namespace
}  // namespace dorventa::transfer
