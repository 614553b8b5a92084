#pragma once

#include "catalog/description_list.h"

namespace dorventa::platform {
class FileSystem;
}
namespace dorventa::settings {
class SettingsFile;
}

namespace dorventa::catalog {

/// What the catalogue operations work with: the file layer, the settings file
/// (for the continuation prefix) and both panes' description lists for their
/// messages.
struct Context {
  platform::FileSystem& fs;
  settings::SettingsFile& settings;
  PaneLists lists;
};

/// Result of the catalogue operations: 0 done, 1 failed and already reported.
using Result = unsigned short;
inline constexpr Result kDone = 0;
inline constexpr Result kFailed = 1;

}  // namespace dorventa::catalog
