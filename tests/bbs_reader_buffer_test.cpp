// The description-list reader against a plain reference reading of the text
// rules, on lists longer than its buffer: lines and line ends at every place
// relative to the buffer's end, so that each way the reader may take (a line
// read where it lies in the buffer, or gathered across a refill) is compared.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/bbs_reader.h"
#include "platform/buffered.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "support/list_text.h"
#include "test_area.h"

namespace dorventa::catalog {
namespace {

using testing::TestArea;

struct Reading {
  std::vector<std::string> heads;
  std::string whole;  // every line whole, each followed by CR LF
  bool ended_at_ctrl_z = false;
  std::string tail;
};

bool operator==(const Reading& a, const Reading& b) {
  return a.heads == b.heads && a.whole == b.whole && a.ended_at_ctrl_z == b.ended_at_ctrl_z &&
         a.tail == b.tail;
}

// The text rules read plainly off the whole text.
Reading Reference(std::string_view bytes) {
  const testing::ListText text = testing::ReadListText(bytes);
  Reading r;
  for (const std::string& line : text.lines) {
    r.heads.push_back(line.substr(0, kHeadSize));
    r.whole += line + "\r\n";
  }
  if (text.ends_at_ctrl_z) {
    r.ended_at_ctrl_z = true;
    r.tail = std::string(bytes.substr(text.end));
  }
  return r;
}

Reading Read(TestArea& area, const std::string& bytes) {
  const std::string dir = area.Dir("read");
  const std::string list = area.Write(dir, "FILES.BBS", bytes);
  platform::File in = area.fs.OpenExistingOrThrow(list);
  platform::File whole = area.fs.CreateOrTruncate(platform::JoinPath(dir, "whole"));
  platform::File tail = area.fs.CreateOrTruncate(platform::JoinPath(dir, "tail"));
  Reading r;
  {
    platform::BufferedWriter whole_out(whole);
    platform::BufferedWriter tail_out(tail);
    BbsReader reader(in);
    while (reader.NextLine()) {
      r.heads.emplace_back(reader.head());
      whole_out.Write(reader.head());
      reader.CopyRestOfLine(whole_out);
      whole_out.Write("\r\n");
    }
    r.ended_at_ctrl_z = reader.ended_at_ctrl_z();
    reader.CopyTail(tail_out);
    whole_out.Flush();
    tail_out.Flush();
  }
  whole.Close();
  tail.Close();
  r.whole = *area.Read(dir, "whole");
  r.tail = *area.Read(dir, "tail");
  return r;
}

constexpr std::string_view kEnds[] = {"\r\n", "\n", "\r", "\x1A", "\n\r", "\r\r\n"};

TEST(BbsReaderBuffer, EveryLineEndAtEveryPlaceAroundTheBufferEnd) {
  TestArea area;
  const std::size_t boundary = platform::kStreamBufferSize;
  for (std::string_view end : kEnds) {
    for (std::size_t at = boundary - 3; at <= boundary + 1; ++at) {
      // Short lines up to a last line whose end starts at `at`, then more lines.
      std::string bytes;
      while (bytes.size() + 70 < at) bytes += "FILE.ZIP     a short description\r\n";
      bytes += std::string(at - bytes.size(), 'x');
      bytes += end;
      bytes += "NEXT.ZIP     behind\r\n                               |more\r\n";
      const Reading expected = Reference(bytes);
      const Reading got = Read(area, bytes);
      EXPECT_EQ(got.heads, expected.heads)
          << "end " << ::testing::PrintToString(std::string(end)) << " at " << at;
      EXPECT_TRUE(got == expected)
          << "end " << ::testing::PrintToString(std::string(end)) << " at " << at;
    }
  }
}

TEST(BbsReaderBuffer, RandomListsReadAsTheRulesSay) {
  TestArea area;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 engine(seed);
    auto random = [&engine] { return static_cast<std::size_t>(engine()); };
    std::string bytes;
    const std::size_t size = 2 * platform::kStreamBufferSize + random() % 5000;
    const bool with_ctrl_z = seed % 3 == 0;
    while (bytes.size() < size) {
      // Mostly short lines, some longer than the head, a few longer than the buffer.
      const std::size_t kind = random() % 100;
      const std::size_t length =
          kind < 85   ? random() % 80
          : kind < 98 ? 200 + random() % 400
                      : platform::kStreamBufferSize / 2 + random() % platform::kStreamBufferSize;
      for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(' ' + random() % 95);
      bytes += kEnds[random() % 3];
    }
    if (with_ctrl_z) {
      const std::size_t at = bytes.size() - random() % (bytes.size() / 2);
      bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), '\x1A');
    }
    if (random() % 2 == 0) bytes.pop_back();  // a last line without its full line end
    const Reading expected = Reference(bytes);
    const Reading got = Read(area, bytes);
    EXPECT_EQ(got.heads.size(), expected.heads.size()) << "seed " << seed;
    EXPECT_TRUE(got == expected) << "seed " << seed;
  }
}

}  // namespace
}  // namespace dorventa::catalog
