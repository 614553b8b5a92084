#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dorventa::check {

/// A quick test over a line: false when it holds only printable ASCII and tabs,
/// so that nothing else needs a look at it.
bool MayHoldOddBytes(std::string_view line);

/// What a line of code page 850 text holds that does not belong there.
struct TextOddities {
  /// Byte runs that form UTF-8 sequences of two to four bytes: text that was
  /// stored as UTF-8 and shows as two or more odd characters each.
  std::uint64_t utf8_sequences = 0;
  /// Control characters other than tab.
  std::uint64_t control_characters = 0;
};
TextOddities FindOddities(std::string_view line);

/// UTF-8 text with each control character (below 0x20 but tab, and 0x7F) replaced by
/// the symbol that stands for it (U+2400 and on), so that it can be shown.
std::string VisibleControls(std::string utf8);

}  // namespace dorventa::check
