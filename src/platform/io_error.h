#pragma once

#include <cerrno>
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

/// The error number of a command that stopped because the operator asked it to
/// (platform::Stopped).
inline constexpr int kErrorStopped = ECANCELED;

/// What kind of failure an IoError is, for the callers that answer kinds
/// differently.
enum class ErrorKind {
  kFile,     ///< an operation on a file or directory failed
  kCreate,   ///< a new file could not be created: the directory takes none
  kStopped,  ///< the operator asked the command to stop (platform::Stopped)
  kBusy,     ///< a catalogue or busy file stayed in use for the whole wait (kErrorBusy)
  kChanged,  ///< a writer that takes no lock changed a list meanwhile (kErrorChanged)
};

/// True when an open failed because nothing readable is there: nothing under the
/// name, or a directory, pipe or device. Any other failure (an input/output
/// error, no permission) means a file that is there could not be read.
bool IsNothingToRead(int error_number);

/// The one error type for file failures that end a command. It names the
/// operation that failed, the path it worked on and the system's error text.
class IoError : public std::runtime_error {
 public:
  /// The kind follows from the error number: kStopped, kBusy, kChanged, else kFile.
  IoError(std::string operation, std::string path, int error_number);
  /// A creation that failed (ErrorKind::kCreate), or another kind given.
  IoError(ErrorKind kind, std::string operation, std::string path, int error_number);

  ErrorKind kind() const { return kind_; }

  const std::string& operation() const { return operation_; }
  const std::string& path() const { return path_; }
  int error_number() const { return error_number_; }
  /// The system's text for the error number, e.g. "No space left on device".
  std::string cause() const;

 private:
  std::string operation_;
  std::string path_;
  int error_number_;
  ErrorKind kind_;
};

/// A stop the operator asked for (platform::Progress): its own type, raised only
/// before a command's first change, so that whoever takes back what a command
/// did on an IoError needs nothing more for a stop. Its kind is kStopped.
class Stopped : public IoError {
 public:
  Stopped(std::string operation, std::string path)
      : IoError(ErrorKind::kStopped, std::move(operation), std::move(path), kErrorStopped) {}
};

/// The system's text for an error number.
std::string ErrorText(int error_number);

}  // namespace dorventa::platform
