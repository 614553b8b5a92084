/*
 * Checks how a PaneModel lists, sorts, marks and scrolls a directory, using files that TestArea
 * really writes. The fixture points both parts of pane.controls() at one small area. The tests
 * then move the cursor or set marks on the pane and read the outcome back from the pane or from
 * its file list, so both views must agree on one state. Show() on the same path counts as a fresh
 * read, and tests that add or remove files call it before they look again. The last suite compares
 * the pane's order with ui::NameOrder over thousands of names.
 */
#include "tui/pane.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "test_area.h"
#include "ui/name_order.h"

namespace dorventa::tui {
namespace {

using dorventa::testing::TestArea;

// The slash added to directories lets one list of strings check order and kind together.
std::vector<std::string> Names(PaneModel& pane) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < pane.size(); ++i) {
    names.push_back(pane.entry(i).name + (pane.entry(i).is_directory ? "/" : ""));
  }
  return names;
}

class PaneTest : public ::testing::Test {
 public:
  PaneTest() : dir(area.Dir("area")), pane(area.fs, [] { return std::vector<std::string>{"/"}; }) {
    area.WriteFiles(dir, {"b.zip", "A.ZIP", "C.ZIP", ".hidden"});
    area.Dir("area/SUB");
    area.Dir("area/ALT");
    Show(dir);
  }
  // Sets both controls to the same path, so a single change of directory reaches the pane twice.
  void Show(const std::string& path) {
    ui::PaneControls c = pane.controls();
    c.directories.SetDirectory(path);
    c.files.SetDirectory(path);
  }
  ui::FileList& files() { return pane.controls().files; }

  // Members are built in this order: dir is made by area, and pane takes area.fs, so area has to
  // come first.
  TestArea area;
  std::string dir;
  PaneModel pane;
};

TEST_F(PaneTest, ParentFirstThenDirectoriesThenFilesEachAsPeopleReadNames) {
  EXPECT_EQ(Names(pane), (std::vector<std::string>{"../", "ALT/", "SUB/", ".hidden", "A.ZIP",
                                                   "b.zip", "C.ZIP"}));
  EXPECT_EQ(pane.cursor(), 0u);
  Show("/");
  EXPECT_NE(Names(pane).front(), "../") << "the root has no parent";
}

// The expected 207 entries are "..", two directories, the fixture's four files and the 200 written
// here.
TEST_F(PaneTest, ListsInOnePassWithoutAStatPerFile) {
  for (int i = 0; i < 200; ++i) area.Write(dir, "F" + std::to_string(i) + ".ZIP", "x");
  std::map<platform::FsOp, int> calls;
  // The hook only counts: returning 0 lets the operation go on.
  area.fs.SetFaultHook([&calls](platform::FsOp op, const std::string&) {
    ++calls[op];
    return 0;
  });
  Show(dir);
  // Asking for the size while the hook is still set makes sure that a listing put off until it is
  // needed is counted too.
  EXPECT_EQ(pane.size(), 207u);
  // The hook refers to the local map, while area lives on until the fixture ends, so it is taken
  // out here.
  area.fs.SetFaultHook(nullptr);
  EXPECT_EQ(calls[platform::FsOp::List], 1);
  EXPECT_EQ(calls[platform::FsOp::Stat], 0);
}

TEST_F(PaneTest, TheHandlersSettingTheDirectoryTwiceReadItOnce) {
  const int before = pane.reads();
  Show(dir);
  Show(dir);
  pane.size();
  EXPECT_EQ(pane.reads(), before + 1);
}

TEST_F(PaneTest, SelectionIsTheMarkedFilesOrTheFileUnderTheCursor) {
  pane.MoveTo(0);  // ".."
  EXPECT_EQ(files().SelectedName(), std::nullopt);
  EXPECT_TRUE(files().SelectedNames().empty());
  ASSERT_TRUE(pane.Focus("C.ZIP"));
  EXPECT_EQ(files().SelectedName(), "C.ZIP");
  EXPECT_EQ(files().SelectedNames(), (std::vector<std::string>{"C.ZIP"}));

  ASSERT_TRUE(pane.Focus("A.ZIP"));
  pane.ToggleMark();
  ASSERT_TRUE(pane.Focus("b.zip"));
  pane.ToggleMark();
  ASSERT_TRUE(pane.Focus("C.ZIP"));
  // Marks win over the cursor; the cursor's file counts only when marked.
  EXPECT_EQ(files().SelectedNames(), (std::vector<std::string>{"A.ZIP", "b.zip"}));
  // With several marks the single name is the first in the pane's order, not the one marked last.
  EXPECT_EQ(files().SelectedName(), "A.ZIP");
  {
    // While this scope lives the marks are passed over, not removed: the count of 2 below still
    // finds them.
    PaneModel::CursorScope cursor(pane);
    EXPECT_EQ(files().SelectedName(), "C.ZIP");
    EXPECT_EQ(files().SelectedNames(), (std::vector<std::string>{"C.ZIP"}));
  }
  // A directory takes no mark.
  ASSERT_TRUE(pane.Focus("SUB"));
  pane.ToggleMark();
  EXPECT_EQ(pane.marked_count(), 2u);
}

TEST_F(PaneTest, InvertMarksTurnsEveryFileAndNoDirectory) {
  ASSERT_TRUE(pane.Focus("A.ZIP"));
  pane.ToggleMark();
  pane.InvertMarks();
  EXPECT_EQ(files().SelectedNames(), (std::vector<std::string>{".hidden", "b.zip", "C.ZIP"}));
  pane.InvertMarks();
  EXPECT_EQ(files().SelectedNames(), (std::vector<std::string>{"A.ZIP"}));
}

