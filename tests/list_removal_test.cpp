// The removal of a file's lines from FILES.BBS (DelFBBSDesc) and of its records
// from FILES.RDC (DelRDC) as a delete makes it: the new list is written into a
// hidden file of ours and put in place of the list; a leftover FILESNEW.BBS or
// FILESNEW.RDC beside it that may be the only copy of a list stops the delete.
// Each test runs on both lists.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "test_area.h"
#include "test_names.h"
#include "transfer/operations.h"

namespace dorventa::catalog {
namespace {

using platform::FsOp;
using platform::IoError;
using testing::CrLf;
using testing::FailNth;
using testing::MakeReadOnly;
using testing::RdcRecord;
using testing::TestArea;

struct ListCase {
  const char* what;
  const char* list;                  // the list's name
  const char* list_other_case;       // the same under another case
  const char* temporary;             // its temporary list
  const char* temporary_other_case;  // the same under another case
  std::string content;               // FILE.ZIP's lines or records among others
  std::string without;               // the content without them
  std::string stale;                 // a temporary list left behind by another run
  transfer::CatalogueFlags found;    // what a click finds for FILE.ZIP in this list
};

const ListCase kLists[] = {
    {"FILES.BBS", "FILES.BBS", "files.bbs", "FILESNEW.BBS", "filesnew.bbs",
     CrLf({"A", "FILE.ZIP     a", "   +b", "B"}), CrLf({"A", "B"}), "only copy\r\n",
     transfer::CatalogueFlags{true, false}},
    {"FILES.RDC", "FILES.RDC", "Files.Rdc", "FILESNEW.RDC", "filesnew.rdc",
     RdcRecord("A", 1) + RdcRecord("FILE.ZIP", 2) + RdcRecord("B", 3) + "frag",
     RdcRecord("A", 1) + RdcRecord("B", 3) + "frag", RdcRecord("ONLY.COPY", 9),
     transfer::CatalogueFlags{false, true}},
};

class ListRemovalTest : public ::testing::TestWithParam<ListCase> {
 protected:
  static std::vector<std::string> Names(TestArea& area, const std::string& dir) {
    return testing::SortedNames(area, dir);
  }
  // Deletes FILE.ZIP (made when it is not there) as a click that found it in the list.
  static transfer::DeleteResult Remove(TestArea& area, const ListCase& c, const std::string& dir) {
    if (!area.Exists(dir, "FILE.ZIP")) area.Write(dir, "FILE.ZIP", "data");
    transfer::DeleteRequest request;
    request.name = "FILE.ZIP";
    request.dir = dir;
    request.prefix = area.settings.GetContinuationPrefix();
    request.found = c.found;
    return transfer::DeleteFile(area.fs, area.settings, request);
  }
};

// Where the list cannot be opened, nothing changes and the pane says why.
TEST_P(ListRemovalTest, RefusedWhenTheListCannotBeOpened) {
  const ListCase& c = GetParam();
  TestArea area;
  const std::string missing = area.Dir("missing");
  const std::string read_only = area.Dir("read_only");
  const std::string directory = area.Dir("directory");
  MakeReadOnly(area.Write(read_only, c.list, c.content));
  area.Dir(std::string("directory/") + c.list);
  for (const std::string& dir : {missing, read_only, directory}) {
    SCOPED_TRACE(dir);
    const transfer::DeleteResult result = Remove(area, c, dir);
    EXPECT_EQ(result.outcome, transfer::DeleteOutcome::kRefused);
    EXPECT_EQ(result.pane.lines.size(), 1u);
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0].path, platform::JoinPath(dir, c.list));
    EXPECT_TRUE(area.Exists(dir, "FILE.ZIP"));
    EXPECT_FALSE(area.Exists(dir, c.temporary));
  }
  EXPECT_EQ(area.Read(read_only, c.list), c.content);
  EXPECT_FALSE(area.Exists(missing, c.list));
}

// Leftover temporary lists that may be the only copy of a list, or that cannot
// be told: each stops the delete and leaves the directory as it was.
struct Obstacle {
  const char* what;
  void (*prepare)(TestArea& area, const std::string& dir, const ListCase& c);
};

const Obstacle kObstacles[] = {
    {"a non-empty temporary list is never replaced",
     [](TestArea& area, const std::string& dir, const ListCase& c) {
       area.Write(dir, c.temporary, c.stale);
     }},
    {"a non-empty temporary list under another case",
     [](TestArea& area, const std::string& dir, const ListCase& c) {
       area.Write(dir, c.temporary_other_case, c.stale);
     }},
    {"a read-only empty temporary list",
     [](TestArea& area, const std::string& dir, const ListCase& c) {
       MakeReadOnly(area.Write(dir, c.temporary, ""));
     }},
    {"a directory in place of the temporary list",
     [](TestArea& area, const std::string&, const ListCase& c) {
       area.Dir(std::string("area/") + c.temporary);
     }},
    {"a link to an existing file",
     [](TestArea& area, const std::string& dir, const ListCase& c) {
       const std::string victim = area.Write(area.Dir("elsewhere"), "victim", "");
       ASSERT_EQ(::symlink(victim.c_str(), platform::JoinPath(dir, c.temporary).c_str()), 0);
     }},
    {"a dangling link",
     [](TestArea& area, const std::string& dir, const ListCase& c) {
       const std::string nowhere = platform::JoinPath(area.root(), "nowhere");
       ASSERT_EQ(::symlink(nowhere.c_str(), platform::JoinPath(dir, c.temporary).c_str()), 0);
     }},
};

