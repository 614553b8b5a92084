/*
 * Runs the check command from its arguments to the exit code. Parse turns the arguments into
 * CheckArgs and refuses combinations that make no sense; RunCheckWith then tests the directories
 * and the settings, repairs if asked, checks, and renders. Repairs come before the check, so the
 * report shows what remains after them. Usage and I/O errors are thrown from any depth and turned
 * into exit codes in one place.
 */
#include "cli/check_command.h"

#include <iostream>
#include <optional>
#include <stdexcept>

#include "archive/diz_reader.h"
#include "check/area_check.h"
#include "check/report_render.h"
#include "cli/command_support.h"
#include "l10n/localize.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "settings/settings_file.h"

namespace dorventa::cli {

const char* const kCheckUsage =
    "  dorventa-cli [--settings FILE] check [--json] DIR...\n"
    "  dorventa-cli [--settings FILE] check [--json] --repair [--add-missing] [--remove-orphans]\n"
    "               [--recover-temp] [--all] [--placeholder TEXT] DIR...\n";

namespace {

// A usage error of check, with its own usage lines as the hint.
UsageError CheckUsageError(const std::string& message) {
  return UsageError(message, kCheckUsage);
}

struct CheckArgs {
  bool json = false;
  bool repair = false;
  // Parse fills in the repair kinds and the placeholder; prefix, stamp and describe are added by
  // RunCheckWith before the first repair.
  check::RepairRequest request;
  // The text as typed, in UTF-8; the converted form goes into the request. Being optional, it
  // tells "not given" from an empty text.
  std::optional<std::string> placeholder;
  std::vector<std::string> dirs;
};

// Options and directories may be mixed. The rules on combinations are tested after the loop, so
// the order of the options does not matter.
CheckArgs Parse(const std::vector<std::string>& args) {
  CheckArgs parsed;
  bool kinds = false;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument counts as a directory name. After "--" so does one with a leading dash, as
    // in "check -- -old".
    if (options_done || arg.empty() || arg[0] != '-') {
      parsed.dirs.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--json") {
      parsed.json = true;
    } else if (arg == "--repair") {
      parsed.repair = true;
    } else if (arg == "--add-missing") {
      parsed.request.add_missing = kinds = true;
    } else if (arg == "--remove-orphans") {
      parsed.request.remove_orphans = kinds = true;
    } else if (arg == "--recover-temp") {
      parsed.request.recover_temp = kinds = true;
    } else if (arg == "--all") {
      parsed.request.add_missing = parsed.request.remove_orphans = parsed.request.recover_temp =
          kinds = true;
    } else if (arg == "--placeholder") {
      if (i + 1 >= args.size()) throw CheckUsageError("--placeholder needs a text");
      // Takes the next argument whatever it looks like, even with a leading dash, and steps over
      // it.
      parsed.placeholder = args[++i];
    } else {
      throw CheckUsageError("unknown option for check: " + arg);
    }
  }
  if (parsed.dirs.empty()) throw CheckUsageError("check needs at least one directory");
  // Naming a kind of repair is not enough to change an area; --repair must be there as well, and
  // further down --repair alone is refused too.
  if (kinds && !parsed.repair) throw CheckUsageError("the repair options need --repair");
  if (parsed.placeholder && !parsed.request.add_missing) {
    throw CheckUsageError("--placeholder goes with --add-missing");
  }
  if (parsed.repair && !kinds) {
    throw CheckUsageError(
        "--repair needs what to mend: --add-missing, --remove-orphans, --recover-temp or --all");
  }
  if (parsed.placeholder) {
    std::optional<std::string> cp850 = platform::Utf8ToCp850(*parsed.placeholder);
    if (!cp850) throw CheckUsageError("--placeholder: the text is not in code page 850");
    // The placeholder goes into a list as part of an entry: a line end would split it, and a
    // Ctrl-Z marks the end of the text.
    if (cp850->find_first_of("\r\n\x1A") != std::string::npos) {
      throw CheckUsageError("--placeholder: the text must be one line");
    }
    parsed.request.placeholder = *cp850;
  }
  return parsed;
}

}  // namespace

int RunCheckWith(const std::vector<std::string>& args, Terminal& terminal, platform::FileSystem& fs,
                 settings::SettingsFile& settings, const check::DescribeFile& describe) {
  try {
    CheckArgs parsed = Parse(args);
    // All directories are tested before the first repair, so a mistyped last name stops the
    // command while nothing has been changed.
    for (const std::string& dir : parsed.dirs) {
      std::optional<platform::FileStatus> st = fs.Stat(dir);
      if (!st || !st->is_directory) throw CheckUsageError("not a directory: " + dir);
    }
    // The prefix affects both the check and what a repair writes, so without valid settings the
    // command stops before either.
    if (!settings.SettingsFileValid()) {
      terminal.err << "dorventa-cli: no valid settings file at " << settings.path()
                   << " (the continuation prefix comes from it); create one with 'dorventa-cli "
                      "config set'\n";
      return kExitReported;
    }
    check::CheckOptions options;
    options.prefix = settings.GetContinuationPrefix();
    std::vector<check::RepairOutcome> outcomes;
    if (parsed.repair) {
      parsed.request.prefix = options.prefix;
      // Taken once, so all directories of one call share the same stamp.
      parsed.request.stamp = check::CurrentStamp();
      parsed.request.describe = describe;
      for (const std::string& dir : parsed.dirs) {
        outcomes.push_back(check::RepairArea(fs, dir, parsed.request));
      }
    }
    check::CheckReport report = check::CheckAreas(fs, parsed.dirs, options);
    // Must come before rendering and before the exit code, since both read the report that this
    // call adds to.
    check::AddRepairFindings(report, outcomes);
    if (parsed.json) {
      check::RenderJson(report, outcomes, terminal.out);
    } else {
      check::RenderText(report, outcomes, terminal.out, {l10n::CurrentLanguage(), true});
    }
    // Findings that remain give kExitReported even after a repair; kExitDone means that nothing is
    // left to report.
    return report.total() == 0 ? kExitDone : kExitReported;
  } catch (const UsageError& e) {
    return ReportUsageError(e, terminal);
  } catch (const platform::IoError& e) {
    return ReportIoError(e, terminal);
  }
}

// Supplies the describer that reads archives. The lambda holds `fs` by reference, which is enough
// because the call ends before `fs` does; RunCheckWith lets a caller pass another one.
int RunCheck(const std::vector<std::string>& args, Terminal& terminal, platform::FileSystem& fs,
             settings::SettingsFile& settings) {
  return RunCheckWith(args, terminal, fs, settings, [&fs](const std::string& path) {
    return archive::DescribeArchiveFile(fs, path);
  });
}

}  // namespace dorventa::cli
