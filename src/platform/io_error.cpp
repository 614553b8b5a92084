/*
 * Turns error numbers into the exception that file failures raise. A number is either an errno
 * value or one of the program's own, which start at 1 << 20, so a single int carries both.
 * ErrorText and KindOf test for special numbers first and leave the rest to the system text and
 * kFile.
 */
#include "platform/io_error.h"

#include <cerrno>
#include <cstring>

namespace dorventa::platform {

std::string ErrorText(int error_number) {
  // A stale temporary list is reported with a code of our own: no system text fits.
  if (error_number == kErrorStaleTemporary) {
    return "an earlier rewrite left it behind with content; check it and remove it by hand";
  }
  if (error_number == kErrorBusy)
    return "in use by another program (locked, or its busy file is there); try again";
  if (error_number == kErrorChanged) return "changed by another program all the while; try again";
  char buffer[256];
  // GNU strerror_r returns a pointer that may or may not be the buffer.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return text;
}

namespace {

// kErrorStaleTemporary lands in the default and becomes kFile. No number yields kCreate, so a
// caller must pass that kind itself.
ErrorKind KindOf(int error_number) {
  switch (error_number) {
    case kErrorStopped:
      return ErrorKind::kStopped;
    case kErrorBusy:
      return ErrorKind::kBusy;
    case kErrorChanged:
      return ErrorKind::kChanged;
    default:
      return ErrorKind::kFile;
  }
}

}  // namespace

IoError::IoError(std::string operation, std::string path, int error_number)
    : IoError(KindOf(error_number), std::move(operation), std::move(path), error_number) {}

// The base class is initialised first, so the message is built before operation and path are moved
// into the members.
IoError::IoError(ErrorKind kind, std::string operation, std::string path, int error_number)
    : std::runtime_error(operation + " '" + path + "': " + ErrorText(error_number)),
      operation_(std::move(operation)),
      path_(std::move(path)),
      error_number_(error_number),
      kind_(kind) {}

std::string IoError::cause() const {
  return ErrorText(error_number_);
}

bool IsNothingToRead(int error_number) {
  return error_number == ENOENT || error_number == ENOTDIR || error_number == EISDIR ||
         error_number == EINVAL;
}

}  // namespace dorventa::platform
