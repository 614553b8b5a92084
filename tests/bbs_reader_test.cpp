/*
 * Checks how the reader splits a description list into lines: which bytes end a line, where a
 * Ctrl-Z ends the text, and what happens to lines longer than the head or lying across a buffer
 * end. Most tests write bytes to a file and send them through ReadPass, which collects the heads,
 * the whole lines and the tail for comparison. The table of short cases also runs against the
 * plain reference reading, so both follow one set of expectations. FindLineBreak, the search for
 * the next break byte, is tested directly on memory.
 */
#include "catalog/bbs_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/buffered.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "support/list_text.h"
#include "test_area.h"
#include "test_names.h"

namespace dorventa::catalog {
namespace {

using testing::TestArea;

// What a full pass of the reader gives: each line's head, the lines copied whole
// (each followed by CR LF), and what stands behind a text-ending Ctrl-Z.
struct Pass {
  // At most kHeadSize bytes of each line, without its line end.
  std::vector<std::string> heads;
  std::string whole;
  bool ended_at_ctrl_z = false;
  std::string tail;
};

// Drives the reader in the order it is used: NextLine, then the head, then the rest of that line,
// and the tail once no line is left. Head and rest written one after the other must give the line
// back without a gap or a repeat.
Pass ReadPass(TestArea& area, std::string_view bytes) {
  const std::string dir = area.Dir("read");
  const std::string list = area.Write(dir, "FILES.BBS", bytes);
  platform::File in = area.fs.OpenExistingOrThrow(list);
  platform::File whole = area.fs.CreateOrTruncate(platform::JoinPath(dir, "whole"));
  platform::File tail = area.fs.CreateOrTruncate(platform::JoinPath(dir, "tail"));
  Pass pass;
  {
    // This scope ends the writers and the reader before the files they work on are closed.
    platform::BufferedWriter whole_out(whole);
    platform::BufferedWriter tail_out(tail);
    BbsReader reader(in);
    while (reader.NextLine()) {
      // Stored as a string of its own, so it stays the same when the reader moves on.
      pass.heads.emplace_back(reader.head());
      whole_out.Write(reader.head());
      reader.CopyRestOfLine(whole_out);
      // The same end for each line, whatever stood in the file: "A\nB" comes out as "A\r\nB\r\n".
      // So `whole` does not tell whether the last line had an end.
      whole_out.Write("\r\n");
    }
    EXPECT_FALSE(reader.NextLine()) << "the text stays ended";
    pass.ended_at_ctrl_z = reader.ended_at_ctrl_z();
    reader.CopyTail(tail_out);
    // Bytes still held in the writers must reach the files before these are closed and read back.
    whole_out.Flush();
    tail_out.Flush();
  }
  whole.Close();
  tail.Close();
  pass.whole = *area.Read(dir, "whole");
  pass.tail = *area.Read(dir, "tail");
  return pass;
}

struct LineCase {
  const char* what;
  std::string bytes;
  // Compared directly with the heads, so no line of a case may be longer than kHeadSize.
  std::vector<std::string> lines;
  bool ctrl_z;
  // Begins with the Ctrl-Z itself; empty where the text runs to the end of the file.
  std::string tail;
};

class LineGrammar : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineGrammar, ReadsLinesByTheTextRules) {
  const LineCase& c = GetParam();
  TestArea area;
  Pass pass = ReadPass(area, c.bytes);
  EXPECT_EQ(pass.heads, c.lines);
  std::string whole;
  for (const std::string& line : c.lines) whole += line + "\r\n";
  EXPECT_EQ(pass.whole, whole);
  EXPECT_EQ(pass.ended_at_ctrl_z, c.ctrl_z);
  EXPECT_EQ(pass.tail, c.tail);
}

// The plain reading that the buffer tests and the fuzz harnesses compare the
// reader with follows the same rules.
TEST_P(LineGrammar, ReferenceReadingAgrees) {
  const LineCase& c = GetParam();
  const testing::ListText text = testing::ReadListText(c.bytes);
  EXPECT_EQ(text.lines, c.lines);
  EXPECT_EQ(text.ends_at_ctrl_z, c.ctrl_z);
  // Without a Ctrl-Z the expected tail is empty, so `end` must then be the size of the bytes.
  EXPECT_EQ(c.bytes.substr(text.end), c.tail);
}

// In "A\r\r\nB" the first CR ends A, and the second forms one end with the LF, which leaves an
// empty line between A and B. Zero bytes give one empty line, but a lone Ctrl-Z gives none.
// Literals are split behind \x1A where a B follows, because a hex escape would take the B as
// another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineGrammar,
    ::testing::Values(
        LineCase{"zero bytes read as one empty line", "", {""}, false, ""},
        LineCase{"CR LF", "A\r\nB\r\n", {"A", "B"}, false, ""},
        LineCase{"LF alone", "A\nB\n", {"A", "B"}, false, ""},
        LineCase{"CR alone", "A\rB\r", {"A", "B"}, false, ""},
        LineCase{"mixed ends", "A\r\nB\nC\rD\r\n", {"A", "B", "C", "D"}, false, ""},
        LineCase{"LF then CR is two line ends", "A\n\rB", {"A", "", "B"}, false, ""},
        LineCase{"CR CR LF is two line ends", "A\r\r\nB", {"A", "", "B"}, false, ""},
        LineCase{"a lone line end is one empty line", "\r\n", {""}, false, ""},
        LineCase{"empty lines are lines", "\r\n\r\nA\r\n", {"", "", "A"}, false, ""},
        LineCase{"last line without a line end", "A\r\nB", {"A", "B"}, false, ""},
        LineCase{"blanks and tabs are kept", " A\t \r\n", {" A\t "}, false, ""},
        LineCase{"Ctrl-Z inside a line ends the text",
                 "A\x1A"
                 "B\r\nC\r\n",
                 {"A"},
                 true,
                 "\x1A"
                 "B\r\nC\r\n"},
        LineCase{"Ctrl-Z first on a line", "A\r\n\x1A\r\nC\r\n", {"A"}, true, "\x1A\r\nC\r\n"},
        LineCase{"Ctrl-Z as the only byte", "\x1A", {}, true, "\x1A"},
        LineCase{"Ctrl-Z behind a CR", "A\r\x1A", {"A"}, true, "\x1A"},
        LineCase{"only the first Ctrl-Z counts",
                 "A\x1A\x1A"
                 "B",
                 {"A"},
                 true,
                 "\x1A\x1A"
                 "B"}),
    testing::NamedBy(&LineCase::what));

