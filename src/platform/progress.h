#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/io_error.h"

namespace dorventa::platform {

/// Where a long command says how far it is and learns that the operator wants
/// it stopped. Every call comes from the thread that runs the command; an
/// implementation that shows the numbers elsewhere hands them over itself.
///
/// A command asks StopRequested only where stopping leaves the areas as they
/// were; it then raises platform::Stopped (see ThrowIfStopped), which
/// every command already answers by taking back what it did. Once a command has
/// begun to change the areas it no longer asks, and finishes.
class Progress {
 public:
  virtual ~Progress() = default;
  /// The work ahead: `bytes` to copy or rewrite in all, over `files` files.
  /// Called once before the first Advance; may be called again when a command
  /// learns more (a batch that skipped a file).
  virtual void Start(std::uint64_t bytes, std::size_t files) {
    (void)bytes;
    (void)files;
  }
  /// `bytes` more of the work are done.
  virtual void Advance(std::uint64_t bytes) { (void)bytes; }
  /// One more file is through (done, skipped or failed).
  virtual void FileDone() {}
  /// Whether the operator asked to stop.
  virtual bool StopRequested() const { return false; }
  /// The command waits for the catalogue `path`, which another program holds
  /// locked; told again and again for as long as the wait lasts, and a stop
  /// asked for meanwhile calls the wait off. Told where a front end hands the
  /// file layer's waits (FileSystem::SetLockWaitObserver) to its command.
  virtual void Waiting(const std::string& path) { (void)path; }
};

/// Raises platform::Stopped(operation, path) when `progress` is given and a stop
/// was requested.
void ThrowIfStopped(const Progress* progress, const char* operation, const std::string& path);

}  // namespace dorventa::platform
