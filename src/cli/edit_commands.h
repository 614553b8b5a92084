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

// The commands of dorventa-cli that rename a file, read or replace its
// description, and move, copy or delete several files at once. Each takes its
// operands (after the command word) and returns the exit status; usage errors
// raise UsageError, failures that end a command platform::IoError.
namespace dorventa::cli {

/// rename DIR OLD NEW
int RunRename(const std::vector<std::string>& operands, Terminal& terminal, platform::FileSystem& fs,
              settings::SettingsFile& settings);

/// describe DIR NAME [--set -]: prints the description as UTF-8, one line per
/// line, or replaces it with the UTF-8 text on standard input.
int RunDescribe(const std::vector<std::string>& operands, Terminal& terminal,
                platform::FileSystem& fs, settings::SettingsFile& settings);

/// copy|move NAME... FROM TO with several names or "-": exit 0 when every file
/// went, 1 when some did not (each named on standard error).
int RunTransferMany(const std::vector<std::string>& operands, bool move, Terminal& terminal,
                    platform::FileSystem& fs, settings::SettingsFile& settings);

/// delete DIR NAME... [--yes] with several names or "-": one question for all.
int RunDeleteMany(const std::vector<std::string>& operands, bool yes, Terminal& terminal,
                  platform::FileSystem& fs, settings::SettingsFile& settings);

}  // namespace dorventa::cli
