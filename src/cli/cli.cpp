/*
 * Turns the argument words into one command and its exit status. RunCommandLine puts filters on
 * the terminal's streams, then Dispatch takes out the program-wide options, sets up the file layer
 * (lock wait, semaphores, observers) and picks the command by its first word. Showing a file and
 * the config commands are carried out here, the rest is handed on with the remaining words.
 * Failures come back as exceptions or as kExitReported, and RunCommandLine makes the final status
 * of either. The Terminal carries shared state: option parsing sets its quiet flag, and its busy
 * flag is read at the end.
 */
#include "cli/cli.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string_view>

#include "catalog/context.h"
#include "cli/check_command.h"
#include "cli/command_support.h"
#include "cli/edit_commands.h"
#include "cli/interrupt.h"
#include "cli/undo_command.h"
#include "l10n/command_line.h"
#include "l10n/localize.h"
#include "l10n/printable.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/progress.h"
#include "platform/semaphores.h"
#include "settings/settings_dialog.h"
#include "settings/settings_file.h"
#include "transfer/list_checks.h"
#include "transfer/operations.h"
#include "transfer/trash.h"
#include "version.h"

namespace dorventa::cli {

namespace {

// Printed for --help unless the language is German, which has its own text in
// l10n::GermanCommandLineUsage. A changed command, option or exit status therefore has to be
// entered in both texts.
constexpr std::string_view kUsage =
    "Usage:\n"
    "  dorventa-cli [--settings FILE] show DIR NAME\n"
    "  dorventa-cli [--settings FILE] copy NAME... FROM TO\n"
    "  dorventa-cli [--settings FILE] move NAME... FROM TO\n"
    "  dorventa-cli [--settings FILE] delete DIR NAME... [--yes] [--permanently]\n"
    "  dorventa-cli [--settings FILE] rename DIR OLD NEW\n"
    "  dorventa-cli [--settings FILE] describe DIR NAME [--set -]\n"
    "  dorventa-cli [--settings FILE] check [--json] DIR...\n"
    "  dorventa-cli [--settings FILE] check [--json] --repair [--add-missing] [--remove-orphans]\n"
    "               [--recover-temp] [--all] [--placeholder TEXT] DIR...\n"
    "  dorventa-cli undo [--list] [--dry-run]\n"
    "  dorventa-cli redo [--dry-run]\n"
    "  dorventa-cli [--settings FILE] config\n"
    "  dorventa-cli [--settings FILE] config set [--longdesc C] [--spaces N] [--dir1 P] [--dir2 "
    "P]\n"
    "  dorventa-cli --help | --version\n"
    "\n"
    "show    shows a file's description from FILES.BBS and its counter from FILES.RDC\n"
    "copy    copies a file from FROM to TO with its FILES.BBS entry and FILES.RDC record\n"
    "move    moves a file from FROM to TO with its FILES.BBS entry and FILES.RDC record\n"
    "delete  moves a file into the trash of its volume and removes its entry and record\n"
    "        (asks first unless --yes); --permanently deletes it for good\n"
    "        NAME may be several names, or '-' for names on standard input, one per line\n"
    "rename  renames a file and its entry and record (refuses a name that is taken)\n"
    "describe prints a file's description; --set - replaces it with standard input\n"
    "check   reports what is out of step in each area; --repair mends what is asked for\n"
    "undo    takes back the last command (files, entries and records); --list shows the\n"
    "        journal, --dry-run only says what it would do\n"
    "redo    does again the command taken back last\n"
    "config  shows the settings; 'config set' changes them\n"
    "\n"
    "Options, before or after the command:\n"
    "  --settings FILE  the settings file to use\n"
    "  --quiet          no progress line on standard error (copy and move of large files\n"
    "                   draw one there when it is a terminal)\n"
    "  --as-root-in-shared-areas\n"
    "                   as root, work as root in areas that another user owns, instead\n"
    "                   of as that owner (unsafe: see the manual page, SECURITY)\n"
    "  --wait SECONDS   how long to wait for a FILES.BBS or FILES.RDC that another\n"
    "                   program (a board, a tosser) holds locked; 10 unless given\n"
    "  --semaphore FILE a busy file (as tossers and mailers make them): a command that\n"
    "                   changes a catalogue waits while it exists, and makes it itself\n"
    "                   while it writes; may be given several times, adds to\n"
    "                   DORVENTA_SEMAPHORES\n"
    "\n"
    "Ctrl-C (SIGINT) or SIGTERM stops a copy, move or delete before it changes anything.\n"
    "Exit status: 0 done, 1 a failure was reported, 2 usage error, 3 input/output error,\n"
    "75 a catalogue stayed locked, or a busy file in place, for the whole wait: another\n"
    "program works there, nothing changed (try again),\n"
    "130 (SIGINT) or 143 (SIGTERM) stopped, nothing changed.\n";

constexpr std::string_view kAsRootWarning =
    "dorventa-cli: warning: --as-root-in-shared-areas: run as root, this command works as root\n"
    "  also in areas that other users own; whoever can write there may make it change files\n"
    "  elsewhere that they could not change themselves\n";

int Show(platform::FileSystem& fs, settings::SettingsFile& settings, Terminal& terminal,
         const std::string& dir, const std::string& name) {
  // The order decides which mistake is told first: a DIR that does not exist is a usage error
  // (status 2) even when the settings file is invalid too, which would end with status 1.
  // RequireAreaFile also refuses names with a slash and the area's own lists.
  RequireDirectory(fs, dir);
  RequireValidSettings(settings);
  RequireAreaFile(fs, dir, name);
  const transfer::ShowResult shown =
      transfer::ShowFile(fs, {dir, name, settings.GetContinuationPrefix()});
  PrintLines(shown.lines, terminal.out);
  terminal.out << "ReqDLCnt: " << shown.counter << '\n';
  return kExitDone;
}

void PrintConfig(const settings::Settings& s, std::ostream& out) {
  std::string long_desc;
  // Without a character set, the line keeps its label and ends after the colon. Otherwise the
  // stored code page 850 byte is converted, since the output is UTF-8 and a byte above 127 would
  // not be valid there by itself.
  if (s.LongDescChar != settings::kNoLongDescChar) {
    long_desc = platform::Cp850ToUtf8(std::string(1, static_cast<char>(s.LongDescChar)));
  }
  const l10n::Language language = l10n::CurrentLanguage();
  for (const std::string& line :
       {"LongDesc char: " + long_desc, "Leading spaces: " + std::to_string(s.SpaceCount),
        "Start directory 1: " + s.StartDir1, "Start directory 2: " + s.StartDir2}) {
    out << l10n::CommandLineText(line, language) << '\n';
  }
}

int Config(settings::SettingsFile& settings, Terminal& terminal) {
  // Has to come before LoadSettings: it throws with a hint on how to create the file, so there are
  // no settings printed from an invalid one.
  RequireValidSettings(settings);
  PrintConfig(settings.LoadSettings(), terminal.out);
  return kExitDone;
}

// Works on the entries as text, as they would stand in entry fields, and stores once at the very
// end. A refusal or a usage error on the way therefore leaves the settings file as it was. Options
// not given keep their current values, and of an option given twice the last value counts.
int ConfigSet(platform::FileSystem& fs, settings::SettingsFile& settings, Terminal& terminal,
              const std::vector<std::string>& args) {
  // An invalid settings file is no error here, unlike for the other config command: the entries
  // then start from the initial ones, so this command can create the file that
  // RequireValidSettings asks for.
  settings::SettingsEntries entries = settings.SettingsFileValid()
                                          ? settings::EntriesFromSettings(settings.LoadSettings())
                                          : settings::InitialEntries();
  // A settings file that would break a rule, or a text over an entry field's
  // limit, is said and stored not.
  auto refuse = [&terminal](const std::string& why) {
    // A refused value ends with status 1, while a missing value or an unknown option throws
    // UsageError and ends with status 2.
    terminal.err << "dorventa-cli: invalid settings, nothing stored: " << why << '\n';
    return kExitReported;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) throw UsageError("missing value for " + option);
    // Moves on to the value, so each round uses up two words. The later loop over the start
    // directories relies on this pairing when it steps by two.
    const std::string& value = args[++i];
    if (option == "--longdesc") {
      // The limit is measured after the conversion, in code page 850 bytes: "ä" is two bytes in
      // UTF-8 but one here, and would be wrongly refused as too long if the UTF-8 text were
      // measured.
      std::optional<std::string> cp850 = platform::Utf8ToCp850(value);
      if (!cp850) return refuse("--longdesc: the character is not in code page 850");
      if (cp850->size() > settings::kLongDescLimit)
        return refuse("--longdesc takes one character at most");
      entries.LongDesc = *cp850;
    } else if (option == "--spaces") {
      if (value.size() > settings::kSpacesLimit)
        return refuse("--spaces takes two characters at most");
      entries.Spaces = value;
    } else if (option == "--dir1" || option == "--dir2") {
      if (value.size() > settings::kPathLimit) return refuse(option + " takes 255 bytes at most");
      (option == "--dir1" ? entries.Pfad1 : entries.Pfad2) = value;
    } else {
      throw UsageError("unknown option for config set: " + option);
    }
  }
  // Runs once all options are read, because the rules judge the entries together, including those
  // kept from before. Checking inside the loop could refuse a state that a later option would have
  // put right.
  if (std::optional<settings::EntryRule> failed = settings::FirstFailedRule(entries)) {
    return refuse("rule " + std::to_string(static_cast<int>(*failed)) + ": " +
                  platform::Cp850ToUtf8(l10n::Localize(settings::RuleDescription(*failed))));
  }
  // A start directory given now must be one: a mistyped path would only show
  // at the window's next start.
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    // Looks at the directories named in this call, not at stored ones: a start directory that has
    // since vanished does not block a change of --spaces. With `--dir1 /a --dir1 /b` both paths
    // are checked, though just /b is stored.
    if (args[i] != "--dir1" && args[i] != "--dir2") continue;
    const std::optional<platform::FileStatus> status = fs.Stat(args[i + 1]);
    if (!status || !status->is_directory) {
      return refuse(args[i] + " names no directory: " + args[i + 1]);
    }
  }
  settings::Settings record = settings::SettingsFromEntries(entries);
  settings.StoreSettings(record);
  PrintConfig(record, terminal.out);
  return kExitDone;
}

