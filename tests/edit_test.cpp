// Renaming a file with its entries and editing its description: the lists as
// the commands leave them, the refusals that leave everything as it was, and
// every failure of the file layer taken back.

#include "transfer/edit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "catalog/files_bbs.h"
#include "catalog/messages.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "settings/settings_file.h"
#include "test_area.h"

namespace dorventa {
namespace {

using testing::CrLf;
using testing::RdcRecord;
using testing::TestArea;
namespace messages = catalog::messages;

// Names the rows of a table after their label.
template <typename Row>
std::string LabelOf(const ::testing::TestParamInfo<Row>& row) {
  // GoogleTest builds the test's name from this label, so labels must be unique within one
  // instantiation and hold letters and digits without blanks.
  return row.param.label;
}

// Every entry of a directory with its content (directories as "<dir>").
using Snapshot = std::map<std::string, std::string>;

// Reads one level only: a subdirectory shows as "<dir>", so a change inside it goes unseen. Modes
// and times are not recorded either; two snapshots are equal when names and bytes are. The map
// sorts by name, so the order in which the directory is listed has no effect.
Snapshot Take(const std::string& dir) {
  Snapshot snapshot;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    snapshot[name] = entry.is_directory()
                         ? "<dir>"
                         : testing::ReadBytes(entry.path().string()).value_or("<unreadable>");
  }
  return snapshot;
}

// Base of the parameterised fixtures below as well. Every test gets its own area with three files
// and no lists; a test writes the lists it needs before it calls a command.
class EditTest : public ::testing::Test {
 protected:
  // dir is built from area, so area must stay declared in front of dir: members are initialised in
  // the order of their declaration, not in the order written here.
  EditTest() : dir(area.Dir("area")) {
    area.WriteFiles(dir, {"FILE.ZIP", "OTHER.ZIP", "BARE.ZIP"});
  }

  // Runs on area.fs, so a fault hook set there also reaches the operations of this call.
  transfer::EditResult Rename(const std::string& old_name, const std::string& new_name) {
    return transfer::RenameFile(area.fs, area.settings, {dir, old_name, new_name});
  }

  transfer::EditResult Describe(const std::string& name, std::vector<std::string> lines) {
    return transfer::SetDescription(area.fs, area.settings, {dir, name, std::move(lines)});
  }

  transfer::DescriptionText Read(const std::string& name) {
    return transfer::ReadDescription(area.fs, dir, name, area.settings.GetContinuationPrefix());
  }

  // The marker keeps a missing list apart from an empty one, which reads as an empty string.
  std::string Bbs() { return area.Read(dir, "FILES.BBS").value_or("<none>"); }
  std::string Rdc() { return area.Read(dir, "FILES.RDC").value_or("<none>"); }

