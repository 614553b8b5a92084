/*
 * Checks that file descriptions are looked up in, copied between and removed from FILES.BBS lists
 * byte for byte, and that failures leave the lists intact. Three tables of cases drive
 * LookupFBBSDesc, CopyFBBSDesc and DelFBBSDesc directly: a case writes raw list bytes into a
 * TestArea, runs the function and compares its result. Copying and removing write to a
 * BufferedWriter, so their tables compare the bytes produced, while single tests go through
 * transfer::TransferFile and transfer::DeleteFile to see what ends up on disk. Fault hooks make
 * chosen file operations fail and are set after the lists are in place. Tests that touch files
 * build their own TestArea, so no state passes between them.
 */
#include "catalog/files_bbs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "catalog/file_selection.h"
#include "catalog/files_rdc.h"
#include "catalog/messages.h"
#include "platform/buffered.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "settings/settings_file.h"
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
using testing::SortedNames;
using testing::TestArea;

// 32 characters in all, the form a prefix takes when the settings hold '|' and a space count of
// 31.
const std::string kBar31 = std::string(31, ' ') + "|";

std::string Problem(messages::Location where) {
  return messages::FileAccessProblem(where);
}

// ---------------------------------------------------------------------------
// LookupFBBSDesc

struct Looked {
  LookupStatus status;
  std::vector<std::string> lines;
};

// Gathers what LookupFBBSDesc hands to its callback, copying each line so the result does not
// depend on how long the view stays valid. If the lookup throws, the lines gathered so far are
// lost with the local result, so a test that wants both calls LookupFBBSDesc itself.
Looked Lookup(TestArea& area, const std::string& dir, std::string_view name,
              std::string_view prefix) {
  // kNoList is a placeholder that the assignment below replaces.
  Looked looked{LookupStatus::kNoList, {}};
  looked.status = LookupFBBSDesc(area.fs, dir, name, prefix,
                                 [&](std::string_view line) { looked.lines.emplace_back(line); });
  return looked;
}

// One lookup in a list: the bytes on disk, the name and prefix asked for, and the status and text
// lines expected back. The prefix is given to the lookup directly, so these cases do not depend on
// the settings file.
struct LookupCase {
  const char* what;
  // Holds raw bytes, line ends included, so a case can mix CR LF, LF and CR or leave the last line
  // open. A literal is split behind \x1A when the next character is a hex digit, such as the F of
  // FILE.ZIP, because a hex escape takes in all hex digits that follow it.
  std::string list;
  std::string name;
  std::string prefix;
  LookupStatus status;
  std::vector<std::string> lines;
};

class LookupBbsTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupBbsTest, ShowsTheDescriptionLines) {
  const LookupCase& c = GetParam();
  TestArea area;
  const std::string dir = area.Dir("area");
  area.WriteFilesBbs(dir, c.list);
  Looked looked = Lookup(area, dir, c.name, c.prefix);
  EXPECT_EQ(looked.status, c.status) << c.what;
  EXPECT_EQ(looked.lines, c.lines) << c.what;
  // Compares the whole list rather than its size, so a lookup that rewrote line ends or letter
  // case would show up as well.
  EXPECT_EQ(*area.Read(dir, "FILES.BBS"), c.list) << "the lookup only reads";
}

// 13 columns of name field, 250 d and 37 e make 300 columns. A lookup shows text up to column 255,
// which leaves 255 - 13 = 242 characters, all of them d. An e in the result would mean the cut
// came too late.
const std::string kLong300 = "FILE.ZIP     " + std::string(250, 'd') + std::string(37, 'e');

