/*
 * Turns the command line into an Arguments value in two passes. The first sorts options from
 * directory names; the second checks each name against the file system and stores its resolved
 * path. The first mistake fills `error` and returns at once, leaving earlier results in place.
 */
#include "tui/arguments.h"

#include <cstring>

#include "platform/file_system.h"

namespace dorventa::tui {

Arguments ParseArguments(platform::FileSystem& fs, const std::vector<std::string>& arguments) {
  Arguments result;
  std::vector<std::string> dirs;
  bool names_only = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-", an empty argument and everything after "--" count as directory names.
    if (names_only || argument.empty() || argument[0] != '-' || argument == "-") {
      dirs.push_back(argument);
    } else if (argument == "--") {
      names_only = true;
    } else if (argument == "--help" || argument == "-h") {
      result.help = true;
    } else if (argument == "--version") {
      result.version = true;
    } else if (argument == "--settings") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        result.error = "--settings needs a file";
        return result;
      }
      result.settings_file = arguments[++i];
    } else if (argument.rfind("--settings=", 0) == 0 && argument.size() > 11) {
      // 11 is the length of "--settings=", so "--settings=a.ini" gives "a.ini"; with nothing
      // behind the sign it falls through to the unknown options.
      result.settings_file = argument.substr(11);
    } else if (argument == "--as-root-in-shared-areas") {
      result.as_root_in_shared_areas = true;
    } else {
      result.error = "unknown option: " + argument;
      return result;
    }
  }
  if (dirs.size() > 2) {
    result.error = "at most two directories (LEFT and RIGHT)";
    return result;
  }
  // The limit of two names checked above keeps this index in range.
  std::optional<std::string>* places[] = {&result.left, &result.right};
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    int error = 0;
    const std::optional<platform::FileStatus> status = fs.Stat(dirs[i], &error);
    if (!status || !status->is_directory) {
      result.error = dirs[i] + ": " + (status ? "not a directory" : std::strerror(error));
      return result;
    }
    const std::optional<std::string> absolute = fs.RealPath(dirs[i], &error);
    if (!absolute) {
      result.error = dirs[i] + ": " + std::strerror(error);
      return result;
    }
    *places[i] = *absolute;
  }
  return result;
}

}  // namespace dorventa::tui
