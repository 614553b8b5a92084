#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dorventa::platform {
class FileSystem;
}

namespace dorventa::tui {

inline constexpr const char* kUsage =
    "Usage: dorventa-tui [--settings FILE] [--as-root-in-shared-areas] [LEFT [RIGHT]]\n"
    "       dorventa-tui --help | --version\n"
    "\n"
    "Shows two file areas side by side in the terminal and moves, copies, renames\n"
    "and deletes files together with their FILES.BBS entries and FILES.RDC records.\n"
    "Without directories the panes open the start directories of the settings.\n"
    "--settings FILE  use this settings file instead of KALDURIN.INI\n"
    "--as-root-in-shared-areas\n"
    "                 as root, work as root in areas that another user owns, instead\n"
    "                 of as that owner (unsafe: see dorventa-cli(1), SECURITY)\n"
    "Keys: F1 help, F2 rename, F4 description, F5 copy, F6 move, F8 delete, F9 check,\n"
    "F10 or q quit, Tab other pane, Insert or Space mark, * invert marks,\n"
    "/ search, Ctrl-R read again, Alt-F1/Alt-F2 choose a volume.\n";

/// What the command line asks for.
struct Arguments {
  std::optional<std::string> settings_file;  ///< --settings FILE
  std::optional<std::string> left;           ///< LEFT, as an absolute path
  std::optional<std::string> right;          ///< RIGHT, as an absolute path
  bool help = false;
  bool version = false;
  bool as_root_in_shared_areas = false;
  std::string error;  ///< a usage error, empty when the arguments are fine
};

/// Reads the arguments behind the program's name, as bytes. LEFT and RIGHT
/// must be directories; they are made absolute (symbolic links resolved), so
/// that ".." leads where the operator expects.
Arguments ParseArguments(platform::FileSystem& fs, const std::vector<std::string>& arguments);

}  // namespace dorventa::tui
