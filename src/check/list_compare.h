#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dorventa::platform {
class FileSystem;
}

namespace dorventa::check {

/// What a list is made of when two versions of it are compared.
enum class ListUnit {
  kLines,    ///< lines with their line ends (the last may have none)
  kRecords,  ///< 16-byte records; a fragment behind the last counts as one unit
};

/// How a leftover temporary list relates to the catalogue beside it, unit by
/// unit, counting repeated units (a multiset comparison).
struct LeftoverComparison {
  std::uint64_t leftover_units = 0;
  std::uint64_t catalogue_units = 0;
  std::uint64_t only_in_leftover = 0;
  std::uint64_t only_in_catalogue = 0;
  /// The first units only the leftover holds: line heads as read (code page
  /// 850), or record keys.
  std::vector<std::string> samples;
  /// The catalogue's bytes are the leftover's first bytes, and the leftover has
  /// more: a copy back into the catalogue stopped part-way, perhaps in a line.
  bool catalogue_is_cut_copy = false;

  /// The leftover holds every unit of the catalogue and more, or the catalogue
  /// is a cut copy of it: the catalogue was cut while it was rewritten, and the
  /// leftover is the whole list.
  bool Recoverable() const {
    return catalogue_is_cut_copy || (only_in_catalogue == 0 && only_in_leftover > 0);
  }
};

/// Compares a leftover with its catalogue (a missing catalogue holds nothing).
/// Memory grows with the number of the catalogue's units: this runs only where
/// a leftover exists. Raises platform::IoError when either cannot be read.
LeftoverComparison CompareLeftover(platform::FileSystem& fs, const std::string& leftover_path,
                                   const std::string& catalogue_path, ListUnit unit,
                                   std::size_t max_samples = 10);

}  // namespace dorventa::check
