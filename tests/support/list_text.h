#pragma once

// How a description list's text reads, written out the plain way: the reference
// that the tests and the fuzz harnesses compare the streaming reader and the
// rewrites with.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dorventa::testing {

/// A description list as its readers see it.
struct ListText {
  /// The lines in front of the first Ctrl-Z, whole, without their line ends. A
  /// line ends at CR LF, at LF and at CR; a file of zero bytes is one empty line.
  /// A Ctrl-Z that stands first on its line ends the text without a line.
  std::vector<std::string> lines;
  /// Where the text ends: the first Ctrl-Z, else the file's size.
  std::size_t end = 0;
  bool ends_at_ctrl_z = false;
};

ListText ReadListText(std::string_view bytes);

}  // namespace dorventa::testing
