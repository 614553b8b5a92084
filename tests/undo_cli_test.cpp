// dorventa-cli undo and redo end to end: every command of the command line,
// alone and over fifty files, taken back leaves both areas byte for byte as
// they were, and done again as they were after it; a deleted file sits in the
// trash where the freedesktop.org clients (trash-cli) see it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"
#include "test_area.h"

namespace dorventa {
namespace {

using testing::CrLf;
using testing::RdcRecord;
using testing::TestArea;

// Maps each path below root, with root cut off, to its bytes. Directories are entries too, so
// comparing two maps finds added, removed and changed files as well as a directory left behind. A
// file that cannot be read counts as "?". Times and permissions are not compared.
std::map<std::string, std::string> AreasBelow(const std::string& root) {
  std::map<std::string, std::string> bytes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = entry.path().string();
    bytes[path.substr(root.size())] =
        entry.is_directory() ? "<dir>" : testing::ReadBytes(path).value_or("?");
  }
  return bytes;
}

// Gives each test two areas with lists beside the files. FILE.ZIP has a description of two lines
// and README has none, so a command that takes an entry out of a list and puts it back must also
// restore its neighbours and its place.
class UndoCliTest : public ::testing::Test {
 public:
  UndoCliTest() : up(area.Dir("up")), down(area.Dir("down")) {
    area.WriteFiles(up, {"FILE.ZIP", "OTHER.ZIP", "README"});
    // The umlaut bytes are single bytes of a DOS code page, not UTF-8. The literals break after
    // them because the following e and b are hex digits and would join the escape.
    std::string bbs =
        CrLf({"FILE.ZIP     Gro\xE1"
              "e Datei",
              "   +mehr",
              "OTHER.ZIP    \x81"
              "brig"});
    std::string rdc = RdcRecord("FILE.ZIP", 42) + RdcRecord("OTHER.ZIP", -5);
    // F101.ZIP to F150.ZIP each get their own contents, description and record, so a mix-up
    // between two of them shows in the comparison.
    for (int i = 1; i <= 50; ++i) {
      const std::string name = "F" + std::to_string(100 + i) + ".ZIP";
      area.Write(up, name, "Datei " + name);
      bbs += CrLf({name + "     Nummer " + std::to_string(i)});
      rdc += RdcRecord(name, i);
    }
    area.WriteFilesBbs(up, bbs);
    testing::WriteBytes(up + "/FILES.RDC", rdc);
    area.WriteFilesBbs(down, CrLf({"DOWN.ZIP     Schon da"}));
  }

  // Each call is a process of its own. What undo knows about an earlier command must therefore
  // have been kept on disk, and the shared settings path ties the calls together.
  testing::ProgramRun Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {DORVENTA_CLI, "--settings", area.settings_path()});
    return testing::RunProgram(args);
  }
  // Must name the same files as the loop in the constructor.
  std::vector<std::string> Fifty() const {
    std::vector<std::string> names;
    for (int i = 1; i <= 50; ++i) names.push_back("F" + std::to_string(100 + i) + ".ZIP");
    return names;
  }
  // Takes in everything below the root, so whatever a command leaves there counts as a difference.
  std::map<std::string, std::string> Areas() { return AreasBelow(area.root()); }

  TestArea area;
  // Built from area, so they have to be declared after it.
  std::string up, down;
};

struct UndoCliRow {
  std::string label;
  // A function rather than a finished list, because the directories exist only once the fixture
  // has been built. The lambdas in the table capture nothing and so convert to this pointer.
  std::vector<std::string> (*args)(const UndoCliTest&);
};

class UndoCliEveryCommand : public UndoCliTest, public ::testing::WithParamInterface<UndoCliRow> {};