  TestArea area;
  std::string dir;
};

// ---------------------------------------------------------------------------
// Rename

TEST_F(EditTest, RenameGivesTheFileItsEntryAndEveryRecordTheNewName) {
  // Read before the rename, since the old name is gone afterwards. The dereference relies on the
  // constructor having written FILE.ZIP.
  const std::string content = *area.Read(dir, "FILE.ZIP");
  area.WriteFilesBbs(dir, CrLf({"FILE.ZIP     the file", "   +second line", "OTHER.ZIP    other"}));
  // The file has two records with a foreign one between them. The numbers 42, 5 and 7 differ, so
  // the comparison below shows that both are renamed in place and that neither order nor numbers
  // change.
  area.WriteFilesRdc(
      dir, {RdcRecord("FILE.ZIP", 42), RdcRecord("OTHER.ZIP", 5), RdcRecord("FILE.ZIP", 7)});

  const transfer::EditResult result = Rename("FILE.ZIP", "NEW.ZIP");

  ASSERT_TRUE(result.ok()) << result.line;
  EXPECT_EQ(result.line, messages::kRenamed);
  EXPECT_FALSE(area.Exists(dir, "FILE.ZIP"));
  EXPECT_EQ(area.Read(dir, "NEW.ZIP"), content);
  // The name field stays 13 characters wide: FILE.ZIP with 5 blanks becomes NEW.ZIP with 6, and
  // the text keeps its column.
  EXPECT_EQ(Bbs(), CrLf({"NEW.ZIP      the file", "   +second line", "OTHER.ZIP    other"}));
  EXPECT_EQ(Rdc(), RdcRecord("NEW.ZIP", 42) + RdcRecord("OTHER.ZIP", 5) + RdcRecord("NEW.ZIP", 7));
  // The reads above look at known names only; this loop finds work files that the command should
  // have removed.
  for (const auto& [name, bytes] : Take(dir)) {
    EXPECT_FALSE(name.starts_with(".dorventa-")) << name << " left behind";
  }
}

TEST_F(EditTest, RenameKeepsARecordFragmentAndTheTextBehindACtrlZ) {
  area.WriteFilesBbs(dir, CrLf({"FILE.ZIP     the file"}) + "\x1A" + "trailer");
  // The four bytes "frag" stand behind the last whole record. They must come through the rewriting
  // unchanged and must not be taken for a record.
  area.WriteFilesRdc(dir, {RdcRecord("FILE.ZIP", 1), "frag"});
  ASSERT_TRUE(Rename("FILE.ZIP", "NEW.ZIP").ok());
  EXPECT_EQ(Bbs(), CrLf({"NEW.ZIP      the file"}) + "\x1A" + "trailer");
  EXPECT_EQ(Rdc(), RdcRecord("NEW.ZIP", 1) + "frag");
}

// One entry line before and after a rename. The line is given without its line end, which CrLf
// adds in the test.
struct LayoutCase {
  const char* label;
  std::string line;  // the entry line of FILE.ZIP
  std::string new_name;
  std::string expected;  // the line after the rename
};

class RenameLayout : public EditTest, public ::testing::WithParamInterface<LayoutCase> {};

// The continuation line and the other entry surround the renamed line, so the comparison of the
// whole list also shows that the neighbours stay as they were.
TEST_P(RenameLayout, TheNameFieldKeepsTheDescriptionColumn) {
  const LayoutCase& c = GetParam();
  area.WriteFilesBbs(dir, CrLf({c.line, "   +continued", "OTHER.ZIP    other"}));
  const transfer::EditResult result = Rename("FILE.ZIP", c.new_name);
  ASSERT_TRUE(result.ok()) << result.line;
  EXPECT_EQ(Bbs(), CrLf({c.expected, "   +continued", "OTHER.ZIP    other"}));
}

// With the 13 characters of the name field the line has 313, more than the 255 columns a reader
// sees. Such a line must be neither cut nor refused when it does not become longer.
const std::string kLongText(300, 'x');

// Blanks are added or taken so that the text keeps its column: A.ZIP gets 8 blanks, 5 + 8 = 13,
// and LONGNAME.ZIP gets one, 12 + 1 = 13. LONGER.ZIP has 10 characters and does not fit the old
// field of 9, so the text moves right behind one blank. In front of a tab the name is filled up to
// the old 8 characters. An entry in capitals turns new.zip into NEW.ZIP, while one in small
// letters takes New.zip as typed.
INSTANTIATE_TEST_SUITE_P(
    Lines, RenameLayout,
    ::testing::Values(
        LayoutCase{"Shorter", "FILE.ZIP     text", "A.ZIP", "A.ZIP        text"},
        LayoutCase{"FillsTheField", "FILE.ZIP     text", "LONGNAME.ZIP", "LONGNAME.ZIP text"},
        LayoutCase{"DoesNotFit", "FILE.ZIP text", "LONGER.ZIP", "LONGER.ZIP text"},
        LayoutCase{"SmallLettersAsTyped", "file.zip     text", "New.zip", "New.zip      text"},
        LayoutCase{"CapitalsStay", "FILE.ZIP     text", "new.zip", "NEW.ZIP      text"},
        LayoutCase{"TabKept", "FILE.ZIP\ttext", "AB.ZIP", "AB.ZIP  \ttext"},
        LayoutCase{"NameAlone", "FILE.ZIP", "B.ZIP", "B.ZIP"},
        LayoutCase{"TrailingBlanks", "FILE.ZIP     ", "B.ZIP", "B.ZIP        "},
        LayoutCase{"LongLineWhole", "FILE.ZIP     " + kLongText, "B.ZIP",
                   "B.ZIP        " + kLongText}),
    LabelOf<LayoutCase>);

// OTHER.ZIP blocks a rename to other.zip in the table of refusals. Here the only name that matches
// is the file's own, which must not count as taken. The lists do not change, because an entry in
// capitals keeps its capitals.
TEST_F(EditTest, RenameToAnotherCaseOfItsOwnNameIsAllowed) {
  area.WriteFilesBbs(dir, CrLf({"FILE.ZIP     the file"}));
  area.WriteFilesRdc(dir, {RdcRecord("FILE.ZIP", 3)});
  const transfer::EditResult result = Rename("FILE.ZIP", "file.zip");
  ASSERT_TRUE(result.ok()) << result.line;
  EXPECT_TRUE(area.Exists(dir, "file.zip"));
  EXPECT_FALSE(area.Exists(dir, "FILE.ZIP"));
  EXPECT_EQ(Bbs(), CrLf({"FILE.ZIP     the file"}));
  EXPECT_EQ(Rdc(), RdcRecord("FILE.ZIP", 3));
}

TEST_F(EditTest, RenameWithoutEntriesRenamesTheFileAlone) {
  area.WriteFilesBbs(dir, CrLf({"OTHER.ZIP    other"}));
  testing::MakeReadOnly(platform::JoinPath(dir, "FILES.BBS"));  // not changed, so no refusal
  // A read-only FILES.BBS stops a rename that has to change it, as RenameListRefused shows.
  // Success here therefore means that the list was not to be rewritten.
  ASSERT_TRUE(Rename("BARE.ZIP", "NEW.ZIP").ok());
  EXPECT_TRUE(area.Exists(dir, "NEW.ZIP"));
  EXPECT_EQ(Bbs(), CrLf({"OTHER.ZIP    other"}));
}

TEST_F(EditTest, RenameLinksAndRemovesWhereTheFileSystemCannotRenameWithoutReplacing) {
  area.WriteFilesBbs(dir, CrLf({"FILE.ZIP     the file"}));
  const std::string content = *area.Read(dir, "FILE.ZIP");
  // Fails just the rename of the file itself, which is recognised by its old path. Other renames,
  // such as those that may put a rewritten list in place, go through.
  area.fs.SetFaultHook([](platform::FsOp op, const std::string& path) {
    return op == platform::FsOp::Rename && path.ends_with("/FILE.ZIP") ? EINVAL : 0;
  });
  const transfer::EditResult result = Rename("FILE.ZIP", "NEW.ZIP");
  area.fs.SetFaultHook(nullptr);
  ASSERT_TRUE(result.ok()) << result.line;
  EXPECT_FALSE(area.Exists(dir, "FILE.ZIP"));
  EXPECT_EQ(area.Read(dir, "NEW.ZIP"), content);
  // The second route gives the file its new name by a hard link and then removes the old name. A
  // count of 2 would mean that another name for the same bytes is still there.
  EXPECT_EQ(std::filesystem::hard_link_count(platform::JoinPath(dir, "NEW.ZIP")), 1u);
  EXPECT_EQ(Bbs(), CrLf({"NEW.ZIP      the file"}));
}

// The last field is the exact message expected, so a row also fixes which check answers when
// several could refuse the same name.
struct RenameRefusal {
  const char* label;
  std::string old_name;
  std::string new_name;
  std::string line;
};

class RenameRefused : public EditTest, public ::testing::WithParamInterface<RenameRefusal> {};

// All rows share one directory, which holds what the single refusals need: a read-only file, a
// subdirectory, an entry without a file (ORPHAN.ZIP) and a record without a file (GHOST.ZIP).
TEST_P(RenameRefused, NothingChanges) {
  const RenameRefusal& c = GetParam();
  area.WriteFiles(dir, {"READONLY.ZIP"});
  testing::MakeReadOnly(platform::JoinPath(dir, "READONLY.ZIP"));
  std::filesystem::create_directory(platform::JoinPath(dir, "SUBDIR"));
  area.WriteFilesBbs(dir, CrLf({"FILE.ZIP     the file", "   +more", "ORPHAN.ZIP   no file",
                                "OTHER.ZIP    other"}));
  area.WriteFilesRdc(dir, {RdcRecord("FILE.ZIP", 42), RdcRecord("GHOST.ZIP", 1)});
  // Taken after the whole set-up, so that any difference later comes from the refused command.
  const Snapshot before = Take(dir);

  const transfer::EditResult result = Rename(c.old_name, c.new_name);

  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.line, c.line);
  // A refusal must give its reason in problems too, not just in line.
  EXPECT_FALSE(result.problems.empty());
  // The snapshot does not look into SUBDIR, but a file moved there would still show, as FILE.ZIP
  // would be missing here.
  EXPECT_EQ(Take(dir), before);
}

