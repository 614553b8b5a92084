#include "cli/cli.h"

#include <sys/stat.h>

#include <iostream>
#include <optional>
#include <string_view>

#include "catalog/messages.h"
#include "cli/check_command.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "settings/settings_dialog.h"
#include "settings/settings_file.h"
#include "ui/plain_controls.h"
#include "ui/tform1.h"
#include "version.h"

namespace dorventa::cli {

namespace {

constexpr std::string_view kUsage =
    "Usage:\n"
    "  dorventa-cli [--settings FILE] show DIR NAME\n"
    "  dorventa-cli [--settings FILE] copy NAME FROM TO\n"
    "  dorventa-cli [--settings FILE] move NAME FROM TO\n"
    "  dorventa-cli [--settings FILE] delete DIR NAME [--yes]\n"
    "  dorventa-cli [--settings FILE] check [--json] DIR...\n"
    "  dorventa-cli [--settings FILE] check [--json] --repair [--add-missing] [--remove-orphans]\n"
    "               [--recover-temp] [--all] [--placeholder TEXT] DIR...\n"
    "  dorventa-cli [--settings FILE] config\n"
    "  dorventa-cli [--settings FILE] config set [--longdesc C] [--spaces N] [--dir1 P] [--dir2 P]\n"
    "  dorventa-cli --help | --version\n"
    "\n"
    "show    shows a file's description from FILES.BBS and its counter from FILES.RDC\n"
    "copy    copies a file from FROM to TO with its FILES.BBS entry and FILES.RDC record\n"
    "move    moves a file from FROM to TO with its FILES.BBS entry and FILES.RDC record\n"
    "delete  deletes a file and removes its entry and record (asks first unless --yes)\n"
    "check   reports what is out of step in each area; --repair mends what is asked for\n"
    "config  shows the settings; 'config set' changes them\n"
    "\n"
    "Exit status: 0 done, 1 a failure was reported, 2 usage error, 3 input/output error.\n";

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The boxes of the command line: the confirmation is a question on the
// terminal; the error box's text goes to standard error.
class TerminalBoxes : public ui::Boxes {
 public:
  TerminalBoxes(Terminal& terminal, bool assume_yes) : terminal_(terminal), assume_yes_(assume_yes) {}

  ui::ModalResult RunConfirmation() override {
    ui::ModalResult answer = Ask();
    confirmed_ = answer == ui::ModalResult::kOk;
    return answer;
  }
  ui::ModalResult Ask() {
    if (assume_yes_) return ui::ModalResult::kOk;
    if (!terminal_.in_is_terminal) return ui::ModalResult::kCancel;
    terminal_.err << "Sind Sie sich sicher ? [j/N] " << std::flush;
    std::string answer;
    if (!std::getline(terminal_.in, answer)) return ui::ModalResult::kCancel;
    return (answer == "j" || answer == "J" || answer == "y" || answer == "Y")
               ? ui::ModalResult::kOk
               : ui::ModalResult::kCancel;
  }
  ui::ModalResult RunInfo() override { return ui::ModalResult::kOk; }
  void ShowError(std::string_view text) override {
    error_shown_ = true;
    terminal_.err << platform::Cp850ToUtf8(text) << '\n';
  }
  std::unique_ptr<ui::SettingsDialog> CreateSettingsDialog() override {
    throw std::logic_error("the command line has no settings dialog");
  }
  bool error_shown() const { return error_shown_; }
  bool confirmed() const { return confirmed_; }

 private:
  Terminal& terminal_;
  bool assume_yes_;
  bool error_shown_ = false;
  bool confirmed_ = false;
};

// One pane of plain controls.
struct PlainPane {
  ui::PlainDriveSelector drive;
  ui::PlainDirectoryList directories;
  ui::PlainFileList files;
  ui::PlainDescriptionList descriptions;
  ui::PlainCounterField counter;
  ui::PlainButton del;

  ui::PaneControls controls() { return {drive, directories, files, descriptions, counter, del}; }
  void Show(const std::string& dir) {
    drive.SelectVolumeOf(dir);
    directories.SetDirectory(dir);
    files.SetDirectory(directories.Directory());
  }
};

// The main window without a window, as the command line drives it.
struct Window {
  PlainPane upper;
  PlainPane lower;
  ui::PlainButton up_move, down_move, up_copy, down_copy;
  TerminalBoxes boxes;
  ui::TForm1 form;

