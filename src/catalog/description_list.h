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

/// The description lists of both panes: `upper` is ListBox1, `lower` ListBox2.
struct PaneLists {
  DescriptionList& upper;
  DescriptionList& lower;

  /// Replaces the contents of both lists with one line: both are cleared, then
  /// the line goes to the upper list and then to the lower.
  void ReplaceBoth(std::string_view line) const {
    upper.Clear();
    lower.Clear();
    upper.Append(line);
    lower.Append(line);
  }
  /// Appends the line to the upper list, then to the lower.
  void AppendBoth(std::string_view line) const {
    upper.Append(line);
    lower.Append(line);
  }
};

}  // namespace dorventa::catalog