// Several rows fix the order of the checks. ".dorventa-x" is refused as an own hidden name, not
// for its leading dot. The hidden file to be renamed does not exist, yet the answer is not that it
// is missing. "A\x1B[1m.ZIP" holds two refused characters, and the first is named. Names are
// compared without regard to case: files.bbs is the list, and orphan.zip meets the entry
// ORPHAN.ZIP.
INSTANTIATE_TEST_SUITE_P(
    Names, RenameRefused,
    ::testing::Values(
        RenameRefusal{"Empty", "FILE.ZIP", "", std::string(messages::kNameInvalid)},
        RenameRefusal{"Dot", "FILE.ZIP", ".", std::string(messages::kNameInvalid)},
        RenameRefusal{"DotDot", "FILE.ZIP", "..", std::string(messages::kNameInvalid)},
        RenameRefusal{"Slash", "FILE.ZIP", "SUBDIR/FILE.ZIP", std::string(messages::kNameInvalid)},
        RenameRefusal{"LineFeed", "FILE.ZIP", "NEW\n.ZIP", std::string(messages::kNameInvalid)},
        RenameRefusal{"CarriageReturn", "FILE.ZIP", "NEW.ZIP\r",
                      std::string(messages::kNameInvalid)},
        RenameRefusal{"CtrlZ", "FILE.ZIP", "\x1ANEW.ZIP", std::string(messages::kNameInvalid)},
        RenameRefusal{"Same", "FILE.ZIP", "FILE.ZIP", std::string(messages::kSameName)},
        RenameRefusal{"ToFilesBbs", "FILE.ZIP", "files.bbs",
                      std::string(messages::kListNotRenamed)},
        RenameRefusal{"ToFilesNewRdc", "FILE.ZIP", "FILESNEW.RDC",
                      std::string(messages::kListNotRenamed)},
        RenameRefusal{"TheListItself", "FILES.BBS", "LIST.BBS",
                      std::string(messages::kListNotRenamed)},
        RenameRefusal{"LikeABackupOfTheList", "FILE.ZIP", "files.bbs.old",
                      std::string(messages::kNameLikeBackup)},
        RenameRefusal{"ToOwnHiddenName", "FILE.ZIP", ".dorventa-x",
                      std::string(messages::kOwnHiddenName)},
        RenameRefusal{"OwnHiddenFile", ".dorventa-FILES.BBS.Ab3xQz", "NEW.ZIP",
                      std::string(messages::kOwnHiddenName)},
        RenameRefusal{"NotInCodePage", "FILE.ZIP", "\xE2\x82\xAC.ZIP",
                      std::string(messages::kNameNotCp850)},
        // Names the list cannot hold: each refusal names the character.
        RenameRefusal{"Blank", "FILE.ZIP", "MIT LEER.ZIP", messages::NameCharacterRefused("' '")},
        RenameRefusal{"Tab", "FILE.ZIP", "A\tB.ZIP", messages::NameCharacterRefused("0x09")},
        RenameRefusal{"Escape", "FILE.ZIP", "A\x1B[1m.ZIP", messages::NameCharacterRefused("0x1B")},
        RenameRefusal{"Delete", "FILE.ZIP", "A\x7F.ZIP", messages::NameCharacterRefused("0x7F")},
        RenameRefusal{"Semicolon", "FILE.ZIP", "A;B.ZIP", messages::NameCharacterRefused("';'")},
        RenameRefusal{"Bar", "FILE.ZIP", "A|B.ZIP", messages::NameCharacterRefused("'|'")},
        RenameRefusal{"Equals", "FILE.ZIP", "=A.ZIP", messages::NameCharacterRefused("'='")},
        RenameRefusal{"Star", "FILE.ZIP", "*.ZIP", messages::NameCharacterRefused("'*'")},
        RenameRefusal{"Plus", "FILE.ZIP", "A+B.ZIP", messages::NameCharacterRefused("'+'")},
        RenameRefusal{"Quote", "FILE.ZIP", "A\"B.ZIP", messages::NameCharacterRefused("'\"'")},
        RenameRefusal{"Comma", "FILE.ZIP", "A,B.ZIP", messages::NameCharacterRefused("','")},
        RenameRefusal{"Colon", "FILE.ZIP", "A:B.ZIP", messages::NameCharacterRefused("':'")},
        RenameRefusal{"Less", "FILE.ZIP", "A<B.ZIP", messages::NameCharacterRefused("'<'")},
        RenameRefusal{"Greater", "FILE.ZIP", "A>B.ZIP", messages::NameCharacterRefused("'>'")},
        RenameRefusal{"Question", "FILE.ZIP", "A?.ZIP", messages::NameCharacterRefused("'?'")},
        RenameRefusal{"Brackets", "FILE.ZIP", "A[1].ZIP", messages::NameCharacterRefused("'['")},
        RenameRefusal{"Backslash", "FILE.ZIP", "A\\B.ZIP", messages::NameCharacterRefused("'\\'")},
        RenameRefusal{"LeadingDot", "FILE.ZIP", ".HIDDEN", messages::NameStartRefused("'.'")},
        RenameRefusal{"LeadingDash", "FILE.ZIP", "-A.ZIP", messages::NameStartRefused("'-'")},
        RenameRefusal{"LeadingHash", "FILE.ZIP", "#A.ZIP", messages::NameStartRefused("'#'")},
        RenameRefusal{"Exists", "FILE.ZIP", "OTHER.ZIP", std::string(messages::kNameExists)},
        RenameRefusal{"ExistsInAnotherCase", "FILE.ZIP", "other.zip",
                      std::string(messages::kNameExists)},
        RenameRefusal{"ADirectoryExists", "FILE.ZIP", "SUBDIR", std::string(messages::kNameExists)},
        RenameRefusal{"AnEntryCarriesIt", "FILE.ZIP", "orphan.zip",
                      messages::ListHasName("FILES.BBS")},
        RenameRefusal{"ARecordCarriesIt", "FILE.ZIP", "GHOST.ZIP",
                      messages::ListHasName("FILES.RDC")},
        RenameRefusal{"ReadOnlyFile", "READONLY.ZIP", "RW.ZIP",
                      std::string(messages::kFileReadOnly)},
        RenameRefusal{"NoSuchFile", "MISSING.ZIP", "NEW.ZIP", std::string(messages::kFileMissing)},
        RenameRefusal{"ADirectory", "SUBDIR", "NEW.ZIP", std::string(messages::kFileMissing)}),
    LabelOf<RenameRefusal>);