// The name field takes 13 columns whatever it holds: in "FILE.ZIP Sample text" the name and its
// blank use 9, so "Samp" falls into the field and "le text" is shown. A continuation line is cut
// at column 255 too, prefix included: 4 + 296 columns show 255 - 4 = 251 c. A Ctrl-Z ends the text
// wherever it stands, even in column 281, past the part that is shown. Names match without regard
// to ASCII case, but \x84 and \x8E stay different letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookupBbsTest,
    ::testing::Values(
        LookupCase{"columns 14 and on",
                   CrLf({"FILE.ZIP     Sample text"}),
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {"Sample text"}},
        LookupCase{"entry line in lower case",
                   CrLf({"file.zip     Sample text"}),
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {"Sample text"}},
        LookupCase{"name listed in mixed case",
                   CrLf({"file.zip     Sample text"}),
                   "File.Zip",
                   "   +",
                   LookupStatus::kFound,
                   {"Sample text"}},
        LookupCase{"name field is always 13 columns",
                   CrLf({"FILE.ZIP Sample text"}),
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {"le text"}},
        LookupCase{"entry line of 8 characters",
                   CrLf({"FILE.ZIP"}),
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {""}},
        LookupCase{"entry line of 13 characters",
                   CrLf({"FILE.ZIP     "}),
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {""}},
        LookupCase{"entry line of 14 characters",
                   CrLf({"FILE.ZIP     x"}),
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {"x"}},
        // A line that begins with a blank belongs to the entry whatever the
        // prefix; its text starts behind the prefix, or else behind its blanks.
        LookupCase{
            "prefix of 31 spaces and a bar",
            CrLf({"FILE.ZIP     one", kBar31 + "more", kBar31, std::string(30, ' ') + "|more",
                  kBar31 + "after", "OTHER.ZIP    x", kBar31 + "not ours"}),
            "FILE.ZIP",
            kBar31,
            LookupStatus::kFound,
            {"one", "more", "", "|more", "after"}},
        LookupCase{"33 blanks where the prefix is 31 blanks and a bar",
                   CrLf({"FILE.ZIP     one", std::string(33, ' ') + "two", std::string(33, ' '),
                         "\tthree", "OTHER.ZIP    x", std::string(33, ' ') + "not ours"}),
                   "FILE.ZIP",
                   kBar31,
                   LookupStatus::kFound,
                   {"one", "two", "", "three"}},
        LookupCase{"indented lines continue also without a prefix",
                   CrLf({"FILE.ZIP     a", "  more", "next", "   +x", "FILE.ZIP     b"}),
                   "FILE.ZIP",
                   "",
                   LookupStatus::kFound,
                   {"a", "more", "b"}},
        LookupCase{"empty line ends the entry",
                   CrLf({"FILE.ZIP     a", "", "   +more"}),
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {"a"}},
        LookupCase{"two entries, other lines between",
                   CrLf({"FILE.ZIP     a", "   +a2", "OTHER.ZIP    x", "   +x2", "FILE.ZIP     b",
                         "   +b2"}),
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {"a", "a2", "b", "b2"}},
        LookupCase{"two entries one behind the other",
                   CrLf({"FILE.ZIP     a", "   +a2", "FILE.ZIP     b", "   +b2"}),
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {"a", "a2", "b", "b2"}},
        LookupCase{"longer names are other files",
                   CrLf({"README.TXT   text", "   +t2", "README.DOC   doc"}),
                   "README",
                   "   +",
                   LookupStatus::kNotFound,
                   {}},
        LookupCase{"the whole name among longer ones",
                   CrLf({"README.TXT   text", "README       mine", "   +m2", "README.DOC   doc"}),
                   "README",
                   "   +",
                   LookupStatus::kFound,
                   {"mine", "m2"}},
        LookupCase{"empty prefix makes no continuation line",
                   CrLf({"FILE.ZIP     a", "more", "   +x", "FILE.ZIP     b"}),
                   "FILE.ZIP",
                   "",
                   LookupStatus::kFound,
                   {"a", "b"}},
        LookupCase{"zero bytes", "", "FILE.ZIP", "   +", LookupStatus::kNotFound, {}},
        LookupCase{"last line without line end",
                   "X\r\nFILE.ZIP     a\r\n   +b",
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {"a", "b"}},
        LookupCase{"last line an entry without line end",
                   "X\r\nFILE.ZIP     a",
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {"a"}},
        LookupCase{"LF and CR line ends",
                   "OTHER\nFILE.ZIP     a\r   +b\nX",
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {"a", "b"}},
        LookupCase{"Ctrl-Z in the middle",
                   "FILE.ZIP     a\r\n\x1A"
                   "FILE.ZIP     b\r\n",
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {"a"}},
        LookupCase{"entry behind a Ctrl-Z is not found",
                   "X\r\n\x1A\r\nFILE.ZIP     b\r\n",
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kNotFound,
                   {}},
        LookupCase{"Ctrl-Z inside a line",
                   "FILE.ZIP     a\x1A rest\r\n   +b\r\n",
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {"a"}},
        LookupCase{"Ctrl-Z beyond column 255",
                   std::string(280, 'x') + "\x1A"
                                           "\r\nFILE.ZIP     b\r\n",
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kNotFound,
                   {}},
        LookupCase{"300 columns shown up to column 255",
                   kLong300 + "\r\n   +next\r\n",
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {kLong300.substr(13, 242), "next"}},
        LookupCase{"long continuation line",
                   CrLf({"FILE.ZIP     a", "   +" + std::string(296, 'c'), "   +z"}),
                   "FILE.ZIP",
                   "   +",
                   LookupStatus::kFound,
                   {"a", std::string(251, 'c'), "z"}},
        LookupCase{"empty name",
                   CrLf({"FILE.ZIP     a", "", "   +b"}),
                   "",
                   "   +",
                   LookupStatus::kNotFound,
                   {}},
        LookupCase{"UTF-8 name meets code page 850 text",
                   CrLf({"\x84.ZIP        t"}),
                   "\xC3\xA4.zip",
                   "   +",
                   LookupStatus::kFound,
                   {"t"}},
        LookupCase{"accented capital is another letter",
                   CrLf({"\x8E.ZIP        t"}),
                   "\xC3\xA4.zip",
                   "   +",
                   LookupStatus::kNotFound,
                   {}},
        LookupCase{"name with a character code page 850 lacks",
                   CrLf({"\xE2\x82\xAC.ZIP      t", "\xD5.ZIP        t"}),
                   "\xE2\x82\xAC.zip",
                   "   +",
                   LookupStatus::kNotFound,
                   {}},
        LookupCase{"name that is not UTF-8 is taken as its bytes",
                   CrLf({"\xFF.ZIP        t"}),
                   "\xFF.zip",
                   "   +",
                   LookupStatus::kFound,
                   {"t"}}),
    testing::NamedBy(&LookupCase::what));

// Separates three outcomes that are easily mixed up: no usable list gives kNoList, a list that can
// be read is searched even when it is read-only, and a failing open raises.
TEST(LookupFBBSDesc, NoListWhenItCannotBeOpened) {
  TestArea area;
  const std::string missing = area.Dir("missing");
  const std::string read_only = area.Dir("read_only");
  const std::string directory = area.Dir("directory");
  MakeReadOnly(area.WriteFilesBbs(read_only, CrLf({"FILE.ZIP     a"})));
  // A directory that bears the list's name counts as no list, just like a name that is not there.
  area.Dir("directory/FILES.BBS");
  for (const std::string& dir : {missing, directory}) {
    Looked looked = Lookup(area, dir, "FILE.ZIP", "   +");
    EXPECT_EQ(looked.status, LookupStatus::kNoList) << dir;
    // Without a list the callback must not have been called at all.
    EXPECT_TRUE(looked.lines.empty()) << dir;
  }
  // Read-only means not written, not "not there": the list is read.
  Looked looked = Lookup(area, read_only, "FILE.ZIP", "   +");
  EXPECT_EQ(looked.status, LookupStatus::kFound);
  EXPECT_EQ(looked.lines, std::vector<std::string>{"a"});
  // A list that is there but cannot be opened is an error, not "no list".
  area.fs.SetFaultHook(testing::FailNth(1, EIO, platform::FsOp::Open));
  // This is the same list that was read successfully a moment ago, so the exception can come only
  // from the failing open. Reporting kNoList here would tell the user that a list does not exist
  // when it does.
  EXPECT_THROW(Lookup(area, read_only, "FILE.ZIP", "   +"), platform::IoError);
}

// Covers the choice between names that differ in case alone. It needs a file system that keeps
// such names apart, since two of the directories hold two lists each.
TEST(LookupFBBSDesc, FindsTheListWithoutRegardToCase) {
  TestArea area;
  const std::string lower = area.Dir("lower");
  area.Write(lower, "files.bbs", CrLf({"FILE.ZIP     lower"}));
  EXPECT_EQ(Lookup(area, lower, "FILE.ZIP", "   +").lines, std::vector<std::string>{"lower"});

  const std::string both = area.Dir("both");
  area.Write(both, "files.bbs", CrLf({"FILE.ZIP     lower"}));
  // The list in exact upper case wins although the lower-case one was written first.
  area.Write(both, "FILES.BBS", CrLf({"FILE.ZIP     exact"}));
  EXPECT_EQ(Lookup(area, both, "FILE.ZIP", "   +").lines, std::vector<std::string>{"exact"});

  const std::string mixed = area.Dir("mixed");
  area.Write(mixed, "files.BBS", CrLf({"FILE.ZIP     second"}));
  // With no exact match the byte order of the names decides: 'F' (0x46) sorts before 'f' (0x66),
  // so Files.bbs beats files.BBS. It is written second so that the order of creation cannot give
  // the right answer by chance.
  area.Write(mixed, "Files.bbs", CrLf({"FILE.ZIP     first in byte order"}));
  EXPECT_EQ(Lookup(area, mixed, "FILE.ZIP", "   +").lines,
            std::vector<std::string>{"first in byte order"});
}

