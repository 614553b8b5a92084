// The removal of a file's lines from FILES.BBS (DelFBBSDesc) and of its records
// from FILES.RDC (DelRDC): both write the new list into FILESNEW.BBS or
// FILESNEW.RDC and copy it back, and they fail alike. Each test runs on both
// lists.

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

namespace dorventa::catalog {
namespace {

using platform::FsOp;
using platform::IoError;
using testing::CrLf;
using testing::FailNth;
using testing::MakeReadOnly;
using testing::RdcRecord;
using testing::ReplacedBoth;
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
  const char* cannot_open;           // the line when the list cannot be opened
  const char* cannot_create;         // the line when the temporary list cannot be made
  Result (*remove)(const Context& context, std::string_view name, std::string_view dir);
};

const ListCase kLists[] = {
    {"FILES.BBS", "FILES.BBS", "files.bbs", "FILESNEW.BBS", "filesnew.bbs",
     CrLf({"A", "FILE.ZIP     a", "   +b", "B"}), CrLf({"A", "B"}), "only copy\r\n",
     "Problem bei Dateizugriff an Stelle DFB-1 !", "Problem bei Dateizugriff an Stelle DFB-2 !",
     &DelFBBSDesc},
    {"FILES.RDC", "FILES.RDC", "Files.Rdc", "FILESNEW.RDC", "filesnew.rdc",
     RdcRecord("A", 1) + RdcRecord("FILE.ZIP", 2) + RdcRecord("B", 3) + "frag",
     RdcRecord("A", 1) + RdcRecord("B", 3) + "frag", RdcRecord("ONLY.COPY", 9),
     "Problem bei Dateizugriff an Stelle DRDC-1 !", "Problem bei Dateizugriff an Stelle DRDC-2 !",
     &DelRDC},
};

class ListRemovalTest : public ::testing::TestWithParam<ListCase> {
 protected:
  // The directory's names, sorted.
  static std::vector<std::string> Names(TestArea& area, const std::string& dir) {
    std::vector<std::string> names = area.fs.ListNames(dir);
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Where the list cannot be opened, nothing is written and both panes say so.
TEST_P(ListRemovalTest, ReportsWhenTheListCannotBeOpened) {
  const ListCase& c = GetParam();
  TestArea area;
  const std::string missing = area.Dir("missing");
  const std::string read_only = area.Dir("read_only");
  const std::string directory = area.Dir("directory");
  MakeReadOnly(area.Write(read_only, c.list, c.content));
  area.Dir(std::string("directory/") + c.list);
  for (const std::string& dir : {missing, read_only, directory}) {
    SCOPED_TRACE(dir);
    area.upper.Append("old upper");
    area.lower.Append("old lower");
    area.log.clear();
    EXPECT_EQ(c.remove(area.context(), "FILE.ZIP", dir), kFailed);
    EXPECT_EQ(area.log, ReplacedBoth(c.cannot_open));
    EXPECT_EQ(area.upper.lines(), std::vector<std::string>{c.cannot_open});
    EXPECT_EQ(area.lower.lines(), std::vector<std::string>{c.cannot_open});
    EXPECT_FALSE(area.Exists(dir, c.temporary));
  }
  EXPECT_EQ(area.Read(read_only, c.list), c.content);
  EXPECT_FALSE(area.Exists(missing, c.list));
}

// Ways in which the temporary list cannot be made; each leaves the directory as
// it was.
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

TEST_P(ListRemovalTest, ReportsWhenTheTemporaryListCannotBeMade) {
  const ListCase& c = GetParam();
  for (const Obstacle& obstacle : kObstacles) {
    SCOPED_TRACE(obstacle.what);
    TestArea area;
    const std::string dir = area.Dir("area");
    area.Write(dir, c.list, c.content);
    obstacle.prepare(area, dir, c);
    const std::vector<std::string> names_before = Names(area, dir);

    EXPECT_EQ(c.remove(area.context(), "FILE.ZIP", dir), kFailed);
    EXPECT_EQ(area.log, ReplacedBoth(c.cannot_create));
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
  EXPECT_EQ(c.remove(area.context(), "FILE.ZIP", dir), kDone);
  EXPECT_EQ(area.Read(dir, c.list), c.without);
  EXPECT_FALSE(area.Exists(dir, c.temporary));
  EXPECT_TRUE(area.log.empty());
}

// The list found under another case keeps that name; where both are there, the
// exact name is the one rewritten.
TEST_P(ListRemovalTest, RewrittenListKeepsTheNameItWasFoundUnder) {
  const ListCase& c = GetParam();
  TestArea area;
  const std::string alone = area.Dir("alone");
  area.Write(alone, c.list_other_case, c.content);
  ASSERT_EQ(c.remove(area.context(), "FILE.ZIP", alone), kDone);
  EXPECT_EQ(area.fs.ListNames(alone), std::vector<std::string>{c.list_other_case});
  EXPECT_EQ(area.Read(alone, c.list_other_case), c.without);

  const std::string both = area.Dir("both");
  area.Write(both, c.list_other_case, c.content);
  area.Write(both, c.list, c.content);
  ASSERT_EQ(c.remove(area.context(), "FILE.ZIP", both), kDone);
  EXPECT_EQ(area.Read(both, c.list), c.without);
  EXPECT_EQ(area.Read(both, c.list_other_case), c.content);
}

// The copy back into the list fails: the list is emptied, the whole new content
// is in the temporary list, and the next removal leaves that alone.
TEST_P(ListRemovalTest, FailedCopyBackLeavesTheCompleteListInTheTemporaryList) {
  const ListCase& c = GetParam();
  TestArea area;
  const std::string dir = area.Dir("area");
  area.Write(dir, c.list, c.content);
  area.fs.SetFaultHook(FailNth(1, ENOSPC, FsOp::Write, std::string("/") + c.list));
  EXPECT_THROW(c.remove(area.context(), "FILE.ZIP", dir), IoError);
  EXPECT_EQ(area.Read(dir, c.temporary), c.without);
  EXPECT_EQ(area.Read(dir, c.list), "") << "emptied before the copy back";

  area.fs.SetFaultHook(nullptr);
  area.log.clear();
  EXPECT_EQ(c.remove(area.context(), "FILE.ZIP", dir), kFailed);
  EXPECT_EQ(area.log, ReplacedBoth(c.cannot_create));
  EXPECT_EQ(area.Read(dir, c.temporary), c.without);
}

// Fails each file operation of a removal in turn: whatever fails, the complete
// content is in the list (old or new) or in the temporary list, and a
// temporary list that stays behind is always complete.
TEST_P(ListRemovalTest, EveryFailingOperationLeavesACompleteList) {
  const ListCase& c = GetParam();
  int operations = 0;
  {
    TestArea area;
    const std::string dir = area.Dir("area");
    area.Write(dir, c.list, c.content);
    auto count = std::make_shared<int>(0);
    area.fs.SetFaultHook(testing::CountOperations(count));
    ASSERT_EQ(c.remove(area.context(), "FILE.ZIP", dir), kDone);
    operations = *count;
  }
  ASSERT_GT(operations, 5);
  bool saw_only_temporary = false;
  for (int k = 1; k <= operations; ++k) {
    SCOPED_TRACE("failing operation " + std::to_string(k));
    TestArea area;
    const std::string dir = area.Dir("area");
    area.Write(dir, c.list, c.content);
    area.fs.SetFaultHook(FailNth(k, EIO));
    bool raised = false;
    Result result = kDone;
    try {
      result = c.remove(area.context(), "FILE.ZIP", dir);
    } catch (const IoError&) {
      raised = true;
    }
    const std::string list = area.Read(dir, c.list).value_or("<missing>");
    const std::optional<std::string> temporary = area.Read(dir, c.temporary);
    if (temporary) {
      EXPECT_EQ(*temporary, c.without);
    }
    if (!raised && result == kDone) {
      EXPECT_EQ(list, c.without);
      EXPECT_FALSE(temporary);
    } else if (!raised) {
      EXPECT_EQ(list, c.content);
      EXPECT_FALSE(temporary);
    } else if (list != c.content && list != c.without) {
      EXPECT_TRUE(temporary) << "the list is '" << list << "' and no copy is left";
      saw_only_temporary = true;
    }
  }
  EXPECT_TRUE(saw_only_temporary) << "no failure reached the copy back";
}

INSTANTIATE_TEST_SUITE_P(Lists, ListRemovalTest, ::testing::ValuesIn(kLists),
                         testing::NamedBy(&ListCase::what));

// RemoveFBBSEntry, under DelFBBSDesc, tells the two failures apart.
TEST(RemoveFBBSEntry, NamesWhatItCouldNotOpenOrMake) {
  const ListCase& c = kLists[0];
  TestArea area;
  const std::string missing = area.Dir("missing");
  const std::string read_only = area.Dir("read_only");
  const std::string directory = area.Dir("directory");
  MakeReadOnly(area.Write(read_only, c.list, c.content));
  area.Dir(std::string("directory/") + c.list);
  for (const std::string& dir : {missing, read_only, directory}) {
    EXPECT_EQ(RemoveFBBSEntry(area.fs, dir, "FILE.ZIP", "   +"), RemovalOutcome::kNoList) << dir;
    EXPECT_FALSE(area.Exists(dir, c.temporary)) << dir;
  }
  EXPECT_EQ(area.Read(read_only, c.list), c.content);

  for (const Obstacle& obstacle : kObstacles) {
    TestArea other;
    const std::string dir = other.Dir("area");
    other.Write(dir, c.list, c.content);
    obstacle.prepare(other, dir, c);
    EXPECT_EQ(RemoveFBBSEntry(other.fs, dir, "FILE.ZIP", "   +"), RemovalOutcome::kNoTemporaryList)
        << obstacle.what;
    EXPECT_EQ(other.Read(dir, c.list), c.content) << obstacle.what;
  }
}

}  // namespace
}  // namespace dorventa::catalog