// What rename still takes: marks that a board lists, and a dot, dash or hash
// behind the first character.
TEST_F(EditTest, NamesTheListCanHoldAreTaken) {
  area.WriteFilesBbs(dir, CrLf({"FILE.ZIP     the file"}));
  // Each pass renames the result of the pass before, so current must follow every success;
  // otherwise the next rename would ask for a file that is gone.
  std::string current = "FILE.ZIP";
  for (const std::string name : {"A-B#C.ZIP", "A_B!(1).ZIP", "X~1&.$$$", "\xC3\x84.Z"}) {
    const transfer::EditResult result = Rename(current, name);
    ASSERT_TRUE(result.ok()) << name << ": " << result.line;
    current = name;
  }
  // The last name is UTF-8 on the disk but code page 850 in the list: the two bytes C3 84 become
  // the one byte 8E. The field is therefore filled by bytes of the list, 3 + 10 blanks = 13.
  EXPECT_EQ(Bbs(), CrLf({"\x8E.Z          the file"}));
}

TEST_F(EditTest, ANameOfThirteenCharactersIsRefusedAndTwelveAreTaken) {
  area.WriteFilesRdc(dir, {RdcRecord("FILE.ZIP", 42)});
  const Snapshot before = Take(dir);
  // THIRTEEN.ZIP1 has 8 + 1 + 4 = 13 characters, one more than a name may have.
  const transfer::EditResult refused = Rename("FILE.ZIP", "THIRTEEN.ZIP1");
  EXPECT_EQ(refused.line, messages::kNameTooLong);
  EXPECT_EQ(Take(dir), before);
  // A character of two UTF-8 bytes is one character of the record.
  ASSERT_TRUE(Rename("FILE.ZIP", "\xC3\x84LVEN12.ZIP").ok());
  EXPECT_EQ(Rdc(), RdcRecord("\x8ELVEN12.ZIP", 42));
}