// Lines go out as they are read, not after the whole list was read, so a caller may already have
// shown some of them when the exception arrives.
TEST(LookupFBBSDesc, ReadErrorAfterTheFirstLinesRaisesAfterHandingThemOut) {
  TestArea area;
  const std::string dir = area.Dir("area");
  std::string list = CrLf({"FILE.ZIP     first"});
  while (list.size() < 2 * platform::kStreamBufferSize) list += CrLf({"OTHER.ZIP    filler line"});
  // The filler brings the list to at least two stream buffers, so this entry cannot be reached
  // with the first read. That makes the failure fall between the two entries.
  list += CrLf({"FILE.ZIP     second"});
  area.WriteFilesBbs(dir, list);
  // The first read of the list succeeds and delivers the first entry; the second one fails with
  // EIO. The path part keeps reads of other files out of the count.
  area.fs.SetFaultHook(FailNth(2, EIO, FsOp::Read, "/FILES.BBS"));
  std::vector<std::string> lines;
  EXPECT_THROW(LookupFBBSDesc(area.fs, dir, "FILE.ZIP", "   +",
                              [&](std::string_view line) { lines.emplace_back(line); }),
               IoError);
  // The line handed out before the failure stays with the caller, and nothing from behind the
  // failing read arrives.
  EXPECT_EQ(lines, std::vector<std::string>{"first"});
}

// ---------------------------------------------------------------------------
// CopyFBBSDesc

const std::string kEntry = CrLf({"FILE.ZIP     text", "   +more", "   +"});
// The entry stands here in lower case while kEntry has it in upper case, because a copy writes the
// name in capitals and leaves the rest of the line alone. The entries on both sides, one with a
// continuation line of its own, show where copying starts and stops.
const std::string kSource = CrLf({"OTHER.ZIP    x", "file.zip     text", "   +more", "   +",
                                  "OTHER2.ZIP   y", "   +not copied"});

// The target's FILES.BBS once the entries of `name` went over as a copy takes
// them: CopyFBBSDesc's lines appended to the list, or, where its text ends at
// a Ctrl-Z, the whole list that CopyFBBSDesc wrote in its place. Where no line
// went, the list is as it was (or still missing).
std::optional<std::string> CopiedEntries(TestArea& area, const std::string& source,
                                         const std::string& target, const std::string& name) {
  // Opens the source list under its exact name, so callers must have written it as FILES.BBS
  // first.
  platform::OpenResult from = area.fs.OpenForReading(platform::JoinPath(source, "FILES.BBS"));
  EXPECT_TRUE(from.ok());
  // Stays empty when the target has no list, which keeps "no list" apart from "a list of zero
  // bytes" in the comparison.
  const std::optional<std::string> before = area.Read(target, "FILES.BBS");
  platform::OpenResult to = area.fs.OpenForReading(platform::JoinPath(target, "FILES.BBS"));
  // Copying needs to know where the target's text ends: that decides whether the entry can be
  // appended and whether the last line still wants a line end. A target that is not there gets the
  // default value.
  const TextEnd end = to.ok() ? FindTextEnd(to.file) : TextEnd{};
  const std::string prefix = area.settings.GetContinuationPrefix();
  bool went = false;
  // The result of CopyFBBSDesc has to leave the callback through the captured flag, since
  // WrittenBy itself returns the bytes written.
  const std::string written = testing::WrittenBy(area, [&](platform::BufferedWriter& out) {
    went = CopyFBBSDesc(from.file, to.file, end, {name}, prefix, out);
  });
  // When no line went, whatever reached the writer is dropped, as the target must then keep its
  // old bytes or stay missing.
  if (!went) return before;
  // For an open target "A.ZIP        a" the writer gets CR LF and the entry, which are added to
  // the old text. For "A\x1Atail" it gets the complete new list, "A", CR LF, the entry and
  // "\x1Atail"; adding the old text there would double it.
  return end.at_ctrl_z ? written : before.value_or("") + written;
}

// A copy of the file `name` (made when it is not there) with its entry, as the
// click found it, and no record.
transfer::TransferResult CopyWithEntry(TestArea& area, const std::string& name,
                                       const std::string& source, const std::string& target) {
  // A file the test has already put there keeps its content.
  if (!area.Exists(source, name)) area.Write(source, name, "data");
  transfer::TransferRequest request;
  request.name = name;
  request.source_dir = source;
  request.target_dir = target;
  // The first flag stands for the entry in FILES.BBS, the second for a record. They are set here
  // by hand and not looked up, so a test can claim an entry that the list no longer holds.
  request.found = transfer::CatalogueFlags{true, false};
  return transfer::TransferFile(area.fs, area.settings, request);
}

// One copy of an entry from a source list into a target list, both given as raw bytes. The two
// optionals let a case tell a list that is missing from one that is empty.
struct CopyCase {
  const char* what;
  std::string source;
  std::optional<std::string> target;  // nothing: the target has no list
  std::string name;
  std::optional<std::string> expected;  // nothing: the target still has no list
};

class CopyBbsTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyBbsTest, AppendsTheEntryToTheTarget) {
  const CopyCase& c = GetParam();
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.WriteFilesBbs(source, c.source);
  // Leaves the target directory without a list when the case has none, so creation is covered by
  // the same table.
  if (c.target) area.WriteFilesBbs(target, *c.target);

  EXPECT_EQ(CopiedEntries(area, source, target, c.name), c.expected) << c.what;
  EXPECT_EQ(*area.Read(source, "FILES.BBS"), c.source) << "the source never changes";
}