// Demands exactly `count` operands, which is what lets the caller index them without a further
// check: `show DIR` has one operand where two are needed and throws before rest[1] is read.
std::size_t Expect(const std::vector<std::string>& args, std::size_t count, std::string_view what) {
  if (args.size() != count)
    throw UsageError(std::string("usage: dorventa-cli ") + std::string(what));
  return count;
}

// The options of the program as a whole, taken out of `args` wherever they
// stand, before or after the command. The value of a command's own option is
// left alone (`check --placeholder --quiet` describes files as "--quiet"), and
// after "--" every word is an operand (a file named "--quiet").
struct GlobalOptions {
  bool help = false;
  bool version = false;
  bool as_root_in_shared_areas = false;
  // Empty means that Dispatch asks settings::SettingsFilePath for the place.
  std::optional<settings::SettingsLocation> location;
  // Empty leaves the file layer's own waiting time untouched, which differs from a given 0.
  std::optional<std::chrono::milliseconds> wait;
  std::vector<std::string> semaphores;
};

// --wait SECONDS: how long a command waits for a catalogue another program
// holds locked; whole or decimal seconds, at most a day.
std::chrono::milliseconds ParseWait(const std::string& text) {
  std::size_t used = 0;
  double seconds = -1;
  try {
    seconds = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // `used` must cover the whole text: for "5s" it is 1 of 2 characters, so the value is refused.
  // The negated comparison also catches NaN, which std::stod accepts as "nan" and which `seconds <
  // 0` would let through; "inf" fails the upper bound.
  if (used == 0 || used != text.size() || !(seconds >= 0) || seconds > 86400) {
    throw UsageError("--wait needs a number of seconds from 0 to 86400: " + text);
  }
  // The cast cuts off, so the added 0.5 rounds to the nearest millisecond: "0.0006" gives 0.6 +
  // 0.5 = 1.1 and thus 1, where the bare cast would give 0.
  return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000 + 0.5));
}