// A new name that would push a line a reader sees whole beyond 255 columns is
// refused; a line that was longer already may stay so.
TEST_F(EditTest, ANameThatPushesADescriptionOutOfSightIsRefused) {
  area.WriteFiles(dir, {"A.Z", "LONG.ZIP"});
  // The first line is exactly at the limit, 4 + 251 = 255. The second is beyond it from the start,
  // 9 + 300 = 309.
  area.WriteFilesBbs(dir,
                     CrLf({"A.Z " + std::string(251, 'd'), "LONG.ZIP " + std::string(300, 'e')}));
  const Snapshot before = Take(dir);
  // The new line would have 12 + 1 + 251 = 264 columns, so the end of a text that was visible
  // would be lost to a reader.
  const transfer::EditResult refused = Rename("A.Z", "LONGERNAME.Z");
  EXPECT_EQ(refused.line, messages::kLineTooLong);
  EXPECT_EQ(Take(dir), before);
  // This line grows from 309 to 310 columns and is still taken, because its end was out of sight
  // before the rename.
  ASSERT_TRUE(Rename("LONG.ZIP", "LONG2.ZIP").ok());
  EXPECT_EQ(Bbs(), CrLf({"A.Z " + std::string(251, 'd'), "LONG2.ZIP " + std::string(300, 'e')}));
}

// The three flags say which obstacle is set up; each row sets one, so the message can be traced to
// it.
struct ListRefusal {
  const char* label;
  bool read_only_bbs;
  bool read_only_rdc;
  bool leftover_bbs;
  std::string line;
};

class RenameListRefused : public EditTest, public ::testing::WithParamInterface<ListRefusal> {};