// A last line ending in LF or CR alone counts as closed, so "A\n" is followed directly by the
// entry, while an open "A" first gets CR LF. Copied lines get CR LF even where the source had LF
// or no line end. With a Ctrl-Z the entry goes in front of the first one, and everything from
// there on is kept, later Ctrl-Z bytes included. Unlike a lookup, a copy does not cut at column
// 255: the line of 4 + 70000 characters must arrive whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyBbsTest,
    ::testing::Values(
        CopyCase{"target created", kSource, std::nullopt, "FILE.ZIP", kEntry},
        CopyCase{"name listed in mixed case", kSource, std::nullopt, "File.Zip", kEntry},
        CopyCase{"behind a closed last line", kSource, CrLf({"A.ZIP        a"}), "FILE.ZIP",
                 CrLf({"A.ZIP        a"}) + kEntry},
        CopyCase{"open last line gets its line end first", kSource, "A.ZIP        a", "FILE.ZIP",
                 CrLf({"A.ZIP        a"}) + kEntry},
        CopyCase{"last line ending in LF", kSource, "A\n", "FILE.ZIP", "A\n" + kEntry},
        CopyCase{"last line ending in CR", kSource, "A\r", "FILE.ZIP", "A\r" + kEntry},
        CopyCase{"empty target", kSource, "", "FILE.ZIP", kEntry},
        CopyCase{"in front of a Ctrl-Z", kSource, "A\r\n\x1Atail\r\nB", "FILE.ZIP",
                 "A\r\n" + kEntry + "\x1Atail\r\nB"},
        CopyCase{"in front of a Ctrl-Z inside a line", kSource, "A\x1Atail", "FILE.ZIP",
                 "A\r\n" + kEntry + "\x1Atail"},
        CopyCase{"in front of a Ctrl-Z that is the whole list", kSource, "\x1A", "FILE.ZIP",
                 kEntry + "\x1A"},
        CopyCase{"only the first Ctrl-Z counts", kSource,
                 "A\r\n\x1A"
                 "B\x1A"
                 "C",
                 "FILE.ZIP",
                 "A\r\n" + kEntry +
                     "\x1A"
                     "B\x1A"
                     "C"},
        CopyCase{"LF lines and an open last line in the source", "file.zip     text\n   +more",
                 std::nullopt, "FILE.ZIP", CrLf({"FILE.ZIP     text", "   +more"})},
        CopyCase{"tab behind the name", CrLf({"file.zip\ttext"}), std::nullopt, "FILE.ZIP",
                 CrLf({"FILE.ZIP\ttext"})},
        CopyCase{"every entry, in order",
                 CrLf({"FILE.ZIP     a", "   +a2", "X", "   +x2", "file.zip     b",
                       "FILE.ZIP     c", "   +c2"}),
                 std::nullopt, "FILE.ZIP",
                 CrLf({"FILE.ZIP     a", "   +a2", "FILE.ZIP     b", "FILE.ZIP     c", "   +c2"})},
        CopyCase{
            "only the whole name",
            CrLf({"README.TXT   t", "   +t2", "readme       mine", "   +m2", "README.DOC   d"}),
            std::nullopt, "README", CrLf({"README       mine", "   +m2"})},
        CopyCase{"nothing behind the source's Ctrl-Z",
                 "FILE.ZIP     a\r\n\x1A\r\nFILE.ZIP     b\r\n", std::nullopt, "FILE.ZIP",
                 CrLf({"FILE.ZIP     a"})},
        CopyCase{"long lines arrive whole",
                 CrLf({"file.zip     " + std::string(300, 'a'), "   +" + std::string(70000, 'b')}),
                 std::nullopt, "FILE.ZIP",
                 CrLf({"FILE.ZIP     " + std::string(300, 'a'), "   +" + std::string(70000, 'b')})},
        CopyCase{"code page 850 name", CrLf({"\x84.zip        t"}), std::nullopt, "\xC3\xA4.zip",
                 CrLf({"\x84.ZIP        t"})},
        CopyCase{"no entry leaves the target as it is", kSource, "A\r\nB", "NONE.ZIP", "A\r\nB"},
        CopyCase{"no entry creates no list", kSource, std::nullopt, "NONE.ZIP", std::nullopt},
        CopyCase{"no entry leaves a Ctrl-Z target as it is", kSource,
                 "A\x1A"
                 "B",
                 "NONE.ZIP",
                 "A\x1A"
                 "B"},
        CopyCase{"the empty name copies nothing", kSource, "A\r\n", "", "A\r\n"}),
    testing::NamedBy(&CopyCase::what));

TEST(CopyFBBSDesc, CreatesTheTargetUnderTheUpperCaseName) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.WriteFilesBbs(source, kSource);
  ASSERT_TRUE(CopyWithEntry(area, "FILE.ZIP", source, target).ok());
  // The exact listing shows that the new list is named in capitals and that no temporary file is
  // left beside it.
  EXPECT_EQ(SortedNames(area, target), (std::vector<std::string>{"FILE.ZIP", "FILES.BBS"}));
  EXPECT_EQ(*area.Read(target, "FILES.BBS"), kEntry);
}

TEST(CopyFBBSDesc, AppendsToATargetFoundUnderAnotherCase) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.WriteFilesBbs(source, kSource);
  area.Write(target, "files.bbs", CrLf({"A"}));
  ASSERT_TRUE(CopyWithEntry(area, "FILE.ZIP", source, target).ok());
  // The list keeps the name it was found under. A second list in capitals would take precedence in
  // later lookups and hide the entries of the first.
  EXPECT_EQ(SortedNames(area, target), (std::vector<std::string>{"FILE.ZIP", "files.bbs"}));
  EXPECT_EQ(*area.Read(target, "files.bbs"), CrLf({"A"}) + kEntry);
}

TEST(CopyFBBSDesc, EmptyPrefixCopiesTheEntryLinesOnly) {
  TestArea area;
  // With no character and a count of 0 the continuation prefix is empty. Taken literally, an empty
  // prefix matches any line, and the whole rest of the list would go along with the entry.
  area.WriteSettings(settings::kNoLongDescChar, 0);
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  // "rest of the list" begins without a blank and so ends the entry. The indented line behind it
  // belongs to that other line and stays behind too.
  area.WriteFilesBbs(source,
                     CrLf({"FILE.ZIP     a", "rest of the list", "   +x", "FILE.ZIP     b"}));
  EXPECT_EQ(CopiedEntries(area, source, target, "FILE.ZIP"),
            CrLf({"FILE.ZIP     a", "FILE.ZIP     b"}));
}

// The prefix comes from the settings file; lines that begin with a blank go
// with the entry whatever it is, as they stand.
TEST(CopyFBBSDesc, ReadsThePrefixFromTheSettingsFile) {
  TestArea area;
  // Must come before the copy, which takes its prefix from this file and not from the request.
  area.WriteSettings('|', 31);
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  // The lines with 31 and with 3 leading blanks both go along, although only the first one carries
  // the prefix. "|d" has the character without the blanks in front, so it ends the entry, and "+e"
  // behind it is no longer considered part of it.
  area.WriteFilesBbs(
      source, CrLf({"FILE.ZIP     a", kBar31 + "b", "   +c", "|d", "+e", "OTHER.ZIP    x", "|f"}));
  ASSERT_TRUE(CopyWithEntry(area, "FILE.ZIP", source, target).ok());
  EXPECT_EQ(*area.Read(target, "FILES.BBS"), CrLf({"FILE.ZIP     a", kBar31 + "b", "   +c"}));
}

