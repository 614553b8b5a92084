#include "transfer/file_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/messages.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "test_area.h"
#include "test_names.h"
#include "transfer/operations.h"

namespace dorventa::transfer {
namespace {

using platform::FsOp;
using platform::IoError;
using testing::FailNth;
using testing::MakeReadOnly;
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

// A copy of FILE.ZIP from `source` to `target` without entries: the live copy
// of a file's bytes, TransferBatch::CopyFDatei.
TransferResult CopyAlone(TestArea& area, const std::string& source, const std::string& target) {
  TransferRequest request;
  request.name = "FILE.ZIP";
  request.source_dir = source;
  request.target_dir = target;
  request.found = CatalogueFlags{false, false};
  return TransferFile(area.fs, area.settings, request);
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
  EXPECT_TRUE(CopyAlone(area, source, target).ok());
  const std::optional<std::string> copied = area.Read(target, "FILE.ZIP");
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->size(), size);
  EXPECT_TRUE(*copied == content);
  EXPECT_TRUE(*area.Read(source, "FILE.ZIP") == content) << "the source stays";
  EXPECT_EQ(area.fs.ListNames(target), std::vector<std::string>{"FILE.ZIP"});
}

INSTANTIATE_TEST_SUITE_P(Sizes, CopySizeTest,
                         ::testing::Values(0u, 1u, 4095u, 4096u, 4097u, 8192u, 3u * 4096u,
                                           (1u << 20) + 123u, 5u * (1u << 20)),
                         testing::NamedBy([](std::size_t size) {
                           return std::to_string(size) + " bytes";
                         }));

TEST(CopyFDatei, ReportsCfd1WhenTheSourceCannotBeOpened) {
  struct Case {
    const char* what;
    void (*prepare)(TestArea& area, const std::string& source);
  };
  const Case cases[] = {
      {"missing source", [](TestArea&, const std::string&) {}},
      {"directory in place of the source",
       [](TestArea& area, const std::string&) { area.Dir("source/FILE.ZIP"); }},
  };
  for (const Case& c : cases) {
    TestArea area;
    const std::string source = area.Dir("source");
    const std::string target = area.Dir("target");
    c.prepare(area, source);
    const TransferResult result = CopyAlone(area, source, target);
    EXPECT_EQ(result.outcome, TransferOutcome::kCopyFailed) << c.what;
    const std::vector<std::string> cfd1{
        catalog::messages::FileAccessProblem(catalog::messages::Location::CFD1)};
    EXPECT_EQ(result.upper.lines, cfd1) << c.what;
    EXPECT_EQ(result.lower.lines, cfd1) << c.what;
    EXPECT_TRUE(area.fs.ListNames(target).empty()) << c.what << ": no target is created";
  }
}

// What stands under the name in the target: a writable file keeps its line,
// anything else is CFD-2; the target stays as it was.
TEST(CopyFDatei, ReportsCfd2WhenTheTargetCannotBeCreated) {
  const std::string cfd2 = catalog::messages::FileAccessProblem(catalog::messages::Location::CFD2);
  const std::string exists(catalog::messages::kTargetExists);
  struct Case {
    const char* what;
    void (*prepare)(TestArea& area, const std::string& target);
    bool target_dir_exists;
    std::string line;
  };
  const Case cases[] = {
      {"missing target directory", [](TestArea&, const std::string&) {}, false, cfd2},
      {"existing file",
       [](TestArea& area, const std::string& target) { area.Write(target, "FILE.ZIP", "keep"); },
       true, exists},
      {"existing read-only file",
       [](TestArea& area, const std::string& target) {
         MakeReadOnly(area.Write(target, "FILE.ZIP", "keep"));
       },
       true, cfd2},
      {"link to a file in place of the target",
       [](TestArea& area, const std::string& target) {
         std::string victim = area.Write(area.Dir("elsewhere"), "victim", "keep");
         ASSERT_EQ(::symlink(victim.c_str(), platform::JoinPath(target, "FILE.ZIP").c_str()), 0);
       },
       true, exists},
      {"dangling link in place of the target",
       [](TestArea& area, const std::string& target) {
         std::string nowhere = platform::JoinPath(area.root(), "nowhere");
         ASSERT_EQ(::symlink(nowhere.c_str(), platform::JoinPath(target, "FILE.ZIP").c_str()), 0);
       },
       true, cfd2},
  };
  for (const Case& c : cases) {
    TestArea area;
    const std::string source = area.Dir("source");
    const std::string target = c.target_dir_exists ? area.Dir("target") : area.root() + "/missing";
    area.Write(source, "FILE.ZIP", "new content");
    c.prepare(area, target);
    const TransferResult result = CopyAlone(area, source, target);
    EXPECT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(result.upper.lines, std::vector<std::string>{c.line}) << c.what;
    EXPECT_EQ(*area.Read(source, "FILE.ZIP"), "new content");
    if (c.target_dir_exists) {
      EXPECT_EQ(area.fs.ListNames(target).size(), 1u) << c.what;
      if (auto kept = area.Read(target, "FILE.ZIP")) {
        EXPECT_EQ(*kept, "keep") << c.what;
      }
    } else {
      EXPECT_FALSE(testing::EntryExists(target));
    }
    EXPECT_FALSE(testing::EntryExists(platform::JoinPath(area.root(), "nowhere"))) << c.what;
    if (auto victim = area.Read(area.root() + "/elsewhere", "victim")) {
      EXPECT_EQ(*victim, "keep") << c.what;
    }
  }
}

// A fault hook that fails the n-th operation of kind `op` on a path that
// holds `part`.
platform::FileSystem::FaultHook FailNthWithin(int n, FsOp op, std::string part) {
  auto seen = std::make_shared<int>(0);
  return [=](FsOp at, const std::string& path) {
    if (at != op || path.find(part) == std::string::npos) return 0;
    return ++*seen == n ? ENOSPC : 0;
  };
}

TEST(CopyFDatei, FailedCopyRaisesAndLeavesNoPartialFile) {
  struct Case {
    const char* what;
    FsOp op;
    int n;
    std::string part;
  };
  const std::vector<Case> cases = {
      {"first write", FsOp::Write, 1, "/target/.dorventa-"},
      {"second write", FsOp::Write, 2, "/target/.dorventa-"},
      {"read", FsOp::Read, 1, "/source/FILE.ZIP"},
  };
  const std::string content = Content((1u << 20) + 5);
  for (const Case& c : cases) {
    TestArea area;
    const std::string source = area.Dir("source");
    const std::string target = area.Dir("target");
    area.Write(source, "FILE.ZIP", content);
    area.fs.SetFaultHook(FailNthWithin(c.n, c.op, c.part));
    EXPECT_THROW(CopyAlone(area, source, target), IoError) << c.what;
    area.fs.SetFaultHook(nullptr);
    EXPECT_TRUE(area.fs.ListNames(target).empty())
        << c.what << ": no file of the wrong length stays";
    EXPECT_TRUE(*area.Read(source, "FILE.ZIP") == content) << c.what;
  }
}

// The clean-up goes through the file layer too, so its fault hook sees it.
TEST(CopyFDatei, PartialCopyIsRemovedThroughTheFileLayer) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.Write(source, "FILE.ZIP", "abc");
  std::vector<std::string> removed;
  area.fs.SetFaultHook([&](FsOp op, const std::string& path) {
    if (op == FsOp::Remove) removed.push_back(path);
    return op == FsOp::Write && path.find("/target/.dorventa-") != std::string::npos ? ENOSPC : 0;
  });
  EXPECT_THROW(CopyAlone(area, source, target), IoError);
  area.fs.SetFaultHook(nullptr);
  ASSERT_FALSE(removed.empty());
  for (const std::string& path : removed) {
    EXPECT_EQ(path.rfind(platform::JoinPath(target, ".dorventa-"), 0), 0u) << path;
  }
  EXPECT_TRUE(area.fs.ListNames(target).empty());
}