// Rewrites `args` to the command and its own words, and throws UsageError when a program-wide
// option lacks its value. Words it does not know are kept, for the command or the end of Dispatch
// to judge. A command option that takes a value must be listed in kTakesValue, or a following word
// such as "--quiet" is taken out as an option of the program.
GlobalOptions TakeGlobalOptions(std::vector<std::string>& args, Terminal& terminal) {
  static constexpr std::string_view kTakesValue[] = {"--placeholder", "--longdesc", "--spaces",
                                                     "--dir1",        "--dir2",     "--set"};
  GlobalOptions options;
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // check reads the "--" itself; for the others it only ends the options.
      const bool check = !kept.empty() && kept.front() == "check";
      // Offset 0 keeps the "--" and offset 1 drops it: `copy -- --quiet A B` becomes copy,
      // --quiet, A, B. The test for check looks at the first kept word, so it works with
      // program-wide options before the command too.
      kept.insert(kept.end(), args.begin() + static_cast<std::ptrdiff_t>(i + (check ? 0 : 1)),
                  args.end());
      break;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--quiet") {
      terminal.quiet = true;
    } else if (arg == "--as-root-in-shared-areas") {
      options.as_root_in_shared_areas = true;
    } else if (arg == "--wait") {
      if (i + 1 >= args.size()) throw UsageError("--wait needs a number of seconds");
      options.wait = ParseWait(args[++i]);
    } else if (arg.rfind("--wait=", 0) == 0) {
      options.wait = ParseWait(arg.substr(7));
    } else if (arg == "--semaphore" || arg.rfind("--semaphore=", 0) == 0) {
      std::string path;
      if (arg == "--semaphore") {
        if (i + 1 >= args.size()) throw UsageError("--semaphore needs a file");
        path = args[++i];
      } else {
        path = arg.substr(12);
      }
      if (path.empty()) throw UsageError("--semaphore needs a file");
      options.semaphores.push_back(std::move(path));
    } else if (arg == "--settings") {
      if (i + 1 >= args.size()) throw UsageError("--settings needs a file");
      options.location = settings::SettingsLocation{args[++i], false};
    } else if (arg.rfind("--settings=", 0) == 0) {
      options.location = settings::SettingsLocation{arg.substr(11), false};
    } else {
      kept.push_back(arg);
      const bool takes_value =
          std::find(std::begin(kTakesValue), std::end(kTakesValue), arg) != std::end(kTakesValue);
      // Takes the value along unread, even if it is "--". With no word left, the option is kept
      // alone; config set then reports the missing value itself.
      if (takes_value && i + 1 < args.size()) kept.push_back(args[++i]);
    }
  }
  args = std::move(kept);
  return options;
}

