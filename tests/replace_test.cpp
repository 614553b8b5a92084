// Atomic catalogue replacement: the catalogue is the whole old or the whole new
// list at every moment, keeps its mode, and is rewritten in place where a rename
// would change what the area relies on.

#include "catalog/replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <string>

#include "platform/buffered.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "test_area.h"

namespace dorventa::testing {
namespace {

const std::string kOld = CrLf({"OLD.ZIP      old list", "   +old continued"});
const std::string kNew = CrLf({"NEW.ZIP      new list"});

bool Replace(TestArea& area, const std::string& dir, const std::string& path,
             const std::string& content, bool* replaced = nullptr) {
  return catalog::ReplaceCatalogue(
      area.fs, dir, path, "FILESNEW.BBS",
      [&](platform::BufferedWriter& out) {
        out.Write(content);
        return true;
      },
      replaced);
}

// Names in the directory other than the catalogue.
std::vector<std::string> Others(TestArea& area, const std::string& dir, const std::string& keep) {
  std::vector<std::string> names;
  for (const std::string& n : area.fs.ListNames(dir)) {
    if (n != keep) names.push_back(n);
  }
  return names;
}

TEST(ReplaceCatalogue, ReplacesByRenameAndKeepsTheMode) {
  TestArea area;
  const std::string dir = area.Dir("a");
  const std::string path = area.WriteFilesBbs(dir, kOld);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  EXPECT_TRUE(Replace(area, dir, path, kNew));
  EXPECT_EQ(ReadBytes(path), kNew);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file took its place
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_TRUE(Others(area, dir, "FILES.BBS").empty());
}

TEST(ReplaceCatalogue, CreatesAMissingCatalogue) {
  TestArea area;
  const std::string dir = area.Dir("a");
  const std::string path = platform::JoinPath(dir, "FILES.BBS");
  EXPECT_TRUE(Replace(area, dir, path, kNew));
  EXPECT_EQ(ReadBytes(path), kNew);
}

TEST(ReplaceCatalogue, NothingToChangeLeavesItAlone) {
  TestArea area;
  const std::string dir = area.Dir("a");
  const std::string path = area.WriteFilesBbs(dir, kOld);
  EXPECT_FALSE(catalog::ReplaceCatalogue(area.fs, dir, path, "FILESNEW.BBS",
                                         [](platform::BufferedWriter& out) {
                                           out.Write("partial");
                                           return false;
                                         }));
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_TRUE(Others(area, dir, "FILES.BBS").empty());
}

TEST(ReplaceCatalogue, SymbolicLinkAndHardLinkAreRewrittenInPlace) {
  TestArea area;
  const std::string dir = area.Dir("a");
  // A link is written through only to a file of the area's owner in the area.
  const std::string elsewhere = area.Dir("a/shared");
  const std::string target = area.Write(elsewhere, "LIST.BBS", kOld);
  const std::string link = platform::JoinPath(dir, "FILES.BBS");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_TRUE(Replace(area, dir, link, kNew));
  EXPECT_EQ(ReadBytes(target), kNew);
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  const std::string dir2 = area.Dir("b");
  const std::string hard = platform::JoinPath(dir2, "FILES.BBS");
  ASSERT_EQ(::link(target.c_str(), hard.c_str()), 0);
  EXPECT_TRUE(Replace(area, dir2, hard, kOld));
  EXPECT_EQ(ReadBytes(target), kOld);  // both names still share the list
  EXPECT_TRUE(Others(area, dir2, "FILES.BBS").empty());
}

// A link out of the area could make the command write any file of the
// machine: it is refused, and neither the link nor its target changes.
TEST(ReplaceCatalogue, LinkOutOfTheAreaIsRefusedBeforeWriting) {
  TestArea area;
  const std::string dir = area.Dir("a");
  const std::string outside = area.Dir("outside");
  const std::string target = area.Write(outside, "LIST.BBS", kOld);
  for (const std::string& link_target : {target, std::string("../outside/LIST.BBS")}) {
    SCOPED_TRACE(link_target);
    const std::string link = platform::JoinPath(dir, "FILES.BBS");
    ASSERT_EQ(::symlink(link_target.c_str(), link.c_str()), 0);
    try {
      Replace(area, dir, link, kNew);
      ADD_FAILURE() << "written through a link out of the area";
    } catch (const platform::IoError& e) {
      EXPECT_EQ(e.error_number(), ELOOP);
    }
    EXPECT_EQ(ReadBytes(target), kOld);
    EXPECT_EQ(Others(area, dir, "FILES.BBS"), std::vector<std::string>{});
    ASSERT_EQ(::unlink(link.c_str()), 0);
  }
}

TEST(ReplaceCatalogue, RefusesReadOnlyAndDirectoryBeforeWriting) {
  TestArea area;
  const std::string dir = area.Dir("a");
  const std::string path = area.WriteFilesBbs(dir, kOld);
  MakeReadOnly(path);
  try {
    Replace(area, dir, path, kNew);
    FAIL() << "a read-only catalogue was replaced";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.error_number(), EACCES);
  }
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_TRUE(Others(area, dir, "FILES.BBS").empty());