// Both lists name the file, so the rename has to change both. With only FILES.RDC read-only,
// FILES.BBS and the file itself must still be as before, which rules out a rename done by half.
TEST_P(RenameListRefused, NothingChanges) {
  const ListRefusal& c = GetParam();
  area.WriteFilesBbs(dir, CrLf({"FILE.ZIP     the file"}));
  area.WriteFilesRdc(dir, {RdcRecord("FILE.ZIP", 42)});
  if (c.read_only_bbs) testing::MakeReadOnly(platform::JoinPath(dir, "FILES.BBS"));
  if (c.read_only_rdc) testing::MakeReadOnly(platform::JoinPath(dir, "FILES.RDC"));
  // The leftover may be all that remains of an earlier list, so it must survive with its bytes;
  // the snapshot below includes it.
  if (c.leftover_bbs) area.Write(dir, "FILESNEW.BBS", "half of a list");
  const Snapshot before = Take(dir);
  const transfer::EditResult result = Rename("FILE.ZIP", "NEW.ZIP");
  EXPECT_EQ(result.line, c.line);
  EXPECT_EQ(Take(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Lists, RenameListRefused,
                         ::testing::Values(ListRefusal{"ReadOnlyBbs", true, false, false,
                                                       messages::ListReadOnly("FILES.BBS")},
                                           ListRefusal{"ReadOnlyRdc", false, true, false,
                                                       messages::ListReadOnly("FILES.RDC")},
                                           ListRefusal{"LeftoverBbs", false, false, true,
                                                       messages::LeftoverList("FILESNEW.BBS")}),
                         LabelOf<ListRefusal>);

// ---------------------------------------------------------------------------
// Reading and writing a description

TEST_F(EditTest, ReadDescriptionGivesTheTextsWithoutNameFieldAndPrefix) {
  // The entry has one blank behind its name, and a later entry has the name in small letters and a
  // tab. Both belong to FILE.ZIP, and their texts come in the order of the list. "not ours"
  // follows OTHER.ZIP and must not appear, and the long text must come back whole.
  area.WriteFilesBbs(dir, CrLf({"FILE.ZIP text one", "   +two", "   +" + kLongText,
                                "OTHER.ZIP    other", "   +not ours", "file.zip\tlater entry"}));
  const transfer::DescriptionText text = Read("FILE.ZIP");
  EXPECT_TRUE(text.has_entry);
  EXPECT_EQ(text.lines, (std::vector<std::string>{"text one", "two", kLongText, "later entry"}));

  // has_entry tells a file without an entry from one whose entry has no text; the latter reads as
  // one empty line.
  const transfer::DescriptionText none = Read("BARE.ZIP");
  EXPECT_FALSE(none.has_entry);
  EXPECT_TRUE(none.lines.empty());
}

// One description written to one list. The expected value is the whole list afterwards, so lines
// of other files are checked as well.
struct DescribeCase {
  const char* label;
  std::optional<std::string> bbs;  // FILES.BBS before, none when missing
  std::string name;
  std::vector<std::string> lines;
  std::string expected;
};

class Describe : public EditTest, public ::testing::WithParamInterface<DescribeCase> {};

TEST_P(Describe, TheEntryIsWrittenWithItsNameFieldAndThePrefix) {
  const DescribeCase& c = GetParam();
  // Adds a file with a name in small letters to those of the fixture, for the rows that test how a
  // new entry is spelled.
  area.WriteFiles(dir, {"small.zip"});
  if (c.bbs) area.WriteFilesBbs(dir, *c.bbs);
  // The qualification is needed: inside this test the plain name Describe finds the fixture class,
  // which hides the method of EditTest.
  const transfer::EditResult result = EditTest::Describe(c.name, c.lines);
  ASSERT_TRUE(result.ok()) << result.line;
  EXPECT_EQ(result.line, messages::kDescriptionWritten);
  EXPECT_EQ(Bbs(), c.expected);
  // What was written reads back as given, in the editor and in the viewer.
  std::vector<std::string> expected_lines = c.lines;
  // An entry without text is the name alone, and both readers return it as one empty line. The
  // empty input is changed to that form for the comparison.
  if (expected_lines.empty()) expected_lines.emplace_back();
  EXPECT_EQ(Read(c.name).lines, expected_lines);
  std::vector<std::string> shown;
  catalog::LookupFBBSDesc(area.fs, dir, c.name, area.settings.GetContinuationPrefix(),
                          [&shown](std::string_view line) { shown.emplace_back(line); });
  EXPECT_EQ(shown, expected_lines);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, Describe,
    ::testing::Values(
        DescribeCase{
            "Replaced",
            CrLf({"HEADER", "FILE.ZIP  old", "   +old two", "OTHER.ZIP    other", "   +other two"}),
            "FILE.ZIP",
            {"new", "new two", "new three"},
            CrLf({"HEADER", "FILE.ZIP     new", "   +new two", "   +new three",
                  "OTHER.ZIP    other", "   +other two"})},
        DescribeCase{
            "LaterEntriesDropped",
            CrLf({"FILE.ZIP     old", "OTHER.ZIP    other", "FILE.ZIP     again", "   +more"}),
            "FILE.ZIP",
            {"new"},
            CrLf({"FILE.ZIP     new", "OTHER.ZIP    other"})},
        DescribeCase{"ShortFieldPadded",
                     CrLf({"FILE.ZIP  Nur eine Zeile"}),
                     "FILE.ZIP",
                     {"Nur eine Zeile"},
                     CrLf({"FILE.ZIP     Nur eine Zeile"})},
        DescribeCase{"WideFieldToColumn14",
                     CrLf({"FILE.ZIP        old"}),
                     "FILE.ZIP",
                     {"new"},
                     CrLf({"FILE.ZIP     new"})},
        DescribeCase{"TabIsText",
                     CrLf({"FILE.ZIP     old"}),
                     "FILE.ZIP",
                     {"a\tb"},
                     CrLf({"FILE.ZIP     a\tb"})},
        DescribeCase{"EmptyText",
                     CrLf({"FILE.ZIP     old", "   +old two"}),
                     "FILE.ZIP",
                     {},
                     CrLf({"FILE.ZIP"})},
        DescribeCase{"NameAloneGetsTheUsualColumn",
                     CrLf({"FILE.ZIP"}),
                     "FILE.ZIP",
                     {"text"},
                     CrLf({"FILE.ZIP     text"})},
        DescribeCase{"NewEntryAsTheOthers",
                     CrLf({"HEADER LINE", "OTHER.ZIP  other"}),
                     "BARE.ZIP",
                     {"d"},
                     CrLf({"HEADER LINE", "OTHER.ZIP  other", "BARE.ZIP     d"})},
        DescribeCase{"NewEntryInSmallLetters",
                     CrLf({"other.zip\tother"}),
                     "small.zip",
                     {"d", "e"},
                     CrLf({"other.zip\tother", "small.zip    d", "   +e"})},
        DescribeCase{"NewEntryUsualLayout",
                     CrLf({"-- header --"}),
                     "small.zip",
                     {"d"},
                     CrLf({"-- header --", "SMALL.ZIP    d"})},
        DescribeCase{"NewListCreated", std::nullopt, "BARE.ZIP", {"d"}, CrLf({"BARE.ZIP     d"})},
        DescribeCase{"EmptyList", std::string(), "BARE.ZIP", {"d"}, CrLf({"BARE.ZIP     d"})},
        DescribeCase{"OpenLastLine",
                     std::string("OTHER.ZIP    other"),
                     "BARE.ZIP",
                     {"d"},
                     CrLf({"OTHER.ZIP    other", "BARE.ZIP     d"})},
        DescribeCase{"InFrontOfCtrlZ",
                     CrLf({"OTHER.ZIP    other"}) + "\x1A" + "tail",
                     "BARE.ZIP",
                     {"d"},
                     CrLf({"OTHER.ZIP    other", "BARE.ZIP     d"}) + "\x1A" + "tail"}),
    LabelOf<DescribeCase>);

TEST_F(EditTest, ALineOf255BytesIsTakenAnd256AreRefused) {
  area.WriteFilesBbs(dir, CrLf({"FILE.ZIP     old"}));
  // The limit counts the whole line: 13 for the name field and 242 of text make 255. In a
  // continuation line the prefix takes 4, which leaves 251.
  const std::string fits(255 - 13, 'a');
  ASSERT_TRUE(Describe("FILE.ZIP", {fits, std::string(255 - 4, 'b')}).ok());
  // Taken after the successful call, so the refusals are measured against the longest lines that
  // are allowed.
  const Snapshot before = Take(dir);
  // One more byte gives 13 + 243 = 256. The next call has a short first line and 4 + 252 = 256 in
  // the second, so continuation lines are checked too.
  EXPECT_EQ(Describe("FILE.ZIP", {fits + "a"}).line, messages::kLineTooLong);
  EXPECT_EQ(Describe("FILE.ZIP", {"x", std::string(256 - 4, 'b')}).line, messages::kLineTooLong);
  EXPECT_EQ(Take(dir), before);
}

struct DescribeRefusal {
  const char* label;
  std::string name;
  std::vector<std::string> lines;
  std::string line;
};

class DescribeRefused : public EditTest, public ::testing::WithParamInterface<DescribeRefusal> {};

TEST_P(DescribeRefused, NothingChanges) {
  const DescribeRefusal& c = GetParam();
  // Both odd names exist as files, so their refusals must come from the name and cannot be
  // explained by a missing file.
  area.WriteFiles(dir, {"LINE\nEND.ZIP", "\xE2\x82\xAC.ZIP"});
  area.WriteFilesBbs(dir, CrLf({"FILE.ZIP     old", "OTHER.ZIP    other"}));
  const Snapshot before = Take(dir);
  const transfer::EditResult result = Describe(c.name, c.lines);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.line, c.line);
  EXPECT_EQ(Take(dir), before);
}

// The offending character may stand in any line, as the second line of CarriageReturn shows.
// BellAndBackspace has 0x07 in both lines, yet the message names it once. A tab is no control
// character in this sense; the table above writes one.
INSTANTIATE_TEST_SUITE_P(
    Texts, DescribeRefused,
    ::testing::Values(
        DescribeRefusal{
            "LineFeed", "FILE.ZIP", {"one\ntwo"}, std::string(messages::kLineBreakInText)},
        DescribeRefusal{"CarriageReturn",
                        "FILE.ZIP",
                        {"x", "one\rtwo"},
                        std::string(messages::kLineBreakInText)},
        DescribeRefusal{"CtrlZ", "FILE.ZIP", {"end\x1A"}, std::string(messages::kLineBreakInText)},
        DescribeRefusal{
            "Escape", "FILE.ZIP", {"\x1B[31mred"}, messages::ControlCharactersInText("0x1B")},
        DescribeRefusal{"BellAndBackspace",
                        "FILE.ZIP",
                        {"a\x07", "b\x08\x07"},
                        messages::ControlCharactersInText("0x07, 0x08")},
        DescribeRefusal{"Delete", "FILE.ZIP", {"a\x7F"}, messages::ControlCharactersInText("0x7F")},
        DescribeRefusal{"NoSuchFile", "MISSING.ZIP", {"x"}, std::string(messages::kFileMissing)},
        DescribeRefusal{"TheListItself", "FILES.BBS", {"x"}, std::string(messages::kNameInvalid)},
        DescribeRefusal{
            "NameNotInCodePage", "\xE2\x82\xAC.ZIP", {"x"}, std::string(messages::kNameNotCp850)},
        DescribeRefusal{
            "LineEndInTheName", "LINE\nEND.ZIP", {"x"}, std::string(messages::kNameInvalid)},
        DescribeRefusal{"Slash", "../FILE.ZIP", {"x"}, std::string(messages::kFileMissing)}),
    LabelOf<DescribeRefusal>);

// Two obstacles in turn. The leftover has to go before the read-only list is tried, or the first
// refusal could answer again.
TEST_F(EditTest, DescribeRefusesListsItCannotChange) {
  area.WriteFilesBbs(dir, CrLf({"FILE.ZIP     old"}));
  area.Write(dir, "FILESNEW.BBS", "half of a list");
  Snapshot before = Take(dir);
  EXPECT_EQ(Describe("FILE.ZIP", {"new"}).line, messages::LeftoverList("FILESNEW.BBS"));
  EXPECT_EQ(Take(dir), before);

  std::filesystem::remove(platform::JoinPath(dir, "FILESNEW.BBS"));
  testing::MakeReadOnly(platform::JoinPath(dir, "FILES.BBS"));
  // The directory has changed since the first snapshot, because FILESNEW.BBS was removed, so a new
  // one is needed.
  before = Take(dir);
  EXPECT_EQ(Describe("FILE.ZIP", {"new"}).line, messages::ListReadOnly("FILES.BBS"));
  EXPECT_EQ(Take(dir), before);
}

TEST_F(EditTest, WithoutAPrefixADescriptionHasOneLine) {
  // Without a prefix nothing could mark a second line as a continuation. Two lines must therefore
  // be refused as a whole, not cut to the first one.
  area.WriteSettings(settings::kNoLongDescChar, 0);
  area.WriteFilesBbs(dir, CrLf({"FILE.ZIP     old"}));
  const Snapshot before = Take(dir);
  EXPECT_EQ(Describe("FILE.ZIP", {"one", "two"}).line, messages::kNoContinuation);
  EXPECT_EQ(Take(dir), before);
  ASSERT_TRUE(Describe("FILE.ZIP", {"one"}).ok());
  EXPECT_EQ(Bbs(), CrLf({"FILE.ZIP     one"}));
}

// An empty refusal marks a row that must convert; otherwise lines stays empty, as the output must
// be after a refusal.
struct Utf8Case {
  const char* label;
  std::string utf8;
  std::vector<std::string> lines;  // when converted
  std::string refusal;             // else the line
};

// Needs no test area, since the conversion works on strings alone.
class FromUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(FromUtf8, LinesInCodePage850OrTheCharactersNamed) {
  const Utf8Case& c = GetParam();
  // The old content shows that the output is replaced on success and emptied on a refusal, never
  // appended to or left as it was.
  std::vector<std::string> lines{"stale"};
  const transfer::EditResult result = transfer::DescriptionFromUtf8(c.utf8, lines);
  if (c.refusal.empty()) {
    ASSERT_TRUE(result.ok()) << result.line;
    EXPECT_EQ(lines, c.lines);
  } else {
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.line, c.refusal);
    EXPECT_TRUE(lines.empty());
  }
}

