#pragma once

#include <string>
#include <vector>

#include "check/repair.h"
#include "cli/cli.h"

namespace dorventa::platform {
class FileSystem;
}
namespace dorventa::settings {
class SettingsFile;
}

namespace dorventa::cli {

/// The usage lines of the check command.
extern const char* const kCheckUsage;

/// Runs `check [--json] [--repair (--add-missing|--remove-orphans|--recover-temp|--all)]
/// [--placeholder TEXT] DIR...` (the arguments after "check"). Exit status: 0 the
/// areas are in order (after --repair: nothing remains to report), 1 findings
/// (remain), 2 usage error, 3 input/output error.
int RunCheck(const std::vector<std::string>& args, Terminal& terminal, platform::FileSystem& fs,
             settings::SettingsFile& settings);

/// As RunCheck, with the reader of archive descriptions given (the tests give
/// their own; RunCheck reads archives with libarchive).
int RunCheckWith(const std::vector<std::string>& args, Terminal& terminal, platform::FileSystem& fs,
                 settings::SettingsFile& settings, const check::DescribeFile& describe);

}  // namespace dorventa::cli