// A copy whose click found an entry but whose source list is gone is refused
// with CFB-1 in both panes, and the target list stays as it was.
TEST(CopyFBBSDesc, ReportsCfb1WhenTheSourceListCannotBeOpened) {
  // Runs once without a target list and once with one whose last line is open, so an early "close
  // the last line" step would be noticed in the second round.
  for (const std::optional<std::string>& before :
       {std::optional<std::string>(), std::optional<std::string>("A\r\nB")}) {
    TestArea area;
    // No list is written here, while the request still says that an entry was found.
    const std::string source = area.Dir("source");
    const std::string target = area.Dir("target");
    if (before) area.WriteFilesBbs(target, *before);
    const transfer::TransferResult result = CopyWithEntry(area, "FILE.ZIP", source, target);
    EXPECT_EQ(result.outcome, transfer::TransferOutcome::kRefused);
    EXPECT_EQ(result.upper.lines, std::vector<std::string>{Problem(messages::Location::CFB1)});
    EXPECT_EQ(result.lower.lines, std::vector<std::string>{Problem(messages::Location::CFB1)});
    // Compares optionals: where there was no list before, none may have been created.
    EXPECT_EQ(area.Read(target, "FILES.BBS"), before);
    // The refusal has to come before the data file is put in place; otherwise the target would
    // hold a file without its description.
    EXPECT_FALSE(area.Exists(target, "FILE.ZIP"));
  }
}

// A target list that cannot be written, or a directory in its place, makes the copy refuse as a
// whole. The list's content must survive, and the file must not arrive without its entry.
TEST(CopyFBBSDesc, NeverEmptiesATargetItCannotOpen) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.WriteFilesBbs(source, kSource);
  MakeReadOnly(area.WriteFilesBbs(target, CrLf({"KEEP.ZIP     me"})));
  EXPECT_EQ(CopyWithEntry(area, "FILE.ZIP", source, target).outcome,
            transfer::TransferOutcome::kRefused);
  EXPECT_EQ(*area.Read(target, "FILES.BBS"), CrLf({"KEEP.ZIP     me"}));

  const std::string dir_target = area.Dir("dir_target");
  // Here the obstacle is a directory named like the list, which no change of file permissions
  // could turn into a writable list.
  area.Dir("dir_target/FILES.BBS");
  EXPECT_EQ(CopyWithEntry(area, "FILE.ZIP", source, dir_target).outcome,
            transfer::TransferOutcome::kRefused);
  EXPECT_FALSE(area.Exists(dir_target, "FILE.ZIP"));
}

// Inserting in front of a Ctrl-Z rewrites the list by way of FILESNEW.BBS. A file of that name
// with content may be the last good list from an interrupted run, so it blocks the copy and is not
// overwritten.
TEST(CopyFBBSDesc, StaleTemporaryListBlocksTheInsertionInFrontOfACtrlZ) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.WriteFilesBbs(source, kSource);
  // The Ctrl-Z is what calls for the temporary list; the tables show that without one the entry is
  // simply appended.
  area.WriteFilesBbs(target, "A\r\n\x1A");
  area.Write(target, "FILESNEW.BBS", "the only complete copy\r\n");
  const transfer::TransferResult result = CopyWithEntry(area, "FILE.ZIP", source, target);
  EXPECT_EQ(result.outcome, transfer::TransferOutcome::kRefused);
  // Must hold before the element is read below. A single problem that names the temporary file
  // tells the user which file to look at.
  ASSERT_EQ(result.problems.size(), 1u);
  EXPECT_EQ(result.problems[0].path, platform::JoinPath(target, "FILESNEW.BBS"));
  EXPECT_EQ(result.problems[0].error, platform::kErrorStaleTemporary);
  EXPECT_EQ(*area.Read(target, "FILES.BBS"), "A\r\n\x1A");
  EXPECT_EQ(*area.Read(target, "FILESNEW.BBS"), "the only complete copy\r\n");
  // The check for the leftover comes early enough that the data file is not copied either.
  EXPECT_FALSE(area.Exists(target, "FILE.ZIP"));
}

// The counterpart of the stale list: a temporary file of zero bytes holds nothing that could be
// lost, so the copy uses it and goes ahead. It must be gone afterwards.
TEST(CopyFBBSDesc, TakesOverAnEmptyTemporaryListInFrontOfACtrlZ) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.WriteFilesBbs(source, kSource);
  area.WriteFilesBbs(target, "\x1A");
  area.Write(target, "FILESNEW.BBS", "");
  ASSERT_TRUE(CopyWithEntry(area, "FILE.ZIP", source, target).ok());
  // The text in front of the Ctrl-Z is empty here, so the entry becomes the start of the list with
  // no line end put before it.
  EXPECT_EQ(*area.Read(target, "FILES.BBS"), kEntry + "\x1A");
  EXPECT_FALSE(area.Exists(target, "FILESNEW.BBS"));
}

// Writing through a link at the temporary name would change a file outside the target directory,
// so the copy has to refuse.
TEST(CopyFBBSDesc, LinkInPlaceOfTheTemporaryListIsRefused) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.WriteFilesBbs(source, kSource);
  area.WriteFilesBbs(target, "\x1A");
  // The linked file is empty on purpose. An empty regular file would be taken over, so the refusal
  // must come from the link itself and not from leftover content.
  const std::string elsewhere = area.Write(area.Dir("elsewhere"), "victim", "");
  // An assertion and not an expectation, because without the link the checks below would say
  // nothing about links.
  ASSERT_EQ(::symlink(elsewhere.c_str(), platform::JoinPath(target, "FILESNEW.BBS").c_str()), 0);
  EXPECT_EQ(CopyWithEntry(area, "FILE.ZIP", source, target).outcome,
            transfer::TransferOutcome::kRefused);
  // Read by its own path: still empty means that nothing was written through the link.
  EXPECT_EQ(*testing::ReadBytes(elsewhere), "");
  EXPECT_EQ(*area.Read(target, "FILES.BBS"), "\x1A");
}

// Without the settings file the continuation prefix is unknown, so the copy raises an IoError
// instead of guessing or returning a refusal, and it does so before the target list changes.
TEST(CopyFBBSDesc, MissingSettingsFileRaises) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.WriteFilesBbs(source, kSource);
  area.WriteFilesBbs(target, "A\r\n");
  ASSERT_EQ(::unlink(area.settings_path().c_str()), 0);
  EXPECT_THROW(CopyWithEntry(area, "FILE.ZIP", source, target), IoError);
  EXPECT_EQ(*area.Read(target, "FILES.BBS"), "A\r\n");
}

