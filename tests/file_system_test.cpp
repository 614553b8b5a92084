/*
 * Runs the file layer against real files in a test area of its own and looks at the outcome by
 * other routes, such as test helpers or plain system calls, so that the layer does not vouch for
 * itself. Refusals come back in two shapes: an error number in a result, or a raised IoError that
 * carries operation, path and number. A fault hook, asked with the operation and its path, makes a
 * chosen operation fail by returning an error number; 0 lets it through. Some tests drive the
 * in-memory layer through the same base class, and the later ones share one fixture with an entry
 * of each kind. The buffered streams, path joining, catalogue lookup and error texts built around
 * the layer are tested here as well.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalog/catalogue_names.h"
#include "platform/buffered.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "support/memory_file_system.h"
#include "support/plain_controls.h"
#include "support/scoped_env.h"
#include "test_area.h"

namespace dorventa::platform {
namespace {

using testing::EntryExists;
using testing::MakeReadOnly;
using testing::ReadBytes;
using testing::TestArea;

// The read-only rule must hold even where the kernel would allow everything.
TEST(FileSystem, ReadOnlyFileIsRefusedForOpenReplaceAndRemove) {
  TestArea area;
  const std::string path = area.Write(area.Dir("area"), "FILES.BBS", "keep");
  MakeReadOnly(path);

  // OpenExisting hands its error back in the result, while the three calls after it raise, so both
  // shapes of refusal are tried on the same file.
  OpenResult opened = area.fs.OpenExisting(path);
  EXPECT_FALSE(opened.ok());
  EXPECT_EQ(opened.error, EACCES);
  EXPECT_FALSE(opened.file.is_open());
  EXPECT_THROW(area.fs.OpenExistingOrThrow(path), IoError);
  EXPECT_THROW(area.fs.CreateOrTruncate(path), IoError);
  // POSIX lets a file be unlinked by whoever may write to its directory, whatever the file's own
  // mode says. The refusal expected here is therefore the layer's own rule.
  EXPECT_THROW(area.fs.Remove(path), IoError);
  // The content is read last because a create that truncated first and refused afterwards would
  // still raise, but would leave the file empty.
  EXPECT_EQ(*ReadBytes(path), "keep");
}

TEST(FileSystem, DirectoryWhereAFileIsExpected) {
  TestArea area;
  // Dir makes a directory that bears a file's name, so each call below meets an entry that exists
  // but has the wrong kind.
  const std::string path = area.Dir("area/FILES.BBS");
  EXPECT_FALSE(area.fs.OpenExisting(path).ok());
  EXPECT_THROW(area.fs.CreateOrTruncate(path), IoError);
  try {
    area.fs.Remove(path);
    // ADD_FAILURE records a failure without leaving the function. Without it, a Remove that
    // returned normally would skip the catch block and the test would pass.
    ADD_FAILURE() << "no error raised";
  } catch (const IoError& error) {
    // The number is pinned, not just the exception type, so that a caller can tell a directory in
    // the way from a permission refusal.
    EXPECT_EQ(error.error_number(), EISDIR);
  }
  EXPECT_FALSE(area.fs.CreateTemporary(path).ok());
  EXPECT_FALSE(area.fs.CreateExclusive(path).ok());
  EXPECT_TRUE(area.fs.Exists(path));
}

TEST(FileSystem, OpenExistingReportsAMissingFile) {
  TestArea area;
  const std::string path = JoinPath(area.Dir("area"), "NONE");
  OpenResult opened = area.fs.OpenExisting(path);
  // The same missing file is tried both ways: first for the number in the result, then for the
  // fields of the raised error.
  EXPECT_EQ(opened.error, ENOENT);
  try {
    area.fs.OpenExistingOrThrow(path);
    ADD_FAILURE() << "no error raised";
  } catch (const IoError& error) {
    EXPECT_EQ(error.operation(), "open");
    EXPECT_EQ(error.path(), path);
    EXPECT_EQ(error.error_number(), ENOENT);
    EXPECT_EQ(error.cause(), std::strerror(ENOENT));
    // The wording of what() is left free here; it only has to contain the path and the system's
    // text for the number.
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos);
    EXPECT_NE(std::string(error.what()).find(std::strerror(ENOENT)), std::string::npos);
  }
  EXPECT_FALSE(EntryExists(path)) << "an open never creates";
}

TEST(FileSystem, CreateOrTruncateCreatesOrEmpties) {
  TestArea area;
  const std::string dir = area.Dir("area");
  const std::string fresh = JoinPath(dir, "NEW");
  const std::string existing = area.Write(dir, "OLD", "old content");
  {
    File file = area.fs.CreateOrTruncate(fresh);
    file.Write("abc", 3);
    // Closed before the content is read back, so the check sees the finished file.
    file.Close();
  }
  EXPECT_EQ(*ReadBytes(fresh), "abc");
  struct stat st {};
  // The mode is asked of the system itself, not of the layer under test.
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u) << "a created file is not read-only";
  // OLD starts with 11 bytes and nothing is written after the open, so an empty file can only come
  // from the truncation.
  area.fs.CreateOrTruncate(existing).Close();
  EXPECT_EQ(*ReadBytes(existing), "");
}

TEST(FileSystem, RemoveTakesAwayALinkNotItsTarget) {
  TestArea area;
  const std::string dir = area.Dir("area");
  const std::string target = area.Write(dir, "target", "keep");
  // The target is read-only on purpose. A Remove that judged the link by its target would refuse
  // here, and one that followed the link would take the target away.
  MakeReadOnly(target);
  const std::string link = JoinPath(dir, "link");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  area.fs.Remove(link);
  EXPECT_FALSE(EntryExists(link));
  EXPECT_EQ(*ReadBytes(target), "keep");
  const std::string plain = area.Write(dir, "plain", "x");
  area.fs.Remove(plain);
  EXPECT_FALSE(EntryExists(plain));
  // For Remove a file that is already gone is an error; TryRemove, tested further down, answers
  // false instead.
  EXPECT_THROW(area.fs.Remove(plain), IoError);
}

TEST(FileSystem, CreateTemporary) {
  // Each case puts something in the temporary file's place and names the error the creation must
  // then give. Only a free name or an empty, writable, regular leftover is accepted.
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture; the area and the path
    // reach them as arguments.
    void (*prepare)(TestArea& area, const std::string& path);
    int error;  // 0: created or taken over
  };
  const Case cases[] = {
      {"new", [](TestArea&, const std::string&) {}, 0},
      {"empty leftover", [](TestArea&, const std::string& path) { testing::WriteBytes(path, ""); },
       0},
      {"leftover with content",
       [](TestArea&, const std::string& path) { testing::WriteBytes(path, "copy"); },
       kErrorStaleTemporary},
      {"read-only empty leftover",
       [](TestArea&, const std::string& path) {
         testing::WriteBytes(path, "");
         MakeReadOnly(path);
       },
       EACCES},
      {"link to an empty file",
       [](TestArea& area, const std::string& path) {
         // The victim is empty like an acceptable leftover, so a creation that followed the link
         // would succeed. ELOOP shows that the link itself was refused.
         std::string victim = area.Write(area.Dir("elsewhere"), "victim", "");
         // ASSERT_EQ returns from this lambda only, which must return void for it to compile; the
         // loop below goes on with the case.
         ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
       },
       ELOOP},
      {"dangling link",
       [](TestArea& area, const std::string& path) {
         // Opening with O_CREAT through a dangling link would create the file it points to. The
         // check for "nowhere" in the loop looks for exactly that.
         ASSERT_EQ(::symlink((area.root() + "/nowhere").c_str(), path.c_str()), 0);
       },
       ELOOP},
  };
  for (const Case& c : cases) {
    // A new area for each case, so that no leftover of one case is found by the next.
    TestArea area;
    const std::string path = JoinPath(area.Dir("area"), "FILESNEW.BBS");
    c.prepare(area, path);
    OpenResult created = area.fs.CreateTemporary(path);
    EXPECT_EQ(created.error, c.error) << c.what;
    EXPECT_EQ(created.file.is_open(), c.error == 0) << c.what;
    // A refused leftover has to keep its content, since it may be the only copy of a list.
    if (c.error == kErrorStaleTemporary) {
      EXPECT_EQ(*ReadBytes(path), "copy") << c.what;
    }
    EXPECT_FALSE(EntryExists(area.root() + "/nowhere")) << c.what;
    // Only the case with the link to an empty file makes this victim; in the others ReadBytes has
    // nothing to give and the check is passed over.
    if (auto victim = ReadBytes(area.root() + "/elsewhere/victim")) {
      EXPECT_EQ(*victim, "") << c.what;
    }
  }
}

TEST(FileSystem, CreateExclusiveNeverTouchesWhatIsThere) {
  TestArea area;
  const std::string dir = area.Dir("area");
  OpenResult fresh = area.fs.CreateExclusive(JoinPath(dir, "NEW"));
  EXPECT_TRUE(fresh.ok());
  const std::string existing = area.Write(dir, "OLD", "old");
  EXPECT_EQ(area.fs.CreateExclusive(existing).error, EEXIST);
  EXPECT_EQ(*ReadBytes(existing), "old");
  const std::string link = JoinPath(dir, "LINK");
  ASSERT_EQ(::symlink((area.root() + "/nowhere").c_str(), link.c_str()), 0);
  // Exclusive creation counts a symbolic link as an existing entry even when its target is
  // missing, so the answer is EEXIST and the target is not created.
  EXPECT_EQ(area.fs.CreateExclusive(link).error, EEXIST);
  EXPECT_FALSE(EntryExists(area.root() + "/nowhere"));
}

TEST(FileSystem, FaultHookFailsTheOperationItIsAskedAbout) {
  TestArea area;
  const std::string path = area.Write(area.Dir("area"), "F", "abc");
  std::vector<std::string> seen;
  // The hook notes each question before it answers, so the failed write is recorded too. It keeps
  // a reference to the local list, which has to outlive its use.
  area.fs.SetFaultHook([&](FsOp op, const std::string& p) {
    seen.push_back(std::string(FsOpName(op)) + " " + p);
    return op == FsOp::Write ? ENOSPC : 0;
  });
  File file = area.fs.OpenExistingOrThrow(path);
  char buffer[8];
  // Eight bytes are asked for and the file holds three: a short read returns the count it got and
  // is no error.
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
  try {
    file.Write("x", 1);
    ADD_FAILURE() << "no error raised";
  } catch (const IoError& error) {
    EXPECT_EQ(error.operation(), "write");
    EXPECT_EQ(error.path(), path);
    EXPECT_EQ(error.error_number(), ENOSPC);
  }
  // The whole list is compared, so an additional question, a missing one or a different order
  // fails the test as well.
  EXPECT_EQ(seen, (std::vector<std::string>{"open " + path, "read " + path, "write " + path}));
  // The read left the position at 3, so a write that had gone through in spite of the hook would
  // show as "abcx".
  EXPECT_EQ(*ReadBytes(path), "abc");

  // Setting a hook replaces the one before it. This one fails opens only, and OpenExisting has to
  // return the number instead of raising it.
  area.fs.SetFaultHook([](FsOp op, const std::string&) { return op == FsOp::Open ? EMFILE : 0; });
  EXPECT_EQ(area.fs.OpenExisting(path).error, EMFILE) << "a guarded open returns the hook's error";
}

TEST(FsOpName, EveryOperationHasItsOwnName) {
  // The list is kept by hand: an operation added to FsOp is covered only once it is added here
  // too.
  const FsOp ops[] = {FsOp::Open,    FsOp::Create, FsOp::Read,   FsOp::Write, FsOp::Truncate,
                      FsOp::Sync,    FsOp::Close,  FsOp::Remove, FsOp::Stat,  FsOp::List,
                      FsOp::MakeDir, FsOp::Rename, FsOp::Link};
  std::set<std::string> names;
  for (FsOp op : ops) names.insert(FsOpName(op));
  // The set drops duplicates, so two operations that shared a name would leave fewer names than
  // operations.
  EXPECT_EQ(names.size(), std::size(ops));
  EXPECT_EQ(names.count("?"), 0u);
}

TEST(File, ReadsAndWritesAtPositions) {
  TestArea area;
  const std::string path = area.Write(area.Dir("area"), "F", "0123456789");
  File file = area.fs.OpenExistingOrThrow(path);
  EXPECT_EQ(file.Size(), 10u);
  char buffer[4] = {};
  // The arguments are buffer, length and offset: four bytes from offset 6 of "0123456789" are
  // "6789". At offset 10, the end of the file, the count is 0 and no error is raised.
  EXPECT_EQ(file.ReadAt(buffer, 4, 6), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(file.ReadAt(buffer, 4, 10), 0u);
  // The content step by step: "ab" at offset 2 gives "01ab456789"; "XYZ" from 8 overwrites two
  // bytes and adds one, "01ab4567XYZ"; "!" at the end makes 12 bytes. Truncating to 12 then cuts
  // nothing off.
  file.WriteAt("ab", 2, 2);
  file.SeekTo(8);
  file.Write("XYZ", 3);
  file.SeekToEnd();
  file.Write("!", 1);
  file.Truncate(12);
  file.Sync();
  file.Close();
  EXPECT_FALSE(file.is_open());
  file.Close();  // a second close does nothing
  EXPECT_EQ(*ReadBytes(path), "01ab4567XYZ!");
}

TEST(BufferedWriter, KeepsSmallWritesUntilFlushAndTheirOrder) {
  TestArea area;
  const std::string path = JoinPath(area.Dir("area"), "F");
  File file = area.fs.CreateOrTruncate(path);
  // With room for 16 bytes, the first two writes, 6 bytes together, stay in memory and the file is
  // still empty.
  BufferedWriter out(file, 16);
  out.Write("abc");
  out.Write("def");
  EXPECT_EQ(*ReadBytes(path), "") << "still buffered";
  // These 30 bytes do not fit in the buffer. The 6 bytes already held must reach the file before
  // them, or the alphabet would come out in the wrong order.
  out.Write("ghijklmnopqrstuvwxyz0123456789");  // larger than the buffer
  out.Write("");
  out.Write("end");
  // Flushing has to come before the file is closed, since the writer works on that same File and
  // "end" may still be in its buffer.
  out.Flush();
  // 3 + 3 + 30 + 0 + 3 = 39: the empty write adds nothing to the count.
  EXPECT_EQ(out.written(), 39u);
  file.Close();
  EXPECT_EQ(*ReadBytes(path), "abcdefghijklmnopqrstuvwxyz0123456789end");
}

TEST(BufferedReader, FillsAndCountsConsumedBytes) {
  TestArea area;
  const std::string path = area.Write(area.Dir("area"), "F", "0123456789");
  File file = area.fs.OpenExistingOrThrow(path);
  // Ten bytes through a four-byte buffer take several refills, the last of them partial. Fill is
  // called again after each single byte, so it must keep what is not consumed yet and turn false
  // only at the end of the file.
  BufferedReader in(file, 4);
  std::string read;
  while (in.Fill()) {
    read.push_back(in.data()[0]);
    in.Consume(1);
    // The position counts consumed bytes, not bytes fetched from the disk: it is 1 after the first
    // round, although the buffer may already hold more.
    EXPECT_EQ(in.position(), read.size());
  }
  EXPECT_EQ(read, "0123456789");
}

TEST(CopyContents, CopiesFromTheCurrentPositions) {
  TestArea area;
  const std::string dir = area.Dir("area");
  // Three full buffers and 17 bytes more, so the copy needs several rounds and ends with a partial
  // one. The single 'x' makes a shifted copy differ from the original.
  std::string big(3 * kStreamBufferSize + 17, 'b');
  big[5] = 'x';
  const std::string source_path = area.Write(dir, "S", "HEAD" + big);
  const std::string target_path = area.Write(dir, "T", "keep:");
  File source = area.fs.OpenExistingOrThrow(source_path);
  File target = area.fs.OpenExistingOrThrow(target_path);
  // Both positions are moved before the copy: the source skips the 4 bytes of "HEAD" and the
  // target goes behind "keep:". A copy that rewound either file would give another result.
  source.SeekTo(4);
  target.SeekToEnd();
  CopyContents(area.fs, source, target);
  target.Close();
  // Compared inside EXPECT_TRUE so that a mismatch does not print both long strings.
  EXPECT_TRUE(*ReadBytes(target_path) == "keep:" + big);

  File again = area.fs.OpenExistingOrThrow(source_path);
  File rest = area.fs.CreateOrTruncate(JoinPath(dir, "R"));
  // The source file is 4 + big.size() bytes long, so this position leaves its last three bytes for
  // CopyRest.
  again.SeekTo(4 + big.size() - 3);
  CopyRest(again, rest);
  rest.Close();
  EXPECT_EQ(*ReadBytes(JoinPath(dir, "R")), "bbb");
}

TEST(JoinPath, NeverDoublesTheSeparator) {
  struct Case {
    std::string dir, name, path;
  };
  // Separators are reduced to one only where the two parts meet: trailing ones of the directory
  // and a leading one of the name. "//" comes down to the root, a separator inside the name stays,
  // and a relative directory stays relative.
  const std::vector<Case> cases = {
      {"/", "FILES.BBS", "/FILES.BBS"},
      {"/files", "FILES.BBS", "/files/FILES.BBS"},
      {"/files/", "FILES.BBS", "/files/FILES.BBS"},
      {"/files//", "FILES.BBS", "/files/FILES.BBS"},
      {"/files", "/FILES.BBS", "/files/FILES.BBS"},
      {"//", "X", "/X"},
      {"/a/b", "c/d", "/a/b/c/d"},
      {"relative", "X", "relative/X"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JoinPath(c.dir, c.name), c.path) << c.dir << " + " << c.name;
}

TEST(FindCatalogue, FindsTheNameWithoutRegardToCase) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::string found;  // empty: none found
  };
  // An exact name wins over the others. Failing that, the smallest in byte order is taken, which
  // does not depend on the order of the listing: "Files.Bbs" comes before "fILES.BBS" because 'F'
  // is 0x46 and 'f' is 0x66. Several cases need a disk on which names that differ only in case can
  // stand side by side.
  const std::vector<Case> cases = {
      {"none", {}, ""},
      {"exact", {"FILES.BBS"}, "FILES.BBS"},
      {"lower case", {"files.bbs"}, "files.bbs"},
      {"exact wins", {"files.bbs", "FILES.BBS", "Files.bbs"}, "FILES.BBS"},
      {"first in byte order", {"files.bbs", "fILES.BBS", "Files.Bbs"}, "Files.Bbs"},
      {"only the whole name", {"FILES.BBS.OLD", "XFILES.BBS", "FILES.BB", "FILES.RDC"}, ""},
      {"accented letters do not fold", {"FILES.BB\xC3\x9F"}, ""},
  };
  for (const Case& c : cases) {
    TestArea area;
    const std::string dir = area.Dir("area");
    for (const std::string& name : c.names) area.Write(dir, name, name);
    catalog::CataloguePath found = catalog::FindCatalogue(area.fs, dir, "FILES.BBS");
    EXPECT_EQ(found.found, !c.found.empty()) << c.what;
    // When nothing is found, the path still comes back, built from the name asked for, so that a
    // caller can create the catalogue there.
    EXPECT_EQ(found.path, JoinPath(dir, c.found.empty() ? "FILES.BBS" : c.found)) << c.what;
  }
}

// The root is the one directory with a trailing separator: the catalogue's path
// must not double it, whether the catalogue is there, there in another case, or
// missing (the path it would be created under).
TEST(FindCatalogue, RootDirectory) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::string path;
    bool found;
  };
  const std::vector<Case> cases = {
      {"missing", {}, "/FILES.BBS", false},
      {"missing beside others", {"FILES.RDC", "FILES.BBS.OLD"}, "/FILES.BBS", false},
      {"exact", {"FILES.BBS", "files.bbs"}, "/FILES.BBS", true},
      {"other case", {"Files.Bbs"}, "/Files.Bbs", true},
  };
  for (const Case& c : cases) {
    // The cases need files directly under "/", which the in-memory layer can hold without touching
    // the real root.
    MemoryFileSystem fs;
    for (const std::string& name : c.names) ASSERT_EQ(fs.WriteFile("/" + name, "x"), 0);
    catalog::CataloguePath found = catalog::FindCatalogue(fs, "/", "FILES.BBS");
    EXPECT_EQ(found.path, c.path) << c.what;
    EXPECT_EQ(found.found, c.found) << c.what;
  }
  // The real root: one separator, and the name is the catalogue's in some case.
  TestArea area;
  // What lies in the real root is not known to the test, so the checks below hold whether a
  // catalogue is there or not.
  catalog::CataloguePath real = catalog::FindCatalogue(area.fs, "/", "FILES.BBS");
  // "/FILES.BBS" has 10 characters and a doubled separator would make 11. This is an ASSERT
  // because the loop below uses the length of real.path to index the literal.
  ASSERT_EQ(real.path.size(), std::string("/FILES.BBS").size());
  EXPECT_EQ(real.path.front(), '/');
  // A path that differs from the asked name in case is right only if such an entry was really
  // found.
  EXPECT_TRUE(real.found || real.path == "/FILES.BBS") << real.path;
  for (std::size_t i = 1; i < real.path.size(); ++i) {
    // The cast is needed because toupper is undefined for negative values, which a plain char may
    // hold.
    EXPECT_EQ(std::toupper(static_cast<unsigned char>(real.path[i])), "/FILES.BBS"[i]) << real.path;
  }
}

TEST(FileSystem, Queries) {
  TestArea area;
  const std::string dir = area.Dir("area");
  area.Write(dir, ".hidden", "");
  area.Write(dir, "FILE.ZIP", "");
  area.Dir("area/sub");
  ASSERT_EQ(::symlink((area.root() + "/nowhere").c_str(), (dir + "/dangling").c_str()), 0);

  std::vector<std::string> names = area.fs.ListNames(dir);
  // A directory gives its entries in no set order, so they are sorted before the comparison. "."
  // and ".." must be absent, while hidden names and a dangling link are listed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "FILE.ZIP", "dangling", "sub"}));
  // A missing directory gives an empty list here and raises nothing.
  EXPECT_TRUE(area.fs.ListNames(dir + "/missing").empty());

  EXPECT_TRUE(area.fs.Exists(dir + "/FILE.ZIP"));
  EXPECT_TRUE(area.fs.Exists(dir + "/sub"));
  // Exists follows links, so a dangling link counts as missing, although ListNames has just given
  // its name.
  EXPECT_FALSE(area.fs.Exists(dir + "/dangling"));
  EXPECT_FALSE(area.fs.Exists(dir + "/missing"));

  // The wildcards stand in the last part of the path: * for a run of characters, ? for a single
  // one.
  EXPECT_TRUE(area.fs.MatchesAny(dir + "/*.ZIP"));
  EXPECT_TRUE(area.fs.MatchesAny(dir + "/s?b"));
  EXPECT_FALSE(area.fs.MatchesAny(dir + "/*.TXT"));

  area.fs.MakeDirectories(dir + "/a/b/c");
  area.fs.MakeDirectories(dir + "/a/b/c");  // existing is fine
  EXPECT_TRUE(area.fs.Exists(dir + "/a/b/c"));
  area.fs.SyncDirectory(dir + "/a/b");
  EXPECT_THROW(area.fs.SyncDirectory(dir + "/missing"), IoError);
  // FILE.ZIP is a regular file in the middle of the path, so no directory can be made below it.
  EXPECT_THROW(area.fs.MakeDirectories(dir + "/FILE.ZIP/x"), IoError);
}

// An area with one entry of every kind the listings and stat tell apart.
struct KindsArea {
  // Members are initialised in the order they are declared, and each of those below uses earlier
  // ones: area comes first, and dir is made before the files in it. Changing the order would read
  // members that do not exist yet.
  TestArea area;
  std::string dir = area.Dir("area");
  std::string file = area.Write(dir, "FILE.ZIP", "12345");
  std::string read_only = area.Write(dir, "RO.ZIP", "ro");
  std::string sub = area.Dir("area/sub");
  // The three link members are only names until the constructor's body creates the links.
  std::string link_to_file = JoinPath(dir, "to-file");
  std::string link_to_dir = JoinPath(dir, "to-dir");
  std::string dangling = JoinPath(dir, "dangling");
  KindsArea() {
    MakeReadOnly(read_only);
    // EXPECT and not ASSERT, because a gtest ASSERT returns from its function and cannot be used
    // in a constructor.
    EXPECT_EQ(::symlink(file.c_str(), link_to_file.c_str()), 0);
    EXPECT_EQ(::symlink(sub.c_str(), link_to_dir.c_str()), 0);
    EXPECT_EQ(::symlink((area.root() + "/nowhere").c_str(), dangling.c_str()), 0);
  }
};

TEST(FileSystem, StatAndLinkStatus) {
  KindsArea k;
  // One row for each path and way of asking: follow picks Stat, which looks at a link's target,
  // over LinkStatus, which looks at the link itself. The rest is what must come back.
  struct Case {
    std::string path;
    bool follow;
    bool exists, directory, regular, link, read_only;
    std::uint64_t size;
  };
  // The size of a link is the length of the path stored in it: the dangling one holds the area's
  // root plus "/nowhere", 8 characters more. The 0 given for directories and missing entries is
  // not compared.
  const std::vector<Case> cases = {
      {k.file, true, true, false, true, false, false, 5},
      {k.file, false, true, false, true, false, false, 5},
      {k.read_only, true, true, false, true, false, true, 2},
      {k.sub, true, true, true, false, false, false, 0},
      {k.link_to_file, true, true, false, true, false, false, 5},
      {k.link_to_file, false, true, false, false, true, false, k.file.size()},
      {k.link_to_dir, true, true, true, false, false, false, 0},
      {k.link_to_dir, false, true, false, false, true, false, k.sub.size()},
      {k.dangling, true, false, false, false, false, false, 0},
      {k.dangling, false, true, false, false, true, false, k.area.root().size() + 8},
      {k.dir + "/missing", true, false, false, false, false, false, 0},
      {k.dir + "/missing", false, false, false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    const std::string what = c.path + (c.follow ? " (stat)" : " (lstat)");
    // Starts at a value that neither outcome gives, so the check for 0 proves that success sets
    // it.
    int error = -1;
    std::optional<FileStatus> status =
        c.follow ? k.area.fs.Stat(c.path, &error) : k.area.fs.LinkStatus(c.path, &error);
    // An ASSERT, since the checks below look into the optional and must not run on an empty one.
    ASSERT_EQ(status.has_value(), c.exists) << what;
    if (!c.exists) {
      EXPECT_EQ(error, ENOENT) << what;
      continue;
    }
    EXPECT_EQ(error, 0) << what;
    EXPECT_EQ(status->is_directory, c.directory) << what;
    EXPECT_EQ(status->is_regular, c.regular) << what;
    EXPECT_EQ(status->is_link, c.link) << what;
    EXPECT_EQ(status->read_only, c.read_only) << what;
    // The size and link count of a directory depend on the file system, so only its kind and
    // read-only flag are compared.
    if (c.directory) continue;
    EXPECT_EQ(status->size, c.size) << what;
    // Symbolic links do not add to a file's link count: FILE.ZIP still has 1 with to-file pointing
    // at it.
    EXPECT_EQ(status->links, 1u) << what;
  }

  // The identity fields: a link followed is its target, and a second name counts.
  struct stat st {};
  // The system's own answer for the target is the measure for what Stat reports through the link.
  ASSERT_EQ(::stat(k.file.c_str(), &st), 0);
  std::optional<FileStatus> followed = k.area.fs.Stat(k.link_to_file);
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->inode, static_cast<std::uint64_t>(st.st_ino));
  EXPECT_EQ(followed->device, static_cast<std::uint64_t>(st.st_dev));
  EXPECT_EQ(followed->mode, static_cast<std::uint32_t>(st.st_mode));
  EXPECT_EQ(followed->uid, static_cast<std::uint32_t>(st.st_uid));
  EXPECT_EQ(followed->gid, static_cast<std::uint32_t>(st.st_gid));
  // A symbolic link is a file of its own, with its own inode, which LinkStatus must report in
  // place of the target's.
  EXPECT_NE(k.area.fs.LinkStatus(k.link_to_file)->inode, followed->inode);
  // Link makes a hard link, a second name for the same inode, so the count rises from 1 to 2 for
  // either name.
  ASSERT_EQ(k.area.fs.Link(k.file, JoinPath(k.dir, "second")), 0);
  EXPECT_EQ(k.area.fs.Stat(k.file)->links, 2u);
}

TEST(FileSystem, ListEntriesGivesEveryEntryWithItsKind) {
  KindsArea k;
  k.area.Write(k.dir, ".hidden", "");
  int error = -1;
  std::vector<DirectoryEntry> entries = k.area.fs.ListEntries(k.dir, &error);
  EXPECT_EQ(error, 0);
  std::vector<std::string> seen;
  for (const DirectoryEntry& entry : entries) {
    // The slash marks what the listing calls a directory. A link to a directory gets it too, so
    // links are followed for this flag; a dangling one does not.
    seen.push_back(entry.name + (entry.is_directory ? "/" : ""));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{".hidden", "FILE.ZIP", "RO.ZIP", "dangling", "sub/",
                                            "to-dir/", "to-file"}));

  EXPECT_TRUE(k.area.fs.ListEntries(k.dir + "/missing", &error).empty());
  EXPECT_EQ(error, ENOENT);
  // The variable still holds ENOENT from the call before, so ENOTDIR shows that it is set anew on
  // each failure.
  EXPECT_TRUE(k.area.fs.ListEntries(k.file, &error).empty());
  EXPECT_EQ(error, ENOTDIR);
}

// In runs, on the disk and in memory: the same entries with the same kinds, in
// runs of the size asked for but the last; a failure hands nothing.
TEST(FileSystem, ListEntriesInRunsHandsTheSameEntriesRunByRun) {
  KindsArea k;
  MemoryFileSystem memory;
  memory.MakeDirectories("/area/sub");
  for (const char* name : {"/area/A", "/area/B", "/area/C"}) memory.CreateOrTruncate(name).Close();
  // Both layers go through a base class pointer, so the same body checks them; dir is the
  // directory prepared in each.
  for (const auto& [fs, dir] : {std::pair<FileSystem*, std::string>{&k.area.fs, k.dir},
                                std::pair<FileSystem*, std::string>{&memory, "/area"}}) {
    auto names = [](const std::vector<DirectoryEntry>& entries) {
      std::vector<std::string> seen;
      for (const DirectoryEntry& entry : entries) {
        // Kind and link flag become part of the text, so one comparison of strings covers all
        // three fields.
        seen.push_back(entry.name + (entry.is_directory ? "/" : "") + (entry.is_link ? "@" : ""));
      }
      std::sort(seen.begin(), seen.end());
      return seen;
    };
    int error = -1;
    const std::vector<DirectoryEntry> all = fs->ListEntries(dir, &error);
    ASSERT_EQ(error, 0);
    std::vector<DirectoryEntry> joined;
    std::vector<std::size_t> sizes;
    EXPECT_EQ(fs->ListEntriesInRuns(dir, 2,
                                    [&](std::vector<DirectoryEntry>& run) {
                                      sizes.push_back(run.size());
                                      // The entries are copied out of the run before the callback
                                      // returns, so nothing here relies on the run afterwards.
                                      joined.insert(joined.end(), run.begin(), run.end());
                                    }),
              0);
    EXPECT_EQ(names(joined), names(all)) << dir;
    ASSERT_FALSE(sizes.empty());
    if (fs == &k.area.fs) {
      // Rounded up: the six entries of the area make (6 + 1) / 2 = 3 runs of two. The loop leaves
      // out the last run, which may be shorter. The sizes are checked for the disk only.
      EXPECT_EQ(sizes.size(), (all.size() + 1) / 2);
      for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 2u);
    }
    // Records whether the callback ran at all; on a missing directory it must not, not even with
    // an empty run.
    bool handed = false;
    EXPECT_EQ(fs->ListEntriesInRuns(dir + "/missing", 2,
                                    [&](std::vector<DirectoryEntry>&) { handed = true; }),
              ENOENT);
    EXPECT_FALSE(handed);
  }
}

// Visiting the entries sees what the listing gives, kind and link alike, also
// on a layer that only lists (in memory); a directory that cannot be read
// visits nothing and says why.
TEST(FileSystem, VisitEntriesSeesWhatListEntriesGives) {
  KindsArea k;
  // The bytes 0xFF and 0x01 are not valid UTF-8 and not printable, yet the name has to come
  // through both ways unchanged.
  k.area.Write(k.dir, "\xFF\x01odd", "");
  MemoryFileSystem memory;
  memory.MakeDirectories("/m/sub");
  memory.WriteFile("/m/F.ZIP", "x");
  for (auto [fs, dir] : {std::pair<FileSystem*, std::string>{&k.area.fs, k.dir},
                         std::pair<FileSystem*, std::string>{&memory, "/m"}}) {
    SCOPED_TRACE(dir);
    auto seen_as = [](std::string_view name, bool is_directory, bool is_link) {
      // The name is copied into a string of its own during the visit, so no view is kept once the
      // visitor returns.
      return std::string(name) + (is_directory ? "/" : "") + (is_link ? "@" : "");
    };
    std::vector<std::string> listed;
    for (const DirectoryEntry& entry : fs->ListEntries(dir)) {
      listed.push_back(seen_as(entry.name, entry.is_directory, entry.is_link));
    }
    std::vector<std::string> visited;
    EXPECT_EQ(fs->VisitEntries(dir,
                               [&](const DirectoryEntryView& entry) {
                                 visited.push_back(
                                     seen_as(entry.name, entry.is_directory, entry.is_link));
                               }),
              0);
    std::sort(listed.begin(), listed.end());
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, listed);
    // Keeps the comparison from passing on two empty lists: the in-memory directory has exactly
    // two entries, the one on disk more.
    EXPECT_GE(visited.size(), 2u);
    bool called = false;
    EXPECT_EQ(fs->VisitEntries(dir + "/missing", [&](const DirectoryEntryView&) { called = true; }),
              ENOENT);
    EXPECT_FALSE(called);
  }
  EXPECT_EQ(k.area.fs.VisitEntries(k.file, [](const DirectoryEntryView&) {}), ENOTDIR);
}

// The types come from the directory: only the entries whose type it does not give,
// and links, are looked up, so a listing of many files costs no stat per file.
TEST(FileSystem, ListEntriesLooksUpOnlyWhatTheDirectoryLeavesOpen) {
  KindsArea k;
  for (int i = 0; i < 50; ++i) k.area.Write(k.dir, "F" + std::to_string(i), "");
  // What the file system under this test reports, read the plain way.
  std::set<std::string> open_kinds;
  DIR* d = ::opendir(k.dir.c_str());
  ASSERT_NE(d, nullptr);
  while (const dirent* entry = ::readdir(d)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Some file systems leave the type unknown for every entry, so the expected set is worked out
    // here instead of being fixed at the three links. A link needs a lookup because its own type
    // does not tell whether it leads to a directory.
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
      open_kinds.insert(JoinPath(k.dir, name));
  }
  ::closedir(d);
  ASSERT_GE(open_kinds.size(), 3u) << "the three links are always looked up";

  std::set<std::string> looked_up;
  // Only notes the paths and fails nothing. The set shows which paths were looked up, not how
  // often.
  k.area.fs.SetFaultHook([&](FsOp op, const std::string& path) {
    if (op == FsOp::Stat) looked_up.insert(path);
    return 0;
  });
  // The six entries of the area and the 50 files added here.
  EXPECT_EQ(k.area.fs.ListEntries(k.dir).size(), 56u);
  EXPECT_EQ(looked_up, open_kinds);
}

// The fault hook reaches listing, stat, rename, link and removal.
TEST(FileSystem, FaultHookReachesListingStatRenameLinkAndRemoval) {
  KindsArea k;
  // Each operation gets a number of its own, so the error that comes back tells which one was
  // refused.
  k.area.fs.SetFaultHook([](FsOp op, const std::string&) {
    return op == FsOp::List     ? EACCES
           : op == FsOp::Stat   ? EIO
           : op == FsOp::Rename ? EXDEV
           : op == FsOp::Link   ? EMLINK
           : op == FsOp::Remove ? EBUSY
                                : 0;
  });
  int error = 0;
  EXPECT_TRUE(k.area.fs.ListEntries(k.dir, &error).empty());
  EXPECT_EQ(error, EACCES);
  // The visitor fails the test if it is called: a refused listing must not hand over an entry
  // first.
  EXPECT_EQ(k.area.fs.VisitEntries(k.dir, [](const DirectoryEntryView&) { ADD_FAILURE(); }),
            EACCES);
  EXPECT_TRUE(ui::ListFiles(k.area.fs, k.dir).empty()) << "the file list reads through the layer";
  EXPECT_FALSE(k.area.fs.Stat(k.file, &error));
  EXPECT_EQ(error, EIO);
  // Stat and LinkStatus both ask the hook as FsOp::Stat.
  EXPECT_FALSE(k.area.fs.LinkStatus(k.file, &error));
  EXPECT_EQ(error, EIO);
  try {
    k.area.fs.Rename(k.file, JoinPath(k.dir, "RENAMED"));
    ADD_FAILURE() << "no error raised";
  } catch (const IoError& e) {
    EXPECT_EQ(e.operation(), "rename");
    // Of the two paths in a rename, the error names the source.
    EXPECT_EQ(e.path(), k.file);
    EXPECT_EQ(e.error_number(), EXDEV);
  }
  EXPECT_EQ(k.area.fs.RenameNoReplace(k.file, JoinPath(k.dir, "RENAMED")), EXDEV);
  EXPECT_EQ(k.area.fs.Link(k.file, JoinPath(k.dir, "LINKED")), EMLINK);
  EXPECT_FALSE(k.area.fs.TryRemove(k.file));
  EXPECT_THROW(k.area.fs.Remove(k.file), IoError);
  // These last checks show that the refused calls changed nothing on the disk: no new name
  // appeared and the file kept its content.
  EXPECT_EQ(*ReadBytes(k.file), "12345");
  EXPECT_FALSE(EntryExists(JoinPath(k.dir, "RENAMED")));
  EXPECT_FALSE(EntryExists(JoinPath(k.dir, "LINKED")));

  // A hook that raises does not escape the clean-up removal.
  k.area.fs.SetFaultHook([](FsOp, const std::string&) -> int { throw std::runtime_error("hook"); });
  EXPECT_FALSE(k.area.fs.TryRemove(k.file));
  EXPECT_TRUE(EntryExists(k.file));
}

// The descriptors this process holds open now (the listing's own counts
// every time alike).
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  // On Linux this directory has one entry for each descriptor the process holds.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// Every way an operation of the layer fails on the disk lets go of what it
// opened: the descriptors, the directory streams, /proc/locks. Each case
// checks that it failed as it should, then the count of open descriptors.
TEST(FileSystem, NoFailureLeavesADescriptorOpen) {
  // Each case makes one operation fail after, or while, something is open. The files it needs are
  // prepared first, outside the counted part.
  KindsArea k;
  FileSystem& fs = k.area.fs;
  const std::string stale = k.area.Write(k.dir, "STALE.$$$", "content");
  const std::string empty = k.area.Write(k.dir, "EMPTY.$$$", "");
  // EMPTY.$$$ would be taken over as an empty leftover; its second name is the only reason for the
  // EMLINK expected below.
  ASSERT_EQ(fs.Link(empty, JoinPath(k.dir, "SECOND.$$$")), 0);
  const std::string pipe = JoinPath(k.dir, "PIPE");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string catalogue = k.area.Write(k.dir, "FILES.BBS", "FILE.ZIP  x\r\n");
  // With no time to wait, a lock that is taken is reported as busy at once.
  const auto no_wait = std::chrono::milliseconds(0);

  struct Case {
    const char* what;
    // A std::function, because these lambdas capture the area and the paths, which a plain
    // function pointer could not hold.
    std::function<void()> fail;  // fails, and checks how
  };
  const std::vector<Case> cases = {
      {"open a directory for writing", [&] { EXPECT_EQ(fs.OpenExisting(k.sub).error, EISDIR); }},
      {"open a read-only file for writing",
       [&] { EXPECT_EQ(fs.OpenExisting(k.read_only).error, EACCES); }},
      {"open a pipe for writing", [&] { EXPECT_EQ(fs.OpenExisting(pipe).error, EINVAL); }},
      {"open a directory for reading", [&] { EXPECT_EQ(fs.OpenForReading(k.sub).error, EISDIR); }},
      {"open a pipe for reading", [&] { EXPECT_EQ(fs.OpenForReading(pipe).error, EINVAL); }},
      {"read a link not followed",
       [&] { EXPECT_EQ(fs.OpenForReadingNoFollow(k.link_to_file).error, ELOOP); }},
      {"take over a temporary list with content",
       [&] { EXPECT_EQ(fs.CreateTemporary(stale).error, kErrorStaleTemporary); }},
      {"take over a temporary list with a second name",
       [&] { EXPECT_EQ(fs.CreateTemporary(empty).error, EMLINK); }},
      {"create over a directory", [&] { EXPECT_THROW(fs.CreateOrTruncate(k.sub), IoError); }},
      {"create, and the emptying fails",
       [&] {
         // The open succeeds and only the emptying fails, so a descriptor exists at the moment of
         // the error. The hook stays set until the loop below clears it.
         fs.SetFaultHook(
             [](FsOp op, const std::string&) { return op == FsOp::Truncate ? EIO : 0; });
         EXPECT_THROW(fs.CreateOrTruncate(JoinPath(k.dir, "NEW")), IoError);
       }},
      {"close, and the close fails",
       [&] {
         File file = fs.OpenExistingOrThrow(k.file);
         fs.SetFaultHook([](FsOp op, const std::string&) { return op == FsOp::Close ? EIO : 0; });
         EXPECT_THROW(file.Close(), IoError);
         // A close that reports an error still gives the descriptor up; the File must not keep it
         // or close the same number again later.
         EXPECT_FALSE(file.is_open());
       }},
      {"list entries, and a look at a link raises",
       [&] {
         fs.SetFaultHook([](FsOp op, const std::string&) -> int {
           // Raising from the hook takes control out of the listing while the directory is being
           // read, so its stream has to be closed as the stack unwinds.
           if (op == FsOp::Stat) throw std::runtime_error("hook");
           return 0;
         });
         EXPECT_THROW(fs.ListEntries(k.dir), std::runtime_error);
       }},
      {"visit entries, and the visitor raises",
       [&] {
         const auto visit = [](const DirectoryEntryView&) { throw std::runtime_error("visit"); };
         EXPECT_THROW(fs.VisitEntries(k.dir, visit), std::runtime_error);
       }},
      {"list names, and the filter raises",
       [&] {
         // The return type is written out because a body that only throws would otherwise be
         // deduced as void, which is no filter result.
         const auto keep = [](std::string_view) -> bool { throw std::runtime_error("filter"); };
         EXPECT_THROW(fs.ListNamesWhere(k.dir, keep), std::runtime_error);
       }},
      {"sync a file as a directory", [&] { EXPECT_THROW(fs.SyncDirectory(k.file), IoError); }},
      {"lock a catalogue that another description holds",
       [&] {
         // Both attempts come from this same process and are still refused, so the lock belongs to
         // the open file description and not to the process. A lock taken with true shuts out
         // requests with either value of the flag. It ends with the lambda, before the descriptors
         // are counted again.
         LockedCatalogue held = fs.LockCatalogueWithin(catalogue, true, no_wait);
         ASSERT_EQ(held.error, 0);
         ASSERT_TRUE(held.lock.held());
         EXPECT_EQ(fs.LockCatalogueWithin(catalogue, true, no_wait).error, kErrorBusy);
         EXPECT_EQ(fs.LockCatalogueWithin(catalogue, false, no_wait).error, kErrorBusy);
       }},
      {"wait for a catalogue's lock, and the observer raises",
       [&] {
         LockedCatalogue held = fs.LockCatalogueWithin(catalogue, true, no_wait);
         ASSERT_TRUE(held.lock.held());
         fs.SetLockWaitObserver(
             [](const std::string&) -> bool { throw std::runtime_error("observer"); });
         // The limit of an hour is there so that the wait cannot simply run out: only the raising
         // observer can end it.
         EXPECT_THROW(fs.LockCatalogueWithin(catalogue, true, std::chrono::hours(1)),
                      std::runtime_error);
         // The loop resets the fault hook only, so the observer is taken off here before it could
         // reach another case.
         fs.SetLockWaitObserver(nullptr);
       }},
      {"look whether a file that is locked is in use",
       [&] {
         File user = fs.OpenExistingOrThrow(k.file);
         ASSERT_TRUE(user.Lock());
         // The answer is yes without an error, yet whatever InUse opened to find out must be
         // closed again.
         EXPECT_TRUE(fs.InUse(k.file));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counted anew for each case, so a descriptor lost in one case is not blamed on the next.
    const std::size_t before = OpenDescriptors();
    c.fail();
    // Some cases leave their hook set; it would make the operations of the following cases fail
    // for the wrong reason.
    fs.SetFaultHook(nullptr);
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

// A file opened for reading waits for the disk as any other: the O_NONBLOCK
// that keeps the open from waiting for a pipe's writer is taken off again.
TEST(FileSystem, AFileOpenedForReadingBlocks) {
  TestArea area;
  const std::string path = area.Write(area.Dir("area"), "F", "abc");
  for (const bool follow : {true, false}) {
    OpenResult opened =
        follow ? area.fs.OpenForReading(path) : area.fs.OpenForReadingNoFollow(path);
    ASSERT_TRUE(opened.ok()) << follow;
    // The flags are read from the descriptor itself, which shows its state after the open has
    // finished.
    const int flags = ::fcntl(opened.file.fd(), F_GETFL);
    ASSERT_GE(flags, 0);
    EXPECT_EQ(flags & O_NONBLOCK, 0) << follow;
    // The access mode is a field of several bits and O_RDONLY is 0, so it has to be masked out and
    // compared; testing for a bit would not work.
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY) << follow;
  }
}

TEST(FileSystem, RenameReplacesButNeverAReadOnlyFile) {
  KindsArea k;
  const std::string other = k.area.Write(k.dir, "OTHER", "other");
  // The plain case first: the target exists and is writable, so it is replaced and the old name is
  // gone.
  k.area.fs.Rename(k.file, other);
  EXPECT_FALSE(EntryExists(k.file));
  EXPECT_EQ(*ReadBytes(other), "12345");

  struct Case {
    const char* what;
    std::string from, to;
    int error;
  };
  // The system's rename looks at the directories' permissions and not at the mode of the files, so
  // the two EACCES rows test the layer's own rule, once for each end.
  const std::vector<Case> cases = {
      {"read-only source", k.read_only, JoinPath(k.dir, "NEW"), EACCES},
      {"read-only target", other, k.read_only, EACCES},
      {"missing source", JoinPath(k.dir, "missing"), JoinPath(k.dir, "NEW"), ENOENT},
  };
  for (const Case& c : cases) {
    try {
      k.area.fs.Rename(c.from, c.to);
      ADD_FAILURE() << c.what << ": no error raised";
    } catch (const IoError& e) {
      EXPECT_EQ(e.error_number(), c.error) << c.what;
    }
  }
  // After the three refusals both files must be as they were, and the name NEW must not have
  // appeared.
  EXPECT_EQ(*ReadBytes(other), "12345");
  EXPECT_EQ(*ReadBytes(k.read_only), "ro");
  EXPECT_FALSE(EntryExists(JoinPath(k.dir, "NEW")));
}

TEST(FileSystem, RenameNoReplaceAndLinkNeverReplace) {
  KindsArea k;
  const std::string other = k.area.Write(k.dir, "OTHER", "other");
  EXPECT_EQ(k.area.fs.RenameNoReplace(k.file, other), EEXIST);
  EXPECT_EQ(k.area.fs.RenameNoReplace(k.file, k.dangling), EEXIST) << "a dangling link is an entry";
  EXPECT_EQ(k.area.fs.Link(k.file, other), EEXIST);
  EXPECT_EQ(*ReadBytes(other), "other");
  EXPECT_EQ(*ReadBytes(k.file), "12345");
  EXPECT_EQ(k.area.fs.RenameNoReplace(k.read_only, JoinPath(k.dir, "NEW")), EACCES);
  EXPECT_EQ(k.area.fs.RenameNoReplace(JoinPath(k.dir, "missing"), JoinPath(k.dir, "NEW")), ENOENT);
  EXPECT_FALSE(EntryExists(JoinPath(k.dir, "NEW")));

  // The move goes into another directory of the same area, not just to another name beside the
  // file.
  const std::string moved = JoinPath(k.area.Dir("elsewhere"), "MOVED");
  const int renamed = k.area.fs.RenameNoReplace(k.file, moved);
  // Renaming without replacing needs support from the file system. Where it is lacking, the rest
  // of the test is skipped and not failed, the hard link checks included.
  if (renamed == EINVAL || renamed == ENOSYS || renamed == ENOTSUP) {
    GTEST_SKIP() << "this file system cannot rename without replacing";
  }
  EXPECT_EQ(renamed, 0);
  EXPECT_FALSE(EntryExists(k.file));
  EXPECT_EQ(*ReadBytes(moved), "12345");
  const std::string second = JoinPath(k.dir, "SECOND");
  // Link succeeds when the new name is free; the count of 2 shows one file with two names and not
  // a copy.
  EXPECT_EQ(k.area.fs.Link(moved, second), 0);
  EXPECT_EQ(*ReadBytes(second), "12345");
  EXPECT_EQ(k.area.fs.Stat(moved)->links, 2u);
}

TEST(FileSystem, TryRemoveCleansUpWithoutTheReadOnlyRule) {
  KindsArea k;
  EXPECT_TRUE(k.area.fs.TryRemove(k.file));
  EXPECT_FALSE(EntryExists(k.file));
  // A missing file gives false without raising, so clean-up code can call this without checking
  // first.
  EXPECT_FALSE(k.area.fs.TryRemove(k.file)) << "nothing left to remove";
  // Remove refuses such a file; this call is for clearing up and takes it away.
  EXPECT_TRUE(k.area.fs.TryRemove(k.read_only));
  EXPECT_FALSE(EntryExists(k.read_only));
  EXPECT_TRUE(k.area.fs.TryRemove(k.link_to_dir));
  EXPECT_TRUE(EntryExists(k.sub)) << "a link goes, not its target";
  EXPECT_FALSE(k.area.fs.TryRemove(k.sub)) << "a directory is not removed";
  EXPECT_TRUE(EntryExists(k.sub));
}

TEST(ListFiles, EveryEntryButDirectoriesAsPeopleReadThem) {
  KindsArea k;
  k.area.Write(k.dir, ".hidden", "");
  k.area.Write(k.dir, "a.zip", "");
  // Sorted without regard to case: "dangling" comes before "FILE.ZIP", while byte order would put
  // the capitals ahead of "a.zip". Links to directories are left out along with directories; a
  // dangling link stays in.
  EXPECT_EQ(
      ui::ListFiles(k.area.fs, k.dir),
      (std::vector<std::string>{".hidden", "a.zip", "dangling", "FILE.ZIP", "RO.ZIP", "to-file"}));
  EXPECT_TRUE(ui::ListFiles(k.area.fs, k.dir + "/missing").empty());
}

TEST(IoError, TextsForTheSystemsErrorsAndTheStaleTemporaryList) {
  EXPECT_EQ(ErrorText(ENOSPC), std::strerror(ENOSPC));
  // This number is the program's own and not one of the system's, so strerror has no real text for
  // it and ErrorText must supply one.
  const std::string stale = ErrorText(kErrorStaleTemporary);
  EXPECT_FALSE(stale.empty());
  EXPECT_EQ(stale.find("Unknown error"), std::string::npos);
  IoError error("create", "/x/FILESNEW.BBS", kErrorStaleTemporary);
  // Fixes the full form of the message: operation, path in single quotes, a colon, then the text
  // for the number.
  EXPECT_EQ(std::string(error.what()), "create '/x/FILESNEW.BBS': " + stale);
}

TEST(Paths, UserConfigDirectory) {
  // Both variables are overridden, so the result does not depend on the environment in which the
  // test is run.
  testing::ScopedEnv home("HOME", "/home/sysop");
  testing::ScopedEnv config_home("XDG_CONFIG_HOME", "/etc/xdg-sysop");
  EXPECT_EQ(UserConfigDirectory(), "/etc/xdg-sysop");
  // The XDG base directory rules say that a relative path here is to be ignored, so the answer
  // falls back to .config under HOME, just as when the variable is unset.
  config_home.Set("relative/ignored");
  EXPECT_EQ(UserConfigDirectory(), "/home/sysop/.config");
  config_home.Set(nullptr);
  EXPECT_EQ(UserConfigDirectory(), "/home/sysop/.config");
  home.Set(nullptr);
  // With neither variable there is no place to name, and the empty string says so.
  EXPECT_EQ(UserConfigDirectory(), "");
}

TEST(Paths, ExecutablePathNamesThisProgram) {
  const std::string path = ExecutablePath();
  ASSERT_FALSE(path.empty());
  // The path must be absolute, so that it stays right if the working directory changes.
  EXPECT_EQ(path.front(), '/');
  EXPECT_TRUE(EntryExists(path));
}

}  // namespace
}  // namespace dorventa::platform