// A line end at the end of the text opens no further line, but an empty line in the middle is
// kept. The umlauts go from two bytes to one, for example C3 A4 to 84. The euro sign occurs twice
// and is named once, as U+20AC; a byte that is not UTF-8 is named by its value, 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Texts, FromUtf8,
    ::testing::Values(
        Utf8Case{"LinesAndCrLf", "one\r\ntwo\n", {"one", "two"}, ""},
        Utf8Case{"EmptyLineKept", "a\n\nb", {"a", "", "b"}, ""}, Utf8Case{"Nothing", "", {}, ""},
        Utf8Case{"Umlauts", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", {"\x84\x94\x81\xE1"}, ""},
        Utf8Case{"EuroAndEmoji",
                 "a\xE2\x82\xAC b\n\xF0\x9F\x98\x80\xE2\x82\xAC",
                 {},
                 messages::CharactersOutsideCodePage("U+20AC, U+1F600")},
        Utf8Case{"NotUtf8", "ok\xFF", {}, messages::CharactersOutsideCodePage("0xFF")}),
    LabelOf<Utf8Case>);

// ---------------------------------------------------------------------------
// Every failure of the file layer: the area ends as before or as after.

struct FaultCase {
  const char* label;
  bool rename;
};

// Not derived from EditTest, because every injected fault needs a fresh area; the helpers are
// static and take the area as an argument.
class EditFaults : public ::testing::TestWithParam<FaultCase> {
 protected:
  // Must build the same names and bytes each time: the snapshot of one area is compared with those
  // of others, and the k-th operation has to be the same one in every run.
  static std::string Build(TestArea& area) {
    const std::string dir = area.Dir("area");
    area.WriteFiles(dir, {"FILE.ZIP", "OTHER.ZIP"});
    area.WriteFilesBbs(dir, CrLf({"FILE.ZIP     the file", "   +second", "OTHER.ZIP    other"}));
    area.WriteFilesRdc(dir, {RdcRecord("OTHER.ZIP", 5), RdcRecord("FILE.ZIP", 42)});
    return dir;
  }

