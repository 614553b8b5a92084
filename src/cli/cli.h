#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dorventa::platform {
class FileSystem;
}

namespace dorventa::cli {

/// Exit statuses of dorventa-cli.
inline constexpr int kExitDone = 0;
inline constexpr int kExitReported = 1;  ///< the command reported a failure
inline constexpr int kExitUsage = 2;
inline constexpr int kExitIoError = 3;
/// A catalogue stayed locked by another program for the whole wait: nothing
/// changed, try again (EX_TEMPFAIL).
inline constexpr int kExitBusy = 75;
// A command stopped by SIGINT or SIGTERM exits with 128 + the signal's number
// (130, 143), as shells expect.

/// Where the command line reads and writes; the tests give their own streams.
struct Terminal {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool in_is_terminal = false;
  /// Whether standard error is a terminal: only then is a progress line drawn.
  bool err_is_terminal = false;
  /// --quiet: no progress line.
  bool quiet = false;
  /// Set when a problem printed says that a catalogue stayed locked.
  bool busy = false;
  /// Whether standard output is a terminal: then what it shows of names and
  /// descriptions is made printable (l10n::Printable), as on standard error.
  bool out_is_terminal = false;
};

/// Runs one command line (without the program name) and returns the exit status.
int RunCommandLine(const std::vector<std::string>& args, Terminal& terminal);
/// The same on a given file layer (the tests' fault hooks reach the commands).
int RunCommandLine(const std::vector<std::string>& args, Terminal& terminal,
                   platform::FileSystem& fs);

}  // namespace dorventa::cli
