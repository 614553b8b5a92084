#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "catalog/description_list.h"

namespace dorventa::platform {
class FileSystem;
}

namespace dorventa::catalog {

/// A guarded failure that an operation reported as a message line: the path it
/// concerned and the system's error number (0 when there is none, as for a file
/// that already exists in the target).
struct Problem {
  std::string path;
  int error = 0;
};

/// Where the continuation prefix comes from: the settings file, read each time
/// a description is copied. Anything with GetContinuationPrefix() gives it; the
/// catalogue knows nothing else of the settings.
class PrefixSource {
 public:
  /// Not explicit: the settings file is handed over as it is.
  template <typename Settings>
  requires(!std::same_as<std::remove_cv_t<Settings>, PrefixSource>) && requires(Settings& s) {
    { s.GetContinuationPrefix() } -> std::convertible_to<std::string>;
  }
  PrefixSource(Settings& settings)
      : read_([&settings] { return std::string(settings.GetContinuationPrefix()); }) {}

  std::string GetContinuationPrefix() const { return read_(); }

 private:
  std::function<std::string()> read_;
};

/// What the catalogue operations work with: the file layer, the settings (for
/// the continuation prefix) and both panes' description lists for their
/// messages. When `problems` is given, every reported failure is also noted
/// there with its path and cause, for callers that say more than the line does.
struct Context {
  Context(platform::FileSystem& file_system, PrefixSource settings_file, PaneLists pane_lists,
          std::vector<Problem>* problem_log = nullptr)
      : fs(file_system),
        settings(std::move(settings_file)),
        lists(pane_lists),
        problems(problem_log) {}

  platform::FileSystem& fs;
  PrefixSource settings;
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
