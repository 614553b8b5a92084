#pragma once

#include <string>
#include <vector>

#include "cli/cli.h"

namespace dorventa::platform {
class FileSystem;
}
namespace dorventa::settings {
class SettingsFile;
}

// The commands of dorventa-cli that change an area: move, copy or delete one
// file or several, rename a file, read or replace its description. Each takes
// its operands (after the command word) and returns the exit status; usage
// errors raise UsageError, failures that end a command platform::IoError.
namespace dorventa::cli {

/// rename DIR OLD NEW
int RunRename(const std::vector<std::string>& operands, Terminal& terminal,
              platform::FileSystem& fs, settings::SettingsFile& settings);

/// describe DIR NAME [--set -]: prints the description as UTF-8, one line per
/// line, or replaces it with the UTF-8 text on standard input.
int RunDescribe(const std::vector<std::string>& operands, Terminal& terminal,
                platform::FileSystem& fs, settings::SettingsFile& settings);

/// copy|move NAME... FROM TO. One name is one file's command (its line on
/// standard output); several names or "-" are a batch: exit 0 when every file
/// went, 1 when some did not (each named on standard error).
int RunTransfer(const std::vector<std::string>& operands, bool move, Terminal& terminal,
                platform::FileSystem& fs, settings::SettingsFile& settings);

/// delete DIR NAME... [--yes]: one question for one file or for all of them.
int RunDelete(const std::vector<std::string>& operands, bool yes, Terminal& terminal,
              platform::FileSystem& fs, settings::SettingsFile& settings);

}  // namespace dorventa::cli
