/*
 * Splits a description list's bytes into lines in one pass, up to the first Ctrl-Z or the end.
 */
#include "support/list_text.h"

namespace dorventa::testing {

ListText ReadListText(std::string_view bytes) {
  ListText text;
  std::size_t z = bytes.find('\x1A');
  text.ends_at_ctrl_z = z != std::string_view::npos;
  text.end = text.ends_at_ctrl_z ? z : bytes.size();
  if (bytes.empty()) {
    text.lines.emplace_back();
    return text;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.end; ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    text.lines.emplace_back(bytes.substr(start, i - start));
    if (bytes[i] == '\r' && i + 1 < text.end && bytes[i + 1] == '\n') ++i;  // CR LF is one line end
    start = i + 1;
  }
  // After "A\r\n" start is 3 and equals end, so no empty line follows the last line end.
  if (start < text.end)
    text.lines.emplace_back(bytes.substr(start, text.end - start));  // no line end
  return text;
}

}  // namespace dorventa::testing
