#include "cli/command_support.h"

#include <cctype>
#include <cerrno>
#include <ios>
#include <optional>
#include <ostream>
#include <string_view>

#include "cli/cli.h"
#include "cli/interrupt.h"
#include "l10n/command_line.h"
#include "l10n/localize.h"
#include "l10n/printable.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "settings/settings_file.h"
#include "transfer/list_checks.h"

namespace dorventa::cli {

namespace {

// The progress line's own return to the start of the line and erase to its end.
constexpr std::string_view kReturn = "\r";
constexpr std::string_view kEraseToEnd = "\x1b[K";

// `text` fit for a terminal: printable, but for the return that may start it
// and the erase that may end it, which only the progress line writes (what
// comes from an uploader stands inside a line of ours).
std::string ForTerminal(std::string_view text) {
  const std::string_view head = text.starts_with(kReturn) ? kReturn : std::string_view();
  text.remove_prefix(head.size());
  const std::string_view tail = text.ends_with(kEraseToEnd) ? kEraseToEnd : std::string_view();
  text.remove_suffix(tail.size());
  return std::string(head) + l10n::Printable(text, true) + std::string(tail);
}

}  // namespace

TranslatedLines::TranslatedLines(std::ostream& stream, l10n::Language language, bool printable)
    : stream_(stream),
      target_(stream.rdbuf()),
      language_(language),
      printable_(printable),
      flags_(stream.flags()) {
  stream_.rdbuf(this);
  // Standard error flushes after every output (unitbuf), which would hand the
  // parts of a line over one by one: here a line goes whole, and is flushed.
  stream_.unsetf(std::ios::unitbuf);
}

TranslatedLines::~TranslatedLines() {
  sync();
  stream_.rdbuf(target_);
  stream_.flags(flags_);
}

TranslatedLines::int_type TranslatedLines::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  if (ch == '\n') {
    Pass(true);
  } else {
    pending_ += ch;
  }
  return c;
}

std::streamsize TranslatedLines::xsputn(const char* text, std::streamsize count) {
  for (std::streamsize i = 0; i < count; ++i) overflow(traits_type::to_int_type(text[i]));
  return count;
}

int TranslatedLines::sync() {
  if (!pending_.empty()) Pass(false);
  return 0;
}

void TranslatedLines::Pass(bool line_end) {
  std::string line = l10n::CommandLineText(pending_, language_);
  if (printable_) line = ForTerminal(line);
  pending_.clear();
  if (line_end) line += '\n';
  target_->sputn(line.data(), static_cast<std::streamsize>(line.size()));
  target_->pubsync();
}

PrintableLines::PrintableLines(std::ostream& stream) : stream_(stream), target_(stream.rdbuf()) {
  stream_.rdbuf(this);
}

PrintableLines::~PrintableLines() {
  sync();
  stream_.rdbuf(target_);
}

PrintableLines::int_type PrintableLines::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  if (ch == '\n') {
    Pass(true);
  } else {
    pending_ += ch;
  }
  return c;
}

std::streamsize PrintableLines::xsputn(const char* text, std::streamsize count) {
  for (std::streamsize i = 0; i < count; ++i) overflow(traits_type::to_int_type(text[i]));
  return count;
}

int PrintableLines::sync() {
  if (!pending_.empty()) Pass(false);
  return target_->pubsync();
}

void PrintableLines::Pass(bool line_end) {
  std::string line = l10n::Printable(pending_, true);
  pending_.clear();
  if (line_end) line += '\n';
  target_->sputn(line.data(), static_cast<std::streamsize>(line.size()));
}

// Whether `error` says that nothing is there (as opposed to something that
// could not be looked at).
bool IsMissing(int error) {
  return error == ENOENT || error == ENOTDIR;
}

// A directory operand: one that does not exist is a usage error; one that
// exists but cannot be looked at is an input/output error.
void RequireDirectory(platform::FileSystem& fs, const std::string& dir) {
  int error = 0;
  std::optional<platform::FileStatus> status = fs.Stat(dir, &error);
  if (!status) {
    if (IsMissing(error)) throw UsageError("not a directory: " + dir);
    throw platform::IoError("stat", dir, error);
  }
  if (!status->is_directory) throw UsageError("not a directory: " + dir);
}

// A NAME operand must be a file of DIR as its file list would show it: an
// entry that is not a directory (a link to a file, or a dangling one, counts).
void RequireFile(platform::FileSystem& fs, const std::string& dir, const std::string& name) {
  const std::string not_a_file = "no such file in " + dir + ": " + name;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    throw UsageError(not_a_file);
  }
  const std::string path = platform::JoinPath(dir, name);
  int error = 0;
  std::optional<platform::FileStatus> status = fs.Stat(path, &error);
  if (!status && error == ENOENT) status = fs.LinkStatus(path, &error);
  if (!status) {
    if (IsMissing(error)) throw UsageError(not_a_file);
    throw platform::IoError("stat", path, error);
  }
  if (status->is_directory) throw UsageError(not_a_file);
}

