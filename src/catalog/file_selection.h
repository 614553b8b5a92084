#pragma once

#include <string_view>

#include "catalog/files_rdc.h"

namespace dorventa::platform {
class FileSystem;
}

namespace dorventa::catalog {

class DescriptionList;

/// What a file click found: whether FILES.BBS has an entry, and the counter.
struct FileDescription {
  bool FBBSDescFound = false;
  CounterLookup counter;
};

/// Shows a file as a click in a file list does: the pane's description list gets
/// the file's description lines, or the line that says why there are none; the
/// counter is looked up for the pane's counter field.
FileDescription ShowFileDescription(platform::FileSystem& fs, std::string_view dir,
                                    std::string_view name, std::string_view prefix,
                                    DescriptionList& list);

/// The same lookups, showing nothing.
FileDescription LookUpFile(platform::FileSystem& fs, std::string_view dir, std::string_view name,
                           std::string_view prefix);

}  // namespace dorventa::catalog