// Takes `args` by value because TakeGlobalOptions rewrites it. Help and version return before the
// file layer is touched, and the file layer is set up before a command runs, so the waiting time
// and the semaphores hold from its first access on.
int Dispatch(std::vector<std::string> args, Terminal& terminal, platform::FileSystem& fs) {
  const GlobalOptions options = TakeGlobalOptions(args, terminal);
  if (options.help) {
    terminal.out << (l10n::CurrentLanguage() == l10n::Language::kGerman
                         ? l10n::GermanCommandLineUsage()
                         : kUsage);
    return kExitDone;
  }
  if (options.version) {
    terminal.out << kCaption << '\n';
    return kExitDone;
  }
  if (options.as_root_in_shared_areas) {
    fs.SetActAsAreaOwner(false);
    terminal.err << kAsRootWarning;
  }
  if (options.wait) fs.SetLockWait(*options.wait);
  // The busy files of the environment, then those of the command line.
  std::vector<std::string> semaphores;
  if (const char* listed = std::getenv("DORVENTA_SEMAPHORES"); listed != nullptr) {
    semaphores = platform::SplitSemaphoreList(listed);
  }
  semaphores.insert(semaphores.end(), options.semaphores.begin(), options.semaphores.end());
  fs.SetSemaphores(std::move(semaphores));
  fs.SetStaleSemaphoreObserver([&terminal](const std::string& path, long pid) {
    const bool english = l10n::CurrentLanguage() == l10n::Language::kEnglish;
    terminal.err << "dorventa-cli: " << (english ? "stale semaphore " : "verwaiste Semaphordatei ")
                 << path << (english ? " removed (process " : " entfernt (Prozess ") << pid
                 << (english ? " no longer runs)\n" : " l\xC3\xA4uft nicht mehr)\n") << std::flush;
  });
  // A catalogue that another program holds locked: said once, and a signal
  // calls the wait off like any other stop.
  fs.SetLockWaitObserver([&terminal, told = std::string()](const std::string& path) mutable {
    if (told != path) {
      told = path;
      const std::size_t slash = path.rfind('/');
      const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
      // Keeps at least one character, so that a file in the root directory shows "/" and not an
      // empty name: for "/FILES.BBS" the slash is at 0 and the length becomes 1. A path without a
      // slash shows ".".
      const std::string dir =
          slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
      const bool english = l10n::CurrentLanguage() == l10n::Language::kEnglish;
      terminal.err << "dorventa-cli: " << (english ? "Waiting for " : "Warte auf ") << name
                   << " \xE2\x80\xA6 (" << dir << ")\n"
                   << std::flush;
    }
    return !InterruptScope::Interrupted();
  });
  const std::optional<settings::SettingsLocation>& location = options.location;
  // Options alone, such as `--quiet`, also end here, since they have been taken out by now. Past
  // this check args[0] exists.
  if (args.empty()) throw UsageError("no command given");
  settings::SettingsFile settings(fs, location ? *location : settings::SettingsFilePath());

  const std::string command = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "show") {
    Expect(rest, 2, "show DIR NAME");
    return Show(fs, settings, terminal, rest[0], rest[1]);
  }
  if (command == "copy" || command == "move")
    return RunTransfer(rest, command == "move", terminal, fs, settings);
  if (command == "delete") {
    bool yes = false;
    bool permanently = false;
    std::vector<std::string> operands;
    for (const std::string& arg : rest) {
      if (arg == "--yes") {
        yes = true;
      } else if (arg == "--permanently") {
        permanently = true;
      } else {
        operands.push_back(arg);
      }
    }
    // Into the trash of the area's volume, unless for good.
    std::optional<transfer::TrashScope> trash;
    if (!permanently) {
      if (!operands.empty() && !RequireTrash(fs, operands[0], terminal)) return kExitReported;
      trash.emplace();
    }
    return RunDelete(operands, yes, terminal, fs, settings);
  }
  if (command == "rename") return RunRename(rest, terminal, fs, settings);
  if (command == "describe") return RunDescribe(rest, terminal, fs, settings);
  if (command == "check") return RunCheck(rest, terminal, fs, settings);
  if (command == "undo" || command == "redo") return RunUndo(rest, command == "redo", terminal, fs);
  if (command == "config") {
    if (rest.empty()) return Config(settings, terminal);
    if (rest[0] == "set") return ConfigSet(fs, settings, terminal, {rest.begin() + 1, rest.end()});
    throw UsageError("unknown config command: " + rest[0]);
  }
  // An unknown option before the command lands here as the first kept word, as in `--bogus show A
  // B`. A single "-" counts as a command name.
  if (command.size() > 1 && command[0] == '-') throw UsageError("unknown option: " + command);
  throw UsageError("unknown command: " + command);
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, Terminal& terminal) {
  return RunCommandLine(args, terminal, platform::DefaultFileSystem());
}

