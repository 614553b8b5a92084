#pragma once

#include <string_view>

namespace dorventa::catalog {

/// A pane's description list as the catalogue operations see it: the lines are
/// code page 850 bytes; the window converts them for display.
class DescriptionList {
 public:
  virtual ~DescriptionList() = default;
  /// Removes all lines.
  virtual void Clear() = 0;
  /// Appends one line at the end; empty lines and repeats are appended like any other.
  virtual void Append(std::string_view line) = 0;
};

}  // namespace dorventa::catalog
