#pragma once

#include <ios>
#include <iosfwd>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/context.h"
#include "l10n/localize.h"

namespace dorventa::platform {
class FileSystem;
class IoError;
}  // namespace dorventa::platform
namespace dorventa::settings {
class SettingsFile;
}

// What the commands of dorventa-cli share: the checks of their operands and
// the printing of their results.
namespace dorventa::cli {

struct Terminal;

/// While it lives, the lines written to `stream` reach it in `language`
/// (l10n::CommandLineText), each when it ends or is flushed (a question is
/// flushed before its answer is read), and each is flushed on.
/// On a terminal (`printable`) each line is also made printable: names and
/// descriptions come from uploaders, and their control characters must not
/// reach the terminal; the progress line's own return and erase stay.
class TranslatedLines : public std::streambuf {
 public:
  TranslatedLines(std::ostream& stream, l10n::Language language, bool printable = false);
  ~TranslatedLines() override;
  TranslatedLines(const TranslatedLines&) = delete;
  TranslatedLines& operator=(const TranslatedLines&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void Pass(bool line_end);

  std::ostream& stream_;
  std::streambuf* target_;
  l10n::Language language_;
  bool printable_;
  std::ios::fmtflags flags_;
  std::string pending_;
};

/// While it lives, the lines written to `stream` (a terminal) reach it made
/// printable (l10n::Printable, tabs kept), each when it ends or is flushed.
class PrintableLines : public std::streambuf {
 public:
  explicit PrintableLines(std::ostream& stream);
  ~PrintableLines() override;
  PrintableLines(const PrintableLines&) = delete;
  PrintableLines& operator=(const PrintableLines&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void Pass(bool line_end);

  std::ostream& stream_;
  std::streambuf* target_;
  std::string pending_;
};

/// A command line that does not say what to do: exit status 2, with the usage
/// hint, which points to --help unless the command gives its own usage lines.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message, std::string usage = {})
      : std::runtime_error(message), usage_(std::move(usage)) {}
  const std::string& usage() const { return usage_; }

 private:
  std::string usage_;
};

/// Says a usage error on standard error; returns its exit status (2).
int ReportUsageError(const UsageError& error, Terminal& terminal);

/// How the command line says an input/output error, behind "dorventa-cli: ":
/// the path, the cause and the operation.
std::string ErrorLine(const platform::IoError& error);

/// Says an input/output error that ended a command on standard error and
/// returns its exit status: 75 for a catalogue that stayed in use, 3 for any
/// other; a stop by SIGINT or SIGTERM is said as such, with 128 + the signal.
int ReportIoError(const platform::IoError& error, Terminal& terminal);

/// Whether `error` says that nothing is there (as opposed to something that
/// could not be looked at).
bool IsMissing(int error);

/// A directory operand: one that does not exist is a usage error; one that
/// exists but cannot be looked at is an input/output error.
void RequireDirectory(platform::FileSystem& fs, const std::string& dir);

/// A NAME operand must be a file of DIR as its file list would show it: an
/// entry that is not a directory (a link to a file, or a dangling one, counts).
void RequireFile(platform::FileSystem& fs, const std::string& dir, const std::string& name);
/// RequireFile, and not one of the area's own lists (FILES.BBS, FILES.RDC and
/// their temporary lists): those are no files of the area.
void RequireAreaFile(platform::FileSystem& fs, const std::string& dir, const std::string& name);
/// FROM and TO of a copy or move must be two areas: the same directory under
/// two names is a usage error.
void RequireTwoAreas(platform::FileSystem& fs, const std::string& from, const std::string& to);

/// Prints message lines (code page 850) in the user's language, as UTF-8.
void PrintLines(const std::vector<std::string>& lines, std::ostream& out);

/// One line on standard error for each failure a message line reported.
void PrintProblems(const std::vector<catalog::Problem>& problems, Terminal& terminal);

/// A failed command's one line on standard error: "dorventa-cli: WHO: reason",
/// WHO being `who` or else the path of the first problem, the reason the last
/// of its message lines in the user's language. Standard output gets nothing.
void PrintRefusal(std::string_view who, const std::vector<std::string>& lines,
                  const std::vector<catalog::Problem>& problems, Terminal& terminal);

/// A command's outcome: done, its lines on standard output; failed, its reason
/// on standard error (PrintRefusal).
void PrintOutcome(bool ok, const std::vector<std::string>& lines,
                  const std::vector<catalog::Problem>& problems, Terminal& terminal);

/// Raises an error that says how to make one when there is no valid settings file.
void RequireValidSettings(settings::SettingsFile& settings);

/// Whether an answer to a question on the terminal says yes ("j", "ja", "y", "yes").
bool IsYes(std::string answer);

}  // namespace dorventa::cli