  Window(platform::FileSystem& fs, settings::SettingsFile& settings, Terminal& terminal, bool yes)
      : boxes(terminal, yes),
        form(fs, settings,
             {upper.controls(), lower.controls(), up_move, down_move, up_copy, down_copy}, boxes) {}
};

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void RequireDirectory(const std::string& dir) {
  if (!IsDirectory(dir)) throw UsageError("not a directory: " + dir);
}

void PrintLines(const ui::PlainDescriptionList& list, std::ostream& out) {
  for (const std::string& line : list.lines()) out << platform::Cp850ToUtf8(line) << '\n';
}

bool ReportsFailure(const ui::PlainDescriptionList& list) {
  const std::string problem = "Problem bei Dateizugriff an Stelle ";
  for (const std::string& line : list.lines()) {
    if (line.compare(0, problem.size(), problem) == 0) return true;
    if (line == catalog::messages::kTargetExists) return true;
  }
  return false;
}

void RequireValidSettings(settings::SettingsFile& settings) {
  if (settings.SettingsFileValid()) return;
  throw std::runtime_error(
      "no valid settings file at " + settings.path() +
      "\ncreate one with: dorventa-cli config set --longdesc '|' --spaces 31 --dir1 /path/one "
      "--dir2 /path/two\n(or start dorventa, which asks for the settings on its first start)");
}

// Clicks a file in the upper pane; the name must be a file of the directory.
void ClickUpper(Window& window, const std::string& name) {
  if (!window.upper.files.Select(name)) {
    throw UsageError("no such file in " + window.upper.directories.Directory() + ": " + name);
  }
  window.form.FileListBox1OnLMouseClick();
}

int Show(platform::FileSystem& fs, settings::SettingsFile& settings, Terminal& terminal,
         const std::string& dir, const std::string& name) {
  RequireDirectory(dir);
  RequireValidSettings(settings);
  Window window(fs, settings, terminal, false);
  window.upper.Show(dir);
  window.lower.Show(dir);
  ClickUpper(window, name);
  PrintLines(window.upper.descriptions, terminal.out);
  terminal.out << "ReqDLCnt: " << window.upper.counter.text() << '\n';
  return kExitDone;
}

int Transfer(platform::FileSystem& fs, settings::SettingsFile& settings, Terminal& terminal,
             const std::string& name, const std::string& from, const std::string& to, bool move) {
  RequireDirectory(from);
  RequireDirectory(to);
  RequireValidSettings(settings);
  Window window(fs, settings, terminal, false);
  window.upper.Show(from);
  window.lower.Show(to);
  ClickUpper(window, name);
  if (move) {
    window.form.DownMoveOnLMouseClick();
  } else {
    window.form.DownCopyOnLMouseClick();
  }
  PrintLines(window.upper.descriptions, terminal.out);
  return ReportsFailure(window.upper.descriptions) || ReportsFailure(window.lower.descriptions)
             ? kExitReported
             : kExitDone;
}

int Delete(platform::FileSystem& fs, settings::SettingsFile& settings, Terminal& terminal,
           const std::string& dir, const std::string& name, bool yes) {
  RequireDirectory(dir);
  RequireValidSettings(settings);
  Window window(fs, settings, terminal, yes);
  window.upper.Show(dir);
  window.lower.Show(dir);
  ClickUpper(window, name);
  window.form.DelButtonOnLMouseClick();
  PrintLines(window.upper.descriptions, terminal.out);
  if (!window.boxes.confirmed()) {
    terminal.err << "dorventa-cli: not deleted\n";
    return kExitReported;
  }
  return window.boxes.error_shown() || ReportsFailure(window.upper.descriptions) ? kExitReported
                                                                                 : kExitDone;
}

void PrintConfig(const settings::Settings& s, std::ostream& out) {
  std::string long_desc;
  if (s.LongDescChar != settings::kNoLongDescChar) {
    long_desc = platform::Cp850ToUtf8(std::string(1, static_cast<char>(s.LongDescChar)));
  }
  out << "LongDesc-Char: " << long_desc << '\n'
      << "Spaces vorweg: " << s.SpaceCount << '\n'
      << "Startverzeichnis 1: " << s.StartDir1 << '\n'
      << "Startverzeichnis 2: " << s.StartDir2 << '\n';
}

int Config(settings::SettingsFile& settings, Terminal& terminal) {
  RequireValidSettings(settings);
  PrintConfig(settings.LoadSettings(), terminal.out);
  return kExitDone;
}

// A limit of an entry field that a given text exceeds.
struct LimitError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

int ConfigSet(settings::SettingsFile& settings, Terminal& terminal,
              const std::vector<std::string>& args) {
  settings::SettingsEntries entries = settings.SettingsFileValid()
                                          ? settings::EntriesFromSettings(settings.LoadSettings())
                                          : settings::InitialEntries();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) throw UsageError("missing value for " + option);
    const std::string& value = args[++i];
    if (option == "--longdesc") {
      std::optional<std::string> cp850 = platform::Utf8ToCp850(value);
      if (!cp850) throw LimitError("--longdesc: the character is not in code page 850");
      if (cp850->size() > settings::kLongDescLimit) {
        throw LimitError("--longdesc takes one character at most");
      }
      entries.LongDesc = *cp850;
    } else if (option == "--spaces") {
      if (value.size() > settings::kSpacesLimit) throw LimitError("--spaces takes two characters at most");
      entries.Spaces = value;
    } else if (option == "--dir1" || option == "--dir2") {
      if (value.size() > settings::kPathLimit) throw LimitError(option + " takes 255 bytes at most");
      (option == "--dir1" ? entries.Pfad1 : entries.Pfad2) = value;
    } else {
      throw UsageError("unknown option for config set: " + option);
    }
  }
  if (std::optional<settings::EntryRule> failed = settings::FirstFailedRule(entries)) {
    terminal.err << "dorventa-cli: invalid settings, nothing stored: rule "
                 << static_cast<int>(*failed) << ": " << settings::RuleDescription(*failed) << '\n';
    return kExitReported;
  }
  settings::Settings record = settings::SettingsFromEntries(entries);
  settings.StoreSettings(record);
  PrintConfig(record, terminal.out);
  return kExitDone;
}