TEST(BbsReader, KeepsTheHeadOfALongLineAndStreamsTheRest) {
  TestArea area;
  const std::string long_line = std::string(200, 'a') + std::string(100, 'b');  // 300 bytes
  Pass pass = ReadPass(area, long_line + "\r\nNEXT\r\n");
  ASSERT_EQ(pass.heads.size(), 2u);
  EXPECT_EQ(pass.heads[0], long_line.substr(0, kHeadSize));
  EXPECT_EQ(pass.heads[1], "NEXT") << "the rest of a long line is no line of its own";
  EXPECT_EQ(pass.whole, long_line + "\r\nNEXT\r\n");
}

// The rest of the first line is empty here, so copying it must add nothing, and the LF right
// behind the head must count as that line's end and not as an empty line.
TEST(BbsReader, LineOfExactlyTheHeadSize) {
  TestArea area;
  const std::string line(kHeadSize, 'x');
  Pass pass = ReadPass(area, line + "\nB");
  EXPECT_EQ(pass.heads, (std::vector<std::string>{line, "B"}));
  EXPECT_EQ(pass.whole, line + "\r\nB\r\n");
}

// Copying the rest is optional: NextLine itself has to pass over what the head left unread, here
// up to the CR behind 1000 bytes.
TEST(BbsReader, SkippingTheRestOfALongLineStillFindsTheNextLine) {
  TestArea area;
  const std::string dir = area.Dir("skip");
  area.Write(dir, "FILES.BBS", std::string(1000, 'z') + "\rSECOND\nTHIRD");
  platform::File in = area.fs.OpenExistingOrThrow(platform::JoinPath(dir, "FILES.BBS"));
  BbsReader reader(in);
  std::vector<std::string> heads;
  while (reader.NextLine()) heads.emplace_back(reader.head());  // never copies a rest
  EXPECT_EQ(heads, (std::vector<std::string>{std::string(kHeadSize, 'z'), "SECOND", "THIRD"}));
}