TEST_P(ListRemovalTest, RefusedBesideALeftoverTemporaryList) {
  const ListCase& c = GetParam();
  for (const Obstacle& obstacle : kObstacles) {
    SCOPED_TRACE(obstacle.what);
    TestArea area;
    const std::string dir = area.Dir("area");
    area.Write(dir, c.list, c.content);
    obstacle.prepare(area, dir, c);
    area.Write(dir, "FILE.ZIP", "data");
    const std::vector<std::string> names_before = Names(area, dir);

    const transfer::DeleteResult result = Remove(area, c, dir);
    EXPECT_FALSE(result.ok());
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(area.Read(dir, c.list), c.content);
    EXPECT_EQ(Names(area, dir), names_before);
    for (const char* name : {c.temporary, c.temporary_other_case}) {
      if (const std::optional<std::string> stale = area.Read(dir, name); stale && !stale->empty()) {
        EXPECT_EQ(*stale, c.stale) << name;
      }
    }
    if (area.Exists(area.Dir("elsewhere"), "victim")) {
      EXPECT_EQ(area.Read(area.Dir("elsewhere"), "victim"), "");
    }
    EXPECT_FALSE(area.Exists(area.root(), "nowhere"));
  }
}

TEST_P(ListRemovalTest, TakesOverAnEmptyStaleTemporaryList) {
  const ListCase& c = GetParam();
  TestArea area;
  const std::string dir = area.Dir("area");
  area.Write(dir, c.list, c.content);
  area.Write(dir, c.temporary, "");
  EXPECT_TRUE(Remove(area, c, dir).ok());
  EXPECT_EQ(area.Read(dir, c.list), c.without);
  EXPECT_FALSE(area.Exists(dir, c.temporary));
  EXPECT_FALSE(area.Exists(dir, "FILE.ZIP"));
}

// The list found under another case keeps that name; where both are there, the
// exact name is the one rewritten.
TEST_P(ListRemovalTest, RewrittenListKeepsTheNameItWasFoundUnder) {
  const ListCase& c = GetParam();
  TestArea area;
  const std::string alone = area.Dir("alone");
  area.Write(alone, c.list_other_case, c.content);
  ASSERT_TRUE(Remove(area, c, alone).ok());
  EXPECT_EQ(area.fs.ListNames(alone), std::vector<std::string>{c.list_other_case});
  EXPECT_EQ(area.Read(alone, c.list_other_case), c.without);

  const std::string both = area.Dir("both");
  area.Write(both, c.list_other_case, c.content);
  area.Write(both, c.list, c.content);
  ASSERT_TRUE(Remove(area, c, both).ok());
  EXPECT_EQ(area.Read(both, c.list), c.without);
  EXPECT_EQ(area.Read(both, c.list_other_case), c.content);
}

// Fails each file operation of a delete in turn: whatever fails, the list is
// whole, old with the file still there or new with the file gone, and no
// temporary list stays behind.
TEST_P(ListRemovalTest, EveryFailingOperationLeavesACompleteList) {
  const ListCase& c = GetParam();
  int operations = 0;
  {
    TestArea area;
    const std::string dir = area.Dir("area");
    area.Write(dir, c.list, c.content);
    area.Write(dir, "FILE.ZIP", "data");
    auto count = std::make_shared<int>(0);
    area.fs.SetFaultHook(testing::CountOperations(count));
    ASSERT_TRUE(Remove(area, c, dir).ok());
    operations = *count;
  }
  ASSERT_GT(operations, 5);
  for (int k = 1; k <= operations; ++k) {
    SCOPED_TRACE("failing operation " + std::to_string(k));
    TestArea area;
    const std::string dir = area.Dir("area");
    area.Write(dir, c.list, c.content);
    area.Write(dir, "FILE.ZIP", "data");
    area.fs.SetFaultHook(FailNth(k, EIO));
    bool done = false;
    try {
      done = Remove(area, c, dir).ok();
    } catch (const IoError&) {
    }
    area.fs.SetFaultHook(nullptr);
    EXPECT_EQ(area.Read(dir, c.list).value_or("<missing>"), done ? c.without : c.content);
    EXPECT_EQ(area.Exists(dir, "FILE.ZIP"), !done);
    EXPECT_FALSE(area.Exists(dir, c.temporary));
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, ListRemovalTest, ::testing::ValuesIn(kLists),
                         testing::NamedBy(&ListCase::what));

}  // namespace
}  // namespace dorventa::catalog