std::size_t Expect(const std::vector<std::string>& args, std::size_t count, std::string_view what) {
  if (args.size() != count) throw UsageError(std::string("usage: dorventa-cli ") + std::string(what));
  return count;
}

int Dispatch(std::vector<std::string> args, Terminal& terminal) {
  platform::FileSystem& fs = platform::DefaultFileSystem();
  std::optional<settings::SettingsLocation> location;
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    terminal.out << kUsage;
    return kExitDone;
  }
  if (!args.empty() && args[0] == "--version") {
    terminal.out << kCaption << '\n';
    return kExitDone;
  }
  if (!args.empty() && args[0] == "--settings") {
    if (args.size() < 2) throw UsageError("--settings needs a file");
    location = settings::SettingsLocation{args[1], false};
    args.erase(args.begin(), args.begin() + 2);
  } else if (!args.empty() && args[0].rfind("--settings=", 0) == 0) {
    location = settings::SettingsLocation{args[0].substr(11), false};
    args.erase(args.begin());
  }
  if (args.empty()) throw UsageError("no command given");
  settings::SettingsFile settings(fs, location ? *location : settings::SettingsFilePath());

  const std::string command = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "show") {
    Expect(rest, 2, "show DIR NAME");
    return Show(fs, settings, terminal, rest[0], rest[1]);
  }
  if (command == "copy" || command == "move") {
    Expect(rest, 3, command + " NAME FROM TO");
    return Transfer(fs, settings, terminal, rest[0], rest[1], rest[2], command == "move");
  }
  if (command == "delete") {
    bool yes = false;
    std::vector<std::string> operands;
    for (const std::string& arg : rest) {
      if (arg == "--yes") {
        yes = true;
      } else {
        operands.push_back(arg);
      }
    }
    Expect(operands, 2, "delete DIR NAME [--yes]");
    return Delete(fs, settings, terminal, operands[0], operands[1], yes);
  }
  if (command == "check") return RunCheck(rest, terminal, fs, settings);
  if (command == "config") {
    if (rest.empty()) return Config(settings, terminal);
    if (rest[0] == "set") return ConfigSet(settings, terminal, {rest.begin() + 1, rest.end()});
    throw UsageError("unknown config command: " + rest[0]);
  }
  throw UsageError("unknown command: " + command);
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, Terminal& terminal) {
  try {
    return Dispatch(args, terminal);
  } catch (const UsageError& e) {
    terminal.err << "dorventa-cli: " << e.what() << "\n\n" << kUsage;
    return kExitUsage;
  } catch (const LimitError& e) {
    terminal.err << "dorventa-cli: invalid settings, nothing stored: " << e.what() << '\n';
    return kExitReported;
  } catch (const platform::IoError& e) {
    terminal.err << "dorventa-cli: input/output error: " << e.operation() << " '" << e.path()
                 << "': " << e.cause() << '\n';
    return kExitIoError;
  } catch (const std::runtime_error& e) {
    terminal.err << "dorventa-cli: " << e.what() << '\n';
    return kExitReported;
  }
}

}  // namespace dorventa::cli
