// The check of an area: each finding from a small area that shows it, the line
// rules, the text faults, the leftovers, and files found in more than one area.

#include "check/area_check.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "check/report_render.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "test_area.h"

namespace dorventa::testing {
namespace {

using namespace std::string_literals;
using check::FindingKind;
using Counts = std::map<FindingKind, std::uint64_t>;

// The test area's prefix is "   +".
check::CheckOptions Options() {
  check::CheckOptions options;
  options.prefix = "   +";
  return options;
}

// Kinds with a count of zero are left out, so comparing the result with a short expected map also
// proves that no other kind was found.
Counts CountsOf(const check::AreaReport& report) {
  Counts counts;
  // Uses the kind as an index into counts, which needs the enumerators to run from 0 to
  // kFindingKindCount - 1 without gaps.
  for (std::size_t k = 0; k < check::kFindingKindCount; ++k) {
    if (report.counts[k] != 0) counts[static_cast<FindingKind>(k)] = report.counts[k];
  }
  return counts;
}

// The pointer leads into report.findings, so the report must outlive it and stay unchanged. Null
// means no listed finding of that kind, which is why callers assert before they read through it.
const check::Finding* First(const check::AreaReport& report, FindingKind kind) {
  for (const check::Finding& f : report.findings) {
    if (f.kind == kind) return &f;
  }
  return nullptr;
}

struct AreaCase {
  // Becomes part of the test's name, where GoogleTest takes only letters, digits and underscores,
  // and it must be unique in the table.
  const char* name;
  std::vector<std::string> files;  // besides the lists
  // Without a value no FILES.BBS is written at all, which differs from an empty list.
  std::optional<std::string> bbs;
  std::vector<std::string> rdc;                            // records; empty: no FILES.RDC
  std::vector<std::pair<std::string, std::string>> extra;  // other files with content
  // The complete result: a kind not named here must not occur.
  Counts expected;
};

// Some rows turn on one number. In description_before_column_14, "A.ZIP Short" starts its text in
// column 7, while the twelve characters of LONGER12.ZIP and one blank put "Fine" exactly in column
// 14. The line in line_too_long has 13 + 250 = 263 characters. In lines_without_crlf one line ends
// in LF, one in CR and the last in nothing, which makes three. In prefix_mismatch two old lines
// give one finding, as that kind is reported once for the list.
const AreaCase kAreaCases[] = {
    {"in_order",
     {"A.ZIP", "B.ZIP"},
     CrLf({"A.ZIP        One", "   +more", "B.ZIP        Two"}),
     {RdcRecord("A.ZIP", 1), RdcRecord("B.ZIP", 2)},
     {},
     {}},
    {"file_without_entry",
     {"A.ZIP", "B.ZIP"},
     CrLf({"A.ZIP        One"}),
     {},
     {},
     {{FindingKind::kFileWithoutEntry, 1}}},
    {"no_list_every_file_lacks_an_entry",
     {"A.ZIP", "B.ZIP"},
     std::nullopt,
     {},
     {},
     {{FindingKind::kFileWithoutEntry, 2}}},
    {"entry_without_file",
     {"A.ZIP"},
     CrLf({"A.ZIP        One", "GONE.ZIP     Gone", "   +gone too"}),
     {},
     {},
     {{FindingKind::kEntryWithoutFile, 1}}},
    {"entry_matches_any_case",
     {"a.zip"},
     CrLf({"A.ZIP        One"}),
     {RdcRecord("A.ZIP", 3)},
     {},
     {}},
    {"duplicate_entry",
     {"A.ZIP"},
     CrLf({"A.ZIP        One", "a.zip        Again"}),
     {},
     {},
     {{FindingKind::kDuplicateEntry, 1}}},
    {"other_lines_are_never_entries",
     {"A.ZIP"},
     CrLf({"; comment", "- rule", "= head", "* star", "# hash", "| bar", " blank", "\tTab", "",
           "A.ZIP        One"}),
     {},
     {},
     {}},
    {"record_without_file",
     {"A.ZIP"},
     CrLf({"A.ZIP        One"}),
     {RdcRecord("A.ZIP", 1), RdcRecord("GONE.ZIP", 9)},
     {},
     {{FindingKind::kRecordWithoutFile, 1}}},
    {"lower_case_record_matches_nothing",
     {"A.ZIP"},
     CrLf({"A.ZIP        One"}),
     {RdcRecord("a.zip", 1)},
     {},
     {{FindingKind::kRecordWithoutFile, 1}}},
    {"duplicate_record",
     {"A.ZIP"},
     CrLf({"A.ZIP        One"}),
     {RdcRecord("A.ZIP", 1), RdcRecord("A.ZIP", 2)},
     {},
     {{FindingKind::kDuplicateRecord, 1}}},
    {"record_fragment",
     {"A.ZIP"},
     CrLf({"A.ZIP        One"}),
     {RdcRecord("A.ZIP", 1), "FRAG"},
     {},
     {{FindingKind::kRecordFragment, 1}}},
    {"name_too_long_for_record",
     {"LONGNAME1234.ZIP"},
     CrLf({"LONGNAME1234.ZIP One"}),
     {RdcRecord("X", 1)},
     {},
     {{FindingKind::kNameTooLongForRecord, 1}, {FindingKind::kRecordWithoutFile, 1}}},
    {"own_names_are_no_files",
     {"A.ZIP", ".hidden", "FILES.BBS.removed-20260101-000000"},
     CrLf({"A.ZIP        One"}),
     {},
     {{"filesnew.rdc", ""}},
     {{FindingKind::kLeftoverList, 1}}},
    {"stale_temporary",
     {"A.ZIP", ".dorventa-FILES.BBS.Ab3xQz"},
     CrLf({"A.ZIP        One"}),
     {},
     {},
     {{FindingKind::kStaleTemporary, 1}}},
    {"prefix_mismatch",
     {"A.ZIP", "B.ZIP"},
     CrLf({"A.ZIP        One", "      | old style", "      | old style", "B.ZIP        Two",
           "   +new style"}),
     {},
     {},
     {{FindingKind::kPrefixMismatch, 1}}},
    {"indented_after_other_line_is_no_orphan",
     {"A.ZIP"},
     CrLf({"A.ZIP        One", "", "      | not behind an entry"}),
     {},
     {},
     {}},
    {"description_before_column_14",
     {"A.ZIP", "LONGER12.ZIP"},
     CrLf({"A.ZIP Short", "LONGER12.ZIP Fine"}),
     {},
     {},
     {{FindingKind::kDescriptionBeforeColumn14, 1}}},
    {"line_too_long",
     {"A.ZIP"},
     CrLf({"A.ZIP        " + std::string(250, 'x')}),
     {},
     {},
     {{FindingKind::kLineTooLong, 1}}},
    {"lines_without_crlf",
     {"A.ZIP", "B.ZIP", "C.ZIP"},
     "A.ZIP        One\nB.ZIP        Two\rC.ZIP        Three"s,
     {},
     {},
     {{FindingKind::kLineWithoutCrLf, 3}}},
    {"bytes_after_ctrl_z",
     {"A.ZIP"},
     CrLf({"A.ZIP        One"}) + "\x1A"
                                  "behind",
     {},
     {},
     {{FindingKind::kBytesAfterCtrlZ, 1}}},
    {"plain_ctrl_z_at_the_end", {"A.ZIP"}, CrLf({"A.ZIP        One"}) + "\x1A", {}, {}, {}},
    {"utf8_text",
     {"A.ZIP"},
     CrLf({"A.ZIP        F\xC3\xBCr alle"}),
     {},
     {},
     {{FindingKind::kUtf8Text, 1}}},
    {"code_page_850_is_no_utf8",
     {"A.ZIP"},
     CrLf({"A.ZIP        F\x81r alle \x84\x94"}),
     {},
     {},
     {}},
    {"control_characters",
     {"A.ZIP"},
     CrLf({"A.ZIP        Bell\x07 and tab\tok"}),
     {},
     {},
     {{FindingKind::kControlCharacters, 1}}},
};

class AreaCheckTest : public ::testing::TestWithParam<AreaCase> {};

// Builds the area a row describes, checks it once and compares all counts. The files come first
// and the extra ones last, so a row can put any further list beside the usual ones.
TEST_P(AreaCheckTest, FindsWhatTheAreaShows) {
  const AreaCase& c = GetParam();
  TestArea area;
  const std::string dir = area.Dir("area");
  for (const std::string& name : c.files) area.Write(dir, name, "file " + name);
  if (c.bbs) area.Write(dir, "FILES.BBS", *c.bbs);
  // A row without records gets no FILES.RDC, so a row about records needs at least one. That is
  // why name_too_long_for_record brings the record X, which then counts as a record without a
  // file.
  if (!c.rdc.empty()) {
    std::string records;
    for (const std::string& r : c.rdc) records += r;
    area.Write(dir, "FILES.RDC", records);
  }
  for (const auto& [name, bytes] : c.extra) area.Write(dir, name, bytes);
  // Made inside the checked area for every row; taken for a file, it would add a file without an
  // entry to each result.
  area.Dir("area/subdir");  // a directory is no file

  check::AreaReport report = check::CheckArea(area.fs, dir, Options());
  EXPECT_EQ(CountsOf(report), c.expected);
  // Ties total() to the counts: it is zero exactly when the row expects nothing.
  EXPECT_EQ(report.total() == 0, c.expected.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, AreaCheckTest, ::testing::ValuesIn(kAreaCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(AreaCheckDetails, FindingsSayWhereAndWhat) {
  TestArea area;
  const std::string dir = area.Dir("area");
  area.WriteFiles(dir, {"A.ZIP"});
  area.WriteFilesBbs(dir, CrLf({"A.ZIP One", "GONE.ZIP     Gone", "a.zip        Again",
                                "A.ZIP        " + std::string(250, 'y'), "A.ZIP        \x1B[2J"}));
  check::AreaReport report = check::CheckArea(area.fs, dir, Options());

  const check::Finding* orphan = First(report, FindingKind::kEntryWithoutFile);
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(orphan->name, "GONE.ZIP");
  EXPECT_EQ(orphan->line, 2u);
  const check::Finding* twice = First(report, FindingKind::kDuplicateEntry);
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->line, 3u);
  EXPECT_EQ(twice->first_line, 1u);
  const check::Finding* cut = First(report, FindingKind::kDescriptionBeforeColumn14);
  ASSERT_NE(cut, nullptr);
  // A.ZIP fills columns 1 to 5 and the blank column 6, so "One" starts in column 7.
  EXPECT_EQ(cut->count, 7u);  // the column the text starts in
  const check::Finding* longer = First(report, FindingKind::kLineTooLong);
  ASSERT_NE(longer, nullptr);
  // The count gives the full length, 13 + 250 = 263, while the text kept in the finding ends after
  // 255 bytes.
  EXPECT_EQ(longer->count, 263u);
  EXPECT_EQ(longer->text.size(), 255u);
  const check::Finding* control = First(report, FindingKind::kControlCharacters);
  ASSERT_NE(control, nullptr);
  // The escape character is shown as its symbol, never sent as it is.
  EXPECT_EQ(control->text.find('\x1B'), std::string::npos);
  // These three bytes are U+241B, the visible symbol for escape, in UTF-8.
  EXPECT_NE(control->text.find("\xE2\x90\x9B"), std::string::npos);
}

TEST(AreaCheckDetails, PrefixMismatchNamesTheSeemingPrefixAndTheOrphanedLines) {
  TestArea area;
  const std::string dir = area.Dir("area");
  area.WriteFiles(dir, {"A.ZIP", "B.ZIP"});
  // Puts the bar in column 32, far from the prefix "   +" the options set, so the check must work
  // out the old prefix from the lines themselves.
  const std::string old_prefix(31, ' ');
  area.WriteFilesBbs(dir, CrLf({"A.ZIP        One", old_prefix + "|two", old_prefix + "|three",
                                "B.ZIP        Two", old_prefix + "|four"}));
  check::AreaReport report = check::CheckArea(area.fs, dir, Options());
  const check::Finding* f = First(report, FindingKind::kPrefixMismatch);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->count, 3u);
  EXPECT_EQ(f->line, 2u);
  EXPECT_NE(f->text.find("31 blanks, then '|'"), std::string::npos) << f->text;
  // The lines still belong to their entries: nothing is orphaned, A.ZIP and
  // B.ZIP have their entries and no line is taken for another's.
  EXPECT_NE(f->text.find("still belong to their entries"), std::string::npos) << f->text;
  EXPECT_EQ(report.entries, 2u);
  EXPECT_EQ(First(report, FindingKind::kEntryWithoutFile), nullptr);
}

TEST(AreaCheckDetails, TextFaultsAreCountedAllButListedUpToTheLimit) {
  TestArea area;
  const std::string dir = area.Dir("area");
  area.WriteFiles(dir, {"A.ZIP"});
  std::string bbs = "A.ZIP        One\r\n";
  // The semicolon keeps these lines from being entries, so their bare LF is their only fault. A
  // total of 20 findings further down therefore also shows that nothing else was reported.
  for (int i = 0; i < 500; ++i) bbs += "; lf line\n";
  area.WriteFilesBbs(dir, bbs);
  check::CheckOptions options = Options();
  // Limits only what is listed; the count must still reach 500.
  options.listed_per_kind = 20;
  check::AreaReport report = check::CheckArea(area.fs, dir, options);
  EXPECT_EQ(report.counts[static_cast<std::size_t>(FindingKind::kLineWithoutCrLf)], 500u);
  EXPECT_EQ(report.findings.size(), 20u);
}

// A list of many records of few keys: every record is counted, those of a key
// seen before listed up to the limit, each with the first record of its key,
// whether it follows that key or another; records split between the reads of a
// list larger than one buffer count as well.
TEST(AreaCheckDetails, RecordsOfAKeySeenBeforeAreCountedAllButListedUpToTheLimit) {
  TestArea area;
  const std::string dir = area.Dir("area");
  area.WriteFiles(dir, {"A.ZIP"});
  area.WriteFilesBbs(dir, CrLf({"A.ZIP        One"}));
  // Record n (from 1): B.ZIP at 3 and every 1000th from 1000 on, GONE.ZIP at 5
  // and at the last, A.ZIP elsewhere; 100,001 records and 3 bytes.
  constexpr std::uint64_t kRecords = 100001;
  std::string records;
  for (std::uint64_t n = 1; n <= kRecords; ++n) {
    // B.ZIP gets 101 records: number 3 and the hundred from 1000 to 100000.
    const bool b = n == 3 || n % 1000 == 0;
    const bool gone = n == 5 || n == kRecords;
    // The record number is stored as the value, so records of one key still differ from each
    // other.
    records += RdcRecord(gone ? "GONE.ZIP" : b ? "B.ZIP" : "A.ZIP", static_cast<std::int32_t>(n));
  }
  // Three bytes are too few for a record and must be reported as one fragment, without adding to
  // the number of records.
  records += "xyz";
  area.Write(dir, "FILES.RDC", records);
  // The first record of each key is no duplicate, so 100001 - 3 = 99998 duplicates are expected.
  const std::uint64_t keys = 3;

  // One limit lies far below the number of duplicates and one above it. The counts must be the
  // same for both; only the listing may differ.
  for (const std::size_t listed : {std::size_t{20}, std::size_t{200000}}) {
    check::CheckOptions options = Options();
    options.listed_per_kind = listed;
    check::AreaReport report = check::CheckArea(area.fs, dir, options);
    EXPECT_EQ(report.records, kRecords);
    // Records without a file are counted by key: B.ZIP counts once despite its 101 records, and
    // GONE.ZIP once, which makes 2.
    EXPECT_EQ(CountsOf(report), (Counts{{FindingKind::kDuplicateRecord, kRecords - keys},
                                        {FindingKind::kRecordWithoutFile, 2},
                                        {FindingKind::kRecordFragment, 1}}));
    std::vector<const check::Finding*> twice;
    for (const check::Finding& f : report.findings) {
      if (f.kind == FindingKind::kDuplicateRecord) twice.push_back(&f);
    }
    // Stops the test before the fixed indexes below are used. The expected size is 20 for the
    // small limit and 99998 for the large one.
    ASSERT_EQ(twice.size(), std::min<std::uint64_t>(listed, kRecords - keys));
    EXPECT_EQ(twice[0]->line, 2u);
    EXPECT_EQ(twice[0]->first_line, 1u);
    EXPECT_EQ(twice[0]->name, "A.ZIP");
    // Records 3 and 5 are the first of their keys, so the duplicates begin with 2, 4 and 6.
    EXPECT_EQ(twice[2]->line, 6u);  // A.ZIP again after GONE.ZIP
    EXPECT_EQ(twice[2]->first_line, 1u);
    // The checks below need the complete listing, as the last record is listed only when the limit
    // leaves room for it.
    if (listed < kRecords) continue;
    for (const check::Finding* f : twice) {
      // The first records are 1 for A.ZIP, 3 for B.ZIP and 5 for GONE.ZIP. A duplicate must name
      // the first of its key, not the record just before it.
      const std::uint64_t expected_first = f->name == "B.ZIP" ? 3 : f->name == "GONE.ZIP" ? 5 : 1;
      ASSERT_EQ(f->first_line, expected_first) << "record " << f->line;
    }
    EXPECT_EQ(twice.back()->line, kRecords);
    EXPECT_EQ(twice.back()->name, "GONE.ZIP");
  }
}

TEST(AreaCheckDetails, LeftoverListsAreComparedWithTheCatalogue) {
  TestArea area;
  const std::string dir = area.Dir("area");
  area.WriteFiles(dir, {"A.ZIP", "B.ZIP"});
  const std::string whole = CrLf({"A.ZIP        One", "B.ZIP        Two"});
  // Ten bytes keep only "A.ZIP" and five blanks: no text, no line end and no B.ZIP. Everything
  // that is left also stands in FILESNEW.BBS.
  area.WriteFilesBbs(dir, whole.substr(0, 10));  // cut while it was copied back
  area.Write(dir, "FILESNEW.BBS", whole);
  area.WriteFilesRdc(dir, {RdcRecord("A.ZIP", 1), RdcRecord("B.ZIP", 2)});
  // This leftover lacks B.ZIP and has OLD.ZIP, which the catalogue does not know. Neither list
  // contains the other, so putting it in place would lose a record.
  area.Write(dir, "FILESNEW.RDC", RdcRecord("A.ZIP", 1) + RdcRecord("OLD.ZIP", 7));

  check::AreaReport report = check::CheckArea(area.fs, dir, Options());
  // Keyed by file name, because both leftovers are findings of the same kind. The pointers lead
  // into report.findings and hold as long as the report does.
  std::map<std::string, const check::Finding*> leftovers;
  for (const check::Finding& f : report.findings) {
    if (f.kind == FindingKind::kLeftoverList) leftovers[f.file] = &f;
  }
  ASSERT_EQ(leftovers.size(), 2u);
  EXPECT_TRUE(leftovers["FILESNEW.BBS"]->mendable);
  EXPECT_FALSE(leftovers["FILESNEW.RDC"]->mendable);
  // Counts what the leftover alone holds, here only OLD.ZIP, which the samples then name.
  EXPECT_EQ(leftovers["FILESNEW.RDC"]->count, 1u);
  EXPECT_EQ(leftovers["FILESNEW.RDC"]->samples, std::vector<std::string>{"OLD.ZIP"});
}

TEST(AreaCheckAcross, SameFileInTwoAreasWithWhereItsEntriesStand) {
  TestArea area;
  const std::string a = area.Dir("a");
  const std::string b = area.Dir("b");
  // GAME.ZIP: an interrupted move, the file in both, the entry only in b.
  area.Write(a, "GAME.ZIP", "same bytes");
  area.Write(b, "GAME.ZIP", "same bytes");
  // Area a has only the record and area b only the entry, so the two flags of each area can be
  // told apart below.
  area.WriteFilesRdc(a, {RdcRecord("GAME.ZIP", 4)});
  area.WriteFilesBbs(b, CrLf({"GAME.ZIP     A game"}));
  // OTHER.ZIP: same name, another size: another file.
  area.Write(a, "OTHER.ZIP", "one");
  area.Write(b, "OTHER.ZIP", "other");

  check::CheckReport report = check::CheckAreas(area.fs, {a, b}, Options());
  // Only GAME.ZIP is reported. OTHER.ZIP has 3 bytes in one area and 5 in the other, and a shared
  // name alone is not enough.
  ASSERT_EQ(report.across.size(), 1u);
  const check::Finding& f = report.across.front();
  EXPECT_EQ(f.name, "GAME.ZIP");
  ASSERT_EQ(f.areas.size(), 2u);
  // The areas stand in the order in which they were passed in.
  EXPECT_EQ(f.areas[0].dir, a);
  EXPECT_FALSE(f.areas[0].entry);
  EXPECT_TRUE(f.areas[0].record);
  EXPECT_TRUE(f.areas[1].entry);
  EXPECT_FALSE(f.areas[1].record);
  // For this kind the count is the size of the file: "same bytes" has 10 bytes.
  EXPECT_EQ(f.count, 10u);
}

TEST(AreaCheckAcross, StatOnlyForNamesInMoreThanOneArea) {
  TestArea area;
  const std::string a = area.Dir("a");
  const std::string b = area.Dir("b");
  area.WriteFiles(a, {"ONE.ZIP", "TWO.ZIP", "BOTH.ZIP"});
  area.WriteFiles(b, {"THREE.ZIP", "BOTH.ZIP"});
  std::vector<std::string> stated;
  // The hook only listens: it notes the path of each Stat and returns 0, so that no operation
  // fails.
  area.fs.SetFaultHook([&](platform::FsOp op, const std::string& path) {
    if (op == platform::FsOp::Stat) stated.push_back(path);
    return 0;
  });
  check::CheckAreas(area.fs, {a, b}, Options());
  // Comparing the whole list proves three things: ONE.ZIP, TWO.ZIP and THREE.ZIP are never looked
  // up, BOTH.ZIP is looked up once in each area, and area a comes first.
  EXPECT_EQ(stated, (std::vector<std::string>{platform::JoinPath(a, "BOTH.ZIP"),
                                              platform::JoinPath(b, "BOTH.ZIP")}));
}

// CheckArea lets the error out as an exception and returns no partial report, since findings from
// a half-read list would be wrong. The dialog's session is what turns it into a message line.
TEST(AreaCheckErrors, AListThatCannotBeReadEndsTheCheck) {
  TestArea area;
  const std::string dir = area.Dir("area");
  area.WriteFiles(dir, {"A.ZIP"});
  area.WriteFilesBbs(dir, CrLf({"A.ZIP        One"}));
  area.fs.SetFaultHook(FailNth(1, EIO, platform::FsOp::Read, "FILES.BBS"));
  EXPECT_THROW(check::CheckArea(area.fs, dir, Options()), platform::IoError);
}

TEST(AreaCheckErrors, ReadOnlyListsAreRead) {
  TestArea area;
  const std::string dir = area.Dir("area");
  area.WriteFiles(dir, {"A.ZIP"});
  // Checking only reads, so a list without write permission must give the same finding as a
  // writable one.
  MakeReadOnly(area.WriteFilesBbs(dir, CrLf({"A.ZIP        One", "GONE.ZIP     Gone"})));
  check::AreaReport report = check::CheckArea(area.fs, dir, Options());
  EXPECT_TRUE(report.has_bbs);
  EXPECT_EQ(CountsOf(report), (Counts{{FindingKind::kEntryWithoutFile, 1}}));
}

// The file's name contains a double quote. JSON must put a backslash before it, as it would
// otherwise end the string early, while the text report shows the name unchanged.
TEST(CheckRender, JsonEscapesEverythingAndTextEndsWithTheSummary) {
  TestArea area;
  const std::string dir = area.Dir("area");
  area.WriteFiles(dir, {"A\"B.ZIP"});
  check::CheckReport report = check::CheckAreas(area.fs, {dir}, Options());
  std::ostringstream json;
  check::RenderJson(report, {}, json);
  EXPECT_NE(json.str().find("\"name\":\"A\\\"B.ZIP\""), std::string::npos) << json.str();
  // The closing brace in the pattern pins the total and the summary as the last members of their
  // object.
  EXPECT_NE(json.str().find("\"total\":1,\"summary\":\"1 area checked: 1 finding\"}"),
            std::string::npos);
  std::ostringstream text;
  check::RenderText(report, {}, text);
  EXPECT_NE(text.str().find("  Files without an entry in FILES.BBS: 1\n    A\"B.ZIP\n"),
            std::string::npos)
      << text.str();
  // One area and one finding must both be worded in the singular, and nothing may follow the
  // summary but its line end.
  EXPECT_TRUE(text.str().ends_with("1 area checked: 1 finding\n"));
}

}  // namespace
}  // namespace dorventa::testing