  const std::string dir2 = area.Dir("b");
  area.Dir("b/FILES.BBS");
  EXPECT_THROW(Replace(area, dir2, platform::JoinPath(dir2, "FILES.BBS"), kNew), platform::IoError);
}

// Every operation of a replacement fails once, in turn: the catalogue is then
// the whole old or the whole new list, and no temporary file of ours stays.
TEST(ReplaceCatalogue, EveryFaultLeavesOldOrNewAndNoTemporary) {
  int operations = 0;
  {
    TestArea area;
    const std::string dir = area.Dir("a");
    const std::string path = area.WriteFilesBbs(dir, kOld);
    auto count = std::make_shared<int>(0);
    area.fs.SetFaultHook(CountOperations(count));
    Replace(area, dir, path, kNew);
    operations = *count;
  }
  ASSERT_GE(operations, 5);
  for (int error : {EIO, ENOSPC}) {
    for (int k = 1; k <= operations; ++k) {
      TestArea area;
      const std::string dir = area.Dir("a");
      const std::string path = area.WriteFilesBbs(dir, kOld);
      area.fs.SetFaultHook(FailNth(k, error));
      bool replaced = false;
      bool failed = false;
      try {
        Replace(area, dir, path, kNew, &replaced);
      } catch (const platform::IoError&) {
        failed = true;
      }
      area.fs.SetFaultHook(nullptr);
      const std::optional<std::string> now = ReadBytes(path);
      if (failed && !replaced) {
        EXPECT_EQ(now, kOld) << "k=" << k;
      } else {
        EXPECT_EQ(now, kNew) << "k=" << k;
      }
      EXPECT_TRUE(Others(area, dir, "FILES.BBS").empty()) << "k=" << k;
    }
  }
}

TEST(CreateOwnTemporary, HiddenNameOfOursCreatedExclusively) {
  TestArea area;
  const std::string dir = area.Dir("a");
  platform::File a = catalog::CreateOwnTemporary(area.fs, dir, "FILES.BBS");
  platform::File b = catalog::CreateOwnTemporary(area.fs, dir, "FILES.BBS");
  // The process's id, then six random letters and digits.
  const std::string prefix =
      platform::JoinPath(dir, ".dorventa-FILES.BBS." + std::to_string(::getpid()) + "-");
  for (const platform::File* f : {&a, &b}) {
    ASSERT_EQ(f->path().size(), prefix.size() + 6);
    EXPECT_EQ(f->path().substr(0, prefix.size()), prefix);
    EXPECT_FALSE(catalog::OwnTemporaryOwnerGone(f->path().substr(f->path().rfind('/') + 1)))
        << f->path();
  }
  EXPECT_NE(a.path(), b.path());
}

// Whose a hidden name is: only a name with the id of a process that is gone
// says that nobody uses the file any more.
TEST(CreateOwnTemporary, TheNameTellsWhetherItsProcessIsGone) {
  std::ifstream pid_max_file("/proc/sys/kernel/pid_max");
  long pid_max = 0;
  ASSERT_TRUE(pid_max_file >> pid_max);
  const std::string gone = std::to_string(pid_max + 1);
  const std::string running = std::to_string(::getpid());
  const struct {
    std::string name;
    bool owner_gone;
  } cases[] = {
      {".dorventa-copy." + gone + "-Ab3xQz", true},
      {".dorventa-FILES.BBS.old." + gone + "-Ab3xQz", true},
      {".dorventa-copy." + running + "-Ab3xQz", false},
      {".dorventa-copy.1-Ab3xQz", false},  // init: runs, under another user when not root
      {".dorventa-copy.Ab3xQz", false},    // an older program's name
      {".dorventa-copy." + gone + "-Ab3xQ", false},
      {".dorventa-copy." + gone + "Ab3xQz", false},
      {".dorventa-copy.-Ab3xQz", false},
      {".dorventa-copy.0-Ab3xQz", false},
      {".dorventa-copy.12a4-Ab3xQz", false},
      {".dorventa-copy.99999999999-Ab3xQz", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(catalog::OwnTemporaryOwnerGone(c.name), c.owner_gone) << c.name;
}

}  // namespace
}  // namespace dorventa::testing
