#pragma once

#include <string>
#include <vector>

#include "catalog/description_list.h"

namespace dorventa::platform {
class FileSystem;
}
namespace dorventa::settings {
class SettingsFile;
}

namespace dorventa::catalog {

/// A guarded failure that an operation reported as a message line: the path it
/// concerned and the system's error number (0 when there is none, as for a file
/// that already exists in the target).
struct Problem {
  std::string path;
  int error = 0;
};

/// What the catalogue operations work with: the file layer, the settings file
/// (for the continuation prefix) and both panes' description lists for their
/// messages. When `problems` is given, every reported failure is also noted
/// there with its path and cause, for callers that say more than the line does.
struct Context {
  Context(platform::FileSystem& file_system, settings::SettingsFile& settings_file,
          PaneLists pane_lists, std::vector<Problem>* problem_log = nullptr)
      : fs(file_system), settings(settings_file), lists(pane_lists), problems(problem_log) {}

  platform::FileSystem& fs;
  settings::SettingsFile& settings;
  PaneLists lists;
  std::vector<Problem>* problems;

  void Note(std::string path, int error) const {
    if (problems != nullptr) problems->push_back({std::move(path), error});
  }
};

/// Result of the catalogue operations: 0 done, 1 failed and already reported.
using Result = unsigned short;
inline constexpr Result kDone = 0;
inline constexpr Result kFailed = 1;

}  // namespace dorventa::catalog