TEST_P(UndoCliEveryCommand, UndoLeavesTheAreasAsTheyWereAndRedoAsAfter) {
  const auto before = Areas();
  const testing::ProgramRun command = Cli(GetParam().args(*this));
  ASSERT_EQ(command.status, 0) << command.err;
  const auto after = Areas();
  // If the command changed nothing, the comparisons after undo and redo would hold without proving
  // anything.
  ASSERT_NE(after, before);

  const testing::ProgramRun undone = Cli({"undo"});
  EXPECT_EQ(undone.status, 0) << undone.out << undone.err;
  // Only the beginning is compared, since the rest depends on the command.
  EXPECT_TRUE(
      undone.out.starts_with("R\xC3\xBC"
                             "ckg\xC3\xA4ngig gemacht: "))
      << undone.out;
  // Compared before redo runs, so that redo starts from a state known to be restored.
  EXPECT_EQ(Areas(), before);

  const testing::ProgramRun redone = Cli({"redo"});
  EXPECT_EQ(redone.status, 0) << redone.out << redone.err;
  EXPECT_EQ(Areas(), after);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UndoCliEveryCommand,
    ::testing::Values(
        UndoCliRow{"Copy",
                   [](const UndoCliTest& fixture) {
                     return std::vector<std::string>{"copy", "FILE.ZIP", fixture.up, fixture.down};
                   }},
        UndoCliRow{"Move",
                   [](const UndoCliTest& fixture) {
                     return std::vector<std::string>{"move", "FILE.ZIP", fixture.up, fixture.down};
                   }},
        UndoCliRow{"Delete",
                   [](const UndoCliTest& fixture) {
                     return std::vector<std::string>{"delete", fixture.up, "FILE.ZIP", "--yes"};
                   }},
        UndoCliRow{"Rename",
                   [](const UndoCliTest& fixture) {
                     return std::vector<std::string>{"rename", fixture.up, "FILE.ZIP", "NEU.ZIP"};
                   }},
        UndoCliRow{"MoveFifty",
                   [](const UndoCliTest& fixture) {
                     // Copy and move take the names first and then both directories; delete takes
                     // its directory first.
                     std::vector<std::string> args{"move"};
                     for (const std::string& name : fixture.Fifty()) args.push_back(name);
                     args.push_back(fixture.up);
                     args.push_back(fixture.down);
                     return args;
                   }},
        UndoCliRow{"DeleteFifty",
                   [](const UndoCliTest& fixture) {
                     std::vector<std::string> args{"delete", fixture.up};
                     for (const std::string& name : fixture.Fifty()) args.push_back(name);
                     args.push_back("--yes");
                     return args;
                   }}),
    [](const ::testing::TestParamInfo<UndoCliRow>& row) { return row.param.label; });

TEST_F(UndoCliTest, DescribeIsTakenBack) {
  const auto before = Areas();
  // The text goes beside the root, not below it, so that it does not show up in Areas(). Taking
  // the root's own name keeps it apart from the files of tests with another root.
  const std::string input = area.Write(
      area.root() + "/..", std::filesystem::path(area.root()).filename().string() + ".txt",
      "Neue Beschreibung\n");
  // The shell sees the first argument after the script as $0, here the input file, and the rest as
  // "$@", the command to run. Because of exec the status checked below is the program's own.
  const testing::ProgramRun described = testing::RunProgram(
      {"/bin/sh", "-c", "exec \"$@\" < \"$0\"", input, DORVENTA_CLI, "--settings",
       area.settings_path(), "describe", up, "OTHER.ZIP", "--set", "-"});
  std::filesystem::remove(input);
  ASSERT_EQ(described.status, 0) << described.err;
  ASSERT_NE(Areas(), before);
  const testing::ProgramRun undone = Cli({"undo"});
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(undone.out,
            "R\xC3\xBC"
            "ckg\xC3\xA4ngig gemacht: Beschreiben OTHER.ZIP\n");
  EXPECT_EQ(Areas(), before);
}

