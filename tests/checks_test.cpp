// The checks a move, a copy and a delete make before their first change: each
// row sets up one reason to refuse, runs the command and expects the line that
// says why, the path the problem concerns, and nothing changed in either
// directory (every file byte for byte, no hidden file of the program's own).
// Faults that permissions would show only to some users are injected through
// the file layer.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/messages.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "test_area.h"
#include "test_names.h"
#include "transfer/operations.h"

namespace dorventa {
namespace {

using testing::CrLf;
using testing::RdcRecord;
using testing::TestArea;
namespace messages = catalog::messages;

// Everything a directory holds: name -> mode and bytes (or "directory").
std::map<std::string, std::string> Contents(const std::string& dir) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string path = entry.path().string();
    struct stat st {};
    // lstat describes the entry itself, so a symbolic link is recorded with its own mode and not
    // with that of what it points to.
    if (::lstat(path.c_str(), &st) != 0) continue;
    // The mask keeps the permission, set-id and sticky bits and drops the file type. The number is
    // printed in decimal, so a file of mode 0644 reads "mode 420" in a failure message.
    std::string what = "mode " + std::to_string(st.st_mode & 07777);
    if (S_ISDIR(st.st_mode)) {
      // What lies inside a subdirectory is not recorded, just that it is one and its mode.
      what = "directory " + what;
    } else {
      // A file that cannot be read still gets an entry, so its name and mode take part in the
      // comparison.
      what += ": " + testing::ReadBytes(path).value_or("<unreadable>");
    }
    // directory_iterator returns entries in no fixed order. The map sorts them by name, so two
    // snapshots of the same state compare equal with ==.
    contents[entry.path().filename().string()] = what;
  }
  return contents;
}

// kMove and kCopy both run transfer::TransferFile and differ in the request's move flag. kDelete
// runs transfer::DeleteFile, which has a result type of its own.
enum class Command { kMove, kCopy, kDelete };

// The full paths of a test's two directories. They are handed to the setups and faults as an
// argument because the rows are built before any test area exists.
struct Dirs {
  std::string from, to;
};

// One reason to refuse and what the command must report for it. The constructor takes the values
// that each row needs; the setters add the rest and return *this, so a row is written as one
// chained expression. Such a chain yields a Row&, so the list in Rows() copies the row out of the
// temporary while that still lives, and whatever a row holds has to be copyable.
struct Row {
  Row(const char* what_, Command command_, std::string line_, std::string path_, int error_)
      : what(what_),
        command(command_),
        line(std::move(line_)),
        path(std::move(path_)),
        error(error_) {}

  Row& Name(std::string n) {
    name = std::move(n);
    return *this;
  }
  // The setup runs before the snapshots are taken, so what it writes or removes counts as the
  // state that must stay unchanged.
  Row& Setup(std::function<void(TestArea&, const Dirs&)> s) {
    setup = std::move(s);
    return *this;
  }
  // The fault is installed after the snapshots and taken out before they are compared. It is asked
  // at the file layer's operations, so it must return 0 for whatever the row does not mean to
  // fail.
  Row& Fault(std::function<int(platform::FsOp, const std::string&, const Dirs&)> f) {
    fault = std::move(f);
    return *this;
  }
  Row& Found(transfer::CatalogueFlags f) {
    found = f;
    return *this;
  }
  // Read for moves and copies alone: the delete branch of the test takes its expected outcome from
  // error_box instead.
  Row& Outcome(transfer::TransferOutcome o) {
    outcome = o;
    return *this;
  }
  Row& ErrorBox() {
    error_box = true;
    return *this;
  }