// The cursor is kept by name first and by row only when the name is gone. The new file may shift
// A.ZIP to another row, and the cursor goes with it.
TEST_F(PaneTest, ReadingTheSameDirectoryAgainKeepsTheCursorAndDropsTheMarks) {
  ASSERT_TRUE(pane.Focus("A.ZIP"));
  pane.ToggleMark();
  ASSERT_TRUE(pane.Focus("A.ZIP"));
  area.Write(dir, "0NEW.ZIP", "x");
  Show(dir);
  EXPECT_EQ(pane.CursorEntry()->name, "A.ZIP");
  EXPECT_EQ(pane.marked_count(), 0u);
  // The file under the cursor went: the cursor keeps its place.
  const std::size_t at = pane.cursor();
  ASSERT_EQ(::unlink((dir + "/A.ZIP").c_str()), 0);
  Show(dir);
  EXPECT_EQ(pane.cursor(), at);
  EXPECT_EQ(pane.CursorEntry()->name, "b.zip");
  // Another directory starts at the top.
  Show(dir + "/SUB");
  EXPECT_EQ(pane.cursor(), 0u);
}

TEST_F(PaneTest, QuickSearchFindsTheFirstNameBeginningSoInEitherCase) {
  EXPECT_TRUE(pane.FindPrefix("c"));
  EXPECT_EQ(pane.CursorEntry()->name, "C.ZIP");
  // SUB stands above C.ZIP, so the search also finds names before the cursor. A search without a
  // match leaves the cursor alone.
  EXPECT_TRUE(pane.FindPrefix("S"));
  EXPECT_EQ(pane.CursorEntry()->name, "SUB");
  EXPECT_TRUE(pane.FindPrefix("B.Z"));
  EXPECT_EQ(pane.CursorEntry()->name, "b.zip");
  EXPECT_FALSE(pane.FindPrefix("x"));
  EXPECT_EQ(pane.CursorEntry()->name, "b.zip");
}

// There are 37 entries. With ten rows, cursor 20 needs top 20 - 10 + 1 = 11. Moving up to 5 gives
// top 5, though top 0 would show it too: the view scrolls from the last top only as far as needed.
// Moving by 1000 stops at entry 36, with top 27.
TEST_F(PaneTest, TopKeepsTheCursorInView) {
  for (int i = 0; i < 30; ++i) area.Write(dir, "Z" + std::to_string(100 + i), "x");
  Show(dir);
  pane.MoveTo(20);
  EXPECT_EQ(pane.TopFor(10), 11u);
  pane.MoveBy(-15);
  EXPECT_EQ(pane.TopFor(10), 5u);
  pane.MoveBy(1000);
  EXPECT_EQ(pane.cursor(), pane.size() - 1);
  EXPECT_EQ(pane.TopFor(10), pane.size() - 10);
}

TEST(ParentOfTest, GoesUpOneDirectory) {
  EXPECT_EQ(ParentOf("/srv/bbs/files"), "/srv/bbs");
  EXPECT_EQ(ParentOf("/srv"), "/");
  EXPECT_EQ(ParentOf("/"), "/");
}

}  // namespace
}  // namespace dorventa::tui

namespace dorventa::tui {
namespace {

// The pane sorts by keys, not by comparisons: it must come out as the
// window's panes sort, for names with long common beginnings and numbers,
// case, names that begin other names and bytes above 0x7F. A small listing
// and one large enough for the sort of many keys at once.
class PaneOrderTest : public ::testing::TestWithParam<int> {};

TEST_P(PaneOrderTest, AgreesWithTheWindowsOrder) {
  const int count = GetParam();
  TestArea area;
  const std::string dir = area.Dir("many");
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    // Numbers repeat with and without leading zeros: i = 3 gives 757 for a count of 3000, hence
    // GAME0757.ZIP.
    std::string number = std::to_string((i * 7919) % (count / 3));
    if (i % 3 == 0) number = std::string(4 - std::min<std::size_t>(number.size(), 4), '0') + number;
    names.push_back((i % 2 ? "GAME" : "game") + number + (i % 5 ? ".ZIP" : ".zip"));
  }
  for (std::string extra : {"GAME", "GAME1", "\xC3\xA4rger", "Zebra", "a", "GAME1.ZIP", "x10y2",
                            "a0", "a00", "a000", "A0", "a0.ZIP", "a00.ZIP", "GAMEBOX1", "GAMEBOX10",
                            "GAMEBOX1.ZIP", "gamebox01.zip", "GAMEBOXES", "GAMEBOXE"}) {
    names.push_back(extra);
  }
  // The formula makes some names twice, such as GAME919.ZIP for i = 1 and i = 1001. The directory
  // holds such a file once, so the expected list must as well.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) area.Write(dir, name, "x");
  PaneModel pane(area.fs, [] { return std::vector<std::string>{"/"}; });
  ui::PaneControls c = pane.controls();
  c.directories.SetDirectory(dir);
  c.files.SetDirectory(dir);
  std::vector<std::string> shown;
  for (std::size_t i = 1; i < pane.size(); ++i) shown.push_back(pane.entry(i).name);  // after ".."
  // std::sort leaves equal elements in no set order, so the exact comparison needs NameOrder to
  // tell names like a0, A0 and a00 apart.
  std::sort(names.begin(), names.end(), ui::NameOrder());
  EXPECT_EQ(shown, names);
}

// A count of 1 or 2 would make count / 3 zero and the remainder in the test undefined.
INSTANTIATE_TEST_SUITE_P(SmallAndLarge, PaneOrderTest, ::testing::Values(3000, 20000));

}  // namespace
}  // namespace dorventa::tui