int RunCommandLine(const std::vector<std::string>& args, Terminal& terminal,
                   platform::FileSystem& fs) {
  // The wait's observer speaks to this terminal only while the command runs.
  struct ObserverScope {
    platform::FileSystem& fs;
    // Runs on return and on an exception alike. The observers hold a reference to this call's
    // Terminal, while the file layer may outlive it, so leaving them in place would let a later
    // wait write to a stream that is gone.
    ~ObserverScope() {
      fs.SetLockWaitObserver(nullptr);
      fs.SetStaleSemaphoreObserver(nullptr);
      fs.SetSemaphores({});
    }
  } observer{fs};
  // What goes to standard error is said in the user's language.
  const l10n::Language language = l10n::CurrentLanguage();
  const bool err_is_terminal = terminal.err_is_terminal;
  // Declared outside the try block so that the messages printed by the handlers below are
  // translated as well.
  LineFilter translated(terminal.err, [language, err_is_terminal](std::string_view line) {
    std::string said = l10n::CommandLineText(line, language);
    return err_is_terminal ? ForTerminal(said) : said;
  });
  // What standard output shows of names and descriptions, on a terminal.
  std::optional<LineFilter> shown;
  // Output to a file or a pipe is left unfiltered, so other programs get names and descriptions
  // unchanged.
  if (terminal.out_is_terminal) {
    shown.emplace(terminal.out, [](std::string_view line) { return l10n::Printable(line, true); });
  }
  try {
    const int status = Dispatch(args, terminal, fs);
    // Busy raises just a reported failure to 75; a command that returned kExitDone stays at 0 even
    // if the flag was set.
    return status == kExitReported && terminal.busy ? kExitBusy : status;
  } catch (const UsageError& e) {
    return ReportUsageError(e, terminal);
  } catch (const platform::IoError& e) {
    return ReportIoError(e, terminal);
  } catch (const std::runtime_error& e) {
    terminal.err << "dorventa-cli: " << e.what() << '\n';
    return kExitReported;
  }
}

}  // namespace dorventa::cli