  // Points at a literal in Rows(), which lives as long as the program, so copies of the row can
  // share it.
  const char* what;
  Command command;
  std::string line;  ///< the line in the description list(s)
  std::string path;  ///< relative to the area's root
  // Either an errno value such as EACCES or the file layer's own platform::kErrorStaleTemporary,
  // which marks a leftover temporary list.
  int error = 0;     ///< the cause noted with the path
  std::string name = "FILE.ZIP";
  /// Makes the reason to refuse in the two directories.
  std::function<void(TestArea&, const Dirs&)> setup;
  /// Fails an operation of the file layer: the error number, or 0 to let it run.
  std::function<int(platform::FsOp, const std::string&, const Dirs&)> fault;
  /// The flags of the click that chose the file; looked up anew when absent.
  std::optional<transfer::CatalogueFlags> found;
  /// The outcome of a move or copy (a delete is refused, or shows the error box).
  transfer::TransferOutcome outcome = transfer::TransferOutcome::kRefused;
  // Set for a delete that reports through its error box. The pane must then be empty, so the row's
  // line is not compared and is given as "".
  bool error_box = false;
};

// Passed to testing::NamedBy when the suite is instantiated, so a failing row can be told by its
// description.
std::string Name(const Row& row) {
  return row.what;
}

void WriteText(TestArea& area, const std::string& dir, const std::string& name,
               const std::string& bytes) {
  area.Write(dir, name, bytes);
}

// An operation on a path below `dir` whose name starts with `start`.
bool Below(const std::string& path, const std::string& dir, const std::string& start) {
  // A plain comparison of leading characters. With ".dorventa-" as the start it matches a hidden
  // file in that directory whatever follows the prefix, which is needed where the rest of the name
  // is not known beforehand.
  return path.starts_with(platform::JoinPath(dir, start));
}

// One complete list line, so a file with these bytes counts as non-empty. The lambdas below use it
// without capturing it because it has static storage.
const std::string kLeftover = CrLf({"FILE.ZIP     left by another program"});