// Fails each file operation of a copy whose entry goes in front of a Ctrl-Z in
// turn: the target list is as before or complete, and the source list never
// changes.
TEST(CopyFBBSDesc, EveryFailingOperationInFrontOfACtrlZLeavesACompleteList) {
  // Has text in front of the Ctrl-Z and bytes behind it, so a list that was cut short or lost its
  // tail differs from both accepted results.
  const std::string before = "A\r\n\x1Atail";
  struct Case {
    const char* what;
    std::string name;
    std::string after;
  };
  // The second case asks for a name the source list does not hold, although the request claims an
  // entry. Such a copy still succeeds and leaves the list alone, so before and after are the same
  // there.
  const Case cases[] = {
      {"an entry to insert", "FILE.ZIP", "A\r\n" + kEntry + "\x1Atail"},
      {"nothing to insert", "NONE.ZIP", before},
  };
  for (const Case& c : cases) {
    // Filled by a run without failures. The loop below then repeats the copy that many times and
    // fails a different operation in each round, so the test follows along when the copy gains or
    // loses a step.
    int operations = 0;
    {
      TestArea area;
      const std::string source = area.Dir("source");
      const std::string target = area.Dir("target");
      area.WriteFilesBbs(source, kSource);
      area.WriteFilesBbs(target, before);
      // Puts the file there before the hook is set, so CopyWithEntry finds it and skips its own
      // write.
      area.Write(source, c.name, "data");
      // Shared between the hook, which the file layer holds, and this test, which reads the total
      // after the copy.
      auto count = std::make_shared<int>(0);
      area.fs.SetFaultHook(testing::CountOperations(count));
      ASSERT_TRUE(CopyWithEntry(area, c.name, source, target).ok());
      ASSERT_EQ(*area.Read(target, "FILES.BBS"), c.after);
      operations = *count;
    }
    // With a count of 0 the loop would not run at all and the test would pass without checking
    // anything.
    ASSERT_GT(operations, 0);
    for (int k = 1; k <= operations; ++k) {
      SCOPED_TRACE(std::string(c.what) + ", failing operation " + std::to_string(k));
      // A fresh area for each round, because the failure of the round before may have left the
      // copy half done.
      TestArea area;
      const std::string source = area.Dir("source");
      const std::string target = area.Dir("target");
      area.WriteFilesBbs(source, kSource);
      area.WriteFilesBbs(target, before);
      area.Write(source, c.name, "data");
      area.fs.SetFaultHook(FailNth(k, EIO));
      // Stays false when the copy throws, so an exception and a refused result are judged alike:
      // the old list must still be there.
      bool done = false;
      try {
        done = CopyWithEntry(area, c.name, source, target).ok();
      } catch (const IoError&) {
      }
      // The hook has to go before the checks, so that they see the real state of the directory.
      area.fs.SetFaultHook(nullptr);
      // A list that vanished turns into text that matches neither accepted result and shows up
      // clearly in the failure message.
      const std::string list = area.Read(target, "FILES.BBS").value_or("<missing>");
      // Ties the list to the reported result: success requires the complete new list, anything
      // else the untouched old one. A failure that the copy can put up with may still end in
      // success.
      EXPECT_EQ(list, done ? c.after : before);
      // Holds whether the copy succeeded or not; a leftover with content would block the next
      // insertion into this list.
      EXPECT_FALSE(area.Exists(target, "FILESNEW.BBS"));
      EXPECT_EQ(*area.Read(source, "FILES.BBS"), kSource);
    }
  }
}

// ---------------------------------------------------------------------------
// DelFBBSDesc

struct RemoveCase {
  const char* what;
  std::string list;
  std::string name;
  std::string expected;
  // The two settings stand last with defaults, so that cases can leave them out. They then get
  // three blanks and a plus as the prefix.
  unsigned char long_desc_char = '+';
  std::int16_t space_count = 3;
};

class RemoveBbsTest : public ::testing::TestWithParam<RemoveCase> {};

// The list a removal writes, from the list as it stands.
std::string WithoutEntry(TestArea& area, const std::string& dir, const std::string& name) {
  platform::OpenResult list = area.fs.OpenForReading(platform::JoinPath(dir, "FILES.BBS"));
  EXPECT_TRUE(list.ok());
  // Taken from the settings as they are now, so a test that wants another prefix must write the
  // settings before it calls this.
  const std::string prefix = area.settings.GetContinuationPrefix();
  return testing::WrittenBy(
      area, [&](platform::BufferedWriter& out) { DelFBBSDesc(list.file, {name}, prefix, out); });
}

TEST_P(RemoveBbsTest, DelFBBSDescRewritesTheList) {
  const RemoveCase& c = GetParam();
  TestArea area;
  // Written for each case, since the prefix reaches DelFBBSDesc by way of the settings file.
  area.WriteSettings(c.long_desc_char, c.space_count);
  const std::string dir = area.Dir("area");
  area.WriteFilesBbs(dir, c.list);
  EXPECT_EQ(WithoutEntry(area, dir, c.name), c.expected) << c.what;
  EXPECT_EQ(*area.Read(dir, "FILES.BBS"), c.list)
      << "the list itself is replaced only by the command";
}

