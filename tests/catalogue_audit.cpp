/*
 * Breaks description and counter lists into units and checks that those a command had to keep are
 * still in the catalogue or the temporary list. The Available functions count the units of both
 * lists, and TakeOut removes the required ones and reports what is lacking; KeepsEverything
 * compares whole lists instead. The rest drives commands, either through window handlers on plain
 * controls or as a child process whose status and output RunProgram collects.
 */
#include "catalogue_audit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "platform/paths.h"
#include "test_area.h"

namespace dorventa::testing {

namespace {

constexpr char kCtrlZ = '\x1A';

// Keeps an absent list (nullopt) apart from an empty one, which comes back as an empty string.
std::optional<std::string> ReadIfPresent(platform::FileSystem& fs, const std::string& dir,
                                         std::string_view name) {
  platform::CataloguePath path = platform::FindCatalogue(fs, dir, name);
  if (!path.found) return std::nullopt;
  return ReadBytes(path.path);
}

void AddUnits(Units& units, const std::vector<std::string>& list) {
  for (const std::string& unit : list) ++units[unit];
}

}  // namespace

ListFiles ReadLists(const std::string& dir, std::string_view name, std::string_view temporary_name) {
  platform::RealFileSystem fs;  // without the fault hook of the command under test
  return {ReadIfPresent(fs, dir, name), ReadIfPresent(fs, dir, temporary_name)};
}

ListFiles ReadBbsLists(const std::string& dir) {
  return ReadLists(dir, catalog::kFilesBbs, catalog::kFilesNewBbs);
}

ListFiles ReadRdcLists(const std::string& dir) {
  return ReadLists(dir, catalog::kFilesRdc, catalog::kFilesNewRdc);
}

// CR LF, CR and LF each end one unit, and a final line end adds none: "A\r\nB\x1AC" gives "A", "B"
// and the tail from the Ctrl-Z on. Zero bytes give no unit.
std::vector<std::string> BbsUnits(std::string_view bytes) {
  std::vector<std::string> units;
  std::size_t text_end = bytes.find(kCtrlZ);
  std::string_view text = bytes.substr(0, text_end);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      units.emplace_back(text.substr(pos));
      break;
    }
    units.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
  if (text_end != std::string_view::npos) units.emplace_back(bytes.substr(text_end));
  return units;
}

// With 16-byte records, 35 bytes give two records and a fragment of 3 bytes.
std::vector<std::string> RdcUnits(std::string_view bytes) {
  std::vector<std::string> units;
  std::size_t pos = 0;
  for (; pos + catalog::kRecordSize <= bytes.size(); pos += catalog::kRecordSize) {
    units.emplace_back(bytes.substr(pos, catalog::kRecordSize));
  }
  if (pos < bytes.size()) units.emplace_back(bytes.substr(pos));
  return units;
}

// A line present in both lists counts twice, so it can meet two requirements in TakeOut.
Units AvailableBbsUnits(const ListFiles& lists) {
  Units units;
  if (lists.catalogue) AddUnits(units, BbsUnits(*lists.catalogue));
  if (lists.temporary) AddUnits(units, BbsUnits(*lists.temporary));
  return units;
}

Units AvailableRdcUnits(const ListFiles& lists) {
  Units units;
  if (lists.catalogue) AddUnits(units, RdcUnits(*lists.catalogue));
  if (lists.temporary) AddUnits(units, RdcUnits(*lists.temporary));
  return units;
}

void Loss::Add(const Loss& other) {
  bytes += other.bytes;
  missing.insert(missing.end(), other.missing.begin(), other.missing.end());
}