// Fails each file operation of a copy in turn: the copy is complete, or
// refused or raised with no copy under the file's name.
TEST(CopyFDatei, EveryFailingOperationLeavesACompleteCopyOrNone) {
  const std::string content = Content(10000);
  int operations = 0;
  {
    TestArea area;
    const std::string source = area.Dir("source");
    const std::string target = area.Dir("target");
    area.Write(source, "FILE.ZIP", content);
    auto count = std::make_shared<int>(0);
    area.fs.SetFaultHook(testing::CountOperations(count));
    ASSERT_TRUE(CopyAlone(area, source, target).ok());
    operations = *count;
  }
  ASSERT_GT(operations, 3);
  for (int k = 1; k <= operations; ++k) {
    SCOPED_TRACE("failing operation " + std::to_string(k));
    TestArea area;
    const std::string source = area.Dir("source");
    const std::string target = area.Dir("target");
    area.Write(source, "FILE.ZIP", content);
    area.fs.SetFaultHook(FailNth(k, EIO));
    bool done = false;
    try {
      done = CopyAlone(area, source, target).ok();
    } catch (const IoError&) {
    }
    area.fs.SetFaultHook(nullptr);
    const std::optional<std::string> copied = area.Read(target, "FILE.ZIP");
    if (done) {
      EXPECT_TRUE(copied && *copied == content);
    } else {
      EXPECT_FALSE(copied);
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
  const std::vector<Case> cases = {
      {dir, true},
      {dir + "/", true},  // one trailing '/' is ignored
      {dir + "/sub", true},
      {dir + "/FILE.ZIP", true},  // a plain file passes too
      {dir + "/NONE.ZIP", false},
      {dir + "/missing/", false},
      {dir + "/*.ZIP", true},
      {dir + "/*.TXT", false},
      {dir + "/FILE.Z?P", true},
      {dir + "/FILE.Z?", false},
      {dir + "/s*", true},  // a directory matches a pattern too
      {dir + "/*/", true},
      {area.root() + "/nowhere/*", false},
      {"/", false},  // empty once the '/' is gone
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
