/*
 * Runs the same file operations on a real directory and on the in-memory layer, and requires the
 * same outcome from both. A table row gives a function that works on a Tree and returns its
 * outcome as text. The parameterized test builds two fresh trees for each row, compares their
 * snapshots, runs the row on both against one expected text, and compares the snapshots again. The
 * tests after the table check the fault hook on both layers, and the size limit and the counted
 * lock waits in memory.
 */
#include "support/memory_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "platform/paths.h"
#include "test_area.h"

namespace dorventa::platform {
namespace {

using testing::TestArea;

// The same small tree, on the disk or in memory, with what the layer itself
// cannot make (links, the read-only bit) and a way to read any file.
class Tree {
 public:
  virtual ~Tree() = default;
  virtual FileSystem& fs() = 0;
  // An absolute path without a slash at the end, since callers add "/" themselves. It differs
  // between the two trees, so results that show paths have to be cut down to the part behind it.
  virtual const std::string& base() const = 0;
  // The target is stored as given: a relative one is looked up from the directory that holds the
  // link, not from the base.
  virtual void Symlink(const std::string& target, const std::string& path) = 0;
  virtual void MakeReadOnly(const std::string& path) = 0;
  // Gives nothing when the file cannot be read, which a snapshot shows as "?".
  virtual std::optional<std::string> Content(const std::string& path) = 0;

  // Lets the table name files relative to the base, so that one row fits both trees.
  std::string P(std::string_view name) const { return JoinPath(base(), name); }

  // d/FILE "file", d/RO "ro" (read-only), d/EMPTY "", d/sub/inner "in",
  // d/to-file -> d/FILE, d/to-sub -> sub, d/dangling -> nowhere, d/H1 = d/H2 "".
  void Build() {
    // Makes the base and d on the way to d/sub. It has to come first, because Put() does not make
    // missing directories.
    fs().MakeDirectories(P("d/sub"));
    Put("d/FILE", "file");
    Put("d/RO", "ro");
    // Comes after Put(), since the file has to exist before it can be marked.
    MakeReadOnly(P("d/RO"));
    Put("d/EMPTY", "");
    Put("d/sub/inner", "in");
    Put("d/H1", "");
    // Two names for one file give it a link count of 2, which the rows about hard links rely on.
    EXPECT_EQ(fs().Link(P("d/H1"), P("d/H2")), 0);
    // The links cover both ways to write a target: an absolute path here, the relative "sub" in
    // the next one. The last points to a name beside d that Build() does not make.
    Symlink(P("d/FILE"), P("d/to-file"));
    Symlink("sub", P("d/to-sub"));
    Symlink(P("nowhere"), P("d/dangling"));
  }

  void Put(std::string_view name, std::string_view bytes) {
    OpenResult created = fs().CreateExclusive(P(name));
    // Put() is for new files: a name already taken gives EEXIST. A failed ASSERT leaves Put() but
    // not its caller, so Build() goes on.
    ASSERT_TRUE(created.ok()) << name << ": " << ErrorText(created.error);
    created.file.Write(bytes.data(), bytes.size());
    created.file.Close();
  }