  static transfer::EditResult Run(TestArea& area, const std::string& dir, bool rename) {
    if (rename) return transfer::RenameFile(area.fs, area.settings, {dir, "FILE.ZIP", "NEW.ZIP"});
    return transfer::SetDescription(area.fs, area.settings,
                                    {dir, "FILE.ZIP", {"new text", "more"}});
  }
};

TEST_P(EditFaults, EveryFailedOperationLeavesTheAreaAsBeforeOrAsAfter) {
  const FaultCase& c = GetParam();
  Snapshot after;
  int operations = 0;
  {
    TestArea area;
    const std::string dir = Build(area);
    // Returning 0 lets an operation go ahead, so this run only counts. The number is the upper
    // bound for k below.
    area.fs.SetFaultHook([&](platform::FsOp, const std::string&) {
      ++operations;
      return 0;
    });
    ASSERT_TRUE(Run(area, dir, c.rename).ok());
    area.fs.SetFaultHook(nullptr);
    after = Take(dir);
  }
  // Guards against an empty sweep: if the commands did not pass through the hook, the loops below
  // would run too few times, or not at all, and still pass.
  ASSERT_GT(operations, 10);
  int done = 0;
  for (int error : {EIO, ENOSPC}) {
    for (int k = 1; k <= operations; ++k) {
      // A new area for each k, so that no run sees what an earlier failure left.
      TestArea area;
      const std::string dir = Build(area);
      const Snapshot before = Take(dir);
      int seen = 0;
      std::string failed;
      std::string leftover;  // our hidden file whose removal failed
      area.fs.SetFaultHook([&](platform::FsOp op, const std::string& path) {
        // Only the k-th call fails. With k = 3 the first two go through, the third returns the
        // error, and the fourth and later ones work again, which gives the command the chance to
        // undo its steps.
        if (++seen != k) return 0;
        failed = std::string(platform::FsOpName(op)) + " " + path;
        const std::string name = std::filesystem::path(path).filename().string();
        // A hidden work file may stay only if its own removal was the operation that failed. Any
        // other one that is left makes the comparison below fail.
        if (op == platform::FsOp::Remove && name.starts_with(".dorventa-")) leftover = name;
        return error;
      });
      // Stays false when Run throws, so an IoError counts as a failure and the area must be as
      // before. Other exceptions are not caught and fail the test.
      bool ok = false;
      try {
        ok = Run(area, dir, c.rename).ok();
      } catch (const platform::IoError&) {
      }
      area.fs.SetFaultHook(nullptr);
      const std::string where = "operation " + std::to_string(k) + " (" + failed + ")";
      Snapshot now = Take(dir);
      // Erasing a name that is not there does nothing, so this also holds when a later attempt has
      // removed the file.
      if (!leftover.empty()) now.erase(leftover);
      // Counts the runs that reported success although an operation failed; they must have reached
      // the full result.
      if (ok) ++done;
      // The command's own answer chooses the snapshot to compare with. A failure that changed
      // something is caught, and so is a success that did only part of the work.
      EXPECT_EQ(now, ok ? after : before)
          << where << (ok ? ": done, but not as after" : ": failed, but not as before");
    }
  }
  std::cout << "[ totals   ] " << c.label << ": " << operations << " operations, " << done
            << " runs done anyway" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Commands, EditFaults,
                         ::testing::Values(FaultCase{"Rename", true}, FaultCase{"Describe", false}),
                         LabelOf<FaultCase>);

}  // namespace
}  // namespace dorventa
