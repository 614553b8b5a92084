/*
 * Turns a requested stop into a Stopped exception; a null progress never stops a command.
 */
#include "platform/progress.h"

#include "platform/io_error.h"

namespace dorventa::platform {

void ThrowIfStopped(const Progress* progress, const char* operation, const std::string& path) {
  if (progress != nullptr && progress->StopRequested()) throw Stopped(operation, path);
}

}  // namespace dorventa::platform
