// The FILE_ID.DIZ reader on untrusted archives: whatever the bytes, reading
// ends within its limits and never crashes, and what it hands out is fit to
// stand in an entry: at most ten lines of at most 242 bytes, code page 850 text
// without line ends, Ctrl-Z or other control characters, no trailing blanks,
// the first line without leading blanks. The text rules run on the raw input too.
//
// Input: the archive's bytes (and, for the text rules, the DIZ text itself).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/diz_reader.h"
#include "fuzz_support.h"

namespace dorventa::fuzz {
namespace {

void CheckLines(const std::vector<std::string>& lines) {
  Check(lines.size() <= archive::kDizMaxLines, "at most ten lines");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    Check(line.size() <= archive::kDizMaxLineLength, "a line fits an entry");
    for (char c : line) {
      const unsigned char u = static_cast<unsigned char>(c);
      Check(u >= 0x20 && u != 0x7F, "no control characters");
    }
    Check(line.empty() || line.back() != ' ', "no trailing blanks");
    if (i == 0) Check(!line.empty() && line.front() != ' ', "the first line starts with its text");
  }
  if (!lines.empty()) Check(!lines.back().empty(), "no empty line at the end");
}

}  // namespace
}  // namespace dorventa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorventa;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::CheckLines(archive::DizLines(bytes));

  archive::DizLimits limits;
  limits.max_diz_bytes = 4096;
  limits.max_entries = 256;
  limits.max_time = std::chrono::milliseconds(2000);
  check::FileDescription d = archive::DescribeArchiveBytes(bytes, limits);
  fuzz::CheckLines(d.lines);
  fuzz::Check((d.status == check::FileDescription::Status::kFound) == !d.lines.empty(),
              "found exactly when there are lines");
  fuzz::Check(d.status != check::FileDescription::Status::kBroken || !d.detail.empty(),
              "a broken archive says why");
  return 0;
}