// Kept lines come out with CR LF whatever they had. A list that would end up empty becomes one
// empty line, unless a Ctrl-Z follows: then "\x1Atail" stands alone. Text in front of a Ctrl-Z
// gets its line end, so "B\x1Ajunk" turns into "B", CR LF, "\x1Ajunk", and an entry behind the
// Ctrl-Z is kept as it is. A second entry directly behind the removed one stays, together with its
// continuation lines, while one that follows some other line goes too.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveBbsTest,
    ::testing::Values(
        RemoveCase{"entry with two continuation lines",
                   CrLf({"FILE.ZIP     a", "   +b", "   +c", "OTHER.ZIP    d"}), "FILE.ZIP",
                   CrLf({"OTHER.ZIP    d"})},
        RemoveCase{"the only entry leaves one empty line", CrLf({"FILE.ZIP     a"}), "FILE.ZIP",
                   "\r\n"},
        RemoveCase{"the only entry without line end", "FILE.ZIP     a\r\n   +b", "FILE.ZIP",
                   "\r\n"},
        RemoveCase{"zero bytes", "", "FILE.ZIP", "\r\n"},
        RemoveCase{"LF lines", "A\nFILE.ZIP     a\n   +b\nB\nC", "FILE.ZIP", CrLf({"A", "B", "C"})},
        RemoveCase{"CR lines", "A\rFILE.ZIP     a\r   +b\rB\r", "FILE.ZIP", CrLf({"A", "B"})},
        RemoveCase{"lower-case entry line",
                   CrLf({"keep this line", "file.zip     a", "   +b", "other.zip    c"}),
                   "FILE.ZIP", CrLf({"keep this line", "other.zip    c"})},
        RemoveCase{"name listed in mixed case", CrLf({"file.zip     a", "X"}), "File.Zip",
                   CrLf({"X"})},
        RemoveCase{"two entries one behind the other: the second stays",
                   CrLf({"FILE.ZIP     a", "   +a2", "FILE.ZIP     b", "   +b2", "X"}), "FILE.ZIP",
                   CrLf({"FILE.ZIP     b", "   +b2", "X"})},
        RemoveCase{"two entries with a line between: both go",
                   CrLf({"FILE.ZIP     a", "X", "FILE.ZIP     b", "   +b2", "Y"}), "FILE.ZIP",
                   CrLf({"X", "Y"})},
        RemoveCase{"continuation-prefixed line behind an other line stays",
                   CrLf({"X", "   +orphan", "FILE.ZIP     a", "OTHER.ZIP    b", "   +b2"}),
                   "FILE.ZIP", CrLf({"X", "   +orphan", "OTHER.ZIP    b", "   +b2"})},
        RemoveCase{"longer names are other files",
                   CrLf({"README.TXT   a", "   +a2", "README       b", "   +b2", "README.DOC   c"}),
                   "README", CrLf({"README.TXT   a", "   +a2", "README.DOC   c"})},
        RemoveCase{"empty prefix keeps the rest of the list",
                   CrLf({"FILE.ZIP     a", "next", "   +x", "last"}), "FILE.ZIP",
                   CrLf({"next", "   +x", "last"}), settings::kNoLongDescChar, 0},
        RemoveCase{
            "prefix of 31 spaces and a bar",
            CrLf({"FILE.ZIP     a", kBar31 + "b", kBar31, std::string(30, ' ') + "|c", "|d"}),
            "FILE.ZIP", CrLf({"|d"}), '|', 31},
        RemoveCase{"33 blanks go with the entry whatever the prefix",
                   CrLf({"A.ZIP        x", std::string(33, ' ') + "x2", "FILE.ZIP     a",
                         std::string(33, ' ') + "b", "\tc", std::string(33, ' '), "OTHER.ZIP    d",
                         std::string(33, ' ') + "d2"}),
                   "FILE.ZIP",
                   CrLf({"A.ZIP        x", std::string(33, ' ') + "x2", "OTHER.ZIP    d",
                         std::string(33, ' ') + "d2"}),
                   '|', 31},
        RemoveCase{"Ctrl-Z first on the last line", "A\r\nFILE.ZIP     a\r\n\x1A", "FILE.ZIP",
                   "A\r\n\x1A"},
        RemoveCase{"bytes behind the Ctrl-Z are kept",
                   "FILE.ZIP     a\r\nB\x1Ajunk\r\nFILE.ZIP     b\r\n", "FILE.ZIP",
                   "B\r\n\x1Ajunk\r\nFILE.ZIP     b\r\n"},
        RemoveCase{"the only entry in front of a Ctrl-Z", "FILE.ZIP     a\r\n\x1Atail", "FILE.ZIP",
                   "\x1Atail"},
        RemoveCase{
            "Ctrl-Z beyond column 255",
            "FILE.ZIP     a\r\n" + std::string(280, 'a') + "\x1A" + std::string(19, 'b') +
                "\r\nFILE.ZIP     c\r\n",
            "FILE.ZIP",
            std::string(280, 'a') + "\r\n\x1A" + std::string(19, 'b') + "\r\nFILE.ZIP     c\r\n"},
        RemoveCase{"long lines are kept whole and dropped whole",
                   CrLf({std::string(300, 'x'), "FILE.ZIP     " + std::string(300, 'a'),
                         "   +" + std::string(300, 'b'), std::string(70000, 'y'), "Z"}),
                   "FILE.ZIP", CrLf({std::string(300, 'x'), std::string(70000, 'y'), "Z"})},
        RemoveCase{"nothing to remove: line ends become CR LF", "A\nB\rC", "NONE.ZIP",
                   CrLf({"A", "B", "C"})},
        RemoveCase{"the empty name removes nothing", CrLf({"FILE.ZIP     a", "   +b"}), "",
                   CrLf({"FILE.ZIP     a", "   +b"})},
        RemoveCase{"a name code page 850 lacks removes nothing",
                   CrLf({"\xE2\x82\xAC.ZIP      a", "X"}), "\xE2\x82\xAC.zip",
                   CrLf({"\xE2\x82\xAC.ZIP      a", "X"})},
        RemoveCase{"code page 850 name", CrLf({"\x84.zip        a", "   +b", "X"}), "\xC3\xA4.ZIP",
                   CrLf({"X"})}),
    testing::NamedBy(&RemoveCase::what));

// The entry has a neighbour on each side, so a removal that took a line too many or too few would
// show.
const std::string kRemovalList = CrLf({"A", "FILE.ZIP     a", "   +b", "B"});
const std::string kRemovalResult = CrLf({"A", "B"});

// A delete of the file with its entry, as the click found it, and no record.
transfer::DeleteResult DeleteWithEntry(TestArea& area, const std::string& dir) {
  // The file is created anew here, so a test need not supply it and can tell from the directory
  // whether the delete went through.
  area.Write(dir, "FILE.ZIP", "data");
  transfer::DeleteRequest request;
  request.name = "FILE.ZIP";
  request.dir = dir;
  // A delete request carries the prefix itself, whereas a copy reads it from the settings on its
  // own.
  request.prefix = area.settings.GetContinuationPrefix();
  request.found = transfer::CatalogueFlags{true, false};
  return transfer::DeleteFile(area.fs, area.settings, request);
}

TEST(DelFBBSDesc, ADeleteRewritesTheListWithoutTheEntry) {
  TestArea area;
  const std::string dir = area.Dir("area");
  area.WriteFilesBbs(dir, kRemovalList);
  ASSERT_TRUE(DeleteWithEntry(area, dir).ok());
  EXPECT_EQ(*area.Read(dir, "FILES.BBS"), kRemovalResult);
  // Both the file and any temporary list must be gone; the list that was rewritten is all that
  // remains.
  EXPECT_EQ(SortedNames(area, dir), std::vector<std::string>{"FILES.BBS"});
}

