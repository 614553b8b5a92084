#pragma once

#include <stdexcept>
#include <string>

namespace dorventa::platform {

/// Error number for a temporary list that already holds content: it may be the
/// only complete copy left by an interrupted rewrite, so it is never replaced.
inline constexpr int kErrorStaleTemporary = 1 << 20;

/// Error number for a catalogue that another program held locked for longer
/// than the command waits: it was refused before any change (exit status 75).
inline constexpr int kErrorBusy = (1 << 20) + 1;

/// Error number for a catalogue that a writer who takes no lock changed, other
/// than by appending, between a command's reading and its replacing it: the
/// command is taken back and prepared anew.
inline constexpr int kErrorChanged = (1 << 20) + 2;

/// True when an open failed because nothing readable is there: nothing under the
/// name, or a directory, pipe or device. Any other failure (an input/output
/// error, no permission) means a file that is there could not be read.
bool IsNothingToRead(int error_number);

/// The one error type for file failures that end a command. It names the
/// operation that failed, the path it worked on and the system's error text.
class IoError : public std::runtime_error {
 public:
  IoError(std::string operation, std::string path, int error_number);

  const std::string& operation() const { return operation_; }
  const std::string& path() const { return path_; }
  int error_number() const { return error_number_; }
  /// The system's text for the error number, e.g. "No space left on device".
  std::string cause() const;

 private:
  std::string operation_;
  std::string path_;
  int error_number_;
};

/// The system's text for an error number.
std::string ErrorText(int error_number);

}  // namespace dorventa::platform
