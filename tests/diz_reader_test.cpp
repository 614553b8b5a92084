// Descriptions from FILE_ID.DIZ: the text rules, and archives as untrusted
// input (names with separators, size limit, broken archives, unread kinds).

#include "archive/diz_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "archive/libarchive_api.h"
#include "platform/file_system.h"
#include "test_area.h"

namespace dorventa::testing {
namespace {

using namespace std::string_literals;
using Status = check::FileDescription::Status;

enum class Kind { kZip, kSevenZip, kTarGz };

// Writes an archive of the given kind with the entries, in memory.
std::string MakeArchive(Kind kind,
                        const std::vector<std::pair<std::string, std::string>>& entries) {
  ::archive* a = archive_write_new();
  // Only the tar case adds a filter, because zip and 7-Zip compress inside their own format while
  // tar needs gzip wrapped around it.
  switch (kind) {
    case Kind::kZip:
      archive_write_set_format_zip(a);
      break;
    case Kind::kSevenZip:
      archive_write_set_format_7zip(a);
      break;
    case Kind::kTarGz:
      archive_write_set_format_pax_restricted(a);
      archive_write_add_filter_gzip(a);
      break;
  }
  // One mebibyte is the ceiling for a finished archive. The writer keeps pointers to this buffer
  // and to the counter below until it is closed, so neither may move or go out of scope before
  // that.
  std::string buffer(1 << 20, '\0');
  std::size_t used = 0;
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& [name, content] : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    // The size has to be set before the header is written: libarchive takes no more data for an
    // entry than its header announced.
    archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_write_header(a, e);
    archive_write_data(a, content.data(), content.size());
    archive_entry_free(e);
  }
  // The count of used bytes is final only after the close, since zip and 7-Zip put their directory
  // of entries at the end. Trimming the buffer earlier would cut that directory off.
  archive_write_close(a);
  archive_write_free(a);
  buffer.resize(used);
  return buffer;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct DizCase {
  const char* name;
  std::string diz;
  std::vector<std::string> lines;
};

// Expected lines are in code page 850, where \x81 is ü. Conversion works by character, not by
// byte: the two bytes C3 BC become one \x81, and the three of the euro sign one question mark.
// Trimming comes after both limits: with nine filled lines and an empty tenth, nine remain, and an
// x followed by blanks up to the cut leaves just the x.
const DizCase kDizCases[] = {
    {"crlf_lines", "Ein Spiel\r\nf\x81r zwei\r\n", {"Ein Spiel", "f\x81r zwei"}},
    {"first_line_trimmed_rest_kept", "   Centered\n   indented\n", {"Centered", "   indented"}},
    {"empty_lines_outside_dropped_inside_kept",
     "\r\n\r\nOne\r\n\r\nTwo\r\n\r\n\r\n",
     {"One", "", "Two"}},
    {"ends_at_ctrl_z",
     "One\r\n\x1A"
     "SAUCE00 junk",
     {"One"}},
    {"controls_become_blanks", "A\x1B[31mB\tC\x07", {"A [31mB C"}},
    {"utf8_converted", "F\xC3\xBCr \xE2\x82\xAC alle", {"F\x81r ? alle"}},
    {"at_most_ten_lines",
     "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n",
     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
    {"long_line_cut", std::string(300, 'x'), {std::string(archive::kDizMaxLineLength, 'x')}},
    {"nothing", "\r\n  \r\n", {}},
    {"no_empty_line_at_the_end_of_ten",
     "1\n2\n3\n4\n5\n6\n7\n8\n9\n\n\n11\n",
     {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    {"no_blank_left_behind_the_cut",
     "x" + std::string(archive::kDizMaxLineLength - 1, ' ') + "y",
     {"x"}},
};

class DizLinesTest : public ::testing::TestWithParam<DizCase> {};

TEST_P(DizLinesTest, TextRules) {
  EXPECT_EQ(archive::DizLines(GetParam().diz), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, DizLinesTest, ::testing::ValuesIn(kDizCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DescribeArchive, FindsFileIdDizInEachKind) {
  for (Kind kind : {Kind::kZip, Kind::kSevenZip, Kind::kTarGz}) {
    // The description is the second entry and its name is in small letters, so the reader has to
    // walk past the first entry and compare names without regard to case.
    std::string bytes = MakeArchive(
        kind, {{"README.TXT", "read me"}, {"file_id.diz", "Ein Spiel\r\nf\x81r zwei\r\n"}});
    check::FileDescription d = archive::DescribeArchiveBytes(bytes);
    EXPECT_EQ(d.status, Status::kFound) << static_cast<int>(kind) << " " << d.detail;
    EXPECT_EQ(d.lines, (std::vector<std::string>{"Ein Spiel", "f\x81r zwei"}));
  }
}

TEST(DescribeArchive, NamesWithPathSeparatorsAreIgnored) {
  // Both names end in FILE_ID.DIZ behind a separator, one with a slash and one with a backslash. A
  // reader that looked at the last path component alone would report kFound here.
  std::string bytes =
      MakeArchive(Kind::kZip, {{"sub/FILE_ID.DIZ", "wrong"}, {"..\\FILE_ID.DIZ", "wrong too"}});
  check::FileDescription d = archive::DescribeArchiveBytes(bytes);
  EXPECT_EQ(d.status, Status::kNone);
  EXPECT_TRUE(d.lines.empty());
}

TEST(DescribeArchive, ReadsAtMostTheLimit) {
  // The text lies behind the limit: it is never read.
  std::string diz = std::string(70 * 1024, '\n') + "behind the limit";
  std::string bytes = MakeArchive(Kind::kZip, {{"FILE_ID.DIZ", diz}});
  // The default limit ends within the 71680 line feeds, so what is read holds empty lines only. A
  // description without any line left counts as kNone, not as found.
  EXPECT_EQ(archive::DescribeArchiveBytes(bytes).status, Status::kNone);
  archive::DizLimits wide;
  // 81920 bytes cover the 71680 line feeds and the 16 characters behind them, so the same archive
  // now gives its text.
  wide.max_diz_bytes = 80 * 1024;
  EXPECT_EQ(archive::DescribeArchiveBytes(bytes, wide).lines,
            std::vector<std::string>{"behind the limit"});
}

TEST(DescribeArchive, BrokenArchiveIsAFindingNotAFailure) {
  std::string bytes =
      MakeArchive(Kind::kZip, {{"A.TXT", std::string(5000, 'a')}, {"FILE_ID.DIZ", "text"}});
  // A zip entry starts with a header of 30 bytes and its name, so a cut at 40 ends shortly behind
  // "A.TXT", within the first entry. The cut at half the size moves with how well the data was
  // compressed.
  for (std::size_t cut : {bytes.size() / 2, std::size_t{40}}) {
    check::FileDescription d = archive::DescribeArchiveBytes(bytes.substr(0, cut));
    EXPECT_EQ(d.status, Status::kBroken) << cut;
    EXPECT_FALSE(d.detail.empty());
  }
}

TEST(DescribeArchive, PlainFilesAreNoArchives) {
  // Neither ordinary text nor empty input may be reported as kBroken, which is kept for archives
  // that fail while being read.
  EXPECT_EQ(archive::DescribeArchiveBytes("Just a text file.\r\n").status, Status::kNone);
  EXPECT_EQ(archive::DescribeArchiveBytes("").status, Status::kNone);
}

TEST(DescribeArchive, FilesThroughTheFileLayer) {
  TestArea area;
  const std::string dir = area.Dir("a");
  const std::string zip =
      area.Write(dir, "GAME.ZIP", MakeArchive(Kind::kZip, {{"FILE_ID.DIZ", "Game"}}));
  MakeReadOnly(zip);  // a read-only download file is read like any other
  EXPECT_EQ(archive::DescribeArchiveFile(area.fs, zip).lines, std::vector<std::string>{"Game"});
  // The literal is split because the "a" of "arj" is a hex digit and would otherwise be taken into
  // the escape \xEA.
  const std::string arj = area.Write(dir, "OLD.ARJ",
                                     "\x60\xEA"
                                     "arj header bytes"s);
  EXPECT_EQ(archive::DescribeArchiveFile(area.fs, arj).status, Status::kNoReader);
  // The same bytes under a neutral extension show that the kind is recognised by content, without
  // help from the name.
  const std::string renamed = area.Write(dir, "OLD.BIN",
                                         "\x60\xEA"
                                         "arj header bytes"s);
  EXPECT_EQ(archive::DescribeArchiveFile(area.fs, renamed).status, Status::kNoReader);
  const std::string text = area.Write(dir, "README.TXT", "text");
  EXPECT_EQ(archive::DescribeArchiveFile(area.fs, text).status, Status::kNone);
  // A read error is a broken archive, not the end of the run.
  area.fs.SetFaultHook(FailNth(1, EIO, platform::FsOp::Read));
  // This zip gave "Game" above, so the changed status comes from the injected read error alone.
  // The hook is set last to leave the earlier calls undisturbed.
  EXPECT_EQ(archive::DescribeArchiveFile(area.fs, zip).status, Status::kBroken);
}

}  // namespace
}  // namespace dorventa::testing

namespace dorventa {
namespace {

// The library is opened when an archive is first read; one that is not there
// is named in the error of the command that needed it.
TEST(ArchiveLibrary, OneThatCannotBeLoadedIsNamed) {
  // Only ArchiveLibraryMissing is caught; another exception type would fail the test.
  try {
    archive::LoadLibArchive("libarchive-that-is-not-there.so.99");
    FAIL() << "loaded a library that does not exist";
  } catch (const archive::ArchiveLibraryMissing& e) {
    EXPECT_NE(std::string(e.what()).find("libarchive-that-is-not-there.so.99 cannot be loaded"),
              std::string::npos)
        << e.what();
  }
  // A library without libarchive's functions: the C library.
  try {
    // This library does load, so the error has to come from looking up the functions, and it names
    // the one that was not found.
    archive::LoadLibArchive("libc.so.6");
    FAIL() << "took the C library for libarchive";
  } catch (const archive::ArchiveLibraryMissing& e) {
    EXPECT_NE(std::string(e.what()).find("libc.so.6 lacks archive_read_new"), std::string::npos)
        << e.what();
  }
  // The two failed loads must not spoil the regular library for the rest of the process.
  EXPECT_NO_THROW(archive::Library());
}

}  // namespace
}  // namespace dorventa