// Each match uses up one copy, so a line required twice must be available twice. `available` keeps
// the reduced counts, and a later call with the same map sees only what is left.
Loss TakeOut(Units& available, const std::vector<std::string>& required, bool bbs) {
  Loss loss;
  for (const std::string& unit : required) {
    auto it = available.find(unit);
    if (it != available.end() && it->second > 0) {
      --it->second;
      continue;
    }
    // A text line was stored with its line end; the tail behind a Ctrl-Z as it is.
    const bool line = bbs && (unit.empty() || unit[0] != kCtrlZ);
    // An empty text line still costs 2 bytes for its line end; "AB" costs 4, whatever line end it
    // had.
    loss.bytes += unit.size() + (line ? 2 : 0);
    loss.missing.push_back(Printable(unit));
  }
  return loss;
}

// Going from "A\r\nB\r\n" to "B\r\n", a catalogue holding only "B" is a prefix of `after` but does
// not start with `before`, so the temporary list must hold all of "B\r\n". An append from "A" to
// "ABC" cut off at "AB" needs no temporary list.
bool KeepsEverything(std::string_view before, std::string_view after, const ListFiles& now) {
  const std::string_view catalogue = now.catalogue ? std::string_view(*now.catalogue) : "";
  if (catalogue == before || catalogue == after) return true;
  if (!after.starts_with(catalogue)) return false;
  if (catalogue.starts_with(before)) return true;  // appended to in part
  return now.temporary && *now.temporary == after;
}

// The backslash is escaped too, so a literal "\x1A" in the data cannot be taken for a Ctrl-Z.
// `limit` counts input bytes, not the longer escaped output.
std::string Printable(std::string_view bytes, std::size_t limit) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  if (bytes.size() > limit) text += "...(" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

std::unique_ptr<ui::SettingsDialog> ScriptedBoxes::CreateSettingsDialog() {
  throw std::logic_error("these tests open no settings dialog");
}

void PlainPane::Show(const std::string& dir) {
  drive.SelectVolumeOf(dir);
  directories.SetDirectory(dir);
  // Uses the directory list's own directory rather than `dir`, so that list must be set first.
  files.SetDirectory(directories.Directory());
}

// `form` is the last member declared, so the controls and boxes it is given are built before it
// and destroyed after it.
PlainWindow::PlainWindow(platform::FileSystem& fs, settings::SettingsFile& settings)
    : form(fs, settings, {upper.controls(), lower.controls(), up_move, down_move, up_copy, down_copy},
           boxes) {}

bool PlainWindow::ShowAndClick(const std::string& upper_dir, const std::string& lower_dir,
                               const std::string& name) {
  upper.Show(upper_dir);
  lower.Show(lower_dir);
  if (!upper.files.Select(name)) return false;
  form.FileListBox1OnLMouseClick();
  return true;
}

ProgramRun RunProgram(const std::vector<std::string>& args, int limit_seconds) {
  std::string out_path = (std::filesystem::temp_directory_path() / "dorventa-run-XXXXXX").string();
  // Copied before mkstemp replaces the X's in out_path, because the second call needs the template
  // intact.
  std::string err_path = out_path;
  int out = ::mkstemp(out_path.data());
  int err = ::mkstemp(err_path.data());
  if (out < 0 || err < 0) throw std::runtime_error("mkstemp failed");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    // Reached only when execv fails. _Exit skips the exit handlers and stdio buffers the child
    // inherited from the test process.
    std::_Exit(127);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
  for (;;) {
    pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::close(out);
  ::close(err);
  ProgramRun run;
  // A child ended by a signal, including the kill at the deadline, reports -1; its output up to
  // then is still returned.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadBytes(out_path).value_or("");
  run.err = ReadBytes(err_path).value_or("");
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return run;
}

const char* CommandName(Command command) {
  switch (command) {
    case Command::kMove: return "move";
    case Command::kCopy: return "copy";
    case Command::kDelete: return "delete";
  }
  return "?";
}

void Press(PlainWindow& window, Command command) {
  switch (command) {
    case Command::kMove:
      window.form.DownMoveOnLMouseClick();
      break;
    case Command::kCopy:
      window.form.DownCopyOnLMouseClick();
      break;
    case Command::kDelete:
      window.form.DelButtonOnLMouseClick();
      break;
  }
}

}  // namespace dorventa::testing