  // Every entry below the base with its kind, the read-only mark, its links
  // and content: what the two trees must agree on after each operation.
  std::string Snapshot() {
    std::string out;
    // Directories still to be listed, relative to the base, with "" for the base itself. A
    // directory's entries are all written before any directory below it is opened.
    std::vector<std::string> pending = {""};
    while (!pending.empty()) {
      const std::string rel = pending.back();
      pending.pop_back();
      std::vector<DirectoryEntry> entries = fs().ListEntries(rel.empty() ? base() : P(rel));
      // A directory is listed in no fixed order, so without sorting two equal trees could give
      // different text.
      std::sort(entries.begin(), entries.end(),
                [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
      for (const DirectoryEntry& entry : entries) {
        const std::string name = rel.empty() ? entry.name : rel + "/" + entry.name;
        // Asks about the entry itself and does not follow links, so d/to-sub shows as a link and
        // d/sub is not walked a second time through it.
        std::optional<FileStatus> status = fs().LinkStatus(P(name));
        if (!status) {
          out += name + " ?\n";
          continue;
        }
        // The target is not written out: the absolute ones begin with the base, which differs
        // between the trees.
        if (status->is_link) {
          out += name + " link\n";
        } else if (status->is_directory) {
          out += name + "/\n";
          pending.push_back(name);
        } else {
          // Gives lines such as "d/RO ro x1 'ro'" or "d/H1 x2 ''". The link count shows when an
          // operation made a copy where a second name was due, or broke a pair.
          out += name + (status->read_only ? " ro" : "") + " x" + std::to_string(status->links) +
                 " '" + Content(P(name)).value_or("?") + "'\n";
        }
      }
    }
    return out;
  }
};

class DiskTree : public Tree {
 public:
  FileSystem& fs() override { return area_.fs; }
  const std::string& base() const override { return base_; }
  void Symlink(const std::string& target, const std::string& path) override {
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
  }
  // The qualified name is needed: a plain MakeReadOnly(path) would call this method again without
  // end.
  void MakeReadOnly(const std::string& path) override { testing::MakeReadOnly(path); }
  // Reads by a test helper and not through fs(), so the content is seen independently of the layer
  // that is compared.
  std::optional<std::string> Content(const std::string& path) override {
    return testing::ReadBytes(path);
  }

 private:
  // Must stay before base_, whose initial value is a directory made in this area.
  TestArea area_;
  std::string base_ = area_.Dir("tree");  // beside the area's settings file
};

class MemoryTree : public Tree {
 public:
  FileSystem& fs() override { return fs_; }
  const std::string& base() const override { return base_; }
  void Symlink(const std::string& target, const std::string& path) override {
    ASSERT_EQ(fs_.MakeSymlink(target, path), 0) << path;
  }
  // Mode 0444 has no write bit for anyone, which the layer then reports as read-only.
  void MakeReadOnly(const std::string& path) override { ASSERT_EQ(fs_.SetMode(path, 0444), 0); }
  std::optional<std::string> Content(const std::string& path) override {
    return fs_.ReadFile(path);
  }

  MemoryFileSystem fs_;

 private:
  // Exists in memory once Build() has made the directories below it; the disk is not touched.
  std::string base_ = "/srv/area";
};

// Turns an error number into the name used in the table. A number not listed here comes out as
// "errno N", so an unexpected error still shows in the failure text. The stale mark is the layer's
// own code, not one of the system's.
std::string ErrorName(int error) {
  static const std::map<int, std::string> names = {{0, "ok"},
                                                   {ENOENT, "ENOENT"},
                                                   {EEXIST, "EEXIST"},
                                                   {EACCES, "EACCES"},
                                                   {EISDIR, "EISDIR"},
                                                   {ENOTDIR, "ENOTDIR"},
                                                   {ELOOP, "ELOOP"},
                                                   {EMLINK, "EMLINK"},
                                                   {EPERM, "EPERM"},
                                                   {ENOTEMPTY, "ENOTEMPTY"},
                                                   {EINVAL, "EINVAL"},
                                                   {ENOSPC, "ENOSPC"},
                                                   {kErrorStaleTemporary, "stale"}};
  auto it = names.find(error);
  return it != names.end() ? it->second : "errno " + std::to_string(error);
}

// Runs a raising operation: "ok", or the error's name.
std::string Raised(const std::function<void()>& operation) {
  // An exception other than IoError passes through and fails the test, as the operations are meant
  // to raise nothing else.
  try {
    operation();
    return "ok";
  } catch (const IoError& error) {
    return ErrorName(error.error_number());
  }
}

// Takes over the opened file, writes the given bytes if there are any, and closes it, so the write
// is finished before the snapshot that follows. A row that expects an error leaves out the bytes.
std::string Opened(OpenResult result, std::string_view write = "") {
  if (!result.ok()) return ErrorName(result.error);
  if (!write.empty()) result.file.Write(write.data(), write.size());
  result.file.Close();
  return "ok";
}

// Gives the names sorted, each followed by a space and directories marked with "/", as in "H1 RO
// sub/ ". An error takes the place of the whole list.
std::string Listing(const std::vector<DirectoryEntry>& entries, int error) {
  if (error != 0) return ErrorName(error);
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries)
    names.push_back(entry.name + (entry.is_directory ? "/" : ""));
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& name : names) out += name + " ";
  return out;
}

// Gives text such as "file ro 2b x1". Size and link count are added for regular files alone, since
// for directories they depend on the file system. The error is used when there is no status.
std::string Described(const std::optional<FileStatus>& status, int error) {
  if (!status) return ErrorName(error);
  std::string out = status->is_directory ? "dir"
                    : status->is_regular ? "file"
                    : status->is_link    ? "link"
                                         : "?";
  if (status->read_only) out += " ro";
  if (status->is_regular)
    out += " " + std::to_string(status->size) + "b x" + std::to_string(status->links);
  return out;
}

// Opens a file only to read it and gives what it holds.
std::string ReadOnlyOpen(OpenResult result) {
  if (!result.ok()) return ErrorName(result.error);
  char buffer[64];
  // Read once into 64 bytes, more than any file in the tree holds.
  const std::size_t n = result.file.Read(buffer, sizeof buffer);
  result.file.Close();
  return "read " + std::string(buffer, n);
}

// One operation as it is run on either tree. There is a single expected text, so two layers that
// agree on a wrong result still fail.
struct Case {
  const char* what;
  std::function<std::string(Tree&)> run;
  std::string expected;
};

// One table, run on both layers: each operation must give the expected result
// on both, and leave the same tree behind.
const std::vector<Case>& Cases() {
  // A static inside the function is built at the first call, so the table is ready for whoever
  // asks first, the list of parameters or a test.
  static const std::vector<Case> cases = {
      {"open file", [](Tree& t) { return Opened(t.fs().OpenExisting(t.P("d/FILE")), "F"); }, "ok"},
      {"open read-only", [](Tree& t) { return Opened(t.fs().OpenExisting(t.P("d/RO"))); },
       "EACCES"},
      {"open directory", [](Tree& t) { return Opened(t.fs().OpenExisting(t.P("d/sub"))); },
       "EISDIR"},
      {"open missing", [](Tree& t) { return Opened(t.fs().OpenExisting(t.P("d/none"))); },
       "ENOENT"},
      {"open through link",
       [](Tree& t) { return Opened(t.fs().OpenExisting(t.P("d/to-file")), "L"); }, "ok"},
      {"open dangling link", [](Tree& t) { return Opened(t.fs().OpenExisting(t.P("d/dangling"))); },
       "ENOENT"},
      {"open below a file", [](Tree& t) { return Opened(t.fs().OpenExisting(t.P("d/FILE/x"))); },
       "ENOTDIR"},
      {"read file", [](Tree& t) { return ReadOnlyOpen(t.fs().OpenForReading(t.P("d/FILE"))); },
       "read file"},
      {"read read-only",
       [](Tree& t) { return ReadOnlyOpen(t.fs().OpenForReading(t.P("d/RO"))).substr(0, 4); },
       "read"},
      {"read directory", [](Tree& t) { return ReadOnlyOpen(t.fs().OpenForReading(t.P("d/sub"))); },
       "EISDIR"},
      {"read missing", [](Tree& t) { return ReadOnlyOpen(t.fs().OpenForReading(t.P("d/none"))); },
       "ENOENT"},
      {"read through link",
       [](Tree& t) { return ReadOnlyOpen(t.fs().OpenForReading(t.P("d/to-file"))).substr(0, 4); },
       "read"},
      {"read dangling link",
       [](Tree& t) { return ReadOnlyOpen(t.fs().OpenForReading(t.P("d/dangling"))); }, "ENOENT"},
      {"read without following, file",
       [](Tree& t) { return ReadOnlyOpen(t.fs().OpenForReadingNoFollow(t.P("d/FILE"))); },
       "read file"},
      {"read without following, link",
       [](Tree& t) { return ReadOnlyOpen(t.fs().OpenForReadingNoFollow(t.P("d/to-file"))); },
       "ELOOP"},
      {"read without following, dangling link",
       [](Tree& t) { return ReadOnlyOpen(t.fs().OpenForReadingNoFollow(t.P("d/dangling"))); },
       "ELOOP"},
      {"read without following, link on the way",
       [](Tree& t) { return ReadOnlyOpen(t.fs().OpenForReadingNoFollow(t.P("d/to-sub/inner"))); },
       "read in"},
      {"real path",
       [](Tree& t) {
         // The base may itself lie behind a link on the disk, so it is resolved too before it is
         // cut off the results.
         const std::string base = t.fs().RealPath(t.base()).value_or("?");
         std::string out;
         for (const char* name :
              {"d/to-file", "d/to-sub/inner", "d/sub/../FILE", "d/dangling", "d"}) {
           // Starts at -1, which ErrorName() shows as "errno -1", so a call that fails without
           // setting the error does not pass for "ok".
           int error = -1;
           std::optional<std::string> real = t.fs().RealPath(t.P(name), &error);
           // A path inside the base is shown without it, so d/sub/../FILE becomes "d/FILE".
           // Otherwise the error's name stands there, as for the dangling link.
           out += (real && real->starts_with(base + "/") ? real->substr(base.size() + 1)
                                                         : ErrorName(error)) +
                  " ";
         }
         return out;
       },
       "d/FILE d/sub/inner d/FILE ENOENT d "},
      {"status of an open file",
       [](Tree& t) {
         // Opened through the link, so the status must be that of d/FILE, with its 4 bytes.
         OpenResult opened = t.fs().OpenExisting(t.P("d/to-file"));
         if (!opened.ok()) return ErrorName(opened.error);
         const FileStatus status = opened.file.Status();
         const std::optional<FileStatus> file = t.fs().LinkStatus(t.P("d/FILE"));
         const std::optional<FileStatus> link = t.fs().LinkStatus(t.P("d/to-file"));
         // An inode number is unique within one device only, so both are compared to tell that it
         // is the same file.
         return std::string(file && status.inode == file->inode && status.device == file->device
                                ? "the file"
                                : "?") +
                (link && status.inode != link->inode ? ", not the link" : ", ?") + ", " +
                std::to_string(status.size) + "b";
       },
       "the file, not the link, 4b"},
      {"list links",
       [](Tree& t) {
         std::vector<std::string> links;
         for (const DirectoryEntry& entry : t.fs().ListEntries(t.P("d"))) {
           if (entry.is_link) links.push_back(entry.name);
         }
         std::sort(links.begin(), links.end());
         std::string out;
         for (const std::string& name : links) out += name + " ";
         return out;
       },
       "dangling to-file to-sub "},
      {"mode of a new file",
       [](Tree& t) {
         // The mode is set explicitly, so the result does not depend on the process's umask.
         OpenResult created = t.fs().CreateExclusive(t.P("d/NEW"));
         if (!created.ok()) return ErrorName(created.error);
         created.file.SetMode(0640);
         created.file.Close();
         std::optional<FileStatus> st = t.fs().Stat(t.P("d/NEW"));
         // The mask drops the bits for the file type. The number is printed in decimal, 0640 as
         // 416, and the expected text is made the same way.
         return st ? std::to_string(st->mode & 0777) : std::string("none");
       },
       std::to_string(0640)},
      {"temporary new", [](Tree& t) { return Opened(t.fs().CreateTemporary(t.P("d/NEW")), "T"); },
       "ok"},
      {"temporary empty",
       [](Tree& t) { return Opened(t.fs().CreateTemporary(t.P("d/EMPTY")), "T"); }, "ok"},
      {"temporary stale", [](Tree& t) { return Opened(t.fs().CreateTemporary(t.P("d/FILE"))); },
       "stale"},
      {"temporary read-only", [](Tree& t) { return Opened(t.fs().CreateTemporary(t.P("d/RO"))); },
       "EACCES"},
      {"temporary link", [](Tree& t) { return Opened(t.fs().CreateTemporary(t.P("d/to-file"))); },
       "ELOOP"},
      {"temporary dangling",
       [](Tree& t) { return Opened(t.fs().CreateTemporary(t.P("d/dangling"))); }, "ELOOP"},
      {"temporary hard link", [](Tree& t) { return Opened(t.fs().CreateTemporary(t.P("d/H1"))); },
       "EMLINK"},
      {"temporary directory", [](Tree& t) { return Opened(t.fs().CreateTemporary(t.P("d/sub"))); },
       "EISDIR"},
      {"exclusive new", [](Tree& t) { return Opened(t.fs().CreateExclusive(t.P("d/NEW")), "X"); },
       "ok"},
      {"exclusive existing", [](Tree& t) { return Opened(t.fs().CreateExclusive(t.P("d/EMPTY"))); },
       "EEXIST"},
      {"exclusive dangling",
       [](Tree& t) { return Opened(t.fs().CreateExclusive(t.P("d/dangling"))); }, "EEXIST"},
      {"exclusive no parent",
       [](Tree& t) { return Opened(t.fs().CreateExclusive(t.P("d/none/X"))); }, "ENOENT"},
      {"truncate file",
       [](Tree& t) {
         // Three bytes replace the four of "file"; a leftover "e" would show in the snapshot.
         return Raised([&] { t.fs().CreateOrTruncate(t.P("d/FILE")).Write("new", 3); });
       },
       "ok"},
      {"truncate read-only",
       [](Tree& t) { return Raised([&] { t.fs().CreateOrTruncate(t.P("d/RO")); }); }, "EACCES"},
      {"truncate directory",
       [](Tree& t) { return Raised([&] { t.fs().CreateOrTruncate(t.P("d/sub")); }); }, "EISDIR"},
      {"truncate creates",
       [](Tree& t) { return Raised([&] { t.fs().CreateOrTruncate(t.P("d/NEW")); }); }, "ok"},
      {"remove file", [](Tree& t) { return Raised([&] { t.fs().Remove(t.P("d/FILE")); }); }, "ok"},
      {"remove read-only", [](Tree& t) { return Raised([&] { t.fs().Remove(t.P("d/RO")); }); },
       "EACCES"},
      {"remove directory", [](Tree& t) { return Raised([&] { t.fs().Remove(t.P("d/sub")); }); },
       "EISDIR"},
      {"remove link", [](Tree& t) { return Raised([&] { t.fs().Remove(t.P("d/to-file")); }); },
       "ok"},
      {"remove one hard link", [](Tree& t) { return Raised([&] { t.fs().Remove(t.P("d/H2")); }); },
       "ok"},
      {"remove missing", [](Tree& t) { return Raised([&] { t.fs().Remove(t.P("d/none")); }); },
       "ENOENT"},
      {"try remove read-only",
       [](Tree& t) { return std::to_string(t.fs().TryRemove(t.P("d/RO"))); }, "1"},
      {"try remove directory",
       [](Tree& t) { return std::to_string(t.fs().TryRemove(t.P("d/sub"))); }, "0"},
      {"try remove missing",
       [](Tree& t) { return std::to_string(t.fs().TryRemove(t.P("d/none"))); }, "0"},
      {"rename",
       [](Tree& t) { return Raised([&] { t.fs().Rename(t.P("d/FILE"), t.P("d/sub/MOVED")); }); },
       "ok"},
      {"rename over file",
       [](Tree& t) { return Raised([&] { t.fs().Rename(t.P("d/FILE"), t.P("d/EMPTY")); }); }, "ok"},
      {"rename read-only",
       [](Tree& t) { return Raised([&] { t.fs().Rename(t.P("d/RO"), t.P("d/NEW")); }); }, "EACCES"},
      {"rename over read-only",
       [](Tree& t) { return Raised([&] { t.fs().Rename(t.P("d/FILE"), t.P("d/RO")); }); },
       "EACCES"},
      {"rename file over directory",
       [](Tree& t) { return Raised([&] { t.fs().Rename(t.P("d/FILE"), t.P("d/sub")); }); },
       "EISDIR"},
      {"rename directory over file",
       [](Tree& t) { return Raised([&] { t.fs().Rename(t.P("d/sub"), t.P("d/FILE")); }); },
       "ENOTDIR"},
      {"rename directory into itself",
       [](Tree& t) { return Raised([&] { t.fs().Rename(t.P("d/sub"), t.P("d/sub/deeper")); }); },
       "EINVAL"},
      {"rename missing",
       [](Tree& t) { return Raised([&] { t.fs().Rename(t.P("d/none"), t.P("d/NEW")); }); },
       "ENOENT"},
      {"rename link",
       [](Tree& t) { return Raised([&] { t.fs().Rename(t.P("d/to-sub"), t.P("d/sub2")); }); },
       "ok"},
      {"rename hard link onto its twin",
       [](Tree& t) { return Raised([&] { t.fs().Rename(t.P("d/H1"), t.P("d/H2")); }); }, "ok"},
      {"no-replace rename",
       [](Tree& t) { return ErrorName(t.fs().RenameNoReplace(t.P("d/FILE"), t.P("NEW"))); }, "ok"},
      {"no-replace onto file",
       [](Tree& t) { return ErrorName(t.fs().RenameNoReplace(t.P("d/FILE"), t.P("d/EMPTY"))); },
       "EEXIST"},
      {"no-replace onto dangling link",
       [](Tree& t) { return ErrorName(t.fs().RenameNoReplace(t.P("d/FILE"), t.P("d/dangling"))); },
       "EEXIST"},
      {"no-replace read-only",
       [](Tree& t) { return ErrorName(t.fs().RenameNoReplace(t.P("d/RO"), t.P("NEW"))); },
       "EACCES"},
      {"no-replace no parent",
       [](Tree& t) { return ErrorName(t.fs().RenameNoReplace(t.P("d/FILE"), t.P("none/NEW"))); },
       "ENOENT"},
      {"link", [](Tree& t) { return ErrorName(t.fs().Link(t.P("d/FILE"), t.P("d/sub/SECOND"))); },
       "ok"},
      {"link onto existing",
       [](Tree& t) { return ErrorName(t.fs().Link(t.P("d/FILE"), t.P("d/EMPTY"))); }, "EEXIST"},
      {"link a directory",
       [](Tree& t) { return ErrorName(t.fs().Link(t.P("d/sub"), t.P("d/SUB2"))); }, "EPERM"},
      {"link missing", [](Tree& t) { return ErrorName(t.fs().Link(t.P("d/none"), t.P("d/NEW"))); },
       "ENOENT"},
      {"link a read-only file",
       [](Tree& t) { return ErrorName(t.fs().Link(t.P("d/RO"), t.P("d/RO2"))); }, "ok"},
      {"sync directory", [](Tree& t) { return Raised([&] { t.fs().SyncDirectory(t.P("d")); }); },
       "ok"},
      {"sync missing", [](Tree& t) { return Raised([&] { t.fs().SyncDirectory(t.P("none")); }); },
       "ENOENT"},
      {"sync file", [](Tree& t) { return Raised([&] { t.fs().SyncDirectory(t.P("d/FILE")); }); },
       "ENOTDIR"},
      {"make directories",
       [](Tree& t) { return Raised([&] { t.fs().MakeDirectories(t.P("d/a/b/c")); }); }, "ok"},
      {"make directories below a file",
       [](Tree& t) { return Raised([&] { t.fs().MakeDirectories(t.P("d/FILE/x")); }); }, "ENOTDIR"},
      {"make directories through a link",
       [](Tree& t) { return Raised([&] { t.fs().MakeDirectories(t.P("d/to-sub/new")); }); }, "ok"},
      {"exists",
       [](Tree& t) {
         // One digit for each name, in order. The link to a directory is followed and exists,
         // while the dangling link and a path below a plain file do not, hence 111000.
         std::string out;
         for (const char* name :
              {"d/FILE", "d/sub", "d/to-sub", "d/dangling", "d/none", "d/FILE/x"}) {
           out += std::to_string(t.fs().Exists(t.P(name)));
         }
         return out;
       },
       "111000"},
      {"list names",
       [](Tree& t) {
         // Starts at -1 so that the "ok" in the result proves that a successful call sets the
         // error to 0.
         int error = -1;
         std::vector<std::string> names = t.fs().ListNames(t.P("d"), &error);
         std::sort(names.begin(), names.end());
         std::string out = ErrorName(error) + ":";
         for (const std::string& name : names) out += " " + name;
         // The same variable is used again, so the error of the call before has to be replaced:
         // first 0 by ENOENT, then ENOENT by ENOTDIR.
         t.fs().ListNames(t.P("none"), &error);
         out += " / " + ErrorName(error);
         t.fs().ListNames(t.P("d/FILE"), &error);
         return out + " / " + ErrorName(error);
       },
       "ok: EMPTY FILE H1 H2 RO dangling sub to-file to-sub / ENOENT / ENOTDIR"},
      {"list entries",
       [](Tree& t) {
         std::string out;
         // An entry's kind follows links here, so to-sub gets a "/" while to-file and dangling do
         // not. Listing d/to-sub gives what d/sub holds.
         for (const char* dir : {"d", "d/to-sub", "d/dangling"}) {
           int error = -1;
           std::vector<DirectoryEntry> entries = t.fs().ListEntries(t.P(dir), &error);
           out += Listing(entries, error) + "/ ";
         }
         return out;
       },
       "EMPTY FILE H1 H2 RO dangling sub/ to-file to-sub/ / inner / ENOENT/ "},
      {"stat",
       [](Tree& t) {
         std::string out;
         // Stat() follows links: to-file is described as the file with 4 bytes, to-sub as a
         // directory, and the dangling link gives ENOENT. H1 shows the two names it shares with
         // H2.
         for (const char* name :
              {"d/FILE", "d/RO", "d/H1", "d/sub", "d/to-file", "d/to-sub", "d/dangling"}) {
           int error = -1;
           std::optional<FileStatus> status = t.fs().Stat(t.P(name), &error);
           out += Described(status, error) + "; ";
         }
         return out;
       },
       "file 4b x1; file ro 2b x1; file 0b x2; dir; file 4b x1; dir; ENOENT; "},
      {"lstat",
       [](Tree& t) {
         std::string out;
         // LinkStatus() describes the link itself, so the dangling one is found here and only the
         // missing name gives ENOENT.
         for (const char* name : {"d/FILE", "d/to-file", "d/dangling", "d/none"}) {
           int error = -1;
           std::optional<FileStatus> status = t.fs().LinkStatus(t.P(name), &error);
           out += Described(status, error) + "; ";
         }
         return out;
       },
       "file 4b x1; link; link; ENOENT; "},
      {"patterns",
       [](Tree& t) {
         std::string out;
         // One digit for each pattern, in order. Wildcards work in the middle of a path too. d/.*
         // matches although the tree has no such file, because the directory's own "." and ".."
         // count, as in glob().
         for (const char* pattern : {"d/*", "d/F*", "d/?ILE", "d/*.ZIP", "d/sub/*", "d/*/inner",
                                     "d/*/none", "d/.*", "none/*", "d/s[u]b"}) {
           out += std::to_string(t.fs().MatchesAny(t.P(pattern)));
         }
         return out;
       },
       "1110110101"},
      {"file positions",
       [](Tree& t) {
         File file = t.fs().OpenExistingOrThrow(t.P("d/FILE"));
         char buffer[8] = {};
         std::string out = std::to_string(file.Size());
         // Asks for 8 bytes from offset 1 of "file" and gets the 3 that are left, "ile".
         const std::size_t read = file.ReadAt(buffer, 8, 1);
         out += " " + std::to_string(read) + std::string(buffer, 3);
         file.SeekToEnd();
         file.Write("++", 2);
         // The file is "file++" with 6 bytes by now, so writing 2 bytes at 7 leaves a gap at
         // offset 6 and makes it 9 bytes long.
         file.WriteAt("AB", 2, 7);  // beyond the end: the gap reads as zero bytes
         file.SeekTo(1);
         // From offset 1 there are exactly 8 bytes: "ile++", the zero byte and "AB". The expected
         // text is given with its length of 18, as the zero byte would otherwise end it.
         const std::size_t rest = file.Read(buffer, 8);
         out += " " + std::to_string(rest) + std::string(buffer, rest) + " " +
                std::to_string(file.Size());
         // Leaves "fil", which the returned text does not show but the snapshot afterwards does.
         file.Truncate(3);
         file.Sync();
         file.Close();
         return out;
       },
       std::string("4 3ile 8ile++\0AB 9", 18)},
      {"read from an unlinked open file",
       [](Tree& t) {
         File file = t.fs().OpenExistingOrThrow(t.P("d/FILE"));
         // The name goes while the file is open. The handle must still read all 4 bytes, as POSIX
         // keeps a file's data until its last handle is closed.
         t.fs().Remove(t.P("d/FILE"));
         char buffer[8] = {};
         const std::size_t read = file.Read(buffer, 8);
         std::string out = std::to_string(read) + std::string(buffer, 4);
         file.Close();
         return out;
       },
       "4file"},
  };
  return cases;
}

class SameOnBothLayers : public ::testing::TestWithParam<std::size_t> {};

// The parameter is the row's index. Rows change their trees, so each one gets a newly built pair
// and does not depend on the order of the tests.
TEST_P(SameOnBothLayers, ResultAndTree) {
  const Case& c = Cases()[GetParam()];
  DiskTree disk;
  MemoryTree memory;
  disk.Build();
  memory.Build();
  // Fatal on purpose: if the trees differ at the start, a difference at the end says nothing about
  // the operation.
  ASSERT_EQ(disk.Snapshot(), memory.Snapshot()) << "the trees differ before";
  EXPECT_EQ(c.run(disk), c.expected) << c.what << " on the disk";
  EXPECT_EQ(c.run(memory), c.expected) << c.what << " in memory";
  EXPECT_EQ(disk.Snapshot(), memory.Snapshot()) << c.what;
}

// The range runs up to but not including the size of the table, so a new row becomes a test by
// itself.
INSTANTIATE_TEST_SUITE_P(Table, SameOnBothLayers, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& row) {
                           // GoogleTest allows only letters, digits and underscores in a test's
                           // name, so "open read-only" becomes open_read_only. Two rows must not
                           // end up with the same name.
                           std::string name = Cases()[row.param].what;
                           for (char& ch : name) {
                             // The cast matters because isalnum() is undefined for a negative
                             // char.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(MemoryFileSystem, FaultHookIsAskedAsOnTheDisk) {
  // The tree in memory, despite its name. Both trees are built before the hook is set, so building
  // them is not recorded.
  MemoryTree disk_free;
  DiskTree disk;
  disk.Build();
  disk_free.Build();
  for (Tree* tree : std::initializer_list<Tree*>{&disk, &disk_free}) {
    std::vector<std::string> seen;
    // Writes down each operation with its path behind the base, such as "create /d/NEW", so both
    // trees can be held to one list. Answering EIO makes each sync fail, while 0 lets an operation
    // go ahead.
    tree->fs().SetFaultHook([&](FsOp op, const std::string& path) {
      seen.push_back(std::string(FsOpName(op)) + " " + path.substr(tree->base().size()));
      return op == FsOp::Sync ? EIO : 0;
    });
    File file = tree->fs().CreateOrTruncate(tree->P("d/NEW"));
    file.Write("x", 1);
    // A refused sync is still recorded, since the hook notes the operation before it answers. The
    // file can be closed as usual afterwards.
    EXPECT_THROW(file.Sync(), IoError);
    file.Close();
    EXPECT_THROW(tree->fs().SyncDirectory(tree->P("d")), IoError);
    tree->fs().ListEntries(tree->P("d"));
    tree->fs().Rename(tree->P("d/NEW"), tree->P("d/NEWER"));
    EXPECT_TRUE(tree->fs().TryRemove(tree->P("d/NEWER")));
    std::vector<std::string> looked_up(seen.begin(), seen.end());
    // Status lookups below d are left out, as the two layers may make them at different points.
    // What remains is compared in order.
    looked_up.erase(
        std::remove_if(looked_up.begin(), looked_up.end(),
                       [](const std::string& s) { return s.rfind("stat /d/", 0) == 0; }),
        looked_up.end());
    // CreateOrTruncate() asks twice, for the creation and for the truncation. A rename is reported
    // with the old name, and syncing a directory counts as the same operation as syncing a file.
    EXPECT_EQ(looked_up,
              (std::vector<std::string>{"create /d/NEW", "truncate /d/NEW", "write /d/NEW",
                                        "sync /d/NEW", "close /d/NEW", "sync /d", "list /d",
                                        "rename /d/NEW", "remove /d/NEWER"}));
    // Links are looked up during the listing, the other entries are not.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "stat /d/to-file"), 1);
    // Checked in memory alone; whether the disk layer looks up a plain file while listing is left
    // open.
    if (tree == &disk_free) {
      EXPECT_EQ(std::count(seen.begin(), seen.end(), "stat /d/FILE"), 0);
    }
  }
}

TEST(MemoryFileSystem, FullDiskFailsTheWriteThatDoesNotFit) {
  MemoryFileSystem fs;
  fs.MakeDirectories("/a");
  fs.SetCapacity(10);
  File file = fs.CreateOrTruncate("/a/F");
  file.Write("123456", 6);
  try {
    // 6 of the 10 bytes are taken, so "abcd" still fits and "ef" does not. The error comes after
    // the part that fits has been written.
    file.Write("abcdef", 6);
    ADD_FAILURE() << "no error raised";
  } catch (const IoError& error) {
    EXPECT_EQ(error.error_number(), ENOSPC);
  }
  file.Close();
  EXPECT_EQ(*fs.ReadFile("/a/F"), "123456abcd") << "what fits is written, as on a full disk";
  // Counts the bytes of file content; the directory /a takes up none.
  EXPECT_EQ(fs.used(), 10u);
  fs.Remove("/a/F");
  EXPECT_EQ(fs.used(), 0u) << "a removed file gives its room back";
  // Exactly 10 bytes fit, so the limit itself is still allowed, and one byte more is refused.
  // WriteFile() returns the error where Write() raises it.
  EXPECT_EQ(fs.WriteFile("/a/G", "0123456789"), 0);
  EXPECT_EQ(fs.WriteFile("/a/H", "x"), ENOSPC);
  fs.Clear();
  EXPECT_EQ(fs.used(), 0u);
  EXPECT_TRUE(fs.ListNames("/").empty());
}

// The wait for a lock held goes by in looks, one a millisecond of it: the
// observer hears of each, may let go of the lock or call the wait off, and a
// lock still held after the last look gives busy, however fast the machine.
TEST(MemoryFileSystem, AWaitForALockIsCountedInLooks) {
  struct Row {
    int release_at;  // the look that lets go; 0: none
    int expected_error;
    int expected_looks;
  };
  // The wait is 5 ms, so there are 5 looks. A release at look 3 ends the wait there, one at look 5
  // is still in time, and one at look 6 does not come, because the wait is over after 5.
  for (const Row& row :
       {Row{0, kErrorBusy, 5}, Row{3, 0, 3}, Row{5, 0, 5}, Row{6, kErrorBusy, 5}}) {
    SCOPED_TRACE("released at look " + std::to_string(row.release_at));
    MemoryFileSystem fs;
    fs.MakeDirectories("/a");
    ASSERT_EQ(fs.WriteFile("/a/FILES.BBS", "x"), 0);
    fs.HoldAs(4711);
    LockedCatalogue board =
        fs.LockCatalogueWithin("/a/FILES.BBS", true, std::chrono::milliseconds(0));
    fs.HoldAs(0);
    ASSERT_TRUE(board.lock.held());
    int looks = 0;
    fs.SetLockWaitObserver([&](const std::string& path) {
      EXPECT_EQ(path, "/a/FILES.BBS");
      // The lock is tried again after the observer returns, so the look that lets go is also the
      // last one counted.
      if (++looks == row.release_at) board = {};
      return true;
    });
    // A shared lock is asked for, which the board's exclusive one keeps out.
    LockedCatalogue ours =
        fs.LockCatalogueWithin("/a/FILES.BBS", false, std::chrono::milliseconds(5));
    EXPECT_EQ(ours.error, row.expected_error);
    EXPECT_EQ(ours.lock.held(), row.expected_error == 0);
    // The holder is looked at only when the lock was refused, as there is none to name otherwise.
    if (row.expected_error == kErrorBusy) {
      EXPECT_EQ(ours.holder, 4711);
    }
    EXPECT_EQ(looks, row.expected_looks);
  }
  // An observer that calls the wait off ends it at once.
  MemoryFileSystem fs;
  fs.MakeDirectories("/a");
  ASSERT_EQ(fs.WriteFile("/a/FILES.BBS", "x"), 0);
  // Stays held to the end of the test, so the second request for the same list can end only
  // through the observer or the wait.
  LockedCatalogue held = fs.LockCatalogueWithin("/a/FILES.BBS", true, std::chrono::milliseconds(0));
  fs.SetLockWaitObserver([](const std::string&) { return false; });
  // An hour would be 3,600,000 looks; returning false at the first one ends the wait with
  // ECANCELED, which tells it apart from a wait that ran out.
  EXPECT_EQ(fs.LockCatalogueWithin("/a/FILES.BBS", true, std::chrono::hours(1)).error, ECANCELED);
}

}  // namespace
}  // namespace dorventa::platform