TEST_F(UndoCliTest, RefusesByNameWhenTheMovedFileChanged) {
  ASSERT_EQ(Cli({"move", "FILE.ZIP", up, down}).status, 0);
  // The moved file now has other contents than the move left behind. Moving it back would carry
  // this edit along, so undo has to refuse.
  area.Write(down, "FILE.ZIP", "von Hand ge\xC3\xA4ndert");
  const auto changed = Areas();
  const testing::ProgramRun refused = Cli({"undo"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out,
            "Datei ge\xC3\xA4ndert oder fort: " + down + "/FILE.ZIP, nichts ver\xC3\xA4ndert !\n");
  // Refusing must come before any change: the lists are still those of the move as well.
  EXPECT_EQ(Areas(), changed);
}

TEST_F(UndoCliTest, ListsTheJournalAndSaysWhatADryRunWouldDo) {
  ASSERT_EQ(Cli({"copy", "FILE.ZIP", up, down}).status, 0);
  ASSERT_EQ(Cli({"rename", up, "OTHER.ZIP", "ANDERS.ZIP"}).status, 0);
  const auto after = Areas();
  // Of the two commands the newer one, the rename, is offered, and the words say what would happen
  // rather than what did.
  const testing::ProgramRun dry = Cli({"undo", "--dry-run"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.out,
            "W\xC3\xBCrde r\xC3\xBC"
            "ckg\xC3\xA4ngig machen: Umbenennen OTHER.ZIP\n");
  EXPECT_EQ(Areas(), after);
  // The dry run must not have used up the rename: this call takes it back, as the list then shows.
  ASSERT_EQ(Cli({"undo"}).status, 0);
  const testing::ProgramRun list = Cli({"undo", "--list"});
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("Umbenennen OTHER.ZIP  (r\xC3\xBC"
                          "ckg\xC3\xA4ngig gemacht)\n"),
            std::string::npos)
      << list.out;
  // The line break right after the name shows that the copy is not marked as taken back.
  EXPECT_NE(list.out.find("Kopieren FILE.ZIP\n"), std::string::npos) << list.out;
  EXPECT_LT(list.out.find("Umbenennen"), list.out.find("Kopieren"));  // newest first
}

// The deletion is still recorded: undo stops at it with status 1 and names the file.
TEST_F(UndoCliTest, PermanentlyDeletesForGoodAndThatIsNotTakenBack) {
  ASSERT_EQ(Cli({"delete", up, "FILE.ZIP", "--yes", "--permanently"}).status, 0);
  EXPECT_FALSE(area.Exists(up, "FILE.ZIP"));
  const auto after = Areas();
  const testing::ProgramRun refused = Cli({"undo"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out,
            "Endg\xC3\xBCltig gel\xC3\xB6scht: " + up + "/FILE.ZIP, nichts ver\xC3\xA4ndert !\n");
  EXPECT_EQ(Areas(), after);
}

// The real trash clients of Debian's trash-cli, where they are installed.
bool HaveTrashCli() {
  // The shell's status is 0 only when both commands are found.
  return std::system(
             "command -v trash-list >/dev/null 2>&1 && command -v trash-put >/dev/null 2>&1") == 0;
}

TEST_F(UndoCliTest, TrashListShowsADeletedFileUntilItIsUndoneAndTrashPutsFilesStay) {
  if (!HaveTrashCli()) GTEST_SKIP() << "trash-cli is not installed (tools/install-deps.sh test)";
  // A file that another program put in the trash. It has to stay listed through our delete and our
  // undo.
  const std::string other = area.Write(area.Dir("elsewhere"), "KEEP.TXT", "behalten");
  ASSERT_EQ(testing::RunProgram({"/bin/sh", "-c", "exec trash-put \"$0\"", other}).status, 0);

  ASSERT_EQ(Cli({"delete", up, "FILE.ZIP", "--yes"}).status, 0);
  testing::ProgramRun listed = testing::RunProgram({"/bin/sh", "-c", "exec trash-list"});
  // The blank before the path and the line break after it make the whole path match, not a part of
  // a longer one.
  EXPECT_NE(listed.out.find(" " + up + "/FILE.ZIP\n"), std::string::npos)
      << listed.out << listed.err;
  EXPECT_NE(listed.out.find(" " + other + "\n"), std::string::npos) << listed.out;

  ASSERT_EQ(Cli({"undo"}).status, 0);
  EXPECT_TRUE(area.Exists(up, "FILE.ZIP"));
  listed = testing::RunProgram({"/bin/sh", "-c", "exec trash-list"});
  // Searched without the blank and the line break, so that any remaining mention of the file fails
  // the test.
  EXPECT_EQ(listed.out.find(up + "/FILE.ZIP"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find(" " + other + "\n"), std::string::npos) << listed.out;
}

}  // namespace
}  // namespace dorventa