// Builds the table of refusals. The small lambdas at the top are factories: each takes names and
// returns a setup that acts when the test runs, once the directories are known.
std::vector<Row> Rows() {
  const auto ro = [](const char* dir, const char* name) {
    // The returned setup outlives this call, so it copies the two pointers. Both point at literals
    // in the table; captured by reference, they would dangle as soon as the factory returned.
    return [=](TestArea&, const Dirs& dirs) {
      // Any dir other than "from" means the target directory, so a misspelt "from" would change
      // the wrong side without a complaint.
      testing::MakeReadOnly(
          platform::JoinPath(std::string(dir) == "from" ? dirs.from : dirs.to, name));
    };
  };
  // Puts a real file under the chosen name into the source. The refusal then has to come from the
  // name, not from a file that is missing.
  const auto own = [](const char* name) {
    return [=](TestArea& area, const Dirs& dirs) { WriteText(area, dirs.from, name, kLeftover); };
  };
  // Works on the source directory. The rows that use it also pass Found(both), since a list that
  // is absent counts as gone missing just when an earlier lookup had found the entry in it.
  const auto remove = [](const char* name) {
    return [=](TestArea&, const Dirs& dirs) {
      std::filesystem::remove(platform::JoinPath(dirs.from, name));
    };
  };
  const auto directory = [](const char* name) {
    return [=](TestArea&, const Dirs& dirs) {
      const std::string path = platform::JoinPath(dirs.to, name);
      // The fixture has already written a regular file under the list's name, and create_directory
      // does not replace a file, so the file has to go first.
      std::filesystem::remove(path);
      std::filesystem::create_directory(path);
    };
  };
  const auto leftover = [](const char* dir, const char* name) {
    return [=](TestArea& area, const Dirs& dirs) {
      // The bytes are the same for both kinds of list: what the rows check is that a non-empty
      // file of that name lies there, whichever directory it is in.
      WriteText(area, std::string(dir) == "from" ? dirs.from : dirs.to, name, kLeftover);
    };
  };
  const std::string own_line(messages::kOwnList);
  const std::string read_only_file(messages::kFileReadOnly);
  const std::string not_writable(messages::kTargetNotWritable);
  // In the rows below CFD1 goes with a source file that cannot be read, and CFD2 with something in
  // the target that already has the name and is not a writable file.
  const std::string cfd1 = messages::FileAccessProblem(messages::Location::CFD1);
  const std::string cfd2 = messages::FileAccessProblem(messages::Location::CFD2);
  // Stands for a click that found the file's entry in both lists.
  const transfer::CatalogueFlags both{true, true};
  using transfer::TransferOutcome;

  return {
      // The area's own lists are never moved, copied or deleted.
      Row("move FILES.BBS", Command::kMove, own_line, "from/FILES.BBS", EINVAL)
          .Name("FILES.BBS")
          .Setup([](TestArea&, const Dirs& dirs) {
            // The fixture gives the target a FILES.BBS too. With it gone the name is free there,
            // so the refusal cannot be the one for an existing target.
            std::filesystem::remove(platform::JoinPath(dirs.to, "FILES.BBS"));
          }),
      Row("copy FILES.RDC", Command::kCopy, own_line, "from/FILES.RDC", EINVAL)
          .Name("FILES.RDC")
          .Setup([](TestArea&, const Dirs& dirs) {
            // Frees the name in the target, as in the row before, this time for the other list.
            std::filesystem::remove(platform::JoinPath(dirs.to, "FILES.RDC"));
          }),
      Row("delete FILESNEW.BBS", Command::kDelete, own_line, "from/FILESNEW.BBS", EINVAL)
          .Name("FILESNEW.BBS")
          .Setup(own("FILESNEW.BBS")),
      Row("move filesnew.rdc", Command::kMove, own_line, "from/filesnew.rdc", EINVAL)
          .Name("filesnew.rdc")
          .Setup(own("filesnew.rdc")),
      Row("delete files.bbs in lower case", Command::kDelete, own_line, "from/files.bbs", EINVAL)
          .Name("files.bbs")
          .Setup(own("files.bbs")),

      // Nor are the hidden files of ours, which a running command may be writing.
      Row("move a hidden file of ours", Command::kMove, std::string(messages::kOwnHiddenName),
          "from/.dorventa-FILES.BBS.Ab3xQz", EINVAL)
          .Name(".dorventa-FILES.BBS.Ab3xQz")
          .Setup(own(".dorventa-FILES.BBS.Ab3xQz")),
      Row("copy a hidden file of ours", Command::kCopy, std::string(messages::kOwnHiddenName),
          "from/.dorventa-x", EINVAL)
          .Name(".dorventa-x")
          .Setup(own(".dorventa-x")),

      // A catalogue the command would change is read-only.
      Row("move from a read-only FILES.BBS", Command::kMove, messages::ListReadOnly("FILES.BBS"),
          "from/FILES.BBS", EACCES)
          .Setup(ro("from", "FILES.BBS")),
      Row("move from a read-only FILES.RDC", Command::kMove, messages::ListReadOnly("FILES.RDC"),
          "from/FILES.RDC", EACCES)
          .Setup(ro("from", "FILES.RDC")),
      Row("copy to a read-only FILES.RDC", Command::kCopy, messages::ListReadOnly("FILES.RDC"),
          "to/FILES.RDC", EACCES)
          .Setup(ro("to", "FILES.RDC")),
      Row("move to a read-only FILES.BBS", Command::kMove, messages::ListReadOnly("FILES.BBS"),
          "to/FILES.BBS", EACCES)
          .Setup(ro("to", "FILES.BBS")),
      Row("delete beside a read-only FILES.BBS", Command::kDelete,
          messages::ListReadOnly("FILES.BBS"), "from/FILES.BBS", EACCES)
          .Setup(ro("from", "FILES.BBS")),
      Row("delete beside a read-only FILES.RDC", Command::kDelete,
          messages::ListReadOnly("FILES.RDC"), "from/FILES.RDC", EACCES)
          .Setup(ro("from", "FILES.RDC")),

      // ... is not a regular file.
      Row("copy to a FILES.BBS that is a directory", Command::kCopy,
          messages::ListNotAFile("FILES.BBS"), "to/FILES.BBS", EISDIR)
          .Setup(directory("FILES.BBS")),
      Row("move to a FILES.RDC that is a directory", Command::kMove,
          messages::ListNotAFile("FILES.RDC"), "to/FILES.RDC", EISDIR)
          .Setup(directory("FILES.RDC")),

      // ... went missing since the click found the file's entry in it.
      Row("move after the source FILES.BBS went", Command::kMove,
          messages::ListCannotBeOpened("FILES.BBS"), "from/FILES.BBS", ENOENT)
          .Setup(remove("FILES.BBS"))
          .Found(both),
      Row("move after the source FILES.RDC went", Command::kMove,
          messages::ListCannotBeOpened("FILES.RDC"), "from/FILES.RDC", ENOENT)
          .Setup(remove("FILES.RDC"))
          .Found(both),
      Row("delete after FILES.RDC went", Command::kDelete,
          messages::ListCannotBeOpened("FILES.RDC"), "from/FILES.RDC", ENOENT)
          .Setup(remove("FILES.RDC"))
          .Found(both),

      // ... cannot be opened.
      Row("move when the source FILES.BBS cannot be opened", Command::kMove,
          messages::ListCannotBeOpened("FILES.BBS"), "from/FILES.BBS", EIO)
          .Fault([](platform::FsOp op, const std::string& path, const Dirs& dirs) {
            // The list stays on disk with its usual mode, and no other path or operation is
            // touched. The failure therefore differs from the missing and the read-only list
            // above, and EIO must come back as the cause.
            return op == platform::FsOp::Open && path == platform::JoinPath(dirs.from, "FILES.BBS")
                       ? EIO
                       : 0;
          })
          .Found(both),

      // A non-empty temporary list lies beside a catalogue the command changes.
      Row("move beside a leftover FILESNEW.BBS in the source", Command::kMove,
          messages::LeftoverList("FILESNEW.BBS"), "from/FILESNEW.BBS",
          platform::kErrorStaleTemporary)
          .Setup(leftover("from", "FILESNEW.BBS")),
      Row("copy beside a leftover filesnew.rdc in the target", Command::kCopy,
          messages::LeftoverList("FILESNEW.RDC"), "to/filesnew.rdc", platform::kErrorStaleTemporary)
          .Setup(leftover("to", "filesnew.rdc")),
      Row("copy onto a list ending at a Ctrl-Z beside a leftover FilesNew.Bbs", Command::kCopy,
          messages::LeftoverList("FILESNEW.BBS"), "to/FilesNew.Bbs", platform::kErrorStaleTemporary)
          .Setup([](TestArea& area, const Dirs& dirs) {
            // Replaces the fixture's target list with one that has a Ctrl-Z (0x1a) after its last
            // line, the DOS mark for the end of a text. The leftover beside it must be noticed all
            // the same.
            area.WriteFilesBbs(dirs.to, CrLf({"DST.ZIP      there"}) + "\x1a");
            // The name on disk is in mixed case. The line shown says FILESNEW.BBS, while the path
            // in the problem must keep the spelling found on disk.
            WriteText(area, dirs.to, "FilesNew.Bbs", kLeftover);
          }),
      Row("delete beside a leftover FILESNEW.RDC", Command::kDelete,
          messages::LeftoverList("FILESNEW.RDC"), "from/FILESNEW.RDC",
          platform::kErrorStaleTemporary)
          .Setup(leftover("from", "FILESNEW.RDC")),
      Row("delete beside a leftover FILESNEW.BBS", Command::kDelete, "", "from/FILESNEW.BBS",
          platform::kErrorStaleTemporary)
          .Setup(leftover("from", "FILESNEW.BBS"))
          .ErrorBox(),

      // A read-only file is neither moved nor deleted.
      Row("move a read-only file", Command::kMove, read_only_file, "from/FILE.ZIP", EACCES)
          .Setup(ro("from", "FILE.ZIP")),
      Row("delete a read-only file", Command::kDelete, read_only_file, "from/FILE.ZIP", EACCES)
          .Setup(ro("from", "FILE.ZIP")),

      // The file exists in the target: a writable one keeps its line whatever
      // else would fail, anything else of that name is the copy's CFD-2.
      Row("copy onto a writable file", Command::kCopy, std::string(messages::kTargetExists),
          "to/FILE.ZIP", EEXIST)
          .Setup([](TestArea& area, const Dirs& dirs) {
            // The existing file stays writable. That is what separates this row, with
            // kTargetExists, from the read-only one below, which ends in kCopyFailed.
            WriteText(area, dirs.to, "FILE.ZIP", "other");
          })
          .Outcome(TransferOutcome::kTargetExists),
      Row("move onto a writable file beside a read-only list and a leftover", Command::kMove,
          std::string(messages::kTargetExists), "to/FILE.ZIP", EEXIST)
          .Setup([](TestArea& area, const Dirs& dirs) {
            // Four reasons to refuse come together here: the name is taken in the target, a
            // leftover list lies in the source, and both the source's FILES.BBS and the file
            // itself are read-only. Just one problem is expected, the taken name, which fixes the
            // order in which the reasons are answered.
            WriteText(area, dirs.to, "FILE.ZIP", "other");
            WriteText(area, dirs.from, "FILESNEW.BBS", kLeftover);
            testing::MakeReadOnly(platform::JoinPath(dirs.from, "FILES.BBS"));
            testing::MakeReadOnly(platform::JoinPath(dirs.from, "FILE.ZIP"));
          })
          .Outcome(TransferOutcome::kTargetExists),
      Row("move onto a read-only file", Command::kMove, cfd2, "to/FILE.ZIP", EEXIST)
          .Setup([](TestArea& area, const Dirs& dirs) {
            WriteText(area, dirs.to, "FILE.ZIP", "other");
            // Being read-only changes the line and the outcome, but the cause noted with the path
            // is still EEXIST.
            testing::MakeReadOnly(platform::JoinPath(dirs.to, "FILE.ZIP"));
          })
          .Outcome(TransferOutcome::kCopyFailed),
      Row("copy onto a directory", Command::kCopy, cfd2, "to/FILE.ZIP", EEXIST)
          .Setup([](TestArea&, const Dirs& dirs) {
            // The cause is EEXIST here as well, unlike a list that is a directory, which is noted
            // with EISDIR.
            std::filesystem::create_directory(platform::JoinPath(dirs.to, "FILE.ZIP"));
          })
          .Outcome(TransferOutcome::kCopyFailed),

      // The source cannot be read.
      Row("copy a file that cannot be read", Command::kCopy, cfd1, "from/FILE.ZIP", EACCES)
          .Fault([](platform::FsOp op, const std::string& path, const Dirs& dirs) {
            // Just the file itself fails to open. The lists beside it can still be read, so the
            // checks on them pass and the file is the one problem left.
            return op == platform::FsOp::Open && path == platform::JoinPath(dirs.from, "FILE.ZIP")
                       ? EACCES
                       : 0;
          })
          .Outcome(TransferOutcome::kCopyFailed),
      Row("move a file that cannot be read", Command::kMove, cfd1, "from/FILE.ZIP", EACCES)
          .Fault([](platform::FsOp op, const std::string& path, const Dirs& dirs) {
            // A move expects the same line and outcome as the copy above, although a move could do
            // without reading the bytes where a rename is enough.
            return op == platform::FsOp::Open && path == platform::JoinPath(dirs.from, "FILE.ZIP")
                       ? EACCES
                       : 0;
          })
          .Outcome(TransferOutcome::kCopyFailed),

      // A file the source lists hold more than once cannot go whole.
      Row("move a file entered three times", Command::kMove,
          messages::SeveralEntries("FILES.BBS", {1, 2, 3}), "from/FILES.BBS", EEXIST)
          .Setup([](TestArea& area, const Dirs& dirs) {
            // Replaces the fixture's list. The third entry is in lower case and must be counted
            // too, so entries are matched to the file without regard to case.
            area.WriteFilesBbs(
                dirs.from, CrLf({"FILE.ZIP     eins", "FILE.ZIP     zwei", "file.zip     drei"}));
          }),
      Row("copy a file entered twice apart", Command::kCopy,
          messages::SeveralEntries("FILES.BBS", {1, 4}), "from/FILES.BBS", EEXIST)
          .Setup([](TestArea& area, const Dirs& dirs) {
            area.WriteFilesBbs(dirs.from, CrLf({"FILE.ZIP     eins", "   +mehr",
                                                "OTHER.ZIP    other", "file.zip     zwei"}));
          }),
      Row("move a file with two records", Command::kMove,
          messages::SeveralRecords("FILES.RDC", {1, 3}), "from/FILES.RDC", EEXIST)
          .Setup([](TestArea& area, const Dirs& dirs) {
            // Records are numbered from 1, so with OTHER.ZIP between them the two of FILE.ZIP are
            // 1 and 3. They are built with different values, 1 and 2, and so are not plain repeats
            // of each other.
            area.WriteFilesRdc(dirs.from, {RdcRecord("FILE.ZIP", 1), RdcRecord("OTHER.ZIP", 5),
                                           RdcRecord("FILE.ZIP", 2)});
          }),
      Row("copy a file with two records", Command::kCopy,
          messages::SeveralRecords("FILES.RDC", {1, 2}), "from/FILES.RDC", EEXIST)
          .Setup([](TestArea& area, const Dirs& dirs) {
            // The same with the two records next to each other, which gives 1 and 2.
            area.WriteFilesRdc(dirs.from, {RdcRecord("FILE.ZIP", 1), RdcRecord("FILE.ZIP", 2)});
          }),

      // The target directory cannot take a new file.
      Row("move into a directory that takes no new file", Command::kMove, not_writable, "to",
          EACCES)
          .Fault([](platform::FsOp op, const std::string& path, const Dirs& dirs) {
            // Refuses the hidden file that the command would create in the target. The problem
            // must name the directory "to" and not that file, whose name means nothing to the
            // user.
            return op == platform::FsOp::Create && Below(path, dirs.to, ".dorventa-") ? EACCES : 0;
          }),
      Row("copy into a directory that takes no new file", Command::kCopy, not_writable, "to",
          EACCES)
          .Fault([](platform::FsOp op, const std::string& path, const Dirs& dirs) {
            return op == platform::FsOp::Create && Below(path, dirs.to, ".dorventa-") ? EACCES : 0;
          }),

  };
}

