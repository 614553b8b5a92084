// The check's line scanner must see the same lines as the catalogue reader,
// and tell what the reader hides: length, line end, offsets, bytes behind a Ctrl-Z.

#include "check/line_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/bbs_reader.h"
#include "platform/file_system.h"
#include "test_area.h"

namespace dorventa::testing {
namespace {

using namespace std::string_literals;
using check::LineEnd;
using check::LineScanner;

// `length` counts the whole line without its end, while `head` holds at most its first 256 bytes.
struct Line {
  std::string head;
  std::uint64_t length;
  LineEnd end;
  bool operator==(const Line&) const = default;
};

// `name` becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct ScanCase {
  const char* name;
  std::string bytes;
  std::vector<Line> lines;
  std::uint64_t after_ctrl_z;
};

// Must stay above kCases, which copies it while being initialized; 300 bytes are more than a head
// holds.
const std::string kLong(300, 'x');

// An empty file is one empty line, yet an end of line at the end of the file opens no further
// line. A Ctrl-Z at the start of a line makes no line either, so a file with nothing else has
// none.
const ScanCase kCases[] = {
    {"empty_file", "", {{"", 0, LineEnd::kNone}}, 0},
    {"crlf", "A\r\nB\r\n", {{"A", 1, LineEnd::kCrLf}, {"B", 1, LineEnd::kCrLf}}, 0},
    {"mixed_ends",
     "A\nB\rC\r\nD",
     {{"A", 1, LineEnd::kLf},
      {"B", 1, LineEnd::kCr},
      {"C", 1, LineEnd::kCrLf},
      {"D", 1, LineEnd::kNone}},
     0},
    {"cr_cr_is_empty_line",
     "A\r\r\nB",
     {{"A", 1, LineEnd::kCr}, {"", 0, LineEnd::kCrLf}, {"B", 1, LineEnd::kNone}},
     0},
    {"ctrl_z_in_line",
     "A\r\nB\x1A"
     "tail",
     {{"A", 1, LineEnd::kCrLf}, {"B", 1, LineEnd::kCtrlZ}},
     4},
    {"ctrl_z_first", "A\r\n\x1A\r\n", {{"A", 1, LineEnd::kCrLf}}, 2},
    {"only_ctrl_z", "\x1A", {}, 0},
    {"long_line",
     kLong + "\r\nB\r\n",
     {{kLong.substr(0, 256), 300, LineEnd::kCrLf}, {"B", 1, LineEnd::kCrLf}},
     0},
};

// The leading :: is needed, as plain `testing` would name dorventa::testing here.
class LineScannerTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(LineScannerTest, SeesTheReadersLinesAndWhatItHides) {
  const ScanCase& c = GetParam();
  TestArea area;
  const std::string path = area.Write(area.Dir("a"), "FILES.BBS", c.bytes);

  std::vector<std::string> reader_heads;
  {
    platform::File file = area.fs.OpenForReading(path).file;
    catalog::BbsReader reader(file);
    while (reader.NextLine()) reader_heads.emplace_back(reader.head());
  }
  // Opened afresh, so that the scanner starts at offset 0 whatever the reader has consumed.
  platform::File file = area.fs.OpenForReading(path).file;
  LineScanner scanner(file);
  std::vector<Line> lines;
  std::vector<std::string> heads;
  std::uint64_t expected_start = 0;
  while (scanner.NextLine()) {
    lines.push_back({std::string(scanner.head()), scanner.length(), scanner.end()});
    heads.emplace_back(scanner.head());
    // Each line must start where the one before said the next begins: "A\r\nB\r\n" gives starts 0
    // and 3, and a last next() of 6, the file's size.
    EXPECT_EQ(scanner.start(), expected_start) << "line " << lines.size();
    expected_start = scanner.next();
  }
  EXPECT_EQ(heads, reader_heads);
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(scanner.bytes_after_ctrl_z(), c.after_ctrl_z);
  // The lines' byte runs and the text end cover the file.
  const std::uint64_t text_end =
      scanner.ended_at_ctrl_z() ? scanner.ctrl_z_offset() : c.bytes.size();
  // With "A\r\nB", Ctrl-Z and "tail", both sides are 4: the text stops at the Ctrl-Z, which is not
  // part of the line.
  EXPECT_EQ(expected_start, text_end);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineScannerTest, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(LineScannerTest, LinesAcrossBufferBoundaries) {
  // Lines that straddle the reader's buffer: heads, lengths and ends stay right.
  std::string bytes;
  std::vector<std::uint64_t> lengths;
  // The lengths run 0, 13, 104, 741, 200 and on, below 1000, so empty lines and lines on both
  // sides of the head size occur, the same in each run.
  for (std::uint64_t n = 0; bytes.size() < 700 * 1024; n = (n * 7 + 13) % 1000) {
    bytes += std::string(n, 'a' + static_cast<char>(n % 26)) + "\r\n";
    lengths.push_back(n);
  }
  TestArea area;
  const std::string path = area.Write(area.Dir("a"), "FILES.BBS", bytes);
  platform::File file = area.fs.OpenForReading(path).file;
  LineScanner scanner(file);
  std::size_t i = 0;
  while (scanner.NextLine()) {
    // Stops the test before a surplus line could index past the end of `lengths`.
    ASSERT_LT(i, lengths.size());
    EXPECT_EQ(scanner.length(), lengths[i]);
    EXPECT_EQ(scanner.head().size(), std::min<std::uint64_t>(lengths[i], catalog::kHeadSize));
    EXPECT_EQ(scanner.end(), LineEnd::kCrLf);
    ++i;
  }
  // Catches a scanner that ends too early, which the loop itself would not notice.
  EXPECT_EQ(i, lengths.size());
}

}  // namespace
}  // namespace dorventa::testing