// The new list has to be written in full before the old one is replaced and before the file is
// deleted. A full disk during that write therefore costs nothing.
TEST(DelFBBSDesc, FailedWriteOfTheNewListLeavesTheListAndTheFileAlone) {
  TestArea area;
  const std::string dir = area.Dir("area");
  area.WriteFilesBbs(dir, kRemovalList);
  // ENOSPC on the first write stands for a disk that is full from the start.
  area.fs.SetFaultHook(FailNth(1, ENOSPC, FsOp::Write));
  EXPECT_THROW(DeleteWithEntry(area, dir), IoError);
  area.fs.SetFaultHook(nullptr);
  EXPECT_EQ(*area.Read(dir, "FILES.BBS"), kRemovalList);
  EXPECT_EQ(SortedNames(area, dir), (std::vector<std::string>{"FILE.ZIP", "FILES.BBS"}))
      << "a partial new list must not stay behind";
}

// The partial new list is removed through the file layer, so its fault hook sees that too.
TEST(DelFBBSDesc, PartialNewListIsRemovedThroughTheFileLayer) {
  TestArea area;
  const std::string dir = area.Dir("area");
  area.WriteFilesBbs(dir, kRemovalList);
  std::vector<std::string> removed;
  // The hook sees each operation before it runs: a result of 0 lets it go ahead, any other value
  // is the error it fails with. Removals are noted and allowed, and writes fail when the path
  // holds the temporary list's name.
  area.fs.SetFaultHook([&](FsOp op, const std::string& path) {
    if (op == FsOp::Remove) removed.push_back(path);
    return op == FsOp::Write && path.find("/.dorventa-") != std::string::npos ? ENOSPC : 0;
  });
  EXPECT_THROW(DeleteWithEntry(area, dir), IoError);
  area.fs.SetFaultHook(nullptr);
  // Guards the access to the first element. It also shows that the data file was not removed,
  // since that would make a second entry.
  ASSERT_EQ(removed.size(), 1u);
  // The temporary list must lie in the directory of the list it is to replace. The end of its name
  // is left open, as just the beginning is checked.
  EXPECT_NE(removed[0].find(platform::JoinPath(dir, ".dorventa-")), std::string::npos)
      << removed[0];
  EXPECT_EQ(SortedNames(area, dir), (std::vector<std::string>{"FILE.ZIP", "FILES.BBS"}));
  EXPECT_EQ(*area.Read(dir, "FILES.BBS"), kRemovalList);
}

// ---------------------------------------------------------------------------
// Messages and results

TEST(Messages, FileAccessProblemForEveryLocation) {
  using messages::Location;
  // The expected texts are written out in full instead of being built from the location, so a slip
  // in the shared wording fails as well as a wrong code. A location added later is not covered
  // until it gets a row here.
  struct Case {
    Location where;
    const char* text;
  };
  const Case cases[] = {
      {Location::CFB1, "Problem bei Dateizugriff an Stelle CFB-1 !"},
      {Location::DFB1, "Problem bei Dateizugriff an Stelle DFB-1 !"},
      {Location::DFB2, "Problem bei Dateizugriff an Stelle DFB-2 !"},
      {Location::CRDC1, "Problem bei Dateizugriff an Stelle CRDC-1 !"},
      {Location::DRDC1, "Problem bei Dateizugriff an Stelle DRDC-1 !"},
      {Location::DRDC2, "Problem bei Dateizugriff an Stelle DRDC-2 !"},
      {Location::CFD1, "Problem bei Dateizugriff an Stelle CFD-1 !"},
      {Location::CFD2, "Problem bei Dateizugriff an Stelle CFD-2 !"},
  };
  for (const Case& c : cases) EXPECT_EQ(messages::FileAccessProblem(c.where), c.text);
}

// What a click on a file puts into its pane: the description lines as the list
// holds them (code page 850, unconverted), or the line that says why there are
// none; and the counter's text.
TEST(Messages, AClickShowsTheDescriptionOrWhyThereIsNone) {
  struct Row {
    const char* what;
    // Nothing means that the file is not created, while an empty string creates one of zero bytes.
    // The difference is visible to the user: "n/a" for a missing record file, "n/f" for one that
    // lacks the name.
    std::optional<std::string> bbs;
    std::optional<std::string> rdc;
    // The rows write code page 850 letters as octal escapes because these end after three digits.
    // In "Gro\341e" a hex escape would swallow the e as a further digit.
    std::vector<std::string> pane;
    const char* counter;
  };
  // \341 is ß and \201 is ü in code page 850.
  const Row rows[] = {
      {"no lists",
       std::nullopt,
       std::nullopt,
       {"Keine FILES.BBS im aktuellem Verzeichnis vorhanden !"},
       "n/a"},
      {"lists without the file",
       CrLf({"OTHER.ZIP    other"}),
       testing::RdcRecord("OTHER.ZIP", 3),
       {"Dateibeschreibung nicht in FILES.BBS vorhanden !"},
       "n/f"},
      {"empty lists", "", "", {"Dateibeschreibung nicht in FILES.BBS vorhanden !"}, "n/f"},
      {"entry and record",
       CrLf({"FILE.ZIP     Gro\341e Datei f\201r Sie", "   +mehr"}),
       testing::RdcRecord("FILE.ZIP", 42),
       {"Gro\341e Datei f\201r Sie", "mehr"},
       "42"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestArea area;
    const std::string dir = area.Dir("area");
    if (row.bbs) area.WriteFilesBbs(dir, *row.bbs);
    if (row.rdc) area.Write(dir, "FILES.RDC", *row.rdc);
    // Text from an earlier click. It is missing from the expected pane, so the test fails if the
    // new text is added behind it instead of replacing it.
    area.upper.Append("old");
    const FileDescription shown = ShowFileDescription(area.fs, dir, "FILE.ZIP", "   +", area.upper);
    EXPECT_EQ(area.upper.lines(), row.pane);
    EXPECT_EQ(shown.counter.text, row.counter);
    // The two-line pane belongs to the row with an entry, and the messages for a missing
    // description have one line, so the line count serves as the expected flag. A new row with a
    // one-line description would break this.
    EXPECT_EQ(shown.FBBSDescFound, row.pane.size() == 2);
    // The conversion to std::string makes this a comparison of text; two plain character pointers
    // would be compared by address.
    EXPECT_EQ(shown.counter.found, std::string(row.counter) == "42");
    // A click fills the pane it was made in and must leave the other one alone.
    EXPECT_TRUE(area.lower.lines().empty());
  }
}

}  // namespace
}  // namespace dorventa::catalog