// The Ctrl-Z at offset 280 lies behind the head, so it is met only while the rest is streamed. It
// must stop that copy, keep LATER from becoming a line, and still be the first byte of the tail.
TEST(BbsReader, CtrlZBeyondTheHeadEndsTheText) {
  TestArea area;
  const std::string line = std::string(280, 'a') + "\x1A" + std::string(19, 'b');
  Pass pass = ReadPass(area, line + "\r\nLATER\r\n");
  EXPECT_EQ(pass.heads, (std::vector<std::string>{std::string(kHeadSize, 'a')}));
  EXPECT_EQ(pass.whole, std::string(280, 'a') + "\r\n");
  EXPECT_TRUE(pass.ended_at_ctrl_z);
  EXPECT_EQ(pass.tail, std::string(1, '\x1A').append(19, 'b').append("\r\nLATER\r\n"));
}

// A reader that forgot the CR when it refilled its buffer would take the LF for a line end of its
// own and return three heads.
TEST(BbsReader, LineEndSplitAcrossTheBufferBoundary) {
  TestArea area;
  // The CR is the last byte of the first buffer, the LF the first of the second.
  const std::string first(platform::kStreamBufferSize - 1, 'q');
  Pass pass = ReadPass(area, first + "\r\nB\r\n");
  ASSERT_EQ(pass.heads.size(), 2u);
  EXPECT_EQ(pass.heads[1], "B") << "the LF behind the boundary makes no empty line";
  EXPECT_EQ(pass.whole, first + "\r\nB\r\n");
}

TEST(BbsReader, HeadSplitAcrossTheBufferBoundary) {
  TestArea area;
  const std::string first(platform::kStreamBufferSize - 12,
                          'q');  // the next line starts 10 bytes before the boundary
  // 13 + 87 = 100 bytes, of which 10 lie before the boundary and 90 behind it; the head must join
  // both parts.
  const std::string second = "FILE.ZIP     " + std::string(87, 'd');
  Pass pass = ReadPass(area, first + "\r\n" + second + "\r\n");
  EXPECT_EQ(pass.heads, (std::vector<std::string>{first.substr(0, kHeadSize), second}));
}

TEST(BbsReader, LongLineStreamedWithoutBeingCut) {
  TestArea area;
  std::string huge;
  // Close to three buffers long, so the line runs across at least two buffer ends. The counting
  // digits make a piece out of place visible.
  for (std::size_t i = 0; i < 3 * platform::kStreamBufferSize / 10; ++i) huge += "0123456789";
  Pass pass = ReadPass(area, "A\r\n" + huge + "\nB");
  EXPECT_EQ(pass.heads.size(), 3u);
  EXPECT_EQ(pass.whole, "A\r\n" + huge + "\r\nB\r\n");
}

TEST(FindLineBreak, FindsTheFirstCrLfOrCtrlZ) {
  for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 100u}) {
    for (char brk : {'\r', '\n', '\x1A'}) {
      // `at` equal to `size` stands for data without a break, for which the size itself is the
      // answer; for size 0 that is 0.
      for (std::size_t at = 0; at <= size; ++at) {
        std::string data(size, 'x');
        if (at < size) data[at] = brk;
        // An LF directly behind the break: for "x\r\n" the answer must be 1, not 2.
        if (at + 1 < size) data[at + 1] = '\n';  // a later break never wins
        EXPECT_EQ(FindLineBreak(data.data(), data.size()), at)
            << "size " << size << ", break " << int{brk} << " at " << at;
      }
    }
  }
}

TEST(FindLineBreak, OtherControlBytesAreNoBreak) {
  // The length 8 is given because the literal holds a zero byte, which would otherwise end the
  // string after three bytes. 0x19 and 0x1B are the neighbours of Ctrl-Z, and 0xFF is negative
  // where char is signed. The LF then stands at index 8.
  const std::string data = std::string("\t\v\f\x00\x19\x1B\x7F\xFF", 8) + "\n";
  EXPECT_EQ(FindLineBreak(data.data(), data.size()), 8u);
}

}  // namespace
}  // namespace dorventa::catalog