// Gives each row a fresh area in which the command would have no reason to refuse, so that the
// row's own setup or fault is the one thing in its way.
class ChecksBeforeTheFirstChange : public ::testing::TestWithParam<Row> {
 protected:
  ChecksBeforeTheFirstChange() : dirs{area.Dir("from"), area.Dir("to")} {
    area.WriteFiles(dirs.from, {"FILE.ZIP", "OTHER.ZIP"});
    area.WriteFilesBbs(dirs.from,
                       CrLf({"FILE.ZIP     the file", "   +second line", "OTHER.ZIP    other"}));
    area.WriteFilesRdc(dirs.from, {RdcRecord("FILE.ZIP", 42), RdcRecord("OTHER.ZIP", 5)});
    // The target knows a different file, so FILE.ZIP is free there unless a row puts it in.
    area.WriteFiles(dirs.to, {"DST.ZIP"});
    area.WriteFilesBbs(dirs.to, CrLf({"DST.ZIP      in the target"}));
    area.WriteFilesRdc(dirs.to, {RdcRecord("DST.ZIP", 7)});
  }

  // Declared before dirs because the constructor makes the directories through it, and members are
  // initialised in the order of their declaration.
  TestArea area;
  Dirs dirs;
};

// The order matters: setup, snapshots, fault, command, fault removed, comparison. A snapshot taken
// before the setup would blame the command for what the setup changed.
TEST_P(ChecksBeforeTheFirstChange, RefusesWithItsLineAndChangesNothing) {
  const Row& row = GetParam();
  if (row.setup) row.setup(area, dirs);
  const auto from_before = Contents(dirs.from);
  const auto to_before = Contents(dirs.to);
  if (row.fault) {
    area.fs.SetFaultHook(
        [&](platform::FsOp op, const std::string& path) { return row.fault(op, path, dirs); });
  }

  // Both kinds of result carry their problems in the same form, so they are gathered here and
  // checked once, after the branches.
  std::vector<catalog::Problem> problems;
  if (row.command == Command::kDelete) {
    transfer::DeleteRequest request;
    request.name = row.name;
    request.dir = dirs.from;
    request.prefix = area.settings.GetContinuationPrefix();
    request.found = row.found;
    const transfer::DeleteResult result = transfer::DeleteFile(area.fs, area.settings, request);
    EXPECT_FALSE(result.ok());
    // A delete can be turned down in two ways: with the error box and an empty pane, or with a
    // line in the pane and an empty error box. Each branch also checks that the other way was not
    // used.
    if (row.error_box) {
      EXPECT_EQ(result.outcome, transfer::DeleteOutcome::kFilesBbsUntouched);
      EXPECT_EQ(result.error_box, messages::kFilesBbsUnchanged);
      EXPECT_TRUE(result.pane.lines.empty());
    } else {
      EXPECT_EQ(result.outcome, transfer::DeleteOutcome::kRefused);
      EXPECT_EQ(result.error_box, "");
      EXPECT_EQ(result.pane.lines, std::vector<std::string>{row.line});
    }
    // Neither list may have lost the entry, whichever way the delete was turned down.
    EXPECT_FALSE(result.bbs_removed);
    EXPECT_FALSE(result.rdc_removed);
    problems = result.problems;
  } else {
    transfer::TransferRequest request;
    request.name = row.name;
    request.source_dir = dirs.from;
    request.target_dir = dirs.to;
    request.move = row.command == Command::kMove;
    request.found = row.found;
    const transfer::TransferResult result = transfer::TransferFile(area.fs, area.settings, request);
    EXPECT_EQ(result.outcome, row.outcome);
    EXPECT_FALSE(result.ok());
    // The upper and the lower list must show the same single line; an additional line in either
    // would fail the comparison.
    EXPECT_EQ(result.upper.lines, std::vector<std::string>{row.line});
    EXPECT_EQ(result.lower.lines, std::vector<std::string>{row.line});
    problems = result.problems;
  }
  // From here on the file layer works without the fault, so nothing that runs after the command
  // meets it, the clean-up of the area included.
  area.fs.SetFaultHook(nullptr);

  // ASSERT, because problems[0] is read next. Exactly one is asked for, so a command that goes on
  // collecting reasons after the first fails here.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].path, platform::JoinPath(area.root(), row.path));
  EXPECT_EQ(problems[0].error, row.error);
  // The snapshots hold names, modes and bytes, so a hidden file left behind or a changed
  // permission fails here just as a rewritten list does.
  EXPECT_EQ(Contents(dirs.from), from_before) << "the source directory changed";
  EXPECT_EQ(Contents(dirs.to), to_before) << "the target directory changed";
}

// ValuesIn keeps copies of the rows, so the vector that Rows() returns may go away before the
// tests run.
INSTANTIATE_TEST_SUITE_P(EachCheck, ChecksBeforeTheFirstChange, ::testing::ValuesIn(Rows()),
                         testing::NamedBy(Name));

}  // namespace
}  // namespace dorventa