void RequireAreaFile(platform::FileSystem& fs, const std::string& dir, const std::string& name) {
  RequireFile(fs, dir, name);
  if (transfer::IsOwnList(name)) {
    throw UsageError(name + " is a list of the area, not one of its files: " + dir);
  }
}

void RequireTwoAreas(platform::FileSystem& fs, const std::string& from, const std::string& to) {
  const std::optional<platform::FileStatus> a = fs.Stat(from);
  const std::optional<platform::FileStatus> b = fs.Stat(to);
  if (a && b && a->device == b->device && a->inode == b->inode) {
    throw UsageError("FROM and TO are the same area: " + from + " and " + to);
  }
}

void PrintLines(const std::vector<std::string>& lines, std::ostream& out) {
  for (const std::string& line : lines) out << platform::Cp850ToUtf8(l10n::Localize(line)) << '\n';
}

// One line on standard error for each failure a message line reported.
void PrintProblems(const std::vector<catalog::Problem>& problems, Terminal& terminal) {
  for (const catalog::Problem& problem : problems) {
    terminal.err << "dorventa-cli: " << problem.path;
    if (problem.error != 0) terminal.err << ": " << platform::ErrorText(problem.error);
    terminal.err << '\n';
    if (problem.error == platform::kErrorBusy) terminal.busy = true;
  }
}

namespace {

// A failed command's reason in the user's language; for a failed file access,
// whose line names only the place, with the system's cause.
std::string Reason(std::string_view cp850_line, int error) {
  std::string text = platform::Cp850ToUtf8(l10n::Localize(cp850_line));
  if (error != 0 && cp850_line.starts_with("Problem bei Dateizugriff an Stelle ")) {
    text += " (" + platform::ErrorText(error) + ")";
  }
  return text;
}

}  // namespace

void PrintRefusal(std::string_view who, const std::vector<std::string>& lines,
                  const std::vector<catalog::Problem>& problems, Terminal& terminal) {
  const std::string_view line = lines.empty() ? std::string_view() : std::string_view(lines.back());
  const catalog::Problem* first = problems.empty() ? nullptr : &problems.front();
  terminal.err << "dorventa-cli: ";
  if (!who.empty()) {
    terminal.err << who << ": ";
  } else if (first != nullptr) {
    terminal.err << first->path << ": ";
  }
  if (!line.empty()) {
    terminal.err << Reason(line, first != nullptr ? first->error : 0);
  } else if (first != nullptr && first->error != 0) {
    terminal.err << platform::ErrorText(first->error);
  }
  terminal.err << '\n';
  for (const catalog::Problem& problem : problems) {
    if (problem.error == platform::kErrorBusy) terminal.busy = true;
  }
}

void PrintOutcome(bool ok, const std::vector<std::string>& lines,
                  const std::vector<catalog::Problem>& problems, Terminal& terminal) {
  if (ok) {
    PrintLines(lines, terminal.out);
    PrintProblems(problems, terminal);
  } else {
    PrintRefusal({}, lines, problems, terminal);
  }
}

void RequireValidSettings(settings::SettingsFile& settings) {
  if (settings.SettingsFileValid()) return;
  throw std::runtime_error(
      "no valid settings file at " + settings.path() +
      "\ncreate one with: dorventa-cli config set --longdesc '|' --spaces 31 --dir1 /path/one "
      "--dir2 /path/two\n(or start dorventa, which asks for the settings on its first start)");
}

int ReportUsageError(const UsageError& error, Terminal& terminal) {
  terminal.err << "dorventa-cli: " << error.what();
  if (error.usage().empty()) {
    terminal.err << "\nTry 'dorventa-cli --help'.\n";
  } else {
    terminal.err << "\n\nUsage:\n" << error.usage();
  }
  return kExitUsage;
}

std::string ErrorLine(const platform::IoError& error) {
  return error.path() + ": " + error.cause() + " (" + error.operation() + ")";
}

int ReportIoError(const platform::IoError& error, Terminal& terminal) {
  if (error.kind() == platform::ErrorKind::kStopped && LastInterruptSignal() != 0) {
    terminal.err << "dorventa-cli: interrupted, nothing changed\n";
    return InterruptedExitStatus();
  }
  terminal.err << "dorventa-cli: " << ErrorLine(error) << '\n';
  return error.kind() == platform::ErrorKind::kBusy ? kExitBusy : kExitIoError;
}

bool IsYes(std::string answer) {
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
  while (!answer.empty() && answer.front() == ' ') answer.erase(answer.begin());
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return answer == "j" || answer == "ja" || answer == "y" || answer == "yes";
}

}  // namespace dorventa::cli
